// Serves the device caches of both access libraries: the reader gate that a
// rebuild holds alone while it puts a new cache in place, the one-rebuild-
// per-controller claim, and the removed-record rule (the records of devices
// seen at an earlier rebuild and gone now). Each library keeps its own gate
// object; the messages stay each library's own through the hooks.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "hbalib/src/core/QjMutex.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// Lines the gate reports; any of them may be null.
struct QJ_CACHE_GATE_HOOKS {
    void (*readerWaits)();                  // a reader waits for a rebuild
    void (*writerWaits)(U32 readers);       // a rebuild waits for readers
    void (*readerEntered)(U32 readers);     // readers inside after entering
    void (*readerLeft)(U32 readers);        // readers inside after leaving
};

// A counting gate without polling: readers wait on a condition variable
// while a writer holds it, the writer waits until every reader has left;
// the thread that holds it alone passes its own reads straight through.
// stop() ends every wait at once (a reader turned away gets false).
class QJCacheGate {
  public:
    explicit QJCacheGate(const QJ_CACHE_GATE_HOOKS& hooks) : hooks_(hooks) {}
    QJCacheGate(const QJCacheGate&) = delete;
    QJCacheGate& operator=(const QJCacheGate&) = delete;

    bool enterRead();
    void leaveRead();
    // Readers inside, or 0xFFFF while a writer holds the gate.
    U32 access();
    // Holds the gate alone once every reader has left; false when stopped.
    bool holdAlone();
    void releaseAlone();
    void stop();
    void restart();
    bool stopped();
    // One rebuild of a controller at a time. A second one waits with the
    // cache-update mutex given up, since the first needs it back to put its
    // cache in place; false when the gate stops.
    bool claimRebuild(U32 ctrlId, QJ_MUTEX* cacheUpdateMutex);
    void endRebuild(U32 ctrlId);

  private:
    QJ_CACHE_GATE_HOOKS hooks_;
    std::mutex m_;
    std::condition_variable cv_;
    U32 readers_ = 0;
    bool exclusive_ = false;
    std::thread::id writer_;
    bool stopped_ = false;
    std::set<U32> rebuilding_;
};

// A reader's stay inside a gate.
class QJReadGate {
  public:
    explicit QJReadGate(QJCacheGate& g) : g_(g), in_(g.enterRead()) {}
    ~QJReadGate() {
        if (in_)
            g_.leaveRead();
    }
    bool entered() const { return in_; }
    QJReadGate(const QJReadGate&) = delete;
    QJReadGate& operator=(const QJReadGate&) = delete;

  private:
    QJCacheGate& g_;
    bool in_;
};

// A writer's hold of a gate; held() false when the gate stopped.
class QJExclusiveGate {
  public:
    explicit QJExclusiveGate(QJCacheGate& g) : g_(g), held_(g.holdAlone()) {}
    ~QJExclusiveGate() {
        if (held_)
            g_.releaseAlone();
    }
    bool held() const { return held_; }
    QJExclusiveGate(const QJExclusiveGate&) = delete;
    QJExclusiveGate& operator=(const QJExclusiveGate&) = delete;

  private:
    QJCacheGate& g_;
    bool held_;
};

// The removed-record rule over a library's entry type (fields deviceId,
// enclDeviceId and sasAddr[2]). Results of the match: not found, found at
// a position, or a path of a record kept as a multipath device.
enum class QJRemovedMatch { NotFound, Found, Multipath };

// Which test of the rule decided a multipath result (1: an enclosure's
// second SEP, 2: a single-path device whose record has two paths).
template <typename Entry>
QJRemovedMatch QJMatchRemoved(const Entry* removed, U32 removedCount, const Entry& e,
                              U32* position, int* multipathTest = nullptr) {
    const bool enclosure = e.enclDeviceId == e.deviceId;
    for (U64 addr : e.sasAddr) {
        if (addr == 0)
            continue;
        for (U32 p = 0; p < removedCount; ++p) {
            const Entry& r = removed[p];
            if (enclosure && r.sasAddr[1] == e.sasAddr[0]) {
                if (multipathTest)
                    *multipathTest = 1;
                return QJRemovedMatch::Multipath;
            }
            if (r.sasAddr[0] == addr || r.sasAddr[1] == addr) {
                if (e.sasAddr[1] == 0 && r.sasAddr[1] != 0) {
                    if (multipathTest)
                        *multipathTest = 2;
                    return QJRemovedMatch::Multipath;
                }
                *position = p;
                return QJRemovedMatch::Found;
            }
        }
    }
    return QJRemovedMatch::NotFound;
}

// Drops record `p` by moving the later ones down; `clear` empties the last.
template <typename Entry, typename Clear>
void QJDropRemoved(Entry* removed, U32* removedCount, U32 p, Clear clear) {
    for (U32 i = p; i + 1 < *removedCount; ++i)
        removed[i] = removed[i + 1];
    clear(&removed[*removedCount - 1]);
    --*removedCount;
}

}  // namespace qjcore
