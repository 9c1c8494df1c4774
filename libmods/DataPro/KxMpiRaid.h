// MPI 2.6 integrated-RAID pages and messages: IOC page 6, manufacturing
// pages 4 and 10, the RAID configuration, volume and physical-disk pages,
// the RAID ACTION request and reply with their action data. Shared by the
// integrated-RAID access library and the stand-in firmware. Fields the
// published interface leaves reserved, or that no caller reads, are marked
// ours where we chose their place.
#pragma once

#include <cstddef>

#include "libmods/DataPro/KxMpiPages.h"

#pragma pack(push, 1)

enum KX_MPI2_RAID_PAGE_TYPE : U8 {
    KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME = 0x08,
    KX_MPI2_CONFIG_PAGETYPE_RAID_PHYSDISK = 0x0A,
    KX_MPI2_CONFIG_EXTPAGETYPE_RAID_CONFIG = 0x16,
};

// Page address forms of the RAID pages (top nibble) and their start values.
constexpr U32 KX_MPI2_RAID_VOLUME_PGAD_GET_NEXT_HANDLE = 0x00000000;
constexpr U32 KX_MPI2_RAID_VOLUME_PGAD_HANDLE = 0x10000000;
constexpr U32 KX_MPI2_PHYSDISK_PGAD_GET_NEXT_NUMBER = 0x00000000;
constexpr U32 KX_MPI2_PHYSDISK_PGAD_NUMBER = 0x10000000;
constexpr U32 KX_MPI2_PHYSDISK_PGAD_DEVHANDLE = 0x20000000;
constexpr U32 KX_MPI2_RAID_CONFIG_PGAD_GET_NEXT_CONFIGNUM = 0x00000000;
constexpr U32 KX_MPI2_RAID_CONFIG_PGAD_CONFIGNUM = 0x10000000;
constexpr U32 KX_MPI2_RAID_CONFIG_PGAD_ACTIVE = 0x20000000;

// IOC page 6: the integrated-RAID limits (60 bytes).
struct KX_MPI2_CONFIG_PAGE_IOC_6 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 CapabilitiesFlags;  // 0x01 global spares, 0x02 RAID 0, 0x04 RAID 1E, 0x08 RAID 1, 0x20 4K
    U8 MaxDrivesRAID0;
    U8 MaxDrivesRAID1;
    U8 MaxDrivesRAID1E;
    U8 MaxDrivesRAID10;
    U8 MinDrivesRAID0;
    U8 MinDrivesRAID1;
    U8 MinDrivesRAID1E;
    U8 MinDrivesRAID10;
    U32 Reserved1;
    U8 MaxGlobalHotSpares;
    U8 MaxPhysDisks;
    U8 MaxVolumes;
    U8 MaxConfigs;
    U8 MaxOCEDisks;
    U8 Reserved2[3];
    U32 SupportedStripeSizeMapRAID0;  // bit n: stripes of 2^n blocks of 512 bytes
    U32 SupportedStripeSizeMapRAID1E;
    U32 SupportedStripeSizeMapRAID10;
    U32 Reserved3;
    U32 Reserved4;
    U8 NumHotSpares;
    U8 Reserved5[3];
    U32 Reserved6[2];
};
static_assert(sizeof(KX_MPI2_CONFIG_PAGE_IOC_6) == 60);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, CapabilitiesFlags) == 4);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxDrivesRAID0) == 8);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxDrivesRAID1) == 9);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxDrivesRAID1E) == 10);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MinDrivesRAID0) == 12);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MinDrivesRAID1) == 13);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MinDrivesRAID1E) == 14);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxGlobalHotSpares) == 20);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxPhysDisks) == 21);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxVolumes) == 22);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, SupportedStripeSizeMapRAID0) == 28);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, SupportedStripeSizeMapRAID1E) == 32);

// Manufacturing page 4: the integrated-RAID defaults (108 bytes). Only the
// fields the library reads are named; their places are the library's.
struct KX_MPI2_CONFIG_PAGE_MAN_4 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 Reserved1;
    U32 Flags;  // bits 10-12 coercion; byte 10 bit 6 SSD/HDD mix, bit 7 SSD mix
    U8 Reserved2[64];  // ours: inquiry data and the RAID 0 volume settings
    U32 RAID1EVolumeSettings;  // bit 2: auto rebuild off
    U32 RAID1VolumeSettings;   // bit 2: auto rebuild off
    U8 Reserved3[17];
    U8 ResyncRate;
    U8 Reserved4[6];
};
static_assert(sizeof(KX_MPI2_CONFIG_PAGE_MAN_4) == 108);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_MAN_4, Flags) == 8);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_MAN_4, RAID1EVolumeSettings) == 76);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_MAN_4, RAID1VolumeSettings) == 80);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_MAN_4, ResyncRate) == 101);

// Manufacturing page 10: the OEM's integrated-RAID switches (104 bytes).
struct KX_MPI2_CONFIG_PAGE_MAN_10 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 OEMIdentifier;  // 0: no OEM settings
    U8 Reserved1[7];   // ours
    U32 OEMFlags;      // bit 0 no OCE without drives, 1 no odd RAID 1E, 2 R1E as R10, 8 PI
    U8 Reserved2[88];
};
static_assert(sizeof(KX_MPI2_CONFIG_PAGE_MAN_10) == 104);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_MAN_10, OEMIdentifier) == 4);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_MAN_10, OEMFlags) == 12);

// RAID configuration page 0 (extended 0x16): one configuration and its
// elements (56 bytes with one element).
enum KX_MPI2_RAIDCONFIG0_ELEMENT_TYPE : U16 {
    KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT = 0x0000,
    KX_MPI2_RAIDCONFIG0_EFLAGS_VOL_PHYS_DISK_ELEMENT = 0x0001,
    KX_MPI2_RAIDCONFIG0_EFLAGS_HOT_SPARE_ELEMENT = 0x0002,
    KX_MPI2_RAIDCONFIG0_EFLAGS_OCE_ELEMENT = 0x0003,
};
constexpr U16 KX_MPI2_RAIDCONFIG0_EFLAGS_MASK_ELEMENT_TYPE = 0x000F;
constexpr U32 KX_MPI2_RAIDCONFIG0_FLAG_FOREIGN_CONFIG = 0x00000001;

struct KX_MPI2_RAIDCONFIG0_CONFIG_ELEMENT {
    U16 ElementFlags;
    U16 VolDevHandle;
    U8 HotSparePool;
    U8 PhysDiskNum;
    U16 PhysDiskDevHandle;
};
static_assert(sizeof(KX_MPI2_RAIDCONFIG0_CONFIG_ELEMENT) == 8);
static_assert(offsetof(KX_MPI2_RAIDCONFIG0_CONFIG_ELEMENT, VolDevHandle) == 2);
static_assert(offsetof(KX_MPI2_RAIDCONFIG0_CONFIG_ELEMENT, PhysDiskNum) == 5);

struct KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U8 NumHotSpares;
    U8 NumPhysDisks;
    U8 NumVolumes;
    U8 ConfigNum;
    U32 Flags;
    U8 ConfigGUID[24];
    U32 Reserved1;
    U8 NumElements;
    U8 Reserved2;
    U16 Reserved3;
    KX_MPI2_RAIDCONFIG0_CONFIG_ELEMENT ConfigElement[1];  // NumElements of them
};
static_assert(sizeof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0) == 56);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumHotSpares) == 8);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumPhysDisks) == 9);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumVolumes) == 10);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigNum) == 11);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, Flags) == 12);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements) == 44);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigElement) == 48);

// RAID volume page 0 (44 bytes with one member).
enum KX_MPI2_RAID_VOL_STATE : U8 {
    KX_MPI2_RAID_VOL_STATE_MISSING = 0x00,
    KX_MPI2_RAID_VOL_STATE_FAILED = 0x01,
    KX_MPI2_RAID_VOL_STATE_INITIALIZING = 0x02,
    KX_MPI2_RAID_VOL_STATE_ONLINE = 0x03,
    KX_MPI2_RAID_VOL_STATE_DEGRADED = 0x04,
    KX_MPI2_RAID_VOL_STATE_OPTIMAL = 0x05,
};
enum KX_MPI2_RAID_VOL_TYPE : U8 {
    KX_MPI2_RAID_VOL_TYPE_RAID0 = 0x00,
    KX_MPI2_RAID_VOL_TYPE_RAID1E = 0x01,
    KX_MPI2_RAID_VOL_TYPE_RAID1 = 0x02,
};
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_ENABLED = 0x00000001;
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE = 0x00000004;
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_BAD_BLOCK_TABLE_FULL = 0x00000008;
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_RAID1E_ADJACENT = 0x00000010;
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_CAPACITY_EXPANSION = 0x00000040;
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_RESYNC_IN_PROGRESS = 0x00010000;
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_BGI_IN_PROGRESS = 0x00020000;
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_OCE_IN_PROGRESS = 0x00040000;
constexpr U32 KX_MPI2_RAIDVOL0_STATUS_FLAG_CC_IN_PROGRESS = 0x00080000;
// PhysDiskMap of a RAID 1 member.
constexpr U8 KX_MPI2_RAIDVOL0_PHYSDISK_PRIMARY = 0x01;
constexpr U8 KX_MPI2_RAIDVOL0_PHYSDISK_SECONDARY = 0x02;

struct KX_MPI2_RAIDVOL0_PHYS_DISK {
    U8 RAIDSetNum;
    U8 PhysDiskMap;
    U8 PhysDiskNum;
    U8 Reserved;
};
static_assert(sizeof(KX_MPI2_RAIDVOL0_PHYS_DISK) == 4);
static_assert(offsetof(KX_MPI2_RAIDVOL0_PHYS_DISK, PhysDiskNum) == 2);

struct KX_MPI2_CONFIG_PAGE_RAID_VOL_0 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U16 DevHandle;
    U8 VolumeState;
    U8 VolumeType;
    U32 VolumeStatusFlags;
    U16 VolumeSettings;  // low two bits: 1 write cache off, 2 on
    U8 HotSparePool;
    U8 Reserved0;
    U64 MaxLBA;
    U32 StripeSize;  // blocks; 0 for RAID 1
    U16 BlockSize;
    U16 Reserved1;
    U8 SupportedPhysDisks;
    U8 ResyncRate;
    U16 DataScrubDuration;
    U8 NumPhysDisks;
    U8 Reserved2;
    U8 Reserved3;
    U8 InactiveStatus;
    KX_MPI2_RAIDVOL0_PHYS_DISK PhysDisk[1];  // NumPhysDisks of them
};
static_assert(sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0) == 44);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, DevHandle) == 4);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeState) == 6);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeType) == 7);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeStatusFlags) == 8);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeSettings) == 0x0C);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, MaxLBA) == 0x10);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, StripeSize) == 0x18);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, BlockSize) == 0x1C);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, NumPhysDisks) == 0x24);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk) == 0x28);

// RAID volume page 1 (64 bytes).
struct KX_MPI2_CONFIG_PAGE_RAID_VOL_1 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U16 DevHandle;
    U16 Reserved0;
    U8 GUID[24];
    U8 Name[16];
    U64 WWID;
    U32 Reserved1;
    U32 Reserved2;
};
static_assert(sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1) == 64);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1, DevHandle) == 4);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1, Name) == 0x20);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1, WWID) == 0x30);

// RAID physical disk page 0 (120 bytes).
enum KX_MPI2_RAID_PD_STATE : U8 {
    KX_MPI2_RAID_PD_STATE_NOT_CONFIGURED = 0x00,
    KX_MPI2_RAID_PD_STATE_NOT_COMPATIBLE = 0x01,
    KX_MPI2_RAID_PD_STATE_OFFLINE = 0x02,
    KX_MPI2_RAID_PD_STATE_ONLINE = 0x03,
    KX_MPI2_RAID_PD_STATE_HOT_SPARE = 0x04,
    KX_MPI2_RAID_PD_STATE_DEGRADED = 0x05,
    KX_MPI2_RAID_PD_STATE_REBUILDING = 0x06,
    KX_MPI2_RAID_PD_STATE_OPTIMAL = 0x07,
};
constexpr U8 KX_MPI2_PHYSDISK0_OFFLINE_REASON_MISSING = 0x01;
constexpr U32 KX_MPI2_PHYSDISK0_STATUS_FLAG_OUT_OF_SYNC = 0x00000001;
constexpr U32 KX_MPI2_PHYSDISK0_STATUS_FLAG_INACTIVE_VOLUME = 0x00000004;
constexpr U32 KX_MPI2_PHYSDISK0_STATUS_FLAG_NOT_CERTIFIED = 0x00000040;

struct KX_MPI2_RAIDPHYSDISK0_INQUIRY_DATA {
    U8 VendorID[8];
    U8 ProductID[16];
    U8 ProductRevLevel[4];
    U8 SerialNum[32];
};
static_assert(sizeof(KX_MPI2_RAIDPHYSDISK0_INQUIRY_DATA) == 60);

struct KX_MPI2_CONFIG_PAGE_RD_PDISK_0 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U16 DevHandle;
    U8 Reserved1;
    U8 PhysDiskNum;
    U16 Reserved2;
    U8 HotSparePool;
    U8 Reserved3;
    U32 Reserved4;
    KX_MPI2_RAIDPHYSDISK0_INQUIRY_DATA InquiryData;
    U32 Reserved5;
    U8 PhysDiskState;
    U8 OfflineReason;
    U8 IncompatibleReason;
    U8 PhysDiskAttributes;
    U32 PhysDiskStatusFlags;
    U64 DeviceMaxLBA;
    U64 HostMaxLBA;
    U64 CoercedMaxLBA;
    U16 BlockSize;
    U16 Reserved6;
    U32 Reserved7;
};
static_assert(sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0) == 120);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, DevHandle) == 4);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, PhysDiskNum) == 7);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, PhysDiskState) == 0x50);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, OfflineReason) == 0x51);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, PhysDiskStatusFlags) == 0x54);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, DeviceMaxLBA) == 0x58);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, HostMaxLBA) == 0x60);

// RAID physical disk page 1: the paths to one disk (36 bytes with one).
struct KX_MPI2_RAIDPHYSDISK1_PATH {
    U16 DevHandle;
    U16 Reserved1;
    U64 WWID;
    U64 OwnerWWID;
    U8 OwnerIdentifier;
    U8 Reserved2;
    U16 Flags;
};
static_assert(sizeof(KX_MPI2_RAIDPHYSDISK1_PATH) == 24);

struct KX_MPI2_CONFIG_PAGE_RD_PDISK_1 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 NumPhysDiskPaths;
    U8 PhysDiskNum;
    U16 Reserved1;
    U32 Reserved2;
    KX_MPI2_RAIDPHYSDISK1_PATH PhysicalDiskPath[1];  // NumPhysDiskPaths of them
};
static_assert(sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1) == 36);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1, NumPhysDiskPaths) == 4);
static_assert(offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1, PhysicalDiskPath) == 12);

// RAID ACTION (function 0x15): the request and its 44-byte reply.
enum KX_MPI2_RAID_ACTION_CODE : U8 {
    KX_MPI2_RAID_ACTION_INDICATOR_STRUCT = 0x01,
    KX_MPI2_RAID_ACTION_CREATE_VOLUME = 0x02,
    KX_MPI2_RAID_ACTION_DELETE_VOLUME = 0x03,
    KX_MPI2_RAID_ACTION_PHYSDISK_OFFLINE = 0x0A,
    KX_MPI2_RAID_ACTION_PHYSDISK_ONLINE = 0x0B,
    KX_MPI2_RAID_ACTION_ACTIVATE_VOLUME = 0x11,
    KX_MPI2_RAID_ACTION_DEVICE_FW_UPDATE_MODE = 0x15,
    KX_MPI2_RAID_ACTION_CHANGE_VOL_WRITE_CACHE = 0x17,
    KX_MPI2_RAID_ACTION_SET_VOLUME_NAME = 0x18,
    KX_MPI2_RAID_ACTION_CREATE_HOT_SPARE = 0x1D,
    KX_MPI2_RAID_ACTION_DELETE_HOT_SPARE = 0x1E,
    KX_MPI2_RAID_ACTION_START_RAID_FUNCTION = 0x21,
    KX_MPI2_RAID_ACTION_STOP_RAID_FUNCTION = 0x22,
    KX_MPI2_RAID_ACTION_COMPATIBILITY_CHECK = 0x23,
};

// ActionDataWord of start/stop RAID function (0x21, 0x22) and of the
// create hot spare (pool mask in byte 0, the disk's DevHandle in bytes 2-3).
// The volume-creation data is in KxMpiRaidCreate.h.
constexpr U32 KX_MPI2_RAID_ACTION_START_ONLINE_CAP_EXPANSION = 0x00000001;
constexpr U32 KX_MPI2_RAID_ACTION_START_CONSISTENCY_CHECK = 0x00000002;
constexpr U32 KX_MPI2_RAID_ACTION_HOT_SPARE_POOL_MASK = 0x000000FF;

struct KX_MPI2_RAID_ACTION_REQUEST {
    U8 Action;
    U8 Reserved1;
    U8 ChainOffset;
    U8 Function;  // 0x15
    U16 VolDevHandle;
    U8 PhysDiskNum;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U8 Reserved2[6];
    U32 ActionDataWord;
};
static_assert(sizeof(KX_MPI2_RAID_ACTION_REQUEST) == 20);
static_assert(offsetof(KX_MPI2_RAID_ACTION_REQUEST, VolDevHandle) == 4);
static_assert(offsetof(KX_MPI2_RAID_ACTION_REQUEST, PhysDiskNum) == 6);
static_assert(offsetof(KX_MPI2_RAID_ACTION_REQUEST, ActionDataWord) == 16);

// Action data of the reply to the volume indicator (0x01).
constexpr U32 KX_MPI2_RAID_VOL_FLAGS_OP_MASK = 0x0000000F;
constexpr U32 KX_MPI2_RAID_VOL_FLAGS_OP_BACKGROUND_INIT = 0x00000000;
constexpr U32 KX_MPI2_RAID_VOL_FLAGS_OP_ONLINE_CAP_EXPANSION = 0x00000001;
constexpr U32 KX_MPI2_RAID_VOL_FLAGS_OP_CONSISTENCY_CHECK = 0x00000002;
constexpr U32 KX_MPI2_RAID_VOL_FLAGS_OP_RESYNC = 0x00000003;
constexpr U32 KX_MPI2_RAID_VOL_FLAGS_ELAPSED_SECONDS_VALID = 0x80000000;  // ours

struct KX_MPI2_RAID_VOL_INDICATOR {
    U64 TotalBlocks;
    U64 BlocksRemaining;
    U32 Flags;
    U32 ElapsedSeconds;
};
static_assert(sizeof(KX_MPI2_RAID_VOL_INDICATOR) == 24);

// The compatibility check's host-to-adapter data (16 bytes) and the reply's
// action data. The attribute bits are the adapter's: 4K sectors in the
// generic attributes, protection information in the OEM word.
struct KX_MPI2_RAID_COMPATIBILITY_INPUT {
    U16 SourceDevHandle;     // the volume, or 0
    U16 CandidateDevHandle;  // the drive judged
    U32 Flags;
    U32 Reserved1;
    U32 Reserved2;
};
static_assert(sizeof(KX_MPI2_RAID_COMPATIBILITY_INPUT) == 16);

constexpr U32 KX_MPI2_RAID_COMPAT_GENATTRIB_SATA = 0x00000001;
constexpr U32 KX_MPI2_RAID_COMPAT_GENATTRIB_SAS = 0x00000002;
constexpr U32 KX_MPI2_RAID_COMPAT_GENATTRIB_HDD = 0x00000004;
constexpr U32 KX_MPI2_RAID_COMPAT_GENATTRIB_SSD = 0x00000008;
constexpr U32 KX_MPI2_RAID_COMPAT_GENATTRIB_4K_SECTOR = 0x00000010;
constexpr U32 KX_MPI2_RAID_COMPAT_OEMATTRIB_PI_CAPABLE = 0x00000001;
constexpr U32 KX_MPI2_RAID_COMPAT_OEMATTRIB_PI_ENABLED = 0x00000002;

struct KX_MPI2_RAID_COMPATIBILITY_RESULT {
    U8 State;  // 0 compatible, 1 not compatible
    U8 Reserved1;
    U16 Reserved2;
    U32 GenericAttributes;
    U32 OEMSpecificAttributes;
    U32 Reserved3;
    U32 Reserved4;
};
static_assert(sizeof(KX_MPI2_RAID_COMPATIBILITY_RESULT) == 20);

struct KX_MPI2_RAID_ACTION_REPLY {
    U8 Action;
    U8 Reserved1;
    U8 MsgLength;
    U8 Function;
    U16 VolDevHandle;
    U8 PhysDiskNum;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved2;
    U16 Reserved3;
    U16 IOCStatus;
    U32 IOCLogInfo;
    U32 ActionData[6];  // a KX_MPI2_RAID_VOL_INDICATOR or KX_MPI2_RAID_COMPATIBILITY_RESULT
};
static_assert(sizeof(KX_MPI2_RAID_ACTION_REPLY) == 44);
static_assert(offsetof(KX_MPI2_RAID_ACTION_REPLY, IOCStatus) == 14);
static_assert(offsetof(KX_MPI2_RAID_ACTION_REPLY, ActionData) == 20);

#pragma pack(pop)
