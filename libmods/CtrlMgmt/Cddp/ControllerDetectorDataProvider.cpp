#include "libmods/CtrlMgmt/Cddp/ControllerDetectorDataProvider.h"

#include <memory>

#include "libmods/CtrlMgmt/Cddp/CddpData.h"
#include "libmods/CtrlMgmt/CorbelixCtMgmt/QjLibCommand.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

CddpData* cddpFromCtrlInfo(const KX_CTRL_INFO& info) {
    return new CddpData(info.pci.devId, info.pci.subDevId, info.pci.vendorId, info.pci.subVendorId);
}

void logCtrlInfoFailure(U32 status) {
    if (status == QJ_STATUS_INVALID_CTRL)
        DEBUG_LOG(CRITICAL, "Invalid controller\n");
    else
        DEBUG_LOG(CRITICAL, "GetCtrlInfo : ProcessLibCommand failed; retCode = 0x%X\n", status);
}

}  // namespace

ControllerDetectorDataProvider* ControllerDetectorDataProvider::getInstance() {
    return QjCddp::getInstance();
}

QjCddp* QjCddp::getInstance() {
    static QjCddp instance;
    return &instance;
}

CddpData* QjCddp::getData(ControllerId* id) {
    QjCtrlId* qjId = dynamic_cast<QjCtrlId*>(id);
    if (qjId == nullptr)
        return nullptr;
    CorbelixOxuDp* provider = CorbelixOxuDp::getInstance();
    if (provider == nullptr)
        return nullptr;
    auto info = std::make_unique<KX_CTRL_INFO>();
    U32 status = sendQjCommand(provider, QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, qjId->getCtrlId(),
                               info.get(), sizeof(KX_CTRL_INFO));
    id->setReadStatus(static_cast<int>(status));
    if (status != QJ_STATUS_SUCCESS) {
        logCtrlInfoFailure(status);
        return nullptr;
    }
    return cddpFromCtrlInfo(*info);
}

int QjCddp::getPciInfo(ControllerId* id, KX_DRV_PCI_INFORMATION* out) {
    QjCtrlId* qjId = dynamic_cast<QjCtrlId*>(id);
    if (qjId == nullptr)
        return 0;
    CorbelixOxuDp* provider = CorbelixOxuDp::getInstance();
    if (provider == nullptr)
        return 0;
    KX_DRV_PCI_INFORMATION pci = {};
    U32 status = sendQjCommand(provider, QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, qjId->getCtrlId(), &pci,
                               sizeof(pci));
    if (status == QJ_STATUS_SUCCESS) {
        // The whole record: the bus section reads the link capability too.
        if (out != nullptr)
            *out = pci;
    } else if (status == QJ_STATUS_INVALID_CTRL) {
        DEBUG_LOG(CRITICAL, "Invalid controller\n");
    }
    return static_cast<int>(status);
}

QjItCddp* QjItCddp::getInstance() {
    static QjItCddp instance;
    return &instance;
}

CddpData* QjItCddp::getData(ControllerId* id) {
    QjItCtrlId* itId = dynamic_cast<QjItCtrlId*>(id);
    if (itId == nullptr)
        return nullptr;
    CorbelixItDp* provider = CorbelixItDp::getInstance(itId->getControllerType());
    if (provider == nullptr)
        return nullptr;
    auto info = std::make_unique<KX_CTRL_INFO>();
    U32 status = sendQjCommand(provider, QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, itId->getCtrlId(),
                               info.get(), sizeof(KX_CTRL_INFO));
    // A tampered state that exploring was told of is not recovered by an
    // information read that answers.
    if (status == QJ_STATUS_SUCCESS &&
        itId->getAdapterStatus() == QjItCtrlId::ADAPTER_UNRECOVERABLE)
        status = QJ_STATUS_CTRL_TAMPERED;
    id->setReadStatus(static_cast<int>(status));
    if (status == QJ_STATUS_SUCCESS)
        return cddpFromCtrlInfo(*info);
    // A recoverable controller stays reachable for the verbs that recover it.
    if (status == QJ_STATUS_CTRL_RECOVERABLE) {
        if (!isRecoveryVerbRunning())
            return nullptr;
        id->setReadStatus(0);
        return cddpFromCtrlInfo(*info);
    }
    logCtrlInfoFailure(status);
    return nullptr;
}
