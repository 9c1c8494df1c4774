// Hot spares, drive states and the replacement of a missing drive against the
// simulated host: each change in text and J (two hosts kept in step), the
// drive's own show reflecting it, and the refusals with their texts, a
// non-zero exit and the host left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// The name is taken relative to sim/pdstates and without its extension, so "missing_rows" gives
// TOVRANE_FIXTURES + "/sim/pdstates/missing_rows.json". A path that is already complete, such as
// one from scenarioVariant, must not go through here.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/pdstates/" + name + ".json";
}

// The tests rely on this scenario's device ids, 24 in slot 4 and 25 in slot 5, and on its first
// disk group being an EPD. Changing either in the fixture breaks the numbers expected below.
const std::string kMissing = "missing_rows";
// The tests count on slot 0 being a JBOD with a partition, slot 1 a JBOD without one, slot 4 an
// EPD with a partition and slot 5 a drive that is not yet a JBOD.
const std::string kJbod = "jbod_drives";

// The same commands run on two hosts made alike: one in text, one with J.
class TwinHosts {
  public:
    // Both hosts start from the same scenario; they stay in step because tests make their changes
    // through change(), which runs the command once on each.
    explicit TwinHosts(const std::string& scenario = "") : text_(scenario), j_(scenario) {}

    // Runs the change on both hosts, compares the payloads with the goldens
    // drive_states/<golden>.txt and _J.txt, and checks the exit code.
    void change(const std::vector<std::string>& args, const std::string& golden, int exitCode) {
        SCOPED_TRACE(golden);
        // With a single host the J run would meet a drive the text run had already changed, so
        // each form gets a host of its own.
        const e2e::RunResult t = text_.run(args);
        EXPECT_XML_OK(t);
        EXPECT_EQ(t.exitCode, exitCode) << t.out;
        EXPECT_GOLDEN("drive_states/" + golden + ".txt", e2e::hostNeutralPayload(t));
        std::vector<std::string> withJ = args;
        // J goes on a copy, since the caller's arguments have already served the text run and stay
        // as they were.
        withJ.push_back("J");
        const e2e::RunResult r = j_.run(withJ);
        EXPECT_XML_OK(r);
        json doc;
        EXPECT_ONE_JSON(r, doc);
        EXPECT_EQ(r.exitCode, exitCode) << r.out;
        EXPECT_GOLDEN("drive_states/" + golden + "_J.txt", e2e::hostNeutralPayload(r));
    }

    // The drive's row of its own show, on the J host.
    json row(const std::string& path) const {
        // The show runs on the J host alone. What the text host holds is checked through the
        // goldens of change().
        const e2e::RunResult r = j_.run({path, "show", "J"});
        json block;
        FIRST_JSON_BLOCK(r, block);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json& rows = block["Response Data"]["Drive Information"];
        // The path has to name one drive: with no rows, or with several, the result is a null json
        // instead of a guess at the right row.
        return rows.is_array() && rows.size() == 1 ? rows[0] : json();
    }

    // When row() returns null, value() throws a type error, so a drive without a single row fails
    // the test and is not taken for one with an empty state.
    std::string state(const std::string& path) const { return row(path).value("State", ""); }

    // Meant for reading state and records. A changing command run directly on this host would
    // leave the text host behind.
    const e2e::SimHost& j() const { return j_; }

  private:
    e2e::SimHost text_;
    e2e::SimHost j_;
};

// The first result block of a J run on the host.
json blockOf(const e2e::SimHost& host, std::vector<std::string> args, int exitCode) {
    // args is a copy, so callers pass their command without J and can use the same vector again.
    args.push_back("J");
    const e2e::RunResult r = host.run(args);
    EXPECT_XML_OK(r);
    json block;
    FIRST_JSON_BLOCK(r, block);
    // A wrong exit code is recorded but does not stop the function, so the caller's checks of the
    // block still run and show more of what went wrong.
    EXPECT_EQ(r.exitCode, exitCode) << r.out;
    return block;
}

// Looks a spare up by device id, not by slot: on the built-in host slot 7 holds device 16. Only
// the first controller is searched, a missing "spares" list counts as empty, and the default of -1
// keeps an entry without a drive from matching a real id.
json spareOf(const json& state, int deviceId) {
    for (const json& s : state["controllers"][0].value("spares", json::array())) {
        if (s.value("drive", -1) == deviceId)
            return s;
    }
    // Null means no such spare. contains() answers false on null, so a test that expects a key to
    // be absent must first know that the spare exists.
    return json();
}

// The steps build on each other: slot 7 becomes a global spare, 8 and 9 dedicated ones, and the
// delete then takes 6, 7 and 8. Slot 6 is a spare from the start on the built-in host.
TEST(DriveStates, GlobalAndDedicatedSparesAddedAndDeleted) {
    TwinHosts hosts;
    hosts.change({"/c0/e252/s7", "add", "hotsparedrive"}, "spare_add_global", 0);
    EXPECT_EQ(hosts.state("/c0/e252/s7"), "GHS");
    const json global = spareOf(hosts.j().state(), 16);
    // A global spare is recorded without the dedicatedTo key, not with an empty list.
    EXPECT_FALSE(global.contains("dedicatedTo")) << global;

    hosts.change({"/c0/e252/s8,9", "add", "hotsparedrive", "dgs=1", "enclaffinity"},
                 "spare_add_dedicated", 0);
    for (const char* drive : {"/c0/e252/s8", "/c0/e252/s9"}) {
        const json row = hosts.row(drive);
        EXPECT_EQ(row.value("State", ""), "DHS") << drive;
        // A spare's DG is compared as a string here, while a member's DG is a number, as in
        // MissingDrivesAreReplaced; value() with a string default would throw on a number.
        EXPECT_EQ(row.value("DG", ""), "1") << drive;
    }
    const json dedicated = spareOf(hosts.j().state(), 17);
    // On the built-in host dgs=1 is recorded as group 1 with no shift, unlike the scenario whose
    // first group is an EPD.
    EXPECT_EQ(dedicated["dedicatedTo"], json::array({1}));
    EXPECT_EQ(dedicated.value("enclosureAffinity", false), true);

    // One command removes global and dedicated spares together. Slot 9 is left out on purpose, to
    // show below that spares not named stay spares.
    hosts.change({"/c0/e252/s6,7,8", "delete", "hotsparedrive"}, "spare_delete", 0);
    for (const char* drive : {"/c0/e252/s6", "/c0/e252/s7", "/c0/e252/s8"})
        EXPECT_EQ(hosts.state(drive), "UGood") << drive;
    EXPECT_EQ(hosts.state("/c0/e252/s9"), "DHS");
}

// Disk groups are numbered past the EPD group: dgs=0 is the second group of
// the configuration, dgs=0-1 the second and third.
TEST(DriveStates, DedicatedSpareNumbersGroupsPastTheEpd) {
    e2e::SimHost host(fixture(kMissing));
    blockOf(host, {"/c0/e252/s4", "add", "hotsparedrive", "dgs=0"}, 0);
    // The group number typed is moved past the one EPD group: 0 + 1 = 1. The range 0-1 below
    // becomes 1 and 2 in the same way.
    EXPECT_EQ(spareOf(host.state(), 24)["dedicatedTo"], json::array({1}));
    blockOf(host, {"/c0/e252/s5", "add", "hotsparedrive", "dgs=0-1"}, 0);
    EXPECT_EQ(spareOf(host.state(), 25)["dedicatedTo"], json::array({1, 2}));
    // The controller takes revertible spares unless asked otherwise.
    EXPECT_EQ(spareOf(host.state(), 25).value("revertible", false), true);
}

TEST(DriveStates, WithoutRevertibleSupportTheSpareIsNotRevertible) {
    const std::string noRevertible = e2e::scenarioVariant(fixture(kMissing), [](json& doc) {
        // The whole mask is replaced, so the other bits must be kept: 0x15745FBF with bit 10
        // (0x400) cleared is 0x15745BBF.
        doc["controllers"][0]["capabilities"]["adapterOperations"] = "0x15745BBF";  // bit 10 off
    });
    e2e::SimHost host(noRevertible);
    blockOf(host, {"/c0/e252/s4", "add", "hotsparedrive"}, 0);
    const json spare = spareOf(host.state(), 24);
    // Without this check the next one would pass even if no spare had been made, because
    // contains() is false on null.
    ASSERT_FALSE(spare.is_null());
    EXPECT_FALSE(spare.contains("revertible")) << spare;
}

// The order matters, as each command starts from the state the one before it left: online,
// offline, online, offline, missing, good. Slot 11 is then used for the JBOD part, so the two
// chains do not touch.
TEST(DriveStates, EachStateChangeShowsOnTheDrive) {
    TwinHosts hosts;
    hosts.change({"/c0/e252/s3", "set", "offline"}, "set_offline", 0);
    EXPECT_EQ(hosts.state("/c0/e252/s3"), "Offln");
    hosts.change({"/c0/e252/s3", "set", "online"}, "set_online", 0);
    EXPECT_EQ(hosts.state("/c0/e252/s3"), "Onln");
    // The online step undid the first offline, so the drive is taken offline again before it is
    // set missing. The same golden serves both times, which also requires the repeated change to
    // print the same output.
    hosts.change({"/c0/e252/s3", "set", "offline"}, "set_offline", 0);
    hosts.change({"/c0/e252/s3", "set", "missing"}, "set_missing", 0);
    // A drive set missing leaves its group but is still in its slot, where it shows as UBad until
    // set good makes it UGood.
    EXPECT_EQ(hosts.state("/c0/e252/s3"), "UBad");
    hosts.change({"/c0/e252/s3", "set", "good"}, "set_good", 0);
    EXPECT_EQ(hosts.state("/c0/e252/s3"), "UGood");
    // The built-in board does not keep JBOD as a state: the drive becomes an
    // EPD of its own, which delete jbod gives back.
    hosts.change({"/c0/e252/s11", "set", "jbod"}, "set_jbod_epd", 0);
    // The EPD is recognised by its Type column here; on a controller that keeps JBOD, the next
    // test finds it in the State column.
    EXPECT_EQ(hosts.row("/c0/e252/s11").value("Type", ""), "JBOD");
    hosts.change({"/c0/e252/s11", "delete", "jbod"}, "delete_jbod_epd", 0);
    EXPECT_EQ(hosts.row("/c0/e252/s11").value("Type", ""), "-");
    EXPECT_EQ(hosts.state("/c0/e252/s11"), "UGood");
}

TEST(DriveStates, JbodDrivesOfAControllerThatKeepsJbod) {
    TwinHosts hosts(fixture(kJbod));
    hosts.change({"/c0/e252/s5", "set", "jbod"}, "jbod_set_jbod", 0);
    EXPECT_EQ(hosts.state("/c0/e252/s5"), "JBOD");
    // Force gives the JBOD with a partition back without a scan.
    hosts.change({"/c0/e252/s0", "set", "good", "force"}, "jbod_set_good_force", 0);
    EXPECT_EQ(hosts.state("/c0/e252/s0"), "UGood");
    // Force is needed because this EPD has a partition; RefusalsChangeNothing runs the same
    // command without it and is refused.
    hosts.change({"/c0/e252/s4", "delete", "jbod", "force"}, "jbod_delete_epd_force", 0);
    EXPECT_EQ(hosts.state("/c0/e252/s4"), "UGood");
    // This depends on the first step of the test: slot 5 became a JBOD there, and a drive that is
    // not a JBOD is refused as boot drive.
    hosts.change({"/c0/e252/s5", "set", "bootdrive=on"}, "jbod_bootdrive_on", 0);
    const json bios = hosts.j().state()["controllers"][0]["records"]["KX_BIOS_DATA"];
    // bootTargetId 35 (0x23), bootDeviceIsPD 1.
    EXPECT_EQ(bios.get<std::string>().substr(0, 4), "2300");
    // The record is a hex string with two digits to a byte, so position 16 is byte 8. The target
    // id above fills bytes 0 and 1 with the low byte first: 35 is 0x0023, stored as "2300".
    EXPECT_EQ(bios.get<std::string>().substr(16, 2), "01");
    // Turning the boot drive off accepts several drives, while bootdrive=on refuses more than one.
    // Slot 1 was never the boot drive, and naming it does no harm to the result.
    hosts.change({"/c0/e252/s1,5", "set", "bootdrive=off"}, "jbod_bootdrive_off", 0);
    // With no boot drive the two target id bytes read ffff, in lower case, as the comparison is by
    // text.
    EXPECT_EQ(hosts.j().state()["controllers"][0]["records"]["KX_BIOS_DATA"].get<std::string>()
                  .substr(0, 4), "ffff");
}

TEST(DriveStates, TaskManagementReachesTheDrive) {
    struct Case {
        const char* task;
        // Twelve bytes in hex. The three strings differ only in the fourth byte: 01 for stop, 02
        // for reset and 03 for lunreset.
        const char* mbox;
    };
    for (const Case& c : std::vector<Case>{{"stop", "200000010000000000000000"},
                                          {"reset", "200000020000000000000000"},
                                          {"lunreset", "200000030000000000000000"}}) {
        SCOPED_TRACE(c.task);
        e2e::SimHost host(fixture(kJbod));
        const json block = blockOf(host, {"/c0/e252/s2", "set", "taskmgmt", c.task}, 0);
        EXPECT_EQ(block["Command Status"]["Description"], "Drive Task MGMT Succeeded.");
        // The list must hold exactly one mailbox, so a request sent twice fails as well as a wrong
        // one. This needs the new host made for each case.
        EXPECT_EQ(host.mailboxes("0x0200E100"), std::vector<std::string>{c.mbox});
    }
}

TEST(DriveStates, MissingDrivesAreReplaced) {
    TwinHosts hosts(fixture(kMissing));
    hosts.change({"/c0/e252/s4", "insert", "dg=0", "array=0", "row=1"}, "insert_raid5", 0);
    json row = hosts.row("/c0/e252/s4");
    // Inserting puts the drive in the missing row but does not bring it online; it shows as Offln.
    EXPECT_EQ(row.value("State", ""), "Offln");
    // The DG shown uses the same numbering as dg= on the command line, which leaves out the EPD
    // group: this is the second group of the configuration and shows as 0.
    EXPECT_EQ(row["DG"], 0);
    // dg=1 names the third group of the configuration (the first is an EPD).
    hosts.change({"/c0/e252/s5", "insert", "dg=1", "array=0", "row=1"}, "insert_raid1", 0);
    row = hosts.row("/c0/e252/s5");
    EXPECT_EQ(row.value("State", ""), "Offln");
    EXPECT_EQ(row["DG"], 1);
    // dg=1 is index 2 in the configuration, again one past the EPD. Row 0 still holds device 23,
    // and row 1 now holds 25, the drive from slot 5.
    EXPECT_EQ(hosts.j().state()["controllers"][0]["diskGroups"][2]["spans"][0],
              json::array({23, 25}));
}

struct Refusal {
    const char* name;
    std::string scenario;  // "" for the built-in host
    std::vector<std::string> args;
    // Compared in full, so the trailing newlines and spaces in some of the texts below count.
    std::string description;
    std::string rowMessage;  // "" when the block has no rows
    int exitCode;
};

// Each refusal leaves the host as it was, ends non-zero and says why.
TEST(DriveStates, RefusalsChangeNothing) {
    // Used by the "already online" case. The mask is 0x15745FBF with bit 22 (0x400000) cleared,
    // which gives 0x15345FBF.
    const std::string noAllowedOps = e2e::scenarioVariant(fixture(kJbod), [](json& doc) {
        doc["controllers"][0]["capabilities"]["adapterOperations"] = "0x15345FBF";  // bit 22 off
    });
    // The oversized numbers are chosen to wrap onto a valid target: 256 cut to a byte is 0, 65536
    // cut to 16 bits is 0, and 257 cut to a byte is 1. Each would then mean group 0, array 0, row
    // 1, the row MissingDrivesAreReplaced fills with success, so a check made after the cut would
    // let the insert through.
    const std::vector<Refusal> cases = {
        {"spare on a member", "", {"/c0/e252/s3", "add", "hotsparedrive"}, "Add Hot Spare Failed.",
         "Device state invalid.", 255},
        {"spare for no group", "", {"/c0/e252/s10", "add", "hotsparedrive", "dgs=5"},
         "Drive Group 5 not found.", "", 255},
        {"spare past the numbered groups", kMissing, {"/c0/e252/s4", "add", "hotsparedrive", "dgs=2"},
         "Drive Group 2 not found.", "", 255},
        {"no spare to delete", "", {"/c0/e252/s11", "delete", "hotsparedrive"},
         "Delete Hot Spare Failed.", "Device state invalid", 255},
        {"offline twice", "", {"/c0/e252/s11", "set", "offline"}, "Set Drive Offline Failed.",
         "Operation not allowed.", 255},
        {"already online", noAllowedOps, {"/c0/e252/s2", "set", "online"},
         "Set Drive Online Failed.", "Already in requested state.", 255},
        {"two boot drives", "", {"/c0/e252/s10,11", "set", "bootdrive=on"},
         "Only one drive can be set as Boot Drive.", "", 255},
        {"boot drive not a JBOD", "", {"/c0/e252/s11", "set", "bootdrive=on"},
         "Set Drive Boot Drive Failed.", "Drive is not a JBOD.", 255},
        {"delete jbod of a plain drive", "", {"/c0/e252/s11", "delete", "jbod"},
         "Delete JBOD Drive Failed.", "Operation not allowed.", 255},
        {"jbod with a partition", kJbod, {"/c0/e252/s0", "set", "good"}, "Set Drive Good Failed.",
         "Drive is JBOD with OS/FS! Use 'force' option to confirm.", 255},
        {"jbod without a partition", kJbod, {"/c0/e252/s1", "set", "good"},
         "Set Drive Good Failed.", "Drive is JBOD! Use 'force' option to confirm.", 255},
        {"delete jbod with a partition", kJbod, {"/c0/e252/s0", "delete", "jbod"},
         "Delete JBOD Drive Failed.", "Drive is JBOD with OS/FS! Use 'force' option to confirm.",
         255},
        {"delete epd with a partition", kJbod, {"/c0/e252/s4", "delete", "jbod"},
         "Delete JBOD Drive Failed.", "JBOD has OS/FS, Use 'force' option.", 255},
        {"good on an epd with a partition", kJbod, {"/c0/e252/s4", "set", "good"},
         "Set Drive Good Failed.", "JBOD has OS/FS, Use 'force' option.", 255},
        {"security on a plain drive", kJbod, {"/c0/e252/s5", "set", "security=on"}, "None",
         "Operation not allowed.", 255},
        {"security the drives cannot take", kJbod, {"/c0/e252/s4", "set", "security=on"},
         "Set JBOD Security On Failed.",
         "The physical drive's security properties are not valid for the requested operation",
         78},
        {"row not missing", kMissing, {"/c0/e252/s4", "insert", "dg=0", "array=0", "row=0"},
         "There is no drive missing in DG 0 Array 0 Row 0 \n", "", 255},
        {"no such group", kMissing, {"/c0/e252/s4", "insert", "dg=2", "array=0", "row=1"},
         "Invalid Drive Group number.\n", "", 255},
        {"no such array", kMissing, {"/c0/e252/s4", "insert", "dg=0", "array=1", "row=1"},
         "Invalid Array number.\n", "", 255},
        // Numbers are judged whole: cut to their fields, each of these would
        // name the missing row of group 0.
        {"group past its byte", kMissing, {"/c0/e252/s4", "insert", "dg=256", "array=0", "row=1"},
         "Invalid Drive Group number.\n", "", 255},
        {"array past its field", kMissing,
         {"/c0/e252/s4", "insert", "dg=0", "array=65536", "row=1"}, "Invalid Array number.\n", "",
         255},
        {"row past its byte", kMissing, {"/c0/e252/s4", "insert", "dg=0", "array=0", "row=257"},
         "Invalid value", "", 255},
        {"two drives to insert", kMissing, {"/c0/e252/s4,5", "insert", "dg=0", "array=0", "row=1"},
         "Invalid Drive Count", "", 255},
        {"bad drive to insert", kMissing, {"/c0/e252/s7", "insert", "dg=0", "array=0", "row=1"},
         "Insert Drive Failed.", "Operation not allowed.", 255},
        {"drive too small", kMissing, {"/c0/e252/s8", "insert", "dg=0", "array=0", "row=1"},
         "Insert Drive Failed.", "", 13},
        {"slot without a drive", kMissing, {"/c0/e252/s11", "insert", "dg=0", "array=0", "row=1"},
         "No drive found!", "Drive not found", 255},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Three kinds of scenario: empty for the built-in host, a full path from scenarioVariant,
        // which starts with a slash, and a plain fixture name. The test for empty comes first
        // because front() on an empty string is undefined.
        e2e::SimHost host(c.scenario.empty() ? ""
                          : c.scenario.front() == '/' ? c.scenario
                                                      : fixture(c.scenario));
        // A harmless show runs before the snapshot, so anything a first run by itself adds to the
        // state is in both texts and is not blamed on the refused command.
        blockOf(host, {"/c0", "show"}, 0);
        const std::string before = host.stateText();
        const json block = blockOf(host, c.args, c.exitCode);
        const json& status = block["Command Status"];
        EXPECT_EQ(status["Status"], "Failure");
        EXPECT_EQ(status["Description"], c.description);
        if (!c.rowMessage.empty()) {
            // Stops the case here when the row count is off, since the next line reads row 0.
            ASSERT_EQ(status["Detailed Status"].size(), 1u) << status;
            EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], c.rowMessage);
        }
        // The whole state is compared as text, so a change to another drive, a group or a record
        // is caught too.
        EXPECT_EQ(host.stateText(), before);
    }
}

// Drives are handled in ascending enclosure and slot. A refusal that what was read foretells for one drive changes no drive of
// the command: each refused drive's row gives its reason, the others say
// they were not changed.
TEST(DriveStates, OneDrivesForetoldRefusalChangesNoDrive) {
    e2e::expectGoldenRuns("drive_states/rows_delete_jbod", {"/c0/e252/s6,1,0", "delete", "jbod"},
                          fixture(kJbod), 255);
    // Slot 3 is a group member and cannot be a spare. Slot 7 could be, as the first test shows, so
    // it is held back only by its neighbour.
    e2e::expectGoldenRuns("drive_states/rows_add_spare",
                          {"/c0/e252/s3,7", "add", "hotsparedrive"}, "", 255);
    // The state is read from a host of this test's own, after a run of the same command. The
    // drives are typed as 6, 1, 0, while the rows are expected as 0, 1, 6.
    e2e::SimHost host(fixture(kJbod));
    const json block = blockOf(host, {"/c0/e252/s6,1,0", "delete", "jbod"}, 255);
    const json& rows = block["Command Status"]["Detailed Status"];
    ASSERT_EQ(rows.size(), 3u) << block;
    EXPECT_EQ(rows[0]["Drive"], "/c0/e252/s0");
    EXPECT_EQ(rows[0]["ErrMsg"], "Drive is JBOD with OS/FS! Use 'force' option to confirm.");
    EXPECT_EQ(rows[1]["Drive"], "/c0/e252/s1");
    // A drive that was held back counts as a failure too, though nothing is wrong with it;
    // otherwise its row would suggest the change had been made.
    EXPECT_EQ(rows[1]["Status"], "Failure");
    EXPECT_EQ(rows[1]["ErrMsg"], "Not changed: another drive is refused.");
    EXPECT_EQ(rows[2]["Drive"], "/c0/e252/s6");
    EXPECT_EQ(rows[2]["ErrMsg"], "Operation not allowed.");
    const json drives = host.state()["controllers"][0]["drives"];
    // The rows say nothing was changed; this confirms it in the host's state, where the word is
    // lower case, unlike the JBOD of a show.
    EXPECT_EQ(drives[0].value("state", ""), "jbod");
    EXPECT_EQ(drives[1].value("state", ""), "jbod");
}

// What was read foretells a refusal of one drive of a list or range: no
// drive of the command is changed, whatever its place in the list.
TEST(DriveStates, AForetoldRefusalAmongSeveralDrivesChangesNone) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> rows;  // "<drive> <message>"
    };
    const std::string refused = "Not changed: another drive is refused.";
    // The refused drive stands last in the first case and first in the others that mix drives. In
    // the first, slot 3 could go offline on its own, so a command that changed drives one by one
    // would have altered it before reaching slot 7. In the last case each drive has its own
    // reason, so none is reported as held back.
    const std::vector<Case> cases = {
        {{"/c0/e252/s3,7", "set", "offline"},
         {"/c0/e252/s3 " + refused, "/c0/e252/s7 Operation not allowed."}},
        {{"/c0/e252/s7,0", "add", "hotsparedrive"},
         {"/c0/e252/s0 Device state invalid.", "/c0/e252/s7 " + refused}},
        {{"/c0/e252/s9,6", "add", "hotsparedrive"},
         {"/c0/e252/s6 Device state invalid.", "/c0/e252/s9 " + refused}},
        {{"/c0/e252/s2-4", "start", "rebuild"},
         {"/c0/e252/s2 Operation not allowed.", "/c0/e252/s3 Operation not allowed.",
          "/c0/e252/s4 Operation not allowed."}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        e2e::SimHost host;
        // An assertion, because a snapshot taken after a failed show would make the comparison at
        // the end worthless.
        ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
        const std::string before = host.stateText();
        const json block = blockOf(host, c.args, 255);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        std::vector<std::string> rows;
        for (const json& row : block["Command Status"]["Detailed Status"])
            rows.push_back(row.value("Drive", "") + " " + row.value("ErrMsg", ""));
        // Comparing whole vectors checks the number of rows and their ascending order along with
        // the texts.
        EXPECT_EQ(rows, c.rows) << block.dump(1);
        EXPECT_EQ(host.stateText(), before);
    }
}

// A library status is a failure whole, never success by its low byte, and
// the exit code agrees with the block.
TEST(DriveStates, LibraryStatusesFailWhole) {
    struct Case {
        const char* name;
        std::string scenario;
        std::vector<std::string> args;
        const char* opcode;
        // Serves both as the status injected and as the ErrCd expected, so the row must carry the
        // code uncut.
        int errCd;
        // The exit code is the status's low byte, or 255 when that byte is 0: 0x8004 gives 4,
        // while 0x8100 would give 0, which reads as success, and so gives 255.
        int exitCode;
    };
    for (const Case& c : std::vector<Case>{
             {"spare", "", {"/c0/e252/s7", "add", "hotsparedrive"}, "0x04040000", 0x8100, 255},
             {"state", "", {"/c0/e252/s3", "set", "offline"}, "0x02030100", 0x8004, 4},
             {"insert", fixture(kMissing), {"/c0/e252/s4", "insert", "dg=0", "array=0", "row=1"},
              "0x02080200", 0x8100, 255}}) {
        SCOPED_TRACE(c.name);
        // The scenario is passed on as it is, so the table must hold a full path or an empty
        // string, not a bare fixture name as in Refusal.
        e2e::SimHost host(c.scenario);
        // The fault has to be in place before the command runs. It is tied to the opcode that
        // makes the change, so the command fails at that request and not at its earlier reads.
        host.faults(json::array({{{"opcode", c.opcode}, {"status", c.errCd}}}));
        const json block = blockOf(host, c.args, c.exitCode);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Detailed Status"][0]["ErrCd"], c.errCd);
    }
}

}  // namespace
