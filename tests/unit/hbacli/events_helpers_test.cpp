// The event-log helpers of the HBA processors: the library records they
// send, and the text of one event in the local zone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/events/ITUtilsEvents.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/ZoneGuard.h"

namespace {

using fakehba::calls;
using testsupport::ZoneGuard;

TEST(HbaEventHelpers, TheRecordsSent) {
    // Only the clear fails, which shows that its helper returns the library's status as it is.
    fakehba::reset([](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        if (p->cmd == QJ_GET_EVENT_SEQUENCE_INFO) {
            // The record reaches the library zeroed.
            const auto* info = static_cast<const KX_EVT_LOG_INFO*>(p->pData);
            // The OR is 0 only when all three numbers are 0. The caller fills its record with 0xAB
            // below, so the zeros must come from the helper.
            EXPECT_EQ(info->newestSeqNum | info->oldestSeqNum | info->bootSeqNum, 0u);
        }
        return p->cmd == QJ_CLEAR_EVENTS ? 0x800A : 0;
    });
    KX_EVT_LOG_INFO info;
    std::memset(&info, 0xAB, sizeof(info));
    EXPECT_EQ(GetEventSequenceInfo(16, 3, &info), 0);
    // Room for four events: 8 bytes ahead of the entries and 256 for each, 8 + 4 * 256 = 1032, the
    // size passed in the next call.
    std::vector<U8> list(kxEvtListSize(4));
    EXPECT_EQ(GetEvents(15, 3, reinterpret_cast<KX_EVT_LIST*>(list.data()), 1032, 65534), 0);
    EXPECT_EQ(qjCtrlDeleteEvents(15, 3), 0x800A);

    ASSERT_EQ(calls().size(), 3u);
    const QJ_LIB_CMD_PARAM_T& seq = calls()[0].param;
    EXPECT_EQ(calls()[0].library, 16);
    EXPECT_EQ(seq.cmdType, QJ_EVENT_CMD_TYPE);
    EXPECT_EQ(seq.cmd, QJ_GET_EVENT_SEQUENCE_INFO);
    EXPECT_EQ(seq.ctrlId, 3u);
    EXPECT_EQ(seq.dataSize, 20u);
    // The library writes straight into the caller's record, with no buffer in between.
    EXPECT_EQ(static_cast<void*>(seq.pData), static_cast<void*>(&info));

    const QJ_LIB_CMD_PARAM_T& get = calls()[1].param;
    EXPECT_EQ(calls()[1].library, 15);
    EXPECT_EQ(get.cmdType, QJ_EVENT_CMD_TYPE);
    EXPECT_EQ(get.cmd, QJ_GET_EVENT_DETAILS);
    EXPECT_EQ(get.evtRef.seqNum, 65534u);
    EXPECT_EQ(get.dataSize, 1032u);
    EXPECT_EQ(static_cast<void*>(get.pData), static_cast<void*>(list.data()));
    // Every locale (0xFFFF), reserved 0, class -2 (debug, the lowest).
    const U8 filter[4] = {0xFF, 0xFF, 0x00, 0xFE};
    // Compared as bytes in memory, so the order of the fields counts as well as their values.
    // Class -2 is the signed byte 0xFE.
    EXPECT_EQ(std::memcmp(&get.cmdParam_4b[0], filter, 4), 0);
    EXPECT_EQ(get.cmdParam_4b[1], 0u);

    const QJ_LIB_CMD_PARAM_T& clear = calls()[2].param;
    EXPECT_EQ(clear.cmdType, QJ_EVENT_CMD_TYPE);
    EXPECT_EQ(clear.cmd, QJ_CLEAR_EVENTS);
    EXPECT_EQ(clear.dataSize, 0u);
    EXPECT_EQ(static_cast<void*>(clear.pData), nullptr);
}

// Builds an event that differs only in its time stamp. A stamp with 0xFF in the top byte is
// printed as seconds since the last reboot, taken from the lower 24 bits; the other stamps used
// here are printed as a date.
KX_EVT_DETAIL eventAt(U32 timeStamp) {
    KX_EVT_DETAIL e;
    std::memset(&e, 0, sizeof(e));
    e.seqNum = 0xFFFE;
    e.timeStamp = timeStamp;
    e.code = 0x5B;
    e.cl.kxEventClassLocale.locale = 0x20;
    e.cl.kxEventClassLocale.eventClass = 0;
    std::strcpy(e.description, "Something happened");
    return e;
}

// (In a JSON run, as here, console lines go to standard error.)
std::string printedText(const KX_EVT_DETAIL& e) {
    hbaclitest::FreshRun::start();
    // The capture has to be open before the event is printed and finished before the text is used.
    testsupport::FdCapture console(2);
    DisplayEventTextInfo(e);
    std::string text = console.finish();
    // The writer type is shared by the whole process, so it is set back for the tests that follow.
    json::WriterFactory::setWriterType(json::LegacyWriter);
    return text;
}

// Seconds from 2000-01-01 00:00 to the given day of 2020, at 12:00.
constexpr U32 kTo2020 = (20 * 365 + 5) * 86400u;
// January to June of a leap year have 182 days. The 5 in kTo2020 counts the leap days of 2000,
// 2004, 2008, 2012 and 2016.
constexpr U32 kJuly1st2020Noon = kTo2020 + 182 * 86400u + 12 * 3600u;
constexpr U32 kJanuary15th2020Noon = kTo2020 + 14 * 86400u + 12 * 3600u;

TEST(HbaEventHelpers, TheEventText) {
    ZoneGuard zone("UTC");
    // 0x3C is 60, and this form needs no zone. A stamp of 0 is not a special case: it prints as
    // the first second of 2000.
    EXPECT_EQ(printedText(eventAt(0xFF00003C)),
              "\n\nseqNum: 0x0000fffe\n"
              "Seconds since last reboot: 60\n"
              "Code: 0x0000005b\nClass: 0\nLocale: 0x20\n"
              "Event Description: Something happened\n"
              "Event Data:\n===========\n");
    EXPECT_EQ(printedText(eventAt(0)),
              "\n\nseqNum: 0x0000fffe\n"
              "Time: Sat Jan  1 00:00:00 2000\n\n"
              "Code: 0x0000005b\nClass: 0\nLocale: 0x20\n"
              "Event Description: Something happened\n"
              "Event Data:\n===========\n");
}

TEST(HbaEventHelpers, ClassLocaleAndALongDescription) {
    ZoneGuard zone("UTC");
    KX_EVT_DETAIL e = eventAt(0xFF000000);
    e.cl.kxEventClassLocale.eventClass = -1;
    e.cl.kxEventClassLocale.locale = 0xFFFF;
    std::memset(e.description, 'd', sizeof(e.description));  // no end in its 128 bytes
    const std::string text = printedText(e);
    EXPECT_NE(text.find("Class: -1\nLocale: 0xffff\n"), std::string::npos) << text;
    // Only 127 of the 128 characters are printed. The line break in the expected text makes one
    // more 'd' a failure.
    EXPECT_NE(text.find("Event Description: " + std::string(127, 'd') + "\nEvent Data:"),
              std::string::npos)
        << text;
}

TEST(HbaEventHelpers, TimesInASummerAndAWinterZone) {
    struct Case {
        // POSIX zone text, where the sign runs against the usual one: CET-1 is an hour ahead of
        // UTC. The AEST rule has its summer from October to April, so January is the shifted month
        // there.
        const char* zone;
        U32 stamp;
        const char* line;
        // Expected from CalcdstInSec(): 3600 for a zone that has a summer rule, whatever the
        // season of the stamp, and 0 for one without.
        long shift;
    };
    // The stamps count from 2000-01-01 local standard time. In summer the
    // plain conversion would read 13:00; the wall clock of the event is 12:00.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", kJuly1st2020Noon, "Time: Wed Jul  1 12:00:00 2020\n\n",
         3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kJanuary15th2020Noon, "Time: Wed Jan 15 12:00:00 2020\n\n",
         3600},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", kJanuary15th2020Noon, "Time: Wed Jan 15 12:00:00 2020\n\n",
         3600},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", kJuly1st2020Noon, "Time: Wed Jul  1 12:00:00 2020\n\n",
         3600},
        {"UTC", kJuly1st2020Noon, "Time: Wed Jul  1 12:00:00 2020\n\n", 0},
        {"JST-9", kJuly1st2020Noon, "Time: Wed Jul  1 12:00:00 2020\n\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.stamp));
        ZoneGuard zone(c.zone);
        EXPECT_EQ(CalcdstInSec(), c.shift);
        const std::string text = printedText(eventAt(c.stamp));
        // The pieces are joined into one string, so nothing may stand between the number, the time
        // and the code.
        EXPECT_NE(text.find(std::string("seqNum: 0x0000fffe\n") + c.line + "Code:"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
