// The integrated-RAID library's device cache: one cache per controller
// position, rebuilt whole from the adapter's SAS device pages (with each
// drive's RAID volume, physical disk number and paths), the removed
// records of devices gone since the last rebuild, the reader gate, the
// lookups and the device-handle maps.
#include "irlib/src/IrDeviceCache.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "hbalib/src/core/QjCacheGate.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "hbalib/src/core/QjPdCache.h"
#include "hbalib/src/core/QjPdWalk.h"
#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/IrRaidPages.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjir {

namespace {

// Marks a 16-bit handle or id that is not known. ClearPdInfoEntry and resetEntry write it, and
// spreadEnclosureIdentity tests for it, so an entry with no enclosure or volume is told apart from
// one whose id is 0.
constexpr U16 kInvalid = 0xFFFF;
constexpr U32 kDevPageLength = 56;
constexpr U32 kEnclPageLength = 40;
constexpr U32 kPhysDisk0Length = 120;
constexpr U32 kPhysDisk1Length = 36;
constexpr U32 kInquiryLength = 96;
// A page address is a form in the high bits ORed with a 16-bit handle in the low ones: enclosure
// handle 0x0009 under kFormEnclHandle gives 0x10000009. The get-next form is 0, so there the
// address is just the handle to go on from.
constexpr U32 kFormGetNext = 0x00000000;
constexpr U32 kFormEnclHandle = 0x10000000;
constexpr U16 kEnclMngMask = 0x000F;
// A device taken into the cache: an end device that is SATA, STP, SSP or
// an enclosure processor (no ATAPI).
constexpr U32 kDeviceTypeMask = 0x7;
constexpr U32 kEndDevice = 1;
// One of the bits 0x4000, 0x0400, 0x0200 or 0x0080 is enough. DeviceInfo 0x0401 is taken (type 1,
// bit 0x0400 set), while 0x2001 is an end device with none of the four and is left out.
constexpr U32 kTakenBits = 0x4680;
constexpr U8 kAccessBlocked = 7;

// The four log functions from here on are handed to the PdCache constructor in cache() as its gate
// messages, so their order in that list matters.
void logReaderWaits() { DebugLog("Waiting for Read Access ... "); }
void logWriterWaits(U32 readers) {
    DebugLog("%d instances reading m_pdInfo. Waiting to get access to update....", int(readers));
}
void logEntered(U32 readers) {
    DebugLog("Got Access, no of threads reading m_pdinfo : %d", int(readers));
}
void logLeft(U32 readers) {
    DebugLog("Accessing stopped, no of threads reading m_pdinfo : %d", int(readers));
}

// One cache per controller position, made when an adapter at that position
// is first looked at: each holds two full tables of drives, and a host pays
// only for the adapters it has, not for every position there could be. A
// cache, once made, stays for the run.
std::atomic<CQJIRPDInfo*> caches[QJ_MAX_CONTROLLERS] = {};
// Makes the cache without a lock. The acquire load pairs with the release half of the exchange
// below, so a thread that sees the pointer also sees the constructed tables. The index must be
// below QJ_MAX_CONTROLLERS, which cacheOf checks before it calls.
CQJIRPDInfo* cacheAt(U8 index) {
    CQJIRPDInfo* made = caches[index].load(std::memory_order_acquire);
    if (made)
        return made;
    // Allocated before the exchange, so a thread that loses the race has built a whole cache for
    // nothing. That costs time once and keeps the usual path to a single load.
    CQJIRPDInfo* fresh = new CQJIRPDInfo();
    // Two threads may look at a new adapter at once: one cache stays.
    if (!caches[index].compare_exchange_strong(made, fresh, std::memory_order_acq_rel)) {
        delete fresh;
        return made;
    }
    return fresh;
}
// Null for an unknown controller and for an index past the table, so callers that use the pointer
// themselves must test it, as IsPdOutOfSync does.
CQJIRPDInfo* cacheOf(U32 ctrlId) {
    if (GetCtrl(ctrlId) == nullptr)
        return nullptr;
    const U8 index = GetCtrlIndex(ctrlId);
    return index < QJ_MAX_CONTROLLERS ? cacheAt(index) : nullptr;
}

using PdCache = qjcore::QJPdCache<CQJIRPDInfo, QJ_IR_PD_INFO_T, QJ_IR_MAX_PD>;
// Lets the shared cache template read the status that Rebuild::walk stored, without knowing this
// library's cache type.
U32 failureOf(const CQJIRPDInfo& c) {
    return c.failed;
}
PdCache& cache() {
    // A function-local static is built on first use, and the language makes that safe between
    // threads. There is one PdCache, and so one gate, for all controller positions: holding the
    // gate exclusively for one controller also holds off the readers of the others.
    static PdCache c({logReaderWaits, logWriterWaits, logEntered, logLeft}, cacheOf, failureOf);
    return c;
}
qjcore::QJCacheGate& gate() { return cache().gate(); }

void completeCacheUpdate() {
    DebugLog("In CompleteCacheUpdate");
    cache().completeUpdate();
}

bool valid(const QJ_IR_PD_INFO_T& e) { return PdCache::valid(e); }
bool isEnclosure(const QJ_IR_PD_INFO_T& e) { return PdCache::isEnclosure(e); }

// --- the rebuild --------------------------------------------------------------------------

// Volume membership, hot-spare number, live paths and state of a new entry:
// 0, or the status of the configuration read that left them unknown (a
// member or spare taken for a free drive would be left out of the list, as
// the host does not see it, and every later device numbered one lower).
U32 fillRaidIdentity(U32 ctrlId, QJ_IR_PD_INFO_T* e, U16 handle) {
    QJ_PD_VOLUME_INFO_T vi;
    std::memset(&vi, 0, sizeof vi);
    vi.volTargetId = kInvalid;
    // 0xFF stands for no physical disk number. It stays when the drive is not reported as a spare,
    // and the test further down then ends the function early.
    U8 spare = 0xFF;
    const U32 rc = DriveRaidIdentity(ctrlId, e->targetId, &vi, &spare);
    if (rc != 0) {
        DebugLog("AddPd: the RAID identity of target %d is unknown rval 0x%x\n", int(e->targetId), rc);
        return rc;
    }
    // Three outcomes follow. A volume member gets the volume's target id and the number from its
    // physical disk page; a hot spare keeps 0xFFFF as volume but has a number; a free drive ends
    // with 0xFFFF and 0xFF.
    e->volTargetId = vi.membership != 0 ? vi.volTargetId : kInvalid;
    if (vi.membership != 0) {
        KX_MPI2_CONFIG_PAGE_RD_PDISK_0 pd0;
        // Copied into a local structure instead of read through a cast pointer, so the bytes in vi
        // need no particular alignment.
        std::memcpy(&pd0, vi.physDiskPage0, sizeof pd0);
        e->physDiskNum = pd0.PhysDiskNum;
    } else {
        e->physDiskNum = spare;
    }
    // A free drive has no number to ask the physical disk pages with, so its paths and disk state
    // are not read.
    if (e->physDiskNum == 0xFF)
        return 0;
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, e->targetId, handle, e->physDiskNum);
    // From here on the reads are best effort. A failed allocation or page read leaves the path
    // bits or the disk state as they were and the function still returns 0, because these do not
    // decide whether the drive belongs in the list.
    PageBuf page1 = newPage(kPhysDisk1Length);
    if (!page1) {
        DebugLog("AddPd: Memory alloc failed for RaidPhysPage1\n");
    } else {
        U32 real = 0;
        // The page call gets the address of the buffer pointer and can change it, so the buffer is
        // tested again after a read that succeeded.
        if (readInto(page1, [&](U8** p) { return GetPhysDiskPage1(&sel, p); }) == 0 && page1) {
            const U8 paths = page1.get()[4];
            // Only the paths the page holds (its header gives its length).
            const U32 bytes = U32(page1.get()[1]) * 4;
            // Header byte 1 counts 4-byte words: a value of 9 means 36 bytes, of which 24 follow
            // the 12 bytes before the path array. The test against 12 keeps the unsigned
            // subtraction from wrapping to a huge count on a short page.
            real = bytes >= 12 ? (bytes - 12) / sizeof(KX_MPI2_RAIDPHYSDISK1_PATH) : 0;
            // The smallest of three limits: the count the page claims, the paths its length has
            // room for, and the 8 bits the bitmap can hold.
            const U32 n = std::min<U32>({paths, real, 8});
            for (U32 i = 0; i < n; ++i) {
                KX_MPI2_RAIDPHYSDISK1_PATH path;
                std::memcpy(&path, page1.get() + 12 + i * sizeof path, sizeof path);
                // A path counts when bit 0 of its flags is clear and bit 1 is set: flags 0x02
                // count, 0x03 do not. With paths 0 and 1 counted the bitmap becomes 0x03.
                if ((path.Flags & 0x01) == 0 && (path.Flags & 0x02) != 0)
                    e->pathBitmap = U8(e->pathBitmap | (1u << i));
            }
        }
    }
    PageBuf page0 = newPage(kPhysDisk0Length);
    if (!page0) {
        DebugLog("AddPd: Memory alloc failed for RaidPhysPage0\n");
        return 0;
    }
    if (readInto(page0, [&](U8** p) { return GetPhysDiskPage0(&sel, p); }) == 0 && page0)
        e->physDiskState = viewOf<KX_MPI2_CONFIG_PAGE_RD_PDISK_0>(page0.get()).PhysDiskState;
    return 0;
}

// Adds (or refills, by SAS address) the entry of one device; null when the
// device is left out, with *failed the status of a configuration read that
// left its RAID identity unknown.
QJ_IR_PD_INFO_T* addPd(CQJIRPDInfo* c, U32 ctrlId, const MPI2_CONFIG_PAGE_SAS_DEV_0& dev,
                       U32* failed) {
    // Taken before the table is touched, so running out of memory here leaves the entries
    // unchanged.
    PageBuf encl = newPage(kEnclPageLength);
    if (!encl) {
        DebugLog("AddPd: Memory alloc failed\n");
        return nullptr;
    }
    bool isNew = false;
    // isNew decides what a later failure does: a new entry is cleared again, while one that was
    // found by its SAS address stays in the table.
    QJ_IR_PD_INFO_T* e = qjcore::QJEntryToFill(c, QJ_IR_MAX_PD, dev.SASAddress, true, &isNew);
    if (e == nullptr)
        return nullptr;
    // A refilled entry still carries the values of its earlier fill, so the enclosure fields and
    // the path count are put back to their defaults first. Without an enclosure page these
    // defaults are what remains.
    e->bus = 0;
    e->enclDeviceId = e->volTargetId = e->partnerEnclDeviceId = kInvalid;
    e->enclIndex = 0;
    e->enclType = 0;
    e->sgpioEnclHandle = 0;
    e->pathCount = 0;
    e->scsiDevType = 0;
    e->sepBus = e->sepTarget = 0xFF;
    // Handle 0 means there is no enclosure to ask for. A failed read is not fatal here: the device
    // is still added, with enclDeviceId left at 0xFFFF.
    if (dev.EnclosureHandle != 0 &&
        readInto(encl, [&](U8** p) {
            return GetSasEnclosurePage0(ctrlId, kFormEnclHandle | dev.EnclosureHandle, p);
        }) == 0 &&
        encl) {
        const auto page = viewOf<MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0>(encl.get());
        const U8 mng = U8(page.Flags & kEnclMngMask);
        qjcore::QJTakeEnclosure(e, {dev.DevHandle, dev.EnclosureHandle, page.SEPDevHandle, page.EnclosureLogicalID, mng},
                                4, true, true);
    }
    e->slotNumber = U8(dev.Slot);
    // The index is held to 0 or 1, the two addresses an entry has, whatever the path count says.
    e->sasAddr[e->pathCount < 2 ? e->pathCount : 1] = dev.SASAddress;
    ++e->pathCount;
    // The device handle doubles as the target id. It has to be set before fillRaidIdentity, which
    // looks the drive up by e->targetId.
    e->targetId = dev.DevHandle;
    e->physDiskNum = 0xFF;
    // An unknown RAID identity is handed up through *failed, which makes the walk stop. The count
    // has not been raised yet, so clearing a new entry is enough to take it back.
    if (const U32 rc = fillRaidIdentity(ctrlId, e, dev.DevHandle)) {
        if (isNew)
            ClearPdInfoEntry(e);
        *failed = rc;
        return nullptr;
    }

    U8 inquiry[kInquiryLength] = {};
    // Built only after fillRaidIdentity, because the selection carries the physical disk number
    // found there.
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, e->targetId, dev.DevHandle, e->physDiskNum);
    const U32 rc = FireSCSIInquiry(&sel, kInquiryLength, inquiry, 0);
    if (rc != 0) {
        DebugLog("AddPd: FireSCSIInquiry failed!! targetId %d, rval %x\n", int(e->targetId), rc);
        if (isNew)
            ClearPdInfoEntry(e);
        // Some inquiry failures only leave this device out and let the walk go on. Those that
        // QJInquiryFailsList picks are recorded as a failure of the whole list.
        if (qjcore::QJInquiryFailsList(rc))
            *failed = rc;
        return nullptr;
    }
    // The low five bits of inquiry byte 0 are the SCSI peripheral device type; the top three are
    // the qualifier and are dropped. Type 0x14, a host-managed zoned disk, is stored as 0 so that
    // later code sees an ordinary disk.
    U8 type = inquiry[0] & 0x1F;
    if (type == 0x14) {
        DebugLog("AddPd: targetId %d is SMR harddisk", int(e->targetId));
        type = 0;
    }
    e->scsiDevType = type;
    e->devHandle = dev.DevHandle;
    // Raised last, after each step that can refuse the device, and only for a new entry, so a
    // refill does not count the same drive twice.
    if (isNew)
        ++c->count;
    DebugLog("Inside AddPd SUCCESS bus=%d target=%d pDevPage0->handle=%d\n", int(e->bus), int(e->targetId),
             int(dev.DevHandle));
    return e;
}

// Folds a second port of a known device into its entry instead of adding another one. The first
// address and target id stay as they are; the second handle becomes partnerTargetId, which
// GetPdInfoByPartnerTargetId searches.
void recordSecondPath(QJ_IR_PD_INFO_T* E, const MPI2_CONFIG_PAGE_SAS_DEV_0& dev) {
    E->sasAddr[1] = dev.SASAddress;
    E->partnerEnclIndex = U8(dev.EnclosureHandle);
    E->partnerTargetId = dev.DevHandle;
    ++E->pathCount;
}

// The SAS walk: 0 at the end of the device list, else what ended it (a
// configuration read that failed for a device ends it at once).
struct SasWalk {
    U32 ctrlId;
    CQJIRPDInfo* c;
    // Set through addPd or cut when a read fails for a device. It is kept apart from the walk's
    // return value because Rebuild::walk stores it in the cache, where later lookups can ask for
    // it.
    U32 failed = 0;

    static qjcore::QJDriverChannel& channel() { return IrChannel(); }
    static MPI2_CONFIG_PAGE_SAS_DEV_0 decode(const U8* p) { return viewOf<MPI2_CONFIG_PAGE_SAS_DEV_0>(p); }
    // Asks for the device that follows the given handle: after 0x000A the page address is
    // 0x0000000A, as the form adds no bits.
    U32 readDevice(U16 after, PageBuf& b) const {
        return readInto(b, [&](U8** p) { return GetSasDevicePage0(ctrlId, kFormGetNext | after, p); });
    }
    U32 readEnclosure(U16 handle, PageBuf& b) const {
        return readInto(b, [&](U8** p) { return GetSasEnclosurePage0(ctrlId, kFormEnclHandle | handle, p); });
    }
    bool full() const { return c->count >= QJ_IR_MAX_PD; }
    // Two reasons to end early: a device read that failed, which would leave the list incomplete,
    // or a gate that has been stopped.
    bool stopping() const { return failed != 0 || gate().stopped(); }
    static bool sas() { return true; }
    void cut(U32 status) { failed = status; }
    static U32 noMemory(bool) {
        DebugLog("UpdateCtrlCache: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    static void notRising(U16 handle, U32 after) {
        DebugLog("UpdateCtrlCache: next device handle 0x%x after 0x%x does not rise; walk ended\n", handle, after);
    }
    // Three tests must hold together: the type in the low three bits is end device, one of the
    // taken bits is set, and access to the device is not blocked.
    static bool taken(const MPI2_CONFIG_PAGE_SAS_DEV_0& dev, U32 loop) {
        DebugLog("UpdateCtrlCache: loop = %d devHandle 0x%x devicetype = 0x%x", int(loop), dev.DevHandle,
                 dev.DeviceInfo);
        return (dev.DeviceInfo & kDeviceTypeMask) == kEndDevice && (dev.DeviceInfo & kTakenBits) != 0 &&
               dev.AccessStatus != kAccessBlocked;
    }
    static void noEnclosure(U16 handle) {
        DebugLog("UpdateCtrlCache: Enclosure handle was 0 for DevHandle 0x%x  This should not happen", handle);
        DebugLog("UpdateCtrlCache: Exit rval 0x%x", U32(QJ_STATUS_INVALID_CTRL));
    }
    static void enclosureFailed(U32 rc) { DebugLog("UpdateCtrlCache: GetSasEnclosurePage0 returned rval: 0x%x", rc); }
    // Decides by enclosure and slot whether a device is new. An empty slot, or the enclosure's own
    // processor when the management bits are 0, gets an entry. A device in an occupied slot is
    // otherwise a second path, unless it is the enclosure processor at an address other than the
    // first one recorded there.
    void place(const MPI2_CONFIG_PAGE_SAS_DEV_0& dev, const PageBuf& enclBuf) {
        const auto encl = viewOf<MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0>(enclBuf.get());
        QJ_IR_PD_INFO_T* E = qjcore::QJEntryInSlot(c, encl.EnclosureLogicalID, U8(dev.Slot));
        const U8 mng = U8(encl.Flags & kEnclMngMask);
        if (E == nullptr || (dev.DevHandle == encl.SEPDevHandle && mng == 0)) {
            // The returned pointer is not needed: a failure that must end the walk arrives in
            // failed, and a device merely left out needs no further work.
            addPd(c, ctrlId, dev, &failed);
        } else if (dev.DevHandle != encl.SEPDevHandle || dev.SASAddress == E->sasAddr[0]) {
            recordSecondPath(E, dev);
        } else {
            // The second enclosure processor of a dual-SEP enclosure.
            const U16 eTarget = E->targetId;
            // Only a failed read stops here. When the second processor is just left out, the code
            // goes on and still records its address as the second path of the first one.
            if (addPd(c, ctrlId, dev, &failed) == nullptr && failed != 0)
                return;
            E = qjcore::QJEntryOfTarget(c, eTarget);
            QJ_IR_PD_INFO_T* N = qjcore::QJEntryOfTarget(c, dev.DevHandle);
            // Joining needs both entries, while the second path below needs only the first. That
            // is why the two steps have separate tests.
            if (E != nullptr && N != nullptr)
                qjcore::QJJoinPartnerSep(E, N);
            if (E != nullptr)
                recordSecondPath(E, dev);
        }
    }
    // The adapter refuses the page after the last device with its invalid
    // page status (with or without the IOC bit): the list's end.
    U32 end(U32 rc) const {
        // A failure recorded for a device comes before the walk's own status. Otherwise a list cut
        // short could end as 0 and pass for complete.
        if (failed != 0)
            return failed;
        return IsPageListEnd(rc) ? 0 : rc;
    }
};

U32 collectSasDevices(U32 ctrlId, CQJIRPDInfo* c, U32* configFailure) {
    // The initializer names two members, so failed starts at its default of 0. The caller gets it
    // in *configFailure beside the walk's status.
    SasWalk w{ctrlId, c};
    const U32 rc = qjcore::QJWalkDevices(w, kDevPageLength, kEnclPageLength);
    *configFailure = w.failed;
    return rc;
}

// Copies the entries into the removed list so that dropPresentRecords can later take out those the
// walk found again. With A and B saved and only A found, B is left as the device that has gone.
// The loop ends when the entries run out or the removed list is full.
void saveRemoved(CQJIRPDInfo* c) {
    for (U32 i = 0; i < c->count && c->removedCount < QJ_IR_MAX_PD; ++i) {
        U32 pos = 0;
        const auto found = qjcore::QJMatchRemoved(c->removed, c->removedCount, c->entries[i], &pos);
        if (found == qjcore::QJRemovedMatch::Multipath)
            DebugLog("CheckIfPdWithSasAddressExistinPdRemovedList: PD in multipath hence dont remove it");
        else if (found == qjcore::QJRemovedMatch::NotFound)
            DebugLog("CheckIfPdWithSasAddressExistinPdRemovedList: PD entry Not Found");
        // For the log line alone: 0xFFFE shows a multipath match and 0xFFFF no match. Neither is
        // used as an index.
        const U32 shown = found == qjcore::QJRemovedMatch::Found ? pos
                          : found == qjcore::QJRemovedMatch::Multipath ? 0xFFFE
                                                                       : 0xFFFF;
        DebugLog("UpdateCtrlCache: POS: %d \n", int(shown));
        if (found == qjcore::QJRemovedMatch::NotFound) {
            DebugLog("UpdateCtrlCache: Adding the PD to the end of the m_removed_PD_List\n");
            // Set before the count rises, so that the print after the branches reads the record
            // just added.
            pos = c->removedCount;
            c->removed[c->removedCount++] = c->entries[i];
        } else if (found == qjcore::QJRemovedMatch::Found) {
            DebugLog("UpdateCtrlCache: PD already in entry hence updating the PD\n");
            c->removed[pos] = c->entries[i];
        } else {
            DebugLog("UpdateCtrlCache: DO NOTHING\n");
            // A multipath match gives no record that was written, so the print below is skipped.
            continue;
        }
        const QJ_IR_PD_INFO_T& r = c->removed[pos];
        DebugLog("Printing m_removed_pdInfo  DATA: \n TargetId:%u sasaddr: %llx EnclIndex: %x\n", unsigned(r.targetId),
                 static_cast<unsigned long long>(r.sasAddr[0]), unsigned(r.enclIndex));
    }
}

// Runs after the walk, when the entries are the devices now present. Only an exact match is
// dropped from the removed list; a multipath match leaves the list as it is.
void dropPresentRecords(CQJIRPDInfo* c) {
    for (U32 i = 0; i < c->count; ++i) {
        U32 pos = 0;
        if (qjcore::QJMatchRemoved(c->removed, c->removedCount, c->entries[i], &pos) == qjcore::QJRemovedMatch::Found) {
            qjcore::QJDropRemoved(c->removed, &c->removedCount, pos, ClearPdInfoEntry);
            DebugLog("UpdateCtrlCache: Affter Updating m_irPdInfo[] : PD in entry \n");
        } else {
            DebugLog("UpdateCtrlCache: Affter Updating m_irPdInfo[] : PD not in entry \n");
        }
    }
    DebugLog("UpdateCtrlCache: m_count %d,  m_pdRmvdCount %d ", int(c->count), int(c->removedCount));
}

// Every drive takes the identity of the enclosure entry it belongs to.
void spreadEnclosureIdentity(CQJIRPDInfo* c) {
    for (U32 s = 0; s < c->count; ++s) {
        // Copied by value because the inner loop also reaches entry s itself and writes to it.
        // Each round takes its copy afresh, so it includes what earlier rounds wrote.
        const QJ_IR_PD_INFO_T S = c->entries[s];
        // An enclosure without a device id is no source, as it would spread 0xFFFF over ids that
        // are already known.
        if (!valid(S) || !isEnclosure(S) || S.enclDeviceId == kInvalid)
            continue;
        for (U32 d = 0; d < c->count; ++d) {
            QJ_IR_PD_INFO_T& D = c->entries[d];
            if (!valid(D))
                continue;
            // Entries with the same enclosure index take the full identity, the partner index
            // included.
            if (D.enclIndex == S.enclIndex) {
                D.enclDeviceId = S.enclDeviceId;
                D.partnerEnclDeviceId = S.partnerEnclDeviceId;
                D.enclType = S.enclType;
                D.sgpioEnclHandle = S.sgpioEnclHandle;
                D.enclIndex = S.enclIndex;
                D.partnerEnclIndex = S.partnerEnclIndex;
            } else if (D.sepDevHandle != kInvalid && D.sepDevHandle == S.sepDevHandle) {
                D.enclDeviceId = S.enclDeviceId;
                D.partnerEnclDeviceId = S.partnerEnclDeviceId;
                D.enclType = S.enclType;
                D.sgpioEnclHandle = S.sgpioEnclHandle;
            }
        }
    }
}

// Resets named fields only, unlike ClearPdInfoEntry, which wipes the whole entry. Device id, slot
// number, device type and disk state are not touched, so a field added to the entry must be listed
// here if a rebuild is to reset it.
void resetEntry(QJ_IR_PD_INFO_T* e) {
    e->devHandle = e->targetId = e->volTargetId = e->enclDeviceId = kInvalid;
    e->enclIndex = 0;
    e->physDiskNum = 0xFF;
    e->pathCount = 0;
    e->pathBitmap = 0;
    e->sepBus = e->sepTarget = 0xFF;
    e->partnerTargetId = e->partnerEnclDeviceId = kInvalid;
    e->partnerEnclIndex = 0;
    e->enclosureLogicalId = 0x00000000FFFFFFFFull;
    e->sasAddr[0] = e->sasAddr[1] = 0;
}

}  // namespace

// --- the cache object ---------------------------------------------------------------------

// Apart from the HBA library's: target, volume and partner ids start 0xFFFF, physDiskNum 0xFF.
void ClearPdInfoEntry(QJ_IR_PD_INFO_T* e) {
    // The wipe has to come first. The fields set after it are those where 0 could be a real id or
    // disk number and so cannot mean unknown.
    std::memset(e, 0, sizeof *e);
    e->deviceId = e->devHandle = e->targetId = e->volTargetId = kInvalid;
    e->partnerTargetId = e->partnerEnclDeviceId = kInvalid;
    e->physDiskNum = 0xFF;
}

CQJIRPDInfo::CQJIRPDInfo() {
    for (auto& e : entries)
        ClearPdInfoEntry(&e);
    for (auto& e : removed)
        ClearPdInfoEntry(&e);
}

// Goes through the default constructor first, because the assignment copies only the count and the
// entries. The removed records of the new object therefore start cleared, not copied.
CQJIRPDInfo::CQJIRPDInfo(const CQJIRPDInfo& other) : CQJIRPDInfo() { *this = other; }

// Copies the whole entry table, not just the first count entries, so nothing old remains behind
// the count. The removed list and failed of the target keep their values; Rebuild::copy adds them
// where they are needed.
CQJIRPDInfo& CQJIRPDInfo::operator=(const CQJIRPDInfo& other) {
    if (this != &other) {
        count = other.count;
        std::copy(std::begin(other.entries), std::end(other.entries), std::begin(entries));
    }
    return *this;
}

bool GetCacheCopy(U32 ctrlId, CQJIRPDInfo* out) {
    // Uses the class's assignment, so the caller gets the present devices and their count, but
    // neither the removed records nor the failure status.
    return cache().inside(ctrlId, [out](const CQJIRPDInfo& c) { *out = c; });
}

void ResetAllCaches() {
    // Held for the whole loop, as the one gate covers the caches of all positions.
    qjcore::QJExclusiveGate alone(gate());
    // Caches not made yet start empty when they are.
    for (std::atomic<CQJIRPDInfo*>& slot : caches) {
        CQJIRPDInfo* c = slot.load(std::memory_order_acquire);
        if (!c)
            continue;
        CQJIRPDInfo fresh;
        *c = fresh;
        // The assignment from the fresh object does not reach failed or the removed list, so these
        // are cleared one by one.
        c->failed = 0;
        for (auto& r : c->removed)
            ClearPdInfoEntry(&r);
        c->removedCount = 0;
    }
}

// --- gate and state -----------------------------------------------------------------------

bool WaitAndGetReadAccess(U8) { return gate().enterRead(); }
// Gives back the read access that WaitAndGetReadAccess granted; the two calls belong in pairs.
void StopAccess() { gate().leaveRead(); }
U32 GetPdInfoAccess() { return gate().access(); }
// Apart from the HBA library's: no rebuild pause here to end, so only the gate stops.
void CacheGateStop() { gate().stop(); }
void CacheGateRestart() { gate().restart(); }

bool IsUpdateCtrlCacheCompleted() { return cache().completed(); }
bool IsUpdateCtrlCacheInProgress() { return cache().inProgress(); }
bool IsUpdateCtrlCacheAborted() { return cache().aborted(); }
bool IsUpdateCtrlCacheAbortRequested() { return cache().abortRequested(); }

void RequestAbortCacheUpdate() {
    DebugLog("In RequestAbortCacheUpdate");
    cache().requestAbort();
}

void AbortCacheUpdate() {
    DebugLog("In AbortCacheUpdate");
    cache().abort();
}

// --- the rebuild ----------------------------------------------------------------------------

namespace {
// This library's side of the rebuild.
struct Rebuild {
    // The mutex belongs to the library's global state and not to a cache, so rebuilds of different
    // controllers share it.
    static QJ_MUTEX* mutex() { return &gQJSystemIR.m_CacheUpdateMutex; }
    static qjcore::QJDriverChannel& channel() { return IrChannel(); }
    static U32 noCache() { return QJ_STATUS_INVALID_CTRL; }
    static U32 mutexFailed(U32) {
        DebugLog("UpdateCtrlCache: SLAccquireMutex Failed ");
        completeCacheUpdate();
        return 0;
    }
    static void mutexTaken() { DebugLog("UpdateCtrlCache: Mutex acquired\n"); }
    static void claimRefused() {}
    static void logStart() { DebugLog("In StartCacheUpdate"); }
    static void logComplete() { DebugLog("In CompleteCacheUpdate"); }
    static U32 noMemory() {
        DebugLog("UpdateCtrlCache: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // The class's own assignment leaves the removed records and the
    // rebuild's failure out.
    static void copy(CQJIRPDInfo& to, const CQJIRPDInfo& from) {
        to = from;
        std::copy(std::begin(from.removed), std::end(from.removed), std::begin(to.removed));
        to.removedCount = from.removedCount;
        to.failed = from.failed;
    }
    static void removedOverflow(U32 n) {
        DebugLog("UpdateCtrlCache: Remove Count %d >= Max Count %d", int(n), int(QJ_IR_MAX_PD));
    }
    static void saveRemoved(CQJIRPDInfo* c) { qjir::saveRemoved(c); }
    static void reset(QJ_IR_PD_INFO_T* e) { resetEntry(e); }
    // The order matters: the walk fills the entries, the present devices then leave the removed
    // list, and the enclosure identity is spread last, when every enclosure the walk took is in
    // the table. The later steps also run after a walk that failed, and its status is returned at
    // the end.
    static U32 walk(U32 ctrlId, CQJIRPDInfo* w) {
        U32 configFailure = 0;
        const U32 rc = collectSasDevices(ctrlId, w, &configFailure);
        // The entries of a walk that a configuration read ended are not read.
        w->failed = configFailure;
        dropPresentRecords(w);
        spreadEnclosureIdentity(w);
        for (U32 i = 0; i < w->count; ++i) {
            const QJ_IR_PD_INFO_T& e = w->entries[i];
            if (valid(e))
                DebugLog("Printing DeviceId:%u deviceHandle:0x%x EnclDeviceId: %u PartnerEnclDeviceId: %u EnclIndex: %u "
                         "PartnerEnclIndex: %u slotNumber:%d \n",
                         unsigned(e.deviceId), unsigned(e.devHandle), unsigned(e.enclDeviceId),
                         unsigned(e.partnerEnclDeviceId), unsigned(e.enclIndex), unsigned(e.partnerEnclIndex),
                         int(e.slotNumber));
        }
        return rc;
    }
    static void dropped() {}
    static void finished(U32 rc) {
        DebugLog("Updation completed, access to read is available");
        DebugLog("UpdateCtrlCache Exit rval 0x%x\n", rc);
    }
};
}  // namespace

// An unknown controller gives a null cache here; Rebuild::noCache holds the status for that case,
// QJ_STATUS_INVALID_CTRL.
U32 UpdateCtrlCache(U32 ctrlId) { return cache().rebuild<Rebuild>(ctrlId, cacheOf(ctrlId)); }

U32 RefreshCtrlCache(U32 ctrlId) {
    const U32 rc = UpdateCtrlCache(ctrlId);
    // Nothing in the library aborts a rebuild, so this wait ends at once;
    // it waits on the gate's state, never by polling.
    if (IsUpdateCtrlCacheAborted() && !IsUpdateCtrlCacheCompleted())
        DebugLog("Waiting for UpdateCtrlCache to complete");
    return rc;
}

// --- lookups --------------------------------------------------------------------------------

bool GetFirstPD(U32 ctrlId, QJ_IR_PD_INFO_T* out, U8) { return cache().first(ctrlId, out); }

bool GetNextPD(U32 ctrlId, U16 deviceId, QJ_IR_PD_INFO_T* out, U8) { return cache().next(ctrlId, deviceId, out); }

bool GetPdInfoByDeviceId(U32 ctrlId, U16 deviceId, QJ_IR_PD_INFO_T* out) {
    return cache().byDeviceId(ctrlId, deviceId, out);
}

bool GetPdInfoByTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out, U8) {
    return cache().byTargetId(ctrlId, targetId, out);
}

// Finds a dual-path device by the handle of its second path, which recordSecondPath stored; the
// first handle is found through GetPdInfoByTargetId.
bool GetPdInfoByPartnerTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out) {
    return cache().byPartnerTargetId(ctrlId, targetId, out);
}

bool GetPdInfoBySasAddress(U32 ctrlId, U64 sasAddr, QJ_IR_PD_INFO_T* out, U8) {
    return cache().bySasAddress(ctrlId, sasAddr, out);
}

bool GetPdInfoByEnclIndexSlot(U32 ctrlId, U8 enclIndex, U8 slot, QJ_IR_PD_INFO_T* out) {
    return cache().byEnclIndexSlot(ctrlId, enclIndex, slot, out);
}

// The volume is part of the key. A hot spare is found with volume 0xFFFF, and the pair 0xFF and
// 0xFFFF matches a free drive, so callers should have a real number before they ask.
bool GetPdInfoByPhysDiskNum(U32 ctrlId, U8 physDiskNum, U16 volTargetId, QJ_IR_PD_INFO_T* out) {
    return cache().find(ctrlId, out, [&](const QJ_IR_PD_INFO_T& e) {
        return valid(e) && e.physDiskNum == physDiskNum && e.volTargetId == volTargetId;
    });
}

// Finds members and hot spares alike, whatever their volume. The number 0xFF matches any drive
// that has none.
bool GetPdInfoByOnlyPhysDiskNum(U32 ctrlId, U8 physDiskNum, QJ_IR_PD_INFO_T* out) {
    return cache().find(ctrlId, out,
                    [&](const QJ_IR_PD_INFO_T& e) { return valid(e) && e.physDiskNum == physDiskNum; });
}

// Goes by the disk state fillRaidIdentity cached, not by a fresh read, so a rebuild that began
// since then is not seen until the cache is refreshed.
bool GetRebuildPdInfoByVolTargetId(U32 ctrlId, U16 volTargetId, QJ_IR_PD_INFO_T* out) {
    return cache().find(ctrlId, out, [&](const QJ_IR_PD_INFO_T& e) {
        return valid(e) && e.volTargetId == volTargetId && e.physDiskState == KX_MPI2_RAID_PD_STATE_REBUILDING;
    });
}

// Apart from the HBA library's: only devices gone at the last rebuild are found.
bool GetPdInfoForEventByTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out) {
    // The final true turns the search to the removed records. No valid() test is made on them.
    return cache().find(ctrlId, out, [&](const QJ_IR_PD_INFO_T& r) { return r.targetId == targetId; }, true);
}

bool GetPdInfoForEventByPartnerTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out) {
    return cache().find(ctrlId, out, [&](const QJ_IR_PD_INFO_T& r) { return r.partnerTargetId == targetId; },
                        true);
}

// Takes the list in one call. A loop over GetFirstPD and GetNextPD makes separate calls, between
// which a rebuild can change the entries.
bool GetPdSnapshot(U32 ctrlId, std::vector<QJ_IR_PD_INFO_T>* out) { return cache().snapshot(ctrlId, out); }

U32 GetPdCacheFailure(U32 ctrlId) {
    return cache().failure(ctrlId);
}

// Tells a missing device from an incomplete list. If a configuration read cut the last walk short,
// the device may well exist, so that read's status is returned; with no failure recorded the
// answer is QJ_STATUS_DEVICE_NOT_FOUND.
U32 PdNotFoundStatus(U32 ctrlId) {
    const U32 failure = GetPdCacheFailure(ctrlId);
    return failure != 0 ? failure : U32(QJ_STATUS_DEVICE_NOT_FOUND);
}

U32 GetPDCount(U32 ctrlId) { return cache().pdCount(ctrlId); }

U32 GetPdDiskPresentCount(U32 ctrlId) { return cache().diskPresentCount(ctrlId); }

// Apart from the HBA library's: the library entry has checked the controller; an unknown id reads -1.
bool GetDeviceByTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out) {
    if (!GetPdInfoByTargetId(ctrlId, targetId, out)) {
        DebugLog("GetDeviceIdByTargetId: Invalid TargetId: %d\n", int(targetId));
        return false;
    }
    return true;
}

// The signed 32-bit result keeps the error value apart: a 16-bit device id widens to 0 through
// 65535 and cannot become -1.
S32 GetDeviceIdByTargetId(U32 ctrlId, U16 targetId) {
    QJ_IR_PD_INFO_T e;
    return GetDeviceByTargetId(ctrlId, targetId, &e) ? S32(e.deviceId) : -1;
}

namespace {
// A field of the entry of a device id; -1 (logged) when the id is unknown.
template <typename Field>
S32 fieldByDeviceId(U32 ctrlId, U16 deviceId, Field QJ_IR_PD_INFO_T::*field) {
    // Works on a copy of the entry, and the member pointer picks which field to return, so the
    // callers share one lookup and one error path.
    QJ_IR_PD_INFO_T e;
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e)) {
        DebugLog("GetTargetIdByDeviceId: Invalid DeviceId: %d\n", int(deviceId));
        return -1;
    }
    return S32(e.*field);
}
}  // namespace

S32 GetTargetIdByDeviceId(U32 ctrlId, U16 deviceId) {
    return fieldByDeviceId(ctrlId, deviceId, &QJ_IR_PD_INFO_T::targetId);
}

// A known drive without a physical disk number gives 255, not -1; -1 is kept for an unknown device
// id.
S32 GetPhysDiskNumByDeviceId(U32 ctrlId, U16 deviceId) {
    return fieldByDeviceId(ctrlId, deviceId, &QJ_IR_PD_INFO_T::physDiskNum);
}

bool GetDeviceByPhysDiskNum(U32 ctrlId, U8 physDiskNum, U16 volTargetId, QJ_IR_PD_INFO_T* out) {
    if (!GetPdInfoByPhysDiskNum(ctrlId, physDiskNum, volTargetId, out)) {
        DebugLog("GetDeviceByPhysDiskNum: Invalid physDiskNum: %d\n", int(physDiskNum));
        return false;
    }
    return true;
}

U16 GetPDEnclIndexByFWEnclIndex(U32 ctrlId, U16 enclIndex) { return cache().enclIndexByFwIndex(ctrlId, enclIndex); }

// --- device-handle maps -----------------------------------------------------------------------

U32 mapDevHandleToBusTarget(U32 ctrlId, S32* bus, S32* target, U16 handle, U8 isVolume) {
    return qjcore::QJMapDevHandleToBusTarget(GetCtrl(ctrlId), bus, target, handle, isVolume);
}

// The bus argument has no name and no effect; the target id and the volume flag decide.
// IsPdOutOfSync passes 0 for it.
U32 mapBusTargetToDevHandle(U32 ctrlId, S32, S32 target, S32* handle, U8 isVolume) {
    return qjcore::QJMapBusTargetToDevHandle(GetCtrl(ctrlId), target, handle, isVolume);
}

// --- out of sync ------------------------------------------------------------------------------

U32 IsPdOutOfSync(U32 ctrlId, U16 volTargetId, U16 pdTargetId, U8* outOfSync) {
    *outOfSync = 0;
    S32 volHandle = -1;
    S32 pdHandle = -1;
    // The last argument says which kind of target is meant: 1 for the volume, 0 for the drive. The
    // output has been set to 0 before this, so an early return leaves the drive reported as in
    // sync and the status tells that it was not determined.
    U32 rc = mapBusTargetToDevHandle(ctrlId, 0, volTargetId, &volHandle, 1);
    if (rc == 0)
        rc = mapBusTargetToDevHandle(ctrlId, 0, pdTargetId, &pdHandle, 0);
    if (rc != 0)
        return rc;
    PageBuf vol = newPage(sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0));
    // One buffer serves the page reads of all member disks in the loop below.
    PageBuf disk = newPage(kPhysDisk0Length);
    if (!vol || !disk) {
        DebugLog("IsPdOutOfSync: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, volTargetId, U16(volHandle), 0, 1);
    U32 volLength = 0;
    rc = readInto(vol, [&](U8** p) { return GetActiveRaidVolumePage0(&sel, p); });
    if (rc != 0 || !vol) {
        DebugLog("IsPdOutOfSync: GetActiveRaidVolumePage0 with ldTargetId %d failed with rval = %d", int(volTargetId),
                 int(rc));
        return rc != 0 ? rc : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
    }
    // Header byte 1 counts 4-byte words, so a value of 13 means 52 bytes.
    volLength = U32(vol.get()[1]) * 4;
    const auto page = viewOf<KX_MPI2_CONFIG_PAGE_RAID_VOL_0>(vol.get());
    // Only the disks the page read holds.
    const U32 offset = offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk);
    // Guards the unsigned subtraction: a page that ends before the disk array holds 0 disks. If
    // the page claims 4 disks but its length has room for 2, total is 2 and no bytes past the page
    // are read.
    const U32 fits = volLength > offset ? (volLength - offset) / sizeof(KX_MPI2_RAIDVOL0_PHYS_DISK) : 0;
    const U32 total = std::min<U32>(page.NumPhysDisks, fits);
    for (U32 i = 0; i < total; ++i) {
        KX_MPI2_RAIDVOL0_PHYS_DISK pd;
        std::memcpy(&pd, vol.get() + offset + i * sizeof pd, sizeof pd);
        DEVICE_SELECTION ds = qjcore::QJSelect(ctrlId, 0, 0, pd.PhysDiskNum);
        const U32 drc = readInto(disk, [&](U8** p) { return GetPhysDiskPage0(&ds, p); });
        if (drc != 0 || !disk) {
            DebugLog("IsPdOutOfSync: GetPhysDiskPage0 with physdisknum %d failed with rval = %d", int(pd.PhysDiskNum),
                     int(drc));
            // A lost buffer ends the function, since the next disk would have nothing to read
            // into. A page read that merely failed skips that one disk and the others are still
            // looked at.
            if (!disk)
                return QJ_STATUS_MEMORY_ALLOC_FAILED;
            continue;
        }
        const auto p0 = viewOf<KX_MPI2_CONFIG_PAGE_RD_PDISK_0>(disk.get());
        CQJIRPDInfo* c = cacheOf(ctrlId);
        if (c != nullptr) {
            // Taken for each disk and released at the end of this block, so readers are not held
            // off while the next page is read from the adapter.
            qjcore::QJExclusiveGate alone(gate());
            // If the gate was not granted, the loop does not run: the cache stays uncorrected, but
            // the answer below is still found, as it uses the page and not the cache.
            for (U32 k = 0; alone.held() && k < c->count; ++k) {
                QJ_IR_PD_INFO_T& e = c->entries[k];
                // The drive is matched by handle and volume, and only a differing number is
                // written. An entry cached as disk 3 that the firmware now calls 5 becomes 5, so
                // lookups by physical disk number find it again.
                if (valid(e) && e.devHandle == p0.DevHandle && e.volTargetId == volTargetId &&
                    e.physDiskNum != p0.PhysDiskNum) {
                    DebugLog("IsPdOutOfSync: PhysDiskNum mismatch detected between cached and FW, pdTargetId %d, "
                             "oldPhyDiskNum %d, newPhyDiskNum %d. Updating cache with FW's value.\n",
                             int(pdTargetId), int(e.physDiskNum), int(p0.PhysDiskNum));
                    e.physDiskNum = p0.PhysDiskNum;
                }
            }
        }
        // Both must hold: this member is the drive asked about, and the firmware says it is
        // rebuilding. The loop goes on after a hit, so the cached numbers of the remaining members
        // are checked too.
        if (p0.DevHandle == U16(pdHandle) && p0.PhysDiskState == KX_MPI2_RAID_PD_STATE_REBUILDING) {
            DebugLog("IsPdOutOfSync: pd with physdisknum %d out of sync", int(p0.PhysDiskNum));
            *outOfSync = 1;
        }
    }
    return 0;
}

}  // namespace qjir
