// The library event store of this library (gQJEvent, gMaxQjitEvents): the
// monitors' records of their latest pass per controller position, kept by
// the core's store under its leaf lock.
#include "hbalib/src/common/source/ItEvents.h"

namespace qjit {

namespace {

// Never destroyed: monitors and delivery may still read it from the
// process's exit hook.
qjcore::QJEventStore& store() {
    static qjcore::QJEventStore* s = new qjcore::QJEventStore();
    return *s;
}

}  // namespace

QjStoreSnapshot EventStoreSnapshot(U8 position) { return store().snapshot(position); }

void EventStoreClear(U8 position) { store().clear(position); }

bool EventStoreAppend(U8 position, KX_EVT_DETAIL record) { return store().append(position, record); }

}  // namespace qjit
