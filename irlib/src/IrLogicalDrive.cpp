// The integrated-RAID library's logical drives: each RAID volume of the
// adapter shown as a RAID-firmware logical drive, built afresh from the
// adapter's pages at every command, and the volume operations carried out
// as RAID ACTION requests.
#include "irlib/src/IrLogicalDrive.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "hbalib/src/core/QjBytes.h"
#include "irlib/src/IrConfig.h"
#include "irlib/src/IrCtrlInfo.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrHostMap.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPdInfo.h"
#include "irlib/src/IrRaidAction.h"
#include "irlib/src/IrRaidPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjir {

using qjcore::GetField;

namespace {

using Vol0 = KX_MPI2_CONFIG_PAGE_RAID_VOL_0;

constexpr U32 kMan10Bytes = sizeof(KX_MPI2_CONFIG_PAGE_MAN_10);
constexpr U32 kVol1Bytes = sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1);
// The firmware's wrong-state status, the answer when no expansion runs.
constexpr U32 kOxuWrongState = 0x32;
// Device id that marks a member drive which is not there. StartLocateLD skips such a member, and
// StopLocateLD does not report its failure.
constexpr U16 kMissing = 0xFFFF;

// These small readers take one field each out of the raw bytes of a volume page 0 and check no
// length, so the buffer must hold the page's fixed part. Callers in this code allocate
// QJ_IR_VOL0_BYTES for it.
U8 volState(const U8* page) { return page[offsetof(Vol0, VolumeState)]; }
U8 volType(const U8* page) { return page[offsetof(Vol0, VolumeType)]; }
U32 volFlags(const U8* page) { return GetField<U32>(page, offsetof(Vol0, VolumeStatusFlags)); }
U16 volHandle(const U8* page) { return GetField<U16>(page, offsetof(Vol0, DevHandle)); }
U8 volDisks(const U8* page) { return page[offsetof(Vol0, NumPhysDisks)]; }
// The page gives the last block's address, so the size is one more: a MaxLBA of 999 means 1000
// blocks. A MaxLBA of 0 is taken as no size at all, not as one block, and GetLDInfoFunc then
// leaves the geometry out.
U64 volSize(const U8* page) {
    const U64 maxLba = GetField<U64>(page, offsetof(Vol0, MaxLBA));
    return maxLba == 0 ? 0 : maxLba + 1;
}

// Joins the two bytes of a target id: targetId 0x05 with targetIdMsb 0x01 gives 0x0105, or 261.
// List entries must be compared through this, since the low byte alone would match two volumes 256
// apart.
U16 ldTarget(const KX_LD_REF& ref) { return static_cast<U16>(ref.targetId | ref.targetIdMsb << 8); }

// The volume's DevHandle for its target id (the volume mapping).
U32 handleOfTarget(U32 ctrlId, U16 targetId, U16* handle) {
    // The result goes to the caller's variable after success alone, so on failure *handle keeps
    // what it held before.
    S32 h = -1;
    const U32 rval = mapBusTargetToDevHandle(ctrlId, 0, targetId, &h, 1);
    if (rval == 0)
        *handle = static_cast<U16>(h);
    return rval;
}

// The reverse of handleOfTarget. The mapping hands back a bus as well, which is dropped here. On
// failure *targetId is left as it was, so the return value has to be checked before the target is
// used.
U32 targetOfHandle(U32 ctrlId, U16 handle, U16* targetId) {
    S32 bus = -1;
    S32 target = -1;
    const U32 rval = mapDevHandleToBusTarget(ctrlId, &bus, &target, handle, 1);
    if (rval == 0)
        *targetId = static_cast<U16>(target);
    return rval;
}

// The active volume page 0 of a volume's target id; its handle too.
U32 activeVolume0(U32 ctrlId, U16 targetId, PageBuf& page, U16* handle = nullptr) {
    U16 h = 0;
    U32 rval = handleOfTarget(ctrlId, targetId, &h);
    if (rval != 0)
        return rval;
    // Stored before the page is read, so the caller has the handle even when the page read then
    // fails. StartRecon uses it to address its request to the same volume it has just examined.
    if (handle)
        *handle = h;
    return readVolume0ByHandle(ctrlId, h, page, true);
}

// A page short of its own counts, or "no configuration" while a volume is
// active, is a failed read: a list built from it would leave volumes out.
U32 readActiveConfig(U32 ctrlId, PageBuf& page) {
    return readInto(page, [&](U8** p) { return GetActiveRaidConfigWhole(ctrlId, p, "readActiveConfig"); });
}

// The elements of a configuration page the reader left (its count already
// kept to what the page holds).
struct Element {
    // Holds the element type bits alone, since elementsOf masks the others away. That is why users
    // of this list can compare it with == against the volume or hot spare type.
    U16 flags;
    U16 volHandle;
    U8 physDiskNum;
};
// Copies the elements out of the page, so the list can outlive the page buffer and be kept in
// gJudged. The loop trusts NumElements; pass it a page that came through readActiveConfig, not one
// read some other way.
std::vector<Element> elementsOf(const U8* page) {
    std::vector<Element> out;
    const U8 count = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)];
    for (U32 i = 0; i < count; ++i) {
        const U8* e = page + QJ_IR_RAID_CONFIG_FIRST_ELEMENT + sizeof(KX_MPI2_RAIDCONFIG0_CONFIG_ELEMENT) * i;
        out.push_back({static_cast<U16>(GetField<U16>(e, 0) & KX_MPI2_RAIDCONFIG0_EFLAGS_MASK_ELEMENT_TYPE),
                       GetField<U16>(e, 2), e[5]});
    }
    return out;
}

// The adapter's configuration as the last volume record read it, while no
// RAID ACTION that may change it has been sent since: a command deleting
// several volumes reads it while judging them, and each delete tells from
// it, less what the deletes before it took, whether its volume is the last,
// whose going takes the global hot spares. By controller position; read and
// written under the controller's mutex.
constexpr U32 kMaxControllers = 64;
struct JudgedConfig {
    // False until a configuration has been kept for this controller position; without it the zero
    // action count of a fresh entry could pass for a match.
    bool held = false;
    U32 actions = 0;  // ConfigActionsSent when it was kept
    std::vector<Element> elements;
};
std::array<JudgedConfig, kMaxControllers> gJudged{};

// Stores the list with the count of configuration actions sent so far, which is what later tells
// whether it is still current. Call it after the last action the list already accounts for, or the
// list is stale at once. A position of 64 or more is dropped silently, and DeleteLdFunc then reads
// the configuration itself.
void keepJudgedConfig(U32 ctrlId, std::vector<Element> elements) {
    const U8 position = GetCtrlIndex(ctrlId);
    if (position >= kMaxControllers)
        return;
    gJudged[position] = JudgedConfig{true, ConfigActionsSent(ctrlId), std::move(elements)};
}

// Gives the kept list while no further configuration action has been counted. A list kept at count
// 7 is refused once the count is 8. On false *elements is not touched, and the caller must read
// the configuration from the adapter.
bool judgedConfig(U32 ctrlId, std::vector<Element>* elements) {
    const U8 position = GetCtrlIndex(ctrlId);
    if (position >= kMaxControllers)
        return false;
    const JudgedConfig& kept = gJudged[position];
    if (!kept.held || kept.actions != ConfigActionsSent(ctrlId))
        return false;
    *elements = kept.elements;
    return true;
}

// The protection-information type of an enabled, active volume.
U32 piTypeOf(U32 ctrlId, const U8* volPage0, U8* piType) {
    *piType = 0;
    // Protection information is an extra to the volume record, so a page or request that fails
    // here leaves type 0 and returns 0. Failed allocations are the exception: they return an
    // error, which makes GetLDInfoFunc fail as a whole.
    PageBuf man10 = newPage(kMan10Bytes);
    if (!man10)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = readInto(man10, [&](U8** p) { return GetManufacturingPage10(ctrlId, p); });
    if (rval != 0) {
        DebugLog("GetLdInfoFunc: GetManufacturingPage10 failed : 0x%x!!!\n", rval);
        return 0;
    }
    if (man10.get()[offsetof(KX_MPI2_CONFIG_PAGE_MAN_10, OEMIdentifier)] == 0) {
        DebugLog("GetLdInfoFunc: OEM identifier not found.\n");
        return 0;
    }
    const U32 flags = volFlags(volPage0);
    // Three conditions must hold before the adapter is asked: bit 0 of byte 13 in the
    // manufacturing page is set, the volume is enabled, and it is not inactive. Failing one of
    // them means type 0.
    if ((man10.get()[13] & 0x01) == 0 || (flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_ENABLED) == 0 ||
        (flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE) != 0) {
        DebugLog("GetLDInfoFunc: LD is Inactive Defaulting to Type None\n");
        return 0;
    }
    // The disk number of the first member stands for the whole volume in the check below. The
    // volume must therefore have a member; GetLDInfoFunc calls this function only when the disk
    // count is not zero.
    const U8 firstNum = volPage0[offsetof(Vol0, PhysDisk) + 2];
    QJ_IR_PD_INFO_T entry;
    if (!GetPdInfoByOnlyPhysDiskNum(ctrlId, firstNum, &entry))
        return 0;
    std::unique_ptr<KX_MPI2_RAID_COMPATIBILITY_INPUT> in(new (std::nothrow) KX_MPI2_RAID_COMPATIBILITY_INPUT{});
    if (!in) {
        DebugLog("GetLDInfoFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // The volume itself is the source and its own first member the candidate, so the compatibility
    // check serves as a question about the volume and adds no drive.
    in->SourceDevHandle = volHandle(volPage0);
    in->CandidateDevHandle = entry.devHandle;
    in->Flags = 2;
    U8 reply[44] = {};
    const U32 action = SendRaidActionData(ctrlId, KX_MPI2_RAID_ACTION_COMPATIBILITY_CHECK, volHandle(volPage0),
                                          firstNum, 0, in.get(), sizeof *in, reply);
    if (action != 0) {
        DebugLog("GetLDInfoFunc: RAID Compatibility Action Failed: 0x%x!!!\n", action);
        return 0;
    }
    DebugLog("GetLDInfoFunc: RAID Compatibility Action Success!!!\n");
    const U32 oem = GetField<U32>(reply, 0x1C);
    // Both low bits must be set: a field of 0x3 or 0x7 gives type 2, while 0x1 or 0x2 leaves type
    // 0.
    if ((oem & 0x3) == 0x3) {
        DebugLog("GetLDInfoFunc: LD is PI Supported, %d\n", int(oem));
        *piType = 2;
    } else {
        DebugLog("GetLDInfoFunc: LD is not PI Supported, %d\n", int(oem));
    }
    return 0;
}

// Fills three of the permissions and leaves the others alone. deleteLD is set by the callers,
// before this call, so the record must not be cleared in here. IsCcAllowed reads the configuration
// and the volumes' pages, which makes this more than a look at flags.
void setAllowedOps(U32 ctrlId, const U8* volPage0, KX_LD_ALLOWED_OPS* ops) {
    const U32 flags = volFlags(volPage0);
    ops->startCC = IsCcAllowed(volPage0, ctrlId);
    ops->stopCC = (flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_CC_IN_PROGRESS) ? 1 : 0;
    ops->startRecon = IsReconAllowed(volPage0);
}

// The caller's record, checked in the order each command checks it: 0x800C
// for fewer than `size` bytes, 0x800B for none; 0 when it will do.
enum class Check { SizeFirst, NullFirst };
// The two orders differ only when both faults are present: a null pointer with size 0 gives 0x800C
// under SizeFirst and 0x800B under NullFirst. Handlers pick the order their command answers with,
// so swapping it changes what callers see.
U32 checkRecord(const QJ_LIB_CMD_PARAM_T* p, U32 size, Check order) {
    const U32 shortRecord = p->dataSize < size ? U32(QJ_STATUS_INVALID_DATA_SIZE) : 0;
    const U32 none = p->pData == nullptr ? U32(QJ_STATUS_INVALID_DATA_PTR) : 0;
    if (order == Check::SizeFirst)
        return shortRecord ? shortRecord : none;
    return none ? none : shortRecord;
}

// The record a member list is built in, cleared, and the whole
// configuration it is built from (in *record, *cfg its view).
U32 clearAndReadConfig(U32 ctrlId, void* list, size_t size, std::vector<U8>* record, const KX_CONFIG_DATA** cfg) {
    if (list == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // Cleared before the read, so a failed read leaves the caller an empty list. The view in *cfg
    // points into *record: the vector must stay alive and unchanged while the view is used, and
    // the view may be used only after a return of 0.
    std::memset(list, 0, size);
    const U32 rval = ReadWholeConfig(ctrlId, record);
    *cfg = reinterpret_cast<const KX_CONFIG_DATA*>(record->data());
    return rval;
}
// An array names 32 drives at most, a logical drive 8 spans.
U32 drivesOf(const KX_ARRAY* array) { return array->numDrives < 32 ? array->numDrives : 32; }
U32 spansOf(const KX_LD_CONFIG* ld) { return ld->params.spanDepth < 8 ? ld->params.spanDepth : 8; }

// Starts or stops a volume's consistency check; the allowed bits are the
// caller's to ask, the adapter judges.
U32 checkAction(U32 ctrlId, U16 targetId, bool start) {
    // Start and stop name the same function, the consistency check; the action code alone tells
    // them apart. No permission is tested here, so a refusal comes from the adapter as the return
    // value of the request.
    U16 handle = 0;
    const U32 rval = handleOfTarget(ctrlId, targetId, &handle);
    if (rval != 0)
        return rval;
    return SendRaidAction(ctrlId,
                          start ? KX_MPI2_RAID_ACTION_START_RAID_FUNCTION : KX_MPI2_RAID_ACTION_STOP_RAID_FUNCTION,
                          handle, 0, KX_MPI2_RAID_ACTION_START_CONSISTENCY_CHECK);
}

}  // namespace

// The permission is a flag the adapter sets in the volume page. StartRecon tests it before sending
// an expansion, and setAllowedOps reports the same answer, so the two agree for the same page.
U8 IsReconAllowed(const U8* volPage0) {
    return (volFlags(volPage0) & KX_MPI2_RAIDVOL0_STATUS_FLAG_CAPACITY_EXPANSION) ? 1 : 0;
}

U8 IsReconInProgress(const U8* volPage0) {
    return (volFlags(volPage0) &
            (KX_MPI2_RAIDVOL0_STATUS_FLAG_BGI_IN_PROGRESS | KX_MPI2_RAIDVOL0_STATUS_FLAG_OCE_IN_PROGRESS))
               ? 1
               : 0;
}

// Answers 1 only when the whole chain of tests passes. A page that cannot be read or an allocation
// that fails counts as not allowed, so callers cannot tell a refusal from a failure except in the
// log.
U8 IsCcAllowed(const U8* volPage0, U32 ctrlId) {
    if (volFlags(volPage0) & KX_MPI2_RAIDVOL0_STATUS_FLAG_CC_IN_PROGRESS) {
        DebugLog("GetLDAllowedOperation: CC already in progress\n");
        return 0;
    }
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    if (!config || readActiveConfig(ctrlId, config) != 0) {
        DebugLog("IsCcAllowed: Memory alloc failed\n");
        return 0;
    }
    // Only one check runs on an adapter at a time.
    PageBuf other = newPage(QJ_IR_VOL0_BYTES);
    if (!other)
        return 0;
    // Walks the volume elements of the adapter, the asked volume among them, and stops at the
    // first running check. A volume that cannot be mapped or read might be running one, so it ends
    // the walk with 0 as well.
    for (const Element& e : elementsOf(config.get())) {
        if (e.flags != KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT)
            continue;
        U16 target = 0;
        if (targetOfHandle(ctrlId, e.volHandle, &target) != 0 ||
            readVolume0ByHandle(ctrlId, e.volHandle, other, true) != 0)
            return 0;
        if (volFlags(other.get()) & KX_MPI2_RAIDVOL0_STATUS_FLAG_CC_IN_PROGRESS) {
            DebugLog("IsCcAllowed: CC already in progress\n");
            return 0;
        }
    }
    if (volType(volPage0) == KX_MPI2_RAID_VOL_TYPE_RAID0) {
        DebugLog("GetLDAllowedOperation: PRL is raid 0\n");
        return 0;
    }
    // A degraded or rebuilding volume is refused here along with the failed ones, because any
    // state other than optimal ends the test.
    if (volState(volPage0) != KX_MPI2_RAID_VOL_STATE_OPTIMAL) {
        DebugLog("GetLDAllowedOperation: State is not optimal: %d\n", volState(volPage0));
        return 0;
    }
    const U32 flags = volFlags(volPage0);
    if (flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_OCE_IN_PROGRESS) {
        DebugLog("GetLDAllowedOperation: Recon in progress \n");
        return 0;
    }
    if (flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_BGI_IN_PROGRESS) {
        DebugLog("GetLDAllowedOperation: BGI in progress\n");
        return 0;
    }
    return 1;
}

// Fills the properties from two pages: target id, cache policy and noBGI from the page 0 passed
// in, name and WWID text from page 1 read here. When page 1 fails, the first group is already
// filled but the error is returned. wwidText may be null; otherwise it needs room for 17
// characters.
U32 GetLdPropFunc(U32 ctrlId, KX_LD_PROPERTIES* props, const U8* volPage0, char* wwidText) {
    if (props == nullptr || volPage0 == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(props, 0, sizeof *props);
    if (wwidText)
        wwidText[0] = '\0';
    U16 target = 0;
    U32 rval = targetOfHandle(ctrlId, volHandle(volPage0), &target);
    if (rval != 0)
        return rval;
    props->ldRef.targetId = static_cast<U8>(target);
    props->ldRef.targetIdMsb = static_cast<U8>(target >> 8);
    // The low two bits carry the drive cache setting: 1 means disabled, 2 enabled, and 0 or 3 is
    // reported as 0, no stated policy. SetLdPropFunc writes the same two values and takes 0 as
    // leave it alone, so a record read here can be handed back.
    const U16 settings = GetField<U16>(volPage0, offsetof(Vol0, VolumeSettings)) & 0x3;
    props->diskCachePolicy = settings == 1 ? KX_PD_CACHE_DISABLE : settings == 2 ? KX_PD_CACHE_ENABLE : 0;
    props->noBGI = volType(volPage0) == KX_MPI2_RAID_VOL_TYPE_RAID0 ? 1 : 0;
    PageBuf page1 = newPage(kVol1Bytes);
    if (!page1) {
        DebugLog("GetLdPropFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.targetId = target;
    rval = readInto(page1, [&](U8** p) { return GetRaidVolumePage1(&sel, p); });
    if (rval == 0) {
        // Copies the full width of the field with no terminating zero added, so a name that fills
        // it is not a C string. SetLdPropFunc adds the zero on the way back.
        std::memcpy(props->name, page1.get() + offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1, Name), sizeof props->name);
        if (wwidText) {
            const U8* w = page1.get() + offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1, WWID);
            // Eight bytes at two hex digits each make 16 characters, and the limit of 17 leaves
            // room for the zero. The bytes are printed in page order, not as a number in host
            // order.
            std::snprintf(wwidText, 17, "%.2x%.2x%.2x%.2x%.2x%.2x%.2x%.2x", w[0], w[1], w[2], w[3], w[4], w[5], w[6],
                          w[7]);
        }
    }
    return rval;
}

// Builds the full record of one volume from a page 0 the caller has read. arrayRef is passed in
// because it depends on the volume's place in the configuration, which this page does not tell;
// GetLDInfo works it out.
U32 GetLDInfoFunc(U32 ctrlId, KX_LD_INFO* info, const U8* volPage0, U16 arrayRef) {
    if (info == nullptr || volPage0 == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(info, 0, sizeof *info);
    char wwid[17] = {};
    KX_LD_CONFIG& ld = info->ldConfig;
    const U32 props = GetLdPropFunc(ctrlId, &ld.properties, volPage0, wwid);
    if (props == 0) {
        // The volume was found, so it may be deleted. setAllowedOps adds the other permissions and
        // does not touch this one.
        info->allowedOps.deleteLD = 1;
        setAllowedOps(ctrlId, volPage0, &info->allowedOps);
        const U64 size = volSize(volPage0);
        const U8 disks = volDisks(volPage0);
        const U8 type = volType(volPage0);
        // Guards the division by the disk count below. A volume without size or members keeps
        // zeros in its geometry, state and protection fields, and its progress is still filled in.
        if (size != 0 && disks != 0) {
            if (type > KX_MPI2_RAID_VOL_TYPE_RAID1) {
                DebugLog("GetLDInfoFunc: Invalid RAID Vol Type: %d\n", type);
                return QJ_STATUS_INVALID_RAID_LEVEL;
            }
            info->size = size;
            ld.span[0].startBlock = 0;
            // Blocks used on each member. RAID 0 spreads the data once: 4000 blocks on 4 disks
            // take 1000 each. The mirrored types store it twice: 1000 blocks on 2 disks take 1000
            // each, and 1500 blocks on 3 disks also take 1000.
            ld.span[0].numBlocks = type == KX_MPI2_RAID_VOL_TYPE_RAID0 ? size / disks : 2 * size / disks;
            ld.span[0].arrayRef = arrayRef;
            std::memcpy(info->logicalVPDPage83, wwid, sizeof wwid);
            DebugLog("GetLDInfoFunc: logicalVPDPage83: %s\n", wwid);
            // The RAID level in the logical drive's terms: 0 for RAID 0, 1 for RAID 1 and 0x11 for
            // the type left over, RAID 1E. GetReconstructionInfo uses the same three values, so
            // keep them in step.
            ld.params.PRL = type == KX_MPI2_RAID_VOL_TYPE_RAID0 ? 0 : type == KX_MPI2_RAID_VOL_TYPE_RAID1 ? 1 : 0x11;
            // The qualifier is 1 for a RAID 1E volume whose adjacent flag is clear, and 0 for
            // everything else. It separates the two RAID 1E layouts that share the level 0x11.
            ld.params.RLQ = type == KX_MPI2_RAID_VOL_TYPE_RAID1E &&
                                    (volFlags(volPage0) & KX_MPI2_RAIDVOL0_STATUS_FLAG_RAID1E_ADJACENT) == 0
                                ? 1
                                : 0;
            ld.params.SRL = 0;
            ld.params.stripeSize = 7;
            ld.params.numDrives = disks;
            ld.params.spanDepth = 1;
            U8 state = 0;
            MapLdState(volState(volPage0), &state);
            ld.params.state = state;
            ld.params.initState = 0;
            U8 piType = 0;
            const U32 pi = piTypeOf(ctrlId, volPage0, &piType);
            if (pi != 0)
                return pi;
            ld.params.piType = piType;
        }
    }
    const U32 rval = FillLdProgressInfo(ctrlId, ldTarget(ld.properties.ldRef), &info->progInfo);
    if (rval != 0) {
        DebugLog("GetLDInfoFunc: FillLdProgressInfo returned rval: %d\n", rval);
        return rval;
    }
    // A volume whose own pages could not be read is not reported as read.
    return props;
}

// Reports the operation the adapter's volume indicator describes. The record is cleared first and
// at most one operation is marked active, so all bits clear means nothing known is running.
U32 FillLdProgressInfo(U32 ctrlId, U16 targetId, KX_LD_PROGRESS* progress) {
    if (progress == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(progress, 0, sizeof *progress);
    U16 handle = 0;
    U32 rval = handleOfTarget(ctrlId, targetId, &handle);
    if (rval != 0)
        return rval;
    KX_MPI2_RAID_VOL_INDICATOR ind;
    rval = GetVolumeIndicator(ctrlId, handle, &ind);
    if (rval != 0) {
        DebugLog("FillLdProgressInfo: pRaidVolIndicator is NULL\n");
        return rval;
    }
    // One value serves whichever operation is found below, since the indicator has a single pair
    // of total and remaining blocks.
    const U16 value = RaidProgressValue(ind.TotalBlocks, ind.BlocksRemaining);
    // Codes 2 and 4 are both shown as a consistency check, 1 and 3 both as a reconstruction, and 0
    // as a background initialisation. Elapsed time is filled in for the reconstruction alone. An
    // unknown code leaves the record empty and still returns 0.
    switch (ind.Flags & KX_MPI2_RAID_VOL_FLAGS_OP_MASK) {
        case 2:
        case 4:
            progress->active.cc = 1;
            progress->cc.progress = value;
            break;
        case 0:
            progress->active.bgi = 1;
            progress->bgi.progress = value;
            break;
        case 1:
        case 3:
            progress->active.recon = 1;
            progress->recon.progress = value;
            progress->recon.elapsedSecs = RaidElapsedSeconds(ind);
            break;
        default:
            break;
    }
    return 0;
}

// Lists the volumes in the order of the configuration's elements. The list is cleared first, and a
// failure part way leaves the entries found so far in it, so callers must look at the return value
// before they use the list.
U32 GetLDListFunc(U32 ctrlId, KX_LD_LIST* list) {
    if (list == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(list, 0, sizeof *list);
    PageBuf ioc6 = newPage(sizeof(KX_MPI2_CONFIG_PAGE_IOC_6));
    if (!ioc6) {
        DebugLog("GetLDListFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 rval = readInto(ioc6, [&](U8** p) { return GetIOCPage6(ctrlId, p); });
    // An adapter that supports no volumes also leaves here, with rval 0 and an empty list. That is
    // a success, although it shares the log line with a failed read.
    if (rval != 0 || ioc6.get()[offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxVolumes)] == 0) {
        DebugLog("GetLDListFunc: GetIOCPage6 failed rval %d\n", rval);
        return rval;
    }
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    PageBuf volume = newPage(QJ_IR_VOL0_BYTES);
    if (!config || !volume) {
        DebugLog("GetLDListFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // A configuration that cannot be read is not an empty one, nor is a
    // volume whose page cannot be read absent: either would let a command
    // act on a list that leaves out what is there. A volume the host has
    // no target for cannot be named and is left out.
    rval = readActiveConfig(ctrlId, config);
    if (rval != 0) {
        DebugLog("GetLDListFunc: GetRaidConfigPage failed rval: %d\n", rval);
        return rval;
    }
    for (const Element& e : elementsOf(config.get())) {
        // Hot spares and member disks are elements of the same page, so anything that is not a
        // volume is passed over.
        if (e.flags != KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT)
            continue;
        rval = readVolume0ByHandle(ctrlId, e.volHandle, volume, false);
        if (rval != 0) {
            DebugLog("GetLDListFunc: GetVolumePage0 failed rval %d\n", rval);
            return rval;
        }
        U16 target = 0;
        rval = targetOfHandle(ctrlId, e.volHandle, &target);
        if (rval != 0 || list->ldCount >= 256)
            continue;
        // The count is raised only for a volume that has been read and mapped, so the entries stay
        // packed from 0. The test above keeps the index at 255 or lower.
        auto& entry = list->ldList[list->ldCount++];
        entry.ref.targetId = static_cast<U8>(target);
        entry.ref.targetIdMsb = static_cast<U8>(target >> 8);
        U8 state = 0;
        MapLdState(volState(volume.get()), &state);
        entry.state = state;
        entry.size = volSize(volume.get());
    }
    return rval;
}

// A caller that already has the volume list passes it to save reading it again for each volume;
// with null the list is read here. On a failure after the list was searched, deleteLD may already
// be set in *ops.
U32 GetLDAllowedOperationFunc(U32 ctrlId, U16 targetId, KX_LD_ALLOWED_OPS* ops, const KX_LD_LIST* list) {
    if (ops == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(ops, 0, sizeof *ops);
    std::unique_ptr<KX_LD_LIST> own;
    if (list == nullptr) {
        own.reset(new (std::nothrow) KX_LD_LIST);
        if (!own)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        const U32 rval = GetLDListFunc(ctrlId, own.get());
        if (rval != 0) {
            DebugLog("GetLDAllowedOperation: GetLDListFunc failed! retVal = 0x%x", rval);
            return rval;
        }
        list = own.get();
    }
    const U32 count = list->ldCount < 256 ? list->ldCount : 256;
    // A volume may be deleted when it appears in the list. A target id that is not listed leaves
    // deleteLD at 0.
    for (U32 i = 0; i < count; ++i)
        if (ldTarget(list->ldList[i].ref) == targetId)
            ops->deleteLD = 1;
    PageBuf volume = newPage(QJ_IR_VOL0_BYTES);
    if (!volume)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = activeVolume0(ctrlId, targetId, volume);
    if (rval != 0)
        return rval;
    setAllowedOps(ctrlId, volume.get(), ops);
    return 0;
}

// Goes from drive to array to logical drives: find the array that holds the device id, then
// collect the drives that have a span on it. A drive in no array is no error and gives 0 with an
// empty list.
U32 GetLDOfPDFunc(U32 ctrlId, U16 deviceId, QJ_LD_OF_PD_T* list) {
    std::vector<U8> record;
    const KX_CONFIG_DATA* cfg = nullptr;
    if (const U32 rval = clearAndReadConfig(ctrlId, list, sizeof *list, &record, &cfg))
        return rval;
    // The first array that holds the drive.
    int arrayRef = -1;
    for (U32 a = 0; a < cfg->arrayCount && arrayRef < 0; ++a) {
        const KX_ARRAY* array = kxConfigArray(cfg, a);
        for (U32 d = 0; d < drivesOf(array); ++d)
            if (array->pd[d].ref.deviceId == deviceId) {
                // Kept in an int so that -1 can mean not found without clashing with a real array
                // reference.
                arrayRef = array->arrayRef;
                break;
            }
    }
    if (arrayRef < 0)
        return 0;
    for (U32 l = 0; l < cfg->logDrvCount; ++l) {
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, l);
        // A logical drive is added once per matching span, so one with two spans on the array
        // would appear twice.
        for (U32 s = 0; s < spansOf(ld); ++s)
            if (ld->span[s].arrayRef == arrayRef && list->count < 256)
                list->targetId[list->count++] = ld->properties.ldRef.targetId;
    }
    return 0;
}

// Finds the logical drive by its full target id, then takes the drives of the arrays its spans
// refer to, at most 256. Missing members may be in the list with device id 0xFFFF, so callers have
// to allow for them.
U32 GetPDInLDFunc(U32 ctrlId, U16 targetId, QJ_PD_IN_LD_T* list) {
    std::vector<U8> record;
    const KX_CONFIG_DATA* cfg = nullptr;
    if (const U32 rval = clearAndReadConfig(ctrlId, list, sizeof *list, &record, &cfg))
        return rval;
    if (cfg->logDrvCount == 0)
        return QJ_STATUS_INVALID_PARAMETER;
    for (U32 l = 0; l < cfg->logDrvCount; ++l) {
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, l);
        if (ldTarget(ld->properties.ldRef) != targetId)
            continue;
        for (U32 s = 0; s < spansOf(ld); ++s) {
            for (U32 a = 0; a < cfg->arrayCount; ++a) {
                const KX_ARRAY* array = kxConfigArray(cfg, a);
                if (array->arrayRef != ld->span[s].arrayRef)
                    continue;
                for (U32 d = 0; d < drivesOf(array) && list->count < 256; ++d)
                    list->deviceId[list->count++] = array->pd[d].ref.deviceId;
            }
        }
    }
    // An unknown target id and a volume without listed drives get the same answer, so a return of
    // 0 promises at least one device id.
    return list->count == 0 ? U32(QJ_STATUS_INVALID_PARAMETER) : 0;
}

// Deletes one volume, and the global hot spares too when no other volume remains. With volumes A
// and B and a spare, deleting A keeps B and the spare in the remembered list; deleting B then
// finds no volume left and removes the spare.
U32 DeleteLdFunc(U32 ctrlId, U16 targetId) {
    // The configuration is known before the volume goes: read while the
    // volume was judged, or read now, so that nothing is read between the
    // delete and the spares that go with it.
    std::vector<Element> elements;
    if (!judgedConfig(ctrlId, &elements)) {
        PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
        if (!config)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        const U32 read = readActiveConfig(ctrlId, config);
        if (read != 0)
            return read;
        elements = elementsOf(config.get());
    }
    U16 handle = 0;
    // The handle is looked up while the volume still exists, because it is what picks the volume's
    // own element out of the list after the delete.
    U32 rval = handleOfTarget(ctrlId, targetId, &handle);
    if (rval != 0)
        return rval;
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.targetId = targetId;
    rval = DeleteRAIDVolume(&sel);
    // A refused or lost delete leaves the configuration unknown: the next
    // delete reads it again.
    if (rval != 0)
        return rval;
    std::vector<Element> left;
    bool volumeLeft = false;
    // Works out what remains from the list in memory, leaving out the deleted volume and noting
    // whether another volume is among the rest.
    for (const Element& e : elements) {
        if (e.flags == KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT && e.volHandle == handle)
            continue;
        volumeLeft = volumeLeft || e.flags == KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT;
        left.push_back(e);
    }
    // The global hot spares go with the last volume.
    bool sparesKnown = true;
    // Spares are deleted one by one and the other elements carried over. A failure does not stop
    // the loop, so the remaining spares are still tried, and the first error becomes the result
    // although the volume itself is gone.
    if (!volumeLeft) {
        std::vector<Element> kept;
        for (const Element& e : left) {
            if (e.flags != KX_MPI2_RAIDCONFIG0_EFLAGS_HOT_SPARE_ELEMENT) {
                kept.push_back(e);
                continue;
            }
            DEVICE_SELECTION spare;
            std::memset(&spare, 0, sizeof spare);
            spare.ctrlId = ctrlId;
            spare.physDiskNumOrLun = e.physDiskNum;
            const U32 r = DeleteRAIDPhysicalDisk(&spare);
            if (r != 0) {
                DebugLog("DeleteLDFunc: Error deleting hot spare %d rval: %d\n", e.physDiskNum, r);
                // Whether this spare still exists is now uncertain, so the list is not kept.
                sparesKnown = false;
                // A spare left behind is reported, not hidden by the next one.
                if (rval == 0)
                    rval = r;
            }
        }
        left.swap(kept);
    }
    // Kept after the deletes above, so the action count stored with it already includes them and
    // the next delete can use the list.
    if (sparesKnown)
        keepJudgedConfig(ctrlId, std::move(left));
    // Runs after failed spare deletes too, because the volume has gone and the cached devices no
    // longer match.
    RefreshCacheAndWait(ctrlId);
    return rval;
}

// Applies the two properties that can be changed, cache policy first and then the name. They are
// separate requests: if the name fails, the new cache policy stays in force.
U32 SetLdPropFunc(U32 ctrlId, const KX_LD_PROPERTIES* props) {
    if (props == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.targetId = ldTarget(props->ldRef);
    U32 rval = 0;
    // Zero means no change is asked for. Any other value is turned into the setting GetLdPropFunc
    // decodes: 2 for enable, and 1 for everything else.
    if (props->diskCachePolicy != 0) {
        rval = ChangeVolumeSettings(&sel, props->diskCachePolicy == KX_PD_CACHE_ENABLE ? 2 : 1);
        if (rval != 0)
            return rval;
    }
    // The name field need not hold its terminating zero.
    char name[sizeof props->name + 1] = {};
    // The local buffer is one byte longer than the field and starts as zeros, so even a name that
    // fills the field ends in a zero.
    std::memcpy(name, props->name, sizeof props->name);
    return ChangeVolumeName(&sel, name);
}

// --- Command handlers -------------------------------------------------------

U32 GetLDDistribution(QJ_LIB_CMD_PARAM_T* p) {
    // The order of the three tests is visible to callers: a null record is reported before IT
    // firmware is, and a short record last.
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (IsCtrlIT(p->ctrlId))
        return QJ_STATUS_INVALID_CMD;
    if (p->dataSize < sizeof(QJ_DRIVE_DISTRIBUTION_T))
        return QJ_STATUS_INVALID_DATA_SIZE;
    return linux_GetLDDistrFunc(p->ctrlId, static_cast<QJ_DRIVE_DISTRIBUTION_T*>(p->pData));
}

U32 GetLDList(QJ_LIB_CMD_PARAM_T* p) {
    if (IsCtrlIT(p->ctrlId))
        return QJ_STATUS_INVALID_CMD;
    if (const U32 rc = checkRecord(p, sizeof(KX_LD_LIST), Check::SizeFirst))
        return rc;
    return GetLDListFunc(p->ctrlId, static_cast<KX_LD_LIST*>(p->pData));
}

U32 GetAllLDsAllowedOperation(QJ_LIB_CMD_PARAM_T* p) {
    if (IsCtrlIT(p->ctrlId))
        return QJ_STATUS_INVALID_CMD;
    if (const U32 rc = checkRecord(p, sizeof(QJ_LD_ALLOWED_OPS_LIST_T), Check::NullFirst))
        return rc;
    auto* out = static_cast<QJ_LD_ALLOWED_OPS_LIST_T*>(p->pData);
    std::memset(out, 0, sizeof *out);
    std::unique_ptr<KX_LD_LIST> list(new (std::nothrow) KX_LD_LIST);
    if (!list)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = GetLDListFunc(p->ctrlId, list.get());
    if (rval != 0) {
        DebugLog("GetAllLDsAllowedOperation: GetLDListFunc failed! retVal = 0x%x", rval);
        return rval;
    }
    for (U32 i = 0; i < list->ldCount && i < 256; ++i) {
        // The slot at the current count, which moves on only after a success. If the second of
        // three volumes fails, its slot is cleared and reused, so the result holds volumes one and
        // three with a count of 2.
        QJ_LD_ALLOWED_OPS_ENTRY_T& entry = out->entries[out->count];
        const U16 target = ldTarget(list->ldList[i].ref);
        entry.targetId = target;
        KX_LD_ALLOWED_OPS ops;
        // Passing the list keeps the volumes from being listed again for each entry. The function
        // clears ops itself before anything else.
        rval = GetLDAllowedOperationFunc(p->ctrlId, target, &ops, list.get());
        if (rval == 0) {
            std::memcpy(&entry.allowedOps, &ops, sizeof ops);
            ++out->count;
        } else {
            std::memset(&entry, 0, sizeof entry);
        }
    }
    return rval;
}

U32 GetLDOfPD(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = checkRecord(p, sizeof(QJ_LD_OF_PD_T), Check::SizeFirst))
        return rc;
    return GetLDOfPDFunc(p->ctrlId, p->pdRef.deviceId, static_cast<QJ_LD_OF_PD_T*>(p->pData));
}

U32 GetLDInfo(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = checkRecord(p, sizeof(KX_LD_INFO), Check::NullFirst))
        return rc;
    const U16 target = p->ldRef.targetId;
    U16 handle = 0;
    U32 rval = handleOfTarget(p->ctrlId, target, &handle);
    if (rval != 0)
        return rval;
    // The array reference is the volume's place among the configuration's
    // volume elements.
    U16 arrayRef = 0xFFFF;
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    if (!config)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    // A failed read here is not fatal: the record is still built, with array reference 0xFFFF.
    if (readActiveConfig(p->ctrlId, config) == 0) {
        // Remembered for DeleteLdFunc, so that a delete following this query need not read the
        // configuration again.
        keepJudgedConfig(p->ctrlId, elementsOf(config.get()));
        U32 count = 0;
        for (const Element& e : elementsOf(config.get())) {
            if (e.flags != KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT)
                continue;
            // Counts volume elements up to the wanted one. With volumes at handles A, B and C,
            // asking for B stops at a count of 2, which gives array reference 1.
            ++count;
            if (e.volHandle == handle)
                break;
        }
        if (count != 0)
            arrayRef = static_cast<U16>(count - 1);
    }
    PageBuf volume = newPage(QJ_IR_VOL0_BYTES);
    if (!volume)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    rval = readVolume0ByHandle(p->ctrlId, handle, volume, true);
    if (rval != 0)
        return rval;
    return GetLDInfoFunc(p->ctrlId, static_cast<KX_LD_INFO*>(p->pData), volume.get(), arrayRef);
}

U32 GetLDProperties(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = checkRecord(p, sizeof(KX_LD_PROPERTIES), Check::SizeFirst))
        return rc;
    PageBuf volume = newPage(QJ_IR_VOL0_BYTES);
    if (!volume)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = activeVolume0(p->ctrlId, p->ldRef.targetId, volume);
    if (rval != 0)
        return rval;
    return GetLdPropFunc(p->ctrlId, static_cast<KX_LD_PROPERTIES*>(p->pData), volume.get(), nullptr);
}

U32 SetLDProperties(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = checkRecord(p, sizeof(KX_LD_PROPERTIES), Check::SizeFirst))
        return rc;
    return SetLdPropFunc(p->ctrlId, static_cast<const KX_LD_PROPERTIES*>(p->pData));
}

U32 DeleteLD(QJ_LIB_CMD_PARAM_T* p) {
    // The delete is an argument, so it has finished before RescanHostAfterChange is entered, and
    // its result is handed over for that function to act on.
    return RescanHostAfterChange(p->ctrlId, DeleteLdFunc(p->ctrlId, p->ldRef.targetId));
}

U32 StartLocateLD(QJ_LIB_CMD_PARAM_T* p) {
    QJ_PD_IN_LD_T members;
    // Clears members before filling it, which is why the local is not initialised here.
    U32 rval = GetPDInLDFunc(p->ctrlId, p->ldRef.targetId, &members);
    if (rval != 0) {
        DebugLog("StartLocateLD: GetPDInLDFunc failed with rval = %d", rval);
        return rval;
    }
    U32 tried = 0;
    for (U32 i = 0; i < members.count; ++i) {
        const U16 id = members.deviceId[i];
        if (id == kMissing) {
            DebugLog("StartLocateLD: PD not in Volume");
            continue;
        }
        // Counts attempts, not successes: it separates a volume whose members are all missing from
        // one whose drives refused the request.
        ++tried;
        // The last argument is 0 to start locating; StopLocateLD passes 1 for the same call.
        rval = LocatePD(p->ctrlId, id, 0);
        if (rval != 0)
            DebugLog("StartLocateLD: Locate failed on PD Device Id %d with rval %d", id, rval);
    }
    if (tried == 0) {
        DebugLog("StartLocateLD: Locate LD failed. No Pds in volume ");
        return QJ_STATUS_PD_NOT_IN_LD;
    }
    return rval;
}

U32 StopLocateLD(QJ_LIB_CMD_PARAM_T* p) {
    QJ_PD_IN_LD_T members;
    U32 rval = GetPDInLDFunc(p->ctrlId, p->ldRef.targetId, &members);
    if (rval != 0) {
        DebugLog("StopLocateLD: GetPDInLDFunc failed with rval = %d", rval);
        return rval;
    }
    for (U32 i = 0; i < members.count; ++i) {
        const U16 id = members.deviceId[i];
        // Missing members are tried as well here, unlike in StartLocateLD; their failure is logged
        // but not returned.
        const U32 r = LocatePD(p->ctrlId, id, 1);
        if (r == 0)
            continue;
        DebugLog("StopLocateLD: Locate failed on PD Device Id %d with rval %d", id, r);
        // A missing member cannot answer; a present one that fails is said.
        if (id != kMissing)
            rval = r;
    }
    return rval;
}

U32 StartCC(QJ_LIB_CMD_PARAM_T* p) { return checkAction(p->ctrlId, p->ldRef.targetId, true); }

U32 CancelCC(QJ_LIB_CMD_PARAM_T* p) { return checkAction(p->ctrlId, p->ldRef.targetId, false); }

U32 GetLDProgress(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = checkRecord(p, sizeof(KX_LD_PROGRESS), Check::SizeFirst))
        return rc;
    return FillLdProgressInfo(p->ctrlId, p->ldRef.targetId, static_cast<KX_LD_PROGRESS*>(p->pData));
}

U32 GetPDInLD(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = checkRecord(p, sizeof(QJ_PD_IN_LD_T), Check::SizeFirst))
        return rc;
    return GetPDInLDFunc(p->ctrlId, p->ldRef.targetId, static_cast<QJ_PD_IN_LD_T*>(p->pData));
}

U32 StartRecon(QJ_LIB_CMD_PARAM_T* p) {
    // The record is read whole: a shorter buffer is not read past.
    if (const U32 rc = checkRecord(p, sizeof(KX_RECON), Check::NullFirst))
        return rc;
    KX_RECON recon;
    // Works on a copy, so the caller's buffer needs no particular alignment and a later change to
    // it has no effect on this command.
    std::memcpy(&recon, p->pData, sizeof recon);
    std::unique_ptr<KX_CTRL_INFO> info(new (std::nothrow) KX_CTRL_INFO);
    if (!info)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    std::memset(info.get(), 0, sizeof *info);
    U32 rval = GetCtrlInfoFunc(p->ctrlId, info.get());
    if (rval != 0)
        return rval;
    if (!info->adapterOperations.supportOCEwithNoDriveAddition) {
        DebugLog("OCE is not allowed on the controller\n");
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // An expansion without added or removed drives is what can be carried out, so a request naming
    // another operation is turned away before anything is sent.
    if (recon.operation != KX_RECON_OP_NONE) {
        DebugLog("StartRecon: operation specified is invalid %d\n", recon.operation);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    PageBuf volume = newPage(QJ_IR_VOL0_BYTES);
    if (!volume)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U16 handle = 0;
    // The volume comes from the reconstruction record, not from the command's own ldRef as in the
    // other handlers.
    rval = activeVolume0(p->ctrlId, recon.ldRef.targetId, volume, &handle);
    if (rval != 0)
        return rval;
    if (!IsReconAllowed(volume.get())) {
        DebugLog("IsReconAllowed returned false\n");
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // Any new level or drive list is not used: the volume grows onto its
    // own drives.
    return SendRaidAction(p->ctrlId, KX_MPI2_RAID_ACTION_START_RAID_FUNCTION, handle, 0,
                        KX_MPI2_RAID_ACTION_START_ONLINE_CAP_EXPANSION);
}

U32 GetReconstructionInfo(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = checkRecord(p, sizeof(KX_RECON), Check::NullFirst))
        return rc;
    auto* recon = static_cast<KX_RECON*>(p->pData);
    // Cleared before the volume is looked at, so an error or the wrong-state answer leaves an
    // empty record.
    std::memset(recon, 0, sizeof *recon);
    PageBuf volume = newPage(QJ_IR_VOL0_BYTES);
    if (!volume)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = activeVolume0(p->ctrlId, p->ldRef.targetId, volume);
    if (rval != 0)
        return rval;
    if (!IsReconInProgress(volume.get()))
        return kOxuWrongState;
    const U8 type = volType(volume.get());
    recon->ldRef.targetId = p->ldRef.targetId;
    recon->operation = KX_RECON_OP_NONE;
    // The level does not change while a volume expands, so the new level reported is the one it
    // has now, coded as in GetLDInfoFunc.
    recon->newRaidLevel = type == KX_MPI2_RAID_VOL_TYPE_RAID0 ? 0 : type == KX_MPI2_RAID_VOL_TYPE_RAID1 ? 1 : 0x11;
    return 0;
}

U32 GetLDAllowedOperation(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = checkRecord(p, sizeof(KX_LD_ALLOWED_OPS), Check::SizeFirst))
        return rc;
    KX_LD_ALLOWED_OPS ops;
    const U32 rval = GetLDAllowedOperationFunc(p->ctrlId, p->ldRef.targetId, &ops, nullptr);
    // Copied out on failure too. The function clears ops before it can fail, so the caller gets
    // zeros, or deleteLD alone, and never leftover stack bytes.
    std::memcpy(p->pData, &ops, sizeof ops);
    return rval;
}

}  // namespace qjir
