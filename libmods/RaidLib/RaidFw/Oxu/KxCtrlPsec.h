// Platform-security slot management request: which key slot an action is for.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_CTRL_PSEC_SLOT_MGMT_REQ {
    U8 slotGroup;
    U8 slot;
    U16 action;
    U8 res[4];
};

#pragma pack(pop)

static_assert(sizeof(KX_CTRL_PSEC_SLOT_MGMT_REQ) == 8);
static_assert(offsetof(KX_CTRL_PSEC_SLOT_MGMT_REQ, slotGroup) == 0);
static_assert(offsetof(KX_CTRL_PSEC_SLOT_MGMT_REQ, slot) == 1);
static_assert(offsetof(KX_CTRL_PSEC_SLOT_MGMT_REQ, action) == 2);
static_assert(offsetof(KX_CTRL_PSEC_SLOT_MGMT_REQ, res) == 4);
