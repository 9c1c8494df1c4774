/*
 * Runs library threads that are asked to end through a stop token and are then joined, never
 * killed. QJThread owns one thread with its token, and QJThreadSet keeps many of them, each with a
 * flag that its body has returned. The token must outlive the thread, so it is freed only after
 * the join. Sleeps and pauses also tell the read cache that time has passed.
 */
#include "hbalib/src/core/QjThread.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "hbalib/src/core/QjReadCache.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

QJStopToken::QJStopToken() : wake_(hvk::hvkWakeCreate()) {}

QJStopToken::~QJStopToken() {
    if (wake_)
        hvk::hvkWakeDestroy(wake_);
}

void QJStopToken::requestStop() {
    // The flag is set before the signal, so a woken waiter already finds it true.
    stop_.store(true);
    if (wake_)
        hvk::hvkWakeSignal(wake_);
}

bool QJStopToken::stopRequested() const { return stop_.load(); }

bool QJStopToken::waitUntil(uint64_t deadlineMs) {
    if (stop_.load())
        return true;
    if (!wake_) {
        // Without a wake-up the wait degrades to short sleeps on the clock.
        while (!stop_.load() && hvk::hvkMonotonicMs() < deadlineMs)
            hvk::hvkSleepMs(10);
        return stop_.load();
    }
    hvk::hvkWakeWait(wake_, deadlineMs);
    // The answer comes from the flag, not from the way the wait ended, so a stop that arrives
    // right at the deadline still counts.
    return stop_.load();
}

bool QJStopToken::waitFor(uint32_t ms) { return waitUntil(hvk::hvkMonotonicMs() + ms); }

bool QJStopToken::pauseFor(uint32_t ms) {
    const bool stopped = waitFor(ms);
    // Whoever paused waits for a change: it must see it.
    QJNoteRunPaused();
    return stopped;
}

QJThread::~QJThread() { stopAndJoin(); }

U32 QJThread::start(std::function<void(QJStopToken&)> body) {
    // A thread whose body has returned stays joinable until it is joined, so a restart needs
    // stopAndJoin or joinEnded first.
    if (thread_.joinable() || !body)
        return QJ_STATUS_THREAD_SETUP_FAILED;
    token_ = std::make_unique<QJStopToken>();
    QJStopToken* token = token_.get();
    try {
        // QJInCurrentChannel runs here, on the starting thread, and so captures the starter's
        // channel rather than the new thread's.
        thread_ = std::thread([body = QJInCurrentChannel(std::move(body)), token]() mutable { body(*token); });
    } catch (const std::system_error&) {
        token_.reset();
        return QJ_STATUS_THREAD_SETUP_FAILED;
    }
    return 0;
}

void QJThread::requestStop() {
    if (token_)
        token_->requestStop();
}

void QJThread::stopAndJoin() {
    if (!thread_.joinable())
        return;
    requestStop();
    QJCheckNoSleepHeld("join of a library thread");
    thread_.join();
    // The body holds a reference to the token until the join returns.
    token_.reset();
}

void QJThread::joinEnded() {
    if (thread_.joinable())
        thread_.join();
    token_.reset();
}

U32 QJThreadSet::start(std::function<void(QJStopToken&)> body) {
    auto entry = std::make_unique<Entry>();
    // The flag is shared by the entry and the thread's closure, so neither depends on the other's
    // lifetime.
    entry->finished = std::make_shared<std::atomic<bool>>(false);
    auto finished = entry->finished;
    U32 rc = entry->thread.start([body = std::move(body), finished](QJStopToken& token) {
        body(token);
        finished->store(true);
    });
    if (rc != 0)
        return rc;
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    return 0;
}

void QJThreadSet::reapFinished() {
    std::vector<std::unique_ptr<Entry>> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if ((*it)->finished->load()) {
                done.push_back(std::move(*it));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined outside the lock; the bodies have returned, so each join is short.
    for (auto& e : done)
        e->thread.stopAndJoin();
}

void QJThreadSet::stopAndJoinAll() {
    std::vector<std::unique_ptr<Entry>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.swap(entries_);
    }
    // All are asked before any is joined, so they wind down together: three threads needing a
    // second each take about one second, not three.
    for (auto& e : all)
        e->thread.requestStop();
    for (auto& e : all)
        e->thread.stopAndJoin();
}

size_t QJThreadSet::liveCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts threads that have ended but are not yet reaped.
    return entries_.size();
}

void Sleep(U32 milliseconds) {
    QJCheckNoSleepHeld("Sleep");
    hvk::hvkSleepMs(milliseconds);
    // Whoever slept waits for a change: it must see it.
    QJNoteRunPaused();
}

int qj_get_kernel_version(int* major, int* minor, void (*warn)(const char* release)) {
    hvk::HvkUname name{};
    if (hvk::hvkUname(&name) != 0) {
        std::fprintf(stderr, "qj_get_kernel_version: uname failed\n: %s\n", std::strerror(errno));
        return -1;
    }
    name.release[sizeof name.release - 1] = '\0';
    *major = std::atoi(name.release);
    // For "5.15.0" atoi stops at the first dot and gives 5, then reads 15 behind it. Without a
    // dot, major is already set although -1 is returned.
    const char* dot = std::strchr(name.release, '.');
    if (!dot) {
        if (warn)
            warn(name.release);
        return -1;
    }
    *minor = std::atoi(dot + 1);
    return 0;
}

U32 QJOsRead(int fd, void* buffer, size_t size, size_t* got) {
    ssize_t n = hvk::hvkRead(fd, buffer, size);
    if (n < 0)
        return QJ_STATUS_OS_CMD_FAILED;
    // A short read or end of file is a success too, so only got tells how many bytes are valid.
    if (got)
        *got = size_t(n);
    return 0;
}

}  // namespace qjcore
