// Starting, pausing, resuming and stopping the background operations of
// virtual drives against simulated hosts: each operation followed under
// libfaketime through its progress to its end, a migration that reshapes the
// disk group, and the refusals a controller or the tool answers, each leaving
// the host as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using e2e::SimHost;
using nlohmann::json;

// Request code that starts a reconstruction on the controller. The migration tests count its
// mailboxes on the simulated host: an empty list shows that the tool refused a migration by
// itself, before it sent anything.
constexpr const char* kReconsStart = "0x03070100";

// Gives the path of a scenario under the directory that the build passes in TOVRANE_FIXTURES.
// Callers test for "" first and skip this call, because an empty name would give the path of a
// file called ".json", not the built-in host.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/vdops/" + name + ".json";
}

// Parses the output of a run with J and returns the block of its first controller. The commands in
// these tests address one controller at a time, so the first block is the one they mean. A parse
// failure is recorded as a test failure but does not stop the caller.
json blockOf(const e2e::RunResult& r) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    // The order of the three tests matters: after a failed parse the document may not be an
    // object, and looking up a key in another JSON type throws. An empty list is caught last,
    // before its first element is taken.
    if (doc.is_object() && doc.contains("Controllers") && !doc["Controllers"].empty())
        return doc["Controllers"][0];
    // An empty object takes the place of an absent block, so the caller's first lookup by key
    // still meets an object.
    return json::object();
}

// Gives a command as one line for test traces and golden headings: {"/c0/v1", "show", "init"}
// becomes "/c0/v1 show init". The space goes before a word once the text has content, so none
// leads or trails.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// One command of a sequence at a stopped host clock, with the exit code it
// must end with.
struct Step {
    // Time on the host's clock at which the command runs. The tables list their steps in rising
    // time, with equal times allowed, because the state that one step leaves is what the next step
    // works on.
    const char* when;
    std::vector<std::string> args;
    // The exit code is not part of the golden text, so this field is the place where a step's
    // outcome code is pinned down.
    int exitCode;
};

// Runs the steps on one host and gives their payloads, each headed by its
// moment and command.
std::string follow(const SimHost& host, const std::vector<Step>& steps) {
    std::string text;
    for (const Step& s : steps) {
        // Names the command in a failure message. Many steps go through the same lines below, so a
        // line number alone would not tell which one failed.
        SCOPED_TRACE(joined(s.args));
        // The same host serves the whole sequence, and this is what makes a start visible to a
        // later show. With a new host per step no operation would ever be seen in progress.
        const e2e::RunResult r = host.run(s.args, s.when);
        EXPECT_XML_OK(r);
        // J counts as the JSON switch when it is the last argument, so a step needs at least one
        // argument. The document is parsed just to prove that the output is one valid JSON value;
        // its content is compared as text in the golden file.
        if (s.args.back() == "J") {
            json doc;
            EXPECT_ONE_JSON(r, doc);
        }
        // An expectation and not an assertion: after a wrong exit code the remaining steps still
        // run, and the golden comparison then shows the whole sequence.
        EXPECT_EQ(r.exitCode, s.exitCode) << r.out;
        // The heading is built from the moment and the command, as in "== 2025-01-06 10:00:00
        // /c0/v1 start init J". The output passes through hostIndependentPayload first, so that
        // the golden file can be compared on different machines.
        text += std::string("== ") + s.when + " " + joined(s.args) + "\n" +
                e2e::hostIndependentPayload(r.out);
    }
    return text;
}

struct FollowCase {
    // Bare name of the expected file: "cc" is compared with vdops/cc.txt. Two cases must not share
    // a name, or they would be held against the same text.
    const char* golden;
    const char* scenario;  // "" for the built-in host
    std::vector<Step> steps;
};

// Runs each case on its own host and compares the collected text of all its steps with one golden
// file. A difference in one case does not keep the next from running.
void checkFollowed(const std::vector<FollowCase>& cases) {
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.golden);
        // The first character decides: it is the terminating zero for "", and then the host gets
        // an empty path. A new host per case also means that an operation left running by one case
        // cannot disturb the next.
        SimHost host(*c.scenario ? fixture(c.scenario) : "");
        EXPECT_GOLDEN(std::string("vdops/") + c.golden + ".txt", follow(host, c.steps));
    }
}

// Every start form, then its progress until it is over and the drive as the
// operation left it; the start's own result in text and with J.
TEST(VdOps, StartedOperationsRunToCompletion) {
    // The times sit around the end of each run. The check starts at 10:00:00, is shown halfway at
    // 10:45:00 and again at 11:30:01, one second after 90 minutes. The erase is followed in the
    // same way over two hours, and the second erase starts at 12:00:01, which also shows that a
    // finished erase no longer blocks a new one. The JBOD case needs the "refusals" scenario,
    // since the built-in host has no JBOD volume.
    checkFollowed({
        {"init_fast",
         "",
         {{"2025-01-06 10:00:00", {"/c0/v1", "start", "init", "J"}, 0},
          {"2025-01-06 10:00:01", {"/c0/v1", "show", "init"}, 0},
          {"2025-01-06 10:00:03", {"/c0/v1", "show", "init"}, 0}}},
        {"init_full",
         "",
         {{"2025-01-06 10:00:00", {"/c0/v1", "start", "init", "full"}, 0},
          {"2025-01-06 10:00:00", {"/c0/v1", "show", "init"}, 0},
          {"2025-01-06 10:20:00", {"/c0/v1", "show", "init", "J"}, 0},
          {"2025-01-06 10:20:00", {"/c0/v1", "show"}, 0},
          {"2025-01-06 11:00:01", {"/c0/v1", "show", "init"}, 0},
          {"2025-01-06 11:00:01", {"/c0/v1", "show"}, 0}}},
        {"cc",
         "",
         {{"2025-01-06 10:00:00", {"/c0/vall", "start", "cc", "J"}, 0},
          {"2025-01-06 10:45:00", {"/c0/vall", "show", "cc"}, 0},
          {"2025-01-06 11:30:01", {"/c0/vall", "show", "cc"}, 0}}},
        {"erase",
         "",
         {{"2025-01-06 10:00:00", {"/c0/v1", "start", "erase", "normal", "J"}, 0},
          {"2025-01-06 11:00:00", {"/c0/v1", "show", "erase"}, 0},
          {"2025-01-06 12:00:01", {"/c0/v1", "show", "erase"}, 0},
          {"2025-01-06 12:00:01", {"/c0/v1", "start", "erase", "simple", "patterna=11110000"}, 0},
          {"2025-01-06 12:30:00", {"/c0/v1", "show", "erase"}, 0}}},
        {"jbod_init",
         "refusals",
         {{"2025-01-06 10:00:00", {"/c0/jbod5", "start", "init", "full", "J"}, 0},
          {"2025-01-06 10:30:00", {"/c0/jbod5", "show", "init"}, 0},
          {"2025-01-06 11:00:01", {"/c0/jbod5", "show", "init"}, 0}}},
    });
}

// Pausing holds the progress where it stands; resuming goes on from there;
// stopping ends the operation at once.
TEST(VdOps, PausedResumedAndStopped) {
    // In the check's case 45 minutes pass before the pause and 22 minutes 30 seconds after the
    // resume, so 67 minutes 30 seconds of work are done at 11:52:30. Counted without the pause it
    // would be 112 minutes 30 seconds, past the 90 minutes after which the completion test looks
    // for the end. The background initialisation has no start step because the scenario has it
    // running on v4 already. Each sequence ends with a look one second after the stop.
    checkFollowed({
        {"cc_paused_resumed_stopped",
         "",
         {{"2025-01-06 10:00:00", {"/c0/v0", "start", "cc"}, 0},
          {"2025-01-06 10:45:00", {"/c0/v0", "pause", "cc", "J"}, 0},
          {"2025-01-06 11:30:00", {"/c0/v0", "show", "cc"}, 0},
          {"2025-01-06 11:30:00", {"/c0/v0", "resume", "cc", "J"}, 0},
          {"2025-01-06 11:52:30", {"/c0/v0", "show", "cc"}, 0},
          {"2025-01-06 11:52:30", {"/c0/v0", "stop", "cc", "J"}, 0},
          {"2025-01-06 11:52:31", {"/c0/v0", "show", "cc"}, 0}}},
        {"bgi_paused_resumed_stopped",
         "refusals",
         {{"2025-01-06 10:30:00", {"/c0/v4", "show", "bgi"}, 0},
          {"2025-01-06 10:30:00", {"/c0/v4", "pause", "bgi"}, 0},
          {"2025-01-06 11:30:00", {"/c0/v4", "show", "bgi"}, 0},
          {"2025-01-06 11:30:00", {"/c0/v4", "resume", "bgi"}, 0},
          {"2025-01-06 12:00:00", {"/c0/v4", "show", "bgi"}, 0},
          {"2025-01-06 12:00:00", {"/c0/v4", "stop", "bgi"}, 0},
          {"2025-01-06 12:00:01", {"/c0/v4", "show", "bgi"}, 0},
          {"2025-01-06 12:00:01", {"/c0/v4", "show"}, 0}}},
        {"init_and_erase_stopped",
         "",
         {{"2025-01-06 10:00:00", {"/c0/v0", "start", "init", "full"}, 0},
          {"2025-01-06 10:00:00", {"/c0/v1", "start", "erase"}, 0},
          {"2025-01-06 10:10:00", {"/c0/v0", "stop", "init"}, 0},
          {"2025-01-06 10:10:00", {"/c0/v1", "stop", "erase", "J"}, 0},
          {"2025-01-06 10:10:01", {"/c0/vall", "show", "init"}, 0},
          {"2025-01-06 10:10:01", {"/c0/vall", "show", "erase"}, 0}}},
        {"jbod_erase_stopped",
         "refusals",
         {{"2025-01-06 10:00:00", {"/c0/jbodall", "start", "erase"}, 0},
          {"2025-01-06 10:30:00", {"/c0/jbod5", "show", "erase"}, 0},
          {"2025-01-06 10:30:00", {"/c0/jbodall", "stop", "erase"}, 0},
          {"2025-01-06 10:30:01", {"/c0/jbod5", "show", "erase"}, 0}}},
    });
}

// A migration adding a drive and one changing only the level: the disk
// group takes the new drives, level and size once the run is over.
TEST(VdOps, MigrationReshapesTheDiskGroup) {
    {
        // Each block has a host of its own, because a migration changes the disk group for good
        // and the second block must start from the original layout.
        SCOPED_TRACE("RAID 5 grown by a drive");
        SimHost host;
        EXPECT_GOLDEN(
            "vdops/migrate_add.txt",
            follow(host,
                   {{"2025-01-06 10:00:00",
                     {"/c0/v0", "start", "migrate", "type=r5", "option=add", "drives=252:11", "J"},
                     0},
                    {"2025-01-06 10:00:00", {"/c0/v0", "show", "migrate"}, 0},
                    {"2025-01-06 11:30:00", {"/c0/v0", "show", "migrate"}, 0},
                    {"2025-01-06 13:00:01", {"/c0/v0", "show", "migrate"}, 0},
                    {"2025-01-06 13:00:01", {"/c0/v0", "show"}, 0}}));
        // Read after the last step, at 13:00:01, when the three hours of the run are over. The
        // report and the stored state are checked separately, so a correct report over a wrong
        // state would be noticed.
        const json group = host.state()["controllers"][0]["diskGroups"][0];
        EXPECT_EQ(group["raid"], "5");
        // One span with five drives. The drive named 252:11 in the command has no 11 here, so the
        // members of a span are not slot numbers and must not be compared with the numbers after
        // the colon.
        EXPECT_EQ(group["spans"], json::parse("[[8, 9, 12, 13, 20]]"));
        // The same moment as the last step, so this report describes the finished migration and
        // not another stage of it.
        auto all = host.run({"/c0/v0", "show", "all", "J"}, "2025-01-06 13:00:01");
        const json data = blockOf(all)["Response Data"];
        EXPECT_EQ(data["PDs for VD 0"].size(), 5u) << all.out;
        // RAID 5 gives up the capacity of one drive to parity, so five drives hold the data of
        // four: 29.105 TB is four times about 7.276 TB.
        EXPECT_EQ(data["/c0/v0"][0]["Size"], "29.105 TB") << all.out;
    }
    {
        // Neither option= nor drives= is given, so the members stay and the level alone changes.
        // The level is written raid0 here and r5 above, so both spellings are covered.
        SCOPED_TRACE("RAID 1 turned into RAID 0");
        SimHost host;
        EXPECT_GOLDEN(
            "vdops/migrate_level.txt",
            follow(host, {{"2025-01-06 10:00:00", {"/c0/v1", "start", "migrate", "type=raid0"}, 0},
                          {"2025-01-06 13:00:01", {"/c0/v1", "show"}, 0}}));
        // Index 1 is the group behind v1. The level is kept as a string, so the comparison is with
        // "0" and not with the number.
        EXPECT_EQ(host.state()["controllers"][0]["diskGroups"][1]["raid"], "0");
    }
}

// A refusal: after the setup commands, the command (at 10:30:00 on the
// host's clock) ends with its exit code, its description and its rows, and
// the host is as it was before it.
struct Refusal {
    // Shown as the trace of the case, so it should say which condition causes the refusal.
    const char* name;
    const char* scenario;  // "" for the built-in host
    // Commands run at 10:00:00 before the snapshot of the state. Each must succeed, since a failed
    // setup would leave the case testing some other refusal.
    std::vector<std::vector<std::string>> setup;
    // Written without J. The loop runs the command once with J added and once as it stands, and
    // expects the same exit code from both.
    std::vector<std::string> args;
    int exitCode;
    // Compared exactly. "None" is the literal text found in the block when the reasons are given
    // in the rows; a command refused as a whole has its reason here instead.
    const char* description;
    json rows;                   // the detailed status; null when there is none
    // Decides how many reconstruction requests are expected: one when true, none when false. The
    // default suits the cases that the tool turns down itself.
    bool askedFirmware = false;  // the firmware itself refused the request
};

TEST(VdOps, RefusalsLeaveTheHostAsItWas) {
    // Half an hour after the setup. A full initialisation or an erase started at 10:00:00 is still
    // under way then, as the cases about a running operation need.
    const char* when = "2025-01-06 10:30:00";
    // Exit code 1 goes with refusals judged drive by drive, where each row has ErrCd 255. Exit
    // code 255 goes with a command refused as a whole, mostly with a description and no rows. The
    // firmware's refusal passes its own status on, so 2 is both ErrCd and exit code. Rows follow
    // the drive number and not the command: /c0/v3,1 reports 1 and then 3. Resuming on v7 gives
    // the same answer as pausing on v0, so the controller's ability is judged before the number.
    const Refusal cases[] = {
        {"an operation already runs",
         "",
         {{"/c0/v0", "start", "init", "full"}},
         {"/c0/v0", "start", "cc"},
         1,
         "None",
         json::parse(R"([{"VD": 0, "Operation": "CC", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Start CC not possible"}])")},
        {"an erase already runs",
         "",
         {{"/c0/v1", "start", "erase"}},
         {"/c0/v1", "start", "erase", "thorough"},
         1,
         "None",
         json::parse(R"([{"VD": 1, "Operation": "ERASE", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Erase in progress"}])")},
        {"the virtual drive is degraded",
         "refusals",
         {},
         {"/c0/v1", "start", "init"},
         1,
         "None",
         json::parse(R"([{"VD": 1, "Operation": "INIT", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Start FGI not possible"}])")},
        {"a check of a RAID 0 and of a degraded drive",
         "refusals",
         {},
         {"/c0/v3,1", "start", "cc"},
         1,
         "None",
         json::parse(R"([{"VD": 1, "Operation": "CC", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Start CC not possible"},
                         {"VD": 3, "Operation": "CC", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Start CC not possible"}])")},
        {"the controller cannot pause",
         "no_background_controls",
         {},
         {"/c0/v0", "pause", "cc"},
         255,
         "Not supported by FW",
         json()},
        {"the controller cannot resume, whatever the number",
         "no_background_controls",
         {},
         {"/c0/v7", "resume", "bgi"},
         255,
         "Not supported by FW",
         json()},
        {"the controller cannot reconstruct",
         "no_background_controls",
         {{"/c0/v0", "stop", "cc"}},
         {"/c0/v0", "start", "migrate", "type=r0"},
         2,
         "None",
         json::parse(R"([{"VD": 0, "Operation": "Migrate", "Status": "Failed", "ErrCd": 2,
                          "ErrMsg": "command invalid "}])"),
         true},
        {"a check of a drive never initialised without force",
         "refusals",
         {},
         {"/c0/v2", "start", "cc"},
         1,
         "None",
         json::parse(R"([{"VD": 2, "Operation": "CC", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "VD not Initialized"}])")},
        {"an init of a drive with an OS partition without force",
         "refusals",
         {},
         {"/c0/v0", "start", "init", "full"},
         1,
         "None",
         json::parse(R"([{"VD": 0, "Operation": "INIT", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "VD has OS/FS, use 'force' option"}])")},
        {"an erase of a drive with an OS partition without force",
         "refusals",
         {},
         {"/c0/v0", "start", "erase"},
         1,
         "None",
         json::parse(R"([{"VD": 0, "Operation": "ERASE", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "VD has OS/FS, use 'force' option"}])")},
        {"an erase mode the controller has not",
         "refusals",
         {},
         {"/c0/v2", "start", "erase", "threepass"},
         1,
         "None",
         json::parse(R"([{"VD": 2, "Operation": "ERASE", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Invalid Erase option"}])")},
        {"an erase pattern of nine digits",
         "refusals",
         {},
         {"/c0/v2", "start", "erase", "normal", "patterna=111100001"},
         1,
         "None",
         json::parse(R"([{"VD": 2, "Operation": "ERASE", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Erase pattern exceeds 8 bits"}])")},
        {"stopping what does not run",
         "refusals",
         {},
         {"/c0/vall", "stop", "init"},
         1,
         "None",
         json::parse(R"([
             {"VD": 0, "Operation": "INIT", "Status": "Failed", "ErrCd": 255, "ErrMsg": "Init not in progress"},
             {"VD": 1, "Operation": "INIT", "Status": "Failed", "ErrCd": 255, "ErrMsg": "Init not in progress"},
             {"VD": 2, "Operation": "INIT", "Status": "Failed", "ErrCd": 255, "ErrMsg": "Init not in progress"},
             {"VD": 3, "Operation": "INIT", "Status": "Failed", "ErrCd": 255, "ErrMsg": "Init not in progress"},
             {"VD": 4, "Operation": "INIT", "Status": "Failed", "ErrCd": 255, "ErrMsg": "Init not in progress"}])")},
        {"stopping a check while a background initialisation runs",
         "refusals",
         {},
         {"/c0/v4", "stop", "cc"},
         1,
         "None",
         json::parse(R"([{"VD": 4, "Operation": "CC", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "CC not in progress"}])")},
        {"pausing what cannot be paused",
         "refusals",
         {},
         {"/c0/v3", "pause", "bgi"},
         1,
         "None",
         json::parse(R"([{"VD": 3, "Operation": "BGI", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Pause BGI not possible"}])")},
        {"resuming what is not paused",
         "refusals",
         {},
         {"/c0/v4", "resume", "bgi"},
         1,
         "None",
         json::parse(R"([{"VD": 4, "Operation": "BGI", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Resume BGI not possible"}])")},
        // A migration takes one drive: several are refused whole, before
        // any of them is judged.
        {"a migration of every drive",
         "refusals",
         {{"/c0/v0", "start", "init", "full", "force"}},
         {"/c0/vall", "start", "migrate", "type=r5"},
         255,
         "Multiple VD's specified",
         json()},
        {"a migration adding a drive of another block size",
         "refusals",
         {},
         {"/c0/v2", "start", "migrate", "type=r5", "option=add", "drives=250:14"},
         255,
         "Migrate operation failed due to block size mismatch.",
         json()},
        {"a migration removing a drive that is not there",
         "refusals",
         {},
         {"/c0/v2", "start", "migrate", "type=r0", "option=remove", "drives=9"},
         255,
         "None",
         json::parse(R"([{"Drive": "/c0/s9", "Status": "Failure", "ErrCd": 255,
                          "ErrMsg": "Failed to access Physical Device"}])")},
        {"a migration naming more drives than the request holds",
         "refusals",
         {},
         {"/c0/v2", "start", "migrate", "type=r5", "option=add", "drives=250:0-39"},
         255,
         "Migrate operation failed: more than 32 drives given.",
         json()},
        {"a JBOD number that names an ordinary drive",
         "refusals",
         {},
         {"/c0/jbod2", "start", "init"},
         1,
         "None",
         json::parse(R"([{"JBOD": 2, "Operation": "-", "Status": "Failed", "ErrCd": 255,
                          "ErrMsg": "Invalid JBOD number"}])")},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(*c.scenario ? fixture(c.scenario) : "");
        // A plain show runs even where there is no setup, so the snapshot is not taken of a host
        // that no command has touched. The assertions here and below end the whole test when they
        // fail, not just the current case.
        ASSERT_EQ(host.run({"/c0/vall", "show"}, "2025-01-06 10:00:00").exitCode, 0);
        for (const auto& setup : c.setup)
            ASSERT_EQ(host.run(setup, "2025-01-06 10:00:00").exitCode, 0) << joined(setup);
        // Taken after the setup, so an operation that the setup started belongs to the state that
        // must survive the refusal.
        const std::string before = host.stateText();
        // A copy, because the table entry is constant and its arguments are needed again without J
        // for the text run.
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args, when);
        const json status = blockOf(r)["Command Status"];
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(status["Status"], "Failure") << r.out;
        EXPECT_EQ(status["Description"], c.description) << r.out;
        // A default json() is null and means that the block must not have the key at all. An empty
        // list of rows would be a different answer and would fail here.
        if (c.rows.is_null())
            EXPECT_FALSE(status.contains("Detailed Status")) << r.out;
        else
            EXPECT_EQ(status["Detailed Status"], c.rows) << r.out;
        // The snapshot was taken when the clock stood at 10:00:00 and the command ran at 10:30:00.
        // A refused command must therefore not write back even the progress that a running
        // operation made in between.
        EXPECT_EQ(host.stateText(), before);
        // What the tool refuses itself reaches no reconstruction request.
        EXPECT_EQ(host.mailboxes(kReconsStart).size(), c.askedFirmware ? 1u : 0u);
        // The same refusal in text.
        const e2e::RunResult text = host.run(c.args, when);
        // The text run has to follow the count of reconstruction requests above. In the case that
        // the firmware refuses, it asks a second time, and the expected count of one would no
        // longer hold.
        EXPECT_XML_OK(text);
        EXPECT_EQ(text.exitCode, c.exitCode) << text.out;
        EXPECT_NE(text.out.find("Status = Failure"), std::string::npos) << text.out;
        // Compared with the same snapshot as before, so the state must have survived both refusals
        // in a row.
        EXPECT_EQ(host.stateText(), before);
    }
}

// The text form of a few refusals, byte for byte.
TEST(VdOps, RefusalTexts) {
    // All four commands run on one host at the same moment. That works because refusals leave no
    // trace, so none of them changes what the next one meets. The first names its drives out of
    // order and adds a number, 9, while the second gives the level as a bare r5.
    SimHost host(fixture("refusals"));
    EXPECT_GOLDEN(
        "vdops/refusals.txt",
        follow(host, {{"2025-01-06 10:30:00", {"/c0/v3,1,0,9", "start", "cc"}, 1},
                      {"2025-01-06 10:30:00", {"/c0/vall", "start", "migrate", "r5"}, 255},
                      {"2025-01-06 10:30:00", {"/c0/jbod5,0", "stop", "erase"}, 1},
                      {"2025-01-06 10:30:00", {"/c0/v4", "stop", "init"}, 1}}));
}

// The drives named are handled in ascending number, and one drive's failure
// at the firmware never keeps the others from starting.
TEST(VdOps, OneDrivesFailureLeavesTheOthersStarted) {
    SimHost host;
    // Makes the first initialisation request alone fail. With 0x8100 the failure arises after the
    // request is sent, so the tool cannot foresee it and has already begun to act.
    host.faults(json::parse(R"([{"opcode": "0x03060100", "call": 1, "status": "0x8100"}])"));
    // The numbers are given as 1,0. The failure must still land on VD 0, which shows that the list
    // is sorted before the first request goes out.
    const e2e::RunResult r = host.run({"/c0/v1,0", "start", "init", "J"}, "2025-01-06 10:00:00");
    const json status = blockOf(r)["Command Status"];
    // One success does not outweigh one failure: the exit code is 1 and the block's status is
    // Failure, although VD 1 has started.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(status["Status"], "Failure");
    // ErrCd has the whole firmware status in decimal: 0x8100 is 33024. The tool's own refusals
    // would show 255 here.
    EXPECT_EQ(status["Detailed Status"], json::parse(R"([
        {"VD": 0, "Operation": "INIT", "Status": "Failed", "ErrCd": 33024, "ErrMsg": "Failed to start Init"},
        {"VD": 1, "Operation": "INIT", "Status": "Success", "ErrCd": 0, "ErrMsg": "-"}])"))
        << r.out;
    // The first request carried VD 0, the second VD 1 (each of sequence 1).
    EXPECT_EQ(host.mailboxes("0x03060100"),
              (std::vector<std::string>{"000001000000000000000000", "010001000000000000000000"}));
}

// A refusal that what was read foretells for one drive, or a number that
// names no drive, refuses the command before the first drive is acted on:
// no request of the operation is sent and the host is as it was.
TEST(VdOps, AForetoldRefusalStartsAndStopsNothing) {
    struct Case {
        std::vector<std::string> args;
        // Differs by case, because starting an initialisation, starting a check and stopping a
        // check are separate requests.
        const char* opcode;  // the operation's request, never sent
        std::vector<std::string> rows;  // "<vd> <message>"
        // True for most entries, so they omit it. The two entries with false need a host where the
        // invalid number is the one reason to refuse.
        bool ccRunningOnV0 = true;      // v0's check started first
    };
    // The message for a drive that could have been handled but was held back because of another
    // one in the same command.
    const std::string refused = "Not changed: another virtual drive is refused.";
    // Each entry mixes a drive that could be acted on with one that could not. In "/c0/v0,7 start
    // init force" the number 7 names no drive, so drive 0 is held back with the shared message.
    // Even force does not lift this. The pairs with vall and with listed numbers show that both
    // ways of naming drives follow the same rule.
    const Case cases[] = {
        {{"/c0/v0,7", "start", "init", "force"}, "0x03060100",
         {"0 " + refused, "7 Invalid VD number"}, false},
        {{"/c0/v1,0,7", "start", "cc"}, "0x03050100",
         {"0 " + refused, "1 " + refused, "7 Invalid VD number"}, false},
        // v0's running check is why neither starts on v0.
        {{"/c0/vall", "start", "init", "force"}, "0x03060100",
         {"0 Start FGI not possible", "1 " + refused}},
        {{"/c0/v1,0", "start", "cc"}, "0x03050100",
         {"0 Start CC not possible", "1 " + refused}},
        // Only v0's check runs: stopping it beside v1 stops nothing.
        {{"/c0/v0,1", "stop", "cc"}, "0x03050200", {"0 " + refused, "1 CC not in progress"}},
        {{"/c0/vall", "stop", "cc"}, "0x03050200", {"0 " + refused, "1 CC not in progress"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        SimHost host;
        const char* when = "2025-01-06 10:00:00";
        // Either branch runs one command before the snapshot, so the state compared later is one
        // that a command has already passed through.
        if (c.ccRunningOnV0)
            ASSERT_EQ(host.run({"/c0/v0", "start", "cc"}, when).exitCode, 0);
        else
            ASSERT_EQ(host.run({"/c0", "show"}, when).exitCode, 0);
        const std::string before = host.stateText();
        // Counted and not assumed to be zero: where the case tries to start a check, the setup has
        // already sent that same request for v0.
        const size_t sentBefore = host.mailboxes(c.opcode).size();
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args, when);
        // The exact code is left open here; what matters is that a command refused in part does
        // not report success.
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Status"], "Failure");
        // Rows are reduced to number and message, as in "7 Invalid VD number". A missing number
        // would read -1 and so fail the comparison instead of passing unnoticed.
        std::vector<std::string> rows;
        for (const json& row : status["Detailed Status"])
            rows.push_back(std::to_string(row.value("VD", -1)) + " " + row.value("ErrMsg", ""));
        EXPECT_EQ(rows, c.rows) << r.out;
        // The count must not have moved. One extra request would mean that a drive was acted on
        // before the others had been judged.
        EXPECT_EQ(host.mailboxes(c.opcode).size(), sentBefore);
        EXPECT_EQ(host.stateText(), before);
    }
}

TEST(VdOps, ForcedAndPatternedStartsReachTheFirmware) {
    // The scenario in which these same commands are refused without force: v0 has an OS partition
    // and v2 was never initialised. That they succeed here is therefore due to force.
    SimHost host(fixture("refusals"));
    auto init = host.run({"/c0/v0", "start", "init", "force"}, "2025-01-06 10:30:00");
    EXPECT_XML_OK(init);
    EXPECT_EQ(init.exitCode, 0) << init.out;
    auto cc = host.run({"/c0/v2", "start", "cc", "force"}, "2025-01-06 10:30:00");
    EXPECT_EQ(cc.exitCode, 0) << cc.out;
    // The pattern is given as eight binary digits: 11110000 is 0xF0, the sixth byte of the request
    // below. Nine digits are refused as more than 8 bits.
    auto erase = host.run({"/c0/v3", "start", "erase", "simple", "patterna=11110000"},
                          "2025-01-06 10:30:00");
    EXPECT_EQ(erase.exitCode, 0) << erase.out;
    // VD 3 of sequence 1; type 0, pattern A 0xF0, pattern B the default 0x55.
    EXPECT_EQ(host.mailboxes("0x03130100"), (std::vector<std::string>{"03000100"
                                                                      "00f05500"
                                                                      "00000000"}));
    // Force leaves no mark in the request. These are the same bytes that an initialisation of VD 0
    // sends without it, so the word settles a check in the tool and is not passed on to the
    // firmware.
    EXPECT_EQ(host.mailboxes("0x03060100"), (std::vector<std::string>{"000001000000000000000000"}));
}

// A background initialisation is paused, resumed and stopped with the
// consistency check's requests.
TEST(VdOps, BackgroundInitialisationTakesTheChecksRequests) {
    SimHost host(fixture("refusals"));
    // The order is part of the test: resume is refused unless the operation is paused, and after
    // stop there would be nothing left to pause. The host is shared for that reason.
    for (const char* verb : {"pause", "resume", "stop"}) {
        auto r = host.run({"/c0/v4", verb, "bgi"}, "2025-01-06 10:30:00");
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
    // Pause and resume use one request and differ in the fifth byte: 00 pauses and 01 resumes. The
    // bytes before it name VD 4 and its sequence 1. The list is in the order sent, so it also
    // proves that pause came first.
    EXPECT_EQ(host.mailboxes("0x03120200"),
              (std::vector<std::string>{"040001000000000000000000", "040001000100000000000000"}));
    // Stopping has a request of its own, the one that "stop cc" sends too.
    EXPECT_EQ(host.mailboxes("0x03050200"), (std::vector<std::string>{"040001000000000000000000"}));
}

// Every drives= list of a migration counts; what one request cannot carry is
// refused before anything is sent.
TEST(VdOps, MigrationDriveLists) {
    {
        // Guards against the second drives= list replacing the first: with one of them lost, the
        // group would end up with four drives instead of five.
        SCOPED_TRACE("two lists, both drives added");
        SimHost host(fixture("refusals"));
        auto r = host.run({"/c0/v2", "start", "migrate", "type=r5", "option=add", "drives=250:15",
                           "drives=250:16"},
                          "2025-01-06 10:30:00");
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // Three hours and one second after the start, so the run is over when the state is read
        // below.
        auto done = host.run({"/c0/v2", "show", "migrate"}, "2025-01-06 13:30:01");
        EXPECT_EQ(done.exitCode, 0) << done.out;
        // Group 2 belongs to v2. Its drives 5, 6 and 7 stay in front, and 15 and 16 follow in the
        // order in which they were given.
        EXPECT_EQ(host.state()["controllers"][0]["diskGroups"][2]["spans"],
                  json::parse("[[5, 6, 7, 15, 16]]"));
    }
    {
        // Nine lists of one drive each name nine drives, far below the limit of 32 drives, so it
        // is the number of lists that causes this refusal.
        SCOPED_TRACE("nine lists");
        SimHost host(fixture("refusals"));
        std::vector<std::string> args = {"/c0/v2", "start", "migrate", "type=r5", "option=add"};
        for (int slot = 0; slot < 9; ++slot)
            args.push_back("drives=250:" + std::to_string(slot));
        args.push_back("J");
        auto r = host.run(args, "2025-01-06 10:30:00");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(blockOf(r)["Command Status"]["Description"],
                  "Migrate operation failed: more than 8 drive lists given.");
        // The limit is judged before the request is built, so not even the first eight lists reach
        // the controller.
        EXPECT_TRUE(host.mailboxes(kReconsStart).empty());
    }
}

// The drive count unreadable: the block is printed at once and the run
// fails, whatever the low byte of the status.
TEST(VdOps, DriveCountUnreadable) {
    struct Case {
        std::vector<std::string> args;
        // Kept as text because it is pasted between quotes into the fault's JSON below. Both
        // "0x8100" and "3" are accepted in that form.
        const char* status;
        const char* description;
    } const cases[] = {
        {{"/c0/vall", "start", "init", "J"}, "0x8100", "Start Operation failed"},
        {{"/c0/v0", "stop", "cc", "J"}, "3", "invalid arguments "},
        {{"/c0/v0", "pause", "cc", "J"}, "0x8100", "Pause Operation failed"},
        {{"/c0/v0", "resume", "cc", "J"}, "0x8100", "Resume Operation failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        SimHost host;
        // The failing request is the one that reads the drive count. It comes before the operation
        // itself, so there are no drives to report on and the reason appears as the block's
        // description.
        host.faults(json::parse(std::string(R"([{"opcode": "0x03010000", "status": ")") + c.status +
                                "\"}]"));
        const e2e::RunResult r = host.run(c.args);
        const json status = blockOf(r)["Command Status"];
        // 0x8100 has a low byte of 0. Used directly as an exit code it would be cut to eight bits
        // and read as success, so 255 is expected for both kinds of status.
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(status["Status"], "Failure");
        // The wording depends on the status: 3 gives the firmware's own text, including its
        // trailing space, while 0x8100 gives a text named after the verb.
        EXPECT_EQ(status["Description"], c.description);
    }
}

TEST(VdOps, NothingToDo) {
    // A command for all drives that finds none is a success and not a refusal. Start, stop, resume
    // and the JBOD form are all tried, since each has to notice the empty list.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* description;
    } const cases[] = {
        {"no virtual drive", {"/c1/vall", "start", "init", "J"}, "No VD's have been configured."},
        {"no JBOD volume",
         {"/c0/jbodall", "start", "erase", "normal", "J"},
         "No JBODs have been configured"},
        {"no virtual drive to stop",
         {"/c1/vall", "stop", "cc", "J"},
         "No VD's have been configured."},
        {"no virtual drive to resume",
         {"/c1/vall", "resume", "cc", "J"},
         "No VD's have been configured."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host;
        const e2e::RunResult r = host.run(c.args);
        const json status = blockOf(r)["Command Status"];
        // Exit code 0 separates this case from a number that names no drive, which ends in
        // failure.
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(status["Status"], "Success");
        EXPECT_EQ(status["Description"], c.description);
    }
}

// The OEM wording: the migration and reconstruction words, the OEM object
// word in pause's texts where resume keeps its own, the legend of a failure.
TEST(VdOps, OemWording) {
    // The five commands share a host and a moment. The migration started on v1 is therefore in
    // place while the other four, which must fail, are answered. The J forms and the plain ones
    // are mixed so that the wording is compared in both outputs.
    SimHost host(fixture("oem_code_3"));
    EXPECT_GOLDEN(
        "vdops/oem.txt",
        follow(host, {{"2025-01-06 10:00:00", {"/c0/v1", "start", "migrate", "r0", "J"}, 0},
                      {"2025-01-06 10:00:00",
                       {"/c0/v0", "start", "migrate", "r5", "option=add", "drives=250:9"},
                       255},
                      {"2025-01-06 10:00:00",
                       {"/c0/v0", "start", "migrate", "r5", "option=add", "drives=250:5"},
                       255},
                      {"2025-01-06 10:00:00", {"/c0/v5", "pause", "cc", "J"}, 1},
                      {"2025-01-06 10:00:00", {"/c0/v5", "resume", "cc", "J"}, 1},
                      {"2025-01-06 10:00:00", {"/c0/v0", "stop", "cc"}, 1}}));
}

}  // namespace
