// Drive operations against the simulated controller: the request each one
// sends, the drive's state before and after, the firmware's refusals (which
// change nothing), and the drive background operations over time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "tests/unit/adapter/FakeClock.h"
#include "tests/unit/elements/ElementsHarness.h"

namespace {

using elemtest::Json;

// Runs drive operations on a simulated controller and checks the returned status, the requests in
// the host's transcript and the state the simulator saves. Bodies run in a child and hand back one
// string, so results are formatted inside and compared outside. Each call here builds a new facade
// over a new data object, so asking through a new one shows what the controller holds, apart from
// what an older object remembers. The tests over time move a fake clock between child runs on one
// host, whose saved state carries the operation from step to step.
std::unique_ptr<PhysicalDevice> drive(Controller* ctrl, U16 deviceId) {
    return std::unique_ptr<PhysicalDevice>(static_cast<PhysicalDevice*>(PhysicalDevice::create(
        new PdDataOxu(ctrl, new PdIdOxu(255, 255, deviceId, 0xFFFF)), ctrl)));
}

// Runs body in a child over the host's first controller.
std::string onFirstController(const elemtest::SimHost& host,
                              const std::function<std::string(Controller*)>& body) {
    // Having no controller becomes ordinary text, so it shows up as a mismatch in the caller's
    // comparison.
    return host.run([&body] {
        Controller* ctrl = elemtest::firstController();
        return ctrl ? body(ctrl) : std::string("no controller");
    });
}

// The built-in host as the simulator saves it, for members to be changed.
Json builtInState() {
    // One run over the controller comes first, so that the simulator has a state to read back. The
    // faults member is then dropped, which leaves a scenario that a new host can start from.
    elemtest::SimHost builtIn(Json{});
    builtIn.run([] { return std::string(elemtest::firstController() ? "" : "none"); });
    Json state = builtIn.state();
    state.erase("faults");
    return state;
}

// "opcode mailbox status" of the requests of `opcode`, in order.
std::vector<std::string> requests(const elemtest::SimHost& host, U32 opcode) {
    std::vector<std::string> out;
    std::ifstream in(host.dir() + "/state/transcript.jsonl");
    for (std::string line; std::getline(in, line);) {
        // Exceptions are off, so a line that does not parse yields a discarded value and is
        // skipped instead of ending the test.
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("kind", "") != "dcmd" ||
            std::strtoul(j.value("opcode", "").c_str(), nullptr, 16) != opcode)
            continue;
        // The status is printed in decimal after the mailbox hex, which is the form the expected
        // strings in the operation table use.
        out.push_back(j.value("mbox", "") + " " + std::to_string(j.value("status", 0u)));
    }
    return out;
}

// Returns a reference into state, so the caller has to keep that Json alive; callers store
// host.state() in a local first.
const Json& driveIn(const Json& state, U16 id) {
    for (const Json& d : state["controllers"][0]["drives"])
        if (d["deviceId"] == id)
            return d;
    // Static, so the reference stays valid after the return when no drive has the id.
    static const Json none;
    return none;
}

// Asks through a drive object of its own, so the answer does not depend on a record another object
// holds. A failed read gives its status in words and cannot be taken for a state number.
std::string fwState(Controller* ctrl, U16 id) {
    U16 state = 0xFFFF;
    const int status = drive(ctrl, id)->getFwState(&state);
    return status == 0 ? std::to_string(state) : "status " + std::to_string(status);
}

// One row of the table: the call is made on deviceId and must cause exactly one request of opcode.
struct OpCase {
    const char* name;
    U16 deviceId;
    // The controller is passed along because a copyback has to build its second drive on it.
    std::function<int(PhysicalDevice&, Controller*)> call;
    U32 opcode;
    const char* request;  // mailbox and status the firmware answered
};

// Drive 8 is an online RAID 5 member (sequence number 1), 16 unconfigured.
TEST(PdOperations, RequestsAndFirmwareAnswers) {
    // The mailbox starts with the device id, low byte first (1000 is 16), and in most rows the
    // sequence number (0100 is 1). Arguments follow: an erase of type 0 without patterns gets aa
    // and 55. A locate puts its time in place of the sequence number, 1e for 30. A copyback is
    // called on the source, yet the target comes first: 16, then 8. Pause and resume share an
    // opcode, and the fifth byte is 0 to pause and 1 to resume.
    const OpCase cases[] = {
        {"start rebuild of an online drive", 8, [](PhysicalDevice& pd, Controller*) { return pd.startRebuild(); },
         KX_DCMD_PD_REBUILD_START, "080001000000000000000000 50"},
        {"clear", 16, [](PhysicalDevice& pd, Controller*) { return pd.startClear(); },
         KX_DCMD_PD_CLEAR_START, "100001000000000000000000 0"},
        {"locate names the device id alone", 16,
         [](PhysicalDevice& pd, Controller*) { return pd.startLocate(0); },
         KX_DCMD_PD_LOCATE_START, "100000000000000000000000 0"},
        {"locate for a time", 16, [](PhysicalDevice& pd, Controller*) { return pd.startLocate(30); },
         KX_DCMD_PD_LOCATE_START, "10001e000000000000000000 0"},
        {"erase patterns default", 16,
         [](PhysicalDevice& pd, Controller*) { return pd.startSecureErase(0, 0, 0); },
         KX_DCMD_PD_SECURE_ERASE_START, "1000010000aa550000000000 0"},
        {"erase patterns given", 16,
         [](PhysicalDevice& pd, Controller*) { return pd.startSecureErase(1, 0x12, 0x34); },
         KX_DCMD_PD_SECURE_ERASE_START, "100001000112340000000000 0"},
        {"crypto erase of a drive without encryption", 16,
         [](PhysicalDevice& pd, Controller*) { return pd.startSecureErase(130, 0, 0); },
         KX_DCMD_PD_SECURE_ERASE_START, "1000010082aa550000000000 78"},
        {"sanitize without AUSE", 16,
         [](PhysicalDevice& pd, Controller*) {
             // A sanitize uses the opcode of the secure erase, and 0x44 goes where that puts its
             // type. No pattern bytes follow, so the default aa 55 must not appear here.
             bool ause = false;
             return pd.startSanitize(0x44, ause);
         },
         KX_DCMD_PD_SECURE_ERASE_START, "100001004400000000000000 0"},
        {"extended sanitize", 16,
         [](PhysicalDevice& pd, Controller*) { return pd.startSanitizeExt(0x42, 0x07, 1, 2, 3, 4); },
         KX_DCMD_PD_SECURE_ERASE_START_EXT, "100001004207010203040000 0"},
        {"pause a rebuild that does not run", 8,
         [](PhysicalDevice& pd, Controller*) { return pd.suspendRebuild(); },
         KX_DCMD_PD_REBUILD_SUSPEND_RESUME, "080001000000000000000000 50"},
        {"resume a copyback that does not run", 8,
         [](PhysicalDevice& pd, Controller*) { return pd.resumeCopyBack(); },
         KX_DCMD_PD_COPYBACK_SUSPEND_RESUME, "080001000100000000000000 50"},
        {"copyback onto drive 16", 8,
         [](PhysicalDevice& pd, Controller* ctrl) { return pd.startCopyBack(drive(ctrl, 16).get()); },
         KX_DCMD_PD_COPYBACK_START, "100001000800010000000000 13"},
        {"replace a row that is not missing", 16,
         [](PhysicalDevice& pd, Controller*) { return pd.replaceMissingDrive(0, 2); },
         KX_DCMD_PD_MISSING_REPLACE, "100001000000020000000000 10"},
        {"prepare for removal", 16, [](PhysicalDevice& pd, Controller*) { return pd.prepareForRemoval(); },
         KX_DCMD_PD_REMOVE_PREP, "100001000000000000000000 0"},
        {"reprovision", 16, [](PhysicalDevice& pd, Controller*) { return pd.pdReprovision(); },
         KX_DCMD_PD_REPROVISION, "100001000000000000000000 77"},
    };
    for (const OpCase& c : cases) {
        // A new host for each row, because a clear or erase left running on drive 16 would change
        // the answer to the next row.
        elemtest::SimHost host(Json{});
        const std::string out = onFirstController(host, [&c](Controller* ctrl) {
            auto pd = drive(ctrl, c.deviceId);
            return std::to_string(c.call(*pd, ctrl));
        });
        const std::vector<std::string> sent = requests(host, c.opcode);
        // Stops before sent[0] is read when nothing was sent; the message then shows what the call
        // returned.
        ASSERT_EQ(sent.size(), 1u) << c.name << ": " << out;
        EXPECT_EQ(sent[0], c.request) << c.name;
        // The expected return value is the text after the last space of the request, so "... 50"
        // gives "50". The firmware's status must reach the caller unchanged.
        EXPECT_EQ(out, c.request + std::string(c.request).rfind(' ') + 1) << c.name;
    }
}

TEST(PdOperations, StateChangesAreKeptAndRefusalsChangeNothing) {
    elemtest::SimHost host(Json{});
    const std::string out = onFirstController(host, [](Controller* ctrl) {
        std::ostringstream text;
        auto pd = drive(ctrl, 16);
        // Refused with 50; the separate read afterwards still gives 0, so nothing changed in the
        // drive.
        text << "online " << pd->setState(KX_PD_STATE_ONLINE) << " now " << fwState(ctrl, 16);
        text << "; bad " << pd->setState(KX_PD_STATE_UNCONFIGURED_BAD);
        U16 cached = 0;
        // Asks the object that made the change: it must report 1 too, not the state from before
        // its own setState.
        pd->getFwState(&cached);
        text << " cached " << cached << " fresh " << fwState(ctrl, 16);
        // The drive is already in this state, so the call answers -1 by itself.
        text << "; again " << pd->setState(KX_PD_STATE_UNCONFIGURED_BAD);
        auto member = drive(ctrl, 9);
        text << "; offline " << member->setState(KX_PD_STATE_OFFLINE) << " now "
             << fwState(ctrl, 9);
        return text.str();
    });
    EXPECT_EQ(out, "online 50 now 0; bad 0 cached 1 fresh 1; again -1; offline 0 now 16");
    // The same state again is not sent.
    EXPECT_EQ(requests(host, KX_DCMD_PD_STATE_SET).size(), 3u);
    const Json state = host.state();
    EXPECT_EQ(driveIn(state, 16)["state"], "unconfiguredBad");
    EXPECT_EQ(driveIn(state, 9)["state"], "offline");
    std::vector<std::string> events;
    for (const Json& e : state["controllers"][0]["eventLog"]["events"])
        if (e["code"] == 114)
            events.push_back(e["description"]);
    // The log names drives in hex, so PD 10 is drive 16 and e0xfc is enclosure 252. The refused
    // change to online must leave no event.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "State change on PD 10(e0xfc/s7) from Unconfigured Good to Unconfigured Bad",
                          "State change on PD 09(e0xfc/s1) from Online to Offline"}));
}

TEST(PdOperations, HotSpares) {
    elemtest::SimHost host(Json{});
    const std::string out = onFirstController(host, [](Controller* ctrl) {
        std::ostringstream text;
        // The spare record holds sixteen arrays at most.
        ArrayList<Array*> tooMany(17);
        // Null entries are enough, because the list must be refused for its length of 17 alone.
        for (int i = 0; i < 17; ++i)
            tooMany.add(nullptr);
        text << "seventeen " << drive(ctrl, 16)->makeSpare(&tooMany, false, false);
        text << "; global " << drive(ctrl, 16)->makeSpare(nullptr, true, false);
        // A new object after the spare was made, so the global flag and state 2 are read back from
        // the controller.
        auto spare = drive(ctrl, 16);
        text << " GHS " << spare->isGlobalHSP() << " state " << fwState(ctrl, 16);
        // Unlike a repeated setState, making a spare twice does reach the firmware, which answers
        // 50. That is the second of the two requests counted below.
        text << "; again " << spare->makeSpare(nullptr, false, false);
        text << "; remove " << spare->removeSpare() << " state " << fwState(ctrl, 16);
        text << "; remove a member " << drive(ctrl, 8)->removeSpare();
        return text.str();
    });
    EXPECT_EQ(out, "seventeen -1; global 0 GHS 1 state 2; again 50; remove 0 state 0; remove a "
                   "member 50");
    const std::vector<std::string> made = requests(host, KX_DCMD_CFG_MAKE_SPARE);
    EXPECT_EQ(made.size(), 2u);  // the list that is too long is never sent
    const Json state = host.state();
    // Drive 15 is a spare of the built-in host that this test does not touch. Drive 16 must be
    // gone from the list after removeSpare.
    EXPECT_EQ(state["controllers"][0]["spares"], Json::parse(R"([{"drive": 15}])"));
}

TEST(PdOperations, MissingRowIsMarkedAndReplaced) {
    elemtest::SimHost host(Json{});
    const std::string out = onFirstController(host, [](Controller* ctrl) {
        std::ostringstream text;
        // An online member cannot be marked missing, so the order matters: the refusal, then
        // offline, then the mark, which leaves the drive in state 1.
        text << "online " << drive(ctrl, 12)->markMissing();
        text << "; offline " << drive(ctrl, 12)->setState(KX_PD_STATE_OFFLINE);
        text << " mark " << drive(ctrl, 12)->markMissing() << " state " << fwState(ctrl, 12);
        // Row 2 is open now, but drive 16 is refused with 13. Drive 20 is refused with 40 for row
        // 7, which does not exist, and accepted for row 2. Neither refusal may use up the row.
        text << "; too small " << drive(ctrl, 16)->replaceMissingDrive(0, 2);
        text << "; no such row " << drive(ctrl, 20)->replaceMissingDrive(0, 7);
        text << "; replace " << drive(ctrl, 20)->replaceMissingDrive(0, 2) << " state "
             << fwState(ctrl, 20);
        return text.str();
    });
    // The new member ends in state 16, which is offline: replacing a row does not bring the drive
    // online.
    EXPECT_EQ(out, "online 50; offline 0 mark 0 state 1; too small 13; no such row 40; replace 0 "
                   "state 16");
    // Drive 20 takes the third place, where 12 was, and the other members keep their order.
    EXPECT_EQ(host.state()["controllers"][0]["diskGroups"][0]["spans"][0],
              Json::parse("[8, 9, 20, 13]"));
}

TEST(PdOperations, SpinUpWakesAStoppedDrive) {
    Json state = builtInState();
    // Drive 20 is left spinning for the row that expects no request.
    for (Json& d : state["controllers"][0]["drives"])
        if (d["deviceId"] == 16 || d["deviceId"] == 17)
            d["powerState"] = "stopped";
    // The last digits decide bit 1: 0x07 is binary 111 and has it set, 0x05 is 101 and has it
    // clear.
    const struct {
        const char* name;
        const char* pdOperations;  // bit 1: spin drives up before configuring them
        U16 deviceId;
        const char* want;
        size_t sent;
    } cases[] = {
        {"stopped drive", "0x00BE6B07", 16, "0 power 0", 1},
        {"drive already spinning", "0x00BE6B07", 20, "0 power 0", 0},
        {"controller without spin-up", "0x00BE6905", 17, "0 power 1", 0},
    };
    for (const auto& c : cases) {
        // A copy for each row, so the capabilities of one row do not carry over to the next.
        Json s = state;
        s["controllers"][0]["capabilities"]["pdOperations"] = c.pdOperations;
        elemtest::SimHost host(s);
        const U16 id = c.deviceId;
        const std::string out = onFirstController(host, [id](Controller* ctrl) {
            // The status is 0 in all three rows, even where the controller cannot spin drives up
            // and the drive stays stopped. The power state and the number of requests are what
            // tell the rows apart.
            const int status = drive(ctrl, id)->spinUp();
            // 9 is in none of the expected texts, so a read that wrote nothing would be noticed.
            U16 power = 9;
            drive(ctrl, id)->getPDPowerState(&power);
            return std::to_string(status) + " power " + std::to_string(power);
        });
        EXPECT_EQ(out, c.want) << c.name;
        EXPECT_EQ(requests(host, KX_DCMD_PD_POWER_STATE_SET).size(), c.sent) << c.name;
    }
}

// Puts the progress record and the firmware state into one line, both read at the current fake
// time. Progress counts up to 65535, so 16383 is a quarter. The rebuild is shown as active/paused.
std::string progressText(Controller* ctrl, U16 id) {
    PD_PROGRESS p;
    const int status = drive(ctrl, id)->getProgress(&p);
    std::ostringstream text;
    text << "status " << status << " rbld " << p.active.rbld << "/" << p.pause.rbld << " "
         << p.rbld.progress << "/65535 " << p.rbld.elapsedSecs << "s clear " << p.active.clear
         << " " << p.clear.progress << "/65535 copyback "
         << p.active.copyBack << " locate " << p.active.locate;
    return text.str() + " state " + fwState(ctrl, id);
}

// A rebuild of an hour: started, paused for a while, resumed, and completed
// once its hour of work is done; the member comes back online and the
// virtual drive optimal. The built-in board has point-in-time progress, so
// the seconds are those of the last per cent.
TEST(PdBackgroundOps, RebuildOverTime) {
    UNDER_FAKETIME("2025-06-01 10:00:00", "UTC");
    elemtest::SimHost host(Json{});
    // The clock is set before the child runs, so the whole body sees the same moment. All steps
    // share one host and build on what the last one left, so they must stay in order of time.
    auto step = [&host](const char* when, const std::function<std::string(Controller*)>& body) {
        fakeclock::set(when);
        return onFirstController(host, body);
    };
    EXPECT_EQ(step("2025-06-01 10:00:00",
                   [](Controller* ctrl) {
                       auto pd = drive(ctrl, 9);
                       std::ostringstream t;
                       // These calls depend on running from left to right, which C++17 guarantees
                       // for <<: the drive must be offline before its rebuild starts, and the
                       // progress is read last. State 20 is a drive in rebuild.
                       t << pd->setState(KX_PD_STATE_OFFLINE) << " " << pd->startRebuild() << " "
                         << progressText(ctrl, 9);
                       return t.str();
                   }),
              "0 0 status 0 rbld 1/0 0/65535 36s clear 0 0/65535 copyback 0 locate 0 state 20");
    // 15 of 60 minutes are done, and a quarter of 65535 is 16383. A paused rebuild still counts as
    // active, hence 1/1.
    EXPECT_EQ(step("2025-06-01 10:15:00",
                   [](Controller* ctrl) {
                       std::ostringstream t;
                       t << drive(ctrl, 9)->suspendRebuild() << " " << progressText(ctrl, 9);
                       return t.str();
                   }),
              "0 status 0 rbld 1/1 16383/65535 36s clear 0 0/65535 copyback 0 locate 0 "
              "state 20");
    // The 105 minutes of pause add nothing: progress is still 16383 when the rebuild resumes.
    EXPECT_EQ(step("2025-06-01 12:00:00",
                   [](Controller* ctrl) {
                       bool resume = false;
                       drive(ctrl, 9)->isRebuildResumeAllowed(resume);
                       std::ostringstream t;
                       t << resume << " " << drive(ctrl, 9)->resumeRebuild() << " "
                         << progressText(ctrl, 9);
                       return t.str();
                   }),
              "1 0 status 0 rbld 1/0 16383/65535 36s clear 0 0/65535 copyback 0 locate 0 "
              "state 20");
    // 15 minutes before the pause and 30 after it make 45 of 60, and three quarters of 65535 is
    // 49151.
    EXPECT_EQ(step("2025-06-01 12:30:00",
                   [](Controller* ctrl) { return progressText(ctrl, 9); }),
              "status 0 rbld 1/0 49151/65535 36s clear 0 0/65535 copyback 0 locate 0 state 20");
    // The full 60 minutes of work are reached. The progress is cleared, the drive reads state 24,
    // and stopping a rebuild that has ended is refused with 50.
    EXPECT_EQ(step("2025-06-01 12:45:00",
                   [](Controller* ctrl) {
                       std::ostringstream t;
                       t << progressText(ctrl, 9) << " stop " << drive(ctrl, 9)->abortRebuild();
                       return t.str();
                   }),
              "status 0 rbld 0/0 0/65535 0s clear 0 0/65535 copyback 0 locate 0 state 24 "
              "stop 50");
    const Json state = host.state();
    // A finished rebuild must leave no entry behind in the saved drive.
    EXPECT_FALSE(driveIn(state, 9).contains("operations"));
    EXPECT_EQ(driveIn(state, 9)["state"], "online");
    std::vector<U32> codes;
    for (const Json& e : state["controllers"][0]["eventLog"]["events"])
        if (e["code"] == 100 || e["code"] == 105)
            codes.push_back(e["code"]);
    // 105 appears once although the rebuild was started, paused and resumed, so resuming must not
    // log it again.
    EXPECT_EQ(codes, (std::vector<U32>{105, 100}));
}

// A clear runs at the rate the scenario gives and can be stopped; a copyback
// hands the source's row to its target when it is done.
TEST(PdBackgroundOps, ClearStopAndCopybackCompletion) {
    UNDER_FAKETIME("2025-06-01 10:00:00", "UTC");
    Json state = builtInState();
    // Short, round durations keep the expected figures easy to work out: 100 seconds for the clear
    // and 600 for the copyback.
    state["controllers"][0]["bgOpSeconds"] = Json{{"clear", 100}, {"copyback", 600}};
    elemtest::SimHost host(state);
    auto step = [&host](const char* when, const std::function<std::string(Controller*)>& body) {
        fakeclock::set(when);
        return onFirstController(host, body);
    };
    EXPECT_EQ(step("2025-06-01 10:00:00",
                   [](Controller* ctrl) {
                       std::ostringstream t;
                       // The second clear of drive 17 is refused with 37 because the first is
                       // running. The copyback goes from 13 to 20 and runs alongside it.
                       t << drive(ctrl, 17)->startClear() << " " << drive(ctrl, 17)->startClear()
                         << " " << drive(ctrl, 13)->startCopyBack(drive(ctrl, 20).get());
                       return t.str();
                   }),
              "0 37 0");
    // After 50 seconds the clear is at 50/100, which is 32767, and the copyback at 50/600, which
    // is 5461. The copyback reports on its target, drive 20, and uses the rebuild's progress
    // fields while only the copyback flag is set. Its 6 seconds are one per cent of 600. Stopping
    // the clear resets its progress to 0.
    EXPECT_EQ(step("2025-06-01 10:00:50",
                   [](Controller* ctrl) {
                       std::ostringstream t;
                       t << progressText(ctrl, 17) << " | " << progressText(ctrl, 20) << " | stop "
                         << drive(ctrl, 17)->abortClear() << " " << progressText(ctrl, 17);
                       return t.str();
                   }),
              "status 0 rbld 0/0 0/65535 0s clear 1 32767/65535 copyback 0 locate 0 state 0 | "
              "status 0 rbld 0/0 5461/65535 6s clear 0 0/65535 copyback 1 locate 0 state 32 | "
              "stop 0 status 0 rbld 0/0 0/65535 0s clear 0 0/65535 copyback 0 locate 0 state 0");
    // Exactly 600 seconds after the start the copyback is done: the target reads 24, online, and
    // the source 0, unconfigured.
    EXPECT_EQ(step("2025-06-01 10:10:00",
                   [](Controller* ctrl) {
                       std::ostringstream t;
                       t << fwState(ctrl, 20) << " " << fwState(ctrl, 13);
                       return t.str();
                   }),
              "24 0");
    // Drive 20 stands in the last place, which was 13's; the other rows are untouched.
    EXPECT_EQ(host.state()["controllers"][0]["diskGroups"][0]["spans"][0],
              Json::parse("[8, 9, 12, 20]"));
}

}  // namespace
