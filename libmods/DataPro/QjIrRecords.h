// Records of the integrated-RAID library's volume commands that the RAID
// firmware's records do not cover: array information, drive and volume
// lists, per-volume allowed operations and the volume-to-host-disk map.
// Shared byte for byte by the tool and the integrated-RAID library; packed
// and little-endian, as every library record.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

#pragma pack(push, 1)

// QJ_GET_ARRAY_INFO: one array and the logical drives with a span on it.
struct QJ_ARRAY_INFO_ENTRY_T {
    U8 targetId;
    U8 PRL;
    U8 reserved[6];
    U64 startBlock;
    U64 numBlocks;
};
struct QJ_ARRAY_INFO_T {
    KX_ARRAY array;
    U64 rawSize;
    U64 usedSize;
    U8 reserved[524];
    U32 ldCount;
    QJ_ARRAY_INFO_ENTRY_T entries[256];
};

// A list of drives by device id (unconfigured drives; drives of a volume,
// where 0xFFFF stands for a missing member).
struct QJ_PD_LIST_T {
    U32 count;
    U16 deviceId[256];
};
typedef QJ_PD_LIST_T QJ_PD_IN_LD_T;

// The volumes a drive belongs to, by target id.
struct QJ_LD_OF_PD_T {
    U32 count;
    U8 targetId[256];
};

// QJ_GET_ALL_LDS_ALLOWED_OPERATION: each volume's KX_LD_ALLOWED_OPS word.
struct QJ_LD_ALLOWED_OPS_ENTRY_T {
    U32 targetId;
    U32 allowedOps;
};
struct QJ_LD_ALLOWED_OPS_LIST_T {
    U32 count;
    QJ_LD_ALLOWED_OPS_ENTRY_T entries[256];
};

// QJ_LD_DISTRIBUTION: where the host presents each volume.
struct QJ_DRIVE_DISTRIBUTION_ENTRY_T {
    U32 ldNumber;
    U32 osDriveNumber;
    U32 osDriveChannel;
    U32 osDriveTarget;
    U8 osDiskName[16];
    U32 reserved;
};
constexpr unsigned QJ_MAX_DRIVE_DISTRIBUTION = 300;
struct QJ_DRIVE_DISTRIBUTION_T {
    S32 mappedDevicesCount;
    QJ_DRIVE_DISTRIBUTION_ENTRY_T entries[QJ_MAX_DRIVE_DISTRIBUTION];
};

#pragma pack(pop)

static_assert(sizeof(QJ_ARRAY_INFO_ENTRY_T) == 24);
static_assert(offsetof(QJ_ARRAY_INFO_ENTRY_T, startBlock) == 8);
static_assert(sizeof(QJ_ARRAY_INFO_T) == 6976);
static_assert(offsetof(QJ_ARRAY_INFO_T, rawSize) == 288);
static_assert(offsetof(QJ_ARRAY_INFO_T, usedSize) == 296);
static_assert(offsetof(QJ_ARRAY_INFO_T, ldCount) == 828);
static_assert(offsetof(QJ_ARRAY_INFO_T, entries) == 832);
static_assert(sizeof(QJ_PD_LIST_T) == 516);
static_assert(sizeof(QJ_LD_OF_PD_T) == 260);
static_assert(sizeof(QJ_LD_ALLOWED_OPS_ENTRY_T) == 8);
static_assert(sizeof(QJ_LD_ALLOWED_OPS_LIST_T) == 2052);
static_assert(sizeof(QJ_DRIVE_DISTRIBUTION_ENTRY_T) == 36);
static_assert(offsetof(QJ_DRIVE_DISTRIBUTION_ENTRY_T, osDiskName) == 16);
static_assert(sizeof(QJ_DRIVE_DISTRIBUTION_T) == 10804);

// --- The partition table of a host disk (QJ_GET_PARTITION_INFO[_EXT]) ---
#pragma pack(push, 1)

enum QJ_PARTITION_STYLE : U32 {
    QJ_PARTITION_STYLE_MBR = 0,
    QJ_PARTITION_STYLE_GPT = 1,
    QJ_PARTITION_STYLE_RAW = 2,
};

struct QJ_PARTITION_DETAILS_T {
    U8 bootIndicator;
    U8 systemId;
    U8 reserved[6];
    U64 numSectors;
    U64 sizeInMB;
    U8 guid[16];
    U16 name[36];
};

// The head, then `partitionCount` entries; callers give room for 128.
struct QJ_PARTITION_INFO_T {
    U32 partitionStyle;  // QJ_PARTITION_STYLE
    U32 partitionCount;
    QJ_PARTITION_DETAILS_T partitions[1];
};
constexpr unsigned QJ_PARTITION_INFO_HEAD_SIZE = 8;
constexpr unsigned QJ_PARTITION_INFO_MAX_ENTRIES = 128;
constexpr unsigned QJ_PARTITION_INFO_BUFFER_SIZE =
    QJ_PARTITION_INFO_HEAD_SIZE + QJ_PARTITION_INFO_MAX_ENTRIES * 112;

#pragma pack(pop)

static_assert(sizeof(QJ_PARTITION_DETAILS_T) == 112);
static_assert(offsetof(QJ_PARTITION_DETAILS_T, systemId) == 1);
static_assert(offsetof(QJ_PARTITION_DETAILS_T, numSectors) == 8);
static_assert(offsetof(QJ_PARTITION_DETAILS_T, sizeInMB) == 16);
static_assert(offsetof(QJ_PARTITION_DETAILS_T, guid) == 24);
static_assert(offsetof(QJ_PARTITION_DETAILS_T, name) == 40);
static_assert(offsetof(QJ_PARTITION_INFO_T, partitionCount) == 4);
static_assert(offsetof(QJ_PARTITION_INFO_T, partitions) == QJ_PARTITION_INFO_HEAD_SIZE);
static_assert(QJ_PARTITION_INFO_BUFFER_SIZE == 14344);
