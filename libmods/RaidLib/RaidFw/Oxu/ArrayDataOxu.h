// The firmware-interface data of one array: its record in the configuration
// record, standard or extended layout, or none for an array the configuration
// no longer holds.
#pragma once

#include "libmods/RaidLib/RaidElem/ArrayData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"

class ArrayDataOxu : public ArrayData {
  public:
    // Takes over the id; no record until one is bound.
    ArrayDataOxu(Controller* controllerPtr, ArrayIdOxu* arrayIdPtr);
    ~ArrayDataOxu() override;

    // The records stay the configuration record's; at most one is bound.
    void setKxArray(KX_ARRAY* kxArrayPtr);
    void setKxArrayExt(KX_ARRAY_EXT* kxArrayExtPtr);

    // -1 with the output untouched when no record is bound.
    int getSize(U64* sizePtr) override;
    int getArrRef(U16* arrRefPtr) override;
    // The controller's most virtual drives per array.
    int getMaxVdAllowedOnArray(U8* maxVd) override;
    int isArrMissing(bool* missing) override;
    // Standard records only: an extended one, or none, gives -1.
    int reSizeArray(U64* sizePtr) override;

  private:
    KX_ARRAY* kxArrayPtr_;
    KX_ARRAY_EXT* kxArrayExtPtr_;
};
