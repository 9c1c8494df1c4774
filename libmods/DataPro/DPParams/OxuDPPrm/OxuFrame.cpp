#include "libmods/DataPro/DPParams/OxuDPPrm/OxuFrame.h"

#include <cstdint>
#include <cstring>

namespace {

bool fits(U8 offset, unsigned width) {
    return offset % width == 0 && offset + width <= OXU_FRAME_SIZE;
}

}  // namespace

OxuFrame::OxuFrame() : Allocated(new U8[OXU_FRAME_SIZE + FRAME_ALIGNMENT - 1]) {
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(Allocated.get());
    std::uintptr_t aligned = (start + FRAME_ALIGNMENT - 1) & ~(std::uintptr_t{FRAME_ALIGNMENT} - 1);
    Frame = reinterpret_cast<OXU_CMD*>(Allocated.get() + (aligned - start));
    ClearFrame();
}

OxuFrame::~OxuFrame() {}

// Little-endian stores, as the host is.
void OxuFrame::SetMF_b(U8 offset, U8 value) {
    if (fits(offset, 1))
        Frame->raw[offset] = value;
}

void OxuFrame::SetMF_s(U8 offset, U16 value) {
    if (fits(offset, 2))
        std::memcpy(Frame->raw + offset, &value, sizeof(value));
}

void OxuFrame::SetMF_w(U8 offset, U32 value) {
    if (fits(offset, 4))
        std::memcpy(Frame->raw + offset, &value, sizeof(value));
}

void OxuFrame::SetMF_d(U8 offset, U64 value) {
    if (fits(offset, 8))
        std::memcpy(Frame->raw + offset, &value, sizeof(value));
}

U8 OxuFrame::GetMF_b(U8 offset) const {
    return fits(offset, 1) ? Frame->raw[offset] : 0;
}

U16 OxuFrame::GetMF_s(U8 offset) const {
    U16 value = 0;
    if (fits(offset, 2))
        std::memcpy(&value, Frame->raw + offset, sizeof(value));
    return value;
}

U32 OxuFrame::GetMF_w(U8 offset) const {
    U32 value = 0;
    if (fits(offset, 4))
        std::memcpy(&value, Frame->raw + offset, sizeof(value));
    return value;
}

U64 OxuFrame::GetMF_d(U8 offset) const {
    U64 value = 0;
    if (fits(offset, 8))
        std::memcpy(&value, Frame->raw + offset, sizeof(value));
    return value;
}

void OxuFrame::ClearFrame() {
    std::memset(Frame->raw, 0, OXU_FRAME_SIZE);
}
