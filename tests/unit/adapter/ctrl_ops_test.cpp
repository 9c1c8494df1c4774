// Operations on the controller as a whole against the simulated firmware:
// the request each one sends, what the controller then holds, and the
// statuses of refused requests handed back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/PropsTestSupport.h"
#include "tests/unit/adapter/RequestLog.h"

using namespace adaptertest;
using requestlog::requests;

namespace {

// Widening to long long keeps a byte a number: appended to a string directly, a U8 of 0xEE would
// go in as one character, while through here it reads "238".
std::string s(long long v) {
    return std::to_string(v);
}

// A controller that announces every operation of this area: an alarm,
// maintenance mode, personality and profile changes, NV-cache erase,
// repurposing and slot power control.
Json capable() {
    // The lambda sets bits in a KX_CTRL_INFO, and propstest::capabilityWords turns that record
    // into the JSON words the scenario takes. The alarm and slot power have no bit set there, so
    // their words are written by hand below. Dropping one of these bits makes the matching
    // operation come back refused, as the cases without capabilities show.
    Json words = propstest::capabilityWords([](KX_CTRL_INFO& i) {
        i.adapterOperations2.supportMaintenanceMode = 1;
        i.adapterOperations3.supportPersonalityChange = 1;
        i.adapterOperations3.supportNVCacheErase = 1;
        i.adapterOperationExt.adapterOperations5.supportProfileChange = 1;
        i.adapterOperationExt.adapterOperations6.supportFactoryRepurpose = 1;
    });
    words["hwPresent"] = "0x00000002";     // alarm
    words["pdOperations"] = "0x02000000";  // supportDfcDevOff
    return words;
}

// Only RAID and JBOD are listed, each compatible with the other. The switch to JBOD is therefore
// accepted in these tests, while HBA, which appears nowhere here, serves as the refused one with
// status 3.
const Json kPersonality = {
    {"current", {"RAID"}},
    {"supported",
     {{{"personality", {"RAID"}}, {"compatible", {"RAID", "JBOD"}}},
      {{"personality", {"JBOD"}}, {"compatible", {"RAID", "JBOD"}}}}}};

// Fields left out of an entry read back as 0: profile 1 names no maxNVMeCount and profile 2 no
// default, and the record test expects "1/240/0/100" and "2/64/32/011". Two entries are the least
// that makes the full list longer than a first read of one entry. Profile 9 stays unknown on
// purpose of the refusal case.
const Json kProfiles = {
    {"current", 1},
    {"list",
     {{{"profileId", 1}, {"personalityMode", 1}, {"maxPdCount", 240}, {"default", true}},
      {{"profileId", 2}, {"personalityMode", 1}, {"maxPdCount", 64}, {"maxNVMeCount", 32},
       {"nvmeOnly", true}, {"writeBack", true}}}}};

Json capableController(Json patch = Json::object()) {
    Json base = {{"capabilities", capable()},
                 {"personality", kPersonality},
                 {"profiles", kProfiles},
                 {"nvCache", {{"totalBlocks", 4096}, {"badBlocks", 3}, {"blockSize", 8}}},
                 {"iov", {{"supportResetNowEx", true}}},
                 {"dirtyCacheKB", 512}};
    // A merge patch joins nested objects key by key, replaces any other value, and removes a key
    // whose patch value is null. So {"dirtyCacheKB", 0} would overwrite the 512, and
    // {"capabilities", nullptr} takes the whole capability block away.
    base.merge_patch(patch);
    return oneController(base);
}

using Op = std::function<int(Adapter&)>;

// Runs the operations in order on the first controller: "status" of each.
std::string runOps(const SimHost& host, const std::vector<Op>& ops) {
    // The operations share one adapter and one simulated controller, so a later one sees what an
    // earlier one changed. The result is the statuses joined by spaces, such as "0 12" for a
    // success followed by an empty slot. A missing adapter gives a text that matches no expected
    // status list, so the test fails instead of dereferencing null.
    return host.run([&] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        for (const Op& op : ops)
            text += (text.empty() ? "" : " ") + s(op(*adapter));
        return text;
    });
}

// Selects which logged commands are compared. The request test expects exactly one entry per
// operation in the order of its table, so a new operation needs its opcode here as well as its row
// there.
const std::set<U32> kOpcodes = {
    KX_DCMD_CTRL_SHUTDOWN,           KX_DCMD_CTRL_SET_FACTORY_DEFAULTS,
    KX_DCMD_CTRL_FACTORY_REPURPOSE,  KX_DCMD_CTRL_CACHE_FLUSH,
    KX_DCMD_CTRL_DOWNGRADE_KX_TO_iKX, KX_DCMD_CTRL_MAINTENANCE_MODE_SET,
    KX_DCMD_CTRL_PERSONALITY_SET,    KX_DCMD_CTRL_PERSONALITY_GET,
    KX_DCMD_CTRL_PROFILE_LIST_GET,   KX_DCMD_CTRL_IOV_PRIVATE_INFO_GET,
    KX_DCMD_CTRL_NVCACHE_ERASE,      KX_DCMD_CTRL_ALARM_GET,
    KX_DCMD_CTRL_ALARM_ENABLE,       KX_DCMD_CTRL_ALARM_DISABLE,
    KX_DCMD_CTRL_ALARM_SILENCE,      KX_DCMD_ENCL_SLOT_DFC_DEV_POWER_SET};

// Codes come out in log order. The state is const, and operator[] on a const Json needs the key to
// exist, so call this only where at least one event was logged. The refusal test checks
// contains("eventLog") instead.
std::vector<std::string> eventCodes(const Json& state) {
    std::vector<std::string> codes;
    for (const Json& e : state["controllers"][0]["eventLog"]["events"])
        codes.push_back(s(e["code"].get<long long>()));
    return codes;
}

}  // namespace

// Table-driven: all rows run in one session against one controller, then two lists built in the
// same row order are compared, the statuses returned by the calls and the requests the firmware
// logged. Adding a row extends both lists by itself, but rows that change state affect those after
// them.
TEST(AdapterCtrlOps, EachOperationSendsItsCommandAsTheFirmwareTakesIt) {
    struct Case {
        const char* name;
        Op op;
        const char* request;  // opcode, mailbox, direction, length
    };
    // The read operations capture these by reference, so they must be declared before the table
    // and live until runOps returns. Their contents are not compared here, only the requests that
    // fill them.
    U8 alarm = 0xEE;
    KX_CTRL_PERSONALITY_INFO personality;
    KX_CTRL_IOV_PRIVATE_INFO iov;
    // 80 bytes is the size of a profile list with one entry, the same length
    // kxCtrlProfileListSize(1) gives in the record test, and it reappears as the length in the
    // expected request.
    U8 profiles[80];
    U64 bad = 0, total = 0;
    // The mailbox is written as its 12 bytes in memory order, so wider values show their low byte
    // first: enclosure 0xFFFF, slot 0x0102 and operation 1 become ffff 0201 01. For JBOD with
    // profile 2, byte 0 holds 08 and byte 2 holds 02. Shutdown uses byte 0 for spin down, while a
    // restart sets byte 1.
    const Case cases[] = {
        {"shutdown, spin down", [](Adapter& a) { return a.adpShutDown(true); },
         "0x01050000 010000000000000000000000 none 0"},
        {"shutdown", [](Adapter& a) { return a.adpShutDown(false); },
         "0x01050000 000000000000000000000000 none 0"},
        {"restart", [](Adapter& a) { return a.adpRestart(true); },
         "0x01050000 000100000000000000000000 none 0"},
        {"factory defaults", [](Adapter& a) { return a.setfactoryDefaults(); },
         "0x010D0000 000000000000000000000000 none 0"},
        {"repurpose", [](Adapter& a) { return a.setfactoryRepurpose(); },
         "0x01190700 000000000000000000000000 none 0"},
        {"flush", [](Adapter& a) { return a.flushCache(); },
         "0x01101000 030000000000000000000000 none 0"},
        {"downgrade", [](Adapter& a) { return a.downgrade(); },
         "0x01190000 000000000000000000000000 none 0"},
        // A length of 1 but no data: the mode is in the mailbox.
        {"maintenance", [](Adapter& a) { return a.setMaintenanceMode(1); },
         "0x011B0100 010000000000000000000000 none 1"},
        {"personality", [](Adapter& a) { return a.setPersonality(KX_CTRL_PERSONALITY_JBOD); },
         "0x011C0200 080000000000000000000000 none 0"},
        {"personality and profile",
         [](Adapter& a) { return a.setPersonality(KX_CTRL_PERSONALITY_JBOD, 2); },
         "0x011C0200 080002000000000000000000 none 0"},
        {"slot power", [](Adapter& a) { return a.setDrivePowerState(0xFFFF, 0x0102, 1); },
         "0x09050000 ffff02010100000000000000 none 0"},
        {"alarm state", [&](Adapter& a) { return a.getalarmState(&alarm); },
         "0x01030100 000000000000000000000000 read 1"},
        {"alarm on", [](Adapter& a) { return a.setalarmState(1); },
         "0x01030200 000000000000000000000000 none 0"},
        {"alarm silenced", [](Adapter& a) { return a.setalarmState(2); },
         "0x01030400 000000000000000000000000 none 0"},
        {"alarm off", [](Adapter& a) { return a.setalarmState(0); },
         "0x01030300 000000000000000000000000 none 0"},
        {"personality read", [&](Adapter& a) { return a.getPersonality(&personality); },
         "0x011C0100 000000000000000000000000 read 24"},
        {"profile head", [&](Adapter& a) { return a.getProfileData(profiles, sizeof(profiles)); },
         "0x011C0300 000000000000000000000000 read 80"},
        {"iov", [&](Adapter& a) { return a.getIOVPrivateInfo(&iov); },
         "0x01190200 000000000000000000000000 read 32"},
        {"nv erase", [&](Adapter& a) { return a.adpFlashErase(&bad, true, &total); },
         "0x010F0600 000000000000000000000000 both 24"},
        {"nv report", [&](Adapter& a) { return a.adpFlashErase(&bad, false, nullptr); },
         "0x010F0600 010000000000000000000000 both 24"},
    };
    SimHost host(capableController());
    std::vector<Op> ops;
    for (const Case& c : cases)
        ops.push_back(c.op);
    // No drive sits in slot 0x0102: the firmware says so.
    std::string expected;
    // Each logged request ends with the status it got, which is appended here because it is not
    // part of the table. The slot power row therefore becomes "0x09050000 ffff02010100000000000000
    // none 0 12", all others end in " 0".
    std::vector<std::string> sent;
    for (const Case& c : cases) {
        const bool missing = std::string(c.name) == "slot power";
        expected += std::string(expected.empty() ? "" : " ") + (missing ? "12" : "0");
        sent.push_back(std::string(c.request) + (missing ? " 12" : " 0"));
    }
    // The run has to come first, since the log read on the next line is what it leaves behind.
    EXPECT_EQ(runOps(host, ops), expected);
    EXPECT_EQ(requests(host, kOpcodes), sent);
}

// One long session in which each step builds on the last, checked twice: by what the adapter reads
// back while it runs, and by the state the simulated controller holds afterwards.
TEST(AdapterCtrlOps, TheControllerKeepsWhatTheOperationsChange) {
    // The factory defaults name only properties and patrolRead. After the reset rebuildRate must
    // go from 60 to 30 and the patrol mode from manual to auto, while consistencyCheck, which has
    // no default, must disappear.
    SimHost host(capableController(
        {{"properties", {{"rebuildRate", 60}}},
         {"patrolRead", {{"mode", "manual"}}},
         {"consistencyCheck", {{"mode", "sequential"}}},
         {"factoryDefaults",
          {{"properties", {{"rebuildRate", 30}}}, {"patrolRead", {{"mode", "auto"}}}}},
         {"records", {{"KX_BIOS_DATA", "00"}}}}));
    const std::string out = host.run([&] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
        add(s(adapter->flushCache()));
        add(s(adapter->setMaintenanceMode(KX_CTRL_MAINTENANCE_MODE_NO_LDS_OR_DEVICES)));
        KX_CTRL_INFO info;
        // The status is fetched in a statement of its own because the operands of + have no fixed
        // evaluation order. With the call inside the sum below, the mode could be read before info
        // is filled.
        const int infoStatus = adapter->getControllerInfo(&info);
        add(s(infoStatus) + ":" + s(info.adapterStatus.maintenanceMode));
        // Adds "personality:status/current/requested". RAID is 1 and JBOD is 8, so the text is
        // 0/1/8 while the change is pending and 0/8/0 once the restart has applied it. Clearing
        // the record first keeps a failed read from printing leftover stack bytes.
        auto personality = [&] {
            KX_CTRL_PERSONALITY_INFO p;
            std::memset(&p, 0, sizeof(p));
            const int status = adapter->getPersonality(&p);
            add("personality:" + s(status) + "/" + s(p.personalityBitmap) + "/" +
                s(p.requestedPersonality));
        };
        add(s(adapter->setPersonality(KX_CTRL_PERSONALITY_JBOD, 2)));
        personality();
        add(s(adapter->adpRestart(true)));
        personality();
        U8 alarm = 0xEE;
        add(s(adapter->setalarmState(1)));
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adapter->getalarmState(&alarm);
        // The values seen in turn are 238 before the first read, then 1, 2 and 0. Each differs
        // from the one before, so a read that failed and left the old value would still show in
        // the text. Keep that property when adding steps.
        add("alarm:" + s(alarm));
        add(s(adapter->setalarmState(2)));
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adapter->getalarmState(&alarm);
        add("alarm:" + s(alarm));
        add(s(adapter->setDrivePowerState(0xFFFF, 1, KX_ENCL_SLOT_DFC_DEV_POWER_OP_OFF)));
        // Kept as the last change because it wipes earlier ones: the alarm enabled above belongs
        // to the properties that are replaced, which is why the read after it gives 0.
        add(s(adapter->setfactoryDefaults()));
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adapter->getalarmState(&alarm);
        add("alarm:" + s(alarm));
        return text;
    });
    // The personality change waits for the restart.
    EXPECT_EQ(out,
              "0 0 0:1 0 personality:0/1/8 0 personality:0/8/0 0 alarm:1 0 alarm:2 0 0 alarm:0");

    const Json state = host.state();
    const Json& c = state["controllers"][0];
    EXPECT_EQ(c["dirtyCacheKB"], 0);
    // Set before both the restart and the factory reset, and still 1 after them: neither one ends
    // maintenance mode.
    EXPECT_EQ(c["maintenanceMode"], 1);
    EXPECT_EQ(c["profiles"]["current"], 2);
    // The restart consumed the pending request: profile 2 has become the current one and no
    // request may linger to be applied again.
    EXPECT_FALSE(c["profiles"].contains("requested"));
    EXPECT_EQ(c["slotPowerOff"], Json::parse(R"([{"enclosure":65535,"slot":1}])"));
    // The factory settings replace the properties and drop the BIOS settings.
    EXPECT_EQ(c["properties"], Json::parse(R"({"rebuildRate":30})"));
    EXPECT_EQ(c["patrolRead"], Json::parse(R"({"mode":"auto"})"));
    EXPECT_FALSE(c.contains("consistencyCheck"));
    EXPECT_FALSE(c["records"].contains("KX_BIOS_DATA"));
    EXPECT_FALSE(c.contains("alarmSilenced"));
    // Maintenance mode, the restart (reset, boot, personality, done), the
    // alarm enabled, the slot powered off and the factory reset.
    EXPECT_EQ(join(eventCodes(state)), "510 451 0 518 452 8 652 16");
    // Sequence numbers count from 1, array positions from 0. Code 451, the reset, is the second
    // event and gives shutdownSeqNum 2; code 0, the boot, is the third and gives bootSeqNum 3.
    // events[3] is thus the fourth, 518, whose text carries the new personality.
    const Json& log = c["eventLog"];
    EXPECT_EQ(log["shutdownSeqNum"], 2);
    EXPECT_EQ(log["bootSeqNum"], 3);
    EXPECT_EQ(log["events"][3]["description"], "Controller personality changed to (0x8) mode");
}

// No flushCache call comes first here, unlike in the test above, so the fall of dirtyCacheKB from
// 512 to 0 is the work of the shutdown itself. A plain shutdown logs the single event 42, where a
// restart logs 451 and the boot events.
TEST(AdapterCtrlOps, ShutdownWithoutRestartMarksTheLogAndWritesTheCacheOut) {
    SimHost host(capableController());
    EXPECT_EQ(runOps(host, {[](Adapter& a) { return a.adpShutDown(true); }}), "0");
    const Json state = host.state();
    EXPECT_EQ(join(eventCodes(state)), "42");
    EXPECT_EQ(state["controllers"][0]["eventLog"]["shutdownSeqNum"], 1);
    EXPECT_EQ(state["controllers"][0]["dirtyCacheKB"], 0);
}

TEST(AdapterCtrlOps, RefusedRequestsAnswerTheFirmwareStatusAndChangeNothing) {
    struct Case {
        const char* name;
        Json controller;  // patch of the controller
        Json faults;
        Op op;
        int status;
    };
    const Json none = Json::object();
    // The null removes the capability block through the merge patch in capableController.
    // Personality, profiles and the other data stay in place, so the refusal comes from the
    // missing announcement and not from missing data.
    const Json bare = {{"capabilities", nullptr}};
    const Case cases[] = {
        // Capabilities the controller does not announce.
        {"no maintenance mode", bare, none, [](Adapter& a) { return a.setMaintenanceMode(1); }, 2},
        {"no personality change", bare, none,
         [](Adapter& a) { return a.setPersonality(KX_CTRL_PERSONALITY_JBOD); }, 2},
        {"no repurposing", bare, none, [](Adapter& a) { return a.setfactoryRepurpose(); }, 2},
        {"no slot power", bare, none,
         [](Adapter& a) { return a.setDrivePowerState(0xFFFF, 0, 1); }, 2},
        {"no profiles", bare, none,
         [](Adapter& a) {
             U8 b[80];
             return a.getProfileData(b, sizeof(b));
         },
         2},
        {"no alarm to set", bare, none, [](Adapter& a) { return a.setalarmState(1); }, 34},
        // Values the firmware does not know.
        {"maintenance mode 2", none, none, [](Adapter& a) { return a.setMaintenanceMode(2); }, 3},
        {"two personalities", none, none,
         [](Adapter& a) { return a.setPersonality(KX_CTRL_PERSONALITY_RAID | KX_CTRL_PERSONALITY_JBOD); },
         3},
        {"incompatible personality", none, none,
         [](Adapter& a) { return a.setPersonality(KX_CTRL_PERSONALITY_HBA); }, 3},
        {"unknown profile", none, none,
         [](Adapter& a) { return a.setPersonality(KX_CTRL_PERSONALITY_JBOD, 9); }, 3},
        {"unknown power operation", none, none,
         [](Adapter& a) { return a.setDrivePowerState(0xFFFF, 0, 7); }, 3},
        {"empty slot", none, none, [](Adapter& a) { return a.setDrivePowerState(0xFFFF, 40, 1); },
         12},
        // Statuses of the transport and the firmware come back unchanged.
        {"shutdown failed", none, {{{"opcode", KX_DCMD_CTRL_SHUTDOWN}, {"status", 48}}},
         [](Adapter& a) { return a.adpShutDown(false); }, 48},
        {"flush failed", none, {{{"opcode", KX_DCMD_CTRL_CACHE_FLUSH}, {"status", 21}}},
         [](Adapter& a) { return a.flushCache(); }, 21},
        // The transport shows a busy library as its own busy status.
        {"busy", none, {{{"opcode", KX_DCMD_CTRL_SET_FACTORY_DEFAULTS}, {"busy", true}}},
         [](Adapter& a) { return a.setfactoryDefaults(); }, 250},
    };
    // A fresh host for each case, so nothing one operation leaves behind can hide or cause a
    // failure in the next. The case name goes into every check, because all of them share the same
    // lines.
    for (const Case& c : cases) {
        Json scenario = capableController(c.controller);
        // An empty object stands for no planted fault, and the scenario then has no "faults" key
        // at all.
        if (!c.faults.empty())
            scenario["faults"] = c.faults;
        SimHost host(scenario);
        EXPECT_EQ(runOps(host, {c.op}), s(c.status)) << c.name;
        const Json state = host.state();
        const Json& ctrl = state["controllers"][0];
        // The starting scenario has none of these keys, so finding one afterwards means the
        // refused request still took effect. A new operation in the table may need its own trace
        // added to this list.
        EXPECT_FALSE(ctrl.contains("eventLog")) << c.name;
        EXPECT_FALSE(ctrl.contains("maintenanceMode")) << c.name;
        EXPECT_FALSE(ctrl.contains("slotPowerOff")) << c.name;
        EXPECT_FALSE(ctrl["personality"].contains("requested")) << c.name;
        // Matters most for the failed shutdown and the failed flush, which write the cache out and
        // bring this to 0 when they succeed.
        EXPECT_EQ(ctrl["dirtyCacheKB"], 512) << c.name;
    }
}

// An absent alarm is an answer, not an error: the read returns status 0 with state 3, although
// setting the alarm on such a controller is refused with 34. Silenced needs both alarmEnable and
// alarmSilenced in the scenario and reads as 2.
TEST(AdapterCtrlOps, TheAlarmAnswersOffOnSilencedOrAbsent) {
    struct Case {
        const char* name;
        Json controller;
        Json faults;
        std::string expected;  // status and state after the read
    };
    const Case cases[] = {
        {"absent", {{"capabilities", nullptr}}, Json::array(), "0 3"},
        {"disabled", Json::object(), Json::array(), "0 0"},
        {"enabled", {{"properties", {{"alarmEnable", 1}}}}, Json::array(), "0 1"},
        {"silenced", {{"properties", {{"alarmEnable", 1}}}, {"alarmSilenced", true}},
         Json::array(), "0 2"},
        {"read refused", Json::object(),
         {{{"opcode", KX_DCMD_CTRL_ALARM_GET}, {"status", 4}}}, "4 238"},
    };
    for (const Case& c : cases) {
        Json scenario = capableController(c.controller);
        scenario["faults"] = c.faults;
        SimHost host(scenario);
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            // 0xEE is 238, which is none of the four states. The refused read expects "4 238",
            // proving that a failure does not write to the caller's variable.
            U8 state = 0xEE;
            const int status = adapter->getalarmState(&state);
            return s(status) + " " + s(state);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

namespace {

// The data object with its cached properties in reach.
class Probe : public AdapterDataOxu {
  public:
    using AdapterDataOxu::AdapterDataOxu;
    using AdapterDataOxu::getKxCtlrProp;
    // Gives "-" while no properties are cached, otherwise the cached alarmEnable, with a "*"
    // behind it when the properties are marked as changed. "1*" would mean a setting still waiting
    // to be sent; the expected text has no star anywhere.
    std::string cached() const {
        return kxCtrlPropPtr_ ? s(kxCtrlPropPtr_->alarmEnable) + (kxAdpPropertiesChanged_ ? "*" : "")
                              : "-";
    }
};

}  // namespace

TEST(AdapterCtrlOps, AnAlarmSettingTheFirmwareTookReachesTheCachedPropertiesOnly) {
    SimHost host(capableController());
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        // The adapter is put together by hand so that it works on a Probe. The plain pointer is
        // kept beside it to look into the cache after each call, and is used only while the
        // adapter is alive.
        Probe* data = new Probe(ctrl, nullptr);
        std::unique_ptr<Adapter> adapter(static_cast<Adapter*>(Adapter::create(data, ctrl)));
        std::string text;
        auto set = [&](U8 state) {
            // The call must finish before cached() is asked, or the text would show the cache from
            // before the setting.
            const int status = adapter->setalarmState(state);
            text += (text.empty() ? "" : " ") + s(status) + " " + data->cached();
        };
        // Without cached properties nothing is cached.
        set(1);
        // Fills the cache from the firmware, which already took the first set(1), so the value
        // that appears is 1.
        data->getKxCtlrProp();
        text += " " + data->cached();
        set(0);
        set(1);
        set(2);
        // Nothing for the firmware: the setting is not a change to send.
        text += " " + s(adapter->endCtlrPropUpdate());
        set(5);
        return text;
    });
    // In pairs of status and cache: "0 -" without a cache, "1" after loading it, "0 0" for off, "0
    // 1" for on, "0 1" for silenced, which leaves alarmEnable as it was. Then "0" from
    // endCtlrPropUpdate, and "-1 1" for the unknown state 5, which leaves the cache alone.
    EXPECT_EQ(out, "0 - 1 0 0 0 1 0 1 0 -1 1");
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET).empty());
    // Two enables, one disable and one silence make 4. State 5 is turned down before any of these
    // commands goes out.
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_ALARM_ENABLE).size() +
                  host.dcmds(KX_DCMD_CTRL_ALARM_DISABLE).size() +
                  host.dcmds(KX_DCMD_CTRL_ALARM_SILENCE).size(),
              4u);
}

TEST(AdapterCtrlOps, ReadsHandTheControllerRecordsOver) {
    SimHost host(capableController());
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U64 bad = 0, total = 0;
        // With false nothing is erased and the call only reports the counts, 3 bad blocks of 4096
        // in this scenario. The text is extended in a separate statement so that both counts are
        // filled before they are read.
        std::string text = s(adapter->adpFlashErase(&bad, false, &total));
        text += " " + s(static_cast<long long>(bad)) + "/" + s(static_cast<long long>(total));
        KX_CTRL_IOV_PRIVATE_INFO iov;
        std::memset(&iov, 0, sizeof(iov));
        const int iovStatus = adapter->getIOVPrivateInfo(&iov);
        text += " " + s(iovStatus) + " " + s(iov.ctrlCapabilities.supportResetNowEx);
        // The profile list: the header and one entry first, then all of it.
        std::vector<U8> list(kxCtrlProfileListSize(1));
        text += " " + s(adapter->getProfileData(list.data(), static_cast<U16>(list.size())));
        // A copy and not a pointer into the list, because the assign below may move the buffer and
        // overwrites its contents while the entry count is still needed to size it.
        KX_CTRL_PROFILE_LIST head;
        std::memcpy(&head, list.data(), sizeof(head));
        // For the two profiles this grows the buffer from 80 to 144 bytes, 64 for the added entry.
        // Zeroing it makes sure that what is printed comes from the second read. The length is
        // passed as a U16, so the size has to stay below 65536.
        list.assign(kxCtrlProfileListSize(head.profileEntryCount), 0);
        text += " " + s(adapter->getProfileData(list.data(), static_cast<U16>(list.size())));
        const auto* full = reinterpret_cast<const KX_CTRL_PROFILE_LIST*>(list.data());
        text += " " + s(full->curProfileId) + ":" + s(full->profileEntryCount);
        for (U16 i = 0; i < full->profileEntryCount; ++i) {
            const KX_CTRL_PROFILE_ENTRY& e = full->profileList[i];
            text += " " + s(e.profileId) + "/" + s(e.maxPdCount) + "/" + s(e.maxNVMeCount) + "/" +
                    s(e.flags.isDefaultProfile) + s(e.flags.isNVMeOnlyProfile) +
                    s(e.flags.isWBSupported);
        }
        return text;
    });
    EXPECT_EQ(out, "0 3/4096 0 1 0 0 1:2 1/240/0/100 2/64/32/011");
    // Shows the two steps on the wire: the same command first with length 80, then with 144, both
    // with status 0. A short buffer is no error to the firmware, which is what lets the first read
    // fetch the count.
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PROFILE_LIST_GET)), "0x011C0300/00/80/0 0x011C0300/00/144/0");
}

TEST(AdapterCtrlOps, AFailedEraseLeavesTheCountsAlone) {
    Json scenario = capableController();
    scenario["faults"] = {{{"opcode", KX_DCMD_CTRL_NVCACHE_ERASE}, {"status", 16}}};
    SimHost host(scenario);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        // 7 and 9 differ from the scenario's 3 and 4096 and from 0, so counts copied out or
        // cleared despite the failure would both be noticed.
        U64 bad = 7, total = 9;
        const int status = adapter->adpFlashErase(&bad, true, &total);
        return s(status) + " " + s(static_cast<long long>(bad)) + " " +
               s(static_cast<long long>(total));
    });
    EXPECT_EQ(out, "16 7 9");
}
