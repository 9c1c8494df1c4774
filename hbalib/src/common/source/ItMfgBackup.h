// This library's manufacturing-page backup behind StoreOrRestoreConfigPage
// (ItFlash.h): its controllers' backups with its page services.
#pragma once

#include "hbalib/src/core/QjMfgBackup.h"

namespace qjit {

qjcore::QJMfgBackupContext& MfgBackups();

}  // namespace qjit
