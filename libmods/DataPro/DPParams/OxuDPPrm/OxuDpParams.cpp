#include "libmods/DataPro/DPParams/OxuDPPrm/OxuDpParams.h"

OxuDpParams::OxuDpParams(OXU_CMD_OP opCode, U8* bufferPtr, U32 bufferSize)
    : DpParams(bufferPtr, bufferSize), opCode_(opCode), OxuFramePtr_(new OxuFrame()) {}

OxuDpParams::~OxuDpParams() {}

void OxuDpParams::putOwnAddress() {
    OxuFramePtr_->SetMF_d(8, address(OxuFramePtr_->getFramePtr()));
}

void OxuDpParams::putAddressAsWords(U8 offset, const void* p) {
    U64 a = address(p);
    OxuFramePtr_->SetMF_w(offset, static_cast<U32>(a));
    OxuFramePtr_->SetMF_w(static_cast<U8>(offset + 4), static_cast<U32>(a >> 32));
}
