// The event log of a simulated controller and its event capture. The log is
// the controller's "eventLog" member: its capacity, the clear, shutdown and
// boot marks, and the events in sequence order (oldest first). A long history
// is described by its "synthetic" member (how many events, from which
// sequence number, cycling through a pattern) rather than listed; it comes
// before the listed events, and the log holds only the newest of it that its
// capacity leaves room for, as a log that has wrapped. Reads select
// events from a sequence number on by class and locale; a clear keeps the
// events (the oldest stay readable) and opens a new run at its own event.
// Capture ("eventCapture") counts the events logged while it runs and hands
// them out in 32 KiB segments.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxAecSettings.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimEventLog.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Keeps log and capture as JSON members of the controller's document and answers firmware requests
// from them. The check functions vet those members and throw ScenarioError on bad input, and the
// handlers rely on the ranges and order they enforce. Each read rebuilds the event list through
// heldEvents, picks entries by sequence number, and fillDetail turns them into fixed-size records.
// Changes go through logEvent, which appends an event, moves the marks and advances a running
// capture, or through controlCapture, which rewrites the capture settings; both set the session's
// dirty flag.
constexpr const char* kLog = "eventLog";
constexpr const char* kCapture = "eventCapture";
constexpr U64 kDefaultCapacity = 1024;
constexpr U64 kMaxCapacity = 65535;
// The argument area of a record limits both the hex text a scenario may give and the bytes
// logEvent stores, so fillDetail can copy decoded arguments without a further length test.
constexpr size_t kArgsSize = sizeof(KX_EVT_DETAIL::args);
// One less than the field, which leaves a byte for a terminating zero in the record that
// fillDetail clears first.
constexpr size_t kDescriptionChars = sizeof(KX_EVT_DETAIL::description) - 1;
constexpr U64 kMaxArgType = 58;
// Whole records per segment, the unit for both segmentsOf and readSegment; they must share it, or
// the number of segments reported would not match the segments that can be read.
constexpr U32 kEventsPerSegment = KX_AEC_SEGMENT_SIZE / sizeof(KX_EVT_DETAIL);
// Together with the 32-bit limits on the start and the interval, this bound keeps the sums in
// checkSynthetic far inside 64 bits.
constexpr U64 kMaxSyntheticEvents = 10000000;
constexpr U64 kMaxPattern = 64;
constexpr U64 kDefaultFirstTime = 764064000;  // 2024-03-18 in firmware seconds
constexpr U64 kDefaultInterval = 60;

constexpr U32 kEvtLogCleared = 30;

// A text name a scenario may use and the firmware value it stands for; the value is a long so that
// one table type serves the signed classes and the 16-bit locale bits.
struct Named {
    const char* name;
    long value;
};

// The values rise with severity, which passes depends on when it compares an event with the lowest
// class wanted.
constexpr Named kClasses[] = {{"debug", KX_EVT_CLASS_DEBUG},       {"progress", KX_EVT_CLASS_PROGRESS},
                              {"info", KX_EVT_CLASS_INFO},         {"warning", KX_EVT_CLASS_WARNING},
                              {"critical", KX_EVT_CLASS_CRITICAL}, {"fatal", KX_EVT_CLASS_FATAL},
                              {"dead", KX_EVT_CLASS_DEAD}};

constexpr Named kLocales[] = {{"ld", KX_EVT_LOCALE_LD},          {"pd", KX_EVT_LOCALE_PD},
                              {"encl", KX_EVT_LOCALE_ENCL},      {"bbu", KX_EVT_LOCALE_BBU},
                              {"sas", KX_EVT_LOCALE_SAS},        {"ctrl", KX_EVT_LOCALE_CTRL},
                              {"config", KX_EVT_LOCALE_CONFIG},  {"cluster", KX_EVT_LOCALE_CLUSTER},
                              {"all", KX_EVT_LOCALE_ALL}};

// Linear search by exact, case-sensitive name. A value that is not a string or is not in the table
// gives false and leaves out untouched, so callers can keep a default in it.
template <size_t N>
bool lookUp(const Named (&table)[N], const Json& v, long& out) {
    if (!v.is_string())
        return false;
    for (const Named& n : table) {
        if (v.get_ref<const std::string&>() == n.name) {
            out = n.value;
            return true;
        }
    }
    return false;
}

// A class: a name, or its number from -2 to 4.
bool eventClassOf(const Json& v, S8& out) {
    long value = 0;
    // Names are tried first; only a value that is no known name has to be an integer in range. The
    // output is written last, so a refused value leaves the caller's default in place.
    if (!lookUp(kClasses, v, value)) {
        if (!v.is_number_integer())
            return false;
        value = v.get<long>();
        if (value < KX_EVT_CLASS_DEBUG || value > KX_EVT_CLASS_DEAD)
            return false;
    }
    out = static_cast<S8>(value);
    return true;
}

// A locale: a number up to 0xFFFF, or a list of names whose bits add up.
bool localeOf(const Json& v, U16& out) {
    U64 n = 0;
    // A number is taken as the raw bit mask, which is also the form logEvent stores. An array
    // falls through to the names below.
    if (parseUnsigned(v, n)) {
        if (n > 0xFFFF)
            return false;
        out = static_cast<U16>(n);
        return true;
    }
    if (!v.is_array())
        return false;
    U16 bits = 0;
    // Bits are joined with OR, so a name given twice does no harm, and one unknown name refuses
    // the whole list before out is written. An empty list gives 0, a locale that no filter can
    // match.
    for (const Json& name : v) {
        long bit = 0;
        if (!lookUp(kLocales, name, bit))
            return false;
        bits = static_cast<U16>(bits | bit);
    }
    out = bits;
    return true;
}

// Turns pairs of hex digits into bytes, first digit high: "0a00fc03" becomes 0a, 00, fc, 03. An
// odd length or more than maxBytes is refused before out is touched, but a bad digit found later
// leaves out partly filled, so use out only when the result is true.
bool hexBytes(const Json& v, size_t maxBytes, std::vector<U8>& out) {
    if (!v.is_string())
        return false;
    const std::string& t = v.get_ref<const std::string&>();
    if (t.size() % 2 != 0 || t.size() / 2 > maxBytes)
        return false;
    out.clear();
    for (size_t i = 0; i < t.size(); i += 2) {
        U8 byte = 0;
        for (size_t k = 0; k < 2; ++k) {
            const char ch = t[i + k];
            const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                   : -1;
            if (d < 0)
                return false;
            byte = static_cast<U8>(byte << 4 | d);
        }
        out.push_back(byte);
    }
    return true;
}

// One event of the log as the reads see it: doc holds its code, argument
// type, arguments and text (a listed event, or the pattern entry of a
// synthetic one).
struct Held {
    // Unique and rising through the list that heldEvents returns, given a log that passed
    // checkEventLog; logInfo takes the oldest and newest from the two ends on that ground.
    U32 seq;
    U32 time;
    S8 eventClass;
    U16 locale;
    // Borrowed, not owned: it points into the log's JSON or into the static default pattern. A
    // list of Held must not be used for its documents once the log's events have been moved or
    // erased.
    const Json* doc;
};

// Fills in info and ctrl first, then lets a given member replace them. The parsers leave their
// output alone on failure, so a value they cannot read also ends up as the default.
void classAndLocale(const Json& e, S8& cls, U16& locale) {
    cls = KX_EVT_CLASS_INFO;
    locale = KX_EVT_LOCALE_CTRL;
    if (!member(e, "class").is_null())
        eventClassOf(member(e, "class"), cls);
    if (!member(e, "locale").is_null())
        localeOf(member(e, "locale"), locale);
}

// The pattern a synthetic history cycles through when it names none: every
// class, the drive, virtual-drive, enclosure, time and sense-data arguments.
const Json& defaultPattern() {
    // Parsed once, on first use, and kept for the life of the program, so the pointers that Held
    // entries keep into it stay valid.
    static const Json pattern = Json::parse(R"JSON([
      { "code": 96, "class": "progress", "locale": ["pd"], "argType": 14,
        "args": "0a00fc03fc192c012c01000001",
        "description": "Rebuild progress on PD 0a(e0xfc/s3) is 10.15%(300s)" },
      { "code": 114, "class": "info", "locale": ["pd"], "argType": 15,
        "args": "0a00fc03000000001800000001",
        "description": "State change on PD 0a(e0xfc/s3) from UNCONFIGURED_GOOD(0) to ONLINE(18)" },
      { "code": 61, "class": "warning", "locale": ["ld"], "argType": 8,
        "args": "010001000300000001000000",
        "description": "State change on VD 01/1 from OPTIMAL(3) to PARTIALLY DEGRADED(1)" },
      { "code": 113, "class": "critical", "locale": ["pd"], "argType": 1,
        "args": "0b00fc040a12010028000000100000000800000000000000700003000000000a0000000011000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000d5c3b2a100c50050",
        "description": "Unexpected sense: PD 0b(e0xfc/s4) Path 5000c500a1b2c3d5, CDB: 28 00 00 00 10 00 00 00 08 00, Sense: 3/11/00" },
      { "code": 81, "class": "fatal", "locale": ["ld"], "argType": 2, "args": "02000200",
        "description": "State change on VD 02/2 from OPTIMAL(3) to OFFLINE(0)" },
      { "code": 279, "class": "debug", "locale": ["ctrl"], "argType": 18,
        "args": "4865617274626561742031", "description": "Debug trace: Heartbeat 1" },
      { "code": 248, "class": "dead", "locale": ["pd"], "argType": 10, "args": "0c00fc05",
        "description": "Drive PD 0c(e0xfc/s5) removed while in use" },
      { "code": 44, "class": "info", "locale": ["ctrl"], "argType": 19,
        "args": "b0fd8a2d12000000",
        "description": "Time established as 03/18/24 13:27:12; (18 seconds since power on)" },
      { "code": 91, "class": "info", "locale": ["encl", "pd"], "argType": 29,
        "args": "0d00fc0000060001d6c3b2a100c500500000000000000000",
        "description": "Inserted: PD 0d(e0xfc/s6)" },
      { "code": 63, "class": "warning", "locale": ["ld"], "argType": 9,
        "args": "800200000000000001000100",
        "description": "Consistency Check found inconsistent parity on VD 01/1 at strip 280" }
    ])JSON");
    return pattern;
}

// Never returns an empty pattern, which heldEvents needs because it takes an index modulo the
// number of entries.
const Json& patternOf(const Json& synthetic) {
    const Json& given = member(synthetic, "pattern");
    return given.is_array() && !given.empty() ? given : defaultPattern();
}

// The synthetic history's last sequence number, 0 when there is none.
U64 syntheticLast(const Json& log) {
    // Computed from the described history, not from what the log has room for, so numbering goes
    // on correctly even when every synthetic event has been pushed out. With firstSeqNum 101 and
    // count 50 the result is 150.
    const Json& syn = member(log, "synthetic");
    const U64 count = num(syn, "count");
    return count == 0 ? 0 : num(syn, "firstSeqNum", 1) + count - 1;
}

// Events without a sequence number follow the one before (the first is 1,
// or the one after the synthetic history).
std::vector<Held> heldEvents(const Json& log) {
    std::vector<Held> out;
    const Json& events = member(log, "events");
    const U64 listed = events.is_array() ? events.size() : 0;
    const Json& syn = member(log, "synthetic");
    const U64 count = num(syn, "count");
    if (count > 0) {
        const Json& pattern = patternOf(syn);
        // Class and locale are worked out once for each pattern entry rather than once for each
        // event, since a history may repeat a short pattern millions of times.
        struct Entry {
            S8 cls;
            U16 locale;
            const Json* doc;
        };
        std::vector<Entry> entries;
        for (const Json& e : pattern) {
            Entry entry{KX_EVT_CLASS_INFO, KX_EVT_LOCALE_CTRL, &e};
            classAndLocale(e, entry.cls, entry.locale);
            entries.push_back(entry);
        }
        const U64 capacity = num(log, "capacity", kDefaultCapacity);
        // Listed events take their places first and the synthetic history gets what is left, so
        // each newly listed event pushes out one old synthetic event without any change to the
        // "synthetic" member. The comparison keeps the unsigned subtraction from wrapping.
        const U64 room = capacity > listed ? capacity - listed : 0;
        const U64 first = num(syn, "firstSeqNum", 1);
        const U64 firstTime = num(syn, "firstTime", kDefaultFirstTime);
        const U64 interval = num(syn, "interval", kDefaultInterval);
        out.reserve(static_cast<size_t>((count < room ? count : room) + listed));
        // Starts at the oldest synthetic event that still fits. With capacity 1024, 24 listed
        // events and a count of 5000, room is 1000 and i runs from 4000 to 4999, giving sequence
        // numbers 4001 to 5000 when the first is 1.
        for (U64 i = count > room ? count - room : 0; i < count; ++i) {
            // Indexed by the event's place in the whole history, not in the part held, so a given
            // sequence number keeps the same code, time and text as older events drop out.
            const Entry& entry = entries[static_cast<size_t>(i % entries.size())];
            out.push_back({static_cast<U32>(first + i), static_cast<U32>(firstTime + i * interval),
                           entry.cls, entry.locale, entry.doc});
        }
    }
    if (!events.is_array())
        return out;
    // Listed events go on from the end of the synthetic history; without one this is 0 and the
    // first unnumbered event becomes 1.
    U64 prev = syntheticLast(log);
    for (const Json& e : events) {
        // The default stands unless the event names its own number, and later events count on from
        // that: after a listed 10, an unnumbered event is 11.
        U64 seq = prev + 1;
        parseUnsigned(member(e, "seqNum"), seq);
        S8 cls = KX_EVT_CLASS_INFO;
        U16 locale = KX_EVT_LOCALE_CTRL;
        classAndLocale(e, cls, locale);
        out.push_back({static_cast<U32>(seq), static_cast<U32>(num(e, "time")), cls, locale, &e});
        prev = seq;
    }
    return out;
}

// The argument views other areas registered (EventArgsMember).
struct ArgsView {
    const char* name;
    // Run by checkEventKeys on the view's value, with the path to it for messages.
    EventArgsCheck check;
    // Turns the view's value into the raw argument bytes that fillDetail copies into the record.
    EventArgsLayout layout;
};
// A function-local static is built on first call, so views registered by static objects in other
// source files find a ready vector whatever order those files are initialized in.
std::vector<ArgsView>& argsViews() {
    static std::vector<ArgsView> views;
    return views;
}

// Checks the registered argument views an event carries, and its other
// members against `known`.
void checkEventKeys(const Json& e, std::initializer_list<const char*> known,
                    const std::string& at) {
    // A copy of the event without its registered views, so that checkKnownKeys does not reject
    // their names. It is made only when the first view turns up; an event without any is checked
    // in place, which spares the copy.
    Json rest;
    bool carries = false;
    for (const ArgsView& v : argsViews()) {
        if (!e.contains(v.name))
            continue;
        v.check(e[v.name], at + "." + v.name);
        if (!carries)
            rest = e;
        rest.erase(v.name);
        carries = true;
    }
    checkKnownKeys(carries ? rest : e, known, at);
}

// What a listed event and a pattern entry share.
void checkEventBody(const Json& e, const std::string& at) {
    // Codes run from 0 to KX_EVT_COUNT - 1.
    checkUnsigned(e, "code", KX_EVT_COUNT - 1, at);
    checkUnsigned(e, "argType", kMaxArgType, at);
    checkText(e, "description", kDescriptionChars, at);
    // Only the verdict of the parsers matters here; the parsed class, locale and bytes are thrown
    // away and are read again when the log is used.
    S8 cls = 0;
    if (!member(e, "class").is_null() && !eventClassOf(member(e, "class"), cls))
        throw ScenarioError(at + ".class: not debug, progress, info, warning, critical, fatal, "
                                 "dead or a number from -2 to 4");
    U16 locale = 0;
    if (!member(e, "locale").is_null() && !localeOf(member(e, "locale"), locale))
        throw ScenarioError(at + ".locale: not a number up to 0xFFFF or a list of ld, pd, encl, "
                                 "bbu, sas, ctrl, config, cluster, all");
    std::vector<U8> args;
    if (!member(e, "args").is_null() && !hexBytes(member(e, "args"), kArgsSize, args))
        throw ScenarioError(at + ".args: not a hex text of at most 96 bytes");
}

// prevSeq carries the last number from one event to the next and is advanced only when the event
// is accepted. Gaps are allowed, repeats and steps back are not: after 5, an event without a
// number counts as 6 and one that names 5 is refused.
void checkEvent(const Json& e, U64& prevSeq, const std::string& at) {
    if (!e.is_object())
        throw ScenarioError(at + ": not an object");
    checkEventKeys(e, {"seqNum", "time", "code", "class", "locale", "argType", "args",
                       "description"},
                   at);
    checkUnsigned(e, "seqNum", 0xFFFFFFFF, at);
    checkUnsigned(e, "time", 0xFFFFFFFF, at);
    checkEventBody(e, at);
    // The same numbering rule as in heldEvents. The two must stay alike, or a log could pass the
    // check and still be read out of order.
    U64 seq = prevSeq + 1;
    parseUnsigned(member(e, "seqNum"), seq);
    if (seq <= prevSeq)
        throw ScenarioError(at + ".seqNum: not above the event before");
    prevSeq = seq;
}

void checkSynthetic(const Json& syn, const std::string& where) {
    if (!syn.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(syn, {"count", "firstSeqNum", "firstTime", "interval", "pattern"}, where);
    // These limits come before the sums below, which use the same members and count on them being
    // small enough not to overflow 64 bits.
    checkUnsigned(syn, "count", kMaxSyntheticEvents, where);
    checkUnsigned(syn, "firstSeqNum", 0xFFFFFFFF, where);
    checkUnsigned(syn, "firstTime", 0xFFFFFFFF, where);
    checkUnsigned(syn, "interval", 0xFFFFFFFF, where);
    const U64 count = num(syn, "count");
    const U64 first = num(syn, "firstSeqNum", 1);
    // Sequence number 0 is what logInfo reports for an empty log, so no event may carry it.
    if (first == 0)
        throw ScenarioError(where + ".firstSeqNum: 0 is no sequence number");
    // The test for a count above 0 keeps count - 1 from wrapping. A firstSeqNum of 4294967295 is
    // accepted with a count of 1, but with 2 the last number would no longer fit the record's 32
    // bits.
    if (count > 0 && first + count - 1 > 0xFFFFFFFF)
        throw ScenarioError(where + ".count: the sequence numbers would pass 0xFFFFFFFF");
    // The last event lies count - 1 intervals after the first. Its time must fit 32 bits too, as
    // heldEvents narrows it without a further test.
    if (count > 0 && num(syn, "firstTime", kDefaultFirstTime) +
                             (count - 1) * num(syn, "interval", kDefaultInterval) >
                         0xFFFFFFFF)
        throw ScenarioError(where + ".interval: the times would pass 0xFFFFFFFF");
    checkArray(syn, "pattern", kMaxPattern, where);
    const Json& pattern = member(syn, "pattern");
    // The array test stands in the loop condition because the pattern may be left out altogether.
    for (size_t i = 0; pattern.is_array() && i < pattern.size(); ++i) {
        const std::string at = where + ".pattern[" + std::to_string(i) + "]";
        if (!pattern[i].is_object())
            throw ScenarioError(at + ": not an object");
        // A pattern entry may not name "seqNum" or "time", since heldEvents derives both from the
        // event's position.
        checkEventKeys(pattern[i], {"code", "class", "locale", "argType", "args", "description"},
                       at);
        checkEventBody(pattern[i], at);
    }
}

void checkEventLog(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value,
                   {"capacity", "clearSeqNum", "shutdownSeqNum", "bootSeqNum", "events",
                    "synthetic", "reportedCount"},
                   where);
    // Checked before syntheticLast reads it below, so the starting number for the listed events
    // comes from values already known to be in range.
    if (!member(value, "synthetic").is_null())
        checkSynthetic(member(value, "synthetic"), where + ".synthetic");
    checkUnsigned(value, "reportedCount", 0xFFFFFFFF, where);
    checkUnsigned(value, "capacity", kMaxCapacity, where);
    const U64 capacity = num(value, "capacity", kDefaultCapacity);
    // With a capacity of 0 logEvent would erase the very event it had just appended.
    if (capacity == 0)
        throw ScenarioError(where + ".capacity: 0 holds no event");
    for (const char* k : {"clearSeqNum", "shutdownSeqNum", "bootSeqNum"})
        checkUnsigned(value, k, 0xFFFFFFFF, where);
    // heldEvents does not trim the listed events, so the limit has to be kept here on the way in
    // and by logEvent on each append.
    checkArray(value, "events", capacity, where);
    const Json& events = member(value, "events");
    // The first listed event must lie above the whole synthetic history, including the part for
    // which the log has no room.
    U64 prev = syntheticLast(value);
    for (size_t i = 0; events.is_array() && i < events.size(); ++i)
        checkEvent(events[i], prev, where + ".events[" + std::to_string(i) + "]");
}

void checkCapture(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value,
                   {"state", "lastAction", "mode", "numEvents", "startSeqNum", "captured",
                    "filterMaskHost", "filterMaskFw"},
                   where);
    const std::string state = text(value, "state", "disabled");
    if (state != "disabled" && state != "stopped" && state != "running")
        throw ScenarioError(where + ".state: not disabled, stopped or running");
    // 5 is the value of kClearMask, the highest action controlCapture accepts and records.
    checkUnsigned(value, "lastAction", 5, where);
    checkUnsigned(value, "mode", 0xFF, where);
    for (const char* k : {"numEvents", "startSeqNum", "captured", "filterMaskHost", "filterMaskFw"})
        checkUnsigned(value, k, 0xFFFFFFFF, where);
    // logEvent stops counting at numEvents, so a capture that has run here can never hold more.
    if (num(value, "captured") > num(value, "numEvents"))
        throw ScenarioError(where + ".captured: more than numEvents");
}

static ControllerMember eventLogMember{kLog, checkEventLog};
static ControllerMember captureMember{kCapture, checkCapture};

// Takes the ends of the list as oldest and newest, which needs it in sequence order. An empty log
// reports 0 for both, and controlCapture then starts a capture at 1.
KX_EVT_LOG_INFO logInfo(const Json& log, const std::vector<Held>& held) {
    KX_EVT_LOG_INFO info;
    std::memset(&info, 0, sizeof(info));
    if (!held.empty()) {
        info.newestSeqNum = held.back().seq;
        info.oldestSeqNum = held.front().seq;
    }
    info.clearSeqNum = static_cast<U32>(num(log, "clearSeqNum"));
    info.shutdownSeqNum = static_cast<U32>(num(log, "shutdownSeqNum"));
    info.bootSeqNum = static_cast<U32>(num(log, "bootSeqNum"));
    return info;
}

void fillDetail(const Held& h, KX_EVT_DETAIL& out) {
    // Clears padding, unused argument bytes and the rest of the description, since the callers
    // send the record out byte by byte.
    std::memset(&out, 0, sizeof(out));
    const Json& e = *h.doc;
    out.seqNum = h.seq;
    out.timeStamp = h.time;
    out.code = static_cast<U32>(num(e, "code"));
    out.cl.kxEventClassLocale.locale = h.locale;
    out.cl.kxEventClassLocale.eventClass = h.eventClass;
    out.argType = static_cast<U8>(num(e, "argType"));
    std::vector<U8> args;
    // An event without "args" fails to decode and simply keeps the zeroed argument area.
    if (hexBytes(member(e, "args"), kArgsSize, args) && !args.empty())
        std::memcpy(out.args.b, args.data(), args.size());
    // Registered views are laid over the hex arguments from the first byte, so they win where both
    // are given; hex bytes beyond the end of a shorter view stay. A longer layout is cut to the
    // argument area.
    for (const ArgsView& v : argsViews()) {
        if (!e.contains(v.name))
            continue;
        const std::vector<U8> laid = v.layout(e[v.name]);
        std::memcpy(out.args.b, laid.data(), laid.size() < kArgsSize ? laid.size() : kArgsSize);
    }
    putText(out.description, kDescriptionChars, text(e, "description"));
}

// The filter word: the locales wanted and the lowest class. A class the
// firmware does not know is refused.
bool filterOf(U32 word, KX_EVT_CLASS_LOCALE& out) {
    // Written as one word and read back through the union's fields. The class is a signed byte, so
    // debug and progress compare as lower than info.
    out.w = word;
    const S8 cls = out.kxEventClassLocale.eventClass;
    return cls >= KX_EVT_CLASS_DEBUG && cls <= KX_EVT_CLASS_DEAD;
}

// One shared locale bit is enough: an event marked both encl and pd passes a filter for either.
// With warning as the lowest class, an info event is left out and a critical one passes. The start
// number is included.
bool passes(const Held& h, U32 start, const KX_EVT_CLASS_LOCALE& f) {
    return h.seq >= start && (h.locale & f.kxEventClassLocale.locale) != 0 &&
           h.eventClass >= f.kxEventClassLocale.eventClass;
}

U32 readInfo(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
             bool reads) {
    const Json& log = member(ctrl, kLog);
    const KX_EVT_LOG_INFO info = logInfo(log, heldEvents(log));
    return answer(c, in, data, reads, &info, sizeof(info));
}

// Nothing that matches is the firmware's "not found", with a count of 0.
U32 countEvents(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    KX_EVT_CLASS_LOCALE filter;
    if (!filterOf(in.mbox.w[1], filter))
        return status::kFwInvalidParameter;
    U32 count = 0;
    for (const Held& h : heldEvents(member(ctrl, kLog)))
        count += passes(h, in.mbox.w[0], filter) ? 1 : 0;
    // The count is handed over before the status is chosen, so the caller receives the 0 as well
    // as "not found".
    answer(c, in, data, reads, &count, sizeof(count));
    return count == 0 ? U32{OXU_STAT_NOT_FOUND} : status::kOk;
}

// As many matching events as the buffer holds whole; a buffer without room
// for one is refused.
U32 readEvents(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    KX_EVT_CLASS_LOCALE filter;
    // The length test also protects the next line, where subtracting the list header from a
    // shorter length would wrap to a huge room.
    if (!filterOf(in.mbox.w[1], filter) || in.dataTransferLength < kxEvtListSize(1))
        return status::kFwInvalidParameter;
    // Integer division drops a part record: space for two and a half records yields two.
    const U32 room = (in.dataTransferLength - kxEvtListSize(0)) / sizeof(KX_EVT_DETAIL);
    // Starts as the zeroed list header alone; records are appended behind it and the count is
    // written into it at the end, when it is known.
    std::vector<U8> list(kxEvtListSize(0), 0);
    U32 count = 0;
    for (const Held& h : heldEvents(member(ctrl, kLog))) {
        // Stops at the oldest matches that fit, so a caller can fetch the rest by asking again
        // from the last sequence number received plus one.
        if (count == room)
            break;
        if (!passes(h, in.mbox.w[0], filter))
            continue;
        KX_EVT_DETAIL d;
        fillDetail(h, d);
        const U8* bytes = reinterpret_cast<const U8*>(&d);
        list.insert(list.end(), bytes, bytes + sizeof(d));
        ++count;
    }
    // A faulty firmware may claim another count than the records it sends.
    const Json& log = member(ctrl, kLog);
    // Only the header's number changes. The records sent, the length of the answer and the
    // returned status still follow the real count.
    const U32 claimed = log.contains("reportedCount") ? static_cast<U32>(num(log, "reportedCount"))
                                                      : count;
    std::memcpy(list.data() + offsetof(KX_EVT_LIST, count), &claimed, sizeof(claimed));
    answer(c, in, data, reads, list.data(), list.size());
    return count == 0 ? U32{OXU_STAT_NOT_FOUND} : status::kOk;
}

// The request carries no data; the log keeps its events and a new run
// starts at the clear's own event.
U32 clearLog(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T&, U8*, bool) {
    // The clear is logged like any other event, so it takes the next number, may push out the
    // oldest event and counts towards a running capture. On a log whose newest event is 5 it
    // becomes event 6, and clearSeqNum becomes 6.
    EventRecord e;
    e.code = kEvtLogCleared;
    e.eventClass = KX_EVT_CLASS_INFO;
    e.locale = KX_EVT_LOCALE_CTRL;
    e.description = "Event log cleared";
    logEvent(s, ctrl, e, EventMark::Clear);
    return status::kOk;
}

// Word 0 of the capture control.
enum CaptureAction : U32 { kDisable, kStop, kStart, kMode, kSetMask, kClearMask };

// The state byte that readSettings reports; the document keeps the state as text, and captureState
// translates.
constexpr U8 kCaptureDisabled = 0;
constexpr U8 kCaptureStopped = 1;
constexpr U8 kCaptureRunning = 2;

// Anything but running or stopped counts as disabled, including a controller that has no capture
// member yet.
U8 captureState(const Json& capture) {
    const std::string state = text(capture, "state", "disabled");
    return state == "running" ? kCaptureRunning
           : state == "stopped" ? kCaptureStopped
                                : kCaptureDisabled;
}

// Rounds up, so a part-filled segment counts: 0 events give 0 segments, 1 to 128 give 1, and 129
// give 2.
U32 segmentsOf(const Json& capture) {
    const U64 captured = num(capture, "captured");
    return static_cast<U32>((captured + kEventsPerSegment - 1) / kEventsPerSegment);
}

// The control carries no data whatever length the request names. Settings
// change only while nothing is being captured.
U32 controlCapture(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const U32 action = in.mbox.w[0];
    if (action > kClearMask)
        return status::kFwInvalidParameter;
    const U8 state = captureState(member(ctrl, kCapture));
    // All changes are made on a copy. A refusal below returns before the copy is stored, so it
    // leaves the settings and lastAction as they were.
    Json next = member(ctrl, kCapture).is_object() ? member(ctrl, kCapture) : Json::object();
    switch (action) {
        // Accepted in every state. Setting captured to 0 makes every segment unreadable, while
        // numEvents, mode and masks are kept.
        case kDisable:
            next["state"] = "disabled";
            next["captured"] = 0;
            break;
        // Leaves captured and startSeqNum alone, so the segments can still be read after the stop.
        case kStop:
            if (state != kCaptureRunning)
                return OXU_STAT_WRONG_STATE;
            next["state"] = "stopped";
            break;
        case kStart: {
            if (state == kCaptureRunning)
                return OXU_STAT_AEC_NOT_STOPPED;
            // Word 1 is the number of events to capture, and a capture of none is refused.
            if (in.mbox.w[1] == 0)
                return status::kFwInvalidParameter;
            const Json& log = member(ctrl, kLog);
            next["state"] = "running";
            next["numEvents"] = in.mbox.w[1];
            // The number logEvent will give the next event, so the capture begins with the first
            // event logged after this request. With 5 as the newest, it starts at 6.
            next["startSeqNum"] = logInfo(log, heldEvents(log)).newestSeqNum + 1;
            next["captured"] = 0;
            break;
        }
        case kMode:
            if (state == kCaptureRunning)
                return OXU_STAT_AEC_NOT_STOPPED;
            // readSettings reports the mode as a single byte, so a larger value would be cut
            // there.
            if (in.mbox.w[1] > 0xFF)
                return status::kFwInvalidParameter;
            next["mode"] = in.mbox.w[1];
            break;
        case kSetMask:
        case kClearMask: {
            if (state == kCaptureRunning)
                return OXU_STAT_AEC_NOT_STOPPED;
            if (in.mbox.w[1] > 1)
                return status::kFwInvalidParameter;
            // Word 1 picks the mask, 0 for the host and 1 for the firmware, and word 2 holds the
            // bits to change.
            const char* key = in.mbox.w[1] == 0 ? "filterMaskHost" : "filterMaskFw";
            const U32 mask = static_cast<U32>(num(next, key));
            // Only the bits named in word 2 change: setting 0x2 in a mask of 0x5 gives 0x7, and
            // clearing 0x1 from that gives 0x6.
            next[key] = action == kSetMask ? (mask | in.mbox.w[2]) : (mask & ~in.mbox.w[2]);
            break;
        }
    }
    next["lastAction"] = action;
    controllerDoc(s, ctrl)[kCapture] = next;
    s.dirty = true;
    return status::kOk;
}

U32 readSettings(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                 bool reads) {
    const Json& capture = member(ctrl, kCapture);
    KX_AEC_SETTINGS settings;
    std::memset(&settings, 0, sizeof(settings));
    settings.state = captureState(capture);
    settings.control = static_cast<U8>(num(capture, "lastAction"));
    settings.mode = static_cast<U8>(num(capture, "mode"));
    settings.numEvents = static_cast<U32>(num(capture, "numEvents"));
    settings.numCapturedEvents = static_cast<U32>(num(capture, "captured"));
    // Derived on each read rather than stored, so it cannot drift from the captured count.
    settings.numCapturedSegments = segmentsOf(capture);
    settings.filterMaskHost = static_cast<U32>(num(capture, "filterMaskHost"));
    settings.filterMaskFw = static_cast<U32>(num(capture, "filterMaskFw"));
    return answer(c, in, data, reads, &settings, sizeof(settings));
}

// Segment n holds the captured events 128 n to 128 n + 127 that the log
// still holds; a segment beyond those captured is refused.
U32 readSegment(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    const Json& capture = member(ctrl, kCapture);
    const U32 segment = in.mbox.w[0];
    // With nothing captured there are 0 segments, so this also refuses segment 0 of a disabled or
    // freshly started capture.
    if (segment >= segmentsOf(capture))
        return status::kFwInvalidParameter;
    // With startSeqNum 6 and 130 events captured, segment 1 begins at 134 and end is 136, so it
    // holds events 134 and 135.
    const U64 first = num(capture, "startSeqNum") + U64(segment) * kEventsPerSegment;
    const U64 end = num(capture, "startSeqNum") + num(capture, "captured");
    // The answer is a full segment whatever it contains; the part without records stays zero.
    std::vector<U8> bytes(KX_AEC_SEGMENT_SIZE, 0);
    size_t at = 0;
    // Captured events are not copied aside but looked up in the log, so those the log has since
    // dropped are missing and the remaining ones close up towards the front. Sequence numbers are
    // unique, so at most kEventsPerSegment records match and the buffer cannot overrun.
    for (const Held& h : heldEvents(member(ctrl, kLog))) {
        if (h.seq < first || h.seq >= end || h.seq >= first + kEventsPerSegment)
            continue;
        KX_EVT_DETAIL d;
        fillDetail(h, d);
        std::memcpy(bytes.data() + at, &d, sizeof(d));
        at += sizeof(d);
    }
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

static DcmdRegistration registration{
    {KX_DCMD_CTRL_EVENT_GET_INFO, readInfo},   {KX_DCMD_CTRL_EVENT_COUNT, countEvents},
    {KX_DCMD_CTRL_EVENT_GET, readEvents},      {KX_DCMD_CTRL_EVENT_CLEAR, clearLog},
    {KX_DCMD_CTRL_AEC_CONTROL, controlCapture}, {KX_DCMD_CTRL_AEC_GET, readSegment},
    {KX_DCMD_CTRL_AEC_GET_SETTINGS, readSettings},
};

// The built-in first board was shut down cleanly once and booted again on
// 2024-03-18.
static DefaultControllerPatch defaultLog{0, R"JSON({
  "eventLog": {
    "shutdownSeqNum": 3,
    "bootSeqNum": 4,
    "events": [
      { "seqNum": 1, "time": 764064000, "code": 0, "class": "info", "locale": ["ctrl"],
        "argType": 16, "args": "3c1fe2003c1f1040",
        "description": "Firmware initialization started (PCI ID 00e2/1f3c/4010/1f3c)" },
      { "seqNum": 2, "time": 764064002, "code": 1, "class": "info", "locale": ["ctrl"],
        "argType": 18, "args": "352e3239302e30322d33393937",
        "description": "Firmware version 5.290.02-3997" },
      { "seqNum": 3, "time": 764067600, "code": 42, "class": "info", "locale": ["ctrl"],
        "description": "Shutdown command received from host" },
      { "seqNum": 4, "time": 764067720, "code": 0, "class": "info", "locale": ["ctrl"],
        "argType": 16, "args": "3c1fe2003c1f1040",
        "description": "Firmware initialization started (PCI ID 00e2/1f3c/4010/1f3c)" },
      { "seqNum": 5, "time": 764067722, "code": 1, "class": "info", "locale": ["ctrl"],
        "argType": 18, "args": "352e3239302e30322d33393937",
        "description": "Firmware version 5.290.02-3997" }
    ]
  }
})JSON"};

}  // namespace

// Keeps the name as a pointer, so the text must live as long as the program goes on checking and
// reading events; a string literal does.
EventArgsMember::EventArgsMember(const char* name, EventArgsCheck check, EventArgsLayout layout) {
    argsViews().push_back({name, check, layout});
}

// Appends one event under the next free number, trims the log to its capacity, sets the mark asked
// for and advances a running capture. Creates the log if the controller has none, and returns the
// new event's number.
U32 logEvent(Session& s, const Json& ctrl, const EventRecord& e, EventMark mark) {
    Json& doc = controllerDoc(s, ctrl);
    if (!doc[kLog].is_object())
        doc[kLog] = Json::object();
    Json& log = doc[kLog];
    if (!log["events"].is_array())
        log["events"] = Json::array();
    Json& events = log["events"];
    // Sequence numbers are written out, so that dropping the oldest keeps
    // them; the listed events are the last ones held.
    const std::vector<Held> held = heldEvents(log);
    // heldEvents puts the listed events last, so the difference in size is the number of synthetic
    // events held. With 1000 of those and 24 listed, the listed ones start at index 1000.
    const size_t listedFrom = held.size() - events.size();
    for (size_t i = 0; i < events.size(); ++i)
        events[i]["seqNum"] = held[listedFrom + i].seq;
    // Read before the append below, while the list still describes the log as it was.
    const U32 seq = held.empty() ? 1 : held.back().seq + 1;

    Json entry = Json::object();
    entry["seqNum"] = seq;
    entry["time"] = firmwareTime(std::time(nullptr));
    entry["code"] = e.code;
    entry["class"] = e.eventClass;
    entry["locale"] = e.locale;
    if (e.argType != 0)
        entry["argType"] = e.argType;
    // Stored in the hex form that hexBytes reads back, and cut like the description below to the
    // limits checkEventBody sets, so a saved log passes its own check.
    if (!e.args.empty())
        entry["args"] = hex(e.args.data(), e.args.size() < kArgsSize ? e.args.size() : kArgsSize);
    entry["description"] = e.description.substr(0, kDescriptionChars);
    events.push_back(entry);
    const U64 capacity = num(log, "capacity", kDefaultCapacity);
    // Drops from the front, where the oldest events are: at a capacity of 1024, the 1025th listed
    // event pushes out the first. Synthetic events need no trimming here, as heldEvents works out
    // their room anew.
    if (events.size() > capacity)
        events.erase(events.begin(), events.begin() + static_cast<long>(events.size() - capacity));

    // A mark is just a sequence number and is not adjusted when its event later falls out of the
    // log, so it can be lower than the oldest number held.
    switch (mark) {
        case EventMark::Clear:
            log["clearSeqNum"] = seq;
            break;
        case EventMark::Shutdown:
            log["shutdownSeqNum"] = seq;
            break;
        case EventMark::Boot:
            log["bootSeqNum"] = seq;
            break;
        case EventMark::None:
            break;
    }
    // The capture counts the events logged while it runs, up to its number.
    if (doc.contains(kCapture)) {
        // Reaching numEvents only ends the counting. The state stays running until a stop or
        // disable request, so settings remain locked until then.
        Json& capture = doc[kCapture];
        if (captureState(capture) == kCaptureRunning &&
            num(capture, "captured") < num(capture, "numEvents"))
            capture["captured"] = num(capture, "captured") + 1;
    }
    s.dirty = true;
    return seq;
}

}  // namespace corbelixsim
