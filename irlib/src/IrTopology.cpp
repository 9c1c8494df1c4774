// The integrated-RAID topology map: the head node from the adapter's phy
// connections, then a depth-first walk of the expanders asking each
// unexplored expander phy with SMP DISCOVER, and one REPORT GENERAL per new
// expander. The map itself (node placement within the scratch buffer and
// the 16-bit offsets, the expander table, one node per drive) is the shared
// builder's; an expander is known by its SAS address alone (port 0).
#include "irlib/src/IrTopology.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjTopologyMap.h"
#include "irlib/src/IrCtrlInfo.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/IrPdInfo.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace qjir {

namespace {

constexpr U8 kNoPort = 0;
constexpr U8 kSmpRequestFrame = 0x40;
constexpr U8 kSmpReportGeneral = 0x00;
constexpr U8 kSmpDiscover = 0x10;
constexpr U32 kRecordHead = 24;
constexpr U32 kConnectionStatusAt = 9;
constexpr U32 kResponseLenAt = 16;
constexpr U32 kRequestLenAt = 20;
constexpr U8 kDirRead = 2;
// Fields of the SMP responses.
constexpr U32 kFunctionResultAt = 2;
constexpr U32 kNumberOfPhysAt = 9;
constexpr U32 kAttachedTypeAt = 12;
constexpr U32 kAttachedAddressAt = 24;
constexpr U32 kAttachedPhyAt = 32;
constexpr U32 kDiscoverResponseBytes = 33;  // through ATTACHED PHY IDENTIFIER

// One plain SMP pass-through of `request` into a record of the response
// area's size; the response (whose function result is 0) into `response`.
// The command record's dataSize is the whole record, which the pass-through
// checks the lengths inside it against.
U32 sendSmp(void*, U32 ctrlId, U64 sasAddr, const U8* request, U32 requestLen,
            std::vector<U8>* response) {
    const U32 size = kRecordHead + QJ_IR_SMP_RESPONSE_AREA + requestLen;
    std::vector<U8> record(size, 0);
    qjcore::PutField<U64>(record.data(), 0, sasAddr);
    record[8] = kDirRead;
    qjcore::PutField<U32>(record.data(), kResponseLenAt, QJ_IR_SMP_RESPONSE_AREA);
    qjcore::PutField<U32>(record.data(), kRequestLenAt, requestLen);
    std::memcpy(record.data() + kRecordHead + QJ_IR_SMP_RESPONSE_AREA, request, requestLen);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PASSTHRU_CMD_TYPE;
    p.cmd = QJ_SMP_PASSTHRU;
    p.ctrlId = ctrlId;
    p.dataSize = size;
    p.pData = record.data();
    const U32 rval = SendSMPPassthru(&p);
    if (rval != 0)
        return rval;
    response->assign(record.begin() + kRecordHead,
                     record.begin() + kRecordHead + QJ_IR_SMP_RESPONSE_AREA);
    // A frame the SAS link did not carry has no response to read.
    if (record[kConnectionStatusAt] != 0)
        (*response)[kFunctionResultAt] = 0xFF;
    return 0;
}

}  // namespace

// The map of one walk.
struct CTopologyDiscovery::Builder {
    qjcore::QJTopologyMap map;
    Builder(const KX_PD_LIST* list, U32 count)
        : map(&gQJDebugIR, QJ_IR_TOPOLOGY_SCRATCH_SIZE, list, count) {}
};

CTopologyDiscovery::CTopologyDiscovery() : m_road(sendSmp) {}

CTopologyDiscovery::CTopologyDiscovery(const CTopologyDiscovery& other)
    : m_road(sendSmp), m_ctrlId(other.m_ctrlId), m_numExp(other.m_numExp) {}

CTopologyDiscovery::CTopologyDiscovery(const QJ_LIB_CMD_PARAM_T* param)
    : m_road(sendSmp), m_ctrlId(param->ctrlId) {
    try {
        m_pdListStore.assign(QJ_IR_TOPOLOGY_PD_LIST_SIZE, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    m_pPdList = m_pdListStore.data();
    if (GetPDListIR(m_ctrlId, m_pPdList, QJ_IR_TOPOLOGY_PD_LIST_SIZE) != 0)
        std::memset(m_pPdList, 0, QJ_IR_TOPOLOGY_PD_LIST_SIZE);
}

CTopologyDiscovery::~CTopologyDiscovery() {
    delete m_walk;
}

U64 CTopologyDiscovery::swapBytes(U64 bigEndian) {
    U64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | ((bigEndian >> (8 * i)) & 0xFF);
    return v;
}

U8 CTopologyDiscovery::getDeviceType(U32 field) {
    switch (field) {
        case 0:
            return QJ_NO_DEVICE;
        case 1:
            return QJ_END_DEVICE;
        case 2:
            return QJ_EDGE_EXPANDER_DEVICE;
        case 3:
            return QJ_FANOUT_EXPANDER_DEVICE;
        default:
            DebugLog("get Device Type Failed %d Not a Device Type\n", field);
            return QJ_NO_DEVICE;
    }
}

U32 CTopologyDiscovery::GetDeviceTypeResDisc(const U8* r) {
    return qjcore::QJTopologyBitmapFromDiscover(r);
}

// Apart from the HBA library's: the plain SMP record, which has no port.
U8 CTopologyDiscovery::GetExpanderNumPhy(U64 sasAddr) {
    const U8 request[4] = {kSmpRequestFrame, kSmpReportGeneral, 0, 0};
    std::vector<U8> response;
    const U32 rval = m_road(m_roadContext, m_ctrlId, sasAddr, request, sizeof request, &response);
    if (rval != 0) {
        if (rval == QJ_STATUS_INVALID_CTRL)
            DebugLog("Invalid controller\n");
        DebugLog("GetExpanderNumPhy : ProcessLibCommand failed; rval = 0x%X\n", rval);
        return 0;
    }
    return response[kFunctionResultAt] == 0 ? response[kNumberOfPhysAt] : 0;
}

// Phy `phy` of the expander node: one DISCOVER, then the attached device's
// entry and node.
U32 CTopologyDiscovery::visitPhy(U32 node, U32 phy) {
    qjcore::QJTopologyMap& m = m_walk->map;
    const U64 sasAddr = m.NodeAddress(node);
    U8 request[12] = {kSmpRequestFrame, kSmpDiscover};
    request[9] = static_cast<U8>(phy);
    std::vector<U8> r;
    const U32 rval = m_road(m_roadContext, m_ctrlId, sasAddr, request, sizeof request, &r);
    if (rval != 0) {
        if (rval == QJ_STATUS_INVALID_CTRL)
            DebugLog("Invalid controller\n");
        DebugLog("VisitExpander : SendSMPPassthru failed; rval = 0x%X\n", rval);
        return rval;
    }
    if (r[kFunctionResultAt] != 0 || r.size() < kDiscoverResponseBytes) {
        DebugLog("VisitExpander : DISCOVER of phy %u of %llx: function result 0x%x\n", phy,
                 static_cast<unsigned long long>(sasAddr), r[kFunctionResultAt]);
        return 0;
    }
    const U8 type = getDeviceType(r[kAttachedTypeAt] >> 4);
    const U8 attachedPhy = r[kAttachedPhyAt];
    m.SetExpPhyType(node, phy, type, attachedPhy);
    m.SetExpanderPhyVisited(phy, sasAddr, kNoPort);
    const U64 address = swapBytes(qjcore::GetField<U64>(r.data(), kAttachedAddressAt));
    bool kept = false;
    m.SetExpPhyOffset(node, phy,
                      m.AttachedNode(type, address, kNoPort, GetDeviceTypeResDisc(r.data()), attachedPhy,
                                     m.NodeType(node), static_cast<U8>(phy), node,
                                     [this](U64 a, U8) {
                                         const U8 n = GetExpanderNumPhy(a);
                                         if (n == 0)
                                             DebugLog("GetTopologyInfo : number of phys is 0\n");
                                         return n;
                                     },
                                     nullptr, nullptr, &kept));
    return 0;
}

U32 CTopologyDiscovery::VisitExpander(U32 node) {
    qjcore::QJTopologyMap& m = m_walk->map;
    if (!m.IsExpanderNode(node) || m.NodeAddress(node) == 0)
        return QJ_STATUS_INVALID_DATA_PTR;
    const U64 sasAddr = m.NodeAddress(node);
    m.SetExpanderVisited(sasAddr, kNoPort);
    const U32 numPhy = m.NodeNumPhy(node);
    for (U32 n = 0; n < numPhy; ++n) {
        if (m.Full())
            return QJ_STATUS_INVALID_PARAMETER;
        // An expander left out of the table (-1) counts as explored.
        if (m.IsExpPhyVisited(sasAddr, n, kNoPort) != 0)
            continue;
        if (U32 rval = visitPhy(node, n))
            return rval;
    }
    return m.DescendExpanders(node, kNoPort, [this](U32 child) { return VisitExpander(child); });
}

U32 CTopologyDiscovery::Walk(const KX_SAS_PHY_CONNECTIONS& phys, std::vector<U8>* out) {
    const auto* list = reinterpret_cast<const KX_PD_LIST*>(m_pPdList);
    delete m_walk;
    m_walk = nullptr;
    try {
        m_walk = new Builder(
            list, qjcore::QJTopologyPdCount(list, m_pPdList ? QJ_IR_TOPOLOGY_PD_LIST_SIZE : 0));
    } catch (const std::bad_alloc&) {
        DebugLog("GetTopologyInfo: Memory Alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    qjcore::QJTopologyMap& m = m_walk->map;
    // The record holds 24 phys; a count above that names entries it has not.
    const U32 numPhy = std::min<U32>(phys.count, QJ_TOPOLOGY_MAX_HEAD_PHYS);
    m.StartHead(static_cast<U8>(numPhy));

    for (U32 i = 0; i < numPhy && !m.Full(); ++i) {
        const KX_SAS_PHY_CONNECTION& P = phys.phy[i];
        if (P.sasAddr == 0) {
            DebugLog("GetTopologyInfo: attached device type is QJ_NO_DEVICE\n");
            continue;
        }
        m.PlaceHeadSasPhy(i, P, getDeviceType(P.attached.deviceType), kNoPort,
                          [this](U64 a, U8) { return GetExpanderNumPhy(a); }, nullptr);
    }

    // The first failure of a visit is the command's; the others still run.
    const U32 status = m.VisitFromHead([this](U32 node, U8) { return VisitExpander(node); });
    m_numExp = m.NumExp();

    const std::vector<U8>& bytes = m.Bytes();
    out->assign(bytes.begin(), bytes.begin() + m.End());
    qjcore::PutField<U16>(out->data(), offsetof(QJ_TOPOLOGY_HEAD_NODE_T, totalSize),
                          static_cast<U16>(m.End()));
    return status;
}

U32 CTopologyDiscovery::GetTopologyInfo(QJ_LIB_CMD_PARAM_T* param) {
    KX_SAS_PHY_CONNECTIONS phys{};
    const U32 rval = GetSASPhyConnection(m_ctrlId, &phys);
    if (rval != 0) {
        DebugLog("GetTopologyInfo: Send Dcmd IOC FAILED! rval %X\n", rval);
        return rval;
    }
    std::vector<U8> map;
    U32 status = 0;
    try {
        status = Walk(phys, &map);
    } catch (const std::bad_alloc&) {
        DebugLog("GetTopologyInfo: Memory Alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    if (map.empty())
        return status;
    const U32 totalSize = static_cast<U32>(map.size());
    if (param->dataSize < totalSize) {
        std::memcpy(param->pData, map.data(), param->dataSize);
        DebugLog("INSUFFICIENT DATA buffer length %d %d\n", param->dataSize, totalSize);
        status = QJ_STATUS_INVALID_DATA_SIZE;
    } else {
        std::memcpy(param->pData, map.data(), totalSize);
    }
    param->dataSize = totalSize;
    return status;
}

U32 GetTopologyMap(U32 ctrlId, U8* buffer, U32* dataSize) {
    if (buffer == nullptr || dataSize == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_GET_TOPOLOGY_INFO;
    p.ctrlId = ctrlId;
    p.pData = buffer;
    p.dataSize = *dataSize;
    CTopologyDiscovery walk(&p);
    if (!walk.HasPdList())
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = walk.GetTopologyInfo(&p);
    *dataSize = p.dataSize;
    return rval;
}

// Apart from the HBA library's: SAS only, expanders walked by SMP DISCOVER.
U32 GetTopology(QJ_LIB_CMD_PARAM_T* p) {
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    U32 size = p->dataSize;
    const U32 rval = GetTopologyMap(p->ctrlId, static_cast<U8*>(p->pData), &size);
    p->dataSize = size;
    return rval;
}

}  // namespace qjir
