/*
 * Builds a full report on one HBA controller as a JSON document in objObj, section by section.
 * process() runs a table of builder methods that each read the controller record afresh, fill a
 * section object and return a status; further steps add security, enclosures, volumes and drives
 * to the same document. A failing step does not stop the ones after it: its status replaces the
 * previous failure in arrStat and becomes the command's result. The drive step also reports
 * through the member phyflag, which must be read after getPDallInfo() has run.
 */
#include "cli/CpMgmt/CmdPro/ctrl/ITSwCtAlCp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/ITSwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/drive/ITDriveOrder.h"
#include "cli/CpMgmt/CmdPro/drive/ITPdDetail.h"
#include "cli/CpMgmt/CmdPro/encl/ITEnclList.h"
#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "cli/CpMgmt/CmdPro/security/ITSecurity.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "cli/CpMgmt/CmdPro/vd/ITLdRow.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

constexpr size_t kPdListBytes = 6152;
// Caps the loops over imageComponent and pendingImageComponent. The counts come from the
// controller's record, so a reported 12 is cut to 8 before it serves as an index limit.
constexpr U32 kMaxComponents = 8;

// A fixed-size field may fill its array without a closing NUL, so the search for the end stops at
// N. A char[4] holding ABCD gives all four characters; one holding AB and two NULs gives AB.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
template <size_t N>
std::string fieldText(const U8 (&field)[N]) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, N));
}

std::string systemTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[80];
    // The tm fields need shifting before they are shown: tm_mon counts from 0, so 0 prints as 01,
    // and tm_year counts from 1900, so 99 prints as 1999.
    std::snprintf(text, sizeof(text), "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

const char* yesNo(bool set) {
    return set ? "Yes" : "No";
}

json::Number hexNumber(unsigned value) {
    return json::Number(static_cast<long>(value), json::Number::HexDump);
}

// The bits are tested in a fixed order and the first one set wins: a record with both PCIX and
// PCIE set reads PCIX.
const char* hostInterfaceText(const KX_CTRL_INFO& info) {
    const auto& host = info.hostInterface;
    if (host.PCIX)
        return "PCIX";
    if (host.PCIE)
        return "PCIE";
    if (host.iSCSI)
        return "iSCSI";
    if (host.SAS_3G)
        return "SAS-3G";
    return "UNKNOWN";
}

// The RAID report's text; an HBA that names no interface shows "UNKNOWN".
const char* deviceInterfaceText(const KX_CTRL_INFO& info) {
    const char* text = adapterreport::deviceInterfaceText(info);
    return text ? text : "UNKNOWN";
}

// Compares no more than the length of the prefix, so a name with further characters matches too:
// BIOS2 passes for BIOS.
bool namePrefixed(const KX_FLASH_COMP_INFO& component, const char* prefix) {
    return std::strncmp(component.name, prefix, std::strlen(prefix)) == 0;
}

// The four parts are hexadecimal and padded to two digits: domain 0, bus 26, device 0, function 1
// gives 00:1a:00:01.
std::string pciAddressText(const KX_DRV_PCI_INFORMATION& pci) {
    char text[48];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x", unsigned(pci.domainID),
                  unsigned(pci.busNumber), unsigned(pci.deviceNumber),
                  unsigned(pci.functionNumber));
    return text;
}

// The chip revision: two characters at most, the field need not end.
std::string chipRevisionText(const KX_CTRL_INFO& info) {
    return fieldText(info.pci.chipRevision);
}

}  // namespace

ITSwCtAlCp* ITSwCtAlCp::create(unsigned short ctrlType) {
    return createItProcessor<ITSwCtAlCp>(ctrlType);
}

ArrayList<unsigned short>* ITSwCtAlCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

// Assigns all four keys on each call, so an entry can be used again without leftovers from the
// step before. With status 0 the text passed in is dropped and the message reads "-".
void ITSwCtAlCp::crtDtldStatus(U8 ctrl, int status, std::string text, json::Object& entry) {
    entry["Ctrl"] = json::Number(static_cast<long>(ctrl));
    entry["Status"] = json::String(status != 0 ? "Failed" : "Success");
    entry["ErrCd"] = json::Number(static_cast<long>(status));
    entry["ErrMsg"] = json::String(status != 0 ? text : std::string("-"));
}

int ITSwCtAlCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(INFO, "Entering ITSwCtAlCp::process");
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    const int ctrlType = command.libKind;
    const unsigned int ctrlId = command.ctrlId;

    // One entry, reused: the detailed status holds only the most recent
    // failing step, and that step's status is the command's.
    json::Object entry;
    int failure = 0;
    // A status of 0 returns at once, so a later success does not wipe out an earlier failure. With
    // steps that return 0, 5, 0 and 7, arrStat ends with the entry for 7 and the command returns
    // 7. The fallback text is used when the status has no description of its own.
    auto record = [&](int status, const char* fallback) {
        if (status == 0)
            return;
        std::string text = getfwerrordescription(status);
        if (text.empty())
            text = fallback;
        crtDtldStatus(getctrlId(), status, text, entry);
        // Cleared before the insert so that the array holds one entry however many steps fail.
        arrStat.Clear();
        arrStat.Insert(entry);
        failure = status;
    };
    // One table-driven section: its key in objObj, the method that fills it, the message for a
    // status without a description, and the log line. Steps that are conditional or write to the
    // document themselves do not fit this shape and are called by hand further down.
    struct Step {
        const char* key;
        int (ITSwCtAlCp::*build)(int, unsigned int, json::Object&);
        const char* failText;
        const char* progress;
    };
    // The section comes in by value, so a caller can seed it with rows before the builder adds its
    // own, as Basics does with the controller number. It is stored whatever the status: when
    // getBasicCtrlInfo() fails on its first read, Basics still appears with that one row.
    auto runStep = [&](const Step& step, json::Object section) {
        DEBUG_LOG(EVERYTHING, "%s", step.progress);
        const int status = (this->*step.build)(ctrlType, ctrlId, section);
        objObj[step.key] = section;
        record(status, step.failText);
    };

    json::Object basics;
    basics["Controller"] = json::Number(static_cast<long>(getctrlId()));
    runStep({"Basics", &ITSwCtAlCp::getBasicCtrlInfo, "Failed to get Basic Info",
             "ITSwCtAlCp::process - Retreiving basic controller info"},
            basics);
    // The sections are built in the order of this table. A new entry needs a method with the same
    // three parameters that returns 0 on success, since any other value is recorded as a failure.
    const Step sections[] = {
        {"Version", &ITSwCtAlCp::getVersion, "Failed to get Version Info",
         "ITSwCtAlCp::process - Retreiving version info"},
        {"PCI Version", &ITSwCtAlCp::getBusInfo, "Failed to get BUS Info",
         "ITSwCtAlCp::process - Retreiving controller BUS info"},
        {"Pending Images in Flash", &ITSwCtAlCp::getPendingImages,
         "Failed to get Pending Images Info", "ITSwCtAlCp::process - Retreiving pending images info"},
        {"Status", &ITSwCtAlCp::getStatus, "Failed to get Status Info",
         "ITSwCtAlCp::process - Retreiving status of the contrller"},
        {"Supported Adapter Operations", &ITSwCtAlCp::getSupportedAdpOperations,
         "Failed to get Adapter operations Info",
         "ITSwCtAlCp::process - Retrieving supported adapter operations"},
        {"Supported PD Operations", &ITSwCtAlCp::getSupportedPDOperations,
         "Failed to get PD operations Info",
         "ITSwCtAlCp::process - Retrieving supported PD operations"},
        {"HwCfg", &ITSwCtAlCp::getHwConfig, "Failed to get Hwconfig",
         "ITSwCtAlCp::process - Retrieving hardware configuration"},
        {"Boot", &ITSwCtAlCp::getBootInfo, "Failed to get Boot Info",
         "ITSwCtAlCp::process - Retreiving Boot information"},
    };
    for (const Step& step : sections)
        runStep(step, json::Object());

    // The two security gates; a record that cannot be read reads as both
    // clear.
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    record(getQjCtrlInfo(ctrlType, ctrlId, &info, false), "Failed to get QjCtrlInfo");

    runStep({"Capabilities", &ITSwCtAlCp::getCtrlCapabilities, "Failed to get Capabilities",
             "ITSwCtAlCp::process - Retreiving controller capabilities"},
            json::Object());

    const auto& ops5 = info.adapterOperationExt.adapterOperations5;
    // Unlike the table's sections, this one is added only when its details could be read; a
    // failure leaves the key out and shows in the status alone.
    if (ops5.supportSecureBoot) {
        json::Object secureBoot;
        const int status = getSecureBootDetails(ctrlType, ctrlId, secureBoot);
        DEBUG_LOG(EVERYTHING, "ITSwCtAlCp::process getSecureBootDetails retCode=%d", status);
        if (status == 0)
            objObj["Secure Boot"] = secureBoot;
        record(status, "Failed to get Secure Boot details");
    }
    // The section has three outcomes. With the bit clear it is present and says "None"; with the
    // bit set it holds the details that were read, or is left out when reading them fails, so that
    // a failure is not mistaken for "None".
    if (ops5.supportPlatformSec) {
        json::Object protocol;
        const int status = getPlatformSecurityDetails(ctrlType, ctrlId, protocol);
        DEBUG_LOG(EVERYTHING, "ITSwCtAlCp::process getPlatformSecurityDetails retCode=%d", status);
        if (status == 0)
            objObj["Security Protocol properties"] = protocol;
        record(status, "Failed to get Security Protocol details");
    } else {
        json::Object protocol;
        protocol["Security Protocol"] = json::String("None");
        objObj["Security Protocol properties"] = protocol;
    }

    // Gets objObj itself rather than a section, because the method adds its own key and does so
    // only when there is a row to show.
    record(getEnclList(ctrlType, ctrlId, objObj), "Failed to get Enclosure Info");

    if (ctrlType == kIr3ControllerKind) {
        DEBUG_LOG(EVERYTHING, "ITSwCtAlCp::process - Retreiving VD information");
        // A volume list that cannot be read is no report of none.
        record(getLdInfoTable(ctrlType, ctrlId), "Failed to get VD information");
    }

    DEBUG_LOG(EVERYTHING, "ITSwCtAlCp::process - Retreiving drive information");
    json::Object drives;
    const int driveStatus = getPDallInfo(ctrlType, ctrlId, drives, cpControllerPtr);
    // The flag is set inside getPDallInfo(), so this test has to follow the call. It is false both
    // when the list could not be read and when no drive gave any output; only the first of these
    // is a failure, which the record() call below takes care of.
    if (phyflag)
        objObj["Physical Device Information"] = drives;
    record(driveStatus, "Failed to get PD Info");

    DEBUG_LOG(INFO, "Exiting ITSwCtAlCp::process - retCode:%d", failure);
    return failure;
}

int ITSwCtAlCp::getLdInfoTable(int ctrlType, unsigned int ctrlId) {
    DEBUG_LOG(INFO, "Entering ITSwCtAlCp::getLdInfoTable");
    const int status = addHbaVolumeTable(ctrlType, ctrlId, objObj);
    DEBUG_LOG(INFO, "Exiting ITSwCtAlCp::getLdInfoTable status=0x%x", status);
    return status;
}

// Both the controller record and manufacturing page 5 must be readable before the first row is
// written. The PCI query comes last and works differently: if it fails, the rows are all there and
// its status is still returned, so the section is shown and the step counts as failed.
int ITSwCtAlCp::getBasicCtrlInfo(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    int status = getQjCtrlInfo(ctrlType, ctrlId, &info, true);
    if (status != 0)
        return status;
    MPI2_CONFIG_PAGE_MAN_5 man5;
    std::memset(&man5, 0, sizeof(man5));
    // The page is read for its phy count alone, which hbaChipName() takes together with the device
    // ID to name the chip.
    status = GetManufacturingPage5(ctrlType, ctrlId, &man5);
    if (status != 0)
        return status;

    out["Adapter Type"] = json::String(std::string(" ") + hbaChipName(info.pci.devId, man5.NumPhys) +
                                       "(" + chipRevisionText(info) + ")");
    out["Model"] = json::String(fieldText(info.productName));
    const std::string serial = fieldText(info.serialNo);
    out["Serial Number"] = json::String(serial.empty() ? "NA" : serial);
    out["Current System Date/time"] = json::String(systemTimeText());
    out["Concurrent commands supported"] = json::Number(static_cast<long>(info.maxConcurrentCmds));
    // Room for the leading space, at most 16 hex digits of a 64-bit address and the NUL, 18 bytes
    // in all. The first port's address is the one shown, without padding zeros.
    char address[24];
    std::snprintf(address, sizeof(address), " %llx",
                  static_cast<unsigned long long>(info.hostInterface.portAddr[0]));
    out["SAS Address"] = json::String(address);
    KX_DRV_PCI_INFORMATION pci;
    std::memset(&pci, 0, sizeof(pci));
    status = getPciInfo(ctrlType, ctrlId, &pci);
    // Written before the status is returned, from whatever pci holds: 00:00:00:00 if a failed call
    // left the cleared record alone.
    out["PCI Address"] = json::String(pciAddressText(pci));
    return status;
}

int ITSwCtAlCp::getVersion(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int infoStatus = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (infoStatus != 0)
        return infoStatus;
    const std::string package = fieldText(info.packageVersion);
    out["Firmware Package Build"] = json::String(package);
    // A starting value: the package version stands as the firmware version unless the loop below
    // finds an APP component, whose own version then replaces it.
    out["Firmware Version"] = json::String(package);
    const U32 components = std::min(info.imageComponentCount, kMaxComponents);
    for (U32 i = 0; i < components; ++i) {
        const KX_FLASH_COMP_INFO& component = info.imageComponent[i];
        // None of these prefixes begins another, so the order of the tests does not affect the
        // result. A component that matches none has no row, and when two components share a prefix
        // the later one's version stays.
        const char* key = namePrefixed(component, "APP")      ? "Firmware Version"
                          : namePrefixed(component, "BIOS")   ? "Bios Version"
                          : namePrefixed(component, "BTBL")   ? "Boot Block Version"
                          : namePrefixed(component, "NVDATA") ? "NVDATA Version"
                          : namePrefixed(component, "BOOT")   ? "Bootloader Version"
                                                              : nullptr;
        if (key)
            out[key] = json::String(fieldText(component.version));
    }
    const auto& ops6 = info.adapterOperationExt.adapterOperations6;
    // Each PSoC row depends on its own capability bit, so either can appear without the other. The
    // version is padded to four hex digits: 0x12 shows as 0x0012.
    if (ops6.supportPSoCVersionInfo) {
        char version[16];
        std::snprintf(version, sizeof(version), "0x%04X", unsigned(info.pSoC.firmwareVer));
        out["PSOC FW Version"] = json::String(version);
    }
    if (ops6.supportPSoCPartInfo)
        out["PSOC Part Number"] = json::String(fieldText(info.pSoC.partNumber));
    KX_DRV_DRIVER_VERSION driver;
    std::memset(&driver, 0, sizeof(driver));
    const int status = getDriverInfo(ctrlType, ctrlId, &driver);
    // The two driver rows are written even when the query failed, and are then empty if the
    // cleared record was left alone. The driver's status becomes the section's.
    out["Driver Name"] = json::String(fieldText(driver.driverName));
    out["Driver Version"] = json::String(fieldText(driver.driverVersion));
    return status;
}

// Joins two sources: the IDs and interfaces come from the controller record, the bus location from
// a separate PCI query. Without the record the section is empty; without the location its rows are
// still written and the failure is returned.
int ITSwCtAlCp::getBusInfo(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int infoStatus = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (infoStatus != 0)
        return infoStatus;
    out["Vendor Id"] = hexNumber(info.pci.vendorId);
    out["Device Id"] = hexNumber(info.pci.devId);
    out["SubVendor Id"] = hexNumber(info.pci.subVendorId);
    out["SubDevice Id"] = hexNumber(info.pci.subDevId);
    out["Host Interface"] = json::String(hostInterfaceText(info));
    out["Device Interface"] = json::String(deviceInterfaceText(info));
    KX_DRV_PCI_INFORMATION pci;
    std::memset(&pci, 0, sizeof(pci));
    const int status = getPciInfo(ctrlType, ctrlId, &pci);
    out["Bus Number"] = json::Number(static_cast<long>(pci.busNumber));
    out["Device Number"] = json::Number(static_cast<long>(pci.deviceNumber));
    out["Function Number"] = json::Number(static_cast<long>(pci.functionNumber));
    out["Domain ID"] = json::Number(static_cast<long>(pci.domainID));
    return status;
}

int ITSwCtAlCp::getPendingImages(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    std::string names;
    // The capped count limits the loop, while the choice of text below uses the count as reported.
    const U32 pending = std::min(info.pendingImageComponentCount, kMaxComponents);
    for (U32 i = 0; i < pending; ++i)
        names += fieldText(info.pendingImageComponent[i].name);
    // Decided by the count and not by the collected names, so a pending component with a blank
    // name gives an empty text and not "No pending images".
    out["Image name"] =
        json::String(info.pendingImageComponentCount == 0 ? "No pending images" : names);
    return 0;
}

int ITSwCtAlCp::getStatus(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    out["Controller has booted into certificate provision mode"] =
        json::String(yesNo(info.adapterStatus2.certificateProvision));
    // The row depends on the capability bit, so that its absence means the firmware does not
    // report mismatches, while "No" means it does and found none.
    if (info.adapterOperationExt.adapterOperations6.supportPackageIncompatibilityReporting)
        out["Package Stamp Mismatch"] =
            json::String(yesNo(info.adapterStatus2.packageStampMismatchError));
    return 0;
}

int ITSwCtAlCp::getSupportedAdpOperations(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    // The flags are spread over three groups of the record, and a row must take its bit from the
    // right one. The secure boot and platform security bits are the ones process() uses as gates
    // for its own sections, so a "Yes" here without the matching details points to a later read
    // that failed.
    const auto& ops = info.adapterOperations;
    const auto& ops5 = info.adapterOperationExt.adapterOperations5;
    const auto& ops6 = info.adapterOperationExt.adapterOperations6;
    out["Support more than 8 Phys"] = json::String(yesNo(ops.supportMoreThan8Phys));
    out["Support Enclosure Enumeration"] = json::String(yesNo(ops.supportEnclEnumeration));
    out["Support Allowed Operations"] = json::String(yesNo(ops.supportAllowedOps));
    out["Support Multipath"] = json::String(yesNo(ops.supportMultipath));
    out["Support Security"] = json::String(yesNo(ops.supportSecurity));
    out["support EKM"] = json::String(yesNo(ops.supportEKM));
    out["Support Secure Boot"] = json::String(yesNo(ops5.supportSecureBoot));
    out["Support Platform Security"] = json::String(yesNo(ops5.supportPlatformSec));
    out["Support Package Stamp Mismatch Reporting"] =
        json::String(yesNo(ops6.supportPackageIncompatibilityReporting));
    // Written again from the same bit: the row keeps its first place.
    out["Support Security"] = json::String(yesNo(ops.supportSecurity));
    out["Support PSOC Update"] = json::String(yesNo(ops5.supportPSOCUpdate));
    out["Support PSOC Part Information"] = json::String(yesNo(ops6.supportPSoCPartInfo));
    out["Support PSOC Version Information"] = json::String(yesNo(ops6.supportPSoCVersionInfo));
    return 0;
}

int ITSwCtAlCp::getSupportedPDOperations(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    out["Support Physical Link Speed"] =
        json::String(yesNo(info.pdOperations.supportLinkSpeedPhysical));
    return 0;
}

int ITSwCtAlCp::getHwConfig(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    char text[32];
    out["ChipRevision"] = json::String(" " + chipRevisionText(info));
    out["BatteryFRU"] = json::String("N/A");
    out["Front End Port Count"] = json::Number(static_cast<long>(info.hostInterface.portCount));
    out["Backend Port Count"] = json::Number(static_cast<long>(info.deviceInterface.portCount));
    out["Serial Debugger"] = json::String(info.hwPresent.uart ? "Present" : "Absent");
    // The sizes are printed as they come, with a fixed unit and no scaling: an nvramSize of 128
    // gives 128KB, a flashSize of 16 gives 16MB.
    std::snprintf(text, sizeof(text), "%dKB", int(info.nvramSize));
    out["NVRAM Size"] = json::String(text);
    std::snprintf(text, sizeof(text), "%dMB", int(info.flashSize));
    out["Flash Size"] = json::String(text);
    out["Temperature Sensor for ROC"] =
        json::String(info.hwPresent.tempSensorROC ? "Present" : "Absent");
    out["Temperature Sensor for Controller"] =
        json::String(info.hwPresent.tempSensorCtrl ? "Present" : "Absent");
    out["ROC temperature(Degree Celsius)"] = json::Number(static_cast<long>(info.temperatureROC));
    return 0;
}

// Combines the controller's information record with its property record. Both are read before the
// first row is written, so a failure of either leaves the section empty rather than half filled.
int ITSwCtAlCp::getBootInfo(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    int status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    KX_CTRL_PROP prop;
    std::memset(&prop, 0, sizeof(prop));
    status = getQjCtrlProp(ctrlType, ctrlId, &prop);
    if (status != 0)
        return status;
    out["Max Drives to Spinup at One Time"] = json::Number(static_cast<long>(prop.spinupDriveCount));
    out["Maximum number of direct attached drives to spin up in 1 min"] =
        json::Number(static_cast<long>(info.maxDAPdCountSpinup60));
    out["Delay Among Spinup Groups (sec)"] = json::Number(static_cast<long>(prop.spinupDelay));
    return 0;
}

int ITSwCtAlCp::getCtrlCapabilities(int ctrlType, unsigned int ctrlId, json::Object& out) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    std::string drives;
    // Puts the separator in front of each name but the first, so no comma is left over when a type
    // is missing: SAS and NVMe without SATA give "SAS, NVMe". With no bit set the text stays empty
    // and the row reads "NONE".
    auto addDrive = [&drives](bool set, const char* name) {
        if (!set)
            return;
        if (!drives.empty())
            drives += ", ";
        drives += name;
    };
    addDrive(info.pdMixSupport.ctrlSupportsSAS, "SAS");
    addDrive(info.pdMixSupport.ctrlSupportsSATA, "SATA");
    addDrive(info.adapterOperationExt.adapterOperations5.supportPCIe, "NVMe");
    out["Supported Drives"] = json::String(drives.empty() ? "NONE" : drives);
    out["Enable JBOD"] =
        json::String(info.properties.OnOffProperties.enableJBOD ? "Yes" : "Not Allowed");
    out["Max Parallel Commands"] = json::Number(static_cast<long>(info.maxConcurrentCmds));
    out["Max SGE Count"] = json::Number(static_cast<long>(info.maxSGECount));
    char text[40];
    std::snprintf(text, sizeof(text), "%d sectors", int(info.maxRequestSize));
    out["Max Data Transfer Size"] = json::String(text);
    // The volume limits need both the RAID-capable kind and a nonzero volume maximum; a controller
    // of that kind which reports 0 volumes gets none of these rows.
    if (ctrlType == kIr3ControllerKind && info.maxLDs != 0) {
        out["Max Arms Per VD"] = json::Number(static_cast<long>(info.maxArms));
        out["Max Spans Per VD"] = json::Number(static_cast<long>(info.maxSpans));
        out["Max Arrays"] = json::Number(static_cast<long>(info.maxArrays));
        out["Max VD per array"] = json::Number(static_cast<long>(info.maxLdsPerArray));
        out["Max Number of VDs"] = json::Number(static_cast<long>(info.maxLDs));
        // This row and the next were already set above from the same fields, so writing them again
        // changes no value.
        out["Max Parallel Commands"] = json::Number(static_cast<long>(info.maxConcurrentCmds));
        out["Max SGE Count"] = json::Number(static_cast<long>(info.maxSGECount));
    }
    const U32 minimum = info.minDownloadVersion;
    // A minimum of 0 counts as no minimum and gives no row, even when the capability bit is set.
    if (info.adapterOperationExt.adapterOperations7.supportFwDowngradeGate && minimum != 0) {
        // The version is packed one part to a byte, highest byte first: 0x10020304 gives 16, 2, 3
        // and 4 and prints as 16.2.3.4. No part can exceed 255, so the text is at most 15
        // characters long.
        const unsigned parts[4] = {minimum >> 24, (minimum >> 16) & 0xFF, (minimum >> 8) & 0xFF,
                                   minimum & 0xFF};
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
        out["Min Download Version"] = json::String(text);
        DEBUG_LOG(INFO, "ITCtFlshCp::ITSwCtAlCp - minMaj:%u.%u.%u.%u", parts[0], parts[1],
                  parts[2], parts[3]);
    }
    return 0;
}

// Adds one row per readable enclosure to the document it is given. Unlike most builders it can
// return a failure and leave useful rows behind: with one of three enclosures unread, two rows are
// stored and the result is -1.
int ITSwCtAlCp::getEnclList(int ctrlType, unsigned int ctrlId, json::Object& out) {
    CLI_ENCL_INFO* rawList = nullptr;
    int count = 0;
    int status = GetCLIEnclListFunc(ctrlType, ctrlId, &rawList, count, true);
    if (status != 0)
        return status;
    // The list arrives as a raw array that is this method's to free; holding it here before the
    // next call covers the early return below as well.
    const std::unique_ptr<CLI_ENCL_INFO[]> list(rawList);
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    json::Array enclosures;
    bool unread = false;
    // The test of list keeps a null array from being indexed, whatever count says.
    for (int i = 0; list && i < count; ++i) {
        const CLI_ENCL_INFO& encl = list[i];
        // An enclosure whose state the adapter could not read is no row of
        // the table, and the section fails for it; the others are shown.
        if (encl.isFault == QJ_ENCL_FAULT_UNREAD) {
            unread = true;
            continue;
        }
        json::Object row;
        row["EID"] = json::Number(static_cast<long>(encl.deviceId));
        row["State"] = json::String(encl.isFault != 0 ? "Fault" : "OK");
        row["Slots"] = json::Number(static_cast<long>(encl.slotCount));
        row["PD"] = json::Number(static_cast<long>(encl.pdCount));
        row["PS"] = json::Number(static_cast<long>(encl.psCount));
        row["Fans"] = json::Number(static_cast<long>(encl.fanCount));
        row["TSs"] = json::Number(static_cast<long>(encl.tempSensorCount));
        row["Alms"] = json::Number(static_cast<long>(encl.alarmCount));
        row["SIM"] = json::Number(static_cast<long>(encl.SIMCount));
        // Shown when the enclosure's device record cannot be read. That failure affects these two
        // columns alone and does not change the section's status. If the record is read but a
        // field is blank, the column is blank and not "-".
        std::string product = "-", vendorSpecific = "-";
        KX_PD_INFO device;
        std::memset(&device, 0, sizeof(device));
        // The enclosure is looked up like a drive, by its own device ID, because its product and
        // vendor texts come from the inquiry data in that record.
        if (getPdInfo(ctrlType, ctrlId, encl.deviceId, &device, true) == 0) {
            ENCL_INQUIRY_DATA inquiry;
            std::memset(&inquiry, 0, sizeof(inquiry));
            GetInquiryData(&device, &inquiry);
            product = fieldText(inquiry.ProdID);
            vendorSpecific = fieldText(inquiry.VendorSpecific);
        }
        row["ProdID"] = json::String(product);
        row["VendorSpecific"] = json::String(vendorSpecific);
        enclosures.Insert(row);
    }
    // With no row the key is left out altogether, so the report does not show an empty table.
    if (!enclosures.Empty())
        out["Enclosure Information"] = enclosures;
    return unread ? -1 : 0;
}

// Lists the drives, sorts them and has qjPdInfoDetail() add the details of each to out in that
// order. The return value speaks only for reading the list; whether there is anything to show is
// told through phyflag.
int ITSwCtAlCp::getPDallInfo(int ctrlType, unsigned int ctrlId, json::Object& out,
                             CpController* controller) {
    // Cleared before anything can fail, so that the early return below does not leave a true value
    // from an earlier call for process() to act on.
    phyflag = false;
    std::vector<U8> listBytes(kPdListBytes, 0);
    // A typed view of the bytes in listBytes, not a copy, so it is valid only as long as that
    // vector lives and is not resized.
    auto* list = reinterpret_cast<KX_PD_LIST*>(listBytes.data());
    const int status = GetPdList(ctrlType, ctrlId, list);
    if (status != 0)
        return status;
    U32 count = 0;
    std::unique_ptr<ShowPdDataInfo[]> drives;
    // With an empty list drives stays null and count 0, so the loop is skipped, phyflag ends false
    // and the method returns 0: a controller without drives is no failure.
    if (list->count != 0) {
        drives = ::createSortedPdData(*list, count);
        clearPdInfoList();
    }
    Controller* ctrl = controller ? controller->getController() : nullptr;
    for (U32 i = 0; drives && i < count; ++i)
        qjPdInfoDetail(ctrl, out, drives[i].deviceId, "", false);
    phyflag = !out.Empty();
    return 0;
}

// The reply goes straight into the caller's record. Both callers clear that record first, because
// they show its fields even after a failure and would otherwise print whatever was on the stack.
int ITSwCtAlCp::getPciInfo(int ctrlType, unsigned int ctrlId, KX_DRV_PCI_INFORMATION* info) {
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, ctrlId, info, sizeof(*info));
    const int status = sendItLibCommand(ctrlType, param);
    // The result so far is printed at once; the command's own print at its
    // end then adds nothing.
    if (status != 0)
        handleOuput(status, "GetPciInfo Failed");
    return status;
}

// Prints its failure on the console and also returns it. getVersion() passes the status on, so
// process() records it in the detailed status as well; the print does not stand in for the return
// value.
int ITSwCtAlCp::getDriverInfo(int ctrlType, unsigned int ctrlId, KX_DRV_DRIVER_VERSION* info) {
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_DRIVER_VER, ctrlId, info, sizeof(*info));
    const int status = sendItLibCommand(ctrlType, param);
    if (status != 0) {
        PRINT_MESSAGE(1, "\nError executing command _GET_DRIVER_VER.\n");
        PRINT_MESSAGE(1, "Return Code: 0x");
        PRINT_MESSAGE(4, status);
        PRINT_MESSAGE(2);
    }
    return status;
}
