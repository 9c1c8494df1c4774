// Consistency-check schedule in its compact and extended forms. Shared byte
// for byte with the firmware and the simulated access library.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPrProperties.h"

#pragma pack(push, 1)

// The records carry the mode as a plain U8, so a value read from one may lie outside these three;
// a switch over it needs a default.
enum _KX_CC_SCHEDULE_MODE : U8 {
    KX_CC_SCHEDULE_MODE_DISABLE = 0,
    KX_CC_SCHEDULE_MODE_SEQUENTIAL = 1,
    KX_CC_SCHEDULE_MODE_CONCURRENT = 2,
};

// Compact form: exclusions are a list of up to 64 target numbers, and each map is a single 64-bit
// word.
struct KX_CC_SCHEDULE_PROPERTIES {
    U8 opMode;  // _KX_CC_SCHEDULE_MODE
    U8 maxLds;
    U8 reserved;
    U8 excludeLdCount;
    U16 excludedLD[64];
    // Packing adds no padding by itself. The list ends at 4 + 128 = 132, and these 4 bytes bring
    // curLdMap to 136, a multiple of 8.
    U8 pad1[4];
    U64 curLdMap;
    U64 lastLdMap;
    U32 nextExec;  // same epoch as the patrol-read start time
    // Test for the continuous value before doing arithmetic: added to a U32 time, 0xFFFFFFFF wraps
    // round and gives one less than that time.
    U32 execFreq;  // 0xFFFFFFFF: continuous
    U32 clearFreq;
    U8 pad2[4];
};

// Extended form: only the first four bytes match the compact one. Exclusions become a bitmap, and
// nextExec sits at 104 instead of 152, so the two must be converted field by field, never cast.
struct KX_CC_SCHEDULE_PROPERTIES_EXT {
    U8 opMode;
    U8 maxLds;
    U8 reserved1;
    U8 excludeLdCount;
    U8 pad[4];
    KX_LD_BITMAP excludedLdMap;
    KX_LD_BITMAP curLdMap;
    KX_LD_BITMAP lastLdMap;
    U32 nextExec;
    U32 execFreq;
    U32 clearFreq;
    U8 reserved2[4];
};

// Read afresh at every use; never held.
struct KX_CC_SCHEDULE_STATUS {
    U32 numIteration;  // completed runs
    U8 state;
    U8 numLdDone;  // virtual drives done in the current run, low 8 bits
    // High part of the same count: the total is numLdDoneMsb * 256 + numLdDone, so 1 and 4 mean
    // 260 drives. Reading the low byte alone would show 4.
    U8 numLdDoneMsb;
    U8 reserved[9];
};

#pragma pack(pop)

static_assert(sizeof(KX_CC_SCHEDULE_PROPERTIES) == 168);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, opMode) == 0);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, maxLds) == 1);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, reserved) == 2);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, excludeLdCount) == 3);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, excludedLD) == 4);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, pad1) == 132);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, curLdMap) == 136);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, lastLdMap) == 144);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, nextExec) == 152);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, execFreq) == 156);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, clearFreq) == 160);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES, pad2) == 164);

static_assert(sizeof(KX_CC_SCHEDULE_PROPERTIES_EXT) == 120);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, opMode) == 0);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, maxLds) == 1);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, reserved1) == 2);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, excludeLdCount) == 3);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, pad) == 4);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, excludedLdMap) == 8);
// The steps 8, 40, 72 and 104 hold KX_LD_BITMAP at 32 bytes, room for 256 bits. The type comes
// from another header, so a change of its size there stops the build here.
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, curLdMap) == 40);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, lastLdMap) == 72);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, nextExec) == 104);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, execFreq) == 108);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, clearFreq) == 112);
static_assert(offsetof(KX_CC_SCHEDULE_PROPERTIES_EXT, reserved2) == 116);

static_assert(sizeof(KX_CC_SCHEDULE_STATUS) == 16);
static_assert(offsetof(KX_CC_SCHEDULE_STATUS, numIteration) == 0);
static_assert(offsetof(KX_CC_SCHEDULE_STATUS, state) == 4);
static_assert(offsetof(KX_CC_SCHEDULE_STATUS, numLdDone) == 5);
static_assert(offsetof(KX_CC_SCHEDULE_STATUS, numLdDoneMsb) == 6);
static_assert(offsetof(KX_CC_SCHEDULE_STATUS, reserved) == 7);
