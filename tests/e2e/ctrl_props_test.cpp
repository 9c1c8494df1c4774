// /cx show followed by property words against the simulated host: every word
// in text and with J against golden files, on the built-in host, on a
// controller that announces every optional feature and on one that announces
// none; failed reads, several words in one command, the OEM wording and a
// word without a report.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Schedules and the controller clock stand still at this moment.
const char* const kNow = "2024-06-15 03:04:05";

// Everything that distinguishes one run's host from another's. It stays an aggregate, so a test
// can write {"", faults} or just {}, and the default is the built-in host with a null fault value.
struct Host {
    std::string scenario;  // a scenario path, or "" for the built-in host
    // Null unless a test sets it. The tests that inject failures pass an array of objects, each
    // naming one command and the status it returns.
    json faults = json();  // written to the state folder
};

// Adds the fixed zone and the stopped clock to whatever the test chose, so times and schedules in
// the output are the same on every run and can be compared with golden files.
e2e::FreshHost onHost(const Host& host) {
    return {host.scenario, host.faults, "UTC", e2e::clockStoppedAt(kNow)};
}

// `simDir` is an optional out parameter handed straight to the harness. Only the test that reads
// the transcript passes it, and null is the normal case.
e2e::RunResult runOn(const std::vector<std::string>& args, const Host& host = {},
                     std::string* simDir = nullptr) {
    return e2e::runOnHost(args, onHost(host), simDir);
}

// The built-in host as a scenario, changed by `change`.
std::string builtInHostWith(const std::string& name, const std::function<void(json&)>& change) {
    // `onHost({})` gives the scenario the same zone and stopped clock that the test runs use.
    return e2e::builtInHostWith(name, change, {"/c0", "show", "rebuildrate"}, onHost({}));
}

// The first board with every optional property feature announced and
// settings that reach the less common value words.
const std::string& capableHost() {
    // A function-local static is initialised once, on the first call, so the cases that share this
    // host reuse one path, and a run filtered to other tests never builds it. The returned
    // reference stays valid for the rest of the program. The other host functions below work the
    // same way.
    static const std::string path = builtInHostWith("capable", [](json& doc) {
        json& c = doc["controllers"][0];
        json& caps = c["capabilities"];
        // Each mask holds several bits at once: 0x20002100 is bits 8, 13 and 29. A new optional
        // feature needs its bit here, or its word keeps answering as on the built-in host.
        e2e::addCapabilityBits(caps, "adapterOperations2", 0x20002100);
        e2e::addCapabilityBits(caps, "adapterOperations3", 0x10002028);
        e2e::addCapabilityBits(caps, "adapterOperations4", 0x00000020);
        e2e::addCapabilityBits(caps, "adapterOperations5", 0x10200000);
        e2e::addCapabilityBits(caps, "adapterOperations6", 0x20B3C080);
        e2e::addCapabilityBits(caps, "pdOperations", 0x00010000);
        json& p = c["properties"];
        p["perfTuners"] = {{"mode", 1}};
        // `json::array` forces a list. A brace list made only of pairs that start with a string
        // becomes an object instead, which is how {{"mode", 1}} above turns into {"mode": 1} and
        // how the two inner entries here become objects.
        p["perfTunerValues"] = json::array({{{"maxFlushLines", 8}, {"numOrderIOs", 3}},
                                            {{"maxFlushLines", 4}, {"numOrderIOs", 1}}});
        p["pdDegradedMediaOptions"] = {
            {"detectionType", 2}, {"correctiveAction", true}, {"errorThreshold", 3}};
        // Indexing down to a single key changes that key and leaves its siblings in the group as
        // the built-in host has them.
        p["OnOffProperties2"]["pcieRefClkOverride"] = 1;
        p["OnOffProperties2"]["pciePERSTOverride"] = 5;
        p["disableAutoDetectBackplane"] = 2;
        c["properties2"]["enablePdSpindownAtShutdown"] = 17;
        c["properties2"]["OnOffProperties"]["disableAutoSelectBootDrive"] = true;
        // Assigned as a whole, so members of a previous `autoConfig` that are not listed here are
        // gone. Keep the list complete when changing one value.
        c["autoConfig"] = {{"option", 5}, {"allowedOptions", "0x0065"}, {"seqNum", 7},
                           {"flags", "0x000E"}, {"epdParams", "0x0F31"}};
        c["maintenanceMode"] = 1;
        c["personality"]["requested"] = json::array({"JBOD"});
    });
    return path;
}

// The first board announcing no optional feature at all.
const std::string& bareHost() {
    static const std::string path = builtInHostWith("bare", [](json& doc) {
        json& c = doc["controllers"][0];
        // `word.value()` refers to the element inside the document, so the assignment edits the
        // scenario itself. Every capability word except `raidLevels` becomes zero, whatever its
        // bits are for.
        for (auto& word : c["capabilities"].items())
            if (word.key() != "raidLevels")
                word.value() = "0x00000000";
        // This permission sits under `allowedOps`, outside `capabilities`, so the loop above does
        // not reach it.
        c["allowedOps"]["makeEPD"] = false;
    });
    return path;
}

// The first board with a pack that needs replacing and runs low.
const std::string& wornPackHost() {
    static const std::string path = builtInHostWith("worn", [](json& doc) {
        // Replaces the whole list of conditions of the first pack, so exactly these two apply. The
        // same `wbsupport` word that exits with 0 on the built-in host is expected to exit with
        // 255 here.
        doc["controllers"][0]["energyPacks"][0]["conditions"] =
            json::array({"replacePack", "remainingCapacityLow"});
    });
    return path;
}

// The second board without its energy pack.
const std::string& packlessHost() {
    // Only the controller at index 1 changes, so cases on this host must address /c1 to see a
    // difference. There `wbsupport` goes from exit code 0 with the pack to 34 without it.
    static const std::string path = builtInHostWith(
        "packless", [](json& doc) { doc["controllers"][1].erase("energyPacks"); });
    return path;
}

// The first board with the OEM code 3 wording.
const std::string& oemHost() {
    // Nothing but the OEM number differs from the built-in host, so any difference in the output
    // comes from that number alone.
    static const std::string path =
        builtInHostWith("oem3", [](json& doc) { doc["controllers"][0]["oem"] = 3; });
    return path;
}

// Extraction skips runs of white space, so doubled or trailing spaces never yield an empty
// argument, and an empty string yields an empty list. "securitykey keyid" becomes two separate
// arguments, as a shell would pass them.
std::vector<std::string> split(const std::string& words) {
    std::istringstream in(words);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Gives the first controller's block of a JSON run. When the output has no such block the result
// is an empty object rather than null, because `value()` throws on null: callers then fail on
// their own expectations instead of ending in an exception.
json blockOf(const e2e::RunResult& r) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    // `contains` returns false on a null document, so this check also covers output that left
    // `doc` unfilled.
    if (!doc.contains("Controllers") || doc["Controllers"].empty())
        return json::object();
    return doc["Controllers"][0];
}

// One row of the table below. {"keyid_c1", "/c1", "securitykey keyid", 0, 50} runs "/c1 show
// securitykey keyid" on the built-in host, compares with ctrl_props/keyid_c1.txt and expects exit
// code 50. `golden` must be unique, since two rows with the same name would share one file; a
// suffix tells apart rows that use the same word.
struct GoldenCase {
    const char* golden;  // file under ctrl_props/
    const char* ctrl;    // "/c0" or "/c1"
    const char* words;   // the words after show
    // These numbers are resolved by the switch in `hostPath`, so a new host needs an entry in both
    // places.
    int host;            // 0 built-in, 1 every feature, 2 OEM wording, 3 no feature,
                         // 4 a worn energy pack, 5 the second board without its pack
    int exitCode;        // of both runs
};

// One case per word (a word of several spellings once per spelling where the
// spelling is all that differs is not repeated), on the host whose answer
// shows its branch.
const GoldenCase kGolden[] = {
    // Rates, counts and intervals.
    {"rebuildrate", "/c0", "rebuildrate", 0, 0},
    {"abortcconerror", "/c0", "abortcconerror", 0, 0},
    {"eccbucketsize", "/c0", "eccbucketsize", 0, 0},
    {"spinupdelay", "/c0", "spinupdelay", 0, 0},
    {"prrate", "/c0", "prrate", 0, 0},
    {"bgirate", "/c0", "bgirate", 0, 0},
    {"sgpioforce", "/c0", "sgpioforce", 0, 0},
    {"reconrate", "/c0", "reconrate", 0, 0},
    {"migraterate", "/c0", "migraterate", 0, 0},
    {"autorebuild", "/c0", "autorebuild", 0, 0},
    {"usefdeonlyencrypt", "/c0", "usefdeonlyencrypt", 0, 0},
    {"eccbucketleakrate", "/c0", "eccbucketleakrate", 0, 0},
    {"bootwithpinnedcache", "/c0", "bootwithpinnedcache", 0, 0},
    {"spinupdrivecount", "/c0", "spinupdrivecount", 0, 0},
    {"smartpollinterval", "/c0", "smartpollinterval", 0, 0},
    {"ocr", "/c0", "ocr", 0, 0},
    {"cachebypass", "/c0", "cachebypass", 0, 0},
    {"prcorrectunconfiguredareas", "/c0", "prcorrectunconfiguredareas", 0, 0},
    {"ncq", "/c0", "ncq", 0, 0},
    {"maintainpdfailhistory", "/c0", "maintainpdfailhistory", 0, 0},
    {"restorehotspare", "/c0", "restorehotspare", 0, 0},
    {"batterywarning", "/c0", "batterywarning", 0, 0},
    {"cacheflushint", "/c0", "cacheflushint", 0, 0},
    {"coercion", "/c0", "coercion", 0, 0},
    {"activityforlocate", "/c0", "activityforlocate", 0, 0},
    {"largeiosupport", "/c0", "largeiosupport", 0, 0},
    {"directpdmapping", "/c0", "directpdmapping", 0, 0},
    {"keyid", "/c0", "securitykey keyid", 0, 50},
    {"keyid_c1", "/c1", "securitykey keyid", 0, 50},
    {"keyid_bare", "/c0", "securitykey keyid", 3, 255},
    {"eghs", "/c0", "eghs", 0, 0},
    {"copyback", "/c0", "copyback", 0, 0},
    {"jbod", "/c0", "jbod", 0, 0},
    {"jbod_c1", "/c1", "jbod", 0, 0},
    {"jbod_bare", "/c0", "jbod", 3, 1},
    {"pi", "/c0", "pi", 0, 0},
    {"pi_c1", "/c1", "pi", 0, 1},
    {"pi_bare", "/c0", "pi", 3, 1},
    {"unmap_bare", "/c0", "unmap", 3, 1},
    {"eghs_bare", "/c0", "eghs", 3, 1},
    {"unmap", "/c0", "unmap", 0, 0},
    {"largeqd", "/c0", "largeqd", 0, 0},
    {"largeqd_bare", "/c0", "largeqd", 3, 1},
    {"largeqd_capable", "/c0", "largeqd", 1, 0},
    {"dpm", "/c0", "dpm", 0, 1},
    {"dpm_capable", "/c0", "dpm", 1, 0},
    {"perfmode", "/c0", "perfmode", 0, 1},
    {"perfmode_capable", "/c0", "perfmode", 1, 0},
    {"maintenance", "/c0", "maintenance", 0, 1},
    {"maintenance_capable", "/c0", "maintenance", 1, 0},
    // Write back, boot drive, BIOS and schedules.
    {"wbsupport", "/c0", "wbsupport", 0, 0},
    {"wbsupport_worn_pack", "/c0", "wbsupport", 4, 255},
    {"wbsupport_c1", "/c1", "wbsupport", 0, 0},
    {"wbsupport_c1_no_pack", "/c1", "wbsupport", 5, 34},
    {"bootdrive", "/c0", "bootdrive", 0, 0},
    {"bootdrive_c1", "/c1", "bootdrive", 0, 0},
    {"bios", "/c0", "bios", 0, 0},
    {"patrolread", "/c0", "patrolread", 0, 0},
    {"pr_c1", "/c1", "pr", 0, 0},
    {"cc", "/c0", "cc", 0, 0},
    {"consistencycheck_c1", "/c1", "consistencycheck", 0, 0},
    // The second group.
    {"personality", "/c0", "personality", 0, 0},
    {"personality_capable", "/c0", "personality", 1, 0},
    {"personality_c1", "/c1", "personality", 0, 1},
    {"personality_bare", "/c0", "personality", 3, 1},
    {"iov", "/c0", "iov", 0, 0},
    {"immediateio", "/c0", "immediateio", 0, 1},
    {"immediateio_capable", "/c0", "immediateio", 1, 0},
    {"driveactivityled", "/c0", "driveactivityled", 0, 1},
    {"driveactivityled_capable", "/c0", "driveactivityled", 1, 0},
    {"sesmonitoring", "/c0", "sesmonitoring", 0, 0},
    {"sesmonitoring_c1", "/c1", "sesmonitoring", 0, 1},
    {"failpdonsmarterror", "/c0", "failpdonsmarterror", 0, 0},
    {"jbodwritecache", "/c0", "jbodwritecache", 0, 0},
    {"jbodwritecache_c1", "/c1", "jbodwritecache", 0, 1},
    {"pdfaileventoptions", "/c0", "pdfaileventoptions", 0, 1},
    {"pdfaileventoptions_capable", "/c0", "pdfaileventoptions", 1, 0},
    {"badblocks", "/c0", "badblocks", 0, 0},
    {"time", "/c0", "time", 0, 0},
    {"autoconfig", "/c0", "autoconfig", 0, 0},
    {"autopdcache_capable", "/c0", "autopdcache", 1, 0},
    {"alarm", "/c0", "alarm", 0, 0},
    {"backplane", "/c0", "backplane", 0, 0},
    {"backplane_capable", "/c0", "backplane", 1, 0},
    {"foreignautoimport", "/c0", "foreignautoimport", 0, 0},
    {"perfmodevalues", "/c0", "perfmodevalues", 0, 1},
    {"perfmodevalues_capable", "/c0", "perfmodevalues", 1, 0},
    {"pci", "/c0", "pci", 0, 0},
    {"ccrate", "/c0", "ccrate", 0, 0},
    {"powermonitoringinfo", "/c0", "powermonitoringinfo", 0, 0},
    {"powermonitoringinfo_c1", "/c1", "powermonitoringinfo", 0, 34},
    {"ldlimit", "/c0", "ldlimit", 0, 1},
    {"ldlimit_capable", "/c0", "ldlimit", 1, 0},
    {"sbr", "/c0", "sbr", 0, 0},
    {"flushwriteverify", "/c0", "flushwriteverify", 0, 0},
    {"flushwriteverify_c1", "/c1", "flushwriteverify", 0, 1},
    {"sesmultipathcfg", "/c0", "sesmultipathcfg", 0, 1},
    {"sesmultipathcfg_capable", "/c0", "sesmultipathcfg", 1, 0},
    {"deviceorderbyfirmware", "/c0", "deviceorderbyfirmware", 0, 1},
    {"deviceorderbyfirmware_capable", "/c0", "deviceorderbyfirmware", 1, 0},
    {"jbodhostledmgmt", "/c0", "jbodhostledmgmt", 0, 1},
    {"jbodhostledmgmt_capable", "/c0", "jbodhostledmgmt", 1, 0},
    {"parityreadcachebypass", "/c0", "parityreadcachebypass", 0, 1},
    {"parityreadcachebypass_capable", "/c0", "parityreadcachebypass", 1, 0},
    {"temperature", "/c0", "temperature", 0, 0},
    {"temperature_c1", "/c1", "temperature", 0, 0},
    {"temperature_bare", "/c0", "temperature", 3, 255},
    {"overrideslowarraythresholds", "/c0", "overrideslowarraythresholds", 0, 1},
    {"overrideslowarraythresholds_capable", "/c0", "overrideslowarraythresholds", 1, 0},
    {"refclk", "/c0", "refclk", 0, 1},
    {"refclk_capable", "/c0", "refclk", 1, 0},
    {"perst", "/c0", "perst", 0, 1},
    {"perst_capable", "/c0", "perst", 1, 0},
    {"capturesodpllogs", "/c0", "capturesodpllogs", 0, 1},
    {"capturesodpllogs_capable", "/c0", "capturesodpllogs", 1, 0},
    {"pdspindownatshutdown", "/c0", "pdspindownatshutdown", 0, 1},
    {"pdspindownatshutdown_capable", "/c0", "pdspindownatshutdown", 1, 0},
    {"inactivityprint", "/c0", "inactivityprint", 0, 1},
    {"inactivityprint_capable", "/c0", "inactivityprint", 1, 0},
    {"nvmethermalpollinterval", "/c0", "nvmethermalpollinterval", 0, 0},
    {"nvmethermalpollinterval_c1", "/c1", "nvmethermalpollinterval", 0, 255},
    {"autoselectbootdrive", "/c0", "autoselectbootdrive", 0, 0},
    {"autoselectbootdrive_capable", "/c0", "autoselectbootdrive", 1, 0},
    {"autoselectbootdrive_c1", "/c1", "autoselectbootdrive", 0, 255},
    // Several words in one command; the OEM wording with its legend.
    {"several", "/c0", "rebuildrate perfmode copyback temperature ccrate", 0, 1},
    {"oem_legend", "/c0", "reconrate pr restorehotspare bootdrive", 2, 0},
};

// Builds a host only when a row first asks for it, through the statics above.
std::string hostPath(int host) {
    switch (host) {
        case 1:
            return capableHost();
        case 2:
            return oemHost();
        case 3:
            return bareHost();
        case 4:
            return wornPackHost();
        case 5:
            return packlessHost();
    }
    // Host 0 ends here, and so does any number without a case: a mistyped host in the table
    // silently runs on the built-in one and shows up only as a golden mismatch.
    return "";
}

TEST(CtrlProps, EveryWordAnswersAsItsGoldenFileInTextAndJson) {
    for (const GoldenCase& c : kGolden) {
        // All rows run inside one test, so the trace is what names the failing row in the report.
        SCOPED_TRACE(c.golden);
        std::vector<std::string> args = {c.ctrl, "show"};
        // Each word must be its own argument. Pushing `c.words` whole would pass "securitykey
        // keyid" as a single argument.
        for (const std::string& w : split(c.words))
            args.push_back(w);
        // The arguments carry no J. One call covers both output forms, and both must end with the
        // same exit code.
        e2e::expectGoldenPair(std::string("ctrl_props/") + c.golden + ".txt", args,
                              onHost({hostPath(c.host)}), c.exitCode);
    }
}

// A read that the firmware refuses: the property's failure row with the
// whole status (a library status whose low byte is 0 included), status
// Failure, an exit code that is not 0.
TEST(CtrlProps, AFailedReadGivesTheFailureRowAndFailsTheCommand) {
    // One refused command and the failure row it must lead to.
    struct Case {
        const char* words;
        // A single fault object, wrapped in an array when the run starts. Most rows pick the
        // command by opcode, the `pci` row by command type and number. The status may be written
        // as a number or as a hex string.
        json fault;
        const char* name;     // "Ctrl_Prop" of the failure row
        const char* errMsg;
        long errCd;
    };
    // Several rows refuse the same opcode on purpose. `rebuildrate`, `ccrate` and `sesmonitoring`
    // all fail on 0x01020100, yet each expects its own name and message, so the wording has to
    // follow the word and not the command. `bios` and `bootdrive` do the same with 0x010C0100.
    const Case cases[] = {
        {"rebuildrate", {{"opcode", "0x01020100"}, {"status", "0x8100"}}, "Rebuildrate", "getRebuildRate failed", 0x8100},
        {"ccrate", {{"opcode", "0x01020100"}, {"status", 3}}, "CC Rate", "get CC Rate failed", 3},
        {"sesmonitoring", {{"opcode", "0x01020100"}, {"status", 3}}, "SesMonitoring", "get SesMonitoring failed", 3},
        {"directpdmapping", {{"opcode", "0x010E0201"}, {"status", 3}}, "Directpdmapping", "Failed to get data on Controller", 3},
        {"time", {{"opcode", "0x01080101"}, {"status", 3}}, "Time", "CTRL_TIME_GET failed", 3},
        {"personality", {{"opcode", "0x011C0100"}, {"status", 3}}, "Current Personality", "getPersonality failed", 3},
        {"autoconfig", {{"opcode", "0x04070100"}, {"call", 2}, {"status", 3}}, "AutoConfig", "getautoPDcache failed", 3},
        {"iov", {{"opcode", "0x01190200"}, {"status", 3}}, "IOV support Reset NowEx", "getIOVPrivateInfo failed", 3},
        {"badblocks", {{"opcode", "0x010F0600"}, {"status", 3}}, "Bad Block Count", "BadBlockCount failed", 3},
        {"powermonitoringinfo", {{"opcode", "0x01170300"}, {"status", 3}}, "PowerMonitoring", "Failed to get power information on Controller", 3},
        {"sbr", {{"opcode", "0x010EE100"}, {"status", 3}}, "SBR", "Failed to get data on Controller", 3},
        {"alarm", {{"opcode", "0x01030100"}, {"status", 3}}, "Alarm", "getalarmState failed", 3},
        {"pci", {{"cmdType", 1}, {"cmd", 11}, {"status", "0x8100"}}, "PCI", "getpciinfo failed", 0x8100},
        {"bios", {{"opcode", "0x010C0100"}, {"status", 3}}, "Basic Input/Output System (BIOS)", "Bios failed", 3},
        {"bootdrive", {{"opcode", "0x010C0100"}, {"status", 3}}, "BootDrive", "No Boot Drive", 3},
        {"pr", {{"opcode", "0x01070200"}, {"status", 3}}, "PR Next Start time", "getPatrolReadSchedStartTime failed", 3},
        {"cc", {{"opcode", "0x01140200"}, {"status", 3}}, "CC Operation Mode", "getCcSchedMode failed", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        std::vector<std::string> args = {"/c0", "show"};
        for (const std::string& w : split(c.words))
            args.push_back(w);
        args.push_back("J");
        const e2e::RunResult r = runOn(args, {"", json::array({c.fault})});
        const json block = blockOf(r);
        // The empty-object default lets the lookups below run when the block has no status, so the
        // test reports a mismatch instead of throwing.
        const json status = block.value("Command Status", json::object());
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        // Checked apart from the status text because 0x8100 is 33024, a multiple of 256. Where
        // exit codes keep only the low byte, returning that status directly would look like
        // success.
        EXPECT_NE(r.exitCode, 0);
        // Without this flag the test would pass when no row carries the expected name, because the
        // loop body would then check nothing.
        bool found = false;
        for (const json& row : status.value("Detailed Status", json::array())) {
            // The "" default makes `value()` return a std::string, so this compares text and not
            // pointers.
            if (row.value("Ctrl_Prop", "") != c.name)
                continue;
            found = true;
            EXPECT_EQ(row.value("Status", ""), "Failed");
            EXPECT_EQ(row.value("ErrMsg", ""), c.errMsg);
            // The 0L default sets the type that is read, and a missing `ErrCd` reads as 0, which
            // matches no row since the expected codes are 3 and 0x8100.
            EXPECT_EQ(row.value("ErrCd", 0L), c.errCd);
        }
        EXPECT_TRUE(found) << r.out;
    }
}

// A failed energy-pack read: write back is not possible now, for that reason.
TEST(CtrlProps, WriteBackCheckReportsAFailedEnergyPackRead) {
    // In the nested braces the outermost pair is the list for `json::array`, the next is the one
    // fault object, and the innermost are its key and value pairs.
    const e2e::RunResult r =
        runOn({"/c0", "show", "wbsupport", "J"},
              {"", json::array({{{"opcode", "0x05010000"}, {"status", 3}}})});
    const json status = blockOf(r).value("Command Status", json::object());
    EXPECT_EQ(status.value("Description", ""), "Write Back is not possible now");
    // This has to be an ASSERT. `status` is const, and indexing a const json value with an absent
    // key or position is undefined, so the test must stop before the next line when the row is
    // missing.
    ASSERT_EQ(status.value("Detailed Status", json::array()).size(), 1u) << r.out;
    const json row = status["Detailed Status"][0];
    EXPECT_EQ(row.value("Ctrl_Prop", ""), "WBSUPPORT");
    // The injected status 3 must arrive unchanged in the row.
    EXPECT_EQ(row.value("ErrCd", 0L), 3);
    EXPECT_NE(r.exitCode, 0);
}

// A property word that reaches the processor without a report prints the
// command's one result at once; the words after it print nothing more.
TEST(CtrlProps, AWordWithoutAReportEndsTheOutput) {
    // The empty string stands for the text run.
    for (const char* mode : {"", "J"}) {
        // `sasadd` is the word without a report. It sits between two words that have one, so the
        // test sees what happens to a result gathered before it and to a word that follows it.
        std::vector<std::string> args = {"/c0", "show", "rebuildrate", "sasadd", "bgirate"};
        // An empty mode must not be pushed, because it would reach the program as a real, empty
        // argument.
        if (*mode)
            args.push_back(mode);
        const e2e::RunResult r = runOn(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 255);
        if (*mode) {
            const json status = blockOf(r).value("Command Status", json::object());
            EXPECT_EQ(status.value("Description", ""), "Un-supported command");
            // In JSON the row of `rebuildrate` is absent as well, although that word came first.
            EXPECT_FALSE(blockOf(r).contains("Response Data"));
        } else {
            EXPECT_NE(r.out.find("Un-supported command"), std::string::npos);
            // The text run checks only the later word. Nothing is asserted here about the
            // `rebuildrate` output that precedes the message.
            EXPECT_EQ(r.out.find("BGI Rate"), std::string::npos);
        }
    }
}

// The SBR record goes out inside the envelope, with the rows reported
// before it and the failure of an earlier word.
TEST(CtrlProps, TheSbrRecordKeepsEarlierRowsAndFailures) {
    // The three words play different parts on the built-in host: `rebuildrate` succeeds and leaves
    // a row, `perfmode` fails there with exit code 1 as in the golden table, and `sbr` then prints
    // its record.
    const e2e::RunResult r = runOn({"/c0", "show", "rebuildrate", "perfmode", "sbr", "J"});
    const json block = blockOf(r);
    const json status = block.value("Command Status", json::object());
    EXPECT_EQ(status.value("Status", ""), "Failure");
    // The description comes from the last word even though the overall status is the failure of an
    // earlier one.
    EXPECT_EQ(status.value("Description", ""), "SBR");
    // The single entry is the failure of `perfmode`; the successful words add none.
    EXPECT_EQ(status.value("Detailed Status", json::array()).size(), 1u);
    const json data = block.value("Response Data", json::object());
    // The single row is the one from `rebuildrate`.
    EXPECT_EQ(data.value("Controller Properties", json::array()).size(), 1u);
    // The record is one string of 768 characters, 256 times 3. A missing record reads as "" and
    // fails with length 0. The unsigned literal keeps the comparison with `size()` free of mixed
    // signs.
    EXPECT_EQ(data.value("SBR", "").size(), 256u * 3);
    // The success of `sbr` does not reset the code left by `perfmode`.
    EXPECT_EQ(r.exitCode, 1);
}

// What each word sends: the properties answer from one read of the
// controller's property records.
TEST(CtrlProps, SimplePropertiesReadTheControllerPropertiesOnce) {
    std::string dir;
    // The output is ignored on purpose: only the commands recorded in the directory returned
    // through `dir` matter.
    runOn({"/c0", "show", "rebuildrate", "bgirate", "ccrate", "ncq", "J"}, {}, &dir);
    int reads = 0;
    for (const json& j : e2e::transcript(dir)) {
        // Counts a command only when both the opcode and the first two mailbox digits match, so
        // the same opcode with another leading byte is left out. Entries without these keys read
        // as "", and `substr(0, 2)` is valid on an empty string, so they are skipped without an
        // exception.
        if (j.value("opcode", "") == "0x01020100" && j.value("mbox", "").substr(0, 2) == "00")
            ++reads;
    }
    // Four words share one read. A word that fetched the records for itself would raise the count,
    // and 0 would mean that the answers came without any read.
    EXPECT_EQ(reads, 1);
}

}  // namespace
