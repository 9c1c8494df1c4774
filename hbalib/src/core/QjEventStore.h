// Serves the event parts of both access libraries: the library event store,
// the monitors' records of their latest pass per controller position,
// numbered by the position's own counter. Each library keeps its own store
// (gQJEvent, gMaxQjitEvents; gMaxQjirEvents).
#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "hbalib/src/core/QjEventQueue.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"

namespace qjcore {

constexpr U32 QJ_STORE_POSITIONS = 64;
constexpr U32 QJ_STORE_RECORDS = 128;

struct QJStoreSnapshot {
    std::vector<KX_EVT_DETAIL> records;
    U32 nextSeq = 0;  // the position's next number
};

// Every call takes the store's lock, a leaf that nothing else is taken
// under: readers take a copy, a monitor's clear never races a reader.
class QJEventStore {
public:
    QJStoreSnapshot snapshot(U8 position);
    // Empties the position's records (a new monitor pass begins).
    void clear(U8 position);
    // Appends one record numbered with the position's next number; false
    // when the position holds 128 already.
    bool append(U8 position, KX_EVT_DETAIL record);

private:
    struct Position {
        std::vector<KX_EVT_DETAIL> records;
        U32 nextSeq = 0;
    };
    std::mutex m_;
    std::array<Position, QJ_STORE_POSITIONS> positions_;
};

// The store of one library (one per tag type), never destroyed: monitors
// and delivery may still read it from the process's exit hook.
template <class Library>
QJEventStore& QJLibraryEventStore() {
    static QJEventStore* s = new QJEventStore();
    return *s;
}

// `count` records of a store snapshot from index `first` on, across its end.
std::vector<KX_EVT_DETAIL> QJStoreRecordsFrom(const CCircularQueue& q, S16 first, U32 count);

}  // namespace qjcore
