/*
 * Owns the data object for the facade's whole life and answers the id through it.
 */
#include "libmods/RaidLib/RaidElem/RaidElement.h"

RaidElement::RaidElement(RaidElementData* dataPtr, Controller* controllerPtr)
    : controllerPtr_(controllerPtr), dataPtr_(dataPtr) {}

RaidElement::~RaidElement() {
    delete dataPtr_;
}

RaidElementId* RaidElement::getId() const {
    return dataPtr_ ? dataPtr_->getId() : nullptr;
}
