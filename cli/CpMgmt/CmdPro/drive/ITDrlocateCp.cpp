/*
 * Starts the locate indication on the selected drives. The base class's runLocate resolves the
 * selection and calls back through sendLocate, first with a read step for the targets and then
 * with a write step, and both end in pdlocate, which builds and sends one library request.
 */
#include "cli/CpMgmt/CmdPro/drive/ITDrlocateCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

ITDrlocateCp::ITDrlocateCp(unsigned short) {}

ITDrlocateCp* ITDrlocateCp::create(unsigned short ctrlType) {
    return createItProcessor<ITDrlocateCp>(ctrlType);
}

ArrayList<unsigned short>* ITDrlocateCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITDrlocateCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    // The failure description names the operation whether or not a
    // drive was sent anything.
    OprStr = "Start Drive Locate";
    return runLocate(kFrameClass, cpControllerPtr, parsedObjectPtr, "Start Drive Locate Succeeded");
}

int ITDrlocateCp::pdlocate(unsigned ctrlType, unsigned ctrlId, unsigned short deviceId, int,
                           QJ_PD_LOCATE_STEP_T* step) {
    DEBUG_LOG(INFO, "Entering ITDrlocateCp::pdlocate");
    OprStr = "Start Drive Locate";
    // Without a step the payload size is zero as well, so the request never claims bytes behind a
    // null pointer.
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_PD_CMD_TYPE, QJ_START_LOCATE_PD, ctrlId, step,
                                            step ? sizeof(*step) : 0);
    // The drive is addressed by device id alone.
    param.pdRef.deviceId = deviceId;
    param.cmdParam_1b[0] = 0;
    const int status = sendItLibCommand(static_cast<int>(ctrlType), param);
    DEBUG_LOG(INFO, "Exiting ITDrlocateCp::pdlocate");
    return status;
}
