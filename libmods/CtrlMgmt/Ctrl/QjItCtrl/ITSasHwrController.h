// The SAS hardware-RAID level of the IT family. Registered with the factory
// at start-up but replaced there by QjItController before any detection, so
// never instantiated.
#pragma once

#include <string>
#include <utility>

#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"

class ITSasHwrController : public QjItController, public SasController, public HwrController {
  public:
    static constexpr U16 controllerType_ = 15;

    static ControllerDetectMethodList* detectMethodListPtr_;

    U16 getControllerType() override { return controllerType_; }
    U16 getBestMatchControllerType(const ControllerTypeList& list) override;
    ~ITSasHwrController() override {}

    static U16 detect(CddpData* data);
    static Controller* create(ControllerId* id);

    static const std::pair<U32, U32>* getSupportedDevices(U16* count);

  protected:
    explicit ITSasHwrController(ControllerId* id) : Controller(id) {
        typeList_.add(controllerType_);
    }
};
