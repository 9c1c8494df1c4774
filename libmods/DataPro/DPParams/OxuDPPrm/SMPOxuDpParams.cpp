#include "libmods/DataPro/DPParams/OxuDPPrm/SMPOxuDpParams.h"

SMPOxuDpParams::SMPOxuDpParams(OXU_CMD_OP oxuCmd, U64 sasAddress, U8 dir, U8* requestBufferPtr,
                               U8* responseBufferPtr, U32 requestLen, U32 responseLen,
                               U8 functionType, U8 frameType, U8 phyNum, U16 timeout,
                               int controlcode, U8 portNum, U8 portValid)
    : OxuDpParams(oxuCmd, requestBufferPtr, requestLen),
      sasAddress_(sasAddress),
      responseBufferPtr_(responseBufferPtr),
      requestLen_(requestLen),
      responseLen_(responseLen),
      flag_(oxuFlagsWord(0x0006, dir)),
      functionType_(functionType),
      frameType_(frameType),
      phyNum_(phyNum),
      timeout_(timeout),
      controlcode_(controlcode),
      portNum_(portNum),
      portValid_(portValid) {
    Prep_OxuFrame();
}

U8 SMPOxuDpParams::getPortInfo() {
    if (portValid_ == 0)
        return 0;
    PORT_INFO info;
    info.portInfo = 0;
    info.bits.isPortValid = 1;
    info.bits.portNum = portNum_ & 0x7F;
    portInfo_ = info.portInfo;
    return portInfo_;
}

void SMPOxuDpParams::Prep_OxuFrame() {
    OxuFrame* frame = OxuFramePtr_.get();
    frame->ClearFrame();
    putOwnAddress();
    frame->SetMF_b(0, opCode_);
    frame->SetMF_b(4, getPortInfo());
    frame->SetMF_b(7, 2);
    frame->SetMF_s(16, getflag());
    frame->SetMF_s(18, getDpTimeOut());
    frame->SetMF_w(20, responseLen_);
    frame->SetMF_d(24, sasAddress_);
    frame->SetMF_d(32, address(responseBufferPtr_));
    frame->SetMF_w(40, responseLen_);
    putAddressAsWords(44, getBufferPtr());
    frame->SetMF_w(52, requestLen_);
}
