// Drive and enclosure firmware download records: the preparation the
// controller gets before the transfer commands reach a device, and the
// per-device progress of a parallel download.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// Device ids a preparation's map can name, and those a progress record covers.
constexpr size_t KX_PD_FW_DOWNLOAD_MAP_IDS = 8192;
constexpr size_t KX_PD_FW_DOWNLOAD_STATUS_IDS = 256;
constexpr size_t KX_PD_FW_DOWNLOAD_SENSE_LEN = 64;

#pragma pack(push, 1)

// Data of KX_DCMD_CTRL_PD_FW_DOWNLOAD_PREPARE.
typedef struct _KX_PD_FW_DOWNLOAD_PARAMS {
    U8 cdbCount;  // transfer commands to expect, when the mailbox does not carry them
    U8 updateTime;
    U8 options;
    U8 pad;
    U32 imageSize;  // bytes; mode 5 rounds it up to whole 512-byte blocks
    // Parallel download: bit (id % 8) of byte (id / 8) for each device taking part.
    U8 pdFwDownloadMap[KX_PD_FW_DOWNLOAD_MAP_IDS / 8];
} KX_PD_FW_DOWNLOAD_PARAMS;

// Data of KX_DCMD_CTRL_PD_FW_DOWNLOAD_PROGRESS for device ids from the
// mailbox's first id on.
typedef struct _KX_PD_FW_DOWNLOAD_STATUS {
    U8 pdFwDownloadMap[KX_PD_FW_DOWNLOAD_STATUS_IDS / 8];
    U8 pdFwDownloadStatus[KX_PD_FW_DOWNLOAD_STATUS_IDS];  // 0 success, else a firmware status
    U8 senseBuffer[KX_PD_FW_DOWNLOAD_STATUS_IDS][KX_PD_FW_DOWNLOAD_SENSE_LEN];
    U8 reserved[256];
} KX_PD_FW_DOWNLOAD_STATUS;

#pragma pack(pop)

static_assert(sizeof(KX_PD_FW_DOWNLOAD_PARAMS) == 1032);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_PARAMS, cdbCount) == 0);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_PARAMS, updateTime) == 1);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_PARAMS, options) == 2);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_PARAMS, pad) == 3);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_PARAMS, imageSize) == 4);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_PARAMS, pdFwDownloadMap) == 8);

static_assert(sizeof(KX_PD_FW_DOWNLOAD_STATUS) == 16928);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_STATUS, pdFwDownloadMap) == 0);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_STATUS, pdFwDownloadStatus) == 32);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_STATUS, senseBuffer) == 288);
static_assert(offsetof(KX_PD_FW_DOWNLOAD_STATUS, reserved) == 16672);
