// SES pages of an enclosure: reading and sending diagnostic pages, the
// primary subenclosure's configuration, element offsets, the status records
// and the two controls the library drives (temperature warning limits and
// power-off). Every walk over a page is bounded by the page's own length and
// by the bytes that arrived: an element past them is absent.
#include "hbalib/src/common/source/ItEnclosure.h"
#include "hbalib/src/core/QjBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEnclPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjEnclAccess.h"
#include "hbalib/src/core/QjSesPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// Sense bytes are decoded only under this SCSI status, CHECK CONDITION.
constexpr U8 kCheckConditionStatus = 0x02;

using SesRecord = qjcore::QJSesRequest;

// A configuration change the enclosure reports with UNIT ATTENTION 3F/00,
// or an expected generation code it refused (ILLEGAL REQUEST 35/04).
bool asksConfigReread(QJ_SCSI_PASSTHRU_T* h) {
    // With another status the sense buffer says nothing about this command, so it is not decoded
    // and the page is not asked for again.
    if (h->scsiStatus != kCheckConditionStatus)
        return false;
    U8 key = 0, asc = 0, ascq = 0;
    if (!DecodeScsiSense(h->pRequestSenseData, &key, &asc, &ascq))
        return false;
    return (key == 0x06 && asc == 0x3F && ascq == 0x00) || (key == 0x05 && asc == 0x35 && ascq == 0x04);
}

// The target goes unused because the request is fired from its own head; the parameter is there so
// that the function fits the table below.
U32 send(U32 ctrlId, const qjcore::QJSesTarget&, SesRecord& r) { return FireScsiCmd(ctrlId, r.head()); }

U32 inquiry(U32 ctrlId, const qjcore::QJSesTarget& t, U16 length, U8* buffer) {
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, t.targetId, t.devHandle, 0, 1);
    return FireSCSIInquiry(&sel, length, buffer, 0);
}

// Pages grow to their own length, and a page refused for a configuration
// change is asked again once page 1 was read again.
const qjcore::QJEnclAccess kEncl{
    &gQJDebugIT, DebugLog, "", qjcore::QJKnownCtrl<GetCtrl>, qjcore::QJSesLookup<QJ_IT_PD_INFO_T, GetPdInfoByDeviceId>,
    send, inquiry, true, asksConfigReread, IsEnclHavingMultipleScdnrySubEncl,
    FireEnclConfig, true, QJ_SES_PAGE_BUFFER, QJ_SES_PAGE_BUFFER,
    "%s: Receive Diagnostic for page code 0x%x failed! Encl Dev Id 0x%x, rval 0x%x",
    "%s: Unknown SES element type 0x%x. Anything >= 0x80 is Vendor Defined, so ignore.",
    "%s: Both Array Device and Device Elements found!! One will override the other depending upon "
    "occurrence in config struct",
    true, "ShutdownEnclWithId", 0, true, false};

}  // namespace

// Hands out a reference to the one table, so code outside this namespace works with the same
// callbacks and buffer sizes as the functions here.
const qjcore::QJEnclAccess& ItEnclAccess() { return kEncl; }

U32 SesValidBytes(const U8* page, U32 received) { return qjcore::QJSesValidBytes(page, received); }

U32 ReadSesPage(U32 ctrlId, U16 enclDeviceId, U8 pageCode, std::vector<U8>* page, U32* valid) {
    return qjcore::QJReadEnclPage(kEncl, ctrlId, enclDeviceId, pageCode, QJ_SES_PAGE_BUFFER, page, valid);
}

U32 GetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U8 pageCode, U32 length, U8* buffer, U32* received) {
    return qjcore::QJGetEnclosurePages(kEncl, ctrlId, enclDeviceId, pageCode, length, buffer, received);
}

U32 SetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U32 length, const U8* buffer) {
    return qjcore::QJSetEnclosurePages(kEncl, ctrlId, enclDeviceId, length, buffer);
}

// Reads page 1 into a buffer of its own on each call, so the answer follows the enclosure's
// present state and costs one diagnostic read.
U32 IsEnclHavingMultipleScdnrySubEncl(U32 ctrlId, U16 enclDeviceId) {
    std::vector<U8> page(QJ_SES_PAGE_BUFFER, 0);
    U32 received = 0;
    // A failed read gives the same 0 as an enclosure with few secondaries. A caller that refuses
    // on 1, such as SetEnclElement, therefore goes on when page 1 could not be read.
    if (GetEnclosurePages(ctrlId, enclDeviceId, 1, QJ_SES_PAGE_BUFFER, page.data(), &received) != 0)
        return 0;
    // Two bytes must have arrived because byte 1 is read next, and byte 0 must echo page code 1,
    // or byte 1 would not be the subenclosure count.
    if (received < 2 || page[0] != 1)
        return 0;
    // Byte 1 counts the secondaries alone: a value of 1 (primary and one secondary) gives 0, a
    // value of 2 gives 1.
    return page[1] > 1 ? 1 : 0;
}

// Walks the descriptors of every subenclosure to find where the shared header list and the texts
// begin, then copies the primary's part. The record is filled as the walk proceeds, so after an
// error return it can hold the page header and the primary's descriptor without type headers; use
// it only when the result is 0.
U32 ParseEnclConfig(const U8* page, U32 received, QJ_ENCL_CONFIG_T* config) {
    const char* fn = "FireEnclConfig";
    std::memset(config, 0, sizeof *config);
    const U32 valid = SesValidBytes(page, received);
    // Eight bytes cover the page header with its generation code; the enclosure descriptors start
    // right behind them.
    if (valid < 8) {
        DebugLog(8, "%s: Configuration page too short: 0x%x bytes", fn, valid);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    std::memcpy(config->configPageHdr, page, sizeof config->configPageHdr);
    // The page length is big-endian in bytes 2 and 3: 01 00 is 256, which gives a size of 276.
    config->size = 20 + qjcore::GetBigEndian<U16>(page, 2);
    U8* record = reinterpret_cast<U8*>(config);

    // Enclosure descriptors: the primary's, then one per secondary.
    const U32 descriptors = 1 + U32(page[1]);
    U32 at = 8, headers = 0, primaryHeaders = 0;
    for (U32 d = 0; d < descriptors; ++d) {
        // The first test has to come first, since the second reads the length byte at offset 3.
        // That byte does not count the descriptor's own four leading bytes, hence the extra 4.
        if (at + 4 > valid || at + 4 + page[at + 3] > valid) {
            DebugLog(8, "%s: Enclosure descriptor %u lies past the page (0x%x bytes)", fn, d, valid);
            return QJ_STATUS_INVALID_PARAMETER;
        }
        const U32 length = page[at + 3];
        // Byte 2 is the number of type headers this subenclosure adds to the common list; the sum
        // over all of them locates the texts.
        headers += page[at + 2];
        if (d == 0) {
            primaryHeaders = page[at + 2];
            // A descriptor has 36 fixed bytes after its first four, and the rest is vendor data:
            // length 40 gives 4. A shorter one gives 0, as the unsigned subtraction would
            // otherwise wrap.
            config->vendorSpecificLen = length >= 36 ? length - 36 : 0;
            std::memcpy(config->data, page + at, 4 + length);  // at most 259 bytes
        }
        // A descriptor at 8 with length 36 puts the next one at 48.
        at += 4 + length;
    }
    // The headers of all subenclosures stand in one list, the primary's first, and the texts
    // follow the whole list. With the list at 48 and 10 headers in total, the texts start at 88,
    // even if the primary owns only 6 of them.
    const U32 typeList = at, textArea = at + 4 * headers;
    if (textArea > valid) {
        DebugLog(8, "%s: Type descriptor headers lie past the page (0x%x bytes)", fn, valid);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // Vendor bytes push the headers back in the record: with 4 of them the headers start 4 bytes
    // after the base.
    const U32 hdrAt = QJ_ENCL_CONFIG_TYPE_HDR_BASE + config->vendorSpecificLen;
    const U32 hdrLen = 4 * primaryHeaders;
    if (hdrAt + hdrLen > QJ_ENCL_CONFIG_SIZE) {
        DebugLog(8, "%s: Type descriptor headers exceed buffer", fn);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    U32 textLen = 0;
    // Byte 3 of a header is the length of its text. These reads stay inside the page because the
    // whole list was checked against it above, and the primary's headers are part of that list.
    for (U32 k = 0; k < primaryHeaders; ++k)
        textLen += page[typeList + 4 * k + 3];
    // Only the primary's texts are needed, and they come first, so a page cut off within a
    // secondary's texts is still accepted.
    if (textArea + textLen > valid) {
        DebugLog(8, "%s: Type descriptor text lies past the page (0x%x bytes)", fn, valid);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // The earlier size check covered the headers alone; this one adds the texts, which are stored
    // directly behind them.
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

// Apart from the IR library's: the primary's descriptor and headers are copied out, not the page kept.
U32 FireEnclConfig(U32 ctrlId, U16 enclDeviceId, QJ_ENCL_CONFIG_T* config) {
    const char* fn = "FireEnclConfig";
    // Cleared before the read, so a failed read leaves zeros and not an earlier configuration.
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

U32 GetEnclStatusFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_T* status) {
    return qjcore::QJEnclStatusFunc(kEncl, ctrlId, enclDeviceId, length, status);
}

U32 GetEnclStatusExFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_EX_T* statusEx) {
    return qjcore::QJEnclStatusExFunc(kEncl, ctrlId, enclDeviceId, length, statusEx);
}

U32 BuildThresholdOut(const QJ_ENCL_CONFIG_T* config, const U8* page5, U32 valid, U8 highWarning, U8 lowWarning,
                      std::vector<U8>* out) {
    return qjcore::QJBuildThresholdOut(&gQJDebugIT, config, page5, valid, highWarning, lowWarning, out);
}

U32 BuildPowerOffControl(const QJ_ENCL_CONFIG_T* config, const U8* page2, U32 valid, std::vector<U8>* out) {
    return qjcore::QJBuildPowerOffControl(&gQJDebugIT, config, page2, valid, out);
}

U32 ShutdownEnclWithId(U32 ctrlId, U16 enclDeviceId) { return qjcore::QJShutdownEncl(kEncl, ctrlId, enclDeviceId); }

void FillEnclElemHealth(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health) {
    qjcore::QJFillEnclElemHealth(statusCode, health);
}

// ---- the command handlers ---------------------------------------------------------------------

U32 GetEnclConfig(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetEnclConfig(kEncl, p); }
U32 GetEnclStatus(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetEnclStatus(kEncl, p); }
U32 GetEnclStatusEx(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetEnclStatusEx(kEncl, p); }

// Checks the request from the outside in, the parameter block, then its data pointer, size and
// element type, before anything is sent to the enclosure.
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
    // This must precede the cast below, which reads both warning limits out of the caller's
    // buffer.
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
    // This reads page 1 from the enclosure, so it stands after the checks that cost nothing.
    if (IsEnclHavingMultipleScdnrySubEncl(p->ctrlId, id) == 1) {
        DebugLog(8, "%s: OEM not supported", fn);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const auto* data = static_cast<const QJ_ENCL_SET_ELEM_DATA_T*>(p->pData);
    return qjcore::QJSetTempWarnings(kEncl, p->ctrlId, id, data->highWarning, data->lowWarning);
}

// Only the controller and device ids are used, so pData and dataSize are not checked and may be
// empty.
U32 ShutdownEncl(QJ_LIB_CMD_PARAM_T* p) {
    if (p == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return ShutdownEnclWithId(p->ctrlId, p->pdRef.deviceId);
}

}  // namespace qjit
