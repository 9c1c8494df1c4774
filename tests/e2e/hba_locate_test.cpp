// The locate indication of /c2's drives on the built-in IT host (enclosure 0
// behind the SEP with enclosure handle 0x0002, slots 0-6 holding disks, slot
// 7 empty; the SATA drive /c2/s8 on an adapter phy, in no enclosure): start
// and stop locate read each selected slot's status from the enclosure
// processor and write it back with only the identify request changed; the
// stand-in keeps what was written. A drive outside an enclosure fails with
// the library's 0x8107, a missing one gets its "Drive not found" row.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

constexpr int kCannotLocate = 0x8107;
constexpr unsigned kIdentify = 0x00020000;

// Runs the command on the IT host in the state folder `simDir` (a fresh one
// when empty), with `faults` as the stand-in's fault rules.
e2e::RunResult runIn(std::string& simDir, const std::string& command,
                     const json& faults = json()) {
    if (simDir.empty())
        simDir = e2e::makeTempDir();
    if (!faults.is_null())
        std::ofstream(simDir + "/hvk-faults.json") << faults.dump();
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = simDir;
    options.env["TOVRANE_SIM_SCENARIO"] =
        std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json";
    options.workDir = e2e::makeTempDir();
    options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
    std::vector<std::string> args;
    for (size_t at = 0; at < command.size();) {
        const size_t end = command.find(' ', at);
        args.push_back(command.substr(at, end - at));
        at = end == std::string::npos ? command.size() : end + 1;
    }
    return e2e::run(args, options);
}

json statusOf(const e2e::RunResult& r) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    if (!doc.contains("Controllers") || doc["Controllers"].size() != 1) {
        ADD_FAILURE() << "not one result block:\n" << r.out;
        return json::object();
    }
    return doc["Controllers"][0]["Command Status"];
}

// The SEP requests of a run, in order: {action, slot}.
std::vector<std::pair<std::string, int>> sepRequests(const std::string& simDir) {
    std::vector<std::pair<std::string, int>> seen;
    std::ifstream in(simDir + "/hvk-transcript.jsonl");
    for (std::string text; std::getline(in, text);) {
        const json line = json::parse(text, nullptr, false);
        if (line.value("function", "") != "0x18")
            continue;
        EXPECT_EQ(line.value("enclosureHandle", ""), "0x0002") << line.dump();
        seen.emplace_back(line.value("sepAction", ""), line.value("slot", -1));
    }
    return seen;
}

// Every slot's status read, then the slots written, each in order.
std::vector<std::pair<std::string, int>> readsThenWrites(const std::vector<int>& read,
                                                         const std::vector<int>& written) {
    std::vector<std::pair<std::string, int>> expected;
    for (int slot : read)
        expected.emplace_back("0x01", slot);
    for (int slot : written)
        expected.emplace_back("0x00", slot);
    return expected;
}

// The slot statuses the stand-in keeps for enclosure handle 0x0002, by slot.
std::map<int, unsigned> keptSlotStatus(const std::string& simDir) {
    std::map<int, unsigned> kept;
    std::ifstream in(simDir + "/hvk-state.json");
    const json state = json::parse(in, nullptr, false);
    if (!state.is_object() || !state["adapters"][0].contains("slotStatus"))
        return kept;
    for (const auto& item : state["adapters"][0]["slotStatus"].items()) {
        const std::string key = item.key();
        if (key.rfind("0x0002/", 0) == 0)
            kept[std::stoi(key.substr(7))] =
                static_cast<unsigned>(std::stoul(item.value().get<std::string>(), nullptr, 16));
    }
    return kept;
}

struct Row {
    std::string drive;
    int errCd;
    std::string errMsg;
};

void expectRows(const json& status, const std::vector<Row>& rows) {
    if (rows.empty()) {
        EXPECT_FALSE(status.contains("Detailed Status")) << status.dump(1);
        return;
    }
    ASSERT_TRUE(status.contains("Detailed Status")) << status.dump(1);
    const json& got = status["Detailed Status"];
    ASSERT_EQ(got.size(), rows.size()) << status.dump(1);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(got[i]["Drive"], rows[i].drive);
        EXPECT_EQ(got[i]["Status"], rows[i].errCd == 0 ? "Success" : "Failure");
        EXPECT_EQ(got[i]["ErrCd"], rows[i].errCd);
        EXPECT_EQ(got[i]["ErrMsg"], rows[i].errMsg);
    }
}

struct LocateCase {
    const char* command;
    bool failed;
    const char* description;
    std::vector<Row> rows;
    std::vector<int> slotsRead;     // all read first,
    std::vector<int> slotsWritten;  // then written
};

TEST(HbaLocate, SelectionsGiveTheirRowsStatusAndRequests) {
    const std::vector<int> s0to3 = {0, 1, 2, 3}, s0to6 = {0, 1, 2, 3, 4, 5, 6};
    const char* notChanged = "Not changed: another drive is refused.";
    const char* noEnclosure = "The drive is not in an enclosure that can locate it";
    const std::vector<LocateCase> cases = {
        {"/c2/e0/s0-3 start locate J", false, "Start Drive Locate Succeeded", {}, s0to3, s0to3},
        {"/c2/e0/s0-3 stop locate J", false, "Stop Drive Locate Succeeded", {}, s0to3, s0to3},
        {"/c2/eall/sall start locate J", false, "Start Drive Locate Succeeded", {}, s0to6, s0to6},
        {"/c2/e0/sall stop locate J", false, "Stop Drive Locate Succeeded", {}, s0to6, s0to6},
        // Outside an enclosure: nothing goes to an enclosure processor.
        {"/c2/s8 start locate J",
         true,
         "Start Drive Locate Failed.",
         {{"/c2/s8", kCannotLocate, noEnclosure}},
         {},
         {}},
        {"/c2/s8 stop locate J",
         true,
         "Stop Drive Locate Failed.",
         {{"/c2/s8", kCannotLocate, noEnclosure}},
         {},
         {}},
        {"/c2/sall start locate J",
         true,
         "Start Drive Locate Failed.",
         {{"/c2/s8", kCannotLocate, noEnclosure}},
         {},
         {}},
        // A missing drive: its row, and no other slot changed.
        {"/c2/e0/s6-7 start locate J",
         true,
         "Start Drive Locate Failed.",
         {{"/c2/e0/s7", 255, "Drive not found"}, {"/c2/e0/s6", 255, notChanged}},
         {},
         {}},
        {"/c2/e0/s6,7 stop locate J",
         true,
         "Stop Drive Locate Failed.",
         {{"/c2/e0/s7", 255, "Drive not found"}, {"/c2/e0/s6", 255, notChanged}},
         {},
         {}},
        {"/c2/s5 start locate J",
         true,
         "No drive found!",
         {{"/c2/s5", 255, "Drive not found"}},
         {},
         {}},
        {"/c2/e0/s7 stop locate J",
         true,
         "No drive found!",
         {{"/c2/e0/s7", 255, "Drive not found"}},
         {},
         {}},
        // Other start and stop operations are not served on these drives.
        {"/c2/e0/s0 stop rebuild J", true, "Unsupported command", {}, {}, {}},
        {"/c2/e0/s0 start rebuild J", true, "Unsupported command", {}, {}, {}},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.command);
        std::string simDir;
        const e2e::RunResult r = runIn(simDir, c.command);
        const json status = statusOf(r);
        EXPECT_EQ(status.value("Status", ""), c.failed ? "Failure" : "Success");
        if (c.failed)
            EXPECT_NE(r.exitCode, 0) << r.out;
        else
            EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(status.value("Description", ""), c.description);
        expectRows(status, c.rows);
        EXPECT_EQ(sepRequests(simDir), readsThenWrites(c.slotsRead, c.slotsWritten));
    }
}

// Start sets the identify request on exactly the slots selected and keeps
// the slot's other bits; stop clears it again.
TEST(HbaLocate, StartThenStopChangesOnlyTheIdentifyBit) {
    std::string simDir;
    const e2e::RunResult start = runIn(simDir, "/c2/e0/s1,3 start locate");
    EXPECT_XML_OK(start);
    ASSERT_EQ(start.exitCode, 0) << start.out;
    EXPECT_NE(start.out.find("Description = Start Drive Locate Succeeded"), std::string::npos)
        << start.out;
    EXPECT_EQ(keptSlotStatus(simDir), (std::map<int, unsigned>{{1, kIdentify}, {3, kIdentify}}));

    const e2e::RunResult again = runIn(simDir, "/c2/e0/s3 start locate J");
    ASSERT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(keptSlotStatus(simDir)[3], kIdentify);

    const e2e::RunResult stop = runIn(simDir, "/c2/e0/s3 stop locate");
    EXPECT_XML_OK(stop);
    ASSERT_EQ(stop.exitCode, 0) << stop.out;
    EXPECT_NE(stop.out.find("Description = Stop Drive Locate Succeeded"), std::string::npos)
        << stop.out;
    EXPECT_EQ(keptSlotStatus(simDir), (std::map<int, unsigned>{{1, kIdentify}, {3, 0}}));
}

// Every slot's status is read before the first is written: a read the
// enclosure processor refuses fails the command with every slot as it was
// (the other slots' rows say why); a write it refuses fails that drive's
// row, named and with its reason, while the others are still located.
TEST(HbaLocate, ARefusedEnclosureRequestFailsItsDriveOnly) {
    struct FaultCase {
        int call;  // the SEP request refused: 1 the first read, 3 the first write
        std::vector<Row> rows;
        std::vector<std::pair<std::string, int>> sent;
        std::map<int, unsigned> kept;
    };
    const std::vector<FaultCase> cases = {
        {1,
         {{"/c2/e0/s0", 0x4004, "Failed to read slot status (status 0x4004)"},
          {"/c2/e0/s1", 255, "Not changed: another drive could not be judged."}},
         readsThenWrites({0, 1}, {}),
         {}},
        {3,
         {{"/c2/e0/s0", 0x4004, "Failed to write the slot status (status 0x4004)"},
          {"/c2/e0/s1", 0, "-"}},
         readsThenWrites({0, 1}, {0, 1}),
         {{1, kIdentify}}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.call);
        std::string simDir;
        const json fault = {
            {"kind", "mpi"}, {"function", "0x18"}, {"iocStatus", 4}, {"call", c.call}};
        const e2e::RunResult r = runIn(simDir, "/c2/e0/s0-1 start locate J", fault);
        const json status = statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure");
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(status.value("Description", ""), "Start Drive Locate Failed.");
        expectRows(status, c.rows);
        EXPECT_EQ(sepRequests(simDir), c.sent);
        EXPECT_EQ(keptSlotStatus(simDir), c.kept);
    }
}

// A stop over every slot whose seventh status read is refused clears none
// of the lit slots: the reads all come before the first write.
TEST(HbaLocate, AStopWhoseLaterReadFailsClearsNoSlot) {
    std::string simDir;
    const e2e::RunResult lit = runIn(simDir, "/c2/eall/sall start locate J");
    ASSERT_EQ(lit.exitCode, 0) << lit.out;
    const std::map<int, unsigned> allLit = keptSlotStatus(simDir);
    ASSERT_EQ(allLit.size(), 7u);
    const json fault = {{"kind", "mpi"}, {"function", "0x18"}, {"iocStatus", 4}, {"call", 7}};
    const e2e::RunResult r = runIn(simDir, "/c2/eall/sall stop locate J", fault);
    const json status = statusOf(r);
    EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(keptSlotStatus(simDir), allLit);
    for (const json& row : status.value("Detailed Status", json::array())) {
        EXPECT_NE(row.value("ErrMsg", ""), "-") << row.dump();
        if (row.value("Drive", "") == "/c2/e0/s6") {
            EXPECT_EQ(row.value("ErrMsg", ""), "Failed to read slot status (status 0x4004)");
        }
    }
}

// An INQUIRY that the adapter or the driver fails (an IOC status, no reply,
// a reply cut short) while the drive list is built leaves the list not
// whole: the command fails before any enclosure request, rather than say
// Success with that drive's slot as it was. Both libraries judge it alike.
TEST(HbaLocate, AnInquiryTheAdapterFailedLightsNoSlot) {
    struct InquiryCase {
        const char* command;
        int adapter;
        const char* function;  // SCSI IO, or RAID pass-through for an IR member
        const char* devHandle;
        json failure;  // what the rule does to the INQUIRY
    };
    const json ioc = {{"iocStatus", "0x0004"}};
    const json noReply = {{"noReply", true}};
    const json cut = {{"shortData", 8}};
    const json empty = {{"shortData", 0}};
    const std::vector<InquiryCase> cases = {
        {"/c2/e0/sall start locate J", 0, "0x00", "0x0013", ioc},
        {"/c2/eall/sall start locate J", 0, "0x00", "0x0013", ioc},
        {"/c2/e0/s0-3 start locate J", 0, "0x00", "0x0013", ioc},
        {"/c2/eall/sall stop locate J", 0, "0x00", "0x0013", ioc},
        {"/c3/eall/sall start locate J", 1, "0x00", "0x000D", ioc},
        {"/c3/eall/sall start locate J", 1, "0x16", "0x000A", ioc},
        {"/c2/eall/sall start locate J", 0, "0x00", "0x0013", noReply},
        {"/c2/e0/sall start locate J", 0, "0x00", "0x0019", cut},
        {"/c2/eall/sall stop locate J", 0, "0x00", "0x0013", empty},
        {"/c3/eall/sall start locate J", 1, "0x00", "0x000E", noReply},
        {"/c3/eall/sall start locate J", 1, "0x16", "0x000A", noReply},
        {"/c3/eall/sall start locate J", 1, "0x16", "0x000B", cut},
        {"/c3/eall/sall start locate J", 1, "0x16", "0x000C", empty},
    };
    for (const InquiryCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.devHandle + " " + c.failure.dump());
        std::string simDir;
        json rule = {{"kind", "mpi"},     {"adapter", c.adapter}, {"function", c.function},
                     {"devHandle", c.devHandle}, {"opcode", "0x12"},     {"call", 1}};
        rule.update(c.failure);
        const json fault = json::array({rule});
        const e2e::RunResult r = runIn(simDir, c.command, fault);
        json doc;
        EXPECT_ONE_JSON(r, doc);
        const json status = doc["Controllers"][0]["Command Status"];
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(status.value("Description", ""), "Failed to get drive information");
        std::ifstream in(simDir + "/hvk-transcript.jsonl");
        int sep = 0, fired = 0;
        for (std::string text; std::getline(in, text);) {
            const json line = json::parse(text, nullptr, false);
            sep += line.value("function", "") == "0x18";
            fired += line.contains("fault");
        }
        EXPECT_EQ(sep, 0);
        EXPECT_EQ(fired, 1);
    }
}

// A drive record that arrives cut (a SCSI data read delivered empty or short)
// fails the command before any slot is lit: every drive is judged first, so
// no enclosure request is sent and no slot keeps a changed status.
TEST(HbaLocate, ACutDriveReadLightsNoSlot) {
    struct CutCase {
        const char* command;
        int shortData;
    };
    const std::vector<CutCase> cases = {
        {"/c2/e0/s0-3 start locate J", 0},
        {"/c2/e0/s0-3 start locate J", 8},
        {"/c2/e0/s0-3 stop locate J", 0},
        {"/c2/eall/sall start locate J", 8},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " short " + std::to_string(c.shortData));
        std::string simDir;
        const json fault = json::array(
            {{{"kind", "mpi"}, {"adapter", 0}, {"function", "0x00"}, {"call", 21}, {"shortData", c.shortData}}});
        const e2e::RunResult r = runIn(simDir, c.command, fault);
        const json status = statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_TRUE(sepRequests(simDir).empty());
        EXPECT_TRUE(keptSlotStatus(simDir).empty());
    }
}

// A device walk that the adapter ends ("no such page") before a device its
// phys name as attached leaves the drive list not whole, and the adapter
// not discovered: a command over all slots fails before any enclosure
// request, rather than light the slots of the drives the walk reached and
// say Success.
TEST(HbaLocate, AWalkEndedBeforeAnAttachedDriveLightsNoSlot) {
    struct WalkCase {
        const char* command;
        int call;  // the device page read answered "no such page"
    };
    const std::vector<WalkCase> cases = {
        {"/c2/eall/sall start locate J", 19},
        {"/c2/eall/sall start locate J", 25},
        {"/c2/e0/sall stop locate J", 22},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " call " + std::to_string(c.call));
        std::string simDir;
        const json fault = json::array({{{"kind", "mpi"},
                                         {"adapter", 0},
                                         {"function", "0x04"},
                                         {"pageKey", "15/0x12/0"},
                                         {"action", 1},
                                         {"call", c.call},
                                         {"iocStatus", "0x0022"}}});
        const e2e::RunResult r = runIn(simDir, c.command, fault);
        const json status = statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(status.value("Description", ""), "Failed to get controller information (status 0x8111).");
        EXPECT_TRUE(sepRequests(simDir).empty());
        EXPECT_TRUE(keptSlotStatus(simDir).empty());
    }
}

// The text form of a mixed result.
TEST(HbaLocate, TextFormMatchesItsGoldenFile) {
    std::string simDir;
    const e2e::RunResult r = runIn(simDir, "/c2/e0/s6-7 start locate");
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_GOLDEN("hba/drive_e0_s6-7_start_locate.txt", e2e::hostNeutral(r));
}

}  // namespace
