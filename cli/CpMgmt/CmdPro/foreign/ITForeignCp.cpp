#include "cli/CpMgmt/CmdPro/foreign/ITForeignCp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/foreign/ITUtilsForeign.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

const char* const kSucceeded = "Operation on foreign configuration Succeeded";
const char* const kFailed = "Operation on foreign configuration failed";

}  // namespace

ITForeignCp::ITForeignCp() {
    std::memset(&frnGuid, 0, sizeof(frnGuid));
}

ITForeignCp* ITForeignCp::create(unsigned short ctrlType) {
    return createItProcessor<ITForeignCp>(ctrlType);
}

ArrayList<unsigned short>* ITForeignCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITForeignCp::returnStatus(int status, const std::string& text) {
    std::string description = text;
    if (status != 0) {
        const std::string library = getQJErrorString(status);
        if (description.empty())
            description = library.empty() ? kFailed : library;
        else if (!library.empty())
            description = library;
    } else if (description.empty()) {
        description = kSucceeded;
    }
    setError(status, description);
    return status;
}

int ITForeignCp::process_show(int ctrlType, U32 ctrlId) {
    const int status = static_cast<int>(
        readForeignConfig(ctrlType, ctrlId, objObj, QJ_READ_FOREIGN_CONFIG, isAll));
    return status != 0 ? returnStatus(status, "Foreign show failed") : 0;
}

// A preview never lists the drives, whatever the form said.
int ITForeignCp::process_importPreview(int ctrlType, U32 ctrlId) {
    const int status = static_cast<int>(
        readForeignConfig(ctrlType, ctrlId, objObj, QJ_READ_CONFIG_AFTER_IMPORT, false));
    return status != 0 ? returnStatus(status, "Foreign preview failed") : 0;
}

namespace {

// The IOC status of a page not there, as the library hands it.
constexpr int kNoSuchPage = 0x4022;

// What an import or a clear of one foreign configuration is, for its rows.
struct ForeignStep {
    U32 (*send)(int, U32, U8);
    const char* done;     // "deleted": the configuration is gone
    const char* verb;     // "delete"
    const char* failure;  // the command's description when a row failed
};

const ForeignStep kClear = {clearForeignCfg, "deleted", "delete", "Foreign delete failed"};
const ForeignStep kImport = {importForeignCfg, "imported", "import", "Foreign import failed"};

// A failed answer need not mean nothing was done: the reply may have been
// lost after the adapter acted. Reading the configuration again tells
// which: an adapter that has no such foreign volume any more (its page gone
// after a clear, the volume active after an import) acted on it.
std::string failedStepRow(const ForeignStep& step, int ctrlType, U32 ctrlId, U8 index, int status) {
    const int again = static_cast<int>(judgeForeignCfg(ctrlType, ctrlId, index));
    DEBUG_LOG(INFO, "ITForeignCp: %s of index %u failed with 0x%x; read again: 0x%x", step.verb,
              unsigned(index), static_cast<unsigned>(status), static_cast<unsigned>(again));
    char code[16];
    std::snprintf(code, sizeof(code), "0x%X", static_cast<unsigned>(status));
    if (again == kNoSuchPage || again == static_cast<int>(QJ_STATUS_VOLUME_FAILED))
        return std::string("Foreign configuration ") + step.done + "; its answer failed (status " +
               code + ")";
    if (again != 0)
        return std::string("Failed to ") + step.verb + " the foreign configuration (status " + code +
               "); whether it is " + step.done + " is not known: it could not be read again";
    return std::string("Failed to ") + step.verb +
           " the foreign configuration: " + getQJErrorString(status);
}

}  // namespace

int ITForeignCp::actOnEveryForeignCfg(int ctrlType, U32 ctrlId, bool importing) {
    const ForeignStep& step = importing ? kImport : kClear;
    // Every foreign configuration is judged before the first is acted on;
    // each has its row, naming what became of it.
    changeplan::Plan plan("foreign configuration", itPlanRows(*this));
    std::vector<size_t> judged;
    for (U32 index = 0; index < frnGuid.count; ++index) {
        char name[32];
        std::snprintf(name, sizeof(name), "/c%d/f%u", displayId, unsigned(index));
        const size_t item = plan.add(name);
        if (plan.read(item, static_cast<int>(judgeForeignCfg(ctrlType, ctrlId, static_cast<U8>(index))),
                      "foreign configuration"))
            judged.push_back(item);
    }
    // The adapter takes no more volumes than it holds: an import past its
    // room would be refused after the imports before it.
    if (importing && maxVolumes_ != 0) {
        const size_t room = maxVolumes_ > presentVolumes_ ? maxVolumes_ - presentVolumes_ : 0;
        char text[96];
        std::snprintf(text, sizeof(text), "The controller holds at most %u volumes",
                      unsigned(maxVolumes_));
        for (size_t i = room; i < judged.size(); ++i)
            plan.refuse(judged[i], text);
    }
    if (!plan.endUnjudged()) {
        plan.change(
            [&](size_t index) {
                const U8 guid = static_cast<U8>(index);
                const int status = static_cast<int>(step.send(ctrlType, ctrlId, guid));
                if (status == 0)
                    return changeplan::Outcome::done();
                return changeplan::Outcome::failed(
                    status, failedStepRow(step, ctrlType, ctrlId, guid, status));
            },
            changeplan::AfterRefusal::GoOn);
    }
    if (plan.overall() == 0)
        return 0;
    setError(plan.overall(), step.failure);
    return plan.overall();
}

int ITForeignCp::process_del(int ctrlType, U32 ctrlId) {
    return actOnEveryForeignCfg(ctrlType, ctrlId, false);
}

int ITForeignCp::process_import(int ctrlType, U32 ctrlId) {
    return actOnEveryForeignCfg(ctrlType, ctrlId, true);
}

int ITForeignCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command)) {
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    const int kind = command.libKind;
    const U32 id = command.ctrlId;
    displayId = command.displayId;

    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    // Its status is not looked at: a failed read leaves maxLDs 0.
    getQjCtrlInfo(kind, id, &info, true);
    maxVolumes_ = info.maxLDs;
    presentVolumes_ = info.ldPresentCount;
    if (info.maxLDs == 0) {
        const int printed = handleOuput(-1, "Unsupported command");
        itCommonExit(kFrameClass, -1);
        return printed;
    }

    frgnPdCount = 0;
    const int scanned = static_cast<int>(getForeignCfgCount(kind, id, fcCount, &frnGuid));
    if (scanned != 0) {
        itCommonExit(kFrameClass, scanned);
        return returnStatus(scanned, "");
    }
    if (fcCount == 0) {
        itCommonExit(kFrameClass, 0);
        return returnStatus(0, "Couldn't find any foreign Configuration");
    }
    isAll = command.has(TOKEN_ALL);

    // Tested in this order, so "import preview" previews.
    int status;
    if (command.has(TOKEN_SHOW))
        status = process_show(kind, id);
    else if (command.has(TOKEN_DEL))
        status = process_del(kind, id);
    else if (command.has(TOKEN_PREVIEW))
        status = process_importPreview(kind, id);
    else if (command.has(TOKEN_IMPORT))
        status = process_import(kind, id);
    else
        status = returnStatus(-1, "Un-supported command");

    itCommonExit(kFrameClass, status);
    if (status == 0)
        return returnStatus(0, "");
    return status;
}
