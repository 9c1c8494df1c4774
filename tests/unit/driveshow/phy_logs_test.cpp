// The drive operation status processor's reading of what drives send back:
// the SATA PHY event counter log, the SAS protocol-specific port page (both
// walked without reading past their buffer), the counter texts and the
// time left from a drive's progress entry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/drive/ShowDrvOpStatus.h"
#include "libmods/PelUtil/json/elements.h"

namespace {

constexpr size_t kLog = 512;

bool has(const json::Object& obj, const char* key) {
    return obj.Find(key) != obj.End();
}

std::string text(const json::Object& obj, const char* key) {
    return static_cast<const json::String&>(obj[key]).Value();
}

long number(const json::Object& obj, const char* key) {
    return static_cast<const json::Number&>(obj[key]).Value();
}

const json::Object& objectAt(const json::Array& rows, size_t i) {
    return static_cast<const json::Object&>(rows[i]);
}

// A 512-byte log on the heap, so that a read past its end is caught by the
// sanitizer build.
std::unique_ptr<U8[]> log512() {
    std::unique_ptr<U8[]> log(new U8[kLog]);
    std::memset(log.get(), 0, kLog);
    return log;
}

void putSataCounter(U8* log, size_t& pos, U16 identifier, unsigned long long value) {
    log[pos] = static_cast<U8>(identifier);
    log[pos + 1] = static_cast<U8>(identifier >> 8);
    const size_t length = ((identifier >> 12) & 7) * 2;
    for (size_t b = 0; b < length && b < 8; ++b)
        log[pos + 2 + b] = static_cast<U8>(value >> (8 * b));
    pos += 2 + length;
}

TEST(PhyLogs, CounterTextsByTheLowTwelveBits) {
    EXPECT_STREQ(ShowDrvOpStatus::find_phy_desc(0x00A),
                 "Signature device-to-host register FISes due to COMRESET");
    EXPECT_STREQ(ShowDrvOpStatus::find_phy_desc(0xC02),
                 "PM: corrupts CRC propagation of device-to-host FISes");
    EXPECT_STREQ(ShowDrvOpStatus::find_phy_desc(0x800B), "CRC errors within host-to-device FIS");
    EXPECT_EQ(ShowDrvOpStatus::find_phy_desc(0x001), nullptr);
    EXPECT_EQ(ShowDrvOpStatus::find_phy_desc(0x00C), nullptr);
}

TEST(PhyLogs, SataCountersNamedVendorAndUnnamed) {
    auto log = log512();
    size_t pos = 4;
    putSataCounter(log.get(), pos, 0x200B, 7);      // named, 4 bytes
    putSataCounter(log.get(), pos, 0x1001, 9);      // id 1: neither named nor a detail
    putSataCounter(log.get(), pos, 0x900B, 3);      // vendor bit on a named id
    putSataCounter(log.get(), pos, 0x4055, 65536);  // unnamed, 8 bytes
    json::Object drive;
    ShowDrvOpStatus::sataPhyEvents(log.get(), drive);
    EXPECT_EQ(text(drive, "CRC errors within host-to-device FIS"), "7");
    const json::Array& details =
        static_cast<const json::Array&>(static_cast<const json::Object&>(drive)["Details"]);
    ASSERT_EQ(details.Size(), 2u);
    const json::Object& vendor = objectAt(details, 0);
    EXPECT_EQ(text(vendor, "ID"), "0xb");
    EXPECT_EQ(number(vendor, "Vendor"), 1);
    EXPECT_EQ(number(vendor, "Data Length"), 2);
    EXPECT_EQ(text(vendor, "Value"), "   3");
    const json::Object& unnamed = objectAt(details, 1);
    EXPECT_EQ(text(unnamed, "ID"), "0x55");
    EXPECT_EQ(number(unnamed, "Vendor"), 0);
    EXPECT_EQ(number(unnamed, "Data Length"), 8);
    EXPECT_EQ(text(unnamed, "Value"), "65536");
}

TEST(PhyLogs, SataLogEndingAtOnceOrAtItsEnd) {
    auto empty = log512();
    json::Object none;
    ShowDrvOpStatus::sataPhyEvents(empty.get(), none);
    EXPECT_TRUE(none.Empty());

    // A counter whose value would run past the log ends the walk; the one
    // before it is kept.
    auto full = log512();
    size_t pos = 4;
    while (pos < 504)
        putSataCounter(full.get(), pos, 0x1001, 1);
    putSataCounter(full.get(), pos, 0x1009, 2);
    full[pos] = 0x0B;
    full[pos + 1] = 0x40;  // 8 bytes announced, 2 left
    json::Object drive;
    ShowDrvOpStatus::sataPhyEvents(full.get(), drive);
    EXPECT_EQ(text(drive, "Transition from drive PHYRDY to drive PHYRDYn"), "2");
    EXPECT_FALSE(has(drive, "CRC errors within host-to-device FIS"));
}

// A protocol-specific port page of `ports` ports of `phys` PHYs each.
std::vector<U8> portPage(int ports, int phys) {
    std::vector<U8> page(4, 0);
    page[0] = 0x18;
    page[1] = 0x01;
    for (int p = 0; p < ports; ++p) {
        std::vector<U8> param(8 + 48 * phys, 0);
        param[1] = static_cast<U8>(p + 1);
        param[3] = static_cast<U8>(param.size() - 4);
        param[7] = static_cast<U8>(phys);
        for (int n = 0; n < phys; ++n) {
            U8* d = &param[8 + 48 * n];
            d[1] = static_cast<U8>(n);
            d[3] = 44;
            d[35] = static_cast<U8>(10 * p + n);  // invalid dwords
            d[39] = 2;
            d[43] = 3;
            d[47] = 4;
        }
        page.insert(page.end(), param.begin(), param.end());
    }
    const size_t length = page.size() - 4;
    page[2] = static_cast<U8>(length >> 8);
    page[3] = static_cast<U8>(length);
    return page;
}

std::unique_ptr<U8[]> inLog(const std::vector<U8>& page) {
    auto log = log512();
    std::memcpy(log.get(), page.data(), page.size() < kLog ? page.size() : kLog);
    return log;
}

TEST(PhyLogs, SasPortsAndTheirPhys) {
    auto log = inLog(portPage(2, 4));
    json::Object row;
    row["Drive-ID"] = json::String("/c0/e252/s0");
    json::Array phys;
    ASSERT_TRUE(ShowDrvOpStatus::sasPhyCounters(log.get(), row, phys));
    ASSERT_EQ(phys.Size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const json::Object& r = objectAt(phys, i);
        EXPECT_EQ(text(r, "Drive-ID"), "/c0/e252/s0");
        EXPECT_EQ(number(r, "PortNum"), i < 4 ? 1 : 2);
        EXPECT_EQ(number(r, "PhyNo"), static_cast<long>(i % 4));
        EXPECT_EQ(number(r, "InvalDwdCnt"), static_cast<long>(10 * (i / 4) + i % 4));
        EXPECT_EQ(number(r, "RungDispartyErrCnt"), 2);
        EXPECT_EQ(number(r, "LosOfDwrdSynCnt"), 3);
        EXPECT_EQ(number(r, "PhyResetPrbCnt"), 4);
    }
    EXPECT_EQ(ShowDrvOpStatus::getLegends(),
              "PhyNO-Phy Number |InvalDwdCnt-Invalid Dword count\nRungDispartyErrCnt-Running "
              "Disparity error count \nLosOfDwrdSynCnt-Loss of Dword synchronization count | "
              "PhyResetPrbCnt-Phy reset problem count\n");
}

TEST(PhyLogs, SasPagesThatDoNotHoldWhatTheySay) {
    json::Object row;
    json::Array phys;
    auto other = log512();
    other[0] = 0x19;
    EXPECT_FALSE(ShowDrvOpStatus::sasPhyCounters(other.get(), row, phys));

    // A parameter longer than the page, a page longer than the buffer and
    // PHY counts the parameter cannot hold end the walk inside the buffer.
    std::vector<U8> longParam = portPage(1, 1);
    longParam[3] = 0x10;  // page length 16, the parameter 52 bytes
    phys = json::Array();
    EXPECT_TRUE(ShowDrvOpStatus::sasPhyCounters(inLog(longParam).get(), row, phys));
    EXPECT_TRUE(phys.Empty());

    std::vector<U8> beyond = portPage(10, 1);  // 564 bytes: past the 512 read
    phys = json::Array();
    EXPECT_TRUE(ShowDrvOpStatus::sasPhyCounters(inLog(beyond).get(), row, phys));
    EXPECT_EQ(phys.Size(), 9u);

    std::vector<U8> tooMany = portPage(1, 2);
    tooMany[4 + 7] = 200;
    phys = json::Array();
    EXPECT_TRUE(ShowDrvOpStatus::sasPhyCounters(inLog(tooMany).get(), row, phys));
    EXPECT_EQ(phys.Size(), 2u);
}

TEST(PhyLogs, TimeLeftFromTheLastPerCent) {
    struct Case {
        U16 progress;
        U16 seconds;
        const char* text;
    };
    const Case cases[] = {
        {26280, 1, "59 Seconds"},  // 59.9 seconds
        {0, 36, "1 Hours 0 Minutes"}, {0, 900, "1 Days 1 Hours 0 Minutes"},
        {32768, 36, "29 Minutes"},    {65534, 36, "0 Seconds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowDrvOpStatus::driveTimeLeft(c.progress, c.seconds), c.text) << c.progress;
}

}  // namespace
