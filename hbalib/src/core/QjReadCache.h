// Serves the MPI transport of both access libraries with the answers of one
// run: a read the adapter already answered is answered again from here,
// until something may have changed what it would answer. A controller's
// answers go when a request that may change the adapter is sent to it
// (anything but a known read), when its driver delivers events, when its
// library rebuilds its device records or a monitor compares; a library's
// go when it pauses (a sleep, a settle wait, a busy retry), since whoever
// waits is looking for a change of its own adapters; and when a volume's
// progress shows an operation begun or ended, which the adapter's own clock
// does and whose event may still be on its way. Only reads that answer the
// same bytes until then are kept, and only whole answers that succeeded
// (or that say no page is where one was asked for); past a budget the
// oldest go.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "hbalib/src/core/QjSystem.h"
#include "libmods/PelUtil/KeptAnswers.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

struct QJ_MPI_IOCTL_T;

// What a request does to the answers kept for its controller.
enum class QJRequestKind : U8 {
    Kept,     // a read whose whole successful answer may be answered again
    Read,     // a read of moving state or of data: sent every time, keeps the others
    Changes,  // may change the adapter or what it answers: the controller's answers go
};

// Judged from the request itself (message, buffers), never from the
// caller's direction word: a request that cannot be told to be a read
// changes the adapter.
QJRequestKind QJClassifyRequest(const QJ_MPI_IOCTL_T& mpi);

// Whether the answer now in the request's buffers is whole and successful:
// the reply is the adapter's own (not the caller's preset), reports success
// and, where the answer says how much it holds, all of it arrived. A
// configuration page's refusal for want of a page at its address is whole:
// the adapter answers it the same until something changes.
bool QJAnswerIsWhole(const QJ_MPI_IOCTL_T& mpi);

// Whether the answer tells of a change: a device's UNIT ATTENTION.
bool QJAnswerReportsChange(const QJ_MPI_IOCTL_T& mpi);

struct QJDriverChannel;

// The library whose command, or thread, the calling thread runs: set by the
// library's entry and handed to the threads it starts. Null when none is
// known (a test's own thread, a platform thread outside a library callback).
QJDriverChannel* QJCurrentChannel();

// Runs the rest of a scope as part of the library of `channel` (null: of
// none), and puts back what was current before.
class QJChannelScope {
  public:
    explicit QJChannelScope(QJDriverChannel* channel);
    ~QJChannelScope();
    QJChannelScope(const QJChannelScope&) = delete;
    QJChannelScope& operator=(const QJChannelScope&) = delete;

  private:
    QJDriverChannel* previous_;
};

// The calling thread paused: the current library's kept answers are no
// longer answered, since its wait looks at its own adapters only; when no
// library is current, nobody's are.
void QJNoteRunPaused();

class QJReadCache {
  public:
    // What a read saw of its controller's answers when it was looked up; a
    // send that another request overtook keeps nothing.
    struct Ticket {
        U32 slot = QJ_MAX_CTRL;
        U64 generation = 0;
        U64 pauses = 0;
        size_t hash = 0;
        std::string key;
    };

    QJReadCache() = default;
    QJReadCache(const QJReadCache&) = delete;
    QJReadCache& operator=(const QJReadCache&) = delete;

    // Answers a kept read into the request's buffers: true when answered.
    // False otherwise, with the ticket to keep its answer by. `instance`
    // names the driver instance behind the controller's slot, which a later
    // discovery may give to another adapter.
    bool answer(QJ_MPI_IOCTL_T& mpi, U32 instance, Ticket* ticket);
    // Keeps the whole answer now in the request's buffers, unless the
    // controller's answers were dropped or the run paused since the look-up.
    void keep(const QJ_MPI_IOCTL_T& mpi, const Ticket& ticket);
    void drop(U32 ctrlId);
    void dropAll();
    // Notes a volume's progress indicator now in the request's buffers:
    // true when the operation it reports (which one, whether any blocks are
    // left) is not the one the volume's previous indicator reported, as when
    // an operation the adapter ran by itself has just ended.
    bool operationMoved(const QJ_MPI_IOCTL_T& mpi);
    // The library paused: none of its kept answers is answered again.
    void notePaused() { pauses_.fetch_add(1, std::memory_order_acq_rel); }
    // Answers kept for a controller (tests and the debug log).
    size_t kept(U32 ctrlId);

  private:
    struct Slot {
        U64 generation = 0;
        U64 pauses = 0;
    };

    // Answers are kept within one budget for all controllers, the oldest
    // going first: a run works through its adapters one after the other, and
    // what it reads again it reads while it is still on that adapter.
    static constexpr size_t kBudget = 2u << 20;
    static constexpr size_t kEntryOverhead = 128;

    // The caller holds mutex_ for these. forgetIfPaused drops what a pause
    // made stale.
    void forgetIfPaused(U32 slot, U64 pauses);

    // Pauses that concern this library's answers: its own and those of no
    // known library. Both only grow, so their sum moves with either.
    U64 pausesNow() const;
    std::atomic<U64> pauses_{0};
    // One lock for every controller, since the budget is shared; held only to
    // look up, keep or drop, and nothing is called under it.
    std::mutex mutex_;
    // Each answer's bytes are the reply the adapter wrote, then the data.
    KeptAnswers answers_{kBudget, kEntryOverhead};
    Slot slots_[QJ_MAX_CTRL];
    // The operation each volume's last indicator reported, by slot and
    // volume handle; kept across drops, since it is what the next indicator
    // is compared with.
    std::map<U32, U64> operations_;
};

}  // namespace qjcore
