// The locate indication of /c3's drive e5/s2 on the built-in host when the
// enclosure processor refuses or leaves unanswered its slot-status read or
// write: the run fails, and the slot keeps the status it had, the other
// indications the enclosure keeps for it included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

constexpr int kIrAdapter = 1;  // position of /c3 in the host's adapters

// The slot statuses /c3's enclosures keep, by "handle/slot".
json keptSlotStatus(const e2e::HvkHost& host) {
    return host.adapterState(kIrAdapter).value("slotStatus", json::object());
}

// The enclosure-processor actions of the run whose transcript starts at `from`.
std::vector<std::string> sepActions(const e2e::HvkHost& host, size_t from) {
    std::vector<std::string> actions;
    for (const json& line : host.transcript(from))
        if (line.value("function", "") == "0x18")
            actions.push_back(line.value("sepAction", ""));
    return actions;
}

TEST(IrLocate, AFailedEnclosureRequestFailsTheRunAndLeavesTheSlotAsItWas) {
    struct Case {
        const char* verb;
        json fault;  // the rule's failure, on the run's `call`-th enclosure request
        int call;    // 1 the slot-status read, 2 the write
    };
    const std::vector<Case> cases = {
        {"start", {{"iocStatus", 4}}, 1},
        {"start", {{"errno", "EIO"}}, 1},
        {"start", {{"noReply", true}}, 1},
        {"start", {{"iocStatus", 0x22}}, 2},
        {"start", {{"noReply", true}}, 2},
        {"stop", {{"iocStatus", 4}}, 1},
        {"stop", {{"noReply", true}}, 1},
        {"stop", {{"errno", "ETIMEDOUT"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.fault.dump() + " call " + std::to_string(c.call));
        const e2e::HvkHost host(e2e::hvkFixture("default-host"));
        if (std::string(c.verb) == "stop") {
            // A slot that is locating, so that a stop has something to change.
            const e2e::RunResult lit = host.run({"/c3/e5/s2", "start", "locate", "J"});
            ASSERT_EQ(lit.exitCode, 0) << lit.out;
        }
        const json before = keptSlotStatus(host);
        json rule = c.fault;
        rule["kind"] = "mpi";
        rule["adapter"] = kIrAdapter;
        rule["function"] = "0x18";
        rule["call"] = c.call;
        host.faults(json::array({rule}).dump());
        const size_t from = host.transcriptLines();

        const e2e::RunResult r = host.run({"/c3/e5/s2", c.verb, "locate", "J"});
        const json status = e2e::blockOf(r).value("Command Status", json::object());
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(keptSlotStatus(host), before);
        // A slot status that was never read is never written.
        const std::vector<std::string> sent =
            c.call == 1 ? std::vector<std::string>{"0x01"} : std::vector<std::string>{"0x01", "0x00"};
        EXPECT_EQ(sepActions(host, from), sent);
    }
}

}  // namespace

namespace {

// A list of the adapter's drives that its own answers show is not whole (a
// volume's member whose physical disk page is not there, a volume that
// lists no members or fewer than the configuration names, a limits page or
// a first volume or configuration page answered as not there while the
// adapter has volumes, a configuration page holding fewer elements than it
// counts) is not a list to act on: a command over all slots fails, and no
// slot changes, the volume members and the spare among them.
TEST(IrLocate, ADriveListNotWholeFailsEverySlotCommandWithNothingChanged) {
    const json invalid = "0x0022";
    const std::vector<json> faults = {
        {{"function", "0x04"}, {"pageKey", "10/0"}, {"action", 0}, {"iocStatus", invalid}},
        {{"function", "0x04"}, {"pageKey", "10/0"}, {"action", 1}, {"iocStatus", invalid}},
        {{"function", "0x04"}, {"pageKey", "8/0"}, {"action", 1}, {"listCount", 0}},
        {{"function", "0x04"}, {"pageKey", "8/0"}, {"action", 1}, {"listCount", "-1"}},
        {{"function", "0x04"}, {"pageKey", "8/0"}, {"action", 0}, {"iocStatus", invalid}},
        {{"function", "0x04"}, {"pageKey", "1/6"}, {"action", 0}, {"iocStatus", invalid}},
        {{"function", "0x04"}, {"pageKey", "1/6"}, {"action", 1}, {"iocStatus", invalid}},
        {{"function", "0x04"}, {"pageKey", "15/0x16/0"}, {"action", 0}, {"iocStatus", invalid}},
        {{"function", "0x04"}, {"pageKey", "15/0x16/0"}, {"action", 1}, {"listCount", "-1"}},
        {{"function", "0x04"}, {"pageKey", "15/0x16/0"}, {"action", 1}, {"listCount", 0}},
    };
    for (const char* target : {"/c3/eall/sall", "/c3/e5/sall"}) {
        for (const json& fault : faults) {
            SCOPED_TRACE(std::string(target) + " " + fault.dump());
            const e2e::HvkHost host(e2e::hvkFixture("default-host"));
            // A first run leaves the stand-in's state to compare with.
            ASSERT_EQ(host.run({"/c3", "show"}).exitCode, 0);
            const json before = host.adapterState(kIrAdapter);
            ASSERT_FALSE(before.empty());
            json rule = fault;
            rule["kind"] = "mpi";
            rule["adapter"] = kIrAdapter;
            rule["call"] = 1;
            host.faults(json::array({rule}).dump());

            const e2e::RunResult r = host.run({target, "start", "locate", "J"});
            const json status = e2e::blockOf(r).value("Command Status", json::object());
            EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
            EXPECT_NE(r.exitCode, 0) << r.out;
            EXPECT_EQ(host.adapterState(kIrAdapter), before);
        }
    }
}

}  // namespace
