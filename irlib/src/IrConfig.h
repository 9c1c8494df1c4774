// Serves the integrated-RAID library's configuration layer: an adapter's
// volumes and hot spares read as the RAID firmware's configuration record,
// volumes and global hot spares created from one, the whole configuration
// cleared, and the RAID actions that delete, rename and re-set a volume.
#pragma once

#include <vector>

#include "irlib/src/IrPassThru.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

namespace qjir {

// Command handlers (the entry holds the controller's mutex).
U32 ReadConfig(QJ_LIB_CMD_PARAM_T* p);
U32 AddConfig(QJ_LIB_CMD_PARAM_T* p);
U32 ClearConfig(QJ_LIB_CMD_PARAM_T* p);
U32 GetArrayInfo(QJ_LIB_CMD_PARAM_T* p);
U32 GetConfigAllowedOperation(QJ_LIB_CMD_PARAM_T* p);
// One drive each; with a QJ_SPARE_STEP_T at pData the cache is refreshed
// only after the last drive of a command over several.
U32 MakeGlobalHotspare(QJ_LIB_CMD_PARAM_T* p);
U32 RemoveHotspare(QJ_LIB_CMD_PARAM_T* p);

// The active configuration into p->pData (p->dataSize bytes; a buffer too
// small for the whole record receives the header alone).
U32 ReadConfigFunc(QJ_LIB_CMD_PARAM_T* p);
// One volume's array and logical-drive configuration from its RAID volume
// page 0 (`volPage0`, the page's bytes).
U32 FillArrayAndLd(U32 ctrlId, KX_ARRAY* array, KX_LD_CONFIG* ld, U16 arrayRef,
                   const U8* volPage0);

// RAID actions on one volume named by sel->targetId (its handle comes from
// the volume mapping; a mapping failure is returned, nothing sent).
U32 DeleteRAIDVolume(const DEVICE_SELECTION* sel);
U32 ChangeVolumeName(const DEVICE_SELECTION* sel, const char* name);
U32 ChangeVolumeSettings(const DEVICE_SELECTION* sel, U32 settings);
// Deletes the hot spare of sel->physDiskNumOrLun.
U32 DeleteRAIDPhysicalDisk(const DEVICE_SELECTION* sel);

// The tool's configuration record as QJ_ADD_CONFIG takes it: 0 when the
// header's counts and record sizes fit in `dataSize` bytes and every array
// names 1 to 32 drives, else 0x800C (too short, or an array of more than 32
// drives) or 0x8019 (a record size other than 288, 256 or 40, an empty
// array, a logical drive's shape or stripe code that cannot be built).
// Reads nothing past `dataSize`.
U32 CheckAddConfigRecord(const void* data, U32 dataSize);

// Creates every logical drive of a checked record, then every spare; a
// failure undoes what this call made. Target ids are written back into
// the logical drives' ldRef.
U32 AddConfigFunc(U32 ctrlId, KX_CONFIG_DATA* cfg);
U32 AddLogicalDrive(U32 ctrlId, KX_LD_CONFIG* ld, const KX_ARRAY* array);
// The creation request; on success sel[0].targetId is the new volume's.
U32 CreateRAIDVolume(DEVICE_SELECTION* sel, U8 volumeType, U32 stripeBlocks, U8 disks, U64 sizeBlocks,
                     U32 settings, U32 actionDataWord, U8 initState, U8 noBGI, U8 resyncRate,
                     U16 dataScrubDuration, const U8* name);
// Undoes a partly applied configuration: the volumes of the first `count`
// logical drives, or (deleteSpares) every logical drive's volume and the
// first `count` spares. Best effort.
void CleanUp(U32 ctrlId, U8 deleteSpares, U32 count, const KX_CONFIG_DATA* cfg);

// The change and, when it was made, the cache's refresh.
U32 CreateHotSpare(U32 ctrlId, const KX_SPARE* spare);
U32 RemoveHotSpareFunc(U32 ctrlId, U16 deviceId);
U32 ClearConfigFunc(U32 ctrlId);

// Asks for a drive-cache update and waits until it is no longer aborted.
void RefreshCacheAndWait(U32 ctrlId);
// After add, clear and delete: the host looks for the adapter's disks again.
// `change` the change's own status, which a failed change keeps; a change
// made whose rescan failed answers QJ_STATUS_CHANGED_RESCAN_FAILED.
U32 RescanHostAfterChange(U32 ctrlId, U32 change);

U32 GetNumberOfNativeVolumes(U32 ctrlId, U32* count);
U32 GetNumberOfForeignVolumes(U32 ctrlId, U32* count);
U32 GetUnconfigPds(U32 ctrlId, QJ_PD_LIST_T* list);

// The configuration record's size (a 616-byte read), and the whole record
// into a buffer of that size.
U32 GetConfigSize(U32 ctrlId, U32* size);
U32 GetConfig(U32 ctrlId, U32 size, void* buffer);
// Both at once into `out`: 0x800C when the header claims more than was
// read, or record sizes other than this library's.
U32 ReadWholeConfig(U32 ctrlId, std::vector<U8>* out);

}  // namespace qjir
