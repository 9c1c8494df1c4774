#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

#include <algorithm>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DisksetLogic.h"
#include "libmods/RaidLib/RaidElem/PdListSearch.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

CfgLookup* managerOf(Controller* controllerPtr) {
    return RaidManager::getInstance(controllerPtr);
}

// Installed while the program loads: an element or data object may ask
// before any manager exists, and its controller's manager is then made as
// getInstance makes it.
[[maybe_unused]] const bool kLookupInstalled = (CfgLookup::install(&managerOf), true);

}  // namespace

RaidManager* RaidManager::rmList_[RaidManager::kMaxManagers] = {};
U8 RaidManager::noOfRms_ = 0;
bool RaidManager::initialized_ = false;

RaidManager::RaidManager(RmData* rmDataPtr, Controller* controllerPtr)
    : controllerPtr_(controllerPtr), rmDataPtr_(rmDataPtr) {}

RaidManager::~RaidManager() {
    delete rmDataPtr_;
}

RaidManager* RaidManager::getInstance(Controller* controllerPtr) {
    if (!initialized_) {
        for (RaidManager*& entry : rmList_)
            entry = nullptr;
        initRaidLib();
        initialized_ = true;
    }
    for (U8 i = 0; i < noOfRms_; ++i) {
        if (rmList_[i] && rmList_[i]->getController() == controllerPtr)
            return rmList_[i];
    }
    // The table is fixed; a manager written past its end could never be found
    // or freed again, and would overwrite what follows the table.
    if (noOfRms_ >= kMaxManagers)
        return nullptr;
    DEBUG_LOG(EVERYTHING, "initializing the RaidManager Instance ");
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

void RaidManager::release(Controller* controllerPtr) {
    for (U8 i = 0; i < noOfRms_; ++i) {
        if (!rmList_[i] || rmList_[i]->getController() != controllerPtr)
            continue;
        delete rmList_[i];
        // The table stays packed: getInstance looks at its first noOfRms_.
        for (U8 j = i; j + 1 < noOfRms_; ++j)
            rmList_[j] = rmList_[j + 1];
        rmList_[--noOfRms_] = nullptr;
        return;
    }
}

SnapShotRaidManager::SnapShotRaidManager(RmData* rmDataPtr, Controller* controllerPtr)
    : RaidManager(rmDataPtr, controllerPtr) {}

SnapShotRaidManager::~SnapShotRaidManager() {
    for (const AnsweredList& answered : answeredLists_) {
        if (answered.ownsDrives) {
            for (U16 i = 0; i < answered.list->getCount(); ++i)
                delete answered.list->get(i);
        }
        delete answered.list;
    }
    delete pdListPtr_;
    delete pdUncfgListPtr_;
    delete rmCfgPtr_;
    delete adpPtr_;
    delete pdSystemListPtr_;
}

void SnapShotRaidManager::dropSnapshot() {
    delete pdListPtr_;
    pdListPtr_ = nullptr;
    delete pdUncfgListPtr_;
    pdUncfgListPtr_ = nullptr;
    delete pdSystemListPtr_;
    pdSystemListPtr_ = nullptr;
    delete rmCfgPtr_;
    rmCfgPtr_ = nullptr;
    delete adpPtr_;
    adpPtr_ = nullptr;
}

namespace {

// The object kept in slot, made by the data object on first use; a failed
// make leaves the slot empty and is answered with its status.
template <typename T>
int keptOrMade(RmData* data, int (RmData::*make)(T**), T*& slot, T** out) {
    if (!out)
        return -1;
    if (!slot) {
        const int status = (data->*make)(&slot);
        if (status != 0) {
            slot = nullptr;
            return status;
        }
    }
    *out = slot;
    return 0;
}

// Whether the foreign configuration index may be used: the index 255 (all of
// them) only with the adapter's newer foreign-configuration interface.
int foreignIndexAllowed(RaidManager& rm, U8 index) {
    Adapter* adapter = nullptr;
    int status = rm.getAdapter(&adapter);
    if (status != 0)
        return status;
    bool supported = false;
    status = adapter->isNewFrnCfgAPISupported(&supported);
    if (status != 0)
        return status;
    if (!supported && index == 255)
        return -1;
    return 0;
}

U16 roomFor(const PdList* a, const PdList* b) {
    const U32 count = (a ? a->getCount() : 0U) + (b ? b->getCount() : 0U);
    return static_cast<U16>(std::min<U32>(std::max<U32>(count, 4), PdList::MAX_LIST_SIZE));
}

void appendAll(PdList* to, const PdList* from) {
    if (!to || !from)
        return;
    // The array members come after the lists the room was made for; grown
    // four places at a time the list would be copied for every few members.
    const U32 needed = static_cast<U32>(to->getCount()) + from->getCount();
    if (needed > to->capacity()) {
        const U32 grown = std::max<U32>(needed, to->capacity() + to->capacity() / 2U);
        to->reserve(static_cast<U16>(std::min<U32>(grown, PdList::MAX_LIST_SIZE)));
    }
    // 16-bit positions: a list of more than 255 drives is walked to its end.
    for (U16 i = 0; i < from->getCount(); ++i)
        to->add(from->get(i));
}

}  // namespace

int SnapShotRaidManager::initialize() {
    // The lists go before the data object's initialize, which deletes the
    // drive objects they point to.
    dropSnapshot();
    rmDataPtr_->initialize();

    // The data object's list builders take the adapter from this manager.
    int status = rmDataPtr_->createAdapter(&adpPtr_);
    if (status != 0) {
        adpPtr_ = nullptr;
        return status;
    }

    status = rmDataPtr_->getUncfgPdList(&pdUncfgListPtr_);
    if (status == 0) {
        if (rmDataPtr_->getSystemPdList(&pdSystemListPtr_) != 0)
            pdSystemListPtr_ = nullptr;
        // Room for both lists at once: a list grown four entries at a time is
        // copied over and over when the firmware reports tens of thousands.
        pdListPtr_ = new PdList(roomFor(pdUncfgListPtr_, pdSystemListPtr_));
        appendAll(pdListPtr_, pdUncfgListPtr_);
        appendAll(pdListPtr_, pdSystemListPtr_);

        status = rmDataPtr_->getRmCfg(&rmCfgPtr_);
        if (status != 0) {
            rmCfgPtr_ = nullptr;
        } else if (ReArrayList* arrays = rmCfgPtr_->getArrayList()) {
            for (U16 i = 0; i < arrays->getCount(); ++i) {
                Array* array = arrays->get(i);
                if (!array)
                    continue;
                // A missing array has no drives to add; it is part of a
                // degraded configuration, not a failed snapshot.
                bool missing = false;
                if (array->isArrMissing(&missing) == 0 && missing) {
                    status = 0;
                    continue;
                }
                PdList* members = nullptr;
                status = array->getPdList(&members);
                if (status == 0)
                    appendAll(pdListPtr_, members);
            }
        }
    }

    diskGroupLogic = DisksetLogic::Getinstance();
    if (adpPtr_ && diskGroupLogic) {
        bool allowHddSsdMix = false;
        bool allowHddMix = false;
        bool allowSsdMix = false;
        // Which drives may share a group is the controller's to say: an
        // unread answer fails the snapshot rather than forbid or allow a mix.
        int mixRead = adpPtr_->isAllowHDDSSDMix(&allowHddSsdMix);
        if (mixRead == 0)
            mixRead = adpPtr_->isAllowMixInLd(&allowHddMix);
        if (mixRead == 0)
            mixRead = adpPtr_->isAllowSSDMixInLd(&allowSsdMix);
        if (mixRead != 0)
            return status != 0 ? status : mixRead;
        diskGroupLogic->Init(allowHddSsdMix, allowSsdMix, allowHddMix);
    }
    return status;
}

int SnapShotRaidManager::getRmCfg(RmCfg** rmCfgPtrP) {
    return keptOrMade(rmDataPtr_, &RmData::getRmCfg, rmCfgPtr_, rmCfgPtrP);
}

int SnapShotRaidManager::getAdapter(Adapter** adpPtrP) {
    return keptOrMade(rmDataPtr_, &RmData::createAdapter, adpPtr_, adpPtrP);
}

int SnapShotRaidManager::getDgList(DgList** dgListPtrP) {
    if (!dgListPtrP)
        return -1;
    if (!rmCfgPtr_)
        initialize();
    if (!rmCfgPtr_)
        return -1;
    *dgListPtrP = rmCfgPtr_->getDgList();
    return 0;
}

int SnapShotRaidManager::getVdList(VdList** vdListPtrP) {
    if (!rmCfgPtr_ || !vdListPtrP)
        return -1;
    *vdListPtrP = rmCfgPtr_->getVdList();
    return 0;
}

int SnapShotRaidManager::getArrayList(ReArrayList** arrayListPtrP) {
    if (!rmCfgPtr_ || !arrayListPtrP)
        return -1;
    *arrayListPtrP = rmCfgPtr_->getArrayList();
    return 0;
}

int SnapShotRaidManager::getGhsList(SpareList** ghsListPtrP) {
    if (!rmCfgPtr_ || !ghsListPtrP)
        return -1;
    *ghsListPtrP = rmCfgPtr_->getGhsList();
    return 0;
}

// A drive list of the snapshot once it is taken; before, the data object's
// own answer. Every caller borrows the lists the manager hands out, so the
// manager keeps those answers and frees them with itself: the full drive
// list with its drives, which are new objects of its own, the others without
// (their drives are the data object's).
int SnapShotRaidManager::answerPdList(PdList* kept, int (RmData::*fetch)(PdList**),
                                      PdList** pdListPtrP, bool ownsDrives) {
    if (!pdListPtrP)
        return -1;
    if (rmCfgPtr_) {
        *pdListPtrP = kept;
        return 0;
    }
    PdList* fetched = nullptr;
    const int status = (rmDataPtr_->*fetch)(&fetched);
    if (fetched) {
        answeredLists_.push_back({fetched, ownsDrives});
        *pdListPtrP = fetched;
    }
    return status;
}

int SnapShotRaidManager::getPdList(PdList** pdListPtrP) {
    return answerPdList(pdListPtr_, &RmData::getPdList, pdListPtrP, true);
}

int SnapShotRaidManager::getUncfgPdList(PdList** pdListPtrP) {
    return answerPdList(pdUncfgListPtr_, &RmData::getUncfgPdList, pdListPtrP, false);
}

int SnapShotRaidManager::getSystemPdList(PdList** pdListPtrP) {
    return answerPdList(pdSystemListPtr_, &RmData::getSystemPdList, pdListPtrP, false);
}

int SnapShotRaidManager::getUnsortedPdList(PdList** pdListPtrP) {
    return rmDataPtr_->getPdList(pdListPtrP);
}

PhysicalDevice* SnapShotRaidManager::getPd(EnclSlotId* esIdPtr) {
    if (!esIdPtr)
        return nullptr;
    if (PhysicalDevice* pd = raidelem::findPdAt(pdListPtr_, *esIdPtr))
        return pd;
    return rmDataPtr_->getPd(esIdPtr);
}

PhysicalDevice* SnapShotRaidManager::getPd(U16 deviceId) {
    if (PhysicalDevice* pd = raidelem::findPdById(pdListPtr_, deviceId))
        return pd;
    return rmDataPtr_->getPd(deviceId);
}

int SnapShotRaidManager::getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP) {
    if (!vdPtrP)
        return -1;
    VirtualDisk* found = nullptr;
    VdList* vds = rmCfgPtr_ ? rmCfgPtr_->getVdList() : nullptr;
    if (vdIdPtr && vds) {
        for (U16 i = 0; i < vds->getCount(); ++i) {
            VirtualDisk* vd = vds->get(i);
            VdId* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
            if (!id)
                break;
            if (id->getTargetId() == vdIdPtr->getTargetId()) {
                found = vd;
                break;
            }
        }
    }
    if (found) {
        VirtualDisk* vd = found;
        const int status = rmDataPtr_->getVd(vdIdPtr, &vd, true);
        *vdPtrP = vd;
        return status;
    }
    VirtualDisk* made = nullptr;
    if (rmDataPtr_->getVd(vdIdPtr, &made) != 0)
        return -1;
    *vdPtrP = made;
    return 0;
}

int SnapShotRaidManager::deleteVd(VdId* vdIdPtr, U8 isSSCDld, U8 clearFlag, U8 discardcache) {
    const int status = rmDataPtr_->deleteVd(vdIdPtr, isSSCDld, clearFlag, discardcache);
    if (status == 0 && rmCfgPtr_)
        return rmCfgPtr_->deleteVd(vdIdPtr, isSSCDld, clearFlag, discardcache);
    return status;
}

int SnapShotRaidManager::getFrnCfgCount(U8* retCode) {
    if (foreignCfgCount_ == -1)
        foreignCfgCount_ = rmDataPtr_->getFrnCfgCount(retCode);
    return foreignCfgCount_;
}

int SnapShotRaidManager::getFrnRmCfg(RmCfg** rmCfgPtrP, U8 index, U8 flag) {
    if (flag == 1) {
        const int status = foreignIndexAllowed(*this, index);
        if (status != 0)
            return status;
    }
    return rmDataPtr_->getFrnRmCfg(rmCfgPtrP, index, flag);
}

int SnapShotRaidManager::importFrnCfg(U8 index) {
    const int status = foreignIndexAllowed(*this, index);
    if (status != 0)
        return status;
    return rmDataPtr_->importFrnCfg(index);
}

int SnapShotRaidManager::setMirrorCfg(KX_CONFIG_DATA* cfgPtr) {
    return rmDataPtr_->setMirrorCfg(cfgPtr, &rmCfgPtr_);
}

// Plain forwards to the data object.

int SnapShotRaidManager::getVdCount(U8* count) {
    return rmDataPtr_->getVdCount(count);
}

int SnapShotRaidManager::getPdCount(U16* count) {
    return rmDataPtr_->getPdCount(count);
}

int SnapShotRaidManager::SpinUpPds(PdListList* pdListListPtr, U32* DrvSpunUpCnt, U32* totalDrvs) {
    return rmDataPtr_->SpinUpPds(pdListListPtr, DrvSpunUpCnt, totalDrvs);
}

int SnapShotRaidManager::clearConfiguration(bool force) {
    return rmDataPtr_->clearConfiguration(force);
}

int SnapShotRaidManager::saveConfiguration(char* fileName) {
    return rmDataPtr_->saveConfiguration(fileName);
}

int SnapShotRaidManager::restoreConfiguration(char* fileName) {
    return rmDataPtr_->restoreConfiguration(fileName);
}

int SnapShotRaidManager::clearFrnCfg(U8 index) {
    return rmDataPtr_->clearFrnCfg(index);
}

int SnapShotRaidManager::getOrphanPdList(PdList* pdListPtr) {
    return rmDataPtr_->getOrphanPdList(pdListPtr);
}

int SnapShotRaidManager::commitConfig(UnCfgdVdOnFreshPd& vdReq) {
    return rmDataPtr_->commitConfig(vdReq);
}

int SnapShotRaidManager::commitConfig(UnCfgdVdOnFreeSpOnPd& vdReq) {
    return rmDataPtr_->commitConfig(vdReq);
}

int SnapShotRaidManager::getLockedForeignPDCount(U16* count) {
    return rmDataPtr_->getLockedForeignPDCount(count);
}

int SnapShotRaidManager::getEKMLockedFrgPDCnt(U16* count) {
    return rmDataPtr_->getEKMLockedFrgPDCnt(count);
}

int SnapShotRaidManager::getPinnedTargetIdsList(KX_LD_TARGETID_LIST** listPtrP) {
    return rmDataPtr_->getPinnedTargetIdsList(listPtrP);
}

bool SnapShotRaidManager::isTargetIdValid(U8 targetId, bool update) {
    return rmDataPtr_->isTargetIdValid(targetId, update);
}

void SnapShotRaidManager::sortVdList(VdList* vdListPtr) {
    rmDataPtr_->sortVdList(vdListPtr);
}

int SnapShotRaidManager::getPdListInLd(PdList* pdListPtr, U8 targetId) {
    return rmDataPtr_->getPdListInLd(pdListPtr, targetId);
}

int SnapShotRaidManager::getEnclPDInfo(U16 deviceId, KX_PD_INFO* info) {
    return rmDataPtr_->getEnclPDInfo(deviceId, info);
}

int SnapShotRaidManager::getEnclListInfo(KX_ENCL_LIST* enclList) {
    return rmDataPtr_->getEnclListInfo(enclList);
}

U8 SnapShotRaidManager::getControllerStatus() {
    return rmDataPtr_->getControllerStatus();
}

int SnapShotRaidManager::getAmbertideState(U8* state) {
    return rmDataPtr_->getAmbertideState(state);
}

int SnapShotRaidManager::getSscdTargetIdsList(KX_LD_TARGETID_LIST** listPtrP, U8 targetID) {
    return rmDataPtr_->getSscdTargetIdsList(listPtrP, targetID);
}

int SnapShotRaidManager::getSSDCachingStatus(U8 targetID, bool* enabled) {
    return rmDataPtr_->getSSDCachingStatus(targetID, enabled);
}

int SnapShotRaidManager::isAnyVDhasOS() {
    return rmDataPtr_->isAnyVDhasOS();
}

int SnapShotRaidManager::isVdOptimal(bool* optimal) {
    return rmDataPtr_->isVdOptimal(optimal);
}

int SnapShotRaidManager::isPdOptimal(bool* optimal) {
    return rmDataPtr_->isPdOptimal(optimal);
}

int SnapShotRaidManager::getNonOptVdCount(U16* count) {
    return rmDataPtr_->getNonOptVdCount(count);
}

bool SnapShotRaidManager::isDriveMissing(U16 arrayNum, U8 rowNum) {
    return rmDataPtr_->isDriveMissing(arrayNum, rowNum);
}

int SnapShotRaidManager::getKxConfigData(KX_CONFIG_DATA** cfgPtrP) {
    return rmDataPtr_->getKxConfigData(cfgPtrP);
}

int SnapShotRaidManager::getKxExtEnclList(KX_ENCL_LIST_EXT** listPtrP) {
    return rmDataPtr_->getKxExtEnclList(listPtrP);
}

int SnapShotRaidManager::getKxEnclDevPwrList(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST** listPtrP) {
    return rmDataPtr_->getKxEnclDevPwrList(listPtrP);
}

int SnapShotRaidManager::addVd(VD_ADD* vdAddPtr) {
    return rmDataPtr_->addVd(vdAddPtr);
}

int SnapShotRaidManager::takeSnapshot(int mbox, KX_LD_SNAPSHOT_PIT_VIEW_PARAMS* params,
                                      U32 Length) {
    return rmDataPtr_->takeSnapshot(mbox, params, Length);
}

int SnapShotRaidManager::getSnapshotInfo(U8 targetId, KX_LD_SNAPSHOT_ALL_INFO** infoPtrP) {
    return rmDataPtr_->getSnapshotInfo(targetId, infoPtrP);
}

int SnapShotRaidManager::getViewInfo(U8 targetId, KX_LD_VIEW_INFO* info) {
    return rmDataPtr_->getViewInfo(targetId, info);
}

int SnapShotRaidManager::getViewList(KX_LD_VIEW_LIST** listPtrP) {
    return rmDataPtr_->getViewList(listPtrP);
}

int SnapShotRaidManager::createAutoConfig(U8* cfgPtr, bool _isRedundant, U8 _EncryptionLevel,
                                          U8 _PILevel) {
    return rmDataPtr_->createAutoConfig(cfgPtr, _isRedundant, _EncryptionLevel, _PILevel);
}

int SnapShotRaidManager::commitAutoConfig(U8* cfgPtr) {
    return rmDataPtr_->commitAutoConfig(cfgPtr);
}

int SnapShotRaidManager::getATVdCount(U8* count) {
    return rmDataPtr_->getATVdCount(count);
}

int SnapShotRaidManager::setSscdTargetIdsList(U8 targetID, bool enable) {
    return rmDataPtr_->setSscdTargetIdsList(targetID, enable);
}

int SnapShotRaidManager::getKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP, U8 ldCount) {
    return rmDataPtr_->getKxLDVFMapAffiliationList(listPtrP, ldCount);
}

int SnapShotRaidManager::setKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP) {
    return rmDataPtr_->setKxLDVFMapAffiliationList(listPtrP);
}

int SnapShotRaidManager::getLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID) {
    return rmDataPtr_->getLdVfMap(mapPtrP, targetID);
}

int SnapShotRaidManager::setLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID, U16 seqNum) {
    return rmDataPtr_->setLdVfMap(mapPtrP, targetID, seqNum);
}

int SnapShotRaidManager::CreateSvd(VirtualDisk* vdPtr, PdListList* pdListListPtr, VD_ADD& vdAdd) {
    return rmDataPtr_->CreateSvd(vdPtr, pdListListPtr, vdAdd);
}

int SnapShotRaidManager::getEmptyVd(VirtualDisk** vdPtrP, U8 prl, U8 strpSz, U8 currCachePolicy,
                                    U8 defCachePolicy, U8 encryptionType) {
    return rmDataPtr_->getEmptyVd(vdPtrP, prl, strpSz, currCachePolicy, defCachePolicy,
                                  encryptionType);
}
