// Serves the host side of the integrated-RAID library: which host disk
// presents each free drive and each RAID volume, the partition table of a
// host disk, and the rescan of the host adapter after the configuration
// changed.
#pragma once

#include <cstddef>

#include "hbalib/src/core/QjHostMap.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

#pragma pack(push, 1)
// The volumes of one controller with their WWIDs, built per call.
struct QJ_LD_VPD_MAP_ENTRY {
    U32 targetId;
    U64 wwid;  // RAID volume page 1 bytes 48-55
    U8 reserved[88];
};
constexpr U32 QJ_LD_VPD_MAP_MAX = 256;
struct QJ_LD_VPD_MAP {
    U32 count;
    QJ_LD_VPD_MAP_ENTRY entries[QJ_LD_VPD_MAP_MAX];
};
#pragma pack(pop)
static_assert(sizeof(QJ_LD_VPD_MAP_ENTRY) == 100);
static_assert(offsetof(QJ_LD_VPD_MAP_ENTRY, wwid) == 4);
static_assert(sizeof(QJ_LD_VPD_MAP) == 25604);

// Library commands (1, 21), (0, 8) and (0, 11).
U32 GetPDDistribution(QJ_LIB_CMD_PARAM_T* p);
U32 GetPartitionInfo(QJ_LIB_CMD_PARAM_T* p);
U32 GetPartitionInfoExt(QJ_LIB_CMD_PARAM_T* p);

// The free drives' map into `out` (zeroed first): 0, 0x800A, 0x8015 or
// 0xFFFFFFFF. `positions`, when given, receives each entry's place in the
// host adapter's UID list (its device number for the partition commands).
U32 GetDriveMapInfoFunc(U32 ctrlId, QJ_DRIVE_DISTRIBUTION_T* out, qjcore::QJMapPositions* positions = nullptr);

// The volume map: 0; 0x8019 when the controller has no volume; the volume
// list's or a volume page's failure.
U32 GetAllLdVpd83(U32 ctrlId, QJ_LD_VPD_MAP* map);
// The named controller's volumes placed on its own host adapter's disks: 0,
// 0x801C when a volume is not presented, 0x800A, 0x8015, 0xFFFFFFFF.
U32 brisan_GetOSDriveFunc(const QJ_LD_VPD_MAP* map, QJ_DRIVE_DISTRIBUTION_T* out, U32 ctrlId);
// The volume distribution: 0 with the volumes found (one retry after a
// second when some are not presented); a read or storage failure as it came.
U32 linux_GetLDDistrFunc(U32 ctrlId, QJ_DRIVE_DISTRIBUTION_T* out);

// The UID of host device number n of the controller's host adapter (at most
// 255 characters and a zero in `uid`, 256 bytes): 0, 0x800A, 0x8015, or -1.
U32 get_hv_os_device_name_from_device_number(U32 ctrlId, U32 n, char* uid);
// The device node the host's by-id link of the UID names: 0, 0x800B, or -1
// (no folder, no link, a UID under 9 characters, or a link that is not
// "../../" and a plain name fitting in `nodeSize`).
U32 map_deviceUID_to_device_node(const char* uid, char* node, size_t nodeSize);
// Whether a by-id link target names a device node: "../../" and a name
// without '/' that fits in `nodeSize` with its zero; the name into `node`.
bool DeviceNodeOfLink(const char* link, char* node, size_t nodeSize);
// The partition table of host device number n: 0, 0x800B, 0x800C, 0x8015,
// 0x8023, or the device lookup's failure.
U32 GetPartitionInfoFunc(U32 ctrlId, U32 n, QJ_PARTITION_INFO_T* info, U32 size);

// Rescans the controller's host adapter: 0, 0x800A, 0x8019 (no adapter, or
// 20 refusals 3 s apart), -1 when the platform cannot tell its environment.
U32 Rescan(U32 ctrlId);

}  // namespace qjir
