// Reconstruction of a virtual drive: a level migration, drives added or
// removed, or growth into the rest of its drives, run on the
// background-operation engine. The record is judged whole before anything
// changes; drives being added are held by the reconstruction while it runs
// (written as members, out of reach of other requests), and the new layout
// (level, drives, size) is the drive's once the run is done.
#include <algorithm>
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

constexpr U32 kEvtReconDone = 74;
constexpr U32 kEvtReconStarted = 80;
constexpr size_t kMaxDrives = 32;
constexpr U8 kMaxPercent = 100;
constexpr const char* kHeldBy = "reconstructionOf";

// The scenario's name of a single-span level the controller announces.
const char* levelName(const KX_CTRL_INFO& info, U8 prl) {
    const auto& l = info.raidLevels;
    switch (prl) {
        case 0:
            return l.raidLevel_0 ? "0" : nullptr;
        case 1:
            return l.raidLevel_1 ? "1" : nullptr;
        case 5:
            return l.raidLevel_5 ? "5" : nullptr;
        case 6:
            return l.raidLevel_6 ? "6" : nullptr;
    }
    return nullptr;
}

bool countFits(const std::string& raid, size_t n) {
    if (raid == "1")
        return n == 2;
    if (raid == "5" || raid == "6")
        return n >= 3;
    return n >= 1;
}

// Blocks of a drive that a span of `perDrive` blocks on `n` drives holds.
U64 capacity(const std::string& raid, size_t n, U64 perDrive) {
    return mirrored(raid) ? n * perDrive / 2 : dataDrives(raid, n) * perDrive;
}

struct Plan {
    std::string raid;
    std::vector<U16> members;
    std::vector<U16> added, removed;
    U64 blocks = 0;
};

// The drives a record adds: there, of that sequence number, free, of the
// members' block size and large enough.
U32 takeDrives(const Configuration& cfg, const CfgArray& array, const KX_RECON& r, Plan& plan) {
    const U16 blockSize = cfg.drives[size_t(array.members[0])].blockSize;
    for (U8 i = 0; i < r.newPdCount; ++i) {
        const CfgDrive* d = cfg.drive(r.newPd[i].deviceId);
        if (!d)
            return OXU_STAT_DEVICE_NOT_FOUND;
        if (d->seqNum != r.newPd[i].seqNum)
            return OXU_STAT_INVALID_SEQUENCE_NUMBER;
        if (std::find(plan.members.begin(), plan.members.end(), d->deviceId) != plan.members.end())
            return OXU_STAT_CONFIG_RESOURCE_CONFLICT;
        if (d->fwState != KX_PD_STATE_UNCONFIGURED_GOOD || d->diskGroup != kNone ||
            d->spare != kNone || d->foreign)
            return OXU_STAT_WRONG_STATE;
        if (d->blockSize != blockSize)
            return OXU_STAT_PD_TYPE_WRONG;
        if (d->coercedBlocks < array.blocks)
            return OXU_STAT_DRIVE_TOO_SMALL;
        plan.members.push_back(d->deviceId);
        plan.added.push_back(d->deviceId);
    }
    return status::kOk;
}

U32 dropDrives(const Configuration& cfg, const KX_RECON& r, Plan& plan) {
    for (U8 i = 0; i < r.newPdCount; ++i) {
        const auto at = std::find(plan.members.begin(), plan.members.end(), r.newPd[i].deviceId);
        if (at == plan.members.end())
            return status::kFwInvalidParameter;
        if (cfg.drive(*at)->seqNum != r.newPd[i].seqNum)
            return OXU_STAT_INVALID_SEQUENCE_NUMBER;
        plan.removed.push_back(*at);
        plan.members.erase(at);
    }
    return status::kOk;
}

// A record that changes no drive may name the members as they stand (an
// expansion does): every one, in array order, of its sequence number.
U32 sameDrives(const Configuration& cfg, const KX_RECON& r, const Plan& plan) {
    if (r.newPdCount == 0)
        return status::kOk;
    if (r.newPdCount != plan.members.size())
        return status::kFwInvalidParameter;
    for (U8 i = 0; i < r.newPdCount; ++i) {
        if (r.newPd[i].deviceId != plan.members[i])
            return status::kFwInvalidParameter;
        if (cfg.drive(plan.members[i])->seqNum != r.newPd[i].seqNum)
            return OXU_STAT_INVALID_SEQUENCE_NUMBER;
    }
    return status::kOk;
}

// The layout the record asks for, or why the firmware refuses it.
U32 planOf(const KX_CTRL_INFO& info, const VdTarget& t, const KX_RECON& r, Plan& plan) {
    const CfgDiskGroup& dg = t.cfg.diskGroups[t.vd->diskGroup];
    if (dg.arrays.size() != 1 || dg.raid == "1E")
        return OXU_STAT_LD_WRONG_RAID_LEVEL;
    if (!ldAllowedOps(t.cfg, *t.vd).startRecon)
        return t.vd->state == KX_LD_STATE_OPTIMAL ? U32(OXU_STAT_WRONG_STATE)
                                                  : U32(OXU_STAT_LD_NOT_OPTIMAL);
    if (r.operation > KX_RECON_OP_DELETE || r.newPdCount > kMaxDrives ||
        (r.operation != KX_RECON_OP_NONE && r.newPdCount == 0) ||
        (r.operation != KX_RECON_OP_NONE && r.percentExpansion != 0) ||
        r.percentExpansion > kMaxPercent)
        return status::kFwInvalidParameter;
    const char* raid = levelName(info, r.newRaidLevel);
    if (!raid)
        return OXU_STAT_LD_WRONG_RAID_LEVEL;
    plan.raid = raid;
    const CfgArray& array = t.cfg.arrays[dg.arrays[0]];
    for (int m : array.members)
        plan.members.push_back(t.cfg.drives[size_t(m)].deviceId);
    U32 status = r.operation == KX_RECON_OP_INSERT   ? takeDrives(t.cfg, array, r, plan)
                 : r.operation == KX_RECON_OP_DELETE ? dropDrives(t.cfg, r, plan)
                                                     : sameDrives(t.cfg, r, plan);
    if (status != status::kOk)
        return status;
    if (plan.members.size() > kMaxDrives || !countFits(plan.raid, plan.members.size()))
        return OXU_STAT_LD_WRONG_RAID_LEVEL;
    if (r.operation == KX_RECON_OP_NONE && r.percentExpansion == 0 && plan.raid == dg.raid)
        return status::kFwInvalidParameter;  // nothing would change
    // Each drive keeps its share unless the data needs more of it or the
    // record grows it into the rest of the drives.
    U64 perDrive = t.vd->spanBlocks + (array.blocks - t.vd->spanBlocks) * r.percentExpansion / 100;
    const U64 units = capacity(plan.raid, plan.members.size(), 1) > 0
                          ? capacity(plan.raid, plan.members.size(), 1)
                          : 1;
    perDrive = std::max(perDrive, (t.vd->blocks + units - 1) / units);
    if (perDrive > array.blocks)
        return OXU_STAT_DRIVE_TOO_SMALL;
    plan.blocks = capacity(plan.raid, plan.members.size(), perDrive);
    return status::kOk;
}

// The controller with the drive's disk group in its new layout.
void applyLayout(Json& c, size_t group, U16 targetId, const Json& layout) {
    Json& dg = c["diskGroups"][group];
    dg["raid"] = layout["raid"];
    dg["spans"] = Json::array({layout["members"]});
    for (Json& vd : c["virtualDrives"]) {
        if (num(vd, "targetId", ~0ULL) == targetId && !member(vd, "diskGroup").is_null())
            vd["blocks"] = layout["blocks"];
    }
    for (Json& d : c["drives"]) {
        const U64 id = num(d, "deviceId", ~0ULL);
        for (const Json& added : layout["added"]) {
            if (added.get<U64>() == id)
                d.erase(kHeldBy);
        }
        for (const Json& removed : layout["removed"]) {
            if (removed.get<U64>() == id)
                d.erase("state");
        }
    }
}

U32 reconsStart(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    const KX_CTRL_INFO info = identity(s, ctrl);
    if (!info.ldOperations.reconstruction)
        return status::kFwInvalidDcmd;
    if (!data || in.dataTransferLength != sizeof(KX_RECON) || in.mbox.b[5] != 0 ||
        in.mbox.b[6] != 0 || in.mbox.b[7] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    VdTarget t;
    U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    KX_RECON r;
    std::memcpy(&r, data, sizeof(r));
    if (r.ldRef.ref != in.mbox.w[0])
        return status::kFwInvalidParameter;
    const U32 now = firmwareNowSeconds();
    if (vdBusy(*t.doc, now))
        return vdBusyStatus(*t.doc, now);
    Plan plan;
    if ((status = planOf(info, t, r, plan)) != status::kOk)
        return status;
    const Json layout = {{"raid", plan.raid},
                         {"members", plan.members},
                         {"added", plan.added},
                         {"removed", plan.removed},
                         {"blocks", plan.blocks}};
    // The end of the run must leave a configuration the controller can hold.
    Json& live = controllerDoc(s, ctrl);
    Json after = live;
    applyLayout(after, t.vd->diskGroup, t.vd->targetId, layout);
    try {
        liveConfig(after);
    } catch (const ScenarioError&) {
        return status::kFwInvalidParameter;
    }
    for (Json& d : live["drives"]) {
        const U64 id = num(d, "deviceId", ~0ULL);
        if (std::find(plan.added.begin(), plan.added.end(), id) != plan.added.end())
            d[kHeldBy] = t.vd->targetId;
    }
    bgOpStart(*t.doc, BgOp::Reconstruction, bgOpSeconds(ctrl, BgOp::Reconstruction), now,
              Json{{"layout", layout}});
    s.dirty = true;
    logVdEvent(s, ctrl, kEvtReconStarted, *t.vd, "Reconstruction started on " + vdName(*t.vd));
    return status::kOk;
}

void reconsDone(Session& s, Json& ctrl, Json& device, BgOp, const Json& entry) {
    const U16 targetId = static_cast<U16>(num(device, "targetId"));
    const size_t group = static_cast<size_t>(num(device, "diskGroup"));
    const Json& layout = member(entry, "layout");
    if (!layout.is_object() || !ctrl["diskGroups"].is_array() || group >= ctrl["diskGroups"].size())
        return;
    const Json before = ctrl;
    applyLayout(ctrl, group, targetId, layout);
    try {
        const ConfigRef derived = liveConfig(ctrl);
        const Configuration& cfg = *derived;
        if (const CfgVirtualDrive* vd = cfg.virtualDrive(targetId))
            logVdEvent(s, ctrl, kEvtReconDone, *vd, "Reconstruction complete on " + vdName(*vd));
    } catch (const ScenarioError&) {
        ctrl = before;  // a layout that no longer fits is not taken
    }
}

BgOpCompletion reconsCompletion{BgOp::Reconstruction, reconsDone};

DcmdRegistration registration{
    {KX_DCMD_LD_RECONS_START, reconsStart},
};

}  // namespace

}  // namespace corbelixsim
