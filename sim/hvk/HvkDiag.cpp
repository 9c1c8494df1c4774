// The stand-in driver's diagnostic buffers and trigger lists. A buffer is
// posted to the firmware by a registration (callback 30), written by it
// while active, frozen by a release (32: by the user; or by a trigger that
// fires) and freed by an unregistration (31); query (33), additional query
// (35) and read (34) look at it. Trigger lists (28) are kept per adapter,
// at most 20 entries a kind. Each adapter's state is its `diag` member; the
// buffer's bytes are never kept or written to the transcript, they are made
// from its unique id and generation (HvkDiagContents.h).
#include "sim/hvk/HvkDiag.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "libmods/DataPro/KxDrvDiag.h"
#include "libmods/DataPro/KxMpiPages.h"

namespace hvksim {

namespace {

// A request's bufferType indexes both arrays below, so their order is fixed. The names are also
// the keys under "buffers", and checkDiag lists them again.
constexpr int kTypes = 3;
const char* const kTypeNames[kTypes] = {"trace", "snapshot", "extended"};
// IOCCapabilities bit of each buffer type.
constexpr uint32_t kTypeCapability[kTypes] = {0x08, 0x10, 0x20};
// The largest buffer the driver posts unless the adapter says otherwise.
constexpr uint64_t kDefaultMaxBufferSize = 16u << 20;
// Byte 13 of the driver parameters: bit 1, the additional query.
constexpr uint64_t kDriverExtQuery = 0x02;

// Trigger types and actions.
constexpr uint32_t kTriggerMaster = 1, kTriggerEvent = 2, kTriggerSense = 3, kTriggerMpi = 4;
constexpr uint32_t kActionSet = 0, kActionGet = 1, kActionClear = 2;
// Master trigger bits the stand-in raises: an adapter reset, a device
// removal (a SAS or PCIe topology change).
constexpr uint32_t kMasterReset = 0x2, kMasterDeviceRemoval = 0x8;
constexpr uint16_t kEventSasTopology = 0x1C, kEventPcieTopology = 0x32;
// The one event whose log-entry qualifier a trigger compares.
constexpr uint16_t kEventLogEntryAdded = 0x21;

// Trigger data bytes of each type (after NumEntries for the lists).
constexpr size_t kListHead = 4;
// An event entry is two 16-bit values, a sense entry three bytes and an unused one, an mpi entry a
// 16-bit status, two unused bytes and a 32-bit log info.
constexpr size_t kEventEntry = 4, kSenseEntry = 4, kMpiEntry = 8;

// These accessors copy with memcpy because fields in a caller's buffer need not be aligned for
// their type. The byte order is the host's.
uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

const char* requestName(uint64_t callbackId) {
    switch (callbackId) {
        case KX_DRV_CB_DIAG_REGISTER:
            return "register";
        case KX_DRV_CB_DIAG_UNREGISTER:
            return "unregister";
        case KX_DRV_CB_DIAG_RELEASE:
            return "release";
        case KX_DRV_CB_DIAG_QUERY:
            return "query";
        case KX_DRV_CB_DIAG_READ:
            return "read";
        case KX_DRV_CB_DIAG_EXT_QUERY:
            return "additionalQuery";
        // Any other id counts as a trigger request. requestSize and the switch in diagCallback
        // fall back the same way, so a new callback has to be added to all three.
        default:
            return "trigger";
    }
}

// The buffer length each callback takes: the 12-byte head and the payload
// (a trigger's head is part of its record).
uint64_t requestSize(uint64_t callbackId) {
    switch (callbackId) {
        case KX_DRV_CB_DIAG_REGISTER:
            return KX_DRV_DIAG_HEAD + sizeof(KX_DRV_DIAG_REGISTER);
        case KX_DRV_CB_DIAG_UNREGISTER:
        case KX_DRV_CB_DIAG_RELEASE:
            return KX_DRV_DIAG_HEAD + sizeof(KX_DRV_DIAG_BUFFER_ID);
        case KX_DRV_CB_DIAG_QUERY:
            return KX_DRV_DIAG_HEAD + sizeof(KX_DRV_DIAG_QUERY);
        case KX_DRV_CB_DIAG_READ:
            return KX_DRV_DIAG_HEAD + sizeof(KX_DRV_DIAG_READ);
        case KX_DRV_CB_DIAG_EXT_QUERY:
            return KX_DRV_DIAG_HEAD + sizeof(KX_DRV_DIAG_EXT_QUERY);
        default:
            return sizeof(KX_DRV_DIAG_TRIGGER);
    }
}

const char* listName(uint32_t triggerType) {
    switch (triggerType) {
        case kTriggerEvent:
            return "event";
        case kTriggerSense:
            return "scsi";
        case kTriggerMpi:
            return "mpi";
    }
    // The master trigger has no list; answerTrigger supplies its name itself.
    return "";
}

size_t entrySize(uint32_t triggerType) {
    return triggerType == kTriggerMpi ? kMpiEntry : triggerType == kTriggerEvent ? kEventEntry : kSenseEntry;
}

// --- the adapter's `diag` member ---

const Json& diagOf(const Json& adapter) { return member(adapter, "diag"); }
// The member as it stands, through a non-const adapter too.
const Json& diagView(const Json& adapter) { return member(adapter, "diag"); }

// This overload creates the member when it is missing, and overload resolution picks it for any
// non-const adapter. Code that only reads through a Json& uses diagView, so that looking does not
// add an empty "diag".
Json& diagOf(Json& adapter) {
    if (!adapter.contains("diag") || !adapter["diag"].is_object())
        adapter["diag"] = Json::object();
    return adapter["diag"];
}

bool dynamicAllocation(const Json& adapter) { return flag(diagOf(adapter), "dynamicAllocation", true); }

// type indexes kTypeNames unchecked, so callers pass it through typeServed first.
const Json* bufferOfType(const Json& adapter, int type) {
    const Json& buffers = member(diagOf(adapter), "buffers");
    return buffers.is_object() ? simcommon::findMember(buffers, kTypeNames[type]) : nullptr;
}

uint32_t idOf(const Json& buffer) { return static_cast<uint32_t>(num(buffer, "uniqueId")); }
// A buffer with no state counts as active, the same default that checkDiag applies.
bool isActive(const Json& buffer) { return text(buffer, "state", "active") == "active"; }

// The registered buffer with that unique id, and its type; null when none.
Json* bufferById(Json& adapter, uint32_t uniqueId, int* type) {
    // A lookup adds nothing to the adapter.
    if (!adapter.contains("diag") || !adapter["diag"].is_object() || !adapter["diag"].contains("buffers"))
        return nullptr;
    Json& diag = adapter["diag"];
    // There is at most one buffer of each type, so three lookups cover them all. The pointer
    // returned leads into the adapter and is dead once that entry is erased.
    for (int t = 0; t < kTypes; ++t) {
        Json* b = simcommon::findMember(diag["buffers"], kTypeNames[t]);
        if (b && idOf(*b) == uniqueId) {
            if (type)
                *type = t;
            return b;
        }
    }
    return nullptr;
}

bool typeServed(const Json& adapter, uint32_t type) {
    // The range test has to come first, as it guards the array index. A type in range is still
    // refused when the adapter's capabilities lack its bit.
    return type < kTypes && (iocCapabilitiesOf(adapter) & kTypeCapability[type]) != 0;
}

// A released buffer still has valid data and loses just the firmware access flag. With no buffer,
// only the dynamic allocation flag can be set.
uint16_t appFlagsOf(const Json& adapter, const Json* buffer) {
    uint16_t flags = dynamicAllocation(adapter) ? KX_DRV_DIAG_APP_DYNAMIC : 0;
    if (buffer) {
        flags |= KX_DRV_DIAG_APP_VALID_DATA;
        if (text(*buffer, "owner", "application") == "application")
            flags |= KX_DRV_DIAG_APP_OWNED;
        if (isActive(*buffer))
            flags |= KX_DRV_DIAG_APP_FW_ACCESS;
    }
    return flags;
}

// Freezes every buffer the firmware is writing: a trigger fired.
void releaseByTrigger(Session& s, Json& adapter, uint32_t triggerType, uint32_t info0, uint32_t info1) {
    // The hooks below call this only after finding an active buffer, so "diag" exists and nothing
    // is created here.
    Json& diag = diagOf(adapter);
    if (!diag.contains("buffers"))
        return;
    for (auto& entry : diag["buffers"].items()) {
        Json& b = entry.value();
        // A buffer frozen earlier keeps the condition and trigger recorded then; a later trigger
        // does not overwrite them.
        if (!isActive(b))
            continue;
        b["state"] = "released";
        b["releasedCondition"] = KX_DRV_DIAG_RELEASED | KX_DRV_DIAG_RELEASED_BY_TRIGGER;
        b["triggerType"] = triggerType;
        b["triggerInfo"] = Json::array({info0, info1});
        s.unsaved = true;
    }
}

// Whether a buffer is active: the trigger hooks run on every reply, and
// most adapters have none.
bool anyActive(const Json& adapter) {
    // The adapter is const here, so this is the diagOf that creates nothing.
    const Json& buffers = member(diagOf(adapter), "buffers");
    if (!buffers.is_object())
        return false;
    for (const auto& entry : buffers.items())
        if (isActive(entry.value()))
            return true;
    return false;
}

const Json& triggerList(const Json& adapter, const char* kind) {
    return member(member(diagOf(adapter), "triggers"), kind);
}

// --- the requests ---

int answerQuery(const Json& adapter, uint8_t* payload, TranscriptLine& line) {
    // Copied out first because the answer is written over the same payload at the end. On an error
    // the payload stays as the caller sent it.
    KX_DRV_DIAG_QUERY q;
    std::memcpy(&q, payload, sizeof q);
    line["bufferType"] = q.bufferType;
    line["uniqueId"] = hex32(q.uniqueId);
    if (!typeServed(adapter, q.bufferType))
        return EINVAL;
    const Json* b = bufferOfType(adapter, q.bufferType);
    // Id 0 asks for whatever buffer the type has. If there is none, the query still succeeds and
    // returns just the type and the adapter's flags.
    if (q.uniqueId != 0 && (!b || idOf(*b) != q.uniqueId))
        return ENOENT;
    KX_DRV_DIAG_QUERY out;
    // Fields not set below go back to the caller, so they must be zero.
    std::memset(&out, 0, sizeof out);
    out.bufferType = q.bufferType;
    out.appFlags = appFlagsOf(adapter, b);
    if (b) {
        out.extendedType = static_cast<uint8_t>(num(*b, "extendedType"));
        out.diagFlags = static_cast<uint32_t>(num(*b, "diagFlags"));
        const Json& words = member(*b, "productSpecific");
        // The record has room for 23 words. Fewer stored words leave the rest zero.
        for (size_t i = 0; words.is_array() && i < words.size() && i < 23; ++i) {
            uint64_t w = 0;
            simcommon::parseUnsigned(words[i], w);
            out.productSpecific[i] = static_cast<uint32_t>(w);
        }
        out.totalBufferSize = static_cast<uint32_t>(num(*b, "size"));
        out.uniqueId = idOf(*b);
    }
    std::memcpy(payload, &out, sizeof out);
    return 0;
}

int answerRegister(Session& s, Json& adapter, const uint8_t* payload, TranscriptLine& line) {
    KX_DRV_DIAG_REGISTER r;
    std::memcpy(&r, payload, sizeof r);
    line["bufferType"] = r.bufferType;
    line["uniqueId"] = hex32(r.uniqueId);
    line["bufferSize"] = r.bufferSize;
    // The limit is 16 MiB unless "maxBufferSize" is given. It is read through diagView so that a
    // refused registration does not create "diag".
    if (!typeServed(adapter, r.bufferType) || r.uniqueId == 0 || r.bufferSize == 0 ||
        r.bufferSize % 4 != 0 || r.bufferSize > num(diagView(adapter), "maxBufferSize", kDefaultMaxBufferSize))
        return EINVAL;
    int otherType = -1;
    // The same id on the same type passes: it is either a repeat or a new registration of a
    // released buffer, and the checks below tell them apart.
    if (bufferById(adapter, r.uniqueId, &otherType) && otherType != r.bufferType)
        return EINVAL;  // the id names another type's buffer
    const Json* old = bufferOfType(adapter, r.bufferType);
    uint64_t generation = 1;
    // An active buffer is never replaced. The same id and size succeed without a change, and
    // another id or size is busy until the buffer is released or unregistered. The flags and
    // product words are not compared.
    if (old && isActive(*old)) {
        // Posted already: the same registration again changes nothing.
        return idOf(*old) == r.uniqueId && num(*old, "size") == r.bufferSize ? 0 : EBUSY;
    }
    if (old) {
        // A released buffer may be registered again, but with a different size only if the driver
        // allocates dynamically.
        if (num(*old, "size") != r.bufferSize && !dynamicAllocation(adapter))
            return EINVAL;
        // The generation feeds diagBufferBytes, so it marks the new posting as other contents: a
        // released buffer of generation 3 comes back as 4. After an unregistration nothing is left
        // to count from, and it starts at 1.
        generation = num(*old, "generation", 1) + 1;
    }
    // Built from nothing rather than edited in place, so the released condition and trigger data
    // of the previous posting do not survive.
    Json b = Json::object();
    b["uniqueId"] = hex32(r.uniqueId);
    b["size"] = r.bufferSize;
    b["extendedType"] = r.extendedType;
    b["diagFlags"] = r.diagnosticFlags;
    Json words = Json::array();
    for (uint32_t w : r.productSpecific)
        words.push_back(w);
    b["productSpecific"] = std::move(words);
    b["owner"] = "application";
    b["state"] = "active";
    b["generation"] = generation;
    Json& diag = diagOf(adapter);
    if (!diag.contains("buffers"))
        diag["buffers"] = Json::object();
    // This overwrites the entry that old points to, so everything needed from old has to be taken
    // before here.
    diag["buffers"][kTypeNames[r.bufferType]] = std::move(b);
    s.unsaved = true;
    return 0;
}

int answerRead(Json& adapter, const uint8_t* payload, const std::optional<FaultEffect>& fault,
               TranscriptLine& line) {
    KX_DRV_DIAG_READ r;
    std::memcpy(&r, payload, sizeof r);
    line["uniqueId"] = hex32(r.uniqueId);
    line["offset"] = r.startingOffset;
    line["length"] = r.length;
    // The state is not tested: a buffer can be read while active as well as after its release.
    const Json* b = bufferById(adapter, r.uniqueId, nullptr);
    if (!b)
        return ENOENT;
    const uint64_t size = num(*b, "size");
    // The sum is made in 64 bits. In 32 bits, offset 0xFFFFFFFC plus length 8 would wrap to 4 and
    // pass as inside the buffer.
    if (r.length == 0 || r.length > KX_DRV_DIAG_READ_PIECE ||
        static_cast<uint64_t>(r.startingOffset) + r.length > size)
        return EINVAL;
    // The data goes to this address in the caller's memory, not into the request, and the caller
    // must have r.length bytes there.
    if (r.stagingAddress == 0)
        return EFAULT;
    uint32_t n = r.length;
    // A short-data fault writes fewer bytes and still reports success, so the caller is not told
    // of the missing tail.
    if (fault && fault->shortData)
        n = std::min(n, *fault->shortData);
    diagBufferBytes(r.uniqueId, static_cast<uint32_t>(num(*b, "generation", 1)), r.startingOffset,
                    reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(r.stagingAddress)), n);
    return 0;
}

int answerRelease(Session& s, Json& adapter, const uint8_t* payload, bool unregister,
                  TranscriptLine& line) {
    // For both callbacks the payload is the buffer id record, and the unique id is its first word.
    const uint32_t uniqueId = get32(payload);
    line["uniqueId"] = hex32(uniqueId);
    int type = 0;
    Json* b = bufferById(adapter, uniqueId, &type);
    if (!b)
        return ENOENT;
    // The erase destroys the entry b points to, so this branch returns without using b again.
    if (unregister) {
        // An active buffer is released on the way.
        diagOf(adapter)["buffers"].erase(kTypeNames[type]);
        simcommon::forgetIndex(diagOf(adapter)["buffers"]);
        s.unsaved = true;
        return 0;
    }
    // Releasing a frozen buffer succeeds and changes nothing, so a release by trigger is not
    // turned into a release by the user.
    if (isActive(*b)) {
        (*b)["state"] = "released";
        (*b)["releasedCondition"] = KX_DRV_DIAG_RELEASED | KX_DRV_DIAG_RELEASED_BY_USER;
        (*b)["triggerType"] = 0;
        (*b)["triggerInfo"] = Json::array({0, 0});
        s.unsaved = true;
    }
    return 0;
}

int answerExtQuery(Json& adapter, uint8_t* payload, TranscriptLine& line) {
    KX_DRV_DIAG_EXT_QUERY q;
    std::memcpy(&q, payload, sizeof q);
    line["uniqueId"] = hex32(q.uniqueId);
    const Json* b = bufferById(adapter, q.uniqueId, nullptr);
    if (!b)
        return ENOENT;
    KX_DRV_DIAG_EXT_QUERY out;
    std::memset(&out, 0, sizeof out);
    out.uniqueId = q.uniqueId;
    // An active buffer answers with its id and zeros. A released one without a recorded condition
    // reports the plain released flag.
    if (!isActive(*b)) {
        out.bufferReleasedCondition = static_cast<uint16_t>(num(*b, "releasedCondition", KX_DRV_DIAG_RELEASED));
        out.triggerType = static_cast<uint32_t>(num(*b, "triggerType"));
        const Json& info = member(*b, "triggerInfo");
        // triggerInfo holds two words at most; what they mean depends on the trigger type, as the
        // hooks at the end of the file fill them.
        for (size_t i = 0; info.is_array() && i < info.size() && i < 2; ++i) {
            uint64_t w = 0;
            simcommon::parseUnsigned(info[i], w);
            out.triggerInfo[i] = static_cast<uint32_t>(w);
        }
    }
    std::memcpy(payload, &out, sizeof out);
    return 0;
}

// A list entry as the trigger record lays it out, and back.
void putEntry(uint32_t type, const Json& e, uint8_t* at) {
    // Unused bytes of an entry are not written here, so the caller clears the area first.
    if (type == kTriggerEvent) {
        put16(at, static_cast<uint16_t>(num(e, "eventValue")));
        put16(at + 2, static_cast<uint16_t>(num(e, "logEntryQualifier")));
    } else if (type == kTriggerSense) {
        at[0] = static_cast<uint8_t>(num(e, "ascq"));
        at[1] = static_cast<uint8_t>(num(e, "asc"));
        at[2] = static_cast<uint8_t>(num(e, "senseKey"));
    } else {
        put16(at, static_cast<uint16_t>(num(e, "iocStatus")));
        put32(at + 4, static_cast<uint32_t>(num(e, "logInfo")));
    }
}

// The inverse of putEntry. Sense bytes 01 29 06 become ascq 1, asc 0x29 and sense key 6; the order
// in the record is the reverse of the usual way of naming them.
Json takeEntry(uint32_t type, const uint8_t* at) {
    Json e = Json::object();
    if (type == kTriggerEvent) {
        e["eventValue"] = get16(at);
        e["logEntryQualifier"] = get16(at + 2);
    } else if (type == kTriggerSense) {
        e["senseKey"] = at[2];
        e["asc"] = at[1];
        e["ascq"] = at[0];
    } else {
        e["iocStatus"] = get16(at);
        e["logInfo"] = hex32(get32(at + 4));
    }
    return e;
}

// Takes the whole record, not the payload after the head as the other requests do, because a
// trigger's head is part of its structure.
int answerTrigger(Session& s, Json& adapter, uint8_t* record, TranscriptLine& line) {
    KX_DRV_DIAG_TRIGGER t;
    std::memcpy(&t, record, sizeof t);
    line["triggerType"] = t.triggerType;
    line["triggerAction"] = t.triggerAction;
    // Past this test listName returns a real list name for each type but master, which is handled
    // apart.
    if (t.triggerType < kTriggerMaster || t.triggerType > kTriggerMpi)
        return EINVAL;
    uint8_t* data = record + offsetof(KX_DRV_DIAG_TRIGGER, data);
    const bool master = t.triggerType == kTriggerMaster;
    const char* kind = master ? "master" : listName(t.triggerType);
    switch (t.triggerAction) {
        case kActionSet: {
            Json& triggers = diagOf(adapter)["triggers"];
            if (!triggers.is_object())
                triggers = Json::object();
            if (master) {
                // The master trigger is one 32-bit mask, kept as hex text that num reads back.
                triggers["master"] = hex32(get32(data));
            } else {
                const uint32_t n = get32(data);
                line["numEntries"] = n;
                // The count comes from the caller and must be checked before the entries are read.
                // With the limit of 20, the last mpi entry starts at data byte 4 + 19 * 8 = 156.
                if (n > KX_DRV_DIAG_MAX_TRIGGERS)
                    return EINVAL;
                Json list = Json::array();
                for (uint32_t i = 0; i < n; ++i)
                    list.push_back(takeEntry(t.triggerType, data + kListHead + i * entrySize(t.triggerType)));
                // A set replaces the whole list; nothing is added to the earlier one. A count of 0
                // stores an empty list.
                triggers[kind] = std::move(list);
            }
            s.unsaved = true;
            return 0;
        }
        case kActionGet: {
            if (master) {
                // With no master trigger set the answer is 0, the same as an empty mask.
                put32(data, static_cast<uint32_t>(num(member(diagView(adapter), "triggers"), "master")));
                return 0;
            }
            const Json& list = triggerList(adapter, kind);
            const size_t n = list.is_array() ? std::min<size_t>(list.size(), KX_DRV_DIAG_MAX_TRIGGERS) : 0;
            // The room for all 20 entries is cleared, not just for those present, so that bytes of
            // the request do not come back as entries. For mpi that is 4 + 20 * 8 = 164 bytes.
            std::memset(data, 0, kListHead + KX_DRV_DIAG_MAX_TRIGGERS * entrySize(t.triggerType));
            put32(data, static_cast<uint32_t>(n));
            line["numEntries"] = n;
            for (size_t i = 0; i < n; ++i)
                putEntry(t.triggerType, list[i], data + kListHead + i * entrySize(t.triggerType));
            return 0;
        }
        case kActionClear: {
            const Json& view = diagView(adapter);
            // Looked up through the view first: clearing a trigger that is not set succeeds
            // without creating members or marking the session unsaved.
            if (member(view, "triggers").contains(kind)) {
                diagOf(adapter)["triggers"].erase(kind);
                s.unsaved = true;
            }
            return 0;
        }
        default:
            // Query parameters is not served by this driver.
            return EINVAL;
    }
}

// The request buffer a descriptor names: null, with the errno the platform
// call fails with, when it is not what the callback takes.
uint8_t* requestBuffer(uint64_t callbackId, const uint8_t* param1, int* err) {
    KX_DRV_DIAG_DESCRIPTOR d;
    std::memcpy(&d, param1, sizeof d);
    const uint64_t expected = requestSize(callbackId);
    *err = 0;
    // Tested before the address is used, as the head's length word is read through it below.
    if (d.address == 0) {
        *err = EFAULT;
        return nullptr;
    }
    // The address is a pointer in this process. The descriptor's size is compared first, and the
    // head is read only if it matches.
    auto* buffer = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(d.address));
    // The head's length word says the same as the descriptor (a trigger's
    // head is left zero).
    if (d.size != expected ||
        (callbackId != KX_DRV_CB_DIAG_TRIGGER && get32(buffer + 8) != expected)) {
        *err = EINVAL;
        return nullptr;
    }
    return buffer;
}

}  // namespace

// There are two levels of result. The return value is the errno of the platform call itself; the
// driver's answer is a 64-bit status written to param2. Reading an unknown buffer id thus returns
// 0 with ENOENT in the status.
int diagCallback(Session& s, Channel&, Json& adapter, uint64_t callbackId, uint8_t* param1,
                 void* param2, const std::optional<FaultEffect>& fault, TranscriptLine& line) {
    line["diagRequest"] = requestName(callbackId);
    // A driver without the additional query does not know the callback.
    if (callbackId == KX_DRV_CB_DIAG_EXT_QUERY && (num(member(s.hvk, "driver"), "diagFlags", 0x02) & kDriverExtQuery) == 0)
        return EOPNOTSUPP;
    int err = 0;
    // Checked before any fault is applied, so a malformed request fails in the same way with or
    // without one.
    uint8_t* buffer = requestBuffer(callbackId, param1, &err);
    if (!buffer)
        return err;
    // The driver's own answer goes into the status word; a request it did
    // not complete leaves the word as the caller set it.
    if (fault && fault->noReply)
        return 0;
    uint64_t status = 0;
    // An injected status replaces the request: no buffer or trigger changes, and the transcript
    // line lacks the request's own fields.
    if (fault && fault->iocStatus) {
        status = *fault->iocStatus;
    } else {
        uint8_t* payload = buffer + KX_DRV_DIAG_HEAD;
        // A short-data fault lets the first bytes of a written-back record
        // through and leaves the rest as the caller sent it (a read's
        // staging bytes are cut in answerRead).
        const size_t written = requestSize(callbackId) - KX_DRV_DIAG_HEAD;
        std::vector<uint8_t> sent;
        // The copy has to be taken before the switch, because the answers are written over the
        // payload.
        if (fault && fault->shortData && callbackId != KX_DRV_CB_DIAG_READ)
            sent.assign(payload, payload + written);
        switch (callbackId) {
            case KX_DRV_CB_DIAG_REGISTER:
                status = static_cast<uint64_t>(answerRegister(s, adapter, payload, line));
                break;
            case KX_DRV_CB_DIAG_UNREGISTER:
            case KX_DRV_CB_DIAG_RELEASE:
                status = static_cast<uint64_t>(
                    answerRelease(s, adapter, payload, callbackId == KX_DRV_CB_DIAG_UNREGISTER, line));
                break;
            case KX_DRV_CB_DIAG_QUERY:
                status = static_cast<uint64_t>(answerQuery(adapter, payload, line));
                break;
            case KX_DRV_CB_DIAG_READ:
                status = static_cast<uint64_t>(answerRead(adapter, payload, fault, line));
                break;
            case KX_DRV_CB_DIAG_EXT_QUERY:
                status = static_cast<uint64_t>(answerExtQuery(adapter, payload, line));
                break;
            default:
                status = static_cast<uint64_t>(answerTrigger(s, adapter, buffer, line));
                break;
        }
        // With 20 payload bytes and a short count of 8, bytes 0 to 7 keep the answer and 8 to 19
        // get back what was sent. Changes to the adapter stand even if the answer is cut.
        if (!sent.empty() && *fault->shortData < written)
            std::memcpy(payload + *fault->shortData, sent.data() + *fault->shortData,
                        written - *fault->shortData);
    }
    // Reached with errors too, so param2 must have room for 8 bytes. Only the earlier returns
    // leave it untouched.
    std::memcpy(param2, &status, sizeof status);
    line["driverStatus"] = status;
    return 0;
}

void diagOnEvent(Session& s, Json& adapter, uint16_t eventValue, uint16_t logEntryQualifier) {
    if (!anyActive(adapter))
        return;
    const Json& events = triggerList(adapter, "event");
    // The event list goes before the master bits, and the first match returns, so one event is
    // recorded under one trigger.
    for (size_t i = 0; events.is_array() && i < events.size(); ++i) {
        const Json& e = events[i];
        if (num(e, "eventValue") != eventValue)
            continue;
        // For other events the entry's qualifier is ignored, and the event value alone decides.
        if (eventValue == kEventLogEntryAdded && num(e, "logEntryQualifier") != logEntryQualifier)
            continue;
        // The first info word has the event in its low half and the qualifier in its high half:
        // event 0x21 with qualifier 0x1234 gives 0x12340021.
        releaseByTrigger(s, adapter, kTriggerEvent,
                         static_cast<uint32_t>(eventValue) | static_cast<uint32_t>(logEntryQualifier) << 16, 0);
        return;
    }
    const uint64_t masterBits = num(member(diagView(adapter), "triggers"), "master");
    if ((masterBits & kMasterDeviceRemoval) &&
        (eventValue == kEventSasTopology || eventValue == kEventPcieTopology))
        releaseByTrigger(s, adapter, kTriggerMaster, kMasterDeviceRemoval, eventValue);
}

void diagOnReply(Session& s, Json& adapter, uint16_t iocStatus, uint32_t logInfo) {
    // A reply with neither a status nor log info fires nothing, even if a list entry holds two
    // zeros.
    if ((iocStatus == 0 && logInfo == 0) || !anyActive(adapter))
        return;
    const Json& list = triggerList(adapter, "mpi");
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        // Both values must be equal. An entry that gives only a status therefore matches replies
        // whose log info is 0, not replies with any log info.
        if (num(list[i], "iocStatus") == iocStatus && num(list[i], "logInfo") == logInfo) {
            releaseByTrigger(s, adapter, kTriggerMpi, iocStatus, logInfo);
            return;
        }
    }
}

void diagOnSense(Session& s, Json& adapter, const std::vector<uint8_t>& sense) {
    if (sense.empty() || !anyActive(adapter))
        return;
    uint8_t key = 0, asc = 0, ascq = 0;
    // The top bit of the first sense byte is not part of the response code: 0xF0 is fixed format
    // 0x70 with its valid bit set.
    const uint8_t code = sense[0] & 0x7F;
    // Descriptor format has the key and codes in bytes 1 to 3, fixed format in bytes 2, 12 and 13.
    // Sense data too short to reach them, or of another format, fires nothing.
    if ((code == 0x72 || code == 0x73) && sense.size() >= 4) {
        key = sense[1] & 0x0F;
        asc = sense[2];
        ascq = sense[3];
    } else if ((code == 0x70 || code == 0x71) && sense.size() >= 14) {
        key = sense[2] & 0x0F;
        asc = sense[12];
        ascq = sense[13];
    } else {
        return;
    }
    const Json& list = triggerList(adapter, "scsi");
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        const Json& e = list[i];
        // All three must match; a field left out of the entry counts as 0 and is not a wildcard.
        if (num(e, "senseKey") == key && num(e, "asc") == asc && num(e, "ascq") == ascq) {
            // Packed as in a list entry, with ascq lowest: key 6, asc 0x29, ascq 0 gives
            // 0x00062900.
            releaseByTrigger(s, adapter, kTriggerSense,
                             static_cast<uint32_t>(ascq) | static_cast<uint32_t>(asc) << 8 |
                                 static_cast<uint32_t>(key) << 16,
                             0);
            return;
        }
    }
}

void diagOnReset(Session& s, Json& adapter) {
    // The reset freezes active buffers and keeps them registered, so they can still be read
    // afterwards.
    if (anyActive(adapter) && (num(member(diagView(adapter), "triggers"), "master") & kMasterReset))
        releaseByTrigger(s, adapter, kTriggerMaster, kMasterReset, 0);
}

// Throws ScenarioError with the path of the offending member, which starts with at. An adapter
// without "diag" is valid, and the functions above then use their defaults.
void checkDiag(const Json& adapter, const std::string& at) {
    simcommon::checkObject(adapter, "diag", at);
    if (!adapter.contains("diag"))
        return;
    const Json& d = adapter["diag"];
    const std::string w = at + ".diag";
    simcommon::checkKnownKeys(d, {"dynamicAllocation", "maxBufferSize", "buffers", "triggers"}, w);
    simcommon::checkBool(d, "dynamicAllocation", w);
    simcommon::checkUnsigned(d, "maxBufferSize", 0xFFFFFFFF, w);
    simcommon::checkObject(d, "buffers", w);
    if (d.contains("buffers")) {
        const Json& buffers = d["buffers"];
        simcommon::checkKnownKeys(buffers, {"trace", "snapshot", "extended"}, w + ".buffers");
        // Ids must differ across types, because bufferById goes by id alone and would find only
        // the first of two equal ones.
        std::vector<uint64_t> ids;
        for (int t = 0; t < kTypes; ++t) {
            if (!buffers.contains(kTypeNames[t]))
                continue;
            const Json& b = buffers[kTypeNames[t]];
            const std::string bw = w + ".buffers." + kTypeNames[t];
            if (!b.is_object())
                throw ScenarioError(bw + ": a buffer is an object");
            simcommon::checkKnownKeys(b,
                                      {"uniqueId", "size", "extendedType", "diagFlags", "productSpecific",
                                       "owner", "state", "generation", "releasedCondition", "triggerType",
                                       "triggerInfo"},
                                      bw);
            // The answers cast these numbers to 32 bits, and the two checks after this loop match
            // the 8-bit and 16-bit fields. A larger value would be cut without notice.
            for (const char* k : {"uniqueId", "size", "diagFlags", "generation", "triggerType"})
                simcommon::checkUnsigned(b, k, 0xFFFFFFFF, bw);
            simcommon::checkUnsigned(b, "extendedType", 0xFF, bw);
            simcommon::checkUnsigned(b, "releasedCondition", 0xFFFF, bw);
            // A missing number reads as 0, so this also makes both members mandatory. Id 0 is
            // reserved, since a query uses it to mean any buffer of the type.
            if (num(b, "uniqueId") == 0 || num(b, "size") == 0 || num(b, "size") % 4 != 0)
                throw ScenarioError(bw + ": a buffer has a unique id and a size (a multiple of 4)");
            for (uint64_t id : ids)
                if (id == num(b, "uniqueId"))
                    throw ScenarioError(bw + ".uniqueId: names another buffer too");
            ids.push_back(num(b, "uniqueId"));
            simcommon::checkArray(b, "productSpecific", 23, bw);
            simcommon::checkArray(b, "triggerInfo", 2, bw);
            // The defaults here must stay those of appFlagsOf and isActive, which read the same
            // members.
            const std::string owner = text(b, "owner", "application");
            if (owner != "application" && owner != "driver")
                throw ScenarioError(bw + ".owner: application or driver");
            const std::string state = text(b, "state", "active");
            if (state != "active" && state != "released")
                throw ScenarioError(bw + ".state: active or released");
        }
    }
    simcommon::checkObject(d, "triggers", w);
    if (d.contains("triggers")) {
        const Json& t = d["triggers"];
        const std::string tw = w + ".triggers";
        simcommon::checkKnownKeys(t, {"master", "event", "scsi", "mpi"}, tw);
        simcommon::checkUnsigned(t, "master", 0xFFFFFFFF, tw);
        // Each list: at most 20 entries, each with its fields and their widths.
        auto checkList = [&](const char* kind, std::initializer_list<const char*> fields,
                             std::initializer_list<uint64_t> widths) {
            simcommon::checkArray(t, kind, KX_DRV_DIAG_MAX_TRIGGERS, tw);
            if (!t.contains(kind))
                return;
            // The return above matters: t is const, and indexing a const object by a missing key
            // is not allowed.
            for (size_t i = 0; i < t[kind].size(); ++i) {
                const Json& e = t[kind][i];
                const std::string ew = tw + "." + kind + "[" + std::to_string(i) + "]";
                if (!e.is_object())
                    throw ScenarioError(ew + ": an entry is an object");
                simcommon::checkKnownKeys(e, fields, ew);
                // fields and widths are walked in step, so each call must pass as many widths as
                // fields.
                auto width = widths.begin();
                for (const char* f : fields)
                    simcommon::checkUnsigned(e, f, *width++, ew);
            }
        };
        checkList("event", {"eventValue", "logEntryQualifier"}, {0xFFFF, 0xFFFF});
        // The sense key is limited to 4 bits because diagOnSense masks the received key to 4 bits;
        // a larger one could not match.
        checkList("scsi", {"senseKey", "asc", "ascq"}, {0x0F, 0xFF, 0xFF});
        checkList("mpi", {"iocStatus", "logInfo"}, {0xFFFF, 0xFFFFFFFF});
    }
}

}  // namespace hvksim
