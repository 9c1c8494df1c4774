// The reports that go on after the configuration snapshot failed read the
// drive lists fresh from the controller: each run still prints one document
// whose exit code agrees with its status, and leaves nothing behind (in a
// sanitizer build, no leak report on standard error).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

struct Case {
    std::vector<std::string> args;
    json faults;
};

// The configuration read failing from its `first` call on: the controller
// check before each command takes its snapshot with calls 1 and 2, so from
// call 3 on only the report's own snapshots fail, and the report goes on
// from fresh lists.
json configReadFailingFrom(int first) {
    json rules = json::array();
    for (int call = first; call < first + 40; ++call)
        rules.push_back({{"opcode", "0x04010000"}, {"call", call}, {"status", 3}});
    return rules;
}

TEST(FreshDriveLists, ReportsAfterAFailedSnapshotLeaveNothingBehind) {
    const json reportOnly = configReadFailingFrom(3);
    const json everyRead = configReadFailingFrom(1);
    const std::vector<Case> cases = {
        {{"/c0", "show", "all"}, reportOnly},
        {{"/c0", "show", "all", "J"}, reportOnly},
        {{"/c0", "show", "all"}, everyRead},
        {{"/c0/vall", "show", "all", "J"}, reportOnly},
        {{"/c0/eall/sall", "show", "all"}, reportOnly},
        {{"/c0/eall/sall", "show", "all", "J"}, reportOnly},
    };
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& a : c.args)
            args += " " + a;
        SCOPED_TRACE(args + " with " + c.faults.dump());
        const e2e::RunResult r = e2e::runOnHost(c.args, "", c.faults);
        EXPECT_XML_OK(r);
        bool failure = false;
        if (c.args.back() == "J") {
            json doc;
            EXPECT_ONE_JSON(r, doc);
            failure = e2e::cmdStatusOf(r).value("Status", "") == "Failure";
        } else {
            failure = e2e::payload(r.out).find("Status = Failure") != std::string::npos;
        }
        EXPECT_NE(r.exitCode, -1);
        EXPECT_EQ(r.exitCode != 0, failure) << r.out;
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    }
}

}  // namespace
