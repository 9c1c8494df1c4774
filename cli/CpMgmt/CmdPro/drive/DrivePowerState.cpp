// The drive power processor. Every drive named is judged before the first is
// switched; one the firmware refuses after that becomes its row, and the
// drives after it are still sent.
#include "cli/CpMgmt/CmdPro/drive/DrivePowerState.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/AdapterReach.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

struct PowerOperation {
    U8 value;
    const char* text;
};
constexpr PowerOperation kOn{0, "On"};
constexpr PowerOperation kOff{1, "Off"};
constexpr PowerOperation kPowerCycle{2, "PowerCycle"};

// The firmware's statuses of a slot without a drive and of a drive whose
// state refuses the operation.
constexpr int kNoDrive = 12;
constexpr int kWrongState = 50;

// A member of a drive group, a hot spare or a drive of a foreign
// configuration: the firmware keeps it powered.
bool usedByConfiguration(RaidManager* rm, U16 encl, U16 slot) {
    // The configuration's drive addresses hold a slot in a byte.
    if (slot > 0xFF)
        return false;
    EnclSlotId at(encl, static_cast<U8>(slot));
    PhysicalDevice* pd = rm->getPd(&at);
    if (!pd)
        return false;
    Array* array = nullptr;
    pd->getArray(&array);
    U16 state = 0;
    pd->getFwState(&state);
    return array != nullptr || state == KX_PD_STATE_HOT_SPARE ||
           state == KX_PD_STATE_SHIELD_HOT_SPARE || pd->isForeign();
}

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
    RaidManager* rm = adapterreach::managerOf(cpControllerPtr);
    Adapter* adapter = adapterOf(cpControllerPtr);
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!rm || !adapter || !cmd)
        return -1;
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    KeyValue* countValue = attrs.get(TOKEN_DG, 0);
    const U32 count = countValue ? static_cast<U32>(*countValue) : 0;
    const PowerOperation& op = attrs.count(TOKEN_OFF) > 0          ? kOff
                               : attrs.count(TOKEN_POWERCYCLE) > 0 ? kPowerCycle
                                                                   : kOn;
    struct Drive {
        U16 encl;
        U16 slot;
    };
    std::vector<Drive> drives;
    for (U32 j = 0; j < count; ++j) {
        KeyValue* slotValue = attrs.get(TOKEN_OBJ_PD, static_cast<int>(j));
        KeyValue* enclValue = attrs.get(TOKEN_OBJ_ENCLOSURE, static_cast<int>(j));
        // The drive count comes with the list; a count past the drives
        // written names none.
        if (!slotValue || !enclValue)
            break;
        // Within the address fields: process() checked them.
        drives.push_back({static_cast<U16>(*enclValue), static_cast<U16>(*slotValue)});
    }

    changeplan::Plan plan("drive", [&](const std::string& name, const std::string& message,
                                       int status) {
        json::Object row;
        formSetDevPwrState(name, op.text, changeplan::keptStatus(status), message, row);
        rows.Insert(row);
    });
    for (const Drive& d : drives) {
        char name[16];
        std::snprintf(name, sizeof(name), "%d:%d", d.encl, d.slot);
        plan.add(name);
    }
    if (drives.empty()) {
        DEBUG_LOG(3, "Exiting DrivePowerState::setDrivePowerSave: no drive");
        return 0;
    }

    // Every drive is judged before the first is switched: the slot must hold
    // a drive (the power list names every slot that does, powered or not),
    // and a drive the configuration uses is not switched off, as the
    // firmware would refuse it after the drives before it were switched.
    KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST* list = nullptr;
    const int listed = rm->getKxEnclDevPwrList(&list);
    std::unique_ptr<U8[]> listBytes(reinterpret_cast<U8*>(list));
    if (plan.readForAll(listed, "the drive power list")) {
        for (size_t i = 0; i < drives.size(); ++i) {
            const Drive& d = drives[i];
            bool present = false;
            for (U16 k = 0; list && k < list->totalSlotCount && !present; ++k) {
                // The entries run on past the one the record declares.
                KX_ENCL_SLOT_DFC_DEV_POWER_INFO entry;
                std::memcpy(&entry,
                            listBytes.get() +
                                offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, slotDfcDevPwrInfo) +
                                sizeof(entry) * k,
                            sizeof(entry));
                present = entry.enclId == d.encl && entry.slotIndex == d.slot;
            }
            if (!present) {
                plan.refuse(i, getfwerrordescription(kNoDrive), kNoDrive);
                continue;
            }
            if (op.value == kOff.value && usedByConfiguration(rm, d.encl, d.slot))
                plan.refuse(i, getfwerrordescription(kWrongState), kWrongState);
        }
    }
    if (plan.endUnjudged()) {
        DEBUG_LOG(3, "Exiting DrivePowerState::setDrivePowerSave: not judged, %d", plan.overall());
        return plan.overall();
    }

    plan.change(
        [&](size_t item) {
            const Drive& d = drives[item];
            const int status = adapter->setDrivePowerState(d.encl, d.slot, op.value);
            DEBUG_LOG(4, "DrivePowerState::setDrivePowerSave %d:%d operation %d status %d",
                      d.encl, d.slot, op.value, status);
            if (status == 0)
                return changeplan::Outcome::done();
            // A status the firmware has no text for (a library failure)
            // still says what was not done.
            std::string message = getfwerrordescription(status);
            if (message.empty())
                message = "Failed to change the drive's power state";
            return changeplan::Outcome::failed(status, message);
        },
        changeplan::AfterRefusal::GoOn);
    DEBUG_LOG(3, "Exiting DrivePowerState::setDrivePowerSave overall=%d", plan.overall());
    return plan.overall() != 0 ? 1 : 0;
}
