// Event threads against everything else, with the lock order checked:
// delivery and unregister racing commands on the same controller, a
// callback that sends a command, the library's exit while a callback runs,
// the driver's new-event callback during the channels' destroy, and the
// notification path stopping while a registration arrives.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItLifecycle.h"
#include "sim/hvk/HvkSimTest.h"
#include "tests/support/CallbackRecords.h"
#include "tests/unit/hbalib/aen_fixture.h"

using namespace aen_test;

namespace {

constexpr U64 kStamp = 1767603600000ULL;

std::vector<LogEntry> entries(U16 first, U16 count) {
    std::vector<LogEntry> out;
    for (U16 i = 0; i < count; ++i)
        out.push_back({U16(first + i), kStamp + i, 4});
    return out;
}

Entry everything(U32 seqNum) { return {kCtrl0, -2, 0xFFFF, seqNum}; }

// Moves the virtual clock on until `done` is set, so that every pause of
// the library's threads ends.
class ClockPump {
public:
    ClockPump()
        : thread_([this] {
              while (!done_) {
                  hvksim::advanceClockMs(100);
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    ~ClockPump() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The test's own threads, told to stop and joined on every way out of the
// test, a failed assertion's early return included.
class StoppedAndJoined {
public:
    explicit StoppedAndJoined(std::atomic<bool>& stop) : stop_(stop) {}
    ~StoppedAndJoined() { stopAndJoin(); }
    void add(std::thread t) { threads_.push_back(std::move(t)); }
    void stopAndJoin() {
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
    }

private:
    std::atomic<bool>& stop_;
    std::vector<std::thread> threads_;
};

U32 unregisterRetrying(U32 regId) {
    U32 rc = 0;
    for (int i = 0; i < 20000; ++i) {
        rc = unregisterAen(regId);
        if (rc != QJ_STATUS_AEN_UNKNOWN_ID)
            return rc;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return rc;
}

void deliveryRacesCommands() {
    checkLockOrder();
    startWithEvents(logJson(entries(1, 6)));
    ClockPump pump;
    std::atomic<bool> stop{false};
    std::atomic<int> commandFailures{0};
    StoppedAndJoined threads(stop);
    threads.add(std::thread([&] {
        while (!stop) {
            KX_EVT_LOG_INFO info{};
            if (eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, kCtrl0, &info, sizeof info) != 0)
                ++commandFailures;
            QJ_IT_PD_INFO_T e{};
            qjit::GetFirstPD(kCtrl0, &e);
        }
    }));
    threads.add(std::thread([&] {
        for (int i = 0; i < 10 && !stop; ++i) {
            hvksim::timelineStep(0, R"({"do":"logEntry","code":4})");
            hvksim::raiseNewEvents(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }));
    for (int round = 0; round < 15; ++round) {
        U32 status = 0;
        const U32 id = registerOne(everything(1), &status);
        ASSERT_EQ(0u, status) << round;
        EXPECT_EQ(0u, unregisterRetrying(id)) << round;
    }
    // On a loaded machine the rounds may all end before a delivery landed
    // in one: the last registration stands, the commands still racing, until
    // the new events reach it.
    U32 status = 0;
    const U32 last = registerOne(everything(1), &status);
    ASSERT_EQ(0u, status);
    for (int i = 0; i < 3000 && received().empty(); ++i) {
        hvksim::timelineStep(0, R"({"do":"logEntry","code":4})");
        hvksim::raiseNewEvents(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(received().empty());
    EXPECT_EQ(0u, unregisterRetrying(last));
    threads.stopAndJoin();
    EXPECT_EQ(0, commandFailures.load()) << "a command failed while events were delivered";
    EXPECT_EQ(0u, exitLibrary());
    endIsolatedCase();
}

TEST(AenThreadsTest, DeliveryAndUnregisterRaceCommandsOnTheController) {
    QJ_ISOLATED(deliveryRacesCommands());
}

// The callback runs with no library lock held: a command to the same
// controller, and an unregister of its own registration, come back.
void callbackSendsCommands() {
    checkLockOrder();
    startWithEvents(logJson(entries(1, 3)));
    std::atomic<int> inner{0}, innerFailures{0};
    std::atomic<U32> ownUnregister{0};
    collected().inside = [&](const QJ_AEN_NOTIFY_T& r) {
        KX_EVT_LOG_INFO info{};
        if (eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, r.ctrlId, &info, sizeof info) != 0 || info.newestSeqNum != 3)
            ++innerFailures;
        ownUnregister = unregisterAen(r.regId);
        ++inner;
    };
    ClockPump pump;
    const U32 id = registerOne(everything(1));
    ASSERT_EQ(0u, id);
    ASSERT_TRUE(waitForRecords(3));
    EXPECT_EQ(3, inner.load());
    EXPECT_EQ(0, innerFailures.load());
    EXPECT_EQ(U32(QJ_STATUS_AEN_UNKNOWN_ID), ownUnregister.load()) << "its delivery is in progress";
    collected().inside = nullptr;
    EXPECT_EQ(0u, unregisterRetrying(id));
    endIsolatedCase();
}

TEST(AenThreadsTest, ACallbackSendsACommandToItsController) { QJ_ISOLATED(callbackSendsCommands()); }

// What the stand-in reports of its wake-ups: those made on one thread while
// it records, and every one signalled.
struct WakeLog {
    std::mutex m;
    std::thread::id maker;
    bool recording = false;
    std::vector<const hvk::HvkWake*> made;
    testsupport::CallbackRecords<const hvk::HvkWake*> signalled;
};

WakeLog& wakeLog() {
    static WakeLog w;
    return w;
}

void noteWake(const hvk::HvkWake* wake, bool signalled) {
    WakeLog& w = wakeLog();
    if (signalled) {
        w.signalled.add(wake);
        return;
    }
    std::lock_guard<std::mutex> lock(w.m);
    if (w.recording && std::this_thread::get_id() == w.maker)
        w.made.push_back(wake);
}

void recordWakesMade(bool on) {
    WakeLog& w = wakeLog();
    std::lock_guard<std::mutex> lock(w.m);
    w.maker = std::this_thread::get_id();
    w.recording = on;
}

// Exit waits for the callback in progress, stops the delivery after it and
// joins; no callback comes after exit returns. The callback is let go only
// once exit has asked the delivery to stop (its stop token, the one wake-up
// the registration makes, is signalled): a callback let go earlier would
// rightly be followed by the next.
void exitWhileACallbackRuns() {
    checkLockOrder();
    startWithEvents(logJson(entries(1, 5)));
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    testsupport::CallbackRecords<U32> entered;
    collected().inside = [&](const QJ_AEN_NOTIFY_T& r) {
        entered.add(r.evtDetail.seqNum);
        std::lock_guard<std::mutex> wait(gate);
    };
    ClockPump pump;
    hvksim::observeWakes(noteWake);
    recordWakesMade(true);
    ASSERT_EQ(0u, registerOne(everything(1)));
    recordWakesMade(false);
    ASSERT_EQ(1u, wakeLog().made.size()) << "the delivery's stop token";
    const hvk::HvkWake* deliveryStop = wakeLog().made.front();
    ASSERT_TRUE(entered.waitForCount(1));
    std::atomic<bool> exited{false};
    std::thread exiting([&] {
        exitLibrary();
        exited = true;
    });
    EXPECT_TRUE(wakeLog().signalled.waitUntil([&](const std::vector<const hvk::HvkWake*>& s) {
        return std::find(s.begin(), s.end(), deliveryStop) != s.end();
    })) << "exit asks the delivery to stop";
    EXPECT_FALSE(exited.load()) << "exit waits for the callback in progress";
    held.unlock();
    exiting.join();
    hvksim::observeWakes(nullptr);
    const size_t atExit = received().size();
    EXPECT_EQ(1u, atExit) << "the delivery stopped after the callback in progress";
    EXPECT_EQ(1u, entered.all().size());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(atExit, received().size()) << "nothing after exit returned";
    collected().inside = nullptr;
    endIsolatedCase();
}

TEST(AenThreadsTest, ExitWhileACallbackRunsJoinsIt) { QJ_ISOLATED(exitWhileACallbackRuns()); }

// The driver calls back with new events while exit destroys the channels:
// the handler's pause ends at the stop, the destroy waits for the call.
void newEventsDuringDestroy() {
    checkLockOrder();
    for (int round = 0; round < 4; ++round) {
        pid_t child = fork();
        if (child == 0) {
            startWithEvents(logJson(entries(1, 2)));
            ASSERT_EQ(0u, registerOne(everything(3)));
            std::atomic<bool> stop{false};
            std::thread signals([&] {
                while (!stop) {
                    hvksim::raiseNewEvents(0);
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
            });
            ClockPump pump;
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + 3 * round));
            EXPECT_EQ(0u, exitLibrary());
            stop = true;
            signals.join();
            endIsolatedCase();
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
    }
}

TEST(AenThreadsTest, NewEventsCallbackDuringTheDestroy) { QJ_ISOLATED(newEventsDuringDestroy()); }

// Removing the last registration stops the notification path; one that
// arrives meanwhile waits and starts it again (the mask, already set, is
// not sent again).
void pathRestarts() {
    checkLockOrder();
    startWithEvents(logJson(entries(1, 2)));
    const size_t mark = hvksim::transcript().size();
    ASSERT_EQ(0u, unregisterAen(QJ_AEN_INTERNAL_REG_ID)) << "the library's own";
    EXPECT_FALSE(qjit::ItContext().pollThread.started());
    ASSERT_EQ(0u, registerOne(everything(3)));
    EXPECT_TRUE(qjit::ItContext().pollThread.started());
    EXPECT_TRUE(lines({{"kind", "invoke"}, {"callback", 20}}, mark).empty());
    EXPECT_EQ(0u, unregisterAen(0));

    std::atomic<int> failures{0};
    auto churn = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            U32 status = 0;
            const U32 id = registerOne(everything(3), &status);
            if (status != 0 || unregisterRetrying(id) != 0)
                ++failures;
        }
    };
    std::thread a(churn, 40), b(churn, 40);
    a.join();
    b.join();
    EXPECT_EQ(0, failures.load());
    U32 status = 1;
    registerOne(everything(3), &status);
    ASSERT_EQ(0u, status);
    EXPECT_TRUE(qjit::ItContext().pollThread.started()) << "a registration in force has its path";
    endIsolatedCase();
}

TEST(AenThreadsTest, StopAndStartOfTheNotificationPathAreSerialised) { QJ_ISOLATED(pathRestarts()); }

}  // namespace
