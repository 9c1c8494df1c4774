// The energy-pack settings and learn command against a simulated host: each
// setting written and read back, the next learn time worked out from the
// controller's clock, and the refusals, which change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using e2e::SimHost;
using nlohmann::json;

// A Wednesday, half past ten.
constexpr const char* kWednesday = "2026-12-23 10:30:00";
// The request that writes the pack's properties. The refusal tests look for it in what the host
// was sent, and one test makes its second call fail.
constexpr const char* kPropsSet = "0x05050200";

// Unlike the helper of the add vd tests, this one takes the name with its .json ending.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/bbu/" + name;
}

// Runs the steps one after another on the same host, so each sees what the earlier ones wrote. A
// step pairs a command line with its exit code, and all steps get the same clock, which keeps
// dates in the golden files fixed.
std::string follow(const SimHost& host, const std::vector<e2e::Step>& steps) {
    return e2e::followSteps(host, steps, kWednesday);
}

// The reference points into the state passed in. A caller that passes a temporary must copy the
// result in the same statement, as json p = pack(host.state()) does; a reference kept longer would
// dangle.
const json& pack(const json& state, int ctrl = 0) {
    return state["controllers"][ctrl]["energyPacks"][0];
}

// The order of the steps matters: learnStartTime=Off comes before autolearnmode=2, so the mode
// left at the end is the later one's "warn". 168 hours is the longest delay accepted, as 169 is
// among the refusals below.
TEST(BbuSet, SettingsAreWrittenAndReadBack) {
    SimHost host(fixture("battery.json"));
    EXPECT_GOLDEN("bbu/set_battery.txt",
                  follow(host, {{{"/c0/bbu", "set", "learnDelayInterval=168"}, 0},
                                {{"/c0/bbu", "set", "learnStartTime=MON", "2", "J"}, 0},
                                {{"/c0/bbu", "show", "properties"}, 0},
                                {{"/c0/bbu", "set", "learnStartTime=Off"}, 0},
                                {{"/c0/bbu", "set", "autolearnmode=2"}, 0},
                                {{"/c0/bbu", "show", "properties"}, 0},
                                {{"/c0/bbu", "set", "powermode=sleep"}, 0},
                                {{"/c0/bbu", "set", "writeaccess=sealed", "J"}, 0},
                                {{"/c0/bbu", "start", "learn"}, 0}}));
    // The kept state is checked besides the reports, so a report that merely repeats the command's
    // words is not enough to pass.
    const json p = pack(host.state());
    EXPECT_EQ(p["learn"]["delayHours"], 168);
    EXPECT_EQ(p["learn"]["mode"], "warn");
    EXPECT_EQ(p["asleep"], true);
    EXPECT_EQ(p["sealed"], true);
}

// A weekday and hour become the first such moment after the clock. At 10:30 on Wednesday the 23rd,
// WED 14 is still to come the same day, while WED 9 and WED 10 have both begun already and move a
// week on, to the 30th. The lower-case "sat" and hour 0 cover the spelling and the lowest hour.
TEST(BbuSet, TheNextLearnComesOnTheDayAndHourAsked) {
    struct Case {
        const char* day;
        const char* hour;
        const char* next;  // the next learn, as the properties report shows it
    };
    // From Wednesday 10:30:00.
    const Case cases[] = {
        {"MON", "2", "2026/12/28  02:00:00"},
        {"WED", "14", "2026/12/23  14:00:00"},
        {"WED", "9", "2026/12/30  09:00:00"},
        {"WED", "10", "2026/12/30  10:00:00"},
        {"sat", "0", "2026/12/26  00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.day) + " " + c.hour);
        // A new host for each case, so that a schedule left by an earlier case cannot be the one
        // shown.
        SimHost host(fixture("battery.json"));
        const e2e::RunResult set =
            host.run({"/c0/bbu", "set", std::string("learnStartTime=") + c.day, c.hour}, kWednesday);
        EXPECT_EQ(set.exitCode, 0) << set.out;
        const e2e::RunResult shown = host.run({"/c0/bbu", "show", "properties"}, kWednesday);
        // The search text includes the column padding and the two spaces between date and time, so
        // a change in the report's layout fails here too.
        EXPECT_NE(shown.out.find(std::string("Next Learn time            ") + c.next),
                  std::string::npos)
            << shown.out;
        EXPECT_NE(shown.out.find("Auto-Learn Mode            Enabled"), std::string::npos);
    }
}

TEST(BbuSet, RefusalsChangeNothing) {
    struct Case {
        std::string scenario;
        std::vector<std::string> args;
        const char* description;
    };
    // The expected descriptions hold &apos; for an apostrophe because these runs are in the text
    // form, whose output is also checked as XML.
    const std::string battery = fixture("battery.json");
    const Case cases[] = {
        {battery, {"/c0/bbu", "set", "learnDelayInterval=169"},
         "learnDelayInterval shouldn&apos;t be not greater than 168 hours (7days)"},
        {battery, {"/c0/bbu", "set", "bbuMode=1"}, "BBU Mode not supported "},
        {battery, {"/c0/bbu", "set", "autolearnmode=3"}, "Invalid AutoLearn mode."},
        {battery, {"/c0/bbu", "set", "learnStartTime=MON", "24"}, "not valid hour."},
        {battery, {"/c0/hm", "set", "learnDelayInterval=1"}, "Hollowmere doesn&apos;t exist"},
        {"", {"/c0/bbu", "set", "learnDelayInterval=1"}, "use /cx/hm"},
        {"", {"/c0/hm", "set", "learnDelayInterval=1"}, "learnDelayInterval Not supported "},
        {"", {"/c0/hm", "set", "learnStartTime=off"}, "learnStartTime Not supported "},
        {"", {"/c0/hm", "set", "powermode=sleep"}, "Power Mode Not supported "},
        {"", {"/c0/hm", "set", "writeaccess=sealed"}, "write access Not supported "},
        {fixture("no_pack.json"), {"/c0/bbu", "set", "learnDelayInterval=1"}, "BBU not present"},
        {fixture("no_pack.json"), {"/c0/hm", "start", "learn"}, "Hollowmere not present"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(e2e::joinedArgs(c.args));
        SimHost host(c.scenario);
        // The state is taken after a plain show, so whatever a first run does to it is already
        // included and a difference can come only from the refused command.
        ASSERT_EQ(host.run({"/c0", "show"}, kWednesday).exitCode, 0);
        const std::string before = host.stateText();
        const e2e::RunResult r = host.run(c.args, kWednesday);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_NE(r.out.find(std::string("Description = ") + c.description), std::string::npos)
            << r.out;
        EXPECT_EQ(host.stateText(), before);
        // An equal state alone would not rule out a write of values the pack already had, so the
        // requests are checked as well.
        EXPECT_TRUE(host.mailboxes(kPropsSet).empty());
    }
}

TEST(BbuSet, AFailedSettingFailsTheRunButNotTheOthers) {
    SimHost host(fixture("battery.json"));
    // The second properties write of the run is refused.
    host.faults(json::array({{{"opcode", kPropsSet}, {"call", 2}, {"status", 12}}}));
    EXPECT_GOLDEN("bbu/set_partial_failure.txt",
                  follow(host, {{{"/c0/bbu", "set", "learnDelayInterval=5", "autolearnmode=1",
                                  "J"},
                                 12}}));
    // The delay went out in the first write and stays at 5; the failed second write does not roll
    // it back, though its status 12 becomes the exit code.
    EXPECT_EQ(pack(host.state())["learn"]["delayHours"], 5);
}

// Every setting is judged before the first is written: a refused one
// leaves the earlier ones unwritten too.
TEST(BbuSet, ARefusalWritesNothing) {
    SimHost host(fixture("battery.json"));
    EXPECT_EQ(host.run({"/c0/bbu", "show"}).exitCode, 0);
    // This is a copy, taken before the command, so it can be compared with the pack read afresh
    // afterwards. The delay of 6 is valid by itself and would show here if it had been written
    // before bbuMode was judged.
    const json before = pack(host.state());
    EXPECT_GOLDEN("bbu/set_refused_after_write.txt",
                  follow(host, {{{"/c0/bbu", "set", "learnDelayInterval=6", "bbuMode=1"}, 255}}));
    EXPECT_EQ(pack(host.state()), before);
}

TEST(BbuSet, LearnOnTheCacheProtectionModule) {
    SimHost host;
    // The same command twice at one clock time: the first start is accepted, the second ends with
    // exit code 50.
    EXPECT_GOLDEN("bbu/set_hm_learn.txt", follow(host, {{{"/c0/hm", "start", "learn"}, 0},
                                                        {{"/c0/hm", "start", "learn", "J"}, 50}}));
}

TEST(BbuSet, AnUnreadableClockEndsTheCommand) {
    SimHost host(fixture("battery.json"));
    // Turning a weekday and hour into a time needs the controller's clock. With that read failing,
    // its status 12 is the exit code and no properties write may follow.
    host.faults(json::array({{{"opcode", "0x01080201"}, {"call", 1}, {"status", 12}}}));
    const e2e::RunResult r = host.run({"/c0/bbu", "set", "learnStartTime=MON", "2"}, kWednesday);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 12) << r.out;
    EXPECT_NE(r.out.find("Description = Failed to get the controller time"), std::string::npos);
    EXPECT_TRUE(host.mailboxes(kPropsSet).empty());
}

}  // namespace

namespace {

// A learn cycle started by hand runs on the controller's clock: the battery
// discharges, charges back, and the cycle count and last learn move on.
TEST(BbuSet, ALearnCycleRunsToItsEnd) {
    SimHost host(fixture("battery.json"));
    ASSERT_EQ(host.run({"/c0/bbu", "start", "learn"}, "2026-12-23 10:30:00").exitCode, 0);
    struct Moment {
        const char* when;
        const char* active;
        const char* charging;
    };
    // The host is kept between runs and only the clock given to each run moves, so the times must
    // rise.
    const Moment moments[] = {
        {"2026-12-23 11:00:00", "Yes", "Discharging"},
        {"2026-12-23 12:30:00", "Yes", "Charging"},
        {"2026-12-23 14:00:00", "No", "None"},
    };
    std::string text;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.when);
        const e2e::RunResult r = host.run({"/c0/bbu", "show", "status", "J"}, m.when);
        json doc;
        EXPECT_ONE_JSON(r, doc);
        const json& rows = doc["Controllers"][0]["Response Data"]["BBU_Firmware_Status"];
        // Declared inside the loop, so a row missing from a report leaves an empty string and
        // fails the comparison instead of passing on the previous moment's value.
        std::string active, charging;
        for (const json& row : rows) {
            if (row["Property"] == "Learn Cycle Active")
                active = row["Value"];
            if (row["Property"] == "Charging Status")
                charging = row["Value"];
        }
        EXPECT_EQ(active, m.active);
        EXPECT_EQ(charging, m.charging);
    }
    // The cycle ends at 13:30, three hours after its start. The report must give that time, not
    // 14:00, when the host is first asked after the end.
    const e2e::RunResult props = host.run({"/c0/bbu", "show", "properties"}, "2026-12-23 14:00:00");
    EXPECT_NE(props.out.find("Completed, WED, December 23, 2026 at 13:30:00"), std::string::npos)
        << props.out;
}

}  // namespace
