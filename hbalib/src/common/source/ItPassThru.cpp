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
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

constexpr U16 kNoReplySentinel = 0x7FFF;
constexpr U32 kSecond = 1000;
// SCSI IO statuses of the adapter, and the result of a CHECK CONDITION.
constexpr U16 kIocDeviceNotThere = 0x0043, kIocDataUnderrun = 0x0045, kIocTerminated = 0x004B,
              kIocExtTerminated = 0x004C;
constexpr U16 kIocInternalError = 0x0004, kIocInvalidField = 0x0007, kIocSmpDataOverrun = 0x0091;
constexpr U32 kCheckCondition = 0x404C;
constexpr U32 kIocFailed = 0x4000;

// Offsets inside the MPI messages used here (published MPI 2.6 layouts).
namespace scsiio {
constexpr U32 kDevHandle = 0x00, kFunction = 0x03, kSglOffset0 = 0x14, kDataLength = 0x1C,
              kIoFlags = 0x24, kLun = 0x34, kControl = 0x3C, kCdb = 0x40;
constexpr U32 kReplyScsiStatus = 0x0C, kReplyScsiState = 0x0D, kReplyTransferCount = 0x14;
constexpr U32 kControlRead = 0x02000000, kControlWrite = 0x01000000;
constexpr U8 kSglOffsetWords = 0x18;
}  // namespace scsiio
namespace sata {
constexpr U32 kDevHandle = 0x00, kFunction = 0x03, kFlags = 0x04, kDataLength = 0x14, kFis = 0x18;
constexpr U32 kReplySasStatus = 0x0D;
}  // namespace sata
namespace smp {
constexpr U32 kFlags = 0x00, kPort = 0x01, kFunction = 0x03, kRequestLength = 0x04,
              kSasAddress = 0x10;
constexpr U32 kReplyResponseLength = 0x04, kReplySasStatus = 0x0D;
constexpr U8 kImmediate = 0x80;
// The plain record keeps these two where the extended one has others.
constexpr U32 kPlainConnectionStatus = 9, kPlainTimeout = 10;
}  // namespace smp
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

struct Sense {
    U8 format = 0, key = 0, asc = 0, ascq = 0;
};
bool decodeSense(const U8* sense, Sense* s, const char* fn) {
    s->format = sense[0] & 0x7F;
    if (DecodeScsiSense(sense, &s->key, &s->asc, &s->ascq))
        return true;
    DebugLog(8, "%s: Sense data does not have valid response format, SenseData[0]:x%x set to 0x05/0x20/0x00",
             fn, sense[0]);
    return false;
}

// Whether a drive that answered with this sense is worth asking again.
bool senseAsksRetry(const Sense& s) {
    if (s.key == 0x02 && s.asc == 0 && s.ascq == 0)
        return true;
    if (s.key == 0x02 && s.asc == 0x04) {
        static const U8 kBecomingReady[] = {0x00, 0x01, 0x02, 0x07, 0x09, 0x11, 0x1A, 0x1C, 0xF2};
        return std::find(std::begin(kBecomingReady), std::end(kBecomingReady), s.ascq) !=
               std::end(kBecomingReady);
    }
    return s.asc == 0x29 || (s.key == 0x06 && s.asc == 0x2A && s.ascq == 0x10);
}

// The buffers of a SATA or NVMe request, whose data goes in for a read and
// out for every other direction but both: 0, 0x8015 or 0x8104.
U32 allocateWithData(QJ_MPI_IOCTL_T* mpi, U8 dir, U32 length, const char* fn) {
    (dir == QJ_DIR_READ ? mpi->dataReadSize : mpi->dataWriteSize) = length;
    if (!AllocateMpiBuffers(mpi, fn))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (dir == QJ_DIR_BOTH) {
        DebugLog(8, "%s: Invalid direction. Must be either read or write. dir 0x%x", fn, dir);
        return QJ_STATUS_INVALID_PASSTHRU_DIR;
    }
    return 0;
}

}  // namespace

bool AllocateMpiBuffers(QJ_MPI_IOCTL_T* mpi, const char* fn) {
    auto one = [](void** slot, U32 size) {
        if (size == 0)
            return true;
        *slot = std::calloc(1, size);
        return *slot != nullptr;
    };
    if (!one(&mpi->pMessageFrame, mpi->messageFrameSize) || !one(&mpi->pReplyFrame, mpi->replyFrameSize) ||
        !one(&mpi->pDataWrite, mpi->dataWriteSize) || !one(&mpi->pDataRead, mpi->dataReadSize) ||
        !one(&mpi->pSenseData, mpi->senseDataSize)) {
        DebugLog(8, "%s: Memory alloc failed", fn);
        qjcore::FreeMpiIOCTL(mpi);
        return false;
    }
    return true;
}

QJMpiRequest::QJMpiRequest(U32 ctrlId, U32 timeout, U32 messageSize, U32 replySize, U32 senseSize) {
    mpi.ctrlId = ctrlId;
    mpi.timeout = timeout;
    mpi.messageFrameSize = messageSize;
    mpi.replyFrameSize = replySize;
    mpi.senseDataSize = senseSize;
}

QJMpiRequest::~QJMpiRequest() { qjcore::FreeMpiIOCTL(&mpi); }

U32 FireScsiCmd(U32 ctrlId, QJ_SCSI_PASSTHRU_T* scsi) {
    static const char* const fn = "FireScsiCmd";
    U8* data = reinterpret_cast<U8*>(scsi) + sizeof *scsi;
    QJMpiRequest g(ctrlId, scsi->timeout, QJ_SCSI_IO_REQUEST_SIZE, QJ_SCSI_IO_REPLY_SIZE, QJ_PASSTHRU_SENSE_SIZE);
    QJ_MPI_IOCTL_T& mpi = g.mpi;
    const bool isRead = scsi->dir == QJ_DIR_READ;
    if (isRead)
        mpi.dataReadSize = scsi->dataSize;
    else if (scsi->dir == QJ_DIR_WRITE)
        mpi.dataWriteSize = scsi->dataSize;
    if (!AllocateMpiBuffers(&mpi, fn))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (scsi->dir == QJ_DIR_BOTH) {
        DebugLog(8, "%s: Invalid direction. Must be either read or write. dir %d", fn, scsi->dir);
        return QJ_STATUS_INVALID_PASSTHRU_DIR;
    }
    void* m = mpi.pMessageFrame;
    PutField<U16>(m, scsiio::kDevHandle, scsi->targetId);
    PutField<U8>(m, scsiio::kFunction, KX_MPI2_FUNCTION_SCSI_IO_REQUEST);
    PutField<U8>(m, scsiio::kSglOffset0, scsiio::kSglOffsetWords);
    PutField<U32>(m, scsiio::kDataLength, scsi->dataSize);
    PutField<U16>(m, scsiio::kIoFlags, scsi->cdbLength);
    PutField<U8>(m, scsiio::kLun + 1, scsi->lun);
    U32 control = 0;
    if (isRead && (scsi->cmd == QJ_CMD_OP_LD_SCSI || scsi->cmd == QJ_CMD_OP_PD_SCSI))
        control = scsiio::kControlRead;
    else if (scsi->dir == QJ_DIR_WRITE)
        control = scsiio::kControlWrite;
    PutField<U32>(m, scsiio::kControl, control);
    std::memcpy(static_cast<U8*>(m) + scsiio::kCdb, scsi->cdb,
                std::min<size_t>(scsi->cdbLength, sizeof scsi->cdb));
    if (scsi->dir == QJ_DIR_WRITE && scsi->dataSize)
        std::memcpy(mpi.pDataWrite, data, scsi->dataSize);

    const U32 limit = scsi->cdb[0] == 0x12 ? Debug_GetSCSIInqRetryCount() : Debug_GetSCSIRetryCount();
    U32 result = 0;
    bool retry = false;
    for (U32 attempt = 0;; ++attempt) {
        const U32 rval = send(&mpi, fn);
        if (rval == QJ_STATUS_OS_CMD_FAILED && qjcore::QJReplyIocStatus(mpi.pReplyFrame) == kNoReplySentinel)
            return rval;
        if (rval != 0) {
            // A failed call keeps the previous attempt's wish to retry.
            result = rval;
        } else {
            retry = false;
            const U8* reply = static_cast<const U8*>(mpi.pReplyFrame);
            const U8 scsiStatus = reply[scsiio::kReplyScsiStatus];
            const U8 scsiState = reply[scsiio::kReplyScsiState];
            scsi->scsiStatus = scsiStatus;
            if (isRead && scsi->dataSize)
                std::memcpy(data, mpi.pDataRead, scsi->dataSize);
            result = 0;
            Sense sense;
            bool pause = false;
            if (scsiStatus == 0x02 && (scsiState & 0x01)) {
                std::memcpy(scsi->pRequestSenseData, mpi.pSenseData, sizeof scsi->pRequestSenseData);
                result = kCheckCondition;
                if (decodeSense(static_cast<const U8*>(mpi.pSenseData), &sense, fn) && senseAsksRetry(sense)) {
                    retry = pause = true;
                    if (sense.key == 0x06)
                        DebugLog(2, "%s: SenseFormat:0x%x SenseKey:0x%x ASC:0x%x ASCQ:0x%x, Retry:%d set busy_state",
                                 fn, sense.format, sense.key, sense.asc, sense.ascq, attempt);
                    else
                        DebugLog(2, "%s: Retry:0x%x set busy_state", fn, attempt);
                }
            } else if (scsiStatus == 0x02) {
                // Without sense the data cannot be taken as valid: the
                // command failed all the same.
                result = kCheckCondition;
            }
            const U16 ioc = iocStatusOf(mpi);
            if (ioc == kIocDeviceNotThere) {
                DebugLog(8, "%s: device is not present, it might be removed", fn);
                return QJ_STATUS_DEVICE_NOT_FOUND;
            }
            if (ioc == kIocTerminated || ioc == kIocExtTerminated) {
                result = kIocFailed | ioc;
                retry = true;
            } else if (ioc == kIocDataUnderrun) {
                const U32 transferred = GetField<U32>(reply, scsiio::kReplyTransferCount);
                if (transferred && sense.key == 0 && sense.asc == 0 && sense.ascq == 0) {
                    scsi->dataSize = std::min(scsi->dataSize, transferred);
                    result = 0;
                } else {
                    result = kIocFailed | ioc;
                }
            } else if (ioc != 0) {
                result = kIocFailed | ioc;
            }
            if (scsiStatus != 0x00 && scsiStatus != 0x02) {
                result = kIocFailed | ioc;
                retry = attempt <= 2;
                pause = false;
            }
            if (retry && pause && attempt < limit)
                Sleep(kSecond);
        }
        if (!retry || result == 0 || attempt >= limit)
            return result;
    }
}

namespace {

constexpr U16 kBuilderTimeout = 180;
constexpr U16 kModeSenseTimeout = 10;

// A SCSI record with room for `length` bytes of data; null when it cannot
// be had.
struct ScsiRecord {
    U8* bytes = nullptr;
    explicit ScsiRecord(U32 length) { bytes = static_cast<U8*>(std::calloc(1, sizeof(QJ_SCSI_PASSTHRU_T) + length)); }
    ~ScsiRecord() { std::free(bytes); }
    ScsiRecord(const ScsiRecord&) = delete;
    ScsiRecord& operator=(const ScsiRecord&) = delete;
    QJ_SCSI_PASSTHRU_T* head() { return reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(bytes); }
    U8* data() { return bytes + sizeof(QJ_SCSI_PASSTHRU_T); }
};

}  // namespace

bool DecodeScsiSense(const U8* sense, U8* key, U8* asc, U8* ascq) {
    const U8 format = sense[0] & 0x7F;
    if (format == 0x70 || format == 0x71) {
        *key = sense[2] & 0x0F;
        *asc = sense[12];
        *ascq = sense[13];
        return true;
    }
    if (format == 0x72 || format == 0x73) {
        *key = sense[1] & 0x0F;
        *asc = sense[2];
        *ascq = sense[3];
        return true;
    }
    *key = 0x05;
    *asc = 0x20;
    *ascq = 0x00;
    return false;
}

U32 FireScsiDataIn(const DEVICE_SELECTION* sel, const U8* cdb, U8 cdbLength, U32 transfer, U16 timeout, U8* buffer,
                   U32 length, U8* sense, const char* fn, U32* arrived) {
    if (arrived != nullptr)
        *arrived = 0;
    std::memset(buffer, 0, length);
    ScsiRecord r(transfer);
    if (r.bytes == nullptr) {
        DebugLog(8, "%s: Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    QJ_SCSI_PASSTHRU_T* h = r.head();
    h->targetId = sel->targetId;
    h->lun = sel->physDiskNumOrLun;
    h->cmd = QJ_CMD_OP_PD_SCSI;
    h->dir = QJ_DIR_READ;
    h->timeout = timeout;
    h->cdbLength = cdbLength;
    std::memcpy(h->cdb, cdb, cdbLength);
    h->dataSize = transfer;
    const U32 rval = FireScsiCmd(sel->ctrlId, h);
    if (rval == 0) {
        const U32 n = std::min(length, h->dataSize);
        std::memcpy(buffer, r.data(), n);
        if (arrived != nullptr)
            *arrived = n;
    } else if (sense != nullptr) {
        std::memcpy(sense, h->pRequestSenseData, sizeof h->pRequestSenseData);
    }
    return rval;
}

U32 FireSCSIInquiry(const DEVICE_SELECTION* sel, U16 length, U8* buffer, U8 page) {
    U8 cdb[6] = {0x12, 0, 0, 0, 0, 0};
    if (page != 0) {
        cdb[1] = 0x01;
        cdb[2] = page == 0x84 ? 0x00 : page;
    }
    cdb[3] = static_cast<U8>(length >> 8);
    cdb[4] = static_cast<U8>(length);
    return FireScsiDataIn(sel, cdb, sizeof cdb, length, kBuilderTimeout, buffer, length, nullptr, "FireSCSIInquiry");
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
    const U8 ataInfo[6] = {0x12, 0x01, 0x89, static_cast<U8>(kTransfer >> 8), static_cast<U8>(kTransfer & 0xFF), 0};
    return FireScsiDataIn(sel, sas ? modeSense : ataInfo, 6, kTransfer, kModeSenseTimeout, buffer, length, nullptr, fn);
}

U32 FireSATACmd(U32 ctrlId, QJ_STP_PASSTHRU_T* stp, U16 targetId) {
    static const char* const fn = "FireSATACmd";
    U8* fisArea = reinterpret_cast<U8*>(stp) + sizeof *stp;
    U8* data = fisArea + stp->fisResponseLen;
    QJMpiRequest g(ctrlId, stp->timeout, QJ_SATA_REQUEST_SIZE, QJ_SATA_REPLY_SIZE, QJ_PASSTHRU_SENSE_SIZE);
    QJ_MPI_IOCTL_T& mpi = g.mpi;
    const bool isRead = stp->dir == QJ_DIR_READ;
    const U32 prepared = allocateWithData(&mpi, stp->dir, stp->dataLen, fn);
    if (prepared != 0)
        return prepared;
    S32 handle = -1;
    const U32 mapped = mapBusTargetToDevHandle(ctrlId, 0, targetId, &handle, 0);
    if (mapped != 0)
        return mapped;
    void* m = mpi.pMessageFrame;
    PutField<U16>(m, sata::kDevHandle, static_cast<U16>(handle));
    PutField<U8>(m, sata::kFunction, KX_MPI2_FUNCTION_SATA_PASSTHROUGH);
    PutField<U16>(m, sata::kFlags, static_cast<U16>(stp->stpFlags & 0xFFFF));
    PutField<U32>(m, sata::kDataLength, stp->dataLen);
    std::memcpy(static_cast<U8*>(m) + sata::kFis, stp->fis, sizeof stp->fis);
    if (!isRead && stp->dataLen)
        std::memcpy(mpi.pDataWrite, data, stp->dataLen);
    const U32 rval = send(&mpi, fn);
    if (rval != 0)
        return rval;
    const U8* reply = static_cast<const U8*>(mpi.pReplyFrame);
    stp->connectionStatus = reply[sata::kReplySasStatus];
    const U16 ioc = iocStatusOf(mpi);
    if (ioc != 0) {
        DebugLog(8, "%s: STP Passthru failed!! maskedIOCStatus 0x%x", fn, ioc);
        return kIocFailed + ioc;
    }
    std::memcpy(fisArea, reply + QJ_SATA_REPLY_FIS_OFFSET, std::min(stp->fisResponseLen, QJ_SATA_REPLY_FIS_ROOM));
    if (isRead && stp->dataLen)
        std::memcpy(data, mpi.pDataRead, stp->dataLen);
    return 0;
}

U32 FireSMPCmd(U32 ctrlId, void* record, bool extended) {
    static const char* const fn = "FireSMPCmd";
    // Both layouts share the address and the two lengths at the front.
    auto* ext = static_cast<QJ_SMP_PASSTHRU_EXT_T*>(record);
    U8* raw = static_cast<U8*>(record);
    U8* response = raw + sizeof *ext;
    const U8* request = response + ext->responseLen;
    const U16 timeout = extended ? ext->timeout : GetField<U16>(raw, smp::kPlainTimeout);
    U8* connectionStatus = extended ? &ext->connectionStatus : raw + smp::kPlainConnectionStatus;
    // The message is a whole multiple of 4 for the driver; the frame's own
    // length says how much of it is the request.
    QJMpiRequest g(ctrlId, timeout, (ext->requestLen + QJ_SMP_REQUEST_HEAD + 3) & ~3u,
               ext->responseLen ? ext->responseLen + QJ_SMP_REPLY_HEAD : QJ_SMP_REPLY_HEAD + 4, QJ_PASSTHRU_SENSE_SIZE);
    QJ_MPI_IOCTL_T& mpi = g.mpi;
    DebugLog(2, "%s: responseLen 0x%x replyFrameSize 0x%x", fn, ext->responseLen, mpi.replyFrameSize);
    if (!AllocateMpiBuffers(&mpi, fn))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    void* m = mpi.pMessageFrame;
    PutField<U8>(m, smp::kFlags, smp::kImmediate);
    PutField<U8>(m, smp::kPort, extended ? ext->sasPortNumber : QJ_SMP_NO_PORT);
    PutField<U8>(m, smp::kFunction, KX_MPI2_FUNCTION_SMP_PASSTHROUGH);
    PutField<U16>(m, smp::kRequestLength, static_cast<U16>(ext->requestLen));
    PutField<U64>(m, smp::kSasAddress, ext->sasAddr);
    if (ext->requestLen)
        std::memcpy(static_cast<U8*>(m) + QJ_SMP_REQUEST_HEAD, request, ext->requestLen);
    DebugHexDump(16, "SMP request", static_cast<U8*>(m) + QJ_SMP_REQUEST_HEAD, ext->requestLen);
    const U32 rval = send(&mpi, fn);
    if (rval != 0)
        return rval;
    const U8* reply = static_cast<const U8*>(mpi.pReplyFrame);
    const U16 ioc = iocStatusOf(mpi);
    const U8 sasStatus = reply[smp::kReplySasStatus];
    if (ioc != 0 && ioc != kIocSmpDataOverrun) {
        bool decode = false;
        if (ioc == kIocInternalError || ioc == kIocInvalidField) {
            KX_MPI2_IOC_FACTS_REPLY_MSG facts{};
            if (GetCtrl(ctrlId) != nullptr && GetIOCFacts(ctrlId, &facts) == 0 &&
                mpi.replyFrameSize > facts.ReplyFrameSize * 4u) {
                DebugLog(4, "%s: requested reply frame size (0x%x) is greater than iocfacts reply frame size (0x%x)",
                         fn, mpi.replyFrameSize, facts.ReplyFrameSize * 4u);
                decode = true;
            }
        } else {
            DebugLog(8, "%s: SMP Passthru failed!! maskedIOCStatus 0x%x", fn, ioc);
        }
        if (!decode)
            return kIocFailed + ioc;
    }
    *connectionStatus = sasStatus;
    if (sasStatus != 0) {
        // The expander's own failure: callers read connectionStatus.
        DebugLog(4, "%s: Non zero SASStatus. SASStatus from reply frame = 0x%X", fn, sasStatus);
        return 0;
    }
    const U16 responseLength = GetField<U16>(reply, smp::kReplyResponseLength);
    if (responseLength == 0) {
        DebugLog(4, "%s: IOCStatus is SUCCESS but response data length from reply frame is zero", fn);
        return 0;
    }
    // The reply buffer holds responseLen bytes of response at most.
    const U32 room = mpi.replyFrameSize - QJ_SMP_REPLY_HEAD;
    const U32 n = std::min<U32>({responseLength, ext->responseLen, room});
    if (responseLength > ext->responseLen)
        DebugLog(4, "%s: response data length 0x%x is more than the response buffer 0x%x", fn, responseLength,
                 ext->responseLen);
    std::memcpy(response, reply + QJ_SMP_REPLY_HEAD, n);
    return ioc == kIocSmpDataOverrun ? kIocFailed + ioc : 0;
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
