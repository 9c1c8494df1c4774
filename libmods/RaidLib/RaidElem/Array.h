// An array: drives that give the same number of blocks each, on which virtual
// drives are laid out, with its dedicated hot spares and its disk group; and
// the computations of the space inside it.
#pragma once

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/ArrayData.h"
#include "libmods/RaidLib/RaidElem/ArraySpaceInfo.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"

class DiskGroup;
class PhysicalDevice;
class Spare;
class VirtualDisk;

class Array : public RaidElement {
  public:
    // Takes this array off its spares' lists and destroys its own lists (not
    // their elements).
    ~Array() override;
    virtual bool ishomogeneous() = 0;
    virtual int isArrayRebuildAble(bool* isRebuildable) = 0;

    // Links set by the configuration build (not owned); always 0. The lists
    // keep the order of the calls.
    int assignPd(PhysicalDevice* pdPtr);
    int assignVd(VirtualDisk* vdPtr);
    int assignHs(Spare* sparePtr);
    int assignDg(DiskGroup* dgPtr);

    // The lists handed out stay the array's.
    // The isArrMissing status when it fails; -1 for a missing array or one
    // without drives.
    int getPdList(ArrayList<PhysicalDevice*>** pdListPtrP);
    // -1 when no virtual drive lies on the array.
    int getVdList(ArrayList<VirtualDisk*>** vdListPtrP);
    // Null when the array has no dedicated spare; always 0.
    int getSpareList(ArrayList<Spare*>** hsListPtrP);
    // -1 when no disk group is linked.
    int getDiskGroup(DiskGroup** dgPtrP);

    // The array data object's answers; the isArrMissing status when that
    // fails, -1 for a missing array.
    int getSize(U64* sizePtr);
    int getArrRef(U16* arrRefPtr);
    int getMaxVdAllowedOnArray(U8* maxVd);
    int isArrMissing(bool* missing);

    // The smallest coerced size of the members present; a member of size 0
    // does not count, and no present member gives 0.
    int getMinPdSzInArr(U64* minPdSzPtr);
    // Makes the smallest member's size the array's size.
    int reSizeArray();
    // A member, or a dedicated spare's drive, carries a foreign configuration.
    int isArrForeign(bool* foreign);
    // Every virtual drive on the array is optimal.
    int isArrOptimal(bool* optimal);

    // The array's block range cut into used and free segments in ascending
    // order; the list and its segments become the caller's.
    int getSpaceUsageInfo(ArrayList<ArraySpaceInfo*>** aSpInfoListPtrP);
    // The free segments alone, the same way; 13 (drive too small) when there
    // is none.
    int getFreeSpaceInfo(ArrayList<ArraySpaceInfo*>** aSpInfoListPtrP);

  protected:
    Array(ArrayData* dataPtr, Controller* controllerPtr);

    ArrayData* arrayDataPtr_;
    ArrayList<PhysicalDevice*>* pdListPtr_;
    ArrayList<VirtualDisk*>* vdListPtr_;
    DiskGroup* dgPtr_;
    ArrayList<Spare*>* hsListPtr_;
};

// The one kind of array the firmware makes: all members give the same space.
class ArrayHmg : public Array {
  public:
    // The creator registered for element type 3: null for a null data object.
    static RaidElement* create(RaidElementData* dataPtr, Controller* controllerPtr);
    ~ArrayHmg() override;

    bool ishomogeneous() override { return true; }
    // RAID 1, 5 and 6 can rebuild; the level is the first virtual drive's.
    int isArrayRebuildAble(bool* isRebuildable) override;
    // The capacity a virtual drive of the array's RAID level would have in
    // the segment.
    int getFullSpaceInElement(ArraySpaceInfo* aSpInfoPtr, U64* totalSpace);

  protected:
    ArrayHmg(ArrayData* dataPtr, Controller* controllerPtr);
};

// Orders virtual drives by start block: 0 when either is null or unreadable,
// -1 when the first starts lower, 1 otherwise.
int vdStartBlockSortFunc(VirtualDisk** p1, VirtualDisk** p2);
