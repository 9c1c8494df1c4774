// The per-drive forms of add vd on the simulated host: "each r0" makes one
// RAID-0 virtual drive per drive, "add jbod" one JBOD per drive. Each drive
// has its own row; a drive that fails does not stop the others and makes the
// command fail; a command refused before anything is sent leaves the state
// exactly as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/addvd_runs.h"

namespace {

using nlohmann::json;
using namespace addvdruns;

std::vector<json> detailedRows(const json& status) {
    std::vector<json> rows;
    if (status.contains("Detailed Status"))
        for (const json& row : status["Detailed Status"])
            rows.push_back(row);
    return rows;
}

// The drives (device ids) of each disk group past the first `from`.
std::vector<std::vector<int>> groupsFrom(const json& ctrl, size_t from) {
    std::vector<std::vector<int>> out;
    const json& groups = ctrl["diskGroups"];
    for (size_t g = from; g < groups.size(); ++g) {
        std::vector<int> drives;
        for (const json& span : groups[g]["spans"])
            for (const json& d : span)
                drives.push_back(d.get<int>());
        out.push_back(drives);
    }
    return out;
}

}  // namespace

// The rows of one drive that failed among drives that were made, in text and
// with J.
TEST(AddVdEach, ResultRowsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        std::vector<std::string> args;
        const char* scenario;
        int exitCode;
    };
    const Case cases[] = {
        {"each_r0_one_in_use",
         {"/c0", "add", "vd", "each", "r0", "drives=252:9,252:0,252:10"},
         "",
         255},
        {"each_r0_limit_reached", {"/c0", "add", "vd", "each", "r0"}, "each_room_for_one", 255},
        {"jbod_one_in_use", {"/c0", "add", "jbod", "drives=252:0,252:11"}, "", 255},
        {"jbod_refused_by_firmware", {"/c1", "add", "jbod", "drives=0,1"}, "", 255},
    };
    for (const Case& c : cases) {
        const std::string scenario = *c.scenario ? fixture(c.scenario) : std::string();
        e2e::expectGoldenRuns(std::string("addvd_each/") + c.golden, c.args, scenario, c.exitCode);
    }
}

// A drive that what was read shows in use refuses the whole command before
// the first add: no drive of it is made a virtual drive.
TEST(AddVdEach, OneDriveInUseRefusesTheCommandWithNothingMade) {
    e2e::SimHost host;
    ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
    const json before = host.state()["controllers"][0];
    const e2e::RunResult r =
        host.run({"/c0", "add", "vd", "each", "r0", "drives=252:9,252:0,252:10", "J"});
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json status = commandStatus(r);
    EXPECT_EQ(status["Status"], "Failure");
    EXPECT_EQ(status["Description"], "Add VD Failed.");
    const std::vector<json> rows = detailedRows(status);
    ASSERT_EQ(rows.size(), 3u) << status.dump(1);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"252:9", "Not changed: another drive is refused."},
        {"252:0", "Not Configurable"},
        {"252:10", "Not changed: another drive is refused."}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rows[i]["Drive"], want[i].first);
        EXPECT_EQ(rows[i]["Status"], "Failed");
        EXPECT_EQ(rows[i]["Description"], want[i].second);
    }
    EXPECT_EQ(addvdruns::requestsOf(host, addvdruns::kCfgAdd), 0);
    const json after = host.state()["controllers"][0];
    EXPECT_EQ(after["virtualDrives"], before["virtualDrives"]);
    EXPECT_EQ(after["diskGroups"], before["diskGroups"]);

    // The reports agree: the host keeps its two virtual drives.
    const e2e::RunResult show = host.run({"/c0", "show"});
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_NE(show.out.find("Virtual Drives = 2"), std::string::npos) << show.out;
}

TEST(AddVdEach, CreatesOneVolumePerDrive) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* scenario;
        const char* description;
        std::vector<std::vector<int>> groups;  // the new disk groups' drives
        std::vector<std::string> names;        // the new virtual drives' names
        bool epd;                              // the new volumes are EPD/JBOD volumes
    };
    const Case cases[] = {
        {"each r0 with names",
         {"/c0", "add", "vd", "each", "r0", "name=a,b,c", "drives=252:9-11"},
         "",
         "Add VD Succeeded.",
         {{18}, {19}, {20}},
         {"a", "b", "c"},
         false},
        {"each r0 on every unconfigured drive",
         {"/c0", "add", "vd", "each", "r0"},
         "three_free_drives",
         "Add VD Succeeded.",
         {{4}, {5}, {6}},
         {"", "", ""},
         false},
        {"each r0 with the all value",
         {"/c0", "add", "vd", "each", "r0", "drives=all"},
         "three_free_drives",
         "Add VD Succeeded.",
         {{4}, {5}, {6}},
         {"", "", ""},
         false},
        {"jbod on named drives",
         {"/c0", "add", "jbod", "drives=252:9,252:10"},
         "",
         "Add JBOD Succeeded.",
         {{18}, {19}},
         {"", ""},
         true},
        // Without a list the spare, which cannot be made one, is passed over.
        {"jbod on every unconfigured drive",
         {"/c0", "add", "jbod"},
         "",
         "Add JBOD Succeeded.",
         {{11}, {16}, {17}, {18}, {19}, {20}},
         {"", "", "", "", "", ""},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        e2e::SimHost host(*c.scenario ? fixture(c.scenario) : std::string());
        const e2e::RunResult before = host.run({"/c0", "show"});
        ASSERT_EQ(before.exitCode, 0);
        const size_t groupsBefore = host.state()["controllers"][0]["diskGroups"].size();
        const size_t vdsBefore = host.state()["controllers"][0]["virtualDrives"].size();

        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json status = commandStatus(r);
        EXPECT_EQ(status["Status"], "Success");
        EXPECT_EQ(status["Description"], c.description);
        // Rows are shown only when something failed.
        EXPECT_FALSE(status.contains("Detailed Status")) << status.dump(1);

        const json ctrl = host.state()["controllers"][0];
        EXPECT_EQ(groupsFrom(ctrl, groupsBefore), c.groups);
        const json& vds = ctrl["virtualDrives"];
        ASSERT_EQ(vds.size(), vdsBefore + c.groups.size());
        for (size_t i = 0; i < c.groups.size(); ++i) {
            const json& vd = vds[vdsBefore + i];
            EXPECT_EQ(vd["diskGroup"].get<size_t>(), groupsBefore + i);
            EXPECT_EQ(vd.value("name", ""), c.names[i]);
            EXPECT_EQ(vd.value("epd", false), c.epd);
        }

        const e2e::RunResult show = host.run({"/c0", "show"});
        EXPECT_EQ(show.exitCode, 0);
        if (c.epd) {
            EXPECT_NE(show.out.find("JBOD"), std::string::npos) << show.out;
        } else {
            EXPECT_NE(
                show.out.find("Virtual Drives = " + std::to_string(vdsBefore + c.groups.size())),
                std::string::npos)
                << show.out;
        }
    }
}

// Refused before anything is sent, or refused by the firmware for every
// drive: a non-zero exit, the refusal's text and the state file unchanged.
TEST(AddVdEach, RefusalsLeaveTheHostAsItWas) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* scenario;
        const char* description;
        std::vector<std::string> rowTexts;  // "Description" of each row, in order
    };
    const Case cases[] = {
        {"an unknown drive among good ones",
         {"/c0", "add", "vd", "each", "r0", "drives=252:9,252:99"},
         "",
         "Invalid PDs specified",
         {"252:99 not found"}},
        {"jbod of an unknown drive",
         {"/c0", "add", "jbod", "drives=252:9,252:98"},
         "",
         "Invalid PDs specified",
         {"252:98 not found"}},
        {"each with another RAID level",
         {"/c0", "add", "vd", "each", "r5", "drives=252:9"},
         "",
         "Invalid attributes specified with option 'each'",
         {}},
        {"each r0 on drives that are all in use",
         {"/c0", "add", "vd", "each", "r0", "drives=252:0,252:1"},
         "",
         "Add VD Failed.",
         {"Not Configurable", "Not Configurable"}},
        {"each r0 when no virtual drive may be added",
         {"/c0", "add", "vd", "each", "r0"},
         "vd_limit_reached",
         "Configuration not allowed",
         {}},
        {"jbod the controller does not allow",
         {"/c1", "add", "jbod", "drives=0,1"},
         "",
         "Add JBOD Failed.",
         {"device state doesn't support requested command",
          "device state doesn't support requested command"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        e2e::SimHost host(*c.scenario ? fixture(c.scenario) : std::string());
        ASSERT_EQ(host.run({c.args[0], "show"}).exitCode, 0);
        const std::string before = host.stateText();
        const int addsBefore = requestsOf(host, kCfgAdd);

        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = commandStatus(r);
        EXPECT_EQ(status["Status"], "Failure");
        EXPECT_EQ(status["Description"], c.description);
        std::vector<std::string> texts;
        for (const json& row : detailedRows(status))
            texts.push_back(row.value("Description", ""));
        EXPECT_EQ(texts, c.rowTexts) << status.dump(1);
        EXPECT_EQ(host.stateText(), before);
        EXPECT_EQ(requestsOf(host, kCfgAdd), addsBefore);

        // The same refusal in text ends the same way.
        const e2e::RunResult text = host.run(c.args);
        EXPECT_XML_OK(text);
        EXPECT_EQ(text.exitCode, r.exitCode);
        EXPECT_NE(e2e::payload(text.out).find(std::string("Description = ") + c.description),
                  std::string::npos)
            << text.out;
    }
}

// A drive of the list that the controller does not have stops the whole
// command before any drive is touched, even when it comes last.
TEST(AddVdEach, NothingIsSentForAListWithAnUnknownDrive) {
    e2e::SimHost host;
    const e2e::RunResult r = host.run({"/c0", "add", "jbod", "drives=252:9,252:10,252:97"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(requestsOf(host, kMakeEpd), 0);
    EXPECT_EQ(requestsOf(host, kCfgAdd), 0);
}

// An unconfigured drive whose record cannot be read is never passed over:
// "each" over every drive fails before its first add, naming the drive and
// the read, where it once made a volume of each other drive.
TEST(AddVdEach, ADriveThatCannotBeReadFailsTheCommandBeforeAnyAdd) {
    e2e::SimHost host(std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json");
    ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
    const std::string before = host.stateText();
    // Device 16 is the unconfigured 252:7.
    host.faults(json::parse(
        R"([{"opcode":"0x02020000","mbox":"10","call":1,"times":1000000,"status":3}])"));
    for (bool j : {true, false}) {
        SCOPED_TRACE(j ? "J" : "text");
        std::vector<std::string> args = {"/c0", "add", "vd", "each", "r0"};
        if (j)
            args.push_back("J");
        const e2e::RunResult r = host.run(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        const std::string description =
            "/c0/e252/s7: Failed to read the drive's information (status 3)";
        if (j) {
            const json status = commandStatus(r);
            EXPECT_EQ(status["Status"], "Failure");
            EXPECT_EQ(status["Description"], description);
        } else {
            EXPECT_NE(e2e::payload(r.out).find("Description = " + description),
                      std::string::npos)
                << r.out;
        }
        EXPECT_EQ(host.stateText(), before);
        EXPECT_EQ(requestsOf(host, kCfgAdd), 0);
    }
}

// Every drive of a per-drive add is placed from the configuration read
// before the first add: a failed read of it makes nothing, and no read of it
// comes between the adds, so no fault leaves a part of the command made.
TEST(AddVdEach, TheConfigurationIsReadOnceBeforeTheFirstAdd) {
    const std::string raidOnly = std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json";
    const char* const kCfgRead = "0x04010000";
    const std::vector<std::string> command = {"/c0", "add", "vd", "each", "r0",
                                              "drives=252:9-10", "J"};
    {
        e2e::SimHost clean(raidOnly);
        ASSERT_EQ(clean.run({"/c0", "show"}).exitCode, 0);
        std::remove((clean.dir() + "/transcript.jsonl").c_str());
        const e2e::RunResult r = clean.run(command);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        int lastRead = -1, firstAdd = -1, at = 0;
        for (const json& request : e2e::transcriptOf(clean.dir())) {
            const std::string opcode = request.value("opcode", "");
            if (opcode == kCfgRead)
                lastRead = at;
            if (opcode == kCfgAdd && firstAdd < 0)
                firstAdd = at;
            ++at;
        }
        EXPECT_EQ(requestsOf(clean, kCfgAdd), 2);
        EXPECT_GE(lastRead, 0);
        EXPECT_LT(lastRead, firstAdd);
    }
    // The record is read in two parts (its header, then the whole): each
    // failing makes nothing; an asking past them is never made.
    struct Case {
        int call;
        bool succeeds;
        size_t vdsAdded;
    };
    const std::vector<Case> cases = {{1, false, 0}, {2, false, 0}, {3, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("configuration read failing at call " + std::to_string(c.call));
        e2e::SimHost host(raidOnly);
        ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
        const size_t vdsBefore = host.state()["controllers"][0]["virtualDrives"].size();
        host.faults(json::array({{{"opcode", kCfgRead}, {"call", c.call}, {"status", 3}}}));
        const e2e::RunResult r = host.run(command);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode == 0, c.succeeds) << r.out;
        EXPECT_EQ(commandStatus(r).value("Status", ""), c.succeeds ? "Success" : "Failure");
        EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"].size(), vdsBefore + c.vdsAdded)
            << r.out;
    }
}
