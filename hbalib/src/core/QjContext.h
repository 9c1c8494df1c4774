// Serves the entry of both access libraries: the per-library context (names,
// system and debug objects, command table, the library's threads) and the
// entry's gate, validation, controller lock and dispatch over that table.
#pragma once

#include <atomic>
#include <cstddef>

#include "hbalib/src/core/QjDebug.h"
#include "hbalib/src/core/QjSystem.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

using QJHandler = U32 (*)(QJ_LIB_CMD_PARAM_T* p);

// How the entry closes a handled command.
enum QJ_EXIT_STYLE : U8 {
    QJ_EXIT_LINE = 0,        // the type's exit line
    QJ_EXIT_SILENT = 1,      // no exit line (library exit)
    QJ_EXIT_LINE_LOWER = 2,  // the controller-style exit line on a system command
};

// One row of a library's command table.
struct QJ_CMD_ROW {
    U8 type;
    U8 cmd;
    const char* enumerator;
    const char* handlerName;
    QJHandler handler;
    QJ_EXIT_STYLE exitStyle;
};

// A library-specific refusal after the controller lock: the command is
// answered "invalid command", with or without the exit line.
enum QJ_REFUSAL : U8 { QJ_PASSES = 0, QJ_REFUSED = 1, QJ_REFUSED_SILENT = 2 };

// The entry's lines and rules that differ between the libraries, the HBA
// library's by default. Each line takes the entry's name first; a null line
// is not logged.
struct QJ_ENTRY_PROFILE {
    U32 errorLevel = QJ_DBG_ERROR, entryExitLevel = QJ_DBG_ENTRY_EXIT, detailLevel = QJ_DBG_DETAIL;
    const char* notInitLine = "%s: Library Init has not been done yet";
    const char* entryLine = "%s: Entry: ctrlId = 0x%x, cmdType = 0x%x, cmd = 0x%x";  // (ctrlId,) type, cmd
    bool entryNamesCtrl = true;
    bool logsValidation = true;
    U32 unlockedTypes = (1u << QJ_SYSTEM_CMD_TYPE) | (1u << QJ_OOB_CMD_TYPE);
    U32 (*refuseBeforeLock)(const QJ_LIB_CMD_PARAM_T* p) = nullptr;  // a refusing status, or 0
    const char* iocStateLine = "%s: pCtrl->iocState 0x%x";
    const char* tryLockLine = nullptr;
    const char* lockFailedLine = "%s: Ctrl mutex acquire failed 0x%x";
    U32 lockFailedStatus = QJ_STATUS_MUTEX_ACQUIRE_FAILED;  // 0: the lock's own status is answered
    const char* lockedLine = "%s: Ctrl mutex acquire";
    const char* releaseFailedLine = nullptr;
    QJ_REFUSAL (*refuseUnderLock)(const QJ_LIB_CMD_PARAM_T* p) = nullptr;
    const char* unservedLine = "%s: cmdType = 0x%x, cmd = 0x%x, retVal = 0x%x";  // at errorLevel
    const char* sysExitLine = "%s: Exit cmdType = 0x%x, cmd = 0x%X, retVal = 0x%X";
    const char* exitLine = "%s: Exit cmdType = 0x%x, cmd = 0x%x, retVal = 0x%x";
    // An exception out of a handler is answered "invalid command" after this
    // line (ctrlId, type, cmd); null: it is not caught.
    const char* catchLine = nullptr;
};

struct QJ_LIB_CONTEXT {
    template <size_t N>
    QJ_LIB_CONTEXT(const char* entry, CQJSystem* sys, CQJDebug* dbg, const QJ_CMD_ROW (&rows)[N], U32 served,
                   bool (*gate)(U8, U8), void (*logDflt)(QJ_LIB_CONTEXT*, const QJ_LIB_CMD_PARAM_T*),
                   QJDriverChannel* ch, const QJ_ENTRY_PROFILE* prof = nullptr)
        : entryName(entry), system(sys), debug(dbg), table(rows), tableSize(N), servedTypes(served),
          passesGateBeforeInit(gate), logDefault(logDflt), channel(ch), entry(prof ? prof : &kDefaultEntry) {}

    const char* entryName;  // the entry function's name in its log lines
    CQJSystem* system;
    CQJDebug* debug;
    const QJ_CMD_ROW* table;
    size_t tableSize;
    U32 servedTypes;  // bit n: command type n is served
    // Whether a command may pass before initialisation has completed.
    bool (*passesGateBeforeInit)(U8 type, U8 cmd);
    // Logs the type's line for a command it does not serve.
    void (*logDefault)(QJ_LIB_CONTEXT* ctx, const QJ_LIB_CMD_PARAM_T* p);
    // The library's driver channel: whatever the entry runs is the
    // library's (QJCurrentChannel), so that a wait drops its answers only.
    QJDriverChannel* channel;
    const QJ_ENTRY_PROFILE* entry;
    static constexpr QJ_ENTRY_PROFILE kDefaultEntry{};

    // Set by the library's exit: from then on every command but a second
    // exit is answered "not initialised", since the locks and records are
    // gone.
    std::atomic<bool> exited{false};
    // The library's threads, each stopped and joined by its owner; the exit
    // hook joins whatever the library's exit left.
    QJThreadSet deliveryThreads;
    QJThread pollThread;
    QJThread enclosureMonitor;
};

// The row of (type, cmd), or null.
const QJ_CMD_ROW* QJFindCommand(const QJ_LIB_CONTEXT* ctx, U8 type, U8 cmd);

// The entry: null record, readiness gate, validation, controller lock,
// dispatch through the table, exit line, each as the context's profile says. exitLibCmd names the library's
// exit command (type 0), which alone passes after exit.
U32 QJProcessLibCommand(QJ_LIB_CONTEXT* ctx, QJ_LIB_CMD_PARAM_T* p, U8 exitLibCmd);

// Validation: 0, or 0x800A for a controller command naming no controller
// of the table.
U32 ValidateInput(QJ_LIB_CONTEXT* ctx, QJ_LIB_CMD_PARAM_T* p);

// The handler of every command whose part is not built: 0x800E.
U32 QJNotBuilt(QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjcore
