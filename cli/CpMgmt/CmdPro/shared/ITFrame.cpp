#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace {

constexpr unsigned char kAny = 0;

// The HBA family in registration order. Every class accepts the dispatch
// kind of an HBA wrapper (15), which IT and IR controllers share; a class
// that serves IT controllers only tells them apart inside `process`.
const ItProcessorRow kRows[] = {
    {"ShowSystemCp", {TOKEN_CPID_SYSTEM_SHOW}, 1, {0}, 1, 1, false},
    {"ITCtFlshCp", {TOKEN_CPID_CTRL_FWFLASH}, 1, {15, 16}, 2, 2, true},
    {"ITSwCtPrCp", {TOKEN_CPID_CTRL_INFO}, 1, {15, 16}, 2, 3, true},
    {"ITSwCtAlCp", {TOKEN_CPID_CTRL_SWALL}, 1, {15, 16}, 2, 4, true},
    {"ITStopDrCp", {TOKEN_CPID_STOP_DRV_OPERATION}, 1, {15, 16}, 2, 5, true},
    {"ITShwEncCp", {TOKEN_CPID_SHOW_ENCL_INFO}, 1, {15, 16}, 2, 6, true},
    {"ITShwDrvCp", {TOKEN_CPID_SHOW_DRIVE_INFO}, 1, {15, 16}, 2, 7, true},
    {"ITDrlocateCp",
     {TOKEN_CPID_START_DRV_OPERATION, TOKEN_CPID_STOP_DRV_OPERATION},
     2,
     {15, 16},
     2,
     8,
     true},
    {"ITStBootDevCp", {TOKEN_CPID_SET_DRV_STATE}, 1, {15, 16}, 2, 9, true},
    {"ITDrEnFwCp", {TOKEN_CPID_PD_FW_DOWNLOAD}, 1, {15, 16}, 2, 10, true},
    {"HelpCp", {TOKEN_CPID_HELP}, 1, {0}, kAny, 11, true},
    {"ITCtPhyCp", {TOKEN_CPID_CTRL_PHYINFO}, 1, {15, 16}, 2, 12, true},
    {"ITGetImageCp", {TOKEN_CPID_GET_IMAGE}, 1, {15, 16}, 2, 13, true},
    {"ITStCtPrCp", {TOKEN_CPID_SET_CTRL_PROPS}, 1, {15, 16}, 2, 14, true},
    {"ITRestartCp", {TOKEN_CPID_CTRL_RESTART}, 1, {15, 16}, 2, 15, true},
    {"ITStVpdCp", {TOKEN_CPID_SHOW_IT_VPD, TOKEN_CPID_SET_QN_VPD}, 2, {15, 16}, 2, 16, true},
    {"ITtestCp", {TOKEN_COMPARE, TOKEN_CPID_CTRL_TEST}, 2, {15, 16}, 2, 17, true},
    {"ITCtLaneCp", {TOKEN_CPID_CTRL_LANEINFO}, 1, {15}, 1, 18, true},
    {"ITEraseCp", {TOKEN_CPID_CTRL_ERASE}, 1, {15}, 1, 19, true},
    {"ITShowVdInfoCp", {TOKEN_CPID_SHOW_VD_INFO}, 1, {15, 16}, 2, 20, true},
    {"ITCpDelVD", {TOKEN_CPID_DEL_VD}, 1, {15, 16}, 2, 21, true},
    {"ITAddHSPCp", {TOKEN_CPID_ADD_HSP_DRIVE}, 1, {15, 16}, 2, 22, true},
    {"ITDeleteHSPCp", {TOKEN_CPID_DELETE_HSP_DRIVE}, 1, {15, 16}, 2, 23, true},
    {"ITForeignCp", {TOKEN_CPID_FOREIGN}, 1, {15, 16}, 2, 24, true},
    {"ITStartVdOpCp", {TOKEN_CPID_START_VD_OPERATION}, 1, {15, 16}, 2, 25, true},
    {"ITStopVdOpCp", {TOKEN_CPID_STOP_VD_OPERATION}, 1, {15, 16}, 2, 26, true},
    {"ITSetVdCp", {TOKEN_CPID_SET_VD_PROPERTY}, 1, {15, 16}, 2, 27, true},
    {"ITAddVdCp", {TOKEN_CPID_ADD_VD}, 1, {15, 16}, 2, 28, true},
    {"ITStEncCp", {TOKEN_CPID_SET_ENCL_INFO}, 1, {15, 16}, 2, 29, true},
    {"SetShowOobCp", {TOKEN_CPID_OOBINFO}, 1, {7, 15, 16}, 3, 30, false},
    {"SpdmSecurityCp", {TOKEN_CPID_SPDM_SECURITY}, 1, {7, 15}, 2, 31, true},
    {"ITSwEvtCp", {TOKEN_CPID_CTRL_EVNT_INFO}, 1, {15}, 1, 32, true},
    {"ITDiagBuf", {TOKEN_CPID_DIAG_BUFF}, 1, {15, 16}, 2, 33, true},
};

}  // namespace

const ItProcessorRow* itProcessorRows(size_t& count) {
    count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

const ItProcessorRow* itProcessorRow(const char* cls) {
    for (const ItProcessorRow& row : kRows)
        if (cls && std::strcmp(row.cls, cls) == 0)
            return &row;
    return nullptr;
}

bool itRowAccepts(const ItProcessorRow& row, unsigned short kind) {
    if (row.kindCount == kAny)
        return true;
    for (unsigned i = 0; i < row.kindCount; ++i)
        if (row.kinds[i] == kind)
            return true;
    return false;
}

ArrayList<unsigned short>* itSupportedTokenIds(const char* cls) {
    const ItProcessorRow* row = itProcessorRow(cls);
    auto* list = new ArrayList<unsigned short>(static_cast<unsigned short>(row ? row->idCount : 0));
    for (unsigned i = 0; row && i < row->idCount; ++i)
        list->add(row->ids[i]);
    return list;
}

void itPropertyRow(U8 ctrl, int code, const std::string& label, const std::string& text,
                   json::Object& out) {
    if (code == 0) {
        out["Ctrl_Prop"] = json::String(label);
        out["Value"] = json::String(text);
        return;
    }
    out["Ctrl"] = json::Number(static_cast<long>(ctrl));
    out["Status"] = json::String("Failed");
    out["Ctrl_Prop"] = json::String(label);
    out["Value"] = json::String("-");
    out["ErrMsg"] = json::String(text);
    out["ErrCd"] = json::Number(static_cast<long>(code));
}

ItCommand::ItCommand(ParsedObject* parsed)
    : verb(parsed ? parsed->getTokenId() : 0), options(attributesOf(parsed)) {}

std::string ItCommand::text(int token, int n) const {
    KeyValue* value = options.get(token, n);
    return value ? value->getValue() : std::string();
}

long long ItCommand::number(int token, long long fallback, int n) const {
    const std::string typed = text(token, n);
    if (typed.empty())
        return fallback;
    const char* begin = typed.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (errno == ERANGE || end == begin || *end != '\0')
        return fallback;
    return value;
}

bool itCommonStart(MWCliRootCp& processor, const char* cls, CpController* cpController,
                   ItCommand& command) {
    DEBUG_LOG(INFO, "Entering %s::process", cls);
    hbaControllerAddress(cpController, command.libKind, command.ctrlId);
    command.displayId = processor.getctrlId();
    command.provider = CorbelixItDp::getInstance(static_cast<U32>(command.libKind));
    if (!command.provider) {
        processor.handleOuput(-1, "Failed to get CorbeLIX data provider");
        return false;
    }
    return true;
}

void itCommonExit(const char* cls, int status) {
    DEBUG_LOG(INFO, "Exiting %s::process with retCode=%d", cls, status);
}

ItRun::ItRun(MWCliRootCp& processor, const char* name, CpController* cpController, ParsedObject* parsed)
    : cp(processor), cls(name), command(parsed), started(itCommonStart(cp, cls, cpController, command)) {
    if (!started)
        itCommonExit(cls, -1);
}

int ItRun::finish(int status, const char* description) {
    const int printed = cp.handleOuput(status, description);
    itCommonExit(cls, printed);
    return printed;
}

void itDriveName(char* out, size_t size, U8 display, U16 enclDeviceId, U8 slot) {
    if (enclDeviceId == 0xFFFF)
        std::snprintf(out, size, "/c%d/s%d", display, slot);
    else
        std::snprintf(out, size, "/c%d/e%d/s%d", display, enclDeviceId, slot);
}

std::function<void(const std::string&, const std::string&, int)> itPlanRows(MWCliRootCp& processor) {
    return [&processor](const std::string& name, const std::string& message, int status) {
        processor.buildDrvCmdStatus(const_cast<char*>(name.c_str()), const_cast<char*>(message.c_str()),
                                    status);
    };
}

void itEachDrive(const ItCommand& command, const ArrayList<unsigned short>& drives, int* overall,
                 const std::function<void(U16, const KX_PD_INFO&)>& each,
                 const std::function<void(U16, int)>& unread) {
    for (U16 i = 0; i < drives.getCount(); ++i) {
        const U16 deviceId = drives.get(i);
        KX_PD_INFO pd;
        std::memset(&pd, 0, sizeof(pd));
        const int read = getPdInfo(command.libKind, command.ctrlId, deviceId, &pd, true);
        if (read != 0) {
            *overall = read;
            if (unread)
                unread(deviceId, read);
            continue;
        }
        each(deviceId, pd);
    }
}

// The name of a drive whose own record could not be read, from the
// controller's drive list; the controller alone when that fails too.
void itUnreadDriveName(char* out, size_t size, const ItCommand& command, U16 deviceId) {
    std::snprintf(out, size, "/c%d", command.displayId);
    std::vector<U8> buffer(6152, 0);
    auto* list = reinterpret_cast<KX_PD_LIST*>(buffer.data());
    if (GetPdList(command.libKind, command.ctrlId, list) != 0)
        return;
    const U32 count = list->count > 256 ? 256 : list->count;
    for (U32 i = 0; i < count; ++i) {
        const KX_PD_ADDRESS* entry = kxPdListEntry(list, i);
        if (entry->deviceId == deviceId) {
            itDriveName(out, size, command.displayId, entry->enclDeviceId, entry->slotNumber);
            return;
        }
    }
}

void itEachJudgedDrive(const ItCommand& command, const ArrayList<unsigned short>& drives,
                       int* overall, const std::function<void(U16, const KX_PD_INFO&)>& each,
                       const std::function<void(U16, int)>& unread,
                       const std::function<void(U16, const KX_PD_INFO&)>& untouched) {
    std::vector<KX_PD_INFO> records(drives.getCount());
    std::vector<int> reads(drives.getCount(), 0);
    bool anyUnread = false;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        std::memset(&records[i], 0, sizeof(records[i]));
        reads[i] = getPdInfo(command.libKind, command.ctrlId, drives.get(i), &records[i], true);
        anyUnread = anyUnread || reads[i] != 0;
    }
    for (U16 i = 0; i < drives.getCount(); ++i) {
        if (!anyUnread) {
            each(drives.get(i), records[i]);
        } else if (reads[i] != 0) {
            *overall = reads[i];
            unread(drives.get(i), reads[i]);
        } else {
            untouched(drives.get(i), records[i]);
        }
    }
}

bool itNamedVolumes(ItRun& run, CpController* cpController, ParsedObject* parsed,
                    ArrayList<unsigned short>* volumes, int* printed) {
    const int extracted = run.cp.qjExtractVDList(cpController, dynamic_cast<CmdObject*>(parsed), volumes);
    if (extracted == CLI_LD_GET_FAILED) {
        *printed = run.finish(-1, "Failed to get VD information");
        return false;
    }
    if (extracted != 0) {
        *printed = run.finish(0, "No VD is configured!");
        return false;
    }
    return true;
}
