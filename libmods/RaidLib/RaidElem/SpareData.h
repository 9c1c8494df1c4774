// The data of one hot spare: the interface behind the Spare facade,
// implemented over the firmware's spare record.
#pragma once

#include "libmods/RaidLib/RaidElem/RaidElement.h"

class SpareData : public RaidElementData {
  public:
    ~SpareData() override = 0;

    virtual int isEnclAffinity(bool* affinity) = 0;
    virtual int isRevertible(bool* revertible) = 0;

  protected:
    // Takes over idPtr (spares are made without one).
    SpareData(Controller* controllerPtr, RaidElementId* idPtr)
        : RaidElementData(controllerPtr, idPtr) {}
};

inline SpareData::~SpareData() {}
