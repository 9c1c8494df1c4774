#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuCfgView.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"

using rmdataoxu::CfgView;

namespace {

// A drive object that cannot be had while a drive list is built.
constexpr int kInvalidParameter = 3;
constexpr U16 kNoSeqNum = 0xFFFF;

bool isDisk(U8 scsiDevType) {
    return scsiDevType == 0 || scsiDevType == 1;
}

}  // namespace

RmDataOxu::RmDataOxu(Controller* controllerPtr)
    : RmData(controllerPtr),
      oxuDataPtr_(OxuData::getInstance(controllerPtr)),
      pdListPtr_(nullptr) {}

RmDataOxu::~RmDataOxu() {
    OxuData::freeInstance(controllerPtr_);
    freePdList(pdListPtr_);
}

RmData* RmDataOxu::create(Controller* controllerPtr) {
    ControllerId* id = controllerPtr ? controllerPtr->getControllerId() : nullptr;
    if (!id || id->getControllerType() == ControllerId::LIB_KIND_IT ||
        id->getControllerType() == ControllerId::LIB_KIND_IR3)
        return nullptr;
    return new RmDataOxu(controllerPtr);
}

void RmDataOxu::freePdList(PdList*& list) {
    if (!list)
        return;
    for (U16 i = 0; i < list->getCount(); ++i)
        delete list->get(i);
    delete list;
    list = nullptr;
}

int RmDataOxu::initialize() {
    DEBUG_LOG(INFO, "Entering RmDataOxu::initialize");
    if (oxuDataPtr_)
        oxuDataPtr_->initialize();
    freePdList(pdListPtr_);
    const int status = getPdList(&pdListPtr_);
    if (status != 0)
        pdListPtr_ = nullptr;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::initialize retCode=%d", status);
    return status;
}

int RmDataOxu::createAdapter(Adapter** adpPtrP) {
    return createAdapterOxu(controllerPtr_, adpPtrP);
}

bool RmDataOxu::isExtendedArrays() {
    RaidManager* rm = RaidManager::getInstance(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return false;
    return adapter->isSupportKxArrayExt();
}

PhysicalDevice* RmDataOxu::createPd(PdIdOxu* pdIdPtr) {
    if (!pdIdPtr)
        return nullptr;
    PdDataOxu* data = new PdDataOxu(controllerPtr_, pdIdPtr);
    RaidElement* element =
        RaidElementFactory::getInstance()->create(RE_TYPE_PD, data, controllerPtr_);
    PhysicalDevice* pd = dynamic_cast<PhysicalDevice*>(element);
    if (!pd) {
        // A facade owns its data object; without one the data object (and with
        // it the id) is still ours.
        if (element)
            delete element;
        else
            delete data;
    }
    return pd;
}

int RmDataOxu::createVd(VdIdOxu* vdIdPtr, VirtualDisk** vdPtrP, KX_LD_CONFIG* ldPtr) {
    if (!vdIdPtr || !vdPtrP)
        return -1;
    VdDataOxu* data = new VdDataOxu(controllerPtr_, vdIdPtr);
    if (ldPtr) {
        data->setKxLdParameters(&ldPtr->params);
        data->setKxLdProperties(&ldPtr->properties);
    }
    RaidElement* element =
        RaidElementFactory::getInstance()->create(RE_TYPE_VD, data, controllerPtr_);
    VirtualDisk* vd = dynamic_cast<VirtualDisk*>(element);
    if (!vd) {
        if (element)
            delete element;
        else
            delete data;
        *vdPtrP = nullptr;
        return -1;
    }
    *vdPtrP = vd;
    return 0;
}

int RmDataOxu::getPdList(PdList** pdListPtrP) {
    if (!pdListPtrP || !oxuDataPtr_)
        return -1;
    KX_PD_LIST* kxList = nullptr;
    const int status = oxuDataPtr_->getKxPdList(&kxList);
    if (status != 0)
        return status;
    PdList* list = new PdList(32);
    // 32-bit positions: a list of more than 255 devices is walked to its end.
    for (U32 i = 0; i < kxList->count; ++i) {
        const KX_PD_ADDRESS* entry = kxPdListEntry(kxList, i);
        PhysicalDevice* pd = createPd(
            new PdIdOxu(entry->enclIndex, entry->slotNumber, entry->deviceId, entry->enclDeviceId));
        if (!pd || !list->add(pd)) {
            delete pd;
            freePdList(list);
            return -1;
        }
    }
    *pdListPtrP = list;
    return 0;
}

PhysicalDevice* RmDataOxu::searchPd(EnclSlotId* esIdPtr) {
    if (!pdListPtr_ || !esIdPtr)
        return nullptr;
    for (U16 i = 0; i < pdListPtr_->getCount(); ++i) {
        PhysicalDevice* pd = pdListPtr_->get(i);
        U8 type = 255;
        if (!pd || pd->getDeviceType(&type) != 0 || !isDisk(type))
            continue;
        U16 enclId = 0;
        U8 slot = 0;
        if (pd->getEnclDeviceId(&enclId) != 0 || pd->getSlotNumber(&slot) != 0)
            return nullptr;
        if (enclId == esIdPtr->getEnclId() && slot == esIdPtr->getSlotNumber())
            return pd;
    }
    return nullptr;
}

PhysicalDevice* RmDataOxu::getPd(EnclSlotId* esIdPtr) {
    if (!esIdPtr)
        return nullptr;
    if (PhysicalDevice* pd = searchPd(esIdPtr))
        return pd;
    KX_PD_LIST* kxList = nullptr;
    if (!oxuDataPtr_ || oxuDataPtr_->getKxPdList(&kxList) != 0 || !kxList)
        return nullptr;
    for (U32 i = 0; i < kxList->count; ++i) {
        const KX_PD_ADDRESS* entry = kxPdListEntry(kxList, i);
        if (entry->enclDeviceId != esIdPtr->getEnclId() ||
            entry->slotNumber != esIdPtr->getSlotNumber() || entry->scsiDevType != 0)
            continue;
        PhysicalDevice* pd = createPd(new PdIdOxu(entry->enclIndex, esIdPtr->getSlotNumber(),
                                                  entry->deviceId, esIdPtr->getEnclId()));
        if (!pd)
            return nullptr;
        if (!pdListPtr_)
            pdListPtr_ = new PdList(32);
        pdListPtr_->add(pd);
        return pd;
    }
    return nullptr;
}

PhysicalDevice* RmDataOxu::searchPd(U16 deviceId) {
    if (!pdListPtr_)
        return nullptr;
    for (U16 i = 0; i < pdListPtr_->getCount(); ++i) {
        PhysicalDevice* pd = pdListPtr_->get(i);
        U16 id = 0;
        if (!pd || pd->getDeviceId(&id) != 0)
            return nullptr;
        if (id == deviceId)
            return pd;
    }
    return nullptr;
}

PhysicalDevice* RmDataOxu::getPd(U16 deviceId) {
    if (!pdListPtr_)
        return nullptr;
    if (PhysicalDevice* pd = searchPd(deviceId))
        return pd;
    PhysicalDevice* pd = createPd(new PdIdOxu(255, 255, deviceId, 0xFFFF));
    if (!pd)
        return nullptr;
    if (!pdListPtr_->add(pd)) {
        delete pd;
        return nullptr;
    }
    return pd;
}

int RmDataOxu::getUncfgPdList(PdList** pdListPtrP) {
    if (!pdListPtrP || !oxuDataPtr_)
        return -1;
    KX_PD_LIST* kxList = nullptr;
    int status = oxuDataPtr_->getKxPdList(&kxList);
    if (status != 0)
        return status;
    KX_CONFIG_DATA* cfg = nullptr;
    if (oxuDataPtr_->getKxCfgData(&cfg, false) != 0 || !cfg)
        return -1;
    const CfgView view(cfg, isExtendedArrays());

    PdList* list = new PdList(32);
    for (U32 i = 0; i < kxList->count; ++i) {
        const KX_PD_ADDRESS* entry = kxPdListEntry(kxList, i);
        if (!isDisk(entry->scsiDevType))
            continue;
        bool member = false;
        for (U32 a = 0; a < view.arrayCount() && !member; ++a) {
            for (U32 k = 0; k < view.numDrives(a) && !member; ++k)
                member = view.driveDeviceId(a, k) == entry->deviceId;
        }
        if (member)
            continue;
        PhysicalDevice* pd = getPd(entry->deviceId);
        if (!pd) {
            delete list;
            return kInvalidParameter;
        }
        U16 state = 0;
        if (pd->getFwState(&state) != 0)
            continue;
        if (state == KX_PD_STATE_SYSTEM || state == KX_PD_STATE_SHIELD_UNCONFIGURED ||
            state == KX_PD_STATE_SHIELD_HOT_SPARE || state == KX_PD_STATE_SHIELD_CONFIGURED)
            continue;
        list->add(pd);
    }
    *pdListPtrP = list;
    return 0;
}

int RmDataOxu::getSystemPdList(PdList** pdListPtrP) {
    if (!pdListPtrP || !oxuDataPtr_)
        return -1;
    KX_PD_LIST* kxList = nullptr;
    const int status = oxuDataPtr_->getKxSystemPdList(&kxList);
    if (status != 0)
        return status;
    if (!kxList)
        return -1;
    PdList* list = new PdList(32);
    for (U32 i = 0; i < kxList->count; ++i) {
        PhysicalDevice* pd = getPd(kxPdListEntry(kxList, i)->deviceId);
        if (!pd) {
            delete list;
            return kInvalidParameter;
        }
        U16 state = 0;
        if (pd->getFwState(&state) == 0 && state == KX_PD_STATE_SYSTEM)
            list->add(pd);
    }
    *pdListPtrP = list;
    return 0;
}

int RmDataOxu::getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP) {
    VdIdOxu* id = dynamic_cast<VdIdOxu*>(vdIdPtr);
    if (!id || id->getDisplayId() == 255 || !vdPtrP || !oxuDataPtr_)
        return -1;
    KX_LD_LIST* ldList = nullptr;
    const int status = oxuDataPtr_->getKxLdList(&ldList);
    if (status != 0)
        return status;
    if (id->getDisplayId() >= ldList->ldCount)
        return -1;
    const auto& entry = ldList->ldList[id->getDisplayId()];
    if (id->getSeqNumber() == kNoSeqNum)
        id->setSeqNumber(entry.ref.seqNum);
    if ((id->getTargetId() & 0xFF) == 255)
        id->setTargetId(entry.ref.targetId);
    // The id becomes the new data object's.
    return createVd(id, vdPtrP, nullptr);
}

int RmDataOxu::getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP, bool update) {
    (void)vdPtrP;
    VdIdOxu* id = dynamic_cast<VdIdOxu*>(vdIdPtr);
    if (!update || !id || id->getDisplayId() == 255 || !oxuDataPtr_)
        return -1;
    KX_LD_LIST* ldList = nullptr;
    const int status = oxuDataPtr_->getKxLdList(&ldList);
    if (status != 0)
        return status;
    if (id->getSeqNumber() == kNoSeqNum) {
        for (U32 i = 0; i < ldList->ldCount; ++i) {
            if (ldList->ldList[i].ref.targetId == id->getDisplayId()) {
                id->setSeqNumber(ldList->ldList[i].ref.seqNum);
                break;
            }
        }
    }
    return 0;
}

namespace {

int byDisplayId(VirtualDisk** p1, VirtualDisk** p2) {
    const VdId* a = (p1 && *p1) ? dynamic_cast<const VdId*>((*p1)->getId()) : nullptr;
    const VdId* b = (p2 && *p2) ? dynamic_cast<const VdId*>((*p2)->getId()) : nullptr;
    const U8 da = a ? a->getDisplayId() : 255;
    const U8 db = b ? b->getDisplayId() : 255;
    return da < db ? -1 : 1;
}

}  // namespace

void RmDataOxu::sortVdList(VdList* vdListPtr) {
    if (vdListPtr)
        vdListPtr->sort(&byDisplayId);
}

int RmDataOxu::getVdCount(U8* count) {
    if (!count || !oxuDataPtr_)
        return -1;
    KX_LD_LIST* ldList = nullptr;
    const int status = oxuDataPtr_->getKxLdList(&ldList);
    if (status != 0)
        return status;
    *count = static_cast<U8>(ldList->ldCount & 0xFF);
    return 0;
}

int RmDataOxu::getNonOptVdCount(U16* count) {
    if (!count || !oxuDataPtr_)
        return -1;
    KX_LD_LIST* ldList = nullptr;
    const int status = oxuDataPtr_->getKxLdList(&ldList);
    if (status != 0)
        return status;
    U16 n = 0;
    for (U32 i = 0; i < ldList->ldCount; ++i) {
        if (ldList->ldList[i].state != KX_LD_STATE_OPTIMAL)
            ++n;
    }
    *count = n;
    return 0;
}

int RmDataOxu::getPdCount(U16* count) {
    if (!count || !oxuDataPtr_)
        return -1;
    KX_PD_LIST* kxList = nullptr;
    const int status = oxuDataPtr_->getKxPdList(&kxList);
    if (status != 0)
        return status;
    U16 n = 0;
    for (U32 i = 0; i < kxList->count; ++i) {
        if (isDisk(kxPdListEntry(kxList, i)->scsiDevType))
            ++n;
    }
    *count = n;
    return 0;
}

int RmDataOxu::getLockedForeignPDCount(U16* count) {
    if (!count)
        return -1;
    *count = 0;
    PdList* fresh = nullptr;
    const int status = getPdList(&fresh);
    if (status != 0)
        return status;
    U16 n = 0;
    for (U16 i = 0; i < fresh->getCount(); ++i) {
        PhysicalDevice* pd = fresh->get(i);
        bool foreignKey = false;
        bool locked = false;
        // These two tests answer false when they could read the record.
        if (!pd->isLockedByForeignKey(&foreignKey) && foreignKey && !pd->isLocked(&locked) &&
            locked)
            ++n;
    }
    freePdList(fresh);
    *count = n;
    return 0;
}

int RmDataOxu::getEKMLockedFrgPDCnt(U16* count) {
    if (!count)
        return -1;
    *count = 0;
    PdList* fresh = nullptr;
    const int status = getPdList(&fresh);
    if (status != 0)
        return status;
    U16 n = 0;
    for (U16 i = 0; i < fresh->getCount(); ++i) {
        PhysicalDevice* pd = fresh->get(i);
        bool foreignKey = false;
        bool locked = false;
        bool byEkm = false;
        if (!pd->isLockedByForeignKey(&foreignKey) && foreignKey && !pd->isLocked(&locked) &&
            locked && pd->isLockedByEKM(&byEkm) == 0 && byEkm)
            ++n;
    }
    freePdList(fresh);
    *count = n;
    return 0;
}

int RmDataOxu::isVdOptimal(bool* optimal) {
    if (!optimal || !oxuDataPtr_)
        return -1;
    KX_LD_LIST* ldList = nullptr;
    const int status = oxuDataPtr_->getKxLdList(&ldList);
    if (status != 0)
        return status;
    for (U32 i = 0; i < ldList->ldCount; ++i) {
        if (ldList->ldList[i].state != KX_LD_STATE_OPTIMAL)
            *optimal = false;
    }
    return 0;
}

int RmDataOxu::isPdOptimal(bool* optimal) {
    if (!optimal || !oxuDataPtr_)
        return -1;
    KX_PD_LIST* kxList = nullptr;
    const int status = oxuDataPtr_->getKxPdList(&kxList);
    if (status != 0)
        return status;
    for (U32 i = 0; i < kxList->count; ++i) {
        PhysicalDevice* pd = getPd(kxPdListEntry(kxList, i)->deviceId);
        U16 state = 0;
        if (!pd || pd->getFwState(&state) != 0)
            continue;
        if (state == KX_PD_STATE_UNCONFIGURED_BAD || state == KX_PD_STATE_OFFLINE ||
            state == KX_PD_STATE_FAILED)
            *optimal = false;
    }
    return 0;
}

// The manager's own tests decide; the firmware is not asked.
int RmDataOxu::configAllowed(bool* allowed) {
    if (!allowed)
        return -1;
    *allowed = true;
    return 0;
}

int RmDataOxu::configAllowedOnDg(DiskGroup*, bool* allowed) {
    if (!allowed)
        return -1;
    *allowed = true;
    return 0;
}
