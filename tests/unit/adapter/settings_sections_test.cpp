// The Defaults, Policies, Boot, Capabilities and Secure Boot sections of the
// controller report against the simulator: golden files of the built-in host,
// of its OEM wordings and of a board that takes every branch or none, then the
// value texts, the lists, the missing extended properties and the failed reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelUtil/json/elements.h"
#include "tests/support/Golden.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/ReportDump.h"
#include "tests/unit/adapter/SectionBuild.h"

using namespace adaptertest;

namespace {

// A library status whose low byte is 0: still a failure.
constexpr int kLibraryFailure = 0x8100;
// Used both to make the OEM record read fail and to count how often that record is asked for.
constexpr U32 kOemInfoOpcode = 0x010E8481;

// In the order the full report asks for them.
const std::vector<Section> kSections = {
    {"Policies", &Adapter::getShowPolicies},
    {"Boot", &Adapter::getShowBoot},
    {"Defaults", &Adapter::getShowDefaults},
    {"Capabilities", &Adapter::getShowCapabilities},
    {"Secure Boot", &Adapter::getSecureBootDetails},
};

// The golden tests all take their text from here, so adding a section to kSections or moving one
// affects each of their files, as well as the sections that RecordsAreReadOnce walks.
std::string allSections(int oem) {
    return sectionsText(kSections, oem);
}

// "status|members|last member".
std::string extent(int status, const json::Object& obj) {
    // An object without members leaves count at 0 and last at "-", so a section that failed before
    // adding anything reads "4|0|-".
    size_t count = 0;
    std::string last = "-";
    // Name and count advance together in one pass. The last name shows how far a builder got,
    // because members come out in the order they were added.
    for (auto it = obj.Begin(); it != obj.End(); ++it, ++count)
        last = (*it).name;
    // The status is printed in decimal, so 0x8100 appears as 33024.
    return std::to_string(status) + "|" + std::to_string(count) + "|" + last;
}

// The "Policy" names of the table's rows, in order.
std::string policyRows(int status, const json::Object& obj) {
    // The status leads the text, so a row list can only match when the builder's result matches
    // too.
    std::string out = std::to_string(status) + "|";
    const auto table = obj.Find("Policies Table");
    // A missing table gives "0|no table", which stays distinct from a table without rows, "0|".
    if (table == obj.End())
        return out + "no table";
    const json::Array& rows = (*table).element;
    for (auto it = rows.Begin(); it != rows.End(); ++it) {
        const json::Object& row = *it;
        // dumpValue keeps the quotes of a string, which is why the expected rows carry escaped
        // ones. The comma goes only between rows, and ExtendedPropertiesAbsent cuts at the last
        // one, so a policy name containing a comma would break that test.
        out += (it == rows.Begin() ? "" : ",") + dumpValue(row["Policy"]);
    }
    return out;
}

// The failure and read-count tests build on this board as well as the golden one. A change to its
// JSON file can therefore shift the member counts in FailedLoadsKeepWhatWasAdded and the number of
// reads in RecordsAreReadOnce.
Json everyBranch() {
    return patchedController("settings_sections_every_branch.json");
}

}  // namespace

TEST(AdapterSettingsSections, BuiltInBoards) {
    // A null scenario selects the simulator's built-in host; the later hosts are given their
    // scenario explicitly.
    SimHost host(Json(nullptr));
    EXPECT_FIXTURE_GOLDEN("adapter/settings_sections_builtin_ctrl0.txt",
                          host.run([] { return allSections(0); }));
    // Without its first board the built-in host's second board comes first.
    Json scenario = builtInHost();
    // The assertion leaves the test at once, so the indexing below never runs on a scenario that
    // is not an object.
    ASSERT_TRUE(scenario.is_object());
    // Erasing by index moves the remaining boards down one place, so the same call that reported
    // the first board now reports the next one.
    scenario["controllers"].erase(0);
    SimHost second(scenario);
    EXPECT_FIXTURE_GOLDEN("adapter/settings_sections_builtin_ctrl3.txt",
                          second.run([] { return allSections(0); }));
}

TEST(AdapterSettingsSections, OemWordings) {
    // One value drives both sides: it is written into the board's scenario and passed to
    // allSections as the wording. It also picks the golden file, so each value here needs its own,
    // such as settings_sections_oem3.txt.
    for (int oem : {3, 2}) {
        Json scenario = builtInHost();
        ASSERT_TRUE(scenario.is_object());
        scenario["controllers"][0]["oem"] = oem;
        SimHost host(scenario);
        EXPECT_FIXTURE_GOLDEN("adapter/settings_sections_oem" + std::to_string(oem) + ".txt",
                              host.run([oem] { return allSections(oem); }));
    }
}

TEST(AdapterSettingsSections, EveryBranchTaken) {
    // Paired with NoBranchTaken: a conditional member should show in this golden file and be
    // missing, or take its other text, in that one.
    SimHost host(everyBranch());
    EXPECT_FIXTURE_GOLDEN("adapter/settings_sections_every_branch.txt",
                          host.run([] { return allSections(0); }));
}

TEST(AdapterSettingsSections, NoBranchTaken) {
    // Called without a patch, oneController gives the plain base board that the value tests below
    // modify one field at a time.
    SimHost host(oneController());
    EXPECT_FIXTURE_GOLDEN("adapter/settings_sections_no_branch.txt",
                          host.run([] { return allSections(0); }));
}

TEST(AdapterSettingsSections, DefaultsValueTexts) {
    // Each case patches the base board, names the members to pick and gives the expected text: the
    // status, then key=value for each key in the order listed.
    struct Case {
        Json patch;
        std::vector<std::string> keys;
        std::string expected;
    };
    // Wraps the fields in the mfcDefaults object. The double braces at the call matter: the inner
    // pair is one key with its value, the outer pair the object that holds it.
    const auto mfc = [](Json fields) { return Json{{"mfcDefaults", std::move(fields)}}; };
    // Strip code 7 is 512 * 2^7 = 65536 bytes, or 64 KB. Code 31 gives 2^30 KB, while code 32
    // would need 2^31, one more than a signed 32-bit word holds, so the text is empty. For ZCR
    // only 1 and 31 have names here, and the neighbours 15 and 32 fall back to Unknown. Bit 0x4000
    // of ldOperations is what lets the BreakMirror code be read: with it 0 means all redundant
    // levels, without it the answer is No.
    const Case cases[] = {
        // Strip sizes count powers of two from 512 bytes; past code 31 there is
        // no size a signed word can show.
        {mfc({{"stripeSize", 0}}), {"Strip Size"}, "0|Strip Size=\"512Bytes\""},
        {mfc({{"stripeSize", 1}}), {"Strip Size"}, "0|Strip Size=\"1 KB\""},
        {mfc({{"stripeSize", 7}}), {"Strip Size"}, "0|Strip Size=\"64 KB\""},
        {mfc({{"stripeSize", 11}}), {"Strip Size"}, "0|Strip Size=\"1024 KB\""},
        {mfc({{"stripeSize", 31}}), {"Strip Size"}, "0|Strip Size=\"1073741824 KB\""},
        {mfc({{"stripeSize", 32}}), {"Strip Size"}, "0|Strip Size=\"\""},
        {mfc({{"stripeSize", 255}}), {"Strip Size"}, "0|Strip Size=\"\""},
        {mfc({{"zcrConfig", 0}}), {"ZCR Config"}, "0|ZCR Config=\"Unknown\""},
        {mfc({{"zcrConfig", 1}}), {"ZCR Config"}, "0|ZCR Config=\"RADIOS\""},
        {mfc({{"zcrConfig", 15}}), {"ZCR Config"}, "0|ZCR Config=\"Unknown\""},
        {mfc({{"zcrConfig", 31}}), {"ZCR Config"}, "0|ZCR Config=\"IDSEL\""},
        {mfc({{"zcrConfig", 32}}), {"ZCR Config"}, "0|ZCR Config=\"Unknown\""},
        // Taken only when exactly 1.
        {mfc({{"directPdMapping", 2}, {"exposeEnclosureDevices", 1}}),
         {"Direct PD Mapping", "Expose Enclosure Devices"},
         "0|Direct PD Mapping=\"No\"|Expose Enclosure Devices=\"Yes\""},
        {mfc({{"disablePowerSavings", 1}}),
         {"Power Saving option"},
         "0|Power Saving option=\"Enabled\""},
        {mfc({{"detectCMETimer", 0}}),
         {"Time taken to detect CME"},
         "0|Time taken to detect CME=\"60 sec\""},
        {mfc({{"allowUnCertifiedHDDs", 1}, {"smartMode", 1}, {"coercion", 1}}),
         {"Un-Certified Hard Disk Drives", "SMART Mode", "Coercion Mode"},
         "0|Un-Certified Hard Disk Drives=\"Allow\"|SMART Mode=\"Disable\"|Coercion Mode=\"128 "
         "MB\""},
        {mfc({{"writeBack", 0}, {"readAhead", 2}}),
         {"Write Policy", "Read Policy"},
         "0|Write Policy=\"WT\"|Read Policy=\"Adaptive\""},
        // Without the capability bit the 2-bit code is not read.
        {mfc({{"breakMirrorRAIDSupport", 1}}),
         {"BreakMirror RAID Support"},
         "0|BreakMirror RAID Support=\"No\""},
        {{{"mfcDefaults", {{"breakMirrorRAIDSupport", 0}}},
          {"capabilities", {{"ldOperations", "0x4000"}}}},
         {"BreakMirror RAID Support"},
         "0|BreakMirror RAID Support=\"supported for all redundant RAID levels\""},
        {{{"mfcDefaults", {{"breakMirrorRAIDSupport", 3}}},
          {"capabilities", {{"ldOperations", "0x4000"}}}},
         {"BreakMirror RAID Support"},
         "0|BreakMirror RAID Support=\"N/A\""},
    };
    for (const Case& c : cases) {
        // A new host for every case keeps one patch from carrying over into the next.
        SimHost host(oneController(c.patch));
        // The patch is printed on a mismatch, since the line number is the same for all cases.
        EXPECT_EQ(buildSection(host, &Adapter::getShowDefaults, pick(c.keys)), c.expected)
            << c.patch.dump();
    }
}

TEST(AdapterSettingsSections, PowerSavePolicyTexts) {
    const std::vector<std::string> key = {"VD PowerSave Policy"};
    struct Case {
        int policy;
        // Changes the wording of policy 6 only: "Maximum" without the bit, "Maximum without
        // caching" with it.
        bool maxWithCache;  // ldOperations.supportPSMaxWithCache
        const char* text;
    };
    // Codes 0, 3 and 4 share one text, as do 1 and 5. The value 255 has a text of its own and does
    // not fall into the "Controller Defined" group.
    const Case cases[] = {
        {0, false, "Controller Defined"},
        {1, false, "Automatic"},
        {2, false, "Maximum with caching"},
        {3, false, "Controller Defined"},
        {4, false, "Controller Defined"},
        {5, false, "Automatic"},
        {6, false, "Maximum"},
        {6, true, "Maximum without caching"},
        {255, false, "None"},
    };
    for (const Case& c : cases) {
        // The policy and the capability bit sit in different records, so the patch has to set
        // both. Capability masks are given as hex strings, here 0x2000 for the bit alone.
        SimHost host(oneController(
            {{"properties", {{"defaultLdPSPolicy", c.policy}}},
             {"capabilities", {{"ldOperations", c.maxWithCache ? "0x2000" : "0x0"}}}}));
        // The left operand must be a std::string, because two string literals or char pointers
        // cannot be joined with +.
        EXPECT_EQ(buildSection(host, &Adapter::getShowDefaults, pick(key)),
                  std::string("0|VD PowerSave Policy=\"") + c.text + "\"")
            << c.policy << " " << c.maxWithCache;
    }
}

TEST(AdapterSettingsSections, PoliciesAndBootValueTexts) {
    struct Case {
        // The table mixes two sections, so each case carries the builder that produces its
        // members.
        Builder builder;
        Json patch;
        std::vector<std::string> keys;
        std::string expected;
    };
    const auto prop = [](Json fields) { return Json{{"properties", std::move(fields)}}; };
    const auto mfc = [](Json fields) { return Json{{"mfcDefaults", std::move(fields)}}; };
    // The leak rate is divided by 60 with the remainder dropped: 1440 gives 24 and 59 gives 0. It
    // is expected without quotes because the member is a number. Spin-down code 4 reads as None,
    // like 0. The disable flags are shown inverted, as Enable members, and disableCtrlR counts as
    // set at 2, unlike directPdMapping in the Defaults cases, which needs exactly 1.
    const Case cases[] = {
        {&Adapter::getShowPolicies,
         prop({{"eccBucketLeakRate", 1440}}),
         {"ECC Bucket Leak Rate (hrs)"},
         "0|ECC Bucket Leak Rate (hrs)=24"},
        {&Adapter::getShowPolicies,
         prop({{"eccBucketLeakRate", 59}}),
         {"ECC Bucket Leak Rate (hrs)"},
         "0|ECC Bucket Leak Rate (hrs)=0"},
        {&Adapter::getShowPolicies,
         prop({{"disableAutoDetectBackplane", 1}}),
         {"Auto detect BackPlane"},
         "0|Auto detect BackPlane=\"disable auto detect SGPIO\""},
        {&Adapter::getShowPolicies,
         prop({{"disableAutoDetectBackplane", 3}}),
         {"Auto detect BackPlane"},
         "0|Auto detect BackPlane=\"disable both auto detect\""},
        // The factory flush time is a constant, whatever the property holds.
        {&Adapter::getShowPolicies,
         prop({{"cacheFlushInterval", 9}, {"coercionMode", 2}}),
         {"Flush Time(Default)", "Drive Coercion Mode"},
         "0|Flush Time(Default)=\"4s\"|Drive Coercion Mode=\"1GB\""},
        {&Adapter::getShowBoot,
         mfc({{"spindownMode", 0}}),
         {"Spin Down Mode"},
         "0|Spin Down Mode=\"None\""},
        {&Adapter::getShowBoot,
         mfc({{"spindownMode", 1}}),
         {"Spin Down Mode"},
         "0|Spin Down Mode=\"Internal Only\""},
        {&Adapter::getShowBoot,
         mfc({{"spindownMode", 2}}),
         {"Spin Down Mode"},
         "0|Spin Down Mode=\"external only\""},
        {&Adapter::getShowBoot,
         mfc({{"spindownMode", 4}}),
         {"Spin Down Mode"},
         "0|Spin Down Mode=\"None\""},
        {&Adapter::getShowBoot,
         {{"mfcDefaults", {{"disableCtrlR", 2}, {"disableBootCLI", 1}}},
          {"bios", {{"continueOnError", 3}, {"doNotExpose", 0}}}},
         {"Stop BIOS on Error", "Enable Ctrl-R", "Enable PreBoot CLI", "Enable BIOS"},
         "0|Stop BIOS on Error=\"Off\"|Enable Ctrl-R=\"No\"|Enable PreBoot CLI=\"No\"|Enable "
         "BIOS=\"Yes\""},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        EXPECT_EQ(buildSection(host, c.builder, pick(c.keys)), c.expected) << c.patch.dump();
    }
}

TEST(AdapterSettingsSections, PolicyRowsFollowTheirBits) {
    struct Case {
        // Both masks go into the scenario as hex strings and are independent of each other: this
        // one governs rows in the middle of the table, the next one rows at its end.
        const char* ops;   // adapterOperations: the five rate bits
        const char* ops6;  // predictive-fail timer, extended properties, NVMe thermal poll
        std::string rows;
    };
    // Four rows appear even with both masks at 0. The rate rows go between "Interrupt Throttle
    // Completion" and "Cache Flush Interval", and the optional poll intervals follow the latter.
    // 0x0800000A is three bits: 0x08000000 for the thermal poll, 0x8 for the extended record that
    // holds its value, and 0x2 for the predictive-fail timer. The thermal row needs the first two
    // together.
    const Case cases[] = {
        {"0x0", "0x0",
         "0|\"Predictive Fail Poll Interval\",\"Interrupt Throttle Active Count\",\"Interrupt "
         "Throttle Completion\",\"Cache Flush Interval\""},
        // Rebuild and reconstruction only, in table order.
        {"0x09", "0x0",
         "0|\"Predictive Fail Poll Interval\",\"Interrupt Throttle Active Count\",\"Interrupt "
         "Throttle Completion\",\"Rebuild Rate\",\"Reconstruction Rate\",\"Cache Flush "
         "Interval\""},
        {"0x1F", "0x0800000A",
         "0|\"Predictive Fail Poll Interval\",\"Interrupt Throttle Active Count\",\"Interrupt "
         "Throttle Completion\",\"Rebuild Rate\",\"PR Rate\",\"BGI Rate\",\"Check Consistency "
         "Rate\",\"Reconstruction Rate\",\"Cache Flush Interval\",\"SmartPoll Interval for "
         "DirectAttached\",\"NVMe thermal poll Interval\""},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(
            {{"capabilities", {{"adapterOperations", c.ops}, {"adapterOperations6", c.ops6}}}}));
        // policyRows is handed over as the renderer and receives the builder's status together
        // with the filled object.
        EXPECT_EQ(buildSection(host, &Adapter::getShowPolicies, policyRows), c.rows) << c.ops;
    }
}

// The thermal interval and the inactivity switch live only in the extended
// record; a controller that announces them without giving that record shows
// neither, rather than a value it does not have.
TEST(AdapterSettingsSections, ExtendedPropertiesAbsent) {
    // 0x28000000 is 0x20000000 plus 0x08000000. The second mask differs from it only by 0x8, so
    // the extended record is the one thing that changes between the first two cases.
    constexpr const char* kAnnouncesBoth = "0x28000000";  // thermal poll and inactivity print
    constexpr const char* kWithRecord = "0x28000008";     // and the extended record
    // Every case gets these values, even those where the record cannot be read, so a member shown
    // by mistake would have real data behind it and be noticed.
    const Json props2 = {{"nvmeThermalPollInterval", 90},
                         {"OnOffProperties", {{"enableInactivityPrint", true}}}};
    struct Case {
        const char* name;
        const char* ops6;
        // An empty array injects no fault.
        Json faults;
        std::string rows;  // the last row, then the section's last member
    };
    // The last two cases expect the same text: a refused extended read must look like a record
    // that was never announced. The first properties read still succeeds there, which is why the
    // other rows remain.
    const Case cases[] = {
        {"record given", kWithRecord, Json::array(),
         "\"NVMe thermal poll Interval\"|Inactivity Print"},
        {"record not announced", kAnnouncesBoth, Json::array(),
         "\"Cache Flush Interval\"|Use drive activity for locate"},
        // The second properties read is the extended one.
        {"record read refused", kWithRecord,
         Json::array({failDcmd(KX_DCMD_CTRL_PROPERTIES_GET, kRefused, 2)}),
         "\"Cache Flush Interval\"|Use drive activity for locate"},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(oneController({{"capabilities", {{"adapterOperations6", c.ops6}}},
                                               {"properties2", props2}}),
                                c.faults));
        const std::string out =
            buildSection(host, &Adapter::getShowPolicies, [](int status, const json::Object& obj) {
                // Both renderers run on the same object, so the table's last row and the section's
                // last member come from a single build.
                const std::string rows = policyRows(status, obj);
                const std::string last = extent(status, obj);
                // Everything up to the last comma is cut, status included. From "0|A,B" only B is
                // left. With no comma rfind returns npos, and npos + 1 wraps to 0, so a one-row or
                // missing table would show up whole, status and all. The second cut turns
                // "0|20|Name" into Name.
                return rows.substr(rows.rfind(',') + 1) + "|" + last.substr(last.rfind('|') + 1);
            });
        EXPECT_EQ(out, c.rows) << c.name;
    }
}

TEST(AdapterSettingsSections, CapabilityLists) {
    const std::vector<std::string> keys = {"Supported Drives", "RAID Level Supported"};
    struct Case {
        const char* pdMix;
        const char* ops5;
        const char* levels;
        int treatR1EAsR10;
        std::string expected;
    };
    // Drive mix bit 0x1 is SAS and 0x2 is SATA, while 0x10 in the other mask adds NVMe. Level bit
    // 0x200 works in reverse: RAID00 is listed unless it is set, so a mask of 0 still names
    // RAID00. 0x602 is 0x400 + 0x200 + 0x2: RAID1 with the drive-count note, which treatR1EAsR10
    // removes. 0xA20 is 0x800 + 0x200 + 0x20: RAID10, with its note when that switch is on. 0x0F7
    // sets seven level bits and leaves 0x200 clear, giving eight names.
    const Case cases[] = {
        {"0x0", "0x0", "0x200", 0, "0|Supported Drives=\"NONE\"|RAID Level Supported=\"\""},
        {"0x1", "0x10", "0x0", 0,
         "0|Supported Drives=\"SAS, NVMe\"|RAID Level Supported=\"RAID00\""},
        {"0x2", "0x0", "0x602", 0,
         "0|Supported Drives=\"SATA\"|RAID Level Supported=\"RAID1(2 or more drives)\""},
        {"0x2", "0x0", "0x602", 1, "0|Supported Drives=\"SATA\"|RAID Level Supported=\"RAID1\""},
        {"0x3", "0x0", "0xA20", 1,
         "0|Supported Drives=\"SAS, SATA\"|RAID Level Supported=\"RAID10(2 or more drives per "
         "span)\""},
        {"0x3", "0x0", "0x0F7", 0,
         "0|Supported Drives=\"SAS, SATA\"|RAID Level Supported=\"RAID0, RAID1, RAID5, RAID6, "
         "RAID00, RAID10, RAID50, RAID60\""},
    };
    for (const Case& c : cases) {
        // The treatR1EAsR10 switch lives in the factory defaults and not with the capabilities, so
        // this section depends on both records.
        SimHost host(oneController({{"capabilities",
                                     {{"pdMixSupport", c.pdMix},
                                      {"adapterOperations5", c.ops5},
                                      {"raidLevels", c.levels}}},
                                    {"mfcDefaults", {{"treatR1EAsR10", c.treatR1EAsR10}}}}));
        EXPECT_EQ(buildSection(host, &Adapter::getShowCapabilities, pick(keys)), c.expected)
            << c.levels;
    }
}

TEST(AdapterSettingsSections, CapabilityConditionalMembers) {
    // A key whose member is absent is shown as "-", so these cases check that a member is left out
    // and not merely empty.
    const std::vector<std::string> keys = {"Enable JBOD", "Enable SystemPD", "Min Download Version",
                                           "Max Transportable DGs"};
    struct Case {
        int oem;
        const char* ops2;  // supportJBOD
        const char* ops7;  // supportFwDowngradeGate
        unsigned minVersion;
        std::string expected;
    };
    // Bit 0x800 adds the JBOD member, and OEM 2 shows it as "Enable SystemPD" instead, never both.
    // The minimum version needs the 0x20 gate and a nonzero number: the third case fails on the
    // number, the fourth on the gate. 5160 reads as 7.16 and 5009 as 7.0, so the final digit is
    // not shown.
    const Case cases[] = {
        {0, "0x0", "0x20", 5160,
         "0|Enable JBOD=-|Enable SystemPD=-|Min Download Version=\"7.16\"|Max Transportable DGs=5"},
        {2, "0x800", "0x20", 5009,
         "0|Enable JBOD=-|Enable SystemPD=\"No\"|Min Download Version=\"7.0\"|Max Transportable "
         "DGs=5"},
        {3, "0x800", "0x20", 0,
         "0|Enable JBOD=\"No\"|Enable SystemPD=-|Min Download Version=-|Max Transportable DGs=5"},
        {0, "0x800", "0x0", 5160,
         "0|Enable JBOD=\"No\"|Enable SystemPD=-|Min Download Version=-|Max Transportable DGs=5"},
    };
    for (const Case& c : cases) {
        // The transportable limit is 0x0105 in every case and must show as 5, which proves that
        // only the low byte is used; the whole word would be 261.
        SimHost host(oneController(
            {{"oem", c.oem},
             {"firmware", {{"minDownloadVersion", c.minVersion}}},
             {"sizing", {{"maxTransportableVDs", "0x0105"}}},
             {"capabilities", {{"adapterOperations2", c.ops2}, {"adapterOperations7", c.ops7}}}}));
        EXPECT_EQ(buildSection(host, &Adapter::getShowCapabilities, pick(keys)), c.expected)
            << c.oem << " " << c.minVersion;
    }
}

// A board that cannot tell its OEM record still gets its whole section, as a
// plain board with its SAS side on.
TEST(AdapterSettingsSections, OemReadFailureReadsAsPlainBoard) {
    const std::vector<std::string> keys = {"Enable JBOD", "Enable SystemPD", "SAS Disable"};
    // OEM 2 and a disabled SAS side are chosen because both answers differ from the plain board's,
    // so falling back is visible in the text.
    const Json board = oneController(
        {{"oem", 2}, {"sasDisable", true}, {"capabilities", {{"adapterOperations2", "0x800"}}}});
    SimHost answered(board);
    // The control: with the OEM record readable the same board shows its own wording and SAS
    // Disable as Yes, so the differences below come from the failed read alone.
    EXPECT_EQ(buildSection(answered, &Adapter::getShowCapabilities, pick(keys)),
              "0|Enable JBOD=-|Enable SystemPD=\"No\"|SAS Disable=\"Yes\"");
    // The second status has a zero low byte, so a check on that byte alone would take the failed
    // read for a success.
    for (int status : {kRefused, kLibraryFailure}) {
        SimHost host(withFaults(board, Json::array({failDcmd(kOemInfoOpcode, status)})));
        // Status 0 shows that the failed read does not fail the section. The count covers the
        // whole section, so adding a member to it changes the 23.
        EXPECT_EQ(buildSection(host, &Adapter::getShowCapabilities, extent),
                  "0|23|FDE Drive Mix Support");
        // Bit 0x800 is still set, so the member stays, but under the plain board's name.
        EXPECT_EQ(buildSection(host, &Adapter::getShowCapabilities, pick(keys)),
                  "0|Enable JBOD=\"No\"|Enable SystemPD=-|SAS Disable=\"No\"")
            << status;
    }
}

TEST(AdapterSettingsSections, FailedLoadsKeepWhatWasAdded) {
    struct Case {
        Builder builder;
        U32 opcode;
        std::string expected;  // status|members|last member
    };
    // The counts fix the order of loading. Boot needs the factory defaults before its first
    // member, the BIOS data after one and the properties after eight. Defaults reads two records
    // before adding anything and the properties after seven members. Moving a load inside a
    // builder changes these numbers.
    const Case cases[] = {
        {&Adapter::getShowDefaults, KX_DCMD_CTRL_MFC_DEFAULTS_GET, "4|0|-"},
        {&Adapter::getShowDefaults, KX_DCMD_CTRL_GET_INFO, "4|0|-"},
        {&Adapter::getShowDefaults, KX_DCMD_CTRL_PROPERTIES_GET, "4|7|Cached IO"},
        {&Adapter::getShowPolicies, KX_DCMD_CTRL_GET_INFO, "4|0|-"},
        {&Adapter::getShowPolicies, KX_DCMD_CTRL_PROPERTIES_GET, "4|0|-"},
        {&Adapter::getShowBoot, KX_DCMD_CTRL_MFC_DEFAULTS_GET, "4|0|-"},
        {&Adapter::getShowBoot, KX_DCMD_CTRL_BIOS_DATA_GET, "4|1|BIOS Enumerate VDs"},
        {&Adapter::getShowBoot, KX_DCMD_CTRL_PROPERTIES_GET, "4|8|Enable BIOS"},
        {&Adapter::getShowCapabilities, KX_DCMD_CTRL_MFC_DEFAULTS_GET, "4|0|-"},
        {&Adapter::getShowCapabilities, KX_DCMD_CTRL_GET_INFO, "4|0|-"},
        {&Adapter::getSecureBootDetails, KX_DCMD_CTRL_GET_INFO, "4|0|-"},
    };
    for (const Case& c : cases) {
        // Without an explicit status failDcmd injects the 4 that all rows expect, and the builder
        // must hand it back unchanged.
        SimHost host(withFaults(everyBranch(), Json::array({failDcmd(c.opcode)})));
        EXPECT_EQ(buildSection(host, c.builder, extent), c.expected) << std::hex << c.opcode;
    }
    // A status is a failure whatever its low byte holds.
    SimHost host(withFaults(everyBranch(),
                            Json::array({failDcmd(KX_DCMD_CTRL_PROPERTIES_GET, kLibraryFailure)})));
    // The members match the table's row for the same load, so only the status differs: 33024 in
    // place of 4.
    EXPECT_EQ(buildSection(host, &Adapter::getShowBoot, extent),
              std::to_string(kLibraryFailure) + "|8|Enable BIOS");
}

// The sections only read: one data object fetches each record once for all
// of them, asked twice over; the OEM record, which is not kept, is asked for
// at every call, and the first answer serves the rest.
TEST(AdapterSettingsSections, RecordsAreReadOnce) {
    // Returns the job to run on a host. With 0 rounds it only opens the adapter, which gives a
    // baseline for the reads that opening itself makes.
    const auto sectionsTwice = [](int rounds) {
        return [rounds] {
            useOemWording(0);
            // One adapter serves all rounds. Opening it inside the loop would start with no
            // records kept and defeat the read counts below.
            auto adapter = firstAdapter();
            // The explicit std::string gives both returns the same type, which a lambda without a
            // declared return type requires.
            if (!adapter)
                return std::string("no adapter");
            std::string out;
            for (int r = 0; r < rounds; ++r) {
                for (const Section& s : kSections) {
                    // A new object for each section keeps members of the previous one out of its
                    // dump.
                    json::Object obj;
                    // The status goes in front of the dump, so a builder that fails only in the
                    // second round also makes the halves differ.
                    out += std::to_string((adapter.get()->*s.builder)(obj)) + dump(obj);
                }
            }
            return out;
        };
    };
    SimHost idle(everyBranch());
    // Empty output also rules out "no adapter", so the baseline count comes from an adapter that
    // really opened.
    ASSERT_EQ(idle.run(sectionsTwice(0)), "");
    SimHost host(everyBranch());
    const std::string out = host.run(sectionsTwice(2));
    // Two identical rounds split exactly in the middle. If their lengths differ, the cut falls
    // elsewhere and the comparison fails as well.
    const size_t half = out.size() / 2;
    EXPECT_EQ(out.substr(0, half), out.substr(half));
    const auto reads = [&](U32 opcode) { return host.dcmds(opcode).size(); };
    EXPECT_EQ(reads(KX_DCMD_CTRL_MFC_DEFAULTS_GET), 1u);
    EXPECT_EQ(reads(KX_DCMD_CTRL_BIOS_DATA_GET), 1u);
    EXPECT_EQ(reads(KX_DCMD_CTRL_PROPERTIES_GET), 2u);  // the basic and the extended record
    EXPECT_EQ(reads(KX_DCMD_CTRL_GET_INFO), 1u);
    // Opening the adapter may already ask for the OEM record, so the count is compared with the
    // idle host's and not with a fixed number.
    EXPECT_EQ(reads(kOemInfoOpcode), idle.dcmds(kOemInfoOpcode).size() + 1);
    // The counts are unsigned, so a sum of 0 means that neither kind of write was sent.
    EXPECT_EQ(reads(KX_DCMD_CTRL_PROPERTIES_SET) + reads(KX_DCMD_CTRL_BIOS_DATA_SET), 0u);
}
