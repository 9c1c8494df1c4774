// Catches what is written to standard output or standard error. Header-only
// on the standard library and POSIX, so that test programs which link little
// of the tool can use it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

// Everything written to `fd` (1 or 2) goes into a temporary file until
// finish(), which returns it.
class FdCapture {
  public:
    explicit FdCapture(int fd) : fd_(fd) {
        // What the streams hold from before belongs to the real output.
        std::fflush(stdout);
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(fd_);
        ::dup2(::fileno(file_), fd_);
    }
    ~FdCapture() { finish(); }
    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;

    std::string finish() {
        if (file_ == nullptr)
            return text_;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(saved_, fd_);
        ::close(saved_);
        std::rewind(file_);
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text_.append(chunk, n);
        std::fclose(file_);
        file_ = nullptr;
        return text_;
    }

  private:
    int fd_;
    int saved_ = -1;
    FILE* file_ = nullptr;
    std::string text_;
};

}  // namespace testsupport
