// The controller summary at the head of the controller show report and the
// Bus section of the full report, which the summary ends with; and what the
// summary shares with the Basics and Version sections.
#include <cstring>
#include <ctime>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"
#include "libmods/System/System.h"

using adapterreport::boundedText;
using adapterreport::clockText;
using adapterreport::deviceInterfaceText;
using adapterreport::number;
using adapterreport::text;

namespace {

const char* hostInterfaceText(const KX_CTRL_INFO& info) {
    if (info.hostInterface.PCIX)
        return "PCI-X";
    if (info.hostInterface.PCIE)
        return "PCI-E";
    if (info.hostInterface.iSCSI)
        return "iSCSI";
    if (info.hostInterface.SAS_3G)
        return "SAS-3G";
    return "UNKNOWN";
}

// Code 0 is the firmware's default rate, which is the fastest it knows.
const char* linkRateText(U8 speed) {
    switch (speed) {
        case 0:
        case 4:
            return "16GT/s";
        case 1:
            return "2.5GT/s";
        case 2:
            return "5GT/s";
        case 3:
            return "8GT/s";
        default:
            return "Unrecognized Link Rate";
    }
}

json::Number hexNumber(U16 value) {
    return json::Number(static_cast<long>(value), json::Number::HexDump);
}

// The controller's PCI location into a zeroed record; the query's status.
int queryPciInfo(Controller* controller, KX_DRV_PCI_INFORMATION& pci) {
    std::memset(&pci, 0, sizeof(pci));
    return controller ? controller->getPciInfo(&pci) : -1;
}

}  // namespace

namespace adapterreport {

const char* deviceInterfaceText(const KX_CTRL_INFO& info) {
    const auto& di = info.deviceInterface;
    switch (di.maxPciLinkSpeed) {
        case 0:
            break;
        case 1:
            return "PCIe-2.5GT/s";
        case 2:
            return "PCIe-5GT/s";
        case 3:
            return "PCIe-8GT/s";
        case 4:
            return "PCIe-16GT/s";
        default:
            return "UNKNOWN";
    }
    if (di.SAS_22_5G)
        return "SAS-22.5G";
    if (di.SAS_12G)
        return "SAS-12G";
    if (di.SAS_6G)
        return "SAS-6G";
    if (di.SAS_3G)
        return "SAS-3G";
    if (di.SATA_6G)
        return "SATA-6G";
    if (di.SATA_3G)
        return "SATA-3G";
    if (di.SATA_1_5G)
        return "SATA-1-5G";
    if (di.SPI)
        return "SPI";
    return nullptr;
}

}  // namespace adapterreport

int AdapterDataOxu::readReportRecords(KX_MFC_MFG& mfg) {
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    std::memset(&mfg, 0, sizeof(mfg));
    return sendDcmd(KX_DCMD_CTRL_MFC_MFG_GET, mailbox(), &mfg, 0, sizeof(mfg));
}

int AdapterDataOxu::addSlotNumber(json::Object& obj) {
    if (!kxCtrlInfoPtr_->adapterOperations4.supportHostInfo)
        return 0;
    U8 slot = 0;
    const int status = getHostInfo(&slot);
    if (status == 0)
        obj["PCI Slot Number"] = number(slot);
    return status;
}

std::string AdapterDataOxu::serialNumberText(const KX_MFC_MFG& mfg) const {
    if (isOEMzr)
        return boundedText(kxCtrlInfoPtr_->serialNo, sizeof(kxCtrlInfoPtr_->serialNo));
    return boundedText(mfg.sn, sizeof(mfg.sn));
}

std::string AdapterDataOxu::pciAddressText(int* status) {
    KX_DRV_PCI_INFORMATION pci;
    *status = queryPciInfo(controllerPtr_, pci);
    // A library status whose low byte is 0 is a failure all the same.
    if (*status != 0)
        return "NA";
    char buf[48];
    std::snprintf(buf, sizeof(buf), "%02x:%02x:%02x:%02x", pci.domainID, pci.busNumber,
                  static_cast<unsigned>(pci.deviceNumber),
                  static_cast<unsigned>(pci.functionNumber));
    return buf;
}

int AdapterDataOxu::addDriverMembers(json::Object& obj) {
    const QjCtrlId* id = dynamic_cast<const QjCtrlId*>(controllerIdPtr_);
    const U8 index = static_cast<U8>(id ? id->getCtrlId() : 0);
    char buf[100];
    std::memset(buf, 0, sizeof(buf));
    int status = System::getInstance()->getDriverName(buf, index);
    if (status != 0)
        return status;
    obj["Driver Name"] = text(boundedText(buf, sizeof(buf)));
    std::memset(buf, 0, sizeof(buf));
    status = System::getInstance()->getDriverVersion(buf, index);
    if (status != 0)
        return status;
    obj["Driver Version"] = text(boundedText(buf, sizeof(buf)));
    return 0;
}

int AdapterDataOxu::getBasicCtrlInfo(json::Object& objObj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getBasicCtrlInfo");
    KX_MFC_MFG mfg;
    int status = readReportRecords(mfg);
    if (status != 0)
        return status;
    status = getMFCdata();
    if (status != 0)
        return status;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int oem = 0;
    getOem(&oem);

    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    objObj["Product Name"] = text(boundedText(info.productName, sizeof(info.productName)));
    objObj["Serial Number"] = text(serialNumberText(mfg));
    status = addSlotNumber(objObj);
    if (status != 0)
        return status;
    objObj["SAS Address"] = text(adapterreport::sasAddressText(kxMFCDefPtr_->sasAddr, true));
    int pciStatus = 0;
    objObj["PCI Address"] = text(pciAddressText(&pciStatus));
    objObj["System Time"] = text(clockText(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                                           local.tm_hour, local.tm_min, local.tm_sec, " "));
    objObj["Mfg. Date"] = text(adapterreport::mfcDateText(mfg.mfgDate));
    KX_TIME_STAMP clock;
    std::memset(&clock, 0, sizeof(clock));
    if (getCtrlTime(&clock) == 0)
        objObj["Controller Time"] = text(
            clockText(clock.month, clock.day, clock.year, clock.hour, clock.min, clock.sec, " "));
    if (!info.adapterOperations4.supportFlashCompInfo) {
        objObj["FW Package Build"] =
            text(boundedText(info.packageVersion, sizeof(info.packageVersion)));
        for (U32 i = 0; i < info.imageComponentCount && i < 8; ++i) {
            const KX_FLASH_COMP_INFO& comp = info.imageComponent[i];
            if (adapterreport::nameStartsWith(comp, "APP"))
                objObj["FW Version"] = text(adapterreport::versionText(comp));
            else if (adapterreport::nameStartsWith(comp, "BIOS"))
                objObj["BIOS Version"] = text(adapterreport::versionText(comp));
        }
    }
    status = addDriverMembers(objObj);
    if (status != 0)
        return status;
    if (info.adapterOperations3.supportPersonalityChange != 0) {
        KX_CTRL_PERSONALITY_INFO personality;
        std::memset(&personality, 0, sizeof(personality));
        if (getPersonality(&personality) == 0)
            objObj["Current Personality"] =
                text(adapterreport::personalityText(personality.personalityBitmap, oem,
                                                     "eHBA-Mode"));
    }
    status = getShowBus(objObj);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getBasicCtrlInfo");
    return status;
}

int AdapterDataOxu::getShowBus(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowBus");
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    obj["Vendor Id"] = hexNumber(info.pci.vendorId);
    obj["Device Id"] = hexNumber(info.pci.devId);
    obj["SubVendor Id"] = hexNumber(info.pci.subVendorId);
    obj["SubDevice Id"] = hexNumber(info.pci.subDevId);
    obj["Host Interface"] = text(hostInterfaceText(info));
    const bool zephrunWB = info.ldOperations.supportZephrunWB != 0;
    if (info.hostInterface.PCIE && zephrunWB) {
        char rate[48];
        std::snprintf(rate, sizeof(rate), "0x%02x (%s)",
                      static_cast<unsigned>(info.hostInterface.pciLinkSpeed),
                      linkRateText(info.hostInterface.pciLinkSpeed));
        obj["PCIe Link Rate"] = text(rate);
    }
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowBus  maxPciLinkSpeed=%d",
              static_cast<int>(info.deviceInterface.maxPciLinkSpeed));
    if (const char* device = deviceInterfaceText(info))
        obj["Device Interface"] = text(device);

    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowBus - Getting PCI info");
    KX_DRV_PCI_INFORMATION pci;
    status = queryPciInfo(controllerPtr_, pci);
    // Judged whole: a library status whose low byte is 0 is still a failure.
    if (status != 0)
        return status;
    obj["Bus Number"] = number(static_cast<long>(pci.busNumber));
    obj["Device Number"] = number(pci.deviceNumber);
    obj["Function Number"] = number(pci.functionNumber);
    obj["Domain ID"] = number(static_cast<long>(pci.domainID));
    if (zephrunWB)
        obj["PCIe Link Width"] = text(adapterreport::linkWidthText(pci.capability.linkCapability));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowBus retcode = %d", 0);
    return 0;
}
