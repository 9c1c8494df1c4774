#include "cli/CpMgmt/CmdPro/encl/ITStEncCp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/ITEnclList.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"

namespace {

constexpr U32 kParameterBytes = 12;
constexpr U32 kRecordBytes = QJ_SCSI_PASSTHRU_HEAD_SIZE + kParameterBytes;
constexpr int kNoMemory = 0x8015;
static_assert(kRecordBytes == 76);

const char* scsiStatusName(U8 status, char* other, size_t size) {
    switch (status) {
    case 0:
        return "Success";
    case 2:
        return "Check condition";
    case 4:
        return "Condition met";
    case 8:
        return "Busy";
    case 16:
        return "Intermediate";
    case 20:
        return "Intermediate condition met";
    case 24:
        return "Reservation conflict";
    case 34:
        return "Command terminated";
    case 40:
        return "Task set full";
    case 48:
        return "ACA active";
    default:
        std::snprintf(other, size, "0x%X (Not Defined)", status);
        return other;
    }
}

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

ITStEncCp::~ITStEncCp() {
    delete[] enclIntList;
}

ITStEncCp* ITStEncCp::create(unsigned short ctrlType) {
    return createItProcessor<ITStEncCp>(ctrlType);
}

ArrayList<unsigned short>* ITStEncCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITStEncCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    const U8 display = command.displayId;

    delete[] enclIntList;
    enclIntList = nullptr;
    int count = 0;
    const int listed = GetCLIEnclListFunc(command.libKind, command.ctrlId, &enclIntList, count,
                                          false);
    if (listed != 0) {
        handleOuput(listed, "Failed to get enclosure information");
        itCommonExit(kFrameClass, listed);
        return listed;
    }
    if (count == 0) {
        json::Object row;
        dtlErrStatus(display, 0, -1, "Enclosure not found", row);
        arrStat.Insert(row);
        itCommonExit(kFrameClass, -1);
        return -1;
    }

    json::Array rows;
    // Every enclosure named is found in the list before the first clock is
    // set: one that is not there refuses the command with nothing changed.
    const bool all = command.number(TOKEN_OBJ_ENCLOSURE) == TOKEN_OBJ_ALL;
    const std::string property = all ? "Enclsoure Time" : "Enclosure Time";
    changeplan::Plan plan(
        "enclosure", [&](const std::string& name, const std::string& text, int rowStatus) {
            const long long id = std::stoll(name);
            json::Object row;
            if (rowStatus == 0) {
                formOpStat(display, static_cast<U16>(id), property, text, row);
                rows.Insert(row);
            } else {
                dtlErrStatus(display, static_cast<U8>(id), rowStatus, text == "-" ? "" : text, row);
                arrStat.Insert(row);
            }
        });
    std::vector<U16> targets;
    if (all) {
        for (int i = 0; i < count; ++i) {
            plan.add(std::to_string(enclIntList[i].deviceId));
            targets.push_back(enclIntList[i].deviceId);
        }
    } else {
        const int named = static_cast<int>(command.options.count(TOKEN_OBJ_ENCLOSURE));
        for (int n = 0; n < named; ++n) {
            const long long value = command.number(TOKEN_OBJ_ENCLOSURE, -1, n);
            bool matched = false;
            for (int i = 0; i < count; ++i) {
                if (static_cast<long long>(enclIntList[i].deviceId) != value)
                    continue;
                matched = true;
                plan.add(std::to_string(enclIntList[i].deviceId));
                targets.push_back(enclIntList[i].deviceId);
            }
            if (!matched) {
                plan.refuse(plan.add(std::to_string(value)), "Enclosure  not found");
                targets.push_back(0);
            }
        }
    }
    bool failed = plan.endUnjudged();
    if (!failed) {
        plan.change(
            [&](size_t i) {
                std::string when;
                const int sent = setOne(command.libKind, command.ctrlId, targets[i], &when);
                if (sent == 0)
                    return changeplan::Outcome::done(when);
                return changeplan::Outcome::failed(sent, "");
            },
            changeplan::AfterRefusal::GoOn);
        failed = plan.overall() != 0;
    }
    if (!rows.Empty())
        objObj["Properties"] = rows;
    const int status = failed ? -1 : 0;
    itCommonExit(kFrameClass, status);
    return status;
}

int ITStEncCp::setOne(int ctrlType, unsigned int ctrlId, U16 deviceId, std::string* when) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const U64 seconds = now < 0 ? 0 : static_cast<U64>(now);
    const int status = setEnclosureTimestamp(ctrlType, ctrlId, deviceId, seconds * 1000);
    if (status != 0)
        return status;
    char text[64];
    std::snprintf(text, sizeof(text), "%02d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    *when = text;
    return 0;
}

int ITStEncCp::setEnclosureTimestamp(int ctrlType, unsigned int ctrlId, U16 deviceId,
                                     U64 timestampMs) {
    DEBUG_LOG(INFO, "Entering ITStEncCp::setEnclosureTimestamp deviceId=%u", deviceId);
    std::unique_ptr<U8, FreeBlock> block(static_cast<U8*>(std::calloc(kRecordBytes, 1)));
    if (!block)
        return kNoMemory;
    auto* head = reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(block.get());
    head->targetId = deviceId;
    head->cmd = 1;
    head->lun = 0;
    head->dir = QJ_DIR_WRITE;
    head->timeout = 0;
    head->cdbLength = 12;
    const U8 cdb[12] = {0xA4, 0x0F, 0, 0, 0, 0, 0, 0, 0, kParameterBytes, 0, 0};
    std::memcpy(head->cdb, cdb, sizeof(cdb));
    head->dataSize = kParameterBytes;
    U8* data = block.get() + QJ_SCSI_PASSTHRU_HEAD_SIZE;
    for (int i = 0; i < 6; ++i)
        data[4 + i] = static_cast<U8>(timestampMs >> (8 * (5 - i)));

    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_SCSI_PASSTHRU, ctrlId, block.get(), kRecordBytes);
    param.pdRef.deviceId = deviceId;
    const int status = IssueSCSIPassthroughCmd(param, ctrlType);
    DEBUG_LOG(INFO, "Exiting ITStEncCp::setEnclosureTimestamp retCode=%d", status);
    return status;
}

int ITStEncCp::IssueSCSIPassthroughCmd(QJ_LIB_CMD_PARAM_T& param, int ctrlType) {
    const int status = sendItLibCommand(ctrlType, param);
    if (status != 0)
        return status;
    const U8 scsiStatus = static_cast<QJ_SCSI_PASSTHRU_T*>(param.pData)->scsiStatus;
    char other[32];
    DEBUG_LOG(INFO, "Returned SCSI status for the command : %s",
              scsiStatusName(scsiStatus, other, sizeof(other)));
    return scsiStatus;
}

void ITStEncCp::formOpStat(U8 displayId, U16 deviceId, const std::string& name,
                           const std::string& value, json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(displayId));
    row["EID"] = json::Number(static_cast<long>(deviceId));
    row["Prop"] = json::String(name);
    row["Value"] = json::String(value);
}

void ITStEncCp::dtlErrStatus(U8 displayId, U8 enclosureNumber, int status,
                             const std::string& message, json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(displayId));
    row["EID"] = json::Number(static_cast<long>(enclosureNumber));
    row["Status"] = json::String("Failed");
    row["ErrCd"] = json::Number(static_cast<long>(status));
    row["ErrMsg"] = json::String(message);
}
