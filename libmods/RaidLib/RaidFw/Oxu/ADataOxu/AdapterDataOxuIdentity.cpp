// Who the controller is: versions, names, counts, OEM code, manufacturing
// serial number, clock, host information and the compatibility of firmware
// and application.
#include <cstdio>
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

namespace {

// Manufacturing-group read whose first byte is the controller's OEM code.
constexpr U32 kOemInfoOpcode = 0x010E8481;
constexpr size_t kOemInfoSize = 24;

// The forward and backward compatibility levels of this application.
constexpr U16 kAppFwdCompatibility = 0;
constexpr U16 kAppBkwdCompatibility = 0;

// A text field is read up to its first NUL, never past the field.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace

int AdapterDataOxu::componentVersion(const char* key, std::string& out, const char* name) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    const size_t keyLength = std::strlen(key);
    status = -1;
    for (U32 i = 0; i < info.imageComponentCount && i < 8; ++i) {
        const KX_FLASH_COMP_INFO& comp = info.imageComponent[i];
        if (std::strncmp(comp.name, key, keyLength) == 0) {
            out = fieldText(comp.version);
            status = 0;
            break;
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

int AdapterDataOxu::getFwVersion(std::string& fwVer) {
    return componentVersion("APP", fwVer, "getFwVersion");
}

int AdapterDataOxu::getBIOSVersion(std::string& BIOSVer) {
    return componentVersion("BIOS", BIOSVer, "getBIOSVersion");
}

int AdapterDataOxu::getBootBlkVersion(std::string& bBlkVer) {
    return componentVersion("BTBL", bBlkVer, "getBootBlkVersion");
}

int AdapterDataOxu::getPackageVersion(std::string& packageVer) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPackageVersion");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    packageVer = fieldText(kxCtrlInfoPtr_->packageVersion);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPackageVersion retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getProductName(std::string& productName) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getProductName");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    productName = fieldText(kxCtrlInfoPtr_->productName);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getProductName retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getPortCount(U8* count) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPortCount");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *count = kxCtrlInfoPtr_->deviceInterface.portCount;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPortCount retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getPdCount(U16* count) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPdCount");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *count = kxCtrlInfoPtr_->pdDiskPresentCount;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPdCount retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getVdCount(U16* count) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getVdCount");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *count = kxCtrlInfoPtr_->ldPresentCount;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getVdCount retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getCtrlMemorySize(U16* memSize) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCtrlMemorySize");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *memSize = kxCtrlInfoPtr_->memorySize;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCtrlMemorySize retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getDomainId(std::string& domainId) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDomainId");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    std::string text;
    for (char byte : kxCtrlInfoPtr_->clusterId) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02x", static_cast<unsigned>(static_cast<U8>(byte)));
        text += digits;
    }
    domainId = text;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDomainId retCode = %d", status);
    return 0;
}

int AdapterDataOxu::doesFWSupportAllowedOpValdation(bool* isSupported) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::doesFWSupportAllowedOpValdation");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *isSupported = kxCtrlInfoPtr_->adapterOperations.supportAllowedOps != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::doesFWSupportAllowedOpValdation retCode = %d", status);
    return 0;
}

int AdapterDataOxu::doesAppNeedToBeUpdated(bool* update, U16* firmwareFwdCompVer,
                                           U16* appFwdCompVer) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::doesAppNeedToBeUpdated");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *firmwareFwdCompVer = kxCtrlInfoPtr_->kxAPIFwdCompatibility;
    *appFwdCompVer = kAppFwdCompatibility;
    *update = kAppFwdCompatibility < kxCtrlInfoPtr_->kxAPIFwdCompatibility;
    DEBUG_LOG(EVERYTHING, "AdapterDataOxu::doesAppNeedToBeUpdated firmware %u application %u",
              static_cast<unsigned>(*firmwareFwdCompVer), static_cast<unsigned>(*appFwdCompVer));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::doesAppNeedToBeUpdated retCode = %d", status);
    return 0;
}

int AdapterDataOxu::doesFwNeedToBeUpdated(bool* update, U16* firmwareBkwdCompVer,
                                          U16* appBkwdCompVer) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::doesFwNeedToBeUpdated");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *firmwareBkwdCompVer = kxCtrlInfoPtr_->kxAPIBkwdCompatibility;
    *appBkwdCompVer = kAppBkwdCompatibility;
    *update = kxCtrlInfoPtr_->kxAPIBkwdCompatibility < kAppBkwdCompatibility;
    DEBUG_LOG(EVERYTHING, "AdapterDataOxu::doesFwNeedToBeUpdated firmware %u application %u",
              static_cast<unsigned>(*firmwareBkwdCompVer), static_cast<unsigned>(*appBkwdCompVer));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::doesFwNeedToBeUpdated retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getControllerInfo(KX_CTRL_INFO* info) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getControllerInfo");
    const int status =
        sendDcmd(KX_DCMD_CTRL_GET_INFO, mailbox(), info, 0, info ? sizeof(KX_CTRL_INFO) : 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getControllerInfo retCode = %d", status);
    return status;
}

int AdapterDataOxu::isWritePolicy(U8* supportwrtPolicy) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isWritePolicy");
    auto info = std::make_unique<KX_CTRL_INFO>();
    const int status =
        sendDcmd(KX_DCMD_CTRL_GET_INFO, mailbox(), info.get(), 0, sizeof(KX_CTRL_INFO));
    if (status != 0)
        return status;
    *supportwrtPolicy = info->ldOperations.writePolicy ? 1 : 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isWritePolicy retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getOem(int* oem) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getOem");
    if (!OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID))
        return -1;
    // The maker's code does not change while the controller runs: a command
    // that asks it before each of several adds reads it once.
    if (heldOem_ >= 0) {
        *oem = heldOem_;
        return 0;
    }
    U8 record[kOemInfoSize] = {};
    const int status = sendDcmd(kOemInfoOpcode, mailbox(), record, 0, sizeof(record));
    if (status != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getOem - read failed, status %d", status);
        return status;
    }
    *oem = record[0];
    heldOem_ = record[0];
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getOem retCode = %d oem = %d", status, *oem);
    return 0;
}

int AdapterDataOxu::getCtrlManfactureSno(std::string** namePtrP, U8 deviceId) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCtrlManfactureSno");
    KX_MFC_MFG mfg;
    std::memset(&mfg, 0, sizeof(mfg));
    const int status = sendDcmd(KX_DCMD_CTRL_MFC_MFG_GET, mailbox(deviceId), &mfg, 0, sizeof(mfg));
    if (status != 0)
        *namePtrP = nullptr;
    else
        *namePtrP = new std::string(fieldText(mfg.sn));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCtrlManfactureSno retCode = %d", status);
    return status;
}

int AdapterDataOxu::getCtrlTime(KX_TIME_STAMP* ctrlTime) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCtrlTime");
    const int status = sendDcmd(KX_DCMD_CTRL_TIME_GET, mailbox(), ctrlTime, 0,
                                ctrlTime ? sizeof(KX_TIME_STAMP) : 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCtrlTime retCode = %d", status);
    return status;
}

int AdapterDataOxu::getHostInfo(U8* pciSlotID) {
    KX_HOST_INFO host;
    std::memset(&host, 0, sizeof(host));
    const int status = sendDcmd(KX_DCMD_CTRL_HOST_INFO_GET, mailbox(), &host, 0, sizeof(host));
    if (status == 0)
        *pciSlotID = host.pciSlotNumber;
    return status;
}
