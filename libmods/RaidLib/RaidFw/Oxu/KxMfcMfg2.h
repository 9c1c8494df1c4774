// The second manufacturing record: the FRU numbers of the energy pack and of
// the transportable cache-memory module, and a custom serial number. Shared
// byte for byte with the firmware.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_MFC_MFG_2 {
    char batteryFRU[8];  // not terminated when all 8 characters are used
    union {
        char rkpFRU[8];
        U8 resv1[8];
    };
    union {
        char customSN[16];
        U8 resv2[16];
    };
};

#pragma pack(pop)

static_assert(sizeof(KX_MFC_MFG_2) == 32);
static_assert(offsetof(KX_MFC_MFG_2, batteryFRU) == 0);
static_assert(offsetof(KX_MFC_MFG_2, rkpFRU) == 8);
static_assert(offsetof(KX_MFC_MFG_2, resv1) == 8);
static_assert(offsetof(KX_MFC_MFG_2, customSN) == 16);
static_assert(offsetof(KX_MFC_MFG_2, resv2) == 16);
