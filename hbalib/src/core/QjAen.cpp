#include "hbalib/src/core/QjAen.h"

#include <algorithm>
#include <cstring>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjLibChannel.h"
#include "hbalib/src/core/QjSystem.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

constexpr U16 kDefaultDriverEvents = 200;
constexpr U32 kLogPageMinimum = sizeof(MPI2_CONFIG_PAGE_LOG_0);
constexpr U32 kLogPageFixed = offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry);
constexpr U32 kOutputCleared = offsetof(QJ_REG_AEN_OUTPUT_T, regId);
// The handler lets the driver finish logging a burst before it counts.
constexpr U32 kSignalPauseMs = 2000;
// A firmware without the log page: to registrations and delivery a log
// without entries.
constexpr U32 kLogPageAbsent = QJ_IOC_STATUS_BASE | 0x22;

template <class... Args>
void line(const QJAenProfile& pf, const QJAenLine& l, Args... args) {
    if (l.format)
        pf.log(l.level, l.format, args...);
}

void setPathStopping(QJAenRegistry& r, bool on) {
    {
        std::lock_guard<std::mutex> lock(r.pathMutex);
        r.pathStopping = on;
    }
    if (!on)
        r.pathStopped.notify_all();
}

// Takes the registration mutex once no stop of the notification path is
// under way: 0, or the mutex status.
U32 acquireWhenPathSettled(const QJAenProfile& pf) {
    QJAenRegistry& r = pf.registry();
    for (;;) {
        U32 rc = QJAcquireMutex(pf.registrationMutex());
        if (rc != 0)
            return rc;
        if (!r.pathStopping)
            return 0;
        QJReleaseMutex(pf.registrationMutex());
        std::unique_lock<std::mutex> lock(r.pathMutex);
        r.pathStopped.wait(lock, [&] { return !r.pathStopping; });
    }
}

U32 startPath(const QJAenProfile& pf) {
    QJAenRegistry& r = pf.registry();
    {
        std::lock_guard<std::mutex> lock(r.pathMutex);
        if (!r.pathToken || r.pathToken->stopRequested())
            r.pathToken = std::make_shared<QJStopToken>();
    }
    return pf.startPath();
}

// Called with the registration mutex let go and pathStopping set; the stop
// comes first so that a handler in its pause lets the stop go on.
void stopPath(const QJAenProfile& pf) {
    QJAenRegistry& r = pf.registry();
    std::shared_ptr<QJStopToken> token;
    {
        std::lock_guard<std::mutex> lock(r.pathMutex);
        token.swap(r.pathToken);
    }
    if (token)
        token->requestStop();
    pf.stopPath();
}

// The handler's pause before it counts: false when the notification path
// stops meanwhile (or none runs).
bool signalPause(QJAenRegistry& r) {
    std::shared_ptr<QJStopToken> token;
    {
        std::lock_guard<std::mutex> lock(r.pathMutex);
        token = r.pathToken;
    }
    if (!token)
        return false;
    QJCheckNoSleepHeld("the new-event handler's pause");
    return !token->pauseFor(kSignalPauseMs);
}

bool isEventMaskValid(const QJAenProfile& pf, KX_EVT_CLASS_LOCALE cl) {
    const S8 cls = cl.kxEventClassLocale.eventClass;
    const U16 locale = cl.kxEventClassLocale.locale;
    line(pf, pf.t.maskCheck, locale, unsigned(U8(cls)));
    return cls >= -2 && cls <= 4 && (locale == 0xFFFF || locale <= 0x00FF);
}

// A read of the library's own start that failed for one adapter: a failed
// step of that adapter's discovery, which it answers from then on.
void failDiscoveryStep(U32 ctrlId, U32 status) {
    QJMarkDiscoveryFailure(CQJSystem_GetCtrl(QJChannelOf(ctrlId).system, ctrlId), status);
}

// Programs the driver's logging mask on each listed controller and learns
// how many records its log keeps: the driver instance's own count, never 0
// (a count of 0 would have no driver event ever read). At the library's own
// start (`leftOut` given) an adapter whose query or mask fails is a failed
// step of its discovery: it keeps its place and answers that failure, and
// the others go on; a caller's registration fails instead.
U32 enableEvents(const QJAenProfile& pf, const QJ_REG_AEN_INPUT_T& request,
                 std::vector<U32>* leftOut) {
    U32 result = 0;
    auto failed = [&](U32 ctrlId, U32 status) {
        if (!leftOut)
            return false;
        failDiscoveryStep(ctrlId, status);
        leftOut->push_back(ctrlId);
        return true;
    };
    const U32 count = std::min<U32>(request.count, QJ_AEN_MAX_CTRLS);
    for (U32 i = 0; i < count; ++i) {
        const U32 ctrlId = request.ctrl[i].ctrlId;
        QJ_MUTEX* mutex = pf.ctrlMutex(ctrlId);
        if (!mutex) {
            if (pf.strictHandler) {
                result = QJ_STATUS_INVALID_CTRL;
                line(pf, pf.t.enableNoCtrl, int(i), result);
            }
            continue;
        }
        QJMutexLock lock(mutex);
        if (lock.status() != 0) {
            result = lock.status();
            continue;
        }
        MPI_EVENTS_QUERY_MSG query;
        const U32 asked = pf.getEventQuery(ctrlId, &query);
        if (asked != 0) {
            line(pf, pf.t.enableQueryFailed, int(i), asked);
            if (!failed(ctrlId, asked))
                result = asked;
            continue;
        }
        U16 entries = query.entries;
        if (!pf.maskSet(query)) {
            const U32 rc = pf.enableEvent(ctrlId, pf.mask);
            if (rc != 0) {
                line(pf, pf.t.enableFailed, int(i), rc);
                if (failed(ctrlId, rc))
                    continue;
                return rc;
            }
            if (entries == 0 && pf.getEventQuery(ctrlId, &query) == 0)
                entries = query.entries;
        }
        pf.setMaxDriverEvents(ctrlId, entries ? entries : kDefaultDriverEvents);
    }
    return result;
}

void releaseProcessor(QJAenProcessorPtr& p) {
    if (!p)
        return;
    p->delivery.stopAndJoin();
    p.reset();
}

U32 startDelivery(const QJAenProfile& pf, QJAenProcessor* p);

// Register's work with the registration mutex held.
U32 registerLocked(const QJAenProfile& pf, const QJ_REG_AEN_INPUT_T& req, QJ_REG_AEN_OUTPUT_T* out) {
    QJAenRegistry& r = pf.registry();
    if (r.table.size() >= QJ_AEN_MAX_REGISTRATIONS) {
        line(pf, pf.t.maxReached);
        return QJ_STATUS_AEN_REGISTRATION_REFUSED;
    }
    const bool internal = out->regId == QJ_AEN_INTERNAL_REG_ID;
    // Adapters whose events could not be enabled at the library's start.
    std::vector<U32> notEnabled;
    if (r.m_initAenDone == 0) {
        U32 rc = startPath(pf);
        if (rc != 0) {
            line(pf, pf.t.pathFailed, rc);
            return rc;
        }
        rc = enableEvents(pf, req, internal ? &notEnabled : nullptr);
        if (rc != 0) {
            line(pf, pf.t.enableEventsFailed, rc);
            return rc;
        }
        // With an adapter left out, the next registration tries again.
        r.m_initAenDone = notEnabled.empty() ? 1 : 0;
    }
    QJAenProcessorPtr p(new (std::nothrow) QJAenProcessor());
    if (!p) {
        line(pf, pf.t.processorAllocFailed);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 rc = QJInitMutex(&p->m_mutex, QJ_RANK_EVENT_PROCESSOR, "event processor");
    if (rc != 0) {
        line(pf, pf.t.processorMutexFailed);
        if (pf.mutexFailureIsAlloc) {
            line(pf, pf.t.processorAllocFailed);
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        return rc;
    }
    U32 total = 0;
    U32 leftOut = static_cast<U32>(notEnabled.size());
    for (U32 i = 0; i < req.count; ++i) {
        const QJ_REG_AEN_CTRL_T& entry = req.ctrl[i];
        if (!pf.ctrlMutex(entry.ctrlId) || !isEventMaskValid(pf, entry.classLocale))
            continue;
        if (std::find(notEnabled.begin(), notEnabled.end(), entry.ctrlId) != notEnabled.end())
            continue;
        const U32 k = out->count;
        out->ctrlId[k] = entry.ctrlId;
        p->m_regAenInput.ctrl[k] = entry;
        p->fwSeqNum[k] = entry.seqNum;
        // At the library's start a log that could not be read (whole) is a
        // failed step of that adapter's discovery: it keeps its place and
        // answers the failure, and the others are registered. A caller's
        // registration fails instead.
        auto leaveOut = [&](U32 status) {
            failDiscoveryStep(entry.ctrlId, status);
            ++leftOut;
        };
        std::vector<U8> buffer;
        U16 records = 0;
        rc = QJAenReadDriverLog(pf, entry.ctrlId, buffer, &records);
        if (rc != 0 && internal) {
            leaveOut(rc);
            continue;
        }
        if (rc != 0) {
            releaseProcessor(p);
            return rc;
        }
        CCircularQueue q;
        q.construct(QJ_QUEUE_DRIVER, buffer.data(), records);
        const S16 newest = q.GetNewestElementIndex();
        p->m_drvEvtSeqNum[k] = newest >= 0 ? q.m_seqQueue[U32(newest)] + 1 : 0;
        U32 found = 0;
        if (pf.countDriverAtRegister)
            found += pf.queueCount(q, &p->m_drvEvtSeqNum[k], entry.ctrlId);
        QJLogPagePtr page;
        rc = QJAenReadFirmwareLog(pf, entry.ctrlId, &page, true);
        if (rc != 0 && internal) {
            leaveOut(rc);
            continue;
        }
        if (rc != 0) {
            releaseProcessor(p);
            return rc;
        }
        if (page && page->NumLogEntries != 0) {
            CCircularQueue fw;
            fw.construct(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
            found += pf.queueCount(fw, &p->fwSeqNum[k], entry.ctrlId);
        }
        total += found;
        ++out->count;
    }
    if (out->count == 0) {
        releaseProcessor(p);
        // Every adapter was left out, each answering its own failure.
        return leftOut != 0 ? 0 : U32(QJ_STATUS_INVALID_CTRL);
    }
    p->m_regAenInput.count = out->count;
    p->m_regAenInput.pFunc = req.pFunc;
    p->regId = internal ? QJ_AEN_INTERNAL_REG_ID : r.nextRegId;
    if (!internal)
        out->regId = r.nextRegId;
    if (total != 0) {
        // Events newer than the caller's numbers exist already.
        p->m_newEventFound = 1;
        p->m_callbackActive = 1;
        line(pf, pf.t.registerCreating);
        rc = startDelivery(pf, p.get());
        if (rc != 0) {
            line(pf, pf.t.registerThreadFailed, rc);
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
            if (id == 0xFFFFFFFF) {
                line(pf, pf.t.maxReached);
                return QJ_STATUS_AEN_REGISTRATION_REFUSED;
            }
            bool used = false;
            for (const QJAenProcessorPtr& e : r.table)
                used = used || e->regId == id;
            if (!used)
                break;
        }
        r.nextRegId = id;
        line(pf, pf.t.nextRegId, int(r.table.size()), id);
    }
    return 0;
}

// ---- delivery ----------------------------------------------------------------------------------

struct Delivery {
    const QJAenProfile& pf;
    QJAenProcessor* p;
    QJStopToken& stop;

    // Calls the registration's callback, with no library lock held; false
    // when the thread is asked to stop.
    bool notify(QJ_AEN_NOTIFY_T* record) const {
        if (stop.stopRequested())
            return false;
        if (QJ_AEN_CALLBACK cb = p->m_regAenInput.pFunc) {
            line(pf, pf.t.calling, unsigned(record->status), record->ctrlId, record->evtDetail.description,
                 record->evtDetail.seqNum);
            const U32 cRet = cb(record);
            line(pf, pf.t.callbackReturned, cRet);
        }
        return !stop.stopRequested();
    }

    bool tellFailure(const QJ_AEN_NOTIFY_T& base, U32 status) const {
        QJ_AEN_NOTIFY_T record = base;
        record.status = U16(status);
        U32 cRet = 0;
        QJ_AEN_CALLBACK cb = p->m_regAenInput.pFunc;
        if (stop.stopRequested())
            return false;
        if (cb)
            cRet = cb(&record);
        line(pf, pf.t.readFailureTold, status, cRet);
        return !stop.stopRequested();
    }

    bool deliver(const QJ_AEN_NOTIFY_T& base, U8 flags, U16 status, const KX_EVT_DETAIL* records,
                 U32 count) const {
        for (U32 i = 0; i < count; ++i) {
            QJ_AEN_NOTIFY_T record = base;
            record.flags = flags;
            record.status = status;
            record.evtDetail = records[i];
            if (!notify(&record))
                return false;
        }
        return !stop.stopRequested();
    }

    // Maps up to `capacity` records of a snapshot from `next` on with the
    // registration's filter and delivers what comes; false when the thread
    // is to end.
    bool mapAndDeliver(const QJ_AEN_NOTIFY_T& base, U32 k, const CCircularQueue& q, U32 next, U32 capacity,
                       QJAenMapFn map, const QJAenLine& failed, U8 flags) const {
        std::vector<KX_EVT_DETAIL> out(capacity);
        QJ_IR_MAP_EVENT_T m{};
        m.queue = &q;
        m.ctrlId = base.ctrlId;
        m.classLocale = p->m_regAenInput.ctrl[k].classLocale;
        m.seqNum = next;
        m.count = U16(capacity);
        const U32 mrc = map(base.ctrlId, &m, out.data());
        if (mrc != 0)
            line(pf, failed, mrc);
        return deliver(base, flags, 0, out.data(), std::min<U32>(m.count, capacity));
    }

    bool driverLog(U32 k, const QJ_AEN_NOTIFY_T& base) const {
        const U32 ctrlId = base.ctrlId;
        line(pf, pf.t.retrievingDriver);
        std::vector<U8> buffer;
        U16 records = 0;
        const U32 rc = QJAenReadDriverLog(pf, ctrlId, buffer, &records);
        if (rc != 0) {
            if (pf.tellReadFailures)
                return tellFailure(base, rc);
            line(pf, pf.t.driverReadFailed, rc);
            return true;
        }
        CCircularQueue q;
        q.construct(QJ_QUEUE_DRIVER, buffer.data(), records);
        U32 next;
        {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            next = p->m_drvEvtSeqNum[k];
        }
        const U32 c = pf.queueCount(q, &next, ctrlId);
        line(pf, pf.t.driverCount, next, int(c));
        if (c != 0 && !mapAndDeliver(base, k, q, next, pf.driverCapacity(q, q.GetElementIndex(next), c),
                                     pf.mapDriver, pf.t.driverMapFailed, QJ_AEN_FLAG_DRIVER_OR_STORE))
            return false;
        line(pf, pf.t.driverIndex);
        const S16 newest = q.GetNewestElementIndex();
        if (newest >= 0) {
            std::lock_guard<std::mutex> lock(p->seqMutex);
            p->m_drvEvtSeqNum[k] = q.m_seqQueue[U32(newest)] + 1;
            line(pf, pf.t.driverAdvanced, int(p->m_drvEvtSeqNum[k]));
        }
        return true;
    }

    bool firmwareLog(U32 k, const QJ_AEN_NOTIFY_T& base, U32* status) const {
        const U32 ctrlId = base.ctrlId;
        line(pf, pf.t.retrievingFirmware);
        QJLogPagePtr page;
        *status = QJAenReadFirmwareLog(pf, ctrlId, &page, true);
        if (*status != 0) {
            if (pf.tellReadFailures)
                return tellFailure(base, *status);
            line(pf, pf.t.firmwareReadFailed, *status);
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
        const U32 c = pf.queueCount(q, &next, ctrlId);
        if (c != 0 && !mapAndDeliver(base, k, q, next, c, pf.mapFirmware, pf.t.firmwareMapFailed, 0))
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

    bool libraryStore(U32 k, const QJ_AEN_NOTIFY_T& base, U32 status) const {
        const QJStoreSnapshot snap = pf.storeSnapshot(pf.ctrlIndex(base.ctrlId));
        if (!snap.records.empty()) {
            CCircularQueue q;
            q.construct(QJ_QUEUE_STORE, snap.records.data(), U16(snap.records.size()));
            U32 next;
            {
                std::lock_guard<std::mutex> lock(p->seqMutex);
                next = p->m_libEvtSeqNum[k];
            }
            const U32 c = pf.queueCount(q, &next, base.ctrlId);
            const S16 first = q.GetElementIndex(next);
            if (c != 0 && first >= 0) {
                const std::vector<KX_EVT_DETAIL> out = QJStoreRecordsFrom(q, first, c);
                const U16 told = pf.tellReadFailures ? U16(status) : 0;
                if (!deliver(base, QJ_AEN_FLAG_DRIVER_OR_STORE | QJ_AEN_FLAG_STORE, told, out.data(), c))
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
            if (pf.ctrlIndex(base.ctrlId) >= QJ_AEN_MAX_CTRLS)
                return false;
            U32 status = 0;
            if (!driverLog(k, base) || !firmwareLog(k, base, &status) || !libraryStore(k, base, status))
                return false;
        }
        return true;
    }
};

void deliveryThreadBody(const QJAenProfile& pf, QJAenProcessor* p, QJStopToken& stop) {
    Delivery d{pf, p, stop};
    for (;;) {
        U32 rc = QJAcquireMutex(&p->m_mutex);
        if (rc != 0) {
            line(pf, pf.t.threadLock, rc);
            return;
        }
        p->m_newEventFound = 0;
        QJReleaseMutex(&p->m_mutex);
        const bool goOn = d.pass();
        rc = QJAcquireMutex(&p->m_mutex);
        if (rc != 0) {
            line(pf, pf.t.threadLock, rc);
            return;
        }
        if (goOn && !stop.stopRequested() && p->m_newEventFound != 0) {
            line(pf, pf.t.threadContinues, p->m_newEventFound);
            QJReleaseMutex(&p->m_mutex);
            continue;
        }
        // The last locked act: from here the registration may be removed.
        p->m_callbackActive = 0;
        QJReleaseMutex(&p->m_mutex);
        line(pf, pf.t.threadEnds);
        return;
    }
}

// Starts the delivery thread of a processor whose m_callbackActive the
// caller has just set under its mutex: 0 or 0x801D.
U32 startDelivery(const QJAenProfile& pf, QJAenProcessor* p) {
    const QJAenProfile* profile = &pf;
    // The previous thread cleared its flag as its last locked act.
    p->delivery.joinEnded();
    return p->delivery.start([profile, p](QJStopToken& stop) { deliveryThreadBody(*profile, p, stop); });
}

}  // namespace

// ---- the processor and the registry ---------------------------------------------------------------

QJAenProcessor::~QJAenProcessor() {
    delivery.stopAndJoin();
    if (m_mutex.created.load())
        QJDestroyMutex(&m_mutex);
}

void QJAenRegistry::publish() {
    std::lock_guard<std::mutex> lock(publishedMutex);
    published = table;
}

std::vector<QJAenProcessorPtr> QJAenRegistry::snapshot() {
    std::lock_guard<std::mutex> lock(publishedMutex);
    return published;
}

// ---- the readers ------------------------------------------------------------------------------

U32 QJAenReadDriverLog(const QJAenProfile& pf, U32 ctrlId, std::vector<U8>& buffer, U16* records) {
    *records = pf.maxDriverEvents(ctrlId);
    buffer.assign(size_t(*records) * sizeof(MPI_EVENTS_QUEUE), 0);
    return pf.readDriverEvents(ctrlId, buffer.data(), U32(buffer.size()));
}

U32 QJAenReadFirmwareLog(const QJAenProfile& pf, U32 ctrlId, QJLogPagePtr* out, bool absentIsEmpty) {
    auto* page = static_cast<MPI2_CONFIG_PAGE_LOG_0*>(qjcore::QJZeroAlloc(kLogPageMinimum));
    if (!page)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = pf.readFirmwareLog(ctrlId, &page);
    out->reset(page);
    if (rval == kLogPageAbsent && absentIsEmpty && *out) {
        (*out)->NumLogEntries = 0;
        return 0;
    }
    return rval;
}

U32 QJAenGetLogPage0(const QJAenProfile& pf, U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page) {
    U8* buffer = reinterpret_cast<U8*>(*page);
    U32 real = 0;
    const U32 rval = pf.readPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, KX_MPI2_CONFIG_EXTPAGETYPE_LOG, 0,
                                 kLogPageMinimum, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &buffer, &real);
    *page = reinterpret_cast<MPI2_CONFIG_PAGE_LOG_0*>(buffer);
    if (rval == kLogPageAbsent)
        line(pf, pf.t.logPageAbsent);
    if (rval == 0 && buffer) {
        // The entries the adapter counts are taken only as far as it filled
        // the page.
        const U32 fit = real > kLogPageFixed ? (real - kLogPageFixed) / U32(sizeof(MPI2_LOG_0_ENTRY)) : 0;
        if ((*page)->NumLogEntries > fit) {
            line(pf, pf.t.logEntriesCut, unsigned((*page)->NumLogEntries), real);
            (*page)->NumLogEntries = U16(fit);
        }
    }
    return rval;
}

U32 QJAenClearLog(const QJAenProfile& pf, U32 ctrlId) {
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    rec.request.config.Header.PageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    rec.request.config.Header.PageNumber = 0;
    rec.request.config.ExtPageType = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;
    U32 rval = pf.getConfigPageSize(&rec);
    if (rval != 0) {
        line(pf, pf.t.clearSizeFailed, rval);
        return rval;
    }
    const U8 type = rec.request.config.Header.PageType;
    if ((type & KX_MPI2_CONFIG_PAGEATTR_MASK) == KX_MPI2_CONFIG_PAGEATTR_CHANGEABLE) {
        // A page of no entry.
        const U32 length = pf.clearWholePage ? std::max<U32>(kLogPageMinimum, rec.dataLen) : kLogPageMinimum;
        auto* page = static_cast<U8*>(qjcore::QJZeroAlloc(length));
        if (!page)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        auto* head = reinterpret_cast<MPI2_CONFIG_EXTENDED_PAGE_HEADER*>(page);
        head->PageVersion = rec.request.config.Header.PageVersion;
        head->PageNumber = pf.clearWholePage ? 0 : rec.request.config.Header.PageNumber;
        head->PageType = type;
        head->ExtPageLength = rec.request.config.ExtPageLength;
        head->ExtPageType = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;
        rec.pData = page;
        rec.dataLen = length;
        rec.direction = 1;
        rval = pf.writeConfigPage(&rec, KX_MPI2_CONFIG_ACTION_WRITE_CURRENT);
        std::free(page);
        if (rval != 0) {
            line(pf, pf.t.clearWriteFailed, rval);
            return rval;
        }
    } else {
        line(pf, pf.t.clearNotChangeable, unsigned(type));
    }
    QJAenResetFwSeq(pf.registry(), ctrlId);
    return 0;
}

U32 QJAenSequenceInfo(const QJAenProfile& pf, U32 ctrlId, KX_EVT_LOG_INFO* info) {
    std::memset(info, 0, sizeof *info);
    QJLogPagePtr page;
    const U32 rval = QJAenReadFirmwareLog(pf, ctrlId, &page, false);
    if (rval == QJ_STATUS_MEMORY_ALLOC_FAILED && !page)
        line(pf, pf.t.sequenceAllocFailed);
    if (rval != 0)
        return rval;
    if (!page || page->NumLogEntries == 0)
        return 0;
    CCircularQueue q;
    q.construct(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
    QJLogSequenceInfo(q, info);
    return 0;
}

// ---- registration ------------------------------------------------------------------------------

U32 QJAenRegister(const QJAenProfile& pf, const QJ_REG_AEN_INPUT_T* in, QJ_REG_AEN_OUTPUT_T* out) {
    if (!out)
        return QJ_STATUS_INVALID_PARAMETER;
    std::memset(out, 0, kOutputCleared);
    if (!in)
        return QJ_STATUS_INVALID_DATA_PTR;
    QJ_REG_AEN_INPUT_T req;
    std::memcpy(&req, in, sizeof req);
    if (!pf.initDone()) {
        line(pf, pf.t.notInitialized);
        return QJ_STATUS_AEN_LIB_NOT_INITIALIZED;
    }
    // The request and the table hold 64 entries; more are refused before
    // anything is read or touched.
    if (req.count > QJ_AEN_MAX_CTRLS) {
        line(pf, pf.t.countAbove, req.count, QJ_AEN_MAX_CTRLS);
        return QJ_STATUS_AEN_REGISTRATION_REFUSED;
    }
    U32 rc = acquireWhenPathSettled(pf);
    if (rc != 0)
        return rc;
    rc = registerLocked(pf, req, out);
    const U32 rel = QJReleaseMutex(pf.registrationMutex());
    if (rel != 0)
        line(pf, pf.t.releaseFailed, rel);
    return rc;
}

U32 QJAenUnRegister(const QJAenProfile& pf, U32 regId) {
    QJAenRegistry& r = pf.registry();
    QJ_MUTEX* mutex = pf.registrationMutex();
    U32 rc = acquireWhenPathSettled(pf);
    if (rc != 0) {
        line(pf, pf.t.unregisterLock, rc);
        return rc;
    }
    auto it = std::find_if(r.table.begin(), r.table.end(),
                           [&](const QJAenProcessorPtr& p) { return p->regId == regId; });
    if (it == r.table.end()) {
        line(pf, pf.t.unknownId, regId);
        QJReleaseMutex(mutex);
        return QJ_STATUS_AEN_UNKNOWN_ID;
    }
    QJAenProcessorPtr p = *it;
    bool active = true;
    if (QJAcquireMutex(&p->m_mutex) == 0) {
        active = p->m_callbackActive != 0;
        QJReleaseMutex(&p->m_mutex);
    }
    if (active) {
        line(pf, pf.t.callbackActive);
        QJReleaseMutex(mutex);
        return QJ_STATUS_AEN_UNKNOWN_ID;
    }
    r.table.erase(it);
    r.publish();
    const bool last = r.table.empty();
    if (last)
        setPathStopping(r, true);
    QJReleaseMutex(mutex);
    // The thread has ended its last pass: joined here, with no lock held.
    releaseProcessor(p);
    if (!last)
        return 0;
    stopPath(pf);
    rc = QJAcquireMutex(mutex);
    if (rc == 0) {
        r.m_initAenDone = 0;
        setPathStopping(r, false);
        QJReleaseMutex(mutex);
        return 0;
    }
    setPathStopping(r, false);
    return rc;
}

void QJAenCleanUp(const QJAenProfile& pf) {
    QJAenRegistry& r = pf.registry();
    QJ_MUTEX* mutex = pf.registrationMutex();
    std::vector<QJAenProcessorPtr> all;
    const bool locked = acquireWhenPathSettled(pf) == 0;
    all.swap(r.table);
    r.publish();
    setPathStopping(r, true);
    if (locked)
        QJReleaseMutex(mutex);
    // Each delivery thread stops after the callback in progress; all are
    // asked first, then joined with no lock held.
    for (QJAenProcessorPtr& p : all)
        p->delivery.requestStop();
    for (QJAenProcessorPtr& p : all)
        releaseProcessor(p);
    stopPath(pf);
    const bool relocked = locked && QJAcquireMutex(mutex) == 0;
    r.m_initAenDone = 0;
    setPathStopping(r, false);
    if (relocked)
        QJReleaseMutex(mutex);
}

void QJAenResetFwSeq(QJAenRegistry& r, U32 ctrlId) {
    for (const QJAenProcessorPtr& p : r.snapshot()) {
        std::lock_guard<std::mutex> lock(p->seqMutex);
        for (U32 k = 0; k < p->m_regAenInput.count; ++k) {
            if (p->m_regAenInput.ctrl[k].ctrlId != ctrlId)
                continue;
            p->fwSeqNum[k] = 0;
            ++p->fwSeqGeneration[k];
        }
    }
}

U32 QJAenInternalRegister(const QJAenProfile& pf, const QJ_CTRL_LIST_T* list,
                          U32 (*sequenceInfo)(U32 ctrlId, KX_EVT_LOG_INFO* info), bool strict,
                          const QJAenLine& infoFailed) {
    QJ_REG_AEN_INPUT_T req;
    std::memset(&req, 0, sizeof req);
    req.count = std::min<U32>(list->count, QJ_AEN_MAX_CTRLS);
    for (U32 i = 0; i < req.count; ++i) {
        req.ctrl[i].ctrlId = list->ctrlId[i];
        req.ctrl[i].classLocale.kxEventClassLocale.locale = 0xFFFF;
        req.ctrl[i].classLocale.kxEventClassLocale.eventClass = 0;
        KX_EVT_LOG_INFO info;
        const U32 rc = sequenceInfo(list->ctrlId[i], &info);
        if (rc != 0) {
            line(pf, infoFailed, rc);
            if (strict)
                return rc;
            continue;
        }
        req.ctrl[i].seqNum = info.newestSeqNum + 1;
    }
    req.pFunc = nullptr;
    QJ_REG_AEN_OUTPUT_T out;
    std::memset(&out, 0, sizeof out);
    out.regId = QJ_AEN_INTERNAL_REG_ID;
    return QJAenRegister(pf, &req, &out);
}

// ---- the new-event handler ---------------------------------------------------------------------

void QJAenRetrieveNew(const QJAenProfile& pf) {
    if (pf.onSignal)
        pf.onSignal();
    QJAenRegistry& r = pf.registry();
    // One pause per signal, before any lock: a stop ends it.
    if (!signalPause(r))
        return;
    QJ_MUTEX* regMutex = pf.registrationMutex();
    U32 rc = QJAcquireMutex(regMutex);
    if (rc != 0) {
        line(pf, pf.t.handlerLock, rc);
        return;
    }
    struct Position {
        bool done = false;
        U32 count = 0;
    } positions[QJ_AEN_MAX_CTRLS];
    bool ok = true;
    for (size_t n = 0; ok && n < r.table.size(); ++n) {
        QJAenProcessor* p = r.table[n].get();
        for (U32 k = 0; ok && k < p->m_regAenInput.count; ++k) {
            const U32 ctrlId = p->m_regAenInput.ctrl[k].ctrlId;
            const U8 pos = pf.ctrlIndex(ctrlId);
            if (pf.strictHandler && (pos >= QJ_AEN_MAX_CTRLS || !pf.ctrlMutex(ctrlId))) {
                line(pf, pf.t.handlerNoCtrl, ctrlId);
                ok = false;
                break;
            }
            if (pos >= QJ_AEN_MAX_CTRLS || positions[pos].done)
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
            if (QJAenReadDriverLog(pf, ctrlId, buffer, &records) == 0) {
                CCircularQueue q;
                q.construct(QJ_QUEUE_DRIVER, buffer.data(), records);
                count = pf.queueCount(q, &drvNext, ctrlId);
            }
            if (count == 0) {
                QJLogPagePtr page;
                const U32 fw = QJAenReadFirmwareLog(pf, ctrlId, &page, true);
                if (fw != 0 && pf.strictHandler) {
                    line(pf, pf.t.handlerReadFailed, fw, p->regId, ctrlId);
                    ok = false;
                    break;
                }
                if (fw == 0 && page && page->NumLogEntries != 0) {
                    CCircularQueue q;
                    q.construct(QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
                    count = pf.queueCount(q, &fwNext, ctrlId);
                }
            }
            const QJStoreSnapshot snap = pf.storeSnapshot(pos);
            if (!snap.records.empty()) {
                CCircularQueue q;
                q.construct(QJ_QUEUE_STORE, snap.records.data(), U16(snap.records.size()));
                count += pf.queueCount(q, &libNext, ctrlId);
            }
            positions[pos] = {true, count};
        }
    }
    for (size_t n = 0; ok && n < r.table.size(); ++n) {
        QJAenProcessor* p = r.table[n].get();
        rc = QJAcquireMutex(&p->m_mutex);
        if (rc != 0) {
            line(pf, pf.t.handlerProcessorLock, rc);
            break;
        }
        for (U32 k = 0; ok && k < p->m_regAenInput.count; ++k) {
            const U8 pos = pf.ctrlIndex(p->m_regAenInput.ctrl[k].ctrlId);
            if (pos >= QJ_AEN_MAX_CTRLS) {
                if (pf.strictHandler) {
                    line(pf, pf.t.handlerBadIndex, pos);
                    ok = false;
                }
                continue;
            }
            p->m_newEventFound += positions[pos].count;
        }
        if (ok && p->m_newEventFound != 0 && p->m_callbackActive == 0) {
            p->m_callbackActive = 1;
            line(pf, pf.t.handlerCreating);
            if (startDelivery(pf, p) != 0) {
                p->m_callbackActive = 0;
                line(pf, pf.t.handlerThreadFailed, U32(QJ_STATUS_THREAD_SETUP_FAILED));
                ok = !pf.strictHandler;
            }
        }
        QJReleaseMutex(&p->m_mutex);
    }
    QJReleaseMutex(regMutex);
}

}  // namespace qjcore
