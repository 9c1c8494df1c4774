// The linux binding of the HBA platform seam on a host without the adapter
// driver: no management channel opens, programs run by path and argv only,
// and the wake-ups and clocks behave as the libraries' threads expect.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/hvk/HvkPlatform.h"

namespace {

std::string scratchDir() {
    char templ[] = "/tmp/hvklinux.XXXXXX";
    const char* d = mkdtemp(templ);
    return d ? d : "";
}

TEST(HvkLinux, NoManagementChannelOpens) {
    hvk::HvkMgmtSignature sig{};
    hvk::hvk_NameFormat(&sig.name, "%s%d", "msgptIoctlInterface", 0);
    EXPECT_STREQ(sig.name.string, "msgptIoctlInterface0");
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
    EXPECT_EQ(std::strlen(name.string), sizeof name.string - 1);
}

TEST(HvkLinux, ProgramsRunByArgvWithoutAShell) {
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
    ASSERT_EQ(hvk::hvkRun(argv, out, sizeof out, &len, &status), 0);
    EXPECT_EQ(std::string(out, len), "0123");
    EXPECT_EQ(status, 3);
}

TEST(HvkLinux, ARelativeProgramPathIsRefused) {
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
    EXPECT_EQ(n, 3);
    int status = -1;
    EXPECT_EQ(hvk::HvkuserCompat_PClose(&proc, &status), 0);
    EXPECT_EQ(status, 5);
}

TEST(HvkLinux, StatTellsLinksFromFilesAndScanDirIsSorted) {
    std::string dir = scratchDir();
    ASSERT_FALSE(dir.empty());
    std::string file = dir + "/b", link = dir + "/a";
    int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

    hvk::HvkFileStat st;
    ASSERT_EQ(hvk::hvkLstat(link.c_str(), &st), 0);
    EXPECT_TRUE(st.isSymlink);
    ASSERT_EQ(hvk::hvkStat(link.c_str(), &st), 0);
    EXPECT_TRUE(st.isRegular);
    EXPECT_EQ(st.mode, 0600u);
    EXPECT_LT(hvk::hvkOpen(link.c_str(), O_RDONLY | O_NOFOLLOW), 0);

    char target[256];
    ASSERT_GT(hvk::hvkReadLink(link.c_str(), target, sizeof target), 0);
    EXPECT_EQ(file, target);

    char** names = nullptr;
    ASSERT_EQ(hvk::hvkScanDir(dir.c_str(), &names), 2);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "b");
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
    EXPECT_FALSE(hvk::hvkWakeWait(wake, hvk::hvkMonotonicMs()));
    hvk::hvkWakeSignal(wake);
    EXPECT_TRUE(hvk::hvkWakeIsSignalled(wake));
    EXPECT_TRUE(hvk::hvkWakeWait(wake, UINT64_MAX));
    hvk::hvkWakeDestroy(wake);
}

TEST(HvkLinux, AWaiterWithoutDeadlineIsWokenByAnotherThread) {
    hvk::HvkWake* wake = hvk::hvkWakeCreate();
    std::thread waker([wake] { hvk::hvkWakeSignal(wake); });
    EXPECT_TRUE(hvk::hvkWakeWait(wake, UINT64_MAX));
    waker.join();
    hvk::hvkWakeDestroy(wake);
}

TEST(HvkLinux, AWakeDescriptorIsReadableOnlyWhileSignalled) {
    int fd = hvk::hvkWakeFdCreate();
    ASSERT_GE(fd, 0);
    struct pollfd p = {fd, POLLIN, 0};
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 0);
    ASSERT_EQ(hvk::hvkWakeFdSignal(fd), 0);
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 1);
    hvk::hvkWakeFdClear(fd);
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 0);
    hvk::hvkClose(fd);
}

TEST(HvkLinux, NoStorageAdapterIsKnown) {
    char name[32] = "x";
    EXPECT_NE(hvk::HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(0, 0, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    uint32_t count = 9;
    char* uids[4];
    EXPECT_NE(hvk::HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier("vmhba0", uids, 4, &count), 0);
    EXPECT_EQ(count, 0u);
    bool inConsole = true;
    EXPECT_EQ(hvk::HvkuserCompat_InCOS(&inConsole), 0);
    EXPECT_FALSE(inConsole);
}

TEST(HvkLinux, UnameGivesTheRunningKernel) {
    hvk::HvkUname u;
    ASSERT_EQ(hvk::hvkUname(&u), 0);
    EXPECT_STREQ(u.sysname, "Linux");
    EXPECT_NE(std::strchr(u.release, '.'), nullptr);
}

}  // namespace
