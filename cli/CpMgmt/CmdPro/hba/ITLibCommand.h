// The one road of the HBA helpers to an access library.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"

// Sends a filled library command record to the library of `ctrlType` (15 IT,
// 16 IR3); the library's status, or 0x801A when that library gives no
// provider.
int sendItLibCommand(int ctrlType, QJ_LIB_CMD_PARAM_T& param);
