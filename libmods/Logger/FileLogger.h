// A logger that appends one stamped line per call to a file, keeping one
// older copy when the file has grown too large.
#pragma once

#include <string>

#include "libmods/Logger/Logger.h"

enum FileLoggerMode {
    FILE_APPEND = 0,
    FILE_OVERWRITE = 1,
};

#define MAX_LOG_FILE_SIZE 524288

class FileLogger : public Logger {
  public:
    FileLogger(const std::string& fileName, U8 moduleId, U8 logLevel);

    void writeLog(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel,
                  const std::string& message) override;

    void setLogFileMode(int mode) { mode_ = mode; }
    void setLogFileName(const std::string& fileName) {
        logFileName_ = fileName;
        refused_ = false;
    }
    // Size in bytes, or -1 when the file cannot be opened or examined.
    long getFileSize();

  private:
    // Moves a full log aside as name.1; the live log is never removed.
    void rotate();

    std::string logFileName_;
    int mode_ = FILE_APPEND;
    bool refused_ = false;  // the name was refused this run: no log, told once
};
