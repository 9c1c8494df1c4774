// The rebuild's waits on the adapter (the settle pause of an enclosure whose
// level is still pending, the transport's busy retries): they run on the
// platform's clock without the cache-update mutex or the gate, so readers
// and other rebuilds go on meanwhile, and the library's stop ends them (each
// case in a process of its own).
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjMutex.h"
#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace cache_test;

namespace {

constexpr U16 kLevelPending = 0x00C1;  // SES managed, OEM value pending, level valid

// Initialises over an enclosure whose level is pending, moving the clock on
// from another thread so that discovery's rebuild gets past its pause.
void initPastThePause() {
    std::atomic<bool> done{false};
    std::thread clock([&] {
        while (!done) {
            hvksim::advanceClockMs(1000);
            std::this_thread::yield();
        }
    });
    startAndInit(baseDevices(), 0, 0, kLevelPending);
    done = true;
    clock.join();
}

// A rebuild on another thread that stays in its pause until the clock moves.
// The clock is held for its life: on a busy machine the stand-in would
// otherwise move an idle clock on to the pause's end before the test acts
// inside it.
struct PausedRebuild {
    std::atomic<bool> finished{false};
    std::thread thread;
    PausedRebuild() {
        hvksim::holdClock(true);
        qjit::QJ_CTRL* ctrl = qjit::GetCtrl(kCtrl0);
        thread = std::thread([this, ctrl] {
            qjit::UpdateCtrlCache(ctrl);
            finished = true;
        });
        while (!qjit::IsUpdateCtrlCacheInProgress())
            std::this_thread::yield();
    }
    ~PausedRebuild() {
        if (thread.joinable())
            thread.join();
        hvksim::holdClock(false);
    }
};

void readersPassThePause() {
    initPastThePause();
    qjcore::QJSetRankChecking(true);
    const U32 violationsBefore = qjcore::QJRankViolationCount();
    PausedRebuild rebuild;

    // Lookups answer from the cache as it was while the rebuild runs.
    QJ_IT_PD_INFO_T dual{};
    EXPECT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 1, &dual));
    EXPECT_EQ(dual.devHandle, 0x13);
    EXPECT_EQ(dual.pathCount, 2);
    EXPECT_EQ(qjit::GetPDCount(kCtrl0), 4u);
    // The cache-update mutex is free once the rebuild waits in its pause.
    std::thread other([] {
        qjcore::QJMutexLock lock(&qjit::gQJSystemIT.m_CacheUpdateMutex);
        EXPECT_EQ(lock.status(), 0u);
    });
    other.join();
    EXPECT_FALSE(rebuild.finished) << "the pause lasts until the clock reaches it";
    EXPECT_TRUE(qjit::IsUpdateCtrlCacheInProgress());

    while (!rebuild.finished) {
        hvksim::advanceClockMs(1000);
        std::this_thread::yield();
    }
    rebuild.thread.join();
    EXPECT_EQ(qjcore::QJRankViolationCount(), violationsBefore) << "no mutex held over the pause";
    EXPECT_EQ(byHandle(0x12).enclPosition, 3) << "the level read again after the pause";
    EXPECT_EQ(cachedHandles(), (std::vector<U16>{0x12, 0x13, 0x14, 0x1A}));
    EXPECT_TRUE(qjit::IsUpdateCtrlCacheCompleted());
    endIsolatedCase();
}
TEST(CachePauseTest, ReadersAndTheMutexAreFreeDuringThePause) {
    QJ_ISOLATED(readersPassThePause());
}

// The library's stop ends the pause at once; the cache keeps what it had,
// and a rebuild after the stop leaves it too.
void stopEndsThePause() {
    initPastThePause();
    const uint64_t clockBefore = hvksim::clockMs();
    PausedRebuild rebuild;
    qjit::CacheGateStop();
    rebuild.thread.join();
    EXPECT_EQ(hvksim::clockMs(), clockBefore) << "the pause ended without the clock";
    EXPECT_FALSE(qjit::IsUpdateCtrlCacheInProgress());
    EXPECT_EQ(cachedHandles(), (std::vector<U16>{0x12, 0x13, 0x14, 0x1A}))
        << "nothing half-built put in place";
    EXPECT_EQ(qjit::UpdateCtrlCache(qjit::GetCtrl(kCtrl0)), 0u);
    EXPECT_EQ(qjit::GetPDCount(kCtrl0), 4u) << "a rebuild after the stop changes nothing";
    endIsolatedCase();
}
TEST(CachePauseTest, LibraryStopEndsThePause) {
    QJ_ISOLATED(stopEndsThePause());
}

// The adapter's busy answers make the transport sleep between tries: the
// walk that waits on them holds no library mutex, so a command that takes
// the cache-update mutex meanwhile is not held up by the adapter.
void busyAdapterDuringARebuild() {
    startAndInit(baseDevices());
    qjcore::QJSetRankChecking(true);
    const U32 violationsBefore = qjcore::QJRankViolationCount();
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","errno":"EAGAIN","times":3})");
    EXPECT_EQ(qjit::UpdateCtrlCache(qjit::GetCtrl(kCtrl0)), 0u);
    EXPECT_EQ(qjcore::QJRankViolationCount(), violationsBefore) << "no sleep under a library mutex";
    EXPECT_EQ(cachedHandles(), (std::vector<U16>{0x12, 0x13, 0x14, 0x1A}))
        << "the tries were answered";
    endIsolatedCase();
}
TEST(CachePauseTest, BusyAdapterRetriesSleepWithoutTheMutex) {
    QJ_ISOLATED(busyAdapterDuringARebuild());
}

}  // namespace
