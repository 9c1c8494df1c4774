#include "libmods/RaidLib/RaidElem/Adapter.h"

#include "libmods/RaidLib/RaidElem/MakeFacade.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

Adapter::Adapter(AdapterData* dataPtr, Controller* controllerPtr)
    : RaidElement(dataPtr, controllerPtr), adpDataPtr_(dataPtr) {}

Adapter::~Adapter() {}

RaidElement* Adapter::create(RaidElementData* dataPtr, Controller* controllerPtr) {
    if (!dataPtr)
        return nullptr;
    return new Adapter(static_cast<AdapterData*>(dataPtr), controllerPtr);
}

int Adapter::isSSCSupported(U8* Supported, U8* isSSCMax) {
    *Supported = 0;
    *isSSCMax = 0;
    U16 maxSize = 0;
    U16 currentSize = 0;
    adpDataPtr_->getMaxConfigurableSSCSize(&maxSize);
    adpDataPtr_->getCurrentSSCSize(&currentSize);
    if (maxSize == 0 || static_cast<S32>(maxSize) - static_cast<S32>(currentSize) < 0)
        return 0;
    *Supported = 1;
    if (currentSize >= maxSize)
        *isSSCMax = 1;
    return 0;
}

int createAdapterOxu(Controller* controllerPtr, Adapter** adpPtrP) {
    if (!adpPtrP)
        return -1;
    initRaidLib();
    Adapter* adapter = raidelem::makeFacade<Adapter>(
        RE_TYPE_ADP, new AdapterDataOxu(controllerPtr, nullptr), controllerPtr);
    if (!adapter)
        return -1;
    *adpPtrP = adapter;
    return 0;
}
