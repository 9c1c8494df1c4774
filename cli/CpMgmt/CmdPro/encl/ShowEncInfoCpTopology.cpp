// The SAS topology walk of the enclosure command: which expanders belong to
// which enclosure, found by walking the domain from the controller's own
// PHYs outward with REPORT GENERAL and DISCOVER, depth first.
//
// The walk keeps its nodes in one fixed block and stops with a clear error
// when the domain does not fit it: a full block, more expanders or enclosure
// expanders than its lists hold, or an expander reached a second time through
// another parent (a loop in the cabling, which would make the counters of
// one expander show under two enclosures).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/EnclSes.h"
#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "cli/CpMgmt/CmdPro/encl/SmpFrames.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/SMPOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OxuRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace {

// Marks "no node" in functions that return offsets. Offset 0 cannot serve for this, because it is
// the head node.
constexpr U32 kNoNode = 0xFFFFFFFF;
constexpr U32 kHeadBytes = sizeof(TOPOLOGY_HEAD_NODE_T);
constexpr U32 kEndDeviceBytes = sizeof(TOPOLOGY_END_DEVICE_NODE_T);
// findDeviceID returns this when neither the drive list nor the enclosure map knows the device.
constexpr U16 kNoDeviceId = 255;
constexpr U8 kNoConnector = 255;
// Offset of the first address entry in the drive list. getPDList sizes its buffer with it and
// pdEntry indexes with it, so both depend on the same value.
constexpr U32 kPdListHeadBytes = 8;

// Any code other than 1 to 3 becomes NO_DEVICE, and the walk then creates no node for that PHY.
U8 getDeviceType(U8 sasCode) {
    switch (sasCode) {
        case 1:
            return END_DEVICE;
        case 2:
            return EDGE_EXPANDER;
        case 3:
            return FANOUT_EXPANDER;
    }
    return NO_DEVICE;
}

bool isExpander(U8 type) {
    return type == EDGE_EXPANDER || type == FANOUT_EXPANDER;
}

// This is the size of a node with numPhy entries and, equally, the offset of entry numPhy within a
// node, which is how expanderPhy uses it.
U32 expanderBytes(U8 numPhy) {
    return static_cast<U32>(sizeof(TOPOLOGY_EXPANDER_NODE_T) +
                            sizeof(TOPOLOGY_EXPANDER_PHY_T) * numPhy);
}

TOPOLOGY_DEVICE_BITMAP GetDeviceTypePhyConn(const KX_SAS_PHY_CONNECTION& c) {
    TOPOLOGY_DEVICE_BITMAP b;
    // Clearing the whole word first gives the bits that are not assigned below a defined value of
    // 0.
    b.deviceWord = 0;
    b.bits.SSPInitiator = c.attached.sspInitiator;
    b.bits.STPInitiator = c.attached.stpInitiator;
    b.bits.SMPInitiator = c.attached.smpInitiator;
    b.bits.SSPTarget = c.attached.sspTarget;
    b.bits.STPTarget = c.attached.stpTarget;
    b.bits.SMPTarget = c.attached.smpTarget;
    b.bits.SATADevice = c.attached.deviceIsSata;
    return b;
}

// Counterpart of GetDeviceTypePhyConn for devices found by DISCOVER, where the roles arrive as bit
// masks. An attachedInitiators value of 0x0E sets SMP, STP and SSP initiator and leaves SATAHost
// clear.
TOPOLOGY_DEVICE_BITMAP GetDeviceTypeResDisc(const smp::DiscoverInfo& d) {
    TOPOLOGY_DEVICE_BITMAP b;
    b.deviceWord = 0;
    b.bits.SATAHost = d.attachedInitiators & 0x01;
    b.bits.SMPInitiator = (d.attachedInitiators >> 1) & 1;
    b.bits.STPInitiator = (d.attachedInitiators >> 2) & 1;
    b.bits.SSPInitiator = (d.attachedInitiators >> 3) & 1;
    b.bits.SATADevice = d.attachedTargets & 0x01;
    b.bits.SMPTarget = (d.attachedTargets >> 1) & 1;
    b.bits.STPTarget = (d.attachedTargets >> 2) & 1;
    b.bits.SSPTarget = (d.attachedTargets >> 3) & 1;
    return b;
}

std::string hexAddress(U64 sasAddr) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%016llX", static_cast<unsigned long long>(sasAddr));
    return text;
}

// `response` must have room for smp::kResponseBytes, since that length is what the request
// announces. A missing controller gives -1; otherwise the result is the controller's own status.
int smpRequest(CpController* cpControllerPtr, U64 sasAddr, U8 function, U8 phy, U8* request,
               U32 requestLen, U8* response) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    SMPOxuDpParams params(OXU_CMD_OP_SMP, sasAddr, OXU_DIR_BOTH, request, response, requestLen,
                          smp::kResponseBytes, function, smp::kRequestFrame, phy, 0, 0, 0, 0);
    return controller->execute(&params);
}

}  // namespace

// Swapping with an empty vector gives the memory back, which clear() would not do. The enclosure
// map and m_topologyError are left alone because they are the result of the walk.
void ShowEncInfoCp::releaseWalk() {
    std::vector<U8>().swap(m_pHead);
    std::vector<U8>().swap(m_pPdList);
    std::vector<QJ_PD_VISITED_T>().swap(m_pPdVisited);
    m_bufferEnd = 0;
}

// Reads the list twice: once into a small buffer to learn the count, then into one sized for that
// count. The members change only after both reads succeed.
int ShowEncInfoCp::getPDList(CpController* cpControllerPtr) {
    DEBUG_LOG(4, "Entering ShowEncInfoCp::getPDList");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    U8 head[32] = {};
    DcmdOxuDpParams first(KX_DCMD_PD_GET_LIST, 0, 0, 0, head, sizeof(head), 0, 0);
    int status = controller->execute(&first);
    if (status != 0)
        return status;
    U32 count = 0;
    std::memcpy(&count, head + offsetof(KX_PD_LIST, count), sizeof(count));
    const U32 length = kPdListHeadBytes + static_cast<U32>(sizeof(KX_PD_ADDRESS)) * count;
    std::vector<U8> list(length, 0);
    DcmdOxuDpParams second(KX_DCMD_PD_GET_LIST, 0, 0, 0, list.data(), length, 0, 0);
    status = controller->execute(&second);
    if (status != 0)
        return status;
    // Only the entries that came back are walked.
    U32 got = 0;
    std::memcpy(&got, list.data() + offsetof(KX_PD_LIST, count), sizeof(got));
    // The list can grow between the two reads. If the first said 10 and the second says 12, the
    // buffer still holds 10 entries, so the count stays at 10.
    if (got > count)
        got = count;
    // The limited count is written back into the bytes because pdCount reads it from there, and
    // pdEntry does no range check of its own.
    std::memcpy(list.data() + offsetof(KX_PD_LIST, count), &got, sizeof(got));
    m_pPdList.swap(list);
    // One visit record per drive, under the same index as the drive list. findIfVisited depends on
    // the two staying parallel.
    m_pPdVisited.assign(got, QJ_PD_VISITED_T{});
    DEBUG_LOG(4, "Exiting ShowEncInfoCp::getPDList count=%u", got);
    return 0;
}

namespace {

// Entry i of a drive list held as bytes.
KX_PD_ADDRESS pdEntry(const std::vector<U8>& list, size_t i) {
    KX_PD_ADDRESS a;
    // Copying avoids reading a structure through a pointer into a byte buffer that may not be
    // aligned for it.
    std::memcpy(&a, list.data() + kPdListHeadBytes + sizeof(KX_PD_ADDRESS) * i, sizeof(a));
    return a;
}

size_t pdCount(const std::vector<U8>& list) {
    // After releaseWalk the list is empty, so lookups see no drives instead of reading a header
    // that is not there.
    if (list.size() < kPdListHeadBytes)
        return 0;
    U32 count = 0;
    std::memcpy(&count, list.data() + offsetof(KX_PD_LIST, count), sizeof(count));
    return count;
}

}  // namespace

// Returns 0 when REPORT GENERAL fails and leaves both outputs as they were, so callers set them
// beforehand. An expander with 0 PHYs still gets a node, but VisitExpander finds nothing to
// discover on it.
U8 ShowEncInfoCp::GetExpanderNumPhy(CpController* cpControllerPtr, U64 sasAddr, U64* enclLogId,
                                    bool* zoningEnabled) {
    _QJ_SMP_REQUEST_REPORT_GENERAL_T request = {smp::kRequestFrame, smp::kReportGeneral, 0x11,
                                                0x00};
    std::vector<U8> response(smp::kResponseBytes, 0);
    const int status =
        smpRequest(cpControllerPtr, sasAddr, smp::kReportGeneral, 0,
                   reinterpret_cast<U8*>(&request), sizeof(request), response.data());
    if (status != 0) {
        DEBUG_LOG(4, "ShowEncInfoCp::GetExpanderNumPhy %s status %d", hexAddress(sasAddr).c_str(),
                  status);
        return 0;
    }
    const smp::GeneralInfo info = smp::decodeReportGeneral(response.data(), response.size());
    DEBUG_LOG(4,
              "ShowEncInfoCp::GetExpanderNumPhy %s phys %u zoning enabled %d supported %d "
              "presence asserted %d supported %d locked %d zone groups %u",
              hexAddress(sasAddr).c_str(), info.numberOfPhys, info.zoningEnabled,
              info.zoningSupported, info.physicalPresenceAsserted, info.physicalPresenceSupported,
              info.zoneLocked, info.numberOfZoneGroups);
    // Either output may be null when the caller does not need it.
    if (enclLogId)
        *enclLogId = info.enclosureLogicalId;
    if (zoningEnabled)
        *zoningEnabled = info.zoningEnabled;
    return info.numberOfPhys;
}

// `response` must hold smp::kResponseBytes. The caller clears it and decodes it after a status of
// 0.
int ShowEncInfoCp::discoverPhy(CpController* cpControllerPtr, U64 sasAddr, U8 phy, U8* response) {
    _QJ_SMP_REQUEST_DISCOVER_T request;
    std::memset(&request, 0, sizeof(request));
    request.smpFrameType = smp::kRequestFrame;
    request.function = smp::kDiscover;
    request.phyIdentifier = phy;
    return smpRequest(cpControllerPtr, sasAddr, smp::kDiscover, phy,
                      reinterpret_cast<U8*>(&request), sizeof(request), response);
}

// Searches just the first m_numExp entries. The list is a fixed array, so a returned pointer stays
// valid when findExpander adds more expanders.
QJ_EXPANDER_VISITED_T* ShowEncInfoCp::visitEntry(U64 sasAddr) {
    for (int i = 0; i < m_numExp; ++i) {
        if (m_expVisitList[i].sasAddrVisited == sasAddr)
            return &m_expVisitList[i];
    }
    return nullptr;
}

void ShowEncInfoCp::SetExpanderVisited(U64 sasAddr) {
    if (QJ_EXPANDER_VISITED_T* e = visitEntry(sasAddr))
        e->visitedFlag = 1;
}

// An expander that is registered but not yet walked gives false, as does an unknown address.
// Registration and walking are separate steps.
bool ShowEncInfoCp::IsExpVisited(U64 sasAddr) {
    const QJ_EXPANDER_VISITED_T* e = visitEntry(sasAddr);
    return e && e->visitedFlag == 1;
}

void ShowEncInfoCp::SetExpanderPhyVisited(U8 phy, U64 sasAddr) {
    if (QJ_EXPANDER_VISITED_T* e = visitEntry(sasAddr))
        e->phyVisited[phy] = 1;
}

// True for PHYs already discovered and for those through which the controller reached a top-level
// expander.
bool ShowEncInfoCp::IsExpPhyVisited(U64 sasAddr, U8 phy) {
    const QJ_EXPANDER_VISITED_T* e = visitEntry(sasAddr);
    return e && e->phyVisited[phy] == 1;
}

// Returns the node offset of a known expander, or registers a new one at writePos. Callers pass
// m_bufferEnd and compare: a result equal to it means new, since existing nodes lie below it. The
// caller must then reserve the node with newExpander before anything else takes that space.
U32 ShowEncInfoCp::findExpander(U32 writePos, U64 sasAddr) {
    if (const QJ_EXPANDER_VISITED_T* e = visitEntry(sasAddr))
        return e->ptr;
    if (m_numExp >= static_cast<int>(kTopologyMaxExpanders)) {
        m_topologyError =
            "more than " + std::to_string(kTopologyMaxExpanders) + " expanders in the SAS topology";
        return kNoNode;
    }
    QJ_EXPANDER_VISITED_T& e = m_expVisitList[m_numExp++];
    // Clearing the entry also sets its parent to 0, the offset of the head node, which is the
    // right parent for an expander attached to the controller.
    std::memset(&e, 0, sizeof(e));
    e.sasAddrVisited = sasAddr;
    e.ptr = writePos;
    return writePos;
}

// Same contract as findExpander, for end devices: a result equal to writePos means that a new node
// is needed. A drive seen again on the same port returns its earlier node; on another port it gets
// a new one, and its record then points there. Address 0 or an address outside the drive list also
// yields writePos.
U32 ShowEncInfoCp::findIfVisited(U32 writePos, U64 sasAddr, U16 portNum) {
    const size_t count = std::min(pdCount(m_pPdList), m_pPdVisited.size());
    for (size_t k = 0; sasAddr != 0 && k < count; ++k) {
        const KX_PD_ADDRESS a = pdEntry(m_pPdList, k);
        // A drive can have two SAS addresses, one per port, and either one identifies it.
        if (a.sasAddr[0] != sasAddr && a.sasAddr[1] != sasAddr)
            continue;
        QJ_PD_VISITED_T& v = m_pPdVisited[k];
        if (v.visited == 1 && v.IOUnitPortNum == portNum)
            return v.ptr;
        v.visited = 1;
        v.ptr = writePos;
        v.IOUnitPortNum = portNum;
        return writePos;
    }
    return writePos;
}

// The drive list decides first. For an address it does not contain, the id comes from an expander
// already mapped with the same enclosure logical id on the same controller port, so the result
// depends on how far the walk has come.
U16 ShowEncInfoCp::findDeviceID(U64 sasAddr, U64 enclLogID, U16 portNum) const {
    const size_t count = pdCount(m_pPdList);
    for (size_t k = 0; sasAddr != 0 && k < count; ++k) {
        const KX_PD_ADDRESS a = pdEntry(m_pPdList, k);
        if (a.sasAddr[0] == sasAddr || a.sasAddr[1] == sasAddr)
            return a.deviceId;
    }
    for (int i = 0; i < sasLoopCount; ++i) {
        if (eMapPtr[i].portNum == portNum && eMapPtr[i].enclLogID == enclLogID)
            return eMapPtr[i].enclId;
    }
    return kNoDeviceId;
}

// Accepts an expander for the map if enclID names an enclosure and the same expander, logical id
// and port are not mapped yet.
bool ShowEncInfoCp::isValidToAddThisDevice(U16 enclID, U64 enclLogID, U64 sasAddr,
                                           U16 portNum) const {
    bool enclosure = false;
    const size_t count = pdCount(m_pPdList);
    for (size_t k = 0; k < count && !enclosure; ++k) {
        const KX_PD_ADDRESS a = pdEntry(m_pPdList, k);
        // An enclosure's own entry names itself as its enclosure: device 32 with enclDeviceId 32
        // qualifies, while drive 5 with enclDeviceId 32 does not.
        enclosure = a.deviceId == a.enclDeviceId && a.deviceId == enclID;
    }
    if (!enclosure)
        return false;
    for (int i = 0; i < sasLoopCount; ++i) {
        const SAS_ADDRESS_ENCLID_MAP& m = eMapPtr[i];
        if (m.enclLogID == enclLogID && m.sasAddr == sasAddr && m.portNum == portNum)
            return false;
    }
    return true;
}

// Copies the fields out of the node, so the entry outlives the node buffer. The caller must have
// set enclId in the node first.
int ShowEncInfoCp::addMapEntry(const TOPOLOGY_EXPANDER_NODE_T& node) {
    if (sasLoopCount >= static_cast<int>(kTopologyMaxMapEntries)) {
        m_topologyError = "more than " + std::to_string(kTopologyMaxMapEntries) +
                          " enclosure expanders in the SAS topology";
        return -1;
    }
    SAS_ADDRESS_ENCLID_MAP& m = eMapPtr[sasLoopCount++];
    m.sasAddr = node.sasAddr;
    m.enclLogID = node.enclLogID;
    m.enclId = node.enclId;
    m.numPhys = node.numPhy;
    m.portNum = node.IOUnitPortNum;
    m.zoningEnabled = static_cast<U8>(node.zoningEnabled);
    DEBUG_LOG(4, "ShowEncInfoCp map entry %d: expander %s enclosure %u port %u", sasLoopCount - 1,
              hexAddress(m.sasAddr).c_str(), m.enclId, m.portNum);
    return 0;
}

// Nodes are taken one after another from a block that does not grow during the walk, so pointers
// from nodeAt stay valid when more are added. On failure *node is unchanged and m_topologyError is
// set, which ends the walk.
int ShowEncInfoCp::newEndDevice(U32* node) {
    if (m_bufferEnd + kEndDeviceBytes > m_pHead.size()) {
        m_topologyError = "the SAS topology does not fit the node buffer of " +
                          std::to_string(kTopologyNodeBufferBytes) + " bytes";
        return -1;
    }
    *node = m_bufferEnd;
    m_bufferEnd += kEndDeviceBytes;
    return 0;
}

int ShowEncInfoCp::newExpander(U32 node, U8 numPhy) {
    // findExpander has already recorded this offset, so it must still be the end of the used
    // space. If another node had been reserved in between, the recorded offset would point into
    // that node.
    if (node != m_bufferEnd || m_bufferEnd + expanderBytes(numPhy) > m_pHead.size()) {
        m_topologyError = "the SAS topology does not fit the node buffer of " +
                          std::to_string(kTopologyNodeBufferBytes) + " bytes";
        return -1;
    }
    m_bufferEnd += expanderBytes(numPhy);
    return 0;
}

// The node's numPhy must be set before the call, because it is the range limit here. Callers
// storing a link back to a PHY number reported by the other side must expect null.
TOPOLOGY_EXPANDER_PHY_T* ShowEncInfoCp::expanderPhy(U32 node, U8 phy) {
    TOPOLOGY_EXPANDER_NODE_T* n = nodeAt<TOPOLOGY_EXPANDER_NODE_T>(node);
    // A PHY number the expander does not have names no entry of its node.
    if (phy >= n->numPhy)
        return nullptr;
    // Entry `phy` lies behind the fixed part and `phy` earlier entries: entry 0 directly follows
    // the fixed part, and entry 3 follows three more.
    return nodeAt<TOPOLOGY_EXPANDER_PHY_T>(node + expanderBytes(phy));
}

// Works in two steps: nodes are made for everything attached to the controller's PHYs, then each
// top-level expander is walked by VisitExpander. What remains for the caller is the enclosure map
// with sasLoopCount entries and, when the domain could not be held, m_topologyError. The nodes
// themselves are released before the return.
int ShowEncInfoCp::getTopology(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getTopology");
    // Drops what an earlier walk may have left, so the visit records and offsets start from
    // nothing.
    releaseWalk();
    m_numExp = 0;
    std::memset(m_expVisitList, 0, sizeof(m_expVisitList));
    m_topologyError.clear();

    int status = getPDList(cpControllerPtr);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting ShowEncInfoCp::getTopology drive list status %d", status);
        return status;
    }
    eMapPtr.reset(new SAS_ADDRESS_ENCLID_MAP[kTopologyMaxMapEntries]());
    sasLoopCount = 0;

    KX_SAS_PHY_CONNECTIONS connections;
    std::memset(&connections, 0, sizeof(connections));
    Controller* controller = cpControllerPtr->getController();
    DcmdOxuDpParams read(KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, 0, 0, 0,
                         reinterpret_cast<U8*>(&connections), sizeof(connections), 0, 0);
    status = controller ? controller->execute(&read) : -1;
    if (status != 0) {
        releaseWalk();
        DEBUG_LOG(3, "Exiting ShowEncInfoCp::getTopology phy connections status %d", status);
        return status;
    }

    // The block gets its full size once and is zeroed, so links and flags that are not written
    // read as 0.
    m_pHead.assign(kTopologyNodeBufferBytes, 0);
    auto* head = nodeAt<TOPOLOGY_HEAD_NODE_T>(0);
    head->deviceType = IOC;
    // The record holds 24 PHYs whatever count it claims.
    head->numPhy = static_cast<U8>(std::min<U32>(connections.count, kTopologyHeadPhys));
    // The head node occupies the start of the block, so no other node can have offset 0.
    m_bufferEnd = kHeadBytes;

    status = 0;
    for (U8 i = 0; i < head->numPhy && status == 0; ++i) {
        const KX_SAS_PHY_CONNECTION& c = connections.phy[i];
        TOPOLOGY_HEAD_PHY_T& entry = head->phyList[i];
        entry.attachedDeviceType = NO_DEVICE;
        // Neither a connector nor an address marks the PHY as disabled. A PHY with a connector but
        // no address, tested next, just has nothing attached and stays NO_DEVICE.
        if (c.connectorIndex == kNoConnector && c.sasAddr == 0) {
            entry.isDisabled = 1;
            continue;
        }
        if (c.sasAddr == 0)
            continue;
        entry.attachedPhyId = c.phyIdentifier;
        entry.attachedDeviceType = getDeviceType(static_cast<U8>(c.attached.deviceType));
        const U16 port = static_cast<U16>(c.attached.sasPortNumber);
        if (entry.attachedDeviceType == END_DEVICE) {
            U32 node = findIfVisited(m_bufferEnd, c.sasAddr, port);
            // Equality means that findIfVisited reserved nothing and knows no earlier node, so one
            // is created here. Otherwise this PHY is a further path to a device that already has
            // one.
            if (node == m_bufferEnd) {
                if ((status = newEndDevice(&node)) != 0)
                    break;
                auto* dev = nodeAt<TOPOLOGY_END_DEVICE_NODE_T>(node);
                // No expander is involved, so there is no enclosure logical id to match and 0 is
                // passed.
                dev->deviceId = findDeviceID(c.sasAddr, 0, port);
                dev->deviceType = END_DEVICE;
                dev->numPhy = 1;
                dev->phyList[0].sasAddr = c.sasAddr;
                dev->deviceBitMap = GetDeviceTypePhyConn(c);
            } else {
                auto* dev = nodeAt<TOPOLOGY_END_DEVICE_NODE_T>(node);
                // Paths beyond the fixed number of entries are not recorded, but the PHY is still
                // linked to the node.
                if (dev->numPhy < kTopologyEndDevicePaths)
                    dev->phyList[dev->numPhy++].sasAddr = c.sasAddr;
            }
            entry.attachedDeviceOffset = node;
        } else if (isExpander(entry.attachedDeviceType)) {
            const U32 node = findExpander(m_bufferEnd, c.sasAddr);
            if (node == kNoNode) {
                status = -1;
                break;
            }
            // The PHYs of a wide port all report the same expander. With four links, the first
            // creates the node and the other three just add their links back.
            if (node == m_bufferEnd) {
                U64 enclLogId = 0;
                bool zoning = false;
                const U8 numPhy =
                    GetExpanderNumPhy(cpControllerPtr, c.sasAddr, &enclLogId, &zoning);
                if ((status = newExpander(node, numPhy)) != 0)
                    break;
                auto* exp = nodeAt<TOPOLOGY_EXPANDER_NODE_T>(node);
                exp->deviceType = entry.attachedDeviceType;
                exp->sasAddr = c.sasAddr;
                exp->IOUnitPortNum = port;
                exp->numPhy = numPhy;
                exp->enclLogID = enclLogId;
                exp->zoningEnabled = zoning ? 1 : 0;
                exp->deviceBitMap = GetDeviceTypePhyConn(c);
            }
            // Links the expander's PHY back to controller PHY i. This needs exp->numPhy from
            // above, and a PHY number outside the expander's range is skipped.
            if (TOPOLOGY_EXPANDER_PHY_T* back = expanderPhy(node, c.phyIdentifier)) {
                back->attachedDeviceOffset = 0;
                back->attachedDeviceType = IOC;
                back->attachedPhyId = i;
            }
            // Keeps VisitExpander from sending DISCOVER to this PHY, which leads back to the
            // controller. Otherwise the link just written would be replaced.
            SetExpanderPhyVisited(c.phyIdentifier, c.sasAddr);
            entry.attachedDeviceOffset = node;
        }
    }

    // The descent starts after all controller PHYs are handled, so every top-level expander is
    // already registered. A cable from one to another is then recognised as a second way to a
    // known expander.
    if (status == 0) {
        sasLoopCount = 0;
        for (U8 i = 0; i < head->numPhy; ++i) {
            const TOPOLOGY_HEAD_PHY_T& entry = head->phyList[i];
            if (connections.phy[i].sasAddr == 0 || !isExpander(entry.attachedDeviceType))
                continue;
            const auto* exp = nodeAt<TOPOLOGY_EXPANDER_NODE_T>(entry.attachedDeviceOffset);
            // An expander on a wide port appears under several PHYs but is walked once.
            if (IsExpVisited(exp->sasAddr))
                continue;
            status = VisitExpander(entry.attachedDeviceOffset, cpControllerPtr);
            // The walk stops at a domain it cannot hold; other failures
            // leave the next top-level expander to be walked.
            if (!m_topologyError.empty())
                break;
        }
    }
    // A domain that could not be held gives -1, whatever status the last step returned.
    if (!m_topologyError.empty())
        status = -1;
    // The total is written through a pointer into the node block, so this has to come before
    // releaseWalk.
    head->totalSize = m_bufferEnd;
    DEBUG_LOG(4, "ShowEncInfoCp::getTopology nodes %u bytes, %d expanders, %d map entries",
              m_bufferEnd, m_numExp, sasLoopCount);
    releaseWalk();
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::getTopology retCode=%d %s", status,
              m_topologyError.c_str());
    return status;
}

// First discovers all PHYs of this expander and makes nodes for what is attached, then descends
// into child expanders that are not yet walked. A return with m_topologyError set stops the whole
// walk; without it, the caller goes on with the next expander.
int ShowEncInfoCp::VisitExpander(U32 node, CpController* cpControllerPtr) {
    const U64 sasAddr = nodeAt<TOPOLOGY_EXPANDER_NODE_T>(node)->sasAddr;
    DEBUG_LOG(4, "Entering ShowEncInfoCp::VisitExpander %s", hexAddress(sasAddr).c_str());
    // Set before the descent, so a child that sees its parent on a PHY does not walk it again.
    SetExpanderVisited(sasAddr);
    const U8 numPhy = nodeAt<TOPOLOGY_EXPANDER_NODE_T>(node)->numPhy;
    // Each level of the recursion has its own buffer, reused for all PHYs of that expander.
    std::vector<U8> response(smp::kResponseBytes);

    for (unsigned p = 0; p < numPhy; ++p) {
        const U8 phy = static_cast<U8>(p);
        // Such a PHY was linked to the controller by getTopology, and its entry is already
        // complete.
        if (IsExpPhyVisited(sasAddr, phy))
            continue;
        // Clearing between requests keeps bytes of the previous PHY's answer out of this one when
        // a response is shorter.
        std::fill(response.begin(), response.end(), 0);
        const int status = discoverPhy(cpControllerPtr, sasAddr, phy, response.data());
        if (status != 0) {
            char line[48];
            std::snprintf(line, sizeof(line), "Return Code:%d ", status);
            PRINT_MESSAGE(MSGID_COMMON_ANYSTR, line);
            DEBUG_LOG(4, "ShowEncInfoCp::VisitExpander DISCOVER phy %u status %d", p, status);
            // Leaves before the second loop, so children found so far are not walked from here.
            // m_topologyError stays empty, so the walk of other expanders continues.
            return status;
        }
        const smp::DiscoverInfo d = smp::decodeDiscover(response.data(), response.size());
        const U8 type = getDeviceType(d.attachedDeviceType);
        {
            TOPOLOGY_EXPANDER_PHY_T* entry = expanderPhy(node, phy);
            entry->attachedDeviceType = type;
            entry->attachedPhyId = d.attachedPhyId;
        }
        SetExpanderPhyVisited(phy, sasAddr);
        // A copy of the node's fixed part, used for the port, logical id and type. It does not see
        // the enclId stored below, which is why that is written to, and passed on from, the node
        // itself.
        const TOPOLOGY_EXPANDER_NODE_T self = *nodeAt<TOPOLOGY_EXPANDER_NODE_T>(node);

        if (type == END_DEVICE) {
            // Everything below a top-level expander belongs to the controller port it hangs on, so
            // the inherited port number separates a drive's paths through different ports.
            U32 dev = findIfVisited(m_bufferEnd, d.attachedSasAddress, self.IOUnitPortNum);
            if (dev == m_bufferEnd) {
                if (newEndDevice(&dev) != 0)
                    return -1;
                auto* end = nodeAt<TOPOLOGY_END_DEVICE_NODE_T>(dev);
                end->deviceId =
                    findDeviceID(d.attachedSasAddress, self.enclLogID, self.IOUnitPortNum);
                end->deviceType = END_DEVICE;
                end->deviceBitMap = GetDeviceTypeResDisc(d);
                const bool target = end->deviceBitMap.bits.SSPTarget ||
                                    end->deviceBitMap.bits.STPTarget ||
                                    end->deviceBitMap.bits.SATADevice;
                // A virtual PHY leads to a device inside the expander itself, and that device's id
                // tells which enclosure the expander belongs to. It counts if it is a target, or
                // if its id is that of an enclosure which this expander is not yet mapped to.
                if (d.virtualPhy &&
                    (target || isValidToAddThisDevice(end->deviceId, self.enclLogID, self.sasAddr,
                                                      self.IOUnitPortNum))) {
                    // Must precede addMapEntry, which copies enclId out of the node.
                    nodeAt<TOPOLOGY_EXPANDER_NODE_T>(node)->enclId = end->deviceId;
                    if (addMapEntry(*nodeAt<TOPOLOGY_EXPANDER_NODE_T>(node)) != 0)
                        return -1;
                }
                end->numPhy = 1;
                end->phyList[0].sasAddr = d.attachedSasAddress;
            } else {
                auto* end = nodeAt<TOPOLOGY_END_DEVICE_NODE_T>(dev);
                if (end->numPhy < kTopologyEndDevicePaths)
                    end->phyList[end->numPhy++].sasAddr = d.attachedSasAddress;
            }
            expanderPhy(node, phy)->attachedDeviceOffset = dev;
        } else if (isExpander(type)) {
            const U32 child = findExpander(m_bufferEnd, d.attachedSasAddress);
            if (child == kNoNode)
                return -1;
            // Not null here, since findExpander has just found or added this address.
            QJ_EXPANDER_VISITED_T* childVisit = visitEntry(d.attachedSasAddress);
            if (child == m_bufferEnd) {
                U64 enclLogId = 0;
                bool zoning = false;
                const U8 childPhys =
                    GetExpanderNumPhy(cpControllerPtr, d.attachedSasAddress, &enclLogId, &zoning);
                if (newExpander(child, childPhys) != 0)
                    return -1;
                auto* c = nodeAt<TOPOLOGY_EXPANDER_NODE_T>(child);
                c->deviceType = type;
                c->sasAddr = d.attachedSasAddress;
                c->deviceBitMap = GetDeviceTypeResDisc(d);
                // Has to be set before the link back is written further down, because expanderPhy
                // checks against it.
                c->numPhy = childPhys;
                c->enclLogID = enclLogId;
                c->zoningEnabled = zoning ? 1 : 0;
                c->IOUnitPortNum = self.IOUnitPortNum;
                // The parent offset is what later tells a normal second sighting from a loop.
                childVisit->parent = node;
            } else {
                // Known already: the way back up, or another link of a wide
                // port to a child of this expander. Anything else reaches
                // the expander a second time.
                const QJ_EXPANDER_VISITED_T* selfVisit = visitEntry(sasAddr);
                // Suppose A at offset 500 found B at 900, so B's parent is 500. When B sees A,
                // child 500 equals B's parent: up. When A sees B on another PHY, B's parent equals
                // A's offset: down. If B sees C, whose parent is also A, neither holds and the
                // walk stops with the loop error.
                const bool up = selfVisit && child == selfVisit->parent;
                // The second condition keeps an expander that is attached to itself from passing
                // as its own child.
                const bool down = childVisit->parent == node && child != node;
                if (!up && !down) {
                    m_topologyError = "SAS topology loop: expander " +
                                      hexAddress(d.attachedSasAddress) +
                                      " is reached again through expander " + hexAddress(sasAddr);
                    return -1;
                }
            }
            // Fills in the child's end of the cable. The child's own DISCOVER of that PHY later
            // takes the "up" case.
            if (TOPOLOGY_EXPANDER_PHY_T* back = expanderPhy(child, d.attachedPhyId)) {
                back->attachedDeviceOffset = node;
                back->attachedDeviceType = self.deviceType;
                back->attachedPhyId = phy;
            }
            expanderPhy(node, phy)->attachedDeviceOffset = child;
        }
    }

    int result = 0;
    // Descending after the first loop means that all direct children already have this node as
    // parent before any of them is walked. A link between two siblings is therefore detected
    // whichever is walked first.
    for (unsigned p = 0; p < numPhy; ++p) {
        const TOPOLOGY_EXPANDER_PHY_T* entry = expanderPhy(node, static_cast<U8>(p));
        if (!isExpander(entry->attachedDeviceType))
            continue;
        const U32 child = entry->attachedDeviceOffset;
        // Skips the parent and children already walked through another PHY of a wide port.
        if (IsExpVisited(nodeAt<TOPOLOGY_EXPANDER_NODE_T>(child)->sasAddr))
            continue;
        result = VisitExpander(child, cpControllerPtr);
        if (!m_topologyError.empty())
            return -1;
    }
    DEBUG_LOG(4, "Exiting ShowEncInfoCp::VisitExpander %s retCode=%d", hexAddress(sasAddr).c_str(),
              result);
    return result;
}

// Collects the distinct controller ports that lead to one expander. The caller must fill the four
// slots with 255, which marks a free one. If matching PHYs report ports 0, 0 and 1, the slots
// become 0, 1, 255, 255.
int ShowEncInfoCp::populatePortNumber(const KX_SAS_PHY_CONNECTIONS& connections,
                                      U64 topologySasAddr, U8 sasPortNumber[4]) {
    const U16 count = static_cast<U16>(connections.count);
    for (U16 i = 0; i < count && i < kTopologyHeadPhys; ++i) {
        const KX_SAS_PHY_CONNECTION& c = connections.phy[i];
        // Type 2 is an edge expander, as in getDeviceType. PHYs whose port number is not marked
        // valid are ignored.
        if (c.sasAddr != topologySasAddr || c.attached.deviceType != 2 ||
            !c.attached.sasPortNumberValid)
            continue;
        const U8 port = static_cast<U8>(c.attached.sasPortNumber);
        for (int slot = 0; slot < 4; ++slot) {
            // The duplicate test comes before the free-slot test, so a port is stored once. A
            // fifth distinct port finds no slot and is dropped.
            if (sasPortNumber[slot] == port)
                break;
            if (sasPortNumber[slot] == 255) {
                sasPortNumber[slot] = port;
                break;
            }
        }
    }
    return 0;
}

// Joins the distinct names of the enclosure's SAS connectors with " & ". Three SES reads must
// succeed: the status for the connector count, the descriptor page for the texts and the
// configuration for their order. If any fails, the result is non-zero and portName is untouched;
// without names it becomes an empty string.
int ShowEncInfoCp::getEnclosurePortName(U32 ctrlId, U16 enclDeviceId, char* portName, size_t size,
                                        CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getEnclosurePortName enclosure %u", enclDeviceId);
    std::unique_ptr<U8[]> statusBuffer(new (std::nothrow) U8[enclses::kPageBytes]());
    if (!statusBuffer)
        return -1;
    auto* status = reinterpret_cast<ENCL_STATUS_EX_T*>(statusBuffer.get());
    if (GetEnclStatusExFunc(ctrlId, enclDeviceId, enclses::kPageBytes, status, cpControllerPtr) !=
        0)
        return -1;
    std::unique_ptr<U8[]> page(new (std::nothrow) U8[enclses::kPageBytes]());
    if (!page)
        return -1;
    int result = GetEnclosurePages(ctrlId, enclDeviceId, SES_DPO_ELMT_DSRPT_DP, enclses::kPageBytes,
                                   page.get(), cpControllerPtr);
    if (result != 0)
        return result;
    // Descriptors follow the type order of the configuration page, each as
    // long as its own length says.
    ENCL_CONFIG_T config;
    result = FireEnclConfig(ctrlId, enclDeviceId, &config, cpControllerPtr);
    if (result != 0)
        return result;

    // The length that the page declares is limited to the buffer, so the parser stays inside it
    // whatever the page claims.
    const size_t end = std::min<size_t>(enclses::declaredLength(page.get(), enclses::kPageBytes),
                                        enclses::kPageBytes);
    std::vector<std::string> names;
    // The first descriptor follows the 8-byte page header.
    size_t at = 8;
    // Steps over one descriptor and copies its text if textOut is given. False means that no
    // complete 4-byte descriptor header is left, and `at` then stays where it is.
    auto descriptor = [&](std::string* textOut) {
        if (at + 4 > end)
            return false;
        // Big-endian length of the text: 0x00 0x0C means 12 bytes.
        const size_t length = static_cast<size_t>(page[at + 2]) << 8 | page[at + 3];
        if (textOut && length != 0) {
            // The copy is limited to 63 characters and to what is left of the page: a length of 80
            // yields at most 63.
            const size_t room = std::min<size_t>({length, 63, end > at + 4 ? end - at - 4 : 0});
            const U8* text = page.get() + at + 4;
            size_t n = 0;
            while (n < room && text[n] != 0)
                ++n;
            textOut->assign(reinterpret_cast<const char*>(text), n);
        }
        // Advances by the declared length, not the copied one, because the next descriptor starts
        // there. A text of 80 bytes moves `at` by 84 even though the copy was cut.
        at += 4 + length;
        return true;
    };
    bool inPage = true;
    const U8 types = enclses::typeCount(config);
    for (U8 t = 0; t < types && inPage; ++t) {
        enclses::TypeHeader header{};
        if (!enclses::typeHeader(config, t, header))
            break;
        // This descriptor comes before those of the single elements and has to be consumed even
        // though its text is not used. Otherwise each later name would be off by one.
        inPage = descriptor(nullptr);  // the type's overall descriptor
        const bool connectors = header.elmtType == SES_ELMT_SAS_CONNECTOR;
        // The configuration says how many connectors are possible, the status how many there are.
        // Descriptors beyond the smaller number are stepped over without reading their names.
        const size_t wanted =
            connectors ? std::min<size_t>(header.possibleElmtCnt, status->sasConnectorCount) : 0;
        for (size_t k = 0; k < header.possibleElmtCnt && inPage; ++k) {
            std::string text;
            inPage = descriptor(k < wanted ? &text : nullptr);
            // Connectors that share a name are listed once, in the order of first appearance.
            if (inPage && k < wanted && !text.empty() &&
                std::find(names.begin(), names.end(), text) == names.end())
                names.push_back(text);
        }
        // The names come from the first connector type, so the rest of the page need not be
        // parsed.
        if (connectors)
            break;
    }
    std::string joined;
    // The separator is added just between names: "A" and "B" give "A & B", and a single name stays
    // as it is.
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " & ") + name;
    // snprintf cuts a name that is too long for the caller's buffer and still terminates it. A
    // null buffer or a size of 0 is accepted and nothing is written.
    if (portName && size > 0)
        std::snprintf(portName, size, "%s", joined.c_str());
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::getEnclosurePortName name=%s", joined.c_str());
    return 0;
}
