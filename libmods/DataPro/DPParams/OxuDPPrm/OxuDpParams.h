// Base of the request records that travel as firmware-interface frames: each
// builds its frame at construction, and the RAID provider reads the record's
// operations and a few frame bytes to build the access-library request.
#pragma once

#include <memory>

#include "libmods/DataPro/DPParams/OxuDPPrm/OxuFrame.h"
#include "libmods/DataPro/DpParams.h"
#include "libmods/DataPro/OxuRecords.h"

class OxuDpParams : public DpParams {
  public:
    OxuDpParams(OXU_CMD_OP opCode, U8* bufferPtr, U32 bufferSize);
    ~OxuDpParams() override;

    virtual OXU_CMD_OP getOxuOpcode() { return opCode_; }
    virtual void Prep_OxuFrame() = 0;
    virtual U32 getDataLen() = 0;
    // An OXU_FLAGS word; the data direction is bits 3-4.
    virtual U16 getflag() = 0;
    virtual int getControlcode() = 0;
    virtual U16 getDpTimeOut() = 0;

    OxuFrame* getOxuFrame() const { return OxuFramePtr_.get(); }

  protected:
    // The frame addresses host memory by its 64-bit bus address.
    static U64 address(const void* p) { return static_cast<U64>(reinterpret_cast<uintptr_t>(p)); }
    // Frame bytes 8-15 carry the frame's own address.
    void putOwnAddress();
    // A 64-bit address at an offset the 64-bit setter would refuse.
    void putAddressAsWords(U8 offset, const void* p);

    OXU_CMD_OP opCode_;
    std::unique_ptr<OxuFrame> OxuFramePtr_;
};

// Flags word of a record from its data direction.
constexpr U16 oxuFlagsWord(U16 lowBits, U8 dir) {
    return static_cast<U16>(lowBits | ((dir & 3u) << 3));
}
