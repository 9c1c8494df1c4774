// The SAS PHYs and PCIe lanes of the simulated RAID controllers, end to end:
// shown, set and shown again on fresh hosts; refusals leave the host as it
// was and never exit 0.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/setting_runs.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// The tests set or show PHYs and lanes on a simulated host and check the rows, the exit code, the
// requests counted under these three opcodes, and the saved state. Successful changes are read
// back with a second show on the same host, which proves that the controller kept them. Refusals
// run from tables through runAfterShow, which supplies the state to compare with afterwards. PHY
// and lane commands put their error rows in different blocks, so the tests look those up
// differently.
constexpr const char* kSetLinkSpeed = "0x07050000";
constexpr const char* kSetPhyState = "0x07060000";
constexpr const char* kSetLaneSpeed = "0x0C040000";

// The built-in host whose first board also reports the current SAS and
// NVMe link speeds and clock modes.
std::string currentSpeedHost() {
    return e2e::builtInHostWith(
        "current_speeds",
        [](json& doc) {
            json& caps = doc["controllers"][0]["capabilities"];
            // The capability word is kept as hex text, and base 16 accepts its 0x prefix.
            const unsigned long ops5 = std::stoul(caps["adapterOperations5"].get<std::string>(),
                                                  nullptr, 16);
            // Ten characters and the terminator are the usual need. A 64-bit value could print 16
            // digits, 19 characters in all, which still fits.
            char text[24];
            // The shifts bind tighter than the bitwise or, so bits 24 and 25 are added and the
            // others stay: 0x00000001 would become 0x03000001.
            std::snprintf(text, sizeof(text), "0x%08lX", ops5 | 1ul << 24 | 1ul << 25);
            caps["adapterOperations5"] = text;
        },
        {"/c0", "show"});
}

// A missing block reads as an empty object, so an absent key on the returned temporary gives null
// and a failed comparison, not an exception.
json responseOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r).value("Response Data", json::object());
}

json statusOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r).value("Command Status", json::object());
}

}  // namespace

TEST(CtrlPhyLane, PhyTableShowsEveryPhyWithItsLegend) {
    e2e::expectGoldenRuns("phylane/phys_all", {"/c0/pall", "show"}, "");
}

TEST(CtrlPhyLane, ShowAllAddsTheErrorCountersAndTheirLegend) {
    e2e::expectGoldenRuns("phylane/phys_counters", {"/c0/p0-1", "show", "all"}, "");
}

TEST(CtrlPhyLane, CurrentSpeedReportingShowsTheMaximumBesideTheLink) {
    // Both shows use this one scenario, since it turns on the reporting for PHYs and for lanes.
    const std::string host = currentSpeedHost();
    e2e::expectGoldenRuns("phylane/phys_current_speed", {"/c0/p8-9", "show"}, host);
    e2e::expectGoldenRuns("phylane/lanes_current_speed", {"/c0/ln11-12", "show"}, host);
}

TEST(CtrlPhyLane, InvalidPhyNumbersGetRowsAndTheValidOnesAreStillShown) {
    const e2e::RunResult r = e2e::runOnHost({"/c0/p3,30", "show", "J"}, "");
    EXPECT_NE(r.exitCode, 0);
    const json status = statusOf(r);
    EXPECT_EQ(status["Status"], "Failure");
    // Only the invalid number gets a status row; PHY 3 appears in the response alone. The size is
    // asserted first because the array is const and its first element is read next.
    ASSERT_EQ(status["Detailed Status"].size(), 1u);
    EXPECT_EQ(status["Detailed Status"][0]["PhyNo"], 30);
    EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"],
              "Either PhyNo is Invalid or Exceeded Max Phys per controller");
    const json phys = responseOf(r)["PhyInfo"];
    ASSERT_EQ(phys.size(), 1u);
    EXPECT_EQ(phys[0]["PhyNo"], 3);
}

TEST(CtrlPhyLane, LinkSpeedIsSetAndTheNextShowReadsIt) {
    e2e::SimHost host;
    const e2e::RunResult before = host.run({"/c0/p3", "show", "J"});
    // The blank at the end belongs to the printed value, here and in "3.0Gb/s " below.
    EXPECT_EQ(responseOf(before)["PhyInfo"][0]["Link_Speed"], "No limit ");

    const e2e::RunResult set = host.run({"/c0/p3,4", "set", "linkspeed=3"});
    EXPECT_XML_OK(set);
    EXPECT_EQ(set.exitCode, 0) << set.out;
    EXPECT_GOLDEN("phylane/set_linkspeed.txt", e2e::hostNeutralPayload(set));
    // The first byte is the PHY and the second the speed as a code, so linkspeed=3 is sent as 02
    // and not as 03. A list becomes one request per PHY.
    EXPECT_EQ(host.mailboxes(kSetLinkSpeed),
              (std::vector<std::string>{"030200000000000000000000", "040200000000000000000000"}));

    const e2e::RunResult after = host.run({"/c0/p3", "show", "J"});
    EXPECT_EQ(responseOf(after)["PhyInfo"][0]["Link_Speed"], "3.0Gb/s ");
    // The state is checked apart from the show, so a command that merely printed the new speed
    // would not pass.
    EXPECT_EQ(host.state()["controllers"][0]["phys"][3]["linkSpeed"], "3G");
}

TEST(CtrlPhyLane, PhysAreDisabledOneByOneAndEnabledAllAtOnce) {
    e2e::SimHost host;
    const e2e::RunResult off = host.run({"/c0/p2", "set", "state=off", "J"});
    EXPECT_EQ(off.exitCode, 0) << off.out;
    EXPECT_EQ(statusOf(off)["Description"], "Set Phy state");
    EXPECT_EQ(responseOf(off)["Phy Info"],
              json::parse(R"([{"Phy No":2,"State":"OFF","Description":"Set successfully"}])"));
    EXPECT_EQ(responseOf(host.run({"/c0/p2", "show", "J"}))["PhyInfo"][0]["Enbl"], "N");

    const e2e::RunResult on = host.run({"/c0/pall", "set", "state=On"});
    EXPECT_XML_OK(on);
    EXPECT_EQ(on.exitCode, 0) << on.out;
    EXPECT_GOLDEN("phylane/set_state_all.txt", e2e::hostNeutralPayload(on));
    // Disabling PHY 2 sends 02 and 00. Enabling all sends a single request with ff in place of the
    // PHY number and 01 for on.
    EXPECT_EQ(host.mailboxes(kSetPhyState),
              (std::vector<std::string>{"020000000000000000000000", "ff0100000000000000000000"}));
    EXPECT_EQ(responseOf(host.run({"/c0/p2", "show", "J"}))["PhyInfo"][0]["Enbl"], "Y");
    // Enabling removes the key altogether, so a stored false would fail here.
    EXPECT_FALSE(host.state()["controllers"][0]["phys"][2].contains("disabled"));
}

TEST(CtrlPhyLane, RefusedPhyCommandsChangeNothingAndFail) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        json faults;
        const char* description;  // the status block's, or the first row's ErrMsg
        bool sent;                // a set request reached the controller
    };
    const json none;
    // Faulty arguments, unknown PHYs and unsupported verbs must be caught with no set request
    // sent. Only the two cases in which the controller itself refuses a write expect one, and even
    // these must leave the state alone.
    const Case cases[] = {
        {"second decimal", {"/c0/p3", "set", "linkspeed=1.55"}, none,
         "Phy-Link-Speed can have only 5 values(0,1.5,3,6 and 12)", false},
        {"no such speed", {"/c0/p3", "set", "linkspeed=4"}, none,
         "Phy-Link-Speed can have only 6 values(0,1.5,3,6,12 and 22.5)", false},
        {"board without 22.5G", {"/c1/p0", "set", "linkspeed=22.5"}, none,
         "Requested Phy-Link-Speed is not supported on this controller", false},
        {"no such PHY", {"/c0/p30", "set", "linkspeed=12"}, none,
         "Either PhyNo is Invalid or Exceeded Max Phys per controller", false},
        {"state of no such PHY", {"/c0/p16", "set", "state=off"}, none,
         "Either PhyNo is Invalid or Exceeded Max Phys per controller", false},
        // A list with a PHY that is not there writes none of those that are.
        {"list with no such PHY", {"/c0/p2,30", "set", "linkspeed=6"}, none,
         "Not changed: another phy is refused.", false},
        {"states of a list with no such PHY", {"/c0/p2,16", "set", "state=off"}, none,
         "Not changed: another phy is refused.", false},
        {"counters alone", {"/c0/p0", "show", "phyerrorcounters"}, none, "Un-supported command",
         false},
        {"reset", {"/c0/p0", "reset"}, none, "Un-supported command", false},
        {"compare", {"/c0/p0", "compare", "linkspeed=12"}, none, "Unsupported command", false},
        {"firmware refuses", {"/c0/p3", "set", "linkspeed=6"},
         json::parse(R"([{"opcode":"0x07050000","status":3}])"), "invalid arguments", true},
        {"library status", {"/c0/p3", "set", "state=off"},
         json::parse(R"([{"opcode":"0x07060000","status":"0x8100"}])"), "Set link speed failed",
         true},
        {"table unread", {"/c0/p0", "show", "phyerrorcounters"},
         json::parse(R"([{"opcode":"0x07010000","status":3}])"),
         "Failed to get phy information !!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host;
        json before;
        const e2e::RunResult r = e2e::runAfterShow(host, c.args, c.faults, &before);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = statusOf(r);
        EXPECT_EQ(status["Status"], "Failure");
        // The rows are taken from the response if it has them, otherwise from the status block,
        // and are null if neither does. The text helper gets the status as well, for cases that
        // carry only a description.
        const json rows =
            responseOf(r).value("Detailed Status", status.value("Detailed Status", json()));
        // The expected words may be just part of the printed message.
        EXPECT_NE(e2e::firstErrorText(rows, status).find(c.description), std::string::npos)
            << r.out;
        // Both set opcodes are added up, so a command that sent the wrong kind of request would be
        // noticed too.
        EXPECT_EQ(host.mailboxes(kSetLinkSpeed).size() + host.mailboxes(kSetPhyState).size(),
                  c.sent ? 1u : 0u);
        EXPECT_EQ(host.state()["controllers"], before["controllers"]);
    }
}

TEST(CtrlPhyLane, LanesShowAndInvalidLanesFail) {
    e2e::expectGoldenRuns("phylane/lanes_all", {"/c0/lnall", "show"}, "");
    const e2e::RunResult r = e2e::runOnHost({"/c0/ln1,40", "show", "J"}, "");
    // One invalid lane fails the run, but lane 1 is still shown. A set command with such a list
    // would write nothing.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    const json status = statusOf(r);
    EXPECT_EQ(status["Detailed Status"][0]["Lane No"], 40);
    EXPECT_EQ(responseOf(r)["LaneInformation"].size(), 1u);
}

TEST(CtrlPhyLane, LaneSpeedIsSetAndTheNextShowReadsIt) {
    e2e::SimHost host;
    EXPECT_EQ(responseOf(host.run({"/c0/ln0", "show", "J"}))["LaneInformation"][0]["CurrSpeed"],
              "NA");
    const e2e::RunResult set = host.run({"/c0/ln0-1", "set", "lanespeed=8"});
    EXPECT_XML_OK(set);
    EXPECT_EQ(set.exitCode, 0) << set.out;
    EXPECT_GOLDEN("phylane/set_lanespeed.txt", e2e::hostNeutralPayload(set));
    // As with the PHYs, the second byte is a code: 04 goes out for 8 GT/s, and 01 for 2.5 in the
    // next test. The range 0-1 gives one request for each lane.
    EXPECT_EQ(host.mailboxes(kSetLaneSpeed),
              (std::vector<std::string>{"000400000000000000000000", "010400000000000000000000"}));
    EXPECT_EQ(responseOf(host.run({"/c0/ln0", "show", "J"}))["LaneInformation"][0]["CurrSpeed"],
              "8GT/s");
    // The show above covered lane 0; this covers the other end of the range.
    EXPECT_EQ(host.state()["controllers"][0]["lanes"][1]["speed"], "8GT");
}

TEST(CtrlPhyLane, ALaneAnsweredRebootRequiredIsASuccessRow) {
    e2e::SimHost host;
    host.faults(json::parse(R"([{"opcode":"0x0C040000","status":116}])"));
    // A trailing zero is accepted, and 2.50 is reported as 2.5GT/s. A real second decimal such as
    // 2.55 is refused in the table below.
    const e2e::RunResult r = host.run({"/c0/ln2", "set", "lanespeed=2.50", "J"});
    // Status 116 counts as done with a reboot to follow, so the run exits 0 although the
    // controller's answer was not zero.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(statusOf(r)["Description"], "System reboot required");
    EXPECT_EQ(responseOf(r)["Lane Info"][0]["Description"],
              "Status ok and reboot is required to take effect");
    EXPECT_EQ(responseOf(r)["Lane Info"][0]["LaneSpeed"], "2.5GT/s");
    EXPECT_EQ(host.mailboxes(kSetLaneSpeed), std::vector<std::string>{"020100000000000000000000"});
}

TEST(CtrlPhyLane, RefusedLaneCommandsChangeNothingAndFail) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        json faults;
        const char* text;  // the description or the first row's ErrMsg
        bool sent;
    };
    const json none;
    // Lane 24 is the first number past a table that ends at 23. When it is named together with
    // lane 2, the valid lane is held back as well, and its row comes first with the "Not changed"
    // text.
    const Case cases[] = {
        {"second decimal", {"/c0/ln0", "set", "lanespeed=2.55"}, none,
         "LaneSpeed can have only 5 values(2.5,5,8 and 16)", false},
        {"no such speed", {"/c0/ln0", "set", "lanespeed=32"}, none,
         "LaneSpeed can have only values(2.5,5,8 and 16)", false},
        {"one past the table", {"/c0/ln24", "set", "lanespeed=8"}, none,
         "Either LaneNo is Invalid or Exceeded Max lanes per controller", false},
        {"list with one past the table", {"/c0/ln2,24", "set", "lanespeed=8"}, none,
         "Not changed: another lane is refused.", false},
        {"board without lanes", {"/c1/lnall", "show"}, none,
         "Controller does not support Lane Configuration", false},
        {"firmware refuses", {"/c0/ln3", "set", "lanespeed=16"},
         json::parse(R"([{"opcode":"0x0C040000","status":3}])"), "invalid arguments", true},
        {"library status", {"/c0/ln3", "set", "lanespeed=16"},
         json::parse(R"([{"opcode":"0x0C040000","status":"0x8100"}])"), "Set lane speed failed",
         true},
        {"table unread", {"/c0/lnall", "show"},
         json::parse(R"([{"opcode":"0x0C010000","status":3}])"), "Failed to get Lane Information",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host;
        json before;
        const e2e::RunResult r = e2e::runAfterShow(host, c.args, c.faults, &before);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = statusOf(r);
        EXPECT_EQ(status["Status"], "Failure");
        // Unlike the PHY rows, the lane rows are looked for in the status block alone.
        const json rows = status.value("Detailed Status", json());
        EXPECT_NE(e2e::firstErrorText(rows, status).find(c.text), std::string::npos) << r.out;
        EXPECT_EQ(host.mailboxes(kSetLaneSpeed).size(), c.sent ? 1u : 0u);
        EXPECT_EQ(host.state()["controllers"], before["controllers"]);
        // A single lane past the table is reported under the text "all" and not under its number.
        // The name is made a std::string so that its contents are compared.
        if (std::string(c.name) == "one past the table") {
            EXPECT_EQ(rows[0]["Lane No"], "all");
        }
    }
}

// What the PHY and lane records tell the firmware will refuse is refused
// before the first write: PHY 3 whose speed control is off, lane 3 that
// runs at 8 GT/s at most.
TEST(CtrlPhyLane, ARefusalTheRecordsTellIsMadeBeforeAnyWrite) {
    // The scenario is built once, on first use, and each case below starts its own host from it,
    // so no case sees the changes of another.
    static const std::string limited = e2e::builtInHostWith(
        "limited_phy_lane",
        [](json& doc) {
            json& c = doc["controllers"][0];
            c["phys"][3]["speedControlDisabled"] = true;
            // The list is replaced, not extended, so 16 GT/s is no longer among the speeds lane 3
            // offers.
            c["lanes"][3]["supportedSpeeds"] = json::array({"2.5GT", "5GT", "8GT"});
        },
        {"/c0", "show"});
    struct Case {
        std::vector<std::string> args;
        const char* opcode;
        json messages;  // each row's ErrMsg, in order; null when it is done
        size_t sent;
    };
    const char* const kPhyOff = "Link speed control is disabled on this PHY";
    const char* const kLaneSlow = "The lane does not support this speed";
    // A braced list becomes a JSON array, even with one entry, so it compares directly with the
    // messages collected below. For PHYs 2 and 3, the good PHY 2 gets the held-back text and PHY 3
    // the real reason. The last case uses a speed lane 3 does support, which shows that the limit
    // concerns the speed and not the lane.
    const Case cases[] = {
        {{"/c0/p2,3", "set", "linkspeed=6"}, kSetLinkSpeed,
         {"Not changed: another phy is refused.", kPhyOff}, 0},
        {{"/c0/p3", "set", "linkspeed=3"}, kSetLinkSpeed, {kPhyOff}, 0},
        {{"/c0/ln2,3", "set", "lanespeed=16"}, kSetLaneSpeed,
         {"Not changed: another lane is refused.", kLaneSlow}, 0},
        {{"/c0/ln2,3", "set", "lanespeed=8"}, kSetLaneSpeed, json(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        e2e::SimHost host(limited);
        json before;
        const e2e::RunResult r = e2e::runAfterShow(host, c.args, json(), &before);
        EXPECT_XML_OK(r);
        EXPECT_EQ(host.mailboxes(c.opcode).size(), c.sent);
        if (c.messages.is_null()) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            // A successful case has changed the speeds, so it must leave before the check that the
            // state is as it was.
            continue;
        }
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(statusOf(r)["Status"], "Failure");
        // The PHY rows are the response's, the lane rows the status block's.
        const json rows = responseOf(r).value(
            "Detailed Status", statusOf(r).value("Detailed Status", json::array()));
        json messages = json::array();
        for (const json& row : rows)
            messages.push_back(row.value("ErrMsg", ""));
        // Comparing whole arrays also fixes the number of rows and their order.
        EXPECT_EQ(messages, c.messages) << r.out;
        EXPECT_EQ(host.state()["controllers"], before["controllers"]);
    }
}

TEST(CtrlPhyLane, CountsPastTheTablesRoomAreHeldToTheirEntries) {
    // Tables whose count claims more entries than their 24 slots hold.
    auto overCounted = [](const char* record, unsigned count) {
        // The record is written as hex, two digits a byte, so this is 392 bytes of zero.
        std::string bytes(392 * 2, '0');
        char head[9];
        // The count goes into the first four bytes, lowest first: 30 becomes "1e000000" and 40
        // becomes "28000000". These are eight digits, and with the terminator they fill the buffer
        // exactly, so the count must stay below 256. Replacing eight characters by eight keeps the
        // record's length.
        std::snprintf(head, sizeof(head), "%02x000000", count);
        bytes.replace(0, 8, head);
        return e2e::builtInHostWith(
            record, [&](json& doc) { doc["controllers"][0]["records"][record] = bytes; },
            {"/c0", "show"});
    };
    const e2e::RunResult phys =
        e2e::runOnHost({"/c0/pall", "show", "J"}, overCounted("KX_SAS_PHY_CONNECTIONS", 30));
    EXPECT_EQ(phys.exitCode, 0) << phys.out;
    // The record claims 30 entries, but the show must stop at the 24 it has room for.
    EXPECT_EQ(responseOf(phys)["PhyInfo"].size(), 24u);
    const e2e::RunResult lanes =
        e2e::runOnHost({"/c0/ln23,24", "show", "J"}, overCounted("KX_PCIE_LANE_CONNECTIONS", 40));
    EXPECT_EQ(lanes.exitCode, 1) << lanes.out;
    EXPECT_EQ(responseOf(lanes)["LaneInformation"].size(), 1u);
    EXPECT_EQ(statusOf(lanes)["Detailed Status"][0]["Lane No"], 24);
}
