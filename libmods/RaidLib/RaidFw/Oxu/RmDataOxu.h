// The firmware-interface configuration data object of one RAID controller:
// what the RAID manager asks of the controller as a whole.
#pragma once

#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

class RmDataOxu : public RmData {
  public:
    explicit RmDataOxu(Controller* controllerPtr);
    ~RmDataOxu() override;

    // The creator registered with the configuration data factory: a data
    // object for a controller of the RAID access library, else null.
    static RmData* create(Controller* controllerPtr);

    int initialize() override;
    int createAdapter(Adapter** adpPtrP) override;
};
