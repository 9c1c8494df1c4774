// The library event store: copies in and out under one leaf lock.
#include "hbalib/src/core/QjEventStore.h"

#include <cstring>

namespace qjcore {

QJStoreSnapshot QJEventStore::snapshot(U8 position) {
    QJStoreSnapshot snap;
    if (position >= QJ_STORE_POSITIONS)
        return snap;
    std::lock_guard<std::mutex> lock(m_);
    snap.records = positions_[position].records;
    snap.nextSeq = positions_[position].nextSeq;
    return snap;
}

void QJEventStore::clear(U8 position) {
    if (position >= QJ_STORE_POSITIONS)
        return;
    std::lock_guard<std::mutex> lock(m_);
    positions_[position].records.clear();
}

bool QJEventStore::append(U8 position, KX_EVT_DETAIL record) {
    if (position >= QJ_STORE_POSITIONS)
        return false;
    std::lock_guard<std::mutex> lock(m_);
    Position& p = positions_[position];
    if (p.records.size() >= QJ_STORE_RECORDS)
        return false;
    record.seqNum = p.nextSeq++;
    p.records.push_back(record);
    return true;
}

std::vector<KX_EVT_DETAIL> QJStoreRecordsFrom(const CCircularQueue& q, S16 first, U32 count) {
    std::vector<KX_EVT_DETAIL> out(count);
    for (U32 i = 0; i < count && q.m_count != 0; ++i)
        std::memcpy(&out[i], q.record(S16((U32(first) + i) % q.m_count)), sizeof out[i]);
    return out;
}

}  // namespace qjcore
