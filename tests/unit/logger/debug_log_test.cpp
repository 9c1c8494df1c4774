/*
 * Runs the debug logger against real files in a scratch directory and reads back what reached the
 * disk. The settings are process-wide variables that getInstance may change from the ini file, so
 * each test writes its ini and old logs first, then creates the instance. Without an ini file,
 * lines wait in a buffer until it fills or the instance is destroyed; with one, they are written
 * at once. Other tests cover rotation, the echo to standard error, the trimming helpers and the
 * time stamp in front of each line.
 */
#include <cstdio>
#include <cstring>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/Logger/DebugFileLogger.h"
#include "tests/support/ScratchDir.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// The first line of a new log when there is no ini file and the level is the built-in 4. It is
// written when the instance is created, ahead of the buffered lines.
const char kHeaderNoIni[] = "------------Debug log started ini=0 level=4-----\n";

// Splits at newlines and drops them. A newline at the very end adds no extra entry, so "a\n" gives
// one line and "a\n\n" gives "a" and an empty one.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every test starts from the built-in settings in a fresh directory and
// leaves no instance behind.
class DebugLogTest : public ::testing::Test {
  protected:
    // Restored here as well as in TearDown, since code run earlier in the process may have changed
    // the settings.
    void SetUp() override { restoreDefaults(); }
    void TearDown() override {
        DebugFileLogger::destroyInstance();
        restoreDefaults();
    }
    static void restoreDefaults() {
        _logLevel = 4;
        std::strcpy(_logFileName, "tovrane.log");
        _logRotateSize = 3 * 1024 * 1024;
        _logRotateCnt = 3;
        std::strcpy(_confFileName, "tovraneconf.ini");
    }

    // Being a member, it is created before SetUp and removed after TearDown, so the logger is
    // destroyed while its directory still exists.
    ScratchDir dir_;
};

TEST_F(DebugLogTest, WithoutIniLinesAreBufferedAndWrittenAtTheEnd) {
    DebugFileLogger::getInstance(false);
    EXPECT_EQ(readFile("tovrane.log"), kHeaderNoIni);
    EXPECT_EQ(DEBUG_LOG(3, "Entering %s", "Foo::bar"), 0);
    DEBUG_LOG(4, "value=%d", 42);
    EXPECT_EQ(readFile("tovrane.log"), kHeaderNoIni);
    DebugFileLogger::destroyInstance();

    const std::vector<std::string> lines = linesOf(readFile("tovrane.log"));
    // The header, the two messages and the empty line that closes the block.
    ASSERT_EQ(lines.size(), 4u);
    // The time stamp is 29 characters including its trailing blank, and ": " follows it. Later
    // tests rely on this when they cut lines at position 29.
    const std::regex stamp(
        R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} [0-9]{4} : )");
    EXPECT_TRUE(std::regex_search(lines[1], stamp)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(".{29}: Entering Foo::bar"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(".{29}: value=42"))) << lines[2];
    EXPECT_EQ(lines[3], "");  // the block's closing empty line
}

TEST_F(DebugLogTest, AFullBufferIsWrittenAsABlockEndingWithAnEmptyLine) {
    DebugFileLogger::getInstance(false);
    const std::string message(1000, 'm');
    // Each line takes 29 + 2 + 1000 + 1 bytes; 32 of them do not fit 32 KiB
    // with the terminator.
    for (int i = 0; i < 32; ++i)
        DEBUG_LOG(1, "%s", message.c_str());
    std::vector<std::string> lines = linesOf(readFile("tovrane.log"));
    // Each line takes 1032 bytes: 31 of them make 31992 and fit in 32768, but 32 would make 33024.
    // The last line therefore forces out the 31 before it and waits in the buffer itself.
    ASSERT_EQ(lines.size(), 1u + 31u + 1u);
    EXPECT_EQ(lines.back(), "");
    DebugFileLogger::destroyInstance();
    lines = linesOf(readFile("tovrane.log"));
    // Destroying the instance adds the waiting line and a second closing empty line.
    ASSERT_EQ(lines.size(), 1u + 31u + 1u + 1u + 1u);
    EXPECT_EQ(lines[lines.size() - 1], "");
    EXPECT_EQ(lines[lines.size() - 2].size(), 1031u);
}

// The buffer is used again after each block: what the next block holds is
// its own lines, nothing of the longer ones before them.
TEST_F(DebugLogTest, ABlockAfterAFullOneHoldsOnlyItsOwnLines) {
    DebugFileLogger::getInstance(false);
    const std::string message(1000, 'm');
    for (int i = 0; i < 32; ++i)
        DEBUG_LOG(1, "%s", message.c_str());
    // Taken while the 32nd line is still buffered, so everything past this size belongs to the
    // second block.
    const std::size_t firstBlock = readFile("tovrane.log").size();
    DEBUG_LOG(1, "tail");
    DebugFileLogger::destroyInstance();
    const std::string rest = readFile("tovrane.log").substr(firstBlock);
    const std::vector<std::string> lines = linesOf(rest);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 1031u);
    EXPECT_EQ(lines[1].substr(29), ": tail");
    EXPECT_EQ(lines[2], "");
    // The long line with its newline, then the stamp, ": tail" and its newline, then the empty
    // line. An exact size also catches leftover bytes that splitting into lines might hide.
    EXPECT_EQ(rest.size(), 1032u + 29u + 6u + 1u + 1u);
}

TEST_F(DebugLogTest, LongMessagesAreCutToOneLineOf2047Characters) {
    DebugFileLogger::getInstance(false);
    const std::string message(5000, 'z');
    DEBUG_LOG(1, "%s", message.c_str());
    DebugFileLogger::destroyInstance();
    const std::vector<std::string> lines = linesOf(readFile("tovrane.log"));
    ASSERT_EQ(lines.size(), 3u);
    // The limit covers the whole line without its newline: 29 + 2 characters of prefix leave 2016
    // for the message.
    EXPECT_EQ(lines[1].size(), 2047u);
    EXPECT_EQ(lines[1].substr(29), ": " + std::string(2016, 'z'));
}

TEST_F(DebugLogTest, ALineLargerThanTheBufferIsWrittenWholeInOrder) {
    DebugFileLogger* log = DebugFileLogger::getInstance(false);
    // insert adds no time stamp, which lets the test compare the whole file exactly.
    log->insert("first");
    const std::string huge(40000, 'h');
    log->insert(huge.c_str());
    log->insert("last");
    DebugFileLogger::destroyInstance();
    // "first" is pushed out as its own block before the huge line, which keeps the order; each of
    // the three blocks ends with an empty line.
    EXPECT_EQ(readFile("tovrane.log"),
              std::string(kHeaderNoIni) + "first\n\n" + huge + "\n\n" + "last\n\n");
}

TEST_F(DebugLogTest, IniLevelWithBlanksAndCommentFiltersLevels) {
    writeFile("tovraneconf.ini", "# settings\nDEBUGLEVEL = 2   # quieter\n");
    DebugFileLogger::getInstance(false);
    EXPECT_EQ(_logLevel, 2);
    DEBUG_LOG(2, "warned");
    DEBUG_LOG(3, "entering");
    DEBUG_LOG(4, "detail");
    // With an ini file every line is on disk at once.
    const std::vector<std::string> lines = linesOf(readFile("tovrane.log"));
    // The header and the one message at level 2; levels 3 and 4 are filtered out. Lines written at
    // once get no closing empty line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "------------Debug log started ini=1 level=2-----");
    EXPECT_EQ(lines[1].substr(29), ": warned");
    DebugFileLogger::destroyInstance();
    // Nothing was left in the buffer, so destroying the instance adds nothing.
    EXPECT_EQ(linesOf(readFile("tovrane.log")).size(), 2u);
}

// An ini text and the four settings expected after reading it; settings the text does not change
// keep their built-in values.
struct IniCase {
    const char* ini;
    int level;
    const char* fileName;
    int rotateSize;
    int rotateCount;
};

// GoogleTest finds this by the argument's type and uses it to show a failing case by its ini text.
// It has to stay in the same namespace as IniCase to be found.
void PrintTo(const IniCase& c, std::ostream* os) {
    *os << '"' << c.ini << '"';
}

// DebugLogTest is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class IniSettings : public DebugLogTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(IniSettings, AreReadLineByLine) {
    const IniCase& c = GetParam();
    writeFile("tovraneconf.ini", c.ini);
    DebugFileLogger::getInstance(false);
    EXPECT_EQ(_logLevel, c.level);
    EXPECT_STREQ(_logFileName, c.fileName);
    EXPECT_EQ(_logRotateSize, c.rotateSize);
    EXPECT_EQ(_logRotateCnt, c.rotateCount);
}

const std::string k60(60, 'n');
const std::string k49(49, 'n');

// The cases show the reading rules: an empty value keeps the default, a small rotate size is in
// KiB (10 gives 10240), and the last of two equal keys wins. Keys are case-sensitive, so
// "debuglevel=1" leaves the 3 above it in force. A level that is no number becomes 0, and
// "DEBUGLEVEL==2=5" gives 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniSettings,
    ::testing::Values(
        IniCase{"LOGFILENAME=\n", 4, "tovrane.log", 3145728, 3},
        IniCase{"LOGFILENAME = other.log\nROTATELOGSIZE=10\nROTATELOGCOUNT=5\n", 4, "other.log",
                10240, 5},
        IniCase{"\tDEBUGLEVEL=3\r\n=7\ndebuglevel=1\nUNKNOWN=9\n", 3, "tovrane.log", 3145728, 3},
        IniCase{"DEBUGLEVEL=1\nDEBUGLEVEL=2\n", 2, "tovrane.log", 3145728, 3},
        IniCase{"DEBUGLEVEL=abc\n", 0, "tovrane.log", 3145728, 3},
        IniCase{"DEBUGLEVEL==2=5\n", 2, "tovrane.log", 3145728, 3},
        IniCase{"LOGFILENAME=nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n", 4,
                "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 3145728, 3}));

// A line longer than one read comes in pieces, each a line of its own, and
// a zero byte ends the text of its line.
TEST_F(DebugLogTest, LongLinesAndZeroBytesAreReadAsALineReaderReadsThem) {
    // The zero byte is added as a separate string because a literal would be cut off at it. What
    // follows it on that line, the 9, is ignored, and the count stays 7.
    writeFile("tovraneconf.ini", std::string(254, ' ') + "DEBUGLEVEL=2\n" + "ROTATELOGCOUNT=7" +
                                     std::string(1, '\0') + "9\nLOGFILENAME=x" +
                                     std::string(240, 'y') + "\n");
    DebugFileLogger::getInstance(false);
    EXPECT_EQ(_logLevel, 2);
    EXPECT_EQ(_logRotateCnt, 7);
    // The name in the file has 241 characters; only the first 49 are kept.
    EXPECT_STREQ(_logFileName, ("x" + std::string(48, 'y')).c_str());
}

TEST_F(DebugLogTest, ScreenSettingEchoesEveryLineBesideStandardOutput) {
    writeFile("tovraneconf.ini", "SCREEN=1\n");
    DebugFileLogger::getInstance(false);
    // Both streams are captured so that the test can show that the echo goes to standard error and
    // leaves standard output empty.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DEBUG_LOG(1, "echoed <line>");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_TRUE(std::regex_match(err, std::regex(".{29}: echoed <line>\n"))) << err;
}

TEST_F(DebugLogTest, ScreenZeroLeavesTheEchoOff) {
    writeFile("tovraneconf.ini", "SCREEN=0\n");
    DebugFileLogger::getInstance(false);
    testing::internal::CaptureStderr();
    DEBUG_LOG(1, "quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DebugLogTest, LevelZeroOpensNoFileAtAll) {
    writeFile("tovraneconf.ini", "DEBUGLEVEL=0\n");
    DebugFileLogger::getInstance(false);
    DEBUG_LOG(1, "dropped");
    DebugFileLogger::destroyInstance();
    // Not even the header is written, so the file is never created.
    EXPECT_FALSE(fileExists("tovrane.log"));
}

TEST_F(DebugLogTest, NologWritesNothingButStillRotates) {
    writeFile("tovrane.log", std::string(3 * 1024 * 1024, 'o'));
    writeFile("tovraneconf.ini", "DEBUGLEVEL=4\nSCREEN=1\n");
    // Set to 0 so that reading the ini, which asks for level 4, would show up in the check below.
    _logLevel = 0;
    DebugFileLogger::getInstance(true);
    testing::internal::CaptureStderr();
    DEBUG_LOG(1, "dropped");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    DebugFileLogger::destroyInstance();
    EXPECT_EQ(_logLevel, 0);
    // The old log was renamed and no new one was opened in its place.
    EXPECT_FALSE(fileExists("tovrane.log"));
    EXPECT_EQ(readFile("tovrane.log.1").size(), 3u * 1024 * 1024);
}

// With three copies kept, the shift has to start at the oldest: .2 replaces .3, .1 replaces .2,
// and only then can the log become .1. The other order would overwrite copies before they had
// moved.
TEST_F(DebugLogTest, RotationShiftsTheCopiesAndDropsTheOldest) {
    writeFile("tovrane.log", std::string(3 * 1024 * 1024, 'L'));
    writeFile("tovrane.log.1", "one");
    writeFile("tovrane.log.2", "two");
    writeFile("tovrane.log.3", "three");
    DebugFileLogger::getInstance(false);
    EXPECT_EQ(readFile("tovrane.log.3"), "two");
    EXPECT_EQ(readFile("tovrane.log.2"), "one");
    EXPECT_EQ(readFile("tovrane.log.1").size(), 3u * 1024 * 1024);
    EXPECT_EQ(readFile("tovrane.log"), kHeaderNoIni);
}

TEST_F(DebugLogTest, SmallRotateSizeIsGivenInKiB) {
    writeFile("tovraneconf.ini", "ROTATELOGSIZE=1\n");
    // One byte below the limit of 1 * 1024, so the log is kept and not renamed.
    writeFile("tovrane.log", std::string(1023, 'a'));
    DebugFileLogger::getInstance(false);
    DebugFileLogger::destroyInstance();
    EXPECT_FALSE(fileExists("tovrane.log.1"));

    // Exactly at the limit, which is enough to rotate.
    writeFile("tovrane.log", std::string(1024, 'b'));
    DebugFileLogger::getInstance(false);
    EXPECT_EQ(readFile("tovrane.log.1"), std::string(1024, 'b'));
}

TEST_F(DebugLogTest, RotateCountOneOnlyRenamesTheLog) {
    writeFile("tovraneconf.ini", "ROTATELOGSIZE=1\nROTATELOGCOUNT=1\n");
    writeFile("tovrane.log", std::string(2048, 'n'));
    writeFile("tovrane.log.1", "older");
    DebugFileLogger::getInstance(false);
    // The previous .1 is overwritten and not moved on to .2, since only one copy is kept.
    EXPECT_EQ(readFile("tovrane.log.1"), std::string(2048, 'n'));
    EXPECT_FALSE(fileExists("tovrane.log.2"));
}

// The helpers share the type void(char*), so one table can hold the function beside its input and
// expected result. They change the text they are given, so each case works on a writable copy.
TEST(DebugLogTrim, EditsTextsInPlace) {
    struct Case {
        void (*edit)(char*);
        const char* in;
        const char* out;
    } cases[] = {
        {DebugFileLogger::ltrim, "  \tkey = v ", "key = v "},
        {DebugFileLogger::rtrim, "  key = v \r\n", "  key = v"},
        {DebugFileLogger::trim, " \t key \n", "key"},
        {DebugFileLogger::trim, "   ", ""},
        {DebugFileLogger::trim, "", ""},
        {DebugFileLogger::stripComment, "A=1 # c # d", "A=1 "},
        {DebugFileLogger::stripComment, "#all", ""},
        {DebugFileLogger::stripComment, "none", "none"},
    };
    for (const Case& c : cases) {
        std::vector<char> text(c.in, c.in + std::strlen(c.in) + 1);
        c.edit(text.data());
        EXPECT_STREQ(text.data(), c.out) << '"' << c.in << '"';
    }
}

}  // namespace

namespace {

// What a line logged at `now` starts with, made from the broken-down local
// time: the ctime layout with the milliseconds after the seconds.
std::string expectedHeader(const timespec& now) {
    // %e pads a one-digit day with a blank, as ctime does. Milliseconds are cut, not rounded:
    // 5999999 ns gives ".005".
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char day[32], year[16];
    std::strftime(day, sizeof day, "%a %b %e %H:%M:%S", &local);
    std::strftime(year, sizeof year, "%Y", &local);
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03ld ", now.tv_nsec / 1000000 % 1000);
    return std::string(day) + ms + year + " : ";
}

// The header is kept between lines: each line must still show its own
// second and millisecond, whatever came before it.
TEST(DebugLogHeader, EveryLineShowsItsOwnSecondAndMillisecond) {
    const time_t base = 1767225599;  // a second before a new year, UTC
    // Neighbouring entries change one part at a time: the same millisecond, the next one, a new
    // second with an equal millisecond, a date 40 days on and a step back. A header reused when it
    // should not be would fail at one of these steps.
    const timespec times[] = {
        {base, 5000000},     {base, 5999999},       {base, 6000000},
        {base, 999000000},   {base + 1, 999000000},  // a new second, the same millisecond
        {base + 1, 0},       {base + 1, 0},         {base + 86400 * 40, 123456789},
        {base, 5000000},  // back again, as a clock set back would
        {base + 1, 1000000},
    };
    for (const timespec& now : times) {
        char line[kLogHeaderRoom + 64];
        // Filled with a visible character so that any byte the function counts but does not write
        // shows up in the comparison.
        std::memset(line, 'x', sizeof line);
        const std::size_t length = logLineHeader(line, now);
        EXPECT_EQ(std::string(line, length), expectedHeader(now))
            << now.tv_sec << "." << now.tv_nsec;
    }
}

}  // namespace
