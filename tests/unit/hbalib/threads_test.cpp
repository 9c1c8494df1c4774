// The access libraries' locks and threads: recursive mutexes with their
// statuses, the lock-order ranks, threads that stop on their token and are
// joined, the poll thread's wake-ups, and exit with threads still running.
#include <atomic>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItThreads.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjMutex.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "platform/hvk/HvkPlatform.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace qjcore;

namespace {

// Waits in real time for a condition that another thread brings about.
template <typename F>
bool eventually(F&& condition) {
    // Gives up after 5000 sleeps of a millisecond, so at least five seconds; a condition that
    // already holds costs no sleep. The check after the loop covers a change during the last
    // sleep.
    for (int i = 0; i < 5000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Every test of the library runs with the lock order checked: a broken
// order anywhere fails the test that broke it.
void failOnViolation(const char* taking, U8 takingRank, const char* held, U8 heldRank) {
    // A taking rank of 0 stands for a wait instead of a lock, which selects the message. The ranks
    // are cast to int because a U8 would be printed as a character.
    ADD_FAILURE() << (takingRank ? "lock order broken: " : "wait under a short lock: ") << taking << " ("
                  << int(takingRank) << ") while holding " << held << " (" << int(heldRank) << ")";
}

// Installs the failing handler before the first test runs. The registration below happens during
// static initialisation, ahead of the test run, and gtest owns and deletes the object.
class RankCheckEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        QJSetRankChecking(true);
        QJSetRankViolationHandler(failOnViolation);
    }
};
::testing::Environment* const kRankCheck = ::testing::AddGlobalTestEnvironment(new RankCheckEnvironment);

// Atomic because the handler runs on whichever thread breaks the order, while the test reads the
// count from its own.
std::atomic<int> gViolations{0};
std::atomic<U8> gLastTakingRank{0};
void countViolation(const char*, U8 takingRank, const char*, U8) {
    // Stored before the count goes up, so a reader that sees the new count also sees the rank
    // belonging to it.
    gLastTakingRank.store(takingRank);
    gViolations.fetch_add(1);
}

// For tests that break the order on purpose: violations are counted instead of failing the test.
// TearDown puts the failing handler back even after a fatal assertion, so later tests are checked
// again.
class RankTest : public ::testing::Test {
protected:
    void SetUp() override {
        qjtest::startScratchSession();
        QJSetRankChecking(true);
        QJSetRankViolationHandler(countViolation);
        gViolations = 0;
    }
    void TearDown() override { QJSetRankViolationHandler(failOnViolation); }
};

// Follows one mutex through its whole life. The two acquires bring the depth to 2, so the first
// release leaves it held, the second frees it and a third is refused. Destroying works only at
// depth 0, and a destroyed mutex answers like one that was never created.
TEST(QjMutexTest, RecursiveLockAndItsStatuses) {
    QJ_MUTEX m;
    EXPECT_EQ(U32(QJ_STATUS_MUTEX_ACQUIRE_FAILED), QJAcquireMutex(&m));  // never created
    ASSERT_EQ(0u, QJInitMutex(&m, QJ_RANK_CONTROLLER, "ctrl"));
    EXPECT_EQ(U32(QJ_STATUS_MUTEX_INIT_FAILED), QJInitMutex(&m, QJ_RANK_CONTROLLER, "again"));
    EXPECT_EQ(0u, QJAcquireMutex(&m));
    EXPECT_EQ(0u, QJAcquireMutex(&m));
    EXPECT_EQ(U32(QJ_STATUS_MUTEX_DESTROY_FAILED), QJDestroyMutex(&m));  // held
    // Another thread can neither release nor take it while it is held twice.
    std::atomic<U32> foreignRelease{0};
    // Joined at once, so the attempt has finished before the result is read and before this thread
    // goes on to release. Ownership is by thread: the refused release must leave the depth at 2.
    std::thread([&] { foreignRelease = QJReleaseMutex(&m); }).join();
    EXPECT_EQ(U32(QJ_STATUS_MUTEX_RELEASE_FAILED), foreignRelease.load());
    EXPECT_EQ(0u, QJReleaseMutex(&m));
    EXPECT_TRUE(QJHoldsMutex(&m));
    EXPECT_EQ(0u, QJReleaseMutex(&m));
    EXPECT_FALSE(QJHoldsMutex(&m));
    EXPECT_EQ(U32(QJ_STATUS_MUTEX_RELEASE_FAILED), QJReleaseMutex(&m));
    EXPECT_EQ(0u, QJDestroyMutex(&m));
    EXPECT_EQ(U32(QJ_STATUS_MUTEX_ACQUIRE_FAILED), QJAcquireMutex(&m));
    EXPECT_EQ(U32(QJ_STATUS_MUTEX_DESTROY_FAILED), QJDestroyMutex(&m));
}


// A command's long pause lets go of its controller's mutex, however deeply
// it holds it, so another thread gets it meanwhile; afterwards the command
// holds it as deeply as before.
TEST(QjMutexTest, SetAsideLetsAnotherThreadInAndRestoresTheDepth) {
    QJ_MUTEX m;
    ASSERT_EQ(0u, QJInitMutex(&m, QJ_RANK_CONTROLLER, "ctrl"));
    ASSERT_EQ(0u, QJAcquireMutex(&m));
    ASSERT_EQ(0u, QJAcquireMutex(&m));
    {
        // Gives up both levels for the length of this block; the destructor takes them back. The
        // two releases after the block prove that the depth is 2 again and not 1.
        QJMutexSetAside aside(&m);
        EXPECT_FALSE(QJHoldsMutex(&m));
        std::atomic<bool> taken{false};
        // The join has to lie inside the block. If the mutex were still held here, the other
        // thread would wait for it while this one waits for the thread, and the test would hang.
        std::thread([&] {
            if (QJAcquireMutex(&m) == 0) {
                taken = true;
                QJReleaseMutex(&m);
            }
        }).join();
        EXPECT_TRUE(taken.load());
    }
    EXPECT_TRUE(QJHoldsMutex(&m));
    EXPECT_EQ(0u, QJReleaseMutex(&m));
    EXPECT_TRUE(QJHoldsMutex(&m));
    EXPECT_EQ(0u, QJReleaseMutex(&m));
    EXPECT_FALSE(QJHoldsMutex(&m));
    {
        // Not held: nothing is let go, and nothing is taken after.
        QJMutexSetAside aside(&m);
    }
    EXPECT_FALSE(QJHoldsMutex(&m));
    { QJMutexSetAside none(nullptr); }
    // Succeeds only on a mutex that is not held, so it also confirms that the set-asides above
    // left no level behind.
    EXPECT_EQ(0u, QJDestroyMutex(&m));
}
TEST_F(RankTest, LockOrderIsCheckedByRank) {
    // Read together, the rows without a violation give the allowed order from outermost to
    // innermost: AEN registration, event processor, controller, cache update, system, debug log.
    // Levels may be skipped, as controller then system shows. Going back up is a violation, and so
    // is taking a second mutex of equal rank.
    struct Case {
        QJ_MUTEX_RANK outer;
        QJ_MUTEX_RANK inner;
        bool violation;
    } cases[] = {
        {QJ_RANK_AEN_REGISTRATION, QJ_RANK_EVENT_PROCESSOR, false},
        {QJ_RANK_EVENT_PROCESSOR, QJ_RANK_CONTROLLER, false},
        {QJ_RANK_CONTROLLER, QJ_RANK_CACHE_UPDATE, false},
        {QJ_RANK_CONTROLLER, QJ_RANK_SYSTEM, false},
        {QJ_RANK_CACHE_UPDATE, QJ_RANK_SYSTEM, false},
        {QJ_RANK_SYSTEM, QJ_RANK_DEBUG_LOG, false},
        {QJ_RANK_CONTROLLER, QJ_RANK_AEN_REGISTRATION, true},
        {QJ_RANK_SYSTEM, QJ_RANK_CONTROLLER, true},
        {QJ_RANK_DEBUG_LOG, QJ_RANK_SYSTEM, true},
        {QJ_RANK_CONTROLLER, QJ_RANK_CONTROLLER, true},  // two controllers at once
    };
    for (const Case& c : cases) {
        QJ_MUTEX outer, inner;
        ASSERT_EQ(0u, QJInitMutex(&outer, c.outer, "outer"));
        ASSERT_EQ(0u, QJInitMutex(&inner, c.inner, "inner"));
        // Compared as a difference, so the count of earlier rows does not matter and exactly one
        // report per broken row is required. For controller then system the count stays; for
        // system then controller it rises by 1.
        const int before = gViolations.load();
        ASSERT_EQ(0u, QJAcquireMutex(&outer));
        // The lock is taken whatever the report says.
        ASSERT_EQ(0u, QJAcquireMutex(&inner));
        EXPECT_EQ(0u, QJAcquireMutex(&outer)) << "re-entering a held mutex is no violation";
        // Undoes the re-entry first, then the inner lock, then the outer, so the outer is still
        // held while the inner is released. Both must be back at depth 0 before they can be
        // destroyed.
        QJReleaseMutex(&outer);
        QJReleaseMutex(&inner);
        QJReleaseMutex(&outer);
        EXPECT_EQ(c.violation ? before + 1 : before, gViolations.load())
            << int(c.outer) << " then " << int(c.inner);
        QJDestroyMutex(&outer);
        QJDestroyMutex(&inner);
    }
}

TEST_F(RankTest, NoSleepUnderTheShortLocks) {
    // The rule is not a simple cut in the rank order: AEN registration is the outermost lock and
    // still counts as short, while the two ranks after it, event processor and controller, may be
    // held across a sleep.
    struct Case {
        QJ_MUTEX_RANK held;
        bool reported;
    } cases[] = {
        {QJ_RANK_CONTROLLER, false},      {QJ_RANK_EVENT_PROCESSOR, false}, {QJ_RANK_AEN_REGISTRATION, true},
        {QJ_RANK_CACHE_UPDATE, true},     {QJ_RANK_SYSTEM, true},           {QJ_RANK_DEBUG_LOG, true},
    };
    for (const Case& c : cases) {
        QJ_MUTEX m;
        ASSERT_EQ(0u, QJInitMutex(&m, c.held, "held"));
        const int before = gViolations.load();
        QJAcquireMutex(&m);
        // The library's own Sleep, which makes the check; std::this_thread::sleep_for would not
        // pass through it.
        Sleep(1);
        QJReleaseMutex(&m);
        EXPECT_EQ(c.reported ? before + 1 : before, gViolations.load()) << int(c.held);
        if (c.reported) {
            // Rank 0 marks the report as a wait, the same value failOnViolation uses to choose its
            // text.
            EXPECT_EQ(0, gLastTakingRank.load());
        }
        QJDestroyMutex(&m);
    }
}

TEST(QjThreadTest, StopsOnItsTokenAndIsJoinedByItsOwner) {
    qjtest::startScratchSession();
    QJThread t;
    std::atomic<bool> waiting{false};
    std::atomic<bool> ended{false};
    // The body uses the locals by reference, so the thread has to be joined before they go out of
    // scope.
    ASSERT_EQ(0u, t.start([&](QJStopToken& token) {
        waiting = true;
        token.waitUntil(UINT64_MAX);  // no deadline: only the stop ends it
        ended = true;
    }));
    // One QJThread runs one thread at a time: a start while it is running is refused and the
    // running thread carries on.
    EXPECT_EQ(U32(QJ_STATUS_THREAD_SETUP_FAILED), t.start([](QJStopToken&) {}));
    // Makes sure the body has begun before the stop. The stop may still arrive just before
    // waitUntil is entered, and the wait has to end in that case too.
    ASSERT_TRUE(eventually([&] { return waiting.load(); }));
    t.stopAndJoin();
    // Needs no waiting: the join guarantees that the body has run to its end.
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(t.started());
    t.stopAndJoin();  // a second stop finds nothing
}

TEST(QjThreadTest, ThreadSetJoinsFinishedAndStopsTheRest) {
    qjtest::startScratchSession();
    QJThreadSet set;
    std::atomic<int> finished{0};
    ASSERT_EQ(0u, set.start([&](QJStopToken&) { finished++; }));
    ASSERT_EQ(0u, set.start([&](QJStopToken& token) {
        token.waitUntil(UINT64_MAX);
        finished++;
    }));
    // The count can reach 1 only through the first thread, as the second adds to it after a stop
    // that has not been asked for yet.
    ASSERT_TRUE(eventually([&] { return finished.load() >= 1; }));
    set.reapFinished();
    EXPECT_EQ(1u, set.liveCount());
    // The second thread has no deadline, so the total of 2 below shows that the stop reached its
    // token and that its body finished before the join returned.
    set.stopAndJoinAll();
    EXPECT_EQ(0u, set.liveCount());
    EXPECT_EQ(2, finished.load());
}

// Declared early for the test further down; the definition stands in the second unnamed namespace
// block, which is the same namespace within this file.
void exitWithThreadsRunning();

// The poll thread on the control node: a readiness of the node runs the
// new-event retrieval, a stop ends a poll in progress, and the thread is
// joined before the stop returns.
std::atomic<int> gRetrievals{0};
// The handler is a plain function without captures, so the descriptor reaches it through this
// global.
std::atomic<int> gNodeFd{-1};
void retrieve() {
    gRetrievals++;
    // Clears the signal, which would otherwise keep the node ready and wake the poll again and
    // again.
    hvk::hvkWakeFdClear(gNodeFd.load());
}

TEST(PollThreadTest, ReadinessWakesItAndStopEndsAPoll) {
    qjtest::startScratchSession();
    const int node = hvk::hvkWakeFdCreate();
    ASSERT_GE(node, 0);
    gNodeFd = node;
    // The node and the handler are both in place before the thread starts, so its first poll
    // already watches this descriptor.
    qjit::ItChannel().nodeFd.store(node);
    qjit::SetNewEventsHandler(retrieve);
    ASSERT_EQ(0u, qjit::SetupAenHandler());
    EXPECT_EQ(0u, qjit::SetupAenHandler()) << "a second start keeps the running thread";
    EXPECT_TRUE(qjit::ItContext().pollThread.started());

    hvk::hvkWakeFdSignal(node);
    ASSERT_TRUE(eventually([] { return gRetrievals.load() >= 1; }));
    // A second signal proves that the thread went back to polling after the first retrieval.
    hvk::hvkWakeFdSignal(node);
    ASSERT_TRUE(eventually([] { return gRetrievals.load() >= 2; }));

    // The thread is polling again: the stop must end that poll.
    qjit::CleanupAenHandler();
    EXPECT_FALSE(qjit::ItContext().pollThread.started());
    EXPECT_EQ(0u, qjit::gQuitAEN.load()) << "cleared once the poll thread is joined";
    // Taken after the join, when no poll thread is left to raise the count. The signal that
    // follows gets 20 ms in which a surviving thread would show itself.
    const int seen = gRetrievals.load();
    hvk::hvkWakeFdSignal(node);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(seen, gRetrievals.load()) << "no thread polls after the stop";

    // A second stop finds no thread and leaves both requests set.
    qjit::CleanupAenHandler();
    // The quit request is cleared on the path that joins a thread. With none to join it stays at
    // 1, unlike after the first stop.
    EXPECT_EQ(1u, qjit::gQuitAEN.load());
    EXPECT_EQ(1, qjit::gQJExitEnclosureMonitor.load());

    qjit::SetNewEventsHandler(nullptr);
    // The channel is process-wide, so it lets go of the descriptor before that is closed; a later
    // test would otherwise find a dead number in it.
    qjit::ItChannel().nodeFd.store(-1);
    hvk::hvkClose(node);
}

TEST(PollThreadTest, OnTheNativeChannelItWaitsOnItsTokenAlone) {
    qjtest::startScratchSession();
    // With -1 there is no node to poll, so the stop has to get through by way of the token alone.
    qjit::ItChannel().nodeFd.store(-1);
    ASSERT_EQ(0u, qjit::SetupAenHandler());
    EXPECT_TRUE(qjit::ItContext().pollThread.started());
    qjit::CleanupAenHandler();
    EXPECT_FALSE(qjit::ItContext().pollThread.started());
}

TEST(PollThreadTest, ExitStopsAndJoinsThreadsStillRunning) {
    // The case shuts the whole library down, which would affect other tests sharing the process.
    QJ_ISOLATED(exitWithThreadsRunning());
}

TEST(ProcessServicesTest, KernelAndSystemVersion) {
    // The first two numbers count and the rest is dropped: "7.0.3" gives 7 and 0, "10.12-custom"
    // gives 10 and 12. A release without a second number, such as "4", fails with -1.
    struct Case {
        const char* release;
        int rc;
        int major;
        int minor;
        const char* osVersion;
    } cases[] = {
        {"7.0.3", 0, 7, 0, "7.0"},
        {"4", -1, 0, 0, ""},
        {"10.12-custom", 0, 10, 12, "10.12"},
    };
    for (const Case& c : cases) {
        const std::string hostJson = std::string(R"({"hvk":{"platform":{"brisan":true,"uname":{"sysname":"HvKernel","release":")") +
                                     c.release + R"("}}}})";
        hvksim::startSession(qjtest::scratchFolder("qjuname"), hostJson);
        int major = 0, minor = 0;
        EXPECT_EQ(c.rc, qjit::qj_get_kernel_version(&major, &minor)) << c.release;
        // After a failure the two outputs are not looked at, so nothing is promised about them.
        if (c.rc == 0) {
            EXPECT_EQ(c.major, major) << c.release;
            EXPECT_EQ(c.minor, minor) << c.release;
        }
        KX_DRV_DRIVER_VERSION v{};
        // Returns 1 even for the release "4", where the kernel version fails; the version text is
        // then empty.
        EXPECT_EQ(1, qjit::GetOSVersion(&v));
        // Compares the eight letters of the name and leaves open what follows them in the field.
        EXPECT_EQ(0, std::memcmp(v.osName, "HvKernel", 8));
        EXPECT_STREQ(c.osVersion, reinterpret_cast<const char*>(v.osVersion)) << c.release;
    }
    char path[64];
    EXPECT_EQ(1, qjit::GetDebugFileName(path, sizeof path, 1));
    EXPECT_STREQ("/var/log/corbelixconfit.ini", path);
    EXPECT_EQ(1, qjit::GetDebugFileName(path, sizeof path, 0));
    EXPECT_STREQ("/var/log", path);
}

}  // namespace

namespace {
void exitWithThreadsRunning() {
    qjtest::startScratchSession();
    qjit::ItChannel().nodeFd.store(-1);
    EXPECT_EQ(0u, qjit::SetupAenHandler());
    std::atomic<bool> deliveryEnded{false};
    // A delivery thread without a deadline: only a stop can end it, so ExitLib would hang if it
    // joined without asking for the stop first.
    EXPECT_EQ(0u, qjit::QJCreateEventThread([&](QJStopToken& token) {
        token.waitUntil(UINT64_MAX);
        deliveryEnded = true;
    }));
    EXPECT_EQ(1u, qjit::ItContext().deliveryThreads.liveCount());
    EXPECT_EQ(0u, qjit::ExitLib());
    // Read right after ExitLib with no waiting, so it holds only if the exit joined the thread
    // instead of just signalling it. The flag is a local used by reference, which makes that join
    // necessary before this function returns.
    EXPECT_TRUE(deliveryEnded.load());
    EXPECT_FALSE(qjit::ItContext().pollThread.started());
    EXPECT_EQ(0u, qjit::ItContext().deliveryThreads.liveCount());
    EXPECT_EQ(0u, qjit::ExitLib()) << "a second exit does nothing";
}

}  // namespace
