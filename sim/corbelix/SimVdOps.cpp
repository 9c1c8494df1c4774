// The firmware's virtual-drive operations: initialisation (fast and full),
// consistency check, background initialisation (paused and resumed with the
// check), secure erase, hiding, transport readiness, the rebuild error
// counter and the progress of what runs; the lookup of the drive a request
// names, shared by the other virtual-drive areas. Running operations live on the
// background-operation engine (SimBgOps.h) in the drive's own entry; a
// request that the drive's state does not allow is refused with the status a
// controller gives and changes nothing.
#include <cstdio>
#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "sim/corbelix/SimBgOps.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimEventLog.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

constexpr U8 kEvtArgsLd = 2;  // the argument is one virtual drive
constexpr U32 kFastInitSeconds = 2;  // a fast init clears only the first and last blocks
constexpr U8 kEraseTypes = 3;        // simple, normal, thorough

bool running(const Json& vd, BgOp op, U32 now) {
    return bgOpState(vd, op, now).active;
}

using Target = VdTarget;

KX_LD_ALLOWED_OPS_EXT allowedOn(const Target& t) {
    return ldAllowedOps(t.cfg, *t.vd);
}

U32 initStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    const U32 status = findIdleVdTarget(s, ctrl, in, 1, t);
    if (status != status::kOk)
        return status;
    const U32 now = firmwareNowSeconds();
    const KX_LD_ALLOWED_OPS_EXT ops = allowedOn(t);
    if (!ops.startFGI || (in.mbox.b[4] == 1 && ops.fullFGDisallow))
        return t.vd->state == KX_LD_STATE_OPTIMAL ? U32(OXU_STAT_WRONG_STATE)
                                                  : U32(OXU_STAT_LD_NOT_OPTIMAL);
    const bool full = in.mbox.b[4] == 1;
    Json extra = {{"full", full}};
    bgOpStart(*t.doc, BgOp::Init, full ? bgOpSeconds(ctrl, BgOp::Init) : kFastInitSeconds, now,
              extra);
    (*t.doc)["consistent"] = false;
    s.dirty = true;
    return status::kOk;
}

U32 stopOp(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, BgOp op) {
    Target t;
    U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    if (!vdOnlyByte4(in, 0))
        return status::kFwInvalidParameter;
    if (!running(*t.doc, op, firmwareNowSeconds()))
        return OXU_STAT_WRONG_STATE;
    bgOpStop(*t.doc, op);
    s.dirty = true;
    return status::kOk;
}

U32 initAbort(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return stopOp(s, ctrl, in, BgOp::Init);
}

U32 ccStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    const U32 status = findIdleVdTarget(s, ctrl, in, 0, t);
    if (status != status::kOk)
        return status;
    const U32 now = firmwareNowSeconds();
    const std::string& raid = t.cfg.diskGroups[t.vd->diskGroup].raid;
    if (raid == "0" || raid == "00")
        return OXU_STAT_LD_WRONG_RAID_LEVEL;
    if (!allowedOn(t).startCC)
        return OXU_STAT_LD_NOT_OPTIMAL;
    bgOpStart(*t.doc, BgOp::ConsistencyCheck, bgOpSeconds(ctrl, BgOp::ConsistencyCheck), now);
    s.dirty = true;
    return status::kOk;
}

// The check's abort also ends a background initialisation: the firmware has
// no abort of its own for it.
U32 ccAbort(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    if (findVdTarget(s, ctrl, in, t) == status::kOk && !running(*t.doc, BgOp::ConsistencyCheck,
                                                                firmwareNowSeconds()) &&
        running(*t.doc, BgOp::Bgi, firmwareNowSeconds()))
        return stopOp(s, ctrl, in, BgOp::Bgi);
    return stopOp(s, ctrl, in, BgOp::ConsistencyCheck);
}

// Byte 4: 0 pauses, 1 resumes. The check and the background initialisation
// share the request: whichever of them runs is meant.
U32 suspendResume(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in,
                  std::initializer_list<BgOp> ops) {
    Target t;
    U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    if (!vdOnlyByte4(in, 1))
        return status::kFwInvalidParameter;
    const U32 now = firmwareNowSeconds();
    const bool resume = in.mbox.b[4] == 1;
    for (BgOp op : ops) {
        if (!running(*t.doc, op, now))
            continue;
        if (!(resume ? bgOpResume(*t.doc, op, now) : bgOpPause(*t.doc, op, now)))
            return OXU_STAT_WRONG_STATE;
        s.dirty = true;
        return status::kOk;
    }
    return OXU_STAT_WRONG_STATE;
}

U32 ccSuspendResume(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return suspendResume(s, ctrl, in, {BgOp::ConsistencyCheck, BgOp::Bgi});
}

U32 reconSuspendResume(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return suspendResume(s, ctrl, in, {BgOp::Reconstruction});
}

// Bytes 4-7: erase type, the two pattern bytes, delete when done. Deleting the
// drive afterwards is not modelled, so it is refused rather than ignored.
U32 eraseStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    if (in.mbox.b[4] >= kEraseTypes || in.mbox.b[7] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    const U32 now = firmwareNowSeconds();
    if (vdBusy(*t.doc, now))
        return vdBusyStatus(*t.doc, now);
    if (!allowedOn(t).startSecureEraseNonSED)
        return OXU_STAT_WRONG_STATE;
    // A thorough erase passes over the drive more often.
    const U32 passes = in.mbox.b[4] + 1U;
    Json extra = {{"type", in.mbox.b[4]}, {"patternA", in.mbox.b[5]}, {"patternB", in.mbox.b[6]}};
    bgOpStart(*t.doc, BgOp::VdErase, bgOpSeconds(ctrl, BgOp::VdErase) * passes, now, extra);
    s.dirty = true;
    return status::kOk;
}

U32 eraseAbort(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return stopOp(s, ctrl, in, BgOp::VdErase);
}

// Why the drive's access may not change now (0: it may).
using AccessDenial = U32 (*)(const Target& t);

// The access of the drive, or of every drive of its disk group when byte 4
// is 1 (`wholeGroupAlways`: of the group whatever byte 4 carries), becomes
// `access`.
U32 setAccess(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, AccessDenial denial,
              const char* access, bool wholeGroupAlways, U8 maxByte4) {
    Target t;
    U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    if (in.mbox.b[4] > maxByte4 || in.mbox.b[5] != 0 || in.mbox.b[6] != 0 || in.mbox.b[7] != 0 ||
        in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    if ((status = denial(t)) != status::kOk)
        return status;
    const bool wholeGroup = wholeGroupAlways || in.mbox.b[4] == 1;
    Json& live = controllerDoc(s, ctrl);
    for (const CfgVirtualDrive& v : t.cfg.virtualDrives) {
        if (v.targetId != t.vd->targetId && (!wholeGroup || v.diskGroup != t.vd->diskGroup))
            continue;
        for (Json& doc : live["virtualDrives"]) {
            if (num(doc, "targetId", ~0ULL) == v.targetId)
                doc["access"] = access;
        }
    }
    s.dirty = true;
    return status::kOk;
}

U32 deniedUnless(bool allowed) {
    return allowed ? U32(status::kOk) : U32(OXU_STAT_WRONG_STATE);
}

U32 setHidden(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return setAccess(
        s, ctrl, in, [](const Target& t) { return deniedUnless(allowedOn(t).hideLD); }, "hidden",
        false, 1);
}

U32 clearHidden(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return setAccess(
        s, ctrl, in, [](const Target& t) { return deniedUnless(allowedOn(t).unhideLD); }, "rw",
        false, 1);
}

// Transport readiness is a property of the whole disk group; byte 4 carries
// the caller's options.
U32 setTransportReady(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return setAccess(
        s, ctrl, in,
        [](const Target& t) {
            if (vdBusy(*t.doc, firmwareNowSeconds()))
                return U32(OXU_STAT_BGOP_IN_PROGRESS);
            return deniedUnless(allowedOn(t).setTransportReady);
        },
        "transportReady", true, 0xFF);
}

U32 clearTransportReady(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return setAccess(
        s, ctrl, in, [](const Target& t) { return deniedUnless(allowedOn(t).clearTransportReady); },
        "rw", true, 0);
}

// Target id 255 with sequence 0 clears every drive's counter.
U32 countersClear(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (in.mbox.b[4] != KX_LD_RBLDERR_COUNTER || in.mbox.b[5] != 0 || in.mbox.b[6] != 0 ||
        in.mbox.b[7] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    if (in.mbox.w[0] == 0x000000FF) {
        Json& live = controllerDoc(s, ctrl);
        if (live.contains("virtualDrives")) {
            for (Json& doc : live["virtualDrives"])
                doc["rebuildErrors"] = 0;
        }
        s.dirty = true;
        return status::kOk;
    }
    Target t;
    const U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    (*t.doc)["rebuildErrors"] = 0;
    s.dirty = true;
    return status::kOk;
}

void putProgress(KX_PROGRESS& out, const BgOpState& st) {
    out.progress = st.progress;
    out.elapsedSecs = st.elapsed;
}

U32 ldProgress(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    const Json* vd = findVirtualDrive(ctrl, in.mbox.b[0]);
    if (!vd || !liveConfig(ctrl)->virtualDrive(in.mbox.b[0]))
        return status::kFwDeviceNotFound;
    const U32 now = firmwareNowSeconds();
    KX_LD_PROGRESS progress;
    std::memset(&progress, 0, sizeof(progress));
    const BgOpState cc = bgOpState(*vd, BgOp::ConsistencyCheck, now);
    const BgOpState bgi = bgOpState(*vd, BgOp::Bgi, now);
    const BgOpState fgi = bgOpState(*vd, BgOp::Init, now);
    const BgOpState recon = bgOpState(*vd, BgOp::Reconstruction, now);
    const BgOpState erase = bgOpState(*vd, BgOp::VdErase, now);
    // The check and the erase share a slot; they never run together.
    progress.active.cc = cc.active && !cc.paused;
    progress.pause.cc = cc.paused;
    progress.active.bgi = bgi.active && !bgi.paused;
    progress.pause.bgi = bgi.paused;
    progress.active.fgi = fgi.active && !fgi.paused;
    progress.pause.fgi = fgi.paused;
    progress.active.recon = recon.active && !recon.paused;
    progress.pause.recon = recon.paused;
    progress.active.erase = erase.active && !erase.paused;
    progress.pause.erase = erase.paused;
    putProgress(progress.cc, erase.active ? erase : cc);
    putProgress(progress.bgi, bgi);
    putProgress(progress.fgi, fgi);
    putProgress(progress.recon, recon);
    // A controller with point-in-time progress gives the seconds the last per
    // cent took in place of the seconds elapsed: at the engine's steady rate,
    // a hundredth of the run.
    if (identity(s, ctrl).adapterOperations2.supportPointInTimeProgress) {
        auto lastPercent = [&](KX_PROGRESS& out, BgOp op) {
            const U64 seconds = (num(bgOpEntry(*vd, op), "duration") + 50) / 100;
            out.elapsedSecsForLastPercent = static_cast<U16>(seconds > 0xFFFF ? 0xFFFF : seconds);
        };
        lastPercent(progress.cc, erase.active ? BgOp::VdErase : BgOp::ConsistencyCheck);
        lastPercent(progress.bgi, BgOp::Bgi);
        lastPercent(progress.fgi, BgOp::Init);
        lastPercent(progress.recon, BgOp::Reconstruction);
    }
    if (reads)
        c.deliver(data, in.dataTransferLength, &progress, sizeof(progress));
    return status::kOk;
}

// A finished initialisation or check leaves the drive consistent.
void madeConsistent(Session&, Json&, Json& device, BgOp, const Json&) {
    device["consistent"] = true;
}

BgOpCompletion initDone{BgOp::Init, madeConsistent};
BgOpCompletion ccDone{BgOp::ConsistencyCheck, madeConsistent};
BgOpCompletion bgiDone{BgOp::Bgi, madeConsistent};

DcmdRegistration registration{
    {KX_DCMD_LD_PROGRESS, ldProgress},
    {KX_DCMD_LD_INIT_START, initStart},
    {KX_DCMD_LD_INIT_ABORT, initAbort},
    {KX_DCMD_LD_CC_START, ccStart},
    {KX_DCMD_LD_CC_ABORT, ccAbort},
    {KX_DCMD_LD_CC_SUSPEND_RESUME, ccSuspendResume},
    {KX_DCMD_LD_RECONS_SUSPEND_RESUME, reconSuspendResume},
    {KX_DCMD_LD_SECURE_ERASE_START, eraseStart},
    {KX_DCMD_LD_SECURE_ERASE_ABORT, eraseAbort},
    {KX_DCMD_LD_SET_HIDDEN, setHidden},
    {KX_DCMD_LD_CLEAR_HIDDEN, clearHidden},
    {KX_DCMD_LD_SET_TRANSPORT_READY, setTransportReady},
    {KX_DCMD_LD_CLEAR_TRANSPORT_READY, clearTransportReady},
    {KX_DCMD_LD_COUNTERS_CLEAR, countersClear},
};

}  // namespace

bool vdOnlyByte4(const QJ_DCMD_INPUT_T& in, U8 maxByte4) {
    return in.mbox.b[4] <= maxByte4 && in.mbox.b[5] == 0 && in.mbox.b[6] == 0 &&
           in.mbox.b[7] == 0 && in.mbox.w[2] == 0;
}

bool vdBusy(const Json& vd, U32 now) {
    for (BgOp op :
         {BgOp::Init, BgOp::ConsistencyCheck, BgOp::Bgi, BgOp::VdErase, BgOp::Reconstruction}) {
        if (running(vd, op, now))
            return true;
    }
    return false;
}

// Why an operation cannot start now: the running one's own status.
U32 vdBusyStatus(const Json& vd, U32 now) {
    if (running(vd, BgOp::Init, now))
        return OXU_STAT_LD_INIT_IN_PROGRESS;
    if (running(vd, BgOp::ConsistencyCheck, now) || running(vd, BgOp::Bgi, now))
        return OXU_STAT_LD_CC_IN_PROGRESS;
    if (running(vd, BgOp::Reconstruction, now))
        return OXU_STAT_LD_RECON_IN_PROGRESS;
    return OXU_STAT_BGOP_IN_PROGRESS;
}

U32 findVdTarget(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, VdTarget& t) {
    KX_LD_REF ref;
    std::memcpy(&ref, in.mbox.b, sizeof(ref));
    t.cfg = *liveConfig(ctrl);
    t.vd = t.cfg.virtualDrive(static_cast<U16>(ref.targetId | ref.targetIdMsb << 8));
    if (!t.vd)
        return status::kFwDeviceNotFound;
    if (ref.seqNum != t.vd->seqNum)
        return OXU_STAT_INVALID_SEQUENCE_NUMBER;
    Json& live = controllerDoc(s, ctrl);
    for (Json& vd : live["virtualDrives"]) {
        if (num(vd, "targetId", ~0ULL) == t.vd->targetId)
            t.doc = &vd;
    }
    return t.doc ? status::kOk : status::kFwDeviceNotFound;
}

U32 findIdleVdTarget(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8 maxByte4,
                     VdTarget& t) {
    const U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    if (!vdOnlyByte4(in, maxByte4))
        return status::kFwInvalidParameter;
    const U32 now = firmwareNowSeconds();
    return vdBusy(*t.doc, now) ? vdBusyStatus(*t.doc, now) : U32(status::kOk);
}

std::string vdName(const CfgVirtualDrive& vd) {
    char text[24];
    std::snprintf(text, sizeof(text), "VD %02x/%u", vd.targetId, vd.targetId);
    return text;
}

void logVdEvent(Session& s, const Json& ctrl, U32 code, const CfgVirtualDrive& vd,
                const std::string& text) {
    EventRecord e;
    e.code = code;
    e.locale = KX_EVT_LOCALE_LD;
    e.description = text;
    // The argument names the drive: target id, index, and the EPD mark.
    e.argType = kEvtArgsLd;
    e.args = {static_cast<U8>(vd.targetId), static_cast<U8>(vd.targetId >> 8),
              static_cast<U8>(vd.targetId), static_cast<U8>(vd.epd ? 0x02 : 0x00)};
    logEvent(s, ctrl, e);
}

void vdOpsAllowed(const Json& vdDoc, U32 now, KX_LD_ALLOWED_OPS_EXT& ops) {
    const BgOpState init = bgOpState(vdDoc, BgOp::Init, now);
    const BgOpState cc = bgOpState(vdDoc, BgOp::ConsistencyCheck, now);
    const BgOpState bgi = bgOpState(vdDoc, BgOp::Bgi, now);
    const BgOpState erase = bgOpState(vdDoc, BgOp::VdErase, now);
    const BgOpState recon = bgOpState(vdDoc, BgOp::Reconstruction, now);
    const bool busy = init.active || cc.active || bgi.active || erase.active || recon.active;
    const bool idleAndStartable = !busy && ops.startFGI;
    if (busy) {
        ops.startFGI = ops.startCC = ops.startRecon = 0;
        ops.setTransportReady = ops.breakMirror = ops.joinMirror = 0;
    }
    ops.stopFGI = init.active;
    ops.stopCC = cc.active;
    ops.suspendCCBGI = (cc.active && !cc.paused) || (bgi.active && !bgi.paused);
    ops.resumeCCBGI = cc.paused || bgi.paused;
    ops.suspendRecon = recon.active && !recon.paused;
    ops.resumeRecon = recon.paused;
    ops.startSecureEraseNonSED = idleAndStartable;
    ops.stopSecureEraseNonSED = erase.active;
}

}  // namespace corbelixsim
