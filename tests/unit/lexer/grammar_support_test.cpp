/*
 * Exercises the helpers behind the grammar: turning a size text into a block count, formatting
 * integers and printing the error message. The conversion tests compare with fixed counts, on both
 * sides of the 64-bit limit. The error tests capture standard output; one of them first runs a
 * real scanner up to an unknown word and keeps it alive until the message has been captured.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/TknZer/GrammarSupport.h"
#include "tests/unit/lexer/LexerTestSupport.h"

namespace {

struct SizeCase {
    const char* size;
    int unit;
    const char* blocks;
};

class SizeConvert : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeConvert, GivesBlocks) {
    const SizeCase& c = GetParam();
    // The added 1 copies the terminator too, so the vector holds a complete C string.
    std::vector<char> text(c.size, c.size + std::strlen(c.size) + 1);
    EXPECT_STREQ(sizeConvert(text.data(), c.unit), c.blocks) << c.size;
    EXPECT_STREQ(text.data(), c.size) << "the caller's text stays";
}

// There are two blocks to a KB, and a remainder is cut, not rounded: 1.5 MB is 1.5 * 2048 = 3072,
// while 1.999 GB is 1.999 * 2097152 = 4192206.8 and gives 4192206. With TOKEN_NUMBER as the unit
// the size counts as MB, so 2 gives 4096.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeConvert,
    ::testing::Values(SizeCase{"1.5", TOKEN_SZ_MB, "3072"}, SizeCase{"1.5", TOKEN_SZ_GB, "3145728"},
                      SizeCase{"100", TOKEN_SZ_KB, "200"}, SizeCase{".5", TOKEN_SZ_MB, "1024"},
                      SizeCase{"1.001", TOKEN_SZ_KB, "2"}, SizeCase{"2", TOKEN_NUMBER, "4096"},
                      SizeCase{"1.25", TOKEN_SZ_TB, "2684354560"},
                      SizeCase{"3", TOKEN_SZ_TB, "6442450944"},
                      SizeCase{"1.999", TOKEN_SZ_GB, "4192206"},
                      SizeCase{"1.05", TOKEN_SZ_MB, "2150"}));

// The block count is 64 bits: the largest size of each unit that fits is
// given whole, the next is refused (null), never wrapped into a small one.
TEST(SizeConvert, ABlockCountPast64BitsIsRefused) {
    // For KB the limit falls between the first two rows: 9223372036854775807.5 * 2 is 2^64 - 1 and
    // fits, while 9223372036854775808 * 2 is 2^64 and does not.
    const struct {
        const char* size;
        int unit;
        const char* blocks;  // null: refused
    } cases[] = {
        {"9223372036854775807.5", TOKEN_SZ_KB, "18446744073709551615"},
        {"9223372036854775808", TOKEN_SZ_KB, nullptr},
        {"9007199254740991.999", TOKEN_SZ_MB, "18446744073709551613"},
        {"9007199254740992", TOKEN_SZ_MB, nullptr},
        {"9007199254740993.0", TOKEN_SZ_MB, nullptr},
        {"8796093022207.9", TOKEN_SZ_GB, "18446744073709341900"},
        {"8796093022208", TOKEN_SZ_GB, nullptr},
        {"8589934591.5", TOKEN_SZ_TB, "18446744072635809792"},
        {"8589934592", TOKEN_SZ_TB, nullptr},
        {"99999999999999999999999.5", TOKEN_SZ_KB, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<char> text(c.size, c.size + std::strlen(c.size) + 1);
        const char* got = sizeConvert(text.data(), c.unit);
        if (c.blocks)
            EXPECT_STREQ(got, c.blocks) << c.size;
        else
            EXPECT_EQ(got, nullptr) << c.size;
    }
}

TEST(SizeConvertFraction, TrailingZeroChangesNothing) {
    for (int unit : {TOKEN_SZ_KB, TOKEN_SZ_MB, TOKEN_SZ_GB, TOKEN_SZ_TB, TOKEN_ALL}) {
        char a[] = "1.10";
        char b[] = "1.1";
        // Copied into a string at once, so the second call cannot change the value being compared.
        const std::string first = sizeConvert(a, unit);
        EXPECT_EQ(first, sizeConvert(b, unit)) << unit;
    }
}

TEST(Tostr, SharedBufferHoldsTheLatestValue) {
    char* first = tostr(-5);
    EXPECT_STREQ(first, "-5");
    char* second = tostr(2147483647);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "2147483647");
    char own[12];
    // Written as a subtraction because 2147483648 does not fit an int. The result has 11
    // characters, which with the terminator fills the buffer exactly.
    EXPECT_EQ(tostr(-2147483647 - 1, own), own);
    EXPECT_STREQ(own, "-2147483648");
    EXPECT_STREQ(tostr(7), "7");
}

class MwError : public lexertest::ScreenOnly {};

TEST_F(MwError, TextIsFramedByNewlines) {
    lexertest::FdCapture out(1);
    mwerror(nullptr, "syntax error, unexpected TOKEN_UNKNOWN");
    EXPECT_EQ(out.finish(), "\nsyntax error, unexpected TOKEN_UNKNOWN\n\n");
}

TEST_F(MwError, NoTextNamesTheCurrentToken) {
    char text[] = "/ c 0 shwo";
    _gbIsMWCli = true;
    initializeLex(text);
    void* scanner = nullptr;
    ASSERT_EQ(yylex_init(&scanner), 0);
    int id = 0;
    do {
        char* value = nullptr;
        id = yylex(&value, scanner);
        // Token texts belong to the scanner for the rest of the process.
    } while (id != 0 && id != TOKEN_UNKNOWN);
    // The loop also stops at the end of the input, so this makes sure it stopped on the misspelt
    // word.
    ASSERT_EQ(id, TOKEN_UNKNOWN);

    lexertest::FdCapture out(1);
    mwerror(scanner, nullptr);
    EXPECT_EQ(out.finish(),
              "\n\rInvalid input at or near token shwo" + std::string(43, ' ') + "\n");
    yylex_destroy(scanner);
    lexertest::freeTokenList();
}

}  // namespace
