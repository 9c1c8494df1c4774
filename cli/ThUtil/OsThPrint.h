// The print service on the C library's streams and the file service.
#pragma once

#include <cstddef>
#include <string>

#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/FileIO/FileIO.h"

class OsThPrint : public ThPrint {
  public:
    // File text is gathered up to this many bytes (the last one was the
    // terminator of the original buffer) before it is written as one block.
    static constexpr std::size_t kBufferSize = 2048;

    OsThPrint();
    // Writes what is still pending, so nothing is lost at exit.
    ~OsThPrint() override;

    void print(const std::string& printString, bool complete) override;

  private:
    void printScreen(const std::string& text);
    void printFile(const std::string& text, bool complete);
    // Writes first then second and flushes the file; false when any of it
    // failed.
    bool writeBlock(const std::string& first, const std::string& second);
    FileHandle* openOutputFile();

    std::string msgBuffer;
    FileHandle* filePtr = nullptr;
    FileIO* FileObj;
};
