// The controller's caches and automatic behaviour: pinned (preserved) cache
// of virtual drives, the SSD cache with its associated virtual drives, flush
// and counters, the automatic-configuration parameters and the memory-scrub
// patterns. Drive performance monitoring is in SimDpm.cpp.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPrProperties.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Upper limits by field width. The check functions pass them to checkUnsigned, so that the later
// casts to U8, U16 and U32 in the handlers do not cut a value that was accepted.
constexpr U64 kU8 = 0xFF;
constexpr U64 kU16 = 0xFFFF;
constexpr U64 kU32 = 0xFFFFFFFF;
constexpr size_t kMaxTargetIds = 256;
constexpr size_t kMaxPatterns = 32;
constexpr U16 kAutoCfgOptions = 7;  // KX_CFG_USER_CONFIGURABLE .. KX_CFG_EPD_PASSTHROUGH

// Shared by the pinned cache and the SSD cache's target ids. The handlers lean on both rules kept
// here: ids fit a byte, and no id appears twice, so erasing one entry removes the id completely.
void checkIds(const Json& ids, const std::string& where) {
    if (!ids.is_array())
        throw ScenarioError(where + ": not an array");
    if (ids.size() > kMaxTargetIds)
        throw ScenarioError(where + ": more than " + std::to_string(kMaxTargetIds) + " entries");
    std::set<U64> seen;
    for (size_t i = 0; i < ids.size(); ++i) {
        U64 id = 0;
        // The order of the three tests matters: id is compared and inserted only after it was
        // parsed. With [3, 7, 3] the second insert of 3 fails and the error names index 2.
        if (!parseUnsigned(ids[i], id) || id > kU8 || !seen.insert(id).second)
            throw ScenarioError(where + "[" + std::to_string(i) + "]: not a target id 0-255 given once");
    }
}

void checkSscd(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(v, {"targetIds", "windowSize", "forceFlushCount", "dirtyWindows"}, where);
    // An absent list is accepted, while checkIds itself would refuse a null because it is not an
    // array.
    if (!member(v, "targetIds").is_null())
        checkIds(member(v, "targetIds"), where + ".targetIds");
    for (const char* k : {"windowSize", "forceFlushCount", "dirtyWindows"})
        checkUnsigned(v, k, kU32, where);
}

// The behaviour parameters a mode supports and starts from, as the flag
// word (only its parameter bits count) and the EPD parameter word.
void checkAutoCfgParams(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(v, {"flags", "epdParams"}, where);
    checkUnsigned(v, "flags", kU16, where);
    checkUnsigned(v, "epdParams", kU32, where);
}

void checkAutoCfgModes(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string at = where + "." + it.key();
        // A key must be the single digit that std::to_string gives for the mode, because
        // modeParams looks the mode up that way. "5" is accepted; "05" and "7" are refused.
        if (it.key().size() != 1 || it.key()[0] < '0' || it.key()[0] >= '0' + kAutoCfgOptions)
            throw ScenarioError(at + ": not a mode 0-6");
        if (!it.value().is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(it.value(), {"supported", "defaults"}, at);
        for (const char* k : {"supported", "defaults"}) {
            if (!member(it.value(), k).is_null())
                checkAutoCfgParams(member(it.value(), k), at + "." + k);
        }
    }
}

void checkAutoConfig(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(v, {"option", "allowedOptions", "seqNum", "flags", "epdParams", "modes"}, where);
    if (!member(v, "modes").is_null())
        checkAutoCfgModes(member(v, "modes"), where + ".modes");
    checkUnsigned(v, "option", kAutoCfgOptions - 1, where);
    checkUnsigned(v, "allowedOptions", (1u << kAutoCfgOptions) - 1, where);
    checkUnsigned(v, "seqNum", kU16, where);
    checkUnsigned(v, "flags", kU16, where);
    checkUnsigned(v, "epdParams", kU32, where);
    // Runs after the range checks, so the shift is at most 6. An absent allowedOptions means all
    // seven modes, 0x7F. With 0x61, option 5 passes (0x61 >> 5 is 3, low bit set) and option 1 is
    // refused (0x30, low bit clear).
    const U64 allowed = num(v, "allowedOptions", (1u << kAutoCfgOptions) - 1);
    if (!(allowed >> num(v, "option") & 1))
        throw ScenarioError(where + ".option: not among allowedOptions");
}

void checkMemScrub(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(v, {"patterns", "selected", "forced"}, where);
    // The limit of 32 patterns matches the request that selects one, where each pattern is one bit
    // of a 32-bit mailbox word.
    checkArray(v, "patterns", kMaxPatterns, where);
    const Json& pats = member(v, "patterns");
    for (size_t i = 0; pats.is_array() && i < pats.size(); ++i) {
        const std::string at = where + ".patterns[" + std::to_string(i) + "]";
        if (!pats[i].is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(pats[i], {"name", "description"}, at);
        // The limits come from the record's own fields, so the text is measured against the space
        // memScrubPatterns has for it.
        checkText(pats[i], "name", sizeof(KX_PATTERN::patName), at);
        checkText(pats[i], "description", sizeof(KX_PATTERN::patDesc), at);
    }
    checkUnsigned(v, "selected", kMaxPatterns - 1, where);
    checkBool(v, "forced", where);
}

// Nothing refers to these four objects by name; constructing them ties each scenario key to the
// function that checks its value.
static ControllerMember pinnedMember{"pinnedCache", checkIds};
static ControllerMember sscdMember{"sscd", checkSscd};
static ControllerMember autoConfigMember{"autoConfig", checkAutoConfig};
static ControllerMember memScrubMember{"memScrub", checkMemScrub};

// Expects a list that checkIds accepted: the result of parseUnsigned is ignored and the cast keeps
// only the low byte. Anything that is not an array, such as an absent member, gives an empty list.
std::vector<U8> idsOf(const Json& list) {
    std::vector<U8> ids;
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        U64 id = 0;
        parseUnsigned(list[i], id);
        ids.push_back(static_cast<U8>(id));
    }
    return ids;
}

// Tells whether the mailbox bytes from first to the end are zero, leaving out the one at skip. The
// default for skip is the largest size_t, which no index reaches, so then no byte is left out.
bool mailboxZeroFrom(const QJ_DCMD_INPUT_T& in, size_t first, size_t skip = ~size_t(0)) {
    for (size_t i = first; i < sizeof(in.mbox.b); ++i) {
        if (i != skip && in.mbox.b[i] != 0)
            return false;
    }
    return true;
}

// The handlers get the controller as const and make their changes through controllerDoc instead. A
// missing or non-object member is replaced by an empty object, so the caller can assign keys at
// once. The reference points into the document, and the caller has to set s.dirty itself.
Json& controllerMember(Session& s, const Json& ctrl, const char* key) {
    Json& m = controllerDoc(s, ctrl)[key];
    if (!m.is_object())
        m = Json::object();
    return m;
}

// ---- Pinned cache, SSD cache ----

U32 sscFlushStatus(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    if (!mailboxZeroFrom(in, 0))
        return status::kFwInvalidParameter;
    const Json& sscd = member(ctrl, "sscd");
    KX_CTRL_SSC_FLUSH_STATUS st;
    std::memset(&st, 0, sizeof(st));
    st.windowSize = static_cast<U32>(num(sscd, "windowSize"));
    st.forceFlushCount = static_cast<U32>(num(sscd, "forceFlushCount"));
    st.totalDirtyWindows = static_cast<U32>(num(sscd, "dirtyWindows"));
    return answer(c, in, data, reads, &st, sizeof(st));
}

// The 8-byte short form covers target ids 0-63, the 32-byte bitmap all 256.
U32 pinnedList(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    if (in.dataTransferLength != sizeof(U64) && in.dataTransferLength != sizeof(KX_LD_BITMAP))
        return status::kFwInvalidParameter;
    if (!mailboxZeroFrom(in, 1))
        return status::kFwInvalidParameter;
    KX_LD_BITMAP map;
    std::memset(&map, 0, sizeof(map));
    // Byte id / 8 and bit id % 8: target id 10 sets bit 2 of byte 1, value 0x04. Working on bytes
    // keeps the layout the same for both answer lengths.
    for (U8 id : idsOf(member(ctrl, "pinnedCache")))
        map.b[id / 8] = static_cast<U8>(map.b[id / 8] | 1u << (id % 8));
    // The answer has the length asked for, so the 8-byte form is simply the start of the full
    // bitmap. A pinned drive with id 64 or higher does not show in it, and no error tells so.
    return answer(c, in, data, reads, &map, in.dataTransferLength);
}

// Mailbox byte 0 is the target id, byte 1 = 1 asks to discard.
U32 discardPinned(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    // The discard must be asked for explicitly: a mailbox that holds just a target id is refused
    // before the list is looked at.
    if (in.mbox.b[1] != 1 || !mailboxZeroFrom(in, 3))
        return status::kFwInvalidParameter;
    std::vector<U8> ids = idsOf(member(ctrl, "pinnedCache"));
    // The search is in the pinned list, not among the configured virtual drives, so a configured
    // drive without pinned cache also answers device not found.
    const auto it = std::find(ids.begin(), ids.end(), in.mbox.b[0]);
    if (it == ids.end())
        return status::kFwDeviceNotFound;
    ids.erase(it);
    // The list is written back whole and in its old order. Discarding the last entry leaves an
    // empty array rather than removing the member.
    Json list = Json::array();
    for (U8 id : ids)
        list.push_back(id);
    controllerDoc(s, ctrl)["pinnedCache"] = list;
    s.dirty = true;
    return status::kOk;
}

// Builds the variable-length list: total size in bytes, number of ids, then one byte per id. The
// buffer never gets smaller than the declared structure, so an empty list still answers a full
// zeroed record with count 0, and a longer list grows beyond it.
std::vector<U8> targetIdList(const std::vector<U8>& ids) {
    const size_t first = offsetof(KX_LD_TARGETID_LIST, targetId);
    std::vector<U8> out(std::max(sizeof(KX_LD_TARGETID_LIST), first + ids.size()), 0);
    const U32 head[2] = {static_cast<U32>(out.size()), static_cast<U32>(ids.size())};
    std::memcpy(out.data(), head, sizeof(head));
    std::copy(ids.begin(), ids.end(), out.begin() + first);
    return out;
}

// A null pointer or a drive without "ssdCache" is no cache drive; a value other than "none" makes
// it one.
bool isCacheDrive(const Json* vd) {
    return vd && vd->contains("ssdCache") && (*vd)["ssdCache"] != "none";
}

// Mailbox byte 0 = 255 asks for every virtual drive the SSD cache serves,
// the target id of a cache drive for its pool, another target id for that
// one alone (an empty list when it is not served).
U32 sscdGetLds(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    if (!mailboxZeroFrom(in, 1, 4))
        return status::kFwInvalidParameter;
    // There is one list of served drives for the whole controller, so a cache drive's pool is this
    // same list.
    std::vector<U8> ids = idsOf(member(member(ctrl, "sscd"), "targetIds"));
    const U8 target = in.mbox.b[0];
    // 255 is taken as the wildcard before any lookup, so it needs no drive with that id to exist.
    if (target != 0xFF) {
        const Json* vd = findVirtualDrive(ctrl, target);
        if (!vd)
            return status::kFwDeviceNotFound;
        // For a cache drive ids stays as it is and the full list is answered. For another drive it
        // shrinks to that id or to nothing: with 1 and 2 served, asking for 2 gives {2} and asking
        // for configured drive 3 gives an empty list.
        if (!isCacheDrive(vd)) {
            const bool served = std::find(ids.begin(), ids.end(), target) != ids.end();
            ids.assign(served ? 1 : 0, target);
        }
    }
    const std::vector<U8> bytes = targetIdList(ids);
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

// The list replaces the associated virtual drives; each must be configured
// and none may be a cache drive itself.
U32 sscdSetLds(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    // The minimum length comes before the header is read, and it also keeps the subtraction of
    // first below from going under zero.
    if (in.mbox.w[0] != 0xFF || in.mbox.w[1] != 0 || in.mbox.w[2] != 0 ||
        in.dataTransferLength < sizeof(KX_LD_TARGETID_LIST))
        return status::kFwInvalidParameter;
    U32 head[2];
    std::memcpy(head, data, sizeof(head));
    const size_t first = offsetof(KX_LD_TARGETID_LIST, targetId);
    // The size in the header must equal the transfer length, and the count must fit in what
    // follows the header. Subtracting on the right side, instead of adding to the count, keeps a
    // huge count from overflowing the comparison.
    if (head[0] != in.dataTransferLength || head[1] > in.dataTransferLength - first)
        return status::kFwInvalidParameter;
    std::set<U8> seen;
    // The new list is gathered apart and stored after the loop, so a bad id halfway leaves the old
    // association untouched. A count of 0 is valid and clears it.
    Json list = Json::array();
    for (U32 i = 0; i < head[1]; ++i) {
        const U8 id = data[first + i];
        if (!seen.insert(id).second)
            return status::kFwInvalidParameter;
        const Json* vd = findVirtualDrive(ctrl, id);
        if (!vd)
            return status::kFwDeviceNotFound;
        if (isCacheDrive(vd))
            return status::kFwInvalidParameter;
        list.push_back(id);
    }
    controllerMember(s, ctrl, "sscd")["targetIds"] = list;
    s.dirty = true;
    return status::kOk;
}

// ---- Automatic configuration ----

KX_AUTO_CFG_PARAMETER autoCfgRecord(const Json& a) {
    KX_AUTO_CFG_PARAMETER p;
    std::memset(&p, 0, sizeof(p));
    p.size = sizeof(p);
    p.seqNum = static_cast<U16>(num(a, "seqNum", 1));
    p.maxCfgOptions = kAutoCfgOptions;
    p.autoCfgOption = static_cast<U16>(num(a, "option"));
    p.reserved = static_cast<U32>(num(a, "epdParams"));
    const U16 flags = static_cast<U16>(num(a, "flags"));
    std::memcpy(&p.flags, &flags, sizeof(flags));
    p.allowedCfgOptions = static_cast<U16>(num(a, "allowedOptions", (1u << kAutoCfgOptions) - 1));
    return p;
}

// The flag-word bits that are behaviour parameters (autoSecureSED,
// disableSESManagement); the others say what the controller can do.
constexpr U16 kParamFlagBits = 0x0006;

// A mode's parameter set under "modes", or null when the scenario names none.
const Json* modeParams(const Json& a, U16 option, const char* which) {
    const Json& m = member(member(a, "modes"), std::to_string(option).c_str());
    const Json& p = member(m, which);
    return p.is_object() ? &p : nullptr;
}

// Puts a parameter set into p, limited to the bits in mask. Null params mean all parameters off; a
// null mask means no limit. Only the bits of kParamFlagBits change in the flag word: with 0x0009
// in p, flags 0x0007 and mask 0x0002, the result is 0x000B.
void putParams(KX_AUTO_CFG_PARAMETER& p, const Json* params, const Json* mask) {
    U32 epd = params ? static_cast<U32>(num(*params, "epdParams")) : 0;
    U16 flags = params ? static_cast<U16>(num(*params, "flags")) : 0;
    if (mask) {
        epd &= static_cast<U32>(num(*mask, "epdParams"));
        flags &= static_cast<U16>(num(*mask, "flags"));
    }
    p.reserved = epd;
    U16 word = 0;
    std::memcpy(&word, &p.flags, sizeof(word));
    word = static_cast<U16>((word & ~kParamFlagBits) | (flags & kParamFlagBits));
    std::memcpy(&p.flags, &word, sizeof(word));
}

// Word 0: 0 read, 3 read the parameters an option supports (byte 4 the
// option), 1 write, 2 write and apply to the drives present at once. A plain read of byte 4 = 0
// (or the mode in force) answers the parameters in force; of another mode,
// or with byte 5 (defaults) set, the parameters that mode starts from. A
// write must carry the sequence number in force and an option the
// controller allows; parameters the mode does not support are not kept.
U32 autoConfig(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    const U32 request = in.mbox.w[0];
    const Json& a = member(ctrl, "autoConfig");
    // A copy of the state in force. Reads change and answer this copy, so asking about another
    // mode never alters the stored settings.
    KX_AUTO_CFG_PARAMETER now = autoCfgRecord(a);
    if (request == KX_AUTO_CFG_GET || request == KX_AUTO_CFG_GET_SUPPORT) {
        if (in.mbox.b[6] != 0 || in.mbox.b[7] != 0 || in.mbox.w[2] != 0 || in.mbox.b[5] > 1)
            return status::kFwInvalidParameter;
        const U8 option = in.mbox.b[4];
        // Option 0 is both a real mode and the way to say "the one in force". With mode 5 in
        // force, a plain read of 0 means 5, a read of 0 with the defaults byte set means mode 0,
        // and a support read of 0 means 5.
        const U16 mode = option == 0 && !(request == KX_AUTO_CFG_GET && in.mbox.b[5])
                             ? now.autoCfgOption
                             : option;
        if (!member(a, "modes").is_null()) {
            // The bound is tested before the shift, so a large option byte cannot shift by more
            // than the word holds.
            if (mode >= kAutoCfgOptions || !(now.allowedCfgOptions >> mode & 1))
                return status::kFwInvalidParameter;
            if (request == KX_AUTO_CFG_GET_SUPPORT) {
                // The record answers under the mode asked about. Without a "supported" set for
                // that mode the parameters read as zero.
                now.autoCfgOption = mode;
                putParams(now, modeParams(a, mode, "supported"), nullptr);
            } else if (in.mbox.b[5] || mode != now.autoCfgOption) {
                // The mode's defaults are cut down to what it supports, so a default bit outside
                // that set is not reported. A mode without a "supported" set has its defaults
                // reported uncut.
                now.autoCfgOption = mode;
                putParams(now, modeParams(a, mode, "defaults"), modeParams(a, mode, "supported"));
            }
            return answer(c, in, data, reads, &now, sizeof(now));
        }
        // Here the scenario describes no modes. The option byte is taken literally, so 0 means
        // mode 0 and not the mode in force, and the stored EPD parameters are answered only for
        // the mode in force without the defaults byte.
        if (request == KX_AUTO_CFG_GET_SUPPORT) {
            const U8 option = in.mbox.b[4];
            if (option >= kAutoCfgOptions || !(now.allowedCfgOptions >> option & 1))
                return status::kFwInvalidParameter;
            now.autoCfgOption = option;
            if (in.mbox.b[5] || option != num(a, "option"))
                now.reserved = 0;
        } else if (in.mbox.b[5]) {
            now.autoCfgOption = KX_CFG_USER_CONFIGURABLE;
            now.reserved = 0;
        }
        return answer(c, in, data, reads, &now, sizeof(now));
    }
    if ((request != KX_AUTO_CFG_SET && request != KX_AUTO_CFG_SET_IMMEDIATE) || in.mbox.w[1] != 0 ||
        in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    KX_AUTO_CFG_PARAMETER next;
    std::memcpy(&next, data, sizeof(next));
    // Guards against lost updates. If two callers read number 7 and one writes, the number becomes
    // 8 and the other's write is refused until it reads again. This comes before the other checks,
    // so an outdated record gets this status even when its option is bad too.
    if (next.seqNum != now.seqNum)
        return OXU_STAT_INVALID_SEQUENCE_NUMBER;
    // The number of options and the allowed set describe the controller and cannot be written; the
    // caller must send them back as read.
    if (next.autoCfgOption >= kAutoCfgOptions || !(now.allowedCfgOptions >> next.autoCfgOption & 1) ||
        next.maxCfgOptions != now.maxCfgOptions || next.allowedCfgOptions != now.allowedCfgOptions)
        return status::kFwInvalidParameter;
    // The two write requests differ only in this test; after it they store the same things.
    if (request == KX_AUTO_CFG_SET_IMMEDIATE && now.flags.cannotExecuteOnce)
        return status::kFwInvalidParameter;
    // Only the parameters the target mode supports are kept.
    KX_AUTO_CFG_PARAMETER kept = now;
    U16 nextFlags = 0;
    std::memcpy(&nextFlags, &next.flags, sizeof(nextFlags));
    const U32 nextEpd = next.reserved;
    // Wrapped as Json so that putParams can treat the caller's values like a parameter set from
    // the scenario.
    const Json given{{"epdParams", nextEpd}, {"flags", nextFlags}};
    // Without a description of the modes, every parameter is kept.
    static const Json kSupportsNothing = Json::object();
    // Three cases: a "supported" set limits what is kept; modes described but no such set for this
    // one keeps nothing, through the empty object; no modes at all leaves the mask null.
    const Json* mask = modeParams(a, next.autoCfgOption, "supported");
    if (!mask && !member(a, "modes").is_null())
        mask = &kSupportsNothing;
    // kept started as a copy of the state in force, so the flag bits that describe the controller
    // survive whatever the caller sent in them.
    putParams(kept, &given, mask);
    Json& m = controllerMember(s, ctrl, "autoConfig");
    m["option"] = next.autoCfgOption;
    m["epdParams"] = hex32(kept.reserved);
    U16 keptFlags = 0;
    std::memcpy(&keptFlags, &kept.flags, sizeof(keptFlags));
    m["flags"] = keptFlags;
    // Each accepted write moves the number on, which makes records read earlier outdated. The cast
    // lets 65535 wrap to 0, within the range checkAutoConfig accepts.
    m["seqNum"] = static_cast<U16>(now.seqNum + 1);
    s.dirty = true;
    return status::kOk;
}

// ---- Memory scrub ----

U32 memScrubPatterns(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                     bool reads) {
    if (!mailboxZeroFrom(in, 0))
        return status::kFwInvalidParameter;
    const Json& pats = member(member(ctrl, "memScrub"), "patterns");
    const size_t count = pats.is_array() ? pats.size() : 0;
    // Header and entries share one zeroed buffer whose size depends on the pattern count; that
    // size is also the first header word. With no patterns just the header part is answered, with
    // count 0.
    std::vector<U8> bytes(kxPatternListSize(count), 0);
    const U32 head[2] = {static_cast<U32>(bytes.size()), static_cast<U32>(count)};
    std::memcpy(bytes.data(), head, sizeof(head));
    for (size_t i = 0; i < count; ++i) {
        KX_PATTERN p;
        // Clearing the entry first keeps stack contents out of the bytes behind short texts.
        std::memset(&p, 0, sizeof(p));
        putText(p.patName, sizeof(p.patName), text(pats[i], "name"));
        putText(p.patDesc, sizeof(p.patDesc), text(pats[i], "description"));
        std::memcpy(bytes.data() + offsetof(KX_PATTERN_LIST, patData) + i * sizeof(p), &p, sizeof(p));
    }
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

// Byte 0 forces the change; word 1 has the one bit of the pattern chosen.
U32 memScrubSet(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const U32 bits = in.mbox.w[1];
    const Json& pats = member(member(ctrl, "memScrub"), "patterns");
    const size_t count = pats.is_array() ? pats.size() : 0;
    // bits & (bits - 1) clears the lowest set bit, so it is zero for a single bit: 4 & 3 is 0 and
    // passes, 6 & 5 is 4 and is refused. Zero is excluded separately because the search below
    // would never end on it.
    if (in.mbox.b[0] > 1 || in.mbox.b[1] || in.mbox.b[2] || in.mbox.b[3] || in.mbox.w[2] != 0 ||
        bits == 0 || (bits & (bits - 1)) != 0)
        return status::kFwInvalidParameter;
    U32 index = 0;
    while (!(bits >> index & 1))
        ++index;
    // With three patterns, 0x4 gives index 2 and is accepted, while 0x8 gives index 3 and is
    // refused.
    if (index >= count)
        return status::kFwInvalidParameter;
    Json& m = controllerMember(s, ctrl, "memScrub");
    m["selected"] = index;
    // The force byte is only recorded; it does not change which patterns are accepted.
    m["forced"] = in.mbox.b[0] == 1;
    s.dirty = true;
    return status::kOk;
}

// The controller information tells how large (in GB) the SSD cache is that
// its cache drives make up.
void fillCurrentSscSize(const Json& ctrl, KX_CTRL_INFO& info) {
    const Json& vds = member(ctrl, "virtualDrives");
    bool any = false;
    // A look at the scenario's drives first, so that the configuration is built only for a
    // controller that has a cache drive.
    for (size_t i = 0; vds.is_array() && i < vds.size() && !any; ++i)
        any = isCacheDrive(&vds[i]);
    if (!any)
        return;
    U64 blocks = 0;
    try {
        // Building the configuration can throw when the scenario does not fit together. The size
        // then stays as it was, and the rest of the controller information can still be answered.
        const ConfigRef cfg = liveConfig(ctrl);
        for (const CfgVirtualDrive& vd : cfg->virtualDrives)
            blocks += vd.sscdType != 0 ? vd.blocks : 0;
    } catch (const ScenarioError&) {
        return;
    }
    // 2^21 blocks of 512 bytes are one GB, rounded down: 976773168 blocks give 465. The limit
    // keeps a very large cache at 65535 instead of wrapping in the 16-bit field.
    info.currentSSCsize = static_cast<U16>(std::min<U64>(blocks >> 21, kU16));
}

static CtrlInfoFiller currentSscSizeFiller{fillCurrentSscSize};

// Connects each request code with its handler. They share one signature, which is why some
// handlers leave parameters unnamed.
static DcmdRegistration registration{
    {KX_DCMD_CTRL_SSC_FLUSH_STATUS, sscFlushStatus},
    {KX_DCMD_LD_GET_PINNED_LIST, pinnedList},
    {KX_DCMD_LD_DISCARD_PINNED, discardPinned},
    {KX_DCMD_LD_SSCD_GET_LDS, sscdGetLds},
    {KX_DCMD_LD_SSCD_SET_LDS, sscdSetLds},
    {KX_DCMD_CFG_AUTOCFG, autoConfig},
    {KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERNS_GET, memScrubPatterns},
    {KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERN_SET, memScrubSet},
};

// 0x0061 allows modes 0, 5 and 6. The first write must carry sequence number 7. No "modes" are
// given, so with these values alone autoConfig keeps every parameter a write sends. "selected"
// counts from 0, here the first pattern.
static DefaultControllerPatch cachePatch{0, R"JSON({
  "autoConfig": { "option": 0, "allowedOptions": "0x0061", "seqNum": 7 },
  "memScrub": {
    "patterns": [
      { "name": "Walking ones", "description": "A one bit walked through each word" },
      { "name": "Checkerboard", "description": "Alternating 0x55 and 0xAA" },
      { "name": "Address", "description": "Each word holds its own address" }
    ],
    "selected": 0
  }
})JSON"};

}  // namespace

}  // namespace corbelixsim
