// Event registrations: the table of registrations, their checks, the start
// and stop of the notification path, the library's own registration, and
// the five event commands of the entry.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "hbalib/src/common/source/ItAenProcessor.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItThreads.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// The driver's event-logging mask every adapter gets: SAS device status,
// discovery, topology list and enclosure status (word 0); PCIe device
// status, enumeration, topology list and link counter (word 1).
constexpr U32 kWantedMask[4] = {0x30408000, 0x000F0000, 0, 0};
constexpr U32 kOutputCleared = offsetof(QJ_REG_AEN_OUTPUT_T, regId);

// gAenRegIT. Everything but `published` is under the registration mutex.
struct CAenRegistration {
    std::vector<CAenProcessorPtr> table;  // registration order
    U32 nextRegId = 0;
    U32 m_initAenDone = 0;
    // Set while the notification path stops (the mutex is let go for it);
    // a registration meeting it waits and then starts the path again.
    // Written under both the registration mutex and pathMutex.
    bool pathStopping = false;
    std::mutex pathMutex;
    std::condition_variable pathStopped;
    // A copy of the table for readers that may not take the registration
    // mutex; a leaf lock guards it.
    std::mutex publishedMutex;
    std::vector<CAenProcessorPtr> published;
    std::atomic<U32> lastTopologyContext[QJ_AEN_MAX_CTRLS] = {};
};

// Never destroyed: the process's exit hook cleans up through it after
// the statics made during the run are gone.
CAenRegistration& reg() {
    static CAenRegistration* r = new CAenRegistration();
    return *r;
}

void publish() {
    CAenRegistration& r = reg();
    std::lock_guard<std::mutex> lock(r.publishedMutex);
    r.published = r.table;
}

void setPathStopping(bool on) {
    CAenRegistration& r = reg();
    {
        std::lock_guard<std::mutex> lock(r.pathMutex);
        r.pathStopping = on;
    }
    if (!on)
        r.pathStopped.notify_all();
}

// Takes the registration mutex once no stop of the notification path is
// under way: 0, or the mutex status.
U32 acquireWhenPathSettled() {
    CAenRegistration& r = reg();
    for (;;) {
        U32 rc = QJAcquireMutex(CAenRegistration_GetMutex());
        if (rc != 0)
            return rc;
        if (!r.pathStopping)
            return 0;
        QJReleaseMutex(CAenRegistration_GetMutex());
        std::unique_lock<std::mutex> lock(r.pathMutex);
        r.pathStopped.wait(lock, [&] { return !r.pathStopping; });
    }
}

// Stops the notification path; called with the registration mutex let go
// and pathStopping set.
void stopPath() {
    AenPathTokenStop();
    CleanupAenHandler();
}

bool isEventMaskValid(KX_EVT_CLASS_LOCALE cl) {
    const S8 cls = cl.kxEventClassLocale.eventClass;
    const U16 locale = cl.kxEventClassLocale.locale;
    DebugLog(2, "%s: event locale 0x%x class 0x%x", "IsEventMaskValid", locale, unsigned(U8(cls)));
    const bool classOk = cls >= -2 && cls <= 4;
    const bool localeOk = locale == 0xFFFF || locale <= 0x00FF;
    return classOk && localeOk;
}

// Programs the driver's event-logging mask on each listed controller and
// learns how many records its log keeps (per driver instance, never 0).
U32 EnableIRAEN(const QJ_REG_AEN_INPUT_T* request) {
    const char* fn = "EnableIRAEN";
    U32 result = 0;
    const U32 count = std::min<U32>(request->count, QJ_AEN_MAX_CTRLS);
    for (U32 i = 0; i < count; ++i) {
        const U32 ctrlId = request->ctrl[i].ctrlId;
        QJ_CTRL* ctrl = GetCtrl(ctrlId);
        if (!ctrl) {
            result = QJ_STATUS_INVALID_CTRL;
            DebugLog(8, "%s: GetEventQuery failed, regId %d, rval 0x%x", fn, int(i), result);
            continue;
        }
        QJMutexLock lock(GetCtrlMutex(ctrl));
        if (lock.status() != 0) {
            result = lock.status();
            continue;
        }
        MPI_EVENTS_QUERY_MSG query;
        result = GetEventQuery(ctrlId, &query);
        if (result != 0) {
            DebugLog(8, "%s: GetEventQuery failed, regId %d, rval 0x%x", fn, int(i), result);
            continue;
        }
        U16 entries = query.entries;
        if (query.eventTypes[0] != kWantedMask[0] || query.eventTypes[1] != kWantedMask[1]) {
            U32 rc = EnableEvent(ctrlId, kWantedMask);
            if (rc != 0) {
                DebugLog(8, "%s: EnableEvent failed, regId 0x%x, rval 0x%x", fn, i, rc);
                return rc;
            }
            if (entries == 0 && GetEventQuery(ctrlId, &query) == 0)
                entries = query.entries;
        }
        ctrl->maxDriverEvents = entries ? entries : 200;
    }
    return result;
}

void releaseProcessor(CAenProcessorPtr& p) {
    if (!p)
        return;
    p->delivery.stopAndJoin();
    if (p->m_mutex.created.load())
        QJDestroyMutex(&p->m_mutex);
    p.reset();
}

// Register's work with the registration mutex held.
U32 registerLocked(const QJ_REG_AEN_INPUT_T& req, QJ_REG_AEN_OUTPUT_T* out) {
    const char* fn = "CAenRegistration_Register";
    CAenRegistration& r = reg();
    if (r.table.size() >= QJ_AEN_MAX_REGISTRATIONS) {
        DebugLog(8, "%s: Max. registration reached", fn);
        return QJ_STATUS_AEN_REGISTRATION_REFUSED;
    }
    if (r.m_initAenDone == 0) {
        AenPathTokenStart();
        U32 rc = SetupAenHandler();
        if (rc != 0) {
            DebugLog(8, "%s: InitAEN nReturn 0x%x", fn, rc);
            return rc;
        }
        rc = EnableIRAEN(&req);
        if (rc != 0) {
            DebugLog(8, "%s: EnableIRAEN nReturn 0x%x", fn, rc);
            return rc;
        }
        r.m_initAenDone = 1;
    }
    CAenProcessorPtr p(new (std::nothrow) CAenProcessor());
    if (!p) {
        DebugLog(8, "%s: [pAenProcessor] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 rc = QJInitMutex(&p->m_mutex, qjcore::QJ_RANK_EVENT_PROCESSOR, "event processor");
    if (rc != 0) {
        DebugLog(8, "%s: [pAenProcessor->m_mutex] QJInitMutex Failed", fn);
        p.reset();
        return rc;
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

        std::vector<U8> buffer(size_t(MaxDriverEvents(entry.ctrlId)) * sizeof(MPI_EVENTS_QUEUE), 0);
        const U16 records = U16(buffer.size() / sizeof(MPI_EVENTS_QUEUE));
        rc = GetDriverEventsWithMutex(entry.ctrlId, buffer.data(), U32(buffer.size()));
        if (rc != 0) {
            releaseProcessor(p);
            return rc;
        }
        CCircularQueue* q = nullptr;
        rc = CCircularQueue_Constructor(&q, QJ_QUEUE_DRIVER, buffer.data(), records);
        if (rc != 0 || !q) {
            releaseProcessor(p);
            return rc ? rc : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
        }
        const S16 newest = GetNewestElementIndex(q);
        p->m_drvEvtSeqNum[k] = newest >= 0 ? q->m_seqQueue[U32(newest)] + 1 : 0;
        total += GetQueueCount(q, &p->m_drvEvtSeqNum[k], entry.ctrlId);
        CCircularQueue_dtor(q);

        MPI2_CONFIG_PAGE_LOG_0* page = nullptr;
        rc = ReadFirmwareLogForEvents(entry.ctrlId, &page);
        if (rc == 0 && page && page->NumLogEntries != 0) {
            q = nullptr;
            rc = CCircularQueue_Constructor(&q, QJ_QUEUE_FIRMWARE_LOG, page->LogEntry, page->NumLogEntries);
            if (rc == 0 && !q)
                rc = QJ_STATUS_MEMORY_ALLOC_FAILED;
            if (rc == 0)
                total += GetQueueCount(q, &p->fwSeqNum[k], entry.ctrlId);
            CCircularQueue_dtor(q);
        }
        std::free(page);
        if (rc != 0) {
            releaseProcessor(p);
            return rc;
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
        rc = StartDelivery(p.get());
        if (rc != 0) {
            p->m_callbackActive = 0;
            out->count = 0;
            DebugLog(8, "%s: QJCreateEventThread failed, ret 0x%x", fn, rc);
            releaseProcessor(p);
            return QJ_STATUS_AEN_REGISTRATION_REFUSED;
        }
    }
    r.table.push_back(p);
    publish();
    if (!internal) {
        // The lowest id no registration uses.
        U32 id = 0;
        for (;; ++id) {
            if (id == 0xFFFFFFFF) {
                DebugLog(8, "%s: Max. registration reached", fn);
                return QJ_STATUS_AEN_REGISTRATION_REFUSED;
            }
            bool used = false;
            for (const CAenProcessorPtr& e : r.table)
                used = used || e->regId == id;
            if (!used)
                break;
        }
        r.nextRegId = id;
        DebugLog(2, "%s: count %d, nextRegId 0x%x", fn, int(r.table.size()), id);
    }
    return 0;
}

U32 Register(const QJ_REG_AEN_INPUT_T* in, QJ_REG_AEN_OUTPUT_T* out) {
    const char* fn = "CAenRegistration_Register";
    if (!out)
        return QJ_STATUS_INVALID_PARAMETER;
    std::memset(out, 0, kOutputCleared);
    if (!in)
        return QJ_STATUS_INVALID_DATA_PTR;
    QJ_REG_AEN_INPUT_T req;
    std::memcpy(&req, in, sizeof req);
    if (!qjcore::CQJSystem_IsInitDone(&gQJSystemIT) || ItContext().exited.load()) {
        DebugLog(8, "%s: CorbelixIT not yet initialized", fn);
        return QJ_STATUS_AEN_LIB_NOT_INITIALIZED;
    }
    // The request and the table hold 64 entries; more are refused before
    // anything is read or touched.
    if (req.count > QJ_AEN_MAX_CTRLS) {
        DebugLog(8, "%s: count 0x%x above 0x%x", fn, req.count, QJ_AEN_MAX_CTRLS);
        return QJ_STATUS_AEN_REGISTRATION_REFUSED;
    }
    U32 rc = acquireWhenPathSettled();
    if (rc != 0)
        return rc;
    rc = registerLocked(req, out);
    U32 rel = QJReleaseMutex(CAenRegistration_GetMutex());
    if (rel != 0)
        DebugLog(8, "%s: Registration mutex release failed 0x%x", fn, rel);
    return rc;
}

U32 UnRegister(U32 regId) {
    const char* fn = "CAenRegistration_UnRegister";
    CAenRegistration& r = reg();
    U32 rc = acquireWhenPathSettled();
    if (rc != 0) {
        DebugLog(8, "%s: Registration acquire mutex failed 0x%x", fn, rc);
        return rc;
    }
    auto it = std::find_if(r.table.begin(), r.table.end(),
                           [&](const CAenProcessorPtr& p) { return p->regId == regId; });
    if (it == r.table.end()) {
        DebugLog(8, "%s: Could not find the registration id 0x%x", fn, regId);
        QJReleaseMutex(CAenRegistration_GetMutex());
        return QJ_STATUS_AEN_UNKNOWN_ID;
    }
    CAenProcessorPtr p = *it;
    bool active = true;
    if (QJAcquireMutex(&p->m_mutex) == 0) {
        active = p->m_callbackActive != 0;
        QJReleaseMutex(&p->m_mutex);
    }
    if (active) {
        DebugLog(8, "%s: Event callback is in progress. Aborting unregister command", fn);
        QJReleaseMutex(CAenRegistration_GetMutex());
        return QJ_STATUS_AEN_UNKNOWN_ID;
    }
    r.table.erase(it);
    publish();
    const bool last = r.table.empty();
    if (last)
        setPathStopping(true);
    QJReleaseMutex(CAenRegistration_GetMutex());
    // The thread has ended its last pass: joined here, with no lock held.
    releaseProcessor(p);
    if (last) {
        stopPath();
        rc = QJAcquireMutex(CAenRegistration_GetMutex());
        if (rc == 0) {
            r.m_initAenDone = 0;
            setPathStopping(false);
            QJReleaseMutex(CAenRegistration_GetMutex());
        } else {
            setPathStopping(false);
            return rc;
        }
    }
    return 0;
}

}  // namespace

std::vector<CAenProcessorPtr>& AenTableLocked() { return reg().table; }

std::vector<CAenProcessorPtr> AenTableSnapshot() {
    CAenRegistration& r = reg();
    std::lock_guard<std::mutex> lock(r.publishedMutex);
    return r.published;
}

U32 CAenRegistration_Initialize() {
    CAenRegistration& r = reg();
    r.table.clear();
    publish();
    r.nextRegId = 0;
    r.m_initAenDone = 0;
    for (auto& c : r.lastTopologyContext)
        c.store(0);
    // The poll thread and the driver's new-event callback run the handler.
    SetNewEventsHandler(RetrieveNewAens);
    return 0;
}

U32 CAenRegistration_CleanUp() {
    CAenRegistration& r = reg();
    std::vector<CAenProcessorPtr> all;
    const bool locked = acquireWhenPathSettled() == 0;
    all.swap(r.table);
    publish();
    setPathStopping(true);
    if (locked)
        QJReleaseMutex(CAenRegistration_GetMutex());
    // Each delivery thread stops after the callback in progress; all are
    // asked first, then joined with no lock held.
    for (CAenProcessorPtr& p : all)
        p->delivery.requestStop();
    for (CAenProcessorPtr& p : all)
        releaseProcessor(p);
    stopPath();
    if (locked && QJAcquireMutex(CAenRegistration_GetMutex()) == 0) {
        r.m_initAenDone = 0;
        setPathStopping(false);
        QJReleaseMutex(CAenRegistration_GetMutex());
    } else {
        r.m_initAenDone = 0;
        setPathStopping(false);
    }
    return 0;
}

void ResetRegistrationsFwSeq(U32 ctrlId) {
    for (const CAenProcessorPtr& p : AenTableSnapshot()) {
        std::lock_guard<std::mutex> lock(p->seqMutex);
        for (U32 k = 0; k < p->m_regAenInput.count; ++k) {
            if (p->m_regAenInput.ctrl[k].ctrlId != ctrlId)
                continue;
            p->fwSeqNum[k] = 0;
            ++p->fwSeqGeneration[k];
        }
    }
}

U32 GetLastTopologyContext(U32 ctrlId) {
    return reg().lastTopologyContext[(ctrlId & 0xFFFFFF) % QJ_AEN_MAX_CTRLS].load();
}

void SetLastTopologyContext(U32 ctrlId, U32 context) {
    reg().lastTopologyContext[(ctrlId & 0xFFFFFF) % QJ_AEN_MAX_CTRLS].store(context);
}

U32 InternalRegisterForAEN(QJ_CTRL_LIST_T* list) {
    const char* fn = "InternalRegisterForAEN";
    QJ_REG_AEN_INPUT_T req;
    std::memset(&req, 0, sizeof req);
    req.count = std::min<U32>(list->count, QJ_AEN_MAX_CTRLS);
    for (U32 i = 0; i < req.count; ++i) {
        req.ctrl[i].ctrlId = list->ctrlId[i];
        req.ctrl[i].classLocale.kxEventClassLocale.locale = 0xFFFF;
        req.ctrl[i].classLocale.kxEventClassLocale.eventClass = 0;
        KX_EVT_LOG_INFO info;
        U32 rc = GetEventSequenceInfoFunc(list->ctrlId[i], &info);
        if (rc != 0)
            DebugLog(8, "%s: GetEventSequenceInfoFunc failed, rval 0x%x", fn, rc);
        else
            req.ctrl[i].seqNum = info.newestSeqNum + 1;
    }
    req.pFunc = nullptr;
    QJ_REG_AEN_OUTPUT_T out;
    std::memset(&out, 0, sizeof out);
    out.regId = QJ_AEN_INTERNAL_REG_ID;
    U32 rc = Register(&req, &out);
    if (rc != 0) {
        DebugLog(8, "%s: CAenRegistration_Register failed, rval 0x%x", fn, rc);
        return rc;
    }
    QJ_LIB_PARAMETERS_T params;
    qjcore::CQJSystem_GetLibParam(&gQJSystemIT, &params);
    if (params.enclPollingInterval != 0) {
        U32 mrc = SetupEnclosureFaultMonitor();
        if (mrc != 0)
            DebugLog(8, "%s: setupEnclosure Fault Monitor failed. retVal =0x%x", fn, mrc);
    }
    return rc;
}

// ---- the entry's event commands ----------------------------------------------------------------

U32 RegisterForAEN(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "RegisterForAEN";
    if (!p->pData) {
        DebugLog(8, "%s: [plcp] OR [pData] was NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->dataSize < sizeof(QJ_REG_AEN_OUTPUT_T)) {
        DebugLog(8, "%s: dataSize (0x%x) < QJ_REG_AEN_OUTPUT_S (0x%lx) ", fn, p->dataSize,
                 static_cast<unsigned long>(sizeof(QJ_REG_AEN_OUTPUT_T)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    auto* in = static_cast<QJ_REG_AEN_INPUT_T*>(p->pCmdParam);
    if (!in) {
        DebugLog(8, "%s: [pRegAenInput] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (!in->pFunc) {
        DebugLog(8, "%s: [pRegAenInput->pFunc] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    DebugHexDump(16, "pCmdParam:", in, sizeof *in);
    DebugHexDump(16, "pRegAenInput:", in, sizeof *in);
    DebugLog(2, "%s: pfunc address :0x%p", fn, reinterpret_cast<void*>(in->pFunc));
    return Register(in, static_cast<QJ_REG_AEN_OUTPUT_T*>(p->pData));
}

U32 UnRegisterAEN(QJ_LIB_CMD_PARAM_T* p) { return UnRegister(p->cmdParam_4b[0]); }

U32 GetEventSequenceInfo(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetEventSequenceInfo";
    if (!p->pData) {
        DebugLog(8, "%s: [plcp] OR [pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->dataSize < sizeof(KX_EVT_LOG_INFO)) {
        DebugLog(8, "%s: dataSize (0x%x) < KX_EVT_LOG_INFO (0x%lx)", fn, p->dataSize,
                 static_cast<unsigned long>(sizeof(KX_EVT_LOG_INFO)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    return GetEventSequenceInfoFunc(p->ctrlId, static_cast<KX_EVT_LOG_INFO*>(p->pData));
}

U32 ClearEvents(QJ_LIB_CMD_PARAM_T* p) { return ClearLogPage0(p->ctrlId); }

}  // namespace qjit
