// Serves both access libraries with the enclosure steps that do not depend on
// how a library reaches its devices: the diagnostic page requests to an
// enclosure processor, the status records, power-off, new temperature
// warning limits and the configuration and status commands. What a library
// does its own way (finding the device, sending the frame, reading page 1,
// its log lines) comes in its profile.
#pragma once

#include <vector>

#include "hbalib/src/core/QjDebug.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "hbalib/src/core/QjSesPages.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjcore {

// The device cache's view of the device a page goes to.
struct QJSesTarget {
    U16 targetId = 0;
    U16 devHandle = 0;
    U16 deviceId = 0;
    U16 enclDeviceId = 0;
};

template <typename Entry>
QJSesTarget QJSesTargetOf(const Entry& e) {
    return {e.targetId, e.devHandle, e.deviceId, e.enclDeviceId};
}
// A library's lookups as the profile takes them: its controller and its
// cache entry of a device id.
template <auto GetCtrl>
bool QJKnownCtrl(U32 ctrlId) {
    return GetCtrl(ctrlId) != nullptr;
}
template <typename Entry, auto Find>
bool QJSesLookup(U32 ctrlId, U16 deviceId, QJSesTarget* target) {
    Entry e{};
    if (!Find(ctrlId, deviceId, &e))
        return false;
    *target = QJSesTargetOf(e);
    return true;
}

struct QJEnclAccess {
    CQJDebug* debug;
    QJLogFn log;
    // Ends each of the library's own log lines ("" or "\n").
    const char* eol;
    bool (*knownCtrl)(U32 ctrlId);
    bool (*lookup)(U32 ctrlId, U16 deviceId, QJSesTarget* target);
    U32 (*send)(U32 ctrlId, const QJSesTarget& target, QJSesRequest& request);
    // A standard INQUIRY of the device.
    U32 (*inquiry)(U32 ctrlId, const QJSesTarget& target, U16 length, U8* buffer);
    // Whether page 0 is asked with the page code valid bit set as well.
    bool pageCodeValidForPage0;
    // A refused request after which page 1 is read again and the request
    // repeated, for an enclosure of several secondary subenclosures; null:
    // the library never repeats one.
    bool (*configChanged)(QJ_SCSI_PASSTHRU_T* head);
    // 1 for an enclosure of several secondary subenclosures; null: the
    // library takes every enclosure as one.
    U32 (*multipleSecondary)(U32 ctrlId, U16 enclDeviceId);
    U32 (*fireConfig)(U32 ctrlId, U16 enclDeviceId, QJ_ENCL_CONFIG_T* config);
    // A page longer than its buffer is read again at its own length.
    bool growPages;
    U32 statusPageBytes;
    U32 statusExPageBytes;
    // Logged when page 1 fails for the extended status (null: not logged),
    // and the lines of its header walk ("%s" for the function; the type; a
    // page with both kinds of slot).
    const char* statusExConfigFailed;
    const char* unknownType;
    const char* bothSlotTypes;
    // Power-off refuses an enclosure that reports no power supply.
    bool shutdownNeedsPowerSupply;
    const char* shutdownFn;
    // The status of a failed Threshold In read (0: the read's own).
    U32 thresholdReadFailed;
    // The commands log their refused arguments, and check the size before
    // the buffer.
    bool commandChecksLogged;
    bool commandSizeFirst;
};

// RECEIVE DIAGNOSTIC RESULTS of one page into `buffer`, at most `length`
// bytes (the number that arrived into `received` when given). 0x820C for
// an unknown controller or device, 0x800E for a device that is not its own
// enclosure, 0x8019 when a repeat after a configuration change fails, else
// the request's status.
U32 QJGetEnclosurePages(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U8 pageCode,
                        U32 length, U8* buffer, U32* received);
// A page into `page` (`length` bytes, more as growPages says) with the
// bytes of it that count.
U32 QJReadEnclPage(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U8 pageCode, U32 length,
                   std::vector<U8>* page, U32* valid);
// SEND DIAGNOSTIC (page format) of `length` bytes from `buffer`.
U32 QJSetEnclosurePages(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U32 length,
                        const U8* buffer);

// The status records from page 1 and page 2. The counts come from the last
// type header of each class (slots from types 1 and 23). A `length` below
// the record's size returns 0 with the header alone filled.
U32 QJEnclStatusFunc(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U32 length,
                     QJ_ENCL_STATUS_T* status);
U32 QJEnclStatusExFunc(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U32 length,
                       QJ_ENCL_STATUS_EX_T* statusEx);

// Powers the enclosure off through its power supplies' overall element.
U32 QJShutdownEncl(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId);
// New warning limits on the temperature sensors' overall element.
U32 QJSetTempWarnings(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, U8 highWarning,
                      U8 lowWarning);

// The enclosure lists' type of an enclosure: SES or SGPIO from the cache's
// kind (1, 2), else SAF-TE for a processor device whose INQUIRY says so,
// else unknown. `fn` names the list in the log line.
U8 QJEnclosureType(const QJEnclAccess& a, U32 ctrlId, const QJSesTarget& target, U8 enclType,
                   U8 scsiDevType, const char* fn);
// CRIT of page 2 into *isFault (0 when too little of the page arrived;
// QJ_ENCL_FAULT_UNREAD, logged, when the page could not be read). Returns 0.
U32 QJEnclFault(const QJEnclAccess& a, U32 ctrlId, U16 enclDeviceId, const char* fn, U8* isFault);

// Commands (1, 5), (8, 0), (8, 1) and (8, 5): an enclosure list (the
// extended one with cmdParam_1b[0] 1, at least 40 bytes), the
// configuration record, and the status records with their size into
// dataSize.
U32 QJGetEnclList(const QJEnclAccess& a, QJ_LIB_CMD_PARAM_T* p, U32 (*list)(U32, KX_ENCL_LIST*),
                  U32 (*extended)(U32, QJ_LIB_CMD_PARAM_T*));
U32 QJGetEnclConfig(const QJEnclAccess& a, QJ_LIB_CMD_PARAM_T* p);
U32 QJGetEnclStatus(const QJEnclAccess& a, QJ_LIB_CMD_PARAM_T* p);
U32 QJGetEnclStatusEx(const QJEnclAccess& a, QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjcore
