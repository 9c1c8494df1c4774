// The integrated-RAID library's settings file and debug log: where the
// settings are looked for, what each key does, and what the log holds.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "irlib/src/QjIrLib.h"
#include "tests/support/CaptureFd.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace fs = std::filesystem;
using irtest::Json;

namespace {

// A file that cannot be opened gives an empty string and no error, so a missing log shows up as
// text that is not found.
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The settings must be in place before initLib, which reads them. A failed ASSERT returns from
// this helper only, and the caller carries on.
void initOnOneAdapter(const std::string& ini) {
    irtest::startHost(irtest::host(Json::array({irtest::irAdapter(0)})), ini);
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
}

}  // namespace

TEST(IrSettings, KeysAndTheirValues) {
    struct Case {
        const char* ini;
        U8 level;
        U8 maxManPage;
        U8 retries;
    };
    // A key left out keeps its default: level 0, 11 pages, 20 retries. The page count is cut to
    // its low byte first and limited to 64 afterwards: 300 is 0x12C, whose low byte 0x2C is 44,
    // whereas limiting first would give 64. The value 70 fits a byte and is limited to 64.
    const Case cases[] = {
        {"MAXMANPAGECOUNT=300\n", 0, 44, 20},  // the low byte counts
        {"MAXMANPAGECOUNT=70\n", 0, 64, 20},
        {"MAXMANPAGECOUNT=12\nSCSI_COMMAND_RETRY_COUNT=5\n", 0, 12, 5},
        {"DEBUGLEVEL=2\n# DEBUGLEVEL=1\nSIMULATION=1\nLIBPATH=/x\n", 2, 11, 20},
        {"DEBUGLEVEL=3\n", 0, 11, 20},  // above 2: off
    };
    for (const Case& c : cases) {
        // Each row gets an isolated run of its own, because the level it checks lives in the
        // global gQJDebugIR and should come from this row's settings alone.
        auto body = [&] {
            initOnOneAdapter(c.ini);
            EXPECT_EQ(c.level, qjcore::CQJDebug_GetLevel(&qjir::gQJDebugIR)) << c.ini;
            EXPECT_EQ(c.maxManPage, qjir::IrMaxManPage()) << c.ini;
            EXPECT_EQ(c.retries, qjir::IrScsiRetryCount()) << c.ini;
        };
        IR_ISOLATED(body);
    }
}

namespace {

void levelZeroWritesNothing() {
    const fs::path elsewhere = fs::path(qjtest::scratchFolder("qjir-logdir"));
    initOnOneAdapter("DEBUGLEVEL=0\nDEBUGDIR=" + elsewhere.string() + "\n");
    // This is the command that levelOneLogsInTheWorkingDirectory finds in its log, so the missing
    // file is due to the level and not to a lack of anything to write. Both the named directory
    // and the working directory are checked.
    irtest::libCmd(QJ_CTRL_CMD_TYPE, 40, 0x04000000u);
    EXPECT_FALSE(fs::exists(elsewhere / "corbelixdebugir-3.txt"));
    EXPECT_FALSE(fs::exists("corbelixdebugir-3.txt"));
}

void levelOneLogsInTheWorkingDirectory() {
    initOnOneAdapter("DEBUGLEVEL=1\n");
    // Command 40 appears in the log as 0x28. It returns 0x8119 here, not 0, and its exit line is
    // expected all the same.
    irtest::libCmd(QJ_CTRL_CMD_TYPE, 40, 0x04000000u);
    const std::string log = readAll("corbelixdebugir-3.txt");
    // "time:message": ctime's first 19 characters, the milliseconds, the year.
    const std::regex line(R"(\n?[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{1,3} [0-9]{4} :)"
                          R"(ProcessLibCommandIR3 Entry: cmdType = 0x1, cmd = 0x28\n)");
    // A search and not a full match, since the log also holds the lines around this one.
    EXPECT_TRUE(std::regex_search(log, line)) << log.substr(0, 400);
    EXPECT_NE(std::string::npos, log.find("ProcessLibCommandIR3 Exit: cmdType = 0x1, cmd = 0x28, retVal = 0x8119"));
}

void overwriteRemovesTheOldLog() {
    const fs::path dir = fs::path(qjtest::scratchFolder("qjir-ow"));
    // The old log has to exist before the library starts, under the very name and directory the
    // settings lead to, or there would be nothing to remove.
    std::ofstream(dir / "corbelixdebugir-3.txt") << "old line\n";
    initOnOneAdapter("DEBUGLEVEL=1\nOVERWRITE=1\nDEBUGDIR=" + dir.string() + "\n");
    EXPECT_EQ(std::string::npos, readAll(dir / "corbelixdebugir-3.txt").find("old line"));
}

void environmentDirectoryIsTheSecondPlace() {
    const fs::path envDir = fs::path(qjtest::scratchFolder("qjir-env"));
    std::ofstream(envDir / "corbelixconf.ini") << "DEBUGLEVEL=1\nDEBUGDIR=" << envDir.string() << "\n";
    // The variable is set before the library starts, because the settings are looked for during
    // initLib. Level 1 can then come only from the file in envDir, as the default is 0.
    setenv("CORBELIX_INI_FILE_PATH", envDir.c_str(), 1);
    initOnOneAdapter("");
    EXPECT_EQ(1, qjcore::CQJDebug_GetLevel(&qjir::gQJDebugIR));
    EXPECT_TRUE(fs::exists(envDir / "corbelixdebugir-3.txt"));
}

// A settings file another user could have written is as no file: the next
// place is looked at, and the one line on standard error names the file.
void anIgnoredFileIsAsNoFile() {
    // The two files carry different levels, 1 here and 2 in the run folder, so the level read at
    // the end tells which of them was used.
    const fs::path envDir = fs::path(qjtest::scratchFolder("qjir-env"));
    std::ofstream(envDir / "corbelixconf.ini")
        << "DEBUGLEVEL=1\nDEBUGDIR=" << envDir.string() << "\n";
    setenv("CORBELIX_INI_FILE_PATH", envDir.c_str(), 1);
    hvksim::startSession(irtest::runFolder("DEBUGLEVEL=2\n"),
                         irtest::host(Json::array({irtest::irAdapter(0)})).dump());
    // The relative path works because the run folder is the working directory by now. The
    // permission must change before initLib, which is when the file is judged.
    fs::permissions("corbelixconf.ini", fs::perms::others_write, fs::perm_options::add);
    // The capture covers little more than initLib, and the text is compared whole, so a second
    // message on standard error would fail the test.
    testsupport::FdCapture err(2);
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    EXPECT_EQ("tovrane: ignoring corbelixconf.ini: writable by others\n", err.finish());
    EXPECT_EQ(1, qjcore::CQJDebug_GetLevel(&qjir::gQJDebugIR));
    EXPECT_EQ(envDir.string(), qjcore::CQJDebug_GetDebugDirPath(&qjir::gQJDebugIR));
}

void overlongEnvironmentPathIsNotUsed() {
    // Longer than any path: no candidate is built from it, nothing is read.
    setenv("CORBELIX_INI_FILE_PATH", std::string(5000, 'a').c_str(), 1);
    initOnOneAdapter("");
    // Level 0 and an empty directory are what the library has when no settings file is found.
    EXPECT_EQ(0, qjcore::CQJDebug_GetLevel(&qjir::gQJDebugIR));
    EXPECT_EQ(std::string(), qjcore::CQJDebug_GetDebugDirPath(&qjir::gQJDebugIR));
}

// The start-up report: the driver the first adapter runs under, then each
// adapter with its image components, after the library's version.
void startUpReportNamesTheDriverAndEachAdaptersImages() {
    hvksim::startSession(irtest::runFolder("DEBUGLEVEL=1\n"), TOVRANE_FIXTURES "/hvk/ir-adapter.json");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    const std::string log = readAll("corbelixdebugir-3.txt");
    const size_t library = log.find("Library version : ");
    ASSERT_NE(std::string::npos, library) << log;
    // Searching on from the version line also proves the order: a driver line that came earlier
    // would not be found.
    const size_t driver = log.find(":Driver Name : quinto3   Driver Version : 43.100.00.00\n", library);
    EXPECT_NE(std::string::npos, driver) << log.substr(library);
    EXPECT_NE(std::string::npos, log.find(":OS Name : ", library)) << log.substr(library);
    // The controller id in decimal: the library's prefix 0x04000000 and the position.
    const size_t controller = log.find(":Controller 6710886", library);
    // 0x04000000 is 67108864 in decimal. The search text leaves off the last digit, so it fits the
    // controllers at positions 0 to 5.
    ASSERT_NE(std::string::npos, controller) << log.substr(library);
    EXPECT_LT(driver, controller);
    EXPECT_NE(std::string::npos, log.find(":ImageComponent[0] => Name : APP    Version : ", controller))
        << log.substr(controller);
}

// The library parameters set the log as the HBA library's do, each value
// checked and a refusal undoing the level and append switch; the directory
// the library keeps none of may be left empty.
void libraryParametersSetTheLog() {
    initOnOneAdapter("DEBUGLEVEL=1\n");
    qjcore::CQJDebug* d = &qjir::gQJDebugIR;
    const std::string moved = qjtest::scratchFolder("qjir-params");
    // An empty logDirAfter means that the directory is still the one in use before the first row.
    struct Case {
        U8 level;
        U8 flags;
        std::string dir;
        U32 status;
        U8 levelAfter;
        bool appendAfter;
        std::string logDirAfter;
    };
    const std::string here = fs::current_path().string();
    // The rows run in order on one library, so each starts from what the last one left. The first
    // is refused for a level above 2. The second has a valid level and flag but a missing
    // directory, and must bring back level 1 and appending. The third is accepted and keeps the
    // directory, and the fourth turns appending on again and moves the log.
    const Case cases[] = {
        {3, 0, "", QJ_STATUS_INVALID_PARAMETER, 1, true, ""},
        {2, QJ_LIB_PARAM_FLAG_OVERWRITE, here + "/absent", QJ_STATUS_INVALID_PARAMETER, 1, true, ""},
        {2, QJ_LIB_PARAM_FLAG_OVERWRITE, "", 0, 2, false, ""},
        {1, 0, moved, 0, 1, true, moved},
    };
    // Taken once, ahead of the loop, which is enough as long as only the last row moves the log. A
    // row added after it would have to name its directory.
    const std::string before = qjcore::CQJDebug_GetDebugDirPath(d);
    for (const Case& c : cases) {
        // Zeroing the record ends the copied path with a null, since strncpy is given one byte
        // less than the field, and gives the unused bytes a known value for the memcmp below.
        QJ_LIB_PARAMETERS_T in{};
        in.debugLevel = c.level;
        in.flags = c.flags;
        std::strncpy(in.debugDirPath, c.dir.c_str(), sizeof in.debugDirPath - 1);
        EXPECT_EQ(c.status, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_SET_LIB_PARAMETERS, 0, &in, sizeof in)) << c.dir;
        EXPECT_EQ(c.levelAfter, qjcore::CQJDebug_GetLevel(d)) << c.dir;
        EXPECT_EQ(c.appendAfter, qjcore::CQJDebug_IsAppend(d)) << c.dir;
        EXPECT_EQ(c.logDirAfter.empty() ? before : c.logDirAfter, std::string(qjcore::CQJDebug_GetDebugDirPath(d)));
        QJ_LIB_PARAMETERS_T stored;
        ASSERT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_PARAMETERS, 0, &stored, sizeof stored));
        if (c.status == 0)
            EXPECT_EQ(0, std::memcmp(&in, &stored, sizeof in)) << "kept as given";
        else
            EXPECT_NE(c.level, stored.debugLevel) << "a refused record is not kept";
    }
    QJ_LIB_PARAMETERS_T in{};
    // One byte too few and a null pointer are told apart by their status, each tried with the
    // other argument valid.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_SET_LIB_PARAMETERS, 0, &in, sizeof in - 1));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR),
              irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_SET_LIB_PARAMETERS, 0, nullptr, sizeof in));
}

}  // namespace

// The bodies that call setenv change the environment of the whole process, so a body added here
// should go through IR_ISOLATED too.
TEST(IrSettings, LibraryParametersSetTheLog) { IR_ISOLATED(libraryParametersSetTheLog); }
TEST(IrDebugLog, StartUpReportNamesTheDriverAndEachAdaptersImages) {
    IR_ISOLATED(startUpReportNamesTheDriverAndEachAdaptersImages);
}
TEST(IrDebugLog, LevelZeroWritesNothing) { IR_ISOLATED(levelZeroWritesNothing); }
TEST(IrDebugLog, LevelOneLogsInTheWorkingDirectory) { IR_ISOLATED(levelOneLogsInTheWorkingDirectory); }
TEST(IrDebugLog, OverwriteRemovesTheOldLog) { IR_ISOLATED(overwriteRemovesTheOldLog); }
TEST(IrSettings, EnvironmentDirectoryIsTheSecondPlace) { IR_ISOLATED(environmentDirectoryIsTheSecondPlace); }
TEST(IrSettings, AnIgnoredFileIsAsNoFile) { IR_ISOLATED(anIgnoredFileIsAsNoFile); }
TEST(IrSettings, OverlongEnvironmentPathIsNotUsed) { IR_ISOLATED(overlongEnvironmentPathIsNotUsed); }
