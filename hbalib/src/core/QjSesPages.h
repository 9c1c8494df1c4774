// Serves the enclosure code of both access libraries with the walks over
// SES pages already received: the valid bytes of a page, element offsets
// from the configuration record, the status records' entries, the health
// counters and the two control pages the libraries send. Every walk is
// bounded by the page's own length and by the bytes that arrived.
#pragma once

#include <vector>

#include "hbalib/src/core/QjDebug.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// One RECEIVE DIAGNOSTIC RESULTS (0x1C) or SEND DIAGNOSTIC (0x1D) to an
// enclosure processor as a SCSI pass-through record: the 64-byte head (6-byte
// CDB, parameter length `length` big-endian, 180 s), then `length` data
// bytes, zero-filled (or the page sent).
struct QJSesRequest {
    std::vector<U8> bytes;
    QJSesRequest(U16 targetId, U8 opcode, U8 byte1, U8 pageCode, U32 length,
                 const U8* out = nullptr);
    QJ_SCSI_PASSTHRU_T* head() { return reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(bytes.data()); }
    U8* data() { return bytes.data() + sizeof(QJ_SCSI_PASSTHRU_T); }
    // The data the pass-through reports having moved, never more than was
    // asked for, into `buffer`: the count.
    U32 CopyIn(U8* buffer, U32 length);
};
constexpr U8 QJ_SES_RECEIVE_DIAGNOSTIC = 0x1C;
constexpr U8 QJ_SES_SEND_DIAGNOSTIC = 0x1D;

// Bytes of a received SES page that count: those that arrived, no more than
// the page's own length + 4.
U32 QJSesValidBytes(const U8* page, U32 received);

// The primary's type descriptor headers of a configuration record, never
// past the record.
struct QJ_SES_TYPE_HEADERS {
    const U8* first = nullptr;
    U32 count = 0;
};
QJ_SES_TYPE_HEADERS QJSesTypeHeaders(const QJ_ENCL_CONFIG_T* config);
// Possible elements of the last header of `type` (0 without one).
U32 QJSesLastCount(const QJ_SES_TYPE_HEADERS& t, U8 type, bool* found = nullptr);
// The enclosure list's element counts: each the last header of its type
// (slots: of a device slot or array device slot header).
struct QJ_SES_ELEMENT_COUNTS {
    U32 slots = 0, ps = 0, fans = 0, temps = 0, alarms = 0, sims = 0;
};
QJ_SES_ELEMENT_COUNTS QJSesElementCounts(const QJ_ENCL_CONFIG_T* config);
// The counts into an enclosure list entry of either layout.
template <typename Info>
void QJPutElementCounts(const QJ_SES_ELEMENT_COUNTS& c, Info* out) {
    out->psCount = U8(c.ps);
    out->fanCount = U8(c.fans);
    out->tempSensorCount = U8(c.temps);
    out->alarmCount = U8(c.alarms);
    out->SIMCount = U8(c.sims);
}

U32 QJSesElemOffset(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, U8 elementType, U32 index);
void QJSwapBytes(const void* src, void* dst, U32 length);
void QJFillEnclStatus(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_T* status,
                      const U8* page2, U32 pageBytes);
void QJFillEnclStatusEx(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_EX_T* statusEx,
                        const U8* page2, U32 pageBytes);
void QJFillEnclElemHealth(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health);

// Threshold Out page 5 from a Threshold In page of `valid` bytes with the
// new warning limits, checked against sensor 0's critical limits; 0x8019
// for limits out of range or an element past the page.
U32 QJBuildThresholdOut(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, const U8* page5, U32 valid,
                        U8 highWarning, U8 lowWarning, std::vector<U8>* out);
// Enclosure Control page 2 that turns the power supplies off through their
// overall element; 0x8019 when the element lies past the page.
U32 QJBuildPowerOffControl(CQJDebug* d, const QJ_ENCL_CONFIG_T* config, const U8* page2, U32 valid,
                           std::vector<U8>* out);

// The receptacle of a device's 4-character connector name among the
// connector entries of manufacturing page 7 (`length` bytes): the first
// entry whose name the device name matches (equal for all four, or the
// first difference a space in the device name or the end of the entry's
// name) gives its ReceptacleID 1-8 less 1; otherwise, and for a name that
// begins with a space, 255. `fn` names the caller in the log line of an
// invalid receptacle.
U8 QJConnectorReceptacle(CQJDebug* d, const U8* man7, U32 length, const U8* name, const char* fn);

}  // namespace qjcore
