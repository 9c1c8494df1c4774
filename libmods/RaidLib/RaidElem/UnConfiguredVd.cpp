/*
 * Holds the settings of a virtual drive that is still to be created, with the adapter lookup and
 * strip arithmetic its builders share. Starting values come from the adapter: readDefaults
 * collects most of them before construction, and the constructor fetches the disk cache policy.
 * Most accessors store or return a plain value without a range check and report 0; setName and
 * setVdId can refuse. The adapter is looked up again through the RaidManager at each use. The
 * strip size code in strpSz_ steers the rounding of sizes.
 */
#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"

#include <cstring>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The OEM whose new virtual drives are always written back.
constexpr int kWriteBackOem = 2;

}  // namespace

UnConfiguredVd::UnConfiguredVd(Controller* controllerPtr, U8 defStrpSz, U8 defCachePolicy,
                               U8 defWrPolicy, U8 defRdPolicy, U8 defBadBBU, U8 nonSharedVD)
    : spareListPtr(nullptr),
      controllerPtr_(controllerPtr),
      strpSz_(defStrpSz),
      cachePolicy_(defCachePolicy),
      rdPolicy_(defRdPolicy),
      wrPolicy_(defWrPolicy),
      badBBU_(defBadBBU),
      nonSharedVD_(nonSharedVD) {
    // readDefaults does not collect the disk cache policy, so it is read here; if that fails,
    // dcPolicy_ keeps its initial value. The lookup needs controllerPtr_, which the initialiser
    // list has already set.
    if (Adapter* adp = adapter()) {
        U8 policy = DISKCACHE_POLICY_UNCHANGED;
        if (adp->getDefaultDiskCachePolicy(&policy) == 0)
            dcPolicy_ = policy;
    }
    spareListPtr = new PdList(1);
}

UnConfiguredVd::~UnConfiguredVd() {
    delete spareListPtr;
}

RaidManager* UnConfiguredVd::raidManager() const {
    // A null controller becomes a null manager, which adapterOf turns into -1.
    return controllerPtr_ ? RaidManager::getInstance(controllerPtr_) : nullptr;
}

// Folds three failures into one status: no manager, a failing call, and a call that succeeds
// without an adapter. The pointer is written only on 0, so callers that got 0 need no null test of
// their own.
int UnConfiguredVd::adapterOf(RaidManager* rm, Adapter** adpPtrP) {
    if (!rm)
        return -1;
    Adapter* adp = nullptr;
    const int status = rm->getAdapter(&adp);
    if (status != 0)
        return status;
    if (!adp)
        return -1;
    *adpPtrP = adp;
    return 0;
}

Adapter* UnConfiguredVd::adapter() const {
    Adapter* adp = nullptr;
    return adapterOf(raidManager(), &adp) == 0 ? adp : nullptr;
}

// Runs before a builder exists, so create can refuse without constructing one. On false some
// fields may already be filled and must not be used.
bool UnConfiguredVd::readDefaults(Controller* controllerPtr, Defaults* defaults) {
    Adapter* adp = nullptr;
    if (adapterOf(RaidManager::getInstance(controllerPtr), &adp) != 0)
        return false;
    bool slicing = false;
    bool srl03 = false;
    if (adp->getDefaultStrpSz(&defaults->strpSz) != 0 ||
        adp->getDefaultCachePolicy(&defaults->cachePolicy) != 0 ||
        adp->getDefaultRdPolicy(&defaults->rdPolicy) != 0 ||
        adp->getDefaultWrPolicy(&defaults->wrPolicy) != 0 ||
        adp->getDefaultWriteCacheBadBBU(&defaults->badBBU) != 0 ||
        adp->isSlicingSupportedWithSpanning(&slicing) != 0 || adp->isSRL03Supported(&srl03) != 0)
        return false;
    return !(slicing && srl03);
}

// Divides one span's share over its data drives, rounds each part down to whole strips and
// multiplies back. RAID 6 with 6 drives, a share of 1000 and 128-block strips: 1000 / 4 = 250,
// rounded to 128, gives 512. Callers pass an n of at least 1. A level without a case here gives -1
// and leaves spanSize unwritten.
int UnConfiguredVd::spanSizeForShare(U8 level, U64 n, U64 share, U64 mask, U64* spanSize) {
    switch (level) {
        case RAID_0:
        case RAID_00:
            *spanSize = n * ((share / n) & mask);
            return 0;
        // Mirrored drives together store the share twice: 4 drives and 1000 blocks make 500 per
        // drive, 384 after rounding, and 4 x 384 / 2 = 768.
        case RAID_1:
        case RAID_10:
            *spanSize = (n * ((share * 2 / n) & mask)) / 2;
            return 0;
        case RAID_5:
        case RAID_50:
            // With one drive n - 1 would be a zero divisor, and with none it would wrap.
            if (n < 2)
                return -1;
            *spanSize = (n - 1) * ((share / (n - 1)) & mask);
            return 0;
        case RAID_6:
        case RAID_60:
            // Two drives go to parity, so a third is needed before any data fits.
            if (n < 3)
                return -1;
            *spanSize = (n - 2) * ((share / (n - 2)) & mask);
            return 0;
        default:
            return -1;
    }
}

int UnConfiguredVd::getRaidLevel(U8* raidLevel) {
    *raidLevel = raidLevel_;
    return 0;
}

// On one OEM's adapters this also forces write back, so a write policy set earlier is lost there.
// Call setWrPolicy afterwards for a different one to stick.
int UnConfiguredVd::setRaidLevel(U8 raidLevel) {
    raidLevel_ = raidLevel;
    if (Adapter* adp = adapter()) {
        int oem = 0;
        if (adp->getOem(&oem) == 0 && oem == kWriteBackOem)
            wrPolicy_ = WR_POLICY_WB;
    }
    return 0;
}

int UnConfiguredVd::getStrpSz(U8* strpSz) {
    *strpSz = strpSz_;
    return 0;
}

// Affects each size rounded from now on; a size already stored with setSize is not rounded again.
int UnConfiguredVd::setStrpSz(U8 strpSz) {
    strpSz_ = strpSz;
    return 0;
}

int UnConfiguredVd::getEncryptionType(U8* encryptionType) {
    *encryptionType = encryptionType_;
    return 0;
}

int UnConfiguredVd::setEncryptionType(U8 encryptionType) {
    encryptionType_ = encryptionType;
    return 0;
}

int UnConfiguredVd::getCachePolicy(U8* cachePolicy) {
    *cachePolicy = cachePolicy_;
    return 0;
}

int UnConfiguredVd::setCachePolicy(U8 cachePolicy) {
    cachePolicy_ = cachePolicy;
    return 0;
}

int UnConfiguredVd::getRdPolicy(U8* rdPolicy) {
    *rdPolicy = rdPolicy_;
    return 0;
}

int UnConfiguredVd::setRdPolicy(U8 rdPolicy) {
    rdPolicy_ = rdPolicy;
    return 0;
}

int UnConfiguredVd::getWrPolicy(U8* wrPolicy) {
    *wrPolicy = wrPolicy_;
    return 0;
}

int UnConfiguredVd::setWrPolicy(U8 wrPolicy) {
    wrPolicy_ = wrPolicy;
    return 0;
}

int UnConfiguredVd::getWriteCacheBadBBU(U8* badBBU) {
    *badBBU = badBBU_;
    return 0;
}

int UnConfiguredVd::setWriteCacheBadBBU(U8 badBBU) {
    badBBU_ = badBBU;
    return 0;
}

int UnConfiguredVd::getDcPolicy(U8* dcPolicy) {
    *dcPolicy = dcPolicy_;
    return 0;
}

int UnConfiguredVd::setDcPolicy(U8 dcPolicy) {
    dcPolicy_ = dcPolicy;
    return 0;
}

int UnConfiguredVd::getEmulationType(U8* emulationType) {
    *emulationType = emulationType_;
    return 0;
}

int UnConfiguredVd::setEmulationType(U8 emulationType) {
    emulationType_ = emulationType;
    return 0;
}

int UnConfiguredVd::getCachebypassType(U8* cbsize, U8* cbmode) {
    *cbsize = cbsizeType_;
    *cbmode = cbmodeType_;
    return 0;
}

int UnConfiguredVd::setCbbypass(U8 cbsize, U8 cbmode) {
    cbsizeType_ = cbsize;
    cbmodeType_ = cbmode;
    return 0;
}

int UnConfiguredVd::getSize(U64* size) {
    *size = vdSizeToConfigure_;
    return 0;
}

// Stored as given, neither rounded nor checked against the room there is.
int UnConfiguredVd::setSize(U64 size) {
    vdSizeToConfigure_ = size;
    return 0;
}

// Hands out the builder's own buffer, not a copy: it changes with the next setName and ends with
// the builder.
int UnConfiguredVd::getName(char** namePtrP) {
    *namePtrP = vdName_;
    return 0;
}

int UnConfiguredVd::setName(const char* name) {
    if (!name)
        return -1;
    // The bounded scan stops at the buffer size. A name must leave room for the terminator, so the
    // longest one accepted has kVdNameSize - 1 characters; a longer one is refused whole, not cut,
    // and the previous name stays.
    const size_t length = strnlen(name, kVdNameSize);
    if (length >= kVdNameSize)
        return -1;
    std::memcpy(vdName_, name, length);
    vdName_[length] = '\0';
    return 0;
}

int UnConfiguredVd::getVdId(VdId** vdIdPtrP) {
    *vdIdPtrP = vdIdPtr_;
    return 0;
}

int UnConfiguredVd::setVdId(VdId* vdIdPtr) {
    if (!vdIdPtr)
        return -1;
    // Only the pointer is kept, so the VdId has to outlive its use through this builder.
    vdIdPtr_ = vdIdPtr;
    return 0;
}

int UnConfiguredVd::getSSCD(U8* isSSCD) {
    *isSSCD = isSSCD_;
    return 0;
}

int UnConfiguredVd::setSSCD(U8 isSSCD) {
    isSSCD_ = isSSCD;
    return 0;
}

int UnConfiguredVd::getSSCDEC(U8* isSSCDEC) {
    *isSSCDEC = isSSCDEC_;
    return 0;
}

// The argument is left unnamed because each call stores 2, whatever is passed.
int UnConfiguredVd::setSSCDEC(U8) {
    isSSCDEC_ = 2;
    return 0;
}

int UnConfiguredVd::getEVS(U8* isEVS) {
    *isEVS = isEVS_;
    return 0;
}

int UnConfiguredVd::setEVS(U8 isEVS) {
    isEVS_ = isEVS;
    return 0;
}

int UnConfiguredVd::getPowerSavingPolicy(U8* policy) {
    *policy = powerSavingPolicy_;
    return 0;
}

int UnConfiguredVd::setPowerSavingPolicy(U8 policy) {
    powerSavingPolicy_ = policy;
    return 0;
}

int UnConfiguredVd::getUnmap(U8* unmap) {
    *unmap = vdUnmap_;
    return 0;
}

int UnConfiguredVd::setUnmap(U8 unmap) {
    vdUnmap_ = unmap;
    return 0;
}

int UnConfiguredVd::getPIInFreshVd(U8* piPolicy) {
    *piPolicy = vdPIPolicy_;
    return 0;
}

int UnConfiguredVd::setPIInFreshVd(U8 piPolicy) {
    vdPIPolicy_ = piPolicy;
    return 0;
}

int UnConfiguredVd::getNonSharedVD(U8* nonSharedVD) {
    *nonSharedVD = nonSharedVD_;
    return 0;
}

int UnConfiguredVd::setNonSharedVD(U8 nonSharedVD) {
    nonSharedVD_ = nonSharedVD;
    return 0;
}

int UnConfiguredVd::getDisableBGI(U8* disableBGI) {
    *disableBGI = disableBGI_;
    return 0;
}

int UnConfiguredVd::setDisableBGI(U8 disableBGI) {
    disableBGI_ = disableBGI;
    return 0;
}

int UnConfiguredVd::getEPD(U8* epdMode) {
    *epdMode = epdMode_;
    return 0;
}

int UnConfiguredVd::setEPD(U8 epdMode) {
    epdMode_ = epdMode;
    return 0;
}

U8 UnConfiguredVd::getSpareCount() {
    return spareCount_;
}

// Stores the number alone; the list behind getSpareList is neither resized nor compared with it.
int UnConfiguredVd::setSpareCount(U8 spareCount) {
    spareCount_ = spareCount;
    return 0;
}

// The list stays the builder's, which deletes it in its destructor, so callers must not free it or
// keep it longer.
int UnConfiguredVd::getSpareList(PdList** spareListPtrP) {
    *spareListPtrP = spareListPtr;
    return 0;
}

int UnConfiguredVd::getReUseTargetId(U8* reUseTargetId) {
    *reUseTargetId = reUseTargetId_;
    return 0;
}

int UnConfiguredVd::setReUseTargetId(U8 reUseTargetId) {
    reUseTargetId_ = reUseTargetId;
    return 0;
}

// Without an adapter the answer is -1 and the argument is left alone; otherwise the adapter's own
// status is passed on. The next three methods work the same way.
int UnConfiguredVd::getValidStrpSzLst(StrpSzList** strpSzListPtr) {
    Adapter* adp = adapter();
    return adp ? adp->getValidStrpSzLst(strpSzListPtr) : -1;
}

int UnConfiguredVd::getValidWrPolicyLst(WrPolicyList** wrPolicyListPtr) {
    Adapter* adp = adapter();
    return adp ? adp->getValidWrPolicyLst(wrPolicyListPtr) : -1;
}

int UnConfiguredVd::getValidRdPolicyLst(RdPolicyList** rdPolicyListPtr) {
    Adapter* adp = adapter();
    return adp ? adp->getValidRdPolicyLst(rdPolicyListPtr) : -1;
}

int UnConfiguredVd::getValidCachePolicy(CachePolicyList** cachePolicyListPtr) {
    Adapter* adp = adapter();
    return adp ? adp->getValidCachePolicy(cachePolicyListPtr) : -1;
}

// ANDing a block count with this mask rounds it down to whole strips. Strip code 7 means 128
// blocks of 512 bytes, so the low 7 bits are cleared and 1000 becomes 896.
int UnConfiguredVd::getPdBlkSzMask(U64* pdBlkSzMask, U16 blockSize) {
    // A strip of 2^strpSz_ blocks of 512 bytes; a code past the width of the
    // mask leaves no whole strip, so nothing survives the rounding.
    U64 mask = strpSz_ < 64 ? ~U64{0} << strpSz_ : 0;
    // Any other block size, the 0 of an unread drive included, keeps the 512-byte mask.
    if (blockSize == 4096) {
        // The same strip in 4096-byte blocks; below 4 KB (codes 0 to 2) the
        // count wraps and the 512-byte mask stands.
        const U32 stripInSectors = strpSz_ < 32 ? U32{1} << strpSz_ : 0;
        const U32 stripeSizeInBlks = stripInSectors / 8;
        const U32 s = stripeSizeInBlks - 1;
        // For codes 0 to 2, s is 0xFFFFFFFF, which leaves only the upper 32 bits set here; the
        // 512-byte mask already has those, so the OR below changes nothing.
        const U64 stripeMask = ~static_cast<U64>(s);
        DEBUG_LOG(INFO,
                  "getPdBlkSzMask Mask before:%llx stripeSizeInBlks:%d sectorSize:%d "
                  "stripeMask:%llx",
                  static_cast<unsigned long long>(mask), static_cast<int>(stripeSizeInBlks),
                  static_cast<int>(blockSize), static_cast<unsigned long long>(stripeMask));
        // With code 7 a strip is 128 / 8 = 16 large blocks. ORing ~15 into ~127 gives ~15, so
        // sizes are rounded to 16 blocks instead of 128.
        mask |= stripeMask;
        DEBUG_LOG(INFO, "getPdBlkSzMask mask:%llx", static_cast<unsigned long long>(mask));
    }
    *pdBlkSzMask = mask;
    return 0;
}

// The return value is always 0; an unknown code shows only as 0xFFFFFFFF in the output. Half a KB
// can't be written in whole KB and comes out as 0, which callers must handle apart. Code 7 gives 1
// << 6 = 64 KB.
U32 UnConfiguredVd::getStripeSize(U32 inputStripeSizeEnum, U32* PtrOutputStripeSizeInKB) {
    if (inputStripeSizeEnum == STRP_SZ_512B)
        *PtrOutputStripeSizeInKB = 0;
    else if (inputStripeSizeEnum <= STRP_SZ_4M)
        *PtrOutputStripeSizeInKB = U32{1} << (inputStripeSizeEnum - 1);
    else
        *PtrOutputStripeSizeInKB = 0xFFFFFFFF;
    return 0;
}

// Returns 0 when the size is large enough and the unsigned form of -1 when it is not, so the
// result must not be read as a boolean. stripeSizeInKB takes the strip code that getStripeSize
// decodes, not a number of KB.
U32 UnConfiguredVd::isGreaterThanMinVdSize(U64 sizeInKB, U16 numDrives, U8 nRaidLevel,
                                           U32 stripeSizeInKB, U8 spanDepth) {
    U32 stripKB = 0;
    getStripeSize(stripeSizeInKB, &stripKB);
    if (stripKB == 0xFFFFFFFF) {
        DEBUG_LOG(INFO, "Invalid StripeSize.");
        return static_cast<U32>(-1);
    }
    // Left at 0, the strip would make the minimum 0 and let any size pass.
    if (stripKB == 0) {
        // Half-KB strips: count both in half-KB units.
        sizeInKB *= 2;
        stripKB = 1;
    }
    // Levels without a case below count all their drives as data drives.
    int dataDrives = numDrives;
    switch (nRaidLevel) {
        case RAID_1:
        case RAID_10:
            dataDrives = numDrives / 2;
            break;
        case RAID_5:
        case RAID_50:
            // Each span gives up one drive to parity, so 8 drives in 2 spans leave 6; RAID 6 gives
            // up two per span and leaves 4.
            dataDrives = numDrives - spanDepth;
            break;
        case RAID_6:
        case RAID_60:
            dataDrives = numDrives - 2 * spanDepth;
            break;
        default:
            break;
    }
    // The least size is one strip on each data drive. RAID 5 with 8 drives in 2 spans and 64 KB
    // strips needs 6 x 64 = 384 KB, so 384 passes and 383 does not.
    const U32 minimum = stripKB * static_cast<U32>(dataDrives);
    return sizeInKB >= minimum ? 0 : static_cast<U32>(-1);
}
