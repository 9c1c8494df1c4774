// The integrated-RAID library's driver channel on the hypervisor platform:
// its callback table (no diagnostic callbacks), its interface version and
// its discovery rules, and the diagnostic-buffer and trigger commands,
// which this build checks and refuses.
#include <cstring>

#include "irlib/src/IrEvents.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/QjIrLib.h"

namespace qjir {

namespace {

// The driver's new-event notification: the notice carries nothing, the
// new-event handler reads what is new.
void NewEventsCallback(uint64_t, uint64_t, void*) {
    // The platform's thread runs the library's handler: its pause is the library's.
    qjcore::QJChannelScope scope(&IrChannel());
    RetrieveNewAens();
}

std::unique_ptr<qjcore::CQJCtrlBase> newIrRecord() { return std::make_unique<CQJCtrl>(); }

}  // namespace

const qjcore::QJDriverProfile& IrDriverProfile() {
    // This build has no diagnostic callbacks.
    static const std::vector<hvk::HvkMgmtCallbackInfo> kMsgptIoctl =
        qjcore::QJDriverCallbackTable({qjcore::QJLibraryCallback(KX_DRV_CB_NEW_EVENTS, &NewEventsCallback)});
    static const qjcore::QJDriverProfile kIrProfile = {
        "/dev/quinto3ctl",
        0xFA000000u,
        kMsgptIoctl.data(),
        U32(kMsgptIoctl.size()),
        QJ_IR_NODE_ADAPTER_TYPE,
        255,
        false,
        newIrRecord,
        nullptr,  // no PCIe-switch test
        GetAdapterInfo,
        qj_proc_get_host_no,
    };
    return kIrProfile;
}

qjcore::QJDriverChannel& IrChannel() {
    static qjcore::QJDriverChannel* channel = [] {
        auto* ch = new qjcore::QJDriverChannel();
        ch->profile = &IrDriverProfile();
        ch->system = &gQJSystemIR;
        ch->debug = &gQJDebugIR;
        ch->nativeAnyAdapterType = true;
        ch->readRules = &kIrReadRules;
        return ch;
    }();
    return *channel;
}

namespace {
const qjcore::QJChannelBinding kBinding(QJ_IR_LIB_TYPE, IrChannel);
}  // namespace

U32 SendDiagnosticIoctl(U32, const void*, U32) { return QJ_STATUS_INVALID_CMD; }

namespace {

// The size check, then the record's own checks, then the request.
U32 diagSize(const QJ_LIB_CMD_PARAM_T* p, U32 size) {
    return p->dataSize < size ? U32(QJ_STATUS_INVALID_DATA_SIZE) : 0;
}

}  // namespace

U32 SendReceiveDiagBufferQuery(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = diagSize(p, sizeof(QJ_IR_DIAG_QUERY_T)))
        return rc;
    const auto* rec = static_cast<const QJ_IR_DIAG_QUERY_T*>(p->pData);
    if (rec == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (rec->BufferType != 0)
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    return SendDiagnosticIoctl(p->ctrlId, rec, sizeof *rec);
}

U32 SendDiagBufferRegister(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = diagSize(p, sizeof(QJ_IR_DIAG_REGISTER_T)))
        return rc;
    const auto* rec = static_cast<const QJ_IR_DIAG_REGISTER_T*>(p->pData);
    if (rec == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (rec->BufferType != 0)
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    if (rec->BufferSize < 16385 || rec->BufferSize % 4 != 0)
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    return SendDiagnosticIoctl(p->ctrlId, rec, sizeof *rec);
}

U32 SendDiagBufferRead(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = diagSize(p, sizeof(QJ_IR_DIAG_READ_T)))
        return rc;
    const auto* rec = static_cast<const QJ_IR_DIAG_READ_T*>(p->pData);
    if (rec == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (rec->BufferType != 0)
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    if (rec->PtrDataBuffer == nullptr || rec->BufferSize == 0)
        return QJ_STATUS_INVALID_DIAG_BUFFER_PARAM;
    std::unique_ptr<U8[]> request(new (std::nothrow) U8[32784]());
    if (!request)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    return SendDiagnosticIoctl(p->ctrlId, request.get(), 32784);
}

namespace {

U32 bufferIdOnly(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = diagSize(p, 1))
        return rc;
    const auto* type = static_cast<const U8*>(p->pData);
    if (type == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (*type != 0)
        return QJ_STATUS_INVALID_DIAG_BUFFER_TYPE;
    return SendDiagnosticIoctl(p->ctrlId, type, 1);
}

}  // namespace

U32 SendDiagBufferUnregister(QJ_LIB_CMD_PARAM_T* p) { return bufferIdOnly(p); }
U32 SendDiagBufferRelease(QJ_LIB_CMD_PARAM_T* p) { return bufferIdOnly(p); }

U32 DiagTriggerNotOnPlatform(QJ_LIB_CMD_PARAM_T*) { return QJ_STATUS_NOT_ON_PLATFORM; }

}  // namespace qjir
