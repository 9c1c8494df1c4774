// The background operations a controller runs on its devices: rebuild,
// copyback, clear, erase, sanitize, patrol read and self-test on drives, and
// initialisation, consistency check, background initialisation, erase and
// reconstruction on virtual drives. Each is a run of the host clock's model
// (SimPeriodic.h) without a schedule: it starts, may be paused, resumed and
// stopped, and completes once its duration has run; progress is worked out
// from the clock when asked. A device keeps its operations in its own
// "operations" member, so they survive between runs.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

struct Session;

enum class BgOp {
    Rebuild,
    Copyback,
    Clear,
    Erase,
    Sanitize,
    PatrolRead,
    SelfTest,
    Init,
    ConsistencyCheck,
    Bgi,
    VdErase,
    Reconstruction,
};

// The operation's name in "operations" and in the controller's
// "bgOpSeconds" member.
const char* bgOpName(BgOp op);
// How long one whole run takes on one device: the controller's
// "bgOpSeconds" for the operation, else the built-in duration.
U32 bgOpSeconds(const Json& ctrl, BgOp op);

struct BgOpState {
    bool active = false;  // running or paused
    bool paused = false;
    U16 progress = 0;  // completed fraction in units of 1/65535
    U16 elapsed = 0;   // seconds of work done, at most 65535
};

// The operation as it stands at `now` (firmware time); a run that has ended
// reads as not active until the next settle completes it.
BgOpState bgOpState(const Json& device, BgOp op, U32 now);
// The operation's own entry ("duration", "run" and what its starter added),
// or null when it is not there.
const Json& bgOpEntry(const Json& device, BgOp op);

// Commands; false (nothing changed) when the operation's state does not
// allow them. `extra` members are kept in the operation's entry.
bool bgOpStart(Json& device, BgOp op, U32 duration, U32 now, const Json& extra = Json::object());
bool bgOpStop(Json& device, BgOp op);
bool bgOpPause(Json& device, BgOp op, U32 now);
bool bgOpResume(Json& device, BgOp op, U32 now);

// What completing an operation does to the controller (a rebuilt drive goes
// online, ...): registered per operation from the area's file by a static
// BgOpCompletion. `entry` is the finished operation's entry, already taken
// off the device. Adding a member to the controller (an event) may move the
// device: a completion changes the device before it logs.
using BgOpDone = void (*)(Session& s, Json& ctrl, Json& device, BgOp op, const Json& entry);
struct BgOpCompletion {
    BgOpCompletion(BgOp op, BgOpDone done);
};

// Completes every operation of the controller's drives and virtual drives
// whose run has ended by now; called before a request is answered.
void settleBackgroundOps(Session& s, const Json& ctrl);

// What a drive's operations add to the answers built from its state: a
// paused rebuild or copyback may be resumed, not paused again; a running
// erase may be stopped, not started again; the target of a running copyback
// is in the copyback state.
void pdOpsWhilePaused(const Json& drive, KX_PD_ALLOWED_OPS& ops);
bool pdInCopyback(const Json& drive);

}  // namespace corbelixsim
