/*
 * Checks the log files left on disk by FileLogger and by the THLOG and THAPPLOG macros. The
 * FileLogger tests build their own logger inside a scratch directory, write through it and compare
 * the file's text with a line pattern. The macro tests share process-wide settings (level, option,
 * file name), so a setting changed in one test is still in force in the next unless it is put
 * back. The order of the OlderLoggers tests therefore matters.
 */
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "cli/ThUtil/ThPrint.h"
#include "libmods/Logger/FileLogger.h"
#include "libmods/Logger/PellandroLog.h"
#include "libmods/Logger/ThLog.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/ScratchDir.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// The time text ends in a blank of its own, so two blanks precede the module.
const std::string kLinePattern =
    R"([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}  \(Taskhand\)\(Error\) main.cpp 42 : hello\n)";
// Used with regex_match, which must cover the whole text: a match also proves that the file holds
// exactly one line.
const std::regex kLine(kLinePattern);

TEST(FileLoggerTest, WritesOneStampedLinePerCall) {
    ScratchDir dir;
    FileLogger log("app.log", 3, 0);
    log.writeLog("main.cpp", 42, 3, 3, "hello");
    EXPECT_TRUE(std::regex_match(readFile("app.log"), kLine)) << readFile("app.log");
    log.writeLog("main.cpp", 42, 3, 3, "hello");
    // The doubled pattern proves that the second call appended its line and kept the first.
    EXPECT_TRUE(std::regex_match(readFile("app.log"), std::regex(kLinePattern + kLinePattern)));
}

// Taskhand.log and ThDbg.log are opened for every line: a name they may not
// be written at (here a hard link to another file) starts no log for the
// run and is told once, however many lines follow.
TEST(FileLoggerTest, ARefusedNameIsToldOnceAndNeverWritten) {
    ScratchDir dir;
    writeFile("elsewhere", "keep\n");
    // The link gives the file a link count of 2, the number quoted in the message expected below.
    ASSERT_EQ(::link("elsewhere", "app.log"), 0);
    FileLogger log("app.log", 3, 0);
    testsupport::FdCapture err(2);
    for (int i = 0; i < 3; ++i)
        log.writeLog("main.cpp", 42, 3, 3, "hello");
    EXPECT_EQ(err.finish(), "tovrane: ignoring the log app.log: it has 2 names (hard links)\n");
    EXPECT_EQ(readFile("elsewhere"), "keep\n");
}

TEST(FileLoggerTest, SkipsLowLevelsAndEmptyMessages) {
    ScratchDir dir;
    // The threshold is 2. Level 1 falls below it, while the second message sits at the threshold,
    // so its empty text has to be what stops it.
    FileLogger log("app.log", 3, 2);
    log.writeLog("f", 1, 3, 1, "too low");
    log.writeLog("f", 1, 3, 2, "");
    EXPECT_FALSE(fileExists("app.log"));
    log.setLogLevel(0);
    EXPECT_EQ(log.getLogLevel(), 0);
}

TEST(FileLoggerTest, FullLogMovesToTheBackupBeforeTheNextLine) {
    ScratchDir dir;
    // The file is filled to exactly the limit, not past it: a log of MAX_LOG_FILE_SIZE bytes
    // already counts as full.
    writeFile("app.log", std::string(MAX_LOG_FILE_SIZE, 'x'));
    writeFile("app.log.1", "old backup");
    FileLogger log("app.log", 3, 0);
    EXPECT_EQ(log.getFileSize(), MAX_LOG_FILE_SIZE);
    log.writeLog("main.cpp", 42, 3, 3, "hello");
    // The old backup was 10 bytes long, so this size shows that it was replaced by the full log
    // and not kept or appended to.
    EXPECT_EQ(readFile("app.log.1").size(), static_cast<size_t>(MAX_LOG_FILE_SIZE));
    EXPECT_TRUE(std::regex_match(readFile("app.log"), kLine));
}

TEST(FileLoggerTest, LiveLogStaysWhenTheBackupCannotBeRemoved) {
    ScratchDir dir;
    const std::string full(MAX_LOG_FILE_SIZE, 'x');
    writeFile("app.log", full);
    // A backup that cannot be removed: a directory with something in it.
    std::filesystem::create_directory("app.log.1");
    writeFile("app.log.1/keep", "k");
    FileLogger log("app.log", 3, 0);
    log.writeLog("main.cpp", 42, 3, 3, "hello");
    const std::string content = readFile("app.log");
    // The new line goes past the size limit rather than being lost. The assertion also stops the
    // test before the text behind the old content is cut out and matched.
    ASSERT_GT(content.size(), full.size());
    EXPECT_EQ(content.substr(0, full.size()), full);
    EXPECT_TRUE(std::regex_match(content.substr(full.size()), kLine));
}

TEST(FileLoggerTest, SizeIsMinusOneForAMissingFile) {
    ScratchDir dir;
    FileLogger log("absent.log", 3, 0);
    EXPECT_EQ(log.getFileSize(), -1);
}

TEST(FileLoggerTest, OverwriteModeKeepsOnlyTheLastLine) {
    ScratchDir dir;
    FileLogger log("app.log", 3, 0);
    log.setLogFileMode(FILE_OVERWRITE);
    log.writeLog("main.cpp", 42, 3, 3, "first");
    log.writeLog("main.cpp", 42, 3, 3, "hello");
    EXPECT_TRUE(std::regex_match(readFile("app.log"), kLine));
}

TEST(PellandroLogTest, NamesModulesAndLevelsWithFallbacks) {
    PellandroLog* names = PellandroLog::getInstance();
    // The index is the module id. Ids 0 to 6 have names and 7 onwards share the fallback; id 3
    // gives the "Taskhand" of the line pattern above.
    const char* modules[] = {"Pellandro Monitor", "Controller Mgmt", "Quintolib Wrapper",
                             "Taskhand",          "Pellandro Log",   "Popup Log",
                             "Email Log",         "Unknown Module",  "Unknown Module",
                             "Unknown Module"};
    for (U8 id = 0; id < 10; ++id)
        EXPECT_EQ(names->getModuleName(id), modules[id]) << int(id);
    EXPECT_EQ(names->getModuleName(255), "Unknown Module");
    // Level 4 is the last with a meaning of its own; 5, 6 and 7 are named like it.
    const char* levels[] = {"Debug", "Info",  "Warning", "Error",
                            "Fatal", "Fatal", "Fatal",   "Fatal"};
    for (U8 level = 0; level < 8; ++level)
        EXPECT_EQ(names->getLevelName(level), levels[level]) << int(level);
}

// The older loggers are process-wide; these tests run in order and leave
// them as they found them where the settings allow it.
TEST(OlderLoggers, ThlogLooksUpItsTextAndHonoursLevelAndOption) {
    ScratchDir dir;
    EXPECT_EQ(TH_LOG_FILE_NAME_, "./ThDbg.log");
    // The last argument fills the place for a file name in the text looked up by id 0x0300.
    THLOG("cp.cpp", 7, 3, 0, 0x0300, "tovrane.ini");
    THLOG("cp.cpp", 8, 3, 0, 0x0306);  // no text: nothing
    const std::string first = readFile("ThDbg.log");
    EXPECT_NE(
        first.find("(Taskhand)(Debug) cp.cpp 7 : Fatal error - failed to open file tovrane.ini\n"),
        std::string::npos)
        << first;
    EXPECT_EQ(first.find("cp.cpp 8"), std::string::npos);

    // With the 9 held to 4, the level 3 line is dropped and the level 4 line is still written. An
    // unclamped 9 would silence both.
    THLOG_SET_LEVEL(9);  // at most 4
    THLOG("cp.cpp", 9, 3, 3, 0x0000);
    THLOG("cp.cpp", 10, 3, 4, 0x0000);
    // The next line has the level that was written just before, so its absence comes from the
    // option alone.
    THLOG_SET_OPTION(5);  // at most NO_LOG
    THLOG("cp.cpp", 11, 3, 4, 0x0000);
    // Option and level go back to values that let lines through, because later tests run with the
    // same settings.
    THLOG_SET_OPTION(LOG_TO_FILE);
    THLOG_SET_LEVEL(0);
    const std::string all = readFile("ThDbg.log");
    EXPECT_EQ(all.find("cp.cpp 9 "), std::string::npos);
    EXPECT_NE(all.find("(Fatal) cp.cpp 10 : Fatal error - cannot get THM instance\n"),
              std::string::npos);
    EXPECT_EQ(all.find("cp.cpp 11 "), std::string::npos);
}

TEST(OlderLoggers, ThapplogWritesByIdAndByTextButNotByFormat) {
    ScratchDir dir;
    EXPECT_EQ(TH_APP_LOG_FILE_NAME_, "./Taskhand.log");
    // THAPPLOG has its own texts: 0x0300 is a different message here than in THLOG.
    THAPPLOG("cp.cpp", 1, 3, 1, 0x0300);
    THAPPLOG("cp.cpp", 2, 3, 1, 0x0308);  // no text
    THAPPLOG("cp.cpp", 3, 3, 1, std::string("plain text"));
    char format[] = "format %d";
    // A format with a value to fill in writes nothing, unlike the finished string in the call
    // before.
    THAPPLOG("cp.cpp", 4, 3, 1, format, 5);
    const std::string log = readFile("Taskhand.log");
    EXPECT_NE(log.find("(Info) cp.cpp 1 : AdpAllInfo option execution started\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("cp.cpp 3 : plain text\n"), std::string::npos);
    EXPECT_EQ(log.find("cp.cpp 2 "), std::string::npos);
    EXPECT_EQ(log.find("cp.cpp 4 "), std::string::npos);

    THAPPLOG_SET_OPTION(NO_LOG);
    THAPPLOG("cp.cpp", 5, 3, 1, std::string("silenced"));
    THAPPLOG_SET_OPTION(LOG_TO_FILE);
    EXPECT_EQ(readFile("Taskhand.log").find("silenced"), std::string::npos);
}

TEST(OlderLoggers, ThapplogAndPrintAlsoPrints) {
    ScratchDir dir;
    ThPrint* printer = ThPrint::getInstance();
    // The display mask belongs to the shared printer, so it is saved here and put back once the
    // output has been checked.
    const U8 mask = printer->getDisplayValue();
    printer->setDisplayValue(DISPLAY_VALUE_SCREEN);
    testing::internal::CaptureStdout();
    THAPPLOG_AND_PRINT("cp.cpp", 6, 3, 2, "shown and logged\n");
    // Text still buffered in stdout would otherwise be missing from the captured output.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown and logged\n");
    printer->setDisplayValue(mask);
    EXPECT_NE(readFile("Taskhand.log").find("(Warning) cp.cpp 6 : shown and logged\n"),
              std::string::npos);
}

TEST(OlderLoggers, ApplogFileNameAndNewLogMode) {
    ScratchDir dir;
    // The name and the overwrite mode set below both outlast this test, so a test that expects
    // ./Taskhand.log has to run before it.
    THAPPLOG_SET_FILE_NAME("renamed.log");
    EXPECT_EQ(TH_APP_LOG_FILE_NAME_, "renamed.log");
    THAPPLOG_SET_OPTION(NEW_LOG);
    THAPPLOG("cp.cpp", 1, 3, 1, std::string("one"));
    THAPPLOG("cp.cpp", 2, 3, 1, std::string("two"));
    // A later LOG_TO_FILE keeps the overwrite mode.
    THAPPLOG_SET_OPTION(LOG_TO_FILE);
    THAPPLOG("cp.cpp", 3, 3, 1, std::string("three"));
    const std::string log = readFile("renamed.log");
    // Each write replaced the file, so the third line is all that is left.
    EXPECT_EQ(log.find("one"), std::string::npos);
    EXPECT_EQ(log.find("two"), std::string::npos);
    EXPECT_NE(log.find("cp.cpp 3 : three\n"), std::string::npos);
    EXPECT_FALSE(fileExists("Taskhand.log"));
}

}  // namespace
