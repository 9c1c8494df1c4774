// The integrated-RAID library's readers of an adapter's RAID configuration:
// configuration, volume and physical-disk pages, with their counts kept to
// what each page really holds, and the questions the other parts ask of
// them.
#include "irlib/src/IrRaidPages.h"

#include <cstdlib>
#include <cstring>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjir {

using qjcore::GetField;

namespace {

constexpr U8 kTypeVolume = 0x08;
constexpr U8 kTypePhysDisk = 0x0A;
constexpr U8 kExtRaidConfig = 0x16;
// The status is compared with this number only after the IOC base bits are masked off, so it must
// stay the bare code.
constexpr U32 kInvalidPage = 0x22;
// Get-next walks stop after this many pages: an adapter that keeps
// answering cannot hold a command forever.
constexpr U32 kMaxWalk = 256;

// A malloc page buffer as the readers want it, freed on every path.
struct Page {
    // Callers pass `&p` to the page readers, which fill a non-null buffer instead of allocating
    // one. After a failed allocation p is null, so each user tests it before the first read.
    U8* p = nullptr;
    explicit Page(size_t size) : p(static_cast<U8*>(qjcore::QJZeroAlloc(size))) {}
    ~Page() { std::free(p); }
    // Copying is deleted because two Page objects holding one pointer would free it twice.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
};


// Common front of the page readers. The IT firmware test comes before the allocation, so a refused
// call leaves *page as it was. Once a buffer is allocated it stays in *page even when the read
// fails, and the caller has to free it on that path too.
U32 readRaidPage(U32 ctrlId, U8 type, U8 number, U8 ext, U32 address, U32 nominal, U8** page, U32* length,
                 bool clear = false) {
    if (page == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (IsCtrlIT(ctrlId))
        return QJ_STATUS_INVALID_CONFIG_PAGE;
    if (*page == nullptr) {
        *page = static_cast<U8*>(qjcore::QJZeroAlloc(nominal));
        if (*page == nullptr)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
    } else if (clear) {
        // Only a reused buffer needs this. It must be at least `nominal` bytes long, and without
        // the clearing a caller could see bytes of an earlier page behind a shorter answer.
        std::memset(*page, 0, nominal);
    }
    return ReadPage(ctrlId, type, number, ext, address, nominal, KX_MPI2_CONFIG_ACTION_READ_CURRENT, page, length);
}

U32 volumeAddress(const DEVICE_SELECTION* sel) {
    // Form 0 sends the bare handle, which asks for the volume after it, so 0xFFFF goes out as
    // 0xFFFF and starts the walk. Any other form adds the handle base and names that very volume.
    return sel->pageForm == 0 ? sel->devHandle : KX_MPI2_RAID_VOLUME_PGAD_HANDLE + sel->devHandle;
}

U32 readVolume0(const DEVICE_SELECTION* sel, U32 address, U8** page) {
    U32 length = 0;
    U32 rval = readRaidPage(sel->ctrlId, kTypeVolume, 0, 0, address, QJ_IR_VOL0_BYTES, page, &length);
    // The count is cut down only after a good read, since `length` means nothing before one. The
    // member loop in volumeInfoWalk indexes by NumPhysDisks without a bound of its own and relies
    // on this.
    if (rval == 0)
        qjcore::QJClampPageCount(*page, length, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, NumPhysDisks),
                     offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk), sizeof(KX_MPI2_RAIDVOL0_PHYS_DISK));
    return rval;
}

// The active volume page 0 of a volume's target id.
U32 activeVolumeByTarget(U32 ctrlId, U16 volTargetId, U8** page) {
    // The trailing 1 asks for a volume's handle, as in GetRaidVolumePage1. The page is then read
    // by handle, so an inactive volume ends in the status of GetActiveRaidVolumePage0, not in 0.
    S32 handle = -1;
    U32 rval = mapBusTargetToDevHandle(ctrlId, 0, volTargetId, &handle, 1);
    if (rval != 0)
        return rval;
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.devHandle = static_cast<U16>(handle);
    sel.pageForm = QJ_IR_PAGE_FORM_HANDLE;
    return GetActiveRaidVolumePage0(&sel, page);
}

U32 physDisk0ByNumber(U32 ctrlId, U8 number, U8** page) {
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.physDiskNumOrLun = number;
    return GetPhysDiskPage0(&sel, page);
}

// The target id a device handle maps to; false when it does not map.
bool targetOfHandle(U32 ctrlId, U16 handle, U8 isVolume, U16* target) {
    S32 bus = -1;
    S32 t = -1;
    // A mapping that succeeds but leaves a negative target counts as no mapping. *target is
    // written only when the answer is true, so callers give it a start value and test the result
    // first.
    if (mapDevHandleToBusTarget(ctrlId, &bus, &t, handle, isVolume) != 0 || t < 0)
        return false;
    *target = static_cast<U16>(t);
    return true;
}

// What the drive list knows before it asks whether a drive is a hot spare:
// the volume pages named it in no volume, and how many volumes they hold.
struct NoMember {
    // volumeInfoWalk counts into this through a pointer, and hotSpareWalk then compares it with
    // what the configuration pages name.
    U32 volumes = 0;
};

// Hot-spare membership of a drive target: 1 with the PhysDiskNum, 0, a
// failing allocation, or the status of a configuration or physical disk page
// that could not be read: the walk ends only at the adapter's end of the
// list, as a spare on a page not read is not known not to be the drive. A
// page whose elements fall short of the volumes, members and spares it
// counts is not whole either. Asked for the drive list (`noMember`), the
// walk also fails when a volume is there but no configuration is, or when
// the adapter's own configuration names the drive a volume's member.
U32 hotSpareWalk(U32 ctrlId, U16 targetId, U8* out, const char* fn, const NoMember* noMember = nullptr) {
    // On IT firmware the walk is skipped altogether, and the drive is answered as no hot spare.
    if (IsCtrlIT(ctrlId) == 0) {
        Page config(QJ_IR_RAID_CONFIG_BYTES);
        Page disk(sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0));
        if (config.p == nullptr || disk.p == nullptr) {
            DebugLog("%s: Memory alloc failed\n", fn);
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        // 0xFF asks for the first configuration, and each page's ConfigNum then asks for the one
        // after it. With configurations 0 and 1 the addresses sent are 0xFF, 0 and 1, and the last
        // one gets the end of the list.
        U32 address = 0xFF;
        for (U32 walk = 0; walk < kMaxWalk; ++walk) {
            // The one buffer serves every round, so it is cleared to keep elements of the previous
            // configuration from showing through.
            std::memset(config.p, 0, QJ_IR_RAID_CONFIG_BYTES);
            U32 length = 0;
            const U32 rc = ReadPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, kExtRaidConfig,
                                    address, QJ_IR_RAID_CONFIG_BYTES,
                                    KX_MPI2_CONFIG_ACTION_READ_CURRENT, &config.p, &length);
            // This has to come before the test for other errors, because the end of the list is a
            // nonzero status too.
            if (IsPageListEnd(rc)) {
                // Only the first read can show that there is no configuration at all. A later end
                // just closes a list that held something.
                if (walk == 0 && noMember != nullptr && noMember->volumes != 0) {
                    DebugLog("%s: no configuration page, yet %u volumes\n", fn, unsigned(noMember->volumes));
                    return QJ_STATUS_INVALID_CONFIG_PAGE;
                }
                break;
            }
            if (rc != 0) {
                DebugLog("%s: GetRaidConfigPage failed rval 0x%x\n", fn, rc);
                return rc;
            }
            using Config = KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0;
            // The count is taken from the bytes really read and not from NumElements alone, so the
            // loop below stays inside the page.
            const U32 count = RaidConfigElements(config.p, length);
            if (!RaidConfigWhole(config.p, count, fn))
                return QJ_STATUS_INVALID_CONFIG_PAGE;
            const bool native = (GetField<U32>(config.p, offsetof(Config, Flags)) &
                                 KX_MPI2_RAIDCONFIG0_FLAG_FOREIGN_CONFIG) == 0;
            for (U32 i = 0; i < count; ++i) {
                // Elements lie 8 bytes apart from byte 48 on, so element 2 starts at byte 64.
                const U8* e = config.p + QJ_IR_RAID_CONFIG_FIRST_ELEMENT + 8 * i;
                const U16 type = GetField<U16>(e, 0) & KX_MPI2_RAIDCONFIG0_EFLAGS_MASK_ELEMENT_TYPE;
                U16 member = 0;
                // The tests run from cheap to dear: the handle is mapped to a target only for a
                // member element of a native configuration, and only when the drive list is
                // asking. A foreign configuration naming the drive is no contradiction here.
                if (noMember != nullptr && native && type == KX_MPI2_RAIDCONFIG0_EFLAGS_VOL_PHYS_DISK_ELEMENT &&
                    targetOfHandle(ctrlId, GetField<U16>(e, offsetof(KX_MPI2_RAIDCONFIG0_CONFIG_ELEMENT,
                                                                     PhysDiskDevHandle)),
                                   0, &member) &&
                    member == targetId) {
                    DebugLog("%s: the configuration names target %u a member the volume pages left out\n", fn,
                             unsigned(targetId));
                    return QJ_STATUS_INVALID_CONFIG_PAGE;
                }
                if (type != KX_MPI2_RAIDCONFIG0_EFLAGS_HOT_SPARE_ELEMENT)
                    continue;
                const U8 number = e[5];
                // The element gives only the disk's number, so its physical disk page is read to
                // learn the handle. The buffer is reused for each spare.
                if (const U32 drc = physDisk0ByNumber(ctrlId, number, &disk.p)) {
                    DebugLog("%s: GetPhysDiskPage0 of %u failed rval 0x%x\n", fn, unsigned(number),
                             drc);
                    return drc;
                }
                U16 t = 0;
                // A spare whose handle maps to no target is passed over and the search goes on.
                // Only a failed page read ends it.
                if (targetOfHandle(ctrlId, GetField<U16>(disk.p, 4), 0, &t) && t == targetId) {
                    *out = number;
                    // 1 is an answer and not an error, so a caller that treats every nonzero
                    // result as a failure would lose the hot spares it finds.
                    return 1;
                }
            }
            const U8 next = config.p[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigNum)];
            // A page carrying the number just asked with means the adapter is not moving on, and
            // asking again would repeat it.
            if (next == address)
                break;
            address = next;
        }
        // The volume pages said the drive is in none of the volumes they
        // gave: that holds only if they gave every volume there is.
        if (noMember != nullptr)
            if (const U32 whole = VolumeWalkWhole(ctrlId, noMember->volumes, fn))
                return whole;
    }
    // Reached on IT firmware or when no spare matched. *out is filled here as well, so only the
    // return value tells a spare's number from a handle.
    QJ_IR_PD_INFO_T entry;
    *out = GetPdInfoByTargetId(ctrlId, targetId, &entry) ? static_cast<U8>(entry.devHandle) : 0xFF;
    return 0;
}

}  // namespace

bool IsPageListEnd(U32 status) {
    // The base bits are masked off first, so the code matches whether or not the adapter's status
    // came with them.
    return status != 0 && (status & ~qjcore::QJ_IOC_STATUS_BASE) == kInvalidPage;
}

bool VolumeInfoFailed(U32 status) {
    // Both 0 and the end of the list leave the membership known. Any other status means that some
    // page was not read.
    return status != 0 && !IsPageListEnd(status);
}

U32 RaidConfigElements(const U8* page, U32 length) {
    // This also guards the subtraction below, which is unsigned: a length of 40 would wrap to a
    // huge room instead of giving none.
    if (page == nullptr || length <= QJ_IR_RAID_CONFIG_FIRST_ELEMENT)
        return 0;
    const U32 room = (length - QJ_IR_RAID_CONFIG_FIRST_ELEMENT) / sizeof(KX_MPI2_RAIDCONFIG0_CONFIG_ELEMENT);
    const U32 count = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)];
    // With 8-byte elements a 56-byte page has room for (56 - 48) / 8 = 1, so a NumElements of 3
    // gives 1.
    return count < room ? count : room;
}

U32 GetRaidConfigPage(U32 ctrlId, U32 pageAddress, U8** page) {
    U32 length = 0;
    U32 rval = readRaidPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, kExtRaidConfig, pageAddress,
                            QJ_IR_RAID_CONFIG_BYTES, page, &length, true);
    if (rval != 0) {
        // No configuration of that number: an empty page.
        if ((rval & ~qjcore::QJ_IOC_STATUS_BASE) == kInvalidPage) {
            // The buffer is sure to exist here, as the earlier refusals carry other codes. The
            // 0x8111 for IT firmware does not match the test above and is still returned as an
            // error.
            std::memset(*page, 0, QJ_IR_RAID_CONFIG_BYTES);
            return 0;
        }
        return rval;
    }
    // Walkers read NumElements: never more elements than the page holds.
    (*page)[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)] =
        static_cast<U8>(RaidConfigElements(*page, length));
    return 0;
}

bool RaidConfigWhole(const U8* page, U32 count, const char* fn) {
    using Config = KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0;
    // The sum is made in 32 bits, as three byte counts can pass 255. One volume, two disks and one
    // spare need four elements, so a count of 3 is a shortfall, while spare elements beyond the
    // sum are accepted.
    const U32 counted =
        U32(page[offsetof(Config, NumVolumes)]) + page[offsetof(Config, NumPhysDisks)] + page[offsetof(Config, NumHotSpares)];
    if (count >= counted)
        return true;
    DebugLog("%s: configuration %u holds %u elements of %u\n", fn, unsigned(page[offsetof(Config, ConfigNum)]),
             unsigned(count), unsigned(counted));
    return false;
}

U32 VolumeWalkWhole(U32 ctrlId, U32 met, const char* fn) {
    Page config(QJ_IR_RAID_CONFIG_BYTES);
    if (config.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    using Config = KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0;
    // Adds up NumVolumes over all the configurations read, native and foreign alike, since the
    // volume walk meets inactive volumes too.
    U32 named = 0;
    U32 address = 0xFF;
    for (U32 walk = 0; walk < kMaxWalk; ++walk) {
        std::memset(config.p, 0, QJ_IR_RAID_CONFIG_BYTES);
        U32 length = 0;
        const U32 rc = ReadPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, kExtRaidConfig, address,
                                QJ_IR_RAID_CONFIG_BYTES, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &config.p, &length);
        if (IsPageListEnd(rc))
            break;
        if (rc != 0) {
            DebugLog("%s: configuration page after 0x%x failed rval 0x%x\n", fn, unsigned(address), rc);
            return rc;
        }
        const U32 count = RaidConfigElements(config.p, length);
        // A page short of its elements is refused before its volume count is used, as its counts
        // and its contents disagree.
        if (!RaidConfigWhole(config.p, count, fn))
            return QJ_STATUS_INVALID_CONFIG_PAGE;
        named += config.p[offsetof(Config, NumVolumes)];
        const U8 next = config.p[offsetof(Config, ConfigNum)];
        if (next == address)
            break;
        address = next;
    }
    // Only too few volume pages is an error: three named and two met gives 0x8111, while two named
    // and three met passes.
    if (named <= met)
        return 0;
    DebugLog("%s: the configuration pages name %u volumes, the volume pages gave %u\n", fn, unsigned(named),
             unsigned(met));
    return QJ_STATUS_INVALID_CONFIG_PAGE;
}

U32 GetActiveRaidConfigWhole(U32 ctrlId, U8** page, const char* fn) {
    U32 length = 0;
    // Read through readRaidPage and not GetRaidConfigPage, which turns a missing configuration
    // into success and would hide the case that is examined below.
    U32 rval = readRaidPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, kExtRaidConfig,
                            KX_MPI2_RAID_CONFIG_PGAD_ACTIVE, QJ_IR_RAID_CONFIG_BYTES, page, &length, true);
    if (IsPageListEnd(rval)) {
        // An adapter without an active configuration holds no active
        // volume (a foreign one is inactive until imported): one that still
        // shows an active volume lost the page, it has one.
        std::memset(*page, 0, QJ_IR_RAID_CONFIG_BYTES);
        Page volume(QJ_IR_VOL0_BYTES);
        if (volume.p == nullptr)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        DEVICE_SELECTION sel = FirstVolumeSelection(ctrlId);
        for (U32 walk = 0; walk < kMaxWalk; ++walk) {
            const U32 vrc = GetRaidVolumePage0(&sel, &volume.p);
            // Every volume was seen and none was active, so the cleared page is a true answer.
            if (IsPageListEnd(vrc))
                return 0;
            if (vrc != 0) {
                DebugLog("%s: no configuration page, and the volume page failed rval 0x%x\n", fn, vrc);
                return vrc;
            }
            if ((GetField<U32>(volume.p, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeStatusFlags)) &
                 KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE) == 0) {
                DebugLog("%s: no configuration page, yet an active volume\n", fn);
                return QJ_STATUS_INVALID_CONFIG_PAGE;
            }
            const U16 handle = GetField<U16>(volume.p, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, DevHandle));
            // The same handle again means the walk no longer advances. Every volume up to here was
            // inactive, so the empty page stands.
            if (handle == sel.devHandle)
                break;
            sel.devHandle = handle;
        }
        return 0;
    }
    if (rval != 0)
        return rval;
    // The cut count is written back before the page is judged, so later readers of NumElements
    // stay within it.
    const U32 count = RaidConfigElements(*page, length);
    (*page)[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)] = static_cast<U8>(count);
    return RaidConfigWhole(*page, count, fn) ? 0u : U32(QJ_STATUS_INVALID_CONFIG_PAGE);
}

U32 GetPhysDiskPage0(const DEVICE_SELECTION* sel, U8** page) {
    if (sel == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // 0xFF in physDiskNumOrLun is the mark for using the handle. Number 5 with handle 0x11 reads
    // disk 5 and ignores the handle.
    const U32 address = sel->physDiskNumOrLun == 0xFF ? KX_MPI2_PHYSDISK_PGAD_DEVHANDLE + sel->devHandle
                                                      : KX_MPI2_PHYSDISK_PGAD_NUMBER + sel->physDiskNumOrLun;
    return readRaidPage(sel->ctrlId, kTypePhysDisk, 0, 0, address, sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0), page,
                        nullptr);
}

U32 GetPhysDiskPage1(const DEVICE_SELECTION* sel, U8** page) {
    if (sel == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    U32 length = 0;
    // This page is addressed by number only, so devHandle is not looked at, and 0xFF has no
    // special meaning as it has for page 0.
    U32 rval = readRaidPage(sel->ctrlId, kTypePhysDisk, 1, 0, KX_MPI2_PHYSDISK_PGAD_NUMBER + sel->physDiskNumOrLun,
                            sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1), page, &length);
    if (rval == 0)
        qjcore::QJClampPageCount(*page, length, offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1, NumPhysDiskPaths),
                     offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1, PhysicalDiskPath), sizeof(KX_MPI2_RAIDPHYSDISK1_PATH));
    return rval;
}

DEVICE_SELECTION FirstVolumeSelection(U32 ctrlId) {
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.devHandle = 0xFFFF;
    // A walker changes devHandle alone. With the form switched to by-handle it would read the same
    // volume again instead of the next.
    sel.pageForm = QJ_IR_PAGE_FORM_NEXT;
    return sel;
}

U32 GetRaidVolumePage0(const DEVICE_SELECTION* sel, U8** page) {
    if (sel == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return readVolume0(sel, volumeAddress(sel), page);
}

U32 GetActiveRaidVolumePage0(const DEVICE_SELECTION* sel, U8** page) {
    U32 rval = GetRaidVolumePage0(sel, page);
    // The refusal comes after a good read, so *page already holds the inactive volume's page, and
    // a buffer allocated for it still has to be freed.
    if (rval == 0 && (GetField<U32>(*page, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE) != 0)
        return QJ_STATUS_VOLUME_FAILED;
    return rval;
}

U32 GetInactiveRaidVolumePage0(const DEVICE_SELECTION* sel, U8** page) {
    U32 rval = GetRaidVolumePage0(sel, page);
    if (rval == 0 && (GetField<U32>(*page, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE) == 0)
        return QJ_STATUS_VOLUME_FAILED;
    return rval;
}

U32 GetRaidVolumePage1(const DEVICE_SELECTION* sel, U8** page) {
    if (sel == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // Tested here as well as in readRaidPage, so that IT firmware is refused before the target is
    // mapped to a handle.
    if (IsCtrlIT(sel->ctrlId))
        return QJ_STATUS_INVALID_CONFIG_PAGE;
    S32 handle = -1;
    // The volume is found by bus and target id. Neither devHandle nor pageForm of the selection
    // plays a part.
    U32 rval = mapBusTargetToDevHandle(sel->ctrlId, sel->bus, sel->targetId, &handle, 1);
    if (rval != 0)
        return rval;
    return readRaidPage(sel->ctrlId, kTypeVolume, 1, 0, KX_MPI2_RAID_VOLUME_PGAD_HANDLE + U16(handle),
                        sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1), page, nullptr);
}

void MapPdState(const KX_MPI2_CONFIG_PAGE_RD_PDISK_0* page, U8* state) {
    if (page == nullptr || state == nullptr)
        return;
    // Only the offline case and unknown states go on to the reason test below. An unknown state
    // leaves *state as the caller set it, so it needs a value before the call.
    switch (page->PhysDiskState) {
        case KX_MPI2_RAID_PD_STATE_NOT_COMPATIBLE:
            *state = KX_PD_STATE_FAILED;
            return;
        case KX_MPI2_RAID_PD_STATE_OFFLINE:
            *state = KX_PD_STATE_OFFLINE;
            break;
        case KX_MPI2_RAID_PD_STATE_ONLINE:
        case KX_MPI2_RAID_PD_STATE_OPTIMAL:
            *state = KX_PD_STATE_ONLINE;
            return;
        case KX_MPI2_RAID_PD_STATE_HOT_SPARE:
            *state = KX_PD_STATE_HOT_SPARE;
            return;
        case KX_MPI2_RAID_PD_STATE_DEGRADED:
        case KX_MPI2_RAID_PD_STATE_REBUILDING:
            *state = KX_PD_STATE_REBUILD;
            return;
        default:
            break;
    }
    const U8 reason = page->OfflineReason;
    // Offline with reason 3 becomes failed, while offline with reason 2 stays offline.
    if (*state == KX_PD_STATE_OFFLINE && (reason == 1 || reason == 3 || reason == 6))
        *state = KX_PD_STATE_FAILED;
}

void MapLdState(U8 volumeState, U8* state) {
    if (state == nullptr)
        return;
    // States 0 and 1 both give 0, 4 gives 2 and 5 gives 3. Others leave *state untouched, so the
    // caller's start value shows through.
    switch (volumeState) {
        case 0:
        case 1:
            *state = 0;
            break;
        case 4:
            *state = 2;
            break;
        case 5:
            *state = 3;
            break;
        default:
            break;
    }
}

U64 GetVolumeSize(const KX_MPI2_CONFIG_PAGE_RAID_VOL_0* page) {
    if (page == nullptr || page->MaxLBA == 0)
        return 0;
    // MaxLBA is the last block's address, so 999 means 1000 blocks. The result is in blocks, not
    // bytes.
    return page->MaxLBA + 1;
}

namespace {

// GetPDVolumeInfo, with the volumes its walk read counted in *volumes.
U32 volumeInfoWalk(U32 ctrlId, U16 targetId, QJ_PD_VOLUME_INFO_T* record, U32* volumes) {
    if (record == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // The defaults are set before anything can fail, so later error returns leave a record that
    // reads as "in no volume".
    std::memset(record, 0, sizeof *record);
    record->volTargetId = 0xFFFF;
    record->volumeType = 0xFF;
    Page ioc6(sizeof(KX_MPI2_CONFIG_PAGE_IOC_6));
    if (ioc6.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = GetIOCPage6(ctrlId, &ioc6.p);
    // An integrated-RAID adapter has its limits page: one it answers as not
    // there is a failed read, not an adapter without volumes.
    if (rval != 0) {
        DebugLog("GetPDVolumeInfo: GetIOCPage6 failed rval %x\n", rval);
        return IsPageListEnd(rval) ? U32(QJ_STATUS_INVALID_CONFIG_PAGE) : rval;
    }
    // No volumes are possible, so this returns 0 with membership 0. Success alone therefore does
    // not mean the drive was found, and callers must look at membership.
    if (ioc6.p[offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxVolumes)] == 0)
        return 0;
    Page volume(QJ_IR_VOL0_BYTES);
    Page disk(sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0));
    if (volume.p == nullptr || disk.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    DEVICE_SELECTION sel = FirstVolumeSelection(ctrlId);
    for (U32 walk = 0; walk < kMaxWalk; ++walk) {
        rval = GetRaidVolumePage0(&sel, &volume.p);
        // For a drive in no volume this is the normal way out, with the end-of-list status handed
        // on as it is.
        if (rval != 0)
            return rval;
        // Counted before the members are looked at, so at the end of the list the count covers
        // each volume page read.
        if (volumes != nullptr)
            ++*volumes;
        const auto* vol = reinterpret_cast<const KX_MPI2_CONFIG_PAGE_RAID_VOL_0*>(volume.p);
        const U16 volHandle = GetField<U16>(volume.p, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, DevHandle));
        const U8 members = volume.p[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, NumPhysDisks)];
        // A volume has members: a page naming none is not whole, and any
        // drive may be one of those it left out.
        if (members == 0) {
            DebugLog("GetPDVolumeInfo: volume 0x%x lists no members\n", unsigned(volHandle));
            return QJ_STATUS_INVALID_CONFIG_PAGE;
        }
        for (U32 i = 0; i < members; ++i) {
            // Member entries are 4 bytes long, with the disk's number in byte 2 of each.
            const U8 number = volume.p[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk) + 4 * i + 2];
            // A member not read may be the drive. Its page answered invalid
            // is not the end of a list (the volume names it): a failure.
            if (const U32 drc = physDisk0ByNumber(ctrlId, number, &disk.p)) {
                DebugLog("GetPDVolumeInfo: GetPhysDiskPage0 of %u failed rval 0x%x\n", unsigned(number), drc);
                return IsPageListEnd(drc) ? QJ_STATUS_INVALID_CONFIG_PAGE : drc;
            }
            const auto* pd = reinterpret_cast<const KX_MPI2_CONFIG_PAGE_RD_PDISK_0*>(disk.p);
            U16 t = 0;
            // A member marked missing is skipped even when its handle maps to the wanted target,
            // and the search goes on through the other members and volumes.
            if (!targetOfHandle(ctrlId, pd->DevHandle, 0, &t) || t != targetId ||
                pd->OfflineReason == KX_MPI2_PHYSDISK0_OFFLINE_REASON_MISSING)
                continue;
            std::memcpy(record->physDiskPage0, disk.p, sizeof record->physDiskPage0);
            const U16 blockSize = GetField<U16>(volume.p, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, BlockSize));
            // A host size above the device's holds no metadata.
            const U64 spare = pd->DeviceMaxLBA > pd->HostMaxLBA ? pd->DeviceMaxLBA - pd->HostMaxLBA : 0;
            // Blocks times block size, shifted down to MiB: 1,048,576 spare blocks of 512 bytes
            // are 536,870,912 bytes, which gives 512.
            record->metaDataSize = (spare * blockSize) >> 20;
            const U32 flags = GetField<U32>(volume.p, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeStatusFlags));
            record->badBlockTableFull = (flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_BAD_BLOCK_TABLE_FULL) ? 1 : 0;
            // Gives 1 for an active volume and 2 for an inactive one, so any nonzero value means
            // member.
            record->membership = 1 + ((flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE) ? 1 : 0);
            record->volumeMaxLBA = GetField<U64>(volume.p, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, MaxLBA));
            S32 bus = -1;
            S32 volTarget = -1;
            rval = mapDevHandleToBusTarget(ctrlId, &bus, &volTarget, volHandle, 1);
            // When the volume's handle does not map, volTargetId keeps 0xFFFF. The rest of the
            // record is still filled, and the mapping's status is returned with it.
            if (rval == 0)
                record->volTargetId = static_cast<U16>(volTarget);
            record->volumeState = vol->VolumeState;
            record->volumeType = vol->VolumeType;
            return rval;
        }
        if (volHandle == sel.devHandle)
            break;
        sel.devHandle = volHandle;
    }
    return rval;
}

}  // namespace

U32 GetPDVolumeInfo(U32 ctrlId, U16 targetId, QJ_PD_VOLUME_INFO_T* record) {
    return volumeInfoWalk(ctrlId, targetId, record, nullptr);
}

U32 DriveRaidIdentity(U32 ctrlId, U16 targetId, QJ_PD_VOLUME_INFO_T* record, U8* spare) {
    if (spare == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    *spare = 0xFF;
    NoMember noMember;
    // The volume walk must come first: its count is what the hot-spare walk checks the
    // configuration pages against.
    const U32 rc = volumeInfoWalk(ctrlId, targetId, record, &noMember.volumes);
    if (VolumeInfoFailed(rc))
        return rc;
    // A member is not looked up as a spare, so *spare stays 0xFF.
    if (record->membership != 0)
        return 0;
    if (targetId == 0xFFFF)
        return QJ_STATUS_INVALID_PARAMETER;
    // A local takes the number because hotSpareWalk also writes a handle when the drive is no
    // spare, and that must not reach *spare.
    U8 number = 0xFF;
    const U32 found = hotSpareWalk(ctrlId, targetId, &number, "DriveRaidIdentity", &noMember);
    if (found != 0 && found != 1)
        return found;
    if (found == 1)
        *spare = number;
    return 0;
}

U32 IsPdHSP(U32 ctrlId, U16 deviceId, U8* out) {
    if (out == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // 0xFFFF is refused without a lookup and ends in the same status as a device id that has no
    // target.
    const S32 target = deviceId == 0xFFFF ? -1 : GetTargetIdByDeviceId(ctrlId, deviceId);
    if (target < 0)
        return QJ_STATUS_INVALID_PARAMETER;
    return hotSpareWalk(ctrlId, static_cast<U16>(target), out, "IsPdHSP");
}

U32 IsPdHSPByTargetId(U32 ctrlId, U16 targetId, U8* out) {
    if (out == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (targetId == 0xFFFF)
        return QJ_STATUS_INVALID_PARAMETER;
    // Without the NoMember argument the checks against the volume pages are left out, so this
    // answers from the spare elements alone.
    return hotSpareWalk(ctrlId, targetId, out, "IsPdHSPByTargetId");
}

U32 IsLdRebuildActive(U32 ctrlId, U16 volTargetId, U8* active) {
    if (active == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    *active = 0;
    Page volume(QJ_IR_VOL0_BYTES);
    if (volume.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    // An inactive volume comes back as an error status, with *active already set to 0.
    U32 rval = activeVolumeByTarget(ctrlId, volTargetId, &volume.p);
    if (rval != 0)
        return rval;
    const U32 flags = GetField<U32>(volume.p, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeStatusFlags));
    const U8 state = volume.p[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeState)];
    *active = (flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_RESYNC_IN_PROGRESS) != 0 && state != 1 ? 1 : 0;
    return 0;
}

U32 readVolume0ByHandle(U32 ctrlId, U16 handle, PageBuf& page, bool activeOnly) {
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.devHandle = handle;
    sel.pageForm = QJ_IR_PAGE_FORM_HANDLE;
    // readInto supplies the buffer pointer, and the lambda adds the selection and picks the
    // reader. It holds `sel` by reference, so it may be used only during this call.
    return readInto(page, [&](U8** p) {
        return activeOnly ? GetActiveRaidVolumePage0(&sel, p) : GetRaidVolumePage0(&sel, p);
    });
}

}  // namespace qjir
