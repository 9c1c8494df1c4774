// The SCSI executor both access libraries run: the request built from the
// pass-through record, every attempt's SCSI status and sense kept and
// decoded, and the library's retry policy applied.
#include "hbalib/src/core/QjPassThruExec.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjLibChannel.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdFwDownload.h"

namespace qjcore {

namespace {

constexpr U16 kNoReplySentinel = 0x7FFF;
constexpr U32 kSecond = 1000;
constexpr U16 kIocDeviceNotThere = 0x0043, kIocDataUnderrun = 0x0045, kIocTerminated = 0x004B,
              kIocExtTerminated = 0x004C;
constexpr U32 kCheckCondition = 0x404C;
constexpr U32 kIocFailed = 0x4000;
constexpr U8 kGood = 0x00, kCheckConditionStatus = 0x02;
// Retries a SCSI status other than GOOD and CHECK CONDITION may ask for.
constexpr U32 kScsiStatusRetries = 2;

// Offsets of the SCSI IO request and reply (published MPI 2.6 layouts; RAID
// SCSI IO has the same).
constexpr U32 kDevHandle = 0x00, kFunction = 0x03, kSglOffset0 = 0x14, kDataLength = 0x1C, kIoFlags = 0x24,
              kLun = 0x34, kControl = 0x3C, kCdb = 0x40;
constexpr U32 kReplyScsiStatus = 0x0C, kReplyScsiState = 0x0D, kReplyTransferCount = 0x14;
constexpr U32 kControlRead = 0x02000000, kControlWrite = 0x01000000;
constexpr U8 kSglOffsetWords = 0x18;

struct Sense {
    U8 format = 0, key = 0, asc = 0, ascq = 0;
};

// Whether a drive that answered with this sense is worth asking again.
bool senseAsksRetry(const QJScsiPolicy& policy, const Sense& s) {
    if (s.key == 0x02 && s.asc == 0 && s.ascq == 0)
        return true;
    if (s.key == 0x02 && s.asc == 0x04) {
        static const U8 kBecomingReady[] = {0x00, 0x01, 0x02, 0x07, 0x09, 0x11, 0x1A, 0xF2};
        if (s.ascq == 0x1C)
            return policy.retryFormatInProgress;
        return std::find(std::begin(kBecomingReady), std::end(kBecomingReady), s.ascq) != std::end(kBecomingReady);
    }
    return s.asc == 0x29 || (s.key == 0x06 && s.asc == 0x2A && s.ascq == 0x10);
}

}  // namespace

bool QJDecodeScsiSense(const U8* sense, U8* key, U8* asc, U8* ascq) {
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

QJMpiRequest::QJMpiRequest(U32 ctrlId, U32 timeout, U32 messageSize, U32 replySize, U32 senseSize) {
    mpi.ctrlId = ctrlId;
    mpi.timeout = timeout;
    mpi.messageFrameSize = messageSize;
    mpi.replyFrameSize = replySize;
    mpi.senseDataSize = senseSize;
}

QJMpiRequest::~QJMpiRequest() { FreeMpiIOCTL(&mpi); }

bool QJAllocateMpiBuffers(QJ_MPI_IOCTL_T* mpi, QJLogFn log, const char* fn) {
    auto one = [](void** slot, U32 size) {
        if (size == 0)
            return true;
        *slot = qjcore::QJZeroAlloc(size);
        return *slot != nullptr;
    };
    if (!one(&mpi->pMessageFrame, mpi->messageFrameSize) || !one(&mpi->pReplyFrame, mpi->replyFrameSize) ||
        !one(&mpi->pDataWrite, mpi->dataWriteSize) || !one(&mpi->pDataRead, mpi->dataReadSize) ||
        !one(&mpi->pSenseData, mpi->senseDataSize)) {
        log(8, "%s: Memory alloc failed", fn);
        FreeMpiIOCTL(mpi);
        return false;
    }
    return true;
}

bool QJInquiryFailsList(U32 rval) {
    // The device answered (CHECK CONDITION, a bad SCSI status) or is gone:
    // these say the device is not one to list. Anything else is a question
    // the device never answered, so it may well be there.
    constexpr U32 kIocDeviceGone = kIocFailed | kIocDeviceNotThere;
    return rval != 0 && rval != kCheckCondition && rval != kIocFailed && rval != kIocDeviceGone &&
           rval != QJ_STATUS_DEVICE_NOT_FOUND;
}

U32 QJFireScsiCmd(QJDriverChannel& ch, const QJScsiPolicy& policy, U32 ctrlId, const QJScsiAddress& to,
                  QJ_SCSI_PASSTHRU_T* scsi) {
    static const char* const fn = "FireScsiCmd";
    const QJLogFn log = policy.log;
    U8* data = reinterpret_cast<U8*>(scsi) + sizeof *scsi;
    QJ_MPI_IOCTL_T mpi;
    mpi.ctrlId = ctrlId;
    mpi.timeout = scsi->timeout;
    // The frames and the sense are of fixed size and live on the stack: a
    // run sends thousands of these, and only the data is allocated.
    alignas(8) U8 message[QJ_SCSI_IO_REQUEST_SIZE] = {};
    alignas(8) U8 reply[QJ_SCSI_IO_REPLY_SIZE] = {};
    alignas(8) U8 senseBytes[QJ_PASSTHRU_SENSE_SIZE] = {};
    struct Freed {
        QJ_MPI_IOCTL_T* m;
        ~Freed() {
            m->pMessageFrame = m->pReplyFrame = m->pSenseData = nullptr;
            FreeMpiIOCTL(m);
        }
    } freed{&mpi};
    const bool isRead = scsi->dir == QJ_DIR_READ;
    if (isRead)
        mpi.dataReadSize = scsi->dataSize;
    else if (scsi->dir == QJ_DIR_WRITE)
        mpi.dataWriteSize = scsi->dataSize;
    if (!QJAllocateMpiBuffers(&mpi, log, fn))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    mpi.pMessageFrame = message;
    mpi.messageFrameSize = QJ_SCSI_IO_REQUEST_SIZE;
    mpi.pReplyFrame = reply;
    mpi.replyFrameSize = QJ_SCSI_IO_REPLY_SIZE;
    mpi.pSenseData = senseBytes;
    mpi.senseDataSize = QJ_PASSTHRU_SENSE_SIZE;
    if (scsi->dir == QJ_DIR_BOTH) {
        log(8, "%s: Invalid direction. Must be either read or write. dir %d", fn, scsi->dir);
        return QJ_STATUS_INVALID_PASSTHRU_DIR;
    }
    void* m = mpi.pMessageFrame;
    PutField<U16>(m, kDevHandle, to.devHandle);
    PutField<U8>(m, kFunction,
                 to.raidMember ? KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH : KX_MPI2_FUNCTION_SCSI_IO_REQUEST);
    PutField<U8>(m, kSglOffset0, kSglOffsetWords);
    PutField<U32>(m, kDataLength, scsi->dataSize);
    PutField<U16>(m, kIoFlags, scsi->cdbLength);
    PutField<U8>(m, kLun + 1, scsi->lun);
    U32 control = 0;
    if (isRead && (scsi->cmd == QJ_CMD_OP_LD_SCSI || scsi->cmd == QJ_CMD_OP_PD_SCSI))
        control = kControlRead;
    else if (scsi->dir == QJ_DIR_WRITE)
        control = kControlWrite;
    PutField<U32>(m, kControl, control);
    std::memcpy(static_cast<U8*>(m) + kCdb, scsi->cdb, std::min<size_t>(scsi->cdbLength, sizeof scsi->cdb));
    if (scsi->dir == QJ_DIR_WRITE && scsi->dataSize)
        std::memcpy(mpi.pDataWrite, data, scsi->dataSize);

    const U32 limit = policy.retryLimit(scsi->cdb[0]);
    U32 result = 0;
    bool retry = false;
    for (U32 attempt = 0;; ++attempt) {
        const U32 rval = SendMpiIoctlChecked(ch, &mpi);
        if (rval == QJ_STATUS_OS_CMD_FAILED && QJReplyIocStatus(mpi.pReplyFrame) == kNoReplySentinel) {
            log(8, "%s: Exit rval = 0x%x", fn, rval);
            return rval;
        }
        if (rval != 0) {
            // A failed call keeps the previous attempt's wish to retry.
            result = rval;
        } else {
            retry = false;
            const U8* reply = static_cast<const U8*>(mpi.pReplyFrame);
            const U8 scsiStatus = reply[kReplyScsiStatus];
            const U8 scsiState = reply[kReplyScsiState];
            scsi->scsiStatus = scsiStatus;
            if (isRead && scsi->dataSize)
                std::memcpy(data, mpi.pDataRead, scsi->dataSize);
            result = 0;
            Sense sense;
            bool pause = false;
            if (scsiStatus == kCheckConditionStatus && (scsiState & 0x01)) {
                const U8* raw = static_cast<const U8*>(mpi.pSenseData);
                std::memcpy(scsi->pRequestSenseData, raw, sizeof scsi->pRequestSenseData);
                result = kCheckCondition;
                sense.format = raw[0] & 0x7F;
                if (!QJDecodeScsiSense(raw, &sense.key, &sense.asc, &sense.ascq)) {
                    log(8, "%s: Sense data does not have valid response format, SenseData[0]:x%x set to 0x05/0x20/0x00",
                        fn, raw[0]);
                } else if (senseAsksRetry(policy, sense)) {
                    retry = pause = true;
                    if (sense.key == 0x06)
                        log(2, "%s: SenseFormat:0x%x SenseKey:0x%x ASC:0x%x ASCQ:0x%x, Retry:%d set busy_state", fn,
                            sense.format, sense.key, sense.asc, sense.ascq, attempt);
                    else
                        log(2, "%s: Retry:0x%x set busy_state", fn, attempt);
                }
            } else if (scsiStatus == kCheckConditionStatus) {
                // Without sense the data cannot be taken as valid: the
                // command failed all the same.
                result = kCheckCondition;
            }
            const U16 ioc = QJReplyIocStatus(mpi.pReplyFrame) & KX_MPI2_IOCSTATUS_MASK;
            if (ioc == kIocDeviceNotThere && policy.deviceGoneIsNotFound) {
                log(8, "%s: device is not present, it might be removed", fn);
                return QJ_STATUS_DEVICE_NOT_FOUND;
            }
            if (ioc == kIocTerminated || ioc == kIocExtTerminated) {
                result = kIocFailed | ioc;
                if (policy.retryTerminated)
                    retry = true;
            } else if (ioc == kIocDataUnderrun) {
                const U32 transferred = GetField<U32>(reply, kReplyTransferCount);
                if (transferred && sense.key == 0 && sense.asc == 0 && sense.ascq == 0) {
                    scsi->dataSize = std::min(scsi->dataSize, transferred);
                    result = 0;
                } else {
                    result = kIocFailed | ioc;
                }
            } else if (ioc != 0) {
                result = kIocFailed | ioc;
            }
            if (scsiStatus != kGood && scsiStatus != kCheckConditionStatus) {
                result = kIocFailed | ioc;
                if (policy.retryScsiStatus) {
                    retry = attempt <= kScsiStatusRetries;
                    pause = false;
                }
            }
            if (retry && pause && attempt < limit)
                Sleep(kSecond);
        }
        if (!retry || result == 0 || attempt >= limit)
            return result;
    }
}

namespace {

constexpr U16 kIocInternalError = 0x0004, kIocInvalidField = 0x0007, kIocSmpDataOverrun = 0x0091;

// Offsets inside the SATA and SMP messages (published MPI 2.6 layouts).
namespace sata {
constexpr U32 kDevHandle = 0x00, kFunction = 0x03, kFlags = 0x04, kDataLength = 0x14, kFis = 0x18;
constexpr U32 kReplySasStatus = 0x0D;
}  // namespace sata
namespace smp {
constexpr U32 kFlags = 0x00, kPort = 0x01, kFunction = 0x03, kRequestLength = 0x04, kSasAddress = 0x10;
constexpr U32 kReplyResponseLength = 0x04, kReplySasStatus = 0x0D;
constexpr U8 kImmediate = 0x80;
// The plain record keeps these two where the extended one has others.
constexpr U32 kPlainConnectionStatus = 9, kPlainTimeout = 10;
}  // namespace smp

// Sends with the driver's no-reply sentinel: 0x8017 (logged) when the reply
// still holds it, else the transport's status.
U32 sendChecked(QJDriverChannel& ch, QJLogFn log, QJ_MPI_IOCTL_T* mpi, const char* fn) {
    const U32 rval = SendMpiIoctlChecked(ch, mpi);
    if (rval == QJ_STATUS_OS_CMD_FAILED && QJReplyIocStatus(mpi->pReplyFrame) == kNoReplySentinel)
        log(8, "%s: Exit rval = 0x%x", fn, rval);
    return rval;
}

U16 iocStatusOf(const QJ_MPI_IOCTL_T& mpi) { return QJReplyIocStatus(mpi.pReplyFrame) & KX_MPI2_IOCSTATUS_MASK; }

}  // namespace

U32 QJFireSATACmd(QJDriverChannel& ch, const QJPassThruHooks& hooks, U32 ctrlId, QJ_STP_PASSTHRU_T* stp,
                  U16 targetId) {
    static const char* const fn = "FireSATACmd";
    const QJLogFn log = hooks.log;
    U8* fisArea = reinterpret_cast<U8*>(stp) + sizeof *stp;
    U8* data = fisArea + stp->fisResponseLen;
    QJMpiRequest g(ctrlId, stp->timeout, QJ_SATA_REQUEST_SIZE, QJ_SATA_REPLY_SIZE, QJ_PASSTHRU_SENSE_SIZE);
    QJ_MPI_IOCTL_T& mpi = g.mpi;
    const bool isRead = stp->dir == QJ_DIR_READ;
    (isRead ? mpi.dataReadSize : mpi.dataWriteSize) = stp->dataLen;
    if (!QJAllocateMpiBuffers(&mpi, log, fn))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (stp->dir == QJ_DIR_BOTH) {
        log(8, "%s: Invalid direction. Must be either read or write. dir 0x%x", fn, stp->dir);
        return QJ_STATUS_INVALID_PASSTHRU_DIR;
    }
    U16 handle = 0;
    const U32 mapped = hooks.mapHandle(ctrlId, targetId, &handle);
    if (mapped != 0)
        return mapped;
    void* m = mpi.pMessageFrame;
    PutField<U16>(m, sata::kDevHandle, handle);
    PutField<U8>(m, sata::kFunction, KX_MPI2_FUNCTION_SATA_PASSTHROUGH);
    PutField<U16>(m, sata::kFlags, static_cast<U16>(stp->stpFlags & 0xFFFF));
    PutField<U32>(m, sata::kDataLength, stp->dataLen);
    std::memcpy(static_cast<U8*>(m) + sata::kFis, stp->fis, sizeof stp->fis);
    if (!isRead && stp->dataLen)
        std::memcpy(mpi.pDataWrite, data, stp->dataLen);
    const U32 rval = sendChecked(ch, log, &mpi, fn);
    if (rval != 0)
        return rval;
    const U8* reply = static_cast<const U8*>(mpi.pReplyFrame);
    stp->connectionStatus = reply[sata::kReplySasStatus];
    const U16 ioc = iocStatusOf(mpi);
    if (ioc != 0) {
        log(8, "%s: STP Passthru failed!! maskedIOCStatus 0x%x", fn, ioc);
        return kIocFailed + ioc;
    }
    std::memcpy(fisArea, reply + QJ_SATA_REPLY_FIS_OFFSET, std::min(stp->fisResponseLen, QJ_SATA_REPLY_FIS_ROOM));
    if (isRead && stp->dataLen)
        std::memcpy(data, mpi.pDataRead, stp->dataLen);
    return 0;
}

U32 QJFireSMPCmd(QJDriverChannel& ch, const QJPassThruHooks& hooks, U32 ctrlId, void* record, bool extended) {
    static const char* const fn = "FireSMPCmd";
    const QJLogFn log = hooks.log;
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
    log(2, "%s: responseLen 0x%x replyFrameSize 0x%x", fn, ext->responseLen, mpi.replyFrameSize);
    if (!QJAllocateMpiBuffers(&mpi, log, fn))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    void* m = mpi.pMessageFrame;
    PutField<U8>(m, smp::kFlags, smp::kImmediate);
    PutField<U8>(m, smp::kPort, extended ? ext->sasPortNumber : QJ_SMP_NO_PORT);
    PutField<U8>(m, smp::kFunction, KX_MPI2_FUNCTION_SMP_PASSTHROUGH);
    PutField<U16>(m, smp::kRequestLength, static_cast<U16>(ext->requestLen));
    PutField<U64>(m, smp::kSasAddress, ext->sasAddr);
    if (ext->requestLen)
        std::memcpy(static_cast<U8*>(m) + QJ_SMP_REQUEST_HEAD, request, ext->requestLen);
    hooks.hexDump("SMP request", static_cast<U8*>(m) + QJ_SMP_REQUEST_HEAD, ext->requestLen);
    const U32 rval = sendChecked(ch, log, &mpi, fn);
    if (rval != 0)
        return rval;
    const U8* reply = static_cast<const U8*>(mpi.pReplyFrame);
    const U16 ioc = iocStatusOf(mpi);
    const U8 sasStatus = reply[smp::kReplySasStatus];
    if (ioc != 0 && ioc != kIocSmpDataOverrun) {
        bool decode = false;
        if (ioc == kIocInternalError || ioc == kIocInvalidField) {
            // The adapter's own reply-frame size (IOC FACTS, in 4-byte units).
            KX_MPI2_IOC_FACTS_REPLY_MSG facts{};
            const U32 adapterBytes = GetIOCFacts(ch, ctrlId, &facts) == 0 ? facts.ReplyFrameSize * 4u : 0;
            if (adapterBytes != 0 && mpi.replyFrameSize > adapterBytes) {
                log(4, "%s: requested reply frame size (0x%x) is greater than iocfacts reply frame size (0x%x)", fn,
                    mpi.replyFrameSize, adapterBytes);
                decode = true;
            }
        } else {
            log(8, "%s: SMP Passthru failed!! maskedIOCStatus 0x%x", fn, ioc);
        }
        if (!decode)
            return kIocFailed + ioc;
    }
    *connectionStatus = sasStatus;
    if (sasStatus != 0) {
        // The expander's own failure: callers read connectionStatus.
        log(4, "%s: Non zero SASStatus. SASStatus from reply frame = 0x%X", fn, sasStatus);
        return 0;
    }
    const U16 responseLength = GetField<U16>(reply, smp::kReplyResponseLength);
    if (responseLength == 0) {
        log(4, "%s: IOCStatus is SUCCESS but response data length from reply frame is zero", fn);
        return 0;
    }
    // The reply buffer holds responseLen bytes of response at most.
    const U32 room = mpi.replyFrameSize - QJ_SMP_REPLY_HEAD;
    const U32 n = std::min<U32>({responseLength, ext->responseLen, room});
    if (responseLength > ext->responseLen)
        log(4, "%s: response data length 0x%x is more than the response buffer 0x%x", fn, responseLength,
            ext->responseLen);
    std::memcpy(response, reply + QJ_SMP_REPLY_HEAD, n);
    return ioc == kIocSmpDataOverrun ? kIocFailed + ioc : 0;
}

U32 QJPrepareForPdFirmwareDownload(const QJFwPrepareRules& r, QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "PrepareForPDFirmwareDownload";
    auto failed = [&](const char* text, U32 rval) {
        if (text != nullptr)
            r.log(8, text, fn, rval);
        return rval;
    };
    if (p->pData == nullptr)
        return failed(r.nullData, QJ_STATUS_INVALID_DATA_PTR);
    const auto* dcmd = static_cast<const QJ_DCMD_INPUT_T*>(p->pData);
    U8 physDiskNum = 0xFF;
    if (const U32 rc = r.lookup(p->ctrlId, dcmd->mbox.s[0], fn, &physDiskNum))
        return rc;
    if (dcmd->pData == nullptr)
        return failed(r.nullData, QJ_STATUS_INVALID_DATA_PTR);
    U8 updateTime = static_cast<const KX_PD_FW_DOWNLOAD_PARAMS*>(dcmd->pData)->updateTime;
    if (updateTime == 0 && r.defaultUpdateTime != 0)
        updateTime = r.defaultUpdateTime;
    U8* raw = static_cast<U8*>(qjcore::QJZeroAlloc(sizeof(MPI2_CONFIG_PAGE_SASIOUNIT_1)));
    if (raw == nullptr)
        return failed(r.noMemory, QJ_STATUS_MEMORY_ALLOC_FAILED);
    // The page is read whole, one entry per phy, and written back whole.
    U32 length = 0;
    U32 rval = GetSasIOUnitPage1(p->ctrlId, &raw, &length);
    std::unique_ptr<U8, decltype(&std::free)> page(raw, std::free);
    if (rval != 0)
        return failed(r.readFailed, rval);
    if (length < sizeof(MPI2_CONFIG_PAGE_SASIOUNIT_1))
        return failed(r.shortPageLogged ? r.readFailed : nullptr, QJ_STATUS_INVALID_DATA_SIZE);
    MPI2_CONFIG_PAGE_SASIOUNIT_1 unit1;
    std::memcpy(&unit1, raw, sizeof unit1);
    // The page goes back as it was read: one whose count disagrees with
    // the phys it holds is not whole and is never written.
    if (!ioUnitPage1Whole(raw, length)) {
        r.log(8, "%s: SAS IO unit page 1 counts %u phys in its %u bytes", fn,
              unsigned(unit1.NumPhys), unsigned(length));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    if (r.delays != nullptr)
        r.log(2, r.delays, fn, unit1.ReportDeviceMissingDelay, unit1.IODeviceMissingDelay);
    const bool setIo = r.ioMissingDelay != 0 && unit1.IODeviceMissingDelay == 0;
    if (unit1.ReportDeviceMissingDelay == 0 || setIo) {
        if (unit1.ReportDeviceMissingDelay == 0) {
            unit1.ReportDeviceMissingDelay = std::max<U8>(r.reportAtLeastUpdateTime ? updateTime : 0, 60);
            unit1.AdditionalControlFlags |= r.controlFlags;
        }
        if (setIo)
            unit1.IODeviceMissingDelay = r.ioMissingDelay;
        std::memcpy(raw, &unit1, sizeof unit1);
        if ((rval = SetIOUnitPage1(p->ctrlId, raw, length)) != 0)
            return failed(r.writeFailed, rval);
    }
    page.reset();
    return physDiskNum == 0xFF || r.readyMember == nullptr ? 0 : r.readyMember(p->ctrlId, physDiskNum, updateTime);
}

}  // namespace qjcore
