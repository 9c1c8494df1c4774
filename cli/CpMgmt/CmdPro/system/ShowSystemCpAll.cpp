// "show all": the system summary followed by the drives of every RAID
// controller that need attention.
#include <cstdio>
#include <string>

#include "cli/CpMgmt/CmdPro/system/ShowSystemCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Gathers host information, controller rows and per-controller drive groups into one response
// object, and prints it with a single status block. ShwSystemOverview drives the sequence; when a
// RAID controller is present, it calls GetNAPdInfo, which walks the controller list and has
// GetPDInfo filter each controller's drives in sortPDs order. GetPDInfo also leaves a drive in
// pdPtrTmp, from which the legend is taken later, so the drive step must come before the legend.
// Failures are mostly carried along rather than ending the report, and settleStatus has to run
// last so that the block reflects them.
constexpr U16 kRaidWrapper = 7;

}  // namespace

int sortPDs(PhysicalDevice** p1, PhysicalDevice** p2) {
    U16 e1 = 0, e2 = 0;
    if ((*p1)->getEnclDeviceId(&e1) != 0 || (*p2)->getEnclDeviceId(&e2) != 0)
        return 0;
    if (e1 != e2)
        return e1 < e2 ? -1 : 1;
    U8 s1 = 0, s2 = 0;
    if ((*p1)->getSlotNumber(&s1) != 0 || (*p2)->getSlotNumber(&s2) != 0)
        return 0;
    // Both slots are widened to int first, so the difference can go negative without wrapping:
    // slot 2 against slot 10 gives -8.
    return static_cast<int>(s1) - static_cast<int>(s2);
}

void ShowSystemCp::ShwSystemOverview(CpController*, U8 count) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::ShwSystemOverview count=%d", count);
    json::Object status;
    json::Object basic;
    const int basicStatus = beginReport(count, status, basic);
    std::string text;
    // A host failure does not end the report; the controller and drive steps still run when there
    // is a controller list.
    if (basicStatus != 0) {
        // The host failure names its own status block only.
        buildStatus(basicStatus, failureText(basicStatus, "Failed to get Host Info"), status);
    } else if (count == 0) {
        buildStatus(0, "", status);
        // The block was just built with code 0, so a failure noted before this report began has to
        // be brought back here.
        settleStatus("", status);
        buildnPrintObj(status, basic);
        DEBUG_LOG(INFO, "Exiting ShowSystemCp::ShwSystemOverview");
        return;
    }

    objObj += basic;
    if (!cpControllerListPtr) {
        buildStatus(basicStatus, text, status);
        buildnPrintObj(status, objObj);
        DEBUG_LOG(INFO, "Exiting ShowSystemCp::ShwSystemOverview");
        return;
    }

    json::Array raidRows;
    json::Array hbaRows;
    const RowWalk walk = addControllerRows(text, status, raidRows, hbaRows);
    // Fallback text taken from the last row's result; it is replaced below as soon as
    // failureTexts_ holds anything.
    if (walk.handled && walk.lastRow != 0)
        text = failureText(walk.lastRow, "Failed to get Controller Information");
    // Every controller that failed is named, not only the last one's text.
    if (!failureTexts_.empty())
        text = failuresText();

    if (walk.raidPresent) {
        json::Object needAttention;
        const int drives = GetNAPdInfo(needAttention);
        if (drives != 0) {
            noteFailure(drives);
            const std::string drivesText =
                failureText(drives, isOEMzr ? "Failed to get Drive Info" : "Failed to get PD Info");
            text = text.empty() ? drivesText : text + " " + drivesText;
        }
        // An earlier controller failure keeps its text as the description.
        buildStatus(drives, text, status);
        if (!raidRows.Empty()) {
            objObj["System Overview"] = raidRows;
            objObj["Legacy Message"] = json::String(getCtrlLegends());
        }
        // Groups collected before a drive failure are still printed, because this tests the
        // content and not the status.
        if (!needAttention.Empty()) {
            objObj["Need Attention"] = needAttention;
            if (pdPtrTmp)
                objObj["Legacy Message"] = json::String(pdPtrTmp->getLegends());
        }
    } else if (!hbaRows.Empty()) {
        objObj["IT System Overview"] = hbaRows;
        objObj["Legacy Message"] = json::String(getCtrlLegends());
    }
    settleStatus(text, status);
    buildnPrintObj(status, objObj);
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::ShwSystemOverview");
}

int ShowSystemCp::GetNAPdInfo(json::Object& needAttention) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::GetNAPdInfo");
    const U16 count = cpControllerListPtr ? cpControllerListPtr->getCount() : 0;
    for (U16 i = 0; i < count; ++i) {
        CpController* wrapper = cpControllerListPtr->get(i);
        if (!wrapper || wrapper->getCpControllerType() != kRaidWrapper)
            continue;
        json::Array rows;
        const int status = GetPDInfo(wrapper, rows);
        // The first failing controller ends the walk; groups already stored in needAttention stay
        // there for the caller.
        if (status != 0) {
            DEBUG_LOG(INFO, "Exiting ShowSystemCp::GetNAPdInfo retCode=%d", status);
            return status;
        }
        // A controller with no drive needing attention gets no key at all, so an empty result
        // means there was nothing to list.
        if (rows.Empty())
            continue;
        Controller* controller = wrapper->getController();
        ControllerId* id = controller ? controller->getControllerId() : nullptr;
        char name[32];
        std::snprintf(name, sizeof(name), "Controller %d", id ? id->getDisplayId() : 0);
        needAttention[name] = rows;
    }
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::GetNAPdInfo retCode=0");
    return 0;
}

int ShowSystemCp::GetPDInfo(CpController* cpControllerPtr, json::Array& rows) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::GetPDInfo");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return -1;
    // The manager keeps every list it hands out, a fresh one made while no
    // snapshot is taken too, until the run ends: the drive legend printed
    // with the report comes from one of its drives.
    PdList* drives = nullptr;
    const int status = rm->getPdList(&drives);
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting ShowSystemCp::GetPDInfo retCode=%d", status);
        return status;
    }
    // Success with no list counts as a controller without drives, not as an error.
    if (!drives)
        return 0;
    drives->sort(&sortPDs);
    for (U16 i = 0; i < drives->getCount(); ++i) {
        PhysicalDevice* pd = drives->get(i);
        // Reset for each drive, since the call's own result is not looked at: a flag left
        // untouched means the drive is skipped.
        bool needsAttention = false;
        pd->doesItNdAttn(&needsAttention);
        if (!needsAttention)
            continue;
        // Overwritten on each match, across controllers too, so the last drive listed supplies the
        // legend.
        pdPtrTmp = pd;
        json::Object row;
        pd->PdInfo(row);
        rows.Insert(row);
    }
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::GetPDInfo retCode=0");
    return 0;
}
