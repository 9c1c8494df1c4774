// The enclosure, boot, PCIe and shutdown switches of the controller set
// command: alarm, backplane detection and enclosure exposure, foreign auto
// import, the consistency-check rate, the BIOS device exposure, the VD limit,
// write verify, SES multipath association, firmware device ordering, parity
// read cache bypass, the slow-array override, the PCIe clock and PERST
// overrides, start-of-day log capture, drive spin-down at shutdown,
// inactivity printing, the NVMe thermal poll and automatic boot-drive
// selection.
#include <cstdio>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"

namespace {

// Inclusive upper limits for the typed numbers. Each is compared with a wide form of the number
// before a narrower one goes to a setter, so a CC rate of 256 is refused for being above 100 and
// cannot slip through as its low byte.
constexpr U32 kMaxCcRate = 100;
constexpr U32 kMaxBackplaneMode = 3;
constexpr U32 kMaxDeviceExposure = 255;
constexpr U16 kMaxPcieOverride = 2;
constexpr U32 kMaxThermalPoll = 65535;

// The pending-record switches that follow the common pattern: a capability,
// a setter taking the on/off value, a fixed label and failure text.
struct OnOffSwitch {
    // The key of the table. handleSwitchProps runs the first entry whose token matches and
    // returns, so a token listed here never reaches the switch statement that follows the loop.
    U16 token;
    const char* label;
    bool (*supported)(const KX_CTRL_INFO&, Adapter*);  // null: every controller
    // Must not be null when a capability test is given, because refuseSwitch takes a std::string
    // built from it. It may be null only together with the test.
    const char* unsupported;
    // Returns 0 on success. Any other value becomes retCode and the status of the failure row.
    int (*set)(Adapter*, U8 on);
    // Must not be null either. It is the whole failure text when firmwareText is false, and
    // otherwise only the fallback for a status that has no firmware text.
    const char* failure;
    bool firmwareText;  // the failure row carries the firmware's status text
};

// The lambdas capture nothing, so they convert to the plain function pointers of OnOffSwitch. They
// also level out the setters' different signatures: one takes the address of the flag, most take
// the flag itself and one takes a bool. The address passed for ExposeEnclDevice is that of the
// lambda's own parameter, which lives only until the call returns.
const OnOffSwitch kSwitches[] = {
    {TOKEN_EXPOSE, "ExposeEnclDevice", nullptr, nullptr,
     [](Adapter* a, U8 on) { return a->setExposeEnclDevicesState(&on); },
     "setExposeEnclDevicesState failed", false},
    {TOKEN_FOREIGNAUTOIMPORT, "ForeignAutoImport", nullptr, nullptr,
     [](Adapter* a, U8 on) { return a->setAutoEnhancedImportState(on); },
     "setAutoEnhancedImportState failed", false},
    {TOKEN_ENABLEFLUSHWRITEVERIFY, "Flush write verify",
     [](const KX_CTRL_INFO& i, Adapter*) {
         return i.adapterOperations3.supportCacheFlushWriteVerify != 0;
     },
     "Controller does not support write verify during cache flush",
     [](Adapter* a, U8 on) { return a->setFlushWriteVerify(on); }, "set FlushWriteVerify failed",
     false},
    {TOKEN_SESMULTIPATHCFG, "SesMultiPathCfg",
     [](const KX_CTRL_INFO& i, Adapter*) {
         return i.adapterOperations4.supportSESCtrlInMultipathCfg != 0;
     },
     "Controller does not support SesMultiPathCfg config",
     [](Adapter* a, U8 on) { return a->setSesMultiPathConfig(on); }, "setMultiPathConfig failed",
     true},
    {TOKEN_FIRMWAREDEVICEORDER, "Firmware based device ordering",
     [](const KX_CTRL_INFO& i, Adapter*) {
         return i.adapterOperationExt.adapterOperations5.supportFwDevOrder != 0;
     },
     "Controller does not support enable/disable of firmware based device ordering",
     [](Adapter* a, U8 on) { return a->setFirmwareBasedDeviceOrdering(on); }, "", true},
    {TOKEN_PARITYREAD_CACHEBYPASS, "Parity Read Cache bypass",
     [](const KX_CTRL_INFO& i, Adapter*) {
         return i.adapterOperationExt.adapterOperations6.supportParityReadCacheBypass != 0;
     },
     "Controller does not support Parity Read Cache bypass",
     [](Adapter* a, U8 on) { return a->setParityReadCacheByPass(on != 0); }, "", true},
    {TOKEN_CAPTURE_SODPLLOGS, "Capture Start of day PL logs",
     [](const KX_CTRL_INFO& i, Adapter*) {
         return i.adapterOperationExt.adapterOperations6.supportSODPLCapture != 0;
     },
     "Controller does not support Capture Start of day PL logs",
     [](Adapter* a, U8 on) { return a->setCaptureSodPlLogsSetting(on); },
     "set Capture Sod PL Logs failed", false},
};

// "on" in any letter case.
bool isOnText(const std::string& text) {
    // The length is tested first, so both characters exist when they are read. "On" and "oN"
    // match; "one" and an empty text do not.
    return text.size() == 2 && (text[0] == 'o' || text[0] == 'O') &&
           (text[1] == 'n' || text[1] == 'N');
}

const char* backplaneModeText(U8 mode) {
    switch (mode) {
        case 0:
            return "auto detect logic of backplanes like SGPIO & i2c SEP";
        case 1:
            return "disable auto detect SGPIO";
        case 2:
            return "disable i2c SEP auto detect";
        // Mode 3 is answered here, as is any higher number, so the function never returns null.
        default:
            return "disable both auto detect";
    }
}

}  // namespace

// Handles one option and returns true once the token is recognised, whether the change succeeded,
// failed or was refused; the outcome itself is in retCode and the rows. False means that the token
// belongs to none of these switches, and then neither retCode, tokenAttr nor the rows have been
// touched.
bool StCtPrCp::handleSwitchProps(U16 subTokenId) {
    // An exact match, so only the upper-case word counts. Every other value gives false, including
    // numbers and words such as SILENCE or MAX, which is why the cases that take such values look
    // at them separately.
    const bool on = value8 == "ON";
    for (const OnOffSwitch& s : kSwitches) {
        if (s.token != subTokenId)
            continue;
        tokenAttr = s.label;
        // A null test means that there is nothing to ask, and it must be checked before the
        // pointer is called. The refusal comes before the setter, so an unsupported switch leaves
        // the adapter's record unchanged.
        if (s.supported && !s.supported(mrCtrlInfo, adapter_))
            return refuseSwitch(s.unsupported);
        const int status = s.set(adapter_, on ? 1 : 0);
        // Both texts are prepared before the outcome is looked at; finishSwitch uses the failure
        // text for a status other than 0 and value8 for 0.
        finishSwitch(status, s.firmwareText ? firmwareTextOr(status, s.failure) : s.failure,
                     value8);
        return true;
    }
    switch (subTokenId) {
        case TOKEN_CTRL_ALARM: {
            tokenAttr = "Alarm";
            // SILENCE has to be tested first, since it also leaves the on flag false and would
            // otherwise be sent as 0, the same as switching the alarm off.
            const U8 state = value8 == "SILENCE" ? 2 : on ? 1 : 0;
            // The controller's information tells that it has no alarm: the
            // firmware's refusal, foretold, so that the judging refuses the
            // whole command before another option is written.
            if (!mrCtrlInfo.hwPresent.alarm) {
                finishSwitch(OXU_STAT_NO_HW_PRESENT,
                             firmwareTextOr(OXU_STAT_NO_HW_PRESENT, "setalarmState failed"),
                             value8);
                return true;
            }
            const int status = adapter_->setalarmState(state);
            // The alarm command is sent at once; when it fails, nothing
            // else of this command is committed either.
            if (status != 0)
                splFlagAlreadHandled = true;
            finishSwitch(status, firmwareTextOr(status, "setalarmState failed"), value8);
            return true;
        }
        case TOKEN_AUTOBACKPLANE: {
            tokenAttr = "BackPlaneState";
            // The range is judged on the option's own number, not on ivalue8, which has only eight
            // bits. Without the option there is nothing to judge and ivalue8 is used as it stands.
            KeyValue* mode = attrs_->get(TOKEN_AUTOBACKPLANE, 0);
            if (mode && static_cast<unsigned int>(*mode) > kMaxBackplaneMode)
                return refuseSwitch("Accetped value are 0,1,2 and 3");
            // The setter takes a pointer, so it gets a local copy. The row text below is still
            // chosen from ivalue8, whatever the setter does with the copy.
            U8 value = ivalue8;
            const int status = adapter_->setautoDetectBackPlaneState(&value);
            finishSwitch(status, "setautoDetectBackPlaneState failed", backplaneModeText(ivalue8));
            return true;
        }
        case TOKEN_CCRATE: {
            tokenAttr = "CC Rate";
            // The capability is asked before the range, so a controller without the feature
            // answers "Operation not supported" even for a rate such as 150.
            if (!mrCtrlInfo.adapterOperations.ccRate)
                return refuseSwitch("Operation not supported");
            if (value32 > kMaxCcRate)
                return refuseSwitch("Valid range for Check Consistency  is from 0 to 100");
            // After the check the rate is at most 100, so the eight-bit form holds the same number
            // as value32. A rate of 30 is reported as "30%".
            U8 rate = ivalue8;
            finishSwitch(adapter_->setccRate(&rate), "Failed to set ccRate", value8 + "%");
            return true;
        }
        case TOKEN_DEVICEEXPOSURE:
            setDeviceExposure();
            return true;
        case TOKEN_LDRESTRICT:
            tokenAttr = "LDLimit";
            if (!adapter_->isLDExtensionSupported())
                return refuseSwitch("Unsupported");
            // The record holds the inverse: max lifts the 64-VD restriction.
            finishSwitch(adapter_->setLDRestriction(value8 != "MAX"), "setLDLimit failed", value8);
            return true;
        case TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS: {
            tokenAttr = "Slow array threshold calculation";
            if (!mrCtrlInfo.adapterOperationExt.adapterOperations6
                     .supportOverrideSlowArrayThresholds)
                return refuseSwitch("Controller does not support Override Slow array threshold logic");
            // Only switching the override on needs the force option; switching it off goes
            // straight to the setter. The capability was tested earlier, so nobody is asked to
            // confirm something the controller cannot do.
            if (on && (*attrs_)(TOKEN_FORCE) == 0)
                return refuseSwitch(
                    "This command can have side effects. Please use 'force' option to confirm");
            const int status = adapter_->setOverRideSlowArrayThreshold(on);
            finishSwitch(status, firmwareTextOr(status, ""), value8);
            return true;
        }
        case TOKEN_REFCLOCK:
            tokenAttr = "PCIe Reference Clock";
            if (!mrCtrlInfo.adapterOperationExt.adapterOperations6.supportPCIeRefClkOverride)
                return refuseSwitch("Controller does not support PCIe Reference Clock settings");
            // The whole number is judged: 65536 is not taken as 0.
            if (value32 > kMaxPcieOverride)
                return refuseSwitch("Valid range for PCIe reference clock setting is from 0 to 2");
            // The value is 0, 1 or 2 by now, so narrowing it to eight bits loses nothing.
            finishSwitch(adapter_->setReferenceClockSetting(static_cast<U8>(value16)),
                         "Set PCIe Reference clock setting failed", value8);
            return true;
        case TOKEN_PERST:
            tokenAttr = "PERST";
            if (!mrCtrlInfo.adapterOperationExt.adapterOperations6.supportPCIePERSTOverride)
                return refuseSwitch("Controller does not support PERST Override feature");
            // Judged on value32 for the same reason as the reference clock: the sixteen-bit
            // value16 alone could not tell 65536 from 0.
            if (value32 > kMaxPcieOverride)
                return refuseSwitch("Valid range for PERST setting is from 0 to 2");
            finishSwitch(adapter_->setPerstSetting(static_cast<U8>(value16)),
                         "Set PERST setting failed", value8);
            return true;
        case TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN:
            setSpinDownAtShutdown();
            return true;
        case TOKEN_ENABLE_INACTIVITY_PRINT:
            tokenAttr = "Inactivity Print";
            if (!mrCtrlInfo.adapterOperationExt.adapterOperations6.supportInactivityPrint)
                return refuseSwitch("Controller does not support Inactivity Print property");
            commitExtSwitch(adapter_->setEnableInactivityPrint(on ? 1 : 0),
                            "Failed to set Inactivity Print property",
                            "Failed to configure Inactivity Print property.", value8);
            return true;
        case TOKEN_NVMETHERMALPOLLINTERVAL: {
            tokenAttr = "NVMe ThermalPollInterval";
            if (!adapter_->isSupportNVMeThermalPollInterval())
                return refuseSwitch("Controller does not support NVMe ThermalPollInterval feature");
            // Zero is refused as well as anything above 65535. Every number that passes fits
            // sixteen bits, so value16, used for both the setter and the row, equals what was
            // typed.
            if (value32 < 1 || value32 > kMaxThermalPoll)
                return refuseSwitch("Valid range for NVMe ThermalPollInterval is from 1 to 65535");
            // A setter that cannot load the record is reported as -1, the
            // property's own failure.
            const int status = adapter_->setNVMeThermalPollInterval(value16) != 0 ? -1 : 0;
            commitExtSwitch(status, "Set NVMe ThermalPollInterval failed",
                            "Set NVMe ThermalPollInterval failed",
                            std::to_string(value16) + " second(s)");
            return true;
        }
        case TOKEN_AUTOSELECTBOOTDRIVE:
            tokenAttr = "Auto select boot drive";
            if (!adapter_->isSupportDisableAutoSelectBootDrive())
                return refuseSwitch(
                    "Controller does not support changing Auto select boot drive settings");
            // The record holds the inverse: disableAutoSelectBootDrive.
            commitExtSwitch(adapter_->setAutoSelectBootDrive(on ? 0 : 1),
                            "Set auto select boot drive setting failed",
                            "Set auto select boot drive setting failed", value8);
            return true;
        default:
            return false;
    }
}

// Records a refusal made by this code rather than by the firmware, always with status -1. The
// constant true lets a case return the call directly: the option counts as handled although
// nothing was set.
bool StCtPrCp::refuseSwitch(const std::string& message) {
    retCode = -1;
    addFailureRow(retCode, message);
    return true;
}

// The common ending of a switch: retCode takes the status and exactly one row is added, a failure
// row for any status other than 0 and a success row with the value for 0.
void StCtPrCp::finishSwitch(int status, const std::string& failure, const std::string& value) {
    retCode = status;
    if (status != 0)
        addFailureRow(status, failure);
    else
        addSuccessRow(value);
}

std::string StCtPrCp::firmwareTextOr(int status, const std::string& fallback) {
    // The firmware's description wins whenever there is one; the fallback fills in only for an
    // empty description. The text is returned by value, so the caller owns it.
    const std::string text = getfwerrordescription(status);
    return text.empty() ? fallback : text;
}

// The extended record is written at once, by this handler; a write that
// fails is a failure of the property, never a success row.
void StCtPrCp::commitExtSwitch(int setStatus, const char* setFailed, const char* writeFailed,
                               const std::string& value) {
    // If the setter could not load the value, nothing is written to the controller and
    // splFlagAlreadHandled keeps its state. The two failure texts let the user tell this case from
    // a failed write.
    if (setStatus != 0) {
        finishSwitch(setStatus, setFailed, value);
        return;
    }
    // Set before the write, so it holds whether the write succeeds or fails: either way this
    // handler has dealt with the record itself.
    splFlagAlreadHandled = true;
    const int status = adapter_->endCtlrPropExtUpdate();
    DEBUG_LOG(4, "StCtPrCp::commitExtSwitch %s endCtlrPropExtUpdate returned %d",
              tokenAttr.c_str(), status);
    finishSwitch(status, writeFailed, value);
}

void StCtPrCp::setDeviceExposure() {
    tokenAttr = "Device Exposure";
    // The BIOS record is this handler's own to write.
    splFlagAlreadHandled = true;
    // This limit keeps the later cast to U8 exact. The flag above is already set at this point, so
    // it stays set for a refused count too.
    if (value32 > kMaxDeviceExposure) {
        refuseSwitch("Valid range for  Maximum device is from 0 to 255");
        return;
    }
    // The second limit is the controller's own. With maxLDs at 64, a count of 100 passes the first
    // test and is refused here, with the 64 named in the message.
    if (value32 > mrCtrlInfo.maxLDs) {
        char text[100];
        std::snprintf(text, sizeof(text), "MaxLDs supported by the Controller is %d",
                      mrCtrlInfo.maxLDs);
        refuseSwitch(text);
        return;
    }
    // Two steps that must run in this order: the setter loads the count, then endBIOSDataUpdate
    // writes it. A failed setter skips the write, and the status of whichever step failed first
    // ends up in the row.
    int status = adapter_->setbiosDeviceExposure(static_cast<U8>(value32));
    if (status == 0)
        status = adapter_->endBIOSDataUpdate();
    DEBUG_LOG(4, "StCtPrCp::setDeviceExposure count=%u status=%d", value32, status);
    finishSwitch(status, "setbios Device exposure failed", std::to_string(value32));
}

void StCtPrCp::setSpinDownAtShutdown() {
    tokenAttr = "Spin Down PDs At Shutdown";
    if (!mrCtrlInfo.adapterOperationExt.adapterOperations6.supportPdSpindownAtShutdown) {
        refuseSwitch("FW doesn't support PD spin down at shutdown.");
        return;
    }
    // Starts from the controller's present mask, so drive kinds the user did not name keep their
    // setting. If the mask cannot be read the command is refused, since writing from 0 would
    // switch off every kind not named.
    U8 kinds = 0;
    if (adapter_->getEnablePdSpindownAtShutdown(&kinds) != 0) {
        refuseSwitch("failed to read current config of EnablePdSpindownAtShutdown.");
        return;
    }
    struct Kind {
        int token;
        U8 bit;
        const char* name;
    };
    // Ties each option to its bit in the mask. The order here fixes the order of the names in the
    // success row and is independent of the bit numbers.
    static const Kind kKinds[] = {{TOKEN_PD_SAS_HDD, 1u << 1, "SAS HDDs"},
                                  {TOKEN_PD_SATA_HDD, 1u << 0, "SATA HDDs"},
                                  {TOKEN_PD_SAS_SSD, 1u << 3, "SAS SSDs"},
                                  {TOKEN_PD_SATA_SSD, 1u << 2, "SATA SSDs"},
                                  {TOKEN_PD_NVME_SSD, 1u << 4, "NVME SSDs"}};
    std::string switchedOn;
    for (const Kind& k : kKinds) {
        // An option that was not given leaves its bit as it was read, which differs from giving it
        // with off.
        KeyValue* given = attrs_->get(k.token, 0);
        if (!given)
            continue;
        // The text comes straight from the option and not from value8, so its letter case is not
        // assumed. Anything other than "on" clears the bit.
        if (isOnText(given->getValue())) {
            kinds = static_cast<U8>(kinds | k.bit);
            // Collects only the kinds this command switches on. With a mask of 0x01 read and SAS
            // HDD on, the mask becomes 0x03 while the row names just "SAS HDDs".
            switchedOn += (switchedOn.empty() ? "" : ", ") + std::string(k.name);
        } else {
            // Clears this one bit and keeps the others: 0x03 with SATA HDD off becomes 0x02. The
            // cast is needed because the operators work on int.
            kinds = static_cast<U8>(kinds & ~k.bit);
        }
    }
    DEBUG_LOG(4, "StCtPrCp::setSpinDownAtShutdown kinds=0x%x", kinds);
    commitExtSwitch(adapter_->setEnablePdSpindownAtShutdown(kinds),
                    "Failed to Set EnablePdSpindownAtShutdown property.",
                    "Failed to config the EnablePdSpindownAtShutdown.",
                    switchedOn.empty() ? "None" : switchedOn);
}
