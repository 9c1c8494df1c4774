// One segment of an array's block range, counted on each member drive: used
// by a virtual drive, or free.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class VirtualDisk;

class ArraySpaceInfo {
  public:
    // vdPtr null: free space. The virtual drive is not owned.
    ArraySpaceInfo(U64 startBlock, U64 noOfBlocks, VirtualDisk* vdPtr)
        : startBlock_(startBlock), noOfBlocks_(noOfBlocks), vdPtr_(vdPtr) {}
    virtual ~ArraySpaceInfo() {}

    U64 getStartBlock() const { return startBlock_; }
    U64 getNumberOfBlocks() const { return noOfBlocks_; }
    VirtualDisk* getVd() const { return vdPtr_; }

    // The same range; who uses it is not compared.
    bool operator==(const ArraySpaceInfo& other) const {
        return startBlock_ == other.startBlock_ && noOfBlocks_ == other.noOfBlocks_;
    }

  private:
    U64 startBlock_;
    U64 noOfBlocks_;
    VirtualDisk* vdPtr_;
};
