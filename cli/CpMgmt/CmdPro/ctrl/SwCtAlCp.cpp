/*
 * Builds the full report of one RAID controller: it fills a response object section by section
 * from the adapter, then adds the drive, enclosure and energy-pack tables through the
 * summarytables builders. process() drives this in a fixed order, starting with one controller
 * information read whose flags later decide which sections appear. A failed section does not stop
 * the report, since sectionFailed() records it and the run goes on. Only a failed information
 * read, adapter lookup or JBOD query ends it early. The status text, the partial-failure mark, the
 * manager and the adapter are static, hence shared between instances, and process() sets them
 * anew.
 */
#include "cli/CpMgmt/CmdPro/ctrl/SwCtAlCp.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "cli/CpMgmt/CmdPro/ctrl/SummaryTables.h"
#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/foreign/ForeignCp.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

std::string SwCtAlCp::opStat;
bool SwCtAlCp::partialErr = false;
RaidManager* SwCtAlCp::raidManager = nullptr;
Adapter* SwCtAlCp::adpP = nullptr;

namespace {

using summarytables::Owner;

// The firmware's answer to a schedule read it does not know: no failure.
constexpr int kScheduleNotSupported = 2;
// Compared with the option that getAutoPDCache() returns; process() looks at it only on
// controllers without JBOD support.
constexpr U8 kAutoCfgEpd = 5;

// A strip-size option: 0 is half a kilobyte, v the 2^(v-1) kilobytes.
std::string stripSizeText(U8 v) {
    // Zero needs its own branch because v - 1u would wrap around to the largest unsigned value.
    if (v == 0)
        return "512Bytes";
    char text[32] = {};
    // The result is in kilobytes: v = 1 gives 1, v = 7 gives 1 << 6 = 64. The bound keeps the
    // shift at 63 or less; from v = 65 on the value is 0 instead of an undefined shift.
    const U64 kib = v - 1u < 64u ? 1ULL << (v - 1u) : 0;
    ConvertSizetoUnits(kib, text);
    return text;
}

}  // namespace

SwCtAlCp::SwCtAlCp() = default;

// cpFrn is normally null here, because process() frees it right after use; cpShw is kept until
// this point.
SwCtAlCp::~SwCtAlCp() {
    delete cpShw;
    delete cpFrn;
}

// The result can be null for a controller type that the shared template does not serve, so the
// caller has to check it.
SwCtAlCp* SwCtAlCp::create(U16 controllerType) {
    return createForRaidController<SwCtAlCp>(controllerType);
}

// The list is allocated here and handed over; nothing in this class frees it.
ArrayList<unsigned short>* SwCtAlCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_SWALL);
    return ids;
}

// Fills the four fields of one detailed status row. The text counts only on failure: with retCode
// 0 the row says "Success" and "-", whatever text was passed. The same keys are written on each
// call, so one object can be refilled for the next row.
void SwCtAlCp::crtDtldStatus(U8 adpDisplayId, int retCode, std::string text,
                             json::Object& objStat) {
    objStat["Ctrl"] = json::Number(adpDisplayId);
    objStat["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    objStat["ErrCd"] = json::Number(retCode);
    objStat["ErrMsg"] = json::String(retCode != 0 ? text : std::string("-"));
}

// Records a failed section without ending the run. The firmware's description of the status comes
// first, and ownText serves when there is none. The caller passes a status other than 0; with 0
// the row would say "Success" while the report counts as failed.
void SwCtAlCp::sectionFailed(int status, const std::string& ownText) {
    opStat = getfwerrordescription(status);
    if (opStat.empty())
        opStat = ownText;
    crtDtldStatus(getctrlId(), status, opStat, objResp);
    // Only the latest failure keeps a row. If one section fails with 3 and a later one with 12,
    // the row and failedStatus_ both end at 12.
    arrStat.Clear();
    arrStat.Insert(objResp);
    partialErr = true;
    failedStatus_ = status;
    // Emptied so that this failure's text is not carried over into later use of the shared string.
    opStat.clear();
}

// With Owner::ShowAll the topology is added only when the non-EPD group count is not 0; rows
// gathered for EPD groups alone are dropped.
int SwCtAlCp::getDGInfo(RaidManager* raidManagerPtr) {
    return summarytables::dgInfo(objObj, raidManagerPtr, Owner::ShowAll);
}

int SwCtAlCp::getVDInfoTable(RaidManager* raidManagerPtr) {
    return summarytables::vdInfoTable(objObj, raidManagerPtr, Owner::ShowAll);
}

// isEPD changes only the heading and the list key (EPD or JBOD wording). The drives are chosen the
// same way for both values.
int SwCtAlCp::getEPDInfoTable(RaidManager* raidManagerPtr, bool isEPD) {
    return summarytables::epdInfoTable(objObj, raidManagerPtr, isEPD, Owner::ShowAll);
}

int SwCtAlCp::getJbodPDInfoTable(RaidManager* raidManagerPtr) {
    return summarytables::jbodPdInfoTable(objObj, raidManagerPtr);
}

// The list key is "PD LIST" for this owner even when isOEMzr is set; the other wording belongs to
// the summary.
int SwCtAlCp::getPDInfoTable(RaidManager* raidManagerPtr) {
    return summarytables::pdInfoTable(objObj, raidManagerPtr, Owner::ShowAll);
}

// An absent energy pack or an unsupported command comes back as 0, so process() does not count it
// as a failed section.
int SwCtAlCp::getBBUInfoTable(CpController* cpControllerPtr) {
    return summarytables::bbuInfoTable(objObj, cpControllerPtr, Owner::ShowAll);
}

int SwCtAlCp::sortPhysicalDrivesall(PhysicalDevice** p1, PhysicalDevice** p2) {
    return summarytables::sortPhysicalDrives(p1, p2);
}

int SwCtAlCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwCtAlCp::process");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    ctrlID = id ? id->getDisplayId() : 0;
    const U16 kind = cpControllerPtr ? cpControllerPtr->getCpControllerType() : 0;
    // These marks must be cleared before the first section, because partialErr and opStat are
    // static and would still hold the outcome of an earlier run.
    partialErr = false;
    failedStatus_ = 0;
    opStat.clear();

    // Stays in use for the whole run: the security, secure boot and platform security flags and
    // the strip-size limits below are read from it.
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    // Without a controller no command is sent and this -1 stands, so that case takes the same
    // error exit as a failed read.
    int status = -1;
    if (controller) {
        DcmdOxuDpParams req(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, reinterpret_cast<U8*>(&info), 0, 0, 0,
                            sizeof(info));
        status = controller->execute(&req);
    }
    if (status != 0) {
        std::snprintf(errorBuf, sizeof(errorBuf), "CTRL_GET_INFO failed");
        return handleOuput(status, errorBuf);
    }

    if (json::WriterFactory::getWriterType() == json::WriterFactory::LegacyWriter)
        PRINT_MESSAGE(MSGID_CP_WARN_ADP_SHOW);

    // The adapter, from a snapshot refreshed for this report.
    auto takeAdapter = [&]() {
        // Cleared first, so that a failed lookup cannot leave the pointer of the previous snapshot
        // in place.
        adpP = nullptr;
        raidManager = RaidManager::getInstance(controller);
        if (!raidManager)
            return -1;
        raidManager->initialize();
        const int s = raidManager->getAdapter(&adpP);
        // A status of 0 with a null adapter is turned into -1, so 0 from this lambda guarantees
        // that adpP can be used.
        return s != 0 ? s : (adpP ? 0 : -1);
    };
    status = takeAdapter();
    if (status != 0) {
        std::snprintf(errorBuf, sizeof(errorBuf), "getAdapter failed");
        return handleOuput(status, errorBuf);
    }

    // Chooses the wording of the EPD table. It becomes true only if JBOD is unsupported, the
    // option can be read and it equals kAutoCfgEpd; a failed option read leaves it false and is
    // not reported.
    bool epd = false;
    U32 jbod = 0;
    if ((status = adpP->isJBODSupported(&jbod)) != 0)
        return handleOuput(status, readfailure::text("the controller's information", status));
    if (jbod == 0) {
        U8 option = 0;
        if (adpP->getAutoPDCache(&option) == 0 && option == kAutoCfgEpd)
            epd = true;
    }

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    // Stands in when the parsed object is not a CmdObject or has no attribute list. No option
    // counts as given then, so the foreign configuration is shown.
    KeyValuePairList none;
    KeyValueAdapter keyValues(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    auto logged = [](const char* builder, int s) {
        DEBUG_LOG(4, "SwCtAlCp::process %s retCode=%d", builder, s);
        return s;
    };
    // A section whose builder failed is kept with what it holds.
    auto section = [&](const char* name, const char* builder, int (Adapter::*build)(json::Object&),
                       const char* failure) {
        json::Object obj;
        const int s = logged(builder, (adpP->*build)(obj));
        // Stored before the status is checked, so a failing builder still leaves its section in
        // the report, possibly empty. The security sections further down do the opposite and
        // appear only on success.
        objObj[name] = std::move(obj);
        if (s != 0)
            sectionFailed(s, failure);
        return s;
    };

    {
        json::Object basics;
        basics["Controller"] = json::Number(ctrlID);
        status = logged("getShowBasic", adpP->getShowBasic(basics));
        objObj["Basics"] = std::move(basics);
        if (status != 0)
            sectionFailed(status, "Failed to get Basic Information");
    }

    bool flashCompInfo = false;
    {
        json::Object version;
        status = logged("getShowVersion", adpP->getShowVersion(version));
        if (status != 0)
            sectionFailed(status, "Failed to get Version Info");
        // A failed query counts as no support. The report then takes the pending-images section
        // below instead of adding the dual images to the version section.
        if (adpP->supportFlashCompInfo(&flashCompInfo) != 0)
            flashCompInfo = false;
        if (flashCompInfo) {
            status = adpP->getShowDualImages(version);
            if (status != 0)
                sectionFailed(status, "Failed to get Dual Images Information");
        }
        // Moved only now because the dual images are written into the same object as the version
        // fields.
        objObj["Version"] = std::move(version);
    }

    section("Bus", "getShowBus", &Adapter::getShowBus, "Failed to get Bus Information");
    if (!flashCompInfo)
        section("Pending Images in Flash", "getShowPendingImages", &Adapter::getShowPendingImages,
                "Failed to get Pending Images Information");
    section("Status", "getShowStatus", &Adapter::getShowStatus,
            "Failed to get Status Information");
    section("Supported Adapter Operations", "getShowSupportedAdpOperations",
            &Adapter::getShowSupportedAdpOperations,
            "Failed to get Controller operations Information");

    if (info.adapterOperations.supportSecurity) {
        json::Object ekm;
        status = adpP->getSecureEKMSDetails(ekm);
        if (status != 0)
            sectionFailed(status, "Failed to get EKMS details");
        else
            objObj["Enterprise Key management"] = std::move(ekm);
    }

    section(isOEMzr ? "Supported Drive Operations" : "Supported PD Operations",
            "getShowSupportedPDOperations", &Adapter::getShowSupportedPDOperations,
            "Failed to get Physical drive operations Information");
    section("Supported VD Operations", "getShowSupportedVDOperations",
            &Adapter::getShowSupportedVDOperations, "Failed to get VD operations Information");
    section("HwCfg", "getShowHwConfig", &Adapter::getShowHwConfig, "Failed to get Hwconfig");
    section("Policies", "getShowPolicies", &Adapter::getShowPolicies, "Failed to get Policies");
    section("Boot", "getShowBoot", &Adapter::getShowBoot, "Failed to get Boot Information");
    section("High Availability", "getShowClusterInfo", &Adapter::getShowClusterInfo,
            "Failed to get Cluster Information");
    section("Defaults", "getShowDefaults", &Adapter::getShowDefaults,
            "Failed to get Defaults Information");

    {
        json::Object caps;
        status = logged("getShowCapabilities", adpP->getShowCapabilities(caps));
        // The limits come from the first information read, not from the builder, so they are
        // present even if getShowCapabilities() fails.
        caps["Min Strip Size"] = json::String(stripSizeText(info.stripeSizeOptions.min));
        caps["Max Strip Size"] = json::String(stripSizeText(info.stripeSizeOptions.max));
        objObj["Capabilities"] = std::move(caps);
        if (status != 0)
            sectionFailed(status, "Failed to get Capabilities");
    }

    {
        json::Object tasks;
        status = logged("getShowNextSchdTask", adpP->getShowNextSchdTask(tasks));
        // This answer must be tested before the general failure check; otherwise a controller
        // without schedules would make the whole report a failure.
        if (status == kScheduleNotSupported)
            objObj["Scheduled Tasks"] = json::String("NA");
        else if (status != 0)
            sectionFailed(status, "Failed to get Schedule Task Information");
        else
            objObj["Scheduled Tasks"] = std::move(tasks);
    }

    if (info.adapterOperationExt.adapterOperations5.supportSecureBoot) {
        json::Object secureBoot;
        status = logged("getSecureBootDetails", adpP->getSecureBootDetails(secureBoot));
        if (status != 0)
            sectionFailed(status, "Failed to get Secure Boot details");
        else
            objObj["Secure Boot"] = std::move(secureBoot);
    }

    {
        json::Object psec;
        if (info.adapterOperationExt.adapterOperations5.supportPlatformSec) {
            status = logged("getPlatformSecurityDetails", getPlatformSecurityDetails(psec));
        } else {
            psec["Security Protocol"] = json::String("None");
            // status still holds the result of an earlier section. Without this reset, a failed
            // secure boot read would be recorded a second time here as a security protocol
            // failure.
            status = 0;
        }
        if (status != 0)
            sectionFailed(status, "Failed to get Security Protocol details");
        else
            objObj["Security Protocol properties"] = std::move(psec);
    }

    {
        // A controller whose automatic configuration cannot be read simply
        // has no such section.
        json::Object autoCfg;
        // The result is deliberately kept out of status and partialErr, so a failure here changes
        // nothing in the outcome.
        if (logged("getAutoConfigInfo", getAutoConfigInfo(autoCfg)) == 0)
            objObj["AutoConfig Information"] = std::move(autoCfg);
    }

    if (keyValues.count(TOKEN_NO_FOREIGN) == 0) {
        cpFrn = ForeignCp::create(kind);
        // A missing processor yields -1 and is recorded like a failed read.
        status = cpFrn ? cpFrn->process_show(keyValues, true) : -1;
        logged("ForeignCp::process_show", status);
        if (status != 0)
            sectionFailed(status, "Failed to get Foreign configuration");
        delete cpFrn;
        // Set to null because the destructor deletes this pointer as well.
        cpFrn = nullptr;
    }

    // Refreshes the snapshot and renews raidManager and adpP before the tables are built from
    // them. Unlike a section failure, a failure here ends the report at once.
    status = takeAdapter();
    if (status != 0) {
        std::snprintf(errorBuf, sizeof(errorBuf), "getAdapter failed");
        return handleOuput(status, errorBuf);
    }
    cpShw = SwCtPrCp::create(kind);

    status = logged("getDGInfo", getDGInfo(raidManager));
    if (status != 0) {
        std::memset(msgStr, 0, sizeof(msgStr));
        std::snprintf(msgStr, sizeof(msgStr), "Failed to get %s Information",
                      Resource::getInstance()->STR_DG_OBJ);
        sectionFailed(status, msgStr);
    }
    status = logged("getVDInfoTable", getVDInfoTable(raidManager));
    if (status != 0)
        sectionFailed(status, Resource::getInstance()->getCliMessage(86));
    status = logged("getEPDInfoTable", getEPDInfoTable(raidManager, epd));
    if (status != 0)
        sectionFailed(status, Resource::getInstance()->getCliMessage(87));
    status = getJbodPDInfoTable(raidManager);
    if (status != 0)
        sectionFailed(status, "Failed to get Physical drive Information");
    status = logged("getPDInfoTable", getPDInfoTable(raidManager));
    if (status != 0)
        sectionFailed(status, "Failed to get Physical Drive Information");

    // An enclosure whose row cannot be built leaves its own status row in
    // the detailed status; as the latest failure it is then the only one. A
    // list that cannot be read at all has a row of the section's own.
    {
        // Example: with one row before the call and two after it, the loop copies index 1 alone
        // and the older row is dropped. If the size is unchanged, no enclosure left a row and
        // sectionFailed() writes one.
        const size_t before = arrStat.Size();
        status = logged("getEncInfoTable", cpShw ? cpShw->getEncInfoTable(cpControllerPtr) : 0);
        if (status != 0) {
            json::Array added;
            for (size_t i = before; i < arrStat.Size(); ++i)
                added.Insert(arrStat[i]);
            if (!added.Empty()) {
                arrStat = added;
                partialErr = true;
                failedStatus_ = status;
            } else {
                sectionFailed(status, "Failed to get enclosure information");
            }
        }
    }

    if (!isOEMzr) {
        status = getBBUInfoTable(cpControllerPtr);
        if (status != 0)
            sectionFailed(status, "Failed to get BBU Information");
    }

    // If nothing failed, status is 0 here, because each nonzero table result above has set
    // partialErr. The single row therefore reads "Success".
    if (!partialErr) {
        crtDtldStatus(getctrlId(), status, opStat, objResp);
        arrStat.Insert(objResp);
    }
    // The block gets a plain 1 for any partial failure, while the caller receives the status of
    // the last failed section.
    handleOuput(partialErr ? 1 : 0, "");
    DEBUG_LOG(3, "Exiting SwCtAlCp::process");
    // A report whose status block says Failure never ends as a success.
    return partialErr ? failedStatus_ : status;
}
