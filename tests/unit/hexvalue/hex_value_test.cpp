// Hexadecimal values typed on the controller set command: single digits and
// texts of up to 16 digits split into two 32-bit words.
#include <gtest/gtest.h>

#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"

namespace {

constexpr U32 kUntouched = 0xDEADBEEF;

struct DigitCase {
    char c;
    U8 base;
    U8 value;
};

TEST(HexValue, DigitsOfBaseTenAndSixteen) {
    const DigitCase cases[] = {
        {'7', 10, 7},  {'0', 16, 0},   {'9', 16, 9},   {'A', 16, 10}, {'f', 16, 15},
        {'a', 10, 255}, {'g', 16, 255}, {'7', 8, 255},  {' ', 16, 255}, {'F', 2, 255},
    };
    for (const DigitCase& k : cases) {
        SCOPED_TRACE(std::string(1, k.c) + " base " + std::to_string(k.base));
        EXPECT_EQ(StCtPrCp::CharToInt(k.c, k.base), k.value);
    }
}

struct TextCase {
    const char* text;
    bool stored;
    U32 low;
    U32 high;  // kUntouched: not written
};

TEST(HexValue, TextsSplitIntoWords) {
    const TextCase cases[] = {
        {"1F", true, 0x1F, kUntouched},
        {"0x1f", true, 0x1F, kUntouched},
        {"0X0000001F", true, 0x1F, kUntouched},       // prefix and eight digits
        {"123456789", true, 0x23456789, 0x1},          // a ninth digit opens the high word
        {"0123456789abcdef", true, 0x89ABCDEF, 0x01234567},
        {"0xFFFFFFFFFFFFFFFF", true, 0xFFFFFFFF, 0xFFFFFFFF},
        {"", true, 0, kUntouched},
        {"0x", true, 0, kUntouched},
        // Refused whole: nothing is stored, so nothing half-read can be sent.
        {"12G4", false, kUntouched, kUntouched},
        {"0x1f ", false, kUntouched, kUntouched},
        {"-1", false, kUntouched, kUntouched},
        {"11111111111111111", false, kUntouched, kUntouched},  // seventeen digits
    };
    for (const TextCase& k : cases) {
        SCOPED_TRACE(k.text);
        std::string text = k.text;
        U32 low = kUntouched, high = kUntouched;
        EXPECT_EQ(StCtPrCp::ConvertHex(text.data(), &low, &high), k.stored);
        EXPECT_EQ(low, k.low);
        EXPECT_EQ(high, k.high);
    }
}

TEST(HexValue, NullTextStoresNothing) {
    U32 low = kUntouched, high = kUntouched;
    EXPECT_FALSE(StCtPrCp::ConvertHex(nullptr, &low, &high));
    EXPECT_EQ(low, kUntouched);
    EXPECT_EQ(high, kUntouched);
}

}  // namespace
