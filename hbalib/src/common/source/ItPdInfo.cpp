/*
 * Reports the drives of one controller, as an address list and as a detailed record per device,
 * from a device cache, firmware configuration pages and SCSI commands. GetPDInfo and
 * GetPDAllowedOperation check the caller's buffer and then share GetPDInfoFunc, which looks the
 * device up, sends inquiries, hands over to the SAS or the PCIe fill and then adds sizes, speed,
 * media type and security. The order matters, since later steps read the device type, interface
 * and inquiry bytes that earlier ones stored. Cache entries are worked on as local copies, and
 * SetPdInfoWriteBack carries findings back for later calls.
 */
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjDriverVersion.h"
#include "hbalib/src/core/QjPdList.h"
#include "hbalib/src/common/source/ItPdInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItThreads.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {
// Receptacle ids count from 1, so 0 and 9 are both out of range.
constexpr U8 kMaxReceptacle = 8;
static_assert(sizeof(KX_PD_ADDRESS) == 24, "the list's entries are 24 bytes");
}  // namespace

// The status returned at the end is that of the page 7 read, and the list is copied whatever it
// was, so a nonzero result can come with a filled buffer. The earlier returns, for an unknown
// controller, a failed cache, an empty list or no memory, leave the buffer untouched.
U32 GetPDListIT(U32 ctrlId, void* list, U32 length) {
    const char* fn = "GetPDListIT";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: ERROR: Invalid ctrlId 0x%x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    std::vector<QJ_IT_PD_INFO_T> entries;
    // A list whose rebuild the adapter failed is no list: the drives it
    // lacks would renumber the rest.
    if (!GetPdSnapshot(ctrlId, &entries)) {
        // A snapshot that is refused without a recorded failure is not an error here: control goes
        // on with what entries holds, and an empty vector then gives 0.
        if (const U32 failure = GetPdCacheFailure(ctrlId)) {
            DebugLog(8, "%s: the drive list of ctrl 0x%x was not read, rval 0x%x", fn, ctrlId, failure);
            return failure;
        }
    }
    if (entries.empty())
        return 0;

    // The getter takes the address of this pointer and may put another buffer there, so both the
    // null test and the free below use the pointer as it stands after the call.
    U8* page = static_cast<U8*>(qjcore::QJZeroAlloc(64));
    if (page == nullptr) {
        DebugLog(8, "%s:  Memory alloc pMnfPage7 failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 pageLength = 0;
    U32 rval =
        GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &page, &pageLength);
    // One valid id is enough to set this, and it then governs the entries of all enclosures in the
    // list. If the page cannot be read it stays false and enclosures are listed like drives, by
    // index and slot.
    bool receptacles = false;
    if (rval != 0) {
        DebugLog(8, "%s:  Error getting Man page 7 0x%x", fn, rval);
    } else if (page != nullptr && pageLength > 32) {
        // The getter keeps NumPhys within the entries the page holds.
        for (U32 i = 0; i < page[32]; ++i) {
            // The count is at byte 32, the entries start at byte 36 and are 28 bytes long, with
            // the id at byte 21 of an entry. For i = 2 that is 36 + 56 + 21 = byte 113.
            U8 id = page[36 + 28 * i + 21];
            if (id >= 1 && id <= kMaxReceptacle)
                receptacles = true;
            else
                DebugLog(8,
                         "%s:  Error Invalid ReceptacleID 0x%x for Ph 0x%x in Man Page 7 must be "
                         "between (1..%x)",
                         fn, id, i, kMaxReceptacle);
        }
    }
    std::free(page);

    // The callback fills only the part of an entry that depends on the receptacles. An entry whose
    // own id equals its enclosure id is the enclosure itself; it gets position and connector when
    // receptacles are known, while drives always get index and slot. The index is narrowed to its
    // low byte, so 0x0102 would be stored as 0x02.
    const std::vector<U8> buf = qjcore::QJBuildPdList(entries, [&](const QJ_IT_PD_INFO_T& e, KX_PD_ADDRESS& a) {
        if (receptacles && e.deviceId == e.enclDeviceId) {
            a.enclPosition = e.enclPosition;
            a.enclConnectorIndex = 0;
        } else {
            a.enclIndex = U8(e.enclIndex);
            a.slotNumber = e.slotNumber;
        }
    });
    const U32 size = U32(buf.size());
    // The copy is capped by the caller's length: with a 100 byte list and a length of 64, the
    // first 64 bytes are written.
    std::memcpy(list, buf.data(), std::min(size, length));
    return rval;
}

}  // namespace qjit

// ---- the drive information record -------------------------------------------------------------

namespace qjit {

namespace {

constexpr U32 kPdInfoSize = sizeof(KX_PD_INFO);
// The system state is the default a record starts with; fillSizes changes it to the bad state for
// a disk without usable capacity.
constexpr U8 kStateSystem = 0x40, kStateUnconfiguredBad = 1;
// Zero cannot serve as the mark for no connector, because receptacle id 1 is reported as index 0.
constexpr U8 kNoConnector = 0xFF;
// DeviceInfo bits of a SAS device page.
constexpr U32 kSataOrStp = 0x280, kSspTarget = 0x400, kSataOrSsp = 0x480,
              kSpeedFromEnclosure = 0x5000;

// Fields read of the shared page layouts.
using SasDev0 = MPI2_CONFIG_PAGE_SAS_DEV_0;
using PcieDev0 = MPI26_CONFIG_PAGE_PCIEDEV_0;
using PcieDev2 = MPI26_CONFIG_PAGE_PCIEDEV_2;
// Pages are kept as raw bytes and read at these offsets, one-byte fields by index and wider ones
// through GetField, so no page buffer is accessed through a struct pointer.
constexpr size_t kSasParent = offsetof(SasDev0, ParentDevHandle),
                 kSasPhyNum = offsetof(SasDev0, PhyNum), kSasInfo = offsetof(SasDev0, DeviceInfo),
                 kSasPort = offsetof(SasDev0, PhysicalPort),
                 kSasConnector = offsetof(SasDev0, ConnectorName);
constexpr size_t kEnclFlags = offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, Flags),
                 kEnclLevel = offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, EnclosureLevel);
constexpr size_t kPhyRate = offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, NegotiatedLinkRate);
constexpr size_t kExpAttached = offsetof(MPI2_CONFIG_PAGE_EXPANDER_1, AttachedDevHandle),
                 kExpRate = offsetof(MPI2_CONFIG_PAGE_EXPANDER_1, NegotiatedLinkRate);
constexpr size_t kPcieRate = offsetof(PcieDev0, NegotiatedLinkRate),
                 kPcieRates = offsetof(PcieDev0, SupportedLinkRates),
                 kPcieInfo = offsetof(PcieDev0, DeviceInfo),
                 kPcieLevel = offsetof(PcieDev0, EnclosureLevel),
                 kPcieMaxWidth = offsetof(PcieDev0, MaxPortWidth),
                 kPcieWidth = offsetof(PcieDev0, NegotiatedPortWidth),
                 kPcieConnector = offsetof(PcieDev0, ConnectorName),
                 kPciePort = offsetof(PcieDev0, PhysicalPort);
constexpr size_t kMan5Phys = offsetof(MPI2_CONFIG_PAGE_MAN_5, NumPhys),
                 kMan7Phys = offsetof(MPI2_CONFIG_PAGE_MAN_7, NumPhys),
                 kMan7Entries = offsetof(MPI2_CONFIG_PAGE_MAN_7, ConnectorInfo),
                 kMan7Entry = sizeof(MPI2_MANPAGE7_CONNECTOR_INFO),
                 kMan7Connector = offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, Connector),
                 kMan7Receptacle = offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, ReceptacleID);
constexpr size_t kEkmFlags = offsetof(KX_CONFIG_PAGE_EKM_HELPER_0, Flags);
constexpr size_t kMan30Edfb = offsetof(MPI2_CONFIG_PAGE_MAN_30, EDFBFlags);

// A page buffer of the getters: malloc'd, replaced by a longer page, freed
// whichever way the caller leaves.
struct Page {
    // The owned buffer. Getters are given its address, so a pointer taken from it before a call
    // may no longer be valid afterwards.
    U8* p = nullptr;
    // A failed allocation leaves p null rather than throwing, so users test the object before
    // handing it to a getter.
    explicit Page(U32 length) : p(static_cast<U8*>(qjcore::QJZeroAlloc(length))) {}
    ~Page() { std::free(p); }
    // A copy would own the same buffer, and the second destructor would free it twice.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    explicit operator bool() const { return p != nullptr; }
};

// An enclosure is entered in the cache as its own enclosure, which is what tells it from the
// drives inside it.
bool isEnclosure(const QJ_IT_PD_INFO_T& e) {
    return e.deviceId == e.enclDeviceId;
}

// Callers that need another page or LUN change single fields of the returned value, such as
// devHandle, phyNum, pageForm or physDiskNumOrLun, and keep the rest.
DEVICE_SELECTION selectionOf(U32 ctrlId, const QJ_IT_PD_INFO_T& e, U16 handle) {
    return qjcore::QJSelect(ctrlId, e.targetId, handle, 0, 2);
}

// The receptacle of the connector whose name the device page gives, from
// manufacturing page 7; 0xFF when none matches or its id is out of range.
U8 connectorIndexOf(const U8* man7, const U8* name) {
    const char* fn = "fillConnectorIndex";
    if (man7 == nullptr)
        return kNoConnector;
    for (U32 i = 0; i < man7[kMan7Phys]; ++i) {
        const U8* entry = man7 + kMan7Entries + kMan7Entry * i;
        const U8* connector = entry + kMan7Connector;
        DebugLog(2,
                 "%s: nPhy 0x%x : ManPage 7 Connector:%.16s, pDevPage0->ConnectorName:%.4s, "
                 "sizeof(pDevPage0->ConnectorName) 0x%x",
                 fn, i, reinterpret_cast<const char*>(connector),
                 reinterpret_cast<const char*>(name), 4u);
        // An unused page 7 entry or a device page with a blank name must not match. Without this
        // test a blank name would match the first entry with a connector, as the comparison below
        // accepts a space as the end of the name.
        if (connector[0] == 0 || name[0] == ' ')
            continue;
        // Four equal characters match. Otherwise the first difference decides, and it counts as a
        // match when either text ends there, by a space in the device page or a zero in page 7.
        // "C0" followed by zero matches "C0" followed by spaces at k = 2, while "C0" against "C1"
        // fails at k = 1.
        bool found = true;
        for (U32 k = 0; k < 4; ++k) {
            if (connector[k] == name[k])
                continue;
            found = name[k] == ' ' || connector[k] == 0;
            break;
        }
        DebugLog(2, "%s: index 0x%x found = %d", fn, i, found ? 1 : 0);
        if (!found)
            continue;
        // The 1-based id becomes a 0-based index, so 3 is returned as 2. The first matching entry
        // settles the result: an id out of range ends the search with 0xFF and later entries are
        // not tried.
        const U8 id = entry[kMan7Receptacle];
        if (id >= 1 && id <= 8)
            return U8(id - 1);
        DebugLog(4, "%s: RceptacalID Invalid! 0x%x", fn, id);
        return kNoConnector;
    }
    return kNoConnector;
}

// Manufacturing page 7 for the connector match (null when unreadable).
struct Man7 {
    // The starting size only; the getter may exchange the buffer for a longer one.
    Page page{64};
    bool ok = false;
    U32 status = 0;
    explicit Man7(U32 ctrlId) {
        if (!page) {
            status = QJ_STATUS_MEMORY_ALLOC_FAILED;
            return;
        }
        // The buffer exists before the read, so a non-null pointer does not prove that it holds a
        // page. The result is kept in ok, and get() gives null without it, which connectorIndexOf
        // answers with 0xFF.
        ok = GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &page.p) == 0 &&
             page.p != nullptr;
    }
    const U8* get() const { return ok ? page.p : nullptr; }
};

// Whether the adapter has more phys than the port bitmap can tell apart.
bool manyPorts(U32 ctrlId) {
    Page man5(32);  // the nominal length; the read may enlarge it
    // Failures answer false, which makes fillPorts use the bitmap form.
    if (!man5)
        return false;
    const U32 rval = GetManufacturingPage5(ctrlId, &man5.p);
    if (rval != 0 || man5.p == nullptr) {
        DebugLog(2, "%s: GetManufacturingPage5 failed rval 0x%x", "fillDeviceInfo", rval);
        return false;
    }
    DebugLog(2, "%s: pMnfPage5->NumPhys: %d", "fillDeviceInfo", man5.p[kMan5Phys]);
    // 16 phys still use the bitmap; 17 is the first count that does not.
    return man5.p[kMan5Phys] > 16;
}

// The port goes to one of two places in the record, and the other keeps the zero from the initial
// clearing. The second path is added only when its page was read, so a lost alternate page still
// leaves the first port reported.
void fillPorts(KX_PD_INFO* info, bool many, U8 port, bool multipath, bool altRead, U8 altPort) {
    const char* fn = "fillDeviceInfo";
    if (many) {
        info->pathInfo.connectedPortNumbers[0] = port;
        DebugLog(2, "%s: Entered m_portCount >16 case; filling connectedPortNumbers[0] to 0x%x", fn,
                 port);
        if (multipath && altRead)
            info->pathInfo.connectedPortNumbers[1] = altPort;
        return;
    }
    info->connectedPortBitmap = port;
    DebugLog(2, "%s: set lower nibble using PhysicalPort 0x%x", fn, port);
    if (multipath && altRead) {
        // The second path takes the upper four bits: port 1 with alternate port 3 gives 0x01 |
        // 0x30 = 0x31. The mask keeps a larger alternate port from being shifted out of the byte.
        info->connectedPortBitmap = U8(info->connectedPortBitmap | ((altPort & 0x0F) << 4));
        DebugLog(2, "%s: set upper nibble using PhysicalPort 0x%x after oring with 0xF", fn,
                 altPort);
    }
}

// Common to the SAS and PCIe fills. The device type comes from the caller's copy of the cache
// entry, which GetPDInfoFunc may have just corrected from the inquiry data.
void fillEnclosureFields(KX_PD_INFO* info, const QJ_IT_PD_INFO_T& e) {
    info->enclDeviceId = e.enclDeviceId;
    info->enclIndex = U8(e.enclIndex);
    info->slotNumber = e.slotNumber;
    info->enclPartnerDeviceId = e.partnerEnclDeviceId;
    info->mediaErrCount = 0;
    info->scsiDevType = e.scsiDevType;
}

// The device's own page 0 by its handle; false (logged) when it cannot be
// read, which ends a fill.
bool readOwnPage(U32 (*getter)(const DEVICE_SELECTION*, U8**), const DEVICE_SELECTION& sel,
                 Page* page, const char* fn) {
    if (!*page)
        return false;
    // Both getters have the same signature, so one helper serves SAS and PCIe. The page pointer is
    // tested after the call because the getter may have replaced it.
    const U32 rval = getter(&sel, &page->p);
    if (rval != 0 || page->p == nullptr) {
        DebugLog(8, "%s:  GetSASDevicePage0 failed, devSel.TargetID: 0x%x, rval %x", fn,
                 sel.targetId, rval);
        return false;
    }
    return true;
}

// Link speeds of a drive in an enclosure the adapter manages: from the
// parent expander's phy, or from the adapter's own phy when the drive sits
// in an SES enclosure behind it; the rate as the drive sees it when the
// adapter buffers its frames.
void fillLinkSpeeds(U32 ctrlId, const QJ_IT_PD_INFO_T& e, const DEVICE_SELECTION& sel,
                    const U8* dev, U8 mng, KX_PD_INFO* info) {
    const char* fn = "fillSasDeviceInfo";
    const U16 parent = GetField<U16>(dev, kSasParent);
    const U8 phyNum = dev[kSasPhyNum];
    // Zero stands for an unknown rate. It remains when the page read below fails or describes
    // another device, and it is then converted like a real code.
    U8 rate = 0;
    U32 rval = 0;
    // The adapter's own phy describes the drive's link only in management mode 1, and only for a
    // drive. In other modes, and for the enclosure device itself, the phy is looked up on the
    // parent expander.
    if (mng != 1 || isEnclosure(e)) {
        DEVICE_SELECTION expSel = sel;
        // The expander page is selected by the parent's handle together with the phy the device
        // hangs on, so the drive's own handle is replaced in the copy.
        expSel.devHandle = parent;
        expSel.phyNum = phyNum;
        expSel.pageForm = 2;
        Page exp1(sizeof(MPI2_CONFIG_PAGE_EXPANDER_1));
        rval = exp1 ? GetSASExpanderPage1(&expSel, &exp1.p) : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
        if (rval != 0 || exp1.p == nullptr) {
            DebugLog(2, "%s:  GetSASExpanderPage1 failed, rval %x", fn, rval);
        } else if (GetField<U16>(exp1.p, kExpAttached) == e.devHandle) {
            rate = exp1.p[kExpRate];
            DebugLog(2, "%s:  EXP Page: linkSpeed 0x%x linkSpeedPhysical 0x%x ", fn, rate >> 4,
                     rate & 0x0F);
        }
    } else {
        Page phy0(sizeof(MPI2_CONFIG_PAGE_SAS_PHY_0));
        rval = phy0 ? GetSASPhyPage0(ctrlId, phyNum, &phy0.p) : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
        if (rval != 0 || phy0.p == nullptr) {
            DebugLog(2, "%s:  GetSASPhyPage0 failed, rval %x", fn, rval);
        } else {
            rate = phy0.p[kPhyRate];
            DebugLog(2, "%s:  linkSpeed 0x%x physicalLinkSpeed 0x%x", fn, rate >> 4, rate & 0x0F);
        }
    }
    Page man30(sizeof(MPI2_CONFIG_PAGE_MAN_30));
    // If page 30 cannot be had, buffering counts as off and both speeds come from the same four
    // bits.
    bool edfb = false;
    if (!man30) {
        DebugLog(8, "%s: [pMnfPage30] Memory alloc failed; unable to get EDFB negotiated link rate",
                 fn);
    } else {
        rval = GetManufacturingPage30(ctrlId, &man30.p);
        if (rval != 0 || man30.p == nullptr) {
            DebugLog(8, "%s: GetManufacturingPage30 failed returned rval: 0x%x", fn, rval);
        } else {
            const U32 flags = GetField<U32>(man30.p, kMan30Edfb);
            // The bit has inverse sense: clear means that buffering is enabled.
            edfb = (flags & 0x1) == 0;
            DebugLog(2, "%s: GetManufacturingPage30 EDFBFlags is 0x%x", fn, flags);
            DebugLog(2, "%s: isEdfbEnabled is 0x%x", fn, edfb ? 1u : 0u);
        }
    }
    // The low four bits are the physical link rate, the high four the rate seen with buffering.
    // For a rate byte of 0xBA, linkSpeed is converted from 0xB with buffering and from 0xA
    // without, and linkSpeedPhysical from 0xA in both cases.
    info->linkSpeed = SasLinkRateCode(edfb ? U8(rate >> 4) : U8(rate & 0x0F));
    info->linkSpeedPhysical = SasLinkRateCode(U8(rate & 0x0F));
}

// The SAS fill: link speeds, ports, interface and connectors from the
// device's own pages; *mng receives the enclosure's management mode.
void fillSasDeviceInfo(U32 ctrlId, const QJ_IT_PD_INFO_T& e, KX_PD_INFO* info, U8* mng) {
    const char* fn = "fillSasDeviceInfo";
    DEVICE_SELECTION sel = selectionOf(ctrlId, e, e.devHandle);
    Page dev(sizeof(SasDev0));
    // Without its own page the device has nothing to report here. The fill returns no status, so
    // GetPDInfoFunc goes on with the defaults it set beforehand.
    if (!readOwnPage(GetSASDevicePage0, sel, &dev, fn))
        return;
    U32 rval = 0;
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    DebugLog(2, "%s: m_portCount: %d", fn, ctrl ? ctrl->portCount : 0);
    const bool many = manyPorts(ctrlId);

    // A zero index means the entry has no enclosure handle of that kind, and the SGPIO handle is
    // used instead.
    const U16 enclHandle = e.enclIndex != 0 ? e.enclIndex : e.sgpioEnclHandle;
    DebugLog(2, "%s: fillSasDeviceInfo : pdi->enclIndex = %x ", fn, e.enclIndex);
    DEVICE_SELECTION enclSel = sel;
    enclSel.devHandle = enclHandle;
    enclSel.pageForm = 1;
    Page encl(sizeof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0));
    if (!encl)
        return;
    rval = GetSASEnclosurePage0(&enclSel, &encl.p);
    // A drive in no enclosure the adapter manages has no page to read: only
    // the speeds, which depend on the enclosure's kind, and the enclosure
    // level are left out; its ports, interface and connectors are its own.
    const bool enclRead = rval == 0 && encl.p != nullptr;
    // On failure *mng keeps the caller's 0, so the test for mode 1 in GetPDInfoFunc does not hold.
    // On success it is the low four bits of the flags, and it must be set before fillLinkSpeeds
    // uses it.
    if (!enclRead)
        DebugLog(2, "%s:  GetSasEnclosurePage0 failed returned rval: 0x%x", fn, rval);
    else
        *mng = U8(GetField<U16>(encl.p, kEnclFlags) & 0x000F);

    info->linkSpeed = info->linkSpeedPhysical = 0;
    if (enclRead)
        fillLinkSpeeds(ctrlId, e, sel, dev.p, *mng, info);
    info->deviceSpeed = 0;

    // A valid partner enclosure is the sign of a second path, whose device page is read through
    // the alternate handle.
    const bool multipath = e.partnerEnclDeviceId != QJ_INVALID_HANDLE;
    Page alt(sizeof(SasDev0));
    bool altRead = false;
    if (multipath && alt) {
        DEVICE_SELECTION altSel = selectionOf(ctrlId, e, e.altDevHandle);
        altRead = GetSASDevicePage0(&altSel, &alt.p) == 0 && alt.p != nullptr;
    }
    fillPorts(info, many, dev.p[kSasPort], multipath, altRead, altRead ? alt.p[kSasPort] : 0);

    fillEnclosureFields(info, e);
    info->pathInfo.enclLogicalID = e.enclosureLogicalId;
    DebugLog(2, "%s: enclosureLogicalID %llx", fn,
             static_cast<unsigned long long>(e.enclosureLogicalId));
    // These flags are from the page just read, not from the cached deviceInfo that GetPDInfoFunc
    // uses to choose the fill.
    const U32 deviceInfo = GetField<U32>(dev.p, kSasInfo);
    const bool disk = e.scsiDevType == 0;
    if (disk) {
        info->state.inVD = 0;
        info->state.isGlobalSpare = 0;
        info->interfaceType = 0;
        DebugLog(2, "%s: pSasDevPg0->DeviceInfo 0x%x", fn, deviceInfo);
    }
    // Any SSP target reports its interface; a SATA one only as a disk.
    if (deviceInfo & kSataOrStp) {
        info->state.intf = 3;
        if (disk)
            info->interfaceType = 3;
    }
    // Tested last, so it wins if bits of both masks are set. The value 2 in interfaceType is also
    // what later makes fillSizes ask for the LUN list.
    if (deviceInfo & kSspTarget) {
        info->state.intf = 2;
        info->interfaceType = 2;
    }
    if (enclRead)
        info->enclPosition = encl.p[kEnclLevel];

    // Read once and used for the connector names of both paths.
    Man7 man7(ctrlId);
    info->pathInfo.connectorIndex[0] = connectorIndexOf(man7.get(), dev.p + kSasConnector);
    if (multipath) {
        DebugLog(2, "%s: Entered multipath case to fill connectorIndex", fn);
        if (!altRead) {
            DebugLog(8, "%s: GetSASDevicePage0 failed; rval 0x%x", fn,
                     U32(QJ_STATUS_DEVICE_NOT_FOUND));
            return;
        }
        info->pathInfo.connectorIndex[1] = connectorIndexOf(man7.get(), alt.p + kSasConnector);
    }
}

// Codes 2 to 6 become 0x80 to 0x84, for example 4 gives 0x82. Other codes give 0, which is
// distinct from the lowest speed.
U8 pcieRate(U8 code) {
    return code >= 2 && code <= 6 ? U8(0x80 + code - 2) : 0;
}
// Turns a lane count into a small code: 1, 2, 4 and 8 lanes become 1 to 4, and any other count, 16
// included, becomes 0.
U8 pcieWidth(U8 lanes) {
    switch (lanes) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        case 8:
            return 4;
        default:
            return 0;
    }
}

void fillPcieDeviceInfo(U32 ctrlId, const QJ_IT_PD_INFO_T& e, KX_PD_INFO* info) {
    const char* fn = "fillPcieDeviceInfo";
    DEVICE_SELECTION sel = selectionOf(ctrlId, e, e.devHandle);
    Page dev(sizeof(PcieDev0));
    if (!readOwnPage(GetPCIEDevicePage0, sel, &dev, fn))
        return;
    U32 rval = 0;
    const U8 negotiated = pcieRate(dev.p[kPcieRate] & 0x0F);
    info->linkSpeed = info->linkSpeedPhysical = negotiated;
    DebugLog(2, "%s:  linkSpeed 0x%x physicalLinkSpeed 0x%x", fn, negotiated, negotiated);
    const U8 supported = dev.p[kPcieRates] & 0x1F;
    info->deviceSpeed = 0;
    // Looks for the fastest supported rate from the top bit down, with the speed code falling in
    // step. For a mask of 0x0F the first hit is 0x08 with speed 0x83. An empty mask ends the loop
    // when the bit is shifted out, and the speed stays 0.
    for (U8 bit = 0x10, speed = 0x84; bit != 0; bit >>= 1, --speed) {
        if (supported & bit) {
            info->deviceSpeed = speed;
            break;
        }
    }
    DebugLog(2, "%s:  deviceSpeed 0x%x ", fn, info->deviceSpeed);

    fillEnclosureFields(info, e);
    if (e.scsiDevType == 0 || e.scsiDevType == 0x0D) {
        info->state.inVD = 0;
        info->state.isGlobalSpare = 0;
        // Cleared first, so a type other than 3 and 4 leaves both interface fields at 0.
        info->state.intf = 0;
        const U32 type = GetField<U32>(dev.p, kPcieInfo) & 0x0F;
        if (type == 3) {
            info->state.intf = 5;
            info->interfaceType = 5;
        } else if (type == 4) {
            info->state.intf = 8;
            info->interfaceType = 8;
        }
    }
    info->enclPosition = dev.p[kPcieLevel];
    info->maxWidth = pcieWidth(dev.p[kPcieMaxWidth]) & 0x0F;
    info->negotiatedWidth = pcieWidth(dev.p[kPcieWidth]) & 0x0F;
    DebugLog(2, "%s: maxWidth: 0x%x, negotiatedWidth: 0x%x", fn, unsigned(info->maxWidth),
             unsigned(info->negotiatedWidth));
    DebugLog(2, "%s: interfaceType: 0x%x, deviceSpeed: 0x%x", fn, info->interfaceType,
             info->deviceSpeed);

    // The identifiers of page 2 are optional. When the read fails they stay 0 and the fill goes
    // on, whereas a failed allocation ends it before connectors and ports.
    if (info->interfaceType == 5 || info->deviceSpeed == 0x80) {
        Page dev2(sizeof(PcieDev2));
        if (!dev2) {
            DebugLog(8, "%s: Memory alloc failed for MPI26_CONFIG_PAGE_PCIEDEV_2", fn);
            return;
        }
        rval = GetPCIEDevicePage2(&sel, &dev2.p);
        if (rval != 0 || dev2.p == nullptr) {
            DebugLog(8, "%s:  GetSASDevicePage2 failed, devSel.TargetID: 0x%x, rval %x", fn,
                     sel.targetId, rval);
        } else {
            info->nvmePciConfig.vendorId = GetField<U16>(dev2.p, offsetof(PcieDev2, VendorID));
            info->nvmePciConfig.deviceId = GetField<U16>(dev2.p, offsetof(PcieDev2, DeviceID));
            info->nvmePciConfig.subSystemVendorId =
                GetField<U16>(dev2.p, offsetof(PcieDev2, SubsystemVendorID));
            info->nvmePciConfig.subSystemDeviceId =
                GetField<U16>(dev2.p, offsetof(PcieDev2, SubsystemID));
            info->nvmePciConfig.revisionId = dev2.p[offsetof(PcieDev2, RevisionID)];
        }
    }

    const bool multipath = e.partnerEnclDeviceId != QJ_INVALID_HANDLE;
    Man7 man7(ctrlId);
    info->pathInfo.connectorIndex[0] = connectorIndexOf(man7.get(), dev.p + kPcieConnector);
    Page alt(sizeof(PcieDev0));
    bool altRead = false;
    // An alternate page that cannot be read ends the fill here, before fillPorts, so the first
    // port is then not reported either; the SAS fill writes its ports earlier.
    if (multipath) {
        if (!alt) {
            DebugLog(8, "%s: [pAltPcieDevPg0] Memory alloc failed", fn);
            return;
        }
        DEVICE_SELECTION altSel = selectionOf(ctrlId, e, e.altDevHandle);
        rval = GetPCIEDevicePage0(&altSel, &alt.p);
        if (rval != 0 || alt.p == nullptr) {
            DebugLog(8, "%s: GetPCIEDevicePage0 failed rval 0x%x", fn, rval);
            return;
        }
        altRead = true;
        info->pathInfo.connectorIndex[1] = connectorIndexOf(man7.get(), alt.p + kPcieConnector);
    }
    fillPorts(info, manyPorts(ctrlId), dev.p[kPciePort], multipath, altRead,
              altRead ? alt.p[kPciePort] : 0);
}

// Callback 23: the host's target id and bus of a device handle; false when
// the driver does not map it (a hidden device) or cannot be asked.
bool hostMapping(U32 ctrlId, U16 handle) {
    const char* fn = "GetPDInfoFunc";
    // The question goes to the driver through the native channel, so without that channel no
    // mapping can be learned.
    if (!NativeChannelInUse())
        return false;
    KX_DRV_DEVICE_MAP map{};
    // Both fields start as not mapped, so an answer that leaves them alone is read as a hidden
    // device instead of as target 0 on bus 0.
    map.targetId = KX_DRV_DEVICE_NOT_MAPPED;
    map.bus = KX_DRV_DEVICE_NOT_MAPPED;
    map.devHandle = handle;
    const U32 slot = qjcore::QJMgmtSlot(ctrlId);
    // The slot indexes the array of management handles and has to be checked before it is used.
    if (slot >= qjcore::QJ_MAX_MGMT_HANDLES)
        return false;
    if (qjcore::QJAskDeviceMap(ItChannel().mgmtHandle[slot], &map) != qjcore::QJRecordAnswer::Whole) {
        DebugLog(8, "%s: hvk_MgmtUserCallbackInvoke failed or came back cut short", fn);
        return false;
    }
    DebugLog(2, "%s: id: %d, bus: %d", fn, int(map.targetId), int(map.bus));
    return map.targetId != KX_DRV_DEVICE_NOT_MAPPED && map.bus != KX_DRV_DEVICE_NOT_MAPPED;
}

// SECURITY PROTOCOL IN tells a self-encrypting drive from one that knows
// no security commands. 0, 0x8015, or the status of an answer that did not
// come back whole.
U32 fillSecurity(U32 ctrlId, const QJ_IT_PD_INFO_T& e, KX_PD_INFO* info) {
    const char* fn = "GetPDInfoFunc";
    Page ekm(sizeof(KX_CONFIG_PAGE_EKM_HELPER_0));
    if (!ekm) {
        DebugLog(8, "%s: [pEkmPag0] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // An adapter that does not provide this page is no failure of the record: the security part
    // stays empty and 0 is returned.
    const U32 rval = GetEKMHelperExtendedPage(ctrlId, 0, &ekm.p);
    if (rval != 0 || ekm.p == nullptr) {
        DebugLog(2, "%s: GetEKMHelperExtendedPage failed rval 0x%x", fn, rval);
        return 0;
    }
    const U8 flags = ekm.p[kEkmFlags];
    DebugLog(2, "%s: pEkmPage0->Flags: %d", fn, flags);
    // The command is sent only if bit 0 of the flags is set and the device is a disk. With bit 1
    // set as well, the host must also have the device mapped; with bit 1 clear the driver is not
    // asked.
    if (!(flags & 0x01) || e.scsiDevType != 0)
        return 0;
    if ((flags & 0x02) && !hostMapping(ctrlId, e.devHandle))
        return 0;
    DEVICE_SELECTION sel = selectionOf(ctrlId, e, e.devHandle);
    std::vector<U8> data(512, 0);
    U8 sense[32] = {};
    const U32 sp = FireSCSISecurityProtocolIn(&sel, U32(data.size()), data.data(), sense);
    if (qjcore::QJAnswerNotWhole(sp))
        return sp;
    // Only a sense saying the command is invalid sets the flag in the record. A drive that
    // answers, or fails in another way, leaves the record as it is, and the length is merely
    // logged.
    if (sp == 0 || !isInvalidCommand(sense)) {
        const U32 total = qjcore::GetBigEndian<U32>(data.data());
        DebugLog(2, "%s: total length: 0x%x", "populatePDSecurityInfoForSed", total);
    } else {
        info->security.securityInfoValidHBA = 1;
    }
    return 0;
}

// Sizes of a disk: the sum of its LUNs' READ CAPACITY, asked once per
// rebuild of the cache. 0, 0x820C, or the status of an answer that did not
// come back whole.
U32 fillSizes(U32 ctrlId, QJ_IT_PD_INFO_T* e, KX_PD_INFO* info) {
    const char* fn = "GetPDInfoFunc";
    DebugLog(2, "%s: readCapDone 0x%x", fn, e->readCapDone);
    // The entry carries the results of an earlier successful query, so repeated requests for the
    // same disk need no READ CAPACITY.
    if (!e->readCapDone) {
        U32 lunCount = 0;
        U8 luns[QJ_MAX_LUNS] = {};
        U32 rval = 0;
        // Relies on interfaceType, so the SAS or PCIe fill has to run first. Other interfaces are
        // taken as a single LUN, number 0, since luns is cleared.
        if (info->interfaceType == 2) {
            rval = GetLunInfo(ctrlId, e->targetId, &lunCount, luns);
            if (rval != 0) {
                DebugLog(8, "%s: GetLunInfo failed rval 0x%x", fn, rval);
                if (qjcore::QJAnswerNotWhole(rval))
                    return rval;
                // With no LUNs the loop below is skipped, but rval keeps the failure, so the empty
                // result is not stored as done and the next request asks again.
                lunCount = 0;
            }
        } else {
            lunCount = 1;
        }
        U64 raw = 0;
        U16 blockLength = 0;
        U8 lbpbe = 0;
        // Bounded by the array as well as by the reported count. Capacities add up over the LUNs:
        // two LUNs of 1000 blocks give a raw size of 2000. Block length and lbpbe are not added;
        // they are shared by the calls and later ones may overwrite them.
        for (U32 i = 0; i < lunCount && i < QJ_MAX_LUNS; ++i) {
            DEVICE_SELECTION sel = selectionOf(ctrlId, *e, e->devHandle);
            sel.physDiskNumOrLun = luns[i];
            U64 blocks = 0;
            rval = FireReadCapacity(&sel, &blocks, &blockLength, &lbpbe);
            raw += blocks;
            DebugLog(2, "%s: rawsize 0x%llx", fn, static_cast<unsigned long long>(raw));
        }
        e->rawSize = raw;
        e->userDataBlockSize = blockLength;
        e->emulatedBlockSize = lbpbe;
        if (lunCount == 0 || raw == 0)
            info->fwState = kStateUnconfiguredBad;
        if (rval != 0) {
            DebugLog(8, "%s: Error: FireReadCapacity rval:0x%x.  Assume 0", fn, rval);
            if (rval == QJ_STATUS_DEVICE_NOT_FOUND || qjcore::QJAnswerNotWhole(rval))
                return rval;
            // The low five bits of the first inquiry byte are the device type, so a value above
            // 0x1F means the peripheral qualifier is not zero. Such a device, say with 0x20, goes
            // back from the bad state to the system state.
            if (lunCount >= 1 && info->inquiryData[0] > 0x1F)
                info->fwState = kStateSystem;
        } else {
            DebugLog(2, "%s: FireReadCapacity successful", fn);
            // Marked done only after success, in the local copy and through the write-back in the
            // cache, so a failed query is repeated next time.
            e->readCapDone = 1;
            QJ_PD_WRITE_BACK change;
            change.readCap = true;
            change.emulatedBlockSize = lbpbe;
            change.userDataBlockSize = blockLength;
            change.rawSize = raw;
            SetPdInfoWriteBack(ctrlId, e->deviceId, e->targetId, change);
        }
    } else if (e->rawSize == 0) {
        // The reused results of a disk found empty (no LUN, or no block)
        // say what the first report said.
        info->fwState = kStateUnconfiguredBad;
    }
    // The three sizes are the same here, whether just measured or reused from the cache.
    info->rawSize = info->nonCoercedSize = info->coercedSize = e->rawSize;
    info->userDataBlockSize = e->userDataBlockSize;
    info->emulatedBlockSize = e->emulatedBlockSize;
    return 0;
}

}  // namespace

// Apart from the IR library's: SAS, SATA and PCIe details from the device pages, sizes per LUN.
U32 GetPDInfoFunc(U32 ctrlId, U16 deviceId, KX_PD_INFO* info) {
    const char* fn = "GetPDInfoFunc";
    // The clearing comes first, then the defaults that are not zero. They are set before the first
    // return, so a caller that copies the record after a failure still gets defined contents.
    std::memset(info, 0, sizeof *info);
    info->pathInfo.connectorIndex[0] = info->pathInfo.connectorIndex[1] = kNoConnector;
    info->enclPartnerDeviceId = QJ_INVALID_HANDLE;
    info->fwState = kStateSystem;
    DebugLog(1, "%s: Entry", fn);
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: No ctrlId found 0x%x", fn, ctrlId);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    QJ_IT_PD_INFO_T e{};
    // e is a copy: changes to it serve the rest of this call, and what later calls should see must
    // also go through SetPdInfoWriteBack.
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e)) {
        DebugLog(8, "%s: No PD found for deviceId 0x%x", fn, deviceId);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    info->ref.deviceId = e.deviceId;
    info->slotNumber = e.slotNumber;
    DebugLog(2, "%s: slot number 0x%x, ScsiDevType 0x%x", fn, e.slotNumber, e.scsiDevType);
    DEVICE_SELECTION sel = selectionOf(ctrlId, e, e.devHandle);

    DebugLog(2, "%s: FireSCSIInquiry: Inquiry", fn);
    // These bytes are needed later, for the device type just below and for the qualifier test in
    // fillSizes, so a failed standard inquiry ends the request.
    U32 rval = FireSCSIInquiry(&sel, sizeof info->inquiryData, info->inquiryData, 0);
    if (rval != 0) {
        DebugLog(8, "%s: FireSCSIInquiry failed!! pageCode 0, deviceId 0x%x, rval 0x%x", fn,
                 deviceId, rval);
        return rval;
    }
    // Corrects a type still unknown in the cache (0x1F), if the library is set to support such
    // devices and an update is pending. It must come before the fills, which choose by the type.
    if (qjcore::CQJSystem_GetSupportUnknownSCSIDevice(&gQJSystemIT) && e.updateScsiDevType == 1 &&
        e.scsiDevType == 0x1F) {
        DebugLog(2, "%s: updateScsiDevType %d", fn, e.updateScsiDevType);
        U8 type = info->inquiryData[0] & 0x1F;
        // Type 0x14 is a zoned disk. Recording it as 0 lets it pass the later tests for a disk, so
        // it gets sizes and a security query like other disks.
        if (type == 0x14) {
            DebugLog(2, "%s: targetId 0x%x is SMR harddisk", fn, e.targetId);
            type = 0;
        }
        e.scsiDevType = type;
        e.updateScsiDevType = 0;
        QJ_PD_WRITE_BACK change;
        change.scsiDevType = true;
        change.devType = type;
        SetPdInfoWriteBack(ctrlId, e.deviceId, e.targetId, change);
        DebugLog(2, "%s: pdi->scsiDevType %d", fn, type);
    }

    DebugLog(2, "%s: vpdPage83", fn);
    rval = FireSCSIInquiry(&sel, sizeof info->vpdPage83, info->vpdPage83, 0x83);
    if (rval != 0) {
        DebugLog(8, "%s: FireSCSIInquiry failed!! pageCode:0x%x deviceId:0x%x rval:0x%x", fn, 0x83u,
                 deviceId, rval);
        // A page the drive does not have leaves its part of the record
        // empty; an answer that did not come back whole is no answer.
        if (rval == 0x7115 || rval == QJ_STATUS_DEVICE_NOT_FOUND || rval == 0x7008 ||
            qjcore::QJAnswerNotWhole(rval))
            return rval;
    }

    info->notCertified = 0;
    // In the cached deviceInfo the plain values 3 and 4 mark PCIe devices, while SAS devices carry
    // the flag bits tested further down.
    const bool pcie = e.deviceInfo == 3 || e.deviceInfo == 4;
    // Stays 0 unless the SAS fill reads the enclosure page.
    U8 mng = 0;
    if (pcie)
        fillPcieDeviceInfo(ctrlId, e, info);
    else
        fillSasDeviceInfo(ctrlId, e, info, &mng);

    if (e.scsiDevType != 0) {
        DebugLog(2, "%s:  This is not a hard disk. Getting various sizes does not make sense", fn);
    } else {
        rval = fillSizes(ctrlId, &e, info);
        if (rval != 0)
            return rval;
    }

    info->pathInfo.count = e.pathCount;
    // Must follow the fill, which is where linkSpeed gets its value.
    info->linkSpeedOther = info->linkSpeed;
    info->pathInfo.isPathBroken = 0;
    info->pathInfo.sasAddr[0] = e.sasAddr[0];
    info->pathInfo.sasAddr[1] = e.sasAddr[1];

    if (!pcie) {
        // All three conditions are needed to skip the query: a SATA or SSP device, management mode
        // 1 and one of the 0x5000 bits. deviceSpeed is then left at the 0 the fill gave it. PCIe
        // devices already have theirs from the supported rates.
        const bool fromEnclosure =
            (e.deviceInfo & kSataOrSsp) && mng == 1 && (e.deviceInfo & kSpeedFromEnclosure) != 0;
        if (!fromEnclosure) {
            // The speed itself is the return value, so a lost answer is reported separately here
            // and ends the request.
            U32 lost = 0;
            info->deviceSpeed = GetDeviceSpeed(&sel, info, &lost);
            if (lost != 0)
                return lost;
        }
        DebugLog(2, "%s: pPdInfo->deviceSpeed = %d", fn, info->deviceSpeed);
    }

    info->allowedOps.foreignImportNotAllowed = 1;
    // Locating needs an enclosure type, and in addition a known enclosure id unless the type is 2.
    // Device type 1 is excluded afterwards whatever its enclosure.
    info->allowedOps.locate =
        e.enclType != 0 && (e.enclDeviceId != QJ_INVALID_HANDLE || e.enclType == 2);
    if (e.scsiDevType == 1)
        info->allowedOps.locate = 0;
    DebugLog(2, "%s:  pdi->deviceInfo 0x%x", fn, e.deviceInfo);
    // Types 1 and 0x0D take the media type from the cache; the others are queried, and a failed
    // query ends the request.
    if (e.scsiDevType == 1 || e.scsiDevType == 0x0D) {
        info->mediaType = e.mediaType;
    } else {
        rval = GetPDMediaType(ctrlId, e.targetId, e.devHandle, &info->mediaType);
        if (rval != 0) {
            DebugLog(2, "%s:  GetPdMediaType returned 0x%x", fn, rval);
            return rval;
        }
    }

    info->properties.piType = 0;
    info->properties.piFormatted = 0;
    info->properties.piEligible = 0;
    info->properties.pdSupportsLinkSpeedPhysical = 1;
    // The cached position replaces the one the fill took from a page, so this has to stay after
    // the fills.
    info->enclPosition = e.enclPosition;

    // Last step, whose status becomes the result. The rest of the record is complete by then, even
    // if this fails.
    rval = fillSecurity(ctrlId, e, info);
    DebugLog(1, "%s: exit", fn);
    return rval;
}

U32 GetPDInfo(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetPDInfo";
    if (p == nullptr || p->pData == nullptr) {
        DebugLog(8, "%s: [pclp] OR [pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // A larger buffer is accepted, but only the size of the record is written.
    if (p->dataSize < kPdInfoSize) {
        DebugLog(8, "%s: dataSize (0x%x) < KX_D_INFO (0x%lx)", fn, p->dataSize,
                 static_cast<unsigned long>(kPdInfoSize));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    auto info = std::make_unique<KX_PD_INFO>();
    const U32 rval = GetPDInfoFunc(p->ctrlId, p->pdRef.deviceId, info.get());
    // Copied whatever the status, so after a failure the caller has the fields gathered up to that
    // point and must go by the return value.
    std::memcpy(p->pData, info.get(), kPdInfoSize);
    return rval;
}

// Builds the complete record for one member of it, so it sends the same commands as GetPDInfo and
// can fail for the same reasons. The result is cleared first and copied only on success, so no
// partial flags reach the caller.
U32 GetPDAllowedOperation(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetPDAllowedOperation";
    if (p == nullptr || p->pData == nullptr) {
        DebugLog(8, "%s: [pclp] OR [pData] NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->dataSize < sizeof(KX_PD_ALLOWED_OPS))
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::memset(p->pData, 0, sizeof(KX_PD_ALLOWED_OPS));
    auto info = std::make_unique<KX_PD_INFO>();
    const U32 rval = GetPDInfoFunc(p->ctrlId, p->pdRef.deviceId, info.get());
    if (rval != 0)
        return rval;
    // The same test as isEnclosure, made on the finished record. Enclosures are refused, and the
    // buffer stays zeroed.
    if (info->enclDeviceId == info->ref.deviceId) {
        DebugLog(8, "%s: Device is an Enclosure enclId 0x%x", fn, info->enclDeviceId);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    std::memcpy(p->pData, &info->allowedOps, sizeof(KX_PD_ALLOWED_OPS));
    return 0;
}

// The OS fields come from the library's logged query.
U32 GetDriverVersionInfo(U32 ctrlId, KX_DRV_DRIVER_VERSION* record) {
    // GetOSVersion is passed as a function, for the shared routine to obtain the system's fields
    // with.
    return qjcore::QJGetDriverVersionInfo(ctrlId, record, GetOSVersion);
}

}  // namespace qjit
