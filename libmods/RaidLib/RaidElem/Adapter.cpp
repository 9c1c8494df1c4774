#include "libmods/RaidLib/RaidElem/Adapter.h"

#include <memory>

#include "libmods/RaidLib/RaidElem/MakeFacade.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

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
    int status = adpDataPtr_->getMaxConfigurableSSCSize(&maxSize);
    if (status != 0 || (status = adpDataPtr_->getCurrentSSCSize(&currentSize)) != 0)
        return status;
    if (maxSize == 0 || static_cast<S32>(maxSize) - static_cast<S32>(currentSize) < 0)
        return 0;
    *Supported = 1;
    if (currentSize >= maxSize)
        *isSSCMax = 1;
    return 0;
}

int Adapter::getBootVd(VirtualDisk** vdPtrP) {
    VdId* bootId = nullptr;
    const int status = adpDataPtr_->getBootVdId(&bootId);
    if (status != 0)
        return status;
    if (!bootId)
        return 0;
    std::unique_ptr<VdId> owned(bootId);
    RaidManager* rm = RaidManager::getInstance(controllerPtr_);
    VdList* vds = nullptr;
    if (!rm || rm->getVdList(&vds) != 0 || !vds)
        return -1;
    for (U16 i = 0; i < vds->getCount(); ++i) {
        VirtualDisk* vd = vds->get(i);
        auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
        if (!id)
            return -1;
        if (*id == *owned) {
            *vdPtrP = vd;
            break;
        }
    }
    return 0;
}

int Adapter::getBootPd(PhysicalDevice** pdPtrP) {
    U16 bootDevice = 0;
    const int status = adpDataPtr_->getBootPdDevId(&bootDevice);
    if (status != 0)
        return status;
    if (bootDevice == 0xFFFF)
        return 0;
    RaidManager* rm = RaidManager::getInstance(controllerPtr_);
    PdList* pds = nullptr;
    if (!rm || rm->getPdList(&pds) != 0 || !pds)
        return -1;
    for (U16 i = 0; i < pds->getCount(); ++i) {
        PhysicalDevice* pd = pds->get(i);
        U16 deviceId = 0x00FF;
        if (pd)
            pd->getDeviceId(&deviceId);
        if (pd && deviceId == bootDevice) {
            *pdPtrP = pd;
            break;
        }
    }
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
