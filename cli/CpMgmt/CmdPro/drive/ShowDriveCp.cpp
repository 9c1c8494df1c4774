// The drive show processor: the checks before the walk, the walk over the
// selected drives in ascending enclosure and slot, and the report each form
// builds from the drive facades. One drive's failure becomes its status row
// and never stops the others.
#include "cli/CpMgmt/CmdPro/drive/ShowDriveCp.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U32 kAllSlots = 499;
constexpr U16 kJbodState = 64;  // KX_PD_STATE_SYSTEM
constexpr size_t kFwTextSize = 256;

const char* spareWord() {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return res->STR_OBJ_SPARE;
}

}  // namespace

ShowDriveCp::ShowDriveCp() {
    OprStr = "Show Drive Information";
}

ShowDriveCp* ShowDriveCp::create(U16 ctlType) {
    return createForRaidController<ShowDriveCp>(ctlType);
}

ArrayList<unsigned short>* ShowDriveCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SHOW_DRIVE_INFO);
    return ids;
}

void ShowDriveCp::statusRow(const std::string& name, const std::string& message, int status) {
    drivepaths::statusRow(*this, name, message, status);
}

// Callers hand over the status untested, zero included, and rely on overall_ to take 0 as success.
void ShowDriveCp::fail(int status) {
    overall_.fail(status);
}

// The order of steps matters. The security test of the key id form comes before the selection, so
// it ends the run without touching a drive, and the drives are sorted before the walk, because the
// last one in the list also closes the summary and JBOD reports.
int ShowDriveCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ShowDriveCp::process");
    // Nothing of an earlier run may remain: detailedJbod_ left true would hold back the closing
    // text that says there are no JBODs.
    overall_.reset();
    legend_.clear();
    detailedJbod_ = false;
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!cmd || !cmd->getAttributeList())
        return handleOuput(-1, "");

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    rmPtr_ = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rmPtr_)
        return handleOuput(-1, "Memory Allocation Failed.");

    KeyValueAdapter attrs(*cmd->getAttributeList());
    // A command gets exactly one form. With several of these attributes the first test that
    // matches wins, so all goes before poh, keyid and jbod; with none of them the summary is
    // shown.
    Form form = Form::Summary;
    if (attrs.count(TOKEN_ALL) > 0)
        form = Form::All;
    else if (attrs.count(TOKEN_POH) > 0)
        form = Form::Poh;
    else if (attrs.count(TOKEN_KEYID) > 0)
        form = Form::KeyId;
    else if (attrs.count(TOKEN_JBOD) > 0)
        form = Form::Jbod;

    if (form == Form::KeyId) {
        Adapter* adapter = nullptr;
        bool enabled = false;
        const int status = rmPtr_->getAdapter(&adapter);
        // A controller whose security state cannot be read is not taken for
        // one with security enabled.
        if (status != 0 || !adapter)
            return handleOuput(-1, "Failed to communicate with the Controller.");
        const int secured = adapter->isSecurityEnabled(&enabled);
        if (secured != 0 || !enabled) {
            std::snprintf(msgStr, sizeof(msgStr), "On Controller %d, Security is disabled.",
                          getctrlId());
            return handleOuput(-1, msgStr);
        }
    }

    ArrayList<PhysicalDevice*> drives(4);
    const int selected = extractDriveList(cpControllerPtr, cmd, &drives, nullptr);
    DEBUG_LOG(4, "extractDriveList called and the drive count=%d", drives.getCount());
    if (selected != 0) {
        // The selection prints its own failure block when drives were named
        // that are not there; the run then ends with that failure.
        if (errorHandled)
            return 1;
        PdList* present = nullptr;
        const bool hasDrives =
            rmPtr_->getPdList(&present) == 0 && present && present->getCount() > 0;
        // Drives that are there but could not be selected are a failure, not
        // an empty controller.
        handleOuput(hasDrives ? -1 : 0, "No drive found!");
        return hasDrives ? -1 : 0;
    }
    drivepaths::sortForHandling(drives);

    KeyValue* first = attrs.get(TOKEN_OBJ_SLOT, 0);
    // Only the first slot attribute is looked at. showJbod uses the flag to tell a drive the user
    // named from one that was merely swept up.
    allSlots_ = first && first->getIntValue() == kAllSlots;
    // Status rows present before the walk has begun make the whole run a failure, even if every
    // drive shown below succeeds.
    if (arrStat.Size() > 0)
        overall_.fail(-1);
    const bool ignoreSelfTest = attrs.count(TOKEN_IGNORESELFTEST) > 0;
    KeyValue* jbod = attrs.get(TOKEN_JBOD, 0);
    // The attribute alone selects the JBOD form with its short list; only the value 1 asks for the
    // detailed report.
    const bool detailed = jbod && jbod->getValue() == "1";

    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const drivepaths::Location at = drivepaths::locationOf(pd);
        const std::string name = drivepaths::pathOf(getctrlId(), at.encl, at.slot);
        // The last drive closes the list in the Jbod and Summary forms, so the flag is passed
        // whether or not that drive has anything to show.
        const bool last = i + 1 == drives.getCount();
        switch (form) {
            case Form::All:
                showAll(pd, name);
                break;
            case Form::Poh:
                showPoh(pd, name, ignoreSelfTest);
                break;
            case Form::KeyId:
                showKeyId(pd, name);
                break;
            case Form::Jbod:
                showJbod(pd, name, detailed, last);
                break;
            case Form::Summary:
                showSummary(pd, name, last);
                break;
        }
    }

    // An empty list alone does not prove that there were no JBODs: the detailed form writes into
    // objObj and adds no rows, so detailedJbod_ has to be asked as well.
    if (form == Form::Jbod && arrObjObj.Empty() && !detailedJbod_)
        return handleOuput(overall_.value(), "No JBODs have been configured");
    return handleOuput(overall_.value(), "");
}

// Puts the detailed report into objObj first and adds a spare section only for a global or
// dedicated spare. On each way out the drive gets exactly one status row.
void ShowDriveCp::showAll(PhysicalDevice* pd, const std::string& name) {
    DEBUG_LOG(4, "Processing details of the drive %s for TOKEN_ALL", name.c_str());
    const int detail = pd->PdInfoDetail(objObj);
    if (!pd->isGlobalHSP() && !pd->isDedicatedHSP()) {
        statusRow(name, "-", detail);
        fail(detail);
        return;
    }
    // The drive's path is part of the key, so several spares in one run do not overwrite each
    // other in objObj.
    const std::string key = "Drive " + name + " " + spareWord() + " Information";
    json::Object spare;
    const int status = pd->getSpareInfo(spare);
    if (status != 0) {
        char message[50];
        std::snprintf(message, sizeof(message), "Failed to get %s Information", spareWord());
        statusRow(name, message, status);
        fail(status);
        return;
    }
    objObj[key] = std::move(spare);
    // The spare section does not make up for a detailed report that failed.
    statusRow(name, "-", detail);
    fail(detail);
}

// A drive enters the hours list only after a good read. A failed one gets a status row alone, with
// the text from the call or, if that is empty, the firmware text for the status.
void ShowDriveCp::showPoh(PhysicalDevice* pd, const std::string& name, bool ignoreSelfTest) {
    DEBUG_LOG(4, "Processing details of the drive %s for TOKEN_POH", name.c_str());
    std::string message;
    U64 hours = 0;
    // Printed before the read and once for each drive, but only with the legacy writer.
    if (!ignoreSelfTest &&
        json::WriterFactory::getWriterType() == json::WriterFactory::LegacyWriter)
        PRINT_MESSAGE(MSGID_CP_WARN_SELF_TEST);
    const int status = pd->getPDPowerOnHours(&hours, message, ignoreSelfTest);
    OprStr = "Show Drive's Accumulated power on hours Info";
    if (status != 0) {
        fail(status);
        if (message.empty()) {
            // A status without a text of its own must not show an earlier
            // drive's text.
            char text[kFwTextSize] = {};
            getFWErrorMsg(static_cast<U32>(status), text);
            message = text;
        }
        statusRow(name, message, status);
        return;
    }
    json::Object row;
    row["Drive-ID"] = json::String(name);
    // The cast narrows the value where long has 32 bits, which no real count reaches:
    // 2,147,483,647 hours are about 245,000 years.
    row["POH"] = json::Number(static_cast<long>(hours));
    arrObjObj.Insert(std::move(row));
    statusRow(name, "-", 0);
}

// process has already made sure that security is enabled, so a failure here concerns this drive
// alone. It gets the firmware text and no entry in the list.
void ShowDriveCp::showKeyId(PhysicalDevice* pd, const std::string& name) {
    DEBUG_LOG(4, "Processing details of the drive %s for TOKEN_KEYID", name.c_str());
    std::string keyId;
    const int status = pd->getKeyID(keyId);
    if (status != 0) {
        fail(status);
        char text[kFwTextSize] = {};
        getFWErrorMsg(static_cast<U32>(status), text);
        statusRow(name, text, status);
        return;
    }
    json::Object row;
    row["Drive-ID"] = json::String(name);
    row["Key-ID"] = json::String(keyId);
    arrObjObj.Insert(std::move(row));
    statusRow(name, "-", 0);
}

// Takes the first case that fits: an EPD without its virtual drive, an EPD in detail, an EPD in
// short form, a drive in the JBOD state, or neither. The order counts, since the first case keeps
// the next two from using a null vd.
void ShowDriveCp::showJbod(PhysicalDevice* pd, const std::string& name, bool detailed, bool last) {
    OprStr = "Show JBOD Information";
    VirtualDisk* vd = nullptr;
    pd->getPdVdConfig(&vd);
    U32 epd = 0;
    U16 state = 0;
    // An EPD read that fails counts as no EPD, and the drive is then judged by its firmware state.
    const bool isEpd = pd->isPdEpd(&epd) == 0 && epd != 0;
    json::Object row;
    int status = 0;
    if (isEpd && !vd) {
        // An EPD whose exposing virtual drive is gone has no report to show.
        status = -1;
        Resource* res = gResStr ? gResStr : Resource::getInstance();
        statusRow(name, res->getCliMessage(88), status);
        fail(status);
    } else if (isEpd && detailed) {
        detailedJbod_ = true;
        status = vd->getJbodDetldInfo(objObj);
        statusRow(name, "-", status);
        fail(status);
    } else if (isEpd) {
        // The row is listed whatever the status is; the status row for the same drive tells of a
        // failure.
        status = vd->getVdEPDInfo(row);
        legend_ = vd->getEPDLegends(false);
        arrObjObj.Insert(std::move(row));
        fail(status);
        statusRow(name, "-", status);
    } else if (pd->getFwState(&state) == 0 && state == kJbodState) {
        // The detailed flag plays no part here: a drive in the JBOD state gets the short row even
        // when the value 1 was given.
        status = pd->pdJbodInfo(row);
        legend_ = pd->getJBODLegends();
        arrObjObj.Insert(std::move(row));
        statusRow(name, "-", status);
        fail(status);
    } else if (!allSlots_) {
        // With all slots chosen, a drive that is no JBOD is left out without a status row or a
        // failure. Named by its slot, it is an error.
        statusRow(name, "Drive is not a JBOD", -1);
        overall_.fail(-1);
    }
    // Stands outside the cases above because the last drive may add no row itself: if the first
    // two of three drives are JBODs and the third is not, the list of two is still written here.
    // The rows are copied and not moved, since process tests arrObjObj after the walk.
    if (last && !arrObjObj.Empty()) {
        objObj["JBOD List"] = arrObjObj;
        objObj["Legacy Message"] = json::String(legend_);
    }
}

void ShowDriveCp::showSummary(PhysicalDevice* pd, const std::string& name, bool last) {
    DEBUG_LOG(4, "Processing details of the drive %s for TOKEN_SHOW", name.c_str());
    json::Object row;
    const int status = pd->PdInfo(row);
    // Added before the status is looked at, so a drive whose read failed keeps its place in the
    // list.
    arrObjObj.Insert(std::move(row));
    statusRow(name, "-", status);
    fail(status);
    // Reached even if the last drive's own read failed; otherwise the rows gathered from the
    // drives before it would be missing from the report.
    if (last) {
        // Handed over: the report prints the response object, which is then
        // not empty, so the rows are not needed where they were gathered.
        objObj["Drive Information"] = std::move(arrObjObj);
        objObj["Legacy Message"] = json::String(pd->getLegends());
    }
}
