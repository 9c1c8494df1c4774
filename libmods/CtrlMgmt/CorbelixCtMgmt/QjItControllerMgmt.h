// Controller management for the IT and IR3 access libraries.
#pragma once

#include "libmods/CtrlMgmt/ControllerMgmt.h"

class QjItControllerMgmt : public ControllerMgmt {
  public:
    // Constructed with the first caller's id.
    static QjItControllerMgmt* getInstance(U8 id);

    ArrayList<ControllerId*>* explore() override;
    Controller* detect(ControllerId* id) override;

  protected:
    explicit QjItControllerMgmt(U8 id);

  private:
    [[maybe_unused]] U8 QjItCtMgmtId_;
};
