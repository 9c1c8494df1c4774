// The topology map of an adapter: the head node from the adapter's phy and
// lane connections, then a depth-first walk of every expander (SAS
// expander pages 0 and 1, one REPORT GENERAL per new expander) and PCIe
// switch (the extended enclosure list), with one node per end device.
//
// The map is built in a zeroed scratch buffer of fixed size; every node is
// placed only when it fits, so a hostile topology ends the walk instead of
// running past the buffer.
#include "hbalib/src/common/source/ItTopology.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEnclosure.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItPhy.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjCtrlRecord.h"
#include "hbalib/src/core/QjTopologyMap.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

// Serves both as the allocation of the drive list in TopologyConstructor and as the length passed
// to GetPDListIT, so the two cannot drift apart; pdCountOf then limits the entry count by that
// same buffer.
constexpr U32 kPdListSize = 6152;
constexpr U32 kMan9Size = 356;
// Byte offset of a 16-bit flags field in manufacturing page 9. GetTopologyInfo tests it with the
// mask below: flags of 0x0031 turn the PCIe part on, 0x0021 leave it off.
constexpr U32 kMan9PcieFlagsAt = 14;
constexpr U16 kMan9PcieSupported = 0x0010;
// Plays two parts in findExpanderHandle: as the handle asked for, it starts the walk, and as the
// handle returned, it means that no expander is left.
constexpr U16 kGetNextStart = 0xFFFF;
// REPORT GENERAL: 24-byte record head, 32-byte response area, 4-byte request.
constexpr U32 kReportGeneralResponse = 32;
constexpr U32 kReportGeneralRequest = 4;
// 24 + 32 + 4 = 60 bytes: the head at 0, the response area at 24 and the request at 56.
// GetExpanderNumPhy derives its pointers from the same sums, so a changed part moves the later
// ones along.
constexpr U32 kReportGeneralRecord =
    QJ_SMP_PASSTHRU_EXT_HEAD_SIZE + kReportGeneralResponse + kReportGeneralRequest;
constexpr U8 kSmpRequestFrame = 0x40;
constexpr U8 kSmpReportGeneral = 0x00;
// This offset and the next count from the start of the response area, not from the start of the
// record.
constexpr U32 kSmpFunctionResultAt = 2;
constexpr U32 kSmpNumberOfPhysAt = 9;
constexpr U8 kPcieSwitchSubtype = 7;

// Gives 64-bit values the exact type that %llx expects in the variadic log calls, whatever type
// U64 stands for.
unsigned long long wide(U64 v) { return static_cast<unsigned long long>(v); }

using Page = qjcore::QJPageBuffer;

// One expander or switch met, identified by (address, port).
using QJ_EXPANDER_VISITED_T = qjcore::QJ_TOPO_EXPANDER;

// The walk's state for one command: the map being built (scratch buffer,
// expander table, the drives' nodes) is the shared builder's.
struct QJ_TOPOLOGY_CONTEXT {
    // Null until GetTopologyInfo creates it. The walk's functions use it without a test, so none
    // of them may run earlier. It is constructed with a pointer into pdList, which is why the list
    // is filled first and not assigned again afterwards.
    std::unique_ptr<qjcore::QJTopologyMap> tm;
    std::vector<U8> pdList;  // KX_PD_LIST
    U32 ctrlId = 0;
};

const KX_PD_LIST* pdListOf(const QJ_TOPOLOGY_CONTEXT& c) {
    return reinterpret_cast<const KX_PD_LIST*>(c.pdList.data());
}

// Drive-list entries that the list's buffer holds, of those it counts.
U32 pdCountOf(const QJ_TOPOLOGY_CONTEXT& c) {
    return qjcore::QJTopologyPdCount(pdListOf(c), static_cast<U32>(c.pdList.size()));
}

// REPORT GENERAL of a new expander under its port.
qjcore::QJTopologyMap::NumPhyFn numPhyOf(const QJ_TOPOLOGY_CONTEXT& c) {
    // The returned function holds c by reference and must not outlive it. It yields 0 when the
    // request fails, just as for an expander that reports no phys.
    return [&c](U64 sasAddr, U8 port) { return GetExpanderNumPhy(c.ctrlId, sasAddr, port); };
}

// Keeps the earliest failure: with a walk that failed and a copy that failed after it, the caller
// sees the walk's status. A later success never clears an earlier error.
void keepFirst(U32* status, U32 rval) {
    if (*status == 0)
        *status = rval;
}

// The first drive-list entry that is its own enclosure in a PCIe switch
// enclosure: its world-wide id and slot count.
U32 GetManagedSwitch(QJ_TOPOLOGY_CONTEXT& c, U64* wwid, U32* slotCount) {
    static const char* const fn = "GetManagedSwitch";
    const KX_PD_LIST* list = pdListOf(c);
    const U32 n = pdCountOf(c);
    for (U32 i = 0; i < n; ++i) {
        QJ_IT_PD_INFO_T e{};
        // A listed drive that cannot be looked up ends the whole search as a failure, whereas
        // visitSwitch merely passes over such a slot.
        if (!GetPdInfoByDeviceId(c.ctrlId, list->addr[i].deviceId, &e)) {
            DebugLog(8, "%s: Device not found: 0x%x", fn, list->addr[i].deviceId);
            return QJ_STATUS_DEVICE_NOT_FOUND;
        }
        // A drive inside an enclosure carries the enclosure's id, not its own: device 0x12 in
        // enclosure 0x0A is skipped, while the entry with 0x0A in both fields is the enclosure
        // itself.
        if (e.deviceId != e.enclDeviceId || e.enclSubtype != kPcieSwitchSubtype)
            continue;
        U8 offsetValid = 0;
        U16 slotOffset = 0;
        *slotCount = GetEnclSlotCount(c.ctrlId, e.deviceId, nullptr, &offsetValid, &slotOffset, nullptr, 0, list);
        *wwid = e.sasAddr[0];
        DebugLog(2, "%s: switch 0x%x wwid %llx slots %u", fn, e.deviceId, wide(*wwid), *slotCount);
        return 0;
    }
    // Finding no switch is not an error. Both outputs then stay as the caller set them, which in
    // GetTopologyInfo is zero.
    return 0;
}

U32 VisitExpander(QJ_TOPOLOGY_CONTEXT& c, U32 node, U8 port);

// The slots of a PCIe switch from the extended enclosure list.
U32 visitSwitch(QJ_TOPOLOGY_CONTEXT& c, U32 node, U8 port) {
    // The helpers of a visit log under the name VisitExpander, so the lines of one visit read
    // together in the log.
    static const char* const fn = "VisitExpander";
    const U64 wwid = c.tm->NodeAddress(node);
    // The list is fetched twice: first into a buffer of the minimum size, just to learn totalSize,
    // then into one of that size. A failure of either request ends the visit.
    std::vector<U8> head(QJ_ENCL_LIST_EXT_MIN, 0);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_GET_ENCL_LIST;
    p.ctrlId = c.ctrlId;
    p.cmdParam_1b[0] = 1;
    p.pData = head.data();
    p.dataSize = static_cast<U32>(head.size());
    U32 rval = GetEnclListFuncExt(c.ctrlId, &p);
    if (rval != 0)
        return rval;
    // The lower bound keeps the header fields readable even when the first reply states a smaller
    // total: a totalSize of 0 still allocates QJ_ENCL_LIST_EXT_MIN bytes.
    const U32 total = std::max<U32>(GetField<U32>(head.data(), offsetof(KX_ENCL_LIST_EXT, totalSize)),
                                    QJ_ENCL_LIST_EXT_MIN);
    std::vector<U8> list;
    try {
        list.assign(total, 0);
    } catch (const std::bad_alloc&) {
        DebugLog(8, "%s: [pTmpEnclListExt] Memory allocation failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // The same command is sent again; just the buffer and its length change.
    p.pData = list.data();
    p.dataSize = total;
    rval = GetEnclListFuncExt(c.ctrlId, &p);
    if (rval != 0)
        return rval;
    // Entries only as far as the list's bytes hold them.
    const U32 count = GetField<U32>(list.data(), offsetof(KX_ENCL_LIST_EXT, count));
    U32 at = offsetof(KX_ENCL_LIST_EXT, encl);
    // The fixed part of an entry must lie within the list before its size field is read. This also
    // keeps at below list.size(), so the subtraction in the next check cannot wrap.
    for (U32 k = 0; k < count && at + sizeof(KX_ENCL_INFO_EXT) <= list.size(); ++k) {
        const U32 size = GetField<U32>(list.data(), at + offsetof(KX_ENCL_INFO_EXT, sizeOfThisEnclInfo));
        // An entry smaller than its fixed part is malformed, and a size of 0 would never move on
        // to the next one. An entry that runs past the list cannot be read. Both end the loop
        // without an error, and the slots handled so far stay in the map.
        if (size < sizeof(KX_ENCL_INFO_EXT) || size > list.size() - at)
            break;
        // The start is saved and the position advanced at once, so the continue for other
        // enclosure types still moves on to the next entry.
        const U32 entry = at;
        at += size;
        if (list[entry + offsetof(KX_ENCL_INFO_EXT, subtype)] != kPcieSwitchSubtype)
            continue;
        const U16 slots = GetField<U16>(list.data(), entry + offsetof(KX_ENCL_INFO_EXT, slotCount));
        // Ids that fit in this entry, at two bytes each: 48 bytes from pdIdList onwards hold 24.
        // With 32 slots, a node of 28 phys and 24 ids, the loop below covers 24 slots.
        const U32 idsHeld = (size - offsetof(KX_ENCL_INFO_EXT, pdIdList)) / sizeof(U16);
        // The node has room for the phys it was written with, no more.
        const U32 numPhy = std::min<U32>({slots, c.tm->NodeNumPhy(node), idsHeld});
        if (slots == 0)
            DebugLog(4, "%s: no slots to explore for DevHandle: 0x%x", fn,
                     GetField<U16>(list.data(), entry + offsetof(KX_ENCL_INFO_EXT, deviceId)));
        else if (numPhy < slots)
            DebugLog(4, "%s: %u slots of the switch, %u in its node", fn, slots, numPhy);
        for (U32 s = 0; s < numPhy; ++s) {
            if (c.tm->Full())
                return QJ_STATUS_INVALID_PARAMETER;
            const U8 seen = c.tm->IsExpPhyVisited(wwid, s, port);
            // 0xFF is the lookup's failure value, not a visited mark, so it must be tested before
            // the general non-zero test further down.
            if (seen == 0xFF)
                return QJ_STATUS_INVALID_PARAMETER;
            const U16 id = GetField<U16>(list.data(), entry + offsetof(KX_ENCL_INFO_EXT, pdIdList) + 2 * s);
            // An id of 0xFFFF marks a slot without a device. It is passed over before anything is
            // written, so its phy entry and visited mark stay untouched.
            if (seen != 0 || id == 0xFFFF)
                continue;
            QJ_IT_PD_INFO_T e{};
            if (!GetPdInfoByDeviceId(c.ctrlId, id, &e))
                continue;
            // The low four bits of deviceInfo are read as a PCIe type: 3 gives QJ_NVME_END_DEVICE,
            // 1 gives QJ_PCIE_SWITCH_DEVICE.
            const U8 type = GetDeviceType(e.deviceInfo & 0x0F, 1);
            c.tm->SetExpPhy(node, s, type, static_cast<U8>(s), 0);
            c.tm->SetExpanderPhyVisited(s, wwid, port);
            // End devices get a node of their own. Other types are recorded with the current end
            // of the map as their offset, and no node is added for them here.
            const U32 offset =
                type == QJ_END_DEVICE || type == QJ_NVME_END_DEVICE ? c.tm->EndDeviceNode(e.sasAddr[0], 0) : c.tm->End();
            c.tm->SetExpPhyOffset(node, s, offset);
        }
    }
    // The test at the top of the loop runs before a slot is placed, so the last slot's node needs
    // this further look.
    return c.tm->Full() ? U32(QJ_STATUS_INVALID_PARAMETER) : 0;
}

// The device handle of the expander (address, port), by the get-next walk
// of expander page 0; its page into `page0`.
U32 findExpanderHandle(QJ_TOPOLOGY_CONTEXT& c, U64 sasAddr, U8 port, Page& page0) {
    static const char* const fn = "VisitExpander";
    using P0 = MPI2_CONFIG_PAGE_EXPANDER_0;
    // Example: the start value gives 0x0009, that gives 0x000A, and that gives 0xFFFF, which ends
    // the walk as QJ_STATUS_INVALID_PARAMETER if neither page matched. On success page0 still
    // holds the matching page, from which VisitExpander takes the handle and the phy count.
    U16 handle = kGetNextStart;
    for (;;) {
        DEVICE_SELECTION sel = qjcore::QJSelect(c.ctrlId, 0, handle);
        const U32 rval = GetSASExpanderPage0(&sel, &page0.p);
        if (rval != 0)
            return rval;
        const U16 next = GetField<U16>(page0.p, offsetof(P0, DevHandle));
        // Handles come in ascending order; one that does not move on would
        // walk for ever.
        if (next == kGetNextStart || (handle != kGetNextStart && next <= handle)) {
            DebugLog(8, "%s: get-next of expander page 0 after handle 0x%x gave 0x%x", fn, handle, next);
            return QJ_STATUS_INVALID_PARAMETER;
        }
        handle = next;
        // The address alone is not enough: an expander reached through two ports appears once for
        // each, and the visit belongs to one of them.
        if (GetField<U64>(page0.p, offsetof(P0, SASAddress)) == sasAddr && page0.p[offsetof(P0, PhysicalPort)] == port)
            return 0;
    }
}

// One phy of a SAS expander: what is attached, and its node.
U32 visitExpanderPhy(QJ_TOPOLOGY_CONTEXT& c, U32 node, U8 port, U16 handle, U32 j) {
    static const char* const fn = "VisitExpander";
    using P0 = MPI2_CONFIG_PAGE_EXPANDER_0;
    using P1 = MPI2_CONFIG_PAGE_EXPANDER_1;
    const U64 sasAddr = c.tm->NodeAddress(node);
    Page page1(sizeof(P1));
    if (page1.p == nullptr) {
        DebugLog(8, "%s: [pSasExpPg1] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // Page 1 describes a single phy, so the selection needs both the expander's handle and the phy
    // number, and this request is repeated for each phy visited.
    DEVICE_SELECTION sel = qjcore::QJSelect(c.ctrlId, 0, handle, 0, 2);
    sel.phyNum = static_cast<U8>(j);
    U32 rval = GetSASExpanderPage1(&sel, &page1.p);
    if (rval != 0) {
        if (rval == QJ_STATUS_INVALID_CTRL)
            DebugLog(8, "%s:Invalid controller", fn);
        return rval;
    }
    const U32 info = GetField<U32>(page1.p, offsetof(P1, AttachedDeviceInfo));
    const U16 attachedHandle = GetField<U16>(page1.p, offsetof(P1, AttachedDevHandle));
    const U8 attachedPhy = page1.p[offsetof(P1, AttachedPhyIdentifier)];
    // Two ports are in use here: this one, from the page, goes with the neighbour's node, while
    // the visited mark below uses the port under which the walk reached this expander.
    const U8 attachedPort = page1.p[offsetof(P1, PhysicalPort)];
    // The low three bits are the attached type and the higher ones its protocols: 0x401 is an end
    // device (1) with bit 10, which GetDeviceTypeResDisc turns into QJ_TOPO_SSP_TARGET.
    const U8 type = GetDeviceType(info & 7, 0);
    c.tm->SetExpPhy(node, j, type, attachedPhy, 0);
    // Marked before the neighbour is looked up, so a phy whose device turns out to be unknown
    // still counts as done.
    c.tm->SetExpanderPhyVisited(j, sasAddr, port);

    U64 address = 0;
    // Expanders and drives find their address differently. For an expander it comes from that
    // expander's own page 0, read with the attached handle; for anything else it comes from the
    // drive records.
    if (type == QJ_EDGE_EXPANDER_DEVICE || type == QJ_FANOUT_EXPANDER_DEVICE) {
        Page other(sizeof(P0));
        if (other.p == nullptr) {
            DebugLog(8, "%s: [pTmpSasExpPg0] Memory alloc failed", fn);
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        DEVICE_SELECTION s0{};
        s0.ctrlId = c.ctrlId;
        s0.devHandle = attachedHandle;
        s0.pageForm = 1;
        rval = GetSASExpanderPage0(&s0, &other.p);
        if (rval != 0)
            return rval;
        address = GetField<U64>(other.p, offsetof(P0, SASAddress));
    } else {
        // The address follows the handle that matched: the primary handle gives sasAddr[0], the
        // alternate one sasAddr[1], so a drive with two ports is entered under the port this phy
        // leads to.
        QJ_IT_PD_INFO_T e{};
        if (GetPdInfoByDeviceHandle(c.ctrlId, attachedHandle, &e)) {
            address = e.sasAddr[0];
        } else if (GetPdInfoByAltDeviceHandle(c.ctrlId, attachedHandle, &e)) {
            address = e.sasAddr[1];
        } else {
            DebugLog(4, "%s: pSasExpPg1->AttachedDevHandle 0x%x not present in the PD list; go to next phy", fn,
                     attachedHandle);
            // Not a failure: the phy keeps its type and attached phy number, no offset is set for
            // it, and the visit goes on. A phy of type QJ_NO_DEVICE also passes through this
            // lookup.
            return 0;
        }
    }

    bool kept = false;
    // Looks up or places the neighbour's node and stores its offset in this phy. When a new
    // expander is met, numPhyOf supplies the phy count for its node.
    c.tm->SetExpPhyOffset(node, j,
                    c.tm->AttachedNode(type, address, attachedPort, GetDeviceTypeResDisc(info), attachedPhy,
                                       c.tm->NodeType(node), static_cast<U8>(j), node, numPhyOf(c), fn,
                                       "%s: attachedPhyId %d is out of bounds (numPhy %d)", &kept));
    return 0;
}

// Explores one expander or switch, then the expanders below it, depth
// first under the same port. The first failure is the visit's status.
U32 VisitExpander(QJ_TOPOLOGY_CONTEXT& c, U32 node, U8 port) {
    static const char* const fn = "VisitExpander";
    if (!c.tm->IsExpanderNode(node)) {
        DebugLog(8, "%s: [pTopoEx] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    const U64 sasAddr = c.tm->NodeAddress(node);
    if (sasAddr == 0) {
        DebugLog(8, "%s: pTopoEx->sasAddr is ZERO ", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (GetCtrl(c.ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (c.tm->Full())
        return QJ_STATUS_INVALID_PARAMETER;
    // Set before the phys are read and before the descent, so the mark already stands when an
    // expander further down links back to this one.
    c.tm->SetExpanderVisited(sasAddr, port);

    if (c.tm->NodeType(node) == QJ_PCIE_SWITCH_DEVICE) {
        if (const U32 status = visitSwitch(c, node, port))
            return status;
    } else {
        using P0 = MPI2_CONFIG_PAGE_EXPANDER_0;
        Page page0(sizeof(P0));
        if (page0.p == nullptr) {
            DebugLog(8, "%s: [pSasExpPg0] Memory alloc failed", fn);
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        // The node knows its expander by address and port, while the page requests need a device
        // handle, hence this search before the first phy.
        U32 rval = findExpanderHandle(c, sasAddr, port, page0);
        if (rval != 0)
            return rval;
        const U16 handle = GetField<U16>(page0.p, offsetof(P0, DevHandle));
        const U8 pagePhys = page0.p[offsetof(P0, NumPhys)];
        // The page's phy count merely decides whether there is anything to walk; the limit is the
        // node's own count. If the page says 36 and the node was made with 28, phys 0 to 27 are
        // visited and nothing is written past the node.
        for (U32 j = 0; pagePhys != 0 && j < c.tm->NodeNumPhy(node); ++j) {
            if (c.tm->Full())
                return QJ_STATUS_INVALID_PARAMETER;
            const U8 seen = c.tm->IsExpPhyVisited(sasAddr, j, port);
            if (seen == 0xFF)
                return QJ_STATUS_INVALID_PARAMETER;
            if (seen != 0)
                continue;
            rval = visitExpanderPhy(c, node, port, handle, j);
            if (rval != 0)
                return rval;
        }
    }

    // The descent starts once this node's phys are complete, and it hands the same port down, so
    // the expanders below are searched and marked under the port where the branch left the head.
    return c.tm->DescendExpanders(node, port, [&](U32 child) { return VisitExpander(c, child, port); });
}

// Must succeed before GetTopologyInfo runs, since both the map and the search for a switch read
// this list.
U32 TopologyConstructor(QJ_TOPOLOGY_CONTEXT& c, const QJ_LIB_CMD_PARAM_T* p) {
    c.ctrlId = p->ctrlId;
    try {
        c.pdList.assign(kPdListSize, 0);
    } catch (const std::bad_alloc&) {
        DebugLog(8, "%s: [This->m_pPdList] Memory alloc failed", "TopologyConstructor");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    return GetPDListIT(c.ctrlId, c.pdList.data(), kPdListSize);
}

// Gathers the connections first, then builds the head, walks from it and copies out. A failure
// before the map exists leaves the caller's dataSize as it was; after that point it is replaced by
// the map's size, even when the walk failed.
U32 GetTopologyInfo(QJ_TOPOLOGY_CONTEXT& c, QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "GetTopologyInfo";
    KX_SAS_PHY_CONNECTIONS phys{};
    KX_PCIE_LANE_CONNECTIONS lanes{};
    U32 rval = GetSASPhyConnection(c.ctrlId, &phys, false);
    if (rval != 0) {
        DebugLog(8, "%s: GetSASPhyConnection Failed rval 0x%x", fn, rval);
        return rval;
    }
    bool pcie = false;
    {
        // The inner block frees the page buffer before the walk begins. The call gets the address
        // of the pointer, so the pointer is tested again afterwards.
        Page man9(kMan9Size);
        if (man9.p == nullptr) {
            DebugLog(8, "%s: [pMnfPage9] Memory alloc failed", fn);
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        // A page that cannot be read is no failure: pcie stays false, the lanes stay zeroed, and
        // the map is built from the SAS phys.
        if (GetManufacturingPage9(c.ctrlId, &man9.p) == 0 && man9.p != nullptr)
            pcie = (GetField<U16>(man9.p, kMan9PcieFlagsAt) & kMan9PcieSupported) != 0;
    }
    if (pcie) {
        rval = GetPCIeLaneConnection(c.ctrlId, &lanes);
        if (rval != 0) {
            DebugLog(8, "%s: GetPCIeLaneConnection Failed rval 0x%x", fn, rval);
            return rval;
        }
    }

    try {
        c.tm = std::make_unique<qjcore::QJTopologyMap>(&gQJDebugIT, QJ_TOPOLOGY_SCRATCH_SIZE, pdListOf(c),
                                                       pdCountOf(c));
    } catch (const std::bad_alloc&) {
        DebugLog(8, "%s: [pTempDataBuffer] Memory Alloc failed ", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // The record holds 24 phys; a count above that names entries it has not.
    const U32 numPhy = std::min<U32>(phys.count, QJ_TOPOLOGY_MAX_HEAD_PHYS);
    if (phys.count > numPhy)
        DebugLog(4, "%s: phy count %u, the map holds %u", fn, phys.count, numPhy);
    // The limit of 24 applied above also makes the narrowing to U8 lossless.
    c.tm->StartHead(static_cast<U8>(numPhy));

    for (U32 i = 0; i < numPhy && !c.tm->Full(); ++i) {
        const KX_SAS_PHY_CONNECTION& P = phys.phy[i];
        const KX_PCIE_LANE_CONNECTION& L = lanes.lane[i];
        // Phy i and lane i share one head entry, and a SAS address takes precedence; the lane
        // counts when the phy has none.
        if (P.sasAddr != 0) {
            c.tm->PlaceHeadSasPhy(i, P, GetDeviceType(P.attached.deviceType, 0), static_cast<U8>(P.attached.sasPortNumber),
                                  numPhyOf(c), "%s: phyIdentifier %d is out of bounds (numPhy %d)");
        } else if (L.wwid != 0 && pcie) {
            const U8 type = GetDeviceType(L.deviceType, 1);
            c.tm->SetHeadPhy(i, static_cast<U8>(L.laneIdentifier), type);
            if (type == QJ_END_DEVICE || type == QJ_NVME_END_DEVICE) {
                c.tm->SetHeadOffset(i, c.tm->EndDeviceNode(L.wwid, 0));
            } else if (type == QJ_PCIE_SWITCH_DEVICE) {
                U64 wwid = 0;
                U32 slots = 0;
                rval = GetManagedSwitch(c, &wwid, &slots);
                if (rval != 0) {
                    DebugLog(8, "%s: [pTopoEx] is null", fn);
                    return QJ_STATUS_INVALID_DATA_PTR;
                }
                // The switch is keyed by the lane's link number, here and
                // when it is visited.
                const U8 link = static_cast<U8>(L.pcieLinkNumber);
                bool isNew = false;
                // Lanes of one link share a node: if lanes 0 to 3 all have link 0, lane 0 places
                // the switch and lanes 1 to 3 find it again through ExpanderNodeOf.
                QJ_EXPANDER_VISITED_T* e = c.tm->FindExpander(wwid, link, &isNew);
                U32 node = 0;
                bool kept = false;
                if (isNew)
                    kept = c.tm->PlaceExpanderNode(e, type, wwid, static_cast<U8>(slots), 0, &node);
                else
                    kept = c.tm->ExpanderNodeOf(e, &node);
                if (kept) {
                    // The switch's entry with the lane's index is written as having no device, and
                    // marked visited under the link. visitSwitch tests that same address, index
                    // and port, and so passes over this entry.
                    if (i < c.tm->NodeNumPhy(node))
                        c.tm->SetExpPhy(node, i, QJ_NO_DEVICE, static_cast<U8>(i), 0);
                    else
                        DebugLog(4, "%s: count %d is out of bounds (numPhy %d)", fn, i, c.tm->NodeNumPhy(node));
                    c.tm->SetExpanderPhyVisited(i, wwid, link);
                    c.tm->KeepHeadVisit(i, link);
                } else {
                    // With no node for the switch, the head entry points to the current end of the
                    // map.
                    node = c.tm->End();
                }
                c.tm->SetHeadOffset(i, node);
            } else {
                c.tm->SetHeadOffset(i, c.tm->End());
            }
        } else {
            DebugLog(2, "%s: attached device type is QJ_NO_DEVICE", fn);
        }
    }

    // Runs after the head is complete. A failed walk does not return here: what was built up to
    // then is still offered to the caller along with the failure status.
    U32 status = c.tm->VisitFromHead([&](U32 node, U8 port) { return VisitExpander(c, node, port); });

    const U32 totalSize = c.tm->End();
    // Works on a copy because p->dataSize goes in as the capacity and comes back as the size
    // needed. With 1000 bytes given and a map of 1500, the dump is skipped and the caller reads
    // 1500.
    U32 size = p->dataSize;
    if (size >= totalSize)
        DebugHexDump(16, "Topology", c.tm->Bytes().data(), totalSize);
    keepFirst(&status, c.tm->CopyOut(p->pData, &size));
    p->dataSize = totalSize;
    return status;
}

}  // namespace

// The same number means different things on the two buses: 1 is an end device in SAS but a switch
// in PCIe, and 2 is valid in SAS alone. An unknown value is logged and becomes QJ_NO_DEVICE, so
// callers have no error to handle.
U8 GetDeviceType(U32 typeField, U8 isPCIe) {
    static const char* const fn = "GetDeviceType";
    if (isPCIe == 0) {
        switch (typeField) {
            case 0: return QJ_NO_DEVICE;
            case 1: return QJ_END_DEVICE;
            case 2: return QJ_EDGE_EXPANDER_DEVICE;
            case 3: return QJ_FANOUT_EXPANDER_DEVICE;
            default:
                DebugLog(8, "%s: Error: Invalid Type Field 0x%x ", fn, typeField);
                return QJ_NO_DEVICE;
        }
    }
    switch (typeField) {
        case 0: return QJ_NO_DEVICE;
        case 1: return QJ_PCIE_SWITCH_DEVICE;
        case 3: return QJ_NVME_END_DEVICE;
        default:
            DebugLog(8, "%s: Error: Invalid Type Field 0x%x, isPCIe %d", fn, typeField, isPCIe);
            return QJ_NO_DEVICE;
    }
}

U32 GetDeviceTypeResDisc(U32 deviceInfo) {
    // The shift binds before the mask, so one bit is isolated and exchanged for the map's flag.
    // 0x480 has bits 7 and 10 set and gives QJ_TOPO_SATA_DEVICE together with QJ_TOPO_SSP_TARGET.
    auto bit = [deviceInfo](U32 from, U32 flag) { return (deviceInfo >> from & 1) ? flag : 0u; };
    return bit(6, QJ_TOPO_SSP_INITIATOR) | bit(5, QJ_TOPO_STP_INITIATOR) | bit(4, QJ_TOPO_SMP_INITIATOR) |
           bit(3, QJ_TOPO_SATA_HOST) | bit(10, QJ_TOPO_SSP_TARGET) | bit(9, QJ_TOPO_STP_TARGET) |
           bit(8, QJ_TOPO_SMP_TARGET) | bit(7, QJ_TOPO_SATA_DEVICE);
}

U32 GetDeviceTypePhyConn(const KX_SAS_PHY_CONNECTION& phyConnection) {
    return qjcore::QJTopologyBitmapFromPhyConn(phyConnection);
}

U32 GetDeviceTypeResDiscOLD(const U8* discoverResponse) {
    return qjcore::QJTopologyBitmapFromDiscover(discoverResponse);
}

// Apart from the IR library's: the extended SMP record, addressed by port.
U8 GetExpanderNumPhy(U32 ctrlId, U64 sasAddr, U8 port) {
    static const char* const fn = "GetExpanderNumPhy";
    std::vector<U8> record(kReportGeneralRecord, 0);
    QJ_SMP_PASSTHRU_EXT_T head{};
    head.sasAddr = sasAddr;
    head.timeout = 0;
    head.dir = QJ_DIR_READ;
    head.sasPortNumber = port;
    head.responseLen = kReportGeneralResponse;
    head.requestLen = kReportGeneralRequest;
    std::memcpy(record.data(), &head, sizeof head);
    // Both pointers lie inside the record, so the request is written in place and the reply is
    // read from the same buffer after the call. Request bytes 2 and 3 keep the zeros of the fill.
    U8* response = record.data() + QJ_SMP_PASSTHRU_EXT_HEAD_SIZE;
    U8* request = response + kReportGeneralResponse;
    request[0] = kSmpRequestFrame;
    request[1] = kSmpReportGeneral;
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PASSTHRU_CMD_TYPE;
    p.cmd = QJ_SMP_PASSTHRU_EXT;
    p.ctrlId = ctrlId;
    // The whole record: the pass-through checks that head, response area
    // and request all lie within it.
    p.dataSize = kReportGeneralRecord;
    p.pData = record.data();
    const U32 rval = SendSMPPassthru(&p);
    if (rval != 0) {
        if (rval == QJ_STATUS_INVALID_CTRL)
            DebugLog(8, "%s: Invalid controller", fn);
        else
            DebugLog(8, "%s: SMP REPORT GENERAL to %llx failed rval 0x%x", fn, wide(sasAddr), rval);
        return 0;
    }
    const U8 sasStatus = record[offsetof(QJ_SMP_PASSTHRU_EXT_T, connectionStatus)];
    // A request that went through may still have failed at the SAS connection or in the expander.
    // Both results must be 0 before the phy count is read.
    if (sasStatus != 0 || response[kSmpFunctionResultAt] != 0) {
        DebugLog(8, "%s: REPORT GENERAL to %llx: SAS status 0x%x function result 0x%x", fn, wide(sasAddr), sasStatus,
                 response[kSmpFunctionResultAt]);
        return 0;
    }
    return response[kSmpNumberOfPhysAt];
}

// Apart from the IR library's: PCIe lanes and switches, expanders walked by their pages.
U32 GetTopology(QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "GetTopology";
    if (p->pData == nullptr) {
        DebugLog(8, "%s: Error: pData is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // The context lives for this one call, so the drive list and the map are released on each
    // return path and nothing carries over to the next command.
    QJ_TOPOLOGY_CONTEXT c;
    const U32 rval = TopologyConstructor(c, p);
    if (rval != 0)
        return rval;
    return GetTopologyInfo(c, p);
}

}  // namespace qjit
