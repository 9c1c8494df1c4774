// The 64-byte firmware command frame a request record builds, 256-aligned as
// the firmware interface expects. Writes that do not fit the frame or are
// misaligned for their width are dropped.
#pragma once

#include <memory>

#include "libmods/DataPro/OxuRecords.h"
#include "libmods/PelUtil/TvTypes.h"

class OxuFrame {
  public:
    static constexpr size_t FRAME_ALIGNMENT = 256;

    OxuFrame();
    ~OxuFrame();

    OxuFrame(const OxuFrame&) = delete;
    OxuFrame& operator=(const OxuFrame&) = delete;

    void SetMF_b(U8 offset, U8 value);
    void SetMF_s(U8 offset, U16 value);
    void SetMF_w(U8 offset, U32 value);
    void SetMF_d(U8 offset, U64 value);
    // Reads with the same rules; 0 for a read that does not fit.
    U8 GetMF_b(U8 offset) const;
    U16 GetMF_s(U8 offset) const;
    U32 GetMF_w(U8 offset) const;
    U64 GetMF_d(U8 offset) const;

    void ClearFrame();
    OXU_CMD* getFramePtr() const { return Frame; }

  private:
    std::unique_ptr<U8[]> Allocated;
    OXU_CMD* Frame;
};
