// The firmware's bad-block management log of its virtual drives: the entries
// it corrected and those that remain, for one drive or for every drive at
// once. A drive keeps its counts in its own entry ("badBlocks", the
// uncorrected entries of its table, and "correctedBadBlocks"); clearing the
// table empties both (SimVdMaintenance.cpp). A controller without bad-block
// management answers the log requests as commands it has not enabled.
#include <cstring>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdBbm.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

KX_LD_BBM_LOG logOf(const CfgVirtualDrive& vd) {
    KX_LD_BBM_LOG log;
    std::memset(&log, 0, sizeof(log));
    log.numUnCorrected = vd.badBlocks;
    if (vd.doc)
        log.numCorrected = num(*vd.doc, "correctedBadBlocks");
    return log;
}

bool bbmEnabled(const Session& s, const Json& ctrl) {
    return identity(s, ctrl).ldOperations.ldbbm != 0;
}

// Mailbox word 0 names the drive; the other words are zero.
U32 ldBbmLogGet(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    if (!bbmEnabled(s, ctrl))
        return status::kFwInvalidCmd;
    if (in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    VdTarget t;
    const U32 status = findVdTarget(s, ctrl, in, t);
    if (status != status::kOk)
        return status;
    const KX_LD_BBM_LOG log = logOf(*t.vd);
    if (reads)
        c.deliver(data, in.dataTransferLength, &log, sizeof(log));
    return status::kOk;
}

// One entry per configured drive, at its target id; the mailbox is zero but
// for byte 0, which the request's record forces to 1 (judged with the opcode).
U32 ldBbmLogListGet(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    if (!bbmEnabled(s, ctrl))
        return status::kFwInvalidCmd;
    if ((in.mbox.w[0] & 0xFFFFFF00u) != 0 || in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    std::vector<U8> out(sizeof(KX_LD_BBM_LOG_LIST), 0);
    U32 count = 0;
    for (const CfgVirtualDrive& vd : cfg.virtualDrives) {
        if (vd.targetId >= KX_LD_BBM_LOG_LIST_ENTRIES)
            continue;
        const KX_LD_BBM_LOG log = logOf(vd);
        std::memcpy(out.data() + offsetof(KX_LD_BBM_LOG_LIST, bbmLog) +
                        vd.targetId * sizeof(KX_LD_BBM_LOG),
                    &log, sizeof(log));
        ++count;
    }
    std::memcpy(out.data() + offsetof(KX_LD_BBM_LOG_LIST, count), &count, sizeof(count));
    if (reads)
        c.deliver(data, in.dataTransferLength, out.data(), out.size());
    return status::kOk;
}

DcmdRegistration registration{
    {KX_DCMD_LD_BBM_LOG_GET, ldBbmLogGet},
    {KX_LD_BBM_LOG_LIST_GET, ldBbmLogListGet},
};

}  // namespace

}  // namespace corbelixsim
