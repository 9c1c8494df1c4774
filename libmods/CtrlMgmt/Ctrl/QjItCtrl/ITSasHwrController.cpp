#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/ITSasHwrController.h"

#include "libmods/CtrlMgmt/ControllerDetectMethodList.h"

ControllerDetectMethodList* ITSasHwrController::detectMethodListPtr_ = nullptr;

namespace {

// Nothing decides by these pairs; they record which devices the family is
// meant for.
constexpr std::pair<U32, U32> SUPPORTED_DEVICES[] = {
    {0x1000, 0x00A0},
    {0x1000, 0x00A1},
};

}  // namespace

U16 ITSasHwrController::getBestMatchControllerType(const ControllerTypeList& list) {
    return bestMatchControllerType(typeList_, list);
}

U16 ITSasHwrController::detect(CddpData* data) {
    return ControllerDetectMethodList::detectOrOwnType(detectMethodListPtr_, data, controllerType_);
}

Controller* ITSasHwrController::create(ControllerId* id) {
    return new ITSasHwrController(id);
}

const std::pair<U32, U32>* ITSasHwrController::getSupportedDevices(U16* count) {
    *count = static_cast<U16>(sizeof(SUPPORTED_DEVICES) / sizeof(SUPPORTED_DEVICES[0]));
    return SUPPORTED_DEVICES;
}
