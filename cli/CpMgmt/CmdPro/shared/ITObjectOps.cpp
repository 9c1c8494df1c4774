#include "cli/CpMgmt/CmdPro/shared/ITObjectOps.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

constexpr int kNotFoundStatus = 255;

bool firstIsAll(const ItCommand& command, int token) {
    KeyValue* first = command.options.get(token, 0);
    return first && first->getIntValue() == TOKEN_OBJ_ALL;
}

// maxLDs of a fresh controller record; a failed read leaves it 0, which is
// no volume support too.
bool supportsVolumes(const ItCommand& command) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(command.libKind, command.ctrlId, &info, true);
    DEBUG_LOG(EVERYTHING, "controller record status=0x%x maxLDs=%u", status,
              unsigned(info.maxLDs));
    return info.maxLDs != 0;
}

// One drive's or volume's row: "-" and 0, or the operation's failure text
// with the library status, which then becomes the overall status.
void objectRow(MWCliRootCp& cp, char* name, const ItObjectOp& op, int status, int& overall) {
    char dash[] = "-";
    char* text = dash;
    if (status != 0) {
        overall = status;
        text = const_cast<char*>(op.failText);
    }
    cp.buildDrvCmdStatus(name, text, status);
}

// The common start of either run and its one way out through the result
// block.

}  // namespace

int itRunDriveOp(MWCliRootCp& cp, json::Array& arrStat, const bool& printed, const ItObjectOp& op,
                 CpController* cpController, ParsedObject* parsed) {
    ItRun run(cp, op.cls, cpController, parsed);
    if (!run.started)
        return -1;
    const ItCommand& command = run.command;
    auto finish = [&run](int status, const char* description) {
        return run.finish(status, description);
    };
    if (!supportsVolumes(command))
        return finish(-1, "Unsupported command");

    const bool allSlots = firstIsAll(command, TOKEN_OBJ_SLOT);
    const bool allEnclosures = firstIsAll(command, TOKEN_OBJ_ENCLOSURE);
    // An empty selection is a success only where every drive was asked for.
    const int nothingStatus = allSlots && allEnclosures ? 0 : kNotFoundStatus;
    ArrayList<unsigned short> drives(4);
    const int resolved =
        cp.qjExtractDriveList(cpController, dynamic_cast<CmdObject*>(parsed), &drives);
    switch (resolved & 0xFF) {
        case 0:
            break;
        case CLI_PD_GET_FAILED:
            return finish(-1, "Failed to get drive information");
        case CLI_ENCL_GET_FAILED:
            return finish(-1, "Failed to get enclosure information");
        default: {
            // A block the resolution printed says "Failure" and stands; the
            // status returned then agrees with it.
            if (printed) {
                itCommonExit(op.cls, kNotFoundStatus);
                return kNotFoundStatus;
            }
            return finish(nothingStatus, "No drive found!");
        }
    }
    if (drives.getCount() == 0)
        return finish(nothingStatus, "No drive found!");

    int overall = arrStat.Empty() ? 0 : kNotFoundStatus;
    char name[64];
    // Every drive is read before the first is changed.
    itEachJudgedDrive(
        command, drives, &overall,
        [&](U16 deviceId, const KX_PD_INFO& pd) {
            const int status =
                static_cast<int>(op.sendDrive(command.libKind, command.ctrlId, deviceId, pd.ref.seqNum));
            itDriveName(name, sizeof(name), command.displayId, pd.enclDeviceId, pd.slotNumber);
            objectRow(cp, name, op, status, overall);
        },
        [&](U16 deviceId, int status) {
            itUnreadDriveName(name, sizeof(name), command, deviceId);
            char text[] = "Failed to get PD Information";
            cp.buildDrvCmdStatus(name, text, status);
        },
        [&](U16, const KX_PD_INFO& pd) {
            itDriveName(name, sizeof(name), command.displayId, pd.enclDeviceId, pd.slotNumber);
            cp.buildDrvCmdStatus(name, const_cast<char*>(readfailure::kDriveNotChanged), -1);
        });
    return finish(overall, overall == 0 ? op.successText : "");
}

int itRunVolumeOp(MWCliRootCp& cp, json::Array& arrStat, const ItObjectOp& op,
                  CpController* cpController, ParsedObject* parsed) {
    ItRun run(cp, op.cls, cpController, parsed);
    if (!run.started)
        return -1;
    const ItCommand& command = run.command;
    auto finish = [&run](int status, const char* description) {
        return run.finish(status, description);
    };
    if (!command.has(TOKEN_CC))
        return finish(-1, "Unsupported command");
    if (!supportsVolumes(command))
        return finish(-1, "Unsupported command");

    ArrayList<unsigned short> volumes(4);
    int printed = 0;
    if (!itNamedVolumes(run, cpController, parsed, &volumes, &printed))
        return printed;

    // Every volume is read and judged before the first is acted on.
    changeplan::Plan plan("virtual drive", itPlanRows(cp));
    std::vector<KX_LD_INFO> records(volumes.getCount());
    size_t planned = 0;
    for (U16 i = 0; i < volumes.getCount(); ++i) {
        const U8 targetId = static_cast<U8>(volumes.get(i));
        char name[32];
        std::snprintf(name, sizeof(name), "/c%d/v%d", command.displayId, targetId);
        const size_t item = plan.add(name);
        std::memset(&records[i], 0, sizeof(records[i]));
        const int read = getLdInfo(command.libKind, command.ctrlId, targetId, &records[i]);
        if (!plan.read(item, read, "VD information"))
            continue;
        if (const char* refusal = op.judgeVolume ? op.judgeVolume(records[i], planned) : nullptr)
            plan.refuse(item, refusal);
        else
            ++planned;
    }
    if (!arrStat.Empty())
        plan.refusedOutside(-1);
    if (plan.endUnjudged())
        return finish(plan.overall(), "");
    plan.change(
        [&](size_t i) {
            const U8 targetId = static_cast<U8>(volumes.get(static_cast<U16>(i)));
            const int status = static_cast<int>(op.sendVolume(
                command.libKind, command.ctrlId, targetId, records[i].ldConfig.properties.ldRef.seqNum));
            if (status == 0)
                return changeplan::Outcome::done();
            return changeplan::Outcome::failed(status, op.failText);
        },
        changeplan::AfterRefusal::GoOn);
    const int overall = plan.overall();
    return finish(overall, overall == 0 ? op.successText : "");
}
