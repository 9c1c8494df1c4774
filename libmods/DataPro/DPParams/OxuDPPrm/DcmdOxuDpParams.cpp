#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"

#include "libmods/DataPro/OpcodeTable.h"

namespace {

DCMD_MBOX mailbox(U32 w0, U32 w1, U32 w2) {
    DCMD_MBOX mbox;
    mbox.w[0] = w0;
    mbox.w[1] = w1;
    mbox.w[2] = w2;
    return mbox;
}

U32 capacity(U32 len, U32 bufferSize) {
    return bufferSize != 0 ? bufferSize : len;
}

// Shared by the DCMD and driver frames, which differ in byte 7 only.
void prepDcmdFrame(OxuFrame* frame, U8 numSGE, U16 flags, U32 len, U32 opcode,
                   const DCMD_MBOX& mbox, U64 bufferAddress) {
    frame->SetMF_b(0, OXU_CMD_OP_DCMD);
    frame->SetMF_b(2, 0xFF);
    frame->SetMF_b(7, numSGE);
    frame->SetMF_s(16, flags);
    frame->SetMF_s(18, 0);
    frame->SetMF_w(20, len);
    frame->SetMF_w(24, opcode);
    frame->SetMF_w(28, mbox.w[0]);
    frame->SetMF_w(32, mbox.w[1]);
    frame->SetMF_w(36, mbox.w[2]);
    frame->SetMF_d(40, bufferAddress);
    frame->SetMF_w(48, len);
}

}  // namespace

DcmdOxuDpParams::DcmdOxuDpParams(U32 Dcmd, U32 mboxW0, U32 mboxW1, U32 mboxW2, U8* bufferPtr,
                                 U32 len, U16 timeout, int ctrlCode, U32 bufferSize)
    : DcmdOxuDpParams(Dcmd, mailbox(mboxW0, mboxW1, mboxW2), bufferPtr, len, timeout, ctrlCode,
                      bufferSize) {}

DcmdOxuDpParams::DcmdOxuDpParams(U32 Dcmd, DCMD_MBOX mbox, U8* bufferPtr, U32 len, U16 timeout,
                                 int ctrlCode, U32 bufferSize)
    : OxuDpParams(OXU_CMD_OP_DCMD, bufferPtr, capacity(len, bufferSize)),
      Dcmd_(Dcmd),
      mbox_(mbox),
      dataLen_(len),
      timeout_(timeout),
      controlcode_(ctrlCode) {
    // Called while this class is the most derived: always the public rule.
    Enable240VDMboxFlag();
    Prep_OxuFrame();
}

void DcmdOxuDpParams::Enable240VDMboxFlag() {
    int byte = dcmdForcedMboxByte(Dcmd_);
    if (byte >= 0 && byte < static_cast<int>(sizeof(mbox_.b)))
        mbox_.b[byte] = 1;
}

void DcmdOxuDpParams::Prep_OxuFrame() {
    OxuFramePtr_->ClearFrame();
    putOwnAddress();
    prepDcmdFrame(OxuFramePtr_.get(), 1, getflag(), getDataLen(), Dcmd_, mbox_,
                  address(getBufferPtr()));
}

U32 DcmdOxuDpParams::getDataLen() {
    return dcmdDataLength(Dcmd_, dataLen_);
}

U16 DcmdOxuDpParams::getflag() {
    return oxuFlagsWord(0x0007, dcmdDirection(Dcmd_));
}

DcmdOxuDpPrvParams::DcmdOxuDpPrvParams(U32 Dcmd, U32 mboxW0, U32 mboxW1, U32 mboxW2, U8* bufferPtr,
                                       U32 len, U16 timeout, int ctrlCode, U32 bufferSize)
    : DcmdOxuDpParams(Dcmd, mboxW0, mboxW1, mboxW2, bufferPtr, len, timeout, ctrlCode, bufferSize) {
    putPrivateLength();
}

DcmdOxuDpPrvParams::DcmdOxuDpPrvParams(U32 Dcmd, DCMD_MBOX mbox, U8* bufferPtr, U32 len,
                                       U16 timeout, int ctrlCode, U32 bufferSize)
    : DcmdOxuDpParams(Dcmd, mbox, bufferPtr, len, timeout, ctrlCode, bufferSize) {
    putPrivateLength();
}

void DcmdOxuDpPrvParams::putPrivateLength() {
    OxuFramePtr_->SetMF_w(20, getDataLen());
    OxuFramePtr_->SetMF_w(48, getDataLen());
}

U32 DcmdOxuDpPrvParams::getDataLen() {
    return dcmdPrvDataLength(Dcmd_, dataLen_);
}

U16 DcmdOxuDpPrvParams::getflag() {
    return oxuFlagsWord(0x0001, dcmdPrvDirection(Dcmd_));
}

DriverOxuDPParams::DriverOxuDPParams(U32 DrDcmd, U32 mboxW0, U32 mboxW1, U32 mboxW2, U8* bufferPtr,
                                     U32 len, U16 timeout, int ctrlCode, U32 bufferSize)
    : DriverOxuDPParams(DrDcmd, mailbox(mboxW0, mboxW1, mboxW2), bufferPtr, len, timeout, ctrlCode,
                        bufferSize) {}

DriverOxuDPParams::DriverOxuDPParams(U32 DrDcmd, DCMD_MBOX mbox, U8* bufferPtr, U32 len, U16, int,
                                     U32 bufferSize)
    : OxuDpParams(OXU_CMD_OP_DCMD, bufferPtr, capacity(len, bufferSize)),
      DrDcmd_(DrDcmd),
      mbox_(mbox),
      dataLen_(len) {
    Prep_OxuFrame();
}

void DriverOxuDPParams::Prep_OxuFrame() {
    OxuFramePtr_->ClearFrame();
    putOwnAddress();
    prepDcmdFrame(OxuFramePtr_.get(), 0, getflag(), getDataLen(), DrDcmd_, mbox_,
                  address(getBufferPtr()));
}

U32 DriverOxuDPParams::getDataLen() {
    return drvDcmdDataLength(DrDcmd_, dataLen_);
}

U16 DriverOxuDPParams::getflag() {
    return oxuFlagsWord(0x0007, drvDcmdDirection(DrDcmd_));
}
