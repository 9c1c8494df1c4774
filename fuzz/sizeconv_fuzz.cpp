// Typed size texts through the block-count helpers, and arbitrary numbers
// through the size-text helpers: nothing may overflow, misbehave or write a
// text of 40 characters or more.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libmods/PelUtil/StrUtil/SizeConv.h"

namespace {

// Drives the size helpers from two sides with the same input: once as typed text, once as raw
// numbers cut from its front. The text side parses to a whole part and thousandths, then converts
// these to blocks for each unit and checks the result. The number side gives each helper its own
// prefilled output area and aborts if the text is too long or anything behind its NUL has changed.
constexpr size_t kLimit = 40;  // the longest text, NUL included, is shorter

// An output area twice the limit, so an overlong text lands in checked bytes.
struct Area {
    char bytes[2 * kLimit];
    Area() { memset(bytes, 0x5A, sizeof(bytes)); }
    void check() const {
        // The bounded length keeps a text without a NUL from being read past the area: it counts
        // as 80 and fails the limit.
        size_t length = strnlen(bytes, sizeof(bytes));
        if (length >= kLimit)
            abort();
        // Only the text and its NUL may differ from the fill, so a stray write behind a short text
        // is caught too.
        for (size_t i = length + 1; i < sizeof(bytes); ++i) {
            if (bytes[i] != 0x5A)
                abort();
        }
    }
};

template <typename T>
T take(const uint8_t*& data, size_t& size) {
    // Zeroed first, so an input that runs out still gives a defined value: the missing bytes stay
    // 0.
    T value{};
    size_t n = size < sizeof(T) ? size : sizeof(T);
    memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void typedSize(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    U64 whole = 0;
    // Starts out of range, so a helper that reports success without setting it fails the check
    // below.
    U32 thousandths = 0xFFFFFFFF;
    if (ConvertDecimaltoInt(text.c_str(), &whole, &thousandths) != 0)
        abort();
    if (thousandths >= 1000)
        abort();
    // Both calls see the text only up to its first NUL, so a point behind an embedded NUL does not
    // count.
    if (!strchr(text.c_str(), '.') && thousandths != 0)
        abort();
    // Runs one step past SZ_TB on purpose: an unknown unit must still return 0 and leave the
    // output as it was.
    for (U16 unit = SZ_KB; unit <= SZ_TB + 1; ++unit) {
        for (bool dec : {false, true}) {
            U64 blocks = 0x0123456789ABCDEFull;
            if (ConvertSztoBlocks(unit, whole, thousandths, dec, &blocks) != 0)
                abort();
            if (unit > SZ_TB && blocks != 0x0123456789ABCDEFull)
                abort();
            if (unit <= SZ_TB && !dec) {
                // Blocks of 512 bytes per binary unit, indexed by the unit itself: 3 GB give 3 *
                // 2097152 = 6291456. Thousandths do not count here, and a huge product wraps
                // modulo 2^64 on this side.
                static const U64 perUnit[] = {2, 2048, 2097152, 2147483648ull};
                if (blocks != whole * perUnit[unit])
                    abort();
            }
        }
    }
}

void sizeTexts(const uint8_t* data, size_t size) {
    const U64 number = take<U64>(data, size);
    // Any int can come out, zero and negative sector sizes included.
    const int sector = take<int>(data, size);
    // Raw bits, so infinities and NaN reach GetValToString as well.
    const float value = take<float>(data, size);
    const U32 small = static_cast<U32>(number);
    {
        Area out;
        ConvertSizetoUnits(number, out.bytes);
        out.check();
    }
    {
        Area out;
        ConvertVdSizetoGiBUnits(number, out.bytes);
        out.check();
    }
    {
        Area digits, unit;
        CnvrtBlksToUnits(number, digits.bytes, unit.bytes);
        digits.check();
        unit.check();
    }
    {
        Area out;
        ConvertSizetoGibUnits(number, out.bytes, sector);
        out.check();
    }
    {
        Area out;
        GetValToString(value, out.bytes);
        out.check();
    }
    {
        Area out;
        Convertitoa(small, out.bytes);
        out.check();
        if (Calcstrlen(out.bytes) != strlen(out.bytes))
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both calls get the whole input: sizeTexts moves only its own copies of the pointer and size.
    typedSize(data, size);
    sizeTexts(data, size);
    return 0;
}
