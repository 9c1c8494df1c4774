// The fault sweep's judging: a faulted run is held to the host's state, a
// rule that never fired is told, and calls are counted as the stand-ins
// count a rule's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/sweep/SweepJudge.h"
#include "tests/sweep/SweepRun.h"

using nlohmann::json;

namespace {

const char kSuccess[] =
    "<?xml version=\"1.0\"?><output><list type=\"string\"><string>\n"
    "Controller = 0\nStatus = Success\nDescription = None\n</string></list></output>\n";
const char kFailure[] =
    "<?xml version=\"1.0\"?><output><list type=\"string\"><string>\n"
    "Controller = 0\nStatus = Failure\nDescription = Failed\n</string></list></output>\n";

json host(const std::string& writePolicy) {
    return {{"raid", {{"controllers", {{{"virtualDrives", {{{"writePolicy", writePolicy}}}}}}}}},
            {"hvk", nullptr}};
}

sweep::Outcome ran(const char* out, int exitCode, const json& state) {
    sweep::Outcome o;
    o.out = out;
    o.exitCode = exitCode;
    o.state = state;
    return o;
}

std::vector<std::string> checksOf(const std::vector<sweep::Finding>& found) {
    std::vector<std::string> out;
    for (const sweep::Finding& f : found)
        out.push_back(f.check + ": " + f.detail.substr(0, f.detail.find(':')));
    return out;
}

TEST(SweepJudge, HoldsEveryRunToTheCleanChangeWithSuccessOrNoChangeWithFailure) {
    const sweep::StateCheck change{sweep::settledState(host("wb")), sweep::settledState(host("wt"))};
    const sweep::StateCheck report{sweep::settledState(host("wb")), sweep::settledState(host("wb"))};
    struct Case {
        const char* name;
        const sweep::StateCheck* state;
        const char* out;
        int exitCode;
        std::string endsAs;
        std::vector<std::string> found;
    } cases[] = {
        {"the clean change, Success", &change, kSuccess, 0, "wt", {}},
        {"nothing changed, Failure", &change, kFailure, 255, "wb", {}},
        {"nothing changed, Success", &change, kSuccess, 0, "wb", {"state: Success, and nothing changed"}},
        {"the change made, Failure", &change, kFailure, 255, "wt",
         {"state: Failure, and the change was made"}},
        {"another change, Failure", &change, kFailure, 255, "awb", {"state: Failure with a change"}},
        {"another change, Success", &change, kSuccess, 0, "awb", {"state: Success with another change"}},
        {"a report that fails", &report, kFailure, 255, "wb", {}},
        {"a report that changes the host", &report, kSuccess, 0, "wt",
         {"state: Success with another change"}},
        {"Failure with exit 0", &change, kFailure, 0, "wb", {"status: Failure with exit 0"}},
    };
    for (const Case& c : cases) {
        const sweep::Outcome run = ran(c.out, c.exitCode, host(c.endsAs));
        EXPECT_EQ(checksOf(sweep::judge({"/c0/v0", "set", "wrcache=wt"}, run, c.state)), c.found)
            << c.name;
    }
}

TEST(SweepJudge, LeavesOutWhatEverySessionSetsAnew) {
    json adapter = json::object();
    adapter["events"]["driver"]["mask"] = {"0x1", "0x0"};
    adapter["images"]["psoc"]["reserved"] = false;
    json before = json::object();
    before["raid"] = nullptr;
    before["hvk"]["adapters"] = json::array({adapter});
    json after = before;
    after["hvk"]["adapters"][0].erase("events");
    after["hvk"]["adapters"][0]["images"]["psoc"].erase("reserved");
    EXPECT_EQ(sweep::settledState(before), sweep::settledState(after));
    after["hvk"]["adapters"][0]["images"]["psoc"]["reserved"] = true;
    EXPECT_NE(sweep::settledState(before), sweep::settledState(after));
}

TEST(SweepJudge, TellsARuleThatNeverFired) {
    const json rules = json::array({{{"opcode", "0x01010000"}, {"call", 2}, {"status", 3}}});
    sweep::Outcome run;
    run.fired = json::array({{{"rule", rules[0]}, {"matched", 1}, {"fired", 0}}});
    EXPECT_EQ(sweep::unfired(run, false, rules), std::vector<json>{rules[0]});
    run.fired[0]["fired"] = 1;
    EXPECT_TRUE(sweep::unfired(run, false, rules).empty());
    // Each stand-in answers for its own rules.
    EXPECT_EQ(sweep::unfired(run, true, rules).size(), 1u);
    // Without a count, the transcript's fault marks say it.
    run.hvkTranscript = {{{"kind", "mpi"}, {"fault", "errno"}}};
    EXPECT_TRUE(sweep::unfired(run, true, rules).empty());
}

TEST(SweepJudge, CountsAnAdaptersCallsApartAsARuleNamingItDoes) {
    const std::vector<json> transcript = {
        {{"kind", "ioctl"}, {"adapter", 0}, {"ioctl", "0xC05C4C11"}, {"size", 104}},
        {{"kind", "ioctl"}, {"adapter", 1}, {"ioctl", "0xC05C4C11"}, {"size", 104}},
        {{"kind", "ioctl"}, {"ioctl", "0xC05C4C11"}, {"size", 104}},  // no adapter there
        {{"kind", "ioctl"}, {"adapter", 0}, {"ioctl", "0xC05C4C11"}, {"size", 104}},
    };
    const std::vector<sweep::Target> targets = sweep::hvkTargetsOf(transcript);
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].name(), "a0 ioctl(0xC05C4C11)#1");
    EXPECT_EQ(targets[1].name(), "a1 ioctl(0xC05C4C11)#1");
    EXPECT_EQ(targets[2].name(), "a0 ioctl(0xC05C4C11)#2");
    EXPECT_EQ(targets[2].rule, json({{"kind", "ioctl"}, {"adapter", 0}, {"ioctl", "0xC05C4C11"},
                                     {"call", 2}}));
}

TEST(SweepJudge, CutsAReadOnEveryAskingAndCountsListsBothWays) {
    sweep::Target read;
    read.reads = true;
    read.length = 64;
    for (const sweep::Fault& f : sweep::recordFaultsFor(read)) {
        EXPECT_TRUE(f.what.contains("shortData")) << f.name;
        EXPECT_GT(f.what.value("times", 0), 1000) << f.name;
    }
    sweep::Target list;
    list.isList = true;
    std::vector<json> counts;
    for (const sweep::Fault& f : sweep::listCountFaultsFor(list))
        counts.push_back(f.what["listCount"]);
    EXPECT_EQ(counts, (std::vector<json>{0, "-1", "+1", "max"}));
    sweep::Target page;
    page.hvk = true;
    page.reads = true;
    page.rule = {{"kind", "mpi"}, {"pageKey", "8/0"}, {"action", 1}};
    EXPECT_EQ(sweep::listCountFaultsFor(page).size(), 4u);
    page.rule["pageKey"] = "8/1";  // counts nothing
    EXPECT_TRUE(sweep::listCountFaultsFor(page).empty());
}

}  // namespace
