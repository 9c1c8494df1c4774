// The connector mode command. The mux list is read, cached and written by
// the adapter; a set changes the cached list and writes it once, so a
// refused change leaves the firmware's list as it was.
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/port/CtModeMuxCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The muxes the command serves, of the four the firmware's list holds.
constexpr U8 kServedMuxes = 2;
// Only the first number typed is compared with this value; a match makes process serve every mux
// from 0 to kServedMuxes - 1.
constexpr int kAllMuxes = TOKEN_OBJ_ALL;

// Turns the parsed mode token into the number handed to setMuxMode. The numbers must stay in step
// with GetDispString, which shows 1, 2 and 3 as Internal, External and Auto when a mode is read
// back. A token not listed gives 0.
U8 modeOf(int token) {
    switch (token) {
    case TOKEN_MUXINTERNAL:
        return 1;
    case TOKEN_MUXEXTERNAL:
        return 2;
    case TOKEN_MUXAUTO:
        return 3;
    default:
        return 0;
    }
}

}  // namespace

CtModeMuxCp* CtModeMuxCp::create(U16 ctlType) {
    return createForRaidController<CtModeMuxCp>(ctlType);
}

ArrayList<unsigned short>* CtModeMuxCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_CONNECTORMODE);
    return ids;
}

std::string CtModeMuxCp::GetDispString(int mMode) {
    switch (mMode) {
    case 1:
        return "Internal";
    case 2:
        return "External";
    case 3:
        return "Auto";
    case 0:
        return "No Mux";
    default:
        return "Unknown";
    }
}

// Builds the row in the shared objResp, which is emptied first so that an "ErrMsg" or "Value" from
// the previous mux cannot stay in it. On success msg is the mode text, on failure the error text.
// The caller puts the row into an array.
void CtModeMuxCp::formShowmux(int retCode, int ctrl, U8 ModeNum, std::string msg) {
    objResp.Clear();
    objResp["Ctrl"] = json::Number(static_cast<long>(ctrl));
    objResp["Status"] = json::String(retCode != 0 ? "Failed" : "Success ");
    objResp["Modecount_No"] = json::Number(static_cast<long>(ModeNum));
    if (retCode != 0) {
        objResp["ErrMsg"] = json::String(msg);
        objResp["ErrCd"] = json::Number(static_cast<long>(retCode));
    } else {
        objResp["Value"] = json::String(msg);
    }
}

void CtModeMuxCp::formSetmux(int retCode, int ctrl, std::string msg) {
    objResp.Clear();
    objResp["Ctrl"] = json::Number(static_cast<long>(ctrl));
    if (retCode != 0) {
        objResp["Status"] = json::String("Failed");
        objResp["ErrMsg"] = json::String(msg);
        objResp["ErrCd"] = json::Number(static_cast<long>(retCode));
    } else {
        objResp["Status"] = json::String("Success ");
        objResp["Description"] = json::String(msg);
    }
}

// Works in a fixed order: reach the adapter, check the mux count, turn the typed numbers into a
// checked list, and only then act on the verb. A bad number anywhere in the list therefore ends
// the command before any mux is shown or set.
int CtModeMuxCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CtModeMuxCp::process");
    setctrlId(cpControllerPtr);
    objResp.Clear();
    arrErr.Clear();
    arrSuccess.Clear();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    // The empty list stands in when the object is not a CmdObject or carries no attributes, so the
    // lookups below need no test of their own.
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Failed to initialize RM");
    rmPtr_ = rm;
    int status = rm->initialize();
    if (status != 0)
        return handleOuput(status, "Failed to initialize RM");
    Adapter* adapter = nullptr;
    status = rm->getAdapter(&adapter);
    if (status != 0 || !adapter)
        return handleOuput(status != 0 ? status : -1, "Failed communicating to adapter");

    // The path names all muxes, one, or a list or range of them; every mux
    // named is served, in the order typed.
    const int named = attrs.count(TOKEN_OBJ_CONNECTORMODE);
    KeyValue* first = attrs.get(TOKEN_OBJ_CONNECTORMODE, 0);
    const bool all = first && static_cast<unsigned long long>(*first) == static_cast<unsigned long long>(kAllMuxes);
    U8 count = 0;
    status = adapter->getMuxCount(&count);
    DEBUG_LOG(4, "CtModeMuxCp connectors=%d all=%d count=%d status=%d", named, all ? 1 : 0,
              count, status);
    if (status != 0)
        return handleOuput(status, "Connector Mode Count Operation Failed.");
    if (count == 0)
        return handleOuput(-1, "Connector Mode Not Found on the Controller.");
    std::vector<U8> muxes;
    if (all) {
        for (U8 n = 0; n < kServedMuxes; ++n)
            muxes.push_back(n);
    } else {
        // No number at all selects mux 0, as a bare path always has.
        for (int i = 0; i < (named > 0 ? named : 1); ++i) {
            KeyValue* kv = attrs.get(TOKEN_OBJ_CONNECTORMODE, i);
            const unsigned long long n = kv ? static_cast<unsigned long long>(*kv) : 0;
            // The test is made on the wide value, before the cast to U8: 256 would narrow to 0 and
            // pass as mux 0. With two muxes served, 0 and 1 pass and 2 is refused.
            if (n >= kServedMuxes)
                return handleOuput(-1, "Invalid  Connector Mode Number.");
            muxes.push_back(static_cast<U8>(n));
        }
    }

    // A verb other than show or set does nothing here and returns 0 without a call to handleOuput.
    const U16 verb = cmd ? cmd->getTokenId() : 0;
    if (verb == TOKEN_SHOW)
        status = show(adapter, all, muxes);
    else if (verb == TOKEN_SET) {
        KeyValue* mode = attrs.get(TOKEN_MODE, 0);
        status = set(adapter, all, muxes, modeOf(mode ? static_cast<int>(mode->getIntValue()) : 0));
    } else
        status = 0;
    DEBUG_LOG(3, "Exiting CtModeMuxCp::process status=%d", status);
    return status;
}

// Expects objResp to hold the failure row already, since that row carries the error text; call it
// only after formShowmux or formSetmux with a non-zero status.
int CtModeMuxCp::failed(int status) {
    arrErr.Insert(objResp);
    arrStat = arrErr;
    return handleOuput(status, errorStr);
}

// Reads the muxes one at a time and stops at the first that fails.
int CtModeMuxCp::show(Adapter* adapter, bool all, const std::vector<U8>& muxes) {
    const char* table = all ? "Mux Info" : "Connector Mode Info";
    for (const U8 n : muxes) {
        U8 mode = 0;
        const int status = adapter->getMuxMode(&mode, n);
        if (status != 0) {
            formShowmux(status, getctrlId(), n, "Show MUXCount Operation Failed.");
            // Rows gathered before the failure are still reported: if mux 0 reads well and mux 1
            // fails, mux 0 goes into the table and mux 1 into the error rows.
            if (!arrSuccess.Empty())
                objObj[table] = arrSuccess;
            return failed(status);
        }
        formShowmux(0, getctrlId(), n, GetDispString(mode));
        arrSuccess.Insert(objResp);
    }
    objObj[table] = arrSuccess;
    return handleOuput(0, "");
}

// The setMuxMode calls must stay between beginMuxModeUpdate and endMuxModeUpdate. The first
// refusal returns without the end call, so the muxes accepted earlier in the loop are not written
// either.
int CtModeMuxCp::set(Adapter* adapter, bool all, const std::vector<U8>& muxes, U8 mode) {
    int status = adapter->beginMuxModeUpdate();
    if (status != 0) {
        formSetmux(status, getctrlId(), "Connector Mode Count Operation Failed.");
        return failed(status);
    }
    for (const U8 n : muxes) {
        status = adapter->setMuxMode(mode, n);
        DEBUG_LOG(4, "CtModeMuxCp set mux %d mode %d status=%d", n, mode, status);
        if (status != 0) {
            formSetmux(status, getctrlId(),
                       all ? "Set Connector Mode Failed" : "Set Connector Mode Failed.");
            return failed(status);
        }
    }
    status = adapter->endMuxModeUpdate();
    if (status != 0) {
        formSetmux(status, getctrlId(), "Connector Mode Operation Failed.");
        return failed(status);
    }
    // One row answers for the whole list, because the single write succeeds or fails for all the
    // muxes together.
    formSetmux(0, getctrlId(), "MUX Mode Set Successfully.");
    arrSuccess.Insert(objResp);
    objObj["Connector Mode Info"] = arrSuccess;
    return handleOuput(0, "");
}
