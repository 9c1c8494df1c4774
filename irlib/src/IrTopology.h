// Serves the integrated-RAID library's topology map (QJ_GET_TOPOLOGY_INFO):
// the adapter's phy connections, then a depth-first walk of its expanders
// with one SMP DISCOVER per unexplored expander phy and one REPORT GENERAL
// per new expander, written as the self-relative map of
// QjTopologyRecords.h; and the same map built into a caller's buffer for
// the drive records' connected-port search.
#pragma once

#include <vector>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjTopologyRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace qjir {

// The scratch buffer the map is built in; nodes are placed only while they
// fit it and while their offsets fit the map's 16-bit fields.
constexpr U32 QJ_IR_TOPOLOGY_SCRATCH_SIZE = 145608;
// The drive list the walk reads (count and 256 entries).
constexpr U32 QJ_IR_TOPOLOGY_PD_LIST_SIZE = 6152;
// The plain SMP pass-through records of REPORT GENERAL and DISCOVER: a
// 24-byte head, a 1032-byte response area, then the request.
constexpr U32 QJ_IR_SMP_RESPONSE_AREA = 1032;
constexpr U32 QJ_IR_REPORT_GENERAL_RECORD = 24 + QJ_IR_SMP_RESPONSE_AREA + 4;
constexpr U32 QJ_IR_DISCOVER_RECORD = 24 + QJ_IR_SMP_RESPONSE_AREA + 12;

// Builds the map into `buffer`, which holds *dataSize bytes; *dataSize is
// the map's size on return. 0; 0x800A unknown controller; 0x800B no
// buffer; 0x800C when the buffer is shorter than the map (its first
// *dataSize bytes are still written); 0x8015; else the status of the phy
// connections read or of the last expander visit.
U32 GetTopologyMap(U32 ctrlId, U8* buffer, U32* dataSize);

// Command (1, 6): the map into pData (dataSize is its capacity on entry and
// the map's size on return).
U32 GetTopology(QJ_LIB_CMD_PARAM_T* p);

// The walk's context: one per command. The map, the expander table (an
// expander is known by its SAS address alone) and the drive list live in
// the shared map builder.
class CTopologyDiscovery {
  public:
    CTopologyDiscovery();
    // Takes over the controller id and the expander count only.
    CTopologyDiscovery(const CTopologyDiscovery& other);
    // Stores the controller id and reads the drive list (a failed read
    // leaves it empty).
    explicit CTopologyDiscovery(const QJ_LIB_CMD_PARAM_T* param);
    CTopologyDiscovery& operator=(const CTopologyDiscovery&) = delete;
    ~CTopologyDiscovery();

    // Whether the drive list buffer could be had (0x8015 otherwise).
    bool HasPdList() const { return m_pPdList != nullptr; }

    // The map into param's buffer, as GetTopologyMap.
    U32 GetTopologyInfo(QJ_LIB_CMD_PARAM_T* param);

    // The road of the walk's SMP frames: the request to the expander at
    // sasAddr, its response area back (0, or the road's status). The
    // library's road is the plain SMP pass-through; a fuzz target gives its
    // own.
    using SmpRoad = U32 (*)(void* context, U32 ctrlId, U64 sasAddr, const U8* request,
                            U32 requestLen, std::vector<U8>* response);
    void SetSmpRoad(SmpRoad road, void* context) {
        m_road = road;
        m_roadContext = context;
    }
    // The walk from phy connections already read: the whole map into *map.
    // 0, 0x8015, 0x8019 when the map's buffer ran out, or the first failure
    // of an expander's visit.
    U32 Walk(const KX_SAS_PHY_CONNECTIONS& phys, std::vector<U8>* map);

    static U64 swapBytes(U64 bigEndian);
    // SAS attached-device type field as a map type (0 for anything else).
    static U8 getDeviceType(U32 field);
    // Protocol flags of an SMP DISCOVER response (bytes 14 and 15).
    static U32 GetDeviceTypeResDisc(const U8* discoverResponse);

    // REPORT GENERAL: the expander's NUMBER OF PHYS, 0 on any failure.
    U8 GetExpanderNumPhy(U64 sasAddr);

  private:
    U32 VisitExpander(U32 node);
    U32 visitPhy(U32 node, U32 phy);

    struct Builder;
    Builder* m_walk = nullptr;  // the map builder of one walk
    SmpRoad m_road;
    void* m_roadContext = nullptr;
    std::vector<U8> m_pdListStore;
    U8* m_pPdList = nullptr;
    U32 m_ctrlId = 0;
    U32 m_numExp = 0;
};

}  // namespace qjir
