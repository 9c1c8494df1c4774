// Records and values of the whole-controller commands: profiles, the IOV
// private information, the NV-cache erase report, the maintenance mode and
// the power operations of a drive slot. The personality record is in
// KxCtrlPersonality.h.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum KX_CTRL_MAINTENANCE_MODE : U8 {
    KX_CTRL_MAINTENANCE_MODE_NORMAL = 0,
    KX_CTRL_MAINTENANCE_MODE_NO_LDS_OR_DEVICES = 1,
};

enum KX_ENCL_SLOT_DFC_DEV_POWER_OP : U8 {
    KX_ENCL_SLOT_DFC_DEV_POWER_OP_ON = 0,
    KX_ENCL_SLOT_DFC_DEV_POWER_OP_OFF = 1,
    KX_ENCL_SLOT_DFC_DEV_POWER_OP_POWERCYCLE = 2,
    KX_ENCL_SLOT_DFC_DEV_POWER_OP_INVALID = 255,
};

#pragma pack(push, 1)

struct KX_CTRL_PROFILE_ENTRY {
    U16 profileId;
    U8 personalityMode;
    U8 reserved1[5];
    U16 maxPdCount;
    U16 maxLdCount;
    U16 maxAHCICount;
    U16 maxNVMeCount;
    struct {
        U32 isDefaultProfile : 1;
        U32 isCompatibleWithCurTopology : 1;
        U32 isOptimizedProfile : 1;
        U32 isNVMeOnlyProfile : 1;
        U32 isWBSupported : 1;
        U32 reserved3 : 27;
    } flags;
    U8 reserved2[44];
};

// Declared with one entry; a list of n profiles takes 16 + 64 x n bytes.
struct KX_CTRL_PROFILE_LIST {
    U16 curProfileId;
    U16 requestedProfileId;
    U16 profileEntrySize;
    U16 profileEntryCount;
    U8 profileListOffset;
    U8 reserved[3];
    U32 support;  // all bits reserved
    KX_CTRL_PROFILE_ENTRY profileList[1];
};

struct KX_CTRL_IOV_PRIVATE_INFO {
    struct {
        U32 supportResetNowEx : 1;
        U32 reserved : 31;
    } ctrlCapabilities;
    U8 reserved[28];
};

struct KX_NVCACHE_ERASE_INFO {
    U64 totalBlockCount;
    U64 badBlockCount;
    U8 blockSize;
    U8 reserved[7];
};

#pragma pack(pop)

// Bytes a profile list of `count` entries takes.
constexpr U32 kxCtrlProfileListSize(U32 count) {
    return static_cast<U32>(offsetof(KX_CTRL_PROFILE_LIST, profileList) +
                            sizeof(KX_CTRL_PROFILE_ENTRY) * count);
}

static_assert(sizeof(KX_CTRL_PROFILE_ENTRY) == 64);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, profileId) == 0);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, personalityMode) == 2);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, reserved1) == 3);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, maxPdCount) == 8);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, maxLdCount) == 10);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, maxAHCICount) == 12);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, maxNVMeCount) == 14);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, flags) == 16);
static_assert(offsetof(KX_CTRL_PROFILE_ENTRY, reserved2) == 20);

static_assert(sizeof(KX_CTRL_PROFILE_LIST) == 80);
static_assert(offsetof(KX_CTRL_PROFILE_LIST, curProfileId) == 0);
static_assert(offsetof(KX_CTRL_PROFILE_LIST, requestedProfileId) == 2);
static_assert(offsetof(KX_CTRL_PROFILE_LIST, profileEntrySize) == 4);
static_assert(offsetof(KX_CTRL_PROFILE_LIST, profileEntryCount) == 6);
static_assert(offsetof(KX_CTRL_PROFILE_LIST, profileListOffset) == 8);
static_assert(offsetof(KX_CTRL_PROFILE_LIST, reserved) == 9);
static_assert(offsetof(KX_CTRL_PROFILE_LIST, support) == 12);
static_assert(offsetof(KX_CTRL_PROFILE_LIST, profileList) == 16);

static_assert(sizeof(KX_CTRL_IOV_PRIVATE_INFO) == 32);
static_assert(offsetof(KX_CTRL_IOV_PRIVATE_INFO, ctrlCapabilities) == 0);
static_assert(offsetof(KX_CTRL_IOV_PRIVATE_INFO, reserved) == 4);

static_assert(sizeof(KX_NVCACHE_ERASE_INFO) == 24);
static_assert(offsetof(KX_NVCACHE_ERASE_INFO, totalBlockCount) == 0);
static_assert(offsetof(KX_NVCACHE_ERASE_INFO, badBlockCount) == 8);
static_assert(offsetof(KX_NVCACHE_ERASE_INFO, blockSize) == 16);
static_assert(offsetof(KX_NVCACHE_ERASE_INFO, reserved) == 17);
