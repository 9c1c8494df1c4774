#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"

RmDataOxu::RmDataOxu(Controller* controllerPtr) : RmData(controllerPtr) {}

RmDataOxu::~RmDataOxu() = default;

RmData* RmDataOxu::create(Controller* controllerPtr) {
    ControllerId* id = controllerPtr ? controllerPtr->getControllerId() : nullptr;
    if (!id || id->getControllerType() == ControllerId::LIB_KIND_IT ||
        id->getControllerType() == ControllerId::LIB_KIND_IR3)
        return nullptr;
    return new RmDataOxu(controllerPtr);
}

int RmDataOxu::initialize() {
    DEBUG_LOG(3, "Entering RmDataOxu::initialize");
    return 0;
}

int RmDataOxu::createAdapter(Adapter** adpPtrP) {
    return createAdapterOxu(controllerPtr_, adpPtrP);
}
