// High availability: how many controller nodes the board supports, whether a
// peer controller shares its drives and why the two may not work together,
// and the HA mode the firmware keeps. The scenario describes them in the
// controller's member "highAvailability"; the cluster domain id is the
// controller's "clusterId".
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

constexpr const char* kHa = "highAvailability";

// From two nodes on the board is a cluster member; below, the node byte only
// says whether clustering is permitted (1) and the next byte whether it is
// active.
constexpr U64 kClusterNodes = 2;
// The HA modes the firmware keeps.
constexpr U64 kMaxMode = 1;

struct Reason {
    const char* name;
    void (*set)(KX_CTRL_INFO& info);
};

constexpr Reason kReasons[] = {
    {"hardware", [](KX_CTRL_INFO& i) { i.cluster.hwIncompatible = 1; }},
    {"firmwareLevel", [](KX_CTRL_INFO& i) { i.cluster.fwVersionMismatch = 1; }},
    {"properties", [](KX_CTRL_INFO& i) { i.cluster.ctrlPropIncompatible = 1; }},
    {"securityKey", [](KX_CTRL_INFO& i) { i.cluster.securityKeyMismatch = 1; }},
};

const Reason* reasonNamed(const Json& name) {
    for (const Reason& r : kReasons) {
        if (name.is_string() && name.get_ref<const std::string&>() == r.name)
            return &r;
    }
    return nullptr;
}

void checkPeer(const Json& peer, const std::string& where) {
    if (!peer.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(peer, {"present", "incompatible", "reasons"}, where);
    checkBool(peer, "present", where);
    checkBool(peer, "incompatible", where);
    checkArray(peer, "reasons", sizeof(kReasons) / sizeof(kReasons[0]), where);
    const Json& reasons = member(peer, "reasons");
    if (reasons.is_null())
        return;
    for (const Json& name : reasons) {
        if (!reasonNamed(name))
            throw ScenarioError(where + ".reasons: " + name.dump() +
                                " is not hardware, firmwareLevel, properties or securityKey");
    }
}

// A board that is no cluster member reports no peer and no cluster state,
// and one that is a member has no "active" byte.
void checkHighAvailability(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(
        value, {"maxNodes", "clusterActive", "passive", "exclusiveVdNotSupported", "peer", "mode"},
        where);
    checkUnsigned(value, "maxNodes", 0xFF, where);
    checkBool(value, "clusterActive", where);
    checkBool(value, "passive", where);
    checkBool(value, "exclusiveVdNotSupported", where);
    checkUnsigned(value, "mode", kMaxMode, where);
    const U64 nodes = num(value, "maxNodes");
    if (nodes >= kClusterNodes) {
        if (!member(value, "clusterActive").is_null())
            throw ScenarioError(where + ".clusterActive: only below 2 nodes");
    } else {
        for (const char* key : {"passive", "exclusiveVdNotSupported", "peer"}) {
            if (!member(value, key).is_null())
                throw ScenarioError(where + "." + key + ": needs maxNodes of 2 or more");
        }
    }
    if (nodes == 0 && !member(value, "mode").is_null())
        throw ScenarioError(where + ".mode: the board permits no cluster");
    const Json& peer = member(value, "peer");
    if (!peer.is_null())
        checkPeer(peer, where + ".peer");
}

void fillHighAvailability(const Json& ctrl, KX_CTRL_INFO& info) {
    const Json& ha = member(ctrl, kHa);
    if (ha.is_null())
        return;
    info.maxHANodes = static_cast<U8>(num(ha, "maxNodes"));
    if (info.maxHANodes < kClusterNodes) {
        info.clusterActive = flag(ha, "clusterActive") ? 1 : 0;
        return;
    }
    info.cluster.passive = flag(ha, "passive") ? 1 : 0;
    info.cluster.exclusiveLDNotSupported = flag(ha, "exclusiveVdNotSupported") ? 1 : 0;
    const Json& peer = member(ha, "peer");
    info.cluster.peerIsPresent = flag(peer, "present") ? 1 : 0;
    info.cluster.peerIsIncompatible = flag(peer, "incompatible") ? 1 : 0;
    const Json& reasons = member(peer, "reasons");
    if (reasons.is_array()) {
        for (const Json& name : reasons)
            reasonNamed(name)->set(info);
    }
}

// Only a board that may join a cluster knows the HA-mode commands.
bool clusterCapable(const Json& ctrl) {
    return num(member(ctrl, kHa), "maxNodes") != 0;
}

U32 readMode(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    if (!clusterCapable(ctrl))
        return status::kFwInvalidDcmd;
    if (in.dataTransferLength < 1)
        return status::kFwInvalidParameter;
    const U8 mode = static_cast<U8>(num(member(ctrl, kHa), "mode"));
    return answer(c, in, data, reads, &mode, sizeof(mode));
}

U32 writeMode(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!clusterCapable(ctrl))
        return status::kFwInvalidDcmd;
    const U8 mode = in.mbox.b[0];
    if (mode > kMaxMode)
        return status::kFwInvalidParameter;
    for (size_t i = 1; i < sizeof(in.mbox.b); ++i) {
        if (in.mbox.b[i] != 0)
            return status::kFwInvalidParameter;
    }
    Json& doc = controllerDoc(s, ctrl);
    if (num(doc[kHa], "mode") != mode) {
        doc[kHa]["mode"] = mode;
        s.dirty = true;
    }
    return status::kOk;
}

static ControllerMember haMember{kHa, checkHighAvailability};
static CtrlInfoFiller haFiller{fillHighAvailability};

static DcmdRegistration registration{
    {KX_DCMD_CTRL_CONTROL_HA_MODE_GET, readMode},
    {KX_DCMD_CTRL_CONTROL_HA_MODE_SET, writeMode},
};

// The built-in first board may join a cluster but runs alone; the second
// permits none.
static DefaultControllerPatch firstBoard{0, R"JSON({
  "highAvailability": { "maxNodes": 1, "clusterActive": false, "mode": 0 }
})JSON"};

}  // namespace

}  // namespace corbelixsim
