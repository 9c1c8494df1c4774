// The manufacturing defaults a new virtual drive starts from, read from the
// simulated controller's record: each code the tool knows, and the codes it
// does not know, which answer -1.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "tests/unit/adapter/AdapterHarness.h"

using namespace adaptertest;

namespace {

constexpr int kRefused = 4;
// Outputs are filled with this value before a call, and answerOf() takes it as "not written". It
// must stay different from any code a getter may leave behind on failure, or that write would go
// unseen.
constexpr U8 kUntouched = 0xEE;

// Taking an int makes U8 and bool arguments come out as numbers rather than characters.
std::string s(int v) {
    return std::to_string(v);
}

// One getter's answer: its value, or its status and whether the output was
// written.
std::string answerOf(int status, U8 value) {
    // Status 0 with value 2 gives "2"; status 4 with the output untouched gives "e4"; status -1
    // with 5 written gives "e-1=5".
    if (status == 0)
        return s(value);
    return "e" + s(status) + (value == kUntouched ? "" : "=" + s(value));
}

// Every manufacturing getter, in one line.
std::string mfcAnswers(Adapter& a) {
    U8 v[10];
    for (U8& b : v)
        b = kUntouched;
    bool r1e = false;
    // Status i belongs to v[i], and the last one to r1e. A getter added in the middle shifts the
    // indexes in the text below too. The calls run from left to right, as a braced list
    // guarantees.
    const int st[] = {a.getDefaultWrPolicy(&v[0]),       a.getDefaultWriteCacheBadBBU(&v[1]),
                      a.getDefaultRdPolicy(&v[2]),       a.getDefaultCachePolicy(&v[3]),
                      a.getDefaultStrpSz(&v[4]),         a.getDiskCertificationPolicy(&v[5]),
                      a.isJoinMirrorSupported(&v[6]),    a.is512EmulMFCSupported(&v[7]),
                      a.isPowerSavingsSupported(&v[8]),  a.isTreatR1EAsR10(&r1e)};
    std::string text = "wr " + answerOf(st[0], v[0]) + " badbbu " + answerOf(st[1], v[1]) +
                       " rd " + answerOf(st[2], v[2]) + " io " + answerOf(st[3], v[3]) +
                       " strip " + answerOf(st[4], v[4]) + " cert " + answerOf(st[5], v[5]) +
                       " join " + answerOf(st[6], v[6]) + " 512e " + answerOf(st[7], v[7]) +
                       " ps " + answerOf(st[8], v[8]);
    // A bool has no room for the untouched mark, so a failure of this getter shows only its
    // status.
    return text + " r1e " + (st[9] ? "e" + s(st[9]) : s(r1e));
}

}  // namespace

TEST(AdapterMfcDefaults, GettersTranslateTheKnownCodes) {
    struct Case {
        const char* name;
        Json mfc;
        const char* expected;
    };
    // Several codes are translated, not copied. Write back 0, 1, 2 answers 1, 0, 2; read ahead 0
    // answers 2, and both 1 and 2 answer 0. Cached I/O, join mirror and 512e are inverted, so
    // zeros give 1. Strip size and power savings pass through, as 9 and 5 show.
    const Case cases[] = {
        {"zeros", Json::object(),
         "wr 1 badbbu 0 rd 2 io 1 strip 0 cert 0 join 1 512e 1 ps 0 r1e 0"},
        {"write back, read ahead, cached",
         {{"writeBack", 1}, {"readAhead", 1}, {"cacheWhenBBUBad", 1}, {"cachedIo", 1},
          {"stripeSize", 9}, {"allowUnCertifiedHDDs", 1}, {"disableJoinMirror", 1},
          {"enable512eSupport", 1}, {"disablePowerSavings", 5}, {"treatR1EAsR10", 1}},
         "wr 0 badbbu 1 rd 0 io 0 strip 9 cert 1 join 0 512e 0 ps 5 r1e 1"},
        {"adaptive read ahead", {{"writeBack", 2}, {"readAhead", 2}},
         "wr 2 badbbu 0 rd 0 io 1 strip 0 cert 0 join 1 512e 1 ps 0 r1e 0"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"mfcDefaults", c.mfc}}));
        const std::string out = host.run([] {
            auto a = firstAdapter();
            return a ? mfcAnswers(*a) : std::string("no adapter");
        });
        EXPECT_EQ(out, c.expected) << c.name;
        // The record is read once for all of them.
        EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_MFC_DEFAULTS_GET).size(), 1u) << c.name;
    }
}

TEST(AdapterMfcDefaults, UnknownCodesAnswerMinusOne) {
    // The codes 3, 2 and 5 each lie just past or beyond those translated in the test above. The
    // other fields stay zero and must answer as in its "zeros" case, so one bad code does not
    // spoil the rest.
    KX_MFC_DEFAULTS m{};
    m.writeBack = 3;
    m.cacheWhenBBUBad = 2;
    m.readAhead = 5;
    SimHost host(oneController({{"records", {{"KX_MFC_DEFAULTS", hexOf(&m, sizeof(m))}}}}));
    const std::string out = host.run([] {
        auto a = firstAdapter();
        return a ? mfcAnswers(*a) : std::string("no adapter");
    });
    // Only the read policy leaves its raw code in the output.
    EXPECT_EQ(out, "wr e-1 badbbu e-1 rd e-1=5 io 1 strip 0 cert 0 join 1 512e 1 ps 0 r1e 0");
}

TEST(AdapterMfcDefaults, AFailedReadWritesNothingAndIsTriedAgain) {
    SimHost host(oneController({{"mfcDefaults", {{"stripeSize", 8}}}}));
    host.setFaults(
        Json::array({{{"opcode", KX_DCMD_CTRL_MFC_DEFAULTS_GET}, {"status", kRefused}, {"call", 1}}}));
    const std::string out = host.run([] {
        auto a = firstAdapter();
        if (!a)
            return std::string("no adapter");
        // Each call has its own output, so the 8 of the second cannot hide a write made by the
        // first.
        U8 first = kUntouched;
        U8 second = kUntouched;
        const int s1 = a->getDefaultStrpSz(&first);
        const int s2 = a->getDefaultStrpSz(&second);
        return answerOf(s1, first) + " " + answerOf(s2, second);
    });
    EXPECT_EQ(out, "e" + s(kRefused) + " 8");
}

TEST(AdapterMfcDefaults, DriveCacheDefaultFollowsTheOem) {
    // Runs the query on the host it is given, so the OEM code and faults set there decide the
    // answer.
    auto policyOf = [](const SimHost& host) {
        return host.run([] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            U8 policy = kUntouched;
            const int st = a->getDefaultDiskCachePolicy(&policy);
            return answerOf(st, policy);
        });
    };
    struct Case {
        int oem;
        const char* expected;
    };
    // Codes 6, 7 and 9 answer 2, but 8 between them answers 0, so the choice cannot be written as
    // a range.
    const Case cases[] = {{0, "0"}, {3, "0"}, {6, "2"}, {7, "2"}, {9, "2"}, {8, "0"}};
    for (const Case& c : cases) {
        SimHost host(oneController({{"oem", c.oem}}));
        EXPECT_EQ(policyOf(host), c.expected) << c.oem;
        // The answer comes from the OEM code alone; the defaults record must not even be asked
        // for.
        EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_MFC_DEFAULTS_GET).empty()) << c.oem;
    }
    // OEM 7 would answer 2 if it could be read. Refused, it gives "e4": the status is passed on
    // and no fallback is written.
    SimHost host(oneController({{"oem", 7}}));
    host.setFaults(Json::array({{{"opcode", "0x010E8481"}, {"status", kRefused}}}));
    EXPECT_EQ(policyOf(host), "e" + s(kRefused));
}

TEST(AdapterMfcDefaults, BuiltInBoardBootsItsSecondVirtualDriveWithWriteBackDefaults) {
    SimHost host(nullptr);
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        // The raw pointer is kept because the boot drive is asked of the data object directly,
        // while the other answers go through the adapter made from it.
        auto* data = new AdapterDataOxu(ctrl, nullptr);
        std::unique_ptr<Adapter> a(static_cast<Adapter*>(Adapter::create(data, ctrl)));
        VdId* boot = nullptr;
        U8 exposure = 0;
        const int s1 = data->getBootVdId(&boot);
        const int s2 = a->getbiosDeviceExposure(&exposure);
        // The text is taken before the delete, since the caller owns the returned id. A null id
        // becomes "none" and stays apart from target 0.
        const std::string bootText = boot ? s(boot->getTargetId()) : "none";
        delete boot;
        return s(s1) + s(s2) + " boot " + bootText + " exp " + s(exposure) + " " + mfcAnswers(*a);
    });
    // The leading "00" is the two statuses; boot 1 is the second drive because targets count from
    // 0.
    EXPECT_EQ(out, "00 boot 1 exp 4 wr 0 badbbu 0 rd 0 io 1 strip 9 cert 1 join 1 512e 1 ps 0 "
                   "r1e 0");
}
