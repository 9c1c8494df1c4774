// The processor that pauses a running consistency check or background
// initialisation of virtual drives (/cx/vN pause cc|bgi). Its twin resumes
// them (ResumeVdOpCp.h); both run PauseResumeVdOp.
#pragma once

#include "cli/CpMgmt/CmdPro/vd/PauseResumeVdOp.h"

class SuspendVdOpCp : public PauseResumeVdOp {
  public:
    explicit SuspendVdOpCp(U16 ctlType);
    ~SuspendVdOpCp() override = default;

    // A new processor for controller kind 7, else null.
    static SuspendVdOpCp* create(U16 ctlType);
    // TOKEN_CPID_SUSPEND_VD_OPERATION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();
};
