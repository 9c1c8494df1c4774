// Serves the HBA library's controller information and the emulated firmware
// commands: the controller record built from an IT adapter's pages, the
// controller reset, the chip revision name and the DCMD opcodes the library
// serves itself.
#pragma once

#include "hbalib/src/core/QjHealth.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace qjit {

// Command (1, 0): builds KX_CTRL_INFO (declared with the transport too).
U32 GetCtrlInfoFunc(U32 ctrlId, KX_CTRL_INFO* info);
// Command (1, 1): the controller properties (KX_CTRL_PROP, 64 bytes).
U32 GetCtrlProp(QJ_LIB_CMD_PARAM_T* p);
using qjcore::QJ_CTRL_HEALTH_T;
using qjcore::QJ_MAX_HEALTH_CTRLS;
using qjcore::QJ_SYSTEM_HEALTH_SIZE;

U32 GetCtrlHealthwithId(U32 ctrlId, QJ_CTRL_HEALTH_T* health);
// Commands (1, 20) and (0, 5).
U32 GetCtrlHealth(QJ_LIB_CMD_PARAM_T* p);
U32 GetSystemHealth(QJ_LIB_CMD_PARAM_T* p);
// Command (1, 26): hard reset of the adapter.
U32 ResetController(QJ_LIB_CMD_PARAM_T* p);
// Two characters of the chip revision name into text (at least 3 bytes).
U32 GetChipName(U16 deviceId, U8 revision, char* text);

// Command (6, 3): the DCMD opcodes the library serves itself.
U32 SendDCMDPassthru(QJ_LIB_CMD_PARAM_T* p);
// Opcode 0x0B010000: the adapter's state for the out-of-band interface
// (12 operational, 11 not ready, 0 might have reset).
U32 GetOOBStatus(QJ_LIB_CMD_PARAM_T* p);
// Opcode 0x010E0201: manufacturing defaults do not exist on these adapters.
U32 GetMFCDefaults(QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjit
