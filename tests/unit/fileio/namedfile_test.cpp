// The one opener of typed names: links followed only as protected symlinks
// would follow them, wherever on the path they stand; what another user
// placed in a folder others may write never written; logs only a regular
// file of the user or root with one name.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "libmods/PelUtil/FileIO/NamedFile.h"
#include "tests/support/ScratchDir.h"

namespace {

using testsupport::writeFile;

constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 12345;

TEST(NamedFile, WhoseLinkIsFollowed) {
    struct Case {
        uid_t link;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t euid;
        bool followed;
    };
    const Case cases[] = {
        {kOther, 01777, kRoot, kRoot, false},  // /tmp: another user's link
        {kOther, 0777, kUser, kRoot, false},   // not sticky, still shared
        {kOther, 0775, kUser, kRoot, false},   // group may write
        {kUser, 01777, kUser, kRoot, true},    // the folder's owner's
        {kRoot, 01777, kUser, kRoot, true},    // the runner's own
        {kOther, 0755, kUser, kRoot, true},    // only the owner may write: theirs to point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "link of " << c.link << " in " << std::oct
                                        << c.folderMode << std::dec << " of " << c.folderOwner);
        const std::string why = namedfile::linkDistrust(c.link, c.folderMode, c.folderOwner, c.euid);
        EXPECT_EQ(why.empty(), c.followed) << why;
    }
    EXPECT_EQ(namedfile::linkDistrust(kOther, 01777, kRoot, kRoot),
              "a link of another user (uid 12345) in a folder others may write");
}

TEST(NamedFile, WhatAWriteAndALogRefuse) {
    struct stat shared {}, own {};
    shared.st_mode = S_IFDIR | 01777;
    own.st_mode = S_IFDIR | 0700;
    auto entry = [](mode_t mode, uid_t uid, nlink_t links) {
        struct stat st {};
        st.st_mode = mode;
        st.st_uid = uid;
        st.st_nlink = links;
        return st;
    };
    struct Case {
        struct stat entry;
        const struct stat* folder;
        const char* write;  // writeDistrust
        const char* log;    // logDistrust without streams
    };
    const Case cases[] = {
        {entry(S_IFREG | 0666, kOther, 1), &shared,
         "it is a file of another user (uid 12345) in a folder others may write",
         "it is owned by another user (uid 12345)"},
        {entry(S_IFREG | 0666, kOther, 1), &own, "", "it is owned by another user (uid 12345)"},
        {entry(S_IFREG | 0600, kRoot, 2), &shared,
         "it has 2 names (hard links) in a folder others may write", "it has 2 names (hard links)"},
        {entry(S_IFREG | 0600, kRoot, 2), &own, "", "it has 2 names (hard links)"},
        {entry(S_IFIFO | 0666, kOther, 1), &shared,
         "it is a FIFO of another user (uid 12345) in a folder others may write", "it is a FIFO"},
        {entry(S_IFLNK | 0777, kOther, 1), &shared,
         "it is a link of another user (uid 12345) in a folder others may write",
         "it is a symbolic link"},
        {entry(S_IFREG | 0600, kRoot, 1), &shared, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        EXPECT_EQ(namedfile::writeDistrust(c.entry, *c.folder, kRoot), c.write);
        EXPECT_EQ(namedfile::logDistrust(c.entry, kRoot, false), c.log);
    }
    // The user's output file may be their own FIFO or device, never another user's.
    EXPECT_EQ(namedfile::logDistrust(entry(S_IFIFO | 0600, kRoot, 1), kRoot, true), "");
    EXPECT_EQ(namedfile::logDistrust(entry(S_IFCHR | 0666, kOther, 1), kRoot, true),
              "it is owned by another user (uid 12345)");
}

// A link met anywhere on the path is judged in its own folder: another
// user's link to a folder, a link to a link, and a link of the folder's
// owner, which is followed.
TEST(NamedFile, LinksOnTheWayAreJudgedWhereTheyStand) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's links are made with lchown, which needs root";
    const testsupport::ScratchDir scratch;
    ASSERT_EQ(::mkdir("vault", 0700), 0);
    writeFile("vault/secret", "secret\n");
    ASSERT_EQ(::mkdir("shared", 01777), 0);
    ASSERT_EQ(::chmod("shared", 01777), 0);
    ASSERT_EQ(::symlink("../vault", "shared/theirs"), 0);
    ASSERT_EQ(::lchown("shared/theirs", kOther, kOther), 0);
    ASSERT_EQ(::symlink("../vault/secret", "shared/mine"), 0);
    ASSERT_EQ(::symlink("theirs/secret", "shared/chain"), 0);
    ASSERT_EQ(::mkdir("theirs", 0777), 0);
    ASSERT_EQ(::chmod("theirs", 0777), 0);
    ASSERT_EQ(::chown("theirs", kOther, kOther), 0);
    ASSERT_EQ(::symlink("../vault/secret", "theirs/owners"), 0);
    ASSERT_EQ(::lchown("theirs/owners", kOther, kOther), 0);
    struct Case {
        const char* path;
        const char* why;  // "" when read
    };
    const Case cases[] = {
        {"shared/mine", ""},
        {"shared/theirs/secret",
         "cannot open shared/theirs/secret: theirs is a link of another user (uid 12345) in a "
         "folder others may write"},
        {"shared/chain",
         "cannot open shared/chain (a link to theirs/secret): theirs is a link of another user "
         "(uid 12345) in a folder others may write"},
        {"theirs/owners", ""},
        {"vault", "cannot open vault: it is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        const int fd = namedfile::openForReading(c.path, &why);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(fd >= 0, *c.why == '\0');
        if (fd >= 0) {
            char text[16] = {};
            EXPECT_EQ(::read(fd, text, sizeof text - 1), 7);
            ::close(fd);
        }
    }
}

// A FIFO never holds an open for writing: as a log with no reader, it fails
// at once, and a log that may not be one is refused before it is opened.
TEST(NamedFile, AFifoNeverHoldsTheOpen) {
    const testsupport::ScratchDir scratch;
    ASSERT_EQ(::mkfifo("p", 0600), 0);
    std::string why;
    std::string refusal;
    EXPECT_LT(namedfile::openLog("p", false, true, &why, &refusal), 0);
    EXPECT_EQ(why, "cannot open p: it is a FIFO that nothing reads");
    EXPECT_EQ(refusal, "");
    EXPECT_LT(namedfile::openLog("p", false, false, &why, &refusal), 0);
    EXPECT_EQ(refusal, "it is a FIFO");
}

// Runs that share a log folder rotate the log under each other's opens:
// the file just opened may have been renamed to its first generation or
// removed. Such a log is opened again by its name, never refused ("it has 0
// names"), and what is opened is the file at the name. A child rotates as
// fast as it can while the opens go on; each open is judged whole.
TEST(NamedFile, ALogARotationMovedAwayIsOpenedAgain) {
    const testsupport::ScratchDir scratch;
    writeFile("log", "");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) {
            ::unlink("log.1");
            ::rename("log", "log.1");
            const int fd = ::open("log", O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0)
                ::close(fd);
        }
    }
    int refused = 0;
    int opened = 0;
    std::string lastRefusal;
    for (int i = 0; i < 20000; ++i) {
        std::string why;
        std::string refusal;
        const int fd = namedfile::openLog("log", false, false, &why, &refusal);
        if (fd >= 0) {
            ++opened;
            ::close(fd);
        } else if (!refusal.empty()) {
            ++refused;
            lastRefusal = refusal;
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(refused, 0) << lastRefusal;
    EXPECT_GT(opened, 0);
}

}  // namespace
