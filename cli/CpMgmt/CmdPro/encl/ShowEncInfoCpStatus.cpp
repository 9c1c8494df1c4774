// /cx/ex show status [extended]: the state of every SES element of an
// enclosure, one section per element kind, one row per element.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cli/CpMgmt/CmdPro/encl/EnclSes.h"
#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"

namespace {

// enclStatusReport refuses an enclosure whose connector index is 255 before it allocates a buffer
// or sends a request.
constexpr U8 kNoConnector = 255;
// Size of the first read. An enclosure whose record does not fit costs a second read with the
// length it asks for.
constexpr U32 kStatusBufferBytes = 2048;

// An element's status bytes and code, as its record entry holds them.
struct Element {
    U8 b[4];
    int code;
    // Bits count from 0 at the least significant end, and `byte` must be 0 to 3. With b[3] = 0x12,
    // bit(3, 1) and bit(3, 4) are true.
    bool bit(size_t byte, int n) const { return (b[byte] >> n) & 1; }
};

// `index` counts entries across the whole record, not within one element kind, and `headSize` must
// match the record type, since the plain and extended records have different headers. The result
// is a copy, so a row holds no pointer into the buffer.
Element elementAt(const void* record, size_t headSize, size_t index) {
    const ENCL_STATUS_ENTRY e = enclses::entryAt(record, headSize, index);
    Element el;
    std::memcpy(el.b, &e.statusBytes, 4);
    el.code = static_cast<int>(e.statusCode);
    return el;
}

// The power-supply condition, the last true one shown; `start` when none is.
const char* powerSupplyState(const Element& e, const char* start) {
    const char* state = start;
    if (e.bit(3, 0)) state = "DC Failed";
    if (e.bit(3, 1)) state = "AC Failed";
    if (e.bit(3, 4)) state = "Device is Off";
    if (e.bit(3, 3)) state = "Over Temperature Failed";
    if (e.bit(2, 1)) state = "DC Over Current";
    if (e.bit(2, 2)) state = "DC Under Voltage";
    if (e.bit(2, 3)) state = "DC Over Voltage";
    return state;
}

// Just the low three bits carry the speed: b[3] = 0xA4 masks to 4 and gives "Medium Speed". Other
// codes give null, and the callers then leave "Fan Speed" out of the row.
const char* fanSpeed(const Element& e) {
    switch (e.b[3] & 0x07) {
        case 1: return "Low Speed";
        case 4: return "Medium Speed";
        case 7: return "High Speed";
        default: return nullptr;
    }
}

// Null means that none of the three bits is set, and the caller then writes no "State" member.
const char* alarmState(const Element& e) {
    const char* state = nullptr;
    if (e.bit(3, 6)) state = "Alarm Muted";
    if (e.bit(3, 1)) state = "Critical Sound if Alarm Not Muted";
    if (e.bit(3, 2)) state = "Non Critical Sound if Alarm Not Muted";
    return state;
}

// Null when none of the four limit bits is set, so the sensor's row shows its status and voltage
// without a "State".
const char* voltageState(const Element& e) {
    const char* state = nullptr;
    if (e.bit(1, 1)) state = "Crit Over";
    if (e.bit(1, 0)) state = "Crit Under";
    if (e.bit(1, 3)) state = "Warn Over";
    if (e.bit(1, 2)) state = "Warn Under";
    return state;
}

// One section: `count` rows, element k of the run from `first`, each made by
// `row` on a fresh object holding only its index member.
template <typename Row>
void section(json::Object& out, const char* title, const char* indexName, size_t count,
             const void* record, size_t headSize, size_t first, Row row) {
    // An empty kind adds no title at all. enclStatusReport relies on this: an object that is still
    // empty after printing means the record held no elements to show.
    if (count == 0)
        return;
    json::Array rows;
    for (size_t k = 0; k < count; ++k) {
        json::Object r;
        r[indexName] = json::Number(static_cast<long>(k));
        // The row shows k, which restarts at 0 in each section, while the entry is read at first +
        // k. With first = 24, row 1 shows index 1 and reads entry 25.
        row(r, elementAt(record, headSize, first + k));
        rows.Insert(r);
    }
    out[title] = rows;
}

void statusOnly(json::Object& r, const Element& e) {
    ShowEncInfoCp::PrintEnclEleStatus(e.code, r);
}

}  // namespace

// The status code is the index into the table, so the order of the texts is part of the record's
// meaning and must not change. Codes 0 to 8 have a text; 9 or -1 gives "INVALID STATUS VALUE". The
// row callbacks call this without an object, so it has to stay static.
void ShowEncInfoCp::PrintEnclEleStatus(int status, json::Object& objEnclStatus) {
    static const char* const kTexts[] = {"Unsupported", "OK",           "Critical",
                                         "Non Critical", "Unrecoverable", "Missing",
                                         "Unknown",     "Not Available", "No access allowed"};
    const bool known = status >= 0 && status < static_cast<int>(sizeof(kTexts) / sizeof(*kTexts));
    objEnclStatus["Status"] = json::String(known ? kTexts[status] : "INVALID STATUS VALUE");
}

int ShowEncInfoCp::PrintEnclStatus(ENCL_STATUS_T* s, json::Object& objEnclStatus) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::PrintEnclStatus");
    const size_t head = ENCL_STATUS_HDR_SIZE;
    // The record is one run of entries, grouped by kind in the order of the sections below.
    // `first` must grow by each kind's count even when that section is empty. With 24 slots and 2
    // power supplies, the fans begin at entry 26.
    size_t first = 0;
    section(objEnclStatus, "Slot Info", "Slot", s->slotCount, s, head, first, statusOnly);
    first += s->slotCount;
    section(objEnclStatus, "Power Supply Info", "Power Supply", s->psCount, s, head, first,
            [](json::Object& r, const Element& e) {
                // "OK" is the starting text, so in this report a power supply has a "State" even
                // when no fault bit is set.
                r["State"] = json::String(powerSupplyState(e, "OK"));
                PrintEnclEleStatus(e.code, r);
            });
    first += s->psCount;
    section(objEnclStatus, "Fan Info", "Fan", s->fanCount, s, head, first,
            [](json::Object& r, const Element& e) {
                if (const char* speed = fanSpeed(e))
                    r["Fan Speed"] = json::String(speed);
                PrintEnclEleStatus(e.code, r);
            });
    first += s->fanCount;
    section(objEnclStatus, "Temperature Sensor Info", "Temperature Sensor", s->tsCount, s, head,
            first, [](json::Object& r, const Element& e) {
                // The sensor byte is offset by 20 so that it can express degrees below zero: 45
                // means 25 and 5 means -15. The cast to a signed type comes before the
                // subtraction.
                r["Temperature"] = json::Number(static_cast<long>(e.b[2]) - 20);
                PrintEnclEleStatus(e.code, r);
            });
    first += s->tsCount;
    section(objEnclStatus, "Alarm Info", "Alarm", s->alarmCount, s, head, first,
            [](json::Object& r, const Element& e) {
                PrintEnclEleStatus(e.code, r);
                if (const char* state = alarmState(e))
                    r["State"] = json::String(state);
            });
    first += s->alarmCount;
    section(objEnclStatus, "SIM Info", "SIM Module", s->simCount, s, head, first,
            [](json::Object& r, const Element& e) {
                PrintEnclEleStatus(e.code, r);
                // The member appears just for a set bit; a module without it gets no "Report Set"
                // entry rather than a "No".
                if (e.bit(2, 0))
                    r["Report Set"] = json::String("Yes");
            });
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::PrintEnclStatus");
    return 0;
}

int ShowEncInfoCp::PrintEnclStatusEx(ENCL_STATUS_EX_T* s, json::Object& objEnclStatus) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::PrintEnclStatusEx");
    const size_t head = ENCL_STATUS_EX_HDR_SIZE;
    // Extended entries are ordered by element type number, starting at 1, so a type's first entry
    // is the sum of the counts of all lower types. If types 1 and 2 have 24 and 2 elements, type 3
    // starts at 26. Types without a section below still count towards the sum.
    auto firstOf = [s](U8 type) {
        size_t first = 0;
        for (U8 t = 1; t < type; ++t)
            first += enclses::exCount(*s, t);
        return first;
    };
    // Start and count both come from the type number, so the calls below can be reordered freely,
    // unlike the running index in PrintEnclStatus.
    auto group = [&](const char* title, const char* indexName, U8 type, auto row) {
        section(objEnclStatus, title, indexName, enclses::exCount(*s, type), s, head,
                firstOf(type), row);
    };
    group("Voltage Sensor Info", "Voltage Sensor", SES_ELMT_VOLTAGE_SENSOR,
          [](json::Object& r, const Element& e) {
              if (const char* state = voltageState(e))
                  r["State"] = json::String(state);
              PrintEnclEleStatus(e.code, r);
              // The two bytes form a big-endian signed value in steps of 10 mV. 0x01 0xF4 is 500,
              // shown as 5000; 0xFF 0x9C is -100, shown as -1000. Without the int16_t cast,
              // negative rails would appear as large positive voltages.
              const int voltage = static_cast<int16_t>(U16(e.b[2]) << 8 | e.b[3]) * 10;
              r["Voltage(in mV)"] = json::String(std::to_string(voltage));
          });
    group("Power Supply Info", "Power Supply", SES_ELMT_POWER_SUPPLY,
          [](json::Object& r, const Element& e) {
              // With a null start, a supply without a condition gets no "State", unlike in the
              // plain report.
              if (const char* state = powerSupplyState(e, nullptr))
                  r["State"] = json::String(state);
              PrintEnclEleStatus(e.code, r);
          });
    group("Fan Info", "Fan", SES_ELMT_COOLING, [](json::Object& r, const Element& e) {
        if (const char* speed = fanSpeed(e))
            r["Fan Speed"] = json::String(speed);
        PrintEnclEleStatus(e.code, r);
    });
    group("Temperature Sensor Info", "Temperature Sensor", SES_ELMT_TEMPERATURE_SENSOR,
          [](json::Object& r, const Element& e) {
              r["Temperature"] = json::Number(static_cast<long>(e.b[2]) - 20);
              PrintEnclEleStatus(e.code, r);
          });
    group("Chassis Info", "Chassis", SES_ELMT_ENCLOSURE, statusOnly);
    group("Door Lock Info", "Door Lock", SES_ELMT_DOOR_LOCK, statusOnly);
    group("Alarm Info", "Alarm ", SES_ELMT_AUDIBLE_ALARM, statusOnly);
    group("SES Ctrl Elec Info", "SES Ctrl Elec", SES_ELMT_SES_CONTROLLER_ELECTRONICS, statusOnly);
    group("SCC Ctrl Elec Info", "SCC Ctrl Elec", SES_ELMT_SCC_CONTROLLER_ELECTRONICS, statusOnly);
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::PrintEnclStatusEx");
    return 0;
}

// Adds either one section object to objObj, returning 0, or one error row to arrStat, returning
// -2. A failed allocation goes through handleOuput instead.
int ShowEncInfoCp::enclStatusReport(CLI_ENCL_INFO* encl, bool extended,
                                    CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::enclStatusReport device=%u extended=%d",
              encl->deviceId, extended ? 1 : 0);
    const U16 deviceId = encl->deviceId;
    char name[48];
    std::snprintf(name, sizeof(name), "Enclosure /c%d/e%d ", getctrlId(), deviceId);
    auto statusRow = [&](int status, const std::string& text) {
        json::Object row;
        dtlErrStatus(getctrlId(), deviceId, status, text, row);
        arrStat.Insert(row);
        return -2;
    };
    if (encl->enclConnectorIndex == kNoConnector)
        return statusRow(-1, "Invalid command for requested device type");

    U32 length = kStatusBufferBytes;
    std::unique_ptr<U8[]> buffer;
    // Starting from the "too short" status makes the loop run its first read.
    int status = kEnclStatusRecordShort;
    // A record too small for the enclosure's elements is read again with
    // the length the enclosure's configuration needs; once is enough unless
    // the configuration changes in between.
    for (int attempt = 0; attempt < 2 && status == kEnclStatusRecordShort; ++attempt) {
        // The parentheses zero the buffer, so bytes that a read does not fill are 0.
        buffer.reset(new (std::nothrow) U8[length]());
        if (!buffer)
            return handleOuput(-1, "Memory allocation Failed.");
        if (extended)
            status = GetEnclStatusExFunc(getctrlId(), deviceId, length,
                                         reinterpret_cast<ENCL_STATUS_EX_T*>(buffer.get()),
                                         cpControllerPtr);
        else
            status = GetEnclStatusFunc(getctrlId(), deviceId, length,
                                       reinterpret_cast<ENCL_STATUS_T*>(buffer.get()),
                                       cpControllerPtr);
        if (status == kEnclStatusRecordShort) {
            U32 needed = 0;
            // On a short read the buffer's first four bytes hold the length needed. They are
            // copied out here because the next pass replaces the buffer.
            std::memcpy(&needed, buffer.get(), sizeof(needed));
            DEBUG_LOG(4, "ShowEncInfoCp::enclStatusReport %u needs a record of %u bytes",
                      deviceId, needed);
            length = needed;
        }
    }
    // This also catches a second read that was still too short, so a truncated record is not
    // printed.
    if (status != 0) {
        // The most specific text wins: first the SES failure text, then the firmware's description
        // of the status, then a fixed sentence.
        std::string text = sesFailText_;
        if (text.empty())
            text = getfwerrordescription(status);
        if (text.empty())
            text = "Failed to get Enclosure status Information";
        DEBUG_LOG(3, "Exiting ShowEncInfoCp::enclStatusReport status=%d", status);
        return statusRow(status, text);
    }
    json::Object object;
    if (extended)
        PrintEnclStatusEx(reinterpret_cast<ENCL_STATUS_EX_T*>(buffer.get()), object);
    else
        PrintEnclStatus(reinterpret_cast<ENCL_STATUS_T*>(buffer.get()), object);
    if (object.Empty())
        return statusRow(-1, "Could not retrieve Extended enclosure status.");
    objObj[name] = object;
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::enclStatusReport");
    return 0;
}
