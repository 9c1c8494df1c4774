// One physical drive as command processors see it. Every operation but the
// few below is the drive data object's operation of the same name, passed on
// unchanged; the facade adds the drive's links into the configuration.
#pragma once

#include "libmods/RaidLib/RaidElem/PdData.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"

class Array;
class Spare;

class PhysicalDevice : public RaidElement {
  public:
    // The creator registered for element type 1: null for a null data object.
    static RaidElement* create(RaidElementData* dataPtr, Controller* controllerPtr);
    ~PhysicalDevice() override;

#define PD_OP(R, name, params, args)  \
    R name params {                   \
        return pdDataPtr_->name args; \
    }
#define PD_OP_DEFAULT(R, name, params, args, fallback) PD_OP(R, name, params, args)
#define PD_DATA_OP(...)
#define PD_DATA_OP_DEFAULT(...)
#include "libmods/RaidLib/RaidElem/PdOps.def"
#undef PD_OP
#undef PD_DATA_OP
#undef PD_OP_DEFAULT
#undef PD_DATA_OP_DEFAULT

    // Links set by the configuration build; the array and spare are not
    // owned. Always 0.
    int assignArray(Array* arrayPtr);
    int assignSpare(Spare* sparePtr);
    // The array the drive is a member of, null when none; always 0.
    int getArray(Array** arrayPtrP);
    // The spare's report members when the drive is a hot spare; otherwise
    // nothing is added and 0 returned.
    int getSpareInfo(json::Object& obj);
    // The data object's removeHsp.
    int removeSpare();

  protected:
    PhysicalDevice(PdData* dataPtr, Controller* controllerPtr);

  private:
    // The base's data object under its full type; owned by the base.
    PdData* pdDataPtr_;
    Array* arrayPtr_;
    Spare* sparePtr_;
};
