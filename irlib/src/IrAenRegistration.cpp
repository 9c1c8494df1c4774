// The integrated-RAID library's event registrations and their delivery: the
// readers of the driver's event log and of the firmware log page, the
// registration table (gAenRegIR) with its checks, the library's own
// registration, the notification path (the driver's callback on the native
// channel, a poll thread on the control node), the new-event handler, the
// delivery threads that map new entries and call the callbacks, and the
// event commands of the entry.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "hbalib/src/core/QjEventSources.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEvents.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrMonitor.h"
#include "irlib/src/IrPages.h"

namespace qjir {

namespace {

constexpr U16 kDefaultDriverEvents = 200;
constexpr U32 kLogPageMinimum = sizeof(MPI2_CONFIG_PAGE_LOG_0);
constexpr U32 kLogPageFixed = offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry);
// A firmware without the log page: to registrations and delivery a log
// without entries.
constexpr U32 kLogPageAbsent = qjcore::QJ_IOC_STATUS_BASE | 0x22;
// The handler lets the driver finish logging a burst before it counts.
constexpr U32 kSignalPauseMs = 2000;
constexpr int kPollSliceMs = 1000;
constexpr U8 kTopologyChangeList = 0x1C;
constexpr size_t kTopologyEntriesAt = 8;
constexpr U32 kOutputCleared = offsetof(QJ_REG_AEN_OUTPUT_T, regId);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using LogPagePtr = std::unique_ptr<MPI2_CONFIG_PAGE_LOG_0, FreeDeleter>;

// Records the driver's log keeps, per controller position (never 0).
std::atomic<U16> gMaxDriverEvents[QJ_AEN_MAX_CTRLS];

U8 positionOf(U32 ctrlId) { return U8((ctrlId & 0xFFFFFF) % QJ_AEN_MAX_CTRLS); }

// ---- the processor of one registration --------------------------------------------------------

class CAenProcessor {
public:
    CAenProcessor() {
        if (QJInitMutex(&m_mutex, qjcore::QJ_RANK_EVENT_PROCESSOR, "event processor") != 0) {
            DebugLog("CAenProcessor: QJInitMutex Failed\n");
            m_failed = true;
        }
    }
    ~CAenProcessor() {
        stopAndJoin();
        if (m_mutex.created.load())
            QJDestroyMutex(&m_mutex);
    }
    CAenProcessor(const CAenProcessor&) = delete;
    CAenProcessor& operator=(const CAenProcessor&) = delete;

    // 0, or 0x801D: the delivery thread; one that has ended is joined first.
    U32 startDelivery();
    void requestStop() {
        if (m_stop)
            m_stop->requestStop();
    }
    void stopAndJoin() {
        requestStop();
        if (m_thread.joinable())
            m_thread.join();
    }

    QJ_MUTEX m_mutex;  // guards m_newEventFound and m_callbackActive
    bool m_failed = false;
    U32 m_newEventFound = 0;
    U32 m_callbackActive = 0;
    U32 regId = 0;
    QJ_REG_AEN_INPUT_T m_regAenInput{};  // written before the processor is visible
    // The three next numbers per accepted controller; a leaf lock guards them.
    std::mutex seqMutex;
    U32 fwSeqNum[QJ_AEN_MAX_CTRLS] = {};
    U32 fwSeqGeneration[QJ_AEN_MAX_CTRLS] = {};
    U32 m_drvEvtSeqNum[QJ_AEN_MAX_CTRLS] = {};
    U32 m_libEvtSeqNum[QJ_AEN_MAX_CTRLS] = {};

private:
    void run(qjcore::QJStopToken& stop);
    std::thread m_thread;
    std::shared_ptr<qjcore::QJStopToken> m_stop;
};

using CAenProcessorPtr = std::shared_ptr<CAenProcessor>;

// ---- the registration table (gAenRegIR) -------------------------------------------------------

class CAenRegistration {
public:
    virtual ~CAenRegistration() = default;

    QJ_MUTEX* mutex() {
        std::call_once(m_once, [this] {
            QJInitMutex(&m_mutex, qjcore::QJ_RANK_AEN_REGISTRATION, "event registration");
        });
        return &m_mutex;
    }

    std::vector<CAenProcessorPtr> table;
    U32 nextRegId = 0;
    U32 m_initAenDone = 0;
    // The firmware-log entry for which the cache was rebuilt, per controller.
    std::atomic<U32> m_logRefreshSeq[QJ_AEN_MAX_CTRLS] = {};
    std::atomic<U32> m_topologyContext[QJ_AEN_MAX_CTRLS] = {};
    // A copy of the table for readers that may not take the mutex.
    std::mutex publishedMutex;
    std::vector<CAenProcessorPtr> published;
    // The notification path's stop: the handler's pause and the poll
    // thread wait on it.
    std::mutex pathMutex;
    std::shared_ptr<qjcore::QJStopToken> pathToken;

    void publish() {
        std::lock_guard<std::mutex> lock(publishedMutex);
        published = table;
    }
    std::vector<CAenProcessorPtr> snapshot() {
        std::lock_guard<std::mutex> lock(publishedMutex);
        return published;
    }

private:
    std::once_flag m_once;
    QJ_MUTEX m_mutex;
};

// Never destroyed: the process's exit hook cleans up through it.
CAenRegistration& gAenRegIR() {
    static CAenRegistration* r = new CAenRegistration();
    return *r;
}

// ---- the readers -----------------------------------------------------------------------------

U32 readDriverLog(U32 ctrlId, std::vector<U8>& buffer, U16* records) {
    *records = MaxDriverEvents(ctrlId);
    buffer.assign(size_t(*records) * sizeof(MPI_EVENTS_QUEUE), 0);
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (!ctrl)
        return QJ_STATUS_INVALID_CTRL;
    QJMutexLock lock(&ctrl->ctrlMutex);
    if (lock.status() != 0)
        return lock.status();
    return GetEventsPageFunc(ctrlId, buffer.data(), U32(buffer.size()));
}

U32 readFirmwareLog(U32 ctrlId, LogPagePtr* out, bool absentIsEmpty) {
    auto* page = static_cast<MPI2_CONFIG_PAGE_LOG_0*>(std::calloc(1, kLogPageMinimum));
    if (!page)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (!ctrl) {
        std::free(page);
        return QJ_STATUS_INVALID_CTRL;
    }
    U32 rval = 0;
    {
        QJMutexLock lock(&ctrl->ctrlMutex);
        rval = lock.status() != 0 ? lock.status() : GetLogPage0(ctrlId, &page);
    }
    out->reset(page);
    if (rval == kLogPageAbsent && absentIsEmpty && *out) {
        (*out)->NumLogEntries = 0;
        return 0;
    }
    return rval;
}

// ---- the notification path --------------------------------------------------------------------

bool signalPause() {
    std::shared_ptr<qjcore::QJStopToken> token;
    {
        std::lock_guard<std::mutex> lock(gAenRegIR().pathMutex);
        token = gAenRegIR().pathToken;
    }
    if (!token)
        return false;
    return !token->pauseFor(kSignalPauseMs);
}

// The control node signals new events: poll it in slices, looking at the
// stop between them.
void pollNode(qjcore::QJStopToken& token, int nodeFd) {
    while (!token.stopRequested() && gQuitAEN.load() == 0) {
        struct pollfd fds[1];
        fds[0] = {nodeFd, POLLIN, 0};
        const int rc = hvk::hvkPoll(fds, 1, kPollSliceMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            DebugLog("hv_monitor: poll error, halting thread...\n");
            return;
        }
        if (rc == 0)
            continue;
        if (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP)) {
            DebugLog("hv_monitor: poll error, halting thread...\n");
            return;
        }
        if (fds[0].revents & POLLIN)
            RetrieveNewAens();
    }
}

U32 startPath() {
    CAenRegistration& r = gAenRegIR();
    {
        std::lock_guard<std::mutex> lock(r.pathMutex);
        if (!r.pathToken || r.pathToken->stopRequested())
            r.pathToken = std::make_shared<qjcore::QJStopToken>();
    }
    gQuitAEN.store(0);
    const int nodeFd = IrChannel().nodeFd.load();
    if (NativeChannelInUse() || nodeFd < 0)
        return 0;  // the driver calls the library's callback
    qjcore::QJ_LIB_CONTEXT& ctx = IrContext();
    if (ctx.pollThread.started())
        return 0;
    const U32 rc = ctx.pollThread.start([nodeFd](qjcore::QJStopToken& token) { pollNode(token, nodeFd); });
    return rc == 0 ? 0 : U32(QJ_STATUS_THREAD_START_FAILED);
}

// Called with no registration lock held.
void stopPath() {
    CAenRegistration& r = gAenRegIR();
    std::shared_ptr<qjcore::QJStopToken> token;
    {
        std::lock_guard<std::mutex> lock(r.pathMutex);
        token.swap(r.pathToken);
    }
    if (token)
        token->requestStop();
    IrContext().pollThread.stopAndJoin();
}

// ---- registration ------------------------------------------------------------------------------

bool isEventMaskValid(KX_EVT_CLASS_LOCALE cl) {
    const S8 cls = cl.kxEventClassLocale.eventClass;
    const U16 locale = cl.kxEventClassLocale.locale;
    return cls >= -2 && cls <= 4 && (locale == 0xFFFF || locale <= 0x00FF);
}

// Programs the driver's logging mask on each listed controller and learns
// how many records its log keeps: the driver instance's own count, never 0
// (a count of 0 would have no driver event ever read).
U32 EnableIRAEN(const QJ_REG_AEN_INPUT_T* request) {
    if (!request)
        return 0;
    U32 result = 0;
    const U32 count = std::min<U32>(request->count, QJ_AEN_MAX_CTRLS);
    for (U32 i = 0; i < count; ++i) {
        const U32 ctrlId = request->ctrl[i].ctrlId;
        CQJCtrl* ctrl = GetCtrl(ctrlId);
        if (!ctrl)
            continue;
        QJMutexLock lock(&ctrl->ctrlMutex);
        if (lock.status() != 0) {
            result = lock.status();
            continue;
        }
        MPI_EVENTS_QUERY_MSG query;
        result = GetEventQuery(ctrlId, &query);
        if (result != 0) {
            DebugLog("EnableIRAEN : GetEventQuery failed; regId = %d, rval = %x\n", int(i), result);
            continue;
        }
        U16 entries = query.entries;
        if (query.eventTypes[0] != QJ_IR_EVENT_MASK[0] || (query.eventTypes[3] & QJ_IR_EVENT_MASK[3]) == 0) {
            const U32 rc = EnableEvent(ctrlId, QJ_IR_EVENT_MASK);
            if (rc != 0) {
                DebugLog("EnableIRAEN : EnableEvent failed; regId = %d, rval = %x\n", int(i), rc);
                return rc;
            }
            if (entries == 0 && GetEventQuery(ctrlId, &query) == 0)
                entries = query.entries;
        }
        gMaxDriverEvents[positionOf(ctrlId)].store(entries ? entries : kDefaultDriverEvents);
    }
    return result;
}

void releaseProcessor(CAenProcessorPtr& p) {
    if (!p)
        return;
    p->stopAndJoin();
    p.reset();
}

U32 registerLocked(const QJ_REG_AEN_INPUT_T& req, QJ_REG_AEN_OUTPUT_T* out) {
    CAenRegistration& r = gAenRegIR();
    if (r.table.size() >= QJ_AEN_MAX_REGISTRATIONS) {
        DebugLog("Register: Max. registration reached\n");
        return QJ_STATUS_AEN_REGISTRATION_REFUSED;
    }
    if (r.m_initAenDone == 0) {
        U32 rc = startPath();
        if (rc != 0)
            return rc;
        rc = EnableIRAEN(&req);
        if (rc != 0)
            return rc;
        r.m_initAenDone = 1;
    }
    CAenProcessorPtr p(new (std::nothrow) CAenProcessor());
    if (!p || p->m_failed) {
        DebugLog("Memory allocation of sink object failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 total = 0;
    for (U32 i = 0; i < req.count; ++i) {
        const QJ_REG_AEN_CTRL_T& entry = req.ctrl[i];
        if (!GetCtrl(entry.ctrlId) || !isEventMaskValid(entry.classLocale))
            continue;
        const U32 k = out->count;
        out->ctrlId[k] = entry.ctrlId;
        p->m_regAenInput.ctrl[k] = entry;
        p->fwSeqNum[k] = entry.seqNum;
        std::vector<U8> buffer;
        U16 records = 0;
        U32 rc = readDriverLog(entry.ctrlId, buffer, &records);
        if (rc != 0) {
            releaseProcessor(p);
            return rc;
        }
        CCircularQueue q;
        q.construct(QJ_QUEUE_DRIVER, buffer.data(), records);
        const S16 newest = q.GetNewestElementIndex();
        p->m_drvEvtSeqNum[k] = newest >= 0 ? q.m_seqQueue[U32(newest)] + 1 : 0;
        LogPagePtr page;
        rc = readFirmwareLog(entry.ctrlId, &page, true);
        if (rc != 0) {
            releaseProcessor(p);
            return rc;
        }
        if (page && page->NumLogEntries != 0) {
            CCircularQueue fw;
            fw.construct(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
            total += GetQueueCount(fw, &p->fwSeqNum[k], entry.ctrlId);
        }
        ++out->count;
    }
    if (out->count == 0) {
        releaseProcessor(p);
        return QJ_STATUS_INVALID_CTRL;
    }
    p->m_regAenInput.count = out->count;
    p->m_regAenInput.pFunc = req.pFunc;
    const bool internal = out->regId == QJ_AEN_INTERNAL_REG_ID;
    p->regId = internal ? QJ_AEN_INTERNAL_REG_ID : r.nextRegId;
    if (!internal)
        out->regId = r.nextRegId;
    if (total != 0) {
        // Events newer than the caller's numbers exist already.
        p->m_newEventFound = 1;
        p->m_callbackActive = 1;
        DebugLog("Register: Creating Thread...\n");
        const U32 rc = p->startDelivery();
        if (rc != 0) {
            DebugLog("CAenRegistration::Register: CreateThread failed, ret %d\n", int(rc));
            p->m_callbackActive = 0;
            out->count = 0;
            releaseProcessor(p);
            return QJ_STATUS_AEN_REGISTRATION_REFUSED;
        }
    }
    r.table.push_back(p);
    r.publish();
    if (!internal) {
        // The lowest id no registration uses.
        U32 id = 0;
        for (;; ++id) {
            bool used = false;
            for (const CAenProcessorPtr& e : r.table)
                used = used || e->regId == id;
            if (!used)
                break;
        }
        r.nextRegId = id;
    }
    return 0;
}

U32 Register(const QJ_REG_AEN_INPUT_T* in, QJ_REG_AEN_OUTPUT_T* out) {
    std::memset(out, 0, kOutputCleared);
    QJ_REG_AEN_INPUT_T req;
    std::memcpy(&req, in, sizeof req);
    if (!qjcore::CQJSystem_IsInitDone(&gQJSystemIR) || IrContext().exited.load()) {
        DebugLog("CorbelixIR not yet initialized\n");
        return QJ_STATUS_AEN_LIB_NOT_INITIALIZED;
    }
    // The request and the table hold 64 entries; more are refused before
    // anything is read.
    if (req.count > QJ_AEN_MAX_CTRLS) {
        DebugLog("Register: Max. registration reached\n");
        return QJ_STATUS_AEN_REGISTRATION_REFUSED;
    }
    QJMutexLock lock(gAenRegIR().mutex());
    if (lock.status() != 0)
        return lock.status();
    return registerLocked(req, out);
}

U32 UnRegister(U32 regId) {
    CAenRegistration& r = gAenRegIR();
    CAenProcessorPtr p;
    bool last = false;
    {
        QJMutexLock lock(r.mutex());
        if (lock.status() != 0)
            return lock.status();
        auto it = std::find_if(r.table.begin(), r.table.end(),
                               [&](const CAenProcessorPtr& e) { return e->regId == regId; });
        if (it == r.table.end()) {
            DebugLog("Could not find the registration id 0x%x\n", regId);
            return QJ_STATUS_AEN_UNKNOWN_ID;
        }
        p = *it;
        bool active = true;
        {
            QJMutexLock plock(&p->m_mutex);
            active = plock.status() != 0 || p->m_callbackActive != 0;
        }
        if (active) {
            DebugLog("UnRegister: Event callback is in progress. Aborting unregister command\n");
            return QJ_STATUS_AEN_UNKNOWN_ID;
        }
        r.table.erase(it);
        r.publish();
        last = r.table.empty();
        if (last)
            r.m_initAenDone = 0;
    }
    // The thread has ended its last pass: joined with no lock held.
    releaseProcessor(p);
    if (last)
        stopPath();
    return 0;
}

// ---- delivery ----------------------------------------------------------------------------------

struct Delivery {
    CAenProcessor* p;
    qjcore::QJStopToken& stop;

    // Maps up to `capacity` records of a snapshot from `next` on with the
    // registration's filter and delivers what comes; false when the thread
    // is to end.
    using MapFn = U32 (*)(U32, QJ_IR_MAP_EVENT_T*, KX_EVT_DETAIL*);
    bool mapAndDeliver(const QJ_AEN_NOTIFY_T& base, U32 k, const CCircularQueue& q, U32 next, U32 capacity,
                       MapFn map, const char* what, U8 flags) const {
        std::vector<KX_EVT_DETAIL> out(capacity);
        QJ_IR_MAP_EVENT_T m{};
        m.queue = &q;
        m.ctrlId = base.ctrlId;
        m.classLocale = p->m_regAenInput.ctrl[k].classLocale;
        m.seqNum = next;
        m.count = U16(capacity);
        const U32 mrc = map(base.ctrlId, &m, out.data());
        if (mrc != 0)
            DebugLog("GetEventsCallback: %s failed nResult %X\n", what, mrc);
        return deliver(base, flags, out.data(), std::min<U32>(m.count, capacity));
    }

    bool deliver(const QJ_AEN_NOTIFY_T& base, U8 flags, const KX_EVT_DETAIL* records, U32 count) const {
        for (U32 i = 0; i < count; ++i) {
            if (stop.stopRequested())
                return false;
            QJ_AEN_NOTIFY_T record = base;
            record.flags = flags;
            record.evtDetail = records[i];
            if (QJ_AEN_CALLBACK cb = p->m_regAenInput.pFunc) {
                const U32 cRet = cb(&record);
                DebugLog("GetEventsCallback: App callback cRet 0x%x\n", cRet);
            }
        }
        return !stop.stopRequested();
    }

    bool driverLog(U32 k, const QJ_AEN_NOTIFY_T& base) const {
        const U32 ctrlId = base.ctrlId;
        std::vector<U8> buffer;
        U16 records = 0;
        const U32 rc = readDriverLog(ctrlId, buffer, &records);
        if (rc != 0) {
            // Logged, not told to the callback.
            DebugLog("GetEventsCallback: GetDriverEventsWithMutex failed nResult %X\n", rc);
            return true;
        }
        CCircularQueue q;
        q.construct(QJ_QUEUE_DRIVER, buffer.data(), records);
        U32 next;
        {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            next = p->m_drvEvtSeqNum[k];
        }
        const U32 c = GetQueueCount(q, &next, ctrlId);
        if (c != 0) {
            // A topology list is one record per entry: only those lists add
            // their entries past the first.
            const S16 first = q.GetElementIndex(next);
            U32 capacity = c;
            for (U32 i = 0; first >= 0 && i < c; ++i) {
                const U8* r = q.record(S16((U32(first) + i) % q.m_count));
                if (r[0] == kTopologyChangeList) {
                    const U8 entries = r[offsetof(MPI_EVENTS_QUEUE, data) + kTopologyEntriesAt];
                    if (entries > 1)
                        capacity += std::min<U32>(entries, 45) - 1U;
                }
            }
            capacity = std::min<U32>(capacity, 0xFFFE);
            if (!mapAndDeliver(base, k, q, next, capacity, MapDriverEventsWithMutex, "MapDriverEventsWithMutex",
                               QJ_AEN_FLAG_DRIVER_OR_STORE))
                return false;
        }
        const S16 newest = q.GetNewestElementIndex();
        if (newest >= 0) {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            p->m_drvEvtSeqNum[k] = q.m_seqQueue[U32(newest)] + 1;
            DebugLog("GetEventsCallback: incremented by one m_drvEvtSeqNum[cno] %d \n", int(p->m_drvEvtSeqNum[k]));
        }
        return true;
    }

    bool firmwareLog(U32 k, const QJ_AEN_NOTIFY_T& base) const {
        const U32 ctrlId = base.ctrlId;
        LogPagePtr page;
        const U32 rval = readFirmwareLog(ctrlId, &page, true);
        if (rval != 0) {
            DebugLog("GetEventsCallback: GetFirmwareLogWithMutex failed nResult %X\n", rval);
            return true;
        }
        if (!page || page->NumLogEntries == 0)
            return true;  // an empty log: nothing to tell
        CCircularQueue q;
        q.construct(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
        page.reset();
        U32 next, generation;
        {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            next = p->fwSeqNum[k];
            generation = p->fwSeqGeneration[k];
        }
        const U32 c = GetQueueCount(q, &next, ctrlId);
        if (c != 0 && !mapAndDeliver(base, k, q, next, c, MapFirmwareLogWithMutex, "MapFirmwareLogWithMutex", 0))
            return false;
        const S16 newest = q.GetNewestElementIndex();
        if (newest >= 0) {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            // A clear of the events meanwhile keeps its reset.
            if (p->fwSeqGeneration[k] == generation)
                p->fwSeqNum[k] = (q.m_seqQueue[U32(newest)] + 1) & 0xFFFF;
        }
        return true;
    }

    bool libraryStore(U32 k, const QJ_AEN_NOTIFY_T& base) const {
        const QjIrStoreSnapshot snap = EventStoreSnapshot(GetCtrlIndex(base.ctrlId));
        if (!snap.records.empty()) {
            CCircularQueue q;
            q.construct(QJ_QUEUE_STORE, snap.records.data(), U16(snap.records.size()));
            U32 next;
            {
                std::lock_guard<std::mutex> lock(p->seqMutex);
                next = p->m_libEvtSeqNum[k];
            }
            const U32 c = GetQueueCount(q, &next, base.ctrlId);
            const S16 first = q.GetElementIndex(next);
            if (c != 0 && first >= 0) {
                const std::vector<KX_EVT_DETAIL> out = qjcore::QJStoreRecordsFrom(q, first, c);
                if (!deliver(base, QJ_AEN_FLAG_DRIVER_OR_STORE | QJ_AEN_FLAG_STORE, out.data(), c))
                    return false;
            }
        }
        std::lock_guard<std::mutex> lock(p->seqMutex);
        p->m_libEvtSeqNum[k] = snap.nextSeq;
        return true;
    }

    bool pass() const {
        for (U32 k = 0; k < p->m_regAenInput.count; ++k) {
            QJ_AEN_NOTIFY_T base{};
            base.ctrlId = p->m_regAenInput.ctrl[k].ctrlId;
            base.regId = p->regId;
            if (GetCtrlIndex(base.ctrlId) >= QJ_AEN_MAX_CTRLS)
                return false;
            if (!driverLog(k, base) || !firmwareLog(k, base) || !libraryStore(k, base))
                return false;
        }
        return true;
    }
};

void CAenProcessor::run(qjcore::QJStopToken& stop) {
    Delivery d{this, stop};
    for (;;) {
        {
            QJMutexLock lock(&m_mutex);
            if (lock.status() != 0)
                return;
            m_newEventFound = 0;
        }
        const bool goOn = d.pass();
        QJMutexLock lock(&m_mutex);
        if (lock.status() != 0)
            return;
        if (goOn && !stop.stopRequested() && m_newEventFound != 0)
            continue;
        // The last locked act: from here the registration may be removed.
        m_callbackActive = 0;
        return;
    }
}

U32 CAenProcessor::startDelivery() {
    // The previous thread cleared its flag as its last locked act: the join
    // waits only for it to return.
    if (m_thread.joinable())
        m_thread.join();
    m_stop = std::make_shared<qjcore::QJStopToken>();
    std::shared_ptr<qjcore::QJStopToken> token = m_stop;
    try {
        m_thread = std::thread(qjcore::QJInCurrentChannel([this, token]() { run(*token); }));
    } catch (const std::system_error&) {
        return QJ_STATUS_THREAD_SETUP_FAILED;
    }
    return 0;
}

}  // namespace

// ---- the sources -------------------------------------------------------------------------------

U16 MaxDriverEvents(U32 ctrlId) {
    const U16 n = gMaxDriverEvents[positionOf(ctrlId)].load();
    return n ? n : kDefaultDriverEvents;
}

U32 GetEventQuery(U32 ctrlId, MPI_EVENTS_QUERY_MSG* query) {
    return qjcore::QJGetEventQuery(IrChannel(), ctrlId, query);
}

U32 EnableEvent(U32 ctrlId, const U32 mask[4]) { return qjcore::QJEnableEvent(IrChannel(), ctrlId, mask); }

U32 GetEventsPageFunc(U32 ctrlId, void* buffer, U32 length) {
    DebugLog("GetEventsPage : Entry\n");
    U32 filled = 0;
    const U32 rval = qjcore::QJGetEventsPage(IrChannel(), ctrlId, buffer, length, &filled);
    DebugLog("GetEventsPage : Exit returned %d events with rval = %x\n", int(filled), rval);
    return rval;
}

U32 GetLogPage0(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page) {
    U8* buffer = reinterpret_cast<U8*>(*page);
    U32 real = 0;
    const U32 rval = ReadPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, KX_MPI2_CONFIG_EXTPAGETYPE_LOG, 0,
                              kLogPageMinimum, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &buffer, &real);
    *page = reinterpret_cast<MPI2_CONFIG_PAGE_LOG_0*>(buffer);
    if (rval == 0 && buffer) {
        // The entries counted are taken only as far as the page was filled.
        const U32 fit = real > kLogPageFixed ? (real - kLogPageFixed) / U32(sizeof(MPI2_LOG_0_ENTRY)) : 0;
        if ((*page)->NumLogEntries > fit)
            (*page)->NumLogEntries = U16(fit);
    }
    return rval;
}

const qjcore::QJ_QUEUE_COUNT_POLICY& QueueCountPolicy() {
    // A count beyond the snapshot is nothing new. Events fell out of the
    // source before they were delivered: the cache may miss what they
    // changed, so it is rebuilt under the controller's mutex, as every use
    // of it is.
    static constexpr qjcore::QJ_QUEUE_COUNT_POLICY kPolicy{false, [](U32 id) {
        CQJCtrl* ctrl = GetCtrl(id);
        if (!ctrl)
            return;
        DebugLog("GetQueueCount: BUFFER OVERFLOW CASE hence updating cache\n");
        QJMutexLock lock(&ctrl->ctrlMutex);
        if (lock.status() == 0)
            UpdateCtrlCache(id);
    }};
    return kPolicy;
}

U16 GetQueueCount(const CCircularQueue& q, U32* nextSeq, U32 ctrlId) {
    if (!nextSeq || !GetCtrl(ctrlId))
        return 0;
    return qjcore::QJQueueCount(q, nextSeq, ctrlId, QueueCountPolicy());
}

U32 GetEventSequenceInfoFunc(U32 ctrlId, KX_EVT_LOG_INFO* info) {
    std::memset(info, 0, sizeof *info);
    LogPagePtr page;
    const U32 rval = readFirmwareLog(ctrlId, &page, false);
    if (rval != 0)
        return rval;
    if (!page || page->NumLogEntries == 0)
        return 0;
    CCircularQueue q;
    q.construct(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
    qjcore::QJLogSequenceInfo(q, info);
    return 0;
}

U32 ClearLogPage0(U32 ctrlId) {
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    rec.request.config.Header.PageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    rec.request.config.Header.PageNumber = 0;
    rec.request.config.ExtPageType = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;
    U32 rval = GetConfigPageSize(&rec);
    if (rval != 0)
        return rval;
    const U8 type = rec.request.config.Header.PageType;
    if ((type & KX_MPI2_CONFIG_PAGEATTR_MASK) == KX_MPI2_CONFIG_PAGEATTR_CHANGEABLE) {
        // A page of no entry, as long as the adapter's page.
        const U32 length = std::max<U32>(kLogPageMinimum, rec.dataLen);
        auto* page = static_cast<U8*>(std::calloc(1, length));
        if (!page)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        auto* head = reinterpret_cast<MPI2_CONFIG_EXTENDED_PAGE_HEADER*>(page);
        head->PageVersion = rec.request.config.Header.PageVersion;
        head->PageNumber = 0;
        head->PageType = type;
        head->ExtPageLength = rec.request.config.ExtPageLength;
        head->ExtPageType = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;
        rec.pData = page;
        rec.dataLen = length;
        rec.direction = 1;
        rval = WriteConfigPage(&rec, KX_MPI2_CONFIG_ACTION_WRITE_CURRENT);
        std::free(page);
        if (rval != 0)
            return rval;
    }
    // Every registration's firmware-log number for this controller back to 0.
    for (const CAenProcessorPtr& p : gAenRegIR().snapshot()) {
        std::lock_guard<std::mutex> lock(p->seqMutex);
        for (U32 k = 0; k < p->m_regAenInput.count; ++k) {
            if (p->m_regAenInput.ctrl[k].ctrlId != ctrlId)
                continue;
            p->fwSeqNum[k] = 0;
            ++p->fwSeqGeneration[k];
        }
    }
    return 0;
}

// ---- registration state kept for the mapping ----------------------------------------------------

U32 GetLastLogRefreshSeq(U32 ctrlId) { return gAenRegIR().m_logRefreshSeq[positionOf(ctrlId)].load(); }
void SetLastLogRefreshSeq(U32 ctrlId, U32 seq) { gAenRegIR().m_logRefreshSeq[positionOf(ctrlId)].store(seq); }
U32 GetLastTopologyContext(U32 ctrlId) { return gAenRegIR().m_topologyContext[positionOf(ctrlId)].load(); }
void SetLastTopologyContext(U32 ctrlId, U32 context) {
    gAenRegIR().m_topologyContext[positionOf(ctrlId)].store(context);
}

// ---- the new-event handler ---------------------------------------------------------------------

void RetrieveNewAens() {
    // News that names no controller: any of them may have changed.
    qjcore::QJDropAllReads(IrChannel());
    // One pause per signal, before any lock: a stop ends it.
    if (!signalPause())
        return;
    CAenRegistration& r = gAenRegIR();
    QJMutexLock lock(r.mutex());
    if (lock.status() != 0)
        return;
    struct Position {
        bool done = false;
        U32 count = 0;
    } positions[QJ_AEN_MAX_CTRLS];
    for (const CAenProcessorPtr& p : r.table) {
        for (U32 k = 0; k < p->m_regAenInput.count; ++k) {
            const U32 ctrlId = p->m_regAenInput.ctrl[k].ctrlId;
            const U8 pos = GetCtrlIndex(ctrlId);
            if (pos >= QJ_AEN_MAX_CTRLS || positions[pos].done)
                continue;
            U32 drvNext, fwNext, libNext;
            {
                std::lock_guard<std::mutex> seqLock(p->seqMutex);
                drvNext = p->m_drvEvtSeqNum[k];
                fwNext = p->fwSeqNum[k];
                libNext = p->m_libEvtSeqNum[k];
            }
            U32 count = 0;
            std::vector<U8> buffer;
            U16 records = 0;
            if (readDriverLog(ctrlId, buffer, &records) == 0) {
                CCircularQueue q;
                q.construct(QJ_QUEUE_DRIVER, buffer.data(), records);
                count = GetQueueCount(q, &drvNext, ctrlId);
            }
            if (count == 0) {
                LogPagePtr page;
                if (readFirmwareLog(ctrlId, &page, true) == 0 && page && page->NumLogEntries != 0) {
                    CCircularQueue q;
                    q.construct(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
                    count = GetQueueCount(q, &fwNext, ctrlId);
                }
            }
            const QjIrStoreSnapshot snap = EventStoreSnapshot(pos);
            if (!snap.records.empty()) {
                CCircularQueue q;
                q.construct(QJ_QUEUE_STORE, snap.records.data(), U16(snap.records.size()));
                count += GetQueueCount(q, &libNext, ctrlId);
            }
            positions[pos] = {true, count};
        }
    }
    for (const CAenProcessorPtr& p : r.table) {
        QJMutexLock plock(&p->m_mutex);
        if (plock.status() != 0)
            break;
        for (U32 k = 0; k < p->m_regAenInput.count; ++k) {
            const U8 pos = GetCtrlIndex(p->m_regAenInput.ctrl[k].ctrlId);
            if (pos < QJ_AEN_MAX_CTRLS)
                p->m_newEventFound += positions[pos].count;
        }
        if (p->m_newEventFound != 0 && p->m_callbackActive == 0) {
            p->m_callbackActive = 1;
            DebugLog("Register: Creating Thread...\n");
            if (p->startDelivery() != 0) {
                p->m_callbackActive = 0;
                DebugLog("CAenRegistration::Register: CreateThread failed, ret %d\n",
                         int(QJ_STATUS_THREAD_SETUP_FAILED));
            }
        }
    }
}

// ---- library start and exit --------------------------------------------------------------------

U32 InternalRegisterForAEN(QJ_CTRL_LIST_T* list) {
    QJ_REG_AEN_INPUT_T req;
    std::memset(&req, 0, sizeof req);
    req.count = std::min<U32>(list->count, QJ_AEN_MAX_CTRLS);
    for (U32 i = 0; i < req.count; ++i) {
        req.ctrl[i].ctrlId = list->ctrlId[i];
        req.ctrl[i].classLocale.kxEventClassLocale.locale = 0xFFFF;
        req.ctrl[i].classLocale.kxEventClassLocale.eventClass = 0;
        KX_EVT_LOG_INFO info;
        const U32 rc = GetEventSequenceInfoFunc(list->ctrlId[i], &info);
        if (rc != 0) {
            // Any failed read ends it: no registration.
            DebugLog("InternalRegisterForAEN: GetEventSequenceInfoFunc failed, rval 0x%x", rc);
            return rc;
        }
        req.ctrl[i].seqNum = info.newestSeqNum + 1;
    }
    QJ_REG_AEN_OUTPUT_T out;
    std::memset(&out, 0, sizeof out);
    out.regId = QJ_AEN_INTERNAL_REG_ID;
    const U32 rc = Register(&req, &out);
    if (rc != 0)
        return rc;
    const U32 mrc = setupEnclosureFaultMonitor();
    if (mrc != 0)
        DebugLog("InternalRegisterForAEN: setupEnclosure Fault Monitor failed. retVal = %x", mrc);
    return 0;
}

U32 AenCleanUp() {
    CAenRegistration& r = gAenRegIR();
    std::vector<CAenProcessorPtr> all;
    {
        QJMutexLock lock(r.mutex());
        all.swap(r.table);
        r.publish();
        r.m_initAenDone = 0;
    }
    // Each delivery thread stops after the callback in progress: all are
    // asked first, then joined with no lock held.
    for (CAenProcessorPtr& p : all)
        p->requestStop();
    for (CAenProcessorPtr& p : all)
        releaseProcessor(p);
    stopPath();
    return 0;
}

// ---- the entry's event commands ----------------------------------------------------------------

U32 RegisterForAEN(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(QJ_REG_AEN_OUTPUT_T))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (!p->pData)
        return QJ_STATUS_INVALID_DATA_PTR;
    const auto* in = static_cast<const QJ_REG_AEN_INPUT_T*>(p->pCmdParam);
    if (!in) {
        // No request to pass on: nothing is registered.
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    return Register(in, static_cast<QJ_REG_AEN_OUTPUT_T*>(p->pData));
}

U32 UnRegisterAEN(QJ_LIB_CMD_PARAM_T* p) { return UnRegister(p->cmdParam_4b[0]); }

U32 GetEventSequenceInfo(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(KX_EVT_LOG_INFO))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (!p->pData)
        return QJ_STATUS_INVALID_DATA_PTR;
    return GetEventSequenceInfoFunc(p->ctrlId, static_cast<KX_EVT_LOG_INFO*>(p->pData));
}

U32 ClearEvents(QJ_LIB_CMD_PARAM_T* p) { return ClearLogPage0(p->ctrlId); }

}  // namespace qjir
