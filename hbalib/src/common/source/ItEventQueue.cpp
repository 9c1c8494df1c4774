// Sorted snapshots of one event source (driver log, firmware log, library
// store) and the count of what is new in one from a registration's next
// number, over the core's snapshot with this library's counting rules.
#include <new>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEvents.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// Events fell out of the source before they were delivered: the device
// cache may miss what they changed, so it is rebuilt, under the
// controller's mutex as every command's use of it is.
void rebuildAfterLostEvents(U32 ctrlId) {
    const char* fn = "GetQueueCount";
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (!ctrl)
        return;
    DebugLog(2, "%s: BUFFER OVERFLOW CASE hence updating cache", fn);
    QJMutexLock lock(GetCtrlMutex(ctrl));
    if (lock.status() != 0) {
        DebugLog(8, "%s: controller mutex acquire failed 0x%x", fn, lock.status());
        return;
    }
    UpdateCtrlCache(ctrl);
    if (IsUpdateCtrlCacheAborted()) {
        // Another rebuild holds the cache: entering its gate waits for that
        // rebuild to put its cache in place, or for the library's stop.
        DebugLog(2, "%s: Waiting for UpdateCtrlCache to complete", fn);
        if (WaitAndGetReadAccess(0))
            StopAccess();
    }
}

// A count beyond the snapshot is taken as the snapshot's whole count.
constexpr qjcore::QJ_QUEUE_COUNT_POLICY kPolicy{true, rebuildAfterLostEvents};

}  // namespace

U32 CCircularQueue_Constructor(CCircularQueue** out, U8 kind, const void* records, U16 maxEvents) {
    const char* fn = "CCircularQueue_Constructor";
    auto* q = new (std::nothrow) CCircularQueue();
    if (!q) {
        DebugLog(8, "%s: [CCircularQueue] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    if (maxEvents == 0 || !records)
        DebugLog(2, "%s: No events", fn);
    q->construct(kind, records, maxEvents);
    *out = q;
    return 0;
}

void CCircularQueue_dtor(CCircularQueue* queue) { delete queue; }

S16 GetNewestElementIndex(const CCircularQueue* q) { return q ? q->GetNewestElementIndex() : S16(-1); }

S16 GetOldestElementIndex(const CCircularQueue* q) { return q ? q->GetOldestElementIndex() : S16(-1); }

S16 GetElementIndex(const CCircularQueue* q, U32 seq) { return q ? q->GetElementIndex(seq) : S16(-1); }

// Counted its own way: a count beyond the snapshot is the whole snapshot here, nothing new there.
const qjcore::QJ_QUEUE_COUNT_POLICY& QueueCountPolicy() { return kPolicy; }

U16 GetQueueCount(const CCircularQueue* q, U32* nextSeq, U32 ctrlId) {
    if (!q || !nextSeq || !GetCtrl(ctrlId))
        return 0;
    return qjcore::QJQueueCount(*q, nextSeq, ctrlId, kPolicy);
}

}  // namespace qjit
