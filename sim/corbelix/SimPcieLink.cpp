// The PCIe link configuration of a controller whose drive-side lanes can be
// grouped into links of chosen widths: the lane groups of eight lanes, the
// configuration each group runs and the one it takes at the next start, and
// the configurations the firmware offers. Kept in the controller member
// "pcieLinkConfig"; only a board that announces PCIe drives answers it.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPcieLinkConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr const char* kLinkConfig = "pcieLinkConfig";
constexpr U64 kU8Max = 0xFF;
// The entries a firmware lists; the tool's record has no fixed limit.
constexpr size_t kMaxConfigs = 32;

void checkGroupIds(const Json& value, const char* key, const std::string& where) {
    checkArray(value, key, KX_PCIE_MAX_CSW, where);
    const Json& ids = member(value, key);
    for (size_t i = 0; ids.is_array() && i < ids.size(); ++i) {
        U64 id = 0;
        if (!ids[i].is_null() && (!parseUnsigned(ids[i], id) || id >= KX_PCIE_NO_LINK_CONFIG))
            throw ScenarioError(where + "." + key + "[" + std::to_string(i) +
                                "]: not a configuration id 0-254 or null");
    }
}

void checkLinkConfig(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value,
                   {"support", "cswCount", "pdbCount", "pdbPerCsw", "lanePerPdb", "current",
                    "pending", "configs"},
                   where);
    checkUnsigned(value, "support", 7, where);
    checkUnsigned(value, "cswCount", KX_PCIE_MAX_CSW, where);
    for (const char* k : {"pdbCount", "pdbPerCsw", "lanePerPdb"})
        checkUnsigned(value, k, kU8Max, where);
    checkGroupIds(value, "current", where);
    checkGroupIds(value, "pending", where);
    checkArray(value, "configs", kMaxConfigs, where);
    const Json& configs = member(value, "configs");
    for (size_t i = 0; configs.is_array() && i < configs.size(); ++i) {
        const std::string at = where + ".configs[" + std::to_string(i) + "]";
        const Json& c = configs[i];
        if (!c.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(c, {"id", "startLane", "disabledOnCsw", "widths"}, at);
        if (c.find("id") == c.end())
            throw ScenarioError(at + ".id: missing");
        checkUnsigned(c, "id", KX_PCIE_NO_LINK_CONFIG - 1, at);
        checkUnsigned(c, "startLane", KX_PCIE_LANES_PER_CSW - 1, at);
        checkUnsigned(c, "disabledOnCsw", kU8Max, at);
        checkArray(c, "widths", KX_PCIE_MAX_LINKS_PER_CONFIG, at);
        const Json& widths = member(c, "widths");
        U64 lanes = num(c, "startLane");
        for (size_t w = 0; widths.is_array() && w < widths.size(); ++w) {
            U64 width = 0;
            if (!parseUnsigned(widths[w], width) || width == 0 || width > 16)
                throw ScenarioError(at + ".widths[" + std::to_string(w) + "]: not a width 1-16");
            lanes += width;
        }
        // A configuration is laid over the lanes of the groups it spans.
        if (lanes > KX_PCIE_MAX_CSW * KX_PCIE_LANES_PER_CSW)
            throw ScenarioError(at + ".widths: more lanes than the controller has");
    }
}

U8 groupId(const Json& ids, size_t i) {
    if (!ids.is_array() || i >= ids.size() || ids[i].is_null())
        return KX_PCIE_NO_LINK_CONFIG;
    U64 id = 0;
    parseUnsigned(ids[i], id);
    return static_cast<U8>(id);
}

std::vector<U8> linkConfigOf(const Json& lc) {
    const Json& configs = member(lc, "configs");
    const U32 count = configs.is_array() ? static_cast<U32>(configs.size()) : 0;
    std::vector<U8> bytes(kxPcieLinkConfigSize(count), 0);
    KX_PCIE_LINK_CONFIG head;
    std::memset(&head, 0, sizeof(head));
    head.size = static_cast<U32>(bytes.size());
    head.supportLinkConfig = static_cast<U32>(num(lc, "support")) & 7u;
    head.cswCount = static_cast<U8>(num(lc, "cswCount"));
    head.pdbCount = static_cast<U8>(num(lc, "pdbCount"));
    head.pdbPerCsw = static_cast<U8>(num(lc, "pdbPerCsw"));
    head.lanePerPDB = static_cast<U8>(num(lc, "lanePerPdb"));
    for (size_t i = 0; i < KX_PCIE_MAX_CSW; ++i) {
        head.currentCSWConfig[i] = groupId(member(lc, "current"), i);
        head.pendingCSWConfig[i] = groupId(member(lc, "pending"), i);
    }
    head.linkConfigCount = static_cast<U8>(count);
    std::memcpy(bytes.data(), &head, offsetof(KX_PCIE_LINK_CONFIG, linkConfigInfo));
    for (U32 i = 0; i < count; ++i) {
        const Json& c = configs[i];
        KX_PCIE_LINK_CONFIG_INFO e;
        std::memset(&e, 0, sizeof(e));
        e.linkConfigIndex = static_cast<U8>(num(c, "id"));
        e.startLaneIdentifier = static_cast<U8>(num(c, "startLane"));
        e.disabledOnCSWBitmask = static_cast<U8>(num(c, "disabledOnCsw"));
        const Json& widths = member(c, "widths");
        e.linkCount = static_cast<U8>(widths.is_array() ? widths.size() : 0);
        for (size_t w = 0; w < e.linkCount; ++w) {
            U64 width = 0;
            parseUnsigned(widths[w], width);
            e.linkWidths[w] = static_cast<U8>(width);
        }
        std::memcpy(bytes.data() + kxPcieLinkConfigSize(i), &e, sizeof(e));
    }
    return bytes;
}

// The head tells the caller how many entries to make room for, so a read of
// the 80-byte default length is answered cut to that length; a buffer too
// small for the head is refused.
U32 readLinkConfig(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    if (!identity(s, ctrl).adapterOperationExt.adapterOperations5.supportPCIe)
        return status::kFwInvalidDcmd;
    if (in.dataTransferLength < offsetof(KX_PCIE_LINK_CONFIG, linkConfigInfo))
        return status::kFwInvalidParameter;
    const std::vector<U8> bytes = linkConfigOf(member(ctrl, kLinkConfig));
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

// Byte 0 the lane group (255: every group), byte 1 the configuration id.
// The configuration must be one offered and allowed on each group named; a
// group asked for the configuration it runs drops what was pending. The
// change waits for the next start: 116 while anything is pending, 0 when
// the request changed nothing.
U32 setLinkConfig(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!identity(s, ctrl).adapterOperationExt.adapterOperations5.supportPCIe)
        return status::kFwInvalidDcmd;
    const Json& lc = member(ctrl, kLinkConfig);
    const U64 support = num(lc, "support");
    if (support != KX_PCIE_LINK_CONFIG_HOMOGENEOUS && support != KX_PCIE_LINK_CONFIG_HETEROGENEOUS)
        return status::kFwInvalidCmd;
    for (size_t i = 2; i < sizeof(in.mbox.b); ++i) {
        if (in.mbox.b[i] != 0)
            return status::kFwInvalidParameter;
    }
    const U8 group = in.mbox.b[0];
    const U8 id = in.mbox.b[1];
    const U64 groups = num(lc, "cswCount");
    // Groups configured alike take a configuration all together.
    if (group != KX_PCIE_NO_LINK_CONFIG &&
        (group >= groups || support == KX_PCIE_LINK_CONFIG_HOMOGENEOUS))
        return status::kFwInvalidParameter;
    const Json& configs = member(lc, "configs");
    const Json* offered = nullptr;
    for (size_t i = 0; configs.is_array() && i < configs.size() && !offered; ++i) {
        if (num(configs[i], "id") == id)
            offered = &configs[i];
    }
    if (!offered)
        return status::kFwInvalidParameter;
    const U64 disabledOn = num(*offered, "disabledOnCsw");
    const U64 first = group == KX_PCIE_NO_LINK_CONFIG ? 0 : group;
    const U64 last = group == KX_PCIE_NO_LINK_CONFIG ? groups : group + 1u;
    for (U64 g = first; g < last; ++g) {
        if (disabledOn >> g & 1)
            return status::kFwInvalidParameter;
    }
    Json& doc = controllerDoc(s, ctrl)[kLinkConfig];
    Json current = member(lc, "current").is_array() ? member(lc, "current") : Json::array();
    Json pending = member(lc, "pending").is_array() ? member(lc, "pending") : Json::array();
    while (pending.size() < groups)
        pending.push_back(nullptr);
    for (U64 g = first; g < last; ++g)
        pending[g] = groupId(current, g) == id ? Json() : Json(id);
    bool waiting = false;
    for (U64 g = 0; g < groups; ++g)
        waiting = waiting || groupId(pending, g) != KX_PCIE_NO_LINK_CONFIG;
    doc["pending"] = pending;
    s.dirty = true;
    return waiting ? static_cast<U32>(OXU_STAT_OK_REBOOT_REQUIRED) : status::kOk;
}

static ControllerMember linkConfigMember{kLinkConfig, checkLinkConfig};

static DcmdRegistration registration{
    {KX_DCMD_PCIE_LINK_CONFIG_GET, readLinkConfig},
    {KX_DCMD_PCIE_LINK_CONFIG_SET, setLinkConfig},
};

// The tri-mode board splits its sixteen lanes into two groups: the first runs
// one x8 link, the second two x4 links (the NVMe drive on lanes 12-15) and
// goes to four x2 links at the next start; one more layout is offered.
static DefaultControllerPatch triModeLinks{0, R"JSON({
  "pcieLinkConfig": {
    "support": 1,
    "cswCount": 2,
    "pdbCount": 4,
    "pdbPerCsw": 2,
    "lanePerPdb": 4,
    "current": [ 0, 1 ],
    "pending": [ null, 2 ],
    "configs": [
      { "id": 0, "widths": [ 8 ] },
      { "id": 1, "widths": [ 4, 4 ] },
      { "id": 2, "widths": [ 2, 2, 2, 2 ] },
      { "id": 3, "startLane": 4, "widths": [ 4 ] }
    ]
  }
})JSON"};

}  // namespace

void applyPendingLinkConfig(Session& s, const Json& ctrl) {
    const Json& lc = member(ctrl, kLinkConfig);
    const Json& pending = member(lc, "pending");
    if (!pending.is_array() || pending.empty())
        return;
    Json current = member(lc, "current").is_array() ? member(lc, "current") : Json::array();
    for (size_t g = 0; g < pending.size(); ++g) {
        if (groupId(pending, g) == KX_PCIE_NO_LINK_CONFIG)
            continue;
        while (current.size() <= g)
            current.push_back(nullptr);
        current[g] = groupId(pending, g);
    }
    Json& doc = controllerDoc(s, ctrl)[kLinkConfig];
    doc["current"] = current;
    doc.erase("pending");
    s.dirty = true;
}

}  // namespace corbelixsim
