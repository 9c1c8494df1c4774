// The run's read cache in front of the RAID access library: a read that was
// answered whole since its controller last saw anything but reads, since the
// run last paused and since the controller's event log last moved is answered
// again from what the library wrote then, byte for byte, instead of crossing
// to the firmware a second time.
//
// A request is the same only when every byte the library is handed matches:
// the library record (controller, command, references, parameters, sizes),
// the pass-through head and the bytes of its data area as the caller filled
// it. Whatever the library is not known to only read from drops the
// controller's answers before and after it is sent.
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/KeptAnswers.h"
#include "libmods/PelUtil/TvTypes.h"

class LibReadCache {
  public:
    // What the cache does with one request.
    enum class Rule : U8 {
        Cache,           // a read of settled state: answered once per change
        Send,            // a read of moving state: sent every time, drops nothing
        Event,           // sent every time; an answer that shows a new event drops the controller
        DropController,  // may change the controller (or nobody knows): drops it
        DropAll,         // starts or ends the session, or reaches past one controller
    };

    using Entry = std::function<U32(QJ_LIB_CMD_PARAM_T*)>;

    static Rule ruleFor(const QJ_LIB_CMD_PARAM_T& param);

    // Sends `param` through `entry`, or answers it from an earlier answer of
    // the same request; returns the status the library answered.
    U32 send(QJ_LIB_CMD_PARAM_T& param, const Entry& entry);

    // How many requests that may change a controller the run has sent so
    // far: a caller tells by it whether a step of its own wrote anything.
    static U64 changesSent();

    // While one lives on a thread, a request of that thread that may change
    // a controller is not sent: it is answered success with its records as
    // the caller filled them, and nothing is dropped. A command that judges
    // all its items before it lets any change out runs its judging under it.
    class HoldChanges {
      public:
        HoldChanges();
        ~HoldChanges();
        HoldChanges(const HoldChanges&) = delete;
        HoldChanges& operator=(const HoldChanges&) = delete;
    };

    // Drops the controller's answers: its caller found one inconsistent
    // (status 0 but cut short), and a retry must reach the firmware.
    void dropController(U32 ctrlId);

  private:
    // What the library left in the caller's records, as an answer's bytes:
    // the library record's and the DCMD input record's bytes before their
    // data pointers when the library changed them (it seldom does, and the
    // answer's mark says which), then the data area with its runs of zeros
    // counted (the area's size is in the key).
    enum Changed : U32 { kLibChanged = 1, kHeadChanged = 2 };
    struct Controller {
        U64 generation = 0;  // moves whenever its answers are dropped
        bool sawEvents = false;
        U32 newestEvent = 0;
    };

    // Answers are kept oldest first within a budget: a run works through
    // its controllers one after the other, and what it reads again it reads
    // while it is still on that controller.
    static constexpr size_t kBudget = 2u << 20;
    static constexpr size_t kEntryOverhead = 128;

    void dropAll();

    // The caller holds mutex_ for these.
    void checkPauses();
    void forget(U32 ctrlId);
    void forgetAll();

    void noteEvents(U32 ctrlId, U32 opcode, const U8* data, size_t size);
    U32 sendCached(QJ_LIB_CMD_PARAM_T& param, const Entry& entry);

    std::mutex mutex_;
    std::map<U32, Controller> controllers_;
    KeptAnswers answers_{kBudget, kEntryOverhead};
    U64 pausesSeen_ = 0;
};
