// The input of the two event-source targets (hba_events_fuzz and
// ir_events_fuzz) and what both check of a library's answers to it.
//
// The input: byte 0 the number of ring records (low 5 bits), bytes 1-4 the
// first wanted driver number, 5-6 the first wanted log number, 7 the room
// for records, 8-11 the filter; then the ring records (200 bytes each, as
// many as arrived) and the rest as log page 0.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hbalib/src/core/QjEventMap.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "sim/hvk/HvkSimTest.h"

namespace eventfuzz {

struct EventSourcesInput {
    U32 driverSeq = 0;
    U16 logSeq = 0;
    U16 room = 0;
    KX_EVT_CLASS_LOCALE filter{};
    // The driver's ring: only the records that arrived, in a buffer of
    // their own size.
    std::vector<U8> ring;
    U16 ringRecords = 0;
    // The log page when its header arrived: its entries as far as the bytes
    // that arrived hold them, whatever its count says (as the libraries'
    // reader takes them).
    bool hasLog = false;
    std::vector<U8> logPage;
    U16 logEntries = 0;

    const U8* ringData() const { return ring.empty() ? nullptr : ring.data(); }
    const U8* logData() const {
        return logEntries ? logPage.data() + offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry) : nullptr;
    }
};

// False for an input too short to hold the header.
inline bool readInput(const uint8_t* data, size_t size, EventSourcesInput* in) {
    if (size < 12)
        return false;
    const U32 wantedRecords = data[0] & 0x1F;
    std::memcpy(&in->driverSeq, data + 1, 4);
    std::memcpy(&in->logSeq, data + 5, 2);
    in->room = data[7];
    std::memcpy(&in->filter.w, data + 8, 4);
    data += 12;
    size -= 12;

    const U32 records = std::min<U32>(wantedRecords, U32(size / sizeof(MPI_EVENTS_QUEUE)));
    in->ring.assign(data, data + size_t(records) * sizeof(MPI_EVENTS_QUEUE));
    in->ringRecords = U16(records);
    data += in->ring.size();
    size -= in->ring.size();

    constexpr size_t kHead = offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry);
    in->hasLog = size >= kHead;
    if (in->hasLog) {
        in->logPage.assign(data, data + size);
        MPI2_CONFIG_PAGE_LOG_0 head;
        std::memcpy(&head, in->logPage.data(), kHead);
        const size_t fit = (size - kHead) / sizeof(MPI2_LOG_0_ENTRY);
        in->logEntries = U16(std::min<size_t>(head.NumLogEntries, fit));
    }
    return true;
}

inline void check(bool ok) {
    if (!ok)
        std::abort();
}

// The library over a host of the stand-in, once for the run: a folder of
// the run's own holding the settings file (its debug log kept in that
// folder when `logHere`), made the working directory. The first
// controller's id in *ctrlId; false when the library found none.
inline bool startLibrary(const std::string& tag, const char* iniName, const std::string& iniText, bool logHere,
                         const char* scenario, U32 (*entry)(QJ_LIB_CMD_PARAM_T*), U32* ctrlId) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / iniName) << iniText << (logHere ? "DEBUGDIR=" + folder.string() + "\n" : "");
    std::filesystem::current_path(folder);
    try {
        hvksim::startSession(folder.string(), scenario);
    } catch (const std::exception&) {
        return false;
    }
    QJ_CTRL_LIST_T list{};
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_INIT_LIB;
    p.pData = &list;
    p.dataSize = sizeof list;
    const bool ready = entry(&p) == 0 && list.count > 0;
    if (ready)
        *ctrlId = list.ctrlId[0];
    return ready;
}

inline void checkSnapshot(const qjcore::CCircularQueue& q) {
    check(q.GetNewestElementIndex() < S16(q.m_count) && q.GetOldestElementIndex() < S16(q.m_count));
    for (U16 i = 0; i + 1 < q.m_count; ++i)
        check(q.m_seqQueue[i] <= q.m_seqQueue[i + 1]);
}

// Maps with room for `room` records in a list followed by a guard record;
// every record produced is of a code the library's catalogue holds, passes
// the filter and has a terminated description.
template <typename Map, typename Known, typename Passes>
void mapInto(const qjcore::CCircularQueue& q, U32 ctrlId, U32 seq, U16 room, KX_EVT_CLASS_LOCALE filter,
             Map map, Known known, Passes passes) {
    constexpr U8 kGuard = 0xC3;
    std::vector<KX_EVT_DETAIL> out(size_t(room) + 1);
    std::memset(out.data(), kGuard, out.size() * sizeof out[0]);
    qjcore::QJ_IR_MAP_EVENT_T m{};
    m.queue = &q;
    m.ctrlId = ctrlId;
    m.classLocale = filter;
    m.seqNum = seq;
    m.count = room;
    map(&m, out.data());
    check(m.count <= room);
    const U8* guard = reinterpret_cast<const U8*>(&out[room]);
    for (size_t i = 0; i < sizeof(KX_EVT_DETAIL); ++i)
        check(guard[i] == kGuard);
    for (U16 i = 0; i < m.count; ++i) {
        check(known(out[i].code));
        check(std::memchr(out[i].description, 0, sizeof out[i].description) != nullptr);
        check(passes(out[i].code, filter));
    }
}

}  // namespace eventfuzz
