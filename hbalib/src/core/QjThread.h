// Serves the threads and process services of both access libraries: threads
// that stop on a token and are joined by their owner, sleeps on the
// platform's clock, and the kernel and system version readers.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "hbalib/src/core/QjMutex.h"
#include "hbalib/src/core/QjReadCache.h"
#include "libmods/PelUtil/TvTypes.h"
#include "platform/hvk/HvkPlatform.h"

namespace qjcore {

// A stop request that a thread waits on with a deadline: set once, never
// lost, seen by every wait that follows. Waiting takes no library mutex.
class QJStopToken {
public:
    QJStopToken();
    ~QJStopToken();
    QJStopToken(const QJStopToken&) = delete;
    QJStopToken& operator=(const QJStopToken&) = delete;

    void requestStop();
    bool stopRequested() const;
    // Waits until the stop is requested or the platform's monotonic clock
    // reaches deadlineMs (UINT64_MAX: no deadline); true when stopped.
    bool waitUntil(uint64_t deadlineMs);
    // Waits at most ms milliseconds; true when stopped.
    bool waitFor(uint32_t ms);
    // waitFor as a flow's pause (a settle, a retry, a test's wait) rather
    // than a thread's idle wait: what was read before it is asked again, as
    // after Sleep.
    bool pauseFor(uint32_t ms);

private:
    hvk::HvkWake* wake_;
    std::atomic<bool> stop_{false};
};

// A thread's body that runs as part of the library whose command or thread
// starts it: its pauses then concern that library's answers only.
template <class Body>
auto QJInCurrentChannel(Body body) {
    return [channel = QJCurrentChannel(), body = std::move(body)](auto&&... args) mutable {
        QJChannelScope scope(channel);
        return body(std::forward<decltype(args)>(args)...);
    };
}

// One library thread: started with a body that receives its stop token,
// stopped by a request on that token and joined by whoever owns it. Never
// detached, never cancelled; a thread object that still runs when it is
// destroyed is stopped and joined then.
class QJThread {
public:
    QJThread() = default;
    ~QJThread();
    QJThread(const QJThread&) = delete;
    QJThread& operator=(const QJThread&) = delete;

    // 0, or 0x801D when the thread could not be created (or one already runs).
    U32 start(std::function<void(QJStopToken&)> body);
    void requestStop();
    // Requests the stop and joins; nothing when no thread was started.
    // Never called from the thread itself.
    void stopAndJoin();
    // Joins a thread that has ended its work by itself, without asking it
    // to stop: the join waits only for its return.
    void joinEnded();
    bool started() const { return thread_.joinable(); }
    // The thread's token, for threads that wait on more than their token.
    QJStopToken* token() const { return token_.get(); }

private:
    std::thread thread_;
    std::unique_ptr<QJStopToken> token_;
};

// Threads that outlive the call that started them (event delivery) are kept
// here by their owner's library until they are joined, so that the library's
// exit, and the process's exit hook after it, can stop and join whatever is
// left. Each is joined exactly once.
class QJThreadSet {
public:
    // Starts a thread in the set; 0 or 0x801D.
    U32 start(std::function<void(QJStopToken&)> body);
    // Joins the threads that have ended.
    void reapFinished();
    // Stops and joins every thread of the set.
    void stopAndJoinAll();
    size_t liveCount();

private:
    struct Entry {
        QJThread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex mutex_;  // guards entries_ only; never held over a join
    std::vector<std::unique_ptr<Entry>> entries_;
};

// Suspends the calling thread on the platform's clock. A sleep while holding
// a mutex that must not be held over a sleep is reported (QjMutex.h).
void Sleep(U32 milliseconds);

// The running kernel's major and minor version from the release text:
// 0, or -1 when the release cannot be read or has no dot. logLine receives
// the warning of a release without a dot (may be null).
int qj_get_kernel_version(int* major, int* minor, void (*warn)(const char* release) = nullptr);

// A read of a descriptor of the seam: 0, or 0x8017 when it fails.
U32 QJOsRead(int fd, void* buffer, size_t size, size_t* got = nullptr);

// Does nothing: channel handles are closed by the transport.
inline void QJCloseHandle(U32) {}
inline int IsOsWindowsW2k() { return 0; }

}  // namespace qjcore
