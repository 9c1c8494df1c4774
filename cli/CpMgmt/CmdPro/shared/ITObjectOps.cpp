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
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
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
// no volume support too. The record goes to *kept when asked.
bool supportsVolumes(const ItCommand& command, KX_CTRL_INFO* kept = nullptr) {
    KX_CTRL_INFO local;
    KX_CTRL_INFO& info = kept ? *kept : local;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(command.libKind, command.ctrlId, &info, true);
    DEBUG_LOG(EVERYTHING, "controller record status=0x%x maxLDs=%u", status,
              unsigned(info.maxLDs));
    return info.maxLDs != 0;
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
    KX_CTRL_INFO info;
    if (!supportsVolumes(command, &info))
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

    changeplan::Plan plan("drive", itPlanRows(cp));
    struct Target {
        U16 deviceId;
        U16 seqNum;
    };
    std::vector<Target> targets;
    std::vector<size_t> placesWanted;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        const U16 deviceId = drives.get(i);
        KX_PD_INFO pd;
        std::memset(&pd, 0, sizeof(pd));
        const int read = getPdInfo(command.libKind, command.ctrlId, deviceId, &pd, true);
        char name[64];
        if (read != 0) {
            itUnreadDriveName(name, sizeof(name), command, deviceId);
            plan.read(plan.add(name), read, "drive information");
            targets.push_back(Target{deviceId, 0});
            continue;
        }
        itDriveName(name, sizeof(name), command.displayId, pd.enclDeviceId, pd.slotNumber);
        const size_t item = plan.add(name);
        const char* refusal = op.judgeDrive ? op.judgeDrive(pd) : nullptr;
        if (refusal)
            plan.refuse(item, refusal);
        else
            placesWanted.push_back(item);
        targets.push_back(Target{deviceId, pd.ref.seqNum});
    }
    // The controller keeps a number of hot spares: those past its room are
    // refused before any is made.
    if (op.takesSparePlace && !placesWanted.empty()) {
        std::vector<U8> probe(kItConfigProbeBytes, 0);
        auto* config = reinterpret_cast<KX_CONFIG_DATA*>(probe.data());
        const int read = getConfigDataInfo(command.libKind, command.ctrlId, config, kItConfigProbeBytes);
        if (plan.readForAll(read, "configuration")) {
            const size_t room =
                info.maxGlobalHSPs > config->sparesCount ? info.maxGlobalHSPs - config->sparesCount : 0;
            for (size_t i = room; i < placesWanted.size(); ++i)
                plan.refuse(placesWanted[i], "The controller has no room for another hot spare");
        }
    }
    if (plan.endUnjudged(!arrStat.Empty(), kNotFoundStatus))
        return finish(plan.overall(), "");
    // The library refreshes its drive cache, which reads every device's
    // pages, after the last change only: the drives after the first are
    // sent as they were judged, with no read between two changes. Each
    // change takes or frees a spare place and the adapter numbers its
    // spares in order, so a refusal stops the drives after it.
    bool earlierMade = false;
    plan.change(
        [&](size_t i) {
            QJ_SPARE_STEP_T step{};
            step.refresh = i + 1 < targets.size() ? QJ_SPARE_REFRESH_LATER : QJ_SPARE_REFRESH_LAST;
            step.earlierMade = earlierMade ? 1 : 0;
            const int status = static_cast<int>(op.sendDrive(command.libKind, command.ctrlId, targets[i].deviceId,
                                                             targets[i].seqNum, targets.size() > 1 ? &step : nullptr));
            if (status == 0) {
                earlierMade = true;
                return changeplan::Outcome::done();
            }
            return changeplan::Outcome::failed(status, op.failText);
        },
        changeplan::AfterRefusal::Stop);
    const int overall = plan.overall();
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
    if (plan.endUnjudged(!arrStat.Empty(), -1))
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
