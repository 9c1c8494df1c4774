// One span of a virtual drive: the part of it that lies on one array.
#pragma once

#include <string>

#include "libmods/RaidLib/RaidElem/RaidElement.h"
#include "libmods/RaidLib/RaidElem/SpanData.h"

class Array;

class Span : public RaidElement {
  public:
    // The creator registered for element type 6: null for a null data object.
    static RaidElement* create(RaidElementData* dataPtr, Controller* controllerPtr);
    ~Span() override;

    // The array link (not owned), set by the configuration build.
    void assignArray(Array* arrayPtr);
    // -1 when no array is linked.
    int getArray(Array** arrayPtrP);
    // The span data object's answers; -1 without a data object.
    int getStartBlock(U64* startBlock);
    int getNumberOfBlocks(U64* noOfBlocks);
    // An empty text.
    std::string toString();

  protected:
    Span(SpanData* dataPtr, Controller* controllerPtr);

  private:
    SpanData* spanDataPtr_;
    Array* arrayPtr_;
};
