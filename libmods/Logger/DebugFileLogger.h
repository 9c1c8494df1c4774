// The debug log: one line per DEBUG_LOG call, configured by an ini file in
// the working directory and rotated at start-up when it has grown too large.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/TvTypes.h"

enum debug_log_level_t {
    NOLOG = 0,
    CRITICAL = 1,
    WARNING = 2,
    INFO = 3,
    EVERYTHING = 4,
};

// Settings, with their defaults until the ini file says otherwise.
extern int _logLevel;           // DEBUGLEVEL; 0 turns the log off
extern char _logFileName[50];   // LOGFILENAME, at most 49 characters
extern int _logRotateSize;      // ROTATELOGSIZE, given in KiB, kept in bytes
extern int _logRotateCnt;       // ROTATELOGCOUNT
extern char _confFileName[50];  // the ini file

class DebugFileLogger {
  public:
    static constexpr std::size_t kBufferSize = 32768;

    // Created by the first call (the program entry makes it, before any
    // logging); nolog: the ini file is not read and nothing is logged.
    static DebugFileLogger* getInstance(bool nolog = false);
    // Writes what is buffered, closes the log and forgets the instance.
    static void destroyInstance();

    void insert(const char* line);
    // Where a line of at most `room` - 1 characters can be composed in the
    // buffer itself, or null when it must go through insert (the buffer is
    // near full, lines are echoed or written one by one); commitLine then
    // ends the line composed there, of `length` characters.
    char* roomForLine(std::size_t room);
    void commitLine(std::size_t length);
    void writeToFile(const char* text);
    void reset();
    void readValues(bool nolog);
    void rotateLogFiles();
    bool FileExists(const char* name);
    static void stripComment(char* text);
    static void ltrim(char* text);
    static void rtrim(char* text);
    static void trim(char* text);
    void allocateStorage();

  private:
    explicit DebugFileLogger(bool nolog);
    ~DebugFileLogger();
    void readSettings(const std::string& text);
    void applySetting(const char* key, const char* value);

    U32 headPos = 0;
    bool iniFilePresent = false;
    bool onScreen = false;
    bool logNameGiven = false;  // LOGFILENAME was read from the ini file
    FileHandle* openLogFileHandle = nullptr;

    // Lines gathered while there is no ini file.
    static std::unique_ptr<char[]> ptrBuffer;
    static DebugFileLogger* instance;
};

// Writes the header of a line logged at `now`, "Tue Dec 15 09:26:37.123
// 2026 : " (the ctime text with the milliseconds after the seconds, then the
// separator of the message), to out, which holds at least kLogHeaderRoom
// bytes; returns its length.
constexpr std::size_t kLogHeaderRoom = 96;
std::size_t logLineHeader(char* out, const timespec& now);

// Logs one formatted line when level is within the configured level; always
// 0.
int DEBUG_LOG(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
