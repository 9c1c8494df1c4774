// /c2 db on the built-in IT host: a diagnostic buffer registered, queried,
// read into a file that holds exactly the stand-in's bytes, released and
// unregistered; triggers set, shown and deleted, and a timeline event that
// fires one and so releases the buffer; and a table of refusals that leave
// the adapter's buffers and triggers as they were and send nothing that
// changes them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/hvk/HvkDiagContents.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

// The driver callbacks that change a buffer or the triggers.
constexpr int kTriggerCallback = 28, kRegisterCallback = 30, kUnregisterCallback = 31,
              kReleaseCallback = 32, kReadCallback = 34;

struct DbHost : e2e::HvkHost {
    DbHost() : HvkHost(e2e::hvkFixture("default-host")) {}

    // The words of one command; `workDir` keeps the files it writes.
    e2e::RunResult db(const std::string& words, const std::string& workDir = "") const {
        std::vector<std::string> args;
        for (size_t at = 0; at < words.size();) {
            const size_t end = words.find(' ', at);
            args.push_back(words.substr(at, end - at));
            at = end == std::string::npos ? words.size() : end + 1;
        }
        if (workDir.empty())
            return run(args);
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.workDir = workDir;
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + workDir + "\n";
        return e2e::run(args, options);
    }
    json diag() const { return adapterState().value("diag", json::object()); }
    // Steps of the stand-in's timeline, applied at the next run's start.
    void timeline(const json& steps) const {
        std::ofstream(simDir + "/hvk-timeline.json") << steps.dump();
    }
};

std::string fileOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the stand-in's firmware wrote into a buffer of the kept record.
std::string bufferBytes(const json& buffer) {
    const uint32_t id =
        static_cast<uint32_t>(std::stoul(buffer.value("uniqueId", "0"), nullptr, 16));
    const uint32_t generation = buffer.value("generation", 1u);
    std::string bytes(buffer.value("size", 0u), '\0');
    hvksim::diagBufferBytes(id, generation, 0, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size());
    return bytes;
}

// The driver callbacks of the transcript from line `from` on.
std::vector<json> callbacksSince(const DbHost& host, size_t from) {
    const std::vector<json> lines = host.transcript();
    std::vector<json> seen;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].value("kind", "") == "invoke")
            seen.push_back(lines[i]);
    return seen;
}

void expectRun(const e2e::RunResult& r, int exitCode, const std::string& golden) {
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, exitCode) << r.out;
    EXPECT_GOLDEN(golden, e2e::hostNeutral(r));
}

TEST(HbaDb, ABufferIsRegisteredQueriedReadReleasedAndUnregistered) {
    const DbHost host;
    const std::string work = e2e::makeTempDir();
    expectRun(host.db("/c2 db query type=trace"), 255, "hba/db_query_none.txt");

    expectRun(host.db("/c2 db register type=trace size=262144 prodmask=0x1F iopmask=FFFFFFFF:1"), 0,
              "hba/db_register.txt");
    const json trace = host.diag()["buffers"]["trace"];
    EXPECT_EQ(trace.value("size", 0u), 262144u);
    ASSERT_TRUE(trace.contains("productSpecific")) << trace.dump();
    EXPECT_EQ(trace["productSpecific"][0], 0x1F);
    EXPECT_EQ(trace["productSpecific"][1], 1);
    EXPECT_EQ(trace["productSpecific"][2], 0xFFFFFFFFu);

    expectRun(host.db("/c2 db query type=trace"), 0, "hba/db_query_trace.txt");

    const size_t before = host.transcript().size();
    expectRun(host.db("/c2 db read type=trace file=trace.bin", work), 0, "hba/db_read.txt");
    const std::string dumped = fileOf(work + "/trace.bin");
    EXPECT_EQ(dumped.size(), 262144u);
    EXPECT_TRUE(dumped == bufferBytes(host.diag()["buffers"]["trace"]))
        << "the dump differs from the stand-in's buffer";
    struct stat st {};
    ASSERT_EQ(::stat((work + "/trace.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new dump is its owner's alone";
    size_t pieces = 0;
    for (const json& line : callbacksSince(host, before))
        if (line.value("callback", 0) == kReadCallback)
            ++pieces;
    EXPECT_GE(pieces, 4u) << "a buffer of 256 KiB moves in pieces of at most 64 KiB";

    expectRun(host.db("/c2 db release type=trace"), 0, "hba/db_release.txt");
    expectRun(host.db("/c2 db query type=trace J"), 0, "hba/db_query_released_J.txt");
    expectRun(host.db("/c2 db unregister type=trace"), 0, "hba/db_unregister.txt");
    EXPECT_FALSE(host.diag().value("buffers", json::object()).contains("trace"))
        << host.diag().dump();
    const e2e::RunResult gone = host.db("/c2 db query type=trace J");
    EXPECT_EQ(gone.exitCode, 255);
    EXPECT_EQ(e2e::blockOf(gone)["Command Status"]["Description"], "No buffer registered.");
}

TEST(HbaDb, ASnapshotBufferOfThePage11SizeIsDumpedWhole) {
    const DbHost host;
    const std::string work = e2e::makeTempDir();
    const e2e::RunResult registered = host.db("/c2 db register type=snapshot J");
    ASSERT_EQ(registered.exitCode, 0) << registered.out;
    const json snapshot = host.diag()["buffers"]["snapshot"];
    ASSERT_GT(snapshot.value("size", 0u), 0u) << host.diag().dump();
    const e2e::RunResult read = host.db("/c2 db read type=snapshot file=snap.bin J", work);
    EXPECT_EQ(read.exitCode, 0) << read.out;
    EXPECT_EQ(e2e::blockOf(read)["Command Status"]["Description"], "Buffer successfully read.");
    EXPECT_TRUE(fileOf(work + "/snap.bin") == bufferBytes(snapshot));
}

TEST(HbaDb, TriggersAreSetShownAndDeleted) {
    const DbHost host;
    expectRun(host.db("/c2 db set master=0xF event eventlogqualifier=1 eventvalue=16 mpi "
                      "loginfo=0x31120000 iocstatus=0x4"),
              0, "hba/db_set.txt");
    // A second set adds in front of what is held.
    const e2e::RunResult more =
        host.db("/c2 db set event eventlogqualifier=2 eventvalue=1C scsi sensekey=6 asc=29 ascq=0");
    EXPECT_EQ(more.exitCode, 0) << more.out;
    expectRun(host.db("/c2 db get type=master,event"), 0, "hba/db_get_master_event.txt");
    expectRun(host.db("/c2 db get type=all J"), 0, "hba/db_get_all_J.txt");
    expectRun(host.db("/c2 db delete type=all"), 0, "hba/db_delete_all.txt");

    const json left = e2e::blockOf(host.db("/c2 db get type=all J"));
    EXPECT_EQ(left["Response Data"], json::parse(R"({"Master Trigger Information":
        [{"Operation": "Master Trigger Value", "Message": "0x0 "}]})"));
    const json none = e2e::blockOf(host.db("/c2 db get type=event J"));
    EXPECT_EQ(none["Command Status"]["Status"], "Success");
    EXPECT_EQ(none["Command Status"]["Description"], "No valid values found for Get Trigger");
}

TEST(HbaDb, ATimelineEventFiresAnEventTriggerAndKeepsTheBuffer) {
    const DbHost host;
    const std::string work = e2e::makeTempDir();
    ASSERT_EQ(host.db("/c2 db register type=trace size=262144").exitCode, 0);
    ASSERT_EQ(host.db("/c2 db set event eventlogqualifier=0 eventvalue=16").exitCode, 0);
    // A discovery (event 0x16) on the adapter.
    host.timeline(json::parse(R"([{"afterMs": 0, "do": "discovery"}])"));
    expectRun(host.db("/c2 db query type=trace"), 0, "hba/db_query_triggered.txt");
    // The released buffer keeps what the firmware wrote.
    const e2e::RunResult read = host.db("/c2 db read type=trace file=kept.bin", work);
    EXPECT_EQ(read.exitCode, 0) << read.out;
    EXPECT_TRUE(fileOf(work + "/kept.bin") == bufferBytes(host.diag()["buffers"]["trace"]));
}

// Adapters and drivers that differ from the built-in host's: the status a
// command ends with, its exit code and the last query line it shows.
TEST(HbaDb, DriverVariantsEndAsTheirDriverAnswers) {
    struct Case {
        const char* fixture;
        const char* command;
        int exitCode;
        const char* description;
        const char* lastLine;  // "" for no lines
        bool registers;        // a registration reaches the driver
    };
    const Case cases[] = {
        // Without the additional query the lines end at the release.
        {"diag-no-additional-query", "/c2 db query type=trace", 0, "Buffer successfully queried.",
         "Buffer released by firmware.", false},
        // 0x8120 (shown as 32): the register is tried after its query failed,
        // and the library refuses the type before the driver sees it.
        {"diag-no-snapshot", "/c2 db register type=snapshot", 0x20, "Invalid buffer type", "",
         false},
        {"diag-no-snapshot", "/c2 db query type=snapshot", 0x20, "Invalid buffer type", "", false},
        // A driver without dynamic allocation takes no size at run time.
        {"diag-static-trace", "/c2 db register type=trace size=262144", 255,
         "Application cannot register buffer with different size at run time.", "", false},
        {"diag-static-trace", "/c2 db register type=trace", 0, "Buffer successfully Registered.",
         "", true},
        {"diag-triggered", "/c2 db query type=trace", 0, "Buffer successfully queried.",
         "Trigger Event Entry Details : 10016 ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.command);
        DbHost host;
        host.scenario = e2e::hvkFixture(c.fixture);
        const e2e::RunResult r = host.db(std::string(c.command) + " J");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], c.exitCode == 0 ? "Success" : "Failure");
        EXPECT_EQ(block["Command Status"]["Description"], c.description);
        std::string last;
        if (block.contains("Response Data") && block["Response Data"].contains("Diag Buffer"))
            last = block["Response Data"]["Diag Buffer"].back().value("Value", "");
        EXPECT_EQ(last, c.lastLine);
        bool registered = false;
        for (const json& line : callbacksSince(host, 0))
            registered |= line.value("callback", 0) == kRegisterCallback;
        EXPECT_EQ(registered, c.registers);
    }
}

// What the driver writes back (a query, the additional query, a read's
// bytes, a trigger get) is used only whole: an answer cut for good fails the
// command and writes no file; one cut once is asked again and used.
TEST(HbaDb, ACutAnswerOfTheDriverFailsTheCommandAndWritesNothing) {
    const DbHost active;
    const std::string work = e2e::makeTempDir();
    ASSERT_EQ(active.db("/c2 db register type=trace size=262144").exitCode, 0);
    ASSERT_EQ(active.db("/c2 db set master=0xF event eventlogqualifier=1 eventvalue=16").exitCode, 0);
    // The additional query is asked only of a buffer the firmware released.
    DbHost released;
    released.scenario = e2e::hvkFixture("diag-triggered");
    ASSERT_EQ(released.db("/c2 db query type=trace").exitCode, 0);
    constexpr int kQueryCallback = 33, kExtQueryCallback = 35;
    struct Case {
        const DbHost& host;
        const char* command;
        int callback;
        const char* cut;  // the fault's own members
        bool whole;       // asked again, the second answer is whole
    };
    const Case cases[] = {
        {active, "/c2 db query type=trace", kQueryCallback, R"("shortData":0)", false},
        {active, "/c2 db query type=trace", kQueryCallback, R"("shortData":50)", false},
        {released, "/c2 db query type=trace", kExtQueryCallback, R"("shortData":0)", false},
        {released, "/c2 db query type=trace", kExtQueryCallback, R"("shortData":12)", false},
        {active, "/c2 db read type=trace file=cut.bin", kReadCallback, R"("shortData":0)", false},
        {active, "/c2 db read type=trace file=cut.bin", kReadCallback, R"("shortData":32768)", false},
        {active, "/c2 db read type=trace file=cut.bin", kReadCallback, R"("shortData":65535)", false},
        {active, "/c2 db get type=master", kTriggerCallback, R"("shortData":0)", false},
        {active, "/c2 db get type=event", kTriggerCallback, R"("shortData":20)", false},
        {active, "/c2 db query type=trace", kQueryCallback, R"("shortData":0,"times":1)", true},
        {active, "/c2 db read type=trace file=cut.bin", kReadCallback, R"("shortData":0,"times":1)", true},
        {active, "/c2 db get type=event", kTriggerCallback, R"("shortData":0,"times":1)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " callback " + std::to_string(c.callback) + " " + c.cut);
        const DbHost& host = c.host;
        std::filesystem::remove(work + "/cut.bin");
        const json before = host.diag();
        host.faults(std::string(R"([{"kind":"invoke","adapter":0,"callback":)") + std::to_string(c.callback) +
                    "," + c.cut + "}]");
        const e2e::RunResult r = host.db(std::string(c.command) + " J", work);
        host.faults("[]");
        EXPECT_XML_OK(r);
        const json block = e2e::blockOf(r);
        EXPECT_EQ(host.diag(), before);
        const bool read = std::string(c.command).find(" read ") != std::string::npos;
        if (c.whole) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(block["Command Status"]["Status"], "Success") << r.out;
            if (read) {
                EXPECT_TRUE(fileOf(work + "/cut.bin") == bufferBytes(host.diag()["buffers"]["trace"]))
                    << "the dump differs from the stand-in's buffer";
            }
            continue;
        }
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(block["Command Status"]["Status"], "Failure") << r.out;
        EXPECT_FALSE(std::filesystem::exists(work + "/cut.bin")) << "a cut read left a file";
    }
}

// A trigger command run with its `failingCall`-th trigger callback failing:
// it must fail, and each kind changed exactly when `changed` names it.
// Returns its rows (Operation and Message) and, in `from`, where its
// transcript starts.
json failedTriggerRun(const DbHost& host, const std::string& command, int failingCall,
                      const std::vector<std::string>& changed,
                      std::initializer_list<const char*> kinds, size_t* from) {
    const json before = host.diag();
    host.faults(R"([{"kind":"invoke","adapter":0,"callback":28,"call":)" +
                std::to_string(failingCall) + R"(,"errno":"EIO"}])");
    *from = host.transcript().size();
    const e2e::RunResult r = host.db(command);
    host.faults("[]");
    EXPECT_XML_OK(r);
    EXPECT_NE(r.exitCode, 0) << r.out;
    const json block = e2e::blockOf(r);
    EXPECT_EQ(block["Command Status"]["Status"], "Failure") << r.out;
    json rows = json::array();
    for (const json& row : block["Command Status"]["Detailed Status"])
        rows.push_back({row.value("Operation", ""), row.value("Message", "")});
    const json after = host.diag();
    for (const char* kind : kinds) {
        const bool named = std::find(changed.begin(), changed.end(), kind) != changed.end();
        EXPECT_EQ(after["triggers"].value(kind, json()) != before["triggers"].value(kind, json()),
                  named)
            << kind << ": " << after.dump();
    }
    return rows;
}

// Every list is read and judged before the first trigger is set; a set
// cannot be taken back, so the first failed one stops the rest and a row per
// kind says which was set, which failed and which was not tried.
TEST(HbaDb, AFailedTriggerSetStopsTheRestAndTheRowsSayWhatWasSet) {
    const std::string command =
        "/c2 db set master=0xF event eventlogqualifier=1 eventvalue=16 mpi "
        "loginfo=0x31120000 iocstatus=0x4 J";
    // The trigger callbacks of that command: the event and MPI lists read,
    // then master, event and MPI set.
    struct Case {
        const char* what;
        int failingCall;
        std::vector<std::string> changed;  // trigger kinds the driver holds anew
        json rows;                         // Operation and Message of each row
    };
    const Case cases[] = {
        {"the MPI list unreadable: nothing is set", 2, {},
         json::array({{"MPI Trigger", "Command failed by OS"}})},
        {"the master set fails", 3, {},
         json::array({{"Master Trigger", "Command failed by OS"},
                      {"Event Trigger", "Not set: an earlier trigger failed"},
                      {"MPI Trigger", "Not set: an earlier trigger failed"}})},
        {"the event set fails after the master", 4, {"master"},
         json::array({{"Master Trigger", "Set"},
                      {"Event Trigger", "Command failed by OS"},
                      {"MPI Trigger", "Not set: an earlier trigger failed"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DbHost host;
        ASSERT_EQ(host.db("/c2 db set event eventlogqualifier=7 eventvalue=7").exitCode, 0);
        size_t from = 0;
        EXPECT_EQ(failedTriggerRun(host, command, c.failingCall, c.changed,
                                   {"master", "event", "mpi"}, &from),
                  c.rows);
        // Nothing is sent after the failure (a set that failed in the driver
        // holds no action in the transcript).
        int sets = 0;
        for (const json& line : callbacksSince(host, from))
            if (line.value("callback", 0) == kTriggerCallback && line.value("triggerAction", -1) == 0)
                ++sets;
        EXPECT_EQ(sets, std::max(0, c.failingCall - 3)) << "trigger sets taken";
    }
}

// A clear cannot be taken back either: the first failed clear stops the
// rest, and a row per kind says which was cleared, which failed and which
// was not tried.
TEST(HbaDb, AFailedTriggerClearStopsTheRestAndTheRowsSayWhatWasCleared) {
    // The clears go out master, event, MPI, SCSI.
    struct Case {
        int failingCall;
        std::vector<std::string> changed;  // trigger kinds the driver no longer holds
        json rows;                         // Operation and Message of each row
    };
    const std::string notTried = "Not cleared: an earlier trigger failed";
    const Case cases[] = {
        {1, {},
         json::array({{"Master Trigger", "Command failed by OS"},
                      {"Event Trigger", notTried},
                      {"MPI Trigger", notTried},
                      {"SCSI Trigger", notTried}})},
        {3, {"master", "event"},
         json::array({{"Master Trigger", "Master Trigger successfully cleared."},
                      {"Event Trigger", "Event Trigger successfully cleared."},
                      {"MPI Trigger", "Command failed by OS"},
                      {"SCSI Trigger", notTried}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingCall);
        const DbHost host;
        ASSERT_EQ(host.db("/c2 db set master=0x3 event eventlogqualifier=1 eventvalue=16 mpi "
                          "loginfo=0x31120000 iocstatus=0x4 scsi sensekey=6 asc=29 ascq=0")
                      .exitCode,
                  0);
        size_t from = 0;
        EXPECT_EQ(failedTriggerRun(host, "/c2 db delete type=all J", c.failingCall, c.changed,
                                   {"master", "event", "mpi", "scsi"}, &from),
                  c.rows);
        int calls = 0;
        for (const json& line : callbacksSince(host, from))
            calls += line.value("callback", 0) == kTriggerCallback;
        EXPECT_EQ(calls, c.failingCall) << "nothing is sent after the failed clear";
    }
}

// A list that would overflow is refused before anything is set, the master
// trigger asked with it too.
TEST(HbaDb, AnOverflowingListIsRefusedBeforeTheMasterIsSet) {
    const DbHost host;
    std::string twenty = "/c2 db set";
    for (int i = 0; i < 20; ++i)
        twenty += " event eventlogqualifier=" + std::to_string(i) + " eventvalue=10";
    ASSERT_EQ(host.db(twenty).exitCode, 0);
    const json before = host.diag();
    const e2e::RunResult r = host.db("/c2 db set master=0xF event eventlogqualifier=1 eventvalue=1 J");
    EXPECT_NE(r.exitCode, 0) << r.out;
    const json block = e2e::blockOf(r);
    EXPECT_EQ(block["Command Status"]["Description"],
              "Number of entries for Event trigger reached max count.");
    EXPECT_EQ(host.diag(), before);
}

TEST(HbaDb, RefusalsChangeNothing) {
    const DbHost host;
    ASSERT_EQ(host.db("/c2 db register type=trace size=262144").exitCode, 0);
    std::string twenty = "/c2 db set", twentyOne;
    for (int i = 0; i < 20; ++i)
        twenty += " event eventlogqualifier=" + std::to_string(i) + " eventvalue=10";
    twentyOne = twenty + " event eventlogqualifier=1 eventvalue=1";
    ASSERT_EQ(host.db(twenty).exitCode, 0);

    struct Case {
        std::string command;
        const char* description;
    };
    const Case cases[] = {
        {"/c2 db register type=trace size=131068",
         "Invalid size specified for Trace Buffer. Size should be greater than 128KB"},
        {"/c2 db register type=snapshot size=2097148",
         "Invalid size specified for Snapshot Buffer. Size should be greater than 2MB"},
        {"/c2 db register type=trace size=4195328",
         "User specified buffer size unsupported. Size should be less than 4MB"},
        {"/c2 db register type=trace size=131074", "Size provided by user is not proper"},
        {"/c2 db register type=trace prodmask=123456789", "User specified Prod Mask is invalid"},
        {"/c2 db register type=trace plmask=0x1:2", "User specified PL Mask is invalid"},
        {"/c2 db set master=10", "Invalid value provided for Master Trigger."},
        {"/c2 db set mpi loginfo=123456789 iocstatus=4", "User specified IOC LogInfo is invalid"},
        {"/c2 db set event eventlogqualifier=1 eventvalue=1",
         "Number of entries for Event trigger reached max count."},
        {twentyOne, "Number of entries for Event trigger reached max count."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const json before = host.diag();
        const size_t from = host.transcript().size();
        const e2e::RunResult r = host.db(c.command + " J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Description"], c.description);
        EXPECT_EQ(host.diag(), before);
        for (const json& line : callbacksSince(host, from)) {
            const int callback = line.value("callback", 0);
            EXPECT_NE(callback, kRegisterCallback) << line.dump();
            EXPECT_NE(callback, kUnregisterCallback) << line.dump();
            EXPECT_NE(callback, kReleaseCallback) << line.dump();
            if (callback == kTriggerCallback) {
                EXPECT_NE(line.value("triggerAction", -1), 0) << "a set was sent: " << line.dump();
            }
        }
    }
    EXPECT_EQ(host.diag()["triggers"]["event"].size(), 20u) << host.diag().dump();
}

}  // namespace
