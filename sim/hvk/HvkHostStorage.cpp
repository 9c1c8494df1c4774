// The host's view of the adapters' drives and volumes: the disks it
// presents, worked out once per change of the host and looked up by UID,
// node and link name, so that a storage call costs the same on a host of 2
// disks or 2,000.
#include "sim/hvk/HvkHostStorage.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "sim/common/SimDiskLayout.h"
#include "sim/hvk/HvkIrModel.h"
#include "sim/hvk/HvkSimFds.h"

namespace hvksim {

namespace {

// Storage-library statuses (ours).
constexpr hvk::HvkStatus kStorageFailed = 0xBAD0001;
// Answers a name, bus position or UID that matches nothing the host presents; a simulated error or
// an unusable output argument gives kStorageFailed instead.
constexpr hvk::HvkStatus kStorageNotFound = 0xBAD0004;
// checkHostStorage enforces this bound and spells it out as "1 to 16" in its error text, so the
// two must change together.
constexpr uint32_t kMaxPaths = 16;
constexpr size_t kMaxUid = 1023;
constexpr size_t kHostileText = 300;
// Longer than the 4095 characters checkHostStorage allows a configured link, so no scenario text
// can reach this length by itself.
constexpr size_t kHostileLink = 4096;
// One read hands out at most 1 MiB; a larger request ends short and the caller goes on from the
// advanced position.
constexpr size_t kMaxRead = 1 << 20;
constexpr const char* kById = "/dev/disk/by-id";
constexpr const char* kDisks = "/dev/disks";

// One disk as the host shows it: a plain drive, an active RAID volume, or a removed volume the
// host still lists. build fills in what the adapter knows, then addDisk applies the scenario's
// overrides and settles the names.
struct HostDisk {
    std::string key;  // "<minor>/<handle>"
    // Index into HostView::adapters, which runs parallel to the scenario's adapter array; it is
    // not the minor.
    int adapter = -1;
    uint16_t handle = 0;
    // Set for a volume that has left its adapter but stays listed until that adapter is rescanned.
    bool stale = false;
    // linkTarget is where the whole disk's by-id link points; partition links append their number
    // to it.
    std::string uid, node, linkName, linkTarget;
    // The paths of one disk differ only in channel: they run from bus upwards, all with the same
    // target.
    uint32_t paths = 1, bus = 0, target = 0;
    std::vector<uint8_t> vpd;
    // Counted in units of 512 bytes, whatever block size the drive itself has.
    uint64_t sectors = 0;
    Json layout;  // null: raw
};

struct HostAdapter {
    std::string name;
    int minor = 0;
    // An adapter that is not present is not found by name or by PCI position, but build still
    // lists its disks.
    bool present = true;
    // Positions in HostView::disks rather than pointers, because that vector still grows while
    // this list is filled.
    std::vector<size_t> disks;
};

// The cached result of build together with what it was built from: the scenario's address, the
// stamp and the shape. current compares those three to decide whether the rest still holds.
struct HostView {
    bool built = false;
    // Not owned; it serves to notice a different session, and gives addDisk the scenario while
    // building.
    const Json* hvk = nullptr;
    uint64_t stamp = 0;
    std::vector<uint64_t> shape;
    std::vector<HostDisk> disks;
    std::vector<HostAdapter> adapters;
    // All maps hold indices. Where two disks share a node, or two adapters a name, the first one
    // entered keeps it; a repeated UID never gets this far.
    std::map<std::string, size_t> byUid, byNode, adapterByName;
    std::map<std::string, std::pair<size_t, unsigned>> byLink;  // partition 0: the disk
};

// Allocated once and never freed, so the view stays usable while other static objects are
// destroyed at exit.
HostView& view() {
    static auto* v = new HostView;
    return *v;
}

// Our own changes of what the host presents (rescans, the RAID hooks).
std::atomic<uint64_t> gChanges{0};

// An open disk is remembered by UID, since a rebuild replaces the HostDisk objects and would leave
// a pointer dangling.
struct DiskFd {
    std::string uid;
    uint64_t position = 0;
};
std::map<int, DiskFd>& diskFds() {
    static auto* m = new std::map<int, DiskFd>;
    return *m;
}

// Goes through unsigned char because tolower is undefined for negative values other than EOF.
std::string lower(std::string t) {
    for (char& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// Letters count without a zero digit: index 0 gives sda, 25 sdz, 26 sdaa, 701 sdzz and 702 sdaaa.
std::string nodeName(size_t index) {
    std::string letters;
    size_t n = index + 1;
    while (n > 0) {
        // This step makes 'a' stand for 1 and not 0. For index 26, n starts at 27, drops to 26 and
        // yields 'a', leaving 1, which drops to 0 and yields the second 'a'.
        --n;
        letters.insert(letters.begin(), static_cast<char>('a' + n % 26));
        n /= 26;
    }
    return "sd" + letters;
}

// Disks and hostVolumeRemoving both build their keys here, so the handle is spelled alike when
// they are compared.
std::string keyOf(uint64_t minor, uint16_t handle) {
    return std::to_string(minor) + "/" + hex16(handle);
}

const Json& hostOf(const Json& hvk) { return member(hvk, "host"); }

// The description of a disk in host.disks, by reference or by UID.
const Json* diskEntry(const Json& hvk, const std::string& key) {
    const Json& disks = member(hostOf(hvk), "disks");
    if (!disks.is_object())
        return nullptr;
    return simcommon::findMember(disks, key);
}

// The UID a drive's page 0x83 names: its first designator.
std::string uidOfPage(const std::vector<uint8_t>& page, const std::string& adapterName,
                      uint32_t bus, uint32_t target) {
    // Four bytes of page header and four of designator header must be there before the type in
    // byte 5 and the length in byte 7 can be read.
    if (page.size() >= 8) {
        const size_t length = page[7];
        const uint8_t type = page[5] & 0x0F;
        // A designator that is empty or runs past the end of the page is ignored, and the disk is
        // named by its path instead.
        if (8 + length <= page.size() && length > 0) {
            if (type == 3)
                return "naa." + lower(simcommon::hex(page.data() + 8, length));
            // Trailing padding goes and inner spaces become underscores: "AB  CD  " gives
            // "t10.AB__CD".
            if (type == 1) {
                std::string t(page.begin() + 8, page.begin() + 8 + static_cast<long>(length));
                while (!t.empty() && t.back() == ' ')
                    t.pop_back();
                for (char& c : t)
                    c = c == ' ' ? '_' : c;
                return "t10." + t;
            }
        }
    }
    // With no usable designator the name comes from the position, such as "mpx.vmhba1:C0:T5:L0",
    // so it changes with the adapter's name or the target.
    return "mpx." + adapterName + ":C" + std::to_string(bus) + ":T" + std::to_string(target) +
           ":L0";
}

// Builds a page 0x83 with a single 16-byte NAA designator: 4 bytes of page header, 4 of designator
// header, 16 of identifier. p[3] counts the 20 bytes after the page header.
std::vector<uint8_t> volumePage(uint64_t wwid) {
    std::vector<uint8_t> p(24, 0);
    p[1] = 0x83;
    p[3] = 20;
    p[4] = 0x01;  // binary
    p[5] = 0x03;  // NAA, associated with the logical unit
    p[7] = 16;
    // The top four bits are replaced by 6, the NAA format with a 16-byte identifier, so the WWID's
    // own top digit is missing from this half.
    const uint64_t naa = (wwid & 0x0FFFFFFFFFFFFFFFULL) | 0x6000000000000000ULL;
    // The first half is written high byte first, the second holds the untouched WWID low byte
    // first. WWID 0x0123456789ABCDEF gives 61 23 45 67 89 AB CD EF, then EF CD AB 89 67 45 23 01.
    for (int i = 0; i < 8; ++i) {
        p[8 + i] = static_cast<uint8_t>(naa >> (56 - 8 * i));
        p[16 + i] = static_cast<uint8_t>(wwid >> (8 * i));  // as RAID volume page 1 holds it
    }
    return p;
}

// Asks the simulated drive itself with an INQUIRY for page 0x83, so the host's identifier agrees
// with what a command sent to the drive returns.
std::vector<uint8_t> drivePage(const Json& adapter, uint16_t handle) {
    const uint8_t cdb[6] = {0x12, 0x01, 0x83, 0x00, 0xFF, 0x00};
    ScsiAnswer a;
    // A drive that does not answer properly gets a page with a header and no designators. That is
    // under 8 bytes, so uidOfPage falls back to the path name.
    if (!targetAnswers(adapter, handle, 0, cdb, 6, a) || a.scsiStatus != 0 || a.data.size() < 4)
        return {0x00, 0x83, 0x00, 0x00};
    return a.data;
}

// A cheap fingerprint that shows drives or volumes coming and going. A change that leaves the
// counts equal does not show here and has to move the stamp.
std::vector<uint64_t> shapeOf(const Session& s) {
    std::vector<uint64_t> out;
    const Json& adapters = member(s.hvk, "adapters");
    for (size_t i = 0; adapters.is_array() && i < adapters.size(); ++i) {
        // A missing member counts as 0, so each adapter gives exactly three numbers and two shapes
        // compare position by position.
        for (const char* m : {"targets", "volumes", "hotSpares"}) {
            const Json& v = member(adapters[i], m);
            out.push_back(v.is_object() || v.is_array() ? v.size() : 0);
        }
    }
    return out;
}

// Applies the scenario's entry, fills in the missing names, then indexes the disk. build must have
// pushed the owning adapter already, because the disk is attached to the last one.
void addDisk(HostView& v, HostDisk d) {
    const Json* e = diskEntry(*v.hvk, d.key);
    // The entry is keyed by handle, which a live disk may use now, so a stale disk keeps its
    // recorded UID and default names.
    if (e && d.stale)
        e = nullptr;
    if (e) {
        // A disk that is not presented is left out altogether and uses up no node letter.
        if (!flag(*e, "presented", true))
            return;
        // The override comes before the duplicate check below, so two disks given the same UID
        // collapse into the first.
        if (e->contains("uid"))
            d.uid = text(*e, "uid");
        d.paths = static_cast<uint32_t>(num(*e, "paths", 1));
        if (e->contains("partitions"))
            d.layout = (*e)["partitions"];
        if (e->contains("node"))
            d.node = text(*e, "node");
        if (e->contains("link"))
            d.linkTarget = text(*e, "link");
    }
    if (d.uid.empty() || v.byUid.count(d.uid))
        return;  // the host lists one device per UID
    // The position the disk will have once it is pushed at the end; the maps are filled with it
    // beforehand.
    const size_t at = v.disks.size();
    // The letter follows the position in the list, also after disks with a configured node: if the
    // second disk is named sdx, the third is still sdc.
    if (d.node.empty())
        d.node = nodeName(at);
    // The links live in /dev/disk/by-id, so two steps up lead to /dev, and "../../sda" means
    // /dev/sda.
    if (d.linkTarget.empty())
        d.linkTarget = "../../" + d.node;
    // "naa.5000" becomes "wwn-0x5000"; any other UID keeps its full text after "scsi-".
    d.linkName = d.uid.rfind("naa.", 0) == 0 ? "wwn-0x" + d.uid.substr(4) : "scsi-" + d.uid;
    v.byUid[d.uid] = at;
    v.byNode.emplace(d.node, at);
    v.byLink.emplace(d.linkName, std::make_pair(at, 0u));
    // Partition links share the disk's index and carry their own number, which is how lookups tell
    // them from the whole disk's 0.
    for (unsigned n : simcommon::diskLayoutPartitionNumbers(d.layout))
        v.byLink.emplace(d.linkName + "-part" + std::to_string(n), std::make_pair(at, n));
    v.adapters.back().disks.push_back(at);
    // Moving comes last, because the lines above still read the disk's strings.
    v.disks.push_back(std::move(d));
}

// Starts from an empty view and walks adapter by adapter: drives, then volumes, then stale
// volumes. This order decides the node letters and which disk wins a shared UID, so changing it
// renames disks.
void build(Session& s, HostView& v) {
    v = HostView();
    v.hvk = &s.hvk;
    const Json& adapters = member(s.hvk, "adapters");
    const Json& host = hostOf(s.hvk);
    const Json& stale = member(host, "stale");
    for (size_t i = 0; adapters.is_array() && i < adapters.size(); ++i) {
        const Json& a = adapters[i];
        const uint64_t minor = num(a, "minor");
        // Overrides are keyed by the adapter's minor, not by its place in the array.
        const Json& over = member(member(host, "adapters"), std::to_string(minor).c_str());
        HostAdapter ha;
        ha.minor = static_cast<int>(minor);
        // The default name counts from one: minor 0 is vmhba1.
        ha.name = text(over, "name", "vmhba" + std::to_string(minor + 1));
        ha.present = flag(over, "present", true);
        v.adapterByName.emplace(ha.name, v.adapters.size());
        v.adapters.push_back(ha);
        const bool ir = text(a, "family", "it") == "ir";
        // Drives that belong to a RAID configuration are hidden; the host sees the volume in their
        // place.
        std::set<uint16_t> inRaid;
        if (ir) {
            for (const IrDisk& d : irDisks(a))
                inRaid.insert(d.handle);
        }
        // The handles come from text keys, so they are parsed and sorted as numbers to give a
        // stable order. Keys that are no number or exceed 16 bits are skipped.
        std::vector<uint16_t> handles;
        const Json& targets = member(a, "targets");
        for (auto it = targets.begin(); targets.is_object() && it != targets.end(); ++it) {
            uint64_t h = 0;
            if (parseUnsigned(Json(it.key()), h) && h <= 0xFFFF)
                handles.push_back(static_cast<uint16_t>(h));
        }
        std::sort(handles.begin(), handles.end());
        for (uint16_t h : handles) {
            uint32_t target = 0, bus = 0;
            // hostTargetOf stands last because it also fills in target and bus, which the disk
            // needs below.
            if (!irIsDriveTarget(a, h) || inRaid.count(h) || !hostTargetOf(a, h, &target, &bus))
                continue;
            const Json* t = targetAt(a, h);
            HostDisk d;
            d.key = keyOf(minor, h);
            d.adapter = static_cast<int>(i);
            d.handle = h;
            d.bus = bus;
            d.target = target;
            d.vpd = drivePage(a, h);
            d.uid = uidOfPage(d.vpd, ha.name, bus, target);
            // Converts to 512-byte sectors: 1000 blocks of 4096 bytes make 8000. Without any sizes
            // in the scenario a drive has 0x1000000 sectors, which is 8 GiB.
            d.sectors = num(*t, "blocks", 0x1000000) * num(*t, "blockSize", 512) / 512;
            addDisk(v, std::move(d));
        }
        const Json& vols = member(a, "volumes");
        // Volumes are read for the "ir" family alone; k stays the index in the full array, since
        // handle and WWID are derived from it.
        for (size_t k = 0; ir && vols.is_array() && k < vols.size(); ++k) {
            const Json& vol = vols[k];
            // hostPresented is false from hostVolumeAdded until a rescan removes it, and a missing
            // flag means shown.
            if (!irVolumeActive(vol) || !flag(vol, "hostPresented", true))
                continue;
            HostDisk d;
            d.handle = irVolumeHandle(a, k);
            d.key = keyOf(minor, d.handle);
            d.adapter = static_cast<int>(i);
            // Targets count down from the highest handle: a volume there is target 0, the one a
            // handle below it target 1.
            d.target = static_cast<uint32_t>(irMaxDevHandle(a) - d.handle);
            d.vpd = volumePage(irVolumeWwid(a, k));
            // The 16 identifier bytes as 32 hex digits, the same name uidOfPage would read from
            // this page.
            d.uid = "naa." + lower(simcommon::hex(d.vpd.data() + 8, 16));
            const Json& members = member(vol, "members");
            // Volume blocks have the size of the first member's blocks; a volume without members
            // counts in 512 bytes.
            const uint32_t block =
                members.is_array() && !members.empty() ? irBlockSize(a, irHandleOf(members[0])) : 512;
            d.sectors = irVolumeBlocks(a, vol) * block / 512;
            addDisk(v, std::move(d));
        }
        // These volumes are gone from the adapter, so target, UID and size come from the record
        // made at removal. A live disk with the same UID was added earlier and wins.
        for (size_t k = 0; stale.is_array() && k < stale.size(); ++k) {
            const Json& e = stale[k];
            if (num(e, "minor") != minor)
                continue;
            HostDisk d;
            d.stale = true;
            d.handle = static_cast<uint16_t>(num(e, "handle"));
            d.key = keyOf(minor, d.handle);
            d.adapter = static_cast<int>(i);
            d.target = static_cast<uint32_t>(num(e, "target"));
            d.vpd = volumePage(num(e, "wwid"));
            d.uid = text(e, "uid");
            d.sectors = num(e, "sectors");
            addDisk(v, std::move(d));
        }
    }
    v.built = true;
    // The shift binds tighter than the XOR, so the change counter fills the low bits and the index
    // generation starts at bit 20. current must compute the stamp in the same way, or it would
    // rebuild on each call.
    v.stamp = gChanges.load() ^ simcommon::indexGeneration() << 20;
    v.shape = shapeOf(s);
}

// Hands out the view, rebuilt if it is out of date. A rebuild invalidates pointers to disks, so
// fetch the view anew in each call and keep none across a change.
HostView& current(Session& s) {
    HostView& v = view();
    const uint64_t stamp = gChanges.load() ^ simcommon::indexGeneration() << 20;
    // The shape is compared last since it walks the adapters; the cheaper tests settle many cases
    // before it.
    if (!v.built || v.hvk != &s.hvk || v.stamp != stamp || v.shape != shapeOf(s))
        build(s, v);
    return v;
}

// Gives null for a null or unknown UID; the pointer is good until the next rebuild.
const HostDisk* diskByUid(HostView& v, const char* uid) {
    if (!uid)
        return nullptr;
    auto it = v.byUid.find(uid);
    return it == v.byUid.end() ? nullptr : &v.disks[it->second];
}

// Faults for storage calls are matched by the call's name, passed in the key's program field.
std::optional<FaultEffect> storageFault(Session& s, const char* call) {
    CallKey key;
    key.kind = "storage";
    key.program = call;
    return s.faults.match(key);
}

// Uses malloc so that the C caller can release the text with free; gives null when memory runs
// out.
char* dupText(const std::string& t) {
    char* p = static_cast<char*>(std::malloc(t.size() + 1));
    if (p)
        std::memcpy(p, t.c_str(), t.size() + 1);
    return p;
}

// Starts with the real text and comes out at exactly kHostileText characters, padded or cut as
// needed.
std::string hostileText(const std::string& base) {
    std::string t = base;
    while (t.size() < kHostileText)
        t += "0123456789abcdef";
    t.resize(kHostileText);
    return t;
}

// Two characters of prefix, 16 digits and the terminator take 19 of the 24 bytes.
std::string wwidText(uint64_t wwid) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(wwid));
    return buf;
}

// The character after the folder must be '/', so "/dev/disks2" does not count as lying under
// "/dev/disks".
bool underPath(const std::string& p, const std::string& folder) {
    return p == folder || (p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0 &&
                           p[folder.size()] == '/');
}

// The disk a device path opens: /dev/<node>, /dev/disks/<uid>, or a by-id
// link of the whole disk (followed).
const HostDisk* diskOfPath(HostView& v, const std::string& p) {
    // A partition's link has a number other than 0 and gives null here: only whole disks can be
    // opened.
    if (underPath(p, kById) && p != kById) {
        auto it = v.byLink.find(p.substr(std::strlen(kById) + 1));
        return it == v.byLink.end() || it->second.second ? nullptr : &v.disks[it->second.first];
    }
    const std::string disks = std::string(kDisks) + "/";
    if (p.rfind(disks, 0) == 0)
        return diskByUid(v, p.c_str() + disks.size());
    // Only direct children of /dev are nodes; the search for a further '/' starts behind "/dev/".
    if (p.rfind("/dev/", 0) == 0 && p.find('/', 5) == std::string::npos) {
        auto it = v.byNode.find(p.substr(5));
        return it == v.byNode.end() ? nullptr : &v.disks[it->second];
    }
    return nullptr;
}

}  // namespace

// Throws a ScenarioError naming the member at the first thing wrong. build reads the same members
// with defaults and reports nothing, so a new member has to be added here too.
void checkHostStorage(const Json& hvk) {
    if (!hvk.contains("host"))
        return;
    const Json& host = hvk["host"];
    const std::string w = "hvk.host";
    if (!host.is_object())
        throw ScenarioError(w + ": an object");
    simcommon::checkKnownKeys(host, {"adapters", "disks", "stale"}, w);
    simcommon::checkObject(host, "adapters", w);
    const Json& adapters = member(host, "adapters");
    for (auto it = adapters.begin(); adapters.is_object() && it != adapters.end(); ++it) {
        const std::string at = w + ".adapters." + it.key();
        uint64_t minor = 0;
        // The same range as the minor of a stale entry.
        if (!parseUnsigned(Json(it.key()), minor) || minor > 1023)
            throw ScenarioError(at + ": keyed by an adapter's minor");
        if (!it->is_object())
            throw ScenarioError(at + ": an object");
        simcommon::checkKnownKeys(*it, {"name", "present"}, at);
        simcommon::checkText(*it, "name", 31, at);
        if (it->contains("name") && text(*it, "name").empty())
            throw ScenarioError(at + ".name: not empty");
        simcommon::checkBool(*it, "present", at);
    }
    simcommon::checkObject(host, "disks", w);
    const Json& disks = member(host, "disks");
    for (auto it = disks.begin(); disks.is_object() && it != disks.end(); ++it) {
        const std::string at = w + ".disks." + it.key();
        if (!it->is_object())
            throw ScenarioError(at + ": an object");
        simcommon::checkKnownKeys(*it, {"uid", "node", "paths", "presented", "link", "partitions"}, at);
        simcommon::checkText(*it, "uid", kMaxUid, at);
        if (it->contains("uid") && text(*it, "uid").empty())
            throw ScenarioError(at + ".uid: not empty");
        simcommon::checkText(*it, "node", 31, at);
        // The "sd" prefix is needed because hostStoragePath recognises nodes by it, and a '/'
        // would keep diskOfPath from finding the node.
        if (it->contains("node")) {
            const std::string n = text(*it, "node");
            if (n.size() < 3 || n.rfind("sd", 0) != 0 || n.find('/') != std::string::npos)
                throw ScenarioError(at + ".node: a name \"sd...\" without '/'");
        }
        simcommon::checkUnsigned(*it, "paths", kMaxPaths, at);
        // Zero would give a disk that is listed but has no path to report.
        if (it->contains("paths") && num(*it, "paths") == 0)
            throw ScenarioError(at + ".paths: 1 to 16");
        simcommon::checkBool(*it, "presented", at);
        simcommon::checkText(*it, "link", 4095, at);
        if (it->contains("partitions"))
            simcommon::checkDiskLayout((*it)["partitions"], at + ".partitions");
    }
    simcommon::checkArray(host, "stale", 4096, w);
    const Json& stale = member(host, "stale");
    for (size_t i = 0; stale.is_array() && i < stale.size(); ++i) {
        const std::string at = w + ".stale[" + std::to_string(i) + "]";
        if (!stale[i].is_object())
            throw ScenarioError(at + ": an object");
        simcommon::checkKnownKeys(stale[i], {"minor", "handle", "wwid", "target", "uid", "sectors"}, at);
        simcommon::checkUnsigned(stale[i], "minor", 1023, at);
        simcommon::checkUnsigned(stale[i], "handle", 0xFFFF, at);
        simcommon::checkUnsigned(stale[i], "wwid", UINT64_MAX, at);
        simcommon::checkUnsigned(stale[i], "target", 0xFFFFFFFF, at);
        simcommon::checkUnsigned(stale[i], "sectors", UINT64_MAX, at);
        simcommon::checkText(stale[i], "uid", kMaxUid, at);
        // Required, because addDisk drops a disk without a UID and the entry would vanish
        // silently.
        if (text(stale[i], "uid").empty())
            throw ScenarioError(at + ".uid: not empty");
    }
}

// A new volume stays hidden from the host until its adapter is rescanned, when the flag is erased
// again.
void hostVolumeAdded(Json& volume) {
    volume["hostPresented"] = false;
    ++gChanges;
}

// Call this while the volume is still in the adapter: its handle and WWID are read from there. A
// volume the host shows is recorded as stale; one it never showed leaves no record.
void hostVolumeRemoving(Session& s, const Json& adapter, size_t index) {
    HostView& v = current(s);
    const std::string key = keyOf(num(adapter, "minor"), irVolumeHandle(adapter, index));
    for (const HostDisk& d : v.disks) {
        // The key holds just the minor, so the address tells apart adapters that share one. The
        // caller must therefore pass the session's own adapter object, not a copy.
        if (d.key != key || d.stale || d.adapter < 0 || &(*adapterAt(s, d.adapter)) != &adapter)
            continue;
        // addMember: the caller holds a reference into the adapters, which
        // a member vector that grows would copy away.
        Json& host = simcommon::addMember(s.hvk, "host");
        if (!host.is_object())
            host = Json::object();
        Json& stale = simcommon::addMember(host, "stale");
        if (!stale.is_array())
            stale = Json::array();
        // The members are those checkHostStorage accepts, so a saved session can be loaded again;
        // handle and WWID are stored as hex text.
        stale.push_back(Json{{"minor", num(adapter, "minor")},
                                     {"handle", hex16(d.handle)},
                                     {"wwid", wwidText(irVolumeWwid(adapter, index))},
                                     {"target", d.target},
                                     {"uid", d.uid},
                                     {"sectors", d.sectors}});
        s.unsaved = true;
        break;
    }
    // Counted even if nothing was recorded, so the next call rebuilds the view in any case.
    ++gChanges;
}

// Tests the form of the path only; whether such a disk exists is for the calls below to find out.
bool hostStoragePath(const std::string& p) {
    return underPath(p, kById) || underPath(p, kDisks) ||
           (p.rfind("/dev/sd", 0) == 0 && p.find('/', 5) == std::string::npos);
}

// Returns 0 or an errno value without setting errno, and clears the result first, also when the
// path is not found.
int hostStorageStat(Session& s, const std::string& p, bool follow, hvk::HvkFileStat* st) {
    *st = hvk::HvkFileStat();
    HostView& v = current(s);
    if (p == kById || p == kDisks) {
        st->isDirectory = true;
        st->mode = 0755;
        return 0;
    }
    if (underPath(p, kById)) {
        auto it = v.byLink.find(p.substr(std::strlen(kById) + 1));
        if (it == v.byLink.end())
            return ENOENT;
        // Without following, the link itself is described; its size stays at the cleared value.
        if (!follow) {
            st->isSymlink = true;
            st->mode = 0777;
            return 0;
        }
        st->mode = 0600;
        // A followed partition link reports size 0, the whole disk's link its size in bytes.
        st->size = it->second.second ? 0 : v.disks[it->second.first].sectors * 512;
        return 0;
    }
    const HostDisk* d = diskOfPath(v, p);
    if (!d) {
        // A partition's node: the disk's node and the partition number.
        return ENOENT;
    }
    st->mode = 0600;
    st->size = d->sectors * 512;
    return 0;
}

// Returns 0 or an errno value; the descriptor is -1 unless the open succeeds.
int hostStorageOpen(Session& s, const std::string& p, int flags, int* fd) {
    *fd = -1;
    HostView& v = current(s);
    const HostDisk* d = diskOfPath(v, p);
    // Something that exists but is no whole disk, such as a folder or a partition link, gives
    // EACCES; an unknown name gives ENOENT from the stat.
    if (!d) {
        hvk::HvkFileStat st;
        const int err = hostStorageStat(s, p, true, &st);
        return err ? err : EACCES;
    }
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)))
        return EACCES;  // the host's disks are read here, never written
    // Checked after the access mode, so an attempt to write through a link reports EACCES even
    // with O_NOFOLLOW.
    if (underPath(p, kById) && (flags & O_NOFOLLOW))
        return ELOOP;
    const int f = simFdCreate(SimFd::kDisk, d->adapter);
    if (f < 0)
        return EMFILE;
    // Assigning replaces any entry left under the same number, so reading starts at byte 0.
    diskFds()[f] = DiskFd{d->uid, 0};
    *fd = f;
    return 0;
}

// Names come out in the maps' sorted order; the by-id folder lists partition links too, while
// /dev/disks has one name per disk.
int hostStorageScanDir(Session& s, const std::string& p, std::vector<std::string>* names) {
    HostView& v = current(s);
    names->clear();
    if (p == kById) {
        for (const auto& e : v.byLink)
            names->push_back(e.first);
        return 0;
    }
    if (p == kDisks) {
        for (const auto& e : v.byUid)
            names->push_back(e.first);
        return 0;
    }
    // Anything below the two folders answers ENOTDIR, whether or not the name exists.
    return underPath(p, kById) || underPath(p, kDisks) ? ENOTDIR : ENOENT;
}

// Returns the length or a negative errno value. The size includes room for the terminator and must
// be at least 1: with 10 bytes, at most 9 characters of the target are copied.
ssize_t hostStorageReadLink(Session& s, const std::string& p, char* buffer, size_t size,
                            const std::optional<FaultEffect>& fault) {
    HostView& v = current(s);
    if (!underPath(p, kById) || p == kById)
        return -(p == kById ? EINVAL : ENOENT);
    auto it = v.byLink.find(p.substr(std::strlen(kById) + 1));
    if (it == v.byLink.end())
        return -ENOENT;
    const HostDisk& d = v.disks[it->second.first];
    std::string target = d.linkTarget;
    // The target of partition 1 on sda is "../../sda1".
    if (it->second.second)
        target += std::to_string(it->second.second);
    if (fault && fault->hostile)
        target = "../../" + std::string(kHostileLink, 'x');
    const size_t n = std::min(target.size(), size - 1);
    std::memcpy(buffer, target.data(), n);
    buffer[n] = '\0';
    return static_cast<ssize_t>(n);
}

// Works like read(2): -1 with errno set on failure, 0 at the end of the disk. It takes the session
// lock itself.
ssize_t hostStorageRead(int fd, void* buffer, size_t size) {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    Session& s = session();
    auto f = diskFds().find(fd);
    if (f == diskFds().end()) {
        errno = EBADF;
        return -1;
    }
    // Looks the disk up again by UID, so a descriptor survives a rebuild and fails only once the
    // UID is gone.
    HostView& v = current(s);
    const HostDisk* d = diskByUid(v, f->second.uid.c_str());
    if (!d) {
        errno = EIO;  // the disk left the host
        return -1;
    }
    const uint64_t end = d->sectors * 512;
    const uint64_t from = f->second.position;
    // Also guards the subtraction below, which would wrap around for a position past the end.
    if (from >= end || size == 0)
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>({size, end - from, kMaxRead}));
    auto* out = static_cast<uint8_t*>(buffer);
    uint8_t sector[512];
    // Copies sector by sector, with partial ones at the ends. Reading 600 bytes from position 500
    // takes 12 from sector 0, 512 from sector 1 and 76 from sector 2.
    for (size_t done = 0; done < n;) {
        const uint64_t at = from + done;
        // Sectors are produced on demand from the layout, size and UID, so no disk image is kept.
        simcommon::diskLayoutSector(d->layout, d->sectors, d->uid, at / 512, sector);
        const size_t off = static_cast<size_t>(at % 512);
        const size_t take = std::min(n - done, 512 - off);
        std::memcpy(out + done, sector + off, take);
        done += take;
    }
    f->second.position += n;
    return static_cast<ssize_t>(n);
}

// Forgets the position; a descriptor that is not a disk's has no entry and nothing happens.
void hostStorageClosed(int fd) {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    diskFds().erase(fd);
}

// Test control (HvkSimTest.h).
std::vector<uint8_t> hostDiskImage(const std::string& uid, uint64_t firstSector, uint64_t sectors,
                                   uint64_t* diskSectors) {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    Session& s = session();
    HostView& v = current(s);
    const HostDisk* d = diskByUid(v, uid.c_str());
    std::vector<uint8_t> out;
    // Reported even if no sectors are asked for, and 0 for an unknown UID.
    if (diskSectors)
        *diskSectors = d ? d->sectors : 0;
    // Stops at the end of the disk, so the image can be shorter than asked for, and is empty for
    // an unknown UID.
    for (uint64_t i = 0; d && i < sectors && firstSector + i < d->sectors; ++i) {
        uint8_t sector[512];
        simcommon::diskLayoutSector(d->layout, d->sectors, d->uid, firstSector + i, sector);
        out.insert(out.end(), sector, sector + 512);
    }
    return out;
}

}  // namespace hvksim

namespace hvk {

using hvksim::finishLine;
using hvksim::Json;
using hvksim::Session;
using hvksim::startLine;
using hvksim::TranscriptLine;

namespace {

// Opens the call's transcript line and finds the fault that answers it.
struct StorageCall {
    // Declared first so that the lock is taken before the session and the transcript are touched,
    // and released after the other members are gone.
    std::lock_guard<std::recursive_mutex> held{hvksim::sessionMutex()};
    Session& s = hvksim::session();
    TranscriptLine line;
    std::optional<hvksim::FaultEffect> fault;

    // A null key leaves the name out of the line; a null name is recorded as empty text.
    StorageCall(const char* call, const char* nameKey, const char* name) : line(startLine("storage")) {
        line["call"] = call;
        if (nameKey)
            line[nameKey] = name ? name : "";
        fault = hvksim::storageFault(s, call);
    }
    // True just for faults that carry an error. Hostile, short or miscounted answers let the call
    // go on and are applied where the result is written.
    bool fails() const { return fault && fault->err; }
    // Each return of the calls below goes through here, otherwise the transcript line would stay
    // unfinished. A negative count means there is none to record.
    HvkStatus end(HvkStatus status, int64_t count = -1) {
        if (count >= 0)
            line["count"] = count;
        finishLine(s, line, status, 0, fault);
        return status;
    }
};

}  // namespace

// Brings the host up to date with one adapter: hidden new volumes appear and its stale ones
// disappear. The view is rebuilt by the next call that needs it.
HvkStatus HvkuserCompat_RescanHvkernelHba(const char* adapterName) {
    StorageCall c("rescan", "name", adapterName);
    if (c.fails())
        return c.end(hvksim::kStorageFailed);
    hvksim::HostView& v = hvksim::current(c.s);
    auto it = adapterName ? v.adapterByName.find(adapterName) : v.adapterByName.end();
    if (it == v.adapterByName.end() || !v.adapters[it->second].present)
        return c.end(hvksim::kStorageNotFound);
    // Both are needed: stale entries name the adapter by minor, while adapterAt takes its index.
    const int minor = v.adapters[it->second].minor;
    Json* a = hvksim::adapterAt(c.s, static_cast<int>(it->second));
    bool changed = false;
    if (a && a->contains("volumes") && (*a)["volumes"].is_array()) {
        for (Json& vol : (*a)["volumes"]) {
            // Erasing the flag is enough, as build takes a volume without it as presented.
            if (vol.is_object() && vol.contains("hostPresented")) {
                vol.erase("hostPresented");
                changed = true;
            }
        }
    }
    Json* stale = c.s.hvk.is_object() && c.s.hvk.contains("host")
                      ? simcommon::findMember(c.s.hvk["host"], "stale")
                      : nullptr;
    if (stale && stale->is_array()) {
        // Entries of other adapters are kept, since their hosts' lists change only with their own
        // rescan.
        Json kept = Json::array();
        for (const Json& e : *stale) {
            if (static_cast<int>(hvksim::num(e, "minor")) != minor)
                kept.push_back(e);
        }
        changed = changed || kept.size() != stale->size();
        *stale = std::move(kept);
    }
    // A rescan that finds nothing new neither marks the session for saving nor forces a rebuild.
    if (changed) {
        c.s.unsaved = true;
        ++hvksim::gChanges;
    }
    return c.end(0);
}

HvkStatus HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(uint32_t bus, uint32_t slot,
                                                                   uint32_t function, char* name,
                                                                   size_t nameSize) {
    StorageCall c("mapBusSlotFunc", nullptr, nullptr);
    // Recorded before the arguments are judged, so a failing call shows them too.
    c.line["bus"] = bus;
    c.line["slot"] = slot;
    c.line["pciFunction"] = function;  // "function" is the MPI function of mpi lines
    // Emptied first, so a failing call leaves an empty string and not old text.
    if (name && nameSize)
        name[0] = '\0';
    if (c.fails() || !name || nameSize == 0)
        return c.end(hvksim::kStorageFailed);
    hvksim::HostView& v = hvksim::current(c.s);
    for (int i = 0; i < hvksim::adapterCount(c.s); ++i) {
        const Json& pci = simcommon::member(*hvksim::adapterAt(c.s, i), "pci");
        if (hvksim::num(pci, "bus") != bus || hvksim::num(pci, "device") != slot ||
            hvksim::num(pci, "function") != function)
            continue;
        // The slot matches but the adapter is absent, so the search ends as not found.
        if (!v.adapters[static_cast<size_t>(i)].present)
            break;
        // A name too long for the buffer is cut, and the transcript shows it as the caller got it.
        std::snprintf(name, nameSize, "%s", v.adapters[static_cast<size_t>(i)].name.c_str());
        c.line["name"] = name;
        return c.end(0);
    }
    return c.end(hvksim::kStorageNotFound);
}

HvkStatus HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier(const char* adapterName,
                                                                         char** uids,
                                                                         uint32_t maxUids,
                                                                         uint32_t* count) {
    StorageCall c("activeDeviceUIDs", "name", adapterName);
    if (count)
        *count = 0;
    // A null array is accepted with maxUids 0; the call then succeeds with a count of 0.
    if (c.fails() || !count || (!uids && maxUids))
        return c.end(hvksim::kStorageFailed);
    hvksim::HostView& v = hvksim::current(c.s);
    auto it = adapterName ? v.adapterByName.find(adapterName) : v.adapterByName.end();
    if (it == v.adapterByName.end() || !v.adapters[it->second].present)
        return c.end(hvksim::kStorageNotFound);
    const std::vector<size_t>& disks = v.adapters[it->second].disks;
    const bool hostile = c.fault && c.fault->hostile;
    uint32_t written = 0;
    // Stops at the caller's limit, and the count is what was written, not what exists: 5 disks
    // with room for 3 report 3.
    for (size_t k = 0; k < disks.size() && written < maxUids; ++k) {
        const std::string& uid = v.disks[disks[k]].uid;
        // Each string is a separate allocation that belongs to the caller on success.
        uids[written] = hvksim::dupText(hostile ? hvksim::hostileText(uid) : uid);
        if (!uids[written]) {
            // On failure the strings made so far are freed and their slots cleared, so the caller
            // has nothing to release.
            for (uint32_t j = 0; j < written; ++j) {
                std::free(uids[j]);
                uids[j] = nullptr;
            }
            return c.end(hvksim::kStorageFailed);
        }
        ++written;
    }
    *count = hostile ? maxUids + 7 : written;
    // Replaces the count set above, a hostile one included, so the reported number can differ from
    // the strings written.
    if (c.fault && c.fault->listCount)
        *count = static_cast<uint32_t>(c.fault->listCount->of(written, maxUids, 0xFFFFFFFF));
    return c.end(0, *count);
}

HvkStatus HvkuserStorage_GetVPD83ForHvkernelDeviceUID(const char* uid, uint8_t* buffer, size_t size) {
    StorageCall c("vpd83", "uid", uid);
    if (c.fails() || !buffer)
        return c.end(hvksim::kStorageFailed);
    hvksim::HostView& v = hvksim::current(c.s);
    const hvksim::HostDisk* d = hvksim::diskByUid(v, uid);
    if (!d)
        return c.end(hvksim::kStorageNotFound);
    // Fills the caller's whole buffer with a page whose header claims 0xFF bytes to follow,
    // whatever its real size.
    if (c.fault && c.fault->hostile) {
        std::memset(buffer, 0xA5, size);
        if (size > 3) {
            buffer[0] = 0x00;
            buffer[1] = 0x83;
            buffer[2] = 0x00;
            buffer[3] = 0xFF;
        }
        return c.end(0, static_cast<int64_t>(size));
    }
    // Cut to the buffer without an error; the page's own length field still tells how long it is
    // in full.
    size_t n = std::min(size, d->vpd.size());
    if (c.fault && c.fault->shortData)
        n = std::min<size_t>(n, *c.fault->shortData);
    std::memcpy(buffer, d->vpd.data(), n);
    return c.end(0, static_cast<int64_t>(n));
}

// Gives one entry per path, each with the next channel: bus 0 with 3 paths yields C0, C1 and C2,
// all with the same target and LUN 0.
HvkStatus HvkuserStorage_GetAllChannelsTargetsLunsForHvkernelDeviceUID(
    const char* uid, char** paths, uint32_t* channels, uint32_t* targets, uint32_t* luns,
    uint32_t maxPaths, uint32_t* count) {
    StorageCall c("channelsTargetsLuns", "uid", uid);
    if (count)
        *count = 0;
    // The four arrays may be null only if maxPaths is 0.
    if (c.fails() || !count || (maxPaths && (!paths || !channels || !targets || !luns)))
        return c.end(hvksim::kStorageFailed);
    hvksim::HostView& v = hvksim::current(c.s);
    const hvksim::HostDisk* d = hvksim::diskByUid(v, uid);
    if (!d)
        return c.end(hvksim::kStorageNotFound);
    const bool hostile = c.fault && c.fault->hostile;
    const std::string& adapter = v.adapters[static_cast<size_t>(d->adapter)].name;
    uint32_t written = 0;
    for (uint32_t p = 0; p < d->paths && written < maxPaths; ++p) {
        const uint32_t channel = d->bus + p;
        std::string t = adapter + ":C" + std::to_string(channel) + ":T" + std::to_string(d->target) + ":L0";
        paths[written] = hvksim::dupText(hostile ? hvksim::hostileText(t) : t);
        if (!paths[written]) {
            // Only the strings are owned memory, so the numbers already written stay as they are.
            for (uint32_t j = 0; j < written; ++j) {
                std::free(paths[j]);
                paths[j] = nullptr;
            }
            return c.end(hvksim::kStorageFailed);
        }
        channels[written] = channel;
        targets[written] = d->target;
        luns[written] = 0;
        ++written;
    }
    *count = hostile ? maxPaths + 1 : written;
    // Has the last word on the count, as in the UID list, and is limited by maxPaths only as far
    // as the fault chooses.
    if (c.fault && c.fault->listCount)
        *count = static_cast<uint32_t>(c.fault->listCount->of(written, maxPaths, 0xFFFFFFFF));
    return c.end(0, *count);
}

}  // namespace hvk
