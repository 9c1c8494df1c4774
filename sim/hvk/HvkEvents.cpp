// The stand-in driver's event ring, the firmware log page and the event
// counters (sim/README.md, "Events, the firmware log and event counters").
//
// An adapter's `events` member holds what the driver and the firmware keep:
// `driver` the ring (records oldest first, the contexts they were given, the
// logging mask), `log` the firmware log (entries oldest first, the next
// LogSequence), `timeline` the steps still to come. The log page 0x14/0 is
// built from `log` whenever it changes, so reads take the page engine's
// ordinary road.
#include "sim/hvk/HvkEvents.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "libmods/DataPro/QjEventRecords.h"
#include "sim/hvk/HvkDiag.h"

namespace hvksim {

using simcommon::checkArray;
using simcommon::checkKnownKeys;
using simcommon::checkObject;
using simcommon::checkText;
using simcommon::checkUnsigned;

namespace {

// Keeps one adapter's event ring, firmware log page and event counters inside the adapter's JSON
// and answers the driver requests that read or change them. Callbacks and node ioctls both end in
// eventRequest, which differs for them only in the record size it is given. Events enter through
// raiseMpiEvent, which counts the event, stores it in the ring if the mask lets it, and then tells
// the trigger lists; addLogEntry updates the log first and then raises an event of its own. The
// code that reads the members casts numbers without range checks, so checkEvents has to accept an
// adapter first. Changes to the kept state set `unsaved` on the session.
constexpr uint32_t kRecordSize = sizeof(MPI_EVENTS_QUEUE);
// Request sizes in this code include this head; the payload starts right behind it.
constexpr uint32_t kHead = sizeof(KX_DRV_IOCTL_HEADER);
constexpr uint32_t kMaxRing = 200;  // what one event page of the channel holds
constexpr uint32_t kPageRecordRoom = 40000;
constexpr uint32_t kLogFixed = offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry);
constexpr uint32_t kLogEntrySize = sizeof(MPI2_LOG_0_ENTRY);
constexpr uint32_t kMaxLogEntries = 5000;
constexpr uint32_t kDefaultLogCapacity = 256;
constexpr uint32_t kLogArgsAt = 8;  // LogData: the code, 4 bytes of ours, then the arguments
// What is left of LogData after its first eight bytes; longer arguments are refused by checkEvents
// and cut by addLogEntry.
constexpr uint32_t kLogArgsMax = sizeof(MPI2_LOG_0_ENTRY::LogData) - kLogArgsAt;
constexpr uint8_t kLogPageVersion = 2;
constexpr uint16_t kEventLogEntryAdded = 0x0021;
constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint16_t kStatusInvalidData = 0x0023;
constexpr uint8_t kOpResetSasCounters = 0x85, kOpResetPcieCounters = 0x86;

// Takes a 32-bit value but stores only its low 16 bits, low byte first. put32 relies on the
// dropped upper half: 0x12345678 becomes 78 56 34 12.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
void put64(uint8_t* p, uint64_t v) {
    put32(p, static_cast<uint32_t>(v));
    put32(p + 4, static_cast<uint32_t>(v >> 32));
}
uint32_t get32(const uint8_t* p) {
    // The top byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted
    // by 24 as an int would reach the sign bit.
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

const std::string& logPageKey() {
    // Built on first use and never deleted, so the returned reference stays valid until the
    // process ends, even while other static objects are being destroyed.
    static const std::string* k = new std::string(pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_LOG, 0));
    return *k;
}

// Gives a writable `events` object, creating it or replacing a value of another type, so callers
// can index it at once. Adding members elsewhere in the adapter can move it, so take the reference
// afresh after such an insertion.
Json& eventsOf(Json& adapter) {
    Json& e = simcommon::addMember(adapter, "events");
    if (!e.is_object())
        e = Json::object();
    return e;
}

// The ring's settings and records, with the defaults of a driver that was
// told nothing yet.
struct Ring {
    uint32_t capacity = kMaxRing;
    uint32_t reported = kMaxRing;
    uint32_t mask[4] = {0, 0, 0, 0};
};

// Reads the settings anew on each call, so a mask set by an enable request counts from the next
// event on. Without a `reported` value the ring reports its capacity: a capacity of 50 alone gives
// 50 for both. A missing mask leaves four zero words, which means no event is logged.
Ring ringOf(const Json& adapter) {
    Ring r;
    const Json& d = member(member(adapter, "events"), "driver");
    r.capacity = static_cast<uint32_t>(num(d, "capacity", kMaxRing));
    r.reported = static_cast<uint32_t>(num(d, "reported", r.capacity));
    const Json& m = member(d, "mask");
    for (size_t i = 0; i < 4 && m.is_array() && i < m.size(); ++i) {
        uint64_t v = 0;
        parseUnsigned(m[i], v);
        r.mask[i] = static_cast<uint32_t>(v);
    }
    return r;
}

// The newest records that fit `room` bytes, oldest first, written back to back.
uint32_t writeRecords(const Json& adapter, uint8_t* out, uint32_t room) {
    const Json& records = member(member(member(adapter, "events"), "driver"), "records");
    if (!records.is_array())
        return 0;
    // Whole records only: the division drops a remainder too small for one, and the page request
    // zeroes those bytes afterwards.
    const size_t fit = room / kRecordSize;
    const size_t n = std::min(records.size(), fit);
    // Skips the oldest records when not all fit. With five held and room for three, first is 2 and
    // records 2, 3 and 4 are written.
    const size_t first = records.size() - n;
    for (size_t i = 0; i < n; ++i) {
        const Json& r = records[first + i];
        // Starts zeroed, so event data shorter than the field is padded with zeros and nothing
        // from the previous record shows through.
        uint8_t rec[kRecordSize] = {0};
        put32(rec, static_cast<uint32_t>(num(r, "event")));
        put32(rec + 4, static_cast<uint32_t>(num(r, "context")));
        std::vector<uint8_t> data;
        imageBytes(member(r, "data"), data);
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (!data.empty())
            std::memcpy(rec + 8, data.data(), std::min<size_t>(data.size(), sizeof rec - 8));
        std::memcpy(out + i * kRecordSize, rec, kRecordSize);
    }
    return static_cast<uint32_t>(n);
}

// One event request on a record of `size` bytes (head included). `limit`
// caps what a short-data fault lets through.
int eventRequest(Session& s, Json& adapter, uint32_t op, uint8_t* rec, uint32_t size,
                 const std::optional<FaultEffect>& fault, TranscriptLine& line) {
    uint32_t limit = size;
    // The fault's count covers payload bytes only, hence the added head. A count of 0 leaves limit
    // equal to kHead, so a query then copies nothing back.
    if (fault && fault->shortData)
        limit = std::min(limit, kHead + *fault->shortData);
    switch (op) {
        case KX_DRV_CB_EVENT_QUERY: {
            const Ring r = ringOf(adapter);
            uint8_t out[kHead + sizeof(MPI_EVENTS_QUERY_MSG)] = {0};
            // A list-count fault makes the ring's size disagree with the
            // records a page read gives.
            const uint32_t entries =
                fault && fault->listCount
                    ? static_cast<uint32_t>(fault->listCount->of(r.reported, r.capacity, 0xFFFF))
                    : r.reported;
            // The count takes the first two payload bytes, the next two stay zero, and the four
            // mask words follow from payload byte 4.
            put16(out + kHead, entries);
            for (int i = 0; i < 4; ++i)
                put32(out + kHead + 4 + 4 * i, r.mask[i]);
            // Bytes past the limit keep what the caller had put there, so a short answer differs
            // from one filled up with zeros.
            if (limit > kHead)
                std::memcpy(rec + kHead, out + kHead, std::min<uint32_t>(limit, sizeof out) - kHead);
            line["entries"] = entries;
            return 0;
        }
        case KX_DRV_CB_EVENT_ENABLE: {
            Json mask = Json::array();
            for (int i = 0; i < 4; ++i)
                mask.push_back(hex32(get32(rec + kHead + 4 * i)));
            line["mask"] = mask;
            Json& d = eventsOf(adapter)["driver"];
            if (!d.is_object())
                d = Json::object();
            // Indexing a missing mask adds a null, which differs from the new array, so a first
            // enable is always stored. Sending the same mask again changes nothing and does not
            // mark the session unsaved.
            if (d["mask"] != mask) {
                d["mask"] = mask;
                s.unsaved = true;
            }
            return 0;
        }
        case KX_DRV_CB_EVENT_PAGE: {
            // The caller's length is in the head; nothing is written past it.
            const uint32_t total = get32(rec + 8);
            // Has to come before the subtraction below: the numbers are unsigned, and a total
            // smaller than the head would wrap to a huge room.
            if (total < kHead || total > size)
                return EINVAL;
            // The driver copies its log area to the caller's length, the
            // records it holds first and its unused ones zeroed, so a whole
            // page always ends where the caller's does.
            const uint32_t room = std::min(std::min(total, limit) - kHead, kPageRecordRoom);
            // The smallest of three bounds decides: the caller's length, the fault's limit and the
            // page's record room. A caller asking for 1000 payload bytes under a short-data fault
            // of 100 gets a room of 100.
            const uint32_t n = writeRecords(adapter, rec + kHead, room);
            // Cannot underflow, since n is at most room / kRecordSize. The zeros also mark the
            // slots as unused, because event code 0 stands for no record.
            std::memset(rec + kHead + n * kRecordSize, 0, room - n * kRecordSize);
            // The transcript gets the length the caller asked for, which can be larger than the
            // room that was filled.
            line["length"] = total - kHead;
            line["records"] = n;
            return 0;
        }
        default:
            return EOPNOTSUPP;
    }
}

// The counters that an MPI event moves: page, Flags bit, offset.
struct CounterSlot {
    uint16_t event;
    uint8_t extType;
    uint16_t bit;
    // Byte offset of a 32-bit little-endian counter. In the table each further Flags bit goes with
    // the next four bytes: bit 0x001 with 12, bit 0x002 with 16.
    uint32_t offset;
};
// An event code without a row here is not counted anywhere. Each code has one row, so an event
// moves at most one counter.
const CounterSlot kCounterSlots[] = {
    {0x0029, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x001, 12},   // power performance change
    {0x000F, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x002, 16},   // SAS device status change
    {0x0016, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x004, 20},   // SAS discovery
    {0x0018, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x008, 24},   // initiator status change
    {0x0019, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x010, 28},   // initiator table overflow
    {0x001C, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x020, 32},   // SAS topology change list
    {0x001D, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x040, 36},   // enclosure device status
    {0x0022, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x080, 40},   // SAS phy counter
    {0x0035, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0x100, 44},   // device discovery error
    {0x0030, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT, 0x001, 12},  // PCIe device status change
    {0x0032, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT, 0x002, 16},  // PCIe topology change list
    {0x0033, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT, 0x004, 20},  // PCIe link counter
};
// Equals the lowest offset in the table above. A reset clears from here to the end of the page, so
// a counter placed lower would survive it.
constexpr uint32_t kCountersFrom = 12;
constexpr uint32_t kFlagsAt = 8;

// Null when the adapter has no pages, lacks page 250 of this type, or keeps that page as
// `instances`. The pointer leads into the adapter's own JSON, so writes through it change the
// page, and it must not be kept across insertions into `pages`.
Json* counterPage(Json& adapter, uint8_t extType) {
    auto pages = adapter.find("pages");
    if (pages == adapter.end())
        return nullptr;
    auto p = pages->find(pageKey(15, extType, 250));
    return p == pages->end() || p->contains("instances") ? nullptr : &*p;
}

// Counts one event in page 250 where the page's Flags says that counter is kept.
void countEvent(Session& s, Json& adapter, uint16_t event) {
    for (const CounterSlot& c : kCounterSlots) {
        if (c.event != event)
            continue;
        Json* page = counterPage(adapter, c.extType);
        std::vector<uint8_t> p;
        // The order matters: the pointer is tested before it is used, and the size before any byte
        // is read. A page long enough for the counter also holds the Flags word, since the offsets
        // start at 12.
        if (!page || !imageBytes(member(*page, "current"), p) || p.size() < c.offset + 4 ||
            !((p[kFlagsAt] | p[kFlagsAt + 1] << 8) & c.bit))
            continue;
        // Unsigned arithmetic, so a counter at 0xFFFFFFFF goes on to 0.
        put32(p.data() + c.offset, get32(p.data() + c.offset) + 1);
        (*page)["current"] = simcommon::hex(p.data(), p.size());
        s.unsaved = true;
    }
}

// The log page as the firmware answers it: its fixed part and the entries,
// at least room for one.
void renderLogPage(Json& adapter) {
    const Json& log = member(member(adapter, "events"), "log");
    const Json& entries = member(log, "entries");
    const size_t n = entries.is_array() ? entries.size() : 0;
    // An empty log still gets one blank entry slot, while NumLogEntries says 0. Readers must go by
    // that count and not by the page length.
    std::vector<uint8_t> page(kLogFixed + kLogEntrySize * std::max<size_t>(n, 1), 0);
    const bool changeable = text(log, "attribute", "changeable") == "changeable";
    PageId id;
    id.type = 15;
    id.extType = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;
    // The length goes into the header in 32-bit words, hence the division by four.
    writePageHeader(page.data(), id, kLogPageVersion,
                    changeable ? KX_MPI2_CONFIG_PAGEATTR_CHANGEABLE : KX_MPI2_CONFIG_PAGEATTR_READ_ONLY,
                    static_cast<uint32_t>(page.size() / 4));
    put16(page.data() + offsetof(MPI2_CONFIG_PAGE_LOG_0, NumLogEntries), static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const Json& e = entries[i];
        uint8_t* at = page.data() + kLogFixed + i * kLogEntrySize;
        uint64_t stamp = 0;
        parseUnsigned(member(e, "timeStamp"), stamp);
        put64(at + offsetof(MPI2_LOG_0_ENTRY, TimeStamp), stamp);
        put16(at + offsetof(MPI2_LOG_0_ENTRY, LogSequence), static_cast<uint32_t>(num(e, "sequence")));
        put16(at + offsetof(MPI2_LOG_0_ENTRY, LogEntryQualifier),
              static_cast<uint32_t>(num(e, "qualifier", 1)));
        uint8_t* data = at + offsetof(MPI2_LOG_0_ENTRY, LogData);
        // The code fills LogData bytes 0 to 3, bytes 4 to 7 stay zero from the page's
        // construction, and the arguments start at byte 8.
        put32(data, static_cast<uint32_t>(num(e, "code")));
        std::vector<uint8_t> args;
        imageBytes(member(e, "args"), args);
        if (!args.empty())
            std::memcpy(data + kLogArgsAt, args.data(), std::min<size_t>(args.size(), kLogArgsMax));
    }
    Json p = Json::object();
    // Taken from the same flag as the header's attribute bits, so the JSON member and the page
    // image agree.
    p["attribute"] = changeable ? "changeable" : "readOnly";
    p["version"] = kLogPageVersion;
    p["current"] = simcommon::hex(page.data(), page.size());
    // Replaces the whole page object, so nothing else stored under this key survives. It may also
    // add `pages` to the adapter and move its other members, so callers should not use references
    // into the adapter after rendering.
    adapter["pages"][logPageKey()] = std::move(p);
}

// A missing member passes. Text that does not parse as bytes and text that is too long both fail
// with the same message.
void checkHexMember(const Json& obj, const char* key, size_t max, const std::string& w) {
    const Json& v = member(obj, key);
    std::vector<uint8_t> bytes;
    if (!v.is_null() && (!imageBytes(v, bytes) || bytes.size() > max))
        throw ScenarioError(w + "." + key + ": at most " + std::to_string(max) + " bytes in hex");
}

}  // namespace

int eventCallback(Session& s, Channel&, Json& adapter, uint64_t callbackId, uint8_t* param1, void*,
                  const std::optional<FaultEffect>& fault, TranscriptLine& line) {
    // The channel's records are as long as their callbacks were declared.
    const uint32_t size = callbackId == KX_DRV_CB_EVENT_QUERY    ? kHead + sizeof(MPI_EVENTS_QUERY_MSG)
                          : callbackId == KX_DRV_CB_EVENT_ENABLE ? kHead + sizeof(MPI_EVENTS_ENABLE_MSG)
                                                                 : kHead + kPageRecordRoom;
    // Any callback id other than query and enable was given the page size above; an id that is no
    // event request then gets EOPNOTSUPP from eventRequest.
    return eventRequest(s, adapter, static_cast<uint32_t>(callbackId), param1, size, fault, line);
}

int nodeEventIoctl(Session& s, Json& adapter, unsigned long request, uint8_t* arg,
                   const std::optional<FaultEffect>& fault, TranscriptLine& line) {
    switch (request) {
        case KX_DRV_IOCTL_EVENT_QUERY:
            return eventRequest(s, adapter, KX_DRV_CB_EVENT_QUERY, arg,
                                kHead + sizeof(MPI_EVENTS_QUERY_MSG), fault, line);
        case KX_DRV_IOCTL_EVENT_ENABLE:
            return eventRequest(s, adapter, KX_DRV_CB_EVENT_ENABLE, arg,
                                kHead + sizeof(MPI_EVENTS_ENABLE_MSG), fault, line);
        case KX_DRV_IOCTL_EVENT_PAGE: {
            // The node's record is as long as its head says, at most the ring.
            const uint32_t total = get32(arg + 8);
            // Follows the configured capacity, not the reported size. With a capacity of 10, a
            // head asking for more than ten records has a total above the size passed on, and
            // eventRequest answers EINVAL.
            const uint32_t ring = kHead + kRecordSize * ringOf(adapter).capacity;
            return eventRequest(s, adapter, KX_DRV_CB_EVENT_PAGE, arg, std::min(total, ring), fault,
                                line);
        }
        default:
            return ENOTTY;
    }
}

// Besides checking, this builds the log page from a scenario's `log`, which is why the adapter is
// not const. An adapter without `events` passes untouched and gets no log page.
void checkEvents(Json& adapter, const std::string& at) {
    const Json& e = member(adapter, "events");
    if (e.is_null())
        return;
    const std::string w = at + ".events";
    if (!e.is_object())
        throw ScenarioError(w + ": an object");
    checkKnownKeys(e, {"driver", "log", "timeline", "pulled"}, w);
    checkObject(e, "driver", w);
    checkObject(e, "log", w);
    checkObject(e, "pulled", w);
    const Json& d = member(e, "driver");
    if (d.is_object()) {
        const std::string dw = w + ".driver";
        checkKnownKeys(d, {"capacity", "reported", "mask", "nextContext", "records"}, dw);
        checkUnsigned(d, "capacity", kMaxRing, dw);
        // The test for presence separates an explicit 0 from a missing capacity, which means the
        // default. A ring of 0 would drop each record as soon as it was added.
        if (d.contains("capacity") && num(d, "capacity") == 0)
            throw ScenarioError(dw + ".capacity: 1 to 200 records");
        checkUnsigned(d, "reported", 0xFFFF, dw);
        checkUnsigned(d, "nextContext", 0xFFFFFFFF, dw);
        checkArray(d, "mask", 4, dw);
        const Json& m = member(d, "mask");
        for (size_t i = 0; m.is_array() && i < m.size(); ++i) {
            uint64_t v = 0;
            if (!parseUnsigned(m[i], v) || v > 0xFFFFFFFF)
                throw ScenarioError(dw + ".mask: four 32-bit words");
        }
        // checkArray is given 4 as its bound; this also refuses a shorter mask, so a mask that is
        // present covers all 128 event codes.
        if (m.is_array() && m.size() != 4)
            throw ScenarioError(dw + ".mask: four 32-bit words");
        checkArray(d, "records", num(d, "capacity", kMaxRing), dw);
        const Json& r = member(d, "records");
        for (size_t i = 0; r.is_array() && i < r.size(); ++i) {
            const std::string rw = dw + ".records[" + std::to_string(i) + "]";
            if (!r[i].is_object())
                throw ScenarioError(rw + ": an object");
            checkKnownKeys(r[i], {"event", "context", "data"}, rw);
            checkUnsigned(r[i], "event", 0xFFFF, rw);
            // A record without an `event` member reads as 0 and is refused here too.
            if (num(r[i], "event") == 0)
                throw ScenarioError(rw + ".event: an MPI event code (0 marks an unused record)");
            checkUnsigned(r[i], "context", 0xFFFFFFFF, rw);
            // The event code and the context take the first eight bytes of a record; the data gets
            // the rest.
            checkHexMember(r[i], "data", kRecordSize - 8, rw);
        }
    }
    const Json& log = member(e, "log");
    if (log.is_object()) {
        const std::string lw = w + ".log";
        checkKnownKeys(log, {"attribute", "timeBase", "capacity", "nextSequence", "entries"}, lw);
        const std::string attr = text(log, "attribute", "changeable");
        if (attr != "changeable" && attr != "readOnly")
            throw ScenarioError(lw + ".attribute: changeable or readOnly");
        const std::string base = text(log, "timeBase", "epoch");
        if (base != "epoch" && base != "powerOn")
            throw ScenarioError(lw + ".timeBase: epoch or powerOn");
        checkUnsigned(log, "capacity", kMaxLogEntries, lw);
        checkUnsigned(log, "nextSequence", 0xFFFF, lw);
        checkArray(log, "entries", num(log, "capacity", kDefaultLogCapacity), lw);
        const Json& entries = member(log, "entries");
        for (size_t i = 0; entries.is_array() && i < entries.size(); ++i) {
            const std::string ew = lw + ".entries[" + std::to_string(i) + "]";
            if (!entries[i].is_object())
                throw ScenarioError(ew + ": an object");
            checkKnownKeys(entries[i], {"sequence", "timeStamp", "qualifier", "code", "args"}, ew);
            if (!entries[i].contains("sequence"))
                throw ScenarioError(ew + ".sequence: every entry has its LogSequence");
            checkUnsigned(entries[i], "sequence", 0xFFFF, ew);
            checkUnsigned(entries[i], "timeStamp", ~0ULL, ew);
            checkUnsigned(entries[i], "qualifier", 0xFFFF, ew);
            checkUnsigned(entries[i], "code", 0xFFFFFFFF, ew);
            checkHexMember(entries[i], "args", kLogArgsMax, ew);
        }
    }
    checkArray(e, "timeline", 4096, w);
    const Json& steps = member(e, "timeline");
    for (size_t i = 0; steps.is_array() && i < steps.size(); ++i)
        checkTimelineStep(steps[i], w + ".timeline[" + std::to_string(i) + "]");
    // Runs last because rendering casts the entries' numbers and cuts their arguments without
    // complaint; by now each entry has passed its checks.
    if (log.is_object())
        renderLogPage(adapter);
}

// True only while the adapter keeps a `log` object. Without one, a page stored under the same
// number is not treated as live.
bool isLiveLogPage(const Json& adapter, const PageId& id) {
    return id.extended() && id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_LOG && id.number == 0 &&
           member(member(adapter, "events"), "log").is_object();
}

// Returns 0 or an IOCStatus value. The size is tested first so that both count bytes exist, and
// OR-ing them detects a count other than 0 in either byte order. Clearing a log that is already
// empty succeeds without marking anything unsaved.
uint16_t logPageWrite(Session& s, Json& adapter, const uint8_t* data, uint32_t size) {
    // The firmware takes no entries from the host: only an empty page, which
    // clears the log. LogSequence goes on from where it was.
    if (size < kLogFixed ||
        (data[offsetof(MPI2_CONFIG_PAGE_LOG_0, NumLogEntries)] |
         data[offsetof(MPI2_CONFIG_PAGE_LOG_0, NumLogEntries) + 1]) != 0)
        return kStatusInvalidData;
    Json& log = eventsOf(adapter)["log"];
    const Json& entries = member(log, "entries");
    if (entries.is_array() && !entries.empty()) {
        // (Members are looked up again after each insertion: it moves them.)
        if (!log.contains("nextSequence"))
            log["nextSequence"] = (num(entries.back(), "sequence") + 1) & 0xFFFF;
        log["entries"] = Json::array();
        renderLogPage(adapter);
        s.unsaved = true;
    }
    return 0;
}

// Clears all the counters of one page at once and leaves its header and Flags word alone, so the
// same events go on being counted. An unknown operation gives the invalid-field status; a missing
// or too short page counts as success.
uint16_t resetEventCounters(Session& s, Json& adapter, uint8_t operation) {
    const uint8_t ext = operation == kOpResetSasCounters    ? KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT
                        : operation == kOpResetPcieCounters ? KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT
                                                            : 0;
    if (!ext)
        return kStatusInvalidField;
    // An adapter whose host gives no counter page has nothing to reset.
    Json* page = counterPage(adapter, ext);
    std::vector<uint8_t> p;
    if (!page || !imageBytes(member(*page, "current"), p) || p.size() <= kCountersFrom)
        return 0;
    // The page is rewritten, and the session marked unsaved, only if some counter was not 0
    // already.
    if (std::any_of(p.begin() + kCountersFrom, p.end(), [](uint8_t b) { return b != 0; })) {
        std::fill(p.begin() + kCountersFrom, p.end(), 0);
        (*page)["current"] = simcommon::hex(p.data(), p.size());
        s.unsaved = true;
    }
    return 0;
}

// Counting and the trigger lists see each event for an existing adapter; only the ring and the
// notification depend on the logging mask. A position without an adapter is ignored and leaves no
// transcript line.
void raiseMpiEvent(Session& s, int position, uint16_t code, const std::vector<uint8_t>& data,
                   uint16_t qualifier) {
    Json* a = adapterAt(s, position);
    if (!a)
        return;
    TranscriptLine line = startLine("event", position);
    line["event"] = hex16(code);
    countEvent(s, *a, code);
    const Ring r = ringOf(*a);
    // The mask has four words of 32 bits, so codes from 128 up must be turned away before the
    // index is formed. Code 0x21 is 33, which is bit 1 of word 1.
    const bool logged = code < 128 && (r.mask[code / 32] >> (code % 32) & 1);
    line["logged"] = logged;
    if (logged) {
        Json& d = eventsOf(*a)["driver"];
        if (!d.is_object())
            d = Json::object();
        Json& records = d["records"];
        if (!records.is_array())
            records = Json::array();
        uint32_t context = static_cast<uint32_t>(num(d, "nextContext", 0));
        // A stored nextContext wins. Without it numbering continues from the newest record, so a
        // last context of 7 gives 8, and an empty ring starts at 0.
        if (!d.contains("nextContext") && !records.empty())
            context = static_cast<uint32_t>(num(records.back(), "context") + 1);
        Json rec = Json::object();
        rec["event"] = hex16(code);
        rec["context"] = context;
        rec["data"] = simcommon::hex(data.data(), std::min<size_t>(data.size(), kRecordSize - 8));
        records.push_back(std::move(rec));
        // Evicts from the front, where the oldest records are, so the ring keeps the newest ones.
        // Contexts are not reused for the gap, which lets a reader notice lost records.
        while (records.size() > r.capacity)
            records.erase(records.begin());
        d["nextContext"] = static_cast<uint32_t>(context + 1);
        line["context"] = context;
        s.unsaved = true;
    }
    finishLine(s, line, 0, 0, std::nullopt);
    // The trigger lists see every event the firmware sends (HvkDiag.cpp).
    diagOnEvent(s, *a, code, qualifier);
    // Comes last, when the record is already in the ring for whoever reads it next.
    if (logged)
        notifyAdapter(position);
}

// Does nothing, and raises no event, for an adapter that keeps no `log` object. Otherwise the
// order is fixed: store the entry, rebuild the page, then raise the event, so that the page
// already shows the entry when the event goes out.
void addLogEntry(Session& s, int position, uint32_t code, const std::vector<uint8_t>& args,
                 uint16_t qualifier) {
    Json* a = adapterAt(s, position);
    if (!a || !member(member(*a, "events"), "log").is_object())
        return;
    Json& log = eventsOf(*a)["log"];
    if (!log["entries"].is_array())
        log["entries"] = Json::array();
    Json& entries = log["entries"];
    uint32_t sequence = static_cast<uint32_t>(num(log, "nextSequence", 0));
    // Without a stored number the log continues from its last entry, or starts at 1 when empty.
    // The mask below turns 0xFFFF + 1 into 0, as the page field has only 16 bits.
    if (!log.contains("nextSequence"))
        sequence = entries.empty() ? 1 : static_cast<uint32_t>(num(entries.back(), "sequence") + 1);
    sequence &= 0xFFFF;
    // Milliseconds since 1970, or since power-on (the stand-in's monotonic clock).
    const uint64_t stamp = text(log, "timeBase", "epoch") == "powerOn"
                               ? monotonicMs()
                               : static_cast<uint64_t>(wallSeconds()) * 1000;
    Json e = Json::object();
    e["sequence"] = sequence;
    e["timeStamp"] = stamp;
    e["qualifier"] = qualifier;
    e["code"] = code;
    const size_t n = std::min<size_t>(args.size(), kLogArgsMax);
    e["args"] = simcommon::hex(args.data(), n);
    entries.push_back(e);
    // A capacity of 0 is allowed and removes even the entry just added; its sequence number is
    // still used up and its event still goes out.
    while (entries.size() > num(log, "capacity", kDefaultLogCapacity))
        entries.erase(entries.begin());
    log["nextSequence"] = (sequence + 1) & 0xFFFF;
    // From here on only local values are used, because rendering may move the JSON that `log` and
    // `entries` refer to.
    renderLogPage(*a);
    s.unsaved = true;
    // The firmware tells the driver: LOG ENTRY ADDED carries the entry.
    std::vector<uint8_t> data(kLogEntrySize, 0);
    // The event data repeats the layout of a log page entry, time stamp first, so one entry
    // decoder can serve both.
    put64(data.data(), stamp);
    put16(data.data() + offsetof(MPI2_LOG_0_ENTRY, LogSequence), sequence);
    put16(data.data() + offsetof(MPI2_LOG_0_ENTRY, LogEntryQualifier), qualifier);
    put32(data.data() + offsetof(MPI2_LOG_0_ENTRY, LogData), code);
    if (n != 0)
        std::memcpy(data.data() + offsetof(MPI2_LOG_0_ENTRY, LogData) + kLogArgsAt, args.data(), n);
    // If the mask leaves this event code out, the entry stays in the log and only the ring record
    // and the notification are missing.
    raiseMpiEvent(s, position, kEventLogEntryAdded, data, qualifier);
}

}  // namespace hvksim
