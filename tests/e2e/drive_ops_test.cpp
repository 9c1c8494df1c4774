// Drive operations against the simulated host: each operation started and
// followed under libfaketime with the progress forms to its end, stopped,
// paused and resumed where the drive allows it; error counters reset; and
// the refusals, each with its text, a non-zero exit and the host unchanged.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Both operands become one std::string before main runs. Tests use it as the scenario for their
// own SimHost, as the default scenario of runSteps, and as the base that scenarioVariant edits, so
// a change to the fixture moves the expected numbers in all of these.
const std::string kHost =
    std::string(TOVRANE_FIXTURES) + "/sim/driveops/degraded_raid1.json";

// What one run is expected to end with. An empty row text expects no row
// check; progress and opStatus, when given, are the drive's progress row of
// a show form.
struct Step {
    // Clock time handed to SimHost::run for this step. Progress is expected from the time between
    // steps, so shifting one time means working out the later percentages of that operation again.
    const char* when;
    std::vector<std::string> args;
    // Compared whole: the text form looks for it up to the line end, the J form for an equal
    // string.
    const char* description;
    // Also settles the expected J status: 0 stands for Success, and any other value, such as 50 or
    // 255, for Failure.
    int exitCode;
    // The pointers from here on default to an empty string because runSteps dereferences them to
    // see whether a check is wanted. Pass an empty string, not null, to skip one.
    const char* drive = "";
    // Used as a regular expression in the text form and as a plain string with J, so new texts
    // must mean the same both ways. A full stop is harmless, but brackets or a plus sign would
    // need escaping in one form and not in the other.
    const char* rowText = "";
    // Kept as text because the row holds either a number such as 20 or a dash when nothing is
    // running.
    const char* progress = "";
    const char* opStatus = "";
};

json firstBlock(const e2e::RunResult& r) {
    json b;
    FIRST_JSON_BLOCK(r, b);
    return b;
}

// Linear search that returns a copy of the first row whose key equals drive. The rows must be
// objects, and a row without the key reads as an empty name and is passed over.
json rowOf(const json& rows, const std::string& key, const std::string& drive) {
    for (const json& row : rows)
        if (row.value(key, "") == drive)
            return row;
    // No match gives a null json, on which value() throws, so a caller expecting a missing row
    // fails its test at that point instead of comparing defaults.
    return json();
}

// Runs the steps in order on one fresh host, in text or with J.
void runSteps(const std::vector<Step>& steps, bool j, const std::string& scenario = kHost) {
    // One host serves the whole list, so each step sees what the earlier ones left behind: a stop
    // needs its start before it, and a second pause is refused because the first one took effect.
    e2e::SimHost host(scenario);
    for (const Step& s : steps) {
        // The step is const and shared by the text and the J pass, so J is added to a copy.
        std::vector<std::string> args = s.args;
        std::string trace = s.when;
        for (const std::string& a : args)
            trace += " " + a;
        // Names the time and the full command in each failure message of this iteration. Without
        // it a failed check would not tell which step of the list it belongs to.
        SCOPED_TRACE(trace + (j ? " J" : ""));
        if (j)
            args.push_back("J");
        const e2e::RunResult r = host.run(args, s.when);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, s.exitCode) << r.out;
        const std::string text = e2e::payload(r.out);
        if (!j) {
            // The newline in the searched text pins the end of the description, so a longer
            // message that merely begins the same way does not pass.
            EXPECT_NE(text.find(std::string("Description = ") + s.description + "\n"),
                      std::string::npos)
                << text;
            if (*s.rowText) {
                // The row is matched as drive, Failure, a possibly negative error code, then the
                // message. The code's value is left open here. The space required after the drive
                // keeps /c0/e252/s1 from matching a row of /c0/e252/s10.
                EXPECT_TRUE(std::regex_search(
                    text, std::regex(std::string(s.drive) + " +Failure +-?[0-9]+ " + s.rowText)))
                    << text;
            }
            if (*s.progress) {
                // For the first rebuild check this becomes "/c0/e252/s1 +20 +In progress": column
                // widths are free, but the order of the columns is fixed. A dash outside brackets
                // is an ordinary character in the pattern.
                EXPECT_TRUE(std::regex_search(text, std::regex(std::string(s.drive) + " +" +
                                                               s.progress + " +" + s.opStatus)))
                    << text;
            }
            // The rest of the loop body reads JSON, which the text form does not print.
            continue;
        }
        const json b = firstBlock(r);
        EXPECT_EQ(b["Command Status"].value("Description", ""), s.description) << text;
        EXPECT_EQ(b["Command Status"].value("Status", ""), s.exitCode == 0 ? "Success" : "Failure");
        if (*s.rowText) {
            // Refusal rows sit under Command Status and are keyed by "Drive", whereas the progress
            // rows below sit under Response Data and are keyed by "Drive-ID".
            const json row = rowOf(b["Command Status"]["Detailed Status"], "Drive", s.drive);
            EXPECT_EQ(row.value("ErrMsg", ""), s.rowText) << text;
            EXPECT_EQ(row.value("Status", ""), "Failure") << text;
        }
        if (*s.progress) {
            const json row = rowOf(b["Response Data"], "Drive-ID", s.drive);
            const json& done = row["Progress%"];
            // Progress is a JSON number while an operation runs and a string such as "-"
            // otherwise. Asking for the wrong type would throw, so the type is tested first and
            // both are compared as text.
            EXPECT_EQ(done.is_number() ? std::to_string(done.get<int>()) : done.get<std::string>(),
                      s.progress)
                << text;
            EXPECT_EQ(row.value("Status", ""), s.opStatus) << text;
        }
    }
}

// Looks a drive up in the simulator's own state by device id, not by slot, so a test can check
// what a command really changed and not just what it printed. The -1 default keeps a drive without
// an id from matching the ids used here.
json driveDoc(const json& state, int deviceId) {
    for (const json& d : state["controllers"][0]["drives"])
        if (d.value("deviceId", -1) == deviceId)
            return d;
    return json();
}

// Runs a real show command at the given time, so it counts as one more run against the host and
// moves its clock to that time. The exit code is not checked, and only the first virtual drive
// listed is read.
std::string vdState(const e2e::SimHost& host, const char* when) {
    const json b = firstBlock(host.run({"/c0/v0", "show", "J"}, when));
    return b["Response Data"]["Virtual Drives"][0].value("State", "");
}

// Fills the rowText place in a Step, so that progress and opStatus can follow it in the positional
// initialiser.
const char* const kOk = "";

TEST(DriveOps, RebuildPausedResumedToCompletionMakesTheVdOptimal) {
    // The rebuild takes 60 minutes of running time. 12 minutes give 20%, and the pause from 08:12
    // to 09:30 adds nothing. At 10:00 it has run 12 + 30 = 42 minutes, 70% by plain division,
    // where the row is expected to show 69. The remaining 48 minutes after 09:30 end at 10:18:00,
    // so the last step asks one second later.
    const std::vector<Step> steps = {
        {"2025-03-01 08:00:00", {"/c0/e252/s1", "start", "rebuild"},
         "Start Drive Rebuild Succeeded.", 0},
        {"2025-03-01 08:12:00", {"/c0/e252/s1", "show", "rebuild"},
         "Show Drive Rebuild Status Succeeded.", 0, "/c0/e252/s1", kOk, "20", "In progress"},
        {"2025-03-01 08:12:00", {"/c0/e252/s1", "pause", "rebuild"},
         "Pause Drive Rebuild Succeeded.", 0},
        // A paused rebuild stays where it was, and cannot be paused again.
        {"2025-03-01 09:30:00", {"/c0/e252/s1", "show", "rebuild"},
         "Show Drive Rebuild Status Succeeded.", 0, "/c0/e252/s1", kOk, "-", "Paused"},
        {"2025-03-01 09:30:00", {"/c0/e252/s1", "pause", "rebuild"}, "Pause Drive Rebuild Failed.",
         255, "/c0/e252/s1", "Pause Rebuild is not allowed."},
        {"2025-03-01 09:30:00", {"/c0/e252/s1", "resume", "rebuild"},
         "Resume Drive Rebuild Succeeded.", 0},
        {"2025-03-01 09:30:00", {"/c0/e252/s1", "resume", "rebuild"},
         "Resume Drive Rebuild Failed.", 255, "/c0/e252/s1", "Resume Rebuild is not allowed."},
        {"2025-03-01 10:00:00", {"/c0/e252/s1", "show", "rebuild"},
         "Show Drive Rebuild Status Succeeded.", 0, "/c0/e252/s1", kOk, "69", "In progress"},
        {"2025-03-01 10:18:01", {"/c0/e252/s1", "show", "rebuild"},
         "Show Drive Rebuild Status Succeeded.", 0, "/c0/e252/s1", kOk, "-", "Not in progress"},
    };
    // Each call builds a new host, so the J pass starts from the degraded fixture again and not
    // from the array the text pass has rebuilt.
    for (bool j : {false, true}) {
        runSteps(steps, j);
    }
    // A third host runs the rebuild without a pause, so its end falls at 09:00:00 exactly. The
    // checks at 08:59:00 and 09:00:01 bracket that moment.
    e2e::SimHost host(kHost);
    EXPECT_EQ(vdState(host, "2025-03-01 08:00:00"), "Dgrd");
    EXPECT_EQ(host.run({"/c0/e252/s1", "start", "rebuild"}, "2025-03-01 08:00:00").exitCode, 0);
    EXPECT_EQ(vdState(host, "2025-03-01 08:59:00"), "Dgrd");
    EXPECT_EQ(vdState(host, "2025-03-01 09:00:01"), "Optl");
    // The default is "online", so a drive whose state entry is absent counts as online too. The
    // state is read after the show at 09:00:01, the first command run past the end of the rebuild.
    EXPECT_EQ(driveDoc(host.state(), 1).value("state", "online"), "online");
}

// Each operation is asked about at half its time, where 49 is expected, and one second after its
// end. Copyback runs 60 minutes, and its 10-minute pause moves the end from 09:00 to 09:10. Init
// runs 30 minutes, erase 40 and sanitize 50. The clock goes back between some operations, for
// example from 09:10:01 to 09:00:00, so times are to be read against each operation's own start.
// Copyback is started on its source s0 but followed on its target s2.
TEST(DriveOps, OperationsFollowedToTheirEnd) {
    for (bool j : {false, true}) {
        runSteps(
            {
                // Copyback from the online member to an unconfigured drive;
                // the target takes the member's row when it is done.
                {"2025-03-01 08:00:00", {"/c0/e252/s0", "start", "copyback", "target=252:2"},
                 "Start Drive Copyback Succeeded.", 0},
                {"2025-03-01 08:30:00", {"/c0/e252/s2", "show", "copyback"},
                 "Show Drive Copyback Status Succeeded.", 0, "/c0/e252/s2", kOk, "49",
                 "In progress"},
                {"2025-03-01 08:30:00", {"/c0/e252/s2", "pause", "copyback"},
                 "Pause Drive Copyback Succeeded.", 0},
                {"2025-03-01 08:40:00", {"/c0/e252/s2", "show", "copyback"},
                 "Show Drive Copyback Status Succeeded.", 0, "/c0/e252/s2", kOk, "-", "Paused"},
                {"2025-03-01 08:40:00", {"/c0/e252/s2", "resume", "copyback"},
                 "Resume Drive Copyback Succeeded.", 0},
                {"2025-03-01 09:10:01", {"/c0/e252/s2", "show", "copyback"},
                 "Show Drive Copyback Status Succeeded.", 0, "/c0/e252/s2", kOk, "-",
                 "Not in progress"},
                // Initialisation (clear) of an unconfigured drive.
                {"2025-03-01 09:00:00", {"/c0/e252/s4", "start", "init"},
                 "Start Drive Initialization Succeeded.", 0},
                {"2025-03-01 09:15:00", {"/c0/e252/s4", "show", "initialization"},
                 "Show Drive Initialization Status Succeeded.", 0, "/c0/e252/s4", kOk, "49",
                 "In progress"},
                {"2025-03-01 09:30:01", {"/c0/e252/s4", "show", "initialization"},
                 "Show Drive Initialization Status Succeeded.", 0, "/c0/e252/s4", kOk, "-",
                 "Not in progress"},
                // A simple erase is one pass.
                {"2025-03-01 10:00:00", {"/c0/e252/s4", "start", "erase"},
                 "Start Drive Erase Succeeded.", 0},
                {"2025-03-01 10:20:00", {"/c0/e252/s4", "show", "erase"},
                 "Show Drive Erase Status Succeeded.", 0, "/c0/e252/s4", kOk, "49", "In progress"},
                {"2025-03-01 10:40:01", {"/c0/e252/s4", "show", "erase"},
                 "Show Drive Erase Status Succeeded.", 0, "/c0/e252/s4", kOk, "-",
                 "Not in progress"},
                // Sanitize runs without a pause to its end.
                {"2025-03-01 10:00:00", {"/c0/e252/s3", "start", "sanitize", "cryptoerase"},
                 "Start Drive Sanitize Succeeded.", 0},
                {"2025-03-01 10:25:00", {"/c0/e252/s3", "show", "sanitize"},
                 "Show Drive Sanitize Status Succeeded.", 0, "/c0/e252/s3", kOk, "49",
                 "In progress"},
                {"2025-03-01 10:50:01", {"/c0/e252/s3", "show", "sanitize"},
                 "Show Drive Sanitize Status Succeeded.", 0, "/c0/e252/s3", kOk, "-",
                 "Not in progress"},
            },
            j);
    }
}

TEST(DriveOps, CompletionsChangeTheDrives) {
    e2e::SimHost host(kHost);
    const char* start = "2025-03-01 08:00:00";
    // Copyback needs 60 minutes and the sanitize below 50, so starting both at 08:00:00 lets a
    // single show at 09:00:01 see both finished.
    EXPECT_EQ(host.run({"/c0/e252/s0", "start", "copyback", "target=252:2"}, start).exitCode, 0);
    EXPECT_EQ(host.run({"/c0/e252/s3", "start", "sanitize", "cryptoerase"}, start).exitCode, 0);
    // Read before any later command runs, while the sanitize is still under way. This proves that
    // the UGood expected for the same drive further down is a change back and not its untouched
    // state.
    EXPECT_EQ(driveDoc(host.state(), 3).value("state", ""), "sanitize");
    const json b = firstBlock(host.run({"/c0/e252/s0,2,3", "show", "J"}, "2025-03-01 09:00:01"));
    const json rows = b["Response Data"]["Drive Information"];
    // The rows are indexed by position below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value("State", ""), "UGood");  // the copyback's source left the group
    // Slot 2, the copyback target, has taken over the membership that slot 0 gave up.
    EXPECT_EQ(rows[1].value("State", ""), "Onln");
    EXPECT_EQ(rows[2].value("State", ""), "UGood");  // sanitized
    // Copyback replaces a member that was already online, so it adds no redundancy. Slot 1 was not
    // rebuilt here, and the virtual drive stays degraded.
    EXPECT_EQ(vdState(host, "2025-03-01 09:00:01"), "Dgrd");  // the other member stays offline
}

// The order matters, since all steps share a host: the copyback to s2 has to be stopped before s2
// can be erased, and the init on s4 before s4 is spun down. Repeating a stop, an erase start or a
// spindown shows that the first one took effect. The repeated spindown expects exit code 50 where
// the other refusals expect 255.
TEST(DriveOps, StoppedWhereAllowed) {
    for (bool j : {false, true}) {
        runSteps(
            {
                {"2025-03-01 08:00:00", {"/c0/e252/s1", "start", "rebuild"},
                 "Start Drive Rebuild Succeeded.", 0},
                // abort is the same verb as stop.
                {"2025-03-01 08:10:00", {"/c0/e252/s1", "abort", "rebuild"},
                 "Stop Drive Rebuild Succeeded.", 0},
                {"2025-03-01 08:10:00", {"/c0/e252/s1", "show", "rebuild"},
                 "Show Drive Rebuild Status Succeeded.", 0, "/c0/e252/s1", kOk, "-",
                 "Not in progress"},
                {"2025-03-01 08:10:00", {"/c0/e252/s1", "stop", "rebuild"},
                 "Stop Drive Rebuild Failed.", 255, "/c0/e252/s1", "Operation not allowed."},
                {"2025-03-01 08:10:00", {"/c0/e252/s0", "start", "copyback", "target=252:2"},
                 "Start Drive Copyback Succeeded.", 0},
                {"2025-03-01 08:20:00", {"/c0/e252/s2", "stop", "copyback"},
                 "Stop Drive Copyback Succeeded.", 0},
                {"2025-03-01 08:20:00", {"/c0/e252/s4", "start", "initialization"},
                 "Start Drive Initialization Succeeded.", 0},
                {"2025-03-01 08:21:00", {"/c0/e252/s4", "stop", "initialization"},
                 "Stop Drive Initialization Succeeded.", 0},
                {"2025-03-01 08:21:00", {"/c0/e252/s4", "stop", "init"},
                 "Stop Drive Initialization Failed.", 255, "/c0/e252/s4",
                 "Drive initialization is not in progress."},
                {"2025-03-01 08:21:00", {"/c0/e252/s2", "start", "erase", "normal"},
                 "Start Drive Erase Succeeded.", 0},
                {"2025-03-01 08:21:00", {"/c0/e252/s2", "start", "erase", "normal"},
                 "Start Drive Erase Failed.", 255, "/c0/e252/s2", "Drive erase is in progress."},
                {"2025-03-01 08:22:00", {"/c0/e252/s2", "stop", "erase"},
                 "Stop Drive Erase Succeeded.", 0},
                {"2025-03-01 08:22:00", {"/c0/e252/s2", "stop", "erase"}, "Stop Drive Erase Failed.",
                 255, "/c0/e252/s2", "Drive erase is not in progress."},
                {"2025-03-01 08:22:00", {"/c0/e252/s2,4", "start", "locate"},
                 "Start Drive Locate Succeeded.", 0},
                {"2025-03-01 08:22:00", {"/c0/e252/s2,4", "stop", "locate"},
                 "Stop Drive Locate Succeeded.", 0},
                {"2025-03-01 08:22:00", {"/c0/e252/s4", "spindown"}, "Spin Down Drive Succeeded.",
                 0},
                {"2025-03-01 08:22:00", {"/c0/e252/s4", "spindown"}, "Spin Down Drive Failed.", 50,
                 "/c0/e252/s4", "device state doesn't support requested command"},
                {"2025-03-01 08:22:00", {"/c0/e252/s4", "spinup"}, "Spin Up Drive Succeeded.", 0},
            },
            j);
    }
}

TEST(DriveOps, LocateAndSpinKeptByTheHost) {
    e2e::SimHost host(kHost);
    const char* at = "2025-03-01 08:00:00";
    EXPECT_EQ(host.run({"/c0/e252/s4,2", "start", "locate"}, at).exitCode, 0);
    // The false default means the flag must be present and set. Both drives are checked, because
    // one command named two slots.
    EXPECT_TRUE(driveDoc(host.state(), 2).value("locating", false));
    EXPECT_TRUE(driveDoc(host.state(), 4).value("locating", false));
    EXPECT_EQ(host.run({"/c0/e252/s4", "spindown"}, at).exitCode, 0);
    // The spin state is read back through a separate show command, so it must have outlived the
    // run that changed it.
    json b = firstBlock(host.run({"/c0/e252/s4", "show", "J"}, at));
    EXPECT_EQ(b["Response Data"]["Drive Information"][0].value("Sp", ""), "D");
    EXPECT_EQ(host.run({"/c0/e252/s4", "spinup"}, at).exitCode, 0);
    b = firstBlock(host.run({"/c0/e252/s4", "show", "J"}, at));
    EXPECT_EQ(b["Response Data"]["Drive Information"][0].value("Sp", ""), "U");
}

TEST(DriveOps, CountersReset) {
    e2e::SimHost host(kHost);
    // Runs a new show on each call, so every comparison sees the counters as they stand then. The
    // callers' default of -1 tells a missing counter from one that was reset to 0.
    auto counters = [&](const char* path) {
        const json b = firstBlock(host.run({path, "show", "errorcounters", "J"}));
        return b["Response Data"]["Error Counters"][0];
    };
    // The fixture starts with two different non-zero values, 5 and 3. That makes a reset visible
    // and shows at once if the two counters were mixed up.
    EXPECT_EQ(counters("/c0/e252/s2").value("Error counter for Drive", -1), 5);
    EXPECT_EQ(counters("/c0/e252/s2").value("Error counter for Slot", -1), 3);

    e2e::RunResult r = host.run({"/c0/e252/s2", "reset", "errorcounters", "type=1"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Reset Cable/Drive Error Counters Succeeded."), std::string::npos);
    EXPECT_EQ(counters("/c0/e252/s2").value("Error counter for Drive", -1), 0);
    // Type 1 clears the drive counter and must leave the slot counter alone. Type 2 below does the
    // reverse job.
    EXPECT_EQ(counters("/c0/e252/s2").value("Error counter for Slot", -1), 3);
    // Another type sends nothing and changes nothing.
    EXPECT_EQ(host.run({"/c0/e252/s2", "reset", "errorcounters", "type=3"}).exitCode, 0);
    EXPECT_EQ(counters("/c0/e252/s2").value("Error counter for Slot", -1), 3);
    EXPECT_EQ(host.run({"/c0/e252/s2", "reset", "errorcounters", "type=2"}).exitCode, 0);
    EXPECT_EQ(counters("/c0/e252/s2").value("Error counter for Slot", -1), 0);

    // The drives' own PHY counters: SAS by LOG SELECT, SATA by the log read
    // that clears them; an NVMe drive keeps none and fails on its own row.
    r = host.run({"/c0/e252/s2,3,5", "reset", "phyerrorcounters", "J"});
    json b = firstBlock(r);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(b["Command Status"].value("Description", ""), "Reset Drive PhyErrorCounters Failed.");
    const json rows = b["Command Status"]["Detailed Status"];
    ASSERT_EQ(rows.size(), 3u) << r.out;
    // Comparing the whole object also rejects extra or missing keys, which the field checks on the
    // other rows would let through.
    EXPECT_EQ(rows[0], json({{"Drive", "/c0/e252/s2"}, {"Status", "Success"}, {"ErrCd", 0},
                             {"ErrMsg", "-"}}));
    // The drives after and before the failing one keep their Success rows even though the command
    // as a whole reports failure.
    EXPECT_EQ(rows[1].value("Status", ""), "Success");
    EXPECT_EQ(rows[2].value("Drive", ""), "/c0/e252/s5");
    EXPECT_EQ(rows[2].value("Status", ""), "Failure");

    // An empty slot: its slot counter with type 2, then no drive to reset.
    r = host.run({"/c0/e252/s6", "reset", "errorcounters", "type=2", "J"});
    b = firstBlock(r);
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(b["Command Status"].value("Description", ""), "No drives found\n");
    EXPECT_EQ(b["Command Status"]["Detailed Status"][0],
              json({{"Drive", "/c0/e252/s6"}, {"Status", "Success"}, {"ErrCd", 0},
                    {"ErrMsg", "-"}}));
    // A slot and a drive: the slot's row first; rows make the run fail.
    r = host.run({"/c0/e252/s2,6", "reset", "errorcounters", "type=2", "J"});
    b = firstBlock(r);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(b["Command Status"].value("Description", ""),
              "Reset Cable/Drive Error Counters Failed.");
    ASSERT_EQ(b["Command Status"]["Detailed Status"].size(), 2u);
    // The empty slot 6 comes first although the command named slot 2 first, so the row order here
    // follows the kind of reset and not the slot number.
    EXPECT_EQ(b["Command Status"]["Detailed Status"][0].value("Drive", ""), "/c0/e252/s6");
    EXPECT_EQ(b["Command Status"]["Detailed Status"][1].value("Drive", ""), "/c0/e252/s2");
}

// Each refusal: its text (the description, or the drive's row), a non-zero
// exit, and the host as it was.
TEST(DriveOps, RefusalsLeaveTheHostAsItWas) {
    // The fixture with one capability word of controller 0 cleared. The pause and resume cases
    // that use it expect a refusal for the whole controller, with no drive row.
    const std::string noSuspend = e2e::scenarioVariant(kHost, [](json& doc) {
        doc["controllers"][0]["capabilities"]["adapterOperations2"] = "0x00000000";
    });
    // The same approach for the drive operations word, so that a sanitize which kHost accepts is
    // refused for lack of support.
    const std::string noSanitize = e2e::scenarioVariant(kHost, [](json& doc) {
        doc["controllers"][0]["capabilities"]["pdOperations"] = "0x00000000";
    });
    struct Refusal {
        // Owns its text because the variants are computed at run time, unlike the literals in the
        // other fields.
        std::string scenario;
        std::vector<std::string> args;
        const char* description;
        int exitCode;
        const char* drive;
        // Must not be null, as it goes straight to std::string::find in the text form. Cases
        // without a drive row leave it and drive empty, and their description is compared in the J
        // form.
        const char* rowText;
    };
    // Limits are tested one step past the edge: an overwrite count of 32 against a maximum of 31,
    // and patterns of nine binary digits against eight. The patterns 012 and 2 fail for holding a
    // digit that is not binary. Bad sanitize values are refused in the description, while bad
    // erase values become the drive's row. A target of 252:7 is reported as /c0/e252/s7, and :5,
    // with no enclosure, as /c0/s5.
    const std::vector<Refusal> cases = {
        {kHost, {"/c0/e252/s0", "start", "rebuild"}, "Start Drive Rebuild Failed.", 255,
         "/c0/e252/s0", "Operation not allowed."},
        {kHost, {"/c0/e252/s2", "start", "copyback", "target=252:4"},
         "Start Drive Copyback Failed.", 255, "/c0/e252/s2", "Operation not allowed."},
        {kHost, {"/c0/e252/s0,2", "start", "copyback", "target=252:4"}, "Invalid Drive Count",
         255, "", ""},
        {kHost, {"/c0/e252/s0", "start", "copyback", "target=252:7"},
         "Start Drive Copyback Failed.", 255, "/c0/e252/s0", "Drive /c0/e252/s7 not found"},
        {kHost, {"/c0/e252/s0", "start", "copyback", "target=:5"}, "Start Drive Copyback Failed.",
         255, "/c0/e252/s0", "Drive /c0/s5 not found!"},
        {kHost, {"/c0/e252/s0", "start", "initialization"}, "Start Drive Initialization Failed.",
         255, "/c0/e252/s0", "Operation not allowed."},
        {kHost, {"/c0/e252/s3", "start", "sanitize", "overwrite", "overwritecount=32"},
         "Valid range for Sanitize overwrite count is from 0 to 31.", 255, "", ""},
        {kHost,
         {"/c0/e252/s3", "start", "sanitize", "overwrite", "patterna=101010101", "patternb=1",
          "patternc=1", "patternd=1"},
         "Erase pattern-A exceeds 8 bits", 255, "", ""},
        {kHost,
         {"/c0/e252/s3", "start", "sanitize", "overwrite", "patterna=1", "patternb=1",
          "patternc=1", "patternd=012"},
         "Invalid binary pattern D", 255, "", ""},
        {noSanitize, {"/c0/e252/s3", "start", "sanitize", "blockerase"},
         "Sanitize is not supported on this controller.", 255, "", ""},
        {kHost, {"/c0/e252/s4", "start", "erase", "normal", "patterna=111100001"},
         "Start Drive Erase Failed.", 255, "/c0/e252/s4", "Erase pattern exceeds 8 bits."},
        {kHost, {"/c0/e252/s4", "start", "erase", "thorough", "patterna=1", "patternb=2"},
         "Start Drive Erase Failed.", 255, "/c0/e252/s4", "Invalid binary pattern B"},
        {kHost, {"/c0/e252/s0", "start", "erase"}, "Start Drive Erase Failed.", 255,
         "/c0/e252/s0", "Start Drive erase is not allowed."},
        // The host's drives carry no encryption to erase by.
        {kHost, {"/c0/e252/s4", "start", "erase", "crypto"}, "Start Drive Erase Failed.", 78,
         "/c0/e252/s4", "The physical drive's security properties are not valid for the "
                        "requested operation"},
        {kHost, {"/c0/e252/s4", "secureerase", "force"}, "Drive Secure Erase Failed.", 255,
         "/c0/e252/s4", "Secure erase is not allowed on this drive."},
        {kHost, {"/c0/e252/s4", "stop", "initialization"}, "Stop Drive Initialization Failed.",
         255, "/c0/e252/s4", "Drive initialization is not in progress."},
        {kHost, {"/c0/e252/s4", "stop", "erase"}, "Stop Drive Erase Failed.", 255, "/c0/e252/s4",
         "Drive erase is not in progress."},
        {kHost, {"/c0/e252/s0", "stop", "copyback"}, "Stop Drive Copyback Failed.", 255,
         "/c0/e252/s0", "Operation not allowed."},
        {kHost, {"/c0/e252/s0", "pause", "rebuild"}, "Pause Drive Rebuild Failed.", 255,
         "/c0/e252/s0", "Pause Rebuild is not allowed."},
        {kHost, {"/c0/e252/s0", "resume", "copyback"}, "Resume Drive Copyback Failed.", 255,
         "/c0/e252/s0", "Resume Copyback is not allowed."},
        {noSuspend, {"/c0/e252/s1", "pause", "rebuild"},
         "On Controller 0, Pause background operations is not allowed!", 255, "", ""},
        {noSuspend, {"/c0/e252/s1", "resume", "copyback"},
         "On Controller 0, Resume background operations is not allowed", 255, "", ""},
        {kHost, {"/c0/e252/s6", "reset", "errorcounters", "type=1"}, "No drives found\n", 255,
         "/c0/e252/s6", "Drive is not present. Please use type = 2"},
        {kHost, {"/c0/e252/s7", "start", "locate"}, "No drive found!", 255, "/c0/e252/s7",
         "Drive not found"},
    };
    for (const Refusal& c : cases) {
        for (bool j : {false, true}) {
            std::string trace;
            for (const std::string& a : c.args)
                trace += a + " ";
            SCOPED_TRACE(trace + (j ? "J" : ""));
            // A new host for each case and each form, so one refusal cannot hide or cause a change
            // seen in another.
            e2e::SimHost host(c.scenario);
            const char* at = "2025-03-01 08:00:00";
            // A plain show runs before the snapshot, so whatever a first run may write to the
            // state is already in it and is not blamed on the refused command. Both runs use the
            // same time, which keeps elapsed time out of the comparison. Without a working
            // baseline the rest would mean nothing, hence ASSERT.
            ASSERT_EQ(host.run({"/c0", "show"}, at).exitCode, 0);
            const std::string before = host.stateText();
            std::vector<std::string> args = c.args;
            if (j)
                args.push_back("J");
            const e2e::RunResult r = host.run(args, at);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
            // Compares the complete state text, so a change to any drive or controller field is
            // caught, not just one to the drive that was named.
            EXPECT_EQ(host.stateText(), before);
            if (!j) {
                const std::string text = e2e::payload(r.out);
                EXPECT_NE(text.find("Status = Failure"), std::string::npos) << text;
                EXPECT_NE(text.find(c.rowText), std::string::npos) << text;
                continue;
            }
            const json b = firstBlock(r);
            EXPECT_EQ(b["Command Status"].value("Status", ""), "Failure");
            EXPECT_EQ(b["Command Status"].value("Description", ""), c.description);
            // An empty drive marks a refusal of the whole command, for which no row is looked up.
            if (*c.drive) {
                const json row = rowOf(b["Command Status"]["Detailed Status"], "Drive", c.drive);
                EXPECT_EQ(row.value("ErrMsg", ""), c.rowText) << r.out;
            }
        }
    }
}

// One drive's failure becomes its row; the others are still handled, in
// ascending slot order, and a library status is a failure whatever its low
// byte says.
TEST(DriveOps, OneDrivesFailureNeverStopsTheOthers) {
    e2e::SimHost host(kHost);
    // Makes the first call of this opcode fail. The command names slots 4, 2 and 3, but drives are
    // handled in ascending order, so the fault lands on slot 2. The low byte of 0x8100 is 0x00, so
    // a status cut down to 8 bits would look like success.
    host.faults(json::array({{{"opcode", "0x02070100"}, {"call", 1}, {"status", "0x8100"}}}));
    const e2e::RunResult r = host.run({"/c0/e252/s4,2,3", "start", "locate", "J"});
    const json b = firstBlock(r);
    // Guards against that cut: 0x8100 & 0xFF is 0, which as an exit code would report success.
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(b["Command Status"].value("Status", ""), "Failure");
    EXPECT_EQ(b["Command Status"].value("Description", ""), "Start Drive Locate Failed.");
    const json rows = b["Command Status"]["Detailed Status"];
    ASSERT_EQ(rows.size(), 3u) << r.out;
    // The full status, 33024 in decimal, has to reach the row uncut.
    EXPECT_EQ(rows[0], json({{"Drive", "/c0/e252/s2"}, {"Status", "Failure"}, {"ErrCd", 0x8100},
                             {"ErrMsg", "-"}}));
    EXPECT_EQ(rows[1].value("Drive", ""), "/c0/e252/s3");
    EXPECT_EQ(rows[2].value("Drive", ""), "/c0/e252/s4");
    // The host's own state confirms the rows: the failed drive was not marked, and the two handled
    // after it were.
    EXPECT_FALSE(driveDoc(host.state(), 2).value("locating", false));
    EXPECT_TRUE(driveDoc(host.state(), 3).value("locating", false));
    EXPECT_TRUE(driveDoc(host.state(), 4).value("locating", false));

    // A missing slot beside a found drive: its row, the drive started, the
    // run failed.
    e2e::SimHost other(kHost);
    const e2e::RunResult m = other.run({"/c0/e252/s2,7", "start", "locate", "J"});
    const json mb = firstBlock(m);
    EXPECT_EQ(m.exitCode, 255) << m.out;
    EXPECT_EQ(mb["Command Status"]["Detailed Status"].size(), 2u);
    // The missing slot 7 makes the run exit with 255, yet slot 2 was really started, so a non-zero
    // exit does not mean that nothing happened.
    EXPECT_TRUE(driveDoc(other.state(), 2).value("locating", false));
}

// What the firmware receives for the patterned and typed starts.
TEST(DriveOps, ErasesAndSanitizesReachTheFirmware) {
    // The mailbox lists below are compared whole, so each command must have sent its opcode
    // exactly once on this host.
    e2e::SimHost host(kHost);
    // The pattern is read as binary digits: 11110000 is 0xF0, the f0 in byte 5. No second pattern
    // is given, so byte 6 carries the default.
    EXPECT_EQ(host.run({"/c0/e252/s4", "start", "erase", "normal", "patterna=11110000"}).exitCode,
              0);
    // The count of 2 shifted left by one is 4, and ause adds 1, which gives the 05 in byte 5. The
    // patterns 1, 0, 11 and 101 become 01, 00, 03 and 05. Unlike in the erase, a zero pattern is
    // sent here as 00.
    EXPECT_EQ(host.run({"/c0/e252/s3", "start", "sanitize", "overwrite", "ause",
                        "overwritecount=2", "patterna=1", "patternb=0", "patternc=11",
                        "patternd=101"})
                  .exitCode,
              0);
    // Byte 4 the type, bytes 5-6 the patterns (0 goes as the default 0x55).
    EXPECT_EQ(host.mailboxes("0x020F0100"),
              std::vector<std::string>({"0400010001f0550000000000"}));
    // Byte 4 the type, byte 5 ause and the count shifted by one, 6-9 the patterns.
    EXPECT_EQ(host.mailboxes("0x020F0300"),
              std::vector<std::string>({"030001004205010003050000"}));
}

}  // namespace
