// The settings files of the tool and of both adapter libraries, found in the
// working folder of a run: read only when nobody but the running user or root
// could have written them, else ignored with one line on standard error and
// the defaults kept; and the folders and log files they name are never
// reached through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One settings file: what it says sends the log `log` into the folder
// `planted` (or names it there), which happens only when it is read.
struct SettingsKind {
    const char* file;
    std::vector<std::string> args;
    int exitCode;
    std::string (*text)(const std::string& planted);
    const char* log;
};

const SettingsKind kKinds[] = {
    // Without a command the run is the help on help, which ends with 255.
    {"tovraneconf.ini",
     {},
     255,
     [](const std::string&) { return std::string("DEBUGLEVEL=2\nLOGFILENAME=mine.log\n"); },
     "mine.log"},
    {"corbelixconfit.ini",
     {"show"},
     0,
     [](const std::string& planted) { return "DEBUGLEVEL=2\nDEBUGDIR=" + planted + "\n"; },
     "corbelixdebugit.txt"},
    {"corbelixconf.ini",
     {"show"},
     0,
     [](const std::string& planted) { return "DEBUGLEVEL=1\nDEBUGDIR=" + planted + "\n"; },
     "corbelixdebugir-3.txt"},
};

// How the file stands in the working folder; why is empty when it is read.
struct Planting {
    const char* name;
    void (*make)(const std::string& path, const std::string& text);
    const char* why;
    bool needsRoot;
};

const Planting kPlantings[] = {
    {"a file of the running user",
     [](const std::string& p, const std::string& t) { writeText(p, t, 0644); }, "", false},
    {"writable by others",
     [](const std::string& p, const std::string& t) { writeText(p, t, 0646); },
     "writable by others", false},
    {"writable by group", [](const std::string& p, const std::string& t) { writeText(p, t, 0664); },
     "writable by group", false},
    {"owned by another user",
     [](const std::string& p, const std::string& t) {
         writeText(p, t, 0644);
         ASSERT_EQ(::chown(p.c_str(), 12345, 12345), 0);
     },
     "owned by another user (uid 12345)", true},
    {"a link to a good file",
     [](const std::string& p, const std::string& t) {
         const std::string good = e2e::makeTempDir() + "/good.ini";
         writeText(good, t, 0644);
         ASSERT_EQ(::symlink(good.c_str(), p.c_str()), 0);
     },
     "a symbolic link", false},
    {"a FIFO",
     [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     "not a regular file", false},
    // Anybody may give a file a second name; the file is then where they
    // chose, as a log with two names is.
    {"a second name of a good file",
     [](const std::string& p, const std::string& t) {
         const std::string good = e2e::makeTempDir() + "/good.ini";
         writeText(good, t, 0644);
         ASSERT_EQ(::link(good.c_str(), p.c_str()), 0);
     },
     "it has 2 names (hard links)", false},
};

TEST(SettingsFiles, ReadOnlyWhenNobodyElseCouldHaveWrittenThem) {
    const bool root = ::geteuid() == 0;
    for (const SettingsKind& kind : kKinds) {
        for (const Planting& planting : kPlantings) {
            SCOPED_TRACE(std::string(kind.file) + ", " + planting.name);
            if (planting.needsRoot && !root)
                continue;
            e2e::RunOptions options;
            options.workDir = e2e::makeTempDir();
            const std::string planted = e2e::makeTempDir();
            const std::string plantedLog =
                (kind.text(planted).find("LOGFILENAME") != std::string::npos ? options.workDir
                                                                             : planted) +
                "/" + kind.log;
            planting.make(options.workDir + "/" + kind.file, kind.text(planted));
            const e2e::RunResult r = e2e::run(kind.args, options);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, kind.exitCode) << r.out << r.err;
            EXPECT_EQ(r.out.find("ignoring"), std::string::npos) << r.out;
            const bool read = *planting.why == '\0';
            if (read) {
                EXPECT_TRUE(exists(plantedLog)) << plantedLog;
                EXPECT_EQ(r.err.find("tovrane: ignoring"), std::string::npos) << r.err;
                continue;
            }
            EXPECT_EQ(countOf(r.err, std::string("tovrane: ignoring ") + kind.file + ": " +
                                         planting.why + "\n"),
                      1u)
                << r.err;
            EXPECT_FALSE(exists(plantedLog)) << "the ignored file was read";
            // The defaults: the tool's log in the working folder at its own
            // level; the IR library without settings logs nothing at all.
            EXPECT_EQ(textOf(options.workDir + "/tovrane.log")
                          .rfind("------------Debug log started ini=0 level=4-----\n", 0),
                      0u);
            EXPECT_FALSE(exists(options.workDir + "/corbelixdebugir-3.txt"));
        }
    }
}

// How the folders on the way to a good settings file stand: the run's
// working folder is `work`, the settings file is in it; why is empty when
// the file is read.
struct FolderPlanting {
    const char* name;
    // Makes the folder the run works in below `top` (a folder of its own).
    std::string (*make)(const std::string& top);
    const char* why;  // the reason after "<file>: "; %s is the folder judged
};

const FolderPlanting kFolderPlantings[] = {
    {"a folder of root",
     [](const std::string& top) { return top; }, ""},
    {"a sticky folder others may write",
     [](const std::string& top) {
         EXPECT_EQ(::chmod(top.c_str(), 01777), 0);
         return top;
     },
     ""},
    {"a folder of another user",
     [](const std::string& top) {
         EXPECT_EQ(::chown(top.c_str(), 12345, 12345), 0);
         return top;
     },
     "the folder %s is owned by another user (uid 12345)"},
    {"a folder others may write",
     [](const std::string& top) {
         EXPECT_EQ(::chmod(top.c_str(), 0777), 0);
         return top;
     },
     "the folder %s is writable by group and others"},
    {"a folder group may write",
     [](const std::string& top) {
         EXPECT_EQ(::chmod(top.c_str(), 0775), 0);
         return top;
     },
     "the folder %s is writable by group"},
    {"a folder below one of another user",
     [](const std::string& top) {
         const std::string work = top + "/work";
         EXPECT_EQ(::mkdir(work.c_str(), 0755), 0);
         EXPECT_EQ(::chown(top.c_str(), 12345, 12345), 0);
         return work;
     },
     "the folder %s is owned by another user (uid 12345)"},
    {"a folder of root inside a sticky one, made by another user",
     [](const std::string& top) {
         // Another user may not rename root's folder out of a sticky one,
         // but one they made themselves and gave to root they still may.
         const std::string work = top + "/work";
         EXPECT_EQ(::mkdir(work.c_str(), 0755), 0);
         EXPECT_EQ(::chmod(top.c_str(), 01777), 0);
         const std::string theirs = top + "/theirs";
         EXPECT_EQ(::mkdir(theirs.c_str(), 0755), 0);
         EXPECT_EQ(::chown(theirs.c_str(), 12345, 12345), 0);
         const std::string inner = theirs + "/work";
         EXPECT_EQ(::mkdir(inner.c_str(), 0755), 0);
         return inner;
     },
     "the folder %s is owned by another user (uid 12345)"},
};

TEST(SettingsFiles, ReadOnlyWhenNoOtherUserCouldWriteAFolderOnTheWay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's folder";
    int read = 0, ignored = 0;
    for (const SettingsKind& kind : kKinds) {
        for (const FolderPlanting& planting : kFolderPlantings) {
            SCOPED_TRACE(std::string(kind.file) + ", " + planting.name);
            const std::string top = e2e::makeTempDir();
            const std::string planted = e2e::makeTempDir();
            e2e::RunOptions options;
            options.workDir = planting.make(top);
            const std::string text = kind.text(planted);
            const std::string plantedLog =
                (text.find("LOGFILENAME") != std::string::npos ? options.workDir : planted) + "/" +
                kind.log;
            writeText(options.workDir + "/" + kind.file, text, 0644);
            options.timeoutSeconds = 60;
            const e2e::RunResult r = e2e::run(kind.args, options);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, kind.exitCode) << r.out << r.err;
            if (*planting.why == '\0') {
                ++read;
                EXPECT_TRUE(exists(plantedLog)) << plantedLog << "\n" << r.err;
                EXPECT_EQ(r.err.find("tovrane: ignoring"), std::string::npos) << r.err;
                continue;
            }
            ++ignored;
            std::string why = planting.why;
            const std::string judged =
                std::string(planting.name).find("below") != std::string::npos ||
                        std::string(planting.name).find("made by") != std::string::npos
                    ? options.workDir.substr(0, options.workDir.rfind('/'))
                    : options.workDir;
            why.replace(why.find("%s"), 2, judged);
            EXPECT_EQ(countOf(r.err, std::string("tovrane: ignoring ") + kind.file + ": " + why +
                                         "\n"),
                      1u)
                << r.err;
            EXPECT_EQ(countOf(r.err, std::string("tovrane: ignoring ") + kind.file + ":"), 1u)
                << r.err;
            EXPECT_FALSE(exists(plantedLog)) << "the ignored file was read";
        }
    }
    EXPECT_EQ(read, 6);
    EXPECT_EQ(ignored, 15);
}

// Root's own log renamed to the settings file by the owner of the folder
// root works in: the log's text (a subject file's line, split into pieces
// by the log) must not become a setting of the next run.
TEST(SettingsFiles, ALogRenamedToTheSettingsFileInAnotherUsersFolderSendsNothingElsewhere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's folder";
    e2e::RunOptions options;
    options.workDir = e2e::makeTempDir();
    const std::string away = e2e::makeTempDir() + "/root-only";
    writeText(away, "keep", 0600);
    // The piece that starts a line of the log is a setting of its own.
    const std::string line = std::string(254 - 40, 'x') + "\nLOGFILENAME=" + away + "\n";
    writeText(options.workDir + "/tovraneconf.ini", "DEBUGLEVEL=2\n" + line, 0600);
    ASSERT_EQ(::chown(options.workDir.c_str(), 12345, 12345), 0);
    options.timeoutSeconds = 60;
    const e2e::RunResult r = e2e::run({"show"}, options);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countOf(r.err, "tovrane: ignoring tovraneconf.ini: the folder " + options.workDir +
                                 " is owned by another user (uid 12345)\n"),
              1u)
        << r.err;
    EXPECT_EQ(textOf(away), "keep");
}

// A link made in a folder of its own, to a folder or file holding "keep".
// LOGFILENAME is judged by every folder on its way, as DEBUGDIR is: a log
// below a folder another user owns (or reached through their link) is not
// made, the setting is ignored in one line and the default log is kept.
// The names are relative: the setting holds 49 characters, and the
// working folder's own path is as long as the machine's TMPDIR makes it.
TEST(SettingsFiles, ALogNameIsJudgedByEveryFolderOnItsWay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folders are made with chown, which needs root";
    struct Case {
        const char* name;
        const char* log;  // LOGFILENAME, from the working folder
        // Makes the folders in the working folder; `away` is root's 0700 folder.
        void (*make)(const std::string& work, const std::string& away);
        const char* why;  // the end of the reason; "" when the log is made
    };
    const Case cases[] = {
        {"a link of theirs to root's folder, in their folder", "cl/d/tovrane.log",
         [](const std::string& work, const std::string& away) {
             const std::string cl = work + "/cl";
             ASSERT_EQ(::mkdir(cl.c_str(), 0755), 0);
             ASSERT_EQ(::symlink(away.c_str(), (cl + "/d").c_str()), 0);
             ASSERT_EQ(::lchown((cl + "/d").c_str(), 12345, 12345), 0);
             ASSERT_EQ(::chown(cl.c_str(), 12345, 12345), 0);
         },
         "cl is owned by another user (uid 12345)"},
        {"in their folder", "their/mine.log",
         [](const std::string& work, const std::string&) {
             ASSERT_EQ(::mkdir((work + "/their").c_str(), 0755), 0);
             ASSERT_EQ(::chown((work + "/their").c_str(), 12345, 12345), 0);
         },
         "owned by another user (uid 12345)"},
        {"in a folder of root's below theirs", "their/in/mine.log",
         [](const std::string& work, const std::string&) {
             ASSERT_EQ(::mkdir((work + "/their").c_str(), 0755), 0);
             ASSERT_EQ(::mkdir((work + "/their/in").c_str(), 0755), 0);
             ASSERT_EQ(::chown((work + "/their").c_str(), 12345, 12345), 0);
         },
         "their is owned by another user (uid 12345)"},
        {"in a folder others may write, not sticky", "open/mine.log",
         [](const std::string& work, const std::string&) {
             ASSERT_EQ(::mkdir((work + "/open").c_str(), 0777), 0);
             ASSERT_EQ(::chmod((work + "/open").c_str(), 0777), 0);
         },
         "writable by group and others"},
        {"in a folder of root's", "mine/mine.log",
         [](const std::string& work, const std::string&) {
             ASSERT_EQ(::mkdir((work + "/mine").c_str(), 0755), 0);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string away = e2e::makeTempDir();
        ASSERT_EQ(::chmod(away.c_str(), 0700), 0);
        e2e::RunOptions options;
        options.workDir = e2e::makeTempDir();
        ASSERT_NO_FATAL_FAILURE(c.make(options.workDir, away));
        writeText(options.workDir + "/tovraneconf.ini",
                  std::string("DEBUGLEVEL=2\nLOGFILENAME=") + c.log + "\n", 0644);
        const e2e::RunResult r = e2e::run({"show"}, options);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::string log = options.workDir + "/" + c.log;
        if (!*c.why) {
            EXPECT_EQ(r.err.find("tovrane: ignoring"), std::string::npos) << r.err;
            EXPECT_TRUE(exists(log)) << log;
            continue;
        }
        // The folder may be told by the name given or the path it has: what
        // the test controls is the start of the line and the reason's end.
        const std::string start =
            std::string("tovrane: ignoring LOGFILENAME=") + c.log + " in tovraneconf.ini: ";
        EXPECT_EQ(countOf(r.err, "tovrane: ignoring"), 1u) << r.err;
        const size_t at = r.err.find(start);
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_EQ(line.size() >= std::strlen(c.why) &&
                      line.compare(line.size() - std::strlen(c.why), std::string::npos, c.why) == 0,
                  true)
            << "the reason of: " << line << "\nstandard error:\n" << r.err;
        EXPECT_FALSE(exists(log)) << log;
        EXPECT_FALSE(exists(away + "/tovrane.log")) << "made through the link";
        EXPECT_TRUE(exists(options.workDir + "/tovrane.log")) << "the default log";
    }
}

struct Elsewhere {
    std::string folder = e2e::makeTempDir();
    std::string file = folder + "/target";
    Elsewhere() { std::ofstream(file) << "keep"; }
};

TEST(SettingsFiles, TheNamesTheyGiveAreNotReachedThroughALink) {
    struct Case {
        const char* name;
        const char* file;  // the settings file, a good one
        std::vector<std::string> args;
        int exitCode;
        // Makes what the settings name in the working folder; gives the
        // settings text and the line standard error must hold.
        std::function<void(const std::string& work, const Elsewhere& away, std::string* text,
                           std::string* line)>
            make;
        const char*
            defaultLog;  // the log that the defaults then write, in the working folder; may be ""
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"LOGFILENAME a link to a file",
         "tovraneconf.ini",
         {},
         255,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             ASSERT_EQ(::symlink(away.file.c_str(), (work + "/mine.log").c_str()), 0);
             *text = "LOGFILENAME=mine.log\n";
             *line = "tovrane: ignoring LOGFILENAME=mine.log in tovraneconf.ini: a symbolic link\n";
         },
         "tovrane.log"},
        {"LOGFILENAME a FIFO",
         "tovraneconf.ini",
         {},
         255,
         [](const std::string& work, const Elsewhere&, std::string* text, std::string* line) {
             ASSERT_EQ(::mkfifo((work + "/mine.log").c_str(), 0600), 0);
             *text = "LOGFILENAME=mine.log\n";
             *line =
                 "tovrane: ignoring LOGFILENAME=mine.log in tovraneconf.ini: not a regular file\n";
         },
         "tovrane.log"},
        {"IR DEBUGDIR a link to a folder",
         "corbelixconf.ini",
         {"show"},
         0,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             ASSERT_EQ(::symlink(away.folder.c_str(), (work + "/logs").c_str()), 0);
             *text = "DEBUGLEVEL=1\nDEBUGDIR=" + work + "/logs/\n";
             *line = "tovrane: ignoring DEBUGDIR=" + work +
                     "/logs/ in corbelixconf.ini: a symbolic link\n";
         },
         "corbelixdebugir-3.txt"},
        {"IR DEBUGDIR a link to a folder, named as the folder in it",
         "corbelixconf.ini",
         {"show"},
         0,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             ASSERT_EQ(::symlink(away.folder.c_str(), (work + "/logs").c_str()), 0);
             *text = "DEBUGLEVEL=1\nDEBUGDIR=" + work + "/logs/.\n";
             *line = "tovrane: ignoring DEBUGDIR=" + work +
                     "/logs/. in corbelixconf.ini: a symbolic link\n";
         },
         "corbelixdebugir-3.txt"},
        {"IR DEBUGDIR below a link to another user's folder",
         "corbelixconf.ini",
         {"show"},
         0,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             ASSERT_EQ(::mkdir((away.folder + "/sub").c_str(), 0755), 0);
             ASSERT_EQ(::chown(away.folder.c_str(), 12345, 12345), 0);
             ASSERT_EQ(::symlink(away.folder.c_str(), (work + "/logs").c_str()), 0);
             *text = "DEBUGLEVEL=1\nDEBUGDIR=" + work + "/logs/sub\n";
             *line = "tovrane: ignoring DEBUGDIR=" + work + "/logs/sub in corbelixconf.ini: the folder " +
                     work + "/logs is owned by another user (uid 12345)\n";
         },
         "corbelixdebugir-3.txt",
         true},
        {"HBA DEBUGDIR below a folder others may write",
         "corbelixconfit.ini",
         {"show"},
         0,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             ASSERT_EQ(::mkdir((away.folder + "/sub").c_str(), 0755), 0);
             ASSERT_EQ(::chmod(away.folder.c_str(), 0777), 0);
             *text = "DEBUGLEVEL=2\nDEBUGDIR=" + away.folder + "/sub\n";
             *line = "tovrane: ignoring DEBUGDIR=" + away.folder +
                     "/sub in corbelixconfit.ini: the folder " + away.folder +
                     " is writable by group and others\n";
             (void)work;
         },
         ""},
        {"IR DEBUGDIR writable by others",
         "corbelixconf.ini",
         {"show"},
         0,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             ASSERT_EQ(::chmod(away.folder.c_str(), 0777), 0);
             *text = "DEBUGLEVEL=1\nDEBUGDIR=" + away.folder + "\n";
             *line = "tovrane: ignoring DEBUGDIR=" + away.folder +
                     " in corbelixconf.ini: writable by group and others\n";
             (void)work;
         },
         "corbelixdebugir-3.txt"},
        {"IR DEBUGDIR owned by another user",
         "corbelixconf.ini",
         {"show"},
         0,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             ASSERT_EQ(::chown(away.folder.c_str(), 12345, 12345), 0);
             *text = "DEBUGLEVEL=1\nDEBUGDIR=" + away.folder + "\n";
             *line = "tovrane: ignoring DEBUGDIR=" + away.folder +
                     " in corbelixconf.ini: owned by another user (uid 12345)\n";
             (void)work;
         },
         "corbelixdebugir-3.txt",
         true},
        {"IR log in a sticky folder is a link",
         "corbelixconf.ini",
         {"show"},
         0,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             // The folder may be shared as /tmp is; its log must not be
             // written through the link another user put there.
             const std::string shared = work + "/shared";
             ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
             ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
             ASSERT_EQ(::symlink(away.file.c_str(), (shared + "/corbelixdebugir-3.txt").c_str()),
                       0);
             *text = "DEBUGLEVEL=1\nDEBUGDIR=" + shared + "\n";
             *line = "tovrane: ignoring the log " + shared +
                     "/corbelixdebugir-3.txt: it is a symbolic link\n";
         },
         ""},
        {"HBA DEBUGDIR a link to a folder",
         "corbelixconfit.ini",
         {"show"},
         0,
         [](const std::string& work, const Elsewhere& away, std::string* text, std::string* line) {
             ASSERT_EQ(::symlink(away.folder.c_str(), (work + "/logs").c_str()), 0);
             // At level 0: the default folder of this library is /var/log.
             *text = "DEBUGDIR=" + work + "/logs\n";
             *line = "tovrane: ignoring DEBUGDIR=" + work +
                     "/logs in corbelixconfit.ini: a symbolic link\n";
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const Elsewhere away;
        e2e::RunOptions options;
        options.workDir = e2e::makeTempDir();
        std::string text, line;
        c.make(options.workDir, away, &text, &line);
        writeText(options.workDir + "/" + c.file, text, 0644);
        const e2e::RunResult r = e2e::run(c.args, options);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        if (line.empty()) {
            EXPECT_EQ(r.err.find("tovrane: ignoring"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(countOf(r.err, line), 1u) << r.err;
        }
        EXPECT_EQ(textOf(away.file), "keep");
        for (const auto& entry :
             {std::string("corbelixdebugir-3.txt"), std::string("corbelixdebugit.txt")}) {
            EXPECT_FALSE(exists(away.folder + "/" + entry)) << entry << " made through the link";
            EXPECT_FALSE(exists(away.folder + "/sub/" + entry)) << entry << " made below";
        }
        if (*c.defaultLog) {
            EXPECT_TRUE(exists(options.workDir + "/" + c.defaultLog)) << c.defaultLog;
        }
    }
}

}  // namespace
