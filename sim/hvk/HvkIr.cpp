// Integrated-RAID firmware: the configuration is the adapter's `volumes` and
// `hotSpares`; the pages that describe it are worked out from them when
// asked (they hold a few dozen disks at most), so that what the pages say
// and what the RAID actions judge can never disagree.
#include "sim/hvk/HvkIr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libmods/DataPro/KxMpiRaid.h"
#include "sim/hvk/HvkIrModel.h"
#include "sim/hvk/HvkIrOps.h"

namespace hvksim {

using simcommon::checkArray;
using simcommon::checkBool;
using simcommon::checkKnownKeys;
using simcommon::checkObject;
using simcommon::checkText;
using simcommon::checkUnsigned;

namespace {

// These three values go out as the IOCStatus of a refused request: irPageImage returns
// kStatusInvalidPage to its caller, and answerRaidAction writes the other two into the reply
// through fail.
constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint16_t kStatusInvalidFunction = 0x0001;
constexpr uint16_t kStatusInvalidPage = 0x0022;
// The top four bits of a page address say how to look the page up (by handle, by number, or the
// next one after a given value); the low bits hold that handle or number.
constexpr uint32_t kFormMask = 0xF0000000;
constexpr uint32_t kRaidActionReplySize = sizeof(KX_MPI2_RAID_ACTION_REPLY);
// What the firmware keeps at the end of each member for its metadata, and the
// boundary it rounds a member's usable size down to.
constexpr uint64_t kMetadataBytes = 512ULL << 20;
// Counted in blocks, not bytes, so the boundary is 1 MiB on a drive of 512-byte blocks and 8 MiB
// on one of 4096-byte blocks.
constexpr uint64_t kCoercionBlocks = 2048;
// InactiveStatus of an inactive volume that can be activated.
constexpr uint8_t kInactiveImportable = 0x02;



const Json& volumesOf(const Json& adapter) { return member(adapter, "volumes"); }
const Json& sparesOf(const Json& adapter) { return member(adapter, "hotSpares"); }
// Anything that is not an array counts as empty, so loops bounded by this need no separate test
// for an adapter without volumes or spares.
size_t countOf(const Json& list) { return list.is_array() ? list.size() : 0; }
using irbytes::get16;
using irbytes::get32;
using irbytes::put16;
using irbytes::put32;
using irbytes::put64;
uint16_t handleOf(const Json& v) { return irHandleOf(v); }

using Disk = IrDisk;

// The raw size of the drive, before metadata and rounding; irCoercedBlocks gives what a volume can
// use. A handle with no target gives 0, which callers must test before they subtract one for a
// last block address.
uint64_t deviceBlocks(const Json& adapter, uint16_t handle) {
    const Json* t = targetAt(adapter, handle);
    return t ? num(*t, "blocks", 0) : 0;
}

// The position in this table is the state code that goes into the page, because irVolumeStateCode
// returns the index. Reordering or inserting a name changes what the host reads.
const char* const kVolumeStates[] = {"missing", "failed", "initializing", "online", "degraded",
                                    "optimal"};
uint8_t volumeState(const Json& v) {
    return static_cast<uint8_t>(irVolumeStateCode(text(v, "state", "optimal")));
}
// Indexed by state code as well, both here and in irDiskStateCode. "missing" is left out on
// purpose: it has no code of its own and is reported as offline with a reason.
const char* const kDiskStates[] = {"notConfigured", "notCompatible", "offline", "online",
                                   "hotSpare", "degraded", "rebuilding", "optimal"};
// Works out the state code from the volume's memberStates entry for this disk. A disk of no volume
// is a hot spare, and a list that is absent or too short means optimal. "missing" gives offline
// with the missing reason, while a plain "offline" gives the same code with reason 0. A word that
// is not in the table also reads as optimal.
uint8_t diskState(const Json& adapter, const Disk& d, uint8_t* offlineReason) {
    *offlineReason = 0;
    if (d.volume < 0)
        return KX_MPI2_RAID_PD_STATE_HOT_SPARE;
    const Json& states = member(volumesOf(adapter)[static_cast<size_t>(d.volume)], "memberStates");
    const std::string s = d.member < countOf(states) && states[d.member].is_string()
                              ? states[d.member].get<std::string>()
                              : "optimal";
    if (s == "missing") {
        *offlineReason = KX_MPI2_PHYSDISK0_OFFLINE_REASON_MISSING;
        return KX_MPI2_RAID_PD_STATE_OFFLINE;
    }
    for (uint8_t i = 0; i < 8; ++i)
        if (s == kDiskStates[i])
            return i;
    return KX_MPI2_RAID_PD_STATE_OPTIMAL;
}

// The volume's running background operation as the engine keeps it, with
// its MPI operation code (the indicator's Flags and the status flag it sets).
struct Progress {
    bool running = false;
    // Doubles as the index into kRunning in volumePage0, so it has to stay one of the four
    // operation codes that progressOf assigns.
    uint32_t op = 0;
    uint64_t total = 0;
    uint64_t remaining = 0;
    uint32_t elapsed = 0;
};
// Translates the engine's own operation names into MPI codes. An operation that is not an
// initialization, expansion or consistency check is reported as a resync, so a new IrOp needs its
// own branch here. When nothing runs, the result keeps its zero defaults and the readers need no
// further clearing.
Progress progressOf(const Json& adapter, const Json& v) {
    const IrOpProgress e = irVolumeProgress(adapter, v);
    Progress p;
    if (!e.running)
        return p;
    p.running = true;
    p.op = e.op == IrOp::Bgi ? KX_MPI2_RAID_VOL_FLAGS_OP_BACKGROUND_INIT
           : e.op == IrOp::Expansion ? KX_MPI2_RAID_VOL_FLAGS_OP_ONLINE_CAP_EXPANSION
           : e.op == IrOp::ConsistencyCheck ? KX_MPI2_RAID_VOL_FLAGS_OP_CONSISTENCY_CHECK
                                           : KX_MPI2_RAID_VOL_FLAGS_OP_RESYNC;
    p.total = e.total;
    p.remaining = e.remaining;
    p.elapsed = e.elapsed;
    return p;
}

// Gives a zeroed page with its header filled in, so builders set just the fields that differ from
// zero. The header counts the length in 4-byte words, so `bytes` has to be a multiple of 4: a
// 48-byte page says 12.
std::vector<uint8_t> pageOf(const PageId& id, uint8_t version, size_t bytes) {
    std::vector<uint8_t> page(bytes, 0);
    writePageHeader(page.data(), id, version, 0, static_cast<uint32_t>(bytes / 4));
    return page;
}

// Builds the page for the volume at `index`, which the caller must already have checked against
// the list. Size, state, progress and disk numbers come from the same model functions the RAID
// actions use.
std::vector<uint8_t> volumePage0(const Json& adapter, const PageId& id, size_t index) {
    const Json& v = volumesOf(adapter)[index];
    const Json& members = member(v, "members");
    const size_t n = countOf(members);
    // The fixed part takes 40 bytes and each member 4, with room for one entry even when there are
    // none: two members give 48 bytes, no members 44.
    std::vector<uint8_t> page = pageOf(id, 0x0A, 40 + 4 * std::max<size_t>(n, 1));
    auto* p = reinterpret_cast<KX_MPI2_CONFIG_PAGE_RAID_VOL_0*>(page.data());
    const uint16_t handle = irVolumeHandle(adapter, index);
    p->DevHandle = handle;
    p->VolumeState = volumeState(v);
    p->VolumeType = irVolumeType(v);
    const Progress prog = progressOf(adapter, v);
    uint32_t flags = flag(v, "inactive", false) ? KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE
                                                : KX_MPI2_RAIDVOL0_STATUS_FLAG_ENABLED;
    // The operation code picks the status flag, so this table must keep the order of the codes:
    // initialization, expansion, consistency check, resync.
    if (prog.running) {
        static const uint32_t kRunning[] = {KX_MPI2_RAIDVOL0_STATUS_FLAG_BGI_IN_PROGRESS,
                                            KX_MPI2_RAIDVOL0_STATUS_FLAG_OCE_IN_PROGRESS,
                                            KX_MPI2_RAIDVOL0_STATUS_FLAG_CC_IN_PROGRESS,
                                            KX_MPI2_RAIDVOL0_STATUS_FLAG_RESYNC_IN_PROGRESS};
        flags |= kRunning[prog.op];
    }
    // Room to grow is held back while an operation runs, so the host is not offered an expansion
    // in the middle of another task.
    if (irExpansionRoom(adapter, v) && !prog.running)
        flags |= KX_MPI2_RAIDVOL0_STATUS_FLAG_CAPACITY_EXPANSION;
    p->VolumeStatusFlags = flags;
    // An active volume leaves this field at the zero that pageOf put there.
    if (!irVolumeActive(v))
        p->InactiveStatus = static_cast<U8>(num(v, "inactiveStatus", kInactiveImportable));
    p->VolumeSettings = static_cast<U16>(flag(v, "writeCache", false) ? 2 : 1);
    p->HotSparePool = 0x01;
    const uint64_t blocks = irVolumeBlocks(adapter, v);
    // The field holds the address of the last block, not a count. Without the test, a volume of 0
    // blocks would wrap round to the largest 64-bit address.
    p->MaxLBA = blocks ? blocks - 1 : 0;
    p->StripeSize = irStripeBlocks(adapter, v);
    // Taken from the first member alone; a volume without members falls back to 512.
    p->BlockSize = static_cast<U16>(n ? irBlockSize(adapter, handleOf(members[0])) : 512);
    p->SupportedPhysDisks = static_cast<U8>(n);
    p->NumPhysDisks = static_cast<U8>(n);
    const std::vector<Disk> all = irDisks(adapter);
    // The 4-byte entries are written by offset from the start of PhysDisk, and the page was sized
    // above for n of them. The loop must therefore not run past the n used there.
    for (size_t i = 0; i < n; ++i) {
        uint8_t* e = page.data() + offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk) + 4 * i;
        // In a mirror of two the map byte names the role, primary for member 0 and secondary for
        // member 1; in the other levels it is the member's position in the stripe.
        e[1] = p->VolumeType == KX_MPI2_RAID_VOL_TYPE_RAID1
                   ? (i == 0 ? KX_MPI2_RAIDVOL0_PHYSDISK_PRIMARY : KX_MPI2_RAIDVOL0_PHYSDISK_SECONDARY)
                   : static_cast<uint8_t>(i);
        // The entry refers to the disk by its physical disk number, which is what the host then
        // asks the disk pages for; 0xFF stands for no such disk.
        const Disk* d = irDiskByHandle(all, handleOf(members[i]));
        e[2] = d ? d->number : 0xFF;
    }
    return page;
}

// Builds the identity page of a volume: GUID, name and WWID. The GUID and the default WWID are
// both made from the volume's handle and the adapter's `minor`, so they hold across calls as long
// as the handle does.
std::vector<uint8_t> volumePage1(const Json& adapter, const PageId& id, size_t index) {
    const Json& v = volumesOf(adapter)[index];
    std::vector<uint8_t> page = pageOf(id, 0x03, sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1));
    auto* p = reinterpret_cast<KX_MPI2_CONFIG_PAGE_RAID_VOL_1*>(page.data());
    const uint16_t handle = irVolumeHandle(adapter, index);
    p->DevHandle = handle;
    // The text is 8 letters, 4 hex digits of handle and 12 of `minor`: 24 characters, plus the
    // zero that snprintf adds. Just the 24 characters are copied, so the field in the page has no
    // terminator.
    char guid[25];
    std::snprintf(guid, sizeof guid, "ZUQIRVOL%04X%012llX", handle,
                  static_cast<unsigned long long>(num(adapter, "minor")));
    std::memcpy(p->GUID, guid, 24);
    simcommon::putText(p->Name, sizeof p->Name, text(v, "name"));
    p->WWID = irVolumeWwid(adapter, index);
    return page;
}


// Inquiry text is padded with blanks and has no terminator. Longer text is cut to the field:
// "ABCDEF" in a field of 4 becomes "ABCD", and "AB" becomes "AB" and two blanks.
void putInquiryText(U8* field, size_t size, const std::string& s) {
    std::memset(field, ' ', size);
    std::memcpy(field, s.data(), std::min(size, s.size()));
}

// Looks the spare up by handle and reads the entry's own `foreign` flag; the configuration number
// that irIsForeign compares plays no part here. A handle that is no spare's gives false.
bool spareIsForeign(const Json& adapter, uint16_t handle) {
    const Json& spares = sparesOf(adapter);
    for (size_t i = 0; i < countOf(spares); ++i)
        if (handleOf(member(spares[i], "handle")) == handle)
            return flag(spares[i], "foreign", false);
    return false;
}

// Builds the page from the disk's place in the configuration and from the target behind its
// handle. candidateDiskPage0 calls this too and then overwrites what does not apply to an
// unconfigured drive, so a new status field added here needs a look there.
std::vector<uint8_t> diskPage0(const Json& adapter, const PageId& id, const Disk& d) {
    std::vector<uint8_t> page = pageOf(id, 0x05, sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0));
    auto* p = reinterpret_cast<KX_MPI2_CONFIG_PAGE_RD_PDISK_0*>(page.data());
    p->DevHandle = d.handle;
    p->PhysDiskNum = d.number;
    p->HotSparePool = d.pool;
    // A member marked missing may have no target any more. Its inquiry fields then stay zero
    // bytes, not blanks, and the sizes further down come out as 0.
    if (const Json* t = targetAt(adapter, d.handle)) {
        const bool sata = text(*t, "kind", "sas") == "sata";
        putInquiryText(p->InquiryData.VendorID, 8, text(*t, "vendor", sata ? "ATA" : ""));
        putInquiryText(p->InquiryData.ProductID, 16, text(*t, "product"));
        putInquiryText(p->InquiryData.ProductRevLevel, 4, text(*t, "revision"));
        putInquiryText(p->InquiryData.SerialNum, 32, text(*t, "serial"));
    }
    uint8_t reason = 0;
    // diskState sets the reason along with the state, so the call has to come before OfflineReason
    // is stored.
    p->PhysDiskState = diskState(adapter, d, &reason);
    p->OfflineReason = reason;
    p->PhysDiskStatusFlags =
        d.volume >= 0 && flag(volumesOf(adapter)[static_cast<size_t>(d.volume)], "inactive", false)
            ? KX_MPI2_PHYSDISK0_STATUS_FLAG_INACTIVE_VOLUME
            : 0;
    // A member back online is out of sync until its resync completes.
    if (p->PhysDiskState == KX_MPI2_RAID_PD_STATE_REBUILDING ||
        p->PhysDiskState == KX_MPI2_RAID_PD_STATE_DEGRADED)
        p->PhysDiskStatusFlags |= KX_MPI2_PHYSDISK0_STATUS_FLAG_OUT_OF_SYNC;
    // A hot spare of another adapter's configuration reads as inactive too.
    if (d.volume < 0 && spareIsForeign(adapter, d.handle))
        p->PhysDiskStatusFlags |= KX_MPI2_PHYSDISK0_STATUS_FLAG_INACTIVE_VOLUME;
    // Two sizes are reported: the drive's full size, and what is left of it for a volume after
    // metadata and rounding. Both are last addresses, with 0 standing in when there are no blocks.
    const uint64_t blocks = deviceBlocks(adapter, d.handle);
    const uint64_t coerced = irCoercedBlocks(adapter, d.handle);
    p->DeviceMaxLBA = blocks ? blocks - 1 : 0;
    p->HostMaxLBA = coerced ? coerced - 1 : 0;
    p->CoercedMaxLBA = p->HostMaxLBA;
    p->BlockSize = static_cast<U16>(irBlockSize(adapter, d.handle));
    return page;
}

// Reports a single path per disk, and the WWID of the device rather than of the volume.
std::vector<uint8_t> diskPage1(const Json& adapter, const PageId& id, const Disk& d) {
    std::vector<uint8_t> page = pageOf(id, 0x02, sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1));
    auto* p = reinterpret_cast<KX_MPI2_CONFIG_PAGE_RD_PDISK_1*>(page.data());
    p->NumPhysDiskPaths = 1;
    p->PhysDiskNum = d.number;
    p->PhysicalDiskPath[0].DevHandle = d.handle;
    // Stays 0 when the handle has no target. A SAS address is preferred, and the `wwn` is read for
    // a target that has none.
    uint64_t wwid = 0;
    if (const Json* t = targetAt(adapter, d.handle))
        parseUnsigned(member(*t, t->contains("sasAddress") ? "sasAddress" : "wwn"), wwid);
    p->PhysicalDiskPath[0].WWID = wwid;
    return page;
}

// A drive of the adapter that no volume or spare holds: page 0 by its handle
// names it with no physical disk number, not configured, with its sizes.
uint16_t candidateDiskPage0(const Json& adapter, const PageId& id, uint16_t handle,
                            std::vector<uint8_t>& page) {
    // A drive here is a target of peripheral type 0 without a `ses` object, so enclosure devices
    // are turned away. irIsDriveTarget makes the same test, and the two have to agree on what can
    // be offered for a volume.
    const Json* t = targetAt(adapter, handle);
    if (!t || num(*t, "peripheralType", 0) != 0 || member(*t, "ses").is_object())
        return kStatusInvalidPage;
    // A Disk that belongs to no volume lets diskPage0 do the inquiry data and the sizes. It would
    // also be taken for a hot spare, which is why state, reason, pool and flags are replaced
    // afterwards.
    Disk d;
    d.handle = handle;
    d.number = 0xFF;
    page = diskPage0(adapter, id, d);
    auto* p = reinterpret_cast<KX_MPI2_CONFIG_PAGE_RD_PDISK_0*>(page.data());
    p->PhysDiskState = KX_MPI2_RAID_PD_STATE_NOT_CONFIGURED;
    p->OfflineReason = 0;
    p->HotSparePool = 0;
    p->PhysDiskStatusFlags = 0;
    return 0;
}

// The configuration numbers the adapter holds something of, ascending: its
// own (when it has volumes or spares) and every foreign one.
std::vector<uint8_t> configNums(const Json& adapter) {
    // Numbers are collected once each and sorted at the end. irPageImage relies on that order: to
    // find the next configuration it takes the first number above the one asked for.
    std::vector<uint8_t> out;
    auto add = [&](const Json& entry) {
        const uint8_t n = irConfigNumOf(adapter, entry);
        if (std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    };
    // The conditional expression makes a temporary copy of the list that lives as long as the
    // loop. Nothing may keep a reference to an entry beyond it; `add` keeps the number alone.
    for (const Json& v : volumesOf(adapter).is_array() ? volumesOf(adapter) : Json::array())
        add(v);
    for (const Json& sp : sparesOf(adapter).is_array() ? sparesOf(adapter) : Json::array())
        add(sp);
    std::sort(out.begin(), out.end());
    return out;
}

// Works in two passes: it counts the elements that belong to `configNum` to size the page, then
// writes them. Both passes have to select by the same rule, or the writing runs past the buffer or
// leaves blank elements.
std::vector<uint8_t> configPage0(const Json& adapter, const PageId& id, uint8_t configNum) {
    const Json& vols = volumesOf(adapter);
    const Json& spares = sparesOf(adapter);
    const std::vector<Disk> all = irDisks(adapter);
    // For a spare, d.member is the index into hotSpares, not into a member list, so `all` has to
    // come from this same adapter in its present state.
    auto inConfig = [&](const Disk& d) {
        const Json& entry = d.volume >= 0 ? vols[static_cast<size_t>(d.volume)] : spares[d.member];
        return irConfigNumOf(adapter, entry) == configNum;
    };
    size_t volumes = 0, members = 0, hotSpares = 0;
    for (size_t v = 0; v < countOf(vols); ++v)
        volumes += irConfigNumOf(adapter, vols[v]) == configNum ? 1 : 0;
    for (const Disk& d : all) {
        if (!inConfig(d))
            continue;
        (d.volume >= 0 ? members : hotSpares) += 1;
    }
    const size_t elements = volumes + members + hotSpares;
    // 48 bytes come before the elements, and each element takes 8. A mirror with one spare has 1
    // volume, 2 members and 1 spare, so 4 elements and 80 bytes. An empty configuration still gets
    // room for one.
    std::vector<uint8_t> page = pageOf(id, 0x00, 48 + 8 * std::max<size_t>(elements, 1));
    auto* p = reinterpret_cast<KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0*>(page.data());
    p->NumHotSpares = static_cast<U8>(hotSpares);
    p->NumPhysDisks = static_cast<U8>(members);
    p->NumVolumes = static_cast<U8>(volumes);
    p->ConfigNum = configNum;
    // The native number is the adapter's own `configNum`; a page for another number tells the host
    // that the configuration has still to be imported.
    if (configNum != irNativeConfigNum(adapter))
        p->Flags = KX_MPI2_RAIDCONFIG0_FLAG_FOREIGN_CONFIG;
    char guid[25];
    // 8 letters, 2 hex digits of the configuration number and 14 of `minor` make the 24 characters
    // copied below; the 25th byte of the buffer takes snprintf's zero.
    std::snprintf(guid, sizeof guid, "ZUQIRCFG%02X%014llX", p->ConfigNum,
                  static_cast<unsigned long long>(num(adapter, "minor")));
    std::memcpy(p->ConfigGUID, guid, 24);
    p->NumElements = static_cast<U8>(elements);
    // A cursor that `element` moves on by 8 bytes per call. It has no bounds check of its own and
    // depends on the counts made above.
    uint8_t* e = page.data() + offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigElement);
    auto element = [&](uint16_t flags, uint16_t vol, uint8_t pool, uint8_t num, uint16_t handle) {
        put16(e, flags);
        put16(e + 2, vol);
        e[4] = pool;
        e[5] = num;
        put16(e + 6, handle);
        e += 8;
    };
    // A volume's element comes first and its members follow at once, carrying the volume's handle
    // so that the host can tie them together. The spares come after the last volume, with 0 for
    // the volume handle.
    for (size_t v = 0; v < countOf(vols); ++v) {
        if (irConfigNumOf(adapter, vols[v]) != configNum)
            continue;
        const uint16_t vh = irVolumeHandle(adapter, v);
        element(KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT, vh, 0, 0, 0);
        for (const Disk& d : all)
            if (d.volume == static_cast<int>(v))
                element(KX_MPI2_RAIDCONFIG0_EFLAGS_VOL_PHYS_DISK_ELEMENT, vh, 0, d.number,
                        d.handle);
    }
    for (const Disk& d : all)
        if (d.volume < 0 && inConfig(d))
            element(KX_MPI2_RAIDCONFIG0_EFLAGS_HOT_SPARE_ELEMENT, 0, d.pool, d.number, d.handle);
    return page;
}

// Turns the reply under construction into a refusal. The top bit of the status says that a log
// info word is present: status 0x0007 without one stays 0x0007, and with one becomes 0x8007. The
// length is that of a full reply, and the fields echoed from the request stay as they are.
void fail(uint8_t* reply, uint32_t* length, uint16_t status, uint32_t logInfo) {
    put16(reply + 14, status | (logInfo ? 0x8000 : 0));
    put32(reply + 16, logInfo);
    *length = kRaidActionReplySize;
}


}  // namespace

// --- the model (HvkIrModel.h) ---------------------------------------------

uint16_t irHandleOf(const Json& v) {
    // Returns 0 for a value that is absent, does not parse or exceeds 0xFFFF. The rest of the code
    // treats 0 as "no handle", so a bad value is not cut down to some other device's handle.
    uint64_t n = 0;
    return parseUnsigned(v, n) && n <= 0xFFFF ? static_cast<uint16_t>(n) : 0;
}

// Volumes take their default handles from this number downwards, and irVolumeTarget subtracts a
// handle from it, so changing it moves the volumes' handles and target numbers.
uint16_t irMaxDevHandle(const Json& adapter) {
    return static_cast<uint16_t>(num(member(adapter, "iocFacts"), "maxDevHandle", 1106));
}

// A volume without a stored handle gets one from its position: with the default maximum of 1106,
// volume 0 has 1106 and volume 1 has 1105. Erasing volume 0 would thus change the handle of the
// next one, unless irMaterialise has written the handles down first.
uint16_t irVolumeHandle(const Json& adapter, size_t index) {
    const Json& v = volumesOf(adapter)[index];
    if (v.is_object() && v.contains("handle"))
        return handleOf(v["handle"]);
    return static_cast<uint16_t>(irMaxDevHandle(adapter) - index);
}

// Goes through irVolumeHandle so that stored and derived handles are both found; returns -1 when
// no volume has this one.
int irVolumeIndex(const Json& adapter, uint16_t handle) {
    const size_t n = countOf(volumesOf(adapter));
    for (size_t i = 0; i < n; ++i)
        if (irVolumeHandle(adapter, i) == handle)
            return static_cast<int>(i);
    return -1;
}

// Lists the volumes' members in volume and member order, then the spares. Spares keep IrDisk's
// default volume, which the readers recognize as below 0. Lookups, default numbers and
// irMaterialise all depend on this order.
std::vector<IrDisk> irDisks(const Json& adapter) {
    std::vector<IrDisk> out;
    const Json& vols = volumesOf(adapter);
    for (size_t v = 0; v < countOf(vols); ++v) {
        const Json& members = member(vols[v], "members");
        const Json& nums = member(vols[v], "physDiskNums");
        for (size_t i = 0; i < countOf(members); ++i) {
            IrDisk d;
            d.handle = handleOf(members[i]);
            // Without a stored number a disk is numbered by its place in the list. Two mirrors and
            // a spare give 0 and 1, 2 and 3, and 4 for the spare.
            uint64_t number = out.size();
            if (i < countOf(nums))
                parseUnsigned(nums[i], number);
            d.number = static_cast<uint8_t>(number);
            d.volume = static_cast<int>(v);
            d.member = i;
            out.push_back(d);
        }
    }
    const Json& spares = sparesOf(adapter);
    for (size_t i = 0; i < countOf(spares); ++i) {
        IrDisk d;
        d.handle = handleOf(member(spares[i], "handle"));
        d.number = static_cast<uint8_t>(num(spares[i], "physDiskNum", out.size()));
        d.member = i;
        d.pool = static_cast<uint8_t>(num(spares[i], "pool", 1));
        out.push_back(d);
    }
    return out;
}

// The pointer leads into the caller's vector, so the vector has to outlive it; passing the
// temporary result of irDisks would leave it dangling. Null means no disk has the number.
const IrDisk* irDiskByNumber(const std::vector<IrDisk>& all, uint32_t number) {
    for (const IrDisk& d : all)
        if (d.number == number)
            return &d;
    return nullptr;
}

// Returns the first match and points into the caller's vector, as irDiskByNumber does.
// checkIrConfig sees to it that a handle belongs to one volume or spare.
const IrDisk* irDiskByHandle(const std::vector<IrDisk>& all, uint16_t handle) {
    for (const IrDisk& d : all)
        if (d.handle == handle)
            return &d;
    return nullptr;
}

// Writes the handles and disk numbers that were so far derived from positions into the document.
// After that, volumes and spares can be added or erased without renumbering the ones that stay.
void irMaterialise(Json& adapter) {
    // The list has to be taken before the loop below empties physDiskNums. Taken later, it would
    // lose the stored numbers and number the disks by position again.
    const std::vector<IrDisk> all = irDisks(adapter);
    if (adapter.contains("volumes")) {
        Json& vols = adapter["volumes"];
        for (size_t v = 0; v < vols.size(); ++v) {
            vols[v]["handle"] = hex16(irVolumeHandle(adapter, v));
            vols[v]["physDiskNums"] = Json::array();
        }
    }
    // Members come out of irDisks in member order, so appending them rebuilds physDiskNums
    // parallel to `members`.
    for (const IrDisk& d : all) {
        if (d.volume >= 0)
            adapter["volumes"][static_cast<size_t>(d.volume)]["physDiskNums"].push_back(d.number);
        else
            adapter["hotSpares"][d.member]["physDiskNum"] = d.number;
    }
}

uint8_t irNativeConfigNum(const Json& adapter) {
    return static_cast<uint8_t>(num(adapter, "configNum", 0));
}
// An entry without a number of its own belongs to the adapter's native configuration. On an
// adapter with configNum 0, a volume without one is native and a volume with 3 is foreign.
uint8_t irConfigNumOf(const Json& adapter, const Json& entry) {
    return static_cast<uint8_t>(num(entry, "configNum", irNativeConfigNum(adapter)));
}
bool irIsForeign(const Json& adapter, const Json& entry) {
    return irConfigNumOf(adapter, entry) != irNativeConfigNum(adapter);
}
bool irVolumeActive(const Json& volume) { return !flag(volume, "inactive", false); }

// Returns 512 for a handle without a target too, so that callers can divide by it when a member
// has left.
uint32_t irBlockSize(const Json& adapter, uint16_t handle) {
    const Json* t = targetAt(adapter, handle);
    return t ? static_cast<uint32_t>(num(*t, "blockSize", 512)) : 512;
}

// Takes the metadata off and rounds down. A drive of 1,953,525,168 blocks of 512 bytes loses
// 1,048,576 for metadata, which leaves 1,952,476,592, and rounds to 1,952,475,136.
uint64_t irCoercedBlocks(const Json& adapter, uint16_t handle) {
    const uint64_t blocks = deviceBlocks(adapter, handle);
    const uint64_t meta = kMetadataBytes / irBlockSize(adapter, handle);
    // Also keeps the unsigned subtraction below from wrapping on a small drive. The result is 0
    // when less than one rounding unit would remain.
    if (blocks < meta + kCoercionBlocks)
        return 0;
    return (blocks - meta) / kCoercionBlocks * kCoercionBlocks;
}

// An absent or unknown level counts as raid1; checkIrConfig turns unknown words away when the
// document is read.
uint8_t irVolumeType(const Json& v) {
    const std::string l = text(v, "raidLevel", "raid1");
    return l == "raid0" ? KX_MPI2_RAID_VOL_TYPE_RAID0
           : l == "raid1e" ? KX_MPI2_RAID_VOL_TYPE_RAID1E
                           : KX_MPI2_RAID_VOL_TYPE_RAID1;
}

namespace {
// Skips members whose target has gone, so a volume that lost its first disk still works with the
// block size of the next one present.
uint32_t firstMemberBlockSize(const Json& adapter, const Json& v) {
    const Json& members = member(v, "members");
    for (size_t i = 0; i < countOf(members); ++i)
        if (targetAt(adapter, handleOf(members[i])))
            return irBlockSize(adapter, handleOf(members[i]));
    return 512;
}
}  // namespace

// Converts KiB to blocks: the default of 64 KiB is 128 blocks of 512 bytes or 16 of 4096. A mirror
// has no stripe and gives 0, which irShareBlocks tests before it divides.
uint32_t irStripeBlocks(const Json& adapter, const Json& v) {
    if (irVolumeType(v) == KX_MPI2_RAID_VOL_TYPE_RAID1)
        return 0;
    return static_cast<uint32_t>(num(v, "stripeKiB", 64) * 1024 / firstMemberBlockSize(adapter, v));
}

// Computes how many blocks the members can give the volume, whatever size it has at present. The
// smallest member sets the pace: raid1 yields one share, raid0 n shares and raid1e half of n
// shares. The result is the upper limit for `blocks`.
uint64_t irShareBlocks(const Json& adapter, const Json& v) {
    const Json& members = member(v, "members");
    const size_t n = countOf(members);
    if (n == 0)
        return 0;
    // A member that has left gives what the others give.
    uint64_t smallest = UINT64_MAX;
    // UINT64_MAX marks that no member present has been found yet. If it is still there after the
    // loop, every member has gone and the volume gives 0.
    for (size_t i = 0; i < n; ++i)
        if (targetAt(adapter, handleOf(members[i])))
            smallest = std::min(smallest, irCoercedBlocks(adapter, handleOf(members[i])));
    if (smallest == UINT64_MAX)
        return 0;
    uint64_t total = smallest;
    const uint8_t type = irVolumeType(v);
    if (type == KX_MPI2_RAID_VOL_TYPE_RAID0)
        total = smallest * n;
    else if (type == KX_MPI2_RAID_VOL_TYPE_RAID1E)
        total = smallest * n / 2;
    // Cuts the size to whole stripes. Three members with 2048 usable blocks in raid1e give 3072;
    // with a stripe of 2048 blocks, 2048 remain.
    const uint32_t stripe = irStripeBlocks(adapter, v);
    if (stripe)
        total = total / stripe * stripe;
    return total;
}

// The size the host sees. A stored `blocks` lets a volume be smaller than its members allow, and
// without it the volume fills them.
uint64_t irVolumeBlocks(const Json& adapter, const Json& v) {
    const uint64_t share = irShareBlocks(adapter, v);
    if (!v.contains("blocks"))
        return share;
    return num(v, "blocks", share);
}

// A volume without a stored `blocks` is as large as its members allow and so has no room. Room
// exists when `blocks` is below the share and the volume is active and optimal.
bool irExpansionRoom(const Json& adapter, const Json& v) {
    return irVolumeActive(v) && text(v, "state", "optimal") == "optimal" &&
           irVolumeBlocks(adapter, v) < irShareBlocks(adapter, v);
}

// Gives the state as the document words it, with "missing" kept apart from "offline", unlike the
// code from irDiskStateCode, where the two are the same.
std::string irMemberState(const Json& v, size_t m) {
    const Json& states = member(v, "memberStates");
    return m < countOf(states) && states[m].is_string() ? states[m].get<std::string>() : "optimal";
}

// `m` must be the index of an existing member. The list is first created or filled up with
// "optimal" to one entry per member, because checkIrConfig refuses a memberStates of another
// length.
void irSetMemberState(Json& v, size_t m, const std::string& state) {
    const size_t n = countOf(member(v, "members"));
    if (!v.contains("memberStates") || !v["memberStates"].is_array())
        v["memberStates"] = Json::array();
    while (v["memberStates"].size() < n)
        v["memberStates"].push_back("optimal");
    v["memberStates"][m] = state;
}

// Maps a state word to its code without the offline reason that diskState adds. Unknown words give
// optimal.
uint32_t irDiskStateCode(const std::string& state) {
    if (state == "missing")
        return KX_MPI2_RAID_PD_STATE_OFFLINE;
    for (uint32_t i = 0; i < 8; ++i)
        if (state == kDiskStates[i])
            return i;
    return KX_MPI2_RAID_PD_STATE_OPTIMAL;
}

uint32_t irVolumeStateCode(const std::string& state) {
    for (uint32_t i = 0; i < 6; ++i)
        if (state == kVolumeStates[i])
            return i;
    return KX_MPI2_RAID_VOL_STATE_OPTIMAL;
}

// Membership in the adapter's piDrives list decides this; nothing in the target itself is
// consulted.
bool irPiCapable(const Json& adapter, uint16_t handle) {
    const Json& list = member(adapter, "piDrives");
    for (size_t i = 0; i < countOf(list); ++i)
        if (handleOf(list[i]) == handle)
            return true;
    return false;
}

// Compares addresses, not contents, so `adapter` must be the session's own object. A copy of it is
// not found and gives -1.
int irAdapterPosition(Session& s, const Json& adapter) {
    for (int i = 0; i < adapterCount(s); ++i)
        if (adapterAt(s, i) == &adapter)
            return i;
    return -1;
}

// The default packs the low 16 bits of `minor` above the handle: minor 1 and handle 1106 (0x0452)
// give 0x600062B200010452. It follows the handle, so a volume that changes handle keeps its WWID
// just when `wwid` is stored.
uint64_t irVolumeWwid(const Json& adapter, size_t index) {
    const Json& v = volumesOf(adapter)[index];
    uint64_t wwid = 0x600062B200000000ULL | (num(adapter, "minor") & 0xFFFF) << 16 |
                    irVolumeHandle(adapter, index);
    if (v.contains("wwid"))
        parseUnsigned(v["wwid"], wwid);
    return wwid;
}

bool irIsDriveTarget(const Json& adapter, uint16_t handle) {
    const Json* t = targetAt(adapter, handle);
    return t && num(*t, "peripheralType", 0) == 0 && !member(*t, "ses").is_object();
}


bool isIrAdapter(const Json& adapter) { return text(adapter, "family", "it") == "ir"; }

// Tells the caller whether irPageImage answers this page. irPageImage relies on it: there, a page
// number other than 0 is taken to be page 1 without a further check.
bool isIrPage(const Json& adapter, const PageId& id) {
    if (!isIrAdapter(adapter))
        return false;
    if (id.extended())
        return id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_RAID_CONFIG && id.number == 0;
    return (id.type == KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME && id.number <= 1) ||
           (id.type == KX_MPI2_CONFIG_PAGETYPE_RAID_PHYSDISK && id.number <= 1);
}

// Finds the object the address asks for, then builds its page from the current configuration. An
// unknown address form finds nothing and ends as an invalid page, which is also how a walk with
// the get-next forms ends.
uint16_t irPageImage(const Json& adapter, const PageId& id, uint32_t address,
                     std::vector<uint8_t>& page) {
    const uint32_t form = address & kFormMask;
    if (id.extended()) {
        const std::vector<uint8_t> nums = configNums(adapter);
        const uint8_t native = irNativeConfigNum(adapter);
        const uint32_t asked = address & 0xFF;
        int found = -1;
        // The adapter's own configuration is there to be read just when it holds a volume or
        // spare; otherwise the host gets an invalid page, not an empty one.
        if (form == KX_MPI2_RAID_CONFIG_PGAD_ACTIVE) {
            if (std::find(nums.begin(), nums.end(), native) != nums.end())
                found = native;
        } else if (form == KX_MPI2_RAID_CONFIG_PGAD_CONFIGNUM) {
            if (std::find(nums.begin(), nums.end(), asked) != nums.end())
                found = static_cast<int>(asked);
        } else if (form == KX_MPI2_RAID_CONFIG_PGAD_GET_NEXT_CONFIGNUM) {
            // Ascending ConfigNum from 0xFF (no configuration has that number).
            for (uint8_t n : nums)
                if (asked == 0xFF || n > asked) {
                    // The numbers ascend, so the first one that qualifies is the next and the
                    // search can stop.
                    found = n;
                    break;
                }
        }
        if (found < 0)
            return kStatusInvalidPage;
        page = configPage0(adapter, id, static_cast<uint8_t>(found));
        return 0;
    }
    if (id.type == KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME) {
        const uint16_t handle = static_cast<uint16_t>(address & 0xFFFF);
        int index = -1;
        if (form == KX_MPI2_RAID_VOLUME_PGAD_HANDLE) {
            index = irVolumeIndex(adapter, handle);
        } else if (form == KX_MPI2_RAID_VOLUME_PGAD_GET_NEXT_HANDLE) {
            // The volume of the next higher handle (0xFFFF starts: the lowest).
            const size_t n = countOf(volumesOf(adapter));
            // One more than the largest 16-bit handle, so the first volume that qualifies replaces
            // it. The whole list is searched because default handles fall as the index rises:
            // volumes at 1106 and 1105 are handed out as 1105, then 1106, then an invalid page.
            uint32_t best = 0x10000;
            for (size_t i = 0; i < n; ++i) {
                const uint16_t h = irVolumeHandle(adapter, i);
                if ((handle == 0xFFFF || h > handle) && h < best) {
                    best = h;
                    index = static_cast<int>(i);
                }
            }
        }
        if (index < 0)
            return kStatusInvalidPage;
        page = id.number == 0 ? volumePage0(adapter, id, static_cast<size_t>(index))
                              : volumePage1(adapter, id, static_cast<size_t>(index));
        return 0;
    }
    const std::vector<Disk> all = irDisks(adapter);
    const Disk* d = nullptr;
    if (form == KX_MPI2_PHYSDISK_PGAD_NUMBER)
        d = irDiskByNumber(all, address & 0xFF);
    else if (form == KX_MPI2_PHYSDISK_PGAD_DEVHANDLE)
        d = irDiskByHandle(all, static_cast<uint16_t>(address & 0xFFFF));
    else if (form == KX_MPI2_PHYSDISK_PGAD_GET_NEXT_NUMBER) {
        // The disk of the next higher number (0xFF starts: the lowest).
        const uint32_t asked = address & 0xFF;
        // Numbers may be stored in an arbitrary order, so this too goes through the whole list and
        // keeps the lowest one above the number asked for.
        for (const Disk& one : all)
            if ((asked == 0xFF || one.number > asked) && (!d || one.number < d->number))
                d = &one;
    }
    // A drive outside the configuration has no number, so it can be reached by handle alone, and
    // just for page 0. This is how the host learns the usable size of a drive before it makes a
    // volume.
    if (!d && form == KX_MPI2_PHYSDISK_PGAD_DEVHANDLE && id.number == 0)
        return candidateDiskPage0(adapter, id, static_cast<uint16_t>(address & 0xFFFF), page);
    if (!d)
        return kStatusInvalidPage;
    page = id.number == 0 ? diskPage0(adapter, id, *d) : diskPage1(adapter, id, *d);
    return 0;
}

// Handle 0 is refused before the lookup, because irHandleOf uses 0 for a handle that could not be
// read and it must not match such an entry. Returns -1 when the disk is in no volume and no spare.
int irPhysDiskNumber(const Json& adapter, uint16_t handle) {
    if (!isIrAdapter(adapter) || handle == 0)
        return -1;
    const std::vector<Disk> all = irDisks(adapter);
    const Disk* d = irDiskByHandle(all, handle);
    return d ? d->number : -1;
}

// Returns false, with both outputs untouched, for a handle the host does not see as a volume. With
// a maximum of 1106, handle 1106 is target 0 and 1105 is target 1. checkIrConfig keeps volume
// handles at or below the maximum, so the subtraction does not go below zero.
bool irVolumeTarget(const Json& adapter, uint16_t handle, uint32_t* target, uint32_t* bus) {
    if (!isIrAdapter(adapter))
        return false;
    // The host sees active volumes only, at target MaxDevHandle − handle.
    const int index = irVolumeIndex(adapter, handle);
    if (index < 0 || !irVolumeActive(volumesOf(adapter)[static_cast<size_t>(index)]))
        return false;
    *target = static_cast<uint32_t>(irMaxDevHandle(adapter) - handle);
    *bus = 0;
    return true;
}

// Answers one RAID action. The reply's header is filled before anything is judged, so refusals
// carry the request's action and handle too; `transferred` stays 0 unless an action took its input
// data. Actions that change volumes go on to irRaidChange.
void answerRaidAction(Session& s, Json& adapter, const MpiExchange& x,
                      const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyCap,
                      uint32_t* replyLength, uint32_t* transferred) {
    (void)replyCap;  // the caller's reply buffer holds at least 128 bytes
    const uint8_t* m = x.message;
    // The reply starts as zeros, so an action that just returns reports status 0, and fields it
    // does not set read as 0.
    std::memset(reply, 0, kRaidActionReplySize);
    *replyLength = kRaidActionReplySize;
    *transferred = 0;
    reply[0] = m[0];
    // The message length field counts 4-byte words, while *replyLength counts bytes.
    reply[2] = kRaidActionReplySize / 4;
    reply[3] = KX_MPI2_FUNCTION_RAID_ACTION;
    // These bytes are copied before the full size check, so a message that is too short for the
    // action but has 8 bytes still gets its handle and disk number back.
    if (x.messageSize >= 8) {
        std::memcpy(reply + 4, m + 4, 4);  // VolDevHandle, PhysDiskNum, MsgFlags
    }
    if (x.messageSize < sizeof(KX_MPI2_RAID_ACTION_REQUEST))
        return fail(reply, replyLength, kStatusInvalidField, 0);
    // A fault set by the scenario comes before the action is carried out, so the configuration is
    // unchanged when it strikes.
    if (fault && fault->iocStatus)
        return fail(reply, replyLength, *fault->iocStatus, fault->logInfo);
    const uint8_t action = m[0];
    const uint16_t volHandle = get16(m + 4);
    const uint8_t diskNum = m[6];
    // The action's 32-bit argument; firmware update mode below takes its enable byte and time from
    // it.
    const uint32_t word = get32(m + 16);
    uint8_t* data = reply + offsetof(KX_MPI2_RAID_ACTION_REPLY, ActionData);
    switch (action) {
        case KX_MPI2_RAID_ACTION_INDICATOR_STRUCT: {
            const int index = irVolumeIndex(adapter, volHandle);
            if (index < 0)
                return fail(reply, replyLength, kStatusInvalidField, 0);
            const Progress p = progressOf(adapter, volumesOf(adapter)[static_cast<size_t>(index)]);
            // The indicator is laid out as total and remaining blocks in 8 bytes each, then flags
            // and elapsed seconds in 4 each. An idle volume answers with zeros and status 0, so
            // the host reads "nothing running" from the flags, not from an error.
            put64(data, p.running ? p.total : 0);
            put64(data + 8, p.running ? p.remaining : 0);
            put32(data + 16, p.running ? (p.op | KX_MPI2_RAID_VOL_FLAGS_ELAPSED_SECONDS_VALID) : 0);
            put32(data + 20, p.elapsed);
            return;
        }
        case KX_MPI2_RAID_ACTION_COMPATIBILITY_CHECK: {
            // The input names a volume and a candidate drive by handle, 2 bytes each. Without data
            // of that size there is nothing to judge.
            if (!x.dataOut || x.dataOutSize < sizeof(KX_MPI2_RAID_COMPATIBILITY_INPUT))
                return fail(reply, replyLength, kStatusInvalidField, 0);
            const uint16_t source = get16(x.dataOut);
            const uint16_t candidate = get16(x.dataOut + 2);
            const Json* t = targetAt(adapter, candidate);
            const bool drive = t && num(*t, "peripheralType", 0) == 0 && !member(*t, "ses").is_object();
            // A source of 0 asks about the drive by itself, with no volume to compare it to;
            // another source has to be an existing volume.
            if (!drive || (source != 0 && irVolumeIndex(adapter, source) < 0))
                return fail(reply, replyLength, kStatusInvalidField, 0);
            *transferred = sizeof(KX_MPI2_RAID_COMPATIBILITY_INPUT);
            const bool sata = text(*t, "kind", "sas") == "sata";
            uint32_t generic = sata ? KX_MPI2_RAID_COMPAT_GENATTRIB_SATA
                                    : KX_MPI2_RAID_COMPAT_GENATTRIB_SAS;
            // A rotation rate of 1 is the SCSI way of saying that the medium does not rotate. A
            // drive with no rate given counts as a hard disk.
            generic |= num(*t, "rotationRate", 0) == 1 ? KX_MPI2_RAID_COMPAT_GENATTRIB_SSD
                                                       : KX_MPI2_RAID_COMPAT_GENATTRIB_HDD;
            if (num(*t, "blockSize", 512) == 4096)
                generic |= KX_MPI2_RAID_COMPAT_GENATTRIB_4K_SECTOR;
            uint32_t oem = 0;
            if (irPiCapable(adapter, candidate))
                oem = KX_MPI2_RAID_COMPAT_OEMATTRIB_PI_CAPABLE | KX_MPI2_RAID_COMPAT_OEMATTRIB_PI_ENABLED;
            // A candidate of another protocol or block size than the
            // volume's first member does not fit it.
            uint8_t state = 0;
            // The result is 0 for a fit and 1 for a mismatch, and the request itself succeeds
            // either way. If the volume's first member has left the adapter there is nothing to
            // compare with, and the state stays 0.
            if (source != 0) {
                const Json& members =
                    member(volumesOf(adapter)[static_cast<size_t>(irVolumeIndex(adapter, source))],
                           "members");
                if (countOf(members)) {
                    const Json* first = targetAt(adapter, handleOf(members[0]));
                    if (first && (text(*first, "kind", "sas") != text(*t, "kind", "sas") ||
                                  num(*first, "blockSize", 512) != num(*t, "blockSize", 512)))
                        state = 1;
                }
            }
            data[0] = state;
            put32(data + 4, generic);
            put32(data + 8, oem);
            return;
        }
        case KX_MPI2_RAID_ACTION_DEVICE_FW_UPDATE_MODE: {
            const std::vector<Disk> all = irDisks(adapter);
            // The low byte switches the mode, and the next byte is a time in seconds: 0x00003C01
            // switches it on for 60 seconds. Values above 1 in the low byte are refused.
            const uint8_t enable = static_cast<uint8_t>(word & 0xFF);
            if (!irDiskByNumber(all, diskNum) || enable > 1)
                return fail(reply, replyLength, kStatusInvalidField, 0);
            // Indexing creates the member as null when it is absent, so it is made an object
            // before a key goes in.
            Json& modes = adapter["fwUpdateMode"];
            if (!modes.is_object())
                modes = Json::object();
            const std::string key = std::to_string(diskNum);
            if (enable) {
                const uint64_t seconds = (word >> 8) & 0xFF;
                // Stores the wall-clock second at which the mode ends, not the duration, so the
                // entry can be judged later without knowing when it was set.
                modes[key] = static_cast<uint64_t>(wallSeconds()) + seconds;
            } else {
                modes.erase(key);
            }
            // Marks the session as changed, since the adapter's document was written to.
            s.unsaved = true;
            return;
        }
        default: {
            // Creating, deleting and changing volumes (HvkIrRaid.cpp).
            uint16_t status = 0;
            // The return value and `status` mean different things: false says that the action is
            // not known, which the host sees as an invalid function, while true with a status says
            // that it is known but was refused.
            if (!irRaidChange(s, adapter, x, reply, &status))
                return fail(reply, replyLength, kStatusInvalidFunction, 0);
            if (status)
                return fail(reply, replyLength, status, 0);
            return;
        }
    }
}

// Checks the RAID part of an adapter and throws at the first rule broken, with `at` as the path in
// the message. The model functions assume much of what is settled here, and some checks use them,
// so types and members come before sizes, handles and disk numbers.
void checkIrConfig(const Json& a, const std::string& at) {
    const bool ir = text(a, "family", "it") == "ir";
    for (const char* k :
         {"volumes", "hotSpares", "piDrives", "fwUpdateMode", "configNum", "importNewHandle"}) {
        if (a.contains(k) && !ir)
            throw ScenarioError(at + "." + k + ": only an adapter of family ir has it");
    }
    // 254 is the limit because 0xFF is the value that starts a walk through the configurations and
    // must not be a real one.
    checkUnsigned(a, "configNum", 254, at);
    checkBool(a, "importNewHandle", at);
    checkArray(a, "piDrives", 255, at);
    checkObject(a, "fwUpdateMode", at);
    std::vector<uint16_t> seen;
    // `seen` is shared by the volumes and spares, so a disk named twice is caught wherever the
    // second mention is. A member that may have left still needs a nonzero handle.
    auto takeDisk = [&](const Json& v, const std::string& w, bool mayBeGone) {
        const uint16_t h = handleOf(v);
        const Json* t = h ? targetAt(a, h) : nullptr;
        if (!t && !(h && mayBeGone))
            throw ScenarioError(w + ": the handle of one of the adapter's targets");
        if (std::find(seen.begin(), seen.end(), h) != seen.end())
            throw ScenarioError(w + ": a disk belongs to one volume or spare only");
        seen.push_back(h);
    };
    const Json& vols = member(a, "volumes");
    if (a.contains("volumes") && !vols.is_array())
        throw ScenarioError(at + ".volumes: an array");
    // Inactive volumes do not count, so an adapter with the default limit of 2 may hold two active
    // volumes and more that wait to be activated.
    const uint64_t maxVolumes = num(member(a, "iocFacts"), "maxVolumes", 2);
    size_t active = 0;
    for (size_t i = 0; i < countOf(vols); ++i)
        active += vols[i].is_object() && irVolumeActive(vols[i]) ? 1 : 0;
    if (active > maxVolumes)
        throw ScenarioError(at + ".volumes: more active volumes than the adapter's maxVolumes");
    const uint16_t top = irMaxDevHandle(a);
    std::vector<uint16_t> volumeHandles;
    for (size_t i = 0; i < countOf(vols); ++i) {
        const Json& v = vols[i];
        const std::string w = at + ".volumes[" + std::to_string(i) + "]";
        if (!v.is_object())
            throw ScenarioError(w + ": a volume is an object");
        checkKnownKeys(v, {"raidLevel", "members", "memberStates", "state", "name", "stripeKiB",
                           "writeCache", "wwid", "inactive", "inactiveStatus", "operations",
                           "handle", "physDiskNums", "configNum", "blocks", "hostPresented"},
                       w);
        const std::string level = text(v, "raidLevel", "raid1");
        if (level != "raid0" && level != "raid1" && level != "raid1e")
            throw ScenarioError(w + ".raidLevel: raid0, raid1 or raid1e");
        const Json& members = member(v, "members");
        const size_t n = countOf(members);
        // A raid1 volume is a pair; the striped levels take up to 32 members, which is also the
        // limit for physDiskNums further down.
        const bool fits = level == "raid1" ? n == 2 : level == "raid0" ? n >= 2 && n <= 32
                                                                        : n >= 3 && n <= 32;
        if (!fits)
            throw ScenarioError(w + ".members: 2 for raid1, 2 or more for raid0, 3 or more for raid1e");
        const Json& states = member(v, "memberStates");
        if (v.contains("memberStates")) {
            if (!states.is_array() || states.size() != n)
                throw ScenarioError(w + ".memberStates: one per member");
            for (const Json& st : states) {
                // "missing" is tested by itself because kDiskStates, whose indexes are state
                // codes, has no entry for it.
                const bool known = st.is_string() &&
                                   (st == "missing" || std::find(std::begin(kDiskStates),
                                                                 std::end(kDiskStates),
                                                                 st.get<std::string>()) !=
                                                           std::end(kDiskStates));
                if (!known)
                    throw ScenarioError(w + ".memberStates: a physical disk state");
            }
        }
        // A missing member may have left the adapter.
        for (size_t m = 0; m < n; ++m)
            takeDisk(members[m], w + ".members[" + std::to_string(m) + "]",
                     m < countOf(states) && states[m] == "missing");
        // The state is taken as given and is not compared with the member states; it just has to
        // be a word that irVolumeStateCode can translate.
        const std::string state = text(v, "state", "optimal");
        if (std::find(std::begin(kVolumeStates), std::end(kVolumeStates), state) ==
            std::end(kVolumeStates))
            throw ScenarioError(w + ".state: a volume state");
        checkText(v, "name", 16, w);
        checkUnsigned(v, "stripeKiB", 1024, w);
        const uint64_t stripe = num(v, "stripeKiB", 64);
        // A power of two shares no bits with the number below it: 64 & 63 is 0, while 96 & 95 is
        // 64 and is refused. The upper limit of 1024 was checked just before.
        if (stripe < 8 || (stripe & (stripe - 1)) != 0)
            throw ScenarioError(w + ".stripeKiB: a power of two from 8 to 1024");
        checkBool(v, "writeCache", w);
        checkBool(v, "inactive", w);
        checkBool(v, "hostPresented", w);
        checkUnsigned(v, "inactiveStatus", 0xFF, w);
        checkUnsigned(v, "configNum", 254, w);
        checkUnsigned(v, "wwid", UINT64_MAX, w);
        checkIrOperations(v, w);
        checkUnsigned(v, "handle", 0xFFFF, w);
        checkUnsigned(v, "blocks", UINT64_MAX, w);
        // irShareBlocks reads the members, level and stripe, so this has to come after their
        // checks. If every member has gone the share is 0, and a stored size is refused.
        if (v.contains("blocks") && (num(v, "blocks", 0) == 0 || num(v, "blocks", 0) > irShareBlocks(a, v)))
            throw ScenarioError(w + ".blocks: at least 1 and at most what the members give");
        checkArray(v, "physDiskNums", 32, w);
        if (v.contains("physDiskNums")) {
            if (v["physDiskNums"].size() != n)
                throw ScenarioError(w + ".physDiskNums: one per member");
            for (const Json& e : v["physDiskNums"]) {
                uint64_t number = 0;
                // 0xFF marks "no disk" in the pages and starts the walk through the disks, so it
                // cannot be a disk's number.
                if (!parseUnsigned(e, number) || number > 254)
                    throw ScenarioError(w + ".physDiskNums: numbers from 0 to 254");
            }
        }
        // The volume's own handle is no device's and no other volume's.
        const uint16_t h = irVolumeHandle(a, i);
        if (h == 0 || h > top)
            throw ScenarioError(w + ".handle: from 1 to the adapter's maxDevHandle");
        // Volumes and devices share one range of handles, and a handle in a request has to lead to
        // one of the two.
        if (targetAt(a, h))
            throw ScenarioError(w + ": its handle " + hex16(h) + " is a device's");
        // Comparing with the volumes before this one is enough, since each pair is met when the
        // later of the two is checked.
        if (std::find(volumeHandles.begin(), volumeHandles.end(), h) != volumeHandles.end())
            throw ScenarioError(w + ": its handle " + hex16(h) + " is another volume's");
        volumeHandles.push_back(h);
    }
    const Json& spares = member(a, "hotSpares");
    if (a.contains("hotSpares") && !spares.is_array())
        throw ScenarioError(at + ".hotSpares: an array");
    for (size_t i = 0; i < countOf(spares); ++i) {
        const std::string w = at + ".hotSpares[" + std::to_string(i) + "]";
        if (!spares[i].is_object())
            throw ScenarioError(w + ": a spare is an object");
        checkKnownKeys(spares[i], {"handle", "pool", "foreign", "physDiskNum", "configNum"}, w);
        checkBool(spares[i], "foreign", w);
        checkUnsigned(spares[i], "pool", 0xFF, w);
        checkUnsigned(spares[i], "physDiskNum", 254, w);
        checkUnsigned(spares[i], "configNum", 254, w);
        // Unlike a member, a spare has no "missing" state, so its target has to be there.
        takeDisk(member(spares[i], "handle"), w + ".handle", false);
    }
    // Disk numbers run from 0 to 254, which leaves room for 255 disks.
    if (seen.size() > 255)
        throw ScenarioError(at + ": at most 255 physical disks");
    // Runs on the finished list because stored and default numbers can meet: with physDiskNums of
    // 2 and 0 for a mirror, a spare without a number gets its position, 2, and the document is
    // refused.
    std::vector<uint8_t> numbers;
    for (const IrDisk& d : irDisks(a)) {
        if (std::find(numbers.begin(), numbers.end(), d.number) != numbers.end())
            throw ScenarioError(at + ": physical disk number " + std::to_string(d.number) +
                                " is given twice");
        numbers.push_back(d.number);
    }
}

}  // namespace hvksim
