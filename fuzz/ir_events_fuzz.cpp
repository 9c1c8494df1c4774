// An integrated-RAID adapter's event sources as received: the input is a
// driver event ring and a firmware log page, which go through their sorted
// snapshots, the new-event counts and the integrated-RAID library's event
// mapping (with its cache refreshes and RAID page reads) on the IR adapter of
// the platform stand-in. Whatever the records hold, nothing is read outside
// a snapshot or a page, no mapping writes past the records it was given room
// for, every count stays within its snapshot and every description is a
// terminated text of at most 127 characters of a code the catalogue holds.
// The input is laid out in EventSourcesInput.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/EventSourcesInput.h"
#include "irlib/src/IrEvents.h"

namespace {

using eventfuzz::check;

U32 gCtrl = 0x04000000;  // the IR adapter's id, from the controller list

template <typename Map>
void mapInto(const qjir::CCircularQueue& q, U32 seq, const eventfuzz::EventSourcesInput& in, Map map) {
    eventfuzz::mapInto(
        q, gCtrl, seq, in.room, in.filter, map, [](U32 code) { return qjir::IrEventRow(code) != nullptr; },
        qjir::EventPassesFilter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = eventfuzz::startLibrary("ir-events-fuzz", "corbelixconf.ini", "DEBUGLEVEL=0\n", false,
                                                      FIXTURE_DIR "/ir-adapter.json", qjir::ProcessLibCommandIR3,
                                                      &gCtrl);
    eventfuzz::EventSourcesInput in;
    if (!ready || !eventfuzz::readInput(data, size, &in))
        return 0;

    // This library's snapshots are built in place.
    qjir::CCircularQueue driver;
    driver.construct(qjir::QJ_QUEUE_DRIVER, in.ringData(), in.ringRecords);
    eventfuzz::checkSnapshot(driver);
    U32 next = in.driverSeq;
    check(qjir::GetQueueCount(driver, &next, gCtrl) <= driver.m_count);
    mapInto(driver, in.driverSeq, in, [](qjir::QJ_IR_MAP_EVENT_T* m, KX_EVT_DETAIL* out) {
        qjir::MapDriverEventsWithMutex(gCtrl, m, out);
    });

    if (in.hasLog) {
        qjir::CCircularQueue log;
        log.construct(qjir::QJ_QUEUE_FIRMWARE_LOG, in.logData(), in.logEntries);
        eventfuzz::checkSnapshot(log);
        U32 logNext = in.logSeq;
        check(qjir::GetQueueCount(log, &logNext, gCtrl) <= log.m_count);
        mapInto(log, in.logSeq, in, [](qjir::QJ_IR_MAP_EVENT_T* m, KX_EVT_DETAIL* out) {
            qjir::MapFirmwareLogWithMutex(gCtrl, m, out);
        });
    }
    return 0;
}
