// Which configuration changes the controller allows at this moment; asked
// afresh before each change.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

union KX_CONFIG_ALLOWED_OPS {
    struct {
        U32 addConfig : 1;
        U32 clearConfig : 1;
        U32 disallowForceClearConfig : 1;  // not read by the tool
        U32 makeEPD : 1;
        U32 reserved : 28;
    } bits;
    U32 w;
};

#pragma pack(pop)

static_assert(sizeof(KX_CONFIG_ALLOWED_OPS) == 4);
