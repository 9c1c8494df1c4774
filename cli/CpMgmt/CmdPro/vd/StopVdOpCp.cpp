// Stopping a virtual drive's running operation: it must run (or be paused),
// the firmware must allow stopping it, then the abort request. A background
// initialisation is stopped with the consistency check's abort request.
#include "cli/CpMgmt/CmdPro/vd/StopVdOpCp.h"

#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

using vdnumbers::cliMessage;

}  // namespace

// One stop form, in the order the operation words are looked for.
struct StopVdOpCp::StopForm {
    int token;
    const char* name;
    int (VirtualDisk::*running)(bool*);  // running or paused
    const char* notRunning;
    int (VirtualDisk::*validity)(bool*);  // null: no such check
    const char* validityFailure;
    bool (VirtualDisk::*allowed)();  // null: no such check
    const char* notPossible;
    int (VirtualDisk::*abort)();
    const char* failure;  // of the progress read and of the abort
};

namespace {

const StopVdOpCp::StopForm kStopForms[] = {
    {TOKEN_INIT, "INIT", &VirtualDisk::isFGIInProgress, "Init not in progress",
     &VirtualDisk::isVdValidToStopInit, "Failed to stop INIT", nullptr, "Stop Init not possible",
     &VirtualDisk::abortInit, "Failed to stop Init"},
    {TOKEN_CC, "CC", &VirtualDisk::isCCInProgress, "CC not in progress",
     &VirtualDisk::isVdValidToStopCC, "Failed to stop CC", nullptr, "Stop CC not possible",
     &VirtualDisk::abortCc, "Failed to stop CC"},
    // The check's abort request also stops a background initialisation.
    {TOKEN_BGI, "BGI", &VirtualDisk::isBGIInProgress, "BGI not in progress", nullptr, "", nullptr,
     "", &VirtualDisk::abortCc, "Failed to stop BGI"},
    {TOKEN_ERASE, "ERASE", &VirtualDisk::isERASEInProgress, "ERASE not in progress", nullptr, "",
     &VirtualDisk::isStopSecureEraseAllowed, "Stop ERASE not possible",
     &VirtualDisk::stopSecureErase, "Failed to stop ERASE"},
};

}  // namespace

StopVdOpCp::StopVdOpCp(U16 /*ctlType*/) {}

StopVdOpCp* StopVdOpCp::create(U16 ctlType) {
    return createForRaidController<StopVdOpCp>(ctlType);
}

ArrayList<unsigned short>* StopVdOpCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_STOP_VD_OPERATION);
}

int StopVdOpCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering StopVdOpCp::process");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    operation_.clear();

    const SetupTexts texts{"Memory allocation Failed",
                           "Stop Operation failed",
                           "Stop Operation failed",
                           true,
                           "Stop",
                           cliMessage(100),
                           cliMessage(102),
                           cliMessage(90),
                           cliMessage(92)};
    const int walked = walk(cpControllerPtr, attrs, texts);
    if (walked != kWalked) {
        DEBUG_LOG(3, "Exiting StopVdOpCp::process retCode=%d", walked);
        return walked;
    }
    const std::string success = operation_.empty() ? cliMessage(isVD_ ? 103 : 105)
                                                   : "Stop " + operation_ + " Operation Success";
    const int status = finish(success);
    DEBUG_LOG(3, "Exiting StopVdOpCp::process retCode=%d", status);
    return status;
}

bool StopVdOpCp::runOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    DEBUG_LOG(4, "StopVdOpCp::runOne ld=%d", number);
    for (const StopForm& f : kStopForms) {
        if (attrs.count(f.token) > 0) {
            stopOne(vd, number, f);
            break;
        }
    }
    return true;
}

int StopVdOpCp::judgeReads(VirtualDisk* vd, KeyValueAdapter& attrs, std::string* what,
                           std::string* operation) {
    for (const StopForm& f : kStopForms) {
        if (attrs.count(f.token) > 0) {
            *operation = f.name;
            break;
        }
    }
    return VdBgOpCp::judgeReads(vd, attrs, what, operation);
}

void StopVdOpCp::judgeOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    runOne(vd, number, attrs);
}

void StopVdOpCp::stopOne(VirtualDisk* vd, U8 number, const StopForm& f) {
    operation_ = f.name;
    // Every drive was judged before the first was stopped: the stop sends
    // the abort alone, so no read falls between two stops.
    if (!judging()) {
        const int status = (vd->*f.abort)();
        return addRow(number, operation_, status, fwTextOr(status, f.failure));
    }
    bool running = false;
    const int status = (vd->*f.running)(&running);
    if (!readOk(number, operation_, status, "the virtual drive's progress"))
        return;
    if (!running)
        return addRow(number, operation_, -1, f.notRunning);
    bool valid = true;
    if (f.validity &&
        !readOk(number, operation_, (vd->*f.validity)(&valid),
                "the virtual drive's allowed operations"))
        return;
    if (f.allowed)
        valid = (vd->*f.allowed)();
    if (!valid)
        addRow(number, operation_, -1, f.notPossible);
}
