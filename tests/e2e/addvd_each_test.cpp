// The per-drive forms of add vd on the simulated host: "each r0" makes one
// RAID-0 virtual drive per drive, "add jbod" one JBOD per drive. Each drive
// has its own row; a drive that fails does not stop the others and makes the
// command fail; a command refused before anything is sent leaves the state
// exactly as it was.
#include <gtest/gtest.h>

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

TEST(AddVdEach, OneDriveInUseFailsTheCommandAndTheOthersAreMade) {
    e2e::SimHost host;
    const e2e::RunResult r =
        host.run({"/c0", "add", "vd", "each", "r0", "drives=252:9,252:0,252:10", "J"});
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json status = commandStatus(r);
    EXPECT_EQ(status["Status"], "Failure");
    EXPECT_EQ(status["Description"], "Add VD Failed.");
    const std::vector<json> rows = detailedRows(status);
    ASSERT_EQ(rows.size(), 3u) << status.dump(1);
    EXPECT_EQ(rows[0]["Drive"], "252:9");
    EXPECT_EQ(rows[0]["Status"], "Success");
    EXPECT_EQ(rows[0]["Description"], "Add VD");
    EXPECT_EQ(rows[1]["Drive"], "252:0");
    EXPECT_EQ(rows[1]["Status"], "Failed");
    EXPECT_EQ(rows[1]["Description"], "Not Configurable");
    EXPECT_EQ(rows[2]["Drive"], "252:10");
    EXPECT_EQ(rows[2]["Status"], "Success");

    // Two one-drive RAID 0 groups after the two the host had.
    const json ctrl = host.state()["controllers"][0];
    EXPECT_EQ(groupsFrom(ctrl, 2), (std::vector<std::vector<int>>{{18}, {19}}));
    for (size_t g : {2u, 3u})
        EXPECT_EQ(ctrl["diskGroups"][g]["raid"], "0");
    ASSERT_EQ(ctrl["virtualDrives"].size(), 4u);

    // The reports show them: the summary counts four virtual drives and the
    // list has a RAID0 row for each new one.
    const e2e::RunResult show = host.run({"/c0", "show"});
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_NE(show.out.find("Virtual Drives = 4"), std::string::npos) << show.out;
    const e2e::RunResult list = host.run({"/c0/vall", "show", "J"});
    json block;
    FIRST_JSON_BLOCK(list, block);
    const json& vds = block["Response Data"]["Virtual Drives"];
    ASSERT_EQ(vds.size(), 4u) << block.dump(1);
    EXPECT_EQ(vds[2]["DG/VD"], "2/2");
    EXPECT_EQ(vds[2]["TYPE"], "RAID0");
    EXPECT_EQ(vds[3]["DG/VD"], "3/3");
    EXPECT_EQ(vds[3]["TYPE"], "RAID0");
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
