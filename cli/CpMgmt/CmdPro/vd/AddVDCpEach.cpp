// The per-drive forms of add vd: "each r0" builds one RAID-0 virtual drive on
// every named (or every unconfigured) drive, "add jbod" and its EPD twin turn
// each drive into a single-drive volume. A drive that fails does not stop the
// others; each drive gets its own row.
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U32 kAllDrives = 499;  // the value of TOKEN_OBJ_ALL in a drive list

U32 intValue(const KeyValueAdapter& attrs, int key, int n) {
    KeyValue* kv = attrs.get(key, n);
    return kv ? kv->getIntValue() : 0;
}

json::Object driveRow(const __pdId& id, int errCd, const std::string& description) {
    json::Object row;
    row["Drive"] = json::String(id.str());
    row["ErrCd"] = json::Number(errCd);
    row["Status"] = json::String(errCd == 0 ? "Success" : "Failed");
    row["Description"] = json::String(description);
    return row;
}

// The row of a drive that was tried: the success text, or the failure's
// firmware text, or the generic text when the status has none.
json::Object triedRow(AddVDCp& cp, const __pdId& id, int status, const char* successText) {
    std::string description = successText;
    if (status != 0) {
        description = cp.getfwerrordescription(status);
        if (description.empty())
            description = "Configuration failed on PD";
    }
    return driveRow(id, status, description);
}

}  // namespace

// The drives one per-drive command handles, in command order: the named ones,
// or every unconfigured drive when none (or "all") is named. 0, or -1 with
// the failure recorded (nothing recorded when the adapter cannot be had).
int AddVDCp::buildEachPdIdList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                               std::vector<__pdId>& pdIds, bool isVD, bool isEPD) {
    DEBUG_LOG(3, "Entering AddVDCp::buildEachPdIdList");
    pdIds.clear();
    RaidManager* rm =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter) {
        DEBUG_LOG(2, "AddVDCp::buildEachPdIdList no adapter");
        return -1;
    }
    KeyValuePairList none;
    KeyValueAdapter attrs(cmdObjectPtr && cmdObjectPtr->getAttributeList()
                              ? *cmdObjectPtr->getAttributeList()
                              : none);
    if (attrs.count(TOKEN_OBJ_PD) == 0 || intValue(attrs, TOKEN_OBJ_PD, 0) == kAllDrives) {
        PdList* uncfg = nullptr;
        if (rm->getUncfgPdList(&uncfg) != 0 || !uncfg) {
            // The only text of this form without the kind's wording.
            return returnStatus(-1, "Failed to get unconfig pd list", isVD, isEPD);
        }
        for (U16 i = 0; i < uncfg->getCount(); ++i) {
            PhysicalDevice* pd = uncfg->get(i);
            if (!pd)
                continue;
            U8 slot = 0;
            U16 enclosure = 0;
            int status = pd->getSlotNumber(&slot);
            if (status == 0)
                status = pd->getEnclDeviceId(&enclosure);
            if (status != 0) {
                // A drive that cannot be read is never passed over: the
                // command fails before its first add, naming the drive.
                // The read's own text, not the status's generic one.
                const drivepaths::Location at = drivepaths::locationOf(pd);
                setError(status, drivepaths::pathOf(getctrlId(), at.encl, at.slot) + ": " +
                                     readfailure::text("the drive's information", status));
                return status;
            }
            pdIds.emplace_back(slot, enclosure);
        }
    } else {
        for (int i = 0; i < attrs.count(TOKEN_OBJ_PD); ++i)
            pdIds.emplace_back(static_cast<U8>(intValue(attrs, TOKEN_OBJ_PD, i)),
                               static_cast<U16>(intValue(attrs, TOKEN_OBJ_ENCLOSURE, i)));
    }
    if (pdIds.empty())
        return returnStatus(-1, "Couldn't find configurable PDs", isVD, isEPD);

    DEBUG_LOG(3, "Exiting AddVDCp::buildEachPdIdList count=%d", static_cast<int>(pdIds.size()));
    return 0;
}

int AddVDCp::processR0each(CpController* cpControllerPtr, CmdObject* cmdObjectPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::processR0each");
    RaidManager* rm =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return -1;

    bool confAllowed = false;
    bool pdAllSecure = false;
    if (rm->configAllowed(&confAllowed, &pdAllSecure) != 0 || !confAllowed) {
        DEBUG_LOG(2, "AddVDCp::processR0each configuration not allowed");
        return returnStatus(-1, "Configuration not allowed");
    }

    std::vector<__pdId> pdidlist;
    pdidlist.reserve(4);
    if (buildEachPdIdList(cpControllerPtr, cmdObjectPtr, pdidlist, true, false) != 0)
        return -1;

    freeUserPdLists();
    userPdListListPtr_ = new ArrayList<ArrayList<PhysicalDevice*>*>(4);
    auto* tpdListPtr = new ArrayList<PhysicalDevice*>(4);
    // The layout reads its arrays from the member: one array, the one-drive
    // list, which the member owns and frees.
    userPdListListPtr_->add(tpdListPtr);

    // Every drive is judged from the one configuration read before the first
    // add: one that is not configurable, or one past the room the controller
    // has for virtual drives, refuses the command with nothing made.
    changeplan::Plan plan("drive", [this](const std::string& name, const std::string& message,
                                          int status) {
        json::Object row;
        row["Drive"] = json::String(name);
        row["ErrCd"] = json::Number(status);
        row["Status"] = json::String(status == 0 ? "Success" : "Failed");
        row["Description"] = json::String(message);
        arrStat.Insert(row);
    });
    U8 vdCount = 0;
    U8 maxVds = 0;
    const int countStatus = rm->getVdCount(&vdCount);
    const int maxStatus = adapter->getMaxAllowedVd(&maxVds);
    plan.readForAll(countStatus != 0 ? countStatus : maxStatus, "the controller's virtual drives");
    int room = static_cast<int>(maxVds) - static_cast<int>(vdCount);
    std::vector<PhysicalDevice*> pds;
    pds.reserve(pdidlist.size());
    for (const __pdId& id : pdidlist) {
        const size_t item = plan.add(id.str());
        PhysicalDevice* pd = id.getpd();
        bool configurable = false;
        if (pd && pd->isConfigurable(&configurable) != 0)
            configurable = false;
        pds.push_back(pd);
        DEBUG_LOG(4, "AddVDCp::processR0each %s configurable=%d room=%d", id.str().c_str(),
                  configurable ? 1 : 0, room);
        if (!configurable)
            plan.refuse(item, "Not Configurable");
        else if (room <= 0)
            plan.refuse(item, "Configuration not allowed");
        else
            --room;
    }
    if (plan.endUnjudged()) {
        freeUserPdLists();
        return returnStatus(-1, "");
    }

    plan.change(
        [&](size_t item) {
            // The one array of the layout holds exactly this drive.
            while (tpdListPtr->getCount() > 0)
                tpdListPtr->remove(0);
            tpdListPtr->add(pds[item]);
            VdId* newVdId = nullptr;
            const int status = cfgOnNewArray(cpControllerPtr, &newVdId, cmdObjectPtr);
            delete newVdId;
            DEBUG_LOG(4, "AddVDCp::processR0each %s status=%d", plan.name(item).c_str(), status);
            if (status == 0)
                return changeplan::Outcome::done("Add VD");
            std::string description = getfwerrordescription(status);
            if (description.empty())
                description = "Configuration failed on PD";
            return changeplan::Outcome::failed(status, description);
        },
        changeplan::AfterRefusal::GoOn);

    freeUserPdLists();
    if (plan.overall() != 0) {
        DEBUG_LOG(3, "Exiting AddVDCp::processR0each retCode=-1");
        return returnStatus(-1, "");
    }
    DEBUG_LOG(3, "Exiting AddVDCp::processR0each retCode=0");
    return 0;
}

int AddVDCp::processEPDEach(CpController* cpControllerPtr, CmdObject* cmdObjectPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::processEPDEach");
    KeyValuePairList none;
    KeyValueAdapter attrs(cmdObjectPtr && cmdObjectPtr->getAttributeList()
                              ? *cmdObjectPtr->getAttributeList()
                              : none);
    const bool isEPD = attrs.count(TOKEN_OBJ_JBOD) == 0;
    const bool noDriveList = attrs.count(TOKEN_OBJ_PD) == 0;

    std::vector<__pdId> pdidlist;
    pdidlist.reserve(4);
    if (buildEachPdIdList(cpControllerPtr, cmdObjectPtr, pdidlist, false, isEPD) != 0)
        return -1;

    bool partial_error = false;
    int cmd_status = 0;
    for (const __pdId& id : pdidlist) {
        PhysicalDevice* pd = id.getpd();
        bool configurable = true;
        if (!pd || pd->isConfigurable(&configurable) != 0)
            configurable = false;
        if (configurable) {
            cmd_status = pd->makeDriveAsEPD();
            if (cmd_status != 0)
                partial_error = true;
            DEBUG_LOG(4, "AddVDCp::processEPDEach %s status=%d", id.str().c_str(), cmd_status);
            arrStat.Insert(triedRow(*this, id, cmd_status, "-"));
        } else if (noDriveList) {
            // Without a drive list the command means "whatever can be made
            // one": a drive that cannot is passed over silently.
            DEBUG_LOG(4, "AddVDCp::processEPDEach %s skipped", id.str().c_str());
        } else {
            arrStat.Insert(driveRow(id, -1, "Not Configurable"));
            partial_error = true;
        }
    }

    if (partial_error) {
        DEBUG_LOG(3, "Exiting AddVDCp::processEPDEach retCode=-1");
        return returnStatus(-1, "", false, isEPD);
    }
    DEBUG_LOG(3, "Exiting AddVDCp::processEPDEach retCode=%d", cmd_status);
    return returnStatus(cmd_status, "", false, isEPD);
}
