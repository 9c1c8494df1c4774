// The integrated-RAID library's drive commands, built from the device cache
// and from commands sent to the drive (a RAID member or hot spare by its
// physical disk number).
#include "irlib/src/IrPdInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjDriverVersion.h"
#include "hbalib/src/core/QjPdList.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "hbalib/src/core/QjPdWalk.h"
#include "hbalib/src/core/QjSepRequest.h"
#include "hbalib/src/core/QjThread.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrMembers.h"
#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/IrRaidPages.h"
#include "irlib/src/IrTopology.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/DataPro/QjTopologyRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjir {

namespace {

// Marks an absent 16-bit id or handle, such as a drive without an enclosure device or a volume.
constexpr U16 kInvalid = 0xFFFF;
constexpr U32 kPhysDisk0Length = 120;
constexpr U32 kInquiryLength = 96;
constexpr U32 kVpd83Length = 64;
constexpr U32 kFormHandle = 0x20000000;
// The same bits as the expander form below, but a page address form has meaning only within its
// own page type, so the two constants are not interchangeable.
constexpr U32 kFormEnclHandle = 0x10000000;
constexpr U32 kFormExpanderPhy = 0x10000000;
constexpr U32 kIocCapFourK = 0x20;
constexpr U32 kStatusNotCertified = 0x40;
constexpr U32 kStatusForeign = KX_MPI2_PHYSDISK0_STATUS_FLAG_INACTIVE_VOLUME;

// Looks at the low four bits only, so a caller whose rate sits in the high nibble shifts it down
// first. 0x9A gives 0xA and so 3; a rate outside 0x8 to 0xB gives 0, which reads as no known
// speed.
U8 sasRateLow(U8 rate) {
    switch (rate & 0x0F) {
        case 0x8: return 1;
        case 0x9: return 2;
        case 0xA: return 3;
        case 0xB: return 4;
        default: return 0;
    }
}

// The RAID compatibility check of one drive: 0 with the reply's generic and
// OEM attributes, or the action's status.
U32 compatibility(U32 ctrlId, U16 devHandle, U32* generic, U32* oem) {
    // The input lives on this stack frame and the record only points to it, so it has to stay in
    // scope until RaidActionRequest has returned.
    KX_MPI2_RAID_COMPATIBILITY_INPUT in{};
    in.SourceDevHandle = 0;
    in.CandidateDevHandle = devHandle;
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    KX_MPI2_RAID_ACTION_REQUEST req{};
    req.Action = KX_MPI2_RAID_ACTION_COMPATIBILITY_CHECK;
    // The request travels in the record's raw area while the handles go as separate data, so both
    // the copy and the pData and dataLen fields are needed.
    std::memcpy(rec.request.raw, &req, sizeof req);
    rec.direction = 1;
    rec.dataLen = sizeof in;
    rec.pData = &in;
    const U32 rc = RaidActionRequest(&rec);
    if (rc != 0)
        return rc;
    // The result comes back inside the reply's ActionData, not in the data buffer. The two outputs
    // are written only on this path, which is why callers set theirs to 0 beforehand.
    KX_MPI2_RAID_COMPATIBILITY_RESULT result;
    std::memcpy(&result, rec.reply + offsetof(KX_MPI2_RAID_ACTION_REPLY, ActionData), sizeof result);
    *generic = result.GenericAttributes;
    *oem = result.OEMSpecificAttributes;
    return 0;
}

// A RAID physical disk page 0 by number, or by handle when the number is 0xFF.
U32 readPhysDisk0(U32 ctrlId, U8 number, U16 handle, KX_MPI2_CONFIG_PAGE_RD_PDISK_0* out) {
    // The page goes into a buffer of its own and reaches *out only after a good read. On failure
    // *out keeps what the caller put there, and callers rely on that by passing a zeroed page.
    PageBuf buf = newPage(kPhysDisk0Length);
    if (!buf)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, handle, handle, number);
    const U32 rc = readInto(buf, [&](U8** p) { return GetPhysDiskPage0(&sel, p); });
    if (rc == 0 && buf)
        *out = viewOf<KX_MPI2_CONFIG_PAGE_RD_PDISK_0>(buf.get());
    // The buffer is tested again after the read, so one that is null by now counts as a failed
    // allocation even if the read itself reported 0.
    return buf ? rc : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
}

// The link speed of a drive from its adapter phy or its expander phy.
void fillLinkSpeed(U32 ctrlId, const MPI2_CONFIG_PAGE_SAS_DEV_0& dev, KX_PD_INFO* info) {
    // Enclosure handle 1 is taken as a drive on one of the adapter's own phys, so the phy number
    // is looked up in the adapter's phy page. Otherwise the number belongs to the parent expander.
    // A failure on either path is only logged and leaves the speed at 0.
    if (dev.EnclosureHandle == 1) {
        PageBuf phy = newPage(sizeof(MPI2_CONFIG_PAGE_SAS_PHY_0));
        const U32 rc = phy ? readInto(phy, [&](U8** p) { return GetSASPhyPage0(ctrlId, dev.PhyNum, p); })
                           : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
        if (rc != 0 || !phy) {
            DebugLog("GetPDInfoFunc: GetSASPhyPage0 failed, rval %x\n", rc);
            return;
        }
        info->linkSpeed = sasRateLow(viewOf<MPI2_CONFIG_PAGE_SAS_PHY_0>(phy.get()).NegotiatedLinkRate);
        return;
    }
    PageBuf exp = newPage(sizeof(MPI2_CONFIG_PAGE_EXPANDER_1));
    // Form, phy and expander handle share one word: phy 5 on the expander with handle 0x0009 gives
    // 0x10050009.
    const U32 address = kFormExpanderPhy | U32(dev.PhyNum) << 16 | dev.ParentDevHandle;
    const U32 rc = exp ? readInto(exp, [&](U8** p) { return GetSasExpanderPage1(ctrlId, address, p); })
                       : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
    if (rc != 0 || !exp) {
        DebugLog("GetPDInfoFunc: GetSASExpanderPage1 failed, rval %x\n", rc);
        return;
    }
    const auto page = viewOf<MPI2_CONFIG_PAGE_EXPANDER_1>(exp.get());
    // The rate counts only if the expander phy still reports this very drive as attached;
    // otherwise the speed stays 0. It is in the high nibble here, so 0xA8 becomes 0xA and then 3.
    if (page.AttachedDevHandle == dev.DevHandle)
        info->linkSpeed = sasRateLow(U8(page.NegotiatedLinkRate >> 4));
}

// The enclosure's position: chassis slot, enclosure level or OEM value.
void fillEnclPosition(U32 ctrlId, const QJ_IR_PD_INFO_T& e, KX_PD_INFO* info) {
    DebugLog("GetEnclListFunc : pdi->enclIndex = %x \n", e.enclIndex);
    PageBuf encl = newPage(sizeof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0));
    // Each call reads the page into the same buffer, so the pointer it returns is good only while
    // encl lives, and its contents change with the next call. It is handed on along with the pause
    // so that the shared code can ask for the page again.
    auto read = [&]() -> const U8* {
        const U32 rc =
            encl ? readInto(encl, [&](U8** p) { return GetSasEnclosurePage0(ctrlId, kFormEnclHandle | e.enclIndex, p); })
                 : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
        return rc == 0 ? encl.get() : nullptr;
    };
    // The drive record waits the pause out: nothing here cuts it short.
    auto pause = [] {
        qjcore::Sleep(qjcore::QJ_ENCL_LEVEL_SETTLE_MS);
        return false;
    };
    if (const U8* page = read())
        qjcore::QJEnclPosition(page, &info->enclPosition, pause, read);
}

// Protection information from manufacturing page 10 and the RAID
// compatibility check.
void fillProtection(U32 ctrlId, U16 devHandle, KX_PD_INFO* info) {
    // Cleared first because every early return below has to leave the drive reported as without
    // protection information.
    info->properties.piType = 0;
    info->properties.piFormatted = 0;
    info->properties.piEligible = 0;
    PageBuf page = newPage(sizeof(KX_MPI2_CONFIG_PAGE_MAN_10));
    const U32 rc = page ? readInto(page, [&](U8** p) { return GetManufacturingPage10(ctrlId, p); })
                        : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
    if (rc != 0 || !page) {
        DebugLog("GetPdInfoFunc: GetManufacturingPage10 failed : 0x%x!!!\n", rc);
        return;
    }
    if (page.get()[4] == 0) {
        DebugLog("GetPdInfoFunc: OEM identifier not found.\n");
        return;
    }
    // Without this bit in the page the compatibility check is not sent at all, which spares the
    // adapter a RAID action per drive.
    if ((page.get()[13] & 0x01) == 0)
        return;
    U32 generic = 0;
    U32 oem = 0;
    if (compatibility(ctrlId, devHandle, &generic, &oem) != 0)
        return;
    if (oem & KX_MPI2_RAID_COMPAT_OEMATTRIB_PI_CAPABLE) {
        info->properties.piType = 2;
        info->properties.piFormatted = 1;
        info->properties.piEligible = 1;
        if (oem & KX_MPI2_RAID_COMPAT_OEMATTRIB_PI_ENABLED)
            DebugLog("GetPdInfoFunc: PD is PI Enabled, %d\n", int(devHandle));
        else
            DebugLog("GetPdInfoFunc: PD is PI Disabled, %d\n", int(devHandle));
    } else {
        DebugLog("GetPdInfoFunc: PD is not PI Supported, %d\n", int(devHandle));
    }
}

// --- the connected-port search over a topology map ------------------------------------------

class PortMap {
  public:
    // Only borrows the map, so the buffer must outlive this object. Offsets and counts come from
    // the map's own contents, which is why the search asks fits before it reads a node.
    PortMap(const U8* map, U32 size) : map_(map), size_(size) {}

    template <typename Node>
    bool fits(U32 offset, U32 bytes = sizeof(Node)) const {
        // Written as a subtraction because offset + bytes could wrap. In a map of 100 bytes, a
        // 16-byte node at offset 90 fails since only 10 bytes remain.
        return offset < size_ && bytes <= size_ - offset;
    }
    // Whether an end-device node at `offset` carries the device id.
    bool isDevice(U32 offset, U16 deviceId) const {
        // Asks only for the part of the node before its bitmap, so a map cut off within the last
        // node's bitmap can still yield that device.
        if (!fits<QJ_TOPOLOGY_END_DEVICE_NODE_T>(offset, offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, deviceBitMap)))
            return false;
        return map_[offset] == QJ_END_DEVICE && qjcore::GetField<U16>(map_, offset + 2) == deviceId;
    }
    // A depth-first search below the expander node at `offset`; an expander
    // already visited (by SAS address) is not entered again.
    bool below(U32 offset, U16 deviceId, std::vector<U64>& visited, int depth) const {
        // The depth limit bounds the recursion, while the visited list ends loops between
        // expanders that point at each other.
        if (depth > int(QJ_TOPOLOGY_MAX_EXPANDERS) || !fits<U8>(offset, QJ_TOPOLOGY_EXPANDER_NODE_HEAD))
            return false;
        const U8 type = map_[offset];
        if (type != QJ_EDGE_EXPANDER_DEVICE && type != QJ_FANOUT_EXPANDER_DEVICE)
            return false;
        const U64 address = qjcore::GetField<U64>(map_, offset + 8);
        if (std::find(visited.begin(), visited.end(), address) != visited.end())
            return false;
        // Recorded before descending, so that a child linking back to this expander is turned
        // away.
        visited.push_back(address);
        // The phy count is the map's own byte and is capped, so a wild value cannot make the loop
        // run past the largest expander.
        const U32 phys = std::min<U32>(map_[offset + 1], QJ_TOPOLOGY_MAX_EXPANDER_PHYS);
        for (U32 i = 0; i < phys; ++i) {
            const U32 at = offset + QJ_TOPOLOGY_EXPANDER_NODE_HEAD + i * sizeof(QJ_TOPOLOGY_EXPANDER_PHY_T);
            if (!fits<QJ_TOPOLOGY_EXPANDER_PHY_T>(at))
                return false;
            const U8 attachedType = map_[at];
            const U16 next = qjcore::GetField<U16>(map_, at + 4);
            // Offset 0 is the head node itself, so here it stands for nothing attached.
            if (next == 0)
                continue;
            if (attachedType == QJ_END_DEVICE && isDevice(next, deviceId))
                return true;
            if ((attachedType == QJ_EDGE_EXPANDER_DEVICE || attachedType == QJ_FANOUT_EXPANDER_DEVICE) &&
                below(next, deviceId, visited, depth + 1))
                return true;
        }
        return false;
    }

  private:
    const U8* map_;
    U32 size_;
};

}  // namespace

// --- drive list ---------------------------------------------------------------------------------

U32 GetPDListIR(U32 ctrlId, void* list, U32 length) {
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    std::vector<QJ_IR_PD_INFO_T> entries;
    // A list whose rebuild a configuration read failed is no list: the
    // drives it lacks would renumber the rest.
    if (!GetPdSnapshot(ctrlId, &entries)) {
        // A failed snapshot with no recorded failure is not an error: the function goes on and
        // builds a list without drives.
        if (const U32 failure = GetPdCacheFailure(ctrlId)) {
            DebugLog("GetPDListIR: the drive list of ctrl 0x%x was not read, rval 0x%x\n", ctrlId,
                     failure);
            return failure;
        }
    }
    std::vector<U8> buf;
    // Building the list can throw. The exception is caught here so that the command answers with a
    // status.
    try {
        buf = qjcore::QJBuildPdList(entries, [](const QJ_IR_PD_INFO_T& e, KX_PD_ADDRESS& a) {
            a.enclIndex = e.enclIndex;
            a.slotNumber = e.slotNumber;
        });
    } catch (const std::bad_alloc&) {
        DebugLog("GetPDListIR: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const U32 size = U32(buf.size());
    // Copies no more than the caller's room and still returns 0 when the list is longer, so
    // success alone does not mean that the whole list arrived.
    std::memcpy(list, buf.data(), std::min(size, length));
    return 0;
}

U32 GetPDList(QJ_LIB_CMD_PARAM_T* p) {
    // Four bytes are the least accepted. The size is judged before the pointer, so a short record
    // with a null pointer gets the size status.
    if (p->dataSize < 4)
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return GetPDListIR(p->ctrlId, p->pData, p->dataSize);
}

// --- connected port ---------------------------------------------------------------------------

U32 SearchPortMap(const U8* map, U32 size, U16 deviceId, U8* bitmap) {
    *bitmap = 0;
    const PortMap pm(map, size);
    // The fixed part of the head must be there before its phy count is read; each phy record is
    // then checked separately in the loop.
    if (!pm.fits<U8>(0, offsetof(QJ_TOPOLOGY_HEAD_NODE_T, phyList)))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    const U32 heads = std::min<U32>(map[offsetof(QJ_TOPOLOGY_HEAD_NODE_T, numPhy)], QJ_TOPOLOGY_MAX_HEAD_PHYS);
    // One visited list serves all head phys. When several of them lead to the same expander, its
    // subtree is searched once, because a match on the first visit would already have ended the
    // search.
    std::vector<U64> visited;
    for (U32 n = 0; n < heads; ++n) {
        const U32 at = offsetof(QJ_TOPOLOGY_HEAD_NODE_T, phyList) + n * sizeof(QJ_TOPOLOGY_HEAD_PHY_T);
        if (!pm.fits<QJ_TOPOLOGY_HEAD_PHY_T>(at))
            break;
        const U8 type = map[at + 1];
        const U16 offset = qjcore::GetField<U16>(map, at + 2);
        if (offset == 0)
            continue;
        const bool found = (type == QJ_END_DEVICE && pm.isDevice(offset, deviceId)) ||
                           ((type == QJ_EDGE_EXPANDER_DEVICE || type == QJ_FANOUT_EXPANDER_DEVICE) &&
                            pm.below(offset, deviceId, visited, 0));
        // The first matching phy ends the search, so at most one bit is set: phy 3 gives 0x08. A
        // match on phy 8 or above does not fit the byte and gives 0, still with status 0.
        if (found) {
            *bitmap = U8(n < 8 ? 1u << n : 0);
            return 0;
        }
    }
    return QJ_STATUS_DEVICE_NOT_FOUND;
}

U32 GetConnectedPortBitmap(U32 ctrlId, U16 deviceId, U8* bitmap) {
    *bitmap = 0;
    // Allocated zeroed, so a part the topology call does not write reads as offset 0, which the
    // search skips.
    std::unique_ptr<U8[]> map(new (std::nothrow) U8[QJ_IR_PORT_MAP_SIZE]());
    if (!map)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 size = QJ_IR_PORT_MAP_SIZE;
    const U32 rc = GetTopologyMap(ctrlId, map.get(), &size);
    // A map longer than the buffer is searched as far as it was written.
    if (rc != 0 && rc != QJ_STATUS_INVALID_DATA_SIZE)
        return rc;
    // The size may come back larger than the buffer, so the smaller of the two limits the search
    // to memory that exists.
    return SearchPortMap(map.get(), std::min(size, QJ_IR_PORT_MAP_SIZE), deviceId, bitmap);
}

// --- media type -------------------------------------------------------------------------------

// Apart from the HBA library's: page 0xB1 only when VPD page 0 lists it, else 0.
U32 GetPDMediaType(const DEVICE_SELECTION* sel, U8* mediaType) {
    *mediaType = 0;
    U8 pages[64] = {};
    // The last argument is needed here: page 0 without it would fetch the standard inquiry data
    // instead of the list of VPD pages.
    U32 rc = FireSCSIInquiry(sel, sizeof pages, pages, 0x00, true);
    // An answer that did not come back whole is passed up as an error. Other failures count as a
    // drive that does not offer the page, which leaves the media type 0 with status 0.
    if (rc != 0)
        return qjcore::QJAnswerNotWhole(rc) ? rc : 0;
    // The listed length is the drive's own claim and is held to the 60 bytes behind the 4-byte
    // header, so the search stays within the buffer.
    const U32 listed = std::min<U32>(qjcore::GetField<U8>(pages, 3), sizeof pages - 4);
    if (std::find(pages + 4, pages + 4 + listed, U8(0xB1)) == pages + 4 + listed)
        return 0;
    U8 b1[64] = {};
    rc = FireSCSIInquiry(sel, sizeof b1, b1, 0xB1);
    if (rc != 0)
        return qjcore::QJAnswerNotWhole(rc) ? rc : 0;
    // A rotation rate of 1 is the standard's value for a non-rotating medium and gives type 1. A
    // 7200 rpm drive reports 0x1C20 and gives 0, as does a drive that reports no rate.
    const U16 rotation = qjcore::GetBigEndian<U16>(b1, 4);
    *mediaType = rotation == 1 ? 1 : 0;
    return 0;
}

// --- drive information --------------------------------------------------------------------------

// Apart from the HBA library's: RAID member, spare and foreign states, sizes from the RAID pages.
U32 GetPDInfoFunc(U32 ctrlId, U16 deviceId, KX_PD_INFO* info) {
    DebugLog("GetPDInfoFunc: Start GetPDInfoFunc for deviceid %d : 0x%x \n", int(deviceId), unsigned(deviceId));
    // Cleared as a whole, so any field a later step skips or fails to read is 0.
    std::memset(info, 0, sizeof *info);
    QJ_IR_PD_INFO_T e;
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return PdNotFoundStatus(ctrlId);
    info->ref.deviceId = deviceId;
    const bool irFirmware = IsCtrlIT(ctrlId) == 0;
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    const U32 capabilities = ctrl ? ctrl->capabilitiesFlags : 0;
    // Carries the cached physical disk number. If that is not 0xFF, the inquiries and block size
    // questions below go out as RAID SCSI IO instead of directly to the drive.
    const DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, e.targetId, e.devHandle, e.physDiskNum);

    // Membership: 1 a member or hot spare, 2 a foreign spare, 0 neither.
    QJ_PD_VOLUME_INFO_T vi;
    std::memset(&vi, 0, sizeof vi);
    vi.volTargetId = kInvalid;
    // A drive whose membership cannot be read is not a free one.
    const U32 volumeRead = GetPDVolumeInfo(ctrlId, e.targetId, &vi);
    if (VolumeInfoFailed(volumeRead)) {
        DebugLog("GetPDInfoFunc: GetPDVolumeInfo failed rval 0x%x\n", volumeRead);
        return volumeRead;
    }
    KX_MPI2_CONFIG_PAGE_RD_PDISK_0 pd0{};
    int kind = 0;
    bool hotSpare = false;
    U8 spareNumber = 0xFF;
    // The spare lookup is skipped for a volume member. It answers 1 for a spare and 0 for none;
    // any other value is a failure and ends the function, so that an unreadable state is not shown
    // as a free drive.
    const U32 spare = vi.membership != 0 ? 0 : IsPdHSP(ctrlId, deviceId, &spareNumber);
    if (spare != 0 && spare != 1) {
        DebugLog("GetPDInfoFunc: IsPdHSP failed rval 0x%x\n", spare);
        return spare;
    }
    if (vi.membership != 0) {
        // The membership lookup already brought the physical disk page along, so a member needs no
        // second read.
        std::memcpy(&pd0, vi.physDiskPage0, sizeof pd0);
        kind = 1;
    } else if (spare == 1) {
        hotSpare = true;
        const U32 rc = readPhysDisk0(ctrlId, spareNumber, e.devHandle, &pd0);
        if (rc == QJ_STATUS_MEMORY_ALLOC_FAILED) {
            DebugLog("GetPDInfoFunc: Memory alloc failed\n");
            return rc;
        }
        // A spare whose volume is inactive is foreign. hotSpare stays true for it, so kind and
        // hotSpare have to be looked at together further down.
        kind = (pd0.PhysDiskStatusFlags & kStatusForeign) ? 2 : 1;
    } else {
        // Not a member: the adapter may still know the disk by its handle.
        const U32 rc = readPhysDisk0(ctrlId, 0xFF, e.devHandle, &pd0);
        if (rc == QJ_STATUS_MEMORY_ALLOC_FAILED) {
            DebugLog("GetPDInfoFunc: Memory alloc failed\n");
            return rc;
        }
    }
    DebugLog("GetPdInfoFunc: Scsi dev type = %x", e.scsiDevType);
    // Taken from the cached device type, not from the inquiry sent below, because the block size
    // is settled before that inquiry goes out.
    const bool disk = e.scsiDevType == 0;

    if (disk) {
        // With this capability the sector size comes from the compatibility check, as 4096 or 512,
        // and a failed check ends the function. Otherwise the drive is asked for its block length,
        // and a failure there just leaves 0.
        if (irFirmware && (capabilities & kIocCapFourK)) {
            U32 generic = 0;
            U32 oem = 0;
            const U32 rc = compatibility(ctrlId, e.devHandle, &generic, &oem);
            if (rc != 0) {
                DebugLog("GetPdInfoFunc: RAID Compatibility Action Failed : 0x%x!!!\n", rc);
                return rc;
            }
            if (generic & KX_MPI2_RAID_COMPAT_GENATTRIB_4K_SECTOR) {
                info->userDataBlockSize = 4096;
                DebugLog("GetPdInfoFunc: PD is 4K Supported, %d\n", int(deviceId));
            } else {
                info->userDataBlockSize = 512;
                DebugLog("GetPdInfoFunc: PD is 512 Supported, %x\n", unsigned(deviceId));
            }
        } else {
            U16 blockLength = 0;
            GetBlockSize(&sel, &blockLength);
            info->userDataBlockSize = blockLength;
            DebugLog("GetPdInfoFunc: PD blocklength is ,  %x\n", unsigned(blockLength));
        }
        if (kind == 0) {
            PageBuf man4 = newPage(sizeof(KX_MPI2_CONFIG_PAGE_MAN_4));
            const U32 rc = man4 ? readInto(man4, [&](U8** p) { return GetManufacturingPage4(ctrlId, p); })
                                : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
            if (rc != 0)
                DebugLog("GetPDInfoFunc: GetManufacturingPage4 failed, rval = %d\n", int(rc));
            info->fwState = KX_PD_STATE_UNCONFIGURED_GOOD;
        }
    }

    // State, then the drive's own identity.
    if (kind == 1) {
        // The mask drops bit 2, so states 3 and 7 both pass: 7 & 0xFB is 3. A spare in another
        // state is mapped like a member, so that a failed spare is not shown as a ready one.
        if (hotSpare && (pd0.PhysDiskState & 0xFB) == 3) {
            info->fwState = KX_PD_STATE_HOT_SPARE;
        } else {
            U8 state = 0;
            MapPdState(&pd0, &state);
            info->fwState = state;
        }
        DebugLog("GetPDInfoFunc: deviceId = %d, pRaidPhysPage0->PhysDiskState = 0x%X\n", int(deviceId),
                 unsigned(pd0.PhysDiskState));
    } else {
        info->fwState = KX_PD_STATE_UNCONFIGURED_GOOD;
    }
    // Any failure ends the function, since the device type reported below is taken from the first
    // byte of this answer.
    U32 rc = FireSCSIInquiry(&sel, kInquiryLength, info->inquiryData, 0);
    if (rc != 0)
        return rc;
    rc = FireSCSIInquiry(&sel, kVpd83Length, info->vpdPage83, 0x83);
    // A page the drive does not have leaves its part of the record empty;
    // an answer that did not come back whole is no answer.
    if (rc == 0x7115 || rc == QJ_STATUS_DEVICE_NOT_FOUND || rc == 0x7008 || qjcore::QJAnswerNotWhole(rc))
        return rc;

    info->badBlockTableFull = U8(vi.badBlockTableFull);
    info->notCertified = (pd0.PhysDiskStatusFlags & kStatusNotCertified) ? 1 : 0;

    PageBuf devBuf = newPage(sizeof(MPI2_CONFIG_PAGE_SAS_DEV_0));
    rc = devBuf ? readInto(devBuf, [&](U8** p) { return GetSasDevicePage0(ctrlId, kFormHandle | e.devHandle, p); })
                : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
    if (rc != 0 || !devBuf) {
        DebugLog("GetPDInfoFunc: GetSASDevicePage0 failed, devSel.TargetID: %d, rval %x\n", int(e.targetId), rc);
        return rc != 0 ? rc : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
    }
    const auto dev = viewOf<MPI2_CONFIG_PAGE_SAS_DEV_0>(devBuf.get());
    fillLinkSpeed(ctrlId, dev, info);
    info->deviceSpeed = 0;
    info->linkSpeedOther = info->linkSpeed;

    info->enclDeviceId = e.enclDeviceId;
    info->enclIndex = e.enclIndex;
    info->slotNumber = e.slotNumber;
    info->enclPartnerDeviceId = e.partnerEnclDeviceId;
    info->pathInfo.enclLogicalID = e.enclosureLogicalId;
    DebugLog("GetPDInfoFunc: enclosureLogicalID %llx", static_cast<unsigned long long>(e.enclosureLogicalId));
    const U8 type = info->inquiryData[0] & 0x1F;
    // Device type 0x14 is reported as 0, so the tool sees such a drive as a disk. The local disk
    // flag does not change, as it follows the cached type.
    info->scsiDevType = type == 0x14 ? 0 : type;
    U8 ports = 0;
    // A failure is only logged: the bitmap was cleared at the start of the lookup, so the drive is
    // reported without a connected port.
    rc = GetConnectedPortBitmap(ctrlId, deviceId, &ports);
    if (rc != 0)
        DebugLog("GetPDInfoFunc: GetConnectedPortBitmap failed, rval %x\n", rc);
    info->connectedPortBitmap = ports;

    // These flags can overlap. A spare of an inactive volume has kind 2 and sets both the spare
    // and the foreign flag, while inVD needs kind 1 and no spare.
    info->state.inVD = kind == 1 && !hotSpare;
    info->state.isGlobalSpare = hotSpare;
    info->state.isForeign = kind == 2;
    if (disk)
        info->interfaceType = 0;
    if (dev.DeviceInfo & 0x280) {
        info->state.intf = 3;
        if (disk)
            info->interfaceType = 3;
    }
    // Tested after the mask above, so it wins if both match. state.intf is set for every device
    // type, interfaceType only for disks.
    if (dev.DeviceInfo & 0x400) {
        info->state.intf = 2;
        if (disk)
            info->interfaceType = 2;
    }

    if (disk) {
        if (!irFirmware) {
            U64 size = 0;
            rc = FireReadCapacity(&sel, &size, 0);
            if (rc != 0)
                DebugLog("GetPdInfoFunc: FireReadCapacity : Failed to read capacity of drive, rawSize = %d, rval = %d\n",
                         int(size), int(rc));
            // Only an answer that did not come back whole ends the function. Other failures leave
            // the size 0, which marks the drive as bad below.
            if (qjcore::QJAnswerNotWhole(rc))
                return rc;
            // This firmware keeps no RAID page to take a coerced size from, so all three sizes get
            // the same value, the address of the last block and not the number of blocks.
            info->rawSize = info->nonCoercedSize = info->coercedSize = size;
        } else {
            KX_MPI2_CONFIG_PAGE_RD_PDISK_0 sizes{};
            // A free drive has no physical disk number, so 0xFF makes the read go by its device
            // handle.
            const U8 number = kind == 0 ? U8(0xFF) : pd0.PhysDiskNum;
            rc = readPhysDisk0(ctrlId, number, e.devHandle, &sizes);
            if (rc != 0)
                DebugLog("GetPdInfoFunc: GetSize : Failed to get size, rawSize = %d, rval = %d\n", 0, int(rc));
            info->coercedSize = sizes.CoercedMaxLBA;
            info->nonCoercedSize = sizes.HostMaxLBA;
            info->rawSize = sizes.DeviceMaxLBA;
        }
        // A size of 0 overrides the state chosen above, a member's or spare's included. It has to
        // come before the progress and allowed-operation steps, which go by fwState.
        if (info->rawSize == 0)
            info->fwState = KX_PD_STATE_UNCONFIGURED_BAD;
    }

    info->pathInfo.count = e.pathCount;
    info->pathInfo.isPathBroken = e.pathBitmap & 0x0F;
    info->pathInfo.sasAddr[0] = e.sasAddr[0];
    info->pathInfo.sasAddr[1] = e.sasAddr[1];
    if (irFirmware && info->fwState != KX_PD_STATE_FAILED) {
        U8 waiting = 0;
        const U32 progress = FillPdProgressInfo(ctrlId, deviceId, &info->progInfo, &waiting);
        if (progress != 0)
            DebugLog("GetPDInfoFunc: FillPdProgressInfo failed, rval %x\n", progress);
        else if (waiting)
            DebugLog("GetPDInfoFunc: deviceId %d is out of sync, its rebuild has not started\n", int(deviceId));
    }
    DebugLog("GetPDInfoFunc: QJ_PD_State = 0x%X\n", unsigned(info->fwState));

    // Allowed operations.
    std::memset(&info->allowedOps, 0, sizeof info->allowedOps);
    KX_MPI2_CONFIG_PAGE_RAID_VOL_0 vol{};
    // Stays false when the drive has no volume, the volume's handle cannot be found or its page
    // cannot be read. The rules that need the page are then skipped rather than judged on zeros.
    bool volRead = false;
    if (e.volTargetId != kInvalid) {
        S32 handle = -1;
        if (mapBusTargetToDevHandle(ctrlId, 0, e.volTargetId, &handle, 1) == 0) {
            PageBuf volBuf = newPage(sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0));
            DEVICE_SELECTION vs = qjcore::QJSelect(ctrlId, e.volTargetId, U16(handle), 0, 1);
            if (volBuf && readInto(volBuf, [&](U8** p) { return GetRaidVolumePage0(&vs, p); }) == 0 && volBuf) {
                vol = viewOf<KX_MPI2_CONFIG_PAGE_RAID_VOL_0>(volBuf.get());
                volRead = true;
            }
        }
    }
    if (volRead) {
        // A firmware download is refused unless the volume is in state 4 or 5 with both bits of
        // 0x06 clear. State 5 with flags 0x01 permits it; state 3, or state 5 with flags 0x02,
        // does not.
        const bool settled = vol.VolumeState == 4 || vol.VolumeState == 5;
        if (!settled || (vol.VolumeStatusFlags & 0x06) != 0)
            info->allowedOps.fwDownloadNotAllowed = 1;
    }
    if (!irFirmware) {
        info->allowedOps.foreignImportNotAllowed = 1;
    } else {
        if (info->state.isForeign) {
            if (volRead && (vol.InactiveStatus & 0x05) != 0) {
                info->allowedOps.foreignImportNotAllowed = 1;
                DebugLog("GetPdInfoFunc: Drive with deviceId %d and targetId %d has volume with targetId %d that is not "
                         "importable since it has invalid metadata: VolumeStatusFlags: %d",
                         int(deviceId), int(e.targetId), int(e.volTargetId), int(vol.VolumeStatusFlags));
            }
            // A foreign drive is finished here and gets none of the steps below, such as locate,
            // media type and enclosure position. Whatever has to hold for foreign drives as well
            // must be set above this return.
            return 0;
        }
        // Rebuild and online are offered only for an offline drive whose volume is in state 4;
        // taking a drive offline is offered only to members of a volume in state 5.
        if (info->fwState == KX_PD_STATE_OFFLINE && vi.volumeState == 4) {
            info->allowedOps.startRebuild = 1;
            info->allowedOps.makeOnline = 1;
        }
        if (vi.membership != 0 && vi.volumeState == 5)
            info->allowedOps.makeOffline = 1;
    }
    // Follows the refusals in LocatePD, so that the tool does not offer what the command would
    // reject: type 0 never qualifies, and type 2 needs no enclosure device id. Device type 1 is
    // left out here in addition.
    if (e.enclType != 0 && (e.enclDeviceId != kInvalid || e.enclType == 2) && e.scsiDevType != 1)
        info->allowedOps.locate = 1;
    // The spare rule compares the drive's media type: it is read first.
    bool mediaRead = false;
    if (irFirmware && kind == 0) {
        U8 media = 0;
        if (const U32 lost = GetPDMediaType(&sel, &media))
            return lost;
        info->mediaType = media;
        mediaRead = true;
        // The spare rule is handed the record itself, so the fields it looks at must be filled by
        // now; moving this call up would have it judge zeros.
        info->allowedOps.makeSpare = IsSpareAllowed(ctrlId, info, dev.DeviceInfo) ? 1 : 0;
    }
    if (irFirmware && hotSpare)
        info->allowedOps.removeSpare = 1;

    // Drives that skipped the spare check get their media type here, so each drive is asked for it
    // once.
    if (!mediaRead) {
        U8 media = 0;
        if (const U32 lost = GetPDMediaType(&sel, &media))
            return lost;
        info->mediaType = media;
    }
    fillProtection(ctrlId, e.devHandle, info);
    if (disk) {
        U8 lbpbe = 0;
        // The status is not needed: the value is set to 0 before the drive is asked, so a drive
        // that refuses reports no emulation.
        GetEmulatedBlockSize(&sel, &lbpbe);
        info->emulatedBlockSize = lbpbe;
        DebugLog("GetPdInfoFunc: Emulated Block size is ,  %x \n", unsigned(lbpbe));
    }
    fillEnclPosition(ctrlId, e, info);
    DebugLog("GetPDInfoFunc: End GetPDInfoFunc");
    return 0;
}

U32 GetPDInfo(QJ_LIB_CMD_PARAM_T* p) {
    // The record is cleared and filled at its full size, so a smaller buffer has to be refused
    // before GetPDInfoFunc runs.
    if (p->dataSize < sizeof(KX_PD_INFO))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return GetPDInfoFunc(p->ctrlId, p->pdRef.deviceId, static_cast<KX_PD_INFO*>(p->pData));
}

// --- locate -------------------------------------------------------------------------------------

U32 FireSEPRequest(U32 ctrlId, U8* request) {
    qjcore::QJSepOutcome outcome;
    U16 ioc = 0;
    // The outcome serves only to pick the log text; the caller gets the status unchanged.
    const U32 rc = qjcore::QJFireSEPRequest(IrChannel(), ctrlId, request, &outcome, &ioc);
    if (outcome == qjcore::QJSepOutcome::NoMemory)
        DebugLog("FireSEPRequest: Memory alloc failed\n");
    else if (outcome != qjcore::QJSepOutcome::Ok)
        DebugLog("FireSEPRequest: SendMpiIoctl failed rval = 0x%x, IOCStatus 0x%x\n", rc, unsigned(ioc));
    return rc;
}

U32 GetSlotStatus(U32 ctrlId, U8 physDiskNum, U16 devHandle, U32* slotStatus) {
    *slotStatus = 0;
    KX_MPI2_CONFIG_PAGE_RD_PDISK_0 pd0{};
    const U32 rc = readPhysDisk0(ctrlId, physDiskNum, devHandle, &pd0);
    if (rc != 0)
        return rc;
    // Being in a spare pool goes first, so a spare that is also out of sync shows 0x100 and not
    // 0x004.
    U32 status = pd0.HotSparePool != 0 ? 0x100
                 : (pd0.PhysDiskStatusFlags & KX_MPI2_PHYSDISK0_STATUS_FLAG_OUT_OF_SYNC) ? 0x004
                                                                                         : 0;
    if (pd0.PhysDiskState == 3 || pd0.PhysDiskState == 7)
        status |= 0x001;
    // Reasons 1, 3 and 6 replace what was gathered so far, the others add to it. A spare in state
    // 3 has 0x101: reason 3 turns that into 0x002, while reason 5 makes it 0x181.
    switch (pd0.OfflineReason) {
        case 1: status = 0x080; break;
        case 3:
        case 6: status = 0x002; break;
        case 4: status |= 0x001; break;
        case 5:
        case 0xFF: status |= 0x080; break;
        default: break;
    }
    DebugLog("GetSlotStatus: physDiskNum = %d, slotStatus = 0x%x", int(physDiskNum), status);
    *slotStatus = status;
    return 0;
}

U32 LocatePD(U32 ctrlId, U16 deviceId, U8 stopLocate, QJ_PD_LOCATE_STEP_T* step) {
    QJ_IR_PD_INFO_T e;
    // An unknown controller gets the same status as an unknown drive, unlike in the list command,
    // which reports the controller separately.
    if (GetCtrl(ctrlId) == nullptr || !GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    // Type 2 enclosures are let through without a device id because they are addressed by their
    // own handle, chosen below.
    if (e.enclDeviceId == kInvalid && e.enclType != 2) {
        DebugLog("LocatePD: Device Not Within Enclosure\n");
        return QJ_STATUS_PD_CANNOT_LOCATE;
    }
    if (e.enclType == 0) {
        DebugLog("LocatePD: Device within Enclosure, but Enclosure management type is UNKNOWN, can not locate\n");
        return QJ_STATUS_PD_CANNOT_LOCATE;
    }
    // The slot number means something only together with the matching enclosure handle, so type 2
    // takes the sgpio handle and the rest take the enclosure index.
    const U16 enclosure = e.enclType == 2 ? e.sgpioEnclHandle : e.enclIndex;
    return qjcore::QJLocateSlot(FireSEPRequest, IrLevelLog, ctrlId, enclosure, e.slotNumber, stopLocate != 0, step);
}

namespace {
// Start and stop share this path and differ only in the flag, so both check the caller's step
// record in the same way before the drive is looked up.
U32 locateCommand(QJ_LIB_CMD_PARAM_T* p, U8 stopLocate) {
    QJ_PD_LOCATE_STEP_T* step = nullptr;
    if (const U32 rc = qjcore::QJLocateStepOf(p, &step))
        return rc;
    return LocatePD(p->ctrlId, p->pdRef.deviceId, stopLocate, step);
}
}  // namespace

U32 StartLocatePD(QJ_LIB_CMD_PARAM_T* p) { return locateCommand(p, 0); }
U32 StopLocatePD(QJ_LIB_CMD_PARAM_T* p) { return locateCommand(p, 1); }

// --- driver version -----------------------------------------------------------------------------

namespace {

// Apart from the HBA library's OS version query, which logs what it reads.
int osVersion(KX_DRV_DRIVER_VERSION* record) {
    hvk::HvkUname name{};
    if (hvk::hvkUname(&name) == 0) {
        // Terminated by hand because strlen follows and the field might be filled to its last
        // byte.
        name.sysname[sizeof name.sysname - 1] = '\0';
        std::memcpy(record->osName, name.sysname, std::min(sizeof record->osName, std::strlen(name.sysname)));
    }
    int major = 0;
    int minor = 0;
    if (qjcore::qj_get_kernel_version(&major, &minor) == 0) {
        // Sized like the record's field and zeroed, so the copy below overwrites the whole field.
        // Kernel 6.8 gives "6.8" followed by zeros, and a longer text is cut with its terminator
        // kept.
        char text[sizeof record->osVersion] = {};
        std::snprintf(text, sizeof text, "%d.%d", major, minor);
        std::memcpy(record->osVersion, text, sizeof text);
    }
    // Returned whether or not the two queries worked; a query that fails leaves its field as the
    // caller had it.
    return 1;
}

}  // namespace

U32 GetDriverVersionInfo(U32 ctrlId, KX_DRV_DRIVER_VERSION* record) {
    // Both entry points pass the same osVersion callback, so the direct call and the library
    // command report the system in the same way.
    return qjcore::QJGetDriverVersionInfo(ctrlId, record, osVersion);
}
U32 GetDriverVersion(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetDriverVersion(p, osVersion); }

}  // namespace qjir
