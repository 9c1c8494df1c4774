// Serves the integrated-RAID library's entry with its handlers: lifecycle
// and library-level commands, the controller-model operations and the
// diagnostic-buffer commands this build refuses.
#pragma once

#include <cstddef>

#include "hbalib/src/core/QjHostMap.h"
#include "hbalib/src/core/QjLifecycle.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace qjir {

#pragma pack(push, 1)
// The caller's records of the first-generation diagnostic-buffer commands;
// only the buffer type (byte 0) and the fields checked here are read. Their
// layout past what the checks read is this library's own choice.
struct QJ_IR_DIAG_QUERY_T {  // command 27
    U8 BufferType;
    U8 Reserved[3];
    U32 UniqueId;
};
struct QJ_IR_DIAG_REGISTER_T {  // command 28
    U8 BufferType;
    U8 Reserved[3];
    U32 BufferSize;
    U32 DiagnosticFlags;
    U32 ProductSpecific[23];
};
struct QJ_IR_DIAG_READ_T {  // command 29
    U8 BufferType;
    U8 Reserved[3];
    U32 UniqueId;
    U32 BufferSize;
    U32 Reserved1;
    void* PtrDataBuffer;
};
#pragma pack(pop)
static_assert(sizeof(QJ_IR_DIAG_QUERY_T) == 8);
static_assert(sizeof(QJ_IR_DIAG_REGISTER_T) == 104);
static_assert(sizeof(QJ_IR_DIAG_READ_T) == 24);
static_assert(offsetof(QJ_IR_DIAG_QUERY_T, BufferType) == 0);
static_assert(offsetof(QJ_IR_DIAG_REGISTER_T, BufferSize) == 4);
static_assert(offsetof(QJ_IR_DIAG_READ_T, BufferSize) == 8);
static_assert(offsetof(QJ_IR_DIAG_READ_T, PtrDataBuffer) == 16);

// IOC page 6 as discovery reads it.
constexpr U32 QJ_IR_IOC_PAGE6_BYTES = 60;

// Handlers of the command table (each takes the caller's record).
U32 InitLib(QJ_LIB_CMD_PARAM_T* p);
U32 ExitLibCmd(QJ_LIB_CMD_PARAM_T* p);
U32 GetCtrlList(QJ_LIB_CMD_PARAM_T* p);
U32 GetLibVersion(QJ_LIB_CMD_PARAM_T* p);
U32 GetLibParameters(QJ_LIB_CMD_PARAM_T* p);
U32 SetLibParameters(QJ_LIB_CMD_PARAM_T* p);
U32 GetPCIInfo(QJ_LIB_CMD_PARAM_T* p);
U32 SendReceiveDiagBufferQuery(QJ_LIB_CMD_PARAM_T* p);
U32 SendDiagBufferRegister(QJ_LIB_CMD_PARAM_T* p);
U32 SendDiagBufferRead(QJ_LIB_CMD_PARAM_T* p);
U32 SendDiagBufferUnregister(QJ_LIB_CMD_PARAM_T* p);
U32 SendDiagBufferRelease(QJ_LIB_CMD_PARAM_T* p);
// The trigger commands 32-43: 0x8119.
U32 DiagTriggerNotOnPlatform(QJ_LIB_CMD_PARAM_T* p);

// Lifecycle operations.
U32 InitLib(QJ_CTRL_LIST_T* list);
U32 ExitLib();
U32 GetLibVersionFunc(QJ_LIB_VER_T* version);
// The start-up log's versions of the driver and of each controller's images.
void PrintVersions(const QJ_CTRL_LIST_T* list);
// 1 when the controller's firmware is IT (or its IOC page 6 gave nothing),
// 0 for integrated-RAID firmware and for an unknown controller.
U8 IsCtrlIT(U32 ctrlId);
// The controller's port count and distinct SAS addresses.
U32 SetSASAddresses(CQJCtrl* ctrl);

using qjcore::GetAdapterInfo;
using qjcore::GetAdapterInfoCommon;
// This build has no diagnostic-buffer transport: 0x800E whatever it is given.
U32 SendDiagnosticIoctl(U32 ctrlId, const void* request, U32 length);

// The SCSI host number of a controller (its /proc entry names its instance):
// 0, 0x800A unknown controller, 0x8019 no entries, 0x8024 no match.
constexpr auto qj_proc_get_host_no = &qjcore::QJCtrlHostNo<&gQJSystemIR, IrLevelLog>;

// The library's process exit hook: cleans up in the initialising process.
void _Corbelixir_fini();

}  // namespace qjir
