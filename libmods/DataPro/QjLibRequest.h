// Library command records as the tool sends them: zeroed, so that no stale
// byte reaches the library, then addressed to one command.
#pragma once

#include <cstring>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

// The library reads or fills dataSize bytes at data.
inline QJ_LIB_CMD_PARAM_T qjLibRequest(U8 cmdType, U8 cmd, U32 ctrlId, void* data, U32 dataSize) {
    QJ_LIB_CMD_PARAM_T param;
    std::memset(&param, 0, sizeof(param));
    param.cmdType = cmdType;
    param.cmd = cmd;
    param.ctrlId = ctrlId;
    param.dataSize = dataSize;
    param.pData = data;
    return param;
}

// QJ_INIT_LIB as every provider opens its library: extended configurations
// supported, the controller list answered into `list`, which is zeroed first.
inline QJ_LIB_CMD_PARAM_T qjInitLibRequest(QJ_CTRL_LIST_T& list) {
    std::memset(&list, 0, sizeof(list));
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof(list));
    param.AppsSupportEXTConfig = 1;
    return param;
}
