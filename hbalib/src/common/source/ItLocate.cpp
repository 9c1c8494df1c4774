// The drive's locate indication, set and cleared through the enclosure
// processor of the drive's enclosure: the slot status is read and written
// back with only the identify request changed.
#include <cstdlib>
#include <cstring>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

constexpr U32 kSepRequestSize = 32, kSepReplySize = 32, kSepSenseSize = 256;
// Offsets of the MPI SCSI enclosure processor request and reply.
constexpr U32 kSepFunction = 3, kSepAction = 4, kSepFlags = 5, kSepMsgFlags = 7, kSepVpId = 8,
              kSepVfId = 9, kSepChainOffset = 2, kSepSlotStatus = 12, kSepSlot = 28,
              kSepEnclosureHandle = 30;
constexpr U32 kSepReplySlotStatus = 20;
constexpr U8 kSepActionWrite = 0x00, kSepActionRead = 0x01;
constexpr U8 kSepFlagsEnclosureSlot = 0x01;
constexpr U32 kSlotIdentifyRequest = 0x00020000;
constexpr U32 kIocFailed = 0x4000;

}  // namespace

U32 FireSEPRequest(U32 ctrlId, U8* request) {
    const char* fn = "FireSEPRequest";
    request[kSepChainOffset] = 0;
    request[kSepMsgFlags] = 0;
    request[kSepVpId] = 0;
    request[kSepVfId] = 0;
    request[kSepFunction] = KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR;
    QJ_MPI_IOCTL_T mpi;
    mpi.ctrlId = ctrlId;
    mpi.messageFrameSize = kSepRequestSize;
    mpi.replyFrameSize = kSepReplySize;
    mpi.senseDataSize = kSepSenseSize;
    mpi.pMessageFrame = std::calloc(1, kSepRequestSize);
    mpi.pReplyFrame = std::calloc(1, kSepReplySize);
    mpi.pSenseData = std::calloc(1, kSepSenseSize);
    struct Free {
        QJ_MPI_IOCTL_T* m;
        ~Free() { qjcore::FreeMpiIOCTL(m); }
    } release{&mpi};
    if (!mpi.pMessageFrame || !mpi.pReplyFrame || !mpi.pSenseData) {
        DebugLog(8, "%s:  Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::memcpy(mpi.pMessageFrame, request, kSepRequestSize);
    const U32 rval = qjcore::SendMpiIoctlChecked(ItChannel(), &mpi);
    if (rval == QJ_STATUS_OS_CMD_FAILED &&
        qjcore::QJReplyIocStatus(mpi.pReplyFrame) == KX_MPI2_IOCSTATUS_NO_REPLY) {
        DebugLog(1, "%s: Exit rval = 0x%x", fn, rval);
        return rval;
    }
    if (rval != 0) {
        DebugLog(2, "%s:  SendMpiIoctl returned rval = 0x%x", fn, rval);
        return rval;
    }
    const U16 ioc = qjcore::QJReplyIocStatus(mpi.pReplyFrame) & KX_MPI2_IOCSTATUS_MASK;
    if (ioc != 0) {
        DebugLog(8, "%s:  SendMpiIoctl returned maskedIOCStatus = 0x%x", fn, ioc);
        return kIocFailed | ioc;
    }
    PutField<U32>(request, kSepSlotStatus,
             GetField<U32>(static_cast<const U8*>(mpi.pReplyFrame), kSepReplySlotStatus));
    return 0;
}

U32 LocatePD(U32 ctrlId, U16 deviceId, U8 stopLocate) {
    const char* fn = "LocatePD";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: invalid ctrl id = 0x%x", fn, ctrlId);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    if (e.enclDeviceId == QJ_INVALID_HANDLE && e.enclType != 2) {
        DebugLog(8, "%s: Device Not Within Enclosure", fn);
        return QJ_STATUS_PD_CANNOT_LOCATE;
    }
    if (e.enclType == 0) {
        DebugLog(
            8,
            "%s: Device within Enclosure, but Enclosure management type is UNKNOWN, can not locate",
            fn);
        return QJ_STATUS_PD_CANNOT_LOCATE;
    }
    U16 enclosure = e.zonedEnclIndex;
    if (e.enclType == 2)
        enclosure = e.sgpioEnclHandle;
    else if (e.deviceId == e.enclDeviceId)
        enclosure = e.enclIndex;

    U8 req[kSepRequestSize] = {};
    req[kSepAction] = kSepActionRead;
    req[kSepFlags] = kSepFlagsEnclosureSlot;
    PutField<U16>(req, kSepSlot, e.slotNumber);
    PutField<U16>(req, kSepEnclosureHandle, enclosure);
    U32 rval = FireSEPRequest(ctrlId, req);
    if (rval != 0) {
        // Writing a status that was never read would clear the slot's other
        // indications: the locate ends here.
        DebugLog(2, "%s: Read FireSEPRequest Failed rval = 0x%x", fn, rval);
        return rval;
    }
    U32 slotStatus = GetField<U32>(req, kSepSlotStatus);
    DebugLog(2, "%s: Read FireSEPRequest Success slotStatus = 0x%x", fn, slotStatus);
    slotStatus =
        stopLocate ? (slotStatus & ~kSlotIdentifyRequest) : (slotStatus | kSlotIdentifyRequest);
    std::memset(req, 0, sizeof req);
    req[kSepAction] = kSepActionWrite;
    req[kSepFlags] = kSepFlagsEnclosureSlot;
    PutField<U32>(req, kSepSlotStatus, slotStatus);
    PutField<U16>(req, kSepSlot, e.slotNumber);
    PutField<U16>(req, kSepEnclosureHandle, enclosure);
    DebugLog(2, "%s:  stopLocate = 0x%x, sepReq.SlotStatus = 0x%x", fn, stopLocate, slotStatus);
    rval = FireSEPRequest(ctrlId, req);
    if (rval == 0)
        DebugLog(8, "%s:  FireSEPRequest Success", fn);
    else
        DebugLog(8, "%s:  FireSEPRequest Failed rval = 0x%x", fn, rval);
    return rval;
}

U32 StartLocatePD(QJ_LIB_CMD_PARAM_T* p) {
    return LocatePD(p->ctrlId, p->pdRef.deviceId, 0);
}
U32 StopLocatePD(QJ_LIB_CMD_PARAM_T* p) {
    return LocatePD(p->ctrlId, p->pdRef.deviceId, 1);
}

}  // namespace qjit
