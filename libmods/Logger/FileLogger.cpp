#include "libmods/Logger/FileLogger.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/NamedFile.h"
#include "libmods/PelUtil/FileIO/SettingsFile.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

FileLogger::FileLogger(const std::string& fileName, U8 moduleId, U8 logLevel)
    : Logger(moduleId, logLevel), logFileName_(fileName) {}

// Only a regular file at the name is a log: a link is never followed and a
// FIFO planted there is never opened, so it cannot hold the run up.
long FileLogger::getFileSize() {
    return regularFileSize(logFileName_);
}

void FileLogger::rotate() {
    FileIO* io = FileIO::getInstance();
    const std::string backup = logFileName_ + ".1";
    // Neither may be another user's file or a name of a file elsewhere.
    if (!namedfile::logNameProblem(logFileName_).empty() ||
        !namedfile::logNameProblem(backup).empty())
        return;
    errno = 0;
    if (io->remove(backup.c_str()) != 0 && errno != ENOENT)
        return;  // the old copy stays; keep appending to the live log
    // When the rename fails the live log simply grows on.
    io->rename(logFileName_.c_str(), backup.c_str());
}

void FileLogger::writeLog(const char* fileName, int lineNumber, U8 moduleId, U8 logLevel,
                          const std::string& message) {
    if (logLevel < logLevel_ || message.empty())
        return;

    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %2.2d:%2.2d:%2.2d ", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);

    long size = getFileSize();
    if (size != -1 && size >= MAX_LOG_FILE_SIZE)
        rotate();

    FileIO* io = FileIO::getInstance();
    if (refused_)
        return;
    std::string refusal;
    FileHandle* file = openLogFile(logFileName_, mode_ == FILE_OVERWRITE, false, nullptr, &refusal);
    if (!file) {
        // A name the log may not be written at starts no log this run; told once.
        if (!refusal.empty()) {
            refused_ = true;
            reportIgnoredSetting("the log " + logFileName_, refusal);
        }
        return;
    }
    io->fprintf(file, "%s (%s)(%s) %s %d : %s\n", stamp,
                pellandroLog_->getModuleName(moduleId).c_str(),
                pellandroLog_->getLevelName(logLevel).c_str(), fileName ? fileName : "", lineNumber,
                message.c_str());
    io->fclose(file);
}
