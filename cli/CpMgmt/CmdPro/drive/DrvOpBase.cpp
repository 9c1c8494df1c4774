/*
 * Shared steps of the drive commands, from the parsed command to the status rows. A processor
 * calls begin() first, which obtains the RAID manager, and then selectDrives(), which fills, sorts
 * and test-reads the drive list. Whatever stops the command there has already produced its output
 * and stored the return value in *result, so the caller only returns it. Later results go through
 * refuse() and outcome(), which write a row and record failures in overall_, the status shared by
 * all steps.
 */
#include "cli/CpMgmt/CmdPro/drive/DrvOpBase.h"

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

ArrayList<unsigned short>* DrvOpBase::supportedIds(U16 id) {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(id);
    return ids;
}

CmdObject* DrvOpBase::begin(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                            int* result) {
    // A failure kept from an earlier command would otherwise count against this one.
    overall_.reset();
    CmdObject* cmd = commandOf(parsedObjectPtr);
    if (!cmd) {
        *result = handleOuput(-1, "");
        return nullptr;
    }
    if (!takeManager(cpControllerPtr)) {
        *result = handleOuput(-1, "Memory Allocation Failed");
        return nullptr;
    }
    return cmd;
}

// Null both for an object of another class and for a command without an attribute list, so callers
// may use the list unchecked.
CmdObject* DrvOpBase::commandOf(ParsedObject* parsedObjectPtr) {
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    return cmd && cmd->getAttributeList() ? cmd : nullptr;
}

bool DrvOpBase::takeManager(CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    rmPtr_ = controller ? RaidManager::getInstance(controller) : nullptr;
    return rmPtr_ != nullptr;
}

// True means go on with the drives; false means *result is set and the command is over.
bool DrvOpBase::selectDrives(CpController* cpControllerPtr, CmdObject* cmd,
                             ArrayList<PhysicalDevice*>& drives, bool emptyListEnds,
                             int* result) {
    const int selected = extractDriveList(cpControllerPtr, cmd, &drives, nullptr);
    if (selected != 0) {
        DEBUG_LOG(4, "DrvOpBase::selectDrives extractDriveList failed with %d", selected);
        *result = handleOuput(-1, "No drive found!");
        return false;
    }
    // Rows present now are drives the selection did not find: the command goes on with the others,
    // but its overall status is already a failure.
    if (arrStat.Size() > 0)
        overall_.fail(-1);
    if (emptyListEnds && drives.getCount() == 0) {
        *result = handleOuput(-1, "No drives found\n");
        return false;
    }
    drivepaths::sortForHandling(drives);
    return !endIfUnread(drives, result);
}

// True ends the command, the reverse of selectDrives(). The state itself is discarded; only
// whether it could be read counts.
bool DrvOpBase::endIfUnread(ArrayList<PhysicalDevice*>& drives, int* result) {
    std::vector<Verdict> verdicts(drives.getCount());
    for (U16 i = 0; i < drives.getCount(); ++i) {
        U16 state = 0;
        readOk(drives.get(i)->getFwState(&state), kDriveRecord, &verdicts[i]);
    }
    return endIfUnjudged(drives, verdicts, result);
}

bool DrvOpBase::readOk(int status, const char* what, Verdict* verdict) {
    if (status == 0)
        return true;
    // The first failure is kept: reads returning 0, 12 and 50 leave 12 and the name of the second
    // read.
    if (verdict->readStatus == 0) {
        verdict->readStatus = status;
        verdict->unread = what;
    }
    return false;
}

// Verdict i belongs to drive i, so the list must not be reordered between judging and this call.
bool DrvOpBase::endIfUnjudged(ArrayList<PhysicalDevice*>& drives,
                              const std::vector<Verdict>& verdicts, int* result) {
    // Rows the selection left (drives not found) stay ahead of these.
    changeplan::Plan plan("drive", [this](const std::string& name, const std::string& message,
                                          int status) { row(name, message, status); });
    for (U16 i = 0; i < drives.getCount() && i < verdicts.size(); ++i) {
        const size_t item = plan.add(nameOf(drives.get(i)));
        plan.read(item, verdicts[i].readStatus, verdicts[i].unread);
        // A refusal that what was read foretells refuses the command before
        // any drive is changed.
        if (!verdicts[i].refusal.empty())
            plan.refuse(item, verdicts[i].refusal);
    }
    if (!plan.endUnjudged())
        return false;
    DEBUG_LOG(4, "DrvOpBase::endIfUnjudged a judging read failed with %d", plan.overall());
    overall_.fail(plan.overall());
    *result = handleOuput(overall_.value(), "");
    return true;
}

void DrvOpBase::row(const std::string& name, const std::string& message, int status) {
    drivepaths::statusRow(*this, name, message, status);
}

// For a drive turned down here, without a firmware status: the row carries -1.
void DrvOpBase::refuse(const std::string& name, const std::string& message) {
    overall_.fail(-1);
    row(name, message, -1);
}

void DrvOpBase::outcome(const std::string& name, int status) {
    if (status != 0) {
        overall_.fail(status);
        row(name, fwText(status), status);
    } else {
        row(name, "-", 0);
    }
}

// The buffer starts zeroed, so the text is empty if nothing is written to it.
std::string DrvOpBase::fwText(int status) {
    char text[256] = {};
    getFWErrorMsg(static_cast<U32>(status), text);
    return text;
}

std::string DrvOpBase::nameOf(PhysicalDevice* pd) {
    const drivepaths::Location at = drivepaths::locationOf(pd);
    return drivepaths::pathOf(getctrlId(), at.encl, at.slot);
}
