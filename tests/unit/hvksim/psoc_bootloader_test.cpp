// The stand-in's PSoC bootloader on its own, packet by packet: how it
// judges frames, rows and applications, with either checksum kind.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/hvk/HvkPsoc.h"

namespace {

using Json = hvksim::Json;

// Eight rows of 4 bytes: 0-1 are protected, 2-4 belong to the active application 0 and 5-7 to the
// inactive application 1. That leaves rows 5-7 as the ones a case can program. Each call parses a
// new value, so a test may change its own freely.
Json psoc() {
    return Json::parse(
        R"({"bootloader": {"siliconId": "0x1D8A1193", "siliconRev": 17, "version": "0x01011E",
        "rowSize": 4, "firstRow": 0, "lastRow": 7, "protectedRows": [[0, 1]],
        "applications": [{"firstRow": 2, "lastRow": 4, "active": true, "valid": true},
                         {"firstRow": 5, "lastRow": 7, "active": false, "valid": true}]}})");
}

// Adds 7 bytes around the data: start byte, code, two length bytes, two checksum bytes and end
// byte, with both 16-bit values low byte first. For example frame(0x32, {0}, type) is 01 32 01 00
// 00, then the checksum and 17, 8 bytes in all.
std::vector<uint8_t> frame(uint8_t code, const std::vector<uint8_t>& data, unsigned type) {
    std::vector<uint8_t> f;
    f.reserve(data.size() + 7);
    f.push_back(0x01);
    f.push_back(code);
    f.push_back(static_cast<uint8_t>(data.size()));
    f.push_back(static_cast<uint8_t>(data.size() >> 8));
    for (uint8_t b : data)
        f.push_back(b);
    // Taken here because the checksum covers the header and data pushed so far, but not its own
    // two bytes or the end byte.
    const uint16_t sum = hvksim::psocPacketChecksum(f.data(), f.size(), type);
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(0x17);
    return f;
}

struct Reply {
    // When this is false the other members keep their defaults, so a status of 0 means success
    // only together with it.
    bool answered = false;
    uint8_t status = 0;
    std::vector<uint8_t> data;
};

// Makes a new bootloader over the same JSON for each packet, so whatever must last between
// packets, such as having been entered or data sent ahead of a row, has to live in `p`. A sequence
// of packets must therefore pass the same `p`.
Reply send(Json& p, const std::vector<uint8_t>& bytes, unsigned type) {
    hvksim::PsocBootloader bl(p);
    bl.write(bytes.data(), bytes.size());
    std::vector<uint8_t> in(64);
    Reply r;
    r.answered = bl.read(in.data(), in.size());
    if (r.answered) {
        r.status = in[1];
        // The shift binds tighter than the or, so this is low byte plus 256 times high byte: 08 00
        // gives 8.
        const size_t n = static_cast<size_t>(in[2] | in[3] << 8);
        r.data.assign(in.begin() + 4, in.begin() + 4 + static_cast<long>(n));
        EXPECT_EQ(hvksim::psocPacketChecksum(in.data(), 4 + n, type), in[4 + n] | in[5 + n] << 8);
    }
    return r;
}

TEST(PsocBootloader, JudgesPacketsAsTheDeviceDoes) {
    for (unsigned type : {0u, 1u}) {
        SCOPED_TRACE(type);
        Json p = psoc();
        // The state must name the same kind the frames are built with, or each packet would fail
        // on its checksum.
        p["bootloader"]["checksumType"] = type;
        // Outside the bootloader only enter is answered.
        EXPECT_FALSE(send(p, frame(0x32, {0}, type), type).answered);
        Reply enter = send(p, frame(0x38, {}, type), type);
        ASSERT_TRUE(enter.answered);
        EXPECT_EQ(enter.status, 0);
        // Numbers come low byte first: 0x1D8A1193 as 93 11 8A 1D, revision 17 as 11, then version
        // 0x01011E as 1E 01 01.
        EXPECT_EQ(enter.data,
                  (std::vector<uint8_t>{0x93, 0x11, 0x8A, 0x1D, 0x11, 0x1E, 0x01, 0x01}));
        // The order of the cases matters, as they share one `p`. "Send data" leaves 10 20 for
        // "program row 5", which adds 30 40 to fill the 4-byte row; "verify" then reads that row,
        // and the last case sees that programming it cost application 1 its validity.
        struct Case {
            const char* name;
            std::vector<uint8_t> bytes;
            uint8_t status;
            std::vector<uint8_t> data;
        } cases[] = {
            {"flash size", frame(0x32, {0}, type), 0, {0, 0, 7, 0}},
            {"array 1", frame(0x32, {1}, type), 0x09, {}},
            {"unknown command", frame(0x3C, {}, type), 0x05, {}},
            {"checksum wrong",
             [&] {
                 auto f = frame(0x31, {}, type);
                 // With no data the checksum starts at index 4, right behind the header, so only
                 // the checksum is spoilt and the framing stays intact.
                 f[4] ^= 1;
                 return f;
             }(),
             0x08,
             {}},
            {"end byte wrong",
             [&] {
                 auto f = frame(0x31, {}, type);
                 // The checksum does not cover the end byte, so it still matches and the end byte
                 // is the one mistake.
                 f.back() = 0x18;
                 return f;
             }(),
             0x04,
             {}},
            {"row outside the array", frame(0x39, {0, 8, 0, 1, 2, 3, 4}, type), 0x0A, {}},
            {"protected row", frame(0x39, {0, 1, 0, 1, 2, 3, 4}, type), 0x0B, {}},
            {"row of the active application", frame(0x39, {0, 3, 0, 1, 2, 3, 4}, type), 0x0D, {}},
            {"row of the wrong length", frame(0x39, {0, 5, 0, 1, 2, 3}, type), 0x03, {}},
            {"send data, then the rest", frame(0x37, {0x10, 0x20}, type), 0, {}},
            {"program row 5", frame(0x39, {0, 5, 0, 0x30, 0x40}, type), 0, {}},
            // Two's complement of 0x10 + 0x20 + 0x30 + 0x40.
            {"verify row 5", frame(0x3A, {0, 5, 0}, type), 0, {0x60}},
            {"application past the last", frame(0x33, {2}, type), 0x0C, {}},
            {"application 1 no longer valid", frame(0x33, {1}, type), 0, {0, 0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Reply r = send(p, c.bytes, type);
            ASSERT_TRUE(r.answered);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.data, c.data);
        }
        // A packet written in pieces is one packet.
        const std::vector<uint8_t> f = frame(0x32, {0}, type);
        hvksim::PsocBootloader bl(p);
        // The first piece ends inside the length field, so the packet's size is not yet known when
        // the second piece arrives. Both go to one object here, unlike in send().
        bl.write(f.data(), 3);
        bl.write(f.data() + 3, f.size() - 3);
        // Room for the whole flash size reply: 4 header bytes, 4 of data and 3 of checksum and end
        // byte.
        uint8_t in[11];
        ASSERT_TRUE(bl.read(in, sizeof in));
        EXPECT_EQ(in[1], 0);
        // Exit answers nothing and leaves the bootloader, as if never entered.
        EXPECT_FALSE(send(p, frame(0x3B, {}, type), type).answered);
        // Exit has to remove the member, not set it to false, to give the state it had before
        // entering.
        EXPECT_FALSE(p["bootloader"].contains("entered"));
    }
}

// What a scenario or state may hold as a board's PSoC, judged when the
// host is loaded: each mistake is named by its member.
TEST(PsocScenario, MistakesAreNamedByTheirMember) {
    struct Case {
        // Path of the member expected in the message, without the leading "a." that the caller's
        // name adds.
        const char* member;
        std::function<void(Json&)> spoil;
    };
    // Each entry spoils one member of a good PSoC. Some values are wrong only against others:
    // application 1 starts at row 5, so a last row of 4 ends before it starts, and the protected
    // range 3 to 1 runs backwards.
    const Case cases[] = {
        {"images.psoc", [](Json& p) { p = Json::array(); }},
        {"images.psoc.colour", [](Json& p) { p["colour"] = "red"; }},
        {"images.psoc.partNumber", [](Json& p) { p["partNumber"] = "1234X"; }},
        {"images.psoc.partNumber", [](Json& p) { p["partNumber"] = "123456"; }},
        {"images.psoc.firmware", [](Json& p) { p["firmware"] = 7; }},
        {"images.psoc.identity", [](Json& p) { p["identity"] = Json::array({1, 2, 256}); }},
        {"images.psoc.reserved", [](Json& p) { p["reserved"] = "yes"; }},
        {"images.psoc.bootloader.checksumType", [](Json& p) { p["bootloader"]["checksumType"] = 2; }},
        {"images.psoc.bootloader.rowSize", [](Json& p) { p["bootloader"]["rowSize"] = 0; }},
        {"images.psoc.bootloader.rowSize", [](Json& p) { p["bootloader"]["rowSize"] = 4096; }},
        {"images.psoc.bootloader.lastRow", [](Json& p) { p["bootloader"]["lastRow"] = 0x10000; }},
        {"images.psoc.bootloader.protectedRows",
         [](Json& p) { p["bootloader"]["protectedRows"] = Json::array({Json::array({3, 1})}); }},
        {"images.psoc.bootloader.applications",
         [](Json& p) { p["bootloader"]["applications"].push_back(Json::object()); }},
        {"images.psoc.bootloader.applications[1].lastRow",
         [](Json& p) { p["bootloader"]["applications"][1]["lastRow"] = 4; }},
        {"images.psoc.bootloader.applications[0].rows.3",
         [](Json& p) { p["bootloader"]["applications"][0]["rows"]["3"] = 300; }},
        {"images.psoc.bootloader.outbox", [](Json& p) { p["bootloader"]["outbox"] = "xyz"; }},
        {"images.psoc.bootloader.entered", [](Json& p) { p["bootloader"]["entered"] = 1; }},
    };
    Json adapter = {{"images", {{"psoc", psoc()}}}};
    adapter["images"]["psoc"]["partNumber"] = "12345";
    adapter["images"]["psoc"]["firmware"] = "007";
    // The unspoilt adapter must pass first; otherwise a case below could throw for a reason that
    // is not its own.
    EXPECT_NO_THROW(hvksim::checkPsoc(adapter, "a"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // A fresh copy for each case, so that one mistake does not hide the next.
        Json spoilt = adapter;
        c.spoil(spoilt["images"]["psoc"]);
        try {
            hvksim::checkPsoc(spoilt, "a");
            // Reached only if nothing was thrown. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "taken: " << spoilt.dump();
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can match only at the start of the message. The
            // colon closes the path, so "applications:" is not satisfied by a message about
            // "applications[1].lastRow:".
            EXPECT_EQ(std::string(e.what()).rfind(std::string("a.") + c.member + ":", 0), 0u) << e.what();
        }
    }
}

}  // namespace
