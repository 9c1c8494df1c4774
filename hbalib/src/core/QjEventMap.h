// Serves the event mapping of both access libraries: the request that names
// a source snapshot and the records wanted from it, the filter test on a
// catalogue row, and the event list (command 7.1) from the firmware log.
#pragma once

#include "hbalib/src/core/QjEventCatalogue.h"
#include "hbalib/src/core/QjEventQueue.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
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

// What the event list of a library takes from it: its log page reader and
// mapping, and how it logs a failure line (the line names the function).
struct QJ_EVENT_LIST_PROFILE {
    U32 (*readLogPage0)(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page);
    U32 (*mapFirmwareLog)(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
    void (*log)(const char* line);
    // Allocation failures and a missing data pointer are logged too (else
    // only a list too small is).
    bool logsEveryFailure;
    // A log snapshot that cannot be allocated fails the list (else the log
    // is taken as empty).
    bool snapshotFailureFails;
};

// The firmware log's records from seqNum on that pass the filter, as many
// as dataSize holds, in `list` (cleared first).
U32 QJGetEventDetails(U32 ctrlId, U32 seqNum, U32 dataSize, KX_EVT_CLASS_LOCALE classLocale, KX_EVT_LIST* list,
                      const QJ_EVENT_LIST_PROFILE& profile);
// Command 7.1 of the entry.
U32 QJGetEventDetailsCommand(QJ_LIB_CMD_PARAM_T* p, const QJ_EVENT_LIST_PROFILE& profile);

}  // namespace qjcore
