#include "hbalib/src/core/QjContext.h"

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

bool typeServed(const QJ_LIB_CONTEXT* ctx, U8 type) {
    return type < 32 && (ctx->servedTypes & (1u << type)) != 0;
}

}  // namespace

const QJ_CMD_ROW* QJFindCommand(const QJ_LIB_CONTEXT* ctx, U8 type, U8 cmd) {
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
    if (p->cmdType == QJ_OOB_CMD_TYPE && p->cmd != 0)
        return 0;
    if (CQJSystem_GetCtrl(ctx->system, p->ctrlId))
        return 0;
    CQJDebug_Log(ctx->debug, QJ_DBG_ERROR, "%s: Error: Invalid ctrlId 0x%x", "ValidateInput", p->ctrlId);
    return QJ_STATUS_INVALID_CTRL;
}

U32 QJProcessLibCommand(QJ_LIB_CONTEXT* ctx, QJ_LIB_CMD_PARAM_T* p, U8 exitLibCmd) {
    if (!p)
        return QJ_STATUS_INVALID_DATA_PTR;
    const char* fn = ctx->entryName;
    CQJDebug* d = ctx->debug;
    QJChannelScope scope(ctx->channel);

    if (ctx->exited.load()) {
        // The locks and records are gone; only a repeated exit is answered.
        if (p->cmdType == QJ_SYSTEM_CMD_TYPE && p->cmd == exitLibCmd)
            return 0;
        CQJDebug_Log(d, QJ_DBG_ERROR, "%s: Library Init has not been done yet", fn);
        return QJ_STATUS_LIB_NOT_INITIALIZED;
    }
    if (!CQJSystem_IsInitDone(ctx->system)) {
        if (!ctx->passesGateBeforeInit(p->cmdType, p->cmd)) {
            CQJDebug_Log(d, QJ_DBG_ERROR, "%s: Library Init has not been done yet", fn);
            return QJ_STATUS_LIB_NOT_INITIALIZED;
        }
    } else {
        CQJDebug_Log(d, QJ_DBG_ENTRY_EXIT, "%s: Entry: ctrlId = 0x%x, cmdType = 0x%x, cmd = 0x%x", fn,
                     p->ctrlId, p->cmdType, p->cmd);
    }

    U32 rc = ValidateInput(ctx, p);
    if (rc != 0) {
        CQJDebug_Log(d, QJ_DBG_ERROR, "%s: Input not validated: retVal 0x%x", fn, rc);
        return rc;
    }

    const U8 type = p->cmdType;
    const bool locks = type != QJ_SYSTEM_CMD_TYPE && type != QJ_OOB_CMD_TYPE;
    CQJCtrlBase* ctrl = nullptr;
    if (locks) {
        ctrl = CQJSystem_GetCtrl(ctx->system, p->ctrlId);
        if (!ctrl)
            return QJ_STATUS_INVALID_CTRL;
        CQJDebug_Log(d, QJ_DBG_DETAIL, "%s: pCtrl->iocState 0x%x", fn, ctrl->iocState);
        rc = QJAcquireMutex(&ctrl->ctrlMutex);
        if (rc != 0) {
            CQJDebug_Log(d, QJ_DBG_ERROR, "%s: Ctrl mutex acquire failed 0x%x", fn, rc);
            return QJ_STATUS_MUTEX_ACQUIRE_FAILED;
        }
        CQJDebug_Log(d, QJ_DBG_DETAIL, "%s: Ctrl mutex acquire", fn);
    }
    // A failed release is not reported: the handler's status stands.
    auto unlock = [&]() {
        if (ctrl)
            QJReleaseMutex(&ctrl->ctrlMutex);
    };

    if (!typeServed(ctx, type)) {
        unlock();
        CQJDebug_Log(d, QJ_DBG_ERROR, "%s: cmdType = 0x%x, cmd = 0x%x, retVal = 0x%x", fn, type, p->cmd,
                     U32(QJ_STATUS_INVALID_CMD));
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
    if (type == QJ_SYSTEM_CMD_TYPE) {
        if (row->exitStyle == QJ_EXIT_LINE)
            CQJDebug_Log(d, QJ_DBG_ENTRY_EXIT, "%s: Exit cmdType = 0x%x, cmd = 0x%X, retVal = 0x%X", fn,
                         type, cmd, rc);
        else if (row->exitStyle == QJ_EXIT_LINE_LOWER)
            CQJDebug_Log(d, QJ_DBG_ENTRY_EXIT, "%s: Exit cmdType = 0x%x, cmd = 0x%x, retVal = 0x%x", fn,
                         type, cmd, rc);
        return rc;
    }
    unlock();
    CQJDebug_Log(d, QJ_DBG_ENTRY_EXIT, "%s: Exit cmdType = 0x%x, cmd = 0x%x, retVal = 0x%x", fn, type,
                 cmd, rc);
    return rc;
}

}  // namespace qjcore
