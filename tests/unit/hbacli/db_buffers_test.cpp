// /cx db register, query, read, release and unregister against a scripted
// driver: the option parsers and limits, the order of the checks, the size
// a register sends, the query's lines, and the dump file.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "db_fixture.h"

namespace {

using dbtest::Command;
using dbtest::Driver;
using dbtest::Result;
using dbtest::runOn;

// The low bits are clear so that a buffer type can be ORed in: type 1 becomes 0xABCDEF01, and an
// id sent for the wrong type is noticed.
constexpr U32 kDefaultId = 0xABCDEF00;

// Read in binary so that each byte counts. A file that cannot be opened comes back as an empty
// vector, not as an error.
std::vector<U8> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<U8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Built from the driver's own byte-per-offset function, so a comparison catches shifted or
// repeated parts as well as a wrong length.
std::vector<U8> expectedBuffer(size_t size) {
    std::vector<U8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = Driver::bufferByte(i);
    return bytes;
}

// A registered buffer of `size` holding valid data, released by the firmware.
void registered(Driver& d, int type, U32 size, U16 extraFlags = 0) {
    // Bit 0x2 marks valid data; without it the commands answer that no buffer is registered. Extra
    // flags are added to it and never replace it.
    d.buffers[type].appFlags = static_cast<U16>(0x2 | extraFlags);
    d.buffers[type].totalSize = size;
    d.buffers[type].uniqueId = kDefaultId | static_cast<U32>(type);
    // Bit 0x1 lets the release reasons be listed, and bit 0x2 gives release by the user as the
    // reason.
    d.buffers[type].released = 0x1 | 0x2;
}

TEST(HbaDbParsers, HexadecimalTextsWithinTheirWidths) {
    struct Case {
        char parser;  // '1' U8, '2' U16, '4' U32
        const char* text;
        int result;
        U32 value;
    };
    // Result 1 is a text too long for its width and 2 a character that is not hexadecimal. The
    // prefix is not counted: a U8 takes two digits, a U16 four and a U32 eight, so "0x00A" fits a
    // U16 while "0x10000" does not.
    const Case cases[] = {
        {'4', "0x1F", 0, 0x1F},
        {'4', "1f", 0, 0x1F},
        {'4', "0XfFfFfFfF", 0, 0xFFFFFFFF},
        {'4', "123456789", 1, 0},
        {'4', "0x123456789", 1, 0},
        {'4', "1234567Z9", 1, 0},  // the length is judged before the characters
        {'4', "0x1G", 2, 0},
        {'4', "-1", 2, 0},
        {'4', "", 0, 0},
        {'4', "0x", 0, 0},
        {'1', "0xFF", 0, 0xFF},
        {'1', "1FF", 1, 0},
        {'1', "g", 2, 0},
        {'2', "FFFF", 0, 0xFFFF},
        {'2', "0x10000", 1, 0},
        {'2', "0x00A", 0, 0xA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.parser) + " " + c.text);
        // Starts at 0, as do the narrower outputs below, so the empty texts show only that 0
        // results, not that the parser wrote it.
        U32 value = 0;
        int result = 0;
        if (c.parser == '1') {
            // Each parser gets a variable of its own width, which is then widened so that all
            // results are compared in one place.
            U8 v = 0;
            result = ITDiagBuf::convStrU8(c.text, &v);
            value = v;
        } else if (c.parser == '2') {
            U16 v = 0;
            result = ITDiagBuf::convStrU16(c.text, &v);
            value = v;
        } else {
            result = ITDiagBuf::convStrU32(c.text, &value);
        }
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(HbaDbParsers, PairsOfWordsTakeNoPrefixAndHoldEachWordToThirtyTwoBits) {
    struct Case {
        const char* text;
        int result;
        U32 first, second;  // the second starts at 7
    };
    // A word holds at most eight digits, so a pair is at most 17 characters with its colon. The
    // length is judged for each word too: "123456789:1" is short enough as a whole but is still
    // refused.
    const Case cases[] = {
        {"FFFFFFFF:1", 0, 0xFFFFFFFF, 0x71},
        {"5", 0, 5, 7},                        // no colon: the second keeps its value
        {"1:2:3", 0, 1, 0x723},                // further colons are skipped
        {"123456789:1", 1, 0, 0},              // nine digits: too long, never cut down
        {"1:123456789", 1, 0, 0},
        {":", 0, 0, 7},
        {"0x1:2", 2, 0, 0},
        {"1:G", 2, 0, 0},
        {"123456789:12345678", 1, 0, 0},                   // 18 characters
        {"12345678:12345678", 0, 0x12345678, 0x12345678},  // the 7 shifted out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Start values that show how each word is built. The first word is cleared before its
        // digits, so "5" gives 5 and ":" gives 0. The second is shifted on from what it held: 7
        // followed by the digit 1 becomes 0x71, and eight digits push the 7 out. A caller that
        // wants the plain number must pass 0 in the second.
        U32 first = 9, second = 7;
        EXPECT_EQ(ITDiagBuf::convStr2U32s(c.text, &first, &second), c.result);
        // The outputs are compared only on success; after a refusal their contents are not part of
        // the contract.
        if (c.result == 0) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(second, c.second);
        }
    }
}

// A size must be a multiple of 4, which is judged first, and then lie within the range of its
// buffer type. The lower limits themselves are accepted: 131072 bytes for a trace buffer and
// 2097152 for a snapshot.
TEST(HbaDbRegister, TypedSizesAreJudgedWholeBeforeAnythingIsSent) {
    struct Case {
        bool trace;
        const char* size;
        const char* refusal;  // null: accepted and sent as typed
    };
    const char* notProper = "Size provided by user is not proper";
    const char* trace =
        "Invalid size specified for Trace Buffer. Size should be greater than 128KB";
    const char* snapshot =
        "Invalid size specified for Snapshot Buffer. Size should be greater than 2MB";
    const char* large = "User specified buffer size unsupported. Size should be less than 4MB";
    // The upper limit works in whole kilobytes: 4195324 is 4 MB plus 1020 bytes and passes, while
    // 4195328 is 4 MB plus 1024 and is refused. 4295098368 is 2 to the power 32 plus 131072, so
    // cutting it to 32 bits would leave an acceptable trace size. The two longest texts do the
    // same past 64 bits, and the last is still found not to be a multiple of 4.
    const Case cases[] = {
        {true, "131072", nullptr},
        {true, "131068", trace},
        {true, "131074", notProper},  // before any range test
        {true, "0", trace},
        {false, "2097152", nullptr},
        {false, "2097148", snapshot},
        {false, "131072", snapshot},
        {true, "4195324", nullptr},
        {true, "4195328", large},
        {false, "4194304", nullptr},
        // Past 32 bits, and past 64: never read as a small size.
        {true, "4295098368", large},
        {true, "18446744073709683712", large},
        {true, "18446744073709683714", notProper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trace ? "trace " : "snapshot ") + c.size);
        Driver d;
        // Dynamic allocation has to be on, or an accepted size would be refused later because the
        // driver cannot change sizes at run time.
        d.buffers[c.trace ? 0 : 1].appFlags = 0x8;  // never registered, dynamic
        Command cmd(TOKEN_DB_REGISTER, c.trace, {{TOKEN_SIZE, c.size}});
        const Result r = runOn(d, cmd);
        if (c.refusal) {
            EXPECT_EQ(r.status, -1);
            EXPECT_TRUE(r.failed());
            EXPECT_EQ(r.description(), c.refusal);
            EXPECT_TRUE(d.commands.empty()) << "only page 11 is read";
            // Reading page 11 takes two requests, and nothing else may have gone out before the
            // size is refused.
            EXPECT_EQ(d.pageRequests, 2u);
        } else {
            ASSERT_EQ(r.status, 0) << r.printed;
            EXPECT_EQ(r.description(), "Buffer successfully Registered.");
            ASSERT_EQ(d.registers.size(), 1u);
            // The accepted sizes fit in 32 bits, so this conversion loses nothing.
            EXPECT_EQ(d.registers[0].BufferSize, std::stoul(c.size));
        }
    }
}

TEST(HbaDbRegister, MasksLandInTheirProductSpecificWordsAfterColonFirst) {
    // Both buffer types run with the same masks, as only the buffer type and the diagnostic flags
    // may differ between them.
    for (bool trace : {true, false}) {
        SCOPED_TRACE(trace);
        Driver d;
        // A failing query means no earlier registration is known, so the request is built afresh
        // and carries the unique id 0.
        d.buffers[trace ? 0 : 1].queryStatus = 0x8120;
        Command cmd(TOKEN_DB_REGISTER, trace,
                    {{TOKEN_PROD_MASK, "0x1F"},
                     {TOKEN_IOP_MASK, "FFFFFFFF:1"},
                     {TOKEN_PL_MASK, "2:3"},
                     {TOKEN_IR_MASK, "4:5"}});
        const Result r = runOn(d, cmd);
        ASSERT_EQ(r.status, 0) << r.printed;
        ASSERT_EQ(d.registers.size(), 1u);
        const QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T& sent = d.registers[0];
        EXPECT_EQ(sent.BufferType, trace ? 0 : 1);
        EXPECT_EQ(sent.DiagnosticFlags, trace ? 0u : 1u);
        EXPECT_EQ(sent.ExtendedType, 0);
        EXPECT_EQ(sent.UniqueId, 0u);
        // The product mask takes word 0, then each pair takes two words with the part after the
        // colon first: "FFFFFFFF:1" puts 1 in word 1 and 0xFFFFFFFF in word 2. The 16 words left
        // over must be zero and not leftover memory.
        const U32 words[7] = {0x1F, 1, 0xFFFFFFFF, 3, 2, 5, 4};
        for (int i = 0; i < 23; ++i)
            EXPECT_EQ(sent.ProductSpecific[i], i < 7 ? words[i] : 0u) << i;
    }
}

// Bad option texts are refused before the driver is asked anything, whichever operation carries
// them; each mask has its own message, and an empty file path is treated the same way.
TEST(HbaDbRegister, MaskRefusalsCoverEveryOperation) {
    struct Case {
        U16 operation;
        U16 token;
        const char* text;
        const char* refusal;
    };
    const Case cases[] = {
        {TOKEN_DB_REGISTER, TOKEN_PROD_MASK, "123456789", "User specified Prod Mask is invalid"},
        {TOKEN_DB_REGISTER, TOKEN_PL_MASK, "0x1:2", "User specified PL Mask is invalid"},
        {TOKEN_DB_REGISTER, TOKEN_IOP_MASK, "G:1", "User specified IOP Mask is invalid"},
        {TOKEN_DB_REGISTER, TOKEN_IR_MASK, "123456789:12345678",
         "User specified IR Mask is invalid"},
        {TOKEN_DB_QUERY, TOKEN_PROD_MASK, "0xZ", "User specified Prod Mask is invalid"},
        {TOKEN_DB_READ, TOKEN_FILEPATH, "", "File Name is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        Driver d;
        // A valid buffer is in place, so the bad option is the only thing that can stop the
        // command.
        registered(d, 0, 262144);
        Command cmd(c.operation, true, {{c.token, c.text}});
        const Result r = runOn(d, cmd);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.description(), c.refusal);
        EXPECT_TRUE(d.commands.empty());
    }
}

TEST(HbaDbRegister, TheSizeSentIsTheRegisteredOneElseTheTypedOneElsePage11s) {
    struct Case {
        const char* name;
        U32 queryStatus;
        U32 uniqueId, totalSize;
        U16 appFlags;
        const char* size;  // null: none typed
        U32 sent;          // 0: no register sent
        const char* refusal;
    };
    // The size the host page offers in this test, 1024 KB. It differs from each registered and
    // typed size in the table, so the size sent shows where it came from.
    const U32 page11 = 1024 * 1024;
    // Flag 0x8 is dynamic allocation and 0x2 valid data, so 0xA is both. Without 0x8 a typed size
    // is refused even when a buffer is registered, yet the registered size can still be sent again
    // when none is typed.
    const Case cases[] = {
        {"query fails", 0x8120, 0, 0, 0, nullptr, page11, nullptr},
        {"query unavailable", 0x8166, 0, 0, 0, nullptr, page11, nullptr},
        // Nothing is known of the driver then: a typed size counts as one
        // the driver cannot take.
        {"query unavailable, typed", 0x8166, 0, 0, 0, "262144", 0,
         "Application cannot register buffer with different size at run time."},
        {"registered", 0, kDefaultId, 524288, 0xA, nullptr, 524288, nullptr},
        {"registered wins over typed", 0, kDefaultId, 524288, 0xA, "262144", 524288, nullptr},
        {"never registered", 0, 0, 0, 0x8, nullptr, page11, nullptr},
        {"never registered, typed", 0, 0, 0, 0x8, "262144", 262144, nullptr},
        {"registered, no dynamic allocation", 0, kDefaultId, 524288, 0x2, nullptr, 524288, nullptr},
        {"no dynamic allocation, typed", 0, kDefaultId, 524288, 0x2, "262144", 0,
         "Application cannot register buffer with different size at run time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        // Sets the query status, flags, total size and unique id in that order; the other members
        // keep their defaults, so the registration itself is not made to fail.
        d.buffers[0] = {c.queryStatus, c.appFlags, c.totalSize, c.uniqueId};
        std::vector<std::pair<U16, std::string>> options;
        if (c.size)
            options.push_back({TOKEN_SIZE, c.size});
        Command cmd(TOKEN_DB_REGISTER, true, options);
        const Result r = runOn(d, cmd);
        // The query goes first in each case, even where it fails, because its answer decides which
        // size is used.
        EXPECT_EQ(d.commands.front(), QJ_DIAGNOSTIC_BUFFER_QUERY_EXT);
        if (c.refusal) {
            EXPECT_EQ(r.status, -1);
            EXPECT_EQ(r.description(), c.refusal);
            EXPECT_TRUE(d.registers.empty());
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.printed;
        ASSERT_EQ(d.registers.size(), 1u);
        EXPECT_EQ(d.registers[0].BufferSize, c.sent);
        // A register shows no query lines.
        EXPECT_FALSE(r.block.contains("Response Data")) << r.printed;
    }
}

TEST(HbaDbRegister, ARefusedRegistrationCarriesTheDriversStatus) {
    Driver d;
    d.buffers[0].registerStatus = 0x8163;
    Command cmd(TOKEN_DB_REGISTER, true);
    const Result r = runOn(d, cmd);
    // The driver's code comes back unchanged as the command's status, while the description is a
    // fixed text and not the one for that code.
    EXPECT_EQ(r.status, 0x8163);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.description(), "Diag buffer not registered");
}

// The first query gives the size and ownership lines. A second, extended query gives the reasons
// for a release and is sent only when the firmware is not using the buffer. The lines are compared
// as a whole list, so their order and exact spacing matter to the test.
TEST(HbaDbQuery, LinesFollowTheFlagsAndTheReleaseCondition) {
    struct Case {
        const char* name;
        int type;
        U16 appFlags;
        U32 size;
        // The driver's answer to the extended query. 0x8166 means it has no such query and is
        // accepted silently; another failure becomes the status of the command, but the lines
        // gathered before it still appear.
        U32 extendedStatus;
        // Bit 0x1 must be set for any reason to be listed. Then 0x2 is release by the user, 0x4 by
        // a trigger and 0x8 through sysfs. The "not released" case has 0x2 and 0x4 without 0x1 and
        // so shows no reason.
        U16 released;
        // Picks the detail lines: 1 (master) and 4 (MPI) show both info words, 2 (event) shows
        // only the first, and an unknown type such as 9 shows none. The words are printed in
        // hexadecimal without a prefix, so 0xF appears as f.
        U32 triggerType;
        U32 info0, info1;
        int status;
        std::vector<std::string> lines;
        // Whether the extended query is expected to reach the driver.
        bool extendedSent;
    };
    // The size is told in kilobytes: 262144 / 1024 is 256.
    const std::string kb256 = "A 256 KB trace buffer is currently registered";
    // Two lines that come together whenever flag 0x8 is absent.
    const std::string noDynamic[] = {"Driver does not support Dynamic Buffer Allocation.",
                                     "Application cannot register buffer with different size at "
                                     "run time."};
    const Case cases[] = {
        {"accessed by firmware",
         0,
         0x1 | 0x2 | 0x4 | 0x8,
         262144,
         0,
         0,
         0,
         0,
         0,
         0,
         {kb256, "Buffer owned by an application.", "Buffer contains valid data.",
          "Driver supports Dynamic Buffer Allocation.",
          "Application can register buffer with different size at run time.",
          "Buffer being accessed by firmware."},
         false},
        {"released by a trigger, by the user and through sysfs",
         1,
         0x2,
         2097152,
         0,
         0x1 | 0x2 | 0x4 | 0x8,
         4,
         0x31120000,
         4,
         0,
         {"A 2048 KB snap shot buffer is currently registered \n", "Buffer contains valid data.",
          noDynamic[0], noDynamic[1], "Buffer released by firmware.", "Buffer released by user",
          "Buffer released because of trigger condition set by user",
          "Trigger MPI Entry Details : 31120000 ", "Trigger MPI Entry Details : 4 ",
          "Buffer released by user using Linux SysFs Interface"},
         true},
        {"released by a master trigger",
         0,
         0x2,
         262144,
         0,
         0x1 | 0x4,
         1,
         0xF,
         0,
         0,
         {kb256, "Buffer contains valid data.", noDynamic[0], noDynamic[1],
          "Buffer released by firmware.",
          "Buffer released because of trigger condition set by user",
          "Trigger Master Entry Details : f ", "Trigger Master Entry Details : 0 "},
         true},
        {"released by an event trigger",
         0,
         0x2,
         262144,
         0,
         0x1 | 0x4,
         2,
         0x10,
         0,
         0,
         {kb256, "Buffer contains valid data.", noDynamic[0], noDynamic[1],
          "Buffer released by firmware.",
          "Buffer released because of trigger condition set by user",
          "Trigger Event Entry Details : 10 "},
         true},
        {"released by a trigger of no known type",
         0,
         0x2,
         262144,
         0,
         0x1 | 0x4,
         9,
         1,
         2,
         0,
         {kb256, "Buffer contains valid data.", noDynamic[0], noDynamic[1],
          "Buffer released by firmware.",
          "Buffer released because of trigger condition set by user"},
         true},
        {"released by no trigger",
         0,
         0x2,
         262144,
         0,
         0x1,
         0,
         0,
         0,
         0,
         {kb256, "Buffer contains valid data.", noDynamic[0], noDynamic[1],
          "Buffer released by firmware.", "Buffer not released because of any trigger condition"},
         true},
        {"not released",
         0,
         0x2,
         262144,
         0,
         0x2 | 0x4,
         4,
         1,
         2,
         0,
         {kb256, "Buffer contains valid data.", noDynamic[0], noDynamic[1],
          "Buffer released by firmware."},
         true},
        {"no extended query",
         0,
         0x2,
         262144,
         0x8166,
         0x1,
         0,
         0,
         0,
         0,
         {kb256, "Buffer contains valid data.", noDynamic[0], noDynamic[1],
          "Buffer released by firmware."},
         true},
        {"extended query fails",
         0,
         0x2,
         262144,
         0x8017,
         0x1,
         0,
         0,
         0,
         0x8017,
         {kb256, "Buffer contains valid data.", noDynamic[0], noDynamic[1],
          "Buffer released by firmware."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        dbtest::Buffer& b = d.buffers[c.type];
        b.appFlags = c.appFlags;
        b.totalSize = c.size;
        // The type is part of the id, so the check below proves that the extended query passes on
        // the id the first query returned.
        b.uniqueId = kDefaultId | static_cast<U32>(c.type);
        b.extendedStatus = c.extendedStatus;
        b.released = c.released;
        b.triggerType = c.triggerType;
        b.triggerInfo[0] = c.info0;
        b.triggerInfo[1] = c.info1;
        Command cmd(TOKEN_DB_QUERY, c.type == 0);
        const Result r = runOn(d, cmd);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.queryLines(), c.lines) << r.printed;
        // A failing status is described by the library's text for that code, unlike a failed
        // registration, which has a fixed description.
        EXPECT_EQ(r.description(),
                  c.status == 0 ? "Buffer successfully queried." : getQJErrorString(c.status));
        // Must stop the test on a mismatch, since the lines below index the first entry.
        ASSERT_EQ(d.extendedQueries.size(), c.extendedSent ? 1u : 0u);
        if (c.extendedSent) {
            EXPECT_EQ(d.extendedQueries[0].BufferType, c.type);
            EXPECT_EQ(d.extendedQueries[0].UniqueId, b.uniqueId);
        }
        // Each line is its own row under the same property name, so a reader of the output tells
        // the rows apart by their value only.
        for (const auto& row : r.block["Response Data"]["Diag Buffer"])
            EXPECT_EQ(row.value("Prop", ""), "DB Query");
    }
}

TEST(HbaDbQuery, AQueryThatFindsNoValidDataOrFailsShowsNoLines) {
    struct Case {
        const char* name;
        U32 queryStatus;
        U16 appFlags;
        int status;
        const char* description;
    };
    // The three ways to get no lines differ in status. Flags without 0x2 are a failure of the
    // command itself, -1. 0x8166 means the driver lacks the query and counts as success. Any other
    // code, here 0x8120, is returned with its own description.
    const Case cases[] = {
        {"no valid data", 0, 0x1 | 0x8, -1, "No buffer registered."},
        {"no additional query", 0x8166, 0, 0, "Buffer successfully queried."},
        {"type not supported", 0x8120, 0, 0x8120, "Invalid buffer type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        // Size and id are filled in all cases, so the missing lines come from the flags or the
        // status and not from an empty answer.
        d.buffers[1] = {c.queryStatus, c.appFlags, 2097152, kDefaultId | 1};
        Command cmd(TOKEN_DB_QUERY, false);
        const Result r = runOn(d, cmd);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.description(), c.description);
        EXPECT_FALSE(r.block.contains("Response Data")) << r.printed;
        // The extended query must not follow when the first one gave nothing to report on.
        EXPECT_EQ(d.commands, std::vector<U8>{QJ_DIAGNOSTIC_BUFFER_QUERY_EXT});
    }
}

class HbaDbRead : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return testing::TempDir() + "/" + name; }
    // Reads the snapshot buffer, type 1, unless `trace` is set, which selects type 0; a test must
    // prepare the matching entry in the driver.
    Result read(Driver& d, const std::string& file, bool trace = false) {
        Command cmd(TOKEN_DB_READ, trace, {{TOKEN_FILEPATH, file}});
        return runOn(d, cmd);
    }
};

TEST_F(HbaDbRead, TheFileHoldsExactlyTheRegisteredBuffer) {
    Driver d;
    // Four bytes past 2 MB, so a size rounded to a kilobyte, or a default size used by mistake,
    // would give a file of another length.
    registered(d, 1, 2097152 + 4);
    const std::string file = path("db-snapshot.bin");
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the read starts. None of it may remain in the new dump.
    std::ofstream(file) << "an older and longer file than none";
    const Result r = read(d, file);
    ASSERT_EQ(r.status, 0) << r.printed;
    EXPECT_EQ(r.description(), "Buffer successfully read.");
    ASSERT_EQ(d.reads.size(), 1u);
    EXPECT_EQ(d.reads[0].BufferType, 1);
    EXPECT_EQ(d.reads[0].UniqueId, kDefaultId | 1);
    EXPECT_EQ(d.reads[0].BufferSize, 2097152u + 4);
    EXPECT_EQ(fileBytes(file), expectedBuffer(2097152 + 4));
    // The query's lines are part of the answer.
    EXPECT_FALSE(r.queryLines().empty());
}

TEST_F(HbaDbRead, WithoutTheAdditionalQueryTheDefaultSizeIsRead) {
    Driver d;
    // 300 KB is not a size used elsewhere here, so 307200 bytes in the request can only come from
    // page 11.
    d.maxKB = 300;
    // With this status no flags are known, so the missing valid-data bit does not stop the read,
    // and the request carries the id 0.
    d.buffers[0].queryStatus = 0x8166;
    const std::string file = path("db-default.bin");
    const Result r = read(d, file, true);
    ASSERT_EQ(r.status, 0) << r.printed;
    ASSERT_EQ(d.reads.size(), 1u);
    EXPECT_EQ(d.reads[0].UniqueId, 0u);
    EXPECT_EQ(d.reads[0].BufferSize, 300u * 1024);
    EXPECT_EQ(fileBytes(file).size(), 300u * 1024);
}

TEST_F(HbaDbRead, FailuresLeaveNoFileAndNeverSayRead) {
    struct Case {
        const char* name;
        U16 appFlags;
        U32 readStatus;
        bool folderMissing;
        int status;
        const char* description;  // the start of it
        size_t reads;
    };
    // The last column shows how far each case gets. Without valid data no read is sent. A missing
    // folder is found only after the driver has delivered the data, so the buffer has been read
    // once although nothing is saved.
    const Case cases[] = {
        {"no valid data", 0x8, 0, false, -1, "No buffer registered.", 0},
        {"read refused", 0x2, 0x8121, false, 0x8121, "Invalid buffer parameter", 1},
        {"file cannot be made", 0x2, 0, true, -1, "cannot create a temporary file in", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        registered(d, 0, 262144);
        // Replaces the flags set by the helper, which would otherwise mark the data as valid in
        // the first case too.
        d.buffers[0].appFlags = c.appFlags;
        d.buffers[0].readStatus = c.readStatus;
        const std::string file =
            c.folderMissing ? path("no-such-folder/db.bin") : path("db-failed.bin");
        // Removes what an earlier run may have left, so a file found afterwards would have been
        // made by this read.
        std::remove(file.c_str());
        const Result r = read(d, file, true);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.failed());
        // A prefix test: only a match at position 0 gives 0, and the rest of the message, such as
        // the folder, is left open.
        EXPECT_EQ(r.description().rfind(c.description, 0), 0u) << r.description();
        EXPECT_EQ(d.reads.size(), c.reads);
        EXPECT_FALSE(std::ifstream(file).good());
    }
}

TEST_F(HbaDbRead, AWriteThatFailsIsAFailureAndKeepsTheOldFile) {
    Driver d;
    registered(d, 0, 262144);
    const std::string file = path("db-short-disk.bin");
    // Known contents at the target path. They must survive, which means the dump may replace the
    // file only once all of it has been written.
    std::ofstream(file) << "old dump";
    // A file size limit below the buffer makes the write fail part way.
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    // 65536 bytes is a quarter of the 262144-byte buffer, so the write starts well and then fails.
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard limit again.
    small.rlim_cur = 65536;
    // Going over the limit raises SIGXFSZ, whose default action ends the process. Ignored, it lets
    // the write fail with an error that the command can report.
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result r = read(d, file, true);
    // The limit holds for the whole process, so it is lifted before the checks and before any
    // later test writes a file.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.failed());
    // The system's reason is part of the message, which lets the user tell a size limit from other
    // write errors.
    EXPECT_EQ(r.description(), "cannot write " + file + ": File too large");
    EXPECT_EQ(r.printed.find("Buffer successfully read."), std::string::npos);
    const std::vector<U8> kept = fileBytes(file);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old dump");
}

// Both operations first query the buffer, then send the id they got back with their own command
// code, and the query's lines are shown with the result. If the query finds no valid data, nothing
// is sent to the driver.
TEST(HbaDbReleaseUnregister, TheQueriedIdIsReleasedOrUnregistered) {
    struct Case {
        U16 operation;
        U8 command;
        const char* description;
    };
    const Case cases[] = {
        {TOKEN_DB_RELEASE, QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT, "Buffer successfully released."},
        {TOKEN_DB_UNREGISTER, QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT,
         "Buffer successfully unregistered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        for (bool valid : {true, false}) {
            Driver d;
            registered(d, 1, 2097152, 0x4);
            if (!valid)
                d.buffers[1].appFlags = 0x4;
            Command cmd(c.operation, false);
            const Result r = runOn(d, cmd);
            if (!valid) {
                EXPECT_EQ(r.status, -1);
                EXPECT_EQ(r.description(), "No buffer registered.");
                EXPECT_TRUE(d.releases.empty());
                continue;
            }
            ASSERT_EQ(r.status, 0) << r.printed;
            EXPECT_EQ(r.description(), c.description);
            // Exactly one request may go out, and the lines below rely on its being there.
            ASSERT_EQ(d.releases.size(), 1u);
            EXPECT_EQ(d.releases[0].first, c.command);
            EXPECT_EQ(d.releases[0].second.BufferType, 1);
            // EXPECT_EQ takes its arguments by reference, and a reference must not be bound to a
            // field that may be misaligned, so the value is copied first.
            const U32 releasedId = d.releases[0].second.UniqueId;  // a packed record's field
            EXPECT_EQ(releasedId, kDefaultId | 1);
            EXPECT_FALSE(r.queryLines().empty());
        }
    }
}

TEST(HbaDbOrder, IrAdaptersAndPage11FailuresStopBeforeTheBuffer) {
    {
        Driver d;
        Command cmd(TOKEN_DB_QUERY, true);
        // The library kind alone decides this refusal. No recorded library call may be made, not
        // even for page 11; the fake leaves library init and exit out of its record, so those
        // would not show here.
        const Result r = runOn(d, cmd, ControllerId::LIB_KIND_IR3);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.description(), "Un-supported Command");
        EXPECT_TRUE(fakehba::calls().empty());
    }
    {
        Driver d;
        d.page11Status = 0x8111;
        // 7 is not a multiple of 4 and would be refused as a size. That the page 11 failure is
        // reported instead shows that the page is read before the size is judged.
        Command cmd(TOKEN_DB_REGISTER, true, {{TOKEN_SIZE, "7"}});
        const Result r = runOn(d, cmd);
        EXPECT_EQ(r.status, 0x8111);
        EXPECT_EQ(r.description(), "unable to retrieve host trace buffer");
        EXPECT_TRUE(d.commands.empty());
    }
}

}  // namespace
