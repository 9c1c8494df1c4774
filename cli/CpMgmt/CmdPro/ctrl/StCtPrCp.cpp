// The controller property set processor: set-up, the one walk over the
// attributes, the commit of the pending properties record and the status
// the command ends with.
#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/LibReadCache.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr const char* kRebootSentence = "Please reboot the system for the changes to take effect";
constexpr const char* kCommitFailed = "Failed to set controller properties";
// The description of the result block is cut to what its buffer held.
constexpr size_t kOpStatMax = 299;

// Sub-options that the handlers of their options read by key.
bool isPassedOver(U16 key) {
    switch (key) {
    case TOKEN_MAXCONCURRENT_PD:
    case TOKEN_MODE:
    case TOKEN_OBJ_CONTROLLER:
    case TOKEN_INCLUDESSDS:
    case TOKEN_UNCFGAREAS:
    case TOKEN_STARTTIME:
    case TOKEN_EXCLUDE_VD:
    case TOKEN_DELAY:
    case TOKEN_INCLUDEEPDS:
    case TOKEN_PD_SAS_HDD:
    case TOKEN_PD_SATA_HDD:
    case TOKEN_PD_SAS_SSD:
    case TOKEN_PD_SATA_SSD:
    case TOKEN_PD_NVME_SSD:
        return true;
    default:
        return false;
    }
}

// Options of the HBA controller set command, which a RAID controller refuses.
bool isRefused(U16 key) {
    switch (key) {
    case TOKEN_UPDATE_VPD:
    case TOKEN_SASADD:
    case TOKEN_SASADDHI:
    case TOKEN_TRACERNUMBER:
    case TOKEN_ASSEMBLYNUMBER:
    case TOKEN_SBR:
    case TOKEN_HTB:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool StCtPrCp::judgeOnly = false;

std::string StCtPrCp::upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

StCtPrCp* StCtPrCp::create(U16 ctlType) {
    return createForRaidController<StCtPrCp>(ctlType);
}

ArrayList<unsigned short>* StCtPrCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SET_CTRL_PROPS);
    return ids;
}

void StCtPrCp::formOpStat(U8 adpDisplayId, int status, std::string key, std::string msg,
                          json::Object& objStat) {
    objStat.Clear();
    if (status == 0) {
        objStat["Ctrl_Prop"] = json::String(key);
        objStat["Value"] = json::String(msg);
        return;
    }
    objStat["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    objStat["Status"] = json::String("Failed");
    objStat["Ctrl_Prop"] = json::String(key);
    objStat["Value"] = json::String("-");
    objStat["ErrMsg"] = json::String(msg);
    objStat["ErrCd"] = json::Number(static_cast<long>(status));
}

void StCtPrCp::addSuccessRow(const std::string& value) {
    outputBuf = value;
    json::Object row;
    formOpStat(ctrlID, 0, tokenAttr, outputBuf, row);
    arrSuccess.Insert(row);
}

void StCtPrCp::addFailureRow(int status, const std::string& message) {
    // A failure row always carries a failure status, so it can never be
    // built in the success shape or end a run as a success.
    if (status == 0)
        status = -1;
    if (status == -1)
        refused_ = true;
    retCode = status;
    errorBuf = message;
    json::Object row;
    formOpStat(ctrlID, status, tokenAttr, errorBuf, row);
    arrErr.Insert(row);
    partialErr = true;
}

int StCtPrCp::setupFailed(int status, const std::string& text) {
    DEBUG_LOG(2, "StCtPrCp::process set-up failed: %s (%d)", text.c_str(), status);
    DEBUG_LOG(3, "Exiting StCtPrCp::process");
    attrs_ = nullptr;
    return handleOuput(status, text);
}

void StCtPrCp::takeAttribute(KeyValue* attribute) {
    subTokenId_ = attribute ? attribute->getKey() : 0;
    rawValue_ = attribute ? attribute->getValue() : std::string();
    const U32 number = attribute ? attribute->getIntValue() : 0;
    ivalue8 = static_cast<U8>(number);
    value16 = static_cast<U16>(number);
    value32 = number;
    value8 = upperCase(rawValue_);
}

int StCtPrCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering StCtPrCp::process");
    resetWalk();
    std::memset(&mrCtrlInfo, 0, sizeof(mrCtrlInfo));
    std::memset(&mrCtrlProp, 0, sizeof(mrCtrlProp));
    OEM = 0;
    ctrlID = 0;
    attr_count = 0;
    counter = 0;
    starttimecount = 0;
    cpController_ = cpControllerPtr;
    parsed_ = parsedObjectPtr;
    adapter_ = nullptr;

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    controller_ = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!cmd || !controller_)
        return setupFailed(-1, "CTRL_GET_INFO failed");
    if (ControllerId* id = controller_->getControllerId())
        ctrlID = id->getDisplayId();
    raidManager_ = RaidManager::getInstance(controller_);
    if (raidManager_) {
        rmPtr_ = raidManager_;
        raidManager_->initialize();
        raidManager_->getAdapter(&adapter_);
    }
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    attrs_ = &attrs;
    tokenId = parsedObjectPtr->getTokenId();

    DcmdOxuDpParams infoRequest(KX_DCMD_CTRL_GET_INFO, 0, 0, 0,
                                reinterpret_cast<U8*>(&mrCtrlInfo), 0, 0, 0, sizeof(mrCtrlInfo));
    int status = controller_->execute(&infoRequest);
    if (status != 0)
        return setupFailed(status, "CTRL_GET_INFO failed");
    DcmdOxuDpParams propRequest(KX_DCMD_CTRL_PROPERTIES_GET, 0, 0, 0,
                                reinterpret_cast<U8*>(&mrCtrlProp), 0, 0, 0, sizeof(mrCtrlProp));
    status = controller_->execute(&propRequest);
    if (status != 0)
        return setupFailed(status, "CTRL_PROPERTIES_GET failed");
    // Without the controller's facade nothing below can be read or set.
    status = adapter_ ? adapter_->getOem(&OEM) : -1;
    if (status != 0)
        return setupFailed(status, "getOem failed");
    status = adapter_->beginCtlrPropUpdate();
    if (status != 0)
        return setupFailed(status, "beginCtlrPropUpdate failed with error code ");
    attr_count = attrs.count();
    DEBUG_LOG(4, "StCtPrCp::process OEM=%d attr_count=%d", OEM, attr_count);

    // Every option is judged before anything reaches the controller: the
    // walk runs first with the changes it would send held back, and only a
    // command that nothing in it refused or failed runs again for real.
    const json::Object objBefore = objObj;
    const json::Array statBefore = arrStat;
    {
        LibReadCache::HoldChanges hold;
        judging_ = true;
        runOptions();
        judging_ = false;
    }
    if (!judgedWhole()) {
        // Nothing was sent: no option is shown as done.
        refused_ = true;
        arrSuccess.Clear();
        objObj = objBefore;
        int result = -1;
        if (heldAnswer_) {
            // The answer the handler printed stands, as a failure.
            result = commandEnded_ ? commandEndStatus_ : heldStatus_;
            if (result == 0 || result == OXU_STAT_OK_REBOOT_REQUIRED)
                result = -1;
            MWCliRootCp::handleOuput(result, heldText_);
        } else {
            result = finish();
        }
        attrs_ = nullptr;
        DEBUG_LOG(3, "Exiting StCtPrCp::process refused while judging, status=%d", result);
        return result;
    }
    if (judgeOnly) {
        objObj = objBefore;
        arrStat = statBefore;
        attrs_ = nullptr;
        DEBUG_LOG(3, "Exiting StCtPrCp::process judged only");
        return 0;
    }
    objObj = objBefore;
    arrStat = statBefore;
    status = restartForReal();
    if (status != 0)
        return setupFailed(status, "beginCtlrPropUpdate failed with error code ");
    runOptions();
    // A handler that ended the command has printed its answer; nothing the
    // attributes before it changed is written then.
    if (commandEnded_) {
        attrs_ = nullptr;
        DEBUG_LOG(3, "Exiting StCtPrCp::process ended by a handler, status=%d", commandEndStatus_);
        return commandEndStatus_;
    }
    const int result = finish();
    attrs_ = nullptr;
    return result;
}

int StCtPrCp::handleOuput(int status, std::string text) {
    if (!judging_)
        return MWCliRootCp::handleOuput(status, std::move(text));
    heldAnswer_ = true;
    heldStatus_ = status;
    heldText_ = std::move(text);
    return status;
}

bool StCtPrCp::judgedWhole() const {
    if (refused_ || partialErr || commandEnded_ || !arrErr.Empty())
        return false;
    return !heldAnswer_ || heldStatus_ == 0 || heldStatus_ == OXU_STAT_OK_REBOOT_REQUIRED;
}

void StCtPrCp::resetWalk() {
    retCode = 0;
    opStat.clear();
    errorBuf.clear();
    outputBuf.clear();
    tokenAttr.clear();
    arrErr.Clear();
    arrSuccess.Clear();
    partialErr = false;
    splFlagAlreadHandled = false;
    refused_ = false;
    heldAnswer_ = false;
    heldStatus_ = 0;
    heldText_.clear();
    starttimecount = 0;
}

int StCtPrCp::restartForReal() {
    resetWalk();
    // The judging walk changed the controller's records in memory as if its
    // changes had gone out; the controller's objects are made again, and
    // their reads are answered by the run's read cache.
    RaidManager::release(controller_);
    raidManager_ = RaidManager::getInstance(controller_);
    rmPtr_ = raidManager_;
    adapter_ = nullptr;
    if (raidManager_) {
        raidManager_->initialize();
        raidManager_->getAdapter(&adapter_);
    }
    if (!adapter_)
        return -1;
    return adapter_->beginCtlrPropUpdate();
}

void StCtPrCp::runOptions() {
    // The success rows of options that wrote something of their own (a
    // request that changes the controller went out while they ran), which
    // stand whatever becomes of the pending record.
    ownWrite_.clear();
    ownStep_.clear();
    pendingStep_.clear();
    for (counter = 0; counter < attr_count; ++counter) {
        outputBuf.clear();
        errorBuf.clear();
        takeAttribute(attrs_->get(counter));
        const U16 subTokenId = subTokenId_;
        DEBUG_LOG(4, "StCtPrCp::process processing subTokenID=%d", subTokenId);
        const U64 changesBefore = LibReadCache::changesSent();
        bool handled = false;
        if (handleRateProps(subTokenId) || handleTuningProps(subTokenId) ||
            handleScheduleProps(subTokenId) || handleBiosProps(subTokenId) ||
            handleTimeDebugProps(subTokenId) || handleSwitchProps(subTokenId) ||
            handlePcieLinkProps(subTokenId) || handlePowerSaveProps(subTokenId) ||
            handleAutoConfigProps(subTokenId)) {
            handled = true;
        } else if (isPassedOver(subTokenId)) {
            handled = true;
        } else if (isRefused(subTokenId)) {
            opStat = "Un-supported command";
            splFlagAlreadHandled = true;
            partialErr = true;
            refused_ = true;
            retCode = -1;
            handled = true;
        }
        ownWrite_.resize(arrSuccess.Size(), LibReadCache::changesSent() != changesBefore);
        ownStep_.resize(arrSuccess.Size());
        if (!pendingStep_.empty() && !arrSuccess.Empty())
            ownStep_.back() = pendingStep_;
        pendingStep_.clear();
        if (!handled) {
            // An option that another handler consumes: no outcome of its own.
            retCode = -1;
        }
    }
    // Nothing of the pending record reaches the controller: only what an
    // option wrote by itself is shown as done.
    if (refused_)
        keepOwnWrites(false, 0);
}

void StCtPrCp::keepOwnWrites(bool nameTheRest, int commit) {
    // What an option wrote by itself is in the controller whatever became of
    // the pending record: it stays shown as done. With `nameTheRest`, and
    // when some option did write by itself, each option whose change waited
    // in that record gets a failure row of its own, so that the result names
    // what was applied and what was not (with none, the result is the
    // commit's failure alone).
    bool anyOwn = false;
    for (size_t row = 0; row < arrSuccess.Size() && row < ownWrite_.size(); ++row)
        anyOwn = anyOwn || ownWrite_[row];
    json::Array kept;
    for (size_t row = 0; row < arrSuccess.Size(); ++row) {
        const bool own = row < ownWrite_.size() && ownWrite_[row];
        const bool halfDone = row < ownStep_.size() && !ownStep_[row].empty();
        if (own && halfDone && nameTheRest) {
            const json::Object& done = arrSuccess[row];
            const json::String& label = done["Ctrl_Prop"];
            char code[16];
            std::snprintf(code, sizeof(code), "0x%X", static_cast<unsigned>(commit));
            json::Object failed;
            formOpStat(
                ctrlID, commit, label.Value(),
                ownStep_[row] + "; the controller properties write failed (status " + code + ")",
                failed);
            arrErr.Insert(failed);
        } else if (own) {
            kept.Insert(arrSuccess[row]);
        } else if (nameTheRest && anyOwn) {
            const json::Object& done = arrSuccess[row];
            const json::String& label = done["Ctrl_Prop"];
            json::Object failed;
            formOpStat(ctrlID, commit, label.Value(), kCommitFailed, failed);
            arrErr.Insert(failed);
        }
    }
    arrSuccess = kept;
    ownWrite_.assign(arrSuccess.Size(), true);
    ownStep_.assign(arrSuccess.Size(), std::string());
}

int StCtPrCp::finish() {
    DEBUG_LOG(4, "StCtPrCp::process splFlagAlreadHandled=%d", splFlagAlreadHandled ? 1 : 0);
    // The pending record is written whenever an attribute changed it, even
    // when another handler wrote a record of its own: one command, one
    // outcome. The write is skipped inside the Adapter when nothing changed.
    // A refused option leaves the pending record unwritten: the command
    // makes none of the changes it was given with it.
    const int commit = refused_ ? 0 : adapter_->endCtlrPropUpdate();
    DEBUG_LOG(4, "StCtPrCp::process endCtlrPropUpdate return with=%d refused=%d", commit,
              refused_ ? 1 : 0);
    const int loopStatus = retCode;
    bool commitFailed = false;
    if (commit == OXU_STAT_OK_REBOOT_REQUIRED) {
        opStat = kRebootSentence;
        retCode = 0;
    } else if (commit != 0) {
        std::string fwErrorMessage = getfwerrordescription(commit);
        if (fwErrorMessage.empty())
            fwErrorMessage = kCommitFailed;
        const std::string label = tokenAttr;
        tokenAttr = "-";
        addFailureRow(commit, kCommitFailed);
        tokenAttr = label;
        opStat = fwErrorMessage.substr(0, kOpStatMax);
        retCode = commit;
        commitFailed = true;
        keepOwnWrites(true, commit);
    } else {
        retCode = 0;
    }
    // Every failure row makes the command a failure, however it was built.
    if (!arrErr.Empty())
        partialErr = true;

    if (!arrErr.Empty())
        arrStat = arrErr;
    // Success rows stand for changes that are now in the controller; a
    // failed commit lost the pending ones, and only those an option wrote by
    // itself are left then.
    if (!arrSuccess.Empty())
        objObj["Controller Properties"] = arrSuccess;

    int finalStatus = 0;
    if (partialErr) {
        if (commitFailed)
            finalStatus = commit;
        else if (splFlagAlreadHandled && loopStatus != 0 && loopStatus != -1 &&
                 loopStatus != OXU_STAT_OK_REBOOT_REQUIRED)
            finalStatus = loopStatus;  // the failure a self-committing handler left
        else
            finalStatus = -1;
    }
    DEBUG_LOG(3, "Exiting StCtPrCp::process");
    return handleOuput(finalStatus, opStat);
}
