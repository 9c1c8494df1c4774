// What a virtual drive's running operations add to the operations the
// firmware allows on it, and the read of its blocks through pass-through.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimDrive.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

struct Session;

// The virtual drive a request names by the LD reference in mailbox word 0:
// the controller's derived view, the drive in it and its live document. The
// sequence number must be the drive's current one.
struct VdTarget {
    Configuration cfg;
    const CfgVirtualDrive* vd = nullptr;
    Json* doc = nullptr;
};
U32 findVdTarget(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, VdTarget& t);
// The drive of a request that starts an operation: named rightly, with only
// the reference and a byte 4 of at most `maxByte4` set, and idle.
U32 findIdleVdTarget(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8 maxByte4,
                     VdTarget& t);
// Only the reference and a byte 4 of at most `maxByte4` are set.
bool vdOnlyByte4(const QJ_DCMD_INPUT_T& in, U8 maxByte4);
// Whether any operation runs on the drive at `now`, and the status a start
// over it is refused with.
bool vdBusy(const Json& vdDoc, U32 now);
U32 vdBusyStatus(const Json& vdDoc, U32 now);
// The drive as the firmware names it in event texts.
std::string vdName(const CfgVirtualDrive& vd);
// Logs a virtual-drive event with the drive as its argument.
void logVdEvent(Session& s, const Json& ctrl, U32 code, const CfgVirtualDrive& vd,
                const std::string& text);

// Adjusts the allowed operations built from the drive's configuration by
// what runs on it at `now`: nothing new starts over a running operation, a
// running one may be stopped, paused or resumed.
void vdOpsAllowed(const Json& vdDoc, U32 now, KX_LD_ALLOWED_OPS_EXT& ops);

// A READ(10) or READ(16) of the drive's blocks: the partition layout the
// scenario gives, zeros elsewhere.
ScsiAnswer virtualDriveRead(const Json& ctrl, const Json& vd, const U8* cdb, U32 allocation);

}  // namespace corbelixsim
