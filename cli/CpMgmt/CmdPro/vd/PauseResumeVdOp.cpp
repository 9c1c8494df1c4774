// Pausing and resuming a virtual drive's consistency check or background
// initialisation: the firmware must allow it for the drive, then one request
// (the same for both operations) pauses or resumes whichever runs. Failed
// rows carry -1 with the firmware's text.
#include "cli/CpMgmt/CmdPro/vd/PauseResumeVdOp.h"

#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

using vdnumbers::cliMessage;

}  // namespace

// Pauses or resumes background work on virtual drives, with the Twin table supplying the texts and
// the two VirtualDisk calls that differ. process() hands the drives to the inherited walk(), and
// the overrides here check the adapter, judge each drive and send its request. operation_ is the
// shared state: the judging and running steps set it to CC or BGI, and process() reads it
// afterwards to choose the closing text. The table is held by reference, so it must outlive the
// processor. checkAdapter prints its own failure text before returning -1.
int PauseResumeVdOp::checkAdapter(Adapter* adapter) {
    bool supported = false;
    const int status = adapter->isSuspendResumeBGOpsSupported(supported);
    DEBUG_LOG(4, "%s::checkAdapter status=%d supported=%d", twin_.cpName, status,
              supported ? 1 : 0);
    if (status != 0) {
        handleOuput(-1, fwTextOr(status, twin_.supportDefault));
        return -1;
    }
    if (!supported) {
        handleOuput(-1, "Not supported by FW");
        return -1;
    }
    return 0;
}

int PauseResumeVdOp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering %s::process", twin_.cpName);
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    // Cleared so that a second run of the same object cannot choose its closing text from the
    // operation of the first.
    operation_.clear();

    const std::string listFailure = twin_.useNumberedTexts ? cliMessage(111) : twin_.listFailure;
    const std::string invalid = twin_.useNumberedTexts ? cliMessage(90) : twin_.invalidNumber;
    const SetupTexts texts{twin_.noManager, twin_.setupDefault, twin_.setupDefault, false,
                           twin_.operation, listFailure,        listFailure,        invalid,
                           invalid};
    const int walked = walk(cpControllerPtr, attrs, texts);
    // Any value other than kWalked ends the command here with that value, so finish() and the
    // success text are skipped.
    if (walked != kWalked) {
        DEBUG_LOG(3, "Exiting %s::process retCode=%d", twin_.cpName, walked);
        return walked;
    }
    std::string success;
    // operation_ is still empty when no drive was judged or run with a CC or BGI token; the last
    // branch covers that case.
    if (operation_ == "CC")
        success = twin_.ccSuccess;
    else if (operation_ == "BGI")
        success = twin_.bgiSuccess;
    else
        success = twin_.noObjectSuccess ? twin_.noObjectSuccess : cliMessage(114);
    const int status = finish(success);
    DEBUG_LOG(3, "Exiting %s::process retCode=%d", twin_.cpName, status);
    return status;
}

// Sends the request for one drive and adds its row. A refused request still returns true, since
// the failure is carried by the row, and with neither token nothing is sent and no row is added.
bool PauseResumeVdOp::runOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    const bool cc = attrs.count(TOKEN_CC) > 0;
    if (!cc && attrs.count(TOKEN_BGI) == 0)
        return true;
    operation_ = cc ? "CC" : "BGI";
    const char* failure = cc ? twin_.ccFailure : twin_.bgiFailure;
    // Every drive was judged before the first was acted on: only the
    // request is sent here.
    const int status = (vd->*twin_.request)();
    DEBUG_LOG(4, "%s::runOne ld=%d %s status=%d", twin_.cpName, number, operation_.c_str(),
              status);
    if (status != 0)
        addRow(number, operation_, -1, fwTextOr(status, failure));
    else
        addRow(number, operation_, 0, "");
    return true;
}

int PauseResumeVdOp::judgeReads(VirtualDisk* vd, KeyValueAdapter& attrs, std::string* what,
                                std::string* operation) {
    // CC is tested first here, as in judgeOne and runOne, so a command carrying both tokens is
    // treated as CC throughout. With neither token, *operation keeps the caller's value.
    if (attrs.count(TOKEN_CC) > 0)
        *operation = "CC";
    else if (attrs.count(TOKEN_BGI) > 0)
        *operation = "BGI";
    return VdBgOpCp::judgeReads(vd, attrs, what, operation);
}

// Adds a row only when the drive cannot go ahead; an allowed drive passes silently and gets its
// row from runOne.
void PauseResumeVdOp::judgeOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    const bool cc = attrs.count(TOKEN_CC) > 0;
    if (!cc && attrs.count(TOKEN_BGI) == 0)
        return;
    operation_ = cc ? "CC" : "BGI";
    bool valid = false;
    const int status = (vd->*twin_.valid)(&valid);
    DEBUG_LOG(4, "%s::judgeOne ld=%d %s valid status=%d", twin_.cpName, number,
              operation_.c_str(), status);
    // The status must be checked before valid, because valid is still its initial false when the
    // query fails and would be reported as an operation that is not possible.
    if (!readOk(number, operation_, status, "the virtual drive's allowed operations"))
        return;
    if (!valid)
        addRow(number, operation_, -1, cc ? twin_.ccNotPossible : twin_.bgiNotPossible);
}
