// A new virtual drive laid into a configuration record that holds only the
// new items (its arrays, its logical drive and its dedicated spares) and
// handed to the firmware, which merges it into the controller's
// configuration. The record's section sizes follow the firmware's own header,
// so they are checked against the layout the record is written in.
#include <algorithm>
#include <cstring>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/CtrlMgmt/ExpLd.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/ArraySpaceInfo.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreeSpOnPd.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreshPd.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuCfgView.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuDcmd.h"

using rmdataoxu::CfgView;

namespace {

// Limits of one array entry and of one logical drive's span table. The two fill functions refuse
// larger requests before they write the entries concerned, because putArray and the span loops
// index without a check of their own.
constexpr U32 kMaxArrayDrives = 32;
constexpr U32 kMaxSpans = 8;
constexpr U8 kRaid1E = 17;  // the request's code of RAID 1E, as the firmware's PRL
constexpr U16 kNewSeqNum = 0xFFFF;

// One drive slot of an array entry. A slot that is not filled still keeps its place, so that the
// drives after it do not move up.
struct DriveEntry {
    U16 deviceId = 0;
    U16 seqNum = 0;
    U16 fwState = 0;
    bool filled = false;
};

// The record under construction: the header the firmware answered, the
// layout of the arrays, and the bytes.
struct Record {
    // Not owned: it points into the buffer that newRecord puts in the caller's unique_ptr, and is
    // valid only as long as that buffer.
    U8* bytes = nullptr;
    bool extended = false;
    KX_CONFIG_DATA* head() const { return reinterpret_cast<KX_CONFIG_DATA*>(bytes); }
    KX_LD_CONFIG* ld() const { return kxConfigLd(head(), 0); }
};

// The section sizes the firmware lays its record out in, from the
// configuration the command was placed from: the adds of one command send
// only their writes, never a read of their own between them.
int cfgHeaderOf(OxuData* data, KX_CONFIG_DATA* head) {
    KX_CONFIG_DATA* current = nullptr;
    const int status = data->getKxCfgData(&current, false);
    if (status != 0)
        return status;
    if (!current)
        return -1;
    // Cleared first because the copy covers the header alone, and the structure may be larger than
    // that.
    std::memset(head, 0, sizeof(*head));
    std::memcpy(head, current, KX_CONFIG_HEADER_SIZE);
    return 0;
}

// Allocates and heads the record. The sizes come from the firmware's header;
// a header whose array size is not the layout the entries are written in
// would place them past the record, so it is refused.
int newRecord(const KX_CONFIG_DATA& fw, U32 arrays, U32 spares, bool extended,
              std::unique_ptr<U8[]>& out, Record* rec, U32 lds = 1) {
    // All three entry sizes must match, since the offsets are computed for this layout while the
    // allocation below uses the firmware's sizes.
    const U16 arraySize = extended ? sizeof(KX_ARRAY_EXT) : sizeof(KX_ARRAY);
    if (fw.arraySize != arraySize || fw.logDrvSize != sizeof(KX_LD_CONFIG) ||
        fw.sparesSize != sizeof(KX_SPARE)) {
        DEBUG_LOG(EVERYTHING, "RmDataOxu: firmware section sizes %u/%u/%u do not fit the layout",
                  fw.arraySize, fw.logDrvSize, fw.sparesSize);
        return -1;
    }
    // Arrays come first, then logical drives, then spares. Two arrays, one logical drive and one
    // spare take the header plus 2 * arraySize + logDrvSize + sparesSize.
    const size_t size = KX_CONFIG_HEADER_SIZE + size_t(arrays) * fw.arraySize +
                        size_t(lds) * fw.logDrvSize + size_t(spares) * fw.sparesSize;
    // The parentheses zero the buffer. Later code depends on it: drive slots that are not filled,
    // name padding and parameters that a level does not set are simply left at 0.
    out.reset(new U8[size]());
    rec->bytes = out.get();
    rec->extended = extended;
    KX_CONFIG_DATA* h = rec->head();
    // The header has to be complete before any logical drive or spare is addressed, because their
    // offsets are derived from the counts and sizes in it.
    h->size = static_cast<U32>(size);
    h->arrayCount = static_cast<U16>(arrays);
    h->arraySize = fw.arraySize;
    h->logDrvCount = static_cast<U16>(lds);
    h->logDrvSize = sizeof(KX_LD_CONFIG);
    h->sparesCount = static_cast<U16>(spares);
    h->sparesSize = sizeof(KX_SPARE);
    return 0;
}

void putArray(const Record& rec, U32 k, U16 ref, U64 size, const std::vector<DriveEntry>& drives) {
    // A generic lambda, so that one body writes both array layouts. numDrives counts the unfilled
    // slots as well: with four drives of which the third could not be read, it is 4 and the third
    // slot stays zero.
    auto fill = [&](auto* a) {
        a->size = size;
        a->numDrives = static_cast<decltype(a->numDrives)>(drives.size());
        a->arrayRef = ref;
        for (size_t i = 0; i < drives.size(); ++i) {
            if (!drives[i].filled)
                continue;
            a->pd[i].ref.deviceId = drives[i].deviceId;
            a->pd[i].ref.seqNum = drives[i].seqNum;
            a->pd[i].fwState = drives[i].fwState;
        }
    };
    if (rec.extended)
        fill(kxConfigArrayExt(rec.head(), k));
    else
        fill(kxConfigArray(rec.head(), k));
}

// Reads the reference back from the record itself, so it works for new arrays and for copied ones
// alike, but only once the arrays have been written.
U16 arrayRefAt(const Record& rec, U32 k) {
    return rec.extended ? kxConfigArrayExt(rec.head(), k)->arrayRef
                        : kxConfigArray(rec.head(), k)->arrayRef;
}

// The first reference above every one in use: the array count is no base
// when an array is missing or the references have gaps.
U16 nextArrayRef(const CfgView& view) {
    // Starts at -1 so that an empty configuration gives 0. With references 0, 1 and 5 in use the
    // result is 6, where the count of arrays would have given 3.
    int highest = -1;
    for (U32 i = 0; i < view.arrayCount(); ++i) {
        if (view.hasArray(i))
            highest = std::max<int>(highest, view.arrayRef(i));
    }
    return static_cast<U16>(highest + 1);
}

// The strip rounding of a mirrored span: to the nearer whole strip, ties down.
U64 stripRound(U64 v, U64 mask, U8 stripeCode) {
    // A code of 64 or more would be an undefined shift, so it leaves only the mask. With code 7
    // the strip is 128: given a mask that clears the low 7 bits, 200 has a remainder of 72 and
    // becomes 256, while 192 has exactly 64 and becomes 128.
    const U64 strip = stripeCode < 64 ? U64{1} << stripeCode : 0;
    if (strip != 0 && v % strip > strip / 2)
        return (v & mask) + strip;
    return v & mask;
}

// A division whose divisor the drive counts make: none when the divisor is
// zero, so that a count the checks let through never traps.
bool divide(U64 value, U64 divisor, U64* out) {
    if (divisor == 0)
        return false;
    *out = value / divisor;
    return true;
}

// The entry counts as filled only if both the device id and the sequence number were read. The
// path for new drives gives up on a failure, whereas the free space path ignores the status and
// leaves the slot empty.
int drivesOf(PhysicalDevice* pd, U16 fwState, DriveEntry* e) {
    int status = pd->getDeviceId(&e->deviceId);
    if (status == 0)
        status = pd->getSeqNum(&e->seqNum);
    e->fwState = fwState;
    e->filled = status == 0;
    return status;
}

// The settings every new logical drive takes from its request.
int fillCommonProperties(UnConfiguredVd& req, KX_LD_CONFIG& ld, U8 targetId, U8 cachePolicy) {
    int status = 0;
    KX_LD_PROPERTIES& p = ld.properties;
    p.ldRef.targetId = targetId;
    p.ldRef.seqNum = 0;
    char* name = nullptr;
    if ((status = req.getName(&name)) != 0)
        return status;
    if (name) {
        // The length stops one short of the field, which leaves room for the terminator. A longer
        // name is cut, not refused.
        const size_t n = strnlen(name, sizeof(p.name) - 1);
        std::memcpy(p.name, name, n);
        p.name[n] = '\0';
    }
    p.defaultCachePolicy = cachePolicy;
    p.currentCachePolicy = cachePolicy;
    p.accessPolicy = KX_LD_ACCESS_RW;
    U8 v = 0;
    if ((status = req.getDcPolicy(&v)) != 0)
        return status;
    p.diskCachePolicy = v;
    if ((status = req.getNonSharedVD(&v)) != 0)
        return status;
    p.exclusiveAccess = v & 1;
    if ((status = req.getEmulationType(&v)) != 0)
        return status;
    // Code 2 sets the force flag and leaves emulationType at the record's zero. Any other code
    // leaves both fields as they are.
    if (v == 0)
        p.emulationType = KX_LD_EMULATION_DEFAULT;
    else if (v == 1)
        p.emulationType = KX_LD_EMULATION_DISABLE;
    else if (v == 2)
        p.forceEmulation = 1;
    U8 cbSize = 0, cbMode = 0;
    if ((status = req.getCachebypassType(&cbSize, &cbMode)) != 0)
        return status;
    // Only the low three bits are kept, so a value of 9 would be stored as 1.
    p.cacheBypassIOSize = cbSize & 7;
    p.cacheBypassMode = cbMode & 7;
    if ((status = req.getEncryptionType(&v)) != 0)
        return status;
    ld.params.encryptionType = v;
    if ((status = req.getSSCD(&v)) != 0)
        return status;
    ld.params.isSSCD = v;
    ld.params.state = KX_LD_STATE_OPTIMAL;
    ld.params.initState = 0;
    return 0;
}

// Kept apart from fillCommonProperties because the path for new drives skips these settings for an
// SSCD request, while the free space path applies them every time.
int fillPowerPiUnmap(UnConfiguredVd& req, KX_LD_CONFIG& ld) {
    U8 v = 0;
    int status = req.getPowerSavingPolicy(&v);
    if (status != 0)
        return status;
    ld.properties.defaultPSPolicy = v;
    if ((status = req.getPIInFreshVd(&v)) != 0)
        return status;
    ld.params.piType = v;
    if ((status = req.getUnmap(&v)) != 0)
        return status;
    ld.properties.scsiUnmapEnabled = v & 1;
    return 0;
}

// Dedicated spares serve every array of the new record.
int fillSpares(UnConfiguredVd& req, const Record& rec) {
    // Must run after the arrays are in the record, since the references are read back from there.
    // The count here has to agree with the one newRecord sized the spare section for.
    const U8 count = req.getSpareCount();
    if (count == 0)
        return 0;
    PdList* spares = nullptr;
    if (req.getSpareList(&spares) != 0 || !spares)
        return -1;
    KX_CONFIG_DATA* h = rec.head();
    for (U8 j = 0; j < count; ++j) {
        // A list shorter than the announced count fails the request, so that no zeroed spare entry
        // is sent.
        PhysicalDevice* pd = j < spares->getCount() ? spares->get(j) : nullptr;
        if (!pd)
            return -1;
        KX_SPARE* s = kxConfigSpare(h, j);
        pd->getDeviceId(&s->ref.deviceId);
        pd->getSeqNum(&s->ref.seqNum);
        s->spareType.isDedicated = 1;
        s->spareType.isRevertible = 1;
        s->spareType.isEnclAffinity = 0;
        // The reference table is filled up to 16 entries. Both callers allow at most 8 arrays, so
        // every array of the record gets its reference.
        const U32 refs = std::min<U32>(h->arrayCount, 16);
        s->arrayCount = static_cast<U8>(refs);
        for (U32 k = 0; k < refs; ++k)
            s->arrayRef[k] = arrayRefAt(rec, k);
    }
    return 0;
}

// The firmware's primary level of a requested one; -1 for a level without a
// rule. A mirror of more than two drives is RAID 1E, and so is one the
// controller spreads over uneven spans (`enhancedMirror`), whose spans then
// share no drive count.
int primaryLevel(U8 level, bool enhancedMirror, bool allow1E, bool uneven, U64* drivesPerSpan,
                 U8* prl) {
    // drivesPerSpan is read and may be changed. A plain mirror of 2 drives per span gives level 1,
    // one of 4 gives 17. With enhancedMirror and uneven spans the count becomes 0, so the block
    // calculation has to divide by the total number of drives instead.
    switch (level) {
        case RAID_0:
        case RAID_00:
            *prl = 0;
            return 0;
        case RAID_1:
        case RAID_10:
            if (enhancedMirror) {
                *prl = kRaid1E;
                if (uneven)
                    *drivesPerSpan = 0;
            } else {
                *prl = *drivesPerSpan > 2 ? kRaid1E : 1;
            }
            return 0;
        case RAID_5:
        case RAID_50:
            *prl = 5;
            return 0;
        case RAID_6:
        case RAID_60:
            *prl = 6;
            return 0;
        case kRaid1E:
            if (!allow1E)
                return -1;
            *prl = kRaid1E;
            return 0;
    }
    return -1;
}

// The logical drives that follow the first of the record: each takes the
// settings of the one before it, its own target id and name, and starts
// where the one before ends on every span, ending by `spanEnd`. A size of 0
// is the space the ones before it leave of `available`. 0, or the status.
template <typename Allocate, typename Blocks>
int layFollowingLds(const Record& rec, const std::vector<UnConfiguredVd::FollowingVd>& following,
                    U32 spans, U64 firstSize, U64 available, U64 spanEnd, Allocate allocate,
                    Blocks blocksOf, std::vector<U8>& ids) {
    // With a first size of 100, 300 available and following sizes of 50 and 0, the second drive
    // gets 50 and the third the remaining 150. One more drive after that would be left with 0 and
    // end in OXU_STAT_DRIVE_TOO_SMALL.
    U64 used = firstSize;
    for (size_t j = 0; j < following.size(); ++j) {
        const UnConfiguredVd::FollowingVd& next = following[j];
        const KX_LD_CONFIG& before = *kxConfigLd(rec.head(), static_cast<U32>(j));
        KX_LD_CONFIG& made = *kxConfigLd(rec.head(), static_cast<U32>(j + 1));
        // The whole entry is copied, which carries over the policies, level, strip size and array
        // references. What has to differ is then overwritten.
        made = before;
        U8 targetId = 0;
        const int allocated = allocate(&targetId);
        if (allocated != 0)
            return allocated;
        ids.push_back(targetId);
        made.properties.ldRef.targetId = targetId;
        // The copied name is cleared completely, as a shorter new name would otherwise keep the
        // tail of the old one.
        std::memset(made.properties.name, 0, sizeof(made.properties.name));
        const size_t length = std::min(next.name.size(), sizeof(made.properties.name) - 1);
        std::memcpy(made.properties.name, next.name.data(), length);
        const U64 vdSize = next.size != 0 ? next.size : (available > used ? available - used : 0);
        if (vdSize == 0 || used + vdSize > available)
            return OXU_STAT_DRIVE_TOO_SMALL;
        used += vdSize;
        for (U32 k = 0; k < spans; ++k) {
            U64 blocks = 0;
            if (!blocksOf(vdSize, k, &blocks))
                return -1;
            // The start is per drive of the span: the previous start plus the previous length. A
            // first drive at block 0 with 400 blocks puts the next one at 400.
            made.span[k].startBlock = before.span[k].startBlock + before.span[k].numBlocks;
            made.span[k].numBlocks = blocks;
            // This bound matters for free space, where the drives must stay inside the chosen
            // segment. The path for new drives passes the largest U64 and relies on the size check
            // above.
            if (made.span[k].startBlock + blocks > spanEnd)
                return OXU_STAT_DRIVE_TOO_SMALL;
        }
    }
    return 0;
}

}  // namespace

// Target id source for the drives after the first. Each id is noted in builtTargetIds_, from where
// commitRequest moves it to the handed out ids once the firmware has accepted the record.
int RmDataOxu::allocateRecordTargetId(U8* targetId) {
    bool atLimit = false;
    if (allocateTargetId(targetId, &atLimit) != 0)
        return atLimit ? OXU_STAT_LD_MAX_CONFIGURED : -1;
    builtTargetIds_.push_back(*targetId);
    return 0;
}

// Translates the request's read, write, I/O and battery choices into the firmware's policy bits.
// The result also depends on whether the controller has cache memory, and the output is written
// only on success.
int RmDataOxu::getCachePolicy(UnConfiguredVd& unCfgdVd, U8* cachePolicy) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getCachePolicy");
    if (!cachePolicy)
        return -1;
    // What was read is kept: the adds of one command ask it once. A read
    // that fails is the add's failure, never a controller without cache
    // memory whose virtual drive would be made write through.
    if (cacheMemory_ < 0) {
        // cacheMemory_ has three states: negative means not read yet, 0 no memory, 1 memory. It is
        // set only after a successful read, so a failed one is tried again by the next call.
        KX_CTRL_INFO info;
        const int read = readCtrlInfo(&info);
        if (read != 0) {
            DEBUG_LOG(INFO, "Exiting RmDataOxu::getCachePolicy retCode=%d", read);
            return read;
        }
        cacheMemory_ = info.hwPresent.memory != 0 ? 1 : 0;
    }
    const bool memory = cacheMemory_ == 1;
    U8 rd = 0, wr = 0, io = 0, badBbu = 0;
    int status = unCfgdVd.getRdPolicy(&rd);
    if (status == 0)
        status = unCfgdVd.getWrPolicy(&wr);
    if (status == 0)
        status = unCfgdVd.getCachePolicy(&io);
    if (status == 0)
        status = unCfgdVd.getWriteCacheBadBBU(&badBbu);
    if (status != 0)
        return status;
    U8 bits = 0;
    if (rd == RD_POLICY_RA)
        bits = (bits | KX_LD_CACHE_READ_AHEAD) & ~KX_LD_CACHE_READ_ADAPTIVE;
    else if (rd == RD_POLICY_RAA)
        bits |= KX_LD_CACHE_READ_AHEAD | KX_LD_CACHE_READ_ADAPTIVE;
    else if (rd == RD_POLICY_RAN)
        bits &= ~(KX_LD_CACHE_READ_AHEAD | KX_LD_CACHE_READ_ADAPTIVE);
    // Plain write back is granted only with cache memory and otherwise ends up as write through.
    // The forced variant sets its two bits without looking at the memory.
    if (wr == WR_POLICY_WB)
        bits = memory ? (bits | KX_LD_CACHE_WRITE_BACK) : (bits & ~KX_LD_CACHE_WRITE_BACK);
    else if (wr == WR_POLICY_WT)
        bits &= ~KX_LD_CACHE_WRITE_BACK;
    else if (wr == WR_POLICY_FORCEDWB)
        bits |= KX_LD_CACHE_WRITE_BACK | KX_LD_CACHE_WRITE_CACHE_BAD_BBU;
    const U8 ioBits = KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE;
    if (io == IO_POLICY_CIO)
        bits = memory ? (bits | ioBits) : (bits & ~ioBits);
    else if (io == IO_POLICY_DIO)
        bits &= ~ioBits;
    if (memory) {
        // A "no" to caching with a bad battery does not override forced write back, which keeps
        // the bit. Plain write back with "no" loses it. Without memory the request's battery
        // choice is not applied at all.
        if (badBbu == WC_BADBBU_NO)
            bits = wr == WR_POLICY_FORCEDWB ? (bits | KX_LD_CACHE_WRITE_CACHE_BAD_BBU)
                                            : (bits & ~KX_LD_CACHE_WRITE_CACHE_BAD_BBU);
        else if (badBbu == WC_BADBBU_YES)
            bits |= KX_LD_CACHE_WRITE_CACHE_BAD_BBU;
    }
    *cachePolicy = bits;
    DEBUG_LOG(EVERYTHING, "RmDataOxu::getCachePolicy memory=%d policy=0x%02X", memory, bits);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getCachePolicy retCode=0");
    return 0;
}

// Builds a record of new arrays, one per drive list, with the first virtual drive over all of them
// and any following ones behind it. The sequence matters: the limits are checked before the
// allocation, arrays are written before spares, and the first drive is complete before the
// following ones copy it.
int RmDataOxu::fillWrCfgStructForFreshPds(UnCfgdVdOnFreshPd& req, std::unique_ptr<U8[]>& record) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::fillWrCfgStructForFreshPds");
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!rm || rm->cfgAdapter(&adapter) != 0 || !adapter || !oxuDataPtr_)
        return -1;
    bool srl03 = false, slicingSpanned = false, enhanced1E = false;
    int status = adapter->isSRL03Supported(&srl03);
    if (status != 0)
        return status;
    const bool flashLine = adapter->isCtrlGavroQuintora();
    KX_CONFIG_DATA fw;
    if ((status = cfgHeaderOf(oxuDataPtr_, &fw)) != 0)
        return status;
    if ((status = adapter->isSlicingSupportedWithSpanning(&slicingSpanned)) != 0)
        return status;
    if (srl03 && slicingSpanned)
        return -1;

    PdListList* lists = *req.getPdListList();
    const U32 n = lists ? lists->getCount() : 0;
    // The record holds 8 spans of 32 drives each; more would be cut silently.
    if (n == 0 || n > kMaxSpans)
        return -1;
    for (U32 k = 0; k < n; ++k) {
        PdList* list = lists->get(static_cast<U16>(k));
        if (!list || list->getCount() == 0 || list->getCount() > kMaxArrayDrives)
            return -1;
    }
    const U8 spares = req.getSpareCount();
    U8 level = 0;
    if ((status = req.getRaidLevel(&level)) != 0)
        return status;
    const std::vector<UnConfiguredVd::FollowingVd>& following = req.followingVds();
    Record rec;
    if ((status = newRecord(fw, n, spares, isExtendedArrays(), record, &rec,
                            static_cast<U32>(1 + following.size()))) != 0)
        return status;

    KX_CONFIG_DATA* current = nullptr;
    if ((status = oxuDataPtr_->getKxCfgData(&current, false)) != 0)
        return status;
    // Takes the higher of two bases, because arrays added earlier through this object may not be
    // in the configuration read here. If that one ends at reference 2 but earlier adds used 3 and
    // 4, the base is 5, and two new arrays become 5 and 6.
    const U16 base = std::max(nextArrayRef(CfgView(current, rec.extended)), nextOwnArrayRef_);
    // The end is only a proposal at this point. commitRequest adopts it after the firmware has
    // taken the record.
    builtArrayRefEnd_ = static_cast<U16>(base + n);

    U16 blockSize = 0;
    std::vector<U64> spanMin(n, 0);
    // Starts at the largest value so that the first span's minimum replaces it.
    U64 allMin = ~U64{0};
    U32 total = 0;
    for (U32 k = 0; k < n; ++k) {
        PdList* list = lists->get(static_cast<U16>(k));
        // One drive that reports its block size is enough for a span, so the search stops there.
        // The value is needed for the size mask further down.
        for (U16 i = 0; i < list->getCount(); ++i) {
            U16 bs = 0;
            if (list->get(i) && list->get(i)->getBlockSize(&bs) == 0) {
                blockSize = bs;
                break;
            }
        }
        if ((status = req.getMinPdSzIntheLst(list, &spanMin[k])) != 0)
            return status;
        allMin = std::min(allMin, spanMin[k]);
        total += list->getCount();
    }
    const bool uneven = n > 1 && lists->get(1)->getCount() != lists->get(0)->getCount();
    U64 mask = 0, size = 0, available = 0;
    U8 sscd = 0;
    req.getPdBlkSzMask(&mask, blockSize);
    if ((status = req.getSSCD(&sscd)) != 0 || (status = req.getSize(&size)) != 0 ||
        (status = req.getAvailableVdSize(&available)) != 0)
        return status;

    for (U32 k = 0; k < n; ++k) {
        PdList* list = lists->get(static_cast<U16>(k));
        std::vector<DriveEntry> drives(list->getCount());
        for (U16 i = 0; i < list->getCount(); ++i) {
            if (!list->get(i))
                return -1;
            if ((status = drivesOf(list->get(i), KX_PD_STATE_ONLINE, &drives[i])) != 0)
                return status;
        }
        // With srl03 each array gets the smallest drive size of its own span, otherwise the
        // smallest over all spans. For minimums of 1000 and 800 that is 1000 and 800 in the first
        // case and 800 twice in the second, each before masking.
        putArray(rec, k, static_cast<U16>(base + k), mask & (srl03 ? spanMin[k] : allMin), drives);
    }

    U8 targetId = 0;
    bool atLimit = false;
    if (allocateTargetId(&targetId, &atLimit) != 0)
        return -1;
    builtTargetIds_.push_back(targetId);
    // The request receives a plain pointer, while newVdIds_ owns the object and keeps it alive
    // after this call returns.
    newVdIds_.emplace_back(new VdIdOxu(targetId, targetId, kNewSeqNum));
    req.setVdId(newVdIds_.back().get());

    U8 cache = 0;
    if ((status = getCachePolicy(req, &cache)) != 0)
        return status;
    KX_LD_CONFIG& ld = *rec.ld();
    if ((status = fillCommonProperties(req, ld, targetId, cache)) != 0)
        return status;
    U8 v = 0;
    if ((status = req.getEPD(&v)) != 0)
        return status;
    ld.params.characteristics.isEPD = v & 1;
    U64 drivesPerSpan = lists->get(0)->getCount();

    if (level == RAID_1 || level == RAID_10) {
        if ((status = adapter->isEnhancedRaid1Esupported(&enhanced1E)) != 0)
            return status;
    }
    // The enhanced form is chosen here only for RAID_1 with more than two drives in total. RAID_10
    // follows the ordinary rule by drives per span.
    if (primaryLevel(level, enhanced1E && level == RAID_1 && total > 2, true, uneven,
                     &drivesPerSpan, &ld.params.PRL) != 0)
        return -1;
    ld.params.numDrives = static_cast<U8>(drivesPerSpan);
    U8 sscdEc = 0;
    if ((status = req.getSSCDEC(&sscdEc)) != 0)
        return status;
    if (ld.params.PRL == 5 || ld.params.PRL == 6)
        ld.params.RLQ = 3;
    else if (ld.params.PRL == kRaid1E && flashLine && sscdEc == 2)
        ld.params.RLQ = 1;
    ld.params.spanDepth = static_cast<U8>(n);
    if (!sscd && (status = fillPowerPiUnmap(req, ld)) != 0)
        return status;
    const bool spanned =
        level == RAID_10 || level == RAID_50 || level == RAID_60 || level == RAID_00;
    // Set to 3 only for RAID_10, RAID_50 and RAID_60, and only with srl03. RAID_00 is spanned as
    // well but stays at 0.
    ld.params.SRL = spanned && srl03 && level != RAID_00 ? 3 : 0;
    U8 strip = 0;
    if ((status = req.getStrpSz(&strip)) != 0)
        return status;
    ld.params.stripeSize = strip;

    const U64 nd = drivesPerSpan;
    // The blocks of span k a virtual drive of `size` takes on each drive.
    auto spanBlocks = [&](U64 vdSize, U32 k, U64* out) {
        // A spanned drive smaller than the available space is shared out evenly over the spans.
        // One that takes all the space uses W, the full usable size per drive, so no division
        // remainder is lost. For RAID_50 with two spans of 4 drives, a sliced size of 600 gives P
        // = 300 and 300 / 3 = 100 blocks per drive.
        const bool sliced = vdSize < available;
        const U64 P = sliced && spanned ? vdSize / n : 0;
        const U64 W = mask & (srl03 ? spanMin[k] : allMin);
        U64 blocks = 0;
        bool ok = true;
        switch (level) {
            case RAID_0:
            case kRaid1E:
                ok = divide(vdSize, nd, &blocks);
                break;
            case RAID_00:
                ok = sliced ? divide(P, nd, &blocks) : (blocks = W, true);
                break;
            case RAID_1:
                // Every block is stored twice, hence the factor 2: 300 blocks on one span of 3
                // drives take 200 on each. Over several spans the division is by all drives
                // together, as drivesPerSpan may be 0 there, and the result is rounded to strips.
                if (n == 1) {
                    ok = divide(2 * vdSize, nd, &blocks);
                } else {
                    ok = divide(2 * vdSize, total, &blocks);
                    blocks = stripRound(blocks, mask, strip);
                }
                break;
            case RAID_10:
                ok = sliced ? divide(2 * P, nd, &blocks) : (blocks = W, true);
                break;
            case RAID_5:
                // The test comes before the subtraction because nd is unsigned: 0 - 1 would wrap
                // to a huge divisor that divide() accepts.
                ok = nd > 1 && divide(vdSize, nd - 1, &blocks);
                break;
            case RAID_50:
                ok = sliced ? nd > 1 && divide(P, nd - 1, &blocks) : (blocks = W, true);
                break;
            case RAID_6:
                ok = nd > 2 && divide(vdSize, nd - 2, &blocks);
                break;
            case RAID_60:
                ok = sliced ? nd > 2 && divide(P, nd - 2, &blocks) : (blocks = W, true);
                break;
        }
        *out = blocks;
        return ok;
    };
    for (U32 k = 0; k < n; ++k) {
        U64 blocks = 0;
        if (!spanBlocks(size, k, &blocks))
            return -1;
        // The same base + k as in putArray above, which ties span k to array k. The arrays are
        // new, so the first drive starts at block 0.
        ld.span[k].arrayRef = static_cast<U16>(base + k);
        ld.span[k].startBlock = 0;
        ld.span[k].numBlocks = blocks;
        DEBUG_LOG(EVERYTHING, "RmDataOxu::fillWrCfgStructForFreshPds span %u array %u blocks %llu",
                  k, base + k, static_cast<unsigned long long>(blocks));
    }
    // The virtual drives that follow take the same settings, each its own
    // target id and name, and start where the one before ends on every span.
    std::vector<U8> followingIds;
    if ((status = layFollowingLds(
             rec, following, n, size, available, ~U64{0},
             [&](U8* id) { return allocateRecordTargetId(id); },
             [&](U64 vdSize, U32 k, U64* blocks) { return spanBlocks(vdSize, k, blocks); },
             followingIds)) != 0)
        return status;
    req.setFollowingTargetIds(std::move(followingIds));
    status = fillSpares(req, rec);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::fillWrCfgStructForFreshPds retCode=%d", status);
    return status;
}

// Adds virtual drives to the arrays of an existing disk group. The record repeats those arrays
// under their present references and places the new drives in the segment the request has chosen.
int RmDataOxu::fillWrCfgStructForFreeSpOnPds(UnCfgdVdOnFreeSpOnPd& req,
                                             std::unique_ptr<U8[]>& record) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::fillWrCfgStructForFreeSpOnPds");
    DiskGroup* dg = nullptr;
    int status = req.getDgPtr(&dg);
    if (status != 0)
        return status;
    ArrayList<Array*>* arrays = nullptr;
    if (!dg || (status = dg->getArrayList(&arrays)) != 0 || !arrays)
        return status != 0 ? status : -1;
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!rm || rm->cfgAdapter(&adapter) != 0 || !adapter || !oxuDataPtr_)
        return -1;
    bool enhanced1E = false;
    if ((status = adapter->isEnhancedRaid1Esupported(&enhanced1E)) != 0)
        return status;
    const bool extended = isExtendedArrays();
    KX_CONFIG_DATA fw;
    if ((status = cfgHeaderOf(oxuDataPtr_, &fw)) != 0)
        return status;
    const U32 n = arrays->getCount();
    if (n == 0 || n > kMaxSpans)
        return -1;
    const std::vector<UnConfiguredVd::FollowingVd>& following = req.followingVds();
    Record rec;
    if ((status = newRecord(fw, n, req.getSpareCount(), extended, record, &rec,
                            static_cast<U32>(1 + following.size()))) != 0)
        return status;

    U16 blockSize = 0;
    U32 total = 0;
    std::vector<U32> counts(n, 0);
    for (U32 k = 0; k < n; ++k) {
        Array* array = arrays->get(static_cast<U16>(k));
        if (!array)
            return -1;
        U16 ref = 0;
        if ((status = array->getArrRef(&ref)) != 0)
            return status;
        // Starts as offline so that an array without virtual drives, or one whose state cannot be
        // read, takes the branch that copies the firmware's own entry.
        U8 vdState = KX_LD_STATE_OFFLINE;
        ArrayList<VirtualDisk*>* vds = nullptr;
        if (array->getVdList(&vds) == 0 && vds && vds->getCount() > 0 && vds->get(0))
            vds->get(0)->getState(&vdState);
        if (vdState == KX_LD_STATE_OPTIMAL) {
            PdList* pds = nullptr;
            if ((status = array->getPdList(&pds)) != 0)
                return status;
            if (!pds || pds->getCount() > kMaxArrayDrives)
                return -1;
            U64 arraySize = 0;
            if ((status = array->getSize(&arraySize)) != 0)
                return status;
            std::vector<DriveEntry> drives(pds->getCount());
            for (U16 i = 0; i < pds->getCount(); ++i) {
                PhysicalDevice* pd = pds->get(i);
                U16 bs = 0, fwState = 0;
                if (!pd || pd->getBlockSize(&bs) != 0)
                    continue;
                blockSize = bs;
                // The drives are already in use, so their present state is recorded instead of the
                // fixed online state given to new drives. A drive that cannot be read leaves its
                // slot empty but still counts.
                pd->getFwState(&fwState);
                drivesOf(pd, fwState, &drives[i]);
            }
            putArray(rec, k, ref, arraySize, drives);
            counts[k] = pds->getCount();
        } else {
            // A drive that is not optimal keeps its array as the firmware
            // holds it, missing or rebuilding members included.
            KX_CONFIG_DATA* current = nullptr;
            if ((status = oxuDataPtr_->getKxCfgData(&current, false)) != 0)
                return status;
            const CfgView view(current, extended);
            // findArray returns only entries that lie inside the section, so the source below is
            // not null. Both sides use the same layout flag, which makes it right to copy the
            // entry whole.
            const int at = view.findArray(ref);
            if (at < 0)
                return -1;
            const size_t entry = extended ? sizeof(KX_ARRAY_EXT) : sizeof(KX_ARRAY);
            const void* src = extended ? static_cast<const void*>(view.arrayExt(U32(at)))
                                       : static_cast<const void*>(view.array(U32(at)));
            std::memcpy(rec.bytes + kxConfigArrayOffset(k, extended), src, entry);
            counts[k] = view.numDrives(U32(at));
        }
        total += counts[k];
    }
    const bool uneven = n > 1 && counts[1] != counts[0];
    U64 mask = 0;
    req.getPdBlkSzMask(&mask, blockSize);

    U8 targetId = 0;
    bool atLimit = false;
    if (allocateTargetId(&targetId, &atLimit) != 0)
        return atLimit ? OXU_STAT_LD_MAX_CONFIGURED : -1;
    builtTargetIds_.push_back(targetId);
    newVdIds_.emplace_back(new VdIdOxu(targetId, targetId, kNewSeqNum));
    req.setVdId(newVdIds_.back().get());

    U8 cache = 0;
    if ((status = getCachePolicy(req, &cache)) != 0)
        return status;
    KX_LD_CONFIG& ld = *rec.ld();
    if ((status = fillCommonProperties(req, ld, targetId, cache)) != 0 ||
        (status = fillPowerPiUnmap(req, ld)) != 0)
        return status;
    U8 v = 0;
    if ((status = req.getDisableBGI(&v)) != 0)
        return status;
    ld.properties.noBGI = v;

    PdList* firstPds = nullptr;
    if ((status = arrays->get(0)->getPdList(&firstPds)) != 0)
        return status;
    U64 drivesPerSpan = firstPds ? firstPds->getCount() : 0;
    U8 level = 0;
    if ((status = req.getRaidLevel(&level)) != 0)
        return status;
    // A direct request for RAID 1E is refused on this path. The enhanced mirror, on the other
    // hand, applies here to RAID_10 as well as to RAID_1.
    if (primaryLevel(level, enhanced1E && total > 2, false, uneven, &drivesPerSpan,
                     &ld.params.PRL) != 0)
        return -1;
    ld.params.numDrives = static_cast<U8>(drivesPerSpan);
    ld.params.RLQ = ld.params.PRL == 5 || ld.params.PRL == 6 ? 3 : 0;
    ld.params.spanDepth = static_cast<U8>(n);
    ld.params.SRL = 0;
    U8 strip = 0;
    if ((status = req.getStrpSz(&strip)) != 0)
        return status;
    ld.params.stripeSize = strip;

    ArraySpaceInfo* segment = nullptr;
    if (req.getArrSpaceInfo(&segment) != 0 || !segment)
        return -1;
    U64 size = 0;
    if ((status = req.getSize(&size)) != 0)
        return status;
    const U64 nd = drivesPerSpan;
    // The blocks on each drive of a span that a virtual drive of `vdSize`
    // takes.
    auto spanBlocks = [&](U64 vdSize, U64* blocks) {
        // The size is split over the spans in every case, with no special form for a drive that
        // fills the space. For RAID_50 on two arrays of 3 drives, 400 gives P = 200 and 100 blocks
        // per drive.
        const U64 P = vdSize / n;
        switch (level) {
            case RAID_0:
            case RAID_00:
                return divide(P, nd, blocks);
            case RAID_1:
            case RAID_10:
                // Uneven spans have set nd to 0, so the division is by all drives: 1200 blocks
                // over arrays of 4 and 2 drives give 2400 / 6 = 400 each, before rounding to
                // strips.
                if (enhanced1E && n > 1) {
                    const bool ok = divide(2 * vdSize, total, blocks);
                    *blocks = stripRound(*blocks, mask, strip);
                    return ok;
                }
                return divide(2 * P, nd, blocks);
            case RAID_5:
            case RAID_50:
                return nd > 1 && divide(P, nd - 1, blocks);
            case RAID_6:
            case RAID_60:
                return nd > 2 && divide(P, nd - 2, blocks);
        }
        *blocks = 0;
        return true;
    };
    for (U32 k = 0; k < n; ++k) {
        U16 ref = 0;
        if ((status = arrays->get(static_cast<U16>(k))->getArrRef(&ref)) != 0)
            return status;
        U64 blocks = 0;
        if (!spanBlocks(size, &blocks))
            return -1;
        ld.span[k].arrayRef = ref;
        // The segment has one start block, which applies to every array of the group.
        ld.span[k].startBlock = segment->getStartBlock();
        ld.span[k].numBlocks = blocks;
    }
    // The virtual drives that follow take the same settings, each its own
    // target id and name, and start where the one before ends, inside the
    // chosen segment.
    U64 available = 0;
    // The available size is asked for only if more drives follow, as nothing else here uses it.
    if (!following.empty() && (status = req.getAvailableVdSize(&available)) != 0)
        return status;
    std::vector<U8> followingIds;
    if ((status = layFollowingLds(
             rec, following, n, size, available,
             segment->getStartBlock() + segment->getNumberOfBlocks(),
             [&](U8* id) { return allocateRecordTargetId(id); },
             [&](U64 vdSize, U32, U64* blocks) { return spanBlocks(vdSize, blocks); },
             followingIds)) != 0)
        return status;
    req.setFollowingTargetIds(std::move(followingIds));
    status = fillSpares(req, rec);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::fillWrCfgStructForFreeSpOnPds retCode=%d", status);
    return status;
}

// Any nonzero reuse value becomes a 1 in the mailbox. The length sent is taken from the record's
// header, so that has to be filled in beforehand.
int RmDataOxu::sendCfgAdd(KX_CONFIG_DATA* record, U8 reuseTargetId) {
    DCMD_MBOX mbox = rmdataoxu::mailbox();
    mbox.b[1] = reuseTargetId ? 1 : 0;
    return rmdataoxu::sendDcmd(controllerPtr_, KX_DCMD_CFG_ADD, mbox, record, record->size,
                               record->size);
}

template <typename Request, typename Build>
int RmDataOxu::commitRequest(Request& req, Build build, bool expose) {
    // Common frame of both commits: check the request, build the record, send it, then do the
    // bookkeeping. The unique_ptr holds the buffer until after the send and frees it on every
    // return.
    bool valid = false;
    int status = req.configValidtoCommit(&valid);
    if (status != 0)
        return status;
    if (!valid)
        return -1;
    std::unique_ptr<U8[]> record;
    // Clears what an earlier build may have left behind, so that ids and references of a failed
    // attempt are not booked with this one.
    builtArrayRefEnd_ = 0;
    builtTargetIds_.clear();
    if ((status = build(req, record)) != 0)
        return status;
    U8 reuse = 0;
    req.getReUseTargetId(&reuse);
    status = sendCfgAdd(reinterpret_cast<KX_CONFIG_DATA*>(record.get()), reuse);
    // Ids and references count as used only once the firmware has accepted the add. This happens
    // before the exposure, because the drives exist even if that step fails.
    if (status == 0) {
        handedTargetIds_.insert(handedTargetIds_.end(), builtTargetIds_.begin(),
                                builtTargetIds_.end());
        nextOwnArrayRef_ = std::max(nextOwnArrayRef_, builtArrayRefEnd_);
    }
    // A result of -2 means that the drive was created but could not be exposed to the host, which
    // the caller must not treat as an add that did not happen.
    if (status == 0 && expose && exposeToHost(0, 0) != 0)
        status = -2;
    return status;
}

int RmDataOxu::commitConfig(UnCfgdVdOnFreshPd& vdReq) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::commitConfig (new drives)");
    // An SSD-cache drive is not a drive the host sees.
    U8 sscd = 0;
    vdReq.getSSCD(&sscd);
    const int status = commitRequest(
        vdReq,
        [this](UnCfgdVdOnFreshPd& r, std::unique_ptr<U8[]>& rec) {
            return fillWrCfgStructForFreshPds(r, rec);
        },
        sscd == 0);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::commitConfig retCode=%d", status);
    return status;
}

// Drives made in free space are exposed to the host without a look at the SSCD setting.
int RmDataOxu::commitConfig(UnCfgdVdOnFreeSpOnPd& vdReq) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::commitConfig (free space)");
    const int status = commitRequest(
        vdReq,
        [this](UnCfgdVdOnFreeSpOnPd& r, std::unique_ptr<U8[]>& rec) {
            return fillWrCfgStructForFreeSpOnPds(r, rec);
        },
        true);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::commitConfig retCode=%d", status);
    return status;
}
