#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelError/PelError.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U16 kNoEnclosure = 0xFFFF;
constexpr U16 kNoForeignState = 0xFFFF;
constexpr U8 kScsiTypeTape = 1;
constexpr U8 kAutoCfgEpd = 5;

DCMD_MBOX deviceMailbox(U16 deviceId) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.s[0] = deviceId;
    return mbox;
}

bool bitOf(U32 word, U32 bit) {
    return ((word >> bit) & 1U) != 0;
}

U32 wordOf(const KX_PD_ALLOWED_OPS& ops) {
    U32 word = 0;
    std::memcpy(&word, &ops, sizeof(word));
    return word;
}

const char* stateText(U16 state, const KX_PD_INFO& info, bool globalSpare, bool dedicatedSpare) {
    switch (state) {
        case KX_PD_STATE_UNCONFIGURED_GOOD:
            return info.notSupported ? "UGUnsp" : "UGood";
        case KX_PD_STATE_UNCONFIGURED_BAD:
            return info.notSupported ? "UBUnsp" : "UBad";
        case KX_PD_STATE_HOT_SPARE:
            return globalSpare ? "GHS" : dedicatedSpare ? "DHS" : "HSP";
        case KX_PD_STATE_SANITIZE:
            return "Sntze";
        case KX_PD_STATE_OFFLINE:
            return "Offln";
        case KX_PD_STATE_FAILED:
            return "Failed";
        case KX_PD_STATE_REBUILD:
            return "Rbld";
        case KX_PD_STATE_ONLINE:
            return "Onln";
        case KX_PD_STATE_COPYBACK:
            return "Cpybck";
        case KX_PD_STATE_SYSTEM:
            return "JBOD";
        case KX_PD_STATE_SHIELD_UNCONFIGURED:
            return "UGShld";
        case KX_PD_STATE_SHIELD_HOT_SPARE:
            return "HSPShld";
        case KX_PD_STATE_SHIELD_CONFIGURED:
            return "CFShld";
        default:
            return "-";
    }
}

const char* interfaceText(U8 code, bool tape) {
    switch (code) {
        case 1:
            return "Parallel SCSI";
        case 2:
            return "SAS";
        case 3:
            return "SATA";
        case 4:
            return "FC";
        case 5:
            return "NVMe";
        case 6:
            return tape ? "Unknown" : "AHCI";
        default:
            return "Unknown";
    }
}

std::string sizeText(U64 kib) {
    char text[64] = {0};
    ConvertSizetoUnits(kib, text);
    return text;
}

std::string enclSlotText(const KX_PD_INFO& info) {
    char text[16];
    if (info.enclDeviceId == kNoEnclosure)
        std::snprintf(text, sizeof(text), " :%u", static_cast<unsigned>(info.slotNumber));
    else
        std::snprintf(text, sizeof(text), "%u:%u", static_cast<unsigned>(info.enclDeviceId),
                      static_cast<unsigned>(info.slotNumber));
    return text;
}

}  // namespace

PdDataOxu::PdDataOxu(Controller* controllerPtr, PdIdOxu* pdIdPtr)
    : PdData(controllerPtr, pdIdPtr),
      pdIdOxuPtr_(pdIdPtr),
      frnFwState_(kNoForeignState),
      isStale_(false) {
    std::memset(&pdAllowedOps_, 0, sizeof(pdAllowedOps_));
}

PdDataOxu::~PdDataOxu() {}

int PdDataOxu::getKxPdInfo() {
    if (!pdIdOxuPtr_)
        return -1;
    if (kxPdInfoPtr_)
        return 0;
    if (!controllerPtr_)
        return -1;
    std::unique_ptr<KX_PD_INFO> info(new (std::nothrow) KX_PD_INFO());
    if (!info)
        return -1;
    const U16 deviceId = pdIdOxuPtr_->getDeviceId();
    DcmdOxuDpParams request(KX_DCMD_PD_GET_INFO, deviceMailbox(deviceId),
                            reinterpret_cast<U8*>(info.get()), 0, 0, 0, sizeof(KX_PD_INFO));
    const int status = controllerPtr_->execute(&request);
    if (status != 0) {
        DEBUG_LOG(EVERYTHING, "Drive deviceID=%u (PdDataOxu::getKxPdInfo) returned with=%d",
                  static_cast<unsigned>(deviceId), status);
        return status;
    }
    kxPdInfoPtr_ = std::move(info);
    return 0;
}

template <typename Read>
int PdDataOxu::withRecord(Read read) {
    const int status = getKxPdInfo();
    if (status != 0)
        return status;
    read(*kxPdInfoPtr_);
    return 0;
}

int PdDataOxu::getAdapter(Adapter** adpPtrP) {
    *adpPtrP = nullptr;
    RaidManager* manager = controllerPtr_ ? RaidManager::getInstance(controllerPtr_) : nullptr;
    Adapter* adapter = nullptr;
    if (!manager || manager->getAdapter(&adapter) != 0 || !adapter)
        return -1;
    *adpPtrP = adapter;
    return 0;
}

int PdDataOxu::doesFWSupportPdValidation(bool* val) {
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0)
        return -1;
    int status = adapter->doesFWSupportAllowedOpValdation(val);
    if (status != 0 || !*val)
        return status;
    std::memset(&pdAllowedOps_, 0, sizeof(pdAllowedOps_));
    U16 deviceId = 0;
    if ((status = getDeviceId(&deviceId)) != 0)
        return status;
    DcmdOxuDpParams request(KX_DCMD_PD_GET_ALLOWED_OPS, deviceMailbox(deviceId),
                            reinterpret_cast<U8*>(&pdAllowedOps_), 0, 0, 0, sizeof(pdAllowedOps_));
    status = controllerPtr_->execute(&request);
    if (status != 0)
        std::memset(&pdAllowedOps_, 0, sizeof(pdAllowedOps_));
    return status;
}

int PdDataOxu::fetchedCheck(bool* valid, U32 bit) {
    bool supported = false;
    const int status = doesFWSupportPdValidation(&supported);
    if (status != 0)
        return status;
    *valid = supported ? bitOf(wordOf(pdAllowedOps_), bit) : true;
    DEBUG_LOG(EVERYTHING, "PdDataOxu: allowed operation %u is %d", bit, *valid ? 1 : 0);
    return 0;
}

int PdDataOxu::recordCheck(bool* valid, U32 bit) {
    return withRecord([&](const KX_PD_INFO& info) {
        *valid = bitOf(wordOf(info.allowedOps), bit);
        DEBUG_LOG(EVERYTHING, "PdDataOxu: drive record allows operation %u: %d", bit,
                  *valid ? 1 : 0);
    });
}

int PdDataOxu::PdInfo(json::Object& obj) {
    const int status = getKxPdInfo();
    if (status != 0)
        return status;
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    obj["EID:Slt"] = json::String(enclSlotText(info));
    obj["DID"] = json::Number(static_cast<long>(info.ref.deviceId));

    if (info.scsiDevType == kScsiTypeTape) {
        obj["State"] = json::String(info.fwState == KX_PD_STATE_UNCONFIGURED_GOOD  ? "UGood"
                                    : info.fwState == KX_PD_STATE_UNCONFIGURED_BAD ? "UBad"
                                                                                   : "-");
        obj["DG"] = json::String("-");
        obj["Size"] = json::String("-");
        obj["Intf"] = json::String(interfaceText(info.interfaceType, true));
        obj["Med"] = json::String("TAPE");
        obj["SED"] = json::String("-");
        obj["PI"] = json::String("-");
        obj["SeSz"] = json::String("-");
        std::string model;
        for (size_t i = 16; i < 32 && info.inquiryData[i] != 0; ++i)
            model += static_cast<char>(info.inquiryData[i]);
        obj["Model"] = json::String(model);
        obj["Sp"] = json::String("-");
        obj["Type"] = json::String("-");
        return 0;
    }

    const U16 state = frnFwState_ != kNoForeignState ? frnFwState_ : info.fwState;
    obj["State"] = json::String(stateText(state, info, isGlobalHSP(), isDedicatedHSP()));

    const bool epd = info.properties.isEPD != 0;
    const U64 blocks = (state == KX_PD_STATE_SYSTEM || epd) ? info.rawSize : info.coercedSize;
    const U16 blockSize = info.userDataBlockSize;
    const U64 kib =
        (blockSize == 0 || blockSize == 512) ? blocks >> 1 : blocks * (blockSize / 1024);
    obj["Size"] = json::String(sizeText(kib));
    obj["Intf"] = json::String(interfaceText(static_cast<U8>(info.state.intf), false));
    if (info.mediaType == KX_PD_MEDIA_TYPE_SSD)
        obj["Med"] = json::String("SSD");
    else if (info.mediaType == KX_PD_MEDIA_TYPE_ROTATIONAL)
        obj["Med"] = json::String("HDD");
    else if (info.mediaType == KX_PD_MEDIA_TYPE_UNKNOWN)
        obj["Med"] = json::String("Unknown");
    obj["SED"] = json::String(info.security.fdeCapable ? "Y" : "N");
    obj["PI"] = json::String(info.properties.piEligible ? "Y" : "N");
    obj["SeSz"] = json::String((blockSize == 0 || blockSize == 512) ? std::string("512B")
                                                                    : sizeText(blockSize / 1024));
    obj["Sp"] = json::String(info.powerState == KX_PD_POWER_STATE_ACTIVE          ? "U"
                             : info.powerState == KX_PD_POWER_STATE_STOP          ? "D"
                             : info.powerState == KX_PD_POWER_STATE_TRANSITIONING ? "T"
                                                                                  : "-");
    if (!epd) {
        obj["Type"] = json::String("-");
    } else {
        Adapter* adapter = nullptr;
        U8 option = 0;
        if (getAdapter(&adapter) == 0 && adapter->getAutoPDCache(&option) == 0)
            obj["Type"] = json::String(option == kAutoCfgEpd ? "EPD" : "JBOD");
    }
    return 0;
}

int PdDataOxu::getPredFailCount(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.predFailCount; });
}

int PdDataOxu::spinDown() {
    return -1;
}

int PdDataOxu::getEnclIndex(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.enclIndex; });
}

bool PdDataOxu::isPdWidePortCapable() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->pathInfo.widePortCapable != 0;
}

int PdDataOxu::getMediaErrorCount(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.mediaErrCount; });
}

int PdDataOxu::getOtherErrorCount(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.otherErrCount; });
}

int PdDataOxu::getLastPredFailEventSeqnum(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.lastPredFailEventSeqNum; });
}

int PdDataOxu::isPdValidToMakeOnLine(bool* valid) {
    return fetchedCheck(valid, 0);
}
int PdDataOxu::isPdValidToMakeOffLine(bool* valid) {
    return fetchedCheck(valid, 1);
}
int PdDataOxu::isPdValidToMakeFailed(bool* valid) {
    return fetchedCheck(valid, 2);
}
int PdDataOxu::isPdValidToMakeBad(bool* valid) {
    return fetchedCheck(valid, 3);
}
int PdDataOxu::isPdValidToMakeUnConfigured(bool* valid) {
    return fetchedCheck(valid, 4);
}
int PdDataOxu::isPdValidToMakeSpare(bool* valid) {
    return fetchedCheck(valid, 5);
}
int PdDataOxu::isPdValidToRemoveSpare(bool* valid) {
    return fetchedCheck(valid, 6);
}
int PdDataOxu::isPdValidToReplaceMissing(bool* valid) {
    return fetchedCheck(valid, 7);
}
int PdDataOxu::isPdValidToMarkMissing(bool* valid) {
    return fetchedCheck(valid, 8);
}
int PdDataOxu::isPdValidToStartRebuild(bool* valid) {
    return fetchedCheck(valid, 9);
}
int PdDataOxu::isPdValidToStopRebuild(bool* valid) {
    return fetchedCheck(valid, 10);
}
int PdDataOxu::isPdValidToLocate(bool* valid) {
    return fetchedCheck(valid, 11);
}
int PdDataOxu::isPdValidToClear(bool* valid) {
    return fetchedCheck(valid, 12);
}

bool PdDataOxu::isCommissionedSpare() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->properties.commissionedSpare != 0;
}

bool PdDataOxu::isEmergencySpare() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->properties.emergencySpare != 0;
}

int PdDataOxu::isCopyBackAllowedToStop(bool* valid) {
    return recordCheck(valid, 15);
}
int PdDataOxu::isReprovisionAllowed(bool* valid) {
    return recordCheck(valid, 17);
}
int PdDataOxu::isMakesystemAllowed(bool* valid) {
    return recordCheck(valid, 18);
}
int PdDataOxu::isenableSecurityOnJBODAllowed(bool* valid) {
    return recordCheck(valid, 28);
}
int PdDataOxu::isRebuildSuspendAllowed(bool& supported) {
    return recordCheck(&supported, 20);
}
int PdDataOxu::isRebuildResumeAllowed(bool& supported) {
    return recordCheck(&supported, 21);
}
int PdDataOxu::isCopyBackSuspendAllowed(bool& supported) {
    return recordCheck(&supported, 22);
}
int PdDataOxu::isCopyBackResumeAllowed(bool& supported) {
    return recordCheck(&supported, 23);
}
int PdDataOxu::isPdValidToMakeGHS(bool* valid) {
    return recordCheck(valid, 5);
}
int PdDataOxu::isCopyBackAllowedToStart(bool* valid) {
    return recordCheck(valid, 14);
}

int PdDataOxu::getWidePortCapable(bool* widePortflag) {
    return withRecord(
        [&](const KX_PD_INFO& info) { *widePortflag = info.pathInfo.widePortCapable != 0; });
}

// Without validation by the firmware every erase counts as allowed; a question
// that cannot be answered does not.
bool PdDataOxu::isStartSecureEraseAllowed() {
    bool supported = false;
    if (doesFWSupportPdValidation(&supported) != 0)
        return false;
    return !supported || bitOf(wordOf(pdAllowedOps_), 24);
}

bool PdDataOxu::isStopSecureEraseAllowed() {
    bool supported = false;
    if (doesFWSupportPdValidation(&supported) != 0)
        return false;
    return !supported || bitOf(wordOf(pdAllowedOps_), 25);
}

U32 PdDataOxu::isPDprepareforRemoval() {
    const int status = getKxPdInfo();
    if (status != 0)
        return static_cast<U32>(status);
    return kxPdInfoPtr_->allowedOps.prepareForRemoval;
}

U8 PdDataOxu::isPDdisabledForRemoval() {
    const int status = getKxPdInfo();
    if (status != 0)
        return static_cast<U8>(status & 0xFF);
    return kxPdInfoPtr_->disabledForRemoval;
}

int PdDataOxu::getEnclDeviceId(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.enclDeviceId; });
}

int PdDataOxu::getSlotNumber(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.slotNumber; });
}

int PdDataOxu::getSeqNum(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.ref.seqNum; });
}

int PdDataOxu::getDeviceId(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.ref.deviceId; });
}

int PdDataOxu::getRawSize(U64* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.rawSize; });
}

int PdDataOxu::getNonCoercedSize(U64* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.nonCoercedSize; });
}

int PdDataOxu::getCoercedSize(U64* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.coercedSize; });
}

int PdDataOxu::getFwState(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.fwState; });
}

int PdDataOxu::getPathInfoSasAddr(U64** sasAddrP) {
    return withRecord([&](KX_PD_INFO& info) { *sasAddrP = info.pathInfo.sasAddr; });
}

int PdDataOxu::getInquiryData(U8** inquiryP) {
    return withRecord([&](KX_PD_INFO& info) { *inquiryP = info.inquiryData; });
}

int PdDataOxu::getProgress(PD_PROGRESS* pdProgPtr) {
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    std::memset(pdProgPtr, 0, sizeof(*pdProgPtr));
    KX_PD_PROGRESS progress;
    std::memset(&progress, 0, sizeof(progress));
    DcmdOxuDpParams request(KX_DCMD_PD_GET_PROGRESS, deviceMailbox(kxPdInfoPtr_->ref.deviceId),
                            reinterpret_cast<U8*>(&progress), 0, 0, 0, sizeof(progress));
    status = controllerPtr_->execute(&request);
    if (status == 0)
        std::memcpy(pdProgPtr, &progress, sizeof(*pdProgPtr));
    return status;
}

int PdDataOxu::getDeviceType(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.scsiDevType; });
}

int PdDataOxu::isPdMissing(bool* pdMissing) {
    const int status = getKxPdInfo();
    *pdMissing = status != 0;
    // A drive the firmware no longer knows is missing, not a failed command.
    if (status == OXU_STAT_DEVICE_NOT_FOUND)
        SET_PELERROR(0);
    return 0;
}

int PdDataOxu::getDeviceInterface(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = static_cast<U8>(info.state.intf); });
}

int PdDataOxu::getPhyDeviceType(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.mediaType; });
}

int PdDataOxu::getBlockSize(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) {
        *value = info.userDataBlockSize == 0 ? 512 : info.userDataBlockSize;
    });
}

int PdDataOxu::getEmulatedBlockSize(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.emulatedBlockSize; });
}

int PdDataOxu::getPdSpeed(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.deviceSpeed; });
}

int PdDataOxu::getPdLinkSpeed(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.linkSpeed; });
}

int PdDataOxu::getPdCertfiedStatus(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.notCertified; });
}

int PdDataOxu::getPdSuppordedStatus(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.notSupported; });
}

int PdDataOxu::isConfigurable(bool* configurable) {
    return withRecord([&](const KX_PD_INFO& info) {
        const bool candidate = info.notSupported == 0 &&
                               info.fwState == KX_PD_STATE_UNCONFIGURED_GOOD && !info.state.inVD &&
                               !info.state.isGlobalSpare && !info.state.isSpare &&
                               !info.state.isForeign;
        *configurable = candidate && info.scsiDevType == 0;
        if (candidate && info.scsiDevType != 0)
            DEBUG_LOG(EVERYTHING,
                      "Drive is not configurable deviceID=%d as its a non disk type "
                      "(PdDataOxu::isConfigurable)",
                      info.ref.deviceId);
        else if (!candidate)
            DEBUG_LOG(EVERYTHING,
                      "Drive is not configurable deviceID=%d notSupported=%d fwState=%d inVD=%d "
                      "isGlobalSpare=%d isSpare=%d isForeign=%d (PdDataOxu::isConfigurable)",
                      info.ref.deviceId, info.notSupported, info.fwState, info.state.inVD,
                      info.state.isGlobalSpare, info.state.isSpare, info.state.isForeign);
    });
}

int PdDataOxu::doesPdContainFrnCfg(bool* frnCfg) {
    return withRecord([&](const KX_PD_INFO& info) { *frnCfg = info.state.isForeign != 0; });
}

void PdDataOxu::setFrnFwState(U16 frnFwState) {
    frnFwState_ = frnFwState;
}

int PdDataOxu::getFrnFwState(U16* frnFwState) {
    *frnFwState = frnFwState_;
    return 0;
}

bool PdDataOxu::isStale() {
    return isStale_;
}

bool PdDataOxu::isForeign() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->state.isForeign != 0;
}

void PdDataOxu::markStale() {
    isStale_ = true;
}

int PdDataOxu::getBoxId(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.boxNumber; });
}

bool PdDataOxu::isForeignSupported() {
    return isForeign() && !pdAllowedOps_.foreignImportNotAllowed;
}

int PdDataOxu::getEnclPartnerDevId(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.enclPartnerDeviceId; });
}

int PdDataOxu::getKxPdRef(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.ref.ref; });
}

int PdDataOxu::isPdFwDownloadNotAllowed(bool* notAllowed) {
    bool supported = false;
    const int status = doesFWSupportPdValidation(&supported);
    if (status != 0)
        return status;
    *notAllowed = pdAllowedOps_.fwDownloadNotAllowed != 0;
    return 0;
}

int PdDataOxu::getPDPowerState(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.powerState; });
}

int PdDataOxu::getPDfdeState(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.security.fdeCapable; });
}

int PdDataOxu::getPDSecuredState(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.security.secured; });
}

// These two answer whether the record could not be read; the value travels in
// the argument.
bool PdDataOxu::isLockedByForeignKey(bool* locked) {
    return withRecord([&](const KX_PD_INFO& info) { *locked = info.security.foreign != 0; }) != 0;
}

bool PdDataOxu::isLocked(bool* locked) {
    return withRecord([&](const KX_PD_INFO& info) { *locked = info.security.locked != 0; }) != 0;
}

int PdDataOxu::isSatBridgeExists(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.satBridgeExists ? 1 : 0; });
}

int PdDataOxu::isLockedByEKM(bool* locked) {
    return withRecord([&](const KX_PD_INFO& info) { *locked = info.security.needsEKM != 0; });
}

int PdDataOxu::isPDPIEligibile(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.properties.piEligible; });
}

int PdDataOxu::getPDPIType(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.properties.piType; });
}

int PdDataOxu::doesItNdAttn(bool* ndAttn) {
    return withRecord([&](const KX_PD_INFO& info) {
        switch (info.fwState) {
            case KX_PD_STATE_UNCONFIGURED_BAD:
            case KX_PD_STATE_SANITIZE:
            case KX_PD_STATE_OFFLINE:
            case KX_PD_STATE_FAILED:
            case KX_PD_STATE_REBUILD:
            case KX_PD_STATE_COPYBACK:
                *ndAttn = true;
                break;
            default:
                *ndAttn = info.state.isForeign != 0;
        }
    });
}

bool PdDataOxu::isGlobalHSP() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->state.isGlobalSpare != 0;
}

bool PdDataOxu::isDedicatedHSP() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->state.isSpare != 0;
}

bool PdDataOxu::isPartOfVD() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->state.inVD != 0;
}

int PdDataOxu::getDeviceInterfaceType(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.interfaceType; });
}

int PdDataOxu::getPDInfo(KX_PD_INFO* pdInfo) {
    return withRecord([&](const KX_PD_INFO& info) { std::memcpy(pdInfo, &info, sizeof(info)); });
}

int PdDataOxu::isPdEpd(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.properties.isEPD; });
}
