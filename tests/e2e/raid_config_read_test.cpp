// A configuration read of the RAID controller /c0 that fails, or that comes
// back shorter than its record (cut inside its header, or before the end its
// header declares), is a failure on every command that reads the
// configuration: non-zero exit, the failure block with its reason, nothing
// changed on the host, and no drive, drive group or virtual drive listed
// from what part of an answer said. A configuration of nothing stays
// Success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/sim_host.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::json;

struct Fault {
    const char* name;
    json rules;
};

// The built-in host's record is 1160 bytes: 8 bytes leave the counts of its
// virtual drives and spares out, 600 the end of the probe's 872.
const Fault kFaults[] = {
    {"cut in its header",
     json::array({{{"opcode", "0x04010000"}, {"ctrlId", 0}, {"shortData", 8}}})},
    {"cut in its body",
     json::array({{{"opcode", "0x04010000"}, {"ctrlId", 0}, {"shortData", 600}}})},
    {"refused", json::array({{{"opcode", "0x04010000"}, {"ctrlId", 0}, {"status", 3}}})},
};

const std::vector<std::vector<std::string>> kCommands = {
    {"/c0", "show"},
    {"/c0", "show", "all"},
    {"/c0/vall", "show"},
    {"/c0/v0", "show", "all"},
    {"/c0/dall", "show"},
    {"/c0/d0", "show"},
    {"/c0/eall/sall", "show"},
    {"/c0/e252/s7", "show"},
    {"/c0/eall", "show"},
    {"/c0", "show", "freespace"},
    {"/c0/fall", "show"},
    {"/c0", "add", "vd", "r1", "drives=252:7,8"},
    {"/c0/e252/s7", "add", "hotsparedrive"},
    {"/c0/e252/s6", "delete", "hotsparedrive"},
    {"/c0/e252/s7", "set", "jbod"},
    {"/c0/v1", "del", "force"},
    {"/c0/vall", "del", "force"},
    {"/c0", "delete", "config", "force"},
    {"/c0/v0", "set", "wrcache=wt"},
    {"/c0/v0", "start", "cc"},
    {"/c0/fall", "import"},
};

TEST(RaidConfigRead, AFailedOrShortReadIsAFailureAndChangesNothing) {
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        const e2e::SimHost host;
        ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
        const std::string state = host.stateText();
        host.faults(f.rules);
        for (const std::vector<std::string>& args : kCommands) {
            SCOPED_TRACE(e2e::joinedArgs(args));
            const e2e::RunResult r = host.run(e2e::withJ(args));
            EXPECT_NE(r.exitCode, 0) << r.out;
            const json block = e2e::controllerBlock(r);
            const json status = block.value("Command Status", json::object());
            EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
            EXPECT_EQ(status.value("Description", ""), "Incomplete configuration data received")
                << r.out;
            // Nothing was listed from the answer.
            EXPECT_FALSE(block.contains("Response Data")) << r.out;
            EXPECT_EQ(host.stateText(), state);
        }
        // The host's report: a failure, the controller in its row marked
        // failed, nothing listed from the answer.
        const e2e::RunResult r = host.run({"show", "J"});
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
        const json rows = block.value("Response Data", json::object()).value("System Overview", json::array());
        ASSERT_EQ(rows.size(), 2u) << r.out;
        EXPECT_EQ(rows[0].value("Ctl", -1), 0);
        EXPECT_EQ(rows[0].value("Hlth", ""), "Fld") << r.out;
        EXPECT_EQ(rows[0].value("VDs", ""), "-") << r.out;
        EXPECT_EQ(rows[1].value("Ctl", -1), 1);
    }
}

// A whole answer of nothing configured, and a read cut once and whole when
// asked again, are no failures.
TEST(RaidConfigRead, AnEmptyConfigurationAndARepeatedReadAreSuccess) {
    const e2e::SimHost host;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/c1/vall", "show"}, {"/c1", "show"}, {"/c1/dall", "show"}}) {
        SCOPED_TRACE(e2e::joinedArgs(args));
        const e2e::RunResult r = host.run(e2e::withJ(args));
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(e2e::cmdStatusOf(r).value("Status", ""), "Success") << r.out;
    }
    EXPECT_EQ(e2e::cmdStatusOf(host.run({"/c1/vall", "show", "J"})).value("Description", ""),
              "No VD's have been configured.");

    host.faults(
        json::array({{{"opcode", "0x04010000"}, {"ctrlId", 0}, {"call", 1}, {"shortData", 8}}}));
    const e2e::RunResult r = host.run({"/c0/vall", "show", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json drives = e2e::responseDataOf(r).value("Virtual Drives", json::array());
    ASSERT_EQ(drives.size(), 2u) << r.out;
    EXPECT_EQ(drives[0].value("DG/VD", ""), "0/0");
    EXPECT_EQ(drives[1].value("DG/VD", ""), "1/1");
}

}  // namespace
