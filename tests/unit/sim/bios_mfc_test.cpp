// The simulated firmware's BIOS settings, manufacturing defaults and span
// division: members checked when the host loads, records built from them,
// BIOS writes judged as a controller judges them and kept only when taken.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxBiosData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfigSpan.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

// Runs the simulated library through whole sessions, each started from a scenario written to its
// own state folder, and reads the outcome back with DCMDs. Hosts that must not load are judged by
// the init status and the text on standard error, the others by the records they answer with. The
// BIOS reader leaves its status in a fixture member, so a test has to look at that before it
// relies on the returned bytes. BIOS writes are followed by a second read in the same session,
// which shows whether the record was kept.
constexpr U32 kBiosGet = 0x010C0100;  // KX_DCMD_CTRL_BIOS_DATA_GET
constexpr U32 kBiosSet = 0x010C0200;  // KX_DCMD_CTRL_BIOS_DATA_SET
constexpr U32 kMfcGet = 0x010E0201;   // KX_DCMD_CTRL_MFC_DEFAULTS_GET
constexpr U32 kSpanList = 0x03020200;  // KX_DCMD_LD_GET_SPAN_LIST
constexpr U32 kInvalidParameter = 3;
constexpr U32 kDeviceNotFound = 12;

// merge_patch adds the patch's members and replaces any it repeats, so a patch can override even
// the index or the address. The fixed address is there for the manufacturing defaults, whose
// sasAddr is compared with it.
Json controller(const Json& patch) {
    Json c = {{"index", 0}, {"sasAddress", "0x500062B2001A4C80"}};
    c.merge_patch(patch);
    return {{"controllers", {c}}};
}

// Adds the bytes modulo 256: the cast back to U8 drops the carry on each step. A record is valid
// when the result is 0, so bytes adding up to 0x1A need a checksum of 0xE6.
U8 sum(const void* record, size_t n) {
    U8 s = 0;
    for (size_t i = 0; i < n; ++i)
        s = static_cast<U8>(s + static_cast<const U8*>(record)[i]);
    return s;
}

class BiosMfcTest : public SimTest {
  protected:
    // Opens a session that inherits nothing: the running one is closed first, and the counter
    // gives a new folder (state1, state2 and so on), so a BIOS write kept by an earlier session
    // cannot leak in. The scenario file and its variable must be in place before initLib, whose
    // status is returned for the caller to judge.
    U32 start(const Json& scenario) {
        exitLib();
        dir_ = scratch_.path().string() + "/state" + std::to_string(++sessions_);
        ::setenv("TOVRANE_SIM_DIR", dir_.c_str(), 1);
        writeState("scenario.json", scenario.dump());
        useScenario(dir_ + "/scenario.json");
        QJ_CTRL_LIST_T list;
        return initLib(&list);
    }
    KX_BIOS_DATA readBios() {
        KX_BIOS_DATA b;
        // The fill makes bytes that the library leaves unwritten show up as 0xEE instead of
        // passing for zero settings.
        std::memset(&b, 0xEE, sizeof(b));
        last_ = dcmd(0, kBiosGet, QJ_DIR_READ, &b, sizeof(b));
        return b;
    }
    U32 last_ = 0;
    int sessions_ = 0;
};

TEST_F(BiosMfcTest, MembersThatNoControllerCouldHoldDoNotLoad) {
    struct Case {
        Json patch;
        const char* named;
    };
    // Numeric limits are tried one above the highest accepted value. In the checksum case the
    // given 0 is taken as it stands, so the bytes add up to 1 + 0 = 1 and the host is refused;
    // leaving checkSum out would have had it computed.
    const Case cases[] = {
        {{{"bios", {{"continueOnError", 4}}}}, "bios.continueOnError: 4 is above 3"},
        {{{"bios", {{"bootDeviceIsPD", 2}}}}, "bios.bootDeviceIsPD: 2 is above 1"},
        {{{"bios", {{"bootTargetId", 1}, {"checkSum", 0}}}},
         "bios.checkSum: the 64 bytes add up to 1, not 0 modulo 256"},
        {{{"bios", {{"bootTarget", 1}}}}, "bios.bootTarget: unknown member"},
        {{{"bios", "on"}}, "bios: not an object"},
        {{{"mfcDefaults", {{"writeBack", 3}}}}, "mfcDefaults.writeBack: 3 is above 2"},
        {{{"mfcDefaults", {{"cachedIo", 2}}}}, "mfcDefaults.cachedIo: 2 is above 1"},
        {{{"mfcDefaults", {{"breakMirrorRAIDSupport", 4}}}},
         "mfcDefaults.breakMirrorRAIDSupport: 4 is above 3"},
        // The address is the controller's own member.
        {{{"mfcDefaults", {{"sasAddr", 1}}}}, "mfcDefaults.sasAddr: unknown member"},
    };
    for (const Case& c : cases) {
        // gtest allows one stderr capture at a time, so each pass has to fetch its text before the
        // next pass starts another.
        testing::internal::CaptureStderr();
        EXPECT_EQ(start(controller(c.patch)), 0x8019u) << c.named;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.named), std::string::npos)
            << c.named;
    }
}

TEST_F(BiosMfcTest, RecordsAreBuiltFromTheNamedMembers) {
    ASSERT_EQ(start(controller(
                  {{"bios", {{"bootTargetId", "0x0012"}, {"bootDeviceIsPD", 1},
                             {"continueOnError", 3}, {"exposeAllDrives", 4}}},
                   {"mfcDefaults",
                    {{"stripeSize", 9}, {"writeBack", 1}, {"spinDownTime", 300},
                     {"disableJoinMirror", 1}, {"autoCfgOption", 15}, {"maxLDs", 2},
                     {"predictiveFailureLED", 1}, {"parityReadCacheBypass", 1}}}})),
              0u);
    const KX_BIOS_DATA b = readBios();
    ASSERT_EQ(last_, 0u);
    EXPECT_EQ(b.bootTargetId, 0x12);
    EXPECT_EQ(b.bootDeviceIsPD, 1);
    EXPECT_EQ(b.continueOnError, 3);
    EXPECT_EQ(b.exposeAllDrives, 4);
    // Without a checksum in the member the firmware makes the record add up.
    EXPECT_EQ(sum(&b, sizeof(b)), 0);
    // The named members add up to 0x12 + 1 + 3 + 4 = 0x1A, which makes the checksum 0xE6. The
    // equality also shows that the unnamed bytes contribute nothing to the sum.
    EXPECT_EQ(b.checkSum, static_cast<U8>(0x100 - 0x12 - 1 - 3 - 4));

    KX_MFC_DEFAULTS m;
    std::memset(&m, 0xEE, sizeof(m));
    ASSERT_EQ(dcmd(0, kMfcGet, QJ_DIR_READ, &m, sizeof(m)), 0u);
    // The byte view pins where the bit fields land, which reading them back through the same
    // struct could not reveal.
    const U8* bytes = reinterpret_cast<const U8*>(&m);
    EXPECT_EQ(m.sasAddr, 0x500062B2001A4C80ull);
    EXPECT_EQ(m.stripeSize, 9);
    EXPECT_EQ(m.writeBack, 1);
    // 300 does not fit in one byte, so a field or a parser cut to eight bits would give 44 here.
    EXPECT_EQ(m.spinDownTime, 300);
    // Bit 4 of byte 64; autoCfgOption spans byte 66 bit 7 and byte 67 bits 0-2,
    // maxLDs byte 67 bits 3-6, the LED bit 7; byte 75 bit 6.
    EXPECT_EQ(bytes[64], 0x10);
    // autoCfgOption 15 is binary 1111: its lowest bit becomes 0x80 in byte 66 and the other three
    // become 0x07 in byte 67. With maxLDs 2 shifted to 0x10 and the LED bit 0x80, byte 67 is 0x97.
    EXPECT_EQ(bytes[66], 0x80);
    EXPECT_EQ(bytes[67], 0x07 | 2 << 3 | 0x80);
    EXPECT_EQ(bytes[75], 0x40);
    EXPECT_EQ(bytes[12], 1);
}

TEST_F(BiosMfcTest, BiosWritesAreJudgedAsTheFirmwareJudgesThem) {
    const Json scenario = controller({{"bios", {{"bootTargetId", 1}, {"exposeAllDrives", 2}}}});
    // The old checksum is cleared first, or it would count towards the new one. If the other bytes
    // add up to 0, the cast turns 0x100 into 0, which is still right.
    auto valid = [](KX_BIOS_DATA b) {
        b.checkSum = 0;
        b.checkSum = static_cast<U8>(0x100 - sum(&b, sizeof(b)));
        return b;
    };
    struct Case {
        const char* name;
        std::function<void(KX_BIOS_DATA&)> change;
        U32 length;
        U32 status;
    };
    // Each refused case has a single fault. The short record has a correct checksum and is only
    // one byte under 64, and the bad member values get a fresh checksum, so the status cannot come
    // from the sum.
    const Case cases[] = {
        {"short record", [&](KX_BIOS_DATA& b) { b = valid(b); }, 63, kInvalidParameter},
        {"does not add up", [](KX_BIOS_DATA& b) { b.checkSum = static_cast<U8>(b.checkSum + 1); },
         64, kInvalidParameter},
        {"unknown boot mode",
         [&](KX_BIOS_DATA& b) {
             b.continueOnError = 4;
             b = valid(b);
         },
         64, kInvalidParameter},
        {"boot device neither drive nor virtual drive",
         [&](KX_BIOS_DATA& b) {
             b.bootDeviceIsPD = 2;
             b = valid(b);
         },
         64, kInvalidParameter},
        {"taken",
         [&](KX_BIOS_DATA& b) {
             b.continueOnError = 2;
             // 0xFFFF fills both bytes of the id. With continueOnError 2 and exposeAllDrives 2 the
             // bytes add up to 0x202, so the checksum becomes 0xFE.
             b.bootTargetId = 0xFFFF;
             b = valid(b);
         },
         64, 0},
    };
    for (const Case& c : cases) {
        // A new session per case restores the scenario's settings; otherwise a record taken
        // earlier would be the starting point of the next case.
        ASSERT_EQ(start(scenario), 0u);
        const KX_BIOS_DATA before = readBios();
        KX_BIOS_DATA next = before;
        c.change(next);
        EXPECT_EQ(dcmd(0, kBiosSet, QJ_DIR_WRITE, &next, c.length), c.status) << c.name;
        const KX_BIOS_DATA after = readBios();
        // A refused write must leave the whole record as it was, not just the member at fault,
        // hence the comparison of all its bytes.
        const KX_BIOS_DATA& expected = c.status == 0 ? next : before;
        EXPECT_EQ(std::memcmp(&after, &expected, sizeof(after)), 0) << c.name;
    }
}

// The expected divisions use at least two spans and no more drives in a span than maxArms. Eight
// drives with 32 arms give 4 4, not one span of 8; ten drives with 4 arms need three spans, and
// the last takes the remaining 2.
TEST_F(BiosMfcTest, SpanListSharesPairsOfDrivesOverTheSpans) {
    Json drives = Json::array();
    for (int id = 1; id <= 10; ++id)
        drives.push_back({{"deviceId", id}});
    struct Case {
        const char* name;
        U32 maxArms;
        std::vector<U16> ids;
        int sizeSkew;  // added to the record's size word
        U32 status;
        std::string spans;
    };
    const Case cases[] = {
        {"two spans at least", 32, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, "2: 4 4"},
        {"narrow arms", 2, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, "4: 2 2 2 2"},
        {"uneven share", 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 0, "3: 4 4 2"},
        {"a drive twice", 32, {1, 2, 3, 1}, 0, kInvalidParameter, ""},
        {"odd count", 32, {1, 2, 3, 4, 5}, 0, kInvalidParameter, ""},
        {"too few", 32, {1, 2}, 0, kInvalidParameter, ""},
        {"no such drive", 32, {1, 2, 3, 44}, 0, kDeviceNotFound, ""},
        {"size not the transfer", 32, {1, 2, 3, 4}, 2, kInvalidParameter, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(start(controller({{"drives", drives}, {"limits", {{"maxArms", c.maxArms}}}})),
                  0u);
        const U32 size = static_cast<U32>(kxConfigSpanSize(c.ids.size()));
        std::vector<U8> buffer(size, 0);
        auto* rec = reinterpret_cast<KX_CONFIG_SPAN*>(buffer.data());
        // The skew changes only the size word, while the transfer length stays at the true size,
        // so the two disagree by 2 in the last case.
        rec->size = size + c.sizeSkew;
        rec->pdDeviceList.size = static_cast<U32>(kxConfigSpanListSize(c.ids.size()));
        // One buffer carries the request out and the answer back. The list's count is left at
        // zero, so the number of ids has to come from the list's size; the count checked below is
        // filled in by the answer.
        std::memcpy(buffer.data() + offsetof(KX_CONFIG_SPAN, pdDeviceList) +
                        offsetof(KX_PD_DEVICEID_LIST, deviceId),
                    c.ids.data(), c.ids.size() * sizeof(U16));
        EXPECT_EQ(dcmd(0, kSpanList, QJ_DIR_BOTH, buffer.data(), size), c.status) << c.name;
        if (c.status != 0)
            continue;
        std::string spans = std::to_string(rec->spanCount) + ":";
        // The second bound keeps a wrong span count from driving the loop far past the array.
        for (U32 k = 0; k < rec->spanCount && k < 8; ++k)
            spans += " " + std::to_string(rec->pdPerSpan[k]);
        EXPECT_EQ(spans, c.spans) << c.name;
        EXPECT_EQ(rec->pdDeviceList.count, c.ids.size()) << c.name;
    }
}

}  // namespace
}  // namespace simtest
