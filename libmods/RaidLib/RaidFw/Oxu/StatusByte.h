// Operations whose interface returns a status in one byte: a failure whose
// low byte is 0 (a library status such as 0x8100) must not read as success.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

inline U8 statusByte(int status) {
    if (status == 0)
        return 0;
    const U8 low = static_cast<U8>(status & 0xFF);
    return low != 0 ? low : 0xFF;
}
