// The flash transfers both libraries send: every chunk one MPI request with
// the reply sentinel, its buffers freed on every path, and only the
// adapter's success taken as success.
#include "hbalib/src/core/QjFwTransfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "libmods/DataPro/KxMpiFwDownload.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiToolboxClean.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/RecordNotes.h"

namespace qjcore {

namespace {

constexpr U32 kUploadRequestSize = 48;
constexpr U32 kUploadReplySize = 24;
constexpr U32 kUploadSenseSize = 256;
// Offsets of the MPI firmware-upload request and reply.
constexpr U32 kReqImageType = 0, kReqFunction = 3, kReqImageOffset = 24, kReqImageSize = 28;
constexpr U32 kReplyActualImageSize = 20;
constexpr U32 kReplyMsgLength = 2;
constexpr U16 kIocStatusInvalidField = 0x0007;
constexpr U8 kMarks[] = {0xA5, 0x5A};

}  // namespace

U32 QJUploadImage(QJDriverChannel& ch, const QJFwTransferProfile& p, U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actualSize) {
    static const char* const fn = "UploadImage";
    if (!p.known(ctrlId)) {
        p.log(8, "%s: pCtrl is Null, ctrlId 0x%x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    if (buffer == nullptr && size != 0)
        return QJ_STATUS_INVALID_DATA_PTR;
    U32 done = 0;
    do {
        const U32 chunk = std::min(size - done, p.uploadChunk);
        QJMpiRequest request(ctrlId, 0, kUploadRequestSize, kUploadReplySize, kUploadSenseSize);
        QJ_MPI_IOCTL_T& mpi = request.mpi;
        mpi.dataReadSize = chunk;
        if (!QJAllocateMpiBuffers(&mpi, p.log, fn))
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        U8* m = static_cast<U8*>(mpi.pMessageFrame);
        m[kReqImageType] = imageType;
        m[kReqFunction] = KX_MPI2_FUNCTION_FW_UPLOAD;
        const U32 offset = startOffset + done;
        std::memcpy(m + kReqImageOffset, &offset, sizeof offset);
        std::memcpy(m + kReqImageSize, &chunk, sizeof chunk);
        U8* reply = static_cast<U8*>(mpi.pReplyFrame);
        U8* data = static_cast<U8*>(mpi.pDataRead);
        // Neither the chunk nor the reply's image size tells how much of it
        // arrived: both are marked before the request, and an answer that
        // keeps a mark is asked once more under the other. One that keeps
        // it twice was cut, and nothing of it reaches the image.
        U32 rval = 0;
        for (U32 asked = 0;; ++asked) {
            const U8 mark = kMarks[asked];
            std::memset(reply, 0, kUploadReplySize);
            std::memset(reply + kReplyActualImageSize, mark, sizeof(U32));
            if (chunk)
                std::memset(data, mark, chunk);
            rval = SendMpiIoctlChecked(ch, &mpi);
            if (rval != 0) {
                p.log(8, "%s: SendMpiIoctl failed retVal 0x%x", fn, rval);
                return rval;
            }
            U32 markWord;
            std::memset(&markWord, mark, sizeof markWord);
            const bool whole = U32(reply[kReplyMsgLength]) * 4 >= kUploadReplySize &&
                               GetField<U32>(reply, kReplyActualImageSize) != markWord &&
                               (chunk == 0 || QJReplyIocStatus(reply) != 0 || data[chunk - 1] != mark);
            if (whole)
                break;
            // What was kept of it is the answer that looked cut.
            QJDropReads(ch, ctrlId);
            if (asked + 1 == sizeof kMarks) {
                p.log(8, "%s: the upload of offset 0x%x was not read whole", fn, offset);
                recordnotes::note("the firmware upload's reply or data was not read whole");
                return QJ_STATUS_OS_CMD_FAILED;
            }
        }
        const U32 actual = GetField<U32>(reply, kReplyActualImageSize);
        const U16 ioc = QJReplyIocStatus(reply) & KX_MPI2_IOCSTATUS_MASK;
        if (ioc != 0) {
            p.log(8, "%s: Upload failed, maskedIOCStatus = %04x (%s) pFwUploadReply->ActualImageSize 0x%x", fn, ioc,
                     p.iocText(ioc), actual);
            if (size < actual) {
                if (actualSize != nullptr)
                    *actualSize = actual;
                p.log(8, "%s: QJ_ERR_INCORRECT_DATA_SIZE 0x%x (U32)bufferSize 0x%x bufferSize 0x%x", fn,
                         QJ_STATUS_INVALID_DATA_SIZE, size, size);
                return QJ_STATUS_INVALID_DATA_SIZE;
            }
            return QJ_IOC_STATUS_BASE + ioc;
        }
        if (chunk)
            std::memcpy(buffer + done, mpi.pDataRead, chunk);
        if (actualSize != nullptr)
            *actualSize = actual;
        done += chunk;
    } while (done < size);
    return 0;
}

U32 QJDoFwDownload(QJDriverChannel& ch, const QJFwTransferProfile& p, U32 ctrlId, U8 imageType, const U8* image, U32 length, U32 startOffset) {
    static const char* const fn = "doFwDownload";
    if (!p.known(ctrlId)) {
        p.log(8, "%s: pCtrl is Null, ctrlId 0x%x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    if ((image == nullptr && length != 0) || U64(startOffset) + length > 0xFFFFFFFFull) {
        p.log(8, "%s: Invalid imageLen %d or imageBuf", fn, int(length));
        return QJ_STATUS_INVALID_PARAMETER;
    }
    U32 rval = 0;
    for (U32 sent = 0; sent < length;) {
        const U32 chunk = std::min(length - sent, KX_MPI2_FW_DOWNLOAD_CHUNK);
        const bool last = sent + chunk == length;
        QJMpiRequest request(ctrlId, p.downloadTimeout(), KX_MPI2_FW_DOWNLOAD_REQUEST_SIZE,
                             KX_MPI2_FW_DOWNLOAD_REPLY_SIZE, 0);
        request.mpi.dataWriteSize = chunk;
        if (!QJAllocateMpiBuffers(&request.mpi, p.log, fn)) {
            rval = QJ_STATUS_MEMORY_ALLOC_FAILED;
            break;
        }
        KX_MPI2_FW_DOWNLOAD_REQUEST m{};
        m.ImageType = imageType;
        m.Function = KX_MPI2_FUNCTION_FW_DOWNLOAD;
        m.MsgFlags = last ? KX_MPI2_FW_DOWNLOAD_MSGFLGS_LAST_SEGMENT : 0;
        m.TotalImageSize = length;
        m.ImageOffset = startOffset + sent;
        m.ImageSize = chunk;
        std::memcpy(request.mpi.pMessageFrame, &m, sizeof m);
        std::memcpy(request.mpi.pDataWrite, image + sent, chunk);
        rval = SendMpiIoctlChecked(ch, &request.mpi);
        if (rval != 0) {
            p.log(8, "%s: SendMpiIoctl failed retVal 0x%x", fn, rval);
            break;
        }
        const void* reply = request.mpi.pReplyFrame;
        const U16 ioc = QJReplyIocStatus(reply) & KX_MPI2_IOCSTATUS_MASK;
        const U32 logInfo = QJReplyLogInfo(reply);
        if (ioc == 0x0002) {
            p.log(8, "%s: SendMpiIoctl IO Status returns busy", fn);
            rval = QJ_IOC_STATUS_BASE + ioc;
        } else if (p.logInfoRules && ioc == 0x0007 && logInfo == KX_MPI2_FW_DOWNLOAD_LOGINFO_HASH_MISMATCH) {
            p.log(8, "%s: SendMpiIoctl IO Status returns hashkey mismatch", fn);
            rval = QJ_STATUS_IMAGE_INVALID_HASH_KEY;
        } else if (p.logInfoRules && ioc == 0x0004 && logInfo == KX_MPI2_FW_DOWNLOAD_LOGINFO_DOWNGRADE_GATE) {
            p.log(8,
                     "%s: FW download rejected by downgrade gate - image version is below MinFwDnldVersion, "
                     "IOCLogInfo 0x%x",
                     fn, logInfo);
            rval = QJ_STATUS_IMAGE_BELOW_MINIMUM;
        } else if (ioc != 0) {
            p.log(8,
                     "%s: Download failed, maskedIOCStatus = %04x (%s) pFwDownloadReply->IOCStatus 0x%x "
                     "pFwDownloadReply->IOCLogInfo 0x%x",
                     fn, ioc, p.iocText(ioc), QJReplyIocStatus(reply), logInfo);
            rval = QJ_IOC_STATUS_BASE + ioc;
        } else if (p.logInfoRules && logInfo == KX_MPI2_FW_DOWNLOAD_LOGINFO_POWER_ON_RESET) {
            p.log(2, "%s: Power on reset required", fn);
            rval = QJ_STATUS_FLASH_NEEDS_POWER_CYCLE;
            break;
        }
        if (rval != 0)
            break;
        sent += chunk;
    }
    if (rval == 0)
        p.log(2, "%s: Download succeeded", fn);
    else if (rval != QJ_STATUS_FLASH_NEEDS_POWER_CYCLE)
        p.log(8, "%s: Download Failed, retVal 0x%x", fn, rval);
    return rval;
}

U32 QJToolboxClean(QJDriverChannel& ch, QJLogFn log, U32 ctrlId, U32 flags, U32 timeout) {
    static const char* const fn = "UseToolBoxToClean";
    if (flags != KX_MPI2_TOOLBOX_CLEAN_ALL_PERSIST_PAGES && flags != KX_MPI2_TOOLBOX_CLEAN_OTHER_PERSIST_PAGES) {
        log(8, "%s: Clean flags 0x%x not supported", fn, flags);
        return QJ_STATUS_ERASE_REGION_UNSUPPORTED;
    }
    QJMpiRequest x(ctrlId, timeout, KX_MPI2_TOOLBOX_CLEAN_REQUEST_SIZE, KX_MPI2_TOOLBOX_CLEAN_REPLY_SIZE, 0);
    if (!QJAllocateMpiBuffers(&x.mpi, log, fn))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    auto* request = static_cast<KX_MPI2_TOOLBOX_CLEAN_REQUEST*>(x.mpi.pMessageFrame);
    request->Tool = KX_MPI2_TOOLBOX_CLEAN_TOOL;
    request->Function = KX_MPI2_FUNCTION_TOOLBOX;
    request->Flags = flags;
    const U32 rval = SendMpiIoctlChecked(ch, &x.mpi);
    if (rval != 0) {
        log(8, "%s: Failed to erase man pages in persistent region", fn);
        return rval;
    }
    const U16 iocStatus = QJReplyIocStatus(x.mpi.pReplyFrame);
    log(2, "%s: IOCStatus = %d", fn, iocStatus);
    if (iocStatus == 0)
        return 0;
    if (iocStatus == kIocStatusInvalidField)
        log(8, "%s: Existing firmware does not support this operation", fn);
    return QJ_IOC_STATUS_BASE + iocStatus;
}

U32 QJImageWordSum(const U8* image, U32 length) {
    U32 sum = 0;
    for (U32 i = 0; i + 4 <= length; i += 4)
        sum += GetField<U32>(image, i);
    return sum;
}

}  // namespace qjcore
