// The linux binding of the HBA platform seam on a host without the adapter
// driver: no management channel opens, programs run by path and argv only,
// and the wake-ups and clocks behave as the libraries' threads expect.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/hvk/HvkPlatform.h"

// The program is linked with --wrap=read,ioctl,poll (tests/CMakeLists.txt):
// the binding's calls reach these first, which fail the next calls of the
// calling thread with EINTR, as a signal arriving during each would.
thread_local int tInterruptions = 0;

// Uses up one pending interruption of the calling thread and tells whether there was one. With the
// counter at 3, three calls return true with errno set to EINTR, and the fourth returns false and
// leaves errno alone. The counter never drops below zero, so a test that finds 0 after a call
// knows that all its interruptions were met.
bool interrupted() {
    if (tInterruptions <= 0)
        return false;
    --tInterruptions;
    errno = EINTR;
    return true;
}

extern "C" {
// The linker sends calls of read to __wrap_read and resolves __real_read to the library's own
// function. Both names need C linkage, since a mangled name would not match. The test's own calls
// pass through here as well, and reach the real function while the counter is 0.
ssize_t __real_read(int fd, void* buffer, size_t size);
int __real_ioctl(int fd, unsigned long request, void* argument);
int __real_poll(struct pollfd* fds, nfds_t count, int timeoutMs);

ssize_t __wrap_read(int fd, void* buffer, size_t size) {
    return interrupted() ? -1 : __real_read(fd, buffer, size);
}
int __wrap_ioctl(int fd, unsigned long request, void* argument) {
    return interrupted() ? -1 : __real_ioctl(fd, request, argument);
}
int __wrap_poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
    return interrupted() ? -1 : __real_poll(fds, count, timeoutMs);
}
}

namespace {

std::string scratchDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array. The result
    // points into it and is copied into the returned string; an empty string reports failure.
    char templ[] = "/tmp/hvklinux.XXXXXX";
    const char* d = mkdtemp(templ);
    return d ? d : "";
}

TEST(HvkLinux, NoManagementChannelOpens) {
    hvk::HvkMgmtSignature sig{};
    hvk::hvk_NameFormat(&sig.name, "%s%d", "msgptIoctlInterface", 0);
    EXPECT_STREQ(sig.name.string, "msgptIoctlInterface0");
    // Starts nonzero so that the check for 0 proves that the failed open wrote the handle. The
    // calls after it then get that zero handle and must refuse it.
    hvk::HvkMgmtHandle handle = 42;
    EXPECT_NE(hvk::hvk_MgmtUserInit(&sig, 0, &handle), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_NE(hvk::hvk_MgmtUserBegin(handle), 0);
    EXPECT_NE(hvk::hvk_MgmtUserDestroy(handle), 0);
}

TEST(HvkLinux, NamesAreBoundedByTheirSize) {
    hvk::HvkName name;
    std::string longText(100, 'x');
    hvk::hvk_NameInitialize(&name, longText.c_str());
    // The text is cut to leave the last byte for the terminator.
    EXPECT_EQ(std::strlen(name.string), sizeof name.string - 1);
}

TEST(HvkLinux, ProgramsRunByArgvWithoutAShell) {
    // A shell would end the command at the semicolon and run id and x. Passed as plain arguments,
    // they reach echo unchanged.
    const char* argv[] = {"/bin/echo", "a;", "$(id)", "`x`", nullptr};
    char out[64] = {};
    size_t len = 0;
    int status = -1;
    ASSERT_EQ(hvk::hvkRun(argv, out, sizeof out, &len, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(out, len), "a; $(id) `x`\n");
}

TEST(HvkLinux, ProgramOutputIsCutAtTheBufferAndTheExitStatusKept) {
    const char* argv[] = {"/bin/sh", "-c", "printf 0123456789; exit 3", nullptr};
    char out[4] = {};
    size_t len = 0;
    int status = -1;
    // The return value only says that the program was run; its own exit code, here 3, arrives in
    // status.
    ASSERT_EQ(hvk::hvkRun(argv, out, sizeof out, &len, &status), 0);
    // The four digits fill the buffer and leave no room for a terminator, so len must bound the
    // string.
    EXPECT_EQ(std::string(out, len), "0123");
    EXPECT_EQ(status, 3);
}

TEST(HvkLinux, ARelativeProgramPathIsRefused) {
    // A bare name would need a search through PATH. Both ways of starting a program refuse it, so
    // there is no process to close afterwards.
    const char* argv[] = {"echo", "x", nullptr};
    char out[8];
    size_t len = 0;
    int status = 0;
    EXPECT_EQ(hvk::hvkRun(argv, out, sizeof out, &len, &status), -1);
    hvk::HvkProcess proc;
    EXPECT_NE(hvk::HvkuserCompat_POpen(argv, &proc), 0);
}

TEST(HvkLinux, POpenGivesTheOutputAndPCloseTheStatus) {
    const char* argv[] = {"/bin/sh", "-c", "echo hi; exit 5", nullptr};
    hvk::HvkProcess proc;
    ASSERT_EQ(hvk::HvkuserCompat_POpen(argv, &proc), 0);
    char buf[16] = {};
    ssize_t n = read(proc.outputFd, buf, sizeof buf - 1);
    // The newline counts: "hi\n" is three bytes.
    EXPECT_EQ(n, 3);
    int status = -1;
    EXPECT_EQ(hvk::HvkuserCompat_PClose(&proc, &status), 0);
    EXPECT_EQ(status, 5);
}

TEST(HvkLinux, StatTellsLinksFromFilesAndScanDirIsSorted) {
    std::string dir = scratchDir();
    ASSERT_FALSE(dir.empty());
    // The file "b" is created before the link "a", so the order expected from the scan differs
    // from the order of creation.
    std::string file = dir + "/b", link = dir + "/a";
    int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

    hvk::HvkFileStat st;
    ASSERT_EQ(hvk::hvkLstat(link.c_str(), &st), 0);
    EXPECT_TRUE(st.isSymlink);
    // Unlike hvkLstat, this follows the link and describes the file behind it. The mode checked
    // below holds the permission bits without the file type.
    ASSERT_EQ(hvk::hvkStat(link.c_str(), &st), 0);
    EXPECT_TRUE(st.isRegular);
    EXPECT_EQ(st.mode, 0600u);
    EXPECT_LT(hvk::hvkOpen(link.c_str(), O_RDONLY | O_NOFOLLOW), 0);

    char target[256];
    ASSERT_GT(hvk::hvkReadLink(link.c_str(), target, sizeof target), 0);
    // The comparison reads target as a C string, so hvkReadLink has to terminate it, which plain
    // readlink does not do.
    EXPECT_EQ(file, target);

    char** names = nullptr;
    // Two entries means that "." and ".." are left out.
    ASSERT_EQ(hvk::hvkScanDir(dir.c_str(), &names), 2);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "b");
    // The caller owns each name as well as the array, all released with free; the array goes last
    // because the names are reached through it.
    std::free(names[0]);
    std::free(names[1]);
    std::free(names);
    unlink(link.c_str());
    unlink(file.c_str());
    rmdir(dir.c_str());
}

TEST(HvkLinux, AWakeSignalledBeforeTheWaitIsNotLost) {
    hvk::HvkWake* wake = hvk::hvkWakeCreate();
    ASSERT_NE(wake, nullptr);
    // The deadline is an absolute time on the monotonic clock, so passing the current time makes
    // the wait give up at once.
    EXPECT_FALSE(hvk::hvkWakeWait(wake, hvk::hvkMonotonicMs()));
    hvk::hvkWakeSignal(wake);
    // Asking does not use up the signal: the wait that follows still succeeds. It has no deadline,
    // so a lost signal would hang the test here.
    EXPECT_TRUE(hvk::hvkWakeIsSignalled(wake));
    EXPECT_TRUE(hvk::hvkWakeWait(wake, UINT64_MAX));
    hvk::hvkWakeDestroy(wake);
}

TEST(HvkLinux, AWaiterWithoutDeadlineIsWokenByAnotherThread) {
    hvk::HvkWake* wake = hvk::hvkWakeCreate();
    std::thread waker([wake] { hvk::hvkWakeSignal(wake); });
    EXPECT_TRUE(hvk::hvkWakeWait(wake, UINT64_MAX));
    // The wait can return while the other thread is still inside hvkWakeSignal, so the wake may be
    // destroyed only after the join.
    waker.join();
    hvk::hvkWakeDestroy(wake);
}

TEST(HvkLinux, AWakeDescriptorIsReadableOnlyWhileSignalled) {
    int fd = hvk::hvkWakeFdCreate();
    ASSERT_GE(fd, 0);
    struct pollfd p = {fd, POLLIN, 0};
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 0);
    ASSERT_EQ(hvk::hvkWakeFdSignal(fd), 0);
    // Polling leaves the descriptor readable; it takes hvkWakeFdClear to make it quiet again.
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 1);
    hvk::hvkWakeFdClear(fd);
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 0);
    hvk::hvkClose(fd);
}

TEST(HvkLinux, NoStorageAdapterIsKnown) {
    // The name, the count and the flag below start with values that the calls must overwrite, even
    // where they report failure.
    char name[32] = "x";
    EXPECT_NE(hvk::HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(0, 0, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    uint32_t count = 9;
    char* uids[4];
    EXPECT_NE(hvk::HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier("vmhba0", uids, 4, &count), 0);
    EXPECT_EQ(count, 0u);
    bool inConsole = true;
    // Unlike the two lookups, this call succeeds, and its answer is no.
    EXPECT_EQ(hvk::HvkuserCompat_InCOS(&inConsole), 0);
    EXPECT_FALSE(inConsole);
}

TEST(HvkLinux, AnInterruptedReadIoctlOrPollIsMadeAgain) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    struct Case {
        const char* name;
        std::function<long()> call;
        long expected;
    };
    int queued = -1;
    char got[8] = {};
    struct pollfd readable = {fds[0], POLLIN, 0};
    // The read comes last because it empties the pipe: the polls and the byte count before it need
    // the three bytes still queued.
    const Case cases[] = {
        {"poll without a deadline", [&] { return long(hvk::hvkPoll(&readable, 1, -1)); }, 1},
        {"poll with a deadline", [&] { return long(hvk::hvkPoll(&readable, 1, 60000)); }, 1},
        {"ioctl", [&] { return long(hvk::hvkIoctl(fds[0], FIONREAD, &queued)); }, 0},
        {"read", [&] { return long(hvk::hvkRead(fds[0], got, sizeof got)); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three failures mean that the fourth attempt reaches the system. The counter at 0
        // afterwards shows that the binding did repeat the call.
        tInterruptions = 3;
        EXPECT_EQ(c.call(), c.expected);
        EXPECT_EQ(tInterruptions, 0);
    }
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(std::string(got), "abc");

    // A wait whose time is up when a signal ends it answers that nothing
    // came, not the signal.
    struct pollfd idle = {fds[0], POLLIN, 0};
    tInterruptions = 2;
    // The pipe is empty by now. Both interruptions are used up, so a zero timeout does not stop
    // the repeating at the first one.
    EXPECT_EQ(hvk::hvkPoll(&idle, 1, 0), 0);
    EXPECT_EQ(tInterruptions, 0);
    // Any other failure is the answer.
    tInterruptions = 0;
    // A pipe would give this error on each attempt, so repeating after anything but EINTR would
    // never end.
    EXPECT_EQ(hvk::hvkIoctl(fds[0], 0x5401 /* TCGETS: not a terminal */, got), -1);
    EXPECT_EQ(errno, ENOTTY);
    close(fds[0]);
    close(fds[1]);
}

TEST(HvkLinux, UnameGivesTheRunningKernel) {
    hvk::HvkUname u;
    ASSERT_EQ(hvk::hvkUname(&u), 0);
    EXPECT_STREQ(u.sysname, "Linux");
    // The release differs from host to host, so the test asks only for a dot in it.
    EXPECT_NE(std::strchr(u.release, '.'), nullptr);
}

}  // namespace
