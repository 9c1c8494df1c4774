// Serves the integrated-RAID library's configuration layer: an adapter's
// volumes and hot spares read as the RAID firmware's configuration record,
// volumes and global hot spares created from one, the whole configuration
// cleared, and the RAID actions that delete, rename and re-set a volume.
#pragma once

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

U32 CreateHotSpare(U32 ctrlId, const KX_SPARE* spare);
U32 RemoveHotSpareFunc(U32 ctrlId, U16 deviceId);
U32 ClearConfigFunc(U32 ctrlId);

// Asks for a drive-cache update and waits until it is no longer aborted.
void RefreshCacheAndWait(U32 ctrlId);
// After add, clear and delete: the host looks for the adapter's disks again.
void RescanHostAfterChange(U32 ctrlId);

U32 GetNumberOfNativeVolumes(U32 ctrlId, U32* count);
U32 GetNumberOfForeignVolumes(U32 ctrlId, U32* count);
U32 GetUnconfigPds(U32 ctrlId, QJ_PD_LIST_T* list);

}  // namespace qjir
