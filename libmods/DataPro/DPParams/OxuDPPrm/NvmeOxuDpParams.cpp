#include "libmods/DataPro/DPParams/OxuDPPrm/NvmeOxuDpParams.h"

NvmeOxuDpParams::NvmeOxuDpParams(OXU_CMD_OP oxuCmd, U16 targetId, U8 cmdLen, U8* cmd, U32 dataLen,
                                 U8* dataBufferPtr, U8 dir, U16 flags, U8 errRespLen, U8*,
                                 U16 timeout, int ctrlCode)
    : OxuDpParams(oxuCmd, dataBufferPtr, dataLen),
      targetId_(targetId),
      cmdLen_(cmdLen),
      cmd_(cmd),
      dataLen_(dataLen),
      flag_(oxuFlagsWord(0x0006, dir)),
      nvmeFlags_(flags),
      errRespLen_(errRespLen),
      timeout_(timeout),
      controlcode_(ctrlCode) {
    Prep_OxuFrame();
}

void NvmeOxuDpParams::Prep_OxuFrame() {
    OxuFrame* frame = OxuFramePtr_.get();
    frame->ClearFrame();
    putOwnAddress();
    frame->SetMF_b(0, opCode_);
    frame->SetMF_s(4, targetId_);
    frame->SetMF_b(7, 2);
    frame->SetMF_s(16, getflag());
    frame->SetMF_s(18, 30);
    frame->SetMF_s(20, nvmeFlags_);
    frame->SetMF_w(24, dataLen_);
    putAddressAsWords(28, cmd_);
    frame->SetMF_w(36, CAPSULE_SIZE);
    frame->SetMF_d(40, address(getBufferPtr()));
    frame->SetMF_w(48, dataLen_);
}
