// The firmware-interface data of one span: its record inside the virtual
// drive's configuration entry.
#pragma once

#include "libmods/RaidLib/RaidElem/SpanData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

class SpanDataOxu : public SpanData {
  public:
    // Spans have no id; the argument is kept for the common construction.
    SpanDataOxu(Controller* controllerPtr, RaidElementId* idPtr);
    ~SpanDataOxu() override;

    // The record stays the configuration record's.
    void setKxSpan(KX_SPAN* kxSpanPtr);

    // -1 with the output untouched when no record is bound.
    int getStartBlock(U64* startBlock) override;
    int getNumberOfBlocks(U64* noOfBlocks) override;

  private:
    KX_SPAN* kxSpanPtr_;
};
