// How the settings processors reach a RAID controller's facade, and the
// failure text each way of not reaching it is reported with.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace adapterreach {

inline RaidManager* managerOf(CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    return controller ? RaidManager::getInstance(controller) : nullptr;
}

// The facade after the configuration was read afresh: 0, or the failing
// status (-1 without a manager or facade) with its text in *text.
inline int freshAdapter(CpController* cpControllerPtr, Adapter** adapter, std::string* text) {
    RaidManager* rm = managerOf(cpControllerPtr);
    int status = rm ? rm->initialize() : -1;
    if (status != 0) {
        *text = "Memory Allocation Failed";
        return status;
    }
    status = rm->getAdapter(adapter);
    if (status != 0 || !*adapter) {
        *text = "Failed to communicate with the controller";
        return status != 0 ? status : -1;
    }
    return 0;
}

// The manager and facade of a controller that announces the capability
// `supports` tests: 0, or -1 with the failure text in *text.
inline int capableAdapter(CpController* cpControllerPtr, int (Adapter::*supports)(U8*),
                          const char* unsupported, RaidManager** rm, Adapter** adapter,
                          std::string* text) {
    *rm = managerOf(cpControllerPtr);
    if (!*rm) {
        *text = "Failed to get RAID Manager Instance.";
        return -1;
    }
    if ((*rm)->getAdapter(adapter) != 0 || !*adapter) {
        *text = vdnumbers::cliMessage(45);
        return -1;
    }
    U8 supported = 0;
    if (((*adapter)->*supports)(&supported) != 0 || !supported) {
        *text = unsupported;
        return -1;
    }
    return 0;
}

}  // namespace adapterreach
