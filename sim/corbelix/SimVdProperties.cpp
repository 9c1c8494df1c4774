// The firmware's write of a virtual drive's properties record: every field a
// user may change is kept, judged against its range and against what the
// controller announces it lets users change; a refused record changes
// nothing.
#include <cstddef>
#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

constexpr U8 kReadBits = KX_LD_CACHE_READ_AHEAD | KX_LD_CACHE_READ_ADAPTIVE;
constexpr U8 kWriteBits = KX_LD_CACHE_WRITE_BACK | KX_LD_CACHE_WRITE_CACHE_BAD_BBU;
constexpr U8 kIoBits = KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE;
constexpr U8 kAtomicityBits = 0x03;  // byte 28
constexpr U8 kBypassBits = 0xFC;
constexpr U8 kReservedFlag = 0x80;  // byte 25

const char* accessKey(U8 access) {
    switch (access) {
        case KX_LD_ACCESS_RW:
            return "rw";
        case KX_LD_ACCESS_READ_ONLY:
            return "ro";
        case KX_LD_ACCESS_BLOCKED:
            return "blocked";
        case KX_LD_ACCESS_TRANSPORT_READY:
            return "transportReady";
        case KX_LD_ACCESS_HIDDEN:
            return "hidden";
    }
    return nullptr;
}

const char* diskCacheKey(U8 policy) {
    switch (policy) {
        case KX_PD_CACHE_UNCHANGED:
            return "unchanged";
        case KX_PD_CACHE_ENABLE:
            return "on";
        case KX_PD_CACHE_DISABLE:
            return "off";
    }
    return nullptr;
}

U8 byteAt(const KX_LD_PROPERTIES& p, size_t offset) {
    return reinterpret_cast<const U8*>(&p)[offset];
}

// The bits of byte 25, each with its scenario key and whether the controller
// lets a user change it.
struct FlagBit {
    U8 mask;
    const char* key;
    bool (*allowed)(const KX_CTRL_INFO& info);
};

const FlagBit kFlagBits[] = {
    {0x01, "autoSnapshot",
     [](const KX_CTRL_INFO& i) { return i.adapterOperations.supportSnapshot != 0; }},
    {0x02, "keepOldestSnapshot",
     [](const KX_CTRL_INFO& i) { return i.adapterOperations.supportSnapshot != 0; }},
    // A drive kept from the peer controller only means something in a pair.
    {0x04, "nonShared",
     [](const KX_CTRL_INFO& i) { return i.maxHANodes > 1 && !i.cluster.exclusiveLDNotSupported; }},
    {0x08, "emulationDisabled",
     [](const KX_CTRL_INFO& i) { return i.adapterOperations2.supportEmulatedDrives != 0; }},
    {0x10, "unmap", [](const KX_CTRL_INFO& i) { return i.ldOperations.supportScsiUnmap != 0; }},
    {0x20, "forceEmulation",
     [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportForceTo512e != 0; }},
    {0x40, "sscWriteBuffer",
     [](const KX_CTRL_INFO& i) { return i.ldOperations.supportSSCWriteBack != 0; }},
};

// A cache policy the host can hold and the controller can give: write-back
// and cached I/O need cache memory.
bool cacheFits(U8 bits, const KX_CTRL_INFO& info, Json& keys) {
    if (!putCachePolicy(bits, keys))
        return false;
    return info.hwPresent.memory || (bits & (KX_LD_CACHE_WRITE_BACK | kIoBits)) == 0;
}

// Judges the record against what is held and, when it passes, writes the
// changes into `vd` (a copy of the drive's document).
U32 judge(const KX_LD_PROPERTIES& wanted, const KX_LD_PROPERTIES& held, const KX_CTRL_INFO& info,
          Json& vd) {
    // The name ends within its field and is kept as text.
    const size_t nameLength = strnlen(wanted.name, sizeof(wanted.name));
    if (nameLength == sizeof(wanted.name))
        return status::kFwInvalidParameter;
    for (size_t i = 0; i < nameLength; ++i) {
        if (wanted.name[i] < 0x20 || wanted.name[i] > 0x7E)
            return status::kFwInvalidParameter;
    }
    vd["name"] = std::string(wanted.name);

    const U8 changedCache = wanted.defaultCachePolicy ^ held.defaultCachePolicy;
    if (changedCache != 0) {
        const auto& ld = info.ldOperations;
        if (((changedCache & kReadBits) && !ld.readPolicy) ||
            ((changedCache & kWriteBits) && !ld.writePolicy) ||
            ((changedCache & kIoBits) && !ld.ioPolicy) ||
            !cacheFits(wanted.defaultCachePolicy, info, vd))
            return status::kFwInvalidParameter;
    }
    // The policy in force follows the default unless the record sets it.
    if (wanted.currentCachePolicy != held.currentCachePolicy) {
        Json current = Json::object();
        if (!cacheFits(wanted.currentCachePolicy, info, current))
            return status::kFwInvalidParameter;
        vd["currentCache"] = current;
    } else if (changedCache != 0) {
        vd.erase("currentCache");
    }

    const char* access = accessKey(wanted.accessPolicy);
    if (!access || (wanted.accessPolicy != held.accessPolicy && !info.ldOperations.accessPolicy))
        return status::kFwInvalidParameter;
    vd["access"] = access;
    const char* diskCache = diskCacheKey(wanted.diskCachePolicy);
    if (!diskCache ||
        (wanted.diskCachePolicy != held.diskCachePolicy && !info.ldOperations.diskCachePolicy))
        return status::kFwInvalidParameter;
    vd["diskCache"] = diskCache;

    if (wanted.noBGI > 1)
        return status::kFwInvalidParameter;
    vd["noBgi"] = wanted.noBGI == 1;

    const size_t flagsAt = offsetof(KX_LD_PROPERTIES, noBGI) + 1;
    const U8 flags = byteAt(wanted, flagsAt), heldFlags = byteAt(held, flagsAt);
    if (flags & kReservedFlag)
        return status::kFwInvalidParameter;
    for (const FlagBit& f : kFlagBits) {
        if (((flags ^ heldFlags) & f.mask) && !f.allowed(info))
            return status::kFwInvalidParameter;
        vd[f.key] = (flags & f.mask) != 0;
    }

    // The policy in force is the firmware's to work out; what the record
    // carries there is not taken.
    const char* power = powerPolicyName(wanted.defaultPSPolicy);
    if (wanted.defaultPSPolicy != held.defaultPSPolicy &&
        (!power || !info.ldOperations.supportPowerSavings ||
         (wanted.defaultPSPolicy == KX_LD_PS_POLICY_MAX &&
          !info.ldOperations.supportPSMaxWithCache)))
        return status::kFwInvalidParameter;
    vd["powerPolicy"] = power;

    const size_t bypassAt = offsetof(KX_LD_PROPERTIES, currentPSPolicy) + 1;
    const U8 bypass = byteAt(wanted, bypassAt), heldBypass = byteAt(held, bypassAt);
    if ((((bypass ^ heldBypass) & kAtomicityBits) && !info.ldOperations.supportAtomicity) ||
        (((bypass ^ heldBypass) & kBypassBits) && !info.adapterOperations3.supportCacheBypassModes))
        return status::kFwInvalidParameter;
    vd["atomicity"] = bypass & kAtomicityBits;
    vd["cacheBypass"] = {{"size", (bypass >> 2) & 0x07}, {"mode", (bypass >> 5) & 0x07}};

    for (U8 b : wanted.reserved1) {
        if (b != 0)
            return status::kFwInvalidParameter;
    }
    return status::kOk;
}

// Mailbox word 0 names the drive (target id, sequence number); the record's
// own reference is not looked at.
U32 ldSetProperties(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool) {
    if (!data || in.dataTransferLength != sizeof(KX_LD_PROPERTIES) || in.mbox.w[1] != 0 ||
        in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    VdTarget t;
    const U32 found = findVdTarget(s, ctrl, in, t);
    if (found != status::kOk)
        return found;
    const KX_CTRL_INFO info = identity(s, ctrl);
    if (info.ldOperations.disallowPropChange)
        return status::kFwInvalidParameter;
    KX_LD_PROPERTIES wanted;
    std::memcpy(&wanted, data, sizeof(wanted));
    KX_LD_INFO held;
    fillLdInfo(t.cfg, t.vd->targetId, held);
    Json changed = *t.doc;
    const U32 verdict = judge(wanted, held.ldConfig.properties, info, changed);
    if (verdict != status::kOk)
        return verdict;
    *t.doc = changed;
    s.dirty = true;
    return status::kOk;
}

// The record alone, as the drive's information carries it: mailbox byte 0
// the target id (the read names no sequence number).
U32 ldGetProperties(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    for (size_t i = 1; i < sizeof(in.mbox.b); ++i) {
        if (in.mbox.b[i] != 0)
            return status::kFwInvalidParameter;
    }
    KX_LD_INFO info;
    if (!fillLdInfo(*liveConfig(ctrl), in.mbox.b[0], info))
        return status::kFwDeviceNotFound;
    return answer(c, in, data, reads, &info.ldConfig.properties, sizeof(KX_LD_PROPERTIES));
}

DcmdRegistration registration{
    {KX_DCMD_LD_SET_PROPERTIES, ldSetProperties},
    {KX_DCMD_LD_GET_PROPERTIES, ldGetProperties},
};

}  // namespace

U32 keepAddedLdProperties(const KX_LD_PROPERTIES& p, Json& vd) {
    const char* access = accessKey(p.accessPolicy);
    const char* power = powerPolicyName(p.defaultPSPolicy);
    const U8 flags = byteAt(p, offsetof(KX_LD_PROPERTIES, noBGI) + 1);
    const U8 bypass = byteAt(p, offsetof(KX_LD_PROPERTIES, currentPSPolicy) + 1);
    if (!access || !diskCacheKey(p.diskCachePolicy) || p.noBGI > 1 || (flags & kReservedFlag) || !power)
        return status::kFwInvalidParameter;
    // The name is kept as text, as a properties write keeps it.
    for (size_t i = 0; i < strnlen(p.name, sizeof(p.name)); ++i) {
        if (p.name[i] < 0x20 || p.name[i] > 0x7E)
            return status::kFwInvalidParameter;
    }
    // Only what differs from a new drive's defaults is written, so that the
    // document of a plain drive stays as short as the scenario's own.
    if (p.accessPolicy != KX_LD_ACCESS_RW)
        vd["access"] = access;
    if (p.noBGI)
        vd["noBgi"] = true;
    for (const FlagBit& f : kFlagBits) {
        if (flags & f.mask)
            vd[f.key] = true;
    }
    if (p.defaultPSPolicy != KX_LD_PS_POLICY_CTRL_DEFAULT)
        vd["powerPolicy"] = power;
    if (bypass & kAtomicityBits)
        vd["atomicity"] = bypass & kAtomicityBits;
    if (bypass & kBypassBits)
        vd["cacheBypass"] = {{"size", (bypass >> 2) & 0x07}, {"mode", (bypass >> 5) & 0x07}};
    return status::kOk;
}

}  // namespace corbelixsim
