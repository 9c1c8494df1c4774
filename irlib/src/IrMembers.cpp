// The integrated-RAID library's member-drive operations: a member taken
// offline and online (a rebuild is both), the rebuild state and progress of
// a drive, its allowed operations, and the global hot-spare rule.
#include "irlib/src/IrMembers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "hbalib/src/core/QjBytes.h"
#include "irlib/src/IrCtrlInfo.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrHostMap.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrLogicalDrive.h"
#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPdInfo.h"
#include "irlib/src/IrRaidAction.h"
#include "irlib/src/IrRaidPages.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace qjir {

namespace {

using qjcore::GetField;

constexpr U32 kActiveConfig = 0x20000000;
constexpr U32 kFormHandle = 0x20000000;
constexpr U32 kMixProtocolBits = 0x80 | 0x200 | 0x400;  // SATA device, STP target, SSP target

// Offline (0x0A) or online (0x0B) on every volume the drive belongs to.
U32 memberAction(U32 ctrlId, U16 deviceId, U8 action, const char* fn) {
    QJ_LD_OF_PD_T list;
    std::memset(&list, 0, sizeof list);
    U32 rc = GetLDOfPDFunc(ctrlId, deviceId, &list);
    if (rc != 0) {
        DebugLog("%s: GetLDofPD Failed with rval = %d\n", fn, int(rc));
        return rc;
    }
    if (list.count == 0) {
        DebugLog("%s: PD not in any LD\n", fn);
        return QJ_STATUS_PD_NOT_IN_LD;
    }
    const S32 number = GetPhysDiskNumByDeviceId(ctrlId, deviceId);
    const U32 count = list.count < sizeof list.targetId ? list.count : U32(sizeof list.targetId);
    for (U32 i = 0; i < count; ++i) {
        S32 handle = -1;
        const U32 mapped = mapBusTargetToDevHandle(ctrlId, 0, list.targetId[i], &handle, 1);
        if (mapped != 0)
            return mapped;
        rc = SendRaidAction(ctrlId, action, static_cast<U16>(handle), static_cast<U8>(number), 0);
        if (rc != 0)
            DebugLog("%s: RaidActionRequest failed on LD Target Id %d with rval %d", fn, int(list.targetId[i]),
                     int(rc));
    }
    return rc;
}

// Whether the drive is a volume member that is online and in sync: taking
// it offline and back would only degrade a healthy volume for a rebuild.
bool onlineAndInSync(U32 ctrlId, U16 deviceId) {
    const S32 number = GetPhysDiskNumByDeviceId(ctrlId, deviceId);
    if (number < 0 || number == 0xFF)
        return false;
    PageBuf buf = newPage(sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0));
    if (!buf)
        return false;
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = ctrlId;
    sel.physDiskNumOrLun = static_cast<U8>(number);
    if (readInto(buf, [&](U8** p) { return GetPhysDiskPage0(&sel, p); }) != 0 || !buf)
        return false;
    const auto page = viewOf<KX_MPI2_CONFIG_PAGE_RD_PDISK_0>(buf.get());
    const bool online = page.PhysDiskState == KX_MPI2_RAID_PD_STATE_ONLINE ||
                        page.PhysDiskState == KX_MPI2_RAID_PD_STATE_OPTIMAL;
    return online && (page.PhysDiskStatusFlags & KX_MPI2_PHYSDISK0_STATUS_FLAG_OUT_OF_SYNC) == 0;
}

// Steps a to i of the hot-spare rule for one volume element.
bool volumeTakesSpare(U32 ctrlId, const KX_PD_INFO* pd, U32 sasDeviceInfo, U16 volHandle) {
    PageBuf volBuf = newPage(QJ_IR_VOL0_BYTES);
    if (!volBuf) {
        DebugLog("IsSpareAllowed: Memory alloc failed\n");
        return false;
    }
    U32 rc = readVolume0ByHandle(ctrlId, volHandle, volBuf, false);
    if (rc != 0 || !volBuf) {
        DebugLog("IsSpareAllowed: GetVolumePage0 failed rval %d\n", int(rc));
        return false;
    }
    const auto vol = viewOf<KX_MPI2_CONFIG_PAGE_RAID_VOL_0>(volBuf.get());
    if (vol.VolumeType == KX_MPI2_RAID_VOL_TYPE_RAID0)
        return false;
    const U64 size = GetVolumeSize(&vol);
    if (size == 0 || vol.NumPhysDisks == 0)
        return false;
    if (pd->coercedSize < 2 * size / vol.NumPhysDisks)
        return false;

    S32 bus = -1;
    S32 volTarget = -1;
    if (mapDevHandleToBusTarget(ctrlId, &bus, &volTarget, vol.DevHandle, 1) != 0 || volTarget < 0)
        return false;
    QJ_IR_PD_INFO_T first;
    if (!GetPdInfoByPhysDiskNum(ctrlId, vol.PhysDisk[0].PhysDiskNum, static_cast<U16>(volTarget), &first))
        return false;
    PageBuf devBuf = newPage(sizeof(MPI2_CONFIG_PAGE_SAS_DEV_0));
    if (!devBuf) {
        DebugLog("IsSpareAllowed: Memory alloc failed\n");
        return false;
    }
    rc = readInto(devBuf, [&](U8** p) { return GetSasDevicePage0(ctrlId, kFormHandle | first.devHandle, p); });
    if (rc != 0 || !devBuf) {
        DebugLog("IsSpareAllowed: GetSASDevicePage0 failed, devSel.TargetID: %d, rval: %x\n", int(first.targetId),
                 rc);
        return false;
    }
    const U32 memberInfo = viewOf<MPI2_CONFIG_PAGE_SAS_DEV_0>(devBuf.get()).DeviceInfo;

    std::unique_ptr<KX_CTRL_INFO> info(new (std::nothrow) KX_CTRL_INFO);
    if (!info) {
        DebugLog("IsSpareAllowed: Memory alloc failed\n");
        return false;
    }
    std::memset(info.get(), 0, sizeof *info);
    if (GetCtrlInfoFunc(ctrlId, info.get()) != 0)
        return false;
    if (!info->pdMixSupport.allowMixInLD && (sasDeviceInfo & memberInfo & kMixProtocolBits) == 0)
        return false;
    if (!info->pdMixSupport.allowMixSSDHDDInLD) {
        DEVICE_SELECTION ms;
        std::memset(&ms, 0, sizeof ms);
        ms.ctrlId = ctrlId;
        ms.targetId = first.targetId;
        ms.devHandle = first.devHandle;
        ms.physDiskNumOrLun = first.physDiskNum;
        U8 media = 0;
        // A member whose media type cannot be read passes.
        if (GetPDMediaType(&ms, &media) == 0 && media != pd->mediaType)
            return false;
    }
    DebugLog("IsSpareAllowed: Check if the drive can be allowed to be a Hot Spare !!!\n");
    if (pd->userDataBlockSize == 4096 && vol.BlockSize == 4096) {
        DebugLog("IsSpareAllowed: Its a 4K drive and volume is 4K. Hot Spare creation allowed");
        return true;
    }
    if (pd->userDataBlockSize == 512 && vol.BlockSize == 512) {
        DebugLog("IsSpareAllowed: Its a 512K drive and volume is 512K. Hot Spare creation allowed");
        return true;
    }
    DebugLog("IsSpareAllowed: Hot Spare creation failed !!! PD sector mismatch");
    return false;
}

}  // namespace

// --- offline, online, rebuild -------------------------------------------------------------------

U32 MakePDOffline(U32 ctrlId, U16 deviceId) {
    return memberAction(ctrlId, deviceId, KX_MPI2_RAID_ACTION_PHYSDISK_OFFLINE, "MakePDOffline");
}

U32 MakePDOnline(U32 ctrlId, U16 deviceId) {
    return memberAction(ctrlId, deviceId, KX_MPI2_RAID_ACTION_PHYSDISK_ONLINE, "MakePDOnline");
}

U32 MakePDOffline(QJ_LIB_CMD_PARAM_T* p) { return MakePDOffline(p->ctrlId, p->pdRef.deviceId); }

U32 StartRebuild(QJ_LIB_CMD_PARAM_T* p) {
    const U32 ctrlId = p->ctrlId;
    const U16 deviceId = p->pdRef.deviceId;
    if (p->cmd == QJ_MAKE_ONLINE) {
        QJ_LD_OF_PD_T list;
        std::memset(&list, 0, sizeof list);
        const U32 rc = GetLDOfPDFunc(ctrlId, deviceId, &list);
        if (rc != 0) {
            DebugLog("MakePDOnline: GetLDofPD Failed with rval = %d\n", int(rc));
            return rc;
        }
        if (list.count == 0) {
            DebugLog("MakePDOnline: PD not in any LD\n");
            return QJ_STATUS_PD_NOT_IN_LD;
        }
        if (onlineAndInSync(ctrlId, deviceId)) {
            DebugLog("StartRebuild: deviceId %d is online and in sync, nothing to do\n", int(deviceId));
            return 0;
        }
    }
    U32 rc = MakePDOffline(ctrlId, deviceId);
    if (rc != 0)
        DebugLog("StartRebuild: MakePDOffline Failed with rval = %d", int(rc));
    rc = MakePDOnline(ctrlId, deviceId);
    if (rc != 0)
        DebugLog("StartRebuild: MakePDOnline Failed with rval = %d", int(rc));
    return rc;
}

// --- rebuild state and progress ---------------------------------------------------------------

U32 IsPdRebuilding(U32 ctrlId, U16 deviceId, U8* rebuilding, U8* active, U16* ldTargetId) {
    *rebuilding = 0;
    *active = 0;
    QJ_LD_OF_PD_T list;
    std::memset(&list, 0, sizeof list);
    // Device ids are below 256.
    U32 rc = GetLDOfPDFunc(ctrlId, U16(deviceId & 0xFF), &list);
    if (rc != 0)
        return rc;
    if (list.count == 0)
        return 0;
    const U16 volTarget = list.targetId[0];
    *ldTargetId = volTarget;
    const S32 pdTarget = GetTargetIdByDeviceId(ctrlId, U16(deviceId & 0xFF));
    U8 outOfSync = 0;
    rc = IsPdOutOfSync(ctrlId, volTarget, pdTarget < 0 ? U16(0xFFFF) : static_cast<U16>(pdTarget), &outOfSync);
    if (rc != 0 || !outOfSync)
        return rc;
    *rebuilding = 1;
    return IsLdRebuildActive(ctrlId, volTarget, active);
}

U32 FillPdProgressInfo(U32 ctrlId, U16 deviceId, KX_PD_PROGRESS* progress, U8* waiting) {
    if (waiting != nullptr)
        *waiting = 0;
    U8 rebuilding = 0;
    U8 active = 0;
    U16 volTarget = 0xFFFF;
    U32 rc = IsPdRebuilding(ctrlId, deviceId, &rebuilding, &active, &volTarget);
    if (rc != 0 || !rebuilding)
        return rc;
    if (!active) {
        // Out of sync, but the adapter has not started the resync yet.
        if (waiting != nullptr)
            *waiting = 1;
        return 0;
    }
    progress->active.rbld = 1;
    S32 handle = -1;
    rc = mapBusTargetToDevHandle(ctrlId, 0, volTarget, &handle, 1);
    if (rc != 0)
        return rc;
    KX_MPI2_RAID_VOL_INDICATOR indicator;
    rc = GetVolumeIndicator(ctrlId, static_cast<U16>(handle), &indicator);
    if (rc != 0)
        return rc;
    progress->rbld.progress = RaidProgressValue(indicator.TotalBlocks, indicator.BlocksRemaining);
    progress->rbld.elapsedSecs = RaidElapsedSeconds(indicator);
    return 0;
}

U32 GetPDProgress(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(KX_PD_PROGRESS))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return FillPdProgressInfo(p->ctrlId, p->pdRef.deviceId, static_cast<KX_PD_PROGRESS*>(p->pData), nullptr);
}

// --- allowed operations ---------------------------------------------------------------------

U32 GetPDAllowedOperation(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(KX_PD_ALLOWED_OPS))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(p->pData, 0, sizeof(KX_PD_ALLOWED_OPS));
    std::unique_ptr<KX_PD_INFO> info(new (std::nothrow) KX_PD_INFO);
    if (!info)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    std::memset(info.get(), 0, sizeof *info);
    const U16 deviceId = p->pdRef.deviceId;
    const U32 rc = GetPDInfoFunc(p->ctrlId, deviceId, info.get());
    if (rc != 0)
        return rc;
    if (info->enclDeviceId == deviceId) {
        DebugLog("GetPDAllowedOperation: Device is an Enclosure enclId %d\n", int(info->enclDeviceId));
        return QJ_STATUS_INVALID_PARAMETER;
    }
    std::memcpy(p->pData, &info->allowedOps, sizeof info->allowedOps);
    return 0;
}

// --- hot-spare rule -------------------------------------------------------------------------

U8 IsSpareAllowed(U32 ctrlId, const KX_PD_INFO* pd, U32 sasDeviceInfo) {
    PageBuf ioc6 = newPage(sizeof(KX_MPI2_CONFIG_PAGE_IOC_6));
    PageBuf config = newPage(QJ_IR_RAID_CONFIG_BYTES);
    if (!ioc6 || !config) {
        DebugLog("IsSpareAllowed: Memory alloc failed\n");
        return 0;
    }
    U32 rc = readInto(ioc6, [&](U8** p) { return GetIOCPage6(ctrlId, p); });
    if (rc != 0 || !ioc6 || viewOf<KX_MPI2_CONFIG_PAGE_IOC_6>(ioc6.get()).MaxVolumes == 0) {
        DebugLog("IsSpareAllowed: GetIOCPage6 failed rval %d\n", int(rc));
        return 0;
    }
    rc = readInto(config, [&](U8** p) { return GetRaidConfigPage(ctrlId, kActiveConfig, p); });
    if (rc != 0 || !config) {
        DebugLog("IsSpareAllowed: GetRaidConfigPage failed rval %d\n", int(rc));
        return 0;
    }
    const U32 elements = config.get()[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)];
    bool qualified = false;
    for (U32 i = 0; i < elements && !qualified; ++i) {
        const U8* e = config.get() + QJ_IR_RAID_CONFIG_FIRST_ELEMENT + 8 * i;
        if ((GetField<U16>(e, 0) & KX_MPI2_RAIDCONFIG0_EFLAGS_MASK_ELEMENT_TYPE) !=
            KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT)
            continue;
        qualified = volumeTakesSpare(ctrlId, pd, sasDeviceInfo, GetField<U16>(e, 2));
    }
    if (!qualified)
        return 0;

    // The adapter's room for one more spare.
    const CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr || !IsIOCPage6(ctrl->iocFacts))
        return 0;
    rc = readInto(ioc6, [&](U8** p) { return GetIOCPage6(ctrlId, p); });
    if (rc != 0 || !ioc6) {
        DebugLog("IsSpareAllowed: GetIOCPage6() failed. rval = %d\n", int(rc));
        return 0;
    }
    const auto page6 = viewOf<KX_MPI2_CONFIG_PAGE_IOC_6>(ioc6.get());
    rc = readInto(config, [&](U8** p) { return GetRaidConfigPage(ctrlId, kActiveConfig, p); });
    if (rc != 0 || !config) {
        DebugLog("IsSpareAllowed: GetRaidConfigPage() failed. rval = %d\n", int(rc));
        return 0;
    }
    const U32 spares = config.get()[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumHotSpares)];
    const U32 disks = config.get()[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumPhysDisks)];
    if (spares >= page6.MaxGlobalHotSpares || spares + disks >= page6.MaxPhysDisks)
        return 0;
    return IsDiskBootable(ctrlId, pd->ref.deviceId) == 0 ? 1 : 0;
}

U8 IsDiskBootable(U32 ctrlId, U16 deviceId) {
    std::unique_ptr<QJ_DRIVE_DISTRIBUTION_T> map(new (std::nothrow) QJ_DRIVE_DISTRIBUTION_T);
    std::unique_ptr<U8[]> parts(new (std::nothrow) U8[QJ_PARTITION_INFO_BUFFER_SIZE]());
    if (!map || !parts) {
        DebugLog("IsDiskBootable: Memory alloc failed\n");
        return 1;
    }
    qjcore::QJMapPositions positions;
    U32 rval = GetDriveMapInfoFunc(ctrlId, map.get(), &positions);
    if (rval != 0) {
        DebugLog("IsDiskBootable: GetDriveMapInfoFunc failed rval 0x%x\n", rval);
        return 1;
    }
    const U32 mapped = std::min<U32>(U32(std::max(map->mappedDevicesCount, 0)), U32(positions.size()));
    for (U32 i = 0; i < mapped; ++i) {
        if (map->entries[i].ldNumber != deviceId)
            continue;
        // The host disk is the drive's place in the host's device list (the
        // entry's LUN names no disk).
        auto* info = reinterpret_cast<QJ_PARTITION_INFO_T*>(parts.get());
        rval = GetPartitionInfoFunc(ctrlId, positions[i], info, QJ_PARTITION_INFO_BUFFER_SIZE);
        if (rval != 0) {
            // A table that cannot be read may hold the host's boot partition.
            DebugLog("IsDiskBootable: GetPartitionInfoFunc failed rval 0x%x, deviceId %d taken as bootable\n", rval,
                     int(deviceId));
            return 1;
        }
        const U32 described = std::min<U32>(info->partitionCount, QJ_PARTITION_INFO_MAX_ENTRIES);
        for (U32 k = 0; k < described; ++k) {
            const auto* d = reinterpret_cast<const QJ_PARTITION_DETAILS_T*>(parts.get() + QJ_PARTITION_INFO_HEAD_SIZE) + k;
            if (d->bootIndicator != 0) {
                DebugLog("IsDiskBootable: deviceId %d holds a boot partition\n", int(deviceId));
                return 1;
            }
        }
        DebugLog("IsDiskBootable: deviceId %d holds no boot partition\n", int(deviceId));
        return 0;
    }
    DebugLog("IsDiskBootable: deviceId %d is not a host disk\n", int(deviceId));
    return 0;
}

}  // namespace qjir
