// The time text of an event stamp in the full controller report: calendar
// time since 2000 without zone or daylight-saving correction, or days and
// time since power-on.
#include <gtest/gtest.h>

#include <string>

#include "cli/CpMgmt/CmdPro/diag/SwZebLogCp.h"

TEST(ZebLogTimeText, StampsGiveTheirTexts) {
    struct Case {
        U32 stamp;
        const char* text;
    };
    const Case cases[] = {
        {0, "00-01-01,00:00:00 "},
        {365u * 86400, "00-12-31,00:00:00 "},  // still in the leap year 2000
        {366u * 86400, "01-01-01,00:00:00 "},
        {(366u + 31 + 28) * 86400 + 3723, "01-03-01,01:02:03 "},  // 2001 has no 29 February
        {(366u + 365 + 365 + 365 + 31 + 28) * 86400, "04-02-29,00:00:00 "},
        {0xFF000000u + 61, "0-days 0:1:1"},
        {0xFF000000u + 40 * 86400 + 5, "40-days 0:0:5"},
        {0xFFFFFFFFu, "194-days 4:20:15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        char text[100] = {};
        EXPECT_EQ(SwZebLogCp::InterpretTimeFormat(c.stamp, text), 0);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(ZebLogTimeText, LeapYearsFollowTheGregorianRule) {
    EXPECT_EQ(SwZebLogCp::isLeap(2000), 1);
    EXPECT_EQ(SwZebLogCp::isLeap(2024), 1);
    EXPECT_EQ(SwZebLogCp::isLeap(2100), 0);
    EXPECT_EQ(SwZebLogCp::isLeap(2023), 0);
}
