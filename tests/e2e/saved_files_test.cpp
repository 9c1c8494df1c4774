// Files the commands save (the VPD dump, the saved configuration, the
// dequeue log): a new file is made with mode 0600, a file that is there keeps
// its mode, and for root its owner, a link planted at the name is replaced
// and never written through, and a folder that takes no new file is named
// with the cause.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using e2e::SimHost;
using nlohmann::json;

constexpr const char* kT0 = "2026-12-27 08:00:00";

struct Saver {
    const char* name;
    std::vector<std::string> args;  // the file= option follows
    std::string failure;            // what a failed file's reason follows ("" for nothing)
};

const std::vector<Saver>& savers() {
    static const std::vector<Saver> table = {
        {"get vpd", {"/c0", "get", "vpd"}, "Get VPD Failed: "},
        {"get config", {"/c0", "get", "config"}, "Failed to get config data: "},
        {"show dequeuelog", {"/c0", "show", "dequeuelog"}, ""},
    };
    return table;
}

e2e::RunResult save(const SimHost& host, const Saver& s, const std::string& path) {
    std::vector<std::string> args = s.args;
    args.push_back("file=" + path);
    args.push_back("J");
    const e2e::RunResult r = host.run(args, kT0);
    EXPECT_XML_OK(r);
    return r;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(SavedFiles, AnExistingFileKeepsItsModeAndOwner) {
    for (const Saver& s : savers()) {
        SCOPED_TRACE(s.name);
        SimHost host;
        const std::string path = e2e::makeTempDir() + "/saved";
        std::ofstream(path) << "old";
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        // Root keeps the owner and group too; anyone else makes files of their own.
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
        }
        const e2e::RunResult r = save(host, s, path);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const struct stat st = statOf(path);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 8765u);
        }
        EXPECT_NE(e2e::fileText(path), "old");
    }
}

TEST(SavedFiles, ANewFileIsItsOwnersAlone) {
    for (const Saver& s : savers()) {
        SCOPED_TRACE(s.name);
        SimHost host;
        const std::string path = e2e::makeTempDir() + "/saved";
        const e2e::RunResult r = save(host, s, path);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(statOf(path).st_mode & 07777, 0600u);
    }
}

TEST(SavedFiles, ALinkAtTheNameIsReplacedNotFollowed) {
    for (const Saver& s : savers()) {
        SCOPED_TRACE(s.name);
        SimHost host;
        const std::string dir = e2e::makeTempDir();
        std::ofstream(dir + "/victim") << "keep";
        ASSERT_EQ(chmod((dir + "/victim").c_str(), 0644), 0);
        ASSERT_EQ(symlink((dir + "/victim").c_str(), (dir + "/saved").c_str()), 0);
        const e2e::RunResult r = save(host, s, dir + "/saved");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_TRUE(S_ISREG(statOf(dir + "/saved").st_mode));
        EXPECT_EQ(e2e::fileText(dir + "/victim"), "keep");
        EXPECT_EQ(statOf(dir + "/victim").st_mode & 07777, 0644u);
    }
}

TEST(SavedFiles, AFolderThatTakesNoNewFileIsNamedWithTheCause) {
    const std::string dir = e2e::makeTempDir();
    std::ofstream(dir + "/plain") << "a file, not a folder";
    struct Case {
        std::string folder;
        std::string cause;
    };
    const Case cases[] = {
        {dir + "/absent", "No such file or directory"},
        {dir + "/plain", "Not a directory"},
    };
    for (const Saver& s : savers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + " in " + c.folder);
            SimHost host;
            const e2e::RunResult r = save(host, s, c.folder + "/saved");
            EXPECT_EQ(r.exitCode, 255) << r.out;
            const json status = e2e::cmdStatusOf(r);
            EXPECT_EQ(status.value("Status", ""), "Failure");
            EXPECT_EQ(status.value("Description", ""),
                      s.failure + "cannot create a temporary file in " + c.folder + ": " + c.cause);
        }
    }
}

// A name of any length the folder takes is saved under: the file made
// beside it on the way fits wherever the name fits (240 and 255 characters,
// and a file at the name replaced as well as one made anew).
TEST(SavedFiles, NamesUpToTheLongestAFolderTakesAreSaved) {
    for (const Saver& s : savers()) {
        for (const size_t length : {size_t(240), size_t(241), size_t(255)}) {
            for (const bool there : {false, true}) {
                SCOPED_TRACE(std::string(s.name) + ", " + std::to_string(length) +
                             (there ? ", replacing" : ", new"));
                SimHost host;
                const std::string dir = e2e::makeTempDir();
                const std::string path = dir + "/" + std::string(length, 'n');
                if (there)
                    std::ofstream(path) << "old";
                const e2e::RunResult r = save(host, s, path);
                EXPECT_EQ(r.exitCode, 0) << r.out;
                EXPECT_EQ(r.out.find("too long"), std::string::npos) << r.out;
                const struct stat st = statOf(path);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_GT(st.st_size, 3);
            }
        }
    }
}

}  // namespace
