// The patrol-read control commands. The controller keeps the patrol-read
// state; these commands only ask it to change and report what it answered.
#include "cli/CpMgmt/CmdPro/ctrl/PatrolReadCtrlCp.h"

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U8 kPrStateStopped = 0;
// A refusal shown with status 0 still prints "Failure", so the run must not
// exit 0 for it.
constexpr int kRefused = -1;

ArrayList<unsigned short>* idList(unsigned short id) {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(id);
    return ids;
}

}  // namespace

int PatrolReadCtrlCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering %s::process", name());
    failures_ = json::Array();
    successes_ = json::Array();
    setctrlId(cpControllerPtr);
    const U8 ctrl = getctrlId();
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* adapter = nullptr;
    int status = rm ? 0 : -1;
    if (rm) {
        rmPtr_ = rm;
        rm->initialize();
        status = rm->getAdapter(&adapter);
    }
    if (status != 0 || !adapter) {
        if (status == 0)
            status = -1;
        Resource* words = gResStr ? gResStr : Resource::getInstance();
        return handleOuput(status, words->getCliMessage(61));
    }

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    int result = 0;
    for (int i = 0; i < attrs.count(); ++i) {
        KeyValue* kv = attrs.get(i);
        if (!kv || kv->getKey() != TOKEN_PATROLREAD)
            continue;
        const Step s = step(adapter, ctrl);
        if (!s.answered) {
            DEBUG_LOG(3, "Exiting %s::process status=%d", name(), s.status);
            return s.status;
        }
        result = s.status;
    }
    const bool anyFailure = !failures_.Empty();
    if (anyFailure)
        arrStat = failures_;
    if (!successes_.Empty())
        objObj["Controller Properties"] = successes_;
    handleOuput(anyFailure ? 1 : 0, "");
    if (anyFailure && result == 0)
        result = kRefused;
    DEBUG_LOG(3, "Exiting %s::process status=%d", name(), result);
    return result;
}

void PatrolReadCtrlCp::formOpStat(U8 ctrl, int retCode, std::string method, std::string msg,
                                  json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(ctrl));
    row["Method"] = json::String(method);
    if (retCode == 0) {
        row["Result"] = json::String(msg);
        return;
    }
    row["Result"] = json::String("Failed");
    row["ErrMsg"] = json::String(msg);
    row["ErrCd"] = json::Number(static_cast<long>(retCode));
}

void PatrolReadCtrlCp::success(U8 ctrl, const char* method) {
    json::Object row;
    formOpStat(ctrl, 0, method, "Success", row);
    successes_.Insert(row);
}

void PatrolReadCtrlCp::failure(U8 ctrl, int status, const char* method, const std::string& msg) {
    json::Object row;
    formOpStat(ctrl, status, method, msg, row);
    failures_.Insert(row);
}

void PatrolReadCtrlCp::refusal(U8 ctrl, const char* method, const char* result) {
    json::Object row;
    formOpStat(ctrl, 0, method, result, row);
    failures_.Insert(row);
}

std::string PatrolReadCtrlCp::statusText(int status, const char* fallback) {
    std::string text = getfwerrordescription(status);
    return text.empty() ? fallback : text;
}

// --- start ---------------------------------------------------------------

StrtCtrP* StrtCtrP::create(U16 ctlType) {
    return createForRaidController<StrtCtrP>(ctlType);
}

ArrayList<unsigned short>* StrtCtrP::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_START);
}

PatrolReadCtrlCp::Step StrtCtrP::step(Adapter* adapter, U8 ctrl) {
    static const char* const kMethod = "Start PatrolRead";
    Step s;
    s.status = adapter->startPr();
    if (s.status == 0)
        success(ctrl, kMethod);
    else
        failure(ctrl, s.status, kMethod, statusText(s.status, "startPr failed"));
    return s;
}

// --- stop ----------------------------------------------------------------

StopCtrP* StopCtrP::create(U16 ctlType) {
    return createForRaidController<StopCtrP>(ctlType);
}

ArrayList<unsigned short>* StopCtrP::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_STOP);
}

PatrolReadCtrlCp::Step StopCtrP::step(Adapter* adapter, U8 ctrl) {
    static const char* const kMethod = "Stop PatrolRead";
    Step s;
    // An unreadable state is not "stopped": the stop is sent then.
    U8 state = 0xFF;
    if (adapter->getPrState(&state) == 0 && state == kPrStateStopped) {
        refusal(ctrl, kMethod, "Patrol Read not in progress");
        return s;
    }
    s.status = adapter->stopPr();
    if (s.status == 0)
        success(ctrl, kMethod);
    else
        failure(ctrl, s.status, kMethod, "stopPr failed");
    return s;
}

// --- pause ---------------------------------------------------------------

SusCtrP* SusCtrP::create(U16) {
    return new SusCtrP();
}

ArrayList<unsigned short>* SusCtrP::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_SUSPEND);
}

PatrolReadCtrlCp::Step SusCtrP::step(Adapter* adapter, U8 ctrl) {
    static const char* const kMethod = "Pause PatrolRead";
    Step s;
    bool supported = false;
    s.status = adapter->isSuspendResumeBGOpsSupported(supported);
    if (s.status != 0) {
        s.answered = false;
        return s;
    }
    if (!supported) {
        s.status = -1;
        failure(ctrl, s.status, kMethod, "Not Supported");
        return s;
    }
    s.status = adapter->suspendPr();
    if (s.status == 0)
        success(ctrl, kMethod);
    else
        failure(ctrl, s.status, kMethod, statusText(s.status, "-"));
    return s;
}

// --- resume --------------------------------------------------------------

ResCtrP* ResCtrP::create(U16 ctlType) {
    return createForRaidController<ResCtrP>(ctlType);
}

ArrayList<unsigned short>* ResCtrP::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_RESUME);
}

PatrolReadCtrlCp::Step ResCtrP::step(Adapter* adapter, U8 ctrl) {
    static const char* const kMethod = "Resume PatrolRead";
    Step s;
    bool supported = false;
    s.status = adapter->isSuspendResumeBGOpsSupported(supported);
    if (s.status != 0) {
        s.answered = false;
        return s;
    }
    if (!supported) {
        refusal(ctrl, kMethod, "Not Supported");
        return s;
    }
    s.status = adapter->resumePr();
    if (s.status == 0)
        success(ctrl, kMethod);
    else
        failure(ctrl, s.status, kMethod, statusText(s.status, "-"));
    return s;
}
