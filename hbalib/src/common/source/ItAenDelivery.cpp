// Event sources: the readers of the driver's event log and of the firmware
// log page, and the sequence information and clear of the firmware log.
#include "hbalib/src/common/source/ItAenProcessor.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjEventSources.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

constexpr U16 kDefaultDriverEvents = 200;

}  // namespace

// ---- the readers -----------------------------------------------------------------------------

// Kept in the controller's record under its lock (the IR library keeps it per position).
U16 MaxDriverEvents(U32 ctrlId) {
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (!ctrl)
        return kDefaultDriverEvents;
    QJMutexLock lock(GetCtrlMutex(ctrl));
    const U16 n = lock.status() == 0 ? ctrl->maxDriverEvents : 0;
    return n ? n : kDefaultDriverEvents;
}

// This library logs the page's exit with its sizes; the IR library its entry and exit.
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

U32 GetLogPage0(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page) { return qjcore::QJAenGetLogPage0(ItAenProfile(), ctrlId, page); }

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

// ---- sequence information and clear (commands 7.0 and 7.2) --------------------------------------

U32 GetEventSequenceInfoFunc(U32 ctrlId, KX_EVT_LOG_INFO* info) {
    return qjcore::QJAenSequenceInfo(ItAenProfile(), ctrlId, info);
}

U32 ClearLogPage0(U32 ctrlId) { return qjcore::QJAenClearLog(ItAenProfile(), ctrlId); }

}  // namespace qjit
