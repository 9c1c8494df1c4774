// The SES page decoders on small hand-made pages: where an element's
// status lies in the status page, how the two records count and fill, and
// what a page that does not hold what its configuration lists gives.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/EnclSes.h"
#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "libmods/PelUtil/json/elements.h"

namespace {

using Types = std::vector<std::pair<U8, U8>>;  // element type, possible elements

// Page 1 with the given type headers after an enclosure descriptor carrying
// `vendorSpecific` extra bytes.
ENCL_CONFIG_T configOf(const Types& types, size_t vendorSpecific = 0, U8 pageCode = 1) {
    ENCL_CONFIG_T c;
    std::memset(&c, 0, sizeof(c));
    U8* p = c.configPageBuffer;
    p[0] = pageCode;
    p[10] = static_cast<U8>(types.size());
    p[11] = static_cast<U8>(36 + vendorSpecific);
    size_t at = 48 + vendorSpecific;
    for (const auto& t : types) {
        p[at] = t.first;
        p[at + 1] = t.second;
        p[at + 3] = 5;  // text length
        at += 4;
    }
    EXPECT_TRUE(enclses::deriveConfig(c));
    return c;
}

// Page 2 for the types: element k of type position p has status code
// `code(p, k)` in byte 0 and p, k in bytes 2 and 3.
std::vector<U8> statusPageOf(const Types& types, U8 (*code)(size_t, size_t)) {
    std::vector<U8> page(8, 0);
    page[0] = 2;
    for (size_t p = 0; p < types.size(); ++p) {
        page.insert(page.end(), 4, 0);
        for (size_t k = 0; k < types[p].second; ++k) {
            const U8 e[4] = {code(p, k), 0, static_cast<U8>(p), static_cast<U8>(k)};
            page.insert(page.end(), e, e + 4);
        }
    }
    page[2] = static_cast<U8>((page.size() - 4) >> 8);
    page[3] = static_cast<U8>(page.size() - 4);
    return page;
}

U8 allOk(size_t, size_t) {
    return 1;
}

const json::Object& rowOf(const json::Object& report, const char* section, size_t i) {
    const json::Array& rows = report[section];
    return rows[i];
}

std::string textOf(const json::Object& row, const char* name) {
    return static_cast<const json::String&>(row[name]).Value();
}

long numberOf(const json::Object& row, const char* name) {
    return static_cast<const json::Number&>(row[name]).Value();
}

}  // namespace

TEST(SesDecoders, ElementOffsetsCountEveryTypeBefore) {
    struct Case {
        Types types;
        size_t vendorSpecific;
        U8 type;
        size_t num;
        size_t offset;
    };
    const Case cases[] = {
        // 40 slots, 2 power supplies, 3 fans: the second supply at 4 x (3 + 1 + 40 + 1).
        {{{1, 40}, {2, 2}, {3, 3}}, 0, 2, 1, 180},
        {{{1, 40}, {2, 2}, {3, 3}}, 8, 3, 0, 4 * (3 + 2 + 42)},
        // Sums past 255 are kept whole.
        {{{23, 200}, {1, 200}, {3, 1}}, 0, 3, 0, 4 * (3 + 2 + 400)},
        {{{1, 4}}, 0, 7, 0, 0},
    };
    for (const Case& c : cases) {
        const ENCL_CONFIG_T config = configOf(c.types, c.vendorSpecific);
        EXPECT_EQ(enclses::elementOffset(config, c.type, c.num), c.offset);
    }
    // Beyond what a 16-bit offset reaches the element cannot be placed.
    Types many(70, {0x80, 255});
    many.push_back({20, 1});
    ENCL_CONFIG_T big = configOf(many);
    EXPECT_GT(enclses::elementOffset(big, 20, 0), 0xFFFFu);
    EXPECT_EQ(ShowEncInfoCp::SESEnclGetElemOffset(&big, 20, 0), 0);
}

TEST(SesDecoders, ConfigurationFieldsAndItsBounds) {
    const ENCL_CONFIG_T c = configOf({{1, 12}, {2, 2}}, 4);
    EXPECT_EQ(c.vendorSpecificLen, 4u);
    EXPECT_EQ(c.typeDsrptHdrLen, 8u);
    EXPECT_EQ(c.typeDsrptTxtLen, 10u);
    // Type headers that would run past the 1008 bytes read are refused.
    ENCL_CONFIG_T past;
    std::memset(&past, 0, sizeof(past));
    past.configPageBuffer[0] = 1;
    past.configPageBuffer[10] = 255;
    past.configPageBuffer[11] = 251;
    EXPECT_FALSE(enclses::deriveConfig(past));
    // A page that is no configuration page places nothing.
    const ENCL_CONFIG_T notOne = configOf({{2, 2}}, 0, 0x11);
    EXPECT_EQ(enclses::elementOffset(notOne, 2, 0), 0u);
}

TEST(SesDecoders, PlainRecordCountsAndFills) {
    // Array-device slots listed before device slots: the later header gives
    // the count, and device elements win for the same slot numbers.
    const Types types = {{23, 3}, {2, 2}, {1, 3}, {3, 1}, {13, 4}, {7, 1}};
    const ENCL_CONFIG_T config = configOf(types);
    std::vector<U8> record(2048, 0);
    auto* s = reinterpret_cast<ENCL_STATUS_T*>(record.data());
    EXPECT_TRUE(enclses::countPlain(config, *s));
    EXPECT_EQ(s->slotCount, 3u);
    EXPECT_EQ(s->psCount, 2u);
    EXPECT_EQ(s->fanCount, 1u);
    EXPECT_EQ(s->simCount, 1u);
    EXPECT_EQ(s->size, 28u + 8 * 7);
    const std::vector<U8> page = statusPageOf(types, [](size_t p, size_t) {
        return static_cast<U8>(p == 0 ? 2 : 1);
    });
    ASSERT_TRUE(enclses::fillPlain(config, *s, page.data(), page.size()));
    for (size_t slot = 0; slot < 3; ++slot) {
        const ENCL_STATUS_ENTRY e = enclses::entryAt(s, ENCL_STATUS_HDR_SIZE, slot);
        EXPECT_EQ(e.statusCode, 1u) << slot;  // from the device elements
        U8 b[4];
        std::memcpy(b, &e.statusBytes, 4);
        EXPECT_EQ(b[2], 2) << slot;
        EXPECT_EQ(b[3], slot);
    }
    const ENCL_STATUS_ENTRY fan = enclses::entryAt(s, ENCL_STATUS_HDR_SIZE, 3 + 2);
    U8 fb[4];
    std::memcpy(fb, &fan.statusBytes, 4);
    EXPECT_EQ(fb[2], 3);

    // A status page that stops before the elements its configuration lists.
    const std::vector<U8> cut(page.begin(), page.begin() + 40);
    EXPECT_FALSE(enclses::fillPlain(config, *s, cut.data(), cut.size()));
}

TEST(SesDecoders, ExtendedRecordCountsEveryTypeAndReportsUnplaced) {
    const Types types = {{13, 2}, {1, 5}, {2, 1}, {18, 2}, {25, 3}};
    const ENCL_CONFIG_T config = configOf(types);
    std::vector<U8> record(2048, 0);
    auto* s = reinterpret_cast<ENCL_STATUS_EX_T*>(record.data());
    enclses::countEx(config, *s);
    EXPECT_EQ(s->keyPadEntryCount, 2);
    EXPECT_EQ(s->deviceCount, 5);
    EXPECT_EQ(s->voltageSensorCount, 2);
    EXPECT_EQ(s->sasConnectorCount, 3);
    EXPECT_EQ(s->size, 132u + 8 * 13);
    const std::vector<U8> page = statusPageOf(types, allOk);
    U8 type = 0;
    size_t number = 0;
    ASSERT_TRUE(enclses::fillEx(config, *s, page.data(), page.size(), &type, &number));
    EXPECT_EQ(type, 0);
    // The voltage sensors follow the types 1 to 17 in the run.
    const size_t firstVoltage = 5 + 1 + 2;
    const ENCL_STATUS_ENTRY v = enclses::entryAt(s, ENCL_STATUS_EX_HDR_SIZE, firstVoltage + 1);
    U8 b[4];
    std::memcpy(b, &v.statusBytes, 4);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 1);

    // Page 1 that is no configuration page: the supplies are counted but
    // cannot be placed, and element 0 is named.
    const ENCL_CONFIG_T notOne = configOf(types, 0, 0x21);
    std::vector<U8> other(2048, 0);
    auto* o = reinterpret_cast<ENCL_STATUS_EX_T*>(other.data());
    enclses::countEx(notOne, *o);
    ASSERT_TRUE(enclses::fillEx(notOne, *o, page.data(), page.size(), &type, &number));
    EXPECT_EQ(type, SES_ELMT_POWER_SUPPLY);
    EXPECT_EQ(number, 0u);
}

TEST(SesDecoders, StatusReportRows) {
    std::vector<U8> record(2048, 0);
    auto* s = reinterpret_cast<ENCL_STATUS_T*>(record.data());
    s->psCount = 2;
    s->tsCount = 2;
    const U8 elements[4][4] = {
        {0x02, 0, 0x08, 0x02},  // AC failed and DC over voltage: the later shows
        {0x01, 0, 0, 0x20},     // no condition
        {0x01, 0, 0, 0},        // 0 degrees + 20 offset
        {0x0C, 0, 45, 0},       // code 12
    };
    for (size_t i = 0; i < 4; ++i) {
        ENCL_STATUS_ENTRY e;
        std::memcpy(&e.statusBytes, elements[i], 4);
        e.statusCode = elements[i][0] & 0x0F;
        std::memcpy(record.data() + ENCL_STATUS_HDR_SIZE + 8 * i, &e, sizeof(e));
    }
    json::Object out;
    ShowEncInfoCp::PrintEnclStatus(s, out);
    EXPECT_EQ(textOf(rowOf(out, "Power Supply Info", 0), "State"), "DC Over Voltage");
    EXPECT_EQ(textOf(rowOf(out, "Power Supply Info", 1), "State"), "OK");
    EXPECT_EQ(numberOf(rowOf(out, "Temperature Sensor Info", 0), "Temperature"), -20);
    EXPECT_EQ(numberOf(rowOf(out, "Temperature Sensor Info", 1), "Temperature"), 25);
    EXPECT_EQ(textOf(rowOf(out, "Temperature Sensor Info", 1), "Status"), "INVALID STATUS VALUE");

    std::vector<U8> none(2048, 0);
    json::Object empty;
    ShowEncInfoCp::PrintEnclStatus(reinterpret_cast<ENCL_STATUS_T*>(none.data()), empty);
    ShowEncInfoCp::PrintEnclStatusEx(reinterpret_cast<ENCL_STATUS_EX_T*>(none.data()), empty);
    EXPECT_TRUE(empty.Empty());
}
