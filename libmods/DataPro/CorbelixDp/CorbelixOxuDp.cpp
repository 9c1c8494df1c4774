/*
 * Registers the RAID provider's driver-version query with System while the provider lives, and
 * answers that query through the same provider.
 */
#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"

#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/System/System.h"

CorbelixOxuDp* CorbelixOxuDp::getInstance() {
    static CorbelixOxuDp instance;
    return &instance;
}

CorbelixOxuDp::CorbelixOxuDp() : CorbelixDp("corbelix", "ProcessLibCommand") {
    System::setDriverVersionQuery(&CorbelixOxuDp::queryDriverVersion);
}

CorbelixOxuDp::~CorbelixOxuDp() {
    // Cleared before the base class is torn down, since the query goes through this instance.
    System::setDriverVersionQuery(nullptr);
}

int CorbelixOxuDp::queryDriverVersion(U8 ctrlId, _KX_DRV_DRIVER_VERSION* record) {
    if (!record)
        return -1;
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_DRIVER_VER, ctrlId, record, sizeof(*record));
    return static_cast<int>(getInstance()->processLibCommand(&param));
}
