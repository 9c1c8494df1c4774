// The mapping's filter and the event list, the same for both libraries.
#include "hbalib/src/core/QjEventMap.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

// The caller passes its logging decision as `wanted`, so each failure site stays a single call. A
// line longer than 255 characters is cut, since vsnprintf always terminates within the buffer.
__attribute__((format(printf, 3, 4))) void logLine(bool wanted, const QJ_EVENT_LIST_PROFILE& profile, const char* format, ...) {
    if (!wanted)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    profile.log(line);
}

}  // namespace

// Classes compare by order, locales as bit masks: a row of locale 2 fails a filter of locale 4
// whatever its class, and a row of locale 0 passes no filter.
bool QJRowPassesFilter(const QJ_EVENT_DESCRIPTION* row, KX_EVT_CLASS_LOCALE filter) {
    return row && row->eventClass >= filter.kxEventClassLocale.eventClass &&
           (row->locale & filter.kxEventClassLocale.locale) != 0;
}

// The record's code must be set beforehand, as it selects the row. A record that is filtered out
// or finds no room is left unstamped and uncounted. For a row without arguments `text` is ignored,
// so it may be empty.
void QJMapOutput::accept(KX_EVT_DETAIL& record, const char* text) {
    const QJ_EVENT_DESCRIPTION* row = rowOf(record.code);
    if (!QJRowPassesFilter(row, filter) || !room())
        return;
    QJStampRecord(record, *row, row->argType == KX_EVT_ARGS_NONE ? row->description : text);
    records[produced++] = record;
}

bool QJNewContext(U32 (*last)(U32 ctrlId), void (*store)(U32 ctrlId, U32 context), U32 ctrlId,
                  U32 context) {
    // A stored 0 means nothing is cached yet, so a context of 0 counts as new even when it equals
    // the stored value.
    const U32 stored = last(ctrlId);
    if (stored != 0 && stored == context)
        return false;
    store(ctrlId, context);
    return true;
}

bool QJMapControllerLogEntry(U32 logCode, const U8* logData, KX_EVT_DETAIL& record, char* text, size_t size) {
    switch (logCode) {
        case 1:
            record.code = 0;
            record.args.pci.vendorId = GetField<U16>(logData, 8);
            record.args.pci.deviceId = GetField<U16>(logData, 10);
            record.args.pci.subVendorId = GetField<U16>(logData, 12);
            record.args.pci.subDeviceId = GetField<U16>(logData, 14);
            // The device ids go before the vendor ids here, unlike the fields above: the order has
            // to follow the conversions in the row's description.
            QJRowPrint(text, size, record.code, unsigned(record.args.pci.deviceId), unsigned(record.args.pci.vendorId),
                     unsigned(record.args.pci.subDeviceId), unsigned(record.args.pci.subVendorId));
            return true;
        case 2:
            record.code = 20;
            return true;
        case 3:
            record.code = 21;
            // At most 20 characters: the rest of the entry's data.
            for (U32 i = 0; i < 20 && logData[8 + i] != 0; ++i)
                record.args.str[i] = char(logData[8 + i]);
            // The copy above writes no terminator, so the string ends properly only if the record
            // was zeroed before the call.
            QJRowPrint(text, size, record.code, static_cast<const char*>(record.args.str));
            return true;
        case 4:
            record.code = 22;
            return true;
        case 30:
            record.code = 222;
            return true;
        default:
            return false;
    }
}

// For example, 0x90 (now 9, before 0) gives 224 and 0x09 gives 223, while 0x9A, a mere change of
// speed, gives 0.
U32 QJWidePortEventCode(U8 linkRate) {
    const U8 current = linkRate >> 4, previous = linkRate & 0x0F;
    if (current <= 7 && previous > 7)
        return 223;
    if (current > 7 && previous <= 7)
        return 224;
    return 0;
}

bool QJMapWidePort(QJMapOutput& out, U32 context, U32 (*now)(), U8 linkRate, U32 port, U32 phy) {
    const U32 code = QJWidePortEventCode(linkRate);
    if (code == 0)
        return true;
    // Only a full output returns false and so ends the caller's list; a record the filter rejects
    // still returns true.
    if (!out.room())
        return false;
    KX_EVT_DETAIL record{};
    char text[sizeof record.description] = {};
    record.seqNum = context;
    record.timeStamp = now();
    record.code = code;
    record.args.portPhy.port = port;
    record.args.portPhy.phy = phy;
    QJRowPrint(text, sizeof text, code, int(port), int(phy));
    out.accept(record, text);
    return true;
}

U32 QJGetEventDetails(U32 ctrlId, U32 seqNum, U32 dataSize, KX_EVT_CLASS_LOCALE classLocale, KX_EVT_LIST* list,
                      const QJ_EVENT_LIST_PROFILE& profile) {
    const char* fn = "GetEventDetailsFunc";
    // Room for one record at least: a smaller list could take none.
    if (dataSize < kxEvtListSize(1)) {
        logLine(true, profile, "%s: dataSize (0x%x) < KX_EVT_LIST (0x%x)", fn, dataSize, kxEvtListSize(1));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    // The reader may enlarge the page with realloc: it is malloc'd.
    MPI2_CONFIG_PAGE_LOG_0* raw =
        static_cast<MPI2_CONFIG_PAGE_LOG_0*>(qjcore::QJZeroAlloc(sizeof(MPI2_CONFIG_PAGE_LOG_0)));
    if (raw == nullptr) {
        logLine(profile.logsEveryFailure, profile, "%s: [pLogPage0] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // From here on an early return leaves a list with count 0; the failures above leave the
    // caller's buffer untouched.
    std::memset(list, 0, dataSize);
    U32 rval = profile.readLogPage0(ctrlId, &raw);
    // Ownership starts only after the read, because the reader may have replaced the pointer; an
    // owner made earlier would free the old address.
    const std::unique_ptr<MPI2_CONFIG_PAGE_LOG_0, void (*)(void*)> page(raw, std::free);
    // The reader keeps the count within the bytes the adapter filled.
    if (rval != 0 || !page || page->NumLogEntries == 0)
        return rval;
    std::unique_ptr<CCircularQueue> queue(new (std::nothrow) CCircularQueue());
    if (!queue) {
        // The status is 0 at this point, so the caller sees success with an empty list.
        if (!profile.snapshotFailureFails)
            return rval;
        logLine(profile.logsEveryFailure, profile, "%s: [pFwEvtQueue] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    queue->construct(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
    QJ_IR_MAP_EVENT_T map{};
    map.queue = queue.get();
    map.ctrlId = ctrlId;
    map.classLocale = classLocale;
    map.seqNum = seqNum;
    // The count is 16 bits wide: without the cap, room for 65536 records would become a capacity
    // of 0.
    map.count = U16(std::min<U32>((dataSize - offsetof(KX_EVT_LIST, event)) / sizeof(KX_EVT_DETAIL), 0xFFFF));
    rval = profile.mapFirmwareLog(&map, list->event);
    // The mapping has replaced the capacity with the number of records produced, so the count is
    // read only after it.
    list->count = map.count;
    return rval;
}

U32 QJGetEventDetailsCommand(QJ_LIB_CMD_PARAM_T* p, const QJ_EVENT_LIST_PROFILE& profile) {
    if (p->pData == nullptr) {
        logLine(profile.logsEveryFailure, profile, "%s: [plcp] OR [pData] is NULL", "GetEventDetails");
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    KX_EVT_CLASS_LOCALE filter;
    filter.w = p->cmdParam_4b[0];
    return QJGetEventDetails(p->ctrlId, p->evtRef.seqNum, p->dataSize, filter, static_cast<KX_EVT_LIST*>(p->pData),
                             profile);
}

}  // namespace qjcore
