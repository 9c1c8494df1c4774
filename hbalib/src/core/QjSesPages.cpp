// The SES page walks both access libraries share: every element is read
// only from the bytes a page holds.
#include "hbalib/src/core/QjSesPages.h"
#include "hbalib/src/core/QjBytes.h"

#include <algorithm>
#include <cstring>

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

// One status element of a page, zero when it lies past the valid bytes.
QJ_ENCL_ELEMENT_T elementAt(const U8* page, U32 pageBytes, U32 offset) {
    QJ_ENCL_ELEMENT_T e{};
    // Widened to 64 bits because a 32-bit sum could wrap: offset 0xFFFFFFFE plus 4 would become 2
    // and pass the check.
    if (U64(offset) + 4 <= pageBytes) {
        std::memcpy(&e.element, page + offset, 4);
        // The status code is the low four bits; the upper bits stay visible in the element itself.
        // A first byte of 0x21 gives status 1.
        e.status = page[offset] & 0x0F;
    }
    return e;
}

}  // namespace

QJSesRequest::QJSesRequest(U16 targetId, U8 opcode, U8 byte1, U8 pageCode, U32 length,
                           const U8* out)
    : bytes(sizeof(QJ_SCSI_PASSTHRU_T) + length, 0) {
    // The vector already has its final size here. Resizing it later would invalidate pointers
    // obtained from head() and data().
    QJ_SCSI_PASSTHRU_T* h = head();
    h->targetId = targetId;
    h->cmd = QJ_CMD_OP_PD_SCSI;
    h->dir = out != nullptr ? QJ_DIR_WRITE : QJ_DIR_READ;
    h->timeout = 180;
    h->cdbLength = 6;
    h->cdb[0] = opcode;
    h->cdb[1] = byte1;
    h->cdb[2] = pageCode;
    // The CDB carries the length in two big-endian bytes, 0x0800 as 08 then 00, so a length must
    // fit 16 bits to agree with dataSize below.
    h->cdb[3] = static_cast<U8>(length >> 8);
    h->cdb[4] = static_cast<U8>(length);
    h->dataSize = length;
    if (out != nullptr)
        std::memcpy(data(), out, length);
}

U32 QJSesRequest::CopyIn(U8* buffer, U32 length) {
    // dataSize is read back from the record, where the constructor put the requested length and
    // the pass-through may have put the moved count. The caller's length is the other bound, so it
    // must exceed neither the buffer nor the data area.
    const U32 n = std::min(head()->dataSize, length);
    std::memcpy(buffer, data(), n);
    return n;
}

QJ_SES_TYPE_HEADERS QJSesTypeHeaders(const QJ_ENCL_CONFIG_T* config) {
    QJ_SES_TYPE_HEADERS t;
    const U8* base = reinterpret_cast<const U8*>(config);
    // Vendor-specific bytes push the type headers back, so their start depends on the enclosure's
    // answer and has to be checked against the record size.
    const U64 start = U64(QJ_ENCL_CONFIG_TYPE_HDR_BASE) + config->vendorSpecificLen;
    // The result is then a null pointer with a count of 0; loops over the headers run on the count
    // and do not touch the pointer.
    if (start >= QJ_ENCL_CONFIG_SIZE)
        return t;
    // Counts whole 4-byte headers that still fit: 10 bytes left make room for 2, even if the
    // header length claims more.
    const U64 room = (QJ_ENCL_CONFIG_SIZE - start) / 4;
    t.first = base + start;
    t.count = static_cast<U32>(std::min<U64>(config->typeDsrptHdrLen / 4, room));
    return t;
}

QJ_SES_ELEMENT_COUNTS QJSesElementCounts(const QJ_ENCL_CONFIG_T* config) {
    const QJ_SES_TYPE_HEADERS t = QJSesTypeHeaders(config);
    QJ_SES_ELEMENT_COUNTS c;
    for (U32 k = 0; k < t.count; ++k) {
        // In a 4-byte header, byte 0 is the element type and byte 1 the number of possible
        // elements.
        const U8 n = t.first[4 * k + 1];
        switch (t.first[4 * k]) {
            case QJ_SES_DEVICE_SLOT:
            // Both slot types share one counter, and a later header replaces the value instead of
            // adding to it: headers with 8 and then 12 slots give 12.
            case QJ_SES_ARRAY_DEVICE_SLOT: c.slots = n; break;
            case QJ_SES_POWER_SUPPLY: c.ps = n; break;
            case QJ_SES_COOLING: c.fans = n; break;
            case QJ_SES_TEMP_SENSOR: c.temps = n; break;
            case QJ_SES_AUDIBLE_ALARM: c.alarms = n; break;
            case QJ_SES_ESCE: c.sims = n; break;
            default: break;
        }
    }
    return c;
}

// Number of possible elements of the last header of `type`; 0 without one.
U32 QJSesLastCount(const QJ_SES_TYPE_HEADERS& t, U8 type, bool* found) {
    U32 n = 0;
    if (found != nullptr)
        *found = false;
    // Runs to the end without a break, since the last matching header decides.
    for (U32 k = 0; k < t.count; ++k)
        if (t.first[4 * k] == type) {
            n = t.first[4 * k + 1];
            // The flag tells a header with 0 elements from a missing header, as both return 0.
            if (found != nullptr)
                *found = true;
        }
    return n;
}

U32 QJSesValidBytes(const U8* page, U32 received) {
    // The length field occupies bytes 2-3, so a shorter answer has none to read.
    if (received < 4)
        return received;
    // The length field leaves out the first 4 bytes. A field of 0x0010 means 20 bytes: 64 received
    // count as 20, 12 received count as 12.
    return std::min<U32>(received, U32(GetBigEndian<U16>(page, 2)) + 4);
}

// Turns an element type and index into a byte offset on a status or threshold page. Such a page
// has 8 header bytes, then for each type header one overall element followed by its individual
// elements, 4 bytes apiece. If the first type has 4 elements, index 1 of the second type lies at 8
// + 4 * (1 + 4) + 4 + 4 = 36. The index is not compared with the type's count, and the result may
// lie past the received page, so callers check both.
U32 QJSesElemOffset(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, U8 elementType, U32 index) {
    const char* fn = "SESEnclGetElemOffset";
    if (config->configPageHdr[0] != 1) {
        CQJDebug_Log(d, QJ_DBG_ERROR, "%s: Unknown page code 0x%x", fn, config->configPageHdr[0]);
        return 0;
    }
    const QJ_SES_TYPE_HEADERS t = QJSesTypeHeaders(config);
    U32 passed = 0, elements = 0;
    for (; passed < t.count; ++passed) {
        // The extra 4 skips the type's own overall element; the control page builders subtract it
        // again to reach that element.
        if (t.first[4 * passed] == elementType)
            return 8 + 4 * (passed + elements) + 4 + 4 * index;
        elements += t.first[4 * passed + 1];
    }
    // A type without a header yields the offset behind the last element, 8 for an empty list, and
    // not 0. Zero stands for a wrong page code, so a caller that needs the type to exist asks
    // QJSesLastCount first.
    return 8 + 4 * (passed + elements);
}

// The two buffers must not overlap: reversing 01 02 in place would give 02 02.
void QJSwapBytes(const void* src, void* dst, U32 length) {
    const U8* s = static_cast<const U8*>(src);
    U8* d = static_cast<U8*>(dst);
    for (U32 i = 0; i < length; ++i)
        d[i] = s[length - 1 - i];
}

void QJFillEnclStatus(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_T* status,
                      const U8* page2, U32 pageBytes) {
    const char* fn = "FillEnclStatus";
    struct Class {
        U8 type;
        U32 count;
        const char* name;
    };
    // The counts in the status record must be set before the call, and the order of these rows
    // fixes the order of the entries: with 12 slots and 2 power supplies, the first fan is entry
    // 14. The record needs room for the sum of the counts.
    const Class classes[] = {
        {QJ_SES_ARRAY_DEVICE_SLOT, status->slotCount, "slot"},
        {QJ_SES_POWER_SUPPLY, status->psCount, "ps"},
        {QJ_SES_COOLING, status->fanCount, "fan"},
        {QJ_SES_TEMP_SENSOR, status->tempSensorCount, "temp"},
        {QJ_SES_AUDIBLE_ALARM, status->alarmCount, "alarm"},
        {QJ_SES_ESCE, status->SIMCount, "SIM"},
    };
    U32 n = 0;
    for (const Class& c : classes)
        for (U32 i = 0; i < c.count; ++i) {
            const U32 offset = QJSesElemOffset(d, config, c.type, i);
            if (offset == 0)
                CQJDebug_Log(d, QJ_DBG_ERROR, "%s: SESEnclGetElemOffset returned 0 for %s 0x%x!!!",
                             fn, c.name, i);
            // The index advances even for an element past the received bytes, which leaves a zero
            // entry and keeps later classes in their places.
            status->entry[n++] = elementAt(page2, pageBytes, offset);
        }
}

void QJFillEnclStatusEx(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_EX_T* statusEx,
                        const U8* page2, U32 pageBytes) {
    const char* fn = "FillEnclStatusEx";
    // The order here does not affect placement, since each type's base is computed from the
    // counts. Types 14 to 17 are not filled, but their counts still move the base of type 18.
    static const U8 kFilled[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 1};
    for (U8 type : kFilled) {
        U32 base = 0;
        // Adds up the counts of the lower types; with 12 elements of type 1 and 2 of type 2, type
        // 3 starts at entry 14.
        for (U32 t = 1; t < type; ++t)
            base += statusEx->count[t - 1];
        for (U32 i = 0; i < statusEx->count[type - 1]; ++i) {
            const U32 offset = QJSesElemOffset(d, config, type, i);
            if (offset == 0) {
                CQJDebug_Log(d, QJ_DBG_ERROR,
                             "%s: SESEnclGetElemOffset returned 0 for element type 0x%x 0x%x!!!",
                             fn, type, i);
                // A zero offset comes from the page code and would repeat for the type's other
                // indexes, so one log line per type is enough.
                break;
            }
            QJ_ENCL_ELEMENT_T e = elementAt(page2, pageBytes, offset);
            if (type == QJ_SES_VOLTAGE_SENSOR) {
                // The voltage (bytes 2-3) is big-endian on the page.
                U8 bytes[4];
                // Goes through a byte array so that the first two bytes stay as received. Page
                // bytes 04 D2 are stored as the native number 1234.
                std::memcpy(bytes, &e.element, 4);
                const U16 volts = static_cast<U16>(GetBigEndian<U16>(bytes, 2));
                std::memcpy(bytes + 2, &volts, 2);
                std::memcpy(&e.element, bytes, 4);
            }
            statusEx->entry[base + i] = e;
        }
    }
}

U32 QJBuildThresholdOut(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, const U8* page5, U32 valid,
                        U8 highWarning, U8 lowWarning, std::vector<U8>* out) {
    const char* fn = "SetEnclElement";
    bool present = false;
    QJSesLastCount(QJSesTypeHeaders(config), QJ_SES_TEMP_SENSOR, &present);
    // A type the configuration does not hold has no overall element to set.
    const U32 offset = present ? QJSesElemOffset(d, config, QJ_SES_TEMP_SENSOR, 0) : 0;
    // The offset is that of sensor 0, whose critical limits are read below, and the 8 header bytes
    // are copied later. `valid` must be capped by the page's own length, as QJSesValidBytes does,
    // because the output is sized from that length.
    if (offset == 0 || U64(offset) + 4 > valid || valid < 8) {
        CQJDebug_Log(d, QJ_DBG_ERROR,
                     "%s: SESEnclGetElemOffset returned 0!!! Encl Dev Id 0x%x, element index 0x%x",
                     fn, 0u, 0u);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const U8 highCritical = page5[offset], lowCritical = page5[offset + 3];
    // Both comparisons are strict. With critical limits of 60 and 5, warnings of 50 and 10 pass,
    // while a high warning of 60 or a low warning of 5 is refused.
    if (!(highWarning < highCritical && lowCritical < lowWarning)) {
        CQJDebug_Log(
            d, QJ_DBG_ERROR,
            "%s: Temperature values not within permissible limits!!! Encl Dev Id 0x%x, element "
            "index 0x%x "
            "High Critical Temp 0x%x, Low Critical 0x%x, High Warning 0x%x, Low Warning 0x%x",
            fn, 0u, 0u, highCritical, lowCritical, highWarning, lowWarning);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // The page goes out at the length the enclosure gave it, nothing else
    // in it but the header and the changed overall element.
    out->assign(U32(GetBigEndian<U16>(page5, 2)) + 4, 0);
    // Brings over the page length and generation code; the page code and the byte after it are
    // then overwritten.
    std::memcpy(out->data(), page5, 8);
    (*out)[0] = 5;
    (*out)[1] = 0;
    // Steps back from sensor 0 to the overall element before it, from offset 12 to 8 when the
    // sensors are the first type. The critical limits go back as they were read.
    U8* overall = out->data() + offset - 4;
    overall[0] = highCritical;
    overall[1] = highWarning;
    overall[2] = lowWarning;
    overall[3] = lowCritical;
    return 0;
}

U32 QJBuildPowerOffControl(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, const U8* page2, U32 valid,
                           std::vector<U8>* out) {
    const char* fn = "ShutdownEnclWithId";
    bool present = false;
    QJSesLastCount(QJSesTypeHeaders(config), QJ_SES_POWER_SUPPLY, &present);
    const U32 offset = present ? QJSesElemOffset(d, config, QJ_SES_POWER_SUPPLY, 0) : 0;
    // Although just the overall element is written, the bounds are checked for element 0 behind
    // it; the 8-byte minimum covers the header bytes copied below.
    if (offset == 0 || U64(offset) + 4 > valid || valid < 8) {
        CQJDebug_Log(d, QJ_DBG_ERROR, "%s: SESEnclGetElemOffset returned 0 or past the page: 0x%x",
                     fn, offset);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // A length field of 0x0024 gives 40 bytes. The zero fill leaves SELECT clear in the other
    // elements, so the enclosure takes no request from them.
    out->assign(U32(GetBigEndian<U16>(page2, 2)) + 4, 0);
    (*out)[0] = 2;
    // Page length and the generation code the enclosure expects.
    std::memcpy(out->data() + 2, page2 + 2, 6);
    U8* overall = out->data() + offset - 4;
    overall[0] = 0x80;  // SELECT; RQST ON clear
    return 0;
}

// Adds one element to running counters, so the caller zeroes the record before the first element.
// It expects the bare status code, as elementAt masks it; a code outside these cases is counted
// nowhere, and the counters may then add up to less than the number of elements.
void QJFillEnclElemHealth(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health) {
    switch (statusCode) {
        case QJ_SES_STATUS_OK:
            ++health->ok;
            break;
        case QJ_SES_STATUS_CRITICAL:
            ++health->critical;
            break;
        case QJ_SES_STATUS_NONCRITICAL:
            ++health->nonCritical;
            break;
        case QJ_SES_STATUS_UNRECOVERABLE:
            ++health->unrecoverable;
            break;
        case QJ_SES_STATUS_NOT_INSTALLED:
            ++health->notInstalled;
            break;
        case QJ_SES_STATUS_UNKNOWN:
            ++health->unknown;
            break;
        case QJ_SES_STATUS_NOT_AVAILABLE:
            ++health->notAvailable;
            break;
        default:
            break;
    }
}

U8 QJConnectorReceptacle(CQJDebug* d, const U8* man7, U32 length, const U8* name, const char* fn) {
    constexpr U32 kCount = 32, kFirst = 36, kEntry = 28, kConnector = 4, kReceptacle = 21;
    constexpr U8 kMaxReceptacle = 8;
    // The length check makes the entry count at byte 32 readable.
    if (name[0] == ' ' || man7 == nullptr || length <= kCount)
        return QJ_ENCL_CONNECTOR_UNKNOWN;
    // Stops at the stated count or at the last whole entry that arrived: 100 bytes hold two
    // entries, ending at 64 and 92, even if the count says 4.
    for (U32 i = 0; i < man7[kCount] && kFirst + kEntry * (i + 1) <= length; ++i) {
        const U8* entry = man7 + kFirst + kEntry * i;
        const U8* connector = entry + kConnector;
        // An unnamed entry must be skipped, since its leading zero would pass below as the end of
        // a name and match every device.
        if (connector[0] == 0)
            continue;
        bool match = true;
        for (U32 j = 0; j < 4; ++j) {
            if (connector[j] == name[j])
                continue;
            // The first difference decides. "C0" padded with spaces matches an entry "C0", and an
            // entry "C" matches a device "C1" because it ends there, but "C1" does not match "C0".
            // An earlier short entry can therefore win over a later exact one.
            match = name[j] == ' ' || connector[j] == 0;
            break;
        }
        if (!match)
            continue;
        // The first matching entry settles the result: ID 3 returns 2, while ID 0 or 9 is logged
        // and returned as unknown without trying later entries.
        const U8 id = entry[kReceptacle];
        if (id >= 1 && id <= kMaxReceptacle)
            return static_cast<U8>(id - 1);
        CQJDebug_Log(d, QJ_DBG_ERROR, "%s: RceptacalID Invalid! 0x%x", fn, id);
        return QJ_ENCL_CONNECTOR_UNKNOWN;
    }
    return QJ_ENCL_CONNECTOR_UNKNOWN;
}

}  // namespace qjcore
