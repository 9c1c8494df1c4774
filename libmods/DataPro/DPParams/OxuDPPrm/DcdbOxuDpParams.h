// A SCSI command to a virtual drive (OXU_CMD_OP_LD_SCSI, by target id) or a
// drive (OXU_CMD_OP_PD_SCSI, by device id).
#pragma once

#include "libmods/DataPro/DPParams/OxuDPPrm/OxuDpParams.h"

class DcdbOxuDpParams : public OxuDpParams {
  public:
    static constexpr U8 MAX_CDB_LEN = 16;

    // targetId is 16 bits wide: drives are addressed by their whole device id.
    // cdbLen is cut to 16.
    DcdbOxuDpParams(OXU_CMD_OP oxuCmd, U16 targetId, U8 LUN, U8 cdbLen, U8* cdb, U32 dataLen,
                    U8* dataBufferPtr, U8 dir, U8 reqSenseLen, U8* reqSenseBufferPtr, U16 timeout,
                    int ctrlCode);

    enumPrmType getPrmType() override { return DCDBPRMTYPE; }
    void Prep_OxuFrame() override;
    U32 getDataLen() override { return dataLen_; }
    U16 getflag() override { return flag_; }
    int getControlcode() override { return controlcode_; }
    U16 getDpTimeOut() override { return timeout_; }

    U16 getTargetId() const { return targetId_; }
    U8 getCdbLen() const { return cdbLen_; }
    U8 getRequestSenseLen() const { return reqSenseLen_; }
    U8 getDcdb() const { return cdb_[0]; }

  private:
    U16 targetId_;
    U8 LUN_;
    U8 cdbLen_;
    U8 cdb_[MAX_CDB_LEN] = {};
    U32 dataLen_;
    U16 flag_;
    U8 reqSenseLen_;
    U8* reqSenseBufferPtr_;
    U16 timeout_;
    int controlcode_;
};
