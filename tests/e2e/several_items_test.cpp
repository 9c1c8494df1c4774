// Commands of several targets or several options: every target and every
// option is judged, with the reads that judging needs, before the first
// change, so a read that fails there fails the command with both state
// files as they were. Where one change follows another's write, the change
// made stays, the row of the one whose read failed names it and the read,
// and the rows of those not made say so. Judged by the state files alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/support/TestFwImage.h"

namespace {

using nlohmann::json;

// Every run sees the same stopped clock, so that two runs of one command
// leave the same state byte for byte.
const char* const kWhen = "2026-06-01 12:00:00";

const char* const kPdInfo = "0x02020000";
const char* const kPdAllowedOps = "0x020A0000";
const char* const kLdInfo = "0x03020000";
const char* const kLdAllowedOps = "0x030B0000";
const char* const kPrProperties = "0x01070200";

std::string raidOnly() {
    return std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json";
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Both stand-ins' state files of a folder.
struct States {
    std::string raid;
    std::string adapters;
    bool operator==(const States& o) const { return raid == o.raid && adapters == o.adapters; }
};

States statesIn(const std::string& dir) {
    return {e2e::fileText(dir + "/state.json"), e2e::fileText(dir + "/hvk-state.json")};
}

// A host that has been shown once (so both state files exist), its states
// then, and fresh copies of it for each run.
class Baseline {
  public:
    explicit Baseline(const std::string& scenario) : host_(scenario) {
        EXPECT_EQ(host_.run({"show"}, kWhen).exitCode, 0);
        states_ = statesIn(host_.dir());
        EXPECT_FALSE(states_.raid.empty());
    }

    const States& states() const { return states_; }

    // A new folder holding the baseline's state files, with these faults.
    std::string copy(const json& faults = json()) const {
        const std::string dir = e2e::makeTempDir();
        std::ofstream(dir + "/state.json") << states_.raid;
        if (!states_.adapters.empty())
            std::ofstream(dir + "/hvk-state.json") << states_.adapters;
        if (!faults.is_null())
            std::ofstream(dir + "/faults.json") << faults.dump();
        return dir;
    }

  private:
    e2e::SimHost host_;
    States states_;
};

e2e::RunResult runIn(const std::string& dir, const std::string& command) {
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = dir;
    options.env["TZ"] = "UTC";
    options.env["FAKETIME_NO_CACHE"] = "1";
    options.wrapper = e2e::clockStoppedAt(kWhen);
    // The image the download forms name.
    options.files["fw.bin"] = testfw::image("0400");
    // A download that waits for a drive to allow it would wait on the
    // stopped clock for ever: it fails its case instead.
    options.timeoutSeconds = 120;
    return e2e::run(e2e::withJ(words(command)), options);
}

// The detailed rows of a J run as "<object> <message>" (object: the drive,
// the virtual drive and property, or the controller property).
std::vector<std::string> rowsOf(const e2e::RunResult& r) {
    std::vector<std::string> out;
    const json status = e2e::cmdStatusOf(r);
    for (const json& row : status.value("Detailed Status", json::array())) {
        std::string object;
        if (row.contains("Drive"))
            object = row.value("Drive", "");
        else if (row.contains("VD"))
            object = std::to_string(row.value("VD", -1)) + " " +
                     row.value("Property", row.value("Operation", ""));
        else
            object = row.value("Ctrl_Prop", "");
        out.push_back(object + " " + row.value("ErrMsg", ""));
    }
    return out;
}

// Runs the command, which must fail whole with these rows.
e2e::RunResult failedRunIn(const std::string& dir, const std::string& command,
                           const std::vector<std::string>& rows) {
    const e2e::RunResult r = runIn(dir, command);
    EXPECT_XML_OK(r);
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r).value("Status", ""), "Failure") << r.out;
    EXPECT_EQ(rowsOf(r), rows) << r.out;
    return r;
}

json faultOn(const std::string& opcode, const std::string& mbox, int call = 0) {
    json rule = {{"opcode", opcode}, {"status", 3}};
    if (!mbox.empty())
        rule["mbox"] = mbox;
    if (call > 0)
        rule["call"] = call;
    return json::array({rule});
}

// A read the judging needs fails on every asking: the command fails, names
// the target and the read, leaves every other target's row saying so, and
// changes nothing.
TEST(SeveralItems, AFailedJudgingReadChangesNothing) {
    struct Case {
        std::string scenario;
        std::string command;
        json faults;
        std::vector<std::string> rows;
    };
    const std::string pdInfo = "Failed to read the drive's information (status 3)";
    const std::string notChanged = "Not changed: another drive could not be judged.";
    const std::string ldInfo = "Failed to read the virtual drive's properties (status 3)";
    const std::string notDone = "Not done: an earlier patrol read change of the command failed";
    // Device 8 is 252:0, a member of the RAID 5: an "all slots" form keeps
    // it whose record cannot be read, and every other slot is left.
    std::vector<std::string> allSlots = {"/c0/e252/s0 " + pdInfo};
    for (int slot = 1; slot <= 11; ++slot)
        allSlots.push_back("/c0/e252/s" + std::to_string(slot) + " " + notChanged);
    json everyAsking = faultOn(kPdInfo, "08", 1);
    everyAsking[0]["times"] = 1000000;
    const std::vector<Case> cases = {
        {raidOnly(), "/c0/e252/sall start locate", everyAsking, allSlots},
        {raidOnly(), "/c0/eall/sall start locate", everyAsking, allSlots},
        {raidOnly(), "/c0/e252/sall stop locate", everyAsking, allSlots},
        {raidOnly(), "/c0/e252/s0-3 start locate", everyAsking,
         {allSlots[0], allSlots[1], allSlots[2], allSlots[3]}},
        // Device 13 is 252:3 of the RAID 5, device 16 the unconfigured 252:7.
        {raidOnly(), "/c0/e252/s3,5 set offline", faultOn(kPdInfo, "0d00"),
         {"/c0/e252/s3 " + pdInfo, "/c0/e252/s5 " + notChanged}},
        {raidOnly(), "/c0/e252/s5,3 set offline", faultOn(kPdInfo, "0d00"),
         {"/c0/e252/s3 " + pdInfo, "/c0/e252/s5 " + notChanged}},
        {raidOnly(), "/c0/e252/s3,5 set offline", faultOn(kPdAllowedOps, "0d00"),
         {"/c0/e252/s3 Failed to read the drive's allowed operations (status 3)",
          "/c0/e252/s5 " + notChanged}},
        {raidOnly(), "/c0/e252/s7,9 add hotsparedrive", faultOn(kPdInfo, "1000"),
         {"/c0/e252/s7 " + pdInfo, "/c0/e252/s9 " + notChanged}},
        {raidOnly(), "/c0/e252/s3,5 start locate", faultOn(kPdInfo, "0d00"),
         {"/c0/e252/s3 " + pdInfo, "/c0/e252/s5 " + notChanged}},
        {raidOnly(), "/c0/e252/s3,5 stop locate", faultOn(kPdInfo, "0d00"),
         {"/c0/e252/s3 " + pdInfo, "/c0/e252/s5 " + notChanged}},
        {raidOnly(), "/c0/e252/s7,8 start erase simple", faultOn(kPdAllowedOps, "1000"),
         {"/c0/e252/s7 Failed to read the drive's allowed operations (status 3)",
          "/c0/e252/s8 " + notChanged}},
        // Device 17 is 252:8: 252:7 is not given its image first.
        {raidOnly(), "/c0/e252/s7,8 download src=fw.bin", faultOn(kPdInfo, "1100"),
         {"/c0/e252/s7 " + notChanged, "/c0/e252/s8 " + pdInfo}},
        {"", "/c0/v0 set wrcache=awb rdcache=nora", faultOn(kLdInfo, "00"), {"0 - " + ldInfo}},
        // The second volume's record is read before the first is written.
        {"", "/c0/v0,1 set rdcache=nora", faultOn(kLdInfo, "01"),
         {"0 - Not changed: another virtual drive could not be judged.", "1 - " + ldInfo}},
        {"", "/c0/v0,1 start init", faultOn(kLdAllowedOps, "00"),
         {"0 INIT Failed to read the virtual drive's allowed operations (status 3)",
          "1 INIT Not changed: another virtual drive could not be judged."}},
        {"", "/c0/vall start init force", faultOn(kLdAllowedOps, "01"),
         {"0 INIT Not changed: another virtual drive could not be judged.",
          "1 INIT Failed to read the virtual drive's allowed operations (status 3)"}},
        {"", "/c0/v0,1 start cc", faultOn(kLdInfo, "01"),
         {"0 CC Not changed: another virtual drive could not be judged.",
          "1 CC Failed to read the virtual drive's information (status 3)"}},
        {"", "/c0 set pr mode=auto delay=24 starttime=2030/01/01 00", faultOn(kPrProperties, ""),
         {"Patrol Read Mode Failed to read the patrol read properties (status 3)",
          "PR delay " + notDone, "PR Starttime " + notDone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.faults.dump());
        const Baseline base(c.scenario);
        const std::string dir = base.copy(c.faults);
        const e2e::RunResult r = failedRunIn(dir, c.command, c.rows);
        EXPECT_TRUE(statesIn(dir) == base.states()) << r.out;
    }
}

const char* const kLdSetProperties = "0x03040000";

// The requests of a run's transcript that changed the host, and the reads of
// a volume's records (information, allowed operations, progress) made after
// the first of them.
struct Changes {
    std::vector<std::string> writes;  // "<opcode> <mbox>"
    std::vector<std::string> volumeReadsAfter;
};

Changes changesIn(const std::string& dir) {
    Changes out;
    for (const json& line : e2e::transcript(dir)) {
        if (line.value("kind", "") != "dcmd")
            continue;
        const std::string opcode = line.value("opcode", "");
        const std::string mbox = line.value("mbox", "").substr(0, 2);
        if (line.value("changed", false)) {
            out.writes.push_back(opcode + " " + mbox);
            continue;
        }
        if (!out.writes.empty() &&
            (opcode == kLdInfo || opcode == kLdAllowedOps || opcode == "0x03080000"))
            out.volumeReadsAfter.push_back(opcode + " " + mbox);
    }
    return out;
}

// A volume's properties are one read and one write of its record, however
// many the command names; several volumes are each read before the first is
// written. A refused write changes nothing of its volume, whose rows (one
// per property) name the firmware's reason, and the volumes written before
// it stay as their own command would leave them.
TEST(SeveralItems, EachVolumeHasOneRecordWrite) {
    struct Case {
        std::string command;
        std::vector<std::string> writes;  // of the clean run
        json faults;
        std::vector<std::string> rows;
        std::string firstAlone;  // empty: the refused run changes nothing
    };
    // The firmware's text of status 3.
    const std::string refused = "invalid arguments ";
    const std::vector<Case> cases = {
        {"/c0/v0 set wrcache=awb rdcache=nora", {"0x03040000 00"},
         faultOn(kLdSetProperties, "", 1), {"0 wrCache " + refused, "0 rdCache " + refused}, ""},
        {"/c0/v1 set autobgi=off emulationtype=1", {"0x03040000 01"},
         faultOn(kLdSetProperties, "", 1),
         {"1 AutoBGI " + refused, "1 Emulation Type " + refused}, ""},
        {"/c0/v0,1 set rdcache=nora iopolicy=cached", {"0x03040000 00", "0x03040000 01"},
         faultOn(kLdSetProperties, "", 2),
         {"0 rdCache -", "0 IoPolicy -", "1 rdCache " + refused, "1 IoPolicy " + refused},
         "/c0/v0 set rdcache=nora iopolicy=cached"},
        {"/c0/vall set wrcache=wt", {"0x03040000 00", "0x03040000 01"},
         faultOn(kLdSetProperties, "", 2), {"0 wrCache -", "1 wrCache " + refused},
         "/c0/v0 set wrcache=wt"},
    };
    const Baseline base("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string cleanDir = base.copy();
        const e2e::RunResult clean = runIn(cleanDir, c.command);
        ASSERT_EQ(clean.exitCode, 0) << clean.out;
        const Changes changes = changesIn(cleanDir);
        EXPECT_EQ(changes.writes, c.writes);
        EXPECT_TRUE(changes.volumeReadsAfter.empty()) << changes.volumeReadsAfter.front();

        const std::string dir = base.copy(c.faults);
        const e2e::RunResult r = failedRunIn(dir, c.command, c.rows);
        if (c.firstAlone.empty()) {
            EXPECT_TRUE(statesIn(dir) == base.states()) << r.out;
            continue;
        }
        const std::string aloneDir = base.copy();
        ASSERT_EQ(runIn(aloneDir, c.firstAlone).exitCode, 0);
        EXPECT_TRUE(statesIn(dir) == statesIn(aloneDir)) << r.out;
    }
}

// Targets stand alone once judged: a change the firmware refuses leaves the
// others done, exactly as a command naming them alone would, and a row per
// target that names what became of it.
TEST(SeveralItems, ARefusedTargetLeavesTheOthersDone) {
    struct Case {
        std::string scenario;
        std::string command;
        json faults;
        std::vector<std::string> rows;
        std::string othersAlone;
    };
    const std::string vdmisc = std::string(TOVRANE_FIXTURES) + "/sim/vdmisc/host.json";
    const std::vector<Case> cases = {
        {"", "/c0/v0,1 del force", faultOn("0x03090000", "", 1),
         {"0 Delete invalid arguments ", "1 Delete -"}, "/c0/v1 del force"},
        {vdmisc, "/c0/vall delete preservedcache", faultOn("0x030D0100", "", 1),
         {"0  Virtual Drive preserved Cache Data Not Cleared.", "4  -", "9  -"},
         "/c0/v4,9 delete preservedcache"},
        {raidOnly(), "/c0/e252/s7,8 add hotsparedrive", faultOn("0x04040000", "", 1),
         {"/c0/e252/s7 invalid arguments ", "/c0/e252/s8 -"}, "/c0/e252/s8 add hotsparedrive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Baseline base(c.scenario);
        const std::string dir = base.copy(c.faults);
        const e2e::RunResult r = failedRunIn(dir, c.command, c.rows);
        const std::string aloneDir = base.copy();
        ASSERT_EQ(runIn(aloneDir, c.othersAlone).exitCode, 0);
        EXPECT_TRUE(statesIn(dir) == statesIn(aloneDir)) << r.out;
    }
}

// Starting and stopping the operations of several volumes reads and judges
// every volume first: between two starts (or stops) nothing of a volume is
// read, so a read failing there cannot leave a part of the command done.
TEST(SeveralItems, VolumeOperationsReadNothingBetweenTheirChanges) {
    struct Case {
        bool raidOnly;       // the host of raid_only.json, else the built-in one
        std::string before;  // run first, cleanly
        std::string command;
        std::vector<std::string> writes;
    };
    const std::vector<Case> cases = {
        {false, "", "/c0/vall start init force", {"0x03060100 00", "0x03060100 01"}},
        {false, "", "/c0/v0,1 start init full", {"0x03060100 00", "0x03060100 01"}},
        {false, "", "/c0/v0,1 start cc", {"0x03050100 00", "0x03050100 01"}},
        {false, "/c0/vall start cc", "/c0/vall stop cc", {"0x03050200 00", "0x03050200 01"}},
        {false, "/c0/vall start cc", "/c0/vall pause cc", {"0x03120200 00", "0x03120200 01"}},
        {true, "", "/c0/vall start erase simple force", {"0x03130100 00", "0x03130100 01"}},
    };
    const Baseline builtIn("");
    const Baseline raidOnlyHost(raidOnly());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string dir = (c.raidOnly ? raidOnlyHost : builtIn).copy();
        if (!c.before.empty()) {
            ASSERT_EQ(runIn(dir, c.before).exitCode, 0);
            std::remove((dir + "/transcript.jsonl").c_str());
        }
        const e2e::RunResult r = runIn(dir, c.command);
        EXPECT_XML_OK(r);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const Changes changes = changesIn(dir);
        EXPECT_EQ(changes.writes, c.writes);
        EXPECT_TRUE(changes.volumeReadsAfter.empty()) << changes.volumeReadsAfter.front();
    }
}

// The first request of the transcript that changes the host, and every
// distinct read before it: the reads judging a command can make.
std::vector<std::pair<std::string, std::string>> readsBeforeTheFirstChange(
    const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::pair<std::string, std::string>> seen;
    for (const json& line : e2e::transcript(dir)) {
        if (line.value("kind", "") != "dcmd")
            continue;
        const std::string direction = line.value("dir", "read");
        if (line.value("changed", false) || (direction != "read" && direction != "both"))
            break;
        const std::pair<std::string, std::string> read{line.value("opcode", ""),
                                                       line.value("mbox", "")};
        if (seen.insert(read).second)
            out.push_back(read);
    }
    return out;
}

// Every form of the command language that takes several targets or several
// options, on the RAID path: its clean run says Success and changes the
// host; then each read it makes before its first change fails on every
// asking, and the run either changes nothing and fails, or (a read it could
// do without) makes exactly the clean change and says Success.
TEST(SeveralItems, EveryReadBeforeTheFirstChangeIsJudged) {
    const std::vector<std::string> commands = {
        "/c0/e252/s3,5 set offline",
        "/c0/e252/s7,8 add hotsparedrive",
        "/c0/e252/s7,8 set jbod",
        "/c0/e252/s2,4 start locate",
        "/c0/e252/s9,10 start initialization",
        "/c0/v0 set wrcache=awb rdcache=nora",
        "/c0/v0,1 set rdcache=nora iopolicy=cached",
        "/c0/vall set rdcache=nora",
        "/c0 set pr mode=auto delay=24 starttime=2030/01/01 00",
        "/c0 set rebuildrate=30 ccrate=40",
        "/c0 set cc=seq delay=2 starttime=2030/01/01 00",
        "/c0 add vd r1 drives=252:7,8 wt nora",
        "/c0/p0,1 set linkspeed=12",
        "/c0/ln0,1 set lanespeed=8",
        "/c0/e252/s0-2 set offline",
        "/c0/e252/s7,8 start erase simple",
        "/c0/e252/s7,8 start sanitize cryptoerase",
        "/c0/v0,1 start init",
        "/c0/v0,1 start cc",
        "/c0/v0,1 set name=a",
        "/c0/vall del force",
        "/c0 set patrolread=on mode=manual maxconcurrentpd=8 includessds=on",
        "/c0 set gf=on type=2 spindowntime=60",
        "/c0 set bios state=off rebuildrate=40",
        "/c0/v0,1 del force",
        "/c0 set cc=seq delay=2 starttime=2030/01/01 00 excludevd=0,1",
        "/c0/v0,1 set wrcache=wt rdcache=nora iopolicy=cached pdcache=off",
        "/c0/e252/s7,8 download src=fw.bin",
    };
    // Forms that need a host of their own: the energy pack's settings.
    const std::string battery = std::string(TOVRANE_FIXTURES) + "/sim/bbu/battery.json";
    std::vector<std::pair<std::string, std::string>> runs;
    for (const std::string& command : commands)
        runs.emplace_back("", command);
    runs.emplace_back(battery, "/c0/bbu set learndelayinterval=24 learnstarttime=mon 3");
    // The preserved caches and the expansion: a host of volumes with cache
    // kept and free space.
    const std::string vdmisc = std::string(TOVRANE_FIXTURES) + "/sim/vdmisc/host.json";
    runs.emplace_back(vdmisc, "/c0/vall delete preservedcache");
    runs.emplace_back(vdmisc, "/c0/v0,4 delete preservedcache force");
    runs.emplace_back(vdmisc, "/c0/v0 expand size=500GB");
    runs.emplace_back(vdmisc, "/c0/v0 expand size=1TB expandarray");
    const Baseline builtIn("");
    const Baseline batteryHost(battery);
    const Baseline vdmiscHost(vdmisc);
    for (const auto& [scenario, command] : runs) {
        SCOPED_TRACE(command);
        const Baseline& base =
            scenario.empty() ? builtIn : (scenario == battery ? batteryHost : vdmiscHost);
        const std::string cleanDir = base.copy();
        const e2e::RunResult clean = runIn(cleanDir, command);
        ASSERT_EQ(clean.exitCode, 0) << clean.out;
        ASSERT_EQ(e2e::cmdStatusOf(clean).value("Status", ""), "Success") << clean.out;
        const States changed = statesIn(cleanDir);
        ASSERT_FALSE(changed == base.states()) << "the clean run changed nothing";
        const auto reads = readsBeforeTheFirstChange(cleanDir);
        ASSERT_FALSE(reads.empty());
        for (const auto& [opcode, mbox] : reads) {
            SCOPED_TRACE(opcode + " " + mbox);
            const std::string dir = base.copy(faultOn(opcode, mbox));
            const e2e::RunResult r = runIn(dir, command);
            EXPECT_XML_OK(r);
            const bool success = e2e::cmdStatusOf(r).value("Status", "") == "Success";
            EXPECT_EQ(success, r.exitCode == 0) << r.out;
            const States after = statesIn(dir);
            if (success)
                EXPECT_TRUE(after == changed) << "a Success that is not the clean change\n"
                                              << r.out;
            else
                EXPECT_TRUE(after == base.states()) << "a Failure that changed the host\n"
                                                    << r.out;
        }
    }
}

// The integrated-RAID adapter's drive commands read every drive named
// before the first is changed: the second drive's record failing from its
// first reading on (5:1, handle 0x000B on both hosts) fails the command with
// neither drive changed.
TEST(SeveralItems, AnAdapterReadsEveryDriveBeforeTheFirstChange) {
    struct Case {
        std::string scenario;
        std::string command;
        std::string unreadRow;  // the second drive's row
    };
    const std::vector<Case> cases = {
        {std::string(TOVRANE_FIXTURES) + "/hvk/ir-unconfigured.json",
         "/c3/e5/s0,1 add hotsparedrive",
         "/c3/e5/s1 Failed to read drive information (status 0x4022)"},
        {"", "/c3/e5/s0,1 set offline", "/c3/e5/s1 Failed to get PD Information"},
    };
    // The SAS device page reads of the adapter, counted as the stand-in
    // counts a rule's calls.
    auto isDevicePageRead = [](const json& line) {
        return line.value("kind", "") == "mpi" && line.value("minor", -1) == 1 &&
               line.value("function", "") == "0x04" && line.value("action", -1) == 1 &&
               line.value("pageType", -1) == 15 && line.value("extPageType", -1) == 18;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Baseline base(c.scenario);
        const std::string cleanDir = base.copy();
        ASSERT_EQ(runIn(cleanDir, c.command).exitCode, 0);
        ASSERT_FALSE(statesIn(cleanDir) == base.states());
        int call = 0;
        int secondDrive = 0;
        std::ifstream in(cleanDir + "/hvk-transcript.jsonl");
        for (std::string text; std::getline(in, text) && secondDrive == 0;) {
            const json line = json::parse(text);
            if (!isDevicePageRead(line))
                continue;
            ++call;
            if (line.value("pageAddress", "") == "0x2000000B")
                secondDrive = call;
        }
        ASSERT_GT(secondDrive, 0);
        const std::string dir = base.copy();
        std::ofstream(dir + "/hvk-faults.json")
            << json::array({{{"kind", "mpi"},
                             {"minor", 1},
                             {"function", "0x04"},
                             {"pageKey", "15/0x12/0"},
                             {"action", 1},
                             {"call", secondDrive},
                             {"times", 100000},
                             {"iocStatus", "0x0022"}}})
                   .dump();
        const e2e::RunResult r = runIn(dir, c.command);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(e2e::cmdStatusOf(r).value("Status", ""), "Failure") << r.out;
        EXPECT_EQ(rowsOf(r), (std::vector<std::string>{
                                 "/c3/e5/s0 Not changed: another drive could not be judged.",
                                 c.unreadRow}))
            << r.out;
        EXPECT_TRUE(statesIn(dir) == base.states()) << r.out;
    }
}

}  // namespace
