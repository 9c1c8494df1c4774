// Serves the lifecycle both access libraries share: the caller's record
// check of the library-level handlers, the controller list, the mutexes
// made at initialisation, discovery's walk over the driver's controllers,
// and the exit with its clean-up and process exit hook. What differs (log
// texts and levels, the library's own steps) is the library's profile.
#pragma once

#include <atomic>
#include <cstddef>

#include "hbalib/src/core/QjContext.h"
#include "hbalib/src/core/QjMutex.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// The caller's record of a handler that checks its size first, then its
// pointer: 0x800C below `size`, 0x800B without a buffer, else 0.
inline U32 QJCheckCallerRecord(const QJ_LIB_CMD_PARAM_T* p, size_t size) {
    if (p->dataSize < size)
        return QJ_STATUS_INVALID_DATA_SIZE;
    return p->pData ? 0 : U32(QJ_STATUS_INVALID_DATA_PTR);
}

// A version text field, padded with zero bytes.
void QJPadField(char* field, size_t size, const char* text);
// QJ_GET_CTRL_INFO (the caller's buffer cleared first) and
// QJ_RESET_CONTROLLER (failedLine takes the status) over the library's own
// steps, logged on the log of the library whose controller it is; so is
// the adapter information (operation 16), logged field by field.
U32 QJGetCtrlInfo(QJ_LIB_CMD_PARAM_T* p, U32 (*fill)(U32 ctrlId, KX_CTRL_INFO* info), const char* allocFailed);
U32 QJResetController(QJ_LIB_CMD_PARAM_T* p, const char* failedLine);
U32 GetAdapterInfoCommon(U32 ctrlId, KX_DRV_ADAPTER_INFO* info);
U32 GetAdapterInfo(U32 ctrlId, KX_DRV_ADAPTER_INFO* info);  // logs its entry first

struct QJLifecycleProfile {
    QJ_LIB_CONTEXT& (*context)();  // the library's system, debug and channel
    U8 libType;                    // top byte of the ids in the controller list
    U32 errorLevel;                // of the failure lines
    U32 detailLevel;
    U32 entryLevel;            // of the entry and exit lines
    const char* fillListLine;  // before the list is filled (null: none)
    // The mutexes made at initialisation; each failure line takes the status.
    const char* aenMutexFailed;
    const char* systemMutexFailed;
    const char* cacheMutexFailed;
    // Discovery: whether the list is cleared first, its lines (null: none;
    // the flag line takes 1 or 0, the index line the position) and the
    // library's steps for one controller (non-zero ends discovery).
    bool clearListFirst;
    const char* discoverEntry;
    const char* nativeFailed;
    const char* nativeFlag;
    const char* nodeInitFailed;
    const char* nodeDiscoveryFailed;
    const char* ctrlIndexLine;
    const char* discoverExit;
    U32 (*discoverOne)(CQJCtrlBase* ctrl);
    // Exit: the library's stop requests, its steps before the gate closes
    // (null: none), the threads it stops first in clean-up, and whether the
    // control node is closed there (else by the exit hook).
    std::atomic<U32>* quitAen;
    std::atomic<U8>* exitMonitor;
    void (*beforeGateCloses)();
    void (*stopOwnThreads)(QJ_LIB_CONTEXT& ctx);
    bool closeNodeOnCleanup;
    // The exit hook's lines: the first takes the process id.
    const char* finiEntry;
    const char* finiCalling;
    // Whether the tool numbers this library's adapters after the other
    // library's (behind the control node their count moves these numbers).
    bool numberedAfterOtherFamily = false;
};

// A library's lifecycle state.
struct QJLifecycle {
    explicit QJLifecycle(const QJLifecycleProfile& p) : profile(p) {}
    const QJLifecycleProfile& profile;
    // Set by QJ_EXIT_LIB: clean-up has run and does nothing again.
    std::atomic<bool> exitMark{false};
    // The event-registration mutex: created by initialisation, the outermost
    // of the library's locks (rank QJ_RANK_AEN_REGISTRATION).
    QJ_MUTEX aenRegistrationMutex;
    // Sequence-number spaces of event retrieval (32- and 16-bit numbers).
    std::atomic<U64> seqSpace32{0};
    std::atomic<U64> seqSpace16{0};
};

// The ids of the live controllers, each with the library's type on top.
void QJFillCtrlList(QJLifecycle& lc, QJ_CTRL_LIST_T* list);
U32 QJGetCtrlList(QJLifecycle& lc, QJ_LIB_CMD_PARAM_T* p);
U32 QJGetLibParameters(QJLifecycle& lc, QJ_LIB_CMD_PARAM_T* p);
// QJ_SET_LIB_PARAMETERS' record check and log settings, each checked; a
// refusal (0x8019) restores level and append switch. An empty directory
// keeps the log where it is when emptyDirKeeps.
U32 QJApplyLogParameters(QJLifecycle& lc, QJ_LIB_CMD_PARAM_T* p, bool emptyDirKeeps);

// The event-registration, system and cache-update mutexes, made afresh
// (those of a failed earlier attempt are destroyed first): 0 or the
// failing status.
U32 QJInitLibMutexes(QJLifecycle& lc);

// Discovery: the native channel, else the control node; then the library's
// steps for each controller and the list. 0 or the first failing status.
U32 QJDiscoverCtrl(QJLifecycle& lc, QJ_CTRL_LIST_T* list);

// The ids of `all` whose discovery did not fail: the library's own event
// registration asks nothing of the others.
void QJUsableCtrlList(QJLifecycle& lc, const QJ_CTRL_LIST_T& all, QJ_CTRL_LIST_T* usable);

// The sequence-number spaces of a library just initialised.
void QJStartSequenceSpaces(QJLifecycle& lc);

// Clean-up: the library's threads first (each stopped and joined), then the
// channel handles, the controllers, the mutex and the log. Once only.
U32 QJCleanLibrary(QJLifecycle& lc);
// Exit: the stop requests, the gate closed to commands, clean-up.
U32 QJExitLib(QJLifecycle& lc);
// The process exit hook: exits in the initialising process only.
void QJFini(QJLifecycle& lc);

}  // namespace qjcore
