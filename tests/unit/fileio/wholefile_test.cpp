// Whole-file reads held to a bound, files that replace their name in one step
// (and what may stand at that name), and logs opened without following a link.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "tests/support/DeviceNodes.h"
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
    // A link at the name is replaced by a new file, of mode 0600 whatever
    // the umask; what it pointed at is neither written nor changed.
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
    EXPECT_EQ(modeOf("link.bin") & 07777, 0600u);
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

// Names of a scratch folder that are not one of `kept`: what a writer left beside.
std::vector<std::string> leftBeside(const std::filesystem::path& dir,
                                    const std::vector<std::string>& kept) {
    std::vector<std::string> extra;
    for (const std::string& name : namesIn(dir))
        if (std::find(kept.begin(), kept.end(), name) == kept.end())
            extra.push_back(name);
    return extra;
}

// Every kind of thing that can stand at the name, in a scratch folder: a
// device and a FIFO take the bytes where they stand, anything else that is
// not a file is refused and left as it is, and nothing is made beside them.
struct Targets {
    std::string null, full;  // empty when no device node could be had
    int pipeReader = -1;     // the reading end of "pipe", open before any writer
    bool block = false;      // "block" was made (root only)

    Targets() {
        null = testsupport::deviceLike("/dev/null", ".");
        full = testsupport::deviceLike("/dev/full", ".");
        EXPECT_EQ(mkfifo("pipe", 0600), 0);
        pipeReader = open("pipe", O_RDONLY | O_NONBLOCK);
        EXPECT_GE(pipeReader, 0);
        std::filesystem::create_directory("folder");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "sock");
        socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // A block device of the numbers kept for local use, which no driver
        // answers: even a writer that went wrong could not write a disk.
        block = mknod("block", S_IFBLK | 0600, makedev(240, 0)) == 0;
    }
    ~Targets() {
        close(pipeReader);
        close(socket_);
    }
    std::string drained() const {
        char bytes[64] = {};
        const ssize_t got = read(pipeReader, bytes, sizeof bytes);
        return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all = {"pipe", "folder", "sock", "block"};
        for (const std::string& device : {null, full})
            if (device.rfind("./", 0) == 0)
                all.push_back(device.substr(2));
        return all;
    }

  private:
    int socket_ = -1;
};

struct TargetCase {
    std::string path;
    mode_t kind;          // what stands there, before and after
    bool opened;          // the writer took it
    bool committed;       // the bytes went in
    std::string error;    // the writer's reason, "" for none
};

std::vector<TargetCase> targetCases(const Targets& t) {
    std::vector<TargetCase> cases = {
        {"pipe", S_IFIFO, true, true, ""},
        {"folder", S_IFDIR, false, false, "cannot write folder: it is a directory"},
        {"sock", S_IFSOCK, false, false, "cannot write sock: it is a socket"},
    };
    if (!t.null.empty())
        cases.push_back({t.null, S_IFCHR, true, true, ""});
    if (!t.full.empty())
        cases.push_back(
            {t.full, S_IFCHR, true, false, "cannot write " + t.full + ": No space left on device"});
    if (t.block)
        cases.push_back({"block", S_IFBLK, false, false, "cannot write block: it is a block device"});
    return cases;
}

// "bytes" written to a name through one of the writers.
struct Outcome {
    bool opened, committed;
    std::string error;  // the reason the writer gives ("" for a writer that gives none)
};

Outcome replacing(const std::string& path) {
    ReplacingFile file(path);
    const bool opened = file.opened();
    const bool committed = file.commit("bytes", 5);
    return {opened, committed, file.error()};
}

Outcome appending(const std::string& path) {
    AppendingFile file(path);
    EXPECT_EQ(file.inPlace(), file.opened());
    if (file.opened())
        FileIO::getInstance()->fprintf(file.handle(), "%s", "bytes");
    const bool opened = file.opened();
    return {opened, file.commit(), ""};
}

TEST(WholeFileWriters, ADeviceOrFifoIsWrittenWhereItStandsAndOtherKindsAreRefused) {
    for (const auto& [name, write] : {std::make_pair("replacing", &replacing),
                                      std::make_pair("appending", &appending)}) {
        SCOPED_TRACE(name);
        testsupport::ScratchDir dir;
        const Targets targets;
        for (const TargetCase& c : targetCases(targets)) {
            SCOPED_TRACE(c.path);
            const Outcome got = write(c.path);
            EXPECT_EQ(got.opened, c.opened);
            EXPECT_EQ(got.committed, c.committed);
            if (write == &replacing) {
                EXPECT_EQ(got.error, c.error);
            }
            EXPECT_EQ(modeOf(c.path.c_str()) & S_IFMT, c.kind);
            EXPECT_EQ(leftBeside(dir.path(), targets.names()), std::vector<std::string>{});
        }
        EXPECT_EQ(targets.drained(), "bytes");
        EXPECT_TRUE(std::filesystem::is_empty("folder"));
    }
}

// One mode for every file the writers make: the owner's alone, whatever the umask.
TEST(NewFiles, AreMadeWithModeSixHundred) {
    testsupport::ScratchDir dir;
    const mode_t mask = umask(0);
    EXPECT_TRUE(ReplacingFile("replaced.bin").commit("x", 1));
    {
        AppendingFile file("appended.txt");
        EXPECT_TRUE(file.commit());
    }
    FileIO::getInstance()->fclose(openLogFile("log.txt"));
    umask(mask);
    for (const char* name : {"replaced.bin", "appended.txt", "log.txt"})
        EXPECT_EQ(modeOf(name) & 07777, 0600u) << name;
}

TEST(LogFile, IsNeverOpenedThroughALinkNorAsAnythingButARegularFile) {
    testsupport::ScratchDir dir;
    writeFile("victim", "keep");
    writeFile("kept.log", "old\n");
    ASSERT_EQ(chmod("kept.log", 0644), 0);
    ASSERT_EQ(symlink("victim", "link.log"), 0);
    ASSERT_EQ(symlink("made-through-link", "dangling.log"), 0);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    std::filesystem::create_directory("folder");
    const std::string null = testsupport::deviceLike("/dev/null", ".");
    struct Case {
        std::string path;
        bool truncate, streams;
        bool opened;
        std::string after;  // the file's text after "new\n" was appended
    };
    std::vector<Case> cases = {
        {"fresh.log", false, false, true, "new\n"},
        {"kept.log", false, false, true, "old\nnew\n"},
        {"kept.log", true, false, true, "new\n"},
        {"link.log", false, false, false, ""},
        {"dangling.log", false, false, false, ""},
        // Refused at once: a FIFO with no reader does not hold the open up.
        {"pipe", false, false, false, ""},
        {"folder", false, true, false, ""},
    };
    if (!null.empty()) {
        cases.push_back({null, false, false, false, ""});
        cases.push_back({null, false, true, true, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.truncate ? " truncated" : "") + (c.streams ? " streams" : ""));
        FileHandle* log = openLogFile(c.path, c.truncate, c.streams);
        EXPECT_EQ(log != nullptr, c.opened);
        if (!log)
            continue;
        EXPECT_EQ(FileIO::getInstance()->fprintf(log, "%s", "new\n"), 4);
        EXPECT_EQ(FileIO::getInstance()->fclose(log), 0);
        if (S_ISREG(modeOf(c.path.c_str()))) {
            EXPECT_EQ(readFile(c.path), c.after);
        }
    }
    EXPECT_EQ(readFile("victim"), "keep");
    EXPECT_FALSE(testsupport::fileExists("made-through-link"));
    EXPECT_TRUE(S_ISLNK(modeOf("link.log")));
    EXPECT_EQ(modeOf("kept.log") & 07777, 0644u);  // a log that is there keeps its mode
    EXPECT_EQ(regularFileSize("kept.log"), 4);
    EXPECT_EQ(regularFileSize("link.log"), -1);
    EXPECT_EQ(regularFileSize("pipe"), -1);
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
