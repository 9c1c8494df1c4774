// The enclosure table against the simulated host: all enclosures and named
// ones, the kinds of enclosure and their port texts, the OEM wording, and
// enclosures that cannot be reported.
#include <gtest/gtest.h>

#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/encl/" + name;
}

// A run on a fresh host made from `scenario` (a fixture name, a path, or the
// built-in host when empty).
e2e::RunResult runOn(const std::vector<std::string>& args, const std::string& scenario = "",
                     const json& faults = json(), std::string* simDir = nullptr) {
    const std::string path =
        scenario.empty() || scenario[0] == '/' ? scenario : fixture(scenario);
    return e2e::runOnHost(args, path, faults, simDir);
}

json blockOf(const e2e::RunResult& r) {
    json block;
    FIRST_JSON_BLOCK(r, block);
    return block;
}

}  // namespace

TEST(EnclShow, ReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        const char* scenario;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"default_eall_show", "", {"/c0/eall", "show"}},
        {"default_e252_show", "", {"/c0/e252", "show"}},
        {"several_eall_show", "several_enclosures.json", {"/c0/eall", "show"}},
        {"several_named_show", "several_enclosures.json", {"/c0/e244,240", "show"}},
        {"oem_eall_show", "oem_code_3.json", {"/c0/eall", "show"}},
    };
    for (const Case& c : cases) {
        const std::string scenario = *c.scenario ? fixture(c.scenario) : std::string();
        e2e::expectGoldenRuns(std::string("encl/") + c.golden, c.args, scenario);
    }
}

TEST(EnclShow, RowsFollowTheKindOfEnclosure) {
    const json rows =
        blockOf(runOn({"/c0/eall", "show", "J"}, "several_enclosures.json"))["Response Data"]
                     ["Properties"];
    ASSERT_EQ(rows.size(), 5u) << rows;
    std::map<int, json> byId;
    for (const json& row : rows)
        byId[row["EID"]] = row;
    EXPECT_EQ(byId[240]["Port#"], "C10 x4");
    EXPECT_EQ(byId[241]["State"], "Fault");
    // An SGPIO backplane on no connector.
    EXPECT_EQ(byId[242]["Port#"], "-");
    // A Smart Carrier: bays from its own record, no inquiry texts.
    EXPECT_EQ(byId[243]["Slots"], 4);
    EXPECT_EQ(byId[243]["SlotBP"], 4);
    EXPECT_FALSE(byId[243].contains("ProdID"));
    // A UBM backplane: bays from its own record, neither SlotBP nor inquiry texts.
    EXPECT_EQ(byId[244]["Slots"], 8);
    EXPECT_FALSE(byId[244].contains("SlotBP"));
    EXPECT_FALSE(byId[244].contains("VendorSpecific"));
    // A blank vendor-specific field reads as one blank.
    EXPECT_EQ(byId[240]["VendorSpecific"], " ");
}

TEST(EnclShow, OemWordingAndPortNames) {
    const json b = blockOf(runOn({"/c0/eall", "show", "J"}, "oem_code_3.json"));
    const json& rows = b["Response Data"]["Properties"];
    ASSERT_EQ(rows.size(), 2u) << b;
    // The expander's port comes from a drive it holds; the UBM backplane's
    // from the names of its SAS connectors, of which it has none.
    EXPECT_EQ(rows[0]["Port#"], "C2 ");
    EXPECT_EQ(rows[1]["Port#"], "");
}

TEST(EnclShow, AnEnclosureThatIsNotThereIsAStatusRow) {
    auto r = runOn({"/c0/e99,252", "show", "J"});
    const json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(b["Command Status"]["Status"], "Failure");
    EXPECT_EQ(b["Command Status"]["Detailed Status"],
              json::parse(R"([{"Ctrl":0,"EID":99,"Status":"Failed","ErrCd":255,
                              "ErrMsg":"Enclosure not found"}])"));
    EXPECT_EQ(b["Response Data"]["Properties"][0]["EID"], 252);
}

TEST(EnclShow, EnclosureIdsAreSixteenBits) {
    auto r = runOn({"/c0/e300", "show", "J"});
    const json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(b["Command Status"]["Detailed Status"][0]["EID"], 300);
}

TEST(EnclShow, NoEnclosuresIsNotAFailure) {
    const std::string path = e2e::scenarioVariant(fixture("oem_code_3.json"), [](json& doc) {
        doc["controllers"][0].erase("enclosures");
        doc["controllers"][0]["drives"] = json::array();
    });
    auto r = runOn({"/c0/eall", "show", "J"}, path);
    const json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(b["Command Status"]["Description"], "No Enclosure Found!");
    EXPECT_FALSE(b.contains("Response Data"));
}

// Enclosure 241's device record failing on every sending: named enclosures
// show the others and a row for 241; all enclosures cannot be listed at all
// (the list folds partner enclosures by their records), which is a failure,
// not a host without enclosures.
TEST(EnclShow, AnEnclosureWhoseReadFailsFailsTheCommand) {
    const json faults =
        json::array({{{"opcode", "0x02020000"}, {"mbox", "f100"}, {"status", 12}}});
    {
        auto r = runOn({"/c0/e241,240", "show", "J"}, "several_enclosures.json", faults);
        const json b = blockOf(r);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        const json& detail = b["Command Status"]["Detailed Status"];
        ASSERT_EQ(detail.size(), 1u) << b;
        EXPECT_EQ(detail[0]["EID"], 241);
        EXPECT_EQ(detail[0]["ErrCd"], 12);
        for (const json& row : b["Response Data"]["Properties"])
            EXPECT_NE(row["EID"], 241);
        EXPECT_FALSE(b["Response Data"]["Properties"].empty());
    }
    for (const char* mode : {"", "status", "all"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = {"/c0/eall", "show"};
        if (*mode)
            args.push_back(mode);
        args.push_back("J");
        auto r = runOn(args, "several_enclosures.json", faults);
        const json b = blockOf(r);
        EXPECT_EQ(r.exitCode, 12) << r.out;
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], "Failed to get enclosure information");
        EXPECT_FALSE(b.contains("Response Data")) << r.out;
    }
}

