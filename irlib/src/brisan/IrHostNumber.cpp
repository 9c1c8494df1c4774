// The SCSI host number of a controller found on the driver's control node:
// the driver's /proc entry whose text names the controller's instance.
#include "hbalib/src/core/QjHostMap.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/QjIrLib.h"

namespace qjir {

U32 qj_proc_get_host_no(U32 ctrlId, U32* hostNo) {
    if (hostNo == nullptr)
        return QJ_STATUS_INVALID_PARAMETER;
    const CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (!ctrl)
        return QJ_STATUS_INVALID_CTRL;
    return qjcore::QJProcGetHostNo(IrLevelLog, ctrl->handle, hostNo);
}

}  // namespace qjir
