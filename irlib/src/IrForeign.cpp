// The integrated-RAID library's foreign configurations: the inactive
// volumes an adapter reports, listed by a scan, read as a configuration
// record, previewed beside the native configuration, imported and deleted.
// A command names a volume by its index in the list of the last scan; the
// volume's WWID, read at the scan, is kept beside the list so that a
// handle the adapter has since given to another volume is never acted on.
#include "irlib/src/IrForeign.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "irlib/src/IrConfig.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrRaidAction.h"
#include "irlib/src/IrRaidPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

namespace qjir {

namespace {

using qjcore::GetField;

constexpr U32 kMaxForeign = 8;
constexpr U32 kMaxControllers = 64;
constexpr U32 kProbeBytes = 616;
// The read commands need room for at least this much of the header.
constexpr U32 kMinReadBytes = 16;
// Get-next walks stop after this many pages.
constexpr U32 kMaxWalk = 256;
constexpr U32 kEndOfWalk = 0x22;  // IOC status: invalid page, past the last volume
constexpr U32 kForeignFlag = 0x1;  // RAID configuration page 0 Flags: a foreign configuration
constexpr U8 kImportable = 0x02;   // InactiveStatus

// The WWIDs of the stored list's volumes, by controller position; read and
// written only under the controller's mutex.
std::array<std::array<U64, kMaxForeign>, kMaxControllers> gForeignWwid{};
// The stored list's volumes that a read since the scan found still the
// scan's: an action on one sends the RAID ACTION alone, so that a command
// over several reads every volume before its first action and reads
// nothing between its actions. An action takes its volume's mark; a scan
// takes them all.
std::array<std::array<bool, kMaxForeign>, kMaxControllers> gForeignChecked{};

KX_FOREIGN_CFG_GUIDS* storedList(CQJCtrl* ctrl) {
    static_assert(sizeof(KX_FOREIGN_CFG_GUIDS) == QJ_IR_FOREIGN_CFG_BYTES);
    return reinterpret_cast<KX_FOREIGN_CFG_GUIDS*>(ctrl->foreignCfg);
}

U16 handleAt(const KX_FOREIGN_CFG_GUIDS& list, U32 index) {
    return GetField<U16>(list.ddf[index].headerGuid, 0);
}

// The volume's WWID from its volume page 1 (0 when it cannot be read).
U32 volumeWwid(U32 ctrlId, U16 volHandle, U64* wwid) {
    *wwid = 0;
    S32 bus = -1;
    S32 target = -1;
    U32 rc = mapDevHandleToBusTarget(ctrlId, &bus, &target, volHandle, 1);
    if (rc != 0 || target < 0)
        return rc != 0 ? rc : U32(QJ_STATUS_INVALID_PARAMETER);
    PageBuf buf = newPage(sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1));
    if (!buf)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.targetId = static_cast<U16>(target);
    rc = readInto(buf, [&](U8** p) { return GetRaidVolumePage1(&sel, p); });
    if (rc == 0 && buf)
        *wwid = viewOf<KX_MPI2_CONFIG_PAGE_RAID_VOL_1>(buf.get()).WWID;
    return buf ? rc : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
}

bool isForeignVolume(const U8* vol0) {
    const U32 flags = GetField<U32>(vol0, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeStatusFlags));
    return (flags & KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE) != 0 &&
           vol0[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeState)] != KX_MPI2_RAID_VOL_STATE_MISSING &&
           (vol0[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, InactiveStatus)] & kImportable) != 0;
}

// The index check and the re-check of the volume the index names: still
// inactive, still foreign by the scan's tests, still the volume of the
// scan's WWID. `vol0` receives the inactive volume page 0.
U32 namedForeignVolume(U32 ctrlId, CQJCtrl* ctrl, U8 index, PageBuf& vol0, U16* handle, const char* fn) {
    const KX_FOREIGN_CFG_GUIDS* list = storedList(ctrl);
    if (index >= list->count || index >= kMaxForeign)
        return QJ_STATUS_INVALID_PARAMETER;
    vol0 = newPage(QJ_IR_VOL0_BYTES);
    if (!vol0) {
        DebugLog("%s: Memory alloc failed\n", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    *handle = handleAt(*list, index);
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.devHandle = *handle;
    sel.pageForm = QJ_IR_PAGE_FORM_HANDLE;
    U32 rc = readInto(vol0, [&](U8** p) { return GetInactiveRaidVolumePage0(&sel, p); });
    if (!vol0)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (rc != 0)
        return rc;
    if (!isForeignVolume(vol0.get())) {
        DebugLog("%s: volume 0x%x is no longer an importable foreign volume\n", fn, unsigned(*handle));
        return QJ_STATUS_VOLUME_FAILED;
    }
    U64 wwid = 0;
    rc = volumeWwid(ctrlId, *handle, &wwid);
    if (rc != 0)
        return rc;
    const U8 position = GetCtrlIndex(ctrlId);
    if (position >= kMaxControllers || wwid != gForeignWwid[position][index]) {
        DebugLog("%s: volume 0x%x is not the volume of the last scan\n", fn, unsigned(*handle));
        return QJ_STATUS_VOLUME_FAILED;
    }
    gForeignChecked[position][index] = true;
    return 0;
}

// Whether a read since the scan found the volume the index names still the
// scan's; the mark is taken, since the action that asks changes the volume.
bool takeCheckedMark(U32 ctrlId, U8 index) {
    const U8 position = GetCtrlIndex(ctrlId);
    if (position >= kMaxControllers || index >= kMaxForeign)
        return false;
    const bool checked = gForeignChecked[position][index];
    gForeignChecked[position][index] = false;
    return checked;
}

// One RAID ACTION on the volume the command's index names, once the
// re-check has passed.
U32 actOnNamedVolume(QJ_LIB_CMD_PARAM_T* p, U8 action, U32 word, const char* fn, bool logUnknown) {
    CQJCtrl* ctrl = GetCtrl(p->ctrlId);
    if (ctrl == nullptr) {
        if (logUnknown)
            DebugLog("%s: pCtrl is NULL, ctrlId %d\n", fn, int(p->ctrlId));
        return QJ_STATUS_INVALID_CTRL;
    }
    const U8 index = p->configGUIDRef.GUIDIndex;
    const KX_FOREIGN_CFG_GUIDS* list = storedList(ctrl);
    if (index < list->count && index < kMaxForeign && takeCheckedMark(p->ctrlId, index))
        return SendRaidAction(p->ctrlId, action, handleAt(*list, index), 0, word);
    PageBuf vol0(nullptr, &std::free);
    U16 handle = 0;
    const U32 rc = namedForeignVolume(p->ctrlId, ctrl, index, vol0, &handle, fn);
    if (rc != 0)
        return rc;
    takeCheckedMark(p->ctrlId, index);
    return SendRaidAction(p->ctrlId, action, handle, 0, word);
}

// The foreign hot spares of every foreign configuration page; the status of
// the last page read (0 when the walk ended on an empty page).
U32 collectForeignSpares(U32 ctrlId, std::vector<U16>* spares) {
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    PageBuf disk = newPage(sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0));
    if (!config || !disk) {
        DebugLog("ReadForeignConfigFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 address = 0xFF;
    for (U32 walk = 0; walk < kMaxWalk; ++walk) {
        const U32 rc = readInto(config, [&](U8** p) { return GetRaidConfigPage(ctrlId, address, p); });
        if (!config)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        if (rc != 0) {
            DebugLog("ReadForeignConfigFunc:GetRaidConfigPage returned %x\n", rc);
            return rc;
        }
        const U8* page = config.get();
        const U32 elements = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)];
        if (elements == 0)
            return 0;
        const U32 flags = GetField<U32>(page, offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, Flags));
        for (U32 i = 0; (flags & kForeignFlag) != 0 && i < elements; ++i) {
            const U8* e = page + QJ_IR_RAID_CONFIG_FIRST_ELEMENT + 8 * i;
            if ((GetField<U16>(e, 0) & KX_MPI2_RAIDCONFIG0_EFLAGS_MASK_ELEMENT_TYPE) !=
                KX_MPI2_RAIDCONFIG0_EFLAGS_HOT_SPARE_ELEMENT)
                continue;
            DEVICE_SELECTION sel;
            std::memset(&sel, 0, sizeof sel);
            sel.ctrlId = ctrlId;
            sel.physDiskNumOrLun = e[5];
            // A spare not read is not known to be none of the host's drives.
            const U32 drc = readInto(disk, [&](U8** p) { return GetPhysDiskPage0(&sel, p); });
            if (!disk)
                return QJ_STATUS_MEMORY_ALLOC_FAILED;
            if (drc != 0) {
                DebugLog("ReadForeignConfigFunc: GetPhysDiskPage0 returned %x\n", drc);
                return drc;
            }
            S32 bus = -1;
            S32 target = -1;
            const U16 diskHandle = GetField<U16>(disk.get(), offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, DevHandle));
            if (mapDevHandleToBusTarget(ctrlId, &bus, &target, diskHandle, 0) != 0 || target < 0)
                continue;
            const S32 deviceId = GetDeviceIdByTargetId(ctrlId, static_cast<U16>(target));
            if (deviceId < 0) {
                if (const U32 failure = GetPdCacheFailure(ctrlId))
                    return failure;
            }
            spares->push_back(static_cast<U16>(deviceId));
        }
        // A page that does not move the walk on ends it.
        const U8 next = page[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigNum)];
        if (next == address)
            return 0;
        address = next;
    }
    return 0;
}

// A command record like `p` over another buffer.
QJ_LIB_CMD_PARAM_T over(const QJ_LIB_CMD_PARAM_T* p, std::vector<U8>* buffer) {
    QJ_LIB_CMD_PARAM_T q = *p;
    q.pData = buffer->data();
    q.dataSize = static_cast<U32>(buffer->size());
    return q;
}

struct Sections {
    size_t arrays, lds, spares;  // byte lengths after the header
};

// The sections of a configuration record this library wrote into `buf`
// (false when its header does not fit the bytes read).
bool sectionsOf(const std::vector<U8>& buf, Sections* s) {
    if (buf.size() < KX_CONFIG_HEADER_SIZE)
        return false;
    KX_CONFIG_DATA h;
    std::memcpy(&h, buf.data(), KX_CONFIG_HEADER_SIZE);
    s->arrays = size_t(h.arrayCount) * h.arraySize;
    s->lds = size_t(h.logDrvCount) * h.logDrvSize;
    s->spares = size_t(h.sparesCount) * h.sparesSize;
    return KX_CONFIG_HEADER_SIZE + s->arrays + s->lds + s->spares <= buf.size();
}

}  // namespace

void ResetForeignList(U32 ctrlId) {
    if (CQJCtrl* ctrl = GetCtrl(ctrlId))
        std::memset(ctrl->foreignCfg, 0, sizeof ctrl->foreignCfg);
    const U8 position = GetCtrlIndex(ctrlId);
    if (position < kMaxControllers) {
        gForeignWwid[position].fill(0);
        gForeignChecked[position].fill(false);
    }
}

void ResetAllForeignLists() {
    for (auto& row : gForeignWwid)
        row.fill(0);
    for (auto& row : gForeignChecked)
        row.fill(false);
}

// --- scan -------------------------------------------------------------------------------------

U32 ScanForeignConfigFunc(U32 ctrlId, KX_FOREIGN_CFG_GUIDS* list) {
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr) {
        DebugLog("ScanForeignConfigFunc: pCtrl is NULL, ctrlId %d\n", int(ctrlId));
        return QJ_STATUS_INVALID_CTRL;
    }
    ResetForeignList(ctrlId);
    std::memset(list, 0, sizeof *list);
    PageBuf vol = newPage(QJ_IR_VOL0_BYTES);
    if (!vol) {
        DebugLog("ScanForeignConfigFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::array<U64, kMaxForeign> wwids{};
    DEVICE_SELECTION sel = FirstVolumeSelection(ctrlId);
    U32 met = 0;
    for (U32 walk = 0; walk < kMaxWalk; ++walk) {
        const U32 rc = readInto(vol, [&](U8** p) { return GetRaidVolumePage0(&sel, p); });
        if (!vol)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        // The adapter ends the walk with an invalid page; any other failure
        // leaves volumes unread, which is not the same as no foreign one.
        if (rc != 0) {
            if ((rc & ~qjcore::QJ_IOC_STATUS_BASE) == kEndOfWalk)
                break;
            DebugLog("ScanForeignConfigFunc: GetRaidVolumePage0 failed rval 0x%x\n", rc);
            return rc;
        }
        const U16 handle = GetField<U16>(vol.get(), offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, DevHandle));
        // A page that repeats the address it was asked after ends the walk.
        if (handle == sel.devHandle)
            break;
        sel.devHandle = handle;
        ++met;
        if (!isForeignVolume(vol.get()) || list->count >= kMaxForeign)
            continue;
        qjcore::PutField<U16>(list->ddf[list->count].headerGuid, 0, handle);
        volumeWwid(ctrlId, handle, &wwids[list->count]);
        ++list->count;
    }
    // An "invalid page" part-way ends the walk as its end does: a foreign
    // volume after it would be taken for none.
    if (const U32 whole = VolumeWalkWhole(ctrlId, met, "ScanForeignConfigFunc")) {
        std::memset(list, 0, sizeof *list);
        return whole;
    }
    if (list->count != 0) {
        std::memcpy(storedList(ctrl), list, sizeof *list);
        const U8 position = GetCtrlIndex(ctrlId);
        if (position < kMaxControllers)
            gForeignWwid[position] = wwids;
    }
    return 0;
}

U32 ScanForeignConfig(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(KX_FOREIGN_CFG_GUIDS))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return ScanForeignConfigFunc(p->ctrlId, static_cast<KX_FOREIGN_CFG_GUIDS*>(p->pData));
}

// --- read ------------------------------------------------------------------------------------

U32 ReadForeignConfigFunc(QJ_LIB_CMD_PARAM_T* p, U16 arrayRef) {
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    CQJCtrl* ctrl = GetCtrl(p->ctrlId);
    if (ctrl == nullptr) {
        DebugLog("ReadForeignConfigFunc: pCtrl is NULL, ctrlId %d\n", int(p->ctrlId));
        return QJ_STATUS_INVALID_CTRL;
    }
    PageBuf vol0(nullptr, &std::free);
    U16 handle = 0;
    U32 rc = namedForeignVolume(p->ctrlId, ctrl, p->configGUIDRef.GUIDIndex, vol0, &handle, "ReadForeignConfigFunc");
    if (rc != 0)
        return rc;
    KX_ARRAY array;
    KX_LD_CONFIG ld;
    std::memset(&array, 0, sizeof array);
    std::memset(&ld, 0, sizeof ld);
    rc = FillArrayAndLd(p->ctrlId, &array, &ld, arrayRef, vol0.get());
    if (rc != 0)
        return rc;
    std::vector<U16> spares;
    const U32 walked = collectForeignSpares(p->ctrlId, &spares);
    if (walked == QJ_STATUS_MEMORY_ALLOC_FAILED)
        return walked;

    std::memset(p->pData, 0, p->dataSize);
    KX_CONFIG_DATA header;
    std::memset(&header, 0, KX_CONFIG_HEADER_SIZE);
    const U32 size = U32(KX_CONFIG_HEADER_SIZE + sizeof array + sizeof ld + sizeof(KX_SPARE) * spares.size());
    header.size = size;
    header.arrayCount = 1;
    header.arraySize = sizeof(KX_ARRAY);
    header.logDrvCount = 1;
    header.logDrvSize = sizeof(KX_LD_CONFIG);
    header.sparesCount = static_cast<U16>(spares.size());
    header.sparesSize = sizeof(KX_SPARE);
    U8* out = static_cast<U8*>(p->pData);
    std::memcpy(out, &header, p->dataSize < KX_CONFIG_HEADER_SIZE ? p->dataSize : KX_CONFIG_HEADER_SIZE);
    if (p->dataSize >= size) {
        std::memcpy(out + KX_CONFIG_HEADER_SIZE, &array, sizeof array);
        std::memcpy(out + KX_CONFIG_HEADER_SIZE + sizeof array, &ld, sizeof ld);
        U8* at = out + KX_CONFIG_HEADER_SIZE + sizeof array + sizeof ld;
        for (U16 id : spares) {
            KX_SPARE spare;
            std::memset(&spare, 0, sizeof spare);
            spare.ref.deviceId = id;
            std::memcpy(at, &spare, sizeof spare);
            at += sizeof spare;
        }
    }
    return walked;
}

U32 ReadForeignConfig(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < kMinReadBytes)
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(p->pData, 0, p->dataSize);
    return ReadForeignConfigFunc(p, 0);
}

// --- preview after an import ------------------------------------------------------------------

U32 ReadConfigAfterImportFunc(QJ_LIB_CMD_PARAM_T* p) {
    CQJCtrl* ctrl = GetCtrl(p->ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (p->configGUIDRef.GUIDIndex >= storedList(ctrl)->count)
        return QJ_STATUS_INVALID_PARAMETER;
    std::vector<U8> native;
    std::vector<U8> foreign;
    try {
        native.assign(kProbeBytes, 0);
        foreign.assign(kProbeBytes, 0);
    } catch (const std::bad_alloc&) {
        DebugLog("ReadConfigAfterImportFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    QJ_LIB_CMD_PARAM_T q = over(p, &native);
    U32 rc = ReadConfigFunc(&q);
    if (rc != 0)
        return rc;
    KX_CONFIG_DATA nh;
    std::memcpy(&nh, native.data(), KX_CONFIG_HEADER_SIZE);
    const U16 arrayRef = nh.logDrvCount;
    q = over(p, &foreign);
    rc = ReadForeignConfigFunc(&q, arrayRef);
    if (rc != 0)
        return rc;
    KX_CONFIG_DATA fh;
    std::memcpy(&fh, foreign.data(), KX_CONFIG_HEADER_SIZE);

    KX_CONFIG_DATA combined;
    std::memset(&combined, 0, KX_CONFIG_HEADER_SIZE);
    combined.size = nh.size + fh.size - U32(KX_CONFIG_HEADER_SIZE);
    combined.arrayCount = U16(nh.arrayCount + fh.arrayCount);
    combined.arraySize = nh.arraySize;
    combined.logDrvCount = U16(nh.logDrvCount + fh.logDrvCount);
    combined.logDrvSize = nh.logDrvSize;
    combined.sparesCount = U16(nh.sparesCount + fh.sparesCount);
    combined.sparesSize = nh.sparesSize;
    U8* out = static_cast<U8*>(p->pData);
    std::memcpy(out, &combined, p->dataSize < KX_CONFIG_HEADER_SIZE ? p->dataSize : KX_CONFIG_HEADER_SIZE);
    if (p->dataSize < combined.size)
        return 0;

    try {
        if (nh.size > kProbeBytes) {
            native.assign(nh.size, 0);
            q = over(p, &native);
            if ((rc = ReadConfigFunc(&q)) != 0)
                return rc;
        }
        if (fh.size > kProbeBytes) {
            foreign.assign(fh.size, 0);
            q = over(p, &foreign);
            if ((rc = ReadForeignConfigFunc(&q, arrayRef)) != 0)
                return rc;
        }
    } catch (const std::bad_alloc&) {
        DebugLog("ReadConfigAfterImportFunc: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    Sections n{};
    Sections f{};
    // The records as read again must still be the ones the header counted.
    if (!sectionsOf(native, &n) || !sectionsOf(foreign, &f) ||
        KX_CONFIG_HEADER_SIZE + n.arrays + f.arrays + n.lds + f.lds + n.spares + f.spares > p->dataSize)
        return QJ_STATUS_INVALID_PARAMETER;
    const U8* na = native.data() + KX_CONFIG_HEADER_SIZE;
    const U8* fa = foreign.data() + KX_CONFIG_HEADER_SIZE;
    U8* at = out + KX_CONFIG_HEADER_SIZE;
    auto put = [&](const U8* from, size_t bytes) {
        std::memcpy(at, from, bytes);
        at += bytes;
    };
    put(na, n.arrays);
    put(fa, f.arrays);
    put(na + n.arrays, n.lds);
    put(fa + f.arrays, f.lds);
    put(na + n.arrays + n.lds, n.spares);
    put(fa + f.arrays + f.lds, f.spares);
    return 0;
}

U32 ReadConfigAfterImport(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < kMinReadBytes)
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(p->pData, 0, p->dataSize);
    return ReadConfigAfterImportFunc(p);
}

// --- import and delete -----------------------------------------------------------------------

U32 ImportForeignConfigFunc(QJ_LIB_CMD_PARAM_T* p) {
    return actOnNamedVolume(p, KX_MPI2_RAID_ACTION_ACTIVATE_VOLUME, 0, "ImportForeignConfigFunc", false);
}

U32 ImportForeignConfig(QJ_LIB_CMD_PARAM_T* p) {
    const U32 rc = ImportForeignConfigFunc(p);
    if (rc != 0)
        return rc;
    const U32 update = RefreshCtrlCache(p->ctrlId);
    if (update != 0)
        DebugLog("ImportForeignConfig: UpdateCtrlCache failed. rval %x\n", update);
    return 0;
}

U32 ClearForeignConfigFunc(QJ_LIB_CMD_PARAM_T* p) {
    return actOnNamedVolume(p, KX_MPI2_RAID_ACTION_DELETE_VOLUME, 1, "ClearForeignConfigFunc", true);
}

U32 ClearForeignConfig(QJ_LIB_CMD_PARAM_T* p) { return ClearForeignConfigFunc(p); }

}  // namespace qjir
