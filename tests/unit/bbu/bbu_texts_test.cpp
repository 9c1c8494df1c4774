// The texts the energy-pack reports make of the pack's records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"
#include "tests/support/ZoneGuard.h"

using namespace bbutext;

namespace {

KX_BBU_MODE mode(U8 id, U8 retention, U8 life, bool transparent) {
    KX_BBU_MODE m;
    std::memset(&m, 0, sizeof(m));
    m.bbuModeId = id;
    m.retentionTime = retention;
    m.serviceLife = life;
    m.flags.transparentLearn = transparent ? 1 : 0;
    return m;
}

using testsupport::ZoneGuard;

}  // namespace

TEST(BbuTexts, ModelFollowsTheKindAndSubtype) {
    struct Case {
        U8 type, subType;
        bool designRead;
        const char* model;  // null: no model
    };
    const Case cases[] = {
        {0, 3, false, "NO_BATT"},   {1, 0, false, "iQRU"},   {2, 1, false, "BBU"},
        {3, 0, false, "ZCR_LEGACY"}, {4, 0, false, "iTQRU3"}, {5, 0, false, "iQRU08"},
        {5, 1, true, "CPM05"},      {5, 1, false, nullptr},  {6, 0, true, "CPM05"},
        {6, 0, false, nullptr},     {7, 0, true, "CPM05"},   {200, 0, true, "CPM05"},
    };
    KX_BBU_DESIGN_INFO design;
    std::memset(&design, 0, sizeof(design));
    std::memcpy(design.deviceName, "CPM05", 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subType));
        KX_BBU_STATUS status;
        std::memset(&status, 0, sizeof(status));
        status.batteryType = c.type;
        status.subType = c.subType;
        std::string model = "untouched";
        EXPECT_EQ(packModel(status, design, c.designRead, model), c.model != nullptr);
        EXPECT_EQ(model, c.model ? c.model : "untouched");
    }
}

TEST(BbuTexts, AFullDeviceNameStopsAtItsField) {
    KX_BBU_DESIGN_INFO design;
    std::memset(&design, 0, sizeof(design));
    std::memcpy(design.deviceName, "ABCDEFGH", 8);
    design.deviceChemistry[0] = 'X';
    KX_BBU_STATUS status;
    std::memset(&status, 0, sizeof(status));
    status.batteryType = KX_BBU_TYPE_RKPC;
    std::string model;
    ASSERT_TRUE(packModel(status, design, true, model));
    EXPECT_EQ(model, "ABCDEFGH");
}

TEST(BbuTexts, StateCodesHaveTheirNames) {
    const std::pair<int, const char*> cases[] = {
        {0, "Missing"}, {1, "Optimal"}, {2, "Failed"}, {3, "Dgd"},
        {4, "Dgd (Needs Attention)"}, {5, "Dgd (Needs Attention)"}, {6, "Dgd (Needs Attention)"},
        {7, "Dgd (Needs Attention)"}, {255, "Unknown"}, {10, ""}, {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packState(c.first), c.second) << c.first;
}

TEST(BbuTexts, RetentionHours) {
    EXPECT_EQ(retentionText(0, 48), "48 hour(s)");
    EXPECT_EQ(retentionText(0, 49), "48 hours +");
    EXPECT_EQ(retentionText(6, 0), "N/A");
    EXPECT_EQ(retentionText(6, 12), "12 hour(s)");
    EXPECT_EQ(retentionText(2, 0), "0 hour(s)");
}

TEST(BbuTexts, DatesCountDaysFromTheEpochByTheCalendar) {
    const std::pair<U32, const char*> cases[] = {
        {0, "None"},
        {86399, "2000/01/01  23:59:59"},
        {86400, "2000/01/02  00:00:00"},
        {59u * 86400, "2000/02/29  00:00:00"},
        {36584u * 86400, "2100/03/01  00:00:00"},
        {0xFF000000u + 65, "9999/01/01  00:01:05"},
        {0xFFFFFFFFu, "9999/07/13  04:20:15"},
        {0xFEFFFFFFu, "2135/07/28  02:07:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondsToDate(c.first), c.second) << c.first;
}

TEST(BbuTexts, ModeListLengthIsNeverWrapped) {
    EXPECT_EQ(modeListBytes(0), 4u);
    EXPECT_EQ(modeListBytes(1), 12u);
    EXPECT_EQ(modeListBytes(31), 252u);
    // 8 bits would make these 4 and 12 bytes, too short for the entries.
    EXPECT_EQ(modeListBytes(32), 260u);
    EXPECT_EQ(modeListBytes(33), 268u);
    EXPECT_EQ(modeListBytes(0xFFFFFFFFu), kMaxModeListBytes);
    EXPECT_LE(kMaxModeListBytes, 0xFFFFu);
    // Never more entries than the bytes read hold.
    EXPECT_EQ(modeEntriesIn(32, 260), 32u);
    EXPECT_EQ(modeEntriesIn(0xFFFFFFFFu, kMaxModeListBytes), (kMaxModeListBytes - 4) / 8);
    EXPECT_EQ(modeEntriesIn(5, 12), 1u);
    EXPECT_EQ(modeEntriesIn(5, 3), 0u);
    EXPECT_EQ(modeEntriesIn(0, 12), 0u);
}

TEST(BbuTexts, AvailableModeSentences) {
    struct Case {
        KX_BBU_MODE m;
        const char* text;
    };
    const Case cases[] = {
        {mode(1, 36, 4, false),
         "12+ Hrs retention with a non-transparent learn cycle and moderate service life."},
        {mode(2, 24, 3, true), "24+ Hrs retention with a transparent learn cycle and balanced service life."},
        {mode(3, 48, 5, false), "48+ Hrs retention with a non-transparent learn cycle and best service life."},
        {mode(4, 12, 0, true), "12+ Hrs retention with a transparent learn cycle and moderate service life."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modeDescription(c.m), c.text);
}

TEST(BbuTexts, DesignModeSentence) {
    const KX_BBU_MODE list[] = {mode(1, 48, 3, false), mode(3, 12, 5, true), mode(3, 24, 3, false)};
    std::string first = "a", second = "b";
    ASSERT_TRUE(designModeTexts(3, list, 3, first, second));
    EXPECT_EQ(first, "3: 12+ Hrs retention with a transparent learn cycle");
    EXPECT_EQ(second, "   and best service life.");
    ASSERT_TRUE(designModeTexts(1, list, 3, first, second));
    EXPECT_EQ(first, "1: 48+ Hrs retention with a non-transparent learn cycle");
    EXPECT_EQ(second, "   and balanced service life.");

    std::string a, b;
    EXPECT_TRUE(designModeTexts(0, list, 3, a, b));
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "");
    EXPECT_FALSE(designModeTexts(7, list, 3, a, b));
    EXPECT_FALSE(designModeTexts(3, list, 1, a, b));
}

TEST(BbuTexts, LearnIntervalInWeeksAndDays) {
    EXPECT_EQ(learnInterval(8 * 86400), "1 Weeks 1 Days");
    EXPECT_EQ(learnInterval(604800), "1 Weeks 0 Days");
    EXPECT_EQ(learnInterval(2419200), "4 Weeks 0 Days");
    EXPECT_EQ(learnInterval(0), "0 Weeks 0 Days");
    // Periods of more than 255 weeks keep their weeks.
    EXPECT_EQ(learnInterval(300u * 604800 + 2 * 86400), "300 Weeks 2 Days");
}

TEST(BbuTexts, AutoLearnMode) {
    struct Case {
        U8 type, support, mode;
        bool transparent;
        const char* text;  // null: no row
    };
    const Case cases[] = {
        {2, 0, 0, false, "Enabled"},        {2, 0, 0, true, "Transparent"},
        {2, 0, 1, false, nullptr},          {2, 0, 2, false, nullptr},
        {2, 1, 2, false, "Warn via Event"}, {2, 1, 1, false, "Disabled"},
        {6, 0, 0, true, "Transparent"},     {6, 0, 2, true, "Warn via Event"},
        {6, 0, 1, false, "Disabled"},       {1, 0, 9, false, "Disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.support) + "/" +
                     std::to_string(c.mode));
        std::string out;
        EXPECT_EQ(autoLearnModeText(c.type, c.support, c.mode, c.transparent, out),
                  c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(out, c.text);
        }
    }
}

TEST(BbuTexts, LearnTimesShowTheWallClockTheyWereSetFor) {
    struct Case {
        const char* tz;
        U32 fw;
        const char* text;
    };
    // 2024-07-01 10:00 and 2024-01-15 10:00 of each zone's standard time: a
    // time set for 10:00 shows 10:00, in summer as in winter.
    const Case cases[] = {
        {"UTC", 773143200u, "MON, July 1, 2024 at 10:00:00"},
        {"Europe/Berlin", 773143200u, "MON, July 1, 2024 at 10:00:00"},
        {"Europe/Berlin", 758628000u, "MON, January 15, 2024 at 10:00:00"},
        {"America/New_York", 773143200u, "MON, July 1, 2024 at 10:00:00"},
        {"UTC", 0u, "SAT, January 1, 2000 at 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ZoneGuard zone(c.tz);
        std::string text;
        ASSERT_TRUE(learnTimeText(c.fw, text));
        EXPECT_EQ(text, c.text);
    }
}
