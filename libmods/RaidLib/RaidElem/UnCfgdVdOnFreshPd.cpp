/*
 * Works out which RAID levels, drives and sizes are possible for a new virtual drive on
 * unconfigured drives, and whether the finished request holds together. getConfigurablePdList has
 * to run first, as the list it builds feeds the level list, the drives per span and the drive
 * filters. The caller then sets the RAID level and, for spanned levels, the drives per span, and
 * installs span lists through getPdListList. validatePdLst judges those lists; both size
 * calculations go through it, and configValidtoCommit rests on getAvailableVdSize. Limits per
 * level come from the adapter, mixing rules from DisksetLogic.
 */
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreshPd.h"

#include <algorithm>
#include <memory>

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/DisksetLogic.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// An interface outside these four is counted in no group when the RAID levels are worked out, and
// a candidate drive that reports one is turned down.
constexpr U8 kInterfaceSas = 2;
constexpr U8 kInterfaceSata = 3;
constexpr U8 kInterfaceNvme = 5;
constexpr U8 kInterfaceAhci = 6;
constexpr U8 kMediaRotational = 0;

// RAID_1E is not among them: no even drive count is asked of it, though getAvailableVdSize halves
// its capacity as well.
bool isMirror(U8 level) {
    return level == RAID_1 || level == RAID_10;
}

// The drive-mix table's kind of a drive; every interface but SAS counts as
// SATA.
int kindOf(U8 deviceInterface, U8 media) {
    const bool sas = deviceInterface == kInterfaceSas;
    // Any medium code other than 0 counts as solid-state.
    if (media == kMediaRotational)
        return sas ? HDDSAS : HDDSATA;
    return sas ? SSDSAS : SSDSATA;
}

// The drives that hold no data of their own in one span of the level: none
// for striping and mirroring (the halving is done apart), one for RAID 5, two
// for RAID 6; -1 for a level the size formulas do not know.
int parityDrives(U8 level) {
    switch (level) {
        case RAID_0:
        case RAID_EC:
        case RAID_00:
        case RAID_1:
        case RAID_10:
        case RAID_1E:
            return 0;
        case RAID_5:
        case RAID_50:
            return 1;
        case RAID_6:
        case RAID_60:
            return 2;
        default:
            return -1;
    }
}

// The fewest drives a virtual drive of the level takes: its least span count
// times its least drives per span; false when the adapter can't tell.
bool minDrivesFor(Adapter* adp, U8 level, U32* minDrives) {
    U8 minSpans = 0;
    U8 minPds = 0;
    // minDrives is written only when both limits were read. A least span count of 2 with at least
    // 3 drives per span gives 6.
    if (adp->getMinSpanCount(&minSpans, level) != 0 || adp->getMinPdPerSpan(&minPds, level) != 0)
        return false;
    *minDrives = U32{minSpans} * minPds;
    return true;
}

// Calls fn(interface, media) for every drive of the list whose interface and
// medium can be read.
template <typename Fn>
void forEachReadableDrive(PdList* list, Fn fn) {
    // A drive that can't be read is passed over without an error, so counts built on this can come
    // out low.
    for (U16 i = 0; i < list->getCount(); ++i) {
        PhysicalDevice* pd = list->get(i);
        U8 intf = 0;
        U8 media = 0;
        if (!pd || pd->getDeviceInterface(&intf) != 0 || pd->getPhyDeviceType(&media) != 0)
            continue;
        fn(intf, media);
    }
}

}  // namespace

// The closing 0 is the base's nonSharedVD argument; it stands until setNonSharedVD changes it.
UnCfgdVdOnFreshPd::UnCfgdVdOnFreshPd(Controller* controllerPtr, U8 defStrpSz, U8 defCachePolicy,
                                     U8 defWrPolicy, U8 defRdPolicy, U8 defBadBBU)
    : UnConfiguredVd(controllerPtr, defStrpSz, defCachePolicy, defWrPolicy, defRdPolicy, defBadBBU,
                     0) {}

// Span lists installed through getPdListList stay the caller's and are not freed here.
UnCfgdVdOnFreshPd::~UnCfgdVdOnFreshPd() {
    delete configurablePdListPtr_;
}

UnCfgdVdOnFreshPd* UnCfgdVdOnFreshPd::create(Controller* controllerPtr) {
    Defaults d;
    // The null test has to come first, since readDefaults hands the pointer straight to
    // RaidManager::getInstance.
    if (!controllerPtr || !readDefaults(controllerPtr, &d))
        return nullptr;
    return new UnCfgdVdOnFreshPd(controllerPtr, d.strpSz, d.cachePolicy, d.wrPolicy, d.rdPolicy,
                                 d.badBBU);
}

int UnCfgdVdOnFreshPd::getConfigurablePdList(PdList** pdListPtrP) {
    RaidManager* rm = raidManager();
    if (!rm)
        return -1;
    PdList* uncfg = nullptr;
    const int status = rm->getUncfgPdList(&uncfg);
    if (status != 0)
        return status;
    // Pointers handed out by an earlier call end here, so callers must take the new one after each
    // rebuild. A failing getUncfgPdList has already returned by now and leaves the old list in
    // place.
    delete configurablePdListPtr_;
    configurablePdListPtr_ = new PdList(4);
    const U16 count = uncfg ? uncfg->getCount() : 0;
    for (U16 i = 0; i < count; ++i) {
        PhysicalDevice* pd = uncfg->get(i);
        // The list is either complete or absent: clearing the member keeps later methods, which
        // test the pointer, from working on half of the drives.
        if (!pd) {
            delete configurablePdListPtr_;
            configurablePdListPtr_ = nullptr;
            return -1;
        }
        // A drive that cannot be read fails the placement instead of being
        // passed over.
        bool configurable = false;
        const int read = pd->isConfigurable(&configurable);
        if (read != 0) {
            delete configurablePdListPtr_;
            configurablePdListPtr_ = nullptr;
            return read;
        }
        if (configurable)
            configurablePdListPtr_->add(pd);
    }
    // An empty list is dropped as well, so after this method a non-null member means at least one
    // usable drive.
    if (configurablePdListPtr_->getCount() == 0) {
        delete configurablePdListPtr_;
        configurablePdListPtr_ = nullptr;
        return -1;
    }
    *pdListPtrP = configurablePdListPtr_;
    return 0;
}

int UnCfgdVdOnFreshPd::getConfigurableRaidLevelList(RaidLevelList** raidLevelListPtr,
                                                    bool ambertide) {
    // Depends on an earlier successful getConfigurablePdList; it does not build the list itself.
    if (!configurablePdListPtr_)
        return -1;
    Adapter* adp = nullptr;
    int status = adapterOf(raidManager(), &adp);
    if (status != 0)
        return status;

    // Usable drives by interface, rotating and solid-state apart.
    U16 hddSas = 0, hddSata = 0, ssdSas = 0, ssdSata = 0;
    U16 hddNvme = 0, ssdNvme = 0, hddAhci = 0, ssdAhci = 0;
    bool nvmePresent = false;
    bool ahciPresent = false;
    forEachReadableDrive(configurablePdListPtr_, [&](U8 intf, U8 media) {
        const bool hdd = media == kMediaRotational;
        switch (intf) {
            case kInterfaceSas:
                // Both arms are U16 variables, so the conditional names the counter itself and the
                // increment lands in it.
                ++(hdd ? hddSas : ssdSas);
                break;
            case kInterfaceSata:
                ++(hdd ? hddSata : ssdSata);
                break;
            case kInterfaceNvme:
                ++(hdd ? hddNvme : ssdNvme);
                nvmePresent = true;
                break;
            case kInterfaceAhci:
                ++(hdd ? hddAhci : ssdAhci);
                ahciPresent = true;
                break;
            default:
                break;
        }
    });
    DisksetLogic* mix = DisksetLogic::Getinstance();
    U32 ssdMax = std::max(ssdSas, ssdSata);
    U32 hddMax = std::max(hddSas, hddSata);
    U32 total = U32{hddSas} + hddSata + ssdSas + ssdSata;
    // The total starts with all SAS and SATA drives and loses the smaller side of each pair that
    // may not share a virtual drive. With 4 SAS and 2 SATA hard disks, 3 SAS solid-state drives
    // and no mixing, 9 becomes 9 - 0 - 2 - min(4, 3) = 4, the largest single kind. The step
    // between the two media must come last, because it needs ssdMax and hddMax as the first two
    // steps leave them.
    if (!mix->isAllowSSDMixInLD())
        total -= std::min(ssdSas, ssdSata);
    else
        ssdMax = U32{ssdSas} + ssdSata;
    if (!mix->isAllowHDDMixInLD())
        total -= std::min(hddSas, hddSata);
    else
        hddMax = U32{hddSas} + hddSata;
    if (!mix->isAllowMixSSDHDDInLD())
        total -= std::min(hddMax, ssdMax);
    // Replaces the sum worked out above, so SAS and SATA hard disks no longer count.
    if (ambertide)
        total = ssdMax;
    // NVMe drives, and AHCI drives below, form groups of their own: they are not added to the
    // other counts, the larger group wins. As this follows the ambertide step, a larger NVMe group
    // can still raise the total there.
    if (nvmePresent)
        total = std::max<U32>(total, std::max(hddNvme, ssdNvme));
    if (ahciPresent)
        total = std::max<U32>(total, std::max(hddAhci, ssdAhci));

    RaidLevelList* supported = nullptr;
    if (adp->getSupportedRaidLevels(&supported) != 0 || !supported)
        return -1;
    // The adapter's list is this method's to free, so the owner covers the early return below too.
    std::unique_ptr<RaidLevelList> supportedOwner(supported);
    std::unique_ptr<RaidLevelList> result(new RaidLevelList(4));
    for (U16 i = 0; i < supported->getCount(); ++i) {
        const U8 level = supported->get(i);
        U32 minDrives = 0;
        // A level whose limits can't be read is left out instead of failing the whole list.
        if (minDrivesFor(adp, level, &minDrives) && total >= minDrives)
            result->add(level);
    }
    // The caller's pointer is written only when at least one level fits; the list is then the
    // caller's to delete.
    if (result->getCount() == 0)
        return -1;
    *raidLevelListPtr = result.release();
    return 0;
}

int UnCfgdVdOnFreshPd::getMaxPossiblePdPerSpan(U8* maxPdPerSpanPtr) {
    if (!configurablePdListPtr_ || configurablePdListPtr_->getCount() == 0 ||
        raidLevel_ == UNKNOWN_RAID_LEVEL)
        return -1;
    Adapter* adp = nullptr;
    int status = adapterOf(raidManager(), &adp);
    if (status != 0)
        return status;
    U8 minSpans = 0;
    U8 maxPds = 0;
    U8 minPds = 0;
    if ((status = adp->getMinSpanCount(&minSpans, raidLevel_)) != 0 ||
        (status = adp->getMaxPdPerSpan(&maxPds, raidLevel_)) != 0 ||
        (status = adp->getMinPdPerSpan(&minPds, raidLevel_)) != 0)
        return status;
    // A level that needs no span at all can't be divided into spans.
    if (minSpans == 0)
        return -1;
    // More drives than a span count can hold are as many as it holds.
    U32 n = std::min<U32>(configurablePdListPtr_->getCount() / minSpans, 0xFF);
    // Each mirrored drive needs a partner: 7 drives over 2 spans give 3 per span, which a mirrored
    // level rounds down to 2. A count below the level's minimum is reported as 0 with status 0, so
    // callers have to look at the value as well.
    if (isMirror(raidLevel_))
        n &= ~U32{1};
    *maxPdPerSpanPtr = n < minPds ? 0 : static_cast<U8>(std::min<U32>(n, maxPds));
    return 0;
}

bool UnCfgdVdOnFreshPd::isPdValid(PhysicalDevice* pdPtr) {
    if (!configurablePdListPtr_ || !pdPtr)
        return false;
    return iPvCheckCountFilter(pdPtr);
}

bool UnCfgdVdOnFreshPd::iPvCheckCountFilter(PhysicalDevice* pdPtr) {
    Adapter* adp = nullptr;
    if (adapterOf(raidManager(), &adp) != 0)
        return false;
    U8 intf = 0;
    U8 media = 0;
    if (pdPtr->getDeviceInterface(&intf) != 0 || pdPtr->getPhyDeviceType(&media) != 0)
        return false;
    // These pass without any counting, as kindOf has no kind of their own for them.
    if (intf == kInterfaceNvme || intf == kInterfaceAhci)
        return true;
    if (intf != kInterfaceSas && intf != kInterfaceSata)
        return false;
    const int candidate = kindOf(intf, media);

    DisksetLogic* mix = DisksetLogic::Getinstance();
    U32 perKind[DisksetLogic::kDiskTypes] = {};
    U32 matching = 0;
    forEachReadableDrive(configurablePdListPtr_, [&](U8 pdIntf, U8 pdMedia) {
        const int kind = kindOf(pdIntf, pdMedia);
        ++perKind[kind];
        // perKind takes in each readable drive, matching only those the candidate could join; the
        // correction below needs both.
        if (mix->isValidDiskCombination(candidate, kind))
            ++matching;
    });
    // Of the kinds the candidate may join, only one interface of the other
    // medium can end up beside it when that medium's interfaces don't mix.
    if (mix->isAllowMixSSDHDDInLD()) {
        // Take a hard disk candidate with 3 matching hard disks, 5 SAS and 2 SATA solid-state
        // drives. The table may accept all 10 as partners, but the two solid-state kinds can't
        // stand side by side, so the smaller 2 are taken off and 8 remain.
        U32 excess = 0;
        if (media == kMediaRotational && !mix->isAllowSSDMixInLD() && mix->isAllowHDDMixInLD())
            excess = std::min(perKind[SSDSAS], perKind[SSDSATA]);
        else if (media != kMediaRotational && !mix->isAllowHDDMixInLD() && mix->isAllowSSDMixInLD())
            excess = std::min(perKind[HDDSAS], perKind[HDDSATA]);
        // Clamped because the unsigned difference would wrap to a huge count when the table let
        // fewer drives match than the excess.
        matching = matching > excess ? matching - excess : 0;
    }
    U32 minDrives = 0;
    return minDrivesFor(adp, raidLevel_, &minDrives) && matching >= minDrives;
}

bool UnCfgdVdOnFreshPd::isPdValidToAddToTheList(PhysicalDevice* pdPtr) {
    if (!configurablePdListPtr_ || !pdPtr || raidLevel_ == UNKNOWN_RAID_LEVEL)
        return false;
    // With no span started there is nothing to compare against, so the first drive is accepted
    // without a compatibility or count check.
    if (!pdListListPtr_ || pdListListPtr_->getCount() == 0)
        return true;
    // Spans are filled in order: earlier ones are not looked at again.
    PdList* lastSpan = pdListListPtr_->get(pdListListPtr_->getCount() - 1);
    RaidManager* rm = raidManager();
    if (!lastSpan || !rm || !rm->isPDCompatibleWithPDlist(pdPtr, lastSpan))
        return false;
    return iPvTaTlCheckPdPerSpanMaxSpanCountFilter(lastSpan);
}

// The drive fits when the last span has room or another span may still be opened. With 4 drives
// per span and at most 8 spans, a full second span passes because 2 < 8.
bool UnCfgdVdOnFreshPd::iPvTaTlCheckPdPerSpanMaxSpanCountFilter(PdList* lastSpan) {
    Adapter* adp = nullptr;
    if (adapterOf(raidManager(), &adp) != 0)
        return false;
    // A spanned level is held to the count from setPdPerSpan; for a single-span level the
    // adapter's own limit overwrites this start value.
    U8 spanLimit = pdPerSpan_;
    if (!adp->isMultiSpanRaidLevel(raidLevel_) && adp->getMaxPdPerSpan(&spanLimit, raidLevel_) != 0)
        return false;
    U8 maxSpans = 0;
    if (adp->getMaxSpanCount(&maxSpans, raidLevel_) != 0)
        return false;
    bool raid1E = false;
    // Enhanced RAID 1E lifts both limits for RAID 10. An adapter that can't answer is treated here
    // as lacking it, whereas validatePdLst returns the error.
    if (adp->isEnhancedRaid1Esupported(&raid1E) == 0 && raid1E && raidLevel_ == RAID_10)
        return true;
    if (lastSpan->getCount() < spanLimit)
        return true;
    // The span is full: only room for another span helps.
    return pdListListPtr_->getCount() < maxSpans;
}

bool UnCfgdVdOnFreshPd::iPvTaTlCheckMixInFilter(PhysicalDevice* pdPtr,
                                                PhysicalDevice* referencePdPtr) {
    RaidManager* rm = raidManager();
    return rm ? rm->IsValidPDPair(pdPtr, referencePdPtr) : false;
}

int UnCfgdVdOnFreshPd::pdListOfInterface(U8 deviceInterface, PdList** pdListPtrP) {
    // The owner frees the list when no drive matches. Otherwise the list goes to the caller, while
    // its drives are the same objects the usable-drive list points to.
    std::unique_ptr<PdList> list(new PdList(4));
    const U16 count = configurablePdListPtr_ ? configurablePdListPtr_->getCount() : 0;
    for (U16 i = 0; i < count; ++i) {
        PhysicalDevice* pd = configurablePdListPtr_->get(i);
        U8 intf = 0;
        if (pd && pd->getDeviceInterface(&intf) == 0 && intf == deviceInterface)
            list->add(pd);
    }
    if (list->getCount() != 0)
        *pdListPtrP = list.release();
    return 0;
}

int UnCfgdVdOnFreshPd::getSasPdList(PdList** pdListPtrP) {
    return pdListOfInterface(kInterfaceSas, pdListPtrP);
}

int UnCfgdVdOnFreshPd::getSataPdList(PdList** pdListPtrP) {
    return pdListOfInterface(kInterfaceSata, pdListPtrP);
}

int UnCfgdVdOnFreshPd::getPdPerSpan(U8* pdPerSpan) {
    if (pdPerSpan_ == UNKNOWN_PD_PER_SPAN)
        return -1;
    *pdPerSpan = pdPerSpan_;
    return 0;
}

int UnCfgdVdOnFreshPd::setPdPerSpan(U8 pdPerSpan) {
    // Clearing the lowest bit turns 5 into 4, and 1 into 0, the value that stands for no count
    // set. The level is read at this moment, so a later setRaidLevel does not round an odd count
    // again.
    pdPerSpan_ = isMirror(raidLevel_) ? static_cast<U8>(pdPerSpan & ~1u) : pdPerSpan;
    return 0;
}

// Status and flag have to be tested together. A nonzero status marks lists that break a limit, a
// missing level or an adapter that can't answer; 0 with the flag still false means that a spanned
// level has no drives per span yet.
int UnCfgdVdOnFreshPd::validatePdLst(bool* valid) {
    *valid = false;
    if (!pdListListPtr_ || raidLevel_ == UNKNOWN_RAID_LEVEL)
        return -1;
    Adapter* adp = nullptr;
    int status = adapterOf(raidManager(), &adp);
    if (status != 0)
        return status;
    const bool spanned = adp->isMultiSpanRaidLevel(raidLevel_);
    if (spanned && pdPerSpan_ == UNKNOWN_PD_PER_SPAN)
        return 0;
    U8 minPds = 0;
    U8 maxPds = 0;
    U8 maxSpans = 0;
    U8 minSpans = 0;
    if ((status = adp->getMinPdPerSpan(&minPds, raidLevel_)) != 0 ||
        (status = adp->getMaxPdPerSpan(&maxPds, raidLevel_)) != 0 ||
        (status = adp->getMaxSpanCount(&maxSpans, raidLevel_)) != 0 ||
        (status = adp->getMinSpanCount(&minSpans, raidLevel_)) != 0)
        return status;
    bool raid1E = false;
    if ((status = adp->isEnhancedRaid1Esupported(&raid1E)) != 0)
        return status;
    const U16 spans = pdListListPtr_->getCount();
    // Enhanced RAID 1E frees RAID 1 and RAID 10 from the span count limits and, further down, RAID
    // 10 from equal spans. The even count and the limits per span still hold.
    if ((spans < minSpans || spans > maxSpans) && !(raid1E && isMirror(raidLevel_)))
        return -1;
    for (U16 s = 0; s < spans; ++s) {
        PdList* span = pdListListPtr_->get(s);
        if (!span)
            return -1;
        const U16 n = span->getCount();
        if (isMirror(raidLevel_) && n % 2 != 0)
            return -1;
        // getValidVdSizeForGvnSize relies on equal spans: it takes the first span's drive count
        // for all of them.
        if (spanned && n != pdPerSpan_ && !(raid1E && raidLevel_ == RAID_10))
            return -1;
        if (n > maxPds || n < minPds)
            return -1;
    }
    *valid = true;
    return 0;
}

// An empty list gives 0 with status 0. One unreadable drive fails the whole call, since the
// minimum would otherwise ignore it.
int UnCfgdVdOnFreshPd::getMinPdSzIntheLst(PdList* pdListPtr, U64* minPdSz) {
    if (!pdListPtr)
        return -1;
    U64 smallest = 0;
    for (U16 i = 0; i < pdListPtr->getCount(); ++i) {
        PhysicalDevice* pd = pdListPtr->get(i);
        if (!pd)
            return -1;
        U64 size = 0;
        const int status = pd->getCoercedSize(&size);
        if (status != 0)
            return status;
        // The first drive seeds the minimum; without that test the starting 0 would always win.
        if (i == 0 || size < smallest)
            smallest = size;
    }
    *minPdSz = smallest;
    return 0;
}

// A span without drives counts as 0 and so pulls the overall minimum down to 0; a null span fails.
int UnCfgdVdOnFreshPd::getMinPdSzInAllLsts(PdListList* pdListListPtr, U64* minPdSz) {
    if (!pdListListPtr)
        return -1;
    U64 smallest = 0;
    for (U16 s = 0; s < pdListListPtr->getCount(); ++s) {
        U64 spanSmallest = 0;
        const int status = getMinPdSzIntheLst(pdListListPtr->get(s), &spanSmallest);
        if (status != 0)
            return status;
        if (s == 0 || spanSmallest < smallest)
            smallest = spanSmallest;
    }
    *minPdSz = smallest;
    return 0;
}

int UnCfgdVdOnFreshPd::getAvailableVdSize(U64* vdSize) {
    Adapter* adp = nullptr;
    int status = adapterOf(raidManager(), &adp);
    if (status != 0)
        return status;
    bool valid = false;
    status = validatePdLst(&valid);
    // Status 0 can come back with vdSize unwritten, so callers must preset it, as
    // configValidtoCommit does with 0.
    if (status != 0 || !valid)
        return status;
    U64 smallestOverall = 0;
    if ((status = getMinPdSzInAllLsts(pdListListPtr_, &smallestOverall)) != 0)
        return status;
    bool srl03 = false;
    if ((status = adp->isSRL03Supported(&srl03)) != 0)
        return status;
    const int parity = parityDrives(raidLevel_);
    if (parity < 0)
        return -1;

    U64 total = 0;
    for (U16 s = 0; s < pdListListPtr_->getCount(); ++s) {
        PdList* span = pdListListPtr_->get(s);
        if (!span)
            return -1;
        U64 perDrive = smallestOverall;
        // With SRL-03 each span is sized by its own smallest drive; otherwise the smallest drive
        // of all spans bounds every span. Smallest drives of 1000 and 2000 blocks in two spans
        // thus count as 1000 in both unless SRL-03 is supported.
        if (srl03 && (status = getMinPdSzIntheLst(span, &perDrive)) != 0)
            return status;
        U16 blockSize = 0;
        for (U16 d = 0; d < span->getCount(); ++d) {
            // The first drive that gives its block size speaks for the span. Clearing the value
            // after a failed read leaves 0 when none does, and getPdBlkSzMask then keeps its mask
            // for 512-byte blocks.
            if (span->get(d) && span->get(d)->getBlockSize(&blockSize) == 0)
                break;
            blockSize = 0;
        }
        U64 mask = 0;
        getPdBlkSzMask(&mask, blockSize);
        // Each drive is cut to whole strips before the multiplication: with 128-block strips 1000
        // blocks become 896, so a RAID 5 span of three drives adds 2 x 896 = 1792.
        perDrive &= mask;
        const U64 n = span->getCount();
        // A span without a drive beyond its parity holds no data.
        if (n <= static_cast<U64>(parity))
            return -1;
        // Multiplying before halving keeps odd RAID_1E counts right: 3 drives of 896 blocks give
        // 1344.
        if (raidLevel_ == RAID_1 || raidLevel_ == RAID_10 || raidLevel_ == RAID_1E)
            total += (n * perDrive) / 2;
        else
            total += (n - parity) * perDrive;
    }
    *vdSize = total;
    return 0;
}

int UnCfgdVdOnFreshPd::getValidVdSizeForUsrGvnSize(U64* valVdSize) {
    return validSizeForRequest(*this, valVdSize);
}

// Rounds a wanted size down to whole strips on the drives. It does not compare the size with the
// room there is; that is left to configValidtoCommit. When the span lists are not valid yet it can
// return 0 with valVdSize unwritten.
int UnCfgdVdOnFreshPd::getValidVdSizeForGvnSize(U64* valVdSize, U64 gvnVdSize) {
    Adapter* adp = nullptr;
    int status = adapterOf(raidManager(), &adp);
    if (status != 0)
        return status;
    bool raid1E = false;
    if ((status = adp->isEnhancedRaid1Esupported(&raid1E)) != 0)
        return status;
    if (raidLevel_ == UNKNOWN_RAID_LEVEL)
        return -1;
    // Also guards the divisions below, which need at least one span and one drive in the first.
    if (!pdListListPtr_ || pdListListPtr_->getCount() == 0 || !pdListListPtr_->get(0) ||
        pdListListPtr_->get(0)->getCount() == 0 || !pdListListPtr_->get(0)->get(0))
        return -1;
    U16 blockSize = 0;
    if (pdListListPtr_->get(0)->get(0)->getBlockSize(&blockSize) != 0 || blockSize == 0)
        blockSize = 512;
    U64 mask = 0;
    getPdBlkSzMask(&mask, blockSize);
    bool valid = false;
    status = validatePdLst(&valid);
    if (status != 0 || !valid)
        return status;

    const U64 spans = pdListListPtr_->getCount();
    // Two RAID 5 spans of four drives, asked for 2000 blocks, get 1000 each. Over three data
    // drives that is 333, or 256 in whole 128-block strips, so a span holds 768 and the virtual
    // drive 1536.
    const U64 share = gvnVdSize / spans;
    const U64 n = pdListListPtr_->get(0)->getCount();
    U64 totalDrives = 0;
    if (raid1E && isMirror(raidLevel_)) {
        for (U16 s = 0; s < spans; ++s)
            totalDrives += pdListListPtr_->get(s) ? pdListListPtr_->get(s)->getCount() : 0;
    }
    // Enhanced RAID 1 spreads the size over all drives rather than by span.
    if (isMirror(raidLevel_) && raid1E && (spans > 1 || totalDrives > 2)) {
        // Spans of 4 and 2 drives asked for 3000 blocks: 6000 / 6 = 1000 per drive, 896 after
        // rounding, and 6 x 896 / 2 = 2688. A lone pair takes the ordinary path below instead.
        const U64 perDrive = (gvnVdSize * 2 / totalDrives) & mask;
        *valVdSize = (totalDrives * perDrive) / 2;
        return 0;
    }
    U64 spanSize = 0;
    if (spanSizeForShare(raidLevel_, n, share, mask, &spanSize) != 0)
        return -1;
    *valVdSize = spans * spanSize;
    return 0;
}

int UnCfgdVdOnFreshPd::configValidtoCommit(bool* valid) {
    *valid = false;
    U64 available = 0;
    int status = getAvailableVdSize(&available);
    if (status != 0)
        return status;
    // Nothing to commit yet, be it for want of valid lists or of room: reported through the flag,
    // not as an error.
    if (available == 0)
        return 0;
    if (available < vdSizeToConfigure_)
        return -1;
    Adapter* adp = nullptr;
    if ((status = adapterOf(raidManager(), &adp)) != 0)
        return status;
    if (adp->isMultiSpanRaidLevel(raidLevel_)) {
        bool slicing = false;
        if ((status = adp->isSlicingSupportedWithSpanning(&slicing)) != 0)
            return status;
        // Together with the check against the available size, this makes a spanned virtual drive
        // take exactly all of it when slicing is not supported. Single-span levels may take less.
        if (!slicing && vdSizeToConfigure_ < available)
            return -1;
    }
    *valid = true;
    return 0;
}
