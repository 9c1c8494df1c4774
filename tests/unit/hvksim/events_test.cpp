// The stand-in driver's event ring, the firmware log page, the event
// counters, the timeline and the thread that calls the library back.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "libmods/DataPro/QjEventRecords.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

constexpr uint32_t kLibraryMask[4] = {0x30408000, 0x000F0000, 0, 0};
constexpr uint8_t kLog = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;

// A driver record with its 12-byte head; the head's third word is the whole
// length, as the library's fixed-record operations fill it.
std::vector<uint8_t> record(size_t payload, size_t room = 0) {
    std::vector<uint8_t> r(12 + std::max(payload, room), 0);
    const uint32_t total = static_cast<uint32_t>(12 + payload);
    std::memcpy(r.data() + 8, &total, 4);
    return r;
}

int invoke(hvk::HvkMgmtHandle h, uint64_t id, std::vector<uint8_t>& rec) {
    errno = 0;
    const int rc = hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, id, 1, rec.data(), nullptr);
    return rc == 0 ? 0 : errno;
}

void enable(hvk::HvkMgmtHandle h, const uint32_t (&mask)[4] = kLibraryMask) {
    std::vector<uint8_t> rec = record(16);
    std::memcpy(rec.data() + 12, mask, 16);
    ASSERT_EQ(invoke(h, 20, rec), 0);
}

struct RingRecord {
    uint32_t event, context;
    std::vector<uint8_t> data;
};

// The driver's event page as the library reads it: up to 200 records.
std::vector<RingRecord> ring(hvk::HvkMgmtHandle h) {
    std::vector<uint8_t> rec = record(40000);
    EXPECT_EQ(invoke(h, 21, rec), 0);
    std::vector<RingRecord> out;
    for (size_t at = 12; at + 200 <= rec.size() && le32(rec, at) != 0; at += 200)
        out.push_back({le32(rec, at), le32(rec, at + 4),
                       std::vector<uint8_t>(rec.begin() + at + 8, rec.begin() + at + 200)});
    return out;
}

struct LogEntry {
    uint64_t stamp;
    uint16_t sequence, qualifier;
    uint32_t code;
    std::vector<uint8_t> args;
};

Mpi logPage(hvk::HvkMgmtHandle h) {
    return readPage(h, KX_MPI2_CONFIG_ACTION_READ_CURRENT, 0x0F, 0, kLog);
}

std::vector<LogEntry> logEntries(hvk::HvkMgmtHandle h) {
    const Mpi m = logPage(h);
    EXPECT_EQ(m.iocStatus(), 0);
    std::vector<LogEntry> out;
    if (m.dataIn.size() < 20)
        return out;
    for (size_t i = 0; i < le16(m.dataIn, 16); ++i) {
        const size_t at = 20 + 48 * i;
        out.push_back({le64(m.dataIn, at), le16(m.dataIn, at + 12), le16(m.dataIn, at + 14),
                       le32(m.dataIn, at + 20),
                       std::vector<uint8_t>(m.dataIn.begin() + at + 28, m.dataIn.begin() + at + 48)});
    }
    return out;
}

// A current-page write of the log page: its header (as read) and `entries`
// in NumLogEntries, 68 bytes in all.
Mpi writeLog(hvk::HvkMgmtHandle h, uint16_t entries) {
    Mpi head = config(0, 0x0F, 0, kLog);
    head.send(h);
    Mpi w = config(KX_MPI2_CONFIG_ACTION_WRITE_CURRENT, 0x0F, 0, kLog);
    std::memcpy(w.message.data() + 4, head.reply.data() + 4, 2);
    std::memcpy(w.message.data() + 20, head.reply.data() + 20, 4);
    w.dataOut.assign(68, 0);
    std::memcpy(w.dataOut.data(), head.reply.data() + 20, 4);
    std::memcpy(w.dataOut.data() + 4, head.reply.data() + 4, 4);
    std::memcpy(w.dataOut.data() + 16, &entries, 2);
    w.send(h);
    return w;
}

std::vector<uint32_t> counters(hvk::HvkMgmtHandle h, uint8_t extType) {
    const Mpi m = readPage(h, KX_MPI2_CONFIG_ACTION_READ_CURRENT, 0x0F, 250, extType);
    std::vector<uint32_t> out;
    for (size_t at = 12; at + 4 <= m.dataIn.size(); at += 4)
        out.push_back(le32(m.dataIn, at));
    return out;
}

Mpi ioUnitControl(hvk::HvkMgmtHandle h, uint8_t operation) {
    Mpi m;
    m.message.assign(44, 0);
    m.message[0] = operation;
    m.message[3] = KX_MPI2_FUNCTION_IO_UNIT_CONTROL;
    m.send(h);
    return m;
}

// The default host with a JSON Patch applied to its `hvk` member.
std::string patch(const std::string& ops) {
    std::ifstream in(fixture("default-host.json"));
    Json doc = Json::parse(in);
    Json hvk = doc[0]["value"];
    hvk = hvk.patch(Json::parse("[" + ops + "]"));
    return Json{{"hvk", hvk}}.dump();
}

using EventRing = DefaultHostTest;

TEST_F(EventRing, QueryEnableAndPageAsTheLibraryUsesThem) {
    std::vector<uint8_t> q = record(20);
    ASSERT_EQ(invoke(h_, 19, q), 0);
    EXPECT_EQ(le16(q, 12), 200);  // records the ring holds
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(le32(q, 16 + 4 * i), 0u) << "nothing is logged before the library asks";
    enable(h_);
    ASSERT_EQ(invoke(h_, 19, q), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(le32(q, 16 + 4 * i), kLibraryMask[i]);
    // The default host's ring: a discovery started and completed.
    const std::vector<RingRecord> r = ring(h_);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].event, 0x16u);
    EXPECT_EQ(r[0].context, 1u);
    EXPECT_EQ(r[0].data[1], 1);  // started
    EXPECT_EQ(r[1].context, 2u);
    EXPECT_EQ(r[1].data[1], 2);  // completed
    // The mask is the driver's: the next session finds it.
    hvksim::endSession();
    EXPECT_EQ(stateFile()["adapters"][0]["events"]["driver"]["mask"][1], "0x000F0000");
}

TEST_F(EventRing, APageNeverGoesPastTheLengthAsked) {
    struct Case {
        uint32_t total;  // the head's length word
        int err;
        size_t records;
    };
    const Case cases[] = {
        {12 + 200, 0, 1},     // room for one: the newest
        {12 + 399, 0, 1},     // a partial record is not written, its room is zeroed
        {12 + 400, 0, 2},
        {12 + 1000, 0, 2},    // the unused records come back zeroed to the length asked
        {12, 0, 0},
        {11, EINVAL, 0},      // shorter than its own head
        {40013, EINVAL, 0},   // longer than the callback's parameter
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rec(40012 + 64, 0xAA);
        std::memset(rec.data(), 0, 12);
        std::memcpy(rec.data() + 8, &c.total, 4);
        EXPECT_EQ(invoke(h_, 21, rec), c.err) << c.total;
        const size_t records = 12 + 200 * c.records;
        if (c.records == 1) {
            EXPECT_EQ(le32(rec, 16), 2u) << "the newest record";
        }
        const size_t end = c.err == 0 ? c.total : records;
        for (size_t i = records; i < end; ++i)
            ASSERT_EQ(rec[i], 0) << c.total << " byte " << i;
        for (size_t i = end; i < rec.size(); ++i)
            ASSERT_EQ(rec[i], 0xAA) << c.total << " byte " << i;
    }
}

TEST_F(EventRing, OnlyEventsTheMaskSelectsAreLoggedButTheFirmwareCountsThemAll) {
    const std::vector<uint32_t> before = counters(h_, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT);
    hvksim::timelineStep(0, R"({"do":"discovery"})");
    EXPECT_EQ(ring(h_).size(), 2u) << "the mask selects nothing yet";
    enable(h_);
    hvksim::timelineStep(0, R"({"do":"discovery","status":"0x4"})");
    const std::vector<RingRecord> r = ring(h_);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[2].context, 3u) << "contexts go on from the ring's last";
    EXPECT_EQ(r[3].context, 4u);
    EXPECT_EQ(le32(r[3].data, 4), 4u) << "discovery status";
    const std::vector<uint32_t> after = counters(h_, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT);
    EXPECT_EQ(after[2], before[2] + 4) << "SAS discovery counter";
    // Events the mask leaves out never reach the ring.
    hvksim::timelineStep(0, R"({"do":"mpiEvent","code":"0x0021"})");
    EXPECT_EQ(ring(h_).size(), 4u);
}

TEST(EventRingCapacity, AFullRingDropsItsOldestAndLostEventsShow) {
    const std::string dir = hvksim::freshFolder("hvksim", "EventRingCapacity");
    hvksim::startSession(dir, fixture("events-lost.json"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    enable(h);
    EXPECT_EQ(ring(h).front().context, 41u);
    hvksim::advanceClockMs(1000);
    const std::vector<RingRecord> r = ring(h);
    ASSERT_EQ(r.size(), 8u);
    // 12 discoveries (24 events) and 8 log entries (LOG ENTRY ADDED is not
    // selected) after context 48: the ring keeps 65-72.
    EXPECT_EQ(r.front().context, 65u);
    EXPECT_EQ(r.back().context, 72u);
    const std::vector<LogEntry> log = logEntries(h);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.front().sequence, 25);
    EXPECT_EQ(log.back().sequence, 28);
    hvksim::endSession();
    std::filesystem::remove_all(dir);
}

TEST(EventRingTwoDrivers, EachInstanceKeepsItsOwnRing) {
    const std::string dir = hvksim::freshFolder("hvksim", "EventRingTwoDrivers");
    hvksim::startSession(dir, fixture("events-two-drivers.json"));
    Library lib;
    const hvk::HvkMgmtHandle h0 = lib.open(0), h1 = lib.open(1);
    ASSERT_NE(h0, 0u);
    ASSERT_NE(h1, 0u);
    std::vector<uint8_t> q = record(20);
    ASSERT_EQ(invoke(h1, 19, q), 0);
    EXPECT_EQ(le16(q, 12), 0) << "a driver that reports no size";
    EXPECT_EQ(ring(h0).size(), 2u);
    const std::vector<RingRecord> r1 = ring(h1);
    ASSERT_EQ(r1.size(), 6u);
    EXPECT_EQ(r1.front().context, 300u);
    EXPECT_EQ(r1.front().event, 0x1Du);
    enable(h1);
    hvksim::timelineStep(1, R"({"do":"discovery"})");
    EXPECT_EQ(ring(h0).size(), 2u) << "the other instance is untouched";
    EXPECT_EQ(ring(h1).size(), 8u);
    hvksim::endSession();
    std::filesystem::remove_all(dir);
}

using FirmwareLog = SimTest;

TEST_F(FirmwareLog, ThePageHoldsTheLogAsTheFirmwareKeepsIt) {
    struct Case {
        const char* fixture;
        std::vector<uint16_t> sequences;
        uint8_t attribute;
    };
    const Case cases[] = {
        {"default-host.json", {1, 2, 3, 4, 5}, 0x10},
        {"events-wrapped-log.json", {65534, 65535, 0, 1}, 0x10},
        {"events-one-log.json", {7}, 0x10},
        {"events-empty-log.json", {}, 0x10},
        {"events-readonly-log.json", {1, 2, 3, 4, 5}, 0x00},
    };
    for (const Case& c : cases) {
        start(fixture(c.fixture));
        Library lib;
        const hvk::HvkMgmtHandle h = lib.open(0);
        ASSERT_NE(h, 0u);
        Mpi head = config(0, 0x0F, 0, kLog);
        head.send(h);
        ASSERT_EQ(head.iocStatus(), 0) << c.fixture;
        EXPECT_EQ(head.reply[23] & 0xF0, c.attribute) << c.fixture;
        EXPECT_EQ(head.reply[6], kLog);
        // Room for one entry at least, as the library's first read assumes.
        EXPECT_EQ(4u * le16(head.reply, 4), 20 + 48 * std::max<size_t>(c.sequences.size(), 1));
        const std::vector<LogEntry> log = logEntries(h);
        ASSERT_EQ(log.size(), c.sequences.size()) << c.fixture;
        for (size_t i = 0; i < log.size(); ++i)
            EXPECT_EQ(log[i].sequence, c.sequences[i]) << c.fixture << " entry " << i;
    }
}

TEST_F(FirmwareLog, EntriesCarryTheirCodeArgumentsAndTimeStamps) {
    start(fixture("default-host.json"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    const std::vector<LogEntry> log = logEntries(h);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].code, 1u);                   // boot
    EXPECT_EQ(log[0].stamp, 1767600000000ULL);    // milliseconds since 1970
    EXPECT_EQ(le16(log[0].args, 0), 0x1F3C);      // PCI vendor id
    EXPECT_EQ(str(log[1].args, 0, 11), "24.00.01.00");
    EXPECT_EQ(log[3].stamp, 0u);                  // a shutdown marker
    EXPECT_EQ(log[4].stamp, 5000u);               // milliseconds since power-on
    EXPECT_EQ(log[4].qualifier, 1);
    // An entry added now is stamped by the virtual wall clock.
    hvksim::timelineStep(0, R"({"do":"logEntry","code":22,"args":"0102"})");
    const std::vector<LogEntry> more = logEntries(h);
    ASSERT_EQ(more.size(), 6u);
    EXPECT_EQ(more[5].sequence, 6);
    EXPECT_EQ(more[5].code, 22u);
    EXPECT_EQ(more[5].stamp, 1767603600000ULL);
    EXPECT_EQ(more[5].args[1], 2);
}

TEST_F(FirmwareLog, LogSequenceWrapsAfter65535) {
    start(patch(R"({"op":"replace","path":"/adapters/0/events/log","value":
        {"timeBase":"powerOn","nextSequence":65535,
         "entries":[{"sequence":65534,"code":4}]}})"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    hvksim::timelineStep(0, R"({"do":"logEntry","code":4})");
    hvksim::timelineStep(0, R"({"do":"logEntry","code":4})");
    const std::vector<LogEntry> log = logEntries(h);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].sequence, 65535);
    EXPECT_EQ(log[2].sequence, 0);
    EXPECT_LE(log[2].stamp, 0xFFFFFFFFu) << "time since power-on";
    EXPECT_GT(log[2].stamp, 0u);
}

TEST_F(FirmwareLog, AnEmptyPageWrittenClearsAChangeableLogAndNothingElseIsTaken) {
    struct Case {
        const char* fixture;
        uint16_t entries;  // NumLogEntries written
        uint16_t status;
        size_t left;
    };
    const Case cases[] = {
        {"default-host.json", 0, 0, 0},
        {"default-host.json", 1, 0x0023, 5},         // the firmware takes no entries
        {"events-readonly-log.json", 0, 0x0020, 5},  // not changeable
    };
    for (const Case& c : cases) {
        start(fixture(c.fixture));
        Library lib;
        const hvk::HvkMgmtHandle h = lib.open(0);
        const Mpi w = writeLog(h, c.entries);
        EXPECT_EQ(w.iocStatus(), c.status) << c.fixture << " " << c.entries;
        EXPECT_EQ(logEntries(h).size(), c.left) << c.fixture << " " << c.entries;
    }
    // A cleared log stays cleared, and numbering goes on where it was.
    start(fixture("default-host.json"));
    Library lib;
    hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_EQ(writeLog(h, 0).iocStatus(), 0);
    hvksim::endSession();
    h = lib.open(0);
    EXPECT_TRUE(logEntries(h).empty());
    hvksim::timelineStep(0, R"({"do":"logEntry","code":4})");
    const std::vector<LogEntry> log = logEntries(h);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].sequence, 6);
}

using EventCounters = DefaultHostTest;

TEST_F(EventCounters, TheVendorOperationsResetTheirUnitsCounters) {
    const uint8_t sas = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, pcie = KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT;
    ASSERT_NE(counters(h_, sas)[2], 0u);
    ASSERT_NE(counters(h_, pcie)[0], 0u);
    EXPECT_EQ(ioUnitControl(h_, 0x85).iocStatus(), 0);
    for (uint32_t v : counters(h_, sas))
        EXPECT_EQ(v, 0u);
    EXPECT_NE(counters(h_, pcie)[0], 0u) << "0x85 is the SAS unit's";
    EXPECT_EQ(ioUnitControl(h_, 0x86).iocStatus(), 0);
    for (uint32_t v : counters(h_, pcie))
        EXPECT_EQ(v, 0u);
    // Flags stay: they say which counters the firmware keeps.
    const Mpi page = readPage(h_, KX_MPI2_CONFIG_ACTION_READ_CURRENT, 0x0F, 250, sas);
    EXPECT_EQ(le16(page.dataIn, 8), 0x01FF);
    hvksim::endSession();
    EXPECT_EQ(stateFile()["adapters"][0]["pages"]["15/0x10/250"]["current"].get<std::string>().substr(24),
              zeros(60));
}

TEST(EventCountersFlags, OnlyTheCountersFlagsNamesAreCounted) {
    const std::string dir = hvksim::freshFolder("hvksim", "EventCountersFlags");
    hvksim::startSession(dir, fixture("events-counters-flags5.json"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    hvksim::timelineStep(0, R"({"do":"drivePulled","devHandle":"0x0013"})");
    const std::vector<uint32_t> c = counters(h, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT);
    EXPECT_EQ(c[0], 4u);
    EXPECT_EQ(c[2], 7u + 2) << "discovery started and completed";
    EXPECT_EQ(c[5], 0u) << "the topology counter is not kept (Flags 0x0005)";
    EXPECT_EQ(c[1], 9u) << "unkept counters stay as they are";
    hvksim::endSession();
    std::filesystem::remove_all(dir);
}

using Timeline = SimTest;

TEST_F(Timeline, ADrivePulledAndInsertedChangesThePagesAndTellsTheDriver) {
    start(patch(R"({"op":"add","path":"/adapters/0/events/timeline","value":[
        {"afterMs":5000,"do":"drivePulled","devHandle":"0x0013"},
        {"afterMs":9000,"do":"driveInserted","devHandle":"0x0013"}]})"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    enable(h);
    const std::vector<uint32_t> before = counters(h, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT);
    auto device = [&] {
        return readPage(h, KX_MPI2_CONFIG_ACTION_READ_CURRENT, 0x0F, 0, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE,
                        KX_MPI2_DEVICE_PAGE_ADDRESS_HANDLE | 0x0013);
    };
    ASSERT_EQ(device().iocStatus(), 0);
    hvksim::advanceClockMs(4999);
    EXPECT_EQ(device().iocStatus(), 0) << "not yet";
    hvksim::advanceClockMs(1);
    EXPECT_EQ(device().iocStatus(), 0x0022) << "pulled";
    std::vector<RingRecord> r = ring(h);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[2].event, 0x16u);
    EXPECT_EQ(r[3].event, 0x1Cu);
    EXPECT_EQ(r[4].event, 0x16u);
    const std::vector<uint8_t>& list = r[3].data;
    EXPECT_EQ(le16(list, 0), 0x0002) << "enclosure handle";
    EXPECT_EQ(le16(list, 2), 0x0011) << "behind the expander";
    EXPECT_EQ(list[8], 1) << "one entry";
    EXPECT_EQ(le16(list, 12), 0x0013);
    EXPECT_EQ(list[15] & 0x0F, 2) << "target not responding";
    EXPECT_LE(list[14] >> 4, 7) << "no link now";
    hvksim::advanceClockMs(4000);
    EXPECT_EQ(device().iocStatus(), 0) << "inserted again";
    r = ring(h);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[6].data[15] & 0x0F, 1) << "target added";
    EXPECT_GT(r[6].data[14] >> 4, 7) << "a link now";
    const std::vector<uint32_t> after = counters(h, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT);
    EXPECT_EQ(after[2], before[2] + 4);
    EXPECT_EQ(after[5], before[5] + 2);
    // Steps taken are the host's past: the next session does not repeat them.
    hvksim::endSession();
    EXPECT_TRUE(stateFile()["adapters"][0]["events"]["timeline"].empty());
    EXPECT_EQ(linesOf("timeline").size(), 2u);
}

TEST_F(Timeline, DeviceAndEnclosureEventsCarryTheMpiLayouts) {
    start(fixture("trimode.json"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    enable(h);
    struct Case {
        const char* step;
        std::vector<uint32_t> events;
        size_t at;          // a byte of the first event's data
        uint32_t value;
    };
    const Case cases[] = {
        {R"({"do":"smartTrip","devHandle":"0x0014"})", {0x0F}, 2, 5},
        {R"({"do":"smartTrip","devHandle":"0x001A"})", {0x30}, 2, 5},
        {R"({"do":"pcieReset","devHandle":"0x001A"})", {0x30, 0x30}, 2, 8},
        {R"({"do":"enclosureLost","enclosureHandle":"0x0002"})", {0x1D}, 2, 2},
        {R"({"do":"enclosureAdded","enclosureHandle":"0x0002"})", {0x1D}, 0, 2},
        {R"({"do":"drivePulled","devHandle":"0x001B"})", {0x31, 0x32, 0x31}, 1, 1},
    };
    for (const Case& c : cases) {
        const size_t before = ring(h).size();
        hvksim::timelineStep(0, c.step);
        const std::vector<RingRecord> r = ring(h);
        ASSERT_EQ(r.size(), before + c.events.size()) << c.step;
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(r[before + i].event, c.events[i]) << c.step;
        EXPECT_EQ(r[before].data[c.at], c.value) << c.step;
    }
    // The PCIe topology list: the drive on its port, no longer responding.
    const std::vector<RingRecord> r = ring(h);
    const std::vector<uint8_t>& list = r[r.size() - 2].data;
    EXPECT_EQ(list[8], 1);
    EXPECT_EQ(le16(list, 12), 0x001B);
    EXPECT_EQ(list[14], 2);
}

TEST_F(Timeline, ANewDriveRevisionIsLoggedAndInquiryShowsIt) {
    start(fixture("default-host.json"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    hvksim::timelineStep(0, R"({"do":"driveRevision","devHandle":"0x0014","revision":"K005"})");
    const std::vector<LogEntry> log = logEntries(h);
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[5].code, 93u);  // drive firmware download started
    EXPECT_EQ(log[6].code, 94u);  // and complete
    EXPECT_EQ(le16(log[6].args, 0), 0x0014);
    EXPECT_EQ(log[6].args[3], 1) << "slot";
    Mpi sent = scsiRead(0x0014, {0x12, 0, 0, 0, 96, 0}, 96);
    sent.send(h);
    EXPECT_EQ(str(sent.dataIn, 32, 4), "K005");
}

TEST_F(Timeline, EnclosureElementsChangeAllAtOnce) {
    start(fixture("events-monitor-129.json"));
    hvksim::advanceClockMs(1000);
    const Json s = Json::parse(hvksim::state());
    const Json& fans = s["adapters"][0]["targets"]["0x0012"]["ses"]["groups"][7]["elements"];
    ASSERT_EQ(fans.size(), 130u);
    for (const Json& f : fans)
        EXPECT_EQ(f["status"], "critical");
    EXPECT_TRUE(s["adapters"][0]["events"]["timeline"].empty());
    // A change the processor could not report is refused and changes nothing.
    hvksim::timelineStep(0, R"({"do":"sesElement","target":"0x0012","group":7,"element":0,
                                 "set":{"rpm":99999}})");
    EXPECT_EQ(Json::parse(hvksim::state())["adapters"][0]["targets"]["0x0012"]["ses"]["groups"][7]
                                                    ["elements"][0]["rpm"], 0);
    EXPECT_TRUE(linesOf("timeline").back().contains("skipped"));
}

TEST_F(Timeline, StepsDroppedInTheFolderJoinTheNextSession) {
    start(fixture("default-host.json"));
    hvksim::endSession();
    {
        std::ofstream f(dir_ + "/hvk-timeline.json");
        f << R"([{"minor":0,"do":"logEntry","code":4,"qualifier":3}])";
    }
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    const std::vector<LogEntry> log = logEntries(h);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[5].qualifier, 3);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/hvk-timeline.json"));
}

TEST_F(Timeline, AMalformedHostIsRefused) {
    const char* bad[] = {
        R"({"op":"add","path":"/adapters/0/events/colour","value":1})",
        R"({"op":"add","path":"/adapters/0/events/driver/mask","value":[0,0,0]})",
        R"({"op":"add","path":"/adapters/0/events/driver/records","value":[{"event":0}]})",
        R"({"op":"add","path":"/adapters/0/events/log/attribute","value":"persistent"})",
        R"({"op":"add","path":"/adapters/0/events/log/entries/0/args","value":"00112233445566778899aabbccddeeff0011223344"})",
        R"({"op":"add","path":"/adapters/0/events/timeline","value":[{"do":"explode"}]})",
        R"({"op":"add","path":"/adapters/0/events/timeline","value":[{"do":"drivePulled"}]})",
        R"({"op":"add","path":"/adapters/0/events/timeline","value":[{"do":"mpiEvent","code":0}]})",
    };
    for (const char* op : bad)
        EXPECT_THROW(start(patch(op)), std::runtime_error) << op;
    start(fixture("default-host.json"));
    EXPECT_THROW(hvksim::timelineStep(0, R"({"do":"discovery","status":"0x100000000"})"),
                 std::runtime_error);
    EXPECT_THROW(hvksim::timelineStep(5, R"({"do":"discovery"})"), std::runtime_error);
}

// ---------------------------------------------------------------------------
// The thread that calls the library back

std::atomic<int> gCalls{0};
std::mutex gMu;
std::condition_variable gCv;
bool gEntered = false, gRelease = true;
bool gCallbackCouldCallTheDriver = false;

void holdingCallback(uint64_t, uint64_t id, void*) {
    if (id != 24)
        return;
    ++gCalls;
    // Another thread reaches the stand-in while this call runs: the
    // notifier holds none of its locks.
    auto other = std::async(std::launch::async, [] { return hvksim::state().size(); });
    const bool reached = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    std::unique_lock<std::mutex> held(gMu);
    gCallbackCouldCallTheDriver = reached;
    gEntered = true;
    gCv.notify_all();
    gCv.wait(held, [] { return gRelease; });
}

class Notifier : public SimTest {
  protected:
    void SetUp() override {
        start(fixture("default-host.json"));
        gCalls = 0;
        gEntered = false;
        gRelease = true;
        gCallbackCouldCallTheDriver = false;
        lib_.table.back().function = reinterpret_cast<uint64_t>(&holdingCallback);
    }
    Library lib_;
};

TEST_F(Notifier, ALoggedEventCallsTheLibraryWithNoStandInLockHeld) {
    const hvk::HvkMgmtHandle h = lib_.open(0);
    enable(h);
    hvksim::timelineStep(0, R"({"do":"discovery"})");
    {
        std::unique_lock<std::mutex> held(gMu);
        ASSERT_TRUE(gCv.wait_for(held, std::chrono::seconds(10), [] { return gEntered; }));
    }
    EXPECT_TRUE(gCallbackCouldCallTheDriver);
    const std::vector<Json> calls = linesOf("invoke");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back()["direction"], "toLibrary");
    EXPECT_EQ(calls.back()["callback"], 24);
    EXPECT_EQ(hvk::hvk_MgmtUserDestroy(h), 0);
    // Nothing the driver does after the last destroy reaches the library.
    const int seen = gCalls;
    hvksim::raiseNewEvents(0);
    hvksim::endSession();
    EXPECT_EQ(gCalls.load(), seen);
}

TEST_F(Notifier, ADestroyReturnsOnlyOnceTheCallInProgressHasEnded) {
    const hvk::HvkMgmtHandle h = lib_.open(0);
    {
        std::lock_guard<std::mutex> held(gMu);
        gRelease = false;
    }
    hvksim::raiseNewEvents(0);
    {
        std::unique_lock<std::mutex> held(gMu);
        ASSERT_TRUE(gCv.wait_for(held, std::chrono::seconds(10), [] { return gEntered; }));
    }
    std::atomic<bool> returned{false};
    std::thread destroyer([&] {
        EXPECT_EQ(hvk::hvk_MgmtUserDestroy(h), 0);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load()) << "the callback still runs";
    {
        std::lock_guard<std::mutex> held(gMu);
        gRelease = true;
    }
    gCv.notify_all();
    destroyer.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(gCalls.load(), 1);
    // A channel opened after the last destroy gets a driver thread again.
    const hvk::HvkMgmtHandle again = lib_.open(0);
    ASSERT_NE(again, 0u);
    hvksim::raiseNewEvents(0);
    hvksim::endSession();
    EXPECT_EQ(gCalls.load(), 2);
}

TEST_F(Notifier, NewsHeldBackIsCalledOnceWhenTheHoldEnds) {
    const hvk::HvkMgmtHandle h = lib_.open(0);
    hvksim::holdNotifications(true);
    hvksim::raiseNewEvents(0);
    hvksim::raiseNewEvents(0);
    EXPECT_TRUE(linesOf("invoke").empty() || linesOf("invoke").back()["direction"] != "toLibrary");
    EXPECT_EQ(gCalls.load(), 0);
    hvksim::holdNotifications(false);
    {
        std::unique_lock<std::mutex> held(gMu);
        ASSERT_TRUE(gCv.wait_for(held, std::chrono::seconds(60), [] { return gEntered; }));
    }
    EXPECT_EQ(hvk::hvk_MgmtUserDestroy(h), 0);
    EXPECT_EQ(gCalls.load(), 1) << "both raises told in one call";
}

std::atomic<uint64_t> gDestroyFromCallback{0};
std::atomic<int> gDestroyRc{-1};
void destroyingCallback(uint64_t, uint64_t id, void*) {
    if (id == 24 && gDestroyFromCallback)
        gDestroyRc = hvk::hvk_MgmtUserDestroy(gDestroyFromCallback.exchange(0));
    ++gCalls;
}

TEST_F(Notifier, ALibraryThatDestroysItsChannelFromTheCallbackDoesNotHangIt) {
    lib_.table.back().function = reinterpret_cast<uint64_t>(&destroyingCallback);
    const hvk::HvkMgmtHandle h = lib_.open(0);
    ASSERT_NE(h, 0u);
    gDestroyFromCallback = h;
    gDestroyRc = -1;
    hvksim::raiseNewEvents(0);
    for (int i = 0; i < 1000 && gDestroyRc.load() == -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(gDestroyRc.load(), 0);
    // The stopped thread ends by itself; a new channel gets a new one.
    const hvk::HvkMgmtHandle again = lib_.open(0);
    ASSERT_NE(again, 0u);
    const int seen = gCalls;
    hvksim::raiseNewEvents(0);
    hvksim::endSession();
    EXPECT_EQ(gCalls.load(), seen + 1);
}

TEST(NodeEvents, TheNodeServesTheRingAndTurnsReadableWhenEventsWait) {
    const std::string dir = hvksim::freshFolder("hvksim", "NodeEvents");
    hvksim::startSession(dir, fixture("node-channel.json"));
    // The node-channel host has no ring of its own: the driver starts empty.
    const int fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> en = record(16);
    std::memcpy(en.data() + 12, kLibraryMask, 16);
    ASSERT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_EVENT_ENABLE, en.data()), 0);
    struct pollfd p = {fd, POLLIN, 0};
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 0);
    hvksim::timelineStep(0, R"({"do":"discovery"})");
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 1);
    // Room for one record only: the newest, and nothing past it.
    std::vector<uint8_t> page = record(200, 400);
    std::fill(page.begin() + 212, page.end(), 0xAA);
    ASSERT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_EVENT_PAGE, page.data()), 0);
    EXPECT_EQ(le32(page, 12), 0x16u);
    EXPECT_EQ(page[12 + 8 + 1], 2) << "discovery completed";
    for (size_t i = 212; i < page.size(); ++i)
        ASSERT_EQ(page[i], 0xAA) << i;
    hvk::hvkClose(fd);
    hvksim::endSession();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hvksimtest
