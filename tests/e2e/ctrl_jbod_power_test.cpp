// Drive slot power, the JBOD show, the rebuild error counter reset and the
// OEM edition's energy-pack line, end to end on fresh simulated hosts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/setting_runs.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Each test starts its own simulated host, mostly from the jbodpower fixture or an edited copy of
// it, and runs real command lines against it. The tests then compare what was printed, the exit
// code, and what the host recorded: the mailboxes sent for an opcode and the saved state. Both
// records matter, because a refusal has to be seen in the output and also in the absence of a
// request or of a state change. Opcodes are kept as text since the host looks requests up by that
// form.
constexpr const char* kSlotPower = "0x09050000";
constexpr const char* kCountersClear = "0x03160100";
constexpr const char* kBbuStatus = "0x05010000";

// TOVRANE_FIXTURES has to be defined by the build as a string. The result is a path, which a host
// can be built from directly or scenarioVariant can copy and edit.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/jbodpower/" + name;
}

// A missing block comes back as an empty object. Indexing that temporary with an absent key gives
// null, so a comparison fails with a message instead of throwing.
json responseOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r).value("Response Data", json::object());
}

json statusOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r).value("Command Status", json::object());
}

// The "EID:Slt" of every drive /c0/eall/sall show lists.
std::vector<std::string> listedSlots(const e2e::SimHost& host) {
    std::vector<std::string> out;
    // The exit code is not looked at here, and a show without a drive table yields an empty list.
    // Callers therefore need some slot they expect to be present before an absence proves
    // anything.
    const e2e::RunResult r = host.run({"/c0/eall/sall", "show", "J"});
    for (const json& row : responseOf(r).value("Drive Information", json::array()))
        out.push_back(row["EID:Slt"].get<std::string>());
    return out;
}

// Slots are compared whole, so "252:5" does not match "252:50".
bool lists(const std::vector<std::string>& slots, const std::string& slot) {
    for (const std::string& s : slots) {
        if (s == slot)
            return true;
    }
    return false;
}

}  // namespace

TEST(CtrlJbodPower, APoweredOffDriveLeavesTheListsUntilPoweredOnOrCycled) {
    e2e::SimHost host(fixture("jbods_and_counters.json"));
    // This baseline shows that the fixture has the drive. Without it, the absence checked later
    // could be there from the start.
    EXPECT_TRUE(lists(listedSlots(host), "252:5"));

    const e2e::RunResult off = host.run({"/c0", "set", "drivepowerstate=off", "drives=252:5-6"});
    EXPECT_XML_OK(off);
    EXPECT_EQ(off.exitCode, 0) << off.out;
    EXPECT_GOLDEN("phylane/power_off.txt", e2e::hostNeutralPayload(off));
    // One request goes out per drive, in slot order. The first byte fc is 252 in hex, the third
    // byte is the slot (05, then 06) and the fifth is 01 for off; the power cycle further down
    // sends 02 there.
    EXPECT_EQ(host.mailboxes(kSlotPower),
              (std::vector<std::string>{"fc0005000100000000000000", "fc0006000100000000000000"}));
    std::vector<std::string> slots = listedSlots(host);
    EXPECT_FALSE(lists(slots, "252:5"));
    EXPECT_FALSE(lists(slots, "252:6"));
    // Slot 4 was not named and must stay, which also shows that the listing still works and the
    // two absences are not just an empty table.
    EXPECT_TRUE(lists(slots, "252:4"));

    // Only slot 5 is switched on. Slot 6 has to stay off so that the next step cycles a drive that
    // is really powered off.
    const e2e::RunResult on = host.run({"/c0", "set", "drivepowerstate=on", "drives=252:5", "J"});
    EXPECT_EQ(on.exitCode, 0) << on.out;
    // The whole array is compared, so an extra row for another drive would fail too.
    EXPECT_EQ(responseOf(on)["Enclosure Drive Power state Information"],
              json::parse(R"([{"EID:Slt":"252:5","Operation":"On","Status":"Success",
                               "ErrCd":0,"ErrMsg":"-"}])"));
    const e2e::RunResult cycle =
        host.run({"/c0", "set", "drivepowerstate=powercycle", "drive=252:6", "J"});
    EXPECT_EQ(cycle.exitCode, 0) << cycle.out;
    EXPECT_EQ(responseOf(cycle)["Enclosure Drive Power state Information"][0]["Operation"],
              "PowerCycle");
    // Only the newest request is checked, since the requests for off and on come before it in the
    // same list.
    EXPECT_EQ(host.mailboxes(kSlotPower).back(), "fc0006000200000000000000");
    slots = listedSlots(host);
    EXPECT_TRUE(lists(slots, "252:5"));
    EXPECT_TRUE(lists(slots, "252:6"));
    // Both ways back, on and power cycle, must remove the drive's entry. An empty array is
    // expected, which differs from a missing key (null).
    EXPECT_EQ(host.state()["controllers"][0]["slotPowerOff"], json::array());
}

// Every drive named is judged from the controller's drive power list and its
// configuration before the first is switched: a slot without a drive, a
// drive the configuration uses switched off, or a list that cannot be read
// refuses the command with no drive switched and a row for every drive.
TEST(CtrlJbodPower, EveryDriveIsJudgedBeforeTheFirstIsSwitched) {
    struct Case {
        std::string drives;
        json faults;
        std::vector<std::string> rows;  // "<EID:Slt> <ErrCd> <ErrMsg>"
        int exitCode;
    };
    // These texts begin with a blank and the error code, so that a slot put in front gives a
    // complete row: "252:1" + inUse reads "252:1 50 device state doesn't support requested
    // command".
    const std::string inUse = " 50 device state doesn't support requested command";
    const std::string noDrive = " 12 device does not exist";
    const std::string refused = " 255 Not changed: another drive is refused.";
    const std::string unread = " 3 Failed to read the drive power list (status 3)";
    // The drive power list (mailbox byte 0 = 2), on every asking.
    json listFails = json::array(
        {{{"opcode", "0x09010000"}, {"mbox", "02"}, {"times", 1000000}, {"status", 3}}});
    // The exit code is not simply that of the first row. In the first case the rows carry 50, 255
    // and 12, and the run must exit with 12, the code of the empty slot. The code 255 marks a
    // drive that was itself acceptable but held back because of another.
    const std::vector<Case> cases = {
        // Slot 1 holds a member of the mirror, slot 9 no drive.
        {"drives=252:1,5,9", json(), {"252:1" + inUse, "252:5" + refused, "252:9" + noDrive}, 12},
        {"drives=252:5,9", json(), {"252:5" + refused, "252:9" + noDrive}, 12},
        {"drives=252:5-6", listFails, {"252:5" + unread, "252:6" + unread}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drives + " " + c.faults.dump());
        e2e::SimHost host(fixture("jbods_and_counters.json"));
        // Listed before the faults are set and compared after they are cleared, so that neither
        // listing is affected by them.
        const std::vector<std::string> before = listedSlots(host);
        // A null value means the case runs without faults; its trace line then shows "null".
        if (!c.faults.is_null())
            host.faults(c.faults);
        const e2e::RunResult r =
            host.run({"/c0", "set", "drivepowerstate=off", c.drives, "J"});
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(statusOf(r)["Status"], "Failure");
        std::vector<std::string> rows;
        // The defaults turn a missing field into an empty text or 0, so an incomplete row shows up
        // as a mismatch below rather than as an exception.
        for (const json& row : responseOf(r).value("Enclosure Drive Power state Information",
                                                   json::array()))
            rows.push_back(row.value("EID:Slt", "") + " " + std::to_string(row.value("ErrCd", 0)) +
                           " " + row.value("ErrMsg", ""));
        EXPECT_EQ(rows, c.rows) << r.out;
        EXPECT_TRUE(host.mailboxes(kSlotPower).empty());
        // The list fault is set to repeat a million times, so it would still be active for the
        // closing listing if it were not replaced by an empty set.
        host.faults(json::array());
        EXPECT_EQ(listedSlots(host), before);
    }
}

// A drive the library fails with a status the firmware has no text for:
// its row still says what was not done, and the other drive is powered off.
TEST(CtrlJbodPower, ALibraryFailureNamesWhatWasNotDone) {
    e2e::SimHost host(fixture("jbods_and_counters.json"));
    // The fault is tied to call 1, so it hits the request for 252:5 only and the one for 252:6
    // goes through.
    host.faults(json::array({{{"opcode", "0x09050000"}, {"call", 1}, {"status", "0x8017"}}}));
    const e2e::RunResult r = host.run({"/c0", "set", "drivepowerstate=off", "drives=252:5-6", "J"});
    EXPECT_NE(r.exitCode, 0) << r.out;
    const json rows = responseOf(r)["Enclosure Drive Power state Information"];
    // This has to stop the test on a wrong size, because the lines below index both rows of a
    // const array, where a missing element is undefined behaviour.
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0]["EID:Slt"], "252:5");
    // The fault gives the status as hex text, while the row carries it as a number: 0x8017 is
    // 32791.
    EXPECT_EQ(rows[0]["ErrCd"], 0x8017);
    EXPECT_EQ(rows[0]["ErrMsg"], "Failed to change the drive's power state");
    EXPECT_EQ(rows[1]["Status"], "Success");
    // Only the drive whose request succeeded is recorded as off, so a failed request must leave no
    // entry for slot 5.
    EXPECT_EQ(host.state()["controllers"][0]["slotPowerOff"],
              json::parse(R"([{"enclosure":252,"slot":6}])"));
}

TEST(CtrlJbodPower, AControllerWithoutSlotPowerSendsNothing) {
    e2e::SimHost host;
    const e2e::RunResult r = host.run({"/c0", "set", "drivepowerstate=off", "drives=252:7"});
    EXPECT_XML_OK(r);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("Drive power save feature is not supported"), std::string::npos);
    // The refusal has to come before the request, so a message followed by an attempt would fail
    // here.
    EXPECT_TRUE(host.mailboxes(kSlotPower).empty());
}

TEST(CtrlJbodPower, JbodsAreListedShownInDetailAndWithTheirUnmapSetting) {
    const std::string jbods = fixture("jbods_and_counters.json");
    e2e::expectGoldenRuns("phylane/jbod_list", {"/c0/jbodall", "show"}, jbods);
    e2e::expectGoldenRuns("phylane/jbod_unmap", {"/c0/jbodall", "show", "unmap"}, jbods);
    e2e::expectGoldenRuns("phylane/jbod_detail", {"/c0/jbod3", "show", "all"}, jbods);
}

TEST(CtrlJbodPower, JbodShowFailsForRaidVolumesAndUnknownIds) {
    // JBODs 0 and 3 exist in this fixture. Id 1 belongs to a RAID volume and 9 to nothing, and
    // both must get the same message.
    const e2e::RunResult r =
        e2e::runOnHost({"/c0/jbod0,1,9", "show", "J"}, fixture("jbods_and_counters.json"));
    // The run exits with 1 although the failed rows carry 255.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    const json status = statusOf(r);
    EXPECT_EQ(status["Status"], "Failure");
    EXPECT_EQ(status["Detailed Status"],
              json::parse(R"([
                {"JBOD":0,"Operation":"Show","Status":"Success","ErrCd":0,"ErrMsg":"-"},
                {"JBOD":1,"Operation":"-","Status":"Failed","ErrCd":255,"ErrMsg":"Invalid JBOD number"},
                {"JBOD":9,"Operation":"-","Status":"Failed","ErrCd":255,"ErrMsg":"Invalid JBOD number"}])"));
    // The invalid ids do not stop the valid one: JBOD 0 is still shown.
    EXPECT_EQ(responseOf(r)["JBOD List"].size(), 1u);
}

TEST(CtrlJbodPower, NoJbodsAtAllIsNoFailure) {
    const e2e::RunResult r = e2e::runOnHost({"/c0/jbodall", "show", "J"}, "");
    // Asking for all when there are none is a success with a description, unlike naming an id that
    // does not exist.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(statusOf(r)["Description"], "No JBODs have been configured");
}

TEST(CtrlJbodPower, UnmapOfAControllerWithItsSwitchOffReadsNotApplicable) {
    const std::string host =
        e2e::scenarioVariant(fixture("jbods_and_counters.json"), [](json& doc) {
            // The property is negative: true turns unmap off for the controller. The fixture file
            // is left alone, as the edit is made on a variant.
            doc["controllers"][0]["properties"]["OnOffProperties2"]["disableScsiUnmap"] = true;
        });
    const e2e::RunResult r = e2e::runOnHost({"/c0/jbodall", "show", "unmap", "J"}, host);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Each JBOD keeps its row and only the value changes to N/A, so the controller's switch
    // overrides whatever the drive itself reports.
    EXPECT_EQ(responseOf(r)["JBOD Operation Status"],
              json::parse(R"([{"JBOD":0,"Unmap Enabled":"N/A"},{"JBOD":3,"Unmap Enabled":"N/A"}])"));
}

TEST(CtrlJbodPower, RebuildCountersOfAllDrivesGoInOneRequest) {
    e2e::SimHost host(fixture("jbods_and_counters.json"));
    const e2e::RunResult r = host.run({"/c0/vall", "reset", "rebuilderrorcounters", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json status = statusOf(r);
    EXPECT_EQ(status["Status"], "Success");
    EXPECT_EQ(status["Description"], "Reset LD rebuild error counter success.");
    EXPECT_FALSE(status.contains("Detailed Status"));
    // For all drives the first byte is ff and a single request covers them. Named drives get one
    // request each, with their id in that byte and 01 in the third.
    EXPECT_EQ(host.mailboxes(kCountersClear), std::vector<std::string>{"ff0000000000000000000000"});
    const json vds = host.state()["controllers"][0]["virtualDrives"];
    EXPECT_EQ(vds[1]["rebuildErrors"], 0);
    EXPECT_EQ(vds[2]["rebuildErrors"], 0);
}

TEST(CtrlJbodPower, NamedDrivesAreClearedOneByOneAndAnInvalidIdFails) {
    e2e::SimHost host(fixture("jbods_and_counters.json"));
    // The invalid id stands between two valid ones on purpose: drive 2 must still be cleared after
    // 5 is rejected. This differs from slot power, where one refused drive holds back all the
    // others. The odd capital in the keyword also has to be accepted.
    const e2e::RunResult r = host.run({"/c0/v1,5,2", "reset", "rebuildErrorcounters"});
    EXPECT_XML_OK(r);
    // The last clear sent succeeded; the invalid id still fails the run.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_GOLDEN("phylane/counters_named.txt", e2e::hostNeutralPayload(r));
    EXPECT_EQ(host.mailboxes(kCountersClear),
              (std::vector<std::string>{"010001000000000000000000", "020001000000000000000000"}));
    const json vds = host.state()["controllers"][0]["virtualDrives"];
    EXPECT_EQ(vds[1]["rebuildErrors"], 0);
    EXPECT_EQ(vds[2]["rebuildErrors"], 0);
}

TEST(CtrlJbodPower, RebuildCounterRefusals) {
    struct Case {
        const char* name;
        std::string scenario;
        std::vector<std::string> args;
        json faults;
        const char* description;
        int exitCode;
        size_t sent;
    };
    const json none;
    const std::string jbods = fixture("jbods_and_counters.json");
    const std::string noVds = e2e::scenarioVariant(jbods, [](json& doc) {
        doc["controllers"][0].erase("virtualDrives");
        doc["controllers"][0].erase("diskGroups");
    });
    // The last column tells refusals made before sending (0) from those the controller gave (1). A
    // firmware status such as 4 becomes the exit code, while the library status 0x8100 ends in
    // 255.
    const Case cases[] = {
        {"no capability", "", {"/c0/vall", "reset", "rebuilderrorcounters"}, none,
         "LD Rebuild Errorcounter reset is not supported", 255, 0},
        // Nothing to clear: the printed success and the exit code agree.
        {"no virtual drives", noVds, {"/c0/vall", "reset", "rebuilderrorcounters"}, none,
         "No VDs have been configured", 0, 0},
        {"all refused", jbods, {"/c0/vall", "reset", "rebuilderrorcounters"},
         json::parse(R"([{"opcode":"0x03160100","status":4}])"),
         "check the configuration and retry", 4, 1},
        {"one refused", jbods, {"/c0/v1", "reset", "rebuilderrorcounters"},
         json::parse(R"([{"opcode":"0x03160100","status":"0x8100"}])"), "None", 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host(c.scenario);
        json before;
        // The state to compare with is handed back through the pointer, so it is only filled once
        // this call returns.
        const e2e::RunResult r = e2e::runAfterShow(host, c.args, c.faults, &before);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(statusOf(r)["Description"], c.description);
        EXPECT_EQ(statusOf(r)["Status"], c.exitCode == 0 ? "Success" : "Failure");
        EXPECT_EQ(host.mailboxes(kCountersClear).size(), c.sent);
        // In the case without virtual drives the key is absent on both sides, and the null default
        // lets the two compare as equal.
        EXPECT_EQ(host.state()["controllers"][0].value("virtualDrives", json()),
                  before["controllers"][0].value("virtualDrives", json()));
    }
}

TEST(CtrlJbodPower, TheOemEnergyPackLineFollowsTheStatusWord) {
    e2e::expectGoldenRuns("phylane/energy_pack", {"/c0", "show", "energypack"},
                          fixture("oem_energy_pack.json"));
    struct Case {
        std::vector<std::string> conditions;
        const char* state;
    };
    // The pairs fix which condition wins. A missing pack outranks the replace flag, and the
    // replace flag and the cable failure each outrank low voltage. Conditions that concern only
    // temperature, learning or capacity leave the state Optimal.
    const Case cases[] = {
        {{"packMissing", "replacePack"}, "Missing"},
        {{"replacePack", "voltageLow"}, "Failed"},
        {{"i2cErrorsDetected"}, "Failed"},
        {{"batteryCableFailure", "voltageLow"}, "Missing cable"},
        {{"voltageLow"}, "Power Loss"},
        {{"temperatureHigh", "learnCycleFailed", "remainingCapacityLow"}, "Optimal"},
    };
    for (const Case& c : cases) {
        const std::string host =
            e2e::scenarioVariant(fixture("oem_energy_pack.json"), [&c](json& doc) {
                // The assignment replaces the whole list, so no condition from the fixture mixes
                // with those of the case.
                doc["controllers"][0]["energyPacks"][0]["conditions"] = c.conditions;
            });
        const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "ep", "J"}, host);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(responseOf(r)["Energy Pack Status"],
                  json::parse(std::string(R"([{"Property":"State","Value":")") + c.state +
                              "\"}]"))
            << c.state;
    }
}

TEST(CtrlJbodPower, EnergyPackLineRefusals) {
    struct Case {
        const char* name;
        std::string scenario;
        json faults;
        const char* description;
        int exitCode;
        size_t sent;
    };
    const std::string oem = fixture("oem_energy_pack.json");
    const std::string noPack = e2e::scenarioVariant(oem, [](json& doc) {
        doc["controllers"][0].erase("energyPacks");
    });
    // The first two cases are refused without asking for the status word. The last two ask once
    // and share a description, but status 34 is passed on as the exit code while 0x8100 becomes
    // 255.
    const Case cases[] = {
        {"standard edition", "", json(), "Unsupported Command", 255, 0},
        {"no pack", noPack, json(), "Unsupported command as energy pack hardware is not present", 255,
         0},
        {"status refused", oem, json::parse(R"([{"opcode":"0x05010000","status":34}])"),
         "Battery is absent!", 34, 1},
        {"library status", oem, json::parse(R"([{"opcode":"0x05010000","status":"0x8100"}])"),
         "Battery is absent!", 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no host object to ask for mailboxes here, so the run hands back its directory
        // and the requests are counted from the transcript.
        std::string dir;
        const e2e::RunResult r = e2e::runOnHost({"/c0", "show", "energypack", "J"}, c.scenario,
                                                c.faults, &dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(statusOf(r)["Status"], "Failure");
        EXPECT_EQ(statusOf(r)["Description"], c.description);
        size_t sent = 0;
        // With a text default, value() returns a std::string, so this compares contents and not
        // pointers. An entry without an opcode counts as no match.
        for (const json& request : e2e::transcriptOf(dir))
            sent += request.value("opcode", "") == kBbuStatus ? 1 : 0;
        EXPECT_EQ(sent, c.sent);
    }
}
