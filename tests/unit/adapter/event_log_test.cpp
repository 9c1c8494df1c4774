// The event log and event capture against the simulated firmware: the
// requests as sent, reads from a sequence number through the class and
// locale filter, a log that wraps, a cleared log, and capture segments.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxAecSettings.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/RequestLog.h"

using namespace adaptertest;
using requestlog::requests;

namespace {

// Taking long long keeps a U32 above the int range positive, and a U8 or S8 field prints as a
// number, not as a character.
std::string s(long long v) {
    return std::to_string(v);
}

// The locale and the class fill three of the four bytes of w. The zeroing settles the remaining
// one, which goes out in the mailbox and is compared there. KX_EVT_LOCALE_PD with
// KX_EVT_CLASS_WARNING is sent as 02 00 00 01: the locale in the two low bytes, the class in the
// last.
U32 filter(U16 locale, S8 eventClass) {
    KX_EVT_CLASS_LOCALE cl;
    cl.w = 0;
    cl.kxEventClassLocale.locale = locale;
    cl.kxEventClassLocale.eventClass = eventClass;
    return cl.w;
}

// Six events from 10 on: drive warnings and critical ones among controller
// information, one virtual-drive event.
Json sixEvents() {
    // An event without seqNum takes the number after the one before it, so these are 10, 11, 12,
    // 20, 21 and 22, with a gap in between. Class and locale can be names or numbers: the 2 and 2
    // of the last event mean critical and drive, so 22 turns up among the drive warnings. Event 20
    // names neither and still passes the info filter and the one for LD and CTRL. The expected
    // strings of the tests below quote these numbers and must change with them.
    return {{"clearSeqNum", 12},
            {"shutdownSeqNum", 11},
            {"bootSeqNum", 13},
            {"events",
             {{{"seqNum", 10}, {"code", 1}, {"class", "info"}, {"locale", {"ctrl"}},
               {"description", "Firmware version 5.290.02-3997"}},
              {{"code", 112}, {"class", "warning"}, {"locale", {"pd"}}, {"argType", 10},
               {"args", "0800fe03"}, {"description", "Removed: PD 08(e0xfe/s3)"}},
              {{"code", 96}, {"class", "warning"}, {"locale", {"pd"}}},
              {{"seqNum", 20}, {"code", 42}},
              {{"code", 51}, {"class", "critical"}, {"locale", {"ld"}}},
              {{"code", 268}, {"class", 2}, {"locale", 2}, {"time", 764064000}}}}};
}

// "status count: seq seq ..." of one read; the events only when it succeeded.
std::string listed(int status, const std::vector<char>& buffer) {
    // Only the bytes before the first event are copied, so the count can be read from a buffer
    // that holds no event at all.
    KX_EVT_LIST head;
    std::memcpy(&head, buffer.data(), offsetof(KX_EVT_LIST, event));
    std::string text = s(status) + " " + s(head.count) + ":";
    // After a failed read the count is still printed, but no record is looked at: the count may be
    // one that the caller put there.
    for (U32 i = 0; status == 0 && i < head.count; ++i) {
        KX_EVT_DETAIL d;
        // The size of a list of i events is also the offset of event i. The copy avoids reading a
        // struct in place from a char buffer.
        std::memcpy(&d, buffer.data() + kxEvtListSize(i), sizeof(d));
        text += " " + s(d.seqNum);
    }
    return text;
}

// Gives newest/oldest/clear/shutdown/boot, which is 22/10/12/11/13 for sixEvents(). A failure, or
// a success without a record, gives "info" and the status instead, so it can't pass for a set of
// numbers.
std::string info(Adapter& adapter) {
    EVT_LOG_INFO* log = nullptr;
    const int status = adapter.getEventLogInfo(&log);
    if (status != 0 || !log)
        return "info " + s(status);
    return s(log->newestSeqNum) + "/" + s(log->oldestSeqNum) + "/" + s(log->clearSeqNum) + "/" +
           s(log->shutdownSeqNum) + "/" + s(log->bootSeqNum);
}

// Each body gets an adapter made anew inside host.run() and reports through one string, so the
// EXPECTs stay outside in the test. What a body does to the log outlasts the run and can be read
// from host.state(). A missing adapter is reported as text too, which makes the comparison fail
// with a readable reason.
std::string inChild(const SimHost& host, const std::function<std::string(Adapter&)>& body) {
    return host.run([&] {
        auto adapter = firstAdapter();
        return adapter ? body(*adapter) : std::string("no adapter");
    });
}

// Narrows the recorded requests to the event and capture commands, so nothing else the adapter
// sends has to be listed. The log info opcode belongs to the set, so a call that read the log info
// on its way would show up as an extra line.
const std::set<U32> kEventOpcodes = {
    KX_DCMD_CTRL_EVENT_GET_INFO, KX_DCMD_CTRL_EVENT_CLEAR, KX_DCMD_CTRL_EVENT_GET,
    KX_DCMD_CTRL_EVENT_COUNT,    KX_DCMD_CTRL_AEC_CONTROL, KX_DCMD_CTRL_AEC_GET,
    KX_DCMD_CTRL_AEC_GET_SETTINGS};

}  // namespace

// Eleven calls are matched one to one with eleven recorded requests, so a call added or moved here
// needs its line in expected at the same place, and its status in out.
TEST(AdapterEventLog, RequestsCarryTheirWordsAndLengthsAsSent) {
    SimHost host(oneController({{"eventLog", sixEvents()}}));
    const std::string out = inChild(host, [](Adapter& a) {
        U32 count = 0;
        std::vector<char> five(kxEvtListSize(5));
        std::vector<U8> segment(KX_AEC_SEGMENT_SIZE);
        // A value the read would not give by itself: it is still 77 after the refusal, so a
        // refused read leaves remaining alone.
        U32 remaining = 77;
        KX_AEC_SETTINGS settings;
        std::string text = s(a.getEventCnt(&count, 10, filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_INFO)));
        // The length of the request follows from the buffer: kxEvtListSize(5) goes out as 1288.
        text += " " + s(a.getEventList(11, five.data(), static_cast<U32>(five.size()),
                                       filter(KX_EVT_LOCALE_PD, KX_EVT_CLASS_WARNING)));
        // From here to disableAEC() the calls share one opcode, and the first mailbox word picks
        // the action: 2 start, 1 stop, 3 mode, 4 set filter bits, 5 clear filter bits, 0 disable.
        text += " " + s(a.startAEC(100));
        text += " " + s(a.stopAEC());
        text += " " + s(a.setAECCaptureMode(3));
        // The arguments change places on the way: the selector goes into the second word and the
        // mask into the third, so (0xF0, 1) becomes 04000000 01000000 f0000000.
        text += " " + s(a.filterAECMask(0xF0, 1));
        text += " " + s(a.clearAECMask(0x30, 1));
        text += " " + s(a.disableAEC());
        // The call has its own statement because the operands of + are evaluated in no fixed
        // order; in one expression remaining could be printed before the call had run.
        const int segmentStatus = a.getAEC(segment.data(), 0, &remaining);
        text += " " + s(segmentStatus) + ":" + s(remaining);
        text += " " + s(a.showAECSettings(&settings));
        text += " " + s(a.clearEventLog());
        return text;
    });
    // Nothing was captured, so there is no segment 0.
    EXPECT_EQ(out, "0 0 0 0 0 0 0 0 3:77 0 0");
    // Each line holds the opcode, the twelve mailbox bytes, the direction, the data length and the
    // status. The words are little-endian, so startAEC(100) reads 02000000 64000000. The 3 that
    // ends the segment read is the status getAEC() returned.
    const std::vector<std::string> expected = {
        "0x01040400 0a000000ffff000000000000 read 4 0",
        "0x01040300 0b0000000200000100000000 read 1288 0",
        // The capture control has no length entry and carries no data.
        "0x01180100 020000006400000000000000 none 65535 0",
        "0x01180100 010000000000000000000000 none 65535 0",
        "0x01180100 030000000300000000000000 none 65535 0",
        "0x01180100 0400000001000000f0000000 none 65535 0",
        "0x01180100 050000000100000030000000 none 65535 0",
        "0x01180100 000000000000000000000000 none 65535 0",
        "0x01180200 000000000000000000000000 read 32768 3",
        "0x01180300 000000000000000000000000 read 40 0",
        "0x01040200 000000000000000000000000 none 0 0",
    };
    EXPECT_EQ(requests(host, kEventOpcodes), expected);
}

// The count and the list are asked the same question and must agree. The start number is
// inclusive, the class is a lower bound, and one shared locale bit is enough. Drive warnings from
// 10 on give 11 and 12, which are warnings, and 22, which is critical; 21 is critical too but
// belongs to the virtual drive, so it is left out.
TEST(AdapterEventLog, ReadsSelectBySequenceNumberClassAndLocale) {
    struct Case {
        const char* name;
        U32 start;
        U32 classLocale;
        const char* count;   // status and count
        const char* events;  // status, count and sequence numbers
    };
    // No event of sixEvents() is below info, so with all locale bits set this filter lets the six
    // through.
    const U32 all = filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_INFO);
    const Case cases[] = {
        {"all from the oldest", 10, all, "0 6", "0 6: 10 11 12 20 21 22"},
        {"below the oldest", 1, all, "0 6", "0 6: 10 11 12 20 21 22"},
        {"from the middle", 12, all, "0 4", "0 4: 12 20 21 22"},
        {"drive warnings and worse", 10, filter(KX_EVT_LOCALE_PD, KX_EVT_CLASS_WARNING), "0 3",
         "0 3: 11 12 22"},
        {"critical of any locale", 10, filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_CRITICAL), "0 2",
         "0 2: 21 22"},
        {"two locales", 10, filter(KX_EVT_LOCALE_LD | KX_EVT_LOCALE_CTRL, KX_EVT_CLASS_DEBUG),
         "0 3", "0 3: 10 20 21"},
        // Nothing that matches is the firmware's "not found" with nothing listed.
        {"nothing that matches", 10, filter(KX_EVT_LOCALE_BBU, KX_EVT_CLASS_INFO), "35 0",
         "35 0:"},
        {"above the newest", 23, all, "35 0", "35 0:"},
        {"unknown class", 10, filter(KX_EVT_LOCALE_ALL, 5), "3 99", "3 99:"},
    };
    // One host serves all cases, since counting and listing leave the log as it was.
    SimHost host(oneController({{"eventLog", sixEvents()}}));
    for (const Case& c : cases) {
        const std::string out = inChild(host, [&](Adapter& a) {
            // Stays 99 only if the count is refused, as for the unknown class. "Not found" does
            // write a count, namely 0.
            U32 count = 99;
            const int countStatus = a.getEventCnt(&count, c.start, c.classLocale);
            // Room for far more events than the log holds, so the filter alone decides how many
            // come back.
            std::vector<char> buffer(kxEvtListSize(128), 0);
            // A refused read leaves the count the buffer held.
            std::memcpy(buffer.data(), &count, sizeof(count));
            const int listStatus = a.getEventList(c.start, buffer.data(),
                                                  static_cast<U32>(buffer.size()), c.classLocale);
            return s(countStatus) + " " + s(count) + "|" + listed(listStatus, buffer);
        });
        EXPECT_EQ(out, std::string(c.count) + "|" + c.events) << c.name;
    }
}

// Starting at 11 passes over event 10, and although five events match from there, the buffer has
// room for one.
TEST(AdapterEventLog, AnEventComesBackWithItsWholeRecord) {
    SimHost host(oneController({{"eventLog", sixEvents()}}));
    const std::string out = inChild(host, [](Adapter& a) {
        std::vector<char> buffer(kxEvtListSize(1), 0);
        const int status = a.getEventList(11, buffer.data(), static_cast<U32>(buffer.size()),
                                          filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_INFO));
        KX_EVT_DETAIL d;
        std::memcpy(&d, buffer.data() + kxEvtListSize(0), sizeof(d));
        // The scenario gives the arguments as hex bytes: 0800fe03 is 08 00 fe 03. The first two
        // read as one little-endian 16-bit value make 8, and bytes 2 and 3 are 254 and 3, the same
        // drive that the description names.
        return listed(status, buffer) + " code " + s(d.code) + " class " +
               s(d.cl.kxEventClassLocale.eventClass) + " locale " +
               s(d.cl.kxEventClassLocale.locale) + " arg " + s(d.argType) + ":" +
               s(d.args.s[0]) + "," + s(d.args.b[2]) + "," + s(d.args.b[3]) + " '" +
               d.description + "'";
    });
    // Room for one event gives one.
    EXPECT_EQ(out, "0 1: 11 code 112 class 1 locale 2 arg 10:8,254,3 'Removed: PD 08(e0xfe/s3)'");
}

// One byte short of a single event is refused with status 3, not answered with a successful empty
// list.
TEST(AdapterEventLog, ABufferWithoutRoomForOneEventIsRefused) {
    SimHost host(oneController({{"eventLog", sixEvents()}}));
    const std::string out = inChild(host, [](Adapter& a) {
        std::vector<char> buffer(kxEvtListSize(1) - 1, 0);
        return s(a.getEventList(10, buffer.data(), static_cast<U32>(buffer.size()),
                                filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_INFO)));
    });
    EXPECT_EQ(out, "3");
}

// Clearing removes nothing. It logs an event of its own, number 23, and moves clearSeqNum from 12
// to that number, while the oldest stays 10. A reader who wants only what came after the clear has
// to start at clearSeqNum.
TEST(AdapterEventLog, AClearedLogKeepsItsEventsAndStartsANewRun) {
    SimHost host(oneController({{"eventLog", sixEvents()}}));
    const std::string out = inChild(host, [](Adapter& a) {
        std::string text = info(a);
        text += " " + s(a.clearEventLog());
        text += " " + info(a);
        std::vector<char> buffer(kxEvtListSize(128), 0);
        const U32 all = filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_INFO);
        // listed() takes the buffer by reference, so it sees what the call wrote whichever
        // argument is evaluated first.
        text += " |" + listed(a.getEventList(10, buffer.data(), static_cast<U32>(buffer.size()), all),
                              buffer);
        // Without this, events of the first read could pass for results of the second.
        std::memset(buffer.data(), 0, buffer.size());
        text += " |" + listed(a.getEventList(23, buffer.data(), static_cast<U32>(buffer.size()), all),
                              buffer);
        return text;
    });
    EXPECT_EQ(out, "22/10/12/11/13 0 23/10/23/11/13 |0 7: 10 11 12 20 21 22 23 |0 1: 23");
    // The copy has to stay alive in a variable, because last refers into it.
    const Json state = host.state();
    const Json& last = state["controllers"][0]["eventLog"]["events"].back();
    EXPECT_EQ(last["code"], 30);
    EXPECT_EQ(last["description"], "Event log cleared");
}

// Six events fill the log. The two clears add 23 and 24 and push out 10 and 11, so 12 is the
// oldest and the count is still 6. The shutdown number stays 11 although that event is gone.
TEST(AdapterEventLog, AFullLogDropsItsOldestEvents) {
    Json log = sixEvents();
    log["capacity"] = 6;
    SimHost host(oneController({{"eventLog", log}}));
    const std::string out = inChild(host, [](Adapter& a) {
        std::string text = s(a.clearEventLog());
        text += " " + s(a.clearEventLog());
        text += " " + info(a);
        U32 count = 0;
        text += " " + s(a.getEventCnt(&count, 0, filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_INFO)));
        return text + ":" + s(count);
    });
    EXPECT_EQ(out, "0 0 24/12/24/11/13 0:6");
}

TEST(AdapterEventLog, AScenarioLogThatCannotBeHeldIsRefused) {
    struct Case {
        const char* name;
        Json log;
    };
    // Each log breaks one rule. Sequence numbers must rise, so an equal one is refused as well.
    // Two hex digits make a byte, so 194 digits are 97 bytes of arguments. Listed events are not
    // trimmed to the capacity, and an unknown member name is an error, not ignored.
    const Case cases[] = {
        {"numbers going back", {{"events", {{{"seqNum", 5}}, {{"seqNum", 5}}}}}},
        {"unknown class", {{"events", {{{"class", "loud"}}}}}},
        {"class out of range", {{"events", {{{"class", 7}}}}}},
        {"unknown locale", {{"events", {{{"locale", {"pd", "fan"}}}}}}},
        {"code beyond the catalogue", {{"events", {{{"code", 663}}}}}},
        {"arguments too long", {{"events", {{{"args", std::string(194, '0')}}}}}},
        {"more events than room", {{"capacity", 1}, {"events", {Json::object(), Json::object()}}}},
        {"misspelt member", {{"event", Json::array()}}},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"eventLog", c.log}}));
        // The refusal shows inside the run, as a controller that can't be found.
        EXPECT_EQ(host.run([] { return firstController() ? std::string("loaded") : std::string("refused"); }),
                  "refused")
            << c.name;
    }
}

// Follows one capture from its settings to its end. The refused steps matter as much as the
// others: 3 for a start with no events to capture, 97 for a change while capture runs, 50 for
// stopping twice.
TEST(AdapterEventLog, CaptureCountsTheEventsLoggedWhileItRuns) {
    SimHost host(oneController({{"eventLog", sixEvents()}}));
    const std::string out = inChild(host, [](Adapter& a) {
        auto settings = [&] {
            KX_AEC_SETTINGS st;
            // A field that showAECSettings() didn't fill would print as a run of EE bytes, not as
            // a plausible 0.
            std::memset(&st, 0xEE, sizeof(st));
            const int status = a.showAECSettings(&st);
            return s(status) + "[" + s(st.state) + " " + s(st.control) + " " + s(st.mode) + " " +
                   s(st.numEvents) + " " + s(st.numCapturedEvents) + " " +
                   s(st.numCapturedSegments) + " " + s(st.filterMaskHost) + " " +
                   s(st.filterMaskFw) + "]";
        };
        std::string text;
        auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
        // The second argument 0 selects the host mask. Setting 0xF0 and then clearing 0x30 leaves
        // 0xC0, the 192 in the settings; the firmware mask stays 0 because the later call for it
        // is refused.
        add(s(a.filterAECMask(0xF0, 0)));
        add(s(a.clearAECMask(0x30, 0)));
        add(s(a.setAECCaptureMode(2)));
        add(s(a.startAEC(0)));
        add(s(a.startAEC(2)));
        // Settings stay as they are while capture runs.
        add(s(a.startAEC(5)));
        add(s(a.setAECCaptureMode(1)));
        add(s(a.filterAECMask(1, 1)));
        // Clearing the log is used here to produce events: each call logs one, 23 to 25. Capture
        // was started for two, so 25 goes into the log but not into the capture.
        for (int i = 0; i < 3; ++i)
            a.clearEventLog();
        add(settings());
        add(s(a.stopAEC()));
        add(s(a.stopAEC()));
        // Filled so that a zero found later must have been written by the read.
        std::vector<U8> segment(KX_AEC_SEGMENT_SIZE, 0xEE);
        U32 remaining = 77;
        int status = a.getAEC(segment.data(), 0, &remaining);
        add(s(status) + ":" + s(remaining));
        // The events lie one after another from the first byte, with no list head. The third place
        // is read on purpose past the two captured events, and its number is 0.
        KX_EVT_DETAIL first, second, third;
        std::memcpy(&first, segment.data(), sizeof(first));
        std::memcpy(&second, segment.data() + sizeof(first), sizeof(second));
        std::memcpy(&third, segment.data() + 2 * sizeof(first), sizeof(third));
        add(s(first.seqNum) + "," + s(second.seqNum) + "," + s(third.seqNum));
        // The read of segment 0 set this to 0, so it is preset again to show that the refused read
        // of segment 1 leaves it alone.
        remaining = 77;
        status = a.getAEC(segment.data(), 1, &remaining);
        add(s(status) + ":" + s(remaining));
        add(s(a.disableAEC()));
        // Disabling resets the state, the control and both captured counts, but keeps the mode,
        // the event limit and the mask.
        add(settings());
        return text;
    });
    EXPECT_EQ(out,
              "0 0 0 3 0 97 97 97 0[2 2 2 2 2 1 192 0] 0 50 0:0 23,24,0 3:77 0 0[0 0 2 2 0 0 192 0]");
}

// The requests are built by hand because startAEC(), disableAEC() and clearEventLog() take no
// buffer that could be watched.
TEST(AdapterEventLog, RequestsWithoutDataLeaveABufferGivenWithThemAlone) {
    struct Case {
        const char* name;
        U32 opcode;
        U32 w0, w1;
    };
    const Case cases[] = {
        {"capture start", KX_DCMD_CTRL_AEC_CONTROL, 2, 1},
        {"capture disable", KX_DCMD_CTRL_AEC_CONTROL, 0, 0},
        {"log clear", KX_DCMD_CTRL_EVENT_CLEAR, 0, 0},
        {"cache flush", KX_DCMD_CTRL_CACHE_FLUSH, 3, 0},
    };
    SimHost host(oneController({{"eventLog", sixEvents()}}));
    for (const Case& c : cases) {
        const std::string out = host.run([&] {
            Controller* ctrl = firstController();
            if (!ctrl)
                return std::string("no controller");
            std::vector<U8> sentinel(16, 0xA5);
            DcmdOxuDpParams request(c.opcode, c.w0, c.w1, 0, sentinel.data(), 0, 0, 0,
                                    static_cast<U32>(sentinel.size()));
            const int status = ctrl->execute(&request);
            // Compares all sixteen bytes, so a single changed one turns the result to "written".
            const bool untouched = sentinel == std::vector<U8>(16, 0xA5);
            return s(status) + (untouched ? " untouched" : " written");
        });
        EXPECT_EQ(out, "0 untouched") << c.name;
    }
}

// A long history described by count and pattern: the log holds its newest
// events beside the listed ones, up to the capacity, and each event logged
// later pushes out the oldest; a faulty firmware's list head may claim more
// than it carries.
TEST(AdapterEventLog, SyntheticHistoryWrapsAtTheCapacity) {
    // The history takes the numbers 1000 to 1249 and the listed event the next one, 1250. The
    // capacity counts both, so 99 places are left for the history. Its times count from the first
    // event, including those the log no longer holds: 1152 has 5000 + 152 * 10 = 6520.
    const Json log = {{"capacity", 100},
                      {"synthetic", {{"count", 250}, {"firstSeqNum", 1000}, {"firstTime", 5000},
                                     {"interval", 10}}},
                      {"events", {{{"code", 5}, {"time", 9}, {"description", "listed"}}}}};
    SimHost host(oneController({{"eventLog", log}}));
    const std::string out = inChild(host, [](Adapter& a) {
        std::string text = info(a);
        text += " " + s(a.clearEventLog());
        // Room for three of the hundred matching events: the read gives the oldest three and still
        // succeeds.
        std::vector<char> three(kxEvtListSize(3));
        const int status = a.getEventList(0, three.data(), static_cast<U32>(three.size()),
                                          filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_DEBUG));
        text += " " + listed(status, three);
        KX_EVT_DETAIL first;
        std::memcpy(&first, three.data() + kxEvtListSize(0), sizeof(first));
        text += " t" + s(first.timeStamp) + " a" + s(first.argType);
        // Here the log ends before the buffer does, so three events come back in room for five.
        std::vector<char> tail(kxEvtListSize(5));
        text += " " + listed(a.getEventList(1249, tail.data(), static_cast<U32>(tail.size()),
                                            filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_DEBUG)),
                             tail);
        return text;
    });
    // 99 of the history (1151-1249) and the listed event; the clear (1251)
    // pushes out 1151.
    EXPECT_EQ(out, "1250/1151/0/0/0 0 0 3: 1152 1153 1154 t6520 a8 0 3: 1249 1250 1251");

    Json lying = log;
    lying["reportedCount"] = 200;
    SimHost faulty(oneController({{"eventLog", lying}}));
    const std::string claimed = inChild(faulty, [](Adapter& a) {
        std::vector<char> two(kxEvtListSize(2));
        const int status = a.getEventList(1200, two.data(), static_cast<U32>(two.size()),
                                          filter(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_DEBUG));
        KX_EVT_LIST head;
        // Only the head is read. listed() would follow the claimed count of 200 through a buffer
        // that has room for two.
        std::memcpy(&head, two.data(), offsetof(KX_EVT_LIST, event));
        return s(status) + " " + s(head.count);
    });
    EXPECT_EQ(claimed, "0 200");
}
