// Deleting virtual drives and the whole configuration on the simulated host:
// the result rows, the refusals (an operating system on the drive, a running
// operation, an unknown number) that leave the host as it was, force, the
// disk group and spares a last virtual drive takes with it, and failures the
// firmware reports.
#include <gtest/gtest.h>

#include <functional>

#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

json blockOf(const e2e::RunResult& r) {
    json block;
    FIRST_JSON_BLOCK(r, block);
    return block;
}

// Runs the command with J and hands back its result block.
json runJ(const e2e::SimHost& host, std::vector<std::string> args, int exitCode) {
    args.push_back("J");
    const e2e::RunResult r = host.run(args);
    EXPECT_EQ(r.exitCode, exitCode) << r.out;
    return blockOf(r);
}

// "DG/VD" and name of every virtual drive the controller summary lists.
std::vector<std::string> vdList(const e2e::SimHost& host) {
    const json data = runJ(host, {"/c0", "show"}, 0)["Response Data"];
    std::vector<std::string> out;
    for (const json& row : data.value("VD LIST", json::array()))
        out.push_back(row["DG/VD"].get<std::string>() + " " + row["Name"].get<std::string>());
    return out;
}

// "EID:Slt State DG" of every drive the controller summary lists.
std::vector<std::string> pdList(const e2e::SimHost& host) {
    const json data = runJ(host, {"/c0", "show"}, 0)["Response Data"];
    std::vector<std::string> out;
    for (const json& row : data.value("PD LIST", json::array())) {
        const std::string dg = row["DG"].is_string() ? row["DG"].get<std::string>()
                                                     : std::to_string(row["DG"].get<int>());
        out.push_back(row["EID:Slt"].get<std::string>() + " " + row["State"].get<std::string>() +
                      " " + dg);
    }
    return out;
}

}  // namespace

TEST(DeleteVd, ResultsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        const char* scenario;
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {"one_vd", "", {"/c0/v1", "del"}, 0},
        {"all_vds", "", {"/c0/vall", "del"}, 0},
        {"config", "", {"/c0", "delete", "config"}, 0},
        {"os_refused", "delete/os_partition.json", {"/c0/v0", "del"}, 255},
        {"os_forced", "delete/os_partition.json", {"/c0/v0", "del", "force"}, 0},
        {"list_mixed", "delete/os_partition.json", {"/c0/v0,1,7", "del"}, 255},
        {"running_refused", "delete/running_operations.json", {"/c0/v0,1", "del"}, 255},
        {"config_os_refused", "delete/os_partition.json", {"/c0", "delete", "config"}, 255},
        {"config_forced", "delete/os_partition.json", {"/c0", "delete", "config", "force"}, 0},
        {"nothing_configured", "config/no_virtual_drives_one_spare.json", {"/c0/vall", "del"}, 0},
    };
    for (const Case& c : cases) {
        const std::string scenario = *c.scenario ? fixture(c.scenario) : std::string();
        e2e::expectGoldenRuns(std::string("delete/") + c.golden, c.args, scenario, c.exitCode);
    }
}

// A refused deletion sends no delete and leaves the host byte for byte as it
// was; the row says why.
TEST(DeleteVd, RefusalsLeaveTheHostAsItWas) {
    struct Case {
        const char* scenario;
        std::vector<std::string> args;
        std::vector<std::string> rows;  // "number ErrMsg" of each row
        size_t deletesSent;             // refused by the firmware, not before
    };
    const Case cases[] = {
        {"delete/os_partition.json", {"/c0/v0", "del"}, {"0 VD has OS/FS, use 'force' option"}, 0},
        {"delete/running_operations.json",
         {"/c0/v0,1", "del"},
         {"0 consistency check/BGI is in progress", "1 initialization is in progress"},
         2},
        {"delete/os_partition.json", {"/c0/v7", "del"}, {"7 Invalid VD number"}, 0},
        // A number given twice is tried once.
        {"delete/os_partition.json", {"/c0/v0,0", "del"}, {"0 VD has OS/FS, use 'force' option"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        e2e::SimHost host(fixture(c.scenario));
        const std::vector<std::string> before = vdList(host);
        const std::string state = host.stateText();
        const json b = runJ(host, c.args, 255);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], "Delete VD failed");
        std::vector<std::string> rows;
        for (const json& row : b["Command Status"]["Detailed Status"])
            rows.push_back(std::to_string(row["VD"].get<int>()) + " " +
                           row["ErrMsg"].get<std::string>());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(host.mailboxes("0x03090000").size(), c.deletesSent);
        EXPECT_EQ(host.stateText(), state);
        EXPECT_EQ(vdList(host), before);
    }
}

TEST(DeleteVd, ForceDeletesWhatTheChecksHold) {
    struct Case {
        const char* scenario;
        std::vector<std::string> args;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"delete/os_partition.json", {"/c0/v0", "del", "force"}, {"0/1 empty"}},
        {"delete/running_operations.json", {"/c0/v0,1", "del", "force"}, {"0/2 idle"}},
        // Without force an idle drive beside busy ones goes on its own.
        {"delete/running_operations.json", {"/c0/v2", "del"}, {"0/0 checking", "0/1 initialising"}},
        {"delete/os_partition.json", {"/c0", "delete", "config", "force"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.scenario);
        e2e::SimHost host(fixture(c.scenario));
        const json b = runJ(host, c.args, 0);
        EXPECT_EQ(b["Command Status"]["Status"], "Success");
        EXPECT_FALSE(b["Command Status"].contains("Detailed Status"));
        EXPECT_EQ(vdList(host), c.left);
    }
}

// The last virtual drive of a disk group takes the group with it: its drives
// and the spares dedicated to it alone become unconfigured, a spare shared
// with another group stays that group's, global spares stay.
TEST(DeleteVd, TheLastVdOfAGroupReleasesItsDrivesAndSpares) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> vds;
        std::vector<std::string> pds;
        json spares;
    };
    const Case cases[] = {
        {{"/c0/v2", "del"},
         {"0/0 first", "0/1 second"},
         {"250:0 Onln 0", "250:1 Onln 0", "250:2 Onln 0", "250:3 UGood -", "250:4 UGood -",
          "250:5 UGood -", "250:6 DHS 0", "250:7 GHS -"},
         json::array({{{"drive", 6}, {"dedicatedTo", {0}}}, {{"drive", 7}}})},
        {{"/c0/v0", "del"},
         {"0/1 second", "1/2 alone"},
         {"250:0 Onln 0", "250:1 Onln 0", "250:2 Onln 0", "250:3 Onln 1", "250:4 Onln 1",
          "250:5 DHS 1", "250:6 DHS 0,1", "250:7 GHS -"},
         json::array({{{"drive", 5}, {"dedicatedTo", {1}}},
                      {{"drive", 6}, {"dedicatedTo", {0, 1}}},
                      {{"drive", 7}}})},
        // The first group goes: the second moves down a place, and so do the
        // groups its spares serve.
        {{"/c0/v0,1", "del"},
         {"0/2 alone"},
         {"250:0 UGood -", "250:1 UGood -", "250:2 UGood -", "250:3 Onln 0", "250:4 Onln 0",
          "250:5 DHS 0", "250:6 DHS 0", "250:7 GHS -"},
         json::array({{{"drive", 5}, {"dedicatedTo", {0}}},
                      {{"drive", 6}, {"dedicatedTo", {0}}},
                      {{"drive", 7}}})},
        {{"/c0/vall", "del"},
         {},
         {"250:0 UGood -", "250:1 UGood -", "250:2 UGood -", "250:3 UGood -", "250:4 UGood -",
          "250:5 UGood -", "250:6 UGood -", "250:7 GHS -"},
         json::array({{{"drive", 7}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        e2e::SimHost host(fixture("delete/groups_with_spares.json"));
        const json b = runJ(host, c.args, 0);
        EXPECT_EQ(b["Command Status"]["Description"], "Delete VD succeeded");
        EXPECT_EQ(vdList(host), c.vds);
        EXPECT_EQ(pdList(host), c.pds);
        EXPECT_EQ(host.state()["controllers"][0].value("spares", json::array()), c.spares);
    }
}

TEST(DeleteVd, DeleteConfigClearsEverythingAndTheAllFormThenFindsNothing) {
    e2e::SimHost host;
    ASSERT_EQ(vdList(host).size(), 2u);
    json b = runJ(host, {"/c0", "delete", "config"}, 0);
    EXPECT_EQ(b["Command Status"]["Description"], "Configuration cleared successfully");
    EXPECT_TRUE(vdList(host).empty());
    for (const std::string& pd : pdList(host))
        EXPECT_EQ(pd.find("Onln"), std::string::npos) << pd;

    // Nothing left to delete: one success result, no delete sent.
    const e2e::RunResult r = host.run({"/c0/vall", "del", "J"});
    json doc;
    EXPECT_ONE_JSON(r, doc);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(doc["Controllers"].size(), 1u) << r.out;
    EXPECT_EQ(doc["Controllers"][0]["Command Status"]["Status"], "Success");
    EXPECT_EQ(doc["Controllers"][0]["Command Status"]["Description"],
              "No VD's have been configured.");
    EXPECT_TRUE(host.mailboxes("0x03090000").empty());

    // A clear of an empty configuration asks no operating-system question.
    b = runJ(host, {"/c0", "delete", "config"}, 0);
    EXPECT_EQ(b["Command Status"]["Description"], "Configuration cleared successfully");
}

// A change the firmware refuses is reported as the failure it is, whole:
// never as a cleared configuration, never with an exit code of 0.
TEST(DeleteVd, FirmwareRefusalsAreFailures) {
    struct Case {
        std::vector<std::string> args;
        json fault;
        int exitCode;
        std::string description;
        std::string rowText;  // ErrMsg of the row, when one is printed
        int errCd;
    };
    const Case cases[] = {
        {{"/c0", "delete", "config"},
         {{"opcode", "0x04030000"}, {"status", 3}},
         3,
         "invalid arguments ",
         "",
         0},
        {{"/c0", "delete", "config"},
         {{"opcode", "0x04030000"}, {"status", "0x8100"}},
         255,
         "Delete VD failed",
         "",
         0},
        {{"/c0/v1", "del"},
         {{"opcode", "0x03090000"}, {"status", "0x8100"}},
         255,
         "Delete VD failed",
         "Delete VD failed",
         0x8100},
        {{"/c0/v1", "del"},
         {{"opcode", "0x03090000"}, {"status", 4}},
         255,
         "Delete VD failed",
         "check the configuration and retry",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        e2e::SimHost host;
        const std::vector<std::string> before = vdList(host);
        host.faults(json::array({c.fault}));
        const json b = runJ(host, c.args, c.exitCode);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], c.description);
        EXPECT_EQ(b.dump().find("Configuration cleared successfully"), std::string::npos);
        if (!c.rowText.empty()) {
            ASSERT_EQ(b["Command Status"]["Detailed Status"].size(), 1u) << b;
            const json& row = b["Command Status"]["Detailed Status"][0];
            EXPECT_EQ(row["ErrMsg"], c.rowText);
            EXPECT_EQ(row["ErrCd"], c.errCd);
            EXPECT_EQ(row["Status"], "Failed");
        }
        host.faults(json::array());
        EXPECT_EQ(vdList(host), before);
    }
}

TEST(DeleteVd, ACacheStillHoldingDataAsksForForce) {
    e2e::SimHost host;
    host.faults(json::array({{{"opcode", "0x04030000"}, {"status", 102}}}));
    const json b = runJ(host, {"/c0", "delete", "config"}, 102);
    EXPECT_EQ(b["Command Status"]["Description"], "LD Cached data is present on a (this) SSCD");
    // The note is text output only; the JSON writer leaves it out.
    const e2e::RunResult text = host.run({"/c0", "delete", "config"});
    EXPECT_NE(e2e::payload(text.out).find("Please use 'force' option"), std::string::npos)
        << text.out;
}

TEST(DeleteVd, NumbersPastATargetIdAreRefusedBeforeAnythingIsSent) {
    for (const char* object : {"/c0/v256", "/c0/v1,256", "/c0/v0-300"}) {
        SCOPED_TRACE(object);
        e2e::SimHost host;
        const std::vector<std::string> before = vdList(host);
        const e2e::RunResult r = host.run({object, "del"});
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(host.mailboxes("0x03090000").empty());
        EXPECT_EQ(vdList(host), before);
    }
}
