// Event registration and delivery tests: a host whose adapter keeps a
// driver event ring and a firmware log, the library initialised over it,
// and a client callback that collects what the library delivers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItEvents.h"
#include "hbalib/src/core/QjMutex.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

namespace aen_test {

using namespace cache_test;

constexpr U32 kOtherCtrl = 0x05000007;  // no such controller

// A firmware log entry of the host: its LogSequence, time stamp and code.
struct LogEntry {
    U16 sequence;
    U64 timeStamp;
    U32 code = 0x0001;
};

// A driver ring record: the MPI event, its context and its data bytes.
struct RingRecord {
    U16 event;
    U32 context;
    std::vector<U8> data = {};
};

inline Json logJson(const std::vector<LogEntry>& entries, bool changeable = true) {
    Json e = Json::array();
    for (const LogEntry& l : entries)
        e.push_back({{"sequence", l.sequence}, {"timeStamp", l.timeStamp}, {"code", l.code}});
    return {{"attribute", changeable ? "changeable" : "readOnly"}, {"entries", e}};
}

inline Json ringJson(const std::vector<RingRecord>& records, U32 reported = 200) {
    Json r = Json::array();
    for (const RingRecord& x : records) {
        Json j = {{"event", x.event}, {"context", x.context}};
        if (!x.data.empty())
            j["data"] = hex(x.data);
        r.push_back(j);
    }
    Json d = {{"reported", reported}};
    if (!r.empty())
        d["records"] = r;
    return d;
}

// Starts a session over the cache tests' host with these event sources and
// initialises the library (which makes its own registration).
inline void startWithEvents(const Json& log, const Json& driver = Json::object()) {
    Json events = Json::object();
    if (!log.is_null())
        events["log"] = log;
    if (!driver.empty())
        events["driver"] = driver;
    extraAdapter() = {{"events", events}};
    qjit::SetCacheInquiry(answerInquiry);
    hvksim::startSession(qjtest::scratchFolder("qjaen"), scenario(baseDevices()));
    initLibrary();
}

// What the client callback has been given, in order.
struct Collected {
    std::mutex m;
    std::condition_variable cv;
    std::vector<QJ_AEN_NOTIFY_T> records;
    // Run inside the callback, before the record is kept (may be empty).
    std::function<void(const QJ_AEN_NOTIFY_T&)> inside;
};

inline Collected& collected() {
    static Collected c;
    return c;
}

inline U32 collectCallback(QJ_AEN_NOTIFY_T* record) {
    Collected& c = collected();
    if (c.inside)
        c.inside(*record);
    {
        std::lock_guard<std::mutex> lock(c.m);
        c.records.push_back(*record);
    }
    c.cv.notify_all();
    return 0;
}

inline std::vector<QJ_AEN_NOTIFY_T> received() {
    Collected& c = collected();
    std::lock_guard<std::mutex> lock(c.m);
    return c.records;
}

inline void clearReceived() {
    Collected& c = collected();
    std::lock_guard<std::mutex> lock(c.m);
    c.records.clear();
}

// Waits (real time, the platform's clock moved on meanwhile so that the
// new-event handler's pause ends) until `n` records have arrived.
inline bool waitForRecords(size_t n, int rounds = 3000) {
    for (int i = 0; i < rounds; ++i) {
        if (received().size() >= n)
            return true;
        hvksim::advanceClockMs(250);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return received().size() >= n;
}

// Gives the library's threads time to do what they would (nothing is
// expected): the clock moves well past the handler's pause.
inline void settle() {
    for (int i = 0; i < 40; ++i) {
        hvksim::advanceClockMs(250);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct Entry {
    U32 ctrlId;
    S8 eventClass;
    U16 locale;
    U32 seqNum;
};

inline QJ_REG_AEN_INPUT_T request(const std::vector<Entry>& entries, QJ_AEN_CALLBACK cb = collectCallback) {
    QJ_REG_AEN_INPUT_T in;
    std::memset(&in, 0, sizeof in);
    in.count = U32(entries.size());
    for (size_t i = 0; i < entries.size() && i < QJ_AEN_MAX_CTRLS; ++i) {
        in.ctrl[i].ctrlId = entries[i].ctrlId;
        in.ctrl[i].classLocale.kxEventClassLocale.eventClass = entries[i].eventClass;
        in.ctrl[i].classLocale.kxEventClassLocale.locale = entries[i].locale;
        in.ctrl[i].seqNum = entries[i].seqNum;
    }
    in.pFunc = cb;
    return in;
}

inline U32 registerAen(QJ_REG_AEN_INPUT_T* in, QJ_REG_AEN_OUTPUT_T* out, U32 dataSize = sizeof(QJ_REG_AEN_OUTPUT_T)) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_REGISTER_AEN;
    p.pCmdParam = in;
    p.pData = out;
    p.dataSize = dataSize;
    return ProcessLibCommandIT(&p);
}

// Registers one entry; the id, or ~0 with the failure in *status.
inline U32 registerOne(const Entry& e, U32* status = nullptr) {
    QJ_REG_AEN_INPUT_T in = request({e});
    QJ_REG_AEN_OUTPUT_T out{};
    U32 rc = registerAen(&in, &out);
    if (status)
        *status = rc;
    return rc == 0 ? out.regId : ~0u;
}

inline U32 unregisterAen(U32 regId) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_UNREGISTER_AEN;
    p.cmdParam_4b[0] = regId;
    return ProcessLibCommandIT(&p);
}

inline U32 eventCommand(U8 cmd, U32 ctrlId, void* data = nullptr, U32 size = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_EVENT_CMD_TYPE;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.pData = data;
    p.dataSize = size;
    return ProcessLibCommandIT(&p);
}

inline U32 exitLibrary() {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_EXIT_LIB;
    return ProcessLibCommandIT(&p);
}

// A store record of the monitors for controller position 0.
inline KX_EVT_DETAIL storeRecord(U32 code) {
    KX_EVT_DETAIL d;
    std::memset(&d, 0, sizeof d);
    d.code = code;
    std::snprintf(d.description, sizeof d.description, "monitor event %u", code);
    return d;
}

// Every test runs with the lock order checked.
inline void failOnViolation(const char* taking, U8 takingRank, const char* held, U8 heldRank) {
    ADD_FAILURE() << (takingRank ? "lock order broken: " : "wait under a short lock: ") << taking << " ("
                  << int(takingRank) << ") while holding " << held << " (" << int(heldRank) << ")";
}

inline void checkLockOrder() {
    qjcore::QJSetRankChecking(true);
    qjcore::QJSetRankViolationHandler(failOnViolation);
}

// The transcript lines (from `from`) of one driver event operation.
inline size_t countLines(const Json& want, size_t from) { return lines(want, from).size(); }

}  // namespace aen_test
