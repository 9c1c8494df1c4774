/*
 * Runs the controller show command, either as a summary of all sections or as one report per
 * property word. process() reads the controller record, adapter and attributes into one
 * SwCtPrCpRun, then hands that run to showSummary or showProperties depending on whether property
 * words remain. The summary fills objObj through the shared summarytables functions, while
 * property reports are found by token id in a map that registration objects fill. Both paths go on
 * after most failures, remember the first failing status, print through handleOuput and return a
 * result that is non-zero when a failure was recorded.
 */
#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "cli/CpMgmt/CmdPro/ctrl/RunOptions.h"
#include "cli/CpMgmt/CmdPro/ctrl/SummaryTables.h"
#include "cli/CpMgmt/CmdPro/foreign/ForeignCp.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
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
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgExtPages.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The property reports by token id. Function-local, so that registrations
// from other files' static initialisers find it built.
std::map<U16, SwCtPrCpPropertyReport>& propertyReports() {
    static std::map<U16, SwCtPrCpPropertyReport> reports;
    return reports;
}

// The status a section or property step is judged by, whole: a library
// status whose low byte is 0 is a failure all the same.
bool failed(int status) {
    return status != 0;
}

// What a run that printed "Failure" returns: the first failure it met, or 1
// when only a text recorded it, so that the exit code never reads 0.
int failureResult(int firstFailure) {
    return firstFailure != 0 ? firstFailure : 1;
}

}  // namespace

// emplace leaves an existing entry alone and reports false, which is how a duplicate id is
// noticed. A null report is refused before it gets into the map, because
// findSwCtPrCpPropertyReport uses null to mean that nothing is registered.
SwCtPrCpPropertyRegistration::SwCtPrCpPropertyRegistration(U16 tokenId,
                                                           SwCtPrCpPropertyReport report) {
    auto& reports = propertyReports();
    if (!report || !reports.emplace(tokenId, report).second) {
        std::fprintf(stderr, "SwCtPrCp: property report %u %s\n", static_cast<unsigned>(tokenId),
                     report ? "registered twice" : "registered without a function");
        std::abort();
    }
}

SwCtPrCpPropertyReport findSwCtPrCpPropertyReport(U16 tokenId) {
    const auto& reports = propertyReports();
    const auto found = reports.find(tokenId);
    return found == reports.end() ? nullptr : found->second;
}

SwCtPrCp* SwCtPrCp::create(U16 controllerType) {
    return createForRaidController<SwCtPrCp>(controllerType);
}

ArrayList<unsigned short>* SwCtPrCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_INFO);
    return ids;
}

void SwCtPrCp::crtDtldStatus(U8 adpDisplayId, int retCode, std::string opStat,
                             json::Object& objStat) {
    fillSectionStatus(adpDisplayId, retCode, opStat, objStat);
}

// opStat is used only for a failure. A retCode of 0 gives "Success", 0 and "-" whatever text is
// passed.
void SwCtPrCp::fillSectionStatus(U8 adpDisplayId, int retCode, const std::string& opStat,
                                 json::Object& objStat) {
    objStat["Ctrl"] = json::Number(adpDisplayId);
    objStat["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    objStat["ErrCd"] = json::Number(retCode);
    objStat["ErrMsg"] = json::String(retCode != 0 ? opStat : std::string("-"));
}

// A failure row has six members and puts msg under "ErrMsg" with "-" as the value; a success row
// has two and puts msg under "Value". Members are set but never removed, so an object reused after
// a failure must be emptied first.
void SwCtPrCp::formOpStat(U8 adpDisplayId, int retCode, std::string key, std::string msg,
                          json::Object& objStat) {
    if (retCode != 0) {
        objStat["Ctrl"] = json::Number(adpDisplayId);
        objStat["Status"] = json::String("Failed");
        objStat["Ctrl_Prop"] = json::String(key);
        objStat["Value"] = json::String("-");
        objStat["ErrMsg"] = json::String(msg);
        objStat["ErrCd"] = json::Number(retCode);
    } else {
        objStat["Ctrl_Prop"] = json::String(key);
        objStat["Value"] = json::String(msg);
    }
}

// Any failure before the choice between summary and properties ends the command at once through
// handleOuput, since both paths depend on the controller record and the adapter.
int SwCtPrCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwCtPrCp::process");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    // dynamic_cast gives null both for a null parsedObjectPtr and for an object of another type,
    // so one test covers both.
    if (!cmd || !cmd->getAttributeList() || !controller)
        return handleOuput(-1, "Failed to Communicate with the Controller");

    // The working state is large (the controller record); it lives for the run.
    auto run = std::make_unique<SwCtPrCpRun>();
    ControllerId* id = controller->getControllerId();
    run->ctrlNum = id ? id->getDisplayId() : 0;
    run->ctrlType = static_cast<U8>(cpControllerPtr->getCpControllerType());
    run->cpController = cpControllerPtr;

    std::memset(&run->ctrlInfo, 0, sizeof(run->ctrlInfo));
    // The request writes straight into run->ctrlInfo, so the run must outlive the execute call and
    // the length must stay the size of that record.
    DcmdOxuDpParams infoRequest(KX_DCMD_CTRL_GET_INFO, 0, 0, 0,
                                reinterpret_cast<U8*>(&run->ctrlInfo), 0, 0, 0,
                                sizeof(run->ctrlInfo));
    int status = controller->execute(&infoRequest);
    if (failed(status))
        return handleOuput(status, "Failed to get information from controller");

    run->rm = RaidManager::getInstance(controller);
    status = run->rm ? run->rm->getAdapter(&run->adp) : -1;
    // Status 0 with no adapter also counts as a failure. It is reported as -1, because passing the
    // 0 on would make the command look successful.
    if (failed(status) || !run->adp)
        return handleOuput(failed(status) ? status : -1,
                           "Failed to Communicate with the Controller");

    U32 jbodSupported = 0;
    status = run->adp->isJBODSupported(&jbodSupported);
    if (failed(status))
        return handleOuput(status, readfailure::text("the controller's information", status));
    U8 autoCfgOpt = 0;
    // The option is asked for only when JBOD is not supported. A failed read is tolerated: epd
    // stays false and the command goes on.
    if (jbodSupported == 0) {
        run->noJbod = true;
        if (run->adp->getAutoPDCache(&autoCfgOpt) == 0 && autoCfgOpt == 5)
            run->epd = true;
    }
    DEBUG_LOG(4, "SwCtPrCp::process supportJBODorEPD=%d autoCfgOpt=%d", run->noJbod ? 1 : 0,
              autoCfgOpt);

    // run->keyValues points at this local object, so it is valid only until process returns and
    // must not be kept by a report.
    KeyValueAdapter keyValues(*cmd->getAttributeList());
    run->keyValues = &keyValues;
    int attributeCount = keyValues.count();
    const int objectCount = keyValues.count(TOKEN_OBJ_CONTROLLER);

    int oem = 0;
    status = run->adp->getOem(&oem);
    if (failed(status))
        return handleOuput(status, "getOem failed");

    // The run options are not property words.
    attributeCount -= runOptionCount(keyValues);

    // With one controller attribute, two property words and one run option the count is 4 less 1,
    // so 3. That differs from the object count of 1, and showProperties visits positions 1 and 2.
    // This relies on the controller attributes coming first and the run options last. Without
    // property words both numbers are 1 and the summary is shown.
    if (attributeCount == objectCount)
        return showSummary(*run, keyValues);
    return showProperties(*run, keyValues, objectCount, attributeCount);
}

// The capability bit is tested first, so a controller without platform security answers "None"
// without any page being read.
std::string SwCtPrCp::securityProtocol(SwCtPrCpRun& run) {
    if (!run.ctrlInfo.adapterOperationExt.adapterOperations5.supportPlatformSec)
        return "None";
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 page49;
    std::memset(&page49, 0, sizeof(page49));
    // A page that cannot be read names no protocol; it is no failure of
    // the summary.
    if (run.adp->getMfgExtPage(reinterpret_cast<U8*>(&page49), KX_MFG_EXT_PAGE_PSEC_PROTOCOL,
                               sizeof(page49)) != 0)
        std::memset(&page49, 0, sizeof(page49));
    U8 page52[sizeof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52)] = {};
    const bool versionsRead =
        run.adp->getMfgExtPage(page52, KX_MFG_EXT_PAGE_PSEC_VERSIONS, sizeof(page52)) == 0;
    // Null stands for a page 52 that could not be read; the size passed is that of the buffer in
    // both cases.
    return kxPlatformSecurityProtocol(page49, versionsRead ? page52 : nullptr, sizeof(page52));
}

// Sections run in a fixed order and each adds its own members to objObj. A failing section does
// not stop those after it; only the recorded status and the detailed status change.
int SwCtPrCp::showSummary(SwCtPrCpRun& run, KeyValueAdapter& keyValues) {
    // The first failed section's status is what the run returns: a later
    // success must not hide it. Every section still runs.
    int firstFailure = 0;
    // The section has already run when this is called, as its result is an argument. With
    // firmwareText the firmware's description is preferred and ownText is the fallback for an
    // empty one; otherwise ownText is used as it is. For the results 0, 5, 0, 7 firstFailure stays
    // 5, while the detailed status ends up showing 7.
    auto section = [&](int result, const std::string& ownText, bool firmwareText) {
        run.status = result;
        if (!failed(result))
            return;
        if (firstFailure == 0)
            firstFailure = result;
        std::string text = firmwareText ? getfwerrordescription(result) : std::string();
        run.statusText = text.empty() ? ownText : text;
        crtDtldStatus(getctrlId(), result, run.statusText, run.statusObj);
        // The detailed status holds the last failing section only.
        arrStat.Clear();
        arrStat.Insert(run.statusObj);
        run.partialErr = true;
        run.statusText.clear();
    };

    if (json::WriterFactory::getWriterType() == json::WriterFactory::LegacyWriter)
        PRINT_MESSAGE(MSGID_CP_WARN_ADP_SHOW);

    section(run.adp->getBasicCtrlInfo(objObj), "Failed to get Controller information", true);

    objObj["Security Protocol"] = json::String(securityProtocol(run));

    bool flashCompInfo = false;
    // If the support query itself fails, the section is skipped and not counted as a failure.
    if (run.adp->supportFlashCompInfo(&flashCompInfo) == 0 && flashCompInfo)
        section(run.adp->getShowDualImages(objObj), "Failed to get Dual Images Information", false);

    // No processor for this controller kind means no foreign section, and this is not counted as a
    // failure.
    std::unique_ptr<ForeignCp> foreignCp(ForeignCp::create(run.ctrlType));
    if (foreignCp) {
        const int result = foreignCp->process_show(keyValues, true);
        DEBUG_LOG(4, "SwCtPrCp::process calling ForeignCp::process_show retCode=%d", result & 0xFF);
        section(result, "Failed to get Foreign configuaration", true);
    }
    // The foreign report may have refreshed the snapshot; its adapter is
    // taken again.
    run.rm->getAdapter(&run.adp);

    std::snprintf(msgStr, sizeof(msgStr), "Failed to get %s Information",
                  Resource::getInstance()->STR_DG_OBJ);
    section(getDGInfo(run.rm), msgStr, true);
    section(getMissingDrvTable(run.rm), "Failed to get missing Physical Drive Information", true);
    section(getVDInfoTable(run.rm), Resource::getInstance()->getCliMessage(86), true);
    section(getEPDInfoTable(run.rm, run.epd), Resource::getInstance()->getCliMessage(87), true);
    section(getJbodPDInfoTable(run.rm), "Failed to get Physical drive Information", true);
    section(getPDInfoTable(run.rm), "Failed to get Physical drive Information", true);

    // An enclosure whose row failed has put its status row in the detailed
    // status; the summary keeps it and ends in failure. A list that cannot be
    // read at all has a row of the section's own.
    const size_t rowsBefore = arrStat.Size();
    run.status = getEncInfoTable(run.cpController);
    // An unchanged size means no row was added for the failure, so section() writes one. If the
    // size grew, section() must not be called, because it clears arrStat and would drop the row
    // just added. With one row from an earlier failure and one added here, both stay.
    if (failed(run.status) && arrStat.Size() == rowsBefore) {
        section(run.status, "Failed to get enclosure information", true);
    } else if (failed(run.status)) {
        if (firstFailure == 0)
            firstFailure = run.status;
        run.partialErr = true;
    }

    if (!isOEMzr)
        section(getBBUInfoTable(run.cpController), "Failed to get BBU Information", true);

    // Without a partial error every section returned 0, so run.status is 0 here and this adds the
    // single "Success" row.
    if (!run.partialErr) {
        crtDtldStatus(run.ctrlNum, run.status, std::string(), run.statusObj);
        arrStat.Insert(run.statusObj);
    }
    handleOuput(run.partialErr ? 1 : 0, std::string());
    foreignCp.reset();
    // The output call gets a plain 1 for failure, but the caller gets the first failing status
    // itself.
    const int result = run.partialErr ? failureResult(firstFailure) : 0;
    DEBUG_LOG(3, "Exiting SwCtPrCp::process retCode=%d", result);
    return result;
}

// Each report puts its own rows into run.rows or run.errRows and must set run.partialErr itself
// when it fails. The loop keeps only the first failing status, which has no effect on the result
// while partialErr is false.
int SwCtPrCp::showProperties(SwCtPrCpRun& run, KeyValueAdapter& keyValues, int objectCount,
                             int attributeCount) {
    int firstFailure = 0;
    bool unsupportedPrinted = false;
    for (int position = objectCount; position < attributeCount; ++position) {
        // Clearing here keeps one property's text out of the next one's row. It also means that
        // run.desc, printed after the loop, holds only what the last supported property wrote.
        std::memset(run.value, 0, sizeof(run.value));
        std::memset(run.msg, 0, sizeof(run.msg));
        std::memset(run.desc, 0, sizeof(run.desc));
        KeyValue* attr = keyValues.get(position);
        if (!attr)
            break;
        run.attrIndex = position;
        const U16 tokenId = attr->getKey();
        DEBUG_LOG(4, "SwCtPrCp::process subtokenid=%d", tokenId);

        SwCtPrCpPropertyReport report = findSwCtPrCpPropertyReport(tokenId);
        if (!report) {
            // The first output call of the run prints the command's result at
            // once; what follows is still read but no longer printed.
            run.status = handleOuput(-1, "Un-supported command");
            unsupportedPrinted = true;
            continue;
        }
        run.status = report(*this, run, attr);
        // The report has already produced the output, so returning here avoids a second
        // handleOuput call; the remaining words are not looked at.
        if (run.ended) {
            DEBUG_LOG(3, "Exiting SwCtPrCp::process retCode=%d", run.endResult);
            return run.endResult;
        }
        if (failed(run.status) && firstFailure == 0)
            firstFailure = run.status;
    }

    // arrStat is replaced only when there are failure rows, so a row that a report put there
    // directly, such as the one of the write-back check, survives when errRows is empty.
    if (!run.errRows.Empty())
        arrStat = run.errRows;
    if (!run.rows.Empty())
        objObj["Controller Properties"] = run.rows;
    if (printlegends && isOEMzr)
        objObj["Legacy Message"] = json::String(TixGetLegends());
    handleOuput(run.partialErr ? 1 : 0, run.desc);

    // The result agrees with the block that was printed: the unsupported
    // word's, or a failure when a property failed, also before a success.
    int result = 0;
    // The unsupported word takes precedence: if one property fails with 5 and another word is
    // unknown, the result is -1, not 5. Without the unknown word it is 5, provided the report set
    // partialErr.
    if (unsupportedPrinted)
        result = -1;
    else if (run.partialErr)
        result = failureResult(firstFailure);
    DEBUG_LOG(3, "Exiting SwCtPrCp::process retCode=%d", result);
    return result;
}

// This and the following table methods add to objObj and return the status that showSummary
// judges. Owner::Summary tells the code shared with the full report which command is asking; the
// tables for missing drives, JBOD drives and enclosures take no owner.
int SwCtPrCp::getDGInfo(RaidManager* rm) {
    return summarytables::dgInfo(objObj, rm, summarytables::Owner::Summary);
}

int SwCtPrCp::getMissingDrvTable(RaidManager* rm) {
    return summarytables::missingDrvTable(objObj, rm);
}

int SwCtPrCp::getVDInfoTable(RaidManager* rm) {
    return summarytables::vdInfoTable(objObj, rm, summarytables::Owner::Summary);
}

// showSummary passes run.epd as isEPD, so it is true only without JBOD support and with option 5.
int SwCtPrCp::getEPDInfoTable(RaidManager* rm, bool isEPD) {
    return summarytables::epdInfoTable(objObj, rm, isEPD, summarytables::Owner::Summary);
}

int SwCtPrCp::getJbodPDInfoTable(RaidManager* rm) {
    return summarytables::jbodPdInfoTable(objObj, rm);
}

int SwCtPrCp::getPDInfoTable(RaidManager* rm) {
    return summarytables::pdInfoTable(objObj, rm, summarytables::Owner::Summary);
}

int SwCtPrCp::getEncInfoTable(CpController* cpControllerPtr) {
    return summarytables::encInfoTable(objObj, cpControllerPtr);
}

int SwCtPrCp::getBBUInfoTable(CpController* cpControllerPtr) {
    return summarytables::bbuInfoTable(objObj, cpControllerPtr, summarytables::Owner::Summary);
}

// Being static and using no object state, it can be handed to a list sort as a plain function
// pointer.
int SwCtPrCp::sortPhysicalDrives(PhysicalDevice** p1, PhysicalDevice** p2) {
    return summarytables::sortPhysicalDrives(p1, p2);
}
