/*
 * Sends a single enclosure processor request and builds the slot locate on such requests.
 * QJFireSEPRequest copies the caller's buffer into a message frame, sends it and puts the reply's
 * slot status back into that same buffer. QJLocateSlot depends on this: after a read through its
 * callback it takes the status from the request it passed in. The step record that QJLocateStepOf
 * extracts selects whether the locate reads, writes, or does both in one call.
 */
#include "hbalib/src/core/QjSepRequest.h"

#include <cstdlib>
#include <cstring>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {
constexpr U32 kReplySize = 32, kSenseSize = 256;
constexpr U32 kFunction = 3, kMsgFlags = 7, kVpId = 8, kVfId = 9, kChainOffset = 2;
constexpr U32 kReplySlotStatus = 20;
constexpr U32 kIocFailed = 0x4000;
}  // namespace

U32 QJFireSEPRequest(QJDriverChannel& ch, U32 ctrlId, U8* request, QJSepOutcome* outcome, U16* iocStatus) {
    *outcome = QJSepOutcome::Ok;
    *iocStatus = 0;
    request[kChainOffset] = 0;
    request[kMsgFlags] = 0;
    request[kVpId] = 0;
    request[kVfId] = 0;
    request[kFunction] = KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR;
    QJ_MPI_IOCTL_T mpi;
    mpi.ctrlId = ctrlId;
    mpi.messageFrameSize = QJ_SEP_REQUEST_SIZE;
    mpi.replyFrameSize = kReplySize;
    mpi.senseDataSize = kSenseSize;
    mpi.pMessageFrame = qjcore::QJZeroAlloc(QJ_SEP_REQUEST_SIZE);
    mpi.pReplyFrame = qjcore::QJZeroAlloc(kReplySize);
    mpi.pSenseData = qjcore::QJZeroAlloc(kSenseSize);
    // Declared before the allocation check, so the early return after a partly failed allocation
    // also goes through the release.
    struct Free {
        QJ_MPI_IOCTL_T* m;
        ~Free() { FreeMpiIOCTL(m); }
    } release{&mpi};
    if (!mpi.pMessageFrame || !mpi.pReplyFrame || !mpi.pSenseData) {
        *outcome = QJSepOutcome::NoMemory;
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::memcpy(mpi.pMessageFrame, request, QJ_SEP_REQUEST_SIZE);
    const U32 rval = SendMpiIoctlChecked(ch, &mpi);
    // Tested ahead of the general failure below, which would otherwise report a missing reply as
    // Transport; the returned status is the same either way.
    if (rval == QJ_STATUS_OS_CMD_FAILED && QJReplyIocStatus(mpi.pReplyFrame) == KX_MPI2_IOCSTATUS_NO_REPLY) {
        *outcome = QJSepOutcome::NoReply;
        return rval;
    }
    if (rval != 0) {
        *outcome = QJSepOutcome::Transport;
        return rval;
    }
    // Bits outside the mask do not make a request fail. A masked status of 0x22 is returned as
    // 0x4022, with 0x22 alone in *iocStatus.
    const U16 ioc = QJReplyIocStatus(mpi.pReplyFrame) & KX_MPI2_IOCSTATUS_MASK;
    if (ioc != 0) {
        *outcome = QJSepOutcome::IocStatus;
        *iocStatus = ioc;
        return kIocFailed | ioc;
    }
    // Moves the status from offset 20 of the reply to offset 12 of the request, over whatever the
    // caller sent there.
    PutField<U32>(request, QJ_SEP_SLOT_STATUS,
                  GetField<U32>(static_cast<const U8*>(mpi.pReplyFrame), kReplySlotStatus));
    return 0;
}

U32 QJLocateStepOf(const QJ_LIB_CMD_PARAM_T* p, QJ_PD_LOCATE_STEP_T** step) {
    *step = nullptr;
    // Both must be empty: a null buffer with a size, or a buffer of size 0, is refused by the next
    // check.
    if (p->dataSize == 0 && p->pData == nullptr)
        return 0;
    if (p->pData == nullptr || p->dataSize != sizeof(QJ_PD_LOCATE_STEP_T))
        return QJ_STATUS_INVALID_DATA_SIZE;
    // Points into the command's own buffer, so the status a read step stores reaches the caller
    // without a copy.
    auto* s = static_cast<QJ_PD_LOCATE_STEP_T*>(p->pData);
    if (s->step != QJ_LOCATE_STEP_READ && s->step != QJ_LOCATE_STEP_WRITE)
        return QJ_STATUS_INVALID_PARAMETER;
    *step = s;
    return 0;
}

U32 QJLocateSlot(U32 (*fire)(U32 ctrlId, U8* request), QJLogFn log, U32 ctrlId, U16 enclosure, U16 slot,
                 bool stop, QJ_PD_LOCATE_STEP_T* step) {
    U8 req[QJ_SEP_REQUEST_SIZE] = {};
    U32 slotStatus = 0;
    // A write step sends no read, so its record must already carry the status an earlier read step
    // returned.
    if (step != nullptr && step->step == QJ_LOCATE_STEP_WRITE) {
        slotStatus = step->slotStatus;
    } else {
        req[QJ_SEP_ACTION] = QJ_SEP_ACTION_READ;
        req[QJ_SEP_FLAGS] = QJ_SEP_FLAGS_ENCLOSURE_SLOT;
        PutField<U16>(req, QJ_SEP_SLOT, slot);
        PutField<U16>(req, QJ_SEP_ENCLOSURE_HANDLE, enclosure);
        const U32 rval = fire(ctrlId, req);
        if (rval != 0) {
            log(2, "LocatePD: Read FireSEPRequest Failed rval = 0x%x", rval);
            return rval;
        }
        slotStatus = GetField<U32>(req, QJ_SEP_SLOT_STATUS);
        log(2, "LocatePD: Read FireSEPRequest Success slotStatus = 0x%x", slotStatus);
        // A read step ends here with the slot unchanged; after a failed read the record keeps its
        // old status.
        if (step != nullptr) {
            step->slotStatus = slotStatus;
            return 0;
        }
    }
    // Starting on a status of 0x00000100 writes 0x00020100; stopping on 0x00020100 writes
    // 0x00000100.
    slotStatus = stop ? (slotStatus & ~QJ_SEP_SLOT_IDENTIFY_REQUEST) : (slotStatus | QJ_SEP_SLOT_IDENTIFY_REQUEST);
    // The buffer still holds the read request and its returned status, so it is cleared before the
    // write is built.
    std::memset(req, 0, sizeof req);
    req[QJ_SEP_ACTION] = QJ_SEP_ACTION_WRITE;
    req[QJ_SEP_FLAGS] = QJ_SEP_FLAGS_ENCLOSURE_SLOT;
    PutField<U32>(req, QJ_SEP_SLOT_STATUS, slotStatus);
    PutField<U16>(req, QJ_SEP_SLOT, slot);
    PutField<U16>(req, QJ_SEP_ENCLOSURE_HANDLE, enclosure);
    log(2, "LocatePD:  stopLocate = 0x%x, sepReq.SlotStatus = 0x%x", unsigned(stop), slotStatus);
    const U32 rval = fire(ctrlId, req);
    if (rval == 0)
        log(8, "LocatePD:  FireSEPRequest Success");
    else
        log(8, "LocatePD:  FireSEPRequest Failed rval = 0x%x", rval);
    return rval;
}

}  // namespace qjcore
