// Sorted snapshots of one event source (driver log, firmware log, library
// store) and the count of what is new in one from a registration's next
// number.
#include <algorithm>
#include <cstring>
#include <new>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEvents.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

U32 recordSeq(U8 kind, const U8* record) {
    U32 seq = 0;
    switch (kind) {
    case QJ_QUEUE_DRIVER:
        std::memcpy(&seq, record + offsetof(MPI_EVENTS_QUEUE, context), sizeof seq);
        return seq;
    case QJ_QUEUE_FIRMWARE_LOG: {
        U16 s = 0;
        std::memcpy(&s, record + offsetof(MPI2_LOG_0_ENTRY, LogSequence), sizeof s);
        return s;
    }
    default:
        std::memcpy(&seq, record + offsetof(KX_EVT_DETAIL, seqNum), sizeof seq);
        return seq;
    }
}

U32 recordSizeOf(U8 kind) {
    switch (kind) {
    case QJ_QUEUE_DRIVER:
        return sizeof(MPI_EVENTS_QUEUE);
    case QJ_QUEUE_FIRMWARE_LOG:
        return sizeof(MPI2_LOG_0_ENTRY);
    default:
        return sizeof(KX_EVT_DETAIL);
    }
}

// The number a registration delivered last, in the source's own space.
U32 previous(const CCircularQueue* q, U32 n) { return U32((U64(n) + q->seqSpace - 1) % q->seqSpace); }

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

}  // namespace

U32 CCircularQueue_Constructor(CCircularQueue** out, U8 kind, const void* records, U16 maxEvents) {
    const char* fn = "CCircularQueue_Constructor";
    auto* q = new (std::nothrow) CCircularQueue();
    if (!q) {
        DebugLog(8, "%s: [CCircularQueue] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    q->kind = kind;
    q->recordSize = recordSizeOf(kind);
    q->seqSpace = kind == QJ_QUEUE_FIRMWARE_LOG ? (U64(1) << 16) : (U64(1) << 32);
    if (maxEvents == 0 || !records) {
        DebugLog(2, "%s: No events", fn);
        *out = q;
        return 0;
    }
    const U8* src = static_cast<const U8*>(records);
    q->m_evtDataQueue.assign(src, src + size_t(maxEvents) * q->recordSize);
    U16 count = maxEvents;
    if (kind == QJ_QUEUE_DRIVER) {
        // An unused record (event code 0) ends what the driver filled.
        count = 0;
        while (count < maxEvents) {
            U32 code = 0;
            std::memcpy(&code, q->record(S16(count)), sizeof code);
            if (code == 0)
                break;
            ++count;
        }
    }
    q->m_count = count;
    q->m_evtDataQueue.resize(size_t(count) * q->recordSize);
    // Sort the records by their number (stable, as the numbers are unique
    // in a well-formed source).
    std::vector<U32> order(count);
    for (U32 i = 0; i < count; ++i)
        order[i] = i;
    std::vector<U8> sorted(q->m_evtDataQueue.size());
    std::stable_sort(order.begin(), order.end(), [&](U32 a, U32 b) {
        return recordSeq(kind, q->record(S16(a))) < recordSeq(kind, q->record(S16(b)));
    });
    for (U32 i = 0; i < count; ++i)
        std::memcpy(sorted.data() + size_t(i) * q->recordSize, q->record(S16(order[i])), q->recordSize);
    q->m_evtDataQueue.swap(sorted);
    q->m_seqQueue.resize(count);
    for (U32 i = 0; i < count; ++i)
        q->m_seqQueue[i] = recordSeq(kind, q->record(S16(i)));
    *out = q;
    return 0;
}

void CCircularQueue_dtor(CCircularQueue* queue) { delete queue; }

S16 GetNewestElementIndex(const CCircularQueue* q) {
    if (!q || q->m_count == 0)
        return -1;
    const U32 count = q->m_count;
    if (count >= U32(q->m_seqQueue[count - 1] - q->m_seqQueue[0]))
        return S16(count - 1);
    // The numbers wrapped: the newest is the last one before the jump.
    for (U32 i = 0; i + 1 < count; ++i)
        if (q->m_seqQueue[i + 1] - q->m_seqQueue[i] > 1)
            return S16(i);
    return -1;
}

S16 GetOldestElementIndex(const CCircularQueue* q) {
    if (!q || q->m_count == 0)
        return -1;
    const S16 newest = GetNewestElementIndex(q);
    return S16((newest + 1) % q->m_count);
}

S16 GetElementIndex(const CCircularQueue* q, U32 seq) {
    if (!q || q->m_count == 0)
        return -1;
    // The numbers are sorted: a lookup by value finds a number on either
    // side of a wrap alike.
    const U32 want = U32(U64(seq) % q->seqSpace);
    auto end = q->m_seqQueue.begin() + q->m_count;
    auto it = std::lower_bound(q->m_seqQueue.begin(), end, want);
    if (it == end || *it != want)
        return -1;
    return S16(it - q->m_seqQueue.begin());
}

U16 GetQueueCount(const CCircularQueue* q, U32* nextSeq, U32 ctrlId) {
    if (!q || !nextSeq || !GetCtrl(ctrlId))
        return 0;
    const S16 newest = GetNewestElementIndex(q);
    if (newest < 0)
        return 0;
    const U32 newestNum = q->m_seqQueue[U32(newest)];
    U32 n = U32(U64(*nextSeq) % q->seqSpace);
    // Events were lost when neither the last delivered number nor the next
    // one is held any more; a next number equal to the oldest held lost
    // nothing.
    if (GetElementIndex(q, previous(q, n)) < 0 && GetElementIndex(q, n) < 0) {
        if (newestNum < n)
            return 0;
        // The store holds only the monitors' latest pass: numbers of an
        // earlier pass are gone by design, not lost.
        if (q->kind != QJ_QUEUE_STORE)
            rebuildAfterLostEvents(ctrlId);
        n = q->m_seqQueue[U32(GetOldestElementIndex(q))];
        *nextSeq = n;
    }
    S32 f = S32(U32(newestNum - n + 1));
    if (newestNum < n && f < 0)
        f = S32(U32(f) + U32(q->seqSpace - q->m_seqQueue[0]));
    if (f <= 0)
        return 0;
    return U16(std::min<U32>(U32(f), q->m_count));
}

}  // namespace qjit
