// The processor that resumes a paused consistency check or background
// initialisation of virtual drives (/cx/vN resume cc|bgi); the twin of
// SuspendVdOpCp.
#pragma once

#include "cli/CpMgmt/CmdPro/vd/PauseResumeVdOp.h"

class ResumeVdOpCp : public PauseResumeVdOp {
  public:
    explicit ResumeVdOpCp(U16 ctlType);
    ~ResumeVdOpCp() override = default;

    // A new processor for controller kind 7, else null.
    static ResumeVdOpCp* create(U16 ctlType);
    // TOKEN_CPID_RESUME_VD_OPERATION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();
};
