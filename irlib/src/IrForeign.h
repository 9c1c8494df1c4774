// Serves the integrated-RAID library's foreign configurations: inactive
// volumes listed, read, previewed after an import, imported and deleted.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

namespace qjir {

U32 ScanForeignConfig(QJ_LIB_CMD_PARAM_T* p);
U32 ReadForeignConfig(QJ_LIB_CMD_PARAM_T* p);
U32 ReadConfigAfterImport(QJ_LIB_CMD_PARAM_T* p);
U32 ImportForeignConfig(QJ_LIB_CMD_PARAM_T* p);
U32 ClearForeignConfig(QJ_LIB_CMD_PARAM_T* p);

// The steps behind the handlers (the GUID index is p->configGUIDRef's).
// The scan stores the list it gives in the controller object, with each
// volume's WWID beside it; read, import and delete act only on a volume
// that is still the inactive, importable volume of that WWID (else 0x8232,
// nothing sent).
U32 ScanForeignConfigFunc(U32 ctrlId, KX_FOREIGN_CFG_GUIDS* list);
U32 ReadForeignConfigFunc(QJ_LIB_CMD_PARAM_T* p, U16 arrayRef);
U32 ReadConfigAfterImportFunc(QJ_LIB_CMD_PARAM_T* p);
U32 ImportForeignConfigFunc(QJ_LIB_CMD_PARAM_T* p);
U32 ClearForeignConfigFunc(QJ_LIB_CMD_PARAM_T* p);

// Forgets the stored foreign list of a controller, or of every controller
// (library start and exit).
void ResetForeignList(U32 ctrlId);
void ResetAllForeignLists();

}  // namespace qjir
