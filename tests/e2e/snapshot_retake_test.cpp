// Each drive's disk-group lookup of a report takes the snapshot again,
// adapter included. The configuration it reads is the one the controller
// checks read, answered from that answer within the run, so a controller that
// would fail every later configuration read still gives the whole report, and
// the drive rows never see a snapshot that was dropped.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// The checks read the configuration twice (its head, then the whole); every
// later sending would fail.
json configReadsFailingAfterTheChecks() {
    json rules = json::array();
    for (int call = 3; call <= 60; ++call)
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
        std::string dir;
        const e2e::RunResult plain = e2e::runOnHost({"/c0", "show", "all", "J"}, host);
        const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "all", "J"}, host,
                                                configReadsFailingAfterTheChecks(), &dir);
        EXPECT_XML_OK(r);
        json doc, plainDoc;
        EXPECT_ONE_JSON(r, doc);
        EXPECT_ONE_JSON(plain, plainDoc);
        const json& block = doc["Controllers"][0];
        EXPECT_EQ(block["Command Status"]["Status"], "Success") << block["Command Status"];
        EXPECT_EQ(block["Response Data"]["PD LIST"],
                  plainDoc["Controllers"][0]["Response Data"]["PD LIST"]);
        EXPECT_FALSE(block["Response Data"]["PD LIST"].empty());
        EXPECT_EQ(r.exitCode, 0);
        int configReads = 0;
        for (const json& line : e2e::transcriptOf(dir))
            configReads += line.value("opcode", "") == "0x04010000";
        EXPECT_EQ(configReads, 2);
    }
}
