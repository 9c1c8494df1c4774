// A controller of the Corbelix RAID access library.
#pragma once

#include <string>
#include <utility>

#include "libmods/CtrlMgmt/Ctrl/ZuqCtrl/ZuqController.h"

class CtVendorDeviceId;

class ZuqSasHwrController : public ZuqController, public SasController, public HwrController {
  public:
    static constexpr U16 controllerType_ = 7;

    static ControllerDetectMethodList* detectMethodListPtr_;

    U16 getControllerType() override { return controllerType_; }
    U16 getBestMatchControllerType(const ControllerTypeList& list) override;
    ~ZuqSasHwrController() override {}
    const std::string& toString() override;

    static U16 detect(CddpData* data);
    static Controller* create(ControllerId* id);

    // The PCI (vendor, device) pairs of the family, for the supported-device
    // list.
    static const std::pair<U32, U32>* getSupportedDevices(U16* count);

  protected:
    explicit ZuqSasHwrController(ControllerId* id) : Controller(id) {
        typeList_.add(controllerType_);
    }
};
