// The drive operation status processor: the checks before the walk, the walk
// over the selected drives in ascending enclosure and slot, and the progress
// rows of the drive operations. One drive's failure becomes its status row
// and never stops the others.
#include "cli/CpMgmt/CmdPro/drive/ShowDrvOpStatus.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CmdPro/vd/ShowVdInfoCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VdData.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Progress values run from 0 to 65535, and the top value stands for a finished operation. Both
// branches of progressStep compare with it to print Completed instead of a time left.
constexpr U32 kComplete = 65535;

using Form = ShowDrvOpStatus::Form;

// The form's attribute, its description, in the order the description is
// chosen by.
struct FormEntry {
    int token;
    Form form;
    const char* description;
};

// The first entry whose token is present in the command wins, so the order decides when several
// are given. A form added here also needs a case in the switch of process, or it falls through to
// progressStep and is read as a patrol read.
const FormEntry kForms[] = {
    {TOKEN_REBUILD, Form::Rebuild, "Show Drive Rebuild Status"},
    {TOKEN_COPYBACK, Form::Copyback, "Show Drive Copyback Status"},
    {TOKEN_INITIALIZATION, Form::Initialization, "Show Drive Initialization Status"},
    {TOKEN_ERASE, Form::Erase, "Show Drive Erase Status"},
    {TOKEN_SANITIZE, Form::Sanitize, "Show Drive Sanitize Status"},
    {TOKEN_PATROLREAD, Form::PatrolRead, "Show Drive Patrolread Status"},
    {TOKEN_PHY_ERROR_COUNTERS, Form::PhyErrorCounters, "Show Phy Error Counters"},
    {TOKEN_SMART, Form::Smart, "Show Drive Smart Information"},
    {TOKEN_ERRORCOUNTERS, Form::ErrorCounters, "Show Drive/Cable Error Counters"},
};

// What the drive progress record tells of the form's operation.
struct DriveView {
    bool active;
    bool hasPause;
    bool paused;
    // Points into the record handed to driveViewOf, so a view must not outlive that record.
    const RE_PROGRESS* entry;
};

// Maps a form to its bits and entry in the drive's progress record, so that progressStep can treat
// the operations alike. The default case serves patrol read; process sends the counter and SMART
// forms to other steps, so they do not get here.
DriveView driveViewOf(const PD_PROGRESS& p, Form form) {
    switch (form) {
        case Form::Rebuild:
            return {p.active.rbld != 0, true, p.pause.rbld != 0, &p.rbld};
        case Form::Copyback:
            // A copyback reports its share done and time in the rebuild entry.
            return {p.active.copyBack != 0, true, p.pause.copyBack != 0, &p.rbld};
        case Form::Initialization:
            return {p.active.clear != 0, true, p.pause.clear != 0, &p.clear};
        case Form::Erase:
            return {p.active.erase != 0, true, p.pause.erase != 0, &p.erase};
        case Form::Sanitize:
            return {p.active.sanitize != 0, false, false, &p.sanitize};
        default:
            return {p.active.patrol != 0, true, p.pause.patrol != 0, &p.patrol};
    }
}

long percentOf(U32 progress) {
    // Integer division rounds down: 32767 gives 3276700 / 65535 = 49, and 100 appears only at
    // 65535 itself. With progress at most 65535 the product stays within 6553500, well inside 32
    // bits.
    return static_cast<long>(progress * 100u / kComplete);
}

// Fills the same three columns as a running operation, so idle and paused rows line up with the
// others.
void idleRow(json::Object& row, const char* status) {
    row["Progress%"] = json::String("-");
    row["Status"] = json::String(status);
    row["Estimated Time Left"] = json::String("-");
}

}  // namespace

ShowDrvOpStatus* ShowDrvOpStatus::create(U16 ctlType) {
    return createForRaidController<ShowDrvOpStatus>(ctlType);
}

ArrayList<unsigned short>* ShowDrvOpStatus::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SHOW_DRV_OPER_STAT);
    return ids;
}

void ShowDrvOpStatus::formatEstimatedTimeLeft(U32 progVal, U32 elapsedSecsForLastOnePercent,
                                              char* timeBuffer, U16 elapsedSecs,
                                              bool pointInTimeProgressSupported) {
    ShowVdInfoCp::formatEstimatedTimeLeft(progVal, elapsedSecsForLastOnePercent, timeBuffer,
                                          elapsedSecs, pointInTimeProgressSupported);
}

std::string ShowDrvOpStatus::driveTimeLeft(U16 progress, U16 secondsForLastPercent) {
    // The per cent still to do times the seconds the last per cent took. With progress 13107 (20
    // per cent) and 100 seconds, 80 * 100 gives 8000 seconds, or 133 whole minutes, printed as "2
    // Hours 13 Minutes".
    const float estimate = static_cast<float>(secondsForLastPercent) *
                           (100.0f - 100.0f * static_cast<float>(progress) / 65535.0f);
    // Converting a negative float to an unsigned type is undefined, so anything not above zero
    // becomes 0.
    const unsigned long long seconds =
        estimate > 0.0f ? static_cast<unsigned long long>(estimate) : 0ULL;
    char text[kTimeBufferSize];
    const unsigned long long m = seconds / 60;
    // The size of the estimate picks the format, and remainders are cut, not rounded: 119 seconds
    // print as "1 Minutes". 1439 is the last minute count below a full day.
    if (seconds <= 59)
        std::snprintf(text, sizeof(text), "%llu Seconds", seconds);
    else if (m <= 59)
        std::snprintf(text, sizeof(text), "%llu Minutes", m);
    else if (m <= 1439)
        std::snprintf(text, sizeof(text), "%llu Hours %llu Minutes", m / 60, m % 60);
    else
        std::snprintf(text, sizeof(text), "%llu Days %llu Hours %llu Minutes", m / 1440,
                      (m % 1440) / 60, m % 1440 % 60);
    return text;
}

void ShowDrvOpStatus::statusRow(const std::string& name, const std::string& message, int status) {
    drivepaths::statusRow(*this, name, message, status);
}

void ShowDrvOpStatus::fail(int status) {
    overall_.fail(status);
}

std::string ShowDrvOpStatus::fwText(int status) {
    // Zeroed first, so the result is an empty string if getFWErrorMsg writes nothing.
    char text[256] = {};
    getFWErrorMsg(static_cast<U32>(status), text);
    return text;
}

int ShowDrvOpStatus::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "ShowDrvOpStatus::process");
    // Results of an earlier call on the same object must not reach this report, so the status, the
    // legend flag and the collected counter rows start afresh.
    overall_.reset();
    legend_ = false;
    errorCounters_ = json::Array();
    // The cast also yields null for a null pointer, so one test covers a missing object, an object
    // of another type and a command without attributes.
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!cmd || !cmd->getAttributeList())
        return handleOuput(-1, "");

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    rmPtr_ = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rmPtr_)
        return handleOuput(-1, "Memory Allocation Failed");
    Adapter* adapter = nullptr;
    if (rmPtr_->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Failed to communicate with the Controller");

    KeyValueAdapter attrs(*cmd->getAttributeList());
    const FormEntry* chosen = nullptr;
    for (const FormEntry& entry : kForms) {
        if (attrs.count(entry.token) > 0) {
            chosen = &entry;
            break;
        }
    }
    if (!chosen)
        return handleOuput(-1, "");
    form_ = chosen->form;

    // Either capability is enough for the sanitize form. It is refused, before drives are looked
    // up, when both read as 0.
    if (form_ == Form::Sanitize) {
        U32 sanitize = 0, sanitizeExt = 0;
        // A capability that cannot be read is not taken for one that is there.
        if (adapter->IsSanitizeSupported(&sanitize) != 0)
            sanitize = 0;
        if (adapter->isSanitizeExtSupported(&sanitizeExt) != 0)
            sanitizeExt = 0;
        if (sanitize == 0 && sanitizeExt == 0) {
            handleOuput(-1, "Sanitize is not supported on this controller.");
            return -1;
        }
    }
    pointInTime_ = adapter->isPointInTimeProgressSupported();

    ArrayList<PhysicalDevice*> drives(4);
    ArrayList<EnclSlotId*> emptySlots(4);
    // A non-zero result ends the command for all forms but the error counters, which can still
    // report a slot that holds no drive.
    const U8 selected =
        static_cast<U8>(extractDriveList(cpControllerPtr, cmd, &drives, &emptySlots));
    if (arrStat.Size() > 0)
        overall_.fail(-1);
    if (selected != 0) {
        DEBUG_LOG(3, "ShowDrvOpStatus::process extractDriveList failed with %d", selected);
        if (form_ != Form::ErrorCounters) {
            // The list holds plain pointers that must be released on this early return. On the
            // error counter path emptySlotPass takes them over instead, so each entry is freed
            // once.
            for (U16 i = 0; i < emptySlots.getCount(); ++i)
                delete emptySlots.get(i);
            handleOuput(-1, "No drive found!");
            // The caller gets the selection's own status, narrowed to 8 bits, and not the -1 given
            // to handleOuput.
            return selected;
        }
        emptySlotPass(cpControllerPtr, emptySlots);
    }
    drivepaths::sortForHandling(drives);
    // Set after emptySlotPass, which writes OprStr itself. smartStep later replaces the text for
    // its own form.
    OprStr = chosen->description;

    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const drivepaths::Location at = drivepaths::locationOf(pd);
        // Starts at 0 because the result of isPdEpd is not checked; a value left unwritten means
        // the drive is handled as a plain one.
        U32 epd = 0;
        pd->isPdEpd(&epd);
        const std::string name = drivepaths::pathOf(getctrlId(), at.encl, at.slot);
        DEBUG_LOG(4, "ShowDrvOpStatus::process processing the drive %s isEPD=%d", name.c_str(),
                  static_cast<int>(epd));
        json::Object row;
        // The row is handed on to progressStep and phyStep, so this id appears in each progress
        // row and each SAS PHY row.
        row["Drive-ID"] = json::String(name);
        PD_PROGRESS progress;
        std::memset(&progress, 0, sizeof(progress));
        // Read for every form, counters and SMART included: a drive that cannot give its progress
        // is reported as failed and gets no further step.
        const int status = pd->getProgress(&progress);
        if (status != 0) {
            fail(status);
            statusRow(name, fwText(status), status);
            continue;
        }
        switch (form_) {
            case Form::PhyErrorCounters:
                phyStep(pd, name, row);
                break;
            case Form::ErrorCounters:
                errorCountersStep(pd, name);
                break;
            case Form::Smart:
                smartStep(pd, name);
                break;
            default:
                progressStep(pd, name, epd != 0, progress, row);
                break;
        }
    }

    // The counter array is left out when no row was collected, and the legend below unless phyStep
    // stored a SAS table.
    if (!errorCounters_.Empty())
        objObj["Error Counters"] = errorCounters_;
    if (legend_)
        objObj["Legacy Message"] = json::String(getLegends());
    return handleOuput(overall_.value(), "");
}

// Adds one row to arrObjObj, or none if the virtual drive or its progress cannot be read. Other
// than for an exposed drive's initialisation and erase, the figures come from the drive record
// that process has already fetched.
void ShowDrvOpStatus::progressStep(PhysicalDevice* pd, const std::string& name, bool isEpd,
                                   const PD_PROGRESS& progress, json::Object& row) {
    statusRow(name, "-", 0);
    if (isEpd && (form_ == Form::Initialization || form_ == Form::Erase)) {
        // An exposed drive's initialisation and erase run on the virtual
        // drive that exposes it.
        VirtualDisk* vd = nullptr;
        int status = pd->getPdVdConfig(&vd);
        // Success without a virtual drive is turned into a failure, since vd is dereferenced
        // below.
        if (status == 0 && !vd)
            status = -1;
        if (status != 0) {
            statusRow(name, "failed reading drive config info ", status);
            fail(status);
            return;
        }
        VD_PROGRESS vdProgress;
        std::memset(&vdProgress, 0, sizeof(vdProgress));
        status = vd->getProgress(&vdProgress);
        if (status != 0) {
            statusRow(name, fwText(status), status);
            fail(status);
            return;
        }
        const bool erase = form_ == Form::Erase;
        // Initialisation is read from the fgi entry. No pause state is looked at on this path, so
        // the row is idle, completed or in progress.
        const bool active = erase ? vdProgress.active.erase != 0 : vdProgress.active.fgi != 0;
        const RE_PROGRESS& entry = erase ? vdProgress.erase : vdProgress.fgi;
        if (!active) {
            idleRow(row, "Not in progress");
        } else {
            row["Progress%"] = json::Number(percentOf(entry.progress));
            if (entry.progress == kComplete) {
                row["Status"] = json::String("Completed");
                row["Estimated Time Left"] = json::String("-");
            } else {
                char text[kTimeBufferSize] = {};
                formatEstimatedTimeLeft(entry.progress, entry.elapsedSecs, text, entry.elapsedSecs,
                                        pointInTime_);
                row["Status"] = json::String("In progress");
                row["Estimated Time Left"] = json::String(text);
            }
        }
        arrObjObj.Insert(row);
        return;
    }

    const DriveView view = driveViewOf(progress, form_);
    // Paused wins over active: with both bits set this test fails, the next one matches, and the
    // row reads Paused without a percentage.
    if (!view.active && !(view.hasPause && view.paused)) {
        idleRow(row, "Not in progress");
    } else if (view.hasPause && view.paused) {
        idleRow(row, "Paused");
    } else {
        const U16 done = view.entry->progress;
        row["Progress%"] = json::Number(percentOf(done));
        if (done == kComplete) {
            row["Status"] = json::String("Completed");
            row["Estimated Time Left"] = json::String("-");
        } else {
            row["Status"] = json::String("In progress");
            // Sanitize shows a dash even where point-in-time progress is supported. The other
            // operations need that support, because driveTimeLeft works from the duration of the
            // last per cent.
            const bool timed = form_ != Form::Sanitize && pointInTime_;
            row["Estimated Time Left"] = json::String(
                timed ? driveTimeLeft(done, view.entry->elapsedSecsForLastPercent) : "-");
        }
    }
    arrObjObj.Insert(row);
}
