// The manufacturing pages an NVDATA downgrade would lose, over the backup
// both libraries share (QjMfgBackup.h): this library's page services, a
// 20-second wait before the reset that follows a restore, and its own
// controllers' backups.
#include "hbalib/src/common/source/ItMfgBackup.h"

#include <string>

#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/QjItLib.h"

namespace qjit {

namespace {

constexpr U32 kRestoreWaitMs = 20000;

void hexDump(const char* title, const void* data, U32 length) { DebugHexDump(16, title, data, length); }
U32 manPage5(U32 ctrlId, U8** page, U32* length) { return GetManufacturingPage5(ctrlId, page, length); }
U32 maxManPage() { return Debug_GetMaxManPage(); }
U32 reset(U32 ctrlId) { return ResetControllerFunc(ctrlId); }

}  // namespace

qjcore::QJMfgBackupContext& MfgBackups() {
    static qjcore::QJMfgBackupContext cx(qjcore::QJMfgBackupHooks{
        ItChannel, DebugLog, hexDump, GetConfigPageSize, WriteConfigPage, manPage5, maxManPage, reset,
        kRestoreWaitMs, false});
    return cx;
}

std::string MfgPageBackupFile(U32 ctrlId) { return qjcore::QJMfgPageBackupFile(MfgBackups(), ctrlId); }
U32 StoreOrRestoreConfigPage(U32 ctrlId, U8 operation) {
    return qjcore::QJStoreOrRestoreConfigPage(MfgBackups(), ctrlId, operation);
}

}  // namespace qjit
