// The Status, HwCfg and High Availability sections of the controller report
// and the high-availability getters and HA-mode commands, built by the
// controller data object against the simulator: the built-in host's boards
// and one scenario per branch family as golden files, then the rows that
// depend on single records and the failures of each read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"
#include "tests/support/Golden.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/ReportDump.h"
#include "tests/unit/adapter/SectionBuild.h"

using namespace adaptertest;

namespace {

// Status that both HA-mode commands return from a board that permits no cluster. The expectations
// compare it as decimal text through std::to_string.
constexpr int kInvalidDcmd = 2;
// Status setControllerHA returns for a mode the firmware does not know. The same 3 ends the
// refused request in the DCMD log.
constexpr int kInvalidParameter = 3;

// The three sections as the report asks for them.
const std::vector<Section> kSections = {
    {"Status", &Adapter::getShowStatus},
    {"HwCfg", &Adapter::getShowHwConfig},
    {"High Availability", &Adapter::getShowClusterInfo},
};

// Unlike a body handed to host.run by the caller, this enters the run itself, so call it from the
// test and not from inside another run. `oem` selects the wording of the report, not the OEM code
// the board answers with.
std::string threeSections(const SimHost& host, int oem = 0) {
    return host.run([=] { return sectionsText(kSections, oem); });
}

// A data object whose solid-state cache size and personality a case fixes,
// for the branches the simulated configuration does not reach.
U64 gSscBlocks = 0;
// Both globals must be assigned before buildFixed is called, because the overrides read them while
// the section is being built. They keep their values for the rest of the process, so a case has to
// set the one it depends on rather than count on 0.
U8 gPersonality = 0;

// Inherits the constructors so that probedAdapter can make it in place of the plain data object.
// Reads that are not overridden here still go to the simulator, so capability bits and controller
// information come from the scenario as usual.
class FixedAnswers : public AdapterDataOxu {
  public:
    using AdapterDataOxu::AdapterDataOxu;
    // Answers with success whatever the size, so a case picks between the fallback (0) and a
    // configured cache (non-zero) through gSscBlocks alone.
    int getCurrentConfigSSCSize(U64* size) override {
        *size = gSscBlocks;
        return 0;
    }
    int getPersonality(KX_CTRL_PERSONALITY_INFO* info) override {
        // Only the bitmap is written; the remaining fields of the structure stay as the caller
        // left them.
        info->personalityBitmap = gPersonality;
        return 0;
    }
};

// Counterpart of buildSection for the fixed answers, with the wording pinned to 0. The result of
// probedAdapter is held in a named local because viewBuilt gets a bare pointer: the adapter has to
// outlive that call.
std::string buildFixed(const SimHost& host, Builder builder, const View& view) {
    return host.run([=] {
        useOemWording(0);
        auto probed = probedAdapter<FixedAnswers>();
        return viewBuilt(probed.adapter.get(), builder, view);
    });
}

}  // namespace

TEST(AdapterStatusSections, BuiltInFirstBoard) {
    // A null scenario selects the simulator's built-in host instead of a configuration of the
    // test's own.
    SimHost host(Json(nullptr));
    EXPECT_FIXTURE_GOLDEN("adapter/status_hw_ha_builtin_ctrl0.txt", threeSections(host));
}

TEST(AdapterStatusSections, BuiltInSecondBoard) {
    // The built-in host without its first board: the second is then the first.
    Json scenario = builtInHost();
    // Stops the test before the erase, which would throw on a value that is not an object with a
    // controller list.
    ASSERT_TRUE(scenario.is_object());
    // The section helpers work on the first controller they find, so the board under test has to
    // move up to index 0; there is no index to pass to them.
    scenario["controllers"].erase(0);
    SimHost host(scenario);
    EXPECT_FIXTURE_GOLDEN("adapter/status_hw_ha_builtin_ctrl3.txt", threeSections(host));
}

TEST(AdapterStatusSections, FlaggedBoardOfOemCodeTwo) {
    SimHost host(patchedController("sections_status_flagged.json"));
    // The wording argument stays 0 although the board has an OEM code of its own. The two are
    // separate inputs: the code read from the board can change a value such as the JBOD word,
    // while the argument renames rows.
    EXPECT_FIXTURE_GOLDEN("adapter/status_hw_ha_flagged.txt", threeSections(host));
}

TEST(AdapterStatusSections, MissingEnergyPackInTheOemVariant) {
    // The missing pack matters only together with kOemZr below. That wording looks at the pack
    // itself and reads Absent, where wording 0 goes by the hardware bit.
    SimHost host(patchedController("sections_hw_energy_pack_missing.json"));
    EXPECT_FIXTURE_GOLDEN("adapter/status_hw_ha_pack_missing_oem3.txt",
                          threeSections(host, kOemZr));
}

TEST(AdapterStatusSections, ClusterMemberWithAnIncompatiblePeer) {
    SimHost host(patchedController("sections_ha_cluster.json"));
    EXPECT_FIXTURE_GOLDEN("adapter/status_hw_ha_cluster.txt", threeSections(host));
}

TEST(AdapterStatusSections, StatusPersonalityWords) {
    // Bit 0 of adapterOperations3 is what makes the builder ask for the personality. Without it
    // the row is left out and the configured personality is not looked at, so the cases here all
    // need it.
    const Json personalityChange = {{"adapterOperations3", "0x1"}};
    struct Case {
        const char* name;
        int oem;
        Json current;
        // Written as the status, then one |key=value for each picked key. Texts keep their quotes,
        // numbers stand bare, and a lone - means that the section has no such row.
        const char* expected;
    };
    // The words are joined with a blank after each, and that trailing blank is part of the value;
    // eHBA-MODE is the exception and ends without one. The order comes from the bits and not from
    // the list: the last case names JBOD first and still reads RAID, HBA, SDS, JBOD.
    const Case cases[] = {
        {"RAID and JBOD", 0, {"RAID", "JBOD"}, "0|Current Personality=\"RAID-Mode JBOD-Mode \""},
        {"OEM code 2 calls JBOD eHBA",
         2,
         {"RAID", "JBOD"},
         "0|Current Personality=\"RAID-Mode eHBA-MODE\""},
        {"OEM code 3 keeps JBOD", 3, {"JBOD"}, "0|Current Personality=\"JBOD-Mode \""},
        {"every word in bit order",
         0,
         {"JBOD", "SDS", "HBA", "RAID"},
         "0|Current Personality=\"RAID-Mode HBA-Mode SDS-Mode JBOD-Mode \""},
    };
    for (const Case& c : cases) {
        // "oem" is the code the board reports, while buildSection keeps its default wording. This
        // shows that the eHBA word depends on the board's answer.
        SimHost host(oneController({{"oem", c.oem},
                                    {"capabilities", personalityChange},
                                    {"personality", {{"current", c.current}}}}));
        EXPECT_EQ(buildSection(host, &Adapter::getShowStatus, pick({"Current Personality"})),
                  c.expected)
            << c.name;
    }
    // Bits above the four personalities name nothing: the row stays, empty.
    gPersonality = 0x30;
    // The fixed object replaces only the personality answer. The capability bit still has to come
    // from the scenario, or the builder would not ask and the row would be missing instead of
    // empty.
    SimHost host(oneController({{"capabilities", personalityChange}}));
    // The quotes around nothing are the point: an empty text is a row that exists, whereas a
    // missing row would read as a bare -.
    EXPECT_EQ(buildFixed(host, &Adapter::getShowStatus, pick({"Current Personality"})),
              "0|Current Personality=\"\"");
}

TEST(AdapterStatusSections, StatusWithoutPersonalityChangeAsksNothing) {
    // A personality is configured on purpose, so that the missing row can only come from the clear
    // capability bit and not from a lack of data.
    SimHost host(oneController({{"personality", {{"current", {"RAID"}}}}}));
    EXPECT_EQ(buildSection(host, &Adapter::getShowStatus, pick({"Current Personality"})),
              "0|Current Personality=-");
    // The log shows that the request was not sent at all, which the missing row alone could not
    // tell from an answer that was thrown away.
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_PERSONALITY_GET).empty());
}

TEST(AdapterStatusSections, StatusFailures) {
    // The names stand in the order in which the builder adds them, since memberNames keeps that
    // order. Moving a row in the builder fails these cases just as dropping one does.
    const std::string rows =
        "Controller Status,Memory Correctable Errors,Memory Uncorrectable Errors,ECC Bucket "
        "Count,Any Offline VD Cache Preserved,BBU Status,PD Firmware Download in progress,Support "
        "PD Firmware Download,Lock Key Assigned,Failed to get lock key on bootup,Lock key has not "
        "been backed up,Bios was not detected during boot,Controller must be rebooted to complete "
        "security operation,A rollback operation is in progress,SSC Policy is WB,Controller has "
        "booted into safe mode,Controller shutdown required,Controller has booted into "
        "certificate provision mode";
    const Json personalityChange = {{"capabilities", {{"adapterOperations3", "0x1"}}}};
    struct Case {
        const char* name;
        Json patch;
        Json faults;
        std::string expected;
    };
    // Three grades of failure. Without the controller information there is nothing to show and the
    // status is 4. A failed personality read also returns 4 but keeps the rows already built, so a
    // caller can meet an error together with a filled section. A failed OEM read is swallowed:
    // status 0 and the full set of rows, Current Personality included.
    const Case cases[] = {
        {"controller information", Json::object(), {failDcmd(KX_DCMD_CTRL_GET_INFO)}, "4|"},
        {"personality: every other row, then its status",
         personalityChange,
         {failDcmd(KX_DCMD_CTRL_PERSONALITY_GET)},
         "4|" + rows},
        {"OEM code: the rows stand",
         personalityChange,
         {failDcmd(0x010E8481)},
         "0|" + rows + ",Current Personality"},
    };
    for (const Case& c : cases) {
        // The faults are laid over the finished scenario, so the same controller can be used with
        // and without them.
        SimHost host(withFaults(oneController(c.patch), c.faults));
        EXPECT_EQ(buildSection(host, &Adapter::getShowStatus, memberNames), c.expected) << c.name;
    }
    // A failed OEM read leaves the code 0: the JBOD word, not eHBA.
    SimHost host(withFaults(oneController({{"oem", 2},
                                           {"capabilities", {{"adapterOperations3", "0x1"}}},
                                           {"personality", {{"current", {"JBOD"}}}}}),
                            {failDcmd(0x010E8481)}));
    EXPECT_EQ(buildSection(host, &Adapter::getShowStatus, pick({"Current Personality"})),
              "0|Current Personality=\"JBOD-Mode \"");
}

TEST(AdapterStatusSections, StatusEnergyPackRow) {
    // The voltageLow condition is what gives the pack a status word other than 0; the rows below
    // show it as 2.
    const Json pack = {{"energyPacks", {{{"kind", "battery"}, {"conditions", {"voltageLow"}}}}}};
    struct Case {
        const char* name;
        Json patch;
        Json faults;
        bool oemZr;
        const char* expected;
    };
    // The type of the row depends on the outcome: a bare number when the pack answers, the text
    // "NA" when it does not. A missing pack and a refused read look alike, and neither turns the
    // status of the section into an error.
    const Case cases[] = {
        {"the status word as a number", pack, Json::array(), false, "0|BBU Status=2"},
        {"no pack answering", Json::object(), Json::array(), false, "0|BBU Status=\"NA\""},
        {"a refused read", pack, {failDcmd(KX_DCMD_BBU_GET_STATUS)}, false, "0|BBU Status=\"NA\""},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(oneController(c.patch), c.faults));
        EXPECT_EQ(
            buildSection(host, &Adapter::getShowStatus, pick({"BBU Status"}), c.oemZr ? kOemZr : 0),
            c.expected)
            << c.name;
    }
    SimHost host(oneController(pack));
    // The OEM wording renames rows instead of adding a second set, so the test picks both names
    // and expects the usual one to be absent. The pack status keeps its value 2 under the new
    // name.
    EXPECT_EQ(
        buildSection(host, &Adapter::getShowStatus,
                     pick({"Energy Pack Status", "BBU Status", "Support Drive Firmware Download",
                           "Support PD Firmware Download"}),
                     kOemZr),
        "0|Energy Pack Status=2|BBU Status=-|Support Drive Firmware Download=\"Yes\"|Support "
        "PD Firmware Download=-");
}

TEST(AdapterStatusSections, HwCfgRowsFollowTheRecords) {
    // Bit 7 of adapterOperations announces the energy pack to the FRU row. Cases that leave it out
    // would read "N/A" without any request being sent.
    const Json bbuOp = {{"adapterOperations", "0x80"}};
    struct Case {
        const char* name;
        Json patch;
        Json faults;
        // Only these rows are compared, which keeps a case independent of the rest of the section.
        // A key that the section lacks shows as -.
        std::vector<std::string> keys;
        const char* expected;
    };
    // ChipRevision keeps its leading blank even with nothing behind it. Bit 1 of hwPresent
    // announces the alarm, and the enable property and silenced state matter only once it is set.
    // The flash size counts blocks of 1 MB, so 4096 blocks read 4.000 GB, and it needs the energy
    // pack in bit 0 of hwPresent. The two sensor bits, 0xC00, decide whether the temperatures 71
    // and 40 appear at all.
    const Case cases[] = {
        {"chip revision",
         {{"pci", {{"chipRevision", "C0"}}}},
         {},
         {"ChipRevision"},
         "0|ChipRevision=\" C0\""},
        {"no chip revision", Json::object(), {}, {"ChipRevision"}, "0|ChipRevision=\" \""},
        {"FRU filling its field",
         {{"capabilities", bbuOp}, {"fru", {{"energyPack", "03-25444"}}}},
         {},
         {"BatteryFRU"},
         "0|BatteryFRU=\"03-25444\""},
        {"short FRU",
         {{"capabilities", bbuOp}, {"fru", {{"energyPack", "L5"}}}},
         {},
         {"BatteryFRU"},
         "0|BatteryFRU=\"L5\""},
        {"no FRU", {{"capabilities", bbuOp}}, {}, {"BatteryFRU"}, "0|BatteryFRU=\"N/A\""},
        {"FRU read refused",
         {{"capabilities", bbuOp}, {"fru", {{"energyPack", "03-25444"}}}},
         {failDcmd(KX_DCMD_CTRL_MFC_MFG_2_GET)},
         {"BatteryFRU"},
         "0|BatteryFRU=\"N/A\""},
        {"alarm hardware absent", Json::object(), {}, {"Alarm"}, "0|Alarm=\"Absent\""},
        {"alarm disabled",
         {{"capabilities", {{"hwPresent", "0x2"}}}},
         {},
         {"Alarm"},
         "0|Alarm=\"Disable\""},
        {"alarm on",
         {{"capabilities", {{"hwPresent", "0x2"}}}, {"properties", {{"alarmEnable", 1}}}},
         {},
         {"Alarm"},
         "0|Alarm=\"On\""},
        {"alarm silenced",
         {{"capabilities", {{"hwPresent", "0x2"}}},
          {"properties", {{"alarmEnable", 1}}},
          {"alarmSilenced", true}},
         {},
         {"Alarm"},
         "0|Alarm=\"Silent\""},
        {"alarm query refused",
         {{"capabilities", {{"hwPresent", "0x2"}}}},
         {failDcmd(KX_DCMD_CTRL_ALARM_GET)},
         {"Alarm"},
         "0|Alarm=\"Unknown\""},
        {"flash of a board with an energy pack",
         {{"capabilities", {{"hwPresent", "0x1"}, {"adapterOperations3", "0x200"}}},
          {"nvCache", {{"totalBlocks", 4096}}}},
         {},
         {"Hollowmere Flash Size"},
         "0|Hollowmere Flash Size=\"4.000 GB\""},
        {"flash without an energy pack",
         {{"capabilities", {{"adapterOperations3", "0x200"}}},
          {"nvCache", {{"totalBlocks", 4096}}}},
         {},
         {"Hollowmere Flash Size"},
         "0|Hollowmere Flash Size=\"NA\""},
        {"flash query refused",
         {{"capabilities", {{"hwPresent", "0x1"}, {"adapterOperations3", "0x200"}}},
          {"nvCache", {{"totalBlocks", 4096}}}},
         {failDcmd(KX_DCMD_CTRL_NVCACHE_ERASE)},
         {"Hollowmere Flash Size"},
         "0|Hollowmere Flash Size=\"NA\""},
        {"temperatures with their sensors",
         {{"capabilities", {{"hwPresent", "0xC00"}}}, {"temperature", {{"roc", 71}, {"ctrl", 40}}}},
         {},
         {"Temperature Sensor for ROC", "ROC temperature(Degree Celsius)",
          "Ctrl temperature(Degree Celsius)"},
         "0|Temperature Sensor for ROC=\"Present\"|ROC temperature(Degree Celsius)=71|Ctrl "
         "temperature(Degree Celsius)=40"},
        {"no sensors, no temperatures",
         {{"temperature", {{"roc", 71}, {"ctrl", 40}}}},
         {},
         {"Temperature Sensor for Controller", "ROC temperature(Degree Celsius)",
          "Ctrl temperature(Degree Celsius)"},
         "0|Temperature Sensor for Controller=\"Absent\"|ROC temperature(Degree Celsius)=-|Ctrl "
         "temperature(Degree Celsius)=-"},
        {"solid-state cache size of the information when the configuration has none",
         Json::object(),
         {},
         {"Current Size of Ambertide (GB)"},
         "0|Current Size of Ambertide (GB)=0"},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(oneController(c.patch), c.faults));
        // The expectations start with 0 even where a read is refused: the FRU, alarm and flash
        // reads fall back to "N/A", "Unknown" and "NA" in their own row and do not fail the
        // section.
        EXPECT_EQ(buildSection(host, &Adapter::getShowHwConfig, pick(c.keys)), c.expected)
            << c.name;
    }
}

TEST(AdapterStatusSections, HwCfgAsksForTheFruOnlyOfABoardWithAnEnergyPack) {
    // The FRU is configured but the capability bit is not, so the value would be there to find if
    // the builder asked.
    SimHost host(oneController({{"fru", {{"energyPack", "03-25444"}}}}));
    EXPECT_EQ(buildSection(host, &Adapter::getShowHwConfig, pick({"BatteryFRU"})),
              "0|BatteryFRU=\"N/A\"");
    // A refused read gives the same "N/A", so the text alone proves nothing; the empty log is what
    // separates not asking from being refused.
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_MFC_MFG_2_GET).empty());
}

TEST(AdapterStatusSections, HwCfgSolidStateCacheOfTheConfiguration) {
    // 2097152 blocks of 512 bytes: 1 GB, a text.
    gSscBlocks = 2097152;
    SimHost host(oneController());
    // A size of the configuration turns the row into a formatted text. With 0 blocks the builder
    // falls back to the number in the controller information, which the table of the previous rows
    // test expects as a bare 0.
    EXPECT_EQ(buildFixed(host, &Adapter::getShowHwConfig, pick({"Current Size of Ambertide (GB)"})),
              "0|Current Size of Ambertide (GB)=\"1.000 GB\"");
}

TEST(AdapterStatusSections, HwCfgEnergyPackOfTheOemVariant) {
    const Json battery = {{"kind", "battery"}};
    // This pack is configured and answers, but reports itself missing. It differs from a
    // controller with no pack entry, where nothing answers.
    const Json missing = {{"kind", "battery"}, {"conditions", {"packMissing"}}};
    struct Case {
        const char* name;
        Json patch;
        const char* expected;
    };
    // The hardware bit is set in all three cases, so it cannot be what tells them apart: under
    // this wording the row follows the pack's own status, and a pack that reports itself missing
    // or gives no answer reads "Absent".
    const Case cases[] = {
        {"fitted",
         {{"capabilities", {{"hwPresent", "0x1"}}}, {"energyPacks", {battery}}},
         "0|Energy Pack=\"Present\"|BBU=-"},
        {"missing",
         {{"capabilities", {{"hwPresent", "0x1"}}}, {"energyPacks", {missing}}},
         "0|Energy Pack=\"Absent\"|BBU=-"},
        {"not answering",
         {{"capabilities", {{"hwPresent", "0x1"}}}},
         "0|Energy Pack=\"Absent\"|BBU=-"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        EXPECT_EQ(
            buildSection(host, &Adapter::getShowHwConfig, pick({"Energy Pack", "BBU"}), kOemZr),
            c.expected)
            << c.name;
    }
    // The same missing pack under the usual wording: BBU follows the hardware bit alone and
    // therefore reads "Present".
    SimHost host(
        oneController({{"energyPacks", {missing}}, {"capabilities", {{"hwPresent", "0x1"}}}}));
    EXPECT_EQ(buildSection(host, &Adapter::getShowHwConfig, pick({"Energy Pack", "BBU"})),
              "0|Energy Pack=-|BBU=\"Present\"");
}

TEST(AdapterStatusSections, HwCfgWithoutControllerInformation) {
    // Both sections below are built from the controller information, so this one refusal leaves
    // each of them with status 4 and nothing after the bar.
    SimHost host(withFaults(oneController(), {failDcmd(KX_DCMD_CTRL_GET_INFO)}));
    EXPECT_EQ(buildSection(host, &Adapter::getShowHwConfig, memberNames), "4|");
    EXPECT_EQ(buildSection(host, &Adapter::getShowClusterInfo, memberNames), "4|");
}

TEST(AdapterHighAvailability, SectionRows) {
    // 32 hex digits, the full 16 bytes of a cluster id.
    const Json allFF = "ffffffffffffffffffffffffffffffff";
    struct Case {
        const char* name;
        Json patch;
        const char* expected;
    };
    // The node count selects the layout. With 0 or 1 the topology is "None" and only Permitted and
    // Active follow; Permitted needs at least 1, while Active shows its own byte even with 0
    // nodes. From 2 on the domain and peer rows take their place. Incompatible Details changes
    // type as well: the text "None" without a reason, otherwise an array with one object per
    // reason.
    const Case cases[] = {
        {"no clustering, active byte shown",
         {{"highAvailability", {{"maxNodes", 0}, {"clusterActive", true}}}},
         "0\n{\n  Topology Type = \"None\"\n  Cluster Permitted = \"No\"\n  Cluster Active = "
         "\"Yes\"\n}\n"},
        {"clustering permitted",
         {{"highAvailability", {{"maxNodes", 1}}}},
         "0\n{\n  Topology Type = \"None\"\n  Cluster Permitted = \"Yes\"\n  Cluster Active = "
         "\"No\"\n}\n"},
        {"peer active, no incompatibility: a text",
         {{"highAvailability", {{"maxNodes", 2}, {"peer", {{"present", true}}}}},
          {"clusterId", "0102030405060708090a0b0c0d0e0f10"}},
         "0\n{\n  Topology Type = \"Server Storage Cluster\"\n  Domain Id = "
         "\"0102030405060708090a0b0c0d0e0f10\"\n  Peer Controller Status = \"Active\"\n  "
         "Maximum Controller Nodes = 2\n  Incompatible Details = \"None\"\n}\n"},
        {"incompatible but not present: inactive; every 0xFF byte shown",
         {{"highAvailability",
           {{"maxNodes", 4},
            {"peer", {{"incompatible", true}, {"reasons", {"firmwareLevel", "properties"}}}}}},
          {"clusterId", allFF}},
         "0\n{\n  Topology Type = \"Server Storage Cluster\"\n  Domain Id = "
         "\"ffffffffffffffffffffffffffffffff\"\n  Peer Controller Status = \"Inactive\"\n  "
         "Maximum Controller Nodes = 4\n  Incompatible Details = [\n    {\n      Details = "
         "\"FW Level Mismatch\"\n    }\n    {\n      Details = \"Controller Property "
         "Mismatch\"\n    }\n  ]\n}\n"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        // statusAndDump prints the whole section, so an unexpected extra row fails here, which
        // pick would not notice.
        EXPECT_EQ(buildSection(host, &Adapter::getShowClusterInfo, statusAndDump), c.expected)
            << c.name;
    }
    // Two domains that differ only where one holds 0xFF read apart.
    SimHost a(oneController({{"highAvailability", {{"maxNodes", 2}}}, {"clusterId", "0aff3c"}}));
    // Ids shorter than 16 bytes are filled up with zeros at the end. If 0xFF bytes were skipped,
    // both ids would shrink to 0a3c and the two domains would read the same.
    SimHost b(oneController({{"highAvailability", {{"maxNodes", 2}}}, {"clusterId", "0a3cff"}}));
    EXPECT_EQ(buildSection(a, &Adapter::getShowClusterInfo, pick({"Domain Id"})),
              "0|Domain Id=\"0aff3c00000000000000000000000000\"");
    EXPECT_EQ(buildSection(b, &Adapter::getShowClusterInfo, pick({"Domain Id"})),
              "0|Domain Id=\"0a3cff00000000000000000000000000\"");
}

TEST(AdapterHighAvailability, ClusterFlagGetters) {
    using Getter = int (Adapter::*)(U32*);
    // The getters share one signature, so a table of member pointers can drive them through the
    // same loop. The names are only labels in the output.
    const struct {
        const char* name;
        Getter getter;
    } getters[] = {
        {"peerIsPresent", &Adapter::getPeerIsPresent},
        {"peerIsIncompatible", &Adapter::getPeerIsIncompatible},
        {"hwIncompatible", &Adapter::isHwIncompatible},
        {"fwVersionMismatch", &Adapter::isFwVersionMismatch},
        {"ctrlPropIncompatible", &Adapter::isCtrlPropIncompatible},
        {"exclusiveLDNotSupported", &Adapter::isExclusiveLDNotSupported},
        {"securityKeyMismatch", &Adapter::isSecurityKeyMismatch},
    };
    // Capturing the table by reference is enough because host.run returns the finished text before
    // the table goes out of scope.
    auto readAll = [&getters](const SimHost& host) {
        return host.run([&getters] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            // A marker no scenario here uses as a node count. It shows up as 238 when the getter
            // leaves its output alone.
            U8 nodes = 0xEE;
            const int nodesStatus = adapter->getMaxHANodes(&nodes);
            std::string out = std::to_string(nodesStatus) + ":" + std::to_string(nodes);
            for (const auto& g : getters) {
                // The flags read 0 or 1, so a 7 in the output means that the getter did not write.
                // It is set again for each getter, so one result cannot pass for the next.
                U32 value = 7;
                // The ->* operator needs a plain pointer on its left, hence get().
                const int status = (adapter.get()->*g.getter)(&value);
                out += std::string(" ") + g.name + "=" + std::to_string(status) + ":" +
                       std::to_string(value);
            }
            return out;
        });
    };
    SimHost flagged(patchedController("sections_ha_cluster.json"));
    EXPECT_EQ(readAll(flagged),
              "0:2 peerIsPresent=0:1 peerIsIncompatible=0:1 hwIncompatible=0:1 "
              "fwVersionMismatch=0:0 ctrlPropIncompatible=0:0 exclusiveLDNotSupported=0:1 "
              "securityKeyMismatch=0:1");
    // Sets the two reasons that the cluster scenario leaves clear and clears the others, so every
    // getter is seen at both 0 and 1 and swapped flags would be noticed. The reasons are given
    // without the incompatible flag, and peerIsIncompatible stays 0: it is not derived from them.
    SimHost other(oneController(
        {{"highAvailability",
          {{"maxNodes", 2}, {"peer", {{"reasons", {"firmwareLevel", "properties"}}}}}}}));
    EXPECT_EQ(readAll(other),
              "0:2 peerIsPresent=0:0 peerIsIncompatible=0:0 hwIncompatible=0:0 "
              "fwVersionMismatch=0:1 ctrlPropIncompatible=0:1 exclusiveLDNotSupported=0:0 "
              "securityKeyMismatch=0:0");
    // Without the controller information nothing is written.
    SimHost failing(withFaults(patchedController("sections_ha_cluster.json"),
                               {failDcmd(KX_DCMD_CTRL_GET_INFO)}));
    // The values are the markers from readAll, 238 and 7, next to status 4. Callers must check the
    // status before they use the output.
    EXPECT_EQ(readAll(failing),
              "4:238 peerIsPresent=4:7 peerIsIncompatible=4:7 hwIncompatible=4:7 "
              "fwVersionMismatch=4:7 ctrlPropIncompatible=4:7 exclusiveLDNotSupported=4:7 "
              "securityKeyMismatch=4:7");
}

TEST(AdapterHighAvailability, ModeIsKeptByTheController) {
    // One host serves all the runs of this test. Each run makes a new adapter, so a mode that
    // survives from one run to the next must be held by the simulated controller and not by the
    // data object.
    SimHost host(Json(nullptr));
    auto getMode = [&host] {
        return host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            // Differs from the modes 0 and 1 expected below, so a getter that reports success
            // without writing would show as 0:238.
            U8 mode = 0xEE;
            const int status = adapter->getControllerHA(&mode);
            return std::to_string(status) + ":" + std::to_string(mode);
        });
    };
    auto setMode = [&host](U8 mode) {
        return host.run([mode] {
            auto adapter = firstAdapter();
            return adapter ? std::to_string(adapter->setControllerHA(mode)) : "no adapter";
        });
    };
    EXPECT_EQ(getMode(), "0:0");
    EXPECT_EQ(setMode(1), "0");
    EXPECT_EQ(getMode(), "0:1");
    EXPECT_EQ(host.state()["controllers"][0]["highAvailability"]["mode"], 1);
    // A mode the firmware does not know is refused and changes nothing.
    EXPECT_EQ(setMode(7), std::to_string(kInvalidParameter));
    EXPECT_EQ(getMode(), "0:1");
    // One byte read with a cleared mailbox; the mode travels in byte 0.
    EXPECT_EQ(
        host.dcmds(KX_DCMD_CTRL_CONTROL_HA_MODE_GET),
        (std::vector<std::string>{"0x011A0100/00/1/0", "0x011A0100/00/1/0", "0x011A0100/00/1/0"}));
    // An entry reads opcode, mailbox byte 0, transfer length and status. The second one carries 07
    // and ends in 3, so the unknown mode is sent and refused by the firmware; setControllerHA does
    // not filter it beforehand.
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_CONTROL_HA_MODE_SET),
              (std::vector<std::string>{"0x011A0200/01/1/0", "0x011A0200/07/1/3"}));
}

TEST(AdapterHighAvailability, ModeOfABoardThatPermitsNoCluster) {
    // The plain controller has no highAvailability patch and stands for a board without
    // clustering.
    SimHost host(oneController());
    EXPECT_EQ(host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        // Unlike the flag getters, getControllerHA does touch its output on a refusal: the
        // expectation is 0 and not 238. A caller that ignores the status would therefore read mode
        // 0.
        U8 mode = 0xEE;
        const int get = adapter->getControllerHA(&mode);
        const int set = adapter->setControllerHA(1);
        return std::to_string(get) + ":" + std::to_string(mode) + " " + std::to_string(set);
    }),
              std::to_string(kInvalidDcmd) + ":0 " + std::to_string(kInvalidDcmd));
}
