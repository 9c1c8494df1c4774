// What the controller allows a new virtual drive to be: the defaults of the
// manufacturing record, the drive-mixing policy, the RAID levels with their
// span and drive-count limits, and the lists of strip sizes and policies.
#include <memory>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

namespace {

// The OEM whose controllers take stricter RAID 6 and 60 minimums and whose
// RAID 10 span limit follows the RAID 1E word.
constexpr int kOem2 = 2;
// OEMs whose new virtual drives switch the drives' own caches off.
constexpr bool disablesDiskCache(int oem) {
    return oem == 6 || oem == 7 || oem == 9;
}

// A new list of codes in the given order, handed over.
int newCodeList(const char* name, std::initializer_list<U8> codes, ArrayList<U8>** listPtrP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    std::unique_ptr<ArrayList<U8>> list(new ArrayList<U8>(4));
    for (U8 code : codes)
        list->add(code);
    *listPtrP = list.release();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = 0", name);
    return 0;
}

}  // namespace

int AdapterDataOxu::getDefaultWrPolicy(U8* defWrPolicy) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDefaultWrPolicy");
    int status = getMFCdata();
    if (status == 0) {
        switch (kxMFCDefPtr_->writeBack) {
            case 0:
                *defWrPolicy = WR_POLICY_WT;
                break;
            case 1:
                *defWrPolicy = WR_POLICY_WB;
                break;
            case 2:
                *defWrPolicy = WR_POLICY_AD;
                break;
            default:
                status = -1;
                break;
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDefaultWrPolicy retCode = %d", status);
    return status;
}

int AdapterDataOxu::getDefaultWriteCacheBadBBU(U8* defCacheBadBBU) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDefaultWriteCacheBadBBU");
    int status = getMFCdata();
    if (status == 0) {
        const U8 raw = kxMFCDefPtr_->cacheWhenBBUBad;
        if (raw <= WC_BADBBU_YES)
            *defCacheBadBBU = raw;
        else
            status = -1;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDefaultWriteCacheBadBBU retCode = %d", status);
    return status;
}

int AdapterDataOxu::getDefaultRdPolicy(U8* defRdPolicy) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDefaultRdPolicy");
    int status = getMFCdata();
    if (status == 0) {
        const U8 raw = kxMFCDefPtr_->readAhead;
        if (raw == 0) {
            *defRdPolicy = RD_POLICY_RAN;
        } else if (raw <= 2) {
            *defRdPolicy = RD_POLICY_RA;
        } else {
            // The caller is left the raw code to report.
            *defRdPolicy = raw;
            status = -1;
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDefaultRdPolicy retCode = %d", status);
    return status;
}

int AdapterDataOxu::getDefaultCachePolicy(U8* defCachePolicy) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDefaultCachePolicy");
    const int status = getMFCdata();
    if (status == 0)
        *defCachePolicy = kxMFCDefPtr_->cachedIo == 1 ? IO_POLICY_CIO : IO_POLICY_DIO;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDefaultCachePolicy retCode = %d", status);
    return status;
}

int AdapterDataOxu::getDefaultStrpSz(U8* defStrpSz) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDefaultStrpSz");
    const int status = getMFCdata();
    if (status == 0)
        *defStrpSz = kxMFCDefPtr_->stripeSize;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDefaultStrpSz retCode = %d", status);
    return status;
}

int AdapterDataOxu::getDefaultDiskCachePolicy(U8* defDiskCacheP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDefaultDiskCachePolicy");
    int oem = 0;
    const int status = getOem(&oem);
    if (status == 0)
        *defDiskCacheP =
            disablesDiskCache(oem) ? DISKCACHE_POLICY_DISABLE : DISKCACHE_POLICY_UNCHANGED;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDefaultDiskCachePolicy retCode = %d", status);
    return status;
}

int AdapterDataOxu::isAllowHDDSSDMix(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isAllowHDDSSDMix");
    const int status = getCtlrInfo();
    if (status == 0) {
        const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
        *value = info.pdMixSupport.allowMixSSDHDDInLD != 0;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isAllowHDDSSDMix retCode = %d", status);
    return status;
}

int AdapterDataOxu::isAllowSSDMixInLd(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isAllowSSDMixInLd");
    const int status = getCtlrInfo();
    if (status == 0) {
        const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
        *value = info.pdMixSupport.allowSSDMixInLD != 0;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isAllowSSDMixInLd retCode = %d", status);
    return status;
}

int AdapterDataOxu::isAllowMixInLd(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isAllowMixInLd");
    const int status = getCtlrInfo();
    if (status == 0) {
        const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
        *value = info.pdMixSupport.allowMixInLD != 0;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isAllowMixInLd retCode = %d", status);
    return status;
}

int AdapterDataOxu::isEnhancedRaid1Esupported(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isEnhancedRaid1Esupported");
    const int status = getCtlrInfo();
    if (status == 0) {
        const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
        *value = info.adapterOperations2.supportUnevenSpans != 0;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isEnhancedRaid1Esupported retCode = %d", status);
    return status;
}

int AdapterDataOxu::isPRL11Supported(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isPRL11Supported");
    const int status = getCtlrInfo();
    if (status == 0) {
        const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
        *value = info.raidLevels.raidLevel_1E_RLQ0 != 0 || info.raidLevels.raidLevel_1E0_RLQ0 != 0;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isPRL11Supported retCode = %d", status);
    return status;
}

int AdapterDataOxu::isSRL03Supported(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isSRL03Supported");
    const int status = getCtlrInfo();
    if (status == 0) {
        // Spanned sliced layouts are not offered, whatever the record says.
        kxCtrlInfoPtr_->raidLevels.SRL_03 = 0;
        *value = false;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isSRL03Supported retCode = %d", status);
    return status;
}

int AdapterDataOxu::isSlicingSupportedWithSpanning(bool* isSupported) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isSlicingSupportedWithSpanning");
    *isSupported = true;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isSlicingSupportedWithSpanning retCode = 0");
    return 0;
}

bool AdapterDataOxu::isCtrlGavroQuintora() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isCtrlGavroQuintora");
    const bool answer = getCtlrInfo() == 0 && kxCtrlInfoPtr_->hwPresent.ssmSupport != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isCtrlGavroQuintora retCode = %d", answer ? 1 : 0);
    return answer;
}

int AdapterDataOxu::getMaxAllowedVd(U8* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMaxAllowedVd");
    const int status = getCtlrInfo();
    if (status == 0)
        *value = kxCtrlInfoPtr_->maxLDs;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMaxAllowedVd retCode = %d", status);
    return status;
}

int AdapterDataOxu::getMaxLdPerArray(U8* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMaxLdPerArray");
    const int status = getCtlrInfo();
    if (status == 0)
        *value = kxCtrlInfoPtr_->maxLdsPerArray != 0 ? kxCtrlInfoPtr_->maxLdsPerArray : 16;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMaxLdPerArray retCode = %d", status);
    return status;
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
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMaxSpanCount");
    const int status = getCtlrInfo();
    if (status == 0) {
        const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
        U8 count = isMultiSpanRaidLevel(RaidLevel) ? info.maxSpans : 1;
        // Uneven spans let RAID 1 spread over several arrays.
        if (RaidLevel == RAID_1 && info.adapterOperations2.supportUnevenSpans)
            count = info.maxSpans;
        *maxSpanCount = count;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMaxSpanCount retCode = %d", status);
    return status;
}

int AdapterDataOxu::getMinPdPerSpan(U8* minPdPerSpan, U8 RaidLevel) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMinPdPerSpan");
    int status = getCtlrInfo();
    if (status == 0) {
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
                status = -1;
                break;
        }
        if (status == 0) {
            int oem = 0;
            if (oemRule && getOem(&oem) == 0 && oem == kOem2)
                value = 4;
            *minPdPerSpan = value;
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMinPdPerSpan retCode = %d", status);
    return status;
}

int AdapterDataOxu::getMaxPdPerSpan(U8* maxPdPerSpan, U8 RaidLevel) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMaxPdPerSpan");
    int status = getCtlrInfo();
    if (status == 0) {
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
                // A controller without a span limit divides nothing: the arm
                // limit stands.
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
                status = -1;
                break;
        }
        if (status == 0)
            *maxPdPerSpan = static_cast<U8>(value & 0xFF);
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMaxPdPerSpan retCode = %d", status);
    return status;
}

int AdapterDataOxu::getSupportedRaidLevels(RaidLevelList** raidLevelListPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSupportedRaidLevels");
    const int status = getCtlrInfo();
    if (status == 0) {
        const auto& levels = kxCtrlInfoPtr_->raidLevels;
        std::unique_ptr<RaidLevelList> list(new RaidLevelList(4));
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
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSupportedRaidLevels retCode = %d", status);
    return status;
}

int AdapterDataOxu::getValidStrpSzLst(StrpSzList** strpSzListPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getValidStrpSzLst");
    const int status = getCtlrInfo();
    if (status == 0) {
        const U8 min = kxCtrlInfoPtr_->stripeSizeOptions.min;
        const U8 max = kxCtrlInfoPtr_->stripeSizeOptions.max;
        std::unique_ptr<StrpSzList> list(new StrpSzList(4));
        // A wider counter, so that a maximum of 255 still ends the walk.
        for (U16 code = min; code <= max; ++code)
            list->add(static_cast<U8>(code));
        *strpSzListPtr = list.release();
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getValidStrpSzLst retCode = %d", status);
    return status;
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
