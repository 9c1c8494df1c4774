// The JBOD show processor. Every JBOD handled gets a status row in the
// detailed status, successes included; one JBOD's failure never stops the
// others.
#include "cli/CpMgmt/CmdPro/vd/ShowEpdInfoCp.h"

#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

// Shows JBOD volumes in one of three forms: a list, full details, or the unmap setting. process
// first gets the RAID manager, adapter and parsed command, then the sorted volume list, and walks
// either that list or the typed numbers, matching each to a volume by its display number. List and
// unmap results gather in rows and are attached to objObj after the loop, while details are
// written into objObj directly. Status rows go to arrStat, and one failed flag decides the final
// result.
ShowEpdInfoCp* ShowEpdInfoCp::create(U16 ctlType) {
    return createForRaidController<ShowEpdInfoCp>(ctlType);
}

ArrayList<unsigned short>* ShowEpdInfoCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SHOW_EPD_INFO);
    return ids;
}

int ShowEpdInfoCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ShowEpdInfoCp::process");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    // The manager is requested only if a controller was found, so the single null check below
    // covers a missing processor, a missing controller and a missing manager.
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm) {
        handleOuput(-1, "Failed to get Raid Manager instance.");
        return -1;
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        handleOuput(-1, "Failed communicating with adapter.");
        return -1;
    }
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!cmd || !cmd->getAttributeList()) {
        handleOuput(-1, "Dynamic Cast failed.");
        return -1;
    }
    KeyValueAdapter attrs(*cmd->getAttributeList());
    // This is the option after show that asks for details. Whether every JBOD was addressed is a
    // different matter, held in the variable all.
    const bool detailed = attrs.count(TOKEN_ALL) > 0;
    const bool unmap = attrs.count(TOKEN_UNMAP) > 0;

    U8 vdCount = 0;
    const int countStatus = rm->getVdCount(&vdCount);
    if (countStatus != 0) {
        const std::string text = getfwerrordescription(countStatus);
        handleOuput(countStatus, text.empty() ? "Show Operation failed" : text);
        return -1;
    }
    bool isVD = false, all = false;
    char start[] = "Start";
    if (validateVDorEPDList(cpControllerPtr, attrs, start, isVD, all) == -1)
        return -1;
    // With all, the bound is the number of volumes of every kind, not of JBODs; ordinary volumes
    // are dropped inside the loop. Otherwise it is the number of JBOD entries typed.
    const unsigned count = all ? vdCount : static_cast<unsigned>(attrs.count(TOKEN_OBJ_EPD));

    VdList* vds = nullptr;
    if (rm->getVdList(&vds) != 0 || !vds) {
        handleOuput(-1, "Show JBOD Operation failed");
        return -1;
    }
    // Sorted before the walk, so that with all the rows come out in the sorted order. Typed
    // numbers keep the order they were typed in.
    rm->sortVdList(vds);
    DEBUG_LOG(4, "ShowEpdInfoCp::process count=%u all=%d detailed=%d unmap=%d", count,
              all ? 1 : 0, detailed ? 1 : 0, unmap ? 1 : 0);

    bool failed = false;
    std::string description;
    json::Array rows;
    VirtualDisk* lastFound = nullptr;
    // Captures by reference and writes to the state around it. Any status but 0 sets failed, and
    // nothing clears it again, so one failure among many successes still makes the command fail.
    auto statusRow = [&](U8 id, const char* operation, int status, const std::string& text) {
        json::Object row;
        crtDtldStatusForLdOp(id, operation, status, text, row, false, false);
        arrStat.Insert(row);
        if (status != 0) {
            failed = true;
            description.clear();
        }
    };
    // Prefers the firmware's text for the status and uses the fixed one only when the firmware has
    // none.
    auto failure = [&](U8 id, const char* operation, int status, const char* fixed) {
        const std::string text = getfwerrordescription(status);
        statusRow(id, operation, status, text.empty() ? std::string(fixed) : text);
    };

    for (unsigned i = 0; i < count; ++i) {
        U8 id = 0;
        if (all) {
            // The count and the list come from two separate calls and may differ: with a count of
            // 5 and a list of 4, the loop ends at index 4 instead of reading past the list.
            if (i >= vds->getCount())
                break;
            id = vdnumbers::displayNumberOf(vds->get(static_cast<U16>(i)));
        } else if (!vdnumbers::namesConfiguredDrive(attrs, TOKEN_OBJ_EPD, static_cast<int>(i), rm,
                                                    &id)) {
            statusRow(id, "", -1, "Invalid JBOD number");
            continue;
        }
        VirtualDisk* vd = nullptr;
        // The loop condition includes !vd, so the search ends at the first match. Display numbers
        // are compared because a position in the list need not equal the number typed.
        for (U16 v = 0; v < vds->getCount() && !vd; ++v) {
            if (vdnumbers::displayNumberOf(vds->get(v)) == id)
                vd = vds->get(v);
        }
        if (!vd) {
            DEBUG_LOG(3, "Exiting ShowEpdInfoCp::process JBOD %d not in the list", id);
            return -1;
        }
        char noOperation[] = "";
        if (validateIsVDorEPD(vd, isVD, noOperation, all, id, false) == -1) {
            // With all, a volume of the wrong kind is simply passed over. One named by the user
            // makes the command fail, though the loop goes on to the next.
            if (!all)
                failed = true;
            continue;
        }
        lastFound = vd;
        // Details win when both options are present, so unmap is then not looked at.
        if (detailed) {
            const int status = vd->getJbodDetldInfo(objObj);
            if (status != 0)
                failure(id, "show", status, "Failed to get Jbod information");
        } else if (unmap) {
            U8 supported = 0;
            const int capability = adapter->isUnmapVDSupported(&supported);
            if (capability != 0) {
                DEBUG_LOG(3, "Exiting ShowEpdInfoCp::process unmap capability status=%d",
                          capability);
                return capability;
            }
            U8 controllerUnmap = 0, driveUnmap = 0;
            int status = 0;
            // Each step of this chain runs only if the one before it succeeded, and the
            // assignments in the conditions keep the status for the failure row. The drive's
            // setting is read even when the controller's is off, so its read failure is still
            // reported.
            if (!supported) {
                statusRow(id, "Show", -1, "SCSI Unmap not supported.");
            } else if ((status = adapter->getScsiUnmap(&controllerUnmap)) != 0) {
                failure(id, "Show", status, "Failed to get controller Unmap Configuration.");
            } else if ((status = vd->getScsiUnmapConfig(&driveUnmap)) != 0) {
                failure(id, "Show", status, "Failed to set SCSI Unmap Information.");
            } else {
                json::Object row;
                row["JBOD"] = json::Number(static_cast<long>(id));
                // The controller's setting overrides the drive's: controller 0 with drive 1 shows
                // N/A, controller 1 with drive 1 shows Yes, and controller 1 with drive 0 shows
                // No.
                row["Unmap Enabled"] = json::String(
                    controllerUnmap == 0 ? "N/A" : (driveUnmap != 0 ? "Yes" : "No"));
                rows.Insert(row);
                statusRow(id, "Show", 0, "");
            }
        } else {
            json::Object row;
            const int status = vd->getVdEPDInfo(row);
            if (status != 0) {
                failure(id, "show", status, "Failed to get JBOD information");
            } else {
                statusRow(id, "Show", 0, "");
                rows.Insert(row);
            }
        }
    }

    // The key is added only when at least one JBOD gave a row, so a run in which all reads failed
    // leaves no empty table behind.
    if (unmap && !detailed && !rows.Empty()) {
        objObj["JBOD Operation Status"] = rows;
    } else if (!detailed && !unmap && !rows.Empty()) {
        objObj["JBOD List"] = rows;
        // The legend is obtained through a volume object, so the last JBOD reached supplies it
        // once for the whole list.
        if (lastFound)
            objObj["Legacy Message"] = json::String(lastFound->getEPDLegends(false));
    }
    handleOuput(failed ? 1 : 0, description);
    DEBUG_LOG(3, "Exiting ShowEpdInfoCp::process failed=%d", failed ? 1 : 0);
    // The result is 1 when some JBOD failed, which differs from the -1 used when the manager,
    // adapter or command could not be obtained.
    return failed ? 1 : 0;
}
