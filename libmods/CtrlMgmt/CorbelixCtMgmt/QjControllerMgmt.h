// Controller management for the Corbelix RAID access library.
#pragma once

#include "libmods/CtrlMgmt/ControllerMgmt.h"

class QjControllerMgmt : public ControllerMgmt {
  public:
    // The QjOxuControllerMgmt singleton for id 0; null for any other id.
    static QjControllerMgmt* getInstance(U8 id);

    ArrayList<ControllerId*>* explore() override;
    Controller* detect(ControllerId* id) override;

  protected:
    explicit QjControllerMgmt(U8 id) : qjCtMgmtId_(id) {}

  private:
    [[maybe_unused]] U8 qjCtMgmtId_;
};
