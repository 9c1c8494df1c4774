// The processors that pause a running rebuild or copyback of each selected
// drive (/cx[/ex]/sx pause rebuild|copyback) and resume a paused one
// (resume rebuild|copyback). Both run one walk, told apart by a table of
// texts and requests; the controller must be able to suspend and resume
// background operations.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/drive/DrvOpBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;
class PhysicalDevice;

class PauseResumeDrvOps : public DrvOpBase {
  public:
    // Everything in which pausing and resuming differ.
    struct Twin {
        const char* cpName;  // the processor's name in the debug log
        bool readStatusKept;  // the capability read's own status ends the run, else -1
        const char* notAllowed;  // "%d": the controller's display id
        bool fwTextOfTest;  // a failed test's row: the firmware text or "-", else the description
        struct Kind {
            int token;
            const char* name;
            int (PhysicalDevice::*test)(bool&);
            int (PhysicalDevice::*call)();
            const char* refusal;
        } kinds[2];
    };

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  protected:
    explicit PauseResumeDrvOps(const Twin& twin) : twin_(twin) {}
    ~PauseResumeDrvOps() override = default;

  private:
    const Twin& twin_;
};

class PauseDrvOps : public PauseResumeDrvOps {
  public:
    PauseDrvOps();
    ~PauseDrvOps() override = default;

    // A new processor for controller kind 7, else null.
    static PauseDrvOps* create(U16 ctlType);
    // TOKEN_CPID_PAUSE_DRV_OPERATION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();
};

class ResumeDrvOps : public PauseResumeDrvOps {
  public:
    ResumeDrvOps();
    ~ResumeDrvOps() override = default;

    // A new processor for controller kind 7, else null.
    static ResumeDrvOps* create(U16 ctlType);
    // TOKEN_CPID_RESUME_DRV_OPERATION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();
};
