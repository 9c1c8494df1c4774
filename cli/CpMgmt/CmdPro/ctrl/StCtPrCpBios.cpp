// BIOS state and boot mode, data protection, queue depth and I/O size,
// immediate I/O, drive activity LEDs, SES monitoring, failing drives on
// SMART errors, the JBOD write cache, the maintenance mode and the
// drive-failure event options of /cx set .... The BIOS settings are their
// own record, written by the handler at once; the maintenance mode is one
// firmware command; everything else is a change of the pending properties
// that the command's one commit writes.
#include <cstdio>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"

namespace {

// The boot-mode keywords as the grammar hands them (their token ids), the
// code of the BIOS record and the word of the row.
struct BootMode {
    U16 token;
    U8 continueOnError;
    const char* word;
};

const BootMode kBootModes[] = {
    {TOKEN_STOPONERROR, 0, "SOE"},
    {TOKEN_BYPASSERROR, 1, "PE"},
    {TOKEN_HEADLESSCONTINUEONERROR, 2, "IE"},
    {TOKEN_HEADLESSAFEMODE, 3, "SME"},
};

// The JBOD write-cache words and the code the properties keep.
U8 jbodCacheCode(const std::string& word) {
    if (word == "ON")
        return 1;
    if (word == "OFF")
        return 2;
    return 0;
}

}  // namespace

bool StCtPrCp::handleBiosProps(U16 subTokenId) {
    const U8 on = value8 == "ON" ? 1 : 0;
    const KX_CTRL_INFO& info = mrCtrlInfo;
    switch (subTokenId) {
        case TOKEN_BIOS:
            tokenAttr = "BIOS";
            splFlagAlreadHandled = true;
            setBiosRecord(adapter_->setbiosStatus(on), value8, "setbiosStatus failed");
            return true;
        case TOKEN_BIOSMODE: {
            tokenAttr = "BIOS Mode";
            splFlagAlreadHandled = true;
            const U16 token = static_cast<U16>(*attrs_->get(TOKEN_BIOSMODE, 0));
            const BootMode* mode = nullptr;
            for (const BootMode& m : kBootModes) {
                if (m.token == token)
                    mode = &m;
            }
            // The grammar hands only the four modes; anything else is not sent.
            if (!mode) {
                retCode = -1;
                addFailureRow(retCode, "Set BIOS Boot Mode failed");
                return true;
            }
            setBiosRecord(adapter_->setBIOSBootMode(mode->continueOnError), mode->word,
                          "Set BIOS Boot Mode failed");
            return true;
        }
        case TOKEN_PI: {
            U8 support = 0;
            retCode = adapter_->isPISupported(&support);
            char unsupported[100];
            std::snprintf(unsupported, sizeof(unsupported), "Controller does not support %s",
                          (gResStr ? gResStr : Resource::getInstance())->STR_OBJ_PI);
            U8 value = on;
            applyProperty(
                "Enable PI", support != 0, unsupported,
                [&] { return adapter_->setPreventEnablePI(&value); }, "setPreventEnablePI failed",
                value8);
            return true;
        }
        case TOKEN_LARGEQDEPTH:
            applyProperty(
                "Large Queue Depth", info.adapterOperations3.supportLargeQD != 0,
                "Controller does not support enable/disable Large Queue Depth",
                [&] { return adapter_->setLargeQDepth(on); }, "setting Large Queue Depth failed",
                value8);
            return true;
        case TOKEN_LARGEIOSUPPORT:
            applyProperty(
                "Large IO Support", info.adapterOperations3.supportLargeIO != 0,
                "Controller does not support enable/disable Large IO Support",
                [&] { return adapter_->setLargeIOSupport(on); }, "SetLargeIOSupport failed",
                value8);
            return true;
        case TOKEN_IMMEDIATE_IO:
            applyProperty(
                "Immediate IO", info.adapterOperations3.supportDisableImmediateIO != 0,
                "Controller does not support enable/disable Legacy ImmeditateIO",
                [&] { return adapter_->setImmediateIO(on ? 0 : 1); }, "setImmediateIO failed",
                value8);
            return true;
        case TOKEN_DRIVEACTIVITY_LED:
            applyProperty(
                "Drive Activity LED", info.adapterOperations3.supportDrvActivityLEDSetting != 0,
                "Controller does not support Drive activity LED setting",
                [&] { return adapter_->setDriveActivityLED(on); }, "setDriveActivityLED failed",
                value8);
            return true;
        case TOKEN_SESMONITORING:
            applyProperty(
                "SesMonitoring", adapter_->isSupportDisableSESMonitoring() == 1,
                "Controller does not support sesMonitoring",
                [&] { return adapter_->setDisableSESMonitoring(on ? 0 : 1); },
                "set SesMonitoring failed", value8);
            return true;
        case TOKEN_SMARTERROR: {
            U8 value = on;
            // The setter fails only when the pending record cannot be loaded.
            applyProperty(
                "failPdOnSmartError", true, "",
                [&] { return adapter_->setfailPdOnSmartError(&value); },
                "setfailPdOnSmartError failed", value8);
            return true;
        }
        case TOKEN_JBODWRITECACHE: {
            U8 value = jbodCacheCode(value8);
            applyProperty(
                "JBOD Write Cache", info.adapterOperations3.supportDiskCacheSettingForSysPDs != 0,
                "Controller does not support write cache for JBODs",
                [&] { return adapter_->setJbodWriteCache(&value); }, "set JBOD write cache failed",
                value8);
            return true;
        }
        case TOKEN_MAINTENANCE: {
            bool support = false;
            const int read = adapter_->isMaintenanceModeSupported(&support);
            if (read != 0) {
                tokenAttr = "Maintenance Mode";
                addFailureRow(read, readfailure::text("the controller's information", read));
                return true;
            }
            applyProperty(
                "Maintenance Mode", support, "Controller don't support Maintenance mode",
                [&] { return adapter_->setMaintenanceMode(value8 == "NORMAL" ? 0 : 1); },
                "setMaintenanceMode failed", value8);
            return true;
        }
        case TOKEN_PDFAILEVENT_OPT:
            setPdFailEventOptions();
            return true;
        default:
            return false;
    }
}

// The BIOS setter changed the held record; it goes to the controller now,
// and the row says what the write did.
void StCtPrCp::setBiosRecord(int status, const std::string& value, const char* failure) {
    retCode = status;
    if (retCode == 0)
        retCode = adapter_->endBIOSDataUpdate();
    DEBUG_LOG(4, "StCtPrCp::setBiosRecord %s retCode=%d", tokenAttr.c_str(), retCode);
    addOutcomeRow(failure, value);
}

template <typename Effect>
void StCtPrCp::applyProperty(const char* label, bool supported, const std::string& unsupported,
                             Effect effect, const char* failure, const std::string& value) {
    tokenAttr = label;
    if (!supported) {
        retCode = -1;
        addFailureRow(retCode, unsupported);
        return;
    }
    retCode = effect();
    DEBUG_LOG(4, "StCtPrCp::applyProperty %s retCode=%d", label, retCode);
    addOutcomeRow(failure, value);
}

void StCtPrCp::setPdFailEventOptions() {
    tokenAttr = "Drive Failure Event Options";
    if (!mrCtrlInfo.pdOperations.supportDegradedMedia) {
        retCode = -1;
        addFailureRow(retCode, "Controller does not support Drive Failure Event Options");
        return;
    }
    struct Option {
        U16 token;
        U8 most;
        const char* range;
        const char* label;
        int (Adapter::*set)(U8);
        const char* failure;
    };
    static const Option kOptions[] = {
        {TOKEN_DETECTION_TYPE, 3, "Valid range for Detection Physical drive is from 0 to 3",
         "Drive Detection Type", &Adapter::setPDDgdDetectionType, "setPDDgdDetectionType failed"},
        {TOKEN_CORRECTIVE_ACTION, 1, "Valid range for Drive corrective Action is from 0 to 1",
         "Drive Corrective Action", &Adapter::setPDDgdCorrectiveAction,
         "setPDDgdCorrectiveAction failed"},
        {TOKEN_ERROR_THRESOLD, 3, "Valid range for Drive Error Threshold is from 0 to 3",
         "Drive Error Threshold", &Adapter::setPDDgdErrorThreshold,
         "setPDDgdErrorThreshold failed"},
    };
    for (const Option& option : kOptions) {
        KeyValue* kv = attrs_->get(option.token, 0);
        if (!kv)
            continue;
        // The whole number is judged: 258 is not taken as 2.
        const U32 typed = kv->getIntValue();
        if (typed > option.most) {
            tokenAttr = "Drive Failure Event Options";
            retCode = -1;
            addFailureRow(retCode, option.range);
            continue;
        }
        const U8 value = static_cast<U8>(typed);
        applyProperty(
            option.label, true, "", [&] { return (adapter_->*option.set)(value); }, option.failure,
            std::to_string(value));
    }
}
