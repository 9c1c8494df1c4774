// A configuration that cannot be read once the controller checks have passed
// leaves the snapshot without one, and each drive's disk-group lookup then
// takes the snapshot again, adapter included: the drive rows must not go on
// with the adapter of the snapshot that was dropped.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// The checks read the configuration four times (twice per snapshot); every
// later read fails.
json configReadsFailingAfterTheChecks() {
    json rules = json::array();
    for (int call = 5; call <= 60; ++call)
        rules.push_back({{"opcode", "0x04010000"}, {"call", call}, {"status", 3}});
    return rules;
}

}  // namespace

// The built-in host, and one with an EPD volume, whose drive row asks the
// adapter after the lookup.
TEST(SnapshotRetake, DriveRowsOfAReportWhoseConfigurationReadsFailUseTheCurrentAdapter) {
    const std::string hosts[] = {"",
                                 std::string(TOVRANE_FIXTURES) + "/sim/driveshow/mixed_drives.json"};
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "all", "J"}, host,
                                                configReadsFailingAfterTheChecks());
        EXPECT_XML_OK(r);
        json doc;
        EXPECT_ONE_JSON(r, doc);
        const json& block = doc["Controllers"][0];
        EXPECT_EQ(block["Command Status"]["Status"], "Failure") << block["Command Status"];
        bool vdFailed = false;
        for (const json& row : block["Command Status"].value("Detailed Status", json::array()))
            vdFailed = vdFailed || row.value("ErrMsg", "") == "Failed to get VD information";
        EXPECT_TRUE(vdFailed) << block["Command Status"];
        const json& drives = block["Response Data"]["PD LIST"];
        ASSERT_TRUE(drives.is_array()) << block["Response Data"];
        EXPECT_FALSE(drives.empty());
        EXPECT_NE(r.exitCode, 0);
    }
}
