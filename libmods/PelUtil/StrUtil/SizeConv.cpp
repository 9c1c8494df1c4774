#include "libmods/PelUtil/StrUtil/SizeConv.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// Every text of this file fits here; callers' areas are at least this long in
// practice and no input can make a text reach it.
constexpr size_t kArea = 40;

const char* const kKbUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
const char* const kKibUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB"};
constexpr unsigned kLastUnit = 7;

// A 64-bit count never needs more than seven steps; the bound only keeps the
// table lookup honest.
unsigned unitIndex(unsigned u) {
    return u > kLastUnit ? kLastUnit : u;
}

// Every drive and disk-group row shows a size: its pieces are copied, not
// run through the formatter.
void appendText(char* area, const char* text) {
    const size_t used = strnlen(area, kArea - 1);
    const size_t kept = strnlen(text, kArea - 1 - used);
    memcpy(area + used, text, kept);
    area[used + kept] = '\0';
}

// The float-to-unsigned conversion is only defined inside the U32 range.
float withinU32(float v) {
    if (!(v > 0.0f))  // negative or NaN
        return 0.0f;
    constexpr float kBelowTwoTo32 = 4294967040.0f;  // largest float under 2^32
    return v > kBelowTwoTo32 ? kBelowTwoTo32 : v;
}

// Steps of 1024 with whole-number shifts; the number goes to number, the step
// count is returned.
unsigned shiftedSize(U64 size, char* number) {
    unsigned u = 0;
    while (size > 1023) {
        ++u;
        if ((size >> 10) > 1023) {
            size >>= 10;
            continue;
        }
        GetValToString(static_cast<float>(size), number);
        break;
    }
    if (u == 0)
        snprintf(number, kArea, "%llu ", static_cast<unsigned long long>(size));
    return unitIndex(u);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The leading integer as atol reads it, wrapping to the low 64 bits instead of
// overflowing.
U64 leadingInteger(const char* text) {
    while (isBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    U64 value = 0;
    for (; isDigit(*text); ++text)
        value = value * 10 + static_cast<U64>(*text - '0');
    return negative ? 0 - value : value;
}

}  // namespace

int Convertitoa(U32 value, char* string) {
    snprintf(string, kArea, "%u", value);
    return 0;
}

U32 Calcstrlen(const char* text) {
    return static_cast<U32>(strlen(text));
}

int GetValToString(float Size, char* Str) {
    float v = withinU32(Size);
    U32 q = static_cast<U32>(v) >> 10;
    float r = v - static_cast<float>(q * 1024u);
    r = r * 1000.0f;
    r = r / 1024.0f;
    U32 f = static_cast<U32>(r);
    const char* pad = r < 10.0f ? "00" : (r < 100.0f ? "0" : "");
    // "%u.%s%u " of at most 12 characters, well inside the area.
    char text[24];
    char* at = std::to_chars(text, text + sizeof text, q).ptr;
    *at++ = '.';
    for (; *pad; ++pad)
        *at++ = *pad;
    at = std::to_chars(at, text + sizeof text, f).ptr;
    *at++ = ' ';
    memcpy(Str, text, static_cast<size_t>(at - text));
    Str[at - text] = '\0';
    return 0;
}

int ConvertSizetoUnits(U64 Size, char* SizenUnit) {
    float v = static_cast<float>(Size);
    unsigned u = 0;
    while (v >= 1024.0f) {
        ++u;
        if (v >= 1048576.0f) {
            v = v / 1024.0f;
            continue;
        }
        GetValToString(v, SizenUnit);
        break;
    }
    if (u == 0)
        snprintf(SizenUnit, kArea, "%u ", static_cast<U32>(Size));
    appendText(SizenUnit, kKbUnits[unitIndex(u)]);
    return 0;
}

int ConvertVdSizetoGiBUnits(U64 Size, char* SizenUnit) {
    unsigned u = shiftedSize(Size, SizenUnit);
    appendText(SizenUnit, kKibUnits[u]);
    return 0;
}

int CnvrtBlksToUnits(U64 Size, char* SizenUnit, char* szUnit) {
    unsigned u = shiftedSize(Size, SizenUnit);
    snprintf(szUnit, kArea, "%s", kKbUnits[u]);
    return 0;
}

int ConvertSizetoGibUnits(U64 rawSize, char* SizenUnit, int sectorSize) {
    // A drive that reports no block size has 512-byte blocks.
    if (sectorSize == 0)
        sectorSize = 512;
    const U64 sector = static_cast<U64>(sectorSize);
    const U64 decimalGb = sector * rawSize / 1000000000ull;

    U64 gb = 0;
    switch (rawSize) {
        case 71132960:
            gb = 36;
            break;
        case 143374738:
            gb = 72;
            break;
        case 286749488:
            gb = 146;
            break;
        case 585937500:
            gb = 300;
            break;
        case 0:
            gb = 0;
            break;
        default:
            if (rawSize > 15628053168ull || (sectorSize == 4096 && rawSize > 1953506646ull)) {
                gb = decimalGb;
            } else {
                // IDEMA: 50 GB at the base, then one GB per step.
                const U64 base = 50020540416ull / sector;
                const S32 step = 1000194048 / sectorSize;
                if (rawSize < base || step == 0)
                    gb = decimalGb;  // the rule does not reach below its base
                else
                    gb = (rawSize - base) / static_cast<U64>(step) + 50;
            }
            break;
    }

    float v = static_cast<float>(gb);
    unsigned u = 2;
    while (v >= 1000.0f) {
        ++u;
        v = v / 1000.0f;
    }
    snprintf(SizenUnit, kArea, "%.2f %s", static_cast<double>(v), kKbUnits[unitIndex(u)]);
    return 0;
}

int ConvertDecimaltoInt(const char* str, U64* IntSize, U32* Decimal) {
    *IntSize = leadingInteger(str);
    *Decimal = 0;
    const char* point = strchr(str, '.');
    if (!point)
        return 0;
    // Thousandths: digits past the third are below the resolution and dropped.
    const char* fraction = point + 1;
    U32 d = 0;
    unsigned digits = 0;
    while (digits < 3 && isDigit(fraction[digits])) {
        d = d * 10 + static_cast<U32>(fraction[digits] - '0');
        ++digits;
    }
    if (d == 0)
        return 0;
    *Decimal = digits == 1 ? d * 100 : (digits == 2 ? d * 10 : d);
    return 0;
}

int ConvertSztoBlocks(U16 Tid, U64 IntSize, U32 Decimal, bool dec, U64* Value) {
    U32 perUnit = 0;
    switch (Tid) {
        case SZ_KB:
            perUnit = 2;
            break;
        case SZ_MB:
            perUnit = 2048;
            break;
        case SZ_GB:
            perUnit = 2097152;
            break;
        case SZ_TB: {
            const U64 tb = 2147483648ull;
            U64 value = IntSize * tb;
            if (dec)
                value += static_cast<U64>(Decimal) * tb / 1000;
            *Value = value;
            return 0;
        }
        default:
            return 0;
    }
    U64 value = IntSize * perUnit;
    if (dec)
        value += static_cast<U32>(Decimal * perUnit) / 1000;
    *Value = value;
    return 0;
}
