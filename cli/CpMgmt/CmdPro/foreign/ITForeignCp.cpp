#include "cli/CpMgmt/CmdPro/foreign/ITForeignCp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/foreign/ITUtilsForeign.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibRecords.h"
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

// One configuration after the other, stopping at the first failure; those
// done before it stay done.
int eachForeignCfg(int ctrlType, U32 ctrlId, U32 count, U32 (*act)(int, U32, U8)) {
    for (U32 index = 0; index < count; ++index) {
        const int status = static_cast<int>(act(ctrlType, ctrlId, static_cast<U8>(index)));
        if (status != 0)
            return status;
    }
    return 0;
}

}  // namespace

namespace {

// A failed answer need not mean nothing was done: the reply may have been
// lost after the adapter cleared the configuration. Reading the volume
// again tells which: an adapter that has no such page any more cleared it.
std::string failedClearRow(int ctrlType, U32 ctrlId, U8 index, int status) {
    // The IOC status of a page not there, as the library hands it.
    constexpr int kNoSuchPage = 0x4022;
    const int again = static_cast<int>(judgeForeignCfg(ctrlType, ctrlId, index));
    char code[16];
    std::snprintf(code, sizeof(code), "0x%X", static_cast<unsigned>(status));
    if (again == kNoSuchPage)
        return std::string("Foreign configuration deleted; its answer failed (status ") + code + ")";
    if (again != 0)
        return std::string("Failed to delete the foreign configuration (status ") + code +
               "); whether it is gone is not known: it could not be read again";
    return "Failed to delete the foreign configuration: " + getQJErrorString(status);
}

}  // namespace

int ITForeignCp::process_del(int ctrlType, U32 ctrlId) {
    // Every foreign configuration is judged before the first is cleared;
    // each has its row, naming what became of it.
    changeplan::Plan plan("foreign configuration", itPlanRows(*this));
    for (U32 index = 0; index < frnGuid.count; ++index) {
        char name[32];
        std::snprintf(name, sizeof(name), "/c%d/f%u", displayId, unsigned(index));
        const size_t item = plan.add(name);
        plan.read(item, static_cast<int>(judgeForeignCfg(ctrlType, ctrlId, static_cast<U8>(index))),
                  "foreign configuration");
    }
    if (!plan.endUnjudged()) {
        plan.change(
            [&](size_t index) {
                const int status =
                    static_cast<int>(clearForeignCfg(ctrlType, ctrlId, static_cast<U8>(index)));
                if (status == 0)
                    return changeplan::Outcome::done();
                return changeplan::Outcome::failed(
                    status, failedClearRow(ctrlType, ctrlId, static_cast<U8>(index), status));
            },
            changeplan::AfterRefusal::GoOn);
    }
    if (plan.overall() == 0)
        return 0;
    setError(plan.overall(), "Foreign delete failed");
    return plan.overall();
}

int ITForeignCp::process_import(int ctrlType, U32 ctrlId) {
    const int status = eachForeignCfg(ctrlType, ctrlId, frnGuid.count, importForeignCfg);
    return status != 0 ? returnStatus(status, "Foreign import failed") : 0;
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
