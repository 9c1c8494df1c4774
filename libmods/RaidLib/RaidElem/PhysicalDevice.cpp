/*
 * Keeps a drive's links to its array and spare beside the drive data object, and answers from
 * whichever of them holds the fact. The assign methods have to run first for getArray and
 * getSpareInfo to report a link.
 */
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"

#include "libmods/RaidLib/RaidElem/Spare.h"

PhysicalDevice::PhysicalDevice(PdData* dataPtr, Controller* controllerPtr)
    : RaidElement(dataPtr, controllerPtr),
      pdDataPtr_(dataPtr),
      arrayPtr_(nullptr),
      sparePtr_(nullptr) {}

// Deletes nothing itself: pdDataPtr_ is the same object that the base destructor deletes.
PhysicalDevice::~PhysicalDevice() {}

RaidElement* PhysicalDevice::create(RaidElementData* dataPtr, Controller* controllerPtr) {
    if (!dataPtr)
        return nullptr;
    // The cast is unchecked, so dataPtr must really be a PdData.
    return new PhysicalDevice(static_cast<PdData*>(dataPtr), controllerPtr);
}

int PhysicalDevice::assignArray(Array* arrayPtr) {
    arrayPtr_ = arrayPtr;
    return 0;
}

int PhysicalDevice::assignSpare(Spare* sparePtr) {
    sparePtr_ = sparePtr;
    return 0;
}

int PhysicalDevice::getArray(Array** arrayPtrP) {
    *arrayPtrP = arrayPtr_;
    return 0;
}

int PhysicalDevice::getSpareInfo(json::Object& obj) {
    if (!sparePtr_)
        return 0;
    return sparePtr_->SpareInfo(obj);
}

int PhysicalDevice::removeSpare() {
    return pdDataPtr_->removeHsp();
}
