// FIFOs for the runs that write to one: a reader that takes everything the
// run writes, and a reader that goes away as soon as the run has opened the
// FIFO. Both are ready before the run starts, so the run never waits on its
// open; each stops and joins its thread when it goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace e2e {

// The read end of a new FIFO at `path`, open before any writer (so that it
// does not wait) and waiting on its reads from then on; -1 on failure.
inline int openFifoReader(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0)
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// What a reader of the FIFO at `path` takes, as cat does: everything from
// the first writer on until no writer has it open any more (the first end
// of file).
class FifoReader {
  public:
    explicit FifoReader(const std::string& path) : fd_(openFifoReader(path)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::pipe2(stop_, O_CLOEXEC), 0);
        thread_ = std::thread([this] {
            // Before any writer came there is nothing to read, not even the
            // end: the reads start once a writer has been there.
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
                return;
            char chunk[65536];
            for (ssize_t got; (got = ::read(fd_, chunk, sizeof chunk)) > 0;)
                text_.append(chunk, static_cast<size_t>(got));
            // Gone at the end of file, as cat goes: a later writer finds no reader.
            ::close(fd_);
            fd_ = -1;
        });
    }
    ~FifoReader() { finish(); }

    // Called once the run has ended: the text it wrote.
    const std::string& finish() {
        if (thread_.joinable()) {
            const ssize_t sent = ::write(stop_[1], "x", 1);
            (void)sent;
            thread_.join();
        }
        for (int* fd : {&fd_, &stop_[0], &stop_[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        return text_;
    }

  private:
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::string text_;
    std::thread thread_;
};

// A FIFO at `path` whose reader goes away as soon as a run has opened it.
// The pipe is full beforehand, so nothing the run writes can get in before
// the reader is gone: every write of the run meets a FIFO that nobody reads.
class ReaderThatLeaves {
  public:
    explicit ReaderThatLeaves(const std::string& path) : reader_(openFifoReader(path)) {
        EXPECT_GE(reader_, 0) << path;
        const int filler = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(filler, 0) << path;
        const std::string bytes(4096, 'f');
        while (filler >= 0 && ::write(filler, bytes.data(), bytes.size()) > 0) {
        }
        if (filler >= 0)
            ::close(filler);
        watch_ = ::inotify_init1(IN_CLOEXEC);
        EXPECT_GE(watch_, 0);
        EXPECT_GE(::inotify_add_watch(watch_, path.c_str(), IN_OPEN), 0) << path;
        EXPECT_EQ(::pipe2(stop_, O_CLOEXEC), 0);
        thread_ = std::thread([this] {
            pollfd fds[2] = {{watch_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            while (::poll(fds, 2, -1) >= 0 && !(fds[1].revents & POLLIN)) {
                if (fds[0].revents & POLLIN) {
                    ::close(reader_);
                    reader_ = -1;
                    left_ = true;
                    return;
                }
            }
        });
    }
    ~ReaderThatLeaves() {
        const ssize_t sent = ::write(stop_[1], "x", 1);
        (void)sent;
        thread_.join();
        if (reader_ >= 0)
            ::close(reader_);
        for (int fd : {watch_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    // The run opened the FIFO and the reader went away.
    bool left() const { return left_; }

  private:
    int reader_ = -1;
    int watch_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<bool> left_{false};
    std::thread thread_;
};

}  // namespace e2e
