// An enclosure's SES processor. The element types and counts are those the
// firmware's enclosure record reports (slots, power supplies, fans,
// temperature sensors, alarms, SIMs), plus the enclosure element and any
// voltage sensors the scenario names; each element's state comes from the
// scenario's "ses" member, and a slot's from the drive in it. A page is
// built when it is asked for, from the enclosure alone.
#include "sim/corbelix/SimSes.h"

#include <cstring>
#include <string>
#include <vector>

#include "sim/common/SesPages.h"
#include "sim/corbelix/SimConfig.h"

namespace corbelixsim {

namespace {

constexpr U8 kReceiveDiagnosticResults = 0x1C;
constexpr U8 kReadBuffer = 0x3C;
constexpr U8 kIllegalRequest = 0x05;

namespace ses = simcommon::ses;
using ses::kAlarm;
using ses::kArrayDevice;
using ses::kCooling;
using ses::kCritical;
using ses::kEnclosure;
using ses::kEsc;
using ses::kNonCritical;
using ses::kNotInstalled;
using ses::kOk;
using ses::kPowerSupply;
using ses::kSasConnector;
using ses::kTemperature;
using ses::kVoltage;

// The index of a name is the status code written to the first status byte, so the order is fixed:
// "ok" is 1, "critical" 2, "notInstalled" 5. statusCode and checkStatusName both scan this table,
// so a name that passes the check also has a code.
const char* const kStatusNames[] = {"unsupported", "ok",      "critical",     "nonCritical",
                                    "unrecoverable", "notInstalled", "unknown", "notAvailable",
                                    "noAccess"};

// One kind of element and how many of it the enclosure has. loadEnclosure fills these rows and
// elementStatus switches on the type.
struct TypeGroup {
    U8 type;
    const char* key;    // its element list under "ses"
    const char* label;  // the type descriptor text
    // Used as a snprintf format with one size_t argument, so it must hold exactly one %zu
    // conversion.
    const char* each;   // the element descriptor, with its number
    size_t count;
};

// What loadEnclosure resolves for one device id. The pointers are null until it succeeds, and the
// page builders dereference them without a test.
struct Enclosure {
    const Json* doc = nullptr;
    const Json* ses = nullptr;
    const CfgEnclosure* cfg = nullptr;
    ConfigRef config;
    std::vector<TypeGroup> groups;
};

// loadEnclosure keeps the address of this result, so it has to stay a reference into the scenario
// and not become a copy.
const Json& sesOf(const Json& doc) {
    return member(doc, "ses");
}

// The scenario's entry for element k of a kind, null when it gives none.
const Json* elementEntry(const Enclosure& e, const char* key, size_t k) {
    // A list may be shorter than the element count. With 4 fans and 2 entries, fans 2 and 3 get
    // null here and report their defaults.
    const Json& list = member(*e.ses, key);
    return list.is_array() && k < list.size() ? &list[k] : nullptr;
}

// The scenario's status name as its code, or dflt when there is no entry or the name is not in the
// table. "nonCritical" gives 3.
U8 statusCode(const Json* entry, U8 dflt) {
    if (!entry)
        return dflt;
    const std::string name = text(*entry, "status");
    for (size_t i = 0; i < sizeof(kStatusNames) / sizeof(*kStatusNames); ++i)
        if (name == kStatusNames[i])
            return static_cast<U8>(i);
    return dflt;
}

// A missing entry counts as a flag that is off, so callers can pass the result of elementEntry
// straight in.
bool on(const Json* entry, const char* key) {
    return entry && flag(*entry, key);
}

// Resolves the enclosure against the live configuration and lists its element groups. It returns
// false when the configuration has no enclosure with this id; the remaining fields of e are then
// not filled and must not be used.
bool loadEnclosure(const Json& ctrl, U16 deviceId, Enclosure& e) {
    e.config = liveConfig(ctrl);
    e.cfg = e.config->enclosure(deviceId);
    if (!e.cfg)
        return false;
    e.doc = e.cfg->doc;
    e.ses = &sesOf(*e.doc);
    const Json& voltages = member(*e.ses, "voltageSensors");
    const Json& connectors = member(*e.ses, "sasConnectors");
    // Most counts come from the enclosure record, with a default such as 4 fans when it gives
    // none. Voltage sensors and SAS connectors have no count there, so the length of their "ses"
    // list is the count. The order of the rows is the order of the groups handed to the page
    // builders.
    e.groups = {
        {kArrayDevice, "slots", "Drive Slots", "Slot %02zu", e.cfg->slots},
        {kPowerSupply, "powerSupplies", "Power Supplies", "Power Supply %zu",
         num(*e.doc, "powerSupplies", 2)},
        {kCooling, "fans", "Cooling Fans", "Fan %zu", num(*e.doc, "fans", 4)},
        {kTemperature, "temperatureSensors", "Temperature Sensors", "Temperature Sensor %zu",
         num(*e.doc, "temperatureSensors", 1)},
        {kAlarm, "alarms", "Audible Alarms", "Alarm %zu", num(*e.doc, "alarms")},
        {kEsc, "sims", "Enclosure Services Controllers", "ESC %zu", num(*e.doc, "sims", 1)},
        {kEnclosure, "enclosure", "Enclosure", "Chassis %zu", 1},
        {kVoltage, "voltageSensors", "Voltage Sensors", "Voltage Sensor %zu",
         voltages.is_array() ? voltages.size() : 0},
        {kSasConnector, "sasConnectors", "SAS Connectors", "Connector %zu",
         connectors.is_array() ? connectors.size() : 0},
    };
    // A kind the enclosure does not have is not listed at all.
    std::vector<TypeGroup> present;
    for (const TypeGroup& g : e.groups)
        if (g.count > 0)
            present.push_back(g);
    e.groups = present;
    return true;
}

// The drive in slot element k, null for an empty slot.
const CfgDrive* driveInSlot(const Enclosure& e, size_t k) {
    // The configuration's drive list holds indices into the shared drive table, and elements count
    // from 0 while slots start at slotOffset. With an offset of 1, element 0 finds the drive in
    // slot 1.
    for (size_t i : e.cfg->drives) {
        const CfgDrive& d = e.config->drives[i];
        if (d.slot == e.cfg->slotOffset + k)
            return &d;
    }
    return nullptr;
}

// The four status bytes of element k of a group.
void elementStatus(const Enclosure& e, const TypeGroup& g, size_t k, U8 b[4]) {
    // Without an entry, a kind other than a slot reports ok with typical readings. The four bytes
    // are cleared first because the cases set or OR in just the ones they need.
    const Json* entry = elementEntry(e, g.key, k);
    std::memset(b, 0, 4);
    switch (g.type) {
        case kArrayDevice: {
            const CfgDrive* d = driveInSlot(e, k);
            // An empty slot leaves the state empty, so none of the state tests below match and the
            // result is notInstalled with no flag bits.
            const std::string state = d ? text(*d->doc, "state") : std::string();
            U8 code = d ? kOk : kNotInstalled;
            if (state == "failed" || state == "unconfiguredBad")
                code = kCritical;
            // The scenario's status replaces this byte alone; the flag bits below still follow the
            // drive. A hot spare without an entry gives 01 A0 00 00.
            b[0] = statusCode(entry, code);
            if (d && code == kOk)
                b[1] |= 0x80;  // OK
            if (state == "hotSpare")
                b[1] |= 0x20;  // hot spare
            if (state == "rebuild")
                b[1] |= 0x02;  // rebuild/remap
            if (code == kCritical)
                b[3] |= 0x40;  // fault sensed
            break;
        }
        case kPowerSupply:
            b[0] = statusCode(entry, kOk);
            // Each flag is an independent bit, so several faults can be reported at once, and none
            // of them changes the status code in the first byte.
            b[2] = static_cast<U8>((on(entry, "dcOverCurrent") ? 0x02 : 0) |
                                   (on(entry, "dcUnderVoltage") ? 0x04 : 0) |
                                   (on(entry, "dcOverVoltage") ? 0x08 : 0));
            b[3] = static_cast<U8>((on(entry, "dcFail") ? 0x01 : 0) | (on(entry, "acFail") ? 0x02 : 0) |
                                   (on(entry, "overTemperature") ? 0x08 : 0) |
                                   (on(entry, "off") ? 0x10 : 0x20));  // off, else requested on
            break;
        case kCooling: {
            b[0] = statusCode(entry, kOk);
            // The speed code runs from 0 (stopped) to 7. Without an "rpm" the speed follows from
            // it at 1500 rpm a step, while a given "rpm" is reported as it is, whatever the code.
            const U64 code = entry ? num(*entry, "speedCode", 4) : 4;
            const U64 rpm = entry ? num(*entry, "rpm", code == 0 ? 0 : 1500 * code) : 1500 * code;
            // The speed is an 11-bit count of 10 rpm, high bits first, capped at 0x7FF so it can't
            // spill into the bits above. The default code 4 gives 6000 rpm, 600 units or 0x258, so
            // the bytes are 02 58 and the last is 0x24.
            const U64 units = rpm / 10 > 0x7FF ? 0x7FF : rpm / 10;
            b[1] = static_cast<U8>(units >> 8);
            b[2] = static_cast<U8>(units);
            b[3] = static_cast<U8>((code & 0x07) | (code == 0 ? 0x10 : 0x20));
            break;
        }
        case kTemperature: {
            b[0] = statusCode(entry, kOk);
            const U64 celsius = entry ? num(*entry, "celsius", 30) : 30;
            // The byte carries the temperature with an offset of 20, so 30 degrees is sent as 50.
            // checkSesMembers stops at 235 because 235 + 20 is 255, the most a byte holds.
            b[2] = static_cast<U8>(celsius + 20);
            b[3] = static_cast<U8>((on(entry, "overTemperatureFailure") ? 0x08 : 0) |
                                   (on(entry, "overTemperatureWarning") ? 0x04 : 0));
            break;
        }
        case kAlarm:
            b[0] = statusCode(entry, kOk);
            b[3] = on(entry, "muted") ? 0x40 : 0;
            break;
        case kEsc:
            // An explicit "report" wins, even a false on the first controller; the null test is
            // what tells a false from an absent member.
            b[0] = statusCode(entry, kOk);
            // The first controller is the one answering.
            b[2] = entry && !member(*entry, "report").is_null() ? (flag(*entry, "report") ? 1 : 0)
                                                                 : (k == 0 ? 1 : 0);
            break;
        case kVoltage: {
            b[0] = statusCode(entry, kOk);
            b[1] = static_cast<U8>((on(entry, "critUnder") ? 0x01 : 0) | (on(entry, "critOver") ? 0x02 : 0) |
                                   (on(entry, "warnUnder") ? 0x04 : 0) | (on(entry, "warnOver") ? 0x08 : 0));
            // One arm is a temporary, so the conditional yields a temporary either way, and
            // binding it to the reference keeps it alive to the end of this case.
            const Json& mv = entry ? member(*entry, "millivolts") : Json();
            const long long millivolts = mv.is_number_integer() ? mv.get<long long>() : 12000;
            // The reading is a signed 16-bit count of 10 mV, high byte first. 12000 mV is 1200,
            // sent as 04 B0; -5000 mV is -500, sent as FE 0C. Going through int16_t keeps the
            // sign, and a remainder below 10 mV is dropped.
            const U16 tens = static_cast<U16>(static_cast<int16_t>(millivolts / 10));
            b[2] = static_cast<U8>(tens >> 8);
            b[3] = static_cast<U8>(tens);
            break;
        }
        case kSasConnector:
            b[0] = statusCode(entry, kOk);
            b[1] = static_cast<U8>(entry ? num(*entry, "connectorType", 0x02) : 0x02);  // mini SAS 4x
            b[2] = 0xFF;  // every physical link of the connector
            break;
        default:
            // The enclosure element arrives here: it has a status and no readings.
            b[0] = statusCode(entry, kOk);
            break;
    }
}

// The enclosure in the common page model: one primary subenclosure whose
// overall elements report nothing.
ses::Processor processorOf(const Enclosure& e) {
    ses::Processor p;
    p.generation = static_cast<U32>(num(*e.ses, "generation", 1));
    ses::Subenclosure primary;
    primary.logicalId = e.cfg->sasAddress;  // the enclosure's logical identifier
    primary.vendor = text(*e.doc, "vendor");
    primary.product = text(*e.doc, "product");
    primary.revision = text(*e.doc, "revision");
    primary.vendorSpecific = {'S', 'I', 'M', '1'};
    p.subenclosures.push_back(primary);
    // Groups and elements are added in the order of e.groups, and the three pages are built from
    // this one model, so an element has the same position in each of them.
    for (const TypeGroup& g : e.groups) {
        ses::TypeGroup group;
        group.type = g.type;
        group.text = g.label;
        group.overall.descriptor = g.label;
        for (size_t k = 0; k < g.count; ++k) {
            ses::Element element;
            elementStatus(e, g, k, element.status);
            const Json* entry = elementEntry(e, g.key, k);
            char name[48];
            // The longest format, "Temperature Sensor %zu", needs at most 19 characters, 20 digits
            // and the terminator, which fits in 48. Numbering starts at 0, so the first slot is
            // "Slot 00".
            std::snprintf(name, sizeof(name), g.each, k);
            // A name in the scenario replaces the numbered one. checkSesMembers accepts "name" for
            // SAS connectors alone.
            element.descriptor = entry && !member(*entry, "name").is_null() ? text(*entry, "name")
                                                                            : std::string(name);
            group.elements.push_back(element);
        }
        p.groups.push_back(group);
    }
    return p;
}

// The PSoC version record: signature, layout 1.0, part number and version
// digits from "psoc" ("12345.07.3").
Bytes psocRecord(const Json& psoc) {
    Bytes r(16, 0);
    const U8 signature[4] = {0x33, 0xB9, 0x6B, 0x38};
    std::memcpy(r.data(), signature, 4);
    r[4] = static_cast<U8>(num(psoc, "structMajor", 1));
    r[5] = static_cast<U8>(num(psoc, "structMinor", 0));
    r[7] = 16;
    const std::string part = text(psoc, "partNumber", "00000");
    const std::string major = text(psoc, "major", "00");
    // Digits are stored as values, not characters, from the left, and a short text is filled with
    // zeros: "123" becomes 1 2 3 0 0. The subtraction relies on checkSesMembers having let through
    // decimal digits only.
    for (size_t i = 0; i < 5; ++i)
        r[8 + i] = static_cast<U8>(i < part.size() ? part[i] - '0' : 0);
    for (size_t i = 0; i < 2; ++i)
        r[13 + i] = static_cast<U8>(i < major.size() ? major[i] - '0' : 0);
    const Json& minor = member(psoc, "minor");
    // A signed value kept as its two's complement byte, so -1 is stored as 0xFF.
    r[15] = static_cast<U8>(minor.is_number_integer() ? minor.get<int>() : 0);
    return r;
}

// Looks the id up in the scenario itself, before a configuration is loaded. An entry without a
// "deviceId" reads as ~0, which no 16-bit id can equal.
bool isEnclosure(const Json& ctrl, U16 deviceId) {
    const Json& list = member(ctrl, "enclosures");
    for (size_t i = 0; list.is_array() && i < list.size(); ++i)
        if (num(list[i], "deviceId", ~0ULL) == deviceId)
            return true;
    return false;
}

// Rejects a misspelt status when the scenario is checked; statusCode would otherwise quietly fall
// back to the default. An absent status is allowed. checkText has to run first, since the
// comparison below reads the value as a string.
void checkStatusName(const Json& entry, const std::string& at) {
    checkText(entry, "status", 16, at);
    const Json& s = member(entry, "status");
    if (s.is_null())
        return;
    for (const char* n : kStatusNames)
        if (s.get<std::string>() == n)
            return;
    throw ScenarioError(at + ".status: not one of unsupported, ok, critical, nonCritical, "
                             "unrecoverable, notInstalled, unknown, notAvailable, noAccess");
}

}  // namespace

// Answers the two commands an enclosure's SES processor handles here. False means the command was
// not taken and leaves a untouched; true means a holds the answer, which may be a check condition.
// The length test comes first because the diagnostic path reads up to cdb[4].
bool sesRoad(const Json& ctrl, U16 deviceId, const U8* cdb, size_t cdbLen, ScsiAnswer& a) {
    if (cdbLen < 6 || (cdb[0] != kReceiveDiagnosticResults && cdb[0] != kReadBuffer))
        return false;
    if (!isEnclosure(ctrl, deviceId))
        return false;
    if (cdb[0] == kReadBuffer) {
        // Vendor mode 1, buffer 5: the PSoC record of an expander that has one.
        if (cdbLen < 10 || (cdb[1] & 0x1F) != 0x01 || cdb[2] != 0x05)
            return false;
        Enclosure e;
        if (!loadEnclosure(ctrl, deviceId, e))
            return false;
        a = ScsiAnswer{};
        const Json& psoc = member(*e.doc, "psoc");
        if (psoc.is_null()) {
            // The enclosure exists but has no record to give, so the command is taken and refused
            // with sense 24/00, invalid field in CDB.
            checkCondition(a, kIllegalRequest, 0x24, 0x00);
            return true;
        }
        a.data = psocRecord(psoc);
        // The allocation length is 24 bits, high byte first, which is why ten bytes of CDB were
        // required above. It can shorten the record but not pad it, and a length of 0 gives an
        // empty answer without an error.
        const size_t allocation = (size_t(cdb[6]) << 16) | (size_t(cdb[7]) << 8) | cdb[8];
        if (a.data.size() > allocation)
            a.data.resize(allocation);
        return true;
    }
    // A page is served only when the page-code-valid bit is set and the code is configuration
    // (01), enclosure status (02) or element descriptor (07).
    const bool pcv = (cdb[1] & 0x01) != 0;
    const U8 code = cdb[2];
    if (!pcv || (code != 0x01 && code != 0x02 && code != 0x07))
        return false;
    Enclosure e;
    if (!loadEnclosure(ctrl, deviceId, e))
        return false;
    a = ScsiAnswer{};
    const ses::Processor p = processorOf(e);
    a.data = code == 0x01   ? ses::configurationPage(p)
             : code == 0x02 ? ses::statusPage(p)
                            : ses::descriptorPage(p);
    // Here the allocation length is 16 bits: bytes 01 00 allow 256 bytes, and a longer page is cut
    // there.
    const size_t allocation = (size_t(cdb[3]) << 8) | cdb[4];
    if (a.data.size() > allocation)
        a.data.resize(allocation);
    return true;
}

// Checks an enclosure's "ses" and "psoc" members and throws ScenarioError with the path of the bad
// value. The page builders cast to bytes without range tests of their own, so a limit here and the
// encoding in elementStatus or psocRecord have to change together.
void checkSesMembers(const Json& enclosure, const std::string& at) {
    checkObject(enclosure, "ses", at);
    checkObject(enclosure, "psoc", at);
    const Json& psoc = member(enclosure, "psoc");
    if (!psoc.is_null()) {
        const std::string where = at + ".psoc";
        checkKnownKeys(psoc, {"partNumber", "major", "minor", "structMajor", "structMinor"}, where);
        checkText(psoc, "partNumber", 5, where);
        checkText(psoc, "major", 2, where);
        for (const char* k : {"partNumber", "major"}) {
            const std::string digits = text(psoc, k);
            for (char c : digits)
                if (c < '0' || c > '9')
                    throw ScenarioError(where + "." + k + ": decimal digits only");
        }
        // The range is that of the single signed byte psocRecord stores it in.
        const Json& minor = member(psoc, "minor");
        if (!minor.is_null() &&
            (!minor.is_number_integer() || minor.get<long long>() < -128 || minor.get<long long>() > 127))
            throw ScenarioError(where + ".minor: not an integer -128 to 127");
        checkUnsigned(psoc, "structMajor", 0xFF, where);
        checkUnsigned(psoc, "structMinor", 0xFF, where);
    }
    const Json& ses = member(enclosure, "ses");
    if (ses.is_null())
        return;
    const std::string where = at + ".ses";
    checkKnownKeys(ses, {"generation", "slots", "powerSupplies", "fans", "temperatureSensors",
                         "alarms", "sims", "enclosure", "voltageSensors", "sasConnectors"},
                   where);
    checkUnsigned(ses, "generation", 0xFFFFFFFFULL, where);
    // Kind must stay an aggregate: that is what lets the arrays behind its initializer lists live
    // as long as kinds. With a constructor they would be gone before the loop reads them.
    struct Kind {
        const char* key;
        std::initializer_list<const char*> members;
    };
    const Kind kinds[] = {
        {"slots", {"status"}},
        {"powerSupplies",
         {"status", "dcOverCurrent", "dcUnderVoltage", "dcOverVoltage", "dcFail", "acFail",
          "overTemperature", "off"}},
        {"fans", {"status", "speedCode", "rpm"}},
        {"temperatureSensors",
         {"status", "celsius", "overTemperatureFailure", "overTemperatureWarning"}},
        {"alarms", {"status", "muted"}},
        {"sims", {"status", "report"}},
        {"enclosure", {"status"}},
        {"voltageSensors", {"status", "millivolts", "critUnder", "critOver", "warnUnder", "warnOver"}},
        {"sasConnectors", {"status", "name", "connectorType"}},
    };
    for (const Kind& kind : kinds) {
        // The list length is also the element count for voltage sensors and SAS connectors, so
        // this caps those two groups.
        checkArray(ses, kind.key, 255, where);
        const Json& list = member(ses, kind.key);
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            const std::string e = where + "." + kind.key + "[" + std::to_string(i) + "]";
            if (!list[i].is_object())
                throw ScenarioError(e + ": not an object");
            checkKnownKeys(list[i], kind.members, e);
            checkStatusName(list[i], e);
            // Members are checked by name, and one without a branch of its own is taken to be a
            // boolean. A new member of another type needs its branch here, or valid values would
            // be rejected.
            for (const char* m : kind.members) {
                const std::string name = m;
                if (name == "status")
                    continue;
                if (name == "name")
                    checkText(list[i], m, 32, e);
                else if (name == "connectorType")
                    checkUnsigned(list[i], m, 0x7F, e);
                else if (name == "speedCode")
                    checkUnsigned(list[i], m, 7, e);
                else if (name == "rpm")
                    checkUnsigned(list[i], m, 20470, e);
                else if (name == "celsius")
                    checkUnsigned(list[i], m, 235, e);
                else if (name == "millivolts") {
                    // The limits are the 16-bit range times 10 mV: -32768 and 32767 units.
                    const Json& mv = member(list[i], m);
                    if (!mv.is_null() && (!mv.is_number_integer() || mv.get<long long>() < -327680 ||
                                          mv.get<long long>() > 327670))
                        throw ScenarioError(e + ".millivolts: not an integer -327680 to 327670");
                } else
                    checkBool(list[i], m, e);
            }
        }
    }
}

}  // namespace corbelixsim
