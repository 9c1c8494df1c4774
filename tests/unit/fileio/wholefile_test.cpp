// Whole-file reads held to a bound and files that replace their name in one step.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
