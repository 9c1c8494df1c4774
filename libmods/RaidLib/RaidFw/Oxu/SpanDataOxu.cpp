/*
 * Reads a span's position and length straight from a configuration record that setKxSpan lends it;
 * the record must outlive this object, since just the pointer is kept.
 */
#include "libmods/RaidLib/RaidFw/Oxu/SpanDataOxu.h"

SpanDataOxu::SpanDataOxu(Controller* controllerPtr, RaidElementId* idPtr)
    : SpanData(controllerPtr, idPtr), kxSpanPtr_(nullptr) {}

SpanDataOxu::~SpanDataOxu() {}

void SpanDataOxu::setKxSpan(KX_SPAN* kxSpanPtr) {
    kxSpanPtr_ = kxSpanPtr;
}

int SpanDataOxu::getStartBlock(U64* startBlock) {
    if (!kxSpanPtr_)
        return -1;
    *startBlock = kxSpanPtr_->startBlock;
    return 0;
}

int SpanDataOxu::getNumberOfBlocks(U64* noOfBlocks) {
    if (!kxSpanPtr_)
        return -1;
    *noOfBlocks = kxSpanPtr_->numBlocks;
    return 0;
}
