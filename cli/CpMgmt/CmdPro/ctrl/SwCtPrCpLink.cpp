// /cx show linkconfig: how the controller's PCIe lanes towards the drives are
// grouped into links. The lanes form lane groups of eight; the report lists
// the link configurations in force, those pending for the next start and
// those no group uses, each with its lanes and widths.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCpReports.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPcieLinkConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

// Keeps this file in every link of the dispatch library: nothing else refers
// to it, its report only registers itself.
extern "C" {
extern const int tovraneCtrlLinkReport;
const int tovraneCtrlLinkReport = 1;
}

const std::string SwCtPrCp::strSupportLinkConfig[3] = {"Not Supported", "Homogeneous",
                                                        "Heterogeneous"};

namespace {

constexpr U8 kNoConnector = 0xFF;
constexpr size_t kLaneSlots = 24;
constexpr size_t kConnTextMax = 50;

// The lanes of entry `entry` placed from lane `laneOff`: "first-last:xW"
// per link, joined by ",".
std::string laneText(const KX_PCIE_LINK_CONFIG_INFO& entry, U32 laneOff) {
    std::string text;
    int start = static_cast<int>(laneOff) + entry.startLaneIdentifier;
    const U32 links = entry.linkCount < KX_PCIE_MAX_LINKS_PER_CONFIG
                          ? entry.linkCount
                          : KX_PCIE_MAX_LINKS_PER_CONFIG;
    for (U32 i = 0; i < links; ++i) {
        const int width = entry.linkWidths[i];
        char one[40];
        std::snprintf(one, sizeof(one), "%s%d-%d:x%d", text.empty() ? "" : ",", start,
                      start + width - 1, width);
        text += one;
        start += width;
    }
    return text;
}

// A lane the table does not list (past its count or its room) sits on no
// connector.
U8 connectorOf(const KX_PCIE_LANE_CONNECTIONS& lanes, U32 lane) {
    const U32 valid = lanes.count < kLaneSlots ? lanes.count : kLaneSlots;
    return lane < valid ? lanes.lane[lane].connectorIndex : kNoConnector;
}

std::string connectorName(Adapter* adp, U8 index) {
    std::string* name = nullptr;
    const int status = adp ? adp->getConnectorName(index, &name) : -1;
    std::unique_ptr<std::string> owned(name);
    if (status != 0 || !owned)
        return "-";
    return *owned;
}

int linkReport(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    bool pcie = false;
    const int status = run.adp ? run.adp->isPCIESupported(&pcie) : -1;
    DEBUG_LOG(4, "SwCtPrCp::process LINKCONFIG retCode=%d supportPCIe=%d", status, pcie ? 1 : 0);
    if (status != 0 || !pcie) {
        char* text = SwCtPrCpReportAccess::msgStr(cp);
        std::snprintf(text, SwCtPrCpReportAccess::msgStrSize(cp),
                      "%s does not support Lane Configuration",
                      Resource::getInstance()->STR_CTRL_OBJ);
        cp.handleOuput(-1, text);
        run.ended = true;
        run.endResult = -1;
        return -1;
    }
    // A failed read has printed its own failure; the command's result must
    // then agree with it.
    const int result = cp.processShowLinkInfo(run.cpController, run.rows, run.errRows);
    if (result != 0)
        run.partialErr = true;
    return result;
}

SwCtPrCpPropertyRegistration linkRegistration{TOKEN_LINK_INFO, linkReport};

}  // namespace

int SwCtPrCp::processShowLinkInfo(CpController* cpControllerPtr, json::Array& /*arrSuccess*/,
                                  json::Array& /*arrErr*/) {
    DEBUG_LOG(3, "Entering SwCtPrCp::processShowLinkInfo");
    Adapter* adp = nullptr;
    if (rmPtr_)
        rmPtr_->getAdapter(&adp);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;

    // The first read tells how many entries there are; the second reads them.
    KX_PCIE_LINK_CONFIG head;
    std::memset(&head, 0, sizeof(head));
    int status = -1;
    if (controller) {
        DcmdOxuDpParams req(KX_DCMD_PCIE_LINK_CONFIG_GET, 0, 0, 0, reinterpret_cast<U8*>(&head), 0,
                            0, 0, sizeof(head));
        status = controller->execute(&req);
    }
    if (status != 0) {
        DEBUG_LOG(4, "SwCtPrCp::processShowLinkInfo first read retCode=%d", status);
        handleOuput(-1, "Failed to retrieve link config information");
        return -1;
    }

    const U32 count = head.linkConfigCount;
    const U32 fullSize = kxPcieLinkConfigSize(count);
    std::vector<U8> full(fullSize, 0);
    DcmdOxuDpParams again(KX_DCMD_PCIE_LINK_CONFIG_GET, 0, 0, 0, full.data(), fullSize, 0, 0,
                          fullSize);
    status = controller->execute(&again);
    if (status != 0) {
        DEBUG_LOG(4, "SwCtPrCp::processShowLinkInfo second read retCode=%d", status);
        handleOuput(-1, "Failed to connect with Adatpter");
        return status;
    }
    std::vector<KX_PCIE_LINK_CONFIG_INFO> entries(count);
    if (count)
        std::memcpy(entries.data(), full.data() + kxPcieLinkConfigSize(0),
                    count * sizeof(KX_PCIE_LINK_CONFIG_INFO));

    KX_PCIE_LANE_CONNECTIONS lanes;
    std::memset(&lanes, 0, sizeof(lanes));
    status = adp ? adp->getAllLaneConnectionInfo(reinterpret_cast<U8*>(&lanes)) : -1;
    if (status != 0) {
        DEBUG_LOG(4, "SwCtPrCp::processShowLinkInfo lane table retCode=%d", status);
        handleOuput(-1, "Failed to connect with Adatpter");
        return status;
    }

    json::Array current;
    json::Array pending;
    json::Array available;
    // One mark per entry, however many the firmware lists.
    std::vector<bool> used(count, false);
    for (U32 csw = 0; csw < KX_PCIE_MAX_CSW; ++csw) {
        const U16 laneOff = static_cast<U16>(csw * KX_PCIE_LANES_PER_CSW);
        for (U32 j = 0; j < count; ++j) {
            DEBUG_LOG(4, "SwCtPrCp::processShowLinkInfo csw=%u linkConfigIndex=%d", csw,
                      entries[j].linkConfigIndex);
            json::Object linkObj;
            if (head.currentCSWConfig[csw] != KX_PCIE_NO_LINK_CONFIG &&
                head.currentCSWConfig[csw] == entries[j].linkConfigIndex) {
                generateLinkConfig(entries.data(), laneOff, &lanes, static_cast<U16>(j), &head,
                                   linkObj);
                current.Insert(linkObj);
                used[j] = true;
            } else if (head.pendingCSWConfig[csw] != KX_PCIE_NO_LINK_CONFIG &&
                       head.pendingCSWConfig[csw] == entries[j].linkConfigIndex) {
                generateLinkConfig(entries.data(), laneOff, &lanes, static_cast<U16>(j), &head,
                                   linkObj);
                pending.Insert(linkObj);
            }
        }
    }
    for (U32 j = 0; j < count; ++j) {
        if (used[j])
            continue;
        json::Object linkObj;
        linkObj["ConfigID"] = json::Number(entries[j].linkConfigIndex);
        linkObj["LinkConfig"] = json::String(laneText(entries[j], 0));
        available.Insert(linkObj);
    }

    if (!current.Empty())
        objObj["Current Config"] = current;
    const U32 support = head.supportLinkConfig;
    objObj["Link Configuration"] =
        json::String(support < 3 ? strSupportLinkConfig[support] : std::string("Unknown"));
    if (!pending.Empty())
        objObj["Pending Config"] = pending;
    if (!available.Empty())
        objObj["Available Config"] = available;
    DEBUG_LOG(3, "Exiting SwCtPrCp::processShowLinkInfo");
    return 0;
}

void SwCtPrCp::generateLinkConfig(KX_PCIE_LINK_CONFIG_INFO* linkCfgInfo, U16 lane_off,
                                  KX_PCIE_LANE_CONNECTIONS* mrAllLaneInfo, U16 link_indx,
                                  KX_PCIE_LINK_CONFIG* /*linkConfig*/, json::Object& linkObj) {
    DEBUG_LOG(3, "Entering SwCtPrCp::generateLinkConfig lane_off=%d link_indx=%d", lane_off,
              link_indx);
    Adapter* adp = nullptr;
    if (rmPtr_)
        rmPtr_->getAdapter(&adp);
    const KX_PCIE_LANE_CONNECTIONS& lanes = *mrAllLaneInfo;
    const U8 first = connectorOf(lanes, lane_off);
    U8 second = kNoConnector;
    const U32 valid = lanes.count < kLaneSlots ? lanes.count : kLaneSlots;
    for (U32 lane = lane_off + 1u; lane < valid; ++lane) {
        if (lanes.lane[lane].connectorIndex != first) {
            second = lanes.lane[lane].connectorIndex;
            break;
        }
    }
    std::string conn;
    if (first != kNoConnector)
        conn = connectorName(adp, first);
    if (second != kNoConnector) {
        if (!conn.empty())
            conn += ", ";
        conn += connectorName(adp, second);
    }
    if (conn.size() > kConnTextMax)
        conn.resize(kConnTextMax);

    const KX_PCIE_LINK_CONFIG_INFO& entry = linkCfgInfo[link_indx];
    linkObj["Conn"] = json::String(conn);
    linkObj["ConfigID"] = json::Number(entry.linkConfigIndex);
    linkObj["LinkConfig"] = json::String(laneText(entry, lane_off));
}
