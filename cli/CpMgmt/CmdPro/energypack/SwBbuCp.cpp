// The energy-pack show command: the record fetches, the object check and the
// option dispatch; the reports live in the SwBbuCp*.cpp files beside it.
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCp.h"

#include <cstring>

#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/FwTime.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

const char* const SwBbuCp::dayArr[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const SwBbuCp::monthsArr[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

namespace {

bool absent(int status) {
    return status == OXU_STAT_INVALID_CMD || status == OXU_STAT_NO_HW_PRESENT;
}

}  // namespace

SwBbuCp::SwBbuCp(U16 /*cpId*/) {
    _kx_bbu_fw_statusPtr = &_kx_bbu_status.fwStatus;
}

SwBbuCp::~SwBbuCp() = default;

SwBbuCp* SwBbuCp::create(U16 controllerType) {
    return createForRaidController<SwBbuCp>(controllerType);
}

ArrayList<unsigned short>* SwBbuCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_BBUINFO);
    return ids;
}

long SwBbuCp::CalcdstInSec() {
    DEBUG_LOG(3, "Entering SwBbuCp::CalcdstInSec");
    return static_cast<long>(getdstInSec());
}

int SwBbuCp::sendCmd(U32 opcode, void* buffer, CpController* cpControllerPtr, U8 mbox0, U16 length,
                     U32 bufferSize) {
    DEBUG_LOG(3, "Entering SwBbuCp::sendCmd dcmd=0x%08X", opcode);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = mbox0;
    DcmdOxuDpParams request(opcode, mbox, static_cast<U8*>(buffer), length, 0, 0, bufferSize);
    const int status = controller->execute(&request);
    DEBUG_LOG(3, "Exiting SwBbuCp::sendCmd retCode=%d", status);
    return status;
}

int SwBbuCp::failWith(int status, const std::string& message) {
    formOpStat(status, "-", "-", message);
    arrErr.Insert(objErr);
    if (!arrErr.Empty())
        arrStat = arrErr;
    handleOuput(status, "");
    return status;
}

int SwBbuCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwBbuCp::process");
    int status = 0;
    opStat.clear();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    isHm = false;
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    ctrlID = id ? id->getDisplayId() : 0;

    if (!readPackRecords(cpControllerPtr, attrs, status)) {
        DEBUG_LOG(3, "Exiting SwBbuCp::process retCode=%d", status);
        return status;
    }
    status = runReports(cpControllerPtr, parsedObjectPtr, attrs, status);
    handleOuput(status, opStat);
    DEBUG_LOG(3, "Exiting SwBbuCp::process retCode=%d", status);
    return status;
}

bool SwBbuCp::readPackRecords(CpController* cpControllerPtr, KeyValueAdapter& attrs, int& status) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm) {
        status = failWith(-1, "Memory allocation failed");
        return false;
    }
    if (isOEMzr) {
        status = handleOuput(-1, "Unsupported Command");
        return false;
    }
    rm->initialize();
    const int adapterStatus = rm->getAdapter(&adpPtr);
    if (adapterStatus != 0 || !adpPtr) {
        status = failWith(adapterStatus != 0 ? adapterStatus : -1,
                          "Failed to Communicate with the Controller");
        return false;
    }
    if (adpPtr->getOem(&oem) != 0)
        oem = 0;

    // Each record zeroed, then read at its own length; 0 or the status.
    auto read = [&](U32 opcode, auto& record, U8 mbox0) {
        std::memset(&record, 0, sizeof(record));
        return sendCmd(opcode, &record, cpControllerPtr, mbox0, sizeof(record), sizeof(record));
    };
    const bool hmGiven = attrs.count(TOKEN_OBJ_HM) > 0;
    const int statusRead = read(KX_DCMD_BBU_GET_STATUS, _kx_bbu_status, 0);
    if (absent(statusRead)) {
        status = failWith(statusRead, hmGiven ? "Hollowmere is absent!" : "Battery is absent!");
        return false;
    }
    statusReadStatus = statusRead;
    if (statusRead != 0)
        std::memset(&_kx_bbu_status, 0, sizeof(_kx_bbu_status));
    if (hmGiven) {
        if (_kx_bbu_status.batteryType != KX_BBU_TYPE_RKPC) {
            status = failWith(-1, "Hollowmere doesn't exist");
            return false;
        }
        isHm = true;
    } else if (attrs.count(TOKEN_OBJ_BBU) > 0 && _kx_bbu_status.batteryType == KX_BBU_TYPE_RKPC) {
        status = failWith(-1, "use /cx/hm");
        return false;
    }

    status = read(KX_DCMD_BBU_GET_DESIGN_INFO, _kx_bbu_design_info, 0);
    stat_kx_bbu_design_info = status == 0;
    if (adpPtr->isBBUDesignInfoExtSupported()) {
        status = read(KX_DCMD_BBU_GET_DESIGN_INFO, _kx_bbu_design_info_ext, 1);
        stat_kx_bbu_design_info_ext = status == 0;
    }
    status = read(KX_DCMD_BBU_GET_CAPACITY_INFO, _kx_bbu_capacity_info, 0);
    stat_kx_bbu_capacity_info = status == 0;
    status = read(KX_DCMD_CTRL_MFC_MFG_2_GET, _kx_mfc_mfg_2, 0);
    stat_kx_mfc_mfg_2 = status == 0;
    status = read(KX_DCMD_BBU_PROPERTIES_GET, _kx_bbu_properties, 0);
    stat_kx_bbu_properties = status == 0;
    propertiesReadStatus = status;
    DEBUG_LOG(3,
              "SwBbuCp::process design=%d designExt=%d capacity=%d mfg2=%d properties=%d",
              stat_kx_bbu_design_info, stat_kx_bbu_design_info_ext, stat_kx_bbu_capacity_info,
              stat_kx_mfc_mfg_2, stat_kx_bbu_properties);

    if (isHm) {
        stat_kx_rkp_vpd = read(KX_DCMD_BBU_VPD_GET, _kx_tfm_vpd_info, KX_BBU_VPD_TYPE_TFM) == 0;
        stat_kx_scap_vpd = read(KX_DCMD_BBU_VPD_GET, _kx_scap_vpd_info, KX_BBU_VPD_TYPE_SCAP) == 0;
    }
    return true;
}

// The handlers of the options given, in their fixed order; each result
// replaces the one before.
int SwBbuCp::runReports(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                        KeyValueAdapter& attrs, int status) {
    const bool statusReported = attrs.count(TOKEN_ALL) > 0 || attrs.count(TOKEN_STATUS) > 0;
    if (attrs.count(TOKEN_ALL) > 0) {
        status = handleGetBbuStatus(cpControllerPtr);
        status = handleGetBbuCapacityInfo(cpControllerPtr);
        status = handleGetBbuDesignInfo(cpControllerPtr);
        status = handleGetBbuProperties(cpControllerPtr);
    }
    if (attrs.count(TOKEN_STATUS) > 0)
        status = handleGetBbuStatus(cpControllerPtr);
    if (attrs.count(TOKEN_BBU_SHOW) > 0) {
        json::Object row;
        status = handleBbuShowInfo(cpControllerPtr, row);
        objObj = row;
    }
    for (int option : {TOKEN_BBU_PROP, TOKEN_MODES, TOKEN_BBU_GASGAUGEGEEPDATA}) {
        if (attrs.count(option) == 0)
            continue;
        if (isHm)
            return failWith(-1, "Invalid command");
        if (option == TOKEN_BBU_PROP)
            status = handleGetBbuProperties(cpControllerPtr);
        else if (option == TOKEN_MODES)
            status = handleShowAvailableBbuModes(cpControllerPtr);
        else
            status = handleGetGasGaugeEEPData(cpControllerPtr, parsedObjectPtr);
    }
    if (attrs.count(TOKEN_LEARNJOB) > 0)
        status = handleShowBbuLearn(cpControllerPtr);
    if (status == 0 && statusReported && statusReadStatus != 0)
        status = statusReadStatus;
    return status;
}

int SwBbuCp::handleGetBbuCapacityInfo(CpController* /*cpControllerPtr*/) {
    DEBUG_LOG(3, "Entering SwBbuCp::handleGetBbuCapacityInfo");
    const U8 type = _kx_bbu_status.batteryType;
    if (type != KX_BBU_TYPE_RKPC && stat_kx_bbu_capacity_info)
        printBbuCapInfo();
    if (type != KX_BBU_TYPE_iQRU08 && type != KX_BBU_TYPE_RKPC) {
        const KX_BBU_CAPACITY_INFO& c = _kx_bbu_capacity_info;
        addRow("Max Error", std::to_string(c.maxError) + "%");
        addRow("Remaining Capacity Alarm", std::to_string(c.remainingCapacityAlarm) + " mAh");
        addRow("Remaining Time Alarm", std::to_string(c.reminingTimeAlarm) + " minutes(s)");
    }
    if (!arrSuccess.Empty())
        objObj[isHm ? "Capacity_Info" : "BBU_Capacity_Info"] = arrSuccess;
    arrSuccess.Clear();
    return 0;
}
