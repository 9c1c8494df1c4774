#include "cli/CpMgmt/CmdPro/drive/ITLocateBase.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

constexpr int kNotFoundStatus = 255;
constexpr U8 kScsiDisk = 0x00;

}  // namespace

int ITLocateBase::runLocate(const char* cls, CpController* cpControllerPtr,
                            ParsedObject* parsedObjectPtr, const char* succeeded) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, cls, cpControllerPtr, command))
        return -1;
    if (!command.has(TOKEN_LOCATE)) {
        const int status = handleOuput(-1, "Unsupported command");
        itCommonExit(cls, status);
        return status;
    }

    ArrayList<unsigned short> drives(16);
    const int resolved =
        qjExtractDriveList(cpControllerPtr, dynamic_cast<CmdObject*>(parsedObjectPtr), &drives);
    if (resolved != 0 && drives.getCount() == 0) {
        // A block the resolution printed stands; this one then prints nothing.
        const int status = handleOuput(-1, "No drive found!");
        itCommonExit(cls, status);
        return status;
    }

    int overallStat = arrStat.Empty() ? 0 : kNotFoundStatus;
    DEBUG_LOG(4, "%s::process - Drive count:%d", cls, static_cast<int>(drives.getCount()));
    // Every drive is judged before any is lit: a record that cannot be read
    // fails the command with no slot changed, rather than after some were.
    struct Target {
        U16 deviceId;
        KX_PD_INFO pd;
    };
    std::vector<Target> targets;
    bool unreadable = false;
    itEachDrive(
        command, drives, &overallStat,
        [&](U16 deviceId, const KX_PD_INFO& pd) {
            if (pd.scsiDevType == kScsiDisk)
                targets.push_back(Target{deviceId, pd});
        },
        [&](U16, int) { unreadable = true; });
    if (unreadable)
        targets.clear();
    for (const Target& t : targets) {
        const int status = sendLocate(command.libKind, command.ctrlId, t.deviceId, t.pd.slotNumber);
        char name[48];
        itDriveName(name, sizeof(name), command.displayId, t.pd.enclDeviceId, t.pd.slotNumber);
        char noText[] = "-";
        buildDrvCmdStatus(name, noText, status);
        if (status != 0)
            overallStat = status;
    }

    const int status = overallStat != 0 ? handleOuput(overallStat, "")
                                        : handleOuput(0, succeeded);
    itCommonExit(cls, status);
    return status;
}
