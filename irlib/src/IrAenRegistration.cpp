// The integrated-RAID library's event registrations: its part of the core's
// registrations and delivery (its lines, records and notification path: the
// driver's callback on the native channel, a poll thread on the control
// node), the readers of the driver's event log and of the firmware log page,
// the library's own registration, and the event commands of the entry.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hbalib/src/core/QjAen.h"
#include "hbalib/src/core/QjEventSources.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEvents.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrMonitor.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPassThru.h"

namespace qjir {

namespace {

constexpr U16 kDefaultDriverEvents = 200;
constexpr int kPollSliceMs = 1000;
constexpr U8 kTopologyChangeList = 0x1C;
constexpr size_t kTopologyEntriesAt = 8;

// Records the driver's log keeps, per controller position (never 0).
std::atomic<U16> gMaxDriverEvents[QJ_AEN_MAX_CTRLS];

U8 positionOf(U32 ctrlId) { return qjcore::QJAenRegistry::slot(ctrlId); }

// Never destroyed: the process's exit hook cleans up through it.
qjcore::QJAenRegistry& registry() {
    static qjcore::QJAenRegistry* r = new qjcore::QJAenRegistry();
    return *r;
}

QJ_MUTEX* registrationMutex() {
    static std::once_flag once;
    static QJ_MUTEX* mutex = new QJ_MUTEX();
    std::call_once(once, [] { QJInitMutex(mutex, qjcore::QJ_RANK_AEN_REGISTRATION, "event registration"); });
    return mutex;
}

QJ_MUTEX* ctrlMutex(U32 ctrlId) {
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    return ctrl ? &ctrl->ctrlMutex : nullptr;
}

U32 readDriverEvents(U32 ctrlId, void* buffer, U32 length) {
    QJ_MUTEX* mutex = ctrlMutex(ctrlId);
    if (!mutex)
        return QJ_STATUS_INVALID_CTRL;
    QJMutexLock lock(mutex);
    if (lock.status() != 0)
        return lock.status();
    return GetEventsPageFunc(ctrlId, buffer, length);
}

U32 readFirmwareLog(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page) {
    QJ_MUTEX* mutex = ctrlMutex(ctrlId);
    if (!mutex)
        return QJ_STATUS_INVALID_CTRL;
    QJMutexLock lock(mutex);
    return lock.status() != 0 ? lock.status() : GetLogPage0(ctrlId, page);
}

// A topology list is one record per entry: only those lists add their
// entries past the first.
U32 driverCapacity(const CCircularQueue& q, S16 first, U32 c) {
    U32 capacity = c;
    for (U32 i = 0; first >= 0 && i < c; ++i) {
        const U8* r = q.record(S16((U32(first) + i) % q.m_count));
        if (r[0] == kTopologyChangeList) {
            const U8 entries = r[offsetof(MPI_EVENTS_QUEUE, data) + kTopologyEntriesAt];
            if (entries > 1)
                capacity += std::min<U32>(entries, 45) - 1U;
        }
    }
    return std::min<U32>(capacity, 0xFFFE);
}

// ---- the notification path --------------------------------------------------------------------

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

constexpr qjcore::QJAenLine kNone{0, nullptr};
constexpr U32 kLevel = qjcore::QJ_DBG_DETAIL;

constexpr qjcore::QJAenTexts kTexts{
    kNone,
    kNone,
    {kLevel, "EnableIRAEN : GetEventQuery failed; regId = %d, rval = %x\n"},
    {kLevel, "EnableIRAEN : EnableEvent failed; regId = %d, rval = %x\n"},
    {kLevel, "Register: Max. registration reached\n"},
    kNone,
    kNone,
    {kLevel, "CAenProcessor: QJInitMutex Failed\n"},
    {kLevel, "Memory allocation of sink object failed\n"},
    {kLevel, "Register: Creating Thread...\n"},
    {kLevel, "CAenRegistration::Register: CreateThread failed, ret %d\n"},
    kNone,
    {kLevel, "CorbelixIR not yet initialized\n"},
    {kLevel, "Register: Max. registration reached\n"},
    kNone,
    kNone,
    {kLevel, "Could not find the registration id 0x%x\n"},
    {kLevel, "UnRegister: Event callback is in progress. Aborting unregister command\n"},
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    {kLevel, "Register: Creating Thread...\n"},
    {kLevel, "CAenRegistration::Register: CreateThread failed, ret %d\n"},
    kNone,
    {kLevel, "GetEventsCallback: App callback cRet 0x%x\n"},
    kNone,
    kNone,
    {kLevel, "GetEventsCallback: GetDriverEventsWithMutex failed nResult %X\n"},
    kNone,
    {kLevel, "GetEventsCallback: MapDriverEventsWithMutex failed nResult %X\n"},
    kNone,
    {kLevel, "GetEventsCallback: incremented by one m_drvEvtSeqNum[cno] %d \n"},
    kNone,
    {kLevel, "GetEventsCallback: GetFirmwareLogWithMutex failed nResult %X\n"},
    {kLevel, "GetEventsCallback: MapFirmwareLogWithMutex failed nResult %X\n"},
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
};

const qjcore::QJAenProfile kProfile{
    IrLevelLog,
    kTexts,
    registry,
    registrationMutex,
    [] { return qjcore::CQJSystem_IsInitDone(&gQJSystemIR) && !IrContext().exited.load(); },
    ctrlMutex,
    GetCtrlIndex,
    startPath,
    [] { IrContext().pollThread.stopAndJoin(); },
    // News that names no controller: any of them may have changed.
    [] { qjcore::QJDropAllReads(IrChannel()); },
    [](U32 ctrlId, MPI_EVENTS_QUERY_MSG* q) { return qjcore::QJGetEventQuery(IrChannel(), ctrlId, q); },
    [](U32 ctrlId, const U32 mask[4]) { return qjcore::QJEnableEvent(IrChannel(), ctrlId, mask); },
    QJ_IR_EVENT_MASK,
    [](const MPI_EVENTS_QUERY_MSG& q) {
        return q.eventTypes[0] == QJ_IR_EVENT_MASK[0] && (q.eventTypes[3] & QJ_IR_EVENT_MASK[3]) != 0;
    },
    MaxDriverEvents,
    [](U32 ctrlId, U16 entries) { gMaxDriverEvents[positionOf(ctrlId)].store(entries); },
    readDriverEvents,
    readFirmwareLog,
    EventStoreSnapshot,
    GetQueueCount,
    MapDriverEventsWithMutex,
    MapFirmwareLogWithMutex,
    driverCapacity,
    false,
    false,
    false,
    true,
    ReadPage,
    GetConfigPageSize,
    WriteConfigPage,
    true,
};

}  // namespace

// ---- the sources -------------------------------------------------------------------------------

// Kept per controller position (the HBA library keeps it in the controller's record).
U16 MaxDriverEvents(U32 ctrlId) {
    const U16 n = gMaxDriverEvents[positionOf(ctrlId)].load();
    return n ? n : kDefaultDriverEvents;
}

// Logged at entry and exit; the HBA library logs the exit with its sizes.
U32 GetEventsPageFunc(U32 ctrlId, void* buffer, U32 length) {
    DebugLog("GetEventsPage : Entry\n");
    U32 filled = 0;
    const U32 rval = qjcore::QJGetEventsPage(IrChannel(), ctrlId, buffer, length, &filled);
    DebugLog("GetEventsPage : Exit returned %d events with rval = %x\n", int(filled), rval);
    return rval;
}

U32 GetLogPage0(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page) { return qjcore::QJAenGetLogPage0(kProfile, ctrlId, page); }

// Counted its own way: a count beyond the snapshot is nothing new here, the whole snapshot there.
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
    return qjcore::QJAenSequenceInfo(kProfile, ctrlId, info);
}

U32 ClearLogPage0(U32 ctrlId) { return qjcore::QJAenClearLog(kProfile, ctrlId); }

// ---- registration state kept for the mapping ----------------------------------------------------

U32 GetLastLogRefreshSeq(U32 ctrlId) { return registry().lastLogRefreshSeq[positionOf(ctrlId)].load(); }
void SetLastLogRefreshSeq(U32 ctrlId, U32 seq) { registry().lastLogRefreshSeq[positionOf(ctrlId)].store(seq); }
U32 GetLastTopologyContext(U32 ctrlId) { return registry().lastTopologyContext[positionOf(ctrlId)].load(); }
void SetLastTopologyContext(U32 ctrlId, U32 context) {
    registry().lastTopologyContext[positionOf(ctrlId)].store(context);
}

void RetrieveNewAens() { qjcore::QJAenRetrieveNew(kProfile); }

// ---- library start and exit --------------------------------------------------------------------

// A failed read registers nothing and the monitor always starts (the HBA library goes on, and
// starts its monitor only with polling on).
U32 InternalRegisterForAEN(QJ_CTRL_LIST_T* list) {
    // Any failed read ends it: no registration.
    const U32 rc = qjcore::QJAenInternalRegister(
        kProfile, list, GetEventSequenceInfoFunc, true,
        {kLevel, "InternalRegisterForAEN: GetEventSequenceInfoFunc failed, rval 0x%x"});
    if (rc != 0)
        return rc;
    const U32 mrc = setupEnclosureFaultMonitor();
    if (mrc != 0)
        DebugLog("InternalRegisterForAEN: setupEnclosure Fault Monitor failed. retVal = %x", mrc);
    return 0;
}

U32 AenCleanUp() {
    qjcore::QJAenCleanUp(kProfile);
    return 0;
}

// ---- the entry's event commands ----------------------------------------------------------------

// The size is checked before the buffer and nothing is logged (the HBA library: the reverse, logged).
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
    return qjcore::QJAenRegister(kProfile, in, static_cast<QJ_REG_AEN_OUTPUT_T*>(p->pData));
}

U32 UnRegisterAEN(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJAenUnRegister(kProfile, p->cmdParam_4b[0]); }

// The size is checked before the buffer, as the registration.
U32 GetEventSequenceInfo(QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(KX_EVT_LOG_INFO))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (!p->pData)
        return QJ_STATUS_INVALID_DATA_PTR;
    return GetEventSequenceInfoFunc(p->ctrlId, static_cast<KX_EVT_LOG_INFO*>(p->pData));
}

U32 ClearEvents(QJ_LIB_CMD_PARAM_T* p) { return ClearLogPage0(p->ctrlId); }

}  // namespace qjir
