// The access libraries' debug log and settings file: level filter, line and
// dump layout, rotation, the settings keys, and how the files are opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjDebug.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/support/CaptureFd.h"

namespace fs = std::filesystem;
using namespace qjcore;

namespace {

// Gives a test a directory of its own and a log object that looks for its settings file only
// there. SetUp does not choose a log directory: a test calls useDir, or reads a settings file,
// before it can expect a line on disk.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run side by side out of each other's
        // files.
        dir_ = fs::temp_directory_path() /
               ("qjdebug-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers of an earlier run are cleared first; an
        // old log would upset the checks on existence and size.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The names and the search directory are set before the constructor call and must outlive
        // it: the settings-file tests depend on them afterwards.
        d_.logFileName = "corbelixdebugit.txt";
        d_.iniFileName = "corbelixconfit.ini";
        d_.iniSearchDirs = {dir_.string()};
        CQJDebug_ctor(&d_);
        ASSERT_EQ(0u, CQJDebug_Initialize(&d_));
    }
    // GoogleTest calls this even when the ASSERT in SetUp has failed, so the directory is removed
    // then as well.
    void TearDown() override {
        CQJDebug_CleanUp(&d_);
        fs::remove_all(dir_);
    }
    fs::path log() const { return dir_ / "corbelixdebugit.txt"; }
    // A log that does not exist reads as an empty string, so a test that needs content has to
    // check for it.
    std::string logText() const {
        std::ifstream in(log());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Besides choosing the directory, this lets logging start again after a refused file name,
    // which NewLogIsPrivateAndALinkIsNotFollowed relies on.
    void useDir() { ASSERT_EQ(0u, CQJDebug_SetDebugFileName(&d_, dir_.string().c_str())); }
    void parse(const std::string& text, bool* dirGiven = nullptr) {
        bool given = false;
        CQJDebug_ParseIniText(&d_, text.data(), text.size(), dirGiven ? dirGiven : &given);
    }

    fs::path dir_;
    CQJDebug d_;
};

TEST_F(DebugLogTest, LevelFilterByDebugLevelAndMask) {
    // Debug level 0 passes message levels 4 and 8; level 1 passes 1 but neither 2 nor 8; level 2
    // drops a message whose level shares a bit with the mask. With mask 3, level 2 is dropped (3 &
    // 2 = 2) and level 4 passes (3 & 4 = 0).
    struct Case {
        U8 debugLevel;
        U32 mask;
        U32 level;
        bool written;
    } cases[] = {
        {0, 0, 1, false}, {0, 0, 2, false}, {0, 0, 4, true},  {0, 0, 8, true},   {0, 0, 16, false},
        {1, 0, 1, true},  {1, 0, 2, false}, {1, 0, 8, false}, {2, 0, 16, true},  {2, 16, 16, false},
        {2, 16, 8, true}, {2, 16, 1, true}, {2, 3, 2, false}, {2, 3, 4, true},
    };
    for (const Case& c : cases) {
        d_.level = c.debugLevel;
        d_.level2Mask = c.mask;
        EXPECT_EQ(c.written, CQJDebug_Passes(&d_, c.level))
            << "debug level " << int(c.debugLevel) << " mask " << c.mask << " message level " << c.level;
    }
    // The mask is still 3 from the last row and has no bit in common with message level 8, so the
    // message would pass at this debug level; disableLog alone stops it.
    d_.level = 2;
    d_.disableLog = 3;
    EXPECT_FALSE(CQJDebug_Passes(&d_, 8));
}

TEST_F(DebugLogTest, LineLayoutAndLostLinesWithoutDirectory) {
    // No directory yet: the line is lost, the call says so.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), CQJDebug_Log(&d_, 8, "%s: early", "Fn"));
    useDir();
    EXPECT_EQ(0u, CQJDebug_Log(&d_, 8, "%s: hello %d", "Fn", 7));
    const std::string text = logText();
    ASSERT_FALSE(text.empty());
    // "%30s: %lu: %s\n": a 30-column time, the thread number, the message.
    EXPECT_EQ(':', text[30]);
    // The search starts at the colon after the thread number, because that number differs from run
    // to run.
    EXPECT_NE(std::string::npos, text.find(": Fn: hello 7\n"));
    // The time: ctime's first 19 characters, a dot and milliseconds, the year.
    const std::string time = text.substr(0, 30);
    // Nineteen characters, the dot, three digits, a space and a four-digit year make 28, so the
    // 30-column field starts with two spaces and the dot is at 21. The colon before the seconds is
    // then at 18 and the space before the year at 25. Searching for the dot keeps the check free
    // of the padding.
    const auto dot = time.find('.');
    ASSERT_NE(std::string::npos, dot);
    EXPECT_EQ(':', time[dot - 3]);
    EXPECT_EQ(' ', time[dot + 4]);
}

TEST_F(DebugLogTest, NewLogIsPrivateAndALinkIsNotFollowed) {
    useDir();
    const fs::path target = dir_ / "elsewhere.txt";
    { std::ofstream(target) << "keep\n"; }
    fs::create_symlink(target, log());
    // The return value is not looked at; what counts is that the link's target keeps its text.
    CQJDebug_Log(&d_, 8, "%s", "through the link");
    EXPECT_EQ("keep\n", [&] {
        std::ifstream in(target);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }());
    // A name refused starts no log for the rest of the run, even once it is free.
    fs::remove(log());
    EXPECT_NE(0u, CQJDebug_Log(&d_, 8, "%s", "after the refusal"));
    EXPECT_FALSE(fs::exists(log()));
    // Setting the directory again ends the refusal, so the next line creates the file.
    useDir();
    ASSERT_EQ(0u, CQJDebug_Log(&d_, 8, "%s", "fresh"));
    struct stat st;
    ASSERT_EQ(0, ::stat(log().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(DebugLogTest, OnlyARegularFileIsALog) {
    useDir();
    ASSERT_EQ(0, ::mkfifo(log().c_str(), 0600));
    // A writer to a pipe without reader would hang; the library refuses it.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), CQJDebug_Log(&d_, 8, "%s", "x"));
}

TEST_F(DebugLogTest, LevelZeroRotatesPast500BytesToOneGeneration) {
    useDir();
    d_.level = 0;
    // A line is at least 98 bytes: 30 for the time, 60 of filler, and the separators, numbers and
    // newline. Six lines pass 500 bytes, and 40 lines pass it several times over, so a second old
    // generation would show if one were kept.
    const std::string filler(60, 'x');
    for (int i = 0; i < 40; ++i)
        CQJDebug_Log(&d_, 8, "%s %d", filler.c_str(), i);
    EXPECT_TRUE(fs::exists(dir_ / "corbelixdebugit.txt.1"));
    EXPECT_FALSE(fs::exists(dir_ / "corbelixdebugit.txt.2"));
    // The live file never grows far past the limit: one line over it at most.
    EXPECT_LT(fs::file_size(log()), 500u + 200u);
}

TEST_F(DebugLogTest, RotationSizeKeepsEightGenerationsAtDebugLevels) {
    useDir();
    d_.level = 1;
    // The unit is KiB, so the limit is 1024 bytes, which five lines of at least 238 bytes exceed.
    // 120 lines make far more than eight files' worth; the live log and .1 to .7 are the eight
    // that stay. The messages use level 1 because debug level 1 drops level 8.
    d_.rotateSizeKiB = 1;
    const std::string filler(200, 'y');
    for (int i = 0; i < 120; ++i)
        CQJDebug_Log(&d_, 1, "%s %d", filler.c_str(), i);
    for (int k = 1; k <= 7; ++k)
        EXPECT_TRUE(fs::exists(dir_ / ("corbelixdebugit.txt." + std::to_string(k)))) << k;
    EXPECT_FALSE(fs::exists(dir_ / "corbelixdebugit.txt.8"));
}

TEST_F(DebugLogTest, HexDumpOfSeventeenBytesHasTwoRows) {
    useDir();
    d_.level = 2;
    // One byte more than a full row of 16, so that a short last row is shown too.
    U8 bytes[17];
    for (int i = 0; i < 17; ++i)
        bytes[i] = U8(i);
    CQJDebug_HexDump(&d_, 16, "Title", bytes, sizeof bytes);
    const std::string text = logText();
    EXPECT_NE(std::string::npos, text.find(": Title: Length: 17\n"));
    // Offsets are in hex: the second row starts at 0010, which is 16. The short row is not padded
    // out, and an empty line ends the dump.
    EXPECT_NE(std::string::npos, text.find("\n0000 : 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "));
    EXPECT_NE(std::string::npos, text.find("\n0010 : 10 \n\n"));
    // Nothing at debug levels 0 and 1, nor when the mask meets the level.
    fs::remove(log());
    d_.level = 1;
    CQJDebug_HexDump(&d_, 16, "T", bytes, 1);
    d_.level = 2;
    // Debug level 2 would pass message level 16, but the mask has the same bit (16 & 16), so the
    // dump is dropped.
    d_.level2Mask = 16;
    CQJDebug_HexDump(&d_, 16, "T", bytes, 1);
    EXPECT_FALSE(fs::exists(log()));
}

TEST_F(DebugLogTest, SettingsKeys) {
    // A row gives the complete state after its text is parsed. A setting that is refused therefore
    // shows as the row of defaults: 0, 1, 0, 0, 20, 11 and polling not set.
    struct Case {
        const char* text;
        // Decimal and hex are both read. A value of 3, a key in lower case, a leading '#' or a
        // missing '=' leaves the level at 0.
        int level;
        // The reverse of the key: OVERWRITE=1 turns append off.
        int append;
        // Letters joined to the number spoil it, as in 12k here or 1x for OVERWRITE, while a
        // carriage return, or a space and further text, may follow.
        int rotate;
        // 5 is kept as it is, but 256 leaves logging on.
        int disable;
        int scsi;
        // A count over the limit is cut to 64; a negative one leaves the default of 11.
        int manPage;
        // 5 is raised to 10, 45 is kept and 0 stays 0. An empty, negative or overflowing value
        // becomes 300, and the setting still counts as given.
        int polling;  // -1: not set
    } cases[] = {
        {"DEBUGLEVEL=1\n", 1, 1, 0, 0, 20, 11, -1},
        {"DEBUGLEVEL=3\n", 0, 1, 0, 0, 20, 11, -1},
        {"DEBUGLEVEL=0x2\n", 2, 1, 0, 0, 20, 11, -1},
        {"debuglevel=2\n", 0, 1, 0, 0, 20, 11, -1},
        {"#DEBUGLEVEL=2\n", 0, 1, 0, 0, 20, 11, -1},
        {"OVERWRITE=1\n", 0, 0, 0, 0, 20, 11, -1},
        {"OVERWRITE=1x\n", 0, 1, 0, 0, 20, 11, -1},
        {"OVERWRITE=0\n", 0, 1, 0, 0, 20, 11, -1},
        {"ROTATELOGSIZE=1\r\n", 0, 1, 1, 0, 20, 11, -1},
        {"ROTATELOGSIZE=12k\n", 0, 1, 0, 0, 20, 11, -1},
        {"DISABLELOG=256\n", 0, 1, 0, 0, 20, 11, -1},
        {"DISABLELOG=5\n", 0, 1, 0, 5, 20, 11, -1},
        {"SCSI_COMMAND_RETRY_COUNT=7 trailing\n", 0, 1, 0, 0, 7, 11, -1},
        {"MAXMANPAGECOUNT=100\n", 0, 1, 0, 0, 20, 64, -1},
        {"MAXMANPAGECOUNT=-3\n", 0, 1, 0, 0, 20, 11, -1},
        {"ENCLOSUREPOLLING=5\n", 0, 1, 0, 0, 20, 11, 10},
        {"ENCLOSUREPOLLING=\n", 0, 1, 0, 0, 20, 11, 300},
        {"ENCLOSUREPOLLING=-1\n", 0, 1, 0, 0, 20, 11, 300},
        {"ENCLOSUREPOLLING=99999999999999999999\n", 0, 1, 0, 0, 20, 11, 300},
        {"ENCLOSUREPOLLING=0\n", 0, 1, 0, 0, 20, 11, 0},
        {"ENCLOSUREPOLLING=45\n", 0, 1, 0, 0, 20, 11, 45},
        {"SIMULATION=1\nLIBPATH=/x\n", 0, 1, 0, 0, 20, 11, -1},
        {"DEBUGLEVEL 2\n", 0, 1, 0, 0, 20, 11, -1},
    };
    for (const Case& c : cases) {
        // Puts the defaults back, so that a row does not inherit what the one before it set.
        CQJDebug_ctor(&d_);
        parse(c.text);
        EXPECT_EQ(c.level, d_.level.load()) << c.text;
        EXPECT_EQ(c.append, d_.append.load()) << c.text;
        EXPECT_EQ(U32(c.rotate), d_.rotateSizeKiB.load()) << c.text;
        EXPECT_EQ(c.disable, d_.disableLog.load()) << c.text;
        EXPECT_EQ(c.scsi, d_.scsiRetryCount) << c.text;
        EXPECT_EQ(c.manPage, d_.maxManPage) << c.text;
        if (c.polling < 0) {
            EXPECT_FALSE(d_.ini.enclPollingSet) << c.text;
        } else {
            EXPECT_TRUE(d_.ini.enclPollingSet) << c.text;
            EXPECT_EQ(c.polling, d_.ini.enclPollingInterval) << c.text;
        }
    }
}

TEST_F(DebugLogTest, SettingsValuesKeptAsRead) {
    // Values that do not fit fall back: -1 as vendor becomes 0x1000, and -1 as buffer size and
    // 0x10000 as upload size become 0. The device list ends at 0xFFFFFFFF, so 0x30 after it is not
    // taken.
    parse("VENDORID=-1\nMAXDRVRBUFSIZE=-1\nUPLOADSIZE=0x10000\nDEVICEIDS=0x10 0x20 0xFFFFFFFF 0x30\n");
    EXPECT_EQ(0x1000, d_.ini.vendorId);
    EXPECT_EQ(0, d_.ini.maxDriverBufSize);
    EXPECT_EQ(0, d_.ini.uploadSize);
    EXPECT_EQ((std::vector<U16>{0x10, 0x20}), d_.deviceIds);
    CQJDebug_ctor(&d_);
    parse("UPLOADSIZE=0x800\nVENDORID=0x1234\n");
    EXPECT_EQ(0x800, d_.ini.uploadSize);
    EXPECT_EQ(0x1234, d_.ini.vendorId);
}

TEST_F(DebugLogTest, LongLinesAreReadIn99CharacterChunks) {
    // The tail of an over-long line is read as a line of its own.
    std::string text = std::string(99, '#') + "DEBUGLEVEL=2\n";
    // The first chunk is all '#', a comment line, and the second starts exactly at the key. One
    // '#' fewer would put the D into the first chunk and one more would make the second a comment;
    // either way the level would stay 0.
    parse(text);
    EXPECT_EQ(2, d_.level.load());
}

TEST_F(DebugLogTest, IniFileInDirectoryAndOverwriteDeletesTheLog) {
    { std::ofstream(log()) << "old run\n"; }
    { std::ofstream(dir_ / "corbelixconfit.ini") << "DEBUGLEVEL=2\nOVERWRITE=1\nDEBUGDIR=" << dir_.string() << "\n"; }
    // The braces above close both streams first, so the library finds the complete text on disk.
    // OVERWRITE=1 then removes the log of the earlier run.
    CQJDebug_ReadIniFile(&d_);
    EXPECT_EQ(2, d_.level.load());
    EXPECT_FALSE(fs::exists(log()));
    EXPECT_EQ(dir_.string(), CQJDebug_GetDebugDirPath(&d_));
    EXPECT_EQ(0, d_.disableLog.load());
}

// As without a settings file: "/var/log", or off when it is missing.
void expectTheDefaultDirectory(const CQJDebug& d) {
    // The machine running the test decides which branch applies, so both outcomes are accepted.
    if (fs::is_directory("/var/log")) {
        EXPECT_STREQ("/var/log", CQJDebug_GetDebugDirPath(&d));
    } else {
        EXPECT_EQ(1, d.disableLog.load());
    }
}

TEST_F(DebugLogTest, LinkedIniIsNotRead) {
    const fs::path real = dir_ / "real.ini";
    { std::ofstream(real) << "DEBUGLEVEL=2\nDEBUGDIR=" << dir_.string() << "\n"; }
    fs::create_symlink(real, dir_ / "corbelixconfit.ini");
    // The capture must be in place before the read, since the warning goes to standard error
    // during that call.
    testsupport::FdCapture err(2);
    CQJDebug_ReadIniFile(&d_);
    EXPECT_EQ("tovrane: ignoring " + (dir_ / "corbelixconfit.ini").string() + ": a symbolic link\n",
              err.finish());
    // The linked file asks for level 2, so a level of 0 shows that its content was not taken.
    EXPECT_EQ(0, d_.level.load());
    expectTheDefaultDirectory(d_);
}

TEST_F(DebugLogTest, AnIniOthersCanWriteIsNotRead) {
    const fs::path ini = dir_ / "corbelixconfit.ini";
    { std::ofstream(ini) << "DEBUGLEVEL=2\nDEBUGDIR=" << dir_.string() << "\n"; }
    // The content is as good as in the tests that accept it; the added group write bit is the one
    // thing that can cause the refusal.
    fs::permissions(ini, fs::perms::group_write, fs::perm_options::add);
    testsupport::FdCapture err(2);
    CQJDebug_ReadIniFile(&d_);
    EXPECT_EQ("tovrane: ignoring " + ini.string() + ": writable by group\n", err.finish());
    EXPECT_EQ(0, d_.level.load());
    expectTheDefaultDirectory(d_);
}

// The rest of the file holds; the folder is as not given.
TEST_F(DebugLogTest, ADebugDirThatIsALinkIsNotUsed) {
    const fs::path linked = dir_ / "linked";
    // The link leads to a directory that exists and is usable, so being a link is the only ground
    // for refusing it.
    fs::create_directory_symlink(dir_, linked);
    {
        std::ofstream(dir_ / "corbelixconfit.ini")
            << "DEBUGLEVEL=2\nDEBUGDIR=" << linked.string() << "\n";
    }
    testsupport::FdCapture err(2);
    CQJDebug_ReadIniFile(&d_);
    EXPECT_EQ("tovrane: ignoring DEBUGDIR=" + linked.string() + " in " +
                  (dir_ / "corbelixconfit.ini").string() + ": a symbolic link\n",
              err.finish());
    EXPECT_EQ(2, d_.level.load());
    expectTheDefaultDirectory(d_);
}

TEST_F(DebugLogTest, MissingDirectoryTurnsLoggingOff) {
    { std::ofstream(dir_ / "corbelixconfit.ini") << "DEBUGDIR=" << (dir_ / "absent").string() << "\n"; }
    CQJDebug_ReadIniFile(&d_);
    EXPECT_EQ(1, d_.disableLog.load());
    // Called directly, the function reports the missing directory; reading the settings file shows
    // it by turning logging off instead.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), CQJDebug_SetDebugFileName(&d_, (dir_ / "absent").c_str()));
}

TEST_F(DebugLogTest, PathOverLimitTurnsLoggingOff) {
    // A directory that exists, whose log path would pass 1023 characters.
    fs::path deep = dir_;
    // A path component is kept to 200 characters because file systems commonly stop at 255. Each
    // turn adds a separator too, so the loop ends at 1010 or 1011 characters; the separator and
    // the 19-character log name bring that to 1030 or 1031, past the limit, while the directory
    // itself can still be created.
    while (deep.string().size() < 1010)
        deep /= std::string(std::min<size_t>(200, 1010 - deep.string().size()), 'd');
    fs::create_directories(deep);
    // The call still succeeds, and so does the log call below: with logging off a line is dropped
    // silently, unlike the error given when no directory is set.
    ASSERT_EQ(0u, CQJDebug_SetDebugFileName(&d_, deep.c_str()));
    EXPECT_EQ(1, d_.disableLog.load());
    EXPECT_EQ(0u, CQJDebug_Log(&d_, 8, "%s", "nowhere"));
    EXPECT_FALSE(fs::exists(deep / "corbelixdebugit.txt"));
}

TEST_F(DebugLogTest, SettersRefuseOutOfRange) {
    // The same bound as for DEBUGLEVEL in the settings file: 3 is refused and 2 is taken.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), CQJDebug_SetLevel(&d_, 3));
    EXPECT_EQ(0u, CQJDebug_SetLevel(&d_, 2));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), CQJDebug_SetAppend(&d_, 2));
    EXPECT_EQ(0u, CQJDebug_SetAppend(&d_, 1));
    EXPECT_FALSE(CQJDebug_IsAppend(&d_));
}

}  // namespace
