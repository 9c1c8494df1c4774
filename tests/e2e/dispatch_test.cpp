// The run over controllers against the simulated host: selection, numbering,
// the early status blocks, busy controllers, the shut-down of the library and
// the exit codes.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

// A run whose simulator starts from `scenario` (a fixture) or the default host,
// with `faults` written to the state folder first.
e2e::RunResult runOn(const std::vector<std::string>& args, const std::string& scenario = "",
                     const json& faults = json(), std::string* simDir = nullptr) {
    return e2e::runOnHost(args, scenario.empty() ? "" : fixture(scenario), faults, simDir);
}

// The result blocks of a J run.
std::vector<json> blocks(const e2e::RunResult& r) {
    return e2e::resultBlocks(r);
}

json statusOf(const json& block) {
    return block.value("Command Status", json::object());
}

TEST(Dispatch, EveryControllerOfTheDefaultHostRunsTheCommand) {
    // The event counters are refused by the RAID processor of the two RAID
    // boards and by the HBA side on the integrated-RAID adapter (/c3), and
    // shown by the HBA side on the IT adapter (/c2); a run with a refusal in
    // it fails.
    struct Block {
        int controller;
        const char* status;
        const char* description;
    };
    const Block raid0 = {0, "Failure", "Un-supported Command"};
    const Block raid1 = {1, "Failure", "Un-supported Command"};
    const Block it2 = {2, "Success", "Show Event Counters Succeeded."};
    const Block ir3 = {3, "Failure", "Un-supported Command"};
    struct Case {
        std::vector<std::string> args;
        std::vector<Block> controllers;
        int exitCode;
    };
    const Case cases[] = {
        {{"/call", "show", "eventcounters", "J"}, {raid0, raid1, it2, ir3}, 255},
        {{"/c0", "show", "eventcounters", "J"}, {raid0}, 255},
        {{"/c1", "show", "eventcounters", "J"}, {raid1}, 255},
        {{"/c2", "show", "eventcounters", "J"}, {it2}, 0},
        {{"/c3", "show", "eventcounters", "J"}, {ir3}, 255},
        {{"/c0,1", "show", "eventcounters", "J"}, {raid0, raid1}, 255},
        {{"/c0,2", "show", "eventcounters", "J"}, {raid0, it2}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto r = runOn(c.args);
        auto b = blocks(r);
        ASSERT_EQ(b.size(), c.controllers.size()) << r.out;
        for (size_t i = 0; i < b.size(); ++i) {
            json s = statusOf(b[i]);
            EXPECT_EQ(s["Controller"], c.controllers[i].controller);
            EXPECT_EQ(s["Status"], c.controllers[i].status);
            EXPECT_EQ(s["Description"], c.controllers[i].description);
        }
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

TEST(Dispatch, MissingControllersGetTheirOwnStatusBlocks) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<int, std::string>> blocks;  // controller, description
        int exitCode;
    };
    const Case cases[] = {
        {{"/c5", "show", "J"}, {{5, "Controller 5 not found"}}, 1},
        // The run manager reports numbers above 250 before dispatch runs.
        {{"/c0,251", "show", "eventcounters", "J"},
         {{251, "Controller 251 not found "}, {0, "Un-supported Command"}},
         255},
        {{"/c251,252", "show", "J"},
         {{251, "Controller 251 not found "}, {252, "Controller 252 not found "}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto r = runOn(c.args);
        auto b = blocks(r);
        ASSERT_EQ(b.size(), c.blocks.size()) << r.out;
        for (size_t i = 0; i < b.size(); ++i) {
            json s = statusOf(b[i]);
            EXPECT_EQ(s["Controller"], c.blocks[i].first);
            EXPECT_EQ(s["Status"], "Failure");
            EXPECT_EQ(s["Description"], c.blocks[i].second);
        }
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

TEST(Dispatch, AHostWithoutControllersFindsNone) {
    auto all = runOn({"/call", "show", "J"}, "no_controllers.json");
    auto b = blocks(all);
    ASSERT_EQ(b.size(), 1u) << all.out;
    EXPECT_FALSE(statusOf(b[0]).contains("Controller"));
    EXPECT_EQ(statusOf(b[0])["Description"], "No Controller found");
    EXPECT_EQ(all.exitCode, 1);

    auto one = runOn({"/c0", "show", "J"}, "no_controllers.json");
    b = blocks(one);
    ASSERT_EQ(b.size(), 1u) << one.out;
    EXPECT_EQ(statusOf(b[0])["Description"], "Controller 0 not found");
    EXPECT_EQ(one.exitCode, 1);
}

// A controller whose readiness or information read fails keeps its place:
// it is listed with the failure under its own number, and a command for it
// never reaches the controller after it.
TEST(Dispatch, AControllerThatCannotBeReadKeepsItsNumber) {
    struct Case {
        const char* name;
        json faults;
        const char* description;
        int exitCode;
    };
    const Case cases[] = {
        {"readiness read", json::array({{{"opcode", "0x010E8481"}, {"ctrlId", 0}, {"status", 3}}}),
         "Failed to get controller information (status 0x3).", 3},
        {"information read",
         json::array({{{"cmdType", 1}, {"cmd", 0}, {"ctrlId", 0}, {"status", "0x8017"}}}),
         "Failed to get controller information (status 0x8017).", 0x17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string simDir;
        auto r = runOn({"/call", "show", "J"}, "", c.faults, &simDir);
        auto b = blocks(r);
        ASSERT_EQ(b.size(), 4u) << r.out;
        EXPECT_EQ(statusOf(b[0])["Controller"], 0);
        EXPECT_EQ(statusOf(b[0])["Status"], "Failure");
        EXPECT_EQ(statusOf(b[0])["Description"], c.description);
        EXPECT_FALSE(b[0].contains("Response Data")) << r.out;
        EXPECT_EQ(statusOf(b[1])["Controller"], 1);
        EXPECT_EQ(b[1]["Response Data"]["Product Name"], "KX RAID 9540-8i") << r.out;
        EXPECT_EQ(statusOf(b[2])["Controller"], 2);
        EXPECT_EQ(b[2]["Response Data"]["Product Name"], "HBA 9600-16i") << r.out;
        EXPECT_EQ(statusOf(b[3])["Controller"], 3);
        EXPECT_EQ(b[3]["Response Data"]["Product Name"], "RAID 9600-8i IR") << r.out;
        EXPECT_EQ(r.exitCode, c.exitCode);

        // /c0 reaches nothing: no command of the controller at index 3 runs.
        std::string oneDir;
        auto one = runOn({"/c0", "set", "alarm=off", "J"}, "", c.faults, &oneDir);
        b = blocks(one);
        ASSERT_EQ(b.size(), 1u) << one.out;
        EXPECT_EQ(statusOf(b[0])["Controller"], 0);
        EXPECT_EQ(statusOf(b[0])["Description"], c.description);
        EXPECT_EQ(one.exitCode, c.exitCode);
        for (const json& line : e2e::transcript(oneDir))
            EXPECT_NE(line.value("ctrlId", -1), 3) << line.dump();

        auto next = runOn({"/c1", "show", "J"}, "", c.faults);
        b = blocks(next);
        ASSERT_EQ(b.size(), 1u) << next.out;
        EXPECT_EQ(b[0]["Response Data"]["Product Name"], "KX RAID 9540-8i") << next.out;
    }
}

TEST(Dispatch, ABusyReadinessReadEndsTheRunBeforeAnyCommand) {
    std::string simDir;
    auto r = runOn({"/call", "show", "J"}, "readiness_read_busy.json", json(), &simDir);
    auto b = blocks(r);
    ASSERT_EQ(b.size(), 1u) << r.out;
    EXPECT_FALSE(statusOf(b[0]).contains("Controller"));
    EXPECT_EQ(statusOf(b[0])["Description"],
              "At least one controller is busy, try after sometime");
    EXPECT_EQ(r.exitCode, 250);
    for (const json& line : e2e::transcript(simDir))
        EXPECT_NE(line.value("opcode", ""), "0x01010000") << "no command may run";
}

TEST(Dispatch, ABusyControllerInformationReadGivesStatus250) {
    const json faults = json::array({{{"opcode", "0x01010000"}, {"ctrlId", 0}, {"busy", true}}});
    auto r = runOn({"/call", "show", "eventcounters", "J"}, "", faults);
    auto b = blocks(r);
    ASSERT_EQ(b.size(), 4u) << r.out;
    // Blocks of the run manager name no controller for /call.
    EXPECT_FALSE(statusOf(b[0]).contains("Controller"));
    EXPECT_EQ(statusOf(b[0])["Description"],
              "At least one controller is busy, try after sometime");
    // The other controllers still run; the last failure is the run's status.
    EXPECT_EQ(statusOf(b[1])["Controller"], 1);
    EXPECT_EQ(statusOf(b[1])["Description"], "Un-supported Command");
    EXPECT_EQ(statusOf(b[2])["Controller"], 2);
    EXPECT_EQ(statusOf(b[2])["Description"], "Show Event Counters Succeeded.");
    EXPECT_EQ(statusOf(b[3])["Controller"], 3);
    EXPECT_EQ(statusOf(b[3])["Description"], "Un-supported Command");
    EXPECT_EQ(r.exitCode, 255);

    auto one = runOn({"/c0", "show", "J"}, "", faults);
    b = blocks(one);
    ASSERT_EQ(b.size(), 1u) << one.out;
    EXPECT_EQ(statusOf(b[0])["Controller"], 0);
    EXPECT_EQ(statusOf(b[0])["Description"],
              "At least one controller is busy, try after sometime");
    EXPECT_EQ(one.exitCode, 250);
}

TEST(Dispatch, TheLibraryIsExitedAtShutDown) {
    std::string simDir;
    auto r = runOn({"/c0", "show"}, "", json(), &simDir);
    EXPECT_XML_OK(r);
    auto lines = e2e::transcript(simDir);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().value("kind", ""), "exit");
}

TEST(Dispatch, AFailedLibraryExitIsReportedAndDecidesTheExitCode) {
    struct Case {
        std::string status;
        int exitCode;
    };
    // A library status whose low byte is 0 still exits non-zero.
    const Case cases[] = {{"3", 3}, {"0x800A", 0x0A}, {"0x8100", 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const json faults =
            json::array({{{"cmdType", 0}, {"cmd", 9}, {"status", c.status}}});
        auto r = runOn({"/c0", "show"}, "", faults);
        EXPECT_XML_OK(r);
        EXPECT_NE(e2e::payload(r.out).find("Failed to Exit From Corbelix KX Library."),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

TEST(Dispatch, ALibraryThatNeverStartedIsNotExited) {
    // The start fails, so there is no session to end: each command keeps the
    // exit code of its own result, and no exit failure is added to it. How
    // many RAID controllers there are is unknown, so no controller is
    // numbered: the HBA adapters after them do not take their numbers.
    const json faults = json::array({{{"cmdType", 0}, {"cmd", 0}, {"status", 1}}});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"show", "all"}, 1},    // the start's status
        {{"/call", "show"}, 1},  // the list's failure, no controller's summary
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::string simDir;
        auto r = runOn(c.args, "", faults, &simDir);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.out.find("Failed to Exit"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("Failed to Exit"), std::string::npos) << r.err;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        for (const auto& line : e2e::transcript(simDir))
            EXPECT_NE(line.value("kind", ""), "exit");
    }
    auto one = runOn({"/call", "show", "J"}, "", faults);
    auto b = blocks(one);
    ASSERT_EQ(b.size(), 1u) << one.out;
    EXPECT_EQ(statusOf(b[0])["Status"], "Failure");
    EXPECT_EQ(statusOf(b[0])["Description"], "Failed to get the controller list (status 0x1).") << one.out;
    auto itFirst = runOn({"/c0", "show", "J"}, "", faults);
    b = blocks(itFirst);
    ASSERT_EQ(b.size(), 1u) << itFirst.out;
    EXPECT_EQ(statusOf(b[0])["Controller"], 0);
    EXPECT_EQ(statusOf(b[0])["Status"], "Failure") << itFirst.out;
    EXPECT_FALSE(b[0].contains("Response Data")) << itFirst.out;
}

TEST(Dispatch, AnApplicationTooOldForTheFirmwareStopsTheCommand) {
    auto r = runOn({"/c0", "show"}, "app_needs_update.json");
    EXPECT_XML_OK(r);
    const std::string text = e2e::payload(r.out);
    EXPECT_NE(text.find("Adapter #0: Please Update Application.\n"
                        "Firmware Forward Compatibility Version:2\n"
                        "Application Forward Compatibility Version:0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Description = Incomplete configuration data received"),
              std::string::npos)
        << text;
    EXPECT_EQ(r.exitCode, 1);
}

TEST(Dispatch, ExitCodes) {
    struct Case {
        std::vector<std::string> args;
        std::string scenario;
        int exitCode;
    };
    const Case cases[] = {
        {{"v"}, "", 0},                           // version: success
        {{"/c5", "show"}, "", 1},                 // -1: controller not found
        {{"/c0", "show", "eventcounters"}, "", 255},  // a command its processor refuses
        {{"/c0", "show"}, "app_needs_update.json", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto r = runOn(c.args, c.scenario);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

TEST(Dispatch, JsonOfAllControllersIsOneArray) {
    auto r = runOn({"/call", "show", "J"});
    json doc;
    EXPECT_ONE_JSON(r, doc);
    ASSERT_TRUE(doc.contains("Controllers"));
    // The two RAID boards, the IT adapter and the IR adapter, each with its
    // own block.
    ASSERT_EQ(doc["Controllers"].size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(doc["Controllers"][i]["Command Status"]["Controller"], i);
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
