// The two older file loggers: THLOG ("./ThDbg.log") and THAPPLOG
// ("./Taskhand.log"), with texts looked up by id.
#pragma once

#include <string>

#include "cli/ThAlStr/ThAppLogDebugStrings.h"
#include "cli/ThDbgStr/TaskhandDebugStrings.h"
#include "libmods/Logger/FileLogger.h"
#include "libmods/PelUtil/TvTypes.h"

enum ThLogOption {
    LOG_TO_FILE = 0,
    NEW_LOG = 1,  // each line replaces the file's content
    NO_LOG = 2,
};

extern std::string TH_LOG_FILE_NAME_;
extern std::string TH_APP_LOG_FILE_NAME_;

// The id parameters are int so that the argument list that follows them is
// well-defined; they are read as unsigned 16 bits.
void THLOG(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel, int debugLogId, ...);
void THAPPLOG(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel, int appLogId, ...);
void THAPPLOG(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel,
              const std::string& message);
// Writes nothing.
void THAPPLOG(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel, char* format, ...);
// THAPPLOG of the message, then TH_PRINT of it.
void THAPPLOG_AND_PRINT(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel,
                        const std::string& message);

void THLOG_SET_LEVEL(U8 level);
void THLOG_SET_OPTION(U8 option);
void THAPPLOG_SET_OPTION(U8 option);
void THAPPLOG_SET_FILE_NAME(const std::string& name);
