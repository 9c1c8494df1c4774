// An NVMe command capsule (the caller's encapsulated submission-queue entry)
// to a drive.
#pragma once

#include "libmods/DataPro/DPParams/OxuDPPrm/OxuDpParams.h"

class NvmeOxuDpParams : public OxuDpParams {
  public:
    static constexpr U32 CAPSULE_SIZE = 212;

    // cmd points to the caller's capsule of cmdLen bytes; targetId is the
    // drive's whole device id. The error response is not carried back.
    NvmeOxuDpParams(OXU_CMD_OP oxuCmd, U16 targetId, U8 cmdLen, U8* cmd, U32 dataLen,
                    U8* dataBufferPtr, U8 dir, U16 flags, U8 errRespLen, U8* errRespBufferPtr,
                    U16 timeout, int ctrlCode);

    enumPrmType getPrmType() override { return NVMEPRMTYPE; }
    void Prep_OxuFrame() override;
    U32 getDataLen() override { return dataLen_; }
    U16 getflag() override { return flag_; }
    int getControlcode() override { return controlcode_; }
    U16 getDpTimeOut() override { return timeout_; }

    U16 getTargetId() const { return targetId_; }
    U8* getNVMeCapslCmd() const { return cmd_; }
    U16 getNVMeFlags() const { return nvmeFlags_; }
    U8 getRequestLen() const { return cmdLen_; }
    U32 getResponseLen() const { return dataLen_; }
    U8 getRespLen() const { return errRespLen_; }

  private:
    U16 targetId_;
    U8 cmdLen_;
    U8* cmd_;
    U32 dataLen_;
    U16 flag_;
    U16 nvmeFlags_;
    U8 errRespLen_;
    U16 timeout_;
    int controlcode_;
};
