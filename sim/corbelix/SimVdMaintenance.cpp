// The firmware's smaller virtual-drive requests: securing a drive with the
// controller's key, giving back access to blocked drives, clearing the
// bad-block table, turning protection information off, and the snapshot
// requests of a controller whose drives keep no snapshots. Each names its
// drive by the LD reference in mailbox word 0; a refused request changes
// nothing.
#include <algorithm>
#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

constexpr U32 kEvtLdSecured = 316;
constexpr U32 kEvtLdAccessible = 442;
constexpr U32 kEvtBadBlocksCleared = 335;
constexpr U32 kEvtPiLost = 399;
constexpr U8 kAllDrives = 0xFF;

// The drive of the request, named rightly and with a plain mailbox.
U32 plainTarget(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, VdTarget& t) {
    const U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    return vdOnlyByte4(in, 0) ? U32(status::kOk) : U32(status::kFwInvalidParameter);
}

// Securing needs the controller's key and drives that encrypt themselves; the
// drive's members are then locked with the key.
U32 ldSecure(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!identity(s, ctrl).adapterOperations.supportSecurity)
        return OXU_STAT_FEATURE_SECURITY_NOT_ENABLED;
    VdTarget t;
    const U32 status = plainTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    if (t.vd->secured)
        return OXU_STAT_WRONG_STATE;
    if (!ldAllowedOps(t.cfg, *t.vd).secure)
        return OXU_STAT_PD_SECURITY_TYPE_WRONG;
    if (member(member(ctrl, "lockKey"), "key").is_null())
        return OXU_STAT_FEATURE_SECURITY_NOT_ENABLED;
    Json& live = controllerDoc(s, ctrl);
    Json& secured = live["lockKey"]["securedDrives"];
    if (!secured.is_array())
        secured = Json::array();
    for (size_t a : t.cfg.diskGroups[t.vd->diskGroup].arrays) {
        for (int m : t.cfg.arrays[a].members) {
            const U16 id = t.cfg.drives[size_t(m)].deviceId;
            if (std::find(secured.begin(), secured.end(), Json(id)) == secured.end())
                secured.push_back(id);
        }
    }
    (*t.doc)["secured"] = true;
    s.dirty = true;
    logVdEvent(s, ctrl, kEvtLdSecured, *t.vd, vdName(*t.vd) + " is now secured");
    return status::kOk;
}

// Target id 255 gives back access to every blocked drive (the sequence number
// is not judged then); one drive must be blocked.
U32 ldClearBlocked(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    // Byte 4 is the one the request record forces.
    if (in.mbox.b[4] != 1 || !vdOnlyByte4(in, 1) || in.mbox.b[1] != 0)
        return status::kFwInvalidParameter;
    const bool all = in.mbox.b[0] == kAllDrives;
    VdTarget one;
    if (!all) {
        const U32 status = findVdTarget(s, ctrl, in, one);
        if (status != status::kOk)
            return status;
        if (one.vd->access != KX_LD_ACCESS_BLOCKED)
            return OXU_STAT_WRONG_STATE;
    }
    const Configuration cfg = all ? *liveConfig(ctrl) : one.cfg;
    Json& live = controllerDoc(s, ctrl);
    for (const CfgVirtualDrive& v : cfg.virtualDrives) {
        if (v.access != KX_LD_ACCESS_BLOCKED || (!all && v.targetId != one.vd->targetId))
            continue;
        for (Json& doc : live["virtualDrives"]) {
            if (num(doc, "targetId", ~0ULL) == v.targetId && !member(doc, "diskGroup").is_null())
                doc["access"] = "rw";
        }
        s.dirty = true;
        logVdEvent(s, ctrl, kEvtLdAccessible, v, vdName(v) + " is now accessible");
    }
    return status::kOk;
}

U32 ldBadBlocksClear(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!identity(s, ctrl).ldOperations.ldbbm)
        return status::kFwInvalidDcmd;
    VdTarget t;
    const U32 status = plainTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    t.doc->erase("badBlocks");
    t.doc->erase("correctedBadBlocks");
    s.dirty = true;
    logVdEvent(s, ctrl, kEvtBadBlocksCleared, *t.vd,
               "Bad block table on " + vdName(*t.vd) + " is cleared");
    return status::kOk;
}

U32 ldPiDisable(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!identity(s, ctrl).adapterOperations2.supportPIcontroller)
        return status::kFwInvalidDcmd;
    VdTarget t;
    const U32 status = plainTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    if (t.vd->piType == 0)
        return OXU_STAT_PI_NOT_ENABLED;
    t.doc->erase("piType");
    s.dirty = true;
    logVdEvent(s, ctrl, kEvtPiLost, *t.vd, vdName(*t.vd) + " protection information lost");
    return status::kOk;
}

// Snapshots are never enabled on this host's drives (the enabling request is
// not served), so a point-in-time copy finds none to join and no view exists.
U32 snapshotPitCreate(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                      bool) {
    if (!identity(s, ctrl).adapterOperations.supportSnapshot)
        return status::kFwInvalidDcmd;
    if (!data)
        return status::kFwInvalidParameter;
    VdTarget t;
    const U32 status = findVdTarget(s, ctrl, in, t);
    return status != status::kOk ? status : U32(OXU_STAT_WRONG_STATE);
}

U32 snapshotViewInfo(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T&, U8*, bool) {
    if (!identity(s, ctrl).adapterOperations.supportSnapshot)
        return status::kFwInvalidDcmd;
    return status::kFwDeviceNotFound;
}

DcmdRegistration registration{
    {KX_DCMD_LD_SECURE, ldSecure},
    {KX_DCMD_LD_CLEAR_BLOCKED, ldClearBlocked},
    {KX_DCMD_LD_BBM_LOG_CLEAR, ldBadBlocksClear},
    {KX_DCMD_LD_PI_DISABLE, ldPiDisable},
    {KX_DCMD_LD_SNAPSHOT_PIT_CREATE, snapshotPitCreate},
    {KX_DCMD_LD_SNAPSHOT_VIEW_GET_INFO, snapshotViewInfo},
};

}  // namespace

}  // namespace corbelixsim
