// The parse driver and the frame of the object-path grammar: output options,
// page alone, the help-on-help fallback and the syntax-error wording.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/TknZer/TokenIds.h"
#include "cli/TknZer/Tokenizer.h"
#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

struct OptionCase {
    std::vector<std::string> args;
    int writer;
    unsigned pageSize;
    Attrs attrs;
};

// An output option standing first is a request for the help on help; the
// options after it are the frame's own.
TEST(GrammarFrame, OutputOptionStandingFirstAsksForHelpOnHelp) {
    const std::vector<OptionCase> cases = {
        {{"j", "nolog"}, 2, 0, {{TOKEN_HELP_HELP, "560"}, {TOKEN_NOLOG, ""}}},
        {{"nolog", "j"}, 1, 0, {{TOKEN_HELP_HELP, "560"}}},
        {{"logfile"}, 2, 0, {{TOKEN_HELP_HELP, "560"}}},
        {{"kxonly"}, 2, 0, {{TOKEN_HELP_HELP, "560"}}},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        std::string name = c.args[0];
        EXPECT_TRUE(p.ok) << name << p.messages;
        EXPECT_FALSE(p.dummy) << name;
        EXPECT_EQ(p.verb, TOKEN_HELP_MWCLI) << name;
        EXPECT_EQ(p.cpid, TOKEN_CPID_HELP) << name;
        EXPECT_EQ(p.writer, c.writer) << name;
        EXPECT_EQ(p.attrs, c.attrs) << name;
    }
}

TEST(GrammarFrame, OutputOptionsAfterACommand) {
    const std::vector<OptionCase> cases = {
        {{"/c0", "show", "logfile"}, 2, 0, {{TOKEN_LOG_FILE, "Velsas.log"}}},
        {{"/c0", "show", "logfile=out.txt", "nolog"},
         2,
         0,
         {{TOKEN_LOG_FILE, "out.txt"}, {TOKEN_NOLOG, ""}}},
        {{"/c0", "show", "page=25"}, 2, 25, {}},
        {{"/c0", "show", "page"}, 2, 20, {}},
        {{"/c0", "show", "J"}, 1, 0, {}},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        std::string name = c.args[2];
        EXPECT_TRUE(p.ok) << name << p.messages;
        EXPECT_EQ(p.writer, c.writer) << name;
        EXPECT_EQ(p.pageSize, c.pageSize) << name;
        Attrs tail(p.attrs.begin() + (p.attrs.empty() ? 0 : 1), p.attrs.end());
        EXPECT_EQ(tail, c.attrs) << name << ": after the controller attribute";
    }
}

TEST(GrammarFrame, PageAloneIsTheHelpOnHelp) {
    auto p = parseCommand({"page"});
    EXPECT_TRUE(p.ok);
    EXPECT_FALSE(p.dummy);
    EXPECT_EQ(p.verb, TOKEN_HELP_MWCLI);
    EXPECT_EQ(p.cpid, TOKEN_CPID_HELP);
    EXPECT_EQ(p.attrs, (Attrs{{TOKEN_HELP_HELP, "560"}}));
}

TEST(GrammarFrame, TwoOutputOptionsAreASyntaxError) {
    auto p = parseCommand({"/c0", "show", "j", "page"});
    EXPECT_TRUE(p.dummy);
    EXPECT_NE(p.messages.find("syntax error, unexpected TOKEN_PAGE"), std::string::npos)
        << p.messages;
}

TEST(GrammarFrame, UnknownWordFallsBackToHelpOnHelp) {
    auto p = parseCommand({"frobnicate"});
    EXPECT_TRUE(p.ok) << "the help on help always parses";
    EXPECT_TRUE(p.dummy);
    EXPECT_EQ(p.messages, printed("syntax error, unexpected TOKEN_UNKNOWN, expecting $end"));
    EXPECT_EQ(p.verb, TOKEN_HELP_MWCLI);
    EXPECT_EQ(p.cpid, TOKEN_CPID_HELP);
}

TEST(GrammarFrame, LoneVIsAnsweredWithTheHelpOnHelp) {
    auto p = parseCommand({" V"});
    EXPECT_TRUE(p.dummy);
    EXPECT_EQ(p.cpid, TOKEN_CPID_HELP);
}

TEST(GrammarFrame, NoArgumentsParseTheHelpOnHelp) {
    auto p = parseCommand({});
    EXPECT_EQ(p.text, "pleh ? ");
    EXPECT_TRUE(p.ok);
    EXPECT_FALSE(p.dummy);
    EXPECT_EQ(p.cpid, TOKEN_CPID_HELP);
}

TEST(Tokenizer, KeepsTheTokensOfTheParseAndLeavesTheCommand) {
    CmdObject command;
    KeyValuePairList* attrs = command.getAttributeList();
    {
        testsupport::parseCommand({});  // a fresh run's state
        Tokenizer tokenizer;
        std::string text = "j nolog ";
        TokenList* tokens = tokenizer.tokenize(text, &command);
        ASSERT_NE(tokens, nullptr);
        ASSERT_EQ(tokens->getCount(), 2);
        EXPECT_EQ(tokens->get(0)->getTokenId(), TOKEN_JSON);
        EXPECT_EQ(tokens->get(1)->getTokenId(), TOKEN_NOLOG);
    }
    EXPECT_EQ(attrs->getCount(), 2u) << "the attributes outlive the tokenizer";
}

TEST(Tokenizer, RefusesMoreThan65535Tokens) {
    // An enclosure list is the one path the grammar lets grow that long.
    std::string path = "/c0/e";
    for (int i = 0; i < 33000; ++i)
        path += "1,";
    path += "1";
    auto p = parseCommand({path, "show"});
    EXPECT_TRUE(p.dummy);
    EXPECT_NE(p.messages.find("65535"), std::string::npos) << p.messages.substr(0, 200);
}

}  // namespace
