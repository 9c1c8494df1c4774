// The pass-through executors: one MPI request per record, every buffer
// allocated for the one command and freed on every path.
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/common/source/ItPassThru.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

constexpr U16 kNoReplySentinel = 0x7FFF;
constexpr U32 kIocFailed = 0x4000;

// Offsets inside the MPI messages used here (published MPI 2.6 layouts).
namespace nvme {
constexpr U32 kDevHandle = 0x00, kFunction = 0x03, kCmdLength = 0x04, kFlags = 0x1A,
              kDataLength = 0x1C, kCommand = 0x20;
}  // namespace nvme

// Sends with the driver's no-reply sentinel: 0x8017 (logged) when the reply
// still holds it, else the transport's status.
U32 send(QJ_MPI_IOCTL_T* mpi, const char* fn) {
    const U32 rval = qjcore::SendMpiIoctlChecked(ItChannel(), mpi);
    if (rval == QJ_STATUS_OS_CMD_FAILED && qjcore::QJReplyIocStatus(mpi->pReplyFrame) == kNoReplySentinel)
        DebugLog(8, "%s: Exit rval = 0x%x", fn, rval);
    return rval;
}

U16 iocStatusOf(const QJ_MPI_IOCTL_T& mpi) {
    return qjcore::QJReplyIocStatus(mpi.pReplyFrame) & KX_MPI2_IOCSTATUS_MASK;
}

void hexDump(const char* title, const void* data, U32 length) { DebugHexDump(16, title, data, length); }

const qjcore::QJPassThruHooks& passThruHooks() {
    static const qjcore::QJPassThruHooks hooks{DebugLog, hexDump,
                                                 qjcore::QJMapDriveHandle<mapBusTargetToDevHandle>};
    return hooks;
}

U32 scsiRetryLimit(U8 opcode) { return opcode == 0x12 ? Debug_GetSCSIInqRetryCount() : Debug_GetSCSIRetryCount(); }

// This library retries every answer that may pass, and takes a device the
// adapter no longer has as gone.
const qjcore::QJScsiPolicy& scsiPolicy() {
    static const qjcore::QJScsiPolicy policy{DebugLog, scsiRetryLimit, true, true, true, true};
    return policy;
}

// The buffers of a SATA or NVMe request, whose data goes in for a read and
// out for every other direction but both: 0, 0x8015 or 0x8104.
U32 allocateWithData(QJ_MPI_IOCTL_T* mpi, U8 dir, U32 length, const char* fn) {
    (dir == QJ_DIR_READ ? mpi->dataReadSize : mpi->dataWriteSize) = length;
    if (!qjcore::QJAllocateMpiBuffers(mpi, DebugLog, fn))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (dir == QJ_DIR_BOTH) {
        DebugLog(8, "%s: Invalid direction. Must be either read or write. dir 0x%x", fn, dir);
        return QJ_STATUS_INVALID_PASSTHRU_DIR;
    }
    return 0;
}

constexpr U16 kBuilderTimeout = 180;
constexpr U16 kModeSenseTimeout = 10;

}  // namespace

U32 FireScsiCmd(U32 ctrlId, QJ_SCSI_PASSTHRU_T* scsi) {
    qjcore::QJScsiAddress to;
    to.devHandle = scsi->targetId;
    return qjcore::QJFireScsiCmd(ItChannel(), scsiPolicy(), ctrlId, to, scsi);
}

bool DecodeScsiSense(const U8* sense, U8* key, U8* asc, U8* ascq) {
    return qjcore::QJDecodeScsiSense(sense, key, asc, ascq);
}

U32 FireScsiDataIn(const DEVICE_SELECTION* sel, const U8* cdb, U8 cdbLength, U32 transfer, U16 timeout, U8* buffer,
                   U32 length, U8* sense, const char* fn, U32* arrived) {
    return qjcore::QJScsiDataIn(sel->targetId, sel->physDiskNumOrLun, cdb, cdbLength, transfer, timeout, buffer,
                                length, sense, arrived, DebugLog, fn,
                                [sel](QJ_SCSI_PASSTHRU_T* h) { return FireScsiCmd(sel->ctrlId, h); });
}

// Apart from the IR library's: 0x84 stands for page 0, with a 180-second time-out.
U32 FireSCSIInquiry(const DEVICE_SELECTION* sel, U16 length, U8* buffer, U8 page) {
    const auto cdb = qjcore::QJInquiryCdb(page != 0, page == 0x84 ? 0x00 : page, length);
    return FireScsiDataIn(sel, cdb.data(), 6, length, kBuilderTimeout, buffer, length, nullptr, "FireSCSIInquiry");
}

U32 FireSCSISecurityProtocolIn(const DEVICE_SELECTION* sel, U32 length, U8* buffer, U8* sense) {
    const U32 blocks = length / 512;
    const U8 cdb[12] = {0xA2, 0x01, 0x00, 0x01, 0x80, 0, static_cast<U8>(blocks >> 24), static_cast<U8>(blocks >> 16),
                        static_cast<U8>(blocks >> 8), static_cast<U8>(blocks), 0, 0};
    return FireScsiDataIn(sel, cdb, sizeof cdb, length, kBuilderTimeout, buffer, length, sense,
                       "FireSCSISecurityProtocolIn");
}

U32 FireSCSIModesense(const DEVICE_SELECTION* sel, U32 length, U8* buffer, U8 intf) {
    static const char* const fn = "FireSCSIModesense";
    constexpr U32 kTransfer = 512;
    const bool sas = intf == 2;
    DebugLog(2, "%s: FireSCSIModesense : isSasSata = 0x%x, isPdSas = 0x%x, dataSize=0x%x", fn, intf, sas ? 1u : 0u,
             kTransfer);
    DebugLog(2, sas ? "%s: FireSCSIModesense : SAS Device" : "%s: FireSCSIModesense : SATA Device", fn);
    // MODE SENSE(6), DBD, page 0x19 subpage 0x01; or INQUIRY of VPD 0x89
    // with its whole 512 bytes asked.
    const U8 modeSense[6] = {0x1A, 0x08, 0x19, 0x01, 0xFF, 0x00};
    const auto ataInfo = qjcore::QJInquiryCdb(true, 0x89, kTransfer);
    return FireScsiDataIn(sel, sas ? modeSense : ataInfo.data(), 6, kTransfer, kModeSenseTimeout, buffer, length, nullptr, fn);
}

U32 FireSATACmd(U32 ctrlId, QJ_STP_PASSTHRU_T* stp, U16 targetId) {
    return qjcore::QJFireSATACmd(ItChannel(), passThruHooks(), ctrlId, stp, targetId);
}

U32 FireSMPCmd(U32 ctrlId, void* record, bool extended) {
    return qjcore::QJFireSMPCmd(ItChannel(), passThruHooks(), ctrlId, record, extended);
}

U32 FireNVMECmd(U32 ctrlId, QJ_NVME_ENCAPSULATION_T* nvme) {
    static const char* const fn = "FireNVMECmd";
    if (nvme->encapsulatedCmdLength > QJ_NVME_MAX_CMD_LENGTH) {
        DebugLog(8, "%s: pnvme->encapsulatedCmdLength 0x%X should be less than equal to QJ_NVME_MAX_CMD_LENGTH 0x%x",
                 fn, nvme->encapsulatedCmdLength, QJ_NVME_MAX_CMD_LENGTH);
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    if (nvme->errorResponseAllocationLength > QJ_NVME_MAX_ERR_RSP_LENGTH) {
        DebugLog(8,
                 "%s: pnvme->errorResponseAllocationLength 0x%X should be less than equal to "
                 "QJ_NVME_MAX_ERR_RSP_LENGTH 0x%x",
                 fn, nvme->errorResponseAllocationLength, QJ_NVME_MAX_ERR_RSP_LENGTH);
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    U8* data = reinterpret_cast<U8*>(nvme) + sizeof *nvme;
    QJMpiRequest g(ctrlId, nvme->timeout, (nvme->encapsulatedCmdLength + QJ_NVME_REQUEST_HEAD + 3u) & ~3u,
               QJ_NVME_REPLY_SIZE, nvme->errorResponseAllocationLength);
    QJ_MPI_IOCTL_T& mpi = g.mpi;
    const bool isRead = nvme->dir == QJ_DIR_READ;
    const U32 prepared = allocateWithData(&mpi, nvme->dir, nvme->dataSize, fn);
    if (prepared != 0)
        return prepared;
    S32 handle = -1;
    const U32 mapped = mapBusTargetToDevHandle(ctrlId, 0, nvme->targetId, &handle, 0);
    if (mapped != 0) {
        DebugLog(8, "%s: mapBusTargetToDevHandle failed targetId: 0x%x ", fn, nvme->targetId);
        return mapped;
    }
    void* m = mpi.pMessageFrame;
    PutField<U16>(m, nvme::kDevHandle, static_cast<U16>(handle));
    PutField<U8>(m, nvme::kFunction, KX_MPI2_FUNCTION_NVME_ENCAPSULATED);
    PutField<U16>(m, nvme::kCmdLength, nvme->encapsulatedCmdLength);
    PutField<U16>(m, nvme::kFlags, nvme->encapsulatedNVMeFlags);
    PutField<U32>(m, nvme::kDataLength, nvme->dataSize);
    std::memcpy(static_cast<U8*>(m) + nvme::kCommand, nvme->encapsulatedNVMeCmd, nvme->encapsulatedCmdLength);
    if (!isRead && nvme->dataSize)
        std::memcpy(mpi.pDataWrite, data, nvme->dataSize);
    const U32 rval = send(&mpi, fn);
    if (rval != 0) {
        DebugLog(8, "%s: NVME Encapsulated passthru failed", fn);
        return rval;
    }
    std::memcpy(nvme->encapsulatedMsgErrorResponse, mpi.pReplyFrame, QJ_NVME_REPLY_SIZE);
    if (mpi.pSenseData)
        std::memcpy(nvme->errorResponseData, mpi.pSenseData,
                    std::min<U32>(mpi.senseDataSize, nvme->errorResponseAllocationLength));
    const U16 ioc = iocStatusOf(mpi);
    if (ioc != 0) {
        DebugLog(8, "%s: NVME Encapsulated Passthru failed!! maskedIOCStatus %x", fn, ioc);
        return kIocFailed + ioc;
    }
    if (isRead && nvme->dataSize)
        std::memcpy(data, mpi.pDataRead, nvme->dataSize);
    return 0;
}

}  // namespace qjit
