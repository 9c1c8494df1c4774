// The processor that clears error counters of the selected drives and slots:
// the PHY error counters each drive keeps itself
// (/cx[/ex]/sx reset phyerrorcounters), and the controller's drive (type 1)
// or slot (type 2) error counter (reset errorcounters type=1|2), the slot
// counter also of a selected slot that holds no drive.
#pragma once

#include "cli/CpMgmt/CmdPro/drive/DrvOpBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class EnclSlotId;
class ParsedObject;

class ResetDrvPhyErrorCcounters : public DrvOpBase {
  public:
    ResetDrvPhyErrorCcounters() = default;
    ~ResetDrvPhyErrorCcounters() override = default;

    // A new processor for controller kind 7, else null.
    static ResetDrvPhyErrorCcounters* create(U16 ctlType);
    // TOKEN_CPID_CTRL_RESET_PHY_ERROR only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  private:
    // The slot counters of the selected slots that hold no drive; the
    // records are freed.
    void emptySlotPass(CpController* cpControllerPtr, ArrayList<EnclSlotId*>& slots, U32 type);
};
