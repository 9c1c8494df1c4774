// The extended diagnostic-buffer commands: the library lays each caller's
// record out as the driver's payload, sends it on the controller's channel
// (callbacks 28 and 30-35) and copies the answer back. The buffers and the
// trigger lists themselves live in the driver.
#include "hbalib/src/common/source/ItDiagBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/KxDrvDiag.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// "Diag buffer release failed": with the driver's refusal, what a failed
// registration reports as "not registered".
constexpr U32 kDiagReleaseFailed = 0x8165;

// IOCCapabilities bits of the buffer types.
constexpr U32 kCapTrace = 0x08, kCapSnapshot = 0x10, kCapExtended = 0x20;
// Byte 13 of the driver parameters: bit 1 the additional query.
constexpr U8 kDriverExtQuery = 0x02;

// Trigger data each type carries at most.
constexpr U32 kMasterBytes = sizeof(QJ_MASTER_TRIGGER_DATA_EXT_T);
constexpr U32 kEventBytes = sizeof(QJ_EVENT_TRIGGER_DATA_EXT_T);
constexpr U32 kSenseBytes = sizeof(QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T);
constexpr U32 kMpiBytes = sizeof(QJ_MPI_TRIGGER_DATA_EXT_T);
static_assert(kMpiBytes == sizeof(KX_DRV_DIAG_TRIGGER::data));

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<U8, FreeDeleter>;

U64 address(const void* p) { return static_cast<U64>(reinterpret_cast<uintptr_t>(p)); }

hvk::HvkMgmtHandle channelOf(U32 ctrlId) {
    const U32 slot = qjcore::QJMgmtSlot(ctrlId);
    return slot < qjcore::QJ_MAX_MGMT_HANDLES ? ItChannel().mgmtHandle[slot] : 0;
}

U64 callbackOf(U32 kind) {
    switch (kind) {
        case QJ_DIAG_REQ_REGISTER:
            return KX_DRV_CB_DIAG_REGISTER;
        case QJ_DIAG_REQ_UNREGISTER:
            return KX_DRV_CB_DIAG_UNREGISTER;
        case QJ_DIAG_REQ_QUERY:
            return KX_DRV_CB_DIAG_QUERY;
        case QJ_DIAG_REQ_READ:
            return KX_DRV_CB_DIAG_READ;
        case QJ_DIAG_REQ_RELEASE:
            return KX_DRV_CB_DIAG_RELEASE;
        case QJ_DIAG_REQ_EXT_QUERY:
            return KX_DRV_CB_DIAG_EXT_QUERY;
    }
    return 0;
}

// The area the driver writes back for a request, and the offset of the last
// byte it writes there: a query's whole record (its returned size the last
// byte of it that no request part shares), and for a read the bytes the read
// record declares, in the caller's staging area. Requests that answer only
// their status give none.
void answeredRecord(U32 kind, U8* request, U32 length, void** area, size_t* lastByte) {
    U8* payload = request + KX_DRV_DIAG_HEAD;
    *area = nullptr;
    if (kind == QJ_DIAG_REQ_QUERY && length >= sizeof(KX_DRV_DIAG_QUERY)) {
        *area = payload;
        *lastByte = offsetof(KX_DRV_DIAG_QUERY, totalBufferSize) + sizeof(U32) - 1;
    } else if (kind == QJ_DIAG_REQ_EXT_QUERY && length >= sizeof(KX_DRV_DIAG_EXT_QUERY)) {
        *area = payload;
        *lastByte = sizeof(KX_DRV_DIAG_EXT_QUERY) - 1;
    } else if (kind == QJ_DIAG_REQ_READ && length >= sizeof(KX_DRV_DIAG_READ)) {
        KX_DRV_DIAG_READ read;
        std::memcpy(&read, payload, sizeof read);
        if (read.length != 0 && read.stagingAddress != 0) {
            *area = reinterpret_cast<void*>(static_cast<uintptr_t>(read.stagingAddress));
            *lastByte = read.length - 1;
        }
    }
}

// The unique id a caller's 0 stands for.
U32 uniqueIdOf(U32 uniqueId, U8 bufferType) {
    return uniqueId != 0 ? uniqueId : (QJ_DIAG_DEFAULT_UNIQUE_ID | bufferType);
}

bool typeServed(const char* fn, U32 ctrlId, U8 bufferType) {
    if (IsDiagBufferTypeSupported(ctrlId, bufferType))
        return true;
    DebugLog(8, "%s: diag buffer type not supported by the driver", fn);
    return false;
}

// The bytes of trigger data a type carries, of `available` at `data`.
U32 triggerBytes(U32 triggerType, const void* data, U32 available) {
    if (data == nullptr)
        return 0;
    U32 most = 0;
    switch (triggerType) {
        case QJ_DIAGNOSTIC_TRIGGER_TYPE_MASTER:
            most = kMasterBytes;
            break;
        case QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT:
            most = kEventBytes;
            break;
        case QJ_DIAGNOSTIC_TRIGGER_TYPE_SCSI_SENSE:
            most = kSenseBytes;
            break;
        case QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO:
            most = kMpiBytes;
            break;
        default:
            return 0;
    }
    return std::min(available, most);
}

template <typename T>
U32 handle(QJ_LIB_CMD_PARAM_T* p, const char* name, U32 (*op)(U32, T*)) {
    if (p->dataSize < sizeof(T)) {
        DebugLog(8, "%s: dataSize (0x%x) < record size (0x%lx)", name, p->dataSize,
                 static_cast<unsigned long>(sizeof(T)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    return op(p->ctrlId, static_cast<T*>(p->pData));
}

}  // namespace

U32 GetDriverParams(hvk::HvkMgmtHandle channel) {
    const char* fn = "GetDriverParams";
    msgpt_ioctl_drv_parameters params;
    std::memset(&params, 0, sizeof params);
    // Parameters cut short say nothing of the extended query.
    const qjcore::QJRecordAnswer answer = qjcore::QJAskDriverParameters(channel, &params);
    const int rc = answer == qjcore::QJRecordAnswer::Whole ? 0 : -1;
    if (rc == 0) {
        DebugLog(2, "%s: Driver Params Value %x-%x", fn, (params.diagFlags >> 1) & 1u,
                 params.diagFlags & 1u);
        if (params.diagFlags & kDriverExtQuery)
            return 0;
    }
    DebugLog(8, "%s: This driver does not support additional query status 0x%x", fn,
             static_cast<unsigned>(rc));
    return QJ_STATUS_DIAG_QUERY_UNAVAILABLE;
}

bool IsDiagBufferTypeSupported(U32 ctrlId, U8 bufferType) {
    const QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return false;
    const U32 caps = ctrl->iocFacts.IOCCapabilities;
    switch (bufferType) {
        case QJ_DIAG_BUFFER_TYPE_TRACE:
            return (caps & kCapTrace) != 0;
        case QJ_DIAG_BUFFER_TYPE_SNAPSHOT:
            return (caps & kCapSnapshot) != 0;
        case QJ_DIAG_BUFFER_TYPE_EXTENDED:
            return (caps & kCapExtended) != 0;
    }
    return false;
}

U32 SendDiagnosticIoctl(U32 ctrlId, U32 kind, void* payload, U32 length) {
    const char* fn = "SendDiagnosticIoctl";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: pCtrl is NULL", fn);
        return QJ_STATUS_INVALID_CTRL;
    }
    const U64 callback = callbackOf(kind);
    if (callback == 0 || (payload == nullptr && length != 0))
        return QJ_STATUS_INVALID_PARAMETER;
    const hvk::HvkMgmtHandle channel = channelOf(ctrlId);
    // Registering and releasing buffers acts on the adapter beside the MPI
    // transport: what it answered before is asked again.
    if (kind != QJ_DIAG_REQ_QUERY && kind != QJ_DIAG_REQ_READ && kind != QJ_DIAG_REQ_EXT_QUERY)
        qjcore::QJDropReads(ItChannel(), ctrlId);
    if (kind == QJ_DIAG_REQ_EXT_QUERY) {
        const U32 rc = GetDriverParams(channel);
        if (rc != 0)
            return rc;
    }
    if (length > KX_DRV_DIAG_MAX_PAYLOAD) {
        DebugLog(8, "%s: size parameter %u exceeds maximum allowed", fn, length);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const U32 total = length + KX_DRV_DIAG_HEAD;
    Buffer request(static_cast<U8*>(qjcore::QJZeroAlloc(total)));
    if (!request)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    std::memcpy(request.get() + offsetof(KX_DRV_IOCTL_HEADER, maxDataSize), &total, sizeof total);
    if (length != 0)
        std::memcpy(request.get() + KX_DRV_DIAG_HEAD, payload, length);
    KX_DRV_DIAG_DESCRIPTOR descriptor;
    descriptor.size = kind == QJ_DIAG_REQ_READ ? KX_DRV_DIAG_HEAD + sizeof(KX_DRV_DIAG_READ) : total;
    descriptor.address = address(request.get());
    int rc = 0;
    U64 status = 1;
    auto ask = [&] {
        status = 1;
        rc = hvk::hvk_MgmtUserCallbackInvokeInt(channel, 0, callback, 2, &descriptor, &status);
        return rc != 0 || status != 0 ? -1 : 0;
    };
    // What the driver writes back is judged whole before it is used.
    void* answered = nullptr;
    size_t lastByte = 0;
    answeredRecord(kind, request.get(), length, &answered, &lastByte);
    const qjcore::QJRecordAnswer answer = answered != nullptr
                                              ? qjcore::QJReadDriverRecord(
                                                    answered, lastByte,
                                                    kind == QJ_DIAG_REQ_READ ? "diagnostic buffer data"
                                                                             : "diagnostic buffer",
                                                    ask)
                                              : (ask() == 0 ? qjcore::QJRecordAnswer::Whole
                                                            : qjcore::QJRecordAnswer::Refused);
    DebugLog(2, "%s: Brisan IOCTL Status %x-%x", fn, static_cast<unsigned>(rc),
             static_cast<unsigned>(status));
    // A platform call that failed, or that answered anything but 0, is
    // not taken for a driver's success.
    if (rc != 0) {
        DebugLog(8, "%s: Exit [retVal:status] [0x%x:0x%x]", fn, static_cast<unsigned>(rc),
                 unsigned(QJ_STATUS_OS_CMD_FAILED));
        return QJ_STATUS_OS_CMD_FAILED;
    }
    if (status != 0) {
        DebugLog(8, "%s: Exit [ioctlStatus:status] [0x%x:0x%x]", fn, static_cast<unsigned>(status),
                 unsigned(QJ_STATUS_OS_CMD_FAILED));
        return QJ_STATUS_OS_CMD_FAILED;
    }
    if (answer != qjcore::QJRecordAnswer::Whole) {
        DebugLog(8, "%s: the driver's diagnostic buffer %s came back cut short", fn,
                 kind == QJ_DIAG_REQ_READ ? "data" : "record");
        return QJ_STATUS_OS_CMD_FAILED;
    }
    if (length != 0)
        std::memcpy(payload, request.get() + KX_DRV_DIAG_HEAD, length);
    return 0;
}

U32 SendDiagnosticTriggerIoctl(U32 ctrlId, U32 triggerType, U32 triggerAction, void* data,
                               U32 length) {
    const char* fn = "SendDiagnosticTriggerIoctl";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: pCtrl is NULL", fn);
        return QJ_STATUS_INVALID_CTRL;
    }
    if (data == nullptr)
        length = 0;
    length = std::min<U32>(length, sizeof(KX_DRV_DIAG_TRIGGER::data));
    KX_DRV_DIAG_TRIGGER trigger;
    std::memset(&trigger, 0, sizeof trigger);
    if (triggerAction != QJ_DIAGNOSTIC_TRIGGER_ACTION_GET)
        qjcore::QJDropReads(ItChannel(), ctrlId);
    trigger.triggerAction = triggerAction;
    trigger.triggerType = triggerType;
    if (triggerAction == QJ_DIAGNOSTIC_TRIGGER_ACTION_SET && length != 0)
        std::memcpy(trigger.data, data, length);
    KX_DRV_DIAG_DESCRIPTOR descriptor;
    descriptor.size = sizeof trigger;
    descriptor.address = address(&trigger);
    U64 status = 1;
    int rc = 0;
    auto ask = [&] {
        status = 1;
        rc = hvk::hvk_MgmtUserCallbackInvokeInt(channelOf(ctrlId), 0, KX_DRV_CB_DIAG_TRIGGER, 2,
                                                &descriptor, &status);
        return rc != 0 || status != 0 ? -1 : 0;
    };
    // The trigger data a get answers is the caller's to use only whole.
    const bool answers = triggerAction == QJ_DIAGNOSTIC_TRIGGER_ACTION_GET && length != 0;
    const qjcore::QJRecordAnswer answer =
        answers ? qjcore::QJReadDriverRecord(trigger.data, length - 1, "diagnostic trigger", ask)
                : (ask() == 0 ? qjcore::QJRecordAnswer::Whole : qjcore::QJRecordAnswer::Refused);
    if (status != 0) {
        DebugLog(8, "%s: Exit retVal 0x%x", fn, unsigned(QJ_STATUS_OS_CMD_FAILED));
        return QJ_STATUS_OS_CMD_FAILED;
    }
    if (rc != 0)
        return static_cast<U32>(rc);
    if (answer != qjcore::QJRecordAnswer::Whole) {
        DebugLog(8, "%s: the driver's trigger record came back cut short", fn);
        return QJ_STATUS_OS_CMD_FAILED;
    }
    if (answers)
        std::memcpy(data, trigger.data, length);
    return 0;
}

U32 SendReceiveDiagBufferQueryExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T* rec) {
    const char* fn = "SendReceiveDiagBufferQueryExtFunc";
    if (rec == nullptr)
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    if (!typeServed(fn, ctrlId, rec->BufferType))
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    KX_DRV_DIAG_QUERY query;
    std::memset(&query, 0, sizeof query);
    query.bufferType = rec->BufferType;
    query.uniqueId = rec->UniqueId;
    const U32 rc = SendDiagnosticIoctl(ctrlId, QJ_DIAG_REQ_QUERY, &query, sizeof query);
    if (rc == 0) {
        rec->AppFlags = query.appFlags;
        rec->TotalBufferSize = query.totalBufferSize;
    }
    rec->UniqueId = query.uniqueId;
    return rc;
}

U32 SendReceiveDiagBufferExtendedQueryExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T* rec) {
    const char* fn = "SendReceiveDiagBufferExtendedQueryExtFunc";
    if (rec == nullptr)
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    if (!typeServed(fn, ctrlId, rec->BufferType))
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    KX_DRV_DIAG_EXT_QUERY query;
    std::memset(&query, 0, sizeof query);
    query.uniqueId = rec->UniqueId;
    const U32 rc = SendDiagnosticIoctl(ctrlId, QJ_DIAG_REQ_EXT_QUERY, &query, sizeof query);
    if (rc == 0) {
        rec->BufferReleasedCondition = query.bufferReleasedCondition;
        rec->TriggerType = query.triggerType;
        rec->TriggerInfo[0] = query.triggerInfo[0];
        rec->TriggerInfo[1] = query.triggerInfo[1];
    }
    rec->UniqueId = query.uniqueId;
    return rc;
}

U32 SendDiagBufferRegisterExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T* rec) {
    const char* fn = "SendDiagBufferRegisterExtFunc";
    if (rec == nullptr)
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    if (!typeServed(fn, ctrlId, rec->BufferType))
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    // A buffer the driver holds already keeps its size.
    QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T query;
    std::memset(&query, 0, sizeof query);
    query.BufferType = rec->BufferType;
    (void)SendReceiveDiagBufferQueryExtFunc(ctrlId, &query);
    if (query.UniqueId != 0) {
        if (rec->BufferSize != 0 && rec->BufferSize != query.TotalBufferSize) {
            DebugLog(8, "Size mis-match between user provided size [%d] and registered buffer size [%d]",
                     static_cast<int>(rec->BufferSize), static_cast<int>(query.TotalBufferSize));
            return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
        }
        rec->BufferSize = query.TotalBufferSize;
    } else if (rec->BufferSize == 0) {
        DebugLog(8, "User provided BufferSize is zero");
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    }
    KX_DRV_DIAG_REGISTER reg;
    std::memset(&reg, 0, sizeof reg);
    reg.extendedType = rec->ExtendedType;
    reg.bufferType = rec->BufferType;
    reg.diagnosticFlags = rec->DiagnosticFlags;
    std::memcpy(reg.productSpecific, rec->ProductSpecific, sizeof reg.productSpecific);
    reg.bufferSize = rec->BufferSize;
    reg.uniqueId = uniqueIdOf(rec->UniqueId, rec->BufferType);
    const U32 rc = SendDiagnosticIoctl(ctrlId, QJ_DIAG_REQ_REGISTER, &reg, sizeof reg);
    if (rc == QJ_STATUS_INVALID_DIAG_BUFFER_PARAM || rc == kDiagReleaseFailed ||
        rc == QJ_STATUS_OS_CMD_FAILED)
        return QJ_STATUS_DIAG_BUFFER_NOT_REGISTERED;
    return rc;
}

U32 SendReceiveDiagBufferReadExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_READ_EXT_T* rec) {
    const char* fn = "SendReceiveDiagBufferReadExtFunc";
    if (rec == nullptr || rec->PtrDataBuffer == nullptr || rec->BufferSize == 0) {
        DebugLog(8, "%s: PtrDiagnosticBufferRead is NULL or BufferLength is zero", fn);
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    }
    if (!typeServed(fn, ctrlId, rec->BufferType))
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    Buffer staging(static_cast<U8*>(qjcore::QJZeroAlloc(KX_DRV_DIAG_READ_PIECE)));
    if (!staging) {
        DebugLog(8, "%s: ptrDiagReadBuffer memory allocation failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const U32 uniqueId = uniqueIdOf(rec->UniqueId, rec->BufferType);
    for (U32 offset = 0; offset < rec->BufferSize;) {
        const U32 piece = std::min<U32>(KX_DRV_DIAG_READ_PIECE, rec->BufferSize - offset);
        KX_DRV_DIAG_READ read;
        std::memset(&read, 0, sizeof read);
        read.startingOffset = offset;
        read.length = piece;
        read.uniqueId = uniqueId;
        read.stagingAddress = address(staging.get());
        const U32 rc = SendDiagnosticIoctl(ctrlId, QJ_DIAG_REQ_READ, &read, sizeof read);
        if (rc != 0) {
            DebugLog(8, "%s: read of 0x%x bytes at offset 0x%x failed 0x%x", fn, piece, offset, rc);
            return rc;
        }
        std::memcpy(rec->PtrDataBuffer + offset, staging.get(), piece);
        std::memset(staging.get(), 0, piece);
        offset += piece;
    }
    return 0;
}

namespace {

template <typename T>
U32 sendBufferId(const char* fn, U32 ctrlId, T* rec, U32 kind) {
    if (rec == nullptr)
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    if (!typeServed(fn, ctrlId, rec->BufferType))
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    KX_DRV_DIAG_BUFFER_ID id;
    id.uniqueId = uniqueIdOf(rec->UniqueId, rec->BufferType);
    return SendDiagnosticIoctl(ctrlId, kind, &id, sizeof id);
}

}  // namespace

U32 SendDiagBufferUnregisterExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT_T* rec) {
    return sendBufferId("SendDiagBufferUnregisterExtFunc", ctrlId, rec, QJ_DIAG_REQ_UNREGISTER);
}

U32 SendDiagBufferReleaseExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T* rec) {
    return sendBufferId("SendDiagBufferReleaseExtFunc", ctrlId, rec, QJ_DIAG_REQ_RELEASE);
}

U32 SendDiagBufferTriggerExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_SEND_TRIGGER_EXT_T* rec) {
    // A missing record is refused like the buffer commands' own.
    if (rec == nullptr)
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    return SendDiagnosticTriggerIoctl(ctrlId, rec->TriggerType, rec->TriggerAction, rec->PtrBuffer,
                                      triggerBytes(rec->TriggerType, rec->PtrBuffer, rec->BufferSize));
}

U32 SendReceiveDiagBufferQueryExt(QJ_LIB_CMD_PARAM_T* p) {
    return handle(p, "SendReceiveDiagBufferQueryExt", SendReceiveDiagBufferQueryExtFunc);
}
U32 SendReceiveDiagBufferExtendedQueryExt(QJ_LIB_CMD_PARAM_T* p) {
    return handle(p, "SendReceiveDiagBufferExtendedQueryExt", SendReceiveDiagBufferExtendedQueryExtFunc);
}
U32 SendDiagBufferRegisterExt(QJ_LIB_CMD_PARAM_T* p) {
    return handle(p, "SendDiagBufferRegisterExt", SendDiagBufferRegisterExtFunc);
}
U32 SendDiagBufferReadExt(QJ_LIB_CMD_PARAM_T* p) {
    return handle(p, "SendDiagBufferReadExt", SendReceiveDiagBufferReadExtFunc);
}
U32 SendDiagBufferUnregisterExt(QJ_LIB_CMD_PARAM_T* p) {
    return handle(p, "SendDiagBufferUnregisterExt", SendDiagBufferUnregisterExtFunc);
}
U32 SendDiagBufferReleaseExt(QJ_LIB_CMD_PARAM_T* p) {
    return handle(p, "SendDiagBufferReleaseExt", SendDiagBufferReleaseExtFunc);
}
U32 SendDiagBufferTriggerExt(QJ_LIB_CMD_PARAM_T* p) {
    return handle(p, "SendDiagBufferTriggerExt", SendDiagBufferTriggerExtFunc);
}

}  // namespace qjit
