/*
 * Follows the scanner's process-wide state across passes and checks what it does at the edges of
 * its input. scanPass keeps the state an earlier pass left, while scanFresh resets it first, and
 * the carry-over tests depend on that difference. Other tests compare the tokens returned with
 * those stored in the list, try very long words and a full list, and call the input and trimming
 * helpers directly. Tests that drive the scanner by hand free the token list themselves.
 */
#include <string>

#include <gtest/gtest.h>

#include "tests/unit/lexer/LexerTestSupport.h"

namespace {

using lexertest::scanFresh;
using lexertest::scanPass;
using lexertest::show;
using lexertest::TokenTexts;

// The inherited set-up and tear-down both reset the scanner state, so the order of the tests does
// not matter.
class ScannerState : public lexertest::ScreenOnly {};

// The older-syntax grammar reads one word and fails; the object-path pass
// then sees the keyword context that word left.
TEST_F(ScannerState, FirstWordContextCarriesIntoTheObjectPathPass) {
    // The limit of 1 stops after "v", before "show" could be scanned and change the context again.
    lexertest::Scan legacy = scanPass("v show", false, 1);
    ASSERT_EQ(legacy.returned, (TokenTexts{{TOKEN_APPVERSION, "v"}}));
    // No reset comes before this pass. The first "v" left a non-zero context, so this "v" is
    // looked up as a later word and becomes TOKEN_OBJ_VD.
    lexertest::Scan objectPath = scanPass("v show", true);
    EXPECT_EQ(objectPath.returned, (TokenTexts{{TOKEN_OBJ_VD, "v"}, {TOKEN_SHOW, "show"}}))
        << show(objectPath.returned);

    // After a reset the same text starts in context 0, and "v" is a first word again:
    // TOKEN_CLIVERSION.
    lexertest::Scan fresh = scanFresh("v show", true);
    EXPECT_EQ(fresh.returned.front(), (std::pair<int, std::string>{TOKEN_CLIVERSION, "v"}));
}

TEST_F(ScannerState, RawArmingFlagCarriesIntoTheObjectPathPass) {
    // The baseline: without the earlier word, "abc" after "offset" is looked up as a keyword and
    // found unknown.
    const TokenTexts unarmed = {
        {TOKEN_SHOW, "show"}, {TOKEN_OFFSET, "offset"}, {TOKEN_UNKNOWN, "abc"}};
    EXPECT_EQ(scanFresh("show offset abc", true).returned, unarmed);

    // Clears what the baseline pass left, so that "cfgforeign" alone accounts for the different
    // result below.
    resetLexerState();
    scanPass("cfgforeign", false, 1);
    lexertest::Scan armed = scanPass("show offset abc", true);
    // The flag is not used up by "show": it takes effect after "offset", where "abc" now comes
    // back as a plain value.
    EXPECT_EQ(armed.returned, (TokenTexts{{TOKEN_SHOW, "show"},
                                          {TOKEN_OFFSET, "offset"},
                                          {TOKEN_ALPHANUM_CONSTANT, "abc"}}))
        << show(armed.returned);
}

// A character that no rule takes reaches the grammar as an unknown token, one
// per byte, in both passes: the grammar then rejects the text instead of the
// character being dropped and the rest obeyed. Nothing is appended to the
// list and nothing printed.
TEST_F(ScannerState, UnmatchedCharactersAreUnknownTokens) {
    // Returned and listed tokens are kept apart because they may differ: in "show | all" the bar
    // is handed to the grammar but is missing from the list.
    struct Case {
        const char* text;
        bool objectPath;
        TokenTexts returned;
        TokenTexts listed;
    } cases[] = {
        {"show | all",
         true,
         {{TOKEN_SHOW, "show"}, {TOKEN_UNKNOWN, "|"}, {TOKEN_ALL, "all"}},
         {{TOKEN_SHOW, "show"}, {TOKEN_ALL, "all"}}},
        {"show -", true, {{TOKEN_SHOW, "show"}, {TOKEN_UNKNOWN, "-"}}, {{TOKEN_SHOW, "show"}}},
        {"show \x01 all",
         false,
         {{TOKEN_SHOW, "show"}, {TOKEN_UNKNOWN, "\x01"}, {TOKEN_ALL, "all"}},
         {{TOKEN_SHOW, "show"}, {TOKEN_ALL, "all"}}},
        {"show all\x7f",
         true,
         {{TOKEN_SHOW, "show"}, {TOKEN_ALL, "all"}, {TOKEN_UNKNOWN, "\x7f"}},
         {{TOKEN_SHOW, "show"}, {TOKEN_ALL, "all"}}},
        // A letter of two bytes gives two unknown tokens.
        {"show \xc3\xa9",
         true,
         {{TOKEN_SHOW, "show"}, {TOKEN_UNKNOWN, "\xc3"}, {TOKEN_UNKNOWN, "\xa9"}},
         {{TOKEN_SHOW, "show"}}},
        {"show 1\xff",
         true,
         {{TOKEN_SHOW, "show"}, {TOKEN_NUMBER, "1"}, {TOKEN_UNKNOWN, "\xff"}},
         {{TOKEN_SHOW, "show"}, {TOKEN_NUMBER, "1"}}},
        // Only spaces and tabs are blanks: a carriage return or a newline is
        // a character of its own, wherever it stands, in a word or a value.
        {"\r/ c 0 show",
         true,
         {{TOKEN_UNKNOWN, "\r"}, {TOKEN_SLASH, "/"}, {TOKEN_OBJ_CONTROLLER, "c"}, {TOKEN_NUMBER, "0"},
          {TOKEN_SHOW, "show"}},
         {{TOKEN_SLASH, "/"}, {TOKEN_OBJ_CONTROLLER, "c"}, {TOKEN_NUMBER, "0"}, {TOKEN_SHOW, "show"}}},
        {"/ c 0 show\n",
         true,
         {{TOKEN_SLASH, "/"}, {TOKEN_OBJ_CONTROLLER, "c"}, {TOKEN_NUMBER, "0"}, {TOKEN_SHOW, "show"},
          {TOKEN_UNKNOWN, "\n"}},
         {{TOKEN_SLASH, "/"}, {TOKEN_OBJ_CONTROLLER, "c"}, {TOKEN_NUMBER, "0"}, {TOKEN_SHOW, "show"}}},
        {"/ c 0\n show ",
         true,
         {{TOKEN_SLASH, "/"}, {TOKEN_OBJ_CONTROLLER, "c"}, {TOKEN_NUMBER, "0"}, {TOKEN_UNKNOWN, "\n"},
          {TOKEN_SHOW, "show"}},
         {{TOKEN_SLASH, "/"}, {TOKEN_OBJ_CONTROLLER, "c"}, {TOKEN_NUMBER, "0"}, {TOKEN_SHOW, "show"}}},
        {"/\r c 0 show ",
         true,
         {{TOKEN_SLASH, "/"}, {TOKEN_UNKNOWN, "\r"}, {TOKEN_OBJ_CONTROLLER, "c"}, {TOKEN_NUMBER, "0"},
          {TOKEN_SHOW, "show"}},
         {{TOKEN_SLASH, "/"}, {TOKEN_OBJ_CONTROLLER, "c"}, {TOKEN_NUMBER, "0"}, {TOKEN_SHOW, "show"}}},
        {"set name=nl\n",
         true,
         {{TOKEN_SET, "set"}, {TOKEN_NAME, "name"}, {TOKEN_EQUAL, "="}, {TOKEN_ALPHANUM_CONSTANT, "nl"},
          {TOKEN_UNKNOWN, "\n"}},
         {{TOKEN_SET, "set"}, {TOKEN_NAME, "name"}, {TOKEN_EQUAL, "="}, {TOKEN_ALPHANUM_CONSTANT, "nl"}}},
        {"set name=nl\r",
         true,
         {{TOKEN_SET, "set"}, {TOKEN_NAME, "name"}, {TOKEN_EQUAL, "="}, {TOKEN_ALPHANUM_CONSTANT, "nl"},
          {TOKEN_UNKNOWN, "\r"}},
         {{TOKEN_SET, "set"}, {TOKEN_NAME, "name"}, {TOKEN_EQUAL, "="}, {TOKEN_ALPHANUM_CONSTANT, "nl"}}},
        // No quoted text holds one: the quotes are then stray characters.
        {"show \"a\nb\"",
         true,
         {{TOKEN_SHOW, "show"}, {TOKEN_UNKNOWN, "\""}, {TOKEN_UNKNOWN, "a"}, {TOKEN_UNKNOWN, "\n"},
          {TOKEN_UNKNOWN, "b"}, {TOKEN_UNKNOWN, "\""}},
         {{TOKEN_SHOW, "show"}, {TOKEN_NEGATIVE_NUMBER, "\""}, {TOKEN_NEGATIVE_NUMBER, "\""}}},
        // A newline inside a free-text value.
        {"legacy\nabc",
         true,
         {{TOKEN_LEGACY, "legacy"}, {TOKEN_UNKNOWN, "\n"}, {TOKEN_ALPHANUM_CONSTANT, "abc"}},
         {{TOKEN_LEGACY, "legacy"}, {TOKEN_ALPHANUM_CONSTANT, "abc"}}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh state, or the keyword context left by one text would change the
        // ids of the next.
        lexertest::Scan scan = scanFresh(c.text, c.objectPath);
        EXPECT_EQ(scan.returned, c.returned) << c.text << ": " << show(scan.returned);
        EXPECT_EQ(scan.listed, c.listed) << c.text << ": " << show(scan.listed);
        EXPECT_EQ(scan.out, "") << c.text;
        EXPECT_EQ(scan.err, "") << c.text;
    }
}

// Whatever the length of a word or value, the scanner hands it on whole.
TEST_F(ScannerState, LongWordsAndValuesComeThroughWhole) {
    // Far longer than a usual scan buffer, so the text has to survive the buffer growing or being
    // refilled in the middle of a word.
    const std::string word(100000, 'q');
    lexertest::Scan first = scanFresh(word + " show", true);
    EXPECT_EQ(first.returned, (TokenTexts{{TOKEN_UNKNOWN, word}, {TOKEN_SHOW, "show"}}));

    const std::string value(100000, 'x');
    lexertest::Scan raw = scanFresh("set name=" + value + " all", true);
    // The five tokens are set, name, the equals sign, the value and all, which puts the value at
    // index 3. The size is asserted first because the lines below index without a check.
    ASSERT_EQ(raw.returned.size(), 5u);
    EXPECT_EQ(raw.returned[3], (std::pair<int, std::string>{TOKEN_ALPHANUM_CONSTANT, value}));
    EXPECT_EQ(raw.listed[3], (std::pair<int, std::string>{TOKEN_ALPHANUM_CONSTANT, value}));

    // The expected text is the value alone: the quotes are removed before it is handed on.
    lexertest::Scan quoted = scanFresh("show \"" + value + "\"", true);
    EXPECT_EQ(quoted.returned.back(),
              (std::pair<int, std::string>{TOKEN_ALPHANUM_CONSTANT, value}));

    // A number this long does not fit an int. It comes back as an unknown token with no text
    // stored, which the support code shows as kNoText.
    const std::string digits(5000, '9');
    EXPECT_EQ(scanFresh("show " + digits, true).returned.back(),
              (std::pair<int, std::string>{TOKEN_UNKNOWN, lexertest::kNoText}));
}

// The text has 70001 words and the list takes 65535, the largest count a 16-bit counter can hold.
// The next word gives TOKEN_LEX_ERROR, and the words after it are not scanned. This test drives
// the scanner by hand because it needs to call it again after the error.
TEST_F(ScannerState, FullTokenListIsReportedOnceAndEndsTheInput) {
    std::string text = "show";
    for (int i = 0; i < 70000; ++i)
        text += " all";
    // The scanner reads this buffer in place of a file, so it must outlive the last yylex call.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    _gbIsMWCli = true;
    initializeLex(buffer.data());
    void* scanner = nullptr;
    ASSERT_EQ(yylex_init(&scanner), 0);

    lexertest::FdCapture out(1);
    int accepted = 0;
    int last = 0;
    // Leaves on the first id that is not one of the two words, which covers both the error and an
    // unexpected end of input.
    for (;;) {
        char* value = nullptr;
        last = yylex(&value, scanner);
        // Token texts belong to the scanner for the rest of the process.
        if (last != TOKEN_SHOW && last != TOKEN_ALL)
            break;
        ++accepted;
    }
    // Two more calls show that the end of input is lasting and that the message is not printed
    // again; the capture stays open across them.
    char* value = nullptr;
    const int after = yylex(&value, scanner);
    const int afterThat = yylex(&value, scanner);
    const std::string printed = out.finish();
    yylex_destroy(scanner);

    EXPECT_EQ(accepted, 65535);
    EXPECT_EQ(last, TOKEN_LEX_ERROR);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(afterThat, 0);
    EXPECT_EQ(gLexTokenListPtr->getCount(), 65535);
    EXPECT_EQ(printed, "\nToo many words in the command: at most 65535 are accepted\n\n");
    lexertest::freeTokenList();

    // The next pass starts with room again.
    lexertest::Scan next = scanFresh("show all", true);
    EXPECT_EQ(next.returned, (TokenTexts{{TOKEN_SHOW, "show"}, {TOKEN_ALL, "all"}}));
}

// Six characters read four at a time give 4, then 2, then 0. The zero is how the scanner learns
// that the text is used up.
TEST_F(ScannerState, InputIsReadInChunksOfTheAskedSize) {
    char text[] = "abcdef";
    initializeLex(text);
    // Reading raw input needs only the text, so the list made by initializeLex is freed at once.
    lexertest::freeTokenList();
    char chunk[4] = {};
    EXPECT_EQ(parser_input(chunk, 4), 4);
    EXPECT_EQ(std::string(chunk, 4), "abcd");
    EXPECT_EQ(parser_input(chunk, 4), 2);
    EXPECT_EQ(std::string(chunk, 2), "ef");
    EXPECT_EQ(parser_input(chunk, 4), 0);
    // For a flex scanner, 1 means that no further input follows.
    EXPECT_EQ(yywrap(nullptr), 1);
}

TEST_F(ScannerState, InitializeLexLeavesThePreviousListToItsOwner) {
    char text[] = "show";
    initializeLex(text);
    TokenList* first = gLexTokenListPtr;
    initializeLex(text);
    // The first list is still allocated here, so a new list cannot have the same address by
    // chance.
    EXPECT_NE(gLexTokenListPtr, first);
    EXPECT_EQ(gLexTokenListPtr->getCount(), 0);
    // The global pointer no longer refers to this list, so freeTokenList would not reach it.
    delete first;
    lexertest::freeTokenList();
}

TEST(TrimHelpers, WorkInPlace) {
    char both[] = " \t a b \t ";
    // Getting the same address back shows that ltrim moves the text to the front of the buffer
    // instead of returning a pointer further in.
    EXPECT_EQ(rtrim(ltrim(both)), both);
    EXPECT_STREQ(both, "a b");
    char dash[] = "-x";
    EXPECT_STREQ(skip_command_option_prefix(dash), "x");
    char plain[] = "x";
    EXPECT_EQ(skip_command_option_prefix(plain), plain);
    char blanks[] = "   ";
    EXPECT_STREQ(ltrim(blanks), "");
}

}  // namespace
