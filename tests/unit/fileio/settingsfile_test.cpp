// Settings files and the folders they name: trusted only when nobody but the
// reader or root could have written them, judged on what was opened.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "libmods/PelUtil/FileIO/SettingsFile.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/ScratchDir.h"

namespace {

using testsupport::writeFile;

// Checks the judgement of settings files, folders and log files at two levels. The first two tests
// pass made-up modes and uids straight to the judging functions, so they need no files and no
// privileges. The others build real entries in a scratch folder and call the functions that look
// at, open or read them by relative name, so the ScratchDir must come first in each. Throughout,
// an empty reason means nothing was found against the entry, and any other reason is compared word
// for word.
constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 1000;
// Neither root nor kUser. Its digits, like those of kUser, also stand in the expected reasons, so
// a change here must be made there too.
constexpr uid_t kOther = 12345;

// `mode` holds the file type bits as well as the permissions, as st_mode does; `euid` is the
// reader.
struct Judgement {
    mode_t mode;
    uid_t owner;
    uid_t euid;
    const char* why;
};

// Both judges share this signature, so one loop serves both tables. A failing row does not stop
// the ones after it.
void expectJudgements(std::string (*judge)(mode_t, uid_t, uid_t),
                      std::initializer_list<Judgement> cases) {
    for (const Judgement& c : cases) {
        // The mode is shown in octal, as the tables write it. The base sticks to the stream, so
        // without std::dec uid 1000 would be shown as 1750.
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << std::dec << " uid " << c.owner
                                        << " read by " << c.euid);
        EXPECT_EQ(judge(c.mode, c.owner, c.euid), c.why);
    }
}

// The kind is judged before the permissions: a link of mode 0777 is reported as a link, not as
// writable. The write bits are named separately: 0664 sets only the group's, 0646 only the
// others', 0666 both.
TEST(SettingsFile, WhoMayHaveWrittenAFile) {
    expectJudgements(settingsFileDistrust,
                     {
                         {S_IFREG | 0644, kRoot, kRoot, ""},
                         {S_IFREG | 0600, kUser, kUser, ""},
                         {S_IFREG | 0644, kRoot, kUser, ""},  // root's file, read by a user
                         {S_IFREG | 0444, kUser, kUser, ""},
                         {S_IFREG | 0644, kOther, kRoot, "owned by another user (uid 12345)"},
                         {S_IFREG | 0644, kUser, kOther, "owned by another user (uid 1000)"},
                         {S_IFREG | 0664, kRoot, kRoot, "writable by group"},
                         {S_IFREG | 0646, kRoot, kRoot, "writable by others"},
                         {S_IFREG | 0666, kUser, kUser, "writable by group and others"},
                         {S_IFREG | 01666, kRoot, kRoot,
                          "writable by group and others"},  // no sticky rule for files
                         {S_IFLNK | 0777, kRoot, kRoot, "a symbolic link"},
                         {S_IFIFO | 0600, kRoot, kRoot, "not a regular file"},
                         {S_IFDIR | 0755, kRoot, kRoot, "not a regular file"},
                         {S_IFCHR | 0600, kRoot, kRoot, "not a regular file"},
                     });
}

// In a sticky folder, users can't remove or rename each other's entries, so 01777 passes where
// 0777 does not. That does not bind the folder's owner, so 01777 owned by uid 12345 is still
// refused, and for its owner.
TEST(SettingsFile, WhoMayPlaceFilesInAFolder) {
    expectJudgements(settingsFolderDistrust,
                     {
                         {S_IFDIR | 0755, kRoot, kRoot, ""},
                         {S_IFDIR | 0700, kUser, kUser, ""},
                         {S_IFDIR | 0755, kRoot, kUser, ""},
                         {S_IFDIR | 01777, kRoot, kRoot, ""},  // /tmp
                         {S_IFDIR | 01770, kUser, kUser, ""},
                         {S_IFDIR | 0775, kRoot, kRoot, "writable by group"},
                         {S_IFDIR | 0757, kRoot, kRoot, "writable by others"},
                         {S_IFDIR | 0777, kRoot, kRoot, "writable by group and others"},
                         {S_IFDIR | 0700, kOther, kRoot, "owned by another user (uid 12345)"},
                         {S_IFDIR | 01777, kOther, kRoot, "owned by another user (uid 12345)"},
                         {S_IFLNK | 0777, kRoot, kRoot, "a symbolic link"},
                         {S_IFREG | 0644, kRoot, kRoot, "not a directory"},
                     });
}

// What stands at the name, made for real: only a trusted file is opened,
// and a FIFO nobody writes is judged at once.
TEST(SettingsFile, WhatStandsAtTheName) {
    testsupport::ScratchDir dir;
    // Only root can give a file to another uid, so the "theirs" row runs for root alone.
    const bool root = ::geteuid() == 0;
    // Must exist before the rows run: it is what "link" points at, and the plain file that
    // "good/below" wrongly treats as a folder, which counts as absent.
    writeFile("good", "DEBUGLEVEL=2\n");
    ::chmod("good", 0644);
    struct Case {
        const char* name;
        void (*make)(const char* name);
        SettingsFileState state;
        const char* why;
        bool needsRoot;
    };
    // Each row makes its own name, so rows don't disturb each other. Modes are set with chmod
    // because the umask would trim those given at creation. A dangling link is ignored rather than
    // absent: the link itself is judged, not its target.
    const Case cases[] = {
        {"absent", [](const char*) {}, SettingsFileState::kAbsent, "", false},
        {"good/below", [](const char*) {}, SettingsFileState::kAbsent, "", false},
        {"mine",
         [](const char* n) {
             writeFile(n, "x");
             ::chmod(n, 0600);
         },
         SettingsFileState::kTrusted, "", false},
        {"others",
         [](const char* n) {
             writeFile(n, "x");
             ::chmod(n, 0646);
         },
         SettingsFileState::kIgnored, "writable by others", false},
        {"group",
         [](const char* n) {
             writeFile(n, "x");
             ::chmod(n, 0664);
         },
         SettingsFileState::kIgnored, "writable by group", false},
        {"theirs",
         [](const char* n) {
             writeFile(n, "x");
             ::chmod(n, 0644);
             // A failed ASSERT leaves only this lambda; the loop goes on to the checks below.
             ASSERT_EQ(::chown(n, kOther, kOther), 0);
         },
         SettingsFileState::kIgnored, "owned by another user (uid 12345)", true},
        {"link", [](const char* n) { ::symlink("good", n); }, SettingsFileState::kIgnored,
         "a symbolic link", false},
        {"dangling", [](const char* n) { ::symlink("nothing", n); }, SettingsFileState::kIgnored,
         "a symbolic link", false},
        {"fifo", [](const char* n) { ::mkfifo(n, 0600); }, SettingsFileState::kIgnored,
         "not a regular file", false},
        {"folder", [](const char* n) { ::mkdir(n, 0700); }, SettingsFileState::kIgnored,
         "not a regular file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        c.make(c.name);
        // Neither starting value is a valid result, so the checks show that the call sets both
        // outputs every time: -1 when no file is handed over, and an empty reason when the file is
        // trusted or absent.
        int fd = 12345;
        std::string why = "stale";
        EXPECT_EQ(openSettingsFile(c.name, &fd, &why), c.state);
        EXPECT_EQ(why, c.why);
        if (c.state == SettingsFileState::kTrusted) {
            char byte = 0;
            // The descriptor is readable and stands at the start of the file; closing it is left
            // to the caller.
            EXPECT_EQ(::read(fd, &byte, 1), 1);
            EXPECT_EQ(byte, 'x');
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
        }
    }
}

// The text of a trusted file up to the bound; an ignored one is one line on
// standard error and leaves the text as it was.
TEST(SettingsFile, ReadingTellsWhatItIgnores) {
    testsupport::ScratchDir dir;
    writeFile("settings.ini", "DEBUGLEVEL=2\nSCREEN=1\n");
    ::chmod("settings.ini", 0644);
    std::string text;
    EXPECT_EQ(readSettingsFile("settings.ini", 1 << 20, &text), SettingsFileState::kTrusted);
    EXPECT_EQ(text, "DEBUGLEVEL=2\nSCREEN=1\n");
    // A file longer than the bound is cut, not refused: 22 bytes with a bound of 5 give "DEBUG".
    // The earlier text is replaced, not added to.
    EXPECT_EQ(readSettingsFile("settings.ini", 5, &text), SettingsFileState::kTrusted);
    EXPECT_EQ(text, "DEBUG");

    ::chmod("settings.ini", 0666);
    text = "kept";
    // Covers both calls below, so the single expected line also shows that an absent file is
    // passed over silently.
    testsupport::FdCapture err(2);
    EXPECT_EQ(readSettingsFile("settings.ini", 1 << 20, &text), SettingsFileState::kIgnored);
    EXPECT_EQ(readSettingsFile("absent.ini", 1 << 20, &text), SettingsFileState::kAbsent);
    EXPECT_EQ(err.finish(), "tovrane: ignoring settings.ini: writable by group and others\n");
    EXPECT_EQ(text, "kept");
}

// A folder a setting names: judged at its own name (a trailing slash does
// not lead through a link); nothing, or no folder, is left to the reader.
TEST(SettingsFile, TheFolderASettingNames) {
    testsupport::ScratchDir dir;
    ::mkdir("own", 0700);
    ::mkdir("shared", 0777);
    ::chmod("shared", 0777);
    ::mkdir("sticky", 0777);
    ::chmod("sticky", 01777);
    ::symlink("own", "link");
    writeFile("file", "x");
    ::mkdir("shared/inner", 0700);
    ::symlink("shared", "toshared");
    const std::string here = dir.path().string();
    // "shared/inner" is itself 0700, but whoever can write its parent could put another folder in
    // its place, so the parent is the one reported, by absolute path even though a relative one
    // was given.
    const std::string sharedWhy = "the folder " + here + "/shared is writable by group and others";
    // A link in the middle of a path is followed for its mode but reported under the link's own
    // name; only a link at the end is refused as a link.
    const std::string throughWhy = "the folder " + here + "/toshared is writable by group and others";
    struct Case {
        const char* path;
        std::string why;
    } cases[] = {
        {"link/.", "a symbolic link"},
        {"link/./", "a symbolic link"},
        {"shared/inner", sharedWhy},
        {"toshared/inner", throughWhy},
        {"toshared/inner/.", throughWhy},
        {"own", ""},
        {"own/", ""},
        {"sticky", ""},
        {"shared", "writable by group and others"},
        {"link", "a symbolic link"},
        {"link/", "a symbolic link"},
        {"link//", "a symbolic link"},
        {"absent", ""},
        {"file", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(settingsFolderProblem(c.path), c.why);
    }
    // The scratch folder passes by its absolute path, so the refusals above come from what was
    // made inside it.
    EXPECT_EQ(settingsFolderProblem(dir.path().string()), "");
}

// Unlike the folder check, this one refuses an entry of the wrong kind instead of leaving it to
// the reader; a name where nothing stands still passes.
TEST(SettingsFile, TheLogFileASettingNames) {
    testsupport::ScratchDir dir;
    writeFile("log", "x");
    ::symlink("log", "link");
    ::mkfifo("fifo", 0600);
    EXPECT_EQ(settingsLogFileProblem("log"), "");
    EXPECT_EQ(settingsLogFileProblem("absent"), "");
    EXPECT_EQ(settingsLogFileProblem("link"), "a symbolic link");
    // Nothing has the other end of this FIFO open, so a check that did a blocking open would hang
    // here.
    EXPECT_EQ(settingsLogFileProblem("fifo"), "not a regular file");
    EXPECT_EQ(settingsLogFileProblem("."), "not a regular file");
}

}  // namespace
