// The enclosures and drives of the IT adapter /c2: enclosure show and show
// all, drive show and show all, enclosure time, and their refusals, on the
// built-in IT host against golden files (text and J); then the enclosure
// fixtures: a dual-path enclosure folded into one, a PCIe switch, slots
// numbered from 4, two secondary subenclosures and a failing enclosure. The
// host clock stands still under libfaketime.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::ordered_json;

const char* const kNow = "2026-03-14 15:09:26";
const unsigned long long kNowSeconds = 1773500966ULL;  // kNow in UTC

struct EnclRun {
    e2e::RunResult result;
    std::string simDir;
};

EnclRun runOn(const std::vector<std::string>& args, const std::string& host = "default-host",
              const json& faults = json()) {
    EnclRun run;
    run.simDir = e2e::makeTempDir();
    if (!faults.is_null())
        std::ofstream(run.simDir + "/hvk-faults.json") << faults.dump();
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = run.simDir;
    options.env["TOVRANE_SIM_SCENARIO"] = std::string(TOVRANE_FIXTURES) + "/hvk/" + host + ".json";
    options.env["TZ"] = "UTC";
    options.wrapper = e2e::clockStoppedAt(kNow);
    options.workDir = e2e::makeTempDir();
    options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
    run.result = e2e::run(args, options);
    return run;
}

json oneBlock(const e2e::RunResult& r) {
    nlohmann::json checked;
    EXPECT_ONE_JSON(r, checked);
    const json doc = json::parse(e2e::payload(r.out), nullptr, false);
    if (!doc.is_object() || !doc.contains("Controllers") || doc["Controllers"].size() != 1) {
        ADD_FAILURE() << "not one result block:\n" << r.out;
        return json::object();
    }
    return doc["Controllers"][0];
}

// The printed status agrees with the exit code.
void expectHonestExit(const e2e::RunResult& r, const json& block) {
    if (block["Command Status"].value("Status", "") == "Success")
        EXPECT_EQ(r.exitCode, 0) << r.out;
    else
        EXPECT_NE(r.exitCode, 0) << r.out;
}

std::vector<std::string> split(const std::string& command) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < command.size()) {
        const size_t end = command.find(' ', at);
        words.push_back(command.substr(at, end - at));
        at = end == std::string::npos ? command.size() : end + 1;
    }
    return words;
}

struct GoldenCase {
    const char* command;
    const char* golden;  // the stem under golden/hba
    int exitCode;
};

// The built-in IT host: enclosure 0 (8 slots, 7 drives) and the SATA drive
// in slot 8 on an adapter phy.
const GoldenCase kGoldenCases[] = {
    {"/c2/eall show", "encl_eall_show", 0},
    {"/c2/eall show all", "encl_eall_show_all", 0},
    {"/c2/e0,9 show all", "encl_e0_9_show_all", 255},
    {"/c2/eall show status", "encl_show_status", 255},
    {"/c2/e0 show phyerrorcounters", "encl_show_phyerrorcounters", 255},
    {"/c2/e9 show", "encl_e9_not_found", 255},
    {"/c2/eall set time=systemtime", "encl_eall_set_time", 0},
    {"/c2/e0 set time=systemtime", "encl_e0_set_time", 0},
    {"/c2/e9 set time=systemtime", "encl_e9_set_time", 255},
    {"/c2/eall/sall show", "drive_eall_sall_show", 0},
    {"/c2/e0/s0-3 show all", "drive_e0_s0-3_show_all", 0},
    {"/c2/s8 show", "drive_s8_show", 0},
    {"/c2/e0/s7 show", "drive_e0_s7_not_found", 255},
    {"/c2/s8 show poh", "drive_show_poh", 255},
};

TEST(HbaEncl, ShowsAndClockMatchTheirGoldenFiles) {
    for (const GoldenCase& c : kGoldenCases) {
        for (bool asJson : {false, true}) {
            std::vector<std::string> args = split(c.command);
            if (asJson)
                args.push_back("J");
            const std::string golden =
                std::string("hba/") + c.golden + (asJson ? "_J.txt" : ".txt");
            SCOPED_TRACE(golden);
            const EnclRun run = runOn(args);
            EXPECT_XML_OK(run.result);
            EXPECT_EQ(run.result.exitCode, c.exitCode) << run.result.out;
            if (asJson)
                expectHonestExit(run.result, oneBlock(run.result));
            EXPECT_GOLDEN(golden, e2e::hostNeutral(run.result));
        }
    }
}

// The built-in enclosure is managed by its expander's own SES processor
// (enclosure page 0's management mode 4): an enclosure, not a bare
// backplane, with that processor's PSoC version.
// The same on the host without any scenario and on its fixture.
TEST(HbaEncl, TheBuiltInEnclosureHasItsOwnProcessor) {
    for (const bool builtIn : {true, false}) {
        SCOPED_TRACE(builtIn ? "built-in host" : "default-host.json");
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = e2e::makeTempDir();
        if (!builtIn)
            options.env["TOVRANE_SIM_SCENARIO"] = std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json";
        const e2e::RunResult r = e2e::run({"/c2/eall", "show", "all", "J"}, options);
        const json info = oneBlock(r)["Response Data"]["Enclosure /c2/e0 "]["Information"];
        EXPECT_EQ(info.value("Device Type", ""), "Enclosure") << r.out;
        EXPECT_TRUE(info.contains("PSOC Version")) << r.out;
    }
}

// What the enclosure keeps is the clock in whole seconds times 1000.
TEST(HbaEncl, TheEnclosureKeepsTheClockInMilliseconds) {
    for (const char* target : {"/c2/e0", "/c2/eall"}) {
        SCOPED_TRACE(target);
        const EnclRun run = runOn({target, "set", "time=systemtime", "J"});
        const json block = oneBlock(run.result);
        ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
        EXPECT_EQ(block["Response Data"]["Properties"][0]["Value"], "2026/03/14 15:09:26");
        std::ifstream in(run.simDir + "/hvk-state.json");
        const nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(state.is_object());
        EXPECT_EQ(state["adapters"][0]["targets"]["0x0012"]["timestamp"], kNowSeconds * 1000);
        // One SET TIMESTAMP, to the enclosure device.
        int sent = 0;
        std::ifstream lines(run.simDir + "/hvk-transcript.jsonl");
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json r = nlohmann::json::parse(line, nullptr, false);
            if (r.is_object() && r.value("opcode", "") == "0xA4") {
                ++sent;
                EXPECT_EQ(r.value("devHandle", ""), "0x0012");
                EXPECT_EQ(r.value("dataOut", 0), 12);
                EXPECT_EQ(r.value("cdb", ""), "a40f000000000000000c0000");
            }
        }
        EXPECT_EQ(sent, 1);
    }
}

// A list naming an enclosure that is not there sets no clock: the one that
// is there says it was left as it was.
TEST(HbaEncl, AListWithAnEnclosureThatIsNotThereSetsNoClock) {
    for (const char* target : {"/c2/e0,9", "/c2/e9,0"}) {
        SCOPED_TRACE(target);
        const EnclRun run = runOn({target, "set", "time=systemtime", "J"});
        const json block = oneBlock(run.result);
        EXPECT_EQ(run.result.exitCode, 255) << run.result.out;
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
        EXPECT_FALSE(block.value("Response Data", json::object()).contains("Properties"));
        nlohmann::json messages = nlohmann::json::object();
        for (const json& row : block["Command Status"]["Detailed Status"])
            messages[std::to_string(row.value("EID", -1))] = row.value("ErrMsg", "");
        EXPECT_EQ(messages, nlohmann::json({{"0", "Not changed: another enclosure is refused."},
                                            {"9", "Enclosure  not found"}}));
        std::ifstream in(run.simDir + "/hvk-state.json");
        const nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(state.is_object());
        EXPECT_FALSE(state["adapters"][0]["targets"]["0x0012"].contains("timestamp"));
        std::ifstream lines(run.simDir + "/hvk-transcript.jsonl");
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.find("\"opcode\":\"0xA4\""), std::string::npos) << line;
    }
}

json enclSection(const e2e::RunResult& r, int eid) {
    const json block = oneBlock(r);
    const std::string key = "Enclosure /c2/e" + std::to_string(eid) + " ";
    return block.value("Response Data", json::object()).value(key, json::object());
}

TEST(HbaEncl, DualPathEnclosureIsShownOnceWithBothHalves) {
    const EnclRun all = runOn({"/c2/eall", "show", "J"}, "encl-dualpath");
    const json rows = oneBlock(all.result)["Response Data"]["Properties"];
    ASSERT_EQ(rows.size(), 1u) << all.result.out;
    EXPECT_EQ(rows[0]["EID"], 0);
    // Half A reaches slots 0 and 1, half B slots 0 and 2: one count each.
    EXPECT_EQ(rows[0]["PD"], 2);

    const EnclRun kept = runOn({"/c2/e0", "show", "all", "J"}, "encl-dualpath");
    const json section = enclSection(kept.result, 0);
    EXPECT_EQ(section["Information"]["Partner Device ID"], 2) << kept.result.out;
    EXPECT_EQ(section["Properties"][0]["PD"], 2);
    EXPECT_EQ(section["EnclSasAddress"].size(), 2u);

    const EnclRun partner = runOn({"/c2/e2", "show", "all", "J"}, "encl-dualpath");
    const json block = oneBlock(partner.result);
    EXPECT_NE(partner.result.exitCode, 0);
    EXPECT_EQ(block["Command Status"]["Detailed Status"][0]["ErrMsg"], "Enclosure  not found");
    EXPECT_EQ(block["Command Status"]["Detailed Status"][0]["EID"], 2);
}

// Each fixture's enclosures by EID: slots, drives and the state shown.
TEST(HbaEncl, FixtureEnclosuresShowTheirSlotsAndDrives) {
    struct Row {
        int eid, slots, pd;
        const char* state;
    };
    struct Case {
        const char* host;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"encl-pcie-switch", {{0, 8, 7, "OK"}, {10, 4, 2, "OK"}}},
        {"encl-slots4", {{0, 24, 3, "OK"}}},
        {"encl-two-secondary", {{0, 8, 7, "OK"}}},
        {"encl-failing", {{0, 8, 7, "OK"}}},
        // One drive seen through both halves.
        {"dualpath", {{0, 8, 1, "OK"}}},
        {"zoned", {{0, 8, 7, "OK"}}},
        // The cache keeps 256 devices: the last enclosure lists what is left.
        {"many-devices", {{0, 75, 75, "OK"}, {76, 75, 75, "OK"}, {152, 75, 75, "OK"},
                          {228, 75, 27, "OK"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const EnclRun run = runOn({"/c2/eall", "show", "J"}, c.host);
        const json block = oneBlock(run.result);
        expectHonestExit(run.result, block);
        const json rows = block["Response Data"]["Properties"];
        ASSERT_EQ(rows.size(), c.rows.size()) << run.result.out;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]["EID"], c.rows[i].eid);
            EXPECT_EQ(rows[i]["Slots"], c.rows[i].slots);
            EXPECT_EQ(rows[i]["PD"], c.rows[i].pd);
            EXPECT_EQ(rows[i]["State"], c.rows[i].state);
        }
    }
}

// The hosts of several enclosure processors answer every enclosure form,
// and a slot of an enclosure that is not there says so.
TEST(HbaEncl, EveryFormAnswersOnHostsOfSeveralProcessors) {
    for (const char* host : {"dualpath", "zoned", "many-devices"}) {
        for (const char* command : {"/c2/eall show", "/c2/e0 show", "/c2/e0 show all",
                                    "/c2 show all"}) {
            SCOPED_TRACE(std::string(host) + ": " + command);
            std::vector<std::string> args = split(command);
            args.push_back("J");
            const EnclRun run = runOn(args, host);
            const json block = oneBlock(run.result);
            EXPECT_EQ(block["Command Status"]["Status"], "Success") << run.result.out;
            EXPECT_EQ(run.result.exitCode, 0);
        }
        SCOPED_TRACE(host);
        const EnclRun slot = runOn({"/c2/e1/s0", "show", "J"}, host);
        const json status = oneBlock(slot.result)["Command Status"];
        EXPECT_NE(slot.result.exitCode, 0);
        EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], "Enclosure 1 not found")
            << slot.result.out;
    }
}

// An enclosure processor that answers none of its pages fails its own row;
// the other enclosures are shown, and the command fails with that row, in
// the enclosure report and in the controller's whole report.
TEST(HbaEncl, AnEnclosureThatCannotBeReadFailsOnlyItsRow) {
    const json faults = json::parse(
        R"([{"kind":"mpi","function":"0x00","devHandle":"0x005F","opcode":"0x1C",)"
        R"("sense":"05/24/00"}])");
    const EnclRun run = runOn({"/c2/eall", "show", "J"}, "many-devices", faults);
    const json block = oneBlock(run.result);
    EXPECT_EQ(block["Command Status"]["Status"], "Failure") << run.result.out;
    EXPECT_NE(run.result.exitCode, 0);
    const json failed = block["Command Status"]["Detailed Status"];
    ASSERT_EQ(failed.size(), 1u) << run.result.out;
    EXPECT_EQ(failed[0]["EID"], 76);
    EXPECT_EQ(failed[0]["ErrMsg"], "Failed to get enclosure information");
    std::vector<int> shown;
    for (const json& row : block["Response Data"]["Properties"])
        shown.push_back(row["EID"].get<int>());
    EXPECT_EQ(shown, (std::vector<int>{0, 152, 228}));

    // The controller's whole report shows the others and fails for it.
    const EnclRun all = runOn({"/c2", "show", "all", "J"}, "many-devices", faults);
    const json report = oneBlock(all.result);
    EXPECT_EQ(report["Command Status"]["Status"], "Failure") << all.result.out;
    EXPECT_NE(all.result.exitCode, 0);
    EXPECT_EQ(report["Command Status"]["Detailed Status"][0]["ErrMsg"],
              "Failed to get Enclosure Info");
    std::vector<int> listed;
    for (const json& row : report["Response Data"]["Enclosure Information"])
        listed.push_back(row["EID"].get<int>());
    EXPECT_EQ(listed, (std::vector<int>{0, 152, 228}));
}

// The PCIe switch: its own section and NVMe drives in its slots.
TEST(HbaEncl, PcieSwitchHoldsItsNvmeDrives) {
    const EnclRun section = runOn({"/c2/e10", "show", "all", "J"}, "encl-pcie-switch");
    const json info = enclSection(section.result, 10)["Information"];
    EXPECT_EQ(info["Enclosure Type"], "SES") << section.result.out;
    EXPECT_FALSE(info.contains("PSOC Version"));  // a switch has no expander PSoC

    const EnclRun drives = runOn({"/c2/e10/sall", "show", "J"}, "encl-pcie-switch");
    const json rows = oneBlock(drives.result)["Response Data"]["Drive Information"];
    ASSERT_EQ(rows.size(), 2u) << drives.result.out;
    EXPECT_EQ(rows[0]["EID:Slt"], "10:0");
    EXPECT_EQ(rows[1]["EID:Slt"], "10:1");
    EXPECT_EQ(rows[0]["Intf"], "NVMe");
}

// Slots numbered from 4: the drives keep their own slot numbers.
TEST(HbaEncl, SlotsFromFourKeepTheirNumbers) {
    const EnclRun run = runOn({"/c2/e0/sall", "show", "J"}, "encl-slots4");
    const json rows = oneBlock(run.result)["Response Data"]["Drive Information"];
    std::vector<std::string> names;
    for (const json& r : rows)
        names.push_back(r.value("EID:Slt", ""));
    EXPECT_EQ(names, (std::vector<std::string>{"0:4", "0:5", "0:27", "0:30"})) << run.result.out;
}

}  // namespace
