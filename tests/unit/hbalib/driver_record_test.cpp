// The reader of driver records: an answer is taken only when the driver
// wrote its last byte; one that leaves the mark is asked once more with
// another, so a record whose real last byte equals the first mark is not
// taken for cut.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hbalib/src/core/QjDriverRecord.h"

namespace {

using qjcore::QJRecordAnswer;

// A driver that answers each call with the bytes it would write (how many
// of the record, the record's own value of its last byte), or refuses.
struct Answer {
    bool refuse;
    size_t written;  // bytes written from the start
    U8 lastValue;    // the record's real last byte
};

struct Case {
    const char* name;
    std::vector<Answer> answers;
    QJRecordAnswer expected;
    size_t calls;
    U8 lastByteAfter;  // what the caller reads at the end (Whole only)
};

constexpr size_t kSize = 32;

TEST(DriverRecord, ARecordIsTakenOnlyWhenItsLastByteWasWritten) {
    const Case cases[] = {
        {"whole at once", {{false, kSize, 0x00}}, QJRecordAnswer::Whole, 1, 0x00},
        {"refused", {{true, 0, 0}}, QJRecordAnswer::Refused, 1, 0},
        {"empty twice", {{false, 0, 0}, {false, 0, 0}}, QJRecordAnswer::Cut, 2, 0},
        {"cut at half twice", {{false, kSize / 2, 0}, {false, kSize / 2, 0}}, QJRecordAnswer::Cut, 2, 0},
        {"cut by one byte twice", {{false, kSize - 1, 0}, {false, kSize - 1, 0}}, QJRecordAnswer::Cut, 2, 0},
        {"cut once, then whole", {{false, 0, 0}, {false, kSize, 0x11}}, QJRecordAnswer::Whole, 2, 0x11},
        {"cut once, then refused", {{false, 0, 0}, {true, 0, 0}}, QJRecordAnswer::Refused, 2, 0},
        // The real last byte is the first mark: asked again, it is not the second.
        {"last byte equal to the first mark", {{false, kSize, qjcore::QJ_RECORD_MARK_FIRST},
                                               {false, kSize, qjcore::QJ_RECORD_MARK_FIRST}},
         QJRecordAnswer::Whole, 2, qjcore::QJ_RECORD_MARK_FIRST},
        // Equal to the second mark: the first already tells it was written.
        {"last byte equal to the second mark", {{false, kSize, qjcore::QJ_RECORD_MARK_SECOND}},
         QJRecordAnswer::Whole, 1, qjcore::QJ_RECORD_MARK_SECOND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        U8 record[kSize] = {};
        size_t calls = 0;
        const QJRecordAnswer got = qjcore::QJReadDriverRecord(record, kSize - 1, nullptr, [&] {
            const Answer& a = c.answers.at(calls++);
            if (a.refuse)
                return -1;
            U8 full[kSize];
            std::memset(full, 0x33, sizeof full);
            full[kSize - 1] = a.lastValue;
            std::memcpy(record, full, a.written);
            return 0;
        });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(calls, c.calls);
        if (c.expected == QJRecordAnswer::Whole) {
            EXPECT_EQ(record[kSize - 1], c.lastByteAfter);
        }
    }
}

// The request parts before the last byte stay as the caller set them.
TEST(DriverRecord, OnlyTheLastByteIsMarked) {
    U8 record[12];
    std::memset(record, 0x42, sizeof record);
    std::vector<U8> seen;
    qjcore::QJReadDriverRecord(record, sizeof record - 1, nullptr, [&] {
        seen.assign(record, record + sizeof record - 1);
        return -1;
    });
    EXPECT_EQ(seen, std::vector<U8>(sizeof record - 1, 0x42));
}

}  // namespace
