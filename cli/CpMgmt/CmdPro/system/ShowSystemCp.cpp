/*
 * Answers the system show command: process() has the controllers listed, picks one report by the
 * attributes given and returns the run's status. The summary combines host facts with one row per
 * controller, in a RAID table or an HBA table, and keeps a failed controller as a row of its own.
 * Failures are gathered beside the output: noteFailure keeps the first code, failureTexts_ the
 * wording, and blockStatus_ the code of the status block built last. settleStatus therefore has to
 * run after the last row and before printing, so that a later success cannot hide an earlier
 * failure.
 */
#include "cli/CpMgmt/CmdPro/system/ShowSystemCp.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/CpMgmt/CpCtMgmt/CpControllerMgmt.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThErrStr/ThError.h"
#include "cli/ThUtil/ThStatusHead.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPrProperties.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "libmods/System/System.h"

namespace {

constexpr U8 kRaidWrapper = 7;
// The product name is cut to this length before its blanks are dropped, so the printed model can
// be shorter.
constexpr size_t kModelChars = 89;

// getCtrlLegends takes its line count from this table and uses it for the OEM table too. Both have
// seven entries; a line added to or removed from one needs the same in the other, or the loop
// reads past the shorter table.
const char* const kCtrlLegend[] = {
    "Ctl=Controller Index|DGs=Drive groups|VDs=Virtual drives|Fld=Failed",
    "PDs=Physical drives|DNOpt=Array NotOptimal|VNOpt=VD NotOptimal|Opt=Optimal",
    "Msng=Missing|Dgd=Degraded|NdAtn=Need Attention|Unkwn=Unknown",
    "sPR=Scheduled Patrol Read|GF=Glowfade|EHS=Emergency Spare Drive",
    "Y=Yes|N=No|BBU=Battery backup unit/HM",
    "Hlth=Health|Safe=Safe-mode boot|CertProv-Certificate Provision mode",
    "Chrg=Charging | MsngCbl=Cable Failure",
};

const char* const kCtrlLegendOem[] = {
    "Ctl=Adapter Index|DGs=Arrays|VDs=Virtual drives/Logical drives|Fld=Failed",
    "PDs=Physical drives|DNOpt=Array NotOptimal|VNOpt=LD NotOptimal|Opt=Optimal",
    "Msng=Missing|Dgd=Degraded|NdAtn=Need Attention|Chrg=Charging|MsngCbl=Missing Cable",
    "Unkwn=Unknown|sPR=Scheduled Patrol Read|GF=Glowfade|EHS=Emergency Spare Drive",
    "Y=Yes|N=No|BBU=Energy Pack",
    "Hlth=Health|Safe=Safe-mode boot|CertProv-Certificate Provision mode",
    "Chrg=Charging | MsngCbl=Cable Failure",
};

// A text field of a library record: up to its first NUL, at most its size.
std::string fieldText(const char* field, size_t size) {
    // A field that fills its whole size carries no NUL, so the length is bounded before the string
    // is built.
    return std::string(field, strnlen(field, size));
}

// The version of the HBA (IT) access library; -1 without the library.
int itLibraryVersion(std::string& text) {
    CorbelixItDp* provider = CorbelixItDp::getInstance(ControllerId::LIB_KIND_IT);
    if (!provider)
        return -1;
    QJ_LIB_VER_EXT_T version;
    // The record goes out zeroed, so a part the library leaves alone adds nothing to the text.
    std::memset(&version, 0, sizeof(version));
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_VER_EXT, 0, &version, sizeof(version));
    const int status = static_cast<int>(provider->processLibCommand(&param));
    if (status == 0) {
        // The seven parts are joined with nothing between them, each cut at four characters: "07"
        // followed by "00" reads "0700". The text is assigned only on success, so on failure the
        // caller's string stays as it was.
        text = fieldText(version.major, 4) + fieldText(version.program, 4) +
               fieldText(version.minor, 4) + fieldText(version.product, 4) +
               fieldText(version.oem, 4) + fieldText(version.patch, 4) +
               fieldText(version.debug, 4);
    }
    DEBUG_LOG(EVERYTHING, "ShowSystemCp::GetBasicSystemInfo IT library version %s status 0x%X",
              text.c_str(), static_cast<unsigned>(status));
    return status;
}

// The version of the integrated-RAID (IR3) access library; -1 without it.
int ir3LibraryVersion(std::string& text) {
    CorbelixItDp* provider = CorbelixItDp::getInstance(ControllerId::LIB_KIND_IR3);
    if (!provider)
        return -1;
    QJ_LIB_VER_T version;
    std::memset(&version, 0, sizeof(version));
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_VER, 0, &version, sizeof(version));
    const int status = static_cast<int>(provider->processLibCommand(&param));
    if (status != 0) {
        // Kept out of standard output: the result object is the only thing
        // printed inside the envelope.
        DEBUG_LOG(WARNING, "LibraryVersion: ProcessLibCommandCall failed; rval = 0x%X",
                  static_cast<unsigned>(status));
        return status;
    }
    // Unlike the IT version, this one gets a dot between its parts: major "17" and minor "5" give
    // "17.5".
    text = fieldText(version.major, sizeof(version.major)) + "." +
           fieldText(version.minor, sizeof(version.minor));
    DEBUG_LOG(EVERYTHING, "ShowSystemCp::GetBasicSystemInfo IR3 library version %s", text.c_str());
    return 0;
}

// A wrapper without a controller or an id gets a kind that isHbaLibraryKind does not accept, so
// only its wrapper type can still earn it a row.
U8 libraryKindOf(CpController* wrapper) {
    Controller* controller = wrapper ? wrapper->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    return id ? id->getControllerType() : ControllerId::LIB_KIND_CORBELIX;
}

bool isHbaLibraryKind(U8 kind) {
    return kind == ControllerId::LIB_KIND_IT || kind == ControllerId::LIB_KIND_IR3;
}

// RAID controllers are told by the wrapper's type and HBAs by their library kind; these are
// separate tests, and the callers make this one first.
bool isRaidWrapper(CpController* wrapper) {
    return wrapper && wrapper->getCpControllerType() == kRaidWrapper;
}

U8 displayIdOf(CpController* wrapper) {
    Controller* controller = wrapper ? wrapper->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    return id ? id->getDisplayId() : ControllerId::DISPLAY_ID_NONE;
}

// Null for a state not listed here; fillRaidRow then leaves the BBU column out of the row instead
// of printing a made-up text.
const char* batteryStateText(int state) {
    switch (state) {
        case 1:
            return "Opt";
        case 0:
            return "Msng";
        case 2:
            return "Fld";
        case 3:
        case 5:
        case 6:
        case 7:
            return "Dgd";
        case 4:
            return "NdAtn";
        case 255:
            return "Unkwn";
        default:
            return nullptr;
    }
}

// Several bits can be set at once and the order of the tests decides which one shows: a pack that
// is charging and also flagged for replacement reads "Chrg", and a cable failure shows only when
// none of the earlier bits is set.
const char* bbuStatusText(const KX_BBU_STATUS& pack) {
    const auto& bits = pack.fwStatus.bits;
    if (bits.packMissing)
        return "Msng";
    if (bits.chargeActive)
        return "Chrg";
    if (bits.i2cErrorsDetected || bits.replacePack)
        return "Fld";
    if (bits.batteryCableFailure)
        return "MsngCbl";
    return "Opt";
}

// The drive classes power saving applies to: 1 unconfigured drives, 2 hot
// spares, 3 virtual drives.
const char* powerSavingClasses(bool unconfigured, bool spares, bool volumes) {
    // The wider combinations are tested first, since a single-class test placed earlier would hide
    // them. With unconfigured drives and virtual drives but no spares, the first two tests fail
    // and the third gives "1&3".
    if (unconfigured && spares && volumes)
        return "All";
    if (unconfigured && spares)
        return "1&2";
    if (unconfigured && volumes)
        return "1&3";
    if (spares && volumes)
        return "2&3";
    if (unconfigured)
        return "1";
    if (spares)
        return "2";
    if (volumes)
        return "3";
    return "-";
}

// Any code not listed, 0 included, reads "Opt"; a code that should stand out needs its own case
// here.
const char* healthText(U8 health) {
    switch (health) {
        case 2:
            return "Safe";
        case 1:
            return "NdAtn";
        case 15:
            return "Fld";
        case 3:
            return "CertProv";
        default:
            return "Opt";
    }
}

// The RAID row, as far as it gets: 0, -1 without a manager, a disk-group list
// or an adapter, else the first failing read's status.
int fillRaidRow(CpController* cpControllerPtr, json::Object& row) {
    // The row is filled as the reads succeed, so on a failure it holds only the first columns.
    // GetBasicCtrlInfo drops such a row, and addControllerRows puts a failed row in its place.
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return -1;
    DgList* dgList = nullptr;
    Adapter* adp = nullptr;
    // A null adapter is refused here, but a null group list passes and is counted further down as
    // no groups.
    if (rm->getDgList(&dgList) != 0 || rm->getAdapter(&adp) != 0 || !adp)
        return -1;
    row["Ctl"] = json::Number(displayIdOf(cpControllerPtr));

    std::string name;
    int status = adp->getProductName(name);
    if (status != 0)
        return status;
    std::string model;
    // Blanks are removed everywhere, not only at the ends: "AB 12 C" becomes "AB12C".
    for (char c : name.substr(0, kModelChars)) {
        if (c != ' ')
            model += c;
    }
    row["Model"] = json::String(model);
    U8 ports = 0;
    status = adp->getPortCount(&ports);
    if (status != 0)
        return status;
    row["Ports"] = json::Number(ports);
    U16 pds = 0;
    status = rm->getPdCount(&pds);
    if (status != 0)
        return status;

    U8 notOptimal = 0;
    U8 epdGroups = 0;
    const U16 groups = dgList ? dgList->getCount() : 0;
    for (U16 i = 0; i < groups; ++i) {
        DiskGroup* dg = dgList->get(i);
        // The flag starts true, so a group counts as not optimal only when the call clears it.
        bool optimal = true;
        dg->isDskGrpOptimal(&optimal);
        if (!optimal)
            ++notOptimal;
        ArrayList<Array*>* arrays = nullptr;
        status = dg->getArrayList(&arrays);
        DEBUG_LOG(EVERYTHING, "getArrayList returns %d", status);
        if (status != 0)
            return status;
        ArrayList<VirtualDisk*>* vds = nullptr;
        // Only the first volume of the group's first array is looked at to tell an EPD group. The
        // order of the tests matters: the lists are touched only after they are known to exist and
        // to hold an entry.
        if (arrays && arrays->getCount() > 0 && arrays->get(0)->getVdList(&vds) == 0 && vds &&
            vds->getCount() > 0 && vds->get(0)->isVolumeEPD())
            ++epdGroups;
    }
    row["PDs"] = json::Number(pds);
    // EPD groups are hidden from the group count and, one volume for each, from the volume count:
    // three groups, one of them EPD, with five volumes give DGs 2 and VDs 4. DNOpt is not reduced,
    // so an EPD group that is not optimal still counts there.
    row["DGs"] = json::Number(static_cast<long>(groups) - epdGroups);
    row["DNOpt"] = json::Number(notOptimal);
    U16 vdCount = 0;
    status = adp->getVdCount(&vdCount);
    if (status != 0)
        return status;
    row["VDs"] = json::Number(static_cast<long>(vdCount) - epdGroups);
    U16 vdNotOptimal = 0;
    status = rm->getNonOptVdCount(&vdNotOptimal);
    if (status != 0)
        return status;
    row["VNOpt"] = json::Number(vdNotOptimal);

    int state = 1;
    status = adp->getBatteryState(&state);
    if (status != 0)
        return status;
    // No pack is an answer (the firmware says no hardware is present); any
    // other failed read fails the row rather than show "N/A".
    bool present = false;
    status = adp->isBBUPresent(&present);
    if (status != 0 && status != OXU_STAT_NO_HW_PRESENT)
        return status;
    if (!present) {
        row["BBU"] = json::String("N/A");
    } else if (!isOEMzr) {
        status = adp->getBatteryState(&state);
        if (status != 0)
            return status;
        // A state without a text leaves the key unset rather than failing the row.
        if (const char* text = batteryStateText(state))
            row["BBU"] = json::String(text);
    } else {
        KX_BBU_STATUS pack;
        // A failed read shows "Msng" here and does not end the row, unlike the other branch. The
        // record is looked at only after a read that returned 0, so it needs no clearing first.
        row["BBU"] = json::String(adp->getBbuStatus(&pack) != 0 ? "Msng" : bbuStatusText(pack));
    }

    // Every mode other than disabled shows as "On".
    row["sPR"] = json::String(adp->getPrMode() == PR_OPMODE_DISABLED ? "Off" : "On");

    U32 unconfiguredSpinDown = 0, spareSpinDownDisabled = 0;
    U8 volumePowerSaving = 0;
    status = adp->getEnableSpinDnUnconfState(&unconfiguredSpinDown);
    // The three reads are chained: each runs only if the one before returned 0, and the single
    // check after them returns the first failure.
    if (status == 0)
        status = adp->getDisableSpinDnHSState(&spareSpinDownDisabled);
    if (status == 0)
        status = adp->isPsSupportedOnVDs(&volumePowerSaving);
    if (status != 0)
        return status;
    // The spare setting is stored the other way round, as spin-down disabled, so 0 means that
    // spares do take part. Values 1, 0 and 0 for unconfigured drives, spares and volumes give
    // "1&2".
    row["GF"] = json::String(powerSavingClasses(
        unconfiguredSpinDown != 0, spareSpinDownDisabled == 0, volumePowerSaving != 0));

    bool emergencySpares = false;
    status = adp->isSupportEmergencySpares(&emergencySpares);
    if (status != 0)
        return status;
    row["EHS"] = json::String(emergencySpares ? "Y" : "N");
    row["Hlth"] = json::String(healthText(rm->getControllerStatus()));
    return 0;
}

}  // namespace

ShowSystemCp::ShowSystemCp() = default;

// The processor owns both the list and the wrappers in it, so each wrapper is deleted before the
// list that holds the pointers.
ShowSystemCp::~ShowSystemCp() {
    if (cpControllerListPtr) {
        for (U16 i = 0; i < cpControllerListPtr->getCount(); ++i)
            delete cpControllerListPtr->get(i);
        delete cpControllerListPtr;
        cpControllerListPtr = nullptr;
    }
}

// The supported types are put in a static list on the first call and kept for the life of the
// process. Only type 0 is in it; another type gets null. The caller owns the new processor.
ShowSystemCp* ShowSystemCp::create(U16 ctlType) {
    static ArrayList<U16>* supported = nullptr;
    if (!supported) {
        supported = new ArrayList<U16>(4);
        supported->add(0);
    }
    for (U16 i = 0; i < supported->getCount(); ++i) {
        if (supported->get(i) == ctlType)
            return new ShowSystemCp();
    }
    return nullptr;
}

// A new list is made on each call and no pointer to it is kept here, so it is the caller's to
// free.
ArrayList<unsigned short>* ShowSystemCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SYSTEM_SHOW);
    return ids;
}

// Only the first nonzero status is kept; zero is ignored, so calls can pass their result on
// without testing it. The order of the calls thus decides which failure the run reports.
void ShowSystemCp::noteFailure(int status) {
    if (firstFailure_ == 0)
        firstFailure_ = status;
}

// The code of the printed block wins, so the returned status agrees with what the user sees; the
// first failure counts only while the block reports success.
int ShowSystemCp::runStatus() const {
    return blockStatus_ != 0 ? blockStatus_ : firstFailure_;
}

// Each call replaces the block's code, also with 0, so the last call decides. This is why a
// success built after a failure has to be followed by settleStatus.
void ShowSystemCp::buildStatus(int code, const std::string& text, json::Object& status) {
    json::Object none;
    ThError::getInstance()->buildStatusJson(code, text, none, status);
    blockStatus_ = code;
}

// Acts only when the block says success although a failure was noted. The caller's text is
// preferred; an empty one is replaced by the gathered failure texts.
void ShowSystemCp::settleStatus(const std::string& text, json::Object& status) {
    if (blockStatus_ == 0 && firstFailure_ != 0)
        buildStatus(firstFailure_, text.empty() ? failuresText() : text, status);
}

int ShowSystemCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::process");
    // This processor prints its own result object.
    errorHandled = true;
    // An object of another class, or one without attributes, gives an empty attribute list, which
    // ends in the summary branch below.
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    CpCtrlMgmtPtr = CpControllerMgmt::getInstance();
    // The wrappers take copies of their own; the clone itself is ours.
    std::unique_ptr<ParsedObject> clone(parsedObjectPtr ? parsedObjectPtr->clone() : nullptr);
    // The list and its wrappers stay with this object until the destructor frees them; the reports
    // read the same list later.
    cpControllerListPtr = CpCtrlMgmtPtr->getAllCpControllers(clone.get());

    DEBUG_LOG(EVERYTHING, "the property ctrlBusy is set to %d ", ctrlBusy ? 1 : 0);
    // Tested after the controllers are listed but before any report is built, so a busy controller
    // gives 250 without output from this method.
    if (ctrlBusy) {
        DEBUG_LOG(INFO, "Exiting ShowSystemCp::process retCode=250");
        return 250;
    }
    const U8 count = static_cast<U8>(cpControllerListPtr ? cpControllerListPtr->getCount() : 0);
    // A RAID library that did not start leaves its controllers out of every
    // count and row below, nor are the controllers after a list that could
    // not be had counted: the list's failure is what the report says.
    const U32 listFailure = ControllerMgmt::getListFailure();
    if (listFailure != 0)
        failureTexts_.push_back(UnreadableCpController::failureText(
            UnreadableCpController::Unread::List, static_cast<int>(listFailure)));
    // Noted before the list failure and before any controller's row, so a library that failed to
    // start outranks both as the first failure.
    noteFailure(static_cast<int>(CorbelixOxuDp::getInstance()->getLibInitStatus()));
    noteFailure(static_cast<int>(listFailure));

    int status = 0;
    // When several attributes are given, the first match wins: count, then all, then file path.
    // The firmware image branch returns its own status; the others take theirs from the noted
    // failures and the status block.
    if (attrs.count(TOKEN_CTRL_CNT) > 0) {
        PrintCtrlCount(count);
        status = runStatus();
    } else if (attrs.count(TOKEN_ALL) > 0) {
        ShwSystemOverview(cpControllerPtr, count);
        status = runStatus();
    } else if (attrs.count(TOKEN_FILEPATH) > 0) {
        status = ShowFirmwareImage(cpControllerPtr, parsedObjectPtr);
    } else {
        ShowSystemSummary(count);
        status = runStatus();
    }
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::process retCode=%d", status);
    return status;
}

void ShowSystemCp::getHeadline(json::Object& headline) {
    addStatusHead(headline);
}

// The host status is noted and also returned: noting it makes it count for the run, while the
// summary needs the value to choose its text and its early exit.
int ShowSystemCp::beginReport(U8 count, json::Object& status, json::Object& basic) {
    getHeadline(status);
    const int basicStatus = GetBasicSystemInfo(count, basic);
    noteFailure(basicStatus);
    return basicStatus;
}

std::string ShowSystemCp::getCtrlLegends() {
    const char* const* lines = isOEMzr ? kCtrlLegendOem : kCtrlLegend;
    std::string text;
    for (size_t i = 0; i < sizeof(kCtrlLegend) / sizeof(kCtrlLegend[0]); ++i) {
        // The break goes between lines only, so the legend does not end in an empty one.
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

// The status returned covers only the host name and the operating system. After a failed host name
// the system version is not asked for, but the count and the library versions are still filled in.
int ShowSystemCp::GetBasicSystemInfo(U8 count, json::Object& info) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::GetBasicSystemInfo");
    info["Number of Controllers"] = json::Number(count);
    System* platform = System::getInstance();
    char hostName[256] = {};
    int status = platform->getHostName(hostName);
    if (status == 0) {
        info["Host Name"] = json::String(hostName);
        char osText[256] = {};
        status = platform->getOSVersion(osText);
        if (status == 0)
            info["Operating System "] = json::String(osText);
    }
    std::string version;
    // A host without one of the HBA libraries is normal: its version line is left out and the
    // returned status does not change.
    if (itLibraryVersion(version) == 0)
        info["Corbelix IT Version"] = json::String(version);
    version.clear();
    if (ir3LibraryVersion(version) == 0)
        info["Corbelix IR3 Version"] = json::String(version);
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::GetBasicSystemInfo retCode=%d", status);
    return status;
}

// Adds a row only when the read succeeded and filled something in. On failure the array is
// unchanged, so the caller can add a failed row in the same place. A controller that is neither
// RAID nor HBA returns 0 and adds nothing.
int ShowSystemCp::GetBasicCtrlInfo(int kind, CpController* cpControllerPtr, json::Array& rows) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::GetBasicCtrlInfo kind=%d", kind);
    json::Object row;
    int status = 0;
    if (isRaidWrapper(cpControllerPtr))
        status = GetCtrlInfo(cpControllerPtr, row);
    else if (isHbaLibraryKind(static_cast<U8>(kind)))
        status = GetITCtrlInfo(kind, cpControllerPtr, row);
    if (status == 0 && !row.Empty())
        rows.Insert(row);
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::GetBasicCtrlInfo retCode=%d", status);
    return status;
}

int ShowSystemCp::GetCtrlInfo(CpController* cpControllerPtr, json::Object& row) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::GetCtrlInfo");
    const int status = fillRaidRow(cpControllerPtr, row);
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::GetCtrlInfo retCode=%d", status);
    return status;
}

// The record is cleared before the library is looked up, so a caller that gets -1 for a missing
// library holds zeros.
int ShowSystemCp::getITPciInfo(int kind, U32 ctrlId, _KX_DRV_PCI_INFORMATION* info) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::getITPciInfo");
    if (!info)
        return -1;
    std::memset(info, 0, sizeof(*info));
    CorbelixItDp* provider = CorbelixItDp::getInstance(static_cast<U32>(kind));
    if (!provider)
        return -1;
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, ctrlId, info, sizeof(*info));
    const int status = static_cast<int>(provider->processLibCommand(&param));
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::getITPciInfo retCode=%d", status);
    return status;
}

int ShowSystemCp::GetITCtrlInfo(int kind, CpController* cpControllerPtr, json::Object& row) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::GetITCtrlInfo kind=%d", kind);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    auto* id = controller ? dynamic_cast<QjItCtrlId*>(controller->getControllerId()) : nullptr;
    const U32 index = id ? id->getCtrlId() : 0;

    // Rows of an HBA never fail: what cannot be read stays zero.
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    getQjCtrlInfo(kind, index, &info, true);
    // This page is read only for its phy count, which hbaChipName takes along with the device id
    // to name the chip.
    MPI2_CONFIG_PAGE_MAN_5 page5;
    std::memset(&page5, 0, sizeof(page5));
    GetManufacturingPage5(kind, index, &page5);

    row["Ctl"] = json::Number(displayIdOf(cpControllerPtr));
    row["Model"] = json::String(fieldText(info.productName, sizeof(info.productName)));
    char chip[64];
    // The chip text starts with a blank and the adapter type below puts another before it, so a
    // chip "X" of revision "C0" prints as two blanks and "X(C0)".
    std::snprintf(chip, sizeof(chip), " %s", hbaChipName(info.pci.devId, page5.NumPhys));
    char revision[3];
    // The revision bytes need not end in a NUL, so they are bounded to two before formatting; the
    // buffer holds those two and the terminator.
    std::snprintf(revision, sizeof(revision), "%.2s",
                  fieldText(reinterpret_cast<const char*>(info.pci.chipRevision), 2).c_str());
    char adapterType[80];
    std::snprintf(adapterType, sizeof(adapterType), " %s(%.3s)", chip, revision);
    row["AdapterType"] = json::String(adapterType);
    row["VendId"] = json::Number(info.pci.vendorId, json::Number::HexDump);
    row["DevId"] = json::Number(info.pci.devId, json::Number::HexDump);
    row["SubVendId"] = json::Number(info.pci.subVendorId, json::Number::HexDump);
    row["SubDevId"] = json::Number(info.pci.subDevId, json::Number::HexDump);

    KX_DRV_PCI_INFORMATION pci;
    if (getITPciInfo(kind, index, &pci) != 0) {
        DEBUG_LOG(EVERYTHING,
                  "Entering ShowSystemCp::getITPciInfo Error executing command _GET_PCI_INFO.");
        // A failed call may have written part of the record, so it is cleared again and the
        // address prints as 00:00:00:00.
        std::memset(&pci, 0, sizeof(pci));
    }
    char address[48];
    // Domain, bus, device and function, each in hex with at least two digits: domain 0, bus 59,
    // device 0, function 0 print as 00:3b:00:00.
    std::snprintf(address, sizeof(address), "%02x:%02x:%02x:%02x", pci.domainID, pci.busNumber,
                  pci.deviceNumber, pci.functionNumber);
    row["PCI Address"] = json::String(address);
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::GetITCtrlInfo retCode=0");
    return 0;
}

void ShowSystemCp::PrintCtrlCount(U8 count) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::PrintCtrlCount count=%d", count);
    json::Object status;
    getHeadline(status);
    // Success is built first and then replaced if a failure was noted earlier, such as a list that
    // could not be had; the count is printed either way.
    buildStatus(0, "", status);
    settleStatus("", status);
    json::Object response;
    response["Controller Count"] = json::Number(count);
    buildnPrintObj(status, response);
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::PrintCtrlCount");
}

void ShowSystemCp::ShowSystemSummary(U8 count) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::ShowSystemSummary count=%d", count);
    json::Object status;
    json::Object basic;
    const int basicStatus = beginReport(count, status, basic);
    std::string text;
    if (basicStatus != 0)
        text = failureText(basicStatus, "Failed to get Information from Host");
    // With the host read and no controllers, the host facts alone are the whole report. If the
    // host read failed, the path below is taken even with no controllers, so that the status block
    // carries that failure.
    if (basicStatus == 0 && count == 0) {
        buildStatus(0, "", status);
        settleStatus("", status);
        buildnPrintObj(status, basic);
        DEBUG_LOG(INFO, "Exiting ShowSystemCp::ShowSystemSummary");
        return;
    }

    objObj += basic;
    json::Array raidRows;
    json::Array hbaRows;
    const RowWalk walk = addControllerRows(text, status, raidRows, hbaRows);
    // The legend explains the RAID columns only, so it is left out when there are just HBA rows; a
    // failed RAID row is enough to bring it in.
    if (!raidRows.Empty())
        objObj["Legacy Message"] = json::String(getCtrlLegends());
    // No controller was handled, so no row has set the status block and the host's status fills
    // it.
    if (!walk.handled)
        buildStatus(basicStatus, text, status);
    settleStatus(text, status);
    buildnPrintObj(status, objObj);
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::ShowSystemSummary");
}

// Walks the controllers in list order and adds a good or a failed row for each one it handles, so
// a failure never ends the walk. `text` is the host's failure text or empty; when set, it takes
// precedence over the row failures in the status block.
ShowSystemCp::RowWalk ShowSystemCp::addControllerRows(const std::string& text, json::Object& status,
                                                      json::Array& raidRows, json::Array& hbaRows) {
    RowWalk walk;
    const U16 count = cpControllerListPtr ? cpControllerListPtr->getCount() : 0;
    for (U16 i = 0; i < count; ++i) {
        CpController* wrapper = cpControllerListPtr->get(i);
        // A controller that could not be detected is counted and listed in
        // its place with its failure, which the description names.
        if (auto* standIn = dynamic_cast<UnreadableCpController*>(wrapper)) {
            const int failed = standIn->getReadStatus();
            failureTexts_.push_back("Controller " + std::to_string(standIn->getDisplayId()) + ": " +
                                    UnreadableCpController::failureText(standIn->getUnread(), failed));
            noteFailure(failed);
            const bool raid = !isHbaLibraryKind(standIn->getLibKind());
            addFailedRow(standIn->getDisplayId(), failed, raid, raidRows, hbaRows);
            walk.handled = true;
            walk.raidPresent = walk.raidPresent || raid;
            if (raid)
                objObj["System Overview"] = raidRows;
            else
                objObj["IT System Overview"] = hbaRows;
            continue;
        }
        const U8 kind = libraryKindOf(wrapper);
        const bool raid = isRaidWrapper(wrapper);
        // Neither RAID nor HBA: no row, and `handled` stays as it was, so a list of only such
        // controllers still gets its block from the caller.
        if (!raid && !isHbaLibraryKind(kind))
            continue;
        walk.handled = true;
        walk.raidPresent = walk.raidPresent || raid;
        walk.lastRow = GetBasicCtrlInfo(kind, wrapper, raid ? raidRows : hbaRows);
        noteFailure(walk.lastRow);
        if (walk.lastRow != 0) {
            // A row that could not be read stays in its place, named.
            const U8 number = static_cast<U8>(displayIdOf(wrapper));
            std::string failed = "Failed to get the controller's summary";
            // -1 is the tool's own code and has no firmware meaning, so only other codes are
            // spelled out. Status 12 on controller 2 gives "Controller 2: Failed to get the
            // controller's summary (status 0xC)", then the description if there is one, then a
            // full stop.
            if (walk.lastRow != -1) {
                char code[32];
                std::snprintf(code, sizeof code, " (status 0x%X)", static_cast<unsigned>(walk.lastRow));
                failed += code;
                std::string meaning = getfwerrordescription(walk.lastRow);
                // Trailing blanks are cut so that the full stop follows the last word, and a
                // description of blanks alone is dropped.
                while (!meaning.empty() && meaning.back() == ' ')
                    meaning.pop_back();
                if (!meaning.empty())
                    failed += ": " + meaning;
            }
            failureTexts_.push_back("Controller " + std::to_string(number) + ": " + failed + ".");
            addFailedRow(number, walk.lastRow, raid, raidRows, hbaRows);
        }
        // Rebuilt for each controller, so the last one decides the code. If the second of three
        // fails with 5, the code goes 0, 5, 0 and settleStatus brings back the 5. If the third
        // then fails with 7, the block stays at 7 and runStatus returns 7, though 5 came first.
        buildStatus(walk.lastRow, walk.lastRow != 0 && text.empty() ? failuresText() : text, status);
        // Assigned again after each row, so the table in the report includes the row just added.
        if (raid)
            objObj["System Overview"] = raidRows;
        else
            objObj["IT System Overview"] = hbaRows;
    }
    return walk;
}

// The texts keep the order in which they were noted, a list failure before those of the
// controllers, with one blank between them.
std::string ShowSystemCp::failuresText() const {
    std::string text;
    for (const std::string& failure : failureTexts_)
        text += (text.empty() ? "" : " ") + failure;
    return text;
}

// A failed row has the same keys as a good one, so the table keeps its columns. A column added in
// fillRaidRow or GetITCtrlInfo has to be added to the matching list here as well.
void ShowSystemCp::addFailedRow(U8 number, int status, bool raid, json::Array& raidRows, json::Array& hbaRows) {
    static const char* const kRaidColumns[] = {"Ports", "PDs", "DGs", "DNOpt", "VDs", "VNOpt",
                                               "BBU",   "sPR", "GF",  "EHS"};
    static const char* const kHbaColumns[] = {"AdapterType", "VendId", "DevId", "SubVendId", "SubDevId",
                                              "PCI Address"};
    char model[40];
    // Neither -1 nor 0 is a code worth showing, so the model reads just "Failed"; status 8 reads
    // "Failed (status 0x8)". Eight hex digits make 26 characters, which fit the buffer.
    if (status == -1 || status == 0)
        std::snprintf(model, sizeof model, "Failed");
    else
        std::snprintf(model, sizeof model, "Failed (status 0x%X)", static_cast<unsigned>(status));
    json::Object row;
    row["Ctl"] = json::Number(number);
    row["Model"] = json::String(model);
    if (raid) {
        for (const char* column : kRaidColumns)
            row[column] = json::String("-");
        row["Hlth"] = json::String("Fld");
        raidRows.Insert(row);
    } else {
        for (const char* column : kHbaColumns)
            row[column] = json::String("-");
        hbaRows.Insert(row);
    }
}

// The fallback is used only when the status has no description, so the summary's host failure
// always has some wording.
std::string ShowSystemCp::failureText(int status, const char* fallback) {
    std::string text = getfwerrordescription(status);
    return text.empty() ? std::string(fallback) : text;
}
