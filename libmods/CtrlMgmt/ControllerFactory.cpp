#include "libmods/CtrlMgmt/ControllerFactory.h"

ControllerFactory* ControllerFactory::getInstance() {
    static ControllerFactory instance;
    return &instance;
}

void ControllerFactory::registerCreateMethod(U16 type, ControllerCreateMethod method) {
    if (type >= MAX_CONTROLLER_TYPES)
        return;
    createMethodList_[type] = method;
}

Controller* ControllerFactory::create(U16 type, ControllerId* id) {
    if (type >= MAX_CONTROLLER_TYPES || !createMethodList_[type])
        return nullptr;
    return createMethodList_[type](id);
}
