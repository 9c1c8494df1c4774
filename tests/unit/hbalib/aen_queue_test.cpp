// Sorted snapshots of the event sources and the count of what is new in
// them: wraps of the 16-bit firmware log and of the 32-bit driver
// contexts, the end of what the driver filled, lost events.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItEvents.h"
#include "tests/unit/hbalib/aen_fixture.h"

using namespace aen_test;
using qjit::CCircularQueue;

namespace {

// Snapshots come from CCircularQueue_Constructor, so they must go back through CCircularQueue_dtor
// and not through delete. unique_ptr skips the deleter for null, so a construction that leaves the
// pointer null needs no special case.
struct QueueDeleter {
    void operator()(CCircularQueue* q) const { qjit::CCircularQueue_dtor(q); }
};
using Queue = std::unique_ptr<CCircularQueue, QueueDeleter>;

// A firmware-log snapshot of entries with these numbers, in log order.
Queue logQueue(const std::vector<U16>& numbers) {
    std::vector<MPI2_LOG_0_ENTRY> entries(numbers.size());
    // An empty vector's data() may be null, which memset must not be given even for zero bytes.
    if (!entries.empty())
        std::memset(entries.data(), 0, entries.size() * sizeof entries[0]);
    for (size_t i = 0; i < numbers.size(); ++i)
        entries[i].LogSequence = numbers[i];
    CCircularQueue* q = nullptr;
    // EXPECT and not ASSERT, as ASSERT can't be used in a function that returns a value. After a
    // failure the Queue may be null, so tests check it before use. The entries vector dies on
    // return while tests still call record(), so they rely on the queue not pointing into it.
    EXPECT_EQ(0u, qjit::CCircularQueue_Constructor(&q, qjit::QJ_QUEUE_FIRMWARE_LOG, entries.data(),
                                                  U16(entries.size())));
    return Queue(q);
}

// A driver-log snapshot over `slots` records, the first of them used with
// these contexts (event code 0x1C), the rest zero.
Queue driverQueue(const std::vector<U32>& contexts, U16 slots) {
    // slots must be at least contexts.size(), or the loop below writes past the vector. With slots
    // equal to it there is no zero record to end the log.
    std::vector<MPI_EVENTS_QUEUE> records(slots);
    std::memset(records.data(), 0, records.size() * sizeof records[0]);
    for (size_t i = 0; i < contexts.size(); ++i) {
        // The event code is what marks a record as used: context 0 is a valid number after a wrap,
        // and the cases count such a record.
        records[i].event = 0x1C;
        records[i].context = contexts[i];
    }
    CCircularQueue* q = nullptr;
    EXPECT_EQ(0u, qjit::CCircularQueue_Constructor(&q, qjit::QJ_QUEUE_DRIVER, records.data(), slots));
    return Queue(q);
}

// Turns the -1 of an empty snapshot into ~0u instead of indexing with it. ~0u is also a possible
// driver context, so no case should expect it as its newest or oldest number.
U32 numberAt(const CCircularQueue* q, S16 index) { return index < 0 ? ~0u : q->m_seqQueue[U32(index)]; }

TEST(AenQueueTest, SnapshotsFindNewestAndOldestAcrossAWrap) {
    struct Case {
        const char* what;
        Queue q;
        U16 count;
        U32 newest, oldest;
    };
    // In the wrapped log 65534, 65535, 0, 1 the newest is 1 and the oldest 65534, so neither is
    // simply the largest or smallest number.
    Case cases[] = {
        {"a log in order", logQueue({5, 6, 7}), 3, 7, 5},
        {"a log wrapped at 16 bits", logQueue({65534, 65535, 0, 1}), 4, 1, 65534},
        {"one entry", logQueue({42}), 1, 42, 42},
        {"driver contexts wrapped at 32 bits", driverQueue({0xFFFFFFFE, 0xFFFFFFFF, 0, 1}, 6), 4, 1,
         0xFFFFFFFE},
        // The third record is unused: what follows it is not the driver's.
        {"a driver log ended by an unused record", driverQueue({10, 11}, 5), 2, 11, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.q);
        EXPECT_EQ(c.count, c.q->m_count);
        EXPECT_EQ(c.newest, numberAt(c.q.get(), qjit::GetNewestElementIndex(c.q.get())));
        EXPECT_EQ(c.oldest, numberAt(c.q.get(), qjit::GetOldestElementIndex(c.q.get())));
        // Records travel with their numbers.
        for (U16 i = 0; i < c.q->m_count; ++i) {
            U32 seq = 0;
            // The kind decides how the raw record bytes are read: a 16-bit LogSequence or a 32-bit
            // context. Copying them out avoids any assumption about the pointer's alignment.
            if (c.q->kind == qjit::QJ_QUEUE_FIRMWARE_LOG) {
                MPI2_LOG_0_ENTRY e;
                std::memcpy(&e, c.q->record(S16(i)), sizeof e);
                seq = e.LogSequence;
            } else {
                MPI_EVENTS_QUEUE r;
                std::memcpy(&r, c.q->record(S16(i)), sizeof r);
                seq = r.context;
            }
            EXPECT_EQ(c.q->m_seqQueue[i], seq);
            // The lookup must invert m_seqQueue, which works only while the numbers within a case
            // are distinct.
            EXPECT_EQ(S16(i), qjit::GetElementIndex(c.q.get(), seq));
        }
    }
    Queue empty = logQueue({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(-1, qjit::GetNewestElementIndex(empty.get()));
    EXPECT_EQ(-1, qjit::GetOldestElementIndex(empty.get()));
    // 0 is a real sequence number, so an empty snapshot must not seem to hold it.
    EXPECT_EQ(-1, qjit::GetElementIndex(empty.get(), 0));
    Queue some = logQueue({5, 6, 7});
    EXPECT_EQ(-1, qjit::GetElementIndex(some.get(), 4)) << "older than the snapshot";
    EXPECT_EQ(-1, qjit::GetElementIndex(some.get(), 8)) << "newer than the snapshot";
}

// The counts need a known controller, and a lost event rebuilds its cache.
void countsFromNextNumbers() {
    // The session only makes kCtrl0 known. The queues counted below are built by hand, not read
    // from its empty log.
    startWithEvents(logJson({}));
    struct Case {
        const char* what;
        Queue q;
        U32 next;
        U16 count;
        U32 nextAfter;
        bool rebuilds;
    };
    // A firmware log is compared by the low 16 bits: next 65536 matches entry 0, so 0 and 1 count,
    // and next keeps its full value. Next 1 against 5, 6, 7 means 2 to 4 are gone: all three count
    // and next moves up to 5. Next 20 is merely ahead, not a loss.
    Case cases[] = {
        {"next 0 after a 16-bit wrap", logQueue({65534, 65535, 0, 1}), 0, 2, 0, false},
        {"next 65535 after a 16-bit wrap", logQueue({65534, 65535, 0, 1}), 65535, 3, 65535, false},
        {"next 65536 is 0 of the log", logQueue({65534, 65535, 0, 1}), 65536, 2, 65536, false},
        {"next right after the newest", logQueue({5, 6, 7}), 8, 0, 8, false},
        {"next beyond the newest", logQueue({5, 6, 7}), 20, 0, 20, false},
        {"next inside", logQueue({5, 6, 7}), 6, 2, 6, false},
        {"next far below the oldest: lost", logQueue({5, 6, 7}), 1, 3, 5, true},
        {"next 0 after a 32-bit wrap", driverQueue({0xFFFFFFFE, 0xFFFFFFFF, 0, 1}, 4), 0, 2, 0, false},
        {"driver next inside", driverQueue({10, 11, 12, 13}, 8), 12, 2, 12, false},
        {"driver events lost", driverQueue({10, 11, 12, 13}, 8), 3, 4, 10, true},
        {"an empty snapshot", logQueue({}), 3, 0, 3, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the call, so that requests from the library's start or an earlier case are
        // not mistaken for a rebuild.
        const size_t mark = hvksim::transcript().size();
        // GetQueueCount may move the number it is given, so it works on a copy.
        U32 next = c.next;
        EXPECT_EQ(c.count, qjit::GetQueueCount(c.q.get(), &next, kCtrl0));
        EXPECT_EQ(c.nextAfter, next);
        EXPECT_LE(c.count, c.q->m_count) << "never more than the snapshot holds";
        // No action or page address is named, so any request for this page type counts as a
        // rebuild.
        const bool rebuilt = !lines({{"kind", "mpi"}, {"function", "0x04"}, {"extPageType", 0x12}}, mark).empty();
        EXPECT_EQ(c.rebuilds, rebuilt) << "the device cache is rebuilt only when events were lost";
    }
    U32 next = 0;
    // The queue holds two entries, so the 0 comes from the controller and not from an empty
    // snapshot.
    Queue q = logQueue({1, 2});
    EXPECT_EQ(0u, qjit::GetQueueCount(q.get(), &next, kOtherCtrl)) << "an unknown controller counts none";
    endIsolatedCase();
}

TEST(AenQueueTest, NewCountsFromTheNextNumber) { QJ_ISOLATED(countsFromNextNumbers()); }

TEST(AenQueueTest, StorePositionsNumberTheirRecordsAndStopAtCapacity) {
    const U8 pos = 5;
    qjit::EventStoreClear(pos);
    // The starting number is read and not taken to be 0, because clearing a position does not
    // reset its numbering.
    const U32 first = qjit::EventStoreSnapshot(pos).nextSeq;
    for (U32 i = 0; i < qjit::QJ_STORE_RECORDS; ++i)
        ASSERT_TRUE(qjit::EventStoreAppend(pos, storeRecord(100 + i)));
    EXPECT_FALSE(qjit::EventStoreAppend(pos, storeRecord(999))) << "a full position takes no more";
    qjit::QjStoreSnapshot snap = qjit::EventStoreSnapshot(pos);
    ASSERT_EQ(qjit::QJ_STORE_RECORDS, snap.records.size());
    // The refused append used up no number: capacity + 1 were tried, yet nextSeq advanced by the
    // capacity alone.
    EXPECT_EQ(first + qjit::QJ_STORE_RECORDS, snap.nextSeq);
    EXPECT_EQ(first, snap.records.front().seqNum);
    EXPECT_EQ(100u, snap.records.front().code);
    // A new pass empties the position; the numbers go on.
    qjit::EventStoreClear(pos);
    ASSERT_TRUE(qjit::EventStoreAppend(pos, storeRecord(7)));
    snap = qjit::EventStoreSnapshot(pos);
    ASSERT_EQ(1u, snap.records.size());
    // The first record after the clear gets exactly the nextSeq seen before it, so no number is
    // given out twice.
    EXPECT_EQ(first + qjit::QJ_STORE_RECORDS, snap.records[0].seqNum);
    // Holds only while nothing else in this process has filled position 6, since this test runs
    // without isolation.
    EXPECT_TRUE(qjit::EventStoreSnapshot(6).records.empty()) << "positions are apart";
    EXPECT_FALSE(qjit::EventStoreAppend(64, storeRecord(1))) << "no position 64";
}

}  // namespace
