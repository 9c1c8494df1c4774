// The resume twin: only its texts and its request set it apart from the
// pause, so the walk they share stays in PauseResumeVdOp.cpp.
#include "cli/CpMgmt/CmdPro/vd/ResumeVdOpCp.h"

#include "cli/TknZer/TokenIds.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

const PauseResumeVdOp::Twin kResume = {
    "ResumeVdOpCp",
    "Resume Operation failed",
    "Resume Operation failed",
    "Resume Operation failed",
    "Resume",
    false,
    "Resume Vd Operation failed",
    "Invalid VD number",
    &VirtualDisk::validToResumeCCBGI,
    &VirtualDisk::resumeCCBGI,
    "Failed to Resume CC",
    "Resume CC not possible",
    "Failed to resume BGI",
    "Resume BGI not possible",
    "Resume CC Operation Success",
    "Resume BGI Operation Success",
    "Resume VD Operation Success",
};

}  // namespace

ResumeVdOpCp::ResumeVdOpCp(U16 /*ctlType*/) : PauseResumeVdOp(kResume) {}

ResumeVdOpCp* ResumeVdOpCp::create(U16 ctlType) {
    return createForRaidController<ResumeVdOpCp>(ctlType);
}

ArrayList<unsigned short>* ResumeVdOpCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_RESUME_VD_OPERATION);
}
