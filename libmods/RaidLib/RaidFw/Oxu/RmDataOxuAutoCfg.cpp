// The commit of an automatic configuration: a record of new arrays and
// virtual drives that the caller built, handed over with its buffer.
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuDcmd.h"

// The buffer is the caller's allocation (new[]) and is released here whatever
// the outcome. A record whose size does not even cover its header is not sent.
int RmDataOxu::commitAutoConfig(U8* cfgPtr) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::commitAutoConfig");
    if (!cfgPtr) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::commitAutoConfig retCode = -1 (no record)");
        return -1;
    }
    KX_CONFIG_DATA* record = reinterpret_cast<KX_CONFIG_DATA*>(cfgPtr);
    int status = -1;
    if (record->size >= KX_CONFIG_HEADER_SIZE) {
        DEBUG_LOG(EVERYTHING, "RmDataOxu::commitAutoConfig size=%u arrays=%u lds=%u", record->size,
                  record->arrayCount, record->logDrvCount);
        status = rmdataoxu::sendDcmd(controllerPtr_, KX_DCMD_CFG_ADD, rmdataoxu::mailbox(), record,
                                     record->size, record->size);
    }
    delete[] cfgPtr;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::commitAutoConfig retCode = %d", status);
    return status;
}
