// The one-row summary of the energy pack, for plain show and for the
// controller reports.
#include <cstdio>
#include <cstring>

#include "cli/CpMgmt/CmdPro/energypack/SwBbuCp.h"
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The controller with the OEM code 2 keeps its learn schedule to itself.
constexpr int kOemWithoutNextLearn = 2;

}  // namespace

int SwBbuCp::handleBbuShowInfo(CpController* cpControllerPtr, json::Object& target) {
    DEBUG_LOG(3, "Entering SwBbuCp::handleBbuShowInfo");
    arrSuccess.Clear();
    objResp.Clear();
    outputStr.clear();
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    if (id)
        ctrlID = id->getDisplayId();

    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return failWith(-1, "Memory allocation failed");
    rm->initialize();
    const int adapterStatus = rm->getAdapter(&adpPtr);
    if (adapterStatus != 0 || !adpPtr)
        return failWith(adapterStatus != 0 ? adapterStatus : -1,
                        "Failed to Communicate with the Controller");
    int oemCode = 0;
    if (adpPtr->getOem(&oemCode) != 0)
        oemCode = 0;

    KX_BBU_STATUS pack;
    std::memset(&pack, 0, sizeof(pack));
    int status = sendCmd(KX_DCMD_BBU_GET_STATUS, &pack, cpControllerPtr, 0, 0, sizeof(pack));
    if (status == OXU_STAT_INVALID_CMD || status == OXU_STAT_NO_HW_PRESENT) {
        DEBUG_LOG(3, "Exiting SwBbuCp::handleBbuShowInfo no pack, retCode=%d", status);
        return status;
    }
    // A read that failed is not hidden by a later one that worked.
    int result = status;
    if (status != 0)
        std::memset(&pack, 0, sizeof(pack));
    isHm = pack.batteryType == KX_BBU_TYPE_RKPC;

    KX_BBU_DESIGN_INFO design;
    std::memset(&design, 0, sizeof(design));
    status = sendCmd(KX_DCMD_BBU_GET_DESIGN_INFO, &design, cpControllerPtr, 0, 0, sizeof(design));
    const bool designRead = status == 0;
    if (result == 0)
        result = status;
    if (!designRead) {
        formOpStat(status, "Design Info", "-", "");
        arrErr.Insert(objErr);
    }

    json::Object row;
    std::string model;
    if (bbutext::packModel(pack, design, designRead, model))
        row["Model"] = json::String(model);

    int state = 0;
    status = adpPtr->getBatteryState(&state);
    if (result == 0)
        result = status;
    if (status == 0) {
        const std::string text = bbutext::packState(state);
        if (!text.empty())
            outputStr = text;
        row["State"] = json::String(outputStr);
    } else {
        formOpStat(status, "State", "-", "");
        arrErr.Insert(objErr);
    }

    if (!isHm)
        row["RetentionTime"] = json::String(bbutext::retentionText(oemCode, pack.detail.iqru.retentionTime));
    row["Temp"] = json::String(std::to_string(pack.temperature) + "C");
    if (designRead) {
        row["Mode"] = json::String(design.bbuMode != 0 ? std::to_string(design.bbuMode) : "-");
        char date[32];
        std::snprintf(date, sizeof(date), "%d/%02d/%02d", static_cast<int>(design.mfgDate.year),
                      static_cast<int>(design.mfgDate.month), static_cast<int>(design.mfgDate.day));
        row["MfgDate"] = json::String(date);
    }

    if (!isHm) {
        KX_BBU_PROPERTIES props;
        std::memset(&props, 0, sizeof(props));
        status = sendCmd(KX_DCMD_BBU_PROPERTIES_GET, &props, cpControllerPtr, 0, 0, sizeof(props));
        if (result == 0)
            result = status;
        if (status != 0) {
            formOpStat(status, "Next Learn", "-", "");
            arrErr.Insert(objErr);
        } else if (oemCode != kOemWithoutNextLearn) {
            const bool scheduled = props.autoLearnMode == KX_BBU_AUTO_LEARN_AUTO ||
                                   props.autoLearnMode == KX_BBU_AUTO_LEARN_WARN;
            row["Next Learn"] =
                json::String(scheduled ? bbutext::secondsToDate(props.nextLearnTime) : "None");
        }
    }

    objResp = row;
    arrSuccess.Insert(objResp);
    target[isHm ? "Hollowmere_Info" : "BBU_Info"] = arrSuccess;
    std::string first, second;
    if (printBbuDesignMode(cpControllerPtr, first, second) != 0 &&
        (!first.empty() || !second.empty()))
        target["Legacy Message"] = json::String("Mode " + first + " \n        " + second);
    DEBUG_LOG(3, "Exiting SwBbuCp::handleBbuShowInfo retCode=%d", result);
    return result;
}
