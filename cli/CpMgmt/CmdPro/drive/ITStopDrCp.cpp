#include "cli/CpMgmt/CmdPro/drive/ITStopDrCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

ITStopDrCp::ITStopDrCp(unsigned short) {}

ITStopDrCp* ITStopDrCp::create(unsigned short ctrlType) {
    return createItProcessor<ITStopDrCp>(ctrlType);
}

ArrayList<unsigned short>* ITStopDrCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITStopDrCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    // The failure description names the operation whether or not a
    // drive was sent anything.
    OprStr = "Stop Drive Locate";
    return runLocate(kFrameClass, cpControllerPtr, parsedObjectPtr, "Stop Drive Locate Succeeded");
}

int ITStopDrCp::pdlocate(int ctrlType, U32 ControllerId, U16 deviceId, int,
                         QJ_PD_LOCATE_STEP_T* step) {
    DEBUG_LOG(INFO, "Entering ITStopDrCp::pdlocate");
    OprStr = "Stop Drive Locate";
    DEBUG_LOG(4, "ITStopDrCp::pdlocate - Issuing locate on device id:%d", deviceId);
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_PD_CMD_TYPE, QJ_STOP_LOCATE_PD, ControllerId, step, step ? sizeof(*step) : 0);
    param.pdRef.deviceId = deviceId;
    // The provider is taken again for the request: a kind without one gives
    // the library's not-initialised status and nothing is sent.
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITStopDrCp::pdlocate");
    return status;
}
