// The expander's PSoC version record (READ BUFFER mode 1, buffer 5), read
// from enclosures behind RAID controllers and HBAs alike, and its text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)
struct EXP_PSOC_VERSION_INFO {
    U8 signature[4];
    U8 structVerMajor;
    U8 structVerMinor;
    U8 reserver;
    U8 size;
    U8 psocPN[5];
    U8 majorVersionNum[2];
    S8 minorVersionNum;
};
#pragma pack(pop)
static_assert(sizeof(EXP_PSOC_VERSION_INFO) == 16);
static_assert(offsetof(EXP_PSOC_VERSION_INFO, signature) == 0);
static_assert(offsetof(EXP_PSOC_VERSION_INFO, structVerMajor) == 4);
static_assert(offsetof(EXP_PSOC_VERSION_INFO, structVerMinor) == 5);
static_assert(offsetof(EXP_PSOC_VERSION_INFO, reserver) == 6);
static_assert(offsetof(EXP_PSOC_VERSION_INFO, size) == 7);
static_assert(offsetof(EXP_PSOC_VERSION_INFO, psocPN) == 8);
static_assert(offsetof(EXP_PSOC_VERSION_INFO, majorVersionNum) == 13);
static_assert(offsetof(EXP_PSOC_VERSION_INFO, minorVersionNum) == 15);

namespace psocversion {

// 0x386BB933, little-endian.
constexpr U8 kSignature[4] = {0x33, 0xB9, 0x6B, 0x38};

// "%s.%s.%d": the part number's five bytes and the major version's two
// bytes each written in decimal one after another, then the signed minor
// version; empty when the record is not of the known layout (signature,
// structure 1.0).
inline std::string text(const EXP_PSOC_VERSION_INFO& r) {
    if (std::memcmp(r.signature, kSignature, sizeof(kSignature)) != 0 || r.structVerMajor != 1 ||
        r.structVerMinor != 0)
        return std::string();
    std::string part, major;
    for (U8 b : r.psocPN)
        part += std::to_string(b);
    for (U8 b : r.majorVersionNum)
        major += std::to_string(b);
    return part + "." + major + "." + std::to_string(static_cast<int>(r.minorVersionNum));
}

}  // namespace psocversion
