// Importing, previewing and deleting foreign configurations on the simulated
// host: the results, what the controller holds afterwards, the security key
// that unlocks a locked configuration (and is never kept), and the forms and
// failures that change nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// The text has to be the key that locked_needs_key.json accepts. The same text is searched for in
// the output and files afterwards, so changing it means changing the fixture too.
const char* const kForeignKey = "Foreign-Key-0001";
// Opcodes are kept as text because they are used in two ways: to pick the matching commands out of
// the host's mailboxes, and as the "opcode" of an injected fault.
const char* const kImport = "0x04060400";
const char* const kClear = "0x04060500";

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/foreign/" + name;
}

// A scenario file made from a fixture with one change.
std::string variant(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::scenarioVariant(fixture(name), change);
}

// Takes the arguments by value, so adding J leaves the caller's list alone. The exit code is
// checked with EXPECT, so a wrong code is reported together with the output and the block is still
// parsed for the checks that follow.
json runJ(const e2e::SimHost& host, std::vector<std::string> args, int exitCode) {
    args.push_back("J");
    const e2e::RunResult r = host.run(args);
    EXPECT_EQ(r.exitCode, exitCode) << r.out;
    json block;
    FIRST_JSON_BLOCK(r, block);
    return block;
}

// Asks the controller through a second command instead of reading the simulator's state, so it
// proves what a user would see. Entries look like "1/1 moved": group, slash, drive number, space,
// name, in the order of the report.
std::vector<std::string> vdNames(const e2e::SimHost& host) {
    const json data = runJ(host, {"/c0", "show"}, 0)["Response Data"];
    std::vector<std::string> out;
    // A report without the table gives an empty list, so the caller's comparison fails with a
    // readable difference instead of an exception about a missing key.
    for (const json& row : data.value("VD LIST", json::array()))
        out.push_back(row["DG/VD"].get<std::string>() + " " + row["Name"].get<std::string>());
    return out;
}


}  // namespace

TEST(ForeignOps, ResultsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        const char* scenario;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"whole_preview", "whole_group_and_spare.json", {"/c0/fall", "import", "preview"}},
        {"partial_preview", "partial_group.json", {"/c0/fall", "import", "preview"}},
        {"several_preview", "several_configs.json", {"/c0/fall", "import", "preview"}},
        {"whole_import", "whole_group_and_spare.json", {"/c0/fall", "import"}},
        {"whole_delete", "whole_group_and_spare.json", {"/c0/fall", "del"}},
        {"nothing_to_delete", "", {"/c0/fall", "delete"}},
    };
    for (const Case& c : cases) {
        // An empty scenario must stay empty. Passed through fixture() it would become the path of
        // the fixture directory, which is not a scenario.
        const std::string scenario = *c.scenario ? fixture(c.scenario) : std::string();
        e2e::expectGoldenRuns(std::string("foreign_ops/") + c.golden, c.args, scenario);
    }
}

// An import makes every foreign configuration the controller's own; a
// delete leaves the drives plain unconfigured ones; nothing stays foreign.
TEST(ForeignOps, ImportAndDeleteChangeWhatTheControllerHolds) {
    struct Case {
        const char* scenario;
        const char* verb;
        std::vector<std::string> vds;  // after the change
    };
    // "0/0 own" is in every row because neither verb may touch what the controller already had.
    // Imported groups and drives are numbered after it: in several_configs.json the first group
    // becomes 1 with drive 1, and the second becomes 2 with drives 2 and 3. Lists are compared
    // whole, so order counts.
    const Case cases[] = {
        {"whole_group_and_spare.json", "import", {"0/0 own", "1/1 moved"}},
        {"partial_group.json", "import", {"0/0 own", "1/1 half", "1/2 rest"}},
        {"several_configs.json", "import", {"0/0 own", "1/1 first", "2/2 fourk", "2/3 fourk2"}},
        {"whole_group_and_spare.json", "del", {"0/0 own"}},
        {"several_configs.json", "del", {"0/0 own"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.scenario);
        // Built inside the loop, since the commands change the host and the next case must start
        // from its own scenario.
        e2e::SimHost host(fixture(c.scenario));
        const json b = runJ(host, {"/c0/fall", c.verb}, 0);
        EXPECT_EQ(b["Command Status"]["Status"], "Success");
        // The whole object is compared, so an additional table or total fails the check as well as
        // a wrong count.
        EXPECT_EQ(b["Response Data"], json({{"Total Foreign PDs", 0}}));
        // The change must be sent exactly once. The verb is turned into a std::string because
        // comparing the two character pointers would compare addresses, not text.
        EXPECT_EQ(host.mailboxes(std::string(c.verb) == "del" ? kClear : kImport).size(), 1u);
        EXPECT_EQ(vdNames(host), c.vds);
        // The key itself must be gone from the state; an empty list left behind would fail here.
        EXPECT_FALSE(host.state()["controllers"][0].contains("foreignConfigs"));
        const json after = runJ(host, {"/c0/fall", "show"}, 0);
        EXPECT_EQ(after["Command Status"]["Description"],
                  "Couldn't find any foreign Configuration");
    }
}

// Follows three drives of one scenario through both verbs: two members of the foreign group and
// its spare. An import keeps their roles (Onln, Onln, GHS), while a delete makes them alike
// (UGood).
TEST(ForeignOps, AnImportedSpareIsAGlobalSpareAndDeletedDrivesAreUnconfigured) {
    for (const char* verb : {"import", "del"}) {
        SCOPED_TRACE(verb);
        e2e::SimHost host(fixture("whole_group_and_spare.json"));
        runJ(host, {"/c0/fall", verb}, 0);
        const json data = runJ(host, {"/c0", "show"}, 0)["Response Data"];
        std::vector<std::string> states;
        // States are collected in the order of the table, and a drive missing from it makes the
        // list shorter than three, so both a lost row and a changed order fail the comparison
        // below.
        for (const json& row : data["PD LIST"]) {
            const std::string slot = row["EID:Slt"];
            if (slot == "250:4" || slot == "250:5" || slot == "250:6")
                states.push_back(row["State"].get<std::string>());
        }
        const std::vector<std::string> imported = {"Onln", "Onln", "GHS"};
        const std::vector<std::string> deleted = {"UGood", "UGood", "UGood"};
        EXPECT_EQ(states, std::string(verb) == "import" ? imported : deleted);
    }
}

// A preview shows the groups as they will be and changes nothing.
TEST(ForeignOps, PreviewChangesNothing) {
    e2e::SimHost host(fixture("several_configs.json"));
    const json shown = runJ(host, {"/c0/fall", "show", "all"}, 0)["Response Data"];
    // Taken after a first run, so anything that run wrote is already included and a later
    // difference comes from the preview.
    const std::string state = host.stateText();
    const json preview = runJ(host, {"/c0/fall", "import", "preview"}, 0)["Response Data"];
    // Must stop the test when the table is missing: the object is const, and indexing a const json
    // object with an absent key is undefined behaviour.
    ASSERT_TRUE(preview.contains("FOREIGN PREVIEW")) << preview;
    EXPECT_EQ(preview["Total foreign Drive Groups"], 2);
    EXPECT_EQ(preview["Total Foreign PDs"], 5);
    EXPECT_FALSE(preview.contains("Total Locked Foreign PDs"));
    // The spare is expected after the rows of the groups, and with the state it would have once
    // imported.
    const json& last = preview["FOREIGN PREVIEW"].back();
    EXPECT_EQ(last["EID:Slot"], "250:10");
    EXPECT_EQ(last["State"], "GHS");
    EXPECT_TRUE(host.mailboxes(kImport).empty());
    EXPECT_EQ(host.stateText(), state);
    EXPECT_EQ(runJ(host, {"/c0/fall", "show", "all"}, 0)["Response Data"], shown);
}

// Keeps just the third configuration of the fixture, which holds a spare and no group. The preview
// must then still have its table, with one row, and report 0 groups instead of leaving the total
// out.
TEST(ForeignOps, PreviewOfSparesOnlyHasNoGroups) {
    const std::string onlySpare = variant("several_configs.json", [](json& doc) {
        json& list = doc["controllers"][0]["foreignConfigs"];
        // The new array is built from a copy of the element before it replaces the list, so
        // reading and overwriting the same list is fine. json::array is spelled out because braces
        // around a single value do not reliably make an array.
        list = json::array({list[2]});
    });
    e2e::SimHost host(onlySpare);
    const json data = runJ(host, {"/c0/fall", "import", "preview"}, 0)["Response Data"];
    ASSERT_EQ(data["FOREIGN PREVIEW"].size(), 1u) << data;
    EXPECT_EQ(data["FOREIGN PREVIEW"][0]["State"], "GHS");
    EXPECT_EQ(data["Total foreign Drive Groups"], 0);
}

// The key unlocks the locked configuration for the import; it reaches no
// output, transcript, state or debug log.
TEST(ForeignOps, TheKeyUnlocksTheImportAndIsNeverKept) {
    // The directory is made here and handed over through the environment, so that the transcript
    // and state can be read from it after the run.
    const std::string simDir = e2e::makeTempDir();
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = simDir;
    options.env["TOVRANE_SIM_SCENARIO"] = fixture("locked_needs_key.json");
    // Turns on the debug log. Without a log, the search for the key in the files would pass while
    // proving nothing, which is why the test also insists that one was written.
    options.files["tovraneconf.ini"] = "DEBUGLEVEL=4\n";
    const e2e::RunResult r =
        e2e::run({"/c0/fall", "import", std::string("securitykey=") + kForeignKey, "J"}, options);
    json block;
    FIRST_JSON_BLOCK(r, block);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(block["Command Status"]["Status"], "Success");
    EXPECT_EQ(block["Response Data"]["Total Foreign PDs"], 0);

    EXPECT_EQ(r.out.find(kForeignKey), std::string::npos);
    EXPECT_EQ(r.err.find(kForeignKey), std::string::npos);
    // With no files the loop below would check nothing and still pass.
    ASSERT_FALSE(r.files.empty());
    bool logged = false;
    for (const auto& file : r.files) {
        logged = logged || file.first.find(".log") != std::string::npos;
        EXPECT_EQ(file.second.find(kForeignKey), std::string::npos) << file.first;
    }
    EXPECT_TRUE(logged) << "the debug log was written";
    for (const char* file : {"/transcript.jsonl", "/state.json"})
        EXPECT_EQ(e2e::fileText(simDir + file).find(kForeignKey), std::string::npos) << file;

    // Confirms that the import really took place, so the missing key is not just the result of a
    // command that did nothing.
    const json state = json::parse(e2e::fileText(simDir + "/state.json"));
    EXPECT_FALSE(state["controllers"][0].contains("foreignConfigs"));
}

// Refused forms and failed changes: a non-zero exit, the text, and the host
// exactly as it was.
TEST(ForeignOps, RefusalsLeaveTheHostAsItWas) {
    // Only the capability word differs from the fixture. The same import that succeeds on the
    // unchanged fixture must now end with 255.
    const std::string noEnhancedImport = variant("whole_group_and_spare.json", [](json& doc) {
        doc["controllers"][0]["capabilities"]["adapterOperations"] = "0x55645FBF";
    });
    // A null fault means the refusal comes from the form, key or capability alone. With a fault,
    // the exit code follows the status: 3 gives exit 3, but 0x8100, whose low byte is 0, must give
    // 255, since an exit code cut down to that byte would look like success.
    struct Case {
        std::string scenario;
        std::vector<std::string> args;
        json fault;
        int exitCode;
        std::string description;
    } cases[] = {
        {fixture("locked_needs_key.json"), {"/c0/fall", "import"}, json(), 72,
         "Securitykey/Passphrase is not valid, authentication failed"},
        {fixture("locked_needs_key.json"), {"/c0/fall", "import", "securitykey=Not-The-Key"},
         json(), 72, "Securitykey/Passphrase is not valid, authentication failed"},
        {noEnhancedImport, {"/c0/fall", "import"}, json(), 255,
         "Couldn't read foreign configuration"},
        {fixture("whole_group_and_spare.json"), {"/c0/f0", "import"}, json(), 255,
         "Individual foreign configuration display not supported. Use /fall"},
        {fixture("whole_group_and_spare.json"), {"/c0/f0", "del"}, json(), 255,
         "Individual foreign configuration display not supported. Use /fall"},
        {fixture("whole_group_and_spare.json"), {"/c0/f0", "import", "preview"}, json(), 255,
         "Individual foreign configuration display not supported. Use /fall"},
        {fixture("whole_group_and_spare.json"), {"/c0/fall", "import"},
         {{"opcode", kImport}, {"status", "0x8100"}}, 255, "FW does not have Security key"},
        {fixture("whole_group_and_spare.json"), {"/c0/fall", "del"},
         {{"opcode", kClear}, {"status", 3}}, 3, "invalid arguments "},
        {fixture("whole_group_and_spare.json"), {"/c0/fall", "del"},
         {{"opcode", kClear}, {"status", "0x8100"}}, 255,
         "Could not delete entire foreign configuration"},
        {fixture("whole_group_and_spare.json"), {"/c0/fall", "import", "preview"},
         {{"opcode", "0x04060300"}, {"status", "0x8100"}}, 255,
         "Failed to read foreign configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.fault.dump());
        e2e::SimHost host(c.scenario);
        // Runs a harmless command first, so that the state text taken next already holds whatever
        // a run writes by itself.
        host.run({"/c0/fall", "show"});
        const std::string state = host.stateText();
        // Set after the first show, so that the fault is there for the command under test and does
        // not spoil the run that prepares the state.
        if (!c.fault.is_null())
            host.faults(json::array({c.fault}));
        const json b = runJ(host, c.args, c.exitCode);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], c.description);
        // A refusal still reports the total, unlike an unread configuration, which gives no
        // response data at all.
        EXPECT_TRUE(b["Response Data"].contains("Total Foreign PDs"));
        EXPECT_EQ(host.stateText(), state);
    }
}

// The configuration cannot be read (on its every sending; the snapshot the
// foreign commands take again after the scan asks what the first one read):
// the command stops before anything is changed.
TEST(ForeignOps, AnUnreadConfigurationChangesNothing) {
    // The first element names its type because the type of the whole list is deduced from it; the
    // others can then be plain braces.
    for (const std::vector<std::string>& verb : {std::vector<std::string>{"import", "preview"},
                                                 {"import"}, {"show", "all"}, {"del"}}) {
        SCOPED_TRACE(verb[0]);
        e2e::SimHost host(fixture("whole_group_and_spare.json"));
        host.run({"/c0/fall", "show"});
        const std::string state = host.stateText();
        host.faults(json::array({{{"opcode", "0x04010000"}, {"status", 3}}}));
        std::vector<std::string> args = {"/c0/fall"};
        args.insert(args.end(), verb.begin(), verb.end());
        // The injected status is 3, yet the exit code is 1: this failure has its own code and text
        // and does not pass the firmware status on, as a failed delete does.
        const json b = runJ(host, args, 1);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], "Incomplete configuration data received");
        EXPECT_FALSE(b.contains("Response Data"));
        EXPECT_EQ(host.stateText(), state);
    }
}

// On the built-in host there is nothing to act on, which counts as success with exit code 0. Both
// opcodes are looked for after each verb, so a delete that sent an import, or the reverse, would
// be noticed too.
TEST(ForeignOps, NothingForeignSendsNoChange) {
    for (const std::vector<std::string>& verb :
         {std::vector<std::string>{"del"}, {"import"}, {"import", "preview"}}) {
        SCOPED_TRACE(verb[0]);
        e2e::SimHost host;
        std::vector<std::string> args = {"/c0/fall"};
        args.insert(args.end(), verb.begin(), verb.end());
        const json b = runJ(host, args, 0);
        EXPECT_EQ(b["Command Status"]["Description"], "Couldn't find any foreign Configuration");
        EXPECT_EQ(b["Response Data"], json({{"Total Foreign PDs", 0}}));
        EXPECT_TRUE(host.mailboxes(kImport).empty());
        EXPECT_TRUE(host.mailboxes(kClear).empty());
    }
}
