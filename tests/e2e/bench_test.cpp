// The benchmark's programs, run for real: the host generator (its hosts load
// and every benchmarked command succeeds on them), the bare client's floor
// and replay (the requests they send, as the simulator's transcript shows
// them) and the runner that times a child.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/support/SpawnProcess.h"

namespace {

using nlohmann::json;

// Runs the benchmark's programs as child processes and judges them by exit code, output and the
// files the simulator leaves behind. A generated host.json reaches the tool or the bare client
// through TOVRANE_SIM_SCENARIO, and the transcript is then read back from the folder given as
// TOVRANE_SIM_DIR. Runs that are compared get separate folders, so that one run's state and
// transcript do not mix with the other's. The replay tests chain three programs: the tool writes a
// transcript, the client turns it into a plan, and the client replays that plan on the same
// scenario.
const std::string kBuildDir = std::string(TOVRANE_BIN).substr(0, std::string(TOVRANE_BIN).rfind('/'));
// The fixtures folder lies two levels below the source root, so going up twice reaches the bench
// scripts.
const std::string kSourceDir = std::string(TOVRANE_FIXTURES) + "/../..";
const std::string kBare = kBuildDir + "/bench/tovrane-bareclient";
const std::string kRunner = kBuildDir + "/bench/tovrane-benchrun";
const std::string kLib = kBuildDir + "/libcorbelix.so";

// Entries of env are whole "NAME=value" strings here, unlike the name and value pairs of
// e2e::RunOptions.
testsupport::Spawned spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                           const std::string& dir = "") {
    return testsupport::spawnAndWait(argv, testsupport::childEnvironment(env, {"TOVRANE_SIM_SCENARIO"}),
                                     dir, "", 300);
}

// Reads in binary mode so that comparisons see the exact bytes. A file that cannot be opened comes
// back as an empty string, with no error raised here.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the host of the arguments; its path.
std::string generate(int controllers, int drives, int vds) {
    // A new folder for each call, so two calls with the same arguments write two separate files
    // that can be compared.
    const std::string out = e2e::makeTempDir() + "/host.json";
    const auto r = spawn({"python3", kSourceDir + "/bench/genhost.py", "--controllers",
                          std::to_string(controllers), "--drives", std::to_string(drives), "--vds",
                          std::to_string(vds), "-o", out});
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void. The path
    // is returned even when the generator failed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

// The benchmarked commands, as bench/run.sh reads them.
std::vector<std::vector<std::string>> benchmarkedCommands() {
    std::vector<std::vector<std::string>> commands;
    std::ifstream in(kSourceDir + "/bench/commands.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Cuts a trailing comment: "/c0 show J # note" becomes "/c0 show J". Without one, find
        // gives npos and substr keeps the whole line. The spaces are part of the mark, so a '#'
        // inside a word stays.
        line = line.substr(0, line.find(" # "));
        // Words are split at white space alone; quotes in the command file have no special
        // meaning.
        std::istringstream words(line);
        std::vector<std::string> args;
        for (std::string w; words >> w;)
            args.push_back(w);
        commands.push_back(args);
    }
    return commands;
}

// What a transcript line asked for, without what it got back.
std::string requestKey(json line) {
    // The line was taken by value, so the caller's copy keeps its fields. Erasing a key that is
    // absent does nothing, which lets one list serve all kinds of request.
    for (const char* k : {"status", "pid", "changed", "fault", "count", "scsiStatus", "sense", "senseKey"})
        line.erase(k);
    // The library keeps object keys sorted, so equal requests give equal strings whatever order
    // their fields were written in.
    return line.dump();
}

TEST(BenchHost, SameArgumentsWriteTheSameHost) {
    const std::string a = readFile(generate(2, 48, 8));
    EXPECT_EQ(a, readFile(generate(2, 48, 8)));
    // One more virtual drive must show in the file. This also rules out that the equality above
    // came from two empty reads.
    EXPECT_NE(a, readFile(generate(2, 48, 9)));
}

TEST(BenchHost, HoldsEveryLevelKindSparesAndFreeDrives) {
    const json host = json::parse(readFile(generate(3, 120, 20)));
    ASSERT_EQ(host["controllers"].size(), 3u);
    std::set<std::string> serials;
    for (const json& c : host["controllers"]) {
        // The set lives outside the loop, so a serial number repeated on another controller makes
        // insert report false.
        EXPECT_TRUE(serials.insert(c["serialNo"].get<std::string>()).second);
        EXPECT_EQ(c["drives"].size(), 120u);
        EXPECT_EQ(c["enclosures"].size(), 5u);  // 24 slots each
        EXPECT_EQ(c["virtualDrives"].size(), 20u);
        std::set<int> levels;
        for (const json& g : c["diskGroups"])
            levels.insert(g["raid"].get<int>());
        // Compared as whole sets, so a missing level fails and so does an unexpected one.
        EXPECT_EQ(levels, (std::set<int>{0, 1, 5, 6, 10, 50, 60}));
        std::set<std::string> kinds;
        for (const json& d : c["drives"])
            kinds.insert(d["interface"].get<std::string>() + " " + d["media"].get<std::string>());
        EXPECT_EQ(kinds, (std::set<std::string>{"SAS HDD", "SAS SSD", "SATA HDD", "SATA SSD", "NVMe SSD"}));
        bool global = false, dedicated = false;
        // The conditional yields the variable itself, so the assignment sets dedicated for a spare
        // tied to a group and global for the others.
        for (const json& s : c["spares"])
            (s.contains("dedicatedTo") ? dedicated : global) = true;
        EXPECT_TRUE(global && dedicated);
    }

    // The controller reports that configuration: every drive, spares and
    // unconfigured drives among them.
    const std::string dir = e2e::makeTempDir();
    e2e::RunOptions opt;
    // The host is generated a second time with the same arguments, which gives the same content as
    // the one checked above.
    opt.env = {{"TOVRANE_SIM_DIR", dir}, {"TOVRANE_SIM_SCENARIO", generate(3, 120, 20)}};
    const auto r = e2e::run({"/c2/eall/sall", "show", "J"}, opt);
    EXPECT_EQ(r.exitCode, 0);
    json doc;
    EXPECT_ONE_JSON(r, doc);
    // The command names one controller, so its block is the first in the answer although it is
    // controller 2 of the host.
    const json& rows = doc["Controllers"][0]["Response Data"]["Drive Information"];
    ASSERT_EQ(rows.size(), 120u);
    std::set<std::string> states;
    for (const json& row : rows)
        states.insert(row["State"].get<std::string>());
    EXPECT_EQ(states, (std::set<std::string>{"Onln", "GHS", "DHS", "UGood"}));
}

TEST(BenchHost, EveryBenchmarkedCommandSucceedsOnATinyHost) {
    const std::string host = generate(2, 24, 4);
    const auto commands = benchmarkedCommands();
    // A command file that cannot be read gives an empty list, and the loop below would then pass
    // without running anything.
    ASSERT_GE(commands.size(), 6u);
    for (const auto& args : commands) {
        std::string text;
        for (const auto& a : args)
            text += a + " ";
        e2e::RunOptions opt;
        // The commands share the host file but not the state folder, so what one command changes
        // is not seen by the next.
        opt.env = {{"TOVRANE_SIM_DIR", e2e::makeTempDir()}, {"TOVRANE_SIM_SCENARIO", host}};
        const auto r = e2e::run(args, opt);
        EXPECT_EQ(r.exitCode, 0) << text << "\n" << r.out << r.err;
        EXPECT_XML_OK(r);
        // A failure can be reported inside the output, so it is searched for in both forms: the
        // plain text line and the JSON, whose quotes appear escaped as XML.
        EXPECT_EQ(r.out.find("Status = Failure"), std::string::npos) << text << "\n" << r.out;
        EXPECT_EQ(r.out.find("&quot;Status&quot; : &quot;Failure&quot;"), std::string::npos)
            << text << "\n" << r.out;
        if (args.back() == "J") {
            json doc;
            EXPECT_ONE_JSON(r, doc);
        }
    }
}

TEST(BareClient, FloorIsInitListInformationOfEachControllerAndExit) {
    const std::string dir = e2e::makeTempDir();
    const auto r = spawn({kBare, "floor", "--lib", kLib},
                         {"TOVRANE_SIM_DIR=" + dir, "TOVRANE_SIM_SCENARIO=" + generate(3, 24, 2)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> seen;
    for (const json& line : e2e::transcript(dir)) {
        // The controller number is added for ctrlInfo lines alone, so a request for controller 2
        // becomes "ctrlInfo2" and the others keep their bare kind.
        seen.push_back(line["kind"].get<std::string>() +
                       (line["kind"] == "ctrlInfo" ? std::to_string(line["ctrlId"].get<int>()) : ""));
        EXPECT_EQ(line["status"], 0) << line;
    }
    // Comparing the whole list fixes the order and the count: one extra request in the floor would
    // fail here.
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "ctrlList", "ctrlInfo0", "ctrlInfo1", "ctrlInfo2", "exit"}));
}

TEST(BareClient, FloorFailsWhenTheLibraryDoesNotInitialise) {
    const std::string dir = e2e::makeTempDir();
    // The broken state file is in place before the client starts. The temporary stream is closed
    // at the end of the statement, so its text is on disk by then.
    std::ofstream(dir + "/state.json") << "{ not json";
    const auto r = spawn({kBare, "floor", "--lib", kLib}, {"TOVRANE_SIM_DIR=" + dir});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("init answered 0x8019"), std::string::npos) << r.err;
    // Here the library cannot even be loaded, an earlier failure than the refused init, and the
    // message has to name the path.
    const auto missing = spawn({kBare, "floor", "--lib", dir + "/no-such-library.so"}, {"TOVRANE_SIM_DIR=" + dir});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no-such-library.so"), std::string::npos) << missing.err;
}

// Runs `args` on a copy of `state`, plans its replay, replays it on another
// copy; the transcripts of both runs and the plan's summary.
struct Replayed {
    std::vector<json> tool, replay;
    json summary;
    std::string stateAfterReplay;
};

Replayed toolThenReplay(const std::string& scenario, const std::vector<std::string>& args) {
    Replayed out;
    const std::string toolDir = e2e::makeTempDir();
    e2e::RunOptions opt;
    // The tool and the replay start from the same scenario in different folders, so the replay
    // meets the host as the tool first found it.
    opt.env = {{"TOVRANE_SIM_DIR", toolDir}, {"TOVRANE_SIM_SCENARIO", scenario}};
    const auto r = e2e::run(args, opt);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    out.tool = e2e::transcript(toolDir);

    const std::string plan = e2e::makeTempDir() + "/plan";
    const auto planned = spawn({kBare, "plan", toolDir + "/transcript.jsonl", plan});
    EXPECT_EQ(planned.exitCode, 0) << planned.err;
    // With exceptions off, output that is not JSON gives a discarded value here instead of ending
    // the test program.
    out.summary = json::parse(planned.out, nullptr, false);

    const std::string replayDir = e2e::makeTempDir();
    const auto replayed = spawn({kBare, "replay", plan, "--lib", kLib},
                                {"TOVRANE_SIM_DIR=" + replayDir, "TOVRANE_SIM_SCENARIO=" + scenario});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
    out.replay = e2e::transcript(replayDir);
    out.stateAfterReplay = readFile(replayDir + "/state.json");
    return out;
}

TEST(BareClient, ReplaySendsTheReadRequestsOfTheRunInItsOrder) {
    // Drives of every kind (SCSI, ATA and NVMe pass-through among the
    // requests) and one enclosure.
    const Replayed r = toolThenReplay(generate(1, 60, 4), {"/c0/eall/sall", "show", "all", "J"});
    std::vector<std::string> tool, replay;
    std::set<std::string> kinds;
    for (const json& l : r.tool) {
        tool.push_back(requestKey(l));
        kinds.insert(l["kind"].get<std::string>());
    }
    for (const json& l : r.replay)
        replay.push_back(requestKey(l));
    // Makes sure the run held both kinds of request; otherwise the comparison below could match
    // without covering the pass-through.
    EXPECT_TRUE(kinds.count("dcmd") && kinds.count("scsi")) << json(kinds).dump();
    EXPECT_EQ(replay, tool);
    // Answered as the tool's were: the replay is the same firmware work.
    for (size_t i = 0; i < r.tool.size() && i < r.replay.size(); ++i)
        EXPECT_EQ(r.replay[i]["status"], r.tool[i]["status"]) << tool[i];
    EXPECT_EQ(r.summary["requests"], r.tool.size());
    EXPECT_EQ(r.summary["replayed"], r.tool.size());
    EXPECT_EQ(r.summary["notReplayed"], 0);
}

TEST(BareClient, ReplayLeavesOutWhatChangedTheHost) {
    const std::string scenario = generate(1, 24, 2);
    const Replayed r = toolThenReplay(scenario, {"/c0", "set", "rebuildrate=42"});
    size_t changed = 0;
    for (const json& l : r.tool)
        changed += l.value("changed", false) ? 1 : 0;
    // Without at least one change in the tool's run there would be nothing for the plan to leave
    // out.
    ASSERT_GE(changed, 1u);
    // At least as many and not exactly as many: the plan may also leave out requests that changed
    // nothing.
    EXPECT_GE(r.summary["notReplayed"].get<size_t>(), changed);
    // Replayed and left out requests must add up to the transcript, so none is dropped without
    // being counted.
    EXPECT_EQ(r.summary["replayed"].get<size_t>() + r.summary["notReplayed"].get<size_t>(), r.tool.size());
    EXPECT_EQ(r.replay.size(), r.summary["replayed"].get<size_t>());
    for (const json& l : r.replay)
        EXPECT_FALSE(l.value("changed", false)) << l;
    const json after = json::parse(r.stateAfterReplay);
    EXPECT_NE(after["controllers"][0]["properties"]["rebuildRate"], 42);
}

TEST(BenchRunner, TellsTimePeakMemoryAndExitCode) {
    const std::string dir = e2e::makeTempDir();
    struct Case {
        std::vector<std::string> child;
        int code;
    };
    // A child ended by a signal is reported as 128 plus its number, here 128 + 9 = 137, and a
    // program that cannot be started as 127, as shells do. The runner itself still exits with 0 in
    // these cases.
    const std::vector<Case> cases = {
        {{"/bin/sh", "-c", "echo out; echo err >&2; pwd"}, 0},
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"/no/such/program"}, 127},
    };
    for (const Case& c : cases) {
        // The "--" ends the runner's own options, so the "-c" of the shell goes to the child.
        std::vector<std::string> argv = {kRunner, "-C", dir, "-o", dir + "/out", "-e", dir + "/err", "--"};
        argv.insert(argv.end(), c.child.begin(), c.child.end());
        const auto r = spawn(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        long long us = -1, kib = -1;
        int code = -1;
        // Three conversions must succeed: microseconds, KiB and the child's exit code, in that
        // order.
        ASSERT_EQ(std::sscanf(r.out.c_str(), "%lld %lld %d", &us, &kib, &code), 3) << r.out;
        EXPECT_EQ(code, c.code) << c.child.back();
        EXPECT_GT(us, 0);
        EXPECT_GT(kib, 0);
    }
    // The first case ran in the folder given, its output in the files given.
    std::vector<std::string> argv = {kRunner, "-C", dir, "-o", dir + "/out", "-e", dir + "/err", "--",
                                     "/bin/sh", "-c", "echo out; echo err >&2; pwd"};
    // Run again because the later cases used the same two output files.
    ASSERT_EQ(spawn(argv).exitCode, 0);
    EXPECT_EQ(readFile(dir + "/out"), "out\n" + dir + "\n");
    EXPECT_EQ(readFile(dir + "/err"), "err\n");
    // With no program after "--" the runner's own exit code is 2, whereas a child's code is
    // printed and not passed on.
    EXPECT_EQ(spawn({kRunner, "--"}).exitCode, 2);
}

}  // namespace
