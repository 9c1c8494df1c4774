// The one road of the HBA helpers to an access library.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"

// Sends a filled library command record to the library of `ctrlType` (15 IT,
// 16 IR3); the library's status, or 0x801A when that library gives no
// provider.
int sendItLibCommand(int ctrlType, QJ_LIB_CMD_PARAM_T& param);

// A firmware command (QJ_DCMD_PASSTHRU) carrying `length` bytes at `data`
// in direction `flags` (QJ_DIR); `selector` goes to cmdParam_1b[0], which
// the integrated-RAID library's page path reads.
int sendItFirmwareCommand(int ctrlType, unsigned int ctrlId, U32 opCode, U8 flags, void* data,
                          U32 length, U8 selector = 0);
