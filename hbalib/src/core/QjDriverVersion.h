// Serves the driver version record of both access libraries: the driver's
// version text ("name-version-rest") split into the record's fields.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/System/KxDrvDriverVersion.h"

namespace qjcore {

// The record cleared, driverName (before the first '-') and driverVersion
// (up to the next '-') from the adapter information, then the OS fields in
// every case, each library's own: the adapter information's status.
// QJ_GET_DRIVER_VER checks the caller's record first.
U32 QJGetDriverVersionInfo(U32 ctrlId, KX_DRV_DRIVER_VERSION* record, int (*osVersion)(KX_DRV_DRIVER_VERSION*));
U32 QJGetDriverVersion(QJ_LIB_CMD_PARAM_T* p, int (*osVersion)(KX_DRV_DRIVER_VERSION*));

}  // namespace qjcore
