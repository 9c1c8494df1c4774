// The full controller report: the command, the frame and the controller,
// high-availability, properties, energy-pack, event-log and terminal-log
// sections. The host section is in SwZebLogCpHost.cpp, the drive and
// virtual-drive sections in SwZebLogCpDevices.cpp.
#include "cli/CpMgmt/CmdPro/diag/SwZebLogCp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/diag/SwZebLogCpText.h"
#include "cli/CpMgmt/CmdPro/diag/TermLogCp.h"
#include "cli/CpMgmt/CmdPro/events/SwEvtCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

using namespace zeblog;

namespace {

// The energy-pack type names by battery type.
const char* const logbatTypeStrs[] = {"No Battery", "iQRU",  "BBU",   "ZCR Legacy",
                                      "iTQRU3",     "iQRU08", "Rkp-C", "Unknown"};

// The firmware hands back at most this many events per read.
constexpr U32 kEventsPerRead = 256;
// Limit for one event line, counting a terminating null, so the text itself is held to 799
// characters.
constexpr size_t kEventLineChars = 800;

std::string boolText(U8 value, const char* set, const char* clear) {
    return value ? set : clear;
}

// The flags are tested in a fixed order and the first one set wins: a record with both PCIX and
// PCIE set reads "PCIX".
std::string hostInterfaceText(const KX_CTRL_INFO& info) {
    if (info.hostInterface.PCIX)
        return "PCIX";
    if (info.hostInterface.PCIE)
        return "PCIE";
    if (info.hostInterface.iSCSI)
        return "iSCSI";
    if (info.hostInterface.SAS_3G)
        return "SAS-3G";
    return "UNKNOWN";
}

std::string deviceInterfaceText(const KX_CTRL_INFO& info) {
    // The shared helper returns null when it has no name for the interface, and a std::string must
    // not be built from null.
    const char* named = adapterreport::deviceInterfaceText(info);
    return named ? named : "UNKNOWN";
}

std::string raidLevelText(const KX_CTRL_INFO& info) {
    const auto& r = info.raidLevels;
    // The table order is the print order. The level 00 flag is negated because the record marks it
    // as unsupported, not as supported. So a record with no flags set gives "00", and "NONE"
    // appears only when that flag is set and the others are clear.
    const std::pair<bool, const char*> levels[] = {
        {r.raidLevel_0, "0"},
        {r.raidLevel_1, "1"},
        {r.raidLevel_5, "5"},
        {r.raidLevel_1E, "1E"},
        {r.raidLevel_6, "6"},
        {!r.raidLevel_00_unsupported, "00"},
        {r.raidLevel_10, "10"},
        {r.raidLevel_50, "50"},
        {r.raidLevel_60, "60"},
        {r.raidLevel_1E_RLQ0, "PRL 11"},
        {r.raidLevel_1E0_RLQ0, "PRL 11 with spanning"},
        {r.SRL_03, "SRL 3 supported"},
    };
    std::string text;
    for (const auto& [set, name] : levels) {
        if (!set)
            continue;
        // The separator goes in front of every name but the first, so levels 0, 1 and 5 read "0 1
        // 5" with no trailing space.
        if (!text.empty())
            text += " ";
        text += name;
    }
    return text.empty() ? "NONE" : text;
}

// The board-model names some sub-vendor ids stand for in the RAID type line.
std::string raidTypeText(const KX_CTRL_INFO& info) {
    // Several ids can share one name, as the three 0x35xx values do. An id without a case falls
    // back to the product name from the controller's own record.
    switch (info.pci.subVendorId) {
        case 0x1001:
            return "SAS RAID Controller R1001";
        case 0x1003:
            return "SAS RAID Controller R1003";
        case 0x3500:
        case 0x3501:
        case 0x3504:
            return "SAS RAID Controller R3500";
        default:
            return field(info.productName, sizeof(info.productName));
    }
}

std::string classWord(S8 eventClass) {
    switch (eventClass) {
        case KX_EVT_CLASS_DEBUG:
            return "DEBUG:";
        case KX_EVT_CLASS_PROGRESS:
            return "BG Work:";
        case KX_EVT_CLASS_INFO:
            return "Info:";
        case KX_EVT_CLASS_WARNING:
            return "WARNING:";
        case KX_EVT_CLASS_CRITICAL:
            return "CRITICAL:";
        case KX_EVT_CLASS_FATAL:
            return "FATAL:";
        case KX_EVT_CLASS_DEAD:
            return "DEAD:";
        default:
            // The signed class is widened through int, so a negative value without a case prints
            // as eight hex digits: -100 gives "UNDEF- FFFFFF9C:", while 100 gives "UNDEF- 64:".
            return format("%s %-2X:", "UNDEF-", static_cast<unsigned>(static_cast<int>(eventClass)));
    }
}

// One event as its report line.
std::string eventLine(const KX_EVT_DETAIL& evt, U32 seqNum) {
    // InterpretTimeFormat writes up to 100 bytes without being told the size, so this array must
    // not be made smaller.
    char timeText[100];
    SwZebLogCp::InterpretTimeFormat(evt.timeStamp, timeText);
    std::string line = format("%d: ", static_cast<int>(seqNum));
    line += timeText;
    line += classWord(evt.cl.kxEventClassLocale.eventClass);
    std::string description = field(evt.description, sizeof(evt.description));
    // The argument data is read as CDB sense only when the event says that it holds that kind.
    // Other events are finished here with their description alone.
    if (evt.argType != KX_EVT_ARGS_CDB_SENSE) {
        line += description + "\n";
        return line.substr(0, kEventLineChars - 1);
    }
    const size_t at = description.find("Sense:");
    // Keeps "Sense:" and the one character after it, 7 in all, and drops the firmware's own text
    // behind it, because the loop below prints the sense bytes itself. With "Sense:" found at
    // position 9, the first 16 characters stay.
    if (at != std::string::npos)
        description.resize(std::min(description.size(), at + 7));
    line += description;
    // The sense field holds 64 bytes whatever length the event claims.
    const size_t senseBytes =
        std::min<size_t>(evt.args.cdbSense.senseLength, sizeof(evt.args.cdbSense.sense));
    for (size_t i = 0; i < senseBytes; ++i) {
        // Each byte adds three characters, two hex digits and a space. The loop stops before a
        // byte that would take the line past 799, so no byte is printed in part.
        if (line.size() + 3 > kEventLineChars - 1)
            break;
        line += format("%.2X ", evt.args.cdbSense.sense[i]);
    }
    line += "\n";
    return line;
}

}  // namespace

// The records start as zeros, so a section printed before process() has filled them shows zeros
// and empty names instead of stray memory.
SwZebLogCp::SwZebLogCp(U16 /*cpId*/) {
    std::memset(&mrCtrlInfo_, 0, sizeof(mrCtrlInfo_));
    std::memset(&mrBbuStatus_, 0, sizeof(mrBbuStatus_));
    std::memset(&mrBbuDesignInfo_, 0, sizeof(mrBbuDesignInfo_));
}

SwZebLogCp::~SwZebLogCp() = default;

SwZebLogCp* SwZebLogCp::create(U16 ctlType) {
    return createForRaidController<SwZebLogCp>(ctlType);
}

ArrayList<unsigned short>* SwZebLogCp::getSupportedTokenId() {
    // The list is handed over to the caller; nothing here keeps a pointer to it. The 4 is only the
    // constructor argument, and one id is added.
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_MW_ZEBLOG);
    return ids;
}

// Fills the three member records first and prints afterwards, since the print functions take their
// values from those members and not from parameters. Only the controller information is
// indispensable: failing to read it ends the command, while a failed energy-pack read is replaced
// by zeros and the report goes on.
int SwZebLogCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwZebLogCp::process");
    setctrlId(cpControllerPtr);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    // Kept in a member because PrintEventDetails reaches the adapter through it later on.
    rmPtr = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rmPtr) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::process no RAID manager");
        return handleOuput(-1, "Failed to get RAID Manager Instance.");
    }
    Adapter* adapter = nullptr;
    if (rmPtr->getAdapter(&adapter) != 0 || !adapter) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::process no adapter");
        return handleOuput(-1, "Failed to communicate with the adapter.");
    }
    // The same flag guards printEnergyPackSection in print(), so where this read is skipped its
    // result isn't shown either.
    if (!isOEMzr) {
        // The request is given the member's own address and size, so the answer lands directly in
        // the record. A failed command may have written part of it, which is why the failure paths
        // clear the whole record.
        DcmdOxuDpParams request(KX_DCMD_BBU_GET_STATUS, 0, 0, 0,
                                reinterpret_cast<U8*>(&mrBbuStatus_), 0, 0, 0,
                                sizeof(mrBbuStatus_));
        const int status = controller->execute(&request);
        DEBUG_LOG(4, "SwZebLogCp::process energy-pack status read %d", status);
        // No energy pack to report: the section shows "No Battery".
        if (status != 0)
            std::memset(&mrBbuStatus_, 0, sizeof(mrBbuStatus_));
    }
    DcmdOxuDpParams infoRequest(KX_DCMD_CTRL_GET_INFO, 0, 0, 0,
                                reinterpret_cast<U8*>(&mrCtrlInfo_), 0, 0, 0,
                                sizeof(mrCtrlInfo_));
    const int infoStatus = controller->execute(&infoRequest);
    if (infoStatus != 0) {
        DEBUG_LOG(4, "SwZebLogCp::process controller information read %d", infoStatus);
        // Cleared so that this object doesn't keep half of an answer after the command has failed.
        std::memset(&mrCtrlInfo_, 0, sizeof(mrCtrlInfo_));
        handleOuput(infoStatus, "Failed to get ZEBLog Information.");
        DEBUG_LOG(3, "Exiting SwZebLogCp::process status=%d", infoStatus);
        return infoStatus;
    }
    DcmdOxuDpParams designRequest(KX_DCMD_BBU_GET_DESIGN_INFO, 0, 0, 0,
                                  reinterpret_cast<U8*>(&mrBbuDesignInfo_), 0, 0, 0,
                                  sizeof(mrBbuDesignInfo_));
    // Only the device name of a later pack type is taken from it; a failed
    // read leaves it empty.
    if (controller->execute(&designRequest) != 0)
        std::memset(&mrBbuDesignInfo_, 0, sizeof(mrBbuDesignInfo_));
    // The number the user addressed the controller by comes from the parsed command. The id stored
    // by setctrlId stands in when there is no parsed object.
    const U8 displayId = parsedObjectPtr ? parsedObjectPtr->getDisplayControllerId() : getctrlId();
    const int status = print(cpControllerPtr, displayId);
    DEBUG_LOG(3, "Exiting SwZebLogCp::process status=%d", status);
    return status;
}

// Writes the report from top to bottom as it goes. The drive, virtual-drive and event sections
// return a status, and the first nonzero one ends the report there: what was printed before stays
// on the output, while the later sections and the closing time are left out.
int SwZebLogCp::print(CpController* cpControllerPtr, U8 adapterDisplayId) {
    DEBUG_LOG(3, "Entering SwZebLogCp::print");
    TH_PRINT(
        "\n      SAS RAID Management Tool Command Line Utilities \n"
        "     ===================================================");
    lineBreak();
    lineBreak();
    PRINT_MESSAGE(MSGID_COMMON_ADPNUM, static_cast<int>(adapterDisplayId));

    GetPresentTime();
    GetOSVersion(1);
    GetMemInfo();
    GetOSVersion(0);
    GetDrvInfo();
    lineBreak();
    GetProcessorInfo();
    lineBreak();
    lineBreak();

    printControllerSection();
    printHighAvailabilitySection();
    lineBreak();
    printPropertiesSection();
    lineBreak();
    lineBreak();
    if (!isOEMzr)
        printEnergyPackSection();
    lineBreak();
    lineBreak();

    int status = PrintPDInfo(cpControllerPtr, adapterDisplayId);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::print drive section status=%d", status);
        return status;
    }
    lineBreak();
    status = PrintLDInfo(cpControllerPtr, adapterDisplayId);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::print virtual-drive section status=%d", status);
        return status;
    }
    lineBreak();
    status = PrintEventDetails(cpControllerPtr);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::print event section status=%d", status);
        return status;
    }
    // No status to check here, so trouble with the terminal log can't turn a finished report into
    // a failed command.
    printTermLogSection(cpControllerPtr, adapterDisplayId);

    lineBreak();
    lineBreak();
    GetPresentTime();
    lineBreak();
    lineBreak();
    DEBUG_LOG(3, "Exiting SwZebLogCp::print");
    return 0;
}

// Works purely from mrCtrlInfo_ and sends no command of its own, so process() must have read the
// controller information before this runs.
void SwZebLogCp::printControllerSection() {
    const KX_CTRL_INFO& info = mrCtrlInfo_;
    put("     RAID Controller ");
    put(field(info.productName, sizeof(info.productName)));
    put(" Information \n");
    put("     =======================================================\n\n");

    padded20("RAID Type:");
    put(format("%-25s\n", raidTypeText(info).c_str()));
    lineBreak();
    padded20("Host Intr:");
    padded25(hostInterfaceText(info));
    lineBreak();
    padded20("Device Intr:");
    put(deviceInterfaceText(info));
    lineBreak();
    padded20("Port Count:");
    put(format("%-25d", info.deviceInterface.portCount));
    lineBreak();
    padded20("Serial #");
    put(field(info.serialNo, sizeof(info.serialNo)));
    // The record holds eight components whatever count it claims.
    const U32 components = std::min<U32>(info.imageComponentCount, 8);
    for (U32 i = 0; i < components; ++i) {
        const KX_FLASH_COMP_INFO& c = info.imageComponent[i];
        lineBreak();
        put(format("%-4s %-15s%-25s", field(c.name, sizeof(c.name)).c_str(), "Version:",
                   field(c.version, sizeof(c.version)).c_str()));
    }
    lineBreak();
    padded20("NVRAM Size:");
    padded25(std::to_string(info.nvramSize) + " KB");
    lineBreak();
    padded20("RAID Level:");
    put(raidLevelText(info));
    lineBreak();
    padded20("Cache Size:");
    padded25(std::to_string(info.memorySize) + " MB");
    lineBreak();
    padded20("Flash Size:");
    padded20(std::to_string(info.flashSize) + " MB");
    lineBreak();
    put(format("%-20s%-25d", "RCV Error:", info.memCorrectableErrorCount));
    lineBreak();
    put(format("%-20s%d\n", "Un-RCV Error:", info.memUnCorrectableErrorCount));
}

// maxHANodes selects one of two layouts. Above 1 the cluster details are printed and the function
// returns early; at 1 or 0 the short form with "Support Cluster" follows, reading "Yes" for 1 and
// "No" for 0.
void SwZebLogCp::printHighAvailabilitySection() {
    const KX_CTRL_INFO& info = mrCtrlInfo_;
    const std::string indent(16, ' ');
    put(indent + "High Availability Properties\n");
    put(indent);
    PRINT_MESSAGE(MSGID_COMMON_UDRLN);
    padded20("Topology Type:");
    padded20(info.maxHANodes > 1 ? "Server Storage Cluster" : "None");
    lineBreak();
    if (info.maxHANodes > 1) {
        std::string domain;
        for (size_t i = 0; i < sizeof(info.clusterId); ++i) {
            const U8 byte = static_cast<U8>(info.clusterId[i]);
            // "%x" drops a leading zero, so values up to 15 get one by hand to keep two digits per
            // byte. A byte of 255 adds nothing to the text. The bytes 0x12, 0x0A and 0xFF
            // therefore give "120a".
            if (byte <= 15)
                domain += "0";
            if (byte != 255)
                domain += format("%x", byte);
        }
        put("Domain Id                    : " + domain);
        lineBreak();
        const auto& c = info.cluster;
        put("Peer Controller Status       : ");
        // The incompatible flag counts only together with the present flag: a peer that is absent
        // reads "Inactive" whatever the other flag says.
        put(c.peerIsPresent && c.peerIsIncompatible ? "Incompatible"
            : c.peerIsPresent                      ? "Active"
                                                   : "Inactive");
        lineBreak();
        put("Mamimum Controller Nodes      : ");
        number(info.maxHANodes);
        lineBreak();
        put("Incompatible Details          :\n");
        const std::pair<bool, const char*> details[] = {
            {c.hwIncompatible, "Hardware Incompatibility.\n"},
            {c.fwVersionMismatch, "FW Level Mismatch.\n"},
            {c.ctrlPropIncompatible, "Controller Property Mismatch.\n"},
            {c.passive, "Cluster is Passive.\n"},
            {c.securityKeyMismatch, "Security key mismatch between controllers.\n"},
        };
        // Several reasons can hold at once, and each is printed. This remembers whether there was
        // one, so that "None." appears only for an empty list.
        bool any = false;
        for (const auto& [set, text] : details) {
            if (!set)
                continue;
            any = true;
            put(text);
            lineBreak();
        }
        if (!any) {
            put("None.\n");
            lineBreak();
        }
        return;
    }
    padded20("Support Cluster:");
    padded25(info.maxHANodes == 1 ? "Yes" : "No");
    lineBreak();
    padded20("Cluster Mode:");
    padded20(info.clusterActive ? "Active" : "Inactive");
    lineBreak();
}

// Each label brings its own leading newline, and the last value ends without one. The caller's
// lineBreak() calls close the section, so a new property should be added in the same form.
void SwZebLogCp::printPropertiesSection() {
    const KX_CTRL_PROP& p = mrCtrlInfo_.properties;
    put("Controller Properties\n");
    put("---------------------\n");
    put("Rebuild Rate                                  : ");
    number(p.rebuildRate);
    put("\nPatrol Read Rate                              : ");
    number(p.patrolReadRate);
    put("\nBack Ground Initialization(BGI) Rate          : ");
    number(p.bgiRate);
    put("\nConsistency Check(CC) Rate                    : ");
    number(p.ccRate);
    put("\nReconstruction Rate                           : ");
    number(p.reconRate);
    put("\nMaximum # of drives to spin up at one time    : ");
    number(p.spinupDriveCount);
    put("\n# of seconds to delay among spinup groups     : ");
    number(p.spinupDelay);
    // The counterpart of the test in printHighAvailabilitySection: with more than one node the
    // topology was already described there, and this line is left out.
    if (mrCtrlInfo_.maxHANodes <= 1) {
        put("\nCluster Enable                                : ");
        put(boolText(p.clusterEnable, "TRUE", "FALSE"));
    }
    put("\nDrive capacity coercion mode                  : ");
    // Only 0 and 2 have texts of their own; 1 and any other value read "128MB".
    put(p.coercionMode == 0 ? "None" : p.coercionMode == 2 ? "1GB" : "128MB");
    put("\nAlarm Enable                                  : ");
    put(boolText(p.alarmEnable, "TRUE", "FALSE"));
    put("\nDisable AutoRebuild                           : ");
    put(boolText(p.disableAutoRebuild, "TRUE", "FALSE"));
    put("\nDisable Battery Warning                       : ");
    put(boolText(p.disableBatteryWarning, "TRUE", "FALSE"));
    put("\nRestore Hotspare on Insertion                 : ");
    put(boolText(p.restoreHotSpareOnInsertion, "YES", "NO"));
    put("\nExpose Enclosure Devices                      : ");
    put(boolText(p.exposeEnclosureDevices, "YES", "NO"));
}

void SwZebLogCp::printEnergyPackSection() {
    const KX_BBU_STATUS& s = mrBbuStatus_;
    put("BBU Properties\n");
    put("--------------");
    put("\nBBU Battery Type:                             ");
    // Decides whether the type may index logbatTypeStrs. The types up to iTQRU3 qualify, and
    // iQRU08 only with subtype 0. For the rest the name comes from the design record, so a type
    // number beyond the table is not used as an index.
    const bool named = s.batteryType <= KX_BBU_TYPE_iTQRU3 ||
                       (s.batteryType == KX_BBU_TYPE_iQRU08 && s.subType == 0);
    put(named ? logbatTypeStrs[s.batteryType]
              : field(mrBbuDesignInfo_.deviceName, sizeof(mrBbuDesignInfo_.deviceName)));
    // Without a pack the measurements and status bits mean nothing, so the section ends after the
    // name. A failed status read gets here too, because process() then leaves the record zeroed.
    if (s.batteryType == KX_BBU_TYPE_NO_BATT)
        return;
    const KX_IQRU_STATE& q = s.detail.iqru;
    put("\nBBU Voltage:                                  " + format("%d mV", s.voltage));
    put("\nBBU Current:                                  " + format("%d mA", s.current));
    put("\nBBU Temperature:                              " + format("%d C", s.temperature));
    put("\nIQRU Relative State Of Charge:                " +
        format("%d ", q.relativeStateOfCharge));
    put("\nIQRU Charging Current:                        " + format("%d mA", q.chargingCurrent));
    put("\nIQRU Absolute State Of Charge:                " +
        format("%d", q.absoluteStateOfCharge));
    lineBreak();
    lineBreak();
    put("BBU Firmware Status\n");
    put("-------------------");
    const auto& f = s.fwStatus.bits;
    // One row per status bit, holding the label and both wordings. The comparison with 0 turns
    // each bit into a bool, and a further bit needs only a further row.
    const struct {
        const char* label;
        bool set;
        const char* whenSet;
        const char* whenClear;
    } lines[] = {
        {"\nvoltageLow:                                   ", f.voltageLow != 0, "Low", "OK"},
        {"\ntemperatureHigh                               ", f.temperatureHigh != 0, "High", "OK"},
        {"\nlearnCycleRequested:                          ", f.learnCycleRequested != 0, "Yes",
         "No"},
        {"\nlearnCycleActive:                             ", f.learnCycleActive != 0, "Yes", "No"},
        {"\nlearnCycleFailed                              ", f.learnCycleFailed != 0, "Failed",
         "OK"},
        {"\nlearnCycleTimeout:                            ", f.learnCycleTimeout != 0, "Yes",
         "No"},
    };
    for (const auto& l : lines) {
        put(l.label);
        padded10(l.set ? l.whenSet : l.whenClear);
    }
}

// Gregorian rule: 2000 and 2024 are leap years, 2100 is not. InterpretTimeFormat needs the century
// exception, as its range extends beyond 2100.
int SwZebLogCp::isLeap(int year) {
    return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 1 : 0;
}

// The caller must supply at least 100 bytes. A top byte of 0xFF marks the low 24 bits as plain
// elapsed seconds: 0xFF015FCD holds 90061 and gives "1-days 1:1:1". Other values count seconds
// from the start of the year 2000 and become a calendar date. The result is 0 in both cases.
int SwZebLogCp::InterpretTimeFormat(U32 timeStamp, char* buffer) {
    if ((timeStamp & 0xFF000000u) == 0xFF000000u) {
        const long seconds = timeStamp & 0x00FFFFFFu;
        std::snprintf(buffer, 100, "%ld-days %d:%d:%d", seconds / 86400,
                      static_cast<int>(seconds % 86400 / 3600),
                      static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
        return 0;
    }
    long days = timeStamp / 86400;
    const U32 rest = timeStamp % 86400;
    const int hours = static_cast<int>(rest / 3600);
    const int minutes = static_cast<int>(rest % 3600 / 60);
    const int seconds = static_cast<int>(rest % 60);
    int year = 2000;
    // Takes off whole years while at least one is left. Day numbers start at 0, so 365 is the last
    // day of a leap year and must stop the loop; subtracting 366 would make it -1. From 2000, day
    // 365 stays as the last day of that year, and day 366 becomes day 0 of 2001.
    while (days > 364) {
        if (days == 365 && isLeap(year))
            break;
        days -= isLeap(year) ? 366 : 365;
        ++year;
    }
    const int monthDays[12] = {31, isLeap(year) ? 29 : 28, 31, 30, 31, 30,
                               31, 31,                     30, 31, 30, 31};
    int month = 0;
    // Takes off whole months, and the bound of 11 keeps the index inside the table. Day 59 of the
    // year 2000 leaves 28 after January, which is below 29, so the timestamp 5097600 prints as
    // "00-02-29,00:00:00 ".
    while (month < 11 && days >= monthDays[month]) {
        days -= monthDays[month];
        ++month;
    }
    // Month and day are counted from 0 up to here, hence the + 1. The year is shown as its
    // distance from 2000, so it takes three digits from 2100 on.
    std::snprintf(buffer, 100, "%02d-%02d-%02ld,%02d:%02d:%02d ", year - 2000, month + 1, days + 1,
                  hours, minutes, seconds);
    return 0;
}

// Asks for the log's sequence range first, then reads the events from oldest to newest in batches.
// The lines go out while reading, so an error in a later batch leaves the earlier events on the
// output and is returned to print(), which stops the report.
int SwZebLogCp::PrintEventDetails(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SwZebLogCp::PrintEventDetails");
    const int displayId = getctrlId();
    // Looks up the manager and the adapter again instead of relying on process(), whose adapter
    // pointer was a local variable. The null test covers a call made before process() has set
    // rmPtr.
    if (!rmPtr || rmPtr->initialize() != 0) {
        PRINT_MESSAGE(MSGID_CP_RL_RMINITFAIL, displayId);
        return -1;
    }
    Adapter* adapter = nullptr;
    if (rmPtr->getAdapter(&adapter) != 0 || !adapter) {
        PRINT_MESSAGE(MSGID_CP_RL_GETADPFAIL, displayId);
        return -1;
    }
    (void)cpControllerPtr;
    KX_EVT_LOG_INFO seq;
    int status = SwEvtCp::readLogInfo(adapter, seq);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::PrintEventDetails log information status=%d", status);
        return status;
    }
    put("                            NVRAM Event History");
    put("\n                           ===================");
    lineBreak();
    lineBreak();
    put("EVENT SEQUENCE INFORMATION");
    put("\n--------------------------");
    const std::pair<const char*, U32> marks[] = {
        {"Sequence # of newest event in the log", seq.newestSeqNum},
        {"Sequence # of oldest event in the log", seq.oldestSeqNum},
        {"Sequence # of last log clear", seq.clearSeqNum},
        {"Sequence # of last clean shutdown", seq.shutdownSeqNum},
        {"Sequence # of this session boot", seq.bootSeqNum},
    };
    for (const auto& [label, value] : marks)
        put(format("\n%-40s : %d", label, static_cast<int>(value)));
    lineBreak();
    put("EVENT DETAILS");
    put("\n------------\n");

    KX_EVT_CLASS_LOCALE classLocale;
    // w overlays the separate fields. Clearing it first leaves no stray bits in the word that is
    // later passed to getEventList as a whole.
    classLocale.w = 0;
    classLocale.kxEventClassLocale.locale = KX_EVT_LOCALE_ALL;
    classLocale.kxEventClassLocale.eventClass = KX_EVT_CLASS_DEBUG;
    // Both ends count, hence the + 1: oldest 401 and newest 1000 make 600 events. The subtraction
    // is unsigned, so it still holds when the numbers wrap: oldest 0xFFFFFFFE and newest 1 make 4.
    // A result of 0 or below skips the loop.
    S32 left = static_cast<S32>(seq.newestSeqNum - seq.oldestSeqNum + 1);
    U32 next = seq.oldestSeqNum;
    std::vector<U8> buffer;
    while (left > 0) {
        // 600 events are requested as 256, 256 and 88, so the last buffer is no larger than it
        // needs to be.
        const U32 capacity = std::min<U32>(static_cast<U32>(left), kEventsPerRead);
        const size_t bytes = offsetof(KX_EVT_LIST, event) + sizeof(KX_EVT_DETAIL) * capacity;
        // Zeroed again for every batch, so a count the controller doesn't fill in reads as 0 and
        // not as that of the batch before.
        buffer.assign(bytes, 0);
        status = adapter->getEventList(next, reinterpret_cast<char*>(buffer.data()),
                                       static_cast<U32>(bytes), classLocale.w);
        if (status != 0) {
            DEBUG_LOG(3, "Exiting SwZebLogCp::PrintEventDetails event read at %u status=%d", next,
                      status);
            return status;
        }
        U32 count = 0;
        std::memcpy(&count, buffer.data() + offsetof(KX_EVT_LIST, count), sizeof(count));
        // A count beyond what the buffer holds is the controller's error:
        // only the records that came back are read.
        const U32 held = std::min(count, capacity);
        DEBUG_LOG(4, "SwZebLogCp::PrintEventDetails read at %u: count %u, %u held", next, count,
                  held);
        U32 firstSeq = 0;
        for (U32 i = 0; i < held; ++i) {
            KX_EVT_DETAIL evt;
            // Copied into a local record because its place in the byte buffer need not be aligned
            // for the type.
            std::memcpy(&evt, buffer.data() + offsetof(KX_EVT_LIST, event) + sizeof(evt) * i,
                        sizeof(evt));
            // The first record sets the number for the whole batch, and the following lines count
            // up from it: a batch starting at 500 prints 500, 501, 502.
            if (i == 0)
                firstSeq = evt.seqNum;
            put(eventLine(evt, firstSeq + i));
        }
        // A batch below the full 256 is taken as the end of the log, whatever is still left by the
        // count. This also covers an empty answer, which would otherwise leave both counters
        // unchanged and repeat the same read forever.
        if (held < kEventsPerRead)
            break;
        // Both move by the number of records actually held, so the next read starts right behind
        // the last event printed.
        left -= static_cast<S32>(held);
        next += held;
    }
    DEBUG_LOG(3, "Exiting SwZebLogCp::PrintEventDetails");
    return 0;
}

// Prints the heading itself and leaves the text to TrmLgCP. It returns nothing, so print() can't
// mistake a problem here for a failed report.
void SwZebLogCp::printTermLogSection(CpController* cpControllerPtr, U8 adapterDisplayId) {
    lineBreak();
    lineBreak();
    put("                              Online History");
    put("\n                            ===============");
    for (int i = 0; i < 4; ++i)
        lineBreak();
    PRINT_MESSAGE(MSGID_CP_MISC_TTY_HDR, static_cast<int>(adapterDisplayId));
    lineBreak();
    // A failed read is reported in the section; the report goes on.
    TrmLgCP::printLogText(cpControllerPtr);
}
