// How the controller would divide a set of drives into spans: the caller
// fills the drive list and the sizes, the firmware answers the span count and
// the drives of each span in the same buffer. Shared byte for byte with the
// firmware and the simulated access library.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

#pragma pack(push, 1)

struct KX_CONFIG_SPAN {
    U32 size;  // the whole record, drive list included; the transfer length
    U32 spanCount;
    U8 pdPerSpan[8];
    KX_PD_DEVICEID_LIST pdDeviceList;  // continues past the fixed part
};

#pragma pack(pop)

static_assert(sizeof(KX_CONFIG_SPAN) == 28);
static_assert(offsetof(KX_CONFIG_SPAN, size) == 0);
static_assert(offsetof(KX_CONFIG_SPAN, spanCount) == 4);
static_assert(offsetof(KX_CONFIG_SPAN, pdPerSpan) == 8);
static_assert(offsetof(KX_CONFIG_SPAN, pdDeviceList) == 16);

// The record for `drives` drives and the size its drive list declares.
inline U64 kxConfigSpanSize(U64 drives) {
    return offsetof(KX_CONFIG_SPAN, pdDeviceList) + kxPdDeviceIdListSize(drives);
}
inline U64 kxConfigSpanListSize(U64 drives) {
    return kxPdDeviceIdListSize(drives);
}
