/*
 * Keeps one library's controller table: records are added under an id made of prefix and position,
 * looked up by id or position, and cleaned in place rather than erased. A cleaned record stays in
 * its slot with the free id, so lookups test the id as well as the pointer. Adding, removing and
 * copying the parameters run under the system mutex, while the init flag is an atomic of its own.
 * CQJSystem_InitMutexes comes before the locking operations, and CQJSystem_CleanUp comes last
 * because it destroys both mutexes.
 */
#include "hbalib/src/core/QjSystem.h"

#include <cstdio>
#include <cstring>

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

void logLine(const CQJSystem* system, U32 level, const char* text) {
    if (system->logSink)
        system->logSink(level, text);
}

// Visits live records in position order, stopping when as many as the
// count have been seen or after the last position.
template <typename F>
void walk(CQJSystem* system, F&& visit) {
    U32 seen = 0;
    // Free slots do not add to seen, so a live record behind a gap is still reached: with a count
    // of 2 and position 0 free, the loop goes on to positions 1 and 2.
    for (U32 pos = 0; pos < QJ_MAX_CTRL && seen < system->count; ++pos) {
        CQJCtrlBase* rec = system->table[pos].get();
        if (!rec || rec->ctrlId == QJ_CTRL_ID_FREE)
            continue;
        // Counted before the visit, because the visitor may free the record it is given.
        ++seen;
        if (visit(pos, rec))
            return;
    }
}

}  // namespace

U32 CQJSystem_InitMutexes(CQJSystem* system, int* failed) {
    U32 rc = QJInitMutex(&system->m_mutex, QJ_RANK_SYSTEM, "system");
    if (rc != 0) {
        if (failed)
            *failed = 1;
        return rc;
    }
    rc = QJInitMutex(&system->m_CacheUpdateMutex, QJ_RANK_CACHE_UPDATE, "cache update");
    if (rc != 0 && failed)
        *failed = 2;
    return rc;
}

void CQJSystem_AddCtrl(CQJSystem* system, std::unique_ptr<CQJCtrlBase> record) {
    if (!record)
        return;
    QJMutexLock lock(&system->m_mutex);
    // With a full table the record is destroyed when the parameter goes out of scope, and the
    // caller is not told.
    if (system->count >= QJ_MAX_CTRL)
        return;
    const U32 pos = system->count;
    // With prefix 0x05000000 and a count of 2 the id is 0x05000002. Positions end at 63, so even a
    // zero prefix cannot produce the free id 0xFF.
    record->ctrlId = system->idPrefix | pos;
    system->table[pos] = std::move(record);
    ++system->count;
}

CQJCtrlBase* CQJSystem_GetCtrl(CQJSystem* system, U32 ctrlId) {
    QJMutexLock lock(&system->m_mutex);
    if (lock.status() != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: QJAcquireMutex Failed", "GetCtrl");
        logLine(system, 8, text);
    }
    CQJCtrlBase* found = nullptr;
    walk(system, [&](U32, CQJCtrlBase* rec) {
        if (rec->ctrlId == ctrlId) {
            found = rec;
            return true;
        }
        return false;
    });
    return found;
}

CQJCtrlBase* CQJSystem_GetCtrlByPosition(CQJSystem* system, U8 position) {
    QJMutexLock lock(&system->m_mutex);
    if (position >= system->count || position >= QJ_MAX_CTRL)
        return nullptr;
    CQJCtrlBase* rec = system->table[position].get();
    return rec && rec->ctrlId != QJ_CTRL_ID_FREE ? rec : nullptr;
}

U8 CQJSystem_GetCtrlIndex(CQJSystem* system, U32 ctrlId) {
    const U32 limit = system->count < QJ_MAX_CTRL ? system->count : QJ_MAX_CTRL;
    for (U32 pos = 0; pos < limit; ++pos) {
        const CQJCtrlBase* rec = system->table[pos].get();
        if (rec && rec->ctrlId == ctrlId)
            return U8(pos);
    }
    // No valid position can be 255, since the highest is 63.
    return 255;
}

void CtrlCleanUp(CQJSystem* system, CQJCtrlBase* record, void (*closeHandle)(CQJCtrlBase*)) {
    // Freeing the id is what takes the record out of later walks and position lookups; the object
    // itself stays in the table.
    record->ctrlId = QJ_CTRL_ID_FREE;
    record->protocol = QJ_PROTOCOL_UNKNOWN;
    if (closeHandle)
        closeHandle(record);
    U32 rc = QJDestroyMutex(&record->ctrlMutex);
    // A record whose mutex was never created also fails here, and that is not worth a log line.
    if (rc != 0 && record->ctrlMutex.created.load()) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: Ctrl Mutex QJDestroyMutex Failed 0x%x", "CtrlCleanUp", rc);
        logLine(system, 8, text);
    }
}

void CQJSystem_RemoveCtrl(CQJSystem* system, U32 ctrlId) {
    QJMutexLock lock(&system->m_mutex);
    walk(system, [&](U32, CQJCtrlBase* rec) {
        if (rec->ctrlId != ctrlId)
            return false;
        CtrlCleanUp(system, rec);
        --system->count;
        return true;
    });
}

void CQJSystem_CleanUp(CQJSystem* system, void (*closeHandle)(CQJCtrlBase*)) {
    if (QJAcquireMutex(&system->m_mutex) != 0) {
        // Never initialised (or already cleaned): nothing to clean.
        return;
    }
    walk(system, [&](U32, CQJCtrlBase* rec) {
        for (auto& status : rec->enclStatus)
            status.reset();
        CtrlCleanUp(system, rec, closeHandle);
        // Returning false keeps the walk going to the next live record.
        return false;
    });
    // Released by hand before it is destroyed; a scope lock would touch the mutex again after its
    // destruction.
    QJReleaseMutex(&system->m_mutex);
    QJDestroyMutex(&system->m_mutex);
    QJDestroyMutex(&system->m_CacheUpdateMutex);
}

void QJMarkDiscoveryFailure(CQJCtrlBase* ctrl, U32 status) {
    if (ctrl == nullptr || status == 0)
        return;
    if (status == QJ_STATUS_INVALID_CTRL || status == QJ_STATUS_CTRL_RECOVERABLE || status == QJ_STATUS_CTRL_TAMPERED)
        status = QJ_STATUS_OS_CMD_FAILED;
    U32 none = 0;
    // The exchange succeeds only while the field is 0, so a later or concurrent failure cannot
    // replace the first.
    ctrl->discoveryFailure.compare_exchange_strong(none, status);
}

U16 CQJSystem_GetCount(const CQJSystem* system) { return U16(system->count); }
bool CQJSystem_IsInitDone(const CQJSystem* system) { return system->initDone.load() != 0; }
void CQJSystem_SetInitDone(CQJSystem* system) { system->initDone.store(1); }
U8 CQJSystem_GetSupportUnknownSCSIDevice(const CQJSystem* system) {
    return system->supportUnknownSCSIDevice;
}
void CQJSystem_SetSupportUnknownSCSIDevice(CQJSystem* system, U8 on) {
    system->supportUnknownSCSIDevice = on ? 1 : 0;
}

void CQJSystem_GetLibParam(CQJSystem* system, QJ_LIB_PARAMETERS_T* out) {
    QJMutexLock lock(&system->m_mutex);
    std::memcpy(out, &system->libParams, sizeof *out);
}

void CQJSystem_SetLibParam(CQJSystem* system, const QJ_LIB_PARAMETERS_T* in) {
    QJMutexLock lock(&system->m_mutex);
    std::memcpy(&system->libParams, in, sizeof *in);
}

}  // namespace qjcore
