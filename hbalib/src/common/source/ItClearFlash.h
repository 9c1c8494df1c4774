// Erasing flash regions of an IT adapter with the MPI TOOLBOX clean tool.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"

namespace qjit {

// Command (1, 45): the erase option in cmdParam_1b[0] (1-10) names the
// region; 0x800A for an unknown controller, 0x8148 for an option outside
// 1-10, else the status of the clean.
U32 ClearCtrlFlash(QJ_LIB_CMD_PARAM_T* plcp);

// One TOOLBOX clean request with `flags`. Only the two persistent-page
// flags are sent (0x8146 otherwise, before anything goes out); 0x800A for an
// unknown controller, 0x8015 when memory is short, the transport's status,
// and 0x4000 + the adapter's IOCStatus for any answer but success.
U32 UseToolBoxToClean(U32 ctrlId, U32 flags);

}  // namespace qjit
