#include "libmods/RaidLib/RaidElem/Array.h"

#include <memory>

#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

typedef ArrayList<ArraySpaceInfo*> SegmentList;

// Destroys a segment list being built together with its segments.
struct SegmentListDeleter {
    void operator()(SegmentList* list) const {
        for (U16 i = 0; i < list->getCount(); ++i)
            delete list->get(i);
        delete list;
    }
};
typedef std::unique_ptr<SegmentList, SegmentListDeleter> SegmentListPtr;

// A drive whose missing test fails counts as missing.
bool isMissing(PhysicalDevice* pd) {
    bool missing = true;
    return !pd || pd->isPdMissing(&missing) != 0 || missing;
}

// The member drives of all arrays under the virtual drive's spans; 0 and the
// count, or the failing lookup's status.
int drivesUnderSpans(VirtualDisk* vd, U64* count) {
    ArrayList<Span*>* spans = nullptr;
    int status = vd->getSpanList(&spans);
    if (status != 0)
        return status;
    if (!spans)
        return -1;
    U64 total = 0;
    for (U16 i = 0; i < spans->getCount(); ++i) {
        Span* span = spans->get(i);
        Array* array = nullptr;
        if (!span)
            return -1;
        if ((status = span->getArray(&array)) != 0)
            return status;
        ArrayList<PhysicalDevice*>* pds = nullptr;
        if ((status = array->getPdList(&pds)) != 0)
            return status;
        total += pds->getCount();
    }
    *count = total;
    return 0;
}

}  // namespace

Array::Array(ArrayData* dataPtr, Controller* controllerPtr)
    : RaidElement(dataPtr, controllerPtr),
      arrayDataPtr_(dataPtr),
      pdListPtr_(nullptr),
      vdListPtr_(nullptr),
      dgPtr_(nullptr),
      hsListPtr_(nullptr) {}

Array::~Array() {
    if (hsListPtr_) {
        for (U16 i = 0; i < hsListPtr_->getCount(); ++i) {
            if (Spare* spare = hsListPtr_->get(i))
                spare->removeArray(this);
        }
    }
    delete hsListPtr_;
    delete vdListPtr_;
    delete pdListPtr_;
}

int Array::assignPd(PhysicalDevice* pdPtr) {
    if (!pdListPtr_)
        pdListPtr_ = new ArrayList<PhysicalDevice*>(4);
    pdListPtr_->add(pdPtr);
    return 0;
}

int Array::assignVd(VirtualDisk* vdPtr) {
    if (!vdListPtr_)
        vdListPtr_ = new ArrayList<VirtualDisk*>(4);
    vdListPtr_->add(vdPtr);
    return 0;
}

int Array::assignHs(Spare* sparePtr) {
    if (!hsListPtr_)
        hsListPtr_ = new ArrayList<Spare*>(4);
    hsListPtr_->add(sparePtr);
    return 0;
}

int Array::assignDg(DiskGroup* dgPtr) {
    dgPtr_ = dgPtr;
    return 0;
}

int Array::getPdList(ArrayList<PhysicalDevice*>** pdListPtrP) {
    bool missing = false;
    const int status = isArrMissing(&missing);
    if (status != 0)
        return status;
    if (missing || !pdListPtr_)
        return -1;
    *pdListPtrP = pdListPtr_;
    return 0;
}

int Array::getVdList(ArrayList<VirtualDisk*>** vdListPtrP) {
    if (!vdListPtr_)
        return -1;
    *vdListPtrP = vdListPtr_;
    return 0;
}

int Array::getSpareList(ArrayList<Spare*>** hsListPtrP) {
    *hsListPtrP = hsListPtr_;
    return 0;
}

int Array::getDiskGroup(DiskGroup** dgPtrP) {
    if (!dgPtr_)
        return -1;
    *dgPtrP = dgPtr_;
    return 0;
}

int Array::getSize(U64* sizePtr) {
    bool missing = false;
    const int status = isArrMissing(&missing);
    if (status != 0)
        return status;
    return missing ? -1 : arrayDataPtr_->getSize(sizePtr);
}

int Array::getArrRef(U16* arrRefPtr) {
    bool missing = false;
    const int status = isArrMissing(&missing);
    if (status != 0)
        return status;
    return missing ? -1 : arrayDataPtr_->getArrRef(arrRefPtr);
}

int Array::getMaxVdAllowedOnArray(U8* maxVd) {
    bool missing = false;
    const int status = isArrMissing(&missing);
    if (status != 0)
        return status;
    return missing ? -1 : arrayDataPtr_->getMaxVdAllowedOnArray(maxVd);
}

int Array::isArrMissing(bool* missing) {
    return arrayDataPtr_->isArrMissing(missing);
}

int Array::getMinPdSzInArr(U64* minPdSzPtr) {
    ArrayList<PhysicalDevice*>* pds = nullptr;
    int status = getPdList(&pds);
    if (status != 0)
        return status;
    U64 minimum = 0;  // none yet
    for (U16 i = 0; i < pds->getCount(); ++i) {
        PhysicalDevice* pd = pds->get(i);
        if (isMissing(pd))
            continue;
        U64 size = 0;
        if ((status = pd->getCoercedSize(&size)) != 0)
            return status;
        // A drive that reports no space would make every array on it empty.
        if (size != 0 && (minimum == 0 || size < minimum))
            minimum = size;
    }
    *minPdSzPtr = minimum;
    return 0;
}

int Array::reSizeArray() {
    U64 minimum = 0;
    const int status = getMinPdSzInArr(&minimum);
    if (status != 0)
        return status;
    // Without a member size the array would be cut to nothing.
    if (minimum == 0)
        return -1;
    return arrayDataPtr_->reSizeArray(&minimum);
}

int Array::isArrForeign(bool* foreign) {
    ArrayList<PhysicalDevice*>* pds = nullptr;
    int status = getPdList(&pds);
    if (status != 0)
        return status;
    for (U16 i = 0; i < pds->getCount(); ++i) {
        PhysicalDevice* pd = pds->get(i);
        if (isMissing(pd))
            continue;
        bool frn = false;
        if ((status = pd->doesPdContainFrnCfg(&frn)) != 0)
            return status;
        if (frn) {
            *foreign = true;
            return 0;
        }
    }
    int spareStatus = 0;
    if (hsListPtr_) {
        for (U16 i = 0; i < hsListPtr_->getCount(); ++i) {
            Spare* spare = hsListPtr_->get(i);
            PhysicalDevice* pd = nullptr;
            if (!spare || spare->getPd(&pd) != 0 || !pd)
                continue;
            bool frn = false;
            spareStatus = pd->doesPdContainFrnCfg(&frn);
            if (spareStatus == 0 && frn) {
                *foreign = true;
                return 0;
            }
        }
    }
    *foreign = false;
    return spareStatus;
}

int Array::isArrOptimal(bool* optimal) {
    if (vdListPtr_) {
        for (U16 i = 0; i < vdListPtr_->getCount(); ++i) {
            VirtualDisk* vd = vdListPtr_->get(i);
            U8 state = 0;
            const int status = vd ? vd->getState(&state) : -1;
            if (status != 0 || state != KX_LD_STATE_OPTIMAL) {
                *optimal = false;
                return status;
            }
        }
    }
    *optimal = true;
    return 0;
}

int Array::getSpaceUsageInfo(ArrayList<ArraySpaceInfo*>** aSpInfoListPtrP) {
    RaidManager* manager = RaidManager::getInstance(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!manager || manager->getAdapter(&adapter) != 0 || !adapter)
        return -1;
    bool enhancedR1E = false;
    int status = adapter->isEnhancedRaid1Esupported(&enhancedR1E);
    if (status != 0)
        return status;
    bool srl03 = true;
    if ((status = adapter->isSRL03Supported(&srl03)) != 0)
        return status;
    bool missing = false;
    if ((status = isArrMissing(&missing)) != 0)
        return status;
    if (missing || !vdListPtr_)
        return -1;

    ArrayList<VirtualDisk*> vds(vdListPtr_->getCount() ? vdListPtr_->getCount() : 1);
    for (U16 i = 0; i < vdListPtr_->getCount(); ++i)
        vds.add(vdListPtr_->get(i));

    if (vds.getCount() == 1) {
        VirtualDisk* vd = vds.get(0);
        U8 srl = 0;
        if (!vd || vd->getSrl(&srl) != 0)
            return -1;
        if (srl == 3 && !enhancedR1E) {
            U64 start = 0;
            U64 size = 0;
            if (vd->getStartBlock(&start) != 0 || vd->getSize(&size) != 0)
                return -1;
            SegmentListPtr result(new SegmentList(4));
            result->add(new ArraySpaceInfo(start, size, vd));
            *aSpInfoListPtrP = result.release();
            return 0;
        }
    }

    vds.sort(&vdStartBlockSortFunc);
    U64 arraySize = 0;
    if ((status = getSize(&arraySize)) != 0)
        return status;
    SegmentListPtr result(new SegmentList(4));
    U64 position = 0;
    for (U16 i = 0; i < vds.getCount(); ++i) {
        VirtualDisk* vd = vds.get(i);
        U64 start = 0;
        if (!vd || vd->getStartBlock(&start) != 0)
            return -1;
        if (position < start) {
            result->add(new ArraySpaceInfo(position, start - position, nullptr));
            position = start;
        }
        U64 size = 0;
        U8 prl = 0;
        U8 spanDepth = 0;
        if (vd->getSize(&size) != 0 || vd->getPrl(&prl) != 0 || vd->getSpanDepth(&spanDepth) != 0 ||
            spanDepth == 0)
            return -1;
        if (prl != 0 && prl != 1 && prl != 5 && prl != 6)
            return -1;
        U64 used = 0;
        if (spanDepth > 1 && srl03) {
            used = arraySize;
        } else {
            U8 drives = 0;
            if (vd->getNumDrivesPerSpan(&drives) != 0)
                return -1;
            const U64 perSpan = size / spanDepth;
            // A layout that leaves no data drive cannot be laid out at all.
            U64 divisor = 0;
            U64 dividend = perSpan;
            switch (prl) {
                case 0:
                    divisor = drives;
                    break;
                case 1:
                    if (enhancedR1E && spanDepth != 1) {
                        if ((status = drivesUnderSpans(vd, &divisor)) != 0)
                            return status;
                        dividend = size * 2;
                    } else {
                        divisor = drives;
                        dividend = perSpan * 2;
                    }
                    break;
                case 5:
                    divisor = drives > 1 ? drives - 1U : 0;
                    break;
                default:
                    divisor = drives > 2 ? drives - 2U : 0;
                    break;
            }
            if (divisor == 0)
                return -1;
            used = dividend / divisor;
        }
        result->add(new ArraySpaceInfo(position, used, vd));
        position += used;
    }
    if (position < arraySize)
        result->add(new ArraySpaceInfo(position, arraySize - position, nullptr));
    *aSpInfoListPtrP = result.release();
    return 0;
}

int Array::getFreeSpaceInfo(ArrayList<ArraySpaceInfo*>** aSpInfoListPtrP) {
    bool missing = false;
    int status = isArrMissing(&missing);
    if (status != 0)
        return status;
    if (missing)
        return -1;
    SegmentList* usage = nullptr;
    if ((status = getSpaceUsageInfo(&usage)) != 0)
        return status;
    SegmentListPtr free(new SegmentList(4));
    for (U16 i = 0; i < usage->getCount(); ++i) {
        ArraySpaceInfo* segment = usage->get(i);
        if (segment->getVd())
            delete segment;
        else
            free->add(segment);
    }
    delete usage;
    if (free->getCount() == 0)
        return OXU_STAT_DRIVE_TOO_SMALL;
    *aSpInfoListPtrP = free.release();
    return 0;
}

ArrayHmg::ArrayHmg(ArrayData* dataPtr, Controller* controllerPtr) : Array(dataPtr, controllerPtr) {}

ArrayHmg::~ArrayHmg() {}

RaidElement* ArrayHmg::create(RaidElementData* dataPtr, Controller* controllerPtr) {
    if (!dataPtr)
        return nullptr;
    return new ArrayHmg(static_cast<ArrayData*>(dataPtr), controllerPtr);
}

int ArrayHmg::isArrayRebuildAble(bool* isRebuildable) {
    if (!vdListPtr_ || vdListPtr_->getCount() == 0 || !vdListPtr_->get(0))
        return -1;
    U8 prl = 0;
    const int status = vdListPtr_->get(0)->getPrl(&prl);
    if (status != 0)
        return status;
    *isRebuildable = prl == 1 || prl == 5 || prl == 6;
    return 0;
}

int ArrayHmg::getFullSpaceInElement(ArraySpaceInfo* aSpInfoPtr, U64* totalSpace) {
    bool missing = false;
    int status = isArrMissing(&missing);
    if (status != 0)
        return status;
    if (missing || !vdListPtr_ || vdListPtr_->getCount() == 0 || !vdListPtr_->get(0) || !aSpInfoPtr)
        return -1;
    U8 prl = 0;
    if ((status = vdListPtr_->get(0)->getPrl(&prl)) != 0)
        return status;
    const U64 drives = pdListPtr_ ? pdListPtr_->getCount() : 0;
    const U64 blocks = aSpInfoPtr->getNumberOfBlocks();
    U64 space = 0;
    switch (prl) {
        case 0:
            space = blocks * drives;
            break;
        case 1:
            space = (blocks * drives) / 2;
            break;
        case 5:
            if (drives < 1)
                return -1;
            space = blocks * (drives - 1);
            break;
        case 6:
            if (drives < 2)
                return -1;
            space = blocks * (drives - 2);
            break;
        default:
            return -1;
    }
    *totalSpace = space;
    return 0;
}

int vdStartBlockSortFunc(VirtualDisk** p1, VirtualDisk** p2) {
    if (!p1 || !p2 || !*p1 || !*p2)
        return 0;
    U64 first = 0;
    U64 second = 0;
    if ((*p1)->getStartBlock(&first) != 0 || (*p2)->getStartBlock(&second) != 0)
        return 0;
    return first < second ? -1 : 1;
}
