#include "libmods/Logger/DebugFileLogger.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "libmods/Logger/LogFormat.h"
#include "libmods/PelUtil/FileIO/NamedFile.h"
#include "libmods/PelUtil/FileIO/SettingsFile.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

int _logLevel = EVERYTHING;
char _logFileName[50] = "tovrane.log";
int _logRotateSize = 3 * 1024 * 1024;
int _logRotateCnt = 3;
char _confFileName[50] = "tovraneconf.ini";

std::unique_ptr<char[]> DebugFileLogger::ptrBuffer;
DebugFileLogger* DebugFileLogger::instance = nullptr;

namespace {

// The longest message and the longest line of the log.
constexpr std::size_t kMaxMessage = 2046;
constexpr std::size_t kMaxLine = 2047;
// One read of the ini file, and the most of it that is read.
constexpr std::size_t kIniReadSize = 255;
constexpr std::size_t kIniMaxBytes = 1 << 20;

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The C library's token rule for "=": the next run of other characters.
const char* nextToken(const char*& at, std::size_t& length) {
    while (*at == '=')
        ++at;
    const char* start = at;
    while (*at && *at != '=')
        ++at;
    length = static_cast<std::size_t>(at - start);
    return length ? start : nullptr;
}

std::string trimmed(const char* text, std::size_t length) {
    std::size_t start = 0;
    while (start < length && isSpace(text[start]))
        ++start;
    while (length > start && isSpace(text[length - 1]))
        --length;
    return std::string(text + start, length - start);
}

// The whole header of the current second and its last millisecond: a line
// costs one copy. The ctime text is made once a second: the log is written
// from tight loops, and most of its lines share their second.
constexpr std::size_t kHeaderRoom = kLogHeaderRoom;
time_t headerSecond = -1;
unsigned headerMs = 1000;
char header[kHeaderRoom] = "";
std::size_t headerLength = 0;
std::size_t msAt = 0;

void makeHeader(time_t second) {
    char text[64] = "";
    if (!ctime_r(&second, text))
        text[0] = '\0';
    std::size_t length = std::strlen(text);
    if (length && text[length - 1] == '\n')
        text[--length] = '\0';
    // The first 19 characters of the ctime text, the milliseconds, the rest
    // from its 21st character and the separator of the message.
    char day[20] = "";
    char year[48] = "";
    std::snprintf(day, sizeof day, "%.19s", text);
    std::snprintf(year, sizeof year, "%s", length > 20 ? text + 20 : "");
    msAt = std::strlen(day) + 1;
    const int n = std::snprintf(header, sizeof header, "%s.000 %s : ", day, year);
    headerLength = n > 0 ? static_cast<std::size_t>(n) : 0;
    headerSecond = second;
    headerMs = 1000;
}

// Made in line in DEBUG_LOG, once a line; the text of a new second is made
// apart, as it is seldom needed.
inline std::size_t headerInto(char* out, const timespec& now) {
    if (now.tv_sec != headerSecond)
        makeHeader(now.tv_sec);
    // Lines come many to a millisecond: its digits are written into the
    // kept header when it changes, not into every line.
    const unsigned ms = static_cast<unsigned>(now.tv_nsec / 1000000) % 1000;
    if (ms != headerMs) {
        header[msAt] = static_cast<char>('0' + ms / 100);
        header[msAt + 1] = static_cast<char>('0' + ms / 10 % 10);
        header[msAt + 2] = static_cast<char>('0' + ms % 10);
        headerMs = ms;
    }
    // The usual header is 31 characters: a copy of a fixed size is a few
    // moves instead of a call. The bytes past its NUL are overwritten by the
    // message or lie past the line's end.
    constexpr std::size_t kUsualCopy = 32;
    static_assert(kUsualCopy <= kHeaderRoom, "the copy stays inside the header");
    if (headerLength < kUsualCopy)
        std::memcpy(out, header, kUsualCopy);
    else
        std::memcpy(out, header, headerLength + 1);
    return headerLength;
}

}  // namespace

std::size_t logLineHeader(char* out, const timespec& now) {
    return headerInto(out, now);
}

DebugFileLogger* DebugFileLogger::getInstance(bool nolog) {
    if (!instance)
        instance = new DebugFileLogger(nolog);
    return instance;
}

void DebugFileLogger::destroyInstance() {
    delete instance;
    instance = nullptr;
    ptrBuffer.reset();
}

DebugFileLogger::DebugFileLogger(bool nolog) {
    allocateStorage();
    readValues(nolog);
    if (_logLevel != 0) {
        FileIO* io = FileIO::getInstance();
        // Only a regular file of ours or root's with one name: a log in a
        // shared folder must not become a write to another user's file or
        // through a link; such a name starts no log this run, and says so.
        std::string refusal;
        openLogFileHandle = openLogFile(_logFileName, false, false, nullptr, &refusal);
        if (!openLogFileHandle && !refusal.empty())
            reportIgnoredSetting(std::string("the log ") + _logFileName, refusal);
        if (openLogFileHandle) {
            io->fprintf(openLogFileHandle, "------------Debug log started ini=%d level=%d-----\n",
                        iniFilePresent ? 1 : 0, _logLevel);
            io->fflush(openLogFileHandle);
        }
    }
}

DebugFileLogger::~DebugFileLogger() {
    if (!iniFilePresent)
        writeToFile("");
    if (openLogFileHandle) {
        FileIO::getInstance()->fclose(openLogFileHandle);
        openLogFileHandle = nullptr;
    }
}

void DebugFileLogger::allocateStorage() {
    if (!ptrBuffer)
        ptrBuffer.reset(new char[kBufferSize]());
    headPos = 0;
}

void DebugFileLogger::reset() {
    // Nothing past headPos is read (each line ends the buffer with a NUL):
    // emptying it is its first byte, not a pass over all of it per block.
    headPos = 0;
    ptrBuffer[0] = '\0';
}

void DebugFileLogger::insert(const char* line) {
    // Standard output carries the XML document; the echo goes beside it.
    if (onScreen)
        std::fprintf(stderr, "%s\n", line);
    if (iniFilePresent) {
        writeToFile(line);
        return;
    }
    if (!openLogFileHandle)
        return;
    const std::size_t length = std::strlen(line);
    // The line, its newline and the terminating NUL.
    const std::size_t needed = length + 2;
    if (headPos + needed > kBufferSize && headPos > 0)
        writeToFile("");
    if (needed > kBufferSize) {
        // Too long even for an empty buffer: a block of its own.
        FileIO* io = FileIO::getInstance();
        io->fprintf(openLogFileHandle, "%s\n\n", line);
        io->fflush(openLogFileHandle);
        return;
    }
    std::memcpy(ptrBuffer.get() + headPos, line, length);
    ptrBuffer[headPos + length] = '\n';
    headPos += static_cast<U32>(length + 1);
    ptrBuffer[headPos] = '\0';
}

char* DebugFileLogger::roomForLine(std::size_t room) {
    // The line, its newline and the terminating NUL fit without writing the
    // block out: exactly when insert would have kept it in the buffer too.
    if (onScreen || iniFilePresent || !openLogFileHandle || headPos + room + 1 > kBufferSize)
        return nullptr;
    return ptrBuffer.get() + headPos;
}

void DebugFileLogger::commitLine(std::size_t length) {
    ptrBuffer[headPos + length] = '\n';
    headPos += static_cast<U32>(length + 1);
    ptrBuffer[headPos] = '\0';
}

void DebugFileLogger::writeToFile(const char* text) {
    if (_logLevel == 0 || !openLogFileHandle)
        return;
    FileIO* io = FileIO::getInstance();
    if (iniFilePresent) {
        io->fprintf(openLogFileHandle, "%s\n", text);
        io->fflush(openLogFileHandle);
        return;
    }
    // Each block ends with an empty line. The buffer holds no NUL before
    // headPos, so this is its "%s\n" without a pass of the formatter.
    io->fwrite(ptrBuffer.get(), 1, headPos, openLogFileHandle);
    io->fwrite("\n", 1, 1, openLogFileHandle);
    io->fflush(openLogFileHandle);
    reset();
}

void DebugFileLogger::readValues(bool nolog) {
    // The name to keep when the file names a log that cannot be one.
    const std::string ownLogName = _logFileName;
    std::string text;
    if (readSettingsFile(_confFileName, kIniMaxBytes, &text) == SettingsFileState::kTrusted) {
        iniFilePresent = true;
        if (!nolog)
            readSettings(text);
    }
    if (logNameGiven) {
        const std::string why = settingsLogFileProblem(_logFileName);
        if (!why.empty()) {
            reportIgnoredSetting(
                std::string("LOGFILENAME=") + _logFileName + " in " + _confFileName, why);
            std::snprintf(_logFileName, sizeof _logFileName, "%s", ownLogName.c_str());
        }
    }
    rotateLogFiles();
}

void DebugFileLogger::readSettings(const std::string& text) {
    // Read as a line reader of kIniReadSize bytes reads a file: a longer
    // line comes in several pieces, each handled as a line, and a line's
    // text ends at a zero byte.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && end - at < kIniReadSize - 1) {
            if (text[end++] == '\n')
                break;
        }
        std::array<char, kIniReadSize> line{};
        std::memcpy(line.data(), text.data() + at, end - at);
        at = end;
        stripComment(line.data());
        if (line[0] == '\0' || line[0] == '\n')
            continue;
        trim(line.data());
        const char* cursor = line.data();
        std::size_t keyLength, valueLength;
        const char* key = nextToken(cursor, keyLength);
        if (!key)
            continue;
        const char* value = nextToken(cursor, valueLength);
        if (!value)
            continue;
        const std::string keyText = trimmed(key, keyLength);
        const std::string valueText = trimmed(value, valueLength);
        if (keyText.empty() || valueText.empty())
            continue;
        applySetting(keyText.c_str(), valueText.c_str());
    }
}

void DebugFileLogger::applySetting(const char* key, const char* value) {
    const int number = static_cast<int>(std::strtol(value, nullptr, 10));
    if (std::strcmp(key, "DEBUGLEVEL") == 0) {
        _logLevel = number;
    } else if (std::strcmp(key, "LOGFILENAME") == 0) {
        std::snprintf(_logFileName, sizeof _logFileName, "%.49s", value);
        logNameGiven = true;
    } else if (std::strcmp(key, "ROTATELOGSIZE") == 0) {
        // Wraps like the 32-bit value it is compared as.
        _logRotateSize = static_cast<int>(static_cast<U32>(number) * 1024u);
    } else if (std::strcmp(key, "ROTATELOGCOUNT") == 0) {
        _logRotateCnt = number;
    } else if (std::strcmp(key, "SCREEN") == 0) {
        if (number != 0)
            onScreen = true;
    }
}

void DebugFileLogger::rotateLogFiles() {
    const long length = regularFileSize(_logFileName);
    if (length < 0)
        return;
    const U32 size = static_cast<U32>(length);
    if (size < static_cast<U32>(_logRotateSize))
        return;
    // Without generations to keep, the log still moves to its first one.
    const unsigned count = _logRotateCnt > 0 ? static_cast<unsigned>(_logRotateCnt) : 0;
    const namedfile::LogRotation rotation(_logFileName, count > 0 ? count : 1);
    if (!rotation.allowed())
        return;
    for (unsigned i = count; i >= 2; --i) {
        if (i == count && rotation.exists(i))
            rotation.remove(i);
        rotation.move(i - 1, i);
    }
    rotation.move(0, 1);
}

// Looked at, not opened: a FIFO at an old log's name must not hold the run up.
bool DebugFileLogger::FileExists(const char* name) {
    return namedfile::standsAt(name ? name : "");
}

void DebugFileLogger::stripComment(char* text) {
    if (char* hash = std::strchr(text, '#'))
        *hash = '\0';
}

void DebugFileLogger::ltrim(char* text) {
    char* start = text;
    while (*start && isSpace(*start))
        ++start;
    if (start != text)
        std::memmove(text, start, std::strlen(start) + 1);
}

void DebugFileLogger::rtrim(char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && isSpace(text[length - 1]))
        text[--length] = '\0';
}

void DebugFileLogger::trim(char* text) {
    rtrim(text);
    ltrim(text);
}

int DEBUG_LOG(int level, const char* format, ...) {
    if (level > _logLevel)
        return 0;
    // Header and message are composed in place: the message keeps what fits
    // the longest line.
    static_assert(kHeaderRoom < kMaxLine, "the header leaves room for the message");
    static_assert(kMaxLine - 2 < kMaxMessage, "a message is never cut below its own limit");
    // Most lines are composed straight into the log's buffer; the rest in
    // a line of their own, handed over whole.
    DebugFileLogger* log = DebugFileLogger::getInstance();
    char own[kMaxLine + 1];
    char* buffered = log->roomForLine(sizeof own);
    char* line = buffered ? buffered : own;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::size_t head = headerInto(line, now);
    int n = 0;
    std::size_t stored = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        n = formatLogMessage(line + head, sizeof own - head, format, args, &stored);
        va_end(args);
    }
    if (n <= 0) {
        line[head] = '\0';
        stored = 0;
    }
    if (buffered)
        log->commitLine(head + stored);
    else
        log->insert(line);
    return 0;
}
