/*
 * Works out which virtual drive can be added on the free space of an existing disk group, taking
 * level and encryption from a virtual drive already there. getConfigurableRaidLevelList settles
 * raidLevel_, getConfigurableFreeSpaceList offers the free segments, and setArrSpaceInfo keeps the
 * chosen one. The size methods build on that state: getAvailableVdSize needs both level and
 * segment, getValidVdSizeForGvnSize the level. configValidtoCommit comes last and tests the
 * configured size against their answers.
 */
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreeSpOnPd.h"

#include <memory>

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

bool isMirror(U8 level) {
    return level == RAID_1 || level == RAID_10;
}

// Segment lists from Array::getFreeSpaceInfo: the list and its segments.
void freeSegmentList(ArraySpaceInfoList* list) {
    if (!list)
        return;
    for (U16 i = 0; i < list->getCount(); ++i)
        delete list->get(i);
    delete list;
}

// The member count of an array: the list's status when it fails, -1 when the
// array or its list is missing.
int memberCount(Array* arr, U64* count) {
    if (!arr)
        return -1;
    ArrayList<PhysicalDevice*>* pds = nullptr;
    const int status = arr->getPdList(&pds);
    if (status != 0)
        return status;
    if (!pds)
        return -1;
    *count = pds->getCount();
    return 0;
}

}  // namespace

UnCfgdVdOnFreeSpOnPd::UnCfgdVdOnFreeSpOnPd(Controller* controllerPtr, U8 defStrpSz,
                                           U8 defCachePolicy, U8 defWrPolicy, U8 defRdPolicy,
                                           U8 defBadBBU, DiskGroup* dskGrpPtr)
    : UnConfiguredVd(controllerPtr, defStrpSz, defCachePolicy, defWrPolicy, defRdPolicy, defBadBBU,
                     0),
      dskGrpPtr_(dskGrpPtr) {}

// The disk group is borrowed and is not deleted here.
UnCfgdVdOnFreeSpOnPd::~UnCfgdVdOnFreeSpOnPd() {}

UnCfgdVdOnFreeSpOnPd* UnCfgdVdOnFreeSpOnPd::create(Controller* controllerPtr,
                                                   DiskGroup* dskGrpPtr) {
    Defaults d;
    // Tested left to right, so readDefaults is not called with a null controller. Unreadable
    // defaults mean no builder at all.
    if (!dskGrpPtr || !controllerPtr || !readDefaults(controllerPtr, &d))
        return nullptr;
    auto* builder = new UnCfgdVdOnFreeSpOnPd(controllerPtr, d.strpSz, d.cachePolicy, d.wrPolicy,
                                             d.rdPolicy, d.badBBU, dskGrpPtr);
    U8 encryption = CFG_ENCRYPT_NONE;
    // The encryption type is optional: if the group's first virtual drive can't tell it, the
    // builder is still returned with the value its construction left.
    if (builder->getDGEncryptionType(&encryption) == 0)
        builder->encryptionType_ = encryption;
    return builder;
}

// Takes the first virtual drive of the group's first array as the model for the whole group. A
// failed list read passes its own status on; an empty list, a missing entry or an array that is
// not homogeneous gives -1. The output is written only on success.
int UnCfgdVdOnFreeSpOnPd::firstVd(VirtualDisk** vdPtrP) {
    if (!dskGrpPtr_)
        return -1;
    ReArrayList* arrays = nullptr;
    int status = dskGrpPtr_->getArrayList(&arrays);
    if (status != 0)
        return status;
    Array* first = arrays && arrays->getCount() != 0 ? arrays->get(0) : nullptr;
    if (!first || !first->ishomogeneous())
        return -1;
    ArrayList<VirtualDisk*>* vds = nullptr;
    status = first->getVdList(&vds);
    if (status != 0)
        return status;
    VirtualDisk* vd = vds && vds->getCount() != 0 ? vds->get(0) : nullptr;
    if (!vd)
        return -1;
    *vdPtrP = vd;
    return 0;
}

int UnCfgdVdOnFreeSpOnPd::getDGEncryptionType(U8* dgEncryptionType) {
    VirtualDisk* vd = nullptr;
    const int status = firstVd(&vd);
    if (status != 0)
        return status;
    return vd->getEncryptionType(dgEncryptionType);
}

int UnCfgdVdOnFreeSpOnPd::getDGFirstVD(VirtualDisk*) {
    VirtualDisk* vd = nullptr;
    return firstVd(&vd);
}

int UnCfgdVdOnFreeSpOnPd::getDgPtr(DiskGroup** dgPtrP) {
    *dgPtrP = dskGrpPtr_;
    return 0;
}

int UnCfgdVdOnFreeSpOnPd::getEVS(U8* isEVS) {
    *isEVS = isEVS_;
    return 0;
}

int UnCfgdVdOnFreeSpOnPd::setEVS(U8 isEVS) {
    isEVS_ = isEVS;
    return 0;
}

// Offers exactly one level, the one the group already has, and stores it in raidLevel_ as a side
// effect that the size methods depend on. The caller receives the list and has to free it.
int UnCfgdVdOnFreeSpOnPd::getConfigurableRaidLevelList(RaidLevelList** raidLevelListPtr, bool) {
    RaidManager* rm = raidManager();
    Adapter* adp = nullptr;
    if (adapterOf(rm, &adp) != 0)
        return -1;
    bool raid1E = false;
    int status = adp->isEnhancedRaid1Esupported(&raid1E);
    if (status != 0)
        return status;
    VirtualDisk* vd = nullptr;
    status = firstVd(&vd);
    if (status != 0)
        return status;
    U8 prl = 0;
    U8 spanDepth = 0;
    // The second read is made only after the first succeeds, so status holds the code of the one
    // that failed.
    if ((status = vd->getPrl(&prl)) != 0 || (status = vd->getSpanDepth(&spanDepth)) != 0)
        return status;
    U8 level = UNKNOWN_RAID_LEVEL;
    // The span depth chooses between the plain and the spanned level: RAID_5 with depth 1 stays
    // RAID_5, with depth 2 it becomes RAID_50.
    switch (prl) {
        case RAID_0:
            level = spanDepth == 1 ? RAID_0 : RAID_00;
            break;
        case RAID_1:
            // The one case where depth alone does not decide: with enhanced RAID 1 support, a
            // mirror over several spans is still RAID_1.
            level = spanDepth == 1 || raid1E ? RAID_1 : RAID_10;
            break;
        case RAID_5:
            level = spanDepth == 1 ? RAID_5 : RAID_50;
            break;
        case RAID_6:
            level = spanDepth == 1 ? RAID_6 : RAID_60;
            break;
        default:
            return -1;
    }
    std::unique_ptr<RaidLevelList> list(new RaidLevelList(4));
    list->add(level);
    raidLevel_ = level;
    *raidLevelListPtr = list.release();
    return 0;
}

// Hands over the free segments of the group's first array; on success the list and its segments
// pass to the caller. The list may be null although 0 is returned.
int UnCfgdVdOnFreeSpOnPd::getConfigurableFreeSpaceList(ArraySpaceInfoList** arrSpInfoLstPtrP) {
    if (!arrSpInfoLstPtrP || !dskGrpPtr_)
        return -1;
    ReArrayList* arrays = nullptr;
    int status = dskGrpPtr_->getArrayList(&arrays);
    if (status != 0)
        return status;
    Array* first = arrays && arrays->getCount() != 0 ? arrays->get(0) : nullptr;
    // Covers two cases at once: the cast gives null for a missing array as well as for one that is
    // not an ArrayHmg.
    auto* hmg = dynamic_cast<ArrayHmg*>(first);
    if (!hmg)
        return -1;
    ArraySpaceInfoList* segments = nullptr;
    status = hmg->getFreeSpaceInfo(&segments);
    if (status != 0)
        return status;
    // Every segment must hold a virtual drive of the group's level.
    for (U16 i = 0; segments && i < segments->getCount(); ++i) {
        ArraySpaceInfo* segment = segments->get(i);
        U64 space = 0;
        if (!segment)
            status = -1;
        else
            status = hmg->getFullSpaceInElement(segment, &space);
        if (status != 0) {
            // One unusable segment rejects the whole list, which has not reached the caller yet
            // and so must be freed here.
            freeSegmentList(segments);
            return status;
        }
    }
    *arrSpInfoLstPtrP = segments;
    return 0;
}

int UnCfgdVdOnFreeSpOnPd::setArrSpaceInfo(ArraySpaceInfo* arrSpaceInfoPtr) {
    if (!arrSpaceInfoPtr)
        return -1;
    // Keeps the pointer, not a copy, so the segment has to stay alive while getAvailableVdSize is
    // still to be called.
    arrSpaceInfoPtr_ = arrSpaceInfoPtr;
    return 0;
}

int UnCfgdVdOnFreeSpOnPd::getArrSpaceInfo(ArraySpaceInfo** arrSpaceInfoPtrP) {
    if (!arrSpaceInfoPtrP)
        return -1;
    *arrSpaceInfoPtrP = arrSpaceInfoPtr_;
    return 0;
}

U64 UnCfgdVdOnFreeSpOnPd::stripMask() {
    // The block size of the last array that tells one.
    U16 blockSize = 0;
    ReArrayList* arrays = nullptr;
    if (dskGrpPtr_->getArrayList(&arrays) == 0 && arrays) {
        for (U16 a = 0; a < arrays->getCount(); ++a) {
            ArrayList<PhysicalDevice*>* pds = nullptr;
            if (!arrays->get(a) || arrays->get(a)->getPdList(&pds) != 0 || !pds)
                continue;
            for (U16 d = 0; d < pds->getCount(); ++d) {
                U16 size = 0;
                if (pds->get(d) && pds->get(d)->getBlockSize(&size) == 0) {
                    blockSize = size;
                    // Leaves only the drive loop: one answering drive is enough for an array, and
                    // the next array may still replace the value.
                    break;
                }
            }
        }
    }
    // Starting from 0 means that a mask left unset turns each size masked with it into 0.
    U64 mask = 0;
    getPdBlkSzMask(&mask, blockSize);
    return mask;
}

// Adds up the data space each array contributes when the chosen segment's length is used on each
// of its drives. The result is written only after all arrays were counted.
int UnCfgdVdOnFreeSpOnPd::getAvailableVdSize(U64* vdSize) {
    if (!arrSpaceInfoPtr_ || !dskGrpPtr_ || raidLevel_ == UNKNOWN_RAID_LEVEL)
        return -1;
    ReArrayList* arrays = nullptr;
    int status = dskGrpPtr_->getArrayList(&arrays);
    if (status != 0)
        return status;
    // Masked per drive before multiplying, so that each drive's part is aligned, not merely the
    // sum.
    const U64 perDrive = arrSpaceInfoPtr_->getNumberOfBlocks() & stripMask();
    U64 total = 0;
    for (U16 a = 0; a < arrays->getCount(); ++a) {
        U64 n = 0;
        if ((status = memberCount(arrays->get(a), &n)) != 0)
            return status;
        switch (raidLevel_) {
            case RAID_0:
            case RAID_00:
                total += n * perDrive;
                break;
            case RAID_1:
            case RAID_10:
                // The product is halved, not the drive count: 3 drives of 1000 blocks give 1500,
                // where halving the count first would give 1000.
                total += (n * perDrive) / 2;
                break;
            case RAID_5:
            case RAID_50:
                // One drive's worth goes to parity, so 4 drives of 1000 blocks give 3000. The
                // count is unsigned, and n - 1 would wrap for an empty array.
                if (n < 2)
                    return -1;
                total += (n - 1) * perDrive;
                break;
            case RAID_6:
            case RAID_60:
                // Two drives' worth go to parity here: 4 drives of 1000 blocks give 2000, and
                // fewer than 3 drives leave nothing for data.
                if (n < 3)
                    return -1;
                total += (n - 2) * perDrive;
                break;
            default:
                return -1;
        }
    }
    *vdSize = total;
    return 0;
}

int UnCfgdVdOnFreeSpOnPd::getValidVdSizeForUsrGvnSize(U64* valVdSize) {
    return validSizeForRequest(*this, valVdSize);
}

// Turns a wanted size into the one the group can really hold, by rounding the part of each drive
// or array and adding the parts up again. Free space is not looked at; configValidtoCommit
// compares with that separately.
int UnCfgdVdOnFreeSpOnPd::getValidVdSizeForGvnSize(U64* valVdSize, U64 gvnVdSize) {
    if (raidLevel_ == UNKNOWN_RAID_LEVEL)
        return -1;
    Adapter* adp = nullptr;
    int status = adapterOf(raidManager(), &adp);
    if (status != 0)
        return status;
    bool raid1E = false;
    if ((status = adp->isEnhancedRaid1Esupported(&raid1E)) != 0)
        return status;
    ReArrayList* arrays = nullptr;
    if ((status = dskGrpPtr_->getArrayList(&arrays)) != 0)
        return status;
    // Sizes on free space are only worked out beside a virtual drive.
    VirtualDisk* vd = nullptr;
    // Success also shows that the group has a first array, so the division by arrayCount below
    // does not meet a zero.
    if (firstVd(&vd) != 0)
        return -1;

    const U64 mask = stripMask();
    const U64 arrayCount = arrays->getCount();
    // Whole-number division drops the remainder: 1000 blocks over 3 arrays give a share of 333.
    const U64 share = gvnVdSize / arrayCount;
    const bool spread = raid1E && isMirror(raidLevel_);
    U64 totalDrives = 0;
    // The drive total must be complete before the main loop, because each array's part is computed
    // from it. Without spreading, the loop does not run and the total stays 0 unused.
    for (U16 a = 0; spread && a < arrays->getCount(); ++a) {
        U64 n = 0;
        if ((status = memberCount(arrays->get(a), &n)) != 0)
            return status;
        totalDrives += n;
    }
    U64 total = 0;
    for (U16 a = 0; a < arrays->getCount(); ++a) {
        U64 n = 0;
        if ((status = memberCount(arrays->get(a), &n)) != 0)
            return status;
        // An array without a data drive takes no share.
        if (n == 0)
            return -1;
        // Enhanced RAID 1 spreads the size over all drives rather than by array.
        if (spread && !(arrayCount == 1 && totalDrives <= 2)) {
            // Doubled because each block is stored twice, then halved again for the usable size.
            // For 1000 blocks on two arrays of 2 drives, each drive gets 500; a mask that clears
            // the low 7 bits makes it 384, each array adds 384 and the total is 768. The
            // empty-array test above keeps totalDrives from being 0.
            total += (n * ((gvnVdSize * 2 / totalDrives) & mask)) / 2;
            continue;
        }
        U64 arraySize = 0;
        if (spanSizeForShare(raidLevel_, n, share, mask, &arraySize) != 0)
            return -1;
        total += arraySize;
    }
    *valVdSize = total;
    return 0;
}

// Starts from false, so each early return leaves the configuration marked as not valid.
int UnCfgdVdOnFreeSpOnPd::configValidtoCommit(bool* valid) {
    *valid = false;
    Adapter* adp = nullptr;
    int status = adapterOf(raidManager(), &adp);
    if (status != 0)
        return status;
    U64 available = 0;
    if ((status = getAvailableVdSize(&available)) != 0)
        return status;
    // This case skips only the range test below; the available size must still be computable, and
    // the comparison with the valid size still applies.
    const bool evsOnFlash = adp->isCtrlGavroQuintora() && isEVS_ != 0;
    // With 1000 blocks available, 1 and 1000 pass while 0 and 1001 are refused.
    if (!evsOnFlash && (vdSizeToConfigure_ < 1 || vdSizeToConfigure_ > available))
        return -1;
    U64 validSize = 0;
    if ((status = getValidVdSizeForUsrGvnSize(&validSize)) != 0)
        return status;
    // The configured size is not adjusted here: it has to equal the valid size already.
    if (validSize != vdSizeToConfigure_)
        return -1;
    if (adp->isMultiSpanRaidLevel(raidLevel_)) {
        bool slicing = false;
        // A failed query counts as no support, so a spanned level is refused unless slicing is
        // positively confirmed.
        if (adp->isSlicingSupportedWithSpanning(&slicing) != 0 || !slicing)
            return -1;
    }
    *valid = true;
    return 0;
}
