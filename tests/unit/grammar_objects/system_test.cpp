// The system commands: the overview of all controllers, the trace dump, the
// UEFI driver logs and the OTC record, with their help requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/TknZer/TokenIds.h"
#include "tests/support/GrammarCorpus.h"
#include "tests/support/ParseCommand.h"

namespace {

using namespace grammarcorpus;
using testsupport::parseCommand;

struct SystemCase {
    std::vector<std::string> args;
    int verb;
    int cpid;
    Attrs attrs;
};

TEST(SystemCommands, FormsGiveVerbProcessorAndAttributes) {
    const std::vector<SystemCase> cases = {
        {{"show"}, TOKEN_SHOW, TOKEN_CPID_SYSTEM_SHOW, {}},
        {{"show", "file=sys.txt"},
         TOKEN_SHOW,
         TOKEN_CPID_SYSTEM_SHOW,
         {{TOKEN_FILEPATH, "sys.txt"}}},
        {{"show", "all"}, TOKEN_SHOW, TOKEN_CPID_SYSTEM_SHOW, {{TOKEN_ALL, ""}}},
        {{"SHOW", "CtrlCount"}, TOKEN_SHOW, TOKEN_CPID_SYSTEM_SHOW, {{TOKEN_CTRL_CNT, ""}}},
        {{"get", "rttdump"}, TOKEN_GET, TOKEN_CPID_SYSTEM_GET, {{TOKEN_RTTDUMP, ""}}},
        {{"get", "uefidriverlogs"},
         TOKEN_GET,
         TOKEN_CPID_SYSTEM_GET_DRVLOGS,
         {{TOKEN_UEFIDRIVERLOGS, ""}}},
        {{"get", "otc"}, TOKEN_GET, TOKEN_CPID_SYSTEM_GET, {{TOKEN_OTC, ""}}},
        {{"get", "otc", "folder=/tmp/x"},
         TOKEN_GET,
         TOKEN_CPID_SYSTEM_GET,
         {{TOKEN_FOLDER, "/tmp/x"}, {TOKEN_OTC, ""}}},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        const std::string name = joined(c.args);
        EXPECT_TRUE(p.ok) << name << p.messages;
        EXPECT_FALSE(p.dummy) << name;
        EXPECT_EQ(p.verb, c.verb) << name;
        EXPECT_EQ(p.cpid, c.cpid) << name;
        EXPECT_EQ(p.objType, 0) << name << ": no object path";
        EXPECT_EQ(p.attrs, c.attrs) << name << ": " << describe(p.attrs);
    }
}

TEST(SystemCommands, ShowAllTakesTheOutputOptions) {
    auto p = parseCommand({"show", "all", "j"});
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.writer, 1);
    EXPECT_EQ(p.attrs, (Attrs{{TOKEN_ALL, ""}}));
}

struct HelpCase {
    std::vector<std::string> args;
    std::vector<int> tags;
};

TEST(SystemCommands, HelpVariantsAskForTheirCommandsHelp) {
    const std::vector<HelpCase> cases = {
        {{"show", "file", "help"}, {TOKEN_FILEPATH, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
        {{"show", "file", "detailed", "help"},
         {TOKEN_TAG_SHOW, TOKEN_FILEPATH, TOKEN_TAG_DETAILED}},
        {{"show", "all", "help"}, {TOKEN_ALL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
        {{"show", "all", "verbose", "h"}, {TOKEN_ALL, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
        {{"show", "ctrlcount", "help"}, {TOKEN_CTRL_CNT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
        {{"show", "ctrlcount", "?"}, {TOKEN_CTRL_CNT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
        {{"show", "ctrlcount", "h"}, {TOKEN_CTRL_CNT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
        {{"show", "ctrlcount", "detailed", "help"},
         {TOKEN_CTRL_CNT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
        {{"get", "rttdump", "help"}, {TOKEN_TAG_GET, TOKEN_RTTDUMP, TOKEN_TAG_CMDSYTX}},
        {{"get", "rttdump", "detailed", "help"},
         {TOKEN_TAG_GET, TOKEN_TAG_DETAILED, TOKEN_RTTDUMP}},
        {{"get", "uefidriverlogs", "help"},
         {TOKEN_TAG_GET, TOKEN_UEFIDRIVERLOGS, TOKEN_TAG_CMDSYTX}},
        {{"get", "uefidriverlogs", "detailed", "?"},
         {TOKEN_TAG_GET, TOKEN_TAG_DETAILED, TOKEN_UEFIDRIVERLOGS}},
        {{"get", "otc", "help"}, {TOKEN_TAG_GET, TOKEN_OTC, TOKEN_TAG_CMDSYTX}},
        {{"get", "otc", "detailed", "help"}, {TOKEN_TAG_GET, TOKEN_TAG_DETAILED, TOKEN_OTC}},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        const std::string name = joined(c.args);
        EXPECT_TRUE(p.ok) << name << p.messages;
        EXPECT_FALSE(p.dummy) << name;
        EXPECT_EQ(p.verb, TOKEN_HELP_MWCLI) << name;
        EXPECT_EQ(p.cpid, TOKEN_CPID_HELP) << name;
        Attrs expected;
        for (int tag : c.tags)
            expected.emplace_back(TOKEN_HELP_TAG, std::to_string(tag));
        EXPECT_EQ(p.attrs, expected) << name << ": " << describe(p.attrs);
    }
}

TEST(SystemCommands, WrongWordsAreSyntaxErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"get"},
        {"get", "otc", "folder"},
        {"show", "all", "ctrlcount"},
        {"show", "file"},
    };
    for (const auto& args : cases) {
        auto p = parseCommand(args);
        const std::string name = joined(args);
        EXPECT_TRUE(p.dummy) << name;
        EXPECT_EQ(p.messages.rfind("\nsyntax error", 0), 0u) << name << p.messages;
    }
}

}  // namespace
