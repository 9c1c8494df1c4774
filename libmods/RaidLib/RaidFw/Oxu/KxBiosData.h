// BIOS settings of a RAID controller (its option ROM): boot device, boot mode
// on errors, device exposure. Shared byte for byte with the firmware and the
// simulated access library.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_BIOS_DATA {
    U16 bootTargetId;  // boot virtual drive's target id, or drive's device id; 0xFFFF none
    U8 doNotExpose;
    U8 continueOnError;  // 0 stop, 1 pause, 2 ignore, 3 safe mode on errors
    U8 verbose;
    U8 geometry;
    union {
        U8 exposeAllDrives;
        U8 deviceExposure;
    };
    U8 disableCTO;
    U8 bootDeviceIsPD;  // 1: bootTargetId names a drive
    U8 EKMStatus;
    U8 autoSelectBootLd;
    U8 reserved[52];
    U8 checkSum;  // the 64 bytes add up to 0 modulo 256
};

#pragma pack(pop)

static_assert(sizeof(KX_BIOS_DATA) == 64);
static_assert(offsetof(KX_BIOS_DATA, bootTargetId) == 0);
static_assert(offsetof(KX_BIOS_DATA, doNotExpose) == 2);
static_assert(offsetof(KX_BIOS_DATA, continueOnError) == 3);
static_assert(offsetof(KX_BIOS_DATA, verbose) == 4);
static_assert(offsetof(KX_BIOS_DATA, geometry) == 5);
static_assert(offsetof(KX_BIOS_DATA, exposeAllDrives) == 6);
static_assert(offsetof(KX_BIOS_DATA, deviceExposure) == 6);
static_assert(offsetof(KX_BIOS_DATA, disableCTO) == 7);
static_assert(offsetof(KX_BIOS_DATA, bootDeviceIsPD) == 8);
static_assert(offsetof(KX_BIOS_DATA, EKMStatus) == 9);
static_assert(offsetof(KX_BIOS_DATA, autoSelectBootLd) == 10);
static_assert(offsetof(KX_BIOS_DATA, reserved) == 11);
static_assert(offsetof(KX_BIOS_DATA, checkSum) == 63);
