// What the file commands of both paths, and the logfile option, make of the
// things that can stand at the name they write: a FIFO that nothing reads
// fails the command at once with the reason (it never holds the run, and
// with it the state folder's locks), a FIFO whose reader goes away is a
// write error with its reason (never a death by SIGPIPE), and a directory,
// a full device or a folder that takes no file fail with the command's own
// text and the reason. A FIFO that is read takes the whole output.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/fifo_readers.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/support/DeviceNodes.h"

namespace {

// A run that waits on a FIFO is killed after this long and fails its test.
constexpr int kHangGuardSeconds = 120;

// What a command says when its file fails: {R} stands for the reason. A
// failure to open (or make) the file and a failed write may be told apart
// by the command's own texts.
struct Texts {
    std::string description;  // the status block's description
    std::string row;          // a detailed-status row's message ("" for none)
};

struct FileCommand {
    const char* name;
    std::vector<std::string> args;  // file=<name> follows
    Texts open, write;
};

std::string filled(const std::string& text, const std::string& reason) {
    std::string out = text;
    const size_t at = out.find("{R}");
    if (at != std::string::npos)
        out.replace(at, 3, reason);
    return out;
}

const std::vector<FileCommand>& fileCommands() {
    const Texts reasonOnly{"{R}", ""};
    static const std::vector<FileCommand> table = {
        {"show events",
         {"/c0", "show", "events"},
         {"{R}", "handleSuboption failed: {R}"},
         {"{R}", "handleSuboption failed: {R}"}},
        {"show events latest",
         {"/c0", "show", "events", "type=latest=20"},
         {"{R}", "Latest failed: {R}"},
         {"{R}", "Latest failed: {R}"}},
        {"get config",
         {"/c0", "get", "config"},
         {"Failed to get config data: {R}", ""},
         {"Failed to get config data: {R}", ""}},
        {"get vpd",
         {"/c0", "get", "vpd"},
         {"Get VPD Failed: {R}", ""},
         {"Get VPD Failed: {R}", ""}},
        {"show dequeuelog",
         {"/c0", "show", "dequeuelog"},
         reasonOnly,
         {"File write failed: {R}", ""}},
        {"get snapdump",
         {"/c0", "get", "snapdump", "id=1"},
         {"None", "{R}"},
         {"None", "File write failed: {R}"}},
        {"/c2 get firmware", {"/c2", "get", "firmware"}, reasonOnly, reasonOnly},
        {"/c2 get bios", {"/c2", "get", "bios"}, reasonOnly, reasonOnly},
        {"/c2 get nvdata", {"/c2", "get", "nvdata"}, reasonOnly, reasonOnly},
        {"/c2 get mpb", {"/c2", "get", "mpb"}, reasonOnly, reasonOnly},
        {"/c2 get fwbackup", {"/c2", "get", "fwbackup"}, reasonOnly, reasonOnly},
        {"/c3 get firmware", {"/c3", "get", "firmware"}, reasonOnly, reasonOnly},
        {"/c3 get nvdata", {"/c3", "get", "nvdata"}, reasonOnly, reasonOnly},
        {"/c2 db read", {"/c2", "db", "read", "type=trace"}, reasonOnly, reasonOnly},
        {"/c2 get security spdm",
         {"/c2", "get", "security", "spdm", "slotgroup=0", "slot=0"},
         reasonOnly,
         reasonOnly},
    };
    return table;
}

// The built-in host, its IT adapter's trace buffer registered so that it
// can be read.
class FileHost {
  public:
    FileHost() {
        const e2e::RunResult r = host_.run({"/c2", "db", "register", "type=trace", "size=262144"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
    e2e::RunResult run(const std::vector<std::string>& args, const std::string& workDir) const {
        e2e::RunOptions options;
        options.workDir = workDir;
        return runWith(args, options);
    }
    // The command with file=<path>, run in `workDir`.
    e2e::RunResult runTo(const FileCommand& c, const std::string& path,
                         const std::string& workDir) const {
        std::vector<std::string> args = c.args;
        args.push_back("file=" + path);
        return run(args, workDir);
    }
    e2e::RunResult runWith(const std::vector<std::string>& args, e2e::RunOptions options) const {
        options.timeoutSeconds = kHangGuardSeconds;
        return host_.runWith(args, options);
    }

  private:
    e2e::SimHost host_;
};

std::string lineAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "<no " + key + ">";
    const size_t from = at + key.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The run ended by itself, at once, as a failure that says why.
void expectFailure(const e2e::RunResult& r, const Texts& texts, const std::string& reason) {
    EXPECT_FALSE(r.timedOut) << "the run waited";
    EXPECT_EQ(r.signal, 0) << "the run died of a signal";
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_XML_OK(r);
    const std::string text = e2e::payload(r.out);
    EXPECT_EQ(lineAfter(text, "Status = "), "Failure") << text;
    EXPECT_EQ(lineAfter(text, "Description = "), filled(texts.description, reason)) << text;
    if (!texts.row.empty()) {
        EXPECT_NE(text.find(filled(texts.row, reason)), std::string::npos) << text;
    }
}

mode_t kindOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & S_IFMT;
}

TEST(FileTargets, AFifoThatNothingReadsFailsAtOnceWithTheReason) {
    const FileHost host;
    for (const FileCommand& c : fileCommands()) {
        SCOPED_TRACE(c.name);
        const std::string dir = e2e::makeTempDir();
        const std::string fifo = dir + "/fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        expectFailure(host.runTo(c, fifo, dir), c.open,
                      "cannot open " + fifo + ": it is a FIFO that nothing reads");
        EXPECT_EQ(kindOf(fifo), S_IFIFO);
    }
}

TEST(FileTargets, AFifoWhoseReaderGoesAwayIsAWriteErrorWithTheReason) {
    const FileHost host;
    for (const FileCommand& c : fileCommands()) {
        SCOPED_TRACE(c.name);
        const std::string dir = e2e::makeTempDir();
        const std::string fifo = dir + "/fifo";
        e2e::RunResult r;
        {
            const e2e::ReaderThatLeaves reader(fifo);
            r = host.runTo(c, fifo, dir);
            EXPECT_TRUE(reader.left()) << "the run never opened the FIFO";
        }
        expectFailure(r, c.write, "cannot write " + fifo + ": Broken pipe");
        EXPECT_EQ(kindOf(fifo), S_IFIFO);
    }
}

// A directory is refused, a full device fails its write and, for anyone but
// root, a folder without write permission takes no new file; each with the
// command's own text and the reason, the target left as it was.
TEST(FileTargets, FilesThatCannotBeWrittenFailWithTheReason) {
    const FileHost host;
    for (const FileCommand& c : fileCommands()) {
        SCOPED_TRACE(c.name);
        const std::string dir = e2e::makeTempDir();
        ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0700), 0);
        struct Target {
            std::string path;
            Texts texts;
            std::string reason;
            mode_t kind;  // what stands there before and after; 0 for nothing
        };
        // Named from the run's own folder, so that no depth of the scratch
        // folder runs past the 49 characters a file name may have.
        std::vector<Target> targets = {
            {"folder", c.open, "cannot write folder: it is a directory", S_IFDIR},
        };
        const std::string full = testsupport::deviceLike("/dev/full", dir);
        if (!full.empty()) {
            const std::string name = full.rfind(dir + "/", 0) == 0 ? full.substr(dir.size() + 1) : full;
            targets.push_back(
                {name, c.write, "cannot write " + name + ": No space left on device", S_IFCHR});
        }
        if (geteuid() != 0) {
            const std::string closed = dir + "/closed";
            EXPECT_EQ(::mkdir(closed.c_str(), 0500), 0);
            targets.push_back(
                {closed + "/out", c.open,
                 "cannot create a temporary file in " + closed + ": Permission denied", 0});
        }
        for (const Target& t : targets) {
            SCOPED_TRACE(t.path);
            expectFailure(host.runTo(c, t.path, dir), t.texts, t.reason);
            const std::string at = t.path[0] == '/' ? t.path : dir + "/" + t.path;
            if (t.kind != 0) {
                EXPECT_EQ(kindOf(at), t.kind);
            } else {
                EXPECT_NE(::access(at.c_str(), F_OK), 0) << "made: " << at;
            }
        }
    }
}

// Another user's link at the name of an appended file, to a file of root's
// alone: the link is replaced by a new file of mode 0600 that holds the
// events and nothing of the secret, which stays as it was.
TEST(FileTargets, ALinkAtTheNameOfTheEventFileIsReplacedNeverRead) {
    const FileHost host;
    const std::string dir = e2e::makeTempDir();
    const std::string secret = e2e::makeTempDir() + "/secret";
    std::ofstream(secret) << "root's secret\n";
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir + "/pub").c_str(), 0777), 0);
    const std::string planted = dir + "/pub/events.txt";
    ASSERT_EQ(::symlink(secret.c_str(), planted.c_str()), 0);

    const e2e::RunResult r = host.run({"/c0", "show", "events", "file=" + planted}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    struct stat st {};
    ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string written = e2e::fileText(planted);
    EXPECT_EQ(written.find("secret"), std::string::npos) << written;
    EXPECT_NE(written.find("Number of Events"), std::string::npos) << written;
    EXPECT_EQ(e2e::fileText(secret), "root's secret\n");
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// logfile= opens its file once for the run: a FIFO with a reader receives
// the whole output of every controller, as a file would.
TEST(FileTargets, ALogfileFifoWithAReaderReceivesTheWholeOutput) {
    const FileHost host;
    const std::string dir = e2e::makeTempDir();
    // Both runs at one stopped clock: the reports show the time.
    e2e::RunOptions stopped;
    stopped.workDir = dir;
    stopped.env["TZ"] = "UTC";
    stopped.env["FAKETIME_NO_CACHE"] = "1";
    stopped.wrapper = e2e::clockStoppedAt("2026-12-27 08:00:00");
    const e2e::RunResult toFile =
        host.runWith({"/call", "show", "all", "logfile=" + dir + "/out.txt"}, stopped);
    ASSERT_EQ(toFile.exitCode, 0) << toFile.out;
    const std::string expected = e2e::fileText(dir + "/out.txt");
    ASSERT_NE(expected.find("Controller = 3"), std::string::npos) << expected;

    const std::string fifo = dir + "/fifo";
    e2e::FifoReader reader(fifo);
    const e2e::RunResult r = host.runWith({"/call", "show", "all", "logfile=" + fifo}, stopped);
    const std::string& got = reader.finish();
    EXPECT_FALSE(r.timedOut) << "the run waited";
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_XML_OK(r);
    EXPECT_EQ(got, expected);
}

TEST(FileTargets, ALogfileFifoThatCannotBeWrittenFailsTheRunWithTheReason) {
    const FileHost host;
    for (const char* controllers : {"/c0", "/call"}) {
        SCOPED_TRACE(controllers);
        const std::string dir = e2e::makeTempDir();
        const std::string unread = dir + "/unread";
        ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0);
        expectFailure(host.run({controllers, "show", "logfile=" + unread}, dir),
                      {"Could not generate log file: {R}", ""},
                      "cannot open " + unread + ": it is a FIFO that nothing reads");

        const std::string leaving = dir + "/leaving";
        e2e::RunResult r;
        {
            const e2e::ReaderThatLeaves reader(leaving);
            r = host.run({controllers, "show", "all", "logfile=" + leaving}, dir);
            EXPECT_TRUE(reader.left()) << "the run never opened the FIFO";
        }
        expectFailure(r, {"cannot write " + leaving + ": Broken pipe", ""}, "");
    }
}

// The standard output closed by its reader, or closed before the run: the
// run goes to its end and fails, it does not die of SIGPIPE nor write its
// output into a file it opened.
TEST(FileTargets, AStandardOutputThatCannotBeWrittenFailsTheRun) {
    const FileHost host;
    struct Case {
        const char* name;
        std::vector<std::string> wrapper;
    };
    const Case cases[] = {
        {"reader gone", {"bash", "-c", "\"$@\" | true; exit ${PIPESTATUS[0]}", "reader-gone"}},
        {"closed", {"bash", "-c", "exec \"$@\" >&-", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::RunOptions options;
        options.workDir = e2e::makeTempDir();
        options.wrapper = c.wrapper;
        const e2e::RunResult r = host.runWith({"/call", "show", "all"}, options);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write the standard output"), std::string::npos) << r.err;
        for (const auto& [name, text] : r.files)
            EXPECT_EQ(text.find("<?xml"), std::string::npos) << "the output went into " << name;
    }
}

// A command that does not parse names no file: what the parse met before it
// stopped (a logfile= among the words) creates nothing, and the help it gets
// goes to the standard output.
TEST(FileTargets, ACommandThatDoesNotParseCreatesNoFile) {
    const FileHost host;
    const std::vector<std::string> cases[] = {
        {"/c0", "show", "all", "logfile=dir/a\nb"},
        {"/c0", "show", "all", "logfile=dir/a", "bogus"},
        {"/c0", "show", "bogus", "logfile=dir/a"},
        {"/c0", "get", "config", "file=dir/a", "logfile=dir/b", "bogus"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(e2e::joinedArgs(args));
        const std::string dir = e2e::makeTempDir();
        ASSERT_EQ(::mkdir((dir + "/dir").c_str(), 0700), 0);
        const e2e::RunResult r = host.run(args, dir);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(e2e::payload(r.out), "") << "the help did not reach the standard output";
        for (const auto& [name, text] : r.files)
            EXPECT_NE(name.rfind("dir/", 0), 0u) << "the run created " << name;
    }
}

// The files a command reads by a typed name (an image, a key, a saved
// configuration, a certificate) are regular files: a FIFO of the running
// user in a folder another user owns, whose writer never comes, and a
// device are refused at once, before they are opened.
struct TypedRead {
    const char* name;
    std::vector<std::string> args;  // {F} is the name
};

const TypedRead kTypedReads[] = {
    {"saved configuration", {"/c0", "set", "config", "file={F}"}},
    {"image shown", {"show", "file={F}"}},
    {"security key", {"/c0", "set", "securitykey", "file={F}"}},
    {"VPD", {"/c2", "set", "updatevpd", "file={F}"}},
    {"RAID image", {"/c0", "download", "file={F}"}},
    {"adapter image", {"/c2", "download", "file={F}"}},
    {"certificate chain",
     {"/c2", "import", "security", "spdm", "slotgroup=0", "slot=1", "file={F}"}},
};

TEST(TypedReads, AFifoOrADeviceIsRefusedWithoutWaiting) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's folder";
    const std::string theirs = e2e::makeTempDir();
    const std::string fifo = theirs + "/input";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 12345, 12345), 0);
    int runs = 0;
    for (const TypedRead& read : kTypedReads) {
        for (const std::string& name : {fifo, std::string("/dev/zero")}) {
            SCOPED_TRACE(std::string(read.name) + ", " + name);
            const e2e::SimHost host;
            // The host's state is made by a first run that changes nothing.
            ASSERT_EQ(host.run({"show"}).exitCode, 0);
            const std::string before = host.stateText();
            e2e::RunOptions options;
            // Long enough for any run; a run that waits on the FIFO ends here.
            options.timeoutSeconds = 30;
            const e2e::RunResult r = host.runWith(e2e::withFileName(read.args, name), options);
            ++runs;
            EXPECT_FALSE(r.timedOut) << "the run waited on " << name;
            EXPECT_XML_OK(r);
            EXPECT_NE(r.exitCode, 0) << r.out;
            EXPECT_NE(r.out.find("Failure"), std::string::npos) << r.out;
            EXPECT_TRUE(host.stateText() == before) << "the host changed";
        }
    }
    EXPECT_EQ(runs, 14);
}

// An image larger than any adapter's flash, or a VPD text larger than a
// page's could be, is refused by its size before
// it is read (sparse files: nothing of them is on disk).
TEST(TypedReads, AFileLargerThanItsTargetHoldsIsRefusedByItsSize) {
    constexpr off_t kMost = off_t(128) << 20;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        off_t size;
        const char* says;     // in the output
        const char* notSays;  // not in it
    };
    const Case cases[] = {
        {"shown, one byte over", {"show", "file={F}"}, kMost + 1, "Reading File failed", ""},
        {"shown, at the most", {"show", "file={F}"}, kMost, "Failure", "Reading File failed"},
        {"adapter image, one byte over", {"/c2", "download", "file={F}"}, kMost + 1,
         "File read failed.", ""},
        // A VPD text is no image: its bound is that of the text of a page.
        {"VPD text, one byte over", {"/c2", "set", "updatevpd", "file={F}"}, (off_t(1) << 20) + 1,
         "Failure", "VPD File parse failed."},
        {"VPD text, at the most", {"/c2", "set", "updatevpd", "file={F}"}, off_t(1) << 20,
         "VPD File parse failed.", ""},
        // A drive takes no image past 128 MiB, in any mode: judged by the
        // file's size before it is read (mode 5 would read it whole).
        {"drive image, one byte over", {"/c0/e252/s9", "download", "src={F}"}, kMost + 1,
         "Updating the firmware with a file of more than 128MB is not supported.",
         "Firmware Download Succeeded"},
        {"drive image in mode 5, 600 MiB", {"/c0/e252/s9", "download", "src={F}", "mode=5"},
         off_t(600) << 20, "Updating the firmware with a file of more than 128MB is not supported.",
         "Firmware Download Succeeded"},
        // A SATA drive is told the length of mode 5's one piece in 16 bits
        // of 512-byte blocks.
        {"SATA drive image in mode 5, one block over its count",
         {"/c0/e252/s9", "download", "src={F}", "mode=5"}, off_t(65536) * 512,
         "with a file of more than 65535 blocks is not supported.", "Firmware Download Succeeded"},
        {"adapter drive image, one byte over", {"/c2/e0/s0", "download", "src={F}"}, kMost + 1,
         "Updating the firmware with a file of more than 128MB is not supported.",
         "Firmware Download Succeeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = e2e::makeTempDir() + "/image.bin";
        {
            std::ofstream(image, std::ios::binary) << "";
        }
        ASSERT_EQ(::truncate(image.c_str(), c.size), 0);
        const e2e::SimHost host;
        ASSERT_EQ(host.run({"show"}).exitCode, 0);
        const std::string before = host.stateText();
        e2e::RunOptions options;
        options.timeoutSeconds = kHangGuardSeconds;
        const e2e::RunResult r = host.runWith(e2e::withFileName(c.args, image), options);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        if (*c.notSays) {
            EXPECT_EQ(r.out.find(c.notSays), std::string::npos) << r.out;
        }
        EXPECT_TRUE(host.stateText() == before) << "the host changed";
    }
}

// A file of the kernel's that stat says holds 0 bytes gives text when read;
// it is no image for any command, and nothing of it reaches a controller.
TEST(TypedReads, AFileThatSaysItHoldsNothingIsNoImage) {
    struct stat st {};
    if (::stat("/proc/version", &st) != 0 || st.st_size != 0)
        GTEST_SKIP() << "no /proc/version of 0 bytes here";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"drive image", {"/c0/e252/s9", "download", "src={F}"}, "Empty File provided."},
        {"drive image in mode 5", {"/c0/e252/s9", "download", "src={F}", "mode=5"},
         "Empty File provided."},
        {"adapter drive image", {"/c2/e0/s0", "download", "src={F}"}, "Empty File provided."},
        {"image shown", {"show", "file={F}"}, "Failure"},
        {"RAID image", {"/c0", "download", "file={F}"}, "Failure"},
        {"adapter image", {"/c2", "download", "file={F}"}, "Failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::SimHost host;
        ASSERT_EQ(host.run({"show"}).exitCode, 0);
        const std::string before = host.stateText();
        e2e::RunOptions options;
        options.timeoutSeconds = kHangGuardSeconds;
        const e2e::RunResult r = host.runWith(e2e::withFileName(c.args, "/proc/version"), options);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Failure"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Succeeded"), std::string::npos) << r.out;
        EXPECT_TRUE(host.stateText() == before) << "the host changed";
    }
}

// An image the run has no memory for (its allocations held to 96 MiB, the image
// 120 MiB, sparse) is a Failure in a whole document, not a run cut short
// after the document began.
TEST(TypedReads, AnImageThereIsNoMemoryForIsAFailureInAWholeDocument) {
#if defined(TOVRANE_TOOL_SANITIZED)
    // The tool of the sanitizer build reserves its shadow memory beyond any
    // data limit; the sanitizer's allocator holds the run to the limit itself.
    const bool sanitized = true;
#else
    const bool sanitized = false;
    if (::access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "prlimit (util-linux) is needed to hold the run's memory";
#endif
    const std::string image = e2e::makeTempDir() + "/image.bin";
    {
        std::ofstream(image, std::ios::binary) << "";
    }
    ASSERT_EQ(::truncate(image.c_str(), off_t(120) << 20), 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"shown", {"show", "file={F}"}, "Reading File failed"},
        {"adapter image", {"/c2", "download", "file={F}"}, "File read failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::SimHost host;
        e2e::RunOptions options;
        if (sanitized) {
            const char* inherited = std::getenv("ASAN_OPTIONS");
            options.env["ASAN_OPTIONS"] = std::string(inherited && *inherited ? inherited : "") +
                                          ":allocator_may_return_null=1:max_allocation_size_mb=96";
        } else {
            options.wrapper = {"/usr/bin/prlimit", "--data=" + std::to_string(96u << 20), "--"};
        }
        options.timeoutSeconds = kHangGuardSeconds;
        const e2e::RunResult r = host.runWith(e2e::withFileName(c.args, image), options);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Status = Failure"), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// A name planted while a file is being written (between the first chunk
// of a snapshot dump and the file's commit: the stand-in plants it as it
// serves that chunk) is never replaced: where nothing stood at the start,
// nothing is, and the command fails with the reason.
TEST(FileTargets, ANamePlantedWhileTheFileIsWrittenIsNeverReplaced) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant another user's file";
    struct Case {
        const char* name;
        mode_t folderMode;
        unsigned plantUid;
    };
    const Case cases[] = {
        {"another user's file in a sticky folder", 01777, 12345},
        {"a file of root's own in a folder of root's", 0700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = e2e::makeTempDir();
        ASSERT_EQ(::chmod(dir.c_str(), c.folderMode), 0);
        const std::string path = dir + "/race.snap";
        const e2e::SimHost host;
        std::ofstream(host.dir() + "/plants.json")
            << nlohmann::json::array({{{"opcode", "0x01200300"},
                                       {"mbox", "02"},
                                       {"call", 1},
                                       {"path", path},
                                       {"uid", c.plantUid}}})
                   .dump();
        const e2e::RunResult r =
            host.run({"/c0", "get", "snapdump", "id=1", "file=" + path});
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("cannot write " + path +
                             ": the name changed while the file was written"),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(e2e::fileText(path) == "planted while the request ran\n")
            << "the planted file was replaced";
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.plantUid);
        // Nothing else is left in the folder.
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, 1u);
    }
}

}  // namespace
