// The snapdump processor: dispatch by verb, the settings and stored-snapdump
// report, the settings change, the delete of every stored snapdump and the
// on-demand capture. The download is in SnapdumpCpDownload.cpp.
#include "cli/CpMgmt/CmdPro/diag/SnapdumpCp.h"

#include <strings.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapdump.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U32 kMaxSaveCount = 255;
constexpr U64 kDefaultMinDelayOcr = 15;
constexpr U64 kDefaultMaxDelayOcr = 60;
constexpr int kStatusOkRebootRequired = 116;

bool isOn(const std::string& value) {
    return strcasecmp(value.c_str(), "ON") == 0;
}

// The headers a buffer of `capacity` headers holds: the count the firmware
// wrote, never more than the room it was given.
U8 heldHeaders(const U8* info, size_t capacity) {
    const U8 count = info[0];
    return count < capacity ? count : static_cast<U8>(capacity);
}

}  // namespace

SnapdumpCp::SnapdumpCp(U16) {}

SnapdumpCp* SnapdumpCp::create(U16 controllerType) {
    return createForRaidController<SnapdumpCp>(controllerType);
}

ArrayList<unsigned short>* SnapdumpCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SNAPDUMP);
    return ids;
}

void SnapdumpCp::formOpStat(U8 displayId, int code, std::string key, std::string message,
                            json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(displayId));
    row["Status"] = json::String(code == 0 ? "Success" : "Failed");
    row["Ctrl_Prop"] = json::String(key);
    row["ErrCd"] = json::Number(static_cast<long>(code));
    row["ErrMsg"] = json::String(message);
}

void SnapdumpCp::addStatRow(int code, const std::string& key, const std::string& message) {
    json::Object row;
    formOpStat(getctrlId(), code, key, message, row);
    arrStat.Insert(row);
}

Adapter* SnapdumpCp::reachAdapter(CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm) {
        opStat = "Failed to get RAID Manager Instance";
        return nullptr;
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        opStat = "Failed to communicate with the adapter";
        return nullptr;
    }
    return adapter;
}

int SnapdumpCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SnapdumpCp::process");
    opStat.clear();
    if (!reachAdapter(cpControllerPtr))
        return handleOuput(-1, opStat);
    const U16 verb = parsedObjectPtr ? parsedObjectPtr->getTokenId() : 0;
    DEBUG_LOG(4, "SnapdumpCp::process verb=%d oem=%d", verb, isOEMzr ? 1 : 0);
    if (isOEMzr && verb != TOKEN_GET)
        return handleOuput(-1, "Unsupported Command");

    int result = 0;
    switch (verb) {
        case TOKEN_SHOW:
            result = handleShowSnapdump(cpControllerPtr);
            break;
        case TOKEN_SET:
            result = handleSetSnapdump(cpControllerPtr, parsedObjectPtr);
            break;
        case TOKEN_GET:
            result = handleGetSnapdump(cpControllerPtr, parsedObjectPtr) != 0 ? -1 : 0;
            break;
        case TOKEN_DELETE:
            result = deleteSnapdumps(cpControllerPtr, parsedObjectPtr);
            if (result != 0)
                return result;
            break;
        default:
            return unsupportedCommand();
    }
    if (result == 0 && !arrStat.Empty())
        objObj["Snapdump"] = arrStat;
    DEBUG_LOG(3, "Exiting SnapdumpCp::process result=%d", result);
    return handleOuput(result, opStat);
}

// A refusal before the clear is a row (or a description) and no firmware
// command; a failed clear leaves its row for the root processor to print.
int SnapdumpCp::deleteSnapdumps(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    Adapter* adapter = reachAdapter(cpControllerPtr);
    if (!adapter)
        return handleOuput(-1, opStat);
    if (!adapter->isClearSnapDumpSupported()) {
        addStatRow(-1, "Snapdump delete", "Delete Snapdump is not supported.");
        return -1;
    }
    KeyValueAdapter attrs(attributesOf(parsedObjectPtr));
    if (attrs.count(TOKEN_FORCE) == 0)
        return handleOuput(
            -1, "This command deletes snapdumps on controller, use 'force' option to confirm.");
    const int status = handleClearSnapdump(cpControllerPtr);
    if (status != 0) {
        addStatRow(status, "Snapdump delete", getfwerrordescription(status));
        return status;
    }
    return 0;
}

int SnapdumpCp::handleShowSnapdump(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SnapdumpCp::handleShowSnapdump");
    Adapter* adapter = reachAdapter(cpControllerPtr);
    if (!adapter)
        return -1;
    if (!adapter->isSnapDumpSupported()) {
        addStatRow(-1, "Show Snapdump", "Snapdump not supported");
        return -1;
    }
    U8 enabled = 0;
    int status = adapter->getEnableSnapDump(&enabled);
    if (status != 0) {
        addStatRow(status, "Show Snpadump", getfwerrordescription(status));
        return 1;
    }
    json::Array props;
    auto addProp = [&props](const char* name, const json::UnknownElement& value) {
        json::Object row;
        row["Ctrl_Prop"] = json::String(name);
        row["Value"] = value;
        props.Insert(row);
    };
    addProp("Snapdump", json::String(enabled ? "ON" : "OFF"));
    if (!enabled) {
        objObj["SnapDump Properties"] = props;
        return 0;
    }

    // A read that fails after the enable state ends the report with its
    // status: the rows of a zeroed record would pass for the controller's.
    auto readFailed = [this](int code) {
        const std::string text = getfwerrordescription(code);
        addStatRow(code, "Show Snapdump", text.empty() ? "Failed to read snapdump data" : text);
        return 1;
    };
    KX_SNAPDUMP_PROPERTIES prop;
    std::memset(&prop, 0, sizeof(prop));
    status = adapter->getSnapDumpInfo(&prop);
    DEBUG_LOG(4, "SnapdumpCp::handleShowSnapdump properties status=%d", status);
    if (status != 0)
        return readFailed(status);
    if (prop.flags.disableOffloadNum)
        addProp("Snapdump Save Count", json::String("N/A"));
    else
        addProp("Snapdump Save Count", json::Number(static_cast<long>(prop.offloadNum)));
    addProp("Snapdump Delay OCR", json::Number(static_cast<long>(prop.triggerMinNumSecBeforeOcr)));
    addProp("Snapdump properties",
            json::String(prop.flags.isReadOnly ? "Read-Only" : "Read-Write"));
    if (adapter->isSnapDumpPTBToggleSupported())
        addProp("Snapdump Preboot Trace Buffer",
                json::String(prop.flags.disablePtb ? "OFF" : "ON"));

    size_t capacity = 1;
    std::unique_ptr<U8[]> info(new (std::nothrow) U8[sizeof(KX_SNAPDUMP_INFO)]());
    if (!info) {
        addStatRow(-1, "Show Snapdump", "Mem allocation failed");
        return -1;
    }
    status = adapter->getSnapDumpHDR(info.get(), sizeof(KX_SNAPDUMP_INFO));
    if (status != 0)
        return readFailed(status);
    addProp("Snapdump Current Count", json::Number(static_cast<long>(info[0])));
    if (info[0] >= 2) {
        capacity = info[0];
        const size_t length =
            offsetof(KX_SNAPDUMP_INFO, snapInfo) + sizeof(KX_SNAPDUMP_HDR) * capacity;
        info.reset(new (std::nothrow) U8[length]());
        if (!info) {
            addStatRow(-1, "Show Snapdump", "Mem allocation failed");
            return -1;
        }
        status = adapter->getSnapDumpHDR(info.get(), static_cast<U32>(length));
        if (status != 0)
            return readFailed(status);
    }
    const U8 count = heldHeaders(info.get(), capacity);
    DEBUG_LOG(4, "SnapdumpCp::handleShowSnapdump count=%d held=%d", info[0], count);

    json::Array details;
    for (U8 i = 0; i < count; ++i) {
        KX_SNAPDUMP_HDR h;
        std::memcpy(&h, info.get() + offsetof(KX_SNAPDUMP_INFO, snapInfo) + i * sizeof(h),
                    sizeof(h));
        char when[32];
        std::snprintf(when, sizeof(when), "%02d-%02d-%04d %02d:%02d:%02d", h.snapDumpTime.month,
                      h.snapDumpTime.day, h.snapDumpTime.year, h.snapDumpTime.hour,
                      h.snapDumpTime.min, h.snapDumpTime.sec);
        json::Object row;
        row["ID"] = json::Number(static_cast<long>(h.snapDumpNum));
        row["Snapdump Size"] = json::Number(static_cast<long>(h.snapDumpSizeBytes));
        row["Snapdump time"] = json::String(when);
        if (h.snapDumpTriggerType != KX_SNAPDUMP_FW_UNSPECIFIED)
            row["OnDemand"] =
                json::String(h.snapDumpTriggerType == KX_SNAPDUMP_ONDEMAND ? "Yes" : "No");
        details.Insert(row);
    }
    if (!props.Empty())
        objObj["SnapDump Properties"] = props;
    if (!details.Empty())
        objObj["SnapDump Details"] = details;
    DEBUG_LOG(3, "Exiting SnapdumpCp::handleShowSnapdump");
    return 0;
}

int SnapdumpCp::handleSetSnapdump(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SnapdumpCp::handleSetSnapdump");
    Adapter* adapter = reachAdapter(cpControllerPtr);
    if (!adapter)
        return -1;
    if (!adapter->isSnapDumpSupported()) {
        addStatRow(-1, "Set Snapdump", "Snapdump not supported");
        return -1;
    }
    KeyValueAdapter attrs(attributesOf(parsedObjectPtr));

    json::Array rows;
    auto addRow = [&rows](const char* name, const json::UnknownElement& value) {
        json::Object row;
        row["Ctrl_Prop"] = json::String(name);
        row["Value"] = value;
        rows.Insert(row);
    };
    int result = 0;
    if (KeyValue* state = attrs.get(TOKEN_STATE, 0)) {
        const std::string typed = *state;
        int status = adapter->beginCtlrPropUpdate();
        if (status == 0)
            status = adapter->setEnableSnapDump(isOn(typed) ? 1 : 0);
        if (status == 0)
            status = adapter->endCtlrPropUpdate();
        DEBUG_LOG(4, "SnapdumpCp::handleSetSnapdump state=%s status=%d", typed.c_str(), status);
        if (status != 0) {
            addStatRow(status, "Set Snapdump", getfwerrordescription(status));
            result = 1;
        } else {
            addRow("Set Snapdump", json::String(typed));
        }
    } else {
        bool failed = false;
        const char* name = "Set Snapdump";
        KX_SNAPDUMP_PROPERTIES prop;
        std::memset(&prop, 0, sizeof(prop));
        const int readStatus = adapter->getSnapDumpInfo(&prop);
        if (readStatus != 0) {
            addStatRow(readStatus, "Set Snapdump", getfwerrordescription(readStatus));
            failed = true;
            std::memset(&prop, 0, sizeof(prop));
        }
        U8 saveCount = prop.offloadNum;
        U8 delay = prop.triggerMinNumSecBeforeOcr;
        bool ptbOff = prop.flags.disablePtb != 0;

        KeyValue* save = attrs.get(TOKEN_SAVECOUNT, 0);
        if (save) {
            name = "SaveCount";
            // Judged on the whole number typed, so a value past 32 bits
            // never passes as the small number its low bits make.
            const unsigned long long n = *save;
            if (prop.flags.disableOffloadNum) {
                addStatRow(-1, "SaveCount", "Snapdump savecount is not supported");
                return -1;
            }
            if (n > kMaxSaveCount) {
                addStatRow(-1, "SaveCount", "Valid range for savecount is from 0 to 255");
                failed = true;
            }
            saveCount = static_cast<U8>(n);
        }
        KeyValue* delayOcr = attrs.get(TOKEN_DELAYOCR, 0);
        if (delayOcr) {
            name = "DelayOCR";
            const unsigned long long n = *delayOcr;
            U64 low = kDefaultMinDelayOcr;
            U64 high = kDefaultMaxDelayOcr;
            bool rangeRead = true;
            if (adapter->isReportDelayOcrRangeSupported()) {
                U8 minTime = 0, maxTime = 0;
                const int read = adapter->getReportDelayOcrRangeforSD(&minTime, &maxTime);
                if (read != 0) {
                    addStatRow(read, "DelayOCR",
                               readfailure::text("the controller's delay OCR range", read));
                    failed = true;
                    rangeRead = false;
                }
                low = minTime;
                high = maxTime;
            }
            if (rangeRead && (n < low || n > high)) {
                char text[80];
                std::snprintf(text, sizeof(text), "Valid range for delayocr is from %d to %d",
                              static_cast<int>(low), static_cast<int>(high));
                addStatRow(-1, "DelayOCR", text);
                failed = true;
            }
            delay = static_cast<U8>(n);
        }
        KeyValue* trace = attrs.get(TOKEN_PREBOOTTRACE, 0);
        if (trace) {
            name = "Preboot trace Buffer";
            ptbOff = !isOn(*trace);
            if (!adapter->isSnapDumpPTBToggleSupported()) {
                addStatRow(-1, "Preboot trace Buffer",
                           "Snapdump Preboot trace buffer is not supported");
                return -1;
            }
        }
        DEBUG_LOG(4, "SnapdumpCp::handleSetSnapdump save=%d delay=%d ptbOff=%d failed=%d",
                  saveCount, delay, ptbOff ? 1 : 0, failed ? 1 : 0);
        if (failed)
            return -1;
        const int status = adapter->setSnapDumpInfo(saveCount, delay, ptbOff);
        if (status == 0 || status == kStatusOkRebootRequired) {
            if (status == kStatusOkRebootRequired)
                opStat = getfwerrordescription(status);
            if (save)
                addRow("SaveCount", json::Number(static_cast<long>(saveCount)));
            if (delayOcr)
                addRow("DelayOCR", json::Number(static_cast<long>(delay)));
            if (trace)
                addRow("Preboot trace Buffer", json::String(static_cast<std::string>(*trace)));
        } else {
            addStatRow(status, name, getfwerrordescription(status));
            result = 1;
        }
    }
    if (!rows.Empty())
        objObj["Controller Properties"] = rows;
    DEBUG_LOG(3, "Exiting SnapdumpCp::handleSetSnapdump result=%d", result);
    return result;
}

int SnapdumpCp::sendSnapdumpCommand(CpController* cpControllerPtr, U32 opcode) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    DcmdOxuDpParams request(opcode, mbox, nullptr, 0, 0, 0);
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "SnapdumpCp::sendSnapdumpCommand opcode=0x%08X status=%d", opcode, status);
    return status;
}

int SnapdumpCp::handleClearSnapdump(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SnapdumpCp::handleClearSnapdump");
    opStat = "Snapdump delete";
    return sendSnapdumpCommand(cpControllerPtr, KX_DCMD_CTRL_SNAPDUMP_CLEAR);
}

int SnapdumpCp::handleTriggerSnapdump(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SnapdumpCp::handleTriggerSnapdump");
    opStat = "Download Support Log";
    return sendSnapdumpCommand(cpControllerPtr, KX_DCMD_CTRL_SNAPDUMP_ONDEMAND);
}
