/*
 * Joins one span's data object with a link to the array it lies on; block positions and counts
 * come from the data object, the array from the link that assignArray sets.
 */
#include "libmods/RaidLib/RaidElem/Span.h"

Span::Span(SpanData* dataPtr, Controller* controllerPtr)
    : RaidElement(dataPtr, controllerPtr), spanDataPtr_(dataPtr), arrayPtr_(nullptr) {}

Span::~Span() {}

RaidElement* Span::create(RaidElementData* dataPtr, Controller* controllerPtr) {
    if (!dataPtr)
        return nullptr;
    return new Span(static_cast<SpanData*>(dataPtr), controllerPtr);
}

void Span::assignArray(Array* arrayPtr) {
    arrayPtr_ = arrayPtr;
}

int Span::getArray(Array** arrayPtrP) {
    // Unlike PhysicalDevice::getArray, a missing link is an error here, and the caller's pointer
    // is left untouched.
    if (!arrayPtr_)
        return -1;
    *arrayPtrP = arrayPtr_;
    return 0;
}

int Span::getStartBlock(U64* startBlock) {
    if (!spanDataPtr_)
        return -1;
    return spanDataPtr_->getStartBlock(startBlock);
}

int Span::getNumberOfBlocks(U64* noOfBlocks) {
    if (!spanDataPtr_)
        return -1;
    return spanDataPtr_->getNumberOfBlocks(noOfBlocks);
}

std::string Span::toString() {
    return std::string();
}
