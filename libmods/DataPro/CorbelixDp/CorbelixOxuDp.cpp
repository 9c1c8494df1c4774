#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"

#include <cstring>

#include "libmods/System/System.h"

CorbelixOxuDp* CorbelixOxuDp::getInstance() {
    static CorbelixOxuDp instance;
    return &instance;
}

CorbelixOxuDp::CorbelixOxuDp() : CorbelixDp("corbelix", "ProcessLibCommand") {
    System::setDriverVersionQuery(&CorbelixOxuDp::queryDriverVersion);
}

CorbelixOxuDp::~CorbelixOxuDp() {
    System::setDriverVersionQuery(nullptr);
}

int CorbelixOxuDp::queryDriverVersion(U8 ctrlId, _KX_DRV_DRIVER_VERSION* record) {
    if (!record)
        return -1;
    QJ_LIB_CMD_PARAM_T param;
    std::memset(&param, 0, sizeof(param));
    param.cmdType = QJ_CTRL_CMD_TYPE;
    param.cmd = QJ_GET_DRIVER_VER;
    param.ctrlId = ctrlId;
    param.dataSize = sizeof(*record);
    param.pData = record;
    return static_cast<int>(getInstance()->processLibCommand(&param));
}
