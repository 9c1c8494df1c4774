// The values of the drive performance report that are worked out rather than
// read: firmware seconds as a calendar date, the response time of a
// long-time command, and the response-time text of a histogram bin.
#include <gtest/gtest.h>

#include <string>

#include "cli/CpMgmt/CmdPro/drive/DpmStatCp.h"

namespace {

TEST(DpmValues, FirmwareSecondsAsCalendarTime) {
    struct Case {
        U32 seconds;
        unsigned year, month, day, hour, min, sec;
    };
    const Case cases[] = {
        {0, 2000, 1, 1, 0, 0, 0},
        {86400, 2000, 1, 2, 0, 0, 0},
        {59 * 86400 + 3723, 2000, 2, 29, 1, 2, 3},  // 2000 is a leap year (400)
        {366 * 86400, 2001, 1, 1, 0, 0, 0},
        {(366 + 365 + 59) * 86400, 2002, 3, 1, 0, 0, 0},  // 2001 is not
        {789811200 - 8 * 3600 + 86399, 2025, 1, 10, 23, 59, 59},
        // 2100 is no leap year: 1 March follows 28 February.
        {static_cast<U32>((36525 + 31 + 28) * 86400ull), 2100, 3, 1, 0, 0, 0},
        {0xFFFFFFFF, 2136, 2, 7, 6, 28, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        KX_TIME_STAMP t;
        EXPECT_EQ(DpmStatCp::InterpretTimeFormat(c.seconds, &t), 0);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.min, c.min);
        EXPECT_EQ(t.sec, c.sec);
    }
}

TEST(DpmValues, ResponseTimeOfALongTimeCommand) {
    EXPECT_EQ(DpmStatCp::responseMicroseconds(1000, 1250, 1000), 250000u);
    EXPECT_EQ(DpmStatCp::responseMicroseconds(7, 8, 3), 333333u);  // truncated
    // No time taken, or a clock that ran backwards: not listed.
    EXPECT_EQ(DpmStatCp::responseMicroseconds(500, 500, 1000), 0u);
    EXPECT_EQ(DpmStatCp::responseMicroseconds(600, 500, 1000), 0u);
    // Without a tick rate the time is unknown rather than a division by zero.
    EXPECT_EQ(DpmStatCp::responseMicroseconds(1, 2, 0), DpmStatCp::kUnknownTime);
    EXPECT_EQ(DpmStatCp::responseMicroseconds(0, ~0ULL, 1), DpmStatCp::kUnknownTime);
}

TEST(DpmValues, HistogramBinTexts) {
    KX_DPM_HIST_TABLE_INFO bins[100] = {};
    for (U32 n = 0; n < 100; ++n)
        bins[n] = {n * 10, n < 50 ? 1u : 2u};
    bins[98].unit = 7;  // a unit the report has no name for
    EXPECT_EQ(DpmStatCp::binText(bins, 1), "10 us");
    EXPECT_EQ(DpmStatCp::binText(bins, 9), "90 us");
    EXPECT_EQ(DpmStatCp::binText(bins, 10), "100 us <= Response Time < 110 us");
    EXPECT_EQ(DpmStatCp::binText(bins, 49), "490 us <= Response Time < 500 ms");
    EXPECT_EQ(DpmStatCp::binText(bins, 98), "980 - <= Response Time < 990 ms");
    EXPECT_EQ(DpmStatCp::binText(bins, 99), "Response Time => 990 ms");
}

}  // namespace
