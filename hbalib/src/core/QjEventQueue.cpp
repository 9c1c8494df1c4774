// Sorted snapshots of one event source and the count of what is new in one.
#include "hbalib/src/core/QjEventQueue.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"

namespace qjcore {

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
U32 previous(const CCircularQueue& q, U32 n) { return U32((U64(n) + q.seqSpace - 1) % q.seqSpace); }

}  // namespace

void CCircularQueue::construct(U8 sourceKind, const void* records, U16 maxEvents) {
    kind = sourceKind;
    recordSize = recordSizeOf(kind);
    seqSpace = kind == QJ_QUEUE_FIRMWARE_LOG ? (U64(1) << 16) : (U64(1) << 32);
    m_seqQueue.clear();
    m_evtDataQueue.clear();
    m_count = 0;
    if (maxEvents == 0 || !records)
        return;
    const U8* src = static_cast<const U8*>(records);
    m_evtDataQueue.assign(src, src + size_t(maxEvents) * recordSize);
    U16 count = maxEvents;
    if (kind == QJ_QUEUE_DRIVER) {
        // An unused record (event code 0) ends what the driver filled.
        count = 0;
        while (count < maxEvents) {
            U32 code = 0;
            std::memcpy(&code, record(S16(count)), sizeof code);
            if (code == 0)
                break;
            ++count;
        }
    }
    m_count = count;
    m_evtDataQueue.resize(size_t(count) * recordSize);
    // Sorted by their number (stable, as the numbers are unique in a
    // well-formed source).
    std::vector<U32> order(count);
    for (U32 i = 0; i < count; ++i)
        order[i] = i;
    std::vector<U8> sorted(m_evtDataQueue.size());
    std::stable_sort(order.begin(), order.end(), [&](U32 a, U32 b) {
        return recordSeq(kind, record(S16(a))) < recordSeq(kind, record(S16(b)));
    });
    for (U32 i = 0; i < count; ++i)
        std::memcpy(sorted.data() + size_t(i) * recordSize, record(S16(order[i])), recordSize);
    m_evtDataQueue.swap(sorted);
    m_seqQueue.resize(count);
    for (U32 i = 0; i < count; ++i)
        m_seqQueue[i] = recordSeq(kind, record(S16(i)));
}

S16 CCircularQueue::GetNewestElementIndex() const {
    if (m_count == 0)
        return -1;
    const U32 count = m_count;
    if (count >= U32(m_seqQueue[count - 1] - m_seqQueue[0]))
        return S16(count - 1);
    // The numbers wrapped: the newest is the last one before the jump.
    for (U32 i = 0; i + 1 < count; ++i)
        if (m_seqQueue[i + 1] - m_seqQueue[i] > 1)
            return S16(i);
    return -1;
}

S16 CCircularQueue::GetOldestElementIndex() const {
    if (m_count == 0)
        return -1;
    const S16 newest = GetNewestElementIndex();
    return S16((newest + 1) % m_count);
}

S16 CCircularQueue::GetElementIndex(U32 seq) const {
    if (m_count == 0)
        return -1;
    // The numbers are sorted: a lookup by value finds a number on either
    // side of a wrap alike.
    const U32 want = U32(U64(seq) % seqSpace);
    auto end = m_seqQueue.begin() + m_count;
    auto it = std::lower_bound(m_seqQueue.begin(), end, want);
    if (it == end || *it != want)
        return -1;
    return S16(it - m_seqQueue.begin());
}

U16 QJQueueCount(const CCircularQueue& q, U32* nextSeq, U32 ctrlId, const QJ_QUEUE_COUNT_POLICY& policy) {
    const S16 newest = q.GetNewestElementIndex();
    if (newest < 0)
        return 0;
    const U32 newestNum = q.m_seqQueue[U32(newest)];
    U32 n = U32(U64(*nextSeq) % q.seqSpace);
    // Events were lost when neither the last delivered number nor the next
    // one is held any more; a next number equal to the oldest held lost
    // nothing.
    if (q.GetElementIndex(previous(q, n)) < 0 && q.GetElementIndex(n) < 0) {
        if (newestNum < n)
            return 0;
        // The store holds only the monitors' latest pass: numbers of an
        // earlier pass are gone by design, not lost.
        if (q.kind != QJ_QUEUE_STORE && policy.lostEvents)
            policy.lostEvents(ctrlId);
        n = q.m_seqQueue[U32(q.GetOldestElementIndex())];
        *nextSeq = n;
    }
    S32 f = S32(U32(newestNum - n + 1));
    if (newestNum < n && f < 0)
        f = S32(U32(f) + U32(q.seqSpace - q.m_seqQueue[0]));
    if (f <= 0)
        return 0;
    if (U32(f) > q.m_count)
        return policy.capAtCount ? q.m_count : U16(0);
    return U16(f);
}

U16 QJNewElements(const CCircularQueue& q, U32* seqNum, U32 ctrlId, S16* first, const QJ_QUEUE_COUNT_POLICY& policy) {
    const S16 newest = q.GetNewestElementIndex();
    if (newest < 0)
        return 0;
    *first = q.GetElementIndex(*seqNum);
    if (*first >= 0)
        return U16((newest - *first + q.m_count) % q.m_count + 1);
    const U16 n = QJQueueCount(q, seqNum, ctrlId, policy);
    if (n == 0)
        return 0;
    *first = q.GetElementIndex(*seqNum);
    if (*first < 0)
        *first = q.GetOldestElementIndex();
    return *first < 0 ? U16(0) : n;
}

void QJLogSequenceInfo(const CCircularQueue& q, KX_EVT_LOG_INFO* info) {
    const S16 newest = q.GetNewestElementIndex();
    const S16 oldest = q.GetOldestElementIndex();
    if (newest >= 0)
        info->newestSeqNum = q.m_seqQueue[U32(newest)];
    if (oldest >= 0) {
        info->oldestSeqNum = q.m_seqQueue[U32(oldest)];
        info->clearSeqNum = info->oldestSeqNum;
    }
    for (S16 i = newest; i >= 0; --i) {
        MPI2_LOG_0_ENTRY e;
        std::memcpy(&e, q.record(i), sizeof e);
        if (e.TimeStamp == 0) {
            info->shutdownSeqNum = e.LogSequence;
            info->bootSeqNum = e.LogSequence;
            break;
        }
    }
}

}  // namespace qjcore
