// Background operations of integrated-RAID volumes on the stand-ins' shared
// engine (sim/common/SimBgEngine.h): a volume's `operations` member holds at
// most one entry, its times in firmware time of the stand-in's clock
// (seconds from 2000-01-01 00:00:00 UTC of wallSeconds). Nothing runs
// between requests; irSettleOperations, called before a request to the
// adapter is answered, raises the progress events that fell due and
// completes what has ended, with the firmware's log entries.
#include "sim/hvk/HvkIrOps.h"

#include <algorithm>

#include "libmods/DataPro/KxMpiRaid.h"
#include "sim/common/SimBgEngine.h"
#include "sim/hvk/HvkIr.h"
#include "sim/hvk/HvkIrLog.h"
#include "sim/hvk/HvkIrModel.h"

namespace hvksim {

namespace {

// Subtracted from the wall clock to give firmware time. The times in an operation's entry and the
// `now` they are compared with must both be on this scale.
constexpr int64_t kFirmwareEpoch = 946684800;  // 2000-01-01 00:00:00 UTC
constexpr const char* kOperations = "operations";

// IR log codes (sim/README.md, "Log entries and RAID operation events").
constexpr uint32_t kLogRebuildDone = 15;
constexpr uint32_t kLogPdStateChange = 21;
constexpr uint32_t kLogVolumeStateChange = 12;
constexpr uint32_t kLogCcAborted = 55;

// One row for each operation. The name is the key of its entry under `operations`, so renaming one
// makes checkIrOperations refuse configurations that still hold the old key.
struct Kind {
    IrOp op;
    const char* name;
    uint32_t seconds;  // one whole run
    uint8_t eventOp;   // the RAID operation event's operation
    uint32_t startCode, doneCode;  // the log entries of its start and end
};
// runningKind takes the first name that has an entry, and kindOf falls back on the first row, so
// the order of the rows matters. The seconds are the duration irOpStart hands to the engine; an
// entry from the configuration may carry another, and progress then follows the entry.
const Kind kKinds[] = {
    {IrOp::Resync, "resync", 3600, 0, 19, kLogRebuildDone},
    {IrOp::Bgi, "bgi", 7200, 3, 47, 48},
    {IrOp::ConsistencyCheck, "cc", 5400, 2, 49, 50},
    {IrOp::Expansion, "oce", 10800, 1, 61, 62},
};

const Kind& kindOf(IrOp op) {
    for (const Kind& k : kKinds)
        if (k.op == op)
            return k;
    return kKinds[0];
}

// Clamps to 32 bits: a clock set before 2000 gives 0 instead of wrapping to a huge number, and one
// too late stays at 0xFFFFFFFF. A wall time of 946684860 gives 60.
uint32_t firmwareNow() {
    const int64_t t = wallSeconds() - kFirmwareEpoch;
    return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, 0xFFFFFFFFLL));
}

// Log entries and events go through the IR firmware's own step builder, so
// that they are laid out as the timeline's are.
void logVolume(Session& s, int position, Json& adapter, uint32_t code, size_t volume) {
    Json step = {{"do", "irLog"}, {"code", code}, {"volume", volume}};
    runIrStep(s, position, adapter, step);
}
// Turns the state names into their MPI codes. Callers must read `from` before they overwrite the
// state.
void logVolumeState(Session& s, int position, Json& adapter, size_t volume,
                    const std::string& from, const std::string& to) {
    Json step = {{"do", "irLog"},          {"code", kLogVolumeStateChange},
                 {"volume", volume},       {"prevState", irVolumeStateCode(from)},
                 {"newState", irVolumeStateCode(to)}};
    runIrStep(s, position, adapter, step);
}
void logDrive(Session& s, int position, Json& adapter, uint32_t code, uint16_t handle) {
    Json step = {{"do", "irLog"}, {"code", code}, {"drive", handle}};
    runIrStep(s, position, adapter, step);
}
void logDriveState(Session& s, int position, Json& adapter, uint16_t handle,
                   const std::string& from, const std::string& to) {
    Json step = {{"do", "irLog"},    {"code", kLogPdStateChange},     {"drive", handle},
                 {"prevState", irDiskStateCode(from)}, {"newState", irDiskStateCode(to)}};
    runIrStep(s, position, adapter, step);
}
// The percent comes ready-made from the caller: 0 from irOpStart, 10 to 90 from settleVolume and
// 100 from complete.
void raiseProgress(Session& s, int position, Json& adapter, size_t volume, const Kind& k,
                   uint32_t percent, uint32_t elapsed) {
    Json step = {{"do", "raidOperation"}, {"volume", volume},  {"operation", k.eventOp},
                 {"percent", percent},    {"elapsedS", elapsed}};
    runIrStep(s, position, adapter, step);
}

// Looked up again at each use instead of held across calls that may change the adapter, since a
// changed list can leave an old reference dangling. The caller must have checked the index.
Json& volumeAt(Json& adapter, size_t index) { return adapter["volumes"][index]; }

// 0 for a value that is no number or does not fit 16 bits; without the range check a bare cast
// would turn 0x1000A into handle 0x000A.
uint16_t memberHandle(const Json& volume, size_t m) {
    uint64_t h = 0;
    return parseUnsigned(volume["members"][m], h) && h <= 0xFFFF ? static_cast<uint16_t>(h) : 0;
}

// A member that a resync brings back in step: out of sync or rebuilding.
bool resyncs(const std::string& state) { return state == "degraded" || state == "rebuilding"; }

// An entry whose time is up still counts as running until it is settled, which is why starting and
// stopping settle the volume first.
const Kind* runningKind(const Json& volume) {
    if (!volume.contains(kOperations))
        return nullptr;
    for (const Kind& k : kKinds)
        if (!simcommon::bgEntry(volume, k.name).is_null())
            return &k;
    return nullptr;
}

// What a finished operation leaves behind.
void complete(Session& s, int position, Json& adapter, size_t index, const Kind& k,
              const Json& finished) {
    // The 100 percent event goes out before the members and the volume change state, so the log
    // entries of those changes follow it.
    raiseProgress(s, position, adapter, index, k, 100,
                  static_cast<uint32_t>(num(finished, "duration", 1)));
    switch (k.op) {
        case IrOp::Resync: {
            const size_t n = member(volumeAt(adapter, index), "members").size();
            for (size_t m = 0; m < n; ++m) {
                // Copied, because the state is overwritten below while the log entry still needs
                // the old one.
                const std::string was = irMemberState(volumeAt(adapter, index), m);
                if (!resyncs(was))
                    continue;
                irSetMemberState(volumeAt(adapter, index), m, "optimal");
                const uint16_t h = memberHandle(volumeAt(adapter, index), m);
                // A resync is logged once for each member it brought back, first as done and then
                // as a state change. That is why the volume-wide done entry further down leaves
                // resync out.
                logDrive(s, position, adapter, kLogRebuildDone, h);
                logDriveState(s, position, adapter, h, was, "optimal");
            }
            break;
        }
        case IrOp::Expansion:
            // The volume takes its members' whole share.
            volumeAt(adapter, index).erase("blocks");
            break;
        case IrOp::Bgi:
        case IrOp::ConsistencyCheck:
            break;
    }
    if (k.op != IrOp::Resync)
        logVolume(s, position, adapter, k.doneCode, index);
    // A volume all of whose members are in step is optimal again.
    const Json& v = volumeAt(adapter, index);
    // Also a copy: the log entry below needs the state from before the change.
    const std::string state = text(v, "state", "optimal");
    bool allOptimal = true;
    for (size_t m = 0; m < member(v, "members").size(); ++m)
        allOptimal = allOptimal && irMemberState(v, m) == "optimal";
    // Just these two states are lifted. A "failed" volume stays failed here even when its members
    // are all optimal.
    if (allOptimal && (state == "degraded" || state == "initializing")) {
        volumeAt(adapter, index)["state"] = "optimal";
        logVolumeState(s, position, adapter, index, state, "optimal");
    }
}

// Either completes the operation or raises at most one progress event. A volume without an
// operation is left alone.
void settleVolume(Session& s, int position, Json& adapter, size_t index, uint32_t now) {
    const Kind* k = runningKind(volumeAt(adapter, index));
    if (!k)
        return;
    Json finished;
    if (simcommon::bgEntryComplete(volumeAt(adapter, index), k->name, now, finished)) {
        s.unsaved = true;
        complete(s, position, adapter, index, *k, finished);
        return;
    }
    // Progress events at each tenth: the latest tenth reached since the last.
    const simcommon::BgRun run = simcommon::bgEntryRun(volumeAt(adapter, index), k->name, now);
    if (!run.active || run.paused)
        return;
    // With a duration of 3600 s and 1500 s done, 15000 / 3600 gives tenth 4, an event of 40
    // percent. The cap of 9 leaves 100 percent to complete().
    const uint64_t tenths = std::min<uint64_t>(9, static_cast<uint64_t>(run.done) * 10 / run.duration);
    Json& entry = volumeAt(adapter, index)[kOperations][k->name];
    // Nothing is raised for a tenth already reported, nor for tenth 0, which irOpStart has
    // announced. After a long pause between requests the tenths in between are skipped: from 2 to
    // 7 raises 70 percent alone.
    if (tenths <= num(entry, "reportedTenths", 0))
        return;
    // Kept in the entry itself, so that the same tenth is not raised again at the next request.
    entry["reportedTenths"] = tenths;
    s.unsaved = true;
    raiseProgress(s, position, adapter, index, *k, static_cast<uint32_t>(tenths * 10), run.done);
}

// A command on a volume goes from its state as it stands now: what has
// ended is completed first. False when there is no such volume.
bool settledVolume(Session& s, Json& adapter, size_t index, int* position) {
    // `position` is written just when this returns true, so callers must not use it after a false.
    if (!adapter.contains("volumes") || !adapter["volumes"].is_array() ||
        index >= adapter["volumes"].size())
        return false;
    *position = irAdapterPosition(s, adapter);
    settleVolume(s, *position, adapter, index, firmwareNow());
    return true;
}

}  // namespace

// Reads without changing anything, so it may be called between settlings. A volume with no active
// run gives the defaults, with `running` false.
IrOpProgress irVolumeProgress(const Json& adapter, const Json& volume) {
    IrOpProgress p;
    const Kind* k = runningKind(volume);
    if (!k)
        return p;
    const simcommon::BgRun run = simcommon::bgEntryRun(volume, k->name, firmwareNow());
    if (!run.active)
        return p;  // ended: the volume is idle once it is settled
    const Json& entry = simcommon::bgEntry(volume, k->name);
    p.running = true;
    p.op = k->op;
    // The total noted at the start wins. An entry written by hand may lack it; then it is worked
    // out from the volume as it stands, as the share for an expansion and the volume's size
    // otherwise.
    p.total = entry.contains("totalBlocks") ? num(entry, "totalBlocks")
              : k->op == IrOp::Expansion   ? irShareBlocks(adapter, volume)
                                           : irVolumeBlocks(adapter, volume);
    // Blocks times seconds can exceed 64 bits, hence the 128-bit product. With 1000 blocks and 900
    // of 3600 s done, 250 are done and 750 remain.
    const unsigned __int128 done = static_cast<unsigned __int128>(p.total) * run.done / run.duration;
    p.remaining = p.total - static_cast<uint64_t>(done);
    p.elapsed = run.done;
    return p;
}

// Settles the volume first, so an operation that has just ended does not block the new one. It
// does not judge whether the volume's state suits `op`; that is left to the caller.
bool irOpStart(Session& s, Json& adapter, size_t volumeIndex, IrOp op) {
    int position = -1;
    if (!settledVolume(s, adapter, volumeIndex, &position))
        return false;
    if (runningKind(volumeAt(adapter, volumeIndex)))
        return false;
    const Kind& k = kindOf(op);
    const Json& v = volumeAt(adapter, volumeIndex);
    Json extra = Json::object();
    // Fixed at the start, so that later progress is measured against the same number of blocks.
    extra["totalBlocks"] = op == IrOp::Expansion ? irShareBlocks(adapter, v) : irVolumeBlocks(adapter, v);
    if (!simcommon::bgEntryStart(volumeAt(adapter, volumeIndex), k.name, k.seconds, firmwareNow(),
                                 extra))
        return false;
    s.unsaved = true;
    if (op == IrOp::Resync) {
        const size_t n = member(volumeAt(adapter, volumeIndex), "members").size();
        for (size_t m = 0; m < n; ++m) {
            // Members that are optimal, offline or missing are passed over: a resync takes up just
            // those that are degraded or already rebuilding.
            const std::string was = irMemberState(volumeAt(adapter, volumeIndex), m);
            if (!resyncs(was))
                continue;
            irSetMemberState(volumeAt(adapter, volumeIndex), m, "rebuilding");
            const uint16_t h = memberHandle(volumeAt(adapter, volumeIndex), m);
            logDrive(s, position, adapter, k.startCode, h);
            // A spare that irMemberLost put in place is already "rebuilding" and its change
            // already logged, so a second entry is avoided here.
            if (was != "rebuilding")
                logDriveState(s, position, adapter, h, was, "rebuilding");
        }
    } else {
        logVolume(s, position, adapter, k.startCode, volumeIndex);
    }
    raiseProgress(s, position, adapter, volumeIndex, k, 0, 0);
    return true;
}

// Settling comes first: an operation that has already ended is completed, and the stop then finds
// nothing and returns false. Callers may therefore try to stop an operation that may not be
// running.
bool irOpStop(Session& s, Json& adapter, size_t volumeIndex, IrOp op) {
    int position = -1;
    if (!settledVolume(s, adapter, volumeIndex, &position))
        return false;
    const Kind& k = kindOf(op);
    if (!simcommon::bgEntryStop(volumeAt(adapter, volumeIndex), k.name))
        return false;
    s.unsaved = true;
    // Of the operations, just the consistency check writes a log entry when it is stopped. Member
    // states are left as they are.
    if (op == IrOp::ConsistencyCheck)
        logVolume(s, position, adapter, kLogCcAborted, volumeIndex);
    return true;
}

void irSettleOperations(Session& s, Json& adapter) {
    if (!isIrAdapter(adapter) || !adapter.contains("volumes") || !adapter["volumes"].is_array())
        return;
    // Read once, so that all volumes are settled against the same moment.
    const uint32_t now = firmwareNow();
    int position = -1;
    for (size_t i = 0; i < adapter["volumes"].size(); ++i) {
        if (!adapter["volumes"][i].contains(kOperations))
            continue;
        // Looked up at the first volume that has an operation and then reused.
        if (position < 0)
            position = irAdapterPosition(s, adapter);
        settleVolume(s, position, adapter, i, now);
    }
}

// Settles and stops what ran, marks the member, sets the volume's state and then looks for a
// spare. True means the loss was recorded, whether or not a spare was found.
bool irMemberLost(Session& s, Json& adapter, uint16_t handle, bool failed) {
    if (!isIrAdapter(adapter) || handle == 0)
        return false;
    const std::vector<IrDisk> all = irDisks(adapter);
    const IrDisk* d = irDiskByHandle(all, handle);
    if (!d || d->volume < 0 || !irVolumeActive(adapter["volumes"][static_cast<size_t>(d->volume)]))
        return false;
    // The disk list was built before the changes below, so the places are copied out of it here.
    const size_t index = static_cast<size_t>(d->volume);
    const size_t m = d->member;
    const int position = irAdapterPosition(s, adapter);
    // Must come before the spare is taken out, or disks numbered by their place in the list would
    // shift.
    irMaterialise(adapter);
    // An operation that ended before the loss still gets its completion, and is not counted as
    // interrupted.
    settleVolume(s, position, adapter, index, firmwareNow());
    s.unsaved = true;

    // What ran on the volume stops: it is no longer whole.
    if (const Kind* k = runningKind(volumeAt(adapter, index))) {
        simcommon::bgEntryStop(volumeAt(adapter, index), k->name);
        if (k->op == IrOp::ConsistencyCheck)
            logVolume(s, position, adapter, kLogCcAborted, index);
    }
    const std::string was = irMemberState(volumeAt(adapter, index), m);
    const std::string lost = failed ? "offline" : "missing";
    irSetMemberState(volumeAt(adapter, index), m, lost);
    // A pulled drive gets no state entry from here; just a failed one does.
    if (failed)
        logDriveState(s, position, adapter, handle, was, lost);
    const std::string volState = text(volumeAt(adapter, index), "state", "optimal");
    const bool raid0 = irVolumeType(volumeAt(adapter, index)) == KX_MPI2_RAID_VOL_TYPE_RAID0;
    const std::string newState = raid0 ? "failed" : "degraded";
    if (volState != newState) {
        volumeAt(adapter, index)["state"] = newState;
        logVolumeState(s, position, adapter, index, volState, newState);
    }
    // Without redundancy there is nothing to rebuild a spare from.
    if (raid0)
        return true;

    // A global hot spare of the members' block size that holds a member's
    // share takes the place.
    const Json& v = volumeAt(adapter, index);
    // Taken from the first other member whose device is still present. It stays 0 when there is
    // none, and the comparison of block sizes below is then skipped.
    uint32_t blockSize = 0;
    for (size_t i = 0; i < member(v, "members").size() && blockSize == 0; ++i)
        if (i != m && targetAt(adapter, memberHandle(v, i)))
            blockSize = irBlockSize(adapter, memberHandle(v, i));
    const size_t n = member(v, "members").size();
    // RAID 1E stores each block twice across its members: a volume of 3000 blocks on 3 members
    // needs 2000 from each. A RAID 1 member holds the whole volume.
    const uint64_t need =
        irVolumeType(v) == KX_MPI2_RAID_VOL_TYPE_RAID1E ? irVolumeBlocks(adapter, v) * 2 / n
                                                        : irVolumeBlocks(adapter, v);
    const Json& spares = member(adapter, "hotSpares");
    // The list's size stands for "no spare found"; the loop takes the first that fits, in list
    // order.
    size_t chosen = spares.is_array() ? spares.size() : 0;
    for (size_t i = 0; spares.is_array() && i < spares.size(); ++i) {
        const Json& sp = spares[i];
        uint64_t h = 0;
        parseUnsigned(member(sp, "handle"), h);
        const uint16_t sh = static_cast<uint16_t>(h);
        const bool global = (num(sp, "pool", 1) & 0x01) != 0;
        if (!global || flag(sp, "foreign", false) || irIsForeign(adapter, sp) ||
            !irIsDriveTarget(adapter, sh) || (blockSize && irBlockSize(adapter, sh) != blockSize) ||
            irCoercedBlocks(adapter, sh) < need)
            continue;
        chosen = i;
        break;
    }
    if (!spares.is_array() || chosen >= spares.size())
        return true;
    // A copy, since erasing the entry from the list would destroy what a reference points to.
    const Json spare = spares[chosen];
    adapter["hotSpares"].erase(chosen);
    if (adapter["hotSpares"].empty())
        adapter.erase("hotSpares");
    Json& vol = volumeAt(adapter, index);
    vol["members"][m] = spare["handle"];
    // The number moves with the drive, so the disk keeps the physical disk number it had as a
    // spare.
    if (vol.contains("physDiskNums") && vol["physDiskNums"].is_array() &&
        m < vol["physDiskNums"].size() && spare.contains("physDiskNum"))
        vol["physDiskNums"][m] = spare["physDiskNum"];
    irSetMemberState(vol, m, "rebuilding");
    uint64_t sh = 0;
    parseUnsigned(spare["handle"], sh);
    logDriveState(s, position, adapter, static_cast<uint16_t>(sh), "hotSpare", "rebuilding");
    // Possible because whatever ran on the volume was stopped above; a volume runs one operation
    // at a time.
    irOpStart(s, adapter, index, IrOp::Resync);
    return true;
}

// Runs over the configuration before it is used, so that the code above may rely on at most one
// entry, with a known name.
void checkIrOperations(const Json& volume, const std::string& at) {
    if (!volume.contains(kOperations))
        return;
    const Json& ops = volume[kOperations];
    const std::string w = at + "." + kOperations;
    if (!ops.is_object())
        throw ScenarioError(w + ": an object of operation entries");
    if (ops.size() > 1)
        throw ScenarioError(w + ": a volume runs one operation at a time");
    for (auto it = ops.begin(); it != ops.end(); ++it) {
        const std::string e = w + "." + it.key();
        if (std::none_of(std::begin(kKinds), std::end(kKinds),
                         [&](const Kind& k) { return it.key() == k.name; }))
            throw ScenarioError(e + ": not an operation (resync, bgi, cc, oce)");
        const Json& entry = it.value();
        if (!entry.is_object())
            throw ScenarioError(e + ": an object");
        simcommon::checkKnownKeys(entry,
                                  {"duration", "run", "iterations", "lastCompleted",
                                   "totalBlocks", "reportedTenths"},
                                  e);
        uint64_t duration = 0;
        // Zero is refused because progress is divided by the duration, and the upper limit is what
        // 32-bit seconds hold.
        if (!parseUnsigned(member(entry, "duration"), duration) || duration == 0 ||
            duration > 0xFFFFFFFFULL)
            throw ScenarioError(e + ".duration: 1 to 4294967295 s");
        simcommon::checkRunMembers(entry, e);
        if (text(member(entry, "run"), "state", "idle") != "running")
            throw ScenarioError(e + ".run.state: running (an operation that is not running "
                                    "is not kept)");
        simcommon::checkUnsigned(entry, "totalBlocks", UINT64_MAX, e);
        // Matches the cap of 9 in settleVolume, where a tenth of 10 is never stored.
        simcommon::checkUnsigned(entry, "reportedTenths", 9, e);
    }
}

}  // namespace hvksim
