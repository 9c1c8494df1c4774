// The full controller report (/cx show zebLog) run against simulated hosts
// under a stopped clock: the whole text on the built-in host and on a host
// with drives, virtual drives and a battery, the logfile form, a host
// without the host-hardware report command, and failing reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char kNow[] = "2024-06-03 14:25:07";
const char kZone[] = "Europe/Berlin";

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/zeblog/" + name;
}

e2e::FreshHost hostAt(const std::string& scenario, const json& faults = json()) {
    return {scenario, faults, kZone, e2e::clockStoppedAt(kNow)};
}

// The report with the running kernel's version text left out: it is the
// test machine's, not the report's.
std::string reportText(const e2e::RunResult& r) {
    static const std::regex os("(Operating (System|Version): +)[^\n]*");
    return std::regex_replace(e2e::hostIndependentPayload(r.out), os, "$1<kernel>");
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ZebLog, BuiltInHostReportIsTheGoldenText) {
    const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "zebLog"}, hostAt(""));
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GOLDEN("zeblog/c0_builtin.txt", reportText(r));
}

TEST(ZebLog, DrivesVdsAndBatteryReportIsTheGoldenText) {
    std::string simDir;
    const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "zebLog"},
                                            hostAt(fixture("drives_vds_battery.json")), &simDir);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GOLDEN("zeblog/c0_drives_vds_battery.txt", reportText(r));

    // Each disk's defect lists are read from that disk: drive 300 is not
    // drive 44, whose id is its low byte.
    std::vector<std::pair<long, std::string>> defectReads;
    for (const json& line : e2e::transcript(simDir)) {
        if (line.value("cdb", std::string()).rfind("37", 0) == 0)
            defectReads.emplace_back(line.value("target", -1L), line["cdb"].get<std::string>());
    }
    // In the firmware's list order; the SATA drive 8 has no primary list,
    // so its grown list is not asked for.
    const std::vector<std::pair<long, std::string>> expected = {
        {5, "37001500000000000400"},   {5, "37000d00000000000400"},
        {6, "37001500000000000400"},   {6, "37000d00000000000400"},
        {7, "37001500000000000400"},   {7, "37000d00000000000400"},
        {8, "37001500000000000400"},   {44, "37001500000000000400"},
        {44, "37000d00000000000400"},  {300, "37001500000000000400"},
        {300, "37000d00000000000400"}};
    EXPECT_EQ(defectReads, expected);
}

TEST(ZebLog, LogfileOptionWritesTheReportToTheFile) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Case> cases = {
        {{"/c0", "show", "zebLog", "logfile=report.log"}, "report.log"},
        {{"/c0", "show", "zebLog", "logfile"}, "Velsas.log"},
    };
    const e2e::RunResult screen = e2e::runOnHost({"/c0", "show", "zebLog"}, hostAt(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const e2e::RunResult r = e2e::runOnHost(c.args, hostAt(""));
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(r.files.count(c.file), 1u) << r.out;
        const std::string& text = r.files.at(c.file);
        // The whole report goes to the file, the screen keeps none of it.
        EXPECT_NE(text.find("SAS RAID Management Tool Command Line Utilities"), std::string::npos);
        EXPECT_NE(text.find("Device Information"), std::string::npos);
        EXPECT_NE(text.find("NVRAM Event History"), std::string::npos);
        EXPECT_NE(text.find("Firmware Term Log Information on controller 0:"), std::string::npos);
        EXPECT_EQ(r.out.find("Device Information"), std::string::npos) << r.out;
        EXPECT_NE(e2e::payload(screen.out).find("Device Information"), std::string::npos);
    }
}

TEST(ZebLog, HostWithoutTheHardwareReportCommandLeavesItsLinesOut) {
    // A copy of the tool whose built-in command path names a file that is
    // not there: the memory and processor lines are left out, nothing else.
    const std::string dir = e2e::makeTempDir();
    const fs::path bin(TOVRANE_BIN);
    std::string image = readAll(bin.string());
    const std::string standIn = (bin.parent_path() / "sim" / "hvcmd").string();
    size_t at = image.find(standIn);
    ASSERT_NE(at, std::string::npos) << "the test build runs the stand-in at " << standIn;
    for (; at != std::string::npos; at = image.find(standIn, at + 1))
        image[at + standIn.size() - 1] = 'X';
    const fs::path copy = fs::path(dir) / "tovrane";
    std::ofstream(copy, std::ios::binary) << image;
    fs::permissions(copy, fs::perms::owner_all);
    for (const fs::directory_entry& e : fs::directory_iterator(bin.parent_path())) {
        if (e.path().filename().string().rfind("libcorbelix", 0) == 0)
            fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
    }
    e2e::FreshHost host = hostAt("");
    host.clock.insert(host.clock.end(), {"sh", "-c", "shift; exec \"$0\" \"$@\"", copy.string()});

    const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "zebLog"}, host);
    const e2e::RunResult full = e2e::runOnHost({"/c0", "show", "zebLog"}, hostAt(""));
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = reportText(r);
    EXPECT_EQ(text.find("Physical Memory:"), std::string::npos) << text;
    EXPECT_EQ(text.find("Processor:"), std::string::npos) << text;
    std::string expected = reportText(full);
    expected = std::regex_replace(expected, std::regex("Physical Memory: +[^\n]*\n"), "");
    expected = std::regex_replace(expected, std::regex("Processor: +[^\n]*"), "");
    EXPECT_EQ(text, expected);
}

TEST(ZebLog, HardwareReportWithoutAProcessorLineShowsAnEmptyValue) {
    std::string simDir = e2e::makeTempDir();
    std::ofstream(simDir + "/hosthardware.txt") << "(host.HardwareInfo) {\n"
                                                   "   memorySize = 34359738368,\n"
                                                   "}\n";
    e2e::RunOptions options;
    options.env = {{"TOVRANE_SIM_DIR", simDir}, {"TZ", kZone}};
    options.wrapper = e2e::clockStoppedAt(kNow);
    const e2e::RunResult r = e2e::run({"/c0", "show", "zebLog"}, options);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = e2e::payload(r.out);
    EXPECT_NE(text.find("Physical Memory:    34359738368 KB\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nProcessor:          \n"), std::string::npos) << text;
}

TEST(ZebLog, FailingReadsEndTheReportWhereTheyHappen) {
    struct Case {
        const char* name;
        json fault;
        int exitCode;
        const char* lastText;   // printed before the failure
        const char* notShown;   // what the failure keeps out ("" for nothing)
        const char* status;     // the result block's status
    };
    const std::vector<Case> cases = {
        // The controller information (the report's own read asks again what
        // the controller checks read): nothing of the report, one failure.
        {"controller information", {{"opcode", "0x01010000"}, {"status", 3}}, 3,
         "Failed to get controller information (status 0x3).", "SAS RAID Management Tool",
         "Failure"},
        // The second drive's information ends the report there.
        {"drive information", {{"opcode", "0x02020000"}, {"mbox", "0900"}, {"status", 12}}, 12,
         "Device Information", "# of Logical Drives", "Failure"},
        // The event log: the report stops after the virtual drives, the
        // library's status whole (0x8100 is no success).
        {"event list", {{"opcode", "0x01040300"}, {"status", 0x8100}}, 255,
         "EVENT DETAILS", "Online History", "Failure"},
        // The terminal log: its error line, and the report goes on.
        {"terminal log", {{"opcode", "0x01090200"}, {"status", 3}}, 0,
         "Error reading firmware term log data.", "", "Success"},
        // No energy-pack status: "No Battery" and no details.
        {"energy pack", {{"opcode", "0x05010000"}, {"status", 12}}, 0,
         "BBU Battery Type:                             No Battery", "BBU Voltage:", "Success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "zebLog"},
                                                hostAt("", json::array({c.fault})));
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const std::string text = e2e::payload(r.out);
        EXPECT_NE(text.find(c.lastText), std::string::npos) << text;
        if (*c.notShown) {
            EXPECT_EQ(text.find(c.notShown), std::string::npos) << text;
        }
        EXPECT_NE(text.find(std::string("Status = ") + c.status), std::string::npos) << text;
    }
}
