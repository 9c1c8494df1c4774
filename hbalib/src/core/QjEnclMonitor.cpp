// The comparison of two extended enclosure status records.
#include "hbalib/src/core/QjEnclMonitor.h"

#include <cstring>

#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"

namespace qjcore {

namespace {

// Event codes of the firmware's catalogue.
enum : U32 {
    kFanFailed = 168,
    kFanInserted = 169,
    kFanRemoved = 170,
    kPowerFailed = 171,
    kPowerInserted = 172,
    kPowerRemoved = 173,
    kTempBelowWarning = 177,
    kTempBelowError = 178,
    kTempAboveWarning = 179,
    kTempAboveError = 180,
    kPowerOff = 204,
    kPowerOn = 205,
    kPowerCableRemoved = 206,
    kPowerCableInserted = 207,
    kFanNormal = 208,
    kTempNormal = 233,
    kFanSpeedChanged = 243,
};

// ---- reading an extended status record ------------------------------------

// A record as far as its bytes were filled: a size beyond the buffer means
// only the header arrived.
struct StatusView {
    const U8* rec;
    U32 valid;

    explicit StatusView(const U8* r) : rec(r) {
        U32 size = 0;
        std::memcpy(&size, r, sizeof size);
        valid = size >= QJ_ENCL_STATUS_EX_HDR_SIZE && size <= QJ_ENCL_STATUS_EX_BUFFER
                    ? size
                    : QJ_ENCL_STATUS_EX_HDR_SIZE;
    }
    U32 count(U8 type) const { return rec[5 + type]; }
    bool entriesFilled() const { return valid > QJ_ENCL_STATUS_EX_HDR_SIZE || totalCount() == 0; }
    U32 totalCount() const {
        U32 n = 0;
        for (U8 t = 1; t <= QJ_SES_MAX_ELEMENT_TYPE; ++t)
            n += count(t);
        return n;
    }
    // Byte 3 of element i of a type, placed by this record's own counts; 0
    // for an entry past the filled bytes.
    U8 byte3(U8 type, U32 i) const {
        U32 position = i;
        for (U8 t = 1; t < type; ++t)
            position += count(t);
        const U64 at = U64(QJ_ENCL_STATUS_EX_HDR_SIZE) + 8u * U64(position);
        if (at + 8 > valid)
            return 0;
        return rec[at + 3];
    }
};

bool set(U8 byte, U8 bit) {
    return (byte & bit) != 0;
}

}  // namespace

std::vector<QJ_ENCL_CHANGE> QJCompareEnclosureStatus(const U8* previous, const U8* current) {
    const StatusView prev(previous), cur(current);
    std::vector<QJ_ENCL_CHANGE> out;
    auto raise = [&out](U32 code, S8 cls, U32 index) { out.push_back({code, cls, index}); };
    // A group whose element count changed reports the elements that came or
    // went and nothing else; true when it did.
    auto countChanged = [&](auto type, U32 inserted, U32 removed) {
        const U32 was = prev.count(type), now = cur.count(type);
        for (U32 i = was; i < now; ++i)
            raise(inserted, KX_EVT_CLASS_INFO, i);
        for (U32 i = now; i < was; ++i)
            raise(removed, KX_EVT_CLASS_WARNING, i);
        return now != was;
    };

    // Power supplies: byte 3 FAIL (6), OFF (4), AC FAIL (1).
    if (!countChanged(QJ_SES_POWER_SUPPLY, kPowerInserted, kPowerRemoved)) {
        for (U32 i = 0; i < cur.count(QJ_SES_POWER_SUPPLY); ++i) {
            const U8 p = prev.byte3(QJ_SES_POWER_SUPPLY, i), c = cur.byte3(QJ_SES_POWER_SUPPLY, i);
            if (!set(p, 0x40) && set(c, 0x40))
                raise(kPowerFailed, KX_EVT_CLASS_CRITICAL, i);
            if (!set(p, 0x10) && set(c, 0x10))
                raise(kPowerOff, KX_EVT_CLASS_WARNING, i);
            if (set(p, 0x10) && !set(c, 0x10))
                raise(kPowerOn, KX_EVT_CLASS_INFO, i);
            if (!set(p, 0x02) && set(c, 0x02))
                raise(kPowerCableRemoved, KX_EVT_CLASS_WARNING, i);
            if (set(p, 0x02) && !set(c, 0x02))
                raise(kPowerCableInserted, KX_EVT_CLASS_INFO, i);
        }
    }
    // Fans: byte 3 FAIL (6), OFF (4), actual speed code (0-2).
    if (!countChanged(QJ_SES_COOLING, kFanInserted, kFanRemoved)) {
        for (U32 i = 0; i < cur.count(QJ_SES_COOLING); ++i) {
            const U8 p = prev.byte3(QJ_SES_COOLING, i), c = cur.byte3(QJ_SES_COOLING, i);
            if (!set(p, 0x40) && set(c, 0x40))
                raise(kFanFailed, KX_EVT_CLASS_CRITICAL, i);
            if (set(p, 0x10) && !set(c, 0x10))
                raise(kFanNormal, KX_EVT_CLASS_INFO, i);
            if ((p & 0x07) != (c & 0x07))
                raise(kFanSpeedChanged, KX_EVT_CLASS_INFO, i);
        }
    }
    // Temperature sensors: every poll while a limit bit stays set; the
    // previous entry at the same index, whatever the previous count.
    for (U32 i = 0; i < cur.count(QJ_SES_TEMP_SENSOR); ++i) {
        const U8 p = prev.byte3(QJ_SES_TEMP_SENSOR, i), c = cur.byte3(QJ_SES_TEMP_SENSOR, i);
        if (set(c, 0x01))
            raise(kTempBelowWarning, KX_EVT_CLASS_WARNING, i);
        if (set(c, 0x02))
            raise(kTempBelowError, KX_EVT_CLASS_CRITICAL, i);
        if (set(c, 0x04))
            raise(kTempAboveWarning, KX_EVT_CLASS_WARNING, i);
        if (set(c, 0x08))
            raise(kTempAboveError, KX_EVT_CLASS_CRITICAL, i);
        if ((p & 0x0F) != 0 && (c & 0x0F) == 0)
            raise(kTempNormal, KX_EVT_CLASS_INFO, i);
    }
    return out;
}

}  // namespace qjcore
