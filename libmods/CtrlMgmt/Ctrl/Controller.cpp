#include "libmods/CtrlMgmt/Ctrl/Controller.h"

#include <cstring>

#include "libmods/CtrlMgmt/Cddp/ControllerDetectorDataProvider.h"
#include "libmods/CtrlMgmt/ControllerDetectMethodList.h"
#include "libmods/DataPro/DataProvider.h"
#include "libmods/DataPro/DpParams.h"

ControllerDetectMethodList* Controller::detectMethodListPtr_ = nullptr;
U8 Controller::displayIdOffset = 0;

Controller::Controller(ControllerId* id)
    : typeList_(TYPE_LIST_SIZE),
      controllerIdPtr_(id),
      dpListPtr_(new ArrayList<DataProvider*>(4)),
      pciInfo_() {
    typeList_.add(controllerType_);
}

Controller::~Controller() {}

void Controller::deleteSelf() {
    delete this;
}

int Controller::execute(DpParams* params) {
    if (params == nullptr)
        return -1;
    int prmType = static_cast<U8>(params->getPrmType());
    params->setControllerId(controllerIdPtr_);
    for (U16 i = 0; i < dpListPtr_->getCount(); ++i) {
        DataProvider* provider = dpListPtr_->get(i);
        if (provider != nullptr && provider->isSupported(prmType))
            return provider->execute(params);
    }
    return -1;
}

void Controller::addDataProvider(DataProvider* provider) {
    dpListPtr_->add(provider);
}

void Controller::forgetReads() {
    for (U16 i = 0; i < dpListPtr_->getCount(); ++i) {
        if (DataProvider* provider = dpListPtr_->get(i))
            provider->forgetReads(controllerIdPtr_);
    }
}

int Controller::getPciInfo(KX_DRV_PCI_INFORMATION* out) {
    ControllerDetectorDataProvider* cddp = ControllerDetectorDataProvider::getInstance();
    if (cddp == nullptr)
        return -1;
    int status = cddp->getPciInfo(controllerIdPtr_, &pciInfo_);
    if (status != 0)
        return status;
    if (out != nullptr)
        std::memcpy(out, &pciInfo_, sizeof(pciInfo_));
    return 0;
}

U16 Controller::detect(CddpData* data) {
    if (detectMethodListPtr_ == nullptr)
        return ControllerTypeList::NO_TYPE;
    return detectMethodListPtr_->detect(data);
}

U16 bestMatchControllerType(const ControllerTypeList& own, const ControllerTypeList& other) {
    for (U16 i = own.getCount(); i > 0; --i) {
        U16 type = own.getControllerType(static_cast<U16>(i - 1));
        if (other.contains(type))
            return type;
    }
    return ControllerTypeList::NO_TYPE;
}
