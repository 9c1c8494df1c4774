// Deriving a controller's configuration from its scenario entry, and refusing
// a scenario whose configuration a controller could not hold. The checks of
// each member's kind and range are the host's (SimHost.cpp); here the members
// are read for what they mean together.
#include <algorithm>
#include <map>
#include <set>

#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimBgOps.h"

namespace corbelixsim {

namespace {

// Builds a Configuration in a fixed chain of passes, where each pass relies on what earlier ones
// left in the same object. Devices come first, then the groups and spares that claim them, then
// the firmware states that follow from those roles, and last the virtual drives laid out on the
// groups. Records refer to one another by their position in the vectors, so entries must not be
// reordered or removed once read. The first misfit throws out of the whole chain, and no partial
// configuration is returned. The other functions translate policy names to firmware codes and
// back, and look up devices by id.
constexpr size_t kMaxDrivesPerArray = 32;
// The error texts below spell out 32, 8 and 16 as words, so a changed limit has to be changed
// there as well.
constexpr size_t kMaxSpans = 8;
constexpr size_t kMaxSpareArrays = 16;
constexpr U16 kDefaultSlots = 12;

// Gives the place used in error messages: entry 3 of "drives" becomes where.drives[3].
std::string at(const std::string& where, const char* list, size_t i) {
    return where + "." + list + "[" + std::to_string(i) + "]";
}

// Being noreturn lets choice and levelOf end in a call to it without returning a value.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ScenarioError(where + ": " + what);
}

const Json& listOf(const Json& ctrl, const char* key) {
    return member(ctrl, key);
}

// A value that is not an array counts as empty, so a controller without the key simply has no such
// entries.
size_t sizeOf(const Json& list) {
    return list.is_array() ? list.size() : 0;
}

// Maps a name in the scenario to its firmware value. An absent or null key gives dflt, while a
// value of another kind or an unknown name throws with the accepted names listed: "media" set to
// "SDD" reports "not one of HDD, SSD".
template <typename T>
T choice(const Json& obj, const char* key, const std::string& where,
         const std::vector<std::pair<const char*, T>>& choices, T dflt) {
    const Json& v = member(obj, key);
    if (v.is_null())
        return dflt;
    std::string names;
    for (const auto& c : choices) {
        if (v.is_string() && v.get_ref<const std::string&>() == c.first)
            return c.second;
        names += names.empty() ? "" : ", ";
        names += c.first;
    }
    fail(where + "." + key, "not one of " + names);
}

// Space the firmware keeps for its own metadata, and the coercion of what is
// left to whole gibibytes, as a controller sizes a drive for arrays.
void sizeDrive(CfgDrive& d) {
    // Both sizes are in the drive's own blocks: 1048576 and 2097152 at 512 bytes, 131072 and
    // 262144 at 4096 bytes.
    const U64 reserve = (512ULL << 20) / d.blockSize;
    const U64 unit = (1ULL << 30) / d.blockSize;
    // A drive this small keeps its raw size, since taking off the reserve and rounding down could
    // leave it with no blocks at all.
    if (d.rawBlocks <= reserve + unit) {
        d.nonCoercedBlocks = d.coercedBlocks = d.rawBlocks;
        return;
    }
    d.nonCoercedBlocks = d.rawBlocks - reserve;
    // With 10000000 blocks of 512 bytes, 8951424 remain after the reserve. That is four whole
    // units and a part, so the coerced size is 8388608.
    d.coercedBlocks = d.nonCoercedBlocks / unit * unit;
}

// The controller index takes bits 24 to 39 and the device id bits 4 to 19, so the two do not
// overlap. Controller 1 with device 8 gives 0x5000C50001000080. The low four bits stay zero, which
// leaves room for the second path's address.
U64 defaultSasAddress(U32 ctrlIndex, U16 deviceId) {
    return 0x5000C50000000000ULL + (U64(ctrlIndex & 0xFFFF) << 24) + (U64(deviceId) << 4);
}

// Reads the enclosures before the drives, because a drive names its enclosure by device id. Slot
// counts and drive lists are filled in later by readDrives.
void readEnclosures(const Json& ctrl, const std::string& where, Configuration& cfg) {
    const Json& list = listOf(ctrl, "enclosures");
    std::set<U64> indexes;
    for (size_t i = 0; i < sizeOf(list); ++i) {
        const Json& e = list[i];
        const std::string w = at(where, "enclosures", i);
        CfgEnclosure encl;
        encl.doc = &e;
        encl.deviceId = static_cast<U16>(num(e, "deviceId"));
        // The index defaults to the position in the list and can therefore collide with a given
        // one: if entry 0 says 1 and entry 1 says nothing, the second is refused.
        const U64 index = num(e, "index", i);
        if (index > 0xFF)
            fail(w + ".index", "an enclosure index is 8 bits; give one to each enclosure past 255");
        if (!indexes.insert(index).second)
            fail(w + ".index", std::to_string(index) + " is used twice");
        encl.index = static_cast<U8>(index);
        encl.slotOffset = static_cast<U16>(num(e, "slotOffset"));
        encl.position = static_cast<U8>(num(e, "position", 1));
        encl.connector = static_cast<U8>(num(e, "connector"));
        encl.partner = static_cast<U16>(num(e, "partnerDeviceId", kNoDevice));
        encl.sasAddress = num(e, "sasAddress");
        cfg.enclosures.push_back(encl);
    }
    // Partners are checked in a second loop because an enclosure may name one that comes later in
    // the list.
    for (size_t i = 0; i < cfg.enclosures.size(); ++i) {
        const CfgEnclosure& e = cfg.enclosures[i];
        if (e.partner == kNoDevice)
            continue;
        const std::string w = at(where, "enclosures", i) + ".partnerDeviceId";
        const CfgEnclosure* p = cfg.enclosure(e.partner);
        if (!p || p == &e)
            fail(w, "names no other enclosure");
        // The pairing has to hold in both directions: if A names B but B names C, the scenario is
        // refused.
        if (p->partner != e.deviceId)
            fail(w, "the partner does not name this enclosure back");
    }
}

// Works in steps that depend on each other: read the drives and their given slots, hand out slots
// to the rest, settle the slot count of each enclosure, then share drives between paired
// enclosures.
void readDrives(const Json& ctrl, const std::string& where, Configuration& cfg) {
    const Json& list = listOf(ctrl, "drives");
    const U32 ctrlIndex = static_cast<U32>(num(ctrl, "index"));
    // Slots in use per enclosure position (kNone: drives attached directly).
    std::map<int, std::set<U64>> taken;
    for (size_t i = 0; i < sizeOf(list); ++i) {
        const Json& j = list[i];
        const std::string w = at(where, "drives", i);
        CfgDrive d;
        d.doc = &j;
        d.deviceId = static_cast<U16>(num(j, "deviceId"));
        // Drives and enclosures share one range of device ids, and requests look up both by the
        // same number.
        if (cfg.enclosure(d.deviceId))
            fail(w + ".deviceId", std::to_string(d.deviceId) + " is an enclosure's");
        d.seqNum = static_cast<U16>(num(j, "seqNum", 1));
        const Json& in = member(j, "enclosure");
        if (!in.is_null()) {
            const CfgEnclosure* e = cfg.enclosure(static_cast<U16>(num(j, "enclosure")));
            if (!e)
                fail(w + ".enclosure", "no enclosure of this controller has that device id");
            // The lookup returns a pointer into the vector, so subtracting its start gives the
            // position that is stored.
            d.enclosure = static_cast<int>(e - cfg.enclosures.data());
        }
        if (!member(j, "slot").is_null()) {
            d.slot = static_cast<U8>(num(j, "slot"));
            // Given slots are recorded for all drives before any free slot is handed out below, so
            // a drive without a slot cannot take one that a later entry asks for.
            if (!taken[d.enclosure].insert(d.slot).second)
                fail(w + ".slot", std::to_string(d.slot) + " holds another drive");
        }
        const std::string iface = text(j, "interface", "SAS");
        d.intf = iface == "SATA" ? 3 : iface == "NVMe" ? 5 : 2;
        // Without a "media" key an NVMe drive counts as an SSD and other drives as HDDs.
        d.ssd = choice<bool>(j, "media", w, {{"HDD", false}, {"SSD", true}}, d.intf == 5);
        d.blockSize = static_cast<U16>(num(j, "blockSize", 512));
        if (d.blockSize != 512 && d.blockSize != 4096)
            fail(w + ".blockSize", "not 512 or 4096");
        d.rawBlocks = num(j, "blocks");
        sizeDrive(d);
        // An address is made up for SAS and SATA drives that give none; an NVMe drive gets only
        // what its entry holds.
        d.sasAddr[0] = d.intf == 5 ? num(j, "sasAddress")
                                   : num(j, "sasAddress", defaultSasAddress(ctrlIndex, d.deviceId));
        if (d.intf == 2 && d.enclosure != kNone &&
            cfg.enclosures[size_t(d.enclosure)].partner != kNoDevice) {
            // A SAS drive in a dual-path enclosure is seen through both ports.
            d.paths = 2;
            // Made-up addresses lie 16 apart within a controller, so adding one does not run into
            // the next drive's address.
            d.sasAddr[1] = d.sasAddr[0] + 1;
        }
        checkBool(j, "selfEncrypting", w);
        d.selfEncrypting = flag(j, "selfEncrypting");
        d.powerState =
            choice<U8>(j, "powerState", w,
                       {{"active", KX_PD_POWER_STATE_ACTIVE}, {"stopped", KX_PD_POWER_STATE_STOP}},
                       KX_PD_POWER_STATE_ACTIVE);
        cfg.drives.push_back(d);
    }
    // Drives without a slot take the lowest free one of their enclosure.
    for (size_t i = 0; i < cfg.drives.size(); ++i) {
        CfgDrive& d = cfg.drives[i];
        if (member(*d.doc, "slot").is_null()) {
            std::set<U64>& used = taken[d.enclosure];
            // The search starts at the enclosure's first slot number, or at 0 for direct
            // attachment. With slotOffset 4 and slots 4 and 5 taken, the drive gets 6.
            U64 slot = d.enclosure == kNone ? 0 : cfg.enclosures[size_t(d.enclosure)].slotOffset;
            while (used.count(slot))
                ++slot;
            if (slot > 0xFF)
                fail(at(where, "drives", i) + ".slot", "no free slot left");
            used.insert(slot);
            d.slot = static_cast<U8>(slot);
        }
        if (d.enclosure != kNone)
            cfg.enclosures[size_t(d.enclosure)].drives.push_back(i);
    }
    for (size_t i = 0; i < cfg.enclosures.size(); ++i) {
        CfgEnclosure& e = cfg.enclosures[i];
        U64 highest = 0;
        for (size_t d : e.drives) {
            if (cfg.drives[d].slot < e.slotOffset)
                fail(at(where, "drives", d) + ".slot", "below its enclosure's slotOffset");
            // This is the slot count needed to reach the drive: slot 18 with slotOffset 4 needs 15
            // slots.
            highest = std::max<U64>(highest, cfg.drives[d].slot + 1u - e.slotOffset);
        }
        const Json& slots = member(*e.doc, "slots");
        if (slots.is_null()) {
            // An enclosure that gives no count has 12 slots, or more if a drive sits higher: a
            // highest need of 15 gives 15.
            e.slots = static_cast<U16>(std::max<U64>(kDefaultSlots, highest));
            continue;
        }
        e.slots = static_cast<U16>(num(*e.doc, "slots"));
        for (size_t d : e.drives) {
            const U64 slot = cfg.drives[d].slot;
            // Valid slots run from slotOffset up to, but not including, slotOffset plus the count:
            // offset 4 with 12 slots allows 4 to 15.
            if (slot >= U64(e.slotOffset) + e.slots)
                fail(at(where, "drives", d) + ".slot",
                     std::to_string(slot) + " is not a slot of its enclosure");
        }
    }
    // The drives behind one of a pair of enclosures are seen through both.
    for (CfgEnclosure& e : cfg.enclosures) {
        if (e.partner == kNoDevice)
            continue;
        const CfgEnclosure* p = cfg.enclosure(e.partner);
        for (size_t d : p->drives) {
            // The partner's list may already hold drives borrowed from this enclosure in an
            // earlier turn, so only the partner's own are taken. If A holds 0 and 2 and B holds 1,
            // both end with 0, 1, 2.
            if (cfg.drives[d].enclosure == static_cast<int>(p - cfg.enclosures.data()))
                e.drives.push_back(d);
        }
        std::sort(e.drives.begin(), e.drives.end());
        e.drives.erase(std::unique(e.drives.begin(), e.drives.end()), e.drives.end());
    }
}

// One row per RAID level: the codes copied into a disk group, and the limits on its shape that
// readDiskGroups enforces.
struct Level {
    const char* name;
    U8 prl;
    U8 rlq;
    bool spanned;
    size_t minDrives;    // per span (per disk group for RAID 1E)
    size_t exactDrives;  // 0: any number from minDrives
};

// RAID 1E has its minimum of 1 per span here because its lower bound applies to the whole group
// and is checked separately.
const Level kLevels[] = {
    {"0", 0, 0, false, 1, 0}, {"1", 1, 0, false, 2, 2}, {"5", 5, 3, false, 3, 0},
    {"6", 6, 3, false, 3, 0}, {"00", 0, 0, true, 1, 0}, {"10", 1, 0, true, 2, 2},
    {"50", 5, 3, true, 3, 0}, {"60", 6, 3, true, 3, 0}, {"1E", 0x11, 0, false, 1, 0},
};

// The level may be written as text or as a number, so 5 and "5" mean the same. "00" has to be
// text, since the number 0 becomes "0".
const Level& levelOf(const Json& dg, const std::string& w) {
    const Json& v = member(dg, "raid");
    std::string name;
    U64 n = 0;
    if (v.is_string())
        name = v.get<std::string>();
    else if (parseUnsigned(v, n))
        name = std::to_string(n);
    for (const Level& l : kLevels) {
        if (name == l.name)
            return l;
    }
    fail(w + ".raid", "not 0, 1, 5, 6, 10, 50, 60, \"00\" or \"1E\"");
}

// The drives a mirror split took off each span: unconfigured drives that keep
// the copy until the mirror is joined again.
void readBrokenMirror(const Json& j, const std::string& w, const Configuration& cfg,
                      CfgDiskGroup& dg) {
    const Json& broken = member(j, "brokenMirror");
    if (broken.is_null())
        return;
    const std::string wb = w + ".brokenMirror";
    if (dg.raid != "0" && dg.raid != "00")
        fail(wb, "only a RAID 0 or 00 group that was a mirror keeps its broken half");
    // Lists are matched to spans by position, and a missing array counts as a span as well. The
    // group's arrays must therefore be complete before this runs.
    if (!broken.is_array() || broken.size() != dg.arrays.size())
        fail(wb, "not one list of device ids per span");
    for (size_t s = 0; s < broken.size(); ++s) {
        const Json& span = broken[s];
        if (!span.is_array() || span.empty() || span.size() > kMaxDrivesPerArray)
            fail(wb, "not a list of 1 to 32 device ids per span");
        std::vector<U16> ids;
        for (const Json& id : span) {
            U64 n = 0;
            // The range is checked before narrowing to 16 bits; otherwise 65544 would pass as
            // device 8.
            if (!parseUnsigned(id, n) || n > 0xFFFF || !cfg.drive(static_cast<U16>(n)))
                fail(wb, "names no drive of this controller");
            ids.push_back(static_cast<U16>(n));
        }
        dg.brokenMirror.push_back(ids);
    }
}

// Turns each span into an array appended to the one list shared by all groups, and marks its
// drives as taken. Needs the drives read and sized, and has to run before spares and drive states,
// which depend on who belongs to a group.
void readDiskGroups(const Json& ctrl, const std::string& where, Configuration& cfg) {
    const Json& list = listOf(ctrl, "diskGroups");
    for (size_t g = 0; g < sizeOf(list); ++g) {
        const Json& j = list[g];
        const std::string w = at(where, "diskGroups", g);
        if (!j.is_object())
            fail(w, "not an object");
        checkKnownKeys(j, {"raid", "spans", "brokenMirror"}, w);
        const Level& level = levelOf(j, w);
        CfgDiskGroup dg;
        dg.raid = level.name;
        dg.prl = level.prl;
        dg.rlq = level.rlq;

        const Json& spans = member(j, "spans");
        if (!spans.is_array() || spans.empty() || spans.size() > kMaxSpans)
            fail(w + ".spans", "not a list of 1 to 8 spans");
        if (level.spanned && spans.size() < 2)
            fail(w + ".spans", "RAID " + dg.raid + " spans at least 2 arrays");
        if (!level.spanned && dg.raid != "1E" && spans.size() != 1)
            fail(w + ".spans", "RAID " + dg.raid + " has one span");

        std::vector<size_t> counts;
        size_t total = 0;
        bool present = false;
        for (size_t s = 0; s < spans.size(); ++s) {
            const Json& span = spans[s];
            const std::string ws = w + ".spans[" + std::to_string(s) + "]";
            CfgArray array;
            // An array's reference number is its position in the list over all groups: after a
            // group of two spans, the next group's first array gets 2.
            array.ref = static_cast<U16>(cfg.arrays.size());
            if (span.is_string() && span.get<std::string>() == "missing") {
                // The array takes its place in span order now, but its members are filled in only
                // after the loop, when the size of the other spans is known.
                array.missing = true;
                dg.arrays.push_back(cfg.arrays.size());
                cfg.arrays.push_back(array);
                continue;
            }
            if (!span.is_array() || span.empty() || span.size() > kMaxDrivesPerArray)
                fail(ws,
                     "not a list of 1 to 32 device ids (null for a missing drive) or \"missing\"");
            U16 blockSize = 0;
            U64 smallest = ~0ULL;
            for (size_t m = 0; m < span.size(); ++m) {
                const std::string wm = ws + "[" + std::to_string(m) + "]";
                if (span[m].is_null()) {
                    // A missing drive keeps its place in the span, so the members after it do not
                    // shift and the span still counts its full width.
                    array.members.push_back(kNone);
                    continue;
                }
                U64 id = 0;
                if (!parseUnsigned(span[m], id) || id > 0xFFFF)
                    fail(wm, "not a device id or null");
                const CfgDrive* d = cfg.drive(static_cast<U16>(id));
                if (!d)
                    fail(wm, "no drive " + std::to_string(id));
                // The lookup gives a const pointer; its position leads to the entry that can be
                // changed.
                CfgDrive& drive = cfg.drives[size_t(d - cfg.drives.data())];
                if (drive.diskGroup != kNone)
                    fail(wm, "drive " + std::to_string(id) + " is in a disk group already");
                if (flag(*drive.doc, "tape"))
                    fail(wm, "drive " + std::to_string(id) + " is a tape");
                if (drive.rawBlocks == 0)
                    fail(wm, "drive " + std::to_string(id) + " has no blocks");
                if (blockSize != 0 && drive.blockSize != blockSize)
                    fail(wm, "drive " + std::to_string(id) + " has another block size");
                blockSize = drive.blockSize;
                // The group is not in the list yet, so the current size is the position it will
                // get. Marking the drive at once also catches a drive named twice in the same
                // span.
                drive.diskGroup = static_cast<int>(cfg.diskGroups.size());
                // The smallest member sets what each drive contributes: coerced sizes of 4 GiB and
                // 6 GiB give an array of 4 GiB per drive.
                smallest = std::min(smallest, drive.coercedBlocks);
                array.members.push_back(static_cast<int>(d - cfg.drives.data()));
            }
            // The starting value is still there when no real drive was seen, that is, when the
            // span holds nothing but nulls.
            if (smallest == ~0ULL)
                fail(ws, "only missing drives; write \"missing\" for a missing array");
            array.blocks = smallest;
            present = true;
            counts.push_back(array.members.size());
            total += array.members.size();
            dg.arrays.push_back(cfg.arrays.size());
            cfg.arrays.push_back(array);
        }
        // This check also guarantees that counts has a first element for the comparisons that
        // follow.
        if (!present)
            fail(w + ".spans", "no span holds a drive");
        const bool even = std::all_of(counts.begin(), counts.end(),
                                      [&](size_t n) { return n == counts.front(); });
        if (dg.raid == "1E") {
            // Places held by null count towards the 3, and the spans may differ in width: spans of
            // 2 and 1 are accepted.
            if (total < 3)
                fail(w + ".spans", "RAID 1E takes at least 3 drives");
        } else {
            if (!even)
                fail(w + ".spans", "the spans of RAID " + dg.raid + " hold as many drives each");
            if (counts.front() < level.minDrives ||
                (level.exactDrives && counts.front() != level.exactDrives))
                fail(w + ".spans", "too few or too many drives per span for RAID " + dg.raid);
        }
        // Spans of different width get this far only at RAID 1E, and 0 marks them.
        dg.drivesPerSpan = even ? static_cast<U8>(counts.front()) : 0;
        // A missing array held as many drives as the others.
        for (size_t a : dg.arrays) {
            // The width matters for sizing: with no members, dataDrives for RAID 50 would compute
            // 0 - 1 and wrap around.
            if (cfg.arrays[a].missing)
                cfg.arrays[a].members.assign(counts.front(), kNone);
        }
        readBrokenMirror(j, w, cfg, dg);
        cfg.diskGroups.push_back(dg);
    }
}

// Runs after the disk groups, because a spare may not be a group member and a dedicated one names
// groups by position. Without "dedicatedTo" the spare is tied to no array.
void readSpares(const Json& ctrl, const std::string& where, Configuration& cfg) {
    const Json& list = listOf(ctrl, "spares");
    for (size_t i = 0; i < sizeOf(list); ++i) {
        const Json& j = list[i];
        const std::string w = at(where, "spares", i);
        if (!j.is_object())
            fail(w, "not an object");
        checkKnownKeys(j, {"drive", "dedicatedTo", "revertible", "enclosureAffinity"}, w);
        checkBool(j, "revertible", w);
        checkBool(j, "enclosureAffinity", w);
        U64 id = 0;
        if (!parseUnsigned(member(j, "drive"), id) || id > 0xFFFF)
            fail(w + ".drive", "missing or not a device id");
        const CfgDrive* d = cfg.drive(static_cast<U16>(id));
        if (!d)
            fail(w + ".drive", "no drive " + std::to_string(id));
        CfgDrive& drive = cfg.drives[size_t(d - cfg.drives.data())];
        if (drive.diskGroup != kNone)
            fail(w + ".drive", "drive " + std::to_string(id) + " is in a disk group");
        if (flag(*drive.doc, "tape"))
            fail(w + ".drive", "drive " + std::to_string(id) + " is a tape");
        if (drive.spare != kNone)
            fail(w + ".drive", "drive " + std::to_string(id) + " is a spare already");
        // Marking the drive before the spare is stored gives it the right position and makes a
        // second entry for the same drive fail.
        drive.spare = static_cast<int>(cfg.spares.size());
        CfgSpare spare;
        spare.drive = size_t(d - cfg.drives.data());
        spare.revertible = flag(j, "revertible");
        spare.enclosureAffinity = flag(j, "enclosureAffinity");
        const Json& to = member(j, "dedicatedTo");
        if (!to.is_null()) {
            if (!to.is_array() || to.empty())
                fail(w + ".dedicatedTo", "not a list of disk group positions");
            std::set<U64> seen;
            for (const Json& g : to) {
                U64 dg = 0;
                // A group stands for all its arrays: if group 0 holds arrays 0 and 1, naming it
                // stores references 0 and 1.
                if (!parseUnsigned(g, dg) || dg >= cfg.diskGroups.size() || !seen.insert(dg).second)
                    fail(w + ".dedicatedTo", "names no disk group, or one twice");
                for (size_t a : cfg.diskGroups[dg].arrays)
                    spare.arrayRefs.push_back(cfg.arrays[a].ref);
            }
            // The limit counts arrays, not groups, so two groups of eight spans each use it up.
            if (spare.arrayRefs.size() > kMaxSpareArrays)
                fail(w + ".dedicatedTo", "a dedicated spare serves at most 16 arrays");
            spare.dedicated = true;
        }
        cfg.spares.push_back(spare);
    }
}

// The state names a drive may carry depend on its role, which is why groups and spares must be
// settled first. "hotSpare" on a drive that is no spare is refused, and so is "jbod" on a group
// member. The role is added to the place in the message.
void readDriveStates(const std::string& where, Configuration& cfg) {
    for (size_t i = 0; i < cfg.drives.size(); ++i) {
        CfgDrive& d = cfg.drives[i];
        const std::string w = at(where, "drives", i);
        if (d.diskGroup != kNone) {
            d.fwState = choice<U16>(*d.doc, "state", w + " (a disk group member)",
                                    {{"online", KX_PD_STATE_ONLINE},
                                     {"offline", KX_PD_STATE_OFFLINE},
                                     {"failed", KX_PD_STATE_FAILED},
                                     {"rebuild", KX_PD_STATE_REBUILD},
                                     {"copyback", KX_PD_STATE_COPYBACK}},
                                    KX_PD_STATE_ONLINE);
        } else if (d.spare != kNone) {
            d.fwState = choice<U16>(*d.doc, "state", w + " (a spare)",
                                    {{"hotSpare", KX_PD_STATE_HOT_SPARE}}, KX_PD_STATE_HOT_SPARE);
        } else {
            d.fwState = choice<U16>(*d.doc, "state", w,
                                    {{"unconfiguredGood", KX_PD_STATE_UNCONFIGURED_GOOD},
                                     {"unconfiguredBad", KX_PD_STATE_UNCONFIGURED_BAD},
                                     {"jbod", KX_PD_STATE_SYSTEM},
                                     {"sanitize", KX_PD_STATE_SANITIZE}},
                                    KX_PD_STATE_UNCONFIGURED_GOOD);
            // A copyback in progress overrides the state the entry names.
            if (pdInCopyback(*d.doc))
                d.fwState = KX_PD_STATE_COPYBACK;
            // A drive a running reconstruction is taking in is written as
            // a member already.
            if (!member(*d.doc, "reconstructionOf").is_null()) {
                // This comes last and so wins over a copyback. The drive counts as in use although
                // its diskGroup stays kNone.
                d.fwState = KX_PD_STATE_ONLINE;
                d.joiningRecon = d.inVd = true;
            }
        }
    }
}

// Ranks from worst to best, for combining the spans of one logical drive.
int rank(U8 state) {
    switch (state) {
        case KX_LD_STATE_OFFLINE:
            return 0;
        case KX_LD_STATE_DEGRADED:
            return 1;
        case KX_LD_STATE_PARTIALLY_DEGRADED:
            return 2;
    }
    // Optimal ends here, as does any other state not listed, so it cannot make a combined state
    // worse.
    return 3;
}

// Judges one span by counting the members that hold no usable data and comparing the count with
// what the level tolerates. The drives' firmware states must be settled before this is called.
U8 spanState(const std::string& raid, const Configuration& cfg, const CfgArray& array) {
    if (array.missing)
        return KX_LD_STATE_OFFLINE;
    size_t lost = 0;
    for (int m : array.members) {
        if (m == kNone) {
            ++lost;
            continue;
        }
        const U16 s = cfg.drives[size_t(m)].fwState;
        // A rebuilding drive counts as lost because its data is not complete yet, while a copyback
        // member counts as present. In RAID 6, one failed and one rebuilding drive make 2, which
        // is degraded.
        lost += s == KX_PD_STATE_OFFLINE || s == KX_PD_STATE_FAILED || s == KX_PD_STATE_REBUILD;
    }
    if (lost == 0)
        return KX_LD_STATE_OPTIMAL;
    if (raid == "0" || raid == "00")
        return KX_LD_STATE_OFFLINE;
    if (raid == "1" || raid == "10")
        return lost < array.members.size() ? KX_LD_STATE_DEGRADED : KX_LD_STATE_OFFLINE;
    if (raid == "6" || raid == "60")
        return lost == 1   ? KX_LD_STATE_PARTIALLY_DEGRADED
               : lost == 2 ? KX_LD_STATE_DEGRADED
                           : KX_LD_STATE_OFFLINE;
    return lost == 1 ? KX_LD_STATE_DEGRADED : KX_LD_STATE_OFFLINE;  // 5, 50, 1E
}

// One table serves both directions: readVdSettings goes from name to code and powerPolicyName from
// code to name.
struct PowerPolicy {
    const char* name;
    U8 code;
};

// Maximum saving without caching is the maximum with the don't-cache bit.
const PowerPolicy kPowerPolicies[] = {
    {"default", KX_LD_PS_POLICY_CTRL_DEFAULT}, {"auto", KX_LD_PS_POLICY_AUTO},
    {"max", KX_LD_PS_POLICY_MAX}, {"maxNoCache", KX_LD_PS_POLICY_MAX | KX_LD_PS_POLICY_DONTCACHE},
    {"t10", KX_LD_PS_POLICY_T10}, {"none", KX_LD_PS_POLICY_NONE},
};

// Reads an optional number, with 0 for an absent one. The maximum is checked here, before callers
// shift the value or cast it to a narrower type.
U64 bounded(const Json& j, const char* key, U64 max, const std::string& w) {
    const Json& v = member(j, key);
    U64 n = 0;
    if (v.is_null())
        return 0;
    if (!parseUnsigned(v, n) || n > max)
        fail(w + "." + key, "not a number from 0 to " + std::to_string(max));
    return n;
}

// Checks the kind first, so a value that is no boolean is reported instead of being read as one.
bool boolean(const Json& j, const char* key, const std::string& w) {
    checkBool(j, key, w);
    return flag(j, key);
}

// The settings of the properties record beyond name, cache and access, and
// what the firmware keeps about the drive's data.
void readVdSettings(const Json& j, const std::string& w, CfgVirtualDrive& vd) {
    vd.noBgi = boolean(j, "noBgi", w);
    // Each setting has its own bit: "nonShared" and "unmap" together give 0x14.
    vd.flags = static_cast<U8>((boolean(j, "autoSnapshot", w) ? 0x01 : 0) |
                               (boolean(j, "keepOldestSnapshot", w) ? 0x02 : 0) |
                               (boolean(j, "nonShared", w) ? 0x04 : 0) |
                               (boolean(j, "emulationDisabled", w) ? 0x08 : 0) |
                               (boolean(j, "unmap", w) ? 0x10 : 0) |
                               (boolean(j, "forceEmulation", w) ? 0x20 : 0) |
                               (boolean(j, "sscWriteBuffer", w) ? 0x40 : 0));
    std::vector<std::pair<const char*, U8>> policies;
    for (const PowerPolicy& p : kPowerPolicies)
        policies.emplace_back(p.name, p.code);
    vd.powerPolicy = choice<U8>(j, "powerPolicy", w, policies, KX_LD_PS_POLICY_CTRL_DEFAULT);
    const Json& bypass = member(j, "cacheBypass");
    if (!bypass.is_null() && !bypass.is_object())
        fail(w + ".cacheBypass", "not an object of size and mode");
    if (bypass.is_object())
        checkKnownKeys(bypass, {"size", "mode"}, w + ".cacheBypass");
    // Atomicity sits in bits 0 and 1, the size in bits 2 to 4 and the mode in bits 5 to 7, and the
    // maxima keep them from overlapping. Atomicity 1, size 2 and mode 1 give 0x29.
    vd.bypassBits = static_cast<U8>(bounded(j, "atomicity", 3, w) |
                                    bounded(bypass, "size", 7, w + ".cacheBypass") << 2 |
                                    bounded(bypass, "mode", 7, w + ".cacheBypass") << 5);
    vd.secured = boolean(j, "secured", w);
    vd.piType = static_cast<U8>(bounded(j, "piType", 3, w));
    vd.badBlocks = static_cast<U32>(bounded(j, "badBlocks", 0xFFFFFFFF, w));
    bounded(j, "correctedBadBlocks", 0xFFFFFFFF, w);  // read by the bad-block log
    vd.epd = boolean(j, "epd", w);
    vd.sscdType = choice<U8>(j, "ssdCache", w,
                             {{"none", 0},
                              {"simple", KX_LD_SSCD_TYPE_SIMPLE},
                              {"elastic", KX_LD_SSCD_TYPE_ELASTIC_CACHE}},
                             0);
}

// Lays the virtual drives out on their groups in the order of the list, with each group's
// usedBlocks as the running end. That makes the order of the entries significant. Arrays must be
// sized and drive states known, since both the space and the default state come from them.
void readVirtualDrives(const Json& ctrl, const std::string& where, Configuration& cfg) {
    const Json& list = listOf(ctrl, "virtualDrives");
    const Json& limits = member(ctrl, "limits");
    const U64 stripMin = num(limits, "stripeSizeMin");
    const U64 stripMax = num(limits, "stripeSizeMax");
    for (size_t i = 0; i < sizeOf(list); ++i) {
        const Json& j = list[i];
        // Skipped entries make positions in the vector differ from those in the document, so
        // messages use the document's index.
        if (member(j, "diskGroup").is_null())
            continue;  // answers the pass-through only
        const std::string w = at(where, "virtualDrives", i);
        CfgVirtualDrive vd;
        vd.doc = &j;
        vd.targetId = static_cast<U16>(num(j, "targetId"));
        vd.seqNum = static_cast<U16>(num(j, "seqNum", 1));
        const U64 g = num(j, "diskGroup");
        if (g >= cfg.diskGroups.size())
            fail(w + ".diskGroup", "no disk group " + std::to_string(g));
        vd.diskGroup = static_cast<size_t>(g);
        CfgDiskGroup& dg = cfg.diskGroups[vd.diskGroup];

        U8 code = 7;  // 64 KiB
        // The default is moved into the controller's range: limits of 8 to 10 turn 7 into 8.
        if (stripMin != 0 || stripMax != 0)
            code = static_cast<U8>(std::min<U64>(std::max<U64>(code, stripMin), stripMax));
        if (!member(j, "strip").is_null()) {
            const U64 kib = num(j, "strip");
            code = 0;
            // The code is the power of two that gives the strip in 512-byte units: 64 KiB is 128
            // units, code 7, and 16384 KiB is code 15. A value with no match, 0 included, runs to
            // 16 and is refused.
            while (code < 16 && (1ULL << code) != kib * 2)
                ++code;
            if (code == 16)
                fail(w + ".strip", "not a power of two of KiB from 1 to 16384");
            if ((stripMin != 0 || stripMax != 0) && (code < stripMin || code > stripMax))
                fail(w + ".strip", "outside the strip sizes the controller supports");
        }
        vd.stripeCode = code;

        // Per-drive blocks of each span, in whole strips.
        U16 blockSize = 512;
        U64 perDrive = ~0ULL;
        U64 units = 0;  // data drives over all spans; drives for a mirror
        for (size_t a : dg.arrays) {
            const CfgArray& array = cfg.arrays[a];
            // Missing arrays count as well, so the size per drive comes out as it would for the
            // complete group.
            units += mirrored(dg.raid) ? array.members.size()
                                       : dataDrives(dg.raid, array.members.size());
            if (array.missing)
                continue;
            perDrive = std::min(perDrive, array.blocks);
            for (int m : array.members) {
                if (m != kNone)
                    blockSize = cfg.drives[size_t(m)].blockSize;
            }
        }
        // The strip in the drive's own blocks: code 7 is 128 blocks of 512 bytes or 16 of 4096. A
        // strip smaller than one block would give 0, so it is raised to 1 for the division below.
        const U64 strip = std::max<U64>(1, (512ULL << code) / blockSize);
        // A drive may start past the end of the one before it: the hole a
        // deleted drive leaves stays free until something is made in it.
        if (!member(j, "startBlock").is_null()) {
            const U64 start = num(j, "startBlock");
            // Starting no earlier than the running end keeps the drives of a group apart and in
            // ascending order.
            if (start < dg.usedBlocks || start >= perDrive)
                fail(w + ".startBlock",
                     "before the end of the drive before it, or past its disk group's end");
            dg.usedBlocks = start;
        }
        // This cannot go below zero: a start lies before perDrive, and a span larger than the free
        // space is refused below.
        const U64 free = perDrive - dg.usedBlocks;
        U64 span = free;
        if (!member(j, "blocks").is_null()) {
            const U64 want = num(j, "blocks");
            // A mirror needs twice the wanted blocks spread over its drives. Dividing before
            // doubling avoids overflow on large values, and the second term brings the remainder
            // back in: 1000 blocks on three drives give 333 * 2 + 0 = 666 each. Four drives of
            // RAID 5 have three data drives, so 900 blocks give 300 each.
            span =
                mirrored(dg.raid) ? (want / units) * 2 + (want % units) * 2 / units : want / units;
        }
        // Rounding down can make the drive smaller than asked: 300 blocks with strips of 128
        // become 256.
        span = span / strip * strip;
        if (span == 0)
            fail(w, "no room left on its disk group, or smaller than one strip per drive");
        // The comparison uses the rounded size, so a request that exceeds the free space by part
        // of a strip can still fit.
        if (span > free)
            fail(w + ".blocks", "more than its disk group has left");
        vd.startBlock = dg.usedBlocks;
        vd.spanBlocks = span;
        dg.usedBlocks += span;
        for (size_t a : dg.arrays) {
            const U64 drives = cfg.arrays[a].members.size();
            // Half of a mirror's blocks hold copies. A RAID 1E span of three drives with 128
            // blocks each adds 192.
            vd.blocks +=
                mirrored(dg.raid) ? (drives * span) >> 1 : dataDrives(dg.raid, drives) * span;
        }

        U8 state = KX_LD_STATE_OPTIMAL;
        for (size_t a : dg.arrays) {
            const U8 s = spanState(dg.raid, cfg, cfg.arrays[a]);
            // The worst span decides: one degraded span makes a RAID 50 drive degraded even when
            // the others are optimal. The result is only a default, which a "state" in the entry
            // replaces.
            if (rank(s) < rank(state))
                state = s;
        }
        vd.state = choice<U8>(j, "state", w,
                              {{"optimal", KX_LD_STATE_OPTIMAL},
                               {"partiallyDegraded", KX_LD_STATE_PARTIALLY_DEGRADED},
                               {"degraded", KX_LD_STATE_DEGRADED},
                               {"offline", KX_LD_STATE_OFFLINE}},
                              state);

        vd.cache = cachePolicyOf(j, w);
        // Without its own entry the policy in force equals the configured one. If "currentCache"
        // is given, policies it leaves out take the general defaults, not those of vd.cache.
        vd.currentCache = member(j, "currentCache").is_null()
                              ? vd.cache
                              : cachePolicyOf(member(j, "currentCache"), w + ".currentCache");
        readVdSettings(j, w, vd);
        vd.access = choice<U8>(j, "access", w,
                               {{"rw", KX_LD_ACCESS_RW},
                                {"ro", KX_LD_ACCESS_READ_ONLY},
                                {"blocked", KX_LD_ACCESS_BLOCKED},
                                {"transportReady", KX_LD_ACCESS_TRANSPORT_READY},
                                {"hidden", KX_LD_ACCESS_HIDDEN}},
                               KX_LD_ACCESS_RW);
        vd.diskCache = choice<U8>(j, "diskCache", w,
                                  {{"unchanged", KX_PD_CACHE_UNCHANGED},
                                   {"on", KX_PD_CACHE_ENABLE},
                                   {"off", KX_PD_CACHE_DISABLE}},
                                  KX_PD_CACHE_UNCHANGED);
        vd.consistent = flag(j, "consistent", true);
        vd.name = text(j, "name");
        for (size_t a : dg.arrays) {
            for (int m : cfg.arrays[a].members) {
                // All present members of the group are marked, even when the virtual drive uses
                // only part of their space.
                if (m != kNone)
                    cfg.drives[size_t(m)].inVd = true;
            }
        }
        cfg.virtualDrives.push_back(vd);
    }
    cfg.maxLds = static_cast<U32>(num(limits, "maxLDs"));
    // Only drives on a disk group count towards the limit, and a limit of 0 switches the check
    // off.
    if (cfg.maxLds != 0 && cfg.virtualDrives.size() > cfg.maxLds)
        fail(where + ".virtualDrives", "more virtual drives than limits.maxLDs");
}

// Ids must fit 8 bits and appear once in the list. An id that a virtual drive uses as well is
// accepted here.
void readHeldTargetIds(const Json& ctrl, const std::string& where, Configuration& cfg) {
    const Json& list = listOf(ctrl, "heldTargetIds");
    std::set<U64> seen;
    for (size_t i = 0; i < sizeOf(list); ++i) {
        U64 id = 0;
        if (!parseUnsigned(list[i], id) || id > 0xFF || !seen.insert(id).second)
            fail(at(where, "heldTargetIds", i), "not a target id, or one given twice");
        cfg.heldTargetIds.push_back(static_cast<U8>(id));
    }
}

}  // namespace

// Combines three independent choices into one byte. A missing policy gives read-ahead, write-back
// and direct I/O respectively, so an empty object is valid. "adaptive", "awb" and "cached" each
// set two bits, which putCachePolicy relies on.
U8 cachePolicyOf(const Json& doc, const std::string& where) {
    const U8 read = choice<U8>(
        doc, "readPolicy", where,
        {{"ra", KX_LD_CACHE_READ_AHEAD},
         {"nora", 0},
         {"adaptive", KX_LD_CACHE_READ_AHEAD | KX_LD_CACHE_READ_ADAPTIVE}},
        KX_LD_CACHE_READ_AHEAD);
    const U8 write =
        choice<U8>(doc, "writePolicy", where,
                   {{"wb", KX_LD_CACHE_WRITE_BACK},
                    {"wt", 0},
                    {"awb", KX_LD_CACHE_WRITE_BACK | KX_LD_CACHE_WRITE_CACHE_BAD_BBU}},
                   KX_LD_CACHE_WRITE_BACK);
    const U8 io = choice<U8>(
        doc, "ioPolicy", where,
        {{"direct", 0}, {"cached", KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE}},
        0);
    return static_cast<U8>(read | write | io);
}

bool putCachePolicy(U8 bits, Json& doc) {
    const U8 read = bits & (KX_LD_CACHE_READ_AHEAD | KX_LD_CACHE_READ_ADAPTIVE);
    const U8 write = bits & (KX_LD_CACHE_WRITE_BACK | KX_LD_CACHE_WRITE_CACHE_BAD_BBU);
    const U8 io = bits & (KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE);
    // Refuses bits that no name produces: unknown ones, adaptive without read-ahead, the bad-BBU
    // bit without write-back, or just one of the two I/O bits. Testing before the first assignment
    // leaves the document untouched on failure.
    if ((bits & ~(read | write | io)) != 0 || read == KX_LD_CACHE_READ_ADAPTIVE ||
        write == KX_LD_CACHE_WRITE_CACHE_BAD_BBU ||
        (io != 0 && io != (KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE)))
        return false;
    doc["readPolicy"] = read == 0 ? "nora" : read == KX_LD_CACHE_READ_AHEAD ? "ra" : "adaptive";
    doc["writePolicy"] = write == 0 ? "wt" : write == KX_LD_CACHE_WRITE_BACK ? "wb" : "awb";
    doc["ioPolicy"] = io ? "cached" : "direct";
    return true;
}

// The limit bounds both the number of drives and the ids themselves. With a limit of 4, drives 0
// and 2 and held id 1, the answer is 3; with a limit of 3 it is -1, although only two drives
// exist.
int lowestFreeTargetId(const Configuration& cfg) {
    const U32 limit = cfg.maxLds != 0 ? std::min<U32>(cfg.maxLds, 256) : 256;
    if (cfg.maxLds != 0 && cfg.virtualDrives.size() >= cfg.maxLds)
        return -1;
    for (U32 id = 0; id < limit; ++id) {
        const bool held = std::find(cfg.heldTargetIds.begin(), cfg.heldTargetIds.end(), id) !=
                          cfg.heldTargetIds.end();
        if (!held && !cfg.virtualDrive(static_cast<U16>(id)))
            return static_cast<int>(id);
    }
    return -1;
}

// The whole code has to match a row, and the result is null when none does, so callers must be
// ready for that.
const char* powerPolicyName(U8 code) {
    for (const PowerPolicy& p : kPowerPolicies) {
        if (p.code == code)
            return p.name;
    }
    return nullptr;
}

// Selects the sizing rule in readVirtualDrives: mirrors count all drives and halve the result,
// other levels count data drives.
bool mirrored(const std::string& raid) {
    return raid == "1" || raid == "10" || raid == "1E";
}

// A span of four drives gives 3 at RAID 50 and 2 at RAID 60. Mirrors get the full count back, so
// callers test mirrored first. The subtraction is unsigned and needs at least as many drives as it
// takes off.
U64 dataDrives(const std::string& raid, U64 drives) {
    if (raid == "5" || raid == "50")
        return drives - 1;
    if (raid == "6" || raid == "60")
        return drives - 2;
    return drives;
}

// Scans the list and returns a pointer into it, or null. The pointer is good only while the vector
// is not changed, and callers here also use it to work out the drive's position.
const CfgDrive* Configuration::drive(U16 deviceId) const {
    for (const CfgDrive& d : drives) {
        if (d.deviceId == deviceId)
            return &d;
    }
    return nullptr;
}

const CfgEnclosure* Configuration::enclosure(U16 deviceId) const {
    for (const CfgEnclosure& e : enclosures) {
        if (e.deviceId == deviceId)
            return &e;
    }
    return nullptr;
}

// Finds only drives on a disk group; an entry without one is not in this list.
const CfgVirtualDrive* Configuration::virtualDrive(U16 targetId) const {
    for (const CfgVirtualDrive& v : virtualDrives) {
        if (v.targetId == targetId)
            return &v;
    }
    return nullptr;
}

// The controller port each drive's paths leave by: as the drive's `ports`
// give them, else that of the PHY the drive is attached to.
void readDrivePorts(const Json& ctrl, Configuration& cfg) {
    for (CfgDrive& d : cfg.drives) {
        const Json& ports = member(*d.doc, "ports");
        U64 port = 0;
        // Two paths are read at most, and an entry that is no number leaves its place at -1:
        // [null, 3] gives -1 and 3.
        for (size_t i = 0; ports.is_array() && i < ports.size() && i < 2; ++i)
            if (parseUnsigned(ports[i], port))
                d.ports[i] = static_cast<int>(port);
    }
    const Json& phys = member(ctrl, "phys");
    for (size_t i = 0; phys.is_array() && i < phys.size(); ++i) {
        const Json& phy = phys[i];
        if (member(phy, "drive").is_null() || member(phy, "port").is_null())
            continue;
        // A PHY fills in only drives without a "ports" key, and the first PHY that names a drive
        // wins. The mask keeps the port within 0 to 63.
        for (CfgDrive& d : cfg.drives)
            if (d.deviceId == num(phy, "drive") && d.ports[0] < 0 &&
                member(*d.doc, "ports").is_null())
                d.ports[0] = static_cast<int>(num(phy, "port") & 0x3F);
    }
}

// Drives in a slot whose power is off ("slotPowerOff", enclosure 0xFFFF for
// drives attached directly) leave their enclosures' lists.
void readSlotPower(const Json& ctrl, Configuration& cfg) {
    // Has to run after readDrives, because slots are compared as finally assigned and the lists of
    // paired enclosures must already be shared.
    const Json& off = member(ctrl, "slotPowerOff");
    if (!off.is_array() || off.empty())
        return;
    for (size_t i = 0; i < cfg.drives.size(); ++i) {
        CfgDrive& d = cfg.drives[i];
        const U16 encl = d.enclosure == kNone
                             ? kNoDevice
                             : cfg.enclosures[static_cast<size_t>(d.enclosure)].deviceId;
        for (const Json& e : off) {
            if (num(e, "enclosure") == encl && num(e, "slot") == d.slot)
                d.poweredOff = true;
        }
        if (!d.poweredOff)
            continue;
        // All enclosures are searched, since a paired one lists the drive too. The drive itself
        // stays in cfg.drives, so stored positions remain right.
        for (CfgEnclosure& e : cfg.enclosures)
            e.drives.erase(std::remove(e.drives.begin(), e.drives.end(), i), e.drives.end());
    }
}

namespace {

// Walks the document's lists rather than the vectors, so virtual drives without a disk group are
// included. The pointers kept lead into that document.
void readOperations(const Json& ctrl, Configuration& cfg) {
    for (const char* list : {"drives", "virtualDrives"}) {
        const Json& entries = member(ctrl, list);
        for (size_t i = 0; entries.is_array() && i < entries.size(); ++i)
            if (!member(entries[i], "operations").is_null())
                cfg.withOperations.push_back(&entries[i]);
    }
}

}  // namespace

// The order of the calls is part of the logic, as most steps read what earlier ones stored. The
// result holds pointers into ctrl, so ctrl must outlive it and must not be restructured meanwhile.
Configuration deriveConfiguration(const Json& ctrl, const std::string& where) {
    Configuration cfg;
    readEnclosures(ctrl, where, cfg);
    readDrives(ctrl, where, cfg);
    readDrivePorts(ctrl, cfg);
    readSlotPower(ctrl, cfg);
    readDiskGroups(ctrl, where, cfg);
    readSpares(ctrl, where, cfg);
    // Roles come from the two steps before, and the next one derives the default state of virtual
    // drives from these states.
    readDriveStates(where, cfg);
    readVirtualDrives(ctrl, where, cfg);
    readHeldTargetIds(ctrl, where, cfg);
    markForeignDrives(ctrl, cfg);
    readOperations(ctrl, cfg);
    return cfg;
}

}  // namespace corbelixsim
