#include "libmods/CtrlMgmt/Ctrl/ZuqCtrl/ZuqController.h"

#include "libmods/CtrlMgmt/ControllerDetectMethodList.h"

ControllerDetectMethodList* ZuqController::detectMethodListPtr_ = nullptr;

U16 ZuqController::detect(CddpData* data) {
    return ControllerDetectMethodList::detectOrOwnType(detectMethodListPtr_, data, controllerType_);
}
