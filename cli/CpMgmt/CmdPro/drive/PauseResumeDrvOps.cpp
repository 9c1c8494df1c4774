#include "cli/CpMgmt/CmdPro/drive/PauseResumeDrvOps.h"

#include <cstdio>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

const PauseResumeDrvOps::Twin kPause = {
    "PauseDrvOps",
    true,
    "On Controller %d, Pause background operations is not allowed!",
    true,
    {{TOKEN_REBUILD, "Pause Drive Rebuild", &PhysicalDevice::isRebuildSuspendAllowed,
      &PhysicalDevice::suspendRebuild, "Pause Rebuild is not allowed."},
     {TOKEN_COPYBACK, "Pause Drive Copyback", &PhysicalDevice::isCopyBackSuspendAllowed,
      &PhysicalDevice::suspendCopyBack, "Pause Copyback is not allowed."}},
};

const PauseResumeDrvOps::Twin kResume = {
    "ResumeDrvOps",
    false,
    "On Controller %d, Resume background operations is not allowed",
    false,
    {{TOKEN_REBUILD, "Resume Drive Rebuild", &PhysicalDevice::isRebuildResumeAllowed,
      &PhysicalDevice::resumeRebuild, "Resume Rebuild is not allowed."},
     {TOKEN_COPYBACK, "Resume Drive Copyback", &PhysicalDevice::isCopyBackResumeAllowed,
      &PhysicalDevice::resumeCopyBack, "Resume Copyback is not allowed."}},
};

// The code a refusal by the drive's allowed operations carries.
constexpr int kRefused = 255;

}  // namespace

PauseDrvOps::PauseDrvOps() : PauseResumeDrvOps(kPause) {}

PauseDrvOps* PauseDrvOps::create(U16 ctlType) {
    return createForRaidController<PauseDrvOps>(ctlType);
}

ArrayList<unsigned short>* PauseDrvOps::getSupportedTokenId() {
    return supportedIds(TOKEN_CPID_PAUSE_DRV_OPERATION);
}

ResumeDrvOps::ResumeDrvOps() : PauseResumeDrvOps(kResume) {}

ResumeDrvOps* ResumeDrvOps::create(U16 ctlType) {
    return createForRaidController<ResumeDrvOps>(ctlType);
}

ArrayList<unsigned short>* ResumeDrvOps::getSupportedTokenId() {
    return supportedIds(TOKEN_CPID_RESUME_DRV_OPERATION);
}

int PauseResumeDrvOps::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering %s::process", twin_.cpName);
    int result = 0;
    CmdObject* cmd = begin(cpControllerPtr, parsedObjectPtr, &result);
    if (!cmd)
        return result;

    Adapter* adapter = nullptr;
    bool supported = false;
    int status = rmPtr_->getAdapter(&adapter);
    if (status == 0 && !adapter)
        status = -1;
    if (status == 0)
        status = adapter->isSuspendResumeBGOpsSupported(supported);
    char text[128];
    if (status != 0) {
        DEBUG_LOG(4, "%s::process reading the controller's operations failed: %d", twin_.cpName,
                  status);
        std::snprintf(text, sizeof(text), "On Controller %d, Failed to get allowed operations!",
                      getctrlId());
        return handleOuput(twin_.readStatusKept ? status : -1, text);
    }
    if (!supported) {
        std::snprintf(text, sizeof(text), twin_.notAllowed, getctrlId());
        return handleOuput(-1, text);
    }

    ArrayList<PhysicalDevice*> drives(8);
    if (!selectDrives(cpControllerPtr, cmd, drives, false, &result))
        return result;

    KeyValueAdapter attrs(*cmd->getAttributeList());
    const Twin::Kind* kind = firstPresent(attrs, twin_.kinds);
    for (U16 i = 0; kind && i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const std::string name = nameOf(pd);
        DEBUG_LOG(4, "%s::process processing the drive %s", twin_.cpName, name.c_str());
        OprStr = kind->name;
        bool allowed = false;
        status = (pd->*kind->test)(allowed);
        if (status != 0) {
            overall_.fail(-1);
            row(name, twin_.fwTextOfTest ? fwText(status) : getfwerrordescription(status), status);
            continue;
        }
        if (!allowed) {
            overall_.fail(-1);
            row(name, kind->refusal, kRefused);
            continue;
        }
        status = (pd->*kind->call)();
        DEBUG_LOG(4, "%s::process %s on %s: status %d", twin_.cpName, kind->name, name.c_str(),
                  status);
        outcome(name, status);
    }
    DEBUG_LOG(3, "Exiting %s::process overall status %d", twin_.cpName, overall_.value());
    return handleOuput(overall_.value(), "");
}
