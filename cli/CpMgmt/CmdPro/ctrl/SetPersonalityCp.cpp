// The auto-configuration behaviour processor: the current record is read,
// the behaviour mode and each option given change it, and it is written back
// once (for immediate, one-time execution when asked).
#include "cli/CpMgmt/CmdPro/ctrl/SetPersonalityCp.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr int kOemCode2 = 2;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The record field an option sets, from the option's upper-cased value.
void applyOption(int key, const std::string& value, const KeyValue& kv, KX_AUTO_CFG_PARAMETER& p) {
    const bool on = value == "ON";
    switch (key) {
        case TOKEN_LOW_LATENCY:
            p.EPDParams.lowLatencyOptions = value == "LOW" ? 1 : 0;
            break;
        case TOKEN_SESMGMT:
            p.flags.disableSESManagement = on ? 0 : 1;
            break;
        case TOKEN_SECURE_SED:
            p.flags.autoSecureSED = on ? 1 : 0;
            break;
        case TOKEN_MULTI_INIT:
            p.EPDParams.multiInitSupport = on ? 1 : 0;
            break;
        case TOKEN_MULTIPATH:
            p.EPDParams.exposeMultipath = on ? 1 : 0;
            break;
        case TOKEN_AUTOPINNEDCACHEDISCARD:
            p.EPDParams.pinnedCacheDiscardTimerOptions = kv.getIntValue() & 3u;
            break;
        case TOKEN_FAILPDONREADME:
            p.EPDParams.failPDOnReadME = on ? 1 : 0;
            break;
        default:
            break;
    }
}

// The row method of an option; null for an attribute that is none.
const char* methodOf(int key, int oem) {
    switch (key) {
        case TOKEN_LOW_LATENCY:
            return "Low Latency";
        case TOKEN_SESMGMT:
            return "SES Management";
        case TOKEN_SECURE_SED:
            return oem == kOemCode2 ? "Auto Secure JBOD SED" : "Secure SED";
        case TOKEN_MULTI_INIT:
            return "Multi Init";
        case TOKEN_MULTIPATH:
            return "Multipath";
        case TOKEN_AUTOPINNEDCACHEDISCARD:
            return "Discard PinnedCache ";
        case TOKEN_FAILPDONREADME:
            return "Fail Pd On Read Error";
        default:
            return nullptr;
    }
}

}  // namespace

SetPersonalityCp* SetPersonalityCp::create(U16 ctlType) {
    return createForRaidController<SetPersonalityCp>(ctlType);
}

ArrayList<unsigned short>* SetPersonalityCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SET_PERSONALITY);
    return ids;
}

void SetPersonalityCp::formOpStat(U8 ctrlDisplayId, int status, std::string method,
                                  std::string text, json::Object& row) {
    row.Clear();
    row["Ctrl"] = json::Number(static_cast<long>(ctrlDisplayId));
    row["Method"] = json::String(method);
    if (status == 0) {
        row["Result"] = json::String(text);
        return;
    }
    row["Result"] = json::String("-");
    row["ErrMsg"] = json::String(text);
    row["ErrCd"] = json::Number(static_cast<long>(status));
}

int SetPersonalityCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SetPersonalityCp::process");
    json::Array rows;
    bool partialErr = false;
    std::string description;
    const U8 ctrl = getctrlId();
    auto addRow = [&](int status, const std::string& method, const std::string& text) {
        json::Object row;
        formOpStat(ctrl, status, method, text, row);
        rows.Insert(row);
        if (status != 0)
            partialErr = true;
    };
    // The printed status is 1 for any failure; the command's own status
    // then stays a failure too, however the last firmware command ended.
    auto finish = [&](int fwStatus) {
        const int printed = partialErr ? 1 : 0;
        handleOuput(printed, description);
        DEBUG_LOG(3, "Exiting SetPersonalityCp::process status=%d", fwStatus);
        if (printed == 0)
            return 0;
        return fwStatus != 0 && fwStatus != OXU_STAT_OK_REBOOT_REQUIRED ? fwStatus : 1;
    };

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Failed to get RAID Manager Instance.");
    Adapter* adp = nullptr;
    if (rm->getAdapter(&adp) != 0 || !adp)
        return handleOuput(-1, "Failed to communicate with the adapter.");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    int oem = 0;
    int status = adp->getOem(&oem);
    if (status != 0) {
        addRow(status, "Personality Options",
               readfailure::text("the controller's maker code", status));
        arrStat = rows;
        return finish(status);
    }
    KX_AUTO_CFG_PARAMETER record;
    status = adp->getAutoConfigParam(&record, false, 0, false);
    if (status != 0) {
        addRow(status, "Personality Options", getfwerrordescription(status));
        arrStat = rows;
        return finish(status);
    }

    const bool immediate = attrs(TOKEN_IMMEDIATE) != 0;
    // Immediate, one-time execution is what the record says the mode
    // cannot do when cannotExecuteOnce is set.
    if (immediate && record.flags.cannotExecuteOnce)
        return handleOuput(-1, "Option Immediate is not supported in this behavior mode.");

    if (KeyValue* behavior = attrs.get(TOKEN_BEHAVIOR, 0)) {
        std::string text = upper(behavior->getValue());
        U8 mode = 0;
        if (text == "JBOD") {
            mode = KX_CFG_EPD_PASSTHROUGH;
        } else if (text == "SINGLEPDR") {
            mode = KX_CFG_SINGLE_PD_R0;
            text = "SINGLEPDR0";
        } else if (text == "EPD") {
            mode = KX_CFG_EPD;
        } else if (text == "NONE") {
            mode = KX_CFG_USER_CONFIGURABLE;
        } else {
            mode = static_cast<U8>(std::atoi(text.c_str()));
        }
        int readStatus = 0;
        if (mode != record.autoCfgOption)
            readStatus = adp->getAutoConfigParam(&record, false, mode, false);
        record.autoCfgOption = mode;
        DEBUG_LOG(4, "SetPersonalityCp::process behaviour %s mode=%d read=%d", text.c_str(), mode,
                  readStatus);
        if (readStatus != 0)
            addRow(readStatus, "Behavior Mode", getfwerrordescription(readStatus));
        else
            addRow(0, "Behavior Mode", text);
    }

    for (int i = 0; i < attrs.count(); ++i) {
        KeyValue* kv = attrs.get(i);
        const char* method = kv ? methodOf(kv->getKey(), oem) : nullptr;
        if (!method)
            continue;
        const std::string value = upper(kv->getValue());
        applyOption(kv->getKey(), value, *kv, record);
        addRow(0, method, value);
    }

    status = adp->setAutoConfigParam(&record, immediate);
    DEBUG_LOG(4, "SetPersonalityCp::process setAutoConfigParam immediate=%d status=%d",
              immediate ? 1 : 0, status);
    if (status != 0) {
        description = getfwerrordescription(status);
        if (description.empty())
            description = "Set personality property failed";
        if (status != OXU_STAT_OK_REBOOT_REQUIRED)
            partialErr = true;
        return finish(status);
    }
    description = "Set personality property success";
    if (!rows.Empty())
        objObj["Controller Properties"] = rows;
    return finish(status);
}
