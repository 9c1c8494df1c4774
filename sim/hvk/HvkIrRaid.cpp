// Integrated-RAID firmware's RAID engine (sim/README.md, "RAID engine"): the
// RAID ACTIONs that create, delete and change volumes and hot spares. Each
// is judged in full before anything changes; an accepted one changes the
// adapter's `volumes` / `hotSpares`, writes the firmware's log entries and
// leaves the session to be saved.
#include <algorithm>
#include <cstring>
#include <string>

#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/KxMpiRaidCreate.h"
#include "sim/hvk/HvkHostStorage.h"
#include "sim/hvk/HvkIrLog.h"
#include "sim/hvk/HvkIrModel.h"
#include "sim/hvk/HvkIrOps.h"

namespace hvksim {

namespace {

// The handlers below return this for requests that could not succeed in any state of the adapter,
// or that name a volume or disk that is not there.
constexpr uint16_t kBadField = 0x0007;   // a field or the request's shape
constexpr uint16_t kWrongState = 0x0008;  // the volume or disk is not in a state for it
constexpr uint8_t kPoolGlobal = 0x01;
constexpr uint8_t kInactiveImportable = 0x02;
constexpr uint32_t kPiEnabledBit = 0x00000100;  // manufacturing page 10, word at 12
constexpr size_t kMaxNameLength = 16;

// IR log codes written here (the IR firmware's).
enum LogCode : uint32_t {
    kLogVolumeSettings = 11,
    kLogVolumeState = 12,
    kLogDiskState = 21,
    kLogSpareCreated = 22,
    kLogSpareDeleted = 23,
    kLogVolumeCreated = 25,
    kLogVolumeDeleted = 26,
    kLogForeignImported = 41,
    kLogForeignCleared = 42,
};


size_t countOf(const Json& list) { return list.is_array() ? list.size() : 0; }
using irbytes::get16;
using irbytes::get32;
using irbytes::put16;
using irbytes::put32;

// The limits of IOC page 6 (its defaults those of the IR fixtures).
struct Limits {
    // Used when IOC page 6 is absent or too short. The stripe maps have bit 7 set, which is 2^7
    // units of 512 bytes, so 64 KiB is the one stripe size allowed by default.
    uint32_t caps = 0x0F;
    uint8_t max0 = 8, max1 = 2, max1e = 8, min0 = 2, min1 = 2, min1e = 3;
    uint8_t maxSpares = 2, maxDisks = 8, maxVolumes = 2;
    uint32_t stripes0 = 0x80, stripes1e = 0x80;
};
constexpr uint32_t kCapRaid0 = 0x2, kCapRaid1e = 0x4, kCapRaid1 = 0x8;

// False when the adapter has no usable image under that page's key, which callers treat as the
// page being absent.
bool pageBytes(const Json& adapter, const char* key, std::vector<uint8_t>& out) {
    return imageBytes(member(member(member(adapter, "pages"), key), "current"), out);
}

Limits limitsOf(const Json& adapter) {
    Limits l;
    std::vector<uint8_t> p;
    // A short image is treated like a missing one, as copying the structure out of it would read
    // past its end. Just the number of volumes then comes from the IOC facts, with 2 when they
    // lack it.
    if (!pageBytes(adapter, "1/6", p) || p.size() < sizeof(KX_MPI2_CONFIG_PAGE_IOC_6)) {
        l.maxVolumes = static_cast<uint8_t>(num(member(adapter, "iocFacts"), "maxVolumes", 2));
        return l;
    }
    KX_MPI2_CONFIG_PAGE_IOC_6 page;
    std::memcpy(&page, p.data(), sizeof page);
    l.caps = page.CapabilitiesFlags;
    l.max0 = page.MaxDrivesRAID0;
    l.max1 = page.MaxDrivesRAID1;
    l.max1e = page.MaxDrivesRAID1E;
    l.min0 = page.MinDrivesRAID0;
    l.min1 = page.MinDrivesRAID1;
    l.min1e = page.MinDrivesRAID1E;
    l.maxSpares = page.MaxGlobalHotSpares;
    l.maxDisks = page.MaxPhysDisks;
    l.maxVolumes = page.MaxVolumes;
    l.stripes0 = page.SupportedStripeSizeMapRAID0;
    l.stripes1e = page.SupportedStripeSizeMapRAID1E;
    return l;
}

bool piEnabled(const Json& adapter) {
    std::vector<uint8_t> p;
    // The length is checked before the word at 12 to 15 is read; a missing or short page means
    // protection information is off.
    return pageBytes(adapter, "9/10", p) && p.size() >= 16 && (get32(p.data() + 12) & kPiEnabledBit);
}


// A log entry of the IR firmware, as the timeline's irLog step writes it.
void logEntry(Session& s, Json& adapter, Json step) {
    // An adapter that is not found in the host has no log to write to, so the entry is dropped and
    // the change itself still stands.
    const int position = irAdapterPosition(s, adapter);
    if (position < 0)
        return;
    step["do"] = "irLog";
    runIrStep(s, position, adapter, step);
}
void logVolume(Session& s, Json& a, uint32_t code, size_t index) {
    logEntry(s, a, Json::object({{"code", code}, {"volume", index}}));
}
void logDisk(Session& s, Json& a, uint32_t code, uint16_t handle) {
    logEntry(s, a, Json::object({{"code", code}, {"drive", handle}}));
}

// Counts of what the adapter's own configuration holds.
size_t activeVolumes(const Json& a) {
    size_t n = 0;
    for (const Json& v : member(a, "volumes").is_array() ? member(a, "volumes") : Json::array())
        n += irVolumeActive(v) ? 1 : 0;
    return n;
}
// Foreign spares, whether marked so or of another configuration number, do not count towards the
// limit of hot spares.
size_t nativeSpares(const Json& a) {
    size_t n = 0;
    for (const Json& sp : member(a, "hotSpares").is_array() ? member(a, "hotSpares") : Json::array())
        n += irIsForeign(a, sp) || flag(sp, "foreign", false) ? 0 : 1;
    return n;
}
// Members of inactive or foreign volumes are left out, since they take no place among the
// adapter's own disks. The list must come from irDisks on this same adapter, as its indices are
// used directly.
size_t nativeDisks(const Json& a, const std::vector<IrDisk>& all) {
    size_t n = 0;
    for (const IrDisk& d : all) {
        const Json& entry = d.volume >= 0 ? a["volumes"][static_cast<size_t>(d.volume)]
                                          : a["hotSpares"][d.member];
        n += irIsForeign(a, entry) || (d.volume >= 0 && !irVolumeActive(entry)) ? 0 : 1;
    }
    return n;
}

// The highest handle not above MaxDevHandle that no device or volume has:
// the host's lowest free target id. 0 when there is none.
uint16_t freeVolumeHandle(const Json& a) {
    // The search goes down from MaxDevHandle and gives up after a bounded stretch that grows with
    // the number of volumes. With MaxDevHandle 0x20 held by a volume and 0x1F free, it returns
    // 0x1F.
    const size_t n = countOf(member(a, "volumes"));
    for (uint32_t h = irMaxDevHandle(a); h > 0 && irMaxDevHandle(a) - h <= n + 0x100; --h) {
        const uint16_t handle = static_cast<uint16_t>(h);
        if (!targetAt(a, handle) && irVolumeIndex(a, handle) < 0)
            return handle;
    }
    return 0;
}

// The lowest physical disk numbers that no disk has, `count` of them.
std::vector<uint8_t> freeNumbers(const std::vector<IrDisk>& all, size_t count) {
    // With 0, 1 and 3 in use and two wanted, this gives 2 and 4. Number 255 is never handed out.
    // The result can be shorter than `count`, so callers must check its size.
    std::vector<bool> used(256, false);
    for (const IrDisk& d : all)
        used[d.number] = true;
    std::vector<uint8_t> out;
    for (uint32_t n = 0; n < 255 && out.size() < count; ++n)
        if (!used[n])
            out.push_back(static_cast<uint8_t>(n));
    return out;
}

// A name as the firmware keeps it: up to the first zero, printable ASCII.
bool nameOf(const uint8_t* bytes, size_t size, std::string* name) {
    // Without a zero byte the whole buffer is the name. Bytes after the first zero are ignored,
    // whatever they hold, and an empty name is accepted.
    const size_t length = std::find(bytes, bytes + size, 0) - bytes;
    if (length > kMaxNameLength)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    name->assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

// A member that is rebuilding or out of sync counts as down, because its copy cannot yet stand in
// for another's.
bool memberDown(const Json& v, size_t m) {
    const std::string st = irMemberState(v, m);
    return st == "offline" || st == "missing" || st == "rebuilding" || st == "degraded";
}

// The volume's state from its members: RAID 0 fails with any member down,
// RAID 1 with both, RAID 1E with two neighbours (each mirrors the next).
std::string stateFromMembers(const Json& v) {
    const size_t n = countOf(member(v, "members"));
    size_t down = 0;
    bool neighbours = false;
    for (size_t m = 0; m < n; ++m) {
        if (!memberDown(v, m))
            continue;
        ++down;
        // The last member's neighbour is the first. In a RAID 1E of four, members 0 and 2 down
        // leave it degraded, while 3 and 0 down make it failed. With three members, any two are
        // neighbours.
        neighbours = neighbours || memberDown(v, (m + 1) % n);
    }
    if (down == 0)
        return "optimal";
    const uint8_t type = irVolumeType(v);
    if (type == KX_MPI2_RAID_VOL_TYPE_RAID0 || down == n ||
        (type == KX_MPI2_RAID_VOL_TYPE_RAID1E && neighbours))
        return "failed";
    return "degraded";
}

// Sets the volume's state from its members and logs a change.
void settleVolumeState(Session& s, Json& a, size_t index) {
    Json& v = a["volumes"][index];
    const std::string before = text(v, "state", "optimal");
    const std::string after = stateFromMembers(v);
    if (before == after)
        return;
    v["state"] = after;
    logEntry(s, a, Json{{"code", kLogVolumeState}, {"volume", index},
                        {"prevState", irVolumeStateCode(before)}, {"newState", irVolumeStateCode(after)}});
}

// Goes by the clock, so an operation whose time is up no longer counts here even before it is
// settled.
bool running(const Json& a, const Json& v, IrOp op) {
    const IrOpProgress p = irVolumeProgress(a, v);
    return p.running && p.op == op;
}
bool anyRunning(const Json& a, const Json& v) { return irVolumeProgress(a, v).running; }

// A freed number can be given to another disk by freeNumbers, which would otherwise inherit the
// old disk's entry.
void forgetUpdateMode(Json& a, uint8_t number) {
    if (a.contains("fwUpdateMode") && a["fwUpdateMode"].is_object())
        a["fwUpdateMode"].erase(std::to_string(number));
}

// --- 0x02 create volume ----------------------------------------------------

uint16_t createVolume(Session& s, Json& a, const MpiExchange& x, uint8_t* reply) {
    const uint32_t word = get32(x.message + 16);
    // The length is checked twice: here for the fixed part, so that NumPhysDisks can be read, and
    // then for the disk list that this count announces.
    if (!x.dataOut || x.dataOutSize < kxRaidVolumeCreationBytes(0))
        return kBadField;
    KX_MPI2_RAID_VOLUME_CREATION_STRUCT c;
    // Copies just the fixed part. The disk entries are read from the request's bytes below, as the
    // structure need not have room for them all.
    std::memcpy(&c, x.dataOut, kxRaidVolumeCreationBytes(0));
    const size_t n = c.NumPhysDisks;
    if (n == 0 || x.dataOutSize < kxRaidVolumeCreationBytes(static_cast<U32>(n)))
        return kBadField;
    const Limits l = limitsOf(a);
    const uint8_t type = c.VolumeType;
    uint32_t needCap = 0;
    bool countFits = false;
    if (type == KX_MPI2_RAID_VOL_TYPE_RAID0) {
        needCap = kCapRaid0;
        // The floor of 2 holds even if the IOC page gives a lower minimum; RAID 1E has a floor of
        // 3 in the same way. RAID 1 is exactly two disks.
        countFits = n >= std::max<size_t>(2, l.min0) && n <= l.max0;
    } else if (type == KX_MPI2_RAID_VOL_TYPE_RAID1) {
        needCap = kCapRaid1;
        countFits = n == 2;
    } else if (type == KX_MPI2_RAID_VOL_TYPE_RAID1E) {
        needCap = kCapRaid1e;
        countFits = n >= std::max<size_t>(3, l.min1e) && n <= l.max1e;
    } else {
        return kBadField;
    }
    if (!(l.caps & needCap) || !countFits)
        return kBadField;
    // The disks: drive targets, each once, one block size, the RAID 1 maps
    // primary and secondary, else each its position.
    std::vector<uint16_t> handles;
    // Each entry is 4 bytes, with the disk's map at byte 1 and its handle, little-endian, at bytes
    // 2 and 3.
    const uint8_t* list = x.dataOut + offsetof(KX_MPI2_RAID_VOLUME_CREATION_STRUCT, PhysDisk);
    bool primary = false, secondary = false;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t map = list[4 * i + 1];
        const uint16_t h = get16(list + 4 * i + 2);
        if (!irIsDriveTarget(a, h) || std::find(handles.begin(), handles.end(), h) != handles.end())
            return kBadField;
        if (type == KX_MPI2_RAID_VOL_TYPE_RAID1) {
            primary = primary || map == KX_MPI2_RAIDVOL0_PHYSDISK_PRIMARY;
            secondary = secondary || map == KX_MPI2_RAIDVOL0_PHYSDISK_SECONDARY;
        } else if (map != i) {
            return kBadField;
        }
        // The first disk is compared with itself, and those after it with the first.
        if (irBlockSize(a, h) != irBlockSize(a, handles.empty() ? h : handles[0]))
            return kBadField;
        handles.push_back(h);
    }
    if (type == KX_MPI2_RAID_VOL_TYPE_RAID1 && !(primary && secondary))
        return kBadField;
    // RAID 1 keeps the primary first.
    if (type == KX_MPI2_RAID_VOL_TYPE_RAID1 && list[1] != KX_MPI2_RAIDVOL0_PHYSDISK_PRIMARY)
        std::swap(handles[0], handles[1]);
    const uint32_t block = irBlockSize(a, handles[0]);
    // The stripe: none for RAID 1, else one the adapter lists (bit n of its
    // map is 2^n units of 512 bytes), from 8 KiB to 1 MiB.
    uint64_t stripeKiB = 64;
    if (type == KX_MPI2_RAID_VOL_TYPE_RAID1) {
        if (c.StripeSize != 0)
            return kBadField;
    } else {
        // StripeSize counts the disks' own blocks. 128 blocks of 512 bytes are 65536 bytes, thus
        // 128 units and bit 7, stored as 64 KiB; on 4096-byte blocks the same stripe is a
        // StripeSize of 16.
        const uint64_t bytes = static_cast<uint64_t>(c.StripeSize) * block;
        const uint64_t units = bytes / 512;
        const uint32_t map = type == KX_MPI2_RAID_VOL_TYPE_RAID0 ? l.stripes0 : l.stripes1e;
        // The second test refuses units that are not a power of two, for which the map has no bit.
        if (units == 0 || (units & (units - 1)) != 0 || bytes < 8192 || bytes > (1u << 20))
            return kBadField;
        uint32_t bit = 0;
        while ((1ULL << bit) < units)
            ++bit;
        if (bit >= 32 || !(map & (1u << bit)))
            return kBadField;
        stripeKiB = bytes / 1024;
    }
    if (word != 0 && word != KX_MPI2_RAID_VOL_CREATION_PI_VOLUME)
        return kBadField;
    // Both sides must be capable: the adapter through its manufacturing page and each of the
    // disks.
    if (word == KX_MPI2_RAID_VOL_CREATION_PI_VOLUME) {
        if (!piEnabled(a))
            return kBadField;
        for (uint16_t h : handles)
            if (!irPiCapable(a, h))
                return kBadField;
    }
    std::string name;
    if (!nameOf(c.Name, sizeof c.Name, &name))
        return kBadField;
    // The size: within what the members give at this level and stripe.
    Json v = {{"raidLevel", type == KX_MPI2_RAID_VOL_TYPE_RAID0   ? "raid0"
                            : type == KX_MPI2_RAID_VOL_TYPE_RAID1E ? "raid1e"
                                                                   : "raid1"},
              {"members", Json::array()}};
    for (uint16_t h : handles)
        v["members"].push_back(hex16(h));
    if (type != KX_MPI2_RAID_VOL_TYPE_RAID1)
        v["stripeKiB"] = stripeKiB;
    const uint64_t share = irShareBlocks(a, v);
    // Tested before adding 1, which would wrap to 0 blocks and then pass the size check.
    if (c.VolumeMaxLBA == UINT64_MAX)
        return kBadField;
    const uint64_t blocks = c.VolumeMaxLBA + 1;
    const uint32_t stripe = c.StripeSize;
    // The size must be whole stripes: with a stripe of 128, 1000 blocks are refused and 1024
    // accepted. RAID 1 has a stripe of 0, which the test skips to avoid dividing by it.
    if (blocks > share || (stripe && blocks % stripe != 0))
        return kBadField;
    // The state of the adapter: the disks unconfigured, room for a volume.
    const std::vector<IrDisk> all = irDisks(a);
    // Membership in any volume or a place among the spares, foreign ones included, makes a disk
    // unavailable.
    for (uint16_t h : handles)
        if (irDiskByHandle(all, h))
            return kWrongState;
    if (activeVolumes(a) >= l.maxVolumes || nativeDisks(a, all) + n > l.maxDisks)
        return kWrongState;
    const uint16_t handle = freeVolumeHandle(a);
    // Found before the change, so that running out of handles or numbers is still a refusal with
    // nothing altered.
    const std::vector<uint8_t> numbers = freeNumbers(all, n);
    if (!handle || numbers.size() < n)
        return kWrongState;

    // Spares without a number of their own are numbered after the members, so a new volume would
    // shift them unless the numbers are written out first.
    irMaterialise(a);
    v["handle"] = hex16(handle);
    v["physDiskNums"] = numbers;
    v["memberStates"] = Json::array();
    for (size_t i = 0; i < n; ++i)
        v["memberStates"].push_back("optimal");
    v["state"] = "optimal";
    v["name"] = name;
    v["writeCache"] = (c.VolumeSettings & 0x3) == 0x2;
    v["blocks"] = blocks;
    // Has to run before the push, which stores a copy of `v`; a change made to `v` afterwards
    // would not reach the list.
    hostVolumeAdded(v);
    if (!a.contains("volumes") || !a["volumes"].is_array())
        a["volumes"] = Json::array();
    a["volumes"].push_back(v);
    const size_t index = a["volumes"].size() - 1;
    s.unsaved = true;
    // Logged once the volume is in the list, because the entry names it by index, and before the
    // initialisation starts, so that creation comes first in the log.
    logVolume(s, a, kLogVolumeCreated, index);
    if (c.VolumeCreationFlags & KX_MPI2_RAID_VOL_CREATION_BACKGROUND_INIT)
        irOpStart(s, a, index, IrOp::Bgi);
    put16(reply + offsetof(KX_MPI2_RAID_ACTION_REPLY, VolDevHandle), handle);
    // The host learns the new volume's handle from both reply fields.
    put32(reply + offsetof(KX_MPI2_RAID_ACTION_REPLY, ActionData), handle);
    return 0;
}

// --- 0x03 delete volume, 0x11 activate volume ----------------------------

uint16_t deleteVolume(Session& s, Json& a, uint16_t volHandle) {
    const int index = irVolumeIndex(a, volHandle);
    if (index < 0)
        return kBadField;
    irMaterialise(a);
    const size_t i = static_cast<size_t>(index);
    const bool inactive = !irVolumeActive(a["volumes"][i]);
    // Must precede the erase: the entry names the volume by its index, which would afterwards mean
    // the next volume or none.
    logVolume(s, a, kLogVolumeDeleted, i);
    if (inactive)
        logEntry(s, a, Json::object({{"code", kLogForeignCleared}}));
    // Relies on irMaterialise above having written `physDiskNums` for a volume that had none.
    for (const Json& number : a["volumes"][i]["physDiskNums"])
        forgetUpdateMode(a, static_cast<uint8_t>(number.get<uint64_t>()));
    // Given the index while the volume is still in the list.
    hostVolumeRemoving(s, a, i);
    a["volumes"].erase(i);
    s.unsaved = true;
    return 0;
}

uint16_t activateVolume(Session& s, Json& a, uint16_t volHandle) {
    const int index = irVolumeIndex(a, volHandle);
    if (index < 0)
        return kBadField;
    const size_t i = static_cast<size_t>(index);
    const Json& v = a["volumes"][i];
    // A volume without `inactiveStatus` is taken as importable; one whose status lacks that bit
    // cannot be activated.
    if (irVolumeActive(v) || !(num(v, "inactiveStatus", kInactiveImportable) & kInactiveImportable))
        return kWrongState;
    // The volume itself is still inactive here and so is not in the count; there must be room for
    // one more.
    if (activeVolumes(a) >= limitsOf(a).maxVolumes)
        return kWrongState;
    uint16_t handle = volHandle;
    if (flag(a, "importNewHandle", false)) {
        // The volume's present handle is still taken during the search, so the new one differs
        // from it.
        handle = freeVolumeHandle(a);
        if (!handle)
            return kWrongState;
    }
    // `v` is not used past this point; the entry is fetched anew once the adapter has been
    // rewritten.
    irMaterialise(a);
    Json& w = a["volumes"][i];
    w.erase("inactive");
    w.erase("inactiveStatus");
    // Without a number of its own the volume falls under the adapter's configuration number and is
    // no longer foreign.
    w.erase("configNum");
    w["handle"] = hex16(handle);
    hostVolumeAdded(w);
    s.unsaved = true;
    logEntry(s, a, Json::object({{"code", kLogForeignImported}}));
    return 0;
}

// --- 0x1D create hot spare, 0x1E delete hot spare ------------------------

uint16_t createSpare(Session& s, Json& a, uint32_t word) {
    // The handle is the upper half of the action data word: 0x000A0001 names the drive 0x000A. The
    // pool is in the lower bits, and just the global pool is accepted.
    const uint16_t h = static_cast<uint16_t>(word >> 16);
    if ((word & KX_MPI2_RAID_ACTION_HOT_SPARE_POOL_MASK) != kPoolGlobal || !irIsDriveTarget(a, h))
        return kBadField;
    const std::vector<IrDisk> all = irDisks(a);
    const Limits l = limitsOf(a);
    // A disk that is already a member or a spare is refused, so no drive is listed twice. A spare
    // also counts against the limit of physical disks.
    if (irDiskByHandle(all, h) || nativeSpares(a) >= l.maxSpares ||
        nativeDisks(a, all) + 1 > l.maxDisks)
        return kWrongState;
    const std::vector<uint8_t> numbers = freeNumbers(all, 1);
    if (numbers.empty())
        return kWrongState;
    // Comes before the new entry is added, so that the numbers in use are fixed and the free one
    // found above stays free.
    irMaterialise(a);
    if (!a.contains("hotSpares") || !a["hotSpares"].is_array())
        a["hotSpares"] = Json::array();
    a["hotSpares"].push_back(Json{{"handle", hex16(h)}, {"pool", kPoolGlobal}, {"physDiskNum", numbers[0]}});
    s.unsaved = true;
    logDisk(s, a, kLogSpareCreated, h);
    return 0;
}

uint16_t deleteSpare(Session& s, Json& a, uint8_t number) {
    const std::vector<IrDisk> all = irDisks(a);
    const IrDisk* d = irDiskByNumber(all, number);
    // A volume of 0 or more means the number belongs to a member, which cannot be removed as a
    // spare.
    if (!d || d->volume >= 0)
        return kBadField;
    const uint16_t h = d->handle;
    // For a spare this is its place in `hotSpares`, the index the erase below needs.
    const size_t at = d->member;
    irMaterialise(a);
    logDisk(s, a, kLogSpareDeleted, h);
    a["hotSpares"].erase(at);
    forgetUpdateMode(a, number);
    s.unsaved = true;
    return 0;
}

// --- 0x0A / 0x0B member offline and online -------------------------------

// The volume of `volHandle` and its member of physical disk `number`; false
// when either is none.
struct Member {
    size_t volume = 0;
    size_t member = 0;
    uint16_t handle = 0;
};
// The handle and the number must agree: a disk of another volume is refused, and so is a spare,
// whose volume of -1 never equals an index found.
bool memberOf(const Json& a, uint16_t volHandle, uint8_t number, Member* out) {
    const int index = irVolumeIndex(a, volHandle);
    if (index < 0)
        return false;
    const std::vector<IrDisk> all = irDisks(a);
    const IrDisk* d = irDiskByNumber(all, number);
    if (!d || d->volume != index)
        return false;
    out->volume = static_cast<size_t>(index);
    out->member = d->member;
    out->handle = d->handle;
    return true;
}

void logMemberState(Session& s, Json& a, uint16_t h, uint32_t before, uint32_t after) {
    logEntry(s, a, Json{{"code", kLogDiskState}, {"drive", h}, {"prevState", before},
                        {"newState", after}});
}

// Marks the member offline, derives the volume's state from that and then stops the operations
// that this state no longer allows.
uint16_t memberOffline(Session& s, Json& a, uint16_t volHandle, uint8_t number) {
    Member mb;
    if (!memberOf(a, volHandle, number, &mb))
        return kBadField;
    const size_t i = mb.volume;
    // Kept from before the change, both for the log entry and to tell whether the member was being
    // rebuilt.
    const std::string before = irMemberState(a["volumes"][i], mb.member);
    if (!irVolumeActive(a["volumes"][i]))
        return kWrongState;
    // A member already offline stays so: the host takes a member offline and
    // back to have it rebuilt, whatever state it was in.
    if (before == "offline" || before == "missing")
        return 0;
    const uint16_t h = mb.handle;
    irMaterialise(a);
    Json& w = a["volumes"][i];
    // Set before any operation is stopped. Stopping settles the volume first, and a resync that
    // completes there passes over offline members, so this one stays offline.
    irSetMemberState(w, mb.member, "offline");
    s.unsaved = true;
    logMemberState(s, a, h, irDiskStateCode(before), KX_MPI2_RAID_PD_STATE_OFFLINE);
    // What needs the member stops: its own rebuild, and a check or an
    // expansion of a volume no longer optimal.
    if (before == "rebuilding")
        irOpStop(s, a, i, IrOp::Resync);
    // Must come before the tests below, which read the state it sets.
    settleVolumeState(s, a, i);
    // Stopping an operation that is not running changes nothing, so each candidate is simply
    // tried. A background initialisation goes on while the volume is merely degraded.
    if (text(a["volumes"][i], "state", "optimal") != "optimal") {
        irOpStop(s, a, i, IrOp::ConsistencyCheck);
        irOpStop(s, a, i, IrOp::Expansion);
    }
    if (text(a["volumes"][i], "state", "optimal") == "failed") {
        irOpStop(s, a, i, IrOp::Bgi);
        irOpStop(s, a, i, IrOp::Resync);
    }
    return 0;
}

// In a RAID 1 with both members offline, the first one back becomes optimal and the volume
// degraded. The second then finds a copy to be rebuilt from, comes back as degraded and starts a
// resync.
uint16_t memberOnline(Session& s, Json& a, uint16_t volHandle, uint8_t number) {
    Member mb;
    if (!memberOf(a, volHandle, number, &mb))
        return kBadField;
    const size_t i = mb.volume;
    const Json& v = a["volumes"][i];
    // Just "offline" can be undone here; a "missing" member has no device to bring back and is
    // refused.
    if (!irVolumeActive(v) || irMemberState(v, mb.member) != "offline")
        return kWrongState;
    const uint16_t h = mb.handle;
    // With a mirror in sync the member comes back out of sync and is
    // rebuilt from it; RAID 0, or a mirror with no copy left, takes it as
    // it is.
    const bool redundant = irVolumeType(v) != KX_MPI2_RAID_VOL_TYPE_RAID0 &&
                           text(v, "state", "optimal") != "failed";
    irMaterialise(a);
    // Out of sync ("degraded") until the resync takes it up.
    irSetMemberState(a["volumes"][i], mb.member, redundant ? "degraded" : "optimal");
    s.unsaved = true;
    logMemberState(s, a, h, KX_MPI2_RAID_PD_STATE_OFFLINE,
                   redundant ? KX_MPI2_RAID_PD_STATE_DEGRADED : KX_MPI2_RAID_PD_STATE_OPTIMAL);
    // A member that is out of sync still counts as down, so a mirror stays degraded here until the
    // resync completes. A RAID 0 with no other member down becomes optimal at once.
    settleVolumeState(s, a, i);
    // A resync already under way is left to run; its completion also turns members in state
    // "degraded" optimal.
    if (redundant && !running(a, a["volumes"][i], IrOp::Resync)) {
        // The rebuild goes before what else runs on the volume.
        irOpStop(s, a, i, IrOp::Bgi);
        irOpStop(s, a, i, IrOp::ConsistencyCheck);
        irOpStop(s, a, i, IrOp::Expansion);
        // irOpStart refuses while another operation runs, so the three stops above have to come
        // first.
        irOpStart(s, a, i, IrOp::Resync);
    }
    return 0;
}

// --- 0x21 / 0x22 start and stop a RAID function ---------------------------

uint16_t startFunction(Session& s, Json& a, uint16_t volHandle, uint32_t word) {
    const int index = irVolumeIndex(a, volHandle);
    if (index < 0)
        return kBadField;
    const size_t i = static_cast<size_t>(index);
    const Json& v = a["volumes"][i];
    if (word == KX_MPI2_RAID_ACTION_START_CONSISTENCY_CHECK) {
        // RAID 0 has no second copy to compare with, so this is a bad request whatever the
        // volume's state.
        if (irVolumeType(v) == KX_MPI2_RAID_VOL_TYPE_RAID0)
            return kBadField;
        if (!irVolumeActive(v) || text(v, "state", "optimal") != "optimal" || anyRunning(a, v))
            return kWrongState;
        // One check on the adapter at a time.
        for (const Json& other : a["volumes"])
            if (running(a, other, IrOp::ConsistencyCheck))
                return kWrongState;
        if (!irOpStart(s, a, i, IrOp::ConsistencyCheck))
            return kWrongState;
        s.unsaved = true;
        return 0;
    }
    if (word == KX_MPI2_RAID_ACTION_START_ONLINE_CAP_EXPANSION) {
        // irExpansionRoom also covers the volume's state, as it holds just for an active optimal
        // volume that is smaller than its share.
        if (!irExpansionRoom(a, v) || anyRunning(a, v))
            return kWrongState;
        if (!irOpStart(s, a, i, IrOp::Expansion))
            return kWrongState;
        s.unsaved = true;
        return 0;
    }
    return kBadField;
}

uint16_t stopFunction(Session& s, Json& a, uint16_t volHandle, uint32_t word) {
    const int index = irVolumeIndex(a, volHandle);
    // A stop names its function by the same code as a start. An expansion cannot be stopped this
    // way.
    if (index < 0 || word != KX_MPI2_RAID_ACTION_START_CONSISTENCY_CHECK)
        return kBadField;
    // False when no check is running, including one that ended just now and was completed by the
    // settling inside irOpStop.
    if (!irOpStop(s, a, static_cast<size_t>(index), IrOp::ConsistencyCheck))
        return kWrongState;
    s.unsaved = true;
    return 0;
}

// --- 0x17 write cache, 0x18 name -----------------------------------------

uint16_t changeSettings(Session& s, Json& a, uint16_t volHandle, uint32_t word) {
    const int index = irVolumeIndex(a, volHandle);
    if (index < 0)
        return kBadField;
    const uint32_t caching = word & 0x3;  // 0 unchanged, 1 off, 2 on
    if (caching == 0x3)
        return kBadField;
    const size_t i = static_cast<size_t>(index);
    if (!irVolumeActive(a["volumes"][i]))
        return kWrongState;
    // A request that leaves the cache unchanged succeeds without a log entry, though the volume
    // must still exist and be active.
    if (caching == 0)
        return 0;
    const bool before = flag(a["volumes"][i], "writeCache", false);
    irMaterialise(a);
    a["volumes"][i]["writeCache"] = caching == 0x2;
    s.unsaved = true;
    // Old and new setting are logged in the request's own coding: turning the cache on from off
    // gives 1 and 2. Setting the value it already has is logged too.
    logEntry(s, a, Json{{"code", kLogVolumeSettings}, {"volume", i},
                        {"prevState", before ? 2 : 1}, {"newState", caching}});
    return 0;
}

uint16_t setName(Session& s, Json& a, const MpiExchange& x, uint16_t volHandle) {
    const int index = irVolumeIndex(a, volHandle);
    if (index < 0)
        return kBadField;
    std::string name;
    // A request without data leaves `name` empty and so clears the volume's name. A name that is
    // too long or not printable is refused with nothing changed.
    if (x.dataOut && x.dataOutSize && !nameOf(x.dataOut, x.dataOutSize, &name))
        return kBadField;
    const size_t i = static_cast<size_t>(index);
    if (!irVolumeActive(a["volumes"][i]))
        return kWrongState;
    irMaterialise(a);
    a["volumes"][i]["name"] = name;
    s.unsaved = true;
    return 0;
}

}  // namespace

// Picks the fields out of the request and hands them to the handler of its action: the action at
// byte 0, the volume handle at 4, the physical disk number at 6 and the action data word at 16.
// The message must therefore be at least 20 bytes long.
bool irRaidChange(Session& s, Json& adapter, const MpiExchange& x, uint8_t* reply,
                  uint16_t* status) {
    const uint8_t* m = x.message;
    const uint8_t action = m[0];
    const uint16_t volHandle = get16(m + 4);
    const uint8_t number = m[6];
    const uint32_t word = get32(m + 16);
    switch (action) {
        case KX_MPI2_RAID_ACTION_CREATE_VOLUME:
            *status = createVolume(s, adapter, x, reply);
            return true;
        case KX_MPI2_RAID_ACTION_DELETE_VOLUME:
            *status = deleteVolume(s, adapter, volHandle);
            return true;
        case KX_MPI2_RAID_ACTION_ACTIVATE_VOLUME:
            *status = activateVolume(s, adapter, volHandle);
            return true;
        case KX_MPI2_RAID_ACTION_CREATE_HOT_SPARE:
            *status = createSpare(s, adapter, word);
            return true;
        case KX_MPI2_RAID_ACTION_DELETE_HOT_SPARE:
            *status = deleteSpare(s, adapter, number);
            return true;
        case KX_MPI2_RAID_ACTION_PHYSDISK_OFFLINE:
            *status = memberOffline(s, adapter, volHandle, number);
            return true;
        case KX_MPI2_RAID_ACTION_PHYSDISK_ONLINE:
            *status = memberOnline(s, adapter, volHandle, number);
            return true;
        case KX_MPI2_RAID_ACTION_START_RAID_FUNCTION:
            *status = startFunction(s, adapter, volHandle, word);
            return true;
        case KX_MPI2_RAID_ACTION_STOP_RAID_FUNCTION:
            *status = stopFunction(s, adapter, volHandle, word);
            return true;
        case KX_MPI2_RAID_ACTION_CHANGE_VOL_WRITE_CACHE:
            *status = changeSettings(s, adapter, volHandle, word);
            return true;
        case KX_MPI2_RAID_ACTION_SET_VOLUME_NAME:
            *status = setName(s, adapter, x, volHandle);
            return true;
        default:
            // `status` is left unset here, so the caller must look at the return value before
            // reading it.
            return false;
    }
}

}  // namespace hvksim
