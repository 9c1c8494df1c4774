// The maker's controllers: the vendor level of the RAID family.
#pragma once

#include "libmods/CtrlMgmt/Ctrl/Controller.h"

class ZuqController : public OemController {
  public:
    static constexpr U16 controllerType_ = 4;

    static ControllerDetectMethodList* detectMethodListPtr_;

    U16 getControllerType() override { return controllerType_; }
    U16 getBestMatchControllerType(const ControllerTypeList& list) override = 0;
    ~ZuqController() override {}
    U8 getStartDisplayId() override { return 0; }
    std::string getOemName() override { return "ZUQ"; }

    // Runs this level's detect methods, or answers this level's type when it
    // has none.
    static U16 detect(CddpData* data);

  protected:
    ZuqController() { typeList_.add(controllerType_); }
};
