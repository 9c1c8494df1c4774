// A rebuild on the integrated-RAID adapter /c3 between runs: the state
// folder's clock moved on with tools/hvksimctl, the next run finds it done
// (member and volume optimal, the firmware's log entries written), and the
// tool's refusals of what it cannot do.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::json;

std::string status(const e2e::RunResult& r) {
    return e2e::blockOf(r).value("Command Status", json::object()).value("Status", "");
}

std::vector<unsigned> logCodesFrom(const json& ir, size_t from) {
    std::vector<unsigned> out;
    const json& entries = ir["events"]["log"]["entries"];
    for (size_t i = from; i < entries.size(); ++i)
        out.push_back(entries[i]["code"].get<unsigned>());
    return out;
}

TEST(IrAdvance, ARebuildIsDoneAfterTheClockMovesOnBetweenRuns) {
    e2e::HvkHost host(e2e::hvkFixture("ir-rebuilding"));
    e2e::RunResult r = host.run({"/c3", "show", "J"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("Success", status(r));
    json ir = host.adapterState(1);
    ASSERT_TRUE(ir.contains("volumes"));
    EXPECT_EQ("degraded", ir["volumes"][0]["state"]);
    EXPECT_EQ(json({"optimal", "rebuilding"}), ir["volumes"][0]["memberStates"]);
    EXPECT_TRUE(ir["volumes"][0]["operations"].contains("resync"));
    const size_t logBefore = ir["events"]["log"]["entries"].size();

    // Half an hour was left of the hour's resync.
    const e2e::CtlResult moved = e2e::hvksimctl("--dir " + host.simDir + " advance 1800");
    EXPECT_EQ(0, moved.exitCode) << moved.out;
    EXPECT_EQ(1767605400, json::parse(std::ifstream(host.simDir + "/hvk-state.json"))["platform"]["clock"]["start"]);
    // The state file keeps the stand-in's own mode.
    struct stat st {};
    ASSERT_EQ(0, ::stat((host.simDir + "/hvk-state.json").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);

    r = host.run({"/c3", "show", "J"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("Success", status(r));
    ir = host.adapterState(1);
    EXPECT_EQ("optimal", ir["volumes"][0]["state"]);
    EXPECT_EQ(json({"optimal", "optimal"}), ir["volumes"][0]["memberStates"]);
    EXPECT_FALSE(ir["volumes"][0].contains("operations"));
    // Rebuild done, the member's and the volume's state changes.
    EXPECT_EQ((std::vector<unsigned>{15, 21, 12}), logCodesFrom(ir, logBefore));
}

TEST(IrAdvance, TheClockToolRefusesWhatItCannotDo) {
    e2e::HvkHost host(e2e::hvkFixture("ir-rebuilding"));
    const std::string fresh = e2e::makeTempDir();
    struct Case {
        const char* what;
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"a folder without a state", "--dir " + fresh + " advance 60", "no state yet"},
        {"no such folder", "--dir " + fresh + "/none advance 60", "no such folder"},
        {"seconds that are no number", "--dir " + fresh + " advance soon", "whole number"},
        {"negative seconds", "--dir " + fresh + " advance -5", "0 to 4294967295"},
        {"no command", "--dir " + fresh, "usage"},
    };
    for (const Case& c : cases) {
        const e2e::CtlResult r = e2e::hvksimctl(c.args);
        EXPECT_NE(0, r.exitCode) << c.what;
        EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.what << ": " << r.out;
    }
    // A real clock is not moved, and the state is left as it was.
    ASSERT_EQ(0, host.run({"/c3", "show", "J"}).exitCode);
    const std::string path = host.simDir + "/hvk-state.json";
    json state = json::parse(std::ifstream(path));
    state["platform"]["clock"] = {{"mode", "real"}};
    std::ofstream(path) << state.dump();
    const e2e::CtlResult r = e2e::hvksimctl("--dir " + host.simDir + " advance 60");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.out.find("real one")) << r.out;
    EXPECT_EQ(state, json::parse(std::ifstream(path)));
}

}  // namespace
