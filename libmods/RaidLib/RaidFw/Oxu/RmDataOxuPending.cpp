// Operations whose firmware requests are not built yet (automatic
// configuration, snapshots and views, virtual-function maps, the second
// virtual-drive request path, the empty virtual drive): each answers as a
// failed request and sends nothing.
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"

namespace {

constexpr int kNotBuilt = -1;

}  // namespace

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
