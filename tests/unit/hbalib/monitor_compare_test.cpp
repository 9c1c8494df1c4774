// The enclosure monitor's comparison of two extended status records: each
// change of a power supply, fan or temperature sensor and the event it
// raises, in order; entries placed by each record's own counts and read
// only from the bytes its size says were filled.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItEventMonitor.h"
#include "libmods/DataPro/QjEnclRecords.h"

using namespace qjit;

namespace {

// Byte 3 of each element, by type; `slots` device-slot entries (type 1)
// come first, as they do in the record.
struct Elements {
    U8 slots = 0;
    std::vector<U8> psu, fans, temps;
    U32 size = 0;  // 0: what the counts give
};

std::vector<U8> record(const Elements& e) {
    std::vector<U8> b(QJ_ENCL_STATUS_EX_BUFFER, 0);
    b[6 + QJ_SES_DEVICE_SLOT - 1] = e.slots;
    b[6 + QJ_SES_POWER_SUPPLY - 1] = U8(e.psu.size());
    b[6 + QJ_SES_COOLING - 1] = U8(e.fans.size());
    b[6 + QJ_SES_TEMP_SENSOR - 1] = U8(e.temps.size());
    U32 pos = e.slots;
    for (const std::vector<U8>* group : {&e.psu, &e.fans, &e.temps})
        for (U8 v : *group) {
            b[QJ_ENCL_STATUS_EX_HDR_SIZE + 8 * pos + 3] = v;
            b[QJ_ENCL_STATUS_EX_HDR_SIZE + 8 * pos] = 1;  // status OK, never read
            ++pos;
        }
    const U32 size = e.size ? e.size : QJ_ENCL_STATUS_EX_HDR_SIZE + 8 * pos;
    std::memcpy(b.data(), &size, sizeof size);
    return b;
}

struct Raised {
    U32 code;
    int eventClass;
    U32 index;
    bool operator==(const Raised& o) const {
        return code == o.code && eventClass == o.eventClass && index == o.index;
    }
};
std::ostream& operator<<(std::ostream& os, const Raised& r) {
    return os << "{" << r.code << ", " << r.eventClass << ", " << r.index << "}";
}

std::vector<Raised> compare(const Elements& before, const Elements& now) {
    const std::vector<U8> a = record(before), b = record(now);
    std::vector<Raised> out;
    for (const QJ_ENCL_CHANGE& c : CompareEnclosureStatus(a.data(), b.data()))
        out.push_back({c.code, c.eventClass, c.elementIndex});
    return out;
}

constexpr U8 kFail = 0x40, kOff = 0x10, kAcFail = 0x02;
constexpr U8 kUtWarn = 0x01, kUtFail = 0x02, kOtWarn = 0x04, kOtFail = 0x08;

struct Case {
    const char* what;
    Elements before, now;
    std::vector<Raised> raised;
};

TEST(MonitorCompare, EachChangeRaisesItsEvent) {
    const Case cases[] = {
        {"nothing changed", {0, {0, kOff}, {3}, {0}}, {0, {0, kOff}, {3}, {0}}, {}},
        {"power supplies inserted: the new indexes only, no element compared",
         {0, {0}, {}, {}}, {0, {kFail, 0, kOff}, {}, {}}, {{172, 0, 1}, {172, 0, 2}}},
        {"power supplies removed", {0, {0, 0, 0}, {}, {}}, {0, {0}, {}, {}}, {{173, 1, 1}, {173, 1, 2}}},
        {"power supply failed", {0, {0, 0}, {}, {}}, {0, {0, kFail}, {}, {}}, {{171, 2, 1}}},
        {"power supply switched off", {0, {0}, {}, {}}, {0, {kOff}, {}, {}}, {{204, 1, 0}}},
        {"power supply switched on", {0, {kOff}, {}, {}}, {0, {0}, {}, {}}, {{205, 0, 0}}},
        {"power supply cable removed", {0, {0}, {}, {}}, {0, {kAcFail}, {}, {}}, {{206, 1, 0}}},
        {"power supply cable inserted", {0, {kAcFail}, {}, {}}, {0, {0}, {}, {}}, {{207, 0, 0}}},
        {"one power supply, three changes: in the order of the table",
         {0, {0}, {}, {}}, {0, {kFail | kOff | kAcFail}, {}, {}}, {{171, 2, 0}, {204, 1, 0}, {206, 1, 0}}},
        {"a failure that stays raises nothing more", {0, {kFail}, {}, {}}, {0, {kFail}, {}, {}}, {}},
        {"fans inserted", {0, {}, {1}, {}}, {0, {}, {1, 1, 1}, {}}, {{169, 0, 1}, {169, 0, 2}}},
        {"fan removed", {0, {}, {1, 1}, {}}, {0, {}, {1}, {}}, {{170, 1, 1}}},
        {"fan failed", {0, {}, {1}, {}}, {0, {}, {kFail | 1}, {}}, {{168, 2, 0}}},
        {"a fan that stays off raises nothing", {0, {}, {kOff}, {}}, {0, {}, {kOff}, {}}, {}},
        {"fan on again", {0, {}, {kOff | 2}, {}}, {0, {}, {2}, {}}, {{208, 0, 0}}},
        {"a fan switched off raises nothing", {0, {}, {4}, {}}, {0, {}, {kOff | 4}, {}}, {}},
        {"fan speed changed", {0, {}, {3, 3}, {}}, {0, {}, {3, 5}, {}}, {{243, 0, 1}}},
        {"fan failed, on again and slower", {0, {}, {kOff | 4}, {}}, {0, {}, {kFail | 2}, {}},
         {{168, 2, 0}, {208, 0, 0}, {243, 0, 0}}},
        {"temperature below warning", {0, {}, {}, {0}}, {0, {}, {}, {kUtWarn}}, {{177, 1, 0}}},
        {"temperature below error", {0, {}, {}, {0}}, {0, {}, {}, {kUtFail}}, {{178, 2, 0}}},
        {"temperature above warning", {0, {}, {}, {0}}, {0, {}, {}, {kOtWarn}}, {{179, 1, 0}}},
        {"temperature above error", {0, {}, {}, {0}}, {0, {}, {}, {kOtFail}}, {{180, 2, 0}}},
        {"temperature still above warning: raised at every poll",
         {0, {}, {}, {0, kOtWarn}}, {0, {}, {}, {0, kOtWarn}}, {{179, 1, 1}}},
        {"temperature back to normal", {0, {}, {}, {kOtWarn, kUtFail}}, {0, {}, {}, {0, 0}},
         {{233, 0, 0}, {233, 0, 1}}},
        {"temperature from warning to error: no return to normal",
         {0, {}, {}, {kOtWarn}}, {0, {}, {}, {kOtFail}}, {{180, 2, 0}}},
        {"temperature sensors compared by index whatever the count",
         {0, {}, {}, {kOtWarn}}, {0, {}, {}, {0, kUtWarn}}, {{233, 0, 0}, {177, 1, 1}}},
        {"power supplies, then fans, then temperature sensors",
         {0, {0}, {1}, {0}}, {0, {kOff}, {kFail | 1}, {kOtWarn}}, {{204, 1, 0}, {168, 2, 0}, {179, 1, 0}}},
        {"entries placed by each record's own slot count",
         {2, {kOff}, {1}, {kOtWarn}}, {5, {kOff}, {1}, {kOtWarn}}, {{179, 1, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare(c.before, c.now), c.raised) << c.what;
}

// A record whose size is beyond the buffer brought its header alone: its
// counts stand, its entries are not there, and nothing is read past the
// buffer however large the counts.
TEST(MonitorCompare, AHeaderOnlyRecordHasNoEntries) {
    Elements headerOnly{0, {0, 0}, {}, {}};
    headerOnly.size = QJ_ENCL_STATUS_EX_BUFFER + 8;
    std::vector<U8> before = record(headerOnly);
    before[6 + QJ_SES_DEVICE_SLOT - 1] = 255;
    before[6 + QJ_SES_COOLING - 1] = 255;
    before[6 + QJ_SES_TEMP_SENSOR - 1] = 255;
    // Bytes where a record of those counts would keep its entries: never read.
    std::memset(before.data() + QJ_ENCL_STATUS_EX_HDR_SIZE, 0xFF, 64);
    const std::vector<U8> now = record({0, {kOff, 0}, {}, {0}});
    std::vector<Raised> out;
    for (const QJ_ENCL_CHANGE& c : CompareEnclosureStatus(before.data(), now.data()))
        out.push_back({c.code, c.eventClass, c.elementIndex});
    // The power supplies keep their count: element 0 is compared with an
    // absent (zero) entry. The fans' count fell from 255 to 0; the
    // temperature sensor finds no previous entry.
    std::vector<Raised> expected = {{204, 1, 0}};
    for (U32 i = 0; i < 255; ++i)
        expected.push_back({170, 1, i});
    EXPECT_EQ(out, expected);
}

// The record of one change: what the delivery and the tool read of it.
TEST(MonitorCompare, TheEventRecordOfAChange) {
    const KX_EVT_DETAIL r = fillEnclosureEventDetails({204, 1, 1}, 2, 0x0005);
    EXPECT_EQ(r.code, 204u);
    EXPECT_EQ(r.cl.kxEventClassLocale.locale, 4);
    EXPECT_EQ(r.cl.kxEventClassLocale.eventClass, 1);
    EXPECT_EQ(r.argType, 23);
    EXPECT_EQ(r.args.pdIndex.pd.deviceId, 0x0005);
    EXPECT_EQ(r.args.pdIndex.pd.enclIndex, 2);
    EXPECT_EQ(r.args.pdIndex.index, 1u);
    EXPECT_STREQ(r.description, "Enclosure 2 Power supply 1 switched off");
    EXPECT_NE(r.timeStamp, 0u);
    const KX_EVT_DETAIL hex = fillEnclosureEventDetails({172, 0, 0}, 26, 0x0007);
    EXPECT_STREQ(hex.description, "Enclosure 1a power supply 0 inserted") << "the enclosure index in hexadecimal";
}

}  // namespace
