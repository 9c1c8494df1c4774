// How the simulated controller reaches its drives: connectors, SAS PHYs with
// their link speeds, PCIe lanes, multiplexers and the controller's own SAS
// address. The scenario describes them in the controller's members
// "connectors", "phys", "lanes" and "muxes"; the firmware records are built
// from those, and the writes the firmware takes change them in place. A record
// preset under "records" stands in for its members, and a write to it is kept
// there.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// The slot counts cap the scenario's lists when they are checked, and the builders then index the
// record arrays by list position without a further test. Raising one of them needs a record with
// that much room.
constexpr size_t kConnectorSlots = 8;
constexpr size_t kPhySlots = 24;
constexpr size_t kLaneSlots = 24;
constexpr size_t kMuxSlots = 4;
// Valid connector indexes end at 7, so this value cannot be mistaken for one.
constexpr U8 kNoConnector = 0xFF;
// Equal to kNoConnector in value but unrelated: this one is a wildcard in a request's mailbox.
constexpr U8 kEveryPhy = 0xFF;

// Keys under "records". The same key must serve the read and the write of a record, or a write
// would be kept where no read looks.
constexpr const char* kConnectorsRecord = "KX_SAS_CONNECTORS";
constexpr const char* kPhysRecord = "KX_SAS_PHY_CONNECTIONS";
constexpr const char* kLanesRecord = "KX_PCIE_LANE_CONNECTIONS";
constexpr const char* kMuxRecord = "KX_SAS_MUX_LIST";
constexpr const char* kMfcRecord = "KX_MFC_DEFAULTS";

// The scenario's words for the firmware's codes.
struct Named {
    // Points at string literals, so a name stays valid after the lookup that returned it.
    const char* name;
    U8 code;
};
using Names = std::vector<Named>;

// The codes have a gap at 1. connectorsOf falls back to 2, "internal", when an entry gives no
// location.
const Names kLocations = {{"other", 0}, {"internal", 2}, {"external", 3}};
// The speeds a limit may be set to. "unknown" is left out on purpose of use: setLinkSpeed takes
// this list as its range check for the requested code.
const Names kLinkSpeeds = {{"noLimit", KX_SAS_PHY_LINK_SPEED_NO_LIMIT},
                           {"1.5G", KX_SAS_PHY_LINK_SPEED_1_5G},
                           {"3G", KX_SAS_PHY_LINK_SPEED_3G},
                           {"6G", KX_SAS_PHY_LINK_SPEED_6G},
                           {"12G", KX_SAS_PHY_LINK_SPEED_12G},
                           {"22.5G", KX_SAS_PHY_LINK_SPEED_22_5G}};
// The same speeds plus "unknown", which is what a PHY without a "currentSpeed" reports. Any name
// in the limit list must be here too, because setLinkSpeed looks a limit up in this list when the
// link slows to it.
const Names kCurrentSpeeds = {{"noLimit", KX_SAS_PHY_LINK_SPEED_NO_LIMIT},
                              {"1.5G", KX_SAS_PHY_LINK_SPEED_1_5G},
                              {"3G", KX_SAS_PHY_LINK_SPEED_3G},
                              {"6G", KX_SAS_PHY_LINK_SPEED_6G},
                              {"12G", KX_SAS_PHY_LINK_SPEED_12G},
                              {"22.5G", KX_SAS_PHY_LINK_SPEED_22_5G},
                              {"unknown", KX_SAS_PHY_LINK_SPEED_UNKNOWN}};
// SAS attached device types.
const Names kAttachedDevices = {
    {"none", 0}, {"end", 1}, {"edgeExpander", 2}, {"fanoutExpander", 3}};
// The codes are bit positions, not values: physOf shifts 1 by them, so "sspTarget" sets 1 << 5 =
// 0x20. The order matches the shifts with which physOf unpacks the mask.
const Names kProtocols = {{"smpInitiator", 0}, {"stpInitiator", 1}, {"sspInitiator", 2},
                          {"smpTarget", 3},    {"stpTarget", 4},    {"sspTarget", 5}};
const Names kLaneDevices = {{"none", KX_PCIE_DEVICE_NO_DEVICE},
                            {"switch", KX_PCIE_DEVICE_SWITCH},
                            {"nvme", KX_PCIE_DEVICE_NVME},
                            {"scsi", KX_PCIE_DEVICE_SCSI}};
// Used in two ways: as a single speed, and as bits that lanesOf joins with OR into the set a lane
// supports.
const Names kLaneSpeeds = {{"unknown", KX_PCIE_LANE_SPEED_UNKNOWN},
                           {"2.5GT", KX_PCIE_LANE_SPEED_2_5GT},
                           {"5GT", KX_PCIE_LANE_SPEED_5GT},
                           {"8GT", KX_PCIE_LANE_SPEED_8GT},
                           {"16GT", KX_PCIE_LANE_SPEED_16GT}};
const Names kMuxModes = {{"none", SAS_MUX_NO_MUX},
                         {"internal", SAS_MUX_INTERNAL},
                         {"external", SAS_MUX_EXTERNAL},
                         {"auto", SAS_MUX_AUTO}};

// The type is tested first because get_ref throws on a value that is not a string. The match is
// exact, including upper and lower case. The result points into the list itself, which lives as
// long as the program.
const Named* byName(const Names& names, const Json& value) {
    if (!value.is_string())
        return nullptr;
    for (const Named& n : names) {
        if (value.get_ref<const std::string&>() == n.name)
            return &n;
    }
    return nullptr;
}

// Compares the whole code, so a mask of several lane speeds finds no entry unless that exact value
// is listed. setLaneSpeed counts on this to refuse combined bits.
const Named* byCode(const Names& names, U8 code) {
    for (const Named& n : names) {
        if (n.code == code)
            return &n;
    }
    return nullptr;
}

// Gives null for a code without a name. Callers that put the result into the document must have
// checked the code before.
const char* nameOf(const Names& names, U8 code) {
    const Named* n = byCode(names, code);
    return n ? n->name : nullptr;
}

// Also refuses null and values of other types, since byName finds nothing for them.
void checkName(const Json& value, const Names& names, const std::string& at) {
    if (byName(names, value))
        return;
    // Joins the accepted names for the message, so a wrong multiplexer mode reads "not one of
    // none, internal, external, auto".
    std::string all;
    for (const Named& n : names)
        all += std::string(all.empty() ? "" : ", ") + n.name;
    throw ScenarioError(at + ": not one of " + all);
}

// An absent member passes, as the builders have a default for it; a member that is there must hold
// a listed name.
void checkNamed(const Json& obj, const char* key, const Names& names, const std::string& where) {
    const Json& v = member(obj, key);
    if (!v.is_null())
        checkName(v, names, where + "." + key);
}

// The code of a checked member, or dflt when it is absent.
U8 codeOf(const Json& obj, const char* key, const Names& names, U8 dflt) {
    // A misspelled name would quietly give the default as well, so the member has to be checked
    // before this is used.
    const Named* n = byName(names, member(obj, key));
    return n ? n->code : dflt;
}

// Besides the type, this enforces the length on which the builders' array indexing depends.
void checkList(const Json& list, size_t maxEntries, const std::string& where) {
    if (!list.is_array())
        throw ScenarioError(where + ": not an array");
    if (list.size() > maxEntries)
        throw ScenarioError(where + ": more than " + std::to_string(maxEntries) + " entries");
}

// Extends a path by a position, so nested calls name the exact place: "phys" with 3 gives
// "phys[3]", and its protocols list adds ".protocols[1]".
std::string entryAt(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
}

void checkEntry(const Json& e, const std::string& at) {
    if (!e.is_object())
        throw ScenarioError(at + ": not an object");
}

// Looks at form only. An entry may leave out any of its members, and the builder then fills in a
// default.
void checkConnectors(const Json& list, const std::string& where) {
    checkList(list, kConnectorSlots, where);
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& c = list[i];
        const std::string at = entryAt(where, i);
        checkEntry(c, at);
        checkKnownKeys(c, {"name", "location", "mux"}, at);
        checkText(c, "name", sizeof(KX_SAS_CONNECTOR_INFO::name), at);
        checkNamed(c, "location", kLocations, at);
        // The index must fit the record's four multiplexer slots, so 0 to 3 pass.
        checkUnsigned(c, "mux", kMuxSlots - 1, at);
    }
}

// Sees nothing but its own list, so it can only check ranges and names. Whether the connector and
// the drive exist is settled by connectorOf and physOf when a record is built, and an error of
// that kind appears only then.
void checkPhys(const Json& list, const std::string& where) {
    checkList(list, kPhySlots, where);
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& p = list[i];
        const std::string at = entryAt(where, i);
        checkEntry(p, at);
        checkKnownKeys(p,
                       {"connector", "drive", "sasAddress", "device", "sata", "protocols",
                        "disabled", "port", "linkSpeed", "currentSpeed", "speedControlDisabled",
                        "attachedPhy"},
                       at);
        checkUnsigned(p, "attachedPhy", 254, at);
        checkUnsigned(p, "connector", kConnectorSlots - 1, at);
        // The upper bound keeps the number within the 16 bits to which physOf narrows it.
        checkUnsigned(p, "drive", 0xFFFE, at);
        checkUnsigned(p, "sasAddress", ~0ULL, at);
        checkNamed(p, "device", kAttachedDevices, at);
        checkBool(p, "sata", at);
        checkBool(p, "disabled", at);
        checkBool(p, "speedControlDisabled", at);
        // The record takes six bits for the port number, so 63 is the highest that survives the
        // 0x3F mask in physOf.
        checkUnsigned(p, "port", 63, at);
        checkNamed(p, "linkSpeed", kLinkSpeeds, at);
        checkNamed(p, "currentSpeed", kCurrentSpeeds, at);
        // An absent list passes and leaves the protocols to the attached drive. A repeated name
        // passes too, as long as the list has at most six entries; setting the same bit twice
        // changes nothing.
        const Json& protocols = member(p, "protocols");
        if (!protocols.is_null()) {
            checkList(protocols, kProtocols.size(), at + ".protocols");
            for (size_t k = 0; k < protocols.size(); ++k)
                checkName(protocols[k], kProtocols, entryAt(at + ".protocols", k));
        }
    }
}

// As with the PHYs, the connector is held to the slot range here and compared with the real list
// in lanesOf.
void checkLanes(const Json& list, const std::string& where) {
    checkList(list, kLaneSlots, where);
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& l = list[i];
        const std::string at = entryAt(where, i);
        checkEntry(l, at);
        checkKnownKeys(l,
                       {"connector", "wwid", "device", "clockMode", "supportedSpeeds", "disabled",
                        "link", "speed", "currentSpeed"},
                       at);
        checkUnsigned(l, "connector", kConnectorSlots - 1, at);
        checkUnsigned(l, "wwid", ~0ULL, at);
        checkNamed(l, "device", kLaneDevices, at);
        // The clock mode takes two bits of the record and the link number below six, which is
        // where the bounds 3 and 63 come from.
        checkUnsigned(l, "clockMode", 3, at);
        checkBool(l, "disabled", at);
        checkUnsigned(l, "link", 63, at);
        checkNamed(l, "speed", kLaneSpeeds, at);
        checkNamed(l, "currentSpeed", kLaneSpeeds, at);
        // These names have to be checked here, because lanesOf uses the result of its lookup
        // without testing for null.
        const Json& speeds = member(l, "supportedSpeeds");
        if (!speeds.is_null()) {
            checkList(speeds, kLaneSpeeds.size(), at + ".supportedSpeeds");
            for (size_t k = 0; k < speeds.size(); ++k)
                checkName(speeds[k], kLaneSpeeds, entryAt(at + ".supportedSpeeds", k));
        }
    }
}

// The entries are plain mode names, not objects. Null is refused as well, so a position without a
// multiplexer must say "none"; muxesOf depends on finding each name.
void checkMuxes(const Json& list, const std::string& where) {
    checkList(list, kMuxSlots, where);
    for (size_t i = 0; i < list.size(); ++i)
        checkName(list[i], kMuxModes, entryAt(where, i));
}

// The checks are not called in this file; they are handed over with the member name they belong
// to. The builders below rely on them having passed for the controller's lists.
static ControllerMember connectorsMember{"connectors", checkConnectors};
static ControllerMember physMember{"phys", checkPhys};
static ControllerMember lanesMember{"lanes", checkLanes};
static ControllerMember muxesMember{"muxes", checkMuxes};
// Connector multiplexers of the built-in host: two on the first board, one
// on the second.
static DefaultControllerPatch firstBoardMuxes{0, R"JSON({ "muxes": ["auto", "internal"] })JSON"};
static DefaultControllerPatch secondBoardMuxes{3, R"JSON({ "muxes": ["internal"] })JSON"};

// Lets the builders loop without testing for an absent list. The empty array is static because a
// reference to it is returned. It serves nested lists too, such as a lane's "supportedSpeeds".
const Json& listOf(const Json& ctrl, const char* key) {
    static const Json kEmpty = Json::array();
    const Json& list = member(ctrl, key);
    return list.is_array() ? list : kEmpty;
}

// Uses the controller's "index" member, not its place in the scenario's array. Combined with
// entryAt this gives paths such as "controllers[index 0].phys[12]".
std::string controllerAt(const Json& ctrl, const char* key) {
    return "controllers[index " + std::to_string(num(ctrl, "index")) + "]." + key;
}

// The connector an entry names, checked against the controller's list;
// kNoConnector when it names none.
U8 connectorOf(const Json& entry, size_t connectors, const std::string& at) {
    if (member(entry, "connector").is_null())
        return kNoConnector;
    // With two connectors, 0 and 1 pass and 2 throws. The checked list has at most eight entries,
    // so the narrowing below loses nothing.
    const U64 index = num(entry, "connector");
    if (index >= connectors)
        throw ScenarioError(at + ".connector: no such connector");
    return static_cast<U8>(index);
}

// Works in two passes: the connectors are filled first, then the PHY list is walked to mark which
// connector carries which PHY. A PHY that names a missing connector makes the whole read throw
// ScenarioError.
KX_SAS_CONNECTORS connectorsOf(const Json& ctrl) {
    KX_SAS_CONNECTORS out;
    std::memset(&out, 0, sizeof(out));
    const Json& list = listOf(ctrl, "connectors");
    out.count = static_cast<U32>(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        KX_SAS_CONNECTOR_INFO& c = out.connectors[i];
        c.location = codeOf(list[i], "location", kLocations, 2);
        c.sasMuxIndex = static_cast<U8>(num(list[i], "mux"));
        putText(c.name, sizeof(c.name), text(list[i], "name"));
    }
    // Each quad map marks the PHYs the connector carries: PHYs 0-7 in the
    // first byte, 8-15 in the second.
    const Json& phys = listOf(ctrl, "phys");
    // The map has two bytes and so room for 16 PHYs. Entries from 16 on are left out here but
    // still appear in the PHY table.
    for (size_t n = 0; n < phys.size() && n < 16; ++n) {
        const U8 index = connectorOf(phys[n], list.size(), entryAt(controllerAt(ctrl, "phys"), n));
        // PHY 9 sets bit 1 of byte 1, which is 0x02. On the built-in tri-mode board connector 0
        // carries PHYs 0-7 and gets FF 00, while connector 1 carries 8-15 and gets 00 FF.
        if (index != kNoConnector)
            out.connectors[index].quadPhyMap[n / 8] |= static_cast<U8>(1u << (n % 8));
    }
    return out;
}

// Values are settled in layers: defaults first, then what the attached drive implies, then the
// entry's own members, which win. Changing that order would let a drive override what the scenario
// states outright.
KX_SAS_PHY_CONNECTIONS physOf(const Json& ctrl) {
    KX_SAS_PHY_CONNECTIONS out;
    std::memset(&out, 0, sizeof(out));
    const Json& list = listOf(ctrl, "phys");
    const size_t connectors = listOf(ctrl, "connectors").size();
    out.count = static_cast<U32>(list.size());
    // Fetched at the first entry that names a drive and then reused for the rest, so a table
    // without drives does not ask for the configuration at all.
    ConfigRef cfg;
    for (size_t n = 0; n < list.size(); ++n) {
        const Json& p = list[n];
        const std::string at = entryAt(controllerAt(ctrl, "phys"), n);
        // The far end's PHY number falls back to the entry's own position, so PHY 3 without an
        // "attachedPhy" reports 3.
        KX_SAS_PHY_CONNECTION& e = out.phy[n];
        // The PHY of the far end: an expander says which of its PHYs it is.
        e.phyIdentifier = static_cast<U8>(num(p, "attachedPhy", n));
        e.connectorIndex = connectorOf(p, connectors, at);
        // An attached drive gives the address and kind of the far end.
        U8 device = 0;
        bool sata = false;
        // One bit per protocol, at the positions given in kProtocols.
        U32 protocols = 0;
        if (!member(p, "drive").is_null()) {
            if (!cfg)
                cfg = liveConfig(ctrl);
            const CfgDrive* d = cfg->drive(static_cast<U16>(num(p, "drive")));
            if (!d)
                throw ScenarioError(at + ".drive: no such drive");
            // Such a drive has no SAS or SATA link and belongs in the "lanes" list, so an entry
            // that puts it on a PHY is an error in the scenario.
            if (d->intf == 5)
                throw ScenarioError(at + ".drive: an NVMe drive is reached through lanes");
            // Only the first of the drive's addresses is used. The address, the device type and
            // the protocols are provisional until the entry's own members have been read.
            e.sasAddr = d->sasAddr[0];
            device = 1;
            // A SATA drive is flagged as such and gets no protocol bit; other drives count as SSP
            // targets.
            sata = d->intf == 3;
            if (!sata)
                protocols = 1u << 5;  // an SSP target
        }
        // The value just taken from the drive is passed as the default, so it stays unless the
        // entry gives an address. With neither a drive nor an address the result is 0.
        e.sasAddr = num(p, "sasAddress", e.sasAddr);
        device = codeOf(p, "device", kAttachedDevices, device);
        sata = flag(p, "sata", sata);
        const Json& named = member(p, "protocols");
        // A list replaces what the drive implied and does not add to it, so an empty list clears
        // the SSP target bit. The lookup is used without a null test because checkPhys accepted
        // the names.
        if (named.is_array()) {
            protocols = 0;
            for (const Json& pr : named)
                protocols |= 1u << byName(kProtocols, pr)->code;
        }
        e.options.disableSASLinkSpeedControl = flag(p, "speedControlDisabled") ? 1 : 0;
        e.attached.deviceType = device;
        e.attached.deviceIsSata = sata ? 1 : 0;
        // The shift binds tighter than the AND, so these lines pick out single bits. A mask of
        // 0x24 sets sspInitiator (bit 2) and sspTarget (bit 5).
        e.attached.smpInitiator = protocols >> 0 & 1;
        e.attached.stpInitiator = protocols >> 1 & 1;
        e.attached.sspInitiator = protocols >> 2 & 1;
        e.attached.smpTarget = protocols >> 3 & 1;
        e.attached.stpTarget = protocols >> 4 & 1;
        e.attached.sspTarget = protocols >> 5 & 1;
        e.attached.disabled = flag(p, "disabled") ? 1 : 0;
        // Port 0 is a real port, so a separate valid bit tells it from a PHY that belongs to none.
        if (!member(p, "port").is_null()) {
            e.attached.sasPortNumber = num(p, "port") & 0x3F;
            e.attached.sasPortNumberValid = 1;
        }
        // The two speeds have different defaults: without a setting the limit is "no limit", while
        // the running speed is "unknown".
        e.attached.linkSpeedControl =
            codeOf(p, "linkSpeed", kLinkSpeeds, KX_SAS_PHY_LINK_SPEED_NO_LIMIT) & 0x3F;
        e.attached.currentSpeed =
            codeOf(p, "currentSpeed", kCurrentSpeeds, KX_SAS_PHY_LINK_SPEED_UNKNOWN);
    }
    return out;
}

// Lanes are numbered by their place in the list, and setLaneSpeed addresses them by the same
// number. Inserting an entry in the middle therefore renumbers those after it.
KX_PCIE_LANE_CONNECTIONS lanesOf(const Json& ctrl) {
    KX_PCIE_LANE_CONNECTIONS out;
    std::memset(&out, 0, sizeof(out));
    const Json& list = listOf(ctrl, "lanes");
    const size_t connectors = listOf(ctrl, "connectors").size();
    out.count = static_cast<U32>(list.size());
    for (size_t n = 0; n < list.size(); ++n) {
        const Json& l = list[n];
        KX_PCIE_LANE_CONNECTION& e = out.lane[n];
        e.wwid = num(l, "wwid");
        e.laneIdentifier = static_cast<U16>(n);
        e.currentClkMode = num(l, "clockMode") & 0x3;
        e.deviceType = codeOf(l, "device", kLaneDevices, KX_PCIE_DEVICE_NO_DEVICE) & 0xF;
        e.connectorIndex = connectorOf(l, connectors, entryAt(controllerAt(ctrl, "lanes"), n));
        // The supported speeds add up to a bit mask. A lane without the list supports none, and
        // setLaneSpeed then refuses any speed for it.
        for (const Json& s : listOf(l, "supportedSpeeds"))
            e.supportedLaneSpeed |= byName(kLaneSpeeds, s)->code;
        e.disabled = flag(l, "disabled") ? 1 : 0;
        // As with SAS ports, link 0 is a valid number, so the valid bit marks whether a link was
        // given.
        if (!member(l, "link").is_null()) {
            e.pcieLinkNumber = num(l, "link") & 0x3F;
            e.linkNumberValid = 1;
        }
        e.laneSpeedControl = codeOf(l, "speed", kLaneSpeeds, KX_PCIE_LANE_SPEED_UNKNOWN);
        e.currentSpeed = codeOf(l, "currentSpeed", kLaneSpeeds, KX_PCIE_LANE_SPEED_UNKNOWN);
    }
    return out;
}

// Slots past the list stay zero, and writeMuxList later expects them back unchanged.
KX_SAS_MUX_LIST muxesOf(const Json& ctrl) {
    KX_SAS_MUX_LIST out;
    std::memset(&out, 0, sizeof(out));
    const Json& list = listOf(ctrl, "muxes");
    out.sasMuxCount = static_cast<U8>(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        out.sasMuxMode[i] = byName(kMuxModes, list[i])->code;
    return out;
}

// The record as the controller holds it: a preset under "records", else the
// one built from the members.
template <typename Record>
Record current(const Json& ctrl, const char* name, Record (*build)(const Json&)) {
    // A stored record is returned byte for byte. The members are then not looked at, so errors
    // that only a builder finds, such as a missing connector, do not show up.
    std::vector<U8> stored;
    if (!storedRecord(ctrl, name, sizeof(Record), stored))
        return build(ctrl);
    Record r;
    // Copied because the stored bytes are a plain byte vector and not an object of the record's
    // type.
    std::memcpy(&r, stored.data(), sizeof(r));
    return r;
}

// Like the three readers below, it works the record out anew for the request, so a change made by
// an earlier write shows without any cache to refresh.
U32 readConnectors(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    const KX_SAS_CONNECTORS r = current(ctrl, kConnectorsRecord, connectorsOf);
    return answer(c, in, data, reads, &r, sizeof(r));
}

U32 readPhys(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    const KX_SAS_PHY_CONNECTIONS r = current(ctrl, kPhysRecord, physOf);
    return answer(c, in, data, reads, &r, sizeof(r));
}

U32 readLanes(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    const KX_PCIE_LANE_CONNECTIONS r = current(ctrl, kLanesRecord, lanesOf);
    return answer(c, in, data, reads, &r, sizeof(r));
}

U32 readMuxList(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    const KX_SAS_MUX_LIST r = current(ctrl, kMuxRecord, muxesOf);
    return answer(c, in, data, reads, &r, sizeof(r));
}

// Decides where a write is kept. It has to agree with the choice current() makes for reads,
// otherwise a change would go to the members while reads still answer from the preset.
bool hasRecord(const Json& ctrl, const char* name) {
    return !member(member(ctrl, "records"), name).is_null();
}

// The multiplexers are the board's: their number is fixed, a position without
// one stays without one, and a present one takes the modes 1-3.
U32 writeMuxList(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    // The length has to be confirmed before the copy below reads a full record from the data.
    if (!carries(in, sizeof(KX_SAS_MUX_LIST)))
        return status::kFwInvalidParameter;
    const KX_SAS_MUX_LIST now = current(ctrl, kMuxRecord, muxesOf);
    KX_SAS_MUX_LIST next;
    std::memcpy(&next, data, sizeof(next));
    if (next.sasMuxCount != now.sasMuxCount)
        return status::kFwInvalidParameter;
    // The whole list is judged before anything is stored, so a refused request changes nothing.
    // The built-in first board has two multiplexers: slots 0 and 1 take any mode except "none",
    // and slots 2 and 3 must return the value they were read with.
    for (size_t i = 0; i < kMuxSlots; ++i) {
        const bool present = i < now.sasMuxCount && now.sasMuxMode[i] != SAS_MUX_NO_MUX;
        if (present ? (next.sasMuxMode[i] == SAS_MUX_NO_MUX || next.sasMuxMode[i] > SAS_MUX_AUTO)
                    : next.sasMuxMode[i] != now.sasMuxMode[i])
            return status::kFwInvalidParameter;
    }
    // With a preset, the caller's bytes are stored as the new record and the "muxes" member is
    // left as it was.
    if (hasRecord(ctrl, kMuxRecord)) {
        storeRecord(s, ctrl, kMuxRecord, data, sizeof(next));
        return status::kOk;
    }
    Json muxes = Json::array();
    // The accepted modes all have names here, so nameOf cannot return null for them. Only the
    // slots in use are written, which keeps the list's length.
    for (size_t i = 0; i < next.sasMuxCount; ++i)
        muxes.push_back(nameOf(kMuxModes, next.sasMuxMode[i]));
    controllerDoc(s, ctrl)["muxes"] = muxes;
    s.dirty = true;
    return status::kOk;
}

// The rates above 6 Gb/s are the board's: a limit it cannot run at is no
// setting.
bool boardRunsAt(Session& s, const Json& ctrl, U8 speed) {
    // Only the two fastest settings depend on the board's flags. The lower speeds and "no limit"
    // pass for any board.
    const KX_CTRL_INFO info = identity(s, ctrl);
    if (speed == KX_SAS_PHY_LINK_SPEED_12G)
        return info.deviceInterface.SAS_12G;
    if (speed == KX_SAS_PHY_LINK_SPEED_22_5G)
        return info.deviceInterface.SAS_22_5G;
    return true;
}

// Mailbox byte 0 names the PHY, byte 1 the setting. A lower limit than the
// PHY runs at makes the link come up again at the limit.
U32 setLinkSpeed(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    // A board without the feature answers as if the request were unknown, not as if a parameter
    // were wrong. The test comes first, so bad parameters do not change that answer.
    if (!identity(s, ctrl).adapterOperations2.supportSetLinkSpeed)
        return status::kFwInvalidDcmd;
    const U8 phy = in.mbox.b[0];
    const U8 speed = in.mbox.b[1];
    // A working copy: the refusals below can return at any point without undoing anything.
    KX_SAS_PHY_CONNECTIONS phys = current(ctrl, kPhysRecord, physOf);
    // A preset record brings its own count, which may exceed the table, so the slot limit is
    // tested as well. The name lookup refuses codes that are not a limit, "unknown" among them.
    if (phy >= phys.count || phy >= kPhySlots || !nameOf(kLinkSpeeds, speed))
        return status::kFwInvalidParameter;
    KX_SAS_PHY_CONNECTION& e = phys.phy[phy];
    // A PHY whose speed control is switched off takes no limit, not even "no limit".
    if (e.options.disableSASLinkSpeedControl || !boardRunsAt(s, ctrl, speed))
        return status::kFwInvalidParameter;
    e.attached.linkSpeedControl = speed;
    const U8 now = static_cast<U8>(e.attached.currentSpeed);
    // Compares the codes by size, which works only while a faster speed has the larger code, so
    // the two special codes are ruled out first. A link at 12G given a 6G limit drops to 6G; one
    // at 6G given a 12G limit stays at 6G. Lifting a limit does not raise the running speed.
    const bool slower = speed != KX_SAS_PHY_LINK_SPEED_NO_LIMIT &&
                        now != KX_SAS_PHY_LINK_SPEED_NO_LIMIT &&
                        now != KX_SAS_PHY_LINK_SPEED_UNKNOWN && now > speed;
    if (slower)
        e.attached.currentSpeed = speed;
    if (hasRecord(ctrl, kPhysRecord)) {
        storeRecord(s, ctrl, kPhysRecord, reinterpret_cast<const U8*>(&phys), sizeof(phys));
        return status::kOk;
    }
    // Without a preset the table was built from this list, so the position checked against its
    // count exists here. Only the affected members change; the rest of the entry stays as the
    // scenario wrote it.
    Json& entry = controllerDoc(s, ctrl)["phys"][phy];
    entry["linkSpeed"] = nameOf(kLinkSpeeds, speed);
    // Written only when the link slowed, so a PHY with no stated speed does not gain one. The
    // limit's name is also in kCurrentSpeeds, so the lookup succeeds.
    if (slower)
        entry["currentSpeed"] = nameOf(kCurrentSpeeds, speed);
    s.dirty = true;
    return status::kOk;
}

// Requests that name a PHY or lane and a value in bytes 0 and 1 keep the
// rest of the mailbox zero.
bool onlyTwoMailboxBytes(const QJ_DCMD_INPUT_T& in) {
    // Starts at 2 because bytes 0 and 1 carry the request. One stray byte anywhere after them is
    // enough for a refusal.
    for (size_t i = 2; i < sizeof(in.mbox.b); ++i) {
        if (in.mbox.b[i] != 0)
            return false;
    }
    return true;
}

// Mailbox byte 0 names the PHY (255: every PHY of the table), byte 1 the
// state: 1 enables, 0 disables. The rest of the mailbox is 0.
U32 setPhyState(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!identity(s, ctrl).adapterOperationExt.adapterOperations6.supportPhyStateControl)
        return status::kFwInvalidDcmd;
    const U8 phy = in.mbox.b[0];
    const U8 enable = in.mbox.b[1];
    KX_SAS_PHY_CONNECTIONS phys = current(ctrl, kPhysRecord, physOf);
    // Held to the table's size because the count of a preset record is taken as stored.
    const size_t count = std::min<size_t>(phys.count, kPhySlots);
    if ((phy != kEveryPhy && phy >= count) || enable > 1 || !onlyTwoMailboxBytes(in))
        return status::kFwInvalidParameter;
    // A half-open range covers both forms: PHY 5 gives 5 to 6, and 255 gives 0 to the count.
    // Widening before the addition states that the end is not a byte.
    const size_t first = phy == kEveryPhy ? 0 : phy;
    const size_t end = phy == kEveryPhy ? count : size_t(phy) + 1;
    for (size_t n = first; n < end; ++n)
        phys.phy[n].attached.disabled = enable ? 0 : 1;
    if (hasRecord(ctrl, kPhysRecord)) {
        storeRecord(s, ctrl, kPhysRecord, reinterpret_cast<const U8*>(&phys), sizeof(phys));
        return status::kOk;
    }
    Json& list = controllerDoc(s, ctrl)["phys"];
    // Enabling removes the member, since an absent "disabled" already means enabled; this also
    // works when the member was not there. Disabling writes it out.
    for (size_t n = first; n < end; ++n) {
        if (enable)
            list[n].erase("disabled");
        else
            list[n]["disabled"] = true;
    }
    s.dirty = true;
    return status::kOk;
}

// Mailbox byte 0 names the lane, byte 1 one speed bit the lane supports;
// kept as the lane's setting.
U32 setLaneSpeed(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!identity(s, ctrl).adapterOperationExt.adapterOperations5.supportPCIe)
        return status::kFwInvalidDcmd;
    const U8 lane = in.mbox.b[0];
    const U8 speed = in.mbox.b[1];
    KX_PCIE_LANE_CONNECTIONS lanes = current(ctrl, kLanesRecord, lanesOf);
    // The lookup takes a single listed speed, so two speed bits in one request are refused. The
    // entry is kept because its name is what goes into the document.
    const Named* named = byCode(kLaneSpeeds, speed);
    if (lane >= std::min<size_t>(lanes.count, kLaneSlots) || !named ||
        speed == KX_PCIE_LANE_SPEED_UNKNOWN || !onlyTwoMailboxBytes(in))
        return status::kFwInvalidParameter;
    KX_PCIE_LANE_CONNECTION& e = lanes.lane[lane];
    // The code must be among the bits the lane supports: a lane that lists only 2.5GT and 5GT
    // refuses 8GT.
    if (!(e.supportedLaneSpeed & speed))
        return status::kFwInvalidParameter;
    // Only the setting changes. Unlike setLinkSpeed, the lane's current speed is left alone even
    // when the new setting is lower.
    e.laneSpeedControl = speed;
    if (hasRecord(ctrl, kLanesRecord)) {
        storeRecord(s, ctrl, kLanesRecord, reinterpret_cast<const U8*>(&lanes), sizeof(lanes));
        return status::kOk;
    }
    controllerDoc(s, ctrl)["lanes"][lane]["speed"] = named->name;
    s.dirty = true;
    return status::kOk;
}

// A SAS address is a NAA 5 name; the firmware takes no other.
bool isSasAddress(U64 address) {
    // Looks at the top four bits only: 0x5000000000000001 passes, while 0 and addresses that start
    // with another digit do not.
    return address >> 60 == 0x5;
}

// The controller's SAS address is its "sasAddress" member, which the
// manufacturing defaults report; a preset defaults record keeps it too.
void keepSasAddress(Session& s, const Json& ctrl, U64 address) {
    // There is no return after the record is stored, because the member below must follow in any
    // case: fillCtrlInfo takes the controller's port addresses from it.
    if (hasRecord(ctrl, kMfcRecord)) {
        KX_MFC_DEFAULTS mfc = recordOrZeros<KX_MFC_DEFAULTS>(ctrl, kMfcRecord);
        mfc.sasAddr = address;
        storeRecord(s, ctrl, kMfcRecord, reinterpret_cast<const U8*>(&mfc), sizeof(mfc));
    }
    char text[24];
    // Written as text with all 16 digits, such as "0x5000000000000001", in the form in which the
    // scenarios give 64-bit numbers. That is 18 characters and the terminator, which fits the
    // buffer. The cast matches the format's argument type.
    std::snprintf(text, sizeof(text), "0x%016llX", static_cast<unsigned long long>(address));
    controllerDoc(s, ctrl)["sasAddress"] = text;
    s.dirty = true;
}

// Kept where the defaults are answered from: the stored record, else the
// structured member.
void keepDirectPdMapping(Session& s, const Json& ctrl, U8 mapping) {
    // The preset record, if there is one, gets the single changed field and keeps its other
    // contents. The member below is written in either case.
    if (hasRecord(ctrl, kMfcRecord)) {
        KX_MFC_DEFAULTS mfc = recordOrZeros<KX_MFC_DEFAULTS>(ctrl, kMfcRecord);
        mfc.directPdMapping = mapping;
        storeRecord(s, ctrl, kMfcRecord, reinterpret_cast<const U8*>(&mfc), sizeof(mfc));
    }
    // Indexing creates "mfcDefaults" when the controller has none, so a first change needs no
    // preparation.
    controllerDoc(s, ctrl)["mfcDefaults"]["directPdMapping"] = mapping;
    s.dirty = true;
}

// Mailbox word 0 holds the high half of the address, word 1 the low half.
U32 setSasAddress(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Words 0x50000000 and 0x00000001 give 0x5000000000000001. The third word has to be 0.
    const U64 address = U64(in.mbox.w[0]) << 32 | in.mbox.w[1];
    if (!isSasAddress(address) || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    keepSasAddress(s, ctrl, address);
    return status::kOk;
}

// The whole defaults record comes back; only its SAS address may differ from
// what the board holds, the other defaults being set when it was made.
U32 writeMfcDefaults(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                     bool) {
    if (!carries(in, sizeof(KX_MFC_DEFAULTS)))
        return status::kFwInvalidParameter;
    // What the board holds is fetched through the registered read handler, so the comparison is
    // made with the same bytes a caller gets when reading the defaults.
    KX_MFC_DEFAULTS held;
    std::memset(&held, 0, sizeof(held));
    const DcmdHandler read = dcmdHandler(KX_DCMD_CTRL_MFC_DEFAULTS_GET);
    if (!read)
        return status::kFwInvalidCmd;
    // A copy of the request turned into a read: the opcode, the direction and the buffer are
    // replaced, and the transfer length stays, having been checked against the record's size
    // above.
    QJ_DCMD_INPUT_T get = in;
    get.opCode = KX_DCMD_CTRL_MFC_DEFAULTS_GET;
    get.flags = QJ_DIR_READ;
    get.pData = &held;
    // The inner read gets a Call of its own, so whatever it notes there does not mix with the
    // answer to the write. Only the parameter is carried over.
    Call quiet;
    quiet.param = c.param;
    const U32 readStatus = read(s, quiet, ctrl, get, reinterpret_cast<U8*>(&held), true);
    // If the defaults cannot be read, there is nothing to compare with, so the read's status is
    // passed on and nothing is kept.
    if (readStatus != status::kOk)
        return readStatus;
    KX_MFC_DEFAULTS next;
    std::memcpy(&next, data, sizeof(next));
    // Direct drive mapping is the one default a user may change (taken at
    // the next start): off or on.
    const U8 mapping = next.directPdMapping;
    // The requested value was saved just above; putting the held one in its place keeps this field
    // out of the byte comparison below.
    next.directPdMapping = held.directPdMapping;
    // The first byte after the SAS address. The comparison runs from here to the end of the
    // record, so the address itself takes no part in it.
    const size_t rest = offsetof(KX_MFC_DEFAULTS, sasAddr) + sizeof(next.sasAddr);
    // All conditions are met before the first value is kept, so a write with a good address but a
    // changed default leaves the address as it was.
    if (!isSasAddress(next.sasAddr) || mapping > 1 ||
        std::memcmp(reinterpret_cast<const U8*>(&next) + rest,
                    reinterpret_cast<const U8*>(&held) + rest, sizeof(next) - rest) != 0)
        return status::kFwInvalidParameter;
    keepSasAddress(s, ctrl, next.sasAddr);
    // Skipped when nothing changed, so a write of the address alone does not add a mapping to the
    // document.
    if (mapping != held.directPdMapping)
        keepDirectPdMapping(s, ctrl, mapping);
    return status::kOk;
}

// The built-in tri-mode board: two x8 connectors of eight PHYs each; the
// backplane's twelve drives sit on PHYs 0-11 (the SATA hard disk on PHY 9 held
// to 6 Gb/s), and the NVMe drive takes lanes 12-15 as one x4 link.
static DefaultControllerPatch triModeBoard{0, R"JSON({
  "connectors": [
    { "name": "C0 & C1", "location": "internal" },
    { "name": "C2 & C3", "location": "internal" }
  ],
  "phys": [
    { "connector": 0, "drive": 8, "port": 0, "currentSpeed": "12G" },
    { "connector": 0, "drive": 9, "port": 1, "currentSpeed": "12G" },
    { "connector": 0, "drive": 12, "port": 2, "currentSpeed": "12G" },
    { "connector": 0, "drive": 13, "port": 3, "currentSpeed": "12G" },
    { "connector": 0, "drive": 10, "port": 4, "currentSpeed": "6G" },
    { "connector": 0, "drive": 14, "port": 5, "currentSpeed": "6G" },
    { "connector": 0, "drive": 15, "port": 6, "currentSpeed": "12G" },
    { "connector": 0, "drive": 16, "port": 7, "currentSpeed": "22.5G" },
    { "connector": 1, "drive": 17, "port": 8, "currentSpeed": "22.5G" },
    { "connector": 1, "drive": 18, "port": 9, "currentSpeed": "6G", "linkSpeed": "6G" },
    { "connector": 1, "drive": 19, "port": 10, "currentSpeed": "6G" },
    { "connector": 1, "drive": 20, "port": 11, "currentSpeed": "12G" },
    { "connector": 1 },
    { "connector": 1 },
    { "connector": 1 },
    { "connector": 1 }
  ],
  "lanes": [
    { "connector": 0, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 0, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 0, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 0, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 0, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 0, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 0, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 0, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 1, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 1, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 1, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 1, "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"] },
    { "connector": 1, "device": "nvme", "wwid": "0x002538B801A1C3D4", "link": 0,
      "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"], "currentSpeed": "16GT" },
    { "connector": 1, "device": "nvme", "wwid": "0x002538B801A1C3D4", "link": 0,
      "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"], "currentSpeed": "16GT" },
    { "connector": 1, "device": "nvme", "wwid": "0x002538B801A1C3D4", "link": 0,
      "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"], "currentSpeed": "16GT" },
    { "connector": 1, "device": "nvme", "wwid": "0x002538B801A1C3D4", "link": 0,
      "supportedSpeeds": ["2.5GT", "5GT", "8GT", "16GT"], "currentSpeed": "16GT" }
  ]
})JSON"};
// SMP requests may name the port (bit 4); PHYs can be switched on and off
// (bit 25).
static DefaultCapabilityBits triModePhyControl{0, "adapterOperations6", 1u << 4 | 1u << 25};

// The smaller board: one x8 connector, two SATA drives attached directly.
static DefaultControllerPatch eightPortBoard{3, R"JSON({
  "connectors": [ { "name": "C0 & C1", "location": "internal" } ],
  "phys": [
    { "connector": 0, "drive": 4, "port": 0, "currentSpeed": "6G" },
    { "connector": 0, "drive": 5, "port": 1, "currentSpeed": "6G" },
    { "connector": 0 }, { "connector": 0 }, { "connector": 0 }, { "connector": 0 },
    { "connector": 0 }, { "connector": 0 }
  ]
})JSON"};

// Ties the request codes to the handlers, which share one signature for this reason. The read of
// the manufacturing defaults is not in this table; writeMfcDefaults finds it by its code and
// refuses the write if there is none.
static DcmdRegistration registration{
    {KX_DCMD_SAS_CONFIG_GET_CONNECTORS, readConnectors},
    {KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, readPhys},
    {KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS, readLanes},
    {KX_DCMD_SAS_CONFIG_MUX_MODE_GET_LIST, readMuxList},
    {KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST, writeMuxList},
    {KX_DCMD_SAS_CONFIG_SET_LINK_SPEED, setLinkSpeed},
    {KX_DCMD_SAS_CONFIG_SET_PHY_STATE, setPhyState},
    {KX_DCMD_PCIE_CONFIG_SET_LANE_SPEED, setLaneSpeed},
    {KX_DCMD_CTRL_MFC_DEFAULTS_SASADDR_SET, setSasAddress},
    {KX_DCMD_CTRL_MFC_DEFAULTS_SET, writeMfcDefaults},
};

}  // namespace

}  // namespace corbelixsim
