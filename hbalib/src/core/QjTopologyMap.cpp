// The topology map being built: every node is placed only when it fits the
// scratch buffer and its offset fits a 16-bit field, so a hostile topology
// ends the walk instead of running past the buffer or wrapping an offset.
#include "hbalib/src/core/QjTopologyMap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "hbalib/src/core/QjBytes.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

constexpr U32 kHeadSize = sizeof(QJ_TOPOLOGY_HEAD_NODE_T);
constexpr U32 kEndDeviceSize = sizeof(QJ_TOPOLOGY_END_DEVICE_NODE_T);
// totalSize and every offset are 16 bits wide.
constexpr U32 kMaxMapBytes = 0xFFFF;

// Gives the value the exact type that %llx expects, whatever U64 is on the platform.
unsigned long long wide(U64 v) {
    return static_cast<unsigned long long>(v);
}

U32 headPhyAt(U32 i) {
    return offsetof(QJ_TOPOLOGY_HEAD_NODE_T, phyList) + i * sizeof(QJ_TOPOLOGY_HEAD_PHY_T);
}
// The size of a node with phy entries is also the offset of entry number phy, since the entries
// follow the fixed part in order. Entry 0 therefore starts right behind the fixed part.
U32 expPhyAt(U32 node, U32 phy) {
    return node + qjTopologyExpanderNodeSize(phy);
}

bool isExpander(U8 type) {
    return type == QJ_EDGE_EXPANDER_DEVICE || type == QJ_FANOUT_EXPANDER_DEVICE;
}

}  // namespace

U32 QJTopologyBitmapFromPhyConn(const KX_SAS_PHY_CONNECTION& phyConnection) {
    const auto& a = phyConnection.attached;
    return (a.sspInitiator ? U32(QJ_TOPO_SSP_INITIATOR) : 0u) |
           (a.stpInitiator ? U32(QJ_TOPO_STP_INITIATOR) : 0u) |
           (a.smpInitiator ? U32(QJ_TOPO_SMP_INITIATOR) : 0u) |
           (a.sspTarget ? U32(QJ_TOPO_SSP_TARGET) : 0u) |
           (a.stpTarget ? U32(QJ_TOPO_STP_TARGET) : 0u) |
           (a.smpTarget ? U32(QJ_TOPO_SMP_TARGET) : 0u) |
           (a.deviceIsSata ? U32(QJ_TOPO_SATA_DEVICE) : 0u);
}

// Reads bytes 14 (initiator bits) and 15 (target bits) of the response, so the caller must supply
// at least 16 bytes. A byte 14 of 0x0A has bits 1 and 3 set and gives the SMP and SSP initiator
// flags. Unlike the phy connection variant, this one can also report a SATA host.
U32 QJTopologyBitmapFromDiscover(const U8* discoverResponse) {
    const U8 init = discoverResponse[14], target = discoverResponse[15];
    auto bit = [](U8 byte, U32 from, U32 flag) { return (byte >> from & 1) ? flag : 0u; };
    return bit(init, 0, QJ_TOPO_SATA_HOST) | bit(init, 1, QJ_TOPO_SMP_INITIATOR) |
           bit(init, 2, QJ_TOPO_STP_INITIATOR) | bit(init, 3, QJ_TOPO_SSP_INITIATOR) |
           bit(target, 0, QJ_TOPO_SATA_DEVICE) | bit(target, 1, QJ_TOPO_SMP_TARGET) |
           bit(target, 2, QJ_TOPO_STP_TARGET) | bit(target, 3, QJ_TOPO_SSP_TARGET);
}

U32 QJTopologyPdCount(const KX_PD_LIST* list, U32 length) {
    if (list == nullptr || length < offsetof(KX_PD_LIST, addr))
        return 0;
    // The count in the list is not taken on its word: it is limited to the whole entries the
    // length has room for. A count of 10 with room for four and a half entries gives 4, as the
    // division drops the partial one.
    const U32 held =
        static_cast<U32>((length - offsetof(KX_PD_LIST, addr)) / sizeof(KX_PD_ADDRESS));
    return std::min(list->count, held);
}

// The buffer is at least one head node and at most 0xFFFF bytes, so a request for 0x20000 bytes
// gets 0xFFFF. It starts zeroed, and later code writes only the fields it knows. A zero in
// m_pdNode means that the device has no node yet, which is unambiguous because offset 0 belongs to
// the head. Without a list the count is forced to 0, so no lookup touches the null pointer.
QJTopologyMap::QJTopologyMap(CQJDebug* debug, U32 scratchSize, const KX_PD_LIST* pdList,
                             U32 pdCount)
    : m_debug(debug),
      m_map(std::min(std::max(scratchSize, kHeadSize), kMaxMapBytes), 0),
      m_pdList(pdList),
      m_pdCount(pdList != nullptr ? pdCount : 0),
      m_pdNode(m_pdCount, 0),
      m_expanders(QJ_TOPOLOGY_MAX_EXPANDERS) {}

// Writes the head at offset 0 and puts m_end behind it, where the first attached node will go.
// Call it before placing nodes. A head port of -1 marks a phy from which no expander is to be
// visited.
void QJTopologyMap::StartHead(U8 numPhy) {
    m_map[offsetof(QJ_TOPOLOGY_HEAD_NODE_T, deviceType)] = QJ_IOC_DEVICE;
    m_map[offsetof(QJ_TOPOLOGY_HEAD_NODE_T, numPhy)] = numPhy;
    m_end = kHeadSize;
    m_headPort.assign(numPhy, -1);
}

// Hands out space from the end of the map; nothing is ever given back. With 1000 bytes and m_end
// at 960, a node of 40 bytes fits exactly and one of 48 is refused. A refusal leaves m_end alone
// and sets m_full for good, which ends the visiting loops; the message is logged only the first
// time.
bool QJTopologyMap::reserveNode(U32 size, U32* at) {
    // Added in 64 bits so that a large size cannot wrap the sum and pass the test.
    if (U64(m_end) + size > m_map.size()) {
        if (!m_full)
            CQJDebug_Log(m_debug, QJ_DBG_ERROR,
                         "%s: node of %u bytes at 0x%x does not fit the map buffer (%zu bytes)",
                         "reserveNode", size, m_end, m_map.size());
        m_full = true;
        return false;
    }
    *at = m_end;
    m_end += size;
    return true;
}

// Each device has two addresses, and either one leads to the same index. This is how both ports of
// a device end up in one node.
S32 QJTopologyMap::pdIndexOf(U64 sasAddr) const {
    for (U32 i = 0; i < m_pdCount; ++i)
        if (m_pdList->addr[i].sasAddr[0] == sasAddr || m_pdList->addr[i].sasAddr[1] == sasAddr)
            return static_cast<S32>(i);
    return -1;
}

U16 QJTopologyMap::FindDeviceID(U64 sasAddr) const {
    const S32 i = pdIndexOf(sasAddr);
    if (i < 0) {
        CQJDebug_Log(m_debug, QJ_DBG_WARNING, "%s: SAS Address not found in PD list: %-llX ",
                     "FindDeviceID", wide(sasAddr));
        return QJ_TOPOLOGY_NO_DEVICE_ID;
    }
    return m_pdList->addr[i].deviceId;
}

// Returns the offset of the device's node and creates it at the first meeting. For a listed device
// with addresses A and B, A creates the node with numPhy 1; B then finds it through m_pdNode, is
// written to phyList[1] and raises numPhy to 2. The bitmap and device id stay those of the first
// meeting. A device missing from the list cannot be matched again, so each meeting makes a new
// node.
U32 QJTopologyMap::EndDeviceNode(U64 sasAddr, U32 bitmap) {
    const S32 pd = pdIndexOf(sasAddr);
    if (pd >= 0 && m_pdNode[pd] != 0) {
        const U32 node = m_pdNode[pd];
        const U8 n = m_map[node + offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, numPhy)];
        // The node has a fixed number of address slots; a further address is dropped, but the
        // caller still gets the node to link to.
        if (n >= QJ_TOPOLOGY_MAX_END_DEVICE_ADDRESSES) {
            CQJDebug_Log(m_debug, QJ_DBG_WARNING,
                         "%s: address %llx is a further port of the device at 0x%x: not recorded",
                         "FindIfVisited", wide(sasAddr), node);
            return node;
        }
        PutField<U64>(m_map.data(),
                      node + offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, phyList) +
                          n * sizeof(QJ_TOPOLOGY_END_DEVICE_PHY_T),
                      sasAddr);
        m_map[node + offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, numPhy)] = static_cast<U8>(n + 1);
        return node;
    }
    U32 node = 0;
    // No node was written, so the caller gets the end of the map as the offset.
    if (!reserveNode(kEndDeviceSize, &node))
        return m_end;
    if (pd >= 0)
        m_pdNode[pd] = node;
    m_map[node + offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, deviceType)] = QJ_END_DEVICE;
    m_map[node + offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, numPhy)] = 1;
    PutField<U16>(m_map.data(), node + offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, deviceId),
                  FindDeviceID(sasAddr));
    PutField<U32>(m_map.data(), node + offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, deviceBitMap),
                  bitmap);
    PutField<U64>(m_map.data(), node + offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, phyList), sasAddr);
    return node;
}

// Address and port together are the key, so the same expander reached through another physical
// port has an entry of its own.
QJ_TOPO_EXPANDER* QJTopologyMap::entry(U64 sasAddr, U8 port) {
    for (U32 i = 0; i < m_numExp; ++i)
        if (m_expanders[i].sasAddr == sasAddr && m_expanders[i].physicalPort == port)
            return &m_expanders[i];
    return nullptr;
}

const QJ_TOPO_EXPANDER* QJTopologyMap::entry(U64 sasAddr, U8 port) const {
    for (U32 i = 0; i < m_numExp; ++i)
        if (m_expanders[i].sasAddr == sasAddr && m_expanders[i].physicalPort == port)
            return &m_expanders[i];
    return nullptr;
}

// Finds or adds the entry. isNew is also true when the table is full and null is returned, which
// lets the caller tell a dropped expander from a known one.
QJ_TOPO_EXPANDER* QJTopologyMap::FindExpander(U64 sasAddr, U8 port, bool* isNew) {
    *isNew = false;
    if (QJ_TOPO_EXPANDER* e = entry(sasAddr, port))
        return e;
    *isNew = true;
    if (m_numExp >= QJ_TOPOLOGY_MAX_EXPANDERS) {
        CQJDebug_Log(m_debug, QJ_DBG_ERROR, "%s: m_numExp %d reached max (%d), dropping expander",
                     "FindExpander", m_numExp, QJ_TOPOLOGY_MAX_EXPANDERS);
        return nullptr;
    }
    QJ_TOPO_EXPANDER& e = m_expanders[m_numExp++];
    e = QJ_TOPO_EXPANDER{};
    e.sasAddr = sasAddr;
    e.physicalPort = port;
    // Only provisional: PlaceExpanderNode sets the final offset once the node is really reserved.
    e.node = m_end;
    return &e;
}

// Reserves and fills the fixed part of an expander node; the phy entries remain zero until they
// are linked. The entry may be null, in which case the node exists in the map but the table does
// not know it. On failure the entry is not marked kept, so later meetings of the same expander
// find no node either.
bool QJTopologyMap::PlaceExpanderNode(QJ_TOPO_EXPANDER* e, U8 type, U64 sasAddr, U8 numPhy,
                                      U32 bitmap, U32* node) {
    if (numPhy == 0) {
        CQJDebug_Log(m_debug, QJ_DBG_ERROR, "%s : number of phys is 0", "placeExpanderNode");
        return false;
    }
    if (!reserveNode(qjTopologyExpanderNodeSize(numPhy), node))
        return false;
    m_map[*node + offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, deviceType)] = type;
    m_map[*node + offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, numPhy)] = numPhy;
    PutField<U32>(m_map.data(), *node + offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, deviceBitMap),
                  bitmap);
    PutField<U64>(m_map.data(), *node + offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, sasAddr), sasAddr);
    // Remembers that an expander node starts at this offset, since an offset stored in a phy entry
    // may also be the end of the map, where nothing was written.
    m_expanderNodes.insert(*node);
    if (e != nullptr) {
        e->node = *node;
        e->kept = true;
    }
    return true;
}

// Gives the node of an expander met before, or the end of the map and false when its node was
// never placed.
bool QJTopologyMap::ExpanderNodeOf(const QJ_TOPO_EXPANDER* e, U32* node) const {
    if (e != nullptr && e->kept) {
        *node = e->node;
        return true;
    }
    *node = m_end;
    return false;
}

void QJTopologyMap::SetExpanderVisited(U64 sasAddr, U8 port) {
    if (QJ_TOPO_EXPANDER* e = entry(sasAddr, port)) {
        e->visitedFlag = 1;
        return;
    }
    CQJDebug_Log(m_debug, QJ_DBG_ERROR,
                 "%s: Error: Expander NOT FOUND. sasAddr: %llx, physicalPort: %x",
                 "SetExpanderVisited", wide(sasAddr), port);
}

void QJTopologyMap::SetExpanderPhyVisited(U32 phy, U64 sasAddr, U8 port) {
    static const char* const fn = "SetExpanderPhyVisited";
    // Checked before the lookup because phy indexes the fixed phyVisited array.
    if (phy >= QJ_TOPOLOGY_MAX_EXPANDER_PHYS) {
        CQJDebug_Log(m_debug, QJ_DBG_ERROR, "%s: phyIdentifier %u out of range (max %u)", fn, phy,
                     QJ_TOPOLOGY_MAX_EXPANDER_PHYS);
        return;
    }
    if (QJ_TOPO_EXPANDER* e = entry(sasAddr, port)) {
        e->phyVisited[phy] = 1;
        return;
    }
    CQJDebug_Log(m_debug, QJ_DBG_ERROR,
                 "%s: Error: Phy not found: Phy 0x%x  sasAddr: %llx, physicalPort: %x", fn, phy,
                 wide(sasAddr), port);
}

// An expander that is not in the table is logged and answers 0, the same as one that was not
// visited yet.
U32 QJTopologyMap::IsExpVisited(U64 sasAddr, U8 port) {
    if (const QJ_TOPO_EXPANDER* e = entry(sasAddr, port))
        return e->visitedFlag;
    CQJDebug_Log(m_debug, QJ_DBG_ERROR,
                 "%s: Error: Expander NOT FOUND. sasAddr: %llx, physicalPort: %x", "IsExpVisited",
                 wide(sasAddr), port);
    return 0;
}

// 0xFF stands for an unknown expander or a phy out of range, apart from the stored 0 and 1.
// Nothing is logged here.
U8 QJTopologyMap::IsExpPhyVisited(U64 sasAddr, U32 phy, U8 port) const {
    const QJ_TOPO_EXPANDER* e = entry(sasAddr, port);
    if (e == nullptr || phy >= QJ_TOPOLOGY_MAX_EXPANDER_PHYS)
        return 0xFF;
    return e->phyVisited[phy];
}

// This and the following node accessors do no checks: node must be the offset of a written
// expander node, and phy must be below its numPhy.
U8 QJTopologyMap::NodeNumPhy(U32 node) const {
    return m_map[node + offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, numPhy)];
}
U8 QJTopologyMap::NodeType(U32 node) const {
    return m_map[node + offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, deviceType)];
}
U64 QJTopologyMap::NodeAddress(U32 node) const {
    return GetField<U64>(m_map.data(), node + offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, sasAddr));
}
U8 QJTopologyMap::ExpPhyType(U32 node, U32 phy) const {
    return m_map[expPhyAt(node, phy) + offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, attachedDeviceType)];
}
U32 QJTopologyMap::ExpPhyOffset(U32 node, U32 phy) const {
    return GetField<U16>(m_map.data(), expPhyAt(node, phy) + offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T,
                                                                      attachedDeviceOffset));
}
void QJTopologyMap::SetExpPhyType(U32 node, U32 phy, U8 type, U8 phyId) {
    const U32 at = expPhyAt(node, phy);
    m_map[at + offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, attachedDeviceType)] = type;
    m_map[at + offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, attachedPhyId)] = phyId;
}
void QJTopologyMap::SetExpPhy(U32 node, U32 phy, U8 type, U8 phyId, U32 offset) {
    SetExpPhyType(node, phy, type, phyId);
    SetExpPhyOffset(node, phy, offset);
}
// The cast loses nothing for offsets from this map, because the buffer never exceeds 0xFFFF bytes.
void QJTopologyMap::SetExpPhyOffset(U32 node, U32 phy, U32 offset) {
    PutField<U16>(m_map.data(),
                  expPhyAt(node, phy) + offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, attachedDeviceOffset),
                  static_cast<U16>(offset));
}
void QJTopologyMap::SetHeadPhy(U32 phy, U8 phyId, U8 type) {
    m_map[headPhyAt(phy) + offsetof(QJ_TOPOLOGY_HEAD_PHY_T, attachedPhyId)] = phyId;
    m_map[headPhyAt(phy) + offsetof(QJ_TOPOLOGY_HEAD_PHY_T, attachedDeviceType)] = type;
}
void QJTopologyMap::SetHeadOffset(U32 phy, U32 offset) {
    PutField<U16>(m_map.data(),
                  headPhyAt(phy) + offsetof(QJ_TOPOLOGY_HEAD_PHY_T, attachedDeviceOffset),
                  static_cast<U16>(offset));
}
U32 QJTopologyMap::HeadOffset(U32 phy) const {
    return GetField<U16>(m_map.data(),
                         headPhyAt(phy) + offsetof(QJ_TOPOLOGY_HEAD_PHY_T, attachedDeviceOffset));
}

// On entry dataSize is the room in dst, on return the size of the whole map. For a map of 600
// bytes and room for 256, the first 256 are copied, dataSize becomes 600 and the size error is
// returned, so the caller can come back with a larger buffer.
U32 QJTopologyMap::CopyOut(void* dst, U32* dataSize) {
    const U32 totalSize = m_end;
    // Stored before the copy so that the head in dst carries the full size, even when the rest is
    // cut off.
    PutField<U16>(m_map.data(), offsetof(QJ_TOPOLOGY_HEAD_NODE_T, totalSize),
                  static_cast<U16>(totalSize));
    U32 rval = 0;
    if (*dataSize < totalSize) {
        std::memcpy(dst, m_map.data(), *dataSize);
        CQJDebug_Log(m_debug, QJ_DBG_ERROR,
                     "%s: Error: Data buffer not large enough: Need:%d  Got:%d", "GetTopologyInfo",
                     totalSize, *dataSize);
        rval = QJ_STATUS_INVALID_DATA_SIZE;
    } else {
        std::memcpy(dst, m_map.data(), totalSize);
    }
    *dataSize = totalSize;
    return rval;
}

// Turns what is attached to a phy into the offset to store for that phy. An end device gets or
// reuses its node, an expander is looked up or placed, and other types yield the end of the map.
// kept is true only for an expander that has a node, so it stays false for end devices even when
// theirs was written. The numPhy callback is called only for an expander met for the first time.
U32 QJTopologyMap::AttachedNode(U8 type, U64 address, U8 port, U32 bitmap, U8 attachedPhy,
                                U8 backType, U8 backPhy, U32 backNode, const NumPhyFn& numPhy,
                                const char* fn, const char* outOfBounds, bool* kept) {
    *kept = false;
    if (type == QJ_END_DEVICE)
        return EndDeviceNode(address, bitmap);
    if (!isExpander(type))
        return m_end;
    bool isNew = false;
    QJ_TOPO_EXPANDER* e = FindExpander(address, port, &isNew);
    U32 node = 0;
    // A new expander the full table drops still gets its node, unrecorded.
    *kept = isNew ? PlaceExpanderNode(e, type, address, numPhy(address, port), bitmap, &node)
                  : ExpanderNodeOf(e, &node);
    if (!*kept)
        return m_end;
    // Links the expander's own phy back to where it was reached from. If its phy number is beyond
    // the node's entries, the link is left out, as writing it would run into the next node; the
    // node is still returned.
    if (attachedPhy < NodeNumPhy(node))
        SetExpPhy(node, attachedPhy, backType, backPhy, backNode);
    else if (outOfBounds != nullptr)
        CQJDebug_Log(m_debug, QJ_DBG_WARNING, outOfBounds, fn, attachedPhy, NodeNumPhy(node));
    return node;
}

// Fills head phy i and links both ends: the head entry gets the node's offset, and an attached
// expander's phy points back to offset 0, the head, with i as its phy number.
void QJTopologyMap::PlaceHeadSasPhy(U32 i, const KX_SAS_PHY_CONNECTION& phy, U8 type, U8 port,
                                    const NumPhyFn& numPhy, const char* outOfBounds) {
    SetHeadPhy(i, phy.phyIdentifier, type);
    bool kept = false;
    SetHeadOffset(i, AttachedNode(type, phy.sasAddr, port, QJTopologyBitmapFromPhyConn(phy),
                                  phy.phyIdentifier, QJ_IOC_DEVICE, static_cast<U8>(i), 0, numPhy,
                                  "GetTopologyInfo", outOfBounds, &kept));
    // Only an expander with a node has phys to mark and is worth a visit from the head.
    if (kept) {
        SetExpanderPhyVisited(phy.phyIdentifier, phy.sasAddr, port);
        KeepHeadVisit(i, port);
    }
}

// Calls visit for each expander noted on a head phy. The phys of a wide port lead to the same
// node, and once a visit has marked the expander as visited the others are skipped; the marking is
// not done here. A failed visit does not stop the loop, but the first failure is the one returned.
U32 QJTopologyMap::VisitFromHead(const std::function<U32(U32 node, U8 port)>& visit) {
    U32 status = 0;
    for (U32 j = 0; j < m_headPort.size() && !m_full; ++j) {
        if (m_headPort[j] < 0)
            continue;
        const U32 node = HeadOffset(j);
        const U8 port = static_cast<U8>(m_headPort[j]);
        if (IsExpVisited(NodeAddress(node), port) != 0)
            continue;
        const U32 v = visit(node, port);
        if (status == 0)
            status = v;
    }
    // A full map is reported only when no visit failed before it.
    if (m_full && status == 0)
        status = QJ_STATUS_INVALID_PARAMETER;
    return status;
}

// Calls visit for the unvisited expanders attached to this node, all under the same port. A link
// back to an expander already marked as visited is passed over, which keeps the walk from going
// back up. Like the walk from the head, it continues after a failure and keeps the first one.
U32 QJTopologyMap::DescendExpanders(U32 node, U8 port, const std::function<U32(U32 child)>& visit) {
    U32 status = 0;
    const U32 numPhy = NodeNumPhy(node);
    for (U32 n = 0; n < numPhy && !m_full; ++n) {
        if (!isExpander(ExpPhyType(node, n)))
            continue;
        const U32 child = ExpPhyOffset(node, n);
        // Only a node that was written: an expander left out has none.
        if (!IsExpanderNode(child) || IsExpVisited(NodeAddress(child), port) != 0)
            continue;
        const U32 v = visit(child);
        if (status == 0)
            status = v;
    }
    // Here a full map takes precedence over an earlier failure, unlike in VisitFromHead.
    return m_full ? U32(QJ_STATUS_INVALID_PARAMETER) : status;
}

}  // namespace qjcore
