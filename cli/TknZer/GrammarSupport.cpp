#include "cli/TknZer/GrammarSupport.h"

#include <cstdio>
#include <string>

#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"

namespace {

constexpr int kResultSize = 64;
// The text of an int: a sign, ten digits and the NUL.
constexpr int kIntTextSize = 12;

char gTostrBuffer[kResultSize];
char gSizeBuffer[kResultSize];

}  // namespace

void mwerror(void* scanner, const char* errorString) {
    if (errorString != nullptr) {
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "\n");
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, errorString);
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "\n\n");
        return;
    }
    // Before the first token the scanner has no text yet.
    const char* current = scanner != nullptr ? yyget_text(scanner) : nullptr;
    PRINT_MESSAGE(MSGID_TKNZER_INVALIDINPUT, current != nullptr ? current : "");
}

char* tostr(int val) {
    std::snprintf(gTostrBuffer, sizeof gTostrBuffer, "%d", val);
    return gTostrBuffer;
}

char* tostr(int val, char* buff) {
    std::snprintf(buff, kIntTextSize, "%d", val);
    return buff;
}

char* sizeConvert(char* size, int unit) {
    U16 tid = SZ_MB;
    switch (unit) {
        case TOKEN_SZ_KB:
            tid = SZ_KB;
            break;
        case TOKEN_SZ_GB:
            tid = SZ_GB;
            break;
        case TOKEN_SZ_TB:
            tid = SZ_TB;
            break;
        default:
            break;
    }
    const std::string text(size != nullptr ? size : "");
    // The whole part may have any number of digits (a size with a fraction
    // is not held to the scanner's limit): it is read here with a check, so
    // that a size the 64-bit block count cannot hold is refused, never
    // wrapped into a small one.
    const U64 most = ~static_cast<U64>(0);
    U64 whole = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        const U64 digit = static_cast<U64>(c - '0');
        if (whole > (most - digit) / 10)
            return nullptr;
        whole = whole * 10 + digit;
    }
    U64 ignored = 0;
    U32 thousandths = 0;
    ConvertDecimaltoInt(text.c_str(), &ignored, &thousandths);
    U64 perUnit = 0;
    U64 fraction = 0;
    ConvertSztoBlocks(tid, 1, 0, false, &perUnit);
    ConvertSztoBlocks(tid, 0, thousandths, true, &fraction);
    if (perUnit != 0 && whole > (most - fraction) / perUnit)
        return nullptr;
    U64 blocks = 0;
    ConvertSztoBlocks(tid, whole, thousandths, true, &blocks);
    std::snprintf(gSizeBuffer, sizeof gSizeBuffer, "%llu", static_cast<unsigned long long>(blocks));
    return gSizeBuffer;
}
