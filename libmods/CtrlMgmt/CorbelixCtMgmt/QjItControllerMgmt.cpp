#include "libmods/CtrlMgmt/CorbelixCtMgmt/QjItControllerMgmt.h"

#include <memory>

#include "libmods/CtrlMgmt/Cddp/CddpData.h"
#include "libmods/CtrlMgmt/Cddp/ControllerDetectorDataProvider.h"
#include "libmods/CtrlMgmt/ControllerFactory.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/CtrlMgmt/CtrlExpl/ControllerExplorer.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"

QjItControllerMgmt* QjItControllerMgmt::getInstance(U8 id) {
    static QjItControllerMgmt instance(id);
    return &instance;
}

QjItControllerMgmt::QjItControllerMgmt(U8 id) : QjItCtMgmtId_(id) {
    // Replaces the creator of the SAS level registered with the classes: the
    // family's controllers are all of this class.
    ControllerFactory::getInstance()->registerCreateMethod(
        QjItController::controllerType_,
        makeFunctor((ControllerCreateMethod*)0, &QjItController::create));
}

ArrayList<ControllerId*>* QjItControllerMgmt::explore() {
    return QjItControllerExplorer::getInstance()->explore(vdIdListPtr_);
}

Controller* QjItControllerMgmt::detect(ControllerId* id) {
    if (id == nullptr)
        return nullptr;
    std::unique_ptr<CddpData> data(QjItCddp::getInstance()->getData(id));
    if (data == nullptr)
        return nullptr;
    U16 type = QjItController::detect(data.get());
    data.reset();
    if (type == ControllerTypeList::NO_TYPE)
        return nullptr;
    Controller* controller = ControllerFactory::getInstance()->create(type, id);
    if (controller == nullptr)
        return nullptr;
    controller->addDataProvider(CorbelixItDp::getInstance(id->getControllerType()));
    return controller;
}
