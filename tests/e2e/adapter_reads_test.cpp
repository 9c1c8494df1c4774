// A change command whose judging reads the controller's answers fails with
// the read's reason and changes nothing when a read fails: an unread answer
// is never taken for "not supported" or "off".
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using json = nlohmann::json;

constexpr const char* kCtrlInfo = "0x01010000";    // the controller information
constexpr const char* kCtrlProps = "0x01020100";   // the controller properties
constexpr const char* kPackStatus = "0x05010000";  // the energy pack's status

struct Case {
    const char* scenario;  // under the simulator's fixtures
    const char* name;
    std::vector<std::string> command;
    const char* opcode;  // the read refused with status 3 at its first asking
    const char* reason;  // the text the Failure shows
};

TEST(AdapterReads, AFailedReadFailsTheChangeWithItsReasonAndChangesNothing) {
    const std::vector<Case> cases = {
        // The controller information is read once per run (later askings are
        // answered from the run's read cache), at the controller's check.
        {"raid_only.json",
         "add vd with cache bypass",
         {"/c0", "add", "vd", "r0", "drives=252:9", "cachebypasssize=1", "cachebypassmode=1"},
         kCtrlInfo,
         "Failed to get controller information (status 0x3)."},
        // Before: the unread state passed for "bypass enabled" and the drive
        // was changed with Success.
        {"raid_only.json",
         "set vd cache bypass",
         {"/c0/v0", "set", "cachebypasssize=1", "cachebypassmode=1"},
         kCtrlProps,
         "Failed to read the controller's cache bypass state (status 3)"},
        // Before: the unread JBOD switch read as off and the drive was made an
        // EPD with Success.
        {"raid_only.json",
         "set drive jbod",
         {"/c0/e252/s9", "set", "jbod"},
         kCtrlProps,
         "Failed to read the controller's properties (status 3)"},
        // Before: refused as "BBU not present", the wrong reason.
        {"bbu/battery.json",
         "set energy pack property",
         {"/c0/bbu", "set", "learnDelayInterval=6"},
         kPackStatus,
         "Failed to read the energy pack's status (status 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scenario = std::string(TOVRANE_FIXTURES) + "/sim/" + c.scenario;
        // The clean run changes the host, so the faulted run has something
        // to leave undone.
        {
            e2e::SimHost clean(scenario);
            ASSERT_EQ(clean.run({"/c0", "show"}).exitCode, 0);
            const json before = clean.state();
            const e2e::RunResult r = clean.run(e2e::withJ(c.command));
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_NE(clean.state(), before);
        }
        e2e::SimHost host(scenario);
        ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
        const json before = host.state();
        host.faults(json::array({{{"opcode", c.opcode}, {"call", 1}, {"status", 3}}}));
        const e2e::RunResult r = host.run(e2e::withJ(c.command));
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = e2e::cmdStatusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(status.dump().find(c.reason), std::string::npos) << status.dump();
        EXPECT_EQ(host.state(), before);
        std::ifstream tally(host.dir() + "/faults-fired.json");
        const json fired = json::parse(tally, nullptr, false);
        ASSERT_TRUE(fired.is_array() && fired.size() == 1) << fired.dump();
        EXPECT_EQ(fired[0].value("fired", 0), 1) << fired.dump();
    }
}

}  // namespace
