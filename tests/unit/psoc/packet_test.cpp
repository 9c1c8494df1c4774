// The bootloader packets and the data file reader of the PSoC host, on
// their own: framing, both checksum kinds, and what the reader refuses.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CpMgmt/CmdPro/psoc/PsocCyacd.h"
#include "cli/CpMgmt/CmdPro/psoc/PsocPacket.h"

using namespace psoc;

namespace {

std::string hex(const std::vector<uint8_t>& b) {
    std::string s;
    char x[4];
    for (uint8_t v : b) {
        std::snprintf(x, sizeof x, "%02X ", v);
        s += x;
    }
    if (!s.empty())
        s.pop_back();
    return s;
}

TEST(PsocPacket, FramesWithEitherChecksum) {
    EXPECT_EQ(hex(buildPacket(kCmdEnterBootloader, nullptr, 0, kChecksumSum)),
              "01 38 00 00 C7 FF 17");
    const uint8_t row[] = {0x00, 0x10, 0x00};
    // 0x01 + 0x3A + 0x03 + 0x10 = 0x4E.
    EXPECT_EQ(hex(buildPacket(kCmdVerifyRow, row, sizeof row, kChecksumSum)),
              "01 3A 03 00 00 10 00 B2 FF 17");
    // CRC-16 with the CCITT polynomial from 0xFFFF over "123456789" is 0x29B1.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(packetChecksum(check, sizeof check, kChecksumCrc), 0x29B1);
    const std::vector<uint8_t> crc = buildPacket(kCmdEnterBootloader, nullptr, 0, kChecksumCrc);
    const uint16_t sum = packetChecksum(crc.data(), 4, kChecksumCrc);
    EXPECT_EQ(crc[4], sum & 0xFF);
    EXPECT_EQ(crc[5], sum >> 8);
}

TEST(PsocPacket, ParsesWhatItBuildsAndRefusesDamage) {
    const uint8_t data[] = {0xAA, 0x55};
    for (uint8_t type : {kChecksumSum, kChecksumCrc}) {
        const std::vector<uint8_t> good = buildPacket(kStatusSuccess, data, sizeof data, type);
        Packet p;
        size_t used = 0;
        ASSERT_EQ(parsePacket(good.data(), good.size(), type, &p, &used), kParsed);
        EXPECT_EQ(used, good.size());
        EXPECT_EQ(p.data, std::vector<uint8_t>(data, data + 2));
        struct Damage {
            const char* name;
            size_t at;  // byte changed; SIZE_MAX: cut the last byte
            uint8_t value;
            ParseResult want;
        } damage[] = {
            {"start byte", 0, 0x02, kParseFrame},
            {"end byte", good.size() - 1, 0x18, kParseFrame},
            {"data byte", 4, 0xAB, kParseChecksum},
            {"length past the bytes", 2, 0x40, kParseShort},
            {"one byte short", SIZE_MAX, 0, kParseShort},
        };
        for (const Damage& d : damage) {
            SCOPED_TRACE(d.name);
            std::vector<uint8_t> bad = good;
            if (d.at == SIZE_MAX)
                bad.pop_back();
            else
                bad[d.at] = d.value;
            EXPECT_EQ(parsePacket(bad.data(), bad.size(), type, &p), d.want);
        }
    }
}

TEST(PsocDataFile, ReadsLinesOfEitherEnding) {
    const std::string text = "1D8A11931100\r\n:000010000201AB\n\n:000011000201AA\r";
    DataReader r;
    r.open(text.data(), text.size());
    std::vector<char> buf(kMaxLineLength);
    size_t n = 0;
    std::vector<std::string> got;
    while (r.readLine(buf.data(), &n) == kDataOk)
        got.emplace_back(buf.data(), n);
    EXPECT_EQ(got,
              (std::vector<std::string>{"1D8A11931100", ":000010000201AB", ":000011000201AA"}));
    EXPECT_EQ(r.readLine(buf.data(), &n), kDataEnd);

    DataHeader h;
    ASSERT_EQ(parseHeader(got[0].data(), got[0].size(), &h), kDataOk);
    EXPECT_EQ(h.siliconId, 0x1D8A1193u);
    EXPECT_EQ(h.siliconRev, 0x11);
    EXPECT_EQ(h.checksumType, 0);
}

TEST(PsocDataFile, LineLongerThanTheBufferIsRefusedNotCut) {
    const std::string fits(kMaxLineLength, 'A'), past(kMaxLineLength + 1, 'A');
    std::vector<char> buf(kMaxLineLength);
    size_t n = 0;
    DataReader r;
    r.open(fits.data(), fits.size());
    EXPECT_EQ(r.readLine(buf.data(), &n), kDataOk);
    EXPECT_EQ(n, kMaxLineLength);
    r.open(past.data(), past.size());
    EXPECT_EQ(r.readLine(buf.data(), &n), kDataLineTooLong);
}

TEST(PsocDataFile, RowLines) {
    struct Case {
        const char* line;
        DataResult want;
        uint16_t row;
        size_t length;
    } cases[] = {
        // array 0, row 0x0010, 2 bytes 01 AB, checksum -(0x10+2+1+0xAB) = 0x42.
        {":000010000201AB42", kDataOk, 0x0010, 2},
        {":000010000201AB43", kDataChecksum, 0, 0},
        {"000010000201AB42", kDataSyntax, 0, 0},   // no colon
        {":000010000301AB42", kDataSyntax, 0, 0},  // length past the data
        {":000010000201AG42", kDataSyntax, 0, 0},  // not hexadecimal
        {":000010000201AB4", kDataSyntax, 0, 0},   // odd digit count
        {":0000100000F0", kDataOk, 0x0010, 0},     // an empty row
        {":00", kDataSyntax, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DataRow r;
        ASSERT_EQ(parseRow(c.line, std::strlen(c.line), &r), c.want);
        if (c.want == kDataOk) {
            EXPECT_EQ(r.rowNum, c.row);
            EXPECT_EQ(r.data.size(), c.length);
        }
    }
    EXPECT_EQ(rowChecksum({0x01, 0xAB}), 0x54);
}

TEST(PsocDataFile, HeaderLines) {
    for (const char* bad : {"1D8A119311", "1D8A1193110000", "1D8A1193110Z"}) {
        DataHeader h;
        EXPECT_EQ(parseHeader(bad, std::strlen(bad), &h), kDataSyntax) << bad;
    }
}

}  // namespace
