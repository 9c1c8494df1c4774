// The virtual clock: sleeps move it, timed waits return at their deadline
// unless another thread's event comes first.
#include <poll.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// Checks time in the simulated platform, which moves by sleeps, by explicit advances and by waits
// that nothing interrupts, not by real time passing. Tests with a second thread let it signal,
// raise driver events or advance the clock while the main thread waits, then join it before
// reading shared results. Each test has its own session on the default host, so the clock starts
// afresh.
class Clock : public SimTest {
  protected:
    void SetUp() override { start(fixture("default-host.json")); }
};

TEST_F(Clock, ASleepReturnsAtOnceWithTheClockMovedOn) {
    const uint64_t before = hvk::hvkMonotonicMs();
    const int64_t wall = hvk::hvkTime();
    // 181 sleeps of 2000 ms make 362000 ms, a whole 362 seconds, so the wall clock's difference is
    // exact too.
    for (int i = 0; i < 181; ++i)
        hvk::hvkSleepMs(2000);
    EXPECT_EQ(hvk::hvkMonotonicMs() - before, 362000u);
    EXPECT_EQ(hvk::hvkTime() - wall, 362);
}

TEST_F(Clock, TheWallClockStartsWhereTheHostSays) {
    EXPECT_EQ(hvk::hvkTime(), 1767603600);
}

TEST_F(Clock, ATimedWaitReturnsAtItsDeadline) {
    hvk::HvkWake* wake = hvk::hvkWakeCreate();
    const uint64_t deadline = hvk::hvkMonotonicMs() + 5000;
    // The two steps add up to the 5000 ms of the deadline; the first alone must not end the wait.
    std::thread mover([] {
        hvksim::advanceClockMs(1000);
        hvksim::advanceClockMs(4000);
    });
    EXPECT_FALSE(hvk::hvkWakeWait(wake, deadline));
    mover.join();
    // At least, not exactly: the order of the two threads is not fixed, so the clock may end up
    // past the deadline.
    EXPECT_GE(hvk::hvkMonotonicMs(), deadline);
    hvk::hvkWakeDestroy(wake);
}

TEST_F(Clock, AnotherThreadsSignalComesBeforeTheDeadline) {
    hvk::HvkWake* wake = hvk::hvkWakeCreate();
    const uint64_t start = hvk::hvkMonotonicMs();
    std::thread signaller([wake] { hvk::hvkWakeSignal(wake); });
    // With the largest possible deadline, only the signal can end this wait, and the clock must
    // not have moved when it does.
    EXPECT_TRUE(hvk::hvkWakeWait(wake, UINT64_MAX));
    signaller.join();
    EXPECT_EQ(hvk::hvkMonotonicMs(), start);
    // A signal given before the wait is not lost, and it stays set.
    EXPECT_TRUE(hvk::hvkWakeWait(wake, start + 10));
    EXPECT_TRUE(hvk::hvkWakeIsSignalled(wake));
    hvk::hvkWakeDestroy(wake);
}

// A test sees a wake-up made and each signal, on the thread that gives it.
std::vector<std::pair<const hvk::HvkWake*, bool>> gWakeEvents;
// Kept outside the test because the observer takes no context argument. It is written without a
// lock, so read it after joining the signalling thread.
std::thread::id gWakeEventThread;

void noteWakeEvent(const hvk::HvkWake* wake, bool signalled) {
    gWakeEvents.emplace_back(wake, signalled);
    gWakeEventThread = std::this_thread::get_id();
}

TEST_F(Clock, AWakeUpMadeAndSignalledIsReported) {
    // Installed before the wake-up is created, since creation is itself reported, as a pair with
    // false.
    hvksim::observeWakes(noteWakeEvent);
    hvk::HvkWake* wake = hvk::hvkWakeCreate();
    std::thread signaller([wake] { hvk::hvkWakeSignal(wake); });
    // Taken before the join, after which the thread object no longer has an id.
    const std::thread::id signallerId = signaller.get_id();
    signaller.join();
    hvksim::observeWakes(nullptr);
    // Given with the observer removed, so the list must still hold two events.
    hvk::hvkWakeSignal(wake);
    const std::vector<std::pair<const hvk::HvkWake*, bool>> expected = {{wake, false}, {wake, true}};
    EXPECT_EQ(expected, gWakeEvents);
    EXPECT_EQ(signallerId, gWakeEventThread);
    hvk::hvkWakeDestroy(wake);
}

TEST_F(Clock, AWaitNothingWakesMovesTheClockToItsDeadline) {
    hvk::HvkWake* wake = hvk::hvkWakeCreate();
    const uint64_t deadline = hvk::hvkMonotonicMs() + 180000;
    EXPECT_FALSE(hvk::hvkWakeWait(wake, deadline));
    // Exact here, as no other thread can move the clock.
    EXPECT_EQ(hvk::hvkMonotonicMs(), deadline);
    hvk::hvkWakeDestroy(wake);
}

TEST_F(Clock, PollWakesOnAWakeDescriptorFromAnotherThread) {
    const int fd = hvk::hvkWakeFdCreate();
    ASSERT_GE(fd, 0);
    std::thread signaller([fd] { hvk::hvkWakeFdSignal(fd); });
    struct pollfd p = {fd, POLLIN, 0};
    EXPECT_EQ(hvk::hvkPoll(&p, 1, -1), 1);
    EXPECT_EQ(p.revents, POLLIN);
    signaller.join();
    EXPECT_EQ(hvk::hvkWakeFdClear(fd), 0);
    // Cleared so that the earlier POLLIN is not mistaken for an answer to the next poll.
    p.revents = 0;
    const uint64_t before = hvk::hvkMonotonicMs();
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 3000), 0);
    EXPECT_EQ(hvk::hvkMonotonicMs() - before, 3000u);
    EXPECT_EQ(hvk::hvkClose(fd), 0);
    struct pollfd gone = {fd, POLLIN, 0};
    // A closed descriptor counts as ready and is marked POLLNVAL, as poll does, so the result is 1
    // even with no time to wait.
    EXPECT_EQ(hvk::hvkPoll(&gone, 1, 0), 1);
    EXPECT_EQ(gone.revents, POLLNVAL);
    EXPECT_EQ(linesOf("poll").front()["ready"], 1);
}

TEST_F(Clock, TheControlNodeBecomesReadableWhenTheDriverHasEvents) {
    start(fixture("node-channel.json"));
    const int node = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
    ASSERT_GE(node, 0);
    std::thread driver([] { hvksim::raiseNewEvents(0); });
    struct pollfd p = {node, POLLIN, 0};
    EXPECT_EQ(hvk::hvkPoll(&p, 1, -1), 1);
    driver.join();
    // It says so once.
    EXPECT_EQ(hvk::hvkPoll(&p, 1, 0), 0);
    hvk::hvkClose(node);
}

// Atomic because the callback runs on a thread of the platform while the test reads the count.
std::atomic<int> calledBack{0};
void countCallback(uint64_t, uint64_t id, void*) {
    if (id == 24)
        ++calledBack;
}

TEST_F(Clock, TheNativeDriverCallsTheLibraryBackOnAThreadOfItsOwn) {
    Library lib;
    // The library's own callback, 24, is the last entry of the table. Its address is swapped
    // before open hands the table to the driver.
    lib.table.back().function = reinterpret_cast<uint64_t>(&countCallback);
    const hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    calledBack = 0;
    hvksim::raiseNewEvents(0);
    hvksim::endSession();  // joins the platform's thread
    EXPECT_EQ(calledBack.load(), 1);
}

}  // namespace
}  // namespace hvksimtest
