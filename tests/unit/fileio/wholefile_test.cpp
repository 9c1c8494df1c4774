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
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/RunOutputFile.h"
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

// readWholeFile of `path` in a child that an alarm ends, so that a read
// that waits fails the test instead of holding it up: "refused", "read",
// or "hung".
std::string inChildRead(const char* path) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        std::vector<unsigned char> out;
        _exit(readWholeFile(path, 1 << 20, &out) == WholeFileRead::kCannotOpen ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "hung";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "refused" : "read";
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

TEST(WholeFileRead, AFifoOrDeviceIsRefusedWithoutWaiting) {
    // What is read by a typed name is a regular file: a FIFO that no writer
    // ever opens, or a device without end, is refused before it is opened.
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    EXPECT_EQ(inChildRead("pipe"), "refused");
    EXPECT_EQ(inChildRead("/dev/zero"), "refused");
}

// An image is a regular file, sized by what was opened: a FIFO at the name
// is refused before it is opened (no writer ever comes, and the read does not
// wait for one), as is anything else that is no regular file.
TEST(ImageFileRead, ARegularFileOnlyOpenedOnceAndNeverWaitedOn) {
    testsupport::ScratchDir dir;
    writeFile("image", std::string(300, 'i'));
    ASSERT_EQ(::symlink("image", "mine"), 0);
    writeFile("empty", "");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    struct Case {
        const char* name;
        size_t bound;
        ImageFileRead expected;
    };
    for (const Case& c : {Case{"image", 300, ImageFileRead::kRead},
                          Case{"mine", 300, ImageFileRead::kRead},
                          Case{"image", 299, ImageFileRead::kTooLarge},
                          Case{"empty", 300, ImageFileRead::kShort},
                          Case{"pipe", 300, ImageFileRead::kCannotOpen},
                          Case{"folder", 300, ImageFileRead::kCannotOpen},
                          Case{"/dev/null", 300, ImageFileRead::kCannotOpen},
                          Case{"absent", 300, ImageFileRead::kCannotOpen}}) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out = {1};
        EXPECT_EQ(readImageFile(c.name, c.bound, &out), c.expected);
        EXPECT_EQ(out, c.expected == ImageFileRead::kRead ? std::vector<unsigned char>(300, 'i')
                                                          : std::vector<unsigned char>{1});
    }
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

// A name planted where a temporary file could be foreseen (the process
// number after the name) is neither written through nor in the way.
TEST(ReplacingFile, NeverWritesThroughAPlantedNameNorStopsAtIt) {
    testsupport::ScratchDir dir;
    writeFile("victim", "keep");
    const std::string temp = "out.bin." + std::to_string(static_cast<long>(getpid())) + ".part";
    ASSERT_EQ(symlink("victim", temp.c_str()), 0);
    ASSERT_EQ(symlink("victim", "out.bin.part"), 0);
    ReplacingFile file("out.bin");
    EXPECT_TRUE(file.opened()) << file.error();
    EXPECT_TRUE(file.commit("x", 1)) << file.error();
    EXPECT_EQ(readFile("victim"), "keep");
    EXPECT_EQ(readFile("out.bin"), "x");
    std::vector<std::string> names = namesIn(dir.path());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{"out.bin", "out.bin.part", temp, "victim"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// The new file's name is drawn anew for every file: nobody can plant the
// name of the next one.
TEST(ReplacingFile, TemporaryNamesAreNotForeseeable) {
    testsupport::ScratchDir dir;
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        ReplacingFile file("out.bin");
        ASSERT_TRUE(file.opened()) << file.error();
        std::vector<std::string> names = namesIn(dir.path());
        names.erase(std::remove(names.begin(), names.end(), "out.bin"), names.end());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind("out.bin.", 0), 0u) << names[0];
        EXPECT_TRUE(seen.insert(names[0]).second) << "drawn twice: " << names[0];
        EXPECT_TRUE(file.commit("x", 1)) << file.error();
    }
}

// A name planted while the file is written (by another user, in a folder
// others may write) is never replaced at the commit: where nothing stood at
// the start nothing may be replaced, and what stood must still be what was
// judged then. Each writer is started, the name planted, then committed.
TEST(FileWriters, ANamePlantedWhileTheFileIsWrittenIsNotReplaced) {
    const bool root = geteuid() == 0;
    struct Plant {
        const char* name;
        bool before;  // a file of ours stood at the name at the start
        void (*plant)(const char* path);
        bool needsRoot;
    };
    const Plant plants[] = {
        {"another user's file where nothing stood", false,
         [](const char* p) {
             writeFile(p, "theirs");
             ASSERT_EQ(chown(p, 12345, 12345), 0);
         },
         true},
        {"a file where nothing stood", false, [](const char* p) { writeFile(p, "theirs"); },
         false},
        {"a link where nothing stood", false,
         [](const char* p) { ASSERT_EQ(symlink("elsewhere", p), 0); }, false},
        {"another file put over ours", true,
         [](const char* p) {
             writeFile("swap", "theirs");
             ASSERT_EQ(rename("swap", p), 0);
         },
         false},
        {"ours removed", true, [](const char* p) { ASSERT_EQ(unlink(p), 0); }, false},
    };
    struct Writer {
        const char* name;
        // Starts the writer on "out", plants, commits; whether it committed.
        bool (*run)(const Plant& plant, std::string* error);
    };
    const Writer writers[] = {
        {"replacing",
         [](const Plant& plant, std::string* error) {
             ReplacingFile file("out");
             EXPECT_TRUE(file.opened()) << file.error();
             EXPECT_TRUE(file.write("mine", 4));
             plant.plant("out");
             const bool done = file.commit();
             *error = file.error();
             return done;
         }},
        {"appending",
         [](const Plant& plant, std::string* error) {
             AppendingFile file("out");
             EXPECT_TRUE(file.opened()) << file.error();
             FileIO::getInstance()->fwrite("mine", 1, 4, file.handle());
             plant.plant("out");
             const bool done = file.commit();
             *error = file.error();
             return done;
         }},
    };
    for (const Writer& writer : writers) {
        for (const Plant& plant : plants) {
            SCOPED_TRACE(std::string(writer.name) + ", " + plant.name);
            if (plant.needsRoot && !root)
                continue;
            testsupport::ScratchDir dir;
            ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
            if (plant.before)
                writeFile("out", "old");
            std::string error;
            EXPECT_FALSE(writer.run(plant, &error));
            EXPECT_EQ(error,
                      "cannot write out: the name changed while the file was written");
            struct stat st {};
            if (std::string(plant.name) == "ours removed") {
                EXPECT_NE(lstat("out", &st), 0);
            } else if (std::string(plant.name).find("link") != std::string::npos) {
                ASSERT_EQ(lstat("out", &st), 0);
                EXPECT_TRUE(S_ISLNK(st.st_mode));
            } else {
                EXPECT_EQ(readFile("out"), "theirs");
            }
            std::vector<std::string> names = namesIn(dir.path());
            names.erase(std::remove(names.begin(), names.end(), "out"), names.end());
            EXPECT_EQ(names, std::vector<std::string>{}) << "a temporary file was left";
        }
    }
}

// The temporary file beside a name fits wherever the name fits: a name of
// the longest length a folder takes is written as any other.
TEST(FileWriters, TheLongestNamesAreWrittenToo) {
    testsupport::ScratchDir dir;
    for (const size_t length : {size_t(1), size_t(240), size_t(241), size_t(250), size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        {
            ReplacingFile file(name);
            ASSERT_TRUE(file.opened()) << file.error();
            EXPECT_TRUE(file.commit("bytes", 5)) << file.error();
        }
        EXPECT_EQ(readFile(name), "bytes");
        {
            AppendingFile file(name);
            ASSERT_TRUE(file.opened()) << file.error();
            FileIO::getInstance()->fwrite(" more", 1, 5, file.handle());
            EXPECT_TRUE(file.commit()) << file.error();
        }
        EXPECT_EQ(readFile(name), "bytes more");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
        ASSERT_EQ(unlink(name.c_str()), 0);
    }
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
    std::string error;  // the reason the writer gives, "" when all went well
};

Outcome replacing(const std::string& path) {
    ReplacingFile file(path);
    const bool opened = file.opened();
    const bool committed = file.commit("bytes", 5);
    // A caller that sees only a status finds the same reason.
    EXPECT_EQ(ReplacingFile::lastError(), file.error());
    return {opened, committed, file.error()};
}

Outcome appending(const std::string& path) {
    AppendingFile file(path);
    EXPECT_EQ(file.inPlace(), file.opened());
    EXPECT_EQ(file.previous(), nullptr);
    if (file.opened())
        FileIO::getInstance()->fprintf(file.handle(), "%s", "bytes");
    const bool opened = file.opened();
    const bool committed = file.commit();
    return {opened, committed, file.error()};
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
            EXPECT_EQ(got.error, c.error);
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
        std::string error;  // why it was not opened
    };
    std::vector<Case> cases = {
        {"fresh.log", false, false, true, "new\n", ""},
        {"kept.log", false, false, true, "old\nnew\n", ""},
        {"kept.log", true, false, true, "new\n", ""},
        {"link.log", false, false, false, "", "cannot open link.log: it is a symbolic link"},
        {"dangling.log", false, false, false, "",
         "cannot open dangling.log: it is a symbolic link"},
        // Refused at once: a log takes no FIFO (nor is it opened), and where
        // a FIFO is taken, one with no reader does not hold the open up.
        {"pipe", false, false, false, "", "cannot open pipe: it is a FIFO"},
        {"pipe", false, true, false, "", "cannot open pipe: it is a FIFO that nothing reads"},
        {"folder", false, true, false, "", "cannot open folder: it is a directory"},
    };
    if (!null.empty()) {
        cases.push_back(
            {null, false, false, false, "", "cannot open " + null + ": it is a character device"});
        cases.push_back({null, false, true, true, "", ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.truncate ? " truncated" : "") + (c.streams ? " streams" : ""));
        std::string error = "unchanged";
        FileHandle* log = openLogFile(c.path, c.truncate, c.streams, &error);
        EXPECT_EQ(log != nullptr, c.opened);
        EXPECT_EQ(error, c.opened ? "unchanged" : c.error);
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
    EXPECT_EQ(AppendingFile("sub").error(), "cannot write sub: it is a directory");
    EXPECT_FALSE(AppendingFile("no/such/dir/f").opened());
    EXPECT_EQ(AppendingFile("no/such/dir/f").error(),
              "cannot create a temporary file in no/such/dir: No such file or directory");
}

// The old contents are read back from the very file that was copied, from
// its start, while the appended text goes to the copy.
TEST(AppendingFile, TheFileThatStoodIsReadBackFromItsStart) {
    testsupport::ScratchDir dir;
    writeFile("log.txt", "first\nsecond\n");
    AppendingFile file("log.txt");
    ASSERT_TRUE(file.opened());
    ASSERT_NE(file.previous(), nullptr);
    EXPECT_EQ(FileIO::getInstance()->fprintf(file.handle(), "%s", "third\n"), 6);
    char line[32] = {};
    ASSERT_NE(FileIO::getInstance()->fgets(line, sizeof line, file.previous()), nullptr);
    EXPECT_STREQ(line, "first\n");
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(file.previous(), nullptr);
    EXPECT_EQ(readFile("log.txt"), "first\nsecond\nthird\n");
}

// Another user's link at the name, to a file of theirs or of the owner's:
// the new file is made anew, of mode 0600 whatever the umask and whatever
// the target's mode, with nothing of what the link points at; the target
// stays as it was, and a dangling link's target is not made.
TEST(AppendingFile, ALinkAtTheNameIsReplacedAndNeverRead) {
    testsupport::ScratchDir dir;
    writeFile("secret", "root's secret\n");
    ASSERT_EQ(chmod("secret", 0600), 0);
    writeFile("public", "anyone's text\n");
    ASSERT_EQ(chmod("public", 0644), 0);
    struct Case {
        const char* target;
        const char* content;  // what the target holds, before and after
        mode_t mode;
    };
    const mode_t mask = umask(0);
    for (const Case& c : {Case{"secret", "root's secret\n", 0600},
                          Case{"public", "anyone's text\n", 0644}, Case{"nowhere", nullptr, 0}}) {
        SCOPED_TRACE(c.target);
        std::remove("events.txt");
        ASSERT_EQ(symlink(c.target, "events.txt"), 0);
        {
            AppendingFile file("events.txt");
            ASSERT_TRUE(file.opened());
            EXPECT_FALSE(file.inPlace());
            EXPECT_EQ(file.previous(), nullptr);
            EXPECT_EQ(FileIO::getInstance()->fprintf(file.handle(), "%s", "new\n"), 4);
            EXPECT_TRUE(file.commit());
        }
        EXPECT_TRUE(S_ISREG(modeOf("events.txt")));
        EXPECT_EQ(modeOf("events.txt") & 07777, 0600u);
        EXPECT_EQ(readFile("events.txt"), "new\n");
        if (c.content) {
            EXPECT_EQ(readFile(c.target), c.content);
            EXPECT_EQ(modeOf(c.target) & 07777, c.mode);
        } else {
            EXPECT_FALSE(testsupport::fileExists(c.target));
        }
    }
    umask(mask);
}

TEST(AppendingFile, NeverWritesThroughAPlantedNameNorStopsAtIt) {
    testsupport::ScratchDir dir;
    writeFile("victim", "keep");
    writeFile("log.txt", "old");
    const std::string temp = "log.txt." + std::to_string(static_cast<long>(getpid())) + ".part";
    ASSERT_EQ(symlink("victim", temp.c_str()), 0);
    AppendingFile file("log.txt");
    ASSERT_TRUE(file.opened()) << file.error();
    ASSERT_NE(file.handle(), nullptr);
    FileIO::getInstance()->fprintf(file.handle(), " new");
    EXPECT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(readFile("victim"), "keep");
    EXPECT_EQ(readFile("log.txt"), "old new");
}

// What a child process made of `attempt`, sent back as text; "hung" when
// it was still waiting after the alarm, so that an open that waits fails
// the test instead of holding it up.
std::string inChild(const std::function<std::string()>& attempt) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        alarm(60);
        const std::string text = attempt();
        const ssize_t sent = write(fds[1], text.data(), text.size());
        _exit(sent == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string text;
    char chunk[256];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "hung";
    return text;
}

// A FIFO that nothing reads holds up no writer: each refuses it at once and
// says why.
TEST(WholeFileWriters, AFifoThatNothingReadsIsRefusedAtOnce) {
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const std::string reason = "cannot open pipe: it is a FIFO that nothing reads";
    EXPECT_EQ(inChild([] {
                  ReplacingFile file("pipe");
                  return std::string(file.opened() ? "opened" : "") + file.error() + "|" +
                         ReplacingFile::lastError();
              }),
              reason + "|" + reason);
    EXPECT_EQ(inChild([] {
                  AppendingFile file("pipe");
                  return std::string(file.opened() ? "opened" : "") + file.error();
              }),
              reason);
    EXPECT_EQ(inChild([] {
                  std::string error;
                  FileHandle* log = openLogFile("pipe", false, true, &error);
                  return std::string(log ? "opened" : "") + error;
              }),
              reason);
    EXPECT_EQ(inChild([] {
                  FileHandle* out = runoutput::file("pipe");
                  return std::string(out ? "opened" : "") + runoutput::failure();
              }),
              reason);
    EXPECT_TRUE(S_ISFIFO(modeOf("pipe")));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
}

// With SIGPIPE ignored, as the tool runs, a FIFO whose reader went away
// after it was opened fails the writes that meet it, with the reason.
TEST(WholeFileWriters, AReaderThatGoesAwayFailsTheWritesWithTheReason) {
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const std::string reason = "cannot write pipe: Broken pipe";
    {
        const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ReplacingFile file("pipe");
        ASSERT_TRUE(file.opened());
        close(reader);
        EXPECT_FALSE(file.commit("bytes", 5));
        EXPECT_EQ(file.error(), reason);
        EXPECT_EQ(ReplacingFile::lastError(), reason);
    }
    {
        const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        AppendingFile file("pipe");
        ASSERT_TRUE(file.opened());
        close(reader);
        FileIO::getInstance()->fprintf(file.handle(), "%s", "bytes");
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), reason);
    }
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
}

// The run's output file is opened once: later requests get the same stream
// even when the name was moved or a reader appeared meanwhile, so the output
// never splits over two files and a failed open is not tried again.
TEST(RunOutputFile, IsOpenedOnceForTheRun) {
    testsupport::ScratchDir dir;
    runoutput::reset();
    FileHandle* out = runoutput::file("out.txt");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::rename("out.txt", "moved.txt"), 0);
    EXPECT_EQ(runoutput::file("out.txt"), out);
    EXPECT_EQ(FileIO::getInstance()->fprintf(runoutput::file("out.txt"), "%s", "text"), 4);
    EXPECT_EQ(FileIO::getInstance()->fflush(out), 0);
    EXPECT_EQ(readFile("moved.txt"), "text");
    EXPECT_FALSE(testsupport::fileExists("out.txt"));
    EXPECT_EQ(runoutput::failure(), "");

    runoutput::reset();
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    EXPECT_EQ(runoutput::file("pipe"), nullptr);
    const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(runoutput::file("pipe"), nullptr);
    EXPECT_EQ(runoutput::failure(), "cannot open pipe: it is a FIFO that nothing reads");
    close(reader);

    // A failed write keeps the first failure's reason.
    const std::string full = testsupport::deviceLike("/dev/full", ".");
    if (!full.empty()) {
        runoutput::reset();
        FileHandle* device = runoutput::file(full);
        ASSERT_NE(device, nullptr);
        FileIO::getInstance()->fprintf(device, "%s", "no room");
        errno = 0;
        EXPECT_NE(FileIO::getInstance()->fflush(device), 0);
        runoutput::noteWriteFailure();
        EXPECT_EQ(runoutput::writeError(), ENOSPC);
        EXPECT_EQ(runoutput::failure(), "cannot write " + full + ": No space left on device");
    }
    runoutput::reset();
    EXPECT_EQ(runoutput::failure(), "");
    EXPECT_EQ(runoutput::writeError(), 0);
}

}  // namespace
