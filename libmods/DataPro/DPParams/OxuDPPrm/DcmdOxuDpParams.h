// Firmware commands (DCMDs): an opcode, a 12-byte mailbox and at most one data
// buffer. Direction, transfer length and forced mailbox byte come from the
// opcode's table row; the private record uses the private table.
#pragma once

#include "libmods/DataPro/DPParams/OxuDPPrm/OxuDpParams.h"

class DcmdOxuDpParams : public OxuDpParams {
  public:
    // bufferSize 0: the buffer holds len bytes. A transfer length the table
    // gives that exceeds the buffer is refused when the command is sent.
    DcmdOxuDpParams(U32 Dcmd, U32 mboxW0, U32 mboxW1, U32 mboxW2, U8* bufferPtr, U32 len,
                    U16 timeout, int ctrlCode, U32 bufferSize = 0);
    DcmdOxuDpParams(U32 Dcmd, DCMD_MBOX mbox, U8* bufferPtr, U32 len, U16 timeout, int ctrlCode,
                    U32 bufferSize = 0);

    enumPrmType getPrmType() override { return DCMDPRMTYPE; }
    void Prep_OxuFrame() override;
    U32 getDataLen() override;
    U16 getflag() override;
    int getControlcode() override { return controlcode_; }
    U16 getDpTimeOut() override { return timeout_; }
    // Forces the opcode's mailbox byte to 1: the flag of the extended,
    // 240-virtual-drive records.
    virtual void Enable240VDMboxFlag();

    U32 getDcmd() const { return Dcmd_; }
    U32 getmboxW0() const { return mbox_.w[0]; }
    U32 getmboxW1() const { return mbox_.w[1]; }
    U32 getmboxW2() const { return mbox_.w[2]; }
    // No timeout travels with a DCMD.
    U16 getTimeout() const { return 0; }

  protected:
    U32 Dcmd_;
    DCMD_MBOX mbox_;
    U32 dataLen_;
    U16 timeout_;
    int controlcode_;
};

// For the few opcodes without a name in the numbering.
class DcmdOxuDpPrvParams : public DcmdOxuDpParams {
  public:
    DcmdOxuDpPrvParams(U32 Dcmd, U32 mboxW0, U32 mboxW1, U32 mboxW2, U8* bufferPtr, U32 len,
                       U16 timeout, int ctrlCode, U32 bufferSize = 0);
    DcmdOxuDpPrvParams(U32 Dcmd, DCMD_MBOX mbox, U8* bufferPtr, U32 len, U16 timeout, int ctrlCode,
                       U32 bufferSize = 0);

    U32 getDataLen() override;
    U16 getflag() override;
    // The private opcodes force no mailbox byte.
    void Enable240VDMboxFlag() override {}

  private:
    // The frame was built with the public length; carry the private one.
    void putPrivateLength();
};

// Commands for the adapter driver (opcodes 0xF0xxxxxx), with their own table.
// The driver takes its own timeout and a control code made from the opcode;
// the caller's are not used.
class DriverOxuDPParams : public OxuDpParams {
  public:
    DriverOxuDPParams(U32 DrDcmd, U32 mboxW0, U32 mboxW1, U32 mboxW2, U8* bufferPtr, U32 len,
                      U16 timeout, int ctrlCode, U32 bufferSize = 0);
    DriverOxuDPParams(U32 DrDcmd, DCMD_MBOX mbox, U8* bufferPtr, U32 len, U16 timeout, int ctrlCode,
                      U32 bufferSize = 0);

    enumPrmType getPrmType() override { return DRVIOCTLPRMTYPE; }
    void Prep_OxuFrame() override;
    U32 getDataLen() override;
    U16 getflag() override;
    int getControlcode() override { return static_cast<int>(DrDcmd_ & 0xFFFF0000u); }
    U16 getDpTimeOut() override { return 180; }

    U32 getDrDcmd() const { return DrDcmd_; }
    U32 getmboxW0() const { return mbox_.w[0]; }
    U32 getmboxW1() const { return mbox_.w[1]; }
    U32 getmboxW2() const { return mbox_.w[2]; }

  private:
    U32 DrDcmd_;
    DCMD_MBOX mbox_;
    U32 dataLen_;
};
