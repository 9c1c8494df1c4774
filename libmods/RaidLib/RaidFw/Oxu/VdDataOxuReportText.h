// Texts the virtual-drive row and the detailed reports share.
#pragma once

#include <string>

#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

namespace vdreport {

// A size in KiB in the units of the controller's personality: IEC units
// under the OEM wording, else the decimal names.
inline int sizeText(U64 kib, std::string* text) {
    char buffer[64] = {0};
    const int status =
        isOEMzr ? ConvertVdSizetoGiBUnits(kib, buffer) : ConvertSizetoUnits(kib, buffer);
    if (status == 0)
        *text = buffer;
    return status;
}

}  // namespace vdreport

namespace vdreport {

inline const char* encryptionText(U8 type) {
    switch (type) {
        case 0:
            return "None";
        case 1:
            return "FDE";
        case 2:
            return "Controller Based";
        default:
            return "";
    }
}

// Room the operating system's device names are given.
constexpr size_t kOsNameChars = 100;

// The virtual drive's state column.
inline const char* stateText(U8 state) {
    switch (state) {
        case KX_LD_STATE_OFFLINE:
            return "OfLn";
        case KX_LD_STATE_PARTIALLY_DEGRADED:
            return "Pdgd";
        case KX_LD_STATE_DEGRADED:
            return "Dgrd";
        default:
            return "Optl";
    }
}

// The cache column from the current cache policy bits: read part ("R" with
// read-ahead, else "NR"), write part ("WT" without write-back; with it "WB",
// or "AWB" ("FWB" when the controller forces write-back) when write-back
// holds on a bad energy pack) and I/O part ("C" when both the write and the
// read cache are allowed, else "D").
inline std::string cacheText(U8 current, bool writeBackOnBadBbu, bool forcedWriteBack) {
    constexpr U8 kBothCaches = KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE;
    std::string text = (current & KX_LD_CACHE_READ_AHEAD) ? "R" : "NR";
    if (current & KX_LD_CACHE_WRITE_BACK)
        text += writeBackOnBadBbu ? (forcedWriteBack ? "FWB" : "AWB") : "WB";
    else
        text += "WT";
    text += (current & kBothCaches) == kBothCaches ? "C" : "D";
    return text;
}

}  // namespace vdreport
