// Serves the topology walks of both access libraries: the map of
// QjTopologyRecords.h being built in a zeroed scratch buffer (head, expander
// and end-device nodes placed only while they fit it and while their
// offsets fit the map's 16-bit fields), the expander table (an expander is
// known by its SAS address and port; a library that has no port passes 0)
// and the drive-list bookkeeping that gives a dual-ported drive one node.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "hbalib/src/core/QjDebug.h"
#include "libmods/DataPro/QjTopologyRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace qjcore {

// One expander or switch met.
struct QJ_TOPO_EXPANDER {
    U32 node = 0;       // offset of its node in the map
    bool kept = false;  // its node was written (it had phys and it fitted)
    U64 sasAddr = 0;
    U8 physicalPort = 0;
    U8 phyVisited[QJ_TOPOLOGY_MAX_EXPANDER_PHYS] = {};
    U32 visitedFlag = 0;
};

// Protocol flags of an adapter phy connection, and of an SMP DISCOVER
// response (bytes 14 and 15: SATA host, SMP, STP, SSP initiator; SATA
// device, SMP, STP, SSP target).
U32 QJTopologyBitmapFromPhyConn(const KX_SAS_PHY_CONNECTION& phyConnection);
U32 QJTopologyBitmapFromDiscover(const U8* discoverResponse);

// Entries of a drive list that lie within its `length` bytes.
U32 QJTopologyPdCount(const KX_PD_LIST* list, U32 length);

class QJTopologyMap {
  public:
    // `pdList` (may be null) with `pdCount` entries is the drive list the
    // end-device nodes take their device ids from; it must outlive the map.
    QJTopologyMap(CQJDebug* debug, U32 scratchSize, const KX_PD_LIST* pdList, U32 pdCount);

    // The head node with `numPhy` phys; the map's end behind it.
    void StartHead(U8 numPhy);
    U32 End() const { return m_end; }
    // A node did not fit: the walk ends.
    bool Full() const { return m_full; }
    U32 NumExp() const { return m_numExp; }

    // The end-device node of an address: the drive's node when its
    // drive-list entry was met before (the address added as its next port,
    // a third dropped), else a new node. The offset the referring entry
    // takes: the node's, or the end of the map when none fits.
    U32 EndDeviceNode(U64 sasAddr, U32 bitmap);
    U16 FindDeviceID(U64 sasAddr) const;

    // The table entry of (sasAddr, port); a new one (node at the end of the
    // map, not yet kept) when absent, or null with a full table (*isNew set).
    QJ_TOPO_EXPANDER* FindExpander(U64 sasAddr, U8 port, bool* isNew);
    // Writes a new expander node of `numPhy` phys for the entry (null: a
    // dropped expander, written but not recorded). False when it is not
    // kept: no phys, or no room.
    bool PlaceExpanderNode(QJ_TOPO_EXPANDER* e, U8 type, U64 sasAddr, U8 numPhy, U32 bitmap,
                           U32* node);
    // The node of a known entry when kept, else the end of the map (false).
    bool ExpanderNodeOf(const QJ_TOPO_EXPANDER* e, U32* node) const;
    // Whether an expander node was written at the offset.
    bool IsExpanderNode(U32 node) const { return m_expanderNodes.count(node) != 0; }

    void SetExpanderVisited(U64 sasAddr, U8 port);
    void SetExpanderPhyVisited(U32 phy, U64 sasAddr, U8 port);
    U32 IsExpVisited(U64 sasAddr, U8 port);
    // 0xFF for an unknown expander or a phy past the table.
    U8 IsExpPhyVisited(U64 sasAddr, U32 phy, U8 port) const;

    // Node fields (the node must have been written).
    U8 NodeNumPhy(U32 node) const;
    U8 NodeType(U32 node) const;
    U64 NodeAddress(U32 node) const;
    U8 ExpPhyType(U32 node, U32 phy) const;
    U32 ExpPhyOffset(U32 node, U32 phy) const;
    void SetExpPhy(U32 node, U32 phy, U8 type, U8 phyId, U32 offset);
    void SetExpPhyType(U32 node, U32 phy, U8 type, U8 phyId);
    void SetExpPhyOffset(U32 node, U32 phy, U32 offset);
    void SetHeadPhy(U32 phy, U8 phyId, U8 type);
    void SetHeadOffset(U32 phy, U32 offset);
    U32 HeadOffset(U32 phy) const;

    // Sets totalSize and copies the map out: 0, or 0x800C with the first
    // *dataSize bytes copied; *dataSize = totalSize either way.
    U32 CopyOut(void* dst, U32* dataSize);

    // The walk's steps both libraries take alike. `numPhy` asks a new
    // expander (address, port) for its number of phys. An out-of-bounds
    // line (null: not logged) names `fn`, the phy id and the node's phys.
    using NumPhyFn = std::function<U8(U64 sasAddr, U8 port)>;
    // The node an entry refers to for a device of map type `type` at
    // `address`: an expander's (placed when new; its phy `attachedPhy` is
    // linked back to backType/backPhy/backNode), an end device's, or the end
    // of the map. *kept: an expander node was there to link.
    U32 AttachedNode(U8 type, U64 address, U8 port, U32 bitmap, U8 attachedPhy, U8 backType,
                     U8 backPhy, U32 backNode, const NumPhyFn& numPhy, const char* fn,
                     const char* outOfBounds, bool* kept);
    // Head phy `i` and what its SAS connection leads to, under `port`; a
    // kept expander waits for VisitFromHead.
    void PlaceHeadSasPhy(U32 i, const KX_SAS_PHY_CONNECTION& phy, U8 type, U8 port,
                         const NumPhyFn& numPhy, const char* outOfBounds);
    // Head phy `i` leads to a kept expander or switch, visited under `port`.
    void KeepHeadVisit(U32 i, U8 port) { m_headPort.at(i) = port; }
    // Visits each kept head expander not visited yet, and below `node` each
    // expander child with a node not visited yet. The first failure stays
    // the status, the others still run; 0x8019 once the map is full.
    U32 VisitFromHead(const std::function<U32(U32 node, U8 port)>& visit);
    U32 DescendExpanders(U32 node, U8 port, const std::function<U32(U32 child)>& visit);
    const std::vector<U8>& Bytes() const { return m_map; }

  private:
    bool reserveNode(U32 size, U32* at);
    QJ_TOPO_EXPANDER* entry(U64 sasAddr, U8 port);
    const QJ_TOPO_EXPANDER* entry(U64 sasAddr, U8 port) const;
    S32 pdIndexOf(U64 sasAddr) const;

    CQJDebug* m_debug;
    std::vector<U8> m_map;
    U32 m_end = 0;
    bool m_full = false;
    const KX_PD_LIST* m_pdList;
    U32 m_pdCount;
    std::vector<U32> m_pdNode;  // node of each drive-list entry, 0 = not met
    std::vector<QJ_TOPO_EXPANDER> m_expanders;
    U32 m_numExp = 0;
    std::set<U32> m_expanderNodes;
    std::vector<S32> m_headPort;  // the key of each head phy's kept expander, -1 none
};

}  // namespace qjcore
