// The HBA road from the command line on the IT fixture host (the built-in
// RAID host with an IT adapter at minor 0 and an IR adapter at minor 1):
// the system reports list the IT adapter as /c2 after the two RAID
// controllers, /c2 restart hard-resets it, and the HBA commands not built
// yet answer that they are unsupported. Each run has a folder of its own
// whose corbelixconfit.ini points the HBA library's debug log there.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

const std::string kItHost = std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json";

struct HbaRun {
    e2e::RunResult result;
    std::string simDir;
};

// Runs the command on the IT host in a fresh state folder, with `faults` as
// the stand-in's fault rules.
HbaRun runOnItHost(const std::vector<std::string>& args, const json& faults = json()) {
    HbaRun run;
    run.simDir = e2e::makeTempDir();
    if (!faults.is_null())
        std::ofstream(run.simDir + "/hvk-faults.json") << faults.dump();
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = run.simDir;
    options.env["TOVRANE_SIM_SCENARIO"] = kItHost;
    options.workDir = e2e::makeTempDir();
    options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
    run.result = e2e::run(args, options);
    return run;
}

std::vector<json> hvkTranscript(const std::string& simDir) {
    std::vector<json> lines;
    std::ifstream in(simDir + "/hvk-transcript.jsonl");
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

using e2e::blockOf;
using e2e::controllersIn;
using e2e::hostNeutral;

// The IT adapter (minor 0) of a host's HBA platform member or of the
// stand-in's kept state.
const json& itAdapterOf(const json& platform) {
    static const json none = json::object();
    if (platform.contains("adapters"))
        for (const json& a : platform["adapters"])
            if (a.value("minor", -1) == 0)
                return a;
    ADD_FAILURE() << "no adapter at minor 0: " << platform.dump(2);
    return none;
}

TEST(HbaGround, SystemReportsOfTheItHostMatchTheirGoldenFiles) {
    const std::vector<std::vector<std::string>> commands = {{"show"}, {"show", "all"}};
    for (const auto& command : commands) {
        for (bool asJson : {false, true}) {
            std::vector<std::string> args = command;
            if (asJson)
                args.push_back("J");
            std::string golden = "hba/it_host";
            for (const std::string& a : args)
                golden += "_" + a;
            golden += ".txt";
            SCOPED_TRACE(golden);
            const HbaRun run = runOnItHost(args);
            EXPECT_XML_OK(run.result);
            EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
            EXPECT_GOLDEN(golden, hostNeutral(run.result));
        }
    }
}

TEST(HbaGround, TheItAdapterIsC2AfterTheRaidControllers) {
    for (const char* form : {"", "all"}) {
        SCOPED_TRACE(form);
        std::vector<std::string> args = {"show"};
        if (*form)
            args.push_back(form);
        args.push_back("J");
        const HbaRun run = runOnItHost(args);
        const json block = blockOf(run.result);
        EXPECT_EQ(block["Command Status"]["Status"], "Success");
        const json& response = block["Response Data"];
        EXPECT_EQ(response["Number of Controllers"], 4);
        EXPECT_EQ(response["Corbelix IT Version"], "07.3808.0200.0000");
        EXPECT_EQ(controllersIn(response, "System Overview"), (std::vector<long>{0, 1}));
        // The IR adapter follows the IT adapter in the HBA overview.
        EXPECT_EQ(controllersIn(response, "IT System Overview"), (std::vector<long>{2, 3}));
    }
}

// A state folder first made from a scenario without the HBA platform stays
// without it: a later run that names no scenario does not gain the built-in
// host's adapters, and one that names a scenario (here one that is not
// there) does not read it again.
TEST(HbaGround, AFolderMadeWithoutTheHbaPlatformStaysWithoutIt) {
    const std::string simDir = e2e::makeTempDir();
    const std::string raidOnly = std::string(TOVRANE_FIXTURES) + "/sim/single_controller.json";
    for (const std::string& scenario :
         {raidOnly, std::string(), simDir + "/no-such-scenario.json", raidOnly}) {
        SCOPED_TRACE(scenario.empty() ? "no scenario" : scenario);
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        if (!scenario.empty())
            options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.workDir = e2e::makeTempDir();
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        const e2e::RunResult r = e2e::run({"show", "J"}, options);
        const json response = blockOf(r)["Response Data"];
        EXPECT_EQ(response["Number of Controllers"], 1) << r.out;
        EXPECT_FALSE(response.contains("IT System Overview")) << r.out;
        EXPECT_EQ(r.err.find("hvk stand-in"), std::string::npos) << r.err;
    }
    // Every run after the first started from the folder's state.
    std::vector<std::string> sources;
    for (const json& l : hvkTranscript(simDir))
        if (l.value("kind", "") == "session" && l.value("event", "") == "start")
            sources.push_back(l.value("source", ""));
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0], raidOnly);
    for (size_t i = 1; i < sources.size(); ++i)
        EXPECT_EQ(sources[i], simDir + "/hvk-state.json") << i;
}

TEST(HbaGround, RestartHardResetsTheAdapterOnce) {
    const HbaRun run = runOnItHost({"/c2", "restart", "J"});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
    const json status = blockOf(run.result)["Command Status"];
    EXPECT_EQ(status["Controller"], 2);
    EXPECT_EQ(status["Status"], "Success");
    EXPECT_EQ(status["Description"], "Reset Controller successful");
    EXPECT_EQ(status["Detailed Status"],
              json::parse(R"([{"Ctrl": 2, "Property": "Adapter Restart", "Value": 0}])"));

    // The library's debug log stays in the run's own folder.
    EXPECT_EQ(run.result.files.count("corbelixdebugit.txt"), 1u);

    int resets = 0;
    for (const json& line : hvkTranscript(run.simDir)) {
        if (line.value("kind", "") == "invoke" && line.value("callback", -1) == 22)
            ++resets;
    }
    EXPECT_EQ(resets, 1);
}

TEST(HbaGround, RestartMakesThePendingNvramPageCurrent) {
    // The fixture's IT adapter holds manufacturing page 11 with host trace
    // buffer sizes written to NVRAM but not yet current.
    // (The fixture is a patch of the built-in host that adds its "hvk" member.)
    std::ifstream fixture(kItHost);
    const json patch = json::parse(fixture);
    json platform;
    for (const json& op : patch)
        if (op.value("path", "") == "/hvk")
            platform = op["value"];
    const json& before = itAdapterOf(platform)["pages"]["9/11"];
    ASSERT_NE(before.value("current", ""), before.value("nvram", "")) << before.dump(2);

    const HbaRun run = runOnItHost({"/c2", "restart"});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
    std::ifstream in(run.simDir + "/hvk-state.json");
    ASSERT_TRUE(in) << "no state kept in " << run.simDir;
    const json state = json::parse(in);
    const json& after = itAdapterOf(state)["pages"]["9/11"];
    // The stand-in keeps the images with the header it writes; the bodies
    // after the 4-byte header are the page.
    const std::string nvram = before.value("nvram", "");
    ASSERT_GT(nvram.size(), 8u);
    EXPECT_EQ(after.value("current", "").substr(8), nvram.substr(8)) << after.dump(2);
}

TEST(HbaGround, AFailedResetIsAFailureWithoutRows) {
    const json fault = json::parse(R"([{"kind": "invoke", "callback": 22, "errno": "EIO"}])");
    const HbaRun run = runOnItHost({"/c2", "restart", "J"}, fault);
    EXPECT_NE(run.result.exitCode, 0) << run.result.out;
    const json status = blockOf(run.result)["Command Status"];
    EXPECT_EQ(status["Status"], "Failure");
    EXPECT_EQ(status["Description"], "Reset Controller failed\n");
    EXPECT_FALSE(status.contains("Detailed Status")) << status.dump(2);

    const HbaRun text = runOnItHost({"/c2", "restart"}, fault);
    EXPECT_XML_OK(text.result);
    EXPECT_NE(text.result.exitCode, 0);
    EXPECT_NE(text.result.out.find("Status = Failure"), std::string::npos) << text.result.out;
}

}  // namespace
