// The data of one span of a virtual drive: the interface behind the Span
// facade, implemented over the firmware's span record.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"

class SpanData : public RaidElementData {
  public:
    ~SpanData() override = 0;

    // Counted on each drive of the span's array.
    virtual int getStartBlock(U64* startBlock) = 0;
    virtual int getNumberOfBlocks(U64* noOfBlocks) = 0;

  protected:
    // Takes over idPtr (spans are made without one).
    SpanData(Controller* controllerPtr, RaidElementId* idPtr)
        : RaidElementData(controllerPtr, idPtr) {}
};

inline SpanData::~SpanData() {}
