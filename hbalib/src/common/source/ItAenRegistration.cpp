// Event registrations: this library's part of the core's registrations and
// delivery (its lines, records and notification path), the library's own
// registration, and the five event commands of the entry.
#include <algorithm>
#include <cstring>

#include "hbalib/src/common/source/ItAenProcessor.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItThreads.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjEventSources.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// The driver's event-logging mask every adapter gets: SAS device status,
// discovery, topology list and enclosure status (word 0); PCIe device
// status, enumeration, topology list and link counter (word 1).
constexpr U32 kWantedMask[4] = {0x30408000, 0x000F0000, 0, 0};
constexpr U8 kTopologyChangeList = 0x1C;
constexpr U8 kPcieTopologyChangeList = 0x32;
// A record's data begins at its byte 8, so data byte 8 is byte 16 of the record.
constexpr size_t kTopologyEntriesAt = 8 + 8;  // NumEntries: data byte 8

// Never destroyed: the process's exit hook cleans up through it after
// the statics made during the run are gone.
qjcore::QJAenRegistry& registry() {
    // Created on the first call; later calls return the same object, which the functions below and
    // the core, through kProfile, share.
    static qjcore::QJAenRegistry* r = new qjcore::QJAenRegistry();
    return *r;
}

QJ_MUTEX* ctrlMutex(U32 ctrlId) {
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    // A null pointer is the only sign of an unknown controller, as no status is returned.
    return ctrl ? GetCtrlMutex(ctrl) : nullptr;
}

void setMaxDriverEvents(U32 ctrlId, U16 entries) {
    // An unknown controller is ignored. A stored 0 counts as unset: MaxDriverEvents then answers
    // with its default of 200.
    if (QJ_CTRL* ctrl = GetCtrl(ctrlId))
        ctrl->maxDriverEvents = entries;
}

// A topology list becomes one record per entry, and a drive's entry may
// raise two.
U32 driverCapacity(const CCircularQueue& q, S16 first, U32 c) {
    // Each record counts once from the start, and the loop adds only the entries beyond the first.
    U32 capacity = c;
    // A negative first skips the scan, and the result is then just twice c, up to the cap.
    for (U32 i = 0; first >= 0 && i < c; ++i) {
        // The queue is a ring, so the index wraps: with 200 slots, first 198 and c 4, the records
        // read are 198, 199, 0 and 1.
        const U8* r = q.record(S16((U32(first) + i) % q.m_count));
        if (r[0] == kTopologyChangeList || r[0] == kPcieTopologyChangeList) {
            const U8 entries = r[kTopologyEntriesAt];
            // A list of 0 or 1 entries is covered by the record's own count. The test also keeps
            // the unsigned subtraction from wrapping at 0.
            if (entries > 1)
                capacity += entries - 1U;
        }
    }
    // Doubled for the two records a drive's entry may raise: 3 records, one of them a list of 5
    // entries, give 3 + 4 = 7 and so 14. The cap keeps the result within 16 bits.
    return std::min<U32>(2 * capacity, 0xFFFE);
}

// The entries are matched by position, not by name, so a line added, dropped or moved shifts the
// meaning of those after it. The pair with a null text holds the place of a line this library does
// not log, and the repeated EnableIRAEN line fills two places. Each format has to keep the number
// and types of its arguments, since the core supplies them.
constexpr qjcore::QJAenTexts kTexts{
    {2, "IsEventMaskValid: event locale 0x%x class 0x%x"},
    {8, "EnableIRAEN: GetEventQuery failed, regId %d, rval 0x%x"},
    {8, "EnableIRAEN: GetEventQuery failed, regId %d, rval 0x%x"},
    {8, "EnableIRAEN: EnableEvent failed, regId 0x%x, rval 0x%x"},
    {8, "CAenRegistration_Register: Max. registration reached"},
    {8, "CAenRegistration_Register: InitAEN nReturn 0x%x"},
    {8, "CAenRegistration_Register: EnableIRAEN nReturn 0x%x"},
    {8, "CAenRegistration_Register: [pAenProcessor->m_mutex] QJInitMutex Failed"},
    {8, "CAenRegistration_Register: [pAenProcessor] Memory alloc failed"},
    {0, nullptr},
    {8, "CAenRegistration_Register: QJCreateEventThread failed, ret 0x%x"},
    {2, "CAenRegistration_Register: count %d, nextRegId 0x%x"},
    {8, "CAenRegistration_Register: CorbelixIT not yet initialized"},
    {8, "CAenRegistration_Register: count 0x%x above 0x%x"},
    {8, "CAenRegistration_Register: Registration mutex release failed 0x%x"},
    {8, "CAenRegistration_UnRegister: Registration acquire mutex failed 0x%x"},
    {8, "CAenRegistration_UnRegister: Could not find the registration id 0x%x"},
    {8, "CAenRegistration_UnRegister: Event callback is in progress. Aborting unregister command"},
    {8, "RetrieveNewAens: [CAenRegistration_GetMutex] Acquire mutex failed rval = 0x%x"},
    {8, "RetrieveNewAens: [pCtrl] for ctrlId 0x%x is NULL"},
    {8,
     "RetrieveNewAens: Get events from driver or firmware failed with nResult 0x%x on registration 0x%x with "
     "input 0x%x"},
    {8, "RetrieveNewAens: [CAenProcessor_GetMutex] Acquire mutex Failed rval 0x%x"},
    {8, "RetrieveNewAens: Invalid ctrlIndex 0x%x"},
    {2, "RetrieveNewAens: Creating Thread..."},
    {8, "RetrieveNewAens: QJCreateEventThread failed, err 0x%x"},
    {2,
     "CAenProcessor_GetEventsCallback: Calling Application ed.status = 0x%x, ed.ctrlId = 0x%x, "
     "ed.evtDetail.description = %.128s, ed.evtDetail.seqNum = 0x%x "},
    {2, "CAenProcessor_GetEventsCallback: App callback cRet 0x%x"},
    {8, "CAenProcessor_GetEventsCallback: GetEvents failed!! nResult 0x%x, App callback cret 0x%x"},
    {2, "CAenProcessor_GetEventsCallback: Retrieving driver events"},
    {0, nullptr},
    {2, "CAenProcessor_GetEventsCallback: seq# = 0x%x drvCount %d"},
    {8, "CAenProcessor_GetEventsCallback: MapDriverEventsWithMutex failed nResult 0x%x"},
    {2, "CAenProcessor_GetEventsCallback: Getting the driver event index"},
    {0, nullptr},
    {2, "CAenProcessor_GetEventsCallback: Retrieving fw events"},
    {0, nullptr},
    {8, "CAenProcessor_GetEventsCallback: MapFirmwareLogWithMutex failed nResult 0x%x"},
    {8, "CAenProcessor_GetEventsCallback: Registration mutex acquire failed 0x%x"},
    {2, "CAenProcessor_GetEventsCallback: This->m_newEventFound = 0x%x, Continuing with next iteration"},
    {2, "CAenProcessor_GetEventsCallback: m_newEventFound is zero, breaking from loop"},
    {8, "GetEventSequenceInfoFunc: [pLogPage0] Memory alloc failed"},
    {8, "GetLogPage0: LogPage0 may not be supported by this version of the firmware."},
    {4, "GetLogPage0: NumLogEntries 0x%x beyond the page's 0x%x bytes"},
    {8, "ClearLogPage0: GetConfigPageSize failed 0x%x"},
    {8, "ClearLogPage0: WriteConfigPage failed 0x%x"},
    {2, "ClearLogPage0: the log page is not changeable (type 0x%x): left as it is"},
};

// Filled by position like kTexts, so the order has to follow QJAenProfile. The small lambdas bind
// the core's general calls to this library's channel and state. The library counts as ready only
// while its initialization is done and its exit has not begun. The mask test compares words 0 and
// 1 only, the two in which kWantedMask has bits set.
const qjcore::QJAenProfile kProfile{
    DebugLog,
    kTexts,
    registry,
    CAenRegistration_GetMutex,
    [] { return qjcore::CQJSystem_IsInitDone(&gQJSystemIT) && !ItContext().exited.load(); },
    ctrlMutex,
    GetCtrlIndex,
    SetupAenHandler,
    CleanupAenHandler,
    nullptr,
    [](U32 ctrlId, MPI_EVENTS_QUERY_MSG* q) { return qjcore::QJGetEventQuery(ItChannel(), ctrlId, q); },
    [](U32 ctrlId, const U32 mask[4]) { return qjcore::QJEnableEvent(ItChannel(), ctrlId, mask); },
    kWantedMask,
    [](const MPI_EVENTS_QUERY_MSG& q) { return q.eventTypes[0] == kWantedMask[0] && q.eventTypes[1] == kWantedMask[1]; },
    MaxDriverEvents,
    setMaxDriverEvents,
    GetDriverEventsWithMutex,
    GetFirmwareLogWithMutex,
    EventStoreSnapshot,
    [](const CCircularQueue& q, U32* next, U32 ctrlId) { return GetQueueCount(&q, next, ctrlId); },
    MapDriverEventsWithMutex,
    MapFirmwareLogWithMutex,
    driverCapacity,
    true,
    true,
    true,
    false,
    [](U32 ctrlId, U8 type, U8 number, U8 ext, U32 address, U32 nominal, U8 action, U8** page, U32* real) {
        return qjcore::QJReadPage(ItChannel(), ctrlId, type, number, ext, address, nominal, action, page, real);
    },
    GetConfigPageSize,
    WriteConfigPage,
    false,
};

}  // namespace

// The log readers in ItAenDelivery.cpp get the profile here, so they work with the same registry,
// texts and page calls as the registrations.
const qjcore::QJAenProfile& ItAenProfile() { return kProfile; }

// Brings the shared registry back to its empty state: no registrations, ids counted from 0 and
// every topology context 0. The handler is installed last, so a notification that arrives through
// it finds the state already reset.
U32 CAenRegistration_Initialize() {
    qjcore::QJAenRegistry& r = registry();
    r.table.clear();
    // Comes after the clear, so that it works on the empty table.
    r.publish();
    r.nextRegId = 0;
    r.m_initAenDone = 0;
    for (auto& c : r.lastTopologyContext)
        c.store(0);
    // The poll thread and the driver's new-event callback run the handler.
    SetNewEventsHandler(RetrieveNewAens);
    return 0;
}

// The core does the work through kProfile and so through the registry, which has to outlive the
// other statics for this. The status is 0 in every case.
U32 CAenRegistration_CleanUp() {
    qjcore::QJAenCleanUp(kProfile);
    return 0;
}

// Installed by CAenRegistration_Initialize as the new-events handler, so it can run on the poll
// thread or on the platform's callback thread.
void RetrieveNewAens() { qjcore::QJAenRetrieveNew(kProfile); }

void ResetRegistrationsFwSeq(U32 ctrlId) { qjcore::QJAenResetFwSeq(registry(), ctrlId); }

// Reads through the same slot mapping as SetLastTopologyContext, so both meet in one element for a
// given controller. The elements are loaded and stored on their own, with no registry lock taken
// here, and hold 0 after initialization until a context is set.
U32 GetLastTopologyContext(U32 ctrlId) { return registry().lastTopologyContext[registry().slot(ctrlId)].load(); }

void SetLastTopologyContext(U32 ctrlId, U32 context) {
    registry().lastTopologyContext[registry().slot(ctrlId)].store(context);
}

// Goes on past a failed read and starts the monitor only with polling on (the IR library stops,
// and always starts it).
U32 InternalRegisterForAEN(QJ_CTRL_LIST_T* list) {
    const char* fn = "InternalRegisterForAEN";
    // A controller whose log cannot be read is registered from its start.
    const U32 rc = qjcore::QJAenInternalRegister(kProfile, list, GetEventSequenceInfoFunc, false,
                                                 {8, "InternalRegisterForAEN: GetEventSequenceInfoFunc failed, rval 0x%x"});
    // A failed registration ends here, before the fault monitor is considered.
    if (rc != 0) {
        DebugLog(8, "%s: CAenRegistration_Register failed, rval 0x%x", fn, rc);
        return rc;
    }
    QJ_LIB_PARAMETERS_T params;
    qjcore::CQJSystem_GetLibParam(&gQJSystemIT, &params);
    // An interval of 0 means polling is off, and no monitor is started.
    if (params.enclPollingInterval != 0) {
        U32 mrc = SetupEnclosureFaultMonitor();
        // Only logged: the registration already stands, so rc, which is 0 at this point, is still
        // returned.
        if (mrc != 0)
            DebugLog(8, "%s: setupEnclosure Fault Monitor failed. retVal =0x%x", fn, mrc);
    }
    return rc;
}

// ---- the entry's event commands ----------------------------------------------------------------

// The buffer is checked before the size, each refusal logged (the IR library: the reverse, silent).
U32 RegisterForAEN(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "RegisterForAEN";
    if (!p->pData) {
        DebugLog(8, "%s: [plcp] OR [pData] was NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // A minimum, not an exact match: a larger buffer is accepted.
    if (p->dataSize < sizeof(QJ_REG_AEN_OUTPUT_T)) {
        DebugLog(8, "%s: dataSize (0x%x) < QJ_REG_AEN_OUTPUT_S (0x%lx) ", fn, p->dataSize,
                 static_cast<unsigned long>(sizeof(QJ_REG_AEN_OUTPUT_T)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    // Input and output travel apart: the request comes through pCmdParam, and pData receives the
    // answer.
    auto* in = static_cast<QJ_REG_AEN_INPUT_T*>(p->pCmdParam);
    if (!in) {
        DebugLog(8, "%s: [pRegAenInput] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // Delivery works by calling the application back, so a registration without a function is
    // refused before the core sees it.
    if (!in->pFunc) {
        DebugLog(8, "%s: [pRegAenInput->pFunc] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    DebugHexDump(16, "pCmdParam:", in, sizeof *in);
    DebugHexDump(16, "pRegAenInput:", in, sizeof *in);
    DebugLog(2, "%s: pfunc address :0x%p", fn, reinterpret_cast<void*>(in->pFunc));
    // Everything past the argument checks, such as the limit on registrations and the event
    // thread, is the core's, and its status goes back unchanged.
    return qjcore::QJAenRegister(kProfile, in, static_cast<QJ_REG_AEN_OUTPUT_T*>(p->pData));
}

// The registration id is the first 32-bit word of the command's parameters, and pData is not used.
// The core may refuse, for example for an unknown id or while a callback is in progress.
U32 UnRegisterAEN(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJAenUnRegister(kProfile, p->cmdParam_4b[0]); }

// The buffer is checked before the size, as the registration.
U32 GetEventSequenceInfo(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetEventSequenceInfo";
    if (!p->pData) {
        DebugLog(8, "%s: [plcp] OR [pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // Checked before the cast below, since the information is written as one whole
    // KX_EVT_LOG_INFO.
    if (p->dataSize < sizeof(KX_EVT_LOG_INFO)) {
        DebugLog(8, "%s: dataSize (0x%x) < KX_EVT_LOG_INFO (0x%lx)", fn, p->dataSize,
                 static_cast<unsigned long>(sizeof(KX_EVT_LOG_INFO)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    // Uses the same function that InternalRegisterForAEN hands to the core, so the command and the
    // library's own registration read the sequence numbers in one way.
    return GetEventSequenceInfoFunc(p->ctrlId, static_cast<KX_EVT_LOG_INFO*>(p->pData));
}

// Needs only the controller id; neither a buffer nor a registration takes part in the call.
U32 ClearEvents(QJ_LIB_CMD_PARAM_T* p) { return ClearLogPage0(p->ctrlId); }

}  // namespace qjit
