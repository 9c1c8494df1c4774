/*
 * Restarts one controller and reports the outcome. process runs the shared start check, lets
 * ResetController send the reset request, turns its status into a single row in arrStat and
 * finishes through the shared exit step. ResetController reports a failed request itself, so
 * process must call it before building its own report. The two formOpStat overloads shape the row,
 * one for a failure and one for success.
 */
#include "cli/CpMgmt/CmdPro/ctrl/ITRestartCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

ITRestartCp* ITRestartCp::create(unsigned short ctrlType) {
    return createItProcessor<ITRestartCp>(ctrlType);
}

ArrayList<unsigned short>* ITRestartCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITRestartCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    const unsigned char displayId = command.displayId;

    // The request is addressed by ctrlId, while the rows below show displayId.
    const int status = ResetController(cpControllerPtr, parsedObjectPtr, command.ctrlId);
    json::Array rows;
    json::Object row;
    std::string description;
    if (status != 0) {
        formOpStat(displayId, status, "Restart", row);
        rows.Insert(row);
    } else {
        description = "Reset Controller successful";
        // The three-argument overload writes the success row; the other one leaves the row empty
        // for a status of 0.
        formOpStat(displayId, 0u, row);
        rows.Insert(row);
        SplFlag = true;
    }
    if (!rows.Empty())
        arrStat = rows;
    // After a failure the block ResetController printed stands; this report
    // changes nothing the user sees.
    handleOuput(status != 0 ? 1 : 0, description);
    itCommonExit(kFrameClass, status);
    return status;
}

// Returns the status of the request, 0 for success.
int ITRestartCp::ResetController(CpController* cpControllerPtr, ParsedObject*,
                                 unsigned int ctrlId) {
    DEBUG_LOG(INFO, "Entering ITRestartCp::ResetController");
    int ctrlType = 0;
    unsigned int ignored = 0;
    // Only the controller type is used from this call. The second result is dropped because the
    // caller supplies the id.
    hbaControllerAddress(cpControllerPtr, ctrlType, ignored);
    // The reset carries no data, hence the null buffer with length 0.
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_RESET_CONTROLLER, ctrlId, nullptr, 0);
    const int status = sendItLibCommand(ctrlType, param);
    if (status != 0)
        handleOuput(status, "Reset Controller failed\n");
    DEBUG_LOG(INFO, "Exiting ITRestartCp::ResetController");
    return status;
}

// Builds the failure row; with retCode 0 the row stays as it was.
void ITRestartCp::formOpStat(unsigned char adpDisplayId, int retCode, std::string oper,
                             json::Object& row) {
    if (retCode == 0)
        return;
    row["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    row["Status"] = json::String("Failed");
    row["Ctrl_Oper"] = json::String(oper);
    row["ErrCd"] = json::Number(static_cast<long>(retCode));
}

void ITRestartCp::formOpStat(unsigned char adpDisplayId, unsigned int count, json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    row["Property"] = json::String("Adapter Restart");
    row["Value"] = json::Number(static_cast<long>(count));
}
