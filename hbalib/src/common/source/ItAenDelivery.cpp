// Event retrieval and delivery: the readers of the driver's event log and
// of the firmware log page, the new-event handler that counts what is new
// and starts delivery, the delivery threads that map new entries and call
// the registrations' callbacks, and the sequence information and clear of
// the firmware log.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "hbalib/src/common/source/ItAenProcessor.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjEventSources.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

constexpr U16 kDefaultDriverEvents = 200;
constexpr U32 kLogPageMinimum = sizeof(MPI2_CONFIG_PAGE_LOG_0);
constexpr U32 kLogPageFixed = offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry);
// The answer of a firmware that has no log page: to the registrations and
// delivery that is a log without entries, so that the driver's log and the
// library's store still serve them (the sequence information and the clear
// still report it).
constexpr U32 kLogPageAbsent = qjcore::QJ_IOC_STATUS_BASE | 0x22;
// The handler lets the driver finish logging a burst before it counts.
constexpr U32 kSignalPauseMs = 2000;
constexpr U8 kTopologyChangeList = 0x1C;
constexpr U8 kPcieTopologyChangeList = 0x32;
constexpr size_t kTopologyEntriesAt = 8 + 8;  // NumEntries: data byte 8

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using LogPagePtr = std::unique_ptr<MPI2_CONFIG_PAGE_LOG_0, FreeDeleter>;
using QueuePtr = std::unique_ptr<CCircularQueue, void (*)(CCircularQueue*)>;

QueuePtr makeQueue(U8 kind, const void* records, U16 count, U32* status) {
    CCircularQueue* q = nullptr;
    *status = CCircularQueue_Constructor(&q, kind, records, count);
    if (*status == 0 && !q)
        *status = QJ_STATUS_MEMORY_ALLOC_FAILED;
    return QueuePtr(q, CCircularQueue_dtor);
}

// The notification path's stop: the handler's pause waits on it. Made when
// the path starts, stopped when it stops; a leaf lock guards the pointer.
std::mutex gPathTokenMutex;
std::shared_ptr<qjcore::QJStopToken> gPathToken;

}  // namespace

void AenPathTokenStart() {
    std::lock_guard<std::mutex> lock(gPathTokenMutex);
    if (!gPathToken || gPathToken->stopRequested())
        gPathToken = std::make_shared<qjcore::QJStopToken>();
}

void AenPathTokenStop() {
    std::shared_ptr<qjcore::QJStopToken> token;
    {
        std::lock_guard<std::mutex> lock(gPathTokenMutex);
        token.swap(gPathToken);
    }
    if (token)
        token->requestStop();
}

bool AenSignalPause() {
    std::shared_ptr<qjcore::QJStopToken> token;
    {
        std::lock_guard<std::mutex> lock(gPathTokenMutex);
        token = gPathToken;
    }
    if (!token)
        return false;
    qjcore::QJCheckNoSleepHeld("the new-event handler's pause");
    return !token->pauseFor(kSignalPauseMs);
}

// ---- the delivery thread object ----------------------------------------------------------------

U32 CAenDeliveryThread::start(std::function<void(qjcore::QJStopToken&)> body) {
    // The previous thread cleared its flag as its last locked act: the join
    // waits only for it to return.
    if (thread_.joinable())
        thread_.join();
    token_ = std::make_unique<qjcore::QJStopToken>();
    qjcore::QJStopToken* token = token_.get();
    try {
        thread_ = std::thread(
            [body = qjcore::QJInCurrentChannel(std::move(body)), token]() mutable { body(*token); });
    } catch (const std::system_error&) {
        token_.reset();
        return QJ_STATUS_THREAD_SETUP_FAILED;
    }
    return 0;
}

void CAenDeliveryThread::stopAndJoin() {
    if (!thread_.joinable())
        return;
    token_->requestStop();
    qjcore::QJCheckNoSleepHeld("join of an event delivery thread");
    thread_.join();
    token_.reset();
}

CAenProcessor::CAenProcessor() = default;
CAenProcessor::~CAenProcessor() { delivery.stopAndJoin(); }

// ---- the readers -----------------------------------------------------------------------------

U16 MaxDriverEvents(U32 ctrlId) {
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (!ctrl)
        return kDefaultDriverEvents;
    QJMutexLock lock(GetCtrlMutex(ctrl));
    const U16 n = lock.status() == 0 ? ctrl->maxDriverEvents : 0;
    return n ? n : kDefaultDriverEvents;
}

U32 GetEventQuery(U32 ctrlId, MPI_EVENTS_QUERY_MSG* query) {
    return qjcore::QJGetEventQuery(ItChannel(), ctrlId, query);
}

U32 EnableEvent(U32 ctrlId, const U32 mask[4]) { return qjcore::QJEnableEvent(ItChannel(), ctrlId, mask); }

U32 GetEventsPageFunc(U32 ctrlId, void* buffer, U32 length) {
    U32 filled = 0;
    const U32 rval = qjcore::QJGetEventsPage(ItChannel(), ctrlId, buffer, length, &filled);
    DebugLog(1,
             "%s: Exit returned 0x%x events (eventPageSize/sizeof(MPI_EVENTS_QUEUE) = 0x%x/0x%x) with "
             "rval 0x%x",
             "GetEventsPageFunc", filled, length, U32(sizeof(MPI_EVENTS_QUEUE)), rval);
    return rval;
}

U32 GetDriverEventsWithMutex(U32 ctrlId, void* buffer, U32 length) {
    const char* fn = "GetDriverEventsWithMutex";
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (!ctrl) {
        DebugLog(8, "%s: pCtrl for ctrlId 0x%x is NULL", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    QJMutexLock lock(GetCtrlMutex(ctrl));
    if (lock.status() != 0)
        return lock.status();
    U32 rval = GetEventsPageFunc(ctrlId, buffer, length);
    if (rval != 0)
        DebugLog(8, "%s: GetEventsPage Failed 0x%x", fn, rval);
    return rval;
}

U32 GetLogPage0(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page) {
    const char* fn = "GetLogPage0";
    U8* buffer = reinterpret_cast<U8*>(*page);
    U32 real = 0;
    U32 rval = qjcore::QJReadPage(ItChannel(), ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0,
                                  KX_MPI2_CONFIG_EXTPAGETYPE_LOG, 0, kLogPageMinimum,
                                  KX_MPI2_CONFIG_ACTION_READ_CURRENT, &buffer, &real);
    *page = reinterpret_cast<MPI2_CONFIG_PAGE_LOG_0*>(buffer);
    if (rval == kLogPageAbsent)
        DebugLog(8, "%s: LogPage0 may not be supported by this version of the firmware.", fn);
    if (rval == 0 && buffer) {
        // The entries the adapter counts are taken only as far as it filled
        // the page.
        const U32 fit = real > kLogPageFixed ? (real - kLogPageFixed) / U32(sizeof(MPI2_LOG_0_ENTRY)) : 0;
        if ((*page)->NumLogEntries > fit) {
            DebugLog(4, "%s: NumLogEntries 0x%x beyond the page's 0x%x bytes", fn, (*page)->NumLogEntries,
                     real);
            (*page)->NumLogEntries = U16(fit);
        }
    }
    return rval;
}

U32 GetFirmwareLogWithMutex(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page) {
    const char* fn = "GetFirmwareLogWithMutex";
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (!ctrl) {
        DebugLog(8, "%s: pCtrl for ctrlId 0x%x is NULL", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    QJMutexLock lock(GetCtrlMutex(ctrl));
    if (lock.status() != 0)
        return lock.status();
    U32 rval = GetLogPage0(ctrlId, page);
    if (rval != 0)
        DebugLog(8, "%s: GetLogPage0 Failed 0x%x", fn, rval);
    return rval;
}

namespace {

// The driver's log of one controller, in a buffer sized for that driver.
U32 readDriverLog(U32 ctrlId, std::vector<U8>& buffer, U16* records) {
    *records = MaxDriverEvents(ctrlId);
    buffer.assign(size_t(*records) * sizeof(MPI_EVENTS_QUEUE), 0);
    return GetDriverEventsWithMutex(ctrlId, buffer.data(), U32(buffer.size()));
}

U32 readFirmwareLog(U32 ctrlId, LogPagePtr* out) {
    auto* page = static_cast<MPI2_CONFIG_PAGE_LOG_0*>(std::calloc(1, kLogPageMinimum));
    if (!page)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = GetFirmwareLogWithMutex(ctrlId, &page);
    out->reset(page);
    return rval;
}

// The firmware log as the registrations and delivery see it.
U32 readEventsLog(U32 ctrlId, LogPagePtr* out) {
    U32 rval = readFirmwareLog(ctrlId, out);
    if (rval == kLogPageAbsent && *out) {
        (*out)->NumLogEntries = 0;
        return 0;
    }
    return rval;
}

}  // namespace

U32 ReadFirmwareLogForEvents(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page) {
    LogPagePtr held(nullptr);
    U32 rval = readEventsLog(ctrlId, &held);
    *page = held.release();
    return rval;
}

// ---- sequence information and clear (commands 7.0 and 7.2) --------------------------------------

U32 GetEventSequenceInfoFunc(U32 ctrlId, KX_EVT_LOG_INFO* info) {
    const char* fn = "GetEventSequenceInfoFunc";
    std::memset(info, 0, sizeof *info);
    LogPagePtr page(nullptr);
    U32 rval = readFirmwareLog(ctrlId, &page);
    if (rval == QJ_STATUS_MEMORY_ALLOC_FAILED && !page) {
        DebugLog(8, "%s: [pLogPage0] Memory alloc failed", fn);
        return rval;
    }
    if (rval != 0)
        return rval;
    if (!page || page->NumLogEntries == 0)
        return 0;
    U32 st = 0;
    QueuePtr q = makeQueue(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries, &st);
    if (st != 0) {
        DebugLog(8, "%s: [pFwEvtQueue] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    qjcore::QJLogSequenceInfo(*q, info);
    return 0;
}

U32 ClearLogPage0(U32 ctrlId) {
    const char* fn = "ClearLogPage0";
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    rec.request.config.Header.PageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    rec.request.config.Header.PageNumber = 0;
    rec.request.config.ExtPageType = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;
    U32 rval = GetConfigPageSize(&rec);
    if (rval != 0) {
        DebugLog(8, "%s: GetConfigPageSize failed 0x%x", fn, rval);
        return rval;
    }
    const U8 type = rec.request.config.Header.PageType;
    if ((type & KX_MPI2_CONFIG_PAGEATTR_MASK) == KX_MPI2_CONFIG_PAGEATTR_CHANGEABLE) {
        // A page of no entry: the adapter keeps none.
        auto* page = static_cast<U8*>(std::calloc(1, kLogPageMinimum));
        if (!page)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        auto* head = reinterpret_cast<MPI2_CONFIG_EXTENDED_PAGE_HEADER*>(page);
        head->PageVersion = rec.request.config.Header.PageVersion;
        head->PageNumber = rec.request.config.Header.PageNumber;
        head->PageType = type;
        head->ExtPageLength = rec.request.config.ExtPageLength;
        head->ExtPageType = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;
        rec.pData = page;
        rec.dataLen = kLogPageMinimum;
        rec.direction = 1;
        rval = WriteConfigPage(&rec, KX_MPI2_CONFIG_ACTION_WRITE_CURRENT);
        std::free(rec.pData);
        if (rval != 0) {
            DebugLog(8, "%s: WriteConfigPage failed 0x%x", fn, rval);
            return rval;
        }
    } else {
        DebugLog(2, "%s: the log page is not changeable (type 0x%x): left as it is", fn, type);
    }
    ResetRegistrationsFwSeq(ctrlId);
    return 0;
}

// ---- the new-event handler ---------------------------------------------------------------------

void RetrieveNewAens() {
    const char* fn = "RetrieveNewAens";
    // One pause per signal, before any lock: a stop ends it.
    if (!AenSignalPause())
        return;
    QJ_MUTEX* regMutex = CAenRegistration_GetMutex();
    U32 rc = QJAcquireMutex(regMutex);
    if (rc != 0) {
        DebugLog(8, "%s: [CAenRegistration_GetMutex] Acquire mutex failed rval = 0x%x", fn, rc);
        return;
    }
    struct Position {
        bool done = false;
        U32 count = 0;
    } positions[QJ_AEN_MAX_CTRLS];
    std::vector<CAenProcessorPtr>& table = AenTableLocked();
    bool ok = true;
    for (size_t r = 0; ok && r < table.size(); ++r) {
        CAenProcessor* p = table[r].get();
        for (U32 k = 0; ok && k < p->m_regAenInput.count; ++k) {
            const U32 ctrlId = p->m_regAenInput.ctrl[k].ctrlId;
            const U8 pos = GetCtrlIndex(ctrlId);
            if (pos >= QJ_AEN_MAX_CTRLS || !GetCtrl(ctrlId)) {
                DebugLog(8, "%s: [pCtrl] for ctrlId 0x%x is NULL", fn, ctrlId);
                ok = false;
                break;
            }
            if (positions[pos].done)
                continue;
            U32 drvNext, fwNext, libNext;
            {
                std::lock_guard<std::mutex> lock(p->seqMutex);
                drvNext = p->m_drvEvtSeqNum[k];
                fwNext = p->fwSeqNum[k];
                libNext = p->m_libEvtSeqNum[k];
            }
            U32 count = 0;
            std::vector<U8> buffer;
            U16 records = 0;
            U32 drv = readDriverLog(ctrlId, buffer, &records);
            if (drv == 0) {
                U32 st = 0;
                QueuePtr q = makeQueue(QJ_QUEUE_DRIVER, buffer.data(), records, &st);
                if (st == 0)
                    count = GetQueueCount(q.get(), &drvNext, ctrlId);
            }
            if (drv != 0 || count == 0) {
                LogPagePtr page(nullptr);
                U32 fw = readEventsLog(ctrlId, &page);
                if (fw != 0) {
                    DebugLog(8,
                             "%s: Get events from driver or firmware failed with nResult 0x%x on "
                             "registration 0x%x with input 0x%x",
                             fn, fw, p->regId, ctrlId);
                    ok = false;
                    break;
                }
                if (page && page->NumLogEntries != 0) {
                    U32 st = 0;
                    QueuePtr q = makeQueue(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries, &st);
                    if (st == 0)
                        count = GetQueueCount(q.get(), &fwNext, ctrlId);
                }
            }
            QjStoreSnapshot snap = EventStoreSnapshot(pos);
            if (!snap.records.empty()) {
                U32 st = 0;
                QueuePtr q = makeQueue(QJ_QUEUE_STORE, snap.records.data(), U16(snap.records.size()), &st);
                if (st == 0)
                    count += GetQueueCount(q.get(), &libNext, ctrlId);
            }
            positions[pos].count = count;
            positions[pos].done = true;
        }
    }
    for (size_t r = 0; ok && r < table.size(); ++r) {
        CAenProcessor* p = table[r].get();
        rc = QJAcquireMutex(&p->m_mutex);
        if (rc != 0) {
            DebugLog(8, "%s: [CAenProcessor_GetMutex] Acquire mutex Failed rval 0x%x", fn, rc);
            break;
        }
        for (U32 k = 0; ok && k < p->m_regAenInput.count; ++k) {
            const U8 pos = GetCtrlIndex(p->m_regAenInput.ctrl[k].ctrlId);
            if (pos >= QJ_AEN_MAX_CTRLS) {
                DebugLog(8, "%s: Invalid ctrlIndex 0x%x", fn, pos);
                ok = false;
                break;
            }
            p->m_newEventFound += positions[pos].count;
        }
        if (ok && p->m_newEventFound != 0 && p->m_callbackActive == 0) {
            p->m_callbackActive = 1;
            DebugLog(2, "%s: Creating Thread...", fn);
            rc = StartDelivery(p);
            if (rc != 0) {
                p->m_callbackActive = 0;
                DebugLog(8, "%s: QJCreateEventThread failed, err 0x%x", fn, U32(QJ_STATUS_THREAD_SETUP_FAILED));
                ok = false;
            }
        }
        QJReleaseMutex(&p->m_mutex);
    }
    QJReleaseMutex(regMutex);
}

// ---- delivery ----------------------------------------------------------------------------------

namespace {

struct Delivery {
    CAenProcessor* p;
    qjcore::QJStopToken& stop;

    // Calls the registration's callback, with no library lock held; false
    // when the thread is asked to stop.
    bool notify(QJ_AEN_NOTIFY_T* record) const {
        const char* fn = "CAenProcessor_GetEventsCallback";
        if (stop.stopRequested())
            return false;
        QJ_AEN_CALLBACK cb = p->m_regAenInput.pFunc;
        if (!cb)
            return true;
        DebugLog(2,
                 "%s: Calling Application ed.status = 0x%x, ed.ctrlId = 0x%x, ed.evtDetail.description = "
                 "%.128s, ed.evtDetail.seqNum = 0x%x ",
                 fn, record->status, record->ctrlId, record->evtDetail.description, record->evtDetail.seqNum);
        U32 cRet = cb(record);
        DebugLog(2, "%s: App callback cRet 0x%x", fn, cRet);
        return !stop.stopRequested();
    }

    bool notifyFailure(const QJ_AEN_NOTIFY_T& base, U32 status) const {
        QJ_AEN_NOTIFY_T record = base;
        record.status = U16(status);
        U32 cRet = 0;
        QJ_AEN_CALLBACK cb = p->m_regAenInput.pFunc;
        if (stop.stopRequested())
            return false;
        if (cb)
            cRet = cb(&record);
        DebugLog(8, "%s: GetEvents failed!! nResult 0x%x, App callback cret 0x%x",
                 "CAenProcessor_GetEventsCallback", status, cRet);
        return !stop.stopRequested();
    }

    bool deliverRecords(const QJ_AEN_NOTIFY_T& base, U8 flags, U16 status, const KX_EVT_DETAIL* records,
                        U32 count) const {
        for (U32 i = 0; i < count; ++i) {
            QJ_AEN_NOTIFY_T record = base;
            record.flags = flags;
            record.status = status;
            record.evtDetail = records[i];
            if (!notify(&record))
                return false;
        }
        return true;
    }

    bool driverLog(U32 k, const QJ_AEN_NOTIFY_T& base, U32* status) const {
        const char* fn = "CAenProcessor_GetEventsCallback";
        const U32 ctrlId = base.ctrlId;
        DebugLog(2, "%s: Retrieving driver events", fn);
        std::vector<U8> buffer;
        U16 records = 0;
        *status = readDriverLog(ctrlId, buffer, &records);
        if (*status != 0)
            return notifyFailure(base, *status);
        U32 st = 0;
        QueuePtr q = makeQueue(QJ_QUEUE_DRIVER, buffer.data(), records, &st);
        if (st != 0)
            return false;
        U32 next;
        {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            next = p->m_drvEvtSeqNum[k];
        }
        U32 c = GetQueueCount(q.get(), &next, ctrlId);
        DebugLog(2, "%s: seq# = 0x%x drvCount %d", fn, next, int(c));
        if (c != 0) {
            // A topology list becomes one record per entry.
            const S16 first = GetElementIndex(q.get(), next);
            U32 capacity = c;
            for (U32 i = 0; first >= 0 && i < c; ++i) {
                const U8* r = q->record(S16((U32(first) + i) % q->m_count));
                if (r[0] == kTopologyChangeList || r[0] == kPcieTopologyChangeList) {
                    const U8 entries = r[kTopologyEntriesAt];
                    if (entries > 1)
                        capacity += entries - 1U;
                }
            }
            capacity = std::min<U32>(2 * capacity, 0xFFFE);
            std::vector<KX_EVT_DETAIL> out(capacity);
            QJ_IR_MAP_EVENT_T map{};
            map.queue = q.get();
            map.ctrlId = ctrlId;
            map.classLocale = p->m_regAenInput.ctrl[k].classLocale;
            map.seqNum = next;
            map.count = U16(capacity);
            U32 mrc = MapDriverEventsWithMutex(ctrlId, &map, out.data());
            if (mrc != 0)
                DebugLog(8, "%s: MapDriverEventsWithMutex failed nResult 0x%x", fn, mrc);
            const U32 produced = std::min<U32>(map.count, capacity);
            if (!deliverRecords(base, QJ_AEN_FLAG_DRIVER_OR_STORE, 0, out.data(), produced))
                return false;
        }
        DebugLog(2, "%s: Getting the driver event index", fn);
        const S16 newest = GetNewestElementIndex(q.get());
        if (newest >= 0) {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            p->m_drvEvtSeqNum[k] = q->m_seqQueue[U32(newest)] + 1;
        }
        return true;
    }

    bool firmwareLog(U32 k, const QJ_AEN_NOTIFY_T& base, U32* status) const {
        const char* fn = "CAenProcessor_GetEventsCallback";
        const U32 ctrlId = base.ctrlId;
        DebugLog(2, "%s: Retrieving fw events", fn);
        LogPagePtr page(nullptr);
        U32 rval = readEventsLog(ctrlId, &page);
        if (rval != 0) {
            *status = rval;
            return notifyFailure(base, rval);
        }
        *status = 0;
        if (!page || page->NumLogEntries == 0)
            return true;  // an empty log: nothing to tell
        U32 st = 0;
        QueuePtr q = makeQueue(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries, &st);
        page.reset();
        if (st != 0)
            return false;
        U32 next, generation;
        {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            next = p->fwSeqNum[k];
            generation = p->fwSeqGeneration[k];
        }
        U32 c = GetQueueCount(q.get(), &next, ctrlId);
        if (c != 0) {
            std::vector<KX_EVT_DETAIL> out(c);
            QJ_IR_MAP_EVENT_T map{};
            map.queue = q.get();
            map.ctrlId = ctrlId;
            map.classLocale = p->m_regAenInput.ctrl[k].classLocale;
            map.seqNum = next;
            map.count = U16(c);
            U32 mrc = MapFirmwareLogWithMutex(ctrlId, &map, out.data());
            if (mrc != 0)
                DebugLog(8, "%s: MapFirmwareLogWithMutex failed nResult 0x%x", fn, mrc);
            if (!deliverRecords(base, 0, 0, out.data(), std::min<U32>(map.count, c)))
                return false;
        }
        const S16 newest = GetNewestElementIndex(q.get());
        if (newest >= 0) {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            // A clear of the events meanwhile keeps its reset.
            if (p->fwSeqGeneration[k] == generation)
                p->fwSeqNum[k] = (q->m_seqQueue[U32(newest)] + 1) & 0xFFFF;
        }
        return true;
    }

    bool libraryStore(U32 k, const QJ_AEN_NOTIFY_T& base, U32 status) const {
        const U32 ctrlId = base.ctrlId;
        const U8 pos = GetCtrlIndex(ctrlId);
        QjStoreSnapshot snap = EventStoreSnapshot(pos);
        if (!snap.records.empty()) {
            U32 st = 0;
            QueuePtr q = makeQueue(QJ_QUEUE_STORE, snap.records.data(), U16(snap.records.size()), &st);
            if (st != 0)
                return false;
            U32 next;
            {
                std::lock_guard<std::mutex> lock(p->seqMutex);
                next = p->m_libEvtSeqNum[k];
            }
            const U32 c = GetQueueCount(q.get(), &next, ctrlId);
            const S16 first = GetElementIndex(q.get(), next);
            if (c != 0 && first >= 0) {
                const std::vector<KX_EVT_DETAIL> out = qjcore::QJStoreRecordsFrom(*q, first, c);
                if (!deliverRecords(base, QJ_AEN_FLAG_DRIVER_OR_STORE | QJ_AEN_FLAG_STORE, U16(status),
                                    out.data(), c))
                    return false;
            }
        }
        std::lock_guard<std::mutex> lock(p->seqMutex);
        p->m_libEvtSeqNum[k] = snap.nextSeq;
        return true;
    }

    // One pass over every controller of the registration; false when the
    // thread is to end.
    bool pass() const {
        for (U32 k = 0; k < p->m_regAenInput.count; ++k) {
            QJ_AEN_NOTIFY_T base{};
            base.ctrlId = p->m_regAenInput.ctrl[k].ctrlId;
            base.regId = p->regId;
            if (GetCtrlIndex(base.ctrlId) >= QJ_AEN_MAX_CTRLS)
                return false;
            U32 status = 0;
            if (!driverLog(k, base, &status))
                return false;
            if (!firmwareLog(k, base, &status))
                return false;
            if (!libraryStore(k, base, status))
                return false;
        }
        return true;
    }
};

void deliveryThreadBody(CAenProcessor* p, qjcore::QJStopToken& stop) {
    const char* fn = "CAenProcessor_GetEventsCallback";
    Delivery d{p, stop};
    for (;;) {
        U32 rc = QJAcquireMutex(&p->m_mutex);
        if (rc != 0) {
            DebugLog(8, "%s: Registration mutex acquire failed 0x%x", fn, rc);
            return;
        }
        p->m_newEventFound = 0;
        QJReleaseMutex(&p->m_mutex);
        const bool goOn = d.pass();
        rc = QJAcquireMutex(&p->m_mutex);
        if (rc != 0) {
            DebugLog(8, "%s: Registration mutex acquire failed 0x%x", fn, rc);
            return;
        }
        if (goOn && !stop.stopRequested() && p->m_newEventFound != 0) {
            DebugLog(2, "%s: This->m_newEventFound = 0x%x, Continuing with next iteration", fn,
                     p->m_newEventFound);
            QJReleaseMutex(&p->m_mutex);
            continue;
        }
        // The last locked act: from here the registration may be removed.
        p->m_callbackActive = 0;
        QJReleaseMutex(&p->m_mutex);
        DebugLog(2, "%s: m_newEventFound is zero, breaking from loop", fn);
        return;
    }
}

}  // namespace

U32 StartDelivery(CAenProcessor* processor) {
    return processor->delivery.start(
        [processor](qjcore::QJStopToken& stop) { deliveryThreadBody(processor, stop); });
}

}  // namespace qjit
