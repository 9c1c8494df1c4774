// The SAS topology change list as both libraries walk it: which entries go
// to the library's device step, which give a wide-port record, where the
// list ends, and that a list counting more entries than its data bytes hold
// is read no further than they go.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjEventMap.h"

namespace {

using qjcore::QJMapOutput;

constexpr U32 kContext = 0x1234;
constexpr U16 kEnclosure = 0x0203;

U32 gNowReads = 0;
U32 fakeNow() {
    ++gNowReads;
    return 77;
}

const qjcore::QJ_EVENT_DESCRIPTION* sharedRow(U32 code) {
    return code < KX_EVT_COUNT ? &qjcore::EventDescription[code] : nullptr;
}

struct Entry {
    U16 handle;
    U8 linkRate;
    U8 reason;
};

// A list's data bytes, 192 and more behind them: enclosure handle,
// `counted` entries, start phy 4 on port 2, and the entries given (the rest
// zero).
using Data = std::array<U8, 256>;
Data list(const std::vector<Entry>& entries, U8 counted) {
    Data d{};
    d[0] = kEnclosure & 0xFF;
    d[1] = kEnclosure >> 8;
    d[8] = counted;
    d[9] = 4;
    d[11] = 2;
    for (size_t i = 0; i < entries.size(); ++i) {
        U8* e = d.data() + 12 + 4 * i;
        e[0] = U8(entries[i].handle & 0xFF);
        e[1] = U8(entries[i].handle >> 8);
        e[2] = entries[i].linkRate;
        e[3] = entries[i].reason;
    }
    return d;
}

struct Walk {
    std::vector<std::pair<U16, U8>> devices;  // handle, reason
    std::vector<KX_EVT_DETAIL> records;
    U32 fullCalls = 0;
};

Walk walk(const Data& d, U32 capacity, bool deviceTakesMore = true) {
    Walk w;
    w.records.resize(capacity + 1);
    KX_EVT_CLASS_LOCALE all;
    all.w = 0;
    all.kxEventClassLocale.eventClass = -2;
    all.kxEventClassLocale.locale = 0xFFFF;
    QJMapOutput out{all, w.records.data(), capacity, sharedRow};
    gNowReads = 0;
    qjcore::QJMapSasTopology(
        out, d.data(), kContext, fakeNow,
        [&](U16 handle, U8 reason, U16 enclosure) {
            EXPECT_EQ(kEnclosure, enclosure);
            w.devices.emplace_back(handle, reason);
            return deviceTakesMore;
        },
        [&] { ++w.fullCalls; });
    w.records.resize(out.produced);
    return w;
}

TEST(EventMapTopologyTest, EachReasonGoesWhereItBelongs) {
    // Rates: current in the high nibble, previous in the low; above 7 a link.
    const Walk w = walk(list({{0x11, 0, 1},
                              {0x12, 0, 2},
                              {0x13, 0x09, 3},
                              {0x14, 0x90, 3},
                              {0x15, 0x99, 3},
                              {0x16, 0x00, 3},
                              {0x17, 0, 4},
                              {0x18, 0, 0x21}},
                             8),
                        8);
    const std::vector<std::pair<U16, U8>> devices{{0x11, 1}, {0x12, 2}, {0x18, 1}};
    EXPECT_EQ(devices, w.devices) << "the reason is the low nibble";
    ASSERT_EQ(2u, w.records.size());
    EXPECT_EQ(223u, w.records[0].code);
    EXPECT_EQ(2u, w.records[0].args.portPhy.port);
    EXPECT_EQ(6u, w.records[0].args.portPhy.phy) << "start phy plus the entry's position";
    EXPECT_EQ(std::string("SAS wide port 2 lost link on PHY 6"), w.records[0].description);
    EXPECT_EQ(224u, w.records[1].code);
    EXPECT_EQ(7u, w.records[1].args.portPhy.phy);
    for (const KX_EVT_DETAIL& r : w.records) {
        EXPECT_EQ(kContext, r.seqNum);
        EXPECT_EQ(77u, r.timeStamp);
    }
    EXPECT_EQ(2u, gNowReads) << "the clock is read for a record made, not for a phy without one";
    EXPECT_EQ(0u, w.fullCalls);
}

TEST(EventMapTopologyTest, TheListEndsWhereTheOutputOrTheDeviceStepDoes) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        U32 capacity;
        bool deviceTakesMore;
        size_t devices, records;
        U32 fullCalls;
    };
    const std::vector<Case> cases = {
        {"a wide port with no room ends it",
         {{1, 0x09, 3}, {2, 0x09, 3}, {3, 0, 1}},
         1,
         true,
         0,
         1,
         1},
        {"a phy without a record needs no room", {{1, 0x99, 3}, {2, 0, 1}}, 0, true, 1, 0, 0},
        {"a full device step ends it", {{1, 0, 1}, {2, 0, 2}, {3, 0x09, 3}}, 4, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const Walk w = walk(list(c.entries, U8(c.entries.size())), c.capacity, c.deviceTakesMore);
        EXPECT_EQ(c.devices, w.devices.size()) << c.name;
        EXPECT_EQ(c.records, w.records.size()) << c.name;
        EXPECT_EQ(c.fullCalls, w.fullCalls) << c.name;
    }
}

TEST(EventMapTopologyTest, ACountBeyondTheDataBytesReadsOnlyWhatTheyHold) {
    // Entries behind the data bytes too, where a walk too far would find them.
    std::vector<Entry> entries;
    for (U16 i = 0; i < 60; ++i)
        entries.push_back({U16(0x100 + i), 0, 1});
    const Walk w = walk(list(entries, 255), 0);
    ASSERT_EQ(45u, w.devices.size());
    EXPECT_EQ(0x100 + 44, w.devices.back().first);
}

}  // namespace
