// The `hvk` member of the host: its check, the adapters' page images and
// the records the driver builds from an adapter.
#include <algorithm>
#include <cstring>
#include <set>

#include "libmods/DataPro/KxMpiPages.h"
#include "sim/hvk/HvkDiag.h"
#include "sim/hvk/HvkEvents.h"
#include "sim/hvk/HvkHostStorage.h"
#include "sim/hvk/HvkIr.h"
#include "sim/hvk/HvkPsoc.h"
#include "sim/hvk/HvkSim.h"
#include "sim/hvk/HvkToolbox.h"

namespace hvksim {

using simcommon::checkArray;
using simcommon::checkBool;
using simcommon::checkKnownKeys;
using simcommon::checkObject;
using simcommon::checkText;
using simcommon::checkUnsigned;

namespace {

constexpr size_t kMaxAdapters = 1100;  // more than the 1024 minors, for hostile hosts

U8 attributeOf(const Json& page, const std::string& where) {
    const std::string a = text(page, "attribute", "readOnly");
    if (a == "readOnly")
        return KX_MPI2_CONFIG_PAGEATTR_READ_ONLY;
    if (a == "changeable")
        return KX_MPI2_CONFIG_PAGEATTR_CHANGEABLE;
    if (a == "persistent")
        return KX_MPI2_CONFIG_PAGEATTR_PERSISTENT;
    throw ScenarioError(where + ".attribute: readOnly, changeable or persistent");
}

// Checks one image of a page and writes its header as the firmware keeps it.
void normaliseImage(Json& holder, const char* which, const PageId& id, U8 version, U8 attribute,
                    const std::string& where) {
    if (!holder.contains(which))
        return;
    std::vector<uint8_t> bytes;
    if (!imageBytes(holder[which], bytes))
        throw ScenarioError(where + "." + which + ": hex digits");
    const bool ext = id.extended();
    const size_t head = ext ? 8 : 4;
    const size_t most = ext ? 0xFFFF * 4 : 0xFF * 4;
    if (bytes.size() < head || bytes.size() % 4 != 0 || bytes.size() > most)
        throw ScenarioError(where + "." + which + ": a page of whole words, header included, at most " +
                            std::to_string(most) + " bytes");
    writePageHeader(bytes.data(), id, version, attribute, static_cast<uint32_t>(bytes.size() / 4));
    // An image already in the form written here is kept as it is: replacing
    // it with an equal new string at every start only churns the heap.
    std::string text = simcommon::hex(bytes.data(), bytes.size());
    Json& image = holder[which];
    if (!image.is_string() || image.get_ref<const std::string&>() != text)
        image = std::move(text);
}

void normalisePage(Json& page, const PageId& id, const std::string& where) {
    if (!page.is_object())
        throw ScenarioError(where + ": a page is an object");
    checkKnownKeys(page, {"attribute", "version", "current", "nvram", "default", "instances"},
                   where);
    checkUnsigned(page, "version", 0xFF, where);
    const U8 attribute = attributeOf(page, where);
    auto versionOf = [&](const Json& holder) -> U8 {
        if (page.contains("version"))
            return static_cast<U8>(num(page, "version"));
        std::vector<uint8_t> bytes;
        return imageBytes(member(holder, "current"), bytes) && !bytes.empty() ? bytes[0] : 0;
    };
    auto images = [&](Json& holder, const std::string& at) {
        if (!holder.contains("current"))
            throw ScenarioError(at + ".current: every page has its current values");
        const U8 version = versionOf(holder);
        for (const char* which : {"current", "nvram", "default"})
            normaliseImage(holder, which, id, version, attribute, at);
    };
    if (page.contains("instances")) {
        checkObject(page, "instances", where);
        if (page.contains("current"))
            throw ScenarioError(where + ": a page with instances keeps its images in them");
        // Moved into room made for them all, as the pages are (checkAdapter).
        Json canon = Json::object();
        canon.get_ptr<Json::object_t*>()->reserve(page["instances"].size());
        for (auto it = page["instances"].begin(); it != page["instances"].end(); ++it) {
            if (!it.key().empty() && it.key()[0] == '_')
                continue;
            uint64_t key = 0;
            if (!parseUnsigned(Json(it.key()), key) || key > 0xFFFFFFFFULL)
                throw ScenarioError(where + ".instances." + it.key() + ": a handle, phy or address");
            Json inst = std::move(it.value());
            const std::string at = where + ".instances." + it.key();
            if (!inst.is_object())
                throw ScenarioError(at + ": an instance is an object");
            checkKnownKeys(inst, {"current", "nvram", "default"}, at);
            images(inst, at);
            canon[hex32(static_cast<uint32_t>(key))] = std::move(inst);
        }
        page["instances"] = std::move(canon);
    } else {
        images(page, where);
    }
}

void checkPlatform(const Json& p) {
    const std::string at = "hvk.platform";
    checkKnownKeys(p, {"brisan", "nativeChannel", "controlNode", "console", "uname", "programs",
                       "clock"},
                   at);
    for (const char* k : {"brisan", "nativeChannel", "controlNode", "console"})
        checkBool(p, k, at);
    checkObject(p, "uname", at);
    if (p.contains("uname")) {
        checkKnownKeys(p["uname"], {"sysname", "release", "version", "machine"}, at + ".uname");
        for (const char* k : {"sysname", "release", "version", "machine"})
            checkText(p["uname"], k, 64, at + ".uname");
    }
    checkObject(p, "programs", at);
    if (p.contains("programs")) {
        for (auto it = p["programs"].begin(); it != p["programs"].end(); ++it) {
            const std::string w = at + ".programs." + it.key();
            if (it.key().empty() || it.key()[0] != '/')
                throw ScenarioError(w + ": programs are named by absolute path");
            if (!it.value().is_object())
                throw ScenarioError(w + ": a program is an object");
            checkKnownKeys(it.value(), {"output", "outputHex", "exitStatus", "mode", "uid"}, w);
            checkText(it.value(), "output", 1 << 20, w);
            checkUnsigned(it.value(), "exitStatus", 255, w);
            checkUnsigned(it.value(), "mode", 07777, w);
            checkUnsigned(it.value(), "uid", 0xFFFFFFFF, w);
            std::vector<uint8_t> bytes;
            if (it.value().contains("outputHex") && !imageBytes(it.value()["outputHex"], bytes))
                throw ScenarioError(w + ".outputHex: hex digits");
        }
    }
    checkObject(p, "clock", at);
    if (p.contains("clock")) {
        checkKnownKeys(p["clock"], {"mode", "start"}, at + ".clock");
        const std::string mode = text(p["clock"], "mode", "virtual");
        if (mode != "virtual" && mode != "real")
            throw ScenarioError(at + ".clock.mode: virtual or real");
        checkUnsigned(p["clock"], "start", 0xFFFFFFFFFFULL, at + ".clock");
    }
}

void checkAdapter(Json& a, const std::string& at) {
    if (!a.is_object())
        throw ScenarioError(at + ": an adapter is an object");
    checkKnownKeys(a,
                   {"minor", "family", "type", "iocNumber", "portNumber", "name", "vendor", "pci",
                    "configSpace", "driverVersion", "biosVersion", "scsiId", "ready", "iocFacts",
                    "portFacts", "pages", "phys", "devices", "images", "records", "targets",
                    "slotStatus", "phyLoopback", "disabledPhys", "spdm", "events", "diag",
                    // the integrated-RAID configuration (HvkIr.cpp)
                    "volumes", "hotSpares", "piDrives", "fwUpdateMode", "configNum", "importNewHandle",
                    // the driver's /proc entry (HvkSystem.cpp)
                    "scsiHost", "procEntry"},
                   at);
    if (a.contains("scsiHost") && !a["scsiHost"].is_string())
        checkUnsigned(a, "scsiHost", 0xFFFF, at);
    if (a.contains("scsiHost") && a["scsiHost"].is_string() &&
        (a["scsiHost"].get<std::string>().empty() || a["scsiHost"].get<std::string>().size() > 63 ||
         a["scsiHost"].get<std::string>().find('/') != std::string::npos))
        throw ScenarioError(at + ".scsiHost: a number, or a name of 1-63 characters without '/'");
    checkText(a, "procEntry", 1024, at);
    checkPhyLoopback(a, at);
    checkSpdm(a, at);  // HvkToolbox.cpp
    checkDiag(a, at);  // HvkDiag.cpp
    checkObject(a, "disabledPhys", at);
    if (!a.contains("minor"))
        throw ScenarioError(at + ".minor: every adapter has its minor number");
    checkUnsigned(a, "minor", 1023, at);
    const std::string family = text(a, "family", "it");
    if (family != "it" && family != "ir")
        throw ScenarioError(at + ".family: it or ir");
    for (const char* k : {"type", "iocNumber", "portNumber", "biosVersion"})
        checkUnsigned(a, k, 0xFFFFFFFF, at);
    checkUnsigned(a, "scsiId", 0xFF, at);
    checkText(a, "driverVersion", 32, at);
    checkText(a, "name", 31, at);
    checkText(a, "vendor", 31, at);
    checkBool(a, "ready", at);
    checkObject(a, "pci", at);
    if (a.contains("pci")) {
        const std::string w = at + ".pci";
        checkKnownKeys(a["pci"],
                       {"vendorId", "deviceId", "revision", "subsystemVendorId", "subsystemId",
                        "classCode", "bus", "device", "function", "segment", "maxLinkSpeed",
                        "linkSpeed", "maxLinkWidth", "linkWidth"},
                       w);
        for (const char* k : {"vendorId", "deviceId", "subsystemVendorId", "subsystemId"})
            checkUnsigned(a["pci"], k, 0xFFFF, w);
        checkUnsigned(a["pci"], "revision", 0xFF, w);
        checkUnsigned(a["pci"], "classCode", 0xFFFFFF, w);
        checkUnsigned(a["pci"], "bus", 0xFFFFFF, w);
        checkUnsigned(a["pci"], "device", 31, w);
        checkUnsigned(a["pci"], "function", 7, w);
        checkUnsigned(a["pci"], "segment", 0xFFFFFFFF, w);
        for (const char* k : {"maxLinkSpeed", "linkSpeed"})
            checkUnsigned(a["pci"], k, 15, w);
        for (const char* k : {"maxLinkWidth", "linkWidth"})
            checkUnsigned(a["pci"], k, 32, w);
    }
    if (a.contains("configSpace")) {
        std::vector<uint8_t> bytes;
        if (!imageBytes(a["configSpace"], bytes) || bytes.size() != 256)
            throw ScenarioError(at + ".configSpace: 256 bytes in hex");
    }
    checkObject(a, "iocFacts", at);
    if (a.contains("iocFacts")) {
        for (auto it = a["iocFacts"].begin(); it != a["iocFacts"].end(); ++it) {
            if (!it.key().empty() && it.key()[0] == '_')
                continue;
            uint64_t n = 0;
            if (!parseUnsigned(it.value(), n) || n > 0xFFFFFFFFULL)
                throw ScenarioError(at + ".iocFacts." + it.key() + ": a number");
        }
        checkKnownKeys(a["iocFacts"],
                       {"msgVersion", "headerVersion", "iocNumber", "iocExceptions",
                        "maxChainDepth", "whoInit", "numberOfPorts", "maxMSIxVectors",
                        "requestCredit", "productId", "iocCapabilities", "fwVersion",
                        "iocRequestFrameSize", "iocMaxChainSegmentSize", "maxInitiators",
                        "maxTargets", "maxSasExpanders", "maxEnclosures", "protocolFlags",
                        "highPriorityCredit", "maxReplyDescriptorPostQueueDepth",
                        "replyFrameSize", "maxVolumes", "maxDevHandle", "maxPersistentEntries",
                        "minDevHandle", "currentHostPageSize"},
                       at + ".iocFacts");
    }
    checkObject(a, "portFacts", at);
    if (a.contains("portFacts")) {
        checkKnownKeys(a["portFacts"], {"portType", "maxPostedCmdBuffers"}, at + ".portFacts");
        checkUnsigned(a["portFacts"], "portType", 0xFF, at + ".portFacts");
        checkUnsigned(a["portFacts"], "maxPostedCmdBuffers", 0xFFFF, at + ".portFacts");
    }
    // The event ring, firmware log and timeline (HvkEvents.cpp); the log
    // page is built from the log before the pages are judged.
    checkEvents(a, at);
    checkObject(a, "pages", at);
    if (a.contains("pages")) {
        // The pages are moved, not copied, into an object with room for them
        // all: growing it copies every page it already holds (its keys are
        // const), and the pages' instances are most of a large host.
        Json canon = Json::object();
        canon.get_ptr<Json::object_t*>()->reserve(a["pages"].size());
        for (auto it = a["pages"].begin(); it != a["pages"].end(); ++it) {
            if (!it.key().empty() && it.key()[0] == '_')
                continue;
            const std::string key = canonicalPageKey(it.key());
            const std::string w = at + ".pages." + it.key();
            if (key.empty())
                throw ScenarioError(w + ": not a page key (\"1/0\", \"15/0x12/0\")");
            if (canon.contains(key))
                throw ScenarioError(w + ": the page is named twice");
            Json page = std::move(it.value());
            normalisePage(page, PageId::fromKey(key), w);
            canon[key] = std::move(page);
        }
        a["pages"] = std::move(canon);
    }
    checkObject(a, "records", at);
    if (a.contains("records")) {
        static const std::pair<const char*, size_t> kRecords[] = {
            {"iocInfo", 92}, {"iocFacts", 68}, {"portFacts", 28}};
        for (const auto& r : kRecords) {
            std::vector<uint8_t> bytes;
            if (a["records"].contains(r.first) &&
                (!imageBytes(a["records"][r.first], bytes) || bytes.size() > r.second))
                throw ScenarioError(at + ".records." + r.first + ": at most " +
                                    std::to_string(r.second) + " bytes in hex");
        }
        checkKnownKeys(a["records"], {"iocInfo", "iocFacts", "portFacts"}, at + ".records");
    }
    // Members of later requests: kept as they stand.
    checkArray(a, "phys", 64, at);
    checkArray(a, "devices", 1024, at);
    checkObject(a, "images", at);
    checkPsoc(a, at);  // HvkPsoc.cpp
    checkObject(a, "slotStatus", at);
    checkTargets(a, at);
    checkIrConfig(a, at);  // HvkIr.cpp, over the targets just checked
}

// The SAS device pages other than the adapter's own device on each of its
// phys (handles 1 to the SAS IO unit's phy count), which the driver does
// not count as attached.
U32 attachedSasDevices(const Json& adapter) {
    const Json& pages = member(adapter, "pages");
    const Json& sasDevices = member(member(pages, "15/0x12/0"), "instances");
    if (!sasDevices.is_object())
        return 0;
    std::vector<uint8_t> ioUnit;
    unsigned ownPhys = 0;
    if (imageBytes(member(member(pages, "15/0x10/0"), "current"), ioUnit) && ioUnit.size() > 12)
        ownPhys = ioUnit[12];
    U32 n = 0;
    for (auto it = sasDevices.begin(); it != sasDevices.end(); ++it) {
        uint64_t handle = 0;
        if (!parseUnsigned(it.key(), handle) || handle == 0 || handle > ownPhys)
            ++n;
    }
    return n;
}

}  // namespace

PageId PageId::fromKey(const std::string& key) {
    PageId id;
    unsigned a = 0, b = 0, c = 0;
    if (std::sscanf(key.c_str(), "15/0x%x/%u", &b, &c) == 2) {
        id.type = 15;
        id.extType = static_cast<U8>(b);
        id.number = static_cast<U8>(c);
    } else if (std::sscanf(key.c_str(), "%u/%u", &a, &c) == 2) {
        id.type = static_cast<U8>(a);
        id.number = static_cast<U8>(c);
    }
    return id;
}

std::string PageId::key() const {
    return pageKey(type, extType, number);
}

void writePageHeader(uint8_t* page, const PageId& id, U8 version, U8 attribute, uint32_t words) {
    page[0] = version;
    page[2] = id.number;
    if (id.extended()) {
        page[1] = 0;
        page[3] = static_cast<U8>(KX_MPI2_CONFIG_PAGETYPE_EXTENDED | attribute);
        page[4] = static_cast<U8>(words & 0xFF);
        page[5] = static_cast<U8>(words >> 8);
        page[6] = id.extType;
        page[7] = 0;
    } else {
        page[1] = static_cast<U8>(words);
        page[3] = static_cast<U8>(id.type | attribute);
    }
}

void validateHvk(Json& hvk) {
    if (!hvk.is_object())
        throw ScenarioError("hvk: an object");
    checkKnownKeys(hvk, {"description", "platform", "driver", "adapters", "faults", "host"}, "hvk");
    checkText(hvk, "description", 4096, "hvk");
    checkObject(hvk, "platform", "hvk");
    if (hvk.contains("platform"))
        checkPlatform(hvk["platform"]);
    checkObject(hvk, "driver", "hvk");
    if (hvk.contains("driver")) {
        checkKnownKeys(hvk["driver"], {"support64Bit", "diagFlags"}, "hvk.driver");
        checkBool(hvk["driver"], "support64Bit", "hvk.driver");
        checkUnsigned(hvk["driver"], "diagFlags", 0xFF, "hvk.driver");
    }
    checkArray(hvk, "adapters", kMaxAdapters, "hvk");
    std::set<uint64_t> minors;
    if (hvk.contains("adapters")) {
        for (size_t i = 0; i < hvk["adapters"].size(); ++i) {
            const std::string at = "hvk.adapters[" + std::to_string(i) + "]";
            Json& a = hvk["adapters"][i];
            checkAdapter(a, at);
            if (!minors.insert(num(a, "minor")).second)
                throw ScenarioError(at + ".minor: two adapters at one minor");
        }
    }
    if (hvk.contains("faults"))
        FaultRules::validate(hvk["faults"], "hvk.faults");
    checkHostStorage(hvk);
}

namespace {

// What a reset does to the adapter's own device on each phy (the SAS device
// pages of handles 1 to SAS IO unit page 0's phy count): it takes the phy's
// SAS address and device name from manufacturing page 5 as it is current,
// as firmware that starts again reads its WWIDs from that page.
bool ownDevicesFromManufacturing5(Json& adapter) {
    Json* pages = simcommon::findMember(adapter, "pages");
    Json* mfg5 = pages ? simcommon::findMember(*pages, "9/5") : nullptr;
    Json* devices = pages ? simcommon::findMember(*pages, "15/0x12/0") : nullptr;
    Json* ioUnit = pages ? simcommon::findMember(*pages, "15/0x10/0") : nullptr;
    std::vector<uint8_t> wwids, unit;
    if (!mfg5 || !devices || !ioUnit || !imageBytes(member(*mfg5, "current"), wwids) ||
        wwids.size() < 16 || !imageBytes(member(*ioUnit, "current"), unit) || unit.size() <= 12)
        return false;
    Json* instances = simcommon::findMember(*devices, "instances");
    if (!instances || !instances->is_object())
        return false;
    constexpr size_t kFirstPhy = 16, kPhyBytes = 16;     // manufacturing page 5
    constexpr size_t kSasAddressAt = 12, kNameAt = 36;  // SAS device page 0
    const unsigned phys = std::min<unsigned>(wwids[4], unit[12]);
    bool changed = false;
    for (unsigned phy = 0; phy < phys && kFirstPhy + kPhyBytes * (phy + 1) <= wwids.size(); ++phy) {
        Json* own = simcommon::findMember(*instances, hex32(phy + 1));
        std::vector<uint8_t> page;
        if (!own || !imageBytes(member(*own, "current"), page) || page.size() < kNameAt + 8)
            continue;
        const uint8_t* entry = wwids.data() + kFirstPhy + kPhyBytes * phy;
        if (std::equal(entry, entry + 8, page.begin() + kSasAddressAt) &&
            std::equal(entry + 8, entry + 16, page.begin() + kNameAt))
            continue;
        std::copy(entry, entry + 8, page.begin() + kSasAddressAt);
        std::copy(entry + 8, entry + 16, page.begin() + kNameAt);
        (*own)["current"] = simcommon::hex(page.data(), page.size());
        changed = true;
    }
    return changed;
}

}  // namespace

bool resetAdapter(Json& adapter) {
    bool changed = false;
    auto reset = [&](Json& holder) {
        if (holder.contains("nvram") && holder["nvram"] != holder["current"]) {
            holder["current"] = holder["nvram"];
            changed = true;
        }
    };
    if (!adapter.contains("pages"))
        return false;
    for (auto& page : adapter["pages"]) {
        if (text(page, "attribute", "readOnly") == "readOnly")
            continue;
        if (page.contains("instances")) {
            for (auto& inst : page["instances"])
                reset(inst);
        } else {
            reset(page);
        }
    }
    // Phys disabled or enabled in NVRAM's SAS IO unit page 1 (HvkPhys.cpp).
    changed |= phyStateFromIoUnit1(adapter);
    changed |= ownDevicesFromManufacturing5(adapter);
    return changed;
}

void configSpace(const Json& adapter, bool hostile, uint8_t (&out)[256]) {
    std::memset(out, 0, sizeof out);
    std::vector<uint8_t> given;
    if (imageBytes(member(adapter, "configSpace"), given) && given.size() == 256) {
        std::memcpy(out, given.data(), 256);
    } else {
        const Json& pci = member(adapter, "pci");
        auto put16 = [&](size_t at, uint64_t v) {
            out[at] = static_cast<uint8_t>(v);
            out[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        auto put32 = [&](size_t at, uint64_t v) {
            put16(at, v);
            put16(at + 2, v >> 16);
        };
        put16(0x00, num(pci, "vendorId", 0x1F3C));
        put16(0x02, num(pci, "deviceId", 0x00E6));
        put16(0x04, 0x0406);  // memory space, bus master, no legacy interrupts
        put16(0x06, 0x0010);  // a capability list follows
        out[0x08] = static_cast<uint8_t>(num(pci, "revision", 1));
        put32(0x08, (num(pci, "classCode", 0x010700) << 8) | out[0x08]);
        out[0x0E] = 0x00;
        put32(0x10, 0x00000001);  // I/O BAR
        put32(0x14, 0xFD600004);  // 64-bit memory BAR
        put16(0x2C, num(pci, "subsystemVendorId", 0x1F3C));
        put16(0x2E, num(pci, "subsystemId", 0x4000));
        out[0x34] = 0x50;
        // Power management, then PCI Express, MSI and MSI-X.
        out[0x50] = 0x01, out[0x51] = 0x68, put16(0x52, 0x0603);
        out[0x68] = 0x10, out[0x69] = 0xA8, put16(0x6A, 0x0002);
        const uint64_t maxSpeed = num(pci, "maxLinkSpeed", 4), speed = num(pci, "linkSpeed", 4);
        const uint64_t maxWidth = num(pci, "maxLinkWidth", 8), width = num(pci, "linkWidth", 8);
        put32(0x68 + 0x0C, maxSpeed | maxWidth << 4);
        put16(0x68 + 0x12, speed | width << 4);
        out[0xA8] = 0x05, out[0xA9] = 0xC0;
        out[0xC0] = 0x11, out[0xC1] = 0x00, put16(0xC2, 0x007F);
    }
    if (hostile) {
        // The last capability points back at the first: a walk that follows
        // the pointers never ends.
        uint8_t at = out[0x34];
        for (int steps = 0; steps < 48 && at >= 0x40 && out[at + 1] != 0; ++steps)
            at = out[at + 1];
        if (at >= 0x40)
            out[at + 1] = out[0x34] >= 0x40 ? out[0x34] : at;
    }
}

void fillIocInfo(const Session& s, const Json& adapter, uint32_t handleWord, uint8_t* record92) {
    (void)s;
    KX_DRV_IOC_INFO info;
    std::memset(&info, 0, sizeof info);
    const Json& pci = member(adapter, "pci");
    const Json& facts = member(adapter, "iocFacts");
    info.header.iocNumber = handleWord;
    info.info.adapterType = static_cast<U32>(num(adapter, "type", KX_DRV_ADAPTER_TYPE_SAS3));
    info.info.portNumber = static_cast<U32>(num(adapter, "portNumber"));
    info.info.pciDeviceId = static_cast<U32>(num(pci, "deviceId", 0x00E6));
    info.info.hwRevision = static_cast<U32>(num(pci, "revision", 1));
    info.info.subsystemId = static_cast<U32>(num(pci, "subsystemId", 0x4000));
    info.info.subsystemVendorId = static_cast<U32>(num(pci, "subsystemVendorId", 0x1F3C));
    // The devices the adapter reports: its SAS device pages, unless the host lists them.
    const Json& devices = member(adapter, "devices");
    info.info.numDevicesAttached =
        devices.is_array() ? static_cast<U32>(devices.size()) : attachedSasDevices(adapter);
    info.info.mpiVersion = static_cast<U32>(num(facts, "fwVersion"));
    info.info.biosVersion = static_cast<U32>(num(adapter, "biosVersion"));
    simcommon::putText(info.info.driverVersion, sizeof info.info.driverVersion,
                       text(adapter, "driverVersion", "40.00.00.00-1OEM"));
    info.info.scsiId = static_cast<U8>(num(adapter, "scsiId"));
    info.info.pciDevFunc =
        static_cast<U8>((num(pci, "device") & 0x1F) | (num(pci, "function") & 0x7) << 5);
    const uint64_t bus = num(pci, "bus");
    info.info.pciBus[0] = static_cast<U8>(bus);
    info.info.pciBus[1] = static_cast<U8>(bus >> 8);
    info.info.pciBus[2] = static_cast<U8>(bus >> 16);
    info.info.segment = static_cast<U32>(num(pci, "segment"));
    std::memcpy(record92, &info, sizeof info);
    rawRecord(adapter, "iocInfo", record92, sizeof info);
}

bool rawRecord(const Json& adapter, const char* name, uint8_t* out, size_t size) {
    std::vector<uint8_t> bytes;
    if (!imageBytes(member(member(adapter, "records"), name), bytes))
        return false;
    std::memset(out, 0, size);
    std::memcpy(out, bytes.data(), std::min(size, bytes.size()));
    return true;
}

}  // namespace hvksim
