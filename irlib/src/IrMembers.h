// Serves the drive-side RAID operations of the integrated-RAID library: a
// member taken offline and online, a rebuild started and watched, a drive's
// allowed operations, and whether a drive may become a global hot spare.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace qjir {

// Command handlers (the entry holds the controller's mutex). StartRebuild
// serves QJ_MAKE_ONLINE and QJ_START_REBUILD.
U32 StartRebuild(QJ_LIB_CMD_PARAM_T* p);
U32 MakePDOffline(QJ_LIB_CMD_PARAM_T* p);
U32 GetPDProgress(QJ_LIB_CMD_PARAM_T* p);
U32 GetPDAllowedOperation(QJ_LIB_CMD_PARAM_T* p);

// `waiting` may be null.
U32 FillPdProgressInfo(U32 ctrlId, U16 deviceId, KX_PD_PROGRESS* progress, U8* waiting);
U32 IsPdRebuilding(U32 ctrlId, U16 deviceId, U8* rebuilding, U8* active, U16* ldTargetId);
// 1 when the drive may become a global hot spare.
U8 IsSpareAllowed(U32 ctrlId, const KX_PD_INFO* pd, U32 sasDeviceInfo);
// 1 when the host boots from a partition of the drive (or cannot tell yet).
U8 IsDiskBootable(U32 ctrlId, U16 deviceId);
U32 MakePDOnline(U32 ctrlId, U16 deviceId);
U32 MakePDOffline(U32 ctrlId, U16 deviceId);

}  // namespace qjir
