// The firmware's configuration record: arrays, logical-drive (LD) configurations
// and spares behind a 32-byte header, and the references and state values that
// travel in it. Shared byte for byte with the firmware (and the simulated access
// library), so every placed field is pinned by an assert below.
#pragma once

#include <cstddef>
#include <type_traits>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

union KX_PD_REF {
    struct {
        U16 deviceId;
        U16 seqNum;
    };
    U32 ref;
};

union KX_LD_REF {
    struct {
        U8 targetId;
        U8 targetIdMsb;
        U16 seqNum;
    };
    U32 ref;
};

enum KX_PD_STATE : U16 {
    KX_PD_STATE_UNCONFIGURED_GOOD = 0,
    KX_PD_STATE_UNCONFIGURED_BAD = 1,
    KX_PD_STATE_HOT_SPARE = 2,
    KX_PD_STATE_SANITIZE = 4,
    KX_PD_STATE_OFFLINE = 16,
    KX_PD_STATE_FAILED = 17,
    KX_PD_STATE_REBUILD = 20,
    KX_PD_STATE_ONLINE = 24,
    KX_PD_STATE_COPYBACK = 32,
    KX_PD_STATE_SYSTEM = 64,
    KX_PD_STATE_SHIELD_UNCONFIGURED = 128,
    KX_PD_STATE_SHIELD_HOT_SPARE = 130,
    KX_PD_STATE_SHIELD_CONFIGURED = 144,
};

enum KX_LD_STATE : U8 {
    KX_LD_STATE_OFFLINE = 0,
    KX_LD_STATE_PARTIALLY_DEGRADED = 1,
    KX_LD_STATE_DEGRADED = 2,
    KX_LD_STATE_OPTIMAL = 3,
};

// Values of the LD properties and parameters.
enum KX_LD_CACHE : U8 {
    KX_LD_CACHE_WRITE_BACK = 0x01,
    KX_LD_CACHE_WRITE_ADAPTIVE = 0x02,
    KX_LD_CACHE_READ_AHEAD = 0x04,
    KX_LD_CACHE_READ_ADAPTIVE = 0x08,
    KX_LD_CACHE_WRITE_CACHE_BAD_BBU = 0x10,
    KX_LD_CACHE_ALLOW_WRITE_CACHE = 0x20,
    KX_LD_CACHE_ALLOW_READ_CACHE = 0x40,
};

enum KX_LD_ACCESS : U8 {
    KX_LD_ACCESS_RW = 0,
    KX_LD_ACCESS_READ_ONLY = 2,
    KX_LD_ACCESS_BLOCKED = 3,
    KX_LD_ACCESS_TRANSPORT_READY = 14,
    KX_LD_ACCESS_HIDDEN = 15,
};

enum KX_PD_CACHE : U8 {
    KX_PD_CACHE_UNCHANGED = 0,
    KX_PD_CACHE_ENABLE = 1,
    KX_PD_CACHE_DISABLE = 2,
};

enum KX_LD_EMULATION_TYPE : U8 {
    KX_LD_EMULATION_DEFAULT = 0,
    KX_LD_EMULATION_DISABLE = 1,
};

enum KX_LD_PS_POLICY : U8 {
    KX_LD_PS_POLICY_CTRL_DEFAULT = 0,
    KX_LD_PS_POLICY_AUTO = 1,
    KX_LD_PS_POLICY_MAX = 2,
    KX_LD_PS_POLICY_DONTCACHE = 4,
    KX_LD_PS_POLICY_T10 = 8,
    KX_LD_PS_POLICY_NONE = 254,
    KX_LD_PS_POLICY_RESERVED = 255,
};

enum KX_LD_ENCRYPTION_TYPE : U8 {
    KX_LD_ENCRYPTION_TYPE_NONE = 0,
    KX_LD_ENCRYPTION_TYPE_FDE = 1,
    KX_LD_ENCRYPTION_TYPE_CTRL = 2,
};

enum KX_LD_SSCD_TYPE : U8 {
    KX_LD_SSCD_TYPE_SIMPLE = 1,
    KX_LD_SSCD_TYPE_ELASTIC_CACHE = 2,
};

enum KX_LD_ACCESS_STATUS : U8 {
    KX_LD_ACCESS_STATUS_USER = 0,
    KX_LD_ACCESS_STATUS_SSC_OFFLINE = 1,
    KX_LD_ACCESS_STATUS_PEER_UNAVAILABLE = 2,
};

// One progress entry of a background operation: the completed fraction in
// units of 1/65535 and the seconds elapsed.
struct KX_PROGRESS {
    U16 progress;
    union {
        U16 elapsedSecs;
        U16 elapsedSecsForLastPercent;
    };
};

// Standard array record: at most 32 drives, 8-byte drive entries.
struct KX_ARRAY {
    U64 size;  // blocks
    U8 numDrives;
    U8 reserved;
    U16 arrayRef;
    U8 pad[20];
    struct {
        KX_PD_REF ref;
        U16 fwState;  // KX_PD_STATE as a member of this array
        struct {
            U8 pd;  // enclosure index
            U8 slot;
        } encl;
    } pd[32];
};

// Extended array record: wider counts and positions, 16-byte drive entries.
struct KX_ARRAY_EXT {
    U64 size;  // blocks
    U16 numDrives;
    U16 reserved;
    U16 arrayRef;
    U8 pad[18];
    struct {
        KX_PD_REF ref;
        U16 fwState;
        struct {
            U16 pd;
            U16 slot;
        } encl;
        U8 reserved[6];
    } pd[32];
};

struct KX_SPAN {
    U64 startBlock;  // on the array
    U64 numBlocks;
    U16 arrayRef;
    U8 stateValid : 1;
    U8 state : 7;
    U8 reserved[5];
};

// The LD's changeable settings; also the head of the LD configuration and of
// the LD information record.
struct KX_LD_PROPERTIES {
    KX_LD_REF ldRef;
    char name[16];          // NUL-terminated within the field
    U8 defaultCachePolicy;  // KX_LD_CACHE bits
    U8 accessPolicy;        // KX_LD_ACCESS
    U8 diskCachePolicy;     // KX_PD_CACHE
    U8 currentCachePolicy;
    U8 noBGI;
    struct {
        U8 autoSnapshot : 1;
        U8 disableAutoDeleteOldestPIT : 1;
        U8 exclusiveAccess : 1;
        U8 emulationType : 1;  // KX_LD_EMULATION_TYPE
        U8 scsiUnmapEnabled : 1;
        U8 forceEmulation : 1;
        U8 SSCWriteBuferMode : 1;
        U8 reserved0 : 1;
    };
    U8 defaultPSPolicy;  // KX_LD_PS_POLICY
    U8 currentPSPolicy;
    struct {
        U8 enabledAtomicityType : 2;
        U8 cacheBypassIOSize : 3;
        U8 cacheBypassMode : 3;
    };
    U8 reserved1[3];
};

// The LD's layout and state as the firmware keeps them (read only).
struct KX_LD_PARAMETERS {
    U8 PRL;  // primary RAID level, SNIA DDF numbering
    U8 RLQ;
    U8 SRL;
    U8 stripeSize;  // strip of 2^n blocks of 512 bytes
    U8 numDrives;   // per span
    U8 spanDepth;
    U8 state;  // KX_LD_STATE
    U8 initState;
    U8 isConsistent;
    U8 isMorphing;
    U8 encryptionType;  // KX_LD_ENCRYPTION_TYPE
    U8 isCachePinned;
    U8 badBlocksExist;
    U8 snapshotEnabled;
    U8 notReady;
    union {
        U8 isSSCD;
        U8 SSCDType;  // KX_LD_SSCD_TYPE, 0 for an ordinary LD
    };
    U8 powerSavingOptions;
    U8 piType;
    U8 accessPolicyStatus;   // KX_LD_ACCESS_STATUS
    U8 currentAccessPolicy;  // KX_LD_ACCESS
    struct {
        U8 zephrunWBEnabled : 1;
        U8 ldSmartEnabled : 1;
        U8 isEPD : 1;
        U8 scsiUnmapEnabled : 1;
        U8 reserved : 4;
    } characteristics;
    U8 pad;
    struct {
        U16 rbldErrorCount;
        U8 rbldCounterCleared : 1;
        U8 reserved0 : 7;
        U8 rbldCounterOverflow : 1;
        U8 reserved1 : 7;
    } ldCounters;
    U8 rsvd2[6];
};

struct KX_LD_CONFIG {
    KX_LD_PROPERTIES properties;
    KX_LD_PARAMETERS params;
    KX_SPAN span[8];  // the first params.spanDepth are in use
};

struct KX_SPARE {
    KX_PD_REF ref;
    union {
        struct {
            U8 isDedicated : 1;  // 0: a global spare
            U8 isRevertible : 1;
            U8 isEnclAffinity : 1;
            U8 reserved : 5;
        } spareType;
        U8 type;
    };
    U8 spareUsable;
    U8 reserved;
    U8 arrayCount;
    U16 arrayRef[16];  // the arrays a dedicated spare serves
};

// Header and declared form. The body is packed after the header: arrays, then
// LD configurations, then spares, each section sized by the header; the members
// below sit where the packed body puts them only for one extended array, one LD
// and one spare. The declared form is the smallest buffer of a read.
struct KX_CONFIG_DATA {
    U32 size;  // of the whole record, header included
    U16 arrayCount;
    U16 arraySize;  // sizeof(KX_ARRAY) or sizeof(KX_ARRAY_EXT)
    U16 logDrvCount;
    U16 logDrvSize;
    U16 sparesCount;
    U16 sparesSize;
    U64 currentSSCSize;
    U8 reserved[8];
    union {
        KX_ARRAY array;
        KX_ARRAY_EXT arrayExt;
    };
    KX_LD_CONFIG ld;
    KX_SPARE spare;
};

// The answer to a foreign scan: the DDF header GUID of each foreign
// configuration found, at most eight.
struct KX_DDF_HEADER_GUID {
    U8 headerGuid[24];
};

struct KX_FOREIGN_CFG_GUIDS {
    U32 count;
    KX_DDF_HEADER_GUID ddf[8];
};

#pragma pack(pop)

// Where the sections of a configuration record start. The array layout in force
// (extended or standard) is the controller's, not the record's; the LD and spare
// sections follow the arrays as the header sizes them.
constexpr size_t KX_CONFIG_HEADER_SIZE = 32;

inline size_t kxConfigArrayOffset(U32 index, bool extended) {
    return KX_CONFIG_HEADER_SIZE +
           size_t(index) * (extended ? sizeof(KX_ARRAY_EXT) : sizeof(KX_ARRAY));
}

inline size_t kxConfigLdOffset(const KX_CONFIG_DATA& cfg, U32 index) {
    return KX_CONFIG_HEADER_SIZE + size_t(cfg.arrayCount) * cfg.arraySize +
           size_t(index) * sizeof(KX_LD_CONFIG);
}

inline size_t kxConfigSpareOffset(const KX_CONFIG_DATA& cfg, U32 index) {
    return KX_CONFIG_HEADER_SIZE + size_t(cfg.arrayCount) * cfg.arraySize +
           size_t(cfg.logDrvCount) * cfg.logDrvSize + size_t(index) * sizeof(KX_SPARE);
}

// The most a configuration read may take: far above what any controller
// holds, so a header that claims more is not believed (and no read of
// gigabytes is tried on its word).
constexpr U64 KX_CONFIG_MAX_READ = U64(16) << 20;

// Bytes the header says the record holds; 64 bits, as three products of 16-bit
// counts and sizes may not fit 32.
inline U64 kxConfigDataSize(const KX_CONFIG_DATA& cfg) {
    return KX_CONFIG_HEADER_SIZE + U64(cfg.arrayCount) * cfg.arraySize +
           U64(cfg.logDrvCount) * cfg.logDrvSize + U64(cfg.sparesCount) * cfg.sparesSize;
}

// Section entries; the caller keeps the index below the header's count in a
// record that holds what its header says.
template <typename Entry, typename Cfg>
Entry* kxConfigEntryAt(Cfg* cfg, size_t offset) {
    using Byte = typename std::conditional<std::is_const<Cfg>::value, const U8, U8>::type;
    return reinterpret_cast<Entry*>(reinterpret_cast<Byte*>(cfg) + offset);
}

inline KX_ARRAY* kxConfigArray(KX_CONFIG_DATA* cfg, U32 i) {
    return kxConfigEntryAt<KX_ARRAY>(cfg, kxConfigArrayOffset(i, false));
}
inline const KX_ARRAY* kxConfigArray(const KX_CONFIG_DATA* cfg, U32 i) {
    return kxConfigEntryAt<const KX_ARRAY>(cfg, kxConfigArrayOffset(i, false));
}
inline KX_ARRAY_EXT* kxConfigArrayExt(KX_CONFIG_DATA* cfg, U32 i) {
    return kxConfigEntryAt<KX_ARRAY_EXT>(cfg, kxConfigArrayOffset(i, true));
}
inline const KX_ARRAY_EXT* kxConfigArrayExt(const KX_CONFIG_DATA* cfg, U32 i) {
    return kxConfigEntryAt<const KX_ARRAY_EXT>(cfg, kxConfigArrayOffset(i, true));
}
inline KX_LD_CONFIG* kxConfigLd(KX_CONFIG_DATA* cfg, U32 i) {
    return kxConfigEntryAt<KX_LD_CONFIG>(cfg, kxConfigLdOffset(*cfg, i));
}
inline const KX_LD_CONFIG* kxConfigLd(const KX_CONFIG_DATA* cfg, U32 i) {
    return kxConfigEntryAt<const KX_LD_CONFIG>(cfg, kxConfigLdOffset(*cfg, i));
}
inline KX_SPARE* kxConfigSpare(KX_CONFIG_DATA* cfg, U32 i) {
    return kxConfigEntryAt<KX_SPARE>(cfg, kxConfigSpareOffset(*cfg, i));
}
inline const KX_SPARE* kxConfigSpare(const KX_CONFIG_DATA* cfg, U32 i) {
    return kxConfigEntryAt<const KX_SPARE>(cfg, kxConfigSpareOffset(*cfg, i));
}

// Position of the first array with that reference number, or -1.
inline int kxConfigFindArray(const KX_CONFIG_DATA* cfg, U16 arrayRef, bool extended) {
    for (U32 i = 0; i < cfg->arrayCount; ++i) {
        const U16 ref =
            extended ? kxConfigArrayExt(cfg, i)->arrayRef : kxConfigArray(cfg, i)->arrayRef;
        if (ref == arrayRef)
            return static_cast<int>(i);
    }
    return -1;
}

// A dedicated spare names at most 16 arrays, whatever its count says.
inline U8 kxSpareArrayRefCount(const KX_SPARE& spare) {
    return spare.arrayCount < 16 ? spare.arrayCount : 16;
}

static_assert(sizeof(KX_PD_REF) == 4);
static_assert(offsetof(KX_PD_REF, deviceId) == 0);
static_assert(offsetof(KX_PD_REF, seqNum) == 2);
static_assert(offsetof(KX_PD_REF, ref) == 0);

static_assert(sizeof(KX_LD_REF) == 4);
static_assert(offsetof(KX_LD_REF, targetId) == 0);
static_assert(offsetof(KX_LD_REF, targetIdMsb) == 1);
static_assert(offsetof(KX_LD_REF, seqNum) == 2);
static_assert(offsetof(KX_LD_REF, ref) == 0);

static_assert(sizeof(KX_PROGRESS) == 4);
static_assert(offsetof(KX_PROGRESS, progress) == 0);
static_assert(offsetof(KX_PROGRESS, elapsedSecs) == 2);
static_assert(offsetof(KX_PROGRESS, elapsedSecsForLastPercent) == 2);

static_assert(sizeof(KX_ARRAY) == 288);
static_assert(offsetof(KX_ARRAY, size) == 0);
static_assert(offsetof(KX_ARRAY, numDrives) == 8);
static_assert(offsetof(KX_ARRAY, reserved) == 9);
static_assert(offsetof(KX_ARRAY, arrayRef) == 10);
static_assert(offsetof(KX_ARRAY, pad) == 12);
static_assert(offsetof(KX_ARRAY, pd) == 32);
static_assert(sizeof(KX_ARRAY::pd) == 8 * 32);
static_assert(offsetof(KX_ARRAY, pd[0].ref.deviceId) == 32);
static_assert(offsetof(KX_ARRAY, pd[0].ref.seqNum) == 34);
static_assert(offsetof(KX_ARRAY, pd[0].fwState) == 36);
static_assert(offsetof(KX_ARRAY, pd[0].encl.pd) == 38);
static_assert(offsetof(KX_ARRAY, pd[0].encl.slot) == 39);
static_assert(offsetof(KX_ARRAY, pd[1]) == 40);

static_assert(sizeof(KX_ARRAY_EXT) == 544);
static_assert(offsetof(KX_ARRAY_EXT, size) == 0);
static_assert(offsetof(KX_ARRAY_EXT, numDrives) == 8);
static_assert(offsetof(KX_ARRAY_EXT, reserved) == 10);
static_assert(offsetof(KX_ARRAY_EXT, arrayRef) == 12);
static_assert(offsetof(KX_ARRAY_EXT, pad) == 14);
static_assert(offsetof(KX_ARRAY_EXT, pd) == 32);
static_assert(sizeof(KX_ARRAY_EXT::pd) == 16 * 32);
static_assert(offsetof(KX_ARRAY_EXT, pd[0].ref.deviceId) == 32);
static_assert(offsetof(KX_ARRAY_EXT, pd[0].ref.seqNum) == 34);
static_assert(offsetof(KX_ARRAY_EXT, pd[0].fwState) == 36);
static_assert(offsetof(KX_ARRAY_EXT, pd[0].encl.pd) == 38);
static_assert(offsetof(KX_ARRAY_EXT, pd[0].encl.slot) == 40);
static_assert(offsetof(KX_ARRAY_EXT, pd[0].reserved) == 42);
static_assert(offsetof(KX_ARRAY_EXT, pd[1]) == 48);

static_assert(sizeof(KX_SPAN) == 24);
static_assert(offsetof(KX_SPAN, startBlock) == 0);
static_assert(offsetof(KX_SPAN, numBlocks) == 8);
static_assert(offsetof(KX_SPAN, arrayRef) == 16);
static_assert(offsetof(KX_SPAN, reserved) == 19);

static_assert(sizeof(KX_LD_PROPERTIES) == 32);
static_assert(offsetof(KX_LD_PROPERTIES, ldRef) == 0);
static_assert(offsetof(KX_LD_PROPERTIES, name) == 4);
static_assert(offsetof(KX_LD_PROPERTIES, defaultCachePolicy) == 20);
static_assert(offsetof(KX_LD_PROPERTIES, accessPolicy) == 21);
static_assert(offsetof(KX_LD_PROPERTIES, diskCachePolicy) == 22);
static_assert(offsetof(KX_LD_PROPERTIES, currentCachePolicy) == 23);
static_assert(offsetof(KX_LD_PROPERTIES, noBGI) == 24);
static_assert(offsetof(KX_LD_PROPERTIES, defaultPSPolicy) == 26);
static_assert(offsetof(KX_LD_PROPERTIES, currentPSPolicy) == 27);
static_assert(offsetof(KX_LD_PROPERTIES, reserved1) == 29);

static_assert(sizeof(KX_LD_PARAMETERS) == 32);
static_assert(offsetof(KX_LD_PARAMETERS, PRL) == 0);
static_assert(offsetof(KX_LD_PARAMETERS, RLQ) == 1);
static_assert(offsetof(KX_LD_PARAMETERS, SRL) == 2);
static_assert(offsetof(KX_LD_PARAMETERS, stripeSize) == 3);
static_assert(offsetof(KX_LD_PARAMETERS, numDrives) == 4);
static_assert(offsetof(KX_LD_PARAMETERS, spanDepth) == 5);
static_assert(offsetof(KX_LD_PARAMETERS, state) == 6);
static_assert(offsetof(KX_LD_PARAMETERS, initState) == 7);
static_assert(offsetof(KX_LD_PARAMETERS, isConsistent) == 8);
static_assert(offsetof(KX_LD_PARAMETERS, isMorphing) == 9);
static_assert(offsetof(KX_LD_PARAMETERS, encryptionType) == 10);
static_assert(offsetof(KX_LD_PARAMETERS, isCachePinned) == 11);
static_assert(offsetof(KX_LD_PARAMETERS, badBlocksExist) == 12);
static_assert(offsetof(KX_LD_PARAMETERS, snapshotEnabled) == 13);
static_assert(offsetof(KX_LD_PARAMETERS, notReady) == 14);
static_assert(offsetof(KX_LD_PARAMETERS, isSSCD) == 15);
static_assert(offsetof(KX_LD_PARAMETERS, SSCDType) == 15);
static_assert(offsetof(KX_LD_PARAMETERS, powerSavingOptions) == 16);
static_assert(offsetof(KX_LD_PARAMETERS, piType) == 17);
static_assert(offsetof(KX_LD_PARAMETERS, accessPolicyStatus) == 18);
static_assert(offsetof(KX_LD_PARAMETERS, currentAccessPolicy) == 19);
static_assert(offsetof(KX_LD_PARAMETERS, characteristics) == 20);
static_assert(offsetof(KX_LD_PARAMETERS, pad) == 21);
static_assert(offsetof(KX_LD_PARAMETERS, ldCounters) == 22);
static_assert(offsetof(KX_LD_PARAMETERS, ldCounters.rbldErrorCount) == 22);
static_assert(offsetof(KX_LD_PARAMETERS, rsvd2) == 26);

static_assert(sizeof(KX_LD_CONFIG) == 256);
static_assert(offsetof(KX_LD_CONFIG, properties) == 0);
static_assert(offsetof(KX_LD_CONFIG, properties.ldRef) == 0);
static_assert(offsetof(KX_LD_CONFIG, params) == 32);
static_assert(offsetof(KX_LD_CONFIG, params.numDrives) == 36);
static_assert(offsetof(KX_LD_CONFIG, params.spanDepth) == 37);
static_assert(offsetof(KX_LD_CONFIG, params.state) == 38);
static_assert(offsetof(KX_LD_CONFIG, span) == 64);
static_assert(sizeof(KX_LD_CONFIG::span) == 24 * 8);

static_assert(sizeof(KX_SPARE) == 40);
static_assert(offsetof(KX_SPARE, ref) == 0);
static_assert(offsetof(KX_SPARE, spareType) == 4);
static_assert(offsetof(KX_SPARE, type) == 4);
static_assert(offsetof(KX_SPARE, spareUsable) == 5);
static_assert(offsetof(KX_SPARE, reserved) == 6);
static_assert(offsetof(KX_SPARE, arrayCount) == 7);
static_assert(offsetof(KX_SPARE, arrayRef) == 8);

static_assert(sizeof(KX_CONFIG_DATA) == 872);
static_assert(offsetof(KX_CONFIG_DATA, size) == 0);
static_assert(offsetof(KX_CONFIG_DATA, arrayCount) == 4);
static_assert(offsetof(KX_CONFIG_DATA, arraySize) == 6);
static_assert(offsetof(KX_CONFIG_DATA, logDrvCount) == 8);
static_assert(offsetof(KX_CONFIG_DATA, logDrvSize) == 10);
static_assert(offsetof(KX_CONFIG_DATA, sparesCount) == 12);
static_assert(offsetof(KX_CONFIG_DATA, sparesSize) == 14);
static_assert(offsetof(KX_CONFIG_DATA, currentSSCSize) == 16);
static_assert(offsetof(KX_CONFIG_DATA, reserved) == 24);
static_assert(offsetof(KX_CONFIG_DATA, array) == KX_CONFIG_HEADER_SIZE);
static_assert(offsetof(KX_CONFIG_DATA, arrayExt) == KX_CONFIG_HEADER_SIZE);
static_assert(offsetof(KX_CONFIG_DATA, ld) == 576);
static_assert(offsetof(KX_CONFIG_DATA, spare) == 832);

static_assert(sizeof(KX_DDF_HEADER_GUID) == 24);
static_assert(sizeof(KX_FOREIGN_CFG_GUIDS) == 196);
static_assert(offsetof(KX_FOREIGN_CFG_GUIDS, count) == 0);
static_assert(offsetof(KX_FOREIGN_CFG_GUIDS, ddf) == 4);
