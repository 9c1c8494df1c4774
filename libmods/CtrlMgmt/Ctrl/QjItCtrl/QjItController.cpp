#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"

#include "libmods/CtrlMgmt/ControllerDetectMethodList.h"

ControllerDetectMethodList* QjItController::detectMethodListPtr_ = nullptr;

const std::string& QjItController::toString() {
    static const std::string text("CorbeLix IT Controller");
    return text;
}

U16 QjItController::detect(CddpData* data) {
    return ControllerDetectMethodList::detectOrOwnType(detectMethodListPtr_, data, controllerType_);
}

Controller* QjItController::create(ControllerId* id) {
    return new QjItController(id);
}
