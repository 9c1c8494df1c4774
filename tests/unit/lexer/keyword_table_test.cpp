/*
 * Pins down the two keyword tables and the lookup that searches them. Sampled rows fix positions
 * and contents, a sweep over both tables checks the context values, and the parameterised cases
 * run the lookup itself. The process-wide _gbIsMWCli flag selects the table, so tests that set it
 * put it back to false. A row's context says where its word is accepted, and its new context is
 * what the next word is looked up in.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/ReserveWords.h"
#include "cli/TknZer/TokenIds.h"

namespace {

struct KnownRow {
    std::size_t index;
    U16 context;
    const char* word;
    int id;
    U16 newContext;
};

// The row index is added to each message, since one loop checks many rows and the values alone
// would not tell which one failed.
void expectRow(const reserve_word_list_tag* table, const KnownRow& k) {
    const reserve_word_list_tag& row = table[k.index];
    EXPECT_EQ(row.command_context, k.context) << k.index;
    EXPECT_STREQ(row.reserve_word, k.word) << k.index;
    EXPECT_EQ(row.id, k.id) << k.index;
    EXPECT_EQ(row.new_command_context, k.newContext) << k.index;
}

TEST(KeywordTables, ObjectPathTableRows) {
    // The count is asserted first because the rows below are reached by index, up to the last one,
    // 681; a shorter table would be read past its end.
    ASSERT_EQ(reserve_word_list_mwcli_count, 682u);
    const KnownRow known[] = {
        {0, 0, "V", TOKEN_CLIVERSION, 0xFFFF},
        {7, 0, "ADPCOUNT", TOKEN_ADPCOUNT, 0xFF21},
        {15, 0xFFFF, "PAGETYPE", TOKEN_PAGETYPE, 2},
        {109, 0xFFFF, "STARTTIME", TOKEN_STARTTIME, 0xFFFF},
        {172, 0xFFFF, "NAMES", TOKEN_NAME, 2},
        {500, 0xFFFF, "\\", TOKEN_SLASH, 0xFFFF},
        {681, 0xFFFF, "UEFIDRIVERLOGS", TOKEN_UEFIDRIVERLOGS, 0xFFFF},
    };
    for (const KnownRow& k : known)
        expectRow(reserve_word_list_mwcli, k);
}

TEST(KeywordTables, OlderSyntaxTableRows) {
    ASSERT_EQ(reserve_word_list_cli_count, 251u);
    const KnownRow known[] = {
        {1, 0, "PDDFFDIAG", TOKEN_PDDFFDIAG, 0xFFFF},
        {75, 0xFFFF, "LEGACY", TOKEN_LEGACY, 2},
        {250, 0xFFFF, "FWTYPE", TOKEN_FWTYPE, 0xFFFF},
    };
    for (const KnownRow& k : known)
        expectRow(reserve_word_list_cli, k);
    // First words of the older syntax leave contexts of their own.
    const struct {
        std::size_t index;
        const char* word;
        int id;
    } firstWords[] = {{0, "FILECFGDSPLY", TOKEN_FILECFGDSPLY}, {44, "V", TOKEN_APPVERSION}};
    // The new contexts of these rows are checked only for being neither 0 nor 0xFFFF, so their
    // exact values may change without breaking the test.
    for (const auto& f : firstWords) {
        const reserve_word_list_tag& row = reserve_word_list_cli[f.index];
        EXPECT_EQ(row.command_context, 0) << f.word;
        EXPECT_STREQ(row.reserve_word, f.word);
        EXPECT_EQ(row.id, f.id) << f.word;
        EXPECT_NE(row.new_command_context, 0) << f.word;
        EXPECT_NE(row.new_command_context, 0xFFFF) << f.word;
    }
}

// A known first word must leave a context other than 0, or the next word
// would be taken for a first word again.
TEST(KeywordTables, FirstWordRowsLeaveANonZeroContext) {
    const struct {
        const reserve_word_list_tag* rows;
        std::size_t count;
    } tables[] = {{reserve_word_list_mwcli, reserve_word_list_mwcli_count},
                  {reserve_word_list_cli, reserve_word_list_cli_count}};
    for (const auto& t : tables) {
        for (std::size_t i = 0; i < t.count; ++i) {
            EXPECT_NE(t.rows[i].new_command_context, 0) << t.rows[i].reserve_word;
            // Rows are either for a first word (0) or for later words (0xFFFF); no row names a
            // specific context such as 2 as its own.
            EXPECT_TRUE(t.rows[i].command_context == 0 || t.rows[i].command_context == 0xFFFF)
                << t.rows[i].reserve_word;
        }
    }
}

// One lookup: the table choice, context and word going in, the id and new context expected back.
struct LookupCase {
    bool objectPath;
    int context;
    const char* word;
    int id;
    int newContext;  // -1: left as it was
};

class KeywordLookup : public ::testing::TestWithParam<LookupCase> {
  protected:
    // The flag outlives the test, so a case that set it would otherwise steer later tests to the
    // object-path table.
    void TearDown() override { _gbIsMWCli = false; }
};

TEST_P(KeywordLookup, FirstFittingRowWins) {
    const LookupCase& c = GetParam();
    _gbIsMWCli = c.objectPath;
    int id = 0;
    // Starts at a value that is no context, so an unknown word can be seen to leave it untouched.
    int newContext = -1;
    // Deliberately holds no terminator: the lookup has to write one at the front, whether or not
    // the word is found.
    char text[1] = {'x'};
    validate_reserve_word(c.context, c.word, &id, text, &newContext);
    EXPECT_EQ(id, c.id) << c.word;
    EXPECT_EQ(newContext, c.newContext) << c.word;
    EXPECT_EQ(text[0], '\0');
}

// Context decides between rows with the same word: "v" is TOKEN_CLIVERSION in context 0 but
// TOKEN_OBJ_VD in 0xFFFF. Context 2 still finds "help", so 0xFFFF rows also serve other non-zero
// contexts. Letter case is ignored, but the whole word must match: "show " with its trailing blank
// is unknown.
INSTANTIATE_TEST_SUITE_P(
    Words, KeywordLookup,
    ::testing::Values(LookupCase{true, 0, "v", TOKEN_CLIVERSION, 0xFFFF},
                      LookupCase{true, 0xFFFF, "V", TOKEN_OBJ_VD, 0xFFFF},
                      LookupCase{true, 0, "adpcount", TOKEN_ADPCOUNT, 0xFF21},
                      LookupCase{true, 0xFFFF, "adpcount", TOKEN_UNKNOWN, -1},
                      LookupCase{true, 2, "help", TOKEN_HELP, 0xFFFF},
                      LookupCase{true, 0xFFFF, "vall", TOKEN_OBJ_VD_ALL, 0xFFFF},
                      LookupCase{true, 0xFFFF, "Disable", TOKEN_DISABLE, 0xFFFF},
                      LookupCase{true, 0xFFFF, "enable", TOKEN_MWENABLE, 0xFFFF},
                      LookupCase{true, 0xFFFF, "sTaRtTiMe", TOKEN_STARTTIME, 0xFFFF},
                      LookupCase{true, 0xFFFF, "logfile", TOKEN_SET_LOG_FILE_NAME, 2},
                      LookupCase{true, 0xFFFF, "IKX", TOKEN_IKX, 0xFFFF},
                      LookupCase{true, 0xFFFF, "page", TOKEN_PAGE, 0xFFFF},
                      LookupCase{true, 0xFFFF, "show ", TOKEN_UNKNOWN, -1},
                      LookupCase{true, 0xFFFF, "", TOKEN_UNKNOWN, -1},
                      LookupCase{false, 0, "v", TOKEN_APPVERSION,
                                 reserve_word_list_cli[44].new_command_context},
                      LookupCase{false, 0xFFFF, "v", TOKEN_UNKNOWN, -1},
                      LookupCase{false, 0xFFFF, "page", TOKEN_PAGEBRK, 0xFFFF},
                      LookupCase{false, 0xFFFF, "pleh", TOKEN_UNKNOWN, -1}));

TEST(KeywordLookupPointers, MissingOutParametersAreSkipped) {
    _gbIsMWCli = true;
    int id = 0;
    validate_reserve_word(0xFFFF, "show", &id, nullptr, nullptr);
    EXPECT_EQ(id, TOKEN_SHOW);
    // Nothing can be checked after this call; the test is that it returns with every out parameter
    // null.
    validate_reserve_word(0xFFFF, "show", nullptr, nullptr, nullptr);
    _gbIsMWCli = false;
}

}  // namespace
