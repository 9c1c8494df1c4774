// Exploring on a host without the RAID access library: a copy of this program
// in a folder without the library explores, and reports what it found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "tests/unit/ctrlmgmt/FakeHbaLibraries.h"
#include "tests/unit/ctrlmgmt/Isolated.h"

namespace {

constexpr const char* PROBE_VARIABLE = "TOVRANE_CTRLMGMT_PROBE";

// In the copy, explores before any test runs and ends the program.
class ExploreProbe : public ::testing::Environment {
  public:
    void SetUp() override {
        if (std::getenv(PROBE_VARIABLE) == nullptr)
            return;
        fakeIt.initStatus = QJ_STATUS_SUCCESS;
        fakeIr3.initStatus = QJ_STATUS_SUCCESS;
        FakeAdapter a;
        a.ctrlId = 4;
        a.bus = 40;
        fakeIt.adapters = {a};
        ControllerMgmt* mgmt = ControllerMgmt::getInstance(255);
        initCtrlMgmt();
        std::string ids = describeIds(mgmt->explore());
        std::printf("explored %s | backends %d\n", ids.c_str(),
                    int(ControllerMgmt::getRegisteredCtrls()->getCount()));
        std::fflush(stdout);
        _exit(0);
    }
};

::testing::Environment* const probe = ::testing::AddGlobalTestEnvironment(new ExploreProbe);

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Explore, AMissingRaidLibraryLeavesTheOtherLibrariesExplored) {
    if (std::filesystem::exists("/opt/tovrane/lib64/libcorbelix.so"))
        GTEST_SKIP() << "the RAID access library is installed on this host";
    SimFolder folder("{}");
    const std::string copy = folder.dir() + "/unit_ctrlmgmt";
    std::filesystem::copy_file("/proc/self/exe", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    ASSERT_FALSE(std::filesystem::exists(folder.dir() + "/libcorbelix.so"));

    const std::string command =
        std::string(PROBE_VARIABLE) + "=1 " + copy + " 2>" + folder.dir() + "/stderr.txt";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    // The test framework's own lines come first.
    while (std::fgets(buf, sizeof(buf), pipe) != nullptr) {
        if (std::string(buf).rfind("explored ", 0) == 0)
            out += buf;
    }
    EXPECT_EQ(pclose(pipe), 0);

    EXPECT_EQ(out, "explored 15:4:255:40.0.0.0:0x1 | backends 1\n");
    // No RAID access library installed is an ordinary host: the loader says
    // nothing of it.
    EXPECT_EQ(readFile(folder.dir() + "/stderr.txt").find("libcorbelix.so"), std::string::npos);
}
