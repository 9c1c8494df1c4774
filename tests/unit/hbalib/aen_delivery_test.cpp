// Delivery to registered callbacks: what an old number brings at once, the
// order and flags of the three sources in one pass, wraps and lost events,
// filters, a topology list, and a refused unregister while delivery runs.
#include <sys/wait.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/hbalib/aen_fixture.h"

using namespace aen_test;

namespace {

constexpr U64 kStamp = 1767603600000ULL;
constexpr U32 kFlashOk = 22;  // the event of firmware log code 4

std::vector<LogEntry> entries(std::initializer_list<U16> numbers) {
    std::vector<LogEntry> out;
    for (U16 n : numbers)
        out.push_back({n, kStamp + n, 4});
    return out;
}

Entry everything(U32 seqNum) { return {kCtrl0, -2, 0xFFFF, seqNum}; }

std::vector<QJ_AEN_NOTIFY_T> of(U32 regId) {
    std::vector<QJ_AEN_NOTIFY_T> out;
    for (const QJ_AEN_NOTIFY_T& r : received())
        if (r.regId == regId)
            out.push_back(r);
    return out;
}

std::vector<U32> numbers(const std::vector<QJ_AEN_NOTIFY_T>& records) {
    std::vector<U32> out;
    for (const QJ_AEN_NOTIFY_T& r : records)
        out.push_back(r.evtDetail.seqNum);
    return out;
}

// Unregisters once the delivery thread has let go of the registration.
void unregisterWhenIdle(U32 regId) {
    U32 rc = 0;
    for (int i = 0; i < 2000; ++i) {
        rc = unregisterAen(regId);
        if (rc != QJ_STATUS_AEN_UNKNOWN_ID)
            break;
        settle();
    }
    EXPECT_EQ(0u, rc);
}

// Cache rebuilds seen from `from` on: each walk starts with the first SAS
// device page.
size_t rebuilds(size_t from) {
    return lines({{"kind", "mpi"}, {"function", "0x04"}, {"extPageType", 0x12}, {"action", 1},
                  {"pageAddress", "0x0000FFFF"}},
                 from)
        .size();
}

void oldNumberDeliversAtOnce() {
    checkLockOrder();
    startWithEvents(logJson(entries({1, 2, 3})));
    const U32 early = registerOne(everything(2));
    ASSERT_EQ(0u, early);
    ASSERT_TRUE(waitForRecords(2)) << "no signal needed: the entries exist already";
    std::vector<QJ_AEN_NOTIFY_T> got = of(early);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ((std::vector<U32>{2, 3}), numbers(got));
    for (const QJ_AEN_NOTIFY_T& r : got) {
        EXPECT_EQ(0u, r.flags) << "firmware log";
        EXPECT_EQ(0u, r.status);
        EXPECT_EQ(kCtrl0, r.ctrlId);
        EXPECT_EQ(kFlashOk, r.evtDetail.code);
    }
    // One made with the newest number plus 1 has nothing to be told.
    const U32 current = registerOne(everything(4));
    ASSERT_EQ(1u, current);
    settle();
    EXPECT_TRUE(of(current).empty());
    EXPECT_EQ(2u, of(early).size()) << "nothing is sent twice";
    unregisterWhenIdle(early);
    EXPECT_EQ(0u, unregisterAen(current));
    endIsolatedCase();
}

TEST(AenDeliveryTest, AnOldNumberDeliversAtOnce) { QJ_ISOLATED(oldNumberDeliversAtOnce()); }

// One pass: the driver log first (flags 1), then the firmware log (0),
// then the library store (3); each only from the registration's next number.
void orderAndFlags() {
    checkLockOrder();
    startWithEvents(logJson(entries({1, 2})));
    const U32 id = registerOne(everything(3));
    ASSERT_EQ(0u, id);
    settle();
    ASSERT_TRUE(of(id).empty());

    hvksim::timelineStep(0, R"({"do":"mpiEvent","code":22,"data":"0001000001000000"})");
    hvksim::timelineStep(0, R"({"do":"logEntry","code":4})");
    ASSERT_TRUE(qjit::EventStoreAppend(0, storeRecord(301)));
    hvksim::raiseNewEvents(0);
    ASSERT_TRUE(waitForRecords(3));
    settle();
    std::vector<QJ_AEN_NOTIFY_T> got = of(id);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(119u, got[0].evtDetail.code) << "discovery, from the driver log";
    EXPECT_EQ(QJ_AEN_FLAG_DRIVER_OR_STORE, got[0].flags);
    EXPECT_EQ(kFlashOk, got[1].evtDetail.code);
    EXPECT_EQ(3u, got[1].evtDetail.seqNum);
    EXPECT_EQ(0u, got[1].flags);
    EXPECT_EQ(301u, got[2].evtDetail.code);
    EXPECT_EQ(QJ_AEN_FLAG_DRIVER_OR_STORE | QJ_AEN_FLAG_STORE, got[2].flags);

    // The monitors' next pass replaces the store: only what is new comes.
    qjit::EventStoreClear(0);
    ASSERT_TRUE(qjit::EventStoreAppend(0, storeRecord(302)));
    hvksim::raiseNewEvents(0);
    ASSERT_TRUE(waitForRecords(4));
    settle();
    got = of(id);
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ(302u, got[3].evtDetail.code);
    // A signal with nothing new delivers nothing.
    hvksim::raiseNewEvents(0);
    settle();
    EXPECT_EQ(4u, of(id).size());
    unregisterWhenIdle(id);
    endIsolatedCase();
}

TEST(AenDeliveryTest, SourcesInOrderWithTheirFlags) { QJ_ISOLATED(orderAndFlags()); }

void wrapsLossesAndFilters() {
    checkLockOrder();
    struct Case {
        const char* what;
        std::vector<LogEntry> log;
        Entry entry;
        std::vector<U32> delivered;
        size_t rebuilds;
    };
    const Case cases[] = {
        {"a wrapped log from 65535", entries({65534, 65535, 0, 1}), everything(65535), {65535, 0, 1}, 0},
        {"a wrapped log from 0", entries({65534, 65535, 0, 1}), everything(0), {0, 1}, 0},
        {"entries lost before delivery", entries({100, 101, 102}), everything(5), {100, 101, 102}, 1},
        {"locale 0 wants nothing", entries({1, 2, 3}), {kCtrl0, 0, 0x0000, 1}, {}, 0},
        {"class 1 is above the entries' class", entries({1, 2, 3}), {kCtrl0, 1, 0xFFFF, 2}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pid_t child = fork();
        if (child == 0) {
            startWithEvents(logJson(c.log));
            const size_t mark = hvksim::transcript().size();
            const U32 id = registerOne(c.entry);
            ASSERT_EQ(0u, id);
            if (!c.delivered.empty()) {
                EXPECT_TRUE(waitForRecords(c.delivered.size()));
            }
            settle();
            EXPECT_EQ(c.delivered, numbers(of(id)));
            EXPECT_EQ(c.rebuilds, rebuilds(mark));
            unregisterWhenIdle(id);
            endIsolatedCase();
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(AenDeliveryTest, WrapsLostEntriesAndFilters) { QJ_ISOLATED(wrapsLossesAndFilters()); }

// Three drives added in one topology list: six records (inserted and its
// extended twin, numbered context and context + 1) and one cache rebuild,
// though two registrations (the library's own too) map the list.
void topologyList() {
    checkLockOrder();
    startWithEvents(logJson(entries({1})));
    const U32 id = registerOne(everything(2));
    ASSERT_EQ(0u, id);
    settle();
    const size_t mark = hvksim::transcript().size();
    std::vector<U8> data(12 + 3 * 4, 0);
    put<U16>(data, 0, 2);     // enclosure handle
    put<U16>(data, 2, 0x11);  // expander
    data[4] = 3;              // phys
    data[8] = 3;              // entries
    const U16 handles[] = {0x13, 0x14, 0x1A};  // drives the cache holds
    for (int i = 0; i < 3; ++i) {
        put<U16>(data, 12 + 4 * i, handles[i]);
        data[12 + 4 * i + 2] = 0xA0;
        data[12 + 4 * i + 3] = 0x01;  // target added
    }
    hvksim::timelineStep(0, R"({"do":"mpiEvent","code":28,"data":")" + hex(data) + R"("})");
    hvksim::raiseNewEvents(0);
    ASSERT_TRUE(waitForRecords(6));
    settle();
    std::vector<QJ_AEN_NOTIFY_T> got = of(id);
    ASSERT_EQ(6u, got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i % 2 ? 247u : 91u, got[i].evtDetail.code);
        EXPECT_EQ(got[0].evtDetail.seqNum + (i % 2), got[i].evtDetail.seqNum);
        EXPECT_EQ(QJ_AEN_FLAG_DRIVER_OR_STORE, got[i].flags);
        if (i % 2 == 0) {
            EXPECT_NE(0xFFFF, got[i].evtDetail.args.pd.deviceId) << "the drive was found in the cache";
        }
    }
    EXPECT_EQ(1u, rebuilds(mark));
    unregisterWhenIdle(id);
    endIsolatedCase();
}

TEST(AenDeliveryTest, ATopologyListOfThreeGivesSixRecordsAndOneRebuild) { QJ_ISOLATED(topologyList()); }

// A clear of the events makes a read-only log come again whole.
void clearRedelivers() {
    checkLockOrder();
    startWithEvents(logJson(entries({1, 2, 3}), false));
    const U32 id = registerOne(everything(4));
    ASSERT_EQ(0u, id);
    settle();
    ASSERT_EQ(0u, eventCommand(QJ_CLEAR_EVENTS, kCtrl0));
    hvksim::raiseNewEvents(0);
    ASSERT_TRUE(waitForRecords(3));
    settle();
    EXPECT_EQ((std::vector<U32>{1, 2, 3}), numbers(of(id)));
    unregisterWhenIdle(id);
    endIsolatedCase();
}

TEST(AenDeliveryTest, ClearingAReadOnlyLogRedeliversIt) { QJ_ISOLATED(clearRedelivers()); }

// While a callback runs its registration cannot go; once it has returned
// a retry succeeds.
void unregisterDuringDelivery() {
    checkLockOrder();
    startWithEvents(logJson(entries({1, 2, 3})));
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    std::atomic<bool> inside{false};
    collected().inside = [&](const QJ_AEN_NOTIFY_T&) {
        inside = true;
        std::lock_guard<std::mutex> wait(gate);
    };
    const U32 id = registerOne(everything(1));
    ASSERT_EQ(0u, id);
    for (int i = 0; i < 5000 && !inside; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(inside.load());
    EXPECT_EQ(QJ_STATUS_AEN_UNKNOWN_ID, unregisterAen(id)) << "a callback is in progress";
    held.unlock();
    unregisterWhenIdle(id);
    collected().inside = nullptr;
    endIsolatedCase();
}

TEST(AenDeliveryTest, UnregisterIsRefusedWhileACallbackRuns) { QJ_ISOLATED(unregisterDuringDelivery()); }

}  // namespace
