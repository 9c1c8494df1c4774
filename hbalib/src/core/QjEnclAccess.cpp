// The enclosure steps both access libraries take in the same order; a
// library's own ways and words come from its profile, so the request order
// and log lines stay each library's.
#include "hbalib/src/core/QjEnclAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

constexpr U8 kPageFormat = 0x10;

// Only an answer of exactly 1 counts; any other value leaves the enclosure treated as a single
// one.
bool multiple(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId) {
    return a.multipleSecondary != nullptr && a.multipleSecondary(ctrlId, enclDeviceId) == 1;
}

// Sends the request, and once more after page 1 was read again when an
// enclosure of several secondary subenclosures refused it for a change
// (`what` names the page in the log line).
U32 sendRepeating(const QJEnclAccess& a, const char* fn, U32 ctrlId, const QJSesTarget& e,
                  bool repeatable, const char* what, QJSesRequest* r,
                  const std::function<QJSesRequest()>& make) {
    *r = make();
    const U32 rval = a.send(ctrlId, e, *r);
    // The library is asked about subenclosures last, and only for a refusal that a repeat could
    // cure. In every other case the first status goes back unchanged.
    if (rval == 0 || !repeatable || a.configChanged == nullptr || !a.configChanged(r->head()) ||
        !multiple(a, ctrlId, e.deviceId))
        return rval;
    a.log(2, "%s: %s refused after a configuration change, reading page 1 again%s", fn, what, a.eol);
    // send took *r by non-const reference and it now holds the refused exchange, so the repeat
    // starts from a newly built request.
    QJSesRequest again = make();
    std::vector<U8> page1(2048, 0);
    // The contents of page 1 are dropped; only the reading matters here. A failure of that read or
    // of the repeat gives the same status, and *r then still holds the refused exchange.
    if (QJGetEnclosurePages(a, ctrlId, e.deviceId, 1, 2048, page1.data(), nullptr) != 0 ||
        a.send(ctrlId, e, again) != 0)
        return QJ_STATUS_INVALID_PARAMETER;
    // Hands the repeat's bytes to the caller's request, from which QJGetEnclosurePages copies the
    // page.
    r->bytes.swap(again.bytes);
    return 0;
}

bool lookupEnclosure(const QJEnclAccess& a, const char* fn, U32 ctrlId, U16 enclDeviceId,
                     QJSesTarget* t) {
    if (a.lookup(ctrlId, enclDeviceId, t))
        return true;
    a.log(8, "%s: Device not found%s", fn, a.eol);
    return false;
}

// The buffer and size checks of a command filling a record of at least
// `minSize` bytes: 0, 0x800B or 0x800C. `gap` ends the size line before the
// library's line end.
U32 recordChecks(const QJEnclAccess& a, const char* fn, const QJ_LIB_CMD_PARAM_T* p, U32 minSize,
                 const char* sizeName, bool sizeFirst, bool logNoBuffer, const char* gap = " ") {
    const bool noBuffer = p == nullptr || p->pData == nullptr;
    // dataSize can only be read through a non-null p, so a null p ends with the pointer status
    // whatever sizeFirst says. With pData null and dataSize too small, sizeFirst decides: true
    // gives the size status, false the pointer status.
    if (p != nullptr && p->dataSize < minSize && (sizeFirst || !noBuffer)) {
        if (a.commandChecksLogged)
            a.log(8, "%s: dataSize (0x%x) < %s (0x%lx)%s%s", fn, p->dataSize, sizeName,
                  static_cast<unsigned long>(minSize), gap, a.eol);
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    // logNoBuffer governs the line alone, not the status: QJGetEnclList passes false, so a missing
    // buffer is refused there without a word.
    if (noBuffer && logNoBuffer && a.commandChecksLogged)
        a.log(8, "%s: [plcp] OR [pData] is NULL%s", fn, a.eol);
    return noBuffer ? U32(QJ_STATUS_INVALID_DATA_PTR) : 0;
}

template <typename Record>
U32 statusCommand(const QJEnclAccess& a, const char* fn, QJ_LIB_CMD_PARAM_T* p, U32 minSize,
                  const char* sizeName,
                  U32 (*build)(const QJEnclAccess&, U32, U16, U32, Record*)) {
    if (const U32 rc = recordChecks(a, fn, p, minSize, sizeName, a.commandSizeFirst, true))
        return rc;
    auto* status = static_cast<Record*>(p->pData);
    const U32 rval = build(a, p->ctrlId, p->pdRef.deviceId, p->dataSize, status);
    // dataSize goes in as the room the caller has and comes out as the size of the record. A
    // record too small for its entries also ends with 0, so the value can come back larger than it
    // went in.
    if (rval == 0)
        p->dataSize = status->size;
    return rval;
}

}  // namespace

U32 QJGetEnclosurePages(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U8 pageCode,
                        U32 length, U8* buffer, U32* received) {
    const char* fn = "GetEnclosurePages";
    // Cleared ahead of the first check, so each early return leaves a count of 0 and not an old
    // one.
    if (received != nullptr)
        *received = 0;
    if (!a.knownCtrl(ctrlId)) {
        a.log(8, "%s: Controller not found%s", fn, a.eol);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    QJSesTarget e;
    if (!lookupEnclosure(a, fn, ctrlId, enclDeviceId, &e))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    // The entry of an enclosure processor names itself as its enclosure. A deviceId of 9 with an
    // enclDeviceId of 32 is a device inside enclosure 32 and is refused before anything is sent.
    if (e.deviceId != e.enclDeviceId) {
        a.log(8, "%s: Error: Device is not the enclosure device: deviceId:enclDeviceId 0x%x:0x%x%s",
              fn, e.deviceId, e.enclDeviceId, a.eol);
        return QJ_STATUS_INVALID_CMD;
    }
    // The command's allocation length field has 16 bits. A length of 0x10000 would leave only
    // zeros in it, so it is cut to 0xFFFF.
    length = std::min<U32>(length, 0xFFFF);
    // The condition is the whole of the || expression: page codes other than 0 set the bit in both
    // libraries, and the profile decides for page 0 alone.
    const U8 pageCodeValid = pageCode != 0 || a.pageCodeValidForPage0 ? 1 : 0;
    char what[24];
    std::snprintf(what, sizeof what, "page code 0x%x", pageCode);
    // An empty request for sendRepeating to overwrite; the real one comes from the lambda, which
    // may run twice.
    QJSesRequest r(0, 0, 0, 0, 0);
    // Page 1 is not repeatable because the repeat itself reads page 1 through this function. With
    // the flag true for it, a device that goes on refusing could make the two functions call each
    // other without end.
    const U32 rval = sendRepeating(a, fn, ctrlId, e, pageCode != 1, what, &r, [&] {
        return QJSesRequest(e.targetId, QJ_SES_RECEIVE_DIAGNOSTIC, pageCodeValid, pageCode, length);
    });
    if (rval != 0)
        return rval;
    const U32 n = r.CopyIn(buffer, length);
    if (received != nullptr)
        *received = n;
    return 0;
}

U32 QJReadEnclPage(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U8 pageCode, U32 length,
                   std::vector<U8>* page, U32* valid) {
    *valid = 0;
    page->assign(length, 0);
    U32 received = 0;
    U32 rval = QJGetEnclosurePages(a, ctrlId, enclDeviceId, pageCode, length, page->data(), &received);
    // Bytes 2 and 3 are the big-endian length of what follows the 4-byte header: 0x09 and 0x00
    // give 0x900 + 4 = 2308 bytes, more than a 2048-byte buffer holds. With fewer than 4 bytes
    // received the field is not there, and full stays 0 so that no second read follows.
    const U32 full = received >= 4 ? std::min<U32>(((*page)[2] << 8 | (*page)[3]) + 4, 0xFFFF) : 0;
    if (rval == 0 && a.growPages && full > length) {
        // The second answer replaces the first one completely, status and received count included.
        // The page is grown once only; a length that rises again between the reads is not
        // followed.
        page->assign(full, 0);
        rval = QJGetEnclosurePages(a, ctrlId, enclDeviceId, pageCode, full, page->data(), &received);
    }
    // After a failure *valid stays 0 although page has its full size, so page->size() does not
    // tell how much was read.
    if (rval == 0)
        *valid = QJSesValidBytes(page->data(), received);
    return rval;
}

U32 QJSetEnclosurePages(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U32 length,
                        const U8* buffer) {
    const char* fn = "SetEnclosurePages";
    if (!a.knownCtrl(ctrlId)) {
        a.log(8, "%s: ctrlId not found: %x%s", fn, ctrlId, a.eol);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    QJSesTarget e;
    if (!lookupEnclosure(a, fn, ctrlId, enclDeviceId, &e))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    // Here the cut shortens the data as well: bytes of buffer beyond the first 0xFFFF are not
    // sent.
    length = std::min<U32>(length, 0xFFFF);
    QJSesRequest r(0, 0, 0, 0, 0);
    // A repeat builds its request from buffer again, so the buffer must stay unchanged until this
    // returns.
    return sendRepeating(a, fn, ctrlId, e, true, "page", &r, [&] {
        return QJSesRequest(e.targetId, QJ_SES_SEND_DIAGNOSTIC, kPageFormat, 0, length, buffer);
    });
}

U32 QJEnclStatusFunc(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U32 length,
                     QJ_ENCL_STATUS_T* status) {
    const char* fn = "GetEnclStatusFunc";
    if (length < QJ_ENCL_STATUS_HDR_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    // Only the header is cleared, as length is known to cover no more than that yet.
    std::memset(status, 0, QJ_ENCL_STATUS_HDR_SIZE);
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 rval = a.fireConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0)
        return rval;
    const QJ_SES_TYPE_HEADERS t = QJSesTypeHeaders(config.get());
    // Each type header takes 4 bytes, the element type first and the number of elements second.
    // The two slot types share slotCount and the later header wins: 12 device slots followed by 24
    // array slots give 24, not 36.
    for (U32 k = 0; k < t.count; ++k) {
        const U8 type = t.first[4 * k];
        if (type == QJ_SES_DEVICE_SLOT || type == QJ_SES_ARRAY_DEVICE_SLOT)
            status->slotCount = t.first[4 * k + 1];
    }
    // An enclosure of several secondary subenclosures reports its slots only.
    if (!multiple(a, ctrlId, enclDeviceId)) {
        status->psCount = QJSesLastCount(t, QJ_SES_POWER_SUPPLY);
        status->fanCount = QJSesLastCount(t, QJ_SES_COOLING);
        status->tempSensorCount = QJSesLastCount(t, QJ_SES_TEMP_SENSOR);
        status->alarmCount = QJSesLastCount(t, QJ_SES_AUDIBLE_ALARM);
        status->SIMCount = QJSesLastCount(t, QJ_SES_ESCE);
    }
    const U32 entries = status->slotCount + status->psCount + status->fanCount +
                        status->tempSensorCount + status->alarmCount + status->SIMCount;
    // Each entry takes 8 bytes: 24 slots, 2 supplies, 4 fans and 6 sensors make 36 entries, or 288
    // bytes after the header.
    status->size = QJ_ENCL_STATUS_HDR_SIZE + 8 * entries;
    // size and the counts are set by now and page 2 is not requested, so a caller can ask with
    // room for the header alone and come back with size bytes.
    if (length < status->size) {
        CQJDebug_Log(a.debug, QJ_DBG_ERROR, "%s: enclStatusLen : 0x%x  < pEnclStatus->Size : 0x%x ",
                     fn, length, status->size);
        return 0;
    }
    // The test above showed that length covers the entries, so they can be cleared. If page 2 then
    // fails, the caller is left with the counts set and the entries zero.
    std::memset(status->entry, 0, 8 * entries);
    std::vector<U8> page;
    U32 valid = 0;
    if ((rval = QJReadEnclPage(a, ctrlId, enclDeviceId, 2, a.statusPageBytes, &page, &valid)) != 0)
        return rval;
    QJFillEnclStatus(a.debug, config.get(), status, page.data(), valid);
    return 0;
}

U32 QJEnclStatusExFunc(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U32 length,
                       QJ_ENCL_STATUS_EX_T* statusEx) {
    const char* fn = "GetEnclStatusExFunc";
    if (length < QJ_ENCL_STATUS_EX_HDR_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::memset(statusEx, 0, QJ_ENCL_STATUS_EX_HDR_SIZE);
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 rval = a.fireConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0) {
        // The profile's text is itself the format and must take, in this order, the function, the
        // page code, the device id and the status. No line end is passed, so the text has to bring
        // its own.
        if (a.statusExConfigFailed != nullptr)
            a.log(8, a.statusExConfigFailed, fn, 1, enclDeviceId, rval);
        return rval;
    }
    // An enclosure of several secondary subenclosures reports its array slots only.
    const bool slotsOnly = multiple(a, ctrlId, enclDeviceId);
    const QJ_SES_TYPE_HEADERS t = QJSesTypeHeaders(config.get());
    bool slots = false, arraySlots = false;
    for (U32 k = 0; k < t.count; ++k) {
        const U8 type = t.first[4 * k];
        // Type 0 has to be turned away, because the type less one becomes the index into count.
        const bool taken = slotsOnly ? type == QJ_SES_ARRAY_DEVICE_SLOT
                                     : type >= 1 && type <= QJ_SES_MAX_ELEMENT_TYPE;
        if (!taken) {
            CQJDebug_Log(a.debug, QJ_DBG_ERROR, a.unknownType, fn, type);
            continue;
        }
        // Type 1 lands in count[0] and type 23 in count[22]. A second header of the same type
        // replaces the first one's number.
        statusEx->count[type - 1] = t.first[4 * k + 1];
        slots = slots || type == QJ_SES_DEVICE_SLOT;
        arraySlots = arraySlots || type == QJ_SES_ARRAY_DEVICE_SLOT;
    }
    // This is logged and nothing more: both counts stay, since each type has its own place in this
    // record.
    if (slots && arraySlots)
        CQJDebug_Log(a.debug, QJ_DBG_ERROR, a.bothSlotTypes, fn);
    U32 entries = 0;
    // Summed from the finished counts and not during the walk, so a type with two headers adds
    // only the number that was kept.
    for (U8 c : statusEx->count)
        entries += c;
    statusEx->size = QJ_ENCL_STATUS_EX_HDR_SIZE + 8 * entries;
    if (length < statusEx->size) {
        CQJDebug_Log(a.debug, QJ_DBG_ERROR, "%s: enclStatusLen : 0x%x  < pEnclStatus->Size : 0x%x ",
                     fn, length, statusEx->size);
        return 0;
    }
    std::memset(statusEx->entry, 0, 8 * entries);
    std::vector<U8> page;
    U32 valid = 0;
    if ((rval = QJReadEnclPage(a, ctrlId, enclDeviceId, 2, a.statusExPageBytes, &page, &valid)) != 0)
        return rval;
    QJFillEnclStatusEx(a.debug, config.get(), statusEx, page.data(), valid);
    return 0;
}

U32 QJShutdownEncl(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId) {
    const char* fn = a.shutdownFn;
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 rval = a.fireConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0)
        return rval;
    const U32 psCount = QJSesLastCount(QJSesTypeHeaders(config.get()), QJ_SES_POWER_SUPPLY);
    // Only a profile that asks for it stops at a count of 0 here; the offset test below holds for
    // both libraries.
    if (a.shutdownNeedsPowerSupply && psCount == 0) {
        a.log(8, "%s: psCount is %d%s", fn, psCount, a.eol);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // Offset 0 is the start of the page header, where no element can lie, so it stands for no such
    // element. The test comes before page 2 is requested.
    if (QJSesElemOffset(a.debug, config.get(), QJ_SES_POWER_SUPPLY, 0) == 0)
        return QJ_STATUS_INVALID_PARAMETER;
    std::vector<U8> page, control;
    U32 valid = 0;
    // The control page is built from the status page read just before, so read, build and send
    // must keep this order. The first step that fails ends the chain with its status in rval.
    if ((rval = QJReadEnclPage(a, ctrlId, enclDeviceId, 2, a.statusPageBytes, &page, &valid)) != 0 ||
        (rval = QJBuildPowerOffControl(a.debug, config.get(), page.data(), valid, &control)) != 0)
        return rval;
    rval = QJSetEnclosurePages(a, ctrlId, enclDeviceId, U32(control.size()), control.data());
    if (rval != 0)
        a.log(8, "%s: Send Diagnostic for page code 0x%x failed!!! Encl Dev Id 0x%x, rval 0x%x%s", fn,
              2, enclDeviceId, rval, a.eol);
    return rval;
}

U32 QJSetTempWarnings(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U8 highWarning,
                      U8 lowWarning) {
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 rval = a.fireConfig(ctrlId, enclDeviceId, config.get());
    if (rval != 0)
        return rval;
    std::vector<U8> page, out;
    U32 valid = 0;
    // Only this step's status can be exchanged for the profile's; failures of the configuration,
    // the build and the send are returned as they came.
    if ((rval = QJReadEnclPage(a, ctrlId, enclDeviceId, 5, a.statusPageBytes, &page, &valid)) != 0)
        return a.thresholdReadFailed != 0 ? a.thresholdReadFailed : rval;
    if ((rval = QJBuildThresholdOut(a.debug, config.get(), page.data(), valid, highWarning,
                                    lowWarning, &out)) != 0)
        return rval;
    rval = QJSetEnclosurePages(a, ctrlId, enclDeviceId, U32(out.size()), out.data());
    if (rval != 0)
        a.log(8, "%s: Send Threshold out failed!!! page code 0x%x, Encl Dev Id 0x%x, rval 0x%x%s",
              "SetEnclElement", 5, enclDeviceId, rval, a.eol);
    return rval;
}

U8 QJEnclosureType(const QJEnclAccess& a, U32 ctrlId, const QJSesTarget& target, U8 enclType,
                   U8 scsiDevType, const char* fn) {
    if (enclType == 1)
        return QJ_ENCL_TYPE_SES;
    if (enclType == 2)
        return QJ_ENCL_TYPE_SGPIO;
    a.log(8, "%s: Unknown Enclosure Type 0x%x%s", fn, enclType, a.eol);
    // Cleared so that a short answer cannot leave stray bytes for the comparison below.
    U8 inquiry[96] = {};
    // The INQUIRY stands first in the condition, so it goes to every device of unknown kind,
    // whatever its scsiDevType; moving the type test ahead would change what the device is sent.
    // Type 3 is a SCSI processor device, and bytes 44 to 46 lie in the vendor-specific part of the
    // answer, where SAF-TE processors identify themselves.
    if (a.inquiry(ctrlId, target, sizeof inquiry, inquiry) == 0 && scsiDevType == 3 &&
        std::memcmp(inquiry + 44, "SAF", 3) == 0)
        return QJ_ENCL_TYPE_SAFTE;
    return QJ_ENCL_TYPE_UNKNOWN;
}

U32 QJEnclFault(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, const char* fn, U8* isFault) {
    constexpr U32 kPage2Bytes = 2048;
    std::vector<U8> page(kPage2Bytes, 0);
    U32 received = 0;
    // Read without QJReadEnclPage and its growing, as only the first two bytes are looked at.
    const U32 rval =
        QJGetEnclosurePages(a, ctrlId, enclDeviceId, 2, kPage2Bytes, page.data(), &received);
    // One enclosure that cannot be read does not take the others' list with
    // it: it is listed with its state unread, for its own row to fail.
    if (rval != 0) {
        a.log(8, "%s: GetEnclosurePages Failed for page code 0x%x.  Encl Dev Id 0x%x, rval 0x%x%s", fn,
              2, enclDeviceId, rval, a.eol);
        *isFault = QJ_ENCL_FAULT_UNREAD;
        return 0;
    }
    *isFault = received >= 2 ? page[1] & 0x01 : 0;
    return 0;
}

U32 QJGetEnclConfig(const QJEnclAccess& a, QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = recordChecks(a, "GetEnclConfig", p, QJ_ENCL_CONFIG_HDR_LEN,
                                    "QJ_ENCL_CONFIG_HDR_LEN", a.commandSizeFirst, true))
        return rc;
    // fireConfig is given no length, so it fills a full-size record here first; the caller's
    // buffer may have room for the header only.
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    const U32 rval = a.fireConfig(p->ctrlId, p->pdRef.deviceId, config.get());
    if (rval != 0)
        return rval;
    // Either the header or the whole record is copied, never a part of the body. recordChecks has
    // made sure that the header fits, and dataSize is left as the caller set it.
    std::memcpy(p->pData, config.get(),
                p->dataSize < QJ_ENCL_CONFIG_SIZE ? QJ_ENCL_CONFIG_HDR_LEN : QJ_ENCL_CONFIG_SIZE);
    return 0;
}

U32 QJGetEnclList(const QJEnclAccess& a, QJ_LIB_CMD_PARAM_T* p, U32 (*list)(U32, KX_ENCL_LIST*),
                  U32 (*extended)(U32, QJ_LIB_CMD_PARAM_T*)) {
    // This runs before recordChecks, so p is tested here too; a null p passes as the plain list
    // and is refused by the checks.
    const bool ext = p != nullptr && p->cmdParam_1b[0] == 1;
    // The lists check the size first for both libraries, whatever commandSizeFirst says.
    if (const U32 rc = recordChecks(a, "GetEnclList", p, ext ? 40 : U32(sizeof(KX_ENCL_LIST)),
                                    ext ? "KX_ENCL_LIST_EXT" : "KX_ENCL_LIST", true, false, ""))
        return rc;
    // The plain list gets only the buffer, already known to hold a KX_ENCL_LIST. The extended one
    // gets p itself and can read dataSize for the room beyond the first 40 bytes.
    return ext ? extended(p->ctrlId, p) : list(p->ctrlId, static_cast<KX_ENCL_LIST*>(p->pData));
}

U32 QJGetEnclStatus(const QJEnclAccess& a, QJ_LIB_CMD_PARAM_T* p) {
    return statusCommand<QJ_ENCL_STATUS_T>(a, "GetEnclStatus", p, QJ_ENCL_STATUS_HDR_SIZE,
                                           "QJ_ENCL_STATUS_HDR_SIZE", QJEnclStatusFunc);
}

U32 QJGetEnclStatusEx(const QJEnclAccess& a, QJ_LIB_CMD_PARAM_T* p) {
    // The two status commands differ only in record type, least size and build function; the
    // checks and the new dataSize come from statusCommand.
    return statusCommand<QJ_ENCL_STATUS_EX_T>(a, "GetEnclStatusEx", p, QJ_ENCL_STATUS_EX_HDR_SIZE,
                                              "QJ_ENCL_STATUS_EX_HDR_SIZE", QJEnclStatusExFunc);
}

}  // namespace qjcore
