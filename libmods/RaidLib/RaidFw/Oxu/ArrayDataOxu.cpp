/*
 * Answers size and reference questions about one array from whichever configuration record is
 * bound to it, and sends its resize through the controller. The setters keep at most one of the
 * two layouts bound, and the getters try the standard one first. With none bound the getters fail,
 * while isArrMissing succeeds and reports the array as missing. The virtual drive limit comes from
 * the adapter and needs no record.
 */
#include "libmods/RaidLib/RaidFw/Oxu/ArrayDataOxu.h"

#include <cstring>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"

ArrayDataOxu::ArrayDataOxu(Controller* controllerPtr, ArrayIdOxu* arrayIdPtr)
    : ArrayData(controllerPtr, arrayIdPtr),
      kxArrayPtr_(nullptr),
      kxArrayExtPtr_(nullptr) {}

ArrayDataOxu::~ArrayDataOxu() {}

void ArrayDataOxu::setKxArray(KX_ARRAY* kxArrayPtr) {
    // Passing null clears this layout alone; the other pointer is dropped only for a real record,
    // so a null call cannot unbind an extended one.
    kxArrayPtr_ = kxArrayPtr;
    if (kxArrayPtr)
        kxArrayExtPtr_ = nullptr;
}

void ArrayDataOxu::setKxArrayExt(KX_ARRAY_EXT* kxArrayExtPtr) {
    kxArrayExtPtr_ = kxArrayExtPtr;
    if (kxArrayExtPtr)
        kxArrayPtr_ = nullptr;
}

int ArrayDataOxu::getSize(U64* sizePtr) {
    if (kxArrayPtr_)
        *sizePtr = kxArrayPtr_->size;
    else if (kxArrayExtPtr_)
        *sizePtr = kxArrayExtPtr_->size;
    else
        return -1;
    return 0;
}

int ArrayDataOxu::getArrRef(U16* arrRefPtr) {
    if (kxArrayPtr_)
        *arrRefPtr = kxArrayPtr_->arrayRef;
    else if (kxArrayExtPtr_)
        *arrRefPtr = kxArrayExtPtr_->arrayRef;
    else
        return -1;
    return 0;
}

int ArrayDataOxu::getMaxVdAllowedOnArray(U8* maxVd) {
    CfgLookup* manager = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!manager || manager->cfgAdapter(&adapter) != 0 || !adapter)
        return -1;
    // Read into a local so that the caller's value stays untouched on a failure.
    U8 value = 0;
    const int status = adapter->getMaxLdPerArray(&value);
    if (status == 0)
        *maxVd = value;
    return status;
}

int ArrayDataOxu::isArrMissing(bool* missing) {
    *missing = !kxArrayPtr_ && !kxArrayExtPtr_;
    return 0;
}

int ArrayDataOxu::reSizeArray(U64* sizePtr) {
    // The resize request carries the standard record only.
    if (!kxArrayPtr_ || !sizePtr || !controllerPtr_)
        return -1;
    // The request points at the bound record itself, so the new size must be in it before the
    // send.
    kxArrayPtr_->size = *sizePtr;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    DcmdOxuDpParams request(KX_DCMD_CFG_RESIZE_ARRAY, mbox, reinterpret_cast<U8*>(kxArrayPtr_), 0,
                            0, 0, sizeof(KX_ARRAY));
    const int status = controllerPtr_->execute(&request);
    DEBUG_LOG(EVERYTHING, "ArrayDataOxu::reSizeArray array %u to %llu blocks returned %d",
              kxArrayPtr_->arrayRef, static_cast<unsigned long long>(*sizePtr), status);
    return status;
}
