// Enhanced physical drives: an unconfigured drive made into a volume of its
// own, a one-drive RAID 0 disk group whose virtual drive carries the EPD mark
// ("epd") and takes the lowest free target id.
#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

constexpr U32 kEvtCreated = 138;

// Mailbox word 0 names the drive (device id, sequence number); nothing else
// is set.
U32 cfgMakeEpd(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    if (!configAllowedOps(ctrl).bits.makeEPD)
        return OXU_STAT_WRONG_STATE;
    KX_PD_REF ref;
    std::memcpy(&ref, in.mbox.b, sizeof(ref));
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    const CfgDrive* d = cfg.drive(ref.deviceId);
    if (!d)
        return cfg.enclosure(ref.deviceId) ? U32(status::kFwPdTypeWrong)
                                           : U32(status::kFwDeviceNotFound);
    if (d->seqNum != ref.seqNum)
        return OXU_STAT_INVALID_SEQUENCE_NUMBER;
    if (d->fwState != KX_PD_STATE_UNCONFIGURED_GOOD || d->diskGroup != kNone ||
        d->spare != kNone || d->foreign)
        return OXU_STAT_WRONG_STATE;
    if (d->rawBlocks == 0 || flag(*d->doc, "tape"))
        return status::kFwPdTypeWrong;
    const int targetId = lowestFreeTargetId(cfg);
    if (targetId < 0)
        return OXU_STAT_LD_MAX_CONFIGURED;
    Json& live = controllerDoc(s, ctrl);
    Json after = live;
    for (const char* list : {"diskGroups", "virtualDrives"}) {
        if (!after[list].is_array())
            after[list] = Json::array();
    }
    after["diskGroups"].push_back({{"raid", 0}, {"spans", {{ref.deviceId}}}});
    after["virtualDrives"].push_back(
        {{"targetId", targetId}, {"diskGroup", after["diskGroups"].size() - 1}, {"epd", true}});
    const CfgVirtualDrive* made = nullptr;
    Configuration view;
    try {
        view = *liveConfig(after);
        made = view.virtualDrive(static_cast<U16>(targetId));
    } catch (const ScenarioError&) {
        return status::kFwInvalidParameter;
    }
    live = after;
    s.dirty = true;
    if (made)
        logVdEvent(s, ctrl, kEvtCreated, *made, "Created " + vdName(*made));
    return status::kOk;
}

DcmdRegistration registration{
    {KX_DCMD_CFG_MAKE_EPD, cfgMakeEpd},
};

}  // namespace

}  // namespace corbelixsim
