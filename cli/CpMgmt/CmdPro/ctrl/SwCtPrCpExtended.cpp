// The newer controller settings that /cx show reports one word at a time:
// personality and automatic configuration, drive-failure options, the
// controller's clock, PCI location, temperatures, power use, the SBR record
// and the switches of the extended properties.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCpReports.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OxuRecords.h"
#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPower.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "libmods/DataPro/QjLibRecords.h"

extern "C" {
// A const at namespace scope has internal linkage in C++ unless declared extern, so this
// declaration is what lets other object files refer to the symbol defined on the next line.
extern const int tovraneCtrlPropReports2;
const int tovraneCtrlPropReports2 = 1;
}

// Sends one power-usage command to the controller and fills objPowerMon only when the command
// returns 0. On any other status the object is left as it came in, and powerMonitoring relies on
// that: it inserts the object only after a 0.
int SwCtPrCp::processShowPowerMonitorCmd(CpController* cpControllerPtr, KeyValueAdapter,
                                         json::Object& objPowerMon) {
    DEBUG_LOG(3, "Entering SwCtPrCp::processShowPowerMonitorCmd");
    const U8 ctrl = getctrlId();
    Adapter* adp = nullptr;
    if (rmPtr_)
        rmPtr_->getAdapter(&adp);
    KX_CTRL_POWER_USAGE usage;
    // Both the reply and the mailbox start as zeros, so no stack leftovers go out with the command
    // or get read back as a power figure.
    std::memset(&usage, 0, sizeof usage);
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof mbox);
    DcmdOxuDpParams request(KX_DCMD_CTRL_POWER_USAGE_THROTTLE, mbox,
                            reinterpret_cast<U8*>(&usage), 0, 0, 0, sizeof usage);
    // The command goes through the Controller object, and its status is both the test for filling
    // the object and the value handed back to the caller.
    const int status = cpControllerPtr->getController()->execute(&request);
    DEBUG_LOG(4, "Entering SwCtPrCp::processShowPowerMonitorCmd retCode=%d", status);
    if (status == 0) {
        objPowerMon["Controller"] = json::Number(ctrl);
        objPowerMon["Power(milli watts)"] = json::Number(usage.powerUsed.actualPowerUsed);
    }
    return status;
}

namespace {

using namespace ctrlprops;

// A failed read is turned into 0 even if the call had already written something. The callers
// compare the result with 2, so a controller whose OEM cannot be read gets the general wording and
// not the special one.
int oemOf(SwCtPrCpRun& run) {
    int oem = 0;
    if (adapter(run).getOem(&oem) != 0)
        oem = 0;
    return oem;
}

// These three arrays are passed to words() in the table below, so the position of an entry carries
// its meaning. Inserting or reordering words changes what is shown for a setting that has not
// changed.
const char* const kRefClkWords[] = {"Default", "Enable", "Disable"};
const char* const kPerstWords[] = {"Default (No Override)", "Deasserted", "Asserted"};
const char* const kAlarmWords[] = {"OFF", "ON", "UNKNOWN", "ABSENT"};

// One row per property that needs nothing beyond a single getter: token, shown name, getter, rule
// for wording the value, failure text, kind of failure text, capability flag and the text for a
// missing capability. Rows marked Failure::Firmware have an empty failure text, while the Fixed
// and FirmwareElse rows bring their own. Four rows, among them the alarm and the CC rate, have
// neither a capability nor a text for its absence.
const SimpleProperty kProperties[] = {
    {TOKEN_IMMEDIATE_IO, "Immediate IO", CTRLPROP_READ(getImmediateIO), onIf0(), "getImmediateIO failed", Failure::Fixed, CTRLPROP_CAP(adapterOperations3.supportDisableImmediateIO), "Controller does not support enable/disable Legacy ImmeditateIO"},
    {TOKEN_DRIVEACTIVITY_LED, "Drive Activity LED", CTRLPROP_READ(getDriveActivityLED), onIf1(), "getDriveActivityLED failed", Failure::Fixed, CTRLPROP_CAP(adapterOperations3.supportDrvActivityLEDSetting), "Controller does not support Drive activity LED setting"},
    {TOKEN_SESMONITORING, "SesMonitoring", CTRLPROP_READ(getDisableSESMonitoring), onIf0(), "get SesMonitoring failed", Failure::Fixed, CTRLPROP_CAP(adapterOperations3.supportDisableSESMonitoring), "Controller does not support sesMonitoring"},
    {TOKEN_SMARTERROR, "failPdOnSmartError", CTRLPROP_READ(getfailPdOnSmartError), onIfSet(), "failPdOnSmartError failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_CTRL_ALARM, "Alarm", CTRLPROP_READ(getalarmState), words(kAlarmWords, "UNKNOWN"), "getalarmState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_FOREIGNAUTOIMPORT, "ForeignAutoImport", CTRLPROP_READ(getAutoEnhancedImportState), onIf1(), "getAutoEnhancedImportState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_CCRATE, "CC Rate", CTRLPROP_READ(getccRate), fmt("%d%%"), "get CC Rate failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_ENABLEFLUSHWRITEVERIFY, "Flush Write Verify", CTRLPROP_READ(getFlushWriteVerify), onIf1(), "get FlushWriteVerify failed", Failure::Fixed, CTRLPROP_CAP(adapterOperations3.supportCacheFlushWriteVerify), nullptr, 123},
    {TOKEN_FIRMWAREDEVICEORDER, "Firmware based device ordering", CTRLPROP_READ(getFirmwareBasedDeviceOrdering), onIf1(), "", Failure::Firmware, CTRLPROP_CAP(adapterOperationExt.adapterOperations5.supportFwDevOrder), "Controller does not support firmware based device ordering"},
    {TOKEN_PARITYREAD_CACHEBYPASS, "Parity Read Cache bypass", CTRLPROP_READ(getParityReadCacheByPass), onIfSet(), "", Failure::Firmware, CTRLPROP_CAP(adapterOperationExt.adapterOperations6.supportParityReadCacheBypass), "Controller does not support Parity Read Cache bypass"},
    {TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, "Slow array threshold calculation", CTRLPROP_READ(getOverRideSlowArrayThreshold), onIfSet(), "", Failure::Firmware, CTRLPROP_CAP(adapterOperationExt.adapterOperations6.supportOverrideSlowArrayThresholds), "Controller does not support Override Slow array threshold logic"},
    {TOKEN_REFCLOCK, "PCIe Reference Clock", CTRLPROP_READ(getReferenceClockSetting), words(kRefClkWords, "Unknown"), "Failed to get PCIe Reference Clock setting", Failure::FirmwareElse, CTRLPROP_CAP(adapterOperationExt.adapterOperations6.supportPCIeRefClkOverride), "Controller does not support PCIe Reference clock setting feature"},
    {TOKEN_PERST, "PERST", CTRLPROP_READ(getPerstSetting), words(kPerstWords, "Unknown"), "Failed to get PERST", Failure::FirmwareElse, CTRLPROP_CAP(adapterOperationExt.adapterOperations6.supportPCIePERSTOverride), "Controller does not support PERST Override feature"},
    {TOKEN_CAPTURE_SODPLLOGS, "Capture Start of day PL logs", CTRLPROP_READ(getCaptureSodPlLogsSetting), onIf1(), "Failed to get the state of Capture Start of day PL logs", Failure::FirmwareElse, CTRLPROP_CAP(adapterOperationExt.adapterOperations6.supportSODPLCapture), "Controller does not support Capture Start of day PL logs"},
    {TOKEN_ENABLE_INACTIVITY_PRINT, "Inactivity Print", CTRLPROP_READ(getEnableInactivityPrint), onIf1(), "Failed to get Inactivity Print property", Failure::FirmwareElse, CTRLPROP_CAP(adapterOperationExt.adapterOperations6.supportInactivityPrint), "Controller does not support Inactivity Print property"},
};

// The array and its length are template arguments, and the length is computed with sizeof, so a
// new row in the table is picked up without a change here.
const SimpleTableRegistration<kProperties, sizeof kProperties / sizeof *kProperties> kTable;

// Two properties whose capability is an adapter query and whose missing
// capability carries status 255.
int adapterQueried(SwCtPrCp& cp, SwCtPrCpRun& run, bool supported, const SimpleProperty& p) {
    // The answer of the adapter query comes in as a plain bool because these properties have no
    // flag to put in the table's capability column. Their records leave that column null, so this
    // test has to come before runSimple.
    if (!supported) {
        run.propName = p.name;
        addError(cp, run, 255, p.name, p.notSupported);
        return 255;
    }
    return runSimple(cp, run, p, p.name);
}

int nvmeThermalPoll(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    // The record carries the text for an unsupported controller, although its capability is null,
    // because adapterQueried reads p.notSupported itself.
    static const SimpleProperty p{TOKEN_NVMETHERMALPOLLINTERVAL, "NVMe ThermalPollInterval", CTRLPROP_READ(getNVMeThermalPollInterval), fmt("%d second(s)"), "getNVMeThermalPollInterval failed", Failure::Fixed, nullptr, "Controller does not support NVMe ThermalPollInterval"};
    return adapterQueried(cp, run, adapter(run).isSupportNVMeThermalPollInterval(), p);
}

int autoSelectBootDrive(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    // The value is worded with onIf0, so a raw 0 is the "on" state here, the reverse of the onIf1
    // rows.
    static const SimpleProperty p{TOKEN_AUTOSELECTBOOTDRIVE, "Auto select boot drive", CTRLPROP_READ(getAutoSelectBootDrive), onIf0(), "getAutoSelectBootDrive failed", Failure::Fixed, nullptr, "Controller does not support changing auto select boot drive settings"};
    return adapterQueried(cp, run, adapter(run).isSupportDisableAutoSelectBootDrive(), p);
}

int jbodWriteCache(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    static const char* const kWords[] = {"Disk's Default", "Enabled", "Disabled"};
    // The record's own name stays empty because the shown name is message 121, looked up at the
    // time of the call and passed to runSimple separately. The unsupported text is null too, and
    // the row carries the number 122 in its place.
    const SimpleProperty p{TOKEN_JBODWRITECACHE, "", CTRLPROP_READ(getJbodWriteCache), words(kWords, ""), "getJbodWriteCache failed", Failure::Fixed, CTRLPROP_CAP(adapterOperations3.supportDiskCacheSettingForSysPDs), nullptr, 122};
    return runSimple(cp, run, p, cliMessage(121));
}

int sesMultiPath(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "SesMultiPathCfg";
    U8 value = 0;
    // The firmware is asked before its capability is looked at.
    const int status = adapter(run).getSesMultiPathConfig(&value);
    // Lack of support is tested before the status, so a controller without the capability gets the
    // "Not Supported" text even when the read failed. The entry carries the read's own status,
    // which may be 0.
    if (!run.ctrlInfo.adapterOperations4.supportSESCtrlInMultipathCfg) {
        addError(cp, run, status, run.propName, "SesMultipathConfig Not Supported ");
        return status;
    }
    if (status != 0) {
        addError(cp, run, status, run.propName, "getSesMultiPathCfg  failed");
        return status;
    }
    // Only the exact value 1 counts as on; 0 and any value from 2 up are shown as off.
    addRow(cp, run, run.propName, onOff(value == 1));
    return 0;
}

int iov(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "IOV support Reset NowEx";
    KX_CTRL_IOV_PRIVATE_INFO info;
    // The structure is cleared first because just one capability bit of it is looked at, and that
    // bit decides between the two words.
    std::memset(&info, 0, sizeof info);
    const int status = adapter(run).getIOVPrivateInfo(&info);
    if (status != 0) {
        addError(cp, run, status, run.propName, "getIOVPrivateInfo failed");
        return status;
    }
    addRow(cp, run, run.propName, info.ctrlCapabilities.supportResetNowEx ? "Enabled" : "Disabled");
    return 0;
}

// Reports three independent settings as separate rows. A failed read adds an error entry and the
// next setting is still read, so one refusal does not cost the other rows.
int driveFailureEvents(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Drive Failure Event Options";
    // Missing support is reported with status 0 and message 124, and the function returns 0, so it
    // does not count as a failed read.
    if (!run.ctrlInfo.pdOperations.supportDegradedMedia) {
        addError(cp, run, 0, run.propName, cliMessage(124));
        return 0;
    }
    // Both tables hold exactly four entries to match the two-bit mask used to index them below. A
    // table with fewer entries would be read past its end.
    static const char* const kDetection[] = {"Disabled", "Enabled, High latency is OK",
                                             "Enabled, High latency is Not OK",
                                             "Enabled, Use NVDATA value"};
    static const char* const kThreshold[] = {"Every 8 Hours", "Every 1 Hours", "Every 15 minutes",
                                             "Every 5 minutes"};
    Adapter& a = adapter(run);
    int last = 0;
    U8 v = 0;
    // The mask keeps the index between 0 and 3 whatever the firmware returns. A value of 2 gives
    // "Enabled, High latency is Not OK", and a value of 5 is reduced to 1 and gives "Enabled, High
    // latency is OK".
    last = a.getPDDgdDetectionType(&v);
    if (last != 0)
        addError(cp, run, last, run.propName, "getPDDgdDetectionType failed");
    else
        addRow(cp, run, "Drive Detection Type", kDetection[v & 3]);
    // The byte is shared by the three reads, so it is cleared before each of the later ones to
    // keep the previous setting out of the next row.
    v = 0;
    // This setting has only two wordings: 0 means that events are only logged, and any other value
    // is shown as corrective action.
    last = a.getPDDgdCorrectiveAction(&v);
    if (last != 0)
        addError(cp, run, last, run.propName, "getPDDgdCorrectiveAction failed");
    else
        addRow(cp, run, "Drive Corrective Action", v == 0 ? "Only Log Events" : "Take Corrective Action");
    v = 0;
    last = a.getPDDgdErrorThreshold(&v);
    if (last != 0)
        addError(cp, run, last, run.propName, "getPDDgdErrorThreshold failed");
    else
        addRow(cp, run, "Drive Error Threshold", kThreshold[v & 3]);
    return last;
}

int badBlocks(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Bad Block Count";
    U64 count = 0;
    // The count comes from adpFlashErase, called with false and a null last argument. Keep both as
    // they are, since this report only wants the number.
    const int status = adapter(run).adpFlashErase(&count, false, nullptr);
    if (status != 0) {
        addError(cp, run, status, run.propName, "BadBlockCount failed");
        return status;
    }
    // The cast makes the argument match %lld, which expects a signed long long and not whatever
    // type U64 stands for.
    addRow(cp, run, run.propName, format("%lld", static_cast<long long>(count)));
    return 0;
}

int controllerTime(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Time";
    KX_TIME_STAMP t;
    std::memset(&t, 0, sizeof t);
    // The reply is written straight into t, whose size is passed as the length of the transfer. It
    // was cleared above, so fields that are not filled print as zeros.
    DcmdOxuDpParams request(KX_DCMD_CTRL_TIME_GET, 0, 0, 0, reinterpret_cast<U8*>(&t), 0, 0, 0,
                            sizeof t);
    const int status = run.cpController->getController()->execute(&request);
    if (status != 0) {
        addError(cp, run, status, run.propName, "CTRL_TIME_GET failed");
        return status;
    }
    char text[64];
    // The 02 is a minimum width: hour 9 prints as 09, while a four-digit year prints in full. The
    // time is shown as the controller gave it, with no conversion to local time.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.min, t.sec);
    addRow(cp, run, run.propName, text);
    return 0;
}

// The words of the automatic-configuration behaviours.
const char* const kAutoCfgWords[] = {"NONE", "SSCR0", "R0", "ALLR0", "", "EPD", "JBOD"};
// Used for the bitmap of allowed behaviours, where the bit number is the index. It matches
// kAutoCfgWords except at index 4, where a dash stands in so that a set bit still leaves a mark in
// the list.
const char* const kAllowedWords[] = {"NONE", "SSCR0", "R0", "ALLR0", "-", "EPD", "JBOD"};

// Lists the set bits from lowest to highest, separated by single spaces. For example, 0x25 has
// bits 0, 2 and 5 set and gives "NONE R0 EPD". A bitmap of 0 gives an empty string, and the
// callers leave out the row in that case.
std::string allowedBehaviours(U16 allowed) {
    std::string text;
    for (unsigned bit = 0; bit < 16; ++bit) {
        if (!(allowed & (1u << bit)))
            continue;
        if (!text.empty())
            text += " ";
        // The words cover bits 0 to 6 only. Bits 7 to 15 are shown as a dash and never used as an
        // index into the table.
        text += bit < 7 ? kAllowedWords[bit] : "-";
    }
    return text;
}

// One EPD parameter row: its name, how to read its bits and its place in the
// two reports (0: not in that report).
struct EpdRow {
    const char* name;
    // Bit-fields cannot be reached through a pointer to member, so each row holds a small function
    // that returns its field. The same function is applied to the supported and to the current
    // settings.
    unsigned (*bits)(const KX_AUTO_CFG_PARAMETER&);
    // Selects the wording in the switch of epdRows. Kind 1 is for fields that say something is
    // disabled, so that a set bit reads as "OFF" next to a name that is put positively.
    int kind;  // 0 set "ON"; 1 set "OFF"; 2 not 0 "LOW"; 3 "%d"
    int autoCfgOrder;
    int personalityOrder;
};

// The lambda captures nothing, which is what allows it to convert to the plain function pointer in
// EpdRow. The macro is removed again right after the table.
#define EPD_BITS(expr) [](const KX_AUTO_CFG_PARAMETER& r) -> unsigned { return r.expr; }
// The two order columns let one table serve two reports. Multipath, for instance, comes third
// under automatic configuration and ninth under personality. Within a column each non-zero place
// is used once; a repeated place would still print both rows, in table order.
const EpdRow kEpdRows[] = {
    {"SES Management", EPD_BITS(flags.disableSESManagement), 1, 1, 1},
    {"Secure SED", EPD_BITS(flags.autoSecureSED), 0, 2, 2},
    {"Multipath", EPD_BITS(EPDParams.exposeMultipath), 0, 3, 9},
    {"Multi Init", EPD_BITS(EPDParams.multiInitSupport), 0, 4, 11},
    {"Low Latency", EPD_BITS(EPDParams.lowLatencyOptions), 2, 5, 3},
    {"BadBBU Latency", EPD_BITS(EPDParams.lowLatencyBadBBU), 2, 6, 4},
    {"Error Recovery", EPD_BITS(EPDParams.disableErrorRecovery), 1, 7, 5},
    {"Fail PD on Error", EPD_BITS(EPDParams.dontFailPDOnError), 1, 8, 6},
    {"SMART Mode", EPD_BITS(EPDParams.MRIEMode), 3, 9, 7},
    {"Pinned Cache", EPD_BITS(EPDParams.disablePinnedCache), 1, 10, 8},
    {"Extended copy", EPD_BITS(EPDParams.supportXCopy), 0, 11, 10},
    {"Fail Pd On Read MEError", EPD_BITS(EPDParams.failPDOnReadME), 0, 0, 12},
    {"Discard PinnedCache ", EPD_BITS(EPDParams.pinnedCacheDiscardTimerOptions), 3, 0, 13},
};
#undef EPD_BITS

void epdRows(SwCtPrCp& cp, SwCtPrCpRun& run, const KX_AUTO_CFG_PARAMETER& supported,
             const KX_AUTO_CFG_PARAMETER& current, bool personality, int oem) {
    // Walks the places 1 to 13 and looks up the row that belongs to each, so the output follows
    // the chosen column and not the table. Rows with order 0 can never match, which keeps them
    // out. The limit has to grow if a row is given a place above 13.
    for (int place = 1; place <= 13; ++place) {
        for (const EpdRow& row : kEpdRows) {
            if ((personality ? row.personalityOrder : row.autoCfgOrder) != place)
                continue;
            // The supported record decides whether a row appears and the current record decides
            // its value. A setting that is supported but switched off therefore still gets a row.
            if (!row.bits(supported))
                continue;
            // The names are compared as text, so a change to one of these names in kEpdRows must
            // be repeated here or the renaming silently stops.
            std::string name = row.name;
            if (name == "Secure SED" && oem == 2)
                name = "Auto Secure JBOD SED";
            if (name == "Fail PD on Error" && personality && isOEMzr)
                name = "Fail Drive on Error";
            // For example, with disableErrorRecovery set in the current record, v is 1, the row's
            // kind is 1, and "Error Recovery" is shown as off.
            const unsigned v = row.bits(current);
            std::string value;
            switch (row.kind) {
                case 0:
                    value = onOff(v != 0);
                    break;
                case 1:
                    value = onOff(v == 0);
                    break;
                case 2:
                    value = v ? "LOW" : "OFF";
                    break;
                default:
                    value = format("%d", v);
                    break;
            }
            addRow(cp, run, name, value);
        }
    }
}

// Fetches the supported and the current settings with the same adapter call, told apart by its
// second argument. The result is the status of the current read, except that an incomplete answer
// to the first read is returned at once, before the second is tried.
int readAutoCfg(Adapter& a, KX_AUTO_CFG_PARAMETER& supported, KX_AUTO_CFG_PARAMETER& current) {
    std::memset(&supported, 0, sizeof supported);
    std::memset(&current, 0, sizeof current);
    // A controller that refuses the supported settings shows none of them;
    // an answer that came back cut shows nothing.
    const int support = a.getAutoConfigParam(&supported, true, 0, false);
    if (support == static_cast<int>(wholerecord::kIncompleteRecord))
        return support;
    return a.getAutoConfigParam(&current, false, 0, false);
}

// Serves two tokens. The key only chooses the name on the row and on the error; the data read and
// the rows that follow are the same for both.
int autoConfig(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue* attr) {
    const std::string name = attr->getKey() == TOKEN_AUTOPDCACHE ? "AutoPDCache" : "AutoConfig";
    run.propName = name;
    KX_AUTO_CFG_PARAMETER supported, current;
    const int status = readAutoCfg(adapter(run), supported, current);
    if (status != 0) {
        addError(cp, run, status, name, "getautoPDcache failed");
        return status;
    }
    // The bound equals the number of entries in kAutoCfgWords. Option 2 gives "R0", while option 4
    // and all options from 7 up give an empty value.
    addRow(cp, run, name, current.autoCfgOption < 7 ? kAutoCfgWords[current.autoCfgOption] : "");
    DEBUG_LOG(3, "SwCtPrCp::process allowedcfg=0x%x multiBehavior=%d R0Imm=%d",
              current.allowedCfgOptions, current.flags.supportMultiBehaviorMode,
              current.flags.cannotSetAutoR0Mode);
    if (current.allowedCfgOptions != 0)
        addRow(cp, run, "Supported Auto Configure Behaviors",
               allowedBehaviours(current.allowedCfgOptions));
    // Both bit 0 and bit 2 must be set for "Yes", which are the NONE and R0 entries of the list
    // above. A bitmap of 0x04 alone gives "No".
    addRow(cp, run, "Support R0 Immediate",
           (current.allowedCfgOptions & 0x05) == 0x05 ? "Yes" : "No");
    // The detailed parameter rows follow only when the controller says it supports several
    // behaviours; false picks the automatic-configuration order of the rows.
    if (current.flags.supportMultiBehaviorMode)
        epdRows(cp, run, supported, current, false, oemOf(run));
    return 0;
}

// Goes from support, to the current and requested personality, to the ones compatible with it, and
// last to the automatic-configuration rows. The first two reads end the report with an error when
// they fail; the last one only shortens it.
int personality(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Current Personality";
    Adapter& a = adapter(run);
    U8 support = 0;
    const int read = a.getsupportPersonalityChange(&support);
    if (read != 0) {
        addError(cp, run, read, run.propName, "getsupportPersonalityChange failed");
        return read;
    }
    // An unsupported controller gets an error entry, but with status 0 and a return of 0, unlike a
    // read that failed.
    if (!support) {
        addError(cp, run, 0, run.propName, "Controller does not support personality");
        return 0;
    }
    KX_CTRL_PERSONALITY_INFO info;
    std::memset(&info, 0, sizeof info);
    const int status = a.getPersonality(&info);
    if (status != 0) {
        addError(cp, run, status, run.propName, "getPersonality failed");
        return status;
    }
    const int oem = oemOf(run);
    addRow(cp, run, run.propName, personalityWords(info.personalityBitmap, oem));
    if (info.requestedPersonality != 0)
        addRow(cp, run, "Requested Personality", personalityWords(info.requestedPersonality, oem));
    // Looks for the entry that describes the current personality and words its compatible ones.
    // The first match ends the search. When the current bitmap is 0 an entry holding 0 would match
    // too, and the inner test keeps its contents out.
    std::string compatible;
    for (const auto& entry : info.supportedPersonalities) {
        if (entry.personality != info.personalityBitmap)
            continue;
        if (info.personalityBitmap != 0)
            compatible = personalityWords(entry.compatiblePersonalities, oem);
        break;
    }
    // Needs at least two characters, so an empty or one-character text gives no row.
    if (compatible.size() > 1)
        addRow(cp, run, "Supported Personalities", compatible);

    KX_AUTO_CFG_PARAMETER supported, current;
    // The personality rows are already in place by now, so a failure to read the automatic
    // configuration drops the remaining rows without an error entry.
    if (readAutoCfg(a, supported, current) != 0)
        return 0;
    // Options 1, 3, 4 and those above 6 keep "Unknown". The wording differs from kAutoCfgWords:
    // option 2 is "SINGLE DRIVE R0 " here and "R0" in autoConfig.
    const char* behaviour = "Unknown";
    switch (current.autoCfgOption) {
        case 0:
            behaviour = "NONE";
            break;
        case 2:
            behaviour = "SINGLE DRIVE R0 ";
            break;
        case 5:
            behaviour = "EPD ";
            break;
        case 6:
            behaviour = "JBOD ";
            break;
    }
    addRow(cp, run, oem == 2 ? "Auto Configure Behavior" : "Behavior mode", behaviour);
    DEBUG_LOG(3, "SwCtPrCp::process allowedcfg=0x%x multiBehavior=%d", current.allowedCfgOptions,
              current.flags.supportMultiBehaviorMode);
    if (current.allowedCfgOptions != 0)
        addRow(cp, run, "Supported Auto Configure Behaviors",
               allowedBehaviours(current.allowedCfgOptions));
    // Passing true selects the personality order, which also brings in the two rows that automatic
    // configuration leaves out.
    if (current.flags.supportMultiBehaviorMode)
        epdRows(cp, run, supported, current, true, oem);
    return 0;
}

int backplane(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    static const char* const kStates[] = {"auto detect logic of backplanes like SGPIO & i2c SEP",
                                          "disable auto detect SGPIO",
                                          "disable i2c SEP auto detect",
                                          "disable both auto detect"};
    Adapter& a = adapter(run);
    run.propName = "BackPlaneState";
    U8 state = 0;
    // The value is checked against 3 before it indexes the four texts. A larger one gives a row
    // with status 255 and an empty value. Whatever happens here, the second property below is
    // still read.
    int status = a.getautoDetectBackPlaneState(&state);
    if (status != 0)
        addError(cp, run, status, run.propName, "getautoDetectBackPlaneState failed");
    else if (state > 3)
        addRowWithStatus(cp, run, 255, run.propName, "");
    else
        addRow(cp, run, run.propName, kStates[state]);

    // A second property under the same token, built as a record so that runSimple handles its
    // read, wording and failure.
    const SimpleProperty expose{TOKEN_AUTOBACKPLANE, "Expose Backplane", CTRLPROP_READ(getExposeEnclDevicesState), onIf1(), "getExposeEnclDevicesState failed", Failure::Fixed, nullptr, nullptr};
    return runSimple(cp, run, expose, expose.name);
}

// Combines two settings into one answer. It does its own two reads instead of using readAutoCfg
// because the supported flag has to be checked between them, before the current settings are asked
// for.
int jbodHostLed(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Host LED Management for JBOD";
    Adapter& a = adapter(run);
    U8 state = 0;
    KX_AUTO_CFG_PARAMETER supported, current;
    std::memset(&supported, 0, sizeof supported);
    std::memset(&current, 0, sizeof current);
    // Only an incomplete answer is treated as an error here. After any other failure the cleared
    // record normally leaves the flag at 0, and the controller is reported as not supporting the
    // feature.
    const int support = a.getAutoConfigParam(&supported, true, 0, false);
    if (support == static_cast<int>(wholerecord::kIncompleteRecord)) {
        addError(cp, run, support, "Auto config params get", fwText(cp, support));
        return support;
    }
    if (!supported.flags.disableSESManagement) {
        addError(cp, run, 0, run.propName, "Controller does not support Host LED Management for JBOD");
        return 0;
    }
    int status = a.getAutoConfigParam(&current, false, 0, false);
    if (status != 0) {
        addError(cp, run, status, "Auto config params get", fwText(cp, status));
        return status;
    }
    status = a.getExposeEnclDevicesState(&state);
    if (status != 0) {
        addError(cp, run, status, "Controller properties get", fwText(cp, status));
        return status;
    }
    // Both conditions are needed: enclosure devices exposed (state 1) and SES management disabled.
    // State 1 with the flag clear is shown as off, and so is state 0 with the flag set.
    addRow(cp, run, run.propName, onOff(state == 1 && current.flags.disableSESManagement));
    return 0;
}

int pdSpinDown(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Spin Down PDs At Shutdown";
    // The capability is checked before the adapter is asked, so a controller without it is never
    // sent the read and gets an entry with status 0.
    if (!run.ctrlInfo.adapterOperationExt.adapterOperations6.supportPdSpindownAtShutdown) {
        addError(cp, run, 0, run.propName, "FW doesn't support PD spin down at shutdown");
        return 0;
    }
    U8 bits = 0;
    const int status = adapter(run).getEnablePdSpindownAtShutdown(&bits);
    if (status != 0) {
        addError(cp, run, status, run.propName, "Unable to get the requested information.");
        return status;
    }
    // The byte is a set of bits and not a yes or no, so spinDownClasses turns it into the text of
    // the row.
    addRow(cp, run, run.propName, spinDownClasses(bits));
    return 0;
}

int perfModeValues(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Perf Mode Values";
    if (!run.ctrlInfo.adapterOperations2.supportPerfTuning) {
        addError(cp, run, 0, run.propName, "FW doesn't support Perf Tuning");
        return 0;
    }
    // Mode 0 is always shown. Mode 1 is added unless the controller has the least-latency mode
    // disabled.
    const U8 modes = run.ctrlInfo.adapterOperationExt.adapterOperations5.disableLeastLatencyMode ? 1 : 2;
    const int oem = oemOf(run);
    for (U8 m = 0; m < modes; ++m) {
        U8 flushLines = 0xFF;
        U8 orderIos = 0xFF;
        // A failure returns at once, but the rows of a mode that was already read stay in the
        // report.
        const int status = adapter(run).getPerfTunerValue(m, &flushLines, &orderIos);
        if (status != 0) {
            addError(cp, run, status, run.propName, fwText(cp, status));
            return status;
        }
        char name[50];
        // The longest name built here, "Perf Tuned Mode: 1, Max PD I/O Latency(ms)", takes 42
        // characters and fits the 50 bytes with its terminator. A longer label needs a check
        // against that size, since snprintf would cut it.
        std::snprintf(name, sizeof name, "%s: %d, %s", "Perf Tuned Mode", m, "Max Flush lines");
        addRow(cp, run, name, format("%d", flushLines));
        std::snprintf(name, sizeof name, "%s: %d, %s", "Perf Tuned Mode", m,
                      oem == 2 ? "Max PD I/O Latency(ms)" : "Number Order IOs");
        // The raw byte counts steps of 25 for OEM 2 and steps of 10 otherwise, so a raw 4 shows as
        // 100 or 40. The product is an int, so the largest, 255 * 25 = 6375, does not wrap.
        addRow(cp, run, name, format("%d", orderIos * (oem == 2 ? 25 : 10)));
    }
    return 0;
}

int pciLocation(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    KX_DRV_PCI_INFORMATION pci;
    std::memset(&pci, 0, sizeof pci);
    // The location comes from the Controller object and not from the adapter; all four numbers are
    // taken from this one reply and printed in decimal.
    const int status = run.cpController->getController()->getPciInfo(&pci);
    if (status != 0) {
        run.propName = "PCI";
        addError(cp, run, status, run.propName, "getpciinfo failed");
        return status;
    }
    addRow(cp, run, "Bus Number", format("%d", pci.busNumber));
    addRow(cp, run, "Device Number", format("%d", pci.deviceNumber));
    addRow(cp, run, "Function Number", format("%d", pci.functionNumber));
    addRow(cp, run, "Domain ID", format("%d", pci.domainID));
    return 0;
}

int temperature(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Temperature";
    const auto& hw = run.ctrlInfo.hwPresent;
    // An error with status -1 is given only when both sensors are missing. With one present, its
    // row alone is shown. The values come from the controller record already held in run, so no
    // command is sent.
    if (!hw.tempSensorROC && !hw.tempSensorCtrl) {
        addError(cp, run, -1, run.propName, "Controller does not have temperature sensors");
        return -1;
    }
    if (hw.tempSensorROC)
        addRow(cp, run, "ROC temperature(Degree Celsius)",
               format("%d", run.ctrlInfo.temperatureROC));
    if (hw.tempSensorCtrl)
        addRow(cp, run, "Ctrl temperature(Degree Celsius)",
               format("%d", run.ctrlInfo.temperatureCtrl));
    return 0;
}

int powerMonitoring(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "PowerMonitoring";
    const int status =
        cp.processShowPowerMonitorCmd(run.cpController, *run.keyValues, run.powerMonObj);
    if (status != 0) {
        addError(cp, run, status, run.propName, "Failed to get power information on Controller");
        return status;
    }
    run.rows.Insert(run.powerMonObj);
    return 0;
}

int ldLimit(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "LDLimit";
    // Without the extension the property is reported as unsupported with status 0, and the limit
    // is not read.
    if (!adapter(run).isLDExtensionSupported()) {
        addError(cp, run, 0, run.propName, "Unsupported");
        return 0;
    }
    bool defaultLimit = false;
    const int status = adapter(run).getLDRestriction(defaultLimit);
    if (status != 0) {
        addError(cp, run, status, run.propName, "getLDLimit failed");
        return status;
    }
    addRow(cp, run, run.propName, defaultLimit ? "Default" : "Max");
    return 0;
}

// The SBR record: 256 bytes as 16 lines of 16 hexadecimal pairs. It ends the
// command's output at once; the properties reported before it go out with it.
int sbrDump(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "SBR";
    constexpr U32 kDataSize = 256;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof mbox);
    // The first mailbox byte picks the record and the third word gives the number of data bytes
    // wanted; the rest of the mailbox stays zero.
    mbox.b[0] = KX_RAW_DATA_SET_SBR;
    mbox.w[2] = kDataSize;
    // The reply starts with a header, so the buffer is that much larger than the data. The loop
    // below skips the header by adding its size to every index.
    std::vector<U8> buffer(KX_RAW_DATA_HEAD_SIZE + kDataSize, 0);
    DcmdOxuDpParams request(KX_DCMD_CTRL_RAW_DATA_GET, mbox, buffer.data(),
                            static_cast<U32>(buffer.size()), 0, 0);
    const int status = run.cpController->getController()->execute(&request);
    // A failure takes the ordinary error route: nothing is printed here and run.ended is not set.
    if (status != 0) {
        addError(cp, run, status, run.propName, "Failed to get data on Controller");
        return status;
    }
    std::string dump;
    // Two digits, a space and the terminator fill the four bytes exactly. With 256 bytes of data
    // the dump is 768 characters long.
    char pair[4];
    for (U32 i = 0; i < kDataSize; ++i) {
        std::snprintf(pair, sizeof pair, "%02x ", buffer[KX_RAW_DATA_HEAD_SIZE + i]);
        dump += pair;
    }
    // The rows and errors gathered so far are copied into the response before it is written,
    // because this path prints the output itself. Empty arrays are left out so that no empty
    // section appears.
    json::Object& response = SwCtPrCpReportAccess::objObj(cp);
    if (!run.errRows.Empty())
        SwCtPrCpReportAccess::arrStat(cp) = run.errRows;
    if (!run.rows.Empty())
        response["Controller Properties"] = run.rows;
    // The writer breaks the dump into lines of 16 pairs.
    response["SBR"] = json::String(dump, json::String::HexDump);
    // Earlier partial errors still decide the result: a successful dump after a failed property is
    // reported with 1 and not 0.
    const int printed = run.partialErr ? 1 : 0;
    cp.handleOuput(printed, "SBR");
    // Set after the output has gone out, together with the result to end with, so that the state
    // of the run shows that this handler has finished it.
    run.ended = true;
    run.endResult = printed;
    return printed;
}

// Each object ties a token to its handler when its constructor runs during static initialisation.
// The handlers are local to this file, so these objects are how the rest of the program reaches
// them.
SwCtPrCpPropertyRegistration kNvmeThermalPoll{TOKEN_NVMETHERMALPOLLINTERVAL, nvmeThermalPoll};
SwCtPrCpPropertyRegistration kAutoSelectBootDrive{TOKEN_AUTOSELECTBOOTDRIVE, autoSelectBootDrive};
SwCtPrCpPropertyRegistration kJbodWriteCache{TOKEN_JBODWRITECACHE, jbodWriteCache};
SwCtPrCpPropertyRegistration kSesMultiPath{TOKEN_SESMULTIPATHCFG, sesMultiPath};
SwCtPrCpPropertyRegistration kIov{TOKEN_CTRL_IOV, iov};
SwCtPrCpPropertyRegistration kDriveFailureEvents{TOKEN_PDFAILEVENT_OPT, driveFailureEvents};
SwCtPrCpPropertyRegistration kBadBlocks{TOKEN_BADBLOCKS, badBlocks};
SwCtPrCpPropertyRegistration kTime{TOKEN_TIME, controllerTime};
SwCtPrCpPropertyRegistration kAutoConfig{TOKEN_AUTOCONFIG, autoConfig};
// The same handler as the line above under a second token; autoConfig looks at the key to choose
// the name it reports.
SwCtPrCpPropertyRegistration kAutoPdCache{TOKEN_AUTOPDCACHE, autoConfig};
SwCtPrCpPropertyRegistration kPersonality{TOKEN_PERSONALITY, personality};
SwCtPrCpPropertyRegistration kBackplane{TOKEN_AUTOBACKPLANE, backplane};
SwCtPrCpPropertyRegistration kJbodHostLed{TOKEN_JBODHOSTLEDMGMT, jbodHostLed};
SwCtPrCpPropertyRegistration kPdSpinDown{TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN, pdSpinDown};
SwCtPrCpPropertyRegistration kPerfModeValues{TOKEN_PERFMODEVALUES, perfModeValues};
SwCtPrCpPropertyRegistration kPci{TOKEN_PCI, pciLocation};
SwCtPrCpPropertyRegistration kTemperature{TOKEN_TEMPERATURE, temperature};
SwCtPrCpPropertyRegistration kPowerMonitoring{TOKEN_POWER_MONITORING, powerMonitoring};
SwCtPrCpPropertyRegistration kLdLimit{TOKEN_LDRESTRICT, ldLimit};
SwCtPrCpPropertyRegistration kSbr{TOKEN_SBR, sbrDump};

}  // namespace
