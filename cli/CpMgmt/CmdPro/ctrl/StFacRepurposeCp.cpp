// The factory repurpose processor.
#include "cli/CpMgmt/CmdPro/ctrl/StFacRepurposeCp.h"

#include <cstdio>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

StFacRepurposeCp::StFacRepurposeCp() {
    OprStr = "Set Factory Repurpose";
}

StFacRepurposeCp* StFacRepurposeCp::create(U16 ctlType) {
    return createForRaidController<StFacRepurposeCp>(ctlType);
}

ArrayList<unsigned short>* StFacRepurposeCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_FACTORY_REPURPOSE);
    return ids;
}

// The parsed command goes unused. The firmware command is sent last, after the manager, the
// adapter and the support flag have been obtained; a failure before that ends the run through
// handleOuput with its own text.
int StFacRepurposeCp::process(CpController* cpControllerPtr, ParsedObject*) {
    DEBUG_LOG(3, "entering StFacRepurposeCp::process ");
    // A null at either step leaves rm null, so a missing controller and a missing manager end with
    // the same message.
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Memory Allocation Failed");
    rmPtr_ = rm;
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Failed to communicate with the Controller");
    // Two answers come back: the return code tells whether the read worked, the flag whether the
    // controller has the feature. The flag is meaningful only when the code is 0.
    U8 isSupported = 0;
    const int read = adapter->isFactoryRepurposeSupported(&isSupported);
    if (read != 0)
        return handleOuput(read, readfailure::text("the controller's information", read));
    if (!isSupported) {
        std::snprintf(msgStr, sizeof(msgStr), "%s", "Set Factory repurpose is not supported");
        return handleOuput(-1, msgStr);
    }
    int retCode = adapter->setfactoryRepurpose();
    DEBUG_LOG(4, "StFacRepurposeCp::process setfactoryRepurpose returned with=%d", retCode);
    std::string opStat = "Set Factory Repurpose Successfull";
    if (retCode != 0) {
        // A failure never keeps the success sentence: without a firmware
        // text the block names the operation and its failure.
        opStat = getfwerrordescription(retCode);
        // Done, and in force after a controller reset or a reboot.
        if (retCode == OXU_STAT_CTRL_RESET_REQUIRED || retCode == OXU_STAT_OK_REBOOT_REQUIRED)
            retCode = 0;
    }
    // For a code such as OXU_STAT_OK_REBOOT_REQUIRED, retCode is 0 by now while opStat still holds
    // the firmware's description, so the block reports success together with that text, and the
    // caller gets 0 too.
    handleOuput(retCode, opStat);
    DEBUG_LOG(3, "Exiting StFacRepurposeCp::process retCode=%d", retCode);
    return retCode;
}
