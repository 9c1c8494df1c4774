#include "libmods/CtrlMgmt/ControllerMgmt.h"

#include <memory>

#include "libmods/CtrlMgmt/Cddp/CddpData.h"
#include "libmods/CtrlMgmt/Cddp/ControllerDetectorDataProvider.h"
#include "libmods/CtrlMgmt/ControllerFactory.h"
#include "libmods/CtrlMgmt/CorbelixCtMgmt/ControllerRegistration.h"
#include "libmods/CtrlMgmt/CorbelixCtMgmt/QjControllerMgmt.h"
#include "libmods/CtrlMgmt/CorbelixCtMgmt/QjItControllerMgmt.h"
#include "libmods/CtrlMgmt/CtVendorDeviceId.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/ITSasHwrController.h"
#include "libmods/CtrlMgmt/Ctrl/ZuqCtrl/ZuqSasHwrController.h"
#include "libmods/CtrlMgmt/CtrlExpl/ControllerExplorer.h"
#include "libmods/DataPro/ControllerId.h"

ArrayList<ControllerMgmt*>* ControllerMgmt::ctrlMgmtListPtr_ = nullptr;
ArrayList<CtVendorDeviceId*>* ControllerMgmt::vdIdListPtr_ = nullptr;
U32 ControllerMgmt::listFailure_ = 0;

namespace {

bool oemCtrlRegistered = false;

}  // namespace

void initOemCtrl() {
    if (oemCtrlRegistered)
        return;
    oemCtrlRegistered = true;
    OemControllerRegistration<ZuqController, Controller>();
    OemProtocolRaidBaseControllerRegistration<ZuqSasHwrController, ZuqController>();
    OemProtocolRaidBaseControllerRegistration<ITSasHwrController, QjItController>();
}

void initCtrlMgmt() {
    ControllerMgmtRegistration<QjControllerMgmt>();
    ControllerMgmtRegistration<QjItControllerMgmt>();
}

ControllerMgmt* ControllerMgmt::getInstance(U8) {
    static ControllerMgmt instance{RegistryTag()};
    return &instance;
}

ControllerMgmt::ControllerMgmt() {
    initOemCtrl();
}

ControllerMgmt::ControllerMgmt(RegistryTag) : isRegistry_(true) {
    initOemCtrl();
}

ControllerMgmt::~ControllerMgmt() {
    if (isRegistry_) {
        deregisterVdIdList();
        delete ctrlMgmtListPtr_;
        ctrlMgmtListPtr_ = nullptr;
    }
}

ArrayList<ControllerId*>* ControllerMgmt::explore() {
    auto* merged = new ArrayList<ControllerId*>(4);
    if (ctrlMgmtListPtr_ != nullptr) {
        // Back-ends that found nothing are not asked again in this process.
        for (U16 i = 0; i < ctrlMgmtListPtr_->getCount();) {
            // Every library is still started and asked, as in any run; only
            // the numbers after a failed list are unknown.
            const bool numbered = listFailure_ == 0;
            ArrayList<ControllerId*>* ids = ctrlMgmtListPtr_->get(i)->explore();
            if (ids == nullptr) {
                ctrlMgmtListPtr_->remove(i);
                continue;
            }
            for (U16 j = 0; j < ids->getCount(); ++j) {
                if (numbered)
                    merged->add(ids->get(j));
                else
                    delete ids->get(j);
            }
            delete ids;
            ++i;
        }
    }
    if (merged->getCount() == 0) {
        delete merged;
        return nullptr;
    }
    return merged;
}

ArrayList<Controller*>* ControllerMgmt::detectAllControllers(ArrayList<ControllerId*>* ids) {
    if (ids == nullptr || ids->getCount() == 0)
        return nullptr;
    auto* controllers = new ArrayList<Controller*>(ids->getCount());
    for (U16 i = 0; i < ids->getCount(); ++i) {
        Controller* controller = detect(ids->get(i));
        if (controller != nullptr)
            controllers->add(controller);
    }
    return controllers;
}

Controller* ControllerMgmt::detect(ControllerId* id) {
    if (id == nullptr)
        return nullptr;
    ControllerMgmt* backEnd = getCtrlMgmtPtr(id->getControllerType());
    if (backEnd == nullptr)
        return nullptr;
    return backEnd->detect(id);
}

Controller* ControllerMgmt::detectThrough(ControllerId* id, ControllerDetectorDataProvider* cddp,
                                          U16 (*classify)(CddpData*),
                                          DataProvider* (*provider)(ControllerId*)) {
    if (id == nullptr)
        return nullptr;
    std::unique_ptr<CddpData> data(cddp->getData(id));
    if (data == nullptr)
        return nullptr;
    U16 type = classify(data.get());
    data.reset();
    if (type == ControllerTypeList::NO_TYPE)
        return nullptr;
    Controller* controller = ControllerFactory::getInstance()->create(type, id);
    if (controller == nullptr)
        return nullptr;
    controller->addDataProvider(provider(id));
    return controller;
}

ControllerMgmt* ControllerMgmt::getCtrlMgmtPtr(U8 kind) {
    if (kind == ControllerId::LIB_KIND_IT || kind == ControllerId::LIB_KIND_IR3)
        return QjItControllerMgmt::getInstance(0);
    return QjControllerMgmt::getInstance(0);
}

void ControllerMgmt::registerCtrl(ControllerMgmt* ctrlMgmt) {
    if (ctrlMgmt == nullptr)
        return;
    if (ctrlMgmtListPtr_ == nullptr)
        ctrlMgmtListPtr_ = new ArrayList<ControllerMgmt*>(5);
    ctrlMgmtListPtr_->add(ctrlMgmt);
}

void ControllerMgmt::registerVdIdList(ArrayList<CtVendorDeviceId*>* list) {
    if (list == nullptr)
        return;
    if (vdIdListPtr_ == nullptr)
        vdIdListPtr_ = new ArrayList<CtVendorDeviceId*>(4);
    for (U16 i = 0; i < list->getCount(); ++i) {
        if (!vdIdListPtr_->add(list->get(i)))
            delete list->get(i);
    }
}

void ControllerMgmt::deregisterVdIdList() {
    if (vdIdListPtr_ == nullptr)
        return;
    for (U16 i = 0; i < vdIdListPtr_->getCount(); ++i)
        delete vdIdListPtr_->get(i);
    delete vdIdListPtr_;
    vdIdListPtr_ = nullptr;
}
