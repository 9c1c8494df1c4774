// Operations on a simulated controller as a whole: shutdown and restart,
// factory defaults and repurposing, cache flush, NV-cache erase, downgrade,
// maintenance mode, personality and profiles, the IOV private information,
// the alarm and the power of a drive slot. Each is judged as the firmware
// judges it, changes the controller's members as the controller would, and
// logs the events it logs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimEventLog.h"
#include "sim/corbelix/SimFlashUpdate.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Upper bound checkProfiles hands to checkArray for `profiles.list`. Together with
// kMaxProfileEntrySize it keeps the buffer profileList builds small: at most 16 * 512 = 8192 bytes
// of entries after the head.
constexpr size_t kMaxProfiles = 16;
// Bytes per profile entry a firmware may lay its list out with.
constexpr U64 kMaxProfileEntrySize = 512;
// The list head's requested profile when no change waits for the restart.
constexpr U16 kNoRequestedProfile = 0xFFFF;
// The enclosure value a slot power request carries for a drive in no enclosure. The derived
// configuration marks the same case with kNone, so slotPower translates before it compares.
constexpr U16 kDirectAttached = 0xFFFF;

// Event codes these operations log.
constexpr U32 kEvtBoot = 0;
constexpr U32 kEvtAlarmDisabled = 7;
constexpr U32 kEvtAlarmEnabled = 8;
constexpr U32 kEvtFactoryDefaults = 16;
constexpr U32 kEvtShutdown = 42;
constexpr U32 kEvtRepurposed = 339;
constexpr U32 kEvtResetRequested = 451;
constexpr U32 kEvtResetCompleted = 452;
constexpr U32 kEvtMaintenanceMode = 510;
constexpr U32 kEvtPersonalityChanged = 518;
constexpr U32 kEvtSlotPoweredOff = 652;
constexpr U32 kEvtSlotPoweredOn = 653;

// Settings a factory reset takes back: these members, and these records.
constexpr const char* kSettingMembers[] = {"properties", "properties2", "alarmSilenced",
                                           "patrolRead", "consistencyCheck"};
// These are keys under the controller's `records` member. restoreFactorySettings erases just these
// names and leaves other records alone, and checkFactoryDefaults test-builds the same names, so a
// name added here takes part in both.
constexpr const char* kSettingRecords[] = {
    "KX_BIOS_DATA",           "KX_PR_PROPERTIES",          "KX_PR_PROPERTIES_EXT",
    "KX_CC_SCHEDULE_PROPERTIES", "KX_CC_SCHEDULE_PROPERTIES_EXT", "KX_BBU_PROPERTIES"};

// ---- members ----

void checkProfiles(const Json& value, const std::string& where) {
    // The checks here let profileList narrow the values without losing bits: each limit is the
    // width of the field the value is later cast to, 0xFFFF for a U16 and 0xFF for a U8.
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"current", "requested", "list", "reportedCount", "entrySize"}, where);
    checkUnsigned(value, "current", 0xFFFF, where);
    checkUnsigned(value, "requested", 0xFFFF, where);
    checkUnsigned(value, "reportedCount", 0xFFFF, where);
    checkArray(value, "list", kMaxProfiles, where);
    // An absent entrySize takes the structure's own size and so passes the range test below;
    // profileList falls back to the same value.
    const U64 entrySize = num(value, "entrySize", sizeof(KX_CTRL_PROFILE_ENTRY));
    // The lower bound protects profileList, which copies a whole KX_CTRL_PROFILE_ENTRY at every
    // multiple of entrySize. With a smaller step the entries would overlap and the last copy would
    // run past the end of its buffer.
    if (entrySize < sizeof(KX_CTRL_PROFILE_ENTRY) || entrySize > kMaxProfileEntrySize)
        throw ScenarioError(where + ".entrySize: not 64-" + std::to_string(kMaxProfileEntrySize));
    const Json& list = member(value, "list");
    // The is_array test lets a missing list through with no iterations, so a controller may have
    // `profiles` without any entries.
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        const std::string at = where + ".list[" + std::to_string(i) + "]";
        const Json& p = list[i];
        if (!p.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(p,
                       {"profileId", "personalityMode", "maxPdCount", "maxLdCount", "maxAHCICount",
                        "maxNVMeCount", "default", "compatible", "optimized", "nvmeOnly",
                        "writeBack"},
                       at);
        // Id 0 cannot name a profile because setPersonality reads 0 as "leave the profile alone"
        // and applyPending reads a requested 0 as "nothing pending".
        if (member(p, "profileId").is_null() || num(p, "profileId") == 0)
            throw ScenarioError(at + ".profileId: missing or 0");
        checkUnsigned(p, "profileId", 0xFFFF, at);
        checkUnsigned(p, "personalityMode", 0xFF, at);
        for (const char* k : {"maxPdCount", "maxLdCount", "maxAHCICount", "maxNVMeCount"})
            checkUnsigned(p, k, 0xFFFF, at);
        for (const char* k : {"default", "compatible", "optimized", "nvmeOnly", "writeBack"})
            checkBool(p, k, at);
    }
}

void checkIov(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"supportResetNowEx"}, where);
    checkBool(value, "supportResetNowEx", where);
}

void checkNvCache(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"totalBlocks", "badBlocks", "blockSize", "erases"}, where);
    // A limit of ~0ULL admits the whole 64-bit range, so for these counts the check is about the
    // kind of value, not its size. blockSize is held to one byte because nvCacheErase answers it
    // as a U8.
    checkUnsigned(value, "totalBlocks", ~0ULL, where);
    checkUnsigned(value, "erases", ~0ULL, where);
    checkUnsigned(value, "badBlocks", ~0ULL, where);
    checkUnsigned(value, "blockSize", 0xFF, where);
    // Compared only after both counts have passed their own checks. Equal counts are allowed, so a
    // flash whose blocks are all bad can be described.
    if (num(value, "badBlocks") > num(value, "totalBlocks"))
        throw ScenarioError(where + ".badBlocks: more than totalBlocks");
}

void checkBoolMember(const Json& value, const std::string& where) {
    if (!value.is_boolean())
        throw ScenarioError(where + ": not true or false");
}

void checkDirtyCache(const Json& value, const std::string& where) {
    U64 n = 0;
    if (!parseUnsigned(value, n))
        throw ScenarioError(where + ": not an unsigned number");
}

void checkMaintenanceMode(const Json& value, const std::string& where) {
    U64 n = 0;
    // The parse comes first, and n is compared only when it succeeded. The upper limit is the same
    // constant the maintenanceMode handler tests, so a scenario cannot start in a mode the command
    // would refuse.
    if (!parseUnsigned(value, n) || n > KX_CTRL_MAINTENANCE_MODE_NO_LDS_OR_DEVICES)
        throw ScenarioError(where + ": not 0 (normal) or 1 (no virtual drives or devices)");
}

void checkSlotPowerOff(const Json& value, const std::string& where) {
    if (!value.is_array())
        throw ScenarioError(where + ": not an array");
    // Each entry has the form slotPower writes back: an enclosure device id, or 0xFFFF for a
    // directly attached drive, and a slot number.
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!value[i].is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(value[i], {"enclosure", "slot"}, at);
        checkUnsigned(value[i], "enclosure", 0xFFFF, at);
        checkUnsigned(value[i], "slot", 0xFFFF, at);
    }
}

// What a factory reset gives the settings; checked as the controller
// members they become, on a controller that holds nothing else.
void checkFactoryDefaults(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    // alarmSilenced is not accepted here although a reset erases it: a factory reset always leaves
    // the alarm unsilenced.
    checkKnownKeys(value, {"properties", "properties2", "patrolRead", "consistencyCheck", "records"},
                   where);
    // The defaults are laid out as a small controller of their own so that the ordinary host
    // validation can judge them. Apart from the index, the probe holds just what the defaults
    // supply.
    Json probe = Json::object();
    probe["index"] = 0;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // Keys that start with an underscore are left out of the probe, and restoreFactorySettings
        // skips them too, so they never become controller members.
        if (!it.key().empty() && it.key()[0] != '_')
            probe[it.key()] = it.value();
    }
    Json host = Json::object();
    host["controllers"] = Json::array({probe});
    try {
        validateHost(host);
        // The records are built only to provoke their errors; the bytes are thrown away. A
        // malformed default record is thus refused here and not first noticed after a reset has
        // put it in place.
        for (const char* name : kSettingRecords) {
            std::vector<U8> bytes;
            storedRecordBytes(probe, name, 4096, bytes);
        }
    } catch (const ScenarioError& e) {
        // The error from the probe speaks of a host that exists only in this function, so the path
        // of the factoryDefaults member is put in front of it.
        throw ScenarioError(where + ": " + e.what());
    }
}

// Each of these objects ties a controller member's name to the function that checks it. They are
// built during static initialization, so a new member needs no more than a check and one line
// here.
static ControllerMember profilesMember{"profiles", checkProfiles};
static ControllerMember iovMember{"iov", checkIov};
static ControllerMember nvCacheMember{"nvCache", checkNvCache};
static ControllerMember alarmSilencedMember{"alarmSilenced", checkBoolMember};
static ControllerMember downgradeMember{"downgradeRequested", checkBoolMember};
static ControllerMember dirtyCacheMember{"dirtyCacheKB", checkDirtyCache};
static ControllerMember maintenanceMember{"maintenanceMode", checkMaintenanceMode};
static ControllerMember slotPowerMember{"slotPowerOff", checkSlotPowerOff};
static ControllerMember factoryMember{"factoryDefaults", checkFactoryDefaults};

// The controller information shows the mode it was last put in.
void fillMaintenanceMode(const Json& ctrl, KX_CTRL_INFO& info) {
    // Without the member the information keeps the value it already had. The mask keeps the low
    // two bits, which cover both modes that checkMaintenanceMode admits.
    if (!member(ctrl, "maintenanceMode").is_null())
        info.adapterStatus.maintenanceMode = static_cast<U16>(num(ctrl, "maintenanceMode") & 3);
}

static CtrlInfoFiller maintenanceFill{fillMaintenanceMode};

// ---- helpers ----

EventRecord ctrlEvent(U32 code, const std::string& description) {
    // Class and locale are the same for all events of these operations, so callers choose only the
    // code and the text. logBoot is the one that adds arguments afterwards.
    EventRecord e;
    e.code = code;
    e.eventClass = KX_EVT_CLASS_INFO;
    e.locale = KX_EVT_LOCALE_CTRL;
    e.description = description;
    return e;
}

// True when the mailbox is zero from byte `first` to its end. Handlers pass the number of bytes
// they understand, so a request that sets anything beyond them is refused: with first = 2, bytes 0
// and 1 are free and a 1 in byte 2 fails.
bool mailboxFrom(const QJ_DCMD_INPUT_T& in, size_t first) {
    for (size_t i = first; i < sizeof(in.mbox.b); ++i) {
        if (in.mbox.b[i] != 0)
            return false;
    }
    return true;
}

// The personality record as the controller answers it, through the read's
// own handler; false when the controller does not answer it.
bool personalityOf(Session& s, Call& c, const Json& ctrl, KX_CTRL_PERSONALITY_INFO& out) {
    // Cleared before the handler lookup, so the caller finds zeros and not stack contents when no
    // read handler is registered.
    std::memset(&out, 0, sizeof(out));
    const DcmdHandler read = dcmdHandler(KX_DCMD_CTRL_PERSONALITY_GET);
    if (!read)
        return false;
    // The read runs on a Call and an input of its own, with only the parameter taken over. The
    // answer therefore lands in `out`, and the result fields of the command being served stay
    // untouched.
    Call probe;
    probe.param = c.param;
    QJ_DCMD_INPUT_T in;
    std::memset(&in, 0, sizeof(in));
    in.opCode = KX_DCMD_CTRL_PERSONALITY_GET;
    in.dataTransferLength = sizeof(out);
    in.flags = QJ_DIR_READ;
    in.pData = &out;
    return read(s, probe, ctrl, in, reinterpret_cast<U8*>(&out), true) == status::kOk;
}

// Returns the first entry with this id, or null when there is none or no list at all. The pointer
// leads into ctrl, so it must not be kept across a change of the profile list; setPersonality only
// tests it for null.
const Json* profileNamed(const Json& ctrl, U64 id) {
    const Json& list = member(member(ctrl, "profiles"), "list");
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        if (num(list[i], "profileId") == id)
            return &list[i];
    }
    return nullptr;
}

// At a boot the requested personality and profile take over.
void applyPending(Session& s, Call& c, const Json& ctrl) {
    KX_CTRL_PERSONALITY_INFO p;
    // A failed read counts as nothing pending. The values sit in the local copy `p`, so the
    // requested personality can still be logged after its member has been erased below.
    if (personalityOf(s, c, ctrl, p) && p.requestedPersonality != 0) {
        Json& personality = controllerDoc(s, ctrl)["personality"];
        personality["current"] = personalityNames(p.requestedPersonality);
        // Erasing the request is what makes the change happen once. Left in place, it would be
        // applied and logged again at every later shutdown or restart.
        personality.erase("requested");
        char text[64];
        std::snprintf(text, sizeof(text), "Controller personality changed to (0x%x) mode",
                      p.requestedPersonality);
        logEvent(s, ctrl, ctrlEvent(kEvtPersonalityChanged, text));
    }
    applyPendingLinkConfig(s, ctrl);
    activatePendingFirmware(s, ctrl);
    // 0 stands for no request, whether stored or read from a missing member. For example, current
    // 1 with requested 3 becomes current 3 with no request, and profileList then answers
    // kNoRequestedProfile again.
    const U64 requested = num(member(ctrl, "profiles"), "requested");
    if (requested != 0) {
        Json& profiles = controllerDoc(s, ctrl)["profiles"];
        profiles["current"] = requested;
        profiles.erase("requested");
    }
    s.dirty = true;
}

// The firmware writes its cache out before it stops.
void flushDirtyCache(Session& s, const Json& ctrl) {
    // Tested first so that a cache with nothing to write neither gains a member nor marks the
    // session as changed.
    if (num(ctrl, "dirtyCacheKB") != 0) {
        controllerDoc(s, ctrl)["dirtyCacheKB"] = 0;
        s.dirty = true;
    }
}

void logBoot(Session& s, const Json& ctrl) {
    const Json& pci = member(ctrl, "pci");
    // The order is that of the text and of the event's arguments: vendor, device, subsystem
    // vendor, subsystem device. It has to be kept, since the arguments are copied from this array
    // as they lie in memory.
    const U16 ids[] = {static_cast<U16>(num(pci, "vendorId")), static_cast<U16>(num(pci, "deviceId")),
                       static_cast<U16>(num(pci, "subVendorId")),
                       static_cast<U16>(num(pci, "subDeviceId"))};
    // Four ids of at most four hex digits make a text of 60 characters, so 96 bytes leave room to
    // spare.
    char text[96];
    std::snprintf(text, sizeof(text), "Firmware initialization started (PCI ID %04x/%04x/%04x/%04x)",
                  ids[0], ids[1], ids[2], ids[3]);
    EventRecord e = ctrlEvent(kEvtBoot, text);
    e.argType = 16;  // the PCI ids
    const U8* bytes = reinterpret_cast<const U8*>(ids);
    // The arguments are the eight raw bytes of the array in the host's byte order; on a
    // little-endian host an id of 0x1234 goes in as 34 12.
    e.args.assign(bytes, bytes + sizeof(ids));
    logEvent(s, ctrl, e, EventMark::Boot);
}

// ---- handlers ----

// Byte 0: spin the drives down; byte 1: start again (a restart).
U32 shutdown(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    // Both bytes are switches, so only 0 and 1 pass. The test stands before the flush, so a
    // refused request changes nothing.
    if (in.mbox.b[0] > 1 || in.mbox.b[1] > 1 || !mailboxFrom(in, 2))
        return status::kFwInvalidParameter;
    flushDirtyCache(s, ctrl);
    // A plain shutdown logs its event and takes the pending changes over at once, with no boot
    // event. The next start then already finds the new personality, profile, link settings and
    // firmware in place.
    if (in.mbox.b[1] == 0) {
        logEvent(s, ctrl, ctrlEvent(kEvtShutdown, "Shutdown command received from host"),
                 EventMark::Shutdown);
        applyPending(s, c, ctrl);
        return status::kOk;
    }
    // A restart is logged as a stop followed by a boot: this event carries the Shutdown mark and
    // logBoot's the Boot mark. Events from applyPending, such as a personality change, fall
    // between the boot and the completion event.
    logEvent(s, ctrl, ctrlEvent(kEvtResetRequested, "Controller reset requested by host"),
             EventMark::Shutdown);
    logBoot(s, ctrl);
    applyPending(s, c, ctrl);
    logEvent(s, ctrl,
             ctrlEvent(kEvtResetCompleted, "Controller reset requested by host, completed"));
    return status::kOk;
}

void restoreFactorySettings(Session& s, const Json& ctrl) {
    Json& doc = controllerDoc(s, ctrl);
    // Everything is erased before any default is applied, so a setting for which factoryDefaults
    // has no value ends up absent instead of keeping the user's value.
    for (const char* name : kSettingMembers)
        doc.erase(name);
    if (doc.contains("records") && doc["records"].is_object()) {
        for (const char* name : kSettingRecords)
            doc["records"].erase(name);
    }
    if (doc.contains("factoryDefaults")) {
        // Taken as a copy because the loop writes into the same document it would otherwise be
        // iterating over.
        const Json factory = doc["factoryDefaults"];
        for (auto it = factory.begin(); it != factory.end(); ++it) {
            // Records are merged so that those outside kSettingRecords survive; a plain assignment
            // would replace the whole member. Without an existing `records` object there is
            // nothing to preserve, and the branch below assigns it whole.
            if (it.key() == "records" && doc.contains("records") && doc["records"].is_object())
                doc["records"].merge_patch(it.value());
            else if (!it.key().empty() && it.key()[0] != '_')
                doc[it.key()] = it.value();
        }
    }
    s.dirty = true;
}

U32 factoryDefaults(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    restoreFactorySettings(s, ctrl);
    logEvent(s, ctrl, ctrlEvent(kEvtFactoryDefaults, "Factory defaults restored"));
    return status::kOk;
}

U32 factoryRepurpose(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    // Support is judged before the mailbox, so a controller without the feature answers "invalid
    // command" even when the parameters are wrong as well. The other handlers that test a
    // capability keep the same order.
    if (!identity(s, ctrl).adapterOperationExt.adapterOperations6.supportFactoryRepurpose)
        return status::kFwInvalidDcmd;
    if (!mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    // A repurposed controller keeps no configuration: its virtual drives go
    // and its drives return unconfigured, as a clear of the configuration
    // leaves them.
    const DcmdHandler clear = dcmdHandler(KX_DCMD_CFG_CLEAR);
    // The clear runs through its registered handler with an empty request. If it fails, its status
    // is returned before any setting is touched, so the reset and its event happen only after a
    // successful clear.
    if (clear) {
        QJ_DCMD_INPUT_T none;
        std::memset(&none, 0, sizeof(none));
        none.opCode = KX_DCMD_CFG_CLEAR;
        const U32 cleared = clear(s, c, ctrl, none, nullptr, false);
        if (cleared != status::kOk)
            return cleared;
    }
    restoreFactorySettings(s, ctrl);
    logEvent(s, ctrl,
             ctrlEvent(kEvtRepurposed, "Controller repurposed and factory defaults restored"));
    return status::kOk;
}

// Byte 0: bit 0 the controller's cache, bit 1 the drives' caches, bit 2 the
// SSD cache, whose flush takes a parameter in byte 1; nothing else may be set.
U32 flushCache(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const U8 what = in.mbox.b[0];
    const bool ssdCache = (what & 4) != 0;
    // The mailbox is one union seen in different widths: s[1] is bytes 2-3, w[1] bytes 4-7 and
    // w[2] bytes 8-11. For example, byte 0 = 5 with byte 1 = 3 is accepted because bit 2 is set,
    // while byte 0 = 1 with byte 1 = 3 is refused.
    if (what == 0 || what > 7 || (!ssdCache && in.mbox.b[1] != 0) || in.mbox.s[1] != 0 ||
        in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    if (what & 1)
        flushDirtyCache(s, ctrl);
    // A controller without an `sscd` member still answers success. The test also keeps the
    // indexing below from creating that member.
    if (ssdCache && !member(ctrl, "sscd").is_null()) {
        Json& sscd = controllerDoc(s, ctrl)["sscd"];
        sscd["forceFlushCount"] = num(sscd, "forceFlushCount") + 1;
        sscd["dirtyWindows"] = 0;
        s.dirty = true;
    }
    return status::kOk;
}

// Byte 0: 0 erases, 1 only reports. The caller's record goes out zeroed and
// comes back with the counts. An erase wipes the flash's contents, not its
// blocks: the counts stay, and the erase is kept in `erases`.
U32 nvCacheErase(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                 bool reads) {
    if (!identity(s, ctrl).adapterOperations3.supportNVCacheErase)
        return status::kFwInvalidDcmd;
    if (in.mbox.b[0] > 1 || !mailboxFrom(in, 1))
        return status::kFwInvalidParameter;
    const Json& nv = member(ctrl, "nvCache");
    // The counts are filled in the same way for both forms of the command; an erase differs from a
    // report only in the counter it raises.
    KX_NVCACHE_ERASE_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.totalBlockCount = num(nv, "totalBlocks");
    info.badBlockCount = num(nv, "badBlocks");
    info.blockSize = static_cast<U8>(num(nv, "blockSize"));
    if (in.mbox.b[0] == 0) {
        Json& kept = controllerDoc(s, ctrl)["nvCache"];
        kept["erases"] = num(kept, "erases") + 1;
        s.dirty = true;
    }
    return answer(c, in, data, reads, &info, sizeof(info));
}

U32 downgrade(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    // Only the request is recorded; nothing else about the controller changes here, and no event
    // is logged.
    controllerDoc(s, ctrl)["downgradeRequested"] = true;
    s.dirty = true;
    return status::kOk;
}

// The mode travels in byte 0; the request's length carries no data.
U32 maintenanceMode(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!identity(s, ctrl).adapterOperations2.supportMaintenanceMode)
        return status::kFwInvalidDcmd;
    const U8 mode = in.mbox.b[0];
    if (mode > KX_CTRL_MAINTENANCE_MODE_NO_LDS_OR_DEVICES || !mailboxFrom(in, 1))
        return status::kFwInvalidParameter;
    // Worked out before the new mode is stored, since it compares with the old one. Only the step
    // from 0 to 1 is logged; setting 1 again or going back to 0 changes the member silently.
    const bool entering = mode != 0 && num(ctrl, "maintenanceMode") == 0;
    controllerDoc(s, ctrl)["maintenanceMode"] = mode;
    s.dirty = true;
    if (entering)
        logEvent(s, ctrl,
                 ctrlEvent(kEvtMaintenanceMode,
                           "Controller has entered into maintenance mode (" + std::to_string(mode) +
                               ")"));
    return status::kOk;
}

// Half 0: one personality the present one may change to; half 1: a profile
// of the list, or 0. Both wait for the next restart.
U32 setPersonality(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const KX_CTRL_INFO info = identity(s, ctrl);
    if (!info.adapterOperations3.supportPersonalityChange)
        return status::kFwInvalidDcmd;
    const U16 wanted = in.mbox.s[0];
    const U16 profile = in.mbox.s[1];
    // The range is tested before the cast, which keeps only the low byte: 0x0101 would otherwise
    // be looked up as 0x01. A value that combines several personalities yields more than one name
    // and is refused.
    const bool single = wanted != 0 && wanted <= KX_CTRL_PERSONALITY_JBOD &&
                        personalityNames(static_cast<U8>(wanted)).size() == 1;
    KX_CTRL_PERSONALITY_INFO now;
    // The two halves fill bytes 0-3, so the rest must be zero from byte 4. `now` is read last and
    // only if the other tests pass; past this line it is known to be filled.
    if (!single || !mailboxFrom(in, 4) || !personalityOf(s, c, ctrl, now))
        return status::kFwInvalidParameter;
    bool compatible = false;
    // Only entries for a personality now in force count, and one of them allowing the wanted
    // personality is enough.
    for (const auto& entry : now.supportedPersonalities) {
        if ((entry.personality & now.personalityBitmap) != 0)
            compatible = compatible || (entry.compatiblePersonalities & wanted) != 0;
    }
    if (!compatible)
        return status::kFwInvalidParameter;
    // A profile of 0 skips both tests, so a controller without profile support can still change
    // its personality.
    if (profile != 0 && (info.adapterOperationExt.adapterOperations5.supportProfileChange == 0 ||
                         !profileNamed(ctrl, profile)))
        return status::kFwInvalidParameter;
    Json& doc = controllerDoc(s, ctrl);
    // Nothing has been stored up to here, so a refused request leaves earlier pending changes
    // alone. Asking for the personality already in force withdraws a pending one and does not
    // queue a change to itself.
    if (wanted != now.personalityBitmap)
        doc["personality"]["requested"] = personalityNames(static_cast<U8>(wanted));
    else if (doc.contains("personality") && doc["personality"].is_object())
        doc["personality"].erase("requested");
    // Asking for the profile in force takes a pending change back.
    if (profile != 0 && profile == num(member(ctrl, "profiles"), "current"))
        doc["profiles"].erase("requested");
    else if (profile != 0)
        doc["profiles"]["requested"] = profile;
    s.dirty = true;
    return status::kOk;
}

// The header and as many entries as the transfer holds.
U32 profileList(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    if (identity(s, ctrl).adapterOperationExt.adapterOperations5.supportProfileChange == 0)
        return status::kFwInvalidDcmd;
    // The head must fit whole, because the caller learns from it how many entries there are and
    // how large each one is. A transfer of just that size is valid and serves to ask for the
    // count.
    if (in.dataTransferLength < kxCtrlProfileListSize(0))
        return status::kFwInvalidParameter;
    const Json& profiles = member(ctrl, "profiles");
    const Json& list = member(profiles, "list");
    const U32 count = list.is_array() ? static_cast<U32>(list.size()) : 0;
    const size_t entrySize = num(profiles, "entrySize", sizeof(KX_CTRL_PROFILE_ENTRY));
    // Zero-filled, so that when entrySize exceeds the structure, the bytes between two entries go
    // out as zeros.
    std::vector<U8> bytes(offsetof(KX_CTRL_PROFILE_LIST, profileList) + count * entrySize, 0);
    KX_CTRL_PROFILE_LIST head;
    std::memset(&head, 0, sizeof(head));
    head.curProfileId = static_cast<U16>(num(profiles, "current"));
    const U64 requested = num(profiles, "requested");
    head.requestedProfileId = requested ? static_cast<U16>(requested) : kNoRequestedProfile;
    head.profileEntrySize = static_cast<U16>(entrySize);
    // A firmware may claim more entries than it holds; it still sends only
    // those it has.
    head.profileEntryCount = static_cast<U16>(num(profiles, "reportedCount", count));
    head.profileListOffset = offsetof(KX_CTRL_PROFILE_LIST, profileList);
    // Copied only up to where the entries begin, not by sizeof, since the structure itself also
    // declares the list.
    std::memcpy(bytes.data(), &head, offsetof(KX_CTRL_PROFILE_LIST, profileList));
    for (U32 i = 0; i < count; ++i) {
        const Json& p = list[i];
        KX_CTRL_PROFILE_ENTRY e;
        std::memset(&e, 0, sizeof(e));
        e.profileId = static_cast<U16>(num(p, "profileId"));
        e.personalityMode = static_cast<U8>(num(p, "personalityMode"));
        e.maxPdCount = static_cast<U16>(num(p, "maxPdCount"));
        e.maxLdCount = static_cast<U16>(num(p, "maxLdCount"));
        e.maxAHCICount = static_cast<U16>(num(p, "maxAHCICount"));
        e.maxNVMeCount = static_cast<U16>(num(p, "maxNVMeCount"));
        e.flags.isDefaultProfile = flag(p, "default") ? 1 : 0;
        e.flags.isCompatibleWithCurTopology = flag(p, "compatible") ? 1 : 0;
        e.flags.isOptimizedProfile = flag(p, "optimized") ? 1 : 0;
        e.flags.isNVMeOnlyProfile = flag(p, "nvmeOnly") ? 1 : 0;
        e.flags.isWBSupported = flag(p, "writeBack") ? 1 : 0;
        // Entries are placed by entrySize and not by the structure's size. With an entrySize of
        // 128, entry 2 starts 256 bytes after the head, and a reader has to step by
        // profileEntrySize to find it.
        std::memcpy(bytes.data() + offsetof(KX_CTRL_PROFILE_LIST, profileList) + i * entrySize, &e,
                    sizeof(e));
    }
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

U32 iovPrivateInfo(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    KX_CTRL_IOV_PRIVATE_INFO info;
    std::memset(&info, 0, sizeof(info));
    // A controller without an `iov` member still gets an answer, with the capability bit at 0.
    info.ctrlCapabilities.supportResetNowEx = flag(member(ctrl, "iov"), "supportResetNowEx") ? 1 : 0;
    return answer(c, in, data, reads, &info, sizeof(info));
}

// Alarm states as the firmware answers them.
constexpr U8 kAlarmOff = 0;
constexpr U8 kAlarmOn = 1;
constexpr U8 kAlarmSilenced = 2;

bool alarmEnabled(const Json& ctrl) {
    return num(member(ctrl, "properties"), "alarmEnable") != 0;
}

// Enabling and disabling is the alarm setting of the controller properties;
// silencing quiets an enabled alarm until it is set again.
U32 alarm(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    // One handler serves all four alarm commands and tells them apart by opcode. The hardware test
    // comes first, so even the read is refused on a board without an alarm.
    if (!identity(s, ctrl).hwPresent.alarm)
        return OXU_STAT_NO_HW_PRESENT;
    if (!mailboxFrom(in, 0))
        return status::kFwInvalidParameter;
    if (in.opCode == KX_DCMD_CTRL_ALARM_GET) {
        // Disabled is tested before silenced, so a leftover alarmSilenced cannot make a disabled
        // alarm read as silenced.
        const U8 state = !alarmEnabled(ctrl)                ? kAlarmOff
                         : flag(ctrl, "alarmSilenced")      ? kAlarmSilenced
                                                            : kAlarmOn;
        return answer(c, in, data, reads, &state, sizeof(state));
    }
    Json& doc = controllerDoc(s, ctrl);
    if (in.opCode == KX_DCMD_CTRL_ALARM_SILENCE) {
        // Silencing a disabled alarm succeeds without storing anything, so the alarm is not
        // already silenced when it is enabled later.
        if (alarmEnabled(ctrl))
            doc["alarmSilenced"] = true;
    } else {
        const bool enable = in.opCode == KX_DCMD_CTRL_ALARM_ENABLE;
        doc["properties"]["alarmEnable"] = enable ? 1 : 0;
        // Both enabling and disabling drop the silenced state, so an alarm that is enabled again
        // reads as on.
        doc.erase("alarmSilenced");
        logEvent(s, ctrl,
                 enable ? ctrlEvent(kEvtAlarmEnabled, "Alarm enabled by user")
                        : ctrlEvent(kEvtAlarmDisabled, "Alarm disabled by user"));
    }
    s.dirty = true;
    return status::kOk;
}

// Half 0: the enclosure (0xFFFF: attached directly); half 1: the slot;
// byte 4: on, off or a power cycle. The slot must hold a drive.
U32 slotPower(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!identity(s, ctrl).pdOperations.supportDfcDevOff)
        return status::kFwInvalidDcmd;
    const U16 encl = in.mbox.s[0];
    const U16 slot = in.mbox.s[1];
    const U8 op = in.mbox.b[4];
    // The operation is the last byte in use, after the two halves in bytes 0-3, so the remaining
    // bytes must be zero from byte 5.
    if (op > KX_ENCL_SLOT_DFC_DEV_POWER_OP_POWERCYCLE || !mailboxFrom(in, 5))
        return status::kFwInvalidParameter;
    const ConfigRef derived = liveConfig(ctrl);
    // `cfg` and `held` refer into the object behind `derived`. They are last used before the
    // document is changed below, and should stay that way, because the configuration is derived
    // from the controller.
    const Configuration& cfg = *derived;
    const CfgDrive* held = nullptr;
    for (const CfgDrive& d : cfg.drives) {
        // Drives store their enclosure as an index into cfg.enclosures, while the request carries
        // a device id. kNone must be sorted out first, since it is no valid index.
        const U16 at = d.enclosure == kNone
                           ? kDirectAttached
                           : cfg.enclosures[static_cast<size_t>(d.enclosure)].deviceId;
        if (at == encl && d.slot == slot)
            held = &d;
    }
    if (!held)
        return status::kFwDeviceNotFound;
    // A drive the configuration uses stays powered: switching it off would
    // fail its disk group or take a spare away.
    if (op == KX_ENCL_SLOT_DFC_DEV_POWER_OP_OFF &&
        (held->diskGroup != kNone || held->spare != kNone || held->foreign))
        return OXU_STAT_WRONG_STATE;

    Json& doc = controllerDoc(s, ctrl);
    Json off = doc.contains("slotPowerOff") ? doc["slotPowerOff"] : Json::array();
    // The list is rebuilt without this slot and the slot is added back only for "off". Switching
    // off twice therefore leaves one entry, and "on" or a power cycle leaves none.
    Json kept = Json::array();
    for (const Json& e : off) {
        if (num(e, "enclosure") != encl || num(e, "slot") != slot)
            kept.push_back(e);
    }
    if (op == KX_ENCL_SLOT_DFC_DEV_POWER_OP_OFF)
        kept.push_back(Json{{"enclosure", encl}, {"slot", slot}});
    doc["slotPowerOff"] = kept;
    s.dirty = true;

    const std::string where = encl == kDirectAttached
                                  ? "Slot " + std::to_string(slot)
                                  : "Enclosure " + std::to_string(encl) + ", Slot " +
                                        std::to_string(slot);
    // The two tests overlap on purpose: "off" logs the first event, "on" the second, and a power
    // cycle both in that order, while its stored state ends as powered on.
    if (op != KX_ENCL_SLOT_DFC_DEV_POWER_OP_ON)
        logEvent(s, ctrl, ctrlEvent(kEvtSlotPoweredOff, "Drive in " + where + " Powered off"));
    if (op != KX_ENCL_SLOT_DFC_DEV_POWER_OP_OFF)
        logEvent(s, ctrl, ctrlEvent(kEvtSlotPoweredOn, "Drive in " + where + " Powered on"));
    return status::kOk;
}

// Binds each opcode to its handler during static initialization. `alarm` appears four times
// because it branches on the opcode; a further opcode given to it would be taken as "disable"
// unless a branch is added.
static DcmdRegistration registration{
    {KX_DCMD_CTRL_SHUTDOWN, shutdown},
    {KX_DCMD_CTRL_SET_FACTORY_DEFAULTS, factoryDefaults},
    {KX_DCMD_CTRL_FACTORY_REPURPOSE, factoryRepurpose},
    {KX_DCMD_CTRL_CACHE_FLUSH, flushCache},
    {KX_DCMD_CTRL_NVCACHE_ERASE, nvCacheErase},
    {KX_DCMD_CTRL_DOWNGRADE_KX_TO_iKX, downgrade},
    {KX_DCMD_CTRL_MAINTENANCE_MODE_SET, maintenanceMode},
    {KX_DCMD_CTRL_PERSONALITY_SET, setPersonality},
    {KX_DCMD_CTRL_PROFILE_LIST_GET, profileList},
    {KX_DCMD_CTRL_IOV_PRIVATE_INFO_GET, iovPrivateInfo},
    {KX_DCMD_CTRL_ALARM_GET, alarm},
    {KX_DCMD_CTRL_ALARM_ENABLE, alarm},
    {KX_DCMD_CTRL_ALARM_DISABLE, alarm},
    {KX_DCMD_CTRL_ALARM_SILENCE, alarm},
    {KX_DCMD_ENCL_SLOT_DFC_DEV_POWER_SET, slotPower},
};

// The built-in first board: a flash-backed cache with a few retired blocks
// and some data not yet written out.
static DefaultControllerPatch defaults{0, R"JSON({
  "nvCache": { "totalBlocks": 7864320, "badBlocks": 12, "blockSize": 8 },
  "dirtyCacheKB": 2048,
  "iov": { "supportResetNowEx": true }
})JSON"};

// The built-in first board offers four profiles and runs the default one;
// profiles can be shown and selected (supportProfileChange 1).
static DefaultCapabilityBits profileChangeBits{0, "adapterOperations5", 1u << 1};
// With no `requested`, `entrySize` or `reportedCount`, profileList answers no pending change, the
// structure's own entry size and a count of 4. Limits an entry leaves out, such as maxLdCount in
// profiles 3 and 4, are answered as 0.
static DefaultControllerPatch profileDefaults{0, R"JSON({
  "profiles": {
    "current": 1,
    "list": [
      { "profileId": 1, "personalityMode": 1, "maxPdCount": 240, "maxLdCount": 240,
        "maxNVMeCount": 32, "default": true, "compatible": true, "writeBack": true },
      { "profileId": 2, "personalityMode": 1, "maxPdCount": 64, "maxLdCount": 64,
        "maxNVMeCount": 64, "compatible": true, "optimized": true, "writeBack": true },
      { "profileId": 3, "personalityMode": 8, "maxPdCount": 240, "maxAHCICount": 16,
        "maxNVMeCount": 32, "compatible": true },
      { "profileId": 4, "personalityMode": 2, "maxPdCount": 1024, "nvmeOnly": true }
    ]
  }
})JSON"};

}  // namespace

}  // namespace corbelixsim
