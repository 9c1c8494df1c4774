#include "libmods/DataPro/DPParams/OxuDPPrm/StpOxuDpParams.h"

#include <cstring>

StpOxuDpParams::StpOxuDpParams(OXU_CMD_OP oxuCmd, U16 targetId, U8, U8* fis, U32 fisResponseLen,
                               U8* fisResponseBufferPtr, U32 dataLen, U8* dataBufferPtr, U8 dir,
                               U32 stpFlags, U8 reqSenseLen, U8*, U16 timeout, int ctrlCode)
    : OxuDpParams(oxuCmd, dataBufferPtr, dataLen),
      targetId_(targetId),
      fisResponseLen_(fisResponseLen > FIS_LEN ? FIS_LEN : fisResponseLen),
      fisResponseBufferPtr_(fisResponseBufferPtr),
      dataLen_(dataLen),
      flag_(oxuFlagsWord(0x0007, dir)),
      stpFlags_(stpFlags),
      reqSenseLen_(reqSenseLen),
      timeout_(timeout),
      controlcode_(ctrlCode) {
    if (fis)
        std::memcpy(fis_, fis, fisResponseLen_);
    Prep_OxuFrame();
}

void StpOxuDpParams::Prep_OxuFrame() {
    OxuFrame* frame = OxuFramePtr_.get();
    frame->ClearFrame();
    putOwnAddress();
    frame->SetMF_b(0, opCode_);
    frame->SetMF_b(2, 0xFF);
    frame->SetMF_b(3, static_cast<U8>(targetId_ >> 8));
    frame->SetMF_b(4, static_cast<U8>(targetId_));
    frame->SetMF_b(7, 2);
    frame->SetMF_s(16, getflag());
    frame->SetMF_s(18, 30);
    frame->SetMF_w(20, dataLen_);
    for (U8 i = 0; i < FIS_LEN; ++i)
        frame->SetMF_b(static_cast<U8>(24 + i), fis_[i]);
    frame->SetMF_w(44, stpFlags_);
    frame->SetMF_d(48, address(fisResponseBufferPtr_));
    frame->SetMF_w(56, fisResponseLen_);
    // The data buffer's high half and the data length would follow at 64 and
    // 68, beyond the frame.
    frame->SetMF_w(60, static_cast<U32>(address(getBufferPtr())));
}
