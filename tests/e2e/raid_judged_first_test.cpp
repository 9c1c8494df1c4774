// RAID commands that change several drives (or build on several steps)
// judge every drive from what was read before the first change: a drive
// that is not there or that what was read refuses fails the command with
// the host as it was and a row for every drive. Judged by the state file and
// by the requests the host served.
#include <gtest/gtest.h>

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
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find(' ', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

// "<Drive> <ErrCd> <ErrMsg>" of every detailed row of a J run.
std::vector<std::string> driveRows(const e2e::RunResult& r) {
    std::vector<std::string> out;
    for (const json& row : e2e::cmdStatusOf(r).value("Detailed Status", json::array()))
        out.push_back(row.value("Drive", "") + " " + std::to_string(row.value("ErrCd", 0)) + " " +
                      row.value("ErrMsg", ""));
    return out;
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
        {"sweep/drive_fw_mode_e_allowed.json", "/c0/e252/s8,9 download src=fw.bin mode=E offline",
         json(),
         {"/c0/e252/s8" + refused,
          "/c0/e252/s9 255 ModeE PD FW Flash is not supported on SATA Drives."}},
        // Slot 30 holds no drive.
        {"raid_only.json", "/c0/e252/s7,30 download src=fw.bin", json(),
         {"/c0/e252/s30 255 Drive not found", "/c0/e252/s7" + refused}},
        // The record of 252:8 (device 17) cannot be read.
        {"raid_only.json", "/c0/e252/s7,8 download src=fw.bin",
         json::array({{{"opcode", "0x02020000"}, {"mbox", "1100"}, {"status", 3}}}),
         {"/c0/e252/s7" + unjudged,
          "/c0/e252/s8 3 Failed to read the drive's information (status 3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        e2e::SimHost host(fixture(c.scenario));
        ASSERT_EQ(host.run({"show"}).exitCode, 0);
        const std::string before = host.stateText();
        if (!c.faults.is_null())
            host.faults(c.faults);
        e2e::RunOptions options;
        options.files["fw.bin"] = testfw::image("0400");
        const e2e::RunResult r = host.runWith(e2e::withJ(words(c.command)), options);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(e2e::cmdStatusOf(r).value("Status", ""), "Failure") << r.out;
        EXPECT_EQ(driveRows(r), c.rows) << r.out;
        EXPECT_EQ(host.stateText(), before);
    }
}

}  // namespace
