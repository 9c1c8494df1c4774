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

struct QJ_LIB_CONTEXT {
    template <size_t N>
    QJ_LIB_CONTEXT(const char* entry, CQJSystem* sys, CQJDebug* dbg, const QJ_CMD_ROW (&rows)[N], U32 served,
                   bool (*gate)(U8, U8), void (*logDflt)(QJ_LIB_CONTEXT*, const QJ_LIB_CMD_PARAM_T*),
                   QJDriverChannel* ch)
        : entryName(entry), system(sys), debug(dbg), table(rows), tableSize(N), servedTypes(served),
          passesGateBeforeInit(gate), logDefault(logDflt), channel(ch) {}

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
// dispatch through the table, exit line. exitLibCmd names the library's
// exit command (type 0), which alone passes after exit.
U32 QJProcessLibCommand(QJ_LIB_CONTEXT* ctx, QJ_LIB_CMD_PARAM_T* p, U8 exitLibCmd);

// Validation: 0, or 0x800A for a controller command naming no controller
// of the table.
U32 ValidateInput(QJ_LIB_CONTEXT* ctx, QJ_LIB_CMD_PARAM_T* p);

// The handler of every command whose part is not built: 0x800E.
U32 QJNotBuilt(QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjcore
