// Snapdump settings and the stored snapdumps (opaque blobs read in chunks),
// the firmware debug attributes, the out-of-band management method and the
// NVMe devices that failed initialisation with their repair.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxNvmeInitError.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapdump.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Answers the firmware commands for snapdumps, debug attributes, the out-of-band method and NVMe
// initialisation errors from members of the controller's scenario entry. Static objects tie it
// together: they register a checker for each member, a filler for the OCR delay range, the command
// handlers and the default board's contents. A reading handler builds a zeroed wire record from
// the JSON and passes it to answer; a writing one checks the caller's record, edits the entry
// reached through controllerDoc and sets s.dirty. The handlers lean on the checkers for ranges,
// since they cast numbers to the record's field widths without testing them again.
constexpr U64 kU8 = 0xFF;
constexpr U64 kU16 = 0xFFFF;
// Bounds both the scenario's list and the on-demand store. The count therefore fits the list's
// one-byte head, and a free one-byte id can be found.
constexpr size_t kMaxDumps = 16;
// 16 MiB, the largest size a scenario may state. dumpBytes allocates that much for each listing
// and each chunk read.
constexpr size_t kMaxDumpBytes = 16 << 20;
constexpr U16 kMaxOobSize = 4096;

// Answers a chunk request while nothing is stored. An unknown id among stored dumps gets
// kFwInvalidParameter instead.
constexpr U32 kSnapdumpNotAvailable = 149;
constexpr U32 kSnapdumpNotEnabled = 150;
constexpr U32 kSnapdumpClearRequired = 156;
// Size in bytes of an on-demand capture when the scenario gives no onDemandSize.
constexpr U64 kOnDemandSize = 40000;
// How long a repair runs when the device's entry has no repairSeconds.
constexpr U64 kRepairSeconds = 600;
// Serves two answers: "show" on a running repair, and the refusal of a second "start".
constexpr U32 kRepairInProgress = 162;
constexpr U32 kRepairNotInProgress = 163;

// A word's position is the number sent in the record (firmware is 1, onDemand is 2), so the order
// must stay.
const char* const kTriggers[] = {"unspecified", "firmware", "onDemand"};
const char* const kFormats[] = {"zipped", "text"};

// Gives the position of word among the first n words, or -1. The callers pass n as a literal,
// which must follow the table's length.
int indexOf(const std::string& word, const char* const* words, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (word == words[i])
            return static_cast<int>(i);
    }
    return -1;
}

bool parseTime(const std::string& t, KX_TIME_STAMP& out) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    char tail = 0;
    // The trailing %c catches text after the seconds: "2024-03-11 02:14:09" converts six items,
    // the same with an "x" behind it seven, and is refused. out is left untouched on refusal.
    if (std::sscanf(t.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &sec, &tail) != 6 ||
        mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59)
        return false;
    std::memset(&out, 0, sizeof(out));
    out.year = static_cast<U16>(y);
    out.month = static_cast<U8>(mo);
    out.day = static_cast<U8>(d);
    out.hour = static_cast<U8>(h);
    out.min = static_cast<U8>(mi);
    out.sec = static_cast<U8>(sec);
    return true;
}

// ---- Scenario members ----

void checkSnapdump(const Json& sd, const std::string& where) {
    if (!sd.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(sd,
                   {"saveCount", "maxSaveCount", "currentCount", "delayOcr", "readOnly",
                    "saveCountFixed", "prebootTraceOff", "dumps", "onDemandSize", "delayOcrMin",
                    "delayOcrMax"},
                   where);
    // These values end up in one-byte fields of the wire records, hence the limit of 255.
    checkUnsigned(sd, "delayOcrMin", kU8, where);
    checkUnsigned(sd, "delayOcrMax", kU8, where);
    checkUnsigned(sd, "onDemandSize", kMaxDumpBytes, where);
    for (const char* k : {"saveCount", "maxSaveCount", "currentCount", "delayOcr"})
        checkUnsigned(sd, k, kU8, where);
    for (const char* k : {"readOnly", "saveCountFixed", "prebootTraceOff"})
        checkBool(sd, k, where);
    if (num(sd, "saveCount") > num(sd, "maxSaveCount", kU8))
        throw ScenarioError(where + ".saveCount: above maxSaveCount");
    checkArray(sd, "dumps", kMaxDumps, where);
    const Json& dumps = member(sd, "dumps");
    std::vector<U64> ids;
    // A missing "dumps" member is not an array, so the loop is skipped and ids stays empty.
    for (size_t i = 0; dumps.is_array() && i < dumps.size(); ++i) {
        const std::string at = where + ".dumps[" + std::to_string(i) + "]";
        const Json& d = dumps[i];
        if (!d.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(d, {"id", "time", "trigger", "format", "data", "size"}, at);
        // snapdumpGet finds a dump by its id, so an entry without one could not be asked for by
        // number.
        if (member(d, "id").is_null())
            throw ScenarioError(at + ".id: missing");
        checkUnsigned(d, "id", kU8, at);
        // Ids must be unique because a chunk request names its dump by id alone.
        if (std::find(ids.begin(), ids.end(), num(d, "id")) != ids.end())
            throw ScenarioError(at + ".id: used twice");
        ids.push_back(num(d, "id"));
        // Scratch space: the call only tests that the text parses. snapdumpGet parses it again for
        // the record.
        KX_TIME_STAMP ts;
        if (!member(d, "time").is_null() && !parseTime(text(d, "time"), ts))
            throw ScenarioError(at + ".time: not YYYY-MM-DD hh:mm:ss");
        if (!member(d, "trigger").is_null() && indexOf(text(d, "trigger"), kTriggers, 3) < 0)
            throw ScenarioError(at + ".trigger: not unspecified, firmware or onDemand");
        if (!member(d, "format").is_null() && indexOf(text(d, "format"), kFormats, 2) < 0)
            throw ScenarioError(at + ".format: not zipped or text");
        std::vector<U8> bytes;
        const Json& data = member(d, "data");
        // unhex is the test here and its output is dropped; dumpBytes later decodes the same text
        // without looking at the result.
        if (!data.is_null() && (!data.is_string() || !unhex(data.get_ref<const std::string&>(), bytes)))
            throw ScenarioError(at + ".data: not a hex text");
        checkUnsigned(d, "size", kMaxDumpBytes, at);
        // dumpBytes takes the length from the data when there is some, so a size beside it could
        // contradict it.
        if (!data.is_null() && !member(d, "size").is_null())
            throw ScenarioError(at + ": data and size both given");
    }
}

void checkFirmwareDebug(const Json& list, const std::string& where) {
    if (!list.is_array())
        throw ScenarioError(where + ": not an array");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const Json& e = list[i];
        if (!e.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(e, {"index", "option", "args"}, at);
        checkUnsigned(e, "index", kU16, at);
        checkUnsigned(e, "option", kU8, at);
        // Eight is the number of argument slots in the debug record that setDebugAttributes takes.
        checkArray(e, "args", 8, at);
        const Json& args = member(e, "args");
        for (size_t j = 0; args.is_array() && j < args.size(); ++j) {
            U64 v = 0;
            if (!parseUnsigned(args[j], v))
                throw ScenarioError(at + ".args[" + std::to_string(j) + "]: not a number");
        }
    }
}

// Checks the settings in force (outer) and, by calling itself once, the "defaults" inside them.
// The inner call does not know the key "defaults", so the nesting stops at one level.
void checkOobSettings(const Json& o, const std::string& where, bool outer) {
    if (!o.is_object())
        throw ScenarioError(where + ": not an object");
    if (outer)
        checkKnownKeys(o, {"mode", "maxPayloadSize", "maxPacketSize", "defaults"}, where);
    else
        checkKnownKeys(o, {"mode", "maxPayloadSize", "maxPacketSize"}, where);
    const std::string mode = text(o, "mode", "i2c");
    if (mode != "i2c" && mode != "pcie")
        throw ScenarioError(where + ".mode: not i2c or pcie");
    checkUnsigned(o, "maxPayloadSize", kMaxOobSize, where);
    checkUnsigned(o, "maxPacketSize", kMaxOobSize, where);
    if (outer && !member(o, "defaults").is_null())
        checkOobSettings(member(o, "defaults"), where + ".defaults", false);
}

void checkOob(const Json& o, const std::string& where) {
    checkOobSettings(o, where, true);
}

void checkNvmeErrors(const Json& list, const std::string& where) {
    if (!list.is_array())
        throw ScenarioError(where + ": not an array");
    // The list's total byte size travels in a 16-bit field of its head, so it is the size and not
    // the device count that is limited here.
    if (kxNvmeInitErrorListSize(list.size()) > kU16)
        throw ScenarioError(where + ": more devices than the list holds");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const Json& e = list[i];
        if (!e.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(e,
                       {"enclosure", "slot", "error", "repairPossible", "repairInProgress", "connector",
                        "repairSeconds", "repairStartedAt"},
                       at);
        checkUnsigned(e, "repairSeconds", 0xFFFFFFFF, at);
        // settleRepairs parses this text to tell how long a repair has run.
        checkFirmwareTime(e, "repairStartedAt", at);
        checkUnsigned(e, "enclosure", kU16, at);
        checkUnsigned(e, "slot", kU16, at);
        checkUnsigned(e, "error", kU8, at);
        checkUnsigned(e, "connector", kU8, at);
        checkBool(e, "repairPossible", at);
        checkBool(e, "repairInProgress", at);
    }
}

// Exists for its constructor, which pairs the member name with its checker. The name must match
// the one the handlers pass to member.
static ControllerMember snapdumpMember{"snapdump", checkSnapdump};

// The OCR delay range the firmware reports (with adapterOperations6 bit 24).
void fillDelayOcrRange(const Json& ctrl, KX_CTRL_INFO& info) {
    // snapdumpSetProperties reads this range back from the controller information and refuses a
    // delay outside it.
    const Json& sd = member(ctrl, "snapdump");
    info.minReqTimeForSD = static_cast<U8>(num(sd, "delayOcrMin"));
    info.maxReqTimeForSD = static_cast<U8>(num(sd, "delayOcrMax"));
}
static CtrlInfoFiller delayOcrRangeFiller{fillDelayOcrRange};
static ControllerMember firmwareDebugMember{"firmwareDebug", checkFirmwareDebug};
static ControllerMember oobMember{"outOfBand", checkOob};
static ControllerMember nvmeErrorsMember{"nvmeInitErrors", checkNvmeErrors};

// A faulty firmware's list head: a count past the devices the list carries.
void checkNvmeErrorCount(const Json& count, const std::string& where) {
    U64 v = 0;
    if (!parseUnsigned(count, v) || v > kU16)
        throw ScenarioError(where + ": not a number 0-65535");
}
static ControllerMember nvmeErrorCountMember{"nvmeInitErrorCount", checkNvmeErrorCount};

// True when the mailbox bytes from `first` to the end are zero. Handlers pass the number of
// leading bytes they interpret, so that a stray value in the rest is refused rather than ignored.
bool mailboxFrom(const QJ_DCMD_INPUT_T& in, size_t first) {
    for (size_t i = first; i < sizeof(in.mbox.b); ++i) {
        if (in.mbox.b[i] != 0)
            return false;
    }
    return true;
}

// ---- Snapdumps ----

KX_SNAPDUMP_PROPERTIES snapdumpProperties(const Json& sd) {
    KX_SNAPDUMP_PROPERTIES p;
    // Zeroing matters beyond the wire: snapdumpSetProperties compares whole records with memcmp,
    // so reserved bits and bytes must have a known value.
    std::memset(&p, 0, sizeof(p));
    p.offloadNum = static_cast<U8>(num(sd, "saveCount"));
    p.maxNumSupported = static_cast<U8>(num(sd, "maxSaveCount", 4));
    // Falls back to the maximum set on the line before, so the two assignments must keep their
    // order.
    p.curNumSupported = static_cast<U8>(num(sd, "currentCount", p.maxNumSupported));
    p.triggerMinNumSecBeforeOcr = static_cast<U8>(num(sd, "delayOcr"));
    p.flags.isReadOnly = flag(sd, "readOnly") ? 1 : 0;
    p.flags.disableOffloadNum = flag(sd, "saveCountFixed") ? 1 : 0;
    p.flags.disablePtb = flag(sd, "prebootTraceOff") ? 1 : 0;
    return p;
}

// Yields the content of a dump, decoded from its hex data or generated from its size. The same
// entry gives the same bytes on each call, which lets a caller fetch a dump in separate chunks.
std::vector<U8> dumpBytes(const Json& d) {
    std::vector<U8> bytes;
    const Json& data = member(d, "data");
    if (data.is_string()) {
        unhex(data.get_ref<const std::string&>(), bytes);
        return bytes;
    }
    // A dump given by its size reads as a fixed pattern of its id.
    bytes.resize(num(d, "size"));
    const U64 id = num(d, "id");
    // Kept to the low byte: id 1 gives 1, 32, 63 and so on, so dumps with different ids differ
    // from their first byte.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<U8>(i * 31 + id);
    return bytes;
}

// Gate for the property and read commands. Without the capability bit they answer as an opcode the
// firmware does not know.
bool snapdumpSupported(const Session& s, const Json& ctrl) {
    return identity(s, ctrl).adapterOperationExt.adapterOperations5.supportSnapDump != 0;
}

U32 snapdumpGetProperties(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in,
                          U8* data, bool reads) {
    if (!snapdumpSupported(s, ctrl))
        return status::kFwInvalidDcmd;
    if (!mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    const KX_SNAPDUMP_PROPERTIES p = snapdumpProperties(member(ctrl, "snapdump"));
    return answer(c, in, data, reads, &p, sizeof(p));
}

// Only the save count, the OCR delay and the preboot trace are the host's to
// set; everything else must come back as the controller reported it.
U32 snapdumpSetProperties(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                          bool) {
    if (!snapdumpSupported(s, ctrl))
        return status::kFwInvalidDcmd;
    // The size is checked before the memcpy below reads a whole record from data.
    if (!carries(in, sizeof(KX_SNAPDUMP_PROPERTIES)) || !mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    const KX_CTRL_INFO info = identity(s, ctrl);
    const KX_SNAPDUMP_PROPERTIES now = snapdumpProperties(member(ctrl, "snapdump"));
    KX_SNAPDUMP_PROPERTIES next;
    std::memcpy(&next, data, sizeof(next));
    // Takes the caller's record and puts the current values back into the three settable fields. A
    // difference that remains lies in a field the host may not change, reserved ones included.
    KX_SNAPDUMP_PROPERTIES fixed = next;
    fixed.offloadNum = now.offloadNum;
    fixed.triggerMinNumSecBeforeOcr = now.triggerMinNumSecBeforeOcr;
    fixed.flags.disablePtb = now.flags.disablePtb;
    if (std::memcmp(&fixed, &now, sizeof(now)) != 0)
        return status::kFwInvalidParameter;
    // Comes before the read-only test, so writing back unchanged properties succeeds even on a
    // read-only controller, and s.dirty stays unset.
    if (std::memcmp(&next, &now, sizeof(now)) == 0)
        return status::kOk;
    if (now.flags.isReadOnly)
        return OXU_STAT_WRONG_STATE;
    // The save count may be 0 up to the maximum. Where it is fixed, the other fields can still
    // change as long as the count comes back as it was.
    if (next.offloadNum > now.maxNumSupported ||
        (now.flags.disableOffloadNum && next.offloadNum != now.offloadNum))
        return status::kFwInvalidParameter;
    // Only a change of the preboot trace setting needs the toggle capability; sending the current
    // value does not.
    if (next.flags.disablePtb != now.flags.disablePtb &&
        !info.adapterOperationExt.adapterOperations6.SnapDumpPTBToggleSupport)
        return status::kFwInvalidParameter;
    // A maximum of 0 means no range is enforced. With a range of 10 to 60, delays of 10 and 60
    // pass and 9 and 61 are refused.
    if (info.adapterOperationExt.adapterOperations6.supportReportDelayOcrRange &&
        info.maxReqTimeForSD != 0 &&
        (next.triggerMinNumSecBeforeOcr < info.minReqTimeForSD ||
         next.triggerMinNumSecBeforeOcr > info.maxReqTimeForSD))
        return status::kFwInvalidParameter;
    // Reached after the last refusal, so a rejected request leaves the document alone. A
    // controller without a snapdump member gets one here.
    Json& sd = controllerDoc(s, ctrl)["snapdump"];
    if (!sd.is_object())
        sd = Json::object();
    sd["saveCount"] = next.offloadNum;
    sd["delayOcr"] = next.triggerMinNumSecBeforeOcr;
    sd["prebootTraceOff"] = next.flags.disablePtb != 0;
    s.dirty = true;
    return status::kOk;
}

// Mailbox byte 0 = 1: the list of stored snapdumps; 2: a chunk of snapdump
// byte 1 from the offset in word 1, as much as the caller's room allows.
U32 snapdumpGet(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    if (!snapdumpSupported(s, ctrl))
        return status::kFwInvalidDcmd;
    const Json& dumps = member(member(ctrl, "snapdump"), "dumps");
    const size_t count = dumps.is_array() ? dumps.size() : 0;
    if (in.mbox.b[0] == KX_SNAPDUMP_GET_HEADER) {
        if (!mailboxFrom(in, 1))
            return status::kFwInvalidParameter;
        // Sized from the head plus one header per dump, so an empty store answers with the bare
        // head and a count of 0.
        std::vector<U8> bytes(offsetof(KX_SNAPDUMP_INFO, snapInfo) + count * sizeof(KX_SNAPDUMP_HDR), 0);
        bytes[0] = static_cast<U8>(count);
        for (size_t i = 0; i < count; ++i) {
            const Json& d = dumps[i];
            KX_SNAPDUMP_HDR h;
            std::memset(&h, 0, sizeof(h));
            h.snapDumpNum = static_cast<U8>(num(d, "id"));
            parseTime(text(d, "time", "2024-03-18 00:00:00"), h.snapDumpTime);
            // An unknown word would give -1, which the cast would turn into 255; max makes it
            // entry 0 instead.
            h.snapDumpTriggerType = static_cast<U8>(std::max(0, indexOf(text(d, "trigger", "firmware"), kTriggers, 3)));
            h.snapDumpDataFormat = static_cast<U8>(std::max(0, indexOf(text(d, "format", "zipped"), kFormats, 2)));
            // The size comes from the generated content, so it agrees with what the chunk reads
            // deliver.
            h.snapDumpSizeBytes = static_cast<U32>(dumpBytes(d).size());
            std::memcpy(bytes.data() + offsetof(KX_SNAPDUMP_INFO, snapInfo) + i * sizeof(h), &h, sizeof(h));
        }
        return answer(c, in, data, reads, bytes.data(), bytes.size());
    }
    // Byte 1 holds the dump's id and word 1 the offset; the other mailbox parts must be zero. The
    // length test also keeps the subtraction of the head size below from wrapping.
    if (in.mbox.b[0] != KX_SNAPDUMP_GET_DATA || in.mbox.b[2] != 0 || in.mbox.b[3] != 0 ||
        in.mbox.w[2] != 0 || in.dataTransferLength < KX_SNAPDUMP_DATA_HEAD)
        return status::kFwInvalidParameter;
    if (count == 0)
        return kSnapdumpNotAvailable;
    const Json* dump = nullptr;
    for (const Json& d : dumps) {
        if (num(d, "id") == in.mbox.b[1])
            dump = &d;
    }
    if (!dump)
        return status::kFwInvalidParameter;
    const std::vector<U8> bytes = dumpBytes(*dump);
    const U32 offset = in.mbox.w[1];
    // An offset equal to the size is allowed and yields a chunk of 0 bytes, whereas one past it is
    // refused.
    if (offset > bytes.size())
        return status::kFwInvalidParameter;
    // The caller's buffer is also input: its byte count field says how much is wanted.
    U32 asked = 0;
    std::memcpy(&asked, data + offsetof(KX_SNAPDUMP_DATA, actualByteCount), sizeof(asked));
    const U32 room = std::min<U32>(asked, in.dataTransferLength - KX_SNAPDUMP_DATA_HEAD);
    // Cuts the chunk at the dump's end. With 98304 bytes stored, offset 98000, 4096 asked and room
    // for them, n is 304. The bound check on offset above keeps this subtraction from wrapping.
    const U32 n = std::min<U32>(room, static_cast<U32>(bytes.size() - offset));
    std::vector<U8> chunk(KX_SNAPDUMP_DATA_HEAD + n, 0);
    // Dump id, offset and the byte count really delivered, in the order the chunk's head carries
    // them.
    const U32 head[3] = {in.mbox.b[1], offset, n};
    std::memcpy(chunk.data(), head, sizeof(head));
    std::copy(bytes.begin() + offset, bytes.begin() + offset + n, chunk.begin() + KX_SNAPDUMP_DATA_HEAD);
    return answer(c, in, data, reads, chunk.data(), chunk.size());
}

// The controller's on/off property, distinct from the capability bits: a capable controller with
// it off answers kSnapdumpNotEnabled.
bool snapdumpEnabled(const Json& ctrl) {
    return flag(member(member(ctrl, "properties"), "OnOffProperties2"), "enableSnapDump");
}

// A capture taken now: the next free id after the highest stored, the
// controller's clock, and bytes that follow from its id like every dump
// given by its size. The store holds `currentCount` dumps; a full store
// must be cleared first.
U32 snapdumpOnDemand(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    // Taking a capture needs two capability bits, snapdumps as such and the on-demand kind.
    const KX_CTRL_INFO info = identity(s, ctrl);
    if (!info.adapterOperationExt.adapterOperations5.supportSnapDump ||
        !info.adapterOperationExt.adapterOperations5.supportOnDemandSnapDump)
        return status::kFwInvalidDcmd;
    if (!mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    if (!snapdumpEnabled(ctrl))
        return kSnapdumpNotEnabled;
    Json& sd = controllerDoc(s, ctrl)["snapdump"];
    if (!sd.is_object())
        sd = Json::object();
    if (!sd["dumps"].is_array())
        sd["dumps"] = Json::array();
    Json& dumps = sd["dumps"];
    // currentCount rules, then maxSaveCount, then 4, and 16 caps the result. With maxSaveCount 4
    // and two dumps stored, two more captures fit.
    const U64 room = std::min<U64>(kMaxDumps, num(sd, "currentCount", num(sd, "maxSaveCount", 4)));
    if (dumps.size() >= room)
        return kSnapdumpClearRequired;
    U64 highest = 0;
    for (const Json& d : dumps)
        highest = std::max(highest, num(d, "id"));
    // Wraps within one byte: after a highest id of 255 the search starts at 0.
    U64 id = (highest + 1) & kU8;
    auto used = [&dumps](U64 v) {
        return std::any_of(dumps.begin(), dumps.end(), [v](const Json& d) { return num(d, "id") == v; });
    };
    // Ends because fewer than 16 dumps are stored at this point while there are 256 ids. It has
    // work to do after a wrap, when low ids may still be taken.
    while (used(id))
        id = (id + 1) & kU8;
    // Stores a size and no data, so dumpBytes generates the content when it is read.
    dumps.push_back({{"id", id},
                     {"time", firmwareTimeText(firmwareNowSeconds())},
                     {"trigger", "onDemand"},
                     {"size", num(sd, "onDemandSize", kOnDemandSize)}});
    s.dirty = true;
    return status::kOk;
}

// Drops the stored dumps and keeps the other snapdump settings. It does not ask for
// snapdumpEnabled, so a store can be emptied after the feature is turned off.
U32 snapdumpClear(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const KX_CTRL_INFO info = identity(s, ctrl);
    if (!info.adapterOperationExt.adapterOperations5.supportSnapDump ||
        !info.adapterOperationExt.adapterOperations5.supportClearSnapDump)
        return status::kFwInvalidDcmd;
    if (!mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    Json& sd = controllerDoc(s, ctrl)["snapdump"];
    if (!sd.is_object())
        sd = Json::object();
    sd["dumps"] = Json::array();
    s.dirty = true;
    return status::kOk;
}

// ---- Firmware debug attributes ----

U32 setDebugAttributes(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                       bool) {
    if (!carries(in, sizeof(KX_DEBUG_INPUTS)) || !mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    KX_DEBUG_INPUTS d;
    std::memcpy(&d, data, sizeof(d));
    // The record may state its own size or leave it 0. Between 1 and 8 arguments are required, and
    // reserved bytes must be zero.
    if ((d.size != 0 && d.size != sizeof(d)) || d.argCount == 0 || d.argCount > 8 ||
        std::any_of(std::begin(d.reserved), std::end(d.reserved), [](U8 b) { return b != 0; }))
        return status::kFwInvalidParameter;
    // Slots past argCount must be empty: with two arguments, debugArgs[2] to debugArgs[7] have to
    // be 0.
    for (size_t i = d.argCount; i < 8; ++i) {
        if (d.debugArgs[i] != 0)
            return status::kFwInvalidParameter;
    }
    Json entry = {{"index", d.debugVar}, {"option", d.debugOpcode}, {"args", Json::array()}};
    for (size_t i = 0; i < d.argCount; ++i)
        entry["args"].push_back(std::to_string(d.debugArgs[i]));
    Json& list = controllerDoc(s, ctrl)["firmwareDebug"];
    if (!list.is_array())
        list = Json::array();
    // An index keeps one setting, so sending the same index again overwrites the entry instead of
    // adding another.
    bool replaced = false;
    for (Json& e : list) {
        if (num(e, "index") == d.debugVar) {
            e = entry;
            replaced = true;
        }
    }
    if (!replaced)
        list.push_back(entry);
    s.dirty = true;
    return status::kOk;
}

// ---- Out-of-band management ----

OXU_OOB_METHOD_INFO oobInfo(const Json& o) {
    OXU_OOB_METHOD_INFO info;
    std::memset(&info, 0, sizeof(info));
    // Anything but "pcie" reads as I2C, which is also the mode of a controller that states none.
    info.OOBCommunicationMode = text(o, "mode", "i2c") == "pcie" ? OXU_OOB_MODE_PCIE : OXU_OOB_MODE_I2C;
    info.OOBMaxPayloadSize = static_cast<U16>(num(o, "maxPayloadSize", 32));
    info.OOBMaxPacketSize = static_cast<U16>(num(o, "maxPacketSize", 64));
    return info;
}

// Mailbox byte 0 = 0: the settings in force; 1: the controller's defaults.
U32 oobGet(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    if (in.mbox.b[0] > 1 || !mailboxFrom(in, 1))
        return status::kFwInvalidParameter;
    const Json& o = member(ctrl, "outOfBand");
    // Both requests share one record layout; a missing "defaults" member falls back to the values
    // in oobInfo.
    const OXU_OOB_METHOD_INFO info = oobInfo(in.mbox.b[0] == 1 ? member(o, "defaults") : o);
    return answer(c, in, data, reads, &info, sizeof(info));
}

U32 oobSet(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (!carries(in, sizeof(OXU_OOB_METHOD_INFO)) || !mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    OXU_OOB_METHOD_INFO info;
    std::memcpy(&info, data, sizeof(info));
    // Both sizes must lie between 1 and 4096. The tests come before the document is opened, so a
    // bad record changes nothing.
    if ((info.OOBCommunicationMode != OXU_OOB_MODE_I2C &&
         info.OOBCommunicationMode != OXU_OOB_MODE_PCIE) ||
        info.OOBMaxPayloadSize == 0 || info.OOBMaxPayloadSize > kMaxOobSize ||
        info.OOBMaxPacketSize == 0 || info.OOBMaxPacketSize > kMaxOobSize ||
        std::any_of(std::begin(info.reserved), std::end(info.reserved), [](U8 b) { return b != 0; }))
        return status::kFwInvalidParameter;
    Json& o = controllerDoc(s, ctrl)["outOfBand"];
    if (!o.is_object())
        o = Json::object();
    // Writes the three settings one by one, which leaves the "defaults" member beside them as it
    // was.
    o["mode"] = info.OOBCommunicationMode == OXU_OOB_MODE_PCIE ? "pcie" : "i2c";
    o["maxPayloadSize"] = info.OOBMaxPayloadSize;
    o["maxPacketSize"] = info.OOBMaxPacketSize;
    s.dirty = true;
    return status::kOk;
}

// ---- NVMe devices that failed initialisation ----

// A repair that has run its "repairSeconds" (from "repairStartedAt") has
// brought its device up: the device leaves the list. A repair without a
// start time runs until it is stopped.
void settleRepairs(Session& s, const Json& ctrl) {
    const Json& listed = member(ctrl, "nvmeInitErrors");
    if (!listed.is_array())
        return;
    const U32 now = firmwareNowSeconds();
    // Needs a running repair with a readable start time. A start later than now counts as not
    // finished, which also keeps the unsigned subtraction from wrapping. With 600 seconds and a
    // start at 1000, the repair is done from 1600 on.
    auto repaired = [now](const Json& e) {
        U32 started = 0;
        if (!flag(e, "repairInProgress") || !e.contains("repairStartedAt") ||
            !parseFirmwareTime(text(e, "repairStartedAt"), started) || now < started)
            return false;
        return now - started >= num(e, "repairSeconds", kRepairSeconds);
    };
    // Tested on the const view first, so the document is opened for writing only when a device
    // really leaves the list.
    if (std::none_of(listed.begin(), listed.end(), repaired))
        return;
    Json& list = controllerDoc(s, ctrl)["nvmeInitErrors"];
    // The remaining devices are gathered in a new array, as erasing while iterating would
    // invalidate the loop's position.
    Json kept = Json::array();
    for (const Json& e : list) {
        if (!repaired(e))
            kept.push_back(e);
    }
    list = kept;
    s.dirty = true;
}

U32 nvmeErrorList(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                  bool reads) {
    if (!mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    // Repairs end only when a command looks at them, as no timer runs here. The list must be
    // fetched after this call, which may replace it.
    settleRepairs(s, ctrl);
    const Json& list = member(ctrl, "nvmeInitErrors");
    const size_t count = list.is_array() ? list.size() : 0;
    std::vector<U8> bytes(kxNvmeInitErrorListSize(count), 0);
    // The scenario may claim a count that differs from the devices carried; the byte size in the
    // head still follows the real number.
    const U64 claimed = num(ctrl, "nvmeInitErrorCount", count);
    const U16 head[2] = {static_cast<U16>(bytes.size()), static_cast<U16>(claimed)};
    std::memcpy(bytes.data(), head, sizeof(head));
    for (size_t i = 0; i < count; ++i) {
        const Json& e = list[i];
        KX_PCIE_NVME_INIT_ERROR_DEVICE d;
        std::memset(&d, 0, sizeof(d));
        d.enclId = static_cast<U16>(num(e, "enclosure", 0xFFFF));
        d.slotId = static_cast<U16>(num(e, "slot"));
        d.flags.repairInProg = flag(e, "repairInProgress") ? 1 : 0;
        d.flags.isRepairPossible = flag(e, "repairPossible") ? 1 : 0;
        d.errorCode = static_cast<U8>(num(e, "error"));
        d.connectorIndex = static_cast<U8>(num(e, "connector"));
        // The size of a list with i devices is also the offset of device i, counted from 0.
        std::memcpy(bytes.data() + kxNvmeInitErrorListSize(i), &d, sizeof(d));
    }
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

// Mailbox byte 0: 1 start, 2 show, 3 stop the repair of the device the record
// names; a started repair runs for the device's "repairSeconds".
U32 nvmeRepair(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (!identity(s, ctrl).adapterOperationExt.adapterOperations5.supportNVMeRepair)
        return status::kFwInvalidDcmd;
    const U8 op = in.mbox.b[0];
    if (!carries(in, sizeof(KX_PCIE_NVME_REPAIR)) || !mailboxFrom(in, 1) ||
        op < KX_PCIE_NVME_REPAIR_START || op > KX_PCIE_NVME_REPAIR_STOP)
        return status::kFwInvalidParameter;
    KX_PCIE_NVME_REPAIR req;
    std::memcpy(&req, data, sizeof(req));
    if (std::any_of(std::begin(req.reserved), std::end(req.reserved), [](U8 b) { return b != 0; }))
        return status::kFwInvalidParameter;
    // Settled before the lookup, so a device whose repair has run out is gone and even "show"
    // answers kFwDeviceNotFound for it.
    settleRepairs(s, ctrl);
    Json* entry = nullptr;
    Json& list = controllerDoc(s, ctrl)["nvmeInitErrors"];
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        if (num(list[i], "enclosure", 0xFFFF) == req.enclId && num(list[i], "slot") == req.slotId)
            entry = &list[i];
    }
    if (!entry)
        return status::kFwDeviceNotFound;
    const bool running = flag(*entry, "repairInProgress");
    switch (op) {
        case KX_PCIE_NVME_REPAIR_START:
            if (running)
                return kRepairInProgress;
            // The running test comes first, so a second start reports the repair in progress
            // whatever repairPossible says.
            if (!flag(*entry, "repairPossible"))
                return OXU_STAT_WRONG_STATE;
            (*entry)["repairInProgress"] = true;
            (*entry)["repairStartedAt"] = firmwareTimeText(firmwareNowSeconds());
            s.dirty = true;
            return status::kOk;
        // The status itself is the answer; no data is written back.
        case KX_PCIE_NVME_REPAIR_SHOW:
            return running ? kRepairInProgress : kRepairNotInProgress;
        // The range check on op leaves only "stop" for this branch.
        default:
            if (!running)
                return kRepairNotInProgress;
            (*entry)["repairInProgress"] = false;
            // Without the start time gone, the entry would keep the time of a repair that no
            // longer runs. The device stays listed and can be started again.
            entry->erase("repairStartedAt");
            s.dirty = true;
            return status::kOk;
    }
}

// Ties the opcodes to their handlers as the static object is constructed. A handler missing here
// would not be reached through the registry.
static DcmdRegistration registration{
    {KX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, snapdumpGetProperties},
    {KX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES, snapdumpSetProperties},
    {KX_DCMD_CTRL_SNAPDUMP_GET, snapdumpGet},
    {KX_DCMD_CTRL_SNAPDUMP_CLEAR, snapdumpClear},
    {KX_DCMD_CTRL_SNAPDUMP_ONDEMAND, snapdumpOnDemand},
    {KX_DCMD_CTRL_SET_DEBUG_ATTRIBUTES, setDebugAttributes},
    {KX_DCMD_OOB_METHOD_GET, oobGet},
    {KX_DCMD_OOB_METHOD_SET, oobSet},
    {KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST, nvmeErrorList},
    {KX_DCMD_PCIE_NVME_REPAIR, nvmeRepair},
};

// The larger board keeps two snapdumps, talks PCIe to its management agent,
// and has one NVMe device behind it that failed to initialise.
static DefaultCapabilityBits snapdumpBits{0, "adapterOperations5", 1ULL << 8 | 1ULL << 29};
static DefaultCapabilityBits ptbToggleBit{0, "adapterOperations6", 1ULL << 0};
// No currentCount is given, so it follows maxSaveCount: two on-demand captures, ids 3 and 4, fit
// beside the stored ones before a clear is required. Enclosure 65535 is the same 0xFFFF the
// handlers use for a device without an enclosure.
static DefaultControllerPatch snapdumpPatch{0, R"JSON({
  "snapdump": {
    "saveCount": 2, "maxSaveCount": 4, "delayOcr": 30,
    "dumps": [
      { "id": 1, "time": "2024-03-11 02:14:09", "trigger": "firmware", "size": 98304 },
      { "id": 2, "time": "2024-03-17 18:40:51", "trigger": "onDemand", "size": 40960 }
    ]
  },
  "outOfBand": {
    "mode": "pcie", "maxPayloadSize": 64, "maxPacketSize": 128,
    "defaults": { "mode": "i2c", "maxPayloadSize": 32, "maxPacketSize": 64 }
  },
  "nvmeInitErrors": [
    { "enclosure": 65535, "slot": 4, "error": 1, "repairPossible": true, "connector": 1 }
  ]
})JSON"};

}  // namespace

}  // namespace corbelixsim
