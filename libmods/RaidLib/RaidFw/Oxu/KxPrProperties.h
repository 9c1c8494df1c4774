// Patrol-read properties in their compact and extended forms, and the 256-bit
// virtual-drive and drive maps the extended forms carry. Shared byte for byte
// with the firmware and the simulated access library.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

// One bit per virtual-drive target id 0-255.
union KX_LD_BITMAP {
    U8 b[32];
    U16 s[16];
    U32 w[8];
    U64 d[4];
};

// One bit per drive.
union KX_PD_BITMAP {
    U8 b[32];
    U16 s[16];
    U32 w[8];
    U64 d[4];
};

enum _PR_OPMODE : U8 {
    PR_OPMODE_AUTO = 0,
    PR_OPMODE_MANUAL = 1,
    PR_OPMODE_DISABLED = 2,
};

enum _KX_PR_OPTIONS : U8 {
    KX_PR_OPTIONS_INCLUDE_SSD = 1,
    KX_PR_OPTIONS_INCLUDE_EPD = 2,
};

// Start times count seconds from 2000-01-01 00:00:00 host local standard time.
struct KX_PR_PROPERTIES {
    U8 opMode;  // _PR_OPMODE
    U8 maxPD;
    U8 options;  // _KX_PR_OPTIONS
    U8 excludeLdCount;
    U16 excludedLD[64];
    U8 curPdMap[32];
    U8 lastPdMap[32];
    U32 nextExec;
    U32 execFreq;  // 0xFFFFFFFF: continuous
    U32 clearFreq;
};

struct KX_PR_PROPERTIES_EXT {
    U8 opMode;
    U8 maxPD;
    U8 options;
    U8 excludeLdCount;
    U8 pad[4];
    KX_LD_BITMAP excludedLdMap;
    KX_PD_BITMAP curPdMap;
    KX_PD_BITMAP lastPdMap;
    U32 nextExec;
    U32 execFreq;
    U32 clearFreq;
    U8 reserved2[4];
};

enum _KX_PR_STATE : U8 {
    KX_PR_STATE_STOPPED = 0,
    KX_PR_STATE_READY = 1,
    KX_PR_STATE_ACTIVE = 2,
    KX_PR_PAUSED = 3,
    KX_PR_USER_PAUSED = 4,
    KX_PR_STATE_ABORTED = 255,
};

// Read afresh at every use; never held.
struct KX_PR_STATUS {
    U32 numIteration;  // completed runs
    U8 state;          // _KX_PR_STATE
    U8 numPdDone;      // drives done in the current run, low 8 bits
    U8 numPdDoneMsb;
    U8 reserved[9];
};

#pragma pack(pop)

static_assert(sizeof(KX_LD_BITMAP) == 32);
static_assert(sizeof(KX_PD_BITMAP) == 32);

static_assert(sizeof(KX_PR_PROPERTIES) == 208);
static_assert(offsetof(KX_PR_PROPERTIES, opMode) == 0);
static_assert(offsetof(KX_PR_PROPERTIES, maxPD) == 1);
static_assert(offsetof(KX_PR_PROPERTIES, options) == 2);
static_assert(offsetof(KX_PR_PROPERTIES, excludeLdCount) == 3);
static_assert(offsetof(KX_PR_PROPERTIES, excludedLD) == 4);
static_assert(offsetof(KX_PR_PROPERTIES, curPdMap) == 132);
static_assert(offsetof(KX_PR_PROPERTIES, lastPdMap) == 164);
static_assert(offsetof(KX_PR_PROPERTIES, nextExec) == 196);
static_assert(offsetof(KX_PR_PROPERTIES, execFreq) == 200);
static_assert(offsetof(KX_PR_PROPERTIES, clearFreq) == 204);

static_assert(sizeof(KX_PR_STATUS) == 16);
static_assert(offsetof(KX_PR_STATUS, numIteration) == 0);
static_assert(offsetof(KX_PR_STATUS, state) == 4);
static_assert(offsetof(KX_PR_STATUS, numPdDone) == 5);
static_assert(offsetof(KX_PR_STATUS, numPdDoneMsb) == 6);
static_assert(offsetof(KX_PR_STATUS, reserved) == 7);

static_assert(sizeof(KX_PR_PROPERTIES_EXT) == 120);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, opMode) == 0);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, maxPD) == 1);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, options) == 2);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, excludeLdCount) == 3);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, pad) == 4);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, excludedLdMap) == 8);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, curPdMap) == 40);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, lastPdMap) == 72);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, nextExec) == 104);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, execFreq) == 108);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, clearFreq) == 112);
static_assert(offsetof(KX_PR_PROPERTIES_EXT, reserved2) == 116);
