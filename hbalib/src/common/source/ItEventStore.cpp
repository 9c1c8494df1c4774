// The library event store: the monitors' records of their latest pass, per
// controller position, numbered by the position's own counter. A leaf lock
// keeps a reader from seeing a half-written record or count: writers and
// readers copy under it and take nothing else meanwhile.
#include <array>
#include <mutex>

#include "hbalib/src/common/source/ItEvents.h"

namespace qjit {

namespace {

constexpr size_t kPositions = QJ_AEN_MAX_CTRLS;

struct StorePosition {
    std::vector<KX_EVT_DETAIL> records;  // gQJEvent of the position, at most 128
    U32 nextSeq = 0;                     // gMaxQjitEvents
};

struct EventStore {
    std::mutex m;
    std::array<StorePosition, kPositions> positions;
};

// Never destroyed: monitors and delivery may still read it from the
// process's exit hook.
EventStore& store() {
    static EventStore* s = new EventStore();
    return *s;
}

}  // namespace

QjStoreSnapshot EventStoreSnapshot(U8 position) {
    QjStoreSnapshot snap;
    if (position >= kPositions)
        return snap;
    EventStore& s = store();
    std::lock_guard<std::mutex> lock(s.m);
    snap.records = s.positions[position].records;
    snap.nextSeq = s.positions[position].nextSeq;
    return snap;
}

void EventStoreClear(U8 position) {
    if (position >= kPositions)
        return;
    EventStore& s = store();
    std::lock_guard<std::mutex> lock(s.m);
    s.positions[position].records.clear();
}

bool EventStoreAppend(U8 position, KX_EVT_DETAIL record) {
    if (position >= kPositions)
        return false;
    EventStore& s = store();
    std::lock_guard<std::mutex> lock(s.m);
    StorePosition& p = s.positions[position];
    if (p.records.size() >= QJ_STORE_RECORDS)
        return false;
    record.seqNum = p.nextSeq++;
    p.records.push_back(record);
    return true;
}

}  // namespace qjit
