// A background operation that a schedule starts at a first time and again at
// an interval, and that commands can start, stop, pause and resume: patrol
// read, the consistency-check schedule, the energy pack's learn cycle.
// Nothing runs between requests: what has happened since is worked out from
// the host clock when a request asks, in closed form, so a state that was
// left for years costs no more than one left for a minute.
#pragma once

#include <string>

#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

// An interval of all ones: the next run starts as the last one ends.
constexpr U32 kContinuousRuns = 0xFFFFFFFF;

// Firmware time now (seconds from 2000-01-01 00:00:00 local standard time).
U32 firmwareNowSeconds();

// Scenario times are "YYYY-MM-DD HH:MM:SS" in firmware time: the wall clock
// of the host's zone taken as standard time, so no zone is needed to turn
// them into seconds.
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

}  // namespace corbelixsim
