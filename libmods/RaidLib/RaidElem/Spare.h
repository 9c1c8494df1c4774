// One hot spare: global, or dedicated to the arrays of its list.
#pragma once

#include <string>

#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"
#include "libmods/RaidLib/RaidElem/SpareData.h"

namespace json {
class Object;
}  // namespace json

class Array;
class PhysicalDevice;

class Spare : public RaidElement {
  public:
    // The creator registered for element type 5: null for a null data object.
    static RaidElement* create(RaidElementData* dataPtr, Controller* controllerPtr);
    // Destroys the array list, not its arrays.
    ~Spare() override;

    // Links set by the configuration build (not owned); always 0. A spare
    // with an array list is dedicated, one without is global.
    int assignPd(PhysicalDevice* pdPtr);
    int assignArray(Array* arrayPtr);
    // -1 when no drive is linked.
    int getPd(PhysicalDevice** pdPtrP);
    // -1 for a global spare; the list stays the spare's.
    int getArrayList(ArrayList<Array*>** arrayListPtrP);
    int isEnclAffinity(bool* affinity);
    int isRevertible(bool* revertible);
    // Adds "Type", "Enclosure Affinity", "Revertible" and, for a dedicated
    // spare, "Dedicated Array(s)"; always 0.
    int SpareInfo(json::Object& obj);
    std::string toString();

    // Drops the array from the list (the first entry that is it), as the
    // array does when it ends.
    void removeArray(Array* arrayPtr);

  protected:
    Spare(SpareData* dataPtr, Controller* controllerPtr);

  private:
    SpareData* spareDataPtr_;
    PhysicalDevice* pdPtr_;
    ArrayList<Array*>* arrayListPtr_;
};
