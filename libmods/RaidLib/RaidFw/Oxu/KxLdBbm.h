// The firmware's bad-block management log of virtual drives: how many
// bad-block entries of a drive were corrected and how many remain, for one
// drive or for every drive at once (indexed by target id).
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_LD_BBM_LOG {
    U64 numCorrected;
    U64 numUnCorrected;
    U8 rsvd[16];
};

// Room for every target id the firmware can number.
constexpr size_t KX_LD_BBM_LOG_LIST_ENTRIES = 8192;

struct KX_LD_BBM_LOG_LIST {
    U32 count;  // entries the controller filled
    U32 pad;
    KX_LD_BBM_LOG bbmLog[KX_LD_BBM_LOG_LIST_ENTRIES];
};

#pragma pack(pop)

static_assert(sizeof(KX_LD_BBM_LOG) == 32);
static_assert(offsetof(KX_LD_BBM_LOG, numCorrected) == 0);
static_assert(offsetof(KX_LD_BBM_LOG, numUnCorrected) == 8);
static_assert(offsetof(KX_LD_BBM_LOG, rsvd) == 16);
static_assert(sizeof(KX_LD_BBM_LOG_LIST) == 262152);
static_assert(offsetof(KX_LD_BBM_LOG_LIST, count) == 0);
static_assert(offsetof(KX_LD_BBM_LOG_LIST, pad) == 4);
static_assert(offsetof(KX_LD_BBM_LOG_LIST, bbmLog) == 8);
