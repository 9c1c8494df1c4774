// Whole-file reads held to a bound and files that replace their name in one step.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "tests/support/ScratchDir.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(WholeFileRead, HeldToTheBound) {
    testsupport::ScratchDir dir;
    struct Case {
        size_t size;
        WholeFileRead expected;
    };
    for (const Case& c :
         {Case{0, WholeFileRead::kRead}, Case{4096, WholeFileRead::kRead},
          Case{4097, WholeFileRead::kTooLarge}, Case{9000, WholeFileRead::kTooLarge}}) {
        SCOPED_TRACE(c.size);
        const std::string name = "f" + std::to_string(c.size);
        writeFile(name, std::string(c.size, 'q'));
        std::vector<unsigned char> out = {1, 2, 3};
        EXPECT_EQ(readWholeFile(name, 4096, &out), c.expected);
        if (c.expected == WholeFileRead::kRead)
            EXPECT_EQ(out, std::vector<unsigned char>(c.size, 'q'));
        else
            EXPECT_EQ(out.size(), 3u);  // nothing handed over
    }
    EXPECT_EQ(readWholeFile("absent", 10, nullptr), WholeFileRead::kCannotOpen);
    EXPECT_EQ(readWholeFile(".", 10, nullptr), WholeFileRead::kCannotOpen);
}

TEST(WholeFileRead, FileWithoutASizeIsHeldToo) {
    // A pipe reports no size; the bound still holds as it is read.
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        FILE* f = std::fopen("pipe", "wb");
        const std::string bytes(5000, 'p');
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        _exit(0);
    }
    std::vector<unsigned char> out;
    EXPECT_EQ(readWholeFile("pipe", 4096, &out), WholeFileRead::kTooLarge);
    EXPECT_TRUE(out.empty());
    int status = 0;
    waitpid(writer, &status, 0);
}

TEST(ReplacingFile, NameShowsTheOldFileUntilCommitted) {
    testsupport::ScratchDir dir;
    writeFile("out.bin", "old");
    {
        ReplacingFile file("out.bin");
        ASSERT_TRUE(file.opened());
        EXPECT_EQ(readFile("out.bin"), "old");
        // Dropped without a commit: the old file stays and nothing is left beside it.
    }
    EXPECT_EQ(readFile("out.bin"), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bin"});
    {
        ReplacingFile file("out.bin");
        ASSERT_TRUE(file.opened());
        EXPECT_TRUE(file.commit("new bytes", 9));
    }
    EXPECT_EQ(readFile("out.bin"), "new bytes");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bin"});
    EXPECT_FALSE(ReplacingFile("no/such/dir/f").opened());
}

TEST(ReplacingFile, PiecesTakeTheNameOnlyWhenEveryOneWasWritten) {
    testsupport::ScratchDir dir;
    {
        ReplacingFile file("out.bin");
        EXPECT_TRUE(file.write("first ", 6));
        EXPECT_TRUE(file.write("", 0));
        EXPECT_TRUE(file.write("second", 6));
        EXPECT_EQ(readFile("out.bin"), "");
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(readFile("out.bin"), "first second");

    // Past the file-size limit the writes fail: the old file stands and
    // nothing is left beside it.
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        ReplacingFile file("out.bin");
        const std::string piece(6000, 'z');
        file.write(piece.data(), piece.size());
        file.write(piece.data(), piece.size());
        const bool committed = file.commit();
        _exit(committed ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile("out.bin"), "first second");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(ReplacingFile, NeverWritesThroughAPlantedName) {
    testsupport::ScratchDir dir;
    writeFile("victim", "keep");
    const std::string temp = "out.bin." + std::to_string(static_cast<long>(getpid())) + ".part";
    ASSERT_EQ(symlink("victim", temp.c_str()), 0);
    ReplacingFile file("out.bin");
    EXPECT_FALSE(file.opened());
    EXPECT_FALSE(file.commit("x", 1));
    EXPECT_EQ(readFile("victim"), "keep");
    EXPECT_FALSE(testsupport::fileExists("out.bin"));
}

mode_t modeOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(lstat(path, &st), 0) << path;
    return st.st_mode;
}

TEST(ReplacingFile, TheNewFileTakesTheModeOfTheOldOne) {
    testsupport::ScratchDir dir;
    for (mode_t mode : {0600, 0640, 0444}) {
        SCOPED_TRACE(mode);
        writeFile("out.bin", "old");
        ASSERT_EQ(chmod("out.bin", mode), 0);
        ReplacingFile file("out.bin");
        ASSERT_TRUE(file.opened());
        EXPECT_TRUE(file.commit("new", 3));
        EXPECT_EQ(readFile("out.bin"), "new");
        EXPECT_EQ(modeOf("out.bin") & 07777, mode);
        ASSERT_EQ(chmod("out.bin", 0600), 0);
        std::remove("out.bin");
    }
    // A link at the name is replaced by a file of the usual mode; what it
    // pointed at is neither written nor changed.
    writeFile("victim", "keep");
    ASSERT_EQ(chmod("victim", 0600), 0);
    ASSERT_EQ(symlink("victim", "link.bin"), 0);
    const mode_t mask = umask(022);
    {
        ReplacingFile file("link.bin");
        ASSERT_TRUE(file.opened());
        EXPECT_TRUE(file.commit("new", 3));
    }
    umask(mask);
    EXPECT_TRUE(S_ISREG(modeOf("link.bin")));
    EXPECT_EQ(modeOf("link.bin") & 07777, 0644u);
    EXPECT_EQ(readFile("victim"), "keep");
    EXPECT_EQ(modeOf("victim") & 07777, 0600u);
}

TEST(ReplacingFile, SaysWhyTheNewFileCouldNotBeMade) {
    testsupport::ScratchDir dir;
    writeFile("plain", "x");
    struct Case {
        const char* path;
        const char* error;
    };
    for (const Case& c : {Case{"no/such/f",
                               "cannot create a temporary file in no/such: No such "
                               "file or directory"},
                          Case{"plain/f",
                               "cannot create a temporary file in plain: Not a "
                               "directory"},
                          Case{"/no-such-folder-here/f",
                               "cannot create a temporary file in "
                               "/no-such-folder-here: No such file or "
                               "directory"}}) {
        SCOPED_TRACE(c.path);
        ReplacingFile file(c.path);
        EXPECT_FALSE(file.opened());
        EXPECT_EQ(file.error(), c.error);
        EXPECT_EQ(ReplacingFile::lastError(), c.error);
    }
    ReplacingFile made("fine.bin");
    EXPECT_TRUE(made.opened());
    EXPECT_EQ(made.error(), "");
    EXPECT_EQ(ReplacingFile::lastError(), "");
}

TEST(AppendingFile, NameShowsTheOldFileOrTheWholeAppend) {
    testsupport::ScratchDir dir;
    writeFile("log.txt", "old\n");
    ASSERT_EQ(chmod("log.txt", 0640), 0);
    {
        AppendingFile file("log.txt");
        ASSERT_TRUE(file.opened());
        EXPECT_GE(std::fputs("lost\n", static_cast<FileHandleLibStdC*>(file.handle())->getFp()), 0);
        // Dropped without a commit: the old file stays and nothing is left beside it.
    }
    EXPECT_EQ(readFile("log.txt"), "old\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"log.txt"});
    {
        AppendingFile file("log.txt");
        ASSERT_TRUE(file.opened());
        EXPECT_EQ(FileIO::getInstance()->fprintf(file.handle(), "%s", "new\n"), 4);
        EXPECT_EQ(readFile("log.txt"), "old\n");
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(readFile("log.txt"), "old\nnew\n");
    struct stat st {};
    ASSERT_EQ(stat("log.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its mode
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"log.txt"});

    // No file yet: the append is the whole file.
    {
        AppendingFile file("fresh.txt");
        ASSERT_TRUE(file.opened());
        FileIO::getInstance()->fprintf(file.handle(), "%s", "first\n");
        EXPECT_FALSE(testsupport::fileExists("fresh.txt"));
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(readFile("fresh.txt"), "first\n");
    // A folder cannot be appended to, nor a file in a folder that is not there.
    std::filesystem::create_directory("sub");
    EXPECT_FALSE(AppendingFile("sub").opened());
    EXPECT_FALSE(AppendingFile("no/such/dir/f").opened());
}

TEST(AppendingFile, NeverWritesThroughAPlantedName) {
    testsupport::ScratchDir dir;
    writeFile("victim", "keep");
    writeFile("log.txt", "old");
    const std::string temp = "log.txt." + std::to_string(static_cast<long>(getpid())) + ".part";
    ASSERT_EQ(symlink("victim", temp.c_str()), 0);
    AppendingFile file("log.txt");
    EXPECT_FALSE(file.opened());
    EXPECT_EQ(file.handle(), nullptr);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(readFile("victim"), "keep");
    EXPECT_EQ(readFile("log.txt"), "old");
}

}  // namespace
