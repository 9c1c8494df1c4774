#include "sim/common/SimBgEngine.h"

#include <cstdio>

namespace simcommon {

namespace {

constexpr U64 kU32Max = 0xFFFFFFFF;

// Days from 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

const long long kEpochDays = daysFromCivil(2000, 1, 1);

const char* const kStateNames[] = {"idle", "running", "paused", "userPaused"};

U32 clamp32(U64 v) {
    return static_cast<U32>(v > kU32Max ? kU32Max : v);
}

}  // namespace

bool parseFirmwareTime(const std::string& text, U32& out) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
            6 ||
        text.size() != 19)
        return false;
    static const unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1 || d > kMonthDays[mo - 1] || h > 23 || mi > 59 || s > 59)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap)
        return false;
    const long long secs = (daysFromCivil(y, mo, d) - kEpochDays) * 86400LL + h * 3600LL +
                           mi * 60LL + static_cast<long long>(s);
    if (secs < 0 || secs > static_cast<long long>(kU32Max))
        return false;
    out = static_cast<U32>(secs);
    return true;
}

std::string firmwareTimeText(U32 seconds) {
    // Civil date from days (the inverse of daysFromCivil).
    const long long z = kEpochDays + seconds / 86400 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
    const U32 t = seconds % 86400;
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%04lld-%02u-%02u %02u:%02u:%02u", y, m, d, t / 3600,
                  t / 60 % 60, t % 60);
    return buf;
}

void checkFirmwareTime(const Json& obj, const char* key, const std::string& where) {
    const Json& v = member(obj, key);
    if (v.is_null())
        return;
    U32 t = 0;
    if (!v.is_string() || !parseFirmwareTime(v.get<std::string>(), t))
        throw ScenarioError(where + "." + key +
                            ": not a time \"YYYY-MM-DD HH:MM:SS\" from 2000 to 2136");
}

void PeriodicOp::advance(U32 now) {
    if (duration == 0)
        duration = 1;
    // A run outlasting the interval holds the next start until it ends.
    const U64 period = interval == kContinuousRuns || interval < duration ? duration : interval;
    auto skipPast = [&](U32 t) {
        if (next <= t)
            next = clamp32(next + ((static_cast<U64>(t) - next) / period + 1) * period);
    };
    if (state == RunState::Running) {
        const U64 left = duration > workDone ? duration - workDone : 0;
        const U64 end = startedAt + left;
        if (now < end)
            return;
        ++iterations;
        lastCompleted = clamp32(end);
        state = RunState::Idle;
        workDone = 0;
        if (automatic)
            skipPast(clamp32(end));
    }
    if (state != RunState::Idle) {
        if (automatic)
            skipPast(now);
        return;
    }
    if (!automatic || next > now)
        return;
    const U64 missed = (static_cast<U64>(now) - next) / period;
    const U64 lastStart = next + missed * period;
    iterations += missed;
    if (missed > 0)
        lastCompleted = clamp32(lastStart - period + duration);
    if (now < lastStart + duration) {
        state = RunState::Running;
        startedAt = clamp32(lastStart);
        workDone = 0;
    } else {
        ++iterations;
        lastCompleted = clamp32(lastStart + duration);
    }
    next = clamp32(lastStart + period);
}

U32 PeriodicOp::progress(U32 now) const {
    U64 done = workDone;
    if (state == RunState::Running && now > startedAt)
        done += now - startedAt;
    else if (state == RunState::Idle)
        done = 0;
    return static_cast<U32>(done < duration ? done : duration);
}

bool PeriodicOp::start(U32 now) {
    if (state != RunState::Idle)
        return false;
    state = RunState::Running;
    startedAt = now;
    workDone = 0;
    return true;
}

bool PeriodicOp::stop() {
    if (state == RunState::Idle)
        return false;
    state = RunState::Idle;
    workDone = 0;
    return true;
}

bool PeriodicOp::pause(U32 now) {
    if (state != RunState::Running)
        return false;
    workDone = progress(now);
    state = RunState::UserPaused;
    return true;
}

bool PeriodicOp::resume(U32 now) {
    if (state != RunState::Paused && state != RunState::UserPaused)
        return false;
    state = RunState::Running;
    startedAt = now;
    return true;
}

void checkRunMembers(const Json& obj, const std::string& where) {
    checkObject(obj, "run", where);
    const Json& run = member(obj, "run");
    const std::string at = where + ".run";
    checkKnownKeys(run, {"state", "startedAt", "workDone"}, at);
    const std::string state = text(run, "state", "idle");
    bool known = false;
    for (const char* name : kStateNames)
        known = known || state == name;
    if (!known)
        throw ScenarioError(at + ".state: not idle, running, paused or userPaused");
    checkFirmwareTime(run, "startedAt", at);
    checkUnsigned(run, "workDone", kU32Max, at);
    checkUnsigned(obj, "iterations", kU32Max, where);
    checkFirmwareTime(obj, "lastCompleted", where);
}

void loadRun(const Json& obj, PeriodicOp& op) {
    const Json& run = member(obj, "run");
    const std::string state = text(run, "state", "idle");
    op.state = RunState::Idle;
    for (int i = 0; i < 4; ++i) {
        if (state == kStateNames[i])
            op.state = static_cast<RunState>(i);
    }
    op.startedAt = 0;
    parseFirmwareTime(text(run, "startedAt"), op.startedAt);
    op.workDone = static_cast<U32>(num(run, "workDone"));
    op.iterations = num(obj, "iterations");
    op.lastCompleted = 0;
    parseFirmwareTime(text(obj, "lastCompleted"), op.lastCompleted);
}

void saveRun(const PeriodicOp& op, Json& obj) {
    Json run = Json::object();
    run["state"] = kStateNames[static_cast<int>(op.state)];
    if (op.state != RunState::Idle) {
        run["startedAt"] = firmwareTimeText(op.startedAt);
        run["workDone"] = op.workDone;
    }
    obj["run"] = run;
    obj["iterations"] = clamp32(op.iterations);
    if (op.lastCompleted != 0)
        obj["lastCompleted"] = firmwareTimeText(op.lastCompleted);
    else
        obj.erase("lastCompleted");
}


namespace {

constexpr const char* kOperations = "operations";

PeriodicOp loadEntry(const Json& entry) {
    PeriodicOp op;
    op.duration = static_cast<U32>(num(entry, "duration", 1));
    loadRun(entry, op);
    return op;
}

void saveEntry(const PeriodicOp& op, Json& entry) {
    saveRun(op, entry);
    entry.erase("iterations");  // one run, never repeated
}

Json* entryOf(Json& device, const std::string& name) {
    if (!device.is_object() || !device.contains(kOperations))
        return nullptr;
    Json& ops = device[kOperations];
    return ops.is_object() && ops.contains(name) ? &ops[name] : nullptr;
}

void removeEntry(Json& device, const std::string& name) {
    Json& ops = device[kOperations];
    ops.erase(name);
    if (ops.empty())
        device.erase(kOperations);
}

template <typename Command>
bool command(Json& device, const std::string& name, Command run) {
    Json* entry = entryOf(device, name);
    if (!entry)
        return false;
    PeriodicOp p = loadEntry(*entry);
    if (!run(p))
        return false;
    saveEntry(p, *entry);
    return true;
}

}  // namespace

const Json& bgEntry(const Json& device, const std::string& name) {
    const Json& ops = member(device, kOperations);
    return member(ops, name.c_str());
}

BgRun bgEntryRun(const Json& device, const std::string& name, U32 now) {
    BgRun out;
    const Json& entry = bgEntry(device, name);
    if (entry.is_null())
        return out;
    const PeriodicOp p = loadEntry(entry);
    out.duration = p.duration == 0 ? 1 : p.duration;
    const U32 done = p.progress(now);
    if (p.state == RunState::Idle || (p.state == RunState::Running && done >= out.duration))
        return out;
    out.active = true;
    out.paused = p.state != RunState::Running;
    out.done = done;
    return out;
}

bool bgEntryStart(Json& device, const std::string& name, U32 duration, U32 now,
                  const Json& extra) {
    if (entryOf(device, name))
        return false;
    PeriodicOp p;
    p.duration = duration == 0 ? 1 : duration;
    p.start(now);
    Json entry = extra.is_object() ? extra : Json::object();
    entry["duration"] = p.duration;
    saveEntry(p, entry);
    device[kOperations][name] = entry;
    return true;
}

bool bgEntryStop(Json& device, const std::string& name) {
    if (!entryOf(device, name))
        return false;
    removeEntry(device, name);
    return true;
}

bool bgEntryPause(Json& device, const std::string& name, U32 now) {
    return command(device, name, [&](PeriodicOp& p) { return p.pause(now); });
}

bool bgEntryResume(Json& device, const std::string& name, U32 now) {
    return command(device, name, [&](PeriodicOp& p) { return p.resume(now); });
}

bool bgEntryEndedBy(const Json& entry, U32 now) {
    PeriodicOp p = loadEntry(entry);
    if (p.state != RunState::Running)
        return false;
    p.advance(now);
    return p.state == RunState::Idle;
}

U32 bgEntryEnd(const Json& entry) {
    const PeriodicOp p = loadEntry(entry);
    const U64 left = p.duration > p.workDone ? p.duration - p.workDone : 0;
    return clamp32(p.startedAt + left);
}

bool bgEntryComplete(Json& device, const std::string& name, U32 now, Json& finished) {
    Json* entry = entryOf(device, name);
    if (!entry || !bgEntryEndedBy(*entry, now))
        return false;
    finished = *entry;
    removeEntry(device, name);
    return true;
}

}  // namespace simcommon
