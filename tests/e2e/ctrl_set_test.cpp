// /cx set property=value ... against simulated hosts: each rate, limit,
// switch, JBOD, tuning, copyback and unmap setting is kept by the firmware,
// read back by the controller reports and held in the host's state; refused
// values change nothing and fail the run; a command with several attributes
// has one outcome, its rows and exit code agreeing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using e2e::SimHost;
using e2e::controllerBlock;
using nlohmann::json;

// Opcodes are kept as text because that is the form in which the tests ask host.mailboxes for them
// and name them in fault lists. This one is both counted, to prove that a write was or was not
// sent, and faulted, to make the commit fail.
constexpr const char* kPropertiesSet = "0x01020200";
// The BIOS switches send this write themselves, apart from the properties write, so the two are
// counted separately.
constexpr const char* kBiosSet = "0x010C0200";
constexpr const char* kMfcDefaultsSet = "0x010E0202";
// Used just in a fault list: it makes the set-up read of the properties fail before any attribute
// is judged.
constexpr const char* kPropertiesGet = "0x01020100";

// Takes the list by value, so the caller's own list stays without the J and can serve for the text
// run as well.
std::vector<std::string> withJ(std::vector<std::string> args) {
    args.push_back("J");
    return args;
}

// Each element of `words` becomes one argument, so {"eghs", "state=off"} gives /c0 set eghs
// state=off. J is not added here; callers that want it wrap the result in withJ.
std::vector<std::string> setCommand(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"/c0", "set"};
    args.insert(args.end(), words.begin(), words.end());
    return args;
}

// Used for trace messages and also for the "== ..." headers inside the golden texts, so a change
// of the format here changes the expected contents of settings.txt and refusals.txt.
std::string joined(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args)
        line += (line.empty() ? "" : " ") + a;
    return line;
}

// A missing "Response Data" or a missing table gives an empty array rather than an error, which
// lets the refusal tests ask directly whether no success row was made.
json successRows(const json& block) {
    const json& data = block.value("Response Data", json::object());
    return data.value("Controller Properties", json::array());
}

// The block must hold "Command Status", because operator[] on a const json does not supply a
// missing member. Just the absence of "Detailed Status" is covered, by the empty default.
json failureRows(const json& block) {
    return block["Command Status"].value("Detailed Status", json::array());
}

// "label=value" of each row, for compact comparisons.
std::vector<std::string> summary(const json& rows) {
    std::vector<std::string> out;
    for (const json& row : rows) {
        // value() converts to a string here, so a missing member reads as "" while a Value held as
        // a JSON number would throw. Rows are expected to carry text such as "45%".
        std::string text = row.value("Ctrl_Prop", "") + "=" + row.value("Value", "");
        // The message is added for refused rows, whose value is a dash: a refused rate reads
        // "Rebuildrate=- [Valid range for Rebuild rate is from 0 to 100]", while a good one is
        // plain "Rebuildrate=45%".
        if (row.contains("ErrMsg"))
            text += " [" + row.value("ErrMsg", "") + "]";
        out.push_back(text);
    }
    return out;
}

// The value a report row of `/c0 show <word> J` shows under `label`.
std::string shownValue(const SimHost& host, const std::vector<std::string>& word,
                       const std::string& label) {
    // Runs a new show on the host passed in, so it reads back what earlier commands on that same
    // host have left, not what the set command claimed in its own rows.
    std::vector<std::string> args = {"/c0", "show"};
    args.insert(args.end(), word.begin(), word.end());
    const e2e::RunResult r = host.run(withJ(args));
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. After a
    // failed run the search still goes on and ends in the "<no row ...>" text.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const json& row : successRows(controllerBlock(r)))
        if (row.value("Ctrl_Prop", "") == label)
            return row.value("Value", "");
    // A marker instead of an empty string keeps a missing row apart from a row with an empty
    // value, and names the label in the failure message. Labels must match exactly, spaces
    // included.
    return "<no row " + label + ">";
}

// Asks the host for its state again at every call, so a copy taken before a run can be compared
// with one taken after it. Index 0 is the controller that /c0 addresses.
json controllerState(const SimHost& host) {
    return host.state()["controllers"][0];
}

// Byte `n` of the BIOS record the firmware keeps (-1 when none is kept).
int biosByte(const SimHost& host, size_t n) {
    // The record is stored as hex text, two digits a byte. When no record was written yet the
    // defaults lead to an empty text and so to -1, which no real byte can equal; a test expecting
    // 0 therefore cannot pass on a missing record.
    const json records = controllerState(host).value("records", json::object());
    const std::string hex = records.value("KX_BIOS_DATA", "");
    // Byte n needs 2 * (n + 1) digits: for byte 3 the text must have at least 8, and digits 6 and
    // 7 are read.
    if (hex.size() < 2 * (n + 1))
        return -1;
    return std::stoi(hex.substr(2 * n, 2), nullptr, 16);
}

json keptValue(const SimHost& host, const std::string& path) {
    // rfind with position 0 tests the prefix alone, without searching the rest of the path. For
    // "bios#10" the text after the five prefix characters is "10", so byte 10 of the record is
    // returned.
    if (path.rfind("bios#", 0) == 0)
        return biosByte(host, std::stoul(path.substr(5)));
    // at() throws when the pointer leads nowhere, so a misspelt path fails the test instead of
    // being compared as null.
    return controllerState(host).at(json::json_pointer(path));
}

// The settings the property commands may touch, to tell that a refusal
// left all of them as they were.
json settingsOf(const SimHost& host) {
    // Returns an array of four parts. A part the state lacks becomes null, so two hosts that both
    // never wrote a BIOS record compare equal, while a record present in one of them makes them
    // differ.
    const json c = controllerState(host);
    return {c.value("properties", json()), c.value("properties2", json()),
            c.value("records", json()), c.value("mfcDefaults", json())};
}

// Changes the given bits of one capability word and leaves its other bits alone, so a scenario
// differs from its base in just the features named.
void setBits(json& caps, const char* word, unsigned long bits, bool on) {
    unsigned long value = 0;
    // Base 0 lets stoul accept the 0x prefix of the stored text. A word the scenario does not have
    // counts as 0.
    if (caps.contains(word))
        value = std::stoul(caps[word].get<std::string>(), nullptr, 0);
    value = on ? (value | bits) : (value & ~bits);
    char text[32];
    // Written back in the form it was read, eight hex digits with the prefix: turning bit 13 on in
    // a missing word stores "0x00002000".
    std::snprintf(text, sizeof text, "0x%08lX", value);
    caps[word] = text;
}

// The built-in host with its first controller changed by `change`.
std::string builtInWith(const std::string& name, const std::function<void(json&)>& change) {
    // Hands `change` the first controller's object instead of the whole document, the same
    // controller that /c0 commands and controllerState work on.
    return e2e::builtInHostWith(
        name, [&](json& doc) { change(doc["controllers"][0]); }, {"/c0", "show"});
}

// Performance tuning announced (adapterOperations2 bit 13), with a known
// mode and values.
const std::string& tunableHost() {
    // A function-local static: the scenario is made at the first call and its path reused by every
    // later one, including the hosts below that are derived from it.
    static const std::string path = builtInWith("tunable", [](json& c) {
        setBits(c["capabilities"], "adapterOperations2", 1ul << 13, true);
        c["properties"]["perfTuners"] = {{"mode", 0}};
        // One entry per mode, the index being the mode number. numOrderIOs is stored in tens, so
        // numiostoorder=20 becomes 2. Entry 1 starts with 8 and 4: setting 8 flush lines leaves
        // the first field equal, and the change from 4 to 2 is what shows that the entry was
        // written.
        c["properties"]["perfTunerValues"] =
            json::array({{{"maxFlushLines", 32}, {"numOrderIOs", 8}},
                         {{"maxFlushLines", 8}, {"numOrderIOs", 4}},
                         {{"maxFlushLines", 0}, {"numOrderIOs", 0}},
                         {{"maxFlushLines", 0}, {"numOrderIOs", 0}}});
    });
    return path;
}

// The same board under OEM code 2, which tunes by drive latency.
const std::string& latencyTunedHost() {
    // Derived from the tunable host, so tuning is still announced with the same stored values.
    // What changes is the option accepted beside perfmode: maxpdlatencyms is taken here and
    // numiostoorder refused, the reverse of the tunable host.
    static const std::string path =
        e2e::scenarioVariant(tunableHost(), [](json& doc) { doc["controllers"][0]["oem"] = 2; });
    return path;
}

// A board that keeps its least-latency mode fixed (adapterOperations5 bit 15).
const std::string& fixedModeHost() {
    // Tuning stays announced, so a refused perfmode=1 on this host comes from the added bit and
    // gets a different message from that of a board without tuning.
    static const std::string path = e2e::scenarioVariant(tunableHost(), [](json& doc) {
        setBits(doc["controllers"][0]["capabilities"], "adapterOperations5", 1ul << 15, true);
    });
    return path;
}

// A board announcing none of the rates, emergency spares, JBOD, SCSI unmap
// or SSD patrol read.
const std::string& plainHost() {
    static const std::string path = builtInWith("plain", [](json& c) {
        // 0x1D is bits 0, 2, 3 and 4; bit 1 keeps its value. Clearing chosen bits instead of whole
        // words leaves other options usable, which the failed commit test relies on when it sends
        // ncq=off to this host.
        setBits(c["capabilities"], "adapterOperations", 0x1D, false);
        setBits(c["capabilities"], "adapterOperations2", 1ul << 8 | 1ul << 11 | 1ul << 14, false);
        setBits(c["capabilities"], "ldOperations", 1ul << 20, false);
    });
    return path;
}

// --- Each setting is kept and shown.

struct Setting {
    // The words after /c0 set, one element for each argument.
    std::vector<std::string> set;
    const char* label;   // the success row
    // The value as the set command words it, which may differ from what the show prints:
    // coercion=1 answers "1" here and is shown as "128MB", and cacheflushint=0 answers "0" but is
    // shown as "0 sec".
    const char* value;
    // Empty when no report shows the setting; shownLabel and shownValue are then not looked at.
    std::vector<std::string> show;  // the report that shows it
    const char* shownLabel;
    const char* shownValue;
    // Where the host keeps it: a JSON pointer into the controller, or
    // "bios#N" for byte N of the BIOS record the firmware stored.
    const char* statePath;
    // Must have the JSON type the state uses, since a number never equals a boolean: 1 for
    // abortCCOnError but true for disableNCQ. Fields named for disabling hold the reverse of the
    // typed word, so ncq=off is kept as true.
    json kept;
};

// Runs every row in text and with J, each on a host of its own, and checks three views of the
// result: the command's own row, the matching show, and the state the host holds.
TEST(CtrlSet, EachSettingIsKeptAndShown) {
    // Many numeric settings appear at both limits, such as rebuildrate 0 and 100, with the next
    // value beyond tried in the refusals test. Some rows share a field: migraterate answers with
    // the ReconRate row and writes reconRate, and stoponerror=off, hcoe=on and headlesssafemode=on
    // store 1, 2 and 3 in the same BIOS byte.
    const std::vector<Setting> settings = {
        {{"rebuildrate=0"}, "Rebuildrate", "0%", {"rebuildrate"}, "Rebuildrate", "0%",
         "/properties/rebuildRate", 0},
        {{"rebuildrate=100"}, "Rebuildrate", "100%", {"rebuildrate"}, "Rebuildrate", "100%",
         "/properties/rebuildRate", 100},
        {{"prrate=55"}, "Patrol Read Rate", "55%", {"prrate"}, "Patrol Read Rate", "55%",
         "/properties/patrolReadRate", 55},
        {{"prrate=100"}, "Patrol Read Rate", "100%", {"prrate"}, "Patrol Read Rate", "100%",
         "/properties/patrolReadRate", 100},
        {{"bgirate=0"}, "BGI Rate", "0%", {"bgirate"}, "BGI Rate", "0%", "/properties/bgiRate", 0},
        {{"bgirate=100"}, "BGI Rate", "100%", {"bgirate"}, "BGI Rate", "100%",
         "/properties/bgiRate", 100},
        {{"reconrate=45"}, "ReconRate", "45%", {"reconrate"}, "ReconRate", "45%",
         "/properties/reconRate", 45},
        {{"migraterate=100"}, "ReconRate", "100%", {"reconrate"}, "ReconRate", "100%",
         "/properties/reconRate", 100},
        {{"cacheflushint=0"}, "Cache Flush Interval", "0", {"cacheflushint"},
         "Cache Flush Interval", "0 sec", "/properties/cacheFlushInterval", 0},
        {{"cacheflushint=255"}, "Cache Flush Interval", "255", {"cacheflushint"},
         "Cache Flush Interval", "255 sec", "/properties/cacheFlushInterval", 255},
        {{"spinupdrivecount=0"}, "Spin Up Drive Count", "0", {"spinupdrivecount"},
         "Spin Up Drive Count", "0", "/properties/spinupDriveCount", 0},
        {{"spinupdrivecount=240"}, "Spin Up Drive Count", "240", {"spinupdrivecount"},
         "Spin Up Drive Count", "240", "/properties/spinupDriveCount", 240},
        {{"spinupdelay=0"}, "Spin Up Delay", "0 second(s)", {"spinupdelay"}, "Spin Up Delay",
         "0 second(s)", "/properties/spinupDelay", 0},
        {{"spinupdelay=255"}, "Spin Up Delay", "255 second(s)", {"spinupdelay"}, "Spin Up Delay",
         "255 second(s)", "/properties/spinupDelay", 255},
        {{"coercion=0"}, "Coercion Mode", "0", {"coercion"}, "Coercion Mode", "Disabled",
         "/properties/coercionMode", 0},
        {{"coercion=1"}, "Coercion Mode", "1", {"coercion"}, "Coercion Mode", "128MB",
         "/properties/coercionMode", 1},
        {{"coercion=2"}, "Coercion Mode", "2", {"coercion"}, "Coercion Mode", "1GB",
         "/properties/coercionMode", 2},
        {{"smartpollinterval=0"}, "SmartPollInterval", "0 second(s)", {"smartpollinterval"},
         "SmartPollInterval", "0 sec", "/properties/predFailPollInterval", 0},
        {{"smartpollinterval=65535"}, "SmartPollInterval", "65535 second(s)",
         {"smartpollinterval"}, "SmartPollInterval", "65535 sec",
         "/properties/predFailPollInterval", 65535},
        {{"eccbucketsize=0"}, "EccBucketSize", "0", {"eccbucketsize"}, "EccBucketSize", "0",
         "/properties/eccBucketSize", 0},
        {{"eccbucketsize=255"}, "EccBucketSize", "255", {"eccbucketsize"}, "EccBucketSize", "255",
         "/properties/eccBucketSize", 255},
        {{"eccbucketleakrate=0"}, "EccBucketLeakRate", "0 minutes", {"eccbucketleakrate"},
         "EccBucketLeakRate", "0 min", "/properties/eccBucketLeakRate", 0},
        {{"eccbucketleakrate=65535"}, "EccBucketLeakRate", "65535 minutes", {"eccbucketleakrate"},
         "EccBucketLeakRate", "65535 min", "/properties/eccBucketLeakRate", 65535},
        {{"abortcconerror=on"}, "AbortCCOnError", "ON", {"abortcconerror"}, "AbortCCOnError", "ON",
         "/properties/abortCCOnError", 1},
        {{"autorebuild=off"}, "AutoRebuild", "OFF", {"autorebuild"}, "AutoRebuild", "OFF",
         "/properties/disableAutoRebuild", 1},
        {{"batterywarning=off"}, "BatteryWarning", "OFF", {"batterywarning"}, "BatteryWarning",
         "OFF", "/properties/disableBatteryWarning", 1},
        {{"maintainpdfailhistory=off"}, "maintainPdFailHistory", "OFF", {"maintainpdfailhistory"},
         "maintainPdFailHistory", "OFF", "/properties/maintainPdFailHistory", 0},
        {{"restorehotspare=on"}, "restoreHot SpareOnInsertion", "ON", {"restorehotspare"},
         "restoreHot SpareOnInsertion", "ON", "/properties/restoreHotSpareOnInsertion", 1},
        {{"prcorrectunconfiguredareas=off"}, "PR Correct UnConfigured Areas", "OFF",
         {"prcorrectunconfiguredareas"}, "PR Correct UnConfigured Areas", "OFF",
         "/properties/OnOffProperties/prCorrectUnconfiguredAreas", false},
        {{"usefdeonlyencrypt=on"}, "Use FDE Only Encrypt", "ON", {"usefdeonlyencrypt"},
         "Use FDE Only Encrypt", "ON", "/properties/OnOffProperties/useFdeOnly", true},
        {{"ncq=off"}, "NCQ", "OFF", {"ncq"}, "NCQ", "OFF", "/properties/OnOffProperties/disableNCQ",
         true},
        {{"ocr=off"}, "Online Controller Reset", "OFF", {"ocr"}, "Online Controller Reset", "OFF",
         "/properties/OnOffProperties/disableOnlineCtrlReset", true},
        {{"bootwithpinnedcache=on"}, "Boot With Pinned Cache", "ON", {"bootwithpinnedcache"},
         "Boot With Pinned Cache", "ON", "/properties/OnOffProperties/allowBootWithPinnedCache",
         true},
        {{"cachebypass=off"}, "Cache By Pass", "OFF", {"cachebypass"}, "Cache By Pass", "OFF",
         "/properties/OnOffProperties/disableCacheBypass", true},
        {{"activityforlocate=on"}, "Activity For Locate", "ON", {"activityforlocate"},
         "Use Disk Activity For Locate", "ON",
         "/properties/OnOffProperties/useDiskActivityForLocate", true},
        {{"eghs", "state=off"}, "EmergencyGHS", "OFF", {"eghs"}, "EmergencyGHS", "OFF",
         "/properties/OnOffProperties/useGlobalSparesForEmergency", false},
        {{"eghs", "eug=on"}, "EmergencyUG", "ON", {"eghs"}, "EmergencyUG", "ON",
         "/properties/OnOffProperties/useUnconfGoodForEmergency", true},
        {{"eghs", "smarter=on"}, "EmergencySmarter", "ON", {"eghs"}, "EmergencySmarter", "ON",
         "/properties/OnOffProperties/useEmergencySparesforSMARTer", true},
        {{"sgpioforce=on"}, "SGPIOFORCE ", "ON", {"sgpioforce"}, "SGPIOFORCE", "ON",
         "/properties/OnOffProperties/forceSGPIOForQuadOnly", true},
        {{"stoponerror=off"}, "Stop On Error", "OFF", {"bios"}, "BIOS Boot Mode",
         "Pause on errors", "bios#3", 1},
        {{"hcoe=on"}, "Head Less Continue On Error", "ON", {"bios"}, "BIOS Boot Mode",
         "Ignore errors", "bios#3", 2},
        {{"headlesssafemode=on"}, "HeadLess Safe Mode", "ON", {"bios"}, "BIOS Boot Mode",
         "Safe mode on errors", "bios#3", 3},
        {{"bios", "abs=on"}, "Auto Select Boot Logical Drive", "ON", {"bios"},
         "Auto Boot Select(ABS)", "ON", "bios#10", 1},
        {{"directpdmapping=on"}, "Directpdmapping", "ON (Requires reboot for effect)",
         {"directpdmapping"}, "Directpdmapping", "ON", "/mfcDefaults/directPdMapping", 1},
        {{"jbod=on"}, "JBOD", "ON", {"jbod"}, "JBOD", "ON",
         "/properties/OnOffProperties/enableJBOD", true},
        {{"copyback=off", "type=all"}, "Copy Back", "ALL", {"copyback"}, "Copy Back", "OFF",
         "/properties/OnOffProperties/copyBackDisabled", true},
        {{"copyback=on", "type=smarthdd"}, "Copy Back", "SMARTHDD", {"copyback"},
         "SMARTerEnabled", "ON", "/properties/OnOffProperties/SMARTerEnabled", true},
        {{"copyback=on", "type=smartssd"}, "Copy Back", "SMARTSSD", {"copyback"},
         "SSDSMARTerEnabled", "ON", "/properties/OnOffProperties/SSDSMARTerEnabled", true},
        {{"copyback=off", "type=ctrl"}, "Copy Back", "CTRL", {"copyback"}, "Copy Back", "OFF",
         "/properties/OnOffProperties/copyBackDisabled", true},
        {{"unmap=off"}, "Scsi Unmap", "OFF", {"unmap"}, "Scsi Unmap Support", "OFF",
         "/properties/OnOffProperties2/disableScsiUnmap", true},
        {{"unmap=on"}, "Scsi Unmap", "ON", {"unmap"}, "Scsi Unmap Support", "ON",
         "/properties/OnOffProperties2/disableScsiUnmap", false},
        // No report shows whether SSDs are patrol read; the state does.
        {{"supportssdpatrolread=on"}, "SUPPORTSSDPATROLREAD ", "ON", {}, "", "",
         "/properties/OnOffProperties/SSDPatrolReadEnabled", true},
    };
    // Collects the text output of all rows in table order and is compared once after the loop, so
    // adding, removing or moving a row calls for a new settings.txt.
    std::string golden;
    for (const Setting& s : settings) {
        const std::vector<std::string> args = setCommand(s.set);
        SCOPED_TRACE(joined(args));
        // New hosts for each row and each output form. With a shared host the J run would find the
        // value already set by the text run and could pass without writing anything.
        SimHost textHost, jsonHost;
        const e2e::RunResult text = textHost.run(args);
        EXPECT_XML_OK(text);
        EXPECT_EQ(text.exitCode, 0) << text.out;
        golden += "== " + joined(args) + "\n" + e2e::hostIndependentPayload(text.out);

        const e2e::RunResult j = jsonHost.run(withJ(args));
        EXPECT_EQ(j.exitCode, 0) << j.out;
        const json block = controllerBlock(j);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Success");
        // The whole list is compared with a single expected row, so an extra success row fails the
        // test just as a wrong or missing one does.
        EXPECT_EQ(summary(successRows(block)),
                  std::vector<std::string>{std::string(s.label) + "=" + s.value});

        // Both hosts are checked, which shows that the J form changes the controller as the text
        // form does and not merely prints the same result.
        for (const SimHost* host : {&textHost, &jsonHost}) {
            // Without this guard an empty `show` would run a plain /c0 show and look for a row
            // labelled "".
            if (!s.show.empty()) {
                EXPECT_EQ(shownValue(*host, s.show, s.shownLabel), s.shownValue);
            }
            EXPECT_EQ(keptValue(*host, s.statePath), s.kept);
        }
    }
    EXPECT_GOLDEN("ctrlset/settings.txt", golden);
}

TEST(CtrlSet, ShowAllReflectsTheNewSettings) {
    SimHost host;
    const e2e::RunResult r =
        host.run(setCommand({"rebuildrate=77", "coercion=0", "autorebuild=off"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json policies =
        controllerBlock(host.run({"/c0", "show", "all", "J"}))["Response Data"]["Policies"];
    // The full report has its own wording: coercion 0 is "none" here and "Disabled" in the
    // coercion report, and the switch below reads "Off" where its own report prints "OFF".
    EXPECT_EQ(policies.value("Drive Coercion Mode", ""), "none");
    EXPECT_EQ(policies.value("Auto Rebuild", ""), "Off");
    // The policies come as a table with a row for each, so the flag is gathered over all rows and
    // the position of the rebuild rate does not matter.
    bool rateShown = false;
    for (const json& row : policies.value("Policies Table", json::array()))
        rateShown |= row.value("Policy", "") == "Rebuild Rate" && row.value("Current", "") == "77 %";
    EXPECT_TRUE(rateShown) << policies.dump(1);
    const e2e::RunResult text = host.run({"/c0", "show", "all"});
    EXPECT_XML_OK(text);
    // The full report puts a space before the percent sign, unlike the rebuildrate report, which
    // would print "77%".
    EXPECT_NE(text.out.find("77 %"), std::string::npos);
}

// --- Refusals change nothing and fail the run.

struct Refusal {
    std::string scenario;  // "" for the built-in host
    std::vector<std::string> set;
    const char* label;
    const char* message;
};

// Every refused command runs in text and with J and must exit with 255, name the attribute and the
// reason in its first failure row, send no properties write and leave the stored settings equal to
// those of an untouched host.
TEST(CtrlSet, RefusedValuesLeaveTheHostAsItWas) {
    // Range refusals use values just past a limit, such as 101, 241, 256 and 65536. perfmode=257
    // is there because its low eight bits are 1, a valid mode: it must be judged as a whole
    // number. Both tuning options that do not fit the board are reported under the label "Number
    // Order IOs", the latency one included.
    const std::vector<Refusal> refusals = {
        {"", {"rebuildrate=101"}, "Rebuildrate", "Valid range for Rebuild rate is from 0 to 100"},
        {"", {"prrate=101"}, "Patrol Read Rate", "Valid range for Patrol read rate is from 0 to 100"},
        {"", {"bgirate=101"}, "BGI Rate",
         "Valid range for Background initialization rate is from 0 to 100"},
        {"", {"reconrate=101"}, "ReconRate", "Valid range for Reconstruction rate is from 0 to 100"},
        {"", {"cacheflushint=256"}, "Cache Flush Interval",
         "Valid range for Cache flush interval is from 0 to 255"},
        {"", {"spinupdrivecount=241"}, "Spin Up Drive Count",
         "Valid range for spinup drive count is from 0 to 240"},
        {"", {"spinupdelay=256"}, "Spin Up Delay", "Valid range for Spin up delay is from 0 to 255"},
        {"", {"coercion=3"}, "Coercion Mode", "Valid range for Coercion mode is from 0 to 2"},
        {"", {"smartpollinterval=-1"}, "SmartPollInterval",
         "Valid range for SmartPollInterval is from 0 to 65535"},
        {"", {"smartpollinterval=65536"}, "SmartPollInterval",
         "Valid range for SmartPollInterval is from 0 to 65535"},
        {"", {"eccbucketsize=256"}, "EccBucketSize",
         "Valid range for ECC Bucket size is from 0 to 255"},
        {"", {"eccbucketleakrate=65536"}, "EccBucketLeakRate",
         "Valid range for ECC Bucket Leak is from 0 to 65535"},
        {plainHost(), {"rebuildrate=30"}, "Rebuildrate", "Operation not supported"},
        {plainHost(), {"prrate=30"}, "Patrol Read Rate", "Operation not supported"},
        {plainHost(), {"bgirate=30"}, "BGI Rate", "Operation not supported"},
        {plainHost(), {"reconrate=30"}, "ReconRate", "Operation not supported"},
        {plainHost(), {"eghs", "smarter=on"}, "EmergencySmarter",
         "Controller doesn't support Emergency Spare"},
        {plainHost(), {"jbod=on"}, "JBOD", "Controller does not support JBOD"},
        {plainHost(), {"unmap=off"}, "Scsi Unmap",
         "Controller does not support enable/disable Scsi Unmap"},
        {"", {"perfmode=1"}, "Perf Mode", "FW does not support Perf Tuning"},
        {tunableHost(), {"perfmode=2"}, "Perf Mode",
         "Valid range for Performance tuning parameter is from 0 to 1"},
        {tunableHost(), {"perfmode=257"}, "Perf Mode",
         "Valid range for Performance tuning parameter is from 0 to 1"},
        {tunableHost(), {"perfmode", "maxpdlatencyms=50"}, "Number Order IOs",
         "maxPDLatency is an Invalid option"},
        {latencyTunedHost(), {"perfmode", "numiostoorder=20"}, "Number Order IOs",
         "numOrderIOs is an Invalid option"},
        {fixedModeHost(), {"perfmode=1", "maxflushlines=8"}, "Perf Mode",
         "FW does not support setting Perf Mode"},
    };
    std::string golden;
    for (const Refusal& r : refusals) {
        const std::vector<std::string> args = setCommand(r.set);
        SCOPED_TRACE(joined(args) + " on " + (r.scenario.empty() ? "built-in" : r.scenario));
        // `before` receives no set command and serves as the reference. All three hosts start from
        // one scenario, which is what makes comparing their settings meaningful.
        SimHost before(r.scenario), textHost(r.scenario), jsonHost(r.scenario);
        // A host's state comes into being with its first run, so the reference host needs a
        // harmless show before settingsOf can read it.
        before.run({"/c0", "show"});
        const e2e::RunResult text = textHost.run(args);
        EXPECT_XML_OK(text);
        EXPECT_EQ(text.exitCode, 255) << text.out;
        golden += "== " + joined(args) + "\n" + e2e::hostIndependentPayload(text.out);
        const e2e::RunResult j = jsonHost.run(withJ(args));
        EXPECT_EQ(j.exitCode, 255) << j.out;
        const json block = controllerBlock(j);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
        const json failed = failureRows(block);
        // Must be fatal: the lines below index the first row, which is not allowed on an empty
        // array.
        ASSERT_FALSE(failed.empty()) << j.out;
        EXPECT_EQ(failed[0].value("Ctrl_Prop", ""), r.label);
        EXPECT_EQ(failed[0].value("ErrMsg", ""), r.message);
        EXPECT_EQ(failed[0].value("Status", ""), "Failed");
        for (const SimHost* host : {&textHost, &jsonHost}) {
            EXPECT_EQ(settingsOf(*host), settingsOf(before));
            // Equal settings alone would not reveal a write that stored the same values again, so
            // the absence of the write is checked too.
            EXPECT_TRUE(host->mailboxes(kPropertiesSet).empty());
        }
    }
    EXPECT_GOLDEN("ctrlset/refusals.txt", golden);
}

// --- JBOD mode and the drives the host uses directly.

TEST(CtrlSet, JbodOffIsRefusedWhileADriveHoldsAFileSystem) {
    SimHost host(TOVRANE_FIXTURES "/sim/pdstates/jbod_drives.json");
    // The refused run comes first on the same host: it has to leave JBOD on, so that the forced
    // run after it has something to switch off.
    const e2e::RunResult refused = host.run(withJ(setCommand({"jbod=off"})));
    EXPECT_EQ(refused.exitCode, 255) << refused.out;
    const json block = controllerBlock(refused);
    EXPECT_EQ(summary(failureRows(block)),
              std::vector<std::string>{
                  "JBOD=- [Drive has OS/FS! Use 'force' option to confirm]"});
    EXPECT_TRUE(successRows(block).empty());
    // The refusal is decided before the commit, so the properties write was not sent at all.
    EXPECT_TRUE(host.mailboxes(kPropertiesSet).empty());
    EXPECT_EQ(controllerState(host)["properties"]["OnOffProperties"]["enableJBOD"], true);

    const e2e::RunResult forced = host.run(setCommand({"jbod=off", "force"}));
    EXPECT_XML_OK(forced);
    EXPECT_EQ(forced.exitCode, 0) << forced.out;
    EXPECT_GOLDEN("ctrlset/jbod_off_force.txt", e2e::hostIndependentPayload(forced.out));
    EXPECT_EQ(controllerState(host)["properties"]["OnOffProperties"]["enableJBOD"], false);
    EXPECT_EQ(shownValue(host, {"jbod"}, "JBOD"), "OFF");
}

TEST(CtrlSet, JbodOnNeverLooksAtTheDrives) {
    SimHost host(TOVRANE_FIXTURES "/sim/pdstates/jbod_drives.json");
    // JBOD has to be off first, or switching it on would change nothing. The drives hold a file
    // system, hence the force.
    host.run(setCommand({"jbod=off", "force"}));
    // Marks where the earlier requests end. The run that switched JBOD off may have read the
    // drives, and its requests must not be counted against the run under test.
    const size_t before = e2e::transcript(host.dir()).size();
    const e2e::RunResult r = host.run(setCommand({"jbod=on"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::vector<json> requests = e2e::transcript(host.dir());
    // Starts at the mark, so just the requests of jbod=on are judged; none of them may be a SCSI
    // command to a drive.
    for (size_t i = before; i < requests.size(); ++i)
        EXPECT_NE(requests[i].value("kind", ""), "scsi") << requests[i].dump();
    EXPECT_EQ(controllerState(host)["properties"]["OnOffProperties"]["enableJBOD"], true);
}

// --- Performance tuning.

TEST(CtrlSet, PerfModeSetsTheModeAndItsTuningValues) {
    SimHost host(tunableHost());
    const e2e::RunResult r =
        host.run(withJ(setCommand({"perfmode=1", "maxflushlines=8", "numiostoorder=20"})));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The rows follow the order of the options typed and repeat the typed values, 20 for the
    // ordered I/Os although 2 is stored.
    EXPECT_EQ(summary(successRows(controllerBlock(r))),
              (std::vector<std::string>{"Perf Mode=1", "Max Flush Lines=8",
                                        "Number of Order IOs=20"}));
    const json p = controllerState(host)["properties"];
    EXPECT_EQ(p["perfTuners"]["mode"], 1);
    // The entry changed is that of the mode set by the same command, index 1, not of mode 0 that
    // was active before it.
    EXPECT_EQ(p["perfTunerValues"][1], (json{{"maxFlushLines", 8}, {"numOrderIOs", 2}}));
    // The other modes' values are written back as they were.
    EXPECT_EQ(p["perfTunerValues"][0], (json{{"maxFlushLines", 32}, {"numOrderIOs", 8}}));
    EXPECT_EQ(shownValue(host, {"perfmode"}, "Perf Mode"), "1 - tuned to provide Least Latency");
    // The report turns the stored 2 back into 20. The mode number is part of the label, so this
    // row also proves which entry is shown.
    EXPECT_EQ(shownValue(host, {"perfmodevalues"}, "Perf Tuned Mode: 1, Number Order IOs"), "20");

    // A separate host of the same scenario, since the first one already holds the new mode and
    // values.
    const e2e::RunResult text = SimHost(tunableHost())
                                    .run(setCommand({"perfmode=1", "maxflushlines=8",
                                                     "numiostoorder=20"}));
    EXPECT_XML_OK(text);
    EXPECT_GOLDEN("ctrlset/perfmode.txt", e2e::hostIndependentPayload(text.out));
}

TEST(CtrlSet, PerfModeAloneWritesTheValuesBackUnchanged) {
    // Stored values that do not survive the unit arithmetic in eight bits
    // (30 tens of ordered I/Os) must come back as they were.
    const std::string scenario = e2e::scenarioVariant(tunableHost(), [](json& doc) {
        // 30 tens are 300, which in eight bits wraps to 44 and divided by ten gives 4. A handler
        // that converted the stored value and back would thus write 4. Entry 0 is used because it
        // belongs to the mode the command sets.
        doc["controllers"][0]["properties"]["perfTunerValues"][0]["numOrderIOs"] = 30;
    });
    SimHost host(scenario);
    const e2e::RunResult r = host.run(withJ(setCommand({"perfmode=0"})));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // A single row: the tuning values are written along with the mode, but none was typed and so
    // none is reported.
    EXPECT_EQ(summary(successRows(controllerBlock(r))), std::vector<std::string>{"Perf Mode=0"});
    EXPECT_EQ(controllerState(host)["properties"]["perfTunerValues"][0],
              (json{{"maxFlushLines", 32}, {"numOrderIOs", 30}}));
}

TEST(CtrlSet, LatencyTunedControllerTakesTheLatencyInSteps) {
    SimHost host(latencyTunedHost());
    // perfmode without a value keeps the current mode, 0 in this scenario, and the latency goes to
    // that mode's entry.
    const e2e::RunResult r = host.run(withJ(setCommand({"perfmode", "maxpdlatencyms=50"})));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(summary(successRows(controllerBlock(r))),
              std::vector<std::string>{"Max PD I/O Latency(ms)=50"});
    const json p = controllerState(host)["properties"];
    EXPECT_EQ(p["perfTuners"]["mode"], 0);
    // The latency is kept in the same field as the ordered I/Os: the typed 50 becomes 2 and
    // replaces the 8 of the scenario, while the flush lines stay at 32.
    EXPECT_EQ(p["perfTunerValues"][0], (json{{"maxFlushLines", 32}, {"numOrderIOs", 2}}));
}

// --- Copyback while it is disabled.

TEST(CtrlSet, SmartCopybackNeedsCopybackEnabled) {
    SimHost host;
    // This run brings the state into being, so that `before` has something to read.
    EXPECT_EQ(host.run({"/c0", "show"}).exitCode, 0);
    const json before = controllerState(host)["properties"]["OnOffProperties"];
    // The attributes are judged in turn against the pending settings. On a fresh built-in host
    // copyback=on type=smartssd is accepted, as the settings test shows, so the refusal here comes
    // from the copyback=off earlier in the same line.
    const e2e::RunResult r = host.run(
        withJ(setCommand({"copyback=off", "type=ctrl", "copyback=on", "type=smartssd"})));
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json block = controllerBlock(r);
    // The refusal (copyback switched off by the same command) leaves the
    // switching off unmade as well.
    EXPECT_TRUE(summary(successRows(block)).empty());
    EXPECT_EQ(summary(failureRows(block)),
              std::vector<std::string>{"Copy Back=- [Copyback is in disabled state]"});
    EXPECT_EQ(controllerState(host)["properties"]["OnOffProperties"], before);
}

// --- One command, one outcome.

TEST(CtrlSet, ARefusedAttributeLeavesTheOthersUnwritten) {
    SimHost host;
    EXPECT_EQ(host.run({"/c0", "show"}).exitCode, 0);
    const json before = controllerState(host)["properties"];
    // The bad value stands between two good ones, so the test covers both a change already pending
    // when the refusal comes and one typed after it.
    const std::vector<std::string> args = setCommand({"bgirate=40", "rebuildrate=101", "ncq=off"});
    const e2e::RunResult r = host.run(withJ(args));
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json block = controllerBlock(r);
    EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
    // Just the refused attribute has a failure row. The good ones get neither a failure row nor a
    // success row, although their values were not written.
    EXPECT_EQ(summary(failureRows(block)),
              std::vector<std::string>{
                  "Rebuildrate=- [Valid range for Rebuild rate is from 0 to 100]"});
    // Nothing was written, so no row claims a change.
    EXPECT_TRUE(summary(successRows(block)).empty());
    EXPECT_TRUE(host.mailboxes(kPropertiesSet).empty());
    EXPECT_EQ(controllerState(host)["properties"], before);
    e2e::expectGoldenRuns("ctrlset/one_failing", args, "", 255);
}

TEST(CtrlSet, SelfCommittingSwitchesKeepTheOtherChanges) {
    SimHost host;
    // The two switches that send their own writes stand between two ordinary properties. If one of
    // those writes dropped the pending record, the rebuild rate would be lost; if it ended the
    // command, ncq=off would be.
    const std::vector<std::string> args =
        setCommand({"rebuildrate=45", "stoponerror=off", "directpdmapping=on", "ncq=off"});
    const e2e::RunResult r = host.run(withJ(args));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(summary(successRows(controllerBlock(r))),
              (std::vector<std::string>{"Rebuildrate=45%", "Stop On Error=OFF",
                                        "Directpdmapping=ON (Requires reboot for effect)",
                                        "NCQ=OFF"}));
    EXPECT_EQ(host.mailboxes(kBiosSet).size(), 1u);
    EXPECT_EQ(host.mailboxes(kMfcDefaultsSet).size(), 1u);
    // rebuildrate and ncq share this one write, made once for the whole command, while the BIOS
    // record and the defaults have a write each.
    EXPECT_EQ(host.mailboxes(kPropertiesSet).size(), 1u);
    const json c = controllerState(host);
    EXPECT_EQ(c["properties"]["rebuildRate"], 45);
    EXPECT_EQ(c["properties"]["OnOffProperties"]["disableNCQ"], true);
    EXPECT_EQ(biosByte(host, 3), 1);
    EXPECT_EQ(shownValue(host, {"rebuildrate"}, "Rebuildrate"), "45%");
    EXPECT_EQ(shownValue(host, {"bios"}, "BIOS Boot Mode"), "Pause on errors");
    e2e::expectGoldenRuns("ctrlset/self_committing_mixed", args, "", 0);
}

TEST(CtrlSet, TwoBiosSwitchesWriteTheRecordTwice) {
    SimHost host;
    // Both switches set byte 3 of the BIOS record, the first to 1 and the second to 3. Each sends
    // its own write in the order typed, so the last one decides the value kept.
    const e2e::RunResult r = host.run(setCommand({"stoponerror=off", "hsm=on"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(host.mailboxes(kBiosSet).size(), 2u);
    EXPECT_TRUE(host.mailboxes(kPropertiesSet).empty());
    EXPECT_EQ(biosByte(host, 3), 3);
}

// --- The commit's own outcome.

TEST(CtrlSet, RebootRequiredIsASuccessWithTheRebootSentence) {
    // Makes the host answer the properties write with status 116, which the command must treat as
    // done and not as a failure: exit code 0 and the success row kept, with the description alone
    // telling of the reboot.
    const json faults = json::array({{{"opcode", kPropertiesSet}, {"status", 116}}});
    const e2e::FreshHost host{"", faults, "", {}};
    const e2e::RunResult r = e2e::runOnHost(withJ(setCommand({"rebuildrate=60"})), host);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json block = controllerBlock(r);
    EXPECT_EQ(block["Command Status"].value("Status", ""), "Success");
    EXPECT_EQ(block["Command Status"].value("Description", ""),
              "Please reboot the system for the changes to take effect");
    EXPECT_EQ(summary(successRows(block)), std::vector<std::string>{"Rebuildrate=60%"});
    e2e::expectGoldenRuns("ctrlset/reboot_required", setCommand({"rebuildrate=60"}), host, 0);
}

struct CommitFailure {
    // Used in the trace and as the end of the golden file's name, after "commit_", so it must be
    // unique within the table.
    const char* name;
    // A null json when no fault is injected and the simulated firmware itself refuses the write.
    json faults;
    std::string scenario;  // "" for the built-in host
    std::vector<std::string> set;
    int exitCode;
    const char* description;
    // The full status, which the exit code cannot always carry: 0x8100 is reported here as 33024
    // while the run ends with 255.
    long errCd;
};

TEST(CtrlSet, AFailedCommitFailsTheCommandAndDropsItsSuccessRows) {
    // The three cases differ in how a status reaches the user. Status 3 has a text and becomes the
    // exit code; 255 has no text, so the general sentence is the description; 0x8100 ends in a
    // zero byte, and as an exit code cut to eight bits it would read as success, hence the
    // expected 255.
    const std::vector<CommitFailure> cases = {
        // The firmware refuses SSD patrol read on a board that does not offer it.
        {"refused_by_firmware", json(), plainHost(), {"supportssdpatrolread=on", "ncq=off"}, 3,
         "invalid arguments ", 3},
        {"status_without_text", json::array({{{"opcode", kPropertiesSet}, {"status", 255}}}), "",
         {"rebuildrate=60"}, 255, "Failed to set controller properties", 255},
        // A library status whose low byte is 0 is still a failure.
        {"library_status", json::array({{{"opcode", kPropertiesSet}, {"status", "0x8100"}}}), "",
         {"rebuildrate=60"}, 255, "Failed to set controller properties", 0x8100},
    };
    for (const CommitFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // Receives the directory of the host that runOnHost makes, the one way this test has to
        // read the state afterwards, as it holds no SimHost itself.
        std::string dir;
        const e2e::FreshHost host{c.scenario, c.faults, "", {}};
        const e2e::RunResult r = e2e::runOnHost(withJ(setCommand(c.set)), host, &dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const json block = controllerBlock(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
        EXPECT_EQ(block["Command Status"].value("Description", ""), c.description);
        const json failed = failureRows(block);
        // A commit covers the whole command, so there is one row with "-" in place of an
        // attribute, even in the first case, where two options were typed.
        ASSERT_EQ(failed.size(), 1u) << r.out;
        EXPECT_EQ(failed[0].value("Ctrl_Prop", ""), "-");
        // The row keeps the general sentence in every case; a text belonging to the status appears
        // in the description alone.
        EXPECT_EQ(failed[0].value("ErrMsg", ""), "Failed to set controller properties");
        EXPECT_EQ(failed[0].value("ErrCd", 0L), c.errCd);
        EXPECT_TRUE(successRows(block).empty());
        // Nothing of the refused record was kept.
        const json props =
            json::parse(e2e::fileText(dir + "/state.json"))["controllers"][0]["properties"];
        // The fixed values are those the scenarios start with: there is no earlier copy of the
        // state to compare with. All three are checked in every case, whichever options it sets.
        EXPECT_EQ(props["rebuildRate"], 30);
        EXPECT_EQ(props["OnOffProperties"]["disableNCQ"], false);
        EXPECT_EQ(props["OnOffProperties"]["SSDPatrolReadEnabled"], false);
        e2e::expectGoldenRuns(std::string("ctrlset/commit_") + c.name, setCommand(c.set), host,
                              c.exitCode);
    }
}

// --- Options of the HBA set command.

TEST(CtrlSet, HbaOptionsAreRefusedOnARaidController) {
    // Options with a value and one without, since the refusal must not depend on the form of the
    // argument.
    const std::vector<std::vector<std::string>> options = {
        {"tracernumber=ABC123"},
        {"assemblynumber=A1B2"},
        {"htbparams=off"},
        {"sasadd=500062B2001A4C80"},
        {"sbr"},
    };
    for (const std::vector<std::string>& o : options) {
        const std::vector<std::string> args = setCommand(o);
        SCOPED_TRACE(joined(args));
        SimHost host;
        const e2e::RunResult r = host.run(withJ(args));
        EXPECT_EQ(r.exitCode, 255) << r.out;
        const json block = controllerBlock(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
        // The command is refused as a whole and not attribute by attribute, so there is a
        // description but no failure row and no response data.
        EXPECT_EQ(block["Command Status"].value("Description", ""), "Un-supported command");
        EXPECT_TRUE(failureRows(block).empty());
        EXPECT_FALSE(block.contains("Response Data"));
        EXPECT_TRUE(host.mailboxes(kPropertiesSet).empty());
    }
    e2e::expectGoldenRuns("ctrlset/hba_option", setCommand({"tracernumber=ABC123"}), "", 255);
}

// --- The variant wording.

TEST(CtrlSet, VariantWordingOfReconstructionAndSpares) {
    // The OEM code changes the wording and not the settings: the ReconRate row becomes TransRate,
    // and "restoreHot SpareOnInsertion" becomes "restoreSpareOnInsertion".
    const std::string scenario = builtInWith("variant", [](json& c) { c["oem"] = 3; });
    const e2e::RunResult r =
        e2e::runOnHost(withJ(setCommand({"reconrate=50", "restorehotspare=on"})), scenario);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(summary(successRows(controllerBlock(r))),
              (std::vector<std::string>{"TransRate=50%", "restoreSpareOnInsertion=ON"}));
    // The range message changes with the label, from Reconstruction to Transformation, and
    // migraterate gets the same wording as reconrate.
    const e2e::RunResult refused = e2e::runOnHost(withJ(setCommand({"migraterate=101"})), scenario);
    EXPECT_EQ(refused.exitCode, 255) << refused.out;
    EXPECT_EQ(summary(failureRows(controllerBlock(refused))),
              std::vector<std::string>{
                  "TransRate=- [Valid range for Transformation rate is from 0 to 100]"});
}

// --- Set-up reads that fail end the command before any attribute.

TEST(CtrlSet, FailedSetUpReadsEndTheCommand) {
    // The processor's own reads are the controller information, the
    // properties, the OEM record and the properties again (the pending
    // record). The information and the OEM record were read by the checks
    // before it, and the properties again are its own first answer, so a read
    // that fails on its every sending ends the command at its first sending.
    struct Case {
        const char* opcode;
        const char* description;
        int exitCode;
    };
    // Each case injects status 12, which is the exit code and also the 0xC in the first two
    // descriptions. The properties read is reported without its status, so there the exit code
    // alone carries it.
    const Case cases[] = {
        {"0x010E8481", "Failed to get controller information (status 0xC).", 12},
        {"0x01010000", "Failed to get controller information (status 0xC).", 12},
        {kPropertiesGet, "CTRL_PROPERTIES_GET failed", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        SimHost host;
        // Set before the host's first run, so the read already fails at the first command it gets.
        host.faults(json::array({{{"opcode", c.opcode}, {"status", 12}}}));
        const e2e::RunResult r = host.run(withJ(setCommand({"rebuildrate=60"})));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const json block = controllerBlock(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
        EXPECT_EQ(block["Command Status"].value("Description", ""), c.description);
        // rebuildrate=60 is a good value, yet it gets no row: the command ended before it was
        // looked at.
        EXPECT_FALSE(block.contains("Response Data"));
        EXPECT_TRUE(host.mailboxes(kPropertiesSet).empty());
    }
}

}  // namespace
