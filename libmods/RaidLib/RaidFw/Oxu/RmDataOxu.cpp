#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"

#include <algorithm>
#include <new>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/MakeFacade.h"
#include "libmods/RaidLib/RaidElem/PdListSearch.h"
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

// Runs fn on the controller's virtual drive list: -1 without the list cache,
// the cache's status when the list can't be read, else fn's answer.
template <typename Fn>
int withLdList(OxuData* oxu, Fn fn) {
    if (!oxu)
        return -1;
    KX_LD_LIST* ldList = nullptr;
    const int status = oxu->getKxLdList(&ldList);
    if (status != 0)
        return status;
    return fn(*ldList);
}

// The same for the controller's drive list.
template <typename Fn>
int withPdList(OxuData* oxu, Fn fn) {
    if (!oxu)
        return -1;
    KX_PD_LIST* kxList = nullptr;
    const int status = oxu->getKxPdList(&kxList);
    if (status != 0)
        return status;
    return fn(*kxList);
}

U16 nonOptimalLdCount(const KX_LD_LIST& ldList) {
    U16 n = 0;
    for (U32 i = 0; i < ldList.ldCount; ++i) {
        if (ldList.ldList[i].state != KX_LD_STATE_OPTIMAL)
            ++n;
    }
    return n;
}

// Room for every entry of the firmware list from the start: a list grown a
// few places at a time would copy itself over and over on a long one.
U16 pdListRoom(const KX_PD_LIST& kxList) {
    return static_cast<U16>(std::min<U32>(std::max<U32>(kxList.count, 32), 0xFFFF));
}

// Room for one more drive in a list that drives are added to one at a time
// (those the firmware list lacks): grown by half again rather than by the
// list's own few places, which would copy the list for every few added.
void roomForOneMore(PdList& list) {
    const U32 room = list.capacity();
    if (list.getCount() < room || room >= PdList::MAX_LIST_SIZE)
        return;
    list.reserve(static_cast<U16>(std::min<U32>(room + std::max<U32>(room / 2, 4),
                                                PdList::MAX_LIST_SIZE)));
}

// The snapshot drives of the firmware list's entries that takeEntry accepts
// and whose firmware state takeState accepts, with those whose state cannot
// be read when keepUnread; the list is new and the caller's. kInvalidParameter when an entry's drive object
// can't be had.
template <typename EntryFilter, typename StateFilter>
int collectPds(RmDataOxu& rm, const KX_PD_LIST& kxList, EntryFilter takeEntry,
               StateFilter takeState, bool keepUnread, PdList** pdListPtrP) {
    PdList* list = new PdList(pdListRoom(kxList));
    for (U32 i = 0; i < kxList.count; ++i) {
        const KX_PD_ADDRESS* entry = kxPdListEntry(&kxList, i);
        if (!takeEntry(*entry))
            continue;
        PhysicalDevice* pd = rm.getPd(entry->deviceId);
        if (!pd) {
            delete list;
            return kInvalidParameter;
        }
        // A drive whose record cannot be read is kept with the unconfigured
        // ones (it is no member of the configuration): a command that names
        // it then fails on its own read instead of never seeing the drive.
        U16 state = 0;
        const bool read = pd->getFwState(&state) == 0;
        if (read ? takeState(state) : keepUnread)
            list->add(pd);
    }
    *pdListPtrP = list;
    return 0;
}

// Whether the drive is locked by a foreign key. These tests answer false when
// they could read the record.
bool isLockedForeign(PhysicalDevice* pd) {
    bool foreignKey = false;
    bool locked = false;
    return !pd->isLockedByForeignKey(&foreignKey) && foreignKey && !pd->isLocked(&locked) &&
           locked;
}

bool isEkmLockedForeign(PhysicalDevice* pd) {
    bool byEkm = false;
    return isLockedForeign(pd) && pd->isLockedByEKM(&byEkm) == 0 && byEkm;
}

// The drives of a fresh drive list (read through getPdList) that `matches`
// accepts. The list is freed with freeList, the data object's own (private)
// freePdList handed in by the caller.
int countFreshPds(RmDataOxu& rm, void (*freeList)(PdList*&), bool (*matches)(PhysicalDevice*),
                  U16* count) {
    if (!count)
        return -1;
    *count = 0;
    PdList* fresh = nullptr;
    const int status = rm.getPdList(&fresh);
    if (status != 0)
        return status;
    U16 n = 0;
    for (U16 i = 0; i < fresh->getCount(); ++i) {
        if (matches(fresh->get(i)))
            ++n;
    }
    freeList(fresh);
    *count = n;
    return 0;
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
    // Creating the data object sends nothing; an HBA's compare commands take
    // their controller's manager too, and never ask it for RAID records.
    if (!controllerPtr || !controllerPtr->getControllerId())
        return nullptr;
    return new (std::nothrow) RmDataOxu(controllerPtr);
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
    pdIndex_.reset();
    ldDrives_.reset();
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
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!rm || rm->cfgAdapter(&adapter) != 0 || !adapter)
        return false;
    return adapter->isSupportKxArrayExt();
}

PhysicalDevice* RmDataOxu::createPd(PdIdOxu* pdIdPtr) {
    if (!pdIdPtr)
        return nullptr;
    // Without a facade the data object, and with it the id, is freed.
    return raidelem::makeFacade<PhysicalDevice>(
        RE_TYPE_PD, new PdDataOxu(controllerPtr_, pdIdPtr), controllerPtr_);
}

int RmDataOxu::createVd(VdIdOxu* vdIdPtr, VirtualDisk** vdPtrP, KX_LD_CONFIG* ldPtr) {
    if (!vdIdPtr || !vdPtrP)
        return -1;
    VdDataOxu* data = new VdDataOxu(controllerPtr_, vdIdPtr);
    if (ldPtr) {
        data->setKxLdParameters(&ldPtr->params);
        data->setKxLdProperties(&ldPtr->properties);
    }
    *vdPtrP = raidelem::makeFacade<VirtualDisk>(RE_TYPE_VD, data, controllerPtr_);
    return *vdPtrP ? 0 : -1;
}

int RmDataOxu::getPdList(PdList** pdListPtrP) {
    if (!pdListPtrP)
        return -1;
    return withPdList(oxuDataPtr_, [&](const KX_PD_LIST& kxList) {
        PdList* list = new PdList(pdListRoom(kxList));
        // 32-bit positions: a list of more than 255 devices is walked to its end.
        for (U32 i = 0; i < kxList.count; ++i) {
            const KX_PD_ADDRESS* entry = kxPdListEntry(&kxList, i);
            PhysicalDevice* pd = createPd(new PdIdOxu(entry->enclIndex, entry->slotNumber,
                                                      entry->deviceId, entry->enclDeviceId));
            if (!pd || !list->add(pd)) {
                delete pd;
                freePdList(list);
                return -1;
            }
        }
        *pdListPtrP = list;
        return 0;
    });
}

PhysicalDevice* RmDataOxu::searchPd(EnclSlotId* esIdPtr) {
    return esIdPtr ? raidelem::findPdAt(pdListPtr_, *esIdPtr) : nullptr;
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
        roomForOneMore(*pdListPtr_);
        pdListPtr_->add(pd);
        return pd;
    }
    return nullptr;
}

PhysicalDevice* RmDataOxu::searchPd(U16 deviceId) {
    return pdIndex_.firstBeforeGap(pdListPtr_, deviceId);
}

PhysicalDevice* RmDataOxu::getPd(U16 deviceId) {
    if (!pdListPtr_)
        return nullptr;
    if (PhysicalDevice* pd = searchPd(deviceId))
        return pd;
    // The place the drive list gives the drive, when the list was read: a
    // drive whose own record then cannot be read is still named by its
    // enclosure and slot, and a selection of those keeps it.
    U8 enclIndex = 255;
    U8 slot = 255;
    U16 enclDeviceId = 0xFFFF;
    if (const KX_PD_LIST* listed = oxuDataPtr_ ? oxuDataPtr_->readKxPdList() : nullptr) {
        for (U32 i = 0; i < listed->count; ++i) {
            const KX_PD_ADDRESS* entry = kxPdListEntry(listed, i);
            if (entry->deviceId == deviceId) {
                enclIndex = entry->enclIndex;
                slot = entry->slotNumber;
                enclDeviceId = entry->enclDeviceId;
                break;
            }
        }
    }
    PhysicalDevice* pd = createPd(new PdIdOxu(enclIndex, slot, deviceId, enclDeviceId));
    if (!pd)
        return nullptr;
    roomForOneMore(*pdListPtr_);
    if (!pdListPtr_->add(pd)) {
        delete pd;
        return nullptr;
    }
    return pd;
}

int RmDataOxu::getUncfgPdList(PdList** pdListPtrP) {
    if (!pdListPtrP)
        return -1;
    return withPdList(oxuDataPtr_, [&](const KX_PD_LIST& kxList) {
        KX_CONFIG_DATA* cfg = nullptr;
        if (oxuDataPtr_->getKxCfgData(&cfg, false) != 0 || !cfg)
            return -1;
        const CfgView view(cfg, isExtendedArrays());
        // The array members, gathered once: a list of thousands of drives
        // against a record that claims thousands of arrays would otherwise
        // walk every array for every drive. The walk ends at the first array
        // outside the record, as every later one is too.
        // One flag per possible device id: the snapshot, and this list with
        // it, is taken again for every virtual drive of a report.
        std::vector<bool> members(0x10000, false);
        for (U32 a = 0; a < view.arrayCount() && view.hasArray(a); ++a) {
            for (U32 k = 0; k < view.numDrives(a); ++k)
                members[view.driveDeviceId(a, k)] = true;
        }
        const auto isFreeDisk = [&members](const KX_PD_ADDRESS& entry) {
            return isDisk(entry.scsiDevType) && !members[entry.deviceId];
        };
        const auto isUnconfigured = [](U16 state) {
            return state != KX_PD_STATE_SYSTEM && state != KX_PD_STATE_SHIELD_UNCONFIGURED &&
                   state != KX_PD_STATE_SHIELD_HOT_SPARE && state != KX_PD_STATE_SHIELD_CONFIGURED;
        };
        return collectPds(*this, kxList, isFreeDisk, isUnconfigured, true, pdListPtrP);
    });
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
    return collectPds(
        *this, *kxList, [](const KX_PD_ADDRESS&) { return true; },
        [](U16 state) { return state == KX_PD_STATE_SYSTEM; }, false, pdListPtrP);
}

int RmDataOxu::getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP) {
    VdIdOxu* id = dynamic_cast<VdIdOxu*>(vdIdPtr);
    if (!id || id->getDisplayId() == 255 || !vdPtrP)
        return -1;
    return withLdList(oxuDataPtr_, [&](const KX_LD_LIST& ldList) {
        if (id->getDisplayId() >= ldList.ldCount)
            return -1;
        const auto& entry = ldList.ldList[id->getDisplayId()];
        if (id->getSeqNumber() == kNoSeqNum)
            id->setSeqNumber(entry.ref.seqNum);
        if ((id->getTargetId() & 0xFF) == 255)
            id->setTargetId(entry.ref.targetId);
        // The id becomes the new data object's.
        return createVd(id, vdPtrP, nullptr);
    });
}

int RmDataOxu::getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP, bool update) {
    (void)vdPtrP;
    VdIdOxu* id = dynamic_cast<VdIdOxu*>(vdIdPtr);
    if (!update || !id || id->getDisplayId() == 255)
        return -1;
    return withLdList(oxuDataPtr_, [&](const KX_LD_LIST& ldList) {
        if (id->getSeqNumber() == kNoSeqNum) {
            for (U32 i = 0; i < ldList.ldCount; ++i) {
                if (ldList.ldList[i].ref.targetId == id->getDisplayId()) {
                    id->setSeqNumber(ldList.ldList[i].ref.seqNum);
                    break;
                }
            }
        }
        return 0;
    });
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
    if (!count)
        return -1;
    return withLdList(oxuDataPtr_, [count](const KX_LD_LIST& ldList) {
        *count = static_cast<U8>(ldList.ldCount & 0xFF);
        return 0;
    });
}

int RmDataOxu::getNonOptVdCount(U16* count) {
    if (!count)
        return -1;
    return withLdList(oxuDataPtr_, [count](const KX_LD_LIST& ldList) {
        *count = nonOptimalLdCount(ldList);
        return 0;
    });
}

int RmDataOxu::getPdCount(U16* count) {
    if (!count)
        return -1;
    return withPdList(oxuDataPtr_, [count](const KX_PD_LIST& kxList) {
        U16 n = 0;
        for (U32 i = 0; i < kxList.count; ++i) {
            if (isDisk(kxPdListEntry(&kxList, i)->scsiDevType))
                ++n;
        }
        *count = n;
        return 0;
    });
}

int RmDataOxu::getLockedForeignPDCount(U16* count) {
    return countFreshPds(*this, &freePdList, &isLockedForeign, count);
}

int RmDataOxu::getEKMLockedFrgPDCnt(U16* count) {
    return countFreshPds(*this, &freePdList, &isEkmLockedForeign, count);
}

int RmDataOxu::isVdOptimal(bool* optimal) {
    if (!optimal)
        return -1;
    return withLdList(oxuDataPtr_, [optimal](const KX_LD_LIST& ldList) {
        if (nonOptimalLdCount(ldList) != 0)
            *optimal = false;
        return 0;
    });
}

int RmDataOxu::isPdOptimal(bool* optimal) {
    if (!optimal)
        return -1;
    return withPdList(oxuDataPtr_, [&](const KX_PD_LIST& kxList) {
        for (U32 i = 0; i < kxList.count; ++i) {
            PhysicalDevice* pd = getPd(kxPdListEntry(&kxList, i)->deviceId);
            U16 state = 0;
            if (!pd || pd->getFwState(&state) != 0)
                continue;
            if (state == KX_PD_STATE_UNCONFIGURED_BAD || state == KX_PD_STATE_OFFLINE ||
                state == KX_PD_STATE_FAILED)
                *optimal = false;
        }
        return 0;
    });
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
