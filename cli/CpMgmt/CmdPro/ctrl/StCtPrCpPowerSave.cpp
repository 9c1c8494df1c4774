// Drive power saving: /cx set gf=on|off type=1|2|4 and /cx set gf with the
// spin-down time and the enclosure spin-up count and delay. Every option of
// the command is collected first and applied in one pass; the changes go into
// the pending properties record, which the command's commit writes.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Applies the drive spin-down options of one command to the controller properties and reports the
// outcomes as JSON rows. The token handler gathers the options into a setGF record, and
// processSetGFCmd checks the controller's abilities and then works through on/off, spin-down time
// and spin-up settings in that order. A bad value or failed setter adds an error row and the pass
// goes on, whereas a missing adapter or missing power state support stops it before any setter is
// called. The rows go into the command's own arrays, which are passed down by reference.
constexpr int kGfUnconfigured = 1;
constexpr int kGfHotSpares = 2;
constexpr int kGfVirtualDrives = 3;
constexpr int kGfAll = 4;
constexpr U8 kNoLdPowerPolicy = 254;
constexpr U32 kSpinDownMin = 30;
constexpr U32 kSpinDownMax = 1440;
constexpr U32 kSpinUpCountMax = 255;
constexpr U32 kSpinUpDelayMax = 255;

// The value goes through int to suit the %d formats. The callers range-check first, so 1440 is the
// largest number that gets here.
std::string number(const char* format, U32 value) {
    char text[40];
    std::snprintf(text, sizeof(text), format, static_cast<int>(value));
    return text;
}

}  // namespace

// Answers true for its token even when settings failed; the failure is left in retCode and
// partialErr.
bool StCtPrCp::handlePowerSaveProps(U16 subTokenId) {
    if (subTokenId != TOKEN_GF)
        return false;
    retCode = handleSetGFCommand(cpController_, parsed_, arrSuccess, arrErr);
    if (retCode != 0)
        partialErr = true;
    return true;
}

// The options are read from the parsed object and not from the attribute being handled, which is
// how one call sees all of them. The array parameters hide the members of the same name.
int StCtPrCp::handleSetGFCommand(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                                 json::Array& arrSuccess, json::Array& arrErr) {
    DEBUG_LOG(3, "Entering StCtPrCp::handleSetGFCommand");
    setGF gf;
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    // Stands in when the parsed object is no CmdObject or has no attributes. It is declared before
    // the adapter, so it outlives it.
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    if (KeyValue* kv = attrs.get(TOKEN_GF, 0)) {
        const std::string value = upperCase(kv->getValue());
        // The text is upper-cased first, so "on", "On" and "ON" are all taken as 1.
        gf.gf_on = value == "ON" ? 1 : value == "OFF" ? 0 : -1;
    }
    if (KeyValue* kv = attrs.get(TOKEN_RAID_TYPE, 0))
        gf.type = static_cast<int>(*kv);
    if (KeyValue* kv = attrs.get(TOKEN_SPINDOWNTIME, 0)) {
        gf.spinDownTime = kv->getIntValue();
        // The flag, not the number, marks the option as typed. For the two spin-up options this
        // matters because 0 is a valid value there.
        gf.spinDownTimeGiven = true;
    }
    if (KeyValue* kv = attrs.get(TOKEN_SPINUPENCDRVCNT, 0)) {
        gf.spinUpEncDrvCnt = kv->getIntValue();
        gf.spinUpEncDrvCntGiven = true;
    }
    if (KeyValue* kv = attrs.get(TOKEN_SPINUPENCDELAY, 0)) {
        gf.spinUpEncDelay = kv->getIntValue();
        gf.spinUpEncDelayGiven = true;
    }
    DEBUG_LOG(4,
              "StCtPrCp::handleSetGFCommand gf_on=%d type=%d spinDownTime=%u spinUpEncDrvCnt=%u "
              "spinUpEncDelay=%u",
              gf.gf_on, gf.type, gf.spinDownTime, gf.spinUpEncDrvCnt, gf.spinUpEncDelay);
    return processSetGFCmd(cpControllerPtr, gf, arrSuccess, arrErr);
}

// Returns 0 when no setting failed. Settings already accepted stay in place when a later one is
// refused, so a nonzero result does not mean that nothing changed.
int StCtPrCp::processSetGFCmd(CpController* /*cpControllerPtr*/, setGF& gfCmdFull,
                              json::Array& arrSuccess, json::Array& arrErr) {
    DEBUG_LOG(3, "Entering StCtPrCp::processSetGFCmd ");
    int status = 0;
    // This option's own failures; those of earlier attributes stay the
    // command's.
    bool gfFailed = false;
    std::string msgBuf;
    // Files one row by its code. Code -1 marks a refusal made here and also sets refused_; another
    // nonzero code comes from a setter and sets the failure flags alone.
    auto row = [&](int code, const char* label, const std::string& text) {
        json::Object obj;
        formOpStat(getctrlId(), code, label, text, obj);
        if (code != 0) {
            arrErr.Insert(obj);
            gfFailed = true;
            partialErr = true;
            if (code == -1)
                refused_ = true;
        } else {
            arrSuccess.Insert(obj);
        }
        msgBuf = text;
    };
    // A setter's outcome: its failure row, or the success row.
    auto outcome = [&](int code, const char* failLabel, const char* failText, const char* label,
                       const std::string& text) {
        // status follows the latest setter, so a success overwrites an earlier failure; gfFailed
        // is what remembers it.
        status = code;
        if (code != 0)
            row(code, failLabel, failText);
        else
            row(code, label, text);
    };

    Adapter* adp = nullptr;
    if (!rmPtr_ || rmPtr_->getAdapter(&adp) != 0 || !adp) {
        refused_ = true;
        handleOuput(-1, "Failed to communicate with the Controller.");
        return -1;
    }

    KX_CTRL_INFO info;
    // Cleared so that without a controller_ the capability bits read as 0 and power savings count
    // as unsupported.
    std::memset(&info, 0, sizeof(info));
    if (controller_) {
        DcmdOxuDpParams req(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, reinterpret_cast<U8*>(&info), 0, 0, 0,
                            sizeof(info));
        controller_->execute(&req);
    }
    const bool powerSavings = info.ldOperations.supportPowerSavings != 0;
    bool powerstate = false;
    status = adp->isPowerStateSupported(&powerstate);
    DEBUG_LOG(4, "StCtPrCp::processSetGFCmd isPowerStateSupported=%d supportPowerSavings=%d",
              powerstate ? 1 : 0, powerSavings ? 1 : 0);
    if (!powerstate) {
        refused_ = true;
        handleOuput(-1, "Controller does not support PowerState");
        return -1;
    }
    // The capability query's status is dropped here, so the value returned reflects the settings
    // alone.
    status = 0;

    const int type = gfCmdFull.type;
    const auto typeRow = [&]() {
        status = -1;
        row(status, "Type", "Parameter type should be 1(UncDrv),2(HS),3(VD) or 4(all)");
    };
    // Type 1 addresses unconfigured drives, 2 hot spares, 3 virtual drives, and 4 runs through the
    // blocks for all of them.
    if (gfCmdFull.gf_on == 1 || gfCmdFull.gf_on == 0) {
        const bool on = gfCmdFull.gf_on == 1;
        const char* word = on ? "Enabled" : "Disabled";
        if (type == kGfUnconfigured || type == kGfAll) {
            outcome(adp->setEnableSpinDnUnconfState(on ? 1 : 0), "EnblSpnUpUncDrv",
                    "setEnableSpinDnUnconfState failed", "SpnDwnUncDrv", word);
        }
        if (type == kGfHotSpares || type == kGfAll) {
            // This field is a "disable" flag, so the sense is turned round: gf=on passes 0 here
            // but passes 1 to the unconfigured-drive setter above.
            outcome(adp->setDisableSpinDnHSState(on ? 0 : 1), "DsblSpnDnHS",
                    "setDisableSpinDnHSState failed", "SpnDwnHS", word);
        }
        if (!on && (type == kGfVirtualDrives || type == kGfAll)) {
            // Virtual drives need a capability of their own. With gf=off type=4 and no power
            // savings support, the first two settings are still made and this one alone adds an
            // error row.
            if (powerSavings) {
                outcome(adp->setDefaultLDPSPolicy(kNoLdPowerPolicy), "DefaultLdType",
                        "setDefaultLDPSPolicy failed", "DfltLdPSPol", "NONE");
            } else {
                status = -1;
                row(status, "DfltLdPSPol", "LD Power savings is unsupported.");
            }
        }
        // Types such as 0 or 5 match none of the blocks above, so this row is their one result and
        // no setter has been called for them.
        if (type < kGfUnconfigured || type > kGfAll)
            typeRow();
    }

    if (gfCmdFull.spinDownTimeGiven) {
        const U32 minutes = gfCmdFull.spinDownTime;
        // Both limits are accepted: 30 and 1440 pass, 29 and 1441 are refused. The check also
        // makes the cast to 16 bits lossless.
        if (minutes < kSpinDownMin || minutes > kSpinDownMax) {
            status = -1;
            row(status, "SpnDwnTm", "SpinDown time value should be with in 30-1440 minutes");
        } else {
            outcome(adp->setSpinDownTime(static_cast<U16>(minutes)), "SpnDwnTm",
                    "setSpinDownTime failed", "SpnDwnTm", number("%d minutes", minutes));
        }
    }

    if (gfCmdFull.spinUpEncDelayGiven || gfCmdFull.spinUpEncDrvCntGiven) {
        // Tested once for both options, so typing the delay and the count together gives one error
        // row, not two.
        if (!powerSavings) {
            status = -1;
            row(status, "DfltLdPSPol", "LD Power savings is unsupported.");
        } else {
            if (gfCmdFull.spinUpEncDelayGiven) {
                // The field is a byte: 300 would be stored as 44.
                const U32 delay = gfCmdFull.spinUpEncDelay;
                if (delay > kSpinUpDelayMax) {
                    status = -1;
                    row(status, "SpnUpEncDly", "spinUpEncDelay value range is from 0 to 255");
                } else {
                    outcome(adp->setSpinUpEncDelay(static_cast<U8>(delay)), "SpnUpEncDly",
                            "setSpinUpEncDelay failed", "SpnUpEncDly", number("%d", delay));
                }
            }
            if (gfCmdFull.spinUpEncDrvCntGiven) {
                const U32 count = gfCmdFull.spinUpEncDrvCnt;
                // Compared at full width before the cast to a byte: 256 would otherwise be stored
                // as 0.
                if (count > kSpinUpCountMax) {
                    status = -1;
                    row(status, "SpnUpEncDrvCnt", "spinUpEncDrvCnt value range is from 0 to 255");
                } else {
                    outcome(adp->setSpinUpEncDrvCnt(static_cast<U8>(count)), "SpnUpEncDrvCnt",
                            "setSpinUpEncDrvCnt failed", "SpinUpEncDrvCnt", number("%d", count));
                }
            }
        }
    }

    DEBUG_LOG(4, "StCtPrCp::processSetGFCmd msgBuf=%s", msgBuf.c_str());
    // The last status can hide an earlier failure. If gf=on type=4 fails with 3 for unconfigured
    // drives and then succeeds for hot spares, status is 0 while gfFailed is true, and the command
    // gets -1.
    if (status != 0 || !gfFailed)
        return status;
    return -1;
}
