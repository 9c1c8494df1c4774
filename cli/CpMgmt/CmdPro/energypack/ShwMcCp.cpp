// The energy-pack show of the OEM edition: one row, read from the pack's
// firmware status word.
#include "cli/CpMgmt/CmdPro/energypack/ShwMcCp.h"

#include <cstring>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

ShwMcCp::ShwMcCp() {
    std::memset(&mrBbuStatus_, 0, sizeof(mrBbuStatus_));
}

ShwMcCp* ShwMcCp::create(U16 /*ctlType*/) {
    return new ShwMcCp();
}

ArrayList<unsigned short>* ShwMcCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_MCINFO);
    return ids;
}

void ShwMcCp::formOpStat(std::string value, json::Object& row) {
    row["Property"] = json::String("State");
    row["Value"] = json::String(value);
}

// The order of the tests is the priority when several bits are set: chargeActive with replacePack
// reads "charging", and packMissing wins over everything. A word with none of these bits set, zero
// included, reads "Optimal".
std::string ShwMcCp::stateText(const KX_BBU_FW_STATUS& status) {
    if (status.bits.packMissing)
        return "Missing";
    if (status.bits.chargeActive)
        return "charging";
    if (status.bits.i2cErrorsDetected || status.bits.replacePack)
        return "Failed";
    if (status.bits.batteryCableFailure)
        return "Missing cable";
    if (status.bits.voltageLow)
        return "Power Loss";
    return "Optimal";
}

int ShwMcCp::process(CpController* cpControllerPtr, ParsedObject* /*parsedObjectPtr*/) {
    DEBUG_LOG(3, "Entering ShwMcCp::process");
    if (!isOEMzr)
        return handleOuput(-1, "Unsupported Command");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    rmPtr_ = controller ? RaidManager::getInstance(controller) : nullptr;
    // A missing controller and a missing manager both end up here as a null rmPtr_.
    if (!rmPtr_)
        return handleOuput(-1, "Memory allocation failed");
    int status = rmPtr_->initialize();
    if (status == 0)
        status = rmPtr_->getAdapter(&adpPtr);
    // A successful call that yields no adapter is turned into a failure, because adpPtr is
    // dereferenced below.
    if (status == 0 && !adpPtr)
        status = -1;
    if (status != 0)
        return handleOuput(status, "Failed to Communicate with the Controller");
    if (!adpPtr->isBatteryHWPresent())
        return handleOuput(-1, "Unsupported command as energy pack hardware is not present");

    // Cleared on each run so that nothing from an earlier read can show through; the request then
    // fills this member in place.
    std::memset(&mrBbuStatus_, 0, sizeof(mrBbuStatus_));
    DcmdOxuDpParams request(KX_DCMD_BBU_GET_STATUS, 0, 0, 0, reinterpret_cast<U8*>(&mrBbuStatus_),
                            0, 0, 0, sizeof(mrBbuStatus_));
    status = controller->execute(&request);
    DEBUG_LOG(4, "ShwMcCp::process status read %d, word 0x%08X", status, mrBbuStatus_.fwStatus.w);
    // A failed read must stop before stateText, which would call the zeroed word "Optimal".
    if (status != 0)
        return handleOuput(status, "Battery is absent!");

    json::Object row;
    formOpStat(stateText(mrBbuStatus_.fwStatus), row);
    json::Array rows;
    rows.Insert(row);
    // The same single row goes into both the status array and the named object.
    arrStat = rows;
    objObj["Energy Pack Status"] = rows;
    handleOuput(0, "");
    DEBUG_LOG(3, "Exiting ShwMcCp::process");
    return 0;
}
