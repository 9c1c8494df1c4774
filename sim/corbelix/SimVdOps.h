// What a virtual drive's running operations add to the operations the
// firmware allows on it, and the read of its blocks through pass-through.
#pragma once

#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "sim/corbelix/SimDrive.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

struct Configuration;

// Adjusts the allowed operations built from the drive's configuration by
// what runs on it at `now`: nothing new starts over a running operation, a
// running one may be stopped, paused or resumed.
void vdOpsAllowed(const Json& vdDoc, U32 now, KX_LD_ALLOWED_OPS_EXT& ops);

// A READ(10) or READ(16) of the drive's blocks: the partition layout the
// scenario gives, zeros elsewhere.
ScsiAnswer virtualDriveRead(const Json& ctrl, const Json& vd, const U8* cdb, U32 allocation);

}  // namespace corbelixsim
