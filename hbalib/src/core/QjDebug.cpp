#include "hbalib/src/core/QjDebug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/FileIO/NamedFile.h"
#include "libmods/PelUtil/FileIO/SettingsFile.h"

// The library's own log and settings files are real files beside the
// program (or in the directory the settings name). They are opened without
// following a symbolic link, must be regular files, and are created
// readable by their owner alone: a log in a shared directory must not be
// turned into a write to another file, nor readable by others.

namespace qjcore {

namespace {

constexpr U64 kDefaultRotateBytesDebug = 104857600;  // levels 1 and 2
constexpr U64 kDefaultRotateBytesLevel0 = 500;
constexpr size_t kMessageBytes = 1024;
constexpr size_t kTimeBytes = 120;
// A line: the time, the thread number and a message, or a levelless
// log's time, a colon, a message and the newline.
constexpr size_t kLineBytes = kMessageBytes + 200;
static_assert(kLineBytes >= kTimeBytes + 1 + kMessageBytes + 1, "a levelless line fits");

struct TimeText {
    char text[kTimeBytes];
};
constexpr size_t kIniLineChars = 99;
constexpr size_t kIniMaxBytes = 1 << 20;

// An opened log file, appended to, and its size when opened; -1 when it
// cannot be opened, or when what stands at the name may not be a log (the
// tool's one rule: a regular file of the running user or root with one
// name, never through a link, nothing another user placed in a folder
// others may write); that is told once in *refusal. The one status read
// tells the size too: a log line is written thousands of times a run.
int openLogFile(const std::string& path, U64* size, std::string* refusal) {
    std::string why;
    int fd = namedfile::openLog(path, false, false, &why, refusal);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *size = U64(st.st_size);
    return fd;
}

// Opens the log, or starts none this run when its name is refused.
int openJudgedLog(CQJDebug* d, U64* size) {
    if (d->logRefused)
        return -1;
    std::string refusal;
    const int fd = openLogFile(d->logPath, size, &refusal);
    if (fd < 0 && !refusal.empty()) {
        d->logRefused = true;
        reportIgnoredSetting("the log " + d->logPath, refusal);
    }
    return fd;
}

bool isDirectory(const std::string& path) {
    return namedfile::isFolder(path);
}

void writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        text += n;
        length -= size_t(n);
    }
}

// The time text: ctime's weekday, month, day and time of day, the
// milliseconds, the year and a blank. Many lines fall in one second, so
// each thread keeps the calendar part of the last second it wrote.
TimeText timeText(bool plainMillis) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const unsigned ms = unsigned(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    struct Calendar {
        std::time_t secs = -1;
        char text[32] = {};
        int year = 0;
    };
    thread_local Calendar last;
    if (last.secs != secs) {
        std::tm tm{};
        localtime_r(&secs, &tm);
        std::strftime(last.text, sizeof last.text, "%a %b %e %H:%M:%S", &tm);
        last.year = tm.tm_year + 1900;
        last.secs = secs;
    }
    TimeText out;
    std::snprintf(out.text, sizeof out.text, plainMillis ? "%.19s.%hu %d " : "%.19s.%03hu %d ", last.text,
                  static_cast<unsigned short>(ms), last.year);
    return out;
}

unsigned long threadNumber() {
    return static_cast<unsigned long>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

U64 rotateLimit(const CQJDebug* d) {
    if (d->levelless)
        return kDefaultRotateBytesDebug;
    const U32 kib = d->rotateSizeKiB.load();
    if (kib != 0)
        return U64(kib) * 1024;
    return d->level.load() == 0 ? kDefaultRotateBytesLevel0 : kDefaultRotateBytesDebug;
}

// The failed steps of the rotation in progress, kept under the log mutex.
// Never destroyed: the exit hook may still log after static destructors.
std::vector<std::string>& rotateFailures() {
    static auto* failures = new std::vector<std::string>;
    return *failures;
}

void noteRotateFailure(const char* what, const char* name, int err) {
    char text[1200];
    std::snprintf(text, sizeof text, "%s: Error %s %s, status: 0x%x", "QJRotateLogFile", what, name,
                  unsigned(err));
    rotateFailures().emplace_back(text);
}

// One whole line of the log, "%30s: %lu: %s\n", cut to the buffer; its
// length.
size_t timeLine(const char* message, char (&line)[kLineBytes]) {
    int n = std::snprintf(line, sizeof line, "%30s: %lu: %s\n", timeText(false).text, threadNumber(), message);
    return n > 0 ? std::min(size_t(n), sizeof line - 1) : 0;
}

// Opens the log for one line, rotating it first when it has grown past
// its limit. Called with the log mutex held; -1 when the line is lost.
int openForLine(CQJDebug* d) {
    if (d->logPath.empty())
        return -1;
    U64 size = 0;
    int fd = openJudgedLog(d, &size);
    if (fd < 0)
        return -1;
    if (size > rotateLimit(d)) {
        ::close(fd);
        rotateFailures().clear();
        QJRotateLogFile(d->logPath, d->level.load() == 0 && !d->levelless ? 1 : 8,
                        d->levelless ? nullptr : noteRotateFailure);
        fd = openJudgedLog(d, &size);
        // A step that failed is told in the log it was for.
        for (const std::string& failure : rotateFailures()) {
            if (fd >= 0 && CQJDebug_Passes(d, QJ_DBG_ERROR)) {
                char line[kLineBytes];
                writeAll(fd, line, timeLine(failure.c_str(), line));
            }
        }
        rotateFailures().clear();
    }
    return fd;
}

// The log path for a directory: "%s/%s", or "%s%s" after a slash; empty
// when the result would be longer than a path may be here.
std::string joinLogPath(const std::string& dir, const char* name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path.size() > QJ_MAX_PATH_CHARS ? std::string() : path;
}

bool isBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// A kind D number: decimal, ending the word, within [lo, hi].
bool readDecimal(const std::string& word, long long lo, long long hi, long long* out) {
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno == ERANGE || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// A kind C number: automatic base, taken as read. ended tells whether the
// number ended the word; overflow whether it was too large to read.
long long readAuto(const std::string& word, bool* ended, bool* overflow) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 0);
    if (ended)
        *ended = end != word.c_str() && *end == '\0';
    if (overflow)
        *overflow = errno == ERANGE;
    return v;
}

void applySetting(CQJDebug* d, const std::string& key, const std::vector<std::string>& words,
                  bool* debugDirGiven) {
    const bool hasValue = !words.empty();
    const std::string value = hasValue ? words[0] : std::string();
    long long n = 0;
    if (key == "ENCLOSUREPOLLING") {
        bool overflow = false;
        long long v = hasValue ? readAuto(value, nullptr, &overflow) : -1;
        if (!hasValue) {
            v = 300;
        } else if (v == -1 || overflow) {
            CQJDebug_Log(d, QJ_DBG_DETAIL, "%s: Invalid ENCLOSUREPOLLING: %s", "CQJDebug_ReadIniFile",
                         value.c_str());
            v = 300;
        } else if (v >= 1 && v <= 9) {
            v = 10;
        }
        d->ini.enclPollingSet = true;
        d->ini.enclPollingInterval = S16(U16(v));
        return;
    }
    if (key == "UPLOADSIZE") {
        bool ended = false;
        long long v = hasValue ? readAuto(value, &ended, nullptr) : 0;
        d->ini.uploadSize = hasValue && ended && v >= 0 && v <= 0xFFFF ? U16(v) : 0;
        d->ini.uploadSizeSet = true;
        return;
    }
    if (!hasValue)
        return;
    if (key == "DEBUGLEVEL") {
        U8 level = U8(readAuto(value, nullptr, nullptr));
        d->level.store(level > 2 ? 0 : level);
    } else if (key == "DEBUGLEVEL2MASK") {
        d->level2Mask.store(U32(readAuto(value, nullptr, nullptr)));
    } else if (key == "OVERWRITE") {
        bool ended = false;
        long long v = readAuto(value, &ended, nullptr);
        d->append.store(ended && v == 1 ? 0 : 1);
    } else if (key == "DEBUGDIR") {
        if (value.size() <= QJ_MAX_PATH_CHARS) {
            d->debugDir = value;
        } else {
            d->debugDir.clear();
            d->disableLog.store(1);
        }
        if (debugDirGiven)
            *debugDirGiven = true;
    } else if (key == "ROTATELOGSIZE") {
        if (readDecimal(value, 0, UINT32_MAX, &n))
            d->rotateSizeKiB.store(U32(n));
    } else if (key == "DISABLELOG") {
        if (readDecimal(value, 0, 255, &n))
            d->disableLog.store(U8(n));
    } else if (key == "SCSI_COMMAND_RETRY_COUNT") {
        if (readDecimal(value, 0, 255, &n))
            d->scsiRetryCount = U8(n);
    } else if (key == "SCSI_INQ_COMMAND_RETRY_COUNT") {
        if (readDecimal(value, 0, 255, &n))
            d->scsiInqRetryCount = U8(n);
    } else if (key == "FWDOWNLOADTIMEOUT") {
        if (readDecimal(value, 0, 255, &n))
            d->fwDownloadTimeout = U8(n);
    } else if (key == "MAXMANPAGECOUNT") {
        if (readDecimal(value, 0, LLONG_MAX, &n))
            d->maxManPage = U8(n > 64 ? 64 : n);
    } else if (key == "MAXDRVRBUFSIZE") {
        long long v = readAuto(value, nullptr, nullptr);
        d->ini.maxDriverBufSize = v == -1 ? 0 : U16(v);
        d->ini.maxDriverBufSizeSet = true;
    } else if (key == "VENDORID") {
        long long v = readAuto(value, nullptr, nullptr);
        if (v == -1) {
            CQJDebug_Log(d, QJ_DBG_DETAIL, "%s: Invalid VendorID: %s", "CQJDebug_ReadIniFile",
                         value.c_str());
            v = 0x1000;
        }
        d->ini.vendorId = U16(v);
        d->ini.vendorIdSet = true;
    } else if (key == "DEVICEIDS") {
        for (const std::string& word : words) {
            if (U32(readAuto(word, nullptr, nullptr)) == 0xFFFFFFFFu) {
                CQJDebug_Log(d, QJ_DBG_WARNING, "%s: Invalid device id %s ends the list",
                             "CQJDebug_ReadIniFile", word.c_str());
                break;
            }
            d->deviceIds.push_back(U16(readAuto(word, nullptr, nullptr)));
        }
        CQJDebug_Log(d, QJ_DBG_DETAIL, "%s Found %d device ids\n", "CQJDebug_ReadIniFile",
                     int(d->deviceIds.size()));
    }
    // Every other key, the accepted ones without effect included, is ignored.
}

void splitLine(const std::string& line,
               void (*fn)(void* ctx, const std::string& key, const std::vector<std::string>& words),
               void* ctx) {
    if (line.empty() || line[0] == '#')
        return;
    const auto eq = line.find('=');
    if (eq == std::string::npos || eq == 0)
        return;
    const std::string key = line.substr(0, eq);
    std::vector<std::string> words;
    size_t i = eq + 1;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    fn(ctx, key, words);
}

struct ApplyCtx {
    CQJDebug* d;
    bool* debugDirGiven;
};

void applyOne(void* ctx, const std::string& key, const std::vector<std::string>& words) {
    auto* a = static_cast<ApplyCtx*>(ctx);
    applySetting(a->d, key, words, a->debugDirGiven);
}

void resetFields(CQJDebug* d) {
    d->level.store(0);
    d->append.store(1);
    d->fwDownloadTimeout = 10;
    d->level2Mask.store(0);
    d->disableLog.store(0);
    d->rotateSizeKiB.store(0);
    d->debugDir.clear();
    d->logPath.clear();
    d->logRefused = false;
    d->scsiRetryCount = 20;
    d->scsiInqRetryCount = 0;
    d->maxManPage = 11;
    d->deviceIds.clear();
    d->ini = QJ_INI_VALUES();
}

}  // namespace

void CQJDebug_ctor(CQJDebug* d) {
    resetFields(d);
    // A mutex left from a previous attempt is forgotten, not destroyed:
    // nobody holds it between commands.
    if (d->mutex.created.load())
        QJDestroyMutex(&d->mutex);
}

U32 CQJDebug_Initialize(CQJDebug* d) {
    resetFields(d);
    return QJInitMutex(&d->mutex, QJ_RANK_DEBUG_LOG, "debug log");
}

void QJForEachIniSetting(const char* text, size_t length,
                         void (*fn)(void* ctx, const std::string& key, const std::vector<std::string>& words),
                         void* ctx) {
    // Lines are read as at most 99 characters at a time: the rest of a
    // longer line is read as a line of its own.
    size_t i = 0;
    while (i < length) {
        size_t start = i;
        while (i < length && i - start < kIniLineChars && text[i] != '\n')
            ++i;
        if (i < length && text[i] == '\n' && i - start < kIniLineChars)
            ++i;
        std::string line(text + start, i - start);
        // A zero byte ends the text of a line as it would a C string.
        const auto nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        splitLine(line, fn, ctx);
        if (i == start)
            break;
    }
}

void CQJDebug_ParseIniText(CQJDebug* d, const char* text, size_t length, bool* debugDirGiven) {
    ApplyCtx ctx{d, debugDirGiven};
    QJForEachIniSetting(text, length, applyOne, &ctx);
}

SettingsFileState QJReadSettingsFile(const std::string& path, std::string* text) {
    if (path.size() > QJ_MAX_PATH_CHARS)
        return SettingsFileState::kAbsent;
    return readSettingsFile(path, kIniMaxBytes, text);
}

bool QJKeepTrustedDebugDir(CQJDebug* d, const std::string& iniPath) {
    if (d->debugDir.empty())
        return true;
    const std::string why = settingsFolderProblem(d->debugDir);
    if (why.empty())
        return true;
    reportIgnoredSetting("DEBUGDIR=" + d->debugDir + " in " + iniPath, why);
    d->debugDir.clear();
    return false;
}

void CQJDebug_ReadIniFile(CQJDebug* d) {
    d->level.store(0);
    d->append.store(1);
    std::string text;
    std::string found;
    for (const std::string& dir : d->iniSearchDirs) {
        const std::string path = dir.empty() ? std::string(d->iniFileName) : dir + "/" + d->iniFileName;
        // A file that is ignored is as one that is not there.
        if (QJReadSettingsFile(path, &text) == SettingsFileState::kTrusted) {
            found = path;
            break;
        }
    }
    if (found.empty()) {
        if (CQJDebug_SetDebugFileName(d, "/var/log") != 0)
            d->disableLog.store(1);
        return;
    }
    bool debugDirGiven = false;
    CQJDebug_ParseIniText(d, text.data(), text.size(), &debugDirGiven);
    if (debugDirGiven && !QJKeepTrustedDebugDir(d, found))
        debugDirGiven = false;
    std::string dir = d->debugDir;
    if (d->disableLog.load() != 1 && !debugDirGiven)
        dir = "/var/log";
    if (CQJDebug_SetDebugFileName(d, dir.c_str()) != 0) {
        d->disableLog.store(1);
        return;
    }
    CQJDebug_DeleteLogIfOverwrite(d);
}

void CQJDebug_DeleteLogIfOverwrite(CQJDebug* d) {
    if (d->disableLog.load() == 1 || d->append.load() != 0)
        return;
    QJMutexLock lock(&d->mutex);
    if (d->logPath.empty())
        return;
    // unlinkat removes a link itself, never what it points at; only a file
    // that could be the library's log (a regular file of the user or root
    // with one name, and nothing another user placed in a folder others may
    // write) is removed.
    namedfile::Place place;
    std::string why;
    if (!place.resolve(d->logPath, &why) || !place.exists())
        return;
    const struct stat& st = place.entry();
    const uid_t euid = ::geteuid();
    if (namedfile::logDistrust(st, euid, false).empty() &&
        namedfile::writeDistrust(st, place.folderStat(), euid).empty())
        ::unlinkat(place.folder(), place.name().c_str(), 0);
}

void CQJDebug_CleanUp(CQJDebug* d) {
    {
        QJMutexLock lock(&d->mutex);
        d->deviceIds.clear();
        d->deviceIds.shrink_to_fit();
    }
    QJDestroyMutex(&d->mutex);
}

U32 CQJDebug_SetLevel(CQJDebug* d, U8 level) {
    if (level > 2)
        return QJ_STATUS_INVALID_PARAMETER;
    d->level.store(level);
    return 0;
}
U8 CQJDebug_GetLevel(const CQJDebug* d) { return d->level.load(); }
void CQJDebug_SetLevel2Mask(CQJDebug* d, U32 mask) { d->level2Mask.store(mask); }
U32 CQJDebug_GetLevel2Mask(const CQJDebug* d) { return d->level2Mask.load(); }

U32 CQJDebug_SetAppend(CQJDebug* d, U8 overwrite) {
    if (overwrite > 1)
        return QJ_STATUS_INVALID_PARAMETER;
    d->append.store(overwrite ? 0 : 1);
    return 0;
}
bool CQJDebug_IsAppend(const CQJDebug* d) { return d->append.load() != 0; }

U32 CQJDebug_SetDebugFileName(CQJDebug* d, const char* dir) {
    const std::string directory = dir ? dir : "";
    if (!isDirectory(directory))
        return QJ_STATUS_INVALID_PARAMETER;
    const std::string path = joinLogPath(directory, d->logFileName);
    QJMutexLock lock(&d->mutex);
    d->debugDir = directory;
    d->logPath = path;
    d->logRefused = false;
    if (path.empty())
        d->disableLog.store(1);
    return 0;
}

const char* CQJDebug_GetDebugDirPath(const CQJDebug* d) { return d->debugDir.c_str(); }
void CQJDebug_SetDisableLogVal(CQJDebug* d, U8 value) { d->disableLog.store(value); }
U8 CQJDebug_GetDisableLogVal(const CQJDebug* d) { return d->disableLog.load(); }
QJ_MUTEX* CQJDebug_GetMutex(CQJDebug* d) { return &d->mutex; }

bool CQJDebug_Passes(const CQJDebug* d, U32 level) {
    if (d->disableLog.load() != 0)
        return false;
    if (d->levelless)
        return d->level.load() != 0;
    switch (d->level.load()) {
    case 0:
        return level != QJ_DBG_ENTRY_EXIT && level != QJ_DBG_DETAIL && level != QJ_DBG_DUMP;
    case 1:
        return level == QJ_DBG_ENTRY_EXIT;
    default:
        return (level & d->level2Mask.load()) == 0;
    }
}

U32 CQJDebug_VLog(CQJDebug* d, U32 level, const char* format, va_list args) {
    if (!CQJDebug_Passes(d, level))
        return 0;
    char message[kMessageBytes];
    std::vsnprintf(message, sizeof message, format, args);
    U32 rc = QJAcquireMutex(&d->mutex);
    if (rc != 0)
        return rc;
    int fd = openForLine(d);
    if (fd < 0) {
        QJReleaseMutex(&d->mutex);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // Built on the stack: a line is written thousands of times a run.
    char line[kLineBytes];
    size_t length = 0;
    if (d->levelless) {
        const TimeText time = timeText(true);
        const size_t timeLength = std::strlen(time.text);
        const size_t messageLength = std::strlen(message);
        std::memcpy(line, time.text, timeLength);
        line[timeLength] = ':';
        std::memcpy(line + timeLength + 1, message, messageLength);
        line[timeLength + 1 + messageLength] = '\n';
        length = timeLength + messageLength + 2;
    } else {
        length = timeLine(message, line);
    }
    writeAll(fd, line, length);
    ::close(fd);
    QJReleaseMutex(&d->mutex);
    return 0;
}

U32 CQJDebug_Log(CQJDebug* d, U32 level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    U32 rc = CQJDebug_VLog(d, level, format, args);
    va_end(args);
    return rc;
}

void CQJDebug_HexDump(CQJDebug* d, U32 level, const char* title, const void* data, U32 length) {
    if (d->levelless) {
        if (d->disableLog.load() != 0 || d->level.load() != 2)
            return;
    } else if (d->disableLog.load() == 1 || d->level.load() < 2 || (level & d->level2Mask.load()) != 0) {
        return;
    }
    if (QJAcquireMutex(&d->mutex) != 0)
        return;
    int fd = openForLine(d);
    if (fd >= 0) {
        std::string out = "\n";
        char head[256];
        if (d->levelless)
            std::snprintf(head, sizeof head, "%s: Name: %s; Length: %d\n", timeText(true).text,
                          title ? title : "", int(length));
        else
            std::snprintf(head, sizeof head, "%30s: %lu: %s: Length: %d\n", timeText(false).text,
                          threadNumber(), title ? title : "", int(length));
        out += head;
        const U8* bytes = static_cast<const U8*>(data);
        for (U32 i = 0; bytes && i < length; ++i) {
            char cell[16];
            if (i % 16 == 0) {
                if (d->levelless)
                    std::snprintf(cell, sizeof cell, "\n");
                else
                    std::snprintf(cell, sizeof cell, "\n%.4X : ", i);
                out += cell;
            }
            std::snprintf(cell, sizeof cell, "%.2X ", bytes[i]);
            out += cell;
        }
        out += "\n\n";
        writeAll(fd, out.data(), out.size());
        ::close(fd);
    }
    QJReleaseMutex(&d->mutex);
}

void QJRotateLogFile(const std::string& path, unsigned generations,
                     void (*failed)(const char* what, const char* name, int err)) {
    if (generations < 1 || generations > 99)
        return;
    const namedfile::LogRotation rotation(path, generations);
    if (!rotation.allowed())
        return;
    for (unsigned k = generations - 1; k >= 1; --k) {
        if (!rotation.exists(k))
            continue;
        if (k == generations - 1) {
            const int err = rotation.remove(k);
            if (err != 0 && failed)
                failed("removing", rotation.path(k).c_str(), err);
        } else {
            rotation.remove(k + 1);
            const int err = rotation.move(k, k + 1);
            if (err != 0 && failed)
                failed("renaming", rotation.path(k).c_str(), err);
        }
    }
    rotation.remove(1);
    const int err = rotation.move(0, 1);
    if (err != 0 && failed)
        failed("renaming", path.c_str(), err);
}

}  // namespace qjcore
