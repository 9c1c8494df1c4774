/*
 * Takes a command from its reset state to its closing result block and supplies the helpers that
 * processors share. process() clears the shared state, has CpSubFactory create the processor, runs
 * and deletes it, and passes its status to handleOuput(), which builds the block and writes it.
 * Results travel through static members and references to global objects, so they outlast the
 * processor that filled them. The reset must come before setctrlId(), which raises NoCtrlCase but
 * does not lower it.
 */
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cli/CpMgmt/CmdPro/CpFactory.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThErrStr/ThError.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/ThUtil/ThStatusHead.h"
#include "cli/ThUtil/ThVersion.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/FileIO/RunOutputFile.h"
#include "libmods/PelUtil/OutputFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

// Shared by all processors of the run; process() sets these again at the start of a command, so
// values do not carry over from one command to the next.
U8 MWCliRootCp::ctrlId = 0;
bool MWCliRootCp::NoCtrlCase = false;
RaidManager* MWCliRootCp::rmPtr_ = nullptr;
CpController* MWCliRootCp::cpCtrlrPtr_ = nullptr;
int MWCliRootCp::errorCode = 0;
bool MWCliRootCp::SplFlag = false;
bool MWCliRootCp::errorHandled = false;
bool MWCliRootCp::outputFailed = false;

namespace {

const U16 kRootVerbs[] = {
#include "cli/CpMgmt/CmdPro/gen/RootVerbs.inc"
};

}  // namespace

// The result members are references bound through global pointers, so those objects must exist
// before the first processor is constructed.
MWCliRootCp::MWCliRootCp()
    : arrStat(*g__arrStat),
      arrObjObj(*g__arrObjObj),
      objObj(*g__objObj),
      errorDesc(*g__errorDesc),
      OprStr(*g__OprStr) {
    msgStr[0] = '\0';
    // handleOuput() compares the count with this snapshot to tell whether a record was cut short
    // since this processor was constructed.
    cutsAtStart_ = wholerecord::cutCount();
    // Every processor starts with an empty drive-record cache; the old
    // records are freed rather than left behind.
    clearPdInfoList();
    // Allocated by the first processor and then reused, because clearing the cache keeps the
    // array.
    if (!pdInfoList)
        pdInfoList = new ArrayList<KX_PD_INFO*>(4);
}

MWCliRootCp::~MWCliRootCp() {
    delete[] pdDataVal;
}

MWCliRootCp* MWCliRootCp::create(U16 controllerType) {
    return controllerType == Controller::controllerType_ ? new MWCliRootCp() : nullptr;
}

ArrayList<unsigned short>* MWCliRootCp::getSupportedTokenId() {
    auto* list = new ArrayList<unsigned short>(4);
    for (U16 verb : kRootVerbs)
        list->add(verb);
    return list;
}

// Returns 255 for an unsupported or refused command, for a negative status and for a success whose
// output failed; other statuses pass through. A status of -1 thus becomes 255, while 12 stays 12.
int MWCliRootCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering MWCliRootCp::process %s", kCliVersion);
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    const U16 subTokenId = cmd ? cmd->getCmdProcessorID() : 0;

    ctrlId = 0;
    NoCtrlCase = false;
    rmPtr_ = nullptr;
    cpCtrlrPtr_ = nullptr;
    errorHandled = false;
    outputFailed = false;
    errorCode = 0;
    errorDesc.clear();
    SplFlag = false;
    arrStat.Clear();
    objObj.Clear();
    arrObjObj.Clear();

    setctrlId(cpControllerPtr);
    if (cpControllerPtr && cpControllerPtr->getController()) {
        rmPtr_ = RaidManager::getInstance(cpControllerPtr->getController());
        cpCtrlrPtr_ = cpControllerPtr;
    }

    CommandProcessor* cp = CpSubFactory::getInstance()->create(cpControllerPtr, parsedObjectPtr);
    // No creator accepted the command. unsupportedCommand() has to run before the block is
    // printed, because it records the text that errorDesc then supplies.
    if (!cp) {
        DEBUG_LOG(2, "MWCliRootCp::process Un-supported command");
        const int status = unsupportedCommand();
        handleOuput(status, errorDesc);
        return 255;
    }
    // Judged after a processor was found but before it runs. The processor belongs to this method,
    // so the refusal path deletes it too.
    if (const char* refusal =
            cmd ? numberPastItsField(*cmd, cpControllerPtr->getCpControllerType()) : nullptr) {
        delete cp;
        handleOuput(-1, refusal);
        return 255;
    }
    errorCode = cp->process(cpControllerPtr, parsedObjectPtr);
    delete cp;
    DEBUG_LOG(2, "MWCliRootCp::process processed for subtokenID=%d errorCode=%d", subTokenId,
              errorCode);
    // The processor is already gone here; the block is built from the shared state it left behind.
    // If it printed its own block through handleOuput(), this call just hands the status back.
    const int result = handleOuput(errorCode, errorDesc);
    // A report that could not be saved is a failed run, as its block says.
    if (result < 0 || (result == 0 && outputFailed))
        return 255;
    return result;
}

int MWCliRootCp::handleOuput(int retCode, std::string opstat) {
    DEBUG_LOG(3, "Entering MWCliRootCp::handleOuput retCode=%d, DriveFull=%d", retCode,
              DriveFull ? 1 : 0);
    ThPrint::getInstance()->print("", true);
    json::Object status;
    addStatusHead(status);
    // A block was already printed for this command, so a second call adds none and the first one
    // stands.
    if (errorHandled)
        return retCode;
    if (!NoCtrlCase)
        status["Controller"] = json::Number(getctrlId());

    json::Object result;
    const void* lentResponse = nullptr;
    // An output failure raised earlier replaces the command's own status and leaves out the
    // response data. The flag is lowered before writing, so finding it raised after write() means
    // that this block failed as well.
    if (DriveFull) {
        DriveFull = false;
        outputFailed = true;
        json::Writer::is_log_file_option_selected = false;
        status["Status"] = json::String("Failure");
        status["Description"] = json::String(outputWriteFailure());
        result["Command Status"] = status;
    } else if (errorCase) {
        errorCase = false;
        outputFailed = true;
        json::Writer::is_log_file_option_selected = false;
        status["Status"] = json::String("Failure");
        status["Description"] =
            json::String(withReason("Could not generate log file", runoutput::failure()));
        result["Command Status"] = status;
    } else {
        // The description is the given text, else one made from OprStr, else "None". With OprStr
        // "Set Rate" and no text, status 0 reads "Set Rate Succeeded." and any other status "Set
        // Rate Failed."
        status["Status"] = json::String(retCode != 0 ? "Failure" : "Success");
        std::string description = "None";
        if (!opstat.empty())
            description = opstat;
        else if (!OprStr.empty())
            description = OprStr + (retCode != 0 ? " Failed." : " Succeeded.");
        // A record that came back cut short on the way is why the command
        // failed, whatever the step that met the hole made of it ("not
        // found", "invalid").
        if (retCode != 0 && wholerecord::cutCount() != cutsAtStart_)
            description = wholerecord::incompleteRecordText();
        if (retCode != 0)
            description = withRecordNotes(description);
        status["Description"] = json::String(description);
        // Failures show the per-object rows whenever there are some; a success shows them only if
        // the processor set SplFlag.
        if (arrStat.Size() > 0 && (retCode != 0 || SplFlag))
            status["Detailed Status"] = arrStat;
        // `status` is moved from here and must not be read again below.
        result["Command Status"] = std::move(status);
        // The response is lent to the block for its writing and taken back
        // after it: a report of thousands of rows is not copied to be printed.
        if (!objObj.Empty()) {
            // objObj takes precedence: when both containers are filled, arrObjObj is not printed.
            result["Response Data"] = std::move(objObj);
            lentResponse = &objObj;
        } else if (!arrObjObj.Empty()) {
            result["Response Data"] = std::move(arrObjObj);
            lentResponse = &arrObjObj;
        }
    }
    write(result);
    // lentResponse records which container was moved, and with it the element's type: an Object
    // from objObj, an Array from arrObjObj. The casts rely on that pairing, so a new kind of
    // response needs its own branch in both places.
    if (lentResponse == &objObj)
        objObj = std::move(static_cast<json::Object&>(result["Response Data"]));
    else if (lentResponse == &arrObjObj)
        arrObjObj = std::move(static_cast<json::Array&>(result["Response Data"]));

    // A failure of the output file itself is reported right after the block
    // it cost, and stays raised so the next block reports it too.
    auto failureBlock = [this](const char* text) {
        outputFailed = true;
        json::Writer::is_log_file_option_selected = false;
        json::Object failed;
        if (!NoCtrlCase)
            failed["Controller"] = json::Number(getctrlId());
        failed["Status"] = json::String("Failure");
        failed["Description"] = json::String(text);
        json::Object block;
        block["Command Status"] = failed;
        write(block);
    };
    if (DriveFull)
        failureBlock(outputWriteFailure().c_str());
    if (errorCase)
        failureBlock(withReason("Destination Path given is worng", runoutput::failure()).c_str());
    // Set only after the writing; from here on handleOuput() prints no further block until
    // process() clears the flag for the next command.
    errorHandled = true;
    return retCode;
}

// Drops one closing period so the reason reads on: "Save failed." with "disk full" becomes "Save
// failed: disk full". An empty text is allowed and gives ": disk full".
std::string MWCliRootCp::withReason(const std::string& text, const std::string& reason) {
    if (reason.empty())
        return text;
    const bool period = !text.empty() && text.back() == '.';
    return text.substr(0, text.size() - (period ? 1 : 0)) + ": " + reason;
}

std::string MWCliRootCp::outputWriteFailure() {
    // A full disk is what the text says; any other failure (a pipe whose
    // reader went away) is told as it is.
    const int error = runoutput::writeError();
    // No recorded error (0) is told as lack of space too, as are an exceeded quota and a file size
    // limit; EPIPE, for one, falls through to the recorded reason.
    if (error == 0 || error == ENOSPC || error == EDQUOT || error == EFBIG)
        return "Destination does not have enough space";
    return runoutput::failure();
}

int MWCliRootCp::unsupportedCommand() {
    setError(-1, "Un-supported command");
    return -1;
}

// Callers may pass an empty text; the order of the checks decides which source then speaks.
std::string MWCliRootCp::settledDescription(int code, const std::string& text,
                                            const std::string& okText,
                                            const std::string& failText) {
    if (code == 0)
        return text.empty() ? okText : text;
    const std::string fwText = getfwerrordescription(code);
    if (!text.empty())
        return fwText.empty() ? text : fwText;
    // Reached only without a given text. A failure already recorded through setError() then comes
    // before the firmware text of `code`, and failText is used when neither exists.
    if (errorCode != 0 && !errorDesc.empty())
        return errorDesc;
    return fwText.empty() ? failText : fwText;
}

// Code and text are replaced together, so the last call before the result block decides both.
void MWCliRootCp::setError(int retCode, std::string opstat) {
    errorCode = retCode;
    errorDesc = opstat;
}

U8 MWCliRootCp::getctrlId() {
    return ctrlId;
}

// Without a controller id ctrlId keeps its value and NoCtrlCase is raised, which makes the result
// blocks omit their "Controller" entry.
void MWCliRootCp::setctrlId(CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    if (id)
        ctrlId = id->getDisplayId();
    else
        NoCtrlCase = true;
}

void MWCliRootCp::write(json::Object& objStat) {
    // The output file stays open for the rest of the run: every block and
    // controller goes down the one stream.
    json::Writer::Write(objStat);
}

// Writes a block directly and neither checks nor sets errorHandled, so the standard block of
// handleOuput() can still follow it. Empty response data leaves out its entry.
void MWCliRootCp::buildnPrintObj(json::Object& objStat, json::Object& objObjData) {
    json::Object result;
    result["Command Status"] = objStat;
    if (!objObjData.Empty())
        result["Response Data"] = objObjData;
    write(result);
}

// Codes outside 1 to 254, such as 0 and 255, give "-". A code within the range that has no text
// leaves statStr untouched, so the caller must pass a buffer that already holds a terminated text.
void MWCliRootCp::getFWErrorMsg(U32 statCode, char* statStr) {
    DEBUG_LOG(3, "Entering MWCliRootCp::getFWErrorMsg statCode=%d", static_cast<int>(statCode));
    if (!statStr)
        return;
    if (statCode >= 1 && statCode <= 254) {
        if (const char* text = getOxuStatusText(static_cast<int>(statCode), isOEMzr)) {
            // The caller's buffer holds 98 bytes, the longest text and its end.
            std::snprintf(statStr, 98, "%s", text);
        }
        return;
    }
    std::strcpy(statStr, "-");
}

std::string MWCliRootCp::getfwerrordescription(int error) {
    if (!isOEMzr)
        DEBUG_LOG(3, "Entering MWCliRootCp::getfwerrordescription error=%d", error);
    // A record that came back cut short is named, not left without a text.
    if (error == static_cast<int>(wholerecord::kIncompleteRecord))
        return wholerecord::incompleteRecordText();
    // A status without a text gives an empty string, never a null pointer; settledDescription()
    // tests for that to move on to its next source.
    const char* text = getOxuStatusText(error, isOEMzr);
    return text ? std::string(text) : std::string();
}

// Fills one row of the detailed status. isVD is tested first, so it wins if both flags are set,
// and with neither the number is labelled "JBOD". On success ErrMsg is "-" and opstat is ignored.
void MWCliRootCp::crtDtldStatusForLdOp(U8 ldNumber, std::string VdProp, int retCode,
                                       std::string opstat, json::Object& objStat, bool isVD,
                                       bool isEPD) {
    DEBUG_LOG(3, "Entering MWCliRootCp::crtDtldStatusForLdOp ldnumber=%d", ldNumber);
    objStat[isVD ? "VD" : (isEPD ? "EPD" : "JBOD")] = json::Number(ldNumber);
    objStat["Operation"] = json::String(VdProp.empty() ? "-" : VdProp);
    objStat["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    objStat["ErrCd"] = json::Number(retCode);
    objStat["ErrMsg"] = json::String(retCode != 0 ? opstat : "-");
}

std::string MWCliRootCp::TixGetLegends() {
    return "DG=Arrays | Slot=Drive Bay No|VD=Virtual Drive/Logical Drive|EID=Enclosure Device ID";
}

// Writes its status directly, outside handleOuput(), and returns -1 whatever retCode is. A message
// longer than 99 characters is cut to fit the buffer; a null one is replaced by a general sentence
// naming the controller.
int MWCliRootCp::printError(U8 retCode, U8 adpDisplayId, char* errorMsg) {
    DEBUG_LOG(3, "Entering MWCliRootCp::printError retCode=%d, adpId=%d", retCode, adpDisplayId);
    char text[100];
    if (errorMsg)
        std::snprintf(text, sizeof(text), "%s", errorMsg);
    else
        std::snprintf(text, sizeof(text), "On Controller %d, Operation failed!", adpDisplayId);
    DEBUG_LOG(3, "Entering MWCliRootCp::BuildnPrntJsonResponse retCode=%d", retCode);
    DEBUG_LOG(3, "Entering MWCliRootCp::BuildJsonResponse retcode=%d", retCode);
    json::Object info;
    json::Object status;
    ThError::getInstance()->buildStatusJson(retCode, text, info, status);
    json::Writer::Write(status);
    return -1;
}
