// The pause twin: only its texts and its request set it apart from the
// resume, so the walk they share stays in PauseResumeVdOp.cpp.
#include "cli/CpMgmt/CmdPro/vd/SuspendVdOpCp.h"

#include "cli/TknZer/TokenIds.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

const PauseResumeVdOp::Twin kPause = {
    "SuspendVdOpCp",
    "Memory Allocation Failed",
    "Pause Operation failed",
    "Failed to Communicate with the Controller",
    "Pause",
    true,
    nullptr,
    nullptr,
    &VirtualDisk::validToSuspendCCBGI,
    &VirtualDisk::suspendCCBGI,
    "Failed to Pause CC",
    "Pause CC not possible",
    "Failed to Pause BGI",
    "Pause BGI not possible",
    "Pause CC Operation Success",
    "Pause BGI Operation Success",
    nullptr,
};

}  // namespace

SuspendVdOpCp::SuspendVdOpCp(U16 /*ctlType*/) : PauseResumeVdOp(kPause) {}

SuspendVdOpCp* SuspendVdOpCp::create(U16 ctlType) {
    return createForRaidController<SuspendVdOpCp>(ctlType);
}

ArrayList<unsigned short>* SuspendVdOpCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_SUSPEND_VD_OPERATION);
}
