// Base of the older level-filtered loggers.
#pragma once

#include <string>

#include "libmods/Logger/PellandroLog.h"
#include "libmods/PelUtil/TvTypes.h"

class Logger {
  public:
    Logger(U8 moduleId, U8 logLevel)
        : moduleId_(moduleId), logLevel_(logLevel), pellandroLog_(PellandroLog::getInstance()) {}

    virtual void writeLog(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel,
                          const std::string& message) = 0;
    virtual ~Logger() {}

    void setLogLevel(U8 logLevel) { logLevel_ = logLevel; }
    U8 getLogLevel() const { return logLevel_; }

  protected:
    U8 moduleId_;
    U8 logLevel_;  // the lowest level written
    PellandroLog* pellandroLog_;
};
