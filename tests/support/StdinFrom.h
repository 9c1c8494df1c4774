// Feeds standard input from a text. Header-only on the standard library and
// POSIX, so that test programs which link little of the tool can use it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testsupport {

// Standard input reads the given text and then end of input (or is closed,
// when closed is set) while the object lives.
class StdinFrom {
  public:
    explicit StdinFrom(const std::string& content, bool closed = false) {
        const int fd = closed ? -1 : textFile(content);
        // Drop what the stream buffered from the input before.
        std::fflush(stdin);
        saved_ = ::dup(0);
        if (closed) {
            ::close(0);
        } else {
            ::dup2(fd, 0);
            ::close(fd);
        }
        std::clearerr(stdin);
    }
    ~StdinFrom() {
        std::fflush(stdin);
        ::dup2(saved_, 0);
        ::close(saved_);
        std::clearerr(stdin);
    }
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

  private:
    // A file rather than a pipe: a text of any length fits without a reader.
    static int textFile(const std::string& content) {
        char name[] = "/tmp/tovrane-stdin-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("cannot make a file for standard input");
        ::unlink(name);
        if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            ::close(fd);
            throw std::runtime_error("cannot prepare standard input");
        }
        ::lseek(fd, 0, SEEK_SET);
        return fd;
    }

    int saved_ = -1;
};

}  // namespace testsupport
