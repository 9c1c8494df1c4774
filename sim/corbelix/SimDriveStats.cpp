// The controller's statistics of its drives: the per-drive and per-slot link
// error counters (KX_DCMD_PD_ERROR_STATS) and the drive performance
// monitoring records (KX_DCMD_DPM_GET_DATA).
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimDrive.h"

namespace corbelixsim {

namespace {

constexpr U8 kByDrive = 1, kBySlot = 2;

Configuration configOf(const Json& ctrl) {
    return deriveConfiguration(ctrl, "controller " + std::to_string(num(ctrl, "index")));
}

Json* liveDriveDoc(Session& s, const Json& ctrl, U16 deviceId) {
    for (Json& d : controllerDoc(s, ctrl)["drives"]) {
        if (num(d, "deviceId", ~0ULL) == deviceId)
            return &d;
    }
    return nullptr;
}

constexpr U16 kDirect = 0xFFFF;

// Whether the drive sits in a slot of the enclosure (kDirect: attached
// without one).
bool inSlotsOf(const Configuration& cfg, const CfgDrive& d, U16 enclosureId) {
    if (d.enclosure == kNone)
        return enclosureId == kDirect;
    return cfg.enclosures[size_t(d.enclosure)].deviceId == enclosureId;
}

bool zeroFrom(const QJ_DCMD_INPUT_T& in, size_t first) {
    for (size_t i = first; i < sizeof(in.mbox.b); ++i)
        if (in.mbox.b[i] != 0)
            return false;
    return true;
}

U32 errorStats(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    const bool reset = in.mbox.b[0] == 1;
    const U8 by = in.mbox.b[1];
    const U16 which = static_cast<U16>(in.mbox.b[2] | in.mbox.b[3] << 8);
    const U16 enclosureId = static_cast<U16>(in.mbox.b[4] | in.mbox.b[5] << 8);
    if (in.mbox.b[0] > 1 || (by != kByDrive && by != kBySlot) ||
        !zeroFrom(in, by == kByDrive ? 4 : 6))
        return status::kFwInvalidParameter;
    if (!reset && in.dataTransferLength < sizeof(KX_PD_ERROR_STATS))
        return status::kFwInvalidParameter;
    const Configuration cfg = configOf(ctrl);
    // The drive (or the drive in the slot) the request names.
    const CfgDrive* named = nullptr;
    if (by == kByDrive) {
        named = cfg.drive(which);
        if (!named)
            return status::kFwDeviceNotFound;
    } else {
        // Enclosure 0xFFFF names the controller's own slots, those of the
        // drives attached without an enclosure.
        const CfgEnclosure* e = enclosureId == kDirect ? nullptr : cfg.enclosure(enclosureId);
        if (enclosureId != kDirect && (!e || which >= e->slots))
            return status::kFwDeviceNotFound;
        if (which >= KX_PD_ERROR_COUNTERS)
            return status::kFwDeviceNotFound;
        for (const CfgDrive& d : cfg.drives)
            if (inSlotsOf(cfg, d, enclosureId) && d.slot == which)
                named = &d;
    }
    const char* key = by == kByDrive ? "linkErrors" : "slotErrors";
    if (reset) {
        if (named) {
            Json* doc = liveDriveDoc(s, ctrl, named->deviceId);
            if (doc && !member(*doc, key).is_null()) {
                doc->erase(key);
                s.dirty = true;
            }
        }
        return status::kOk;
    }
    KX_PD_ERROR_STATS stats;
    std::memset(&stats, 0, sizeof(stats));
    stats.size = sizeof(stats);
    if (by == kByDrive) {
        for (const CfgDrive& d : cfg.drives)
            if (d.deviceId < KX_PD_ERROR_COUNTERS)
                stats.errorCounter[d.deviceId] = static_cast<U16>(num(*d.doc, key));
    } else {
        for (const CfgDrive& d : cfg.drives)
            if (inSlotsOf(cfg, d, enclosureId))
                stats.errorCounter[d.slot] = static_cast<U16>(num(*d.doc, key));
    }
    return answer(c, in, data, reads, &stats, sizeof(stats));
}

U32 dpmData(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
            bool reads) {
    const U16 deviceId = static_cast<U16>(in.mbox.w[0] & 0xFFFF);
    const U16 seqNum = static_cast<U16>(in.mbox.w[0] >> 16);
    const U32 type = in.mbox.w[1];
    if (in.mbox.b[8] != 1 || !zeroFrom(in, 9))
        return status::kFwInvalidParameter;
    KX_PD_INFO info;
    Json* doc = liveDrive(s, ctrl, deviceId, info);
    if (!doc)
        return status::kFwDeviceNotFound;
    if (info.ref.seqNum != seqNum)
        return OXU_STAT_INVALID_SEQUENCE_NUMBER;
    DriveContext d{s, *doc, info};
    const U64 hours = drivePowerOnHours(d);
    const U32 len = in.dataTransferLength;
    const bool ssd = info.mediaType == KX_PD_MEDIA_TYPE_SSD;
    switch (type) {
        case KX_DPM_DATA_TYPE_SUMMARY: {
            if (len < sizeof(KX_DPM_SUMMARY_EXT))
                return status::kFwInvalidParameter;
            KX_DPM_SUMMARY_EXT sum;
            std::memset(&sum, 0, sizeof(sum));
            sum.runAvg.iopsRead = ssd ? 5200 : 140;
            sum.runAvg.iopsWrite = ssd ? 2100 : 60;
            sum.runAvg.iops = sum.runAvg.iopsRead + sum.runAvg.iopsWrite;
            sum.runAvg.kBpsRead = sum.runAvg.iopsRead * 64;
            sum.runAvg.kBpsWrite = sum.runAvg.iopsWrite * 64;
            sum.runAvg.kBps = sum.runAvg.kBpsRead + sum.runAvg.kBpsWrite;
            sum.runAvg.tRespRead = ssd ? 180 : 6200;
            sum.runAvg.tRespWrite = ssd ? 240 : 7400;
            sum.runAvg.tResp = (sum.runAvg.tRespRead + sum.runAvg.tRespWrite) / 2;
            sum.runAvg.posted = ssd ? 12 : 3;
            sum.totals.numRead = hours * 3600 * (ssd ? 900 : 40);
            sum.totals.numWrite = hours * 3600 * (ssd ? 400 : 20);
            sum.totals.numWriteFua = sum.totals.numWrite / 50;
            sum.totals.numFlush = hours * 60;
            sum.totals.sectorsRead = sum.totals.numRead * 128;
            sum.totals.sectorsWritten = sum.totals.numWrite * 128;
            sum.totals.sectorsWrittenFua = sum.totals.numWriteFua * 128;
            return answer(c, in, data, reads, &sum, sizeof(sum));
        }
        case KX_DPM_DATA_TYPE_HISTOGRAM: {
            if (len < KX_DPM_HISTOGRAM_BINS * sizeof(U64))
                return status::kFwInvalidParameter;
            U64 bins[KX_DPM_HISTOGRAM_BINS] = {};
            // Most commands end within a few bins; a thin tail runs long.
            const size_t peak = ssd ? 3 : 18;
            for (size_t i = 0; i < KX_DPM_HISTOGRAM_BINS; ++i) {
                const size_t dist = i > peak ? i - peak : peak - i;
                bins[i] = dist > 40 ? 0 : (hours * 1000) >> dist;
            }
            return answer(c, in, data, reads, bins, sizeof(bins));
        }
        case KX_DPM_DATA_TYPE_LONGCMDS: {
            if (len < sizeof(KX_DPM_DATA_EX_EXT) || len % sizeof(KX_DPM_DATA_EX_EXT) != 0)
                return status::kFwInvalidParameter;
            // The slowest commands seen: none beyond the drive's media errors.
            std::vector<KX_DPM_DATA_EX_EXT> cmds(len / sizeof(KX_DPM_DATA_EX_EXT));
            std::memset(cmds.data(), 0, len);
            for (size_t i = 0; i < cmds.size() && i < info.mediaErrCount; ++i) {
                KX_DPM_DATA_EX_EXT& r = cmds[i];
                r.size = sizeof(r);
                r.baseInfo.size = sizeof(r.baseInfo);
                r.baseInfo.status = 0x02;
                r.baseInfo.opCode = 0x28;
                r.baseInfo.dataLen = 65536;
                r.baseInfo.tStart = 1000000ULL * (i + 1);
                r.baseInfo.tEnd = r.baseInfo.tStart + 2500000;
                r.cmdBytes[0] = 0x28;
            }
            return answer(c, in, data, reads, cmds.data(), len);
        }
    }
    return status::kFwInvalidParameter;
}

const DcmdRegistration kRegistration{
    {KX_DCMD_PD_ERROR_STATS, errorStats},
    {KX_DCMD_DPM_GET_DATA, dpmData},
};

}  // namespace

}  // namespace corbelixsim
