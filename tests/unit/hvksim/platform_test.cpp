// The host's facts: files the platform owns, the PCI utility, the console
// environment and uname; every other path is the real file system's.
#include <errno.h>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

class Platform : public SimTest {
  protected:
    void SetUp() override { start(fixture("default-host.json")); }
};

TEST_F(Platform, OwnedFilesAnswerFromTheHost) {
    hvk::HvkFileStat st;
    ASSERT_EQ(hvk::hvkStat("/etc/brisan", &st), 0);
    EXPECT_TRUE(st.isRegular);
    errno = 0;
    EXPECT_NE(hvk::hvkStat("/dev/quinto3ctl", &st), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(hvk::hvkOpen("/dev/quinto3ctl", O_RDWR), 0);
    ASSERT_EQ(hvk::hvkStat("/usr/libexec/pci-info", &st), 0);
    EXPECT_EQ(st.mode, 0755u);
    EXPECT_EQ(st.uid, 0u);
    // A utility of that name anywhere else is not there, whatever the real host has.
    EXPECT_NE(hvk::hvkStat("/usr/bin/pci-info", &st), 0);
}

TEST_F(Platform, OtherPathsAreTheRealFileSystems) {
    const std::string path = dir_ + "/corbelixconfit.ini";
    { std::ofstream(path) << "DEBUGLEVEL=1\n"; }
    hvk::HvkFileStat st;
    ASSERT_EQ(hvk::hvkLstat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.isRegular);
    const int fd = hvk::hvkOpen(path.c_str(), O_RDONLY | O_NOFOLLOW);
    ASSERT_GE(fd, 0);
    char buf[32] = {0};
    EXPECT_EQ(hvk::hvkRead(fd, buf, sizeof buf), 13);
    EXPECT_EQ(hvk::hvkClose(fd), 0);
    EXPECT_EQ(linesOf("fs").back()["path"], path);
}

TEST_F(Platform, ThePciUtilityPrintsTheConfigurationSpaceOfThatLocation) {
    const char* argv[] = {"/usr/libexec/pci-info", "-b", "59", "-s", "0", "-f", "0", "-c", nullptr};
    char out[256];
    size_t n = 0;
    int status = -1;
    ASSERT_EQ(hvk::hvkRun(argv, out, sizeof out, &n, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(n, 256u);
    EXPECT_EQ(static_cast<uint8_t>(out[2]), 0xE6);
    const char* nowhere[] = {"/usr/libexec/pci-info", "-b", "1", "-s", "0", "-f", "0", "-c", nullptr};
    ASSERT_EQ(hvk::hvkRun(nowhere, out, sizeof out, &n, &status), 0);
    EXPECT_EQ(status, 1);
    // The stand-in runs no program the host does not have, nor one by a relative name.
    const char* other[] = {"/bin/sh", "-c", "true", nullptr};
    EXPECT_NE(hvk::hvkRun(other, out, sizeof out, &n, &status), 0);
    const char* relative[] = {"pci-info", nullptr};
    EXPECT_NE(hvk::hvkRun(relative, out, sizeof out, &n, &status), 0);
    const Json line = linesOf("proc").front();
    EXPECT_EQ(line["program"], "/usr/libexec/pci-info");
    EXPECT_EQ(line["exitStatus"], 0);
}

TEST_F(Platform, APopenedProgramIsReadThroughItsDescriptor) {
    const char* argv[] = {"/usr/libexec/pci-info", "-b", "59", "-s", "0", "-f", "0", "-c", nullptr};
    hvk::HvkProcess p;
    ASSERT_EQ(hvk::HvkuserCompat_POpen(argv, &p), 0);
    uint8_t buf[512];
    ssize_t got = 0, n;
    while ((n = hvk::hvkRead(p.outputFd, buf + got, sizeof buf - got)) > 0)
        got += n;
    EXPECT_EQ(got, 256);
    int status = -1;
    EXPECT_EQ(hvk::HvkuserCompat_PClose(&p, &status), 0);
    EXPECT_EQ(status, 0);
}

TEST_F(Platform, ConsoleAndUname) {
    bool console = true;
    EXPECT_EQ(hvk::HvkuserCompat_InCOS(&console), 0);
    EXPECT_FALSE(console);
    hvk::HvkUname u;
    ASSERT_EQ(hvk::hvkUname(&u), 0);
    EXPECT_STREQ(u.sysname, "HvKernel");
    EXPECT_STREQ(u.release, "8.0.3");
}

TEST_F(Platform, AHostWithoutTheMemberIsNotTheHypervisor) {
    start(R"({"description":"RAID only","controllers":[]})");
    hvk::HvkFileStat st;
    EXPECT_NE(hvk::hvkStat("/etc/brisan", &st), 0);
    Library lib;
    hvk::HvkMgmtHandle h = 0;
    EXPECT_NE(hvk::hvk_MgmtUserInit(&lib.forMinor(0), 0, &h), 0);
    EXPECT_NE(hvk::hvkStat("/dev/quinto3ctl", &st), 0);
    hvksim::endSession();
    // The folder keeps that its host has none, so that a later run neither
    // gains the built-in host's adapters nor reads the scenario again
    // (tests/e2e/hba_ground_test.cpp).
    EXPECT_TRUE(stateFile().is_null());
}

TEST_F(Platform, ABadHostIsReportedByTheTestSession) {
    EXPECT_THROW(hvksim::startSession(dir_, R"([{"op":"add","path":"/hvk","value":{"adapters":[{"family":"it"}]}}])"),
                 std::runtime_error);
    EXPECT_THROW(hvksim::startSession(dir_, R"({"hvk":{"adapters":[{"minor":0,"pages":{"1/0":{"current":"abc"}}}]}})"),
                 std::runtime_error);
    EXPECT_THROW(hvksim::startSession(dir_, R"({"hvk":{"platform":{"brisan":1}}})"), std::runtime_error);
    EXPECT_THROW(hvksim::startSession(dir_, R"({"hvk":{"adapters":[{"minor":0,"images":{"psoc":{"partNumber":"12a45"}}}]}})"),
                 std::runtime_error);
}

}  // namespace
}  // namespace hvksimtest
