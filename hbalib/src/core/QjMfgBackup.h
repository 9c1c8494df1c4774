// Serves the manufacturing-page backup of both access libraries' NVDATA
// downgrade: the backup of each controller built page by page (every page
// whose NVRAM copy differs from its default), written to its file, and
// written back from the copy in memory. Each library owns one context: its
// page services and rules (hooks) and its controllers' backups.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

enum : U8 { QJ_MFG_PAGES_STORE = 1, QJ_MFG_PAGES_RESTORE = 2 };

// One controller's backup.
struct MfgBackupRecord {
    std::vector<U8> buffer;  // the backup being built (spaces past its end)
    U32 length = 0;          // bytes of the backup in the buffer
    std::string fileName;    // the name chosen from the SAS address
    std::string written;     // the file the store wrote ("" none)
    std::vector<U8> saved;   // the copy a restore writes back
    bool hasSaved = false;
};

struct QJMfgBackupHooks {
    QJDriverChannel& (*channel)();
    QJLogFn log;
    void (*hexDump)(const char* title, const void* data, U32 length);
    U32 (*getConfigPageSize)(QJ_IR_CMD_PARAM_T* p);
    U32 (*writeConfigPage)(QJ_IR_CMD_PARAM_T* p, U8 action);
    // Manufacturing page 5 into *page (as the page getters hand it back).
    U32 (*manPage5)(U32 ctrlId, U8** page, U32* length);
    U32 (*maxManPage)();
    U32 (*reset)(U32 ctrlId);
    // The wait before the reset that follows a restore (0: none).
    U32 restoreWaitMs;
    // Log the restore's last line.
    bool logUpdateCompleted;
};

struct QJMfgBackupContext {
    QJMfgBackupHooks hooks;
    std::mutex mutex;  // held only to find a controller's record
    std::map<U32, std::unique_ptr<MfgBackupRecord>> backups;
    explicit QJMfgBackupContext(const QJMfgBackupHooks& h) : hooks(h) {}
};

// 1 saves the manufacturing pages that differ from their defaults into the
// controller's backup and its file (1 done; 0 when a backup is already held
// or its file could not be written whole, and then no file is left); 2
// writes them back (1 when every saved page went back, or none was saved;
// 0 otherwise: the file is then still owed to the user).
U32 QJStoreOrRestoreConfigPage(QJMfgBackupContext& cx, U32 ctrlId, U8 operation);
// Drops the controller's backup state (buffer, length, file name, copy).
void QJClearMfgPageBackup(QJMfgBackupContext& cx, U32 ctrlId);
// The backup file the last store wrote ("" when it wrote none).
std::string QJMfgPageBackupFile(QJMfgBackupContext& cx, U32 ctrlId);

// The steps behind them (see the HBA library's ItMfgBackup.h for each).
U32 QJSaveManPages(QJMfgBackupContext& cx, U32 ctrlId);
U32 QJRestoreManPages(QJMfgBackupContext& cx, U32 ctrlId);
void QJCompareManPageToSave(QJMfgBackupContext& cx, U32 ctrlId, U8 page);
void QJGenerateSaveFileName(QJMfgBackupContext& cx, U32 ctrlId);
U32 QJCheckIfPageExistsAndRestore(QJMfgBackupContext& cx, U32 ctrlId, const U8* bytes, U8 page, U32 length);
U32 QJReadManPage(QJMfgBackupContext& cx, U32 ctrlId, U8 page, U32 length, U8 action, U8* buffer);
U32 QJWriteManPage(QJMfgBackupContext& cx, U32 ctrlId, U8 page, U32 length, U8* buffer);
U32 QJComparePageData(QJLogFn log, const U8* a, const U8* b, U32 length);
bool QJCheckTag(const U8* bytes, const char* tag);

// Removes the backup file the last store wrote, once the board's pages are
// back on the adapter; each library words the three lines its own way (the
// file name, errno).
struct QJBackupFileTexts {
    const char* deleting;
    const char* unlinkFailed;
    const char* deleted;
};
void QJDeleteBackupFile(QJMfgBackupContext& cx, U32 ctrlId, const QJBackupFileTexts& t);

// The NVDATA downgrade of a firmware image (length bytes): the pages saved
// first (nothing is erased without that backup), the persistent region
// cleaned, the image downloaded, the adapter reset and the pages written
// back, the backup file named in the log wherever the board's pages are
// still owed. Each library gives its backups, services and line ending.
struct QJDowngradeSteps {
    QJMfgBackupContext& (*backups)();
    const char* lineEnd;  // what ends each log line
    U32 (*toolboxClean)(U32 ctrlId, U32 flags);
    U32 (*download)(U32 ctrlId, U8 imageType, const U8* image, U32 length, U32 startOffset);
    // The backup file goes once the pages are back (null: the library's
    // flash steps remove it themselves).
    const QJBackupFileTexts* deleteBackup;
    // A download that answers "power cycle needed" has flashed: its answer
    // is passed on once the pages are back.
    bool powerCycleAnswer;
};
U32 QJDownloadFirmwareKeepingPages(const QJDowngradeSteps& s, U32 ctrlId, const U8* image, U32 length);

// A hexadecimal digit's value, -1 for anything else; a decimal text's value
// (true only when the whole non-empty text was digits and fits 32 bits).
int QJCharToInt(char ch);
bool QJConvertDec(QJLogFn log, const char* text, U32* value);

}  // namespace qjcore
