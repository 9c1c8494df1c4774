// Hexadecimal values typed on the command line, such as the 64-bit level of
// a firmware debug variable.
#include <cstring>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

constexpr U8 kNotADigit = 255;
constexpr size_t kMaxHexDigits = 16;
constexpr size_t kWordDigits = 8;

}  // namespace

U8 StCtPrCp::CharToInt(char num, U8 base) {
    if (base != 10 && base != 16)
        return kNotADigit;
    if (num >= '0' && num <= '9')
        return static_cast<U8>(num - '0');
    if (base == 16 && num >= 'A' && num <= 'F')
        return static_cast<U8>(num - 'A' + 10);
    if (base == 16 && num >= 'a' && num <= 'f')
        return static_cast<U8>(num - 'a' + 10);
    return kNotADigit;
}

// A text that is not wholly a hexadecimal number stores nothing: a debug
// level cut short at a stray character would reach the firmware as a value
// nobody typed.
bool StCtPrCp::ConvertHex(char* str, U32* low, U32* high) {
    DEBUG_LOG(3, "Entering StCtPrCp::ConvertHex str=%s", str ? str : "(null)");
    if (!str || !low || !high)
        return false;
    const char* digits = str;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits += 2;
    const size_t count = std::strlen(digits);
    if (count > kMaxHexDigits) {
        DEBUG_LOG(4, "StCtPrCp::ConvertHex %zu digits are too many", count);
        return false;
    }
    U64 number = 0;
    for (size_t i = 0; i < count; ++i) {
        const U8 digit = CharToInt(digits[i], 16);
        if (digit == kNotADigit) {
            DEBUG_LOG(4, "StCtPrCp::ConvertHex '%c' is not a hexadecimal digit", digits[i]);
            return false;
        }
        number = (number << 4) | digit;
    }
    *low = static_cast<U32>(number);
    if (count > kWordDigits)
        *high = static_cast<U32>(number >> 32);
    DEBUG_LOG(3, "Exiting StCtPrCp::ConvertHex");
    return true;
}
