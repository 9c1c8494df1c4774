// The controller's clock, personality and firmware debug variables, its
// enclosure, boot, PCIe and shutdown switches, configuration save and
// restore, and factory repurpose, run from the command line against fresh
// simulated hosts: what each run prints, what the next report shows, what the
// simulated controller keeps and the exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// The host clock of every run: frozen, in UTC.
const char* const kNow = "2025-03-10 08:00:00";

// These opcodes are kept as text because the tests look requests up by that text in what the
// simulated host recorded. The personality test compares the strings directly, so the eight-digit
// form and the upper-case hex letters matter: "0x011c0200" would match nothing and the count would
// stay 0.
const char* const kTimeSet = "0x01080102";
const char* const kPropertiesSet = "0x01020200";
const char* const kDebugSet = "0x01190500";
const char* const kPersonalitySet = "0x011C0200";
const char* const kRepurpose = "0x01190700";
const char* const kConfigAdd = "0x04020000";

// Called with no arguments, this gives the built-in board with no injected faults. Zone and clock
// are fixed here so that times printed into the golden files do not depend on the machine that
// runs the tests.
e2e::FreshHost at(const std::string& scenario = "", const json& faults = json()) {
    return {scenario, faults, "UTC", e2e::clockStoppedAt(kNow)};
}

// Splits on whitespace alone, with no quoting, so an argument that itself holds a space cannot be
// written this way. "/c0 set time=20250310 14:05:09" becomes four words, the clock time being an
// argument of its own. Repeated spaces produce no empty words.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Bits are ORed into what the word already announces, so the board's own capabilities stay on; a
// missing word counts as 0. With "0x00000001" stored and 0x20 added, the word becomes
// "0x00000021".
void addBits(json& caps, const char* word, unsigned long bits) {
    // Base 0 lets std::stoul accept the 0x prefix. The word has to be stored as a string; a JSON
    // number here would make get<std::string>() throw.
    const unsigned long value =
        caps.contains(word) ? std::stoul(caps[word].get<std::string>(), nullptr, 0) : 0;
    // Large enough for a 64-bit unsigned long: the prefix, up to sixteen digits and the terminator
    // take 19 characters. The %08lX below sets a minimum width, so longer values are not cut.
    char text[24];
    std::snprintf(text, sizeof text, "0x%08lX", value | bits);
    caps[word] = text;
}

// `change` edits the scenario document before a host is started from it. The returned path is what
// the tests hand to SimHost or at() as their scenario.
std::string builtInWith(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::builtInHostWith(name, change, {"/c0", "show", "ccrate"}, at());
}

// The first board announcing every switch of this area, with an alarm.
const std::string& capableHost() {
    // A function-local static, so the scenario is built on first use and shared by the later tests
    // of the same process. That sharing needs the file to stay as written: tests start their own
    // hosts from it and must not edit it.
    static const std::string path = builtInWith("capable", [](json& doc) {
        json& caps = doc["controllers"][0]["capabilities"];
        addBits(caps, "hwPresent", 0x2);              // alarm
        addBits(caps, "adapterOperations3", 0x20);    // supportMaxExtLDs
        addBits(caps, "adapterOperations4", 0x20);    // supportSESCtrlInMultipathCfg
        addBits(caps, "adapterOperations5", 0x200000);  // supportFwDevOrder
        // Parity read cache bypass, slow-array override, PCIe clock and PERST
        // overrides, start-of-day logs, drive spin-down, inactivity print.
        addBits(caps, "adapterOperations6", 0x209AC080);
    });
    return path;
}

// The first board announcing no optional feature at all.
const std::string& bareHost() {
    // Zeroing goes over whatever words the board has instead of a fixed list, so a capability word
    // added to the board later is cleared too. raidLevels is left alone because it does not stand
    // for optional features here. Like capableHost(), the result is built once per process.
    static const std::string path = builtInWith("bare", [](json& doc) {
        for (auto& word : doc["controllers"][0]["capabilities"].items())
            if (word.key() != "raidLevels")
                word.value() = "0x00000000";
    });
    return path;
}

// The first controller's rows of a J run under its response data's
// "Controller Properties", or of its detailed status.
json rowsOf(const e2e::RunResult& r, const char* where) {
    // The two places sit at different depths: "Detailed Status" lies inside "Command Status",
    // whereas the property rows lie inside "Response Data". A missing table comes back as an empty
    // array, so a test can compare with json::array() whether the run left the table out or
    // printed it empty.
    const json block = e2e::controllerBlock(r);
    // Wrapped in std::string to compare the characters; comparing `where` with the literal
    // directly would compare two addresses.
    if (std::string(where) == "Detailed Status")
        return block["Command Status"].value("Detailed Status", json::array());
    return block.value("Response Data", json::object()).value(where, json::array());
}

// "Success" or "Failure" as the J output words it. This is checked beside the exit code, because
// the two are separate outputs of a run.
std::string statusOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r)["Command Status"].value("Status", "");
}

// The command-level description, as opposed to the ErrMsg of a single failure row. The
// configuration and repurpose commands are judged by this one.
std::string descriptionOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r)["Command Status"].value("Description", "");
}

// The "Value" of the report row labelled `label` (empty when there is none).
std::string reportValue(const e2e::RunResult& r, const std::string& label) {
    // Labels are matched exactly, including case, and the first matching row wins. A command that
    // reports under two spellings, such as "Flush write verify" when set and "Flush Write Verify"
    // when shown, needs the right one for each run.
    for (const json& row : rowsOf(r, "Controller Properties"))
        if (row.value("Ctrl_Prop", "") == label)
            return row.value("Value", "");
    return "";
}

// Returns a copy, so a value taken before a command can be compared with a fresh call after it. As
// the copy is not const, indexing it with an absent key yields null, and an EXPECT_EQ on a missing
// entry fails as a mismatch instead of stopping the program.
json controllerState(const e2e::SimHost& host, int index = 0) {
    return host.state()["controllers"][index];
}

// --- The controller's clock ----------------------------------------------

TEST(CtrlSetTime, DateAndClockTimeMoveTheControllerClock) {
    // The golden comparison uses a host described by at(). The SimHost below is separate and lives
    // through several runs, which is what allows a later show to read back what the set left
    // behind.
    e2e::expectGoldenPair("ctrlmisc/time_date.txt", words("/c0 set time=20250310 14:05:09"), at(),
                          0);
    e2e::SimHost host;
    const e2e::RunResult set = host.run(words("/c0 set time=20250310 14:05:09 J"), kNow);
    EXPECT_EQ(set.exitCode, 0) << set.out;
    EXPECT_EQ(rowsOf(set, "Controller Properties"),
              json::parse(R"([{"Ctrl_Prop":"Time","Value":"2025/03/10 14:05:09"}])"));
    // The controller runs 6 h 5 min 9 s ahead of the host from now on.
    EXPECT_EQ(controllerState(host)["clockOffset"], 6 * 3600 + 5 * 60 + 9);
    // The host clock is moved on by an hour before asking again. 09:00:00 plus the kept 6:05:09
    // gives 15:05:09; had the controller stored the fixed time it was given, the answer would
    // still be 14:05:09.
    const e2e::RunResult shown = host.run(words("/c0 show time J"), "2025-03-10 09:00:00");
    EXPECT_EQ(reportValue(shown, "Time"), "2025/03/10 15:05:09");
    // Counted over both runs, so this also proves that showing the time does not set it.
    EXPECT_EQ(host.mailboxes(kTimeSet).size(), 1u);
}

TEST(CtrlSetTime, SystemTimeIsTheHostClock) {
    e2e::expectGoldenPair("ctrlmisc/time_systemtime.txt", words("/c0 set time=systemtime"), at(),
                          0);
    e2e::SimHost host;
    const e2e::RunResult set = host.run(words("/c0 set time=systemtime J"), kNow);
    EXPECT_EQ(set.exitCode, 0) << set.out;
    // The row is labelled with the word that was typed, "systemtime", and not with "Time" as when
    // a date is given.
    EXPECT_EQ(reportValue(set, "systemtime"), "2025/03/10 08:00:00");
    // An offset of 0 that is present in the state means the clock was set. A controller whose
    // clock was never set has no clockOffset entry at all, which the refusal test below relies on.
    EXPECT_EQ(controllerState(host)["clockOffset"], 0);
}

// Separates the two places a time can be turned down. When `sent` is false the tool stops by
// itself and exits with 255; when it is true the controller gets the request and its answer
// decides the exit code.
struct RefusedTime {
    const char* args;
    const char* message;  // of the last failure row
    int exitCode;
    bool sent;  // the controller was asked (and refused)
};

TEST(CtrlSetTime, ImpossibleDatesChangeNothing) {
    // Only the year before 2000 is stopped before sending. The others are well formed but name an
    // impossible month, day, hour or minute, or a year the controller cannot hold, and must reach
    // the controller. The hour and minute cases use the first value past the limit, 24 and 60.
    const RefusedTime cases[] = {
        {"time=19991231 23:59:59", "controller set time failed", 255, false},
        {"time=20250230 10:00:00", "invalid arguments ", 3, true},   // no 30 February
        {"time=20230229 10:00:00", "invalid arguments ", 3, true},   // not a leap year
        {"time=20251310 10:00:00", "invalid arguments ", 3, true},
        {"time=20250310 24:00:00", "invalid arguments ", 3, true},
        {"time=20250310 10:60:00", "invalid arguments ", 3, true},
        {"time=21360101 00:00:00", "invalid arguments ", 3, true},  // past the clock's range
    };
    for (const RefusedTime& k : cases) {
        SCOPED_TRACE(k.args);
        // A new host per case keeps the request count at 0 or 1 and makes sure that an offset
        // wrongly stored by one case cannot hide in the next.
        e2e::SimHost host;
        const e2e::RunResult r = host.run(words(std::string("/c0 set ") + k.args + " J"), kNow);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.out;
        EXPECT_EQ(statusOf(r), "Failure");
        const json rows = rowsOf(r, "Detailed Status");
        ASSERT_FALSE(rows.empty());
        // The last row is the one compared, so rows printed ahead of it do not matter; the
        // assertion above it keeps back() from being called on an empty array.
        EXPECT_EQ(rows.back().value("ErrMsg", ""), k.message);
        EXPECT_EQ(host.mailboxes(kTimeSet).size(), k.sent ? 1u : 0u);
        // Absence is required here, not the value 0: a stored 0 would mean that the controller had
        // accepted a time equal to the host's. The show that follows confirms the same from the
        // outside, since without an offset it prints the host clock.
        EXPECT_FALSE(controllerState(host).contains("clockOffset"));
        EXPECT_EQ(reportValue(host.run(words("/c0 show time J"), kNow), "Time"),
                  "2025/03/10 08:00:00");
    }
    e2e::expectGoldenPair("ctrlmisc/time_before_2000.txt", words("/c0 set time=19991231 23:59:59"),
                          at(), 255);
}

TEST(CtrlSetTime, APropertyAfterTheClockIsWrittenToo) {
    e2e::SimHost host;
    // The time takes up two arguments, so the option after it is found only if parsing resumes
    // behind the clock part. Both effects are checked: the rate as row and state, the clock as the
    // same 21909 seconds (6 × 3600 + 5 × 60 + 9) as in the first test.
    const e2e::RunResult r = host.run(words("/c0 set time=20250310 14:05:09 ccrate=40 J"), kNow);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(reportValue(r, "CC Rate"), "40%");
    EXPECT_EQ(controllerState(host)["properties"]["ccRate"], 40);
    EXPECT_EQ(controllerState(host)["clockOffset"], 21909);
}

// --- Personality -----------------------------------------------------------

TEST(CtrlSetPersonality, AChangeWaitsForTheNextStart) {
    e2e::expectGoldenPair("ctrlmisc/personality_jbod.txt", words("/c0 set personality=JBOD"), at(),
                          0);
    e2e::SimHost host;
    EXPECT_EQ(host.run(words("/c0 set personality=JBOD J"), kNow).exitCode, 0);
    // The change is kept as a request, in an array. Comparing with the whole array also shows that
    // nothing else was requested beside JBOD.
    EXPECT_EQ(controllerState(host)["personality"]["requested"], json::array({"JBOD"}));
}

// Rows that combine a host, injected faults and a requested personality. An empty scenario stands
// for the built-in board and a null `faults` for none; `sent` tells whether a personality request
// may appear in the transcript.
struct PersonalityCase {
    const char* golden;
    const char* args;
    std::string scenario;
    json faults;
    int exitCode;
    bool sent;
};

TEST(CtrlSetPersonality, RefusalsAndFirmwareAnswers) {
    // Three kinds of outcome are covered. HBA is sent and refused by the controller with 3; eHBA,
    // and any change on a board announcing nothing, end with 255 before sending. Of the injected
    // answers, status 116 counts as success and gives exit code 0, while status 118 is passed
    // through as the exit code.
    const PersonalityCase cases[] = {
        // The built-in board can change to JBOD only.
        {"personality_hba_refused", "personality=HBA", "", json(), 3, true},
        {"personality_ehba", "personality=eHBA", "", json(), 255, false},
        {"personality_unsupported", "personality=RAID", bareHost(), json(), 255, false},
        {"personality_reboot", "personality=JBOD", "",
         json::parse(R"([{"opcode":"0x011C0200","status":116}])"), 0, true},
        {"personality_not_now", "personality=JBOD", "",
         json::parse(R"([{"opcode":"0x011C0200","status":118}])"), 118, true},
    };
    for (const PersonalityCase& k : cases) {
        SCOPED_TRACE(k.golden);
        e2e::expectGoldenPair(std::string("ctrlmisc/") + k.golden + ".txt",
                              words(std::string("/c0 set ") + k.args), at(k.scenario, k.faults),
                              k.exitCode);
        std::string dir;
        // A second run of the same command, made because the golden comparison does not hand back
        // the host's directory. This call fills in `dir`, from which the recorded requests are
        // then read.
        e2e::runOnHost(words(std::string("/c0 set ") + k.args), at(k.scenario, k.faults), &dir);
        size_t sent = 0;
        // Entries without an opcode compare as an empty string and are not counted. The total has
        // to be exactly 1 or 0, so a request that was repeated would fail as well.
        for (const json& request : e2e::transcript(dir))
            sent += request.value("opcode", "") == kPersonalitySet ? 1 : 0;
        EXPECT_EQ(sent, k.sent ? 1u : 0u);
    }
}

// --- Firmware debug variables ------------------------------------------------

struct DebugCase {
    const char* args;
    int exitCode;
    // Null and "" differ: option 0 succeeds with an empty value, so the test has to look at the
    // pointer and not at the text.
    const char* value;  // the success row's value, or null for a refusal
    const char* refusal;
    json kept;  // the controller's firmwareDebug afterwards
};

TEST(CtrlSetDebug, OptionsAndLevels) {
    // Levels are read as hexadecimal with or without 0x and kept as decimal text: 0x1f becomes
    // "31". Sixteen digits still fit in 64 bits, seventeen are refused. Without a level "0" is
    // kept. Type 128 is the highest accepted and 129 is refused, and a level given with option 2
    // is refused too.
    const DebugCase cases[] = {
        {"debug type=5 option=1 level=0x1f", 0, "SET", nullptr,
         json::parse(R"([{"index":5,"option":1,"args":["31"]}])")},
        {"debug type=7 option=1 level=123456789ABCDEF0", 0, "SET", nullptr,
         json::parse(R"([{"index":7,"option":1,"args":["1311768467463790320"]}])")},
        {"debug type=5 option=0", 0, "", nullptr,
         json::parse(R"([{"index":5,"option":0,"args":["0"]}])")},
        {"debug type=128 option=4", 0, "DUMP", nullptr,
         json::parse(R"([{"index":128,"option":4,"args":["0"]}])")},
        {"debug reset all", 0, "RESET", nullptr,
         json::parse(R"([{"index":0,"option":3,"args":["0"]}])")},
        {"debug type=5 option=3", 255, nullptr, "Invalid Input Parameter", json()},
        {"debug type=129 option=1", 255, nullptr, "Invalid Input Parameter", json()},
        {"debug type=5 option=5", 255, nullptr, "Invalid Input Parameter", json()},
        {"debug type=5 option=2 level=0x10", 255, nullptr, "Invalid Input Parameter", json()},
        // Levels that are not wholly hexadecimal are never sent.
        {"debug type=5 option=1 level=12G4", 255, nullptr, "Given String is not a valid number!",
         json()},
        {"debug type=5 option=1 level=0x11111111111111111", 255, nullptr,
         "Given String is not a valid number!", json()},
    };
    for (const DebugCase& k : cases) {
        SCOPED_TRACE(k.args);
        e2e::SimHost host;
        const e2e::RunResult r = host.run(words(std::string("/c0 set ") + k.args + " J"), kNow);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.out;
        // Tests the pointer, so the option 0 row, whose value is "", goes down the success branch.
        if (k.value) {
            EXPECT_EQ(reportValue(r, "FW Debug Option"), k.value);
        } else {
            const json rows = rowsOf(r, "Detailed Status");
            ASSERT_EQ(rows.size(), 1u);
            // The row is compared as a whole object. An extra field or a changed status word fails
            // the test, not just a different description.
            EXPECT_EQ(rows[0], json({{"Ctrl", 0}, {"Status", "Failed"}, {"Description", k.refusal}}));
        }
        // Refusals in this table come from the tool itself: the controller must not have been
        // asked at all.
        EXPECT_EQ(host.mailboxes(kDebugSet).size(), k.value ? 1u : 0u);
        const json state = controllerState(host);
        // The state is const here, and indexing a const object with a key it lacks is not allowed,
        // hence the check first. An absent entry is turned into null to match `kept`.
        EXPECT_EQ(state.contains("firmwareDebug") ? state["firmwareDebug"] : json(), k.kept);
    }
    e2e::expectGoldenPair("ctrlmisc/debug_set.txt", words("/c0 set debug type=5 option=1 level=0x1f"),
                          at(), 0);
    e2e::expectGoldenPair("ctrlmisc/debug_bad_level.txt",
                          words("/c0 set debug type=5 option=1 level=12G4"), at(), 255);
}

TEST(CtrlSetDebug, AFirmwareRefusalIsTheRowsStatus) {
    // The arguments are valid, so this request does go out, and the injected status 50 comes back
    // from the firmware. The exit code is still 255 and not 50, unlike a refused repurpose, where
    // the firmware's status becomes the exit code.
    e2e::expectGoldenPair("ctrlmisc/debug_refused.txt", words("/c0 set debug type=5 option=1"),
                          at("", json::parse(R"([{"opcode":"0x01190500","status":50}])")), 255);
}

// --- Enclosure, boot, PCIe and shutdown switches ----------------------------

struct SwitchCase {
    const char* set;       // after /c0 set
    const char* label;     // of the set command's row
    // This text also decides whether the row counts as a refusal, see isRefusal(); the table has
    // no flag for it.
    const char* text;      // its value, or the refusal message
    const char* show;      // after /c0 show
    const char* shown;     // the report row's label
    // For a refused value this is the setting the host started with, for example "30%" after
    // ccrate=101.
    const char* value;     // the report row's value afterwards
    // A null pointer skips the state comparison. The device exposure rows use that and have their
    // own check at the end of the loop.
    const char* pointer;   // into the controller's state
    // The JSON type matters as well as the value: true and 1 are not equal, so a switch kept as a
    // number needs 1 and one kept as a flag needs true.
    json kept;             // what the state holds there afterwards
};

// Each switch with a valid value, its limits and a refused value; a refusal
// leaves the report and the state as the host started.
const SwitchCase kSwitches[] = {
    {"alarm=on", "Alarm", "ON", "alarm", "Alarm", "ON", "/properties/alarmEnable", 1},
    {"alarm=off", "Alarm", "OFF", "alarm", "Alarm", "OFF", "/properties/alarmEnable", 0},
    {"backplane mode=0", "BackPlaneState", "auto detect logic of backplanes like SGPIO & i2c SEP",
     "backplane", "BackPlaneState", "auto detect logic of backplanes like SGPIO & i2c SEP",
     "/properties/disableAutoDetectBackplane", 0},
    {"backplane mode=3 expose=off", "BackPlaneState", "disable both auto detect", "backplane",
     "Expose Backplane", "OFF", "/properties/disableAutoDetectBackplane", 3},
    {"backplane mode=4", "BackPlaneState", "Accetped value are 0,1,2 and 3", "backplane",
     "BackPlaneState", "auto detect logic of backplanes like SGPIO & i2c SEP",
     "/properties/disableAutoDetectBackplane", 0},
    {"foreignautoimport=off", "ForeignAutoImport", "OFF", "foreignautoimport",
     "ForeignAutoImport", "OFF", "/properties/OnOffProperties/autoEnhancedImport", false},
    {"ccrate=0", "CC Rate", "0%", "ccrate", "CC Rate", "0%", "/properties/ccRate", 0},
    {"ccrate=100", "CC Rate", "100%", "ccrate", "CC Rate", "100%", "/properties/ccRate", 100},
    {"ccrate=101", "CC Rate", "Valid range for Check Consistency  is from 0 to 100", "ccrate",
     "CC Rate", "30%", "/properties/ccRate", 30},
    {"bios DeviceExposure=240", "Device Exposure", "240", "bios", "Device Exposure", "240",
     nullptr, json()},
    {"bios DeviceExposure=241", "Device Exposure", "MaxLDs supported by the Controller is 240",
     "bios", "Device Exposure", "4", nullptr, json()},
    {"bios DeviceExposure=256", "Device Exposure",
     "Valid range for  Maximum device is from 0 to 255", "bios", "Device Exposure", "4", nullptr,
     json()},
    {"ldlimit=max", "LDLimit", "MAX", "ldlimit", "LDLimit", "Max",
     "/properties/OnOffProperties/ignore64ldRestriction", true},
    {"ldlimit=default", "LDLimit", "DEFAULT", "ldlimit", "LDLimit", "Default",
     "/properties/OnOffProperties/ignore64ldRestriction", false},
    {"flushwriteverify=on", "Flush write verify", "ON", "flushwriteverify", "Flush Write Verify",
     "ON", "/properties/OnOffProperties/enableWriteVerifyDuringCacheFlush", true},
    {"sesmultipathcfg=on", "SesMultiPathCfg", "ON", "sesmultipathcfg", "SesMultiPathCfg", "ON",
     "/properties/OnOffProperties2/SESVPDAssociationTypeInMultiPathCfg", true},
    {"deviceorderbyfirmware=on", "Firmware based device ordering", "ON", "deviceorderbyfirmware",
     "Firmware based device ordering", "ON", "/properties/OnOffProperties2/enableFwDevOrder",
     true},
    {"parityreadcachebypass=on", "Parity Read Cache bypass", "ON", "parityreadcachebypass",
     "Parity Read Cache bypass", "ON", "/properties/OnOffProperties2/parityReadCacheBypass",
     true},
    {"overrideSlowArrayThresholds=on force", "Slow array threshold calculation", "ON",
     "overrideSlowArrayThresholds", "Slow array threshold calculation", "ON",
     "/properties/OnOffProperties2/overrideSlowArrayThresholds", true},
    {"overrideSlowArrayThresholds=on", "Slow array threshold calculation",
     "This command can have side effects. Please use 'force' option to confirm",
     "overrideSlowArrayThresholds", "Slow array threshold calculation", "OFF",
     "/properties/OnOffProperties2/overrideSlowArrayThresholds", false},
    {"refclk=2", "PCIe Reference Clock", "2", "refclk", "PCIe Reference Clock", "Disable",
     "/properties/OnOffProperties2/pcieRefClkOverride", 2},
    {"refclk=3", "PCIe Reference Clock",
     "Valid range for PCIe reference clock setting is from 0 to 2", "refclk",
     "PCIe Reference Clock", "Default", "/properties/OnOffProperties2/pcieRefClkOverride", 0},
    {"perst=1", "PERST", "1", "perst", "PERST", "Deasserted",
     "/properties/OnOffProperties2/pciePERSTOverride", 1},
    {"perst=2", "PERST", "2", "perst", "PERST", "Asserted",
     "/properties/OnOffProperties2/pciePERSTOverride", 2},
    {"perst=3", "PERST", "Valid range for PERST setting is from 0 to 2", "perst", "PERST",
     "Default (No Override)", "/properties/OnOffProperties2/pciePERSTOverride", 0},
    {"capturesodpllogs=on", "Capture Start of day PL logs", "ON", "capturesodpllogs",
     "Capture Start of day PL logs", "ON", "/properties/OnOffProperties2/captureSODPLLogs", true},
    {"pdspindownatshutdown sashdd=on satahdd=on", "Spin Down PDs At Shutdown",
     "SAS HDDs, SATA HDDs", "pdspindownatshutdown", "Spin Down PDs At Shutdown",
     "SATA HDDs, SAS HDDs", "/properties2/enablePdSpindownAtShutdown", 3},
    {"pdspindownatshutdown nvmessd=off", "Spin Down PDs At Shutdown", "None",
     "pdspindownatshutdown", "Spin Down PDs At Shutdown", "None",
     "/properties2/enablePdSpindownAtShutdown", 0},
    {"inactivityprint=on", "Inactivity Print", "ON", "inactivityprint", "Inactivity Print", "ON",
     "/properties2/OnOffProperties/enableInactivityPrint", true},
    {"nvmeThermalPollInterval=1", "NVMe ThermalPollInterval", "1 second(s)",
     "nvmethermalpollinterval", "NVMe ThermalPollInterval", "1 second(s)",
     "/properties2/nvmeThermalPollInterval", 1},
    {"nvmeThermalPollInterval=65535", "NVMe ThermalPollInterval", "65535 second(s)",
     "nvmethermalpollinterval", "NVMe ThermalPollInterval", "65535 second(s)",
     "/properties2/nvmeThermalPollInterval", 65535},
    {"nvmeThermalPollInterval=0", "NVMe ThermalPollInterval",
     "Valid range for NVMe ThermalPollInterval is from 1 to 65535", "nvmethermalpollinterval",
     "NVMe ThermalPollInterval", "60 second(s)", "/properties2/nvmeThermalPollInterval", 60},
    {"nvmeThermalPollInterval=65536", "NVMe ThermalPollInterval",
     "Valid range for NVMe ThermalPollInterval is from 1 to 65535", "nvmethermalpollinterval",
     "NVMe ThermalPollInterval", "60 second(s)", "/properties2/nvmeThermalPollInterval", 60},
    {"autoSelectBootDrive=off", "Auto select boot drive", "OFF", "autoselectbootdrive",
     "Auto select boot drive", "OFF", "/properties2/OnOffProperties/disableAutoSelectBootDrive",
     true},
};

// Recognises a refusal by fragments of its message. A new refused row has to contain one of them,
// spelled as the tool prints it ("Accetped" included), or the test will expect exit code 0;
// likewise no accepted value may contain one. Only `text` is searched, so the word "force" typed
// in `set` does not turn a confirmed command into a refusal.
bool isRefusal(const SwitchCase& k) {
    const std::string text = k.text;
    return text.find("Valid range") != std::string::npos ||
           text.find("MaxLDs") != std::string::npos || text.find("Accetped") != std::string::npos ||
           text.find("force") != std::string::npos;
}

TEST(CtrlSetSwitches, EachSwitchIsReportedAndKept) {
    for (const SwitchCase& k : kSwitches) {
        SCOPED_TRACE(k.set);
        // The host announces the switches, so that a refusal in this table is about the value or
        // the missing confirmation and not about support. Starting afresh for each row also makes
        // the starting values expected after a refusal hold.
        e2e::SimHost host(capableHost());
        const bool refused = isRefusal(k);
        const e2e::RunResult set = host.run(words(std::string("/c0 set ") + k.set + " J"), kNow);
        EXPECT_EQ(set.exitCode, refused ? 255 : 0) << set.out;
        // Success rows and failure rows are in different tables and carry their text under
        // different names, "Value" and "ErrMsg"; the label is "Ctrl_Prop" in both.
        const json rows = rowsOf(set, refused ? "Detailed Status" : "Controller Properties");
        ASSERT_FALSE(rows.empty()) << set.out;
        // Only the first row is compared. For "backplane mode=3 expose=off" that is the mode; the
        // expose part is checked through the report below.
        EXPECT_EQ(rows[0].value("Ctrl_Prop", ""), k.label);
        EXPECT_EQ(rows[0].value(refused ? "ErrMsg" : "Value", ""), k.text);
        if (refused) {
            // A refused option must not be listed as a success as well.
            EXPECT_EQ(rowsOf(set, "Controller Properties"), json::array());
        }

        // A separate run, so the value cannot come from anything the set command remembered; it
        // has to be read back from the simulated controller.
        const e2e::RunResult shown = host.run(words(std::string("/c0 show ") + k.show + " J"), kNow);
        EXPECT_EQ(reportValue(shown, k.shown), k.value) << shown.out;
        const json c = controllerState(host);
        if (k.pointer) {
            // Checked after refusals too, where it proves that the old value is still in place:
            // perst=3 has to leave 0.
            EXPECT_EQ(c[json::json_pointer(k.pointer)], k.kept);
        }
        // The BIOS record is kept whole, as the controller was sent it: the
        // device count is its byte 6.
        if (std::string(k.show) == "bios") {
            // The record is hexadecimal text with two characters to a byte, so byte 6 begins at
            // character 12. For 240 devices these two characters are "f0".
            const std::string record = c.value("records", json::object()).value("KX_BIOS_DATA", "");
            // The empty case is handled first because substr(12, 2) throws on an empty string.
            // After a refusal no record may have been kept. The fixed "f0" fits the one accepted
            // row, 240; another accepted device count in the table would need its own expected
            // byte.
            EXPECT_EQ(record.empty() ? std::string() : record.substr(12, 2),
                      refused ? "" : "f0");
        }
    }
}

TEST(CtrlSetSwitches, RowsInTextAndJ) {
    // One refused value between accepted ones: ccrate=101 is out of range, and that alone makes
    // the exit code of the whole command 255. The golden files hold how the rows of both kinds are
    // laid out.
    e2e::expectGoldenPair("ctrlmisc/switches_mixed.txt",
                          words("/c0 set backplane mode=2 expose=on ccrate=101 flushwriteverify=on"),
                          at(capableHost()), 255);
    e2e::expectGoldenPair("ctrlmisc/switches_self_committing.txt",
                          words("/c0 set pdspindownatshutdown sashdd=on satahdd=on"),
                          at(capableHost()), 0);
}

// The message is held per switch because the wording has no common pattern.
struct UnsupportedCase {
    const char* set;
    const char* message;
};

// A controller that does not announce a switch refuses it before anything
// is sent, and keeps what it had.
TEST(CtrlSetSwitches, UnannouncedSwitchesAreRefused) {
    // The values themselves are valid, so the missing capability is the only ground for refusing.
    // The slow-array row uses "off", without the confirmation word, to get the support message and
    // not the one about side effects.
    const UnsupportedCase cases[] = {
        {"ccrate=40", "Operation not supported"},
        {"ldlimit=max", "Unsupported"},
        {"flushwriteverify=on", "Controller does not support write verify during cache flush"},
        {"sesmultipathcfg=on", "Controller does not support SesMultiPathCfg config"},
        {"deviceorderbyfirmware=on",
         "Controller does not support enable/disable of firmware based device ordering"},
        {"parityreadcachebypass=on", "Controller does not support Parity Read Cache bypass"},
        {"overrideSlowArrayThresholds=off",
         "Controller does not support Override Slow array threshold logic"},
        {"refclk=1", "Controller does not support PCIe Reference Clock settings"},
        {"perst=1", "Controller does not support PERST Override feature"},
        {"capturesodpllogs=on", "Controller does not support Capture Start of day PL logs"},
        {"pdspindownatshutdown sashdd=on", "FW doesn't support PD spin down at shutdown."},
        {"inactivityprint=on", "Controller does not support Inactivity Print property"},
        {"nvmeThermalPollInterval=30",
         "Controller does not support NVMe ThermalPollInterval feature"},
        {"autoSelectBootDrive=off",
         "Controller does not support changing Auto select boot drive settings"},
    };
    for (const UnsupportedCase& k : cases) {
        SCOPED_TRACE(k.set);
        e2e::SimHost host(bareHost());
        // A plain show comes first, so that the snapshot is taken from a host that has already
        // been through a run and the comparison covers the set alone.
        host.run(words("/c0 show ccrate"), kNow);
        const json before = controllerState(host);
        const e2e::RunResult r = host.run(words(std::string("/c0 set ") + k.set + " J"), kNow);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        const json rows = rowsOf(r, "Detailed Status");
        // Exactly one failure row is wanted; the assertion also protects the rows[0] accesses
        // below.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value("ErrMsg", ""), k.message);
        EXPECT_EQ(rows[0].value("ErrCd", 0), 255);
        // The count includes the show above, which must not write properties either.
        EXPECT_EQ(host.mailboxes(kPropertiesSet).size(), 0u);
        // Whole groups are compared, not just the switch that was typed, so a side effect on a
        // neighbouring property is caught too.
        EXPECT_EQ(controllerState(host)["properties"], before["properties"]);
        EXPECT_EQ(controllerState(host)["properties2"], before["properties2"]);
    }
}

TEST(CtrlSetSwitches, AFailedAlarmCommandIsTheRowsStatus) {
    // The built-in board has no alarm: the firmware refuses every alarm request.
    e2e::SimHost host;
    // "silence" is asked for alone here, where the next test puts the alarm beside other options.
    // The row's ErrCd carries the 34, while the exit code is only required to differ from 0.
    const e2e::RunResult r = host.run(words("/c0 set alarm=silence J"), kNow);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(statusOf(r), "Failure");
    const json rows = rowsOf(r, "Detailed Status");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("Ctrl_Prop", ""), "Alarm");
    EXPECT_EQ(rows[0].value("ErrCd", 0), 34);
}

// The controller's information says it has no alarm: an alarm option beside
// others refuses the whole command before anything is written, in whichever
// place it was typed.
TEST(CtrlSetSwitches, AnAlarmTheControllerLacksRefusesEveryOptionBeforeAnyWrite) {
    // The alarm comes first in one command and last in the others. With "rebuildrate=35 alarm=on"
    // a tool that wrote options in the order typed would already have changed the rate before
    // reaching the alarm.
    const std::vector<std::string> commands = {
        "/c0 set alarm=off rebuildrate=35 J",
        "/c0 set rebuildrate=35 alarm=on J",
        "/c0 set ccrate=40 alarm=silence J",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        e2e::SimHost host;
        ASSERT_EQ(host.run(words("/c0 show"), kNow).exitCode, 0);
        // Taken as text after a first successful run, to be compared character for character with
        // the state after the refusal.
        const std::string before = host.stateText();
        const e2e::RunResult r = host.run(words(command), kNow);
        EXPECT_XML_OK(r);
        // Refused while judging: the command's status is the refusal's.
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(statusOf(r), "Failure");
        // The valid option next to the alarm must not show up as done, since it was not carried
        // out.
        EXPECT_EQ(rowsOf(r, "Controller Properties"), json::array()) << r.out;
        // The failure table may hold rows for the other options too, so the alarm's row is
        // searched for. Without this flag the loop would pass silently if the row were missing.
        bool alarmRow = false;
        for (const json& row : rowsOf(r, "Detailed Status"))
            if (row.value("Ctrl_Prop", "") == "Alarm") {
                alarmRow = true;
                EXPECT_EQ(row.value("ErrCd", 0), 34);
                EXPECT_EQ(row.value("ErrMsg", ""), "hardware component not present");
            }
        EXPECT_TRUE(alarmRow) << r.out;
        EXPECT_EQ(host.mailboxes(kPropertiesSet).size(), 0u);
        // No alarm request may be recorded either. The 34 in the row therefore does not come from
        // a request the controller turned down.
        for (const char* alarmOp : {"0x01030200", "0x01030300", "0x01030400"})
            EXPECT_EQ(host.mailboxes(alarmOp).size(), 0u) << alarmOp;
        EXPECT_EQ(host.stateText(), before);
    }
}

TEST(CtrlSetSwitches, ASelfCommittingSwitchBesideOrdinaryOnesWritesBoth) {
    e2e::SimHost host(capableHost());
    // The three options end up in two groups of the state: the rate in "properties", the other two
    // in "properties2". Looking into both shows that writing one group did not replace or skip the
    // other.
    const e2e::RunResult r = host.run(
        words("/c0 set ccrate=40 inactivityprint=on nvmeThermalPollInterval=90 J"), kNow);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // One success row per option, so none of the three goes unreported.
    EXPECT_EQ(rowsOf(r, "Controller Properties").size(), 3u);
    const json c = controllerState(host);
    EXPECT_EQ(c["properties"]["ccRate"], 40);
    EXPECT_EQ(c["properties2"]["OnOffProperties"]["enableInactivityPrint"], true);
    EXPECT_EQ(c["properties2"]["nvmeThermalPollInterval"], 90);
}

TEST(CtrlSetSwitches, AFailedExtendedWriteIsNoSuccess) {
    // The extended record's write (mailbox byte 0 = 1) is the second
    // properties write of the run; the first is never made here.
    const json faults = json::parse(R"([{"opcode":"0x01020200","status":3}])");
    // The injected status 3 becomes the exit code, in contrast to the 255 of options refused
    // without sending anything.
    e2e::expectGoldenPair("ctrlmisc/inactivityprint_write_failed.txt",
                          words("/c0 set inactivityprint=on"), at(capableHost(), faults), 3);
    e2e::SimHost host(capableHost());
    // Faults are installed before the only run of this host, so the write fails at its first
    // attempt.
    host.faults(faults);
    const e2e::RunResult r = host.run(words("/c0 set autoSelectBootDrive=off J"), kNow);
    EXPECT_EQ(r.exitCode, 3) << r.out;
    // The switch must not be listed as changed when its write failed. The failure row's own
    // message, not the firmware's text, is expected below.
    EXPECT_EQ(rowsOf(r, "Controller Properties"), json::array());
    EXPECT_EQ(rowsOf(r, "Detailed Status")[0].value("ErrMsg", ""),
              "Set auto select boot drive setting failed");
}

// --- Configuration save and restore -----------------------------------------

std::vector<std::string> vdNames(const e2e::SimHost& host) {
    // Names come in the order of the state, and the tests compare the lists whole, so a restore
    // that reordered the drives would fail. With no virtualDrives entry, as after a deletion, the
    // list is empty.
    std::vector<std::string> out;
    for (const json& vd : controllerState(host).value("virtualDrives", json::array()))
        out.push_back(vd.value("name", ""));
    return out;
}

e2e::RunResult runIn(const e2e::SimHost& host, const std::string& dir, const std::string& args) {
    e2e::RunOptions options;
    options.workDir = dir;
    options.env["TZ"] = "UTC";
    return host.runWith(words(args), options);
}

TEST(CtrlConfigFile, SaveClearRestoreRoundTrip) {
    e2e::SimHost host;
    const std::string dir = e2e::makeTempDir();
    // Moves the rate to 45 before saving, so that the file carries a value the board did not start
    // with.
    host.run(words("/c0 set ccrate=45"), kNow);
    const std::vector<std::string> names = vdNames(host);
    // Guards the rest of the test: with no drives at the outset, the comparison of names after the
    // restore would hold without anything having been restored.
    ASSERT_EQ(names.size(), 2u);

    const e2e::RunResult saved = runIn(host, dir, "/c0 get config file=saved.cfg J");
    EXPECT_EQ(saved.exitCode, 0) << saved.out;
    EXPECT_EQ(descriptionOf(saved), "Config data is saved to the file");
    EXPECT_FALSE(e2e::fileText(dir + "/saved.cfg").empty());
    // No content may be left under the temporary name once the save has succeeded.
    EXPECT_TRUE(e2e::fileText(dir + "/saved.cfg.part").empty());

    EXPECT_EQ(runIn(host, dir, "/c0 delete config force").exitCode, 0);
    // The rate is changed again after the deletion. Only a restore that writes the properties can
    // bring back 45; had the rate stayed at 45, the later check would prove nothing.
    host.run(words("/c0 set ccrate=10"), kNow);
    // The drives must really be gone, or finding them after the restore would say nothing about
    // the restore.
    ASSERT_TRUE(vdNames(host).empty());

    const e2e::RunResult restored = runIn(host, dir, "/c0 set config file=saved.cfg J");
    EXPECT_EQ(restored.exitCode, 0) << restored.out;
    EXPECT_EQ(descriptionOf(restored), "Config data is restored to the adapter");
    EXPECT_EQ(vdNames(host), names);
    EXPECT_EQ(controllerState(host)["properties"]["ccRate"], 45);
    // The restored configuration is also read back through the ordinary drive listing, not only
    // looked up in the state.
    const e2e::RunResult shown = runIn(host, dir, "/c0/vall show J");
    EXPECT_EQ(statusOf(shown), "Success");
}

TEST(CtrlConfigFile, TextOfSaveAndRestore) {
    e2e::SimHost host;
    const std::string dir = e2e::makeTempDir();
    const e2e::RunResult saved = runIn(host, dir, "/c0 get config file=saved.cfg");
    EXPECT_EQ(saved.exitCode, 0);
    // The output goes through hostIndependentPayload() first, since these runs are not made with
    // the frozen clock and the raw text could differ from one run to the next.
    EXPECT_GOLDEN("ctrlmisc/config_saved.txt", e2e::hostIndependentPayload(saved.out));
    // The configuration has to be cleared before restoring. The controller refuses a restore that
    // conflicts with what is still configured, as a later test shows with a leftover spare.
    runIn(host, dir, "/c0 delete config force");
    const e2e::RunResult restored = runIn(host, dir, "/c0 set config file=saved.cfg");
    EXPECT_EQ(restored.exitCode, 0);
    EXPECT_GOLDEN("ctrlmisc/config_restored.txt", e2e::hostIndependentPayload(restored.out));
}

// A saved file changed by `damage`; its path.
std::string damagedCopy(const std::string& dir, const std::string& name,
                        const std::function<void(std::string&)>& damage) {
    // Works on a copy in memory, so saved.cfg stays whole and can serve for further copies and for
    // the mismatched-board case. It must already exist in `dir`.
    std::string bytes = e2e::fileText(dir + "/saved.cfg");
    damage(bytes);
    // Binary mode keeps the bytes as they are on every platform. The unnamed stream is closed at
    // the end of this statement, so the file is completely written before the tool opens it.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    // The bare name is returned, which is enough because the runs use `dir` as their working
    // directory.
    return name;
}

TEST(CtrlConfigFile, DamagedOrMismatchedFilesChangeNothing) {
    e2e::SimHost host;
    const std::string dir = e2e::makeTempDir();
    // Fatal if it fails, since the damaged copies are made from this file.
    ASSERT_EQ(runIn(host, dir, "/c0 get config file=saved.cfg").exitCode, 0);
    // With the configuration cleared, a whole file would have nothing on the board to conflict
    // with, which leaves the damage itself as the ground for refusing.
    runIn(host, dir, "/c0 delete config force");
    struct Case {
        const char* ctrl;
        std::string file;
        const char* step;  // what the description says stopped the restore
    };
    const char* const notWhole = "the file is not a whole saved configuration";
    // The copies are made while this table is built. One byte changed inside, 8 bytes missing, 4
    // zero bytes too many, a changed byte 8 and no bytes at all must all end in the same message.
    // XOR with a non-zero value is certain to change the byte, whatever it was.
    const Case cases[] = {
        {"/c0", damagedCopy(dir, "flipped.cfg", [](std::string& b) { b[200] ^= 0x5A; }), notWhole},
        {"/c0", damagedCopy(dir, "truncated.cfg", [](std::string& b) { b.resize(b.size() - 8); }), notWhole},
        {"/c0", damagedCopy(dir, "grown.cfg", [](std::string& b) { b += std::string(4, '\0'); }), notWhole},
        {"/c0", damagedCopy(dir, "signature.cfg", [](std::string& b) { b[8] = 'X'; }), notWhole},
        {"/c0", damagedCopy(dir, "empty.cfg", [](std::string& b) { b.clear(); }), notWhole},
        {"/c0", "absent.cfg", "the file cannot be opened"},
        // The second board has none of the drives the file names.
        {"/c1", "saved.cfg", "a drive the file names is not present"},
    };
    // Taken once, after the clearing and before the first restore. As no case may change anything,
    // the same snapshot serves for all of them.
    const json before = host.state();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.ctrl) + " " + k.file);
        // The host is shared by the cases, so its transcript is emptied first. The counts below
        // then cover this restore only.
        std::ofstream(host.dir() + "/transcript.jsonl", std::ios::trunc);
        const e2e::RunResult r =
            runIn(host, dir, std::string(k.ctrl) + " set config file=" + k.file + " J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(descriptionOf(r), std::string("Adapter configuration Failed: ") + k.step);
        // Neither the configuration nor the properties may have been sent: the file is judged
        // before the first write.
        EXPECT_EQ(host.mailboxes(kConfigAdd).size(), 0u);
        EXPECT_EQ(host.mailboxes(kPropertiesSet).size(), 0u);
        // All controllers are compared, which covers the second board in the /c1 case as well as
        // the first.
        EXPECT_EQ(host.state()["controllers"], before["controllers"]);
    }
    const e2e::RunResult text = runIn(host, dir, "/c0 set config file=flipped.cfg");
    EXPECT_GOLDEN("ctrlmisc/config_damaged.txt", e2e::hostIndependentPayload(text.out));
}

TEST(CtrlConfigFile, APropertiesReadThatFailsRestoresNothing) {
    // The restored properties carry the controller's sequence number, so
    // the properties must be read whole before anything is sent; a read
    // refused or cut on every asking had left the volumes restored and the
    // properties written with sequence number 0, with Success.
    const std::string scenario = std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json";
    const char* const kPropertiesGet = "0x01020100";
    // The same read fails in three ways: refused with status 3, cut to 8 bytes, and returning no
    // data at all. The cut reads matter on their own, because there the request itself is not
    // refused.
    const json cases[] = {
        json::array({{{"opcode", kPropertiesGet}, {"status", 3}}}),
        json::array({{{"opcode", kPropertiesGet}, {"shortData", 8}}}),
        json::array({{{"opcode", kPropertiesGet}, {"shortData", 0}}}),
    };
    for (const json& faults : cases) {
        SCOPED_TRACE(faults.dump());
        e2e::SimHost host(scenario);
        const std::string dir = e2e::makeTempDir();
        ASSERT_EQ(runIn(host, dir, "/c0 get config file=saved.cfg").exitCode, 0);
        ASSERT_EQ(runIn(host, dir, "/c0 delete config force").exitCode, 0);
        const json before = host.state();
        // Installed only now, because saving reads the properties too and would fail with these
        // faults in place.
        host.faults(faults);
        // Drops the requests of the save and the deletion, so the counts below belong to the
        // restore.
        std::ofstream(host.dir() + "/transcript.jsonl", std::ios::trunc);
        const e2e::RunResult r = runIn(host, dir, "/c0 set config file=saved.cfg J");
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(statusOf(r), "Failure") << r.out;
        // The step is named: the read that failed, or the cut record.
        EXPECT_NE(descriptionOf(r).find("controller properties"), std::string::npos) << descriptionOf(r);
        EXPECT_EQ(host.mailboxes(kConfigAdd).size(), 0u);
        EXPECT_EQ(host.mailboxes(kPropertiesSet).size(), 0u);
        // Compared inside EXPECT_TRUE, so that a failure prints the short message and not two
        // complete states.
        EXPECT_TRUE(host.state()["controllers"] == before["controllers"]) << "the controllers changed";
    }
}

// What the tool shows of virtual drive 1's own settings: its row, its
// properties and its background-init switch, without what a drive made anew
// takes from the moment it is made (its creation, its identifier, what runs
// on it).
json settingsOfV1(const e2e::SimHost& host, const std::string& dir) {
    // Collects the settings with two show commands, so the comparison is made on what a user sees
    // and not on the simulated state. The result is one object with the keys row, properties and
    // autobgi, which tests can compare as a whole.
    const json all = e2e::controllerBlock(runIn(host, dir, "/c0/v1 show all J"))["Response Data"];
    json props = all.value("VD1 Properties", json::object());
    // Erasing a key that is not there does nothing, so these names need not all be present.
    for (const char* made : {"Creation Date", "Creation Time", "SCSI NAA Id", "Active Operations"})
        props.erase(made);
    const json bgi = e2e::controllerBlock(runIn(host, dir, "/c0/v1 show autobgi J"))["Response Data"];
    return {{"row", all.value("/c0/v1", json())}, {"properties", props}, {"autobgi", bgi}};
}

TEST(CtrlConfigFile, ARestoreKeepsEveryPropertyASetChanges) {
    // The levels' host with cache memory, so that every cache policy may be
    // changed.
    const std::string scenario = e2e::makeTempDir() + "/with_memory.json";
    {
        // The inner block keeps the edited document out of the way of the test. The fixture itself
        // stays untouched; the changed copy goes to a temporary directory and is the scenario for
        // all hosts below.
        json doc = json::parse(e2e::fileText(std::string(TOVRANE_FIXTURES) + "/sim/addvd/every_level.json"));
        doc["controllers"][0]["capabilities"]["hwPresent"] = "0x0000043C";
        std::ofstream(scenario) << doc.dump(2);
    }
    // Access, visibility, cache, name, background-init and unmap settings are covered, one at a
    // time, so that a failure points at the setting that was lost. Two access values and both
    // pdcache directions are included, as a restore could get one right by falling back to a
    // default.
    const char* const cases[] = {
        "accesspolicy=ro", "accesspolicy=blocked", "hidden=on",   "wrcache=wt",   "wrcache=awb",
        "rdcache=nora",    "iopolicy=cached",      "pdcache=off", "pdcache=on",   "name=restored",
        "autobgi=off",     "unmap=on",
    };
    // Filled in by the first pass and then reused, which works because the hosts all start from
    // the same scenario.
    json untouched;
    for (const char* setting : cases) {
        SCOPED_TRACE(setting);
        e2e::SimHost host(scenario);
        const std::string dir = e2e::makeTempDir();
        if (untouched.is_null())
            untouched = settingsOfV1(host, dir);
        const e2e::RunResult set = runIn(host, dir, std::string("/c0/v1 set ") + setting + " J");
        ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
        const json changed = settingsOfV1(host, dir);
        // Makes sure the setting is visible in the output at all. If it were not, the final
        // comparison would succeed even with a restore that lost it.
        ASSERT_NE(changed, untouched) << "the setting shows";
        ASSERT_EQ(runIn(host, dir, "/c0 get config file=saved.cfg").exitCode, 0);
        ASSERT_EQ(runIn(host, dir, "/c0 delete config force").exitCode, 0);
        const e2e::RunResult restored = runIn(host, dir, "/c0 set config file=saved.cfg J");
        EXPECT_EQ(restored.exitCode, 0) << restored.out;
        EXPECT_EQ(descriptionOf(restored), "Config data is restored to the adapter");
        // Compared with the changed settings, not the untouched ones: a restore that recreated the
        // drive with its defaults would give `untouched` and fail here.
        EXPECT_EQ(settingsOfV1(host, dir), changed);
    }
}

TEST(CtrlConfigFile, AConflictTheFirmwareRefusesIsReported) {
    // The global spare of the saved configuration is still a spare.
    e2e::SimHost host;
    const std::string dir = e2e::makeTempDir();
    ASSERT_EQ(runIn(host, dir, "/c0 get config file=saved.cfg").exitCode, 0);
    // Deletes the virtual drives only. The other tests use "delete config force" and so get past
    // this point without a conflict.
    runIn(host, dir, "/c0/vall del force");
    const e2e::RunResult r = runIn(host, dir, "/c0 set config file=saved.cfg J");
    EXPECT_EQ(r.exitCode, 255) << r.out;
    // The description joins two parts, the text for the firmware's status and the step at which
    // the restore stopped. The tool could read the file, so the step names the controller and not
    // the file.
    EXPECT_EQ(descriptionOf(r),
              "device state doesn't support requested command: the controller refused the configuration");
    // A refused restore must not leave some of the drives behind.
    EXPECT_TRUE(vdNames(host).empty());
}

TEST(CtrlConfigFile, ASaveThatCannotFinishLeavesNoFile) {
    e2e::SimHost host;
    const std::string dir = e2e::makeTempDir();
    // The properties read of the save fails after the configuration was read.
    host.faults(json::parse(R"([{"opcode":"0x01020100","status":"0x8100"}])"));
    // The injected status is given as the string "0x8100". The exit code is 255 and the
    // description is the general one, with no reason added.
    const e2e::RunResult failed = runIn(host, dir, "/c0 get config file=saved.cfg J");
    EXPECT_EQ(failed.exitCode, 255) << failed.out;
    EXPECT_EQ(descriptionOf(failed), "Failed to get config data");
    // An empty list removes the fault, so the next failure can only come from the path.
    host.faults(json::array());
    // The directory does not exist, so not even the temporary file can be created. The description
    // then carries the directory as typed and the system's reason.
    const e2e::RunResult nowhere = runIn(host, dir, "/c0 get config file=no/such/dir/saved.cfg J");
    EXPECT_EQ(nowhere.exitCode, 255);
    EXPECT_EQ(descriptionOf(nowhere),
              "Failed to get config data: cannot create a temporary file "
              "in no/such/dir: No such file or directory");
    // Checked by trying to open the files, so an empty file left behind would fail the test too.
    // The loop runs after both failed saves and covers the final and the temporary name.
    for (const char* name : {"/saved.cfg", "/saved.cfg.part"})
        EXPECT_FALSE(std::ifstream(dir + name).good()) << name;
}

// A save is refused as long as a member drive is rebuilding. This test starts the tool without a
// SimHost and names the scenario and the simulator's directory through environment variables; that
// directory is separate from the working directory in which a saved file would appear.
TEST(CtrlConfigFile, NoSaveWhileADriveRebuilds) {
    const std::string dir = e2e::makeTempDir();
    e2e::RunOptions options;
    options.workDir = dir;
    options.env["TOVRANE_SIM_DIR"] = e2e::makeTempDir();
    options.env["TOVRANE_SIM_SCENARIO"] =
        std::string(TOVRANE_FIXTURES) + "/sim/rules/rebuilding_member.json";
    const e2e::RunResult r = e2e::run(words("/c0 get config file=saved.cfg J"), options);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(descriptionOf(r), "Rebuild is going on. Please save config later");
    // The refusal has to come before the file is created, so nothing may exist under the requested
    // name.
    EXPECT_FALSE(std::ifstream(dir + "/saved.cfg").good());
}

// --- Factory repurpose -------------------------------------------------------

TEST(CtrlRepurpose, TheControllerReturnsToItsFactoryState) {
    e2e::expectGoldenPair("ctrlmisc/repurpose.txt", words("/c0 set factory repurpose"), at(), 0);
    e2e::SimHost host;
    // Gives the controller a changed property first, so that the reset has something to undo
    // besides the drives.
    host.run(words("/c0 set ccrate=45"), kNow);
    const e2e::RunResult r = host.run(words("/c0 set factory repurpose J"), kNow);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json c = controllerState(host);
    // The entries must be gone from the state, not just be empty. Other helpers cope with this:
    // vdNames(), for instance, treats a missing list as no drives.
    EXPECT_FALSE(c.contains("virtualDrives"));
    EXPECT_FALSE(c.contains("diskGroups"));
    EXPECT_FALSE(c.contains("spares"));
    EXPECT_FALSE(c.contains("properties"));
    const e2e::RunResult vds = host.run(words("/c0/vall show J"), kNow);
    EXPECT_EQ(descriptionOf(vds), "No VD's have been configured.");
    // After a repurpose the rate reads 0%, neither the 45 set above nor the 30% that the switch
    // table expects from an untouched board. The factory state is thus not the state the host
    // started with.
    EXPECT_EQ(reportValue(host.run(words("/c0 show ccrate J"), kNow), "CC Rate"), "0%");
}

// Each row pairs a firmware answer with the exit code and description it must lead to.
struct RepurposeCase {
    const char* golden;
    // The value "e" is a marker, not a path: the loop replaces it with bareHost(). An empty string
    // stands for the built-in board.
    std::string scenario;
    json faults;
    int exitCode;
    const char* description;
};

TEST(CtrlRepurpose, EveryOutcomeSaysWhatHappened) {
    // Statuses 116 and 89 are successes with a further step to take, so they give exit code 0 and
    // a text naming that step. Other firmware statuses become the exit code, 50 with its own text
    // and 254 with the general one. The 0x8100 status gives 255 instead, like the unsupported
    // board.
    const RepurposeCase cases[] = {
        {"repurpose_unsupported", "e", json(), 255, "Set Factory repurpose is not supported"},
        {"repurpose_refused", "", json::parse(R"([{"opcode":"0x01190700","status":50}])"), 50,
         "device state doesn't support requested command"},
        {"repurpose_no_text", "", json::parse(R"([{"opcode":"0x01190700","status":254}])"), 254,
         "Set Factory Repurpose Failed."},
        {"repurpose_library_status", "",
         json::parse(R"([{"opcode":"0x01190700","status":"0x8100"}])"), 255,
         "Set Factory Repurpose Failed."},
        {"repurpose_reboot", "", json::parse(R"([{"opcode":"0x01190700","status":116}])"), 0,
         "Status ok and reboot is required to take effect"},
        {"repurpose_reset", "", json::parse(R"([{"opcode":"0x01190700","status":89}])"), 0,
         "To complete the requested operation, please reset the controller"},
    };
    for (const RepurposeCase& k : cases) {
        SCOPED_TRACE(k.golden);
        const std::string scenario = k.scenario == "e" ? bareHost() : k.scenario;
        e2e::expectGoldenPair(std::string("ctrlmisc/") + k.golden + ".txt",
                              words("/c0 set factory repurpose"), at(scenario, k.faults),
                              k.exitCode);
        std::string dir;
        // Runs the command a second time in J form to get the result and the host's directory,
        // neither of which the golden comparison returns.
        const e2e::RunResult r =
            e2e::runOnHost(words("/c0 set factory repurpose J"), at(scenario, k.faults), &dir);
        EXPECT_EQ(descriptionOf(r), k.description);
        EXPECT_EQ(statusOf(r), k.exitCode == 0 ? "Success" : "Failure");
        // Nothing was repurposed: the configuration is as it was.
        if (k.exitCode != 0) {
            // There is no SimHost object for this run, so the kept state is read straight from the
            // file in its directory. Finding virtualDrives still there is the opposite of what the
            // successful repurpose above leaves.
            std::ifstream in(dir + "/state.json");
            EXPECT_TRUE(json::parse(in)["controllers"][0].contains("virtualDrives"));
        }
    }
}

}  // namespace
