// MPI 2.6 RAID volume creation: the host-to-adapter data of RAID ACTION
// 0x02 (a 44-byte head, then one 4-byte entry per member disk) and its
// creation flags. Shared by the integrated-RAID access library, which
// builds it, and the stand-in firmware, which judges it.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_MPI2_RAID_VOLUME_PHYSDISK {
    U8 RAIDSetNum;  // 0
    U8 PhysDiskMap;  // RAID 0/1E: the member's position; RAID 1: 1 primary, 2 secondary
    U16 PhysDiskDevHandle;
};
static_assert(sizeof(KX_MPI2_RAID_VOLUME_PHYSDISK) == 4);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_PHYSDISK, PhysDiskMap) == 1);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_PHYSDISK, PhysDiskDevHandle) == 2);

struct KX_MPI2_RAID_VOLUME_CREATION_STRUCT {
    U8 NumPhysDisks;
    U8 VolumeType;  // KX_MPI2_RAID_VOL_TYPE (0 RAID 0, 1 RAID 1E, 2 RAID 1)
    U16 Reserved1;
    U32 VolumeCreationFlags;
    U32 VolumeSettings;
    U8 Reserved2;
    U8 ResyncRate;
    U16 DataScrubDuration;
    U64 VolumeMaxLBA;
    U32 StripeSize;  // blocks; 0 for RAID 1
    U8 Name[16];
    KX_MPI2_RAID_VOLUME_PHYSDISK PhysDisk[1];  // NumPhysDisks of them
};
static_assert(sizeof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT) == 48);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, NumPhysDisks) == 0x00);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, VolumeType) == 0x01);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, VolumeCreationFlags) == 0x04);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, VolumeSettings) == 0x08);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, ResyncRate) == 0x0D);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, DataScrubDuration) == 0x0E);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, VolumeMaxLBA) == 0x10);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, StripeSize) == 0x18);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, Name) == 0x1C);
static_assert(offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, PhysDisk) == 0x2C);

#pragma pack(pop)

// Bytes of the creation data for n member disks.
constexpr U32 kxRaidVolumeCreationBytes(U32 disks) { return 0x2C + 4 * disks; }

// VolumeCreationFlags: the low two bits name the initialisation the host
// asked for (0, 2 or 3), bit 2 starts a background initialisation, the top
// bit applies the firmware's default settings.
constexpr U32 KX_MPI2_RAID_VOL_CREATION_INIT_MASK = 0x00000003;
constexpr U32 KX_MPI2_RAID_VOL_CREATION_BACKGROUND_INIT = 0x00000004;
constexpr U32 KX_MPI2_RAID_VOL_CREATION_DEFAULT_SETTINGS = 0x80000000;
// ActionDataWord of the creation: a protection-information volume.
constexpr U32 KX_MPI2_RAID_VOL_CREATION_PI_VOLUME = 0x80000000;
