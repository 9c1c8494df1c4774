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
#include "hbalib/src/core/QjSesPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

constexpr U8 kPageCodeValid = 0x01, kPageFormat = 0x10;
constexpr U8 kCheckConditionStatus = 0x02;

using SesRecord = qjcore::QJSesRequest;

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

// Reads page 1 once more after the enclosure told of a change.
bool rereadConfig(U32 ctrlId, U16 enclDeviceId) {
    std::vector<U8> page(QJ_SES_PAGE_BUFFER, 0);
    return GetEnclosurePages(ctrlId, enclDeviceId, 1, QJ_SES_PAGE_BUFFER, page.data()) == 0;
}

U32 be16(const U8* p) { return (U32(p[0]) << 8) | p[1]; }

using TypeHeaders = qjcore::QJ_SES_TYPE_HEADERS;
TypeHeaders typeHeaders(const QJ_ENCL_CONFIG_T* config) { return qjcore::QJSesTypeHeaders(config); }
U32 lastCount(const TypeHeaders& t, U8 type) { return qjcore::QJSesLastCount(t, type); }

}  // namespace

U32 SesValidBytes(const U8* page, U32 received) { return qjcore::QJSesValidBytes(page, received); }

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
    auto request = [&] {
        return SesRecord(e.targetId, qjcore::QJ_SES_RECEIVE_DIAGNOSTIC, kPageCodeValid, pageCode, length);
    };
    auto send = [&](SesRecord& r) { return FireScsiCmd(ctrlId, r.head()); };
    SesRecord r = request();
    U32 rval = send(r);
    if (rval != 0 && pageCode != 1 && asksConfigReread(r.head()) &&
        IsEnclHavingMultipleScdnrySubEncl(ctrlId, enclDeviceId) == 1) {
        DebugLog(2, "%s: page code 0x%x refused after a configuration change, reading page 1 again", fn, pageCode);
        SesRecord again = request();
        if (!rereadConfig(ctrlId, enclDeviceId) || send(again) != 0)
            return QJ_STATUS_INVALID_PARAMETER;
        r.bytes.swap(again.bytes);
        rval = 0;
    }
    if (rval != 0)
        return rval;
    const U32 n = r.CopyIn(buffer, length);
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
    auto request = [&] {
        return SesRecord(e.targetId, qjcore::QJ_SES_SEND_DIAGNOSTIC, kPageFormat, 0, length, buffer);
    };
    auto send = [&](SesRecord& r) { return FireScsiCmd(ctrlId, r.head()); };
    SesRecord r = request();
    const U32 rval = send(r);
    if (rval != 0 && asksConfigReread(r.head()) && IsEnclHavingMultipleScdnrySubEncl(ctrlId, enclDeviceId) == 1) {
        DebugLog(2, "%s: page refused after a configuration change, reading page 1 again", fn);
        SesRecord again = request();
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
    return qjcore::QJSesElemOffset(&gQJDebugIT, config, elementType, index);
}

void SwapBytes(const void* src, void* dst, U32 length) { qjcore::QJSwapBytes(src, dst, length); }

void FillEnclStatus(const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_T* status, const U8* page2, U32 pageBytes) {
    qjcore::QJFillEnclStatus(&gQJDebugIT, config, status, page2, pageBytes);
}

void FillEnclStatusEx(const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_EX_T* statusEx, const U8* page2,
                      U32 pageBytes) {
    qjcore::QJFillEnclStatusEx(&gQJDebugIT, config, statusEx, page2, pageBytes);
}

namespace {

// Page 2 of the enclosure the status builders are given.
struct Page2Of {
    U32 ctrlId;
    U16 enclDeviceId;
};
U32 readPage2(void* context, std::vector<U8>* page, U32* valid) {
    const Page2Of* e = static_cast<const Page2Of*>(context);
    return ReadSesPage(e->ctrlId, e->enclDeviceId, 2, page, valid);
}

}  // namespace

U32 GetEnclStatusFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_T* status) {
    if (length < QJ_ENCL_STATUS_HDR_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::memset(status, 0, QJ_ENCL_STATUS_HDR_SIZE);
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    const U32 rval = FireEnclConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0)
        return rval;
    const bool multiple = IsEnclHavingMultipleScdnrySubEncl(ctrlId, enclDeviceId) != 0;
    Page2Of page2{ctrlId, enclDeviceId};
    return qjcore::QJBuildEnclStatus(&gQJDebugIT, "GetEnclStatusFunc", config.get(), multiple, length, status,
                                     readPage2, &page2);
}

U32 GetEnclStatusExFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_EX_T* statusEx) {
    const char* fn = "GetEnclStatusExFunc";
    if (length < QJ_ENCL_STATUS_EX_HDR_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::memset(statusEx, 0, QJ_ENCL_STATUS_EX_HDR_SIZE);
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    const U32 rval = FireEnclConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0) {
        DebugLog(8, "%s: Receive Diagnostic for page code 0x%x failed! Encl Dev Id 0x%x, rval 0x%x", fn, 1,
                 enclDeviceId, rval);
        return rval;
    }
    const bool multiple = IsEnclHavingMultipleScdnrySubEncl(ctrlId, enclDeviceId) == 1;
    Page2Of page2{ctrlId, enclDeviceId};
    return qjcore::QJBuildEnclStatusEx(
        &gQJDebugIT, fn, config.get(), multiple,
        "%s: Unknown SES element type 0x%x. Anything >= 0x80 is Vendor Defined, so ignore.",
        "%s: Both Array Device and Device Elements found!! One will override the other depending upon "
        "occurrence in config struct",
        length, statusEx, readPage2, &page2);
}

U32 BuildThresholdOut(const QJ_ENCL_CONFIG_T* config, const U8* page5, U32 valid, U8 highWarning, U8 lowWarning,
                      std::vector<U8>* out) {
    return qjcore::QJBuildThresholdOut(&gQJDebugIT, config, page5, valid, highWarning, lowWarning, out);
}

U32 BuildPowerOffControl(const QJ_ENCL_CONFIG_T* config, const U8* page2, U32 valid, std::vector<U8>* out) {
    return qjcore::QJBuildPowerOffControl(&gQJDebugIT, config, page2, valid, out);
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
    qjcore::QJFillEnclElemHealth(statusCode, health);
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
