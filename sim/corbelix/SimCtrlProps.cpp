// Controller properties: the basic record (KX_DCMD_CTRL_PROPERTIES_GET and
// _SET, mailbox byte 0 = 0) and the extended one (byte 0 = 1: the basic
// record, then the second block). The controller keeps them as named fields
// of its "properties" and "properties2" members, so a scenario reads like the
// settings it holds; a write is judged as the firmware judges it and, once
// taken, replaces those members.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// These two names tie three places together: the reads and writes of the stored document, the
// scenario checks registered near the end, and the JSON text of the default board. That text
// spells them out again, so a rename has to be made there too.
constexpr const char* kBasic = "properties";
constexpr const char* kSecond = "properties2";
// The bound is inclusive: a written rebuildRate of 100 is taken, 101 is refused.
constexpr U64 kPercent = 100;

// One field of a record as a member: `group` names the object (or, with
// `element` >= 0, the array entry) it sits in, null for the record's own
// object. A switch (`flag`) is true or false; any other field is a number up
// to `max`, the largest value the firmware takes. get and set go through the
// shared record definition, so the bits land where the tool puts them.
template <typename Record>
struct Field {
    const char* group;
    // Used together with a group that is a JSON array; -1 marks a group that is a plain object, or
    // no group at all.
    int element;
    const char* name;
    // Inclusive, and applied on both ways in: checkFields hands it to the scenario check, and
    // acceptable compares a written record against it.
    U64 max;
    bool flag;
    // A pair of functions instead of a pointer to member, because C++ cannot form a pointer to a
    // bit-field, and because a path may run through a nested struct or an array entry.
    U64 (*get)(const Record&);
    // Casts to the field's own type without a range check, so a number too large for the field
    // loses its high bits. Ranges have to be judged elsewhere, by checkFields or acceptable.
    void (*set)(Record&, U64);
};

// The path is pasted into both lambdas as text, so it can be a plain name, group.name or an
// indexed entry. The lambdas capture nothing, which is what lets them convert to the function
// pointers in Field; a path that used a local variable would not compile.
#define SIM_FIELD(R, group, element, name, path, max, flag)                         \
    Field<R> {                                                                      \
        group, element, name, max, flag, [](const R& r) -> U64 { return r.path; },  \
            [](R& r, U64 v) {                                                       \
                r.path = static_cast<std::remove_reference_t<decltype(r.path)>>(v); \
            }                                                                       \
    }
// The JSON name is the C++ field name turned into a string. Renaming a field in the record
// therefore also renames the member that scenarios have to use.
#define P_NUM(name, max) SIM_FIELD(KX_CTRL_PROP, nullptr, -1, #name, name, max, false)
// The group serves twice, as the JSON object's name and as the first part of the C++ path, so the
// two cannot drift apart.
#define P_IN(group, name, max) SIM_FIELD(KX_CTRL_PROP, #group, -1, #name, group.name, max, false)
#define P_SWITCH(group, name) SIM_FIELD(KX_CTRL_PROP, #group, -1, #name, group.name, 1, true)
// The group is spelled out as a string here because the path carries an index. P_TUNER(2,
// numOrderIOs) reads perfTunerValues[2].numOrderIOs in the record and the member numOrderIOs of
// the third entry in the JSON array.
#define P_TUNER(i, name) \
    SIM_FIELD(KX_CTRL_PROP, "perfTunerValues", i, #name, perfTunerValues[i].name, 0xFF, false)
#define Q_NUM(name, max) SIM_FIELD(KX_CTRL_PROP_2, nullptr, -1, #name, name, max, false)
// The second record has a group with the same name as one in the basic record. They do not clash,
// since each record is handled with its own table.
#define Q_SWITCH(name) \
    SIM_FIELD(KX_CTRL_PROP_2, "OnOffProperties", -1, #name, OnOffProperties.name, 1, true)

// This table is the whole of what the simulator knows of the basic record. A field without a row
// is refused as an unknown member in a scenario, is not range checked on a write, is dropped when
// the write is stored, and reads back as zero. A new field needs a row here, and a gate below if
// it depends on a capability.
const Field<KX_CTRL_PROP> kBasicFields[] = {
    P_NUM(seqNum, 0xFFFF),
    P_NUM(predFailPollInterval, 0xFFFF),
    P_NUM(intThrottleCount, 0xFFFF),
    P_NUM(intThrottleTimeUs, 0xFFFF),
    P_NUM(rebuildRate, kPercent),
    P_NUM(patrolReadRate, kPercent),
    P_NUM(bgiRate, kPercent),
    P_NUM(ccRate, kPercent),
    P_NUM(reconRate, kPercent),
    P_NUM(cacheFlushInterval, 0xFF),
    P_NUM(spinupDriveCount, 0xFF),
    P_NUM(spinupDelay, 0xFF),
    P_NUM(clusterEnable, 0xFF),
    // None, 128 MiB or 1 GiB.
    P_NUM(coercionMode, 2),
    P_NUM(alarmEnable, 0xFF),
    P_NUM(disableAutoRebuild, 0xFF),
    P_NUM(disableBatteryWarning, 0xFF),
    P_NUM(eccBucketSize, 0xFF),
    P_NUM(eccBucketLeakRate, 0xFFFF),
    P_NUM(restoreHotSpareOnInsertion, 0xFF),
    P_NUM(exposeEnclosureDevices, 0xFF),
    P_NUM(maintainPdFailHistory, 0xFF),
    P_NUM(disallowHostRequestReordering, 0xFF),
    P_NUM(abortCCOnError, 0xFF),
    P_NUM(loadBalanceMode, 0xFF),
    // Both backplane kinds, SGPIO and I2C SEP, can be left to auto-detection
    // or not: codes 0 to 3.
    P_NUM(disableAutoDetectBackplane, 3),
    P_NUM(snapVDSpace, 0xFF),
    P_SWITCH(OnOffProperties, copyBackDisabled),
    P_SWITCH(OnOffProperties, SMARTerEnabled),
    P_SWITCH(OnOffProperties, prCorrectUnconfiguredAreas),
    P_SWITCH(OnOffProperties, useFdeOnly),
    P_SWITCH(OnOffProperties, disableNCQ),
    P_SWITCH(OnOffProperties, SSDSMARTerEnabled),
    P_SWITCH(OnOffProperties, SSDPatrolReadEnabled),
    P_SWITCH(OnOffProperties, enableSpinDownUnconfigured),
    P_SWITCH(OnOffProperties, autoEnhancedImport),
    P_SWITCH(OnOffProperties, enableSecretKeyControl),
    P_SWITCH(OnOffProperties, disableOnlineCtrlReset),
    P_SWITCH(OnOffProperties, allowBootWithPinnedCache),
    P_SWITCH(OnOffProperties, disableSpinDownHS),
    P_SWITCH(OnOffProperties, enableJBOD),
    P_SWITCH(OnOffProperties, disableCacheBypass),
    P_SWITCH(OnOffProperties, useDiskActivityForLocate),
    P_SWITCH(OnOffProperties, enablePI),
    P_SWITCH(OnOffProperties, preventPIImport),
    P_SWITCH(OnOffProperties, useGlobalSparesForEmergency),
    P_SWITCH(OnOffProperties, useUnconfGoodForEmergency),
    P_SWITCH(OnOffProperties, useEmergencySparesforSMARTer),
    P_SWITCH(OnOffProperties, forceSGPIOForQuadOnly),
    P_SWITCH(OnOffProperties, enableConfigAutoBalance),
    P_SWITCH(OnOffProperties, failPDOnSMARTErr),
    P_SWITCH(OnOffProperties, enableWriteVerifyDuringCacheFlush),
    P_SWITCH(OnOffProperties, disableImmediateIO),
    P_SWITCH(OnOffProperties, disableT10RebuildAssist),
    P_SWITCH(OnOffProperties, ignore64ldRestriction),
    P_SWITCH(OnOffProperties, enableSwZone),
    P_SWITCH(OnOffProperties, limitMaxRateSATA3G),
    P_SWITCH(OnOffProperties, driveActivityLED),
    P_SWITCH(OnOffProperties, disableSESMonitoring),
    // Byte 36 is also the two space values; they are not members of their own.
    P_SWITCH(OnOffProperties2, enableLargeIOSupport),
    P_SWITCH(OnOffProperties2, enableLargeQD),
    P_SWITCH(OnOffProperties2, SESVPDAssociationTypeInMultiPathCfg),
    P_SWITCH(OnOffProperties2, activeFWImageSelect),
    P_SWITCH(OnOffProperties2, enableSnapDump),
    P_SWITCH(OnOffProperties2, disableScsiUnmap),
    P_SWITCH(OnOffProperties2, enableFwDevOrder),
    P_SWITCH(OnOffProperties2, parityReadCacheBypass),
    P_SWITCH(OnOffProperties2, overrideSlowArrayThresholds),
    P_IN(OnOffProperties2, pcieRefClkOverride, 7),
    P_IN(OnOffProperties2, pciePERSTOverride, 7),
    P_SWITCH(OnOffProperties2, captureSODPLLogs),
    P_NUM(spinDownTime, 0xFFFF),
    P_NUM(defaultLdPSPolicy, 0xFF),
    P_NUM(disableLdPSInterval, 0xFF),
    P_NUM(disableLdPSTime, 0xFFFF),
    P_NUM(spinupEnclDriveCount, 0xFF),
    P_NUM(spinupEnclDelay, 0xFF),
    P_NUM(defaultCtrlPowerPolicy, 0xFF),
    P_IN(perfTuners, mode, 3),
    P_TUNER(0, maxFlushLines),
    P_TUNER(0, numOrderIOs),
    P_TUNER(1, maxFlushLines),
    P_TUNER(1, numOrderIOs),
    P_TUNER(2, maxFlushLines),
    P_TUNER(2, numOrderIOs),
    P_TUNER(3, maxFlushLines),
    P_TUNER(3, numOrderIOs),
    P_NUM(HDDThermalPollInterval, 0xFFFF),
    P_NUM(SSDThermalPollInterval, 0xFFFF),
    // The drive's default, write cache on, off.
    P_NUM(diskCacheSettingForSysPDs, 2),
    P_IN(pdDegradedMediaOptions, detectionType, 3),
    P_SWITCH(pdDegradedMediaOptions, correctiveAction),
    P_IN(pdDegradedMediaOptions, errorThreshold, 3),
    P_SWITCH(sriovOptions, sriovEnabled),
    P_IN(sriovOptions, VFQDMode, 15),
};

// Works as the basic table does. The mask bound 0x1F is five bits set, so 31 is taken and 32 is
// refused.
const Field<KX_CTRL_PROP_2> kSecondFields[] = {
    Q_NUM(predFailDAInterval, 0xFFFF),
    // One bit per drive kind: SATA and SAS hard drives, SATA and SAS SSDs, NVMe.
    Q_NUM(enablePdSpindownAtShutdown, 0x1F),
    Q_NUM(spinUpMaxAllowedTime, 0xFF),
    Q_SWITCH(enableInactivityPrint),
    Q_SWITCH(disableAutoSelectBootDrive),
    Q_SWITCH(enableShieldState),
    Q_SWITCH(enableBlockSIDAuth),
    Q_NUM(nvmeThermalPollInterval, 0xFFFF),
};

#undef Q_SWITCH
#undef Q_NUM
#undef P_TUNER
#undef P_SWITCH
#undef P_IN
#undef P_NUM
#undef SIM_FIELD

// Has to agree with the indexes 0 to 3 used in the P_TUNER rows. Raising it alone would let a
// scenario hold a fifth entry whose contents no row reads.
constexpr size_t kTuners = 4;

// The settings that a controller takes only when it announces the feature;
// one already on (as a scenario presets it) may stay on.
template <typename Record>
struct Gate {
    const char* name;
    // Tells on from off, not one value from another: for a numeric setting, any non-zero value
    // counts as on.
    bool (*on)(const Record&);
    // Looks at the controller information that identity gives for this controller, so a scenario
    // without the capability bit makes the write fail.
    bool (*announced)(const KX_CTRL_INFO&);
};

// Only the step from off to on is gated; switching off is taken without the feature. The default
// board has enablePI on, so writing the record back unchanged passes whatever supportPIcontroller
// says. Once PI has been written off, turning it on again needs that bit.
const Gate<KX_CTRL_PROP> kBasicGates[] = {
    {"enableJBOD", [](const KX_CTRL_PROP& p) { return p.OnOffProperties.enableJBOD != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations2.supportJBOD != 0; }},
    {"enablePI", [](const KX_CTRL_PROP& p) { return p.OnOffProperties.enablePI != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations2.supportPIcontroller != 0; }},
    {"SSDPatrolReadEnabled",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties.SSDPatrolReadEnabled != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations2.supportSSDPatrolRead != 0; }},
    {"disableSESMonitoring",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties.disableSESMonitoring != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportDisableSESMonitoring != 0; }},
    {"enableLargeIOSupport",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.enableLargeIOSupport != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportLargeIO != 0; }},
    {"enableLargeQD", [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.enableLargeQD != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportLargeQD != 0; }},
    {"enableSnapDump", [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.enableSnapDump != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations5.supportSnapDump != 0;
     }},
    // Emergency spares on a SMART error.
    {"useEmergencySparesforSMARTer",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties.useEmergencySparesforSMARTer != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations2.supportEmergencySpares != 0; }},
    // Enclosure, boot, PCIe and shutdown switches.
    {"enableWriteVerifyDuringCacheFlush",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties.enableWriteVerifyDuringCacheFlush != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportCacheFlushWriteVerify != 0; }},
    {"ignore64ldRestriction",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties.ignore64ldRestriction != 0; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportMaxExtLDs != 0; }},
    {"SESVPDAssociationTypeInMultiPathCfg",
     [](const KX_CTRL_PROP& p) {
         return p.OnOffProperties2.SESVPDAssociationTypeInMultiPathCfg != 0;
     },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations4.supportSESCtrlInMultipathCfg != 0; }},
    {"enableFwDevOrder",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.enableFwDevOrder != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations5.supportFwDevOrder != 0;
     }},
    {"parityReadCacheBypass",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.parityReadCacheBypass != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations6.supportParityReadCacheBypass != 0;
     }},
    {"overrideSlowArrayThresholds",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.overrideSlowArrayThresholds != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations6.supportOverrideSlowArrayThresholds != 0;
     }},
    {"pcieRefClkOverride",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.pcieRefClkOverride != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations6.supportPCIeRefClkOverride != 0;
     }},
    {"pciePERSTOverride",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.pciePERSTOverride != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations6.supportPCIePERSTOverride != 0;
     }},
    {"captureSODPLLogs",
     [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.captureSODPLLogs != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations6.supportSODPLCapture != 0;
     }},
};

// The spin-down mask is gated as a whole: going from 0 to 0x01 needs the feature, while going from
// 0x01 to 0x03 does not, as it was on already. The NVMe poll interval has no row because zero and
// non-zero do not stand for off and on there; the write handler compares it directly.
const Gate<KX_CTRL_PROP_2> kSecondGates[] = {
    {"enablePdSpindownAtShutdown",
     [](const KX_CTRL_PROP_2& p) { return p.enablePdSpindownAtShutdown != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations6.supportPdSpindownAtShutdown != 0;
     }},
    {"enableShieldState",
     [](const KX_CTRL_PROP_2& p) { return p.OnOffProperties.enableShieldState != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations7.supportEnableShieldState != 0;
     }},
    {"enableBlockSIDAuth",
     [](const KX_CTRL_PROP_2& p) { return p.OnOffProperties.enableBlockSIDAuth != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations7.supportBlockSIDAuth != 0;
     }},
    {"enableInactivityPrint",
     [](const KX_CTRL_PROP_2& p) { return p.OnOffProperties.enableInactivityPrint != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations6.supportInactivityPrint != 0;
     }},
    {"disableAutoSelectBootDrive",
     [](const KX_CTRL_PROP_2& p) { return p.OnOffProperties.disableAutoSelectBootDrive != 0; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperationExt.adapterOperations6.supportDisableAutoSelectBootDrive != 0;
     }},
};

// Settings that a controller lets change, either way, only when it
// announces them; the value a scenario presets may stay.
struct SettingGate {
    const char* name;
    // Returns the setting as one number, so that a single comparison of the old and new values
    // finds a change in either direction.
    U64 (*value)(const KX_CTRL_PROP&);
    bool (*announced)(const KX_CTRL_INFO&);
};

// Unlike the gates above, these also hold back switching off. The default board has
// driveActivityLED on, and a write that clears it is refused unless supportDrvActivityLEDSetting
// is set.
const SettingGate kBasicSettingGates[] = {
    {"disableImmediateIO",
     [](const KX_CTRL_PROP& p) -> U64 { return p.OnOffProperties.disableImmediateIO; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportDisableImmediateIO != 0; }},
    {"driveActivityLED",
     [](const KX_CTRL_PROP& p) -> U64 { return p.OnOffProperties.driveActivityLED; },
     [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportDrvActivityLEDSetting != 0; }},
    {"diskCacheSettingForSysPDs",
     [](const KX_CTRL_PROP& p) -> U64 { return p.diskCacheSettingForSysPDs; },
     [](const KX_CTRL_INFO& i) {
         return i.adapterOperations3.supportDiskCacheSettingForSysPDs != 0;
     }},
    {"pdDegradedMediaOptions",
     [](const KX_CTRL_PROP& p) -> U64 {
         // Packs three fields into one number without overlap, so a change in one of them changes
         // the result: detectionType (0 to 3) takes bits 0 and 1, correctiveAction bit 2,
         // errorThreshold bits 4 and 5. For 2, 1 and 3 that is 2 + 4 + 48 = 54. The number is only
         // compared, not stored.
         return static_cast<U64>(p.pdDegradedMediaOptions.detectionType) |
                static_cast<U64>(p.pdDegradedMediaOptions.correctiveAction) << 2 |
                static_cast<U64>(p.pdDegradedMediaOptions.errorThreshold) << 4;
     },
     [](const KX_CTRL_INFO& i) { return i.pdOperations.supportDegradedMedia != 0; }},
    // SCSI unmap, either way.
    {"disableScsiUnmap",
     [](const KX_CTRL_PROP& p) -> U64 { return p.OnOffProperties2.disableScsiUnmap; },
     [](const KX_CTRL_INFO& i) { return i.ldOperations.supportScsiUnmap != 0; }},
};

// No more drives spun up at a time than the controller takes, where it
// tells its limit (a count it already holds may be written back).
bool withinDriveLimit(const KX_CTRL_PROP& next, const KX_CTRL_PROP& now, const KX_CTRL_INFO& info) {
    // A maxPds of zero means that no limit is told. With a limit of 8 and a held count of 12,
    // writing 12 or 8 passes and writing 9 is refused.
    return next.spinupDriveCount == now.spinupDriveCount || info.maxPds == 0 ||
           next.spinupDriveCount <= info.maxPds;
}

// Compares the written record with the one held now, so a record read from the controller and
// written back unchanged passes with no capability announced.
bool settingsAllowed(const KX_CTRL_PROP& next, const KX_CTRL_PROP& now, const KX_CTRL_INFO& info) {
    for (const SettingGate& g : kBasicSettingGates) {
        if (g.value(next) != g.value(now) && !g.announced(info))
            return false;
    }
    return true;
}

// The object a field sits in, or null when the member leaves it out.
template <typename Record>
const Json* holder(const Json& record, const Field<Record>& f) {
    // A field without a group sits directly in the record, which the caller has already found to
    // be an object.
    if (!f.group)
        return &record;
    const Json& group = member(record, f.group);
    if (f.element < 0)
        return group.is_object() ? &group : nullptr;
    // A scenario may give fewer tuner entries than the record has. With two given, the fields of
    // entries 2 and 3 have no holder and stay zero in the decoded record.
    if (!group.is_array() || group.size() <= static_cast<size_t>(f.element))
        return nullptr;
    const Json& entry = group[static_cast<size_t>(f.element)];
    // The pointer leads into the caller's document, so it is good only as long as that document is
    // not changed.
    return entry.is_object() ? &entry : nullptr;
}

// Builds a binary record from the named members of the controller's JSON. It starts from zero and
// lays the members found over it, so a missing record, group or member reads as zero instead of
// raising an error.
template <typename Record, size_t N>
Record decode(const Json& ctrl, const char* key, const Field<Record> (&fields)[N]) {
    Record r;
    // Has to come before the first set: bits without a row would otherwise be indeterminate, and
    // they go out to the caller as part of the raw record.
    std::memset(&r, 0, sizeof(r));
    const Json& record = member(ctrl, key);
    if (!record.is_object())
        return r;
    for (const Field<Record>& f : fields) {
        const Json* obj = holder(record, f);
        if (!obj)
            continue;
        const Json& v = member(*obj, f.name);
        U64 n = 0;
        // Takes true as 1 and false as 0 whatever the field's kind. A value that is neither a
        // boolean nor an unsigned number leaves the field at zero.
        if (v.is_boolean())
            n = v.get<bool>() ? 1 : 0;
        else if (!parseUnsigned(v, n))
            continue;
        f.set(r, n);
    }
    return r;
}

// The reverse of decode, used to store a taken write. It emits a member for each row of the table,
// zeros included, so a record that a scenario gave only in part is complete after the first write;
// perfTunerValues, for one, then has four entries.
template <typename Record, size_t N>
Json encode(const Record& r, const Field<Record> (&fields)[N]) {
    Json out = Json::object();
    for (const Field<Record>& f : fields) {
        Json* obj = &out;
        if (f.group) {
            // Indexing creates what is not there yet: the first field of a group makes the group,
            // and later fields of that group find it again. The pointer is worked out anew for
            // each field because adding members or entries may move the ones already there.
            obj = &out[f.group];
            if (f.element >= 0)
                obj = &(*obj)[static_cast<size_t>(f.element)];
        }
        const U64 n = f.get(r);
        // Switches are stored as booleans and not as 0 or 1, the form that the checkBool branch of
        // checkFields expects from a scenario.
        if (f.flag)
            (*obj)[f.name] = n != 0;
        else
            (*obj)[f.name] = n;
    }
    return out;
}

// The member names that may sit in `group` (null: the record's own object).
template <typename Record, size_t N>
bool knownIn(const Field<Record> (&fields)[N], const char* group, const std::string& name) {
    for (const Field<Record>& f : fields) {
        // Compares the text of the names, since equal string literals need not share an address.
        // The null test comes first because strcmp must not be given a null pointer.
        const bool sameGroup = group ? f.group && std::strcmp(f.group, group) == 0 : !f.group;
        if (sameGroup && name == f.name)
            return true;
        // At the record's own level the name of a group is a valid member as well. So perfTuners
        // is accepted there, while mode is accepted only inside perfTuners.
        if (!group && f.group && name == f.group)
            return true;
    }
    return false;
}

// Checks a scenario's record from two sides: names that no row knows are refused, then each row's
// value is checked for kind and range. Members may be left out, in line with decode reading them
// as zero. A failure throws ScenarioError with the path of the member, such as the record's own
// path followed by .perfTunerValues[2].
template <typename Record, size_t N>
void checkFields(const Json& value, const std::string& where, const Field<Record> (&fields)[N]) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    auto known = [&](const Json& obj, const char* group, const std::string& at) {
        if (!obj.is_object())
            throw ScenarioError(at + ": not an object");
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            // Names that begin with an underscore pass unchecked, so a scenario can carry notes
            // beside its settings. An empty name does not count as such and is refused as unknown.
            if (!it.key().empty() && it.key()[0] == '_')
                continue;
            if (!knownIn(fields, group, it.key()))
                throw ScenarioError(at + "." + it.key() + ": unknown member");
        }
    };
    // Runs before the loop, which looks up members of value and relies on its names having been
    // checked.
    known(value, nullptr, where);
    // The groups whose member names were looked at: each once, not once per field.
    std::vector<const Json*> checked;
    for (const Field<Record>& f : fields) {
        std::string at;
        const Json* obj = &value;
        if (f.group) {
            at = where + "." + f.group;
            const Json& group = member(value, f.group);
            // A group that is absent or null counts as left out. One of another wrong kind, a
            // number for instance, goes on and is refused below.
            if (group.is_null())
                continue;
            if (f.element >= 0) {
                // More than four entries is an error, while fewer is not: rows for entries beyond
                // the end are skipped.
                if (!group.is_array() || group.size() > kTuners)
                    throw ScenarioError(at + ": not an array of at most " +
                                        std::to_string(kTuners) + " entries");
                if (group.size() <= static_cast<size_t>(f.element))
                    continue;
                at += "[" + std::to_string(f.element) + "]";
                obj = &group[static_cast<size_t>(f.element)];
            } else {
                obj = &group;
            }
            // The address identifies the group, which holds because the document does not change
            // during the check. The two rows of each tuner entry thus lead to one look at its
            // names. This also comes before the value check, so obj is known to be an object by
            // then.
            if (std::find(checked.begin(), checked.end(), obj) == checked.end()) {
                known(*obj, f.group, at);
                checked.push_back(obj);
            }
        }
        // The path that a value error names: the group's, with its index if it has one, or the
        // record's own.
        const std::string& place = f.group ? at : where;
        if (f.flag)
            checkBool(*obj, f.name, place);
        else
            checkUnsigned(*obj, f.name, f.max, place);
    }
}

// Binds the field table to a plain function of two arguments, the form that the registration below
// is given.
void checkBasic(const Json& value, const std::string& where) {
    checkFields(value, where, kBasicFields);
}

void checkSecond(const Json& value, const std::string& where) {
    checkFields(value, where, kSecondFields);
}

// Decodes afresh at each call, and no binary copy is kept. The JSON is the one place where the
// settings live, so a read after a write shows what was written.
KX_CTRL_PROP controllerProperties(const Json& ctrl) {
    return decode(ctrl, kBasic, kBasicFields);
}

KX_CTRL_PROP_2 controllerProperties2(const Json& ctrl) {
    return decode(ctrl, kSecond, kSecondFields);
}

// The controller information shows the properties as they were last written.
void fillProperties(const Json& ctrl, KX_CTRL_INFO& info) {
    // The two records land in differently named members of the information: the basic one in
    // properties, the second one in prop.
    info.properties = controllerProperties(ctrl);
    info.prop = controllerProperties2(ctrl);
}

// A record the firmware takes: every field within its range, and no feature
// switched on that the controller does not announce.
template <typename Record, size_t N, size_t G>
bool acceptable(const Record& next, const Record& now, const KX_CTRL_INFO& info,
                const Field<Record> (&fields)[N], const Gate<Record> (&gates)[G]) {
    // A value out of range refuses the whole record; nothing is clamped. A coercionMode of 2
    // passes and 3 does not.
    for (const Field<Record>& f : fields) {
        if (f.get(next) > f.max)
            return false;
    }
    for (const Gate<Record>& g : gates) {
        // Needs the held record as well as the new one: the feature bit matters only where the
        // setting is off now and on in the write.
        if (g.on(next) && !g.on(now) && !g.announced(info))
            return false;
    }
    return true;
}

// Serves both the read and the write command and tells them apart by opcode. It decodes the held
// records, then either answers with them or judges the caller's record against them and stores it.
// Each refusal returns before the document is touched, so a write is taken whole or not at all.
U32 properties(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    if (in.mbox.b[0] > 1)
        return status::kFwInvalidParameter;
    const bool extended = in.mbox.b[0] == 1;
    const bool writes = in.opCode == KX_DCMD_CTRL_PROPERTIES_SET;
    KX_CTRL_INFO info;
    // A basic read depends on no capability, so it skips building the information; info is then
    // left unset and must not be looked at on that path.
    if (extended || writes)
        info = identity(s, ctrl);
    // Applies to reads and writes alike. Testing extended first keeps a basic read from looking at
    // the unset info.
    if (extended && !info.adapterOperationExt.adapterOperations6.supportCtrlPropExt)
        return status::kFwInvalidParameter;
    // Both blocks are decoded in each case. They are the answer to a read and the held values that
    // a write is compared with.
    KX_CTRL_PROP_EXT ext;
    ext.ctrlProp1 = controllerProperties(ctrl);
    ext.ctrlProp2 = controllerProperties2(ctrl);
    // The basic block comes first in the extended record, so the same start address serves both
    // forms and only the length differs.
    const size_t size = extended ? sizeof(ext) : sizeof(ext.ctrlProp1);
    if (!writes)
        return answer(c, in, data, reads, &ext, size);
    // Has to stay ahead of the copies below, which take a full record out of data without a check
    // of their own.
    if (!carries(in, size))
        return status::kFwInvalidParameter;
    // An extended write changes the second block only; the basic block
    // changes through the basic write.
    if (extended) {
        KX_CTRL_PROP_2 next;
        // Skips the basic block that the caller sent along. Changes made there are neither judged
        // nor reported; they have no effect.
        std::memcpy(&next, data + sizeof(ext.ctrlProp1), sizeof(next));
        if (!acceptable(next, ext.ctrlProp2, info, kSecondFields, kSecondGates))
            return status::kFwInvalidParameter;
        // The poll interval is a value, not a switch: any change of it needs
        // the feature.
        if (next.nvmeThermalPollInterval != ext.ctrlProp2.nvmeThermalPollInterval &&
            !info.adapterOperationExt.adapterOperations6.supportNvmeThermalPoll)
            return status::kFwInvalidParameter;
        // Replaces the whole member, so underscore notes that the scenario kept inside the old
        // record are gone after a write.
        controllerDoc(s, ctrl)[kSecond] = encode(next, kSecondFields);
    } else {
        KX_CTRL_PROP next;
        std::memcpy(&next, data, sizeof(next));
        // acceptable goes first: its range check bounds the degraded media fields before
        // settingsAllowed packs them into one number, where larger values could overlap.
        if (!acceptable(next, ext.ctrlProp1, info, kBasicFields, kBasicGates) ||
            !settingsAllowed(next, ext.ctrlProp1, info) ||
            !withinDriveLimit(next, ext.ctrlProp1, info))
            return status::kFwInvalidParameter;
        controllerDoc(s, ctrl)[kBasic] = encode(next, kBasicFields);
    }
    // Set for each write that was taken, even one that leaves the values as they were; refused
    // writes and reads do not reach it.
    s.dirty = true;
    return status::kOk;
}

// No code here calls on these objects by name; defining them is what ties each JSON member to its
// check and the filler to the controller information.
static ControllerMember basicMember{kBasic, checkBasic};
static CtrlInfoFiller infoFiller{fillProperties};
static ControllerMember secondMember{kSecond, checkSecond};

// Both opcodes lead to one handler. It treats whatever is not the SET opcode as a read, so another
// opcode added here would be answered with the properties.
static DcmdRegistration registration{
    {KX_DCMD_CTRL_PROPERTIES_GET, properties},
    {KX_DCMD_CTRL_PROPERTIES_SET, properties},
};

// A shipped tri-mode board keeps the second block too.
static DefaultCapabilityBits extendedProperties{0, "adapterOperations6", 0x00000008};

// The first board as it ships: background tasks at 30 per cent, SMART polled
// every five minutes, drives spun up four at a time, emergency use of global
// spares, thermal polls every minute.
static DefaultControllerPatch defaults{0, R"JSON({
  "properties": {
    "seqNum": 4,
    "predFailPollInterval": 300, "intThrottleCount": 16, "intThrottleTimeUs": 50,
    "rebuildRate": 30, "patrolReadRate": 30, "bgiRate": 30, "ccRate": 30, "reconRate": 30,
    "cacheFlushInterval": 4, "spinupDriveCount": 4, "spinupDelay": 2,
    "clusterEnable": 0, "coercionMode": 2, "alarmEnable": 0, "disableAutoRebuild": 0,
    "disableBatteryWarning": 0, "eccBucketSize": 15, "eccBucketLeakRate": 1440,
    "restoreHotSpareOnInsertion": 0, "exposeEnclosureDevices": 1, "maintainPdFailHistory": 1,
    "disallowHostRequestReordering": 0, "abortCCOnError": 0, "loadBalanceMode": 0,
    "disableAutoDetectBackplane": 0, "snapVDSpace": 0,
    "OnOffProperties": {
      "copyBackDisabled": false, "SMARTerEnabled": false, "prCorrectUnconfiguredAreas": true,
      "useFdeOnly": false, "disableNCQ": false, "SSDSMARTerEnabled": false,
      "SSDPatrolReadEnabled": false, "enableSpinDownUnconfigured": true,
      "autoEnhancedImport": true, "enableSecretKeyControl": false,
      "disableOnlineCtrlReset": false, "allowBootWithPinnedCache": false,
      "disableSpinDownHS": false, "enableJBOD": false, "disableCacheBypass": false,
      "useDiskActivityForLocate": false, "enablePI": true, "preventPIImport": false,
      "useGlobalSparesForEmergency": true, "useUnconfGoodForEmergency": false,
      "useEmergencySparesforSMARTer": false, "forceSGPIOForQuadOnly": false,
      "enableConfigAutoBalance": false, "failPDOnSMARTErr": false,
      "enableWriteVerifyDuringCacheFlush": false, "disableImmediateIO": false,
      "disableT10RebuildAssist": false, "ignore64ldRestriction": false, "enableSwZone": false,
      "limitMaxRateSATA3G": false, "driveActivityLED": true, "disableSESMonitoring": false
    },
    "OnOffProperties2": {
      "enableLargeIOSupport": false, "enableLargeQD": false,
      "SESVPDAssociationTypeInMultiPathCfg": false, "activeFWImageSelect": false,
      "enableSnapDump": false, "disableScsiUnmap": false, "enableFwDevOrder": false,
      "parityReadCacheBypass": false, "overrideSlowArrayThresholds": false,
      "pcieRefClkOverride": 0, "pciePERSTOverride": 0, "captureSODPLLogs": false
    },
    "spinDownTime": 30, "defaultLdPSPolicy": 0, "disableLdPSInterval": 0, "disableLdPSTime": 0,
    "spinupEnclDriveCount": 2, "spinupEnclDelay": 6, "defaultCtrlPowerPolicy": 0,
    "perfTuners": { "mode": 0 },
    "perfTunerValues": [
      { "maxFlushLines": 32, "numOrderIOs": 8 }, { "maxFlushLines": 8, "numOrderIOs": 4 },
      { "maxFlushLines": 0, "numOrderIOs": 0 }, { "maxFlushLines": 0, "numOrderIOs": 0 }
    ],
    "HDDThermalPollInterval": 60, "SSDThermalPollInterval": 60, "diskCacheSettingForSysPDs": 0,
    "pdDegradedMediaOptions": { "detectionType": 0, "correctiveAction": false, "errorThreshold": 0 },
    "sriovOptions": { "sriovEnabled": false, "VFQDMode": 0 }
  },
  "properties2": {
    "predFailDAInterval": 300, "enablePdSpindownAtShutdown": 0, "spinUpMaxAllowedTime": 60,
    "OnOffProperties": { "enableInactivityPrint": false, "disableAutoSelectBootDrive": false,
                         "enableShieldState": false, "enableBlockSIDAuth": false },
    "nvmeThermalPollInterval": 60
  }
})JSON"};

}  // namespace

}  // namespace corbelixsim
