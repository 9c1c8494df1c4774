// Serves the event registrations (ItAenRegistration.cpp) and their delivery
// (ItAenDelivery.cpp): one processor per registration with its delivery
// thread, the registration table and the notification path's pause.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hbalib/src/common/source/ItEvents.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/core/QjThread.h"

namespace qjit {

// The delivery thread of one registration. It ends by itself once a pass
// finds nothing more (the processor's m_callbackActive cleared under its
// mutex as the thread's last locked act), so joining a thread whose flag
// is clear waits only for its return. Exit asks it to stop between two
// callbacks and joins it.
class CAenDeliveryThread {
public:
    CAenDeliveryThread() = default;
    ~CAenDeliveryThread() { stopAndJoin(); }
    CAenDeliveryThread(const CAenDeliveryThread&) = delete;
    CAenDeliveryThread& operator=(const CAenDeliveryThread&) = delete;

    // 0, or 0x801D when the thread cannot be created. A thread that has
    // ended is joined first.
    U32 start(std::function<void(qjcore::QJStopToken&)> body);
    void requestStop() {
        if (token_)
            token_->requestStop();
    }
    void stopAndJoin();
    bool stopRequested() const { return token_ && token_->stopRequested(); }

private:
    std::thread thread_;
    std::unique_ptr<qjcore::QJStopToken> token_;
};

struct CAenProcessor {
    // Guards m_newEventFound and m_callbackActive (rank: event processor).
    QJ_MUTEX m_mutex;
    U32 m_newEventFound = 0;
    U32 m_callbackActive = 0;
    U32 regId = 0;
    // Accepted controllers with their filters; pFunc null for the internal
    // registration. Written before the processor is visible, then read only.
    QJ_REG_AEN_INPUT_T m_regAenInput{};
    // The three "next" numbers per accepted controller: firmware log
    // (seqNum), driver log, library store. A leaf lock guards them: nothing
    // is taken under it. fwSeqGeneration counts the resets of command 7.2,
    // so that a pass that read a number before a reset does not overwrite
    // the reset with its own advance.
    std::mutex seqMutex;
    U32 fwSeqNum[QJ_AEN_MAX_CTRLS] = {};
    U32 fwSeqGeneration[QJ_AEN_MAX_CTRLS] = {};
    U32 m_drvEvtSeqNum[QJ_AEN_MAX_CTRLS] = {};
    U32 m_libEvtSeqNum[QJ_AEN_MAX_CTRLS] = {};
    // Last member: joined before the rest of the processor goes.
    CAenDeliveryThread delivery;

    CAenProcessor();
    ~CAenProcessor();
    CAenProcessor(const CAenProcessor&) = delete;
    CAenProcessor& operator=(const CAenProcessor&) = delete;
};

using CAenProcessorPtr = std::shared_ptr<CAenProcessor>;

// The registrations in table order, under the registration mutex.
std::vector<CAenProcessorPtr>& AenTableLocked();
// A copy of the table for paths that must not take the registration mutex
// (command 7.2 under a controller's mutex).
std::vector<CAenProcessorPtr> AenTableSnapshot();

// Starts the delivery thread of a processor whose m_callbackActive the
// caller has just set under its mutex: 0 or 0x801D.
U32 StartDelivery(CAenProcessor* processor);
// The new-event handler's pause before it counts: false when the
// notification path stops meanwhile (or none runs).
bool AenSignalPause();
// The pause's stop, made when the notification path starts and requested
// before it stops, so that a handler in its pause lets the stop go on.
void AenPathTokenStart();
// Firmware log page 0 into a malloc'd *page (the caller frees it), a page
// the firmware does not have read as one without entries.
U32 ReadFirmwareLogForEvents(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page);
void AenPathTokenStop();

}  // namespace qjit
