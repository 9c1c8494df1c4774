#include "hbalib/src/common/source/QjItLib.h"

#include <cstdarg>

namespace qjit {

namespace {

void systemLogSink(U32 level, const char* text) { DebugLog(level, "%s", text); }

}  // namespace

qjcore::CQJSystem gQJSystemIT;
qjcore::CQJDebug gQJDebugIT;

std::atomic<U32> gQuitAEN{0};
std::atomic<U8> gQJExitEnclosureMonitor{0};

namespace {
// Names and prefixes of this library, bound before any command can run.
struct Binder {
    Binder() {
        gQJSystemIT.idPrefix = QJ_IT_CTRL_ID_PREFIX;
        gQJSystemIT.logSink = systemLogSink;
        gQJDebugIT.logFileName = QJ_IT_LOG_FILE;
        gQJDebugIT.iniFileName = QJ_IT_INI_FILE;
        gQJDebugIT.iniSearchDirs = {"", "/var/log"};
    }
} gBinder;
}  // namespace

U32 DebugLog(U32 level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    U32 rc = qjcore::CQJDebug_VLog(&gQJDebugIT, level, format, args);
    va_end(args);
    return rc;
}

void DebugHexDump(U32 level, const char* title, const void* data, U32 length) {
    qjcore::CQJDebug_HexDump(&gQJDebugIT, level, title, data, length);
}

U8 Debug_GetFwDownloadTimeout() { return gQJDebugIT.fwDownloadTimeout; }
U8 Debug_GetSCSIRetryCount() { return gQJDebugIT.scsiRetryCount; }
U8 Debug_GetSCSIInqRetryCount() { return gQJDebugIT.scsiInqRetryCount; }
U8 Debug_GetMaxManPage() { return gQJDebugIT.maxManPage; }

std::unique_ptr<QJ_CTRL> NewCtrlRecord() { return std::make_unique<QJ_CTRL>(); }

void AddCtrl(std::unique_ptr<QJ_CTRL> record) {
    qjcore::CQJSystem_AddCtrl(&gQJSystemIT, std::move(record));
}

void RemoveCtrl(U32 ctrlId) { qjcore::CQJSystem_RemoveCtrl(&gQJSystemIT, ctrlId); }

namespace {
// A field of the controller with that id, or 0 when there is none.
template <typename Field>
auto fieldOf(U32 ctrlId, Field qjcore::CQJCtrlBase::*field) -> Field {
    const QJ_CTRL* c = GetCtrl(ctrlId);
    return c ? c->*field : Field(0);
}
}  // namespace

U32 GetCtrlHandle(U32 ctrlId) { return fieldOf(ctrlId, &QJ_CTRL::handle); }
U8 GetCtrlBus(U32 ctrlId) { return fieldOf(ctrlId, &QJ_CTRL::bus); }
U8 GetCtrlDev(U32 ctrlId) { return fieldOf(ctrlId, &QJ_CTRL::dev); }
U8 GetCtrlFunc(U32 ctrlId) { return fieldOf(ctrlId, &QJ_CTRL::func); }

}  // namespace qjit
