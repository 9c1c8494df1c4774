// The PCIe lane processor. The lane table is read afresh by every command;
// each lane named gets its own row, and one lane's failure never stops the
// others.
#include "cli/CpMgmt/CmdPro/port/CtLaneCp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/port/LaneTexts.h"
#include "cli/CpMgmt/CmdPro/port/SpeedText.h"
#include "cli/CpMgmt/CmdPro/shared/AdapterReach.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The lane table has room for 24 entries whatever its count says.
constexpr U32 kLaneSlots =
    sizeof(KX_PCIE_LANE_CONNECTIONS::lane) / sizeof(KX_PCIE_LANE_CONNECTION);
constexpr U32 kAllLanes = 499;
constexpr int kRebootRequired = 116;
constexpr const char* kInvalidLane =
    "Either LaneNo is Invalid or Exceeded Max lanes per controller";
constexpr const char* kSpeedNotSupported = "The lane does not support this speed";

struct LaneSetting {
    const char* typed;  // as normalised
    U8 bit;
};
const LaneSetting kLaneSettings[] = {{"2.5", KX_PCIE_LANE_SPEED_2_5GT},
                                     {"5.0", KX_PCIE_LANE_SPEED_5GT},
                                     {"8.0", KX_PCIE_LANE_SPEED_8GT},
                                     {"16.0", KX_PCIE_LANE_SPEED_16GT}};

Resource* words() {
    return gResStr ? gResStr : Resource::getInstance();
}

// A set row names the lane past the table's last entry "all".
json::UnknownElement laneName(U32 lane) {
    if (lane == kLaneSlots)
        return json::String("all");
    return json::Number(static_cast<long>(lane));
}

// The lane table as read, its count held to the entries it has room for.
int readLanes(Adapter* adapter, KX_PCIE_LANE_CONNECTIONS& lanes) {
    std::memset(&lanes, 0, sizeof(lanes));
    const int status = adapter->getAllLaneConnectionInfo(reinterpret_cast<U8*>(&lanes));
    if (status == 0 && lanes.count > kLaneSlots) {
        DEBUG_LOG(4, "CtLaneCp lane count %u held to %u", lanes.count, kLaneSlots);
        lanes.count = kLaneSlots;
    }
    return status;
}

}  // namespace

CtLaneCp* CtLaneCp::create(U16 ctlType) {
    return createForRaidController<CtLaneCp>(ctlType);
}

ArrayList<unsigned short>* CtLaneCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_LANEINFO);
    return ids;
}

std::string CtLaneCp::mapSpeed(U8 bits) {
    return lanetexts::speeds(bits);
}

std::string CtLaneCp::getLaneInfoLegends() {
    return "LaneNo-Lane Number|LaneId-Lane Identifier||Enbl-Enable|Conn-Connector Index|"
           "Link-PCIE Link Number\nCurrSpeed-Current Speed in GT/s|Wwid-WWID|"
           "SupSpeed-Supported Lane Speed in GT/s|MaxSpeed-Maximum Speed in GT/s\n"
           "ClockMode-Current Clock Mode|Device_Type-PCIE Device Type\n";
}

int CtLaneCp::sendOxuSetCmd(U32 opcode, U8* buffer, U8 lane, U8 speed,
                            CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = lane;
    mbox.b[1] = speed;
    DcmdOxuDpParams request(opcode, mbox, buffer, 0, 0, 0);
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "CtLaneCp::sendOxuSetCmd lane=%d speed=%d status=%d", lane, speed, status);
    return status;
}

void CtLaneCp::formOpStat(int status, U32 lane, const std::string& text) {
    objErr.Clear();
    objErr["Ctrl"] = json::Number(static_cast<long>(ctrlID));
    objErr["Status"] = json::String("Failed");
    objErr["Lane No"] = json::Number(static_cast<long>(lane));
    objErr["ErrMsg"] = json::String(text);
    objErr["ErrCd"] = json::Number(static_cast<long>(status));
    arrErr.Insert(objErr);
}

void CtLaneCp::formShowInfoOpStat(U32 lane, const KX_PCIE_LANE_CONNECTION& e) {
    objResp.Clear();
    lanetexts::laneRow(objResp, lane, e, isCurSpeedAndClkModeNVMeSupported);
    arrSuccess.Insert(objResp);
}

void CtLaneCp::formSetOpStat(int status, U32 lane, const std::string& speed,
                             const std::string& text) {
    if (status != 0 && status != kRebootRequired) {
        objErr.Clear();
        objErr["Ctrl"] = json::Number(static_cast<long>(ctrlID));
        objErr["Status"] = json::String("Failed");
        objErr["Lane No"] = laneName(lane);
        objErr["LaneSpeed"] = json::String(speed);
        objErr["ErrMsg"] = json::String(text);
        objErr["ErrCd"] = json::Number(static_cast<long>(status));
        arrErr.Insert(objErr);
        return;
    }
    objResp.Clear();
    objResp["Lane No"] = laneName(lane);
    objResp["LaneSpeed"] = json::String(speed);
    objResp["Description"] = json::String(text);
    arrSuccess.Insert(objResp);
}

int CtLaneCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CtLaneCp::process");
    std::string description;
    msgStr[0] = '\0';
    ctrlID = getctrlId();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    RaidManager* rm = adapterreach::managerOf(cpControllerPtr);
    int status = rm ? rm->getAdapter(&adpPtr) : -1;
    if (status != 0 || !adpPtr) {
        status = status != 0 ? status : -1;
        handleOuput(status, vdnumbers::cliMessage(61));
        return status;
    }
    bool supported = false;
    if (adpPtr->isPCIESupported(&supported) != 0 || !supported) {
        std::snprintf(msgStr, sizeof(msgStr), "%s does not support Lane Configuration",
                      words()->STR_CTRL_OBJ);
        handleOuput(-1, msgStr);
        DEBUG_LOG(3, "Exiting CtLaneCp::process no lane support");
        return -1;
    }
    KeyValue* first = attrs.get(TOKEN_OBJ_LANE, 0);
    pAll = first && static_cast<U32>(*first) == kAllLanes;
    if (KeyValue* speed = attrs.get(TOKEN_PCI_LANE_SPEED, 0))
        pciSetLaneSpeed = speedtext::oneDecimal(speed->getValue());

    const U16 verb = parsedObjectPtr ? parsedObjectPtr->getTokenId() : 0;
    status = 0;
    if (verb == TOKEN_SHOW) {
        status = handleShowCommand(cpControllerPtr, attrs);
    } else if (verb == TOKEN_SET) {
        status = handleSetCommand(cpControllerPtr, attrs);
        if (!arrErr.Empty())
            arrStat = arrErr;
        if (!arrSuccess.Empty()) {
            objObj["Lane Info"] = arrSuccess;
            description = "System reboot required";
        }
    }
    handleOuput(status, description);
    DEBUG_LOG(3, "Exiting CtLaneCp::process status=%d", status);
    return status;
}

int CtLaneCp::handleShowCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs) {
    DEBUG_LOG(3, "Entering CtLaneCp::handleShowCommand");
    RaidManager* rm = adapterreach::managerOf(cpControllerPtr);
    int status = rm ? rm->getAdapter(&adpPtr) : -1;
    if (status != 0 || !adpPtr)
        return handleOuput(status != 0 ? status : -1, vdnumbers::cliMessage(61));
    arrSuccess.Clear();
    isCurSpeedAndClkModeNVMeSupported = adpPtr->isCurSpeedAndClkModeNVMeSupported();
    KX_PCIE_LANE_CONNECTIONS lanes;
    status = readLanes(adpPtr, lanes);
    if (status != 0)
        return handleOuput(status, "Failed to get Lane Information");

    if (pAll) {
        for (U32 i = 0; i < lanes.count; ++i)
            formShowInfoOpStat(i, lanes.lane[i]);
    } else {
        for (int i = 0; i < attrs.count(TOKEN_OBJ_LANE); ++i) {
            const U32 v = static_cast<U32>(*attrs.get(TOKEN_OBJ_LANE, i));
            if (v < lanes.count) {
                formShowInfoOpStat(v, lanes.lane[v]);
            } else {
                formOpStat(-1, v, kInvalidLane);
                partialErr = true;
            }
        }
    }
    if (!arrErr.Empty())
        arrStat = arrErr;
    if (!arrSuccess.Empty()) {
        objObj["LaneInformation"] = arrSuccess;
        objObj["Legacy Message"] = json::String(getLaneInfoLegends());
    }
    arrSuccess.Clear();
    DEBUG_LOG(3, "Exiting CtLaneCp::handleShowCommand partialErr=%d", partialErr ? 1 : 0);
    return partialErr ? 1 : 0;
}

int CtLaneCp::handleSetCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs) {
    DEBUG_LOG(3, "Entering CtLaneCp::handleSetCommand");
    std::string failure;
    int status = adapterreach::freshAdapter(cpControllerPtr, &adpPtr, &failure);
    if (status != 0)
        return handleOuput(status, failure);

    if (pciSetLaneSpeed == speedtext::kNotValid)
        return handleOuput(-1, "LaneSpeed can have only 5 values(2.5,5,8 and 16)");
    const LaneSetting* setting = speedtext::settingFor(pciSetLaneSpeed, kLaneSettings);
    if (!setting)
        return handleOuput(-1, "LaneSpeed can have only values(2.5,5,8 and 16)");
    const std::string shown = pciSetLaneSpeed + "GT/s";

    KX_PCIE_LANE_CONNECTIONS lanes;
    status = readLanes(adpPtr, lanes);
    if (status != 0)
        return handleOuput(status, "Failed to get Lane Information");

    // Every lane named is judged before the first is written: one that is
    // not there refuses the command with nothing changed.
    changeplan::Plan plan(
        "lane", [&](const std::string& name, const std::string& text, int rowStatus) {
            formSetOpStat(rowStatus, static_cast<U32>(std::stoul(name)), shown, text);
        });
    std::vector<U32> named;
    if (pAll) {
        for (U32 i = 0; i < lanes.count; ++i)
            named.push_back(i);
    } else {
        for (int i = 0; i < attrs.count(TOKEN_OBJ_LANE); ++i)
            named.push_back(static_cast<U32>(*attrs.get(TOKEN_OBJ_LANE, i)));
    }
    for (U32 lane : named) {
        const size_t item = plan.add(std::to_string(lane));
        if (lane >= lanes.count)
            plan.refuse(item, kInvalidLane);
        else if ((lanes.lane[lane].supportedLaneSpeed & setting->bit) == 0)
            plan.refuse(item, kSpeedNotSupported);
    }
    if (plan.endUnjudged()) {
        partialErr = true;
        return 1;
    }
    plan.change(
        [&](size_t i) {
            const int result =
                sendOxuSetCmd(KX_DCMD_PCIE_CONFIG_SET_LANE_SPEED, nullptr,
                              static_cast<U8>(named[i]), setting->bit, cpControllerPtr);
            if (result == 0)
                return changeplan::Outcome::done("-");
            if (result == kRebootRequired)
                return changeplan::Outcome::done(getfwerrordescription(result));
            errorStr = getfwerrordescription(result);
            return changeplan::Outcome::failed(
                result, errorStr.empty() ? std::string("Set lane speed failed") : errorStr);
        },
        changeplan::AfterRefusal::GoOn);
    partialErr = partialErr || plan.overall() != 0;
    DEBUG_LOG(3, "Exiting CtLaneCp::handleSetCommand partialErr=%d", partialErr ? 1 : 0);
    return partialErr ? 1 : 0;
}
