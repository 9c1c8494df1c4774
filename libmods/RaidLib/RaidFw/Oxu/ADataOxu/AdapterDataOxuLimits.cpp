// What the controller allows a new virtual drive to be: the RAID levels with
// their span and drive-count limits, the strip sizes and policies offered,
// the default write policy, the virtual-drive and SSD-cache limits, and the
// controller's own division of a drive set into spans.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfigSpan.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"

namespace {

// The OEM whose controllers take stricter RAID 6 and 60 minimums and whose
// RAID 10 span width follows the RAID 1E0 word.
constexpr int kOem2 = 2;
constexpr U8 kOem2MinRaid6 = 4;
// Defaults of a controller that reports no limit.
constexpr U8 kDefaultLdsPerArray = 16;
constexpr U16 kDefaultConfigurablePds = 16;
// Target ids at or below this fit the 64-virtual-drive numbering.
constexpr U8 kHighest64VdTargetId = 63;

// A new list of codes in the given order, handed over.
int newCodeList(const char* name, std::initializer_list<U8> codes, ArrayList<U8>** listPtrP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    std::unique_ptr<ArrayList<U8>> list(new (std::nothrow) ArrayList<U8>(4));
    if (!list)
        return -1;
    for (U8 code : codes)
        list->add(code);
    *listPtrP = list.release();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = 0", name);
    return 0;
}

}  // namespace

int AdapterDataOxu::getMinStrpSz(U8* value) {
    return infoAnswer("getMinStrpSz", value,
                      [](const KX_CTRL_INFO& i) { return i.stripeSizeOptions.min; });
}

int AdapterDataOxu::getMaxStrpSz(U8* value) {
    return infoAnswer("getMaxStrpSz", value,
                      [](const KX_CTRL_INFO& i) { return i.stripeSizeOptions.max; });
}

int AdapterDataOxu::getMaxAllowedVd(U8* value) {
    return infoAnswer("getMaxAllowedVd", value, [](const KX_CTRL_INFO& i) { return i.maxLDs; });
}

int AdapterDataOxu::getMaxLdPerArray(U8* value) {
    return infoAnswer("getMaxLdPerArray", value, [](const KX_CTRL_INFO& i) {
        return i.maxLdsPerArray != 0 ? i.maxLdsPerArray : kDefaultLdsPerArray;
    });
}

int AdapterDataOxu::getPartitionsInDDF(U8* value) {
    return infoAnswer("getPartitionsInDDF", value, [](const KX_CTRL_INFO& i) {
        return i.partitionsInDDF != 0 ? i.partitionsInDDF : i.maxLdsPerArray;
    });
}

int AdapterDataOxu::getMaxConfigurablePDs(U16* value) {
    return infoAnswer("getMaxConfigurablePDs", value, [](const KX_CTRL_INFO& i) {
        return i.maxConfigurablePds != 0 ? i.maxConfigurablePds : kDefaultConfigurablePds;
    });
}

int AdapterDataOxu::getMaxConfigurableSSCSize(U16* value) {
    return infoAnswer("getMaxConfigurableSSCSize", value,
                      [](const KX_CTRL_INFO& i) { return i.maxConfigurableSSCSize; });
}

int AdapterDataOxu::getCurrentSSCSize(U16* value) {
    return infoAnswer("getCurrentSSCSize", value,
                      [](const KX_CTRL_INFO& i) { return i.currentSSCsize; });
}

bool AdapterDataOxu::isSupportExtendedSSCSize() {
    return infoFlag("isSupportExtendedSSCSize", true, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.supportExtendedSSCSize;
    });
}

bool AdapterDataOxu::isMultiSpanRaidLevel(U8 RaidLevel) {
    return RaidLevel == RAID_10 || RaidLevel == RAID_50 || RaidLevel == RAID_60 ||
           RaidLevel == RAID_00;
}

int AdapterDataOxu::getMinSpanCount(U8* minSpanCount, U8 RaidLevel) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMinSpanCount");
    *minSpanCount = isMultiSpanRaidLevel(RaidLevel) ? 2 : 1;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMinSpanCount retCode = 0");
    return 0;
}

int AdapterDataOxu::getMaxSpanCount(U8* maxSpanCount, U8 RaidLevel) {
    const bool multiSpan = isMultiSpanRaidLevel(RaidLevel);
    return infoAnswer("getMaxSpanCount", maxSpanCount, [&](const KX_CTRL_INFO& i) -> U64 {
        // Uneven spans let RAID 1 spread over several arrays.
        if (multiSpan || (RaidLevel == RAID_1 && i.adapterOperations2.supportUnevenSpans))
            return i.maxSpans;
        return 1;
    });
}

int AdapterDataOxu::getMinPdPerSpan(U8* minPdPerSpan, U8 RaidLevel) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMinPdPerSpan");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    const auto& pds = kxCtrlInfoPtr_->pdsForRaidLevels;
    bool oemRule = false;
    U8 value = 0;
    switch (RaidLevel) {
        case RAID_0:
        case RAID_00:
            value = pds.minPdRaidLevel_0;
            break;
        case RAID_1:
            value = pds.minPdRaidLevel_1;
            break;
        case RAID_5:
            value = pds.minPdRaidLevel_5;
            break;
        case RAID_6:
            value = pds.minPdRaidLevel_6;
            oemRule = true;
            break;
        case RAID_EC:
            value = pds.minPdRaidLevel_1E;
            break;
        case RAID_10:
            value = pds.minPdRaidLevel_10 / 2;
            break;
        case RAID_50:
            value = pds.minPdRaidLevel_50 / 2;
            break;
        case RAID_60:
            value = pds.minPdRaidLevel_60 / 2;
            oemRule = true;
            break;
        case RAID_1E:
            value = pds.minPdRaidLevel_1E_RLQ0;
            break;
        default:
            DEBUG_LOG(WARNING, "AdapterDataOxu::getMinPdPerSpan - RAID level 0x%X unknown",
                      RaidLevel);
            return -1;
    }
    int oem = 0;
    if (oemRule && getOem(&oem) == 0 && oem == kOem2)
        value = kOem2MinRaid6;
    *minPdPerSpan = value;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMinPdPerSpan retCode = 0");
    return 0;
}

int AdapterDataOxu::getMaxPdPerSpan(U8* maxPdPerSpan, U8 RaidLevel) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMaxPdPerSpan");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    bool prl11 = false;
    int oem = 0;
    isPRL11Supported(&prl11);
    getOem(&oem);
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    const auto& pds = info.pdsForRaidLevels;
    U16 value = 0;
    switch (RaidLevel) {
        case RAID_0:
        case RAID_00:
            value = pds.maxPdRaidLevel_0;
            break;
        case RAID_1:
            value = prl11 ? pds.maxPdRaidLevel_1E_RLQ0 : pds.maxPdRaidLevel_1;
            break;
        case RAID_5:
            value = pds.maxPdRaidLevel_5;
            break;
        case RAID_6:
            value = pds.maxPdRaidLevel_6;
            break;
        case RAID_EC:
            value = pds.maxPdRaidLevel_1E;
            break;
        case RAID_10:
            // A controller that reports no span limit has nothing to divide
            // by: its arm limit stands, as for a controller without the rule.
            value = prl11 && oem == kOem2 && info.maxSpans != 0
                        ? pds.maxPdRaidLevel_1E0_RLQ0 / info.maxSpans
                        : info.maxArms;
            break;
        case RAID_50:
        case RAID_60:
            value = info.maxArms;
            break;
        case RAID_1E:
            value = pds.maxPdRaidLevel_1E_RLQ0;
            break;
        default:
            DEBUG_LOG(WARNING, "AdapterDataOxu::getMaxPdPerSpan - RAID level 0x%X unknown",
                      RaidLevel);
            return -1;
    }
    *maxPdPerSpan = static_cast<U8>(value & 0xFF);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMaxPdPerSpan retCode = 0");
    return 0;
}

int AdapterDataOxu::getSupportedRaidLevels(RaidLevelList** raidLevelListPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSupportedRaidLevels");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    std::unique_ptr<RaidLevelList> list(new (std::nothrow) RaidLevelList(4));
    if (!list)
        return -1;
    // RAID 1E and RAID EC are never offered, whatever the record says.
    const auto& levels = kxCtrlInfoPtr_->raidLevels;
    if (levels.raidLevel_0)
        list->add(RAID_0);
    if (levels.raidLevel_1)
        list->add(RAID_1);
    if (levels.raidLevel_5)
        list->add(RAID_5);
    if (levels.raidLevel_6)
        list->add(RAID_6);
    if (!levels.raidLevel_00_unsupported)
        list->add(RAID_00);
    if (levels.raidLevel_10)
        list->add(RAID_10);
    if (levels.raidLevel_50)
        list->add(RAID_50);
    if (levels.raidLevel_60)
        list->add(RAID_60);
    *raidLevelListPtr = list.release();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSupportedRaidLevels retCode = 0");
    return 0;
}

int AdapterDataOxu::getValidStrpSzLst(StrpSzList** strpSzListPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getValidStrpSzLst");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    std::unique_ptr<StrpSzList> list(new (std::nothrow) StrpSzList(4));
    if (!list)
        return -1;
    const U8 min = kxCtrlInfoPtr_->stripeSizeOptions.min;
    const U8 max = kxCtrlInfoPtr_->stripeSizeOptions.max;
    // A wider counter, so that a maximum of 255 still ends the walk.
    for (U16 code = min; code <= max; ++code)
        list->add(static_cast<U8>(code));
    *strpSzListPtr = list.release();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getValidStrpSzLst retCode = 0");
    return 0;
}

int AdapterDataOxu::getValidWrPolicyLst(WrPolicyList** value) {
    return newCodeList("getValidWrPolicyLst", {WR_POLICY_WT, WR_POLICY_WB}, value);
}

int AdapterDataOxu::getValidRdPolicyLst(RdPolicyList** rdPolicyListPtr) {
    return newCodeList("getValidRdPolicyLst", {RD_POLICY_RAN, RD_POLICY_RA}, rdPolicyListPtr);
}

int AdapterDataOxu::getValidCachePolicy(CachePolicyList** cachePolicyListPtr) {
    return newCodeList("getValidCachePolicy", {IO_POLICY_DIO, IO_POLICY_CIO}, cachePolicyListPtr);
}

int AdapterDataOxu::getValidWrPolicyLstChng(WrPolicyList** wrPolicyListPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getValidWrPolicyLstChng");
    std::unique_ptr<WrPolicyList> list(new (std::nothrow) WrPolicyList(4));
    if (!list)
        return -1;
    bool bbuPresent = false;
    U8 defWrPolicy = 0;
    U8 defCacheBadBbu = 0;
    // The two defaults are asked only so that an unreadable record fails the
    // list; their values do not shape it.
    int status = getCtrlInfoBbu(&bbuPresent);
    if (status == 0)
        status = getDefaultWrPolicy(&defWrPolicy);
    if (status == 0)
        status = getDefaultWriteCacheBadBBU(&defCacheBadBbu);
    if (status != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getValidWrPolicyLstChng - query failed, status %d",
                  status);
        return status;
    }
    U8 writePolicy = 0;
    isWritePolicy(&writePolicy);
    list->add(WR_POLICY_WT);
    if (bbuPresent && writePolicy == 1) {
        list->add(WR_POLICY_WB);
        list->add(WR_POLICY_FORCEDWB);
    }
    *wrPolicyListPtr = list.release();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getValidWrPolicyLstChng retCode = 0");
    return 0;
}

int AdapterDataOxu::getWrPolicyDefaultChng(U8* defWrPol) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getWrPolicyDefaultChng");
    int status = getMFCdata();
    if (status != 0)
        return status;
    bool bbuPresent = false;
    status = getCtrlInfoBbu(&bbuPresent);
    if (status != 0)
        return status;
    const U8 writeBack = kxMFCDefPtr_->writeBack;
    const U8 cacheWhenBbuBad = kxMFCDefPtr_->cacheWhenBBUBad;
    U8 policy = WR_POLICY_FORCEDWB;
    if (writeBack == 0)
        policy = WR_POLICY_WT;
    else if (writeBack == 1 && cacheWhenBbuBad == 0)
        policy = bbuPresent ? WR_POLICY_WB : WR_POLICY_WT;
    *defWrPol = policy;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getWrPolicyDefaultChng retCode = 0 policy = %u",
              policy);
    return 0;
}

bool AdapterDataOxu::getSupportedRaidLevelsForBV(U8 BVRaidLevel) {
    return infoFlag("getSupportedRaidLevelsForBV", false, [&](const KX_CTRL_INFO& i) -> U64 {
        const auto& l = i.raidLevels;
        switch (BVRaidLevel) {
            case RAID_0:
                return !l.SSCraidLevel_0_unsupported && l.raidLevel_0;
            case RAID_1:
                return l.SSCraidLevel_1 && l.raidLevel_1;
            case RAID_5:
                return l.SSCraidLevel_5 && l.raidLevel_5;
            case RAID_1E:
                return l.SSCraidLevel_1E && l.raidLevel_1E;
            default:
                return 0;
        }
    });
}

int AdapterDataOxu::getCurrentConfigSSCSize(U64* currSscSize) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCurrentConfigSSCSize");
    auto config = std::make_unique<KX_CONFIG_DATA>();
    const DCMD_MBOX mbox = mailbox(isSupportKxArrayExt() ? 2 : 0);
    const int status =
        OxuData::readConfigRecord(controllerPtr_, mbox, config.get(), 0, sizeof(KX_CONFIG_DATA));
    *currSscSize = 0;
    if (status == 0)
        *currSscSize = config->currentSSCSize;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCurrentConfigSSCSize retCode = %d", status);
    return status;
}

bool AdapterDataOxu::isCtrlhas64VDLimit() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isCtrlhas64VDLimit");
    DCMD_MBOX mbox = mailbox(KX_LD_QUERY_TYPE_ALL);
    mbox.b[2] = 1;
    KX_LD_TARGETID_LIST head;
    std::memset(&head, 0, sizeof(head));
    int status = sendDcmd(KX_DCMD_LD_LIST_QUERY, mbox, &head, 0, sizeof(head));
    if (status != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::isCtrlhas64VDLimit - list size not read, status %d",
                  status);
        return true;
    }
    // Never less than the header, which a length of 0 would ask for.
    const U32 size = head.size;
    const size_t room = std::max<size_t>(size, sizeof(KX_LD_TARGETID_LIST));
    std::unique_ptr<U8[]> list(new (std::nothrow) U8[room]);
    if (!list)
        return true;
    std::memset(list.get(), 0, room);
    status = sendDcmd(KX_DCMD_LD_LIST_QUERY, mbox, list.get(), size, static_cast<U32>(room));
    if (status != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::isCtrlhas64VDLimit - list not read, status %d",
                  status);
        return true;
    }
    const auto* ids = reinterpret_cast<const KX_LD_TARGETID_LIST*>(list.get());
    const size_t first = offsetof(KX_LD_TARGETID_LIST, targetId);
    const size_t inList = size > first ? size - first : 0;
    const size_t count = std::min<size_t>(ids->count, inList);
    bool answer = false;
    for (size_t i = 0; i < count && !answer; ++i)
        answer = kxTargetIdAt(ids, static_cast<U32>(i)) > kHighest64VdTargetId;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isCtrlhas64VDLimit retCode = %d", answer ? 1 : 0);
    return answer;
}

int AdapterDataOxu::getLDSpanList(KX_CONFIG_SPAN** spanList) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getLDSpanList");
    if (!spanList || !*spanList)
        return -1;
    KX_CONFIG_SPAN* record = *spanList;
    const U32 size = record->size;
    // The record holds at least its fixed part, which a size of 0 (the
    // opcode's default length) would move.
    const U32 room = std::max<U32>(size, sizeof(KX_CONFIG_SPAN));
    const int status = sendDcmd(KX_DCMD_LD_GET_SPAN_LIST, mailbox(), record, size, room);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getLDSpanList retCode = %d", status);
    return status;
}
