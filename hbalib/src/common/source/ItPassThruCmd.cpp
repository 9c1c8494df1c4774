// The pass-through commands of the library interface: each checks the
// caller's record, finds the drive in the controller's device cache and hands
// the record to its executor.
#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// The common checks of the looked-up kinds: 0 with the drive's target id,
// or the failing status.
U32 checkRecord(U32 ctrlId, const char* fn, U16 deviceId, U16* targetId) {
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: Error: Invalid ctrlId 0x%x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    QJ_IT_PD_INFO_T entry{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &entry))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    *targetId = entry.targetId;
    return 0;
}

}  // namespace

U32 SendSCSIPassthru(QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "SendSCSIPassthru";
    if (const U32 rc = qjcore::QJCheckPassThruRecord<QJ_SCSI_PASSTHRU_T>(
            p, QJ_SCSI_PASSTHRU_HEAD_SIZE, [](const QJ_SCSI_PASSTHRU_T& r) { return U64(r.dataSize); }))
        return rc;
    auto* scsi = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
    U16 targetId = 0;
    const U32 rval = checkRecord(p->ctrlId, fn, scsi->targetId, &targetId);
    if (rval != 0)
        return rval;
    scsi->targetId = targetId;
    return FireScsiCmd(p->ctrlId, scsi);
}

U32 SendSTPPassthru(QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "SendSTPPassthru";
    if (const U32 rc = qjcore::QJCheckPassThruRecord<QJ_STP_PASSTHRU_T>(
            p, QJ_STP_PASSTHRU_HEAD_SIZE,
            [](const QJ_STP_PASSTHRU_T& r) { return U64(r.fisResponseLen) + r.dataLen; }))
        return rc;
    auto* stp = static_cast<QJ_STP_PASSTHRU_T*>(p->pData);
    U16 targetId = 0;
    const U32 rval = checkRecord(p->ctrlId, fn, stp->targetId, &targetId);
    if (rval != 0)
        return rval;
    // The record has room for the low byte only; the request is addressed
    // by the whole target id so that a handle above 255 reaches its drive.
    stp->targetId = static_cast<U8>(targetId);
    return FireSATACmd(p->ctrlId, stp, targetId);
}

U32 SendNVMEEncapPassthru(QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "SendNVMEEncapPassthru";
    if (const U32 rc = qjcore::QJCheckPassThruRecord<QJ_NVME_ENCAPSULATION_T>(
            p, QJ_NVME_ENCAPSULATION_HEAD_SIZE, [](const QJ_NVME_ENCAPSULATION_T& r) { return U64(r.dataSize); }))
        return rc;
    auto* nvme = static_cast<QJ_NVME_ENCAPSULATION_T*>(p->pData);
    U16 targetId = 0;
    const U32 rval = checkRecord(p->ctrlId, fn, nvme->targetId, &targetId);
    if (rval != 0)
        return rval;
    nvme->targetId = targetId;
    return FireNVMECmd(p->ctrlId, nvme);
}

U32 SendSMPPassthru(QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "SendSMPPassthru";
    const bool extended = p->cmd == QJ_SMP_PASSTHRU_EXT;
    if (p->dataSize < QJ_SMP_PASSTHRU_EXT_HEAD_SIZE) {
        if (extended)
            DebugLog(8, "%s: Error: Invalid dataSize 0x%x", fn, p->dataSize);
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    if (p->pData == nullptr) {
        if (extended)
            DebugLog(8, "%s: Error: pData is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    const auto* smp = static_cast<const QJ_SMP_PASSTHRU_EXT_T*>(p->pData);
    if (!qjcore::QJRecordFits(p, QJ_SMP_PASSTHRU_EXT_HEAD_SIZE, smp->responseLen, smp->requestLen))
        return QJ_STATUS_INVALID_DATA_SIZE;
    return FireSMPCmd(p->ctrlId, p->pData, extended);
}

U32 PrepareForPDFirmwareDownload(QJ_LIB_CMD_PARAM_T* p) {
    static const qjcore::QJFwPrepareRules rules{
        DebugLog,
        [](U32 ctrlId, U16 deviceId, const char* fn, U8*) {
            U16 targetId = 0;
            return checkRecord(ctrlId, fn, deviceId, &targetId);
        },
        "%s: Error: pData is NULL", "%s: [pIOUnitPage1] Memory alloc failed", "%s: GetSasIOUnitPage1 failed rval 0x%x",
        "%s: SetIOUnitPage1 failed rval 0x%x", "%s: ReportDeviceMissingDelay 0x%x IODeviceMissingDelay 0x%x",
        false, 0, true, 0, 0x8000, nullptr};
    return qjcore::QJPrepareForPdFirmwareDownload(rules, p);
}

}  // namespace qjit
