// The stand-ins' one background-operation engine. A run has a duration, a
// state (idle, running, paused) and the work done; a schedule may start runs
// at a first time and again at an interval. Nothing runs between requests:
// what has happened since is worked out from the caller's clock (`now`, in
// seconds) when a request asks, in closed form, so a state that was left for
// years costs no more than one left for a minute. No thread, no sleep.
//
// A device keeps its one-off operations in its own "operations" member, one
// entry per operation name ({"duration", "run": {...}, "iterations"} and what
// the starter added), so they survive between runs.
#pragma once

#include <string>

#include "sim/common/SimJson.h"

namespace simcommon {

// An interval of all ones: the next run starts as the last one ends.
constexpr U32 kContinuousRuns = 0xFFFFFFFF;

// Times kept in the documents are "YYYY-MM-DD HH:MM:SS", seconds from
// 2000-01-01 00:00:00 of the stand-in's own clock.
bool parseFirmwareTime(const std::string& text, U32& out);
std::string firmwareTimeText(U32 seconds);
// Absent passes; a member that is no such time (or lies before 2000) throws.
void checkFirmwareTime(const Json& obj, const char* key, const std::string& where);

enum class RunState { Idle, Running, Paused, UserPaused };

struct PeriodicOp {
    bool automatic = false;  // the schedule starts runs by itself
    U32 next = 0;            // the next scheduled start
    U32 interval = 0;        // between scheduled starts
    U32 duration = 1;        // of one whole run, at least 1 second
    RunState state = RunState::Idle;
    U32 startedAt = 0;      // start of the current stretch of running
    U32 workDone = 0;       // seconds of the run done before that stretch
    U64 iterations = 0;     // completed runs
    U32 lastCompleted = 0;  // end of the last completed run; 0 for none

    // Brings the operation up to `now`: runs that have ended are counted and
    // runs the schedule has begun are running. Scheduled starts that fall
    // while a run is under way or held are skipped.
    void advance(U32 now);
    // Seconds of the current run done by `now`.
    U32 progress(U32 now) const;
    // Commands after advance(now); false when the state does not allow them.
    bool start(U32 now);
    bool stop();
    bool pause(U32 now);
    bool resume(U32 now);
};

// The run members of a schedule object: "run" ({"state", "startedAt",
// "workDone"}), "iterations" and "lastCompleted". Only the engine's members
// are read or written; the caller sets automatic, next, interval, duration.
void checkRunMembers(const Json& obj, const std::string& where);
void loadRun(const Json& obj, PeriodicOp& op);
void saveRun(const PeriodicOp& op, Json& obj);

// --- one-off operations in a device's "operations" member -------------------

struct BgRun {
    bool active = false;  // running or paused, and not yet at its end
    bool paused = false;
    U32 done = 0;      // seconds of work done by `now`
    U32 duration = 1;  // of the whole run
};

// The operation's entry, or null when the device does not run it.
const Json& bgEntry(const Json& device, const std::string& name);
// The operation as it stands at `now`; a run that has ended reads as not
// active until it is taken off.
BgRun bgEntryRun(const Json& device, const std::string& name, U32 now);
// Commands; false (nothing changed) when the operation's state does not
// allow them. `extra` members are kept in the operation's entry.
bool bgEntryStart(Json& device, const std::string& name, U32 duration, U32 now,
                  const Json& extra = Json::object());
bool bgEntryStop(Json& device, const std::string& name);
bool bgEntryPause(Json& device, const std::string& name, U32 now);
bool bgEntryResume(Json& device, const std::string& name, U32 now);
// A running entry whose run has ended by `now`.
bool bgEntryEndedBy(const Json& entry, U32 now);
// The time a running entry's run ends (its start plus the work left).
U32 bgEntryEnd(const Json& entry);
// Takes the operation off the device when its run has ended by `now`; the
// entry as it was is left in `finished`. False, nothing changed, otherwise.
bool bgEntryComplete(Json& device, const std::string& name, U32 now, Json& finished);

}  // namespace simcommon
