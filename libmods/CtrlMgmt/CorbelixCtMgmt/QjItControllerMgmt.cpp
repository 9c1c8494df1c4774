#include "libmods/CtrlMgmt/CorbelixCtMgmt/QjItControllerMgmt.h"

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
    return detectThrough(id, QjItCddp::getInstance(), &QjItController::detect,
                         [](ControllerId* detected) -> DataProvider* {
                             return CorbelixItDp::getInstance(detected->getControllerType());
                         });
}
