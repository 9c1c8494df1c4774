// SES pages of an enclosure: reading and sending diagnostic pages, the
// primary subenclosure's configuration, element offsets, the status records
// and the two controls the library drives (temperature warning limits and
// power-off). Every walk over a page is bounded by the page's own length and
// by the bytes that arrived: an element past them is absent.
#include "hbalib/src/common/source/ItEnclosure.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEnclPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

constexpr U16 kSesTimeout = 180;
constexpr U8 kReceiveDiagnostic = 0x1C, kSendDiagnostic = 0x1D;
constexpr U8 kPageCodeValid = 0x01, kPageFormat = 0x10;
constexpr U8 kCheckConditionStatus = 0x02;

// A pass-through record with room for `length` data bytes, zero-filled.
struct SesRecord {
    std::vector<U8> bytes;
    explicit SesRecord(U32 length) : bytes(sizeof(QJ_SCSI_PASSTHRU_T) + length, 0) {}
    QJ_SCSI_PASSTHRU_T* head() { return reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(bytes.data()); }
    U8* data() { return bytes.data() + sizeof(QJ_SCSI_PASSTHRU_T); }
};

// A configuration change the enclosure reports with UNIT ATTENTION 3F/00,
// or an expected generation code it refused (ILLEGAL REQUEST 35/04).
bool asksConfigReread(QJ_SCSI_PASSTHRU_T* h) {
    if (h->scsiStatus != kCheckConditionStatus)
        return false;
    U8 key = 0, asc = 0, ascq = 0;
    if (!DecodeScsiSense(h->pRequestSenseData, &key, &asc, &ascq))
        return false;
    return (key == 0x06 && asc == 0x3F && ascq == 0x00) || (key == 0x05 && asc == 0x35 && ascq == 0x04);
}

void fillCdb(QJ_SCSI_PASSTHRU_T* h, U8 op, U8 byte1, U8 page, U32 length) {
    h->cdbLength = 6;
    h->cdb[0] = op;
    h->cdb[1] = byte1;
    h->cdb[2] = page;
    h->cdb[3] = static_cast<U8>(length >> 8);
    h->cdb[4] = static_cast<U8>(length);
    h->cdb[5] = 0;
}

// Reads page 1 once more after the enclosure told of a change.
bool rereadConfig(U32 ctrlId, U16 enclDeviceId) {
    std::vector<U8> page(QJ_SES_PAGE_BUFFER, 0);
    return GetEnclosurePages(ctrlId, enclDeviceId, 1, QJ_SES_PAGE_BUFFER, page.data()) == 0;
}

U32 be16(const U8* p) { return (U32(p[0]) << 8) | p[1]; }

// The primary's type descriptor headers as the configuration keeps them
// (never past the record).
struct TypeHeaders {
    const U8* first = nullptr;
    U32 count = 0;
};
TypeHeaders typeHeaders(const QJ_ENCL_CONFIG_T* config) {
    TypeHeaders t;
    const U8* base = reinterpret_cast<const U8*>(config);
    const U64 start = U64(QJ_ENCL_CONFIG_TYPE_HDR_BASE) + config->vendorSpecificLen;
    if (start >= QJ_ENCL_CONFIG_SIZE)
        return t;
    const U64 room = (QJ_ENCL_CONFIG_SIZE - start) / 4;
    t.first = base + start;
    t.count = static_cast<U32>(std::min<U64>(config->typeDsrptHdrLen / 4, room));
    return t;
}

// Number of possible elements of the last header of `type`; 0 without one.
U32 lastCount(const TypeHeaders& t, U8 type, bool* found = nullptr) {
    U32 n = 0;
    if (found != nullptr)
        *found = false;
    for (U32 k = 0; k < t.count; ++k)
        if (t.first[4 * k] == type) {
            n = t.first[4 * k + 1];
            if (found != nullptr)
                *found = true;
        }
    return n;
}

// One status element of a page, zero when it lies past the valid bytes.
QJ_ENCL_ELEMENT_T elementAt(const U8* page, U32 pageBytes, U32 offset) {
    QJ_ENCL_ELEMENT_T e{};
    if (U64(offset) + 4 <= pageBytes) {
        std::memcpy(&e.element, page + offset, 4);
        e.status = page[offset] & 0x0F;
    }
    return e;
}

}  // namespace

U32 SesValidBytes(const U8* page, U32 received) {
    if (received < 4)
        return received;
    return std::min<U32>(received, be16(page + 2) + 4);
}

U32 ReadSesPage(U32 ctrlId, U16 enclDeviceId, U8 pageCode, std::vector<U8>* page, U32* valid) {
    *valid = 0;
    page->assign(QJ_SES_PAGE_BUFFER, 0);
    U32 received = 0;
    U32 rval = GetEnclosurePages(ctrlId, enclDeviceId, pageCode, QJ_SES_PAGE_BUFFER, page->data(), &received);
    if (rval != 0)
        return rval;
    if (received >= 4) {
        // A page longer than the buffer is read again at its own length.
        const U32 full = std::min<U32>(be16(page->data() + 2) + 4, 0xFFFF);
        if (full > QJ_SES_PAGE_BUFFER) {
            page->assign(full, 0);
            rval = GetEnclosurePages(ctrlId, enclDeviceId, pageCode, full, page->data(), &received);
            if (rval != 0)
                return rval;
        }
    }
    *valid = SesValidBytes(page->data(), received);
    return 0;
}

U32 GetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U8 pageCode, U32 length, U8* buffer, U32* received) {
    const char* fn = "GetEnclosurePages";
    if (received != nullptr)
        *received = 0;
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: Controller not found", fn);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, enclDeviceId, &e)) {
        DebugLog(8, "%s: Device not found", fn);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    if (e.deviceId != e.enclDeviceId) {
        DebugLog(8, "%s: Error: Device is not the enclosure device: deviceId:enclDeviceId 0x%x:0x%x", fn,
                 e.deviceId, e.enclDeviceId);
        return QJ_STATUS_INVALID_CMD;
    }
    length = std::min<U32>(length, 0xFFFF);
    auto send = [&](SesRecord& r) {
        QJ_SCSI_PASSTHRU_T* h = r.head();
        h->targetId = e.targetId;
        h->cmd = QJ_CMD_OP_PD_SCSI;
        h->dir = QJ_DIR_READ;
        h->timeout = kSesTimeout;
        fillCdb(h, kReceiveDiagnostic, kPageCodeValid, pageCode, length);
        h->dataSize = length;
        return FireScsiCmd(ctrlId, h);
    };
    SesRecord r(length);
    U32 rval = send(r);
    if (rval != 0 && pageCode != 1 && asksConfigReread(r.head()) &&
        IsEnclHavingMultipleScdnrySubEncl(ctrlId, enclDeviceId) == 1) {
        DebugLog(2, "%s: page code 0x%x refused after a configuration change, reading page 1 again", fn, pageCode);
        SesRecord again(length);
        if (!rereadConfig(ctrlId, enclDeviceId) || send(again) != 0)
            return QJ_STATUS_INVALID_PARAMETER;
        r.bytes.swap(again.bytes);
        rval = 0;
    }
    if (rval != 0)
        return rval;
    const U32 n = std::min(r.head()->dataSize, length);
    std::memcpy(buffer, r.data(), n);
    if (received != nullptr)
        *received = n;
    return 0;
}

U32 SetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U32 length, const U8* buffer) {
    const char* fn = "SetEnclosurePages";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: ctrlId not found: %x", fn, ctrlId);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, enclDeviceId, &e)) {
        DebugLog(8, "%s: Device not found", fn);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    length = std::min<U32>(length, 0xFFFF);
    auto send = [&](SesRecord& r) {
        QJ_SCSI_PASSTHRU_T* h = r.head();
        h->targetId = e.targetId;
        h->cmd = QJ_CMD_OP_PD_SCSI;
        h->dir = QJ_DIR_WRITE;
        h->timeout = kSesTimeout;
        fillCdb(h, kSendDiagnostic, kPageFormat, 0, length);
        h->dataSize = length;
        std::memcpy(r.data(), buffer, length);
        return FireScsiCmd(ctrlId, h);
    };
    SesRecord r(length);
    const U32 rval = send(r);
    if (rval != 0 && asksConfigReread(r.head()) && IsEnclHavingMultipleScdnrySubEncl(ctrlId, enclDeviceId) == 1) {
        DebugLog(2, "%s: page refused after a configuration change, reading page 1 again", fn);
        SesRecord again(length);
        if (!rereadConfig(ctrlId, enclDeviceId) || send(again) != 0)
            return QJ_STATUS_INVALID_PARAMETER;
        return 0;
    }
    return rval;
}

U32 IsEnclHavingMultipleScdnrySubEncl(U32 ctrlId, U16 enclDeviceId) {
    std::vector<U8> page(QJ_SES_PAGE_BUFFER, 0);
    U32 received = 0;
    if (GetEnclosurePages(ctrlId, enclDeviceId, 1, QJ_SES_PAGE_BUFFER, page.data(), &received) != 0)
        return 0;
    if (received < 2 || page[0] != 1)
        return 0;
    return page[1] > 1 ? 1 : 0;
}

U32 ParseEnclConfig(const U8* page, U32 received, QJ_ENCL_CONFIG_T* config) {
    const char* fn = "FireEnclConfig";
    std::memset(config, 0, sizeof *config);
    const U32 valid = SesValidBytes(page, received);
    if (valid < 8) {
        DebugLog(8, "%s: Configuration page too short: 0x%x bytes", fn, valid);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    std::memcpy(config->configPageHdr, page, sizeof config->configPageHdr);
    config->size = 20 + be16(page + 2);
    U8* record = reinterpret_cast<U8*>(config);

    // Enclosure descriptors: the primary's, then one per secondary.
    const U32 descriptors = 1 + U32(page[1]);
    U32 at = 8, headers = 0, primaryHeaders = 0;
    for (U32 d = 0; d < descriptors; ++d) {
        if (at + 4 > valid || at + 4 + page[at + 3] > valid) {
            DebugLog(8, "%s: Enclosure descriptor %u lies past the page (0x%x bytes)", fn, d, valid);
            return QJ_STATUS_INVALID_PARAMETER;
        }
        const U32 length = page[at + 3];
        headers += page[at + 2];
        if (d == 0) {
            primaryHeaders = page[at + 2];
            config->vendorSpecificLen = length >= 36 ? length - 36 : 0;
            std::memcpy(config->data, page + at, 4 + length);  // at most 259 bytes
        }
        at += 4 + length;
    }
    const U32 typeList = at, textArea = at + 4 * headers;
    if (textArea > valid) {
        DebugLog(8, "%s: Type descriptor headers lie past the page (0x%x bytes)", fn, valid);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const U32 hdrAt = QJ_ENCL_CONFIG_TYPE_HDR_BASE + config->vendorSpecificLen;
    const U32 hdrLen = 4 * primaryHeaders;
    if (hdrAt + hdrLen > QJ_ENCL_CONFIG_SIZE) {
        DebugLog(8, "%s: Type descriptor headers exceed buffer", fn);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    U32 textLen = 0;
    for (U32 k = 0; k < primaryHeaders; ++k)
        textLen += page[typeList + 4 * k + 3];
    if (textArea + textLen > valid) {
        DebugLog(8, "%s: Type descriptor text lies past the page (0x%x bytes)", fn, valid);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    if (hdrAt + hdrLen + textLen > QJ_ENCL_CONFIG_SIZE) {
        DebugLog(8, "%s: Type descriptor text exceeds buffer", fn);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    std::memcpy(record + hdrAt, page + typeList, hdrLen);
    std::memcpy(record + hdrAt + hdrLen, page + textArea, textLen);
    config->typeDsrptHdrLen = hdrLen;
    config->typeDsrptTxtLen = textLen;
    return 0;
}

U32 FireEnclConfig(U32 ctrlId, U16 enclDeviceId, QJ_ENCL_CONFIG_T* config) {
    const char* fn = "FireEnclConfig";
    std::memset(config, 0, sizeof *config);
    std::vector<U8> page(QJ_SES_PAGE_BUFFER, 0);
    U32 received = 0;
    const U32 rval = GetEnclosurePages(ctrlId, enclDeviceId, 1, QJ_SES_PAGE_BUFFER, page.data(), &received);
    if (rval != 0) {
        DebugLog(8, "%s: Receive Diagnostic for page code 0x%x failed!!! Encl Dev Id 0x%x, rval 0x%x", fn, 1,
                 enclDeviceId, rval);
        return rval;
    }
    return ParseEnclConfig(page.data(), received, config);
}

U32 SESEnclGetElemOffset(const QJ_ENCL_CONFIG_T* config, U8 elementType, U32 index) {
    const char* fn = "SESEnclGetElemOffset";
    if (config->configPageHdr[0] != 1) {
        DebugLog(8, "%s: Unknown page code 0x%x", fn, config->configPageHdr[0]);
        return 0;
    }
    const TypeHeaders t = typeHeaders(config);
    U32 passed = 0, elements = 0;
    for (; passed < t.count; ++passed) {
        if (t.first[4 * passed] == elementType)
            return 8 + 4 * (passed + elements) + 4 + 4 * index;
        elements += t.first[4 * passed + 1];
    }
    return 8 + 4 * (passed + elements);
}

void SwapBytes(const void* src, void* dst, U32 length) {
    const U8* s = static_cast<const U8*>(src);
    U8* d = static_cast<U8*>(dst);
    for (U32 i = 0; i < length; ++i)
        d[i] = s[length - 1 - i];
}

void FillEnclStatus(const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_T* status, const U8* page2, U32 pageBytes) {
    const char* fn = "FillEnclStatus";
    struct Class {
        U8 type;
        U32 count;
        const char* name;
    };
    const Class classes[] = {
        {QJ_SES_ARRAY_DEVICE_SLOT, status->slotCount, "slot"}, {QJ_SES_POWER_SUPPLY, status->psCount, "ps"},
        {QJ_SES_COOLING, status->fanCount, "fan"},             {QJ_SES_TEMP_SENSOR, status->tempSensorCount, "temp"},
        {QJ_SES_AUDIBLE_ALARM, status->alarmCount, "alarm"},   {QJ_SES_ESCE, status->SIMCount, "SIM"},
    };
    U32 n = 0;
    for (const Class& c : classes)
        for (U32 i = 0; i < c.count; ++i) {
            const U32 offset = SESEnclGetElemOffset(config, c.type, i);
            if (offset == 0)
                DebugLog(8, "%s: SESEnclGetElemOffset returned 0 for %s 0x%x!!!", fn, c.name, i);
            status->entry[n++] = elementAt(page2, pageBytes, offset);
        }
}

void FillEnclStatusEx(const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_EX_T* statusEx, const U8* page2,
                      U32 pageBytes) {
    const char* fn = "FillEnclStatusEx";
    static const U8 kFilled[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 1};
    for (U8 type : kFilled) {
        U32 base = 0;
        for (U32 t = 1; t < type; ++t)
            base += statusEx->count[t - 1];
        for (U32 i = 0; i < statusEx->count[type - 1]; ++i) {
            const U32 offset = SESEnclGetElemOffset(config, type, i);
            if (offset == 0) {
                DebugLog(8, "%s: SESEnclGetElemOffset returned 0 for element type 0x%x 0x%x!!!", fn, type, i);
                break;
            }
            QJ_ENCL_ELEMENT_T e = elementAt(page2, pageBytes, offset);
            if (type == QJ_SES_VOLTAGE_SENSOR) {
                // The voltage (bytes 2-3) is big-endian on the page.
                U8 bytes[4];
                std::memcpy(bytes, &e.element, 4);
                const U16 volts = static_cast<U16>(be16(bytes + 2));
                std::memcpy(bytes + 2, &volts, 2);
                std::memcpy(&e.element, bytes, 4);
            }
            statusEx->entry[base + i] = e;
        }
    }
}

U32 GetEnclStatusFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_T* status) {
    const char* fn = "GetEnclStatusFunc";
    if (length < QJ_ENCL_STATUS_HDR_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::memset(status, 0, QJ_ENCL_STATUS_HDR_SIZE);
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 rval = FireEnclConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0)
        return rval;
    const TypeHeaders t = typeHeaders(config.get());
    for (U32 k = 0; k < t.count; ++k) {
        const U8 type = t.first[4 * k];
        if (type == QJ_SES_DEVICE_SLOT || type == QJ_SES_ARRAY_DEVICE_SLOT)
            status->slotCount = t.first[4 * k + 1];
    }
    if (IsEnclHavingMultipleScdnrySubEncl(ctrlId, enclDeviceId) == 0) {
        status->psCount = lastCount(t, QJ_SES_POWER_SUPPLY);
        status->fanCount = lastCount(t, QJ_SES_COOLING);
        status->tempSensorCount = lastCount(t, QJ_SES_TEMP_SENSOR);
        status->alarmCount = lastCount(t, QJ_SES_AUDIBLE_ALARM);
        status->SIMCount = lastCount(t, QJ_SES_ESCE);
    }
    const U32 entries = status->slotCount + status->psCount + status->fanCount + status->tempSensorCount +
                        status->alarmCount + status->SIMCount;
    status->size = QJ_ENCL_STATUS_HDR_SIZE + 8 * entries;
    if (length < status->size) {
        DebugLog(8, "%s: enclStatusLen : 0x%x  < pEnclStatus->Size : 0x%x ", fn, length, status->size);
        return 0;
    }
    std::memset(status->entry, 0, 8 * entries);
    std::vector<U8> page;
    U32 valid = 0;
    if ((rval = ReadSesPage(ctrlId, enclDeviceId, 2, &page, &valid)) != 0)
        return rval;
    FillEnclStatus(config.get(), status, page.data(), valid);
    return 0;
}

U32 GetEnclStatusExFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_EX_T* statusEx) {
    const char* fn = "GetEnclStatusExFunc";
    if (length < QJ_ENCL_STATUS_EX_HDR_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::memset(statusEx, 0, QJ_ENCL_STATUS_EX_HDR_SIZE);
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 rval = FireEnclConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0) {
        DebugLog(8, "%s: Receive Diagnostic for page code 0x%x failed! Encl Dev Id 0x%x, rval 0x%x", fn, 1,
                 enclDeviceId, rval);
        return rval;
    }
    const bool multiple = IsEnclHavingMultipleScdnrySubEncl(ctrlId, enclDeviceId) == 1;
    const TypeHeaders t = typeHeaders(config.get());
    bool slots = false, arraySlots = false;
    for (U32 k = 0; k < t.count; ++k) {
        const U8 type = t.first[4 * k];
        const bool taken = multiple ? type == QJ_SES_ARRAY_DEVICE_SLOT : type >= 1 && type <= QJ_SES_MAX_ELEMENT_TYPE;
        if (!taken) {
            DebugLog(8, "%s: Unknown SES element type 0x%x. Anything >= 0x80 is Vendor Defined, so ignore.", fn, type);
            continue;
        }
        statusEx->count[type - 1] = t.first[4 * k + 1];
        slots = slots || type == QJ_SES_DEVICE_SLOT;
        arraySlots = arraySlots || type == QJ_SES_ARRAY_DEVICE_SLOT;
    }
    if (slots && arraySlots)
        DebugLog(8,
                 "%s: Both Array Device and Device Elements found!! One will override the other depending upon "
                 "occurrence in config struct",
                 fn);
    U32 entries = 0;
    for (U8 c : statusEx->count)
        entries += c;
    statusEx->size = QJ_ENCL_STATUS_EX_HDR_SIZE + 8 * entries;
    if (length < statusEx->size) {
        DebugLog(8, "%s: enclStatusLen : 0x%x  < pEnclStatus->Size : 0x%x ", fn, length, statusEx->size);
        return 0;
    }
    std::memset(statusEx->entry, 0, 8 * entries);
    std::vector<U8> page;
    U32 valid = 0;
    if ((rval = ReadSesPage(ctrlId, enclDeviceId, 2, &page, &valid)) != 0)
        return rval;
    FillEnclStatusEx(config.get(), statusEx, page.data(), valid);
    return 0;
}

U32 BuildThresholdOut(const QJ_ENCL_CONFIG_T* config, const U8* page5, U32 valid, U8 highWarning, U8 lowWarning,
                      std::vector<U8>* out) {
    const char* fn = "SetEnclElement";
    bool present = false;
    lastCount(typeHeaders(config), QJ_SES_TEMP_SENSOR, &present);
    // A type the configuration does not hold has no overall element to set.
    const U32 offset = present ? SESEnclGetElemOffset(config, QJ_SES_TEMP_SENSOR, 0) : 0;
    if (offset == 0 || U64(offset) + 4 > valid || valid < 8) {
        DebugLog(8, "%s: SESEnclGetElemOffset returned 0!!! Encl Dev Id 0x%x, element index 0x%x", fn, 0u, 0u);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const U8 highCritical = page5[offset], lowCritical = page5[offset + 3];
    if (!(highWarning < highCritical && lowCritical < lowWarning)) {
        DebugLog(8,
                 "%s: Temperature values not within permissible limits!!! Encl Dev Id 0x%x, element index 0x%x "
                 "High Critical Temp 0x%x, Low Critical 0x%x, High Warning 0x%x, Low Warning 0x%x",
                 fn, 0u, 0u, highCritical, lowCritical, highWarning, lowWarning);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // The page goes out at the length the enclosure gave it, nothing else
    // in it but the header and the changed overall element.
    out->assign(be16(page5 + 2) + 4, 0);
    std::memcpy(out->data(), page5, 8);
    (*out)[0] = 5;
    (*out)[1] = 0;
    U8* overall = out->data() + offset - 4;
    overall[0] = highCritical;
    overall[1] = highWarning;
    overall[2] = lowWarning;
    overall[3] = lowCritical;
    return 0;
}

U32 BuildPowerOffControl(const QJ_ENCL_CONFIG_T* config, const U8* page2, U32 valid, std::vector<U8>* out) {
    const char* fn = "ShutdownEnclWithId";
    bool present = false;
    lastCount(typeHeaders(config), QJ_SES_POWER_SUPPLY, &present);
    const U32 offset = present ? SESEnclGetElemOffset(config, QJ_SES_POWER_SUPPLY, 0) : 0;
    if (offset == 0 || U64(offset) + 4 > valid || valid < 8) {
        DebugLog(8, "%s: SESEnclGetElemOffset returned 0 or past the page: 0x%x", fn, offset);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    out->assign(be16(page2 + 2) + 4, 0);
    (*out)[0] = 2;
    // Page length and the generation code the enclosure expects.
    std::memcpy(out->data() + 2, page2 + 2, 6);
    U8* overall = out->data() + offset - 4;
    overall[0] = 0x80;  // SELECT; RQST ON clear
    return 0;
}

U32 ShutdownEnclWithId(U32 ctrlId, U16 enclDeviceId) {
    const char* fn = "ShutdownEnclWithId";
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 rval = FireEnclConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0)
        return rval;
    const U32 psCount = lastCount(typeHeaders(config.get()), QJ_SES_POWER_SUPPLY);
    if (psCount == 0) {
        DebugLog(8, "%s: psCount is %d", fn, psCount);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    if (SESEnclGetElemOffset(config.get(), QJ_SES_POWER_SUPPLY, 0) == 0)
        return QJ_STATUS_INVALID_PARAMETER;
    std::vector<U8> page;
    U32 valid = 0;
    if ((rval = ReadSesPage(ctrlId, enclDeviceId, 2, &page, &valid)) != 0)
        return rval;
    std::vector<U8> control;
    if ((rval = BuildPowerOffControl(config.get(), page.data(), valid, &control)) != 0)
        return rval;
    rval = SetEnclosurePages(ctrlId, enclDeviceId, U32(control.size()), control.data());
    if (rval != 0)
        DebugLog(8, "%s: Send Diagnostic for page code 0x%x failed!!! Encl Dev Id 0x%x, rval 0x%x", fn, 2,
                 enclDeviceId, rval);
    return rval;
}

void FillEnclElemHealth(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health) {
    switch (statusCode) {
    case QJ_SES_STATUS_OK: ++health->ok; break;
    case QJ_SES_STATUS_CRITICAL: ++health->critical; break;
    case QJ_SES_STATUS_NONCRITICAL: ++health->nonCritical; break;
    case QJ_SES_STATUS_UNRECOVERABLE: ++health->unrecoverable; break;
    case QJ_SES_STATUS_NOT_INSTALLED: ++health->notInstalled; break;
    case QJ_SES_STATUS_UNKNOWN: ++health->unknown; break;
    case QJ_SES_STATUS_NOT_AVAILABLE: ++health->notAvailable; break;
    default: break;
    }
}

// ---- the command handlers ---------------------------------------------------------------------

U32 GetEnclConfig(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetEnclConfig";
    if (p == nullptr || p->pData == nullptr) {
        DebugLog(8, "%s: [plcp] OR [pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->dataSize < QJ_ENCL_CONFIG_HDR_LEN) {
        DebugLog(8, "%s: dataSize (0x%x) < QJ_ENCL_CONFIG_HDR_LEN (0x%lx) ", fn, p->dataSize,
                 static_cast<unsigned long>(QJ_ENCL_CONFIG_HDR_LEN));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    const U32 rval = FireEnclConfig(p->ctrlId, p->pdRef.deviceId, config.get());
    if (rval != 0)
        return rval;
    std::memcpy(p->pData, config.get(), p->dataSize < QJ_ENCL_CONFIG_SIZE ? QJ_ENCL_CONFIG_HDR_LEN : QJ_ENCL_CONFIG_SIZE);
    return 0;
}

U32 GetEnclStatus(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetEnclStatus";
    if (p == nullptr || p->pData == nullptr) {
        DebugLog(8, "%s: [plcp] OR [pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->dataSize < QJ_ENCL_STATUS_HDR_SIZE) {
        DebugLog(8, "%s: dataSize (0x%x) < QJ_ENCL_STATUS_HDR_SIZE (0x%lx) ", fn, p->dataSize,
                 static_cast<unsigned long>(QJ_ENCL_STATUS_HDR_SIZE));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    auto* status = static_cast<QJ_ENCL_STATUS_T*>(p->pData);
    const U32 rval = GetEnclStatusFunc(p->ctrlId, p->pdRef.deviceId, p->dataSize, status);
    if (rval == 0)
        p->dataSize = status->size;
    return rval;
}

U32 GetEnclStatusEx(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetEnclStatusEx";
    if (p == nullptr || p->pData == nullptr) {
        DebugLog(8, "%s: [plcp] OR [pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->dataSize < QJ_ENCL_STATUS_EX_HDR_SIZE) {
        DebugLog(8, "%s: dataSize (0x%x) < QJ_ENCL_STATUS_EX_HDR_SIZE (0x%lx) ", fn, p->dataSize,
                 static_cast<unsigned long>(QJ_ENCL_STATUS_EX_HDR_SIZE));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    auto* status = static_cast<QJ_ENCL_STATUS_EX_T*>(p->pData);
    const U32 rval = GetEnclStatusExFunc(p->ctrlId, p->pdRef.deviceId, p->dataSize, status);
    if (rval == 0)
        p->dataSize = status->size;
    return rval;
}

U32 SetEnclElement(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "SetEnclElement";
    if (p == nullptr) {
        DebugLog(8, "%s: [plcp] was NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->pData == nullptr) {
        DebugLog(8, "%s: [pData] was NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->dataSize < QJ_ENCL_SET_ELEM_DATA_S) {
        DebugLog(8, "%s: dataSize (0x%x) < QJ_ENCL_SET_ELEM_DATA_S (0x%lx) ", fn, p->dataSize,
                 static_cast<unsigned long>(QJ_ENCL_SET_ELEM_DATA_S));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    if (p->cmdParam_1b[0] != QJ_SES_TEMP_SENSOR) {
        DebugLog(8, "%s: invalid element type 0x%x", fn, p->cmdParam_1b[0]);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const U16 id = p->pdRef.deviceId;
    if (IsEnclHavingMultipleScdnrySubEncl(p->ctrlId, id) == 1) {
        DebugLog(8, "%s: OEM not supported", fn);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 rval = FireEnclConfig(p->ctrlId, id, config.get());
    if (rval != 0)
        return rval;
    std::vector<U8> page;
    U32 valid = 0;
    if ((rval = ReadSesPage(p->ctrlId, id, 5, &page, &valid)) != 0)
        return rval;
    const auto* data = static_cast<const QJ_ENCL_SET_ELEM_DATA_T*>(p->pData);
    std::vector<U8> out;
    if ((rval = BuildThresholdOut(config.get(), page.data(), valid, data->highWarning, data->lowWarning, &out)) != 0)
        return rval;
    rval = SetEnclosurePages(p->ctrlId, id, U32(out.size()), out.data());
    if (rval != 0)
        DebugLog(8, "%s: Send Threshold out failed!!! page code 0x%x, Encl Dev Id 0x%x, rval 0x%x", fn, 5, id, rval);
    return rval;
}

U32 ShutdownEncl(QJ_LIB_CMD_PARAM_T* p) {
    if (p == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return ShutdownEnclWithId(p->ctrlId, p->pdRef.deviceId);
}

}  // namespace qjit
