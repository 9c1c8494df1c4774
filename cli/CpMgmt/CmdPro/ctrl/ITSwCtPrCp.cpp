#include "cli/CpMgmt/CmdPro/ctrl/ITSwCtPrCp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cli/CpMgmt/CmdPro/ctrl/RunOptions.h"
#include "cli/CpMgmt/CmdPro/drive/ITDriveOrder.h"
#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/security/ITSecurity.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/CpMgmt/CmdPro/vd/ITLdRow.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace {

// A fixed-width text field that need not end in a NUL.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
template <size_t N>
std::string fieldText(const U8 (&field)[N]) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, N));
}

// Manufacturing page 0's 16-byte board texts, through a zeroed 17-byte
// buffer so that a full field still ends.
std::string boardText(const U8 (&field)[16]) {
    char text[17] = {};
    std::memcpy(text, field, sizeof(field));
    return text;
}

std::string sasAddressText(U64 address) {
    char text[24];
    std::snprintf(text, sizeof(text), " %llx", static_cast<unsigned long long>(address));
    return text;
}

std::string systemTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[80];
    std::snprintf(text, sizeof(text), "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

bool namePrefixed(const KX_FLASH_COMP_INFO& component, const char* prefix) {
    return std::strncmp(component.name, prefix, std::strlen(prefix)) == 0;
}

// The console lines of a failed PCI or driver-version command.
void tellCommandFailure(const char* command, int status) {
    char line[64];
    std::snprintf(line, sizeof(line), "\nError executing command %s.\n", command);
    PRINT_MESSAGE(1, line);
    PRINT_MESSAGE(1, "Return Code: 0x");
    PRINT_MESSAGE(4, status);
    PRINT_MESSAGE(2);
}

std::string kbText(int size) {
    char text[24];
    std::snprintf(text, sizeof(text), "%d KB", size);
    return text;
}

const char* referenceClockText(U16 controlFlags) {
    switch (controlFlags & 0x0E00) {
        case 0:
            return "Default";
        case 0x0200:
            return "Enable";
        case 0x0400:
            return "Disable";
        default:
            return "Unknown";
    }
}

const char* perstText(U16 controlFlags) {
    switch (controlFlags & 0x7000) {
        case 0:
            return "Default (No Override)";
        case 0x1000:
            return "Deasserted";
        case 0x2000:
            return "Asserted";
        default:
            return "Unknown";
    }
}

}  // namespace

ITSwCtPrCp* ITSwCtPrCp::create(unsigned short ctrlType) {
    return createItProcessor<ITSwCtPrCp>(ctrlType);
}

ArrayList<unsigned short>* ITSwCtPrCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

std::string ITSwCtPrCp::getPdlegend() {
    return ::getPdlegend();
}

void ITSwCtPrCp::crtDtldStatus(U8 ctrl, int code, std::string msg, json::Object& out) {
    out["Ctrl"] = json::Number(static_cast<long>(ctrl));
    out["Status"] = json::String(code != 0 ? "Failed" : "Success");
    out["ErrCd"] = json::Number(static_cast<long>(code));
    out["ErrMsg"] = json::String(code != 0 ? msg : std::string("-"));
}

void ITSwCtPrCp::formOpStat(U8 ctrl, int code, std::string label, std::string text,
                            json::Object& out) {
    itPropertyRow(ctrl, code, label, text, out);
}

void ITSwCtPrCp::addStepFailure(int status, const char* fallback, bool alone) {
    std::string message = getfwerrordescription(status);
    if (message.empty())
        message = fallback;
    json::Object entry;
    crtDtldStatus(getctrlId(), status, message, entry);
    if (alone)
        arrStat.Clear();
    arrStat.Insert(entry);
}

int ITSwCtPrCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    const int ctrlType = command.libKind;
    const unsigned int ctrlId = command.ctrlId;
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int infoStatus = getQjCtrlInfo(ctrlType, ctrlId, &info, true);
    DEBUG_LOG(EVERYTHING, "ITSwCtPrCp::process controller record status=0x%x", infoStatus);

    const KeyValueAdapter& attributes = command.options;
    const int remaining = attributes.count() - runOptionCount(attributes);
    const int first = attributes.count(TOKEN_OBJ_CONTROLLER);

    if (remaining == first) {
        // Every step runs whatever the one before it answered; the command
        // fails with the first failing step's status (the record read of
        // the command included), and the detailed status keeps the entry of
        // each step that failed.
        int status = infoStatus;
        if (infoStatus != 0)
            addStepFailure(infoStatus, "Failed to get Ctrl info", false);
        const int basicStatus = getBasicCtrlInfo(ctrlType, ctrlId, objObj);
        // The same record failing again is told once.
        if (basicStatus != 0 && basicStatus != infoStatus)
            addStepFailure(basicStatus, "Failed to get Ctrl info", false);
        if (status == 0)
            status = basicStatus;
        const int tableStatus = getPdInfoTable(ctrlType, ctrlId);
        if (tableStatus != 0) {
            addStepFailure(tableStatus, "Failed to get PD Info", false);
            if (status == 0)
                status = tableStatus;
        }
        // A volume list that cannot be read is no report of none.
        if (ctrlType == kIr3ControllerKind) {
            const int volumeStatus = getLdInfoTable(ctrlType, ctrlId);
            if (volumeStatus != 0) {
                addStepFailure(volumeStatus, "Failed to get VD information", false);
                if (status == 0)
                    status = volumeStatus;
            }
        }
        DEBUG_LOG(INFO, "Exiting ITSwCtPrCp::process status=0x%x", status);
        return status;
    }

    const U8 displayId = getctrlId();
    bool partial = false;
    int failure = 0;
    json::Object entry;
    // A step's failure is the only entry left in the detailed status.
    auto fail = [&](int status, const char* fallback) {
        addStepFailure(status, fallback, true);
        partial = true;
        failure = status;
    };
    auto addRow = [&](const std::string& label, const std::string& value) {
        formOpStat(static_cast<U8>(ctrlId), 0, label, value, entry);
        arrStat.Insert(entry);
    };

    for (int at = first; at < remaining; ++at) {
        KeyValue* attribute = attributes.get(at);
        if (!attribute)
            continue;
        entry.Clear();
        const int key = attribute->getKey();
        const bool itOnly = key == TOKEN_HTB || key == TOKEN_REFCLOCK || key == TOKEN_PERST;
        if (itOnly && ctrlType == kIr3ControllerKind)
            return handleOuput(-1, "Un-supported Command");
        switch (key) {
            case TOKEN_SASADD: {
                MPI2_CONFIG_PAGE_MAN_5 man5;
                std::memset(&man5, 0, sizeof(man5));
                // A board left unprogrammed reads a zero address, which is
                // no address either.
                if (GetManufacturingPage5(ctrlType, ctrlId, &man5) == 0 && man5.Phy[0].WWID != 0)
                    addRow("SAS Address", sasAddressText(man5.Phy[0].WWID));
                else
                    addRow("SAS Address", "SAS Address is not programmed on this controller.");
                break;
            }
            case TOKEN_TRACERNUMBER:
            case TOKEN_BOARDNAME:
            case TOKEN_ASSEMBLYNUMBER: {
                MPI2_CONFIG_PAGE_MAN_0 man0;
                std::memset(&man0, 0, sizeof(man0));
                const int status = GetManufacturingPage0(ctrlType, ctrlId, &man0);
                if (status != 0) {
                    DEBUG_LOG(INFO, "Exiting ITSwCtPrCp::process page 0 status=0x%x", status);
                    return status;
                }
                const char* label = key == TOKEN_TRACERNUMBER ? "Tracer Number"
                                    : key == TOKEN_BOARDNAME  ? "Board Name"
                                                              : "Assembly Number";
                const std::string value =
                    boardText(key == TOKEN_TRACERNUMBER ? man0.BoardTracerNumber
                              : key == TOKEN_BOARDNAME  ? man0.BoardName
                                                        : man0.BoardAssembly);
                addRow(label, value.empty()
                                  ? std::string(label) + " is not programmed on this controller."
                                  : value);
                break;
            }
            case TOKEN_BOOTDRIVE: {
                std::string path;
                bool found = false;
                const int status = getBootDevice(ctrlType, ctrlId, path, &found);
                if (status != 0)
                    fail(status, "Failed to get boot device");
                else
                    addRow("BootDrive", found ? path : "No Boot Drive");
                break;
            }
            case TOKEN_HTB: {
                int maxSize = 0, minSize = 0, decSize = 0;
                const int status = getHTBInfo(ctrlType, ctrlId, &maxSize, &minSize, &decSize);
                if (status == -1) {
                    fail(status, "man page 11 is not supported.");
                } else if (status != 0) {
                    fail(status, "Failed to get Host Trace Buffer parameters");
                } else if (maxSize != 0) {
                    addRow("Host Trace Buffer Maximum Size", kbText(maxSize));
                    addRow("Host Trace Buffer Minimum Size", kbText(minSize));
                    addRow("Host Trace Buffer Decrement Size", kbText(decSize));
                } else {
                    addRow("Host Trace Buffer", "Disabled");
                }
                break;
            }
            case TOKEN_TEMPERATURE: {
                const bool roc = info.hwPresent.tempSensorROC != 0;
                const bool ctrl = info.hwPresent.tempSensorCtrl != 0;
                if (roc)
                    addRow("ROC temperature(Degree Celsius)", std::to_string(info.temperatureROC));
                if (ctrl)
                    addRow("Ctrl temperature(Degree Celsius)",
                           std::to_string(info.temperatureCtrl));
                if (!roc && !ctrl) {
                    json::Object none;
                    crtDtldStatus(displayId, -1, "Controller does not have temperature sensors",
                                  none);
                    arrStat.Insert(none);
                    partial = true;
                    failure = -1;
                }
                break;
            }
            case TOKEN_REFCLOCK:
            case TOKEN_PERST: {
                MPI26_CONFIG_PAGE_PIOUNIT_1* page = nullptr;
                const int status = getPcieIoUnitPage1(ctrlType, ctrlId, &page);
                if (status != 0)
                    fail(status, key == TOKEN_REFCLOCK ? "Failed to get Reference Clock"
                                                       : "Failed to get PERST");
                else if (key == TOKEN_REFCLOCK)
                    addRow("Reference Clock", referenceClockText(page->ControlFlags));
                else
                    addRow("PERST", perstText(page->ControlFlags));
                std::free(page);
                break;
            }
            default:
                return handleOuput(-1, "Un-supported Command");
        }
    }

    if (!arrStat.Empty())
        objObj["Controller Properties"] = arrStat;
    handleOuput(partial ? 1 : 0, "");
    // The block printed decides: a failure never leaves as 0, a success
    // never as the status of a read it did not need.
    DEBUG_LOG(INFO, "Exiting ITSwCtPrCp::process failure=0x%x", failure);
    return partial ? failure : 0;
}

int ITSwCtPrCp::getBasicCtrlInfo(int ctrlType, unsigned int ctrlId, json::Object& out) {
    DEBUG_LOG(INFO, "Entering ITSwCtPrCp::getBasicCtrlInfo");
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    // The block is built from the zeroed record even when the read fails,
    // but a block of a record that could not be read is no success.
    const int infoStatus = getQjCtrlInfo(ctrlType, ctrlId, &info, false);

    out["Product Name"] = json::String(fieldText(info.productName));
    const std::string serial = fieldText(info.serialNo);
    out["Serial Number"] = json::String(serial.empty() ? "NA" : serial);
    out["SAS Address"] = json::String(sasAddressText(info.hostInterface.portAddr[0]));

    KX_DRV_PCI_INFORMATION pci;
    std::memset(&pci, 0, sizeof(pci));
    getPciInfo(ctrlType, ctrlId, &pci);
    char pciAddress[48];
    std::snprintf(pciAddress, sizeof(pciAddress), "%02x:%02x:%02x:%02x", pci.domainID,
                  pci.busNumber, unsigned(pci.deviceNumber), unsigned(pci.functionNumber));
    out["PCI Address"] = json::String(pciAddress);
    out["System Time"] = json::String(systemTimeText());
    out["FW Package Build"] = json::String(fieldText(info.packageVersion));

    const U32 components = std::min<U32>(info.imageComponentCount, 8);
    for (U32 i = 0; i < components; ++i) {
        const KX_FLASH_COMP_INFO& component = info.imageComponent[i];
        const char* member = namePrefixed(component, "APP")      ? "FW Version"
                             : namePrefixed(component, "BIOS")   ? "BIOS Version"
                             : namePrefixed(component, "NVDATA") ? "NVDATA Version"
                             : namePrefixed(component, "FCODE")  ? "FCODE Version"
                                                                 : nullptr;
        if (member)
            out[member] = json::String(fieldText(component.version));
    }

    const auto& ops6 = info.adapterOperationExt.adapterOperations6;
    if (ops6.supportPSoCVersionInfo) {
        char version[16];
        std::snprintf(version, sizeof(version), "0x%04X", unsigned(info.pSoC.firmwareVer));
        out["PSOC FW Version"] = json::String(version);
    }
    if (ops6.supportPSoCPartInfo)
        out["PSOC Part Number"] = json::String(fieldText(info.pSoC.partNumber));

    KX_DRV_DRIVER_VERSION driver;
    std::memset(&driver, 0, sizeof(driver));
    getDriverInfo(ctrlType, ctrlId, &driver);
    out["Driver Name"] = json::String(fieldText(driver.driverName));
    out["Driver Version"] = json::String(fieldText(driver.driverVersion));

    out["Bus Number"] = json::Number(static_cast<long>(pci.busNumber));
    out["Device Number"] = json::Number(static_cast<long>(pci.deviceNumber));
    out["Function Number"] = json::Number(static_cast<long>(pci.functionNumber));
    out["Domain ID"] = json::Number(static_cast<long>(pci.domainID));
    out["Vendor Id"] = json::Number(static_cast<long>(info.pci.vendorId), json::Number::HexDump);
    out["Device Id"] = json::Number(static_cast<long>(info.pci.devId), json::Number::HexDump);
    out["SubVendor Id"] =
        json::Number(static_cast<long>(info.pci.subVendorId), json::Number::HexDump);
    out["SubDevice Id"] = json::Number(static_cast<long>(info.pci.subDevId), json::Number::HexDump);

    MPI2_CONFIG_PAGE_MAN_0 man0;
    std::memset(&man0, 0, sizeof(man0));
    const int pageStatus = GetManufacturingPage0(ctrlType, ctrlId, &man0);
    if (pageStatus != 0) {
        DEBUG_LOG(INFO, "Exiting ITSwCtPrCp::getBasicCtrlInfo page 0 status=0x%x", pageStatus);
        return pageStatus;
    }
    out["Board Name"] = json::String(boardText(man0.BoardName));
    const std::string assembly = boardText(man0.BoardAssembly);
    out["Board Assembly"] = json::String(assembly.empty() ? "N/A" : assembly);
    const std::string tracer = boardText(man0.BoardTracerNumber);
    out["Board Tracer Number"] = json::String(tracer.empty() ? "N/A" : tracer);

    std::string protocol = "None";
    if (isPlatformSecSupported(ctrlType, ctrlId)) {
        CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 page49{};
        CLI_CONFIG_PAGE_EXT_MFG_PAGE_52 page52{};
        GetMfgExtPage49(ctrlType, ctrlId, page49);
        const bool versionsRead = GetMfgExtPage52(ctrlType, ctrlId, page52) == 0;
        protocol = kxPlatformSecurityProtocol(
            page49, versionsRead ? reinterpret_cast<const U8*>(&page52) : nullptr, sizeof(page52));
    }
    out["Security Protocol"] = json::String(protocol);

    if (ops6.supportPackageIncompatibilityReporting)
        out["Package Stamp Mismatch"] =
            json::String(info.adapterStatus2.packageStampMismatchError ? "Yes" : "No");
    DEBUG_LOG(INFO, "Exiting ITSwCtPrCp::getBasicCtrlInfo record status=0x%x", infoStatus);
    return infoStatus;
}

int ITSwCtPrCp::getPdInfoTable(int ctrlType, unsigned int ctrlId) {
    DEBUG_LOG(INFO, "Entering ITSwCtPrCp::getPdInfoTable");
    bool biosPageFailed = false;
    const int status = addHbaDriveTable(ctrlType, ctrlId, getctrlId(), objObj, biosPageFailed);
    DEBUG_LOG(INFO, "Exiting ITSwCtPrCp::getPdInfoTable status=0x%x", status);
    if (biosPageFailed)
        return handleOuput(status, "Failed to retreive Config Page BIOS 2.");
    return status;
}

int ITSwCtPrCp::getLdInfoTable(int ctrlType, unsigned int ctrlId) {
    DEBUG_LOG(INFO, "Entering ITSwCtPrCp::getLdInfoTable");
    const int status = addHbaVolumeTable(ctrlType, ctrlId, objObj);
    DEBUG_LOG(INFO, "Exiting ITSwCtPrCp::getLdInfoTable status=0x%x", status);
    return status;
}

int ITSwCtPrCp::getBootDevice(int ctrlType, unsigned int ctrlId, std::string& bootDevice,
                              bool* found) {
    DEBUG_LOG(INFO, "Entering ITSwCtPrCp::getBootDevice");
    bool biosPageFailed = false;
    const int status =
        findHbaBootDrive(ctrlType, ctrlId, getctrlId(), bootDevice, found, biosPageFailed);
    DEBUG_LOG(INFO, "Exiting ITSwCtPrCp::getBootDevice status=0x%x", status);
    if (biosPageFailed)
        return handleOuput(status, "Failed to retreive Config Page BIOS 2.");
    return status;
}

int ITSwCtPrCp::getPciInfo(int ctrlType, unsigned int ctrlId, KX_DRV_PCI_INFORMATION* info) {
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, ctrlId, info, sizeof(*info));
    const int status = sendItLibCommand(ctrlType, param);
    if (status != 0)
        tellCommandFailure("_GET_PCI_INFO", status);
    return status;
}

int ITSwCtPrCp::getDriverInfo(int ctrlType, unsigned int ctrlId, KX_DRV_DRIVER_VERSION* info) {
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_DRIVER_VER, ctrlId, info, sizeof(*info));
    const int status = sendItLibCommand(ctrlType, param);
    if (status != 0)
        tellCommandFailure("_GET_DRIVER_VER", status);
    return status;
}
