// Snapshots of virtual drives: making a point-in-time copy and reading one
// view. Both records go between the caller and the firmware as they are.
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapshot.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuDcmd.h"

// The caller builds mailbox word 0; a length of 0 is the request's own.
int RmDataOxu::takeSnapshot(int mbox, KX_LD_SNAPSHOT_PIT_VIEW_PARAMS* params, U32 Length) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::takeSnapshot");
    if (!params) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::takeSnapshot retCode = -1 (no record)");
        return -1;
    }
    DCMD_MBOX box = rmdataoxu::mailbox();
    box.w[0] = static_cast<U32>(mbox);
    DEBUG_LOG(EVERYTHING, "RmDataOxu::takeSnapshot mbox=0x%08X length=%u", box.w[0], Length);
    const int status =
        rmdataoxu::sendDcmd(controllerPtr_, KX_DCMD_LD_SNAPSHOT_PIT_CREATE, box, params, Length,
                            Length ? Length : static_cast<U32>(sizeof(*params)));
    DEBUG_LOG(INFO, "Exiting RmDataOxu::takeSnapshot retCode = %d", status);
    return status;
}

int RmDataOxu::getViewInfo(U8 targetId, KX_LD_VIEW_INFO* info) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getViewInfo");
    if (!info) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::getViewInfo retCode = -1 (no record)");
        return -1;
    }
    std::memset(info, 0, sizeof(*info));
    DEBUG_LOG(EVERYTHING, "RmDataOxu::getViewInfo targetId=%u", targetId);
    const int status = rmdataoxu::sendDcmd(controllerPtr_, KX_DCMD_LD_SNAPSHOT_VIEW_GET_INFO,
                                           rmdataoxu::mailbox(targetId), info, 0, sizeof(*info));
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getViewInfo retCode = %d", status);
    return status;
}
