// The phy reports of an HBA: the common start of every /cx/px command (its
// refusals, SAS IO unit page 0 and the phy count of manufacturing page 5),
// the phy table, the error counters and the event logs.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/CpMgmt/CmdPro/port/ITCtPhyCp.h"
#include "cli/CpMgmt/CmdPro/port/ITCtPhyCpPages.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/Logger/DebugFileLogger.h"

using namespace itphy;

const CONST_TO_STRING sCorvinaStringsEventTypes[] = {
#define PHY_EVENT_NAME(code, text) {code, text},
#define LINK_EVENT_NAME(code, text)
#include "cli/CpMgmt/CmdPro/port/ITPhyEventNames.def"
#undef PHY_EVENT_NAME
#undef LINK_EVENT_NAME
    {0, nullptr},
};

const CONST_TO_STRING sPciLinkEventCode[] = {
#define PHY_EVENT_NAME(code, text)
#define LINK_EVENT_NAME(code, text) {code, text},
#include "cli/CpMgmt/CmdPro/port/ITPhyEventNames.def"
#undef PHY_EVENT_NAME
#undef LINK_EVENT_NAME
    {0, nullptr},
};

namespace {

// The marker value of /cx/pall in the phy attribute.
constexpr long long kAllPhys = TOKEN_OBJ_ALL;

// DeviceInfo bits of SAS device page 0, in the row's column order from
// "SMPT" to "SATAE".
constexpr U32 kDeviceInfoColumns[] = {0x00000100, 0x00000010, 0x00000200, 0x00000020,
                                      0x00000400, 0x00000040, 0x00004000, 0x00002000,
                                      0x00000800, 0x00000008, 0x00000080};
constexpr U32 kDeviceInfoVendor = 0x00001000;
constexpr U32 kDeviceTypeMask = 0x00000007;
constexpr U8 kAccessStatusMask = 0x07;

std::string hex16(U64 value) {
    char text[20];
    std::snprintf(text, sizeof(text), "%.16llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

// --- The processor ---

ITCtPhyCp::ITCtPhyCp(unsigned short) {}

ITCtPhyCp* ITCtPhyCp::create(unsigned short ctrlType) {
    return createItProcessor<ITCtPhyCp>(ctrlType);
}

ArrayList<unsigned short>* ITCtPhyCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

long long ITCtPhyCp::namedPhy(int n) const {
    return command_ ? command_->number(TOKEN_OBJ_PHY, -1, n) : -1;
}

std::string ITCtPhyCp::phyPath(long long phy) const {
    return "/c" + std::to_string(displayId_) + "/p" + std::to_string(phy);
}

int ITCtPhyCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    phyNo = 0;
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    command_ = &command;
    displayId_ = command.displayId;
    const int status = run(cpControllerPtr, command);
    command_ = nullptr;
    itCommonExit(kFrameClass, status);
    return status;
}

int ITCtPhyCp::run(CpController* cpControllerPtr, const ItCommand& command) {
    Selection sel;
    sel.all = command.number(TOKEN_OBJ_PHY) == kAllPhys;
    sel.named = command.options.count(TOKEN_OBJ_PHY);

    if (command.has(TOKEN_ALL))
        return handleOuput(-1, "Un-supported command");
    if (command.libKind == kIr3ControllerKind &&
        (command.has(TOKEN_STATE) || command.has(TOKEN_RESET) || command.has(TOKEN_HARD)))
        return handleOuput(-1, "Un-supported Command");
    if (command.has(TOKEN_PHY_LINK_SPEED) && !command.has(TOKEN_COMPARE))
        return handleOuput(-1, "Un-supported command");

    DEBUG_LOG(INFO, "ITCtPhyCp::process - Getting SASIOUnitPage0 ...");
    MPI2_CONFIG_PAGE_SASIOUNIT_0* rawUnit = nullptr;
    const int unitStatus = GetSasIoUnitPage0(cpControllerPtr, &rawUnit);
    std::unique_ptr<MPI2_CONFIG_PAGE_SASIOUNIT_0, FreeC> unit(rawUnit);
    DEBUG_LOG(INFO, "ITCtPhyCp::process - Getting SASIOUnitPage0 retCode:%d", unitStatus);
    if (unitStatus != 0 || !unit)
        return handleOuput(unitStatus != 0 ? unitStatus : -1,
                           "Unable to retrieve SASIOUnitPage0 information");

    MPI2_CONFIG_PAGE_MAN_5 man5;
    std::memset(&man5, 0, sizeof(man5));
    const int man5Status = GetManufacturingPage5(command.libKind, command.ctrlId, &man5);
    if (man5Status != 0)
        return handleOuput(man5Status, "Unable to retrieve man page information");
    sel.phyCount = man5.NumPhys;
    sel.unit = unit.get();
    sel.unitEntries = sasUnit0Entries(*unit);
    DEBUG_LOG(INFO, "ITCtPhyCp::process - Total phys:%d", static_cast<int>(sel.phyCount));

    // Every operation writes its failure text here.
    char message[kMessageBytes];
    std::memset(message, 0, sizeof(message));

    if (command.has(TOKEN_PHY_ERROR_COUNTERS))
        return showErrorCounters(cpControllerPtr, sel);
    if (command.has(TOKEN_PHY_EVENTS))
        return showEvents(cpControllerPtr, sel);
    if (command.has(TOKEN_STATE))
        return setState(cpControllerPtr, sel, message);
    if (command.has(TOKEN_RESET) || command.has(TOKEN_HARD) || command.has(TOKEN_ERRORLOG))
        return resetPhys(cpControllerPtr, sel, message);

    int status = 0;
    if (command.has(TOKEN_PHY_SHOW)) {
        status = showPhyTable(cpControllerPtr, sel);
    } else if (command.has(TOKEN_COMPARE)) {
        bool ended = false;
        status = compareLinkSpeed(sel, ended);
        if (ended)
            return status;
    }

    // The phy table and the comparison share this key.
    if (!arrSuccess.Empty()) {
        objObj["Test Link State"] = arrSuccess;
        if (command.has(TOKEN_PHY_SHOW))
            objObj["Legacy Message"] = json::String(getPhylegend());
    }
    return handleOuput(status, "");
}

// --- The phy table ---

int ITCtPhyCp::showPhyTable(CpController* cpControllerPtr, const Selection& sel) {
    int status = 0;
    const unsigned int rows = sel.all ? sel.phyCount : static_cast<unsigned int>(sel.named);
    for (unsigned int i = 0; i < rows; ++i) {
        const long long phy = sel.all ? static_cast<long long>(i) : namedPhy(static_cast<int>(i));
        const std::string path = phyPath(phy);
        if (phy < 0 || phy >= static_cast<long long>(sel.phyCount)) {
            buildPhyInvalidStatus(path, "Invalid phy", -1);
            status = -1;
            continue;
        }
        // A phy that SAS IO unit page 0 holds no entry for has no link rate
        // or state to show.
        if (static_cast<unsigned int>(phy) >= sel.unitEntries ||
            !phyRow(cpControllerPtr, sel, static_cast<unsigned int>(phy))) {
            buildPhyInvalidStatus(path, "Failed to get Phy information", -1);
            status = -1;
        }
    }
    return status;
}

bool ITCtPhyCp::phyRow(CpController* cpControllerPtr, const Selection& sel, unsigned int phy) {
    Page phyPage, ownDevice, attached;
    const bool phyRead =
        phyPage.read(cpControllerPtr, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 0, phy,
                     offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, AttachedPhyIdentifier) + 1) == 0;
    const bool ownRead =
        ownDevice.read(cpControllerPtr, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0,
                       kSasDeviceByHandle | (phy + 1),
                       offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, SASAddress) + sizeof(U64)) == 0;
    U16 attachedHandle = 0;
    bool attachedRead = false;
    if (phyRead) {
        attachedHandle = phyPage.field<U16>(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, AttachedDevHandle));
        attachedRead =
            attached.read(cpControllerPtr, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0,
                          kSasDeviceByHandle | attachedHandle,
                          offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, PhysicalPort) + 1) == 0;
    }
    if (!phyRead && !ownRead)
        return false;

    const MPI2_SAS_IO_UNIT0_PHY_DATA& entry = sel.unit->PhyData[phy];
    std::string texts[kPhyRowTexts];
    for (std::string& t : texts)
        t = "-";
    texts[0] = GetSASPhyLinkSpeed(static_cast<U8>(entry.NegotiatedLinkRate >> 4));
    if (ownRead)
        texts[1] = hex16(ownDevice.field<U64>(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, SASAddress)));
    texts[2] = (entry.PhyFlags & kPhyFlagDisabled) ? "N" : "Y";
    if (phyRead && attachedHandle != 0 && attachedRead) {
        char text[16];
        const U8 attachedPhy =
            phyPage.field<U8>(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, AttachedPhyIdentifier));
        std::snprintf(text, sizeof(text), sel.all ? "%d" : "%2d", attachedPhy);
        texts[3] = text;
        std::snprintf(text, sizeof(text), "%04x", attachedHandle);
        texts[4] = text;
        texts[5] = hex16(attached.field<U64>(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, SASAddress)));
        texts[6] =
            std::to_string(attached.field<U8>(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, PhysicalPort)));
        const U32 info = attached.field<U32>(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, DeviceInfo));
        texts[7] = (info & kDeviceInfoVendor) ? "Orvanta" : "-";
        for (size_t b = 0; b < sizeof(kDeviceInfoColumns) / sizeof(kDeviceInfoColumns[0]); ++b)
            texts[8 + b] = (info & kDeviceInfoColumns[b]) ? "1" : "0";
        texts[19] = std::to_string(info & kDeviceTypeMask);
        const U8 access = attached.field<U8>(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, AccessStatus));
        texts[20] = (access & kAccessStatusMask) ? "Y" : "N";
    }
    formShowInfoOpStat(0, phy, texts);
    arrSuccess.Insert(objResp);
    return true;
}

// --- Error counters ---

int ITCtPhyCp::showErrorCounters(CpController* cpControllerPtr, const Selection& sel) {
    DEBUG_LOG(INFO, "ITCtPhyCp::process - Request for PHY error counters");
    int status = 0;
    if (sel.all) {
        for (unsigned int phy = 0; phy < sel.phyCount; ++phy)
            if (GetPhyLinkErrorStat(cpControllerPtr, phy) != 0)
                status = -1;
        printPcieErrorCounters(cpControllerPtr);
    } else {
        for (int i = 0; i < sel.named; ++i) {
            const long long phy = namedPhy(i);
            if (phy >= 0 && phy < static_cast<long long>(sel.phyCount)) {
                if (GetPhyLinkErrorStat(cpControllerPtr, static_cast<unsigned int>(phy)) != 0)
                    status = -1;
                continue;
            }
            status = -1;
            formShowPhyLinkErrStatFail(static_cast<unsigned int>(phy), invalidPhyText(phy), -1);
            arrErr.Insert(objErr);
        }
    }
    if (!arrErr.Empty())
        arrStat = arrErr;
    if (!arrSuccess.Empty()) {
        objObj["Phy Info"] = arrSuccess;
        if (!arrPcieErr.Empty())
            objObj["Link Info"] = arrPcieErr;
        objObj["Legacy Message"] = json::String(getPhyLegends());
    }
    return handleOuput(status, "Show Phy Error Counters");
}

int ITCtPhyCp::GetPhyLinkErrorStat(CpController* cpControllerPtr, unsigned int phyNum) {
    const std::string message = "error reading phy error counters";
    const U32 counterBytes = sizeof(MPI2_CONFIG_PAGE_SAS_PHY_1);
    Record header(KX_SAS_CONFIG_PAGE_HEAD + counterBytes);
    if (!header.made())
        return -1;
    header.name(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, 1, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 1,
                phyNum);
    int status = sendPageRequest(cpControllerPtr, header.data(), header.size());
    if (status != 0) {
        DEBUG_LOG(EVERYTHING, "ITCtPhyCp::GetPhyLinkErrorStat - Error reading phy error counters");
        formShowPhyLinkErrStatFail(phyNum, message, status);
        arrErr.Insert(objErr);
        return status;
    }
    const U32 words = header.head().extPageLength & 0xFF;
    Record read(KX_SAS_CONFIG_PAGE_HEAD + KX_MPI2_PAGE_WORD * words);
    if (!read.made())
        return -1;
    read.name(KX_MPI2_CONFIG_ACTION_READ_CURRENT, 1, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 1,
              phyNum);
    read.head().pageLength = static_cast<U8>(words);
    status = sendPageRequest(cpControllerPtr, read.data(), read.size());
    if (status != 0) {
        DEBUG_LOG(EVERYTHING, "ITCtPhyCp::GetPhyLinkErrorStat - Error reading phy error counters");
        formShowPhyLinkErrStatFail(phyNum, message, status);
        arrErr.Insert(objErr);
        return status;
    }
    if (KX_MPI2_PAGE_WORD * words < counterBytes)
        return -1;
    MPI2_CONFIG_PAGE_SAS_PHY_1 page;
    std::memcpy(&page, read.page(), sizeof(page));
    formShowPhyLinkErrStat(0, phyNum, page.InvalidDwordCount, page.RunningDisparityErrorCount,
                           page.LossDwordSynchCount, page.PhyResetProblemCount);
    arrSuccess.Insert(objResp);
    return 0;
}

int ITCtPhyCp::printPcieErrorCounters(CpController* cpControllerPtr) {
    for (unsigned int link = 0; link < kPcieLinkProbes; ++link) {
        Page page;
        if (page.read(cpControllerPtr, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_LINK, 1,
                      kPcieLinkAddress | link, sizeof(MPI26_CONFIG_PAGE_PCIELINK_1) - 2) != 0)
            continue;
        formShowPcieLinkErrStat(
            link, page.field<U32>(offsetof(MPI26_CONFIG_PAGE_PCIELINK_1, CorrectableErrorCount)),
            page.field<U16>(offsetof(MPI26_CONFIG_PAGE_PCIELINK_1, NonFatalErrorCount)),
            page.field<U16>(offsetof(MPI26_CONFIG_PAGE_PCIELINK_1, FatalErrorCount)));
        arrPcieErr.Insert(objResp);
    }
    return 0;
}

// --- Event logs ---

int ITCtPhyCp::showEvents(CpController* cpControllerPtr, const Selection& sel) {
    DEBUG_LOG(INFO, "ITCtPhyCp::process - Request for PHY events");
    int status = 0;
    unsigned int lastLink = kNoLinkYet;
    const unsigned int rows = sel.all ? sel.phyCount : static_cast<unsigned int>(sel.named);
    for (unsigned int i = 0; i < rows; ++i) {
        const long long phy = sel.all ? static_cast<long long>(i) : namedPhy(static_cast<int>(i));
        if (phy < 0 || phy >= static_cast<long long>(sel.phyCount)) {
            status = -1;
            formShowPhyLinkErrStatFail(static_cast<unsigned int>(phy), invalidPhyText(phy), -1);
            arrErr.Insert(objErr);
            continue;
        }
        const unsigned int n = static_cast<unsigned int>(phy);
        if (GetPhyLinkEventStat(cpControllerPtr, n) != 0)
            status = -1;
        Page lanes;
        if (lanes.read(cpControllerPtr, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT, 0, 0,
                       offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, NumPhys) + 1) != 0)
            continue;
        const U32 held = entriesIn(lanes.size(), lanes.field<U8>(offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, NumPhys)),
                                   offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, PhyData),
                                   sizeof(MPI26_PCIE_IO_UNIT0_PHY_DATA));
        if (n >= held)
            continue;
        const U32 entry = offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, PhyData) +
                          n * sizeof(MPI26_PCIE_IO_UNIT0_PHY_DATA);
        // A lane whose link number is not valid is on no PCIe link: there is
        // no link log to read for it (a SAS phy's lane, say).
        if (lanes.field<U8>(entry + offsetof(MPI26_PCIE_IO_UNIT0_PHY_DATA, PhyFlags)) &
            kLaneLinkNotValid)
            continue;
        const unsigned int link =
            lanes.field<U8>(entry + offsetof(MPI26_PCIE_IO_UNIT0_PHY_DATA, Link));
        if (link == lastLink)
            continue;
        lastLink = link;
        if (GetPCIELinkEventStat(cpControllerPtr, link) != 0)
            status = -1;
    }
    if (!arrErr.Empty())
        arrStat = arrErr;
    if (!arrSasEvt.Empty())
        objObj["SAS Link Event Info"] = arrSasEvt;
    if (!arrPcieEvt.Empty())
        objObj["PCIE Link Event Info"] = arrPcieEvt;
    return handleOuput(status, "Show Phy Events");
}

int ITCtPhyCp::GetPhyLinkEventStat(CpController* cpControllerPtr, unsigned int phyNum) {
    Page page;
    const int read = page.read(cpControllerPtr, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 2, phyNum,
                               offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, NumPhyEvents) + 1);
    if (read != 0)
        return read;
    // Only the events the page as read holds are walked.
    const U32 events = entriesIn(page.size(),
                                 page.field<U8>(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, NumPhyEvents)),
                                 offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, PhyEvent),
                                 sizeof(MPI2_SASPHY2_PHY_EVENT));
    // A slot of code 0 is unused, as the PCIe link events have it too: it
    // shows no row and fails nothing. A log with no slot in use is not
    // configured.
    U32 shown = 0;
    for (U32 i = 0; i < events; ++i) {
        const U32 at = offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, PhyEvent) +
                       i * sizeof(MPI2_SASPHY2_PHY_EVENT);
        const U8 code = page.field<U8>(at + offsetof(MPI2_SASPHY2_PHY_EVENT, PhyEventCode));
        if (code == 0)
            continue;
        char info[16];
        std::snprintf(info, sizeof(info), "0x%08x",
                      page.field<U32>(at + offsetof(MPI2_SASPHY2_PHY_EVENT, PhyEventInfo)));
        formShowPhyLinkEventStat(phyNum,
                                 cmniGetConstString(sCorvinaStringsEventTypes, code, "Event"),
                                 info);
        arrSasEvt.Insert(objResp);
        ++shown;
    }
    if (shown == 0) {
        formShowPhyLinkEventStatFail(phyNum, "SAS Phy Events are not configured", -1);
        arrErr.Insert(objErr);
        return -1;
    }
    return 0;
}

int ITCtPhyCp::GetPCIELinkEventStat(CpController* cpControllerPtr, unsigned int linkNum) {
    Page page;
    const int read =
        page.read(cpControllerPtr, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_LINK, 2,
                  kPcieLinkAddress | linkNum, offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, NumLinkEvents) + 1);
    if (read != 0)
        return read;
    const U32 events = entriesIn(
        page.size(), page.field<U8>(offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, NumLinkEvents)),
        offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, LinkEvent), sizeof(MPI26_PCIELINK2_LINK_EVENT));
    if (events == 0) {
        formShowPCIELinkEventStatFail(linkNum, "PCIe Link Events are not configured", -1);
        arrErr.Insert(objErr);
        return -1;
    }
    for (U32 i = 0; i < events; ++i) {
        const U8 code = page.field<U8>(offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, LinkEvent) +
                                       i * sizeof(MPI26_PCIELINK2_LINK_EVENT) +
                                       offsetof(MPI26_PCIELINK2_LINK_EVENT, LinkEventCode));
        if (code == 0)
            continue;
        char info[16];
        std::snprintf(info, sizeof(info), "0x%08x", static_cast<unsigned int>(code));
        formShowPCIELinkEventStat(linkNum, cmniGetConstString(sPciLinkEventCode, code, "Event"),
                                  info);
        arrPcieEvt.Insert(objResp);
    }
    return 0;
}

// --- Texts ---

const char* ITCtPhyCp::GetSASPhyLinkSpeed(U8 linkSpeed) {
    DEBUG_LOG(INFO, "Entering ITCtPhyCp::GetSASPhyLinkSpeed linkSpeed=%d", linkSpeed);
    switch (linkSpeed) {
        case 0:
            return "Unknown";
        case 1:
            return "Phy disabled";
        case 2:
            return "Link Down";
        case 8:
            return "1.5 Gbps";
        case 9:
            return "3.0 Gbps";
        case 10:
            return "6.0 Gbps";
        case 11:
            return "12.0 Gbps";
        default:
            return "N/A";
    }
}

std::string ITCtPhyCp::cmniGetConstString(const CONST_TO_STRING* table, U32 code,
                                          const char* defaultWord) {
    for (const CONST_TO_STRING* e = table; e && e->Msg; ++e)
        if (e->Type == code)
            return e->Msg;
    char text[64];
    std::snprintf(text, sizeof(text), "%s #%02x", defaultWord ? defaultWord : "", code);
    return text;
}

std::string ITCtPhyCp::getPhyLegends() {
    return "PhyNo-Phy Number |InvalDwdCnt-Invalid Dword count | RungDispartyErrCnt-Running "
           "Disparity error count\nLosOfDwrdSynCnt-Loss of Dword synchronization count | "
           "PhyResetPrbCnt-Phy reset problem count\n";
}

std::string getPhylegend() {
    return "PhyNo-Phy Number|HBASASADDR-HBA SAS ADDRESS|Enbl-Enable|APhy-Attached Phy "
           "Identifier\nAhDH-Attached Device Handle|AhDevAddr-Attached Enclosure Device "
           "Address\nSMPT-SMP Target|SMPI-SMP Initiator|STPT-STP Target|STPI-STP "
           "Initiator|SSPT-SSP Target\nSSPI-SSP Initiator|SEPDI-SEP Device|ATAPT-ATAP "
           "Target|DIRAD-Device Info Direct Attached\nDTYPE-Device Type|ABS-Access Status "
           "Device Blocked|SATAH-SATA Host|SATAE-SATA Device\n";
}

// --- Row builders ---

void ITCtPhyCp::formShowInfoOpStat(int, unsigned int phyNum, const std::string texts[21]) {
    static const char* const kKeys[kPhyRowTexts] = {
        "SASLinkSpeed", "HBASASADDR", "Enbl",  "APhy",  "AhDH",  "AhDevAddr", "Port",
        "Vendor",       "SMPT",       "SMPI",  "STPT",  "STPI",  "SSPT",      "SSPI",
        "SEPDI",        "ATAPT",      "DIRAD", "SATAH", "SATAE", "DTYPE",     "ABS"};
    objResp.Clear();
    objResp["PhyNo"] = json::Number(static_cast<long>(phyNum));
    for (size_t i = 0; i < kPhyRowTexts; ++i)
        objResp[kKeys[i]] = json::String(texts[i]);
}

void ITCtPhyCp::formShowPhyLinkErrStat(int, unsigned int phyNum, U32 invalidDword, U32 disparity,
                                       U32 lossSync, U32 resetProblem) {
    objResp.Clear();
    objResp["PhyNo"] = json::Number(static_cast<long>(phyNum));
    objResp["InvldDwrdCount"] = json::Number(static_cast<long>(invalidDword));
    objResp["RungDispartyErrCnt"] = json::Number(static_cast<long>(disparity));
    objResp["LosOfDwrdSynCnt"] = json::Number(static_cast<long>(lossSync));
    objResp["PhyResetPrbCnt"] = json::Number(static_cast<long>(resetProblem));
}

void ITCtPhyCp::formShowPcieLinkErrStat(unsigned int linkNum, U32 correctable, U32 nonFatal,
                                        U32 fatal) {
    objResp.Clear();
    objResp["LinkNo"] = json::Number(static_cast<long>(linkNum));
    objResp["Correctable Error Count"] = json::Number(static_cast<long>(correctable));
    objResp["Non Fatal Error Count"] = json::Number(static_cast<long>(nonFatal));
    objResp["Fatal Error Count"] = json::Number(static_cast<long>(fatal));
}

void ITCtPhyCp::formShowPhyLinkEventStat(unsigned int phyNum, const std::string& name,
                                         const std::string& info) {
    objResp.Clear();
    objResp["Phy No"] = json::Number(static_cast<long>(phyNum));
    objResp["Event Data"] = json::String(name);
    objResp["Event Info"] = json::String(info);
}

void ITCtPhyCp::formShowPCIELinkEventStat(unsigned int linkNum, const std::string& name,
                                          const std::string& info) {
    objResp.Clear();
    objResp["Link No"] = json::Number(static_cast<long>(linkNum));
    objResp["Event Data"] = json::String(name);
    objResp["Event Info"] = json::String(info);
}

void ITCtPhyCp::formShowPhyLinkErrStatFail(unsigned int phyNum, const std::string& message,
                                           int status) {
    objErr["PhyNo"] = json::Number(static_cast<long>(static_cast<int>(phyNum)));
    objErr["Status"] = json::String(status != 0 ? "Failure" : "Success");
    objErr["ErrCd"] = json::Number(static_cast<long>(status));
    objErr["ErrMsg"] = json::String(message);
}

void ITCtPhyCp::formShowPhyLinkEventStatFail(unsigned int phyNum, const std::string& message,
                                             int status) {
    formShowPhyLinkErrStatFail(phyNum, message, status);
}

void ITCtPhyCp::formShowPCIELinkEventStatFail(unsigned int linkNum, const std::string& message,
                                              int status) {
    objErr["Link No"] = json::Number(static_cast<long>(linkNum));
    objErr["Status"] = json::String(status != 0 ? "Failure" : "Success");
    objErr["ErrCd"] = json::Number(static_cast<long>(status));
    objErr["ErrMsg"] = json::String(message);
}

void ITCtPhyCp::buildPhyInvalidStatus(const std::string& path, const std::string& message,
                                      int status) {
    json::Object row;
    row["Phy"] = json::String(path);
    if (status != 0) {
        row["Status"] = json::String("Failure");
        row["ErrCd"] = json::Number(static_cast<long>(status));
        row["ErrMsg"] = json::String(message);
    } else {
        row["Status"] = json::String("Success");
        row["ErrCd"] = json::Number(0L);
        row["ErrMsg"] = json::String("-");
    }
    arrStat.Insert(row);
}
