// What the simulated controller says it can do beyond the bit sets of the
// controller information: which configuration changes it allows at this
// moment and which personality it runs with. The scenario describes them in
// the controller's members "allowedOps" and "personality"; the built-in host's
// first board also gets here the capability bits a tri-mode RAID board of its
// generation announces.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlAllowedOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr size_t kPersonalitySlots = 8;

struct PersonalityName {
    const char* name;
    U8 bit;
};

constexpr PersonalityName kPersonalities[] = {{"RAID", KX_CTRL_PERSONALITY_RAID},
                                              {"HBA", KX_CTRL_PERSONALITY_HBA},
                                              {"SDS", KX_CTRL_PERSONALITY_SDS},
                                              {"JBOD", KX_CTRL_PERSONALITY_JBOD}};

// A personality value is a list of names, one bit each.
void checkPersonalitySet(const Json& obj, const char* key, const std::string& where) {
    checkArray(obj, key, sizeof(kPersonalities) / sizeof(kPersonalities[0]), where);
    const Json& list = member(obj, key);
    if (list.is_null())
        return;
    for (const Json& name : list) {
        bool known = false;
        for (const PersonalityName& p : kPersonalities)
            known = known || (name.is_string() && name.get_ref<const std::string&>() == p.name);
        if (!known)
            throw ScenarioError(where + "." + key + ": " + name.dump() +
                                " is not RAID, HBA, SDS or JBOD");
    }
}

U8 personalityBits(const Json& obj, const char* key, U8 dflt) {
    const Json& list = member(obj, key);
    if (list.is_null())
        return dflt;
    U8 bits = 0;
    for (const Json& name : list) {
        for (const PersonalityName& p : kPersonalities) {
            if (name.get_ref<const std::string&>() == p.name)
                bits = static_cast<U8>(bits | p.bit);
        }
    }
    return bits;
}

void checkPersonality(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"current", "requested", "supported"}, where);
    checkPersonalitySet(value, "current", where);
    checkPersonalitySet(value, "requested", where);
    checkArray(value, "supported", kPersonalitySlots, where);
    const Json& supported = member(value, "supported");
    if (supported.is_null())
        return;
    for (size_t i = 0; i < supported.size(); ++i) {
        const std::string at = where + ".supported[" + std::to_string(i) + "]";
        if (!supported[i].is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(supported[i], {"personality", "compatible"}, at);
        checkPersonalitySet(supported[i], "personality", at);
        checkPersonalitySet(supported[i], "compatible", at);
    }
}

void checkAllowedOps(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"addConfig", "clearConfig", "makeEPD"}, where);
    for (const char* k : {"addConfig", "clearConfig", "makeEPD"})
        checkBool(value, k, where);
}

static ControllerMember personalityMember{"personality", checkPersonality};
static ControllerMember allowedOpsMember{"allowedOps", checkAllowedOps};

U32 readAllowedOps(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    const KX_CONFIG_ALLOWED_OPS ops = configAllowedOps(ctrl);
    return answer(c, in, data, reads, &ops, sizeof(ops));
}

// Only a controller that announces personality changes knows the request.
// Without a "personality" member it runs as a RAID controller.
U32 readPersonality(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    if (identity(s, ctrl).adapterOperations3.supportPersonalityChange == 0)
        return status::kFwInvalidDcmd;
    const Json& p = member(ctrl, "personality");
    KX_CTRL_PERSONALITY_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.personalityBitmap = personalityBits(p, "current", KX_CTRL_PERSONALITY_RAID);
    info.requestedPersonality = personalityBits(p, "requested", 0);
    const Json& supported = member(p, "supported");
    for (size_t i = 0; supported.is_array() && i < supported.size(); ++i) {
        info.supportedPersonalities[i].personality =
            personalityBits(supported[i], "personality", 0);
        info.supportedPersonalities[i].compatiblePersonalities =
            personalityBits(supported[i], "compatible", 0);
    }
    return answer(c, in, data, reads, &info, sizeof(info));
}

static DcmdRegistration registration{
    {KX_DCMD_CFG_GET_ALLOWED_OPS, readAllowedOps},
    {KX_DCMD_CTRL_PERSONALITY_GET, readPersonality},
};

// The built-in 16-port tri-mode board: a RAID board that can also run with
// its drives exposed as JBOD, taking configuration changes.
static DefaultControllerPatch defaultPersonality{0, R"JSON({
  "personality": {
    "current": ["RAID"],
    "supported": [
      { "personality": ["RAID"], "compatible": ["RAID", "JBOD"] },
      { "personality": ["JBOD"], "compatible": ["RAID", "JBOD"] }
    ]
  },
  "allowedOps": { "addConfig": true, "clearConfig": true, "makeEPD": true }
})JSON"};

// What its firmware announces besides the bits other areas give it: the
// configuration-page model, PCIe (NVMe) drives, snapdumps, image upload,
// thermal polling, the debug queue, cache and drive-cache controls, large
// I/O and queue depth, personality change (RAID/JBOD), extended sanitize.
KX_CTRL_INFO announced() {
    KX_CTRL_INFO i;
    std::memset(&i, 0, sizeof(i));
    i.adapterOperations.supportConfigPageModel = 1;
    i.pdOperations.supportSanitizeExt = 1;
    auto& op3 = i.adapterOperations3;
    op3.supportPersonalityChange = 1;
    op3.supportThermalPollInterval = 1;
    op3.supportDebugQueue = 1;
    op3.supportNVCacheErase = 1;
    op3.supportHOQRebuild = 1;
    op3.supportAllowedOpsforDrvRemoval = 1;
    op3.supportDisableSESMonitoring = 1;
    op3.supportCacheBypassModes = 1;
    op3.discardCacheDuringLDDelete = 1;
    op3.supportDiskCacheSettingForSysPDs = 1;
    op3.supportCacheFlushWriteVerify = 1;
    op3.supportLargeQD = 1;
    op3.supportLargeIO = 1;
    i.adapterOperations4.imageUploadSupported = 1;
    auto& op5 = i.adapterOperationExt.adapterOperations5;
    op5.supportPCIe = 1;
    op5.supportSnapDump = 1;
    op5.supportOnDemandSnapDump = 1;
    op5.supportClearSnapDump = 1;
    auto& op6 = i.adapterOperationExt.adapterOperations6;
    op6.supportPredFailDATimer = 1;
    op6.supportNvmeInitErrorDeviceConnectorIndex = 1;
    op6.supportTargetIdReuse = 1;
    op6.supportPDPendingDefectCount = 1;
    op6.supportNvmeThermalPoll = 1;
    op6.supportDisableAutoSelectBootDrive = 1;
    op6.supportFactoryRepurpose = 1;
    return i;
}

// A bit set as the little-endian word the scenario holds.
template <typename Set>
U64 wordOf(const Set& set) {
    static_assert(sizeof(Set) <= sizeof(U64), "bit sets are at most 64 bits");
    U8 bytes[sizeof(Set)];
    std::memcpy(bytes, &set, sizeof(Set));
    U64 word = 0;
    for (size_t b = 0; b < sizeof(Set); ++b)
        word |= static_cast<U64>(bytes[b]) << (8 * b);
    return word;
}

const KX_CTRL_INFO kAnnounced = announced();

static DefaultCapabilityBits adapterOperationsBits{0, "adapterOperations",
                                                   wordOf(kAnnounced.adapterOperations)};
static DefaultCapabilityBits pdOperationsBits{0, "pdOperations", wordOf(kAnnounced.pdOperations)};
static DefaultCapabilityBits adapterOperations3Bits{0, "adapterOperations3",
                                                    wordOf(kAnnounced.adapterOperations3)};
static DefaultCapabilityBits adapterOperations4Bits{0, "adapterOperations4",
                                                    wordOf(kAnnounced.adapterOperations4)};
static DefaultCapabilityBits adapterOperations5Bits{
    0, "adapterOperations5", wordOf(kAnnounced.adapterOperationExt.adapterOperations5)};
static DefaultCapabilityBits adapterOperations6Bits{
    0, "adapterOperations6", wordOf(kAnnounced.adapterOperationExt.adapterOperations6)};

}  // namespace

Json personalityNames(U8 bits) {
    Json names = Json::array();
    for (const PersonalityName& p : kPersonalities) {
        if (bits & p.bit)
            names.push_back(p.name);
    }
    return names;
}

// A record preset under "records" stands in for the member. Without either
// the controller allows adding to and clearing the configuration.
KX_CONFIG_ALLOWED_OPS configAllowedOps(const Json& ctrl) {
    KX_CONFIG_ALLOWED_OPS ops;
    ops.w = 0;
    std::vector<U8> stored;
    if (storedRecord(ctrl, "KX_CONFIG_ALLOWED_OPS", sizeof(ops), stored)) {
        std::memcpy(&ops, stored.data(), sizeof(ops));
    } else {
        const Json& allowed = member(ctrl, "allowedOps");
        ops.bits.addConfig = flag(allowed, "addConfig", true) ? 1 : 0;
        ops.bits.clearConfig = flag(allowed, "clearConfig", true) ? 1 : 0;
        ops.bits.makeEPD = flag(allowed, "makeEPD") ? 1 : 0;
    }
    return ops;
}

}  // namespace corbelixsim
