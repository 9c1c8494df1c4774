// Builds and sends the few library commands that exploring and detection use,
// through whichever provider serves the controller's library.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/PelUtil/TvTypes.h"

// Provider: CorbelixOxuDp or CorbelixItDp (both offer processLibCommand).
template <class Provider>
U32 sendQjCommand(Provider* provider, U8 cmdType, U8 cmd, U32 ctrlId, void* data, U32 dataSize) {
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(cmdType, cmd, ctrlId, data, dataSize);
    return provider->processLibCommand(&param);
}

// The number of list entries that may be read, whatever count the library
// reported: the list holds no more than QJ_MAX_CONTROLLERS.
inline U16 usableCtrlCount(const QJ_CTRL_LIST_T& list) {
    return list.count > QJ_MAX_CONTROLLERS ? static_cast<U16>(QJ_MAX_CONTROLLERS) : list.count;
}
