// The BIOS settings and the manufacturing defaults of a simulated controller.
// A scenario gives what the board holds as the structured members "bios" and
// "mfcDefaults". A BIOS write is judged as the firmware judges it and kept as
// the controller's record, which is answered from then on (as is a record a
// fixture presets, for bytes no firmware would take); the SAS address that
// the defaults carry is the controller's own, changed by the SAS area.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBiosData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr const char* kBios = "bios";
constexpr const char* kMfc = "mfcDefaults";
constexpr const char* kBiosRecord = "KX_BIOS_DATA";
constexpr const char* kMfcRecord = "KX_MFC_DEFAULTS";
constexpr const char* kCheckSum = "checkSum";

// A member of a record: `bits` bits from bit `shift` of the little-endian
// value that starts at byte `base`; `max` below the field's own mask where
// the firmware knows only some codes.
struct Field {
    const char* name;
    U8 base;
    U8 shift;
    U8 bits;
    U64 max = ~0ULL;
};

U64 mask(const Field& f) {
    return f.bits >= 64 ? ~0ULL : (1ULL << f.bits) - 1;
}

U64 limit(const Field& f) {
    return f.max < mask(f) ? f.max : mask(f);
}

U64 getField(const U8* record, const Field& f) {
    U64 v = 0;
    for (U8 i = 0; i < f.bits; ++i) {
        const unsigned bit = f.base * 8u + f.shift + i;
        v |= static_cast<U64>(record[bit / 8] >> (bit % 8) & 1) << i;
    }
    return v;
}

void putField(U8* record, const Field& f, U64 v) {
    for (U8 i = 0; i < f.bits; ++i) {
        const unsigned bit = f.base * 8u + f.shift + i;
        const U8 one = static_cast<U8>(1u << (bit % 8));
        record[bit / 8] = static_cast<U8>((v >> i & 1) ? record[bit / 8] | one
                                                       : record[bit / 8] & ~one);
    }
}

// BIOS settings; the reserved bytes stay zero and the checksum is apart.
const std::vector<Field>& biosFields() {
    static const std::vector<Field> fields = {
        {"bootTargetId", 0, 0, 16},
        {"doNotExpose", 2, 0, 8},
        {"continueOnError", 3, 0, 8, 3},  // stop, pause, ignore, safe mode
        {"verbose", 4, 0, 8},
        {"geometry", 5, 0, 8},
        {"exposeAllDrives", 6, 0, 8},
        {"disableCTO", 7, 0, 8},
        {"bootDeviceIsPD", 8, 0, 8, 1},
        {"EKMStatus", 9, 0, 8},
        {"autoSelectBootLd", 10, 0, 8},
    };
    return fields;
}

// Manufacturing defaults but the SAS address, which is the controller's own;
// the policy codes the firmware knows are bounded.
const std::vector<Field>& mfcFields() {
    static const std::vector<Field> fields = [] {
        std::vector<Field> f = {
            {"phyPolarity", 8, 0, 8},
            {"backgroundRate", 9, 0, 8},
            {"stripeSize", 10, 0, 8},
            {"flushTime", 11, 0, 8},
            {"writeBack", 12, 0, 8},
            {"readAhead", 13, 0, 8},
            {"cacheWhenBBUBad", 14, 0, 8},
            {"cachedIo", 15, 0, 8},
            {"smartMode", 16, 0, 8},
            {"alarmDisable", 17, 0, 8},
            {"coercion", 18, 0, 8},
            {"zcrConfig", 19, 0, 8},
            {"dirtyLedShowsDriveActivity", 20, 0, 8},
            {"biosContinueOnError", 21, 0, 8},
            {"spindownMode", 22, 0, 8},
            {"allowedDeviceTypes", 23, 0, 8},
            {"allowMixInEnclosure", 24, 0, 8},
            {"allowMixInLD", 25, 0, 8},
            {"allowSataInCluster", 26, 0, 8},
            {"maxChainedEnclosures", 27, 0, 8},
            {"disableCtrlR", 28, 0, 8},
            {"enableOrrisboot", 29, 0, 8},
            {"phyPolaritySplit", 30, 0, 8},
            {"directPdMapping", 31, 0, 8},
            {"biosEnumerateLds", 32, 0, 8},
            {"restoreHotSpareOnInsertion", 33, 0, 8},
            {"exposeEnclosureDevices", 34, 0, 8},
            {"maintainPdFailHistory", 35, 0, 8},
            {"disablePuncturing", 36, 0, 8},
            {"zeroBasedEnclEnumeration", 37, 0, 8},
            {"disableBootCLI", 38, 0, 8},
            {"quadPortConnectorMap", 39, 0, 8},
            {"driveActivityLed", 40, 0, 8},
            {"disableAutoDetectBackplane", 41, 0, 8},
            {"useFdeOnly", 42, 0, 8},
            {"enableLedHeaders", 43, 0, 8},
            {"allowSSDMixInLD", 44, 0, 8},
            {"allowMixSSDHDDInLD", 45, 0, 8},
            {"delayPOST", 46, 0, 8},
            {"enableCrashDump", 47, 0, 8},
            {"enableLDBBM", 48, 0, 8},
            {"allowUnCertifiedHDDs", 49, 0, 8},
            {"treatR1EAsR10", 50, 0, 8},
            {"maxLdsPerArray", 51, 0, 8},
            {"failPdOnSMARTer", 52, 0, 8},
            {"nonRevertibleSpares", 53, 0, 8},
            {"disableOnlineCtrlReset", 54, 0, 8},
            {"disablePowerSavings", 55, 0, 8},
            {"spinDownTime", 56, 0, 16},
            {"snapVDSpace", 58, 0, 8},
            {"autoSnapVDSpace", 59, 0, 8},
            {"viewSpace", 60, 0, 8},
            {"disableCacheBypass", 61, 0, 8},
            {"length", 62, 0, 8},
            {"enableJBOD", 63, 0, 8},
            {"ttyLogInFlash", 64, 0, 1},
            {"autoEnhancedImport", 64, 1, 1},
            {"breakMirrorRAIDSupport", 64, 2, 2},
            {"disableJoinMirror", 64, 4, 1},
            {"enablePI", 64, 5, 1},
            {"preventPIImport", 64, 6, 1},
            {"enableShieldState", 64, 7, 1},
            {"enableDriveWCEforRebuild", 64, 8, 1},
            {"enableEmergencySpare", 64, 9, 1},
            {"useGlobalSparesForEmergency", 64, 10, 1},
            {"useUnconfGoodForEmergency", 64, 11, 1},
            {"blockSSDWriteCacheChange", 64, 12, 1},
            {"disableHII", 64, 13, 1},
            {"SMARTerEnabled", 64, 14, 1},
            {"SSDSMARTerEnabled", 64, 15, 1},
            {"perfTunerMode", 64, 16, 2},
            {"enable512eSupport", 64, 18, 1},
            {"disableImmediateIO", 64, 19, 1},
            {"hollowmereOption", 64, 20, 2},
            {"ignore64ldRestriction", 64, 22, 1},
            {"autoCfgOption", 64, 23, 4},
            {"maxLDs", 64, 27, 4},
            {"predictiveFailureLED", 64, 31, 1},
            {"detectCMETimer", 68, 0, 8},
            {"adapterPersonality", 69, 0, 8},
            {"deviceExposure", 70, 0, 8},
            {"pdDegradedMediaOptions", 71, 0, 8},
            {"enableLargeIOSupport", 72, 0, 8},
            {"enableLargeQD", 73, 0, 8},
            {"enableTransportReady", 74, 0, 8},
            {"SESVPDAssociationTypeInMultiPathCfg", 75, 0, 1},
            {"SSCWriteBufferMode", 75, 1, 1},
            {"enableUnmapSupport", 75, 2, 1},
            {"enableFDETypeMix", 75, 3, 1},
            {"enableParallelPDFwUpdate", 75, 4, 1},
            {"disableSafeModeOnOcr", 75, 5, 1},
            {"parityReadCacheBypass", 75, 6, 1},
        };
        for (Field& field : f) {
            const std::string name = field.name;
            if (name == "writeBack" || name == "readAhead")
                field.max = 2;
            else if (name == "cacheWhenBBUBad" || name == "cachedIo")
                field.max = 1;
            else if (name == "biosContinueOnError")
                field.max = 3;
        }
        return f;
    }();
    return fields;
}

U8 byteSum(const U8* bytes, size_t n) {
    U8 sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = static_cast<U8>(sum + bytes[i]);
    return sum;
}

void checkFields(const Json& value, const std::vector<Field>& fields,
                 std::initializer_list<const char*> extra, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        bool known = !key.empty() && key[0] == '_';
        for (const Field& f : fields)
            known = known || key == f.name;
        for (const char* e : extra)
            known = known || key == e;
        if (!known)
            throw ScenarioError(where + "." + key + ": unknown member");
    }
    for (const Field& f : fields)
        checkUnsigned(value, f.name, limit(f), where);
}

// The record a structured member describes, from zeros.
template <typename Record>
Record fromMember(const Json& value, const std::vector<Field>& fields) {
    Record r;
    std::memset(&r, 0, sizeof(r));
    U8* bytes = reinterpret_cast<U8*>(&r);
    for (const Field& f : fields)
        putField(bytes, f, num(value, f.name) & mask(f));
    return r;
}

bool withinLimits(const U8* bytes, const std::vector<Field>& fields) {
    for (const Field& f : fields) {
        if (getField(bytes, f) > limit(f))
            return false;
    }
    return true;
}

KX_BIOS_DATA biosFromMember(const Json& value) {
    KX_BIOS_DATA b = fromMember<KX_BIOS_DATA>(value, biosFields());
    const Json& sum = member(value, kCheckSum);
    if (sum.is_null()) {
        b.checkSum = static_cast<U8>(0x100 - byteSum(reinterpret_cast<const U8*>(&b), sizeof(b)));
    } else {
        b.checkSum = static_cast<U8>(num(value, kCheckSum));
    }
    return b;
}

void checkBios(const Json& value, const std::string& where) {
    checkFields(value, biosFields(), {kCheckSum}, where);
    checkUnsigned(value, kCheckSum, 0xFF, where);
    // A BIOS record the firmware would not have taken cannot be its state.
    const KX_BIOS_DATA b = biosFromMember(value);
    const U8 sum = byteSum(reinterpret_cast<const U8*>(&b), sizeof(b));
    if (sum != 0)
        throw ScenarioError(where + "." + kCheckSum + ": the 64 bytes add up to " +
                            std::to_string(sum) + ", not 0 modulo 256");
}

void checkMfc(const Json& value, const std::string& where) {
    checkFields(value, mfcFields(), {}, where);
}

static ControllerMember biosMember{kBios, checkBios};
static ControllerMember mfcMember{kMfc, checkMfc};

KX_BIOS_DATA biosOf(const Json& ctrl) {
    KX_BIOS_DATA b;
    std::vector<U8> stored;
    if (storedRecord(ctrl, kBiosRecord, sizeof(b), stored)) {
        std::memcpy(&b, stored.data(), sizeof(b));
        return b;
    }
    return biosFromMember(member(ctrl, kBios));
}

// The record carries the controller's own SAS address.
KX_MFC_DEFAULTS mfcOf(const Json& ctrl) {
    KX_MFC_DEFAULTS m;
    std::vector<U8> stored;
    if (storedRecord(ctrl, kMfcRecord, sizeof(m), stored)) {
        std::memcpy(&m, stored.data(), sizeof(m));
        return m;
    }
    m = fromMember<KX_MFC_DEFAULTS>(member(ctrl, kMfc), mfcFields());
    m.sasAddr = num(ctrl, "sasAddress");
    return m;
}

U32 readBios(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
             bool reads) {
    const KX_BIOS_DATA b = biosOf(ctrl);
    return answer(c, in, data, reads, &b, sizeof(b));
}

// The firmware takes BIOS settings only whole, with a checksum that makes
// the 64 bytes add up to 0 modulo 256, and with codes it knows.
U32 writeBios(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (!carries(in, sizeof(KX_BIOS_DATA)))
        return status::kFwInvalidParameter;
    if (byteSum(data, sizeof(KX_BIOS_DATA)) != 0 || !withinLimits(data, biosFields()))
        return status::kFwInvalidParameter;
    storeRecord(s, ctrl, kBiosRecord, data, sizeof(KX_BIOS_DATA));
    return status::kOk;
}

U32 readMfc(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
            bool reads) {
    const KX_MFC_DEFAULTS m = mfcOf(ctrl);
    return answer(c, in, data, reads, &m, sizeof(m));
}

// The tri-mode board boots its second virtual drive ("Boot") and leaves
// four devices to the BIOS; its defaults are those of a board with a cache
// and an energy pack: write back, read ahead, 256 KiB strips.
static DefaultControllerPatch triModeBoard{0, R"JSON({
  "bios": { "bootTargetId": 1, "continueOnError": 0, "exposeAllDrives": 4, "checkSum": "0xFB" },
  "mfcDefaults": {
    "backgroundRate": 30, "stripeSize": 9, "flushTime": 4, "writeBack": 1, "readAhead": 1,
    "cacheWhenBBUBad": 0, "cachedIo": 0, "smartMode": 1, "alarmDisable": 1, "coercion": 1,
    "spindownMode": 0, "allowedDeviceTypes": 0, "allowMixInEnclosure": 1, "allowMixInLD": 0,
    "maxChainedEnclosures": 16, "disableCtrlR": 1, "biosEnumerateLds": 1,
    "restoreHotSpareOnInsertion": 0, "exposeEnclosureDevices": 1, "maintainPdFailHistory": 1,
    "disableBootCLI": 1, "useFdeOnly": 0, "enableLDBBM": 1, "allowUnCertifiedHDDs": 1,
    "maxLdsPerArray": 16, "spinDownTime": 30, "length": 80,
    "ttyLogInFlash": 1, "autoEnhancedImport": 1, "enablePI": 1, "enableShieldState": 1,
    "enableEmergencySpare": 1, "useGlobalSparesForEmergency": 1, "useUnconfGoodForEmergency": 1,
    "SSDSMARTerEnabled": 1, "disableHII": 0, "detectCMETimer": 60, "enableUnmapSupport": 1,
    "enableParallelPDFwUpdate": 1
  }
})JSON"};

// The eight-port board's defaults: write back behind its energy pack, read
// ahead, and the one strip size it offers (64 KiB).
static DefaultControllerPatch eightPortBoard{3, R"JSON({
  "mfcDefaults": {
    "backgroundRate": 30, "stripeSize": 7, "flushTime": 4, "writeBack": 1, "readAhead": 1,
    "cacheWhenBBUBad": 0, "cachedIo": 0, "smartMode": 1, "coercion": 1, "allowMixInEnclosure": 1,
    "maxChainedEnclosures": 16, "biosEnumerateLds": 1, "exposeEnclosureDevices": 1,
    "maintainPdFailHistory": 1, "enableLDBBM": 1, "allowUnCertifiedHDDs": 1,
    "maxLdsPerArray": 16, "spinDownTime": 30, "length": 80
  }
})JSON"};

static DcmdRegistration registration{
    {KX_DCMD_CTRL_BIOS_DATA_GET, readBios},
    {KX_DCMD_CTRL_BIOS_DATA_SET, writeBios},
    {KX_DCMD_CTRL_MFC_DEFAULTS_GET, readMfc},
};

}  // namespace

}  // namespace corbelixsim
