// The energy pack that protects a controller's cache: a battery or a
// cache-protection module, described by the controller's "energyPacks"
// member (at most one: the firmware addresses a single pack). Its status,
// capacity, design data and learn settings are worked out from that member
// and the learn cycle, which runs on a schedule of its own or when started,
// and whose progress shows in the status from the host clock. A controller
// without a pack answers every pack request as hardware not present.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Simulates the energy pack from the controller's JSON: the check functions validate a scenario,
// and the DCMD handlers answer from what passed. Handlers that depend on the learn cycle build a
// PeriodicOp from the "learn" object and advance it to the host clock before using it. The read
// handlers keep nothing, so progress is worked out afresh at each request. Handlers that change
// something write to the session's document and mark it dirty. Many conversions in the handlers
// rely on the ranges enforced by the checks.
constexpr const char* kEnergyPacks = "energyPacks";
constexpr U8 kMaxLearnDelayHours = 168;
// A learn cycle takes the battery down to this charge, then back up.
constexpr U64 kLearnLowCharge = 30;
// Reported by readCapacity for whichever direction the charge is not moving in, so a pack at rest
// gives it for both.
constexpr U16 kNoEstimate = 0xFFFF;  // time to empty or full while neither happens

// The index is the firmware's mode number: learnMode returns it and writeProperties uses it to
// look up the text. Reordering the names would change the meaning of stored and reported modes.
const char* const kLearnModes[] = {"auto", "disabled", "warn"};

// Conditions a scenario may give a pack, by their names in the status word.
struct Condition {
    const char* name;
    // A function and not a member pointer, since C++ allows no pointer to a bit-field. The lambdas
    // capture nothing, so they convert to this plain type.
    void (*set)(KX_BBU_FW_STATUS&);
};
// The table serves twice: checkPack accepts just these names, and its length limits the array,
// while statusWord applies the matching setters. A new row therefore extends both the scenario
// format and the status word.
const Condition kConditions[] = {
    {"packMissing", [](KX_BBU_FW_STATUS& s) { s.bits.packMissing = 1; }},
    {"voltageLow", [](KX_BBU_FW_STATUS& s) { s.bits.voltageLow = 1; }},
    {"temperatureHigh", [](KX_BBU_FW_STATUS& s) { s.bits.temperatureHigh = 1; }},
    {"learnCycleFailed", [](KX_BBU_FW_STATUS& s) { s.bits.learnCycleFailed = 1; }},
    {"learnCycleTimeout", [](KX_BBU_FW_STATUS& s) { s.bits.learnCycleTimeout = 1; }},
    {"i2cErrorsDetected", [](KX_BBU_FW_STATUS& s) { s.bits.i2cErrorsDetected = 1; }},
    {"replacePack", [](KX_BBU_FW_STATUS& s) { s.bits.replacePack = 1; }},
    {"remainingCapacityLow", [](KX_BBU_FW_STATUS& s) { s.bits.remainingCapacityLow = 1; }},
    {"noSpace", [](KX_BBU_FW_STATUS& s) { s.bits.noSpace = 1; }},
    {"predictiveFailure", [](KX_BBU_FW_STATUS& s) { s.bits.predictiveFailure = 1; }},
    {"microcodeUpdateReqd", [](KX_BBU_FW_STATUS& s) { s.bits.microcodeUpdateReqd = 1; }},
    {"batteryCableFailure", [](KX_BBU_FW_STATUS& s) { s.bits.batteryCableFailure = 1; }},
};

// The extra %c detects trailing text: "2023-09-14" converts three items and passes, while
// "2023-09-14x" converts four and is refused. An absent date is allowed; putDate and readVpd then
// leave their date fields zero.
void checkManufactured(const Json& pack, const std::string& where) {
    const Json& v = member(pack, "manufactured");
    if (v.is_null())
        return;
    unsigned y = 0, m = 0, d = 0;
    char tail = 0;
    if (!v.is_string() ||
        std::sscanf(v.get<std::string>().c_str(), "%4u-%2u-%2u%c", &y, &m, &d, &tail) != 3 ||
        m < 1 || m > 12 || d < 1 || d > 31)
        throw ScenarioError(where + ".manufactured: not a date \"YYYY-MM-DD\"");
}

// Validates the learn schedule before learnCycle reads it. The whole object may be absent, in
// which case learnCycle supplies its own defaults.
void checkLearn(const Json& pack, const std::string& where) {
    checkObject(pack, "learn", where);
    const Json& learn = member(pack, "learn");
    if (learn.is_null())
        return;
    const std::string at = where + ".learn";
    checkKnownKeys(learn,
                   {"mode", "period", "delayHours", "nextStart", "duration", "run", "iterations",
                    "lastCompleted"},
                   at);
    const std::string mode = text(learn, "mode", "auto");
    if (mode != "auto" && mode != "disabled" && mode != "warn")
        throw ScenarioError(at + ".mode: not auto, disabled or warn");
    checkUnsigned(learn, "period", 0xFFFFFFFE, at);
    // The default of 1 lets an absent period pass while an explicit 0 is refused. The same device
    // is used for the duration below.
    if (num(learn, "period", 1) == 0)
        throw ScenarioError(at + ".period: 0");
    checkUnsigned(learn, "delayHours", kMaxLearnDelayHours, at);
    checkFirmwareTime(learn, "nextStart", at);
    checkUnsigned(learn, "duration", 0xFFFFFFFF, at);
    if (num(learn, "duration", 1) == 0)
        throw ScenarioError(at + ".duration: 0");
    checkRunMembers(learn, at);
}

// The design modes the pack offers; a mode number appears once.
constexpr size_t kMaxModes = 64;

// Each numeric member is held to 0xFF because readModes narrows it to one byte; a larger value
// would be cut off there without notice.
void checkModes(const Json& pack, const std::string& where) {
    checkArray(pack, "modes", kMaxModes, where);
    const Json& modes = member(pack, "modes");
    for (size_t i = 0; modes.is_array() && i < modes.size(); ++i) {
        const std::string at = where + ".modes[" + std::to_string(i) + "]";
        const Json& m = modes[i];
        if (!m.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(m, {"id", "retentionHours", "serviceLife", "temperature", "transparentLearn"},
                       at);
        // The id is the one member a mode must have, and this test has to precede the comparison
        // of ids, which would otherwise work on a default.
        if (member(m, "id").is_null())
            throw ScenarioError(at + ".id: missing");
        for (const char* k : {"id", "retentionHours", "serviceLife", "temperature"})
            checkUnsigned(m, k, 0xFF, at);
        checkBool(m, "transparentLearn", at);
        // Comparing with the earlier entries alone is enough to find any repeated pair, and
        // reports the later one. With kMaxModes at 64 this is at most 2016 comparisons.
        for (size_t j = 0; j < i; ++j) {
            if (num(modes[j], "id") == num(m, "id"))
                throw ScenarioError(at + ".id: given twice");
        }
    }
}

// Unknown keys are refused first, so a misspelt member raises an error and does not silently fall
// back to a default. Of the members, only "kind" is required, since it decides which half of the
// status detail is filled.
void checkPack(const Json& pack, const std::string& where) {
    if (!pack.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(pack,
                   {"kind",           "subType",       "voltage",           "current",
                    "temperature",    "charge",        "conditions",        "fullChargeCapacity",
                    "designCapacity", "designVoltage", "cycleCount",        "manufacturer",
                    "deviceName",     "chemistry",     "serialNumber",      "manufactured",
                    "moduleVersion",  "mode",          "transparentLearns", "vpd",
                    "ppid",           "capacitance",   "packEnergy",        "reserveSpace",
                    "learn",          "modes",         "gasGaugeEeprom",    "asleep",
                    "sealed"},
                   where);
    const std::string kind = text(pack, "kind");
    if (kind != "battery" && kind != "cacheProtection")
        throw ScenarioError(where + ".kind: missing, or not battery or cacheProtection");
    for (const char* k : {"subType", "mode"})
        checkUnsigned(pack, k, 0xFF, where);
    for (const char* k : {"voltage", "temperature", "fullChargeCapacity", "designCapacity",
                          "designVoltage", "cycleCount", "serialNumber", "packEnergy"})
        checkUnsigned(pack, k, 0xFFFF, where);
    // These are percentages. chargeNow and readCapacity subtract from or scale by the charge, so a
    // value above 100 would make the unsigned 100 - charge wrap around.
    for (const char* k : {"charge", "capacitance", "reserveSpace"}) {
        checkUnsigned(pack, k, 100, where);
    }
    const Json& current = member(pack, "current");
    // The current is the one signed quantity, so it gets its own range test, that of the S16 it is
    // narrowed to in readStatus.
    if (!current.is_null() && (!current.is_number_integer() || current.get<long long>() < -32768 ||
                               current.get<long long>() > 32767))
        throw ScenarioError(where + ".current: not a whole number of mA from -32768 to 32767");
    checkText(pack, "manufacturer", 12, where);
    checkText(pack, "deviceName", 8, where);
    checkText(pack, "chemistry", 5, where);
    checkText(pack, "moduleVersion", 8, where);
    checkText(pack, "ppid", 32, where);
    // The gas gauge's EEPROM, read a word at a time through the raw-data request.
    const Json& eeprom = member(pack, "gasGaugeEeprom");
    // Two hex digits make a byte, hence at most 512 characters and an even count. The is_string
    // test must stay first, as reading another JSON type as a string throws the library's own
    // exception, not a ScenarioError.
    if (!eeprom.is_null() &&
        (!eeprom.is_string() || eeprom.get<std::string>().size() > 512 ||
         eeprom.get<std::string>().size() % 2 != 0 ||
         eeprom.get<std::string>().find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
        throw ScenarioError(where + ".gasGaugeEeprom: not at most 256 bytes of hex");
    checkBool(pack, "transparentLearns", where);
    checkBool(pack, "vpd", where);
    checkBool(pack, "asleep", where);
    checkBool(pack, "sealed", where);
    checkManufactured(pack, where);
    checkArray(pack, "conditions", sizeof(kConditions) / sizeof(kConditions[0]), where);
    const Json& conditions = member(pack, "conditions");
    for (size_t i = 0; conditions.is_array() && i < conditions.size(); ++i) {
        bool known = false;
        // A non-string entry never becomes known, so it is refused here. statusWord depends on
        // this, because it reads each entry as a string without testing its type. A repeated
        // condition is accepted and merely sets the same bit again.
        for (const Condition& c : kConditions)
            known =
                known || (conditions[i].is_string() && conditions[i].get<std::string>() == c.name);
        if (!known)
            throw ScenarioError(where + ".conditions[" + std::to_string(i) +
                                "]: not a condition of the status word");
    }
    checkLearn(pack, where);
    checkModes(pack, where);
}

// An empty array is valid and means the same as no member at all: packOf returns null for both.
void checkEnergyPacks(const Json& value, const std::string& where) {
    if (!value.is_array())
        throw ScenarioError(where + ": not an array");
    if (value.size() > 1)
        throw ScenarioError(where + ": a controller has at most one energy pack");
    for (size_t i = 0; i < value.size(); ++i)
        checkPack(value[i], where + "[" + std::to_string(i) + "]");
}

static ControllerMember energyPacksMember{kEnergyPacks, checkEnergyPacks};

// The built-in host's first board carries a cache-protection module on a
// four-weekly learn schedule; the second board a smaller module of its own.
static DefaultControllerPatch defaultPack{0, R"JSON({
  "energyPacks": [
    {
      "kind": "cacheProtection", "subType": 0, "voltage": 9412, "current": 0,
      "temperature": 27, "charge": 100, "fullChargeCapacity": 341, "designCapacity": 374,
      "designVoltage": 9500, "manufacturer": "KX", "deviceName": "CPM05", "chemistry": "EDLC",
      "serialNumber": 10780, "manufactured": "2023-09-14", "moduleVersion": "6635-02A",
      "mode": 0, "transparentLearns": true, "vpd": true, "ppid": "KX0CPM05T1A2309140427",
      "capacitance": 89, "packEnergy": 288, "reserveSpace": 92,
      "learn": { "mode": "auto", "period": 2419200, "delayHours": 0,
                 "nextStart": "2024-04-06 05:40:12", "duration": 1800 }
    }
  ]
})JSON"};

// The second board's cache (4 GiB, announced by hwPresent.memory) is what
// its module protects.
static DefaultCapabilityBits secondBoardMemoryBit{3, "hwPresent", 0x10};
static DefaultControllerPatch secondBoardPack{3, R"JSON({
  "memorySizeMB": 4096,
  "cacheMemorySizeMB": 3584,
  "energyPacks": [
    {
      "kind": "cacheProtection", "subType": 0, "voltage": 9388, "current": 0,
      "temperature": 29, "charge": 100, "fullChargeCapacity": 160, "designCapacity": 178,
      "designVoltage": 9500, "manufacturer": "KX", "deviceName": "CPM02", "chemistry": "EDLC",
      "serialNumber": 20417, "manufactured": "2023-06-02", "moduleVersion": "6631-01B",
      "mode": 0, "transparentLearns": true, "capacitance": 92, "packEnergy": 140,
      "reserveSpace": 90,
      "learn": { "mode": "auto", "period": 2419200, "delayHours": 0,
                 "nextStart": "2024-04-13 02:10:40", "duration": 1800 }
    }
  ]
})JSON"};
// The controller announces the pack, so write back may be chosen.
static DefaultCapabilityBits secondBoardBbuBit{3, "adapterOperations", 0x80};

// Its module's design record comes with the PPID.
static DefaultCapabilityBits designInfoExtBit{0, "adapterOperations7", 0x2};

// Returns a pointer into ctrl, not a copy, so it must not be kept beyond ctrl or beyond a change
// to the array.
const Json* packOf(const Json& ctrl) {
    const Json& packs = member(ctrl, kEnergyPacks);
    return packs.is_array() && !packs.empty() ? &packs[0] : nullptr;
}

bool isBattery(const Json& pack) {
    return text(pack, "kind") == "battery";
}

U8 learnMode(const Json& learn) {
    const std::string m = text(learn, "mode", "auto");
    for (U8 i = 0; i < 3; ++i) {
        if (m == kLearnModes[i])
            return i;
    }
    // Reached only for text outside the table, which checkLearn refuses in a scenario.
    return KX_BBU_AUTO_LEARN_AUTO;
}

// Turns the stored schedule into a PeriodicOp without looking at the clock, so the caller has to
// advance it before using its state. The fallbacks are a period of 28 days (2419200 s) and a
// duration of three hours for a battery or half an hour for a module.
PeriodicOp learnCycle(const Json& pack) {
    const Json& learn = member(pack, "learn");
    PeriodicOp op;
    // Only the auto mode lets the cycle start by itself. Under "disabled" and "warn" a cycle still
    // runs when startLearn asks for it.
    op.automatic = learnMode(learn) == KX_BBU_AUTO_LEARN_AUTO;
    op.interval = static_cast<U32>(num(learn, "period", 2419200));
    op.duration = static_cast<U32>(num(learn, "duration", isBattery(pack) ? 10800 : 1800));
    parseFirmwareTime(text(learn, "nextStart", "2000-01-01 00:00:00"), op.next);
    // Reads the saved run from the same object that saveLearn writes, so a cycle begun by one
    // request is seen by the next.
    loadRun(learn, op);
    return op;
}

// The charge while a battery learns: down to the low mark in the first half
// of the cycle, back up in the second.
U64 chargeNow(const Json& pack, const PeriodicOp& op, U32 now, bool* discharging, bool* charging) {
    const U64 full = num(pack, "charge", 100);
    *discharging = *charging = false;
    // A module's charge never moves, even while it learns. A battery at or below the low mark also
    // stays put; without that test, full - kLearnLowCharge would wrap around when computed
    // unsigned.
    if (!isBattery(pack) || op.state == RunState::Idle || full <= kLearnLowCharge)
        return full;
    // A duration of 1 would give a half of 0 and a division by zero, so the half is at least 1.
    const U64 half = op.duration / 2 ? op.duration / 2 : 1;
    const U64 done = op.progress(now);
    const U64 drop = full - kLearnLowCharge;
    if (done < half) {
        *discharging = op.state == RunState::Running;
        // With a full charge of 100 and a duration of 10800, half is 5400 and drop is 70. After
        // 2700 seconds the charge is 100 - 70 * 2700 / 5400 = 65. The product is formed before the
        // division, since the quotient alone would round to 0.
        return full - drop * done / half;
    }
    *charging = op.state == RunState::Running;
    const U64 up = done - half;
    // In the same example, 8100 seconds give up = 2700 and a charge of 30 + 35 = 65. The cap on up
    // matters for odd durations: 5 gives a half of 2, and at 5 seconds up would be 3, taking the
    // charge past full.
    return kLearnLowCharge + drop * (up < half ? up : half) / half;
}

// Combines the scenario's fixed conditions with bits that follow the learn cycle. The op must
// already be advanced to now, or the active bits would describe an earlier moment.
KX_BBU_FW_STATUS statusWord(const Json& pack, const PeriodicOp& op, U32 now) {
    KX_BBU_FW_STATUS s;
    s.w = 0;
    const Json& conditions = member(pack, "conditions");
    if (conditions.is_array()) {
        for (const Json& name : conditions) {
            for (const Condition& c : kConditions) {
                if (name.get<std::string>() == c.name)
                    c.set(s);
            }
        }
    }
    bool discharging = false, charging = false;
    // Called for its two flags alone; the returned charge is dropped here and computed again by
    // readStatus.
    chargeNow(pack, op, now, &discharging, &charging);
    s.bits.dischargeActive = discharging;
    s.bits.chargeActive = charging;
    if (op.state == RunState::Running) {
        s.bits.learnCycleActive = 1;
        s.bits.transparentLearn = flag(pack, "transparentLearns");
    }
    // In warn mode a due cycle is asked for, not run.
    const Json& learn = member(pack, "learn");
    // Both bits stay set for as long as the planned time lies in the past, and clear once
    // writeProperties moves it beyond now. A schedule with no nextStart counts from the year 2000,
    // so in this mode it shows as due at once.
    if (learnMode(learn) == KX_BBU_AUTO_LEARN_WARN && op.next <= now) {
        s.bits.learnCycleRequested = 1;
        s.bits.periodicLearnRequired = 1;
    }
    return s;
}

// The pack and its learn cycle brought up to now; false without a pack.
struct PackNow {
    // Points into the ctrl given to packNow, and is meaningful only if that returned true.
    const Json* pack = nullptr;
    PeriodicOp op;
    U32 now = 0;
};

// The one place where the read handlers and startLearn bring the cycle up to date. The time is
// read once and kept in out.now, so that state, charge and status bits within one answer all refer
// to the same second.
bool packNow(const Json& ctrl, PackNow& out) {
    out.pack = packOf(ctrl);
    if (!out.pack)
        return false;
    out.op = learnCycle(*out.pack);
    out.now = firmwareNowSeconds();
    out.op.advance(out.now);
    return true;
}

U32 noPack() {
    return OXU_STAT_NO_HW_PRESENT;
}

U32 readStatus(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    PackNow cur;
    if (!packNow(ctrl, cur))
        return noPack();
    const Json* pack = cur.pack;
    PeriodicOp& op = cur.op;
    const U32 now = cur.now;
    KX_BBU_STATUS st;
    std::memset(&st, 0, sizeof(st));
    const bool battery = isBattery(*pack);
    // The type tells the host which member of the detail union applies, so it must agree with the
    // branch taken below.
    st.batteryType = battery ? KX_BBU_TYPE_BBU : KX_BBU_TYPE_RKPC;
    st.subType = static_cast<U8>(num(*pack, "subType"));
    st.voltage = static_cast<U16>(num(*pack, "voltage"));
    const Json& current = member(*pack, "current");
    st.current = static_cast<S16>(current.is_number_integer() ? current.get<long long>() : 0);
    st.temperature = static_cast<U16>(num(*pack, "temperature", 25));
    st.fwStatus = statusWord(*pack, op, now);
    st.options.vpdSupported = flag(*pack, "vpd");
    bool discharging = false, charging = false;
    const U64 charge = chargeNow(*pack, op, now, &discharging, &charging);
    // Only the branch for this kind is written: the two details share storage, and filling both
    // would overwrite one with the other.
    if (battery) {
        const U64 full = num(*pack, "fullChargeCapacity");
        st.detail.bbu.gasGuageStatus.bits.initialized = 1;
        st.detail.bbu.gasGuageStatus.bits.discharging = discharging;
        st.detail.bbu.gasGuageStatus.bits.fullyCharged = charge >= 100;
        st.detail.bbu.relativeStateOfCharge = static_cast<U16>(charge);
        // Follows the direction of the charge, not its level: the status is in progress only in
        // the rising half of a running cycle.
        st.detail.bbu.chargerStatus =
            charging ? KX_BBU_CHARGER_STATUS_IN_PROGRESS : KX_BBU_CHARGER_STATUS_COMPLETE;
        // Scales the full capacity by the percentage: 2000 at 65 percent gives 1300.
        st.detail.bbu.remainingCapacity = static_cast<U16>(full * charge / 100);
        st.detail.bbu.fullChargeCapacity = static_cast<U16>(full);
        // Derived from the "replacePack" condition, so the status word has to be filled in before
        // this point.
        st.detail.bbu.isSOHGood = st.fwStatus.bits.replacePack ? 0 : 1;
        st.detail.bbu.autoLearnModeSupport = 1;
    } else {
        const U64 energy = num(*pack, "packEnergy");
        // The energy is split over two bytes: 288 is 0x120, stored as 0x20 here and 0x01 in
        // packEnergyMSB.
        st.detail.rkpc.packEnergy = static_cast<U8>(energy);
        st.detail.rkpc.packEnergyMSB = static_cast<U8>(energy >> 8);
        st.detail.rkpc.capacitance = static_cast<U8>(num(*pack, "capacitance", 100));
        st.detail.rkpc.remainingReserveSpace = static_cast<U8>(num(*pack, "reserveSpace", 100));
    }
    return answer(c, in, data, reads, &st, sizeof(st));
}

U32 readCapacity(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                 bool reads) {
    PackNow cur;
    if (!packNow(ctrl, cur))
        return noPack();
    const Json* pack = cur.pack;
    PeriodicOp& op = cur.op;
    const U32 now = cur.now;
    bool discharging = false, charging = false;
    const U64 charge = chargeNow(*pack, op, now, &discharging, &charging);
    const U64 full = num(*pack, "fullChargeCapacity");
    KX_BBU_CAPACITY_INFO cap;
    std::memset(&cap, 0, sizeof(cap));
    cap.relativeStateOfCharge = static_cast<U16>(charge);
    // Without a design capacity the full one stands in, which makes the absolute charge equal the
    // relative one. The test for zero below covers a pack that has neither.
    const U64 design = num(*pack, "designCapacity", full);
    // Measured against the design and not the present capacity: at charge 100 with 341 full and
    // 374 by design, this gives 100 * 341 / 374 = 91.
    cap.absoluteStateOfCharge = static_cast<U16>(design ? charge * full / design : charge);
    cap.remainingCapacity = static_cast<U16>(full * charge / 100);
    cap.fullChargeCapacity = static_cast<U16>(full);
    cap.runTimeToEmpty = discharging ? static_cast<U16>(full * charge / 100) : kNoEstimate;
    cap.averageTimeToEmpty = cap.runTimeToEmpty;
    // Two units for every missing percent, so a charge of 65 that is rising gives 70.
    cap.averageTimeToFull = charging ? static_cast<U16>((100 - charge) * 2) : kNoEstimate;
    // The scenario's count is a starting value to which the learn cycles are added: 12 with 3
    // iterations reports 15.
    cap.cycleCount = static_cast<U16>(num(*pack, "cycleCount") + op.iterations);
    cap.maxError = 2;
    return answer(c, in, data, reads, &cap, sizeof(cap));
}

// Needs no range test of its own, since checkManufactured has already vetted the text. If nothing
// parses, the date keeps the zeros from the caller's memset.
void putDate(const Json& pack, KX_BBU_DESIGN_INFO& d) {
    unsigned y = 0, m = 0, day = 0;
    if (std::sscanf(text(pack, "manufactured").c_str(), "%4u-%2u-%2u", &y, &m, &day) == 3) {
        d.mfgDate.year = y;
        d.mfgDate.month = m;
        d.mfgDate.day = day;
    }
}

// 64 bytes, or the 128-byte form with the PPID on controllers that offer it.
U32 readDesign(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    const Json* pack = packOf(ctrl);
    if (!pack)
        return noPack();
    // The transfer length alone chooses the form, so it must match one of the two sizes exactly.
    const bool ext = in.dataTransferLength == sizeof(KX_BBU_DESIGN_INFO_EXT);
    if (!ext && in.dataTransferLength != sizeof(KX_BBU_DESIGN_INFO))
        return status::kFwInvalidParameter;
    if (ext && !identity(s, ctrl).adapterOperationExt.adapterOperations7.supportBBUDesignInfoExt)
        return status::kFwInvalidParameter;
    KX_BBU_DESIGN_INFO_EXT info;
    std::memset(&info, 0, sizeof(info));
    KX_BBU_DESIGN_INFO& d = info.bbuDesignInfo;
    putDate(*pack, d);
    d.designCapacity = static_cast<U16>(num(*pack, "designCapacity"));
    d.designVoltage = static_cast<U16>(num(*pack, "designVoltage"));
    d.serialNumber = static_cast<U16>(num(*pack, "serialNumber"));
    putText(d.mfgName, sizeof(d.mfgName), text(*pack, "manufacturer"));
    putText(d.deviceName, sizeof(d.deviceName), text(*pack, "deviceName"));
    putText(d.deviceChemistry, sizeof(d.deviceChemistry), text(*pack, "chemistry"));
    d.bbuMode = static_cast<U8>(num(*pack, "mode"));
    d.transparentLearns = flag(*pack, "transparentLearns") ? 1 : 0;
    putText(d.moduleVersion, sizeof(d.moduleVersion), text(*pack, "moduleVersion"));
    putText(info.ppid, sizeof(info.ppid), text(*pack, "ppid"));
    // The short form is the start of the long one, so a single buffer serves both. This holds only
    // while bbuDesignInfo is the first member of the extended structure.
    return answer(c, in, data, reads, &info, ext ? sizeof(info) : sizeof(d));
}

U32 readProperties(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    PackNow cur;
    if (!packNow(ctrl, cur))
        return noPack();
    const Json* pack = cur.pack;
    PeriodicOp& op = cur.op;
    const Json& learn = member(*pack, "learn");
    KX_BBU_PROPERTIES p;
    std::memset(&p, 0, sizeof(p));
    // Taken from the advanced op, not from the JSON, so the host sees the schedule as it stands
    // now, with defaults applied.
    p.autoLearnPeriod = op.interval;
    p.nextLearnTime = op.next;
    p.learnDelayInterval = static_cast<U8>(num(learn, "delayHours"));
    p.autoLearnMode = learnMode(learn);
    p.bbuMode = static_cast<U8>(num(*pack, "mode"));
    p.lastSuccessfulLearnTime = op.lastCompleted;
    return answer(c, in, data, reads, &p, sizeof(p));
}

// Returns a writable reference into the session's document and marks it dirty at once, so call it
// only when a change is certain. The caller must first have established that a pack exists,
// because the index 0 is used unchecked. A missing "learn" is created as an empty object.
Json& learnDoc(Session& s, const Json& ctrl) {
    Json& pack = controllerDoc(s, ctrl)[kEnergyPacks][0];
    Json& learn = pack["learn"];
    if (!learn.is_object())
        learn = Json::object();
    s.dirty = true;
    return learn;
}

// Stores the period and next start along with the run, because advancing or starting a cycle may
// have changed them. The mode and delay are not part of the op and are written by writeProperties.
void saveLearn(Json& learn, const PeriodicOp& op) {
    learn["period"] = op.interval;
    learn["nextStart"] = firmwareTimeText(op.next);
    saveRun(op, learn);
}

// The pack's own mode and the time of its last learn are the firmware's; a
// write takes the learn schedule and mode.
U32 writeProperties(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool) {
    const Json* pack = packOf(ctrl);
    if (!pack)
        return noPack();
    if (!carries(in, sizeof(KX_BBU_PROPERTIES)))
        return status::kFwInvalidParameter;
    KX_BBU_PROPERTIES p;
    std::memcpy(&p, data, sizeof(p));
    // Everything is checked before learnDoc is called, so a refused write leaves the document
    // untouched. The host has to send back the bbuMode it read: with a stored mode of 0, a record
    // holding 1 is refused.
    if (p.autoLearnMode > KX_BBU_AUTO_LEARN_WARN || p.autoLearnPeriod == 0 ||
        p.autoLearnPeriod == kContinuousRuns || p.learnDelayInterval > kMaxLearnDelayHours ||
        p.bbuMode != num(*pack, "mode"))
        return status::kFwInvalidParameter;
    PeriodicOp op = learnCycle(*pack);
    // The cycle is brought up to now under the old schedule before the new period and time replace
    // it. Assigning them first would apply the new schedule to time that has already passed.
    op.advance(firmwareNowSeconds());
    op.interval = p.autoLearnPeriod;
    op.next = p.nextLearnTime;
    Json& learn = learnDoc(s, ctrl);
    // The lookup stays within the table because larger mode numbers were refused above.
    learn["mode"] = kLearnModes[p.autoLearnMode];
    learn["delayHours"] = p.learnDelayInterval;
    saveLearn(learn, op);
    return status::kOk;
}

// The mode list: its count, then as many entries as the transfer holds.
U32 readModes(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    const Json* pack = packOf(ctrl);
    if (!pack)
        return noPack();
    const Json& modes = member(*pack, "modes");
    const U32 count = modes.is_array() ? static_cast<U32>(modes.size()) : 0;
    // Sized for the full list whatever the transfer length. A pack without modes still answers,
    // with four zero bytes as its count.
    std::vector<U8> list(4 + sizeof(KX_BBU_MODE) * count, 0);
    std::memcpy(list.data(), &count, sizeof(count));
    for (U32 i = 0; i < count; ++i) {
        KX_BBU_MODE m;
        std::memset(&m, 0, sizeof(m));
        m.bbuModeId = static_cast<U8>(num(modes[i], "id"));
        m.retentionTime = static_cast<U8>(num(modes[i], "retentionHours"));
        m.serviceLife = static_cast<U8>(num(modes[i], "serviceLife"));
        m.temperature = static_cast<U8>(num(modes[i], "temperature"));
        m.flags.transparentLearn = flag(modes[i], "transparentLearn") ? 1 : 0;
        std::memcpy(list.data() + 4 + i * sizeof(m), &m, sizeof(m));
    }
    return answer(c, in, data, reads, list.data(), list.size());
}

// The VPD of the module's flash part (type 1) and capacitor pack (type 2),
// on a pack that announces VPD; the battery kinds the simulator knows keep
// none.
U32 readVpd(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
            bool reads) {
    const Json* pack = packOf(ctrl);
    if (!pack)
        return noPack();
    // A pack without VPD gives a different status from a bad type, so the host can tell an
    // unsupported request from a wrong argument.
    if (!flag(*pack, "vpd"))
        return status::kFwInvalidCmd;
    const U8 type = in.mbox.b[0];
    if (isBattery(*pack) || (type != KX_BBU_VPD_TYPE_TFM && type != KX_BBU_VPD_TYPE_SCAP))
        return status::kFwInvalidParameter;
    KX_BBU_VPD_INFO vpd;
    std::memset(&vpd, 0, sizeof(vpd));
    vpd.fixed.batteryType = KX_BBU_TYPE_RKPC;
    const U16 serial =
        static_cast<U16>(num(*pack, "serialNumber") + (type == KX_BBU_VPD_TYPE_SCAP ? 1 : 0));
    // The bytes are swapped: 10780 is 0x2A1C and goes out as 0x1C2A.
    vpd.fixed.serialNo = static_cast<U16>((serial >> 8) | (serial << 8));
    unsigned y = 0, m = 0, d = 0;
    if (std::sscanf(text(*pack, "manufactured").c_str(), "%4u-%2u-%2u", &y, &m, &d) == 3 &&
        y >= 1980) {
        // Years count from 1980, so 2023 is stored as 43. The test above keeps an earlier year
        // from wrapping around, and leaves the whole date zero.
        vpd.fixed.dateOfMfg.year = static_cast<U16>(y - 1980);
        vpd.fixed.dateOfMfg.month = static_cast<U16>(m);
        vpd.fixed.dateOfMfg.day = static_cast<U16>(d);
    }
    return answer(c, in, data, reads, &vpd, sizeof(vpd));
}

// A learn cycle runs to its end; asking for one while one runs is refused.
U32 startLearn(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T&, U8*, bool) {
    PackNow cur;
    if (!packNow(ctrl, cur))
        return noPack();
    // packNow has already advanced the op, so a cycle whose time has run out no longer blocks a
    // new one. A refusal returns before learnDoc, leaving the document unchanged.
    if (!cur.op.start(cur.now))
        return OXU_STAT_WRONG_STATE;
    saveLearn(learnDoc(s, ctrl), cur.op);
    return status::kOk;
}

// The manufacturing commands: a battery put to sleep for shipping, or its
// gauge sealed against writes. A cache-protection module has neither.
U32 manufacturingState(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const Json* pack = packOf(ctrl);
    if (!pack)
        return noPack();
    if (text(*pack, "kind") != "battery")
        return status::kFwInvalidCmd;
    if (in.mbox.w[0] != 0 || in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    Json& doc = controllerDoc(s, ctrl)[kEnergyPacks][0];
    // Two opcodes are registered for this handler, so the else branch stands for the seal.
    // Repeating either command just sets the same flag again.
    if (in.opCode == KX_DCMD_BBU_MFG_SLEEP)
        doc["asleep"] = true;
    else
        doc["sealed"] = true;
    s.dirty = true;
    return status::kOk;
}

// The retention test needs a pack to test; it changes nothing the host keeps.
U32 retentionTest(Session&, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T&, U8*, bool) {
    return packOf(ctrl) ? status::kOk : noPack();
}

// A fitted pack shows in the controller's hardware; a scenario may still
// announce one that does not answer.
void fillPackPresence(const Json& ctrl, KX_CTRL_INFO& info) {
    // Sets the bit but never clears it, which keeps a presence announced by the scenario itself.
    if (packOf(ctrl))
        info.hwPresent.bbu = 1;
}

static CtrlInfoFiller packPresence{fillPackPresence};

static DcmdRegistration registration{
    {KX_DCMD_BBU_GET_STATUS, readStatus},
    {KX_DCMD_BBU_GET_CAPACITY_INFO, readCapacity},
    {KX_DCMD_BBU_GET_DESIGN_INFO, readDesign},
    {KX_DCMD_BBU_PROPERTIES_GET, readProperties},
    {KX_DCMD_BBU_PROPERTIES_SET, writeProperties},
    {KX_DCMD_BBU_LEARN, startLearn},
    {KX_DCMD_BBU_MFG_SLEEP, manufacturingState},
    {KX_DCMD_BBU_MFG_SEAL, manufacturingState},
    {KX_DCMD_BBU_MODES_GET, readModes},
    {KX_DCMD_BBU_VPD_GET, readVpd},
    {KX_DCMD_CTRL_DIAG_BATTERY_RETENTION_TEST, retentionTest},
};

}  // namespace

}  // namespace corbelixsim
