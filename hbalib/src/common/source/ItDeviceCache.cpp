/*
 * Keeps a device list per IT controller, filled from the adapter's SAS device, PCIe device and
 * enclosure pages, and answers lookups by id, handle, address or slot from it. A rebuild enters at
 * UpdateCtrlCache, which lends the Rebuild hooks to the shared cache template; its walk places SAS
 * devices, then PCIe devices, then spreads enclosure data over the entries and trims the list of
 * removed devices. Lookups copy entries out inside the shared gate, while a write-back holds that
 * gate alone. CacheGateStop ends both the gate and a walk's pause, and CacheGateRestart is needed
 * before the gate and the pause serve again.
 */
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/common/source/ItDeviceCache.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjCacheGate.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "hbalib/src/core/QjPdCache.h"
#include "hbalib/src/core/QjPdWalk.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

constexpr U8 kExtSasDevice = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE;
constexpr U8 kExtEnclosure = KX_MPI2_CONFIG_EXTPAGETYPE_ENCLOSURE;
constexpr U8 kExtPcieDevice = KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_DEVICE;
// The decoders below read up to byte 51 of a device page (the SAS connector, four bytes at 48) and
// byte 31 of an enclosure page (the SEP handle at 30), so both lengths cover them.
constexpr U32 kDevPageLength = 56;
constexpr U32 kEnclPageLength = 40;
// Flags of the enclosure page.
constexpr U16 kEnclMngMask = 0x000F;

// The fields the cache reads of a SAS or PCIe device page 0 (both put Slot,
// EnclosureHandle, the address, AccessStatus and DevHandle at the same
// places; DeviceInfo, PhysicalPort and ConnectorName differ).
struct DevPage {
    U16 slot, enclHandle, devHandle;
    U64 address;
    U8 accessStatus;
    U32 deviceInfo;
    // Four characters with no terminator; connectorCompare and the logs copy them into five zeroed
    // bytes before treating them as a string.
    char connector[4];
};
DevPage decodeSasDev(const U8* p) {
    DevPage d{};
    d.slot = GetField<U16>(p, 8);
    d.enclHandle = GetField<U16>(p, 10);
    // The 64-bit address starts at offset 12, which is not a multiple of 8, so it goes through
    // GetField and not through a cast pointer.
    d.address = GetField<U64>(p, 12);
    d.accessStatus = p[23];
    d.devHandle = GetField<U16>(p, 24);
    d.deviceInfo = GetField<U32>(p, 28);
    std::memcpy(d.connector, p + 48, 4);
    return d;
}
// Fills the same struct as decodeSasDev, so the walk and addPd can treat both kinds alike; here
// the connector name sits at 44 instead of 48, and only the low four bits of deviceInfo are used
// later.
DevPage decodePcieDev(const U8* p) {
    DevPage d{};
    d.slot = GetField<U16>(p, 8);
    d.enclHandle = GetField<U16>(p, 10);
    d.address = GetField<U64>(p, 12);  // WWID
    d.accessStatus = p[23];
    d.devHandle = GetField<U16>(p, 24);
    d.deviceInfo = GetField<U32>(p, 28);
    std::memcpy(d.connector, p + 44, 4);
    return d;
}

struct EnclPage {
    U64 logicalId = 0;
    U16 flags = 0, enclHandle = 0, sepDevHandle = 0;
};
// Copies the fields out by value, so they stay usable after the page buffer is overwritten or read
// again, which addPd and fillEnclPosition rely on.
EnclPage decodeEncl(const U8* p) {
    EnclPage e;
    e.logicalId = GetField<U64>(p, 12);
    e.flags = GetField<U16>(p, 20);
    e.enclHandle = GetField<U16>(p, 22);
    e.sepDevHandle = GetField<U16>(p, 30);
    return e;
}

using PageBuf = qjcore::QJPageBuf;

// The device and enclosure pages through their getters (ItPdInfo.h):
// device pages by get-next after `handle`, enclosure pages by handle.
U32 readPage(U32 ctrlId, U8 ext, U16 handle, PageBuf& buf) {
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, 0, handle, 0, ext == kExtEnclosure ? 1 : 0);
    // Ownership leaves buf for the call, because the getter takes the address of the raw pointer
    // and may change it. Whatever the getter leaves there is owned by buf again, on failure too,
    // so callers test both the status and the buffer before they use the page.
    U8* raw = buf.release();
    const U32 rval = ext == kExtEnclosure   ? GetSASEnclosurePage0(&sel, &raw)
                     : ext == kExtSasDevice ? GetSASDevicePage0(&sel, &raw)
                                            : GetPCIEDevicePage0(&sel, &raw);
    buf.reset(raw);
    return rval;
}

// --- the gate -------------------------------------------------------------
// One gate for all controllers. A rebuild builds its new cache aside and
// holds the gate alone only to put it in place, so readers wait for a copy
// and never for the adapter's answers or the rebuild's pauses.
void logReaderWaits() { DebugLog(2, "%s: Waiting for Read Access ... ", "WaitAndGetReadAccess"); }
void logWriterWaits(U32 readers) {
    DebugLog(2, "%s: 0x%x instances reading m_pdInfo. Waiting to get access to update....",
             "UpdateCtrlCache", readers);
}
using PdCache = qjcore::QJPdCache<CQJITPDInfo, QJ_IT_PD_INFO_T, QJ_IT_MAX_PD>;
PdCache& cache() {
    // A function-local static is built on first use and its construction is thread-safe, so no
    // start-up order is needed. The last argument tells the shared cache how to read a list's
    // failure: a nonzero `failed` means the walk was cut short.
    static PdCache c({logReaderWaits, logWriterWaits, nullptr, nullptr}, GetCtrlCache,
                     [](const CQJITPDInfo& info) { return info.failed; });
    return c;
}
qjcore::QJCacheGate& gate() { return cache().gate(); }

// The library stop also ends the rebuild's settle pause.
std::mutex gPauseMutex;
// Shared ownership lets a pausing thread keep its token alive while CacheGateRestart puts a new
// one in its place.
std::shared_ptr<qjcore::QJStopToken> gPauseStop;
// Hands out a counted copy under the mutex; the caller then sleeps on the copy with the mutex
// free, so CacheGateStop can get the same token and end the sleep.
std::shared_ptr<qjcore::QJStopToken> pauseToken() {
    std::lock_guard<std::mutex> lock(gPauseMutex);
    if (!gPauseStop)
        gPauseStop = std::make_shared<qjcore::QJStopToken>();
    return gPauseStop;
}

// Guards the making of a controller's cache on first use.
std::mutex gCachesMutex;

// The standard INQUIRY through the SCSI pass-through.
U32 passThruInquiry(U32 ctrlId, U16 targetId, U8* buffer, U32 length) {
    // The device handle doubles as target id on this side (addPd stores it so), hence the same
    // number for both.
    const DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, targetId, targetId);
    return FireSCSIInquiry(&sel, U16(length), buffer, 0);
}

// The walk asks through this pointer and not directly, so SetCacheInquiry can put another source
// of INQUIRY data in its place.
CacheInquiryFn gInquiry = passThruInquiry;

bool valid(const QJ_IT_PD_INFO_T& e) { return PdCache::valid(e); }
bool isEnclosure(const QJ_IT_PD_INFO_T& e) { return PdCache::isEnclosure(e); }

// 0 no match, 1 match at *position, 2 the device is a path of a record
// kept as a multipath device.
int checkIfPdInRemovedList(const CQJITPDInfo* c, U32* position, const QJ_IT_PD_INFO_T& e) {
    const char* fn = "CheckIfPdInRemovedList";
    int test = 0;
    switch (qjcore::QJMatchRemoved(c->removed, c->removedCount, e, position, &test)) {
        case qjcore::QJRemovedMatch::Multipath:
            DebugLog(1, test == 1 ? "%s: : 1. PD id %d in multipath hence dont remove it"
                                  : "%s: : 2. PD id %d in multipath hence dont remove it",
                     fn, e.deviceId);
            return 2;
        case qjcore::QJRemovedMatch::Found:
            DebugLog(1, "%s: PD entry found in list at position 0x%x", fn, *position);
            return 1;
        case qjcore::QJRemovedMatch::NotFound:
            break;
    }
    DebugLog(1, "%s: PD not in the Removed List", fn);
    return 0;
}

// Works as a pair with cleanRemovedPdInfo: this one puts the listed devices on the removed list,
// and that one takes off those the walk has listed. What stays are devices that went away, which
// the event lookups can still find.
void savePdInfo(CQJITPDInfo* c) {
    const char* fn = "SavePdInfo";
    DebugLog(1, "%s: Entry PDCountj:0x%x", fn, c->count);
    // The second condition keeps the append below inside the removed array. With two records held,
    // a device already at position 1 is overwritten there, while an unknown one goes to position 2
    // and the count becomes 3.
    for (U32 i = 0; i < c->count && c->removedCount < QJ_IT_MAX_PD; ++i) {
        U32 pos = 0;
        int found = checkIfPdInRemovedList(c, &pos, c->entries[i]);
        DebugLog(2, "%s: POS(1): 0x%x  found:0x%x", fn, pos, found);
        if (found == 0) {
            c->removed[c->removedCount++] = c->entries[i];
            DebugLog(2, "%s: Adding the PD to the end of the m_removed_PD_List Count %d", fn,
                     c->removedCount);
        } else if (found == 1) {
            c->removed[pos] = c->entries[i];
            DebugLog(2, "%s: PD already in removed list : updating the PD Info", fn);
        } else {
            DebugLog(2, "%s: already saved m_itPdInfo[0x%x] : PD in multipath", fn, i);
        }
    }
}

void cleanRemovedPdInfo(U32 ctrlId, CQJITPDInfo* c) {
    const char* fn = "CleanRemovedPdInfo";
    DebugLog(1, "%s: Entry CtrlID:0x%x m_pdRmvdCount:0x%x m_count:0x%x", fn, ctrlId,
             c->removedCount, c->count);
    for (U32 i = 0; i < c->count; ++i) {
        // The position is searched anew for each entry, since dropping a record below changes the
        // list and its count, and an earlier position may then name another record.
        U32 pos = 0;
        int found = checkIfPdInRemovedList(c, &pos, c->entries[i]);
        if (found == 0) {
            DebugLog(2, "%s: After Updating m_itPdInfo[0x%x] : PD not in entry", fn, i);
        } else if (found == 2) {
            DebugLog(2, "%s: no need to remove m_itPdInfo[0x%x] : PD in multipath", fn, i);
        } else {
            qjcore::QJDropRemoved(c->removed, &c->removedCount, pos, ClearPdInfoEntry);
            DebugLog(2, "%s: Removed entry at pos:0x%x m_pdRmvdCount:0x%x", fn, pos,
                     c->removedCount);
        }
    }
    DebugLog(2, "%s: Exit: m_pdRmvdCount:0x%x", fn, c->removedCount);
}

// Lets each enclosure entry S hand its ids and type to the devices D that belong to it. It needs
// the whole list, because an enclosure's own entry may come after its drives, so it runs after
// both walks.
void updateEnclInfo(CQJITPDInfo* c) {
    DebugLog(2, "%s: getting first PD ", "UpdateEnclInfo");
    for (U32 s = 0; s < c->count; ++s) {
        const QJ_IT_PD_INFO_T& S = c->entries[s];
        if (!valid(S) || !isEnclosure(S))
            continue;
        // addPd sets zonedEnclIndex equal to enclIndex; the two differ after DevWalk::place has
        // met the same SEP address under a second enclosure handle.
        bool zoned = S.zonedEnclIndex != S.enclIndex;
        for (U32 d = 0; d < c->count; ++d) {
            QJ_IT_PD_INFO_T& D = c->entries[d];
            if (!valid(D))
                continue;
            // The entry S matches itself here as well; it then copies its own values onto itself,
            // and the test on &D below keeps its device ids untouched.
            bool byIndex = D.enclIndex == S.enclIndex && S.enclDeviceId != QJ_INVALID_HANDLE;
            bool byZone = zoned && D.enclIndex == S.zonedEnclIndex;
            if (byIndex || byZone) {
                if (&D != &S && !isEnclosure(D)) {
                    // The lower id goes first, whichever SEP is being handled, so both SEPs of a
                    // pair give a drive the same order. With S at 0x12 and its partner at 0x0A the
                    // drive gets 0x0A and partner 0x12; with no partner (0xFFFF) the single id
                    // stays first.
                    U16 a = S.enclDeviceId, b = S.partnerEnclDeviceId;
                    D.enclDeviceId = b < a ? b : a;
                    D.partnerEnclDeviceId = b < a ? a : b;
                }
                D.enclType = S.enclType;
                D.sgpioEnclHandle = S.sgpioEnclHandle;
                if (byZone) {
                    // The drive was found under the second handle of a zoned enclosure, so it
                    // takes over the SEP handles of the enclosure's entry, keeping the second pair
                    // in the zoned fields.
                    D.sepDevHandle = S.sepDevHandle;
                    D.zonedEnclIndex = S.zonedEnclIndex;
                    D.zonedSepDevHandle = S.zonedSepDevHandle;
                }
                // Folds a zoned drive into the main index: with S at index 2 and zoned index 3, a
                // drive at 3 ends at 2 and still carries 3 in zonedEnclIndex. For a match by index
                // nothing changes.
                D.enclIndex = S.enclIndex;
            } else if (D.sepDevHandle != QJ_INVALID_HANDLE && D.sepDevHandle == S.sepDevHandle &&
                       S.enclDeviceId != QJ_INVALID_HANDLE) {
                // Fallback for a device under another enclosure index that names the same SEP
                // handle: it takes the ids in the order S has them and keeps its own enclIndex.
                D.enclDeviceId = S.enclDeviceId;
                D.partnerEnclDeviceId = S.partnerEnclDeviceId;
                D.enclType = S.enclType;
                D.sgpioEnclHandle = S.sgpioEnclHandle;
            }
        }
    }
}

void printDeviceList(const CQJITPDInfo* c) {
    for (U32 i = 0; i < c->count; ++i) {
        const QJ_IT_PD_INFO_T& e = c->entries[i];
        if (!valid(e))
            continue;
        DebugLog(
            2,
            "%s: DeviceId:0x%x DevH:0x%x AltDevH:0x%x EnclDeviceId:0x%x PartnerEnclDeviceId:0x%x "
            "EnclIndex:0x%x PartnerEnclIndex:0x%x",
            "PrintDeviceList", e.deviceId, e.devHandle, e.altDevHandle, e.enclDeviceId,
            e.partnerEnclDeviceId, e.enclIndex, e.partnerEnclIndex);
    }
}

// The pause of a pending enclosure level, on the platform's clock; the walk
// holds neither the cache-update mutex nor the gate (it fills a cache of its
// own), so no one waits on it meanwhile. True when the library stops.
bool settlePause() {
    // Checked before sleeping because the pause is long for any thread that might be waiting on a
    // lock held here.
    qjcore::QJCheckNoSleepHeld("the settle pause of a cache rebuild");
    return pauseToken()->pauseFor(qjcore::QJ_ENCL_LEVEL_SETTLE_MS);
}

bool stopping() {
    return pauseToken()->stopRequested();
}

// The enclosure position and subtype of an entry from its enclosure page.
void fillEnclPosition(U32 ctrlId, QJ_IT_PD_INFO_T* e, const EnclPage& encl, PageBuf& enclBuf) {
    const char* fn = "AddPd";
    using From = qjcore::QJEnclPositionFrom;
    // Indexed by the value of From, so the texts must keep the order of that enum; Unread has no
    // text and is tested for before the lookup.
    static const char* const kTaken[] = {"%s: pSasEnclPg0->ChassisSlot = 0x%x", "%s: 2 pSasEnclPg0->OEMRD = 0x%x",
                                         "%s: 2 pSasEnclPg0->EnclosureLevel = 0x%x",
                                         "%s: pSasEnclPg0->EnclosureLevel = 0x%x", "%s: pSasEnclPg0->OEMRD = 0x%x"};
    // A stop during the pause ends the walk, the position unread.
    auto pause = [fn] {
        const bool stopped = settlePause();
        if (stopped)
            DebugLog(2, "%s: the library stops during the settle pause", fn);
        return stopped;
    };
    auto reread = [&]() -> const U8* {
        const U32 rval = readPage(ctrlId, kExtEnclosure, e->enclIndex, enclBuf);
        if (rval == 0 && enclBuf)
            return enclBuf.get();
        DebugLog(4, "%s: GetSasEnclosurePage0 failed returned rval: %d", fn, rval);
        return nullptr;
    };
    const From from = qjcore::QJEnclPosition(enclBuf.get(), &e->enclPosition, pause, reread);
    if (from != From::Unread)
        DebugLog(2, kTaken[int(from)], fn, e->enclPosition);
    const U8 mng = U8(encl.flags & kEnclMngMask);
    // A chassis slot decides first and gives 2, whatever the management bits say. Otherwise flags
    // 0x0016 give mng 6 and so subtype 7, flags 0x0001 give 5, and other values give 0.
    e->enclSubtype = from == From::ChassisSlot ? 2 : mng == 1 ? 5 : mng == 6 ? 7 : 0;
    e->enclFlags = encl.flags;
    DebugLog(2, "%s: pSasEnclPg0->Flags = 0x%x", fn, encl.flags);
}

// Sends the standard INQUIRY and settles the entry's device type; false when
// the device is to be left out, with *failed set when the adapter failed the
// question (the list is then not whole).
bool inquireType(U32 ctrlId, QJ_IT_PD_INFO_T* e, U16 handle, bool pcie, U32* failed) {
    U8 inq[96] = {};
    U32 rval = gInquiry(ctrlId, e->targetId, inq, sizeof inq);
    if (rval == 0) {
        // The low five bits of byte 0 are the SCSI peripheral device type; the upper three are the
        // qualifier and are dropped.
        U8 type = inq[0] & 0x1F;
        if (!pcie && type == 0x14) {
            DebugLog(2, "%s: targetId 0x%x is SMR harddisk", "AddPd", e->targetId);
            // A host-managed zoned disk (type 0x14) is stored as type 0, so later tests for a disk
            // accept it. On the PCIe side the type is kept as reported.
            type = 0;
        }
        e->scsiDevType = type;
        return true;
    }
    U8 unknown = qjcore::CQJSystem_GetSupportUnknownSCSIDevice(&gQJSystemIT);
    if (pcie)
        DebugLog(
            8,
            "%s:  FireSCSIInquiry failed!! DevHandle 0x%x, m_supportUnknownSCSIDevice %d, rval %x",
            "AddPciePd", handle, unknown, rval);
    else
        DebugLog(
            8, "%s:  FireSCSIInquiry failed!! targetId 0x%x, m_supportUnknownSCSIDevice %d rval %x",
            "AddPd", e->targetId, unknown, rval);
    // Separates a failure of the adapter from a device that merely does not answer. In addPd
    // `failed` is the cache's own field, so setting it makes DevWalk::stopping true, ends the walk
    // and keeps the PCIe walk from starting.
    if (qjcore::QJInquiryFailsList(rval)) {
        *failed = rval;
        return false;
    }
    if (!unknown)
        return false;
    // With unknown devices allowed, the entry is kept under type 0x1F (unknown), and the flag lets
    // SetPdInfoWriteBack put in the real type once it is learned.
    e->scsiDevType = 0x1F;
    e->updateScsiDevType = 1;
    return true;
}

// Adds or refills the entry of one device; the walk's current enclosure
// page is read for the device's enclosure. Returns the entry, or null.
QJ_IT_PD_INFO_T* addPd(CQJITPDInfo* c, U32 ctrlId, const DevPage& dev, PageBuf& enclBuf,
                       bool pcie) {
    const char* fn = pcie ? "AddPciePd" : "AddPd";
    if (pcie)
        DebugLog(1, "%s: Entry", fn);
    // The buffer must exist even for a device without an enclosure, because its SEP handle field
    // is written further down before any page is read.
    if (!enclBuf) {
        DebugLog(8, "%s: [pSasEnclPg0] Memory alloc failed", fn);
        return nullptr;
    }
    bool isNew = false;
    // May return an entry that is already in use, to be refilled, or a free one with isNew set. A
    // free one is not yet counted: count rises at the end, so a device given up halfway never
    // shows in the list.
    QJ_IT_PD_INFO_T* e = qjcore::QJEntryToFill(c, QJ_IT_MAX_PD, dev.address, !pcie, &isNew);
    if (e == nullptr)
        return nullptr;
    e->bus = 0;
    DebugLog(2, "%s: Inside AddPd SUCCESS target=0x%x pDevPage0->handle=0x%x", fn, dev.devHandle,
             dev.devHandle);
    // A refilled entry still carries its earlier values, so enclosure, path and type fields are
    // set back before the page's values go in.
    e->enclDeviceId = e->volTargetId = e->partnerEnclDeviceId = e->altDevHandle = QJ_INVALID_HANDLE;
    e->zonedSepDevHandle = QJ_INVALID_HANDLE;
    e->enclIndex = 0;
    e->enclType = 0;
    e->sgpioEnclHandle = 0;
    e->pathCount = 0;
    e->zonedEnclIndex = 0;
    e->scsiDevType = 0;
    e->updateScsiDevType = 0;
    std::memset(e->connectorName, 0, sizeof e->connectorName);
    e->sepBus = e->sepTarget = e->mediaType = 0xFF;
    // Writes to the page buffer (the SEP handle at offset 30), not to the entry. A caller that
    // still needs the walk's enclosure page must therefore have decoded it before calling addPd,
    // as DevWalk::place does.
    PutField<U16>(enclBuf.get(), 30, 0x00FF);

    if (dev.enclHandle != 0) {
        U32 rval = readPage(ctrlId, kExtEnclosure, dev.enclHandle, enclBuf);
        // A failed page read does not drop the device: it is added with enclIndex 0 and no
        // enclosure details.
        if (rval == 0 && enclBuf) {
            EnclPage encl = decodeEncl(enclBuf.get());
            U8 mng = U8(encl.flags & kEnclMngMask);
            DebugLog(2, "%s: pSasEnclPg0->Flags & MPI_SAS_ENCLS0_FLAGS_MNG_MASK %x", fn, mng);
            qjcore::QJTakeEnclosure(e, {dev.devHandle, dev.enclHandle, encl.sepDevHandle, encl.logicalId, mng},
                                    pcie ? 6 : 4, !pcie, !pcie);
            if (!pcie && mng == 0 && dev.devHandle != encl.sepDevHandle)
                PutField<U16>(enclBuf.get(), 30, 0x00FF);
            fillEnclPosition(ctrlId, e, encl, enclBuf);
            // The reread in fillEnclPosition can leave the buffer empty, and the device is then
            // given up.
            if (!enclBuf)
                return nullptr;
        }
    }
    // Cut to eight bits, so slot 0x0103 is stored as 3; DevWalk::place applies the same cast when
    // it searches by slot, and the two must stay alike.
    e->slotNumber = U8(dev.slot);
    if (pcie)
        DebugLog(2, "%s: pDevPage0->Slot 0x%x", fn, dev.slot);
    // The index is capped at 1, the second path's address: path counts 0, 1 and 2 give index 0, 1
    // and 1.
    e->sasAddr[e->pathCount < 2 ? e->pathCount : 1] = dev.address;
    ++e->pathCount;
    // Must be set before inquireType, which addresses the INQUIRY by e->targetId.
    e->targetId = dev.devHandle;
    e->physDiskNum = 0xFF;

    if (GetCtrl(ctrlId) == nullptr || !inquireType(ctrlId, e, dev.devHandle, pcie, &c->failed)) {
        if (GetCtrl(ctrlId) == nullptr)
            DebugLog(8, "%s: pCtrl is NULL", fn);
        // The slot was never counted, so clearing it returns it to the unused state for the next
        // device.
        if (isNew)
            ClearPdInfoEntry(e);
        return nullptr;
    }
    e->devHandle = dev.devHandle;
    // A PCIe value is reduced to its low four bits, the part DevWalk::taken tests: 0x13 is stored
    // as 3.
    e->deviceInfo = pcie ? (dev.deviceInfo & 0x0F) : dev.deviceInfo;
    // Both zoned fields start as copies of the entry's own values, which updateEnclInfo reads as
    // "not zoned".
    e->zonedEnclIndex = e->enclIndex;
    e->zonedSepDevHandle = e->sepDevHandle;
    std::memcpy(e->connectorName, dev.connector, sizeof e->connectorName);
    // A refilled entry is already in the count; raising it again would expose an unused slot at
    // the end of the list.
    if (isNew)
        ++c->count;
    if (pcie)
        DebugLog(1, "%s: Exit SUCCESS", fn);
    return e;
}

// Keeps the first path's handle and target id as the main ones and records the second as alternate
// handle, second address and partner target, so the device stays one entry that can be found by
// either path.
void joinSecondPath(QJ_IT_PD_INFO_T* E, const DevPage& dev) {
    E->altDevHandle = dev.devHandle;
    E->sasAddr[1] = dev.address;
    E->partnerTargetId = dev.devHandle;
    ++E->pathCount;
}

int connectorCompare(const QJ_IT_PD_INFO_T& a, const QJ_IT_PD_INFO_T& b) {
    char x[5] = {}, y[5] = {};
    std::memcpy(x, a.connectorName, 4);
    std::memcpy(y, b.connectorName, 4);
    return std::strcmp(x, y);
}

// The second SEP of a dual-SEP enclosure: entries E and N are linked and,
// so that the first enclosure id goes with the connector name that sorts
// first, their contents swapped when E's sorts after N's.
void linkDualSep(QJ_IT_PD_INFO_T* E, QJ_IT_PD_INFO_T* N, const DevPage& dev) {
    // Each entry gets the other's handle as its alternate, so a lookup by alternate handle finds
    // the opposite SEP. This comes before the swap, which then carries the links along with the
    // contents.
    E->altDevHandle = N->devHandle;
    E->partnerEnclIndex = N->enclIndex;
    N->altDevHandle = E->devHandle;
    qjcore::QJJoinPartnerSep(E, N);
    E->sasAddr[1] = dev.address;
    E->partnerTargetId = dev.devHandle;
    ++E->pathCount;
    if (connectorCompare(*E, *N) > 0) {
        char en[5] = {}, nn[5] = {};
        std::memcpy(en, E->connectorName, 4);
        std::memcpy(nn, N->connectorName, 4);
        DebugLog(2,
                 "%s: encl dev handle 0x%x has connector name %s, alt encl dev handle 0x%x has "
                 "connector "
                 "name %s, swap dev ids",
                 "CollectSasDevInfo", E->devHandle, en, N->devHandle, nn);
        // Whole copies are taken first because both entries are overwritten and the ids restored
        // below come from the old contents.
        QJ_IT_PD_INFO_T e = *E, n = *N;
        *E = n;
        *N = e;
        // The ids stay with the position and the hardware details move. If E has id 5 and
        // connector C1 and N has id 9 and connector C0, E ends with id 5 and C0, N with id 9 and
        // C1. Without this the device ids would follow the connector.
        E->deviceId = e.deviceId;
        E->partnerEnclDeviceId = e.partnerEnclDeviceId;
        E->targetId = e.targetId;
        N->deviceId = n.deviceId;
        N->partnerEnclDeviceId = n.partnerEnclDeviceId;
        N->targetId = n.targetId;
        // Each SEP is its own enclosure device, so this id has to follow the restored deviceId and
        // not the swapped contents.
        E->enclDeviceId = E->deviceId;
        N->enclDeviceId = N->deviceId;
    }
}

// The SAS walk, or the PCIe walk (one path per device).
struct DevWalk {
    // Supplies the steps that qjcore::QJWalkDevices calls for. The first three members are filled
    // in this order by collectDevInfo, and `fn` must stay declared after `pcie`, since its initial
    // value reads it.
    U32 ctrlId;
    CQJITPDInfo* c;
    bool pcie;
    const char* fn = pcie ? "CollectPcieDevInfo" : "CollectSasDevInfo";

    static qjcore::QJDriverChannel& channel() { return ItChannel(); }
    DevPage decode(const U8* p) const { return pcie ? decodePcieDev(p) : decodeSasDev(p); }
    U32 readDevice(U16 after, PageBuf& b) const { return readPage(ctrlId, pcie ? kExtPcieDevice : kExtSasDevice, after, b); }
    U32 readEnclosure(U16 handle, PageBuf& b) const {
        if (pcie)
            DebugLog(8, "%s: pSasEnclPg0->EnclosureHandle != pPcieDevPage0->EnclosureHandle", fn);
        return readPage(ctrlId, kExtEnclosure, handle, b);
    }
    bool full() const { return c->count >= QJ_IT_MAX_PD; }
    // A recorded failure ends the walk just as a library stop does. The namespace is spelled out
    // because the member of the same name hides the free function.
    bool stopping() const { return c->failed != 0 || qjit::stopping(); }
    bool sas() const { return !pcie; }
    void cut(U32 status) const { c->failed = status; }
    U32 noMemory(bool devicePage) const {
        DebugLog(8,
                 devicePage ? (pcie ? "%s: [pPcieDevPage0] Memory alloc failed" : "%s: [pDevPage0] Memory alloc failed")
                            : "%s: [pSasEnclPg0] Memory alloc failed",
                 fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    void notRising(U16 handle, U32 after) const {
        // Device pages are read by get-next after the last handle, so a handle that does not rise
        // could send the walk round for ever.
        DebugLog(8, "%s: next device handle 0x%x after 0x%x does not rise; walk ended", fn, handle, after);
    }
    bool taken(const DevPage& dev, U32 loop) const {
        DebugLog(2, "%s: loop = 0x%x devHandle 0x%x devicetype = 0x%x", fn, loop, dev.devHandle, dev.deviceInfo);
        // A SAS device counts when its low three bits are 1 and at least one bit of 0x6680 is set:
        // 0x0401 passes, 0x0001 and 0x0402 do not. A PCIe device counts when its low four bits are
        // 3 or 4.
        const bool kind = pcie ? ((dev.deviceInfo & 0x0F) == 3 || (dev.deviceInfo & 0x0F) == 4)
                               : ((dev.deviceInfo & 0x7) == 1 && (dev.deviceInfo & 0x6680) != 0);
        if (pcie)
            DebugLog(2, "%s: [pPcieDevPage0->DeviceInfo] 0x%x ", fn, dev.deviceInfo);
        if (kind && dev.accessStatus == 7 && !pcie)
            DebugLog(8, "%s: Device status is blocked for DevHandle 0x%x. Continuing to the next", fn, dev.devHandle);
        // Access status 7 (blocked) keeps out devices of both kinds, though only the SAS walk logs
        // it.
        return kind && dev.accessStatus != 7;
    }
    void noEnclosure(U16 handle) const {
        DebugLog(8, "%s: Enclosure handle was 0 for DevHandle 0x%x. This should not happen", fn, handle);
        DebugLog(8, "%s Exit rval 0x%x", fn, U32(QJ_STATUS_INVALID_CTRL));
    }
    void enclosureFailed(U32 rc) const { DebugLog(8, "%s: GetSasEnclosurePage0 returned rval: 0x%x", fn, rc); }
    // Decides whether a device is new, a second path of a listed one, or another SEP of a known
    // enclosure. A listed entry with the same enclosure logical id and slot is the sign that it
    // may not be new.
    void place(const DevPage& dev, PageBuf& enclBuf) {
        if (pcie) {
            DebugLog(2, "%s: No Mutipathing supported as of now ", fn);
            addPd(c, ctrlId, dev, enclBuf, true);
            return;
        }
        EnclPage encl = decodeEncl(enclBuf.get());
        QJ_IT_PD_INFO_T* E = qjcore::QJEntryInSlot(c, encl.logicalId, U8(dev.slot));
        if (E == nullptr) {
            addPd(c, ctrlId, dev, enclBuf, false);
            return;
        }
        DebugLog(2, "%s: Device exists slotNumber:0x%x devHandle:0x%x", fn, E->slotNumber, dev.devHandle);
        // A device that is not the enclosure's SEP but shares its slot is the same drive seen
        // through its other port.
        if (dev.devHandle != encl.sepDevHandle) {
            joinSecondPath(E, dev);
        } else if ((encl.flags & kEnclMngMask) == 0) {
            // With no management type in the flags, the shared slot says nothing about a second
            // SEP, so the device goes through addPd like a new one.
            addPd(c, ctrlId, dev, enclBuf, false);
        } else if (dev.address == E->sasAddr[0]) {
            // The same SEP address under another enclosure handle means one zoned enclosure shown
            // twice. No entry is added; the second pair of handles is noted on the existing one,
            // and updateEnclInfo later uses it to gather the drives.
            DebugLog(2, "%s: Zoned enclosure handles: 0x%x & 0x%x", fn, E->enclIndex, dev.enclHandle);
            DebugLog(2, "%s: Zoned enclosure dev handles: 0x%x & 0x%x", fn, E->sepDevHandle, encl.sepDevHandle);
            if (QJ_IT_PD_INFO_T* z = qjcore::QJEntryOfTarget(c, E->targetId)) {
                z->zonedEnclIndex = dev.enclHandle;
                z->zonedSepDevHandle = encl.sepDevHandle;
            }
        } else {
            // E is found again by its target id after addPd has worked on the list, so the pointer
            // from before the call is not used across it.
            U16 eTarget = E->targetId;
            addPd(c, ctrlId, dev, enclBuf, false);
            E = qjcore::QJEntryOfTarget(c, eTarget);
            QJ_IT_PD_INFO_T* N = qjcore::QJEntryOfTarget(c, dev.devHandle);
            // N is null when addPd left the second SEP out, for instance after a failed INQUIRY;
            // its handle and address are then still kept as E's second path.
            if (E != nullptr && N == nullptr)
                joinSecondPath(E, dev);
            else if (E != nullptr && N != nullptr)
                linkDualSep(E, N, dev);
        }
    }
    // Returns 0 whatever happened, as a failure of the walk is carried in c->failed and not in
    // this status.
    U32 end(U32) const {
        for (U32 i = 0; pcie && i < c->count; ++i) {
            const QJ_IT_PD_INFO_T& e = c->entries[i];
            if (valid(e))
                DebugLog(2, "%s: DeviceId:0x%x DevH:0x%x enclType:0x%x sasAddr:0x%llx scsiDevType:0x%x  slotNumber:0x%x",
                         fn, e.deviceId, e.devHandle, e.enclType, static_cast<unsigned long long>(e.sasAddr[0]),
                         e.scsiDevType, e.slotNumber);
        }
        DebugLog(1, "%s: Exit rval 0x%x", fn, U32(0));
        return 0;
    }
};

void collectDevInfo(U32 ctrlId, CQJITPDInfo* c, bool pcie) {
    DevWalk w{ctrlId, c, pcie};
    qjcore::QJWalkDevices(w, kDevPageLength, kEnclPageLength);
}

}  // namespace

CQJITPDInfo::CQJITPDInfo() {
    for (auto& e : entries)
        ClearPdInfoEntry(&e);
    for (auto& e : removed)
        ClearPdInfoEntry(&e);
}

// Apart from the IR library's: only the ids and the two handles start 0xFFFF.
void ClearPdInfoEntry(QJ_IT_PD_INFO_T* e) {
    // Zeroing by memset requires the record to stay plain data; a member with a constructor, such
    // as a std::string, would break it.
    std::memset(e, 0, sizeof *e);
    e->deviceId = e->devHandle = e->altDevHandle = QJ_INVALID_HANDLE;
}

CQJITPDInfo* GetCtrlCache(U32 ctrlId) {
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return nullptr;
    // Two threads asking first at the same time would otherwise each make a cache, and one would
    // be left with a deleted pointer. The returned pointer stays owned by the controller, so
    // callers must not free it.
    std::lock_guard<std::mutex> lock(gCachesMutex);
    if (!ctrl->pdInfo)
        ctrl->pdInfo.reset(new CQJITPDInfo());
    return ctrl->pdInfo.get();
}

bool WaitAndGetReadAccess(U8) {
    // Only the thread that holds the gate alone passes a rebuild: anyone
    // else who asked noWait would read what is being written.
    return gate().enterRead();
}

// Pairs with a WaitAndGetReadAccess that returned true; an unpaired call would upset the gate's
// reader count.
void StopAccess() { gate().leaveRead(); }

U32 GetPdInfoAccess() { return gate().access(); }

// Apart from the IR library's, whose rebuild never pauses: the stop also ends the settle pause.
void CacheGateStop() {
    gate().stop();
    // Ends a pause already running, and DevWalk::stopping sees the same request, so the walk ends
    // instead of going on to the next device.
    pauseToken()->requestStop();
}

void CacheGateRestart() {
    gate().restart();
    std::lock_guard<std::mutex> lock(gPauseMutex);
    // A fresh token is made because the old one keeps its stop request; with it, the next walk
    // would end at once.
    gPauseStop = std::make_shared<qjcore::QJStopToken>();
}

bool IsUpdateCtrlCacheCompleted() { return cache().completed(); }
bool IsUpdateCtrlCacheInProgress() { return cache().inProgress(); }
bool IsUpdateCtrlCacheAborted() { return cache().aborted(); }
bool IsUpdateCtrlCacheAbortRequested() { return cache().abortRequested(); }
void RequestAbortCacheUpdate() {
    DebugLog(1, "%s: Enter", "RequestAbortCacheUpdate");
    cache().requestAbort();
}

namespace {
// An entry as a rebuild's InvalidatePDInfo leaves it.
void ResetPdInfoEntry(QJ_IT_PD_INFO_T* e) {
    // Unlike ClearPdInfoEntry this sets chosen fields and leaves the rest, such as the block sizes
    // and rawSize, as they were.
    e->deviceId = e->devHandle = e->altDevHandle = e->targetId = e->volTargetId = QJ_INVALID_HANDLE;
    e->enclDeviceId = e->sepDevHandle = QJ_INVALID_HANDLE;
    e->enclIndex = 0;
    e->slotNumber = 0xFF;
    e->scsiDevType = 0x1F;
    e->physDiskNum = 0xFF;
    e->pathCount = 0;
    e->enclType = 0;
    e->sgpioEnclHandle = e->partnerTargetId = e->partnerEnclDeviceId = QJ_INVALID_HANDLE;
    e->partnerEnclIndex = 0;
    // Only the low 32 bits are set, so a comparison with a 64-bit value of all ones does not match
    // a reset entry.
    e->enclosureLogicalId = 0x00000000FFFFFFFFull;
    e->sasAddr[0] = e->sasAddr[1] = 0;
    // Marks the capacity as not read; the sizes left in the entry belong to its former device
    // until SetPdInfoWriteBack sets the flag again.
    e->readCapDone = 0;
    e->enclFlags = 0;
    e->enclPosition = 0;
    e->enclSubtype = 0;
    e->zonedEnclIndex = 0;
    e->zonedSepDevHandle = QJ_INVALID_HANDLE;
    std::memset(e->connectorName, 0, sizeof e->connectorName);
    e->updateScsiDevType = 0;
}

// This library's side of the rebuild.
struct Rebuild {
    static QJ_MUTEX* mutex() { return &gQJSystemIT.m_CacheUpdateMutex; }
    static qjcore::QJDriverChannel& channel() { return ItChannel(); }
    static U32 mutexFailed(U32 rc) {
        DebugLog(8, "%s: [m_CacheUpdateMutex] SLAccquireMutex Failed retVal 0x%x", "UpdateCtrlCache", rc);
        // The update is marked complete on this early exit too, so no one is left waiting for a
        // rebuild that never ran.
        cache().completeUpdate();
        return rc;
    }
    static U32 noCache() { return mutexFailed(QJ_STATUS_INVALID_CTRL); }
    static void mutexTaken() {}
    static void claimRefused() {
        DebugLog(2, "%s: the library stops; the cache is left as it is", "UpdateCtrlCache");
    }
    static void logStart() {}
    static void logComplete() {}
    static U32 noMemory() {
        DebugLog(8, "%s: [pCache] Memory alloc failed", "UpdateCtrlCache");
        return 0;
    }
    static void copy(CQJITPDInfo& to, const CQJITPDInfo& from) { to = from; }
    static void removedOverflow(U32 n) {
        DebugLog(2, "%s: Remove Count 0x%x >= Max Count 0x%x", "UpdateCtrlCache", n, QJ_IT_MAX_PD);
    }
    static void saveRemoved(CQJITPDInfo* c) { savePdInfo(c); }
    static void reset(QJ_IT_PD_INFO_T* e) { ResetPdInfoEntry(e); }
    static U32 walk(U32 ctrlId, CQJITPDInfo* w) {
        // Cleared first because DevWalk::stopping tests it: a value from an earlier walk would end
        // this one before its first device.
        w->failed = 0;
        collectDevInfo(ctrlId, w, false);
        if (w->failed == 0)
            collectDevInfo(ctrlId, w, true);
        // These steps run after a cut walk as well, on what was collected. Enclosure data goes in
        // first, so the removed list is compared with finished entries.
        updateEnclInfo(w);
        cleanRemovedPdInfo(ctrlId, w);
        printDeviceList(w);
        // The status says nothing about a cut walk; that stays in w->failed, which
        // GetPdCacheFailure reports.
        return 0;
    }
    static void dropped() { DebugLog(2, "%s: the library stops; the rebuilt cache is dropped", "UpdateCtrlCache"); }
    static void finished(U32 rc) {
        DebugLog(1, "%s: Update completed, access to read is available: Exit rval 0x%x", "UpdateCtrlCache", rc);
    }
};
}  // namespace

U32 UpdateCtrlCache(QJ_CTRL* ctrl) {
    DebugLog(1, "%s: Entry", "UpdateCtrlCache");
    // A null controller takes the same exit as a failed mutex: the update is marked complete and
    // QJ_STATUS_INVALID_CTRL is returned.
    return ctrl == nullptr ? Rebuild::noCache() : cache().rebuild<Rebuild>(ctrl->ctrlId, GetCtrlCache(ctrl->ctrlId));
}

// The noWait of a lookup passes nothing: only the thread that holds the gate
// alone may read through a rebuild (WaitAndGetReadAccess).
bool GetFirstPD(U32 ctrlId, QJ_IT_PD_INFO_T* out, U8) { return cache().first(ctrlId, out); }

bool GetNextPD(U32 ctrlId, U16 deviceId, QJ_IT_PD_INFO_T* out, U8) { return cache().next(ctrlId, deviceId, out); }

bool GetPdInfoByDeviceId(U32 ctrlId, U16 deviceId, QJ_IT_PD_INFO_T* out) {
    // `out` may be null when a caller only asks whether the id is known, hence the test before
    // logging from it.
    const bool found = cache().byDeviceId(ctrlId, deviceId, out);
    if (found && out)
        DebugLog(2, "%s: Match DeviceHandle:0x%x  DeviceId:0x%x", __func__, out->devHandle,
                 out->deviceId);
    return found;
}

bool GetPdInfoByTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out, U8) {
    return cache().byTargetId(ctrlId, targetId, out);
}

namespace {
// The entry whose handle of this kind (`name`, logged as `fn`'s) is `handle`.
bool byHandleOf(U32 ctrlId, U16 handle, QJ_IT_PD_INFO_T* out, U16 QJ_IT_PD_INFO_T::*field, const char* fn,
                const char* name) {
    DebugLog(1, "%s: Enter: Find [%s] 0x%x", fn, name, handle);
    // The match goes to a local copy first, so the log can name it even when `out` is null, and
    // `out` stays untouched when nothing is found.
    QJ_IT_PD_INFO_T tmp;
    const bool found = cache().find(ctrlId, &tmp, [&](const QJ_IT_PD_INFO_T& e) { return e.*field == handle; });
    if (found) {
        DebugLog(2, "%s: Found: DeviceHandle: 0x%x  DeviceId: 0x%x", fn, tmp.devHandle, tmp.deviceId);
        if (out)
            *out = tmp;
    }
    return found;
}
}  // namespace

bool GetPdInfoByDeviceHandle(U32 ctrlId, U16 handle, QJ_IT_PD_INFO_T* out) {
    return byHandleOf(ctrlId, handle, out, &QJ_IT_PD_INFO_T::devHandle, __func__, "deviceHandle");
}

bool GetPdInfoByAltDeviceHandle(U32 ctrlId, U16 handle, QJ_IT_PD_INFO_T* out) {
    return byHandleOf(ctrlId, handle, out, &QJ_IT_PD_INFO_T::altDevHandle, __func__, "altDeviceHandle");
}

bool GetPdInfoBySasAddress(U32 ctrlId, U64 sasAddr, QJ_IT_PD_INFO_T* out, U8) {
    return cache().bySasAddress(ctrlId, sasAddr, out);
}

bool GetPdInfoByPartnerTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out, U8) {
    return cache().byPartnerTargetId(ctrlId, targetId, out);
}

bool GetPdInfoByEnclIndexSlot(U32 ctrlId, U8 enclIndex, U8 slot, QJ_IT_PD_INFO_T* out) {
    return cache().byEnclIndexSlot(ctrlId, enclIndex, slot, out);
}

bool GetEnclByEnclIndex(U32 ctrlId, U8 enclIndex, QJ_IT_PD_INFO_T* out) {
    QJ_IT_PD_INFO_T tmp;
    bool found = cache().find(ctrlId, &tmp, [&](const QJ_IT_PD_INFO_T& e) {
        // The drives of an enclosure carry the same enclIndex as its SEP, so the index alone would
        // also match a drive.
        return valid(e) && isEnclosure(e) && e.enclIndex == enclIndex;
    });
    if (found) {
        DebugLog(2, "%s: Match enclIndex:0x%x, enclDeviceId:0x%x", __func__, tmp.enclIndex,
                 tmp.enclDeviceId);
        if (out)
            *out = tmp;
    }
    return found;
}

// Apart from the IR library's, which looks in the removed records only: a present device comes first.
namespace {
bool forEvent(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out, bool partner) {
    const char* fn = partner ? "GetPdInfoForEventByPartnerTargetId" : "GetPdInfoForEventByTargetId";
    auto key = [partner](const QJ_IT_PD_INFO_T& e) { return partner ? e.partnerTargetId : e.targetId; };
    // A present device first, then the records of those gone, in one stay.
    QJ_IT_PD_INFO_T hit;
    int found = 0;  // 1 present, 2 removed
    // Only the copy into `hit` is done inside the gate; logging and the write to `out` follow
    // outside. When the controller has no cache to visit, `found` stays 0 and the result is false.
    cache().inside(ctrlId, [&](const CQJITPDInfo& c) {
        for (U32 i = 0; i < c.count && found == 0; ++i)
            if (valid(c.entries[i]) && key(c.entries[i]) == targetId)
                hit = c.entries[i], found = 1;
        for (U32 i = 0; i < c.removedCount && found == 0; ++i)
            if (key(c.removed[i]) == targetId)
                hit = c.removed[i], found = 2;
    });
    if (found == 1 && partner)
        DebugLog(2, "%s: Match m_pdInfo altDeviceHandle:0x%x  partnerTargetId:0x%x", fn, hit.altDevHandle, targetId);
    else if (found == 1)
        DebugLog(2, "%s: Match m_pdInfo DeviceHandle:0x%x  targetId:0x%x", fn, hit.devHandle, targetId);
    else if (found == 2)
        DebugLog(2, partner ? "%s: Match m_removed_pdInfo partnerTargetId:0x%x" : "%s: Match m_removed_pdInfo targetId:0x%x",
                 fn, targetId);
    if (found != 0 && out != nullptr)
        *out = hit;
    return found != 0;
}
}  // namespace

bool GetPdInfoForEventByTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out) {
    return forEvent(ctrlId, targetId, out, false);
}
bool GetPdInfoForEventByPartnerTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out) {
    return forEvent(ctrlId, targetId, out, true);
}

bool SetPdInfoWriteBack(U32 ctrlId, U16 deviceId, U16 targetId, const QJ_PD_WRITE_BACK& change) {
    CQJITPDInfo* c = GetCtrlCache(ctrlId);
    if (c == nullptr)
        return false;
    // Readers copy entries inside the gate, so a write holds it alone.
    qjcore::QJExclusiveGate alone(gate());
    // The gate can refuse, and then nothing may be written, since readers could be copying the
    // same entry.
    if (!alone.held())
        return false;
    for (U32 i = 0; i < c->count; ++i) {
        QJ_IT_PD_INFO_T& e = c->entries[i];
        // Both ids must still match. A rebuild may have given the device id to another device
        // since the caller asked, and the values would then land on the wrong one.
        if (!valid(e) || e.deviceId != deviceId || e.targetId != targetId)
            continue;
        if (change.readCap) {
            e.emulatedBlockSize = change.emulatedBlockSize;
            e.userDataBlockSize = change.userDataBlockSize;
            e.rawSize = change.rawSize;
            e.readCapDone = 1;
        }
        // The type is taken only while the entry is still marked unknown by inquireType, so a type
        // the device itself reported is never replaced. The call returns true either way, as the
        // entry was found.
        if (change.scsiDevType && e.updateScsiDevType) {
            e.scsiDevType = change.devType;
            e.updateScsiDevType = 0;
        }
        return true;
    }
    return false;
}

bool GetPdSnapshot(U32 ctrlId, std::vector<QJ_IT_PD_INFO_T>* out) { return cache().snapshot(ctrlId, out); }

U32 GetPdCacheFailure(U32 ctrlId) { return cache().failure(ctrlId); }

// Apart from the IR library's: the controller is checked here, and an unknown id reads 0xFFFFFFFF.
bool GetDeviceByTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out) {
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: Invalid ctrlId: 0x%x", __func__, ctrlId);
        return false;
    }
    if (!GetPdInfoByTargetId(ctrlId, targetId, out)) {
        DebugLog(8, "%s: Invalid TargetId: 0x%x", __func__, targetId);
        return false;
    }
    return true;
}

S32 GetDeviceIdByTargetId(U32 ctrlId, U16 targetId) {
    QJ_IT_PD_INFO_T e;
    // Device ids are 16 bits wide, so -1 cannot be mistaken for one; even 0xFFFF comes back as
    // 65535.
    return GetDeviceByTargetId(ctrlId, targetId, &e) ? S32(e.deviceId) : -1;
}

namespace {
// A field of the entry of a device id, or 0xFFFFFFFF (logged) when the
// controller or the id is unknown.
template <typename Field>
U32 fieldByDeviceId(U32 ctrlId, U16 deviceId, Field QJ_IT_PD_INFO_T::*field, const char* fn,
                    const char* ctrlText) {
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: Invalid %s: 0x%x", fn, ctrlText, ctrlId);
        return 0xFFFFFFFF;
    }
    QJ_IT_PD_INFO_T e;
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e)) {
        DebugLog(8, "%s: Invalid DeviceId: 0x%x", fn, deviceId);
        return 0xFFFFFFFF;
    }
    // The field is widened without sign, so a stored 0xFFFF returns as 0x0000FFFF and stays
    // distinct from the error value 0xFFFFFFFF.
    return e.*field;
}
}  // namespace

U32 GetTargetIdByDeviceId(U32 ctrlId, U16 deviceId) {
    return fieldByDeviceId(ctrlId, deviceId, &QJ_IT_PD_INFO_T::targetId, __func__, "ctrl id");
}

U32 GetPhysDiskNumByDeviceId(U32 ctrlId, U16 deviceId) {
    // addPd stores 0xFF for each device it lists, so 0x000000FF here means no physical disk
    // number, not an unknown device.
    return fieldByDeviceId(ctrlId, deviceId, &QJ_IT_PD_INFO_T::physDiskNum, __func__, "ctrlId");
}

U32 GetPdInfoCount(U32 ctrlId) {
    // A rebuild may be putting a new count in place on another thread.
    U32 n = 0;
    cache().inside(ctrlId, [&n](const CQJITPDInfo& c) { n = c.count; });
    return n;
}

U32 GetPDCount(U32 ctrlId) { return cache().pdCount(ctrlId); }
U32 GetPdDiskPresentCount(U32 ctrlId) { return cache().diskPresentCount(ctrlId); }
U16 GetPDEnclIndexByFWEnclIndex(U32 ctrlId, U16 enclIndex) { return cache().enclIndexByFwIndex(ctrlId, enclIndex); }

U32 mapDevHandleToBusTarget(U32 ctrlId, S32* bus, S32* target, U16 handle, U8 isVolume) {
    return qjcore::QJMapDevHandleToBusTarget(GetCtrl(ctrlId), bus, target, handle, isVolume);
}

U32 mapBusTargetToDevHandle(U32 ctrlId, S32, S32 target, S32* handle, U8 isVolume) {
    return qjcore::QJMapBusTargetToDevHandle(GetCtrl(ctrlId), target, handle, isVolume);
}

// Handle and target id are the same number here, as in addPd, so handle 0x0012 gives target 18.
// There is no lookup, and a handle of no listed device also returns 0.
U32 mapDevHandleToTarget(S32* target, U16 handle) {
    *target = handle;
    return 0;
}

// The reverse copy; the target is not checked against the cache or for a negative value.
U32 mapTargetToDevHandle(S32 target, S32* handle) {
    *handle = target;
    return 0;
}

void SetCacheInquiry(CacheInquiryFn fn) {
    // Passing null puts the SCSI pass-through back, so gInquiry is never null when inquireType
    // calls it.
    gInquiry = fn ? fn : passThruInquiry;
}

void CQJITPDInfoDeleter::operator()(CQJITPDInfo* cache) const {
    // The delete stands here, where CQJITPDInfo is a complete type, as its destructor must be
    // known at this point.
    delete cache;
}

}  // namespace qjit
