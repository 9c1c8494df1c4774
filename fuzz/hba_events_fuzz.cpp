// An IT adapter's event sources as received: the input is a driver event
// ring and a firmware log page, which go through their sorted snapshots,
// the new-event counts and the event mapping of the HBA library (with its
// device cache refreshes) on an adapter of the platform stand-in. Whatever
// the records hold, nothing is read outside a snapshot, no mapping writes
// past the records it was given room for, every count stays within its
// snapshot and every description is a terminated text of a known code.
// The input is laid out in EventSourcesInput.h.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/EventSourcesInput.h"
#include "hbalib/src/common/source/ItEvents.h"

namespace {

using eventfuzz::check;

U32 gCtrl = 0x05000000;  // the adapter's id, from the controller list

struct QueueDeleter {
    void operator()(qjit::CCircularQueue* q) const { qjit::CCircularQueue_dtor(q); }
};
using Queue = std::unique_ptr<qjit::CCircularQueue, QueueDeleter>;

// This library's snapshots are built on the heap.
Queue snapshot(U8 kind, const U8* records, U16 count) {
    qjit::CCircularQueue* raw = nullptr;
    check(qjit::CCircularQueue_Constructor(&raw, kind, records, count) == 0);
    Queue q(raw);
    check(qjit::GetNewestElementIndex(q.get()) < S16(q->m_count) &&
          qjit::GetOldestElementIndex(q.get()) < S16(q->m_count));
    eventfuzz::checkSnapshot(*q);
    return q;
}

template <typename Map>
void mapInto(const qjit::CCircularQueue& q, U32 seq, const eventfuzz::EventSourcesInput& in, Map map) {
    eventfuzz::mapInto(
        q, gCtrl, seq, in.room, in.filter, map, [](U32 code) { return code < KX_EVT_COUNT; },
        qjit::EventPassesFilter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = eventfuzz::startLibrary("hba-events-fuzz", "corbelixconfit.ini", "DISABLELOG=1\n",
                                                      true, FIXTURE_DIR "/default-host.json", ProcessLibCommandIT,
                                                      &gCtrl);
    eventfuzz::EventSourcesInput in;
    if (!ready || !eventfuzz::readInput(data, size, &in))
        return 0;

    Queue driver = snapshot(qjit::QJ_QUEUE_DRIVER, in.ringData(), in.ringRecords);
    U32 next = in.driverSeq;
    check(qjit::GetQueueCount(driver.get(), &next, gCtrl) <= driver->m_count);
    mapInto(*driver, in.driverSeq, in, [](qjit::QJ_IR_MAP_EVENT_T* m, KX_EVT_DETAIL* out) {
        qjit::MapDriverEventsWithMutex(gCtrl, m, out);
    });

    if (in.hasLog) {
        Queue log = snapshot(qjit::QJ_QUEUE_FIRMWARE_LOG, in.logData(), in.logEntries);
        U32 logNext = in.logSeq;
        check(qjit::GetQueueCount(log.get(), &logNext, gCtrl) <= log->m_count);
        mapInto(*log, in.logSeq, in, [](qjit::QJ_IR_MAP_EVENT_T* m, KX_EVT_DETAIL* out) {
            qjit::MapFirmwareLogWithMutex(gCtrl, m, out);
        });
    }
    return 0;
}
