// /cx set linkconfig [conname=cx,cy] configid=<val>: makes one of the PCIe
// link configurations the controller offers pending for its next start. On a
// controller whose lane groups are configured one by one, the named
// connectors choose the group; otherwise the request goes to every group.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPcieLinkConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Moves the controller to another of the PCIe link configurations it offers. The token handler
// starts one pass that checks lane support, reads the list of configurations, resolves the
// connector names and looks up the typed id, before the request that changes anything is sent. A
// refusal during those checks ends the whole command through endCommandAt. The outcome of the
// request itself becomes a row in the success or error array and leaves the attribute counter
// alone. Both halves share the connector pair and the error text, which live on the stack of
// setLinkConfig and are filled or read by processLinkConfig.
constexpr size_t kErrorStrSize = 50;
// Goes into the first mailbox byte when no single group was chosen. A real group number comes from
// dividing a lane number below 24, so it cannot collide with 255.
constexpr U8 kAllLaneGroups = 0xFF;
// Exclusive upper limit for a connector index: 0 to 7 pass, and the 255 that the lookup answers
// for no match fails the same test.
constexpr U8 kConnectorSlots = 8;
constexpr U32 kLaneSlots = 24;
// A connector index that no lane carries: no connector was named.
constexpr U16 kNoConnectorNamed = 0xFFFF;

// The target must hold at least kErrorStrSize bytes. Longer text is cut to 49 characters and the
// terminator, so the result is still a valid string.
void putError(char* errorStr, const char* text) {
    std::snprintf(errorStr, kErrorStrSize, "%s", text);
}

// A null adapter and a missing n-th value both give an empty string, so the caller needs no null
// checks of its own.
std::string nthValue(KeyValueAdapter* attrs, int key, int n) {
    KeyValue* kv = attrs ? attrs->get(key, n) : nullptr;
    return kv ? kv->getValue() : std::string();
}

}  // namespace

// The result says whether the token belongs here, not whether the change worked: a failed change
// also answers true and is reported through retCode, partialErr and the rows.
bool StCtPrCp::handlePcieLinkProps(U16 subTokenId) {
    if (subTokenId != TOKEN_LINK_INFO)
        return false;
    setLinkConfig();
    return true;
}

// Used for refusals that make the rest of the command pointless. The status is stored twice, as
// commandEndStatus_ and as retCode, and both must carry the same value.
void StCtPrCp::endCommandAt(int status, const std::string& text) {
    handleOuput(-1, text);
    commandEndStatus_ = status;
    commandEnded_ = true;
    // No later attribute runs, and the status the command returns stays this
    // failure's: the printed block already says Failure.
    counter = attr_count;
    retCode = status;
    partialErr = true;
    splFlagAlreadHandled = true;
}

void StCtPrCp::setLinkConfig() {
    DEBUG_LOG(3, "Entering StCtPrCp::setLinkConfig");
    const U8 configType = 1;
    U16 connIndxVal[2] = {kNoConnectorNamed, kNoConnectorNamed};
    std::string conn_name_tkn;
    char errVal[kErrorStrSize];
    std::memset(errVal, 0, sizeof(errVal));
    retCode = 0;
    bool supportPCIE = false;

    // A null adapter_ takes the same exit as a failed query. Past this check adapter_ is known to
    // be set, which the connector lookups further down rely on.
    retCode = adapter_ ? adapter_->isPCIESupported(&supportPCIE) : -1;
    if (retCode != 0 || !supportPCIE) {
        char text[100];
        std::snprintf(text, sizeof(text), "%s does not support Lane Configuration",
                      Resource::getInstance()->STR_CTRL_OBJ);
        endCommandAt(-1, text);
        return;
    }

    // The head tells how many configurations follow; the second read takes
    // exactly that many, so every entry searched lies inside the buffer.
    KX_PCIE_LINK_CONFIG linkConfig;
    std::memset(&linkConfig, 0, sizeof(linkConfig));
    DcmdOxuDpParams headReq(KX_DCMD_PCIE_LINK_CONFIG_GET, 0, 0, 0,
                            reinterpret_cast<U8*>(&linkConfig), 0, 0, 0, sizeof(linkConfig));
    int status = controller_ ? controller_->execute(&headReq) : -1;
    if (status != 0) {
        DEBUG_LOG(4, "StCtPrCp::setLinkConfig head read retCode=%d", status);
        endCommandAt(-1, "Failed to connect with Adapter");
        return;
    }
    const U32 count = linkConfig.linkConfigCount;
    const U32 listSize = kxPcieLinkConfigSize(count);
    // A byte vector is used because the entry count is known just at run time; it is zero-filled
    // and must outlive both the request and the search through its entries.
    std::vector<U8> linkConfigList(listSize, 0);
    DcmdOxuDpParams listReq(KX_DCMD_PCIE_LINK_CONFIG_GET, 0, 0, 0, linkConfigList.data(), listSize,
                            0, 0, listSize);
    // controller_ needs no second null check: without it the head read would have had status -1
    // and returned.
    status = controller_->execute(&listReq);
    if (status != 0) {
        DEBUG_LOG(4, "StCtPrCp::setLinkConfig list read retCode=%d", status);
        endCommandAt(status, "Failed to connect with Adapter");
        return;
    }

    const U8 support = static_cast<U8>(linkConfig.supportLinkConfig);
    // The support mode is judged after both reads, so a failed read is reported as a connection
    // failure and not as a missing feature.
    if (support == KX_PCIE_LINK_CONFIG_NOT_SUPPORTED) {
        endCommandAt(-1, "Link Configuration changes not supported");
        return;
    }
    if (support != KX_PCIE_LINK_CONFIG_HOMOGENEOUS &&
        support != KX_PCIE_LINK_CONFIG_HETEROGENEOUS) {
        endCommandAt(-1, "Unknown link configuration");
        return;
    }

    if (attrs_ && (*attrs_)(TOKEN_CONNECTOR_NAME)) {
        const std::string first = nthValue(attrs_, TOKEN_CONNECTOR_NAME, 0);
        const std::string second = nthValue(attrs_, TOKEN_CONNECTOR_NAME, 1);
        conn_name_tkn = first + "'" + second;
        // Names are resolved even on a homogeneous controller, where processLinkConfig then
        // ignores the indexes; a wrong name is therefore refused in both modes.
        const int a = adapter_->getConnectorIndexByName(first);
        const int b = adapter_->getConnectorIndexByName(second);
        DEBUG_LOG(4, "StCtPrCp::setLinkConfig connectors %s=%d %s=%d", first.c_str(), a,
                  second.c_str(), b);
        // The lookup answers a connector index, 255 for none, or the status
        // of a failed connector read: only an index names a connector.
        if (a < 0 || a >= kConnectorSlots || b < 0 || b >= kConnectorSlots) {
            endCommandAt(-1, "Unknown link configuration");
            return;
        }
        connIndxVal[0] = static_cast<U16>(a);
        connIndxVal[1] = static_cast<U16>(b);
    }

    // Without the attribute the search runs for id 0, which passes just when the controller lists
    // a configuration with that index.
    KeyValue* idAttr = attrs_ ? attrs_->get(TOKEN_LINK_CONFIG_ID, 0) : nullptr;
    // An id the list's 16-bit field cannot hold names no configuration; cut
    // down, it would name another.
    const U32 typedId = idAttr ? idAttr->getIntValue() : 0;
    const U16 configID = static_cast<U16>(typedId);
    bool found = false;
    // The size for zero entries is the size of the head alone, so adding it to the buffer start
    // lands on the first entry.
    const auto* entries = reinterpret_cast<const KX_PCIE_LINK_CONFIG_INFO*>(
        linkConfigList.data() + kxPcieLinkConfigSize(0));
    // The test on typedId keeps the loop from running for wide ids: 65537 would be cut to 1 and
    // could match entry 1, but here it leaves found false and is refused.
    for (U32 i = 0; i < count && !found && typedId <= 0xFFFF; ++i)
        found = entries[i].linkConfigIndex == configID;
    if (!found) {
        endCommandAt(-1, "Invalid config index");
        return;
    }

    // From here on a failure is reported as a row and no longer through endCommandAt. A plain 0
    // returns without adding a row here.
    retCode = processLinkConfig(cpController_, configType, configID, connIndxVal, support, errVal);
    splFlagAlreadHandled = true;
    if (retCode == 0) {
        DEBUG_LOG(3, "Exiting StCtPrCp::setLinkConfig");
        return;
    }
    json::Object row;
    // A nonzero status that still means success. The row is built with code 0, so it says Success
    // and shows errVal as its description, and retCode is cleared so the command does not fail for
    // it.
    if (retCode == OXU_STAT_OK_REBOOT_REQUIRED) {
        retCode = 0;
        formLinkOpStat(ctrlID, 0, configID, conn_name_tkn, errVal, row);
        arrSuccess.Insert(row);
        opStat = "System reboot required";
        // Earlier attributes' failures stay: a reboot note is no success
        // for them.
    } else {
        formLinkOpStat(ctrlID, retCode, configID, conn_name_tkn, errVal, row);
        arrErr.Insert(row);
        partialErr = true;
    }
    DEBUG_LOG(3, "Exiting StCtPrCp::setLinkConfig retCode=%d", retCode);
}

// Finds the lane group that the connectors belong to and sends the set request. Returns the
// controller's status unchanged, so the caller can tell a needed reboot from a failure.
// connectorId must point to two entries.
int StCtPrCp::processLinkConfig(CpController* cpControllerPtr, U8 /*configType*/, U16 configID,
                                U16* connectorId, U8 cfgSup, char* errorStr) {
    DEBUG_LOG(3, "Entering StCtPrCp::processLinkConfig");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* adp = nullptr;
    int status = rm ? rm->getAdapter(&adp) : -1;
    // A successful call that hands back no adapter is turned into a failure, since adp is used
    // without a check below.
    if (status == 0 && !adp)
        status = -1;
    if (status != 0) {
        putError(errorStr, "Failed to communicate with the controller");
        return status;
    }

    KX_PCIE_LANE_CONNECTIONS lanes;
    std::memset(&lanes, 0, sizeof(lanes));
    status = adp->getAllLaneConnectionInfo(reinterpret_cast<U8*>(&lanes));
    DEBUG_LOG(4, "StCtPrCp::processLinkConfig called getAllLaneConnectionInfo retcode=%d", status);
    if (status != 0) {
        putError(errorStr, "Failed to get Lane Information");
        return status;
    }

    U8 cswIndex = kAllLaneGroups;
    // A homogeneous controller skips the search and keeps the all-groups value. On a heterogeneous
    // one, unnamed connectors hold 0xFFFF, which no lane carries, so the value stays as well.
    if (cfgSup != KX_PCIE_LINK_CONFIG_HOMOGENEOUS) {
        // The count comes from the controller; a larger one is limited to 24 so that the loop does
        // not walk past the lane slots.
        const U32 valid = lanes.count < kLaneSlots ? lanes.count : kLaneSlots;
        bool set = false;
        for (U32 i = 0; i < valid; ++i) {
            const U16 conn = lanes.lane[i].connectorIndex;
            if (conn != connectorId[0] && conn != connectorId[1])
                continue;
            // Lanes are numbered through all groups, so the division gives the group: lanes 0 to
            // KX_PCIE_LANES_PER_CSW - 1 belong to group 0, the next run to group 1.
            const U8 csw = static_cast<U8>(i / KX_PCIE_LANES_PER_CSW);
            if (!set) {
                cswIndex = csw;
                set = true;
            } else if (csw != cswIndex) {
                // One request can address one group or all of them, so lanes of the named
                // connectors that fall into two groups are refused before anything is sent.
                putError(errorStr, "Invalid connector index specified");
                return -1;
            }
        }
    }

    DEBUG_LOG(4, "StCtPrCp::processLinkConfig CSW Index:%d, configID:%d", cswIndex, configID);
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = cswIndex;
    mbox.b[1] = static_cast<U8>(configID & 0xFF);
    DcmdOxuDpParams req(KX_DCMD_PCIE_LINK_CONFIG_SET, mbox, nullptr, 0, 0, 0);
    status = controller->execute(&req);
    if (status == OXU_STAT_OK_REBOOT_REQUIRED)
        putError(errorStr, getfwerrordescription(status).c_str());
    DEBUG_LOG(3, "Exiting StCtPrCp::processLinkConfig retCode=%d", status);
    return status;
}

// The message lands under a different key depending on the code: ErrMsg beside ErrCd for a
// failure, Description otherwise. ConnName is left out when no connector was typed.
void StCtPrCp::formLinkOpStat(U8 adpDisplayId, int retCode, int linkCfgId, std::string connName,
                              std::string msg, json::Object& objResp) {
    // The row is emptied first, so a reused object does not carry an ErrMsg over into a success
    // row.
    objResp.Clear();
    objResp["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    objResp["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    if (!connName.empty())
        objResp["ConnName"] = json::String(connName);
    objResp["LinkCfgId"] = json::Number(static_cast<long>(linkCfgId));
    if (retCode != 0) {
        objResp["ErrMsg"] = json::String(msg);
        objResp["ErrCd"] = json::Number(static_cast<long>(retCode));
    } else {
        objResp["Description"] = json::String(msg.empty() ? "-" : msg);
    }
}
