#include "hbalib/src/core/QjCacheGate.h"

namespace qjcore {

bool QJCacheGate::enterRead() {
    std::unique_lock<std::mutex> lock(m_);
    const bool mine = exclusive_ && writer_ == std::this_thread::get_id();
    if (exclusive_ && !mine) {
        if (hooks_.readerWaits)
            hooks_.readerWaits();
        cv_.wait(lock, [&] { return stopped_ || !exclusive_; });
        if (exclusive_)
            return false;
    }
    ++readers_;
    const U32 now = readers_;
    lock.unlock();
    if (hooks_.readerEntered)
        hooks_.readerEntered(now);
    return true;
}

void QJCacheGate::leaveRead() {
    U32 now;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (readers_ != 0)
            --readers_;
        now = readers_;
    }
    if (now == 0)
        cv_.notify_all();
    if (hooks_.readerLeft)
        hooks_.readerLeft(now);
}

U32 QJCacheGate::access() {
    std::lock_guard<std::mutex> lock(m_);
    return exclusive_ ? 0xFFFF : readers_;
}

bool QJCacheGate::holdAlone() {
    std::unique_lock<std::mutex> lock(m_);
    if (readers_ != 0 && hooks_.writerWaits)
        hooks_.writerWaits(readers_);
    cv_.wait(lock, [&] { return stopped_ || (readers_ == 0 && !exclusive_); });
    if (stopped_)
        return false;
    exclusive_ = true;
    writer_ = std::this_thread::get_id();
    return true;
}

void QJCacheGate::releaseAlone() {
    {
        std::lock_guard<std::mutex> lock(m_);
        exclusive_ = false;
        writer_ = std::thread::id();
    }
    cv_.notify_all();
}

void QJCacheGate::stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stopped_ = true;
    }
    cv_.notify_all();
}

void QJCacheGate::restart() {
    std::lock_guard<std::mutex> lock(m_);
    stopped_ = false;
}

bool QJCacheGate::stopped() {
    std::lock_guard<std::mutex> lock(m_);
    return stopped_;
}

bool QJCacheGate::claimRebuild(U32 ctrlId, QJ_MUTEX* cacheUpdateMutex) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (stopped_)
                return false;
            if (rebuilding_.insert(ctrlId).second)
                return true;
        }
        QJReleaseMutex(cacheUpdateMutex);
        {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [&] { return stopped_ || rebuilding_.count(ctrlId) == 0; });
        }
        QJAcquireMutex(cacheUpdateMutex);
    }
}

void QJCacheGate::endRebuild(U32 ctrlId) {
    {
        std::lock_guard<std::mutex> lock(m_);
        rebuilding_.erase(ctrlId);
    }
    cv_.notify_all();
}

}  // namespace qjcore
