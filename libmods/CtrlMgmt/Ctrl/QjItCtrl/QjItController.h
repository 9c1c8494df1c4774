// A controller of the IT or IR3 access library.
#pragma once

#include <string>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"

class QjItController : public OemController {
  public:
    static constexpr U16 controllerType_ = 15;

    static ControllerDetectMethodList* detectMethodListPtr_;

    U16 getControllerType() override { return controllerType_; }
    // The IT family matches no particular type.
    U16 getBestMatchControllerType(const ControllerTypeList&) override { return 0; }
    ~QjItController() override {}
    const std::string& toString() override;
    U8 getStartDisplayId() override { return 0; }
    std::string getOemName() override { return "ZUQ"; }

    static U16 detect(CddpData* data);
    static Controller* create(ControllerId* id);

  protected:
    // For the levels below, which construct the virtual base themselves.
    QjItController() { typeList_.add(controllerType_); }

  private:
    explicit QjItController(ControllerId* id) : Controller(id) { typeList_.add(controllerType_); }
};
