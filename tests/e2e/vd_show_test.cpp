// The virtual-drive show command and the bad-block tables against the
// simulated host: the summary and the detailed report of every kind of
// virtual drive, the JBOD-volume forms, the settings tables, the progress of
// each background operation followed under libfaketime to its end, and the
// failures a controller can answer, each on its own drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using nlohmann::json;

// Takes the bare scenario name; the directory and the .json ending are added here, so callers pass
// neither.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/vdshow/" + name + ".json";
}

// One simulated host kept across runs, started from a fixture of this area
// (or the built-in host).
class Host : public e2e::SimHost {
  public:
    // An empty name has to go to SimHost as it is: through fixture() it would become a path ending
    // in "/vdshow/.json" instead of selecting the built-in host.
    explicit Host(const std::string& scenario = "")
        : e2e::SimHost(scenario.empty() ? "" : fixture(scenario)) {}
};

// The list is taken by value, so the caller's arguments stay as they were and the same case can be
// run first as text and then as JSON.
std::vector<std::string> withJ(std::vector<std::string> args) {
    args.push_back("J");
    return args;
}

// Gives back the block of the first controller. These tests address one controller per run, so the
// block at index 0 is the one they want.
json jsonOf(const e2e::RunResult& r) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    if (doc.is_object() && doc.contains("Controllers") && !doc["Controllers"].empty())
        return doc["Controllers"][0];
    // An empty object rather than null lets callers go on: value() throws on anything but an
    // object, while a missing key looked up with [] gives null, which then fails the caller's
    // comparison instead of ending the test program.
    return json::object();
}

// One command run in both output forms. The golden name is a stem: "oem_vall_show" stands for
// oem_vall_show.txt and oem_vall_show_J.txt under vdshow/. The exit code is expected of both runs.
struct GoldenCase {
    const char* golden;
    const char* scenario;  // "" for the built-in host
    std::vector<std::string> args;
    int exitCode;
};

// Suits commands that only read, since the JSON run follows the text run on the same host and
// would see whatever the first one changed. No moment is passed to run(), so operations in
// progress are tested in ProgressFollowedToCompletion instead.
void checkGoldens(const std::vector<GoldenCase>& cases) {
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        // A new host for each case keeps the cases independent of their order in the list.
        Host host(c.scenario);
        auto text = host.run(c.args);
        EXPECT_XML_OK(text);
        EXPECT_EQ(text.exitCode, c.exitCode) << text.out;
        EXPECT_GOLDEN(std::string("vdshow/") + c.golden + ".txt",
                      e2e::hostIndependentPayload(text.out));
        auto js = host.run(withJ(c.args));
        json doc = jsonOf(js);
        EXPECT_EQ(js.exitCode, c.exitCode) << js.out;
        EXPECT_GOLDEN(std::string("vdshow/") + c.golden + "_J.txt",
                      e2e::hostIndependentPayload(js.out));
    }
}

// "vall" on a controller without drives still ends with 0; compare the next test, where a number
// that names no drive ends the run with 1.
TEST(VdShow, SummaryAndDetailedReports) {
    checkGoldens({
        {"default_vall_show", "", {"/c0/vall", "show"}, 0},
        {"default_v0_show_all", "", {"/c0/v0", "show", "all"}, 0},
        {"default_v1_show_all", "", {"/c0/v1", "show", "all"}, 0},
        // The second board has no virtual drive.
        {"default_c1_vall_show", "", {"/c1/vall", "show"}, 0},
        {"every_level_vall_show", "every_level", {"/c0/vall", "show"}, 0},
        {"every_level_vall_show_all", "every_level", {"/c0/vall", "show", "all"}, 0},
        {"states_vall_show", "states_partitions_bad_blocks", {"/c0/vall", "show"}, 0},
        {"states_v4_show_all", "states_partitions_bad_blocks", {"/c0/v4", "show", "all"}, 0},
        {"states_v2_show_all", "states_partitions_bad_blocks", {"/c0/v2", "show", "all"}, 0},
        {"oem_vall_show", "oem_code_3", {"/c0/vall", "show"}, 0},
        {"oem_v0_show_all", "oem_code_3", {"/c0/v0", "show", "all"}, 0},
    });
}

// One unusable number is enough for exit code 1, even when other drives in the same list are
// shown. The rule holds in both directions: v9 names a JBOD volume, and jbod9,0 includes the
// virtual drive 0. "jbodall" names no number and so ends with 0.
TEST(VdShow, NumbersThatNameNoDriveOrADriveOfTheOtherKind) {
    checkGoldens({
        // 9 is a JBOD volume, 20 names nothing: rows of their own, VD 0 shown.
        {"every_level_v0_9_20_show", "every_level", {"/c0/v0,9,20", "show"}, 1},
        {"every_level_v9_show_all", "every_level", {"/c0/v9", "show", "all"}, 1},
        {"every_level_jbodall_show_init", "every_level", {"/c0/jbodall", "show", "init"}, 0},
        {"every_level_jbod9_0_show_erase", "every_level", {"/c0/jbod9,0", "show", "erase"}, 1},
    });
}

TEST(VdShow, SettingsTables) {
    checkGoldens({
        {"every_level_vall_show_autobgi", "every_level", {"/c0/vall", "show", "autobgi"}, 0},
        {"every_level_vall_show_unmap", "every_level", {"/c0/vall", "show", "unmap"}, 0},
        {"oem_vall_show_autobgi", "oem_code_3", {"/c0/vall", "show", "autobgi"}, 0},
    });
}

TEST(VdShow, ProgressOfIdleDrivesAndTheOemWording) {
    checkGoldens({
        {"default_vall_show_cc", "", {"/c0/vall", "show", "consistencycheck"}, 0},
        {"oem_v0_show_migrate", "oem_code_3", {"/c0/v0", "show", "migrate"}, 0},
    });
}

// Drive 9 is what makes the v4,5,9 case end with 1: BadBlockLogRequestsCarryTheWholeReference runs
// v4,5 on the same fixture and expects 0.
TEST(VdShow, BadBlockTables) {
    checkGoldens({
        {"default_vall_show_bbmt", "", {"/c0/vall", "show", "bbmt"}, 0},
        {"states_vall_show_bbmt", "states_partitions_bad_blocks", {"/c0/vall", "show", "bbmt"}, 0},
        {"states_v4_5_9_show_bbmt",
         "states_partitions_bad_blocks",
         {"/c0/v4,5,9", "show", "bbmt"},
         1},
        {"every_level_v9_show_bbmt", "every_level", {"/c0/v9", "show", "bbmt"}, 1},
        {"oem_vall_show_bbmt", "oem_code_3", {"/c0/vall", "show", "bbmt"}, 0},
        {"default_c1_vall_show_bbmt", "", {"/c1/vall", "show", "bbmt"}, 0},
    });
}

// Each form over the drives of the fixture, whose operations started at
// 10:00:00, at moments up to past the end of the longest (a migration of
// three hours); then the drives as the finished operations left them.
TEST(VdShow, ProgressFollowedToCompletion) {
    // The moments sit on both sides of the ends they test: 12:59:59 is one second before the
    // three-hour migration is over, 13:00:01 one second after. The last entry is reused for the
    // closing "show", so it must stay later than the end of the longest operation.
    const std::vector<std::string> moments = {
        "2025-01-06 10:00:00", "2025-01-06 10:30:00", "2025-01-06 10:59:59",
        "2025-01-06 11:45:00", "2025-01-06 12:59:59", "2025-01-06 13:00:01",
    };
    // The word serves twice, as the argument of "show" and in the name of the golden file,
    // progress_<word>.txt. Each operation has a drive of its own, v0 to v4, which the closing
    // command shows.
    struct Form {
        const char* word;
        std::vector<std::string> after;  // shown once the moments are past
    } const forms[] = {
        {"migrate", {"/c0/v0", "show"}},
        {"cc", {"/c0/v1", "show"}},
        {"bgi", {"/c0/v2", "show"}},
        {"init", {"/c0/v3", "show"}},
        {"erase", {"/c0/v4", "show"}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.word);
        // One host per form, kept through all the moments: what a run records about a finished
        // operation must still be there for the next run, while the next form has to start again
        // with its operations running.
        Host host("running_operations");
        std::string text;
        for (const std::string& when : moments) {
            auto r = host.run({"/c0/vall", "show", f.word}, when);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            // All moments go into one text, each under a heading with its time, so that a golden
            // mismatch shows at which moment the report changed.
            text += "== " + when + "\n" + e2e::hostIndependentPayload(r.out);
        }
        // Runs on the same host and at the last moment, so it shows the drive after its operation
        // has ended, not as the fixture describes it.
        auto r = host.run(f.after, moments.back());
        EXPECT_EQ(r.exitCode, 0) << r.out;
        text += "== " + moments.back() + ": " + f.after[0] + " show\n" +
                e2e::hostIndependentPayload(r.out);
        EXPECT_GOLDEN(std::string("vdshow/progress_") + f.word + ".txt", text);
    }
}

TEST(VdShow, ProgressInJsonCarriesNumbersAndTexts) {
    Host host("running_operations");
    auto r = host.run({"/c0/v1,5", "show", "cc", "J"}, "2025-01-06 10:30:00");
    json block = jsonOf(r);
    EXPECT_EQ(r.exitCode, 0);
    const json rows = block["Response Data"]["VD Operation Status"];
    // Must be an assertion that stops the test: the rows are const, and indexing a const JSON
    // array past its end is undefined.
    ASSERT_EQ(rows.size(), 2u) << r.out;
    // The check started at 10:00:00, so 30 minutes are done and 60 are left: 30 of 90 is 33.3 per
    // cent, shown as 33. The comparison is strict about types, so a running drive must give a
    // number here, not the text "33".
    EXPECT_EQ(rows[0], json::parse(R"({"VD": 1, "Operation": "CC", "Progress%": 33,
        "Status": "In progress", "Estimated Time Left": "1 Hours 0 Minutes"})"));
    // A paused operation has no figures to give, so the percentage turns from a number into the
    // text "-", as does the time left.
    EXPECT_EQ(rows[1], json::parse(R"({"VD": 5, "Operation": "CC", "Progress%": "-",
        "Status": "Paused", "Estimated Time Left": "-"})"));
}

TEST(VdShow, PointInTimeProgressScalesTheLastPercent) {
    Host host("point_in_time_progress");
    auto r = host.run({"/c0/v0", "show", "cc", "J"}, "2025-01-06 10:30:00");
    json block = jsonOf(r);
    EXPECT_EQ(r.exitCode, 0);
    // 30 % of 6000 s done; each per cent takes 60 s, so 70 points are left.
    EXPECT_EQ(block["Response Data"]["VD Operation Status"][0]["Progress%"], 29) << r.out;
    // 70 points of 60 s are 4200 s, which is 1 hour 10 minutes. The estimate does not follow from
    // the 29 shown above: that would leave 71 points and give 1 hour 11 minutes.
    EXPECT_EQ(block["Response Data"]["VD Operation Status"][0]["Estimated Time Left"],
              "1 Hours 10 Minutes");
}

// A request the controller fails for one drive fails that drive's row, never
// the others, and the run does not end with 0.
TEST(VdShow, OneDrivesFailureLeavesTheOthersShown) {
    // In a fault, "call" picks which sending of the opcode fails, and with it the drive: 1 is VD 0
    // and 2 is VD 1 on the built-in host's two drives. The status appears in the failed row's
    // ErrCd, 0x8100 as decimal 33024, while the exit code is 1 in each case.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        json faults;
        int exitCode;
        // Successful drives are listed as well as failed ones, in drive order. The texts are
        // compared exactly, including the space at the end of "invalid arguments ".
        std::vector<json> rows;  // the detailed status expected
        const char* shownKey;    // the table that still holds the others
        size_t shown;
    } const cases[] = {
        {"progress read refused",
         {"/c0/vall", "show", "cc", "J"},
         json::parse(R"([{"opcode": "0x03080000", "call": 2, "status": 3}])"),
         1,
         {json::parse(R"({"VD": 0, "Status": "Success", "ErrCd": 0, "ErrMsg": "-"})"),
          json::parse(R"({"VD": 1, "Status": "Failed", "ErrCd": 3, "ErrMsg": "invalid arguments "})")},
         "VD Operation Status",
         1},
        {"progress read fails in the library",
         {"/c0/vall", "show", "bgi", "J"},
         json::parse(R"([{"opcode": "0x03080000", "call": 1, "status": "0x8100"}])"),
         1,
         {json::parse(R"({"VD": 0, "Status": "Failed", "ErrCd": 33024,
                          "ErrMsg": "Could not get the progress"})"),
          json::parse(R"({"VD": 1, "Status": "Success", "ErrCd": 0, "ErrMsg": "-"})")},
         "VD Operation Status",
         1},
        // Each drive's record is asked for twice, for its kind and for its
        // row, and sent once: the second drive's is the second sending.
        {"summary row read refused",
         {"/c0/vall", "show", "J"},
         json::parse(R"([{"opcode": "0x03020000", "call": 2, "status": 3}])"),
         1,
         {json::parse(R"({"VD": 0, "Status": "Success", "ErrCd": 0, "ErrMsg": "-"})"),
          json::parse(R"({"VD": 1, "Status": "Failed", "ErrCd": 3, "ErrMsg": "invalid arguments "})")},
         "Virtual Drives",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case keeps one case's faults away from the next; they have to be set
        // before the run they are meant for.
        Host host;
        host.faults(c.faults);
        auto r = host.run(c.args);
        json block = jsonOf(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Detailed Status"], json(c.rows)) << r.out;
        // The failed drive has no row in the table itself, only in the detailed status, so one of
        // the two drives remains.
        EXPECT_EQ(block["Response Data"][c.shownKey].size(), c.shown) << r.out;
    }
}

// Unlike the progress forms, this command lists only failed drives in the detailed status, and the
// controller's status becomes the exit code: 3 and 12 come through unchanged. The library status
// 0x8100 is reported as 255, both as exit code and as ErrCd.
TEST(VdShow, BadBlockLogFailures) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        json faults;
        int exitCode;
        const char* description;
        // A null value means that the "Detailed Status" key must be absent from the answer, not
        // that it is present and empty.
        json detailed;  // null: none
        size_t rows;    // rows of the response
    } const cases[] = {
        {"one drive's log refused",
         {"/c0/v4,5", "show", "bbmt", "J"},
         json::parse(R"([{"opcode": "0x030E0100", "call": 1, "status": 3}])"),
         3,
         "None",
         json::parse(R"([{"Ctrl": 0, "VD": 4, "Status": "Failed", "ErrCd": 3,
                          "ErrMsg": "Get VD BBM Log List Failed."}])"),
         1},
        {"one drive gone meanwhile",
         {"/c0/v4,5", "show", "bbmt", "J"},
         json::parse(R"([{"opcode": "0x030E0100", "call": 2, "status": 12}])"),
         12,
         "None",
         json::parse(R"([{"Ctrl": 0, "VD": 5, "Status": "Failed", "ErrCd": 12,
                          "ErrMsg": "Invalid VD Number."}])"),
         1},
        {"no bad-block management",
         {"/c0/vall", "show", "bbmt", "J"},
         json::parse(R"([{"opcode": "0x030E0200", "status": 1}])"),
         1,
         "VD bad block management is not enabled.",
         json(),
         0},
        {"log list fails in the library",
         {"/c0/vall", "show", "bbmt", "J"},
         json::parse(R"([{"opcode": "0x030E0200", "status": "0x8100"}])"),
         255,
         "None",
         json::parse(R"([{"Ctrl": 0, "VD": 0, "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Get VD BBM Log List Failed."}])"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host("states_partitions_bad_blocks");
        host.faults(c.faults);
        auto r = host.run(c.args);
        json block = jsonOf(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Description"], c.description);
        // contains() is used because [] on a JSON object that is not const would add the missing
        // key instead of reporting that it is absent.
        if (c.detailed.is_null()) {
            EXPECT_FALSE(block["Command Status"].contains("Detailed Status")) << r.out;
        } else {
            EXPECT_EQ(block["Command Status"]["Detailed Status"], c.detailed) << r.out;
        }
        // The default covers answers without any "Response Data": they count as zero rows, as the
        // two cases with a failing log list expect.
        const json data = block.value("Response Data", json::array());
        EXPECT_EQ(data.size(), c.rows) << r.out;
    }
}

// The log request names the drive by its whole reference: target id and the
// 16-bit sequence number (300 for VD 5).
TEST(VdShow, BadBlockLogRequestsCarryTheWholeReference) {
    Host host("states_partitions_bad_blocks");
    auto r = host.run({"/c0/v4,5", "show", "bbmt"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Bytes 2 and 3 hold the sequence number, low byte first: 300 is 0x012c and goes out as 2c 01.
    // VD 4's number is 1 and would look the same if the high byte were lost; VD 5 is the drive
    // that shows the difference.
    EXPECT_EQ(host.mailboxes("0x030E0100"),
              (std::vector<std::string>{"040001000000000000000000", "05002c010000000000000000"}));
}

// Reads the tables back with a second command on the same host, so a test can check what a clear
// really did and not just what it reported. Without response data the result is an empty array.
json bbmRows(const Host& host, const std::string& vds) {
    auto r = host.run({"/c0/" + vds, "show", "bbmt", "J"});
    return jsonOf(r).value("Response Data", json::array());
}

// Each block starts its own host, because a clear changes the host's tables and would spoil the
// starting state of the block after it.
TEST(VdShow, ClearingBadBlockTables) {
    {
        SCOPED_TRACE("every drive's result is reported");
        Host host("states_partitions_bad_blocks");
        auto r = host.run({"/c0/v4,5", "delete", "bbmt", "J"});
        json block = jsonOf(r);
        // One drive without anything to clear is enough to fail the whole run with 1, although VD
        // 4 was cleared; the 255 stays in VD 5's row.
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Detailed Status"], json::parse(R"([
            {"Ctrl": 0, "VD": 4, "Status": "Success", "ErrCd": 0, "ErrMsg": "-"},
            {"Ctrl": 0, "VD": 5, "Status": "Failed", "ErrCd": 255,
             "ErrMsg": "There is no Bad Block to clear."}])"))
            << r.out;
        // A cleared drive keeps its row in the table, with both counts at zero, rather than
        // dropping out of it.
        EXPECT_EQ(bbmRows(host, "v4"), json::parse(R"([{"VD": 4, "Name": "os",
            "Corrected entries": 0, "Un-Corrected entries": 0}])"));
    }
    {
        SCOPED_TRACE("all cleared");
        Host host("states_partitions_bad_blocks");
        auto r = host.run({"/c0/v4", "delete", "bbmt"});
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("Description = Successfully cleared BBM Log."), std::string::npos)
            << r.out;
    }
    {
        SCOPED_TRACE("the clear refused: the table stays");
        Host host("states_partitions_bad_blocks");
        // No "call" is given, so the refusal is not limited to one drive's clear. The exit code is
        // the controller's 3, whereas the rows carry 255.
        host.faults(json::parse(R"([{"opcode": "0x030E0000", "status": 3}])"));
        auto r = host.run({"/c0/vall", "delete", "bbmt", "J"});
        json block = jsonOf(r);
        EXPECT_EQ(r.exitCode, 3) << r.out;
        const json rows = block["Command Status"]["Detailed Status"];
        // The fixture has six drives and "vall" reports each of them; stopping here on a wrong
        // count protects the index 4 below.
        ASSERT_EQ(rows.size(), 6u) << r.out;
        EXPECT_EQ(rows[4], json::parse(R"({"Ctrl": 0, "VD": 4, "Status": "Failed",
            "ErrCd": 255, "ErrMsg": "Failed to Clear BBM log."})"));
        // The faults are lifted before the table is read back, so that this run gets ordinary
        // answers. Both uncorrected entries must still be there.
        host.faults(json::array());
        EXPECT_EQ(bbmRows(host, "v4")[0]["Un-Corrected entries"], 2);
    }
    {
        SCOPED_TRACE("a number that names no drive");
        Host host("states_partitions_bad_blocks");
        auto r = host.run({"/c0/v7", "delete", "bbmt", "J"});
        json block = jsonOf(r);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        // A number without a drive gets a row of a different shape, with "Operation" and no
        // "Ctrl", and the run ends with 1 although the row says 255.
        EXPECT_EQ(block["Command Status"]["Detailed Status"], json::parse(R"([{"VD": 7,
            "Operation": "-", "Status": "Failed", "ErrCd": 255, "ErrMsg": "Invalid VD Number."}])"))
            << r.out;
    }
    {
        // Deleting and showing answer the same condition differently: the delete ends with 255 and
        // a message about the log list, the show with 1 and the plain statement that the
        // management is not enabled.
        SCOPED_TRACE("a controller without bad-block management");
        Host host("no_bad_block_management");
        auto r = host.run({"/c0/v0", "delete", "bbmt", "J"});
        json block = jsonOf(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(block["Command Status"]["Description"], "Get VD BBM Log List Failed.");
        auto shown = host.run({"/c0/v0", "show", "bbmt", "J"});
        EXPECT_EQ(shown.exitCode, 1) << shown.out;
        EXPECT_EQ(jsonOf(shown)["Command Status"]["Description"],
                  "VD bad block management is not enabled.");
    }
}

}  // namespace
