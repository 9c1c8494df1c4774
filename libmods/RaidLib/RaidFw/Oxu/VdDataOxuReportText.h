// Texts the virtual-drive row and the detailed reports share.
#pragma once

#include <string>

#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/TvTypes.h"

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

}  // namespace vdreport
