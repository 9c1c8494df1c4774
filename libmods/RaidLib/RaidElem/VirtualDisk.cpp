/*
 * Answers the virtual-drive questions that need a walk from the spans to their arrays, and builds
 * and tears down the facade. Both walks start from the span list the data object supplies. The
 * foreign test gives up at the first failed read, while the spare collection passes over what it
 * cannot read and goes on. The only result kept between calls is the spare list.
 */
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/Spare.h"

VirtualDisk::VirtualDisk(VdData* dataPtr, Controller* controllerPtr)
    : RaidElement(dataPtr, controllerPtr), vdDataPtr_(dataPtr), dedHspListPtr_(nullptr) {}

VirtualDisk::~VirtualDisk() {
    // The entries were borrowed from the arrays' spare lists, and vdDataPtr_ belongs to the base,
    // so neither is deleted here.
    delete dedHspListPtr_;
}

RaidElement* VirtualDisk::create(RaidElementData* dataPtr, Controller* controllerPtr) {
    if (!dataPtr)
        return nullptr;
    // The cast is unchecked: dataPtr must really be a VdData.
    return new VirtualDisk(static_cast<VdData*>(dataPtr), controllerPtr);
}

int VirtualDisk::isVdForeign(bool* foreign) {
    ArrayList<Span*>* spans = nullptr;
    int status = getSpanList(&spans);
    if (status != 0)
        return status;
    if (!spans)
        return -1;
    for (U16 i = 0; i < spans->getCount(); ++i) {
        Span* span = spans->get(i);
        if (!span)
            return -1;
        Array* array = nullptr;
        if ((status = span->getArray(&array)) != 0)
            return status;
        bool missing = false;
        if ((status = array->isArrMissing(&missing)) != 0)
            return status;
        // Skipped before the foreign query, so a drive whose arrays are all missing answers false.
        if (missing)
            continue;
        bool arrayForeign = false;
        if ((status = array->isArrForeign(&arrayForeign)) != 0)
            return status;
        // One foreign array settles it and later spans are not read: missing, foreign, unreadable
        // gives true with status 0.
        if (arrayForeign) {
            *foreign = true;
            return 0;
        }
    }
    *foreign = false;
    return 0;
}

int VirtualDisk::getDedHspList(ArrayList<Spare*>** hspListPtrP) {
    if (dedHspListPtr_) {
        *hspListPtrP = dedHspListPtr_;
        return 0;
    }
    dedHspListPtr_ = new ArrayList<Spare*>(4);
    ArrayList<Span*>* spans = nullptr;
    int status = getSpanList(&spans);
    if (status == 0 && spans) {
        for (U16 i = 0; i < spans->getCount(); ++i) {
            Span* span = spans->get(i);
            Array* array = nullptr;
            if (!span || (status = span->getArray(&array)) != 0)
                continue;
            ArrayList<Spare*>* spares = nullptr;
            if ((status = array->getSpareList(&spares)) != 0 || !spares)
                continue;
            for (U16 j = 0; j < spares->getCount(); ++j) {
                Spare* spare = spares->get(j);
                PhysicalDevice* pd = nullptr;
                U16 deviceId = 0;
                if (!spare || (status = spare->getPd(&pd)) != 0 ||
                    (status = pd->getDeviceId(&deviceId)) != 0)
                    continue;
                // Spares are matched by device id, not by pointer, since two arrays may list the
                // same drive: ids 12, 15 and then 15, 20 give 12, 15, 20.
                bool known = false;
                for (U16 k = 0; k < dedHspListPtr_->getCount() && !known; ++k) {
                    PhysicalDevice* listed = nullptr;
                    U16 listedId = 0;
                    known = dedHspListPtr_->get(k)->getPd(&listed) == 0 &&
                            listed->getDeviceId(&listedId) == 0 && listedId == deviceId;
                }
                if (!known)
                    dedHspListPtr_->add(spare);
            }
        }
    }
    // An empty list is not kept, so a null member means "nothing found yet" and the next call
    // walks the spans again.
    if (dedHspListPtr_->getCount() == 0) {
        delete dedHspListPtr_;
        dedHspListPtr_ = nullptr;
    }
    *hspListPtrP = dedHspListPtr_;
    return status;
}
