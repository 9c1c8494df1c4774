// The simulated firmware's controller properties: named members that are
// checked when the host loads, reads built from them, and writes judged as a
// controller judges them (size, range, features it announces), kept in the
// state only when taken.
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

// Each test boots a one-controller host from a JSON scenario, then talks to it only through the
// get and set commands below, so the checks cover the path from scenario text to packed record and
// back. Writes follow one pattern: read the current record, change it, send it, read again and
// compare. The fixture's read also leaves its command status in a shared member, which has to be
// looked at before the next read replaces it. One test goes further and checks the state file left
// on disk.
constexpr U32 kPropGet = 0x01020100;  // KX_DCMD_CTRL_PROPERTIES_GET
constexpr U32 kPropSet = 0x01020200;  // KX_DCMD_CTRL_PROPERTIES_SET
// Status expected of every refused write in the tables, whether the cause is a length, a range, a
// mailbox byte or a feature that is not announced.
constexpr U32 kInvalidParameter = 3;
// Capability words the cases set: adapterOperations2 0x800 is supportJBOD,
// adapterOperations6 0x8 supportCtrlPropExt.

class CtrlPropsTest : public SimTest {
  protected:
    U32 start(const Json& scenario) { return restartFrom(scenario); }
    // Fetches the property record. The argument does two jobs: it goes out as the first mailbox
    // byte, and it picks the transfer length, the whole record when nonzero and the basic half
    // when 0. The record is returned even if the command failed, so a caller that relies on it
    // should check last_ first.
    KX_CTRL_PROP_EXT read(U8 extended) {
        KX_CTRL_PROP_EXT ext;
        // Clearing the whole record gives a basic read a second half of zeros instead of stack
        // contents, which the memcmp checks and the writes built from this record depend on.
        std::memset(&ext, 0, sizeof(ext));
        last_ = dcmd(0, kPropGet, QJ_DIR_READ, &ext, extended ? sizeof(ext) : sizeof(KX_CTRL_PROP),
                     {extended});
        return ext;
    }
    // Status of the latest read. It starts at 0, so it says nothing until a read has been made.
    U32 last_ = 0;
};

TEST_F(CtrlPropsTest, MembersThatNoControllerCouldHoldDoNotLoad) {
    // One fault per row: a controller patch as JSON text and the message that must name it. The
    // message carries the full path of the member, with the array index where there is one, as in
    // perfTunerValues[0]. The numbers sit one past the limit, such as 101 for 100 or 8 for 7, so a
    // limit that is off by one shows up here.
    struct Case {
        const char* patch;
        const char* named;
    };
    const Case cases[] = {
        {R"({"properties": {"rebuildRate": 101}})", "properties.rebuildRate: 101 is above 100"},
        {R"({"properties": {"rebuildrate": 30}})", "properties.rebuildrate: unknown member"},
        {R"({"properties": {"OnOffProperties": {"enableJBOD": 1}}})",
         "properties.OnOffProperties.enableJBOD: not true or false"},
        {R"({"properties": {"OnOffProperties2": {"pcieRefClkOverride": 8}}})",
         "properties.OnOffProperties2.pcieRefClkOverride: 8 is above 7"},
        {R"({"properties": {"perfTunerValues": [{}, {}, {}, {}, {}]}})",
         "properties.perfTunerValues: not an array of at most 4 entries"},
        {R"({"properties": {"perfTunerValues": [{"maxFlushLines": 256}]}})",
         "properties.perfTunerValues[0].maxFlushLines: 256 is above 255"},
        {R"({"properties": "fast"})", "properties: not an object"},
        {R"({"properties2": {"enablePdSpindownAtShutdown": 32}})",
         "properties2.enablePdSpindownAtShutdown: 32 is above 31"},
        {R"({"properties2": {"OnOffProperties": {"reserved1": 0}}})",
         "properties2.OnOffProperties.reserved1: unknown member"},
    };
    // The text is parsed here, so a row must be well-formed JSON; only its content may be wrong.
    for (const Case& c : cases)
        expectNotLoaded(oneControllerHost(Json::parse(c.patch)), c.named);
}

TEST_F(CtrlPropsTest, ReadsAreBuiltFromTheNamedMembers) {
    ASSERT_EQ(start(oneControllerHost(
                  {{"capabilities", {{"adapterOperations6", "0x8"}}},
                   {"properties",
                    {{"rebuildRate", 30},
                     {"eccBucketLeakRate", 1440},
                     {"OnOffProperties", {{"enableJBOD", true}, {"disableSESMonitoring", true}}},
                     {"OnOffProperties2", {{"pciePERSTOverride", 5}}},
                     {"perfTunerValues", {{{"maxFlushLines", 32}}, {{"numOrderIOs", 4}}}},
                     {"sriovOptions", {{"VFQDMode", 9}}}}},
                   {"properties2", {{"nvmeThermalPollInterval", 60}}}})),
              0u);
    // The extended form is needed because nvmeThermalPollInterval lies in the second half of the
    // record.
    const KX_CTRL_PROP_EXT ext = read(1);
    ASSERT_EQ(last_, 0u);
    const KX_CTRL_PROP& p = ext.ctrlProp1;
    EXPECT_EQ(p.rebuildRate, 30);
    EXPECT_EQ(p.eccBucketLeakRate, 1440);
    EXPECT_EQ(p.OnOffProperties.enableJBOD, 1u);
    EXPECT_EQ(p.OnOffProperties.disableSESMonitoring, 1u);
    EXPECT_EQ(p.OnOffProperties2.pciePERSTOverride, 5u);
    // The scenario gives two entries with a different member in each, so these two lines also show
    // that array positions are kept.
    EXPECT_EQ(p.perfTunerValues[0].maxFlushLines, 32);
    EXPECT_EQ(p.perfTunerValues[1].numOrderIOs, 4);
    EXPECT_EQ(p.sriovOptions.VFQDMode, 9);
    EXPECT_EQ(ext.ctrlProp2.nvmeThermalPollInterval, 60);
    // The controller information carries the same settings.
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    ASSERT_EQ(send(record(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 0, &info, sizeof(info))), 0u);
    // Whole blocks are compared, not just the members set above, so a setting that reaches only
    // one of the two answers is found even if no line here names it.
    EXPECT_EQ(std::memcmp(&info.properties, &ext.ctrlProp1, sizeof(info.properties)), 0);
    EXPECT_EQ(std::memcmp(&info.prop, &ext.ctrlProp2, sizeof(info.prop)), 0);
}

TEST_F(CtrlPropsTest, WritesAreJudgedAsTheFirmwareJudgesThem) {
    // Length and mailbox byte are separate columns so that they can disagree: a basic write of 128
    // bytes or an extended one of 64 must be refused. The length must not exceed
    // sizeof(KX_CTRL_PROP_EXT), since the data is sent from a record of that type.
    struct Case {
        const char* name;
        const char* ops2;  // adapterOperations2
        const char* ops6;  // adapterOperations6
        U8 extended;
        U32 length;
        std::function<void(KX_CTRL_PROP_EXT&)> change;
        U32 status;
    };
    // Sends the record back as it was read, so a refusal can only come from the length, the
    // mailbox byte or the missing capability, not from a value.
    const auto none = [](KX_CTRL_PROP_EXT&) {};
    const Case cases[] = {
        {"basic", "0x0", "0x0", 0, 64, [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.rebuildRate = 60; },
         0},
        {"basic of half the size", "0x0", "0x0", 0, 32, none, kInvalidParameter},
        {"basic of the extended size", "0x0", "0x0", 0, 128, none, kInvalidParameter},
        {"rate above 100 per cent", "0x0", "0x0", 0, 64,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.ccRate = 101; }, kInvalidParameter},
        {"backplane code 4", "0x0", "0x0", 0, 64,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.disableAutoDetectBackplane = 4; },
         kInvalidParameter},
        {"JBOD without the feature", "0x0", "0x0", 0, 64,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.OnOffProperties.enableJBOD = 1; },
         kInvalidParameter},
        {"JBOD with the feature", "0x800", "0x0", 0, 64,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.OnOffProperties.enableJBOD = 1; }, 0},
        {"extended without the record", "0x0", "0x0", 1, 128, none, kInvalidParameter},
        {"extended of the basic size", "0x0", "0x8", 1, 64, none, kInvalidParameter},
        // The basic block of an extended write is not taken.
        {"extended", "0x0", "0x8", 1, 128,
         [](KX_CTRL_PROP_EXT& e) {
             // 99 is within the limit of 100, so it gives no cause for refusal; the later check
             // that the rate is still 30 then shows that this half was ignored.
             e.ctrlProp1.rebuildRate = 99;
             e.ctrlProp2.predFailDAInterval = 90;
         },
         0},
        {"spin-down of a drive kind that does not exist", "0x0", "0x8", 1, 128,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp2.enablePdSpindownAtShutdown = 0x20; },
         kInvalidParameter},
        {"spin-down without the feature", "0x0", "0x8", 1, 128,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp2.enablePdSpindownAtShutdown = 0x01; },
         kInvalidParameter},
        {"mailbox byte 2", "0x0", "0x8", 2, 128, none, kInvalidParameter},
    };
    // Each row starts its own controller with a rebuild rate of 30, so a write taken in one row
    // cannot affect the next.
    for (const Case& c : cases) {
        ASSERT_EQ(
            start(oneControllerHost(
                {{"capabilities", {{"adapterOperations2", c.ops2}, {"adapterOperations6", c.ops6}}},
                 {"properties", {{"rebuildRate", 30}}}})),
            0u)
            << c.name;
        // The record as the controller answers it, changed and sent back.
        KX_CTRL_PROP_EXT sent = read(c.extended == 1 && std::string(c.ops6) == "0x8" ? 1 : 0);
        // The change goes on top of a record just read, so the other members go back with the
        // values the controller reported. Rows that used the basic read send zeros in the second
        // half.
        c.change(sent);
        U8* data = reinterpret_cast<U8*>(&sent);
        EXPECT_EQ(dcmd(0, kPropSet, QJ_DIR_WRITE, data, c.length, {c.extended}), c.status)
            << c.name;
        // Boards without 0x8 are read in the basic form, which leaves ctrlProp2 zero; the
        // spin-down check below therefore tells something only for boards that have it.
        const KX_CTRL_PROP_EXT now = read(std::string(c.ops6) == "0x8" ? 1 : 0);
        // An extended write must change the second half alone: ctrlProp2 equals what was sent,
        // while the rate stays 30 although 99 was sent with it.
        if (c.status == 0 && c.extended) {
            EXPECT_EQ(std::memcmp(&now.ctrlProp2, &sent.ctrlProp2, sizeof(KX_CTRL_PROP_2)), 0)
                << c.name;
            EXPECT_EQ(now.ctrlProp1.rebuildRate, 30) << c.name;
        } else if (c.status == 0) {
            EXPECT_EQ(std::memcmp(&now.ctrlProp1, &sent.ctrlProp1, sizeof(KX_CTRL_PROP)), 0)
                << c.name;
        } else {
            // Refused: the controller holds what it held.
            EXPECT_EQ(now.ctrlProp1.rebuildRate, 30) << c.name;
            // The scenario sets only the rebuild rate, so these members must still be at 0, not at
            // the 101 or 1 that a refused row tried to write.
            EXPECT_EQ(now.ctrlProp1.ccRate, 0) << c.name;
            EXPECT_EQ(now.ctrlProp1.OnOffProperties.enableJBOD, 0u) << c.name;
            EXPECT_EQ(now.ctrlProp2.enablePdSpindownAtShutdown, 0) << c.name;
        }
    }
}

TEST_F(CtrlPropsTest, ATakenWriteIsKeptAsNamedSettingsAndAPresetFeatureMayStayOn) {
    // JBOD is on although the board does not announce it: a write that keeps
    // it on is taken.
    ASSERT_EQ(start(oneControllerHost(
                  {{"capabilities", {{"adapterOperations6", "0x8000"}}},  // PCIe clock override
                   {"properties", {{"OnOffProperties", {{"enableJBOD", true}}}}}})),
              0u);
    // The basic form is used because 0x8000 does not include the 0x8 bit. The record read here
    // already has enableJBOD set, and that is what keeps JBOD on in the write.
    KX_CTRL_PROP_EXT sent = read(0);
    sent.ctrlProp1.bgiRate = 45;
    sent.ctrlProp1.OnOffProperties2.pcieRefClkOverride = 6;
    // Index 3 is the last of the four entries, so the state must keep the full array and not just
    // its beginning.
    sent.ctrlProp1.perfTunerValues[3].numOrderIOs = 7;
    ASSERT_EQ(dcmd(0, kPropSet, QJ_DIR_WRITE, &sent, sizeof(KX_CTRL_PROP), {0}), 0u);
    // The library is shut down before the file is opened, so the checks below are on what was left
    // on disk.
    exitLib();
    std::ifstream in(dir_ + "/state.json");
    const Json props = Json::parse(in)["controllers"][0]["properties"];
    EXPECT_EQ(props["bgiRate"], 45);
    EXPECT_EQ(props["OnOffProperties"]["enableJBOD"], true);
    // Neither the scenario nor the write set this member: switches that are off are stored as
    // false, not left out.
    EXPECT_EQ(props["OnOffProperties"]["copyBackDisabled"], false);
    EXPECT_EQ(props["OnOffProperties2"]["pcieRefClkOverride"], 6);
    EXPECT_EQ(props["perfTunerValues"][3]["numOrderIOs"], 7);
    // Comparing the whole object also fails if a member is added to it or missing from it.
    EXPECT_EQ(props["sriovOptions"], Json({{"sriovEnabled", false}, {"VFQDMode", 0}}));
}

// The enclosure, boot, PCIe and shutdown switches, each taken only from a
// controller that announces it.
TEST_F(CtrlPropsTest, SwitchesOfUnannouncedFeaturesAreRefused) {
    // Each row keeps 0x8 in ops6 so that the extended read works, and adds a feature bit where the
    // write should be taken: 0x20008 is 0x20000 for the PERST override plus 0x8. The same bit can
    // mean different things in the two words: 0x08000000 announces write verify in ops3 and the
    // NVMe poll interval in ops6.
    struct Case {
        const char* name;
        const char* ops3;  // adapterOperations3
        const char* ops6;  // adapterOperations6, with supportCtrlPropExt
        U8 extended;
        std::function<void(KX_CTRL_PROP_EXT&)> change;
        U32 status;
    };
    const Case cases[] = {
        {"write verify", "0x0", "0x8", 0,
         [](KX_CTRL_PROP_EXT& e) {
             e.ctrlProp1.OnOffProperties.enableWriteVerifyDuringCacheFlush = 1;
         },
         kInvalidParameter},
        {"write verify announced", "0x08000000", "0x8", 0,
         [](KX_CTRL_PROP_EXT& e) {
             e.ctrlProp1.OnOffProperties.enableWriteVerifyDuringCacheFlush = 1;
         },
         0},
        {"the 64-VD limit lifted", "0x0", "0x8", 0,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.OnOffProperties.ignore64ldRestriction = 1; },
         kInvalidParameter},
        {"PERST override", "0x0", "0x8", 0,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.OnOffProperties2.pciePERSTOverride = 2; },
         kInvalidParameter},
        {"PERST override announced", "0x0", "0x20008", 0,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.OnOffProperties2.pciePERSTOverride = 2; }, 0},
        {"start-of-day logs", "0x0", "0x8", 0,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp1.OnOffProperties2.captureSODPLLogs = 1; },
         kInvalidParameter},
        {"inactivity print", "0x0", "0x8", 1,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp2.OnOffProperties.enableInactivityPrint = 1; },
         kInvalidParameter},
        {"boot drive selection off", "0x0", "0x8", 1,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp2.OnOffProperties.disableAutoSelectBootDrive = 1; },
         kInvalidParameter},
        {"boot drive selection off announced", "0x0", "0x40000008", 1,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp2.OnOffProperties.disableAutoSelectBootDrive = 1; },
         0},
        // A value, not a switch: any change needs the feature.
        {"NVMe poll interval", "0x0", "0x8", 1,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp2.nvmeThermalPollInterval = 30; },
         kInvalidParameter},
        {"NVMe poll interval announced", "0x0", "0x08000008", 1,
         [](KX_CTRL_PROP_EXT& e) { e.ctrlProp2.nvmeThermalPollInterval = 30; }, 0},
    };
    // The poll interval is preset to 60 so that the rows writing 30 are a real change from a
    // nonzero value. The preset loads even on boards that do not announce the feature; only the
    // write is judged by it.
    for (const Case& c : cases) {
        ASSERT_EQ(start(oneControllerHost(
                      {{"capabilities", {{"adapterOperations3", c.ops3},
                                         {"adapterOperations6", c.ops6}}},
                       {"properties2", {{"nvmeThermalPollInterval", 60}}}})),
                  0u)
            << c.name;
        KX_CTRL_PROP_EXT before = read(1);
        KX_CTRL_PROP_EXT sent = before;
        c.change(sent);
        const U32 length = c.extended ? sizeof(sent) : sizeof(KX_CTRL_PROP);
        EXPECT_EQ(dcmd(0, kPropSet, QJ_DIR_WRITE, &sent, length, {c.extended}), c.status)
            << c.name;
        const KX_CTRL_PROP_EXT now = read(1);
        // One comparison of both halves works because a row changes only the half that its write
        // carries. A basic row leaves ctrlProp2 in sent as it was read, and an extended row does
        // the same with ctrlProp1. A taken row that changed both would fail here, as the half not
        // carried would keep its old value.
        const KX_CTRL_PROP_EXT& expected = c.status == 0 ? sent : before;
        EXPECT_EQ(std::memcmp(&now, &expected, sizeof(now)), 0) << c.name;
    }
}

}  // namespace
}  // namespace simtest
