// The drives of a new virtual drive, one list per array, and the smallest
// size a virtual drive on them may have.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfigSpan.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U8 kMediaSsd = 1;  // KX_PD_MEDIA_TYPE_SSD
// Caps the span count read back after the span request: a reply of 10 spans is handled as 8.
constexpr U8 kMaxSpans = 8;

// A missing value reads as 0, the same as a typed 0, so a caller that must tell them apart checks
// kv.count first.
U32 valueOf(const KeyValueAdapter& kv, int key, int n) {
    KeyValue* v = kv.get(key, n);
    return v ? v->getIntValue() : 0;
}

// The span-division request for n drives: the fixed part and the device ids.
struct SpanRequest {
    // The buffer starts zeroed and is sized for n ids. record() and ids() point into it, so they
    // hold only while bytes is neither resized nor destroyed.
    explicit SpanRequest(U32 n) : bytes(kxConfigSpanSize(n), 0) {}
    KX_CONFIG_SPAN* record() { return reinterpret_cast<KX_CONFIG_SPAN*>(bytes.data()); }
    U16* ids() {
        return reinterpret_cast<U16*>(bytes.data() + offsetof(KX_CONFIG_SPAN, pdDeviceList) +
                                      offsetof(KX_PD_DEVICEID_LIST, deviceId));
    }
    std::vector<U8> bytes;
};

}  // namespace

// Fills userPdListListPtr_ with dg_cnt lists of pd_perarray drives in command order, then may
// regroup them for RAID 1 or 10. Returns 0, -1, 12 for a drive not found, or the status of the
// span request.
int AddVDCp::createUserPdList(CpController*, CmdObject* cmdObjectPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::createUserPdList");
    Adapter* adp = nullptr;
    if (!rmPtr_ || rmPtr_->getAdapter(&adp) != 0 || !adp || !cmdObjectPtr ||
        !cmdObjectPtr->getAttributeList())
        return -1;
    KeyValueAdapter kv(*cmdObjectPtr->getAttributeList());
    freeUserPdLists();
    allSSDs = false;
    anySSD = false;
    std::memset(msgBuf, 0, sizeof(msgBuf));

    if (kv.count(TOKEN_DG) == 0)
        return -1;

    userPdListListPtr_ = new ArrayList<ArrayList<PhysicalDevice*>*>(4);
    // Counts drives across all arrays and is not reset between them: with dg_cnt 2 and pd_perarray
    // 2, the second array takes drives 2 and 3.
    int t = 0;
    for (int a = 0; a < dg_cnt; ++a) {
        // Held by unique_ptr until the array is complete, so the early returns below free a
        // half-filled list.
        std::unique_ptr<PdList> list(new PdList(4));
        const int n = pd_perarray;
        if (kv.count(TOKEN_OBJ_PD) > 0 && valueOf(kv, TOKEN_OBJ_PD, 0) == TOKEN_OBJ_ALL) {
            returnStatus(-1, gResStr->getCliMessage(23));
            return -1;
        }
        int ssds = 0;
        for (int k = 0; k < n; ++k) {
            EnclSlotId at(static_cast<U16>(valueOf(kv, TOKEN_OBJ_ENCLOSURE, t)),
                          static_cast<U8>(valueOf(kv, TOKEN_OBJ_PD, t)));
            // Without the count check, a drive past the end of the list would read as enclosure 0,
            // slot 0 and could match a real drive.
            PhysicalDevice* pd = t < kv.count(TOKEN_OBJ_PD) ? rmPtr_->getPd(&at) : nullptr;
            if (!pd)
                break;
            U8 media = 0;
            pd->getPhyDeviceType(&media);
            if (media == kMediaSsd)
                ++ssds;
            U16 state = 0;
            pd->getFwState(&state);
            // One drive in a shield state refuses the whole command, not just its array.
            if (state == KX_PD_STATE_SHIELD_UNCONFIGURED || state == KX_PD_STATE_SHIELD_HOT_SPARE ||
                state == KX_PD_STATE_SHIELD_CONFIGURED) {
                returnStatus(-1, gResStr->getCliMessage(24));
                return -1;
            }
            list->add(pd);
            ++t;
        }
        // A failed lookup ends the inner loop early and is caught here: two drives found out of
        // three gives 12.
        if (list->getCount() < n) {
            DEBUG_LOG(4, "AddVDCp::createUserPdList array %d holds %u of %d drives", a,
                      list->getCount(), n);
            return 12;  // OXU_STAT_DEVICE_NOT_FOUND
        }
        anySSD = anySSD || ssds > 0;
        allSSDs = n > 0 && ssds == n;
        userPdListListPtr_->add(list.release());
    }

    // Controllers with uneven spans divide a RAID 1 or 10 drive set
    // themselves.
    if ((userRl_ == RAID_1 || userRl_ == RAID_10) && t >= 3) {
        bool enhanced = false;
        // A failed query counts as no support: the arrays stay as typed and the result is still 0.
        if (adp->isEnhancedRaid1Esupported(&enhanced) != 0 || !enhanced)
            return 0;
        // From here the members describe one array of all the drives: two arrays of two become
        // pd_perarray 4 and dg_cnt 1.
        pd_perarray = t;
        dg_cnt = 1;
        SpanRequest req(static_cast<U32>(t));
        KX_CONFIG_SPAN* span = req.record();
        span->size = static_cast<U32>(req.bytes.size());
        span->pdDeviceList.size = static_cast<U32>(kxConfigSpanListSize(static_cast<U32>(t)));
        span->pdDeviceList.count = static_cast<U32>(t);
        // Flattens the arrays in command order. The pointers are borrowed, and serve later to turn
        // returned ids back into drives.
        std::vector<PhysicalDevice*> listed;
        for (U16 a = 0; a < userPdListListPtr_->getCount(); ++a) {
            PdList* l = userPdListListPtr_->get(a);
            for (U16 k = 0; k < l->getCount(); ++k)
                listed.push_back(l->get(k));
        }
        for (size_t k = 0; k < listed.size(); ++k) {
            U16 id = 0;
            listed[k]->getDeviceId(&id);
            req.ids()[k] = id;
        }
        const int status = adp->getLDSpanList(&span);
        if (status != 0)
            return status;
        auto* regrouped = new ArrayList<ArrayList<PhysicalDevice*>*>(4);
        size_t next = 0;
        const U32 spans = span->spanCount < kMaxSpans ? span->spanCount : kMaxSpans;
        for (U32 s = 0; s < spans; ++s) {
            auto* l = new PdList(4);
            // next runs on across spans: with six drives and pdPerSpan of 4 and 2, the first span
            // reads ids 0 to 3 and the second 4 and 5. Its bound keeps the reads inside the id
            // array.
            for (U8 k = 0; k < span->pdPerSpan[s] && next < listed.size(); ++k, ++next) {
                const U16 id = req.ids()[next];
                // A device id the firmware did not get from us is left out.
                for (PhysicalDevice* pd : listed) {
                    U16 own = 0;
                    pd->getDeviceId(&own);
                    if (own == id) {
                        l->add(pd);
                        break;
                    }
                }
            }
            regrouped->add(l);
        }
        // regrouped holds the same PhysicalDevice pointers as the old lists, so this relies on
        // freeUserPdLists leaving the drives themselves alone.
        freeUserPdLists();
        userPdListListPtr_ = regrouped;
        userRl_ = RAID_1;
        DEBUG_LOG(4, "AddVDCp::createUserPdList regrouped into %u spans", spans);
    }
    DEBUG_LOG(3, "Exiting AddVDCp::createUserPdList retCode = 0");
    return 0;
}

int AddVDCp::validateUserGivenSize(CpController*, ParsedObject*, U64 sizeInBlocks, U16 numDrives,
                                   U8 calculated) {
    DEBUG_LOG(3, "Entering AddVDCp::validateUserGivenSize");
    Adapter* adp = nullptr;
    if (!rmPtr_ || rmPtr_->getAdapter(&adp) != 0 || !adp)
        return returnStatus(-1, "");
    U8 maxStrip = 0;
    if (adp->getMaxStrpSz(&maxStrip) != 0)
        return returnStatus(-1, "");
    // A calculated size is already in KB; otherwise two blocks make one KB, so 2048 blocks become
    // 1024.
    const U64 sizeKb = calculated ? sizeInBlocks : sizeInBlocks / 2;
    // Despite the name, 0 means the size is acceptable and any other result refuses it.
    if (UnConfiguredVd::isGreaterThanMinVdSize(sizeKb, numDrives, userRl_, maxStrip,
                                               static_cast<U8>(dg_cnt)) != 0) {
        std::snprintf(msgBuf, sizeof(msgBuf), "Operation add %s failed due to invalid %s size",
                      gResStr->STR_VD_OBJ, gResStr->STR_VD_OBJ);
        return returnStatus(-1, msgBuf);
    }
    DEBUG_LOG(3, "Exiting AddVDCp::validateUserGivenSize retCode = 0");
    return 0;
}
