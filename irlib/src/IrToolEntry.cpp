// The tool's entry into the integrated-RAID access library while the tool
// serves no IR adapter yet: it starts and stops and lists no controller, so
// exploring goes on to the IT library, and every other command is one it
// does not serve. The library's own entry, qjir::ProcessLibCommandIR3
// (ProcessLibCommandIR3.cpp), takes its place once the tool reports IR
// adapters.
#include <cstring>

#include "libmods/DataPro/QjLibRecords.h"

namespace {

// The controller list of an init or list command: no controller.
void answerNoControllers(QJ_LIB_CMD_PARAM_T* param) {
    if (!param->pData)
        return;
    const size_t bytes =
        param->dataSize < sizeof(QJ_CTRL_LIST_T) ? param->dataSize : sizeof(QJ_CTRL_LIST_T);
    std::memset(param->pData, 0, bytes);
}

}  // namespace

U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* param) {
    if (!param)
        return QJ_STATUS_INVALID_CMD;
    if (param->cmdType == QJ_SYSTEM_CMD_TYPE) {
        switch (param->cmd) {
            case QJ_INIT_LIB:
            case QJ_GET_CTRL_LIST:
                answerNoControllers(param);
                return QJ_STATUS_SUCCESS;
            case QJ_EXIT_LIB:
                return QJ_STATUS_SUCCESS;
            default:
                break;
        }
    }
    return QJ_STATUS_INVALID_CMD;
}
