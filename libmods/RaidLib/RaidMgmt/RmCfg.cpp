#include "libmods/RaidLib/RaidMgmt/RmCfg.h"

#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

template <typename T>
void deleteAll(ArrayList<T*>*& list) {
    if (!list)
        return;
    for (U16 i = 0; i < list->getCount(); ++i)
        delete list->get(i);
    delete list;
    list = nullptr;
}

}  // namespace

RmCfg::~RmCfg() {
    // Arrays first: an array unlinks itself from the spares that serve it, so
    // the spares go last.
    deleteAll(arrayListPtr_);
    deleteAll(dgListPtr_);
    deleteAll(vdListPtr_);
    delete gHsListPtr_;
    gHsListPtr_ = nullptr;
    deleteAll(spareListPtr_);
    delete[] reinterpret_cast<U8*>(kxFrnCfgInfoPtr_);
    kxFrnCfgInfoPtr_ = nullptr;
}

int RmCfg::setDgList(DgList* dgListPtr) {
    derived_.reset();
    dgListPtr_ = dgListPtr;
    return 0;
}

int RmCfg::setArrayList(ReArrayList* arrayListPtr) {
    derived_.reset();
    arrayListPtr_ = arrayListPtr;
    return 0;
}

int RmCfg::setVdList(VdList* vdListPtr) {
    derived_.reset();
    vdListPtr_ = vdListPtr;
    return 0;
}

int RmCfg::setGhsList(SpareList* gHsListPtr) {
    gHsListPtr_ = gHsListPtr;
    return 0;
}

int RmCfg::setFrnCfg(KX_CONFIG_DATA* kxFrnCfgInfoPtr) {
    kxFrnCfgInfoPtr_ = kxFrnCfgInfoPtr;
    return 0;
}

int RmCfg::setFrnCfgFlag(bool isForeign) {
    isThisFrnRmCfg_ = isForeign;
    return 0;
}

int RmCfg::addToVdList(VirtualDisk* vdPtr) {
    derived_.reset();
    if (!vdListPtr_)
        vdListPtr_ = new VdList(4);
    vdListPtr_->add(vdPtr);
    return 0;
}

int RmCfg::addToArrayList(Array* arrayPtr) {
    derived_.reset();
    if (!arrayListPtr_)
        arrayListPtr_ = new ReArrayList(4);
    arrayListPtr_->add(arrayPtr);
    return 0;
}

int RmCfg::addSpare(Spare* sparePtr) {
    if (!spareListPtr_)
        spareListPtr_ = new SpareList(4);
    spareListPtr_->add(sparePtr);
    return 0;
}

int RmCfg::deleteVd(VdId*, U8, U8, U8) {
    derived_.reset();
    return 0;
}
