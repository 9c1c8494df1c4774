// The PHY error counters of the enclosures' expanders, the SAS topology walk
// that finds them, and the drive power section of an enclosure's show all,
// against the simulated host: a controller with two cascaded expanders and a
// dual-path JBOD whose first IOM zones its PHYs.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

const char* const kExpanderA = "0x500062B2001B0000";
const char* const kExpanderB = "0x500062B2001B1000";
const char* const kExpanderD = "0x500062B2001B2000";

std::string fixture() {
    return std::string(TOVRANE_FIXTURES) + "/sim/encltopo/cascaded_dual_path.json";
}

e2e::RunResult runOn(const std::vector<std::string>& args, const std::string& scenario,
                     const json& faults = json(), std::string* simDir = nullptr) {
    return e2e::runOnHost(args, scenario, faults, simDir);
}

json blockOf(const e2e::RunResult& r) {
    json block;
    FIRST_JSON_BLOCK(r, block);
    return block;
}

// The counter rows of a run, keyed "EID:PNO".
std::map<std::string, json> rowsOf(const json& block) {
    std::map<std::string, json> rows;
    const json& data = block["Response Data"];
    if (!data.contains("Detailed Status"))
        return rows;
    for (const json& row : data["Detailed Status"])
        rows[std::to_string(row["EID"].get<int>()) + ":" + std::to_string(row["PNO"].get<int>())] =
            row;
    return rows;
}

// A fault on the n-th SMP request of the run.
json smpFault(int call, const char* status) {
    return json::array({{{"cmdType", 6}, {"cmd", 5}, {"call", call}, {"status", status}}});
}

// The fixture's SMP requests in order: REPORT GENERAL of the three top-level
// expanders (1-3), the walk's DISCOVERs with REPORT GENERAL of the cascaded
// expander (4-28), then the counters of enclosures 250 (29-40), 251 (41-48),
// 253 (49-56) and 254 (57-64); a command for one enclosure reads its
// counters from request 29 on.
constexpr int kFirstDiscoverOfB = 13;
constexpr int kFirstCounterOf250 = 29;

// A chain of `count` expanders of `phys` PHYs each, the first on controller
// PHY 0, each cabled to the next by its PHY 1; none holds an enclosure.
std::string chainOfExpanders(int count, int phys) {
    return e2e::scenarioVariant(fixture(), [&](json& doc) {
        json& ctrl = doc["controllers"][0];
        auto address = [](int i) {
            char text[24];
            std::snprintf(text, sizeof text, "0x5000CCAA%08X", 0x100 * (i + 1));
            return std::string(text);
        };
        json expanders = json::array();
        for (int i = 0; i < count; ++i) {
            json list = json::array();
            list.push_back(i == 0 ? json{{"controller", 0}}
                                  : json{{"expander", address(i - 1)}, {"phy", 1}});
            list.push_back(i + 1 < count ? json{{"expander", address(i + 1)}, {"phy", 0}}
                                         : json::object());
            while (static_cast<int>(list.size()) < phys)
                list.push_back(json::object());
            expanders.push_back({{"sasAddress", address(i)}, {"phys", list}});
        }
        ctrl["expanders"] = expanders;
        ctrl["phys"] = json::array({{{"connector", 0},
                                     {"port", 0},
                                     {"sasAddress", address(0)},
                                     {"device", "edgeExpander"},
                                     {"attachedPhy", 0}}});
    });
}

}  // namespace

TEST(EnclTopology, ReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        bool onFixture;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"default_eall_phyerrorcounters", false, {"/c0/eall", "show", "phyerrorcounters"}},
        {"cascaded_eall_phyerrorcounters", true, {"/c0/eall", "show", "phyerrorcounters"}},
        {"cascaded_named_phyerrorcounters", true, {"/c0/e253,251", "show", "phyerrorcounters"}},
        {"cascaded_e250_show_all", true, {"/c0/e250", "show", "all"}},
    };
    for (const Case& c : cases)
        e2e::expectGoldenRuns(std::string("encltopo/") + c.golden, c.args,
                              c.onFixture ? fixture() : std::string());
}

// Every expander is found through the walk: the cascaded one behind its
// parent, both IOMs of the dual-path JBOD as enclosures of their own, with
// the counters the expanders keep, all 32 bits of them.
TEST(EnclTopology, CountersOfEveryExpanderOfTheDomain) {
    std::string dir;
    const auto r = runOn({"/c0/eall", "show", "phyerrorcounters", "J"}, fixture(), json(), &dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json b = blockOf(r);
    const auto rows = rowsOf(b);
    EXPECT_EQ(rows.size(), 12u + 8u + 8u + 8u);
    EXPECT_EQ(rows.at("250:8")["InDwdCnt"], 258);
    EXPECT_EQ(rows.at("250:8")["RnDiErCnt"], 3);
    EXPECT_EQ(rows.at("251:4")["LsDwSyCnt"], 4294967295u);
    EXPECT_EQ(rows.at("251:4")["PRstPrbCnt"], 1);
    EXPECT_EQ(rows.at("253:5")["InDwdCnt"], 12);
    EXPECT_EQ(rows.at("254:7")["InDwdCnt"], 0);
    EXPECT_EQ(b["Response Data"]["Detailed Status"][0],
              json::parse(R"({"EID":250,"PNO":0,"InDwdCnt":0,"RnDiErCnt":0,"LsDwSyCnt":0,
                              "PRstPrbCnt":0})"));

    // The zoning IOM is asked through the controller port that reaches it;
    // the others without a port. The wide links are discovered once.
    int discovers = 0;
    std::map<std::string, std::set<int>> counterPorts;
    for (const json& t : e2e::transcriptOf(dir)) {
        if (t.value("kind", "") != "smp")
            continue;
        if (t["smpFunction"] == 0x10)
            ++discovers;
        if (t["smpFunction"] == 0x11)
            counterPorts[t["sasAddress"]].insert(t["port"].get<int>());
    }
    EXPECT_EQ(discovers, 8 + 8 + 4 + 4);
    EXPECT_EQ(counterPorts[kExpanderD], std::set<int>({1}));
    EXPECT_EQ(counterPorts[kExpanderA], std::set<int>({255}));
}

TEST(EnclTopology, EnclosuresWithoutExpanders) {
    // An SGPIO backplane on no connector is refused; an enclosure the walk
    // did not meet gives nothing at all.
    const std::string path = e2e::scenarioVariant(fixture(), [](json& doc) {
        doc["controllers"][0]["enclosures"].push_back({{"deviceId", 242},
                                                       {"sasAddress", "0x500062B2001B4000"},
                                                       {"type", 3},
                                                       {"connector", 255}});
        doc["controllers"][0]["enclosures"].push_back(
            {{"deviceId", 243}, {"sasAddress", "0x500062B2001B5000"}, {"connector", 1}});
    });
    auto r = runOn({"/c0/e242", "show", "phyerrorcounters", "J"}, path);
    json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(b["Command Status"]["Detailed Status"],
              json::parse(R"([{"Ctrl":0,"EID":242,"Status":"Failed","ErrCd":255,
                              "ErrMsg":"Invalid command for requested device type"}])"));

    r = runOn({"/c0/e243", "show", "phyerrorcounters", "J"}, path);
    b = blockOf(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(b["Command Status"]["Status"], "Success");
    EXPECT_FALSE(b.contains("Response Data")) << b;
}

TEST(EnclTopology, AFailedCounterReadIsAStatusRow) {
    const auto r = runOn({"/c0/e250", "show", "phyerrorcounters", "J"}, fixture(),
                         smpFault(kFirstCounterOf250 + 8, "0x0C"));
    const json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(b["Command Status"]["Status"], "Failure");
    const json& row = b["Command Status"]["Detailed Status"][0];
    EXPECT_EQ(row["EID"], 250);
    EXPECT_EQ(row["ErrCd"], 12);
    EXPECT_NE(row["ErrMsg"], "-");
    const auto rows = rowsOf(b);
    EXPECT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.count("250:8"), 0u);
    EXPECT_EQ(rows.count("250:9"), 1u);
}

// A request through a port that fails leaves its PHY out and fails the
// command, without a status row of its own.
TEST(EnclTopology, AFailedRequestThroughAPortFailsTheCommand) {
    const auto r = runOn({"/c0/e253", "show", "phyerrorcounters", "J"}, fixture(),
                         smpFault(kFirstCounterOf250 + 2, "0x0C"));
    const json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(b["Command Status"]["Status"], "Failure");
    EXPECT_FALSE(b["Command Status"].contains("Detailed Status")) << b;
    const auto rows = rowsOf(b);
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.count("253:2"), 0u);
}

// A DISCOVER that fails stops that expander: its code is shown, and the
// expander behind it is not met.
TEST(EnclTopology, AFailedDiscoverStopsThatExpander) {
    const auto r = runOn({"/c0/eall", "show", "phyerrorcounters"}, fixture(),
                         smpFault(kFirstDiscoverOfB, "0x0C"));
    EXPECT_XML_OK(r);
    EXPECT_NE(r.out.find("Return Code:12 "), std::string::npos) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("\n251 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n253 "), std::string::npos) << r.out;
}

TEST(EnclTopology, ADomainTheWalkCannotHoldEndsWithAClearError) {
    // The cascaded expander cabled to the JBOD's first IOM as well: a loop.
    const std::string loop = e2e::scenarioVariant(fixture(), [](json& doc) {
        json& expanders = doc["controllers"][0]["expanders"];
        expanders[1]["phys"][5] = {{"expander", kExpanderD}, {"phy", 6}};
        expanders[2]["phys"][6] = {{"expander", kExpanderB}, {"phy", 5}};
    });
    struct Case {
        std::string scenario;
        std::string description;
    };
    const Case cases[] = {
        {loop, std::string("Failed to retrieve Phy Error Counters (SAS topology loop: expander ") +
                   kExpanderD + " is reached again through expander " + kExpanderB + ")"},
        {chainOfExpanders(80, 255),
         "Failed to retrieve Phy Error Counters (the SAS topology does not fit the node buffer "
         "of 150856 bytes)"},
        {chainOfExpanders(130, 2),
         "Failed to retrieve Phy Error Counters (more than 128 expanders in the SAS topology)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const auto r = runOn({"/c0/eall", "show", "phyerrorcounters", "J"}, c.scenario);
        const json b = blockOf(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], c.description);
        EXPECT_FALSE(b.contains("Response Data"));
    }
}

TEST(EnclTopology, AFailedListReadFailsTheWalk) {
    const json faults = json::array({{{"opcode", "0x07010000"}, {"status", "0x8135"}}});
    const auto r = runOn({"/c0/eall", "show", "phyerrorcounters", "J"}, fixture(), faults);
    const json b = blockOf(r);
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(b["Command Status"]["Status"], "Failure");
    EXPECT_EQ(b["Command Status"]["Description"], "Failed to retrieve Phy Error Counters ");
}

// Each enclosure of show all gets the power state of its own slots, from the
// one list read for the command; a controller that cannot switch drive power
// off shows no section.
TEST(EnclTopology, DrivePowerStateOfEachEnclosure) {
    std::string dir;
    auto r = runOn({"/c0/e250,253", "show", "all", "J"}, fixture(), json(), &dir);
    json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json& data = b["Response Data"];
    EXPECT_EQ(data["Enclosure /c0/e250 "]["Drive Power State"],
              json::parse(R"([{"EID:Slt":"250:0","Status":"ON"},
                              {"EID:Slt":"250:1","Status":"OFF"}])"));
    EXPECT_EQ(data["Enclosure /c0/e253 "]["Drive Power State"],
              json::parse(R"([{"EID:Slt":"253:0","Status":"ON"},
                              {"EID:Slt":"253:1","Status":"ON"}])"));
    int listReads = 0;
    for (const json& t : e2e::transcriptOf(dir))
        listReads +=
            t.value("opcode", "") == "0x09010000" && t.value("mbox", "").substr(0, 2) == "02";
    EXPECT_EQ(listReads, 2);  // the head, then the whole list

    // An enclosure with no slot in the list.
    r = runOn({"/c0/e254", "show", "all", "J"}, fixture());
    b = blockOf(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(b["Response Data"]["Enclosure /c0/e254 "].contains("Drive Power State"));

    const std::string noPowerOff = e2e::scenarioVariant(
        fixture(), [](json& doc) { doc["controllers"][0]["capabilities"].erase("pdOperations"); });
    r = runOn({"/c0/e250", "show", "all", "J"}, noPowerOff);
    b = blockOf(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(b["Response Data"]["Enclosure /c0/e250 "].contains("Drive Power State"));
}

// A UBM backplane is named by its SAS connectors, each name once; the OEM
// table shows the name as its port, and "-" when the name cannot be read.
TEST(EnclTopology, PortNamesOfABackplane) {
    const auto withConnectors = [](const std::string& base) {
        return e2e::scenarioVariant(base, [](json& doc) {
            for (json& e : doc["controllers"][0]["enclosures"]) {
                if (e["deviceId"] == 244)
                    e["ses"]["sasConnectors"] = json::parse(
                        R"([{"name":"Port 4 - 7"},{"name":"Port 0 - 3"},{"name":"Port 4 - 7"}])");
            }
        });
    };
    const std::string oem =
        withConnectors(std::string(TOVRANE_FIXTURES) + "/sim/encl/oem_code_3.json");
    auto r = runOn({"/c0/e244", "show", "J"}, oem);
    json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(b["Response Data"]["Properties"][0]["Port#"], "Port 4 - 7 & Port 0 - 3");

    // The descriptor page refused: the element status takes the first two
    // pass-through reads (pages 1 and 2), page 7 is the third.
    const json faults =
        json::array({{{"cmdType", 6}, {"cmd", 0}, {"call", 3}, {"status", "0x2D"}}});
    r = runOn({"/c0/e244", "show", "J"}, oem, faults);
    b = blockOf(r);
    EXPECT_EQ(b["Response Data"]["Properties"][0]["Port#"], "-") << b;

    const std::string ubm = e2e::scenarioVariant(fixture(), [](json& doc) {
        doc["controllers"][0]["enclosures"].push_back(
            {{"deviceId", 244},
             {"sasAddress", "0x500062B2001B6000"},
             {"type", 2},
             {"subtype", 8},
             {"slots", 8},
             {"connector", 0},
             {"ses", {{"sasConnectors", json::parse(R"([{"name":"Port 0 - 3"},
                                                       {"name":"Port 0 - 3"}])")}}}});
    });
    r = runOn({"/c0/e244", "show", "all", "J"}, ubm);
    b = blockOf(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(b["Response Data"]["Enclosure /c0/e244 "]["Information"]["Port Number"], "Port 0 - 3")
        << b;
}
