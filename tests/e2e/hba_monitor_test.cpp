// The HBA library's enclosure monitor in a run of the tool: with enclosure
// polling set in the library's settings file the monitor starts with the
// library and is stopped and joined at its exit, and the command's output
// and exit code are those of a run without it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using nlohmann::json;

const std::string kItHost = std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json";

// The default host with both temperature sensors past a warning limit, so
// that every poll of the enclosure raises events.
std::string warmHost() {
    std::ifstream in(kItHost);
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& group : op["value"]["adapters"][0]["targets"]["0x0012"]["ses"]["groups"])
                if (group["type"] == 4)
                    for (json& sensor : group["elements"])
                        sensor["thresholds"] = {80, 40, 25, 20};
    const std::string path = e2e::makeTempDir() + "/warm-host.json";
    std::ofstream(path) << patch.dump(1);
    return path;
}

e2e::RunResult runWith(const std::string& scenario, const std::string& settings, const std::vector<std::string>& args) {
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = e2e::makeTempDir();
    options.env["TOVRANE_SIM_SCENARIO"] = scenario;
    options.workDir = e2e::makeTempDir();
    options.files["corbelixconfit.ini"] = "DEBUGLEVEL=2\nDEBUGDIR=" + options.workDir + "\n" + settings;
    return e2e::run(args, options);
}

std::string libraryLog(const e2e::RunResult& r) {
    std::ifstream in(r.workDir + "/corbelixdebugit.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The report without its "System Time" line: the two runs read the host's
// clock a moment apart.
std::string withoutSystemTime(std::string out) {
    const size_t at = out.find("System Time = ");
    if (at != std::string::npos)
        out.erase(at, out.find('\n', at) - at);
    return out;
}

TEST(HbaMonitor, PollingRunsTheMonitorForTheRunAndJoinsItAtExit) {
    const std::string host = warmHost();
    const std::vector<std::string> args = {"/c2", "show"};
    const e2e::RunResult plain = runWith(host, "", args);
    const e2e::RunResult polled = runWith(host, "ENCLOSUREPOLLING=10\n", args);
    ASSERT_EQ(plain.exitCode, 0) << plain.out;
    EXPECT_EQ(polled.exitCode, 0) << polled.out;
    EXPECT_EQ(e2e::xmlProblems(polled.out), "");
    EXPECT_NE(plain.out.find("System Time = "), std::string::npos);
    EXPECT_EQ(withoutSystemTime(polled.out), withoutSystemTime(plain.out));

    const std::string log = libraryLog(polled);
    const size_t entry = log.find("monitorEnclosureFault: Entry");
    ASSERT_NE(entry, std::string::npos) << "the monitor started with the library";
    EXPECT_NE(log.find("monitorEnclosureFault: Exit", entry), std::string::npos) << "and ended before the run did";
    EXPECT_EQ(libraryLog(plain).find("monitorEnclosureFault"), std::string::npos) << "polling off: no monitor";
}

}  // namespace
