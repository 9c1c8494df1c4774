// Serves the tool's drive-to-host-disk map on IT adapters (which host device
// presents each drive), the partition command an IT adapter cannot serve,
// and the SCSI host number of a controller found on the control node.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjHostMap.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjit {

// Library commands (1, 21) and (0, 8).
U32 GetPDDistribution(QJ_LIB_CMD_PARAM_T* p);
U32 GetPartitionInfo(QJ_LIB_CMD_PARAM_T* p);

// The map into `out` (zeroed first): 0, 0x800A, 0x8015, 0xFFFFFFFF when the
// platform's storage library fails, 0x801C when the map is complete but a
// drive is hidden from the host.
U32 GetDriveMapInfoFunc(U32 ctrlId, QJ_DRIVE_DISTRIBUTION_T* out);

constexpr auto qj_proc_get_host_no = &qjcore::QJCtrlHostNo<&gQJSystemIT, DebugLog>;

}  // namespace qjit
