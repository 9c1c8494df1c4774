// Records of virtual-drive snapshots that the configuration data object hands
// between its caller and the firmware without reading them: their sizes are
// the requests' default transfer lengths.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

// What a point-in-time copy or a view is made from (KX_DCMD_LD_SNAPSHOT_PIT_CREATE,
// sent and answered).
struct KX_LD_SNAPSHOT_PIT_VIEW_PARAMS {
    U8 bytes[72];
};

// One view of a snapshot (KX_DCMD_LD_SNAPSHOT_VIEW_GET_INFO).
struct KX_LD_VIEW_INFO {
    U8 bytes[144];
};

#pragma pack(pop)

static_assert(sizeof(KX_LD_SNAPSHOT_PIT_VIEW_PARAMS) == 72);
static_assert(sizeof(KX_LD_VIEW_INFO) == 144);
