// The disk-group report against the simulated host: the topology of given
// and all disk groups with their global spares, the show-all tables, the
// SSD-cache and mirror views, numbers that name no disk group, the refused
// forms and what the firmware fails to hand out.
#include <gtest/gtest.h>

#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Resolves names under sim/dgfree only, so the last test, whose scenario lies under sim/addvd,
// builds its path by hand.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/dgfree/" + name;
}

json blockOf(const e2e::RunResult& r) {
    json block;
    FIRST_JSON_BLOCK(r, block);
    return block;
}

// The arguments are taken by value, so adding J leaves a caller's table row unchanged. An empty
// scenario is passed on as it is, because fixture() would turn it into the path of the directory.
// The exit code is left to the caller to check.
e2e::RunResult runJ(std::vector<std::string> args, const std::string& scenario,
                    const json& faults = json(), std::string* simDir = nullptr) {
    args.push_back("J");
    return e2e::runOnHost(args, scenario.empty() ? scenario : fixture(scenario), faults, simDir);
}

// The report's own object, inside the response the dispatch prints.
const json& reportOf(const json& block) {
    // Static because the function returns a reference, which must outlive the call. A report that
    // is found is returned as a reference into the caller's block instead, so that block has to
    // stay alive while the report is read.
    static const json none = json::object();
    // The outer member is tested first: indexing a const json by a key it lacks is undefined, and
    // the short circuit keeps the inner lookup from doing so.
    if (!block.contains("Response Data") || !block["Response Data"].contains("Response Data"))
        return none;
    return block["Response Data"]["Response Data"];
}

}  // namespace

TEST(DgShow, ReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        const char* scenario;  // empty: the built-in host
        std::vector<std::string> args;
        int exitCode;
    };
    // With mirrors.json the mirror view of dall expects 255 but that of d0,2 expects 0: dall takes
    // in d1, which RefusedFormsFailWithoutReport shows refused for having no mirror.
    const Case cases[] = {
        {"default_dall", "", {"/c0/dall", "show"}, 0},
        {"default_dall_all", "", {"/c0/dall", "show", "all"}, 0},
        {"default_d1_all", "", {"/c0/d1", "show", "all"}, 0},
        {"default_c1_dall_all", "", {"/c1/dall", "show", "all"}, 0},
        {"layouts_dall_all", "free_space_layouts.json", {"/c0/dall", "show", "all"}, 0},
        {"layouts_d1", "free_space_layouts.json", {"/c0/d1", "show"}, 0},
        {"layouts_d0_3_all", "free_space_layouts.json", {"/c0/d0,3", "show", "all"}, 0},
        {"layouts_d9", "free_space_layouts.json", {"/c0/d9", "show"}, 255},
        {"ssd_cache_ambertide", "ssd_cache.json", {"/c0/dall", "show", "ambertide"}, 0},
        {"default_ambertide", "", {"/c0/dall", "show", "ambertide"}, 0},
        {"mirrors_dall", "mirrors.json", {"/c0/dall", "show", "mirror"}, 255},
        {"mirrors_d0_2", "mirrors.json", {"/c0/d0,2", "show", "mirror"}, 0},
        {"oem_code_3_dall_all", "oem_code_3.json", {"/c0/dall", "show", "all"}, 0},
        {"no_disk_groups_dall", "no_disk_groups.json", {"/c0/dall", "show"}, 0},
    };
    for (const Case& c : cases) {
        // Looks at the first character, so the built-in host has to be written as "" in the table;
        // a null pointer would be dereferenced here.
        const std::string scenario = *c.scenario ? fixture(c.scenario) : std::string();
        e2e::expectGoldenRuns(std::string("dgshow/") + c.golden, c.args, scenario, c.exitCode);
    }
}

TEST(DgShow, NumbersSkipEpdGroups) {
    // The second group of the configuration is an EPD volume: d1 is the RAID 1
    // behind it, and its drives are those of that group.
    const json block = blockOf(runJ({"/c0/d1", "show", "all"}, "free_space_layouts.json"));
    const json& report = reportOf(block);
    // Stops the test when there is no report, since the lookups below index a const json and need
    // their keys to exist.
    ASSERT_TRUE(report.contains("TOPOLOGY")) << block.dump(1);
    EXPECT_EQ(report["TOPOLOGY"][0]["DG"], 1);
    EXPECT_EQ(report["TOPOLOGY"][0]["Type"], "RAID1");
    ASSERT_EQ(report["VD LIST"].size(), 1u);
    // Group and virtual drive are numbered apart: this is virtual drive 4 in disk group 1.
    EXPECT_EQ(report["VD LIST"][0]["DG/VD"], "1/4");
    EXPECT_EQ(report["Total Drive Count"], 2);
    EXPECT_FALSE(report.contains("UN-CONFIGURED DRIVE LIST"));
    // Free space numbered from 1 within what the command names.
    ASSERT_EQ(report["FREE SPACE DETAILS"].size(), 2u);
    EXPECT_EQ(report["FREE SPACE DETAILS"][0]["ID"], 1);
    EXPECT_EQ(report["FREE SPACE DETAILS"][0]["AftrVD"], "-");
    EXPECT_EQ(report["Total Free Slots"], 2);
}

TEST(DgShow, UnknownNumbersFailWithAStatusRowEach) {
    const e2e::RunResult r = runJ({"/c0/d1,5,7", "show"}, "");
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json block = blockOf(r);
    const json& status = block["Command Status"];
    EXPECT_EQ(status["Status"], "Failure");
    EXPECT_EQ(status["Description"], "Some of the mentioned Drive Groups do not exist");
    // Compares the whole array, so the rows must come in the order 5, 7 and the existing d1 must
    // get none.
    EXPECT_EQ(status["Detailed Status"],
              json::parse(R"([{"DG":5,"Status":"Not found"},{"DG":7,"Status":"Not found"}])"));
    // The groups that exist and the global spare are still shown.
    const json& topology = reportOf(block)["TOPOLOGY"];
    // Needed before back(), which is undefined on an empty array.
    ASSERT_FALSE(topology.empty());
    EXPECT_EQ(topology[0]["DG"], 1);
    // A global spare belongs to no group, so its DG is the string "-" where a group's row holds a
    // number, and it comes after the group's rows.
    EXPECT_EQ(topology.back()["DG"], "-");
    EXPECT_EQ(topology.back()["EID:Slot"], "252:6");
}

TEST(DgShow, GlobalSparesShowTheirRemovalState) {
    const json block = blockOf(runJ({"/c0/d0", "show"}, "free_space_layouts.json"));
    const json& topology = reportOf(block)["TOPOLOGY"];
    // The index below is unsigned: with a single row, size() - 2 would wrap to a huge number
    // instead of going negative.
    ASSERT_GE(topology.size(), 2u);
    // The two spares are counted from the end, so the test does not depend on how many rows d0
    // itself takes.
    const json& prepared = topology[topology.size() - 2];
    const json& plain = topology.back();
    EXPECT_EQ(prepared["EID:Slot"], "250:12");
    EXPECT_EQ(prepared["Type"], "DRIVE");
    EXPECT_EQ(prepared["State"], "GHS");
    EXPECT_EQ(prepared["TR"], "Y");
    EXPECT_EQ(plain["EID:Slot"], "250:13");
    EXPECT_EQ(plain["TR"], "N");
}

// Asking for all groups where there are none succeeds, unlike naming a missing one, which exits
// with 255. The command runs once as text and once as JSON because the note is looked for in the
// text, while the JSON must have no response data at all.
TEST(DgShow, NoDiskGroupIsSuccessWithTextNoteOnly) {
    const e2e::RunResult text =
        e2e::runOnHost({"/c0/dall", "show"}, fixture("no_disk_groups.json"));
    EXPECT_EQ(text.exitCode, 0) << text.out;
    EXPECT_NE(e2e::payload(text.out).find("Drive Group not found."), std::string::npos) << text.out;
    const json block = blockOf(runJ({"/c0/dall", "show"}, "no_disk_groups.json"));
    EXPECT_EQ(block["Command Status"]["Status"], "Success");
    EXPECT_FALSE(block.contains("Response Data")) << block.dump(1);
}

TEST(DgShow, RefusedFormsFailWithoutReport) {
    struct Case {
        std::vector<std::string> args;
        const char* scenario;
        const char* description;
        int exitCode;
    };
    // Each refusal belongs to the form or the host, not to the view as such: the golden cases
    // accept ambertide for dall on this same ssd_cache.json, and mirror for d0,2 on mirrors.json.
    const Case cases[] = {
        {{"/c0/d0", "show", "ambertide"}, "ssd_cache.json", "Show Drive Group Failed", 255},
        {{"/c0/dall", "show", "all", "ambertide"},
         "ssd_cache.json",
         "Show Drive Group Failed",
         255},
        {{"/c0/dall", "show", "mirror"},
         "oem_code_3.json",
         "Mirroring feature is not supported",
         255},
        {{"/c0/d1", "show", "mirror"},
         "mirrors.json",
         "Some of the mentioned drive groups doesn't have mirror",
         255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const e2e::RunResult r = runJ(c.args, c.scenario);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Description"], c.description);
        // Holds for a missing report as well as an empty one, as reportOf gives an empty object
        // for the former. Unknown group numbers differ: they fail too, but still show the groups
        // that exist.
        EXPECT_TRUE(reportOf(block).empty()) << block.dump(1);
    }
}

TEST(DgShow, MirrorRowShowsTheLastPresentDrive) {
    const e2e::RunResult r = runJ({"/c0/d0", "show", "mirror"}, "mirrors.json");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json block = blockOf(r);
    const json& rows = reportOf(block)["TOPOLOGY"];
    // The mirror view gives the group one row naming a single drive, not a row for each drive.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["DG"], 0);
    EXPECT_EQ(rows[0]["Type"], "RAID00");
    EXPECT_EQ(rows[0]["EID:Slot"], "250:2");
    EXPECT_EQ(rows[0]["DID"], 2);
}

TEST(DgShow, FirmwareFailuresFailTheCommand) {
    // Without the configuration record there is nothing to number.
    const e2e::RunResult r = runJ({"/c0/dall", "show", "all"}, "free_space_layouts.json",
                                  json::array({{{"opcode", "0x04010000"}, {"status", 3}}}));
    // The same command on the same scenario exits with 0 in the golden cases, so the injected
    // fault alone makes it fail.
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(blockOf(r)["Command Status"]["Status"], "Failure");
}

// A RAID 50 whose first span lost a drive, during its background
// initialisation: each span's row tells its own state, and both show the
// virtual drive's running task, in the disk-group and the controller report.
TEST(DgShow, EachSpanRowIsItsOwn) {
    const std::string when = "2026-03-02 10:00:00";
    // One host serves all the runs, because each step builds on the state the step before it left.
    const e2e::SimHost host(std::string(TOVRANE_FIXTURES) + "/sim/addvd/every_level.json");
    // Drives 4-9 with three to an array make two spans, 4-6 and 7-9. Slot 5 lies in the first, so
    // only Arr 0 should be degraded.
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"/c0", "add", "vd", "r50", "name=r50a", "drives=4-9",
                                   "pdperarray=3"},
          std::vector<std::string>{"/c0/s5", "set", "offline"},
          std::vector<std::string>{"/c0/s5", "set", "missing"}}) {
        const e2e::RunResult r = host.run(step, when);
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    // DG, State and BT of the group's rows that are no drive row.
    const auto spans = [](const json& topology) {
        // DG is compared as json, so a spare's "-" is simply unequal to 2. dump() keeps the quotes
        // of a string, which tells the group's own row, Arr "-", from the numbered spans.
        std::vector<std::string> out;
        for (const json& row : topology)
            if (row.value("Type", "") != "DRIVE" && row["DG"] == 2)
                out.push_back(row["Arr"].dump() + " " + row.value("Type", "") + " " +
                              row.value("State", "") + " " + row.value("BT", "") + " " +
                              row.value("PDC", "") + " " + row.value("GF3", ""));
        return out;
    };
    // One degraded span degrades the RAID50 row as a whole, while span 1 stays Optl.
    const std::vector<std::string> expected = {"\"-\" RAID50 Dgrd Y dflt dflt",
                                               "0 RAID5 Dgrd Y dflt dflt",
                                               "1 RAID5 Optl Y dflt dflt"};
    const e2e::RunResult group = host.run({"/c0/d2", "show", "J"}, when);
    EXPECT_EQ(group.exitCode, 0) << group.out;
    EXPECT_EQ(spans(reportOf(blockOf(group))["TOPOLOGY"]), expected);
    const e2e::RunResult summary = host.run({"/c0", "show", "J"}, when);
    EXPECT_EQ(summary.exitCode, 0) << summary.out;
    // The controller summary holds TOPOLOGY one level higher than the disk-group report, so
    // reportOf is not used here.
    EXPECT_EQ(spans(blockOf(summary)["Response Data"]["TOPOLOGY"]), expected);
}
