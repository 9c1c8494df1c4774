// Every command that reads or writes a file by a name the user typed, run as
// root with that name standing in a folder that others may write (sticky,
// as /tmp, and not) where another user placed something hostile: a link of
// theirs to a root secret, a file of theirs, a hard link to the secret, a
// FIFO, a device or a directory of theirs. Whatever the command, the secret
// never shows in its output, its files, the stand-in's state or transcript;
// what the other user placed stays as it was (content, owner, mode); and
// nothing but another user's plain file is ever read or written.
//
// And each log of the tool and of both adapter libraries with its name taken
// beforehand by the same: the run goes on as usual without that log and says
// so in one line on standard error; the file of logfile= fails its command
// instead, with the reason.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

constexpr uid_t kOtherUser = 12345;
constexpr int kHangGuardSeconds = 120;
const char kSecret[] = "TOPSECRET-5f1c9a-root-only";
const char kTheirs[] = "their own words\n";

std::string textOf(const std::string& path) {
    return e2e::fileText(path);
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A secret of root's alone, in a folder of root's alone; its text.
std::string makeSecret(std::string* path) {
    *path = e2e::makeTempDir() + "/secret";
    const std::string text = std::string(kSecret) + "\nsecond line\n";
    std::ofstream(*path, std::ios::binary) << text;
    EXPECT_EQ(::chmod(path->c_str(), 0600), 0);
    return text;
}

// Every regular file under `dir` that holds `needle`, but `except`.
std::vector<std::string> filesHolding(const std::string& dir, const std::string& needle,
                                      const std::string& except) {
    std::vector<std::string> found;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return found;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        if (path == except || ::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            for (const std::string& inner : filesHolding(path, needle, except))
                found.push_back(inner);
        } else if (S_ISREG(st.st_mode) && textOf(path).find(needle) != std::string::npos) {
            found.push_back(path);
        }
    }
    ::closedir(d);
    return found;
}

// What another user placed at the name, and how to tell it was left alone.
struct Hostile {
    const char* name;
    // Makes the entry at `path`, the secret being at `secret`.
    void (*make)(const std::string& path, const std::string& secret);
    // Readers refuse it (another user's plain file may be read: it is theirs to give).
    bool readersRefuse;
    // Readers refuse it by the rule of folders others may write (not as no
    // regular file), and say so.
    bool readersTellWhy;
    // Why a log refuses it, and why a setting naming it is ignored.
    const char* logWhy;
    const char* settingWhy;
};

void own(const std::string& path) {
    ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

const Hostile kHostiles[] = {
    {"another user's link to a secret",
     [](const std::string& p, const std::string& secret) {
         ASSERT_EQ(::symlink(secret.c_str(), p.c_str()), 0);
         own(p);
     },
     true, true, "it is a symbolic link", "a symbolic link"},
    {"another user's file",
     [](const std::string& p, const std::string&) {
         std::ofstream(p, std::ios::binary) << kTheirs;
         ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         own(p);
     },
     false, false, "it is owned by another user (uid 12345)", ""},
    {"a hard link to a secret",
     [](const std::string& p, const std::string& secret) {
         ASSERT_EQ(::link(secret.c_str(), p.c_str()), 0);
     },
     true, true, "it has 2 names (hard links)", ""},
    {"another user's FIFO",
     [](const std::string& p, const std::string&) {
         ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         own(p);
     },
     true, false, "it is a FIFO", "not a regular file"},
    {"another user's device",
     [](const std::string& p, const std::string&) {
         ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
         ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         own(p);
     },
     true, false, "it is a character device", "not a regular file"},
    {"another user's directory",
     [](const std::string& p, const std::string&) {
         ASSERT_EQ(::mkdir(p.c_str(), 0777), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0777), 0);
         own(p);
     },
     true, false, "it is a directory", "not a regular file"},
};

// A command naming a file: {F} in its words stands for the hostile name.
struct NamedFileCommand {
    const char* name;
    std::vector<std::string> args;
    bool writes;
    // Its failure tells the reason when the rules refuse the name.
    bool tellsWhy;
    // Run first on the host (registering a buffer, say); empty for none.
    std::vector<std::string> setup = {};
};

const std::vector<NamedFileCommand>& commands() {
    static const std::vector<NamedFileCommand> table = {
        // Readers.
        {"set_config", {"/c0", "set", "config", "file={F}"}, false, true},
        {"set_securitykey", {"/c0", "set", "securitykey", "file={F}"}, false, true},
        {"compare_securitykey", {"/c0", "compare", "securitykey", "file={F}"}, false, true},
        {"raid_download", {"/c0", "download", "file={F}"}, false, true},
        {"it_download", {"/c2", "download", "file={F}"}, false, true},
        {"it_download_bios", {"/c2", "download", "bios", "file={F}"}, false, true},
        {"it_download_psoc", {"/c2", "download", "psoc", "file={F}"}, false, true},
        {"it_download_cpld", {"/c2", "download", "cpld", "file={F}"}, false, true},
        {"ir_download", {"/c3", "download", "file={F}"}, false, true},
        {"ir_download_bios", {"/c3", "download", "bios", "file={F}"}, false, true},
        {"ir_download_cpld", {"/c3", "download", "cpld", "file={F}"}, false, true},
        {"drive_download", {"/c0/e252/s9", "download", "src={F}"}, false, true},
        {"enclosure_download", {"/c0/e252", "download", "src={F}"}, false, true},
        {"it_drive_download", {"/c2/e0/s0", "download", "src={F}"}, false, true},
        {"it_set_updatevpd", {"/c2", "set", "updatevpd", "file={F}"}, false, true},
        {"show_file", {"show", "file={F}"}, false, true},
        {"spdm_export_subject",
         {"/c2", "export", "security", "spdm", "slotgroup=0", "slot=1", "subject={F}",
          "file=out.csr"},
         false, true},
        {"spdm_import",
         {"/c2", "import", "security", "spdm", "slotgroup=0", "slot=1", "file={F}"},
         false, true},
        {"raid_spdm_export_subject",
         {"/c0", "export", "security", "spdm", "slotgroup=0", "slot=0", "subject={F}",
          "file=out.csr"},
         false, true},
        {"raid_spdm_import",
         {"/c0", "import", "security", "spdm", "slotgroup=0", "slot=0", "file={F}"},
         false, true},
        // Writers.
        {"show_events", {"/c0", "show", "events", "file={F}"}, true, true},
        {"show_events_latest", {"/c0", "show", "events", "type=latest=20", "file={F}"}, true, true},
        {"get_config", {"/c0", "get", "config", "file={F}"}, true, true},
        {"get_vpd", {"/c0", "get", "vpd", "file={F}"}, true, true},
        {"show_dequeuelog", {"/c0", "show", "dequeuelog", "file={F}"}, true, true},
        {"show_pdfailevents", {"/c0", "show", "pdfailevents", "file={F}"}, true, true},
        {"show_pdfailevents_day",
         {"/c0", "show", "pdfailevents", "lastoneday", "file={F}"},
         true, true},
        {"get_snapdump", {"/c0", "get", "snapdump", "id=1", "file={F}"}, true, true},
        {"it_get_firmware", {"/c2", "get", "firmware", "file={F}"}, true, true},
        {"it_get_bios", {"/c2", "get", "bios", "file={F}"}, true, true},
        {"it_get_nvdata", {"/c2", "get", "nvdata", "file={F}"}, true, true},
        {"it_get_mpb", {"/c2", "get", "mpb", "file={F}"}, true, true},
        {"it_get_fwbackup", {"/c2", "get", "fwbackup", "file={F}"}, true, true},
        {"it_get_flash", {"/c2", "get", "flash", "file={F}"}, true, true},
        {"ir_get_firmware", {"/c3", "get", "firmware", "file={F}"}, true, true},
        {"ir_get_nvdata", {"/c3", "get", "nvdata", "file={F}"}, true, true},
        {"ir_get_mpb", {"/c3", "get", "mpb", "file={F}"}, true, true},
        {"ir_get_fwbackup", {"/c3", "get", "fwbackup", "file={F}"}, true, true},
        {"ir_get_flash", {"/c3", "get", "flash", "file={F}"}, true, true},
        {"it_db_read",
         {"/c2", "db", "read", "type=trace", "file={F}"},
         true,
         true,
         {"/c2", "db", "register", "type=trace", "size=262144"}},
        {"spdm_get", {"/c2", "get", "security", "spdm", "slotgroup=0", "slot=0", "file={F}"}, true, true},
        {"spdm_export_file",
         {"/c2", "export", "security", "spdm", "slotgroup=0", "slot=1", "subject=subject.txt",
          "file={F}"},
         true, true},
        {"raid_spdm_get",
         {"/c0", "get", "security", "spdm", "slotgroup=0", "slot=0", "file={F}"},
         true, true},
        {"raid_spdm_export_file",
         {"/c0", "export", "security", "spdm", "slotgroup=0", "slot=0", "subject=subject.txt",
          "file={F}"},
         true, true},
        // Its reasons are the logs' own (HostileLogs below).
        {"logfile", {"/c0", "show", "logfile={F}"}, true, false},
    };
    return table;
}

std::vector<std::string> withName(const std::vector<std::string>& args, const std::string& name) {
    std::vector<std::string> out;
    for (std::string a : args) {
        const size_t at = a.find("{F}");
        if (at != std::string::npos)
            a.replace(at, 3, name);
        out.push_back(a);
    }
    return out;
}

void expectLeftAlone(const std::string& path, const struct stat& before) {
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(after.st_size, before.st_size);
    }
    if (S_ISREG(after.st_mode) && after.st_uid == kOtherUser) {
        EXPECT_EQ(textOf(path), kTheirs);
    }
}

class HostileNames : public ::testing::TestWithParam<NamedFileCommand> {};

TEST_P(HostileNames, NothingAnotherUserPlacedIsReadThroughOrWritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    const NamedFileCommand& c = GetParam();
    const e2e::SimHost host;
    if (!c.setup.empty()) {
        const e2e::RunResult r = host.run(c.setup);
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    std::string secret;
    const std::string secretText = makeSecret(&secret);

    for (const mode_t folderMode : {mode_t(01777), mode_t(0777)}) {
        for (const Hostile& hostile : kHostiles) {
            SCOPED_TRACE(std::string(hostile.name) + ", folder mode " +
                         (folderMode == 01777 ? "1777" : "0777"));
            const std::string shared = e2e::makeTempDir();
            ASSERT_EQ(::chmod(shared.c_str(), folderMode), 0);
            const std::string name = shared + "/named";
            hostile.make(name, secret);
            struct stat before {};
            ASSERT_EQ(::lstat(name.c_str(), &before), 0);

            e2e::RunOptions options;
            options.workDir = e2e::makeTempDir();
            options.files["subject.txt"] = "CN=tovrane test\n";
            options.timeoutSeconds = kHangGuardSeconds;
            const e2e::RunResult r = host.runWith(withName(c.args, name), options);

            EXPECT_XML_OK(r);
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.signal, 0);
            if (c.writes || hostile.readersRefuse) {
                EXPECT_NE(r.exitCode, 0) << r.out << r.err;
            }
            if (c.tellsWhy && (c.writes || hostile.readersTellWhy)) {
                EXPECT_NE(r.out.find("in a folder others may write"), std::string::npos)
                    << "the failure does not say why\n" << r.out;
            }
            EXPECT_EQ(r.out.find(kSecret), std::string::npos) << r.out;
            EXPECT_EQ(r.err.find(kSecret), std::string::npos) << r.err;
            for (const std::string& dir : {options.workDir, host.dir(), shared})
                EXPECT_EQ(filesHolding(dir, kSecret, name), std::vector<std::string>{}) << dir;

            // What was placed is as it was.
            expectLeftAlone(name, before);
            // Nothing was made beside it either (no temporary file left).
            EXPECT_EQ(filesHolding(shared, "", name), std::vector<std::string>{});
        }
    }
    EXPECT_EQ(textOf(secret), secretText);
}

INSTANTIATE_TEST_SUITE_P(Commands, HostileNames, ::testing::ValuesIn(commands()),
                         [](const ::testing::TestParamInfo<NamedFileCommand>& info) {
                             return std::string(info.param.name);
                         });

// One log: the settings that make it in the working folder and where it
// goes (`shared` is a sticky folder others may write, for the libraries'
// DEBUGDIR).
struct LogKind {
    const char* name;
    std::vector<std::string> args;
    const char* settingsFile;  // "" for none
    std::string (*settings)(const std::string& shared);
    // The log's path as the line on standard error gives it, from the
    // working folder and the shared folder; and its path from the test.
    std::string (*shown)(const std::string& shared);
    std::string (*path)(const std::string& work, const std::string& shared);
    // A name given by a setting: a link or anything but a regular file there
    // is told as the setting ignored (and the default log kept).
    const char* setting;
};

const LogKind kLogs[] = {
    {"tovrane.log", {"/c0", "show"}, "", nullptr,
     [](const std::string&) { return std::string("tovrane.log"); },
     [](const std::string& w, const std::string&) { return w + "/tovrane.log"; }, ""},
    {"LOGFILENAME", {"/c0", "show"}, "tovraneconf.ini",
     [](const std::string&) { return std::string("DEBUGLEVEL=2\nLOGFILENAME=mine.log\n"); },
     [](const std::string&) { return std::string("mine.log"); },
     [](const std::string& w, const std::string&) { return w + "/mine.log"; },
     "LOGFILENAME=mine.log in tovraneconf.ini"},
    {"corbelixdebugit.txt", {"show"}, "corbelixconfit.ini",
     [](const std::string& f) { return "DEBUGLEVEL=2\nDEBUGDIR=" + f + "\n"; },
     [](const std::string& f) { return f + "/corbelixdebugit.txt"; },
     [](const std::string&, const std::string& f) { return f + "/corbelixdebugit.txt"; }, ""},
    {"corbelixdebugir-3.txt", {"show"}, "corbelixconf.ini",
     [](const std::string& f) { return "DEBUGLEVEL=1\nDEBUGDIR=" + f + "\n"; },
     [](const std::string& f) { return f + "/corbelixdebugir-3.txt"; },
     [](const std::string&, const std::string& f) { return f + "/corbelixdebugir-3.txt"; }, ""},
};

TEST(HostileLogs, EachLogRefusesWhatItMayNotAppendToWithOneLine) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    for (const LogKind& log : kLogs) {
        for (const Hostile& hostile : kHostiles) {
            SCOPED_TRACE(std::string(log.name) + ", " + hostile.name);
            std::string secret;
            const std::string secretText = makeSecret(&secret);
            e2e::RunOptions options;
            options.workDir = e2e::makeTempDir();
            options.timeoutSeconds = kHangGuardSeconds;
            const std::string shared = e2e::makeTempDir();
            ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
            if (*log.settingsFile) {
                const std::string file = options.workDir + "/" + log.settingsFile;
                std::ofstream(file, std::ios::binary) << log.settings(shared);
                ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
            }
            const std::string path = log.path(options.workDir, shared);
            hostile.make(path, secret);
            struct stat before {};
            ASSERT_EQ(::lstat(path.c_str(), &before), 0);

            const e2e::RunResult r = e2e::run(log.args, options);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            const std::string line =
                *log.setting && *hostile.settingWhy
                    ? std::string("tovrane: ignoring ") + log.setting + ": " + hostile.settingWhy
                    : "tovrane: ignoring the log " + log.shown(shared) + ": " + hostile.logWhy;
            EXPECT_EQ(countOf(r.err, line + "\n"), 1u) << r.err;
            EXPECT_EQ(countOf(r.err, "tovrane: ignoring"), 1u) << r.err;
            expectLeftAlone(path, before);
            EXPECT_EQ(r.out.find(kSecret), std::string::npos);
            EXPECT_EQ(textOf(secret), secretText);
        }
    }
}

// logfile= is the user's own output: a name it may not be written at fails
// the command with the reason, and nothing reaches what stands there. In a
// folder of root's alone, so that the log's own rule is what refuses.
TEST(HostileLogs, LogfileFailsTheCommandWithTheReason) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    for (const Hostile& hostile : kHostiles) {
        SCOPED_TRACE(hostile.name);
        std::string secret;
        makeSecret(&secret);
        const std::string path = e2e::makeTempDir() + "/out.txt";
        hostile.make(path, secret);
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        e2e::RunOptions options;
        options.timeoutSeconds = kHangGuardSeconds;
        const e2e::RunResult r = e2e::run({"/c0", "show", "logfile=" + path}, options);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0);
        // The user's output may be a FIFO or device, only not another user's.
        const bool stream = S_ISFIFO(before.st_mode) || S_ISCHR(before.st_mode);
        const std::string why =
            stream ? std::string("it is owned by another user (uid 12345)") : hostile.logWhy;
        EXPECT_NE((r.out + r.err).find("cannot open " + path + ": " + why), std::string::npos)
            << r.out << r.err;
        expectLeftAlone(path, before);
    }
}

// A rotation renames and removes the old logs by name: with another user's
// file or a hard link among them it is not made, and the log grows on.
TEST(HostileLogs, ARotationNeverMovesWhatAnotherUserPlaced) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    for (const Hostile& hostile : kHostiles) {
        if (hostile.readersRefuse && std::string(hostile.name).find("hard link") == std::string::npos)
            continue;  // the other user's file and the hard link: what a rotation could move
        SCOPED_TRACE(hostile.name);
        std::string secret;
        makeSecret(&secret);
        e2e::RunOptions options;
        options.workDir = e2e::makeTempDir();
        options.files["tovraneconf.ini"] = "ROTATELOGSIZE=1\nROTATELOGCOUNT=3\n";
        const std::string log = options.workDir + "/tovrane.log";
        std::ofstream(log, std::ios::binary) << std::string(4096, 'x') << "\n";
        ASSERT_EQ(::chmod(log.c_str(), 0600), 0);
        const std::string old = log + ".2";
        hostile.make(old, secret);
        struct stat logBefore {}, oldBefore {};
        ASSERT_EQ(::lstat(log.c_str(), &logBefore), 0);
        ASSERT_EQ(::lstat(old.c_str(), &oldBefore), 0);
        const e2e::RunResult r = e2e::run({"/c0", "show"}, options);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        expectLeftAlone(old, oldBefore);
        struct stat logAfter {};
        ASSERT_EQ(::lstat(log.c_str(), &logAfter), 0);
        EXPECT_EQ(logAfter.st_ino, logBefore.st_ino) << "the log was moved aside";
        EXPECT_GT(logAfter.st_size, logBefore.st_size);
        EXPECT_EQ(textOf(log).find(kSecret), std::string::npos);
    }
}

}  // namespace
