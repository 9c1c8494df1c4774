// The firmware's own schedules: patrol read over the drives and the
// consistency-check schedule over the virtual drives. Each starts at its next
// start and again at its interval; patrol read can also be started, stopped,
// suspended and resumed by command. Properties come in the compact form and,
// on controllers with the extended virtual-drive count, the extended one
// (mailbox byte 0 = 1); both are views of one set of members of the
// controller ("patrolRead", "consistencyCheck").
#include <cstring>
#include <set>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCcSchedule.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPrProperties.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr const char* kPatrolRead = "patrolRead";
constexpr const char* kConsistencyCheck = "consistencyCheck";
constexpr size_t kCompactExclusions = 64;
constexpr U32 kMaxTargetIds = 256;

// What a schedule member gives when it is absent or leaves a member out: the
// firmware's defaults, a weekly run from the first Saturday of 2000.
constexpr U64 kWeekly = 604800;
constexpr const char* kFirstStart = "2000-01-01 00:00:00";

const char* const kPrModes[] = {"auto", "manual", "disabled"};
const char* const kCcModes[] = {"disabled", "sequential", "concurrent"};

template <size_t N>
U8 modeCode(const Json& obj, const char* const (&names)[N], U8 dflt) {
    const std::string m = text(obj, "mode");
    for (size_t i = 0; i < N; ++i) {
        if (m == names[i])
            return static_cast<U8>(i);
    }
    return dflt;
}

template <size_t N>
void checkMode(const Json& obj, const char* const (&names)[N], const std::string& where) {
    checkText(obj, "mode", 16, where);
    const Json& v = member(obj, "mode");
    if (v.is_null())
        return;
    for (const char* n : names) {
        if (v.get<std::string>() == n)
            return;
    }
    std::string list;
    for (const char* n : names)
        list += std::string(list.empty() ? "" : ", ") + n;
    throw ScenarioError(where + ".mode: not one of " + list);
}

void checkExclusions(const Json& obj, const std::string& where) {
    const char* key = "excludedVirtualDrives";
    checkArray(obj, key, kMaxTargetIds, where);
    const Json& list = member(obj, key);
    if (list.is_null())
        return;
    std::set<U64> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        U64 id = 0;
        const std::string at = where + "." + key + "[" + std::to_string(i) + "]";
        if (!parseUnsigned(list[i], id) || id >= kMaxTargetIds)
            throw ScenarioError(at + ": not a target id 0-255");
        if (!seen.insert(id).second)
            throw ScenarioError(at + ": " + std::to_string(id) + " is listed twice");
    }
}

void checkScheduleCommon(const Json& v, const std::string& where, const char* rateKey) {
    checkUnsigned(v, "interval", 0xFFFFFFFF, where);
    checkFirmwareTime(v, "nextStart", where);
    checkUnsigned(v, rateKey, 0xFFFFFFFF, where);
    if (num(v, rateKey, 1) == 0)
        throw ScenarioError(where + "." + rateKey + ": 0");
    checkExclusions(v, where);
    checkRunMembers(v, where);
}

void checkPatrolRead(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(
        v,
        {"mode", "maxConcurrentDrives", "includeSsd", "includeEpd", "excludedVirtualDrives",
         "nextStart", "interval", "secondsPerDrive", "run", "iterations", "lastCompleted"},
        where);
    checkMode(v, kPrModes, where);
    checkUnsigned(v, "maxConcurrentDrives", 0xFF, where);
    if (num(v, "maxConcurrentDrives", 1) == 0)
        throw ScenarioError(where + ".maxConcurrentDrives: 0");
    checkBool(v, "includeSsd", where);
    checkBool(v, "includeEpd", where);
    checkScheduleCommon(v, where, "secondsPerDrive");
}

void checkConsistencyCheck(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(v,
                   {"mode", "maxConcurrentVirtualDrives", "excludedVirtualDrives", "nextStart",
                    "interval", "secondsPerVirtualDrive", "run", "iterations", "lastCompleted"},
                   where);
    checkMode(v, kCcModes, where);
    checkUnsigned(v, "maxConcurrentVirtualDrives", 0xFF, where);
    checkScheduleCommon(v, where, "secondsPerVirtualDrive");
}

static ControllerMember patrolReadMember{kPatrolRead, checkPatrolRead};
static ControllerMember consistencyCheckMember{kConsistencyCheck, checkConsistencyCheck};

// The built-in host's first board runs both weekly in the small hours; the
// second keeps the firmware's defaults.
static DefaultControllerPatch defaultSchedules{0, R"JSON({
  "patrolRead": {
    "mode": "auto", "maxConcurrentDrives": 4, "includeSsd": false, "includeEpd": false,
    "nextStart": "2024-03-16 03:00:00", "interval": 604800, "secondsPerDrive": 14400
  },
  "consistencyCheck": {
    "mode": "sequential", "maxConcurrentVirtualDrives": 1,
    "nextStart": "2024-03-17 01:00:00", "interval": 604800, "secondsPerVirtualDrive": 7200
  }
})JSON"};

std::vector<U8> exclusions(const Json& sched) {
    std::vector<U8> ids;
    const Json& list = member(sched, "excludedVirtualDrives");
    if (list.is_array()) {
        for (const Json& id : list) {
            U64 v = 0;
            if (parseUnsigned(id, v))
                ids.push_back(static_cast<U8>(v));
        }
    }
    return ids;
}

bool excluded(const std::vector<U8>& ids, U64 targetId) {
    for (U8 id : ids) {
        if (id == targetId)
            return true;
    }
    return false;
}

// The drives a patrol-read pass covers: hard disks, SSDs when included,
// drives exposed to the host as JBOD only when those are included.
U32 patrolledDrives(const Json& ctrl, const Json& pr) {
    U32 n = 0;
    const Json& drives = member(ctrl, "drives");
    if (!drives.is_array())
        return 0;
    for (const Json& d : drives) {
        const std::string media = text(d, "media", text(d, "interface") == "NVMe" ? "SSD" : "HDD");
        if (media == "SSD" && !flag(pr, "includeSsd"))
            continue;
        if (text(d, "state") == "jbod" && !flag(pr, "includeEpd"))
            continue;
        ++n;
    }
    return n;
}

// The configured virtual drives a consistency-check pass covers.
U32 checkedVirtualDrives(const Json& ctrl, const Json& cc) {
    const std::vector<U8> ids = exclusions(cc);
    U32 n = 0;
    const Json& vds = member(ctrl, "virtualDrives");
    if (!vds.is_array())
        return 0;
    for (const Json& v : vds) {
        if (!member(v, "diskGroup").is_null() && !excluded(ids, num(v, "targetId")))
            ++n;
    }
    return n;
}

U32 rounds(U32 items, U32 perRound) {
    if (perRound == 0)
        perRound = 1;
    return items == 0 ? 1 : (items + perRound - 1) / perRound;
}

// One schedule as the engine sees it, with how many items a pass covers and
// how many it works on at once.
struct Schedule {
    PeriodicOp op;
    U32 items = 0;
    U32 perRound = 1;
    U32 secondsPerItem = 1;

    U32 itemsDone(U32 now) const {
        const U64 done = static_cast<U64>(op.progress(now) / secondsPerItem) * perRound;
        return static_cast<U32>(done < items ? done : items);
    }
};

void loadSchedule(const Json& sched, const char* rateKey, U64 rateDefault, Schedule& s) {
    s.secondsPerItem = static_cast<U32>(num(sched, rateKey, rateDefault));
    s.op.interval = static_cast<U32>(num(sched, "interval", kWeekly));
    s.op.next = 0;
    parseFirmwareTime(text(sched, "nextStart", kFirstStart), s.op.next);
    s.op.duration = rounds(s.items, s.perRound) * s.secondsPerItem;
    loadRun(sched, s.op);
}

Schedule patrolRead(const Json& ctrl) {
    const Json& pr = member(ctrl, kPatrolRead);
    Schedule s;
    s.op.automatic = modeCode(pr, kPrModes, PR_OPMODE_AUTO) == PR_OPMODE_AUTO;
    s.items = patrolledDrives(ctrl, pr);
    s.perRound = static_cast<U32>(num(pr, "maxConcurrentDrives", 4));
    loadSchedule(pr, "secondsPerDrive", 14400, s);
    return s;
}

Schedule consistencyCheck(const Json& ctrl) {
    const Json& cc = member(ctrl, kConsistencyCheck);
    Schedule s;
    const U8 mode = modeCode(cc, kCcModes, KX_CC_SCHEDULE_MODE_SEQUENTIAL);
    s.op.automatic = mode != KX_CC_SCHEDULE_MODE_DISABLE;
    s.items = checkedVirtualDrives(ctrl, cc);
    s.perRound = mode == KX_CC_SCHEDULE_MODE_CONCURRENT
                     ? static_cast<U32>(num(cc, "maxConcurrentVirtualDrives", 1))
                     : 1;
    loadSchedule(cc, "secondsPerVirtualDrive", 7200, s);
    return s;
}

// Keeps what a command changed: the schedule's member, brought up to now.
Json& scheduleDoc(Session& s, const Json& ctrl, const char* key) {
    Json& c = controllerDoc(s, ctrl);
    Json& sched = c[key];
    if (!sched.is_object())
        sched = Json::object();
    s.dirty = true;
    return sched;
}

void saveSchedule(Json& sched, const Schedule& s) {
    sched["nextStart"] = firmwareTimeText(s.op.next);
    sched["interval"] = s.op.interval;
    saveRun(s.op, sched);
}

// A written schedule: runs of the old one up to now are kept before the new
// start and interval apply. The caller adds the settings it took.
Json& rescheduled(Session& s, const Json& ctrl, const char* key, Schedule sched, U32 next,
                  U32 interval) {
    sched.op.advance(firmwareNowSeconds());
    sched.op.next = next;
    sched.op.interval = interval;
    Json& doc = scheduleDoc(s, ctrl, key);
    saveSchedule(doc, sched);
    return doc;
}

// Mailbox byte 0 = 1 is the extended form, which only controllers with the
// extended virtual-drive count know.
bool extendedForm(const Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U32* refusal) {
    *refusal = status::kOk;
    if (in.mbox.b[0] > 1 ||
        (in.mbox.b[0] == 1 && !identity(s, ctrl).adapterOperations3.supportMaxExtLDs))
        *refusal = status::kFwInvalidParameter;
    return in.mbox.b[0] == 1;
}

void putExclusionList(const std::vector<U8>& ids, U8& count, U16 (&list)[kCompactExclusions]) {
    const size_t n = ids.size() < kCompactExclusions ? ids.size() : kCompactExclusions;
    count = static_cast<U8>(n);
    for (size_t i = 0; i < n; ++i)
        list[i] = ids[i];
}

void putExclusionMap(const std::vector<U8>& ids, U8& count, KX_LD_BITMAP& map) {
    count = static_cast<U8>(ids.size());
    for (U8 id : ids)
        map.b[id / 8] = static_cast<U8>(map.b[id / 8] | (1u << (id % 8)));
}

// The ids of a written list, or false for one the firmware cannot take.
bool takeExclusionList(U8 count, const U16 (&list)[kCompactExclusions], Json& out) {
    if (count > kCompactExclusions)
        return false;
    std::set<U16> ids;
    for (U8 i = 0; i < count; ++i) {
        if (list[i] >= kMaxTargetIds)
            return false;
        ids.insert(list[i]);
    }
    out = Json::array();
    for (U16 id : ids)
        out.push_back(id);
    return true;
}

Json takeExclusionMap(const KX_LD_BITMAP& map) {
    Json out = Json::array();
    for (U32 id = 0; id < kMaxTargetIds; ++id) {
        if (map.b[id / 8] & (1u << (id % 8)))
            out.push_back(id);
    }
    return out;
}

// A properties read in the form asked for: `fill` sets the fields both forms
// share, the excluded ids go as the form holds them.
template <typename Compact, typename Extended, typename Fill>
U32 answerForm(Call& c, const QJ_DCMD_INPUT_T& in, U8* data, bool reads, bool ext,
               const std::vector<U8>& ids, Fill fill) {
    if (ext) {
        Extended r;
        std::memset(&r, 0, sizeof(r));
        fill(r);
        putExclusionMap(ids, r.excludeLdCount, r.excludedLdMap);
        return answer(c, in, data, reads, &r, sizeof(r));
    }
    Compact r;
    std::memset(&r, 0, sizeof(r));
    fill(r);
    putExclusionList(ids, r.excludeLdCount, r.excludedLD);
    return answer(c, in, data, reads, &r, sizeof(r));
}

// A properties write in the form it came in: exactly the record, with a list
// the firmware can take; `take` reads the fields both forms share.
template <typename Compact, typename Extended, typename Take>
U32 takeForm(const QJ_DCMD_INPUT_T& in, const U8* data, bool ext, Json& ids, Take take) {
    if (!carries(in, ext ? sizeof(Extended) : sizeof(Compact)))
        return status::kFwInvalidParameter;
    if (ext) {
        Extended r;
        std::memcpy(&r, data, sizeof(r));
        take(r);
        ids = takeExclusionMap(r.excludedLdMap);
        return status::kOk;
    }
    Compact r;
    std::memcpy(&r, data, sizeof(r));
    take(r);
    return takeExclusionList(r.excludeLdCount, r.excludedLD, ids) ? status::kOk
                                                                  : status::kFwInvalidParameter;
}

// --- What the firmware refuses in a written schedule. Only what the write
// changes is judged, so a record read and sent back unchanged is taken.

constexpr U32 kHour = 3600;
// Patrol read waits at most this many hours between runs.
constexpr U32 kMaxPrIntervalHours = 65535;

// The interval: continuous, or a whole number of hours up to `maxHours`.
bool intervalTaken(U32 interval, U32 held, U32 maxHours) {
    return interval == held || interval == 0xFFFFFFFF ||
           (interval % kHour == 0 && interval / kHour <= maxHours);
}

// A new next start of a schedule that starts runs by itself cannot lie
// before the hour the controller's clock is in.
bool startTaken(U32 next, U32 held, bool automatic) {
    const U32 now = firmwareNowSeconds();
    return next == held || !automatic || next >= now - now % kHour;
}

// Every newly excluded target id must be one of the controller's virtual
// drives.
bool exclusionsTaken(const Json& ctrl, const Json& ids, const std::vector<U8>& held) {
    std::set<U64> present;
    const Json& vds = member(ctrl, "virtualDrives");
    if (vds.is_array()) {
        for (const Json& v : vds)
            present.insert(num(v, "targetId"));
    }
    for (const Json& id : ids) {
        const U64 t = id.get<U64>();
        if (!excluded(held, t) && present.count(t) == 0)
            return false;
    }
    return true;
}

U32 prProperties(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                 bool reads) {
    U32 refusal = 0;
    const bool ext = extendedForm(s, ctrl, in, &refusal);
    if (refusal != status::kOk)
        return refusal;
    const Json& pr = member(ctrl, kPatrolRead);
    Schedule sched = patrolRead(ctrl);
    sched.op.advance(firmwareNowSeconds());
    const U8 options = static_cast<U8>((flag(pr, "includeSsd") ? KX_PR_OPTIONS_INCLUDE_SSD : 0) |
                                       (flag(pr, "includeEpd") ? KX_PR_OPTIONS_INCLUDE_EPD : 0));
    return answerForm<KX_PR_PROPERTIES, KX_PR_PROPERTIES_EXT>(
        c, in, data, reads, ext, exclusions(pr), [&](auto& r) {
            r.opMode = modeCode(pr, kPrModes, PR_OPMODE_AUTO);
            r.maxPD = static_cast<U8>(sched.perRound);
            r.options = options;
            r.nextExec = sched.op.next;
            r.execFreq = sched.op.interval;
        });
}

U32 prSetProperties(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool) {
    U32 refusal = 0;
    const bool ext = extendedForm(s, ctrl, in, &refusal);
    if (refusal != status::kOk)
        return refusal;
    U8 opMode = 0, maxPD = 0, options = 0;
    U32 nextExec = 0, execFreq = 0;
    Json ids;
    refusal = takeForm<KX_PR_PROPERTIES, KX_PR_PROPERTIES_EXT>(in, data, ext, ids, [&](auto& r) {
        opMode = r.opMode;
        maxPD = r.maxPD;
        options = r.options;
        nextExec = r.nextExec;
        execFreq = r.execFreq;
    });
    if (refusal != status::kOk || opMode > PR_OPMODE_DISABLED || maxPD == 0 ||
        (options & ~(KX_PR_OPTIONS_INCLUDE_SSD | KX_PR_OPTIONS_INCLUDE_EPD)) != 0)
        return status::kFwInvalidParameter;
    const Json& held = member(ctrl, kPatrolRead);
    Schedule now = patrolRead(ctrl);
    now.op.advance(firmwareNowSeconds());
    const KX_CTRL_INFO info = identity(s, ctrl);
    // More drives at a time than the controller configures, or SSDs before
    // the controller properties allow patrol read on them.
    const U32 mostDrives = info.maxConfigurablePds != 0 ? info.maxConfigurablePds : 0xFF;
    const bool ssdAdded = (options & KX_PR_OPTIONS_INCLUDE_SSD) != 0 && !flag(held, "includeSsd");
    if ((maxPD != now.perRound && maxPD > mostDrives) ||
        (ssdAdded && !info.properties.OnOffProperties.SSDPatrolReadEnabled) ||
        !intervalTaken(execFreq, now.op.interval, kMaxPrIntervalHours) ||
        !startTaken(nextExec, now.op.next, opMode == PR_OPMODE_AUTO) ||
        !exclusionsTaken(ctrl, ids, exclusions(held)))
        return status::kFwInvalidParameter;
    Json& pr = rescheduled(s, ctrl, kPatrolRead, patrolRead(ctrl), nextExec, execFreq);
    pr["mode"] = kPrModes[opMode];
    pr["maxConcurrentDrives"] = maxPD;
    pr["includeSsd"] = (options & KX_PR_OPTIONS_INCLUDE_SSD) != 0;
    pr["includeEpd"] = (options & KX_PR_OPTIONS_INCLUDE_EPD) != 0;
    pr["excludedVirtualDrives"] = ids;
    return status::kOk;
}

U32 prStatus(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    Schedule sched = patrolRead(ctrl);
    const U32 now = firmwareNowSeconds();
    sched.op.advance(now);
    KX_PR_STATUS st;
    std::memset(&st, 0, sizeof(st));
    st.numIteration = static_cast<U32>(sched.op.iterations);
    switch (sched.op.state) {
        case RunState::Running:
            st.state = KX_PR_STATE_ACTIVE;
            break;
        case RunState::Paused:
            st.state = KX_PR_PAUSED;
            break;
        case RunState::UserPaused:
            st.state = KX_PR_USER_PAUSED;
            break;
        case RunState::Idle:
            st.state = sched.op.automatic ? KX_PR_STATE_READY : KX_PR_STATE_STOPPED;
            break;
    }
    const U32 done = sched.itemsDone(now);
    st.numPdDone = static_cast<U8>(done);
    st.numPdDoneMsb = static_cast<U8>(done >> 8);
    return answer(c, in, data, reads, &st, sizeof(st));
}

// Start, stop, suspend (mailbox byte 0 = 0) and resume (1); a command the
// run's state does not allow changes nothing.
U32 prControl(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Schedule sched = patrolRead(ctrl);
    const U32 now = firmwareNowSeconds();
    sched.op.advance(now);
    bool done = false;
    switch (in.opCode) {
        case KX_DCMD_CTRL_PR_START:
            if (modeCode(member(ctrl, kPatrolRead), kPrModes, PR_OPMODE_AUTO) == PR_OPMODE_DISABLED)
                return OXU_STAT_PR_DISABLED;
            done = sched.op.start(now);
            break;
        case KX_DCMD_CTRL_PR_STOP:
            // Between the runs of the automatic mode patrol read waits (Ready):
            // a stop then finds nothing running and is taken, leaving the
            // mode and the next scheduled run as they are.
            if (sched.op.state == RunState::Idle && sched.op.automatic)
                return status::kOk;
            done = sched.op.stop();
            break;
        default:
            if (in.mbox.b[0] > 1)
                return status::kFwInvalidParameter;
            done = in.mbox.b[0] == 0 ? sched.op.pause(now) : sched.op.resume(now);
            break;
    }
    if (!done)
        return OXU_STAT_WRONG_STATE;
    saveSchedule(scheduleDoc(s, ctrl, kPatrolRead), sched);
    return status::kOk;
}

U32 ccProperties(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                 bool reads) {
    U32 refusal = 0;
    const bool ext = extendedForm(s, ctrl, in, &refusal);
    if (refusal != status::kOk)
        return refusal;
    const Json& cc = member(ctrl, kConsistencyCheck);
    Schedule sched = consistencyCheck(ctrl);
    sched.op.advance(firmwareNowSeconds());
    return answerForm<KX_CC_SCHEDULE_PROPERTIES, KX_CC_SCHEDULE_PROPERTIES_EXT>(
        c, in, data, reads, ext, exclusions(cc), [&](auto& r) {
            r.opMode = modeCode(cc, kCcModes, KX_CC_SCHEDULE_MODE_SEQUENTIAL);
            r.maxLds = static_cast<U8>(num(cc, "maxConcurrentVirtualDrives", 1));
            r.nextExec = sched.op.next;
            r.execFreq = sched.op.interval;
        });
}

U32 ccSetProperties(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool) {
    U32 refusal = 0;
    const bool ext = extendedForm(s, ctrl, in, &refusal);
    if (refusal != status::kOk)
        return refusal;
    U8 opMode = 0, maxLds = 0;
    U32 nextExec = 0, execFreq = 0;
    Json ids;
    refusal = takeForm<KX_CC_SCHEDULE_PROPERTIES, KX_CC_SCHEDULE_PROPERTIES_EXT>(
        in, data, ext, ids, [&](auto& r) {
            opMode = r.opMode;
            maxLds = r.maxLds;
            nextExec = r.nextExec;
            execFreq = r.execFreq;
        });
    if (refusal != status::kOk || opMode > KX_CC_SCHEDULE_MODE_CONCURRENT ||
        (opMode == KX_CC_SCHEDULE_MODE_CONCURRENT && maxLds == 0))
        return status::kFwInvalidParameter;
    const Json& held = member(ctrl, kConsistencyCheck);
    Schedule now = consistencyCheck(ctrl);
    now.op.advance(firmwareNowSeconds());
    // More virtual drives at a time than the controller holds.
    const U8 mostVds = identity(s, ctrl).maxLDs;
    if ((opMode == KX_CC_SCHEDULE_MODE_CONCURRENT && mostVds != 0 && maxLds > mostVds &&
         maxLds != num(held, "maxConcurrentVirtualDrives", 1)) ||
        !intervalTaken(execFreq, now.op.interval, 0xFFFFFFFF / kHour) ||
        !startTaken(nextExec, now.op.next, opMode != KX_CC_SCHEDULE_MODE_DISABLE) ||
        !exclusionsTaken(ctrl, ids, exclusions(held)))
        return status::kFwInvalidParameter;
    Json& cc = rescheduled(s, ctrl, kConsistencyCheck, consistencyCheck(ctrl), nextExec, execFreq);
    cc["mode"] = kCcModes[opMode];
    cc["maxConcurrentVirtualDrives"] = maxLds;
    cc["excludedVirtualDrives"] = ids;
    return status::kOk;
}

U32 ccStatus(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    Schedule sched = consistencyCheck(ctrl);
    const U32 now = firmwareNowSeconds();
    sched.op.advance(now);
    KX_CC_SCHEDULE_STATUS st;
    std::memset(&st, 0, sizeof(st));
    st.numIteration = static_cast<U32>(sched.op.iterations);
    st.state = sched.op.state == RunState::Running ? KX_PR_STATE_ACTIVE
               : sched.op.automatic                ? KX_PR_STATE_READY
                                                   : KX_PR_STATE_STOPPED;
    const U32 done = sched.itemsDone(now);
    st.numLdDone = static_cast<U8>(done);
    st.numLdDoneMsb = static_cast<U8>(done >> 8);
    return answer(c, in, data, reads, &st, sizeof(st));
}

static DcmdRegistration registration{
    {KX_DCMD_CTRL_PR_GET_PROPERTIES, prProperties},
    {KX_DCMD_CTRL_PR_SET_PROPERTIES, prSetProperties},
    {KX_DCMD_CTRL_PR_GET_STATUS, prStatus},
    {KX_DCMD_CTRL_PR_START, prControl},
    {KX_DCMD_CTRL_PR_STOP, prControl},
    {KX_DCMD_CTRL_PR_SUSPEND_RESUME, prControl},
    {KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES, ccProperties},
    {KX_DCMD_CTRL_CC_SCHEDULE_SET_PROPERTIES, ccSetProperties},
    {KX_DCMD_CTRL_CC_SCHEDULE_GET_STATUS, ccStatus},
};

}  // namespace

}  // namespace corbelixsim
