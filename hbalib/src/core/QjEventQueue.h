// Serves the event parts of both access libraries: the sorted snapshot of one
// event source (the driver's event log, the firmware log page, the library's
// event store) with its lookups, and the count of what is new in it from a
// registration's next number.
#pragma once

#include <cstddef>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"

namespace qjcore {

enum : U8 { QJ_QUEUE_DRIVER = 0, QJ_QUEUE_FIRMWARE_LOG = 1, QJ_QUEUE_STORE = 2 };

struct CCircularQueue {
    U8 kind = 0;
    U64 seqSpace = 0;    // 2^32 driver log and store, 2^16 firmware log
    U32 recordSize = 0;  // 200, 48, 256
    std::vector<U32> m_seqQueue;     // sorted ascending
    std::vector<U8> m_evtDataQueue;  // records sorted by their number
    U16 m_count = 0;

    // Takes a copy of maxEvents records of the kind (a driver log ends at
    // its first unused record) and sorts them by their number.
    void construct(U8 sourceKind, const void* records, U16 maxEvents);
    const U8* record(S16 index) const { return m_evtDataQueue.data() + static_cast<size_t>(index) * recordSize; }
    S16 GetElementIndex(U32 seq) const;
    S16 GetNewestElementIndex() const;
    S16 GetOldestElementIndex() const;
};

// How a library counts: whether a count beyond the snapshot's records is
// taken as the snapshot's count (true) or as nothing new (false), and what
// it does when events fell out of the source before they were delivered
// (the device cache may miss what they changed; null: nothing).
struct QJ_QUEUE_COUNT_POLICY {
    bool capAtCount;
    void (*lostEvents)(U32 ctrlId);
};

// The number of records newer than *nextSeq; when events were lost,
// *nextSeq moves to the oldest record held.
U16 QJQueueCount(const CCircularQueue& q, U32* nextSeq, U32 ctrlId, const QJ_QUEUE_COUNT_POLICY& policy);

// The new records of a snapshot from *seqNum on: their count, and in *first
// the index of the first. A number the snapshot holds is counted from its
// place to the newest, across a wrap of the numbers too; any other number is
// counted by the library's rule (nothing new yet, or events lost: the count
// starts at the oldest).
U16 QJNewElements(const CCircularQueue& q, U32* seqNum, U32 ctrlId, S16* first, const QJ_QUEUE_COUNT_POLICY& policy);

// The numbers of a firmware log snapshot: newest, oldest (also the clear
// number) and the newest entry of time 0 (boot and shutdown).
void QJLogSequenceInfo(const CCircularQueue& q, KX_EVT_LOG_INFO* info);

}  // namespace qjcore
