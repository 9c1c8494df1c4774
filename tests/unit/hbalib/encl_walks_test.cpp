// The enclosure walks over received SES pages: the configuration record,
// element offsets, the status records, the two pages the library sends and
// the slots of page 0x0A; and the hostile forms, which are refused or read
// as absent elements, never past the bytes that arrived.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItEnclPages.h"
#include "hbalib/src/common/source/ItEnclosure.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/encl_fixture.h"

using namespace encl_test;
using namespace qjit;

namespace {

// Two power supplies, four temperature sensors, eight array device slots
// and a voltage sensor in the primary; a fan group of a secondary.
const std::vector<TypeHeader> kHeaders = {
    {QJ_SES_POWER_SUPPLY, 2, 0, "PSU"},
    {QJ_SES_TEMP_SENSOR, 4, 0, "Temperature"},
    {QJ_SES_ARRAY_DEVICE_SLOT, 8, 0, "Slots"},
    {QJ_SES_VOLTAGE_SENSOR, 1, 0, ""},
    {QJ_SES_COOLING, 3, 1, "Fans of the second"},
};

std::unique_ptr<QJ_ENCL_CONFIG_T> parsed(const Bytes& page, U32* rval = nullptr) {
    auto c = std::make_unique<QJ_ENCL_CONFIG_T>();
    const U32 r = ParseEnclConfig(page.data(), U32(page.size()), c.get());
    if (rval != nullptr)
        *rval = r;
    return c;
}

const U8* bytesOf(const QJ_ENCL_CONFIG_T* c) { return reinterpret_cast<const U8*>(c); }

TEST(EnclWalks, ConfigurationKeepsThePrimaryView) {
    const Bytes page = configPage(kHeaders, 0x0A0B0C0D, 4, 1);
    U32 rval = 1;
    auto c = parsed(page, &rval);
    ASSERT_EQ(rval, 0u);
    EXPECT_EQ(c->vendorSpecificLen, 4u);
    EXPECT_EQ(c->typeDsrptHdrLen, 16u) << "the primary's four headers only";
    EXPECT_EQ(c->typeDsrptTxtLen, 3u + 11u + 5u);
    EXPECT_EQ(0, std::memcmp(c->configPageHdr, page.data(), 8));
    EXPECT_EQ(c->configPageHdr[1], 1) << "the secondary's count is kept";
    // Descriptor header and body as received, vendor-specific bytes included.
    EXPECT_EQ(0, std::memcmp(bytesOf(c.get()) + 24, page.data() + 8, 44));
    const U8* headers = bytesOf(c.get()) + 64 + 4;
    EXPECT_EQ(headers[0], QJ_SES_POWER_SUPPLY);
    EXPECT_EQ(headers[12], QJ_SES_VOLTAGE_SENSOR);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(headers + 16), 19), "PSUTemperatureSlots")
        << "the texts from the start of the text area, behind all five headers";
}

TEST(EnclWalks, ElementOffsetsFollowTheHeaders) {
    auto c = parsed(configPage(kHeaders));
    struct Case {
        U8 type;
        U32 index;
        U32 offset;
    } cases[] = {
        {QJ_SES_POWER_SUPPLY, 0, 12},         // page header, PS overall
        {QJ_SES_POWER_SUPPLY, 1, 16},
        {QJ_SES_TEMP_SENSOR, 0, 8 + 4 * 3 + 4},  // past PS overall and two PSUs
        {QJ_SES_ARRAY_DEVICE_SLOT, 7, 8 + 4 * 8 + 4 + 28},
        {QJ_SES_VOLTAGE_SENSOR, 0, 8 + 4 * 17 + 4},
        {QJ_SES_COOLING, 0, 8 + 4 * 19},  // not the primary's: past all its elements
    };
    for (const Case& k : cases)
        EXPECT_EQ(SESEnclGetElemOffset(c.get(), k.type, k.index), k.offset) << int(k.type) << "/" << k.index;
    c->configPageHdr[0] = 2;
    EXPECT_EQ(SESEnclGetElemOffset(c.get(), QJ_SES_POWER_SUPPLY, 0), 0u) << "not a configuration page";
}

TEST(EnclWalks, StatusEntriesAreTheElementsAsTheyStand) {
    auto c = parsed(configPage(kHeaders));
    const Bytes page2 = elementPage(2, kHeaders);
    std::vector<U8> buffer(QJ_ENCL_STATUS_HDR_SIZE + 8 * 14, 0);
    auto* s = reinterpret_cast<QJ_ENCL_STATUS_T*>(buffer.data());
    s->slotCount = 8;
    s->psCount = 2;
    s->tempSensorCount = 4;
    FillEnclStatus(c.get(), s, page2.data(), U32(page2.size()));
    // Slots first (positions 9-16 of the page), then PSUs (1-2), then temperatures (4-7).
    const U8 expected[] = {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 4, 5, 6, 7};
    for (U32 i = 0; i < 14; ++i) {
        const U8 position = expected[i];
        const U32 element = U32(0x40 + position) | 0x11u << 8 | 0x22u << 16 | U32(0x30 + position) << 24;
        EXPECT_EQ(s->entry[i].element, element) << i;
        EXPECT_EQ(s->entry[i].status, U32((0x40 + position) & 0x0F)) << i;
    }
}

TEST(EnclWalks, ExtendedStatusGroupsByTypeAndTurnsVoltages) {
    auto c = parsed(configPage(kHeaders));
    Bytes page2 = elementPage(2, kHeaders);
    const U32 voltage = SESEnclGetElemOffset(c.get(), QJ_SES_VOLTAGE_SENSOR, 0);
    page2[voltage + 2] = 0x01;  // 2.60 V as 0x0104 big-endian
    page2[voltage + 3] = 0x04;
    std::vector<U8> buffer(QJ_ENCL_STATUS_EX_HDR_SIZE + 8 * 15, 0);
    auto* s = reinterpret_cast<QJ_ENCL_STATUS_EX_T*>(buffer.data());
    s->count[QJ_SES_POWER_SUPPLY - 1] = 2;
    s->count[QJ_SES_TEMP_SENSOR - 1] = 4;
    s->count[QJ_SES_VOLTAGE_SENSOR - 1] = 1;
    s->count[QJ_SES_ARRAY_DEVICE_SLOT - 1] = 8;
    FillEnclStatusEx(c.get(), s, page2.data(), U32(page2.size()));
    EXPECT_EQ(s->entry[0].status, U32(0x41 & 0x0F)) << "type 2 first";
    EXPECT_EQ(s->entry[2].element & 0xFF, U32(0x44)) << "then type 4";
    U8 v[4];
    std::memcpy(v, &s->entry[6].element, 4);
    EXPECT_EQ(v[2] | v[3] << 8, 0x0104) << "the voltage in host order";
    for (U32 i = 7; i < 15; ++i)
        EXPECT_EQ(s->entry[i].element, 0u) << "array device slots keep their zero bytes";
}

TEST(EnclWalks, ThresholdOutCarriesTheNewWarningsAtTheOverallElement) {
    auto c = parsed(configPage(kHeaders));
    Bytes page5 = elementPage(5, kHeaders, 0x00000007);
    const U32 sensor0 = SESEnclGetElemOffset(c.get(), QJ_SES_TEMP_SENSOR, 0);
    const U8 limits[] = {70, 60, 10, 5};  // high critical, high warning, low warning, low critical
    std::memcpy(page5.data() + sensor0, limits, 4);
    struct Case {
        U8 high, low;
        U32 rval;
    } cases[] = {{65, 12, 0}, {70, 12, QJ_STATUS_INVALID_PARAMETER}, {65, 5, QJ_STATUS_INVALID_PARAMETER},
                 {69, 6, 0}};
    for (const Case& k : cases) {
        std::vector<U8> out;
        ASSERT_EQ(BuildThresholdOut(c.get(), page5.data(), U32(page5.size()), k.high, k.low, &out), k.rval)
            << int(k.high) << "/" << int(k.low);
        if (k.rval != 0)
            continue;
        Bytes expected(page5.size(), 0);
        std::memcpy(expected.data(), page5.data(), 8);
        const U8 overall[] = {70, k.high, k.low, 5};
        std::memcpy(expected.data() + sensor0 - 4, overall, 4);
        EXPECT_EQ(out, expected) << "the page length the enclosure gave, nothing else set";
    }
}

TEST(EnclWalks, PowerOffCarriesTheGenerationCodeRead) {
    auto c = parsed(configPage(kHeaders));
    const Bytes page2 = elementPage(2, kHeaders, 0x0000002A);
    std::vector<U8> out;
    ASSERT_EQ(BuildPowerOffControl(c.get(), page2.data(), U32(page2.size()), &out), 0u);
    Bytes expected(page2.size(), 0);
    expected[0] = 2;
    std::memcpy(expected.data() + 2, page2.data() + 2, 6);
    expected[8] = 0x80;  // the power supplies' overall element: SELECT, RQST ON clear
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out[7], 0x2A);
}

TEST(EnclWalks, AdditionalStatusCountsSasDeviceSlots) {
    std::vector<Aes> slots;
    for (U8 s = 4; s <= 27; ++s)
        slots.push_back({true, false, 6, 0, s, 0x5000C50000000000ULL + s});
    slots.push_back({true, true, 6, 0, 1, 0x5000C500000000F1ULL});   // invalid
    slots.push_back({true, false, 3, 0, 2, 0x5000C500000000F2ULL});  // not SAS
    slots.push_back({true, false, 6, 1, 3, 0});                      // an expander descriptor
    const Bytes page = aesPage(slots);
    // Drives of enclosure 9 in slots 5 and 7 (the first entry of a slot is taken), one of another.
    std::vector<U8> listBytes(QJ_ENCL_PD_LIST_SIZE, 0);
    auto* list = reinterpret_cast<KX_PD_LIST*>(listBytes.data());
    const struct {
        U16 id, encl;
        U8 slot;
    } drives[] = {{9, 9, 0}, {20, 9, 5}, {21, 9, 7}, {21, 9, 7}, {22, 3, 6}};
    for (const auto& d : drives) {
        KX_PD_ADDRESS& a = list->addr[list->count++];
        a.deviceId = d.id;
        a.enclDeviceId = d.encl;
        a.slotNumber = d.slot;
    }
    std::vector<U16> ids(24, 0xFFFF);
    const QJ_AES_SLOTS r =
        WalkAdditionalElementStatus(page.data(), U32(page.size()), 9, list, list->count, ids.data(), 24);
    EXPECT_EQ(r.count, 24u);
    EXPECT_EQ(r.offsetValid, 1);
    EXPECT_EQ(r.slotOffset, 4);
    EXPECT_EQ(ids[0], 20);
    EXPECT_EQ(ids[1], 21);
    EXPECT_EQ(ids[2], 0xFFFF) << "only the drives of this enclosure in a counted slot";

    // Without the element index: the drives are found by the phy's address.
    const Bytes plain = aesPage({{false, false, 6, 0, 0, 0x5000C500000000AAULL}, {false, false, 6, 0, 0, 0}});
    list->addr[1].sasAddr[1] = 0x5000C500000000AAULL;
    std::vector<U16> one(1, 0xFFFF);
    const QJ_AES_SLOTS p = WalkAdditionalElementStatus(plain.data(), U32(plain.size()), 9, list, list->count,
                                                       one.data(), 1);
    EXPECT_EQ(p.count, 2u);
    EXPECT_EQ(p.slotOffset, 0xFFFF);
    EXPECT_EQ(one[0], 20);
}

// Forms an enclosure may answer with: each is refused, or the elements past
// the bytes read are absent.
TEST(EnclWalks, HostileFormsStayWithinThePage) {
    const Bytes good = configPage(kHeaders);
    struct Case {
        const char* name;
        Bytes page;
        U32 received;  // 0: all of it
    };
    std::vector<Case> refused;
    Bytes p = good;
    p[1] = 40;  // forty secondaries, whose descriptors are not there
    refused.push_back({"secondary count past the page", p, 0});
    p = good;
    p[8 + 3] = 250;  // the primary's descriptor runs past the page
    refused.push_back({"descriptor length past the page", p, 0});
    p = good;
    p[8 + 2] = 200;  // 200 headers
    refused.push_back({"header count past the page", p, 0});
    p = good;
    p[8 + 40 + 3] = 255;  // first header's text length
    refused.push_back({"text length past the page", p, 0});
    refused.push_back({"page cut short on arrival", good, U32(good.size() - 25)});
    refused.push_back({"fewer than eight bytes", good, 6});
    {
        std::vector<TypeHeader> many;
        for (int i = 0; i < 255; ++i)
            many.push_back({QJ_SES_COOLING, 1, 0, "abcdefghijklmnopqrstuvwxyz"});
        refused.push_back({"headers and texts past the record", configPage(many, 1, 200), 0});
    }
    for (const Case& k : refused) {
        auto c = std::make_unique<QJ_ENCL_CONFIG_T>();
        const U32 n = k.received ? k.received : U32(k.page.size());
        EXPECT_EQ(ParseEnclConfig(k.page.data(), n, c.get()), U32(QJ_STATUS_INVALID_PARAMETER)) << k.name;
    }

    // A status page shorter than the configuration says: the missing
    // elements are zero; the page length field counts, not the buffer.
    auto c = parsed(good);
    Bytes page2 = elementPage(2, kHeaders);
    const U32 cut = SESEnclGetElemOffset(c.get(), QJ_SES_TEMP_SENSOR, 2);
    putBe16(page2, 2, cut - 4);
    std::vector<U8> buffer(QJ_ENCL_STATUS_HDR_SIZE + 8 * 4, 0);
    auto* s = reinterpret_cast<QJ_ENCL_STATUS_T*>(buffer.data());
    s->tempSensorCount = 4;
    FillEnclStatus(c.get(), s, page2.data(), SesValidBytes(page2.data(), U32(page2.size())));
    EXPECT_NE(s->entry[1].element, 0u);
    EXPECT_EQ(s->entry[2].element, 0u) << "past the page length";
    EXPECT_EQ(s->entry[3].status, 0u);

    // Set and shutdown refuse an element past the page.
    Bytes shortPage(12, 0);
    shortPage[0] = 5;
    putBe16(shortPage, 2, 8);
    std::vector<U8> out;
    EXPECT_EQ(BuildThresholdOut(c.get(), shortPage.data(), U32(shortPage.size()), 50, 10, &out),
              U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_EQ(BuildPowerOffControl(c.get(), shortPage.data(), 8, &out), U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_TRUE(out.empty());
    // A type the configuration lacks has no element to set, however long the page.
    auto fansOnly = parsed(configPage({{QJ_SES_COOLING, 2, 0, ""}}));
    const Bytes longPage = elementPage(5, kHeaders);
    EXPECT_EQ(BuildThresholdOut(fansOnly.get(), longPage.data(), U32(longPage.size()), 50, 10, &out),
              U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_EQ(BuildPowerOffControl(fansOnly.get(), longPage.data(), U32(longPage.size()), &out),
              U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_TRUE(out.empty());

    // Page 0x0A: a descriptor whose length runs past the page ends the walk.
    Bytes aes = aesPage({{true, false, 6, 0, 0, 1}, {true, false, 6, 0, 1, 2}});
    aes[8 + 36 + 1] = 200;
    EXPECT_EQ(WalkAdditionalElementStatus(aes.data(), U32(aes.size()), 9, nullptr, 0, nullptr, 0).count, 1u);
    EXPECT_EQ(WalkAdditionalElementStatus(aes.data(), 8 + 20, 9, nullptr, 0, nullptr, 0).count, 0u)
        << "a descriptor cut on arrival";

    // A drive list whose count runs past its bytes.
    std::vector<U8> listBytes(8 + 24 * 2, 0);
    reinterpret_cast<KX_PD_LIST*>(listBytes.data())->count = 300;
    EXPECT_EQ(DriveListCount(reinterpret_cast<KX_PD_LIST*>(listBytes.data()), U32(listBytes.size())), 2u);
}

TEST(EnclWalks, ElementHealthCountsCodesOneToSeven) {
    QJ_ENCL_ELEM_HEALTH_T h{};
    for (U8 code = 0; code <= 15; ++code)
        FillEnclElemHealth(code, &h);
    FillEnclElemHealth(QJ_SES_STATUS_CRITICAL, &h);
    const U16 expected[8] = {1, 2, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(0, std::memcmp(&h, expected, sizeof h));
    U8 swapped[3] = {};
    const U8 in[3] = {1, 2, 3};
    SwapBytes(in, swapped, 3);
    EXPECT_EQ(swapped[0], 3);
    EXPECT_EQ(swapped[2], 1);
}

}  // namespace
