// Serves the HBA library's lifecycle and library-level commands: init and
// exit, controller discovery and the controller list, versions, library
// parameters, and the controller-model operations (SAS addresses, PCI
// information); also the library's entry context and its command table.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjContext.h"
#include "hbalib/src/core/QjLifecycle.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

// The library's entry context: names, objects, command table, threads.
qjcore::QJ_LIB_CONTEXT& ItContext();

// Handlers of the command table (each takes the caller's record).
U32 InitLib(QJ_LIB_CMD_PARAM_T* p);
U32 ExitLibCmd(QJ_LIB_CMD_PARAM_T* p);
U32 GetCtrlList(QJ_LIB_CMD_PARAM_T* p);
U32 GetLibVersion(QJ_LIB_CMD_PARAM_T* p);
U32 GetExtLibVersion(QJ_LIB_CMD_PARAM_T* p);
U32 GetLibParameters(QJ_LIB_CMD_PARAM_T* p);
U32 SetLibParameters(QJ_LIB_CMD_PARAM_T* p);
U32 GetCtrlInfo(QJ_LIB_CMD_PARAM_T* p);
U32 GetPDList(QJ_LIB_CMD_PARAM_T* p);
U32 GetDriverVersion(QJ_LIB_CMD_PARAM_T* p);
U32 GetPCIInfo(QJ_LIB_CMD_PARAM_T* p);

using qjcore::QJCheckCallerRecord;

// Lifecycle operations.
U32 InitLib(QJ_LIB_CMD_PARAM_T* p, QJ_CTRL_LIST_T* list);
U32 ExitLib();
void PrintVersions();
U32 GetLibVersionFunc(QJ_LIB_VER_T* version);
U32 GetExtLibVersionFunc(QJ_LIB_VER_EXT_T* version);

using qjcore::GetAdapterInfo;
using qjcore::GetAdapterInfoCommon;
// Whether the controller is a PCIe switch (port type 0x31): 0 with the
// answer in *isSwitch, or the failing status.
U32 isSwitchController(U32 ctrlId, U8* isSwitch);
// 1 for an IT controller, and for one whose protocol is not known; else 0.
U8 IsCtrlIT(U32 ctrlId);

// The controller's port count and SAS address table from its SAS IO unit,
// phy and device pages.
U32 SetSASAddresses(QJ_CTRL* ctrl);

// The event-registration mutex, created by initialisation: the outermost of
// the library's locks (rank QJ_RANK_AEN_REGISTRATION).
QJ_MUTEX* CAenRegistration_GetMutex();

// The library's process exit hook: cleans up in the initialising process.
void _Corbelixit_fini();

}  // namespace qjit
