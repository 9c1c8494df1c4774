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
    if (rval == QJ_STATUS_OS_CMD_FAILED && QJReplyIocStatus(mpi.pReplyFrame) == KX_MPI2_IOCSTATUS_NO_REPLY) {
        *outcome = QJSepOutcome::NoReply;
        return rval;
    }
    if (rval != 0) {
        *outcome = QJSepOutcome::Transport;
        return rval;
    }
    const U16 ioc = QJReplyIocStatus(mpi.pReplyFrame) & KX_MPI2_IOCSTATUS_MASK;
    if (ioc != 0) {
        *outcome = QJSepOutcome::IocStatus;
        *iocStatus = ioc;
        return kIocFailed | ioc;
    }
    PutField<U32>(request, QJ_SEP_SLOT_STATUS,
                  GetField<U32>(static_cast<const U8*>(mpi.pReplyFrame), kReplySlotStatus));
    return 0;
}

}  // namespace qjcore
