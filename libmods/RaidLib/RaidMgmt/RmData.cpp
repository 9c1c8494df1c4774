#include "libmods/RaidLib/RaidMgmt/RmData.h"

#include "libmods/CtrlMgmt/Ctrl/Controller.h"

RmData::RmData(Controller* controllerPtr)
    : controllerPtr_(controllerPtr),
      controllerIdPtr_(controllerPtr ? controllerPtr->getControllerId() : nullptr) {}

RmData::~RmData() {}

RmDataFactory* RmDataFactory::getInstance() {
    static RmDataFactory gRmDataFactory_;
    return &gRmDataFactory_;
}

void RmDataFactory::registerCreateMethod(RmDataCreateMethod method) {
    methodList_.add(method);
}

RmData* RmDataFactory::create(Controller* controllerPtr) {
    for (U16 i = 0; i < methodList_.getCount(); ++i) {
        if (RmData* data = methodList_.get(i)(controllerPtr))
            return data;
    }
    return nullptr;
}
