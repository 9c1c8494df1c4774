// How the controller reaches its drives: connectors, SAS PHYs and their link
// speeds, PCIe lanes, multiplexer modes and the controller's own SAS address.
#include <cstring>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/SMPOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

namespace {

constexpr U8 kConnectorSlots = 8;
constexpr int kPhySlots = 24;
constexpr U8 kLaneSlots = 24;
constexpr U8 kMuxSlots = 4;
constexpr U8 kNoConnector = 0xFF;

// A connector name is read up to its first NUL, never past its 16 bytes.
std::string connectorName(const KX_SAS_CONNECTOR_INFO& c) {
    return std::string(c.name, strnlen(c.name, sizeof(c.name)));
}

// SMP REPORT GENERAL, and where its answer gives the expander's PHY count.
constexpr U8 kSmpRequestFrame = 0x40;
constexpr U8 kSmpReportGeneral = 0x00;
constexpr U32 kSmpRequestLength = 4;
constexpr U32 kSmpResponseLength = 1032;
constexpr size_t kReportGeneralNumberOfPhys = 9;
constexpr U8 kSmpBothWays = 3;

}  // namespace

int AdapterDataOxu::moreThan8Phys(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::moreThan8Phys");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    if (value)
        *value = kxCtrlInfoPtr_->adapterOperations.supportMoreThan8Phys != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::moreThan8Phys retCode = %d", status);
    return 0;
}

int AdapterDataOxu::moreThan16Phys(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::moreThan16Phys");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    if (value)
        *value = kxCtrlInfoPtr_->adapterOperations3.supportMoreThan16Phys != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::moreThan16Phys retCode = %d", status);
    return 0;
}

int AdapterDataOxu::isSetLinkSpeedSupported(U8* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isSetLinkSpeedSupported");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    if (value)
        *value = kxCtrlInfoPtr_->adapterOperations2.supportSetLinkSpeed ? 1 : 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isSetLinkSpeedSupported retCode = %d", status);
    return 0;
}

bool AdapterDataOxu::isPhyStateControlSupported() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isPhyStateControlSupported");
    if (getCtlrInfo() != 0)
        return false;
    const bool supported =
        kxCtrlInfoPtr_->adapterOperationExt.adapterOperations6.supportPhyStateControl != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isPhyStateControlSupported retCode = %d", supported);
    return supported;
}

U8 AdapterDataOxu::doesControllerSupportPortNumInSmp() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::doesControllerSupportPortNumInSmp");
    const int status = getCtlrInfo();
    if (status != 0) {
        // The answer is one byte: a failed read must not come out as 0 (no)
        // or 1 (yes), as a status whose low byte is 0 or 1 would.
        const U8 low = static_cast<U8>(status);
        return low > 1 ? low : 0xFF;
    }
    const U8 supported =
        kxCtrlInfoPtr_->adapterOperationExt.adapterOperations6.supportOxuSmpPortNum ? 1 : 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::doesControllerSupportPortNumInSmp retCode = %d",
              supported);
    return supported;
}

int AdapterDataOxu::getConnectorCount(U8* countPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getConnectorCount");
    const int status = getConnectors();
    if (status != 0)
        return status;
    if (countPtr)
        *countPtr = static_cast<U8>(kxConnectorsPtr_->count);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getConnectorCount retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getConnectorLocation(U8 index, U8* locationPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getConnectorLocation");
    const int status = getConnectors();
    if (status != 0)
        return status;
    if (index >= kConnectorSlots) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getConnectorLocation - no connector %u", index);
        return -1;
    }
    if (locationPtr)
        *locationPtr = kxConnectorsPtr_->connectors[index].location;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getConnectorLocation retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getConnectorName(U8 index, std::string** namePtrP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getConnectorName");
    const int status = getConnectors();
    if (status != 0)
        return status;
    if (index >= kConnectorSlots) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getConnectorName - no connector %u", index);
        if (namePtrP)
            *namePtrP = nullptr;
        return -1;
    }
    if (namePtrP)
        *namePtrP = new std::string(connectorName(kxConnectorsPtr_->connectors[index]));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getConnectorName retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getConnectorIndexByName(std::string namePtrP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getConnectorIndexByName");
    const int status = getConnectors();
    if (status != 0) {
        // Index and status share the answer: a status that would read as a
        // connector index answers "no such connector" instead.
        DEBUG_LOG(WARNING, "AdapterDataOxu::getConnectorIndexByName - read failed, status %d",
                  status);
        return status > 0 && status < kConnectorSlots ? kNoConnector : status;
    }
    int found = kNoConnector;
    for (U8 i = 0; i < kConnectorSlots; ++i) {
        if (connectorName(kxConnectorsPtr_->connectors[i]) == namePtrP) {
            found = i;
            break;
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getConnectorIndexByName retCode = %d", found);
    return found;
}

int AdapterDataOxu::getConnectorsValue(KX_SAS_CONNECTORS* connectorinfo) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getConnectorsValue");
    const int status = getConnectors();
    if (status != 0)
        return status;
    if (connectorinfo)
        std::memcpy(connectorinfo, kxConnectorsPtr_.get(), sizeof(KX_SAS_CONNECTORS));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getConnectorsValue retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getPhyCount(U32* count) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPhyCount");
    const int status = getAllPhyConnections();
    if (status != 0)
        return status;
    if (count)
        *count = kxPhy_->count;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPhyCount retCode = %d", status);
    return 0;
}

const KX_SAS_PHY_CONNECTION* AdapterDataOxu::phyEntry(int phyNo, int* status, const char* name) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    *status = getAllPhyConnections();
    if (*status != 0)
        return nullptr;
    // The table has 24 entries whatever count says; a number beyond them
    // names no PHY and must not reach past the record.
    if (phyNo < 0 || phyNo >= kPhySlots) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::%s - no PHY %d", name, phyNo);
        *status = -1;
        return nullptr;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, *status);
    return &kxPhy_->phy[phyNo];
}

int AdapterDataOxu::isPhyDisable(int phyNo, bool* status) {
    int result = 0;
    const KX_SAS_PHY_CONNECTION* phy = phyEntry(phyNo, &result, "isPhyDisable");
    // A PHY on no connector is out of use; the disabled bit is not consulted.
    if (phy && status)
        *status = phy->connectorIndex == kNoConnector;
    return result;
}

int AdapterDataOxu::getPhyConnection(U8* phyConnection, U8 phyNo) {
    int result = 0;
    const KX_SAS_PHY_CONNECTION* phy = phyEntry(phyNo, &result, "getPhyConnection");
    if (phy && phyConnection)
        std::memcpy(phyConnection, phy, sizeof(*phy));
    return result;
}

int AdapterDataOxu::getSASAddress(int phyNo, U64* SASAddr) {
    int result = 0;
    const KX_SAS_PHY_CONNECTION* phy = phyEntry(phyNo, &result, "getSASAddress");
    if (phy && SASAddr)
        *SASAddr = phy->sasAddr;
    return result;
}

int AdapterDataOxu::getSASPortNumber(int phyNo, U32* sasPortNumber) {
    int result = 0;
    const KX_SAS_PHY_CONNECTION* phy = phyEntry(phyNo, &result, "getSASPortNumber");
    if (phy && sasPortNumber)
        *sasPortNumber = phy->attached.sasPortNumber;
    return result;
}

int AdapterDataOxu::getSASPortNumberValid(int phyNo, U32* sasPortNumberValid) {
    int result = 0;
    const KX_SAS_PHY_CONNECTION* phy = phyEntry(phyNo, &result, "getSASPortNumberValid");
    if (phy && sasPortNumberValid)
        *sasPortNumberValid = phy->attached.sasPortNumberValid;
    return result;
}

int AdapterDataOxu::getConnectorIndex(int phyNo, U8* connectorIndex) {
    int result = 0;
    const KX_SAS_PHY_CONNECTION* phy = phyEntry(phyNo, &result, "getConnectorIndex");
    if (phy && connectorIndex)
        *connectorIndex = phy->connectorIndex;
    return result;
}

int AdapterDataOxu::getLinkSpeed(int phyNo, U32* linkSpeed) {
    int result = 0;
    const KX_SAS_PHY_CONNECTION* phy = phyEntry(phyNo, &result, "getLinkSpeed");
    if (phy && linkSpeed)
        *linkSpeed = phy->attached.linkSpeedControl;
    return result;
}

int AdapterDataOxu::setLinkSpeed(int phyNo, U32 linkSpeed) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setLinkSpeed");
    // The mailbox carries the low byte of the PHY number: PHY 256 would
    // change PHY 0.
    if (phyNo < 0 || phyNo >= kPhySlots) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::setLinkSpeed - no PHY %d", phyNo);
        return -1;
    }
    DCMD_MBOX mbox = mailbox(static_cast<U8>(phyNo));
    mbox.b[1] = static_cast<U8>(linkSpeed);
    // The held PHY table keeps what was read; the new setting shows in the
    // next object's read.
    const int status = sendDcmd(KX_DCMD_SAS_CONFIG_SET_LINK_SPEED, mbox, nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setLinkSpeed retCode = %d", status);
    return status;
}

const char* AdapterDataOxu::GetSASPhyLinkSpeed(U8 linkSpeed) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::GetSASPhyLinkSpeed");
    switch (linkSpeed) {
        case KX_SAS_PHY_LINK_SPEED_NO_LIMIT:
            return "No limit";
        case KX_SAS_PHY_LINK_SPEED_1_5G:
            return "1.5 Gbps";
        case KX_SAS_PHY_LINK_SPEED_3G:
            return "3.0 Gbps";
        case KX_SAS_PHY_LINK_SPEED_6G:
            return "6.0 Gbps";
        case KX_SAS_PHY_LINK_SPEED_12G:
            return "12.0 Gbps";
        case KX_SAS_PHY_LINK_SPEED_22_5G:
            return "22.5 Gbps";
        default:
            return "N/A";
    }
}

int AdapterDataOxu::getAllLaneConnectionInfo(U8* allLaneConnInfo) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getAllLaneConnectionInfo");
    if (!allLaneConnInfo)
        return -1;
    const int status = sendDcmd(KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS, mailbox(),
                                allLaneConnInfo, 0, sizeof(KX_PCIE_LANE_CONNECTIONS));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getAllLaneConnectionInfo retCode = %d", status);
    return status;
}

int AdapterDataOxu::getLaneConnectionInfo(U8* laneConnection, U8 laneID) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getLaneConnectionInfo");
    auto lanes = std::make_unique<KX_PCIE_LANE_CONNECTIONS>();
    const int status = getAllLaneConnectionInfo(reinterpret_cast<U8*>(lanes.get()));
    if (status != 0)
        return status;
    if (laneID < lanes->count && laneID < kLaneSlots && laneConnection)
        std::memcpy(laneConnection, &lanes->lane[laneID], sizeof(KX_PCIE_LANE_CONNECTION));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getLaneConnectionInfo retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getMuxCount(U8* muxCount) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMuxCount");
    const int status = getMuxInfo();
    if (status != 0)
        return status;
    if (muxCount)
        *muxCount = kxMuxListPtr_->sasMuxCount;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMuxCount retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getMuxMode(U8* muxMode, U8 muxNo) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMuxMode");
    U8 count = 0;
    const int status = getMuxCount(&count);
    if (status != 0)
        return status;
    if (muxNo >= count || muxNo >= kMuxSlots) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getMuxMode - no mux %u of %u", muxNo, count);
        return -1;
    }
    if (muxMode)
        *muxMode = kxMuxListPtr_->sasMuxMode[muxNo];
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMuxMode retCode = %d", status);
    return 0;
}

int AdapterDataOxu::setMuxMode(U8 muxMode, U8 muxNo) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setMuxMode");
    // A mux update is begun (or the list read) before any mode is set.
    if (!kxMuxListPtr_) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::setMuxMode - mux list not read");
        return -1;
    }
    U8 count = 0;
    const int status = getMuxCount(&count);
    if (status != 0)
        return status;
    // A position without a multiplexer cannot be given one.
    if (muxNo >= count || muxNo >= kMuxSlots || muxMode == SAS_MUX_NO_MUX ||
        kxMuxListPtr_->sasMuxMode[muxNo] == SAS_MUX_NO_MUX) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::setMuxMode - mode %u refused for mux %u", muxMode,
                  muxNo);
        return -1;
    }
    kxMuxPropertiesChanged_ = true;
    kxMuxListPtr_->sasMuxMode[muxNo] = muxMode;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setMuxMode retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getAdpSASAddress(U64* SASAddr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getAdpSASAddress");
    const int status = getMFCdata();
    if (status != 0)
        return status;
    if (SASAddr)
        *SASAddr = kxMFCDefPtr_->sasAddr;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getAdpSASAddress retCode = %d", status);
    return 0;
}

int AdapterDataOxu::adpSetSASAdd(U64 sasAddress, bool isGen2Adapter) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::adpSetSASAdd");
    int status = 0;
    if (isGen2Adapter) {
        DEBUG_LOG(INFO, "AdapterDataOxu::adpSetSASAdd - isGen2Adapter");
        const DCMD_MBOX mbox =
            mailboxWords(static_cast<U32>(sasAddress >> 32), static_cast<U32>(sasAddress));
        status = sendDcmd(KX_DCMD_CTRL_MFC_DEFAULTS_SASADDR_SET, mbox, nullptr, 0, 0);
    } else {
        status = getMFCdata();
        if (status != 0)
            return status;
        const U64 held = kxMFCDefPtr_->sasAddr;
        kxMFCDefPtr_->sasAddr = sasAddress;
        status = sendDcmd(KX_DCMD_CTRL_MFC_DEFAULTS_SET, mailbox(), kxMFCDefPtr_.get(), 0,
                          sizeof(KX_MFC_DEFAULTS));
        // The address is the record's only change: a refused write puts back
        // what the controller holds, so later reads in this run tell the truth.
        if (status != 0) {
            DEBUG_LOG(WARNING, "AdapterDataOxu::adpSetSASAdd - write failed, status %d", status);
            kxMFCDefPtr_->sasAddr = held;
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::adpSetSASAdd retCode = %d", status);
    return status;
}

int AdapterDataOxu::GetExpanderNumPhy(U64 sasAddr, U8* numPhy) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::GetExpanderNumPhy");
    if (!controllerPtr_)
        return -1;
    std::vector<U8> request(kSmpRequestLength, 0);
    std::vector<U8> response(kSmpResponseLength, 0);
    request[0] = kSmpRequestFrame;
    request[1] = kSmpReportGeneral;
    SMPOxuDpParams smp(OXU_CMD_OP_SMP, sasAddr, kSmpBothWays, request.data(), response.data(),
                       kSmpRequestLength, kSmpResponseLength, kSmpReportGeneral, kSmpRequestFrame,
                       0, 0, 0, 0, 0);
    const int status = controllerPtr_->execute(&smp);
    // A failed request leaves the zeroed response: no PHYs.
    if (numPhy)
        *numPhy = response[kReportGeneralNumberOfPhys];
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::GetExpanderNumPhy retCode = %d", status);
    return status;
}
