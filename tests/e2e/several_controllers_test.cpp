// A controller property change over several controllers and the forms of
// add vd that make several virtual drives: every controller and every
// placement is read and judged before the first change, so a read that
// fails fails the command with the host as it was, and no read falls
// between two changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Every run sees the same stopped clock, so that a command that changes
// nothing leaves the state file byte for byte as it was.
const char* const kWhen = "2026-06-01 12:00:00";

const char* const kPropsSet = "0x01020200";
const char* const kCfgAdd = "0x04020000";

std::string raidOnly() {
    return std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json";
}

// The blocks of a J run as "<controller> <status> <description>".
std::vector<std::string> blocksOf(const e2e::RunResult& r) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    std::vector<std::string> out;
    for (const json& block : doc.value("Controllers", json::array())) {
        const json status = block.value("Command Status", json::object());
        out.push_back(std::to_string(status.value("Controller", -1)) + " " +
                      status.value("Status", "") + " " + status.value("Description", ""));
    }
    return out;
}

// Whether a transcript line is a DCMD that reads and sends nothing that
// changes the host.
bool isRead(const json& line) {
    const std::string direction = line.value("dir", "read");
    return line.value("kind", "") == "dcmd" && !line.value("changed", false) &&
           (direction == "read" || direction == "both");
}

// A read of the second controller (library index 3) failing on its first
// asking: nothing is written to either, the failing controller's block
// names its failure and the other's says it was left as it was.
TEST(SeveralControllers, AReadOfAnyControllerFailingChangesNone) {
    const std::string notChanged = "Failure Not changed: another controller could not be judged.";
    struct Case {
        std::string command;
        json fault;
        std::vector<std::string> blocks;
    };
    auto onSecond = [](const char* opcode, json status) {
        return json::array({{{"opcode", opcode}, {"ctrlId", 3}, {"call", 1}, {"status", status}}});
    };
    const std::string incomplete = "1 Failure Incomplete configuration data received";
    const std::vector<Case> cases = {
        {"/c0,1 set rebuildrate=41 J", onSecond("0x04010000", 1), {"0 " + notChanged, incomplete}},
        {"/call set rebuildrate=40 J", onSecond("0x04010000", 1), {"0 " + notChanged, incomplete}},
        {"/c0,1 set rebuildrate=41 J",
         onSecond("0x01010000", "0x8017"),
         {"0 " + notChanged, "1 Failure Failed to get controller information (status 0x8017)."}},
        {"/call set rebuildrate=40 J",
         onSecond("0x01020100", 12),
         {"0 " + notChanged, "1 Failure CTRL_PROPERTIES_GET failed"}},
        // The first controller's own read: the second is not changed either.
        {"/c0,1 set rebuildrate=41 J",
         json::array({{{"opcode", "0x01020100"}, {"ctrlId", 0}, {"call", 1}, {"status", 3}}}),
         {"0 Failure CTRL_PROPERTIES_GET failed", "1 " + notChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.fault.dump());
        e2e::SimHost host(raidOnly());
        ASSERT_EQ(host.run({"show"}, kWhen).exitCode, 0);
        const std::string before = host.stateText();
        host.faults(c.fault);
        std::vector<std::string> args;
        for (size_t at = 0, next; at < c.command.size(); at = next + 1) {
            next = c.command.find(' ', at);
            if (next == std::string::npos)
                next = c.command.size();
            args.push_back(c.command.substr(at, next - at));
        }
        const e2e::RunResult r = host.run(args, kWhen);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(blocksOf(r), c.blocks) << r.out;
        EXPECT_TRUE(host.mailboxes(kPropsSet).empty());
        EXPECT_EQ(host.stateText(), before);
    }
}

// A clean run changes both, each with its own block, and every read of
// either controller comes before the first write.
TEST(SeveralControllers, EveryControllerIsReadBeforeTheFirstWrite) {
    for (const char* target : {"/call", "/c0,1"}) {
        SCOPED_TRACE(target);
        e2e::SimHost host(raidOnly());
        const e2e::RunResult r = host.run({target, "set", "rebuildrate=42", "J"}, kWhen);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(blocksOf(r), (std::vector<std::string>{"0 Success None", "1 Success None"}));
        EXPECT_EQ(host.mailboxes(kPropsSet).size(), 2u);
        bool written = false;
        for (const json& line : e2e::transcript(host.dir())) {
            written = written || line.value("opcode", "") == kPropsSet;
            if (written && line.value("opcode", "") != kPropsSet) {
                EXPECT_FALSE(isRead(line)) << line.dump();
            }
        }
        for (const json& c : host.state()["controllers"])
            EXPECT_EQ(c["properties"]["rebuildRate"], 42) << c.dump(1).substr(0, 200);
    }
}

// One virtual drive per drive, or several sizes on the same drives: the
// adds follow each other with no read between them.
TEST(SeveralControllers, AddsOfOneCommandHaveNoReadBetweenThem) {
    struct Case {
        std::vector<std::string> command;
        size_t adds;
        size_t made;
    };
    const std::vector<Case> cases = {
        {{"/c0", "add", "vd", "each", "r0", "drives=252:9-10"}, 2, 2},
        {{"/c0", "add", "vd", "each", "r0", "drives=252:7-10"}, 4, 4},
        {{"/c0", "add", "vd", "r0", "size=100GB,200GB", "drives=252:7-8"}, 1, 2},
        {{"/c0", "add", "vd", "r1", "size=10GB,20GB,remaining", "drives=252:9-10"}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(e2e::joinedArgs(c.command));
        e2e::SimHost host(raidOnly());
        ASSERT_EQ(host.run({"show"}, kWhen).exitCode, 0);
        const size_t before = host.state()["controllers"][0]["virtualDrives"].size();
        const e2e::RunResult r = host.run(c.command, kWhen);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(host.mailboxes(kCfgAdd).size(), c.adds);
        EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"].size(), before + c.made);
        bool added = false;
        for (const json& line : e2e::transcript(host.dir())) {
            added = added || line.value("opcode", "") == kCfgAdd;
            if (added && line.value("kind", "") == "dcmd") {
                EXPECT_FALSE(isRead(line)) << line.dump();
            }
        }
    }
}

}  // namespace
