// The manufacturing pages an NVDATA downgrade would lose, over the backup
// both libraries share (QjMfgBackup.h): this library's page services, a
// 20-second wait before the reset that follows a restore, and its own
// controllers' backups.
#include "hbalib/src/common/source/ItMfgBackup.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjMfgBackup.h"

namespace qjit {

namespace {

constexpr U32 kRestoreWaitMs = 20000;

void hexDump(const char* title, const void* data, U32 length) { DebugHexDump(16, title, data, length); }
U32 manPage5(U32 ctrlId, U8** page, U32* length) { return GetManufacturingPage5(ctrlId, page, length); }
U32 maxManPage() { return Debug_GetMaxManPage(); }
U32 reset(U32 ctrlId) { return ResetControllerFunc(ctrlId); }

qjcore::QJMfgBackupContext& context() {
    static qjcore::QJMfgBackupContext cx(qjcore::QJMfgBackupHooks{
        ItChannel, DebugLog, hexDump, GetConfigPageSize, WriteConfigPage, manPage5, maxManPage, reset,
        kRestoreWaitMs, false});
    return cx;
}

}  // namespace

void PrintToBuffer(U32 size, char* buffer, const char* format, ...) {
    if (buffer == nullptr || size == 0)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size, format, args);
    va_end(args);
}

bool CheckTag(const U8* bytes, const char* tag) { return qjcore::QJCheckTag(bytes, tag); }
U32 ComparePageData(const U8* a, const U8* b, U32 length) { return qjcore::QJComparePageData(DebugLog, a, b, length); }
U32 ReadManPage(U32 ctrlId, U8 page, U32 length, U8 action, U8* buffer) {
    return qjcore::QJReadManPage(context(), ctrlId, page, length, action, buffer);
}
U32 WriteManPage(U32 ctrlId, U8 page, U32 length, U8* buffer) {
    return qjcore::QJWriteManPage(context(), ctrlId, page, length, buffer);
}
void GenerateSaveFileName(U32 ctrlId) { qjcore::QJGenerateSaveFileName(context(), ctrlId); }
void CompareManPageToSave(U32 ctrlId, U8 page) { qjcore::QJCompareManPageToSave(context(), ctrlId, page); }
U32 SaveManPages(U32 ctrlId) { return qjcore::QJSaveManPages(context(), ctrlId); }
U32 CheckIfPageExistsAndRestore(U32 ctrlId, const U8* bytes, U8 page, U32 length) {
    return qjcore::QJCheckIfPageExistsAndRestore(context(), ctrlId, bytes, page, length);
}
U32 RestoreManPages(U32 ctrlId) { return qjcore::QJRestoreManPages(context(), ctrlId); }
void ClearMfgPageBackup(U32 ctrlId) { qjcore::QJClearMfgPageBackup(context(), ctrlId); }
std::string MfgPageBackupFile(U32 ctrlId) { return qjcore::QJMfgPageBackupFile(context(), ctrlId); }
U32 StoreOrRestoreConfigPage(U32 ctrlId, U8 operation) {
    return qjcore::QJStoreOrRestoreConfigPage(context(), ctrlId, operation);
}

}  // namespace qjit
