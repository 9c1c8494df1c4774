// /c2/px on the IT adapter of the default host: the phy table, the error
// counters and the event log against golden files; disabling and enabling a
// phy (the page 1 requests in the transcript, the devices leaving and
// coming back); the resets as IO UNIT CONTROL requests; the comparison of
// link rates; and the refusals. Goldens are refreshed with
// TOVRANE_UPDATE_GOLDEN=1 (see harness.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using e2e::blockOf;
using e2e::hostNeutral;
using nlohmann::json;

const std::string kItHost = std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json";

// One state folder, run after run, as on one machine.
struct Host {
    std::string scenario = kItHost;
    std::string simDir = e2e::makeTempDir();

    e2e::RunResult run(std::vector<std::string> args) const {
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.workDir = e2e::makeTempDir();
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        return e2e::run(args, options);
    }
    // The stand-in adapter's transcript, one object per platform call.
    std::vector<json> requests() const {
        std::vector<json> lines;
        std::ifstream in(simDir + "/hvk-transcript.jsonl");
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(json::parse(line, nullptr, false));
        return lines;
    }
};

// The MPI requests of the transcript from `from` on that match.
template <class Match>
std::vector<json> mpiRequests(const std::vector<json>& lines, size_t from, Match match) {
    std::vector<json> out;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].value("kind", "") == "mpi" && match(lines[i]))
            out.push_back(lines[i]);
    return out;
}

bool isUnitPage1(const json& l) {
    // The page type's high nibble carries the page's attribute.
    return l.value("function", "") == "0x04" && (l.value("pageType", -1) & 0x0F) == 15 &&
           l.value("extPageType", -1) == 0x10 && l.value("pageNumber", -1) == 1;
}

struct GoldenCase {
    std::vector<std::string> args;
    const char* golden;
    int exitCode;
};

TEST(HbaPhy, ReportsMatchTheirGoldenFiles) {
    const GoldenCase cases[] = {
        {{"/c2/pall", "show"}, "hba/phy_table.txt", 0},
        {{"/c2/pall", "show", "J"}, "hba/phy_table_J.txt", 0},
        {{"/c2/p0,8,40", "show"}, "hba/phy_table_named.txt", 255},
        {{"/c2/p0-3", "show", "phyerrorcounters"}, "hba/phy_errorcounters.txt", 0},
        {{"/c2/p0-3", "show", "phyerrorcounters", "J"}, "hba/phy_errorcounters_J.txt", 0},
        // The log ends in an unused slot (code 0): its two events.
        {{"/c2/p8", "show", "phyevents"}, "hba/phy_events.txt", 0},
        {{"/c2/p8", "show", "phyevents", "J"}, "hba/phy_events_J.txt", 0},
        {{"/c2/p0,8,40", "compare", "linkspeed=3"}, "hba/phy_compare.txt", 255},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        const Host host;
        const e2e::RunResult r = host.run(c.args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        if (c.args.back() == "J") {
            json doc;
            EXPECT_ONE_JSON(r, doc);
        }
        EXPECT_GOLDEN(c.golden, hostNeutral(r));
    }
}

// The default host with phy 8's event log (SAS PHY page 2) holding `events`,
// (code, info) slots of 8 bytes from byte 16.
std::string hostWithPhy8Events(const std::vector<std::pair<unsigned, unsigned>>& events) {
    std::string hex = std::string(16, '0') + "00000000";
    char byte[3];
    std::snprintf(byte, sizeof(byte), "%02x", static_cast<unsigned>(events.size()));
    hex += std::string(byte) + "000000";
    for (const auto& [code, info] : events) {
        char slot[17];
        std::snprintf(slot, sizeof(slot), "%02x000000%02x%02x%02x%02x", code, info & 0xFF,
                      info >> 8 & 0xFF, info >> 16 & 0xFF, info >> 24 & 0xFF);
        hex += slot;
    }
    std::ifstream in(kItHost);
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0)
                    adapter["pages"]["15/0x13/2"]["instances"]["0x0008"]["current"] = hex;
    const std::string path = e2e::makeTempDir() + "/phy-events-host.json";
    std::ofstream(path) << patch.dump(1);
    return path;
}

// A slot of code 0 is unused wherever it stands: it gives no row and fails
// nothing; a log without a slot in use is not configured.
TEST(HbaPhy, UnusedEventSlotsAreNoEventAndNoFailure) {
    const json invalidDword = {{"Phy No", 8}, {"Event Data", "Invalid Dword"},
                               {"Event Info", "0x00000004"}};
    const json lossSync = {{"Phy No", 8}, {"Event Data", "Loss Dword Sync"},
                           {"Event Info", "0x00010001"}};
    const struct {
        const char* name;
        std::vector<std::pair<unsigned, unsigned>> events;
        json rows;  // "SAS Link Event Info", null when none
        int exitCode;
    } cases[] = {
        {"unused last", {{1, 4}, {3, 0x10001}, {0, 0}}, json::array({invalidDword, lossSync}), 0},
        {"unused first", {{0, 7}, {1, 4}, {3, 0x10001}}, json::array({invalidDword, lossSync}), 0},
        {"unused between", {{1, 4}, {0, 0}, {0, 0}, {3, 0x10001}},
         json::array({invalidDword, lossSync}), 0},
        {"all in use", {{1, 4}, {3, 0x10001}}, json::array({invalidDword, lossSync}), 0},
        {"none in use", {{0, 0}, {0, 9}}, json(), 255},
        {"no slot", {}, json(), 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.scenario = hostWithPhy8Events(c.events);
        const e2e::RunResult r = host.run({"/c2/p8", "show", "phyevents", "J"});
        const json block = blockOf(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const json& status = block["Command Status"];
        if (c.rows.is_null()) {
            EXPECT_EQ(status.value("Status", ""), "Failure");
            EXPECT_EQ(status["Detailed Status"],
                      json::parse(R"([{"PhyNo":8,"Status":"Failure","ErrCd":255,)"
                                  R"("ErrMsg":"SAS Phy Events are not configured"}])"));
            EXPECT_FALSE(block.value("Response Data", json::object()).contains("SAS Link Event Info"));
        } else {
            EXPECT_EQ(status.value("Status", ""), "Success");
            EXPECT_FALSE(status.contains("Detailed Status")) << r.out;
            EXPECT_EQ(block["Response Data"]["SAS Link Event Info"], c.rows);
        }
    }
}

// Off writes page 1 through a header, a read and a write for the phy; the
// phy then reports itself disabled and its drive leaves the adapter; on
// brings both back.
TEST(HbaPhy, StateOffThenOnRemovesAndReturnsTheDevices) {
    const Host host;
    const auto drives = [&host]() {
        const json block = blockOf(host.run({"/c2", "show", "J"}));
        return block["Response Data"].value("Physical Drives", -1);
    };
    const auto phy8 = [&host]() {
        return blockOf(host.run({"/c2/p8", "show", "J"}))["Response Data"]["Test Link State"][0];
    };
    const int before = drives();
    ASSERT_GT(before, 0);

    for (const char* state : {"off", "on"}) {
        SCOPED_TRACE(state);
        const size_t from = host.requests().size();
        const e2e::RunResult r = host.run({"/c2/p8", "set", std::string("state=") + state, "J"});
        const json block = blockOf(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(block["Command Status"].value("Description", ""), "Set Phy state");
        EXPECT_EQ(block["Response Data"]["Phy Info"][0].value("Operation", ""),
                  std::string(state) == "on" ? "ON" : "OFF");
        const std::vector<json> page1 = mpiRequests(host.requests(), from, isUnitPage1);
        std::vector<int> actions;
        for (const json& l : page1)
            actions.push_back(l.value("action", -1));
        ASSERT_GE(actions.size(), 3u);
        EXPECT_EQ(std::vector<int>(actions.end() - 1, actions.end()), std::vector<int>{2})
            << "one write of the current page, last";
        EXPECT_EQ(std::count(actions.begin(), actions.end(), 2), 1);
        EXPECT_EQ(page1.back().value("iocStatus", ""), "0x0000");

        const json row = phy8();
        if (std::string(state) == "off") {
            EXPECT_EQ(row.value("Enbl", ""), "N");
            EXPECT_EQ(row.value("SASLinkSpeed", ""), "Phy disabled");
            EXPECT_EQ(row.value("AhDH", ""), "-");
            EXPECT_EQ(drives(), before - 1);
        } else {
            EXPECT_EQ(row.value("Enbl", ""), "Y");
            EXPECT_EQ(row.value("AhDH", ""), "001a");
            EXPECT_EQ(drives(), before);
        }
    }
}

// Named phys live in one page: it is written once, as for every phy.
TEST(HbaPhy, EachNamedPhyIsWrittenOnceAndAllPhysOnce) {
    const struct {
        std::vector<std::string> args;
        size_t writes;
        const char* firstKey;
    } cases[] = {
        {{"/c2/p4,5", "set", "state=off", "J"}, 1, "PhyNo"},
        {{"/c2/pall", "set", "state=off", "J"}, 1, "Phy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Host host;
        host.run({"/c2/p0", "show"});
        const size_t from = host.requests().size();
        const e2e::RunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const std::vector<json> writes = mpiRequests(host.requests(), from, [](const json& l) {
            return isUnitPage1(l) && l.value("action", -1) == 2;
        });
        EXPECT_EQ(writes.size(), c.writes);
        const json rows = blockOf(r)["Response Data"]["Phy Info"];
        EXPECT_TRUE(rows[0].contains(c.firstKey)) << rows.dump();
    }
    // With every phy off the adapter reaches no drive: the report has no
    // drive count or table.
    const Host host;
    host.run({"/c2/pall", "set", "state=off"});
    const json data = blockOf(host.run({"/c2", "show", "J"}))["Response Data"];
    EXPECT_FALSE(data.contains("Physical Drives")) << data.dump();
    EXPECT_EQ(data.value("Product Name", ""), "HBA 9600-16i");
}

// The named phys are judged against the page as read before it is written
// once: a read that fails, a phy the command cannot change and a write the
// adapter refuses each leave every phy as it was, with a row per phy.
TEST(HbaPhy, NamedPhysChangeTogetherOrNotAtAll) {
    const std::string unreadable = "Failed to read SAS IO unit page 1 (status 0x8111)";
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* fault;  // the rule's page action and effect, on every call (the
                            // discovery's read of the page is answered again otherwise)
        size_t writes;
        std::vector<std::string> messages;  // ErrMsg of each row, in order
    } cases[] = {
        {"the header unreadable",
         {"/c2/p0,3"},
         R"("action":0,"iocStatus":"0x0004")",
         0,
         {unreadable, unreadable}},
        {"the page unreadable",
         {"/c2/p0,3"},
         R"("action":1,"errno":"ENOTTY")",
         0,
         {"Failed to read SAS IO unit page 1 (status 0x8017)",
          "Failed to read SAS IO unit page 1 (status 0x8017)"}},
        {"the write refused",
         {"/c2/p0,3"},
         R"("action":2,"iocStatus":"0x0022")",
         1,
         {"Unable to complete Phy operation", "Unable to complete Phy operation"}},
        {"a phy past the adapter's",
         {"/c2/p0,40"},
         nullptr,
         0,
         {"Not changed: another phy is refused.", "Invalid PHY Number 40. "}},
        // A page whose count disagrees with the phys it holds is not whole:
        // written back, it would set the phys as a wrong count names them.
        {"the page counting a phy less",
         {"/c2/p0,3"},
         R"("action":1,"listCount":"-1")",
         0,
         {"Failed to read SAS IO unit page 1 (status -1)",
          "Failed to read SAS IO unit page 1 (status -1)"}},
        {"the page counting a phy more",
         {"/c2/p0,3"},
         R"("action":1,"listCount":"+1")",
         0,
         {"Failed to read SAS IO unit page 1 (status -1)",
          "Failed to read SAS IO unit page 1 (status -1)"}},
        {"the page counting no phy",
         {"/c2/p0,3"},
         R"("action":1,"listCount":0)",
         0,
         {"Failed to read SAS IO unit page 1 (status -1)",
          "Failed to read SAS IO unit page 1 (status -1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::HvkHost host(kItHost);
        host.run({"/c2/p0", "show"});
        const json before = host.adapterState();
        if (c.fault)
            host.faults(std::string(R"([{"kind":"mpi","adapter":0,"function":"0x04",)") +
                        R"("pageKey":"15/0x10/1",)" + c.fault + "}]");
        const size_t from = host.transcriptLines();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"set", "state=off", "J"});
        const e2e::RunResult r = host.run(args);
        host.faults("[]");
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json block = blockOf(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure") << r.out;
        std::vector<std::string> messages;
        for (const json& row : block["Command Status"].value("Detailed Status", json::array()))
            messages.push_back(row.value("ErrMsg", ""));
        EXPECT_EQ(messages, c.messages) << block.dump();
        const std::vector<json> writes =
            mpiRequests(host.transcript(from), 0,
                        [](const json& l) { return isUnitPage1(l) && l.value("action", -1) == 2; });
        EXPECT_EQ(writes.size(), c.writes);
        EXPECT_EQ(host.adapterState().value("pages", json()).value("15/0x10/1", json()),
                  before.value("pages", json()).value("15/0x10/1", json()));
    }
}

// Each reset form is one IO UNIT CONTROL request per phy with its
// operation; clearing the error log zeroes the phy's counters.
TEST(HbaPhy, ResetsAreIoUnitControlRequestsPerPhy) {
    const struct {
        std::vector<std::string> args;
        const char* operation;
        std::vector<int> phys;
    } cases[] = {
        {{"/c2/pall", "reset", "J"}, "0x06", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {{"/c2/p8", "reset", "hard", "J"}, "0x07", {8}},
        {{"/c2/p0,3", "reset", "errorlog", "J"}, "0x08", {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const Host host;
        host.run({"/c2/p0", "show"});
        const size_t from = host.requests().size();
        const e2e::RunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(blockOf(r)["Command Status"].value("Description", ""), "Reset Phy");
        std::vector<int> phys;
        for (const json& l : mpiRequests(host.requests(), from, [](const json& l) {
                 return l.value("function", "") == "0x1B";
             })) {
            EXPECT_EQ(l.value("operation", ""), c.operation);
            phys.push_back(l.value("phy", -1));
        }
        EXPECT_EQ(phys, c.phys);
        EXPECT_EQ(blockOf(r)["Response Data"]["Phy Info"].size(), c.phys.size());
    }
    const Host host;
    host.run({"/c2/p0", "reset", "errorlog"});
    const json row =
        blockOf(host.run({"/c2/p0", "show", "phyerrorcounters", "J"}))["Response Data"]["Phy Info"][0];
    EXPECT_EQ(row.value("InvldDwrdCount", -1), 0);
    EXPECT_EQ(row.value("PhyResetPrbCnt", -1), 0);
}

// A list naming a phy the adapter does not have is refused before the first
// phy is reset: the phys that are there say they were left as they were.
TEST(HbaPhy, AListWithAPhyThatIsNotThereResetsNone) {
    const struct {
        std::vector<std::string> args;
        const char* operation;
    } cases[] = {
        {{"/c2/p0,20", "reset", "errorlog", "J"}, "reset errorlog"},
        {{"/c2/p20,3", "reset", "J"}, "reset"},
        {{"/c2/p1-2,16", "reset", "hard", "J"}, "hard reset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.operation);
        const Host host;
        host.run({"/c2/p0", "show"});
        const size_t from = host.requests().size();
        const e2e::RunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        const json block = blockOf(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
        EXPECT_TRUE(mpiRequests(host.requests(), from, [](const json& l) {
                        return l.value("function", "") == "0x1B";
                    }).empty());
        EXPECT_FALSE(block.value("Response Data", json::object()).contains("Phy Info")) << r.out;
        const json rows = block["Command Status"]["Detailed Status"];
        ASSERT_EQ(rows.size(), c.args[0] == "/c2/p1-2,16" ? 3u : 2u) << r.out;
        for (const json& row : rows) {
            EXPECT_EQ(row.value("Operation", ""), c.operation);
            const int phy = row.value("PhyNo", -1);
            if (phy >= 16)
                EXPECT_NE(row.value("ErrMsg", "").find(std::to_string(phy)), std::string::npos)
                    << row.dump();
            else
                EXPECT_EQ(row.value("ErrMsg", ""), "Not changed: another phy is refused.");
        }
    }
}

// The tri-mode host's NVMe drives form PCIe links 8 and 12: the counters of
// all phys add both links, and phy 8's events add its link's log.
TEST(HbaPhy, TheTriModeHostAddsItsPcieLinks) {
    Host host;
    host.scenario = std::string(TOVRANE_FIXTURES) + "/hvk/trimode.json";
    const json counters =
        blockOf(host.run({"/c2/pall", "show", "phyerrorcounters", "J"}))["Response Data"];
    EXPECT_EQ(counters["Link Info"],
              json::parse(R"([{"LinkNo":8,"Correctable Error Count":5,"Non Fatal Error Count":1,)"
              R"("Fatal Error Count":0},{"LinkNo":12,"Correctable Error Count":0,)"
              R"("Non Fatal Error Count":0,"Fatal Error Count":0}])"));
    EXPECT_EQ(counters["Phy Info"].size(), 16u);
    const json events = blockOf(host.run({"/c2/p8", "show", "phyevents", "J"}))["Response Data"];
    EXPECT_EQ(events["PCIE Link Event Info"],
              json::parse(R"([{"Link No":8,"Event Data":"Non-Fatal error",)"
                          R"("Event Info":"0x00000002"}])"));
}

struct OutcomeCase {
    const char* name;
    std::vector<std::string> args;
    const char* description;
    int exitCode;
    std::vector<std::string> linkTests;  // the rows under "Test Link State"
};

TEST(HbaPhy, ComparisonsAndRefusalsEndWithTheirStatus) {
    const OutcomeCase cases[] = {
        {"pass", {"/c2/p0,1", "compare", "linkspeed=3"}, "None", 0, {"Passed", "Passed"}},
        {"fail keeps success", {"/c2/p0,8", "compare", "linkspeed=2"}, "None", 0,
         {"Failed", "Passed"}},
        {"no device: unknown rate", {"/c2/p4", "compare", "linkspeed=0"}, "None", 0, {"Failed"}},
        {"invalid phy", {"/c2/p0,16", "compare", "linkspeed=3"}, "None", 255, {"Passed"}},
        {"linkspeed=4", {"/c2/p0", "compare", "linkspeed=4"}, "Test Link State Failed.", 255, {}},
        {"all phys", {"/c2/pall", "compare", "linkspeed=3"}, "Unsupported Command.", 255, {}},
        {"show all", {"/c2/p0", "show", "all"}, "Un-supported command", 255, {}},
        {"set linkspeed", {"/c2/p0", "set", "linkspeed=3"}, "Un-supported command", 255, {}},
        {"invalid phy reset", {"/c2/p20", "reset"}, "Reset Phy", 255, {}},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Host host;
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        const json block = blockOf(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(block["Command Status"].value("Status", ""), c.exitCode == 0 ? "Success" : "Failure");
        EXPECT_EQ(block["Command Status"].value("Description", ""), c.description);
        std::vector<std::string> tests;
        for (const json& row :
             block.value("Response Data", json::object()).value("Test Link State", json::array()))
            tests.push_back(row.value("Link_Test", ""));
        EXPECT_EQ(tests, c.linkTests);
    }
}

}  // namespace
