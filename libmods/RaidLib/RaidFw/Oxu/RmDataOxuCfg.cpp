// Reading a configuration record into the tree of elements: virtual drives
// that know their spans, spans their array, arrays their drives, disk group,
// virtual drives and dedicated spares, drives their array or spare.
#include <unordered_map>
#include <utility>
#include <vector>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/MakeFacade.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/ArrayDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuCfgView.h"
#include "libmods/RaidLib/RaidFw/Oxu/SpanDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/SpareDataOxu.h"

using raidelem::makeFacade;
using rmdataoxu::CfgView;

// The id goes in at once and the record only if there is one. createRmCfg passes null when a span
// names a reference that the array section does not contain, and the array then stands in the tree
// with its id but no record.
Array* RmDataOxu::createArray(ArrayIdOxu* arrayIdPtr, KX_ARRAY* record) {
    ArrayDataOxu* data = new ArrayDataOxu(controllerPtr_, arrayIdPtr);
    if (record)
        data->setKxArray(record);
    return makeFacade<Array>(RE_TYPE_ARRAY, data, controllerPtr_);
}

// The twin of createArray for the extended layout. The setter has to match the layout the record
// was read in, so createRmCfg chooses between the two by view.extended().
Array* RmDataOxu::createArrayExt(ArrayIdOxu* arrayIdPtr, KX_ARRAY_EXT* record) {
    ArrayDataOxu* data = new ArrayDataOxu(controllerPtr_, arrayIdPtr);
    if (record)
        data->setKxArrayExt(record);
    return makeFacade<Array>(RE_TYPE_ARRAY, data, controllerPtr_);
}

DiskGroup* RmDataOxu::createDiskGroup(DiskGroupId* dgIdPtr) {
    return makeFacade<DiskGroup>(RE_TYPE_DG, new DgData(controllerPtr_, dgIdPtr), controllerPtr_);
}

// Made without an id, unlike arrays and disk groups. The record is not tested for null here, so
// the caller passes an existing entry, as createRmCfg does with a slot of ld->span.
Span* RmDataOxu::createSpan(KX_SPAN* record) {
    SpanDataOxu* data = new SpanDataOxu(controllerPtr_, nullptr);
    data->setKxSpan(record);
    return makeFacade<Span>(RE_TYPE_SPAN, data, controllerPtr_);
}

Spare* RmDataOxu::createSpare(KX_SPARE* record) {
    SpareDataOxu* data = new SpareDataOxu(controllerPtr_, nullptr);
    data->setKxSpare(record);
    return makeFacade<Spare>(RE_TYPE_SPARE, data, controllerPtr_);
}

// Links drives and array in both directions. An unknown reference or a null array counts as
// nothing to do and gives 0. The first device id that getPd cannot resolve ends the loop with -1,
// while the drives before it stay linked.
int RmDataOxu::assignPdToArray(KX_CONFIG_DATA* record, U16 arrayRef, Array* arrayPtr,
                               bool isForeign) {
    const CfgView view(record, isExtendedArrays());
    const int position = view.findArray(arrayRef);
    if (position < 0 || !arrayPtr)
        return 0;
    const U32 a = static_cast<U32>(position);
    for (U32 k = 0; k < view.numDrives(a); ++k) {
        PhysicalDevice* pd = getPd(view.driveDeviceId(a, k));
        if (!pd)
            return -1;
        // In a foreign configuration the state comes from the record's drive entry, and a sequence
        // number of 0 marks the drive stale. For the controller's own configuration neither is
        // touched.
        if (isForeign) {
            pd->setFrnFwState(view.driveFwState(a, k));
            if (view.driveSeqNum(a, k) == 0)
                pd->markStale();
        }
        arrayPtr->assignPd(pd);
        pd->assignArray(arrayPtr);
    }
    return 0;
}

int RmDataOxu::getRmCfg(RmCfg** rmCfgPtrP) {
    if (!oxuDataPtr_)
        return -1;
    KX_CONFIG_DATA* record = nullptr;
    const int status = oxuDataPtr_->getKxCfgData(&record, false);
    if (status != 0)
        return status;
    return createRmCfg(record, rmCfgPtrP, false);
}

// Builds in three passes: logical drives with their spans, arrays and groups, then spares, then
// the foreign marks. The spare pass relies on arrayByRef, which the first pass fills. The caller's
// pointer is written only at the very end, so it keeps its old value on every failure.
int RmDataOxu::createRmCfg(KX_CONFIG_DATA* record, RmCfg** rmCfgPtrP, bool isForeign) {
    if (!record || !rmCfgPtrP)
        return -1;
    const CfgView view(record, isExtendedArrays());

    // The RmCfg holds every element from the moment it is made, so that a
    // failed build frees all of it at once.
    RmCfg* cfg = new RmCfg();
    DgList* dgs = new DgList(4);
    ReArrayList* arrays = new ReArrayList(static_cast<U16>(view.arrayCount()));
    VdList* vds = new VdList(static_cast<U16>(view.ldCount()));
    SpareList* ghs = new SpareList(4);
    cfg->setDgList(dgs);
    cfg->setArrayList(arrays);
    cfg->setVdList(vds);
    cfg->setGhsList(ghs);

    // Drives belong to this object, not to the configuration: links into a
    // configuration that is not handed out must not outlive it. A drive gets
    // back the array it had; a spare link cannot be read back, so it goes.
    std::vector<std::pair<PhysicalDevice*, Array*>> linked;
    // The arrays of this configuration by reference, as they join its list:
    // every span and dedicated spare names one, and the configuration is
    // built again for every virtual drive of some reports.
    std::unordered_map<U16, Array*> arrayByRef;
    // Knows just the arrays that some span has already brought in. An array of the record that no
    // logical drive uses is therefore not found here.
    const auto knownArray = [&arrayByRef](U16 arrayRef) -> Array* {
        const auto known = arrayByRef.find(arrayRef);
        return known == arrayByRef.end() ? nullptr : known->second;
    };
    std::vector<PhysicalDevice*> spareDrives;
    const auto remember = [&](PhysicalDevice* pd) {
        Array* previous = nullptr;
        pd->getArray(&previous);
        linked.emplace_back(pd, previous);
    };
    // The links are undone newest first, because one drive may be remembered twice. If it had
    // array X before, then joined A and later B, the entries are (pd, X) and (pd, A). Going
    // backwards sets A and then X, which is the right end state. The configuration is deleted
    // last, after the drives have let go of it.
    const auto fail = [&](int status) {
        for (auto it = linked.rbegin(); it != linked.rend(); ++it)
            it->first->assignArray(it->second);
        for (PhysicalDevice* pd : spareDrives)
            pd->assignSpare(nullptr);
        delete cfg;
        return status;
    };

    U16 dgCounter = 0;
    for (U32 i = 0; i < view.ldCount(); ++i) {
        KX_LD_CONFIG* ld = view.ld(i);
        // An entry outside its section ends the pass without failing it. Later entries lie further
        // on, so they would not fit either.
        if (!ld)
            break;
        DiskGroup* currentDg = nullptr;
        VirtualDisk* vd = nullptr;
        if (createVd(new VdIdOxu(static_cast<U8>(i), ld->properties.ldRef.targetId,
                                 ld->properties.ldRef.seqNum),
                     &vd, ld) != 0 ||
            !vd)
            return fail(-1);
        vds->add(vd);

        // An array seen for the first time is created, linked to its drives and put in the group
        // of this logical drive, which is made on demand. If drive 0 spans arrays 0 and 1, both
        // join group 0. If drive 1 spans the same two, it finds them by reference and no further
        // group is made.
        for (U8 k = 0; k < CfgView::spanDepth(ld); ++k) {
            KX_SPAN* span = &ld->span[k];
            Array* array = knownArray(span->arrayRef);
            if (!array) {
                const int position = view.findArray(span->arrayRef);
                // For a position of -1 this wraps to a huge index. It is used only behind a test
                // of position, both in the choice of record and in the loop over the members.
                const U32 p = static_cast<U32>(position);
                ArrayIdOxu* id = new ArrayIdOxu(span->arrayRef);
                array = view.extended()
                            ? createArrayExt(id, position < 0 ? nullptr : view.arrayExt(p))
                            : createArray(id, position < 0 ? nullptr : view.array(p));
                if (!array)
                    return fail(-1);
                if (arrays->add(array))
                    arrayByRef.emplace(span->arrayRef, array);
                // The members' links as they were, before this array takes them.
                for (U32 m = 0; position >= 0 && m < view.numDrives(p); ++m) {
                    if (PhysicalDevice* pd = getPd(view.driveDeviceId(p, m)))
                        remember(pd);
                }
                assignPdToArray(record, span->arrayRef, array, isForeign);
                if (!currentDg) {
                    currentDg = createDiskGroup(new DiskGroupId(static_cast<U8>(dgCounter)));
                    if (!currentDg)
                        return fail(-1);
                    ++dgCounter;
                    dgs->add(currentDg);
                }
                currentDg->assignArray(array);
                array->assignDg(currentDg);
            }
            // Outside the branch for new arrays on purpose: an array shared by several logical
            // drives has to list each of them.
            array->assignVd(vd);
            Span* spanElement = createSpan(span);
            if (!spanElement)
                return fail(-1);
            spanElement->assignArray(array);
            // The virtual drive's data object owns its spans.
            if (vd->assignSpan(spanElement) != 0)
                delete spanElement;
        }
    }

    for (U32 j = 0; j < view.spareCount(); ++j) {
        KX_SPARE* spareRecord = view.spare(j);
        if (!spareRecord)
            break;
        Spare* spare = createSpare(spareRecord);
        if (!spare)
            return fail(-1);
        // The configuration takes the spare before the steps that can fail, so that fail() frees
        // it along with the rest.
        cfg->addSpare(spare);
        PhysicalDevice* pd = getPd(spareRecord->ref.deviceId);
        if (!pd)
            return fail(-1);
        // Noted before the link is set, so that fail() can clear it. Unlike an array member, a
        // spare whose drive is unknown fails the whole build.
        spareDrives.push_back(pd);
        pd->assignSpare(spare);
        spare->assignPd(pd);
        if (spareRecord->spareType.isDedicated) {
            // A dedicated spare is linked with each array it names, and a reference that no span
            // brought in fails the build. A spare that is not dedicated goes into the global list
            // instead.
            for (U8 r = 0; r < kxSpareArrayRefCount(*spareRecord); ++r) {
                Array* array = knownArray(spareRecord->arrayRef[r]);
                if (!array)
                    return fail(-1);
                array->assignHs(spare);
                spare->assignArray(array);
            }
        } else {
            ghs->add(spare);
        }
    }

    for (U16 i = 0; i < vds->getCount(); ++i) {
        VirtualDisk* vd = vds->get(i);
        bool foreign = false;
        const int status = vd->isVdForeign(&foreign);
        if (status != 0)
            return fail(status);
        if (foreign)
            vd->markVdForeign();
    }
    *rmCfgPtrP = cfg;
    return 0;
}

int RmDataOxu::getPdListInLd(PdList* pdListPtr, U8 targetId) {
    if (!pdListPtr || !oxuDataPtr_)
        return -1;
    // Earlier answers are reused only while getKxCfgData returns the same record pointer they were
    // computed from and the drive index has no gaps. A target id not asked for before falls
    // through to the full search.
    if (pdListPtr_ && ldDrives_.record && !pdIndex_.hasGaps()) {
        KX_CONFIG_DATA* record = nullptr;
        if (oxuDataPtr_->getKxCfgData(&record, false) == 0 && record == ldDrives_.record) {
            const auto kept = ldDrives_.byTargetId.find(targetId);
            if (kept != ldDrives_.byTargetId.end()) {
                for (PhysicalDevice* pd : kept->second)
                    pdListPtr->add(pd);
                return 0;
            }
        }
    }
    const bool extended = isExtendedArrays();
    if (!pdListPtr_) {
        // The drive list is fetched once and kept for later calls. After a failed fetch the
        // pointer is cleared, so the next call tries again.
        if (getPdList(&pdListPtr_) != 0) {
            pdListPtr_ = nullptr;
            return -1;
        }
        if (pdListPtr_->getCount() == 0)
            return -1;
    }
    KX_CONFIG_DATA* record = nullptr;
    const int status = oxuDataPtr_->getKxCfgData(&record, false);
    if (status != 0)
        return status;
    std::vector<PhysicalDevice*> found;
    const CfgView view(record, extended);
    for (U32 i = 0; i < view.ldCount(); ++i) {
        KX_LD_CONFIG* ld = view.ld(i);
        if (!ld)
            break;
        if (ld->properties.ldRef.targetId != targetId)
            continue;
        for (U8 k = 0; k < CfgView::spanDepth(ld); ++k) {
            for (U32 a = 0; a < view.arrayCount(); ++a) {
                if (!view.hasArray(a) || view.arrayRef(a) != ld->span[k].arrayRef)
                    continue;
                for (U32 d = 0; d < view.numDrives(a); ++d) {
                    // Drives the index does not know are left out without an error, so the result
                    // can be shorter than the array's drive count.
                    if (PhysicalDevice* pd = pdIndex_.first(pdListPtr_, view.driveDeviceId(a, d)))
                        found.push_back(pd);
                }
            }
        }
    }
    for (PhysicalDevice* pd : found)
        pdListPtr->add(pd);
    // Answers from another record are dropped before this one is stored. A target id that matched
    // no logical drive is stored too, as an empty list, so asking again gives 0 and adds nothing.
    if (!pdIndex_.hasGaps()) {
        if (ldDrives_.record != record) {
            ldDrives_.reset();
            ldDrives_.record = record;
        }
        ldDrives_.byTargetId[targetId] = std::move(found);
    }
    return 0;
}
