// The controller-less show commands against the simulated host: "show",
// "show all", "show ctrlcount" and "show file=", on the built-in host and on
// the system fixtures, in text and with J; failed controller reads, a host
// without controllers and a busy controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

e2e::RunResult runOn(const std::vector<std::string>& args, const std::string& scenario = "",
                     const json& faults = json()) {
    return e2e::runOnHost(args, scenario.empty() ? "" : fixture(scenario), faults);
}

using e2e::blockOf;
using e2e::controllersIn;
using e2e::hostNeutral;

std::string goldenName(std::string scenario, const std::vector<std::string>& args) {
    if (scenario.empty())
        scenario = "default";
    if (scenario.rfind("system/", 0) == 0)
        scenario = scenario.substr(7);
    if (scenario.size() > 5 && scenario.compare(scenario.size() - 5, 5, ".json") == 0)
        scenario.resize(scenario.size() - 5);
    std::string name = "system/" + scenario;
    for (const std::string& a : args)
        name += "_" + a;
    return name + ".txt";
}

TEST(SystemShow, ReportsMatchTheirGoldenFilesAndEndZero) {
    const std::vector<std::string> scenarios = {"", "system/attention.json",
                                                "system/three_controllers.json",
                                                "system/oem_code_3.json", "no_controllers.json"};
    const std::vector<std::vector<std::string>> commands = {
        {"show"}, {"show", "all"}, {"show", "ctrlcount"}};
    for (const std::string& scenario : scenarios) {
        for (const auto& command : commands) {
            for (bool asJson : {false, true}) {
                std::vector<std::string> args = command;
                if (asJson)
                    args.push_back("J");
                const std::string golden = goldenName(scenario, args);
                SCOPED_TRACE(golden);
                auto r = runOn(args, scenario);
                EXPECT_XML_OK(r);
                EXPECT_EQ(r.exitCode, 0) << r.out;
                if (asJson) {
                    json doc;
                    EXPECT_ONE_JSON(r, doc);
                }
                EXPECT_GOLDEN(golden, hostNeutral(r));
            }
        }
    }
}

// The RAID controllers of the built-in host alone read as the tool prints
// them where no HBA library finds an adapter (the linux binding on a host
// without the adapter driver runs this too): no IT version, no IT overview.
TEST(SystemShow, WithoutAnHbaTheReportsHaveNoItPart) {
    const std::vector<std::vector<std::string>> commands = {
        {"show"}, {"show", "J"}, {"show", "all"}, {"show", "all", "J"}};
    for (const auto& args : commands) {
        const std::string golden = goldenName("raid_only.json", args);
        SCOPED_TRACE(golden);
        auto r = runOn(args, "raid_only.json");
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find("IT System Overview"), std::string::npos);
        EXPECT_GOLDEN(golden, hostNeutral(r));
    }
}

TEST(SystemShow, SummaryHasOneRowPerControllerAndTheLegend) {
    auto r = runOn({"show", "J"});
    json block = blockOf(r);
    json status = block["Command Status"];
    EXPECT_EQ(status["Status"], "Success");
    EXPECT_EQ(status["Status Code"], 0);
    EXPECT_FALSE(status.contains("Controller"));
    json response = block["Response Data"];
    EXPECT_EQ(response["Number of Controllers"], 4);
    EXPECT_TRUE(response.contains("Host Name"));
    EXPECT_TRUE(response.contains("Operating System "));
    // Both HBA libraries answer their versions.
    EXPECT_EQ(response["Corbelix IT Version"], "07.3808.0200.0000");
    EXPECT_EQ(response["Corbelix IR3 Version"], "16.16-0");
    // The two RAID boards in the RAID rows, the IT and IR adapters in theirs.
    EXPECT_EQ(controllersIn(response, "System Overview"), (std::vector<long>{0, 1}));
    EXPECT_EQ(controllersIn(response, "IT System Overview"), (std::vector<long>{2, 3}));
    EXPECT_EQ(response["System Overview"][0]["Model"], "KXRAID9660-16iTri-Mode");
    EXPECT_EQ(response["IT System Overview"][0]["Model"], "HBA 9600-16i");
    EXPECT_FALSE(response.contains("Legacy Message"));

    auto text = runOn({"show"});
    const std::string out = e2e::payload(text.out);
    EXPECT_NE(out.find("Ctl=Controller Index|DGs=Drive groups|VDs=Virtual drives|Fld=Failed\n"
                       "PDs=Physical drives"),
              std::string::npos)
        << out;
}

TEST(SystemShow, RowsCountEpdGroupsApartAndMapEnergyPackAndPowerSaving) {
    auto r = runOn({"show", "J"}, "system/three_controllers.json");
    json rows = blockOf(r)["Response Data"]["System Overview"];
    ASSERT_EQ(rows.size(), 3u) << r.out;
    struct Want {
        long dgs, dnopt, vds, vnopt;
        const char *bbu, *gf, *ehs;
    };
    const Want want[] = {
        {1, 0, 1, 0, "N/A", "-", "N"},  // the EPD group and volume are not counted
        {1, 1, 1, 1, "Dgd", "2&3", "Y"},
        {0, 0, 0, 0, "Opt", "3", "Y"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]["Ctl"], static_cast<long>(i));
        EXPECT_EQ(rows[i]["DGs"], want[i].dgs);
        EXPECT_EQ(rows[i]["DNOpt"], want[i].dnopt);
        EXPECT_EQ(rows[i]["VDs"], want[i].vds);
        EXPECT_EQ(rows[i]["VNOpt"], want[i].vnopt);
        EXPECT_EQ(rows[i]["BBU"], want[i].bbu);
        EXPECT_EQ(rows[i]["GF"], want[i].gf);
        EXPECT_EQ(rows[i]["EHS"], want[i].ehs);
    }
}

TEST(SystemShow, DrivesNeedingAttentionComeInEnclosureAndSlotOrder) {
    auto r = runOn({"show", "all", "J"}, "system/attention.json");
    json response = blockOf(r)["Response Data"];
    ASSERT_TRUE(response.contains("Need Attention")) << r.out;
    json drives = response["Need Attention"]["Controller 0"];
    std::vector<std::string> places;
    for (const json& d : drives)
        places.push_back(d.value("EID:Slt", ""));
    // Unconfigured bad, copyback, rebuild, foreign, failed, offline; the
    // online members and the hot spare are left out.
    EXPECT_EQ(places, (std::vector<std::string>{"8:0", "8:2", "8:5", "8:9", "252:3", "252:11"}));
    json row = response["System Overview"][0];
    EXPECT_EQ(row["BBU"], "Fld");
    EXPECT_EQ(row["sPR"], "Off");
    EXPECT_EQ(row["GF"], "1&2");
    EXPECT_EQ(row["DNOpt"], 3);

    // Only the controllers with such drives are listed.
    auto three = runOn({"show", "all", "J"}, "system/three_controllers.json");
    json need = blockOf(three)["Response Data"]["Need Attention"];
    ASSERT_EQ(need.size(), 1u) << three.out;
    EXPECT_TRUE(need.contains("Controller 1"));

    // The built-in host has none.
    auto host = runOn({"show", "all", "J"});
    EXPECT_FALSE(blockOf(host)["Response Data"].contains("Need Attention"));
}

TEST(SystemShow, OemControllerUsesItsWordingAndEnergyPackStatus) {
    auto r = runOn({"show", "all"}, "system/oem_code_3.json");
    EXPECT_EQ(r.exitCode, 0);
    const std::string out = e2e::payload(r.out);
    EXPECT_NE(out.find("Ctl=Adapter Index|DGs=Arrays"), std::string::npos) << out;
    EXPECT_NE(out.find("MsngCbl"), std::string::npos) << out;
    auto j = runOn({"show", "J"}, "system/oem_code_3.json");
    EXPECT_EQ(blockOf(j)["Response Data"]["System Overview"][0]["BBU"], "MsngCbl");
}

// Every controller stands in its place in the host report: one whose
// information or summary could not be read is a row marked failed (its
// status in the model column, the RAID row's health "Fld"), and the
// description names every one that failed. A command addressed to a RAID
// controller whose information read fails says so with its status (it was
// taken for a busy controller).
TEST(SystemShow, FailedControllersKeepTheirRowsAndAreAllNamed) {
    const json info0 = {{"opcode", "0x01010000"}, {"ctrlId", 0}, {"status", 3}};
    const json info1 = {{"opcode", "0x01010000"}, {"ctrlId", 3}, {"status", 3}};
    const json libInfo0 = {{"cmdType", 1}, {"cmd", 0}, {"ctrlId", 0}, {"status", "0x8017"}};
    struct Case {
        const char* name;
        json faults;
        std::vector<std::string> failedModels;  // per RAID row, "" when read
        const char* description;
    };
    const Case cases[] = {
        {"information of the first", json::array({info0}), {"Failed (status 0x3)", ""},
         "Controller 0: Failed to get the controller's summary (status 0x3): invalid arguments."},
        {"information of both", json::array({info0, info1}), {"Failed (status 0x3)", "Failed (status 0x3)"},
         "Controller 0: Failed to get the controller's summary (status 0x3): invalid arguments. "
         "Controller 1: Failed to get the controller's summary (status 0x3): invalid arguments."},
        {"detection of the first and summary of the second", json::array({libInfo0, info1}),
         {"Failed (status 0x8017)", "Failed (status 0x3)"},
         "Controller 0: Failed to get controller information (status 0x8017). "
         "Controller 1: Failed to get the controller's summary (status 0x3): invalid arguments."},
    };
    for (const Case& c : cases) {
        for (const char* view : {"", "all"}) {
            SCOPED_TRACE(std::string(c.name) + " " + view);
            std::vector<std::string> args = {"show"};
            if (*view)
                args.push_back(view);
            args.push_back("J");
            const e2e::RunResult r = runOn(args, "", c.faults);
            EXPECT_XML_OK(r);
            const json block = blockOf(r);
            const json& rows = block["Response Data"]["System Overview"];
            ASSERT_EQ(rows.size(), c.failedModels.size()) << r.out;
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].value("Ctl", -1), int(i)) << r.out;
                if (c.failedModels[i].empty()) {
                    EXPECT_NE(rows[i].value("Hlth", ""), "Fld") << r.out;
                    continue;
                }
                EXPECT_EQ(rows[i].value("Model", ""), c.failedModels[i]) << r.out;
                EXPECT_EQ(rows[i].value("Hlth", ""), "Fld") << r.out;
                EXPECT_EQ(rows[i].value("Ports", ""), "-") << r.out;
            }
            EXPECT_EQ(controllersIn(block["Response Data"], "IT System Overview"), (std::vector<long>{2, 3}));
            EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure") << r.out;
            EXPECT_EQ(block["Command Status"].value("Description", ""), c.description) << r.out;
            EXPECT_NE(r.exitCode, 0);
        }
    }
    // Addressed on its own, the controller names the read that failed and
    // its status, and nothing is deleted.
    std::string dir;
    const e2e::RunResult del = e2e::runOnHost({"/c0/v1", "del", "force", "J"}, "", json::array({info0}), &dir);
    EXPECT_XML_OK(del);
    const json status = blockOf(del)["Command Status"];
    EXPECT_EQ(status.value("Controller", -1), 0) << del.out;
    EXPECT_EQ(status.value("Status", ""), "Failure") << del.out;
    EXPECT_EQ(status.value("Description", ""), "Failed to get controller information (status 0x3).") << del.out;
    EXPECT_EQ(del.exitCode, 3);
    for (const json& line : e2e::transcript(dir))
        EXPECT_FALSE(line.value("changed", false)) << line.dump();
}

TEST(SystemShow, FailedControllerReadsShowInTheStatusAndFailTheRun) {
    const json configRead = {{"opcode", "0x04010000"}, {"ctrlId", 3}, {"status", "0x8100"}};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string scenario;
        json faults;
        std::vector<long> rows;    // the RAID controllers whose row is shown
        std::vector<long> itRows;  // the IT adapters whose row is shown
        const char* status;
        long code;
        const char* description;
        int exitCode;
    };
    const Case cases[] = {
        // The last failure is the block's; a library status is judged
        // whole. The IT adapter /c2 reads fine after the last RAID board,
        // which keeps its row, marked failed.
        {"last RAID row, library status",
         {"show", "J"},
         "",
         json::array({{{"opcode", "0x03010000"}, {"ctrlId", 3}, {"status", "0x8100"}}}),
         {0, 1},
         {2, 3},
         "Failure",
         0x8100,
         "Controller 1: Failed to get the controller's summary (status 0x8100).",
         255},
        // An earlier failure is not hidden by the controllers read after
        // it: the block shows it, as the exit code does.
        {"first row",
         {"show", "J"},
         "",
         json::array({{{"opcode", "0x03010000"}, {"ctrlId", 0}, {"status", 4}}}),
         {0, 1},
         {2, 3},
         "Failure",
         4,
         "Controller 0: Failed to get the controller's summary (status 0x4): check the configuration and retry.",
         4},
        // The failed board keeps its row, marked, and the description
        // names it, whichever controller was read last.
        {"show all, last RAID row",
         {"show", "all", "J"},
         "",
         json::array({configRead}),
         {0, 1},
         {2, 3},
         "Failure",
         255,
         "Controller 1: Failed to get the controller's summary.",
         255},
        {"show all, last row",
         {"show", "all", "J"},
         "raid_only.json",
         json::array({configRead}),
         {0, 1},
         {},
         "Failure",
         255,
         "Controller 1: Failed to get the controller's summary.",
         255},
        // The first controller without a snapshot: its drives are read
        // fresh for the drives needing attention, and freed once.
        {"show all, first row",
         {"show", "all", "J"},
         "",
         json::array({{{"opcode", "0x04010000"}, {"ctrlId", 0}, {"status", 3}}}),
         {0, 1},
         {2, 3},
         "Failure",
         255,
         "Controller 0: Failed to get the controller's summary.",
         255},
        // A RAID library that did not start counts no controllers, which is
        // no success; the run ends with the start's status (there is no
        // session for an exit to end). How many RAID controllers there are
        // is unknown, so the HBA adapters after them are not numbered and
        // have no row either. The description names the list that could not
        // be had.
        {"library not started",
         {"show", "J"},
         "",
         json::array({{{"cmdType", 0}, {"cmd", 0}, {"status", 3}}}),
         {},
         {},
         "Failure",
         3,
         "Failed to get the controller list (status 0x3).",
         3},
        {"library not started, show all",
         {"show", "all", "J"},
         "",
         json::array({{{"cmdType", 0}, {"cmd", 0}, {"status", 3}}}),
         {},
         {},
         "Failure",
         3,
         "Failed to get the controller list (status 0x3).",
         3},
        {"library not started, count",
         {"show", "ctrlcount", "J"},
         "",
         json::array({{{"cmdType", 0}, {"cmd", 0}, {"status", 3}}}),
         {},
         {},
         "Failure",
         3,
         "Failed to get the controller list (status 0x3).",
         3},
        {"show all, drives unreadable",
         {"show", "all", "J"},
         "",
         json::array({configRead, {{"opcode", "0x02010000"}, {"ctrlId", 3}, {"status", 12}}}),
         {0, 1},
         {2, 3},
         "Failure",
         12,
         "Controller 1: Failed to get the controller's summary. device does not exist",
         12},
        {"show all, drives unreadable, no firmware text",
         {"show", "all", "J"},
         "",
         json::array({configRead, {{"opcode", "0x02010000"}, {"ctrlId", 3}, {"status", "0x8100"}}}),
         {0, 1},
         {2, 3},
         "Failure",
         0x8100,
         "Controller 1: Failed to get the controller's summary. Failed to get PD Info",
         255},
        {"show all, OEM wording",
         {"show", "all", "J"},
         "system/oem_code_3.json",
         json::array({{{"opcode", "0x04010000"}, {"ctrlId", 0}, {"status", "0x8100"}},
                      {{"opcode", "0x02010000"}, {"ctrlId", 0}, {"status", "0x8100"}}}),
         {0},
         {},
         "Failure",
         0x8100,
         "Controller 0: Failed to get the controller's summary. Failed to get Drive Info",
         255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runOn(c.args, c.scenario, c.faults);
        json block = blockOf(r);
        json status = block["Command Status"];
        json response = block["Response Data"];
        EXPECT_EQ(controllersIn(response, "System Overview"), c.rows) << r.out;
        EXPECT_EQ(controllersIn(response, "IT System Overview"), c.itRows) << r.out;
        EXPECT_EQ(status["Status"], c.status) << r.out;
        EXPECT_EQ(status["Status Code"], c.code);
        EXPECT_EQ(status["Description"], c.description);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_FALSE(response.contains("Need Attention"));
    }

    // The text form prints the same block, and the controller count reads
    // nothing that could fail.
    auto text =
        runOn({"show"}, "",
              json::array({{{"opcode", "0x03010000"}, {"ctrlId", 3}, {"status", "0x8100"}}}));
    EXPECT_XML_OK(text);
    EXPECT_NE(e2e::payload(text.out).find("Status = Failure"), std::string::npos);
    EXPECT_EQ(text.exitCode, 255);
    auto count = runOn({"show", "ctrlcount"}, "", json::array({configRead}));
    EXPECT_XML_OK(count);
    EXPECT_EQ(count.exitCode, 0);
}

TEST(SystemShow, HostWithoutControllersPrintsTheHostAlone) {
    for (const char* verb : {"", "all"}) {
        std::vector<std::string> args = {"show"};
        if (*verb)
            args.push_back(verb);
        args.push_back("J");
        SCOPED_TRACE(args[1]);
        auto r = runOn(args, "no_controllers.json");
        json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Success");
        json response = block["Response Data"];
        EXPECT_EQ(response["Number of Controllers"], 0);
        EXPECT_FALSE(response.contains("System Overview"));
        EXPECT_FALSE(response.contains("Legacy Message"));
        EXPECT_EQ(r.exitCode, 0);
    }
    auto count = runOn({"show", "ctrlcount", "J"}, "no_controllers.json");
    EXPECT_EQ(blockOf(count)["Response Data"]["Controller Count"], 0);
}

TEST(SystemShow, BusyControllerEndsWithTheBusyStatus) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show"},
                                                 {"show", "all"},
                                                 {"show", "ctrlcount"},
                                                 {"show", "J"}}) {
        SCOPED_TRACE(args.size() > 1 ? args[1] : args[0]);
        auto r = runOn(args, "readiness_read_busy.json");
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 250);
        const std::string out = e2e::payload(r.out);
        EXPECT_NE(out.find("At least one controller is busy"), std::string::npos) << out;
        EXPECT_EQ(out.find("System Overview"), std::string::npos) << out;
        EXPECT_EQ(out.find("Controller Count"), std::string::npos) << out;
        if (args.back() == "J") {
            json doc;
            EXPECT_ONE_JSON(r, doc);
        }
    }
}

TEST(SystemShow, ImageFileThatCannotBeReadIsRefused) {
    for (bool asJson : {false, true}) {
        std::vector<std::string> args = {"show", "file=/nonexistent/fw.rom"};
        if (asJson)
            args.push_back("J");
        auto r = runOn(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_NE(e2e::payload(r.out).find("Reading File failed"), std::string::npos) << r.out;
        if (asJson) {
            json block = blockOf(r);
            EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        }
    }
}

}  // namespace
