// Commands over every volume or every foreign configuration of the
// integrated-RAID adapter /c3 act on the whole list or on none of it: a
// configuration or volume page that answers "invalid page", or counts no
// elements, part-way through the walk that makes the list is a failed read
// while the adapter's other pages show volumes, and the command fails with
// nothing changed. An adapter that holds no volume still says so.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/ir_delete_foreign_host.h"

namespace {

using json = nlohmann::json;
using e2e::IrCmdHost;

// The stand-in's kept record of every adapter, as text ("" before any change).
std::string keptState(const IrCmdHost& host) {
    std::ifstream in(host.simDir + "/hvk-state.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IrWalkWhole, AListCutPartWayFailsWithNothingChanged) {
    struct Case {
        const char* name;
        const char* fixture;
        std::vector<std::string> args;
        const char* rule;  // on /c3's configuration requests
    };
    // RAID configuration page 0 (15/0x16/0) and volume page 0 (8/0), read
    // (action 1) or asked for their header (action 0).
    const std::vector<Case> cases = {
        {"start cc, the configuration read answers invalid page", "default-host",
         {"/c3/vall", "start", "cc"}, R"("pageKey":"15/0x16/0","action":1,"call":2,"iocStatus":"0x0022")"},
        {"stop cc, the configuration header answers invalid page", "ir-cc-running",
         {"/c3/vall", "stop", "cc"}, R"("pageKey":"15/0x16/0","action":0,"call":3,"iocStatus":"0x0022")"},
        {"del, the configuration counts no elements", "ir-two-volumes",
         {"/c3/vall", "del", "force", "J"}, R"("pageKey":"15/0x16/0","action":1,"call":2,"listCount":0)"},
        {"import, the first volume answers invalid page", "ir-foreign", {"/c3/fall", "import"},
         R"("pageKey":"8/0","action":1,"call":1,"iocStatus":"0x0022")"},
        {"import, the second volume's header answers invalid page", "ir-foreign",
         {"/c3/fall", "import", "J"}, R"("pageKey":"8/0","action":0,"call":2,"iocStatus":"0x0022")"},
        {"del, the first volume's header answers invalid page", "ir-foreign-ten", {"/c3/fall", "del", "J"},
         R"("pageKey":"8/0","action":0,"call":1,"iocStatus":"0x0022")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IrCmdHost host(c.fixture);
        const std::vector<std::string> volumes = host.volumeNames();
        ASSERT_FALSE(volumes.empty());
        const std::string before = keptState(host);
        host.faults(std::string(R"([{"kind":"mpi","minor":1,"function":"0x04",)") + c.rule + "}]");
        const e2e::RunResult r = host.run(c.args);
        host.faults("[]");
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("Failure"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Success"), std::string::npos) << r.out;
        EXPECT_TRUE(host.raidActions().empty());
        EXPECT_EQ(keptState(host), before);
        EXPECT_EQ(host.volumeNames(), volumes);
    }
}

TEST(IrWalkWhole, AnAdapterWithoutVolumesStillSaysSo) {
    struct Case {
        std::vector<std::string> args;
        const char* description;
    };
    const Case cases[] = {
        {{"/c3/vall", "start", "cc", "J"}, "No VD is configured!"},
        {{"/c3/vall", "del", "force", "J"}, "No VD is configured!"},
        {{"/c3/fall", "import", "J"}, "Couldn't find any foreign Configuration"},
        {{"/c3/fall", "del", "J"}, "Couldn't find any foreign Configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const IrCmdHost host("ir-unconfigured");
        const e2e::RunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json status = e2e::statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Success");
        EXPECT_EQ(status.value("Description", ""), c.description);
        EXPECT_TRUE(host.raidActions().empty());
    }
}

}  // namespace
