// Serves the event mapping of both access libraries: the request that names
// a source snapshot and the records wanted from it, the filter test on a
// catalogue row, the record output that keeps to the caller's room and the
// walk of a snapshot's new records, the entries both libraries map alike,
// and the event list (command 7.1) from the firmware log.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjEventCatalogue.h"
#include "hbalib/src/core/QjEventQueue.h"
#include "hbalib/src/core/QjEventText.h"
#include "hbalib/src/core/QjMutex.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"

namespace qjcore {

struct QJ_IR_MAP_EVENT_T {
    const CCircularQueue* queue;
    U32 ctrlId;
    KX_EVT_CLASS_LOCALE classLocale;
    U32 seqNum;  // first wanted; moved forward when events were lost
    U16 count;   // in: capacity; out: records produced
    U16 reserved;
};

// Class at least the filter's, locales meet; no row never passes.
bool QJRowPassesFilter(const QJ_EVENT_DESCRIPTION* row, KX_EVT_CLASS_LOCALE filter);

// A library's catalogue row of a code (null for none).
using QJEventRowOf = const QJ_EVENT_DESCRIPTION* (*)(U32 code);

// The records of one mapping: one is written only when its row passes the
// filter and there is room, stamped with the row's class, locale, argument
// type and `text` (the row's own text for a row without arguments).
struct QJMapOutput {
    KX_EVT_CLASS_LOCALE filter;
    KX_EVT_DETAIL* records;
    U32 capacity;
    QJEventRowOf rowOf;
    U32 produced = 0;

    bool room() const { return produced < capacity; }
    void accept(KX_EVT_DETAIL& record, const char* text);
};

// Walks the snapshot's new records from seqNum on in queue order while `out`
// has room; each(raw record) returns false to end the walk. It wraps at the
// snapshot's own count: a driver's log may hold fewer than it has room for.
template <class Each>
void QJWalkNewRecords(QJ_IR_MAP_EVENT_T& map, const QJ_QUEUE_COUNT_POLICY& policy, const QJMapOutput& out,
                      Each each) {
    if (!map.queue)
        return;
    S16 index = -1;
    const U16 n = QJNewElements(*map.queue, &map.seqNum, map.ctrlId, &index, policy);
    for (U16 i = 0; i < n && out.room(); ++i) {
        if (!each(map.queue->record(index)))
            return;
        index = S16((index + 1) % map.queue->m_count);
    }
}

// Whether a driver event's context is new to the controller's cache (the
// stored one 0 or another), then stored: one rebuild serves the event.
bool QJNewContext(U32 (*last)(U32 ctrlId), void (*store)(U32 ctrlId, U32 context), U32 ctrlId,
                  U32 context);

// Either library's mapping: the map's count gives the capacity and holds
// the records produced at every end. An unknown controller (null) maps
// nothing. Output is QJMapOutput, the controller's id and record; each(out,
// the snapshot's next record as a Record) returns false to end the walk.
template <class Output, class Record, class Ctrl, class Each>
U32 QJMapNewRecords(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records, Ctrl* ctrl, QJEventRowOf rowOf,
                    const QJ_QUEUE_COUNT_POLICY& policy, Each each) {
    const U32 capacity = map->count;
    map->count = 0;
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    Output out{{map->classLocale, records, capacity, rowOf}, map->ctrlId, ctrl};
    QJWalkNewRecords(*map, policy, out, [&](const U8* raw) {
        Record record;
        std::memcpy(&record, raw, sizeof record);
        return each(out, record);
    });
    map->count = U16(out.produced);
    return 0;
}

// The mapping under the controller's mutex (null: unknown controller); one
// not run maps nothing. The HBA library answers with the release's status,
// the integrated-RAID library with the mapping's.
template <class Body, class NotTaken>
U32 QJMapLocked(QJ_IR_MAP_EVENT_T* map, QJ_MUTEX* mutex, bool releaseStatus, Body body,
                NotTaken notTaken) {
    const U32 rc = mutex ? QJAcquireMutex(mutex) : U32(QJ_STATUS_INVALID_CTRL);
    if (rc != 0) {
        if (mutex)
            notTaken(rc);
        map->count = 0;
        return rc;
    }
    const U32 mapped = body();
    const U32 released = QJReleaseMutex(mutex);
    return releaseStatus ? released : mapped;
}

// The shared catalogue's text of a row whose conversions take these
// arguments (the rows below read alike in both libraries' catalogues).
template <typename... Args>
void QJRowPrint(char* text, size_t size, U32 code, Args... args) {
    QJPrintFormat(text, size, EventDescription[code].description, args...);
}

// A drive word that names no drive.
inline KX_EVT_ARG_PD QJUnknownPd() {
    KX_EVT_ARG_PD pd;
    pd.w = 0xFFFFFFFF;
    return pd;
}
// The drive word of a device cache entry (either library's).
template <class Entry>
KX_EVT_ARG_PD QJPdOf(const Entry& e) {
    KX_EVT_ARG_PD pd;
    pd.deviceId = e.deviceId;
    pd.enclIndex = U8(e.enclIndex);
    pd.slotNumber = e.slotNumber;
    return pd;
}

// The firmware log entries both libraries map alike: controller boot (log
// code 1), flash error, image and success (2-4) and NVRAM mismatch (30).
// Fills the record's code and arguments and, for a row with arguments, its
// text (at most size bytes, terminated); false for another log code.
bool QJMapControllerLogEntry(U32 logCode, const U8* logData, KX_EVT_DETAIL& record, char* text, size_t size);

// The event of a phy's link change in a SAS topology list, from the entry's
// link rate (current rate in the high nibble, previous in the low; above 7
// a link): 223 link lost, 224 link restored, 0 neither.
U32 QJWidePortEventCode(U8 linkRate);
// A phy's link change: its event's record, if the rate names one, stamped
// with now() (asked only then); false when there was no room for it.
bool QJMapWidePort(QJMapOutput& out, U32 context, U32 (*now)(), U8 linkRate, U32 port, U32 phy);

// A SAS topology change list entry by entry, as many as it counts and its
// 192 data bytes hold: a device added or gone (reason 1, 2) goes to
// device(handle, reason, enclosure handle), a phy's link change (3) gives
// its wide-port record. Either ends the list when the output is full (a
// wide port's after full()).
template <class Device, class Full>
void QJMapSasTopology(QJMapOutput& out, const U8* d, U32 context, U32 (*now)(), Device device,
                      Full full) {
    for (U32 i = 0; i < d[8] && i < 45; ++i) {
        const U8* e = d + 12 + 4 * i;
        const U8 reason = e[3] & 0x0F;
        if ((reason == 1 || reason == 2) &&
            !device(GetField<U16>(e, 0), reason, GetField<U16>(d, 0)))
            return;
        if (reason == 3 && !QJMapWidePort(out, context, now, e[2], d[11], U32(d[9]) + i))
            return full();
    }
}

// What the event list takes from a library: its log page reader and
// mapping, and how it logs a failure line (the line names the function).
struct QJ_EVENT_LIST_PROFILE {
    U32 (*readLogPage0)(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page);
    U32 (*mapFirmwareLog)(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
    void (*log)(const char* line);
    bool logsEveryFailure;      // allocations and the data pointer too, not only the size
    bool snapshotFailureFails;  // an unallocated log snapshot fails the list, else it is empty
};

// The firmware log's records from seqNum on that pass the filter, as many
// as dataSize holds, in `list` (cleared first).
U32 QJGetEventDetails(U32 ctrlId, U32 seqNum, U32 dataSize, KX_EVT_CLASS_LOCALE classLocale, KX_EVT_LIST* list,
                      const QJ_EVENT_LIST_PROFILE& profile);
// Command 7.1 of the entry.
U32 QJGetEventDetailsCommand(QJ_LIB_CMD_PARAM_T* p, const QJ_EVENT_LIST_PROFILE& profile);

}  // namespace qjcore
