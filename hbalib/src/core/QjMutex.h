// Serves every lock of both access libraries: recursive mutexes that carry a
// rank, so that the libraries' lock order is checked where it is broken.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// The libraries' lock order, outermost first. A thread holding a mutex may
// take only a mutex of a higher rank (or the same mutex again); taking a lower
// or equal rank is a rank violation. The system mutex ranks below the log
// mutex alone: table lookups happen inside every other lock.
enum QJ_MUTEX_RANK : U8 {
    QJ_RANK_AEN_REGISTRATION = 10,
    QJ_RANK_EVENT_PROCESSOR = 20,
    QJ_RANK_CONTROLLER = 30,
    QJ_RANK_CACHE_UPDATE = 40,
    QJ_RANK_SYSTEM = 50,
    QJ_RANK_DEBUG_LOG = 60,
};

// A recursive mutex that knows whether it has been created, who holds it and
// how often, so that a lock after destruction or a release by a thread that
// does not hold it is answered with a status instead of undefined behaviour.
struct QJ_MUTEX {
    std::recursive_mutex m;
    std::atomic<bool> created{false};
    std::atomic<std::thread::id> owner{};
    U32 depth = 0;  // written only by the owner
    U8 rank = 0;
    const char* name = "";
};

// 0, or 0x8018 when the mutex is already created (a second create would lose
// its holders). The name appears in rank reports.
U32 QJInitMutex(QJ_MUTEX* mutex, QJ_MUTEX_RANK rank, const char* name);
// 0, or 0x8027 when the mutex is not created.
U32 QJAcquireMutex(QJ_MUTEX* mutex);
// 0, or 0x8026 when the calling thread does not hold it.
U32 QJReleaseMutex(QJ_MUTEX* mutex);
// 0, or 0x8025 when the mutex is not created or is held.
U32 QJDestroyMutex(QJ_MUTEX* mutex);
// Whether the calling thread holds the mutex.
bool QJHoldsMutex(const QJ_MUTEX* mutex);

// Rank checking. On by default in builds without NDEBUG; tests turn it on.
// A violation is counted and handed to the handler (default: a line on the
// standard error stream); the lock is still taken, so that a report never
// changes what the library does.
using QJRankViolationHandler = void (*)(const char* taking, U8 takingRank, const char* held,
                                        U8 heldRank);
void QJSetRankChecking(bool on);
void QJSetRankViolationHandler(QJRankViolationHandler handler);  // null: the default
U32 QJRankViolationCount();
// A report that a thread sleeps or waits while holding a mutex that must not
// be held over a sleep (registration, cache update, system, log). Counted
// with the rank violations and handed to the same handler with takingRank 0.
void QJCheckNoSleepHeld(const char* what);

// Holds a mutex for a scope; the status of the acquisition is kept.
class QJMutexLock {
public:
    explicit QJMutexLock(QJ_MUTEX* mutex) : mutex_(mutex), status_(QJAcquireMutex(mutex)) {}
    ~QJMutexLock() {
        if (status_ == 0)
            QJReleaseMutex(mutex_);
    }
    QJMutexLock(const QJMutexLock&) = delete;
    QJMutexLock& operator=(const QJMutexLock&) = delete;
    U32 status() const { return status_; }

private:
    QJ_MUTEX* mutex_;
    U32 status_;
};

// Lets go of a mutex the calling thread holds, however often it entered it,
// for the life of the object, and takes it back as often afterwards. A
// command's long pause (a settle wait, a host rescan) is made inside one, so
// that the library's event and monitor threads are not held up behind it. A
// mutex the thread does not hold is left alone.
class QJMutexSetAside {
public:
    explicit QJMutexSetAside(QJ_MUTEX* mutex);
    ~QJMutexSetAside();
    QJMutexSetAside(const QJMutexSetAside&) = delete;
    QJMutexSetAside& operator=(const QJMutexSetAside&) = delete;

private:
    QJ_MUTEX* mutex_;
    U32 depth_ = 0;
};

}  // namespace qjcore
