// Driver-version record that the access libraries fill for QJ_GET_DRIVER_VER.
// Texts are NUL-padded and need not be terminated when they fill their field.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)
typedef struct _KX_DRV_DRIVER_VERSION {
    U8 driverSignature[12];
    U8 osName[16];
    U8 osVersion[12];
    U8 driverName[20];
    U8 driverVersion[32];
    U8 driverReleaseDate[20];
} KX_DRV_DRIVER_VERSION;
#pragma pack(pop)

static_assert(sizeof(_KX_DRV_DRIVER_VERSION) == 112, "driver-version record is 112 bytes");
static_assert(offsetof(_KX_DRV_DRIVER_VERSION, driverSignature) == 0, "driverSignature");
static_assert(offsetof(_KX_DRV_DRIVER_VERSION, osName) == 12, "osName");
static_assert(offsetof(_KX_DRV_DRIVER_VERSION, osVersion) == 28, "osVersion");
static_assert(offsetof(_KX_DRV_DRIVER_VERSION, driverName) == 40, "driverName");
static_assert(offsetof(_KX_DRV_DRIVER_VERSION, driverVersion) == 60, "driverVersion");
static_assert(offsetof(_KX_DRV_DRIVER_VERSION, driverReleaseDate) == 92, "driverReleaseDate");
