// The configuration a simulated controller holds, derived from its scenario
// entry: drives with their firmware states and sizes, enclosures, arrays (one
// per span of a disk group), logical drives and spares, and the firmware
// records built from them. The scenario speaks of disk groups, spans and
// members; the firmware numbers, states and sizes are worked out here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlAllowedOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

constexpr U16 kNoDevice = 0xFFFF;
constexpr int kNone = -1;

struct CfgEnclosure {
    const Json* doc = nullptr;
    U16 deviceId = 0;
    U8 index = 0;
    U16 slots = 0;
    U16 slotOffset = 0;
    U8 position = 1;
    U8 connector = 0;
    U16 partner = kNoDevice;
    U64 sasAddress = 0;
    std::vector<size_t> drives;  // the drives it holds, with its partner's
};

struct CfgDrive {
    const Json* doc = nullptr;
    U16 deviceId = 0;
    U16 seqNum = 1;
    int enclosure = kNone;  // position in Configuration::enclosures
    U8 slot = 0;
    U16 fwState = KX_PD_STATE_UNCONFIGURED_GOOD;
    U8 intf = 2;  // 2 SAS, 3 SATA, 5 NVMe
    bool ssd = false;
    U16 blockSize = 512;
    U64 rawBlocks = 0;
    U64 nonCoercedBlocks = 0;
    U64 coercedBlocks = 0;
    U64 sasAddr[2] = {0, 0};
    U8 paths = 1;
    int ports[2] = {-1, -1};  // controller port of each path; -1: none known
    U8 powerState = KX_PD_POWER_STATE_ACTIVE;
    int diskGroup = kNone;
    int spare = kNone;  // position in Configuration::spares
    bool inVd = false;
    bool foreign = false;  // carries a foreign configuration ("foreignConfigs")
    bool foreignLocked = false;  // secured by the key of the foreign one's controller
    bool selfEncrypting = false;
    bool joiningRecon = false;  // taken by a running reconstruction ("reconstructionOf")
    // Its slot's power is off ("slotPowerOff"): the drive is in no list and
    // answers no read until it is powered on again.
    bool poweredOff = false;
};

struct CfgArray {
    U16 ref = 0;
    bool missing = false;      // spans name it, the array section does not hold it
    std::vector<int> members;  // drive positions, kNone for a missing drive
    U64 blocks = 0;            // per drive
};

struct CfgDiskGroup {
    std::string raid;  // "0", "1", "5", "6", "00", "10", "50", "60", "1E"
    U8 prl = 0, rlq = 0;
    std::vector<size_t> arrays;  // positions in Configuration::arrays, span order
    U8 drivesPerSpan = 0;        // 0 when the spans differ (RAID 1E)
    U64 usedBlocks = 0;          // per drive, by its virtual drives
    // The drives split off a mirror, one list per span ("brokenMirror").
    std::vector<std::vector<U16>> brokenMirror;
};

struct CfgVirtualDrive {
    const Json* doc = nullptr;
    U16 targetId = 0;
    U16 seqNum = 1;
    size_t diskGroup = 0;
    U64 startBlock = 0;  // per drive of every span
    U64 spanBlocks = 0;
    U64 blocks = 0;  // what the spans hold
    U8 state = KX_LD_STATE_OPTIMAL;
    U8 stripeCode = 7;
    U8 cache = 0;
    U8 access = KX_LD_ACCESS_RW;
    U8 diskCache = KX_PD_CACHE_UNCHANGED;
    bool consistent = true;
    std::string name;
    // The rest of the properties record a user may change, and what the
    // firmware keeps about the drive's data.
    U8 currentCache = 0;   // the cache policy in force
    U8 flags = 0;          // byte 25 of the properties: snapshots, sharing, emulation, unmap
    U8 powerPolicy = 0;    // KX_LD_PS_POLICY
    U8 bypassBits = 0;     // byte 28: atomicity, cache-bypass size and mode
    bool noBgi = false;
    bool secured = false;
    U8 piType = 0;
    U32 badBlocks = 0;
    bool epd = false;
    // An SSD-cache volume: KX_LD_SSCD_TYPE ("ssdCache"), 0 for an ordinary one.
    U8 sscdType = 0;
};

struct CfgSpare {
    size_t drive = 0;
    bool dedicated = false;
    bool revertible = false;
    bool enclosureAffinity = false;
    std::vector<U16> arrayRefs;
};

struct Configuration {
    std::vector<CfgEnclosure> enclosures;
    std::vector<CfgDrive> drives;
    std::vector<CfgArray> arrays;
    std::vector<CfgDiskGroup> diskGroups;
    std::vector<CfgVirtualDrive> virtualDrives;  // those on a disk group
    std::vector<CfgSpare> spares;
    std::vector<U8> heldTargetIds;
    U32 maxLds = 0;  // 0: no limit given
    // Entries of "drives" and "virtualDrives" that hold background operations:
    // what is settled before a request, without a walk over every device.
    std::vector<const Json*> withOperations;
    // The answers of the drive-list requests (every device; drives only),
    // made on first ask. Only a configuration that no longer changes (the
    // session's, behind a ConfigRef) fills them, and a copy, which may be
    // changed, starts without them: see cachedPdListRecord.
    struct ListAnswers {
        std::vector<U8> record[2];
        bool made[2] = {false, false};
        ListAnswers() = default;
        ListAnswers(const ListAnswers&) {}
        ListAnswers& operator=(const ListAnswers&) { return *this = ListAnswers(); }
        ListAnswers(ListAnswers&&) = default;
        ListAnswers& operator=(ListAnswers&&) = default;
    };
    mutable ListAnswers pdListAnswers;

    const CfgDrive* drive(U16 deviceId) const;
    const CfgEnclosure* enclosure(U16 deviceId) const;
    const CfgVirtualDrive* virtualDrive(U16 targetId) const;
};

// A level's name ("1", "10", "1E" mirror); the data drives of a span of
// `drives` at the level.
bool mirrored(const std::string& raid);
U64 dataDrives(const std::string& raid, U64 drives);

// Marks the drives that the controller's foreign configurations name.
void markForeignDrives(const Json& ctrl, Configuration& cfg);
// A foreign configuration's key was given: the locked foreign configurations
// it opens (those of its keyId, and those that name none) unlock.
void unlockForeign(Json& ctrl, const std::string& keyId);

// Works the controller's configuration out of its scenario entry; throws
// ScenarioError naming the first thing that does not fit (`where` is the
// controller's place in the document).
Configuration deriveConfiguration(const Json& ctrl, const std::string& where);

// The configuration of a controller entry as the session's firmware holds it
// (Host::configuration of the live host): worked out once and kept from one
// request to the next until the host changes; a changed copy of an entry is
// worked out afresh. The handle keeps it whole while it lives, also across a
// change of the host.
using ConfigRef = std::shared_ptr<const Configuration>;
ConfigRef liveConfig(const Json& ctrl);

// Firmware records of the configuration.
std::vector<U8> pdListRecord(const Configuration& cfg, bool drivesOnly);
// The same record of the session's configuration, made once per configuration
// (a request for the list costs a copy, not a sort of the whole host).
const std::vector<U8>& cachedPdListRecord(const ConfigRef& cfg, bool drivesOnly);
bool fillPdInfo(const Configuration& cfg, U16 deviceId, KX_PD_INFO& out);
std::vector<U8> configRecord(const Configuration& cfg, bool extendedArrays);
void fillLdList(const Configuration& cfg, KX_LD_LIST& out);
bool fillLdInfo(const Configuration& cfg, U16 targetId, KX_LD_INFO& out);
void fillEnclList(const Configuration& cfg, KX_ENCL_LIST& out);
std::vector<U8> enclListExtRecord(const Configuration& cfg);
std::vector<U8> targetIdListRecord(const std::vector<U8>& targetIds);
KX_PD_ALLOWED_OPS pdAllowedOps(const CfgDrive& drive);
KX_LD_ALLOWED_OPS_EXT ldAllowedOps(const Configuration& cfg, const CfgVirtualDrive& vd);

// The cache policy bits of the scenario's policy names ("readPolicy",
// "writePolicy", "ioPolicy") of `doc`, and back; false when the bits name a
// policy no scenario key holds.
U8 cachePolicyOf(const Json& doc, const std::string& where);
bool putCachePolicy(U8 bits, Json& doc);
// The power-saving policy names of the scenario and their codes.
const char* powerPolicyName(U8 code);
// What a configuration add keeps of a new drive's properties record beyond
// its name and cache policies (access, background init, the flag bits, the
// power-saving and cache-bypass settings), written into its document; a
// value no drive can hold, or a name that is not printable text, is refused
// (nothing written then).
U32 keepAddedLdProperties(const KX_LD_PROPERTIES& p, Json& vd);

// The lowest target id a new virtual drive may take (not configured, not
// held, below the controller's limit), or -1 when none is left.
int lowestFreeTargetId(const Configuration& cfg);

struct Session;
// Whether the controller keeps its arrays in the extended layout.
bool extendedArrays(Session& s, const Json& ctrl);

// The configuration changes the controller allows at this moment.
KX_CONFIG_ALLOWED_OPS configAllowedOps(const Json& ctrl);

}  // namespace corbelixsim
