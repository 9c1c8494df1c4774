// The firmware log through command 7.1: every mapped log code, times, the
// first wanted number across the log's 16-bit wrap, the filter, and the
// caller's list (its size checked first, never written past). Each case in
// a process of its own: the library's exit is final.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/hbalib/aen_fixture.h"

using namespace aen_test;

namespace {

// One log entry as a case writes it down; a number and a code are enough. The default time of 5000
// fits in 32 bits, so it counts as milliseconds since power-on and comes out of the library as
// 0xFF001388.
struct Entry {
    U16 sequence;
    U32 code;
    std::vector<U8> args = {};
    U64 timeStamp = 5000;
};

Json logOf(const std::vector<Entry>& entries, U32 capacity = 256) {
    Json e = Json::array();
    for (const Entry& x : entries) {
        Json j = {{"sequence", x.sequence}, {"timeStamp", x.timeStamp}, {"code", x.code}};
        // An entry without arguments gets no "args" key at all, rather than an empty one.
        if (!x.args.empty())
            j["args"] = hex(x.args);
        e.push_back(j);
    }
    return {{"attribute", "changeable"}, {"capacity", capacity}, {"entries", e}};
}

constexpr U8 kGuard = 0x5A;

// What one command gave back. The records stay empty both for a refused command and for a good one
// that matched nothing, so a case has to look at the status to tell the two apart.
struct Listed {
    U32 status;
    std::vector<KX_EVT_DETAIL> records;
    bool guardKept;
};

// Command 7.1 into a list of `dataSize` bytes inside a larger buffer whose
// bytes after the list must stay as they are.
Listed list(U32 seqNum, U32 dataSize, S8 eventClass = -2, U16 locale = 0xFFFF) {
    // The 512 guard bytes are there even for a dataSize of 0, so the library then still gets a
    // real pointer and can refuse the list for its size alone.
    std::vector<U8> buffer(size_t(dataSize) + 512, kGuard);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_EVENT_CMD_TYPE;
    p.cmd = QJ_GET_EVENT_DETAILS;
    p.ctrlId = kCtrl0;
    p.evtRef.seqNum = seqNum;
    KX_EVT_CLASS_LOCALE f;
    // The filter travels as one 32-bit word, so the whole word is cleared before class and locale
    // are set; bits outside those two fields would otherwise be undefined.
    f.w = 0;
    f.kxEventClassLocale.eventClass = eventClass;
    f.kxEventClassLocale.locale = locale;
    p.cmdParam_4b[0] = f.w;
    p.pData = buffer.data();
    p.dataSize = dataSize;
    Listed out;
    out.status = ProcessLibCommandIT(&p);
    out.guardKept = true;
    // The check starts at the first byte after the list, not after the last record, since the
    // library may use all of dataSize.
    for (size_t i = dataSize; i < buffer.size(); ++i)
        out.guardKept = out.guardKept && buffer[i] == kGuard;
    // The count is read from the start of the list and the records begin at byte 8, so a shorter
    // list is not read at all.
    if (out.status == 0 && dataSize >= 8) {
        U32 count = 0;
        std::memcpy(&count, buffer.data(), sizeof count);
        // The count comes from the code under test and is not relied on: a record is copied only
        // if it ends within dataSize. A count that is too high therefore shows up as a wrong
        // number of records, not as a read outside the buffer.
        for (U32 i = 0; i < count && 8 + (i + 1) * sizeof(KX_EVT_DETAIL) <= dataSize; ++i) {
            KX_EVT_DETAIL r;
            std::memcpy(&r, buffer.data() + 8 + i * sizeof r, sizeof r);
            out.records.push_back(r);
        }
    }
    return out;
}

// Reduces a list to its sequence numbers, in the order the library wrote them, so that one
// comparison covers both choice and order.
std::vector<U32> sequences(const Listed& l) {
    std::vector<U32> s;
    for (const KX_EVT_DETAIL& r : l.records)
        s.push_back(r.seqNum);
    return s;
}

// --- every log code
// -------------------------------------------------------------------------------

void everyLogCode() {
    // The zone is set before the library starts and is not put back; the change ends with this
    // case's own process.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const std::vector<U8> drive = {0x14, 0x00, 0x02, 0x01};  // handle 0x14, enclosure 2, slot 1
    // The drive behind handle 0x77 is expected as PD ffff(e0/s3): the device number and the
    // enclosure fall back to fixed values and only the slot, 3, is taken from the entry.
    const std::vector<U8> unknownDrive = {0x77, 0x00, 0x05, 0x03};
    const std::vector<U8> slot = {0x01, 0x02};
    // The entry below carries exactly the first 20 characters, up to the second underscore and
    // with no terminating zero, so the library has to end the string itself.
    const std::string image = "FW_IMAGE_0123456789_TAIL";  // longer than the 20 characters kept
    startWithEvents(logOf({
        {10, 1, {0x00, 0x10, 0xE6, 0x00, 0x3C, 0x1F, 0x50, 0x40}, 1719835200000ULL},
        {11, 2},
        {12, 3, std::vector<U8>(image.begin(), image.begin() + 20)},
        {13, 4},
        {14, 27, drive},
        {15, 30},
        {16, 93, unknownDrive},
        {17, 94, drive},
        {18, 96, slot},
        {19, 97},
        {20, 98, slot},
        {21, 99},
        {22, 100, slot},
        {23, 101, slot},
        {24, 5},  // not mapped: consumed, gives nothing
        {25, 0x1234},
    }));
    // Room for 32 records against 16 entries, so an entry missing from the result was dropped for
    // its code and not for lack of space.
    const Listed l = list(10, kxEvtListSize(32));
    ASSERT_EQ(0u, l.status);
    struct Want {
        U32 seq, code;
        const char* text;
        U8 argType;
    };
    // The first text prints device, vendor, subdevice, subvendor, which is not the order of the
    // bytes: 00 10 E6 00 3C 1F 50 40 holds, low byte first, vendor 1000, device 00e6, subvendor
    // 1f3c and subdevice 4050.
    const Want want[] = {
        {10, 0, "Firmware initialization started (PCI ID 00e6/1000/4050/1f3c)", 16},
        {11, 20, "Flash error", 0},
        {12, 21, "Flashing image: FW_IMAGE_0123456789_", 18},
        {13, 22, "Flash of new firmware image(s) complete", 0},
        {14, 189, "SAS/SATA mixing not supported in enclosure; PD 02(e2/s1) disabled", 10},
        {15, 222, "NVRAM mismatch occurred", 0},
        {16, 299, "Microcode update started on PD ffff(e0/s3)", 10},
        {17, 300, "Microcode update completed on PD 02(e2/s1)", 10},
        {18, 626, "Certificate is bad Slot 1 Group 2 ", 18},
        {19, 627, "Key pair is bad.", 0},
        {20, 624, "Certificate slot Slot 1 Group 2 sealed", 18},
        {21, 625, "Certificate chain import failed.", 0},
        {22, 622, "Certificate chain loaded in Slot 1 Group 2", 18},
        {23, 623, "Certificate chain invalidated in Slot 1 Group 2", 18},
    };
    // This has to stop the case on a mismatch, because the loop below uses the index of a record
    // for the table of wanted rows too.
    ASSERT_EQ(sizeof want / sizeof want[0], l.records.size());
    for (size_t i = 0; i < l.records.size(); ++i) {
        const KX_EVT_DETAIL& r = l.records[i];
        SCOPED_TRACE(want[i].code);
        EXPECT_EQ(want[i].seq, r.seqNum);
        EXPECT_EQ(want[i].code, r.code);
        EXPECT_STREQ(want[i].text, r.description);
        EXPECT_EQ(want[i].argType, r.argType);
        EXPECT_EQ(qjit::EventDescription[r.code].locale, r.cl.kxEventClassLocale.locale);
        EXPECT_EQ(qjit::EventDescription[r.code].eventClass, r.cl.kxEventClassLocale.eventClass);
        if (i > 0) {
            EXPECT_EQ(0xFF001388u, r.timeStamp) << "5000 ms since power-on";
        }
    }
    // 1719835200 is noon UTC on 1 July 2024. Two hours of summer time are added and the seconds
    // from 1970 to 2000 taken off, which leaves 773157600.
    EXPECT_EQ(1719835200u + 7200u - 946684800u, l.records[0].timeStamp)
        << "milliseconds since 1970 in the zone's summer time";
    EXPECT_EQ(0x1000, l.records[0].args.pci.vendorId);
    EXPECT_EQ(0x00E6, l.records[0].args.pci.deviceId);
    EXPECT_EQ(0x1F3C, l.records[0].args.pci.subVendorId);
    EXPECT_EQ(0x4050, l.records[0].args.pci.subDeviceId);
    EXPECT_STREQ("FW_IMAGE_0123456789_", l.records[2].args.str);
    EXPECT_EQ(2, l.records[4].args.pd.deviceId);
    EXPECT_EQ(2, l.records[4].args.pd.enclIndex);
    EXPECT_EQ(1, l.records[4].args.pd.slotNumber);
    EXPECT_STREQ("Slot 1 Group 2", l.records[8].args.str);
    endIsolatedCase();
}
TEST(EventMapListTest, EveryLogCodeAndItsText) {
    QJ_ISOLATED(everyLogCode());
}

// --- where the list starts
// ------------------------------------------------------------------------

void startingPoints() {
    startWithEvents(logOf({{65534, 2}, {65535, 4}, {0, 30}, {1, 97}}));
    struct Case {
        const char* what;
        U32 seqNum;
        std::vector<U32> sequences;
    };
    // Numbers cannot be compared by size here: starting at 65535 must also give 0 and 1, which are
    // smaller but newer. Number 2 is one past the newest and gives an empty list with status 0,
    // not an error.
    const Case cases[] = {
        {"from the oldest of a wrapped log", 65534, {65534, 65535, 0, 1}},
        {"from just before the wrap", 65535, {65535, 0, 1}},
        {"from after the wrap", 0, {0, 1}},
        {"from the newest", 1, {1}},
        {"beyond the newest", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Listed l = list(c.seqNum, kxEvtListSize(8));
        EXPECT_EQ(0u, l.status);
        EXPECT_EQ(c.sequences, sequences(l));
    }
    endIsolatedCase();
}
TEST(EventMapListTest, FirstWantedNumberAcrossTheWrap) {
    QJ_ISOLATED(startingPoints());
}

void lostEntries() {
    startWithEvents(logOf({{500, 2}, {501, 4}, {502, 30}}));
    EXPECT_EQ((std::vector<U32>{500, 501, 502}), sequences(list(100, kxEvtListSize(8))))
        << "a number the log no longer holds starts at the oldest";
    EXPECT_EQ((std::vector<U32>{501, 502}), sequences(list(501, kxEvtListSize(8))));
    endIsolatedCase();
}
TEST(EventMapListTest, ANumberNoLongerHeldStartsAtTheOldest) {
    QJ_ISOLATED(lostEntries());
}

// --- the caller's list
// ----------------------------------------------------------------------------

void callersList() {
    std::vector<Entry> many;
    // 130 entries, numbered 1000 to 1129, are more than the 128 of the largest list below yet
    // fewer than the log's capacity of 256, so the caller's size is what ends each list.
    for (U16 i = 0; i < 130; ++i)
        many.push_back({U16(1000 + i), 2});
    startWithEvents(logOf(many));
    struct Case {
        const char* what;
        U32 dataSize;
        U32 status;
        size_t records;
    };
    const Case cases[] = {
        {"room for 128", kxEvtListSize(128), 0, 128},
        {"one record", kxEvtListSize(1), 0, 1},
        {"a part of a record more", kxEvtListSize(2) + 255, 0, 2},
        {"room for none", kxEvtListSize(1) - 1, QJ_STATUS_INVALID_DATA_SIZE, 0},
        {"the header only", 8, QJ_STATUS_INVALID_DATA_SIZE, 0},
        {"nothing", 0, QJ_STATUS_INVALID_DATA_SIZE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Listed l = list(1000, c.dataSize);
        EXPECT_EQ(c.status, l.status);
        EXPECT_EQ(c.records, l.records.size());
        EXPECT_TRUE(l.guardKept) << "nothing written past dataSize";
        if (!l.records.empty()) {
            EXPECT_EQ(1000u, l.records.front().seqNum);
            // A short list keeps the entries from the wanted number on and leaves out the newest:
            // with room for 128 the last record is 1000 + 128 - 1 = 1127.
            EXPECT_EQ(1000u + c.records - 1, l.records.back().seqNum);
        }
    }
    // Here the whole buffer is checked, including the 263 bytes offered to the library; the guard
    // in list() covers only the bytes after dataSize.
    U8 unused[300];
    std::memset(unused, kGuard, sizeof unused);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              eventCommand(QJ_GET_EVENT_DETAILS, kCtrl0, unused, 263));
    for (U8 b : unused)
        ASSERT_EQ(kGuard, b) << "a refused list is left as it is";
    // One byte more than the refused 263 makes the size acceptable, so the status now has to name
    // the pointer.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR),
              eventCommand(QJ_GET_EVENT_DETAILS, kCtrl0, nullptr, 264));
    endIsolatedCase();
}
TEST(EventMapListTest, TheCallersListIsCheckedAndNeverWrittenPast) {
    QJ_ISOLATED(callersList());
}

// --- filter, empty log, failed read
// ---------------------------------------------------------------

void filters() {
    startWithEvents(logOf({{1, 2}, {2, 4}, {3, 97}, {4, 30}, {5, 27, {0x14, 0x00, 0x02, 0x01}}}));
    struct Case {
        const char* what;
        S8 eventClass;
        U16 locale;
        std::vector<U32> sequences;
    };
    // The class is a lower limit, so 1 also lets the critical entries 1 and 3 through. The locale
    // is a set of bits of which one in common is enough: entry 5 becomes code 189 with locale
    // 0x0006, so 0x0002 and 0x0004 both find it and 0x0001 does not.
    const Case cases[] = {
        {"everything", -2, 0xFFFF, {1, 2, 3, 4, 5}},    {"critical", 2, 0xFFFF, {1, 3}},
        {"warning and above", 1, 0xFFFF, {1, 3, 4, 5}}, {"drive locale", -2, 0x0002, {5}},
        {"enclosure locale", -2, 0x0004, {5}},          {"logical drives only", -2, 0x0001, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.sequences, sequences(list(1, kxEvtListSize(8), c.eventClass, c.locale)));
    }
    endIsolatedCase();
}
TEST(EventMapListTest, ClassAndLocaleFilter) {
    QJ_ISOLATED(filters());
}

void emptyAndFailedLog() {
    startWithEvents(logOf({}));
    Listed l = list(0, kxEvtListSize(4));
    EXPECT_EQ(0u, l.status);
    EXPECT_TRUE(l.records.empty()) << "an empty log lists nothing";
    // The fault is set only after the empty log was listed without error. The second command must
    // therefore read the log again instead of reusing the first answer.
    hvksim::injectFault(
        R"({"kind":"mpi","function":"0x04","pageKey":"15/0x14/0","iocStatus":"0x0022"})");
    l = list(0, kxEvtListSize(4));
    // The injected 0x0022 comes back with 0x4000 added.
    EXPECT_EQ(0x4022u, l.status) << "a failed read of the log is the command's status";
    endIsolatedCase();
}
TEST(EventMapListTest, EmptyLogAndAFailedRead) {
    QJ_ISOLATED(emptyAndFailedLog());
}

}  // namespace
