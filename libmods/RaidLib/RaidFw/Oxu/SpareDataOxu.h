// The firmware-interface data of one hot spare: its record in the
// configuration record.
#pragma once

#include "libmods/RaidLib/RaidElem/SpareData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

class SpareDataOxu : public SpareData {
  public:
    // Spares have no id; the argument is kept for the common construction.
    SpareDataOxu(Controller* controllerPtr, RaidElementId* idPtr);
    ~SpareDataOxu() override;

    // The record stays the configuration record's.
    void setKxSpare(KX_SPARE* kxSparePtr);

    // -1 with the output untouched when no record is bound.
    int isEnclAffinity(bool* affinity) override;
    int isRevertible(bool* revertible) override;

  private:
    KX_SPARE* kxSparePtr_;
};
