// The background operations of an integrated-RAID adapter's volumes
// (resynchronisation after a member comes back, background initialisation,
// consistency check, capacity expansion) on the stand-ins' one
// background-operation engine: progress worked out from the seam's clock when
// asked, completions materialised before the next request is answered, with
// their IR log entries and RAID operation events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

enum class IrOp { Resync, Bgi, ConsistencyCheck, Expansion };

struct IrOpProgress {
    bool running = false;
    IrOp op = IrOp::Resync;
    uint64_t total = 0;      // blocks of the whole run
    uint64_t remaining = 0;  // blocks still to do
    uint32_t elapsed = 0;    // seconds
};

// The operation running on the volume now (a volume runs one at a time).
IrOpProgress irVolumeProgress(const Json& adapter, const Json& volume);
// false, nothing changed, when the volume already runs an operation (start)
// or does not run `op` (stop).
bool irOpStart(Session& s, Json& adapter, size_t volumeIndex, IrOp op);
bool irOpStop(Session& s, Json& adapter, size_t volumeIndex, IrOp op);
// The volume that holds `handle` as a member loses it: pulled (its device
// already gone: "missing") or failed ("offline"). RAID 0 fails, RAID 1/1E
// degrades and its running operation stops; a global hot spare of the
// members' block size and a fitting size takes the member's place and a
// resync starts. False, nothing changed, when no active volume holds it.
bool irMemberLost(Session& s, Json& adapter, uint16_t handle, bool failed);
// Completes every operation of the adapter's volumes that has ended by now
// and raises the progress events that have fallen due; called before a
// request to the adapter is answered.
void irSettleOperations(Session& s, Json& adapter);

}  // namespace hvksim

namespace hvksim {
// Checks a volume's `operations` member; throws ScenarioError.
void checkIrOperations(const Json& volume, const std::string& at);
}  // namespace hvksim
