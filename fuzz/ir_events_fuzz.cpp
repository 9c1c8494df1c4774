// An integrated-RAID adapter's event sources as received: the input is a
// driver event ring and a firmware log page, which go through their sorted
// snapshots, the new-event counts and the integrated-RAID library's event
// mapping (with its cache refreshes and RAID page reads) on the IR adapter of
// the platform stand-in. Whatever the records hold, nothing is read outside
// a snapshot or a page, no mapping writes past the records it was given room
// for, every count stays within its snapshot and every description is a
// terminated text of at most 127 characters of a code the catalogue holds.
//
// The input: byte 0 the number of ring records (low 5 bits), bytes 1-4 the
// first wanted driver number, 5-6 the first wanted log number, 7 the room
// for records, 8-11 the filter; then the ring records (200 bytes each, as
// many as arrived) and the rest as log page 0.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "irlib/src/IrEvents.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "sim/hvk/HvkSimTest.h"

namespace {

U32 gCtrl = 0x04000000;  // the IR adapter's id, from the controller list
constexpr U8 kGuard = 0xC3;

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool gReady = false;

// The library over the stand-in's integrated-RAID host, once for the run,
// its debug log off.
void initialise() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ir-events-fuzz-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "corbelixconf.ini") << "DEBUGLEVEL=0\n";
    std::filesystem::current_path(folder);
    try {
        hvksim::startSession(folder.string(), FIXTURE_DIR "/ir-adapter.json");
    } catch (const std::exception&) {
        return;
    }
    QJ_CTRL_LIST_T list{};
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_INIT_LIB;
    p.pData = &list;
    p.dataSize = sizeof list;
    gReady = qjir::ProcessLibCommandIR3(&p) == 0 && list.count > 0;
    if (gReady)
        gCtrl = list.ctrlId[0];
}

void checkSnapshot(const qjir::CCircularQueue& q) {
    check(q.GetNewestElementIndex() < S16(q.m_count) && q.GetOldestElementIndex() < S16(q.m_count));
    for (U16 i = 0; i + 1 < q.m_count; ++i)
        check(q.m_seqQueue[i] <= q.m_seqQueue[i + 1]);
}

// Maps with room for `room` records in a list followed by a guard record.
template <typename Map>
void mapInto(const qjir::CCircularQueue& q, U32 seq, U16 room, KX_EVT_CLASS_LOCALE filter, Map map) {
    std::vector<KX_EVT_DETAIL> out(size_t(room) + 1);
    std::memset(out.data(), kGuard, out.size() * sizeof out[0]);
    qjir::QJ_IR_MAP_EVENT_T m{};
    m.queue = &q;
    m.ctrlId = gCtrl;
    m.classLocale = filter;
    m.seqNum = seq;
    m.count = room;
    map(&m, out.data());
    check(m.count <= room);
    const U8* guard = reinterpret_cast<const U8*>(&out[room]);
    for (size_t i = 0; i < sizeof(KX_EVT_DETAIL); ++i)
        check(guard[i] == kGuard);
    for (U16 i = 0; i < m.count; ++i) {
        check(qjir::IrEventRow(out[i].code) != nullptr);
        const void* end = std::memchr(out[i].description, 0, sizeof out[i].description);
        check(end != nullptr);
        check(qjir::EventPassesFilter(out[i].code, filter));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gReady) {
        static bool tried = false;
        if (!tried) {
            tried = true;
            initialise();
        }
        if (!gReady)
            return 0;
    }
    if (size < 12)
        return 0;
    const U32 wantedRecords = data[0] & 0x1F;
    U32 driverSeq = 0;
    std::memcpy(&driverSeq, data + 1, 4);
    U16 logSeq = 0;
    std::memcpy(&logSeq, data + 5, 2);
    const U16 room = data[7];
    KX_EVT_CLASS_LOCALE filter;
    std::memcpy(&filter.w, data + 8, 4);
    data += 12;
    size -= 12;

    // The driver's ring: only the records that arrived.
    const U32 records = std::min<U32>(wantedRecords, U32(size / sizeof(MPI_EVENTS_QUEUE)));
    std::vector<U8> ring(data, data + size_t(records) * sizeof(MPI_EVENTS_QUEUE));
    data += ring.size();
    size -= ring.size();
    qjir::CCircularQueue driver;
    driver.construct(qjir::QJ_QUEUE_DRIVER, ring.empty() ? nullptr : ring.data(), U16(records));
    checkSnapshot(driver);
    U32 next = driverSeq;
    check(qjir::GetQueueCount(driver, &next, gCtrl) <= driver.m_count);
    mapInto(driver, driverSeq, room, filter, [](qjir::QJ_IR_MAP_EVENT_T* m, KX_EVT_DETAIL* out) {
        qjir::MapDriverEventsWithMutex(gCtrl, m, out);
    });

    // The log page: its entries as far as the bytes that arrived hold them.
    if (size >= offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry)) {
        std::vector<U8> page(data, data + size);
        MPI2_CONFIG_PAGE_LOG_0 head;
        std::memcpy(&head, page.data(), offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry));
        const size_t fit = (size - offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry)) / sizeof(MPI2_LOG_0_ENTRY);
        const U16 entries = U16(std::min<size_t>(head.NumLogEntries, fit));
        qjir::CCircularQueue log;
        log.construct(qjir::QJ_QUEUE_FIRMWARE_LOG,
                      entries ? page.data() + offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry) : nullptr, entries);
        checkSnapshot(log);
        U32 logNext = logSeq;
        check(qjir::GetQueueCount(log, &logNext, gCtrl) <= log.m_count);
        mapInto(log, logSeq, room, filter, [](qjir::QJ_IR_MAP_EVENT_T* m, KX_EVT_DETAIL* out) {
            qjir::MapFirmwareLogWithMutex(gCtrl, m, out);
        });
    }
    return 0;
}
