// RAID commands that change several drives (or build on several steps)
// judge every drive from what was read before the first change: a drive
// that is not there or that what was read refuses fails the command with
// the host as it was and a row for every drive. Judged by the state file and
// by the requests the host served.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/support/TestFwImage.h"

namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

std::vector<std::string> words(const std::string& text) {
    return e2e::commandWords(text);
}

// "<object> <ErrCd> <ErrMsg>" of every detailed row of a J run; the object
// is the drive, or the virtual drive and its operation.
std::vector<std::string> driveRows(const e2e::RunResult& r) {
    std::vector<std::string> out;
    for (const json& row : e2e::cmdStatusOf(r).value("Detailed Status", json::array())) {
        const std::string object = row.contains("Drive") ? row.value("Drive", "")
                                                         : std::to_string(row.value("VD", -1)) +
                                                               " " + row.value("Operation", "");
        out.push_back(object + " " + std::to_string(row.value("ErrCd", 0)) + " " +
                      row.value("ErrMsg", ""));
    }
    return out;
}

// Runs the command on a fresh host of the scenario with the faults, which
// must fail it with these rows and the host as it was.
void expectRefusedWhole(const std::string& scenario, const std::string& command, const json& faults,
                        const std::vector<std::string>& rows) {
    SCOPED_TRACE(command + " " + faults.dump());
    e2e::SimHost host(fixture(scenario));
    ASSERT_EQ(host.run({"show"}).exitCode, 0);
    const std::string before = host.stateText();
    if (!faults.is_null())
        host.faults(faults);
    e2e::RunOptions options;
    options.files["fw.bin"] = testfw::image("0400");
    const e2e::RunResult r = host.runWith(e2e::withJ(words(command)), options);
    EXPECT_XML_OK(r);
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r).value("Status", ""), "Failure") << r.out;
    EXPECT_EQ(driveRows(r), rows) << r.out;
    EXPECT_EQ(host.stateText(), before);
}

// Drive downloads one drive after another: a drive named and not found, an
// image or mode a drive cannot take, or a drive record that cannot be read
// leaves every drive without the image.
TEST(RaidJudgedFirst, ADriveDownloadJudgesEveryDriveBeforeThePrepare) {
    struct Case {
        std::string scenario;
        std::string command;
        json faults;
        std::vector<std::string> rows;
    };
    const std::string refused = " 255 Not changed: another drive is refused.";
    const std::string unjudged = " 255 Not changed: another drive could not be judged.";
    const std::vector<Case> cases = {
        // 252:9 is a SATA drive, which takes no mode E image.
        {"sweep/drive_fw_mode_e_allowed.json",
         "/c0/e252/s8,9 download src=fw.bin mode=E offline",
         json(),
         {"/c0/e252/s8" + refused,
          "/c0/e252/s9 255 ModeE PD FW Flash is not supported on SATA Drives."}},
        // Slot 30 holds no drive.
        {"raid_only.json",
         "/c0/e252/s7,30 download src=fw.bin",
         json(),
         {"/c0/e252/s30 255 Drive not found", "/c0/e252/s7" + refused}},
        // The record of 252:8 (device 17) cannot be read.
        {"raid_only.json",
         "/c0/e252/s7,8 download src=fw.bin",
         json::array({{{"opcode", "0x02020000"}, {"mbox", "1100"}, {"status", 3}}}),
         {"/c0/e252/s7" + unjudged,
          "/c0/e252/s8 3 Failed to read the drive's information (status 3)"}},
    };
    for (const Case& c : cases)
        expectRefusedWhole(c.scenario, c.command, c.faults, c.rows);
}

// A migration reads what the firmware allows of the drive while it is
// judged, and a drive named that is not there refuses it: the migration
// never starts over the other drives alone.
TEST(RaidJudgedFirst, AMigrationIsJudgedWholeBeforeItStarts) {
    const std::string migrate = "/c0/v0 start migrate type=r5 option=add ";
    expectRefusedWhole("raid_only.json", migrate + "drives=252:11,30", json(),
                       {"/c0/e252/s30 255 Failed to access Physical Device"});
    expectRefusedWhole(
        "raid_only.json", migrate + "drives=252:11",
        json::array({{{"opcode", "0x030B0000"}, {"status", 3}}}),
        {"0 Migrate 3 Failed to read the virtual drive's allowed operations (status 3)"});
}

}  // namespace

// The reads of the configuration a command of several sizes makes, each
// failing on every asking from its call in turn: the run either makes the
// clean run's change and says so, or fails with the host as it was. Every
// size goes out in one add, with no read between two adds.
TEST(RaidJudgedFirst, SeveralSizesAreOneAddAfterEveryRead) {
    const char* const kWhen = "2026-06-01 12:00:00";
    const char* const kCfgRead = "0x04010000";
    const char* const kCfgAdd = "0x04020000";
    // The cache pool of an SSD-cache drive.
    const char* const kPoolRead = "0x03100200";
    struct Case {
        std::string scenario;
        std::string before;  // run first, cleanly
        std::string command;
        std::vector<std::string> reads;  // the reads failed in turn
    };
    const std::vector<Case> cases = {
        // On the drive group the first command made.
        {"raid_only.json",
         "/c0 add vd r0 size=100GB drives=252:7-8",
         "/c0 add vd r0 size=10GB,20GB drives=252:7-8",
         {kCfgRead}},
        {"raid_only.json",
         "/c0 add vd r1 size=100GB drives=252:7-8",
         "/c0 add vd r1 size=10GB,remaining name=a,b drives=252:7-8",
         {kCfgRead}},
        // On new drives.
        {"raid_only.json", "", "/c0 add vd r0 size=100GB,200GB drives=252:7-8", {kCfgRead}},
        // Both join the pool of the cache drive made first, in one write.
        {"addvd/ssd_cache.json",
         "/c0 add vd cc r1 drives=252:4,5",
         "/c0 add vd r0 size=100GB,200GB drives=252:2 cachevd",
         {kCfgRead, kPoolRead}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto freshHost = [&](e2e::SimHost& host) {
            ASSERT_EQ(host.run({"show"}, kWhen).exitCode, 0);
            if (!c.before.empty()) {
                ASSERT_EQ(host.run(words(c.before), kWhen).exitCode, 0);
            }
            std::remove((host.dir() + "/transcript.jsonl").c_str());
        };
        e2e::SimHost clean(fixture(c.scenario));
        freshHost(clean);
        const std::string start = clean.stateText();
        const e2e::RunResult r = clean.run(e2e::withJ(words(c.command)), kWhen);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string end = clean.stateText();
        ASSERT_NE(end, start);
        EXPECT_EQ(clean.mailboxes(kCfgAdd).size(), 1u);
        for (const std::string& read : c.reads) {
            const size_t reads = clean.mailboxes(read).size();
            ASSERT_GT(reads, 0u) << read;
            for (size_t call = 1; call <= reads; ++call) {
                SCOPED_TRACE(read + " call " + std::to_string(call));
                e2e::SimHost host(fixture(c.scenario));
                freshHost(host);
                host.faults(json::array(
                    {{{"opcode", read}, {"call", call}, {"times", 1000000}, {"status", 3}}}));
                const e2e::RunResult f = host.run(e2e::withJ(words(c.command)), kWhen);
                EXPECT_XML_OK(f);
                if (f.exitCode == 0) {
                    EXPECT_TRUE(host.stateText() == end) << f.out;
                } else {
                    EXPECT_TRUE(host.stateText() == start) << f.out;
                }
            }
        }
    }
}

// The add that made the drives cannot be taken back when their joining the
// cache pool is refused: each size's row says it was created and did not
// join, and the command fails.
TEST(RaidJudgedFirst, DrivesMadeThatDidNotJoinThePoolSaySo) {
    const std::string notInPool = " 255 Created; Could not associate VD to cache pool";
    struct Case {
        std::string command;
        std::vector<std::string> rows;  // "<VD> <ErrCd> <Description>"
        size_t made;
    };
    const std::vector<Case> cases = {
        {"/c0 add vd r0 size=100GB,200GB drives=252:2 cachevd",
         {"100.000 GB" + notInPool, "200.000 GB" + notInPool},
         2},
        {"/c0 add vd r0 size=100GB drives=252:2 cachevd", {"100.000 GB" + notInPool}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        e2e::SimHost host(fixture("addvd/ssd_cache.json"));
        ASSERT_EQ(host.run({"/c0", "add", "vd", "cc", "r1", "drives=252:4,5"}).exitCode, 0);
        const size_t before = host.state()["controllers"][0]["virtualDrives"].size();
        host.faults(json::array({{{"opcode", "0x03100100"}, {"status", "0x8017"}}}));
        const e2e::RunResult r = host.run(e2e::withJ(words(c.command)));
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = e2e::cmdStatusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        std::vector<std::string> rows;
        for (const json& row : status.value("Detailed Status", json::array()))
            rows.push_back(row.value("VD", "") + " " + std::to_string(row.value("ErrCd", 0)) + " " +
                           row.value("Description", ""));
        EXPECT_EQ(rows, c.rows) << r.out;
        EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"].size(), before + c.made);
    }
}
