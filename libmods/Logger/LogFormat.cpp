#include "libmods/Logger/LogFormat.h"

#include <cstdio>
#include <cstring>

namespace {

enum class Length { None, Hh, H, L, Ll, Z };

// One conversion of the format, as far as this file takes it.
struct Spec {
    bool zeroPad = false;
    unsigned width = 0;
    Length length = Length::None;
    char conversion = 0;
};

// Reads the conversion after a '%' at `at`; false for anything this file
// leaves to the C library. `at` then stands on the conversion character.
bool readSpec(const char*& at, Spec& spec) {
    // Most conversions of the log are bare ones: nothing to parse before them.
    switch (*at) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'c':
        case 's':
        case '%':
            spec.conversion = *at;
            return true;
        default:
            break;
    }
    if (*at == '0') {
        spec.zeroPad = true;
        ++at;
    }
    while (*at >= '0' && *at <= '9') {
        spec.width = spec.width * 10 + static_cast<unsigned>(*at - '0');
        if (spec.width > 64)
            return false;
        ++at;
    }
    if (at[0] == 'h' && at[1] == 'h') {
        spec.length = Length::Hh;
        at += 2;
    } else if (at[0] == 'h') {
        spec.length = Length::H;
        ++at;
    } else if (at[0] == 'l' && at[1] == 'l') {
        spec.length = Length::Ll;
        at += 2;
    } else if (at[0] == 'l') {
        spec.length = Length::L;
        ++at;
    } else if (at[0] == 'z') {
        spec.length = Length::Z;
        ++at;
    }
    spec.conversion = *at;
    switch (spec.conversion) {
        case 'd':
        case 'i':
            // Signed values take no padding here: its sign rules stay the
            // C library's.
            return spec.width == 0 && !spec.zeroPad;
        case 'u':
        case 'x':
        case 'X':
            return spec.zeroPad || spec.width == 0;
        case 'c':
        case 's':
        case '%':
            return spec.width == 0 && !spec.zeroPad && spec.length == Length::None;
        default:
            return false;
    }
}

// Appends to the caller's area while counting every character, as vsnprintf
// counts the ones it could not store.
class Output {
  public:
    Output(char* out, std::size_t size) : out_(out), room_(size - 1) {}
    void put(char c) {
        if (used_ < room_) {
            if (c == '\0' && !sawNul_) {
                sawNul_ = true;
                firstNul_ = used_;
            }
            out_[used_++] = c;
        }
        ++total_;
    }
    // `text` holds no NUL: literal runs and %s texts end at their first one.
    void put(const char* text, std::size_t n) {
        const std::size_t kept = used_ + n <= room_ ? n : room_ - used_;
        // Most runs between conversions and most numbers are a few
        // characters, for which the call of memcpy costs more than the copy:
        // two copies of a fixed size that overlap in the middle are a few
        // moves. (A loop of bytes would be made a call of memcpy again.)
        char* to = out_ + used_;
        if (kept > 32)
            std::memcpy(to, text, kept);
        else if (kept >= 16)
            copyEnds<16>(to, text, kept);
        else if (kept >= 8)
            copyEnds<8>(to, text, kept);
        else if (kept >= 4)
            copyEnds<4>(to, text, kept);
        else if (kept >= 2)
            copyEnds<2>(to, text, kept);
        else if (kept == 1)
            *to = *text;
        used_ += kept;
        total_ += n;
    }
    int finish() {
        out_[used_] = '\0';
        return static_cast<int>(total_);
    }
    std::size_t stored() const { return sawNul_ ? firstNul_ : used_; }

  private:
    // The n characters (N <= n <= 2 N) as their first N and their last N.
    template <std::size_t N>
    static void copyEnds(char* to, const char* from, std::size_t n) {
        std::memcpy(to, from, N);
        std::memcpy(to + n - N, from + n - N, N);
    }

    char* out_;
    std::size_t room_;
    std::size_t used_ = 0;
    std::size_t total_ = 0;
    bool sawNul_ = false;
    std::size_t firstNul_ = 0;
};

// Digits are made right to left in a small area and copied at once; decimal
// and hexadecimal each have their own divisor, which the compiler turns into
// a multiplication or a shift instead of a division by a variable base. One
// caller for every number, so that it is made in line.
void putNumber(Output& out, unsigned long long value, char conversion, unsigned width) {
    // Most numbers of the log are counts, states and flags of one digit.
    if (value < 10 && width <= 1) {
        out.put(static_cast<char>('0' + value));
        return;
    }
    char text[24];
    char* at = text + sizeof text;
    if (conversion == 'x' || conversion == 'X') {
        const char* digits = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
            *--at = digits[value & 0xF];
            value >>= 4;
        } while (value != 0);
    } else {
        do {
            *--at = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
    }
    const std::size_t n = static_cast<std::size_t>(text + sizeof text - at);
    for (std::size_t pad = n; pad < width; ++pad)
        out.put('0');
    out.put(at, n);
}

unsigned long long unsignedArg(Length length, va_list& args) {
    switch (length) {
        case Length::Hh:
            return static_cast<unsigned char>(va_arg(args, unsigned));
        case Length::H:
            return static_cast<unsigned short>(va_arg(args, unsigned));
        case Length::L:
            return va_arg(args, unsigned long);
        case Length::Ll:
            return va_arg(args, unsigned long long);
        case Length::Z:
            return va_arg(args, std::size_t);
        case Length::None:
            break;
    }
    return va_arg(args, unsigned);
}

long long signedArg(Length length, va_list& args) {
    switch (length) {
        case Length::Hh:
            return static_cast<signed char>(va_arg(args, int));
        case Length::H:
            return static_cast<short>(va_arg(args, int));
        case Length::L:
            return va_arg(args, long);
        case Length::Ll:
            return va_arg(args, long long);
        case Length::Z:
            // %zd: the signed type of size_t's width.
            return static_cast<long long>(va_arg(args, std::size_t));
        case Length::None:
            break;
    }
    return va_arg(args, int);
}

}  // namespace

int formatLogMessage(char* out, std::size_t size, const char* format, va_list args) {
    std::size_t stored = 0;
    return formatLogMessage(out, size, format, args, &stored);
}

int formatLogMessage(char* out, std::size_t size, const char* format, va_list args,
                     std::size_t* stored) {
    // One pass: the arguments are taken from a copy, so a conversion left to
    // the C library starts it over on the untouched list.
    va_list rest;
    va_copy(rest, args);
    Output text(out, size);
    for (const char* at = format; *at; ++at) {
        if (*at != '%') {
            // One pass over the literal run, to the next conversion or the end.
            const char* next = ::strchrnul(at, '%');
            text.put(at, static_cast<std::size_t>(next - at));
            at = next - 1;
            continue;
        }
        ++at;
        Spec spec;
        if (!readSpec(at, spec)) {
            va_end(rest);
            const int n = std::vsnprintf(out, size, format, args);
            *stored = std::strlen(out);
            return n;
        }
        switch (spec.conversion) {
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X': {
                unsigned long long value = 0;
                if (spec.conversion == 'd' || spec.conversion == 'i') {
                    const long long number = signedArg(spec.length, rest);
                    if (number < 0)
                        text.put('-');
                    value = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                       : static_cast<unsigned long long>(number);
                } else {
                    value = unsignedArg(spec.length, rest);
                }
                // Signed conversions never carry a width here (readSpec).
                putNumber(text, value, spec.conversion, spec.width);
                break;
            }
            case 'c':
                text.put(static_cast<char>(va_arg(rest, int)));
                break;
            case 's': {
                const char* value = va_arg(rest, const char*);
                if (!value)
                    value = "(null)";
                text.put(value, std::strlen(value));
                break;
            }
            default:  // '%'
                text.put('%');
                break;
        }
    }
    va_end(rest);
    const int n = text.finish();
    *stored = text.stored();
    return n;
}
