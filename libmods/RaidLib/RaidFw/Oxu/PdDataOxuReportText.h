// Texts the drive rows and the detailed drive report share: sizes, interface
// and speed names, copies of record bytes and the drive's name in keys.
#pragma once

#include <cstdio>
#include <string>

#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace pdreport {

constexpr U16 kNoEnclosure = 0xFFFF;
constexpr U8 kScsiTypeTape = 1;
// A drive's connector text: the texts of its two paths (at most 49
// characters each) joined by " & ".
constexpr size_t kPathText = 50;
constexpr size_t kConnectorText = 2 * kPathText + 4;

inline std::string sizeText(U64 kib) {
    char text[64] = {0};
    ConvertSizetoUnits(kib, text);
    return text;
}

// Blocks in KiB: 0 and 512 are half a KiB each, other sizes whole KiB.
inline U64 blocksToKib(U64 blocks, U16 blockSize) {
    return (blockSize == 0 || blockSize == 512) ? blocks >> 1 : blocks * (blockSize / 1024);
}

inline std::string sectorText(U32 bytes) {
    return (bytes == 0 || bytes == 512) ? std::string("512B") : sizeText(bytes / 1024);
}

// Interface codes; the tape row knows no AHCI.
inline const char* interfaceText(U8 code, bool tape) {
    switch (code) {
        case 1:
            return "Parallel SCSI";
        case 2:
            return "SAS";
        case 3:
            return "SATA";
        case 4:
            return "FC";
        case 5:
            return "NVMe";
        case 6:
            return tape ? "Unknown" : "AHCI";
        default:
            return "Unknown";
    }
}

inline const char* speedText(U8 code, bool pcie = true) {
    switch (code) {
        case KX_PD_SPEED_1p5G:
            return "1.5Gb/s";
        case KX_PD_SPEED_3G:
            return "3.0Gb/s";
        case KX_PD_SPEED_6G:
            return "6.0Gb/s";
        case KX_PD_SPEED_12G:
            return "12.0Gb/s";
        case KX_PD_SPEED_22p5G:
            return "22.5Gb/s";
        default:
            break;
    }
    if (pcie) {
        switch (code) {
            case KX_PD_SPEED_PCIE_2_5GT:
                return "2.5GT/s";
            case KX_PD_SPEED_PCIE_5GT:
                return "5.0GT/s";
            case KX_PD_SPEED_PCIE_8GT:
                return "8.0GT/s";
            case KX_PD_SPEED_PCIE_16GT:
                return "16.0GT/s";
            case KX_PD_SPEED_PCIE_32GT:
                return "32.0GT/s";
            default:
                break;
        }
    }
    return "Unknown";
}

// n characters, each byte outside printable ASCII a blank.
inline std::string printable(const void* bytes, size_t n) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string out(n, ' ');
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x20 && p[i] <= 0x7E)
            out[i] = static_cast<char>(p[i]);
    return out;
}

// The bytes as they are, zero bytes left out.
inline std::string rawCopy(const void* bytes, size_t n) {
    const auto* p = static_cast<const char*>(bytes);
    std::string out;
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            out += p[i];
    return out;
}

// At most n bytes, up to the first zero.
inline std::string fixedField(const void* bytes, size_t n) {
    const auto* p = static_cast<const char*>(bytes);
    size_t len = 0;
    while (len < n && p[len] != 0)
        ++len;
    return std::string(p, len);
}

// Trailing blanks removed, the first character always kept.
inline std::string trimTail(std::string text) {
    while (text.size() > 1 && text.back() == ' ')
        text.pop_back();
    return text;
}

inline std::string drivePath(U8 ctrlDisplayId, U16 enclDeviceId, U8 slot) {
    char text[32];
    if (enclDeviceId == kNoEnclosure)
        std::snprintf(text, sizeof(text), "/c%u/s%u", unsigned(ctrlDisplayId), unsigned(slot));
    else
        std::snprintf(text, sizeof(text), "/c%u/e%u/s%u", unsigned(ctrlDisplayId),
                      unsigned(enclDeviceId), unsigned(slot));
    return text;
}

}  // namespace pdreport
