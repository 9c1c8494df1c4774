// The driver's MPI events as event records: every mapped event and reason,
// the topology lists' two records per device with one cache rebuild per
// event, zoned handles, removed devices, the filter, and a caller's list
// that is never written past (each case in a process of its own: the
// library's exit is final).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItEvents.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace cache_test;

namespace {

// One driver event for the ring. The context is the driver's running number, which the records
// take over as their sequence number.
struct Event {
    U32 code;
    U32 context;
    std::vector<U8> data;
};

// A SAS topology change list: enclosure handle, start phy, physical port
// and the entries {attached handle, link rate, reason}.
struct PhyEntry {
    U16 handle;
    // The high nibble is the new link rate and the low nibble the previous one. With reason 3,
    // 0x0A reads as a lost link, 0xA0 as a restored one and 0xAA as no change.
    U8 rate;
    // The cases below use 1 for added, 2 for removed, 3 for a changed phy, 4 for no change and 5
    // for a delayed removal.
    U8 reason;
};
std::vector<U8> sasList(U16 encl, U8 startPhy, U8 port, const std::vector<PhyEntry>& entries) {
    // 192 bytes is also the most that mapEvents copies into a ring slot. With four bytes an entry
    // from offset 12 on, 45 entries fit; there is no check for more.
    std::vector<U8> d(192, 0);
    put<U16>(d, 0, encl);
    d[8] = U8(entries.size());
    // An entry's phy is the start phy plus its position in the list, so entry 1 of a list starting
    // at phy 4 is phy 5.
    d[9] = startPhy;
    d[11] = port;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entry 2, for example, has its handle at 20, its rate at 22 and its reason at 23.
        put<U16>(d, 12 + 4 * i, entries[i].handle);
        d[14 + 4 * i] = entries[i].rate;
        d[15 + 4 * i] = entries[i].reason;
    }
    return d;
}

// A PCIe topology change list: entries {attached handle, port status}.
std::vector<U8> pcieList(U16 encl, const std::vector<std::pair<U16, U8>>& entries) {
    std::vector<U8> d(192, 0);
    put<U16>(d, 0, encl);
    d[8] = U8(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // PCIe entries are eight bytes apart, not four: entry 1 has its handle at 20 and its port
        // status at 22. The bytes between stay zero.
        put<U16>(d, 12 + 8 * i, entries[i].first);
        d[14 + 8 * i] = entries[i].second;
    }
    return d;
}

// The event data that carries a reason at `reasonAt` and a handle at
// `handleAt` (device status changes, enclosure status, discovery).
std::vector<U8> reasonData(size_t reasonAt, U8 reason, size_t handleAt = 6, U16 handle = 0,
                           U32 word4 = 0) {
    std::vector<U8> d(192, 0);
    d[reasonAt] = reason;
    // A handle offset of 0 means that the event carries no handle. The discovery cases pass it
    // because their error bits fill bytes 4 to 7, where a handle at 6 would overlap them.
    if (handleAt != 0)
        put<U16>(d, handleAt, handle);
    if (word4 != 0)
        put<U32>(d, 4, word4);
    return d;
}

// An enclosure device status change: the enclosure handle and the reason.
std::vector<U8> enclosureData(U16 handle, U8 reason) {
    // Here the handle comes first and the reason sits at byte 2, so reasonData with its default
    // handle offset of 6 does not fit this event.
    std::vector<U8> d(192, 0);
    put<U16>(d, 0, handle);
    d[2] = reason;
    return d;
}

// The defaults let each record through: class -2 lies below the classes used here, and 0xFFFF
// shares a bit with any locale that is not zero.
KX_EVT_CLASS_LOCALE filter(S8 eventClass = -2, U16 locale = 0xFFFF) {
    KX_EVT_CLASS_LOCALE f;
    // Clearing the whole word first leaves no undefined bits beside the two fields set below.
    f.w = 0;
    f.kxEventClassLocale.eventClass = eventClass;
    f.kxEventClassLocale.locale = locale;
    return f;
}

// Lets a unique_ptr release the queue through the library's own destructor function, also when a
// check fails on the way.
struct QueueDeleter {
    void operator()(qjit::CCircularQueue* q) const { qjit::CCircularQueue_dtor(q); }
};

// A fill other than zero, so that even zeros written into the guard record are noticed.
constexpr U8 kGuard = 0xA5;

// Maps the events (in ring order, the first wanted from `seq`) into a list
// of `capacity` records, followed by a guard record that must stay as it is.
std::vector<KX_EVT_DETAIL> mapEvents(const std::vector<Event>& events, U32 seq, U16 capacity,
                                     KX_EVT_CLASS_LOCALE f = filter(), U16 slots = 16) {
    // The queue works on this memory, so the vector is declared before the queue's owner and
    // outlives it. There must be no more events than slots, because the copy loop does not check.
    std::vector<MPI_EVENTS_QUEUE> ring(slots);
    // Slots without an event stay all zero; wrappedRing relies on that for its partly filled ring.
    std::memset(ring.data(), 0, ring.size() * sizeof ring[0]);
    for (size_t i = 0; i < events.size(); ++i) {
        ring[i].event = events[i].code;
        ring[i].context = events[i].context;
        // Shorter data leaves the rest of the slot zero, and longer data is cut to the 192 bytes
        // copied here.
        std::memcpy(ring[i].data, events[i].data.data(),
                    std::min<size_t>(events[i].data.size(), 192));
    }
    qjit::CCircularQueue* raw = nullptr;
    EXPECT_EQ(0u,
              qjit::CCircularQueue_Constructor(&raw, qjit::QJ_QUEUE_DRIVER, ring.data(), slots));
    // Takes ownership as soon as the queue exists. Had construction failed and left the pointer
    // null, the deleter would not be called.
    std::unique_ptr<qjit::CCircularQueue, QueueDeleter> q(raw);
    // One record more than the library is told of. It also keeps the list's address valid when the
    // capacity is 0.
    std::vector<KX_EVT_DETAIL> out(size_t(capacity) + 1);
    std::memset(out.data(), kGuard, out.size() * sizeof out[0]);
    qjit::QJ_IR_MAP_EVENT_T map{};
    map.queue = q.get();
    map.ctrlId = kCtrl0;
    map.classLocale = f;
    map.seqNum = seq;
    // The count works both ways: on the call it is the room in the list, on return the number of
    // records written.
    map.count = capacity;
    EXPECT_EQ(0u, qjit::MapDriverEventsWithMutex(kCtrl0, &map, out.data()));
    EXPECT_LE(map.count, capacity);
    // The guard is checked byte by byte, so a write that spills over by a single byte is reported
    // with its position.
    const U8* guard = reinterpret_cast<const U8*>(&out[capacity]);
    for (size_t i = 0; i < sizeof(KX_EVT_DETAIL); ++i)
        EXPECT_EQ(kGuard, guard[i]) << "written past the caller's list at byte " << i;
    // Drops the guard and the unused records, so callers see only what was mapped and may compare
    // sizes directly.
    out.resize(map.count);
    return out;
}

std::vector<U32> codes(const std::vector<KX_EVT_DETAIL>& records) {
    std::vector<U32> c;
    for (const KX_EVT_DETAIL& r : records)
        c.push_back(r.code);
    return c;
}

std::vector<std::string> texts(const std::vector<KX_EVT_DETAIL>& records) {
    std::vector<std::string> t;
    for (const KX_EVT_DETAIL& r : records)
        t.push_back(r.description);
    return t;
}

// Cache rebuilds since transcript line `from`: each reads the SAS device
// pages from the first handle on (get-next after 0xFFFF).
size_t rebuilds(size_t from) {
    // Only the first read of a rebuild's walk carries this page address, so one match is one
    // rebuild. Callers note the transcript's size beforehand, which leaves out the reads made by
    // startAndInit.
    return lines({{"kind", "mpi"},
                  {"function", "0x04"},
                  {"action", 1},
                  {"pageType", 15},
                  {"extPageType", 0x12},
                  {"pageAddress", "0x0000FFFF"}},
                 from)
        .size();
}

// Event codes as the MPI specification numbers them; they arrive in the event's code field.
constexpr U32 kSasTopology = 0x1C, kSasDeviceStatus = 0x0F, kSasDiscovery = 0x16,
              kEnclosureStatus = 0x1D, kPcieDeviceStatus = 0x30, kPcieEnumeration = 0x31,
              kPcieTopology = 0x32;

// --- a topology list with three added drives ---------------------------------------------------

void threeAddedDrives() {
    startAndInit(baseDevices());
    // Taken after the start, so that only the reads caused by the mapping are counted.
    const size_t mark = hvksim::transcript().size();
    // Three added devices with two records each fill the capacity of six exactly.
    const std::vector<KX_EVT_DETAIL> r =
        mapEvents({{kSasTopology, 0x100,
                    sasList(2, 0, 0, {{0x13, 0xA0, 1}, {0x14, 0xA0, 1}, {0x1A, 0xA0, 1}})}},
                  0x100, 6);
    EXPECT_EQ(1u, rebuilds(mark)) << "one rebuild for one event, however many records it gives";
    // 91 is the short insertion record and 247 the extended one with the drive's address. The
    // assertion also guards the indexing below.
    ASSERT_EQ((std::vector<U32>{91, 247, 91, 247, 91, 247}), codes(r));
    EXPECT_EQ(
        (std::vector<std::string>{
            "Inserted: PD 01(e2/s0)",
            "Inserted: PD 01(e2/s0) Info: EnclPd: 00, ScsiType: 0, SasAddr: "
            "5000c500a1b2c301,5000c500a1b2c302",
            "Inserted: PD 02(e2/s1)",
            "Inserted: PD 02(e2/s1) Info: EnclPd: 00, ScsiType: 0, SasAddr: 500062b20a5c4844,0",
            "Inserted: PD 03(e2/s8)",
            "Inserted: PD 03(e2/s8) Info: EnclPd: ffff, ScsiType: 0, SasAddr: 500062b20a5c4808,0"}),
        texts(r))
        << "the list's enclosure handle names the enclosure";
    // Steps over pairs. Since the numbers come from the event and not from the position, the three
    // drives repeat 0x100 and 0x101, and a sequence number does not identify a single record.
    for (size_t i = 0; i < r.size(); i += 2) {
        EXPECT_EQ(0x100u, r[i].seqNum);
        EXPECT_EQ(0x101u, r[i + 1].seqNum)
            << "the second record of a drive is numbered context + 1";
        EXPECT_EQ(KX_EVT_ARGS_PD, r[i].argType);
        EXPECT_EQ(KX_EVT_ARGS_PD_ADDRESS, r[i + 1].argType);
        EXPECT_EQ(0x0002, r[i].cl.kxEventClassLocale.locale);
        EXPECT_EQ(0, r[i].cl.kxEventClassLocale.eventClass);
    }
    // The short record carries only id and position; the extended one adds the owning enclosure
    // and both SAS addresses.
    EXPECT_EQ(1, r[0].args.pd.deviceId);
    EXPECT_EQ(2, r[0].args.pd.enclIndex);
    EXPECT_EQ(1, r[1].args.pdAddr.deviceId);
    EXPECT_EQ(0, r[1].args.pdAddr.enclDeviceId) << "the enclosure's own entry";
    EXPECT_EQ(2, r[1].args.pdAddr.enclIndex);
    EXPECT_EQ(0x5000C500A1B2C302ULL, r[1].args.pdAddr.sasAddr[1]);
    EXPECT_EQ(0x100u, qjit::GetLastTopologyContext(kCtrl0)) << "the list's context is kept";

    // The same event again finds its context kept: no second rebuild.
    const size_t again = hvksim::transcript().size();
    // Only the rebuild is skipped: the same six records must still come out, as a caller may read
    // an event again.
    EXPECT_EQ(6u,
              mapEvents({{kSasTopology, 0x100,
                          sasList(2, 0, 0, {{0x13, 0xA0, 1}, {0x14, 0xA0, 1}, {0x1A, 0xA0, 1}})}},
                        0x100, 6)
                  .size());
    EXPECT_EQ(0u, rebuilds(again));
    endIsolatedCase();
}
// The separate process keeps library state such as the cache, the kept topology context and the
// pending-change flag from reaching the next case.
TEST(EventMapDriverTest, ThreeAddedDrivesGiveSixRecordsAndOneRebuild) {
    QJ_ISOLATED(threeAddedDrives());
}

// --- the list fills the caller's records and stops
// -------------------------------------------------

void listStopsAtCapacity() {
    startAndInit(baseDevices());
    const std::vector<Event> list = {
        {kSasTopology, 0x200,
         sasList(2, 0, 0, {{0x13, 0xA0, 1}, {0x14, 0xA0, 1}, {0x1A, 0xA0, 1}})},
        {kSasDeviceStatus, 0x201, reasonData(2, 5, 6, 0x14)}};
    // The limit counts records, not drives, so a pair may be split: with room for three, the
    // second drive gets its 91 but not its 247.
    EXPECT_EQ((std::vector<U32>{91, 247, 91}), codes(mapEvents(list, 0x200, 3)));
    EXPECT_EQ((std::vector<U32>{91}), codes(mapEvents(list, 0x200, 1)));
    EXPECT_TRUE(mapEvents(list, 0x200, 0).empty());
    // Seven is six records of the topology list plus one of the status event, so the walk goes on
    // to the next event once a list is done.
    EXPECT_EQ((std::vector<U32>{91, 247, 91, 247, 91, 247, 96}), codes(mapEvents(list, 0x200, 7)));
    EXPECT_EQ((std::vector<U32>{96}), codes(mapEvents(list, 0x201, 8)))
        << "from the wanted number on";
    endIsolatedCase();
}
TEST(EventMapDriverTest, ListStopsAtTheCallersCapacity) {
    QJ_ISOLATED(listStopsAtCapacity());
}

// --- one event each: every mapped code and reason
// ---------------------------------------------------

struct OneCase {
    const char* what;
    Event event;
    std::vector<U32> codes;
    std::vector<std::string> texts;
};

void oneEventEach() {
    startAndInit(baseDevices());
    // Handles 0x13 and 0x16 are two paths to one drive, so both report PD 01. Of several discovery
    // error bits the lowest decides: 0x2030 holds 0x10, 0x20 and 0x2000 and gives 123, the record
    // for 0x10. In the lost-link list the first entry kept its rate, so only phy 4 + 1 = 5 is
    // reported.
    const OneCase cases[] = {
        {"SMART trip",
         {kSasDeviceStatus, 0x10, reasonData(2, 5, 6, 0x14)},
         {96},
         {"Predictive failure: PD 02(e2/s1)"}},
        {"SMART trip on the second path",
         {kSasDeviceStatus, 0x11, reasonData(2, 5, 6, 0x16)},
         {96},
         {"Predictive failure: PD 01(e2/s0)"}},
        {"SMART trip of no known drive",
         {kSasDeviceStatus, 0x12, reasonData(2, 5, 6, 0x77)},
         {96},
         {"Predictive failure: PD ffff(e255/s255)"}},
        {"another device status reason",
         {kSasDeviceStatus, 0x13, reasonData(2, 3, 6, 0x14)},
         {},
         {}},
        {"discovery error bit",
         {kSasDiscovery, 0x14, reasonData(1, 2, 0, 0, 0x4)},
         {121},
         {"SAS topology error: Multiple ports to the same SAS address"}},
        {"the first error bit counts",
         {kSasDiscovery, 0x15, reasonData(1, 2, 0, 0, 0x2030)},
         {123},
         {"SAS topology error: SMP timeout"}},
        {"the last error bit",
         {kSasDiscovery, 0x16, reasonData(1, 2, 0, 0, 0x2000)},
         {130},
         {"SAS topology error: Multiple paths"}},
        {"discovery without error", {kSasDiscovery, 0x17, reasonData(1, 1, 0, 0, 0x8)}, {}, {}},
        {"PCIe SMART trip",
         {kPcieDeviceStatus, 0x18, reasonData(2, 5, 6, 0x13)},
         {96},
         {"Predictive failure: PD 01(e2/s0)"}},
        {"PCIe reset",
         {kPcieDeviceStatus, 0x19, reasonData(2, 8, 6, 0x14)},
         {268},
         {"PD 02(e2/s1) reset (Type 08)"}},
        {"PCIe reset complete",
         {kPcieDeviceStatus, 0x1A, reasonData(2, 0x0E, 6, 0x14)},
         {268},
         {"PD 02(e2/s1) reset (Type 0e)"}},
        {"PCIe reason 7", {kPcieDeviceStatus, 0x1B, reasonData(2, 7, 6, 0x14)}, {}, {}},
        {"PCIe enumeration", {kPcieEnumeration, 0x1C, reasonData(1, 1, 0)}, {}, {}},
        {"an event not mapped", {0x05, 0x1D, reasonData(2, 1)}, {}, {}},
        {"link lost",
         {kSasTopology, 0x1E, sasList(2, 4, 1, {{0x13, 0xAA, 3}, {0x14, 0x0A, 3}})},
         {223},
         {"SAS wide port 1 lost link on PHY 5"}},
        {"link restored",
         {kSasTopology, 0x1F, sasList(2, 4, 1, {{0x13, 0xA0, 3}})},
         {224},
         {"SAS wide port 1 restored link on PHY 4"}},
        {"no change and delayed entries",
         {kSasTopology, 0x20, sasList(2, 0, 0, {{0x13, 0xA0, 4}, {0x14, 0xA0, 5}})},
         {},
         {}},
        {"an enclosure event without a handle",
         {kEnclosureStatus, 0x21, enclosureData(0, 1)},
         {},
         {}},
        {"an unknown enclosure reason", {kEnclosureStatus, 0x22, enclosureData(2, 3)}, {}, {}},
        {"SES enclosure added",
         {kEnclosureStatus, 0x25, enclosureData(2, 1)},
         {164},
         {"Enclosure (SES) discovered on PD 00(e2/s8)"}},
        {"an enclosure lost that still answers",
         {kEnclosureStatus, 0x26, enclosureData(2, 2)},
         {},
         {}},
        {"PCIe list: added",
         {kPcieTopology, 0x23, pcieList(2, {{0x14, 1}})},
         {91, 247},
         {"Inserted: PD 02(e2/s1)",
          "Inserted: PD 02(e2/s1) Info: EnclPd: 00, ScsiType: 0, SasAddr: 500062b20a5c4844,0"}},
        {"PCIe list: port changed, no change, delayed",
         {kPcieTopology, 0x24, pcieList(2, {{0x14, 3}, {0x13, 4}, {0x1A, 5}})},
         {},
         {}},
    };
    for (const OneCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each event gets a ring of its own and is asked for by its own context. Room for four
        // exceeds the two records expected at most, so a surplus record would show.
        const std::vector<KX_EVT_DETAIL> r = mapEvents({c.event}, c.event.context, 4);
        EXPECT_EQ(c.codes, codes(r));
        EXPECT_EQ(c.texts, texts(r));
        for (const KX_EVT_DETAIL& x : r) {
            // Locale and class have to come from the description table, which is indexed directly
            // by the event code.
            EXPECT_EQ(qjit::EventDescription[x.code].locale, x.cl.kxEventClassLocale.locale);
            EXPECT_EQ(qjit::EventDescription[x.code].eventClass,
                      x.cl.kxEventClassLocale.eventClass);
        }
        // The port and phy must stand in the record's arguments too, not just in its text.
        if (!r.empty() && r[0].code == 223) {
            EXPECT_EQ(1u, r[0].args.portPhy.port);
            EXPECT_EQ(5u, r[0].args.portPhy.phy);
        }
    }
    // Each discovery error bit and its topology error.
    const std::pair<U32, U32> bits[] = {{0x1, 119},   {0x2, 120},    {0x4, 121},   {0x10, 123},
                                        {0x20, 124},  {0x40, 125},   {0x80, 126},  {0x100, 127},
                                        {0x200, 128}, {0x1000, 129}, {0x2000, 130}};
    // Each bit is sent as a new event with the next context. Code 122 is missing from the pairs,
    // as bit 0x8 gives no record.
    U32 context = 0x300;
    for (const auto& b : bits) {
        SCOPED_TRACE(b.first);
        const std::vector<KX_EVT_DETAIL> r =
            mapEvents({{kSasDiscovery, context, reasonData(1, 2, 0, 0, b.first)}}, context, 2);
        ++context;
        EXPECT_EQ((std::vector<U32>{b.second}), codes(r));
        // These descriptions take no arguments, so the text must equal the table's entry
        // unchanged.
        EXPECT_EQ((std::vector<std::string>{qjit::EventDescription[b.second].description}),
                  texts(r));
    }
    // 0x4C08 is 0x4000, 0x800, 0x400 and 0x8 together, none of which is among the pairs above.
    // Unmapped bits must give no record, not a default one.
    EXPECT_TRUE(
        mapEvents({{kSasDiscovery, 0x3F0, reasonData(1, 2, 0, 0, 0x4C08)}}, 0x3F0, 2).empty())
        << "bits without a topology error";
    endIsolatedCase();
}
TEST(EventMapDriverTest, EachMappedEventAndReason) {
    QJ_ISOLATED(oneEventEach());
}

// --- devices that went away
// ------------------------------------------------------------------------

void removedDevices() {
    startAndInit(baseDevices());
    // The device has to be gone before the event is mapped, because the rebuild that the event
    // causes is what moves its entry to the removed records.
    ASSERT_TRUE(hvksim::pullDevice(0, 0x14));
    std::vector<KX_EVT_DETAIL> r =
        mapEvents({{kSasTopology, 0x40, sasList(2, 0, 0, {{0x14, 0x0A, 2}})}}, 0x40, 4);
    ASSERT_EQ((std::vector<U32>{112, 248}), codes(r));
    EXPECT_EQ(
        (std::vector<std::string>{
            "Removed: PD ffff(e2/s1)",
            "Removed: PD ffff(e2/s1) Info: EnclPd: 00, ScsiType: 0, SasAddr: 500062b20a5c4844,0"}),
        texts(r))
        << "found among the removed records, its old id not reported";
    // Enclosure, slot and SAS address survive in the removed record, but the id is blanked to
    // 0xFFFF.
    EXPECT_EQ(0xFFFF, r[1].args.pdAddr.deviceId);
    EXPECT_EQ(0x41u, r[1].seqNum);

    // The enclosure lost: its own entry is among the removed records once
    // the event's rebuild has run.
    ASSERT_TRUE(hvksim::pullDevice(0, 0x12));
    // The event names the enclosure by its handle 2, while the device pulled above is its SEP with
    // device handle 0x12. With that SEP still present, the same event gives no record, as
    // oneEventEach shows.
    r = mapEvents({{kEnclosureStatus, 0x50, enclosureData(2, 2)}}, 0x50, 4);
    EXPECT_EQ((std::vector<std::string>{"Enclosure PD 00(e2/s8) communication lost"}), texts(r));
    // The conditional keeps an empty result from being indexed; the 0 then fails the comparison.
    EXPECT_EQ(2, r.empty() ? 0 : r[0].cl.kxEventClassLocale.eventClass);
    endIsolatedCase();
}
TEST(EventMapDriverTest, RemovedDrivesAndLostEnclosures) {
    QJ_ISOLATED(removedDevices());
}

// --- a zoned enclosure's second handle
// --------------------------------------------------------------

void zonedHandles() {
    // Devices 0x12 and 0x20 have the same SAS address, so they are one SEP seen under two
    // enclosure handles, 2 and 3. The last argument names 0x20 as the second SEP.
    startAndInit({{0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C0", 0},
                  {0x13, 0, 2, 0x5000C500A1B2C301ULL, kSsp, "C0", 0},
                  {0x20, 8, 3, 0x500062B20A5C487EULL, kSep, "C0", 0},
                  {0x22, 1, 3, 0x5000C500A1B2C405ULL, kSsp, "C0", 0}},
                 0, 0x20);
    // The zoned SEP handle first: it gives nothing, the drives behind it do.
    std::vector<KX_EVT_DETAIL> r =
        mapEvents({{kSasTopology, 0x60,
                    sasList(3, 0, 0, {{0x20, 0xA0, 1}, {0x22, 0xA0, 1}, {0x13, 0xA0, 1}})}},
                  0x60, 8);
    // Of three entries the first, the zoned SEP, gives none, and the other two give a pair each.
    // Ending the list at the skipped entry would lose both drives.
    EXPECT_EQ((std::vector<U32>{91, 247, 91, 247}), codes(r));
    ASSERT_EQ(4u, r.size());
    // The list names enclosure handle 3, yet the drive is reported in enclosure 2, the index its
    // own cache entry holds.
    EXPECT_STREQ("Inserted: PD 02(e2/s1)", r[0].description)
        << "a zoned enclosure handle does not replace the enclosure index";
    EXPECT_STREQ("Inserted: PD 01(e2/s0)", r[2].description);
    // A PCIe list takes the zoned lookup's entry as the device.
    r = mapEvents({{kPcieTopology, 0x61, pcieList(3, {{0x20, 1}})}}, 0x61, 4);
    EXPECT_EQ((std::vector<U32>{91, 247}), codes(r));
    // The zoned enclosure handle's enclosure events are not logged.
    EXPECT_TRUE(mapEvents({{kEnclosureStatus, 0x62, enclosureData(3, 1)}}, 0x62, 4).empty());
    endIsolatedCase();
}
TEST(EventMapDriverTest, ZonedHandlesAreSkippedAndLaterEntriesKept) {
    QJ_ISOLATED(zonedHandles());
}

// --- the filter
// ---------------------------------------------------------------------------------------

void filters() {
    startAndInit(baseDevices());
    // Together the four events give five records: 91 and 247 from the list, then 164, 96 and 119.
    const std::vector<Event> events = {{kSasTopology, 0x70, sasList(2, 0, 0, {{0x13, 0xA0, 1}})},
                                       {kEnclosureStatus, 0x71, enclosureData(2, 1)},
                                       {kSasDeviceStatus, 0x72, reasonData(2, 5, 6, 0x14)},
                                       {kSasDiscovery, 0x73, reasonData(1, 2, 0, 0, 0x1)}};
    struct Case {
        const char* what;
        KX_EVT_CLASS_LOCALE f;
        std::vector<U32> codes;
    };
    // A record passes when its class is at least the filter's and its locale shares a bit with the
    // filter's. Here 91, 247 and 164 are class 0, 96 is class 1 and 119 is class 2. Locale 0x0014
    // is 0x10 and 0x04 together, which lets through the topology error and the enclosure record.
    const Case cases[] = {
        {"everything", filter(), {91, 247, 164, 96, 119}},
        {"warning and above", filter(1), {96, 119}},
        {"critical: the topology error only", filter(2), {119}},
        {"enclosure locale", filter(-2, 0x0004), {164}},
        {"drive locale", filter(0, 0x0002), {91, 247, 96}},
        {"SAS or enclosure", filter(0, 0x0014), {164, 119}},
        {"no locale", filter(-2, 0), {}},
        {"above every class", filter(3), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.codes, codes(mapEvents(events, 0x70, 16, c.f)));
    }
    // A record turned away leaves its place to the next: nothing between.
    const std::vector<KX_EVT_DETAIL> r = mapEvents(events, 0x70, 2, filter(1));
    EXPECT_EQ((std::vector<U32>{96, 119}), codes(r));
    endIsolatedCase();
}
TEST(EventMapDriverTest, ClassAndLocaleFilter) {
    QJ_ISOLATED(filters());
}

// --- discovery and the topology-changed flag
// -------------------------------------------------------

void discoveryRebuilds() {
    startAndInit(baseDevices());
    // Reason 1 starts a discovery and 2 ends it. The error bits stay zero, so these events give no
    // records and only their effect on the cache is seen.
    auto discovery = [](U32 context, U8 reason) {
        return Event{kSasDiscovery, context, reasonData(1, reason, 0)};
    };
    size_t mark = hvksim::transcript().size();
    // The contexts keep rising through this case, because the library remembers the last topology
    // context and the pending change between calls, although each call builds a new ring.
    mapEvents({discovery(0x80, 1), discovery(0x81, 2)}, 0x80, 4);
    EXPECT_EQ(0u, rebuilds(mark)) << "no device came or went since the discovery started";

    mark = hvksim::transcript().size();
    mapEvents({discovery(0x82, 1), {kSasTopology, 0x83, sasList(2, 0, 0, {{0x13, 0xA0, 1}})}}, 0x82,
              4);
    EXPECT_EQ(1u, rebuilds(mark)) << "an added device rebuilds once";
    mark = hvksim::transcript().size();
    // The change made under 0x83 is still pending, so a second added device does not cause a
    // rebuild of its own.
    mapEvents({{kSasTopology, 0x84, sasList(2, 0, 0, {{0x14, 0xA0, 1}})}}, 0x84, 4);
    EXPECT_EQ(0u, rebuilds(mark)) << "while the change is pending the discovery's end rebuilds";
    mark = hvksim::transcript().size();
    mapEvents({discovery(0x85, 2)}, 0x85, 4);
    EXPECT_EQ(1u, rebuilds(mark)) << "the discovery's end after a change";
    mark = hvksim::transcript().size();
    // A second end with no change in between must leave the cache alone.
    mapEvents({discovery(0x86, 2)}, 0x86, 4);
    EXPECT_EQ(0u, rebuilds(mark)) << "the flag is cleared by the rebuild";
    endIsolatedCase();
}
TEST(EventMapDriverTest, DiscoveryEndRebuildsOnlyAfterAChange) {
    QJ_ISOLATED(discoveryRebuilds());
}

// --- a drive the cache does not know is looked up again, at most three times
// -------------------------

void unknownDriveRetries() {
    startAndInit(baseDevices());
    size_t mark = hvksim::transcript().size();
    // Handles 0x55 and 0x56 belong to no simulated device, so no rebuild can find them. Both still
    // get their pair of records, with ffff and 255 in place of id and position.
    const std::vector<KX_EVT_DETAIL> r = mapEvents(
        {{kSasTopology, 0x90, sasList(0, 0, 0, {{0x55, 0xA0, 1}, {0x56, 0xA0, 1}})}}, 0x90, 4);
    EXPECT_EQ((std::vector<std::string>{
                  "Inserted: PD ffff(e255/s255)",
                  "Inserted: PD ffff(e255/s255) Info: EnclPd: 00, ScsiType: 1f, SasAddr: 0,0",
                  "Inserted: PD ffff(e255/s255)",
                  "Inserted: PD ffff(e255/s255) Info: EnclPd: 00, ScsiType: 1f, SasAddr: 0,0"}),
              texts(r));
    // The three retries are shared by the list: 1 + 3 = 4. Counted for each drive they would make
    // 1 + 3 + 3 = 7.
    EXPECT_EQ(4u, rebuilds(mark)) << "the event's rebuild and three retries for the whole list";
    endIsolatedCase();
}
TEST(EventMapDriverTest, UnknownDrivesAreRetriedThreeTimesAList) {
    QJ_ISOLATED(unknownDriveRetries());
}

// --- the walk across the driver's 32-bit wrap, the ring partly filled
// ---------------------------------

void wrappedRing() {
    startAndInit(baseDevices());
    // In ring order the newest events come first, as after an overwrite: slots 0 and 1 hold
    // contexts 0 and 1, slots 2 and 3 the older 0xFFFFFFFE and 0xFFFFFFFF.
    const std::vector<Event> events = {{kSasDeviceStatus, 0, reasonData(2, 5, 6, 0x13)},
                                       {kSasDeviceStatus, 1, reasonData(2, 5, 6, 0x14)},
                                       {kSasDeviceStatus, 0xFFFFFFFE, reasonData(2, 5, 6, 0x1A)},
                                       {kSasDeviceStatus, 0xFFFFFFFF, reasonData(2, 5, 6, 0x13)}};
    // The ring has 200 slots but holds four events. The walk starts at slot 2, goes to 3 and must
    // turn back to 0 there; going on to slot 4 would meet empty slots. The context wraps in 32
    // bits at the same point.
    std::vector<KX_EVT_DETAIL> r = mapEvents(events, 0xFFFFFFFE, 8, filter(), 200);
    std::vector<U32> seq;
    for (const KX_EVT_DETAIL& x : r)
        seq.push_back(x.seqNum);
    EXPECT_EQ((std::vector<U32>{0xFFFFFFFE, 0xFFFFFFFF, 0, 1}), seq)
        << "the walk wraps at the records the ring holds, not at its size";
    endIsolatedCase();
}
TEST(EventMapDriverTest, WalkWrapsAtTheRecordsHeld) {
    QJ_ISOLATED(wrappedRing());
}

// --- the drive address of the extended records ---------------------------------------------------

// Manufacturing page 7 with one connector per phy: {name, receptacle id}.
std::vector<U8> man7(const std::vector<std::pair<const char*, U8>>& connectors) {
    // A 36-byte header with the connector count at 32, then 28 bytes a connector. The second one
    // starts at 64, with its name at 68 and its receptacle id at 85.
    std::vector<U8> b(36 + 28 * connectors.size(), 0);
    b[32] = U8(connectors.size());
    for (size_t i = 0; i < connectors.size(); ++i) {
        // The name is copied without its terminator; the zero fill of the page ends it.
        std::memcpy(b.data() + 36 + 28 * i + 4, connectors[i].first,
                    std::strlen(connectors[i].first));
        b[36 + 28 * i + 21] = connectors[i].second;
    }
    return b;
}

// Manufacturing page 5 of an adapter with `phys` phys.
std::vector<U8> man5(U8 phys) {
    // A 16-byte header with the phy count at byte 4, then 16 bytes a phy: 8 phys make 144 bytes
    // and 24 make 400.
    std::vector<U8> b(16 + 16 * size_t(phys), 0);
    b[4] = phys;
    return b;
}

struct AddressCase {
    const char* what;
    std::vector<U8> man5, man7;
    U8 bitmap;        // connectedPortBitmap of the dual-ported drive
    bool connectors;  // enclosure position and connector instead of index and slot
    // The receptacle id less one, so id 2 gives 1, or 0xFF when no connector fits. It is compared
    // only when connectors is set.
    U8 connectorIndex;
    bool dualEnclosure = false;  // the drive's two paths through the two SEPs of one enclosure
};

void driveAddress(const AddressCase& c) {
    // The pages must be in place before startAndInit, so that they are there when the library
    // reads the adapter. An empty man7 adds no page 7, which is the case of an adapter without
    // one.
    extraPages()["9/5"] = {{"current", hex(c.man5)}};
    if (!c.man7.empty())
        extraPages()["9/7"] = {{"current", hex(c.man7)}};
    std::vector<Dev> devices = baseDevices();
    U16 secondSep = 0;
    // Unlike in zonedHandles, the two SEPs have different SAS addresses and connectors, C0 and C1,
    // and the drive's second path 0x16 goes through the second of them.
    if (c.dualEnclosure) {
        devices = {{0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C0", 0},
                   {0x13, 0, 2, 0x5000C500A1B2C301ULL, kSsp, "C0", 0},
                   {0x20, 8, 3, 0x500062B20A5C48BEULL, kSep, "C1", 0},
                   {0x16, 0, 3, 0x5000C500A1B2C302ULL, kSsp, "C1", 0}};
        secondSep = 0x20;
    }
    // The two paths get different ports so that the nibbles of the bitmap can be told apart: 0x21
    // is port 1 in the low nibble and port 2 in the high one.
    for (Dev& d : devices) {
        if (d.handle == 0x13)
            d.port = 1;
        if (d.handle == 0x16)
            d.port = 2;
    }
    // A second SEP of 0 means that there is none.
    startAndInit(devices, 0, secondSep);
    const std::vector<KX_EVT_DETAIL> r =
        mapEvents({{kSasTopology, 0xA0, sasList(2, 0, 0, {{0x13, 0xA0, 1}})}}, 0xA0, 2);
    ASSERT_EQ((std::vector<U32>{91, 247}), codes(r));
    const KX_PD_ADDRESS& a = r[1].args.pdAddr;
    EXPECT_EQ(1, a.deviceId);
    EXPECT_EQ(0, a.enclDeviceId) << "the enclosure's own entry";
    EXPECT_EQ(c.bitmap, a.connectedPortBitmap)
        << "low nibble the first path's port, high the second's";
    // The address describes the drive's place in one of two ways, and the connector page decides
    // which; only the pair that applies is compared.
    if (c.connectors) {
        EXPECT_EQ(byHandle(0x13).enclPosition, a.enclPosition);
        EXPECT_EQ(c.connectorIndex, a.enclConnectorIndex);
    } else {
        EXPECT_EQ(2, a.enclIndex);
        EXPECT_EQ(0, a.slotNumber);
    }
    // Both addresses are expected in each case, also where the bitmap leaves the second path's
    // port out.
    EXPECT_EQ(0x5000C500A1B2C301ULL, a.sasAddr[0]);
    EXPECT_EQ(0x5000C500A1B2C302ULL, a.sasAddr[1]);
    endIsolatedCase();
}

TEST(EventMapDriverTest, DriveAddressOfTheExtendedRecords) {
    // A page name shorter than the drive's still fits, so C matches C0 and receptacle 3 gives
    // index 2. Receptacle 8 keeps the connector form but has no index, hence 0xFF, while 9 is out
    // of range and brings back index and slot. With 24 phys the bitmap stays 0.
    const AddressCase cases[] = {
        {"no connector page", man5(8), {}, 0x01, false, 0},
        {"connectors named, the enclosure's on receptacle 2", man5(8), man7({{"C1", 1}, {"C0", 2}}),
         0x01, true, 1},
        {"a name matched up to its end", man5(8), man7({{"C", 3}}), 0x01, true, 2},
        {"no connector of that name", man5(8), man7({{"C7", 1}}), 0x01, true, 0xFF},
        {"receptacle ids out of range: no connector information", man5(8), man7({{"C0", 9}}), 0x01,
         false, 0},
        {"a receptacle beyond the last connector index", man5(8), man7({{"C0", 8}}), 0x01, true,
         0xFF},
        {"a wide adapter leaves the ports", man5(24), {}, 0x00, false, 0},
        {"a second path through the enclosure's other SEP", man5(8), {}, 0x21, false, 0, true},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The isolation is inside the loop because driveAddress changes the simulated pages and
        // starts the library, and neither may carry over to the next case.
        QJ_ISOLATED(driveAddress(c));
    }
}

// --- the locked entry
// -----------------------------------------------------------------------------------

void lockedEntry() {
    startAndInit(baseDevices());
    qjit::QJ_IR_MAP_EVENT_T map{};
    // An id that no started controller has. The queue pointer stays null, so the call has to
    // refuse on the id alone.
    map.ctrlId = 0x05000009;
    map.count = 4;
    KX_EVT_DETAIL out[4];
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), qjit::MapDriverEventsWithMutex(0x05000009, &map, out));
    // The count goes in as 4 and must come back as 0, or a caller that trusts it would read
    // records that were never written.
    EXPECT_EQ(0u, map.count);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), qjit::MapFirmwareLogWithMutex(0x05000009, &map, out));
    EXPECT_EQ(0u, map.count);
    endIsolatedCase();
}
TEST(EventMapDriverTest, UnknownControllerMapsNothing) {
    QJ_ISOLATED(lockedEntry());
}

}  // namespace
