/*
 * Turns the cached firmware records of one controller into linked element facades, and can put an
 * adapter with chosen answers behind the element factory. The build lets the RAID manager
 * initialize first, then reads the drive list and the configuration from the cache. It creates
 * drives, then virtual drives with their spans and arrays, then spares, because the later steps
 * look up what the earlier ones made. The returned Elements owns the facades except the spans, and
 * the links between them are plain pointers. The adapter answers sit in one process-wide variable
 * that the adapter's data object reads at each call.
 */
#include "tests/unit/elements/ElementsHarness.h"

#include <map>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ArrayDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/SpanDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/SpareDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace elemtest {

namespace {

AdapterAnswers gAnswers;

class AnsweringAdapterData : public AdapterDataOxu {
  public:
    explicit AnsweringAdapterData(Controller* ctrl) : AdapterDataOxu(ctrl, nullptr) {}
    int isEnhancedRaid1Esupported(bool* value) override {
        *value = gAnswers.enhancedRaid1E;
        return 0;
    }
    int isSRL03Supported(bool* value) override {
        *value = gAnswers.srl03;
        return 0;
    }
    int getMaxLdPerArray(U8* value) override {
        *value = gAnswers.maxLdPerArray;
        return 0;
    }
};

// Takes over the data object it is given: the object is deleted here because the adapter is built
// on the replacement instead.
RaidElement* answeringAdapter(RaidElementData* data, Controller* ctrl) {
    delete data;
    return Adapter::create(new AnsweringAdapterData(ctrl), ctrl);
}

// The cast is unchecked, so the caller must pair Facade with the matching type code, as
// VirtualDisk with RE_TYPE_VD.
template <typename Facade>
std::unique_ptr<Facade> made(U8 type, RaidElementData* data, Controller* ctrl) {
    return std::unique_ptr<Facade>(
        static_cast<Facade*>(RaidElementFactory::getInstance()->create(type, data, ctrl)));
}

}  // namespace

void useAdapterAnswers(const AdapterAnswers& answers) {
    gAnswers = answers;
    // The answers are stored before this check, so a repeated call still changes them although the
    // creator is registered once per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Asked before the creator initRaidLib registers.
    RaidElementFactory::getInstance()->registerCreateMethod(
        RE_TYPE_ADP, makeFunctor(static_cast<ReCreateMethod*>(nullptr), &answeringAdapter));
}


Elements::Elements() = default;
Elements::~Elements() = default;

PhysicalDevice* Elements::pd(U16 deviceId) const {
    for (const auto& p : pds) {
        U16 id = 0;
        // A drive whose id cannot be read is passed over and does not end the search.
        if (p->getDeviceId(&id) == 0 && id == deviceId)
            return p.get();
    }
    return nullptr;
}

VirtualDisk* Elements::vd(U16 targetId) const {
    for (const auto& v : vds) {
        if (static_cast<VdId*>(v->getId())->getTargetId() == targetId)
            return v.get();
    }
    return nullptr;
}

std::unique_ptr<Elements> buildElements(Controller* ctrl) {
    initRaidLib();
    // Reports look the drives up in the controller's snapshot; building it
    // later would replace the records these elements point into.
    RaidManager* manager = RaidManager::getInstance(ctrl);
    if (!manager || manager->initialize() != 0)
        return nullptr;
    OxuData* cache = OxuData::getInstance(ctrl);
    KX_PD_LIST* list = nullptr;
    KX_CONFIG_DATA* cfg = nullptr;
    if (!cache || cache->getKxPdList(&list) != 0 || cache->getKxCfgData(&cfg, false) != 0)
        return nullptr;
    auto elements = std::make_unique<Elements>();
    for (U32 i = 0; i < list->count; ++i) {
        const KX_PD_ADDRESS* a = kxPdListEntry(list, i);
        // Type 0 is the SCSI direct-access block device; other entries of the list, such as
        // enclosures, get no drive element.
        if (a->scsiDevType != 0)
            continue;
        auto* id = new PdIdOxu(a->enclIndex, a->slotNumber, a->deviceId, a->enclDeviceId);
        elements->pds.push_back(made<PhysicalDevice>(RE_TYPE_PD, new PdDataOxu(ctrl, id), ctrl));
    }

    // The size of one array record tells which of the two layouts is in use. The lookup and the
    // accessors below must follow the same answer, or a record would be read in the wrong layout.
    const bool extended = cfg->arraySize == sizeof(KX_ARRAY_EXT);
    // Maps an array reference to its facade, so that virtual drives sharing an array share one
    // object. The pointers stay valid while elements->arrays grows, since only the owning
    // unique_ptrs move.
    std::map<U16, ArrayHmg*> arrays;
    for (U32 i = 0; i < cfg->logDrvCount; ++i) {
        KX_LD_CONFIG* ld = kxConfigLd(cfg, i);
        // The id is joined from two fields: targetId 5 with targetIdMsb 1 gives 5 | 256 = 261.
        const U16 targetId =
            static_cast<U16>(ld->properties.ldRef.targetId | ld->properties.ldRef.targetIdMsb << 8);
        auto* data = new VdDataOxu(
            ctrl, new VdIdOxu(static_cast<U8>(i), targetId, ld->properties.ldRef.seqNum));
        data->setKxLdProperties(&ld->properties);
        data->setKxLdParameters(&ld->params);
        elements->vds.push_back(made<VirtualDisk>(RE_TYPE_VD, data, ctrl));
        VirtualDisk* vd = elements->vds.back().get();
        // The depth comes from the record, so the limit of 8 bounds the index into the span table
        // whatever the record says.
        for (U8 k = 0; k < ld->params.spanDepth && k < 8; ++k) {
            KX_SPAN* record = &ld->span[k];
            // The first use of a reference inserts a null entry; assigning through this C++
            // reference further down fills the map itself.
            ArrayHmg*& array = arrays[record->arrayRef];
            if (!array) {
                auto* arrayData = new ArrayDataOxu(ctrl, new ArrayIdOxu(record->arrayRef));
                // A negative position means no array record was found. The array is still created,
                // without record or members, so that the span has something to link to.
                const int pos = kxConfigFindArray(cfg, record->arrayRef, extended);
                std::vector<U16> members;
                if (pos >= 0 && extended) {
                    KX_ARRAY_EXT* rec = kxConfigArrayExt(cfg, static_cast<U32>(pos));
                    arrayData->setKxArrayExt(rec);
                    for (U16 m = 0; m < rec->numDrives && m < 32; ++m)
                        members.push_back(rec->pd[m].ref.deviceId);
                } else if (pos >= 0) {
                    KX_ARRAY* rec = kxConfigArray(cfg, static_cast<U32>(pos));
                    arrayData->setKxArray(rec);
                    for (U16 m = 0; m < rec->numDrives && m < 32; ++m)
                        members.push_back(rec->pd[m].ref.deviceId);
                }
                elements->arrays.push_back(made<ArrayHmg>(RE_TYPE_ARRAY, arrayData, ctrl));
                array = elements->arrays.back().get();
                for (U16 id : members) {
                    if (PhysicalDevice* pd = elements->pd(id)) {
                        array->assignPd(pd);
                        pd->assignArray(array);
                    }
                }
            }
            array->assignVd(vd);
            auto* spanData = new SpanDataOxu(ctrl, nullptr);
            spanData->setKxSpan(record);
            Span* span = static_cast<Span*>(
                RaidElementFactory::getInstance()->create(RE_TYPE_SPAN, spanData, ctrl));
            span->assignArray(array);
            vd->assignSpan(span);
        }
    }

    for (U32 j = 0; j < cfg->sparesCount; ++j) {
        KX_SPARE* record = kxConfigSpare(cfg, j);
        auto* data = new SpareDataOxu(ctrl, nullptr);
        data->setKxSpare(record);
        elements->spares.push_back(made<Spare>(RE_TYPE_SPARE, data, ctrl));
        Spare* spare = elements->spares.back().get();
        if (PhysicalDevice* pd = elements->pd(record->ref.deviceId)) {
            pd->assignSpare(spare);
            spare->assignPd(pd);
        }
        if (!record->spareType.isDedicated)
            continue;
        for (U8 k = 0; k < kxSpareArrayRefCount(*record); ++k) {
            // find is used because operator[] would insert a null array for a reference that no
            // virtual drive uses.
            auto found = arrays.find(record->arrayRef[k]);
            if (found == arrays.end())
                continue;
            found->second->assignHs(spare);
            spare->assignArray(found->second);
        }
    }
    for (const auto& vd : elements->vds) {
        bool foreign = false;
        if (vd->isVdForeign(&foreign) == 0 && foreign)
            vd->markVdForeign();
    }
    return elements;
}


}  // namespace elemtest
