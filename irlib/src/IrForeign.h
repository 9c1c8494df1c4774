// Serves the integrated-RAID library's foreign configurations: inactive
// volumes listed, read, previewed after an import, imported and deleted.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"

namespace qjir {

U32 ScanForeignConfig(QJ_LIB_CMD_PARAM_T* p);
U32 ReadForeignConfig(QJ_LIB_CMD_PARAM_T* p);
U32 ReadConfigAfterImport(QJ_LIB_CMD_PARAM_T* p);
U32 ImportForeignConfig(QJ_LIB_CMD_PARAM_T* p);
U32 ClearForeignConfig(QJ_LIB_CMD_PARAM_T* p);

// Forgets the stored foreign list of a controller (library start and exit).
void ResetForeignList(U32 ctrlId);

}  // namespace qjir
