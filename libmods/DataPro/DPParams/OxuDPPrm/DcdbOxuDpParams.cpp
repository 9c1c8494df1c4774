#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"

#include <cstring>

DcdbOxuDpParams::DcdbOxuDpParams(OXU_CMD_OP oxuCmd, U16 targetId, U8 LUN, U8 cdbLen, U8* cdb,
                                 U32 dataLen, U8* dataBufferPtr, U8 dir, U8 reqSenseLen,
                                 U8* reqSenseBufferPtr, U16 timeout, int ctrlCode)
    : OxuDpParams(oxuCmd, dataBufferPtr, dataLen),
      targetId_(targetId),
      LUN_(LUN),
      cdbLen_(cdbLen > MAX_CDB_LEN ? MAX_CDB_LEN : cdbLen),
      dataLen_(dataLen),
      flag_(oxuFlagsWord(0x0007, dir)),
      reqSenseLen_(reqSenseLen),
      reqSenseBufferPtr_(reqSenseBufferPtr),
      timeout_(timeout),
      controlcode_(ctrlCode) {
    if (cdb)
        std::memcpy(cdb_, cdb, cdbLen_);
    Prep_OxuFrame();
}

void DcdbOxuDpParams::Prep_OxuFrame() {
    OxuFrame* frame = OxuFramePtr_.get();
    frame->ClearFrame();
    putOwnAddress();
    frame->SetMF_b(0, opCode_);
    frame->SetMF_b(1, reqSenseLen_);
    frame->SetMF_b(2, 0xFF);
    frame->SetMF_b(3, static_cast<U8>(targetId_ >> 8));
    frame->SetMF_b(4, static_cast<U8>(targetId_));
    frame->SetMF_b(5, LUN_);
    frame->SetMF_b(6, cdbLen_);
    frame->SetMF_b(7, 1);
    frame->SetMF_s(16, getflag());
    frame->SetMF_s(18, 30);
    frame->SetMF_w(20, dataLen_);
    frame->SetMF_d(24, address(reqSenseBufferPtr_));
    for (U8 i = 0; i < cdbLen_; ++i)
        frame->SetMF_b(static_cast<U8>(32 + i), cdb_[i]);
    frame->SetMF_d(48, address(getBufferPtr()));
    frame->SetMF_w(56, dataLen_);
}
