// The drive power processor. One drive's refusal becomes its row; the
// drives after it are still sent.
#include "cli/CpMgmt/CmdPro/drive/DrivePowerState.h"

#include <cstdio>

#include "cli/CpMgmt/CmdPro/shared/AdapterReach.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

struct PowerOperation {
    U8 value;
    const char* text;
};
constexpr PowerOperation kOn{0, "On"};
constexpr PowerOperation kOff{1, "Off"};
constexpr PowerOperation kPowerCycle{2, "PowerCycle"};

Adapter* adapterOf(CpController* cpControllerPtr) {
    RaidManager* rm = adapterreach::managerOf(cpControllerPtr);
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0)
        return nullptr;
    return adapter;
}

}  // namespace

DrivePowerState* DrivePowerState::create(U16 ctlType) {
    return createForRaidController<DrivePowerState>(ctlType);
}

ArrayList<unsigned short>* DrivePowerState::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_DRIVE_POWERSTATE);
    return ids;
}

void DrivePowerState::formSetDevPwrState(std::string drive, std::string operation, int status,
                                         std::string message, json::Object& row) {
    row.Clear();
    row["EID:Slt"] = json::String(drive);
    row["Operation"] = json::String(operation);
    row["Status"] = json::String(status != 0 ? "Failed" : "Success");
    row["ErrCd"] = json::Number(static_cast<long>(status));
    row["ErrMsg"] = json::String(status != 0 ? message : "-");
}

int DrivePowerState::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering DrivePowerState::process");
    // The request would carry a larger number cut down, and power another
    // drive; nothing is sent for such a list.
    if (auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr); cmd && cmd->getAttributeList()) {
        KeyValueAdapter typed(*cmd->getAttributeList());
        if (!driveNumbersFit(typed))
            return handleOuput(-1, "Invalid PDs specified");
    }
    std::string description;
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterreach::capableAdapter(cpControllerPtr, &Adapter::isPDPowerOffSupported,
                                     "Drive power save feature is not supported", &rm, &adapter,
                                     &description) != 0)
        return handleOuput(-1, description);

    int status = 0;
    json::Array rows;
    if (parsedObjectPtr && parsedObjectPtr->getTokenId() == TOKEN_SET)
        status = setDrivePowerSave(cpControllerPtr, parsedObjectPtr, rows);
    if (!rows.Empty())
        objObj["Enclosure Drive Power state Information"] = rows;
    else
        description = "No Drives present for DrivePower state operation";
    handleOuput(status, description);
    DEBUG_LOG(3, "Exiting DrivePowerState::process status=%d", status);
    return status;
}

int DrivePowerState::setDrivePowerSave(CpController* cpControllerPtr,
                                       ParsedObject* parsedObjectPtr, json::Array& rows) {
    DEBUG_LOG(3, "Entering DrivePowerState::setDrivePowerSave");
    Adapter* adapter = adapterOf(cpControllerPtr);
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!adapter || !cmd)
        return -1;
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    KeyValue* countValue = attrs.get(TOKEN_DG, 0);
    const U32 count = countValue ? static_cast<U32>(*countValue) : 0;
    const PowerOperation& op = attrs.count(TOKEN_OFF) > 0          ? kOff
                               : attrs.count(TOKEN_POWERCYCLE) > 0 ? kPowerCycle
                                                                   : kOn;
    bool failed = false;
    for (U32 j = 0; j < count; ++j) {
        KeyValue* slotValue = attrs.get(TOKEN_OBJ_PD, static_cast<int>(j));
        KeyValue* enclValue = attrs.get(TOKEN_OBJ_ENCLOSURE, static_cast<int>(j));
        // The drive count comes with the list; a count past the drives
        // written names none.
        if (!slotValue || !enclValue)
            break;
        // Within the address fields: process() checked them.
        const U16 slot = static_cast<U16>(*slotValue);
        const U16 encl = static_cast<U16>(*enclValue);
        const int status = adapter->setDrivePowerState(encl, slot, op.value);
        DEBUG_LOG(4, "DrivePowerState::setDrivePowerSave %d:%d operation %d status %d", encl, slot,
                  op.value, status);
        std::string message;
        if (status != 0) {
            // A status the firmware has no text for (a library failure)
            // still says what was not done.
            message = getfwerrordescription(status);
            if (message.empty())
                message = "Failed to change the drive's power state";
            failed = true;
        }
        char drive[16];
        std::snprintf(drive, sizeof(drive), "%d:%d", encl, slot);
        json::Object row;
        formSetDevPwrState(drive, op.text, status, message, row);
        rows.Insert(row);
    }
    DEBUG_LOG(3, "Exiting DrivePowerState::setDrivePowerSave failed=%d", failed ? 1 : 0);
    return failed ? 1 : 0;
}
