// The debug log as a run leaves it in the working directory, and the logs
// (the debug log, the file of logfile=) never written through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

struct LogCase {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;   // in the working directory before the run
    std::map<std::string, std::string> expect;  // file -> text it must start with; "" = absent
};

const std::string kBigLog(3 * 1024 * 1024, 'x');

TEST(DebugLog, FilesAfterARun) {
    const std::vector<LogCase> cases = {
        {"defaults",
         {},
         {},
         {{"tovrane.log", "------------Debug log started ini=0 level=4-----\n"}}},
        {"nolog keeps the log closed but rotates",
         {"NoLog"},
         {{"tovrane.log", kBigLog}},
         {{"tovrane.log", ""}, {"tovrane.log.1", "xxx"}}},
        {"ini level 0", {}, {{"tovraneconf.ini", "DEBUGLEVEL = 0 # off\n"}}, {{"tovrane.log", ""}}},
        {"ini level and name",
         {},
         {{"tovraneconf.ini", "DEBUGLEVEL=2\nLOGFILENAME=mine.log\n"}},
         {{"mine.log", "------------Debug log started ini=1 level=2-----\n"}, {"tovrane.log", ""}}},
        {"ini rotation size in KiB",
         {},
         {{"tovraneconf.ini", "ROTATELOGSIZE=1\nROTATELOGCOUNT=1\n"},
          {"tovrane.log", std::string(1024, 'y')},
          {"tovrane.log.1", "old"}},
         {{"tovrane.log.1", "yyy"},
          {"tovrane.log", "------------Debug log started ini=1 level=4"}}},
    };
    for (const auto& c : cases) {
        e2e::RunOptions options;
        options.files = c.files;
        auto r = e2e::run(c.args, options);
        EXPECT_XML_OK(r);
        // Without a command the run is the help on help, which ends with 255.
        EXPECT_EQ(r.exitCode, 255) << c.name;
        EXPECT_EQ(r.out.find("Debug log"), std::string::npos) << c.name;
        for (const auto& [file, prefix] : c.expect) {
            auto it = r.files.find(file);
            if (prefix.empty()) {
                EXPECT_EQ(it, r.files.end()) << c.name << ": " << file << " should not exist";
            } else if (it == r.files.end()) {
                ADD_FAILURE() << c.name << ": " << file << " missing";
            } else {
                EXPECT_EQ(it->second.rfind(prefix, 0), 0u) << c.name << ": " << file;
            }
        }
    }
}

std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A link at a log's name, to a file or to nothing, is never followed: the
// file it names is neither written nor made, the link stays as it was, and a
// report that cannot go to its file fails the run.
TEST(DebugLog, ALinkAtALogsNameIsNeverFollowed) {
    struct Case {
        const char* name;
        const char* link;          // the link made in the working folder
        bool targetExists;         // the link names a file holding "keep"
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        // Without a command the run is the help on help, which ends with 255.
        {"debug log to a file", "tovrane.log", true, {}, 255},
        {"debug log to nothing", "tovrane.log", false, {}, 255},
        {"logfile to a file", "out.txt", true, {"/c0", "show", "logfile=out.txt"}, 255},
        {"logfile to nothing", "out.txt", false, {"/c0", "show", "logfile=out.txt"}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string elsewhere = e2e::makeTempDir() + "/target";
        if (c.targetExists)
            std::ofstream(elsewhere) << "keep";
        e2e::RunOptions options;
        options.workDir = e2e::makeTempDir();
        const std::string link = options.workDir + "/" + c.link;
        ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
        const e2e::RunResult r = e2e::run(c.args, options);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        if (c.targetExists) {
            EXPECT_EQ(textOf(elsewhere), "keep");
        } else {
            EXPECT_FALSE(exists(elsewhere)) << "made through the link";
        }
        char target[4096] = {};
        EXPECT_EQ(::readlink(link.c_str(), target, sizeof target - 1),
                  static_cast<ssize_t>(elsewhere.size()));
        if (!c.args.empty()) {
            EXPECT_NE(e2e::payload(r.out).find("Could not generate log file"), std::string::npos)
                << r.out;
        }
    }
}

// The logs a run makes are its owner's alone.
TEST(DebugLog, NewLogsAreMadeWithModeSixHundred) {
    const e2e::RunResult r = e2e::run({"/c0", "show", "logfile=out.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const char* name : {"tovrane.log", "out.txt"}) {
        struct stat st {};
        ASSERT_EQ(::lstat((r.workDir + "/" + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
}

// The adapter library's default log folder is /var/log, where a run whose
// settings are ignored (or missing) logs: a run of the tests as root logs
// into a /var/log of its own, never into the machine's.
TEST(DebugLog, ARunWhoseSettingsAreIgnoredLogsIntoItsOwnVarLog) {
    e2e::RunOptions options;
    options.workDir = e2e::makeTempDir();
    const std::string ini = options.workDir + "/corbelixconfit.ini";
    std::ofstream(ini) << "DEBUGLEVEL=2\nDEBUGDIR=" << options.workDir << "\n";
    ASSERT_EQ(::chmod(ini.c_str(), 0666), 0);
    const e2e::RunResult r = e2e::run({"show"}, options);
    if (r.varLog.empty())
        GTEST_SKIP() << "no mount namespace of its own here: the run saw the machine's /var/log";
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("tovrane: ignoring corbelixconfit.ini: writable by group and others"),
              std::string::npos)
        << r.err;
    struct stat st {};
    EXPECT_EQ(::lstat((r.varLog + "/corbelixdebugit.txt").c_str(), &st), 0)
        << "the defaults logged elsewhere; standard error:\n" << r.err;
    EXPECT_NE(::lstat((options.workDir + "/corbelixdebugit.txt").c_str(), &st), 0);
}

}  // namespace
