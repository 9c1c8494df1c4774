#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"

RaidManager* RaidManager::rmList_[RaidManager::kMaxManagers] = {};
U8 RaidManager::noOfRms_ = 0;
bool RaidManager::initialized_ = false;

RmData::RmData(Controller* controllerPtr)
    : controllerPtr_(controllerPtr),
      controllerIdPtr_(controllerPtr ? controllerPtr->getControllerId() : nullptr) {}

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

RaidManager::RaidManager(RmData* rmDataPtr, Controller* controllerPtr)
    : controllerPtr_(controllerPtr), rmDataPtr_(rmDataPtr) {}

RaidManager::~RaidManager() {
    delete rmDataPtr_;
}

RaidManager* RaidManager::getInstance(Controller* controllerPtr) {
    if (!initialized_) {
        for (auto& entry : rmList_)
            entry = nullptr;
        initRaidLib();
        initialized_ = true;
    }
    for (U8 i = 0; i < noOfRms_; ++i) {
        if (rmList_[i] && rmList_[i]->getController() == controllerPtr)
            return rmList_[i];
    }
    // The table is fixed; a manager past its end could never be found or
    // freed again.
    if (noOfRms_ >= kMaxManagers)
        return nullptr;
    DEBUG_LOG(4, "initializing the RaidManager Instance ");
    RmDataFactory* factory = RmDataFactory::getInstance();
    if (!factory)
        return nullptr;
    RmData* data = factory->create(controllerPtr);
    if (!data)
        return nullptr;
    RaidManager* manager = new SnapShotRaidManager(data, controllerPtr);
    rmList_[noOfRms_++] = manager;
    return manager;
}

void RaidManager::freeRmList() {
    for (U8 i = 0; i < noOfRms_; ++i) {
        delete rmList_[i];
        rmList_[i] = nullptr;
    }
    noOfRms_ = 0;
}

SnapShotRaidManager::SnapShotRaidManager(RmData* rmDataPtr, Controller* controllerPtr)
    : RaidManager(rmDataPtr, controllerPtr) {}

SnapShotRaidManager::~SnapShotRaidManager() {
    delete adpPtr_;
}

int SnapShotRaidManager::initialize() {
    delete adpPtr_;
    adpPtr_ = nullptr;
    rmDataPtr_->initialize();
    return rmDataPtr_->createAdapter(&adpPtr_);
}

int SnapShotRaidManager::getAdapter(Adapter** adpPtrP) {
    if (!adpPtrP)
        return -1;
    if (!adpPtr_) {
        const int status = rmDataPtr_->createAdapter(&adpPtr_);
        if (status != 0) {
            adpPtr_ = nullptr;
            return status;
        }
    }
    *adpPtrP = adpPtr_;
    return 0;
}
