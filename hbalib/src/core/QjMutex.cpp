#include "hbalib/src/core/QjMutex.h"

#include <cstdio>

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

#ifdef NDEBUG
std::atomic<bool> gRankChecking{false};
#else
std::atomic<bool> gRankChecking{true};
#endif
std::atomic<QJRankViolationHandler> gRankHandler{nullptr};
std::atomic<U32> gRankViolations{0};

// The mutexes the calling thread holds, in the order taken (each once,
// however often it was re-entered). Plain storage: it has no destructor, so
// it stays usable in exit handlers that run after thread storage is gone.
constexpr unsigned kMaxHeld = 32;
thread_local const QJ_MUTEX* tHeld[kMaxHeld];
thread_local unsigned tHeldCount = 0;

void noteHeld(const QJ_MUTEX* mutex) {
    if (tHeldCount < kMaxHeld)
        tHeld[tHeldCount] = mutex;
    ++tHeldCount;  // counted beyond the table, so that releases stay paired
}

void noteReleased(const QJ_MUTEX* mutex) {
    const unsigned tracked = tHeldCount < kMaxHeld ? tHeldCount : kMaxHeld;
    for (unsigned i = tracked; i-- > 0;) {
        if (tHeld[i] == mutex) {
            for (unsigned j = i; j + 1 < tracked; ++j)
                tHeld[j] = tHeld[j + 1];
            break;
        }
    }
    if (tHeldCount > 0)
        --tHeldCount;
}

unsigned trackedCount() { return tHeldCount < kMaxHeld ? tHeldCount : kMaxHeld; }

void report(const char* taking, U8 takingRank, const char* held, U8 heldRank) {
    gRankViolations.fetch_add(1);
    QJRankViolationHandler handler = gRankHandler.load();
    if (handler) {
        handler(taking, takingRank, held, heldRank);
    } else if (takingRank == 0) {
        std::fprintf(stderr, "qjcore: %s while holding %s (rank %u)\n", taking, held, heldRank);
    } else {
        std::fprintf(stderr, "qjcore: lock order broken: %s (rank %u) taken while holding %s (rank %u)\n",
                     taking, takingRank, held, heldRank);
    }
}

void checkRank(const QJ_MUTEX* mutex) {
    if (!gRankChecking.load(std::memory_order_relaxed))
        return;
    for (unsigned i = 0; i < trackedCount(); ++i) {
        const QJ_MUTEX* held = tHeld[i];
        if (held != mutex && held->rank >= mutex->rank) {
            report(mutex->name, mutex->rank, held->name, held->rank);
            return;
        }
    }
}

}  // namespace

U32 QJInitMutex(QJ_MUTEX* mutex, QJ_MUTEX_RANK rank, const char* name) {
    if (!mutex || mutex->created.load())
        return QJ_STATUS_MUTEX_INIT_FAILED;
    mutex->rank = rank;
    mutex->name = name ? name : "";
    mutex->depth = 0;
    mutex->owner.store(std::thread::id());
    mutex->created.store(true);
    return 0;
}

U32 QJAcquireMutex(QJ_MUTEX* mutex) {
    if (!mutex || !mutex->created.load())
        return QJ_STATUS_MUTEX_ACQUIRE_FAILED;
    const std::thread::id self = std::this_thread::get_id();
    if (mutex->owner.load() != self)
        checkRank(mutex);
    mutex->m.lock();
    if (mutex->depth++ == 0) {
        mutex->owner.store(self);
        noteHeld(mutex);
    }
    return 0;
}

U32 QJReleaseMutex(QJ_MUTEX* mutex) {
    if (!mutex || !mutex->created.load() || mutex->owner.load() != std::this_thread::get_id())
        return QJ_STATUS_MUTEX_RELEASE_FAILED;
    if (--mutex->depth == 0) {
        mutex->owner.store(std::thread::id());
        noteReleased(mutex);
    }
    mutex->m.unlock();
    return 0;
}

U32 QJDestroyMutex(QJ_MUTEX* mutex) {
    if (!mutex || !mutex->created.load())
        return QJ_STATUS_MUTEX_DESTROY_FAILED;
    // A mutex held by any thread cannot be destroyed; try_lock tells.
    if (mutex->owner.load() != std::thread::id() || !mutex->m.try_lock())
        return QJ_STATUS_MUTEX_DESTROY_FAILED;
    mutex->created.store(false);
    mutex->m.unlock();
    return 0;
}

QJMutexSetAside::QJMutexSetAside(QJ_MUTEX* mutex) : mutex_(mutex) {
    if (!QJHoldsMutex(mutex))
        return;
    depth_ = mutex->depth;
    for (U32 i = 0; i < depth_; ++i)
        QJReleaseMutex(mutex);
}

QJMutexSetAside::~QJMutexSetAside() {
    for (U32 i = 0; i < depth_; ++i)
        QJAcquireMutex(mutex_);
}

bool QJHoldsMutex(const QJ_MUTEX* mutex) {
    return mutex && mutex->owner.load() == std::this_thread::get_id();
}

void QJSetRankChecking(bool on) { gRankChecking.store(on); }
void QJSetRankViolationHandler(QJRankViolationHandler handler) { gRankHandler.store(handler); }
U32 QJRankViolationCount() { return gRankViolations.load(); }

void QJCheckNoSleepHeld(const char* what) {
    if (!gRankChecking.load(std::memory_order_relaxed))
        return;
    for (unsigned i = 0; i < trackedCount(); ++i) {
        const QJ_MUTEX* held = tHeld[i];
        // Commands sleep under their controller's mutex (busy retries); the
        // outer locks and the short table, cache and log locks never.
        if (held->rank != QJ_RANK_CONTROLLER && held->rank != QJ_RANK_EVENT_PROCESSOR) {
            report(what, 0, held->name, held->rank);
            return;
        }
    }
}

}  // namespace qjcore
