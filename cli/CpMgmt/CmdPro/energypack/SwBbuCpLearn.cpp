// The learn report: the automatic learn mode, the next and the last learn
// cycle, and the interval between cycles.
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCp.h"
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

constexpr U32 kNoLearnTime = 1;
constexpr U32 kLearnTimeUnknown = 0xFFFFFFFF;

}  // namespace

int SwBbuCp::handleShowBbuLearn(CpController* /*cpControllerPtr*/) {
    DEBUG_LOG(3, "Entering SwBbuCp::handleShowBbuLearn");
    outputStr.clear();
    OprStr = isHm ? "Get Hollowmere Learn" : "Get BBU Learn";
    const KX_BBU_PROPERTIES& props = _kx_bbu_properties;
    const U8 autoLearnModeSupport = _kx_bbu_status.detail.bbu.autoLearnModeSupport;
    DEBUG_LOG(4, "SwBbuCp::handleShowBbuLearn batteryType=%d autoLearnModeSupport=%d mode=%d",
              _kx_bbu_status.batteryType, autoLearnModeSupport, props.autoLearnMode);
    // A schedule that could not be read is not shown as one of all zeros.
    if (!stat_kx_bbu_properties) {
        DEBUG_LOG(3, "Exiting SwBbuCp::handleShowBbuLearn retCode=%d", propertiesReadStatus);
        return propertiesReadStatus;
    }

    std::string mode;
    if (bbutext::autoLearnModeText(_kx_bbu_status.batteryType, autoLearnModeSupport,
                                   props.autoLearnMode, _kx_bbu_design_info.transparentLearns != 0,
                                   mode)) {
        formOpStat(0, "Auto Learn Mode", mode, "");
        arrSuccess.Insert(objResp);
    }
    std::string schedule = "None";
    if (props.autoLearnMode == KX_BBU_AUTO_LEARN_AUTO &&
        !bbutext::learnTimeText(props.nextLearnTime, schedule))
        schedule = "-";
    formOpStat(0, "Schedule Time", schedule, "");
    arrSuccess.Insert(objResp);
    formOpStat(0, "Interval", bbutext::learnInterval(props.autoLearnPeriod), "");
    arrSuccess.Insert(objResp);
    formOpStat(0, "Learn Cycle Active", _kx_bbu_fw_statusPtr->bits.learnCycleActive ? "Yes" : "No",
               "");
    arrSuccess.Insert(objResp);
    const U32 last = props.lastSuccessfulLearnTime;
    if (last != 0) {
        std::string text;
        if (last == kNoLearnTime)
            text = "Unknown";
        else if (last == kLearnTimeUnknown)
            text = "Completed, time unknown";
        else if (bbutext::learnTimeText(last, text))
            text = "Completed, " + text;
        else
            text = "Completed, time unknown";
        formOpStat(0, "Last Successful Learn status", text, "");
        arrSuccess.Insert(objResp);
    }

    if (!arrSuccess.Empty())
        objObj[isHm ? "Hollowmere Learn" : "BBU Learn"] = arrSuccess;
    arrSuccess.Clear();
    DEBUG_LOG(3, "Exiting SwBbuCp::handleShowBbuLearn retCode=0");
    return 0;
}
