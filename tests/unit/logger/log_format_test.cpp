// The debug log formats its messages itself for the conversions its lines
// use; text and count must be vsnprintf's, also when the area is too small.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "libmods/Logger/LogFormat.h"

namespace {

using Result = std::pair<std::string, int>;  // the bytes stored, the count

Result stored(const std::vector<char>& area, int n) {
    const std::size_t kept = n < 0 ? 0 : std::min<std::size_t>(n, area.size() - 1);
    return {std::string(area.data(), kept) + (area[kept] == '\0' ? "" : "<no NUL>"), n};
}

// Also holds the length the formatter reports for the stored text to the
// text's own: the log keeps a line by that length, so a %c of 0 must end it.
Result ours(std::size_t size, const char* format, ...) {
    std::vector<char> area(size, 'x');
    va_list args;
    va_start(args, format);
    std::size_t kept = 0;
    const int n = formatLogMessage(area.data(), size, format, args, &kept);
    va_end(args);
    EXPECT_EQ(kept, std::strlen(area.data())) << format << " in " << size;
    return stored(area, n);
}

Result libc(std::size_t size, const char* format, ...) {
    std::vector<char> area(size, 'x');
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(area.data(), size, format, args);
    va_end(args);
    return stored(area, n);
}

#define EXPECT_AS_LIBC(size, ...) \
    EXPECT_EQ(ours(size, __VA_ARGS__), libc(size, __VA_ARGS__)) << #__VA_ARGS__ << " in " << size

TEST(LogFormat, ConversionsOfTheLogAsTheCLibraryWritesThem) {
    for (std::size_t size : {std::size_t(2048), std::size_t(1), std::size_t(4), std::size_t(9)}) {
        EXPECT_AS_LIBC(size, "Entering %s", "AdapterDataOxu::getCtlrInfo");
        EXPECT_AS_LIBC(size, "no conversion at all");
        EXPECT_AS_LIBC(size, "%d|%d|%d|%i", 0, INT_MIN, INT_MAX, -5);
        EXPECT_AS_LIBC(size, "%u|%x|%X", UINT_MAX, 0xdeadbeefu, 0xABCu);
        EXPECT_AS_LIBC(size, "DCMD=%x mbox.w[0]=%x", 0x1010000u, 1u);
        EXPECT_AS_LIBC(size, "0x%08X|%02X|%02X|%08x|%0u", 0x1234u, 0x5u, 0x1FFu, 0u, 7u);
        EXPECT_AS_LIBC(size, "%llu|%llX|%llx", ULLONG_MAX, 0x1234567890ABCDEFull, 0xfull);
        EXPECT_AS_LIBC(size, "%ld|%lu|%lld", LONG_MIN, ULONG_MAX, LLONG_MIN);
        EXPECT_AS_LIBC(size, "%zu|%hhx|%hu|%hd|%hhd", std::size_t(12345), 0x1ff, 70000, 40000, 200);
        EXPECT_AS_LIBC(size, "[%c%c]", 'A', 0);
        EXPECT_AS_LIBC(size, "%s|%s", static_cast<const char*>(nullptr), "");
        EXPECT_AS_LIBC(size, "100%% of %d%%", 3);
        // What the log leaves to the C library.
        EXPECT_AS_LIBC(size, "%5d|%-4s|%.2f|%+d|%#x|%.3s", 3, "a", 1.5, 4, 0x10u, "abcdef");
        EXPECT_AS_LIBC(size, "%05d|%5u|%p", -42, 7u, static_cast<void*>(nullptr));
        EXPECT_AS_LIBC(size, "ends in %");
        // Left to it after conversions of its own: started over on the whole list.
        EXPECT_AS_LIBC(size, "%s=%d then %.2f and %x|%s", "key", 7, 2.25, 0xffu, "tail");
    }
}

// Runs of text and numbers are copied by their length (one character, up to
// 3, 7, 15, 32 and more): cut at every place of such a line, the text is still
// the C library's.
TEST(LogFormat, RunsOfEveryLengthCutAtEveryPlace) {
    for (std::size_t size = 1; size <= 80; ++size) {
        EXPECT_AS_LIBC(size, "a%dbc%udefg%xhijklmnop%Xqrstuvwxyzabcdefgh%llu.", 7, 42u, 0xbeefu,
                       0x12345678u, 18446744073709551615ull);
        EXPECT_AS_LIBC(size, "%s|%s|%s|%s|%s", "1", "123", "1234567", "1234567890123456",
                       "12345678901234567");
        EXPECT_AS_LIBC(size, "a run of thirty-two characters..%ca run of thirty-three characters..",
                       '|');
    }
}

}  // namespace
