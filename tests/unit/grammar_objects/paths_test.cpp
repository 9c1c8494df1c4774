// Object paths and number lists: the attributes a path gives, range
// expansion, the count and value limits with their two messages, drive lists
// and EPD lists. The paths are carried by commands of several families; only
// the path's own attributes, which come first, are checked here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/TknZer/TokenIds.h"
#include "tests/support/GrammarCorpus.h"
#include "tests/support/ParseCommand.h"

namespace {

using namespace grammarcorpus;
using testsupport::parseCommand;

// The value that the word all gives in a path, for whichever object kind it stands.
const std::string kAll = "499";

// This message and the next differ only in the trailing blank. The tests compare messages whole,
// so a row also pins which of the two its limit prints.
const std::string kRangeOrCount = "Invalid object range or count ";
const std::string kRangeOrCountNoBlank = "Invalid object range or count";
const std::string kDuplicate = "Duplicate objects not accepted ";

// An accepted command line. The command behind the path is only a carrier, picked because its
// family accepts that kind of object.
struct PathCase {
    std::vector<std::string> args;
    Attrs prefix;  // the path's attributes, at the head of the list
};

// Ranges are expanded in rising order even when typed downwards: /c3-1 gives 1, 2, 3. A single
// number keeps its text, so /c007 gives "007". A slot without an enclosure gets enclosure 65535,
// and the order depends on the form: behind the slot for /c0/s2, in front of it for /c0/sall.
TEST(ObjectPaths, AcceptedPathsGiveTheirAttributesFirst) {
    const std::vector<PathCase> cases = {
        {{"/c0,1,4-6", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"},
          {TOKEN_OBJ_CONTROLLER, "1"},
          {TOKEN_OBJ_CONTROLLER, "4"},
          {TOKEN_OBJ_CONTROLLER, "5"},
          {TOKEN_OBJ_CONTROLLER, "6"}}},
        {{"/c3-1", "show"},
         {{TOKEN_OBJ_CONTROLLER, "1"}, {TOKEN_OBJ_CONTROLLER, "2"}, {TOKEN_OBJ_CONTROLLER, "3"}}},
        {{"/c007", "show"}, {{TOKEN_OBJ_CONTROLLER, "007"}}},
        {{"/call", "show"}, {{TOKEN_OBJ_CONTROLLER, kAll}}},
        {{"/c0/bbu", "show"}, {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_BBU, ""}}},
        {{"/c0/hm", "show"}, {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_HM, ""}}},
        {{"/c0/e252/s1,3-5", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"},
          {TOKEN_OBJ_ENCLOSURE, "252"},
          {TOKEN_OBJ_SLOT, "1"},
          {TOKEN_OBJ_SLOT, "3"},
          {TOKEN_OBJ_SLOT, "4"},
          {TOKEN_OBJ_SLOT, "5"}}},
        {{"/c0/s2", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_SLOT, "2"}, {TOKEN_OBJ_ENCLOSURE, "65535"}}},
        {{"/c0/sall", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_ENCLOSURE, "65535"}, {TOKEN_OBJ_SLOT, kAll}}},
        {{"/c0/eall/sall", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_ENCLOSURE, kAll}, {TOKEN_OBJ_SLOT, kAll}}},
        {{"/c0/e65535/s0", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_ENCLOSURE, "65535"}, {TOKEN_OBJ_SLOT, "0"}}},
        {{"/c0/e4,8-9", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"},
          {TOKEN_OBJ_ENCLOSURE, "4"},
          {TOKEN_OBJ_ENCLOSURE, "8"},
          {TOKEN_OBJ_ENCLOSURE, "9"}}},
        {{"/c0/v1,255", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_VD, "1"}, {TOKEN_OBJ_VD, "255"}}},
        {{"/c0/v2-0", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"},
          {TOKEN_OBJ_VD, "0"},
          {TOKEN_OBJ_VD, "1"},
          {TOKEN_OBJ_VD, "2"}}},
        {{"/c0/d300", "split", "mirror"}, {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_DG, "300"}}},
        {{"/c0/p0-2,7", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"},
          {TOKEN_OBJ_PHY, "0"},
          {TOKEN_OBJ_PHY, "1"},
          {TOKEN_OBJ_PHY, "2"},
          {TOKEN_OBJ_PHY, "7"}}},
        {{"/c0/pall", "show"}, {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_PHY, kAll}}},
        {{"/c0/ln0,3", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_LANE, "0"}, {TOKEN_OBJ_LANE, "3"}}},
        {{"/c0/lnall", "show"}, {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_LANE, kAll}}},
        {{"/c0/m0-1", "show"},
         {{TOKEN_OBJ_CONTROLLER, "0"},
          {TOKEN_OBJ_CONNECTORMODE, "0"},
          {TOKEN_OBJ_CONNECTORMODE, "1"}}},
        {{"/c0/jbod1,2", "del"},
         {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_EPD, "1"}, {TOKEN_OBJ_EPD, "2"}}},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        const std::string name = joined(c.args);
        EXPECT_TRUE(p.ok) << name << p.messages;
        EXPECT_FALSE(p.dummy) << name;
        EXPECT_EQ(p.objType, 1) << name;
        // Only the head of the list is compared, because the carrying command may append
        // attributes of its own.
        EXPECT_TRUE(startsWith(p.attrs, c.prefix)) << name << ": " << describe(p.attrs);
    }
}

// A line that must be refused, with the bare message text; printed() puts the line breaks around
// it before the comparison.
struct RejectCase {
    std::vector<std::string> args;
    std::string message;
};

// Which message appears depends on the object kind as well as on the limit. Ranges of controllers,
// slots, phys and lanes print the form without the blank, ranges of virtual drives, drive groups
// and connectors the one with it. The first number of a list can have a tighter limit than later
// ones: /c0/v255 is refused here, while /c0/v1,255 is accepted above. Only the jbod list has a row
// for duplicates.
TEST(ObjectPaths, LimitsRefuseWithTheirOwnMessage) {
    const std::vector<RejectCase> cases = {
        {{"/c0-255", "show"}, kRangeOrCountNoBlank},
        {{"/c256", "show"}, kRangeOrCount},
        {{"/c1,256", "show"}, kRangeOrCount},
        {{"/c0/v255", "show"}, kRangeOrCount},
        {{"/c0/v1,256", "show"}, kRangeOrCount},
        {{"/c0/v0-254", "show"}, kRangeOrCount},
        {{"/c0/e70000", "show"}, kRangeOrCount},
        {{"/c0/e65530-65540", "show"}, kRangeOrCountNoBlank},
        {{"/c0/e252/s256", "show"}, kRangeOrCount},
        {{"/c0/e252/s0,256", "show"}, kRangeOrCount},
        {{"/c0/e252/s250-260", "show"}, kRangeOrCountNoBlank},
        {{"/c0/d0-300", "split", "mirror"}, kRangeOrCount},
        {{"/c0/p0-300", "show"}, kRangeOrCountNoBlank},
        {{"/c0/ln0-256", "show"}, kRangeOrCountNoBlank},
        {{"/c0/m0-300", "show"}, kRangeOrCount},
        {{"/c0/jbod1,2,1", "del"}, kDuplicate},
        {{"/c0/jbod1,256", "del"}, kRangeOrCount},
        {{"/c0/jbod255", "del"}, kRangeOrCount},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        const std::string name = joined(c.args);
        EXPECT_TRUE(p.dummy) << name;
        EXPECT_EQ(p.messages, printed(c.message)) << name;
    }
}

// Ranges come from the user: a huge range ends at its kind's count limit,
// values never leave the int range, and a text with more than one "-" group
// is not a range.
TEST(ObjectPaths, OutsizedAndMalformedRangesAreRefusedQuickly) {
    // 4000000000 does not fit an int and the number with twenty digits does not fit 64 bits, so
    // neither may wrap round into a valid value. The reversed row checks that the order of the two
    // ends makes no difference. The enclosure range prints the message with the blank, whereas
    // /c0/e65530-65540 above prints the one without.
    const std::vector<RejectCase> cases = {
        {{"/c0-4000000000", "show"}, kRangeOrCountNoBlank},
        {{"/c4000000000-0", "show"}, kRangeOrCountNoBlank},
        {{"/c0/e0-4000000000", "show"}, kRangeOrCount},
        {{"/c0/v0-99999999999999999999", "show"}, kRangeOrCount},
        {{"/c0/p2147483640-2147483660", "show"}, kRangeOrCountNoBlank},
        {{"/c12-34-5", "show"}, kRangeOrCountNoBlank},
        {{"/c0/e252/s1-20-3", "show"}, kRangeOrCountNoBlank},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        const std::string name = joined(c.args);
        EXPECT_TRUE(p.dummy) << name;
        EXPECT_EQ(p.messages, printed(c.message)) << name;
    }
}

// Entries appended before the failure stay in the list of a refused command, so counting them
// shows how far the expansion got.
TEST(ObjectPaths, RangeStopsAtTheFirstFailedTest) {
    auto p = parseCommand({"/c0/p2147483640-2147483660", "show"});
    // The comparison in the loop adds 1 for each phy entry and 0 for anything else, such as the
    // leading controller.
    int phys = 0;
    for (const auto& a : p.attrs)
        phys += a.first == TOKEN_OBJ_PHY;
    EXPECT_EQ(phys, 7) << "2147483640..2147483646, the largest number a path may carry";

    p = parseCommand({"/c0-4000000000", "show"});
    int controllers = 0;
    for (const auto& a : p.attrs)
        controllers += a.first == TOKEN_OBJ_CONTROLLER;
    // Controllers 0 to 255 are in the list: the last one is appended first and then fails the
    // count. This is also why /c0-255 is refused.
    EXPECT_EQ(controllers, 256) << "the 256th controller fails the count";
}

// 2147483647 is one more than the largest number a path may carry. A single number of that size is
// already refused as a word, so a syntax error appears in place of the range message.
TEST(ObjectPaths, SingleNumbersBeyondTheScannerLimitAreASyntaxError) {
    auto p = parseCommand({"/c2147483647", "show"});
    EXPECT_TRUE(p.dummy);
    EXPECT_EQ(p.messages.rfind("\nsyntax error", 0), 0u) << p.messages;
}

// A command with one or more drives= lists and the attributes these lists must give.
struct DriveListCase {
    std::vector<std::string> args;
    Attrs run;  // the drive list's attributes, in order, somewhere in the list
};

// Each drive gives a TOKEN_OBJ_PD entry followed by its enclosure, and each list closes with
// TOKEN_DG holding its number of drives. In 252:1-2,5 the bare 5 takes over enclosure 252, and the
// count is 3. With no enclosure before it a slot gets 65535, as does d:3. Two drives= lists are
// counted separately, 1 and then 2, not 3 in total.
TEST(DriveLists, BareSlotsTakeTheNearestEnclosureAndEachListIsCounted) {
    const std::vector<DriveListCase> cases = {
        {{"/c0", "add", "vd", "r1", "drives=252:1-2,5"},
         {{TOKEN_OBJ_PD, "1"},
          {TOKEN_OBJ_ENCLOSURE, "252"},
          {TOKEN_OBJ_PD, "2"},
          {TOKEN_OBJ_ENCLOSURE, "252"},
          {TOKEN_OBJ_PD, "5"},
          {TOKEN_OBJ_ENCLOSURE, "252"},
          {TOKEN_DG, "3"}}},
        {{"/c0", "add", "vd", "r1", "drives=4,7"},
         {{TOKEN_OBJ_PD, "4"},
          {TOKEN_OBJ_ENCLOSURE, "65535"},
          {TOKEN_OBJ_PD, "7"},
          {TOKEN_OBJ_ENCLOSURE, "65535"},
          {TOKEN_DG, "2"}}},
        {{"/c0", "add", "vd", "r1", "drives=d:3,9:1"},
         {{TOKEN_OBJ_PD, "3"},
          {TOKEN_OBJ_ENCLOSURE, "65535"},
          {TOKEN_OBJ_PD, "1"},
          {TOKEN_OBJ_ENCLOSURE, "9"},
          {TOKEN_DG, "2"}}},
        {{"/c0", "add", "vd", "r10", "drives=0:1", "drives=0:2,3"},
         {{TOKEN_OBJ_PD, "1"},
          {TOKEN_OBJ_ENCLOSURE, "0"},
          {TOKEN_DG, "1"},
          {TOKEN_OBJ_PD, "2"},
          {TOKEN_OBJ_ENCLOSURE, "0"},
          {TOKEN_OBJ_PD, "3"},
          {TOKEN_OBJ_ENCLOSURE, "0"},
          {TOKEN_DG, "2"}}},
    };
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        const std::string name = joined(c.args);
        EXPECT_TRUE(p.ok) << name << p.messages;
        EXPECT_TRUE(containsRun(p.attrs, c.run)) << name << ": " << describe(p.attrs);
    }
}

// dgs=0,2-3 is expanded like a path, but under the key TOKEN_ARRAYS and without a closing count.
TEST(ObjectLists, ArrayListsAndTheI2cBusNumber) {
    auto p = parseCommand({"/c0/e252/s3", "add", "hotsparedrive", "dgs=0,2-3"});
    EXPECT_TRUE(p.ok) << p.messages;
    EXPECT_TRUE(
        containsRun(p.attrs, {{TOKEN_ARRAYS, "0"}, {TOKEN_ARRAYS, "2"}, {TOKEN_ARRAYS, "3"}}))
        << describe(p.attrs);

    // The bus number is read out of the mode word: i2c gives TOKEN_I with "2".
    p = parseCommand({"/c0", "set", "oob", "mode=i2c", "maxpayloadsize=64", "maxpacketsize=32"});
    EXPECT_TRUE(p.ok) << p.messages;
    EXPECT_TRUE(containsRun(p.attrs, {{TOKEN_I, "2"}})) << describe(p.attrs);

    // i3c has the right shape but the wrong number, so it fails with the range message and not
    // with a syntax error.
    p = parseCommand({"/c0", "set", "oob", "mode=i3c", "maxpayloadsize=64", "maxpacketsize=32"});
    EXPECT_TRUE(p.dummy);
    EXPECT_EQ(p.messages, printed(kRangeOrCount));
}

// 0-255 makes 256 entries and passes, 0-256 makes 257 and fails. The limit is one higher than for
// controllers, where the range 0-255 is already refused.
TEST(ObjectLists, ArrayListsHoldAtMost256Entries) {
    auto p = parseCommand({"/c0/e252/s3", "add", "hotsparedrive", "dgs=0-255"});
    EXPECT_TRUE(p.ok) << p.messages;
    p = parseCommand({"/c0/e252/s3", "add", "hotsparedrive", "dgs=0-256"});
    EXPECT_TRUE(p.dummy);
    EXPECT_EQ(p.messages, printed(kRangeOrCount));
}

// 252:0-300 asks for 301 drives. The command is refused as a whole, not cut down to the limit.
TEST(DriveLists, MoreThan255DrivesAreRefused) {
    auto p = parseCommand({"/c0", "add", "vd", "r0", "drives=252:0-300"});
    EXPECT_TRUE(p.dummy);
    EXPECT_EQ(p.messages, printed(kRangeOrCount));
}

}  // namespace
