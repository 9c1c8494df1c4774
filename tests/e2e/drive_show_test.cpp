// The drive show command and the drive operation status command against the
// simulated host: the summary and detailed reports of SAS, SATA and NVMe
// drives in and out of enclosures, spares, JBOD and EPD drives, power-on
// hours and key ids; the progress of each drive operation followed under
// libfaketime to its end; the error counters, PHY error counters and SMART
// data; and the failures a controller can answer, each on its own drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name + ".json";
}

const std::string kMixed = "driveshow/mixed_drives";
const std::string kOem = "driveshow/oem_code_3";
const std::string kOps = "driveshow/operations";

struct GoldenCase {
    const char* golden;
    std::string scenario;  // "" for the built-in host
    std::vector<std::string> args;
    int exitCode;
};

void checkGoldens(const std::vector<GoldenCase>& cases) {
    for (const GoldenCase& c : cases)
        e2e::expectGoldenRuns(std::string("driveshow/") + c.golden, c.args,
                              c.scenario.empty() ? "" : fixture(c.scenario), c.exitCode);
}

// The first result block of a J run on the host at `when`; the run must end
// with exitCode.
json blockAt(const e2e::SimHost& host, std::vector<std::string> args, const std::string& when,
             int exitCode) {
    args.push_back("J");
    const e2e::RunResult r = host.run(args, when);
    json b;
    FIRST_JSON_BLOCK(r, b);
    EXPECT_EQ(r.exitCode, exitCode) << r.out;
    return b;
}

// The row of `drive` in a table of rows keyed by "Drive-ID" (or "Drive").
json rowOf(const json& rows, const std::string& drive) {
    for (const json& row : rows) {
        if (row.value("Drive-ID", row.value("Drive", "")) == drive)
            return row;
    }
    return json();
}

TEST(DriveShow, SummaryAndDetailedReports) {
    checkGoldens({
        {"default_eall_sall_show", "", {"/c0/eall/sall", "show"}, 0},
        {"default_s0_show", "", {"/c0/s0", "show"}, 0},
        {"default_c1_sall_show", "", {"/c1/sall", "show"}, 0},
        {"default_e252_s3_show_all", "", {"/c0/e252/s3", "show", "all"}, 0},
        // A global hot spare adds its spare section.
        {"default_e252_s6_show_all", "", {"/c0/e252/s6", "show", "all"}, 0},
        {"default_s0_show_all", "", {"/c0/s0", "show", "all"}, 0},
        {"mixed_eall_sall_show", kMixed, {"/c0/eall/sall", "show"}, 0},
        {"mixed_sall_show", kMixed, {"/c0/sall", "show"}, 0},
        // A failed member with media errors and predictive failures.
        {"mixed_e252_s1_show_all", kMixed, {"/c0/e252/s1", "show", "all"}, 0},
        // SATA and NVMe in the enclosure, a dedicated spare.
        {"mixed_e252_s2,4,5_show_all", kMixed, {"/c0/e252/s2,4,5", "show", "all"}, 0},
        {"mixed_s0,1_show_all", kMixed, {"/c0/s0,1", "show", "all"}, 0},
        {"oem_e252_sall_show", kOem, {"/c0/e252/sall", "show"}, 0},
        // The spare section is named with the OEM word for a spare.
        {"oem_e252_s2_show_all", kOem, {"/c0/e252/s2", "show", "all"}, 0},
    });
}

TEST(DriveShow, MissingDrivesAndEnclosures) {
    checkGoldens({
        // A missing slot among found drives: its row, the others shown, 255.
        {"mixed_e252_s8-10_show", kMixed, {"/c0/e252/s8-10", "show"}, 255},
        {"mixed_e9_sall_show", kMixed, {"/c0/e9/sall", "show"}, 1},
        // Only empty slots: the selection's own failure block, and the exit
        // code agrees with it.
        {"mixed_e252_s11_show", kMixed, {"/c0/e252/s11", "show"}, 1},
        {"mixed_s5_show", kMixed, {"/c0/s5", "show"}, 1},
        // A controller with no drive at all has nothing to show.
        {"empty_eall_sall_show", "summary/empty_controller", {"/c0/eall/sall", "show"}, 0},
    });
}

TEST(DriveShow, SlotsTypedOutOfOrderAreShownInAscendingOrder) {
    const e2e::RunResult r = e2e::runOnHost({"/c0/s1,0", "show", "J"}, fixture(kMixed));
    json b;
    FIRST_JSON_BLOCK(r, b);
    const json rows = b["Response Data"]["Drive Information"];
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0]["DID"], 20);
    EXPECT_EQ(rows[1]["DID"], 21);
}

TEST(DriveShow, JbodForms) {
    checkGoldens({
        // A JBOD drive and an EPD; the other drives of /sall have no row.
        {"mixed_e252_sall_show_jbod", kMixed, {"/c0/e252/sall", "show", "jbod"}, 0},
        {"mixed_e252_s0_show_jbod", kMixed, {"/c0/e252/s0", "show", "jbod"}, 255},
        {"mixed_e252_s7_show_jbod_all", kMixed, {"/c0/e252/s7", "show", "jbod", "all"}, 0},
        {"mixed_e252_s6_show_jbod_all", kMixed, {"/c0/e252/s6", "show", "jbod", "all"}, 0},
        {"default_eall_sall_show_jbod", "", {"/c0/eall/sall", "show", "jbod"}, 0},
    });
}

TEST(DriveShow, PowerOnHoursAndKeyIds) {
    checkGoldens({
        // The self-test warning is printed once per drive with text output only.
        {"mixed_e252_s0,2,4_show_poh", kMixed, {"/c0/e252/s0,2,4", "show", "poh"}, 0},
        // Without a self-test, a SAS drive that has never run one has no hours.
        {"mixed_e252_s0,2_show_poh_ignore",
         kMixed,
         {"/c0/e252/s0,2", "show", "poh", "ignoreselftest"},
         255},
        // Drive 0 is secured by the controller's key, drive 2 is not.
        {"mixed_e252_s0,2_show_keyid",
         kMixed,
         {"/c0/e252/s0,2", "show", "securitykey", "keyid"},
         50},
        {"oem_e252_sall_show_keyid", kOem, {"/c0/e252/sall", "show", "securitykey", "keyid"}, 255},
    });
}

TEST(DriveShow, CountersAndSmart) {
    checkGoldens({
        // Slot 9 holds no drive: its slot counter comes first.
        {"mixed_e252_s0-3,9_show_errorcounters",
         kMixed,
         {"/c0/e252/s0-3,9", "show", "errorcounters"},
         0},
        {"mixed_e252_s9_show_errorcounters", kMixed, {"/c0/e252/s9", "show", "errorcounters"}, 0},
        {"mixed_s0,1_show_errorcounters", kMixed, {"/c0/s0,1", "show", "errorcounters"}, 0},
        // SAS per PHY, SATA per event counter; NVMe keeps none.
        {"mixed_e252_s0,2,4_show_phyerrorcounters",
         kMixed,
         {"/c0/e252/s0,2,4", "show", "phyerrorcounters"},
         255},
        {"mixed_e252_s1,2_show_smart", kMixed, {"/c0/e252/s1,2", "show", "smart"}, 0},
        {"mixed_s1_show_smart", kMixed, {"/c0/s1", "show", "smart"}, 0},
    });
}

TEST(DriveShow, ProgressFormsAtOnePointInTime) {
    for (bool j : {false, true}) {
        for (const char* form :
             {"rebuild", "copyback", "initialization", "erase", "sanitize", "patrolread"}) {
            SCOPED_TRACE(std::string(form) + (j ? " J" : ""));
            e2e::SimHost host(fixture(kOps));
            std::vector<std::string> args = {"/c0/eall/sall", "show", form};
            if (j)
                args.push_back("J");
            const e2e::RunResult r = host.run(args, "2025-01-06 10:15:00");
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_GOLDEN(std::string("driveshow/ops_") + form + (j ? "_J.txt" : ".txt"),
                          e2e::hostIndependentPayload(r.out));
        }
    }
}

// Each operation from its start to its end: the share done and the time
// left as the host clock moves, then what its completion did to the drive.
TEST(DriveShow, ProgressFollowedToCompletion) {
    struct Point {
        const char* when;
        json progress;  // "Progress%"
        const char* status;
        const char* timeLeft;
    };
    struct Case {
        const char* form;
        const char* drive;
        std::vector<Point> points;
    };
    const std::vector<Case> cases = {
        {"rebuild",
         "/c0/e250/s1",
         {{"2025-01-06 10:00:00", 0, "In progress", "1 Hours 0 Minutes"},
          {"2025-01-06 10:30:00", 49, "In progress", "30 Minutes"},
          {"2025-01-06 10:59:30", 99, "In progress", "30 Seconds"},
          {"2025-01-06 11:00:01", "-", "Not in progress", "-"}}},
        // A paused rebuild stays where it was.
        {"rebuild",
         "/c0/e250/s3",
         {{"2025-01-06 10:15:00", "-", "Paused", "-"},
          {"2025-01-07 10:15:00", "-", "Paused", "-"}}},
        {"copyback",
         "/c0/e250/s6",
         {{"2025-01-06 10:45:00", 74, "In progress", "15 Minutes"},
          {"2025-01-06 11:00:01", "-", "Not in progress", "-"}}},
        {"initialization",
         "/c0/e250/s7",
         {{"2025-01-06 10:10:00", 33, "In progress", "20 Minutes"},
          {"2025-01-06 10:30:01", "-", "Not in progress", "-"}}},
        // An EPD's initialisation and erase are those of its volume.
        {"initialization",
         "/c0/e250/s11",
         {{"2025-01-06 10:30:00", 49, "In progress", "30 Minutes"},
          {"2025-01-06 11:00:01", "-", "Not in progress", "-"}}},
        {"erase",
         "/c0/e250/s8",
         {{"2025-01-06 10:20:00", 49, "In progress", "20 Minutes"},
          {"2025-01-06 10:40:01", "-", "Not in progress", "-"}}},
        {"erase",
         "/c0/e250/s12",
         {{"2025-01-06 10:06:00", 9, "In progress", "54 Minutes"},
          {"2025-01-06 11:00:01", "-", "Not in progress", "-"}}},
        // A sanitize never tells its time left.
        {"sanitize",
         "/c0/e250/s9",
         {{"2025-01-06 10:25:00", 49, "In progress", "-"},
          {"2025-01-06 10:50:01", "-", "Not in progress", "-"}}},
        {"patrolread",
         "/c0/e250/s2",
         {{"2025-01-06 11:00:00", 49, "In progress", "1 Hours 0 Minutes"},
          {"2025-01-06 12:00:01", "-", "Not in progress", "-"}}},
        // Without point-in-time progress there is no time left to tell.
        {"rebuild",
         "/c1/e250/s1",
         {{"2025-01-06 10:30:00", 49, "In progress", "-"},
          {"2025-01-06 11:00:01", "-", "Not in progress", "-"}}},
        {"patrolread", "/c1/e250/s2", {{"2025-01-06 10:30:00", 24, "In progress", "-"}}},
    };
    for (const Case& c : cases) {
        e2e::SimHost host(fixture(kOps));
        for (const Point& p : c.points) {
            SCOPED_TRACE(std::string(c.form) + " " + c.drive + " at " + p.when);
            const json b = blockAt(host, {c.drive, "show", c.form}, p.when, 0);
            EXPECT_EQ(b["Command Status"]["Status"], "Success");
            const json row = rowOf(b["Response Data"], c.drive);
            EXPECT_EQ(row["Progress%"], p.progress) << b.dump(1);
            EXPECT_EQ(row["Status"], p.status) << b.dump(1);
            EXPECT_EQ(row["Estimated Time Left"], p.timeLeft) << b.dump(1);
        }
    }
}

TEST(DriveShow, CompletedOperationsChangeTheDrives) {
    e2e::SimHost host(fixture(kOps));
    const std::string after = "2025-01-06 12:00:01";
    json rows =
        blockAt(host, {"/c0/e250/sall", "show"}, after, 0)["Response Data"]["Drive Information"];
    auto stateOf = [&](const char* eidSlt) {
        for (const json& row : rows) {
            if (row["EID:Slt"] == eidSlt)
                return row["State"].get<std::string>();
        }
        return std::string("<none>");
    };
    // The rebuilt drive is a member again, the copyback target took its
    // source's place; the paused rebuild is still waiting.
    EXPECT_EQ(stateOf("250:1"), "Onln");
    EXPECT_EQ(stateOf("250:6"), "Onln");
    EXPECT_EQ(stateOf("250:5"), "UGood");
    EXPECT_EQ(stateOf("250:3"), "Rbld");
    // The rebuild made its virtual drive optimal again.
    json vd = blockAt(host, {"/c0/v0", "show"}, after, 0)["Response Data"];
    ASSERT_TRUE(vd.contains("Virtual Drives")) << vd.dump(1);
    EXPECT_EQ(vd["Virtual Drives"][0]["State"], "Optl") << vd.dump(1);
}

TEST(DriveShow, SanitizeFormNeedsTheControllerToOfferIt) {
    e2e::SimHost host(fixture(kOps));
    const json b = blockAt(host, {"/c1/eall/sall", "show", "sanitize"}, "2025-01-06 10:15:00", 255);
    EXPECT_EQ(b["Command Status"]["Status"], "Failure");
    EXPECT_EQ(b["Command Status"]["Description"], "Sanitize is not supported on this controller.");
    EXPECT_FALSE(b.contains("Response Data")) << b.dump(1);
}

// A request the controller refuses fails its own drive's row; the drives
// after it are still reported, and the run fails as its rows say.
TEST(DriveShow, OneDrivesFailureLeavesTheOthersShown) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        json faults;
        std::string failedDrive;
        long errCd;
        int exitCode;
    };
    const Case cases[] = {
        // A library status is a failure whatever its low byte.
        {"progress library status",
         {"/c0/e250/s0-2", "show", "rebuild"},
         json::array({{{"opcode", "0x02060000"}, {"call", 2}, {"status", "0x8100"}}}),
         "/c0/e250/s1",
         0x8100,
         255},
        {"progress firmware status",
         {"/c0/e250/s0-2", "show", "patrolread"},
         json::array({{{"opcode", "0x02060000"}, {"call", 1}, {"status", 12}}}),
         "/c0/e250/s0",
         12,
         12},
        {"counters",
         {"/c0/e250/s0-2", "show", "errorcounters"},
         json::array({{{"opcode", "0x02020200"}, {"call", 3}, {"status", "0x8004"}}}),
         "/c0/e250/s1",
         0x8004,
         4},
        {"smart",
         {"/c0/e250/s0-2", "show", "smart"},
         json::array({{{"cmdType", 6}, {"cmd", 0}, {"call", 1}, {"status", 45}}}),
         "/c0/e250/s0",
         45,
         45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host(fixture(kOps));
        host.faults(c.faults);
        const json b = blockAt(host, c.args, "2025-01-06 10:15:00", c.exitCode);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        const json rows = b["Command Status"]["Detailed Status"];
        ASSERT_EQ(rows.size(), 3u) << b.dump(1);
        for (const json& row : rows) {
            const bool failed = row["Drive"] == c.failedDrive;
            EXPECT_EQ(row["Status"], failed ? "Failure" : "Success") << row.dump();
            EXPECT_EQ(row["ErrCd"], failed ? c.errCd : 0) << row.dump();
        }
    }
}

}  // namespace
