// The foreign-configuration reports against the simulated host: the summary
// and the topology of whole, partial, locked and several foreign
// configurations, the security key, the refused forms and the failures the
// firmware reports.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Has to be the key that locked_needs_key.json accepts; the test that uses it also searches the
// output, transcript and state for this text.
const char* const kForeignKey = "Foreign-Key-0001";

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/foreign/" + name;
}

// A run on a fresh host made from `scenario` (a fixture name, a path, or the
// built-in host when empty).
e2e::RunResult runOn(const std::vector<std::string>& args, const std::string& scenario = "",
                     const json& faults = json(), std::string* simDir = nullptr) {
    // A leading slash marks a finished path, such as the one variant() gives, and anything else is
    // looked up among the fixtures: "partial_group.json" gets the fixture directory in front. The
    // test for empty comes first, so an empty name reaches the host unchanged.
    const std::string path =
        scenario.empty() || scenario[0] == '/' ? scenario : fixture(scenario);
    return e2e::runOnHost(args, path, faults, simDir);
}

// A scenario file made from a fixture with one change.
std::string variant(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::scenarioVariant(fixture(name), change);
}

// Needs a run made with J, since it takes the first JSON block from the output. It does not look
// at the exit code, so callers check that themselves.
json blockOf(const e2e::RunResult& r) {
    json block;
    FIRST_JSON_BLOCK(r, block);
    return block;
}


}  // namespace

TEST(ForeignShow, ReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        const char* scenario;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"default_show", "", {"/c0/fall", "show"}},
        {"whole_show", "whole_group_and_spare.json", {"/c0/fall", "show"}},
        {"whole_show_all", "whole_group_and_spare.json", {"/c0/fall", "show", "all"}},
        {"partial_show", "partial_group.json", {"/c0/fall", "show"}},
        {"partial_show_all", "partial_group.json", {"/c0/fall", "show", "all"}},
        {"locked_show", "locked_needs_key.json", {"/c0/fall", "show"}},
        {"locked_show_all", "locked_needs_key.json", {"/c0/fall", "show", "all"}},
        {"several_show", "several_configs.json", {"/c0/fall", "show"}},
        {"several_show_all", "several_configs.json", {"/c0/fall", "show", "all"}},
    };
    for (const Case& c : cases) {
        // The empty name of default_show is kept empty to select the built-in host; fixture()
        // would turn it into a directory path.
        const std::string scenario = *c.scenario ? fixture(c.scenario) : std::string();
        e2e::expectGoldenRuns(std::string("foreign/") + c.golden, c.args, scenario);
    }
}

// Finding nothing is a success, not an error. The response is compared whole, so an empty table
// beside the total would fail.
TEST(ForeignShow, NothingForeignSucceedsWithTheTotalOnly) {
    auto r = runOn({"/c0/fall", "show", "J"});
    const json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(b["Command Status"]["Description"], "Couldn't find any foreign Configuration");
    EXPECT_EQ(b["Response Data"], json({{"Total Foreign PDs", 0}}));
}

// Foreign groups count from 0 on their own, whatever groups the controller has; an import of this
// scenario gives them numbers 1 and 2. The size proves that the block length is used: the same
// block count taken as 512-byte blocks would come out eight times smaller, about 0.27 TB instead
// of 2.179 TB.
TEST(ForeignShow, GroupsAreNumberedAmongForeignOnesAndFourKiBBlocksCount) {
    const json data = blockOf(runOn({"/c0/fall", "show", "J"}, "several_configs.json"))["Response Data"];
    // A reference into data, which is a copy of its own and so outlives the temporary block it was
    // taken from.
    const json& rows = data["FOREIGN CONFIGURATION"];
    // Stops the test on a short table, because the rows are indexed without further checks below.
    ASSERT_EQ(rows.size(), 3u) << data;
    EXPECT_EQ(rows[0]["DG"], 0);
    EXPECT_EQ(rows[1]["DG"], 1);
    EXPECT_EQ(rows[1]["NoVDs"], 2);
    // Two drives of 292778246 blocks of 4 KiB: 4 x N KiB each.
    EXPECT_EQ(rows[1]["Size"], "2.179 TB");
    // The third row is for the spare and belongs to no group, hence three rows but a total of two
    // groups.
    EXPECT_EQ(rows[2]["State"], "frgn");
    EXPECT_EQ(data["Total foreign Drive Groups"], 2);
}

// Runs without J to check the text form, where the legend must appear even though there is no
// group for it to explain.
TEST(ForeignShow, OnlySparesStillGetTheLegendAndNoGroups) {
    const std::string onlySpare = variant("several_configs.json", [](json& doc) {
        json& list = doc["controllers"][0]["foreignConfigs"];
        // Leaves the third configuration alone, the one made of a spare. The array is complete
        // before it is assigned, so the element is still there when it is read.
        list = json::array({list[2]});
    });
    auto r = runOn({"/c0/fall", "show"}, onlySpare);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    const std::string text = e2e::payload(r.out);
    EXPECT_NE(text.find("NoVDs - Number of VD in Drive Group"), std::string::npos) << text;
    EXPECT_NE(text.find("Total foreign Drive Groups = 0"), std::string::npos) << text;
}

TEST(ForeignShow, OneConfigurationByNumberIsRefused) {
    // Covers a single number and a range, which must be refused alike.
    for (const char* object : {"/c0/f0", "/c0/f1-2"}) {
        SCOPED_TRACE(object);
        auto r = runOn({object, "show", "J"}, "whole_group_and_spare.json");
        const json b = blockOf(r);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"],
                  "Individual foreign configuration display not supported. Use /fall");
        // The refusal still counts the foreign drives: two in the group and one spare.
        EXPECT_EQ(b["Response Data"]["Total Foreign PDs"], 3);
    }
}

TEST(ForeignShow, TheKeyUnlocksTheLockedConfigurationAndIsNeverKept) {
    // Filled in by runOn with the directory of the simulated host, so the files in it can be read
    // once the command has ended.
    std::string simDir;
    auto r = runOn({"/c0/fall", "show", std::string("securitykey=") + kForeignKey, "J"},
                   "locked_needs_key.json", json(), &simDir);
    const json data = blockOf(r)["Response Data"];
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ASSERT_EQ(data["FOREIGN CONFIGURATION"].size(), 1u) << data;
    EXPECT_EQ(data["FOREIGN CONFIGURATION"][0]["State"], "Frgn");
    // After unlocking, the locked total is shown as 0 and not left out, which tells the reader
    // that no drive stayed locked.
    EXPECT_EQ(data["Total Locked Foreign PDs"], 0);
    for (const char* file : {"/transcript.jsonl", "/state.json"})
        EXPECT_EQ(e2e::fileText(simDir + file).find(kForeignKey), std::string::npos) << file;
    EXPECT_EQ(r.out.find(kForeignKey), std::string::npos);
}

// Separates a wrong key from a controller that cannot use one. The first ends with 72 and the text
// about authentication, the second with 255 and a text about the controller, whatever the key.
TEST(ForeignShow, KeyFailures) {
    // Both changes belong together: the capability word is replaced and the controller's own lock
    // key is removed, so the scenario describes a controller without security in both places.
    const std::string noSecurity = variant("locked_needs_key.json", [](json& doc) {
        doc["controllers"][0]["capabilities"]["adapterOperations"] = "0x51745FBF";
        doc["controllers"][0].erase("lockKey");
    });
    struct Case {
        // Holds either a fixture name or the full path of a variant; runOn tells them apart by the
        // leading slash.
        std::string scenario;
        std::string key;
        int exitCode;
        std::string description;
    } cases[] = {
        {"locked_needs_key.json", "Not-The-Key", 72,
         "Securitykey/Passphrase is not valid, authentication failed"},
        {noSecurity, "Any-Key", 255, "Security is not enabled on Controller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto r = runOn({"/c0/fall", "show", "securitykey=" + c.key, "J"}, c.scenario);
        const json b = blockOf(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], c.description);
        EXPECT_TRUE(b["Response Data"].contains("Total Foreign PDs"));
    }
}

// Each read the reports make fails once: the failure is reported, the exit
// code is not 0 and nothing crashes.
TEST(ForeignShow, FailedReadsFailTheCommand) {
    // The arguments are those after /c0/fall. Descriptions are compared exactly, so the space at
    // the end of "invalid arguments " matters. Status 3 gives the same text for both opcodes,
    // while 0x8100 gives a text that depends on which read failed.
    struct Case {
        std::vector<std::string> args;
        json fault;
        int exitCode;
        std::string description;
    } cases[] = {
        {{"show"}, {{"opcode", "0x04060100"}, {"status", 3}}, 3, "invalid arguments "},
        // A library status whose low byte is 0 is still a failed count.
        {{"show"}, {{"opcode", "0x04060100"}, {"status", "0x8100"}}, 255,
         "Operation on foreign configuration failed"},
        {{"show"}, {{"opcode", "0x04060300"}, {"status", 3}}, 3, "invalid arguments "},
        {{"show", "all"}, {{"opcode", "0x04060300"}, {"status", 3}}, 3,
         "invalid arguments "},
        {{"show", "all"}, {{"opcode", "0x04060300"}, {"status", "0x8100"}}, 255,
         "Failed to read foreign configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        std::vector<std::string> args = {"/c0/fall"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("J");
        // The fault is wrapped in an array because the host takes a list of faults, even for one.
        auto r = runOn(args, "whole_group_and_spare.json", json::array({c.fault}));
        const json b = blockOf(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], c.description);
        // A failed read must not leave a partial table behind, but the total has to be present.
        // Its value is not checked, only that it is there.
        EXPECT_FALSE(b["Response Data"].contains("FOREIGN CONFIGURATION"));
        EXPECT_TRUE(b["Response Data"].contains("Total Foreign PDs"));
    }
}

// Needs no simulated host, since help is run without a scenario. The syntax line has no characters
// that XML escapes, so it can be searched for in the raw output.
TEST(ForeignShow, HelpShowsTheForeignCommands) {
    auto r = e2e::run({"/c0/fall", "help"});
    EXPECT_XML_OK(r);
    EXPECT_NE(r.out.find("/cx/fall show [all] [securityKey = xxx]"), std::string::npos) << r.out;
}
