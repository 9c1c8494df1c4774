// A request record: one command for a controller, built on the caller's stack,
// handed to Controller::execute and destroyed by its creator. Its parameter
// type picks the data provider that serves it.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class ControllerId;

enum enumPrmType {
    DCMDPRMTYPE = 0,
    DCDBPRMTYPE = 1,
    DRVIOCTLPRMTYPE = 2,
    STPPRMTYPE = 3,
    QJITPRMTYPE = 4,
    SMPPRMTYPE = 5,
    NVMEPRMTYPE = 6,
};

class DpParams {
  public:
    // bufferSize: the bytes at bufferPtr that the library may read or write;
    // the record never lets a transfer run past them.
    DpParams(U8* bufferPtr, U32 bufferSize)
        : bufferPtr_(bufferPtr), bufferSize_(bufferPtr ? bufferSize : 0) {}
    virtual enumPrmType getPrmType() = 0;
    virtual ~DpParams() {}

    DpParams(const DpParams&) = delete;
    DpParams& operator=(const DpParams&) = delete;

    U8* getBufferPtr() const { return bufferPtr_; }
    U32 getBufferSize() const { return bufferSize_; }
    // A buffer and its size travel together.
    void setBufferPtr(U8* bufferPtr, U32 bufferSize) {
        bufferPtr_ = bufferPtr;
        bufferSize_ = bufferPtr ? bufferSize : 0;
    }

    ControllerId* getControllerId() const { return controllerIdPtr_; }
    void setControllerId(ControllerId* id) { controllerIdPtr_ = id; }

  private:
    U8* bufferPtr_;
    U32 bufferSize_;
    ControllerId* controllerIdPtr_ = nullptr;
};
