/*
 * Turns two flags of a spare's configuration record into bools; setKxSpare has to bind the record
 * first, and it must outlive this object, since just the pointer is kept.
 */
#include "libmods/RaidLib/RaidFw/Oxu/SpareDataOxu.h"

SpareDataOxu::SpareDataOxu(Controller* controllerPtr, RaidElementId* idPtr)
    : SpareData(controllerPtr, idPtr), kxSparePtr_(nullptr) {}

SpareDataOxu::~SpareDataOxu() {}

void SpareDataOxu::setKxSpare(KX_SPARE* kxSparePtr) {
    kxSparePtr_ = kxSparePtr;
}

int SpareDataOxu::isEnclAffinity(bool* affinity) {
    if (!kxSparePtr_)
        return -1;
    *affinity = kxSparePtr_->spareType.isEnclAffinity != 0;
    return 0;
}

int SpareDataOxu::isRevertible(bool* revertible) {
    if (!kxSparePtr_)
        return -1;
    *revertible = kxSparePtr_->spareType.isRevertible != 0;
    return 0;
}
