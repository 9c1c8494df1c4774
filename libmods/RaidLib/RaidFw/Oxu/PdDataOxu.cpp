#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"

#include <cstdio>
#include <cstdlib>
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
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuAccess.h"

namespace {

constexpr U16 kNoForeignState = 0xFFFF;

std::string sizeText(U64 kib) {
    char text[64] = {0};
    ConvertSizetoUnits(kib, text);
    return text;
}

}  // namespace

using pdoxu::deviceMailbox;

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

int PdDataOxu::getKxPdDFFInfo() {
    if (!pdIdOxuPtr_ || !controllerPtr_)
        return -1;
    if (kxPdDFFInfoPtr_)
        return 0;
    std::unique_ptr<KX_PD_SMART_INFO> dff(new (std::nothrow) KX_PD_SMART_INFO());
    if (!dff)
        return -1;
    const U16 deviceId = pdIdOxuPtr_->getDeviceId();
    DcmdOxuDpParams request(KX_DCMD_PD_GET_SMART_INFO, deviceMailbox(deviceId),
                            reinterpret_cast<U8*>(dff.get()), 0, 0, 0, sizeof(KX_PD_SMART_INFO));
    const int status = controllerPtr_->execute(&request);
    if (status != 0) {
        DEBUG_LOG(EVERYTHING,
                  "Drive deviceID=%d (PdDataOxu::getKxPdDFFInfo) calling KX_DCMD_PD_GET_SMART_INFO "
                  "returned with=%d",
                  static_cast<int>(deviceId), status);
        return status;
    }
    kxPdDFFInfoPtr_ = std::move(dff);
    return 0;
}

int PdDataOxu::isPdServiceable(bool* serviceable) {
    const int status = getKxPdDFFInfo();
    if (status != 0)
        return status;
    *serviceable = kxPdDFFInfoPtr_->ssmFlashSmart.status.serviceable != 0;
    return 0;
}

void PdDataOxu::getSizeAndUnit(U64 size, double* sizeVal, char* unit) {
    const std::string text = sizeText(size);
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return;
    *sizeVal = std::strtod(text.substr(0, blank).c_str(), nullptr);
    const std::string tail = text.substr(blank + 1);
    // Two characters of the unit, as far as the text has them.
    for (size_t i = 0; i < 2 && i < tail.size(); ++i)
        unit[i] = tail[i];
}

int PdDataOxu::getPredFailCount(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.predFailCount; });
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

bool PdDataOxu::isCommissionedSpare() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->properties.commissionedSpare != 0;
}

bool PdDataOxu::isEmergencySpare() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->properties.emergencySpare != 0;
}

int PdDataOxu::getWidePortCapable(bool* widePortflag) {
    return withRecord(
        [&](const KX_PD_INFO& info) { *widePortflag = info.pathInfo.widePortCapable != 0; });
}

// Without validation by the firmware every erase counts as allowed; a question
// that cannot be answered does not.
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

void PdDataOxu::markStale() {
    isStale_ = true;
}

int PdDataOxu::getBoxId(U16* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.boxNumber; });
}

int PdDataOxu::getEnclPartnerDevId(U16* value) {
    // Only a controller that tracks both sides of a dual-path enclosure fills
    // the partner id.
    Adapter* adapter = nullptr;
    bool supported = false;
    if (getAdapter(&adapter) != 0 || adapter->isEnclPartnerDevIdSupported(&supported) != 0 ||
        !supported)
        return -1;
    return withRecord([&](const KX_PD_INFO& info) { *value = info.enclPartnerDeviceId; });
}

int PdDataOxu::getKxPdRef(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.ref.ref; });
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

int PdDataOxu::getDeviceInterfaceType(U8* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.interfaceType; });
}

int PdDataOxu::getPDInfo(KX_PD_INFO* pdInfo) {
    return withRecord([&](const KX_PD_INFO& info) { std::memcpy(pdInfo, &info, sizeof(info)); });
}

int PdDataOxu::isPdEpd(U32* value) {
    return withRecord([&](const KX_PD_INFO& info) { *value = info.properties.isEPD; });
}
