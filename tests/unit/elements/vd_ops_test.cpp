// The virtual drive's operations against the simulated firmware: what each
// request carries, what the firmware refuses, the checks on allowed
// operations, and operations that run over time under a stopped clock.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "tests/support/SimChild.h"
#include "tests/unit/adapter/FakeClock.h"
#include "tests/unit/elements/PassThruTranscript.h"

namespace {

using simchild::Json;
using simchild::SimHost;

// The built-in host: drive 0 is RAID 5 on drives 8, 9, 12, 13; drive 1 is
// RAID 1 on drives 10 and 14.
std::unique_ptr<VirtualDisk> vdOf(Controller* ctrl, U16 targetId, U16 seqNum = 1) {
    // Makes a new object on each call, so a test that calls it again starts from the id alone and
    // carries nothing over from an earlier object. The sequence number travels with the requests;
    // a wrong one is how the refusal tests provoke status 4.
    return std::unique_ptr<VirtualDisk>(static_cast<VirtualDisk*>(
        VirtualDisk::create(new VdDataOxu(ctrl, new VdIdOxu(0, targetId, seqNum)), ctrl)));
}

// Tests get a single string back from the run, which is why they pack statuses and flags into
// text. Without a controller the text is "no controller", which matches no expected result and so
// fails the comparison.
std::string onController(const SimHost& host, const std::function<std::string(Controller*)>& body) {
    return host.run([&body] {
        Controller* ctrl = simchild::firstController();
        return ctrl ? body(ctrl) : std::string("no controller");
    });
}

// "opcode mailbox-bytes-0-7 length status" of the DCMDs of `opcode`.
std::vector<std::string> requestsOf(const SimHost& host, U32 opcode) {
    // Gives the matching requests in the order of the transcript, so it is called after the run. A
    // transcript that cannot be opened gives an empty list, the same as no matching request.
    std::vector<std::string> out;
    std::ifstream in(host.dir() + "/state/transcript.jsonl");
    for (std::string line; std::getline(in, line);) {
        // Parsing without exceptions: a line that is not valid JSON comes back as discarded and is
        // skipped below.
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("kind", "") != "dcmd" ||
            std::strtoul(j.value("opcode", "").c_str(), nullptr, 16) != opcode)
            continue;
        // Sixteen hex digits are the first eight mailbox bytes. Length and status are printed in
        // decimal, unlike the opcode.
        out.push_back(j.value("opcode", "") + " " + j.value("mbox", "").substr(0, 16) + " " +
                      std::to_string(j.value("length", 0u)) + " " +
                      std::to_string(j.value("status", 0u)));
    }
    return out;
}

// Runs body over the first controller with the stopped clock at `when`.
std::string atTime(const SimHost& host, const char* when,
                   const std::function<std::string(Controller*)>& body) {
    // The clock is set before the run begins, so all that the body asks is answered for this one
    // moment. Tests that use this open with UNDER_FAKETIME.
    fakeclock::set(when);
    return onController(host, body);
}

// Runs a default host once and returns the state it leaves, as a base that tests alter and pass to
// a second host.
Json builtInState() {
    SimHost host(Json{});
    host.run([] { return std::string(simchild::firstController() ? "" : "no controller"); });
    return host.state();
}

// One operation and the single request it must produce.
struct RequestCase {
    const char* name;
    U16 targetId;
    std::function<int(VirtualDisk*)> run;
    U32 opcode;
    const char* want;  // the request as served, status included
};

TEST(VdOperations, WhatEachRequestCarries) {
    // Reading a row: in "0100010002aa5500" the first byte is target 1, bytes 2 and 3 are sequence
    // number 1 with the low byte first, byte 4 is the erase type 2, and bytes 5 and 6 are the
    // patterns. Passing 0 for both patterns gives aa and 55; passing 0x0F and 0xF0 sends them as
    // they are. Clearing the counters of all drives puts ff in the target and leaves the sequence
    // number 0.
    const RequestCase cases[] = {
        {"fast init", 1, [](VirtualDisk* v) { return v->startFastInit(); }, KX_DCMD_LD_INIT_START,
         "0x03060100 0100010000000000 0 0"},
        {"full init", 1, [](VirtualDisk* v) { return v->startFullInit(); }, KX_DCMD_LD_INIT_START,
         "0x03060100 0100010001000000 0 0"},
        {"check", 1, [](VirtualDisk* v) { return v->startCc(); }, KX_DCMD_LD_CC_START,
         "0x03050100 0100010000000000 0 0"},
        {"erase with default patterns", 1,
         [](VirtualDisk* v) { return v->startSecureErase(2, 0, 0, 0); },
         KX_DCMD_LD_SECURE_ERASE_START, "0x03130100 0100010002aa5500 0 0"},
        {"erase with own patterns", 1,
         [](VirtualDisk* v) { return v->startSecureErase(1, 0, 0x0F, 0xF0); },
         KX_DCMD_LD_SECURE_ERASE_START, "0x03130100 01000100010ff000 0 0"},
        {"hide one", 0, [](VirtualDisk* v) { return v->HideVd(); }, KX_DCMD_LD_SET_HIDDEN,
         "0x03040020 0000010000000000 0 0"},
        {"hide group", 0, [](VirtualDisk* v) { return v->HideDG(); }, KX_DCMD_LD_SET_HIDDEN,
         "0x03040020 0000010001000000 0 0"},
        {"transport ready", 0, [](VirtualDisk* v) { return v->TransportDG(0x03); },
         KX_DCMD_LD_SET_TRANSPORT_READY, "0x03040070 0000010003000000 0 0"},
        {"counters of all", 1, [](VirtualDisk* v) { return v->clearLdCounters(true, 0); },
         KX_DCMD_LD_COUNTERS_CLEAR, "0x03160100 ff00000000000000 65535 0"},
        {"counters of one", 1, [](VirtualDisk* v) { return v->clearLdCounters(false, 0); },
         KX_DCMD_LD_COUNTERS_CLEAR, "0x03160100 0100010000000000 65535 0"},
    };
    for (const RequestCase& c : cases) {
        // A host for each case, so that an operation started by one row cannot block the next and
        // the transcript holds this row's requests alone.
        SimHost host(Json{});
        const std::string out = onController(host, [&](Controller* ctrl) {
            // The temporary unique_ptr lives until the end of the full expression, so the raw
            // pointer stays valid while the operation runs.
            return std::to_string(c.run(vdOf(ctrl, c.targetId).get()));
        });
        EXPECT_EQ(out, "0") << c.name;
        // All matching requests are joined, so an operation that sent its request twice would fail
        // here too.
        EXPECT_EQ(simchild::join(requestsOf(host, c.opcode)), c.want) << c.name;
    }
}

// Requests whose fields are the caller's: the blocked-access clear of all
// drives keeps the sequence number, and a reconstruction of more drives than
// its record holds is refused before anything is sent.
TEST(VdOperations, BlockedAccessAndReconstructionRecords) {
    // Sequence number 7 differs from the default 1, which makes it recognisable in the mailbox
    // bytes below.
    SimHost host(Json{});
    const std::string out = onController(host, [](Controller* ctrl) {
        std::ostringstream t;
        t << vdOf(ctrl, 1, 7)->setRemoveBlockedAccess(1) << " ";
        // The entries are null on purpose: the count has to be refused before any entry is looked
        // at. The list itself has room for 40, so the limit met here is that of the request and
        // not of the list.
        ArrayList<PhysicalDevice*> many(40);
        for (int i = 0; i < 33; ++i)
            many.add(nullptr);
        t << vdOf(ctrl, 1)->startRecons(5, 1, &many, 0);
        return t.str();
    });
    // The text before the first space, the status of the blocked-access clear, is left out of the
    // comparison; this test is about the bytes that were sent.
    EXPECT_EQ(out.substr(out.find(' ')), " -1");
    const std::vector<std::string> sent = requestsOf(host, KX_DCMD_LD_CLEAR_BLOCKED);
    ASSERT_EQ(sent.size(), 1u);
    // The opcode text "0x" plus eight digits and a space take 11 characters, so this picks mailbox
    // bytes 0 to 3: ff00 for all drives and 0700 for sequence number 7, low byte first.
    EXPECT_EQ(sent[0].substr(11, 8), "ff000700");
    EXPECT_TRUE(requestsOf(host, KX_DCMD_LD_RECONS_START).empty());
}

using Op = std::function<int(VirtualDisk*)>;

// A refusal and the state it needs. The expected value is the firmware's status in decimal, as the
// operation returns it.
struct RefusalCase {
    const char* name;
    U16 targetId;
    U16 seqNum;
    Op before;  // succeeds first, or null
    Op refused;
    const char* want;
};

// What the firmware refuses leaves the drive as it was.
TEST(VdOperations, FirmwareRefusals) {
    // Named because the table uses them in both roles: as the step that must succeed first and as
    // the request that is then refused.
    const Op check = [](VirtualDisk* v) { return v->startCc(); };
    const Op hide = [](VirtualDisk* v) { return v->HideVd(); };
    // In these rows 23 answers a request made while a check runs, and 50 one that does not fit the
    // drive's present state, such as an abort with nothing running or a second hide. An argument
    // that is not accepted gives 3, and a sequence number that does not match gives 4.
    const RefusalCase cases[] = {
        {"unknown sequence number", 1, 9, nullptr, check, "4"},
        {"second check while one runs", 1, 1, check, check, "23"},
        {"init while a check runs", 1, 1, check, [](VirtualDisk* v) { return v->startFastInit(); },
         "23"},
        {"abort a check that does not run", 1, 1, nullptr,
         [](VirtualDisk* v) { return v->abortCc(); }, "50"},
        {"resume what is not paused", 1, 1, nullptr,
         [](VirtualDisk* v) { return v->resumeCCBGI(); }, "50"},
        {"unhide a visible drive", 0, 1, nullptr, [](VirtualDisk* v) { return v->UnHideVd(); },
         "50"},
        {"hide twice", 0, 1, hide, hide, "50"},
        {"erase that deletes afterwards", 0, 1, nullptr,
         [](VirtualDisk* v) { return v->startSecureErase(0, 1, 0, 0); }, "3"},
        {"unknown counter", 0, 1, nullptr,
         [](VirtualDisk* v) { return v->clearLdCounters(false, 1); }, "3"},
        {"join without a split", 1, 1, nullptr,
         [](VirtualDisk* v) { return v->VdJoinMirror(0); }, "50"},
        {"split of a parity drive", 0, 1, nullptr, [](VirtualDisk* v) { return v->VdBreakMirror(); },
         "30"},
    };
    for (const RefusalCase& c : cases) {
        SimHost host(Json{});
        const std::string out = onController(host, [&](Controller* ctrl) {
            // One object serves both steps, so the second request goes out with the same id as the
            // first, and the refusal comes from what the first one started.
            auto vd = vdOf(ctrl, c.targetId, c.seqNum);
            const int first = c.before ? c.before(vd.get()) : 0;
            // A failed first step is marked with "before", so that its status cannot pass for the
            // expected refusal.
            return first != 0 ? "before " + std::to_string(first)
                              : std::to_string(c.refused(vd.get()));
        });
        EXPECT_EQ(out, c.want) << c.name;
    }
    // A refused request keeps nothing.
    SimHost host(Json{});
    // The reference comes from a host of its own that saw none of these requests. Only the virtual
    // drives are compared, so whatever else a refused request may record does not matter here.
    const Json before = builtInState()["controllers"][0]["virtualDrives"];
    // The statuses are dropped; the table above covers refusals of these kinds. Here only the
    // state that remains counts.
    onController(host, [](Controller* ctrl) {
        vdOf(ctrl, 1)->abortCc();
        vdOf(ctrl, 0)->UnHideVd();
        vdOf(ctrl, 0)->startSecureErase(0, 1, 0, 0);
        vdOf(ctrl, 1, 9)->startFastInit();
        return std::string();
    });
    EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"], before);
}

// The firmware's answer to the allowed operations follows what runs: while
// a check runs it may be stopped or paused but no other operation starts.
TEST(VdOperations, ChecksFollowWhatRuns) {
    SimHost host(Json{});
    const std::string out = onController(host, [](Controller* ctrl) {
        // The same object is asked before and after each change, so an answer kept from an earlier
        // question would show up as a wrong digit.
        auto r1 = vdOf(ctrl, 1);
        using Check = int (VirtualDisk::*)(bool*);
        // Turns one check into one character, 0 or 1. A failed call gives "e" and its status, so
        // it cannot be read as a plain no.
        auto ask = [&r1](Check check) {
            bool v = false;
            const int status = (r1.get()->*check)(&v);
            return status == 0 ? std::to_string(v) : "e" + std::to_string(status);
        };
        std::string t = ask(&VirtualDisk::isVdValidToStartCC);
        t += ask(&VirtualDisk::isVdValidToStopCC);
        // This check returns its answer directly and has no separate status, so it does not go
        // through ask.
        t += std::to_string(r1->isStartSecureEraseAllowed()) + " ";
        r1->startCc();
        t += ask(&VirtualDisk::isVdValidToStartCC);
        t += ask(&VirtualDisk::isVdValidToStopCC);
        t += ask(&VirtualDisk::validToSuspendCCBGI);
        t += ask(&VirtualDisk::isVdValidToStartInit);
        t += std::to_string(r1->isStartSecureEraseAllowed()) + " ";
        r1->suspendCCBGI();
        t += ask(&VirtualDisk::validToResumeCCBGI);
        t += ask(&VirtualDisk::isCCInProgress);
        t += ask(&VirtualDisk::isBGIInProgress);
        return t;
    });
    // Digit by digit: when idle, starting a check is allowed, stopping is not and erasing is.
    // While it runs, start is 0, stop and suspend are 1, init and erase are 0. When paused, resume
    // is 1 and the check still counts as in progress, while no background initialisation is
    // reported.
    EXPECT_EQ(out, "101 01100 110");
}

// A failed read of the allowed operations never reads as permission for the
// yes/no checks, and the status checks hand the failure on.
TEST(VdOperations, FailedProbeIsNotPermission) {
    SimHost host(Json{});
    // Each read of the allowed operations, opcode 0x030B0000, now fails with status 45. The rest
    // of the host is unchanged.
    host.setFaults(Json::parse(R"([{"opcode": "0x030B0000", "status": 45}])"));
    const std::string out = onController(host, [](Controller* ctrl) {
        auto vd = vdOf(ctrl, 1);
        // Starts as true, and the expected text ends in "451": status 45, then the flag still
        // true. After a failure the flag therefore says nothing, and callers must look at the
        // status first.
        bool valid = true;
        std::ostringstream t;
        t << vd->isStartSecureEraseAllowed() << vd->isStopSecureEraseAllowed()
          << vd->isBreakMirrorSet() << vd->isJoinMirrorSet() << vd->isHideVDSupported()
          << vd->isUnHideVDSupported() << vd->isTRVDSupported() << vd->isClearTRVDSupported()
          << vd->isDisablePIAllowed() << " " << vd->isVdValidToStartInit(&valid) << valid;
        return t.str();
    });
    EXPECT_EQ(out, "000000000 451");
}

// Prints status, check active/paused, its progress and seconds, then init active and progress,
// then erase active. For example "0 cc 0/1 16383 250s fgi 0 0 erase 0" is a check paused at a
// quarter, with nothing else running.
std::string progressText(Controller* ctrl, U16 targetId) {
    VD_PROGRESS p;
    // Cleared first, so that a member the call does not fill prints as 0 and not as stack
    // contents.
    std::memset(&p, 0, sizeof(p));
    const int status = vdOf(ctrl, targetId)->getProgress(&p);
    std::ostringstream t;
    t << status << " cc " << p.active.cc << "/" << p.pause.cc << " " << p.cc.progress << " "
      << p.cc.elapsedSecs << "s fgi " << p.active.fgi << " " << p.fgi.progress << " erase "
      << p.active.erase;
    return t.str();
}

// The built-in board reports point-in-time progress (the seconds of the last
// per cent); these runs follow the seconds elapsed, which a controller
// without it reports.
void reportElapsedSeconds(Json& state) {
    // A reference into the caller's document, so the assignment at the end changes the state
    // itself.
    Json& word = state["controllers"][0]["capabilities"]["adapterOperations2"];
    // The word may be stored as text or as a number. Base 0 lets the text be hexadecimal with 0x
    // or decimal.
    const U64 bits = word.is_string() ? std::stoull(word.get<std::string>(), nullptr, 0)
                                      : word.get<U64>();
    // Clears bit 21 alone and keeps the other capabilities. The word is stored back as a number,
    // whichever form it had.
    word = bits & ~(1ULL << 21);
}

// A check of 1000 s: paused a quarter of the way, resumed, done when its
// work is done, after which the drive is consistent; a full init runs the
// same way, a fast one is over at once.
TEST(VdBackgroundOps, CheckAndInitOverTime) {
    // Comes before any host is made, so that the runs in this test see the stopped clock.
    UNDER_FAKETIME("2025-06-01 10:00:00", "UTC");
    Json state = builtInState();
    state["controllers"][0]["bgOpSeconds"] = Json{{"consistencyCheck", 1000}, {"init", 400}};
    reportElapsedSeconds(state);
    // Begins as inconsistent, so that the true found at the end can only come from the completed
    // check.
    state["controllers"][0]["virtualDrives"][1]["consistent"] = false;
    SimHost host(state);
    // Each step is a separate run on the same host, so an operation goes on between steps only
    // through what the host keeps.
    auto step = [&host](const char* when, const std::function<std::string(Controller*)>& body) {
        return atTime(host, when, body);
    };
    EXPECT_EQ(step("2025-06-01 10:00:00",
                   [](Controller* c) {
                       const int s = vdOf(c, 1)->startCc();
                       return std::to_string(s) + " " + progressText(c, 1);
                   }),
              "0 0 cc 1/0 0 0s fgi 0 0 erase 0");
    // 250 of 1000 seconds have passed. Progress is a share of 65535, rounded down: a quarter is
    // 16383.75 and reads 16383. The suspend comes before the reading, so the check already shows
    // as paused.
    EXPECT_EQ(step("2025-06-01 10:04:10",
                   [](Controller* c) {
                       const int s = vdOf(c, 1)->suspendCCBGI();
                       return std::to_string(s) + " " + progressText(c, 1);
                   }),
              "0 0 cc 0/1 16383 250s fgi 0 0 erase 0");
    // Nearly 56 minutes of pause add nothing: progress and elapsed seconds are those of the moment
    // it was suspended.
    EXPECT_EQ(step("2025-06-01 11:00:00",
                   [](Controller* c) {
                       const int s = vdOf(c, 1)->resumeCCBGI();
                       return std::to_string(s) + " " + progressText(c, 1);
                   }),
              "0 0 cc 1/0 16383 250s fgi 0 0 erase 0");
    // The remaining 750 seconds after 11:00:00 end exactly at 11:12:30. A finished check is no
    // longer active and its progress reads 0 and not 65535, so completion cannot be told from the
    // progress value.
    EXPECT_EQ(step("2025-06-01 11:12:30", [](Controller* c) { return progressText(c, 1); }),
              "0 cc 0/0 0 0s fgi 0 0 erase 0");
    EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"][1]["consistent"], true);

    EXPECT_EQ(step("2025-06-01 12:00:00",
                   [](Controller* c) {
                       const int s = vdOf(c, 0)->startFullInit();
                       return std::to_string(s) + " " + progressText(c, 0);
                   }),
              "0 0 cc 0/0 0 0s fgi 1 0 erase 0");
    // 200 of 400 seconds give half of 65535, rounded down to 32767. Permission to stop and
    // progress are read before the abort, whose status 0 is the last figure.
    EXPECT_EQ(step("2025-06-01 12:03:20",
                   [](Controller* c) {
                       bool stop = false;
                       vdOf(c, 0)->isVdValidToStopInit(&stop);
                       std::string t = std::to_string(stop) + " " + progressText(c, 0);
                       return t + " " + std::to_string(vdOf(c, 0)->abortInit());
                   }),
              "1 0 cc 0/0 0 0s fgi 1 32767 erase 0 0");
    // The init aborted in the previous step must be gone, or this start would be refused. At the
    // moment of starting, even a fast init shows as active with progress 0.
    EXPECT_EQ(step("2025-06-01 12:10:00",
                   [](Controller* c) {
                       const int s = vdOf(c, 0)->startFastInit();
                       return std::to_string(s) + " " + progressText(c, 0);
                   }),
              "0 0 cc 0/0 0 0s fgi 1 0 erase 0");
    // Five seconds are enough, far below the 400 configured for an init, so that duration does not
    // apply to the fast form.
    EXPECT_EQ(step("2025-06-01 12:10:05", [](Controller* c) { return progressText(c, 0); }),
              "0 cc 0/0 0 0s fgi 0 0 erase 0");
    // Neither the aborted init nor the finished one leaves an entry behind.
    EXPECT_FALSE(host.state()["controllers"][0]["virtualDrives"][0].contains("operations"));
}

// An erase shares the check's progress slot and can be stopped.
TEST(VdBackgroundOps, EraseRunsAndStops) {
    UNDER_FAKETIME("2025-06-01 10:00:00", "UTC");
    Json state = builtInState();
    // Half the progress is expected after 100 seconds, 32767 of 65535, so an erase of type 1 takes
    // 200 seconds with this setting of 100.
    state["controllers"][0]["bgOpSeconds"] = Json{{"vdErase", 100}};
    reportElapsedSeconds(state);
    SimHost host(state);
    auto step = [&host](const char* when, const std::function<std::string(Controller*)>& body) {
        return atTime(host, when, body);
    };
    EXPECT_EQ(step("2025-06-01 10:00:00",
                   [](Controller* c) {
                       return std::to_string(vdOf(c, 0)->startSecureErase(1, 0, 0, 0));
                   }),
              "0");
    // The erase's progress and seconds stand in the cc record while active.cc is 0 and
    // active.erase is 1. Code that reads this slot has to check the active flags to know whose
    // progress it is.
    EXPECT_EQ(step("2025-06-01 10:01:40",
                   [](Controller* c) {
                       bool prog = false;
                       vdOf(c, 0)->isERASEInProgress(&prog);
                       // Progress has to be read before the stop below. The second stop finds
                       // nothing running and returns 50.
                       std::string t = std::to_string(prog) + " " + progressText(c, 0);
                       t += " " + std::to_string(vdOf(c, 0)->isStopSecureEraseAllowed());
                       t += " " + std::to_string(vdOf(c, 0)->stopSecureErase());
                       return t + " " + std::to_string(vdOf(c, 0)->stopSecureErase());
                   }),
              "1 0 cc 0/0 32767 100s fgi 0 0 erase 1 1 0 50");
}

// A background initialisation the scenario has running is paused and
// resumed with the check's request and leaves the drive consistent.
TEST(VdBackgroundOps, BgiFromTheScenario) {
    // The clock starts five minutes after the startedAt time in the scenario, so the first run
    // already finds work done.
    UNDER_FAKETIME("2025-06-01 10:05:00", "UTC");
    Json state = builtInState();
    Json& vd = state["controllers"][0]["virtualDrives"][1];
    vd["consistent"] = false;
    // 300 of 1000 seconds at the first step give 0.3 of 65535, that is 19660.5, read as 19660.
    vd["operations"]["bgi"] = Json::parse(
        R"({"duration": 1000, "run": {"startedAt": "2025-06-01 10:00:00", "state": "running", "workDone": 0}})");
    SimHost host(state);
    auto step = [&host](const char* when, const std::function<std::string(Controller*)>& body) {
        return atTime(host, when, body);
    };
    // Prints active/paused and the progress of the background initialisation, from a record
    // cleared first and a new drive object each time.
    auto bgi = [](Controller* c) {
        VD_PROGRESS p;
        std::memset(&p, 0, sizeof(p));
        vdOf(c, 1)->getProgress(&p);
        return std::to_string(p.active.bgi) + "/" + std::to_string(p.pause.bgi) + " " +
               std::to_string(p.bgi.progress);
    };
    // The first two digits are the status 0 and the flag 1 of isBGIInProgress. The suspend then
    // returns 0 and swaps active and paused, while the progress stays at 19660.
    EXPECT_EQ(step("2025-06-01 10:05:00",
                   [&](Controller* c) {
                       bool prog = false;
                       const int s = vdOf(c, 1)->isBGIInProgress(&prog);
                       std::string t = std::to_string(s) + std::to_string(prog) + " " + bgi(c);
                       t += " " + std::to_string(vdOf(c, 1)->suspendCCBGI());
                       return t + " " + bgi(c);
                   }),
              "01 1/0 19660 0 0/1 19660");
    // The pause of almost an hour is not counted, so the work continues from the same 19660.
    EXPECT_EQ(step("2025-06-01 11:00:00",
                   [&](Controller* c) {
                       const int s = vdOf(c, 1)->resumeCCBGI();
                       return std::to_string(s) + " " + bgi(c);
                   }),
              "0 1/0 19660");
    // 700 seconds of work were left, and 11 minutes 40 seconds is exactly 700.
    EXPECT_EQ(step("2025-06-01 11:11:40", [&](Controller* c) { return bgi(c); }), "0/0 0");
    EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"][1]["consistent"], true);
}

}  // namespace

namespace {

// The drive's LD information as the firmware answers it now.
KX_LD_INFO ldInfoOf(Controller* ctrl, U8 targetId) {
    // Asks the controller directly and not through VirtualDisk, so the tests can compare what an
    // operation did with the firmware's own record. The status of the request is not returned: an
    // info record that was not filled reads as zeros.
    KX_LD_INFO info;
    std::memset(&info, 0, sizeof(info));
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = targetId;
    DcmdOxuDpParams request(KX_DCMD_LD_GET_INFO, mbox, reinterpret_cast<U8*>(&info),
                            sizeof(info), 0, 0);
    ctrl->execute(&request);
    return info;
}

// Only the device id varies from call to call; the other parts of the id are the same for each
// drive. The caller owns the object and must keep it while a list holds its raw pointer.
std::unique_ptr<PhysicalDevice> pdOf(Controller* ctrl, U16 deviceId) {
    return std::unique_ptr<PhysicalDevice>(static_cast<PhysicalDevice*>(PhysicalDevice::create(
        new PdDataOxu(ctrl, new PdIdOxu(255, 255, deviceId, 0xFFFF)), ctrl)));
}

// Returns a reference into the given document, so that document must outlive its use. With a
// temporary state, use the result within the same expression.
const Json& driveState(const Json& ctrl, U16 deviceId) {
    for (const Json& d : ctrl["drives"]) {
        if (d["deviceId"] == deviceId)
            return d;
    }
    // Static, so that the reference to the null value for a drive that is not listed stays valid
    // after the return.
    static const Json none;
    return none;
}

// Looks up by target id and not by position, because a drive created during a test need not stand
// at the index of its id.
const Json& vdState(const Json& state, U16 targetId) {
    for (const Json& vd : state["controllers"][0]["virtualDrives"]) {
        if (vd["targetId"] == targetId)
            return vd;
    }
    static const Json none;
    return none;
}

// One request against an altered copy of the built-in host. The scenario function gets the first
// controller's object and not the whole state, and the check gets that same object from before and
// after the request.
struct ScenarioCase {
    const char* name;
    std::function<void(Json&)> scenario;  // changes to the built-in host
    Op run;
    U16 targetId;
    const char* want;
    std::function<void(const Json& before, const Json& after)> check;  // null: nothing changed
};

// For each case: alter the built-in state, start a host on it, record the state, send the request,
// then compare the status and the state. Each case has its own host, so rows do not depend on
// their order.
void runScenarioCases(const std::vector<ScenarioCase>& cases) {
    for (const ScenarioCase& c : cases) {
        SCOPED_TRACE(c.name);
        Json state = builtInState();
        if (c.scenario)
            c.scenario(state["controllers"][0]);
        SimHost host(state);
        // A first run without a request, before the snapshot, so that whatever a run alone writes
        // to the state is already in it and is not taken for an effect of the request.
        host.run([] { return std::string(simchild::firstController() ? "" : "no controller"); });
        const Json before = host.state();
        EXPECT_EQ(onController(host,
                               [&](Controller* ctrl) {
                                   return std::to_string(c.run(vdOf(ctrl, c.targetId).get()));
                               }),
                  c.want);
        const Json after = host.state();
        if (c.check) {
            c.check(before["controllers"][0], after["controllers"][0]);
        } else {
            // Copies without the event log, so a refusal may leave a log entry and still count as
            // changing nothing. Anything else that differs on the controller fails the case.
            Json b = before["controllers"][0], a = after["controllers"][0];
            b.erase("eventLog");
            a.erase("eventLog");
            EXPECT_EQ(a, b) << "a refused request changes nothing";
        }
    }
}

}  // namespace

// Securing with the controller's key, giving access back, clearing the
// bad-block table and turning protection information off: what each keeps,
// and what the firmware refuses.
TEST(VdMaintenance, SecureBlockedBadBlocksAndProtection) {
    // Marks just drives 10 and 14, the members of target 1, as self-encrypting, sets the others to
    // false, and gives the controller a key. Securing target 1 needs both, and the refusal rows
    // take away one of them.
    auto selfEncrypting = [](Json& c) {
        for (Json& d : c["drives"])
            d["selfEncrypting"] = d["deviceId"] == 10 || d["deviceId"] == 14;
        c["lockKey"] = {{"key", {{"binding", "ekm"}}}};
    };
    // Each refusal departs from a working request in one respect, so its status belongs to that
    // cause: 78 for drives that do not encrypt, 66 for no key, 50 for a drive already secured.
    // Rows with a null check also require an unchanged controller.
    const std::vector<ScenarioCase> cases = {
        {"secure", selfEncrypting, [](VirtualDisk* v) { return v->LdMakeSecure(); }, 1, "0",
         [](const Json&, const Json& a) {
             EXPECT_EQ(a["virtualDrives"][1]["secured"], true);
             EXPECT_EQ(a["lockKey"]["securedDrives"], Json::parse("[10, 14]"));
         }},
        {"secure drives that do not encrypt", nullptr,
         [](VirtualDisk* v) { return v->LdMakeSecure(); }, 1, "78", nullptr},
        {"secure without a key",
         [&](Json& c) {
             // The helper puts the key in, so it has to run before the key is erased.
             selfEncrypting(c);
             c.erase("lockKey");
         },
         [](VirtualDisk* v) { return v->LdMakeSecure(); }, 1, "66", nullptr},
        {"secure twice",
         [&](Json& c) {
             selfEncrypting(c);
             c["virtualDrives"][1]["secured"] = true;
         },
         [](VirtualDisk* v) { return v->LdMakeSecure(); }, 1, "50", nullptr},
        {"give access back", [](Json& c) { c["virtualDrives"][1]["access"] = "blocked"; },
         [](VirtualDisk* v) { return v->setRemoveBlockedAccess(0); }, 1, "0",
         [](const Json&, const Json& a) { EXPECT_EQ(a["virtualDrives"][1]["access"], "rw"); }},
        {"give access back to all",
         [](Json& c) {
             // Both drives are blocked although the request goes out through target 1. The
             // argument 1 must open both, whereas 0 in the row above it opens the drive's own
             // access alone.
             c["virtualDrives"][0]["access"] = "blocked";
             c["virtualDrives"][1]["access"] = "blocked";
         },
         [](VirtualDisk* v) { return v->setRemoveBlockedAccess(1); }, 1, "0",
         [](const Json&, const Json& a) {
             EXPECT_EQ(a["virtualDrives"][0]["access"], "rw");
             EXPECT_EQ(a["virtualDrives"][1]["access"], "rw");
         }},
        {"access of a drive not blocked", nullptr,
         [](VirtualDisk* v) { return v->setRemoveBlockedAccess(0); }, 1, "50", nullptr},
        {"bad-block table", [](Json& c) { c["virtualDrives"][1]["badBlocks"] = 5; },
         [](VirtualDisk* v) { return v->clearVdBadBlock(); }, 1, "0",
         [](const Json&, const Json& a) { EXPECT_FALSE(a["virtualDrives"][1].contains("badBlocks")); }},
        {"bad-block table without the feature",
         [](Json& c) { c["capabilities"]["ldOperations"] = "0x0214513F"; },
         [](VirtualDisk* v) { return v->clearVdBadBlock(); }, 1, "2", nullptr},
        {"protection information", [](Json& c) { c["virtualDrives"][1]["piType"] = 1; },
         [](VirtualDisk* v) { return v->disablePI(); }, 1, "0",
         [](const Json&, const Json& a) { EXPECT_FALSE(a["virtualDrives"][1].contains("piType")); }},
        {"protection information that is off", nullptr,
         [](VirtualDisk* v) { return v->disablePI(); }, 1, "100", nullptr},
        {"unknown drive", nullptr, [](VirtualDisk* v) { return v->clearVdBadBlock(); }, 7, "12",
         nullptr},
    };
    runScenarioCases(cases);
    // The firmware's answers reach the records: the allowed operations and
    // the parameters.
    Json state = builtInState();
    selfEncrypting(state["controllers"][0]);
    // Protection type 2 and not 1, so that the last figure of the expected text shows that the
    // value itself is carried over and not just a flag.
    state["controllers"][0]["virtualDrives"][1]["piType"] = 2;
    SimHost host(state);
    EXPECT_EQ(onController(host,
                           [](Controller* ctrl) {
                               auto vd = vdOf(ctrl, 1);
                               bool secure = false;
                               // Asked before the drive is secured, since a secured drive refuses
                               // to be secured again.
                               vd->isVdValidToMakeSecure(&secure);
                               std::string t = std::to_string(secure) +
                                               std::to_string(vd->isDisablePIAllowed());
                               t += " " + std::to_string(vd->LdMakeSecure());
                               // Read after securing: the expected 1 is the encryption type that
                               // has now reached the parameters, and the 2 after it is the
                               // protection type from the scenario, which securing leaves alone.
                               const KX_LD_INFO info = ldInfoOf(ctrl, 1);
                               return t + " " + std::to_string(info.ldConfig.params.encryptionType) +
                                      " " + std::to_string(info.ldConfig.params.piType);
                           }),
              "11 0 1 2");
}

// A RAID 1 split goes on as RAID 0 and keeps its other half aside; the
// mirror view shows that half as an import would make it; a join brings it
// back by a rebuild or makes it a drive of its own.
TEST(VdMirror, SplitViewAndJoin) {
    // The expected text step by step: a split is allowed (1) and succeeds (0); then a join is
    // allowed (1) and a second split is not (0); the view succeeds (0) and holds one array on
    // drive 14 with logical drive 2 on array 2.
    SimHost host(Json{});
    EXPECT_EQ(onController(host,
                           [](Controller* ctrl) {
                               auto vd = vdOf(ctrl, 1);
                               std::string t = std::to_string(vd->isBreakMirrorSet());
                               t += std::to_string(vd->VdBreakMirror()) + " ";
                               t += std::to_string(vd->isJoinMirrorSet());
                               t += std::to_string(vd->isBreakMirrorSet());
                               // VdViewMirror allocates the view and the caller has to free it.
                               // Starting from null lets the block below skip the view if none was
                               // returned.
                               KX_CONFIG_DATA* view = nullptr;
                               t += " " + std::to_string(vd->VdViewMirror(&view));
                               if (view) {
                                   t += " arrays " + std::to_string(view->arrayCount) + " ref " +
                                        std::to_string(kxConfigArray(view, 0)->pd[0].ref.deviceId) +
                                        " ld " +
                                        std::to_string(kxConfigLd(view, 0)->properties.ldRef.targetId) +
                                        "@" + std::to_string(kxConfigLd(view, 0)->span[0].arrayRef);
                                   // Freed as an array of U8, so the memory must be treated as a
                                   // byte buffer and not deleted as a KX_CONFIG_DATA.
                                   delete[] reinterpret_cast<U8*>(view);
                               }
                               return t;
                           }),
              "10 10 0 arrays 1 ref 14 ld 2@2");
    Json split = host.state()["controllers"][0];
    EXPECT_EQ(split["diskGroups"][1], Json::parse(R"({"raid": "0", "spans": [[10]], "brokenMirror": [[14]]})"));
    // With 0 the half returns to its old drive. The group is RAID 1 on 10 and 14 again at once,
    // but drive 14 is in rebuild, as its contents have to be restored.
    EXPECT_EQ(onController(host, [](Controller* ctrl) { return std::to_string(vdOf(ctrl, 1)->VdJoinMirror(0)); }),
              "0");
    const Json joined = host.state()["controllers"][0];
    EXPECT_EQ(joined["diskGroups"][1], Json::parse(R"({"raid": "1", "spans": [[10, 14]]})"));
    EXPECT_EQ(driveState(joined, 14)["state"], "rebuild");
    // After the join no half is set aside any longer, so the same request is now refused with 50.
    EXPECT_EQ(onController(host, [](Controller* ctrl) { return std::to_string(vdOf(ctrl, 1)->VdJoinMirror(0)); }),
              "50");

    // The half as a drive of its own.
    SimHost other(Json{});
    // Reads "030": the split succeeds, a join with argument 3 is refused with status 3, and one
    // with 2 succeeds. The refusal must leave the half where it was, or the last join would have
    // nothing to work on.
    EXPECT_EQ(onController(other,
                           [](Controller* ctrl) {
                               auto vd = vdOf(ctrl, 1);
                               std::string t = std::to_string(vd->VdBreakMirror());
                               t += std::to_string(vd->VdJoinMirror(3));
                               return t + std::to_string(vd->VdJoinMirror(2));
                           }),
              "030");
    const Json own = other.state()["controllers"][0];
    // The half now has a disk group and target id 2 of its own, and the group it came from no
    // longer lists a broken mirror.
    EXPECT_EQ(own["diskGroups"][2], Json::parse(R"({"raid": "0", "spans": [[14]]})"));
    EXPECT_EQ(vdState(other.state(), 2)["diskGroup"], 2);
    EXPECT_FALSE(own["diskGroups"][1].contains("brokenMirror"));

    // A controller that does not split mirrors does not know the requests.
    Json state = builtInState();
    // Replaces the whole capability word. The request is then answered with 2, the same status as
    // the bad-block clear gets without its feature.
    state["controllers"][0]["capabilities"]["ldOperations"] = "0x0214133F";
    SimHost plain(state);
    EXPECT_EQ(onController(plain, [](Controller* ctrl) { return std::to_string(vdOf(ctrl, 1)->VdBreakMirror()); }),
              "2");
}

// A drive made an enhanced physical drive is a one-drive volume of its own.
TEST(VdMaintenance, DriveMadeAnEpdVolume) {
    // Five requests in one run, in an order that matters: drive 16 succeeds first, and the same
    // request then gives 50 because the drive is in use. Drive 8 belongs to a RAID 5 and also
    // gives 50, 252 gives 38, and the unknown device 99 gives 12.
    SimHost host(Json{});
    EXPECT_EQ(onController(host,
                           [](Controller* ctrl) {
                               std::string t = std::to_string(pdOf(ctrl, 16)->makeDriveAsEPD());
                               t += " " + std::to_string(pdOf(ctrl, 16)->makeDriveAsEPD());
                               t += " " + std::to_string(pdOf(ctrl, 8)->makeDriveAsEPD());
                               t += " " + std::to_string(pdOf(ctrl, 252)->makeDriveAsEPD());
                               t += " " + std::to_string(pdOf(ctrl, 99)->makeDriveAsEPD());
                               // Target 2 is the volume just created, since the built-in host uses
                               // 0 and 1.
                               const KX_LD_INFO info = ldInfoOf(ctrl, 2);
                               return t + " epd " + std::to_string(info.ldConfig.params.characteristics.isEPD) +
                                      " drives " + std::to_string(info.ldConfig.params.numDrives);
                           }),
              "0 50 50 38 12 epd 1 drives 1");
    const Json c = host.state()["controllers"][0];
    // Here raid is the number 0, while the groups made by a mirror split hold the text "0". The
    // JSON comparison tells the two apart, so the expected value must have the right type.
    EXPECT_EQ(c["diskGroups"][2], Json::parse(R"({"raid": 0, "spans": [[16]]})"));
    EXPECT_EQ(vdState(host.state(), 2)["epd"], true);

    Json state = builtInState();
    state["controllers"][0]["allowedOps"] = {{"makeEPD", false}};
    SimHost refusing(state);
    EXPECT_EQ(onController(refusing, [](Controller* ctrl) { return std::to_string(pdOf(ctrl, 16)->makeDriveAsEPD()); }),
              "50");
    // The built-in host has two disk groups, so a third would mean that the refused request had
    // created one after all.
    EXPECT_FALSE(refusing.state()["controllers"][0]["diskGroups"].size() > 2);
}

// A RAID 1 migrated to RAID 5 with a drive added: the drive is held while the
// reconstruction runs, and the new level, drives and size are the drive's
// once it is done.
TEST(VdReconstruction, MigrationRunsAndCompletes) {
    // The reconstruction is set to 1000 seconds and is looked at when it starts, at 5 minutes and
    // at 20 minutes, which is after its end.
    UNDER_FAKETIME("2025-06-01 10:00:00", "UTC");
    Json state = builtInState();
    state["controllers"][0]["bgOpSeconds"] = Json{{"reconstruction", 1000}};
    SimHost host(state);
    auto step = [&host](const char* when, const std::function<std::string(Controller*)>& body) {
        return atTime(host, when, body);
    };
    // A whole coerced SATA SSD (893 GiB) per mirror.
    const U64 oldBlocks = 893ULL * 2097152;
    EXPECT_EQ(step("2025-06-01 10:00:00",
                   [](Controller* c) {
                       ArrayList<PhysicalDevice*> added(4);
                       // Kept in a variable because the list holds just the raw pointer; the drive
                       // must live until startRecons has returned.
                       auto pd = pdOf(c, 18);
                       added.add(pd.get());
                       const int s = vdOf(c, 1)->startRecons(5, 1, &added, 0);
                       bool running = false;
                       vdOf(c, 1)->isReconInProgress(&running);
                       return std::to_string(s) + " " + std::to_string(running) + " " +
                              std::to_string(ldInfoOf(c, 1).ldConfig.params.isMorphing);
                   }),
              "0 1 1");
    // Halfway states matter here: the group still has its old level, and the only trace on the
    // added drive is the number of the group it is held for.
    Json mid = host.state()["controllers"][0];
    EXPECT_EQ(mid["diskGroups"][1]["raid"], 1);
    EXPECT_EQ(driveState(mid, 18)["reconstructionOf"], 1);
    // The held drive takes part in nothing else.
    EXPECT_EQ(step("2025-06-01 10:05:00",
                   [](Controller* c) { return std::to_string(pdOf(c, 18)->makeDriveAsEPD()); }),
              "50");
    // 1200 seconds have passed, more than the 1000 needed. RAID 5 over three drives keeps one
    // drive's worth of parity, so the size is two drives' blocks, double that of the mirror.
    EXPECT_EQ(step("2025-06-01 10:20:00",
                   [](Controller* c) {
                       const KX_LD_INFO info = ldInfoOf(c, 1);
                       return std::to_string(info.ldConfig.params.PRL) + " " +
                              std::to_string(info.ldConfig.params.numDrives) + " " +
                              std::to_string(info.size);
                   }),
              "5 3 " + std::to_string(2 * oldBlocks));
    const Json done = host.state()["controllers"][0];
    // The added drive stands behind the old members in the same span, and both its hold and the
    // operation entry are gone.
    EXPECT_EQ(done["diskGroups"][1]["spans"], Json::parse("[[10, 14, 18]]"));
    EXPECT_FALSE(driveState(done, 18).contains("reconstructionOf"));
    EXPECT_FALSE(vdState(host.state(), 1).contains("operations"));
}

// What the firmware refuses of a reconstruction record changes nothing.
TEST(VdReconstruction, Refusals) {
    // Builds an operation from the drives, the new level and the add/remove argument. The rows use
    // 1 to add, 2 to remove and 0 for neither.
    auto withDrives = [](std::vector<U16> ids, U8 raid, U8 addRem) -> Op {
        // Captures by value, because the returned operation runs long after the arguments of
        // withDrives are gone.
        return [ids, raid, addRem](VirtualDisk* v) {
            // An Op is given the virtual drive alone, so the controller for the physical drives is
            // fetched again inside the run.
            Controller* ctrl = simchild::firstController();
            // Owns the drives while the list points to them. It is declared before the list and
            // lives until startRecons has returned.
            std::vector<std::unique_ptr<PhysicalDevice>> pds;
            ArrayList<PhysicalDevice*> list(4);
            for (U16 id : ids) {
                pds.push_back(pdOf(ctrl, id));
                list.add(pds.back().get());
            }
            return v->startRecons(raid, addRem, &list, 0);
        };
    };
    // The accepted request is drive 18 added to target 1 at RAID 5, and most rows differ from it
    // in one point. Naming a member or the same drive twice gives 11; a level that is not offered,
    // or RAID 1 with three drives, gives 30; arguments that contradict each other give 3. The -1
    // comes from the tool itself, before anything is sent.
    const std::vector<ScenarioCase> cases = {
        {"drive too small", nullptr, withDrives({16}, 5, 1), 0, "13", nullptr},
        {"configured drive", nullptr, withDrives({8}, 5, 1), 1, "50", nullptr},
        // A drive the tool cannot read is not sent at all.
        {"unknown drive", nullptr, withDrives({99}, 5, 1), 1, "-1", nullptr},
        {"own member", nullptr, withDrives({10}, 5, 1), 1, "11", nullptr},
        {"drive named twice", nullptr, withDrives({18, 18}, 5, 1), 1, "11", nullptr},
        {"level not announced", nullptr, withDrives({18}, 17, 1), 1, "30", nullptr},
        {"drive count of the level", nullptr, withDrives({18}, 1, 1), 1, "30", nullptr},
        {"nothing to change", nullptr, withDrives({}, 1, 0), 1, "3", nullptr},
        {"drives without adding them", nullptr, withDrives({18}, 5, 0), 1, "3", nullptr},
        {"removing a drive that is no member", nullptr, withDrives({18}, 0, 2), 1, "3", nullptr},
        {"without the feature",
         [](Json& c) { c["capabilities"]["ldOperations"] = "0x0214531F"; },
         withDrives({18}, 5, 1), 1, "2", nullptr},
        {"drive not alone on its group",
         [](Json& c) { c["virtualDrives"].push_back({{"targetId", 5}, {"diskGroup", 1}}), c["virtualDrives"][1]["blocks"] = 4000000; },
         withDrives({18}, 5, 1), 1, "50", nullptr},
    };
    // No row has a check of its own, so each one is also compared for an unchanged controller,
    // apart from the event log.
    runScenarioCases(cases);
}
