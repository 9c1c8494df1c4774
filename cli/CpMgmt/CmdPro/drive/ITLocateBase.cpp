#include "cli/CpMgmt/CmdPro/drive/ITLocateBase.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

constexpr int kNotFoundStatus = 255;
constexpr U8 kScsiDisk = 0x00;

std::string withStatus(const char* text, int status) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%X", static_cast<unsigned>(status));
    return std::string(text) + " (status " + code + ")";
}

}  // namespace

int ITLocateBase::runLocate(const char* cls, CpController* cpControllerPtr,
                            ParsedObject* parsedObjectPtr, const char* succeeded) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, cls, cpControllerPtr, command))
        return -1;
    auto finish = [&](int status, const char* description) {
        const int printed = handleOuput(status, description);
        itCommonExit(cls, printed);
        return printed;
    };
    if (!command.has(TOKEN_LOCATE))
        return finish(-1, "Unsupported command");

    ArrayList<unsigned short> drives(16);
    const int resolved =
        qjExtractDriveList(cpControllerPtr, dynamic_cast<CmdObject*>(parsedObjectPtr), &drives);
    // A list that could not be read names no drive to light: a slot left
    // out of it must not look located.
    if ((resolved & 0xFF) == CLI_PD_GET_FAILED)
        return finish(-1, "Failed to get drive information");
    if ((resolved & 0xFF) == CLI_ENCL_GET_FAILED)
        return finish(-1, "Failed to get enclosure information");
    // A block the resolution printed stands; this one then prints nothing.
    if (resolved != 0 && drives.getCount() == 0)
        return finish(-1, "No drive found!");
    DEBUG_LOG(4, "%s::process - Drive count:%d", cls, static_cast<int>(drives.getCount()));

    // Every drive's record and every slot's status are read before the
    // first slot is written: a read that fails, a drive that cannot be
    // located or a drive not found leaves every slot as it was.
    changeplan::Plan plan("drive", itPlanRows(*this));
    struct Target {
        U16 deviceId;
        QJ_PD_LOCATE_STEP_T step;
    };
    std::vector<Target> targets;
    bool recordsRead = true;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        const U16 deviceId = drives.get(i);
        KX_PD_INFO pd;
        std::memset(&pd, 0, sizeof(pd));
        const int read = getPdInfo(command.libKind, command.ctrlId, deviceId, &pd, true);
        char name[48];
        if (read != 0) {
            itUnreadDriveName(name, sizeof(name), command, deviceId);
            plan.read(plan.add(name), read, "drive information");
            targets.push_back(Target{deviceId, {}});
            recordsRead = false;
            continue;
        }
        // Only disks are located; other devices of the list get no row.
        if (pd.scsiDevType != kScsiDisk)
            continue;
        itDriveName(name, sizeof(name), command.displayId, pd.enclDeviceId, pd.slotNumber);
        plan.add(name);
        targets.push_back(Target{deviceId, {}});
    }
    // The slots are asked only when every drive is known and there: nothing
    // would be written otherwise.
    for (size_t i = 0; recordsRead && arrStat.Empty() && i < targets.size(); ++i) {
        Target& t = targets[i];
        t.step.step = QJ_LOCATE_STEP_READ;
        const int status = sendLocate(command.libKind, command.ctrlId, t.deviceId, &t.step);
        if (status == static_cast<int>(QJ_STATUS_PD_CANNOT_LOCATE))
            plan.refuse(i, "The drive is not in an enclosure that can locate it", status);
        else
            plan.read(i, status, "slot status");
    }
    if (plan.endUnjudged(!arrStat.Empty(), kNotFoundStatus))
        return finish(plan.overall(), "");

    plan.change(
        [&](size_t i) {
            Target& t = targets[i];
            t.step.step = QJ_LOCATE_STEP_WRITE;
            const int status = sendLocate(command.libKind, command.ctrlId, t.deviceId, &t.step);
            if (status == 0)
                return changeplan::Outcome::done();
            return changeplan::Outcome::failed(status,
                                               withStatus("Failed to write the slot status", status));
        },
        changeplan::AfterRefusal::GoOn);
    if (plan.overall() != 0)
        return finish(plan.overall(), "");
    return finish(0, succeeded);
}
