// The firmware's answers about single elements: a virtual drive's properties
// write and the array resize (progress is answered with the drive and
// virtual-drive operations).
#include <cstddef>
#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

Configuration configOf(const Json& ctrl) {
    return deriveConfiguration(ctrl, "controller " + std::to_string(num(ctrl, "index")));
}

Json* mutableVirtualDrive(Session& s, U32 ctrlIndex, U16 targetId) {
    for (Json& ctrl : s.host.doc()["controllers"]) {
        if (num(ctrl, "index", ~0ULL) != ctrlIndex || !ctrl.contains("virtualDrives"))
            continue;
        for (Json& vd : ctrl["virtualDrives"]) {
            if (num(vd, "targetId", ~0ULL) == targetId)
                return &vd;
        }
    }
    return nullptr;
}

// The scenario keys that hold a cache policy, or false when the bits name a
// policy the host does not model.
bool cachePolicyKeys(U8 bits, Json& vd) {
    const U8 read = bits & KX_LD_CACHE_READ_AHEAD;
    const U8 write = bits & (KX_LD_CACHE_WRITE_BACK | KX_LD_CACHE_WRITE_CACHE_BAD_BBU);
    const U8 io = bits & (KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE);
    if ((bits & ~(read | write | io)) != 0 || write == KX_LD_CACHE_WRITE_CACHE_BAD_BBU ||
        (io != 0 && io != (KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE)))
        return false;
    vd["readPolicy"] = read ? "ra" : "nora";
    vd["writePolicy"] = write == 0 ? "wt" : write == KX_LD_CACHE_WRITE_BACK ? "wb" : "awb";
    vd["ioPolicy"] = io ? "cached" : "direct";
    return true;
}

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

// Mailbox word 0 names the drive (target id, sequence number); the record's
// own reference is not looked at. The name, cache, access and drive-cache
// policies are kept; a change to a property the host does not model answers
// OXU_STAT_INVALID_CMD and keeps nothing.
U32 ldSetProperties(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool) {
    if (!data || in.dataTransferLength != sizeof(KX_LD_PROPERTIES))
        return status::kFwInvalidParameter;
    KX_LD_REF ref;
    std::memcpy(&ref, in.mbox.b, sizeof(ref));
    const U16 targetId = static_cast<U16>(ref.targetId | ref.targetIdMsb << 8);
    const Configuration cfg = configOf(ctrl);
    const CfgVirtualDrive* current = cfg.virtualDrive(targetId);
    if (!current)
        return status::kFwDeviceNotFound;
    if (ref.seqNum != current->seqNum)
        return OXU_STAT_INVALID_SEQUENCE_NUMBER;

    KX_LD_PROPERTIES wanted;
    std::memcpy(&wanted, data, sizeof(wanted));
    // The name ends within its field and is kept as text.
    const size_t nameLength = strnlen(wanted.name, sizeof(wanted.name));
    if (nameLength == sizeof(wanted.name))
        return status::kFwInvalidParameter;
    for (size_t i = 0; i < nameLength; ++i) {
        if (wanted.name[i] < 0x20 || wanted.name[i] > 0x7E)
            return status::kFwInvalidParameter;
    }
    KX_LD_INFO info;
    fillLdInfo(cfg, targetId, info);
    const KX_LD_PROPERTIES& held = info.ldConfig.properties;
    // Beyond these the record must stay as it is: the ones the host keeps
    // are compared as a block from noBGI on.
    if (std::memcmp(&wanted.noBGI, &held.noBGI,
                    sizeof(KX_LD_PROPERTIES) - offsetof(KX_LD_PROPERTIES, noBGI)) != 0)
        return status::kFwInvalidCmd;

    Json* vd = mutableVirtualDrive(s, c.param->ctrlId, targetId);
    const char* access = accessKey(wanted.accessPolicy);
    const char* diskCache = diskCacheKey(wanted.diskCachePolicy);
    if (!vd)
        return status::kFwDeviceNotFound;
    if (!access || !diskCache)
        return status::kFwInvalidParameter;
    Json changed = *vd;
    if (!cachePolicyKeys(wanted.defaultCachePolicy, changed))
        return status::kFwInvalidCmd;
    changed["access"] = access;
    changed["diskCache"] = diskCache;
    changed["name"] = std::string(wanted.name);
    *vd = changed;
    s.dirty = true;
    return status::kOk;
}

// The firmware takes the array to the size the record gives. The host keeps
// every array at its smallest member's coerced size, so that is the one size
// it takes; above it or below what the virtual drives use is refused.
U32 cfgResizeArray(Session&, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (!data || in.dataTransferLength != sizeof(KX_ARRAY))
        return status::kFwInvalidParameter;
    KX_ARRAY wanted;
    std::memcpy(&wanted, data, sizeof(wanted));
    const Configuration cfg = configOf(ctrl);
    for (const CfgDiskGroup& dg : cfg.diskGroups) {
        for (size_t a : dg.arrays) {
            const CfgArray& array = cfg.arrays[a];
            if (array.missing || array.ref != wanted.arrayRef)
                continue;
            if (wanted.size > array.blocks || wanted.size < dg.usedBlocks)
                return status::kFwInvalidParameter;
            return wanted.size == array.blocks ? status::kOk : status::kFwInvalidCmd;
        }
    }
    return OXU_STAT_ARRAY_INDEX_INVALID;
}

DcmdRegistration registration{
    {KX_DCMD_LD_SET_PROPERTIES, ldSetProperties},
    {KX_DCMD_CFG_RESIZE_ARRAY, cfgResizeArray},
};

}  // namespace

}  // namespace corbelixsim
