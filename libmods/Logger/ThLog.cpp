#include "libmods/Logger/ThLog.h"

#include <algorithm>
#include <cstdarg>

#include "cli/ThUtil/ThFormat.h"
#include "cli/ThUtil/ThPrint.h"

std::string TH_LOG_FILE_NAME_ = "./ThDbg.log";
std::string TH_APP_LOG_FILE_NAME_ = "./Taskhand.log";

namespace {

constexpr std::size_t kMaxText = 1023;
constexpr U8 kTaskhandModule = 3;

struct OlderLog {
    explicit OlderLog(const std::string& fileName) : logger(fileName, kTaskhandModule, 0) {}

    FileLogger logger;
    U8 option = LOG_TO_FILE;
};

// Created before the program entry runs, after the file names above (same
// translation unit, so in this order).
OlderLog gThLog(TH_LOG_FILE_NAME_);
OlderLog gThAppLog(TH_APP_LOG_FILE_NAME_);

void setOption(OlderLog& log, U8 option) {
    log.option = std::min<U8>(option, NO_LOG);
    if (log.option == NEW_LOG)
        log.logger.setLogFileMode(FILE_OVERWRITE);
}

}  // namespace

void THLOG(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel, int debugLogId, ...) {
    if (gThLog.option == NO_LOG || logLevel < gThLog.logger.getLogLevel())
        return;
    const std::string& format = GET_DEBUG_STRING(static_cast<U16>(debugLogId));
    if (format.empty())
        return;
    va_list args;
    va_start(args, debugLogId);
    std::string text = vformatBounded(kMaxText, format.c_str(), args);
    va_end(args);
    gThLog.logger.writeLog(fileName, lineNumber, moduleId, logLevel, text);
}

void THAPPLOG(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel, int appLogId, ...) {
    const std::string& format = GET_APPLOG_DEBUG_STRING(static_cast<U16>(appLogId));
    if (format.empty())
        return;
    va_list args;
    va_start(args, appLogId);
    std::string text = vformatBounded(kMaxText, format.c_str(), args);
    va_end(args);
    THAPPLOG(fileName, lineNumber, moduleId, logLevel, text);
}

void THAPPLOG(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel,
              const std::string& message) {
    if (gThAppLog.option != NO_LOG && logLevel >= gThAppLog.logger.getLogLevel())
        gThAppLog.logger.writeLog(fileName, lineNumber, moduleId, logLevel, message);
}

void THAPPLOG(const char*, int, U8, U8, char*, ...) {}

void THAPPLOG_AND_PRINT(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel,
                        const std::string& message) {
    THAPPLOG(fileName, lineNumber, moduleId, logLevel, message);
    TH_PRINT(message);
}

void THLOG_SET_LEVEL(U8 level) {
    gThLog.logger.setLogLevel(std::min<U8>(level, 4));
}

void THLOG_SET_OPTION(U8 option) {
    setOption(gThLog, option);
}

void THAPPLOG_SET_OPTION(U8 option) {
    setOption(gThAppLog, option);
}

void THAPPLOG_SET_FILE_NAME(const std::string& name) {
    TH_APP_LOG_FILE_NAME_ = name;
    gThAppLog.logger.setLogFileName(name);
}
