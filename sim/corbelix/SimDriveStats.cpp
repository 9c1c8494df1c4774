// The controller's statistics of its drives: the per-drive and per-slot link
// error counters (KX_DCMD_PD_ERROR_STATS). The drive performance monitoring
// records are in SimDpm.cpp.
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimDrive.h"

namespace corbelixsim {

namespace {

// Serves the error counters that each drive's document holds, counted either by drive or by slot.
// errorStats decodes the mailbox, checks it, and looks up the named drive in the configuration
// that liveConfig derives. A read then fills a zeroed table, while a reset erases the named
// drive's counter through liveDriveDoc. The erase goes to the session's document, not to the
// derived configuration, and marks the session dirty.
constexpr U8 kByDrive = 1, kBySlot = 2;

Json* liveDriveDoc(Session& s, const Json& ctrl, U16 deviceId) {
    for (Json& d : controllerDoc(s, ctrl)["drives"]) {
        // The fallback ~0ULL is wider than any U16, so a drive without a deviceId matches no
        // request, not even 0xFFFF.
        if (num(d, "deviceId", ~0ULL) == deviceId)
            return &d;
    }
    return nullptr;
}

constexpr U16 kDirect = 0xFFFF;

// Whether the drive sits in a slot of the enclosure (kDirect: attached
// without one).
bool inSlotsOf(const Configuration& cfg, const CfgDrive& d, U16 enclosureId) {
    // kNone has to be handled first, because the next line uses d.enclosure as an index.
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
    // The low byte comes first: bytes 0x12, 0x01 give 0x0112, or 274.
    const U16 which = static_cast<U16>(in.mbox.b[2] | in.mbox.b[3] << 8);
    const U16 enclosureId = static_cast<U16>(in.mbox.b[4] | in.mbox.b[5] << 8);
    // A request by drive uses bytes 0 to 3 and one by slot bytes 0 to 5; whatever follows must be
    // zero.
    if (in.mbox.b[0] > 1 || (by != kByDrive && by != kBySlot) ||
        !zeroFrom(in, by == kByDrive ? 4 : 6))
        return status::kFwInvalidParameter;
    // A reset returns no data, so the length matters to reads alone.
    if (!reset && in.dataTransferLength < sizeof(KX_PD_ERROR_STATS))
        return status::kFwInvalidParameter;
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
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
        // The slot later indexes errorCounter, so it must also fit the table when no enclosure
        // gives a slot count.
        if (which >= KX_PD_ERROR_COUNTERS)
            return status::kFwDeviceNotFound;
        for (const CfgDrive& d : cfg.drives)
            if (inSlotsOf(cfg, d, enclosureId) && d.slot == which)
                named = &d;
    }
    const char* key = by == kByDrive ? "linkErrors" : "slotErrors";
    if (reset) {
        // Resetting an empty slot, or a drive with no stored counter, succeeds without marking the
        // session dirty.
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
    // The named drive was needed for validation only; the reply covers every drive whose id fits
    // the table.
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

const DcmdRegistration kRegistration{
    {KX_DCMD_PD_ERROR_STATS, errorStats},
};

}  // namespace

}  // namespace corbelixsim
