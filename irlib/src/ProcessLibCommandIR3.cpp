// Stand-in entry of the integrated-RAID access library until the library
// proper replaces this file: it answers every command "not initialised", so
// the IR3 provider is never created and exploring skips the IR3 library.
#include "libmods/DataPro/QjLibRecords.h"

U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T*) {
    return QJ_STATUS_LIB_NOT_INITIALIZED;
}
