// The two halves of every RAID element: the facade that command processors
// hold (RaidElement) and the data object behind it (RaidElementData), which
// owns the element's id. The data half is header-only because the
// firmware-interface data classes, in their own room, derive from it.
#pragma once

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"

class ControllerId;

class RaidElementData {
  public:
    // Deletes the id.
    virtual ~RaidElementData() = 0;

    RaidElementId* getId() const { return idPtr_; }
    Controller* getController() const { return controllerPtr_; }

    RaidElementData(const RaidElementData&) = delete;
    RaidElementData& operator=(const RaidElementData&) = delete;

  protected:
    // Takes over idPtr (may be null).
    RaidElementData(Controller* controllerPtr, RaidElementId* idPtr)
        : controllerPtr_(controllerPtr),
          controllerIdPtr_(controllerPtr ? controllerPtr->getControllerId() : nullptr),
          idPtr_(idPtr) {}

    Controller* controllerPtr_;
    ControllerId* controllerIdPtr_;
    RaidElementId* idPtr_;
};

inline RaidElementData::~RaidElementData() {
    delete idPtr_;
}

class RaidElement {
  public:
    // Deletes the data object, and with it the id.
    virtual ~RaidElement();

    // The data object's id, or null; the caller never frees it.
    RaidElementId* getId() const;

    RaidElement(const RaidElement&) = delete;
    RaidElement& operator=(const RaidElement&) = delete;

  protected:
    // Takes over dataPtr.
    RaidElement(RaidElementData* dataPtr, Controller* controllerPtr);

    Controller* controllerPtr_;
    RaidElementData* dataPtr_;
};
