// A disk group: the arrays that together carry one or more virtual drives (one
// array for a plain virtual drive, one per span for a spanned one). It has no
// firmware data of its own: everything it knows comes from its arrays, their
// drives and their virtual drives. It also builds the TOPOLOGY rows that the
// controller, disk-group and foreign-configuration reports print.
#pragma once

#include <string>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"

namespace json {
class Array;
}  // namespace json

class Array;

// The disk group's number as the configuration build gives it (creation
// order, from 0).
class DiskGroupId : public RaidElementId {
  public:
    explicit DiskGroupId(U8 displayId) : displayId_(displayId) {}
    ~DiskGroupId() override {}

    U8 getDisplayId() const { return displayId_; }
    std::string toString() const { return std::string(); }

  private:
    U8 displayId_;
};

// The disk group's data object: only the id.
class DgData : public RaidElementData {
  public:
    // Takes over the id.
    DgData(Controller* controllerPtr, DiskGroupId* idPtr) : RaidElementData(controllerPtr, idPtr) {}
    ~DgData() override {}

    std::string toString() const { return std::string(); }
};

class DiskGroup : public RaidElement {
  public:
    // The creator registered for element type 4.
    static RaidElement* create(RaidElementData* dataPtr, Controller* controllerPtr);
    // Destroys the array list, not its arrays (they are the snapshot's).
    ~DiskGroup() override;

    // Called by the configuration build only; always 0.
    int assignArray(Array* arrayPtr);
    // -1 when no array is assigned; the list stays the disk group's.
    int getArrayList(ArrayList<Array*>** arrayListPtrP);
    int getTotalArray();
    // False for a position outside the list.
    bool isArrMissing(U8 arr_index);
    int isDiskGrpForeign(bool* foreign);
    int isDskGrpOptimal(bool* optimal);

    // Block counts. A disk group without a present array has no member size:
    // the sizes are then 0.
    U64 getMinPDSize();
    U64 getArraySize(int arr_index);
    U64 getTotalSize();
    U64 getArrayFreeSpace(int arr_index);
    U64 getTotalFreeSpace();

    std::string toString();
    // The legend printed under the TOPOLOGY table; the same for every disk
    // group, so a report without one can still print it.
    static std::string getlegend();
    // Appends the disk group's rows (disk group, arrays, drives, dedicated hot
    // spares) to arr. dgindex is shown in the DG column; isambertide limits
    // the report to a disk group of an SSD-cache drive; isforeign marks a
    // foreign configuration's report; foreignUID is not used.
    void getDgTopology(json::Array& arr, U8 dgindex, bool isambertide, U8 foreignUID,
                       bool isforeign);

  protected:
    DiskGroup(RaidElementData* dataPtr, Controller* controllerPtr);

  private:
    Array* arrayAt(int arr_index);

    ArrayList<Array*>* arrayListPtr_;
};

// The short text of a virtual drive's power-saving policy.
std::string getpowpolstr(U8 powpol);
