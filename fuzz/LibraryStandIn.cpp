// The RAID access library as the hostile-firmware programs load it: its one
// entry hands every request to the program that loaded it.
#include "libmods/DataPro/QjLibRecords.h"

extern "C" U32 tovraneHostileAnswer(QJ_LIB_CMD_PARAM_T* param);

extern "C" __attribute__((visibility("default"))) U32 ProcessLibCommand(QJ_LIB_CMD_PARAM_T* param) {
    return tovraneHostileAnswer(param);
}
