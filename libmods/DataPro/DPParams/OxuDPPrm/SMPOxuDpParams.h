// An SMP request to an expander. The record's data buffer is the request
// buffer; its transfer length is the response length.
#pragma once

#include "libmods/DataPro/DPParams/OxuDPPrm/OxuDpParams.h"

class SMPOxuDpParams : public OxuDpParams {
  public:
    static constexpr U16 SMP_TIMEOUT = 180;

    SMPOxuDpParams(OXU_CMD_OP oxuCmd, U64 sasAddress, U8 dir, U8* requestBufferPtr,
                   U8* responseBufferPtr, U32 requestLen, U32 responseLen, U8 functionType,
                   U8 frameType, U8 phyNum, U16 timeout, int controlcode, U8 portNum, U8 portValid);

    enumPrmType getPrmType() override { return SMPPRMTYPE; }
    void Prep_OxuFrame() override;
    U32 getDataLen() override { return responseLen_; }
    U16 getflag() override { return flag_; }
    int getControlcode() override { return controlcode_; }
    // The record's own timeout, whatever the caller gave.
    U16 getDpTimeOut() override {
        timeout_ = SMP_TIMEOUT;
        return timeout_;
    }

    U64 getSASAddress() const { return sasAddress_; }
    U32 getRequestLen() const { return requestLen_; }
    U32 getResponseLen() const { return responseLen_; }
    U8* getRequestBufferPtr() const { return getBufferPtr(); }
    U8* getResponseBufferPtr() const { return responseBufferPtr_; }
    U8 getFunctionType() const { return functionType_; }
    U8 getFrameType() const { return frameType_; }
    U8 getPhyNum() const { return phyNum_; }
    U8 getPortNumber() const { return portNum_; }
    U8 getPortValidity() const { return portValid_; }
    // 0 without a valid port, else the PORT_INFO byte (port << 1 | valid).
    U8 getPortInfo();

  private:
    U64 sasAddress_;
    U8* responseBufferPtr_;
    U32 requestLen_;
    U32 responseLen_;
    U16 flag_;
    U8 functionType_;
    U8 frameType_;
    U8 phyNum_;
    U16 timeout_;
    int controlcode_;
    U8 portNum_;
    U8 portValid_;
    U8 portInfo_ = 0;
};
