// Operations whose firmware requests no record of this system lays out: the
// automatic configuration's builder (which drives, levels and sizes it picks
// is not fixed), the snapshot information and view list (the counts their
// second read is sized by have no known place in the first answer), the
// virtual-function maps (neither their mailboxes nor the affiliation record
// are known) and the second virtual-drive request path (its request record
// is not known). Each answers as a failed request and sends nothing.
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

int RmDataOxu::getSnapshotInfo(U8, KX_LD_SNAPSHOT_ALL_INFO**) {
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
