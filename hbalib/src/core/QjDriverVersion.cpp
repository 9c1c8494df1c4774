#include "hbalib/src/core/QjDriverVersion.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "hbalib/src/core/QjLibChannel.h"
#include "hbalib/src/core/QjLifecycle.h"

namespace qjcore {

namespace {

// Each field cut to its size and terminated; the text need not be
// terminated within textSize.
void splitDriverVersion(const char* text, size_t textSize, KX_DRV_DRIVER_VERSION* record) {
    const std::string all(text, strnlen(text, textSize));
    const size_t dash = all.find('-');
    const std::string name = all.substr(0, dash);
    std::memcpy(record->driverName, name.data(), std::min(name.size(), sizeof record->driverName - 1));
    if (dash != std::string::npos) {
        const size_t next = all.find('-', dash + 1);
        const std::string version =
            all.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1);
        std::memcpy(record->driverVersion, version.data(),
                    std::min(version.size(), sizeof record->driverVersion - 1));
    }
}

}  // namespace

U32 QJGetDriverVersionInfo(U32 ctrlId, KX_DRV_DRIVER_VERSION* record, int (*osVersion)(KX_DRV_DRIVER_VERSION*)) {
    std::memset(record, 0, sizeof *record);
    KX_DRV_ADAPTER_INFO adapter{};
    U32 out = 0;
    // The pass-through itself: the adapter information's own lines are not
    // logged for the driver version.
    const U32 rc = DriverPassThru(ctrlId, QJ_DRV_OP_ADAPTER_INFO, &adapter, sizeof adapter, &out);
    if (rc == 0)
        splitDriverVersion(adapter.driverVersion, sizeof adapter.driverVersion, record);
    osVersion(record);
    return rc;
}

U32 QJGetDriverVersion(QJ_LIB_CMD_PARAM_T* p, int (*osVersion)(KX_DRV_DRIVER_VERSION*)) {
    if (U32 rc = QJCheckCallerRecord(p, sizeof(KX_DRV_DRIVER_VERSION)))
        return rc;
    return QJGetDriverVersionInfo(p->ctrlId, static_cast<KX_DRV_DRIVER_VERSION*>(p->pData), osVersion);
}

}  // namespace qjcore
