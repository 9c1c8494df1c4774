// High availability: the cluster state the controller information carries,
// the HA-mode commands and the High Availability section of the controller
// report.
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"

using adapterreport::number;
using adapterreport::text;
using adapterreport::yesNoText;

namespace {

// Below this many nodes the controller is no cluster member, and the node
// byte only tells whether clustering is permitted.
constexpr U8 kClusterNodes = 2;

}  // namespace

int AdapterDataOxu::getMaxHANodes(U8* maxHANodes) {
    return infoAnswer("getMaxHANodes", maxHANodes,
                      [](const KX_CTRL_INFO& i) { return i.maxHANodes; });
}

int AdapterDataOxu::getPeerIsPresent(U32* peerIsPresent) {
    return infoAnswer("getPeerIsPresent", peerIsPresent,
                      [](const KX_CTRL_INFO& i) { return i.cluster.peerIsPresent; });
}

int AdapterDataOxu::getPeerIsIncompatible(U32* peerIsIncompatible) {
    return infoAnswer("getPeerIsIncompatible", peerIsIncompatible,
                      [](const KX_CTRL_INFO& i) { return i.cluster.peerIsIncompatible; });
}

int AdapterDataOxu::isHwIncompatible(U32* hwIncompatible) {
    return infoAnswer("isHwIncompatible", hwIncompatible,
                      [](const KX_CTRL_INFO& i) { return i.cluster.hwIncompatible; });
}

int AdapterDataOxu::isFwVersionMismatch(U32* fwVersionMismatch) {
    return infoAnswer("isFwVersionMismatch", fwVersionMismatch,
                      [](const KX_CTRL_INFO& i) { return i.cluster.fwVersionMismatch; });
}

int AdapterDataOxu::isCtrlPropIncompatible(U32* ctrlPropIncompatible) {
    return infoAnswer("isCtrlPropIncompatible", ctrlPropIncompatible,
                      [](const KX_CTRL_INFO& i) { return i.cluster.ctrlPropIncompatible; });
}

int AdapterDataOxu::isExclusiveLDNotSupported(U32* exclLDNotSupported) {
    return infoAnswer("isExclusiveLDNotSupported", exclLDNotSupported,
                      [](const KX_CTRL_INFO& i) { return i.cluster.exclusiveLDNotSupported; });
}

int AdapterDataOxu::isSecurityKeyMismatch(U32* securityKeyMismatch) {
    return infoAnswer("isSecurityKeyMismatch", securityKeyMismatch,
                      [](const KX_CTRL_INFO& i) { return i.cluster.securityKeyMismatch; });
}

int AdapterDataOxu::getControllerHA(U8* val) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getControllerHA");
    U8 mode = 0;
    const int status = sendDcmd(KX_DCMD_CTRL_CONTROL_HA_MODE_GET, mailbox(), &mode, 1, 1);
    if (val)
        *val = mode;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getControllerHA retCode = %d", status);
    return status;
}

int AdapterDataOxu::setControllerHA(U8 val) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setControllerHA");
    const int status = sendDcmd(KX_DCMD_CTRL_CONTROL_HA_MODE_SET, mailbox(val), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setControllerHA retCode = %d", status);
    return status;
}

int AdapterDataOxu::getShowClusterInfo(json::Object& objResp) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowClusterInfo");
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    if (info.maxHANodes < kClusterNodes) {
        objResp["Topology Type"] = text("None");
        objResp["Cluster Permitted"] = yesNoText(info.clusterPermitted != 0);
        objResp["Cluster Active"] = yesNoText(info.clusterActive != 0);
    } else {
        objResp["Topology Type"] = text("Server Storage Cluster");
        // Every byte counts, 0xFF included: two domains must never read alike.
        std::string domain;
        status = getDomainId(domain);
        if (status != 0)
            return status;
        objResp["Domain Id"] = text(domain);
        const auto& cluster = info.cluster;
        const char* peer = !cluster.peerIsPresent       ? "Inactive"
                           : cluster.peerIsIncompatible ? "Incompatible"
                                                        : "Active";
        objResp["Peer Controller Status"] = text(peer);
        objResp["Maximum Controller Nodes"] = number(info.maxHANodes);
        const struct {
            unsigned set;
            const char* details;
        } reasons[] = {
            {cluster.hwIncompatible, "Hardware Incompatible"},
            {cluster.fwVersionMismatch, "FW Level Mismatch"},
            {cluster.ctrlPropIncompatible, "Controller Property Mismatch"},
            {cluster.passive, "Cluster is Passive"},
            {cluster.securityKeyMismatch, "Security key mismatch between controllers"},
        };
        json::Array details;
        for (const auto& reason : reasons) {
            if (!reason.set)
                continue;
            json::Object entry;
            entry["Details"] = text(reason.details);
            details.Insert(entry);
        }
        if (details.Empty())
            objResp["Incompatible Details"] = text("None");
        else
            objResp["Incompatible Details"] = details;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowClusterInfo retcode = %d", 0);
    return 0;
}
