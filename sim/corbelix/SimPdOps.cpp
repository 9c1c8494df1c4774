// The firmware's drive operations: state changes, hot spares, missing rows,
// removal, locate, and the drive background operations (rebuild, copyback,
// clear, erase, sanitize) with their progress. A request names the drive by
// its reference (device id and sequence number); what the drive's state does
// not allow is refused with the firmware's status and changes nothing. Each
// change is kept in the host and logged in the controller's event log.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimBgOps.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimEventLog.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

// State changes and rebuild events are logged under kLocalePd, the creation and disabling of a
// global spare under kLocalePdConfig. The second value contains the bit of the first (0x42 is 0x40
// with 0x02).
constexpr U16 kLocalePd = 0x0002;
constexpr U16 kLocalePdConfig = 0x0042;
constexpr U32 kEvtRebuildDone = 100;
constexpr U32 kEvtRebuildStart = 105;
constexpr U32 kEvtStateChange = 114;
constexpr U32 kEvtGlobalSpareCreated = 135;
constexpr U32 kEvtGlobalSpareDisabled = 136;
// Bounds the array count of a spare record before cfgMakeSpare reads that many references out of
// it, so the count a caller sends cannot carry the read past this limit.
constexpr size_t kMaxSpareArrays = 16;
// The argument type must agree with what logPdEvent puts into the list: four entries for a plain
// drive event, thirteen for a state change (four for the drive, two states of four bytes, one
// closing byte).
constexpr U8 kEvtArgsPd = 10;
constexpr U8 kEvtArgsPdState = 15;

// These three types make eraseStart run a sanitize, which changes the drive's state, instead of an
// erase, which does not. The extended start accepts no other type.
constexpr U8 kSanitizeCrypto = 0x41;
constexpr U8 kSanitizeOverwrite = 0x42;
constexpr U8 kSanitizeBlock = 0x44;
// The type decides how many passes the run is timed for: simple and standard one, normal and
// three-pass three, thorough nine. The two crypto types are refused by the plain start.
constexpr U8 kEraseSimple = 0, kEraseNormal = 1, kEraseThorough = 2;
constexpr U8 kEraseStandard = 128, kEraseThreePass = 129;
constexpr U8 kEraseCrypto = 3, kEraseCryptoSsd = 130;

const char* stateWords(U16 state) {
    switch (state) {
        case KX_PD_STATE_UNCONFIGURED_GOOD:
            return "Unconfigured Good";
        case KX_PD_STATE_UNCONFIGURED_BAD:
            return "Unconfigured Bad";
        case KX_PD_STATE_HOT_SPARE:
            return "Hot Spare";
        case KX_PD_STATE_SANITIZE:
            return "Sanitize";
        case KX_PD_STATE_OFFLINE:
            return "Offline";
        case KX_PD_STATE_FAILED:
            return "Failed";
        case KX_PD_STATE_REBUILD:
            return "Rebuild";
        case KX_PD_STATE_ONLINE:
            return "Online";
        case KX_PD_STATE_COPYBACK:
            return "Copyback";
        case KX_PD_STATE_SYSTEM:
            return "JBOD";
    }
    return "Unknown";
}

// The drive as the firmware names it in event texts.
std::string pdName(const Configuration& cfg, const CfgDrive& d) {
    // A drive outside an enclosure is named with enclosure 0xFF. Both ids are printed in
    // hexadecimal and the slot in decimal: device 12 in slot 3 of enclosure device 32 becomes "PD
    // 0c(e0x20/s3)".
    const U16 encl =
        d.enclosure == kNone ? 0xFF : cfg.enclosures[size_t(d.enclosure)].deviceId;
    char text[48];
    std::snprintf(text, sizeof(text), "PD %02x(e0x%02x/s%u)", d.deviceId, encl, d.slot);
    return text;
}

// The event names its drive as the firmware's argument does: device id,
// enclosure device id (low byte), slot; a state change adds the firmware
// states before and after.
void logPdEvent(Session& s, const Json& ctrl, U32 code, U16 locale, const std::string& text,
                const Configuration& cfg, const CfgDrive& d, const CfgDrive* before = nullptr) {
    EventRecord e;
    e.code = code;
    e.locale = locale;
    e.description = text;
    const U16 encl =
        d.enclosure == kNone ? 0xFF : cfg.enclosures[size_t(d.enclosure)].deviceId;
    // The device id goes in low byte first, so 0x0105 is stored as 05 01. The enclosure id keeps
    // just its low byte here, while the text from pdName shows it whole.
    e.args = {static_cast<U8>(d.deviceId), static_cast<U8>(d.deviceId >> 8),
              static_cast<U8>(encl), d.slot};
    e.argType = kEvtArgsPd;
    if (before) {
        e.argType = kEvtArgsPdState;
        // The state before comes first, then the state after, each widened to 32 bits and pushed
        // low byte first: a state of value 0x18 becomes 18 00 00 00. Swapping the two would report
        // the change backwards.
        for (U32 state : {U32(before->fwState), U32(d.fwState)})
            for (int shift = 0; shift < 32; shift += 8)
                e.args.push_back(static_cast<U8>(state >> shift));
        e.args.push_back(0x01);  // the extension is valid, box 0
    }
    logEvent(s, ctrl, e);
}

// The result points into the document passed in, so it must be looked up again for a copy and is
// good only until the drive list is changed. An entry without a device id falls back to a value no
// 16-bit id can equal and is passed over.
Json* driveDoc(Json& ctrl, U16 deviceId) {
    if (!ctrl.contains("drives") || !ctrl["drives"].is_array())
        return nullptr;
    for (Json& d : ctrl["drives"]) {
        if (num(d, "deviceId", ~0ULL) == deviceId)
            return &d;
    }
    return nullptr;
}

// A null name removes the stated state, which leaves it to liveConfig to work the state out from
// the rest of the controller. The spare commands rely on this: the entry in the spare list then
// decides what the drive is.
void setState(Json& drive, const char* name) {
    if (name)
        drive["state"] = name;
    else
        drive.erase("state");
}

// Logs a state change of every drive whose firmware state moved.
void logStateChanges(Session& s, const Json& ctrl, const Configuration& before,
                     const Configuration& after) {
    // The two configurations are compared drive by drive, not just for the drive a request named,
    // because one change can move several: a finished copyback changes both its target and its
    // source. Drives are matched by device id, and one that was not there before is skipped.
    for (const CfgDrive& d : after.drives) {
        const CfgDrive* old = before.drive(d.deviceId);
        if (!old || old->fwState == d.fwState)
            continue;
        logPdEvent(s, ctrl, kEvtStateChange, kLocalePd,
                   "State change on " + pdName(after, d) + " from " + stateWords(old->fwState) +
                       " to " + stateWords(d.fwState),
                   after, d, old);
    }
}

// The drive pointer leads into the cfg of the same object, so a Target is filled in place and
// passed by reference; the pointer in a copy would still lead into the original's configuration.
struct Target {
    Configuration cfg;
    const CfgDrive* drive = nullptr;
};

// The drive the reference names: 12 when there is none, 4 for another
// sequence number.
U32 findDrive(const Json& ctrl, U32 refWord, Target& t) {
    KX_PD_REF ref;
    ref.ref = refWord;
    // The configuration is copied, so the drive's values stay readable after changeDrive has
    // replaced the controller's document. The doc pointers inside the copy still lead into the
    // document it was derived from and must not be followed after that.
    t.cfg = *liveConfig(ctrl);
    t.drive = t.cfg.drive(ref.deviceId);
    // An id that belongs to an enclosure gets a status of its own, so the caller can tell a wrong
    // kind of device from an absent one. The sequence number is compared after this, since it
    // needs a drive to compare with.
    if (!t.drive)
        return t.cfg.enclosure(ref.deviceId) ? status::kFwPdTypeWrong : status::kFwDeviceNotFound;
    if (t.drive->seqNum != ref.seqNum)
        return OXU_STAT_INVALID_SEQUENCE_NUMBER;
    return status::kOk;
}

U32 refOf(const QJ_DCMD_INPUT_T& in, int word = 0) {
    return in.mbox.w[word];
}

// Applies the change to a copy of the controller and keeps it only when
// the controller could hold the result (else OXU_STAT_INVALID_PARAMETER);
// the drives whose state moved are logged.
template <typename Apply>
U32 changeDrive(Session& s, const Json& ctrl, const Target& t, Apply apply) {
    // The common path of the commands that change a drive: they check the request against the
    // Target, then pass the edit as a function that gets the copied controller and the drive's
    // element within that copy. An edit must write through these two arguments; a write through
    // t.drive->doc would bypass the copy.
    Json& live = controllerDoc(s, ctrl);
    Json changed = live;
    Json* drive = driveDoc(changed, t.drive->deviceId);
    if (!drive)
        return status::kFwDeviceNotFound;
    // The edit may still refuse, as suspendResume and pdMissingMark do. Returning here drops the
    // copy, so a half-made edit leaves no trace in the controller and nothing is logged.
    const U32 status = apply(changed, *drive);
    if (status != status::kOk)
        return status;
    Configuration after;
    try {
        // Deriving the configuration is itself the test of the result: a document that breaks its
        // rules throws, and the exception becomes a status for the caller while the live
        // controller is still untouched.
        after = *liveConfig(changed);
    } catch (const ScenarioError&) {
        return status::kFwInvalidParameter;
    }
    // From here on the old document is gone, and with it what the doc pointers in t.cfg led to.
    // The comparison below needs just ids, states and names, which the configurations hold
    // themselves.
    live = std::move(changed);
    s.dirty = true;
    logStateChanges(s, live, t.cfg, after);
    return status::kOk;
}

bool busy(const Json& drive, U32 now) {
    // A paused operation still counts as active, so it keeps the drive busy. Patrol read is left
    // out of the list on purpose of this test: a drive under patrol can still be changed or given
    // another operation.
    for (BgOp op : {BgOp::Rebuild, BgOp::Copyback, BgOp::Clear, BgOp::Erase, BgOp::Sanitize})
        if (bgOpState(drive, op, now).active)
            return true;
    return false;
}

// The bit of the drive's allowed operations that a requested state needs.
bool stateAllowed(const KX_PD_ALLOWED_OPS& ops, U8 state, const char** name) {
    // Two kinds of refusal are kept apart. A state that cannot be requested at all, such as
    // rebuild or hot spare, leaves the name null; a known state the drive may not take now sets
    // the name and returns false. The name is the word stored in the scenario.
    switch (state) {
        case KX_PD_STATE_ONLINE:
            *name = "online";
            return ops.makeOnline;
        case KX_PD_STATE_OFFLINE:
            *name = "offline";
            return ops.makeOffline;
        case KX_PD_STATE_FAILED:
            *name = "failed";
            return ops.makeFailed;
        case KX_PD_STATE_UNCONFIGURED_BAD:
            *name = "unconfiguredBad";
            return ops.makeBad;
        case KX_PD_STATE_UNCONFIGURED_GOOD:
            *name = "unconfiguredGood";
            return ops.makeUnconfigured;
        case KX_PD_STATE_SYSTEM:
            *name = "jbod";
            return ops.makeSystem;
    }
    *name = nullptr;
    return false;
}

U32 pdStateSet(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    // Byte 4, the requested state, is the low byte of word 1. A word above 0xFF therefore means
    // that one of bytes 5 to 7 is set, and these must be zero.
    if (in.mbox.w[1] > 0xFF || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    const char* name = nullptr;
    const bool allowed = stateAllowed(pdAllowedOps(*t.drive), in.mbox.b[4], &name);
    // The null name is tested before the permission, so an unknown state is reported as a bad
    // parameter and not as a drive in the wrong state.
    if (!name)
        return status::kFwInvalidParameter;
    if (!allowed || busy(*t.drive->doc, firmwareNowSeconds()))
        return OXU_STAT_WRONG_STATE;
    return changeDrive(s, ctrl, t, [&](Json&, Json& drive) -> U32 {
        setState(drive, name);
        return status::kOk;
    });
}

U32 pdRebuildStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    if (!pdAllowedOps(*t.drive).startRebuild)
        return OXU_STAT_WRONG_STATE;
    const U32 now = firmwareNowSeconds();
    // The event is worked out before the change, which replaces the
    // controller's document that the configuration's entries point into:
    // nothing after it reaches the old document through the drive.
    CfgDrive named = *t.drive;
    named.doc = nullptr;
    const std::string text = "Rebuild started on " + pdName(t.cfg, named);
    // State and operation are set in one edit, so no reader finds a drive in rebuild without a
    // running operation. The duration is taken from the copied controller and the start time from
    // the clock read above.
    status = changeDrive(s, ctrl, t, [&](Json& c, Json& drive) -> U32 {
        setState(drive, "rebuild");
        bgOpStart(drive, BgOp::Rebuild, bgOpSeconds(c, BgOp::Rebuild), now);
        return status::kOk;
    });
    // This event follows the state change that changeDrive has already logged, and it is written
    // only when the change was kept. The text and the drive copy were prepared from the
    // configuration before the change.
    if (status == status::kOk)
        logPdEvent(s, ctrl, kEvtRebuildStart, kLocalePd, text, t.cfg, named);
    return status;
}

U32 pdRebuildAbort(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    // A paused rebuild is active too and can be aborted. The drive keeps its row and goes back to
    // offline, the state from which pdMissingReplace also expects a rebuild.
    if (!bgOpState(*t.drive->doc, BgOp::Rebuild, firmwareNowSeconds()).active)
        return OXU_STAT_WRONG_STATE;
    return changeDrive(s, ctrl, t, [&](Json&, Json& drive) -> U32 {
        bgOpStop(drive, BgOp::Rebuild);
        setState(drive, "offline");
        return status::kOk;
    });
}

// Byte 4: 0 pauses, 1 resumes.
U32 suspendResume(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, BgOp op) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    const U8 action = in.mbox.b[4];
    if (action > 1)
        return status::kFwInvalidParameter;
    const U32 now = firmwareNowSeconds();
    const BgOpState state = bgOpState(*t.drive->doc, op, now);
    // Pausing (0) needs an operation that is not paused, resuming (1) one that is. Pausing twice
    // is refused: paused is true while action == 1 is false, so the two differ.
    if (!state.active || state.paused != (action == 1))
        return OXU_STAT_WRONG_STATE;
    return changeDrive(s, ctrl, t, [&](Json&, Json& drive) -> U32 {
        const bool done = action == 0 ? bgOpPause(drive, op, now) : bgOpResume(drive, op, now);
        return done ? status::kOk : static_cast<U32>(OXU_STAT_WRONG_STATE);
    });
}

U32 pdRebuildSuspendResume(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*,
                           bool) {
    return suspendResume(s, ctrl, in, BgOp::Rebuild);
}

U32 pdCopybackSuspendResume(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*,
                            bool) {
    return suspendResume(s, ctrl, in, BgOp::Copyback);
}

U32 pdClearStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    const U32 now = firmwareNowSeconds();
    // A second clear gets its own status. The test must stand before busy(), which also counts a
    // running clear and would answer with the general wrong state.
    if (bgOpState(*t.drive->doc, BgOp::Clear, now).active)
        return OXU_STAT_PD_CLEAR_IN_PROGRESS;
    if (!pdAllowedOps(*t.drive).pdClear || busy(*t.drive->doc, now))
        return OXU_STAT_WRONG_STATE;
    return changeDrive(s, ctrl, t, [&](Json& c, Json& drive) -> U32 {
        bgOpStart(drive, BgOp::Clear, bgOpSeconds(c, BgOp::Clear), now);
        return status::kOk;
    });
}

// Serves clear and erase, whose start leaves the drive's state member alone; ending the operation
// is therefore all there is to undo. Rebuild has its own abort because it must also set the state
// back.
U32 stopOp(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, BgOp op) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    if (!bgOpState(*t.drive->doc, op, firmwareNowSeconds()).active)
        return OXU_STAT_WRONG_STATE;
    return changeDrive(s, ctrl, t, [&](Json&, Json& drive) -> U32 {
        bgOpStop(drive, op);
        return status::kOk;
    });
}

U32 pdClearAbort(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return stopOp(s, ctrl, in, BgOp::Clear);
}

// Locate names the drive by its device id alone (half 0); half 1 is the
// duration, which the host does not time.
U32 pdLocate(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, bool on) {
    Target t;
    t.cfg = *liveConfig(ctrl);
    t.drive = t.cfg.drive(in.mbox.s[0]);
    if (!t.drive)
        return t.cfg.enclosure(in.mbox.s[0]) ? status::kFwPdTypeWrong : status::kFwDeviceNotFound;
    // Half 1 is checked for the stop alone, since a start may carry a duration there. No sequence
    // number is compared, because half 1 is the place where a full drive reference would hold it.
    if (!on && (in.mbox.s[1] != 0 || in.mbox.w[1] != 0 || in.mbox.w[2] != 0))
        return status::kFwInvalidParameter;
    if (on && (in.mbox.w[1] != 0 || in.mbox.w[2] != 0))
        return status::kFwInvalidParameter;
    // The mark stays in the drive's entry until a stop removes it, and pdGetProgress reports it as
    // an active locate. Starting twice or stopping an unlit drive succeeds and leaves the same
    // result as once.
    return changeDrive(s, ctrl, t, [&](Json&, Json& drive) -> U32 {
        if (on)
            drive["locating"] = true;
        else
            drive.erase("locating");
        return status::kOk;
    });
}

U32 pdLocateStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return pdLocate(s, ctrl, in, true);
}

U32 pdLocateStop(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return pdLocate(s, ctrl, in, false);
}

// Where an array's span lies in the scenario: disk group and span position.
bool spanOf(const Configuration& cfg, U16 arrayRef, size_t& dg, size_t& span) {
    // The outputs double as loop counters, so they are meaningful only when the result is true;
    // after a failed search dg equals the number of disk groups. The entries of arrays are indexes
    // into cfg.arrays, while the caller passes the array's ref, which is compared through that
    // index.
    for (dg = 0; dg < cfg.diskGroups.size(); ++dg) {
        const std::vector<size_t>& arrays = cfg.diskGroups[dg].arrays;
        for (span = 0; span < arrays.size(); ++span) {
            if (cfg.arrays[arrays[span]].ref == arrayRef)
                return true;
        }
    }
    return false;
}

// The row the drive holds in its disk group's spans, as a JSON element.
Json* memberSlot(Json& ctrl, U16 deviceId) {
    // The caller writes through the returned element: pdMissingMark empties the row with null,
    // copybackDone puts another drive's id there. Rows that are already null are skipped, and null
    // is returned when the drive holds no row.
    if (!ctrl.contains("diskGroups"))
        return nullptr;
    for (Json& dg : ctrl["diskGroups"]) {
        for (Json& span : dg["spans"]) {
            if (!span.is_array())
                continue;
            for (Json& m : span) {
                U64 id = 0;
                if (!m.is_null() && parseUnsigned(m, id) && id == deviceId)
                    return &m;
            }
        }
    }
    return nullptr;
}

// The drive leaves its row, which stays empty until a drive replaces it.
U32 pdMissingMark(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    if (!pdAllowedOps(*t.drive).markMissing || busy(*t.drive->doc, firmwareNowSeconds()))
        return OXU_STAT_WRONG_STATE;
    return changeDrive(s, ctrl, t, [&](Json& c, Json& drive) -> U32 {
        Json* slot = memberSlot(c, t.drive->deviceId);
        if (!slot)
            return OXU_STAT_WRONG_STATE;
        *slot = nullptr;
        // The drive does not come back as a ready replacement: pdMissingReplace accepts only an
        // unconfigured good one, so it must first be given that state.
        setState(drive, "unconfiguredBad");
        return status::kOk;
    });
}

// Word 0 the replacement, half 2 the array, byte 6 the row; the replacement
// joins offline, to be rebuilt.
U32 pdMissingReplace(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    // The replacement must be free: unconfigured good, in no spare entry and without a running or
    // paused operation.
    if (t.drive->fwState != KX_PD_STATE_UNCONFIGURED_GOOD || t.drive->spare != kNone ||
        busy(*t.drive->doc, firmwareNowSeconds()))
        return OXU_STAT_WRONG_STATE;
    size_t dg = 0, span = 0;
    if (!spanOf(t.cfg, in.mbox.s[2], dg, span))
        return OXU_STAT_ARRAY_INDEX_INVALID;
    const CfgArray& array = t.cfg.arrays[t.cfg.diskGroups[dg].arrays[span]];
    const U8 row = in.mbox.b[6];
    // Rows count from 0, so an array with four members takes rows 0 to 3 and row 4 is refused.
    // This test must come before the members are indexed below.
    if (array.missing || row >= array.members.size())
        return OXU_STAT_ROW_INDEX_INVALID;
    if (array.members[row] != kNone)
        return OXU_STAT_ARRAY_ROW_NOT_EMPTY;
    // An exact fit is enough: an array of 1000 blocks per drive takes a drive of 1000 coerced
    // blocks and refuses one of 999.
    if (t.drive->coercedBlocks < array.blocks)
        return OXU_STAT_DRIVE_TOO_SMALL;
    return changeDrive(s, ctrl, t, [&](Json& c, Json& drive) -> U32 {
        // The positions found in the derived configuration are used directly as positions in the
        // JSON lists. This holds as long as both keep disk groups, spans and rows in the same
        // order.
        c["diskGroups"][dg]["spans"][span][row] = t.drive->deviceId;
        setState(drive, "offline");
        return status::kOk;
    });
}

// A drive prepared for removal is spun down and kept so until undone.
U32 pdRemove(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, bool prepare) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    // The mark decides which direction is open: a marked drive cannot be prepared again, and an
    // unmarked one has nothing to undo. Power state and mark are then changed together, so a
    // stopped drive that was prepared becomes active on undo.
    const bool prepared = flag(*t.drive->doc, "preparedForRemoval");
    if (prepare && (prepared || !pdAllowedOps(*t.drive).prepareForRemoval ||
                    busy(*t.drive->doc, firmwareNowSeconds())))
        return OXU_STAT_WRONG_STATE;
    if (!prepare && !prepared)
        return OXU_STAT_WRONG_STATE;
    return changeDrive(s, ctrl, t, [&](Json&, Json& drive) -> U32 {
        if (prepare) {
            drive["preparedForRemoval"] = true;
            drive["powerState"] = "stopped";
        } else {
            drive.erase("preparedForRemoval");
            drive["powerState"] = "active";
        }
        return status::kOk;
    });
}

U32 pdRemovePrep(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return pdRemove(s, ctrl, in, true);
}

U32 pdRemoveUndo(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return pdRemove(s, ctrl, in, false);
}

// Word 0 the target (an unconfigured drive), word 1 the source (an online
// member); the target takes the source's row once the copy is done.
U32 pdCopybackStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target target, source;
    U32 status = findDrive(ctrl, refOf(in, 0), target);
    // The source is looked up only once the target was found, so with two bad references the
    // caller hears about the target. Each lookup fills a Target with its own copy of the
    // configuration.
    if (status == status::kOk)
        status = findDrive(ctrl, refOf(in, 1), source);
    if (status != status::kOk)
        return status;
    const U32 now = firmwareNowSeconds();
    if (target.drive == source.drive || !pdAllowedOps(*source.drive).startCopyBack ||
        target.drive->fwState != KX_PD_STATE_UNCONFIGURED_GOOD || target.drive->spare != kNone ||
        busy(*target.drive->doc, now) || busy(*source.drive->doc, now))
        return OXU_STAT_WRONG_STATE;
    if (target.drive->blockSize != source.drive->blockSize)
        return OXU_STAT_PD_TYPE_WRONG;
    const CfgDiskGroup& dg = source.cfg.diskGroups[size_t(source.drive->diskGroup)];
    // The target has to be large enough for every array of the source's disk group, not just for
    // the first, since it takes over the source's row.
    for (size_t a : dg.arrays) {
        if (target.drive->coercedBlocks < source.cfg.arrays[a].blocks)
            return OXU_STAT_DRIVE_TOO_SMALL;
    }
    return changeDrive(s, ctrl, target, [&](Json& c, Json& drive) -> U32 {
        // The operation is kept with the target, and the entry records the source's device id.
        // That id is the sole link between the two drives: copybackTarget uses it to find the
        // target, copybackDone to find the row to hand over.
        bgOpStart(drive, BgOp::Copyback, bgOpSeconds(c, BgOp::Copyback), now,
                  Json{{"source", source.drive->deviceId}});
        return status::kOk;
    });
}

// The copyback is the target's; naming its source stops it too.
const CfgDrive* copybackTarget(const Target& t) {
    // With a copy from drive 8 to drive 12 the entry lies on 12 and names source 8. A request for
    // 12 matches here at once; a request for 8 is found by the search below, which returns 12.
    if (!bgOpEntry(*t.drive->doc, BgOp::Copyback).is_null())
        return t.drive;
    for (const CfgDrive& d : t.cfg.drives) {
        const Json& entry = bgOpEntry(*d.doc, BgOp::Copyback);
        if (!entry.is_null() && num(entry, "source", ~0ULL) == t.drive->deviceId)
            return &d;
    }
    return nullptr;
}

U32 pdCopybackAbort(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    const CfgDrive* target = copybackTarget(t);
    if (!target)
        return OXU_STAT_WRONG_STATE;
    // The edit must reach the drive that holds the entry, so the Target is pointed at it. The
    // pointer comes from the same configuration copy and stays valid.
    t.drive = target;
    return changeDrive(s, ctrl, t, [&](Json&, Json& drive) -> U32 {
        bgOpStop(drive, BgOp::Copyback);
        return status::kOk;
    });
}

U32 eraseStart(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, bool extended) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    const U8 type = in.mbox.b[4];
    const bool sanitize =
        type == kSanitizeCrypto || type == kSanitizeOverwrite || type == kSanitizeBlock;
    U32 passes = 1;
    if (extended) {
        const U8 flags = in.mbox.b[5];
        // Bit 7 must be clear for all types. Bits 1 to 6 are open to overwrite alone, so crypto
        // and block sanitize always run one pass.
        if (!sanitize || (flags & 0x80) != 0 ||
            (type != kSanitizeOverwrite && (flags & 0x7E) != 0))
            return status::kFwInvalidParameter;
        // Bits 1 to 5 hold the number of overwrite passes: flags 0x06 give 3. A count of 0 is
        // raised to 1, since the run would otherwise have no duration.
        passes = std::max<U32>(1, (flags >> 1) & 0x1F);
    } else if (type == kEraseCrypto || type == kEraseCryptoSsd) {
        // The host's drives carry no encryption to erase by.
        return OXU_STAT_PD_SECURITY_TYPE_WRONG;
    } else if (!sanitize) {
        if (type == kEraseNormal || type == kEraseThreePass)
            passes = 3;
        else if (type == kEraseThorough)
            passes = 9;
        else if (type != kEraseSimple && type != kEraseStandard)
            return status::kFwInvalidParameter;
    }
    const U32 now = firmwareNowSeconds();
    if (t.drive->fwState != KX_PD_STATE_UNCONFIGURED_GOOD || t.drive->spare != kNone ||
        busy(*t.drive->doc, now))
        return OXU_STAT_WRONG_STATE;
    const BgOp op = sanitize ? BgOp::Sanitize : BgOp::Erase;
    return changeDrive(s, ctrl, t, [&](Json& c, Json& drive) -> U32 {
        // The product is formed in 64 bits and cut to the 32-bit maximum, so a long run cannot
        // wrap round to a short one: 500000000 seconds with 9 passes would be 4500000000 and is
        // held at 4294967295.
        const U64 seconds = static_cast<U64>(bgOpSeconds(c, op)) * passes;
        bgOpStart(drive, op, static_cast<U32>(std::min<U64>(seconds, 0xFFFFFFFF)), now,
                  Json{{"type", type}});
        // A sanitize shows as a drive state of its own, which sanitizeDone turns back into
        // unconfigured good at the end. An erase leaves the drive's state as it is and needs no
        // such step.
        if (sanitize)
            setState(drive, "sanitize");
        return status::kOk;
    });
}

U32 pdSecureEraseStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    return eraseStart(s, ctrl, in, false);
}

U32 pdSecureEraseStartExt(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*,
                          bool) {
    return eraseStart(s, ctrl, in, true);
}

// A sanitize runs to its end once begun; an erase can be stopped.
U32 pdSecureEraseAbort(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    // The sanitize is tested first to give it its own answer; stopOp would see no erase and report
    // a wrong state. stopOp then looks the drive up again by the same reference.
    if (bgOpState(*t.drive->doc, BgOp::Sanitize, firmwareNowSeconds()).active)
        return OXU_STAT_ABORT_NOT_POSSIBLE;
    return stopOp(s, ctrl, in, BgOp::Erase);
}

// The host's drives are not self-encrypting and have no smart carrier.
U32 pdSecurity(Session&, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    // All four commands check the reference first, so a missing drive or an old sequence number is
    // reported before the refusal that belongs to the command.
    Target t;
    const U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    switch (in.opCode) {
        case KX_DCMD_PD_RECOVER_LOCKED:
            return OXU_STAT_WRONG_STATE;  // nothing is locked
        case KX_DCMD_PD_REPROVISION:
            return OXU_STAT_REPROVISION_NOT_ALLOWED;
        case KX_DCMD_PD_SECURE_JBOD:
            return OXU_STAT_PD_SECURITY_TYPE_WRONG;
    }
    return status::kFwPdTypeWrong;  // KX_DCMD_PD_SC_CLEAR_NVRAM
}

// The flash health record of a solid-state drive; a hard disk has none (38).
// The life left comes from the drive's `lifeLeft` member (percent).
U32 pdGetSmartInfo(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    // The handle is kept in a local for as long as cfg and drive are used, because both refer to
    // the configuration behind it.
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    const CfgDrive* drive = cfg.drive(in.mbox.s[0]);
    if (!drive)
        return cfg.enclosure(in.mbox.s[0]) ? status::kFwPdTypeWrong : status::kFwDeviceNotFound;
    if (!drive->ssd)
        return status::kFwPdTypeWrong;
    KX_PD_SMART_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    info.mediaType = KX_PD_MEDIA_TYPE_SSD;
    auto& flash = info.ssmFlashSmart;
    flash.flashType = 1;
    flash.temperatureWarningThreshold = 70;
    flash.temperatureErrorThreshold = 75;
    // The value is limited to 100 before it is narrowed to a byte; a stored 256 would otherwise
    // become 0 and report a worn-out drive. A drive without the member reports 100.
    flash.lifeLeft = static_cast<U8>(std::min<U64>(num(*drive->doc, "lifeLeft", 100), 100));
    flash.lifeLeftWarningThreshold = 10;
    flash.lifeLeftErrorThreshold = 5;
    flash.status.serviceable = 1;
    return answer(c, in, data, reads, &info, sizeof(info));
}

// The spare record names whole disk groups by their arrays; the host keeps a
// dedicated spare as the disk groups it serves.
U32 cfgMakeSpare(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (!data || in.dataTransferLength != sizeof(KX_SPARE))
        return status::kFwInvalidParameter;
    KX_SPARE spare;
    std::memcpy(&spare, data, sizeof(spare));
    Target t;
    U32 status = findDrive(ctrl, spare.ref.ref, t);
    if (status != status::kOk)
        return status;
    // The dedicated mark and the array list must agree: a dedicated spare without arrays is
    // refused, and so is a global one that lists some. The limit on the count must be tested
    // before the references are read below.
    if (spare.spareType.reserved != 0 || spare.arrayCount > kMaxSpareArrays ||
        (spare.spareType.isDedicated != 0) != (spare.arrayCount != 0))
        return status::kFwInvalidParameter;
    if (!pdAllowedOps(*t.drive).makeSpare || busy(*t.drive->doc, firmwareNowSeconds()))
        return OXU_STAT_WRONG_STATE;
    std::set<size_t> groups;
    // The set drops repeated references, so a list of 1, 1 with count 2 leaves one entry and is
    // refused by the comparison that follows.
    std::set<U16> named(spare.arrayRef, spare.arrayRef + spare.arrayCount);
    if (named.size() != spare.arrayCount)
        return status::kFwInvalidParameter;
    for (U16 ref : named) {
        size_t dg = 0, span = 0;
        if (!spanOf(t.cfg, ref, dg, span))
            return OXU_STAT_ARRAY_INDEX_INVALID;
        groups.insert(dg);
    }
    // Every array of each disk group touched must be named. If a group is made of arrays 0 and 1
    // and the record lists just 0, the request is refused, since the stored entry could not
    // express half a group.
    for (size_t dg : groups) {
        for (size_t a : t.cfg.diskGroups[dg].arrays) {
            if (!named.count(t.cfg.arrays[a].ref))
                return status::kFwInvalidParameter;
        }
    }
    status = changeDrive(s, ctrl, t, [&](Json& c, Json& drive) -> U32 {
        // The entry lists disk group positions, not array references. Without the dedicatedTo
        // member the spare is global, so a record with no arrays simply leaves it out.
        Json entry = {{"drive", t.drive->deviceId}};
        if (!groups.empty())
            entry["dedicatedTo"] = Json(std::vector<size_t>(groups.begin(), groups.end()));
        if (spare.spareType.isRevertible)
            entry["revertible"] = true;
        if (spare.spareType.isEnclAffinity)
            entry["enclosureAffinity"] = true;
        // The drive is changed before the list: adding a member to the
        // controller may move the element the reference points at.
        setState(drive, nullptr);
        c["spares"].push_back(entry);
        return status::kOk;
    });
    // A dedicated spare gets no event of this kind; its change appears in the log through the
    // state change that changeDrive records. The drive is named from the configuration copy, not
    // through its document.
    if (status == status::kOk && groups.empty())
        logPdEvent(s, ctrl, kEvtGlobalSpareCreated, kLocalePdConfig,
                   "Global Hot Spare created on " + pdName(t.cfg, *t.drive) + " (global)", t.cfg,
                   *t.drive);
    return status;
}

U32 cfgRemoveSpare(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    Target t;
    U32 status = findDrive(ctrl, refOf(in), t);
    if (status != status::kOk)
        return status;
    if (t.drive->spare == kNone || !pdAllowedOps(*t.drive).removeSpare)
        return OXU_STAT_WRONG_STATE;
    // Read before the change, because it decides on the event below and the entry that tells it is
    // removed by then.
    const bool global = !t.cfg.spares[size_t(t.drive->spare)].dedicated;
    status = changeDrive(s, ctrl, t, [&](Json& c, Json& drive) -> U32 {
        Json& spares = c["spares"];
        for (size_t i = 0; i < spares.size(); ++i) {
            if (num(spares[i], "drive", ~0ULL) == t.drive->deviceId) {
                // The loop ends right after the removal, as the later entries move down by one and
                // the index would no longer fit them.
                spares.erase(i);
                break;
            }
        }
        setState(drive, nullptr);
        return status::kOk;
    });
    if (status == status::kOk && global)
        logPdEvent(s, ctrl, kEvtGlobalSpareDisabled, kLocalePdConfig,
                   "Global Hot Spare " + pdName(t.cfg, *t.drive) + " (global) disabled", t.cfg,
                   *t.drive);
    return status;
}

// Drive task management (0x0200E100): half 0 the device id, byte 2 zero,
// byte 3 the task (1 abort task set, 2 target reset, 3 logical-unit reset),
// the rest zero (else 3). The drive's outstanding commands end; nothing of
// the host changes.
constexpr U32 kPdTaskMgmt = 0x0200E100;

U32 pdTaskMgmt(Session&, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    if (!cfg.drive(in.mbox.s[0]))
        return cfg.enclosure(in.mbox.s[0]) ? status::kFwPdTypeWrong : status::kFwDeviceNotFound;
    const U8 task = in.mbox.b[3];
    if (in.mbox.b[2] != 0 || task < 1 || task > 3 || in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    return status::kOk;
}

void putProgress(KX_PROGRESS& out, const BgOpState& st) {
    out.progress = st.progress;
    out.elapsedSecs = st.elapsed;
}

U32 pdGetProgress(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                  bool reads) {
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    const CfgDrive* d = cfg.drive(in.mbox.s[0]);
    if (!d)
        return status::kFwDeviceNotFound;
    KX_PD_PROGRESS progress;
    std::memset(&progress, 0, sizeof(progress));
    const U32 now = firmwareNowSeconds();
    const Json& doc = *d->doc;
    const BgOpState rebuild = bgOpState(doc, BgOp::Rebuild, now);
    const BgOpState copyback = bgOpState(doc, BgOp::Copyback, now);
    const BgOpState clear = bgOpState(doc, BgOp::Clear, now);
    const BgOpState erase = bgOpState(doc, BgOp::Erase, now);
    const BgOpState sanitize = bgOpState(doc, BgOp::Sanitize, now);
    const BgOpState patrol = bgOpState(doc, BgOp::PatrolRead, now);
    progress.active.rbld = rebuild.active;
    progress.active.copyBack = copyback.active;
    progress.active.patrol = patrol.active;
    progress.active.clear = clear.active;
    progress.active.erase = erase.active;
    progress.active.sanitize = sanitize.active;
    progress.active.locate = flag(doc, "locating");
    progress.pause.rbld = rebuild.paused;
    progress.pause.copyBack = copyback.paused;
    progress.pause.patrol = patrol.paused;
    progress.pause.clear = clear.paused;
    progress.pause.erase = erase.paused;
    // A copyback reports in the rebuild entry; clear, erase and sanitize
    // share theirs.
    putProgress(progress.rbld, rebuild.active ? rebuild : copyback);
    putProgress(progress.patrol, patrol);
    // busy() keeps clear, erase and sanitize from being started beside one another, so one shared
    // entry is enough. The order of the choice must match the one used for the last per cent
    // below.
    putProgress(progress.clear, clear.active ? clear : erase.active ? erase : sanitize);
    // A controller with point-in-time progress gives the seconds the last per
    // cent took in place of the seconds elapsed: at the engine's steady rate,
    // a hundredth of the run.
    if (identity(s, ctrl).adapterOperations2.supportPointInTimeProgress) {
        auto lastPercent = [&](KX_PROGRESS& out, BgOp op) {
            // Adding 50 rounds to the nearest second: a run of 3600 seconds gives 36, one of 7250
            // gives 73, one of 49 gives 0. Results above 0xFFFF are held there, as the field has
            // 16 bits.
            const U64 seconds = (num(bgOpEntry(doc, op), "duration") + 50) / 100;
            out.elapsedSecsForLastPercent = static_cast<U16>(seconds > 0xFFFF ? 0xFFFF : seconds);
        };
        // This must follow putProgress, whose elapsed seconds it replaces; the other way round the
        // elapsed time would overwrite the value per cent.
        lastPercent(progress.rbld, rebuild.active ? BgOp::Rebuild : BgOp::Copyback);
        lastPercent(progress.patrol, BgOp::PatrolRead);
        lastPercent(progress.clear, clear.active   ? BgOp::Clear
                                    : erase.active ? BgOp::Erase
                                                   : BgOp::Sanitize);
    }
    if (reads)
        c.deliver(data, in.dataTransferLength, &progress, sizeof(progress));
    return status::kOk;
}

void rebuildDone(Session& s, Json& ctrl, Json& drive, BgOp, const Json&) {
    // The configuration is copied before the edit so there is something to compare with: the
    // completion functions change the controller's document in place and not through changeDrive.
    const Configuration before = *liveConfig(ctrl);
    const CfgDrive* d = before.drive(static_cast<U16>(num(drive, "deviceId")));
    // The completion event is logged before the state change it brings, and both name the drive
    // from its device id. If the drive is not found in the configuration, the completion event is
    // left out but the state is still set.
    setState(drive, "online");
    if (d)
        logPdEvent(s, ctrl, kEvtRebuildDone, kLocalePd, "Rebuild complete on " + pdName(before, *d),
                   before, *d);
    logStateChanges(s, ctrl, before, *liveConfig(ctrl));
}

void copybackDone(Session& s, Json& ctrl, Json& drive, BgOp, const Json& entry) {
    const Configuration before = *liveConfig(ctrl);
    const U16 target = static_cast<U16>(num(drive, "deviceId"));
    const U16 source = static_cast<U16>(num(entry, "source", kNoDevice));
    // Both lookups are made before anything is written, so a source that has gone leaves row and
    // drives as they were.
    Json* slot = memberSlot(ctrl, source);
    Json* sourceDoc = driveDoc(ctrl, source);
    if (!slot || !sourceDoc)
        return;  // the source left its row meanwhile: nothing to take over
    *slot = target;
    // With rows 8, 9 and a copy from 8 to 12 the rows are now 12, 9. The target is stated online,
    // while the source loses its stated state, so that liveConfig derives it for a drive without a
    // row.
    setState(drive, "online");
    sourceDoc->erase("state");
    logStateChanges(s, ctrl, before, *liveConfig(ctrl));
}

void sanitizeDone(Session& s, Json& ctrl, Json& drive, BgOp, const Json&) {
    const Configuration before = *liveConfig(ctrl);
    setState(drive, "unconfiguredGood");
    logStateChanges(s, ctrl, before, *liveConfig(ctrl));
}

// Nothing uses these objects by name; creating them ties each function to the end of its
// operation. Clear and erase have no entry because their start sets no state that would have to be
// taken back.
BgOpCompletion rebuildCompletion{BgOp::Rebuild, rebuildDone};
BgOpCompletion copybackCompletion{BgOp::Copyback, copybackDone};
BgOpCompletion sanitizeCompletion{BgOp::Sanitize, sanitizeDone};

// The handlers are local to this namespace and are reached through this table, so a new one needs
// a row here. pdSecurity stands in four rows and tells the commands apart by their opcode.
DcmdRegistration registration{
    {KX_DCMD_PD_STATE_SET, pdStateSet},
    {KX_DCMD_PD_REBUILD_START, pdRebuildStart},
    {KX_DCMD_PD_REBUILD_ABORT, pdRebuildAbort},
    {KX_DCMD_PD_CLEAR_START, pdClearStart},
    {KX_DCMD_PD_CLEAR_ABORT, pdClearAbort},
    {KX_DCMD_PD_GET_PROGRESS, pdGetProgress},
    {KX_DCMD_PD_GET_SMART_INFO, pdGetSmartInfo},
    {KX_DCMD_PD_LOCATE_START, pdLocateStart},
    {KX_DCMD_PD_LOCATE_STOP, pdLocateStop},
    {KX_DCMD_PD_MISSING_MARK, pdMissingMark},
    {KX_DCMD_PD_MISSING_REPLACE, pdMissingReplace},
    {KX_DCMD_PD_REMOVE_PREP, pdRemovePrep},
    {KX_DCMD_PD_REMOVE_UNDO, pdRemoveUndo},
    {KX_DCMD_PD_COPYBACK_START, pdCopybackStart},
    {KX_DCMD_PD_COPYBACK_ABORT, pdCopybackAbort},
    {KX_DCMD_PD_RECOVER_LOCKED, pdSecurity},
    {KX_DCMD_PD_REPROVISION, pdSecurity},
    {KX_DCMD_PD_SECURE_JBOD, pdSecurity},
    {KX_DCMD_PD_SC_CLEAR_NVRAM, pdSecurity},
    {KX_DCMD_PD_REBUILD_SUSPEND_RESUME, pdRebuildSuspendResume},
    {KX_DCMD_PD_COPYBACK_SUSPEND_RESUME, pdCopybackSuspendResume},
    {KX_DCMD_PD_SECURE_ERASE_START, pdSecureEraseStart},
    {KX_DCMD_PD_SECURE_ERASE_ABORT, pdSecureEraseAbort},
    {KX_DCMD_PD_SECURE_ERASE_START_EXT, pdSecureEraseStartExt},
    {KX_DCMD_CFG_MAKE_SPARE, cfgMakeSpare},
    {KX_DCMD_CFG_REMOVE_SPARE, cfgRemoveSpare},
    {kPdTaskMgmt, pdTaskMgmt},
};

}  // namespace

// While a drive's rebuild or copyback is paused it may be resumed, not
// paused again.
void pdOpsWhilePaused(const Json& drive, KX_PD_ALLOWED_OPS& ops) {
    // One clock reading serves all the tests, so they describe the same moment. The function just
    // overwrites single bits, so the caller must have filled in the allowed operations beforehand;
    // bits of operations that are not paused stay as given.
    const U32 now = firmwareNowSeconds();
    const BgOpState rebuild = bgOpState(drive, BgOp::Rebuild, now);
    const BgOpState copyback = bgOpState(drive, BgOp::Copyback, now);
    if (rebuild.paused) {
        ops.suspendRebuild = 0;
        ops.resumeRebuild = 1;
    }
    if (copyback.paused) {
        ops.suspendCopyback = 0;
        ops.resumeCopyback = 1;
    }
    // A running erase may be stopped, not started again.
    if (bgOpState(drive, BgOp::Erase, now).active) {
        // Unlike the two cases above this does not depend on a pause: an erase that is active,
        // running or paused, can be stopped.
        ops.startSecureEraseNonSED = 0;
        ops.stopSecureEraseNonSED = 1;
    }
}

bool pdInCopyback(const Json& drive) {
    // True for the target of a copyback, paused or running, because the entry is kept there. The
    // source drive yields false unless it holds an entry of its own.
    return bgOpState(drive, BgOp::Copyback, firmwareNowSeconds()).active;
}

}  // namespace corbelixsim
