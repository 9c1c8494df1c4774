// Stand-in entry of the HBA access library until the library proper replaces
// this file: it answers every command "not initialised", so the IT provider is
// never created and exploring skips the IT library.
#include "libmods/DataPro/QjLibRecords.h"

U32 ProcessLibCommandIT(QJ_LIB_CMD_PARAM_T*) {
    return QJ_STATUS_LIB_NOT_INITIALIZED;
}
