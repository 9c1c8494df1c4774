// /cx set patrolread ..., /cx set cc ... and the BIOS, data protection, I/O,
// SES, JBOD cache, maintenance and drive-failure options against the
// simulated host at a stopped clock: every setting with a valid value, its
// limits and a refused value, in text and with J against golden files, then
// the show that reflects it and the state the simulator keeps; refusals
// leave the state as it was and end the run with a failure.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// The built-in first board runs patrol read weekly from 2024-03-16 03:00 and
// checks weekly from 2024-03-17 01:00; its virtual drives 0 and 1 have the
// target ids 0 and 1.
const char* const kNow = "2024-06-15 03:04:05";

const char* const kPrSet = "0x01070300";
const char* const kCcSet = "0x01140300";
const char* const kPropsSet = "0x01020200";
const char* const kBiosSet = "0x010C0200";
const char* const kMaintenanceSet = "0x011B0100";

std::string builtInHostWith(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::builtInHostWith(name, change, {"/c0", "show", "patrolread"},
                                {"", json(), "UTC", e2e::clockStoppedAt(kNow)});
}

enum Host { kBuiltIn, kCapable, kBare, kCcDisabled, kExtended };

// The scenario of each host kind ("" for the built-in host).
std::string scenarioOf(Host host) {
    // The first board also announcing immediate I/O, the drive activity LED
    // setting, the maintenance mode and the drive-failure event options.
    static const std::string capable = builtInHostWith("capable", [](json& doc) {
        json& caps = doc["controllers"][0]["capabilities"];
        e2e::addCapabilityBits(caps, "adapterOperations2", 0x20000000);
        e2e::addCapabilityBits(caps, "adapterOperations3", 0x00002008);
        e2e::addCapabilityBits(caps, "pdOperations", 0x00010000);
    });
    // The first board announcing no optional feature at all.
    static const std::string bare = builtInHostWith("bare", [](json& doc) {
        for (auto& word : doc["controllers"][0]["capabilities"].items())
            if (word.key() != "raidLevels")
                word.value() = "0x00000000";
    });
    static const std::string ccDisabled = builtInHostWith("ccdisabled", [](json& doc) {
        doc["controllers"][0]["consistencyCheck"]["mode"] = "disabled";
    });
    // The first board with the extended virtual-drive count: the schedule
    // records in their extended form.
    static const std::string extended = builtInHostWith("extended", [](json& doc) {
        e2e::addCapabilityBits(doc["controllers"][0]["capabilities"], "adapterOperations3",
                               0x00000020);
    });
    switch (host) {
        case kCapable:
            return capable;
        case kBare:
            return bare;
        case kCcDisabled:
            return ccDisabled;
        case kExtended:
            return extended;
        default:
            return "";
    }
}

std::vector<std::string> words(const std::string& text) {
    return e2e::commandWords(text);
}

std::vector<std::string> onC0(const std::string& command) {
    std::vector<std::string> args = {"/c0"};
    for (const std::string& w : words(command))
        args.push_back(w);
    return args;
}

// The "Controller Properties" rows of a J run, label to value.
std::map<std::string, std::string> shownProperties(const e2e::RunResult& r) {
    std::map<std::string, std::string> out;
    const json block = e2e::controllerBlock(r);
    if (!block.contains("Response Data"))
        return out;
    for (const json& row : block["Response Data"].value("Controller Properties", json::array()))
        out[row.value("Ctrl_Prop", "")] = row.value("Value", "");
    return out;
}

json controllerState(const e2e::SimHost& host) {
    return host.state()["controllers"][0];
}

// A byte of the BIOS record the controller keeps after a write.
int biosByte(const json& ctrl, size_t offset) {
    const std::string hex = ctrl["records"]["KX_BIOS_DATA"].get<std::string>();
    return std::stoi(hex.substr(offset * 2, 2), nullptr, 16);
}

using Check = std::function<void(const json& before, const json& after)>;

Check unchanged(std::vector<std::string> members) {
    return [members](const json& before, const json& after) {
        for (const std::string& m : members)
            EXPECT_EQ(before.value(m, json()), after.value(m, json())) << m;
    };
}

// One setting: the command after /c0, the run's exit code, then the show
// word and one row of it that must read `shown`, and what the simulator keeps.
struct SetCase {
    const char* golden;  // ctrlsched/<golden>.txt, text then J
    const char* command;
    Host host;
    int exitCode;
    const char* show;
    const char* label;
    const char* shown;
    Check kept;
};

void runCase(const SetCase& c) {
    SCOPED_TRACE(c.golden);
    std::string goldenText;
    for (bool j : {false, true}) {
        e2e::SimHost host(scenarioOf(c.host));
        // The first run makes the state the change is judged against (a
        // show of an option the board lacks ends with 1, and still makes it).
        const e2e::RunResult first = host.run({"/c0", "show", c.show}, kNow);
        ASSERT_TRUE(first.exitCode == 0 || first.exitCode == 1) << first.exitCode << "\n" << first.err;
        ASSERT_TRUE(std::ifstream(host.dir() + "/state.json").good()) << "no state made\n" << first.err;
        const json before = controllerState(host);
        std::vector<std::string> args = onC0(c.command);
        if (j)
            args.push_back("J");
        const e2e::RunResult r = host.run(args, kNow);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        goldenText += (j ? "\n==== J ====\n" : "") + e2e::hostIndependentPayload(r.out);
        if (!j)
            continue;
        json doc;
        EXPECT_ONE_JSON(r, doc);
        const e2e::RunResult shown = host.run({"/c0", "show", c.show, "J"}, kNow);
        EXPECT_XML_OK(shown);
        if (c.label) {
            EXPECT_EQ(shownProperties(shown)[c.label], c.shown) << shown.out;
        }
        c.kept(before, controllerState(host));
    }
    EXPECT_GOLDEN(std::string("ctrlsched/") + c.golden + ".txt", goldenText);
}

// --- Patrol read

const SetCase kPatrolRead[] = {
    {"pr_off", "set patrolread=off", kBuiltIn, 0, "patrolread", "PR Mode", "Disable",
     [](const json&, const json& a) { EXPECT_EQ(a["patrolRead"]["mode"], "disabled"); }},
    {"pr_manual", "set patrolread=on mode=manual", kBuiltIn, 0, "patrolread", "PR Mode", "Manual",
     [](const json&, const json& a) { EXPECT_EQ(a["patrolRead"]["mode"], "manual"); }},
    // The next start the schedule holds is the one typed; the interval is
    // the delay in hours.
    {"pr_auto_start_delay", "set patrolread=on mode=AUTO starttime=2024/7/1 10 delay=48", kBuiltIn,
     0, "patrolread", "PR Next Start time", "07/01/2024, 10:00:00",
     [](const json&, const json& a) {
         EXPECT_EQ(a["patrolRead"]["mode"], "auto");
         EXPECT_EQ(a["patrolRead"]["nextStart"], "2024-07-01 10:00:00");
         EXPECT_EQ(a["patrolRead"]["interval"], 172800);
     }},
    {"pr_delay_0", "set patrolread delay=0", kBuiltIn, 0, "patrolread", "PR Execution Delay",
     "Continuous",
     [](const json&, const json& a) { EXPECT_EQ(a["patrolRead"]["interval"], 4294967295u); }},
    {"pr_delay_65535", "set patrolread delay=65535", kBuiltIn, 0, "patrolread",
     "PR Execution Delay", "65535 hours",
     [](const json&, const json& a) { EXPECT_EQ(a["patrolRead"]["interval"], 65535ull * 3600); }},
    {"pr_delay_65536", "set patrolread delay=65536", kBuiltIn, 255, "patrolread",
     "PR Execution Delay", "168 hours", unchanged({"patrolRead"})},
    {"pr_maxpd_240", "set patrolread maxconcurrentpd=240", kBuiltIn, 0, "patrolread",
     "PR MaxConcurrentPd", "240",
     [](const json&, const json& a) { EXPECT_EQ(a["patrolRead"]["maxConcurrentDrives"], 240); }},
    {"pr_maxpd_0", "set patrolread maxconcurrentpd=0", kBuiltIn, 255, "patrolread",
     "PR MaxConcurrentPd", "4", unchanged({"patrolRead"})},
    {"pr_maxpd_241", "set patrolread maxconcurrentpd=241", kBuiltIn, 255, "patrolread",
     "PR MaxConcurrentPd", "4", unchanged({"patrolRead"})},
    // SSD patrol read is switched on in the properties first.
    {"pr_ssd_on", "set patrolread includessds=on", kBuiltIn, 0, "patrolread", "PR on SSD",
     "Enabled",
     [](const json&, const json& a) {
         EXPECT_EQ(a["patrolRead"]["includeSsd"], true);
         EXPECT_EQ(a["properties"]["OnOffProperties"]["SSDPatrolReadEnabled"], true);
     }},
    {"pr_ssd_onlymixed", "set patrolread includessds=onlymixed", kBuiltIn, 0, "patrolread",
     "PR on SSD", "OnlyMixed",
     [](const json&, const json& a) {
         EXPECT_EQ(a["patrolRead"]["includeSsd"], false);
         EXPECT_EQ(a["properties"]["OnOffProperties"]["SSDPatrolReadEnabled"], true);
     }},
    // A controller that does not take SSD patrol read.
    {"pr_ssd_on_bare", "set patrolread includessds=on", kBare, 255, "patrolread", "PR on SSD",
     "Disabled", unchanged({"patrolRead", "properties"})},
    {"pr_uncfgareas_off", "set patrolread uncfgareas=off", kBuiltIn, 0,
     "prcorrectunconfiguredareas", nullptr, nullptr,
     [](const json&, const json& a) {
         EXPECT_EQ(a["properties"]["OnOffProperties"]["prCorrectUnconfiguredAreas"], false);
     }},
    // Both a pending change and the SSD switch reach the controller in the commit.
    {"pr_uncfgareas_ssd_off", "set patrolread uncfgareas=off includessds=off", kBuiltIn, 0,
     "patrolread", "PR on SSD", "Disabled",
     [](const json&, const json& a) {
         EXPECT_EQ(a["properties"]["OnOffProperties"]["prCorrectUnconfiguredAreas"], false);
         EXPECT_EQ(a["properties"]["OnOffProperties"]["SSDPatrolReadEnabled"], false);
     }},
    {"pr_exclude_none", "set patrolread excludevd=none", kBuiltIn, 0, "patrolread",
     "PR Excluded VDs", "None",
     [](const json&, const json& a) {
         EXPECT_EQ(a["patrolRead"]["excludedVirtualDrives"], json::array());
     }},
    // 7 is no virtual drive; drive 1 is still excluded.
    // One number that names no drive is refused, and the drive beside it
    // is not excluded either.
    {"pr_exclude_1_7", "set patrolread excludevd=1,7", kBuiltIn, 255, "patrolread",
     "PR Excluded VDs", "None", unchanged({"patrolRead"})},
    {"pr_exclude_extended", "set patrolread excludevd=0-1", kExtended, 0, "patrolread",
     "PR Excluded VDs", "0,1",
     [](const json&, const json& a) {
         EXPECT_EQ(a["patrolRead"]["excludedVirtualDrives"], json::array({0, 1}));
     }},
    // Not "none" in lower case: no list is written and no row is made.
    {"pr_exclude_None", "set patrolread excludevd=None", kBuiltIn, 0, "patrolread",
     "PR Excluded VDs", "None", unchanged({"patrolRead"})},
};

TEST(CtrlSetSched, PatrolReadSettings) {
    for (const SetCase& c : kPatrolRead)
        runCase(c);
}

// Start times as the calendar allows them, and past the 32-bit firmware
// time; nothing that is refused is sent.
TEST(CtrlSetSched, PatrolReadStartTimes) {
    struct Case {
        const char* typed;
        const char* stored;  // the next start afterwards; null: refused, unchanged
        const char* message;
        int errCd;
    };
    const Case cases[] = {
        {"2024/02/29 10", nullptr, "setPrStartTime failed", 3},  // past, on an automatic schedule
        {"2028/02/29 10", "2028-02-29 10:00:00", nullptr, 0},
        {"2100/02/29 00", "2100-03-01 00:00:00", nullptr, 0},  // divisible by 4 is enough
        {"2023/02/29 10", nullptr, "Invalid Time", -1},
        {"2024/04/31 10", nullptr, "Invalid Time", -1},
        {"2024/13/01 10", nullptr, "Invalid Time", -1},
        {"2024/12/01 24", nullptr, "Invalid Time", -1},
        {"1999/12/31 23", nullptr, "Invalid Time", -1},
        {"2137/01/01 00", nullptr, "StartTime exceeds the limit", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        e2e::SimHost host;
        host.run({"/c0", "show", "patrolread"}, kNow);
        const json before = controllerState(host);
        const e2e::RunResult r =
            host.run(onC0(std::string("set patrolread starttime=") + c.typed + " J"), kNow);
        const json block = e2e::controllerBlock(r);
        const json after = controllerState(host);
        if (c.stored) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(after["patrolRead"]["nextStart"], c.stored);
            continue;
        }
        EXPECT_NE(r.exitCode, 0);
        ASSERT_TRUE(block["Command Status"].contains("Detailed Status")) << r.out;
        const json row = block["Command Status"]["Detailed Status"][0];
        EXPECT_EQ(row["Ctrl_Prop"], "PR Starttime");
        EXPECT_EQ(row["ErrMsg"], c.message);
        EXPECT_EQ(row["ErrCd"], c.errCd < 0 ? 255 : c.errCd);
        EXPECT_EQ(after["patrolRead"], before["patrolRead"]);
        if (c.errCd < 0) {
            EXPECT_TRUE(host.mailboxes(kPrSet).empty());
        }
    }
}

// Every sub-option of one command is applied, all in one write.
TEST(CtrlSetSched, APatrolReadCommandAppliesEverySubOption) {
    e2e::SimHost host;
    const e2e::RunResult r =
        host.run(onC0("set patrolread=on mode=manual starttime=2024/07/01 10 delay=48 "
                      "maxconcurrentpd=8 excludevd=1"),
                 kNow);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(host.mailboxes(kPrSet).size(), 1u);
    const json pr = controllerState(host)["patrolRead"];
    EXPECT_EQ(pr["mode"], "manual");
    EXPECT_EQ(pr["nextStart"], "2024-07-01 10:00:00");
    EXPECT_EQ(pr["interval"], 172800);
    EXPECT_EQ(pr["maxConcurrentDrives"], 8);
    EXPECT_EQ(pr["excludedVirtualDrives"], json::array({1}));
    const auto shown = shownProperties(host.run({"/c0", "show", "patrolread", "J"}, kNow));
    EXPECT_EQ(shown.at("PR Mode"), "Manual");
    EXPECT_EQ(shown.at("PR Next Start time"), "07/01/2024, 10:00:00");
}

// The value of the first member named `key` anywhere in a document.
json findMember(const json& doc, const std::string& key) {
    if (doc.is_object()) {
        if (doc.contains(key))
            return doc[key];
        for (const auto& item : doc.items()) {
            const json found = findMember(item.value(), key);
            if (!found.is_null())
                return found;
        }
    } else if (doc.is_array()) {
        for (const json& item : doc) {
            const json found = findMember(item, key);
            if (!found.is_null())
                return found;
        }
    }
    return json();
}

// The controller report's scheduled tasks show the next starts and the
// intervals the two commands set.
TEST(CtrlSetSched, TheControllerReportShowsTheNewSchedules) {
    e2e::SimHost host;
    EXPECT_EQ(host.run(onC0("set patrolread starttime=2024/07/01 10 delay=48"), kNow).exitCode, 0);
    EXPECT_EQ(host.run(onC0("set cc starttime=2024/06/20 23 delay=24"), kNow).exitCode, 0);
    const e2e::RunResult r = host.run({"/c0", "show", "all", "J"}, kNow);
    EXPECT_XML_OK(r);
    const json block = e2e::controllerBlock(r);
    EXPECT_EQ(findMember(block, "Next Patrol Read launch"), "07/01/2024, 10:00:00");
    EXPECT_EQ(findMember(block, "Patrol Read Reoccurrence"), "48 hrs");
    EXPECT_EQ(findMember(block, "Next Consistency check launch"), "06/20/2024, 23:00:00");
    EXPECT_EQ(findMember(block, "Consistency Check Reoccurrence"), "24 hrs");
}

// --- Consistency check

const SetCase kConsistencyCheck[] = {
    {"cc_conc", "set cc=conc", kBuiltIn, 0, "cc", "CC Operation Mode", "Concurrent",
     [](const json&, const json& a) {
         EXPECT_EQ(a["consistencyCheck"]["mode"], "concurrent");
         EXPECT_EQ(a["consistencyCheck"]["maxConcurrentVirtualDrives"], 240);
     }},
    {"cc_off", "set consistencycheck=off", kBuiltIn, 0, "cc", "CC Operation Mode", "Disabled",
     [](const json&, const json& a) { EXPECT_EQ(a["consistencyCheck"]["mode"], "disabled"); }},
    {"cc_seq_start_delay", "set cc=seq starttime=2024/07/01 02 delay=2", kBuiltIn, 0, "cc",
     "CC Next Starttime", "07/01/2024, 02:00:00",
     [](const json&, const json& a) {
         EXPECT_EQ(a["consistencyCheck"]["nextStart"], "2024-07-01 02:00:00");
         EXPECT_EQ(a["consistencyCheck"]["interval"], 7200);
     }},
    {"cc_delay_0", "set cc delay=0", kBuiltIn, 0, "cc", "CC Execution Delay", "Continuous",
     [](const json&, const json& a) { EXPECT_EQ(a["consistencyCheck"]["interval"], 4294967295u); }},
    // Beyond the patrol-read bound, within 32 bits of seconds.
    {"cc_delay_1193046", "set cc delay=1193046", kBuiltIn, 0, "cc", "CC Execution Delay",
     "1193046 hours",
     [](const json&, const json& a) {
         EXPECT_EQ(a["consistencyCheck"]["interval"], 1193046ull * 3600);
     }},
    {"cc_delay_1193047", "set cc delay=1193047", kBuiltIn, 255, "cc", "CC Execution Delay",
     "168 hours", unchanged({"consistencyCheck"})},
    {"cc_exclude_0_1", "set cc excludevd=0,1", kBuiltIn, 0, "cc", "CC Excluded VDs", "0,1",
     [](const json&, const json& a) {
         EXPECT_EQ(a["consistencyCheck"]["excludedVirtualDrives"], json::array({0, 1}));
     }},
    {"cc_exclude_none", "set cc excludevd=none", kBuiltIn, 0, "cc", "CC Excluded VDs", "None",
     [](const json&, const json& a) {
         EXPECT_EQ(a["consistencyCheck"]["excludedVirtualDrives"], json::array());
     }},
    {"cc_exclude_5", "set cc excludevd=5", kBuiltIn, 255, "cc", "CC Excluded VDs", "None",
     unchanged({"consistencyCheck"})},
    {"cc_start_past", "set cc starttime=2024/06/01 02", kBuiltIn, 255, "cc", "CC Next Starttime",
     "06/16/2024, 01:00:00", unchanged({"consistencyCheck"})},
    // Enabling a disabled check needs a start time in the same command.
    {"cc_enable_without_start", "set cc=seq delay=2", kCcDisabled, 255, "cc", "CC Operation Mode",
     "Disabled", unchanged({"consistencyCheck"})},
    {"cc_enable_with_start", "set cc=seq starttime=2025/01/01 02 delay=2", kCcDisabled, 0, "cc",
     "CC Execution Delay", "2 hours",
     [](const json&, const json& a) {
         EXPECT_EQ(a["consistencyCheck"]["mode"], "sequential");
         EXPECT_EQ(a["consistencyCheck"]["nextStart"], "2025-01-01 02:00:00");
         EXPECT_EQ(a["consistencyCheck"]["interval"], 7200);
     }},
    {"cc_disabled_start_exclude", "set cc starttime=2025/01/01 02 excludevd=0", kCcDisabled, 255,
     "cc", "CC Operation Mode", "Disabled", unchanged({"consistencyCheck"})},
};

TEST(CtrlSetSched, ConsistencyCheckSettings) {
    for (const SetCase& c : kConsistencyCheck)
        runCase(c);
}

// A schedule's sub-options are judged from one read of its record and go
// out in one write of it, in either record form; when that write fails,
// every sub-option it carried fails with its status and nothing changes.
TEST(CtrlSetSched, AScheduleIsReadOnceAndWrittenOnce) {
    const char* const prGet = "0x01070200";
    const char* const ccGet = "0x01140200";
    struct Case {
        Host host;
        const char* command;
        const char* get;
        const char* set;
        const char* member;
        size_t rows;
    };
    const Case cases[] = {
        {kBuiltIn, "set pr mode=auto delay=24 starttime=2030/01/01 00", prGet, kPrSet, "patrolRead",
         3},
        {kExtended, "set patrolread=on mode=manual starttime=2024/07/01 10 delay=48 excludevd=1",
         prGet, kPrSet, "patrolRead", 4},
        {kBuiltIn, "set cc=conc delay=2 starttime=2030/01/01 00", ccGet, kCcSet, "consistencyCheck",
         3},
        {kCcDisabled, "set cc=seq starttime=2025/01/01 02 delay=2", ccGet, kCcSet,
         "consistencyCheck", 3},
        {kExtended, "set cc=seq delay=2 starttime=2030/01/01 00 excludevd=0,1", ccGet, kCcSet,
         "consistencyCheck", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        e2e::SimHost clean(scenarioOf(c.host));
        const e2e::RunResult done = clean.run(onC0(std::string(c.command) + " J"), kNow);
        EXPECT_EQ(done.exitCode, 0) << done.out;
        EXPECT_EQ(clean.mailboxes(c.get).size(), 1u);
        EXPECT_EQ(clean.mailboxes(c.set).size(), 1u);

        e2e::SimHost refused(scenarioOf(c.host));
        refused.run({"/c0", "show"}, kNow);
        const json before = controllerState(refused)[c.member];
        refused.faults(json::array({{{"opcode", c.set}, {"status", 3}}}));
        const e2e::RunResult r = refused.run(onC0(std::string(c.command) + " J"), kNow);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(controllerState(refused)[c.member], before);
        const json rows = e2e::cmdStatusOf(r).value("Detailed Status", json::array());
        EXPECT_EQ(rows.size(), c.rows) << r.out;
        for (const json& row : rows) {
            EXPECT_EQ(row.value("Status", ""), "Failed") << row.dump();
            EXPECT_EQ(row.value("ErrCd", 0), 3) << row.dump();
        }
        EXPECT_FALSE(e2e::responseDataOf(r).contains("Controller Properties")) << r.out;
    }

    e2e::SimHost refused(scenarioOf(kCcDisabled));
    EXPECT_NE(refused.run(onC0("set cc=seq delay=2"), kNow).exitCode, 0);
    EXPECT_TRUE(refused.mailboxes(kCcSet).empty());
}

// Without the schedule record nothing of the command is judged: the status
// of the read ends it, and nothing is written.
TEST(CtrlSetSched, AFailedScheduleReadEndsTheCommand) {
    e2e::SimHost host;
    host.run({"/c0", "show", "cc"}, kNow);
    const json before = controllerState(host);
    host.faults(json::array({{{"opcode", "0x01140200"}, {"status", 12}}}));
    for (bool j : {false, true}) {
        std::vector<std::string> args = onC0("set cc=off delay=2");
        if (j)
            args.push_back("J");
        const e2e::RunResult r = host.run(args, kNow);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 12) << r.out;
        if (j) {
            const json block = e2e::controllerBlock(r);
            EXPECT_EQ(block["Command Status"]["Status"], "Failure");
            EXPECT_EQ(block["Command Status"]["Detailed Status"][0]["ErrCd"], 12);
            EXPECT_FALSE(block.contains("Response Data"));
        }
    }
    EXPECT_TRUE(host.mailboxes(kCcSet).empty());
    EXPECT_TRUE(host.mailboxes(kPropsSet).empty());
    EXPECT_EQ(controllerState(host)["consistencyCheck"], before["consistencyCheck"]);
}

// --- BIOS, data protection, I/O, SES, JBOD cache, maintenance, drive failure

Check onOff(const char* field, bool value) {
    return [field, value](const json&, const json& a) {
        EXPECT_EQ(a["properties"]["OnOffProperties"][field], value) << field;
    };
}

Check onOff2(const char* field, bool value) {
    return [field, value](const json&, const json& a) {
        EXPECT_EQ(a["properties"]["OnOffProperties2"][field], value) << field;
    };
}

Check jbodCache(int code) {
    return [code](const json&, const json& a) {
        EXPECT_EQ(a["properties"]["diskCacheSettingForSysPDs"], code);
    };
}

const SetCase kBiosAndOptions[] = {
    {"bios_off", "set bios state=off", kBuiltIn, 0, "bios", "Basic Input/Output System (BIOS)",
     "OFF", [](const json&, const json& a) { EXPECT_EQ(biosByte(a, 2), 1); }},
    {"bios_mode_hcoe", "set bios mode=hcoe", kBuiltIn, 0, "bios", "BIOS Boot Mode", "Ignore errors",
     [](const json&, const json& a) { EXPECT_EQ(biosByte(a, 3), 2); }},
    {"bios_mode_sme", "set bios mode=SME", kBuiltIn, 0, "bios", "BIOS Boot Mode",
     "Safe mode on errors", [](const json&, const json& a) { EXPECT_EQ(biosByte(a, 3), 3); }},
    {"bios_on_pe", "set bios state=on mode=pe", kBuiltIn, 0, "bios", "BIOS Boot Mode",
     "Pause on errors",
     [](const json&, const json& a) {
         EXPECT_EQ(biosByte(a, 2), 0);
         EXPECT_EQ(biosByte(a, 3), 1);
     }},
    {"pi_off", "set pi state=off", kBuiltIn, 0, "pi", nullptr, nullptr, onOff("enablePI", false)},
    {"pi_bare", "set pi state=on", kBare, 255, "pi", nullptr, nullptr, unchanged({"properties"})},
    {"largeqd_on", "set largeqd=on", kBuiltIn, 0, "largeqd", nullptr, nullptr,
     onOff2("enableLargeQD", true)},
    {"largeqd_bare", "set largeqd=on", kBare, 255, "largeqd", nullptr, nullptr,
     unchanged({"properties"})},
    {"largeiosupport_on", "set largeiosupport=on", kBuiltIn, 0, "largeiosupport", nullptr, nullptr,
     onOff2("enableLargeIOSupport", true)},
    {"largeiosupport_bare", "set largeiosupport=on", kBare, 255, "largeiosupport", nullptr, nullptr,
     unchanged({"properties"})},
    {"immediateio_off", "set immediateio=off", kCapable, 0, "immediateio", nullptr, nullptr,
     onOff("disableImmediateIO", true)},
    {"immediateio_unsupported", "set immediateio=off", kBuiltIn, 255, "immediateio", nullptr,
     nullptr, unchanged({"properties"})},
    {"driveactivityled_off", "set driveactivityled=off", kCapable, 0, "driveactivityled", nullptr,
     nullptr, onOff("driveActivityLED", false)},
    {"driveactivityled_unsupported", "set driveactivityled=off", kBuiltIn, 255, "driveactivityled",
     nullptr, nullptr, unchanged({"properties"})},
    {"sesmonitoring_off", "set sesmonitoring=off", kBuiltIn, 0, "sesmonitoring", nullptr, nullptr,
     onOff("disableSESMonitoring", true)},
    {"sesmonitoring_bare", "set sesmonitoring=off", kBare, 255, "sesmonitoring", nullptr, nullptr,
     unchanged({"properties"})},
    {"failpdonsmarterror_on", "set failpdonsmarterror=on", kBuiltIn, 0, "failpdonsmarterror",
     nullptr, nullptr, onOff("failPDOnSMARTErr", true)},
    {"jbodwritecache_on", "set jbodwritecache=on", kBuiltIn, 0, "jbodwritecache", nullptr, nullptr,
     jbodCache(1)},
    {"jbodwritecache_off", "set jbodwritecache=off", kBuiltIn, 0, "jbodwritecache", nullptr,
     nullptr, jbodCache(2)},
    {"jbodwritecache_default", "set jbodwritecache=default", kBuiltIn, 0, "jbodwritecache", nullptr,
     nullptr, jbodCache(0)},
    {"jbodwritecache_bare", "set jbodwritecache=on", kBare, 255, "jbodwritecache", nullptr, nullptr,
     unchanged({"properties"})},
    {"maintenance_nodevices", "set maintenance mode=nodevices", kCapable, 0, "maintenance", nullptr,
     nullptr, [](const json&, const json& a) { EXPECT_EQ(a["maintenanceMode"], 1); }},
    {"maintenance_unsupported", "set maintenance mode=nodevices", kBuiltIn, 255, "maintenance",
     nullptr, nullptr, unchanged({"maintenanceMode"})},
    // The second option is out of range: the first and third, good as they
    // are, are not made either.
    {"pdfail_mixed", "set pdfaileventoptions detectionType=2 correctiveaction=5 errorThreshold=1",
     kCapable, 255, "pdfaileventoptions", nullptr, nullptr,
     [](const json& b, const json& a) {
         EXPECT_EQ(a["properties"]["pdDegradedMediaOptions"],
                   b["properties"]["pdDegradedMediaOptions"]);
     }},
    {"pdfail_limits", "set pdfaileventoptions detectionType=3 correctiveaction=1 errorThreshold=3",
     kCapable, 0, "pdfaileventoptions", nullptr, nullptr,
     [](const json&, const json& a) {
         const json& now = a["properties"]["pdDegradedMediaOptions"];
         EXPECT_EQ(now["detectionType"], 3);
         EXPECT_EQ(now["correctiveAction"], true);
         EXPECT_EQ(now["errorThreshold"], 3);
     }},
    // The whole number counts: 258 is not taken as 2 by its low 8 bits.
    {"pdfail_258", "set pdfaileventoptions detectionType=258", kCapable, 255, "pdfaileventoptions",
     nullptr, nullptr, unchanged({"properties"})},
    {"pdfail_unsupported", "set pdfaileventoptions detectionType=1 errorThreshold=1", kBuiltIn, 255,
     "pdfaileventoptions", nullptr, nullptr, unchanged({"properties"})},
};

TEST(CtrlSetSched, BiosAndControllerOptions) {
    for (const SetCase& c : kBiosAndOptions)
        runCase(c);
}

// Each BIOS option is its own write of the BIOS record; the maintenance
// mode is sent at once; pending properties of one command go in one write.
TEST(CtrlSetSched, WhatEachOptionSends) {
    e2e::SimHost bios;
    EXPECT_EQ(bios.run(onC0("set bios state=on mode=pe"), kNow).exitCode, 0);
    EXPECT_EQ(bios.mailboxes(kBiosSet).size(), 2u);
    EXPECT_TRUE(bios.mailboxes(kPropsSet).empty());

    e2e::SimHost both;
    const e2e::RunResult r = both.run(onC0("set largeqd=on largeiosupport=off J"), kNow);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(both.mailboxes(kPropsSet).size(), 1u);
    const auto rows = shownProperties(r);
    EXPECT_EQ(rows.at("Large Queue Depth"), "ON");
    EXPECT_EQ(rows.at("Large IO Support"), "OFF");

    // The BIOS record written by its handler does not stop the commit of the
    // other options of the command.
    e2e::SimHost mixed;
    EXPECT_EQ(mixed.run(onC0("set jbodwritecache=on bios state=off"), kNow).exitCode, 0);
    EXPECT_EQ(mixed.mailboxes(kBiosSet).size(), 1u);
    EXPECT_EQ(mixed.mailboxes(kPropsSet).size(), 1u);
    EXPECT_EQ(controllerState(mixed)["properties"]["diskCacheSettingForSysPDs"], 1);
    EXPECT_EQ(biosByte(controllerState(mixed), 2), 1);

    e2e::SimHost maintenance(scenarioOf(kCapable));
    EXPECT_EQ(maintenance.run(onC0("set maintenance mode=nodevices"), kNow).exitCode, 0);
    const std::vector<std::string> sent = maintenance.mailboxes(kMaintenanceSet);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 2), "01");
}

}  // namespace
