// The mapping's filter and the event list, the same for both libraries.
#include "hbalib/src/core/QjEventMap.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

void logLine(bool wanted, const QJ_EVENT_LIST_PROFILE& profile, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void logLine(bool wanted, const QJ_EVENT_LIST_PROFILE& profile, const char* format, ...) {
    if (!wanted)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    profile.log(line);
}

struct FreePage {
    void operator()(MPI2_CONFIG_PAGE_LOG_0* page) const { std::free(page); }
};

}  // namespace

bool QJRowPassesFilter(const QJ_EVENT_DESCRIPTION* row, KX_EVT_CLASS_LOCALE filter) {
    return row && row->eventClass >= filter.kxEventClassLocale.eventClass &&
           (row->locale & filter.kxEventClassLocale.locale) != 0;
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
        static_cast<MPI2_CONFIG_PAGE_LOG_0*>(std::calloc(1, sizeof(MPI2_CONFIG_PAGE_LOG_0)));
    if (raw == nullptr) {
        logLine(profile.logsEveryFailure, profile, "%s: [pLogPage0] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::memset(list, 0, dataSize);
    U32 rval = profile.readLogPage0(ctrlId, &raw);
    std::unique_ptr<MPI2_CONFIG_PAGE_LOG_0, FreePage> page(raw);
    // The reader keeps the count within the bytes the adapter filled.
    if (rval != 0 || !page || page->NumLogEntries == 0)
        return rval;
    std::unique_ptr<CCircularQueue> queue(new (std::nothrow) CCircularQueue());
    if (!queue) {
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
    map.count = U16(std::min<U32>((dataSize - offsetof(KX_EVT_LIST, event)) / sizeof(KX_EVT_DETAIL), 0xFFFF));
    rval = profile.mapFirmwareLog(&map, list->event);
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
