// The configuration rules of the snapshot manager: what may be configured on
// the controller before any firmware command is sent. They read the snapshot's
// elements through their facades; two of them leave the last word to the
// configuration data object.
//
// Lists are walked with 16-bit positions and compared by their full counts, so
// a list of more than 255 entries neither loops forever nor passes for a short
// one. A read that fails never turns a refusal into a yes.
#include <memory>

#include "libmods/PelError/PelError.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/DisksetLogic.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Firmware statuses the rules answer with.
constexpr int kStatInvalidParameter = 3;     // OXU_STAT_INVALID_PARAMETER
constexpr int kStatNoConfigurablePd = 11;    // no unconfigured drive can take part
constexpr int kStatNoDriveOfInterface = 12;  // nothing left after the filters
constexpr int kStatDriveTooSmall = 13;       // OXU_STAT_DRIVE_TOO_SMALL: no free segment
constexpr int kStatMaxVdsConfigured = 26;    // OXU_STAT_MAX_LD_CONFIGURED
constexpr int kStatRebuildInProgress = 28;   // a member is rebuilding

// The last-error number of the firmware class for status 26.
constexpr U32 kErrMaxVdsConfigured = 0x0201001A;

// Firmware drive states (KX_PD_STATE).
constexpr U16 kPdUnconfiguredGood = 0;
constexpr U16 kPdUnconfiguredBad = 1;
constexpr U16 kPdHotSpare = 2;
constexpr U16 kPdFailed = 17;
constexpr U16 kPdRebuild = 20;
constexpr U16 kPdOnline = 24;

constexpr U8 kVdOptimal = 3;  // KX_LD_STATE_OPTIMAL
constexpr U8 kInterfaceSas = 2;
constexpr U8 kInterfaceSata = 3;
constexpr U8 kMediaRotational = 0;
constexpr U16 kNoDevice = 0xFFFF;

// Free-segment lists handed over by Array::getFreeSpaceInfo: the list and its
// segments are ours to delete.
struct SegmentListDeleter {
    void operator()(ArrayList<ArraySpaceInfo*>* list) const {
        for (U16 i = 0; i < list->getCount(); ++i)
            delete list->get(i);
        delete list;
    }
};
using SegmentList = std::unique_ptr<ArrayList<ArraySpaceInfo*>, SegmentListDeleter>;

int freeSegments(Array* arrPtr, SegmentList& out) {
    ArrayList<ArraySpaceInfo*>* list = nullptr;
    const int status = arrPtr->getFreeSpaceInfo(&list);
    out.reset(status == 0 ? list : nullptr);
    if (status != 0 && list)
        SegmentListDeleter()(list);
    return status;
}

// 0 while another virtual drive fits; once the count has reached the
// adapter's maximum (a count above it is no more room than one at it),
// kStatMaxVdsConfigured with *allowed false and, if asked, the last error
// set; else the status of a failing read.
int refuseWhenVdTableFull(RaidManager& rm, bool* allowed, bool setPelError) {
    U8 vdCount = 0;
    int status = rm.getVdCount(&vdCount);
    if (status != 0)
        return status;
    Adapter* adp = nullptr;
    status = rm.getAdapter(&adp);
    if (status != 0)
        return status;
    U8 maxVds = 0;
    status = adp->getMaxAllowedVd(&maxVds);
    if (status != 0)
        return status;
    if (vdCount >= maxVds) {
        *allowed = false;
        if (setPelError)
            SET_PELERROR(kErrMaxVdsConfigured);
        return kStatMaxVdsConfigured;
    }
    return 0;
}

// Whether one of the spares stands on the drive.
bool isSpareDrive(const ArrayList<Spare*>* spares, PhysicalDevice* pdPtr) {
    for (U16 i = 0; spares && i < spares->getCount(); ++i) {
        PhysicalDevice* spareDrive = nullptr;
        if (spares->get(i) && spares->get(i)->getPd(&spareDrive) == 0 && spareDrive == pdPtr)
            return true;
    }
    return false;
}

// The drive's enclosure device id and slot; false when either can't be read.
bool placeOf(PhysicalDevice* pdPtr, U16* enclId, U8* slot) {
    return pdPtr->getEnclDeviceId(enclId) == 0 && pdPtr->getSlotNumber(slot) == 0;
}

}  // namespace

int pdSortFunc(PhysicalDevice** p1, PhysicalDevice** p2) {
    U64 size1 = 0;
    U64 size2 = 0;
    (*p1)->getCoercedSize(&size1);
    (*p2)->getCoercedSize(&size2);
    if (size1 > size2)
        return 1;
    return size1 == size2 ? 0 : -1;
}

int SnapShotRaidManager::getSortedConfigurablePdList(PdList** pdListPtrP, bool sataOnly) {
    PdList* uncfg = nullptr;
    int status = getUncfgPdList(&uncfg);
    if (status != 0)
        return status;
    std::unique_ptr<PdList> sorted(new PdList(4));
    const U16 count = uncfg ? uncfg->getCount() : 0;
    for (U16 i = 0; i < count; ++i) {
        PhysicalDevice* pd = uncfg->get(i);
        if (!pd)
            return -1;
        // A drive that cannot be read is never left out unseen: placing
        // around it would make a virtual drive of other drives than asked.
        bool configurable = false;
        status = pd->isConfigurable(&configurable);
        if (status != 0)
            return status;
        if (!configurable)
            continue;
        if (sataOnly) {
            U8 intf = 0;
            if (pd->getDeviceInterface(&intf) != 0 || intf != kInterfaceSata)
                continue;
        }
        sorted->add(pd);
    }
    if (sorted->getCount() == 0)
        return kStatNoDriveOfInterface;
    sorted->sort(pdSortFunc);
    *pdListPtrP = sorted.release();
    return 0;
}

int SnapShotRaidManager::configAllowed(bool* allowed, bool* pdAllSecure) {
    *pdAllSecure = false;
    int status = refuseWhenVdTableFull(*this, allowed, false);
    if (status != 0)
        return status;
    PdList* uncfg = nullptr;
    status = getUncfgPdList(&uncfg);
    if (status != 0)
        return status;
    bool found = false;
    const U16 count = uncfg ? uncfg->getCount() : 0;
    for (U16 i = 0; i < count && !found; ++i) {
        PhysicalDevice* pd = uncfg->get(i);
        if (!pd)
            return -1;
        bool configurable = false;
        status = pd->isConfigurable(&configurable);
        if (status != 0)
            return status;
        // Only an answer that was read counts.
        U16 piEligible = 0;
        if (pd->isPDPIEligibile(&piEligible) == 0 && piEligible == 0)
            *pdAllSecure = true;
        found = configurable;
    }
    if (!found) {
        *allowed = false;
        return kStatNoConfigurablePd;
    }
    return rmDataPtr_->configAllowed(allowed);
}

int SnapShotRaidManager::configAllowedOnDg(DiskGroup* dgPtr, bool* allowed) {
    int status = refuseWhenVdTableFull(*this, allowed, true);
    if (status != 0)
        return status;
    if (!dgPtr)
        return -1;
    ReArrayList* arrays = nullptr;
    status = dgPtr->getArrayList(&arrays);
    if (status != 0)
        return status;
    if (!arrays)
        return -1;
    for (U16 a = 0; a < arrays->getCount(); ++a) {
        Array* arr = arrays->get(a);
        if (!arr)
            return -1;
        // Without its drive list the array can't be shown free of rebuilds.
        ArrayList<PhysicalDevice*>* pds = nullptr;
        status = arr->getPdList(&pds);
        if (status != 0)
            return status;
        for (U16 d = 0; pds && d < pds->getCount(); ++d) {
            PhysicalDevice* pd = pds->get(d);
            U16 state = 0;
            if (pd && pd->getFwState(&state) == 0 && state == kPdRebuild)
                return kStatRebuildInProgress;
        }
        ArrayList<VirtualDisk*>* vds = nullptr;
        arr->getVdList(&vds);
        if (!vds) {
            *allowed = false;
            return kStatInvalidParameter;
        }
        U8 maxOnArray = 0;
        arr->getMaxVdAllowedOnArray(&maxOnArray);
        if (vds->getCount() >= maxOnArray) {
            *allowed = false;
            SET_PELERROR(kErrMaxVdsConfigured);
            return kStatMaxVdsConfigured;
        }
        // An array without free space answers "drive too small": no segment.
        SegmentList segments;
        status = freeSegments(arr, segments);
        if (status == kStatDriveTooSmall)
            return kStatInvalidParameter;
        if (status != 0)
            return status;
        if (!segments || segments->getCount() == 0)
            return kStatInvalidParameter;
    }
    return rmDataPtr_->configAllowedOnDg(dgPtr, allowed);
}

int SnapShotRaidManager::getDgFromPds(PdListList* pdListListPtr, DiskGroup** dgPtrP, U8 raidLvl) {
    if (!pdListListPtr)
        return ERR_PD_LIST_NULL_PTR;
    const U16 spanCount = pdListListPtr->getCount();
    if (spanCount == 0)
        return ERR_INVALID_PD_LIST;

    bool haveKind = false;
    bool fresh = false;
    U16 pdPerSpan = 0;
    for (U16 s = 0; s < spanCount; ++s) {
        PdList* span = pdListListPtr->get(s);
        if (!span)
            return ERR_PD_LIST_NULL_PTR;
        if (span->getCount() == 0)
            return ERR_INVALID_PD_LIST;
        if (s == 0)
            pdPerSpan = span->getCount();
        else if (raidLvl != 1 && span->getCount() != pdPerSpan)
            return ERR_PD_COUNT_NOT_CONSISTENT_PER_ARRAY;
        for (U16 d = 0; d < span->getCount(); ++d) {
            PhysicalDevice* pd = span->get(d);
            if (!pd)
                return ERR_PD_LIST_NULL_PTR;
            // A drive whose answers can't be read can't be placed.
            bool configurable = false;
            U32 epd = 0;
            U16 state = 0;
            if (pd->isConfigurable(&configurable) != 0 || pd->isPdEpd(&epd) != 0)
                return ERR_PD_NOT_CONFIGURABLE;
            if (!haveKind) {
                fresh = configurable;
                haveKind = true;
            }
            if (epd != 0)
                return ERR_PD_NOT_CONFIGURABLE;
            if (pd->getFwState(&state) != 0 || state == kPdUnconfiguredBad || state == kPdFailed)
                return ERR_PD_NOT_CONFIGURABLE;
            if (configurable != fresh)
                return ERR_MIX_OF_CFGD_UNCFGD;
        }
    }
    if (fresh) {
        *dgPtrP = nullptr;
        return 0;
    }

    bool degraded = false;
    Array* arr = nullptr;
    for (U16 s = 0; s < spanCount; ++s) {
        PdList* span = pdListListPtr->get(s);
        arr = nullptr;
        span->get(0)->getArray(&arr);
        if (!arr)
            return ERR_MIX_OF_CFGD_UNCFGD;
        ArrayList<PhysicalDevice*>* members = nullptr;
        if (arr->getPdList(&members) != 0 || !members)
            return ERR_ARRAY_NOT_FOUND;
        for (U16 m = 0; m < members->getCount(); ++m) {
            PhysicalDevice* member = members->get(m);
            U16 deviceId = kNoDevice;
            if (member)
                member->getDeviceId(&deviceId);
            if (deviceId != kNoDevice)
                continue;
            ArrayList<VirtualDisk*>* vds = nullptr;
            arr->getVdList(&vds);
            if (!vds || vds->getCount() == 0 || !vds->get(0))
                return -1;
            U8 vdState = 0;
            vds->get(0)->getState(&vdState);
            if (vdState != kVdOptimal)
                degraded = true;
        }
        if (degraded)
            continue;
        if (members->getCount() != span->getCount())
            return ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_ARRAY;
        for (U16 m = 0; m < members->getCount(); ++m) {
            PhysicalDevice* member = members->get(m);
            U16 enclId = 0;
            U8 slot = 0;
            if (!member || !placeOf(member, &enclId, &slot))
                return ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_ARRAY;
            bool named = false;
            for (U16 d = 0; d < span->getCount() && !named; ++d) {
                U16 spanEncl = 0;
                U8 spanSlot = 0;
                named = placeOf(span->get(d), &spanEncl, &spanSlot) && spanEncl == enclId &&
                        spanSlot == slot;
            }
            if (!named)
                return ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_ARRAY;
        }
    }

    DiskGroup* dg = nullptr;
    if (arr->getDiskGroup(&dg) != 0 || !dg)
        return ERR_DG_NOT_FOUND;
    const int status = verfyDgAndPdsForCfgCreation(pdListListPtr, dg);
    if (status != 0)
        return status;
    *dgPtrP = dg;
    return 0;
}

int SnapShotRaidManager::verfyDgAndPdsForCfgCreation(PdListList* pdListListPtr, DiskGroup* dgPtr) {
    ReArrayList* arrays = nullptr;
    if (dgPtr->getArrayList(&arrays) != 0 || !arrays)
        return ERR_ARRAY_NOT_FOUND;
    if (arrays->getCount() != pdListListPtr->getCount())
        return ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_DISKGROUP;
    // Every array of the group must be one of the named spans.
    for (U16 a = 0; a < arrays->getCount(); ++a) {
        Array* groupArr = arrays->get(a);
        if (!groupArr)
            return ERR_ARRAY_NOT_FOUND;
        bool covered = false;
        for (U16 s = 0; s < pdListListPtr->getCount() && !covered; ++s) {
            Array* spanArr = nullptr;
            pdListListPtr->get(s)->get(0)->getArray(&spanArr);
            if (!spanArr)
                return ERR_ARRAY_NOT_FOUND;
            DiskGroup* spanDg = nullptr;
            if (spanArr->getDiskGroup(&spanDg) != 0 || !spanDg)
                return ERR_DG_NOT_FOUND;
            covered = spanDg == dgPtr && spanArr == groupArr;
        }
        if (!covered)
            return ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_DISKGROUP;
    }
    for (U16 a = 1; a < arrays->getCount(); ++a) {
        const int status = compArraysForMatchingFreeSlots(arrays->get(0), arrays->get(a));
        if (status != 0)
            return status;
    }
    return 0;
}

int SnapShotRaidManager::compArraysForMatchingFreeSlots(Array* arrPtr1, Array* arrPtr2) {
    SegmentList first;
    SegmentList second;
    if (freeSegments(arrPtr1, first) != 0 || !first || freeSegments(arrPtr2, second) != 0 ||
        !second)
        return ERR_FREESPACE_NOT_FOUND;
    if (first->getCount() == 0 || second->getCount() == 0)
        return ERR_FREESPACE_NOT_FOUND;
    if (first->getCount() != second->getCount())
        return ERR_FREESPACE_NOT_CONSISTENT_ON_ARRAYS;
    for (U16 i = 0; i < first->getCount(); ++i) {
        bool matched = false;
        for (U16 j = 0; j < second->getCount() && !matched; ++j)
            matched = *first->get(i) == *second->get(j);
        if (!matched)
            return ERR_FREESPACE_NOT_CONSISTENT_ON_ARRAYS;
    }
    return 0;
}

int SnapShotRaidManager::GetTTableIndex(PhysicalDevice* pdPtr) {
    U8 intf = 255;
    U8 media = 255;
    pdPtr->getDeviceInterface(&intf);
    pdPtr->getPhyDeviceType(&media);
    if (media == kMediaRotational)
        return intf == kInterfaceSas ? HDDSAS : HDDSATA;
    return intf == kInterfaceSas ? SSDSAS : SSDSATA;
}

bool SnapShotRaidManager::IsValidPDPair(PhysicalDevice* pdPtr1, PhysicalDevice* pdPtr2) {
    if (!diskGroupLogic || !pdPtr1 || !pdPtr2)
        return false;
    // A drive whose kind can't be read pairs with nothing.
    for (PhysicalDevice* pd : {pdPtr1, pdPtr2}) {
        U8 intf = 0;
        U8 media = 0;
        if (pd->getDeviceInterface(&intf) != 0 || pd->getPhyDeviceType(&media) != 0)
            return false;
    }
    return diskGroupLogic->isValidDiskCombination(GetTTableIndex(pdPtr1), GetTTableIndex(pdPtr2));
}

bool SnapShotRaidManager::isPDCompatibleWithPDlist(PhysicalDevice* pdPtr, PdList* pdListPtr) {
    if (!pdPtr)
        return false;
    U16 blockSize = 0;
    const bool haveBlockSize = pdPtr->getBlockSize(&blockSize) == 0;
    const U16 count = pdListPtr ? pdListPtr->getCount() : 0;
    for (U16 i = 0; i < count; ++i) {
        PhysicalDevice* member = pdListPtr->get(i);
        if (!member)
            continue;
        bool missing = true;
        member->isPdMissing(&missing);
        if (missing)
            continue;
        U16 memberBlockSize = 0;
        if (!haveBlockSize || member->getBlockSize(&memberBlockSize) != 0 ||
            memberBlockSize != blockSize)
            return false;
        if (!IsValidPDPair(pdPtr, member))
            return false;
    }
    return true;
}

namespace {

// The spare-size test shared by the two hot-spare rules: the drive stands
// beside the array's members and gives at least the space each member gives.
int spareFitsArray(SnapShotRaidManager& rm, PhysicalDevice* pdPtr, Array* arrayPtr, bool* ok) {
    ArrayList<PhysicalDevice*>* members = nullptr;
    int status = arrayPtr->getPdList(&members);
    if (status != 0)
        return status;
    if (!rm.isPDCompatibleWithPDlist(pdPtr, members)) {
        *ok = false;
        return 0;
    }
    U64 pdSize = 0;
    U64 arraySize = 0;
    status = pdPtr->getCoercedSize(&pdSize);
    if (status != 0)
        return status;
    status = arrayPtr->getSize(&arraySize);
    if (status != 0)
        return status;
    *ok = pdSize >= arraySize;
    return 0;
}

}  // namespace

int SnapShotRaidManager::isPdConfigurableAsGlobalHS(PhysicalDevice* pdPtr, bool* configurable) {
    return pdPtr->isConfigurable(configurable);
}

int SnapShotRaidManager::isPdConfigurableAsDedHSforArray(PhysicalDevice* pdPtr, Array* arrayPtr,
                                                         bool* configurable) {
    bool rebuildable = false;
    int status = arrayPtr->isArrayRebuildAble(&rebuildable);
    if (status != 0)
        return status;
    if (!rebuildable) {
        *configurable = false;
        return 0;
    }
    bool pdConfigurable = false;
    status = pdPtr->isConfigurable(&pdConfigurable);
    if (status != 0)
        return status;
    if (!pdConfigurable) {
        *configurable = false;
        return 0;
    }
    return spareFitsArray(*this, pdPtr, arrayPtr, configurable);
}

int SnapShotRaidManager::isGlobalHSPusableForArray(Spare* sparePtr, Array* arrayPtr, bool* usable) {
    bool rebuildable = false;
    int status = arrayPtr->isArrayRebuildAble(&rebuildable);
    if (status != 0)
        return status;
    if (!rebuildable) {
        *usable = false;
        return 0;
    }
    PhysicalDevice* pd = nullptr;
    status = sparePtr->getPd(&pd);
    if (status != 0)
        return status;
    return spareFitsArray(*this, pd, arrayPtr, usable);
}

int SnapShotRaidManager::isValidCpyBackPair(PhysicalDevice* srcPdPtr, PhysicalDevice* pdPtr,
                                            bool* pdValidCpyBKPair) {
    *pdValidCpyBKPair = false;
    Array* srcArray = nullptr;
    srcPdPtr->getArray(&srcArray);
    ArrayList<PhysicalDevice*>* members = nullptr;
    if (!srcArray || srcArray->getPdList(&members) != 0 || !members)
        return 0;
    if (!isPDCompatibleWithPDlist(pdPtr, members))
        return 0;

    // An unread state or size would pass for an unconfigured drive of size 0.
    U16 srcState = 0;
    U16 dstState = 0;
    U64 srcSize = 0;
    U64 dstSize = 0;
    if (srcPdPtr->getFwState(&srcState) != 0 || pdPtr->getFwState(&dstState) != 0 ||
        srcPdPtr->getCoercedSize(&srcSize) != 0 || pdPtr->getCoercedSize(&dstSize) != 0)
        return 0;

    if (srcState == kPdOnline) {
        if (dstState == kPdUnconfiguredGood) {
            *pdValidCpyBKPair = true;
        } else if (dstState == kPdHotSpare) {
            SpareList* ghs = nullptr;
            getGhsList(&ghs);
            if (isSpareDrive(ghs, pdPtr)) {
                *pdValidCpyBKPair = true;
                return 0;
            }
            Array* arr = nullptr;
            const int status = srcPdPtr->getArray(&arr);
            if (status != 0)
                return status;
            if (!arr)
                return -1;
            ArrayList<Spare*>* dedicated = nullptr;
            arr->getSpareList(&dedicated);
            if (isSpareDrive(dedicated, pdPtr)) {
                *pdValidCpyBKPair = true;
                return 0;
            }
        }
        return 0;
    }
    if (srcState == kPdUnconfiguredGood || srcState == kPdHotSpare) {
        if (srcSize < dstSize)
            return 0;
        if (dstState == kPdOnline) {
            bool allowed = false;
            if (pdPtr->isCopyBackAllowedToStart(&allowed) == 0 && allowed)
                *pdValidCpyBKPair = true;
        }
    }
    return 0;
}

U8 SnapShotRaidManager::getFWerror() {
    const U32 error = GET_PELERROR();
    if (error != 0 && ((error >> 16) & 0xFF) == 1 && (error & 0xFFFF) != 0)
        return static_cast<U8>(error & 0xFF);
    return 0;
}
