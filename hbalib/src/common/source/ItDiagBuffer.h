// Serves the entry's command table with the extended diagnostic-buffer
// commands (52-58): each checks its record's size and carries the request
// to the driver's diagnostic-buffer service.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/QjDiagRecords.h"
#include "platform/hvk/HvkPlatform.h"

namespace qjit {

U32 SendReceiveDiagBufferQueryExt(QJ_LIB_CMD_PARAM_T* p);          // 52
U32 SendReceiveDiagBufferExtendedQueryExt(QJ_LIB_CMD_PARAM_T* p);  // 53
U32 SendDiagBufferRegisterExt(QJ_LIB_CMD_PARAM_T* p);              // 54
U32 SendDiagBufferReadExt(QJ_LIB_CMD_PARAM_T* p);                  // 55
U32 SendDiagBufferUnregisterExt(QJ_LIB_CMD_PARAM_T* p);            // 56
U32 SendDiagBufferReleaseExt(QJ_LIB_CMD_PARAM_T* p);               // 57
U32 SendDiagBufferTriggerExt(QJ_LIB_CMD_PARAM_T* p);               // 58

// The operations behind the handlers, each on (controller id, record).
U32 SendReceiveDiagBufferQueryExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T* rec);
U32 SendReceiveDiagBufferExtendedQueryExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T* rec);
U32 SendDiagBufferRegisterExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T* rec);
U32 SendReceiveDiagBufferReadExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_READ_EXT_T* rec);
U32 SendDiagBufferUnregisterExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT_T* rec);
U32 SendDiagBufferReleaseExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T* rec);
U32 SendDiagBufferTriggerExtFunc(U32 ctrlId, QJ_DIAGNOSTIC_SEND_TRIGGER_EXT_T* rec);

// Request kinds of SendDiagnosticIoctl.
enum QJ_DIAG_REQUEST_KIND : U32 {
    QJ_DIAG_REQ_REGISTER = 1,
    QJ_DIAG_REQ_UNREGISTER = 2,
    QJ_DIAG_REQ_QUERY = 3,
    QJ_DIAG_REQ_READ = 4,
    QJ_DIAG_REQ_RELEASE = 5,
    QJ_DIAG_REQ_EXT_QUERY = 6,
};

// One diagnostic-buffer request of `length` payload bytes, answered in
// place: 0, 0x800A, 0x8166 (no additional query), 0x8019 (above 1 MiB),
// 0x8015 or 0x8017 (refused by the driver).
U32 SendDiagnosticIoctl(U32 ctrlId, U32 kind, void* payload, U32 length);
// One trigger request (callback 28): `length` bytes of `data` go with a
// set and come back with a get. 0x800A, 0x8017 or the platform's result.
U32 SendDiagnosticTriggerIoctl(U32 ctrlId, U32 triggerType, U32 triggerAction, void* data,
                               U32 length);
// 0 when the driver behind the channel serves the additional query, else
// 0x8166.
U32 GetDriverParams(hvk::HvkMgmtHandle handle);
// Whether the controller's IOC facts announce the buffer type.
bool IsDiagBufferTypeSupported(U32 ctrlId, U8 bufferType);

}  // namespace qjit
