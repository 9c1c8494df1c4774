// The controller's event-capture settings and counters.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// Bytes of one segment of captured events.
constexpr U32 KX_AEC_SEGMENT_SIZE = 32768;

#pragma pack(push, 1)

// Packed to 40 bytes: four single bytes bring numEvents to offset 4, five U32 fields end at 24,
// and 16 reserved bytes fill the rest.
struct KX_AEC_SETTINGS {
    U8 state;
    U8 control;
    U8 mode;
    U8 reserved0;
    U32 numEvents;
    U32 numCapturedEvents;
    U32 numCapturedSegments;
    U32 filterMaskHost;
    U32 filterMaskFw;
    U8 reserved[16];
};

#pragma pack(pop)

// The checks pin the size and every offset, so a new field has to be carved out of reserved;
// inserting one between the counters stops the build.
static_assert(sizeof(KX_AEC_SETTINGS) == 40);
static_assert(offsetof(KX_AEC_SETTINGS, state) == 0);
static_assert(offsetof(KX_AEC_SETTINGS, control) == 1);
static_assert(offsetof(KX_AEC_SETTINGS, mode) == 2);
static_assert(offsetof(KX_AEC_SETTINGS, reserved0) == 3);
static_assert(offsetof(KX_AEC_SETTINGS, numEvents) == 4);
static_assert(offsetof(KX_AEC_SETTINGS, numCapturedEvents) == 8);
static_assert(offsetof(KX_AEC_SETTINGS, numCapturedSegments) == 12);
static_assert(offsetof(KX_AEC_SETTINGS, filterMaskHost) == 16);
static_assert(offsetof(KX_AEC_SETTINGS, filterMaskFw) == 20);
static_assert(offsetof(KX_AEC_SETTINGS, reserved) == 24);
