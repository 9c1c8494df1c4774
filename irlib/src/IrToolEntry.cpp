// The tool's entry into the integrated-RAID access library: the library's
// own entry, under the name the tool's provider binds.
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjLibRecords.h"

U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* param) { return qjir::ProcessLibCommandIR3(param); }
