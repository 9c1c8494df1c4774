// An enclosure device's SES processor behind the HBA adapter. Its pages are
// built with the common SES page builder from the target's `ses` member and
// the adapter's device pages (which slot holds which device, its SAS
// address and where it is attached); each request builds the model afresh
// from the target alone, so its cost follows the enclosure's elements, not
// the number of devices of the host. Controls and thresholds it is sent,
// the configuration change it reported and the time it was set are kept in
// the target.
#include "sim/hvk/HvkSes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/common/SesPages.h"
#include "sim/hvk/HvkWriteBuffer.h"

namespace hvksim {

namespace {

namespace ses = simcommon::ses;

// Answers the SCSI commands an enclosure target handles itself. sesAnswers first settles firmware
// downloads and a unit attention that is due, then hands the command to one handler per operation
// code. Diagnostic pages come from a model that processorOf derives from JSON for that request,
// while control and threshold pages edit the `ses` JSON and show up in the next model. Reader and
// writers must walk groups and elements in the same order, because a descriptor is known by its
// position alone. checkSesMembers sets the limits that let values be cast to single bytes.
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kUnitAttention = 0x06;
constexpr uint8_t kIllegalRequest = 0x05;

constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kReportLuns = 0xA0;
constexpr uint8_t kRequestSense = 0x03;
constexpr uint8_t kReceiveDiagnostic = 0x1C;
constexpr uint8_t kSendDiagnostic = 0x1D;
constexpr uint8_t kReadBuffer = 0x3C;
constexpr uint8_t kMaintenanceOut = 0xA4;
constexpr uint8_t kSetTimestamp = 0x0F;

// The index is the status code that goes into the element's first byte, "ok" being 1 and
// "critical" 2, so the order must not change. checkSesMembers accepts the same names.
const char* const kStatusNames[] = {"unsupported",   "ok",           "critical",
                                    "nonCritical",   "unrecoverable", "notInstalled",
                                    "unknown",       "notAvailable",  "noAccess"};

// Big-endian, as SCSI fields are. `n` may be at most 4, or the leading bytes are shifted out of
// the result.
uint32_t be(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// Little-endian, as the adapter's pages are. The caller must have checked that `at` + `n` lies
// within the vector.
uint64_t le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b[at + i];
    return v;
}

// Turns the answer into a check condition. Data already built is dropped, so a refused command
// returns sense and nothing else.
void refuse(ScsiAnswer& a, const Json& target, uint8_t key, uint8_t asc, uint8_t ascq) {
    a.scsiStatus = kCheckCondition;
    a.data.clear();
    a.sense = senseData(target, key, asc, ascq);
}

bool isSlotType(uint8_t type) {
    return type == ses::kArrayDevice || type == ses::kDeviceSlot;
}

// Types whose thresholds a threshold-out page may set.
bool hasThresholds(uint8_t type) {
    return type == ses::kTemperature || type == ses::kVoltage;
}

// Stands in for a group's missing `text` and so appears both as the type's title and as the name
// of its overall element.
const char* defaultText(uint8_t type) {
    switch (type) {
        case ses::kDeviceSlot:
            return "Device Slots";
        case ses::kArrayDevice:
            return "Drive Slots";
        case ses::kPowerSupply:
            return "Power Supplies";
        case ses::kCooling:
            return "Cooling Fans";
        case ses::kTemperature:
            return "Temperature Sensors";
        case ses::kAlarm:
            return "Audible Alarm";
        case ses::kEsc:
            return "Enclosure Services Controller Electronics";
        case ses::kEnclosure:
            return "Enclosure";
        case ses::kVoltage:
            return "Voltage Sensors";
        default:
            return "Elements";
    }
}

// `k` counts from 0 within one group, so the fourth slot is "Slot 03", and a second group of the
// same type starts again at 0.
std::string elementName(uint8_t type, size_t k) {
    char name[48];
    switch (type) {
        case ses::kDeviceSlot:
        case ses::kArrayDevice:
            std::snprintf(name, sizeof name, "Slot %02zu", k);
            break;
        case ses::kPowerSupply:
            std::snprintf(name, sizeof name, "Power Supply %zu", k);
            break;
        case ses::kCooling:
            std::snprintf(name, sizeof name, "Fan %zu", k);
            break;
        case ses::kTemperature:
            std::snprintf(name, sizeof name, "Temperature Sensor %zu", k);
            break;
        case ses::kAlarm:
            std::snprintf(name, sizeof name, "Alarm %zu", k);
            break;
        case ses::kEsc:
            std::snprintf(name, sizeof name, "ESC %zu", k);
            break;
        case ses::kVoltage:
            std::snprintf(name, sizeof name, "Voltage Sensor %zu", k);
            break;
        default:
            std::snprintf(name, sizeof name, "Element %zu", k);
            break;
    }
    return name;
}

// A status the scenario names wins over the one worked out from the element's readings; `dflt` is
// used when there is no known name.
uint8_t statusByName(const Json& entry, uint8_t dflt) {
    const std::string name = text(entry, "status");
    for (size_t i = 0; i < sizeof kStatusNames / sizeof *kStatusNames; ++i)
        if (name == kStatusNames[i])
            return static_cast<uint8_t>(i);
    return dflt;
}

// All four or nothing: on false `out` keeps what the caller put there. As elementStatus uses them,
// the order is high critical, high warning, low warning, low critical.
bool thresholdsOf(const Json& obj, uint8_t out[4]) {
    const Json& t = member(obj, "thresholds");
    if (!t.is_array() || t.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(t[i].get<unsigned>());
    return true;
}

// What is in a slot: the device's SAS phy as its device page and its
// parent's expander page give it, or no SAS device (an NVMe drive or an
// empty slot); *present when a device is there.
ses::Phy slotPhy(const Json& adapter, const Json& element, bool* present) {
    ses::Phy phy;
    phy.deviceType = 0;
    *present = false;
    uint64_t handle = 0;
    // No device, handle 0 and a handle past 16 bits all count as an empty slot, which leaves
    // `*present` false and the device type 0.
    if (!parseUnsigned(member(element, "device"), handle) || handle == 0 || handle > 0xFFFF)
        return phy;
    std::vector<uint8_t> dev;
    // Tried first as a SAS device. The length is checked once for all the fields read below.
    if (pageInstance(adapter, "15/0x12/0", static_cast<uint32_t>(handle), dev) && dev.size() >= 36) {
        *present = true;
        const uint32_t info = static_cast<uint32_t>(le(dev, 28, 4));
        phy.deviceType = static_cast<uint8_t>(info & 0x07);
        // Bits 4 to 6 of the device information move to bits 1 to 3 of the phy's initiator byte:
        // 0x0040 becomes 0x08 and 0x0010 becomes 0x02.
        phy.initiators = static_cast<uint8_t>((info & 0x0040 ? 0x08 : 0) | (info & 0x0020 ? 0x04 : 0) |
                                              (info & 0x0010 ? 0x02 : 0));
        // Bits 7 to 10 move to bits 0 to 3 in the same way, so information of 0x0480 gives 0x09.
        phy.targets = static_cast<uint8_t>((info & 0x0400 ? 0x08 : 0) | (info & 0x0200 ? 0x04 : 0) |
                                           (info & 0x0100 ? 0x02 : 0) | (info & 0x0080 ? 0x01 : 0));
        phy.address = le(dev, 12, 8);  // the device's own phy 0
        std::vector<uint8_t> parent;
        const uint32_t parentHandle = static_cast<uint32_t>(le(dev, 20, 2));
        // The attached address comes from the parent's expander page. If there is no such page for
        // the parent handle, the field stays as the phy was constructed and the slot still counts
        // as occupied.
        if (pageInstance(adapter, "15/0x11/0", parentHandle, parent) && parent.size() >= 20)
            phy.attachedAddress = le(parent, 12, 8);
        return phy;
    }
    *present = pageInstance(adapter, "15/0x1D/0", static_cast<uint32_t>(handle), dev);
    return phy;
}

// The effective thresholds of a sensor: the overall element's where it set
// one, else its own.
void effectiveThresholds(const Json& group, const Json& element, uint8_t out[4]) {
    // Decided for each of the four bytes, with 0 meaning not set. An overall set of 80 0 0 0 over
    // an element's own 70 65 10 5 gives 80 65 10 5.
    uint8_t own[4] = {0, 0, 0, 0}, overall[4] = {0, 0, 0, 0};
    thresholdsOf(element, own);
    thresholdsOf(group, overall);
    for (int i = 0; i < 4; ++i)
        out[i] = overall[i] ? overall[i] : own[i];
}

void elementStatus(const Json& adapter, const Json& group, const Json& e, uint8_t type, size_t k,
                   uint8_t b[4]) {
    // Bytes start at 0 and the cases set just the bits they know. Byte 0 is the status code; the
    // meaning of the other three depends on the element type.
    std::memset(b, 0, 4);
    auto on = [&e](const char* key) { return flag(e, key); };
    switch (type) {
        case ses::kDeviceSlot:
        case ses::kArrayDevice: {
            bool present = false;
            slotPhy(adapter, e, &present);
            // Presence supplies the default alone, so a scenario can call an occupied slot
            // critical or an empty one unknown.
            b[0] = statusByName(e, present ? ses::kOk : ses::kNotInstalled);
            if ((b[0] & 0x0F) == ses::kCritical)
                b[3] |= 0x40;  // fault sensed
            break;
        }
        case ses::kPowerSupply: {
            const bool off = on("off");
            b[0] = statusByName(e, off ? ses::kNotAvailable : ses::kOk);
            // Read back from byte 0, not from the default, so that the fail bit agrees with a
            // status the scenario has named.
            const uint8_t code = b[0] & 0x0F;
            b[2] = static_cast<uint8_t>((on("dcOverCurrent") ? 0x02 : 0) |
                                        (on("dcUnderVoltage") ? 0x04 : 0) |
                                        (on("dcOverVoltage") ? 0x08 : 0));
            // Bit 0x10 says the supply is off, bit 0x20 that it is requested on, and one of the
            // two is set. A running supply with just `acFail` gives 0x22.
            b[3] = static_cast<uint8_t>(
                (code == ses::kCritical || code == ses::kUnrecoverable ? 0x40 : 0) |
                (on("dcFail") ? 0x01 : 0) | (on("acFail") ? 0x02 : 0) |
                (on("overTemperature") ? 0x08 : 0) | (off ? 0x10 : 0x20));
            break;
        }
        case ses::kCooling: {
            b[0] = statusByName(e, ses::kOk);
            // The reading is in units of 10 rpm in 11 bits. Speed code 4 without an `rpm` means
            // 6000 rpm, 600 units or 0x258, so bytes 1 to 3 are 02 58 24. Code 0 marks the fan as
            // off with 0x10.
            const uint64_t code = num(e, "speedCode", 4);
            const uint64_t rpm = num(e, "rpm", 1500 * code);
            const uint64_t units = std::min<uint64_t>(rpm / 10, 0x7FF);
            b[1] = static_cast<uint8_t>(units >> 8);
            b[2] = static_cast<uint8_t>(units);
            b[3] = static_cast<uint8_t>((code & 0x07) | (code == 0 ? 0x10 : 0x20));
            break;
        }
        case ses::kTemperature: {
            // SES temperatures are offset by 20 so that a byte can express -20 degrees: 30 degrees
            // is sent as 50. Thresholds use the same offset, so they can be compared with the
            // reading directly.
            const unsigned reading = static_cast<unsigned>(num(e, "celsius", 30)) + 20;
            uint8_t t[4];
            effectiveThresholds(group, e, t);
            uint8_t code = ses::kOk;
            uint8_t bits = 0;
            // Critical limits are tested before warnings, so a reading beyond both reports the
            // failure alone. 60 degrees reads as 80 and passes a high critical threshold of 75. A
            // reading equal to a threshold is still fine, and a threshold of 0 is not tested.
            if (t[0] && reading > t[0])
                code = ses::kCritical, bits = 0x08;  // over-temperature failure
            else if (t[3] && reading < t[3])
                code = ses::kCritical, bits = 0x02;  // under-temperature failure
            else if (t[1] && reading > t[1])
                code = ses::kNonCritical, bits = 0x04;  // over-temperature warning
            else if (t[2] && reading < t[2])
                code = ses::kNonCritical, bits = 0x01;  // under-temperature warning
            // The threshold result is just the default; a named status replaces it while the bits
            // in byte 3 still tell what the sensor measured.
            b[0] = statusByName(e, code);
            b[2] = static_cast<uint8_t>(reading);
            b[3] = bits;
            break;
        }
        case ses::kAlarm:
            b[0] = statusByName(e, ses::kOk);
            b[3] = on("muted") ? 0x40 : 0;
            break;
        case ses::kEsc:
            b[0] = statusByName(e, ses::kOk);
            // The first controller is the one answering.
            b[2] = member(e, "report").is_boolean() ? (flag(e, "report") ? 1 : 0) : (k == 0 ? 1 : 0);
            break;
        case ses::kVoltage: {
            b[0] = statusByName(e, ses::kOk);
            b[1] = static_cast<uint8_t>((on("critUnder") ? 0x01 : 0) | (on("critOver") ? 0x02 : 0) |
                                        (on("warnUnder") ? 0x04 : 0) | (on("warnOver") ? 0x08 : 0));
            const Json& mv = member(e, "millivolts");
            // Without a reading the sensor shows 12 volts.
            const long long millivolts = mv.is_number_integer() ? mv.get<long long>() : 12000;
            // Units of 10 millivolts as a signed 16-bit number, high byte first: 12000 becomes
            // 1200 or 04 B0, and -12000 becomes FB 50. checkSesMembers limits the member to what
            // fits after the division.
            const uint16_t tens = static_cast<uint16_t>(static_cast<int16_t>(millivolts / 10));
            b[2] = static_cast<uint8_t>(tens >> 8);
            b[3] = static_cast<uint8_t>(tens);
            break;
        }
        default:
            b[0] = statusByName(e, ses::kOk);
            break;
    }
}

const Json& groupsOf(const Json& sesJ) {
    return member(sesJ, "groups");
}

// A group's elements to change; none when the group lists none.
Json& elementsOf(Json& group) {
    static thread_local Json none = Json::array();
    auto it = group.find("elements");
    if (it == group.end() || !it->is_array()) {
        none = Json::array();
        return none;
    }
    return *it;
}

// Builds the model all pages are made from. Because the pages and the length check in
// sendDiagnostic use the same walk, their element positions agree.
ses::Processor processorOf(const Json& adapter, const Json& target, const Json& sesJ) {
    ses::Processor p;
    // The default of 1 must stay the same as in sesAnswers, which counts on from it.
    p.generation = static_cast<uint32_t>(num(sesJ, "generation", 1));
    const Json& subs = member(sesJ, "subenclosures");
    for (size_t i = 0; subs.is_array() && i < subs.size(); ++i) {
        ses::Subenclosure s;
        // A subenclosure without an `id` takes its place in the list; checkSesMembers assumes the
        // same when it checks what the groups refer to.
        s.id = static_cast<uint8_t>(num(subs[i], "id", i));
        s.logicalId = num(subs[i], "logicalId");
        s.vendor = text(subs[i], "vendor");
        s.product = text(subs[i], "product");
        s.revision = text(subs[i], "revision");
        imageBytes(member(subs[i], "vendorSpecific"), s.vendorSpecific);
        p.subenclosures.push_back(s);
    }
    // An enclosure that describes no subenclosure still gets one, named after the target itself.
    if (p.subenclosures.empty()) {
        ses::Subenclosure s;
        s.logicalId = num(target, "wwn");
        s.vendor = text(target, "vendor", "ZUQ");
        s.product = text(target, "product", "SIM DRIVE");
        s.revision = text(target, "revision", "0001");
        p.subenclosures.push_back(s);
    }
    const bool eip = flag(sesJ, "elementIndex", true);
    // Slot numbers run on from one slot group to the next, while `index` counts individual
    // elements of any type. With two fans followed by three slots and a `startSlot` of 1, the
    // slots have element indexes 2, 3, 4 and slot numbers 1, 2, 3.
    uint64_t slotNumber = num(sesJ, "startSlot", 0);
    size_t index = 0;  // over individual elements, as page 0x0A counts them
    const Json& groups = groupsOf(sesJ);
    for (size_t gi = 0; groups.is_array() && gi < groups.size(); ++gi) {
        const Json& g = groups[gi];
        ses::TypeGroup group;
        group.type = static_cast<uint8_t>(num(g, "type"));
        group.subenclosure = static_cast<uint8_t>(num(g, "subenclosure", 0));
        group.text = text(g, "text", defaultText(group.type));
        // The overall element takes the group's text as its name; its status is not derived from
        // the elements.
        group.overall.descriptor = group.text;
        thresholdsOf(g, group.overall.threshold);
        const Json& list = member(g, "elements");
        for (size_t k = 0; list.is_array() && k < list.size(); ++k, ++index) {
            const Json& e = list[k];
            ses::Element element;
            elementStatus(adapter, g, e, group.type, k, element.status);
            thresholdsOf(e, element.threshold);
            element.descriptor = member(e, "name").is_string() ? text(e, "name")
                                                               : elementName(group.type, k);
            group.elements.push_back(element);
            // Additional status exists for slots alone, so p.additional is shorter than the list
            // of elements when there are fans or sensors. The element index is what ties an entry
            // back to its element.
            if (isSlotType(group.type)) {
                ses::AdditionalStatus add;
                add.eip = eip;
                add.elementIndex = static_cast<uint8_t>(index);
                add.slotNumber = static_cast<uint8_t>(slotNumber++);
                bool present = false;
                add.phys.push_back(slotPhy(adapter, e, &present));
                p.additional.push_back(add);
            }
        }
        p.groups.push_back(group);
    }
    return p;
}

// Page 2 controls: an overall element that is selected controls every
// element of its type, then each selected individual element its own. Of
// the controls, a power supply's RQST ON is kept (cleared: the supply is
// off); the others are accepted and change nothing here.
bool applyControls(Json& sesJ, const uint8_t* page) {
    // The caller must have matched the page's length and generation with the model, since nothing
    // here checks the bounds.
    bool changed = false;
    size_t pos = 0;
    if (!member(sesJ, "groups").is_array())
        return false;
    for (Json& g : sesJ["groups"]) {
        const uint8_t type = static_cast<uint8_t>(num(g, "type"));
        // Descriptors start at byte 8, after the header and the generation code. A group of two
        // elements has its overall descriptor at 8 and its own ones at 12 and 16, and the next
        // group starts at 20. The position moves on for types that are ignored too, or all later
        // groups would be read wrongly.
        const uint8_t* overall = page + 8 + 4 * pos++;
        for (Json& e : elementsOf(g)) {
            const uint8_t* own = page + 8 + 4 * pos++;
            // Bit 0x80 selects a descriptor. An element's own selected descriptor replaces the
            // overall one entirely; with neither selected the element is left alone.
            const uint8_t* c = own[0] & 0x80 ? own : overall[0] & 0x80 ? overall : nullptr;
            if (!c || type != ses::kPowerSupply)
                continue;
            const bool off = !(c[3] & 0x20);
            // Asking for the state a supply is already in is no change, so the result stays false
            // and the saved state need not be written.
            if (flag(e, "off") != off) {
                e["off"] = off;
                changed = true;
            }
        }
    }
    return changed;
}

// Threshold-out descriptors of the types that have thresholds; a
// descriptor of four zero bytes leaves that element's thresholds as they are.
bool applyThresholds(Json& sesJ, const uint8_t* page) {
    bool changed = false;
    size_t pos = 0;
    // The four bytes are stored as one set, so a zero beside nonzero bytes does clear the older
    // value in that place.
    auto take = [&changed](Json& obj, const uint8_t* d) {
        if (!(d[0] | d[1] | d[2] | d[3]))
            return;
        const Json value = Json::array({d[0], d[1], d[2], d[3]});
        // Sending the same thresholds again reports no change.
        if (member(obj, "thresholds") != value) {
            obj["thresholds"] = value;
            changed = true;
        }
    };
    if (!member(sesJ, "groups").is_array())
        return false;
    for (Json& g : sesJ["groups"]) {
        // Positions are counted for the other types as well; their descriptors are just not used.
        const bool settable = hasThresholds(static_cast<uint8_t>(num(g, "type")));
        const uint8_t* overall = page + 8 + 4 * pos++;
        if (settable)
            take(g, overall);
        for (Json& e : elementsOf(g)) {
            // Overall and individual values are both stored, and effectiveThresholds later prefers
            // the overall one byte by byte. An element's new threshold thus has no effect on its
            // status while the group has a nonzero one in that place.
            const uint8_t* own = page + 8 + 4 * pos++;
            if (settable)
                take(e, own);
        }
    }
    return changed;
}

void sendDiagnostic(Json& adapter, Json& target, Json& sesJ, const uint8_t* cdb,
                    const uint8_t* dataOut, uint32_t dataOutLength, ScsiAnswer& a, bool* changed) {
    // The top three bits ask for a self-test and the lowest three are its flags. Any of them set
    // is refused before the length is looked at.
    const uint8_t selfTest = static_cast<uint8_t>(cdb[1] >> 5);
    const bool pf = cdb[1] & 0x10;
    const uint32_t length = be(cdb + 3, 2);
    if (selfTest != 0 || (cdb[1] & 0x07) != 0) {
        refuse(a, target, kIllegalRequest, 0x24, 0x00);  // no self-tests here
        return;
    }
    // No parameter data is a valid request that does nothing, so the answer stays good.
    if (length == 0)
        return;
    // With data to send, the page format bit is required: the data is read as a SES page and in no
    // other form.
    if (!pf) {
        refuse(a, target, kIllegalRequest, 0x24, 0x00);
        return;
    }
    // Eight bytes hold the page header and the generation code, which are read below. The smaller
    // of the two lengths is used so that nothing past the host's data is touched.
    const uint32_t n = std::min(length, dataOutLength);
    if (!dataOut || n < 8) {
        refuse(a, target, kIllegalRequest, 0x1A, 0x00);  // parameter list length error
        return;
    }
    const uint8_t code = dataOut[0];
    if (code != ses::kStatusPage && code != ses::kThresholdPage) {
        refuse(a, target, kIllegalRequest, 0x26, 0x00);  // invalid field in parameter list
        return;
    }
    const ses::Processor p = processorOf(adapter, target, sesJ);
    const size_t pageLength = be(dataOut + 2, 2);
    // The generation code takes four bytes and each position four more, overall elements included.
    // One group of two elements has three positions, so the page length is 16 and the whole page
    // 20 bytes.
    const size_t expected = 4 + 4 * ses::elementPositions(p);
    // A page of another length or generation was built for another
    // configuration: refused whole, nothing changed.
    if (pageLength != expected || n != length || length != pageLength + 4 ||
        be(dataOut + 4, 4) != p.generation) {
        // Sense code 0x35/0x04 is "enclosure services transfer refused". A host that gets it
        // should read the configuration again to learn the new generation.
        refuse(a, target, kIllegalRequest, 0x35, 0x04);
        return;
    }
    *changed = code == ses::kStatusPage ? applyControls(sesJ, dataOut)
                                        : applyThresholds(sesJ, dataOut);
}

void receiveDiagnostic(const Json& adapter, const Json& target, const Json& sesJ,
                       const uint8_t* cdb, ScsiAnswer& a) {
    // Set before the checks; sesAnswers cuts the data to it after the handler returns.
    a.allocation = be(cdb + 3, 2);
    if (!(cdb[1] & 0x01)) {
        refuse(a, target, kIllegalRequest, 0x24, 0x00);  // no results of a self-test kept
        return;
    }
    const ses::Processor p = processorOf(adapter, target, sesJ);
    switch (cdb[2]) {
        case ses::kSupportedPages:
            // Keep this list in step with the cases of the switch: a page listed here but not
            // handled there would be offered and then refused.
            a.data = ses::supportedPages({ses::kSupportedPages, ses::kConfigurationPage,
                                          ses::kStatusPage, ses::kThresholdPage,
                                          ses::kDescriptorPage, ses::kAdditionalStatusPage});
            break;
        case ses::kConfigurationPage:
            a.data = ses::configurationPage(p);
            break;
        case ses::kStatusPage:
            a.data = ses::statusPage(p);
            break;
        case ses::kThresholdPage:
            a.data = ses::thresholdInPage(p);
            break;
        case ses::kDescriptorPage:
            a.data = ses::descriptorPage(p);
            break;
        case ses::kAdditionalStatusPage:
            a.data = ses::additionalStatusPage(p);
            break;
        default:
            refuse(a, target, kIllegalRequest, 0x24, 0x00);
            return;
    }
    // An allocation of 0 asks for no data. It has to be dealt with here, because sesAnswers takes
    // 0 to mean that there is no limit.
    if (a.allocation == 0)
        a.data.clear();
}

// The PSoC version record: signature 0x386BB933 (little-endian), layout
// 1.0, its size, part number and version digits.
void readBuffer(const Json& target, const uint8_t* cdb, uint32_t cdbLength, ScsiAnswer& a) {
    const Json& psoc = member(target, "psoc");
    // The length test comes first, as the fields read later reach byte 8 of the command. Another
    // mode or buffer id, or a target without a `psoc` member, is refused in the same way.
    if (cdbLength < 10 || (cdb[1] & 0x1F) != 0x01 || cdb[2] != 0x05 || psoc.is_null()) {
        refuse(a, target, kIllegalRequest, 0x24, 0x00);
        return;
    }
    std::vector<uint8_t> r(16, 0);
    const uint8_t signature[4] = {0x33, 0xB9, 0x6B, 0x38};
    std::memcpy(r.data(), signature, 4);
    r[4] = static_cast<uint8_t>(num(psoc, "structMajor", 1));
    r[5] = static_cast<uint8_t>(num(psoc, "structMinor", 0));
    // The record's own size, 16. Byte 6 before it stays 0.
    r[7] = 16;
    const std::string part = text(psoc, "partNumber", "00000");
    const std::string major = text(psoc, "major", "00");
    // Digits are stored as numbers: "12345" gives 1 2 3 4 5 in bytes 8 to 12, and the two `major`
    // digits follow in bytes 13 and 14. Shorter texts are filled up with zeros at the end.
    for (size_t i = 0; i < 5; ++i)
        r[8 + i] = static_cast<uint8_t>(i < part.size() ? part[i] - '0' : 0);
    for (size_t i = 0; i < 2; ++i)
        r[13 + i] = static_cast<uint8_t>(i < major.size() ? major[i] - '0' : 0);
    r[15] = static_cast<uint8_t>(num(psoc, "minor", 0));
    const uint32_t offset = be(cdb + 3, 3);
    a.allocation = be(cdb + 6, 3);
    // An offset equal to the size is accepted and returns no data, while one beyond it is refused
    // before the iterator is formed. Offset 8 returns the last eight bytes.
    if (offset > r.size()) {
        refuse(a, target, kIllegalRequest, 0x24, 0x00);
        return;
    }
    a.data.assign(r.begin() + offset, r.end());
    if (a.allocation == 0)
        a.data.clear();
}

void setTimestamp(Json& target, const uint8_t* cdb, uint32_t cdbLength, const uint8_t* dataOut,
                  uint32_t dataOutLength, ScsiAnswer& a, bool* changed) {
    // The operation code is shared by several maintenance commands, so the service action in the
    // low five bits of byte 1 has to match too.
    if (cdbLength < 12 || (cdb[1] & 0x1F) != kSetTimestamp) {
        refuse(a, target, kIllegalRequest, 0x24, 0x00);
        return;
    }
    const uint32_t length = be(cdb + 6, 4);
    // A list length of 0 is accepted and leaves the time as it was.
    if (length == 0)
        return;
    if (length < 12 || !dataOut || dataOutLength < 12) {
        refuse(a, target, kIllegalRequest, 0x1A, 0x00);  // parameter list length error
        return;
    }
    uint64_t ms = 0;
    // Six bytes, high byte first: 00 00 00 00 03 E8 sets 1000. The largest value is the 48-bit
    // limit checkSesMembers puts on `timestamp`.
    for (int i = 4; i < 10; ++i)
        ms = ms << 8 | dataOut[i];
    target["timestamp"] = ms;
    *changed = true;
}

}  // namespace

// True means that `a` holds the answer, be it good or a refusal. False leaves the command to the
// caller, which is how INQUIRY and other general commands pass through. `*changed` tells whether
// the adapter's state was altered.
bool sesAnswers(Json& adapter, uint16_t handle, uint8_t lun, const uint8_t* cdb,
                uint32_t cdbLength, const uint8_t* dataOut, uint32_t dataOutLength, ScsiAnswer& a,
                bool* changed) {
    *changed = false;
    // Firmware download commands go to the device's download buffer, whatever
    // the device (HvkWriteBuffer.cpp); a unit attention still due comes first.
    const Json* due = targetAt(adapter, handle);
    if (!(due && flag(member(*due, "ses"), "configurationChanged")) &&
        firmwareAnswers(adapter, handle, lun, cdb, cdbLength, dataOut, dataOutLength, a, changed))
        return true;
    auto targets = adapter.find("targets");
    // The handlers read the first six command bytes without asking, so a shorter command must not
    // get past this line.
    if (targets == adapter.end() || cdbLength < 6 || lun != 0)
        return false;
    Json* target = simcommon::findMember(*targets, hex16(handle));
    if (!target || !target->is_object() || !member(*target, "ses").is_object())
        return false;
    Json& sesJ = (*target)["ses"];
    const uint8_t op = cdb[0];
    // Cleared after the firmware attempt, so the handlers below begin with an empty good answer.
    a = ScsiAnswer();
    // A configuration change is reported once, to the first command that
    // reports unit attentions; the generation code moves on with it.
    if (flag(sesJ, "configurationChanged") && op != kInquiry && op != kReportLuns &&
        op != kRequestSense) {
        sesJ["configurationChanged"] = false;
        // A control page built with the old generation is refused by sendDiagnostic from now on.
        // The count is kept to 32 bits and goes from 0xFFFFFFFF to 0.
        sesJ["generation"] = static_cast<uint32_t>(num(sesJ, "generation", 1) + 1);
        *changed = true;
        refuse(a, *target, kUnitAttention, 0x3F, 0x00);
        return true;
    }
    switch (op) {
        case kReceiveDiagnostic:
            receiveDiagnostic(adapter, *target, sesJ, cdb, a);
            break;
        case kSendDiagnostic:
            sendDiagnostic(adapter, *target, sesJ, cdb, dataOut, dataOutLength, a, changed);
            break;
        case kReadBuffer:
            readBuffer(*target, cdb, cdbLength, a);
            break;
        case kMaintenanceOut:
            setTimestamp(*target, cdb, cdbLength, dataOut, dataOutLength, a, changed);
            break;
        default:
            return false;
    }
    // A host may allow less room than the data needs and then gets the front of it, with no error.
    // Handlers that set no allocation are not cut.
    if (a.allocation && a.data.size() > a.allocation)
        a.data.resize(a.allocation);
    return true;
}

// Throws at the first wrong member and names its path. The page code casts to bytes without
// further tests, so a new member that ends up in a page needs its limit here.
void checkSesMembers(const Json& target, const std::string& at) {
    using simcommon::checkArray;
    using simcommon::checkBool;
    using simcommon::checkKnownKeys;
    using simcommon::checkObject;
    using simcommon::checkText;
    using simcommon::checkUnsigned;
    checkObject(target, "ses", at);
    checkObject(target, "psoc", at);
    checkUnsigned(target, "timestamp", 0xFFFFFFFFFFFFULL, at);
    const Json& psoc = member(target, "psoc");
    if (!psoc.is_null()) {
        const std::string w = at + ".psoc";
        checkKnownKeys(psoc, {"partNumber", "major", "minor", "structMajor", "structMinor"}, w);
        checkText(psoc, "partNumber", 5, w);
        checkText(psoc, "major", 2, w);
        // readBuffer subtracts '0' from these characters, which gives a digit's value for digits
        // alone.
        for (const char* k : {"partNumber", "major"})
            for (char c : text(psoc, k))
                if (c < '0' || c > '9')
                    throw ScenarioError(w + "." + k + ": decimal digits only");
        checkUnsigned(psoc, "minor", 0xFF, w);
        checkUnsigned(psoc, "structMajor", 0xFF, w);
        checkUnsigned(psoc, "structMinor", 0xFF, w);
    }
    const Json& s = member(target, "ses");
    if (s.is_null())
        return;
    const std::string w = at + ".ses";
    checkKnownKeys(s, {"generation", "configurationChanged", "startSlot", "elementIndex",
                       "subenclosures", "groups"},
                   w);
    checkUnsigned(s, "generation", 0xFFFFFFFFULL, w);
    checkBool(s, "configurationChanged", w);
    checkBool(s, "elementIndex", w);
    checkUnsigned(s, "startSlot", 0xFF, w);
    checkArray(s, "subenclosures", 8, w);
    checkArray(s, "groups", 255, w);
    const Json& subs = member(s, "subenclosures");
    // Collects the ids with the same default as processorOf, so that a group can be checked
    // against the subenclosures the model will have.
    std::vector<uint64_t> ids;
    for (size_t i = 0; subs.is_array() && i < subs.size(); ++i) {
        const std::string e = w + ".subenclosures[" + std::to_string(i) + "]";
        if (!subs[i].is_object())
            throw ScenarioError(e + ": not an object");
        checkKnownKeys(subs[i], {"id", "logicalId", "vendor", "product", "revision", "vendorSpecific"},
                       e);
        checkUnsigned(subs[i], "id", 0xFF, e);
        checkUnsigned(subs[i], "logicalId", ~0ULL, e);
        checkText(subs[i], "vendor", 8, e);
        checkText(subs[i], "product", 16, e);
        checkText(subs[i], "revision", 4, e);
        std::vector<uint8_t> vs;
        const Json& v = member(subs[i], "vendorSpecific");
        if (!v.is_null() && (!imageBytes(v, vs) || vs.size() > 219))
            throw ScenarioError(e + ".vendorSpecific: hex bytes, at most 219");
        ids.push_back(num(subs[i], "id", i));
    }
    // Stands for the one subenclosure that processorOf adds when the list is empty.
    if (ids.empty())
        ids.push_back(0);
    const Json& groups = member(s, "groups");
    // Totals over all groups, since slot numbers and element indexes run on from group to group. A
    // `startSlot` of 250 leaves room for six slots, numbered 250 to 255.
    size_t slots = 0, elements = 0;
    for (size_t i = 0; groups.is_array() && i < groups.size(); ++i) {
        const Json& g = groups[i];
        const std::string e = w + ".groups[" + std::to_string(i) + "]";
        if (!g.is_object())
            throw ScenarioError(e + ": not an object");
        checkKnownKeys(g, {"type", "subenclosure", "text", "thresholds", "elements"}, e);
        checkUnsigned(g, "type", 0xFF, e);
        // The type decides how the elements are read and has no default, so it has to be given.
        if (member(g, "type").is_null())
            throw ScenarioError(e + ".type: missing");
        checkUnsigned(g, "subenclosure", 0xFF, e);
        if (std::find(ids.begin(), ids.end(), num(g, "subenclosure", 0)) == ids.end())
            throw ScenarioError(e + ".subenclosure: not one of the subenclosures");
        checkText(g, "text", 255, e);
        checkArray(g, "thresholds", 4, e);
        checkArray(g, "elements", 255, e);
        const uint8_t type = static_cast<uint8_t>(num(g, "type"));
        const Json& list = member(g, "elements");
        if (isSlotType(type))
            slots += list.is_array() ? list.size() : 0;
        elements += list.is_array() ? list.size() : 0;
        for (size_t k = 0; list.is_array() && k < list.size(); ++k) {
            const Json& el = list[k];
            const std::string ew = e + ".elements[" + std::to_string(k) + "]";
            if (!el.is_object())
                throw ScenarioError(ew + ": not an object");
            checkKnownKeys(el, {"status", "name", "device", "thresholds", "off", "dcOverCurrent",
                                "dcUnderVoltage", "dcOverVoltage", "dcFail", "acFail",
                                "overTemperature", "speedCode", "rpm", "celsius", "muted", "report",
                                "millivolts", "critUnder", "critOver", "warnUnder", "warnOver"},
                           ew);
            checkText(el, "status", 16, ew);
            const Json& st = member(el, "status");
            // Refused here because statusByName would quietly use its default for a misspelt name.
            if (!st.is_null() && std::find_if(std::begin(kStatusNames), std::end(kStatusNames),
                                              [&](const char* n) { return st == n; }) ==
                                     std::end(kStatusNames))
                throw ScenarioError(ew + ".status: not one of unsupported, ok, critical, "
                                         "nonCritical, unrecoverable, notInstalled, unknown, "
                                         "notAvailable, noAccess");
            checkText(el, "name", 64, ew);
            checkUnsigned(el, "device", 0xFFFE, ew);
            checkArray(el, "thresholds", 4, ew);
            checkUnsigned(el, "speedCode", 7, ew);
            // 20470 rpm is 2047 units of 10, the most the 11-bit speed field holds.
            checkUnsigned(el, "rpm", 20470, ew);
            // With the offset of 20, 235 degrees gives 255, the largest reading a byte can hold.
            checkUnsigned(el, "celsius", 235, ew);
            for (const char* b : {"off", "dcOverCurrent", "dcUnderVoltage", "dcOverVoltage", "dcFail",
                                  "acFail", "overTemperature", "muted", "report", "critUnder",
                                  "critOver", "warnUnder", "warnOver"})
                checkBool(el, b, ew);
            const Json& mv = member(el, "millivolts");
            // Divided by 10 these limits are -32768 and 32767, the range of a signed 16-bit
            // number.
            if (!mv.is_null() && (!mv.is_number_integer() || mv.get<long long>() < -327680 ||
                                  mv.get<long long>() > 327670))
                throw ScenarioError(ew + ".millivolts: not an integer -327680 to 327670");
            for (const Json* t : {&member(el, "thresholds")}) {
                for (size_t j = 0; t->is_array() && j < t->size(); ++j)
                    if (!(*t)[j].is_number_unsigned() || (*t)[j].get<uint64_t>() > 0xFF)
                        throw ScenarioError(ew + ".thresholds: four bytes");
                // checkArray was given 4 as its limit, so a shorter list has to be caught here.
                // thresholdsOf would treat it as no thresholds at all.
                if (t->is_array() && t->size() != 4)
                    throw ScenarioError(ew + ".thresholds: four bytes");
            }
        }
        const Json& gt = member(g, "thresholds");
        for (size_t j = 0; gt.is_array() && j < gt.size(); ++j)
            if (!gt[j].is_number_unsigned() || gt[j].get<uint64_t>() > 0xFF)
                throw ScenarioError(e + ".thresholds: four bytes");
        // The overall thresholds follow the same rule as an element's: absent, or exactly four
        // bytes.
        if (gt.is_array() && gt.size() != 4)
            throw ScenarioError(e + ".thresholds: four bytes");
    }
    // Slot numbers and element indexes are single bytes.
    if (num(s, "startSlot", 0) + slots > 256)
        throw ScenarioError(w + ": slot numbers past 255");
    if (elements > 255)
        throw ScenarioError(w + ": more than 255 elements");
}

}  // namespace hvksim
