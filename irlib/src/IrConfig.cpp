// The integrated-RAID library's configuration layer: an adapter's volumes
// and hot spares read as the RAID firmware's configuration record (one
// array, one logical drive and one span per volume; every spare global),
// volumes and spares created from the tool's record with their undo, the
// whole configuration cleared, and the RAID actions the other volume
// commands send.
#include "irlib/src/IrConfig.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjThread.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrHostMap.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrLogicalDrive.h"
#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPdInfo.h"
#include "irlib/src/IrRaidAction.h"
#include "irlib/src/IrRaidPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/KxMpiRaidCreate.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlAllowedOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace qjir {

using qjcore::GetField;

namespace {

// Values of params.PRL. AddLogicalDrive refuses a level outside these three, and AddConfigFunc
// allows a span depth of 2 with kPrlRaid1 alone.
constexpr U8 kPrlRaid0 = 0x00;
constexpr U8 kPrlRaid1 = 0x01;
constexpr U8 kPrlRaid1E = 0x11;
constexpr U8 kPiType8 = 8;
constexpr U32 kMaxArrayDrives = 32;
constexpr U32 kProbeBytes = 616;
constexpr U32 kPdListBytes = 6152;
constexpr U32 kMan4Bytes = 108;
constexpr U32 kMan10Bytes = 104;
constexpr U32 kPhysDisk0Bytes = 120;
constexpr U32 kPhysDisk1Bytes = 36;
// Get-next walks stop after this many pages, or when an answer does not
// move the address on: an adapter that repeats a page cannot hold a
// command for ever.
constexpr U32 kMaxWalk = 256;
// Asked for after a volume is created, before its handle is looked up, and once more at the end of
// AddConfigFunc. Adding two volumes therefore asks for three such pauses.
constexpr U32 kCreateSettleMs = 5000;
// Manufacturing page 4: the volume settings of each type, the resync rate
// and the data scrub duration.
constexpr size_t kMan4Raid0Settings = 0x48;
constexpr size_t kMan4Raid1ESettings = 0x4C;
constexpr size_t kMan4Raid1Settings = 0x50;
constexpr size_t kMan4ResyncRate = 0x65;
constexpr size_t kMan4ScrubDuration = 0x66;
constexpr U32 kMan10PiCapable = 0x100;

// The three helpers share one layout: elements of 8 bytes, with the flags in bytes 0-1, the volume
// handle in bytes 2-3 and the disk number in byte 5. The handle of element 3 lies 26 bytes past
// the first element. None checks `i`, so callers keep it below the page's NumElements.
U8 elementType(const U8* page, U32 i) {
    return U8(GetField<U16>(page, QJ_IR_RAID_CONFIG_FIRST_ELEMENT + 8 * i) &
              KX_MPI2_RAIDCONFIG0_EFLAGS_MASK_ELEMENT_TYPE);
}
U16 elementVolHandle(const U8* page, U32 i) {
    return GetField<U16>(page, QJ_IR_RAID_CONFIG_FIRST_ELEMENT + 8 * i + 2);
}
U8 elementPhysDiskNum(const U8* page, U32 i) { return page[QJ_IR_RAID_CONFIG_FIRST_ELEMENT + 8 * i + 5]; }

// One RAID ACTION with host-to-adapter data; `reply` (44 bytes) receives
// the adapter's reply when not null.
U32 sendDataAction(U32 ctrlId, U8 action, U16 volHandle, U32 dataWord, void* data, U32 dataLen,
                   U8* reply = nullptr) {
    return SendRaidActionData(ctrlId, action, volHandle, 0, dataWord, data, dataLen, reply);
}

// A cleared selection of the controller.
DEVICE_SELECTION selectionOf(U32 ctrlId) {
    DEVICE_SELECTION sel;
    // Callers set just the fields their request needs. The rest must be zero and not stack
    // remains, since the page readers and RAID actions receive the whole record.
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    return sel;
}

// Volumes are looked up on bus 0, and the last argument 1 asks for a volume and not a drive.
// *handle is written on success alone.
U32 volumeHandleOf(U32 ctrlId, U16 targetId, U16* handle) {
    S32 h = -1;
    const U32 rc = mapBusTargetToDevHandle(ctrlId, 0, targetId, &h, 1);
    if (rc != 0)
        return rc;
    *handle = U16(h);
    return 0;
}

// A negative target counts as not found even when the mapping reports success. *target is left
// alone on false, and the bus is dropped, so this suits callers that need the target alone.
bool targetOf(U32 ctrlId, U16 handle, U8 isVolume, U16* target) {
    S32 bus = -1;
    S32 t = -1;
    if (mapDevHandleToBusTarget(ctrlId, &bus, &t, handle, isVolume) != 0 || t < 0)
        return false;
    *target = U16(t);
    return true;
}

// `page` comes from newPage(QJ_IR_RAID_CONFIG_BYTES). Judged whole, as
// ReadConfigFunc's: a clear or a count over a page that lost volumes would
// act on a part of the configuration.
U32 readActiveConfig(U32 ctrlId, PageBuf& page) {
    // Callers such as ClearConfigFunc pass newPage's result unchecked, so a failed allocation
    // becomes a status here.
    if (!page)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    return readInto(page, [&](U8** p) { return GetActiveRaidConfigWhole(ctrlId, p, "readActiveConfig"); });
}

// eachElement's body answer for an element that is read but not kept.
constexpr U32 kNotKept = 0xFFFFFFFFu;

// Runs body(i) for each element of `type`, counting in *kept the ones it
// keeps (answer 0), at most `slots`: the page's counts size the slots, so
// an element past them is logged and skipped. The first failure ends it.
template <typename Body>
U32 eachElement(const U8* page, U32 elements, U8 type, U32 slots, U32* kept, const char* what, Body body) {
    for (U32 i = 0; i < elements; ++i) {
        if (elementType(page, i) != type)
            continue;
        // The walk goes on past a full table, so that each surplus element is logged. With 2 slots
        // and 3 volume elements, the third is logged and the answer is still 0.
        if (*kept >= slots) {
            DebugLog("ReadConfigFunc: %s element %u beyond the page's count %u skipped\n", what, i, slots);
            continue;
        }
        // While body runs, *kept is the index of the slot to fill, which is why callers capture
        // their counter by reference. It moves on after an answer of 0 alone: when the first spare
        // is answered with kNotKept and the second with 0, the second lands in slot 0 and no gap
        // is left.
        const U32 rc = body(i);
        if (rc == 0)
            ++*kept;
        else if (rc != kNotKept)
            return rc;
    }
    return 0;
}

// Fills the header bytes alone, so nothing behind them in *head may be read. `size` is that of the
// full configuration whatever the caller's buffer holds: 2 volumes and 1 spare give the header,
// two arrays, two drive records and one spare record.
void writeHeader(KX_CONFIG_DATA* head, U16 volumes, U16 spares) {
    std::memset(head, 0, KX_CONFIG_HEADER_SIZE);
    head->size = U32(KX_CONFIG_HEADER_SIZE + volumes * (sizeof(KX_ARRAY) + sizeof(KX_LD_CONFIG)) +
                     spares * sizeof(KX_SPARE));
    head->arrayCount = volumes;
    head->arraySize = sizeof(KX_ARRAY);
    head->logDrvCount = volumes;
    head->logDrvSize = sizeof(KX_LD_CONFIG);
    head->sparesCount = spares;
    head->sparesSize = sizeof(KX_SPARE);
}

// The header into a caller's buffer of `size` bytes (at least 16).
void putHeader(void* out, U32 size, const KX_CONFIG_DATA& head) {
    std::memcpy(out, &head, std::min<U32>(size, KX_CONFIG_HEADER_SIZE));
}

// Goes through the command's entry, so its size and null checks and the clearing of the buffer
// hold for the internal callers too.
U32 readConfigInto(U32 ctrlId, void* buffer, U32 size) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CONFIG_CMD_TYPE;
    p.cmd = QJ_READ_CONFIG;
    p.ctrlId = ctrlId;
    p.pData = buffer;
    p.dataSize = size;
    return ReadConfig(&p);
}

}  // namespace

// --- reading ---------------------------------------------------------------------------------

U32 ReadConfig(QJ_LIB_CMD_PARAM_T* p) {
    // ReadConfigFunc uses pData without a check, so these tests must come first. 16 bytes is also
    // the least putHeader is meant for.
    if (p->dataSize < 16)
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // Some failures return before a header is written. The caller then finds zeros and not what
    // its buffer held before.
    std::memset(p->pData, 0, p->dataSize);
    return ReadConfigFunc(p);
}

// Reads the active configuration page, then a volume page or disk page for its elements, and
// collects the records in vectors. The caller's buffer gets them only once every read has
// succeeded. A buffer too small for the result is answered with status 0 and the header alone, so
// a caller must compare the header's size with its own dataSize before it looks at any record.
U32 ReadConfigFunc(QJ_LIB_CMD_PARAM_T* p) {
    const U32 ctrlId = p->ctrlId;
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    if (!config) {
        DebugLog("ReadConfigFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    KX_CONFIG_DATA head;
    // The spares counted here size the room for more: a page that lost
    // elements, or lost itself while volumes are there, is a failure.
    U32 rval = readInto(config, [&](U8** pg) { return GetActiveRaidConfigWhole(ctrlId, pg, "ReadConfigFunc"); });
    // The caller gets a header with zero counts along with the failure status, so a look at the
    // buffer finds no volumes or spares.
    if (rval != 0) {
        writeHeader(&head, 0, 0);
        putHeader(p->pData, p->dataSize, head);
        return rval;
    }
    DebugLog("GetRaidConfigPage success\n");
    const U8* page = config.get();
    // Each count is a single byte of the page, so the vectors below hold at most 255 records each.
    const U32 volumeSlots = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumVolumes)];
    const U32 spareSlots = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumHotSpares)];
    const U32 elements = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)];
    std::vector<KX_ARRAY> arrays;
    std::vector<KX_LD_CONFIG> lds;
    std::vector<KX_SPARE> spares;
    // The records start as zeros, so fields nobody fills go out as zero: a spare gets its device
    // id below and nothing else.
    try {
        arrays.assign(volumeSlots, KX_ARRAY{});
        lds.assign(volumeSlots, KX_LD_CONFIG{});
        spares.assign(spareSlots, KX_SPARE{});
    } catch (const std::bad_alloc&) {
        DebugLog("ReadConfigFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }

    PageBuf volume = newPage(QJ_IR_VOL0_BYTES);
    PageBuf disk = newPage(kPhysDisk0Bytes);
    if (!volume || !disk)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 volumes = 0;
    rval = eachElement(page, elements, KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT, volumeSlots, &volumes, "volume",
                       [&](U32 i) {
                           DEVICE_SELECTION sel = selectionOf(ctrlId);
                           sel.devHandle = elementVolHandle(page, i);
                           sel.pageForm = QJ_IR_PAGE_FORM_HANDLE;
                           // One buffer serves all volumes. Clearing it keeps bytes of the volume
                           // before from passing for this one's.
                           std::memset(volume.get(), 0, QJ_IR_VOL0_BYTES);
                           const U32 rc = readInto(volume, [&](U8** pg) { return GetRaidVolumePage0(&sel, pg); });
                           if (rc != 0)
                               return rc;
                           // `volumes` is at once the slot, the array reference and the drive
                           // index. Volumes are thus numbered 0, 1, 2 in page order, and drive
                           // record v refers to array v.
                           return FillArrayAndLd(ctrlId, &arrays[volumes], &lds[volumes], U16(volumes),
                                                 volume.get());
                       });
    if (rval != 0)
        return rval;
    U32 spareCount = 0;
    // Leads from the element's disk number to disk page 0, from the device handle in its bytes 4-5
    // to a target id, and from there to the device id in the drive cache. A spare lost on the way
    // is left out and the read still succeeds, unless the cache reports that its drive list could
    // not be read.
    rval = eachElement(
        page, elements, KX_MPI2_RAIDCONFIG0_EFLAGS_HOT_SPARE_ELEMENT, spareSlots, &spareCount, "hot-spare",
        [&](U32 i) {
            DEVICE_SELECTION sel = selectionOf(ctrlId);
            sel.physDiskNumOrLun = elementPhysDiskNum(page, i);
            const U32 rc = readInto(disk, [&](U8** pg) { return GetPhysDiskPage0(&sel, pg); });
            if (rc != 0)
                return rc;
            U16 target = 0;
            if (!targetOf(ctrlId, GetField<U16>(disk.get(), 4), 0, &target))
                return kNotKept;
            const S32 deviceId = GetDeviceIdByTargetId(ctrlId, target);
            if (deviceId < 0) {
                DebugLog("ReadConfigFunc: hot spare of target %u not in the drive cache\n", unsigned(target));
                // A drive list that was not read leaves out every spare.
                const U32 failure = GetPdCacheFailure(ctrlId);
                return failure != 0 ? failure : kNotKept;
            }
            spares[spareCount].ref.deviceId = U16(deviceId);
            DebugLog("ReadConfigFunc: HSP added nHotSpareCount = %d, physdiskstate = %d", int(spareCount + 1),
                     int(disk.get()[offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, PhysDiskState)]));
            return U32(0);
        });
    if (rval != 0)
        return rval;

    // The header takes the numbers of records kept, which may be lower than the page's counts, so
    // that no empty record is announced.
    writeHeader(&head, U16(volumes), U16(spareCount));
    // Covers callers that come here without ReadConfig, and leaves zeros behind the end of a
    // configuration shorter than the buffer.
    std::memset(p->pData, 0, p->dataSize);
    // GetConfigSize rests on this answer. For a configuration of 2000 bytes and a buffer of 616,
    // the header reports 2000 and the status is 0.
    if (p->dataSize < head.size) {
        putHeader(p->pData, p->dataSize, head);
        return 0;
    }
    auto* out = static_cast<KX_CONFIG_DATA*>(p->pData);
    // The header goes in first: the section accessors get just the record and an index, so they
    // depend on the counts it holds.
    std::memcpy(out, &head, KX_CONFIG_HEADER_SIZE);
    for (U32 v = 0; v < volumes; ++v) {
        std::memcpy(kxConfigArray(out, v), &arrays[v], sizeof(KX_ARRAY));
        std::memcpy(kxConfigLd(out, v), &lds[v], sizeof(KX_LD_CONFIG));
    }
    for (U32 s = 0; s < spareCount; ++s)
        std::memcpy(kxConfigSpare(out, s), &spares[s], sizeof(KX_SPARE));
    return 0;
}

// Builds the array and drive record of one volume from its volume page 0. GetLDInfoFunc supplies
// the drive record, and the members come from their disk pages in the page's order. A failure can
// leave the array partly filled, which does no harm to ReadConfigFunc since it then gives up the
// whole result.
U32 FillArrayAndLd(U32 ctrlId, KX_ARRAY* array, KX_LD_CONFIG* ld, U16 arrayRef, const U8* volPage0) {
    if (array == nullptr || ld == nullptr || volPage0 == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    PageBuf disk0 = newPage(kPhysDisk0Bytes);
    PageBuf disk1 = newPage(kPhysDisk1Bytes);
    if (!disk0 || !disk1) {
        DebugLog("FillArrayAndLd: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    KX_LD_INFO info;
    std::memset(&info, 0, sizeof info);
    U32 rval = GetLDInfoFunc(ctrlId, &info, volPage0, arrayRef);
    if (rval != 0) {
        DebugLog("FillArrayAndLd: GetLDInfoFunc failed, nLogDrvIndex: %d, rval: 0x%x\n", int(arrayRef), rval);
        return rval;
    }
    std::memset(array, 0, sizeof *array);
    std::memcpy(ld, &info.ldConfig, sizeof *ld);
    array->arrayRef = arrayRef;
    // This is the number of blocks taken on one member, not the volume's capacity. GetArrayInfo
    // multiplies it by the number of drives to get the raw size.
    array->size = ld->span[0].numBlocks;

    U32 members = volPage0[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, NumPhysDisks)];
    if (members > kMaxArrayDrives) {
        // An array record has room for 32 members.
        DebugLog("FillArrayAndLd: %u members, the array keeps %u\n", members, kMaxArrayDrives);
        members = kMaxArrayDrives;
    }
    const U16 volHandle = GetField<U16>(volPage0, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, DevHandle));
    for (U32 i = 0; i < members; ++i) {
        DEVICE_SELECTION sel = selectionOf(ctrlId);
        // Member entries are 4 bytes long with the disk number in byte 2, so the number of member
        // 1 is 6 bytes into the table.
        sel.physDiskNumOrLun = volPage0[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk) + 4 * i + 2];
        rval = readInto(disk0, [&](U8** pg) { return GetPhysDiskPage0(&sel, pg); });
        if (rval != 0) {
            DebugLog("FillArrayAndLd: GetPhysDiskPage0 failed, devSel.PhysDiskNum: %d, rval: 0x%x\n",
                     int(sel.physDiskNumOrLun), rval);
            return rval;
        }
        const auto pd0 = viewOf<KX_MPI2_CONFIG_PAGE_RD_PDISK_0>(disk0.get());
        auto& entry = array->pd[array->numDrives];
        // 0xFFFF stands for a member without a known drive. It stays for a disk reported missing,
        // and when the volume's target or the drive itself is not found. Such a member is still
        // counted and still gets its state, so the array shows its full width.
        entry.ref.deviceId = 0xFFFF;
        if (pd0.OfflineReason != KX_MPI2_PHYSDISK0_OFFLINE_REASON_MISSING) {
            U16 volTarget = 0;
            if (targetOf(ctrlId, volHandle, 1, &volTarget)) {
                QJ_IR_PD_INFO_T e;
                if (GetPdInfoByPhysDiskNum(ctrlId, pd0.PhysDiskNum, volTarget, &e)) {
                    entry.ref.deviceId = e.deviceId;
                    // The record has one byte for the enclosure's device id, so the upper half is
                    // cut: 0x0112 becomes 0x12.
                    entry.encl.pd = U8(e.enclDeviceId & 0xFF);
                    DebugLog("FillArrayAndLd: pArray->pd[pArray->numDrives].encl.pd 0x%x\n", unsigned(entry.encl.pd));
                } else if (const U32 failure = GetPdCacheFailure(ctrlId)) {
                    // Not a missing member: a drive list that was not read.
                    return failure;
                }
                DebugLog("FillArrayAndLd: target = %d,\n", int(volTarget));
            }
        }
        DebugLog("FillArrayAndLd: deviceId = %d, pRaidPhysPage0->PhysDiskState = 0x%X, "
                 "pRaidPhysPage0->PhysDiskStatusFlags = 0x%X\n",
                 int(entry.ref.deviceId), unsigned(pd0.PhysDiskState), pd0.PhysDiskStatusFlags);
        U8 state = 0;
        MapPdState(&pd0, &state);
        entry.fwState = state;
        // Disk page 1 tells where the drive sits, with the slot in byte 0x20 and the flags word at
        // 0x22. The slot is taken when there is a path and the flags are not 1. Otherwise it stays
        // 0 and the two values are logged, but a failed read of the page ends the whole array.
        rval = readInto(disk1, [&](U8** pg) { return GetPhysDiskPage1(&sel, pg); });
        if (rval != 0)
            return rval;
        const U8 paths = disk1.get()[offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1, NumPhysDiskPaths)];
        const U16 flags = GetField<U16>(disk1.get(), 0x22);
        if (paths != 0 && flags != 0x0001) {
            entry.encl.slot = disk1.get()[0x20];
            DebugLog("FillArrayAndLd: pArray->pd[pArray->numDrives].encl.slot 0x%x\n", unsigned(entry.encl.slot));
        } else {
            DebugLog("FillArrayAndLd: pRaidPhysPage1->NumPhysDiskPaths %d, pRaidPhysPage1->Path[0].Flags %d\n",
                     int(paths), int(flags));
        }
        // Raised last, because `entry` was chosen by this count: it is the index of the member at
        // work and the number of members finished.
        ++array->numDrives;
    }
    return 0;
}

U32 GetConfigSize(U32 ctrlId, U32* size) {
    if (size == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // The probe needs no room for the records. A larger configuration is answered with its header
    // alone, and the total size is in the first four bytes either way. On failure *size is set to
    // 0.
    U8 probe[kProbeBytes];
    const U32 rc = readConfigInto(ctrlId, probe, sizeof probe);
    *size = rc == 0 ? GetField<U32>(probe, 0) : 0;
    return rc;
}

U32 GetConfig(U32 ctrlId, U32 size, void* buffer) {
    if (buffer == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return readConfigInto(ctrlId, buffer, size);
}

// Asks for the size, allocates and reads again. Both reads go to the adapter, so the configuration
// may change in between. On success *out holds a record whose sections lie within it. After a late
// failure *out may hold data that was refused, so callers go by the status.
U32 ReadWholeConfig(U32 ctrlId, std::vector<U8>* out) {
    if (out == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    U32 size = 0;
    U32 rval = GetConfigSize(ctrlId, &size);
    if (rval != 0)
        return rval;
    // Checked before the allocation, so that an odd size neither asks for a huge buffer nor leaves
    // one too short for the header.
    if (size < KX_CONFIG_HEADER_SIZE || size > KX_CONFIG_MAX_READ)
        return QJ_STATUS_INVALID_DATA_SIZE;
    try {
        out->assign(size, 0);
    } catch (const std::bad_alloc&) {
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // When the configuration grew since the size was asked, this still succeeds but brings the
    // header alone, with the larger size. The comparison below then refuses it, as the records it
    // announces are not there.
    rval = GetConfig(ctrlId, size, out->data());
    if (rval != 0)
        return rval;
    // No header is believed that claims more than was read, nor sections of
    // another record size than this library writes.
    const auto* cfg = reinterpret_cast<const KX_CONFIG_DATA*>(out->data());
    if (cfg->arraySize != sizeof(KX_ARRAY) || cfg->logDrvSize != sizeof(KX_LD_CONFIG) ||
        kxConfigDataSize(*cfg) > out->size())
        return QJ_STATUS_INVALID_DATA_SIZE;
    return 0;
}

// --- adding ----------------------------------------------------------------------------------

U32 AddConfig(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < 16)
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // The record is judged whole before any count in it is believed.
    U32 rval = CheckAddConfigRecord(p->pData, p->dataSize);
    if (rval != 0)
        return rval;
    // The caller's record is changed in place: a created drive gets its target id, and a RAID 1
    // drive has its stripe size set to 0.
    rval = AddConfigFunc(p->ctrlId, static_cast<KX_CONFIG_DATA*>(p->pData));
    return RescanHostAfterChange(p->ctrlId, rval);
}

// Checks the request against the adapter's limits first, then creates the volumes and after them
// the spares. The checks before the creating loop need no undo, as nothing has been sent yet. From
// there on a failure calls CleanUp with the number of drives or spares finished so far, and its
// own status is what the caller gets.
U32 AddConfigFunc(U32 ctrlId, KX_CONFIG_DATA* cfg) {
    if (cfg == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    PageBuf ioc6 = newPage(QJ_IR_IOC_PAGE6_BYTES);
    if (!ioc6) {
        DebugLog("AddConfigFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 rval = readInto(ioc6, [&](U8** pg) { return GetIOCPage6(ctrlId, pg); });
    if (rval != 0) {
        DebugLog("AddConfigFunc: GetIOCPage6 failed rval %d\n", int(rval));
        return rval;
    }
    const auto page6 = viewOf<KX_MPI2_CONFIG_PAGE_IOC_6>(ioc6.get());
    U32 native = 0;
    rval = GetNumberOfNativeVolumes(ctrlId, &native);
    if (rval != 0) {
        DebugLog("AddConfigFunc: GetNumberOfNativeVolumes failed rval %d\n", int(rval));
        return rval;
    }
    U32 foreign = 0;
    rval = GetNumberOfForeignVolumes(ctrlId, &foreign);
    if (rval != 0) {
        DebugLog("AddConfigFunc: GetNumberOfForeignVolumes failed rval %d\n", int(rval));
        return rval;
    }
    // With room for 2 volumes and 1 present, a record of 2 more is refused: 2 + 1 is over 2. The
    // sum may equal the maximum.
    if (U32(cfg->logDrvCount) + native > page6.MaxVolumes) {
        DebugLog("AddConfigFunc: Maximum volume supported by ctrl has reached, maxvol %d\n", int(page6.MaxVolumes));
        return QJ_STATUS_MAX_VOLUMES;
    }
    // Goes through all drives before the first is created, so a bad span depth in the last one
    // cannot leave earlier volumes behind.
    for (U32 i = 0; i < cfg->logDrvCount; ++i) {
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, i);
        if (ld->params.spanDepth > 2) {
            DebugLog("AddConfigFunc: Incorrect span depth %d\n", int(ld->params.spanDepth));
            return QJ_STATUS_INVALID_SPAN_DEPTH;
        }
        if (ld->params.spanDepth == 2 && ld->params.PRL != kPrlRaid1) {
            DebugLog("AddConfigFunc: Incorrect raid level %d\n", int(ld->params.PRL));
            return QJ_STATUS_INVALID_RAID_LEVEL;
        }
    }
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    rval = readActiveConfig(ctrlId, config);
    if (rval != 0)
        return rval;
    // New disks are the members of the record's arrays plus its spares. They are added to the
    // disks and spares in the active configuration: with 8 members and 1 spare in use and a limit
    // of 10, a pair of drives is refused, since 9 + 2 is over 10.
    U32 needed = cfg->sparesCount;
    for (U32 a = 0; a < cfg->arrayCount; ++a)
        needed += kxConfigArray(cfg, a)->numDrives;
    const U8* page = config.get();
    const U32 inUse = U32(page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumPhysDisks)]) +
                      page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumHotSpares)];
    if (inUse + needed > page6.MaxPhysDisks) {
        DebugLog("AddConfigFunc: Max Phys disks reached, maxPhysDisks %d, NumActivePhysDisks %d ConfigPage-GHS %d "
                 "numPDs %d SpareCount %d\n",
                 int(page6.MaxPhysDisks), int(page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumPhysDisks)]),
                 int(page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumHotSpares)]),
                 int(needed - cfg->sparesCount), int(cfg->sparesCount));
        return QJ_STATUS_MAX_PDS_IN_VOLUMES;
    }

    for (U32 i = 0; i < cfg->logDrvCount; ++i) {
        KX_LD_CONFIG* ld = kxConfigLd(cfg, i);
        // Arrays are found by their reference and not by position, so the record may list them in
        // another order than its drives. The first span alone names the array to build from.
        const int a = kxConfigFindArray(cfg, ld->span[0].arrayRef, false);
        if (a < 0) {
            // Drives 0 to i-1 exist at this point, which makes i the number to undo. Drive i
            // itself has not been sent.
            CleanUp(ctrlId, 0, i, cfg);
            DebugLog("AddConfigFunc: Incorrect arrayref specified in span pLdConfig[i].span[0].arrayRef %d\n",
                     int(ld->span[0].arrayRef));
            return QJ_STATUS_INVALID_PARAMETER;
        }
        const KX_ARRAY* array = kxConfigArray(cfg, U32(a));
        const U8 prl = ld->params.PRL;
        // Holds the level against the adapter's capability bits. Pairs of level and drive count
        // not listed keep `true` and are left to AddLogicalDrive, which for example refuses RAID 1
        // with three drives and unknown levels.
        bool capable = true;
        if (prl == kPrlRaid0)
            capable = (page6.CapabilitiesFlags & 0x2) != 0;
        else if (prl == kPrlRaid1 && array->numDrives == 2)
            capable = (page6.CapabilitiesFlags & 0x8) != 0;
        else if (prl == kPrlRaid1E && array->numDrives > 2)
            capable = (page6.CapabilitiesFlags & 0x4) != 0;
        if (!capable) {
            CleanUp(ctrlId, 0, i, cfg);
            DebugLog("AddConfigFunc: Incorrect RAID Level, pLdConfig[i].params.PRL %d\n", int(prl));
            return QJ_STATUS_INVALID_RAID_LEVEL;
        }
        rval = AddLogicalDrive(ctrlId, ld, array);
        if (rval != 0) {
            DebugLog("AddConfigFunc: AddLogicalDrive failed for ld %d rval %d\n", int(i), int(rval));
            CleanUp(ctrlId, 0, i, cfg);
            return rval;
        }
    }
    // Spares come after the volumes. CreateHotSpare refreshes the drive cache after each success,
    // so the next spare is looked up in a current one.
    for (U32 k = 0; k < cfg->sparesCount; ++k) {
        rval = CreateHotSpare(ctrlId, kxConfigSpare(cfg, k));
        if (rval != 0) {
            DebugLog("AddConfigFunc: CreateHotSpare failed for ld %d rval %d\n", int(k), int(rval));
            // The 1 changes what the count means: all of the record's volumes go, and of its
            // spares the first k.
            CleanUp(ctrlId, 1, k, cfg);
            return rval;
        }
    }
    // The cache is read after the pause, so that it is filled from an adapter that had time to
    // settle.
    PauseOutsideController(ctrlId, kCreateSettleMs);
    RefreshCacheAndWait(ctrlId);
    return 0;
}

// Turns one drive record and its array into a creation request: level, state and block size of the
// members, volume size, stripe, the adapter's default settings and the members' target ids.
// Nothing is sent before CreateRAIDVolume, so a refusal on the way leaves the adapter unchanged.
// Results go back into *ld, which the caller must keep for CleanUp.
U32 AddLogicalDrive(U32 ctrlId, KX_LD_CONFIG* ld, const KX_ARRAY* array) {
    if (ld == nullptr || array == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::unique_ptr<CQJIRPDInfo> cache(new (std::nothrow) CQJIRPDInfo);
    const U32 n = std::min<U32>(array->numDrives, kMaxArrayDrives);
    std::vector<DEVICE_SELECTION> sel;
    try {
        sel.assign(std::max<U32>(n, 1), DEVICE_SELECTION{});
    } catch (const std::bad_alloc&) {
        // Dropping the cache copy lets the one test below report either failed allocation.
        cache.reset();
    }
    if (!cache) {
        DebugLog("AddLogicalDrive: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // The members' target ids are later taken from this copy, so the lookups for one volume all
    // see the same state of the drive cache.
    GetCacheCopy(ctrlId, cache.get());
    const U8 prl = ld->params.PRL;
    // Refuses RAID 1E with a non-zero RLQ, RAID 1 with more than two drives, and an array without
    // drives. The last matters below, where sel[0] is taken for the first member.
    if ((prl == kPrlRaid1E && ld->params.RLQ != 0) || (prl == kPrlRaid1 && n > 2) || n == 0)
        return QJ_STATUS_INVALID_PARAMETER;

    PageBuf ioc6 = newPage(QJ_IR_IOC_PAGE6_BYTES);
    if (!ioc6)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    readInto(ioc6, [&](U8** pg) { return GetIOCPage6(ctrlId, pg); });
    const auto page6 = viewOf<KX_MPI2_CONFIG_PAGE_IOC_6>(ioc6.get());
    U8 volumeType = 0;
    bool levelOk = true;
    switch (prl) {
        case kPrlRaid0:
            volumeType = KX_MPI2_RAID_VOL_TYPE_RAID0;
            levelOk = n >= page6.MinDrivesRAID0;
            break;
        case kPrlRaid1:
            volumeType = KX_MPI2_RAID_VOL_TYPE_RAID1;
            // A RAID 1 volume is created without a stripe size, and the caller's record is made to
            // say so.
            ld->params.stripeSize = 0;
            break;
        case kPrlRaid1E:
            volumeType = KX_MPI2_RAID_VOL_TYPE_RAID1E;
            break;
        default:
            levelOk = false;
            break;
    }
    if (!levelOk) {
        DebugLog("AddLogicalDrive: Incorrect RAID Level %d\n", int(prl));
        return QJ_STATUS_INVALID_RAID_LEVEL;
    }

    // A drive with blocks of another size, say 520 bytes, raises neither count and so fails the
    // test below just as a mix of 512 and 4096 does. Once the test is passed, blockSize, set by
    // the last drive, holds for them all.
    U32 count512 = 0;
    U32 count4k = 0;
    U32 blockSize = 512;
    for (U32 i = 0; i < n; ++i) {
        KX_PD_INFO info;
        std::memset(&info, 0, sizeof info);
        const U32 rc = GetPDInfoFunc(ctrlId, array->pd[i].ref.deviceId, &info);
        if (rc != 0)
            return rc;
        // A drive that belongs to a volume, is a spare or has failed is refused here, before the
        // adapter is asked to use it.
        if (info.fwState != KX_PD_STATE_UNCONFIGURED_GOOD) {
            DebugLog("pd in wrong state deviceId %d, fwState %x\n", int(array->pd[i].ref.deviceId),
                     unsigned(info.fwState));
            return QJ_STATUS_VOLUME_FAILED;
        }
        blockSize = info.userDataBlockSize;
        if (blockSize == 512)
            ++count512;
        else if (blockSize == 4096)
            ++count4k;
    }
    DebugLog("AddLogicalDrive: CountOf512bDrives(%d) is %d and countOf4kDrives(%d) is %d\n", int(n), int(count512),
             int(n), int(count4k));
    if (count512 != n && count4k != n) {
        DebugLog("AddLogicalDrive: Participating PDs are of MIX sector. This configuration is not supported\n");
        return QJ_STATUS_MIXED_SECTOR_SIZES;
    }

    // Blocks per member times members, halved for RAID 1 and 1E because they hold every block
    // twice. Four members of 1000 blocks give 4000 for RAID 0 and 2000 for RAID 1E. The product is
    // formed in 64 bits, as large drives would overflow 32.
    U64 size = U64(n) * ld->span[0].numBlocks;
    U32 stripeBlocks = 0;
    if (volumeType == KX_MPI2_RAID_VOL_TYPE_RAID1 || volumeType == KX_MPI2_RAID_VOL_TYPE_RAID1E)
        size >>= 1;
    if (volumeType != KX_MPI2_RAID_VOL_TYPE_RAID1) {
        // Code 1 stands for 1024 bytes and each further code doubles that. Code 7 is 65536 bytes,
        // which is 128 blocks of 512 or 16 of 4096. Code 1 on 4096-byte drives gives 0 blocks and
        // is refused. So is code 32 on 512-byte drives, whose 2^32 blocks do not fit the 32-bit
        // field.
        const U8 code = ld->params.stripeSize;
        // Computed in 64 bits; codes that name no stripe are refused.
        const U64 blocks = (code == 0 || code > 32) ? 0 : (U64(1024) << (code - 1)) / blockSize;
        if (blocks == 0 || blocks > 0xFFFFFFFFull) {
            DebugLog("AddLogicalDrive: stripe code %d gives no stripe of %u-byte blocks\n", int(code), blockSize);
            return QJ_STATUS_INVALID_PARAMETER;
        }
        stripeBlocks = U32(blocks);
        // Rounds down to whole stripes: 100100 blocks with a stripe of 128 become 100096.
        size -= size % stripeBlocks;
    }

    PageBuf man4 = newPage(kMan4Bytes);
    if (!man4)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = readInto(man4, [&](U8** pg) { return GetManufacturingPage4(ctrlId, pg); });
    if (rval != 0)
        return rval;
    // Manufacturing page 4 has a settings word per volume type. The resync rate and scrub duration
    // read below are shared by the three.
    const size_t settingsAt = volumeType == KX_MPI2_RAID_VOL_TYPE_RAID0    ? kMan4Raid0Settings
                              : volumeType == KX_MPI2_RAID_VOL_TYPE_RAID1E ? kMan4Raid1ESettings
                                                                           : kMan4Raid1Settings;
    const U32 settings = GetField<U32>(man4.get(), settingsAt);
    DebugLog("AddLogicalDrive: volumeSettings = %x\n", settings);
    const U8 resyncRate = man4.get()[kMan4ResyncRate];
    const U16 scrub = GetField<U16>(man4.get(), kMan4ScrubDuration);

    for (U32 i = 0; i < n; ++i) {
        const QJ_IR_PD_INFO_T* e = nullptr;
        // Entries with handle 0xFFFF are passed over, so a device id left in one cannot match. The
        // second bound keeps the search inside the table whatever the count says.
        for (U32 k = 0; k < cache->count && k < QJ_IR_MAX_PD; ++k) {
            if (cache->entries[k].devHandle != 0xFFFF && cache->entries[k].deviceId == array->pd[i].ref.deviceId) {
                e = &cache->entries[k];
                break;
            }
        }
        if (e == nullptr)
            return QJ_STATUS_DEVICE_NOT_FOUND;
        sel[i].ctrlId = ctrlId;
        // CreateRAIDVolume looks the drives up again by this target id to get their device
        // handles.
        sel[i].targetId = e->targetId;
    }

    PageBuf man10 = newPage(kMan10Bytes);
    if (!man10) {
        DebugLog("AddLogicalDrive: Memory alloc pMnfPage10 failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 actionDataWord = 0;
    // The PI flag needs a page that could be read, the capability bit in the word at byte 12, and
    // a drive record that asks for it. When one of them is lacking the volume is created without
    // PI and no error is reported.
    if (readInto(man10, [&](U8** pg) { return GetManufacturingPage10(ctrlId, pg); }) == 0 &&
        (GetField<U32>(man10.get(), 12) & kMan10PiCapable) != 0 && ld->params.piType == kPiType8) {
        DebugLog("AddLogicalDrive: Setting actionDataWord indicating create PI volume");
        actionDataWord = KX_MPI2_RAID_VOL_CREATION_PI_VOLUME;
    }

    rval = CreateRAIDVolume(sel.data(), volumeType, stripeBlocks, U8(n), size, settings, actionDataWord,
                            ld->params.initState, ld->properties.noBGI, resyncRate, scrub,
                            reinterpret_cast<const U8*>(ld->properties.name));
    if (rval != 0) {
        DebugLog("AddLogicalDrive: CreateRAIDVolume failed, rval %x\n", rval);
        return rval;
    }
    // CreateRAIDVolume has by now replaced the first member's target id with the new volume's.
    // CleanUp finds the volume by this value, so without it a later failure could not undo this
    // drive.
    ld->properties.ldRef.targetId = U8(sel[0].targetId & 0xFF);
    return 0;
}

// Builds the creation record, sends it, pauses and then asks for the target id of the new volume.
// sel[0] serves both ways: its target id is the first member's on entry and the volume's after
// success. The other entries are just read, and `sel` must hold `disks` of them.
U32 CreateRAIDVolume(DEVICE_SELECTION* sel, U8 volumeType, U32 stripeBlocks, U8 disks, U64 sizeBlocks,
                     U32 settings, U32 actionDataWord, U8 initState, U8 noBGI, U8 resyncRate,
                     U16 dataScrubDuration, const U8* name) {
    if (sel == nullptr || name == nullptr || disks == 0)
        return QJ_STATUS_INVALID_PARAMETER;
    if (GetCtrl(sel[0].ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    const U32 ctrlId = sel[0].ctrlId;
    DebugLog("CreateRAIDVolume: Adapter = %d, Bus = %d, TargetID = %d, Lun = %d, PhysDiskNum = %d, PhyNum = %d\n",
             int(ctrlId), int(sel[0].bus), int(sel[0].targetId), int(sel[0].physDiskNumOrLun),
             int(sel[0].physDiskNumOrLun), int(sel[0].phyNum));
    DebugLog("CreateRAIDVolume: raidVolType = %d, stripeSizeInBlks = %d, numPhysDisks = %d, size = %llu, "
             "settings = %d, actionDataWord = %d\n",
             int(volumeType), int(stripeBlocks), int(disks), static_cast<unsigned long long>(sizeBlocks),
             int(settings), int(actionDataWord));
    const U32 length = kxRaidVolumeCreationBytes(disks);
    std::vector<U8> data;
    try {
        data.assign(length, 0);
    } catch (const std::bad_alloc&) {
        DebugLog("CreateRAIDVolume: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    KX_MPI2_RAID_VOLUME_CREATION_STRUCT head;
    std::memset(&head, 0, sizeof head);
    head.NumPhysDisks = disks;
    head.VolumeType = volumeType;
    // The field holds the last block address and not the number of blocks: a volume of 1000 blocks
    // gets 999.
    head.VolumeMaxLBA = sizeBlocks - 1;
    // Copies the full field without looking for a terminator, so `name` must point at that many
    // readable bytes, padding included.
    std::memcpy(head.Name, name, sizeof head.Name);
    head.VolumeSettings = settings;
    head.ResyncRate = resyncRate;
    head.DataScrubDuration = dataScrubDuration;
    std::vector<KX_MPI2_RAID_VOLUME_PHYSDISK> members(disks);
    for (U32 i = 0; i < disks; ++i) {
        QJ_IR_PD_INFO_T e;
        // The member's handle comes from the live drive cache. A drive that has left it since the
        // caller's check ends the creation before anything is sent.
        if (!GetPdInfoByTargetId(ctrlId, sel[i].targetId, &e)) {
            DebugLog("CreateRAIDVolume: Invalid TargetId: %d\n", int(sel[i].targetId));
            return 0xFFFF;
        }
        members[i].RAIDSetNum = 0;
        members[i].PhysDiskDevHandle = e.devHandle;
        // In a RAID 1 pair the first drive listed becomes the primary, so the order of the array's
        // members matters. For the other types the map is the member's position: 0, 1, 2 and so
        // on.
        if (volumeType == KX_MPI2_RAID_VOL_TYPE_RAID1)
            members[i].PhysDiskMap = i == 0 ? KX_MPI2_RAIDVOL0_PHYSDISK_PRIMARY : KX_MPI2_RAIDVOL0_PHYSDISK_SECONDARY;
        else
            members[i].PhysDiskMap = U8(i);
    }
    // For RAID 1 the field keeps the zero of the cleared record, whatever the caller passed.
    if (volumeType != KX_MPI2_RAID_VOL_TYPE_RAID1)
        head.StripeSize = stripeBlocks;
    // initState 1 gives 0x2, 2 gives 0x3 and other values add nothing. noBGI counts for RAID 0
    // alone: a RAID 1 volume with initState 1 and noBGI set still gets 0x2 together with the
    // background-init flag. The default-settings flag is added to every creation.
    U32 flags = 0;
    if (initState == 1)
        flags = 0x2;
    else if (initState == 2)
        flags = 0x3;
    if (!(volumeType == KX_MPI2_RAID_VOL_TYPE_RAID0 && noBGI != 0))
        flags |= KX_MPI2_RAID_VOL_CREATION_BACKGROUND_INIT;
    flags |= KX_MPI2_RAID_VOL_CREATION_DEFAULT_SETTINGS;
    head.VolumeCreationFlags = flags;
    // The fixed part is copied up to where the member table starts, and the table from the vector,
    // so its length follows `disks` and not the array declared in the struct.
    std::memcpy(data.data(), &head, offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, PhysDisk));
    std::memcpy(data.data() + offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, PhysDisk), members.data(),
                members.size() * sizeof(KX_MPI2_RAID_VOLUME_PHYSDISK));

    // The name may fill its 16 bytes without a terminator. The extra byte makes it a printable
    // text.
    char nameText[17] = {};
    std::memcpy(nameText, name, 16);
    DebugLog("NumPhysDisks: %d VolumeType:%d ResyncRate:%d DataScrubDuration:%d\n", int(disks), int(volumeType),
             int(resyncRate), int(dataScrubDuration));
    DebugLog("VolumeCreationFlags: %d VolumeSettings:%d\n", int(flags), int(settings));
    DebugLog("VolumeMaxLba: %llu\n", static_cast<unsigned long long>(head.VolumeMaxLBA));
    DebugLog("StripeSize: %d Name: %s\n", int(head.StripeSize), nameText);
    for (const auto& m : members)
        DebugLog("PhysDiskMap: %d PhysDiskHandle:%d\n", int(m.PhysDiskMap), int(m.PhysDiskDevHandle));

    U8 reply[sizeof(KX_MPI2_RAID_ACTION_REPLY)] = {};
    U32 rval = sendDataAction(ctrlId, KX_MPI2_RAID_ACTION_CREATE_VOLUME, 0, actionDataWord, data.data(), length, reply);
    if (rval != 0)
        return rval;
    // The pause lies between creation and lookup, so that the adapter has had time to bring the
    // volume up when its handle is mapped.
    PauseOutsideController(ctrlId, kCreateSettleMs);
    // The adapter returns the new volume's device handle in the low 16 bits of the reply's
    // ActionData.
    const U16 newHandle = U16(GetField<U32>(reply, offsetof(KX_MPI2_RAID_ACTION_REPLY, ActionData)) & 0xFFFF);
    S32 bus = -1;
    S32 target = -1;
    rval = mapDevHandleToBusTarget(ctrlId, &bus, &target, newHandle, 1);
    if (rval != 0)
        return rval;
    sel[0].targetId = U16(target);
    return 0;
}

// Undoes a partly made AddConfigFunc. `count` means volumes when deleteSpares is 0 and spares
// otherwise: a failure at drive 2 deletes volumes 0 and 1, and a failure at spare 1 deletes all
// volumes and spare 0. It goes on past failed deletes and returns nothing, so the caller's first
// error stays the one reported.
void CleanUp(U32 ctrlId, U8 deleteSpares, U32 count, const KX_CONFIG_DATA* cfg) {
    if (cfg == nullptr)
        return;
    const U32 volumes = deleteSpares ? cfg->logDrvCount : std::min<U32>(count, cfg->logDrvCount);
    for (U32 i = 0; i < volumes; ++i) {
        DEVICE_SELECTION sel = selectionOf(ctrlId);
        // AddLogicalDrive wrote this id after creating the volume. For a drive that was not
        // created it is still what the caller sent and could name another volume, so `count` must
        // not be too high.
        sel.targetId = kxConfigLd(cfg, i)->properties.ldRef.targetId;
        const U32 rc = DeleteRAIDVolume(&sel);
        if (rc != 0)
            DebugLog("CleanUp: DeleteRAIDVolume failed, rval %x\n", rc);
    }
    if (!deleteSpares)
        return;
    for (U32 k = 0; k < count && k < cfg->sparesCount; ++k) {
        // Spares are deleted by disk number, which has to be looked up from the device id. One
        // without a number has nothing left to delete.
        const S32 number = GetPhysDiskNumByDeviceId(ctrlId, kxConfigSpare(cfg, k)->ref.deviceId);
        if (number < 0)
            continue;
        DEVICE_SELECTION sel = selectionOf(ctrlId);
        sel.physDiskNumOrLun = U8(number);
        DeleteRAIDPhysicalDisk(&sel);
    }
}

// --- RAID actions ----------------------------------------------------------------------------

U32 DeleteRAIDVolume(const DEVICE_SELECTION* sel) {
    if (sel == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // Callers name a volume by target id while the action needs its device handle. A target that
    // cannot be mapped returns the mapping's status and nothing is sent.
    U16 handle = 0;
    const U32 rc = volumeHandleOf(sel->ctrlId, sel->targetId, &handle);
    if (rc != 0)
        return rc;
    return SendRaidAction(sel->ctrlId, KX_MPI2_RAID_ACTION_DELETE_VOLUME, handle, 0, 1);
}

U32 ChangeVolumeName(const DEVICE_SELECTION* sel, const char* name) {
    if (sel == nullptr || name == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    U16 handle = 0;
    const U32 rc = volumeHandleOf(sel->ctrlId, sel->targetId, &handle);
    if (rc != 0)
        return rc;
    // The name field holds 16 bytes; it goes with its terminating zero.
    char text[17] = {};
    // Longer names are cut at 16 characters. The length sent counts the zero: "abc" goes as 4
    // bytes and a name of 20 characters as 17.
    const size_t length = strnlen(name, 16);
    std::memcpy(text, name, length);
    return sendDataAction(sel->ctrlId, KX_MPI2_RAID_ACTION_SET_VOLUME_NAME, handle, 0, text, U32(length + 1));
}

U32 ChangeVolumeSettings(const DEVICE_SELECTION* sel, U32 settings) {
    if (sel == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    U16 handle = 0;
    const U32 rc = volumeHandleOf(sel->ctrlId, sel->targetId, &handle);
    if (rc != 0)
        return rc;
    // `settings` goes out unchanged as the action's data word. The action sent is the write-cache
    // one, so the call does not cover the other volume settings.
    return SendRaidAction(sel->ctrlId, KX_MPI2_RAID_ACTION_CHANGE_VOL_WRITE_CACHE, handle, 0, settings);
}

U32 DeleteRAIDPhysicalDisk(const DEVICE_SELECTION* sel) {
    if (sel == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // Takes a hot spare out of use, whatever the name suggests: the action is the hot-spare
    // delete. The disk is addressed by its number, so the volume handle is 0, and the target id in
    // *sel plays no part.
    return SendRaidAction(sel->ctrlId, KX_MPI2_RAID_ACTION_DELETE_HOT_SPARE, 0, sel->physDiskNumOrLun, 0);
}

// --- hot spares ------------------------------------------------------------------------------

namespace {

// The step record a spare command carries (null for a command of one
// drive), or 0x800C for a buffer that is not one, 0x8019 for an unknown
// step.
U32 spareStepOf(const QJ_LIB_CMD_PARAM_T* p, const QJ_SPARE_STEP_T** step) {
    *step = nullptr;
    if (p->dataSize == 0 && p->pData == nullptr)
        return 0;
    // The size must match exactly. A null pointer with a size and a pointer with size 0 are
    // refused too, so a half-filled command is not taken for one of a single drive.
    if (p->pData == nullptr || p->dataSize != sizeof(QJ_SPARE_STEP_T))
        return QJ_STATUS_INVALID_DATA_SIZE;
    const auto* s = static_cast<const QJ_SPARE_STEP_T*>(p->pData);
    if (s->refresh != QJ_SPARE_REFRESH_LATER && s->refresh != QJ_SPARE_REFRESH_LAST)
        return QJ_STATUS_INVALID_PARAMETER;
    *step = s;
    return 0;
}

// A change alone refreshes the cache when it was made. Over several drives
// the last one made refreshes it, and so does a refusal after an earlier
// one was made: the command sends nothing after a refusal.
bool refreshAfter(const QJ_SPARE_STEP_T* step, U32 change) {
    // For three drives, the first two made with QJ_SPARE_REFRESH_LATER refresh nothing and the
    // third with QJ_SPARE_REFRESH_LAST does. If the second is refused with earlierMade set, the
    // refresh happens right then, as no third command follows.
    if (step == nullptr)
        return change == 0;
    if (change != 0)
        return step->earlierMade != 0;
    return step->refresh == QJ_SPARE_REFRESH_LAST;
}

// The RAID action that makes the drive a global hot spare, the cache left
// as it was.
U32 sendCreateHotSpare(U32 ctrlId, const KX_SPARE* spare) {
    if (spare == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    QJ_IR_PD_INFO_T e;
    // The drive cache supplies the bus and target of the device id. They are then mapped to the
    // handle the action needs.
    if (!GetPdInfoByDeviceId(ctrlId, spare->ref.deviceId, &e))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    S32 handle = -1;
    // The last argument 0 asks for a drive, where volumeHandleOf passes 1. A handle of 0x0012
    // makes the data word 0x00120001.
    const U32 rc = mapBusTargetToDevHandle(ctrlId, e.bus, e.targetId, &handle, 0);
    if (rc != 0)
        return rc;
    // Every spare is global: pool 0x01 in byte 0, the disk's handle in bytes 2-3.
    return SendRaidAction(ctrlId, KX_MPI2_RAID_ACTION_CREATE_HOT_SPARE, 0, 0, 0x01u | (U32(U16(handle)) << 16));
}

// A drive without a RAID disk number cannot be a spare here and is answered as not found. The
// cache is left to the caller, as in sendCreateHotSpare.
U32 sendRemoveHotSpare(U32 ctrlId, U16 deviceId) {
    const S32 number = GetPhysDiskNumByDeviceId(ctrlId, deviceId);
    if (number < 0)
        return QJ_STATUS_DEVICE_NOT_FOUND;
    DEVICE_SELECTION sel = selectionOf(ctrlId);
    sel.physDiskNumOrLun = U8(number);
    return DeleteRAIDPhysicalDisk(&sel);
}

// Shared course of both spare commands. The step record is checked before `send`, so a malformed
// command changes nothing on the adapter. The refresh has no say in the result: the caller gets
// the action's own status.
U32 spareCommand(QJ_LIB_CMD_PARAM_T* p, U32 (*send)(QJ_LIB_CMD_PARAM_T*)) {
    const QJ_SPARE_STEP_T* step = nullptr;
    if (const U32 rc = spareStepOf(p, &step))
        return rc;
    const U32 rc = send(p);
    if (refreshAfter(step, rc))
        RefreshCacheAndWait(p->ctrlId);
    return rc;
}

}  // namespace

U32 MakeGlobalHotspare(QJ_LIB_CMD_PARAM_T* p) {
    return spareCommand(p, [](QJ_LIB_CMD_PARAM_T* q) {
        KX_SPARE spare;
        std::memset(&spare, 0, sizeof spare);
        spare.ref.deviceId = q->pdRef.deviceId;
        spare.ref.seqNum = q->pdRef.seqNum;
        return sendCreateHotSpare(q->ctrlId, &spare);
    });
}

// Refreshes the cache after each spare made, without a step record. AddConfigFunc uses this form,
// while the command goes through spareCommand and may put the refresh off.
U32 CreateHotSpare(U32 ctrlId, const KX_SPARE* spare) {
    const U32 rc = sendCreateHotSpare(ctrlId, spare);
    if (rc != 0)
        return rc;
    RefreshCacheAndWait(ctrlId);
    return 0;
}

U32 RemoveHotspare(QJ_LIB_CMD_PARAM_T* p) {
    return spareCommand(p, [](QJ_LIB_CMD_PARAM_T* q) { return sendRemoveHotSpare(q->ctrlId, q->pdRef.deviceId); });
}

U32 RemoveHotSpareFunc(U32 ctrlId, U16 deviceId) {
    const U32 rc = sendRemoveHotSpare(ctrlId, deviceId);
    if (rc != 0)
        return rc;
    RefreshCacheAndWait(ctrlId);
    return 0;
}

// --- clearing --------------------------------------------------------------------------------

U32 ClearConfig(QJ_LIB_CMD_PARAM_T* p) {
    // The clear is an argument of the rescan call, so it has finished, well or badly, before the
    // host is rescanned.
    return RescanHostAfterChange(p->ctrlId, ClearConfigFunc(p->ctrlId));
}

// Works from one reading of the configuration page: volumes are deleted in the first loop and
// spares in the second, both from the elements as they were at the start. The result is the first
// failure, or 0.
U32 ClearConfigFunc(U32 ctrlId) {
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    U32 rval = readActiveConfig(ctrlId, config);
    if (rval != 0)
        return rval;
    const U8* page = config.get();
    const U32 elements = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)];
    // The steps build on each other: the first failure ends the clear, so
    // that a refused first delete changes nothing and the spares, which go
    // with the last volume, go only once every volume has. The cache follows
    // whatever was deleted.
    U32 first = 0;
    bool deleted = false;
    // Keeps two facts apart: whether something was deleted, which decides on the refresh, and the
    // first failure, which stops both loops through their conditions and becomes the result.
    auto note = [&](U32 rc) {
        if (rc == 0)
            deleted = true;
        else if (first == 0)
            first = rc;
    };
    for (U32 i = 0; i < elements && first == 0; ++i) {
        if (elementType(page, i) != KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT)
            continue;
        U16 target = 0;
        S32 bus = -1;
        S32 t = -1;
        // The element gives a handle, but DeleteRAIDVolume takes a target id and maps it back. A
        // handle that cannot be mapped counts as a failed delete and ends the clear.
        U32 rc = mapDevHandleToBusTarget(ctrlId, &bus, &t, elementVolHandle(page, i), 1);
        if (rc == 0) {
            target = U16(t);
            DEVICE_SELECTION sel = selectionOf(ctrlId);
            sel.targetId = target;
            rc = DeleteRAIDVolume(&sel);
        }
        note(rc);
    }
    for (U32 i = 0; i < elements && first == 0; ++i) {
        if (elementType(page, i) != KX_MPI2_RAIDCONFIG0_EFLAGS_HOT_SPARE_ELEMENT)
            continue;
        DEVICE_SELECTION sel = selectionOf(ctrlId);
        sel.physDiskNumOrLun = elementPhysDiskNum(page, i);
        note(DeleteRAIDPhysicalDisk(&sel));
    }
    // An empty configuration refreshes as well, so a cache that still lists old volumes catches
    // up. If the first delete is refused nothing has changed and the refresh is skipped.
    if (deleted || elements == 0)
        RefreshCacheAndWait(ctrlId);
    return first;
}

// --- cache and host --------------------------------------------------------------------------

void RefreshCacheAndWait(U32 ctrlId) {
    // The rebuild's own status is not the caller's; RefreshCtrlCache waits
    // out an aborted rebuild.
    RefreshCtrlCache(ctrlId);
}

U32 RescanHostAfterChange(U32 ctrlId, U32 change) {
    // The host is rescanned whatever the change's own outcome, since a part
    // of it may have been made. A change that failed keeps its status; one
    // that was made is never reported as a plain failure, nor as a success
    // the host does not see yet.
    const U32 rval = Rescan(ctrlId);
    if (rval != 0)
        DebugLog("RescanHostAfterChange: Rescan of ctrl 0x%x failed rval 0x%x\n", ctrlId, rval);
    // The change's status outranks the rescan's: a refusal with 0x8019 stays 0x8019 even if the
    // rescan failed too. A change that was made gets its special status when the rescan failed, so
    // the caller knows not to repeat it.
    if (change != 0)
        return change;
    return rval != 0 ? U32(QJ_STATUS_CHANGED_RESCAN_FAILED) : 0;
}

// --- counts and lists ------------------------------------------------------------------------

U32 GetNumberOfNativeVolumes(U32 ctrlId, U32* count) {
    if (count == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    *count = 0;
    // A controller in IT mode is answered with 0 volumes and success, without reading its
    // configuration page.
    if (IsCtrlIT(ctrlId))
        return 0;
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    const U32 rc = readActiveConfig(ctrlId, config);
    if (rc != 0)
        return rc;
    *count = config.get()[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumVolumes)];
    return 0;
}

// Walks the adapter's configurations with get-next page addresses and adds up the volumes of those
// flagged foreign. *count grows during the walk, so after a failure it may hold a part of the sum
// and must not be used.
U32 GetNumberOfForeignVolumes(U32 ctrlId, U32* count) {
    if (count == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    *count = 0;
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    if (!config) {
        DebugLog("GetNumberOfForeignVolumes: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // The walk starts from 0xFF and then asks for what follows the configuration just answered.
    // With configurations 0 and 1 the addresses are 0xFF, 0 and 1, and the last one brings a page
    // without elements, which ends the walk.
    U32 address = 0xFF;
    for (U32 walk = 0; walk < kMaxWalk; ++walk) {
        const U32 rc = readInto(config, [&](U8** pg) {
            return GetRaidConfigPage(ctrlId, KX_MPI2_RAID_CONFIG_PGAD_GET_NEXT_CONFIGNUM | address, pg);
        });
        if (rc != 0) {
            DebugLog("GetNumberOfForeignVolumes returned %x\n", rc);
            return rc;
        }
        const U8* page = config.get();
        if (page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)] == 0)
            break;
        if ((GetField<U32>(page, offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, Flags)) &
             KX_MPI2_RAIDCONFIG0_FLAG_FOREIGN_CONFIG) != 0)
            *count += page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumVolumes)];
        const U8 next = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigNum)];
        if (next == address) {
            DebugLog("GetNumberOfForeignVolumes: configuration %u answered again, walk ends\n", unsigned(next));
            break;
        }
        address = next;
    }
    return 0;
}

U32 GetUnconfigPds(U32 ctrlId, QJ_PD_LIST_T* list) {
    if (list == nullptr) {
        DebugLog("GetUnconfigPds: NULL data passed.");
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    std::memset(list, 0, sizeof *list);
    std::vector<U8> buffer;
    try {
        buffer.assign(kPdListBytes, 0);
    } catch (const std::bad_alloc&) {
        DebugLog("GetUnconfigPds: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 rval = GetPDListIR(ctrlId, buffer.data(), kPdListBytes);
    if (rval != 0)
        return rval;
    // The list is 8 bytes of header, with the count at byte 4, and then the entries. The count is
    // capped at what the buffer can hold, so a larger one cannot lead the loop past its end.
    const U32 room = (kPdListBytes - 8) / sizeof(KX_PD_ADDRESS);
    const U32 entries = std::min(GetField<U32>(buffer.data(), 4), room);
    const size_t capacity = sizeof list->deviceId / sizeof list->deviceId[0];
    for (U32 i = 0; i < entries; ++i) {
        const U16 deviceId = GetField<U16>(buffer.data(), 8 + sizeof(KX_PD_ADDRESS) * i);
        KX_PD_INFO info;
        std::memset(&info, 0, sizeof info);
        // A drive whose information cannot be read is passed over and the others are still looked
        // at.
        rval = GetPDInfoFunc(ctrlId, deviceId, &info);
        if (rval != 0)
            continue;
        // SCSI device type 0 is a disk, so enclosures and the like are left out. Drives beyond the
        // list's capacity are dropped without a status.
        if (info.scsiDevType == 0 && info.fwState == KX_PD_STATE_UNCONFIGURED_GOOD && list->count < capacity)
            list->deviceId[list->count++] = deviceId;
    }
    return rval;
}

// --- array information and allowed operations ------------------------------------------------

U32 GetArrayInfo(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(QJ_ARRAY_INFO_T))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(p->pData, 0, p->dataSize);
    std::vector<U8> whole;
    const U32 rc = ReadWholeConfig(p->ctrlId, &whole);
    if (rc != 0)
        return rc;
    auto* out = static_cast<QJ_ARRAY_INFO_T*>(p->pData);
    const auto* cfg = reinterpret_cast<const KX_CONFIG_DATA*>(whole.data());
    const U16 ref = p->arrayRef.ref;
    const int a = kxConfigFindArray(cfg, ref, false);
    // An unknown reference is no failure: the array and its raw size stay zero and the status is
    // 0. The raw size is members times blocks per member, so 4 drives of 1000 blocks give 4000.
    if (a >= 0) {
        std::memcpy(&out->array, kxConfigArray(cfg, U32(a)), sizeof out->array);
        out->rawSize = U64(out->array.numDrives) * out->array.size;
    }
    for (U32 i = 0; i < cfg->logDrvCount && out->ldCount < 256; ++i) {
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, i);
        // Caps the depth at 8 spans, so a larger number in the record cannot lead the loop past
        // them.
        const U32 spans = std::min<U32>(ld->params.spanDepth, 8);
        for (U32 s = 0; s < spans; ++s) {
            if (ld->span[s].arrayRef != ref)
                continue;
            // Counts blocks on the drives, as rawSize does, so the two can be compared: a volume
            // over 4 drives with 600 blocks on each uses 2400 of 4000. The loop stops at the first
            // matching span, which gives a volume one entry per array.
            out->usedSize += U64(ld->params.numDrives) * ld->span[s].numBlocks;
            QJ_ARRAY_INFO_ENTRY_T& e = out->entries[out->ldCount++];
            e.targetId = ld->properties.ldRef.targetId;
            e.PRL = ld->params.PRL;
            e.startBlock = ld->span[s].startBlock;
            e.numBlocks = ld->span[s].numBlocks;
            break;
        }
    }
    return 0;
}

U32 GetConfigAllowedOperation(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(U32))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(p->pData, 0, p->dataSize);
    // The cleared buffer is the answer for a controller in IT mode: no operation allowed, with
    // status 0.
    if (IsCtrlIT(p->ctrlId))
        return 0;
    std::unique_ptr<KX_LD_LIST> ldList(new (std::nothrow) KX_LD_LIST);
    if (!ldList)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    std::memset(ldList.get(), 0, sizeof *ldList);
    U32 rc = GetLDListFunc(p->ctrlId, ldList.get());
    if (rc != 0)
        return rc;
    QJ_PD_LIST_T unconfigured;
    // The status is not passed on. GetUnconfigPds clears the list first, so when the drive list
    // cannot be read the count is 0 and addConfig below is not offered.
    GetUnconfigPds(p->ctrlId, &unconfigured);
    const CQJCtrl* ctrl = GetCtrl(p->ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    KX_CONFIG_ALLOWED_OPS ops;
    std::memset(&ops, 0, sizeof ops);
    // Clearing needs at least one volume. Adding needs a free volume place and two or more
    // unconfigured disks: with a maximum of 2 volumes, 1 present and 2 such disks, both are
    // allowed.
    ops.bits.clearConfig = ldList->ldCount != 0;
    ops.bits.addConfig = ldList->ldCount < ctrl->maxVolumes && unconfigured.count > 1;
    std::memcpy(p->pData, &ops, sizeof ops);
    return 0;
}

}  // namespace qjir
