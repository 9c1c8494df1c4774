/*
 * Runs the controller's timed background operations: a table gives each one its name and built-in
 * duration, and small wrappers pass that name to the run model in simcommon, which works on the
 * entry kept in the device. Nothing ticks in between. settleBackgroundOps first asks the parsed
 * configuration whether a run has ended and opens the writable document only if so; settleList
 * then takes finished entries off their devices and hands them to the handler registered for the
 * operation.
 */
#include "sim/corbelix/SimBgOps.h"

#include <map>
#include <string>

#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr const char* kOperations = "operations";
constexpr U32 kMaxSeconds = 0xFFFFFFFF;

// Rows stand in the order of the BgOp enumerators: bgOpName and bgOpSeconds index the table by the
// enumerator, and the loops turn a row's position back into one. A new operation needs its row at
// the same position as its enumerator.
struct Kind {
    const char* name;
    U32 seconds;  // built-in duration of one run on one device
};

// Durations in the range a mid-size drive takes at the default rates.
const Kind kKinds[] = {
    {"rebuild", 3600},         {"copyback", 3600}, {"clear", 1800},
    {"erase", 2400},           {"sanitize", 3000}, {"patrolRead", 7200},
    {"selfTest", 120},         {"init", 3600},     {"consistencyCheck", 5400},
    {"bgi", 7200},             {"vdErase", 3600},  {"reconstruction", 10800},
};

// The table is built on first use, because static BgOpCompletion objects in other files may be
// constructed before the statics of this one.
std::map<BgOp, BgOpDone>& completions() {
    static std::map<BgOp, BgOpDone> table;
    return table;
}

void checkSeconds(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object of operation names and seconds");
    for (auto it = value.begin(); it != value.end(); ++it) {
        bool known = false;
        for (const Kind& k : kKinds)
            known = known || it.key() == k.name;
        if (!known)
            throw ScenarioError(where + "." + it.key() + ": no such background operation");
        U64 v = 0;
        // Zero is refused here and in bgOpSeconds because bgOpState divides by the run's duration.
        if (!parseUnsigned(it.value(), v) || v == 0 || v > kMaxSeconds)
            throw ScenarioError(where + "." + it.key() + ": not a duration of 1 to 4294967295 s");
    }
}

ControllerMember secondsMember{"bgOpSeconds", checkSeconds};

bool anyEndedBy(const Json& device, U32 now) {
    for (const Kind& k : kKinds) {
        const Json& entry = bgOpEntry(device, static_cast<BgOp>(&k - kKinds));
        if (!entry.is_null() && simcommon::bgEntryEndedBy(entry, now))
            return true;
    }
    return false;
}

void settleList(Session& s, Json& ctrl, const char* list, U32 now) {
    // A completion may add a member to the controller (its event log), and
    // an object that grows copies its members to new room: the list and the
    // device are looked up again after each one, never held across it.
    for (size_t i = 0; ctrl.contains(list) && ctrl[list].is_array() && i < ctrl[list].size();
         ++i) {
        if (!ctrl[list][i].is_object() || !ctrl[list][i].contains(kOperations))
            continue;
        for (const Kind& k : kKinds) {
            // The handler called in the previous round may have changed the list, so the index is
            // checked again before it is used.
            if (!ctrl[list].is_array() || i >= ctrl[list].size())
                break;
            Json& device = ctrl[list][i];
            const BgOp op = static_cast<BgOp>(&k - kKinds);
            Json finished;
            if (!simcommon::bgEntryComplete(device, bgOpName(op), now, finished))
                continue;
            s.dirty = true;
            // An operation without a handler simply ends: its entry is already off the device and
            // the session is marked dirty.
            const auto done = completions().find(op);
            if (done != completions().end())
                done->second(s, ctrl, device, op, finished);
        }
    }
}

}  // namespace

const char* bgOpName(BgOp op) {
    return kKinds[static_cast<size_t>(op)].name;
}

U32 bgOpSeconds(const Json& ctrl, BgOp op) {
    const Json& given = member(member(ctrl, "bgOpSeconds"), bgOpName(op));
    U64 v = 0;
    if (!given.is_null() && parseUnsigned(given, v) && v != 0 && v <= kMaxSeconds)
        return static_cast<U32>(v);
    return kKinds[static_cast<size_t>(op)].seconds;
}

const Json& bgOpEntry(const Json& device, BgOp op) {
    return simcommon::bgEntry(device, bgOpName(op));
}

BgOpState bgOpState(const Json& device, BgOp op, U32 now) {
    BgOpState out;
    const simcommon::BgRun run = simcommon::bgEntryRun(device, bgOpName(op), now);
    if (!run.active)
        return out;
    out.active = true;
    out.paused = run.paused;
    // The product is formed in 64 bits because it can exceed 32: 1800 s done of 3600 gives 1800 *
    // 65535 / 3600 = 32767, about half.
    out.progress = static_cast<U16>(static_cast<U64>(run.done) * 0xFFFF / run.duration);
    // Longer runs stay at the top of the 16-bit field instead of wrapping: 72000 s done reads as
    // 65535.
    out.elapsed = static_cast<U16>(run.done > 0xFFFF ? 0xFFFF : run.done);
    return out;
}

bool bgOpStart(Json& device, BgOp op, U32 duration, U32 now, const Json& extra) {
    return simcommon::bgEntryStart(device, bgOpName(op), duration, now, extra);
}

bool bgOpStop(Json& device, BgOp op) {
    return simcommon::bgEntryStop(device, bgOpName(op));
}

bool bgOpPause(Json& device, BgOp op, U32 now) {
    return simcommon::bgEntryPause(device, bgOpName(op), now);
}

bool bgOpResume(Json& device, BgOp op, U32 now) {
    return simcommon::bgEntryResume(device, bgOpName(op), now);
}

BgOpCompletion::BgOpCompletion(BgOp op, BgOpDone done) {
    // A second registration for the same operation replaces the first.
    completions()[op] = done;
}

void settleBackgroundOps(Session& s, const Json& ctrl) {
    const U32 now = firmwareNowSeconds();
    // Most requests find nothing to complete; they leave the host unopened,
    // so what was derived from it stays.
    bool due = false;
    try {
        const ConfigRef cfg = liveConfig(ctrl);
        for (size_t i = 0; i < cfg->withOperations.size() && !due; ++i)
            due = anyEndedBy(*cfg->withOperations[i], now);
    } catch (const ScenarioError&) {
        due = true;  // no configuration to go by: every device is looked at
    }
    if (!due)
        return;
    Json& live = controllerDoc(s, ctrl);
    settleList(s, live, "drives", now);
    settleList(s, live, "virtualDrives", now);
}

}  // namespace corbelixsim
