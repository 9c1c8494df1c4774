// The integrated-RAID library's device commands over the executors it shares
// with the HBA library. What differs is the policy: a RAID member (or hot
// spare) is reached only through RAID SCSI IO, a SCSI status alone never
// asks for a retry, a device the adapter no longer answers for is an adapter
// refusal (0x4043), and every command, INQUIRY too, gets the library's SCSI
// retry count.
#include "irlib/src/IrPassThru.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrRaidAction.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjir {

namespace {

constexpr U8 kNoPhysDisk = 0xFF;
constexpr U16 kQuestionTimeout = 10;
// Firmware statuses the drive firmware-update mode's refusals become.
constexpr U32 kOxuInvalidParameter = 3, kOxuWrongState = 50, kOxuAppInUse = 7;
constexpr U8 kDefaultUpdateTime = 10;
constexpr U8 kIoMissingDelay = 25;

U32 retryLimit(U8) { return IrScsiRetryCount(); }

const qjcore::QJScsiPolicy& scsiPolicy() {
    static const qjcore::QJScsiPolicy policy{IrLevelLog, retryLimit, false, false, false, false};
    return policy;
}

void hexDump(const char* title, const void* data, U32 length) { DebugHexDump(title, data, length); }

const qjcore::QJPassThruHooks& passThruHooks() {
    static const qjcore::QJPassThruHooks hooks{IrLevelLog, hexDump,
                                                 qjcore::QJMapDriveHandle<mapBusTargetToDevHandle>};
    return hooks;
}

// One data-in question: the caller's `length` bytes cleared, and on success
// filled with what arrived (at most `length`).
U32 question(const DEVICE_SELECTION* sel, const U8* cdb, U8 cdbLength, U32 transfer, U8* buffer, U32 length,
             U8 isRaidMember) {
    return qjcore::QJScsiDataIn(sel->targetId, 0, cdb, cdbLength, transfer, kQuestionTimeout, buffer, length, nullptr,
                                nullptr, nullptr, nullptr,
                                [&](QJ_SCSI_PASSTHRU_T* h) { return FireScsiCmd(sel, h, isRaidMember); });
}

U32 readCapacity10(const DEVICE_SELECTION* sel, U8* answer, U8 isRaidMember) {
    const U8 cdb[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return question(sel, cdb, sizeof cdb, 8, answer, 8, isRaidMember);
}

U32 readCapacity16(const DEVICE_SELECTION* sel, U8* answer, U8 isRaidMember) {
    const U8 cdb[16] = {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0};
    return question(sel, cdb, sizeof cdb, 32, answer, 32, isRaidMember);
}

// The cached drive of a record's device id: 0, 0x800A (logged as `fn`'s)
// for an unknown controller, or 0x820C.
U32 cachedDrive(U32 ctrlId, U16 deviceId, const char* fn, QJ_IR_PD_INFO_T* entry) {
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog("%s: pCtrl is NULL, ctrlId %d\n", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    return GetPdInfoByDeviceId(ctrlId, deviceId, entry) ? 0 : U32(QJ_STATUS_DEVICE_NOT_FOUND);
}

}  // namespace

U32 IrLevelLog(U32, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const U32 rc = qjcore::CQJDebug_VLog(&gQJDebugIR, qjcore::QJ_DBG_DETAIL, format, args);
    va_end(args);
    return rc;
}

U32 FireScsiCmd(const DEVICE_SELECTION* sel, QJ_SCSI_PASSTHRU_T* scsi, U8 isRaidMember) {
    qjcore::QJScsiAddress to;
    if (isRaidMember && sel->physDiskNumOrLun != kNoPhysDisk) {
        to.raidMember = true;
        to.physDiskNum = sel->physDiskNumOrLun;
        to.devHandle = sel->devHandle != 0 ? sel->devHandle : sel->targetId;
        scsi->targetId = sel->physDiskNumOrLun;
    } else {
        to.devHandle = sel->targetId;
    }
    return qjcore::QJFireScsiCmd(IrChannel(), scsiPolicy(), sel->ctrlId, to, scsi);
}

U32 FireSATACmd(U32 ctrlId, QJ_STP_PASSTHRU_T* stp, U16 targetId) {
    return qjcore::QJFireSATACmd(IrChannel(), passThruHooks(), ctrlId, stp, targetId);
}

U32 FireSMPCmd(U32 ctrlId, void* record) {
    return qjcore::QJFireSMPCmd(IrChannel(), passThruHooks(), ctrlId, record, false);
}

// Apart from the HBA library's: members asked by RAID SCSI IO; 0x84 does not stand for page 0.
U32 FireSCSIInquiry(const DEVICE_SELECTION* sel, U16 length, U8* buffer, U8 page, bool evpd) {
    const auto cdb = qjcore::QJInquiryCdb(evpd || page != 0, page, length);
    return question(sel, cdb.data(), 6, length, buffer, length, sel->physDiskNumOrLun != kNoPhysDisk);
}

// Apart from the HBA library's: (10) first, (16) only past 32 bits; the last block's address.
U32 FireReadCapacity(const DEVICE_SELECTION* sel, U64* size, U8 isRaidMember) {
    *size = 0;
    U8 answer[32];
    U32 rval = readCapacity10(sel, answer, isRaidMember);
    if (rval != 0)
        return rval;
    const U32 last = qjcore::GetBigEndian<U32>(answer);
    if (last != 0xFFFFFFFF) {
        *size = last;
        return 0;
    }
    rval = readCapacity16(sel, answer, isRaidMember);
    if (rval == 0)
        *size = qjcore::GetBigEndian<U64>(answer);
    return rval;
}

U32 GetBlockSize(const DEVICE_SELECTION* sel, U16* blockLength) {
    *blockLength = 0;
    U8 answer[8];
    const U32 rval = readCapacity10(sel, answer, sel->physDiskNumOrLun != kNoPhysDisk);
    if (rval == 0)
        *blockLength = static_cast<U16>(qjcore::GetBigEndian<U32>(answer, 4));
    return rval;
}

U32 GetEmulatedBlockSize(const DEVICE_SELECTION* sel, U8* lbpbe) {
    *lbpbe = 0;
    U8 answer[32];
    const U32 rval = readCapacity16(sel, answer, sel->physDiskNumOrLun != kNoPhysDisk);
    if (rval == 0)
        *lbpbe = answer[13] & 0x0F;
    return rval;
}

U32 SendSCSIPassthru(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = qjcore::QJCheckPassThruRecord<QJ_SCSI_PASSTHRU_T>(
            p, QJ_SCSI_PASSTHRU_HEAD_SIZE, [](const QJ_SCSI_PASSTHRU_T& r) { return U64(r.dataSize); }))
        return rc;
    auto* scsi = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
    QJ_IR_PD_INFO_T entry{};
    if (const U32 rc = cachedDrive(p->ctrlId, scsi->targetId, "SendSCSIPassthru", &entry))
        return rc;
    scsi->targetId = entry.targetId;
    const DEVICE_SELECTION sel = qjcore::QJSelect(p->ctrlId, entry.targetId, entry.devHandle, entry.physDiskNum);
    return FireScsiCmd(&sel, scsi, entry.physDiskNum != kNoPhysDisk);
}

U32 SendSMPPassthru(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = qjcore::QJCheckPassThruRecord<QJ_SMP_PASSTHRU_EXT_T>(
            p, QJ_SMP_PASSTHRU_EXT_HEAD_SIZE,
            [](const QJ_SMP_PASSTHRU_EXT_T& r) { return U64(r.responseLen) + r.requestLen; }))
        return rc;
    return FireSMPCmd(p->ctrlId, p->pData);
}

U32 SendSTPPassthru(QJ_LIB_CMD_PARAM_T* p) {
    // The whole 40-byte head is read and written, so a smaller record is
    // refused, as are lengths inside it that reach past the caller's room.
    if (const U32 rc = qjcore::QJCheckPassThruRecord<QJ_STP_PASSTHRU_T>(
            p, QJ_STP_PASSTHRU_HEAD_SIZE,
            [](const QJ_STP_PASSTHRU_T& r) { return U64(r.fisResponseLen) + r.dataLen; }))
        return rc;
    auto* stp = static_cast<QJ_STP_PASSTHRU_T*>(p->pData);
    QJ_IR_PD_INFO_T entry{};
    if (const U32 rc = cachedDrive(p->ctrlId, stp->targetId, "SendSTPPassthru", &entry))
        return rc;
    stp->targetId = static_cast<U8>(entry.targetId);
    return FireSATACmd(p->ctrlId, stp, entry.targetId);
}

namespace {
// A member is put in firmware-update mode for the update time; the mode's
// refusals become the firmware statuses the download reports.
U32 fwPrepareMember(U32 ctrlId, U8 physDiskNum, U8 updateTime) {
    const U32 rval = SendRaidAction(ctrlId, KX_MPI2_RAID_ACTION_DEVICE_FW_UPDATE_MODE, 0, physDiskNum,
                                    1u | U32(updateTime) << 8);
    DebugLog("PrepareForPDFirmwareDownload: rval from RaidActionRequest : %d\n", rval);
    const U32 ioc = rval & ~qjcore::QJ_IOC_STATUS_BASE;
    return ioc == 0x0007 ? kOxuInvalidParameter : ioc == 0x0008 ? kOxuWrongState : ioc == 0x0002 ? kOxuAppInUse : rval;
}
U32 fwPrepareLookup(U32 ctrlId, U16 deviceId, const char* fn, U8* physDiskNum) {
    QJ_IR_PD_INFO_T entry{};
    const U32 rc = cachedDrive(ctrlId, deviceId, fn, &entry);
    *physDiskNum = entry.physDiskNum;
    return rc;
}
}  // namespace

U32 PrepareForPDFirmwareDownload(QJ_LIB_CMD_PARAM_T* p) {
    static const qjcore::QJFwPrepareRules rules{IrLevelLog, fwPrepareLookup, nullptr, nullptr,
                                                 "%s: GetSasIOUnitPage1 failed rval %d\n",
                                                 "%s: SetIOUnitPage1 failed rval %d\n", nullptr, true,
                                                 kDefaultUpdateTime, false, kIoMissingDelay, 0, fwPrepareMember};
    return qjcore::QJPrepareForPdFirmwareDownload(rules, p);
}

}  // namespace qjir
