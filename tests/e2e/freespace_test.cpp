// The free-space report against the simulated host: free segments before,
// between and after virtual drives, spanned groups, EPD groups left out of
// the numbering, 4096-byte drives, the OEM wording, nothing free, and a
// configuration the firmware cannot hand out.
#include <gtest/gtest.h>

#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
    return name.find('/') == std::string::npos
               ? std::string(TOVRANE_FIXTURES) + "/sim/dgfree/" + name
               : std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

json blockOf(const e2e::RunResult& r) {
    json block;
    FIRST_JSON_BLOCK(r, block);
    return block;
}

}  // namespace

TEST(FreeSpace, ReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        const char* scenario;  // empty: the built-in host
        const char* controller;
    };
    const Case cases[] = {
        {"default_c0", "", "/c0"},
        {"default_c1", "", "/c1"},
        {"layouts", "free_space_layouts.json", "/c0"},
        {"oem_code_3", "oem_code_3.json", "/c0"},
        {"no_disk_groups", "no_disk_groups.json", "/c0"},
        {"only_epd", "summary/only_epd_volume.json", "/c0"},
    };
    for (const Case& c : cases) {
        const std::string scenario = *c.scenario ? fixture(c.scenario) : std::string();
        e2e::expectGoldenRuns(std::string("freespace/") + c.golden,
                              {c.controller, "show", "freespace"}, scenario);
    }
}

TEST(FreeSpace, RowsNumberAcrossGroupsAndSkipEpdGroups) {
    const e2e::RunResult r =
        e2e::runOnHost({"/c0", "show", "freespace", "J"}, fixture("free_space_layouts.json"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const json block = blockOf(r);
    EXPECT_EQ(block["Command Status"]["Status"], "Success");
    // The report's own object sits inside the response the dispatch prints.
    const json& inner = block["Response Data"]["Response Data"];
    const json& rows = inner["FREE SPACE DETAILS"];
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(inner["Total Slot Count"], 6);
    struct Row {
        int dg;
        json after;
        const char* size;
    };
    // The EPD group (second in the configuration) has no number, so the
    // RAID 1 behind it is group 1; its first segment starts the array.
    const Row want[] = {{0, 0, "50.000 GB"}, {0, 2, "1.888 TB"}, {1, "-", "10.000 GB"},
                        {1, 4, "1.032 TB"},  {2, 5, "2.132 TB"}, {3, 6, "1.647 TB"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]["ID"], static_cast<int>(i) + 1);
        EXPECT_EQ(rows[i]["DG"], want[i].dg);
        EXPECT_EQ(rows[i]["AftrVD"], want[i].after);
        EXPECT_EQ(rows[i]["Size"], want[i].size);
    }
}

TEST(FreeSpace, NothingFreeSucceedsWithoutResponse) {
    for (const char* scenario : {"", "summary/only_epd_volume.json", "no_disk_groups.json"}) {
        SCOPED_TRACE(scenario);
        const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "freespace", "J"},
                                                *scenario ? fixture(scenario) : std::string());
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Description"], "No FreeSpace found");
        EXPECT_FALSE(block.contains("Response Data"));
    }
}

TEST(FreeSpace, UnreadableConfigurationFails) {
    // Without the configuration there is no snapshot to report on.
    const e2e::RunResult r =
        e2e::runOnHost({"/c0", "show", "freespace", "J"}, fixture("free_space_layouts.json"),
                       json::array({{{"opcode", "0x04010000"}, {"status", 3}}}));
    EXPECT_NE(r.exitCode, 0) << r.out;
    const json block = blockOf(r);
    EXPECT_EQ(block["Command Status"]["Status"], "Failure");
    EXPECT_FALSE(block.contains("Response Data"));
}
