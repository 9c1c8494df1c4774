// The benchmark's host of IT adapters, run for real: what bench/genhost.py
// writes for the HBA platform, the commands of bench/commands-it.txt on it,
// and the bare client's replay of a run's platform calls (the stand-in's
// transcript of both, side by side).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/support/SpawnProcess.h"

namespace {

using nlohmann::json;

const std::string kBuildDir = std::string(TOVRANE_BIN).substr(0, std::string(TOVRANE_BIN).rfind('/'));
const std::string kSourceDir = std::string(TOVRANE_FIXTURES) + "/../..";
const std::string kBare = kBuildDir + "/bench/tovrane-bareclient";
const std::string kLib = kBuildDir + "/libcorbelix.so";

testsupport::Spawned spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    return testsupport::spawnAndWait(argv, testsupport::childEnvironment(env, {"TOVRANE_SIM_SCENARIO"}), "",
                                     "", 300);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<json> readLines(const std::string& path) {
    std::vector<json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(json::parse(line));
    return out;
}

// A host of `adapters` IT adapters of `drives` drives, and no RAID controller.
std::string itHost(int adapters, int drives) {
    const std::string out = e2e::makeTempDir() + "/host.json";
    const auto r = spawn({"python3", kSourceDir + "/bench/genhost.py", "--controllers", "0", "--it-adapters",
                          std::to_string(adapters), "--it-drives", std::to_string(drives), "-o", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

// A state folder made from the scenario as bench/run.sh makes one: the RAID
// side by the floor, the HBA platform's by settle.
std::string settledState(const std::string& scenario) {
    const std::string dir = e2e::makeTempDir();
    const std::vector<std::string> env = {"TOVRANE_SIM_DIR=" + dir, "TOVRANE_SIM_SCENARIO=" + scenario};
    EXPECT_EQ(spawn({kBare, "floor", "--lib", kLib}, env).exitCode, 0);
    const auto settled = spawn({kBare, "settle"}, env);
    EXPECT_EQ(settled.exitCode, 0) << settled.err;
    std::remove((dir + "/transcript.jsonl").c_str());
    std::remove((dir + "/hvk-transcript.jsonl").c_str());
    return dir;
}

std::string copyOf(const std::string& state) {
    const std::string dir = e2e::makeTempDir();
    for (const char* f : {"state.json", "hvk-state.json"})
        std::ofstream(dir + "/" + f, std::ios::binary) << readFile(state + "/" + f);
    return dir;
}

TEST(BenchItHost, AdaptersOfTheirOwnWithEveryDriveKindBehindExpanders) {
    const std::string path = itHost(2, 30);
    const std::string text = readFile(path);
    EXPECT_EQ(text, readFile(itHost(2, 30)));
    const json host = json::parse(text);
    EXPECT_TRUE(host["controllers"].empty());
    const json& adapters = host["hvk"]["adapters"];
    ASSERT_EQ(adapters.size(), 2u);
    std::set<int> minors, buses;
    for (const json& a : adapters) {
        minors.insert(a["minor"].get<int>());
        buses.insert(a["pci"]["bus"].get<int>());
        EXPECT_EQ(a["family"], "it");
        // 30 drives in two enclosures of 15 slots, each behind an expander
        // on an adapter phy with its SEP; the adapter's own 16 phy devices.
        // Each SEP answers as an enclosure processor with its slots.
        EXPECT_EQ(a["targets"].size(), 30u + 2);
        size_t processors = 0;
        for (const auto& t : a["targets"].items()) {
            if (t.value().value("peripheralType", 0) == 13) {
                ++processors;
                EXPECT_TRUE(t.value().contains("ses")) << t.key();
            }
        }
        EXPECT_EQ(processors, 2u);
        EXPECT_EQ(a["pages"]["15/0x12/0"]["instances"].size(), 16u + 2 * 2 + 30);
        EXPECT_EQ(a["pages"]["15/0x11/0"]["instances"].size(), 2u);
        EXPECT_EQ(a["pages"]["15/0x15/0"]["instances"].size(), 1u + 2);
        std::set<std::string> kinds;
        for (const auto& t : a["targets"].items()) {
            if (t.value().value("peripheralType", 0) != 13)
                kinds.insert(t.value().value("kind", "sas") + (t.value()["rotationRate"] == 1 ? " SSD" : " HDD"));
        }
        EXPECT_EQ(kinds, (std::set<std::string>{"sas HDD", "sas SSD", "sata HDD"}));
    }
    EXPECT_EQ(minors.size(), 2u);
    EXPECT_EQ(buses.size(), 2u);
}

TEST(BenchItHost, ARaidHostSaysItHasNoHbaPlatform) {
    const std::string out = e2e::makeTempDir() + "/host.json";
    ASSERT_EQ(spawn({"python3", kSourceDir + "/bench/genhost.py", "--controllers", "1", "--drives", "24", "--vds",
                     "2", "-o", out})
                  .exitCode,
              0);
    const json host = json::parse(readFile(out));
    EXPECT_EQ(host["hvk"]["platform"]["brisan"], false);
    EXPECT_FALSE(host["hvk"].contains("adapters"));
    // No IT adapter and no controller at all is no host.
    const auto empty = spawn({"python3", kSourceDir + "/bench/genhost.py", "--controllers", "0", "-o", out});
    EXPECT_EQ(empty.exitCode, 2);
}

TEST(BenchItHost, EveryBenchmarkedCommandSucceedsOnATinyHost) {
    const std::string state = settledState(itHost(3, 24));
    std::ifstream in(kSourceDir + "/bench/commands-it.txt");
    size_t commands = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line.substr(0, line.find(" # ")));
        std::vector<std::string> args;
        for (std::string w; words >> w;)
            args.push_back(w);
        ++commands;
        e2e::RunOptions opt;
        opt.env = {{"TOVRANE_SIM_DIR", copyOf(state)}};
        const auto r = e2e::run(args, opt);
        EXPECT_EQ(r.exitCode, 0) << line << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("Status = Failure"), std::string::npos) << line << "\n" << r.out;
        // The adapters come from the settled state, not the built-in host:
        // their drive counts, or the drive table of one of them.
        if (line.find("/eall/sall") == std::string::npos) {
            EXPECT_NE(r.out.find("Physical Drives = 24"), std::string::npos) << line << "\n" << r.out;
        } else {
            size_t rows = 0;
            for (size_t at = r.out.find(" JBOD "); at != std::string::npos; at = r.out.find(" JBOD ", at + 1))
                ++rows;
            EXPECT_EQ(rows, 24u) << line << "\n" << r.out;
        }
    }
    EXPECT_GE(commands, 2u);
}

// What a platform line asked for, without what it got back or which
// handle value and process it ran in.
std::string requestKey(json line) {
    for (const char* k : {"status", "pid", "thread", "handle", "iocStatus", "logInfo", "transferCount", "errno"})
        line.erase(k);
    return line.dump();
}

TEST(BenchItHost, ReplaySendsThePlatformCallsOfTheRunWithTheSameAnswers) {
    const std::string state = settledState(itHost(3, 24));
    const std::string toolDir = copyOf(state);
    e2e::RunOptions opt;
    opt.env = {{"TOVRANE_SIM_DIR", toolDir}};
    ASSERT_EQ(e2e::run({"/c2", "show"}, opt).exitCode, 0);
    const std::string plan = e2e::makeTempDir() + "/plan";
    const auto planned =
        spawn({kBare, "plan", toolDir + "/transcript.jsonl", plan, toolDir + "/hvk-transcript.jsonl"});
    ASSERT_EQ(planned.exitCode, 0) << planned.err;
    const json summary = json::parse(planned.out);
    const std::string replayDir = copyOf(state);
    const auto replayed = spawn({kBare, "replay", plan, "--lib", kLib}, {"TOVRANE_SIM_DIR=" + replayDir});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;

    // The adapter's requests, in order and answered alike; the host's files
    // and programs are not replayed, nor the event enable, which sets the
    // driver's logging mask (the first run on a settled host sends it), nor
    // the toolbox requests, which reserve and release the PSoC's bus.
    auto platformCalls = [](const std::string& dir, std::vector<std::string>* keys, std::vector<json>* answers,
                            size_t* hostCalls) {
        for (const json& l : readLines(dir + "/hvk-transcript.jsonl")) {
            const std::string kind = l["kind"];
            if (kind == "fs" || kind == "proc" || kind == "uname" ||
                (kind == "invoke" && l.value("callback", 0) == 20) ||
                (kind == "mpi" && l.value("function", "") == "0x17")) {
                ++*hostCalls;
            } else if (kind == "mpi" || kind == "invoke" || kind == "mgmtInit") {
                keys->push_back(requestKey(l));
                answers->push_back({l.value("status", -1), l.value("iocStatus", ""), l.value("transferCount", -1)});
            }
        }
    };
    std::vector<std::string> tool, replay;
    std::vector<json> toolAnswers, replayAnswers;
    size_t toolHost = 0, replayHost = 0;
    platformCalls(toolDir, &tool, &toolAnswers, &toolHost);
    platformCalls(replayDir, &replay, &replayAnswers, &replayHost);
    ASSERT_GT(tool.size(), 1000u);  // 1024 probes of the minors and the adapters' requests
    // The first call that differs, rather than the whole lists.
    size_t at = 0;
    while (at < tool.size() && at < replay.size() && tool[at] == replay[at] && toolAnswers[at] == replayAnswers[at])
        ++at;
    EXPECT_EQ(replay.size(), tool.size());
    if (at < tool.size() || at < replay.size()) {
        ADD_FAILURE() << "call " << at << " differs:\n tool:   "
                      << (at < tool.size() ? tool[at] + " " + toolAnswers[at].dump() : "(none)")
                      << "\n replay: "
                      << (at < replay.size() ? replay[at] + " " + replayAnswers[at].dump() : "(none)");
    }
    EXPECT_EQ(replayHost, 0u);
    // Every call of the run is counted once: replayed, or left out (the host's).
    const size_t raidLines = readLines(toolDir + "/transcript.jsonl").size();
    EXPECT_EQ(summary["replayed"].get<size_t>(), raidLines + tool.size());
    EXPECT_EQ(summary["notReplayed"].get<size_t>(), toolHost);
    EXPECT_EQ(summary["requests"].get<size_t>(), raidLines + tool.size() + toolHost);
}

}  // namespace

namespace {

// An integrated-RAID adapter opens only to its own library's signature: the
// replay of a run on such a host sends what the run sent, answered alike,
// rather than probes the platform refuses.
TEST(BenchItHost, ReplayOnIntegratedRaidAdaptersOpensTheirChannels) {
    const std::string scenario = e2e::makeTempDir() + "/host.json";
    ASSERT_EQ(spawn({"python3", kSourceDir + "/bench/genhost.py", "--controllers", "0",
                     "--ir-adapters", "2", "--ir-drives", "8", "-o", scenario})
                  .exitCode,
              0);
    const std::string state = settledState(scenario);
    const std::string toolDir = copyOf(state);
    e2e::RunOptions opt;
    opt.env = {{"TOVRANE_SIM_DIR", toolDir}};
    ASSERT_EQ(e2e::run({"/c1", "show"}, opt).exitCode, 0);
    const std::string plan = e2e::makeTempDir() + "/plan";
    ASSERT_EQ(spawn({kBare, "plan", toolDir + "/transcript.jsonl", plan,
                     toolDir + "/hvk-transcript.jsonl"})
                  .exitCode,
              0);
    const std::string replayDir = copyOf(state);
    const auto replayed =
        spawn({kBare, "replay", plan, "--lib", kLib}, {"TOVRANE_SIM_DIR=" + replayDir});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    // Per kind of call and answer, how many the run and its replay sent;
    // the event enable sets the driver's logging mask and is not replayed.
    auto tally = [](const std::string& dir) {
        std::map<std::string, int> counts;
        for (const json& l : readLines(dir + "/hvk-transcript.jsonl")) {
            const std::string kind = l["kind"];
            const int callback = l.value("callback", 0);
            if ((kind == "mpi" || kind == "invoke" || kind == "mgmtInit") &&
                !(kind == "invoke" && callback == 20))
                ++counts[kind + " " + l.value("function", "") + " " + std::to_string(callback) +
                         " " + std::to_string(l.value("status", -1))];
        }
        return counts;
    };
    const auto tool = tally(toolDir);
    EXPECT_GT(tool.at("mpi 0x04 27 0"), 100);
    EXPECT_EQ(tally(replayDir), tool);
}

}  // namespace
