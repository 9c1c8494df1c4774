// The terminal log and the dequeue log against a simulated host: the console
// history printed chunk by chunk and cleared, its energy-pack switch, the
// debug queue saved byte for byte, and the bounds a hostile controller meets.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using e2e::SimHost;
using nlohmann::json;

constexpr const char* kT0 = "2026-12-27 08:00:00";
// Opcode of the read behind both logs: the termlog tests and the dequeue log tests count it in
// host.mailboxes and fail chosen calls of it through host.faults, so a change here touches both
// groups.
constexpr const char* kTtyRead = "0x01090200";
constexpr const char* kTtyClear = "0x01090100";
constexpr const char* kBbuSetOn = "0x010A0300";

// The steps share one host, so a step sees what the steps before it changed, and they all get the
// same kT0, which keeps the time from varying between golden runs.
std::string follow(const SimHost& host, const std::vector<e2e::Step>& steps) {
    return e2e::followSteps(host, steps, kT0);
}

// The built-in host with controller 0 changed.
std::string hostWith(const std::string& name, const std::function<void(json&)>& change) {
    // The callback gets controllers[0] alone, so an edit made through it cannot reach /c1. It is
    // captured by reference and must not be kept beyond this call.
    return e2e::builtInHostWith(
        name, [&](json& doc) { change(doc["controllers"][0]); }, {"/c0", "show"});
}

// Turns binary file content into text a golden file can hold, 32 bytes to a line, so that a
// difference can be traced back to its offset.
std::string hex(const std::string& bytes) {
    std::string out;
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast a byte such as 0xff could be a negative char, widen to int and print as
        // ffffffff, which the four-byte cell would cut to fff.
        std::snprintf(cell, sizeof(cell), "%02x", static_cast<unsigned char>(bytes[i]));
        out += cell;
        // Bytes 31, 63 and so on end a line. When the size is a multiple of 32, as with 4800 bytes
        // in 150 lines, the newline added after the loop leaves an empty last line.
        out += (i % 32 == 31) ? "\n" : " ";
    }
    return out + "\n";
}

TEST(TermLog, ShownGrowsWithTheFirmwaresMessagesAndIsCleared) {
    SimHost host;
    EXPECT_GOLDEN("ctrllogs/termlog_contents.txt",
                  follow(host, {{{"/c0", "show", "termlog"}, 0},
                                // A restart is logged by the firmware, so the console grows.
                                {{"/c0", "restart"}, 0},
                                {{"/c0", "show", "termlog", "type=CoNtEnTs"}, 0},
                                {{"/c0", "delete", "termlog"}, 0},
                                {{"/c0", "show", "termlog", "J"}, 0},
                                {{"/c0", "delete", "termlog", "J"}, 0}}));
    // One clear for the plain delete and one for the delete with J; showing the log must not send
    // any.
    EXPECT_EQ(host.mailboxes(kTtyClear).size(), 2u);
}

TEST(TermLog, TheEnergyPackHistorySwitchIsSetAndShown) {
    SimHost host;
    EXPECT_GOLDEN("ctrllogs/termlog_config.txt",
                  follow(host, {{{"/c0", "show", "termlog", "type=config"}, 0},
                                {{"/c0", "set", "termlog=off"}, 0},
                                {{"/c0", "show", "termlog", "type=config"}, 0},
                                {{"/c0", "set", "termlog=offthisboot"}, 0},
                                {{"/c0", "show", "termlog", "type=config", "J"}, 0},
                                {{"/c0", "set", "termlog=on", "J"}, 0},
                                {{"/c0", "show", "termlog", "type=config"}, 0}}));
    // The golden text covers what is printed; this looks at the simulated controller's own
    // setting, which has been through off and offthisboot before the last step set it to on.
    EXPECT_EQ(host.state()["controllers"][0]["termLog"]["history"], "on");
}

TEST(TermLog, ASettingWaitingForARebootSucceedsAndSaysSo) {
    SimHost host;
    // A fault names an opcode, which call of it to hit and the status to return. Status 116 still
    // counts as success here, while status 12 in the next test comes back as a failure.
    host.faults(json::array({{{"opcode", kBbuSetOn}, {"call", 1}, {"status", 116}}}));
    EXPECT_GOLDEN("ctrllogs/termlog_reboot.txt", follow(host, {{{"/c0", "set", "termlog=on"}, 0}}));
}

TEST(TermLog, RefusalsAreFailureRowsWithTheirStatus) {
    SimHost host;
    // The low byte of 0x8100 is zero, so handing the status straight to the process exit code
    // would read as success; the delete step therefore expects 255, whereas status 12 fits and is
    // expected unchanged.
    host.faults(json::array({{{"opcode", kTtyClear}, {"call", 1}, {"status", "0x8100"}},
                             {{"opcode", "0x010A0100"}, {"call", 1}, {"status", 12}}}));
    const std::string before = host.stateText();
    EXPECT_GOLDEN("ctrllogs/termlog_refused.txt",
                  follow(host, {{{"/c0", "delete", "termlog"}, 255},
                                {{"/c0", "show", "termlog", "type=config"}, 12}}));
    // A refused clear must leave the console text in place. A missing banner reads as the empty
    // default and fails the check too.
    EXPECT_NE(host.state()["controllers"][0]["termLog"].value("banner", ""), "");
}

TEST(TermLog, AFailedChunkEndsThePrintingWithItsStatus) {
    // A banner longer than one chunk: the second read fails.
    const std::string longLog = hostWith("long_log", [](json& c) {
        // With the newline this is 1501 bytes, more than the 1016 that the first read delivers, so
        // a second read is needed for the fault on call 2 to hit.
        c["termLog"]["banner"] = std::string(1500, 'a') + "\n";
    });
    SimHost host(longLog);
    host.faults(json::array({{{"opcode", kTtyRead}, {"call", 2}, {"status", 12}}}));
    const e2e::RunResult r = host.run({"/c0", "show", "termlog"}, kT0);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 12) << r.out;
    // Together with the next check this pins the output to exactly 1016 bytes: text already read
    // is still printed, and nothing from the failed chunk follows it.
    EXPECT_NE(r.out.find(std::string(1016, 'a')), std::string::npos);
    EXPECT_EQ(r.out.find(std::string(1017, 'a')), std::string::npos);
    EXPECT_NE(r.out.find("Error reading firmware term log data."), std::string::npos);
}

TEST(TermLog, AConsoleThatNeverEndsIsCutAndFails) {
    // The flag makes the simulated console go on delivering data, so the command has to stop on a
    // limit of its own.
    const std::string endless = hostWith("endless_log", [](json& c) { c["termLog"]["endless"] = true; });
    SimHost host(endless);
    const e2e::RunResult r = host.run({"/c0", "show", "termlog"}, kT0);
    EXPECT_XML_OK(r);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("Error reading firmware term log data."), std::string::npos);
    EXPECT_NE(r.out.find("Status = Failure"), std::string::npos);
    // The range proves that reading is bounded without tying the test to the exact limit: a long
    // console still gets more than 1000 reads, and a runaway loop would pass 10000.
    const size_t reads = host.mailboxes(kTtyRead).size();
    EXPECT_GT(reads, 1000u);
    EXPECT_LT(reads, 10000u);
}

// --- dequeue log ---------------------------------------------------------

TEST(DequeueLog, SavedByteForByteWithItsHeader) {
    SimHost host;
    const std::string dir = e2e::makeTempDir();
    const std::string path = dir + "/dq.bin";
    const e2e::RunResult r = host.run({"/c0", "show", "dequeuelog", "file=" + path}, kT0);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string bytes = e2e::fileText(path);
    // 4096 log bytes and 8 meta rows of 64 behind the 192-byte header.
    ASSERT_EQ(bytes.size(), 192u + 4096u + 64u * 8u);
    EXPECT_GOLDEN("ctrllogs/dequeue_file.txt", hex(bytes));
    const std::vector<std::string> reads = host.mailboxes(kTtyRead);
    // The first read fetches the header and the second the log; the failure cases below rely on
    // this order when they pick call 1 or call 2.
    ASSERT_EQ(reads.size(), 2u);
}

TEST(DequeueLog, AnEmptyQueueGivesTheHeaderAlone) {
    const std::string empty = hostWith("empty_queue", [](json& c) {
        // Zero log bytes and zero meta rows leave nothing behind the header. The row size can stay
        // as it is, because it is multiplied by zero.
        c["debugQueue"]["actualSize"] = 0;
        c["debugQueue"]["metaStrColumn"] = 0;
    });
    SimHost host(empty);
    const std::string path = e2e::makeTempDir() + "/dq.bin";
    const e2e::RunResult r = host.run({"/c0", "show", "dequeuelog", "file=" + path}, kT0);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::fileText(path).size(), 192u);
    // The header read alone shows that the queue is empty, so no second read may be sent.
    EXPECT_EQ(host.mailboxes(kTtyRead).size(), 1u);
}

TEST(DequeueLog, FailuresLeaveNoFileAndAnOldFileUntouched) {
    const std::string huge = hostWith("huge_queue", [](json& c) {
        // These are the largest 32-bit values. The meta part alone comes to 4294967295 * 255 =
        // 1095216660225 bytes, which does not fit in 32 bits, so the size has to be judged in
        // wider arithmetic.
        c["debugQueue"]["actualSize"] = 4294967295u;
        c["debugQueue"]["metaStrRowSize"] = 4294967295u;
        c["debugQueue"]["metaStrColumn"] = 255;
    });
    struct Case {
        const char* name;
        std::string scenario;
        json faults;
        int exitCode;
        const char* text;
    };
    // A status from the controller comes back as the exit code, 12 here, while a size the program
    // itself rejects ends with 255. A null json means that no fault is set.
    const std::vector<Case> cases = {
        {"header read fails", "", json::array({{{"opcode", kTtyRead}, {"call", 1}, {"status", 12}}}),
         12, "Error reading firmware term log data."},
        {"log read fails", "", json::array({{{"opcode", kTtyRead}, {"call", 2}, {"status", 12}}}),
         12, "Error reading firmware term log data."},
        {"size beyond any queue", huge, json(), 255,
         "The dequeue log size the controller reports is too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(c.scenario);
        if (!c.faults.is_null())
            host.faults(c.faults);
        const std::string dir = e2e::makeTempDir();
        const std::string fresh = dir + "/new.bin";
        const std::string old = dir + "/old.bin";
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the command runs.
        std::ofstream(old) << "previous log";
        for (const std::string& path : {fresh, old}) {
            const e2e::RunResult r = host.run({"/c0", "show", "dequeuelog", "file=" + path}, kT0);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
            EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
            // The fault names a single call, which the run above has used up, so it is set again
            // for the run on the second path.
            if (!c.faults.is_null())
                host.faults(c.faults);
        }
        // Failing to open stands for absence: not even an empty or partial file may remain.
        EXPECT_FALSE(std::ifstream(fresh).good());
        EXPECT_EQ(e2e::fileText(old), "previous log");
    }
}

TEST(DequeueLog, AControllerWithoutTheQueueIsRefused) {
    SimHost host;
    const std::string path = e2e::makeTempDir() + "/dq.bin";
    const e2e::RunResult r = host.run({"/c1", "show", "dequeuelog", "file=" + path}, kT0);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_NE(r.out.find("This feature is not supported"), std::string::npos);
    // The refusal has to come before any read is sent to the controller.
    EXPECT_TRUE(host.mailboxes(kTtyRead).empty());
    EXPECT_FALSE(std::ifstream(path).good());
}

}  // namespace
