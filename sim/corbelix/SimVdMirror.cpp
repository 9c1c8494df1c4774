// Splitting a mirror and joining it again. A split takes the second drive of
// each span off a RAID 1 or 10 disk group, which goes on as RAID 0 or 00 and
// remembers the drives taken off ("brokenMirror"); they are unconfigured
// drives that keep the copy. A join brings them back (data from the virtual
// drive to them, or from them to the drive, by a rebuild) or makes them a
// virtual drive of their own. The mirror view answers the configuration that
// import would make. A refused request changes nothing.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimBgOps.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

constexpr U32 kEvtMirrorBroken = 390;
constexpr U32 kEvtMirrorJoined = 391;
enum DataSource : U8 { kToDrives = 0, kFromDrives = 1, kAsNewDrive = 2 };

// The drive of a mirror request on a controller that splits mirrors.
U32 mirrorTarget(Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8 maxByte4,
                 VdTarget& t) {
    if (!identity(s, ctrl).ldOperations.supportBreakMirror)
        return status::kFwInvalidDcmd;
    return findIdleVdTarget(s, ctrl, in, maxByte4, t);
}

Json* driveDoc(Json& c, U16 deviceId) {
    for (Json& d : c["drives"]) {
        if (num(d, "deviceId", ~0ULL) == deviceId)
            return &d;
    }
    return nullptr;
}

// Applies a change to a copy of the controller and keeps it only when the
// result is a configuration the controller can hold.
template <typename Change>
U32 reshape(Session& s, const Json& ctrl, Change change) {
    Json& live = controllerDoc(s, ctrl);
    Json after = live;
    const U32 status = change(after);
    if (status != status::kOk)
        return status;
    try {
        liveConfig(after);
    } catch (const ScenarioError&) {
        return status::kFwInvalidParameter;
    }
    live = after;
    s.dirty = true;
    return status::kOk;
}

U32 mirrorBreak(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    VdTarget t;
    U32 status = mirrorTarget(s, ctrl, in, 0, t);
    if (status != status::kOk)
        return status;
    const std::string& raid = t.cfg.diskGroups[t.vd->diskGroup].raid;
    if (raid != "1" && raid != "10")
        return OXU_STAT_LD_WRONG_RAID_LEVEL;
    if (!ldAllowedOps(t.cfg, *t.vd).breakMirror)
        return OXU_STAT_WRONG_STATE;
    const size_t group = t.vd->diskGroup;
    status = reshape(s, ctrl, [&](Json& c) -> U32 {
        Json& dg = c["diskGroups"][group];
        Json broken = Json::array();
        for (Json& span : dg["spans"]) {
            Json half = Json::array();
            for (size_t m = 1; m < span.size(); ++m) {
                half.push_back(span[m]);
                if (Json* d = driveDoc(c, static_cast<U16>(span[m].get<U64>())))
                    d->erase("state");
            }
            span = Json::array({span[0]});
            broken.push_back(half);
        }
        dg["raid"] = raid == "1" ? "0" : "00";
        dg["brokenMirror"] = broken;
        return status::kOk;
    });
    if (status == status::kOk)
        logVdEvent(s, ctrl, kEvtMirrorBroken, *t.vd, vdName(*t.vd) + " mirror broken");
    return status;
}

// The split drives must still be free to take back.
bool halfIsFree(const Configuration& cfg, const CfgDiskGroup& dg) {
    for (const std::vector<U16>& span : dg.brokenMirror) {
        for (U16 id : span) {
            const CfgDrive* d = cfg.drive(id);
            if (!d || d->fwState != KX_PD_STATE_UNCONFIGURED_GOOD || d->diskGroup != kNone ||
                d->spare != kNone || d->foreign)
                return false;
        }
    }
    return true;
}

// The broken half as a disk group of its own with a new virtual drive like
// the original; false when no target id is left.
bool addHalfAsNewDrive(Json& c, const Configuration& cfg, const CfgVirtualDrive& vd) {
    const CfgDiskGroup& dg = cfg.diskGroups[vd.diskGroup];
    const int targetId = lowestFreeTargetId(cfg);
    if (targetId < 0)
        return false;
    Json spans = Json::array();
    for (const std::vector<U16>& span : dg.brokenMirror)
        spans.push_back(Json(span));
    c["diskGroups"].push_back({{"raid", dg.raid}, {"spans", spans}});
    Json copy = {{"targetId", targetId},
                 {"diskGroup", c["diskGroups"].size() - 1},
                 {"blocks", vd.blocks},
                 {"strip", (1ULL << vd.stripeCode) / 2}};
    if (!vd.name.empty())
        copy["name"] = vd.name;
    c["virtualDrives"].push_back(copy);
    return true;
}

U32 mirrorJoin(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    VdTarget t;
    U32 status = mirrorTarget(s, ctrl, in, kAsNewDrive, t);
    if (status != status::kOk)
        return status;
    const CfgDiskGroup& dg = t.cfg.diskGroups[t.vd->diskGroup];
    if (dg.brokenMirror.empty())
        return OXU_STAT_WRONG_STATE;
    if (!halfIsFree(t.cfg, dg))
        return OXU_STAT_CONFIG_RESOURCE_CONFLICT;
    const U8 source = in.mbox.b[4];
    const size_t group = t.vd->diskGroup;
    const U32 now = firmwareNowSeconds();
    status = reshape(s, ctrl, [&](Json& c) -> U32 {
        if (source == kAsNewDrive) {
            if (!addHalfAsNewDrive(c, t.cfg, *t.vd))
                return OXU_STAT_LD_MAX_CONFIGURED;
            c["diskGroups"][group].erase("brokenMirror");
            return status::kOk;
        }
        Json& g = c["diskGroups"][group];
        const U32 seconds = bgOpSeconds(c, BgOp::Rebuild);
        for (size_t k = 0; k < dg.brokenMirror.size(); ++k) {
            Json& span = g["spans"][k];
            // The copy runs towards the drives whose data is replaced.
            std::vector<U16> rebuilt;
            if (source == kToDrives) {
                rebuilt = dg.brokenMirror[k];
            } else {
                for (const Json& id : span)
                    rebuilt.push_back(static_cast<U16>(id.get<U64>()));
            }
            for (U16 id : dg.brokenMirror[k])
                span.push_back(id);
            for (U16 id : rebuilt) {
                Json* d = driveDoc(c, id);
                if (!d)
                    return status::kFwDeviceNotFound;
                (*d)["state"] = "rebuild";
                bgOpStart(*d, BgOp::Rebuild, seconds, now);
            }
        }
        g["raid"] = dg.raid == "0" ? "1" : "10";
        g.erase("brokenMirror");
        return status::kOk;
    });
    if (status == status::kOk)
        logVdEvent(s, ctrl, kEvtMirrorJoined, *t.vd, vdName(*t.vd) + " mirror joined");
    return status;
}

// The configuration record of the broken half as an import would make it:
// its arrays numbered after the controller's, its virtual drive at the lowest
// free target id.
U32 mirrorView(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    VdTarget t;
    const U32 status = mirrorTarget(s, ctrl, in, 0, t);
    if (status != status::kOk)
        return status;
    const CfgDiskGroup& dg = t.cfg.diskGroups[t.vd->diskGroup];
    if (dg.brokenMirror.empty())
        return OXU_STAT_WRONG_STATE;
    Json after = ctrl;
    if (!after["diskGroups"].is_array() || !after["virtualDrives"].is_array() ||
        !addHalfAsNewDrive(after, t.cfg, *t.vd))
        return OXU_STAT_LD_MAX_CONFIGURED;
    after["diskGroups"][t.vd->diskGroup].erase("brokenMirror");
    Configuration view;
    try {
        view = *liveConfig(after);
    } catch (const ScenarioError&) {
        return status::kFwInvalidParameter;
    }
    // Only the half's own group, its drive and no spares.
    const size_t half = view.diskGroups.size() - 1;
    for (size_t g = 0; g < half; ++g) {
        for (size_t a : view.diskGroups[g].arrays)
            view.arrays[a].missing = true;
    }
    const CfgVirtualDrive drive = view.virtualDrives.back();
    view.virtualDrives.assign(1, drive);
    view.spares.clear();
    const std::vector<U8> record = configRecord(view, extendedArrays(s, ctrl));
    return answer(c, in, data, reads, record.data(), record.size());
}

DcmdRegistration registration{
    {KX_DCMD_LD_MIRROR_BREAK, mirrorBreak},
    {KX_DCMD_LD_MIRROR_JOIN, mirrorJoin},
    {KX_DCMD_LD_MIRROR_VIEW, mirrorView},
};

}  // namespace

}  // namespace corbelixsim
