// The firmware's judgement of a configuration record it is asked to add: the
// record's sections, its array and drive references (with their sequence
// numbers), the drives' states, the spans against the arrays, the strip size,
// the target ids and the controller's limits. A record that passes joins the
// configuration (new disk groups, their virtual drive, dedicated spares); a
// refused one changes nothing.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimBgOps.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

// Bounds the drive count taken from the record before it is used to step through an array's drive
// entries.
constexpr size_t kMaxDrivesPerArray = 32;
// Bounds spanDepth before it indexes the span entries of a logical drive.
constexpr size_t kMaxSpans = 8;
// The PRL value levelName turns into "1E", whatever the span count.
constexpr U8 kPrl1E = 0x11;
// 1 << 21 is 2,097,152 blocks, and times 512 bytes that is 2^30 bytes.
constexpr int kGbShift = 21;  // GB in 512-byte blocks

// The answer picks the array structure and the stride of its drive entries for the whole record.
// Both bits are needed, and the extended one is read only once the controller says it has extended
// information. A record in the other layout fails the arraySize check in readHeader.
bool extendedLayout(const KX_CTRL_INFO& info) {
    return info.adapterOperations4.ctrlInfoExtSupported &&
           info.adapterOperationExt.adapterOperations5.kxConfigExt2Supported;
}

// An array the record adds. readArrays fills in the reference, size and drives; readSpans moves
// the other three fields forward as logical drives are laid on it. usedBy is an index into plans_
// and 0 is a real index there, so it means something only while used is set.
struct NewArray {
    U16 ref = 0;
    U64 size = 0;
    std::vector<KX_PD_REF> drives;
    bool used = false;
    size_t usedBy = 0;  // the first logical drive on it
    U64 nextBlock = 0;  // where the next logical drive on it starts
};

// The scenario's name of a layout the controller announces, or null.
const char* levelName(const KX_CTRL_INFO& info, U8 prl, U8 rlq, size_t spans) {
    // The result is both the test of support and the name stored in the scenario. Null makes
    // readLds refuse the logical drive with a wrong RAID level.
    const auto& l = info.raidLevels;
    const bool spanned = spans > 1;
    switch (prl) {
        case 0:
            // The spanned flag is a negative one: a clear raidLevel_00_unsupported means that "00"
            // is allowed.
            return !spanned ? (l.raidLevel_0 ? "0" : nullptr)
                            : (!l.raidLevel_00_unsupported ? "00" : nullptr);
        case 1:
            return !spanned ? (l.raidLevel_1 ? "1" : nullptr) : (l.raidLevel_10 ? "10" : nullptr);
        case 5:
            // For the parity levels 5 and 6 a single RLQ value is accepted; another one names no
            // layout here.
            if (rlq != 3)
                return nullptr;
            return !spanned ? (l.raidLevel_5 ? "5" : nullptr) : (l.raidLevel_50 ? "50" : nullptr);
        case 6:
            if (rlq != 3)
                return nullptr;
            return !spanned ? (l.raidLevel_6 ? "6" : nullptr) : (l.raidLevel_60 ? "60" : nullptr);
        case kPrl1E:
            // Neither RLQ nor the number of spans is looked at. The drive counts 1E needs are
            // judged at the end of readSpans.
            return l.raidLevel_1E ? "1E" : nullptr;
    }
    return nullptr;
}

// The scenario's policy names of the cache bits the record carries.
// Bits no name holds as they stand (the bad-BBU bit without write-back) are
// taken by their main bits.
void putPolicies(Json& vd, const KX_LD_PROPERTIES& p) {
    // putCachePolicy gets the first try with the whole byte. If it finds no match, each policy is
    // worked out by itself from its main bits. Write-back is tested before the bad-BBU bit, so a
    // byte with the bad-BBU bit alone becomes "wt" and not "awb".
    const U8 c = p.defaultCachePolicy;
    if (!putCachePolicy(c, vd)) {
        vd["readPolicy"] = c & KX_LD_CACHE_READ_AHEAD ? "ra" : "nora";
        vd["writePolicy"] = !(c & KX_LD_CACHE_WRITE_BACK)         ? "wt"
                            : c & KX_LD_CACHE_WRITE_CACHE_BAD_BBU ? "awb"
                                                                  : "wb";
        vd["ioPolicy"] = c & (KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE)
                             ? "cached"
                             : "direct";
    }
    // A value that is neither enable nor disable is kept as "unchanged" and not refused.
    vd["diskCache"] = p.diskCachePolicy == KX_PD_CACHE_ENABLE    ? "on"
                      : p.diskCachePolicy == KX_PD_CACHE_DISABLE ? "off"
                                                                 : "unchanged";
}

// Judges one add request and is then thrown away. The read steps only fill the members below;
// commit alone edits the scenario document, so a refusal in a read step has nothing to undo. Each
// step leans on what the earlier ones checked, so they can't be reordered: spans are looked up
// among the arrays already read, and commit indexes with values it doesn't check again.
class Judge {
  public:
    // The record and the configuration are copied, so the judgement works on one fixed state even
    // while commit edits the document. The session and the controller's document are held by
    // reference and must outlive the object.
    Judge(Session& s, const Json& ctrl, const U8* data, size_t length, bool reuseTargetId)
        : s_(s),
          ctrl_(ctrl),
          info_(identity(s, ctrl)),
          cfg_(*liveConfig(ctrl)),
          reuse_(reuseTargetId) {
        rec_.assign(data, data + length);
    }

    // The first status that is not kOk ends the run and becomes the answer, so the order of the
    // steps also decides which error a record with several mistakes gets.
    U32 run() {
        U32 st = readHeader();
        if (st == status::kOk)
            st = readArrays();
        if (st == status::kOk)
            st = readLds();
        if (st == status::kOk)
            st = readSpares();
        if (st == status::kOk)
            st = commit();
        return st;
    }

  private:
    template <typename T>
    T at(size_t offset) const {
        // Copied out bytewise because a structure inside the record need not be aligned for T. The
        // offset must lie within the record; readHeader ties its length to the header's counts
        // before the first call.
        T v;
        std::memcpy(&v, rec_.data() + offset, sizeof(T));
        return v;
    }

    U32 readHeader() {
        // Must come before the copy into head_, which reads a full header.
        if (rec_.size() < KX_CONFIG_HEADER_SIZE)
            return status::kFwInvalidParameter;
        std::memcpy(&head_, rec_.data(), KX_CONFIG_HEADER_SIZE);
        extended_ = extendedLayout(info_);
        const U16 arraySize = extended_ ? sizeof(KX_ARRAY_EXT) : sizeof(KX_ARRAY);
        // Three lengths have to agree: the one the header states, the one its counts add up to,
        // and the bytes received. The element sizes must match too, since later offsets are worked
        // out from these fields.
        if (head_.size != rec_.size() || kxConfigDataSize(head_) != head_.size ||
            head_.arraySize != arraySize || head_.logDrvSize != sizeof(KX_LD_CONFIG) ||
            head_.sparesSize != sizeof(KX_SPARE))
            return status::kFwInvalidParameter;
        // A record with neither arrays nor logical drives gets past this check, which lets one
        // that carries only spares through.
        if (head_.logDrvCount == 0 && head_.arrayCount != 0)
            return status::kFwInvalidParameter;  // an array no drive uses
        // Zero means no limit. With a limit of 64 and 62 drives present, a record of 2 fits and
        // one of 3 is refused.
        const U32 maxLds = cfg_.maxLds;
        if (maxLds != 0 && cfg_.virtualDrives.size() + head_.logDrvCount > maxLds)
            return OXU_STAT_LD_MAX_CONFIGURED;
        const U32 maxArrays = info_.maxArrays;
        if (maxArrays != 0 && cfg_.arrays.size() + head_.arrayCount > maxArrays)
            return OXU_STAT_ARRAY_INDEX_INVALID;
        return status::kOk;
    }

    // A drive the record names: there, of that sequence number, free.
    U32 claimDrive(const KX_PD_REF& ref, const CfgDrive** out) {
        // Shared by array members and spares. The claim is made last, once the drive has passed
        // the other checks, and claimed_ spans the whole record: a drive named twice, or as both a
        // member and a spare, is a conflict. The pointer handed out points into cfg_, which this
        // class does not change after construction.
        const CfgDrive* d = cfg_.drive(ref.deviceId);
        if (!d)
            return OXU_STAT_DEVICE_NOT_FOUND;
        if (d->seqNum != ref.seqNum)
            return OXU_STAT_INVALID_SEQUENCE_NUMBER;
        if (d->fwState != KX_PD_STATE_UNCONFIGURED_GOOD || d->diskGroup != kNone ||
            d->spare != kNone)
            return OXU_STAT_WRONG_STATE;
        if (!claimed_.insert(ref.deviceId).second)
            return OXU_STAT_CONFIG_RESOURCE_CONFLICT;
        *out = d;
        return status::kOk;
    }

    // Unlike existingArray, this also counts arrays marked missing. A record that names such a
    // reference is therefore sent to sameAsExisting and refused there, and does not create a
    // second array of the same reference.
    bool refInUse(U16 ref) const {
        for (const CfgArray& a : cfg_.arrays) {
            if (a.ref == ref)
                return true;
        }
        return false;
    }

    U32 readArrays() {
        // Catches a reference listed twice within the record, whether the array is new or
        // restated.
        std::set<U16> refs;
        for (U32 i = 0; i < head_.arrayCount; ++i) {
            const size_t base = kxConfigArrayOffset(i, extended_);
            NewArray a;
            size_t drives = 0;
            size_t entry = 0;
            // The two layouts differ here in the structure read and in the stride of the drive
            // entries, 16 bytes against 8. Entry 2 thus starts 32 bytes after the first in the
            // extended layout and 16 bytes after it in the plain one.
            if (extended_) {
                const KX_ARRAY_EXT r = at<KX_ARRAY_EXT>(base);
                a.ref = r.arrayRef, a.size = r.size, drives = r.numDrives, entry = 16;
            } else {
                const KX_ARRAY r = at<KX_ARRAY>(base);
                a.ref = r.arrayRef, a.size = r.size, drives = r.numDrives, entry = 8;
            }
            // Checked before the drive loop, which would otherwise step through entries by an
            // unbounded count.
            if (drives == 0 || drives > kMaxDrivesPerArray || a.size == 0)
                return status::kFwInvalidParameter;
            if (!refs.insert(a.ref).second)
                return OXU_STAT_ARRAY_INDEX_INVALID;
            // A record for free space restates the group's arrays as they are.
            if (refInUse(a.ref)) {
                // A restated array is compared and then skipped. It never enters arrays_, so spans
                // on it are found through existingArray and its drives are not claimed.
                const U32 st = sameAsExisting(a.ref, base, drives, entry);
                if (st != status::kOk)
                    return st;
                continue;
            }
            U16 blockSize = 0;
            for (size_t k = 0; k < drives; ++k) {
                // The same starting offset serves both layouts; only the stride in entry changes.
                const size_t pd = base + offsetof(KX_ARRAY, pd) + k * entry;
                const KX_PD_REF ref = at<KX_PD_REF>(pd);
                // The state follows the four-byte drive reference. It is the state the drive is to
                // have, so it must say online, while claimDrive demands that the drive itself is
                // still unconfigured good.
                const U16 fwState = at<U16>(pd + 4);
                const CfgDrive* d = nullptr;
                const U32 st = claimDrive(ref, &d);
                if (st != status::kOk)
                    return st;
                if (fwState != KX_PD_STATE_ONLINE)
                    return status::kFwInvalidParameter;
                // Zero stands for "no drive seen yet". The first drive sets the block size and the
                // others must share it.
                if (blockSize != 0 && d->blockSize != blockSize)
                    return OXU_STAT_PD_TYPE_WRONG;
                blockSize = d->blockSize;
                // The size is what the array takes of each drive, so the smallest member decides.
                // A size of 1000 blocks on drives of 1200 and 900 is refused at the second.
                if (a.size > d->coercedBlocks)
                    return OXU_STAT_DRIVE_TOO_SMALL;
                a.drives.push_back(ref);
            }
            // The position in arrays_ is the index that plans keep in newArrays, so entries must
            // not be moved or removed later.
            arrays_.push_back(a);
        }
        return status::kOk;
    }

    // Members are compared by position, so the same drives in another order are refused. Sequence
    // numbers must be current as well, which turns down a record built from an outdated view of
    // the drives.
    U32 sameAsExisting(U16 ref, size_t base, size_t drives, size_t entry) const {
        const int pos = existingArray(ref);
        if (pos == kNone)
            return OXU_STAT_ARRAY_INDEX_INVALID;
        const CfgArray& have = cfg_.arrays[size_t(pos)];
        if (drives != have.members.size())
            return OXU_STAT_ARRAY_INDEX_INVALID;
        for (size_t k = 0; k < drives; ++k) {
            const KX_PD_REF r = at<KX_PD_REF>(base + offsetof(KX_ARRAY, pd) + k * entry);
            const int m = have.members[k];
            if (m == kNone)
                continue;  // a missing member is restated as the firmware keeps it
            const CfgDrive& d = cfg_.drives[size_t(m)];
            if (r.deviceId != d.deviceId)
                return OXU_STAT_ARRAY_INDEX_INVALID;
            if (r.seqNum != d.seqNum)
                return OXU_STAT_INVALID_SEQUENCE_NUMBER;
        }
        return status::kOk;
    }

    // Where a span's array lives: one of the record's, or an existing one.
    int newArray(U16 ref) const {
        for (size_t i = 0; i < arrays_.size(); ++i) {
            if (arrays_[i].ref == ref)
                return static_cast<int>(i);
        }
        return kNone;
    }

    int existingArray(U16 ref) const {
        for (size_t i = 0; i < cfg_.arrays.size(); ++i) {
            // A missing array can't take a new span or a dedicated spare, so it is treated as not
            // there.
            if (cfg_.arrays[i].ref == ref && !cfg_.arrays[i].missing)
                return static_cast<int>(i);
        }
        return kNone;
    }

    // Builds one plan per logical drive, in record order. Later drives are judged against the
    // earlier ones through plans_, the used marks in arrays_ and groupNext_.
    U32 readLds() {
        std::set<U16> targets;
        const U64 stripMin = info_.stripeSizeOptions.min, stripMax = info_.stripeSizeOptions.max;
        for (U32 i = 0; i < head_.logDrvCount; ++i) {
            const KX_LD_CONFIG ld = at<KX_LD_CONFIG>(kxConfigLdOffset(head_, i));
            const KX_LD_PARAMETERS& p = ld.params;
            const U8 target = ld.properties.ldRef.targetId;
            if (cfg_.maxLds != 0 && target >= cfg_.maxLds)
                return status::kFwInvalidParameter;
            const bool held = std::find(cfg_.heldTargetIds.begin(), cfg_.heldTargetIds.end(),
                                        target) != cfg_.heldTargetIds.end();
            // An id conflicts if a present drive has it, if it is held and the request does not
            // allow reuse, or if an earlier logical drive of this record took it. The reuse flag
            // lifts only the second case.
            if (cfg_.virtualDrive(target) || (held && !reuse_) || !targets.insert(target).second)
                return OXU_STAT_CONFIG_RESOURCE_CONFLICT;
            // Has to come before levelName and readSpans, as the latter indexes span entries up to
            // this depth.
            if (p.spanDepth == 0 || p.spanDepth > kMaxSpans)
                return status::kFwInvalidParameter;
            // If both limits are zero the controller announces no range and no strip size is
            // refused here.
            if ((stripMin != 0 || stripMax != 0) &&
                (p.stripeSize < stripMin || p.stripeSize > stripMax))
                return status::kFwInvalidParameter;
            const char* raid = levelName(info_, p.PRL, p.RLQ, p.spanDepth);
            // SRL 0 is accepted with each level; 3 needs the controller's SRL_03 flag and other
            // values are refused.
            if (!raid || (p.SRL != 0 && !(p.SRL == 3 && info_.raidLevels.SRL_03)))
                return OXU_STAT_LD_WRONG_RAID_LEVEL;
            Planned plan;
            plan.ld = ld;
            plan.raid = raid;
            // The spans go first, because the cache checks read the arrays, disk group and sharing
            // that readSpans stores in the plan.
            U32 st = readSpans(plan);
            if (st == status::kOk && p.SSCDType != 0)
                st = judgeCacheDrive(plan);
            if (st != status::kOk)
                return st;
            // Added only after all checks. Until then plans_.size() is the index this drive is
            // going to have, which readSpans uses as its identity, and the cache count does not
            // yet include it.
            plans_.push_back(plan);
        }
        // An array without a logical drive would join no disk group in commit, leaving its drives
        // claimed for nothing.
        for (const NewArray& a : arrays_) {
            if (!a.used)
                return status::kFwInvalidParameter;
        }
        return status::kOk;
    }

    // Exactly one of three cases holds: diskGroup set means free space of an existing group,
    // sharedWith set means the arrays of an earlier plan, and neither means a new disk group. The
    // logical drive is a copy whose span lengths readSpans rounds down to whole strips. commit
    // fills in group.
    struct Planned {
        KX_LD_CONFIG ld;
        std::string raid;
        std::vector<int> newArrays;  // the record's arrays in span order
        int diskGroup = kNone;       // an existing disk group's free space
        int sharedWith = kNone;      // an earlier logical drive of the record on its arrays
        size_t group = 0;            // the disk group it joined
    };

    // An SSD-cache drive: a controller with an SSD cache, a simple cache (the
    // elastic kind is not modelled), a level the cache takes, new drives of
    // its own that are all SSDs, and room among the cache drives it allows.
    U32 judgeCacheDrive(const Planned& plan) const {
        const KX_LD_PARAMETERS& p = plan.ld.params;
        if (info_.maxConfigurableSSCSize == 0 || p.SSCDType != KX_LD_SSCD_TYPE_SIMPLE ||
            plan.diskGroup != kNone || plan.sharedWith != kNone)
            return status::kFwInvalidParameter;
        // As in levelName, the RAID 0 flag is negative and the other two are positive. Spanned
        // levels don't match and are refused.
        const auto& l = info_.raidLevels;
        const bool level = (plan.raid == "0" && !l.SSCraidLevel_0_unsupported) ||
                           (plan.raid == "1" && l.SSCraidLevel_1) ||
                           (plan.raid == "5" && l.SSCraidLevel_5);
        if (!level)
            return OXU_STAT_LD_WRONG_RAID_LEVEL;
        for (int a : plan.newArrays) {
            for (const KX_PD_REF& r : arrays_[size_t(a)].drives) {
                const CfgDrive* d = cfg_.drive(r.deviceId);
                if (!d || !d->ssd)
                    return OXU_STAT_PD_TYPE_WRONG;
            }
        }
        // Counts the cache drives already present and those planned earlier in the record, but not
        // this one. With a maximum of 2, one present and one planned leave no room. The total size
        // is checked in commit, where the block counts are known.
        size_t caches = 0;
        for (const CfgVirtualDrive& v : cfg_.virtualDrives)
            caches += v.sscdType != 0;
        for (const Planned& earlier : plans_)
            caches += earlier.ld.params.SSCDType != 0;
        if (info_.maxSSCDs != 0 && caches >= info_.maxSSCDs)
            return OXU_STAT_LD_MAX_CONFIGURED;
        return status::kOk;
    }

    U32 readSpans(Planned& plan) {
        const KX_LD_PARAMETERS& p = plan.ld.params;
        // The strip in blocks, as a power of two: a stripeSize of 7 gives 128. The exponent is
        // capped at 32 so that the shift stays within 64 bits.
        const U64 strip = 1ULL << std::min<U8>(p.stripeSize, 32);
        std::vector<size_t> counts;
        U64 groupEnd = 0;
        for (U8 k = 0; k < p.spanDepth; ++k) {
            const KX_SPAN span = plan.ld.span[k];
            if (span.numBlocks == 0)
                return status::kFwInvalidParameter;
            const int fresh = newArray(span.arrayRef);
            const int old = existingArray(span.arrayRef);
            if (fresh != kNone) {
                NewArray& a = arrays_[size_t(fresh)];
                // A logical drive lies either on arrays of the record or on an existing disk
                // group; the mirror of this test is in the other branch.
                if (plan.diskGroup != kNone)
                    return OXU_STAT_ARRAY_INDEX_INVALID;
                // Later logical drives of the record follow on the same arrays.
                if (a.used) {
                    // The first condition means an earlier span of this same drive already took
                    // the array. The second means its spans follow different earlier drives.
                    if (a.usedBy == plans_.size() ||
                        (plan.sharedWith != kNone && size_t(plan.sharedWith) != a.usedBy))
                        return OXU_STAT_ARRAY_INDEX_INVALID;
                    // usedBy is not changed by later drives, so this names the first logical drive
                    // on the array even for a third or fourth one.
                    plan.sharedWith = static_cast<int>(a.usedBy);
                } else if (plan.sharedWith != kNone) {
                    return OXU_STAT_ARRAY_INDEX_INVALID;
                }
                // No gaps and no overlaps: a drive starts exactly where the previous one on the
                // array ended.
                if (span.startBlock != a.nextBlock)
                    return OXU_STAT_CONFIG_RESOURCE_CONFLICT;
                // nextBlock never passes the array's size, as it grows by at most what this test
                // allowed, so the subtraction can't wrap.
                if (span.numBlocks > a.size - a.nextBlock)
                    return OXU_STAT_DRIVE_TOO_SMALL;
                if (!a.used)
                    a.usedBy = plans_.size();
                a.used = true;
                // Advances by whole strips only. With a strip of 128, a request for 1000 blocks
                // takes 7 strips, or 896, and the next drive on the array must start at 896 blocks
                // further on.
                a.nextBlock += span.numBlocks / strip * strip;
                counts.push_back(a.drives.size());
                plan.newArrays.push_back(fresh);
            } else if (old != kNone) {
                const int dg = diskGroupOf(size_t(old));
                if (!plan.newArrays.empty() || dg == kNone ||
                    (plan.diskGroup != kNone && plan.diskGroup != dg))
                    return OXU_STAT_ARRAY_INDEX_INVALID;
                plan.diskGroup = dg;
                const CfgDiskGroup& g = cfg_.diskGroups[size_t(dg)];
                // Span k has to name the group's array number k, so the spans must come in the
                // group's own order.
                if (g.arrays.size() <= k || g.arrays[k] != size_t(old))
                    return OXU_STAT_ARRAY_INDEX_INVALID;
                // Segments are laid one after another on a disk group, the
                // record's later logical drives after its earlier ones.
                const auto laid = groupNext_.find(dg);
                // The first drive laid on the group by this record starts at the blocks already
                // used; later ones start at what groupNext_ holds.
                const U64 next = laid != groupNext_.end() ? laid->second : g.usedBlocks;
                if (span.startBlock != next)
                    return OXU_STAT_CONFIG_RESOURCE_CONFLICT;
                // The first half keeps the subtraction in the second from wrapping below zero.
                if (next > cfg_.arrays[size_t(old)].blocks ||
                    span.numBlocks > cfg_.arrays[size_t(old)].blocks - next)
                    return OXU_STAT_DRIVE_TOO_SMALL;
                groupEnd = next + span.numBlocks / strip * strip;
                counts.push_back(cfg_.arrays[size_t(old)].members.size());
            } else {
                return OXU_STAT_ARRAY_INDEX_INVALID;
            }
            // Whole strips are kept of what is asked; less than one is nothing.
            plan.ld.span[k].numBlocks = span.numBlocks / strip * strip;
            if (plan.ld.span[k].numBlocks == 0)
                return status::kFwInvalidParameter;
        }
        // Stored after the loop because the spans of one drive all start at the same block of
        // their arrays. Updating it inside the loop would make the second span look for its start
        // behind the first.
        if (plan.diskGroup != kNone)
            groupNext_[plan.diskGroup] = groupEnd;
        // A drive that shares arrays must cover the same ones in the same order as the drive it
        // follows. If that one lies on arrays 0 and 1, a drive on 0 alone or on 1 and 0 is
        // refused. This also catches an unused array in the first span followed by a shared one.
        if (plan.sharedWith != kNone && plans_[size_t(plan.sharedWith)].newArrays != plan.newArrays)
            return OXU_STAT_ARRAY_INDEX_INVALID;
        // Free space is taken across all arrays of a group, and at the group's own level, never on
        // part of it.
        if (plan.diskGroup != kNone &&
            cfg_.diskGroups[size_t(plan.diskGroup)].arrays.size() != p.spanDepth)
            return OXU_STAT_ARRAY_INDEX_INVALID;
        if (plan.diskGroup != kNone && cfg_.diskGroups[size_t(plan.diskGroup)].raid != plan.raid)
            return OXU_STAT_LD_WRONG_RAID_LEVEL;
        // spanDepth is at least 1, so counts has a first element to compare with.
        const bool even =
            std::all_of(counts.begin(), counts.end(), [&](size_t n) { return n == counts[0]; });
        size_t total = 0;
        for (size_t n : counts)
            total += n;
        const std::string& r = plan.raid;
        // For 1E the drives of all spans are added up and must come to at least 3. numDrives may
        // be zero, and then the spans may differ in drive count; otherwise each must have that
        // number.
        if (r == "1E") {
            if (total < 3 || (p.numDrives != 0 && (!even || p.numDrives != counts[0])))
                return OXU_STAT_LD_WRONG_RAID_LEVEL;
            return status::kOk;
        }
        // For the other levels numDrives is the count per span, not the total: two spans of four
        // drives carry a 4.
        if (!even || p.numDrives != counts[0])
            return status::kFwInvalidParameter;
        const size_t n = counts[0];
        // Mirrors take exactly two drives per span and the parity levels at least three. Plain and
        // spanned striping pass with any count.
        if (((r == "1" || r == "10") && n != 2) || ((r == "5" || r == "50") && n < 3) ||
            ((r == "6" || r == "60") && n < 3))
            return OXU_STAT_LD_WRONG_RAID_LEVEL;
        return status::kOk;
    }

    int diskGroupOf(size_t array) const {
        for (size_t g = 0; g < cfg_.diskGroups.size(); ++g) {
            const std::vector<size_t>& a = cfg_.diskGroups[g].arrays;
            if (std::find(a.begin(), a.end(), array) != a.end())
                return static_cast<int>(g);
        }
        return kNone;
    }

    U32 readSpares() {
        for (U32 j = 0; j < head_.sparesCount; ++j) {
            const KX_SPARE sp = at<KX_SPARE>(kxConfigSpareOffset(head_, j));
            const CfgDrive* d = nullptr;
            // A spare meets the same conditions as an array member, including not being named
            // elsewhere in the record.
            const U32 st = claimDrive(sp.ref, &d);
            if (st != status::kOk)
                return st;
            Spare out;
            out.dedicated = sp.spareType.isDedicated;
            if (out.dedicated ? !info_.adapterOperations.dedicatedHotSpares
                              : !info_.adapterOperations.globalHotSpares)
                return status::kFwInvalidParameter;
            // The upper bound keeps the loop below within the reference list. A global spare may
            // name no array, a dedicated one must name at least one.
            if (sp.arrayCount > 16 || (out.dedicated && sp.arrayCount == 0))
                return status::kFwInvalidParameter;
            out.deviceId = sp.ref.deviceId;
            out.revertible = sp.spareType.isRevertible;
            for (U8 k = 0; k < sp.arrayCount; ++k) {
                // The array may be one this record adds, so the spares can only be read after the
                // arrays.
                if (newArray(sp.arrayRef[k]) == kNone && existingArray(sp.arrayRef[k]) == kNone)
                    return OXU_STAT_ARRAY_INDEX_INVALID;
                out.arrayRefs.push_back(sp.arrayRef[k]);
            }
            spares_.push_back(out);
        }
        return status::kOk;
    }

    // A spare that passed, held back until commit. It keeps array references rather than group
    // numbers because the groups of new arrays do not exist yet.
    struct Spare {
        U16 deviceId = 0;
        bool dedicated = false;
        bool revertible = false;
        std::vector<U16> arrayRefs;
    };

    static void setDriveState(Json& c, U16 deviceId, const char* state) {
        for (Json& d : c["drives"]) {
            // The default for an absent id is larger than any 16-bit value, so an entry without
            // one never matches.
            if (num(d, "deviceId", ~0ULL) == deviceId)
                d["state"] = state;
        }
    }

    // Writes the plans and spares into the document, then derives the configuration from the
    // result as a last check. The document is edited in place, so each refusal from here on must
    // first put the saved copy back.
    U32 commit() {
        Json& c = controllerDoc(s_, ctrl_);
        const Json before = c;
        if (!c["diskGroups"].is_array())
            c["diskGroups"] = Json::array();
        if (!c["virtualDrives"].is_array())
            c["virtualDrives"] = Json::array();
        // The disk group each new array joined, for the dedicated spares.
        std::map<U16, size_t> groupOfRef;
        // Existing groups are entered first; new arrays are added as their groups are made. Array
        // references, not positions, link spares to groups.
        for (size_t g = 0; g < cfg_.diskGroups.size(); ++g) {
            for (size_t a : cfg_.diskGroups[g].arrays)
                groupOfRef[cfg_.arrays[a].ref] = g;
        }
        // Taken once, so that background initialisations started by one record share the same
        // start time.
        const U32 now = firmwareNowSeconds();
        for (Planned& plan : plans_) {
            const KX_LD_CONFIG& ld = plan.ld;
            // A shared plan always has a lower index, so its group was set in an earlier round.
            // For a new group the value computed here is replaced below.
            size_t group = plan.sharedWith != kNone ? plans_[size_t(plan.sharedWith)].group
                                                    : size_t(plan.diskGroup);
            U64 units = 0;
            if (plan.diskGroup == kNone && plan.sharedWith == kNone) {
                Json spans = Json::array();
                // The list's length before the push is the position the new group gets.
                group = c["diskGroups"].size();
                for (int a : plan.newArrays) {
                    Json members = Json::array();
                    for (const KX_PD_REF& r : arrays_[size_t(a)].drives) {
                        members.push_back(r.deviceId);
                        setDriveState(c, r.deviceId, "online");
                    }
                    groupOfRef[arrays_[size_t(a)].ref] = group;
                    spans.push_back(members);
                    const U64 n = arrays_[size_t(a)].drives.size();
                    // Mirrored levels count all drives here and are halved when the blocks are
                    // worked out; other levels count only what dataDrives returns. All three
                    // branches must count the same way, or drives on the same group would differ
                    // in size.
                    units += mirrored(plan.raid) ? n : dataDrives(plan.raid, n);
                }
                c["diskGroups"].push_back({{"raid", plan.raid}, {"spans", spans}});
            } else if (plan.sharedWith != kNone) {
                for (int a : plan.newArrays) {
                    const U64 n = arrays_[size_t(a)].drives.size();
                    units += mirrored(plan.raid) ? n : dataDrives(plan.raid, n);
                }
            } else {
                for (size_t a : cfg_.diskGroups[group].arrays) {
                    const U64 n = cfg_.arrays[a].members.size();
                    units += mirrored(plan.raid) ? n : dataDrives(plan.raid, n);
                }
            }
            plan.group = group;
            const U64 span = ld.span[0].numBlocks;
            // Two mirrored spans of two drives give 4 units, so with 1000 blocks per span the
            // drive has 1000 * 4 / 2 = 2000. Halving last keeps an odd drive count exact: 3 units
            // give 1500. The strip goes from 512-byte blocks to KiB, so a stripeSize of 7 is 128
            // blocks and is stored as 64.
            Json vd = {{"targetId", ld.properties.ldRef.targetId},
                       {"diskGroup", group},
                       {"blocks", mirrored(plan.raid) ? span * units / 2 : span * units},
                       {"strip", (1ULL << ld.params.stripeSize) / 2}};
            // The name may fill its field without a terminating zero, so its length is bounded by
            // the field.
            const std::string name(ld.properties.name,
                                   strnlen(ld.properties.name, sizeof(ld.properties.name)));
            if (!name.empty())
                vd["name"] = name;
            putPolicies(vd, ld.properties);
            const U32 kept = keepAddedLdProperties(ld.properties, vd);
            if (kept != status::kOk) {
                // Earlier plans and drive states may already be in the document, so all of it is
                // restored and not just this drive.
                c = before;
                return kept;
            }
            const bool cacheDrive = ld.params.SSCDType != 0;
            if (cacheDrive)
                vd["ssdCache"] = "simple";
            // A redundant drive checks its parity or mirrors in the background
            // unless the request said not to; a cache drive holds no data of
            // its own to check.
            if (!cacheDrive && !ld.properties.noBGI && plan.raid != "0" && plan.raid != "00")
                bgOpStart(vd, BgOp::Bgi, bgOpSeconds(c, BgOp::Bgi), now);
            c["virtualDrives"].push_back(vd);
        }
        // Runs after the plans, when the groups of the record's own arrays are in the map.
        for (const Spare& sp : spares_) {
            std::set<size_t> groups;
            // The set merges arrays of one group: a spare that names both spans of group 2 is
            // stored as dedicated to 2 once.
            for (U16 ref : sp.arrayRefs)
                groups.insert(groupOfRef[ref]);
            if (!c["spares"].is_array())
                c["spares"] = Json::array();
            Json spare = {{"drive", sp.deviceId}, {"revertible", sp.revertible}};
            // A global spare gets no such key at all, and dropEmptyGroup tells the two kinds apart
            // by that.
            if (sp.dedicated)
                spare["dedicatedTo"] = Json(groups);
            c["spares"].push_back(spare);
            setDriveState(c, sp.deviceId, "hotSpare");
        }
        // The host must still be one a controller can hold: anything the
        // checks above let through that does not fit is refused whole.
        try {
            const Configuration after = *liveConfig(c);
            for (const Planned& plan : plans_) {
                // Each planned drive must come out of the derived configuration with the span
                // length the plan rounded to. The throw lands in the handler below, which restores
                // the document.
                const CfgVirtualDrive* v = after.virtualDrive(plan.ld.properties.ldRef.targetId);
                if (!v || v->spanBlocks != plan.ld.span[0].numBlocks)
                    throw ScenarioError("the spans do not hold what the record asks");
            }
            // The SSD cache may not grow past what the controller can use.
            U64 cacheBlocks = 0;
            for (const CfgVirtualDrive& v : after.virtualDrives)
                cacheBlocks += v.sscdType != 0 ? v.blocks : 0;
            // The sum covers old and new cache drives, and reaching the limit exactly is allowed.
            // A maximum of 4 is 8,388,608 blocks. The widening before the shift keeps large limits
            // from overflowing.
            if (cacheBlocks > (U64(info_.maxConfigurableSSCSize) << kGbShift)) {
                c = before;
                return OXU_STAT_DRIVE_TOO_SMALL;
            }
        } catch (const ScenarioError&) {
            c = before;
            return status::kFwInvalidParameter;
        }
        // Set only once nothing can refuse the record any more.
        s_.dirty = true;
        return status::kOk;
    }

    Session& s_;
    const Json& ctrl_;
    KX_CTRL_INFO info_;
    // The configuration as it was before the record; commit does not update it.
    Configuration cfg_;
    bool reuse_;
    std::vector<U8> rec_;
    KX_CONFIG_DATA head_{};
    bool extended_ = false;
    std::vector<NewArray> arrays_;
    // Device ids taken so far by the record, across arrays and spares.
    std::set<U16> claimed_;
    std::vector<Planned> plans_;
    // Where the next logical drive of the record starts on an existing disk
    // group, once one of the record was laid there.
    std::map<int, U64> groupNext_;
    std::vector<Spare> spares_;
};

U32 cfgAdd(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    // Checked before a Judge is built, since its constructor copies the buffer without looking.
    if (!data || in.dataTransferLength < KX_CONFIG_HEADER_SIZE)
        return status::kFwInvalidParameter;
    // A non-zero byte 1 of the mailbox lets the record take target ids that are held.
    Judge judge(s, ctrl, data, in.dataTransferLength, in.mbox.b[1] != 0);
    return judge.run();
}

// Members of a disk group that is gone are unconfigured good drives again.
void releaseDrive(Json& c, U16 deviceId) {
    for (Json& d : c["drives"]) {
        if (num(d, "deviceId", ~0ULL) == deviceId)
            d.erase("state");
    }
}

U32 cfgClear(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (in.mbox.b[0] > 1)
        return status::kFwInvalidParameter;
    Json& c = controllerDoc(s, ctrl);
    // cfg refers into what derived holds, so derived has to stay in scope for as long as cfg is
    // read.
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    // Covers array members and spares alike. Drives in neither role keep the state the document
    // gives them.
    for (const CfgDrive& d : cfg.drives) {
        if (d.diskGroup != kNone || d.spare != kNone)
            releaseDrive(c, d.deviceId);
    }
    // The keys go entirely; commit creates the lists again when a record is added.
    c.erase("diskGroups");
    c.erase("virtualDrives");
    c.erase("spares");
    // Only the list of target ids is dropped, as the drives it names are gone. Other settings
    // there stay.
    if (c.contains("sscd") && c["sscd"].is_object())
        c["sscd"].erase("targetIds");
    s.dirty = true;
    return status::kOk;
}

// A disk group left without a virtual drive goes, and the positions of the
// groups after it move down in what names them.
void dropEmptyGroup(Json& c, const Configuration& cfg, size_t group) {
    // The deleted drive must already be out of the list, or its group would still look occupied.
    // Drives that name no disk group are passed over.
    for (const Json& vd : c["virtualDrives"]) {
        if (!member(vd, "diskGroup").is_null() && num(vd, "diskGroup") == group)
            return;
    }
    // cfg was derived before the deletion, so its group and array positions still fit the number
    // passed in.
    for (size_t a : cfg.diskGroups[group].arrays) {
        for (int m : cfg.arrays[a].members) {
            if (m != kNone)
                releaseDrive(c, cfg.drives[size_t(m)].deviceId);
        }
    }
    c["diskGroups"].erase(group);
    for (Json& vd : c["virtualDrives"]) {
        // With group 1 gone, a drive on group 2 now names 1 and one on group 0 stays as it is.
        if (!member(vd, "diskGroup").is_null() && num(vd, "diskGroup") > group)
            vd["diskGroup"] = num(vd, "diskGroup") - 1;
    }
    if (!c["spares"].is_array())
        return;
    Json kept = Json::array();
    // Each spare is a copy that may be edited; the list is rebuilt and replaced as a whole, so
    // nothing is erased while looping.
    for (Json sp : c["spares"]) {
        if (!sp.contains("dedicatedTo")) {
            kept.push_back(sp);
            continue;
        }
        Json to = Json::array();
        for (const Json& g : sp["dedicatedTo"]) {
            const U64 n = g.get<U64>();
            // The removed group is left out and higher ones move down: with group 1 gone, 0, 1 and
            // 3 become 0 and 2.
            if (n != group)
                to.push_back(n > group ? n - 1 : n);
        }
        // A dedicated spare of no group left is an unconfigured drive again.
        if (to.empty()) {
            releaseDrive(c, static_cast<U16>(num(sp, "drive")));
            continue;
        }
        sp["dedicatedTo"] = to;
        kept.push_back(sp);
    }
    c["spares"] = kept;
}

// Why a drive cannot be deleted while its operations run: an operation the
// host started (initialisation, check, erase) holds it unless the delete is
// forced, and stops with it; a reconstruction is reshaping the disk group
// under it, so it holds the drive even then. The firmware's own background
// initialisation is simply abandoned.
U32 ldDeleteRefusal(const Json& vd, bool force) {
    // One time is used for all the checks, so the operations are judged at the same moment.
    const U32 now = firmwareNowSeconds();
    // Has to stay ahead of the force test, otherwise a forced delete would get past a running
    // reconstruction.
    if (bgOpState(vd, BgOp::Reconstruction, now).active)
        return OXU_STAT_LD_RECON_IN_PROGRESS;
    if (force)
        return status::kOk;
    if (bgOpState(vd, BgOp::Init, now).active)
        return OXU_STAT_LD_INIT_IN_PROGRESS;
    if (bgOpState(vd, BgOp::ConsistencyCheck, now).active)
        return OXU_STAT_LD_CC_IN_PROGRESS;
    if (bgOpState(vd, BgOp::VdErase, now).active)
        return OXU_STAT_BGOP_IN_PROGRESS;
    return status::kOk;
}

// All refusals come before the first edit, so a refused delete leaves the document as it was and
// needs no saved copy.
U32 ldDelete(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    KX_LD_REF ref;
    std::memcpy(&ref, in.mbox.b, sizeof(ref));
    // Bytes 4 and 6 are accepted as 0 or 1 only, and byte 4 is the force flag used below. The high
    // part of the target id must be zero because the lookup uses only the low part.
    if (in.mbox.b[4] > 1 || in.mbox.b[6] > 1 || ref.targetIdMsb != 0)
        return status::kFwInvalidParameter;
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    const CfgVirtualDrive* vd = cfg.virtualDrive(ref.targetId);
    if (!vd)
        return status::kFwDeviceNotFound;
    // A request made from an outdated view of the drive is refused before its operations are
    // looked at.
    if (vd->seqNum != ref.seqNum)
        return OXU_STAT_INVALID_SEQUENCE_NUMBER;
    if (vd->doc) {
        const U32 refused = ldDeleteRefusal(*vd->doc, in.mbox.b[4] == 1);
        if (refused != status::kOk)
            return refused;
    }
    Json& c = controllerDoc(s, ctrl);
    Json& list = c["virtualDrives"];
    for (size_t i = 0; i < list.size(); ++i) {
        // The entry is recognised by its address, or else by target id among entries that name a
        // disk group. The loop stops after the erase, which shifts the later entries.
        if (&list[i] == vd->doc ||
            (!member(list[i], "diskGroup").is_null() && num(list[i], "targetId") == ref.targetId)) {
            list.erase(i);
            break;
        }
    }
    // Must follow the erase above, since it looks for drives still on the group. The group number
    // comes from the derived configuration and not from the erased entry.
    dropEmptyGroup(c, cfg, vd->diskGroup);
    // The deleted id is also taken out of the SSD cache's list, so that a later drive given the
    // same id is not taken for one listed there.
    if (c.contains("sscd") && c["sscd"].contains("targetIds")) {
        Json ids = Json::array();
        for (const Json& id : c["sscd"]["targetIds"]) {
            if (id.get<U64>() != ref.targetId)
                ids.push_back(id);
        }
        c["sscd"]["targetIds"] = ids;
    }
    s.dirty = true;
    return status::kOk;
}

// Ties each command code to its handler. Being a namespace-scope object, it is constructed during
// static initialisation without a call from elsewhere in this code.
DcmdRegistration registration{
    {KX_DCMD_CFG_ADD, cfgAdd},
    {KX_DCMD_CFG_CLEAR, cfgClear},
    {KX_DCMD_LD_DELETE, ldDelete},
};

}  // namespace

}  // namespace corbelixsim
