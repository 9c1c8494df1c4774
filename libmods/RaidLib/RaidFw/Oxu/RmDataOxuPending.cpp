// Operations whose firmware requests are not built yet (foreign
// configurations, save and restore, new virtual drives, the configuration
// queries): each answers as a failed request and sends nothing.
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"

namespace {

constexpr int kNotBuilt = -1;

}  // namespace

int RmDataOxu::SpinUpPds(PdListList*, U32*, U32*) {
    return kNotBuilt;
}

int RmDataOxu::clearConfiguration(bool) {
    return kNotBuilt;
}

int RmDataOxu::saveConfiguration(char*) {
    return kNotBuilt;
}

int RmDataOxu::restoreConfiguration(char*) {
    return kNotBuilt;
}

int RmDataOxu::deleteVd(VdId*, U8, U8, U8) {
    return kNotBuilt;
}

int RmDataOxu::getFrnCfgCount(U8*) {
    return kNotBuilt;
}

int RmDataOxu::getFrnRmCfg(RmCfg**, U8, U8) {
    return kNotBuilt;
}

int RmDataOxu::importFrnCfg(U8) {
    return kNotBuilt;
}

int RmDataOxu::clearFrnCfg(U8) {
    return kNotBuilt;
}

int RmDataOxu::getOrphanPdList(PdList*) {
    return kNotBuilt;
}

int RmDataOxu::commitConfig(UnCfgdVdOnFreshPd&) {
    return kNotBuilt;
}

int RmDataOxu::commitConfig(UnCfgdVdOnFreeSpOnPd&) {
    return kNotBuilt;
}

int RmDataOxu::getPinnedTargetIdsList(KX_LD_TARGETID_LIST**) {
    return kNotBuilt;
}

bool RmDataOxu::isTargetIdValid(U8, bool) {
    return false;
}

U8 RmDataOxu::getControllerStatus() {
    return static_cast<U8>(kNotBuilt);
}

int RmDataOxu::getAmbertideState(U8*) {
    return kNotBuilt;
}

int RmDataOxu::getSscdTargetIdsList(KX_LD_TARGETID_LIST**, U8) {
    return kNotBuilt;
}

int RmDataOxu::getSSDCachingStatus(U8, bool*) {
    return kNotBuilt;
}

int RmDataOxu::isAnyVDhasOS() {
    return kNotBuilt;
}

bool RmDataOxu::isDriveMissing(U16, U8) {
    return false;
}

int RmDataOxu::getKxConfigData(KX_CONFIG_DATA**) {
    return kNotBuilt;
}

int RmDataOxu::getKxEnclDevPwrList(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST**) {
    return kNotBuilt;
}

int RmDataOxu::addVd(VD_ADD*) {
    return kNotBuilt;
}

int RmDataOxu::createAutoConfig(U8*, bool, U8, U8) {
    return kNotBuilt;
}

int RmDataOxu::commitAutoConfig(U8*) {
    return kNotBuilt;
}

int RmDataOxu::takeSnapshot(int, KX_LD_SNAPSHOT_PIT_VIEW_PARAMS*, U32) {
    return kNotBuilt;
}

int RmDataOxu::getSnapshotInfo(U8, KX_LD_SNAPSHOT_ALL_INFO**) {
    return kNotBuilt;
}

int RmDataOxu::getViewInfo(U8, KX_LD_VIEW_INFO*) {
    return kNotBuilt;
}

int RmDataOxu::getViewList(KX_LD_VIEW_LIST**) {
    return kNotBuilt;
}

int RmDataOxu::setMirrorCfg(KX_CONFIG_DATA*, RmCfg**) {
    return kNotBuilt;
}

int RmDataOxu::getATVdCount(U8*) {
    return kNotBuilt;
}

int RmDataOxu::setSscdTargetIdsList(U8, bool) {
    return kNotBuilt;
}

int RmDataOxu::getKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION**, U8) {
    return kNotBuilt;
}

int RmDataOxu::setKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION**) {
    return kNotBuilt;
}

int RmDataOxu::getLdVfMap(KX_LD_VF_MAP**, U8) {
    return kNotBuilt;
}

int RmDataOxu::setLdVfMap(KX_LD_VF_MAP**, U8, U16) {
    return kNotBuilt;
}

int RmDataOxu::CreateSvd(VirtualDisk*, PdListList*, VD_ADD&) {
    return kNotBuilt;
}

int RmDataOxu::getEmptyVd(VirtualDisk**, U8, U8, U8, U8, U8) {
    return kNotBuilt;
}
