// What the fault rules of both stand-ins did in a run of the real tool: each
// run adds, in its state folder, how many requests each rule matched and how
// many it acted on, so that a fault that never happened can be told from one
// the tool withstood.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"

namespace {

using nlohmann::json;

json tallyOf(const std::string& path) {
    std::ifstream in(path);
    return in ? json::parse(in) : json();
}

TEST(FaultTally, EachRunOfTheToolAddsWhatEveryRuleMatchedAndDid) {
    const e2e::HvkHost host("");
    // The OEM read and the HBA's IOC information are asked on every show,
    // far fewer times than the rules wait for; no request has opcode 0x7FFFFFFF.
    const json raidRules = json::parse(R"([
        {"opcode": "0x010E8481", "call": 100000, "status": 3},
        {"opcode": "0x7FFFFFFF", "status": 3}
    ])");
    const json hvkRules = json::parse(R"([
        {"kind": "invoke", "callback": 16, "call": 100000, "errno": "EIO"}
    ])");
    std::ofstream(host.simDir + "/faults.json") << raidRules.dump();
    std::ofstream(host.simDir + "/hvk-faults.json") << hvkRules.dump();

    std::vector<json> raid, hvk;
    for (int run = 0; run < 2; ++run) {
        const e2e::RunResult r = host.run({"/call", "show"});
        ASSERT_EQ(e2e::xmlProblems(r.out), "");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        raid.push_back(tallyOf(host.simDir + "/faults-fired.json"));
        hvk.push_back(tallyOf(host.simDir + "/hvk-faults-fired.json"));
    }
    ASSERT_EQ(raid[0].size(), 2u);
    EXPECT_EQ(raid[0][0]["rule"], raidRules[0]);
    const unsigned oemReads = raid[0][0]["matched"];
    EXPECT_GT(oemReads, 0u);
    EXPECT_EQ(raid[0][0]["fired"], 0);
    EXPECT_EQ(raid[0][1], (json{{"rule", raidRules[1]}, {"matched", 0}, {"fired", 0}}));
    EXPECT_EQ(raid[1][0]["matched"], 2 * oemReads) << "the second run adds its own";

    ASSERT_EQ(hvk[0].size(), 1u);
    EXPECT_EQ(hvk[0][0]["rule"], hvkRules[0]);
    const unsigned infoReads = hvk[0][0]["matched"];
    EXPECT_GT(infoReads, 0u);
    EXPECT_EQ(hvk[0][0]["fired"], 0);
    EXPECT_EQ(hvk[1][0]["matched"], 2 * infoReads);
}

// The counts agree with the transcript: a rule matched the requests it
// names, on the controller it names alone, and acted on those marked with
// its fault.
TEST(FaultTally, TheCountsAgreeWithTheRequestsTheTranscriptShows) {
    const e2e::HvkHost host("");
    std::ofstream(host.simDir + "/faults.json")
        << R"([{"cmdType": 1, "cmd": 0, "ctrlId": 3, "call": 2, "times": 1000000, "status": "0x8135"}])";
    const e2e::RunResult r = host.run({"/call", "show"});
    ASSERT_EQ(e2e::xmlProblems(r.out), "");
    if (r.out.find("Status = Failure") != std::string::npos) {
        EXPECT_NE(r.exitCode, 0) << r.out;
    }
    unsigned asked = 0, failed = 0;
    for (const json& line : e2e::transcriptOf(host.simDir)) {
        if (line.value("kind", "") != "ctrlInfo" || line.value("ctrlId", -1) != 3)
            continue;
        ++asked;
        failed += line.contains("fault");
    }
    ASSERT_GT(asked, 0u);
    const json t = tallyOf(host.simDir + "/faults-fired.json");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]["matched"], asked);
    EXPECT_EQ(t[0]["fired"], failed);
    EXPECT_EQ(failed, asked - 1) << "every asking from the second";
}

}  // namespace
