// The data of one array: the interface behind the Array facade, implemented
// over the firmware's array record.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"

class ArrayData : public RaidElementData {
  public:
    ~ArrayData() override = 0;

    // Blocks the array uses on each member drive.
    virtual int getSize(U64* sizePtr) = 0;
    virtual int getArrRef(U16* arrRefPtr) = 0;
    virtual int getMaxVdAllowedOnArray(U8* maxVd) = 0;
    // True when the configuration holds no record of the array; always 0.
    virtual int isArrMissing(bool* missing) = 0;
    // Makes *sizePtr the array's size on the controller.
    virtual int reSizeArray(U64* sizePtr) = 0;

  protected:
    // Takes over idPtr.
    ArrayData(Controller* controllerPtr, ArrayId* idPtr) : RaidElementData(controllerPtr, idPtr) {}
};

inline ArrayData::~ArrayData() {}
