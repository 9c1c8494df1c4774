// A configuration read of the integrated-RAID adapter /c3 that fails is a
// failure with its status, never an empty configuration: every command that
// reads the configuration before it acts fails, exits non-zero and changes
// nothing (the default host's v0 stays, no RAID ACTION and no page write is
// sent).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ir_delete_foreign_host.h"

namespace {

using json = nlohmann::json;
using e2e::IrCmdHost;

// RAID configuration page 0 (its header) and RAID volume page 0 of /c3.
constexpr const char* kConfigHeaderFails =
    R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x16/0","action":0,"iocStatus":"0x0004"}])";
constexpr const char* kVolumePageFails =
    R"([{"kind":"mpi","adapter":1,"pageKey":"8/0","iocStatus":"0x0004"}])";

TEST(IrConfigRead, AFailedReadIsAFailureAndChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* faults;
    };
    const Case cases[] = {
        {{"/c3/v0", "del"}, kConfigHeaderFails},
        {{"/c3/v0", "del", "force"}, kConfigHeaderFails},
        {{"/c3/vall", "del", "force"}, kConfigHeaderFails},
        {{"/c3", "delete", "config", "force"}, kConfigHeaderFails},
        {{"/c3/v0", "start", "cc"}, kConfigHeaderFails},
        {{"/c3/v0", "stop", "cc"}, kConfigHeaderFails},
        {{"/c3/v0", "set", "bootdrive=on"}, kConfigHeaderFails},
        {{"/c3/vall", "show"}, kConfigHeaderFails},
        {{"/c3", "add", "vd", "r1", "drives=5:3,4"}, kConfigHeaderFails},
        {{"/c3/e5/s3", "add", "hotsparedrive"}, kConfigHeaderFails},
        // A volume whose page cannot be read is not absent.
        {{"/c3/v0", "del", "force"}, kVolumePageFails},
        // Nor is a walk of the volumes that fails a walk that found no
        // foreign configuration.
        {{"/c3/fall", "show"}, kVolumePageFails},
        {{"/c3/fall", "import"}, kVolumePageFails},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args)
            name += a + " ";
        SCOPED_TRACE(name + c.faults);
        const IrCmdHost host;
        host.faults(c.faults);
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        const json status = e2e::statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(status.value("Description", ""), "No VD is configured!");
        EXPECT_TRUE(host.raidActions().empty());
        EXPECT_EQ(host.configPageWrites(), 0);
        host.faults("[]");
        EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
    }
}

// Without the fault the same host reads as it is: nothing foreign, v0 there.
TEST(IrConfigRead, TheEndOfTheVolumeWalkIsNoFailure) {
    const IrCmdHost host;
    const e2e::RunResult r = host.run({"/c3/fall", "show", "J"});
    EXPECT_EQ(e2e::statusOf(r).value("Status", ""), "Success") << r.out;
    EXPECT_EQ(e2e::statusOf(r).value("Description", ""), "Couldn't find any foreign Configuration");
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
