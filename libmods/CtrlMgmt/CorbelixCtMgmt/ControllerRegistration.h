// Self-registration of the controller classes and the management back-ends.
// Each registration is a short-lived object whose construction does the work.
#pragma once

#include "libmods/CtrlMgmt/ControllerDetectMethodList.h"
#include "libmods/CtrlMgmt/ControllerFactory.h"
#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/CtVendorDeviceId.h"

// Adds the vendor level's detect method to its parent level's chain.
template <class Oem, class Parent>
struct OemControllerRegistration {
    OemControllerRegistration() {
        ControllerDetectMethodList::addTo(Parent::detectMethodListPtr_,
                                          makeFunctor((ControllerDetectMethod*)0, &Oem::detect));
    }
};

// A concrete controller class: its supported devices, its detect method in
// its vendor level's chain, and its creator under its type code.
template <class Concrete, class Parent>
struct OemProtocolRaidBaseControllerRegistration {
    OemProtocolRaidBaseControllerRegistration() {
        U16 count = 0;
        const auto* devices = Concrete::getSupportedDevices(&count);
        ArrayList<CtVendorDeviceId*> list(count);
        for (U16 i = 0; i < count; ++i)
            list.add(new CtVendorDeviceId(devices[i].first, devices[i].second));
        ControllerMgmt::registerVdIdList(&list);

        ControllerDetectMethodList::addTo(
            Parent::detectMethodListPtr_,
            makeFunctor((ControllerDetectMethod*)0, &Concrete::detect));
        ControllerFactory::getInstance()->registerCreateMethod(
            Concrete::controllerType_, makeFunctor((ControllerCreateMethod*)0, &Concrete::create));
    }
};

template <class BackEnd>
struct ControllerMgmtRegistration {
    ControllerMgmtRegistration() { ControllerMgmt::registerCtrl(BackEnd::getInstance(0)); }
};
