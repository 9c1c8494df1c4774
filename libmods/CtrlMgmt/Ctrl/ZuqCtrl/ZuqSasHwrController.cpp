#include "libmods/CtrlMgmt/Ctrl/ZuqCtrl/ZuqSasHwrController.h"

#include "libmods/CtrlMgmt/ControllerDetectMethodList.h"

ControllerDetectMethodList* ZuqSasHwrController::detectMethodListPtr_ = nullptr;

namespace {

// Nothing decides by these pairs; they record which devices the family is
// meant for.
constexpr std::pair<U32, U32> SUPPORTED_DEVICES[] = {
    {0x1000, 0x0010}, {0x1000, 0x0011}, {0x1000, 0x0012}, {0x1000, 0x0013}, {0x1000, 0x0014},
    {0x1000, 0x0015}, {0x1000, 0x0016}, {0x1000, 0x0017}, {0x1000, 0x0018}, {0x1000, 0x0019},
    {0x1000, 0x001A}, {0x1000, 0x001B}, {0x1000, 0x001C}, {0x1000, 0x001D}, {0x1000, 0x001E},
};

}  // namespace

U16 ZuqSasHwrController::getBestMatchControllerType(const ControllerTypeList& list) {
    return bestMatchControllerType(typeList_, list);
}

const std::string& ZuqSasHwrController::toString() {
    static const std::string text("ZUQ Sas Controller");
    return text;
}

U16 ZuqSasHwrController::detect(CddpData* data) {
    return ControllerDetectMethodList::detectOrOwnType(detectMethodListPtr_, data, controllerType_);
}

Controller* ZuqSasHwrController::create(ControllerId* id) {
    return new ZuqSasHwrController(id);
}

const std::pair<U32, U32>* ZuqSasHwrController::getSupportedDevices(U16* count) {
    *count = static_cast<U16>(sizeof(SUPPORTED_DEVICES) / sizeof(SUPPORTED_DEVICES[0]));
    return SUPPORTED_DEVICES;
}
