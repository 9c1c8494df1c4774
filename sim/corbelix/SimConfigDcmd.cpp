// The firmware's answers about the configuration and the devices behind a
// controller: drive, logical-drive, enclosure and target-id lists, the
// configuration record, the drive and LD information records and their
// allowed-operations words; and the drive power-state request.
#include <cstring>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimExpanders.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

// Answers controller requests that arrive with a mailbox, a transfer length and a data buffer. A
// handler takes its selector or device id from the mailbox, gets the configuration from
// liveConfig, has a record built from it and passes that to answer, or returns an error status
// before anything is delivered. The table at the end binds request codes to handlers.
// pdPowerStateSet differs: it changes the session's scenario document and marks the session dirty
// instead of reading the configuration.
bool extendedArrays(Session& s, const Json& ctrl) {
    const KX_CTRL_INFO info = s.host.controllerInfo(ctrl);
    // Both bits must be set; with either one clear, cfgRead asks for the configuration record
    // without extended arrays.
    return info.adapterOperations4.ctrlInfoExtSupported &&
           info.adapterOperationExt.adapterOperations5.kxConfigExt2Supported;
}

namespace {

constexpr U8 kEnclListStandard = 0;
constexpr U8 kEnclListExtended = 1;
constexpr U8 kEnclListDevicePower = 2;

U32 answer(Call& c, const QJ_DCMD_INPUT_T& in, U8* data, bool reads, const void* src, size_t n) {
    // A request that does not read still ends in kOk, with nothing delivered.
    if (reads)
        c.deliver(data, in.dataTransferLength, src, n);
    return status::kOk;
}

U32 answer(Call& c, const QJ_DCMD_INPUT_T& in, U8* data, bool reads, const std::vector<U8>& rec) {
    return answer(c, in, data, reads, rec.data(), rec.size());
}

// The id is little-endian in the first two mailbox bytes: 0x34 then 0x12 gives 0x1234.
U16 deviceIdOf(const QJ_DCMD_INPUT_T& in) {
    return static_cast<U16>(in.mbox.b[0] | in.mbox.b[1] << 8);
}

U32 pdGetList(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    // The handle stays in a local because cachedPdListRecord returns a reference, and the record
    // has to stay alive until answer has used it.
    const ConfigRef cfg = liveConfig(ctrl);
    return answer(c, in, data, reads, cachedPdListRecord(cfg, false));
}

U32 pdListQuery(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    if (in.mbox.b[0] != KX_PD_QUERY_TYPE_ALL)
        return status::kFwInvalidParameter;
    const ConfigRef cfg = liveConfig(ctrl);
    return answer(c, in, data, reads, cachedPdListRecord(cfg, true));
}

U32 pdGetInfo(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    KX_PD_INFO info;
    if (!fillPdInfo(*liveConfig(ctrl), deviceIdOf(in), info))
        return status::kFwDeviceNotFound;
    return answer(c, in, data, reads, &info, sizeof(info));
}

U32 pdGetAllowedOps(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    const U16 id = deviceIdOf(in);
    KX_PD_ALLOWED_OPS ops;
    // An enclosure's id is a known device too, so it gets this zeroed word, with no operation
    // allowed. An id that is neither drive nor enclosure is an error.
    std::memset(&ops, 0, sizeof(ops));
    if (const CfgDrive* d = cfg.drive(id))
        ops = pdAllowedOps(*d);
    else if (!cfg.enclosure(id))
        return status::kFwDeviceNotFound;
    return answer(c, in, data, reads, &ops, sizeof(ops));
}

// Handlers receive their controller entry as const, so a change has to find it again in the host's
// document. An entry without an index compares as ~0ULL, which no 32-bit index equals.
Json* mutableController(Session& s, U32 index) {
    Json& ctrls = s.host.doc()["controllers"];
    for (Json& c : ctrls) {
        if (num(c, "index", ~0ULL) == index)
            return &c;
    }
    return nullptr;
}

// The list names the drives; the firmware writes back how many changed state.
U32 pdPowerStateSet(Session& s, Call& c, const Json&, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    const U8 target = in.mbox.b[0];
    if (target != KX_PD_POWER_STATE_ACTIVE && target != KX_PD_POWER_STATE_STOP)
        return status::kFwInvalidParameter;
    const size_t length = in.dataTransferLength;
    const size_t head = offsetof(KX_PD_DEVICEID_LIST, deviceId);
    if (!data || length < head)
        return status::kFwInvalidParameter;
    // The reply is built in this copy: the count field is overwritten below while the ids stay as
    // they were sent.
    std::vector<U8> list(data, data + length);
    U32 size = 0, count = 0;
    std::memcpy(&size, list.data() + offsetof(KX_PD_DEVICEID_LIST, size), sizeof(size));
    std::memcpy(&count, list.data() + offsetof(KX_PD_DEVICEID_LIST, count), sizeof(count));
    // The reply is size bytes long and comes out of a copy of length bytes, so size may not exceed
    // length, and the counted ids have to fit within size.
    if (size > length || kxPdDeviceIdListSize(count) > size)
        return status::kFwInvalidParameter;

    Json* ctrl = mutableController(s, c.param->ctrlId);
    const bool hasDrives = ctrl && ctrl->contains("drives") && (*ctrl)["drives"].is_array();
    const char* wanted = target == KX_PD_POWER_STATE_ACTIVE ? "active" : "stopped";
    U32 changed = 0;
    // Without a drive list the loop does not run, and the request succeeds with a count of 0. Ids
    // that match no drive are passed over.
    for (U32 i = 0; hasDrives && i < count; ++i) {
        U16 id = 0;
        std::memcpy(&id, list.data() + head + 2 * size_t(i), sizeof(id));
        for (Json& d : (*ctrl)["drives"]) {
            // A drive already in the wanted state is not counted, nor is an id repeated after its
            // drive was changed. Three ids with one drive already stopped give a count of 2.
            if (num(d, "deviceId", ~0ULL) != id || text(d, "powerState", "active") == wanted)
                continue;
            d["powerState"] = wanted;
            s.dirty = true;
            ++changed;
        }
    }
    std::memcpy(list.data() + offsetof(KX_PD_DEVICEID_LIST, count), &changed, sizeof(changed));
    return answer(c, in, data, reads, list.data(), size);
}

U32 ldGetList(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    KX_LD_LIST list;
    fillLdList(*liveConfig(ctrl), list);
    return answer(c, in, data, reads, &list, sizeof(list));
}

U32 ldListQuery(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    const U8 type = in.mbox.b[0];
    if (type != KX_LD_QUERY_TYPE_ALL && type != KX_LD_QUERY_TYPE_USED_TGT_IDS)
        return status::kFwInvalidParameter;
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    std::vector<U8> ids;
    for (const CfgVirtualDrive& vd : cfg.virtualDrives)
        ids.push_back(static_cast<U8>(vd.targetId));
    if (type == KX_LD_QUERY_TYPE_USED_TGT_IDS) {
        // Held ids that a virtual drive also uses are left out, so they do not appear twice:
        // drives 0 and 1 with held ids 1 and 5 give 0, 1, 5.
        for (U8 held : cfg.heldTargetIds) {
            if (!cfg.virtualDrive(held))
                ids.push_back(held);
        }
    }
    return answer(c, in, data, reads, targetIdListRecord(ids));
}

U32 ldGetInfo(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    KX_LD_INFO info;
    if (!fillLdInfo(*liveConfig(ctrl), in.mbox.b[0], info))
        return status::kFwDeviceNotFound;
    return answer(c, in, data, reads, &info, sizeof(info));
}

// Four bytes, or the eight of the extended form when asked for them.
U32 ldGetAllowedOps(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    // The transfer length is also used as the source length below, so a length other than these
    // two would not match the record.
    if (in.dataTransferLength != sizeof(KX_LD_ALLOWED_OPS) &&
        in.dataTransferLength != sizeof(KX_LD_ALLOWED_OPS_EXT))
        return status::kFwInvalidParameter;
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    const CfgVirtualDrive* vd = cfg.virtualDrive(in.mbox.b[0]);
    if (!vd)
        return status::kFwDeviceNotFound;
    const KX_LD_ALLOWED_OPS_EXT ops = ldAllowedOps(cfg, *vd);
    return answer(c, in, data, reads, &ops, in.dataTransferLength);
}

U32 cfgRead(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
            bool reads) {
    return answer(c, in, data, reads, configRecord(*liveConfig(ctrl), extendedArrays(s, ctrl)));
}

U32 enclGetList(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    // Mailbox byte 0 picks the form of the list; an unlisted value is refused as an invalid
    // parameter.
    switch (in.mbox.b[0]) {
        case kEnclListStandard: {
            KX_ENCL_LIST list;
            fillEnclList(*liveConfig(ctrl), list);
            return answer(c, in, data, reads, &list, sizeof(list));
        }
        case kEnclListExtended:
            return answer(c, in, data, reads, enclListExtRecord(*liveConfig(ctrl)));
        case kEnclListDevicePower:
            return drivePowerList(s, c, ctrl, in, data, reads);  // SimExpanders.cpp
    }
    return status::kFwInvalidParameter;
}

// The handlers have internal linkage and are reached through this table, so a new one needs its
// pair here.
DcmdRegistration registration{
    {KX_DCMD_PD_GET_LIST, pdGetList},
    {KX_DCMD_PD_LIST_QUERY, pdListQuery},
    {KX_DCMD_PD_GET_INFO, pdGetInfo},
    {KX_DCMD_PD_GET_ALLOWED_OPS, pdGetAllowedOps},
    {KX_DCMD_PD_POWER_STATE_SET, pdPowerStateSet},
    {KX_DCMD_LD_GET_LIST, ldGetList},
    {KX_DCMD_LD_LIST_QUERY, ldListQuery},
    {KX_DCMD_LD_GET_INFO, ldGetInfo},
    {KX_DCMD_LD_GET_ALLOWED_OPS, ldGetAllowedOps},
    {KX_DCMD_CFG_READ, cfgRead},
    {KX_DCMD_ENCL_GET_LIST, enclGetList},
};

}  // namespace

}  // namespace corbelixsim
