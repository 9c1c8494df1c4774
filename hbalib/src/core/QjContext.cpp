/*
 * Runs one library command from entry to exit line: the record passes a readiness gate, controller
 * validation, a discovery check and optional refusals before a table row's handler is called.
 * Commands whose type is not in the profile's unlockedTypes run under their controller's mutex.
 * The holder of that mutex is tracked in a pointer owned by the outermost function, so normal
 * returns and the exception path agree on what is still locked. Log lines and several refusals
 * come from the context's profile, which lets the same flow serve differing libraries.
 */
#include "hbalib/src/core/QjContext.h"

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

bool typeServed(const QJ_LIB_CONTEXT* ctx, U8 type) {
    // The range test must come first, since shifting a 32-bit value by 32 or more is undefined.
    // Type 3, for instance, tests mask 0x8, while type 40 is refused without a shift.
    return type < 32 && (ctx->servedTypes & (1u << type)) != 0;
}

}  // namespace

const QJ_CMD_ROW* QJFindCommand(const QJ_LIB_CONTEXT* ctx, U8 type, U8 cmd) {
    // The scan is linear and the first match wins, so a second row with the same type and cmd
    // would never be reached.
    for (size_t i = 0; i < ctx->tableSize; ++i) {
        if (ctx->table[i].type == type && ctx->table[i].cmd == cmd)
            return &ctx->table[i];
    }
    return nullptr;
}

U32 QJNotBuilt(QJ_LIB_CMD_PARAM_T*) { return QJ_STATUS_INVALID_CMD; }

U32 ValidateInput(QJ_LIB_CONTEXT* ctx, QJ_LIB_CMD_PARAM_T* p) {
    if (p->cmdType == QJ_SYSTEM_CMD_TYPE)
        return 0;
    // Command 0 of this type falls through and must name an existing controller like any
    // controller command.
    if (p->cmdType == QJ_OOB_CMD_TYPE && p->cmd != 0)
        return 0;
    if (CQJSystem_GetCtrl(ctx->system, p->ctrlId))
        return 0;
    if (ctx->entry->logsValidation)
        CQJDebug_Log(ctx->debug, ctx->entry->errorLevel, "%s: Error: Invalid ctrlId 0x%x", "ValidateInput",
                     p->ctrlId);
    return QJ_STATUS_INVALID_CTRL;
}

namespace {

template <typename... Args>
void entryLog(const QJ_LIB_CONTEXT* ctx, U32 level, const char* line, Args... args) {
    if (line != nullptr)
        CQJDebug_Log(ctx->debug, level, line, ctx->entryName, args...);
}

U32 dispatch(QJ_LIB_CONTEXT* ctx, QJ_LIB_CMD_PARAM_T* p, U8 exitLibCmd, CQJCtrlBase** held) {
    const QJ_ENTRY_PROFILE& e = *ctx->entry;
    // After exit the locks and records are gone; only a repeated exit is answered.
    const bool exited = ctx->exited.load();
    if (exited && p->cmdType == QJ_SYSTEM_CMD_TYPE && p->cmd == exitLibCmd)
        return 0;
    const bool ready = !exited && CQJSystem_IsInitDone(ctx->system);
    // After exit the gate callback is not consulted at all; before initialisation it alone decides
    // what may pass.
    if (!ready && (exited || !ctx->passesGateBeforeInit(p->cmdType, p->cmd))) {
        entryLog(ctx, e.errorLevel, e.notInitLine);
        return QJ_STATUS_LIB_NOT_INITIALIZED;
    }
    // The flag has to match the placeholders in entryLine: three values follow the name here, two
    // in the other branch.
    if (ready && e.entryNamesCtrl)
        entryLog(ctx, e.entryExitLevel, e.entryLine, p->ctrlId, p->cmdType, p->cmd);
    else if (ready)
        entryLog(ctx, e.entryExitLevel, e.entryLine, p->cmdType, p->cmd);

    U32 rc = ValidateInput(ctx, p);
    if (rc != 0) {
        if (e.logsValidation)
            entryLog(ctx, e.errorLevel, "%s: Input not validated: retVal 0x%x", rc);
        return rc;
    }
    // An adapter that discovery could not read answers every command with
    // that failure: nothing meant for it is done on what was half read.
    if (p->cmdType != QJ_SYSTEM_CMD_TYPE) {
        if (const U32 failed = QJDiscoveryFailure(CQJSystem_GetCtrl(ctx->system, p->ctrlId))) {
            CQJDebug_Log(ctx->debug, e.errorLevel, "%s: ctrlId 0x%x was not read at discovery, rval 0x%x",
                         ctx->entryName, p->ctrlId, failed);
            return failed;
        }
    }

    const U8 type = p->cmdType;
    // Types of 32 and above have no bit in the mask, so they count as locking, and the short
    // circuit keeps the shift in range.
    const bool locks = type >= 32 || (e.unlockedTypes & (1u << type)) == 0;
    // Nothing is held yet, so this refusal can return directly; rc carries the refusing status.
    if (locks && e.refuseBeforeLock != nullptr && (rc = e.refuseBeforeLock(p)) != 0)
        return rc;
    if (locks) {
        CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ctx->system, p->ctrlId);
        if (!ctrl)
            return QJ_STATUS_INVALID_CTRL;
        entryLog(ctx, e.detailLevel, e.iocStateLine, ctrl->iocState);
        entryLog(ctx, e.detailLevel, e.tryLockLine);
        rc = QJAcquireMutex(&ctrl->ctrlMutex);
        if (rc != 0) {
            entryLog(ctx, e.errorLevel, e.lockFailedLine, rc);
            return e.lockFailedStatus != 0 ? e.lockFailedStatus : rc;
        }
        *held = ctrl;
        entryLog(ctx, e.detailLevel, e.lockedLine);
    }
    // Does nothing when no mutex is held, so paths for unlocked types can call it too. Clearing
    // the pointer after the release keeps the exception path from releasing the same mutex twice.
    auto unlock = [&]() {
        if (*held == nullptr)
            return;
        const U32 r = QJReleaseMutex(&(*held)->ctrlMutex);
        *held = nullptr;
        if (r != 0)
            entryLog(ctx, e.errorLevel, e.releaseFailedLine, r);
    };

    const bool served = typeServed(ctx, type);
    // The hook is asked only for a served type whose controller is locked; otherwise the refusal
    // stays QJ_PASSES.
    const QJ_REFUSAL refusal = served && locks && e.refuseUnderLock != nullptr ? e.refuseUnderLock(p) : QJ_PASSES;
    if (!served || refusal == QJ_REFUSED) {
        unlock();
        entryLog(ctx, e.errorLevel, e.unservedLine, type, p->cmd, U32(QJ_STATUS_INVALID_CMD));
        return QJ_STATUS_INVALID_CMD;
    }
    if (refusal == QJ_REFUSED_SILENT) {
        unlock();
        return QJ_STATUS_INVALID_CMD;
    }
    const QJ_CMD_ROW* row = QJFindCommand(ctx, type, p->cmd);
    if (!row) {
        ctx->logDefault(ctx, p);
        unlock();
        return QJ_STATUS_INVALID_CMD;
    }

    // Copied before the handler runs: a handler may change the record.
    const U8 cmd = p->cmd;
    rc = row->handler(p);
    // This branch returns without unlocking, which relies on the system type being in
    // unlockedTypes, as it is by default.
    if (type == QJ_SYSTEM_CMD_TYPE) {
        if (row->exitStyle == QJ_EXIT_LINE)
            entryLog(ctx, e.entryExitLevel, e.sysExitLine, type, cmd, rc);
        else if (row->exitStyle == QJ_EXIT_LINE_LOWER)
            entryLog(ctx, e.entryExitLevel, e.exitLine, type, cmd, rc);
        return rc;
    }
    unlock();
    entryLog(ctx, e.entryExitLevel, e.exitLine, type, cmd, rc);
    return rc;
}

}  // namespace

U32 QJProcessLibCommand(QJ_LIB_CONTEXT* ctx, QJ_LIB_CMD_PARAM_T* p, U8 exitLibCmd) {
    if (!p)
        return QJ_STATUS_INVALID_DATA_PTR;
    QJChannelScope scope(ctx->channel);
    // Declared outside the try block so that the catch handler can see which controller, if any,
    // was locked when the exception was thrown.
    CQJCtrlBase* held = nullptr;
    try {
        return dispatch(ctx, p, exitLibCmd, &held);
    } catch (...) {
        if (ctx->entry->catchLine == nullptr)
            throw;
        entryLog(ctx, ctx->entry->detailLevel, ctx->entry->catchLine, p->ctrlId, p->cmdType, p->cmd);
        if (held)
            QJReleaseMutex(&held->ctrlMutex);
        return QJ_STATUS_INVALID_CMD;
    }
}

}  // namespace qjcore
