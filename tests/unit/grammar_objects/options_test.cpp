// Shared option values: sizes, switches, name lists, firmware types and erase
// patterns, as the command families that use them hand them on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/GrammarSupport.h"
#include "cli/TknZer/TokenIds.h"
#include "cli/TknZer/grammar/options.h"
#include "tests/support/GrammarCorpus.h"
#include "tests/support/ParseCommand.h"

namespace {

using namespace grammarcorpus;
using testsupport::parseCommand;

// A full command line and the part of its attributes that the tested option contributes.
struct OptionCase {
    std::vector<std::string> args;
    // Must appear unbroken and in this order, but anywhere in the list, so attributes of the path
    // or of other options do not matter.
    Attrs run;
};

// Sizes arrive as 2048 units per megabyte, and a number without a unit counts as megabytes: 100 *
// 2048 = 204800, 1.5gb is 1536 * 2048 = 3145728. Left-out options can still leave a trace:
// download without fwtype hands on "0", and start erase without a pattern gives TOKEN_SIMPLE.
TEST(OptionValues, FamiliesReceiveTheSharedValues) {
    const std::vector<OptionCase> cases = {
        {{"/c0", "add", "vd", "r1", "size=100", "drives=252:0-1"}, {{TOKEN_SIZE, "204800"}}},
        {{"/c0", "add", "vd", "r1", "size=1.5gb", "drives=252:0-1"}, {{TOKEN_SIZE, "3145728"}}},
        {{"/c0", "add", "vd", "r1", "name=a,,b", "drives=252:0-1"},
         {{TOKEN_NAME, "a"}, {TOKEN_NAME, "b"}}},
        {{"/c0", "add", "vd", "r1", "drives=252:0-1", "pdcache=default"}, {{TOKEN_PDCACHE, "277"}}},
        {{"/c0", "download", "file=fw.rom", "locale=active", "fwtype=2"},
         {{TOKEN_FILEPATH, "fw.rom"},
          {TOKEN_ACTIVE, "active"},
          {TOKEN_LOCALE, "active"},
          {TOKEN_FWTYPE, "2"}}},
        {{"/c0", "download", "file=fw.rom"}, {{TOKEN_FILEPATH, "fw.rom"}, {TOKEN_FWTYPE, "0"}}},
        {{"/c0/e252/s3", "start", "erase"}, {{TOKEN_SIMPLE, ""}}},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        const std::string name = joined(c.args);
        EXPECT_TRUE(p.ok) << name << p.messages;
        EXPECT_TRUE(containsRun(p.attrs, c.run)) << name << ": " << describe(p.attrs);
    }
}

// The type is compared by value, not by text: 2 and 02 both move the command to
// TOKEN_CPID_GG_FLASH, while 3 stays with the usual flash processor.
TEST(OptionValues, FirmwareTypeTwoIsReadAsANumber) {
    for (const char* type : {"fwtype=2", "fwtype=02"}) {
        auto p = parseCommand({"/c0", "download", "file=fw.rom", type});
        EXPECT_TRUE(p.ok) << type << p.messages;
        EXPECT_EQ(p.cpid, TOKEN_CPID_GG_FLASH) << type;
    }
    auto p = parseCommand({"/c0", "download", "file=fw.rom", "fwtype=3"});
    EXPECT_EQ(p.cpid, TOKEN_CPID_CTRL_FWFLASH);
}

// The helpers on their own, against a command of the test's own.
class OptionHelpers : public ::testing::Test {
  protected:
    // The helpers take no command argument and work through these globals, so both must point at
    // the fixture's command before a helper runs. GoogleTest builds a new fixture for each test,
    // which gives each one an empty list.
    void SetUp() override {
        cmdObjectP = &command_;
        g_yacc_attributeListPtr = command_.getAttributeList();
    }
    // Copies the KeyValue entries into plain pairs, so that a whole list can be compared with ==
    // in one step.
    Attrs attrs() const {
        Attrs out;
        for (KeyValue* kv : *command_.getAttributeList())
            out.emplace_back(kv->getKey(), kv->getValue());
        return out;
    }
    CmdObject command_;
};

// Leading, doubled and trailing commas add nothing, nor does an empty text. Calls append to the
// same list, so the three calls together leave a, b and single.
TEST_F(OptionHelpers, NameListsSkipEmptyPieces) {
    optNames(",a,,b,");
    optNames("");
    optNames("single");
    EXPECT_EQ(attrs(), (Attrs{{TOKEN_NAME, "a"}, {TOKEN_NAME, "b"}, {TOKEN_NAME, "single"}}));
}

// Starts from a known processor, so that both outcomes show: "1" leaves it alone, "002" replaces
// it. The attribute keeps the typed zeros.
TEST_F(OptionHelpers, FirmwareTypeKeepsItsTextAndOnlyTwoChangesTheProcessor) {
    setProcessor(TOKEN_CPID_CTRL_FWFLASH);
    optFwType("1");
    EXPECT_EQ(command_.getCmdProcessorID(), TOKEN_CPID_CTRL_FWFLASH);
    optFwType("002");
    EXPECT_EQ(command_.getCmdProcessorID(), TOKEN_CPID_GG_FLASH);
    EXPECT_EQ(attrs(), (Attrs{{TOKEN_FWTYPE, "1"}, {TOKEN_FWTYPE, "002"}}));
}

// The tostr call in between would overwrite the first text if both shared one conversion buffer.
TEST_F(OptionHelpers, TokenTextsSurviveLaterConversions) {
    char* on = optTokenText(TOKEN_ON);
    tostr(12345);
    char* off = optTokenText(TOKEN_OFF);
    EXPECT_STREQ(on, "427");
    EXPECT_STREQ(off, "428");
    // Compares pointers, not text: a repeated call for the same token must return the same
    // storage.
    EXPECT_EQ(optTokenText(TOKEN_ON), on);
}

}  // namespace
