// The helpers' one road to an access library, kept in one place so that
// every helper refuses a library kind without a provider alike.
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"

#include <cstring>

#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/QjLibRequest.h"

int sendItLibCommand(int ctrlType, QJ_LIB_CMD_PARAM_T& param) {
    CorbelixItDp* provider = CorbelixItDp::getInstance(static_cast<U32>(ctrlType));
    if (!provider)
        return static_cast<int>(QJ_STATUS_LIB_NOT_INITIALIZED);
    return static_cast<int>(provider->processLibCommand(&param));
}

int sendItFirmwareCommand(int ctrlType, unsigned int ctrlId, U32 opCode, U8 flags, void* data,
                          U32 length, U8 selector) {
    QJ_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof(input));
    input.dataTransferLength = length;
    input.opCode = opCode;
    input.flags = flags;
    input.pData = data;
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, ctrlId, &input, sizeof(input));
    param.cmdParam_1b[0] = selector;
    return sendItLibCommand(ctrlType, param);
}
