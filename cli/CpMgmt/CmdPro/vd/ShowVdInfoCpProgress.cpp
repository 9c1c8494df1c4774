// The progress report of the virtual-drive show processor: one row per drive
// with the operation, its per cent, its state and the time left.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/vd/ShowVdInfoCp.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

constexpr U32 kComplete = 65535;

struct OpView {
    const char* name;
    bool running;
    bool paused;
    const RE_PROGRESS* entry;
};

// What the record tells of one operation. An initialisation and an erase
// cannot be paused, so only their running bit counts.
OpView viewOf(const VD_PROGRESS& p, U8 op) {
    switch (op) {
        case ShowVdInfoCp::kOpInit:
            return {"INIT", p.active.fgi != 0, false, &p.fgi};
        case ShowVdInfoCp::kOpCc:
            return {"CC", p.active.cc != 0, p.pause.cc != 0, &p.cc};
        case ShowVdInfoCp::kOpBgi:
            return {"BGI", p.active.bgi != 0, p.pause.bgi != 0, &p.bgi};
        case ShowVdInfoCp::kOpMigrate: {
            Resource* res = gResStr ? gResStr : Resource::getInstance();
            return {res->STR_OBJ_MIGRATE, p.active.recon != 0, p.pause.recon != 0, &p.recon};
        }
        default:
            return {"ERASE", p.active.erase != 0, false, &p.erase};
    }
}

}  // namespace

void ShowVdInfoCp::showProgress(VirtualDisk* vd, U8 ldNumber, KeyValueAdapter& attrs,
                                json::Array& table, json::Object& row,
                                json::Object& statusRow) {
    VD_PROGRESS progress;
    std::memset(&progress, 0, sizeof(progress));
    const int status = vd->getProgress(&progress);
    if (status != 0) {
        const std::string text = getfwerrordescription(status);
        crtDtldStatus(ldNumber, status, text.empty() ? "Could not get the progress" : text,
                      statusRow, isVD);
        partialErr = true;
        return;
    }
    U8 op = kOpErase;
    if (attrs.count(TOKEN_INIT) > 0)
        op = kOpInit;
    else if (attrs.count(TOKEN_CC) > 0)
        op = kOpCc;
    else if (attrs.count(TOKEN_BGI) > 0)
        op = kOpBgi;
    else if (attrs.count(TOKEN_MIGRATE) > 0)
        op = kOpMigrate;
    showVdOpProgress(ldNumber, progress, op, row, pointInTimeProgressSupported, isVD);
    table.Insert(row);
    crtDtldStatus(ldNumber, 0, "", statusRow, isVD);
}

void ShowVdInfoCp::showVdOpProgress(U8 ldNumber, VD_PROGRESS mrLdProgress_, U8 VdOp,
                                    json::Object& objVd, bool pointInTime, bool isVdRequest) {
    DEBUG_LOG(3, "Entering ShowVdInfoCp::showVdOpProgress ldNumber=%d VdOp=%d", ldNumber, VdOp);
    char timeBuffer[kTimeBufferSize];
    std::memset(timeBuffer, 0, sizeof(timeBuffer));
    const OpView view = viewOf(mrLdProgress_, VdOp);
    objVd[isVdRequest ? "VD" : "JBOD"] = json::Number(static_cast<long>(ldNumber));
    objVd["Operation"] = json::String(view.name);
    if (view.running) {
        const U32 progVal = view.entry->progress;
        objVd["Progress%"] = json::Number(static_cast<long>(progVal * 100u / kComplete));
        if (progVal == kComplete) {
            objVd["Status"] = json::String("Completed");
            objVd["Estimated Time Left"] = json::String("-");
        } else {
            objVd["Status"] = json::String("In progress");
            const U16 word = view.entry->elapsedSecs;
            formatEstimatedTimeLeft(progVal, word, timeBuffer, word, pointInTime);
            objVd["Estimated Time Left"] = json::String(timeBuffer);
        }
        return;
    }
    objVd["Progress%"] = json::String("-");
    objVd["Status"] = json::String(view.paused ? "Paused" : "Not in progress");
    objVd["Estimated Time Left"] = json::String("-");
}

void ShowVdInfoCp::formatEstimatedTimeLeft(U32 progVal, U32 elapsedSecsForLastOnePercent,
                                           char* timeBuffer, U16 elapsedSecs,
                                           bool pointInTimeProgressSupported) {
    DEBUG_LOG(3, "Entering ShowVdInfoCp::formatEstimatedTimeLeft progVal=%d", progVal);
    if (!timeBuffer)
        return;
    const float percent = static_cast<float>(progVal) * 100.0f / 65535.0f;
    float estimate = 0.0f;
    if (pointInTimeProgressSupported)
        estimate = static_cast<float>(elapsedSecsForLastOnePercent) * (100.0f - percent);
    else if (percent != 0.0f)
        estimate = static_cast<float>(elapsedSecs) / percent * (100.0f - percent);
    // A long operation early in its run can be estimated past what 31 bits
    // hold; the estimate is kept whole rather than turned negative, and never
    // read past what a 32-bit count holds.
    if (!(estimate > 0.0f))
        estimate = 0.0f;
    const U32 estimatedTime = estimate >= 4294967295.0f
                                  ? UINT32_MAX
                                  : static_cast<U32>(static_cast<std::uint64_t>(estimate));
    const U32 min = estimatedTime / 60;
    if (estimatedTime <= 59)
        std::snprintf(timeBuffer, kTimeBufferSize, "%u Seconds", estimatedTime);
    else if (min <= 59)
        std::snprintf(timeBuffer, kTimeBufferSize, "%u Minutes", min);
    else if (min <= 1439)
        std::snprintf(timeBuffer, kTimeBufferSize, "%u Hours %u Minutes", min / 60, min % 60);
    else
        std::snprintf(timeBuffer, kTimeBufferSize, "%u Days %u Hours %u Minutes", min / 1440,
                      (min % 1440) / 60, min % 1440 % 60);
}
