// The out-of-band management processor: the options, the rows, and the RAID
// path through the controller's two firmware commands. The IT path, through
// manufacturing page 19, is in SetShowOobCpPage19.cpp.
#include "cli/CpMgmt/CmdPro/ctrl/SetShowOobCp.h"

#include <algorithm>
#include <cctype>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapdump.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U16 kKindRaid = 7;
constexpr U16 kKindIt = 15;
constexpr U16 kKindIr = 16;
constexpr U8 kLibKindIt = 15;
constexpr U8 kLibKindIr = 16;

constexpr int kStatusRebootRequired = 116;  // OXU_STAT_OK_REBOOT_REQUIRED
constexpr int kStatusBusy = 250;

const char kRebootText[] = "Please reboot the system for the changes to take effect";

U8 libraryKindOf(CpController* cp) {
    Controller* controller = cp ? cp->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    return id ? id->getControllerType() : 0;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool isOn(const std::string& text) {
    return upper(text) == "ON";
}

}  // namespace

SetShowOobCp* SetShowOobCp::create(U16 ctlType) {
    return ctlType == kKindRaid || ctlType == kKindIt || ctlType == kKindIr ? new SetShowOobCp()
                                                                            : nullptr;
}

ArrayList<unsigned short>* SetShowOobCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_OOBINFO);
    return ids;
}

void SetShowOobCp::formOpStat(U8 ctrlDisplayId, int status, std::string key, std::string message,
                              json::Object& row) {
    row.Clear();
    if (status == 0) {
        row["Ctrl_Prop"] = json::String(key);
        row["Value"] = json::String(message);
        return;
    }
    row["Ctrl"] = json::Number(static_cast<long>(ctrlDisplayId));
    row["Status"] = json::String("Failed");
    row["Ctrl_Prop"] = json::String(key);
    row["Value"] = json::String("-");
    row["ErrMsg"] = json::String(message);
    row["ErrCd"] = json::Number(static_cast<long>(status));
}

void SetShowOobCp::formOOBOpStat(json::Object& row, std::string mode, U16 payload, U16 packet,
                                 bool isIT) {
    row["Mode"] = json::String(mode);
    row["MaxPayloadSize"] = json::Number(static_cast<long>(payload));
    row["MaxPacketSize"] = json::Number(static_cast<long>(packet));
    if (isIT) {
        row["SPDM"] = json::String(spdmVal ? "On" : "Off");
        row["PLDM"] = json::String(pldmVal ? "On" : "Off");
    }
}

void SetShowOobCp::addFailure(const std::string& key, int status, const std::string& message) {
    json::Object row;
    formOpStat(getctrlId(), status, key, message, row);
    arrStat.Insert(row);
    failed_ = true;
    if (status == kStatusBusy)
        busy_ = true;
}

void SetShowOobCp::addProperty(const std::string& key, const std::string& value) {
    json::Object row;
    formOpStat(getctrlId(), 0, key, value, row);
    properties_.Insert(row);
    objObj["Controller Properties"] = properties_;
}

void SetShowOobCp::addSettings(const char* section, bool isIT) {
    // The two paths number PCIe differently: 2 on a RAID controller, 1 on an IT one.
    const bool pcie = isIT ? oobMode == 1 : oobMode == OXU_OOB_MODE_PCIE;
    json::Object row;
    formOOBOpStat(row, pcie ? "PCIE" : "I2C", maxPayloadSize, maxPacketSize, isIT);
    json::Array rows;
    rows.Insert(row);
    objObj[section] = rows;
}

int SetShowOobCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SetShowOobCp::process");
    int status = -1;
    opStat.clear();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    const U8 kind = libraryKindOf(cpControllerPtr);
    if (kind == kLibKindIr || !cmd)
        return handleOuput(-1, "Un-supported Command");
    const bool isIT = kind == kLibKindIt;

    KeyValuePairList none;
    KeyValueAdapter attrs(cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    bool isSet = false;
    std::string mode;
    if (KeyValue* given = attrs.get(TOKEN_SET, 0)) {
        mode = upper(given->getValue());
        if (mode != "I" && mode != "PCIE")
            return handleOuput(-1, "Un-supported OOB Mode option ");
        if (mode == "I")
            mode = "I2C";
        KeyValue* payload = attrs.get(TOKEN_PAYLOAD, 0);
        KeyValue* packet = attrs.get(TOKEN_PACKET, 0);
        maxPayloadSize = payload ? static_cast<U16>(payload->getIntValue()) : 0;
        maxPacketSize = packet ? static_cast<U16>(packet->getIntValue()) : 0;
        isSet = true;
    }
    if (KeyValue* spdm = attrs.get(TOKEN_SPDM, 0)) {
        isSpdmReq = true;
        if (!isIT)
            return handleOuput(-1, "SPDM is Un-supported option for this controller");
        spdmVal = isOn(spdm->getValue());
    }
    if (KeyValue* pldm = attrs.get(TOKEN_PLDM, 0)) {
        isPldmReq = true;
        if (!isIT)
            return handleOuput(-1, "SPDM is Un-supported option for this controller");
        pldmVal = isOn(pldm->getValue());
    }
    DEBUG_LOG(4, "SetShowOobCp set=%d mode=%s payload=%d packet=%d", isSet ? 1 : 0, mode.c_str(),
              maxPayloadSize, maxPacketSize);

    status = isIT ? handleItOOBInfo(cpControllerPtr, isSet, mode)
                  : handleKXOOBInfo(cpControllerPtr, isSet, mode);
    DEBUG_LOG(3, "Exiting SetShowOobCp::process status=%d", status);
    return handleOuput(status, opStat);
}

int SetShowOobCp::handleKXOOBInfo(CpController* cpControllerPtr, bool isSet, std::string mode) {
    DEBUG_LOG(3, "Entering SetShowOobCp::handleKXOOBInfo");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm) {
        opStat = "Failed to get RAID Manager Instance";
        return -1;
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        opStat = "Failed to communicate with the adapter";
        return -1;
    }

    if (isSet) {
        oobMode = mode == "PCIE" ? OXU_OOB_MODE_PCIE : OXU_OOB_MODE_I2C;
        const int status = adapter->setOOBInfo(oobMode, maxPayloadSize, maxPacketSize);
        DEBUG_LOG(4, "SetShowOobCp::handleKXOOBInfo set status=%d", status);
        if (status != 0 && status != kStatusRebootRequired) {
            addFailure("Mode", status, getfwerrordescription(status));
        } else {
            addProperty("Mode", mode);
            addProperty("MaxPayloadSize", std::to_string(maxPayloadSize));
            addProperty("MaxPacketSize", std::to_string(maxPacketSize));
            if (status == kStatusRebootRequired)
                opStat = kRebootText;
        }
    } else {
        for (const bool isDefault : {false, true}) {
            const int status =
                adapter->getOOBInfo(&oobMode, &maxPayloadSize, &maxPacketSize, isDefault);
            DEBUG_LOG(4, "SetShowOobCp::handleKXOOBInfo %s status=%d",
                      isDefault ? "default" : "current", status);
            if (status != 0)
                addFailure("OOB mode", status, getfwerrordescription(status));
            else
                addSettings(isDefault ? "Default OOB Info" : "Current OOB Info", false);
        }
    }
    DEBUG_LOG(3, "Exiting SetShowOobCp::handleKXOOBInfo failed=%d", failed_ ? 1 : 0);
    // A busy controller keeps its own status, which the run reports as busy.
    return busy_ ? kStatusBusy : failed_ ? 1 : 0;
}
