// One firmware image's component list as the controller reports it. Declared
// with one entry; a list of n components takes 8 + 72 x n bytes.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

#pragma pack(push, 1)

struct KX_FLASH_COMP_INFO_LIST {
    U32 size;  // bytes of the whole list
    U32 count;
    KX_FLASH_COMP_INFO components[1];
};

#pragma pack(pop)

// Bytes a list of `count` components takes.
constexpr U32 kxFlashCompInfoListSize(U32 count) {
    return static_cast<U32>(offsetof(KX_FLASH_COMP_INFO_LIST, components) +
                            sizeof(KX_FLASH_COMP_INFO) * count);
}

static_assert(sizeof(KX_FLASH_COMP_INFO_LIST) == 80);
static_assert(offsetof(KX_FLASH_COMP_INFO_LIST, size) == 0);
static_assert(offsetof(KX_FLASH_COMP_INFO_LIST, count) == 4);
static_assert(offsetof(KX_FLASH_COMP_INFO_LIST, components) == 8);
