// The manager's answers to the lookups of the elements and data objects below
// it: each is the manager's own query.
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

int RaidManager::cfgAdapter(Adapter** adpPtrP) {
    return getAdapter(adpPtrP);
}

int RaidManager::cfgDgList(DgList** dgListPtrP) {
    return getDgList(dgListPtrP);
}

int RaidManager::cfgRmCfg(RmCfg** rmCfgPtrP) {
    return getRmCfg(rmCfgPtrP);
}

int RaidManager::cfgVdList(VdList** vdListPtrP) {
    return getVdList(vdListPtrP);
}

void RaidManager::cfgSortVdList(VdList* vdListPtr) {
    sortVdList(vdListPtr);
}

PhysicalDevice* RaidManager::cfgPd(U16 deviceId) {
    return getPd(deviceId);
}

int RaidManager::cfgPdListInLd(PdList* pdListPtr, U8 targetId) {
    return getPdListInLd(pdListPtr, targetId);
}

int RaidManager::cfgSsdCachingStatus(U8 targetId, bool* enabled) {
    return getSSDCachingStatus(targetId, enabled);
}

int RaidManager::cfgAmbertideState(U8* state) {
    return getAmbertideState(state);
}

U8 RaidManager::cfgControllerStatus() {
    return getControllerStatus();
}

int RaidManager::cfgRetake() {
    return initialize();
}
