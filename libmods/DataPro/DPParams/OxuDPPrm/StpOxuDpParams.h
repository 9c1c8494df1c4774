// A SATA command (a register FIS) to a drive.
#pragma once

#include "libmods/DataPro/DPParams/OxuDPPrm/OxuDpParams.h"

class StpOxuDpParams : public OxuDpParams {
  public:
    static constexpr U32 FIS_LEN = 20;

    // targetId is the drive's whole device id. The FIS response length is cut
    // to 20, and that many FIS bytes are taken; callers pass 20.
    StpOxuDpParams(OXU_CMD_OP oxuCmd, U16 targetId, U8 LUN, U8* fis, U32 fisResponseLen,
                   U8* fisResponseBufferPtr, U32 dataLen, U8* dataBufferPtr, U8 dir, U32 stpFlags,
                   U8 reqSenseLen, U8* reqSenseBufferPtr, U16 timeout, int ctrlCode);

    enumPrmType getPrmType() override { return STPPRMTYPE; }
    void Prep_OxuFrame() override;
    U32 getDataLen() override { return dataLen_; }
    U16 getflag() override { return flag_; }
    int getControlcode() override { return controlcode_; }
    U16 getDpTimeOut() override { return timeout_; }

    U16 getTargetId() const { return targetId_; }
    U8 getFis() const { return fis_[0]; }
    U8* getFisResBufPtr() const { return fisResponseBufferPtr_; }
    U32 getSTPflag() const { return stpFlags_; }
    U32 getSTPfisResponseLen() const { return fisResponseLen_; }
    U8 getRequestSenseLen() const { return reqSenseLen_; }

  private:
    U16 targetId_;
    U8 fis_[FIS_LEN] = {};
    U32 fisResponseLen_;
    U8* fisResponseBufferPtr_;
    U32 dataLen_;
    U16 flag_;
    U32 stpFlags_;
    U8 reqSenseLen_;
    U16 timeout_;
    int controlcode_;
};
