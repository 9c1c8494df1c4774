/*
 * Checks the JSON description of a host and its controllers, holds it, and answers lookups from
 * it. Static objects register member checks, default patches and capability bits during static
 * initialisation; validateHost and defaultHostDocument read those registers later. Host::load
 * checks the document and starts with the configurations that check derived; a failed check throws
 * and leaves an empty document. The const lookups keep what they work out in views_, keyed by the
 * address of a controller inside doc_. Those views must therefore be dropped before doc_ is
 * replaced, and they are bypassed while views_.writing is set.
 */
#include "sim/corbelix/SimHost.h"

#include <map>
#include <set>
#include <utility>

#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimDrive.h"
#include "sim/corbelix/SimFaults.h"
#include "sim/corbelix/SimRaidLimits.h"
#include "sim/corbelix/SimSes.h"

namespace corbelixsim {

namespace {

// Largest accepted values for members that must fit 8, 16, 32 or 64 bits. Some ids below use kU16
// - 1, so 65534 passes and 65535 is refused.
constexpr U64 kU8 = 0xFF;
constexpr U64 kU16 = 0xFFFF;
constexpr U64 kU32 = 0xFFFFFFFF;
constexpr U64 kU64 = ~0ULL;

// The registers are function-local statics because the registering objects live in several source
// files, whose static initialisation order is not fixed. The first registration builds the map,
// whichever file it comes from; a plain global here might not be constructed yet at that point.
std::map<std::string, MemberCheck>& areaMembers() {
    static std::map<std::string, MemberCheck> members;
    return members;
}

// Pairs of controller index and JSON merge patch, in registration order. Just the pointer is
// stored, so the patch text must live as long as the program, as a string literal does.
std::vector<std::pair<U32, const char*>>& defaultPatches() {
    static std::vector<std::pair<U32, const char*>> patches;
    return patches;
}

// Bits to be ORed into one capability word of the built-in controller with this index. `word` is a
// member name under "capabilities", such as "raidLevels", and as a bare pointer it needs static
// lifetime too.
struct CapabilityBits {
    U32 index;
    const char* word;
    U64 bits;
};

std::vector<CapabilityBits>& defaultBits() {
    static std::vector<CapabilityBits> bits;
    return bits;
}

// The built-in members of a controller; the areas add theirs.
void checkControllerKeys(const Json& c, const std::string& where) {
    static const std::set<std::string> kBuiltIn = {
        "index", "productName", "serialNo", "sasAddress", "oem", "sasDisable", "pci",
        "deviceInterface", "firmware", "memorySizeMB", "cacheMemorySizeMB", "nvramSizeKB",
        "flashSizeMB", "temperature", "api", "limits", "capabilities", "expanderFwVersion",
        "enclosures", "drives", "virtualDrives", "diskGroups", "spares", "heldTargetIds",
        "firmwareImages", "eventLogs", "records", "clusterId"};
    for (auto it = c.begin(); it != c.end(); ++it) {
        const std::string& key = it.key();
        // Empty names and names that start with an underscore pass unchecked, so a scenario can
        // carry its own notes. A built-in name wins over a registered area: an area registered
        // under such a name would not have its check called from here, so new areas need a name
        // outside kBuiltIn.
        if (key.empty() || key[0] == '_' || kBuiltIn.count(key))
            continue;
        const auto area = areaMembers().find(key);
        if (area == areaMembers().end())
            throw ScenarioError(where + "." + key + ": unknown member");
        // A null value counts as absent. "highAvailability": null is accepted here, although
        // checkHighAvailability itself throws on anything that is not an object.
        if (!it.value().is_null())
            area->second(it.value(), where + "." + key);
    }
}

void checkComponents(const Json& fw, const char* key, const std::string& where) {
    checkComponentList(fw, key, 8, where);
}

void checkDrive(const Json& d, const std::string& at) {
    if (!d.is_object())
        throw ScenarioError(at + ": not an object");
    // The id is what findDrive and the duplicate check in checkEntries go by, so a drive without
    // one is refused before its other members are looked at.
    if (member(d, "deviceId").is_null())
        throw ScenarioError(at + ".deviceId: missing");
    checkUnsigned(d, "deviceId", kU16 - 1, at);
    // Read first because the length limits below depend on it; a drive that names no interface
    // counts as SAS and gets the shorter SCSI limits.
    const std::string iface = text(d, "interface", "SAS");
    checkText(d, "interface", 8, at);
    const bool scsi = iface == "SAS";
    if (!scsi && iface != "SATA" && iface != "NVMe")
        throw ScenarioError(at + ".interface: not SAS, SATA or NVMe");
    checkText(d, "vendor", 8, at);
    // SCSI inquiry fields for SAS; ATA and NVMe identify fields otherwise.
    checkText(d, "product", scsi ? 16 : 40, at);
    // The same text can be valid on one interface and not on another: "82.00A82" has 8 characters,
    // which fits a SATA drive and would be refused on a SAS drive, where 4 is the limit.
    checkText(d, "revision", scsi ? 4 : 8, at);
    checkText(d, "serial", 20, at);
    checkUnsigned(d, "blocks", kU64, at);
    checkUnsigned(d, "blockSize", kU32, at);
    // Where the drive sits and what the firmware knows of it; the state and
    // media names are read with the configuration.
    checkUnsigned(d, "enclosure", kU16 - 1, at);
    checkUnsigned(d, "slot", kU8, at);
    checkText(d, "state", 32, at);
    checkText(d, "media", 8, at);
    checkText(d, "powerState", 16, at);
    checkUnsigned(d, "sasAddress", kU64, at);
    checkUnsigned(d, "seqNum", kU16, at);
    checkUnsigned(d, "temperature", kU8, at);
    for (const char* k : {"mediaErrors", "otherErrors", "predictiveFailures"})
        checkUnsigned(d, k, kU32, at);
    // A tape (sequential-access device) answers as a SAS target only.
    const Json& tape = member(d, "tape");
    // The member may be left out or null on any drive. Once given, it must be a bool on a SAS
    // drive, so even "tape": false is refused on SATA or NVMe.
    if (!tape.is_null() && (!tape.is_boolean() || !scsi))
        throw ScenarioError(at + ".tape: not a bool, or on a drive that is not SAS");
    // At most two paths, each leaving the controller by one port.
    const Json& ports = member(d, "ports");
    if (!ports.is_null()) {
        // `good` is part of the loop condition, so the loop ends at the first bad entry and the
        // flag still tells of it afterwards. An empty list passes; [0, 63] passes; [64] and a list
        // of three ports do not.
        bool good = ports.is_array() && ports.size() <= 2;
        U64 port = 0;
        for (size_t i = 0; good && i < ports.size(); ++i)
            good = parseUnsigned(ports[i], port) && port <= 63;
        if (!good)
            throw ScenarioError(at + ".ports: not a list of at most two port numbers 0-63");
    }
    checkDrivePassThruMembers(d, at);
}

void checkExpander(const Json& e, const std::string& at) {
    if (!e.is_object())
        throw ScenarioError(at + ": not an object");
    if (member(e, "deviceId").is_null())
        throw ScenarioError(at + ".deviceId: missing");
    checkUnsigned(e, "deviceId", kU16 - 1, at);
    checkUnsigned(e, "sasAddress", kU64, at);
    checkText(e, "vendor", 8, at);
    checkText(e, "product", 16, at);
    checkText(e, "revision", 4, at);
    for (const char* k : {"index", "slotOffset", "position", "connector", "type", "subtype",
                          "powerSupplies", "fans", "temperatureSensors", "alarms", "sims",
                          "phyCount"})
        checkUnsigned(e, k, kU8, at);
    checkUnsigned(e, "slots", kU8, at);
    checkFirmwareMembers(e, at);
    checkSesMembers(e, at);
    // The range check above lets 0 through, so it is refused separately. The default of 1 makes an
    // enclosure without a slot count pass this test; a zero that was written out fails it.
    if (num(e, "slots", 1) == 0)
        throw ScenarioError(at + ".slots: 0");
    checkUnsigned(e, "partnerDeviceId", kU16 - 1, at);
    checkBool(e, "fault", at);
    checkPhyErrors(e, at);
}

// Checks the form of one virtual drive by itself. Whether its disk group exists and its policy
// names make sense is left to deriveConfiguration, which checkController calls once the lists have
// passed.
void checkVirtualDrive(const Json& v, const std::string& at) {
    if (!v.is_object())
        throw ScenarioError(at + ": not an object");
    if (member(v, "targetId").is_null())
        throw ScenarioError(at + ".targetId: missing");
    checkUnsigned(v, "targetId", kU8, at);
    checkUnsigned(v, "blocks", kU64, at);
    checkText(v, "vendor", 8, at);
    checkText(v, "product", 16, at);
    checkText(v, "revision", 4, at);
    // Its place in the configuration; the policy names are read with it.
    checkUnsigned(v, "diskGroup", kU16, at);
    checkUnsigned(v, "seqNum", kU16, at);
    checkText(v, "name", 15, at);  // NUL-terminated within 16 bytes
    checkUnsigned(v, "strip", 16384, at);
    for (const char* k : {"readPolicy", "writePolicy", "ioPolicy", "access", "diskCache", "state"})
        checkText(v, k, 32, at);
    checkBool(v, "consistent", at);
}

// Entries of device lists are checked only for what the simulator reads; the
// rest belongs to the commands that come to use it.
template <typename Check>
void checkEntries(const Json& ctrl, const char* key, const char* idKey, const std::string& where,
                  Check check) {
    // An absent list is valid and ends the check. The ids are compared within this one list, so a
    // drive and an enclosure with the same deviceId do not clash here.
    checkArray(ctrl, key, 1024, where);
    const Json& list = member(ctrl, key);
    if (list.is_null())
        return;
    std::set<U64> ids;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "." + key + "[" + std::to_string(i) + "]";
        // The entry's own check comes before the duplicate test. It throws when the id is missing
        // or out of range, so the id that goes into the set is a usable one.
        check(list[i], at);
        U64 id = 0;
        // Ids are compared as numbers, not as JSON text, so two spellings of one number count as a
        // duplicate. A repeated id would make findIn return the first entry and hide the second.
        if (parseUnsigned(member(list[i], idKey), id) && !ids.insert(id).second)
            throw ScenarioError(at + "." + idKey + ": " + std::to_string(id) + " is used twice");
    }
}

// Throws at the first problem, with `where` giving the path to it, such as controllers[1].pci. The
// order matters: names and shapes first, then the device lists, and last the derivation that reads
// those lists. `derived` may be null, in which case the derived configuration is checked and
// thrown away.
void checkController(const Json& c, const std::string& where, Configuration* derived) {
    if (!c.is_object())
        throw ScenarioError(where + ": not an object");
    // The checks of registered areas run inside this call, before the built-in members below are
    // checked. An area check is given its own value and path and not the controller, so it does
    // not depend on members that have yet to be checked.
    checkControllerKeys(c, where);
    if (member(c, "index").is_null())
        throw ScenarioError(where + ".index: missing");
    checkUnsigned(c, "index", kMaxControllerIndex, where);
    checkText(c, "productName", 80, where);
    checkText(c, "serialNo", 32, where);
    checkUnsigned(c, "sasAddress", kU64, where);
    checkUnsigned(c, "oem", kU8, where);
    checkBool(c, "sasDisable", where);
    checkUnsigned(c, "memorySizeMB", kU16, where);
    checkUnsigned(c, "cacheMemorySizeMB", kU16, where);
    checkUnsigned(c, "nvramSizeKB", kU16, where);
    checkUnsigned(c, "flashSizeMB", kU16, where);
    checkText(c, "expanderFwVersion", 12, where);

    checkObject(c, "pci", where);
    const Json& pci = member(c, "pci");
    const std::string wp = where + ".pci";
    checkKnownKeys(
        pci,
        {"vendorId", "deviceId", "subVendorId", "subDeviceId", "chipRevision", "bus", "device",
         "function", "domain", "maxLinkSpeed", "linkSpeed", "maxLinkWidth", "linkWidth"},
        wp);
    for (const char* k : {"vendorId", "deviceId", "subVendorId", "subDeviceId"})
        checkUnsigned(pci, k, kU16, wp);
    checkText(pci, "chipRevision", 2, wp);
    checkUnsigned(pci, "bus", kU8, wp);
    // The limits follow the width of the PCI fields: five bits for the device, three for the
    // function, and below them four bits for a link speed and six for a link width.
    checkUnsigned(pci, "device", 31, wp);
    checkUnsigned(pci, "function", 7, wp);
    checkUnsigned(pci, "domain", kU16, wp);
    checkUnsigned(pci, "maxLinkSpeed", 15, wp);
    checkUnsigned(pci, "linkSpeed", 15, wp);
    checkUnsigned(pci, "maxLinkWidth", 63, wp);
    checkUnsigned(pci, "linkWidth", 63, wp);

    checkObject(c, "deviceInterface", where);
    const Json& di = member(c, "deviceInterface");
    const std::string wd = where + ".deviceInterface";
    checkKnownKeys(di, {"flags", "type", "maxLinkSpeed", "linkSpeed", "portCount"}, wd);
    for (const char* k : {"flags", "type", "maxLinkSpeed", "linkSpeed"})
        checkUnsigned(di, k, kU8, wd);
    checkUnsigned(di, "portCount", 24, wd);

    checkObject(c, "firmware", where);
    const Json& fw = member(c, "firmware");
    const std::string wf = where + ".firmware";
    checkKnownKeys(
        fw, {"package", "checkWord", "minDownloadVersion", "components", "pendingComponents"}, wf);
    checkText(fw, "package", 96, wf);
    checkUnsigned(fw, "checkWord", kU32, wf);
    checkUnsigned(fw, "minDownloadVersion", kU32, wf);
    checkComponents(fw, "components", wf);
    checkComponents(fw, "pendingComponents", wf);

    checkObject(c, "temperature", where);
    checkKnownKeys(member(c, "temperature"), {"roc", "ctrl"}, where + ".temperature");
    checkUnsigned(member(c, "temperature"), "roc", kU8, where + ".temperature");
    checkUnsigned(member(c, "temperature"), "ctrl", kU8, where + ".temperature");

    checkObject(c, "api", where);
    const Json& api = member(c, "api");
    checkKnownKeys(api, {"version", "fwdCompatibility", "bkwdCompatibility"}, where + ".api");
    for (const char* k : {"version", "fwdCompatibility", "bkwdCompatibility"})
        checkUnsigned(api, k, kU16, where + ".api");

    checkObject(c, "limits", where);
    const Json& lim = member(c, "limits");
    const std::string wl = where + ".limits";
    checkKnownKeys(
        lim,
        {"maxArms", "maxSpans", "maxArrays", "maxLDs", "maxPds", "maxDedHSPs", "maxGlobalHSPs",
         "maxLdsPerArray", "maxTargetId", "maxConcurrentCmds", "maxSGECount", "maxRequestSize",
         "maxStripsPerIo", "maxConfigurablePds", "stripeSizeMin", "stripeSizeMax",
         "pdsForRaidLevels"},
        wl);
    // This member is in the list of known names above but takes part in neither of the range loops
    // below; it has a check of its own.
    checkPdsForRaidLevels(lim, wl);
    // The limits fall into byte-wide and 16-bit groups. 256 is refused for maxArrays and accepted
    // for maxPds, so a new limit has to go into the group that matches its width.
    for (const char* k : {"maxArms", "maxSpans", "maxArrays", "maxLDs", "maxLdsPerArray",
                          "maxTargetId", "stripeSizeMin", "stripeSizeMax"})
        checkUnsigned(lim, k, kU8, wl);
    for (const char* k : {"maxPds", "maxDedHSPs", "maxGlobalHSPs", "maxConcurrentCmds",
                          "maxSGECount", "maxStripsPerIo", "maxConfigurablePds"})
        checkUnsigned(lim, k, kU16, wl);
    checkUnsigned(lim, "maxRequestSize", kU32, wl);

    checkObject(c, "capabilities", where);
    const Json& cap = member(c, "capabilities");
    const std::string wc = where + ".capabilities";
    checkKnownKeys(
        cap,
        {"hwPresent", "raidLevels", "adapterOperations", "adapterOperations2", "adapterOperations3",
         "adapterOperations4", "adapterOperations5", "adapterOperations6", "adapterOperations7",
         "ldOperations", "pdOperations", "pdMixSupport", "adapterStatus", "adapterStatus2"},
        wc);
    for (const char* k : {"hwPresent", "raidLevels", "adapterOperations", "adapterOperations2",
                          "adapterOperations3", "adapterOperations5", "adapterOperations6",
                          "adapterOperations7", "ldOperations", "pdOperations", "pdMixSupport"})
        checkUnsigned(cap, k, kU32, wc);
    // These words are narrower than the 32-bit ones in the loop above. Bits registered through
    // DefaultCapabilityBits must respect that as well: setting bit 16 of adapterOperations4 would
    // make the built-in document fail here.
    checkUnsigned(cap, "adapterOperations4", kU16, wc);
    checkUnsigned(cap, "adapterStatus", kU16, wc);
    checkUnsigned(cap, "adapterStatus2", kU8, wc);

    checkEntries(c, "drives", "deviceId", where, checkDrive);
    checkEntries(c, "enclosures", "deviceId", where, checkExpander);
    checkEntries(c, "virtualDrives", "targetId", where, checkVirtualDrive);
    // These lists get just a bound on their length here, without the duplicate test of
    // checkEntries. Their entries are not opened at this point.
    for (const char* k : {"diskGroups", "spares", "firmwareImages", "eventLogs"})
        checkArray(c, k, 4096, where);
    checkArray(c, "heldTargetIds", 256, where);
    // Disk groups, spares and virtual drives must make a configuration a
    // controller could hold.
    Configuration cfg = deriveConfiguration(c, where);
    // Handing the result out spares Host::load a second derivation. It is assigned last, so a
    // controller that fails its check leaves the caller's slot as it was.
    if (derived)
        *derived = std::move(cfg);
}

// Returns the first entry whose `key` has this value, or null when the list is missing, is no
// array or holds no match. Entries without a readable number under `key` are skipped. The pointer
// leads into `ctrl` itself, so it lasts no longer than that list stays unchanged.
const Json* findIn(const Json& ctrl, const char* list, const char* key, U64 value) {
    const Json& entries = member(ctrl, list);
    if (!entries.is_array())
        return nullptr;
    for (const Json& e : entries) {
        U64 v = 0;
        if (parseUnsigned(member(e, key), v) && v == value)
            return &e;
    }
    return nullptr;
}

}  // namespace

// Shared form check for a list of firmware components, with the caller choosing how many entries
// it allows. An absent list is fine; a present entry must be an object with no members beyond the
// four named below. None of the four is required here.
void checkComponentList(const Json& parent, const char* key, size_t maxEntries,
                        const std::string& where) {
    checkArray(parent, key, maxEntries, where);
    const Json& list = member(parent, key);
    if (list.is_null())
        return;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "." + key + "[" + std::to_string(i) + "]";
        const Json& c = list[i];
        if (!c.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(c, {"name", "version", "date", "time"}, at);
        checkText(c, "name", 8, at);
        checkText(c, "version", 32, at);
        checkText(c, "date", 16, at);
        checkText(c, "time", 16, at);
    }
}

ControllerMember::ControllerMember(const char* name, MemberCheck check) {
    // Registering the same name again replaces the earlier check without notice. The registration
    // has to be done before the first host is checked, or checkControllerKeys rejects the member
    // as unknown.
    areaMembers()[name] = check;
}

DefaultControllerPatch::DefaultControllerPatch(U32 index, const char* patchJson) {
    defaultPatches().emplace_back(index, patchJson);
}

DefaultCapabilityBits::DefaultCapabilityBits(U32 index, const char* word, U64 bits) {
    defaultBits().push_back({index, word, bits});
}

// Throws on the first fault found in the document. When `derived` is given, one configuration is
// appended for each controller in list order, so derived[i] belongs to controllers[i] provided the
// vector came in empty. That position is not the controller's index: in the built-in host,
// position 1 is the controller with index 3.
void validateHost(const Json& doc, std::vector<Configuration>* derived) {
    if (!doc.is_object())
        throw ScenarioError("the host is not a JSON object");
    // `hvk` is the HBA platform stand-in's part of the host (sim/hvk), not
    // this library's to judge.
    checkKnownKeys(doc, {"description", "controllers", "driver", "faults", "hvk"}, "");
    checkText(doc, "description", 4096, "");
    checkArray(doc, "controllers", kMaxControllers, "");
    const Json& ctrls = member(doc, "controllers");
    std::set<U64> indexes;
    if (ctrls.is_array()) {
        for (size_t i = 0; i < ctrls.size(); ++i) {
            const std::string where = "controllers[" + std::to_string(i) + "]";
            Configuration* cfg = nullptr;
            // The slot is added before the check, so after an exception the vector may end in an
            // unfilled entry and should be discarded. The pointer is used just until the next slot
            // is added, because growing the vector may move its elements.
            if (derived)
                cfg = &derived->emplace_back();
            checkController(ctrls[i], where, cfg);
            // checkController has already required an index, so the value read here is the one the
            // scenario gives and not a default.
            if (!indexes.insert(num(ctrls[i], "index")).second)
                throw ScenarioError(where + ".index: used twice");
        }
    }
    checkObject(doc, "driver", "");
    const Json& drv = member(doc, "driver");
    checkKnownKeys(drv, {"signature", "osName", "osVersion", "name", "version", "releaseDate"},
                   "driver");
    checkText(drv, "signature", 12, "driver");
    checkText(drv, "osName", 16, "driver");
    checkText(drv, "osVersion", 12, "driver");
    checkText(drv, "name", 20, "driver");
    checkText(drv, "version", 32, "driver");
    checkText(drv, "releaseDate", 20, "driver");
    validateFaults(member(doc, "faults"), "faults");
}

Host::Host(Json doc) : doc_(std::move(doc)) {
    // A document that fails its check throws out of the constructor, so no Host holding it comes
    // into being. The configurations derived on the way are not kept here; configuration() works
    // them out when first asked.
    validateHost(doc_);
}

// Replaces the document outright. On failure the previous document does not come back: the Host is
// left with no controllers, and the exception goes on to the caller.
void Host::load(Json doc) {
    // The kept entries point at controllers inside the old doc_, so they must go before the
    // assignment below; otherwise a later lookup could follow a pointer into freed JSON.
    views_.drop();
    views_.writing = false;
    doc_ = std::move(doc);
    std::vector<Configuration> derived;
    try {
        validateHost(doc_, &derived);
    } catch (...) {
        // Without this, the lookups would go on serving a document that failed its check. With a
        // null document controllerIndexes() returns an empty list and controller() returns null.
        doc_ = Json();
        throw;
    }
    // Checking the host worked out each controller's configuration; that is
    // the one the session starts from, rather than working it out again.
    const Json& ctrls = member(doc_, "controllers");
    // The addresses are taken from doc_ after the document has reached its final place, since
    // keptFor compares addresses. The controller record stays null here and is filled by the first
    // controllerInfo call.
    for (size_t i = 0; ctrls.is_array() && i < ctrls.size() && i < derived.size(); ++i)
        views_.entries.push_back(Views::Entry{
            &ctrls[i], std::make_shared<const Configuration>(std::move(derived[i])), nullptr});
}

// Library indexes in document order, neither sorted nor without gaps; the built-in host gives 0
// and 3. Callers should pass these values to controller() and not count from zero.
std::vector<U32> Host::controllerIndexes() const {
    std::vector<U32> out;
    const Json& ctrls = member(doc_, "controllers");
    if (ctrls.is_array()) {
        for (const Json& c : ctrls)
            out.push_back(static_cast<U32>(num(c, "index")));
    }
    return out;
}

// Looks a controller up by its library index, not by its position: in the built-in host index 3
// finds the second board and index 1 gives null. The pointer leads into doc_ and ends with the
// document.
const Json* Host::controller(U32 index) const {
    const Json& ctrls = member(doc_, "controllers");
    if (!ctrls.is_array())
        return nullptr;
    if (!views_.writing) {
        // The list of addresses is built on the first lookup and reused after that, which makes
        // this method write to views_ although it is const. An empty list stands for "not built
        // yet".
        if (views_.controllers.empty()) {
            for (const Json& c : ctrls)
                views_.controllers.emplace_back(num(c, "index", ~0ULL), &c);
        }
        for (const auto& c : views_.controllers) {
            if (c.first == index)
                return c.second;
        }
        return nullptr;
    }
    // While writing is set the kept addresses are neither used nor built, and the document is
    // scanned afresh on each call. The default of ~0ULL stands in for a missing index and cannot
    // equal a 32-bit one, so such an entry is never returned.
    for (const Json& c : ctrls) {
        if (num(c, "index", ~0ULL) == index)
            return &c;
    }
    return nullptr;
}

// Finds or creates the entry for a controller of this document. Null means that nothing may be
// kept, either because writing is set or because `ctrl` is not an element of doc_. Callers must
// cope with null by working the result out without storing it.
Host::Views::Entry* Host::keptFor(const Json& ctrl) const {
    if (views_.writing)
        return nullptr;
    for (Views::Entry& e : views_.entries) {
        // Compared by address, not by content or index. A copy of a controller, even an identical
        // one, gets no entry, so its results cannot be mixed up with those of the original.
        if (e.ctrl == &ctrl)
            return &e;
    }
    const Json& ctrls = member(doc_, "controllers");
    for (size_t i = 0; ctrls.is_array() && i < ctrls.size(); ++i) {
        if (&ctrls[i] == &ctrl) {
            // A new entry starts with both results null, and each is filled separately on demand.
            // Adding an entry may move the others, so a pointer returned earlier should not be
            // used after another call.
            views_.entries.push_back(Views::Entry{&ctrl, nullptr, nullptr});
            return &views_.entries.back();
        }
    }
    return nullptr;
}

// Returns the kept configuration or derives one now. The shared pointer lets a caller go on using
// its result after the views have been dropped. While writing is set nothing is kept, so each call
// derives from the document as it then stands.
std::shared_ptr<const Configuration> Host::configuration(const Json& ctrl) const {
    if (Views::Entry* e = keptFor(ctrl); e && e->config)
        return e->config;
    // A failure is reported here by library index, as in "controller 3", while validateHost names
    // the position, "controllers[1]" for the same board. If the derivation throws, nothing is
    // stored and the next call tries again.
    auto config = std::make_shared<const Configuration>(
        deriveConfiguration(ctrl, "controller " + std::to_string(num(ctrl, "index"))));
    if (Views::Entry* e = keptFor(ctrl))
        e->config = config;
    return config;
}

// Hands out a copy, so a caller can change its record without affecting the kept one. A later
// change to the document shows up here only once the kept record has been dropped, or while
// writing is set.
KX_CTRL_INFO Host::controllerInfo(const Json& ctrl) const {
    if (Views::Entry* e = keptFor(ctrl); e && e->info)
        return *e->info;
    // Filling may itself look up what is kept (the configuration), so the
    // entry is found again once the record is whole.
    auto info = std::make_shared<KX_CTRL_INFO>();
    fillCtrlInfo(doc_, ctrl, *info);
    if (Views::Entry* e = keptFor(ctrl))
        e->info = info;
    return *info;
}

const Json* findDrive(const Json& ctrl, U32 deviceId) {
    return findIn(ctrl, "drives", "deviceId", deviceId);
}

const Json* findVirtualDrive(const Json& ctrl, U32 targetId) {
    return findIn(ctrl, "virtualDrives", "targetId", targetId);
}

// Enclosures are searched by SAS address and not by deviceId, the id checkEntries keeps unique. If
// two entries carry the same address, the first in the list is returned.
const Json* findExpander(const Json& ctrl, U64 sasAddress) {
    return findIn(ctrl, "enclosures", "sasAddress", sasAddress);
}

// Builds a fresh document on each call, so a caller may change its copy freely. The base text is
// parsed first, the registered patches are merged next and the capability bits come last. The
// result is not checked here; that happens when a Host takes it.
Json defaultHostDocument() {
    // Two boards of one family at library indexes 0 and 3, as a host shows them
    // after a controller in between was removed. The first holds a configured
    // backplane (a RAID 5, a RAID 1 and a global hot spare), the second two
    // unconfigured drives.
    static const char* const kDefault = R"JSON(
{
  "description": "Built-in host: two RAID controllers at library indexes 0 and 3",
  "driver": {
    "signature": "KXDRV",
    "osName": "Brisan Koli",
    "osVersion": "8.0.3",
    "name": "kx_raid",
    "version": "7.728.02.00",
    "releaseDate": "2024-03-18"
  },
  "controllers": [
    {
      "index": 0,
      "productName": "KX RAID 9660-16i Tri-Mode",
      "serialNo": "SKA4012345",
      "sasAddress": "0x500062B2001A4C80",
      "oem": 0,
      "pci": {
        "vendorId": "0x1F3C", "deviceId": "0x00E2", "subVendorId": "0x1F3C",
        "subDeviceId": "0x4010", "chipRevision": "C0",
        "bus": 23, "device": 0, "function": 0, "domain": 0,
        "maxLinkSpeed": 4, "linkSpeed": 4, "maxLinkWidth": 8, "linkWidth": 8
      },
      "deviceInterface": { "flags": "0xFE", "type": 0, "maxLinkSpeed": 4, "linkSpeed": 4,
                           "portCount": 16 },
      "firmware": {
        "package": "52.29.0-5124",
        "checkWord": "0x00000000",
        "components": [
          { "name": "APP", "version": "5.290.02-3997", "date": "Mar 04 2024", "time": "10:12:33" },
          { "name": "BIOS", "version": "7.29.00.0_0x071D0000", "date": "Feb 20 2024", "time": "09:01:10" },
          { "name": "BTBL", "version": "1.16.00.0", "date": "Jan 11 2024", "time": "14:40:02" }
        ]
      },
      "memorySizeMB": 8192,
      "cacheMemorySizeMB": 7650,
      "nvramSizeKB": 128,
      "flashSizeMB": 16,
      "temperature": { "roc": 52, "ctrl": 48 },
      "api": { "version": 5, "fwdCompatibility": 0, "bkwdCompatibility": 0 },
      "limits": {
        "maxArms": 32, "maxSpans": 8, "maxArrays": 240, "maxLDs": 240, "maxPds": 240,
        "maxDedHSPs": 16, "maxGlobalHSPs": 16, "maxLdsPerArray": 16, "maxTargetId": 239,
        "maxConcurrentCmds": 5101, "maxSGECount": 64, "maxRequestSize": 2048,
        "maxStripsPerIo": 42, "maxConfigurablePds": 240, "stripeSizeMin": 7, "stripeSizeMax": 11
      },
      "capabilities": {
        "hwPresent": "0x00000C3D",
        "raidLevels": "0x000000F7",
        "adapterOperations": "0x15745FBF",
        "adapterOperations2": "0x1033CBB3",
        "adapterOperations4": "0x2800",
        "ldOperations": "0x0214533F",
        "pdOperations": "0x00BE6907",
        "pdMixSupport": "0x00000007",
        "adapterStatus": "0x0001"
      },
      "enclosures": [
        { "deviceId": 252, "sasAddress": "0x500062B2001A4CBF", "vendor": "KX",
          "product": "VirtualSES", "revision": "03", "slots": 12 }
      ],
      "drives": [
        { "deviceId": 8, "interface": "SAS", "vendor": "HGSTX", "product": "HUS728T8TAL5204",
          "revision": "C414", "serial": "VAH1N3JL", "blocks": 15628053168, "blockSize": 512,
          "enclosure": 252, "slot": 0 },
        { "deviceId": 9, "interface": "SAS", "vendor": "HGSTX", "product": "HUS728T8TAL5204",
          "revision": "C414", "serial": "VAH1PQ2L", "blocks": 15628053168, "blockSize": 512,
          "enclosure": 252, "slot": 1 },
        { "deviceId": 12, "interface": "SAS", "vendor": "HGSTX", "product": "HUS728T8TAL5204",
          "revision": "C414", "serial": "VAH1R7WK", "blocks": 15628053168, "blockSize": 512,
          "enclosure": 252, "slot": 2, "predictiveFailures": 1 },
        { "deviceId": 13, "interface": "SAS", "vendor": "HGSTX", "product": "HUS728T8TAL5204",
          "revision": "C414", "serial": "VAH1T0MB", "blocks": 15628053168, "blockSize": 512,
          "enclosure": 252, "slot": 3, "mediaErrors": 4, "otherErrors": 2 },
        { "deviceId": 10, "interface": "SATA", "product": "Micronix 5300 MTFDDAK960TDS",
          "revision": "J004", "serial": "2231357C9A1E", "blocks": 1875385008, "blockSize": 512,
          "enclosure": 252, "slot": 4, "media": "SSD" },
        { "deviceId": 14, "interface": "SATA", "product": "Micronix 5300 MTFDDAK960TDS",
          "revision": "J004", "serial": "2231357C9B07", "blocks": 1875385008, "blockSize": 512,
          "enclosure": 252, "slot": 5, "media": "SSD" },
        { "deviceId": 15, "interface": "SAS", "vendor": "HGSTX", "product": "HUS728T8TAL5204",
          "revision": "C414", "serial": "VAH1V3QD", "blocks": 15628053168, "blockSize": 512,
          "enclosure": 252, "slot": 6 },
        { "deviceId": 16, "interface": "SAS", "vendor": "TOSHIBX", "product": "KPM6XRUG1T92",
          "revision": "0102", "serial": "X0E0A01TTL4F", "blocks": 3750748848, "blockSize": 512,
          "enclosure": 252, "slot": 7, "media": "SSD" },
        { "deviceId": 17, "interface": "SAS", "vendor": "TOSHIBX", "product": "KPM6XRUG1T92",
          "revision": "0102", "serial": "X0E0A02CTL4F", "blocks": 3750748848, "blockSize": 512,
          "enclosure": 252, "slot": 8, "media": "SSD" },
        { "deviceId": 18, "interface": "SATA", "product": "WDCX WD40EFRX-68N32N0",
          "revision": "82.00A82", "serial": "WD-WCC7K2DL5E91", "blocks": 7814037168,
          "blockSize": 512, "enclosure": 252, "slot": 9 },
        { "deviceId": 19, "interface": "SATA", "product": "WDCX WD40EFRX-68N32N0",
          "revision": "82.00A82", "serial": "WD-WCC7K0PZ4J63", "blocks": 7814037168,
          "blockSize": 512, "enclosure": 252, "slot": 10 },
        { "deviceId": 20, "interface": "SAS", "vendor": "HGSTX", "product": "HUS728T8TAL5204",
          "revision": "C414", "serial": "VAH1W8ZC", "blocks": 15628053168, "blockSize": 512,
          "enclosure": 252, "slot": 11 },
        { "deviceId": 11, "interface": "NVMe", "product": "KX NVMe PM1733 3.84TB",
          "revision": "EPK98B5Q", "serial": "S4YNNE0N801234", "blocks": 7501476528,
          "blockSize": 512 }
      ],
      "diskGroups": [
        { "raid": 5, "spans": [[8, 9, 12, 13]] },
        { "raid": 1, "spans": [[10, 14]] }
      ],
      "virtualDrives": [
        { "targetId": 0, "diskGroup": 0, "name": "Data", "strip": 256 },
        { "targetId": 1, "diskGroup": 1, "name": "Boot" }
      ],
      "spares": [ { "drive": 15 } ]
    },
    {
      "index": 3,
      "productName": "KX RAID 9540-8i",
      "serialNo": "SKB2098765",
      "sasAddress": "0x500062B2004E7F40",
      "oem": 0,
      "pci": {
        "vendorId": "0x1F3C", "deviceId": "0x00E6", "subVendorId": "0x1F3C",
        "subDeviceId": "0x40D4", "chipRevision": "B0",
        "bus": 101, "device": 0, "function": 0, "domain": 0,
        "maxLinkSpeed": 4, "linkSpeed": 3, "maxLinkWidth": 8, "linkWidth": 8
      },
      "deviceInterface": { "flags": "0x7E", "type": 0, "maxLinkSpeed": 0, "linkSpeed": 0,
                           "portCount": 8 },
      "firmware": {
        "package": "52.26.0-4932",
        "checkWord": "0x00000000",
        "components": [
          { "name": "APP", "version": "5.260.00-3812", "date": "Nov 14 2023", "time": "16:45:20" },
          { "name": "BIOS", "version": "7.26.00.0_0x071A0000", "date": "Oct 30 2023", "time": "11:20:51" }
        ]
      },
      "memorySizeMB": 0,
      "cacheMemorySizeMB": 0,
      "nvramSizeKB": 32,
      "flashSizeMB": 16,
      "temperature": { "roc": 47, "ctrl": 0 },
      "api": { "version": 5, "fwdCompatibility": 0, "bkwdCompatibility": 0 },
      "limits": {
        "maxArms": 32, "maxSpans": 8, "maxArrays": 32, "maxLDs": 32, "maxPds": 240,
        "maxDedHSPs": 16, "maxGlobalHSPs": 16, "maxLdsPerArray": 16, "maxTargetId": 239,
        "maxConcurrentCmds": 4061, "maxSGECount": 64, "maxRequestSize": 2048,
        "maxStripsPerIo": 42, "maxConfigurablePds": 240, "stripeSizeMin": 7, "stripeSizeMax": 7
      },
      "capabilities": {
        "hwPresent": "0x0000042C",
        "raidLevels": "0x00000023",
        "adapterOperations": "0x15745F3F",
        "adapterOperations2": "0x1033CBB0",
        "ldOperations": "0x0010023F",
        "pdOperations": "0x00B66907",
        "pdMixSupport": "0x00000007",
        "adapterStatus": "0x0001"
      },
      "drives": [
        { "deviceId": 4, "interface": "SATA", "product": "WDCX WD40EFRX-68N32N0",
          "revision": "82.00A82", "serial": "WD-WCC7K4HX7Y2Z", "blocks": 7814037168,
          "blockSize": 512 },
        { "deviceId": 5, "interface": "SATA", "product": "WDCX WD40EFRX-68N32N0",
          "revision": "82.00A82", "serial": "WD-WCC7K1RPT6NA", "blocks": 7814037168,
          "blockSize": 512 }
      ]
    }
  ]
}
)JSON";
    Json doc = Json::parse(kDefault);
    // Patches apply in registration order, which is not fixed across source files, so two patches
    // should not set the same member to different values. A patch whose index matches no built-in
    // board has no effect.
    for (const auto& patch : defaultPatches()) {
        for (Json& c : doc["controllers"]) {
            // A merge patch joins objects member by member, removes a member given as null and
            // replaces arrays whole. The high-availability patch for index 0 thus adds one member
            // and leaves the rest alone, while a patch with a "drives" list would replace all
            // drives of the board.
            if (num(c, "index", ~0ULL) == patch.first)
                c.merge_patch(Json::parse(patch.second));
        }
    }
    // Done after the patches, so a patch that rewrites a capability word cannot lose the
    // registered bits. ORing gives the same result in whichever order the registrations ran.
    for (const CapabilityBits& b : defaultBits()) {
        for (Json& c : doc["controllers"]) {
            if (num(c, "index", ~0ULL) != b.index)
                continue;
            Json& caps = c["capabilities"];
            // Adds bits and clears none. For the second board raidLevels is 0x23, so registering
            // 0x04 gives 0x27, written back as hex text. The cast keeps the low 32 bits, so a
            // registered bit above 31 is dropped.
            caps[b.word] = hex32(static_cast<U32>(num(caps, b.word) | b.bits));
        }
    }
    return doc;
}

}  // namespace corbelixsim
