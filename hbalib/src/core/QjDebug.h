// Serves the debug log and settings file of both access libraries: the
// debug object, its level filter, the line and hex-dump writers with
// rotation, and the settings-file reader. Each library owns one object and
// logs through its own DebugLog.
#pragma once

#include <atomic>
#include <cstdarg>
#include <string>
#include <vector>

#include "hbalib/src/core/QjMutex.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/FileIO/SettingsFile.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// Message levels of every log call.
enum : U32 {
    QJ_DBG_ENTRY_EXIT = 1,
    QJ_DBG_DETAIL = 2,
    QJ_DBG_WARNING = 4,
    QJ_DBG_ERROR = 8,
    QJ_DBG_DUMP = 16,
};

// Paths longer than this turn logging off rather than being cut.
constexpr size_t QJ_MAX_PATH_CHARS = 1023;

// What the settings file says beyond the debug object's own fields: the
// library parameters it fills (enclosure polling, driver buffer size, vendor
// id, upload size) and the tuning values other parts read.
struct QJ_INI_VALUES {
    bool enclPollingSet = false;
    S16 enclPollingInterval = 0;
    U16 maxDriverBufSize = 0;
    U16 vendorId = 0;
    U16 uploadSize = 0;
    bool maxDriverBufSizeSet = false;
    bool vendorIdSet = false;
    bool uploadSizeSet = false;
};

struct CQJDebug {
    // What the owning library is called and which files are its own.
    const char* logFileName = "";             // e.g. "corbelixdebugit.txt"
    std::vector<std::string> iniSearchDirs;   // tried in order, "" = current directory
    const char* iniFileName = "";             // e.g. "corbelixconfit.ini"
    // A log without message levels: every line is written while the level
    // is not 0, as "time:message", rotated past 100 MiB into 8 generations;
    // hex dumps only at level 2.
    bool levelless = false;

    QJ_MUTEX mutex;
    // Read by every logging thread, changed by the library parameters.
    std::atomic<U8> level{0};
    std::atomic<U8> append{1};
    U8 fwDownloadTimeout = 10;
    std::atomic<U32> level2Mask{0};
    std::atomic<U8> disableLog{0};
    std::atomic<U32> rotateSizeKiB{0};
    // Changed and read under the log mutex once it exists.
    std::string debugDir;
    std::string logPath;  // empty until a directory is set: lines are lost
    bool logRefused = false;  // the name may not be a log: none this run
    U8 scsiRetryCount = 20;
    U8 scsiInqRetryCount = 0;
    U8 maxManPage = 11;
    std::vector<U16> deviceIds;
    QJ_INI_VALUES ini;
};

// Resets the object to its defaults (keeping the library's names) and
// forgets its mutex.
void CQJDebug_ctor(CQJDebug* d);
// Defaults and the log mutex: 0, or 0x8018.
U32 CQJDebug_Initialize(CQJDebug* d);
// Reads the settings file as the library's initialisation does.
void CQJDebug_ReadIniFile(CQJDebug* d);
// Parses settings text as if read from the file (also the fuzz entry).
void CQJDebug_ParseIniText(CQJDebug* d, const char* text, size_t length, bool* debugDirGiven);
// The settings-file line reader both libraries use: lines of at most 99
// characters, '#' comments, the key before '=', the value's blank-separated
// words; fn is called once per setting line.
void QJForEachIniSetting(const char* text, size_t length,
                         void (*fn)(void* ctx, const std::string& key, const std::vector<std::string>& words),
                         void* ctx);
// Reads a whole settings file, trusted only as the tool trusts its own
// (libmods/PelUtil/FileIO/SettingsFile.h; an ignored one is told on
// standard error); a path over 1023 characters is as no file.
SettingsFileState QJReadSettingsFile(const std::string& path, std::string* text);
// Keeps the DEBUGDIR the settings file at iniPath gave when the folder may
// take the log; otherwise tells why on standard error, forgets it (as if
// not given) and returns false.
bool QJKeepTrustedDebugDir(CQJDebug* d, const std::string& iniPath);
void CQJDebug_CleanUp(CQJDebug* d);

U32 CQJDebug_SetLevel(CQJDebug* d, U8 level);  // 0x8019 above 2
U8 CQJDebug_GetLevel(const CQJDebug* d);
void CQJDebug_SetLevel2Mask(CQJDebug* d, U32 mask);
U32 CQJDebug_GetLevel2Mask(const CQJDebug* d);
U32 CQJDebug_SetAppend(CQJDebug* d, U8 overwrite);  // stores its opposite; 0x8019 above 1
bool CQJDebug_IsAppend(const CQJDebug* d);
// Sets the directory of the log file: 0x8019 when it is not a directory;
// a path over 1023 characters turns logging off.
U32 CQJDebug_SetDebugFileName(CQJDebug* d, const char* dir);
const char* CQJDebug_GetDebugDirPath(const CQJDebug* d);
void CQJDebug_SetDisableLogVal(CQJDebug* d, U8 value);
U8 CQJDebug_GetDisableLogVal(const CQJDebug* d);
QJ_MUTEX* CQJDebug_GetMutex(CQJDebug* d);

// Whether a line of that level would be written.
bool CQJDebug_Passes(const CQJDebug* d, U32 level);
// Formats and writes one line: 0; 0x800B when the file cannot be opened
// (the line is lost); the mutex statuses.
U32 CQJDebug_VLog(CQJDebug* d, U32 level, const char* format, va_list args);
U32 CQJDebug_Log(CQJDebug* d, U32 level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void CQJDebug_HexDump(CQJDebug* d, U32 level, const char* title, const void* data, U32 length);

// Removes the log file when the append switch is off and logging is on
// (the overwrite setting), without following a link.
void CQJDebug_DeleteLogIfOverwrite(CQJDebug* d);

// Rotates file F to F.1 ... F.(n-1) (n from 1 to 99; others do nothing).
// failed receives each failing step's message (may be null).
void QJRotateLogFile(const std::string& path, unsigned generations,
                     void (*failed)(const char* what, const char* name, int err) = nullptr);

}  // namespace qjcore
