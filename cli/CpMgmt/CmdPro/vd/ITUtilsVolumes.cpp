// The integrated-RAID volume helpers: one library command record each,
// zeroed and then addressed; the status comes back unchanged.
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"

#include <cstdlib>
#include <cstring>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

static_assert(sizeof(KX_LD_INFO) == kItLdInfoBytes);
static_assert(sizeof(QJ_PD_IN_LD_T) == kItPdInLdBytes);
static_assert(sizeof(QJ_DRIVE_DISTRIBUTION_T) == kItDriveDistributionBytes);
static_assert(sizeof(KX_CONFIG_DATA) == kItConfigProbeBytes);

namespace {

constexpr U32 kOneByteDiskLimit = 254;

int sendVolumeCommand(int ctrlType, U32 ctrlId, U8 cmd, U8 targetId, U16 seqNum, void* data,
                      U32 size) {
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_LD_CMD_TYPE, cmd, ctrlId, data, size);
    param.ldRef.targetId = targetId;
    param.ldRef.seqNum = seqNum;
    return sendItLibCommand(ctrlType, param);
}

int sendSpareCommand(int ctrlType, U32 ctrlId, U8 cmd, U16 deviceId, U16 seqNum,
                     QJ_SPARE_STEP_T* step) {
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_PD_CMD_TYPE, cmd, ctrlId, step,
                                            step ? U32(sizeof(*step)) : 0);
    param.pdRef.deviceId = deviceId;
    param.pdRef.seqNum = seqNum;
    return sendItLibCommand(ctrlType, param);
}

}  // namespace

int getConfigDataInfo(int ctrlType, U32 ctrlId, KX_CONFIG_DATA* mfCfgData, U32 cfgSz) {
    DEBUG_LOG(INFO, "Entering ITUtils::getConfigDataInfo");
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CONFIG_CMD_TYPE, QJ_READ_CONFIG, ctrlId, mfCfgData, cfgSz);
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITUtils::getConfigDataInfo retCode=%d", status);
    return status;
}

int getLdInfo(int ctrlType, U32 ctrlId, U8 targetId, KX_LD_INFO* slLdInfo) {
    DEBUG_LOG(INFO, "Entering ITUtils::getLdInfo target=%u", unsigned(targetId));
    const int status =
        sendVolumeCommand(ctrlType, ctrlId, QJ_GET_LD_INFO, targetId, 0, slLdInfo, kItLdInfoBytes);
    DEBUG_LOG(INFO, "Exiting ITUtils::getLdInfo retCode=%d", status);
    return status;
}

int getPDsInLd(int ctrlType, U32 ctrlId, U8 targetId, QJ_PD_IN_LD_T* pdInld) {
    DEBUG_LOG(INFO, "Entering ITUtils::getPDsInLd target=%u", unsigned(targetId));
    const int status =
        sendVolumeCommand(ctrlType, ctrlId, QJ_GET_PD_IN_LD, targetId, 0, pdInld, kItPdInLdBytes);
    DEBUG_LOG(INFO, "Exiting ITUtils::getPDsInLd retCode=%d", status);
    return status;
}

U32 getLdPartitionInfo(int ctrlType, U32 ctrlId, QJ_PARTITION_INFO_T** dvcPartInfo, U32 osDrvNo,
                       U32 ldNumber) {
    DEBUG_LOG(INFO, "Entering ITUtils::getLdPartitionInfo disk=%u", osDrvNo);
    void* buffer = std::calloc(1, QJ_PARTITION_INFO_BUFFER_SIZE);
    if (dvcPartInfo)
        *dvcPartInfo = static_cast<QJ_PARTITION_INFO_T*>(buffer);
    // Without a buffer the request still goes out, bare, and the library
    // says so; nothing is kept that the caller could not release.
    if (!dvcPartInfo && buffer) {
        std::free(buffer);
        buffer = nullptr;
    }
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_GET_PARTITION_INFO, ctrlId,
                                            buffer, QJ_PARTITION_INFO_BUFFER_SIZE);
    if (osDrvNo <= kOneByteDiskLimit) {
        param.cmdParam_1b[0] = static_cast<U8>(osDrvNo);
        param.cmdParam_1b[1] = static_cast<U8>(ldNumber);
    } else {
        param.cmd = QJ_GET_PARTITION_INFO_EXT;
        param.cmdParam_2b[0] = static_cast<U16>(osDrvNo);
        param.cmdParam_2b[1] = static_cast<U16>(ldNumber);
    }
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITUtils::getLdPartitionInfo retCode=%d", status);
    return static_cast<U32>(status);
}

U32 getLdDistributionList(int ctrlType, U32 ctrlId, QJ_DRIVE_DISTRIBUTION_T* dvcDistribution,
                          bool forLD, U8 targetId) {
    DEBUG_LOG(INFO, "Entering ITUtils::getLdDistributionList forLD=%d", forLD ? 1 : 0);
    // The size of the whole map the library fills, not of its count alone.
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_LD_DISTRIBUTION, ctrlId,
                                            dvcDistribution, kItDriveDistributionBytes);
    if (forLD) {
        param.cmdParam_1b[0] = 1;
        param.cmdParam_1b[1] = targetId;
    }
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITUtils::getLdDistributionList retCode=%d", status);
    return static_cast<U32>(status);
}

U32 deleteLD(int ctrlType, U32 ctrlId, U8 targetID, U16 seqNum) {
    DEBUG_LOG(INFO, "Entering ITUtils::deleteLD target=%u", unsigned(targetID));
    const int status =
        sendVolumeCommand(ctrlType, ctrlId, QJ_DELETE_LD, targetID, seqNum, nullptr, 0);
    DEBUG_LOG(INFO, "Exiting ITUtils::deleteLD retCode=%d", status);
    return static_cast<U32>(status);
}

U32 startCCOnVD(int ctrlType, U32 ctrlId, U8 targetID, U16 seqNum) {
    DEBUG_LOG(INFO, "Entering ITUtils::startCCOnVD target=%u", unsigned(targetID));
    const int status = sendVolumeCommand(ctrlType, ctrlId, QJ_START_CHECK_CONSISTENCY, targetID,
                                         seqNum, nullptr, 0);
    DEBUG_LOG(INFO, "Exiting ITUtils::startCCOnVD retCode=%d", status);
    return static_cast<U32>(status);
}

U32 stopCCOnVD(int ctrlType, U32 ctrlId, U8 targetID, U16 seqNum) {
    DEBUG_LOG(INFO, "Entering ITUtils::stopCCOnVD target=%u", unsigned(targetID));
    const int status = sendVolumeCommand(ctrlType, ctrlId, QJ_CANCEL_CHECK_CONSISTENCY, targetID,
                                         seqNum, nullptr, 0);
    DEBUG_LOG(INFO, "Exiting ITUtils::stopCCOnVD retCode=%d", status);
    return static_cast<U32>(status);
}

U32 clearConfiguration(int ctrlType, U32 ctrlId) {
    DEBUG_LOG(INFO, "Entering ITUtils::clearConfiguration");
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CONFIG_CMD_TYPE, QJ_CLEAR_CONFIG, ctrlId, nullptr, 0);
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITUtils::clearConfiguration retCode=%d", status);
    return static_cast<U32>(status);
}

U32 makeHotspare(int ctrlType, U32 ctrlId, U16 DevId, U16 seqNum, QJ_SPARE_STEP_T* step) {
    DEBUG_LOG(INFO, "Entering ITUtils::makeHotspare devid=%u", unsigned(DevId));
    const int status = sendSpareCommand(ctrlType, ctrlId, QJ_MAKE_GLOBAL_HOTSPARE, DevId, seqNum, step);
    DEBUG_LOG(INFO, "Exiting ITUtils::makeHotspare retCode=%d", status);
    return static_cast<U32>(status);
}

U32 removeHotspare(int ctrlType, U32 ctrlId, U16 DevId, U16 seqNum, QJ_SPARE_STEP_T* step) {
    DEBUG_LOG(INFO, "Entering ITUtils::removeHotspare devid=%u", unsigned(DevId));
    const int status = sendSpareCommand(ctrlType, ctrlId, QJ_REMOVE_HOTSPARE, DevId, seqNum, step);
    DEBUG_LOG(INFO, "Exiting ITUtils::removeHotspare retCode=%d", status);
    return static_cast<U32>(status);
}

int GetUserDataBlockSizeOfPdInLD(int ctrlType, U32 ctrlId, int targetID) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetUserDataBlockSizeOfPdInLD");
    QJ_PD_IN_LD_T drives;
    std::memset(&drives, 0, sizeof(drives));
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    if (getPDsInLd(ctrlType, ctrlId, static_cast<U8>(targetID), &drives) != 0) {
        DEBUG_LOG(INFO, "Exiting ITUtils::GetUserDataBlockSizeOfPdInLD: no drive list");
        return 0;
    }
    // An empty list names no drive to ask; the record stays zero.
    if (drives.count > 0)
        getPdInfo(ctrlType, ctrlId, drives.deviceId[0], &pd, false);
    const int blockSize = pd.userDataBlockSize != 0 ? pd.userDataBlockSize : 512;
    DEBUG_LOG(INFO, "Exiting ITUtils::GetUserDataBlockSizeOfPdInLD blockSize=%d", blockSize);
    return blockSize;
}
