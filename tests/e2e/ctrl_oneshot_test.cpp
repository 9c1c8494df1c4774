// The one-shot maintenance commands and the patrol-read controls against a
// simulated host: what each prints and exits with, what the controller was
// asked, and the refusals of a controller that does not announce the
// operation.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using e2e::SimHost;
using nlohmann::json;

// Every command the tests run on a host gets this same fixed time, so runs differ only in
// arguments, scenario and faults. The one-shot tests walk a shared table and use bothForms, which
// starts a new host for the text form and another for J, and then look at the mailboxes of a
// separate host when the request matters. The patrol-read tests that follow a sequence keep one
// host instead, because each command depends on the state the previous one left behind.
constexpr const char* kT0 = "2026-12-27 08:00:00";
constexpr const char* kPrStart = "0x01070400";
constexpr const char* kPrStop = "0x01070500";
constexpr const char* kPrStatus = "0x01070100";

// The built-in host without its IT adapter: patrol read is a RAID command,
// so /call reaches only the RAID boards here.
std::string raidOnlyHost() {
    return std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json";
}

// The tests use this host for operations the controller does not announce; they expect exit code
// 255 there.
std::string bareController() {
    return std::string(TOVRANE_FIXTURES) + "/sim/maint/bare_controller.json";
}

// Runs the command in text and J on one host each; both payloads, each
// headed by its command, and both exit codes must be `exitCode`.
std::string bothForms(const std::vector<std::string>& args, int exitCode,
                      const std::string& scenario = "", const json& faults = json()) {
    std::string text;
    // Text comes first and J second, and the golden files hold the payloads in that order.
    for (bool j : {false, true}) {
        // Each form needs its own host. A shared one would carry the effect of the text run into
        // the J run, and a fault limited to call 1 would already be used up.
        SimHost host(scenario);
        if (!faults.is_null())
            host.faults(faults);
        // A copy is taken so that the added J does not reach the caller's arguments.
        std::vector<std::string> command = args;
        if (j)
            command.push_back("J");
        SCOPED_TRACE(e2e::joinedArgs(command));
        const e2e::RunResult r = host.run(command, kT0);
        EXPECT_XML_OK(r);
        if (j) {
            json doc;
            EXPECT_ONE_JSON(r, doc);
        }
        EXPECT_EQ(r.exitCode, exitCode) << r.out;
        text += "== " + e2e::joinedArgs(command) + "\n" + e2e::hostIndependentPayload(r.out);
    }
    return text;
}

struct OneShot {
    const char* name;
    std::vector<std::string> args;
    const char* opcode;
    const char* mbox;  // the first mailbox bytes the controller is sent
};

const std::vector<OneShot>& oneShots() {
    // Restart and shutdown share an opcode, so only the start of the mailbox tells them apart:
    // 0001 against 01. The tests compare as many digits as the entry gives, which lets an entry
    // pin down one byte or two.
    static const std::vector<OneShot> table = {
        {"flushcache", {"/c0", "flushcache"}, "0x01101000", "03"},
        {"flasherase", {"/c0", "flasherase"}, "0x010F0600", "00"},
        {"transform", {"/c0", "transform", "iKX"}, "0x01190000", "00"},
        {"restart", {"/c0", "restart"}, "0x01050000", "0001"},
        {"shutdown", {"/c0", "shutdown"}, "0x01050000", "01"},
        {"factorydefaults", {"/c0", "set", "factory", "defaults"}, "0x010D0000", "00"},
    };
    return table;
}

TEST(CtrlOneShot, EachSucceedsWithItsTextsAndSendsItsRequest) {
    std::string text;
    for (const OneShot& op : oneShots()) {
        SCOPED_TRACE(op.name);
        text += bothForms(op.args, 0);
        // The hosts inside bothForms are gone by now, so the request is counted on a new one that
        // has run this command only.
        SimHost host;
        ASSERT_EQ(host.run(op.args, kT0).exitCode, 0);
        const std::vector<std::string> sent = host.mailboxes(op.opcode);
        // Exactly one request is wanted, and the check must stop the test because the next line
        // reads the first element.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].substr(0, std::string(op.mbox).size()), op.mbox);
    }
    EXPECT_GOLDEN("maint/oneshot_success.txt", text);
}

TEST(CtrlOneShot, AFirmwareRefusalIsItsFailureRowAndExitCode) {
    std::string text;
    for (const OneShot& op : oneShots()) {
        SCOPED_TRACE(op.name);
        // The fault answers the first request with this opcode by status 12, which must then come
        // out as the exit code. The new host per form in bothForms makes it strike both times.
        const json faults = json::array({{{"opcode", op.opcode}, {"call", 1}, {"status", 12}}});
        text += bothForms(op.args, 12, "", faults);
    }
    EXPECT_GOLDEN("maint/oneshot_refused.txt", text);
}

TEST(CtrlOneShot, RestartRefusedWithoutStatusTextSaysSo) {
    const json faults = json::array({{{"opcode", "0x01050000"}, {"call", 1}, {"status", "0x8100"}}});
    SimHost host;
    host.faults(faults);
    const e2e::RunResult r = host.run({"/c0", "restart"}, kT0);
    EXPECT_XML_OK(r);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("Status = Failure"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Description = Failed to perform adapter restart."), std::string::npos)
        << r.out;
}

TEST(CtrlOneShot, FactoryDefaultsNeedingARebootIsASuccess) {
    // Status 116 is not zero, yet the command must exit 0 in both forms; the 12 in the refusal
    // test above stays a failure.
    const json faults = json::array({{{"opcode", "0x010D0000"}, {"call", 1}, {"status", 116}}});
    EXPECT_GOLDEN("maint/factorydefaults_reboot.txt",
                  bothForms({"/c0", "set", "factory", "defaults"}, 0, "", faults));
}

TEST(CtrlOneShot, FlashEraseWithoutSupportSendsNothingAndFails) {
    EXPECT_GOLDEN("maint/flasherase_unsupported.txt",
                  bothForms({"/c0", "flasherase"}, 255, bareController()));
    SimHost host(bareController());
    // The result is not checked again, as bothForms has just covered the exit code. This run
    // serves only to look at the mailboxes.
    host.run({"/c0", "flasherase"}, kT0);
    EXPECT_TRUE(host.mailboxes("0x010F0600").empty());
}

// The controller keeps each erase; a report of the block counts alone (what
// the controller show sends) erases nothing, and the counts stay.
TEST(CtrlOneShot, FlashEraseIsKeptByTheControllerAndAReportIsNot) {
    // One host is kept for all steps, since the erase count has to build up across them: 1, still
    // 1 after the show, then 2.
    SimHost host;
    struct Step {
        std::vector<std::string> args;
        const char* mbox;
        int erases;
    };
    const Step steps[] = {
        {{"/c0", "flasherase"}, "00", 1},
        {{"/c0", "show", "all"}, "01", 1},
        {{"/c0", "flasherase"}, "00", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(e2e::joinedArgs(step.args));
        // Requests pile up on the shared host, so each step is checked for adding exactly one to
        // the number seen before it.
        const size_t sent = host.mailboxes("0x010F0600").size();
        const e2e::RunResult r = host.run(step.args, kT0);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const std::vector<std::string> mboxes = host.mailboxes("0x010F0600");
        ASSERT_EQ(mboxes.size(), sent + 1);
        // Two hex digits are the first byte: 00 erases, while 01 only reports.
        EXPECT_EQ(mboxes.back().substr(0, 2), step.mbox);
        const json nv = host.state()["controllers"][0]["nvCache"];
        EXPECT_EQ(nv.value("erases", 0), step.erases);
        // the built-in board's flash: 12 of 7864320 blocks retired
        EXPECT_EQ(nv["badBlocks"], 12);
        EXPECT_EQ(nv["totalBlocks"], 7864320);
    }
}

TEST(CtrlOneShot, FactoryDefaultsGiveBackTheFactorySchedule) {
    SimHost host;
    ASSERT_EQ(host.run({"/c0", "show", "patrolread"}, kT0).exitCode, 0);
    // The state is read after a first command and written back whole, so the edit changes the mode
    // and leaves everything else as the host had it.
    json state = host.state();
    // A schedule changed by hand is what the factory reset must undo.
    state["controllers"][0]["patrolRead"]["mode"] = "manual";
    // The stream is a temporary, destroyed at the end of this statement. That closes the file, so
    // the next command reads the complete text.
    std::ofstream(host.dir() + "/state.json") << state.dump();
    ASSERT_EQ(host.run({"/c0", "set", "factory", "defaults"}, kT0).exitCode, 0);
    const json after = host.state()["controllers"][0];
    // The test asks only that the hand-made mode is gone and does not fix which mode the reset
    // gives.
    EXPECT_NE(after.value("patrolRead", json::object()).value("mode", ""), "manual");
}

// --- patrol read ---------------------------------------------------------

std::string follow(const SimHost& host, const std::vector<e2e::Step>& steps) {
    return e2e::followSteps(host, steps, kT0);
}

TEST(CtrlPatrolRead, StartedPausedResumedAndStoppedAsTheControllerAllows) {
    SimHost host;
    // The number beside each command is its expected exit code. The order matters: the pause
    // succeeds because the start came first, the resume needs the pause, and the same pause after
    // the stop ends in 50.
    EXPECT_GOLDEN("maint/patrolread_sequence.txt",
                  follow(host, {{{"/c0", "start", "pr"}, 0},
                                {{"/c0", "pause", "patrolread"}, 0},
                                {{"/c0", "show", "patrolread"}, 0},
                                {{"/c0", "resume", "pr"}, 0},
                                {{"/c0", "stop", "pr", "J"}, 0},
                                {{"/c0", "show", "patrolread"}, 0},
                                // Nothing runs now: the controller refuses a pause.
                                {{"/c0", "pause", "pr"}, 50}}));
}

TEST(CtrlPatrolRead, StopWhileStoppedSendsNothingAndFails) {
    // Manual mode is what makes patrol read count as stopped. In the automatic mode it waits for
    // its next run, and a stop is then sent, as the next test shows.
    const std::string manual = e2e::builtInHostWith(
        "manual_pr", [](json& doc) { doc["controllers"][0]["patrolRead"]["mode"] = "manual"; },
        {"/c0", "show"});
    EXPECT_GOLDEN("maint/patrolread_not_running.txt", bothForms({"/c0", "stop", "pr"}, 255, manual));
    SimHost host(manual);
    host.run({"/c0", "stop", "pr"}, kT0);
    EXPECT_TRUE(host.mailboxes(kPrStop).empty());
}

// Between the runs of the automatic mode patrol read waits (Ready): the stop
// is sent and taken, and the schedule stays as it was.
TEST(CtrlPatrolRead, StopWhileWaitingForTheNextRunIsTaken) {
    SimHost host;
    const e2e::RunResult before = host.run({"/c0", "show", "patrolread", "J"}, kT0);
    ASSERT_EQ(before.exitCode, 0) << before.out;
    std::string state;
    // The data is held in a variable because looping over a member of a temporary would leave the
    // loop reading a destroyed object.
    const json shown = e2e::responseDataOf(before);
    for (const json& row : shown["Controller Properties"]) {
        if (row.value("Ctrl_Prop", "") == "PR Current State")
            state = row.value("Value", "");
    }
    // The rest of the test means something only from this state, so any other ends it here.
    ASSERT_EQ(state, "Ready") << before.out;
    const std::string stateBefore = host.stateText();
    // Two empty texts would compare as equal below, so an unreadable state has to be ruled out
    // first.
    ASSERT_FALSE(stateBefore.empty());
    const e2e::RunResult stopped = host.run({"/c0", "stop", "pr", "J"}, kT0);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.out;
    EXPECT_EQ(e2e::cmdStatusOf(stopped).value("Status", ""), "Success");
    EXPECT_EQ(e2e::responseDataOf(stopped)["Controller Properties"][0].value("Result", ""),
              "Success");
    EXPECT_EQ(host.mailboxes(kPrStop).size(), 1u);
    // The raw text is compared, so any change to the saved state shows, not just one to the
    // schedule.
    EXPECT_EQ(host.stateText(), stateBefore);
    EXPECT_EQ(e2e::hostIndependentPayload(host.run({"/c0", "show", "patrolread", "J"}, kT0).out),
              e2e::hostIndependentPayload(before.out));
}

TEST(CtrlPatrolRead, StopIsSentWhenTheStateCannotBeRead) {
    SimHost host;
    ASSERT_EQ(host.run({"/c0", "start", "pr"}, kT0).exitCode, 0);
    // The stop normally reads the status to decide whether there is anything to stop. When that
    // read fails it must send the stop anyway, and the failed read must not show in the exit code.
    host.faults(json::array({{{"opcode", kPrStatus}, {"call", 1}, {"status", 12}}}));
    const e2e::RunResult r = host.run({"/c0", "stop", "pr"}, kT0);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(host.mailboxes(kPrStop).size(), 1u);
}

TEST(CtrlPatrolRead, PauseAndResumeWithoutSupport) {
    EXPECT_GOLDEN("maint/patrolread_unsupported.txt",
                  bothForms({"/c0", "pause", "pr"}, 255, bareController()) +
                      bothForms({"/c0", "resume", "pr"}, 255, bareController()));
}

TEST(CtrlPatrolRead, RefusalsWithoutStatusTextUseTheirOwnWords) {
    // A library status has no firmware text: start says "startPr failed",
    // pause and resume "-".
    std::string text;
    for (const char* verb : {"start", "pause", "resume"}) {
        // The verb is a plain character pointer, so it is made a std::string to compare its text.
        // Pause and resume share one opcode.
        const char* opcode = std::string(verb) == "start" ? kPrStart : "0x01070600";
        const json faults = json::array({{{"opcode", opcode}, {"call", 1}, {"status", "0x8100"}}});
        text += bothForms({"/c0", verb, "pr"}, 255, "", faults);
    }
    EXPECT_GOLDEN("maint/patrolread_library_status.txt", text);
}

TEST(CtrlPatrolRead, AllControllersEachGetTheirBlock) {
    SimHost host(raidOnlyHost());
    const e2e::RunResult r = host.run({"/call", "start", "pr", "J"}, kT0);
    EXPECT_XML_OK(r);
    json doc;
    EXPECT_ONE_JSON(r, doc);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // This host has two controllers, so there must be two blocks in one JSON document and, below,
    // two start requests.
    ASSERT_EQ(doc["Controllers"].size(), 2u);
    EXPECT_EQ(host.mailboxes(kPrStart).size(), 2u);
}

}  // namespace
