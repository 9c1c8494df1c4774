// Enclosure processors of the HBA stand-in judged as SES devices: each
// page's bytes against the SES-3 layouts and the scenario, SEND DIAGNOSTIC
// judged and kept, the unit attention of a configuration change, the clock,
// serial and PSoC record, and sg_ses reading the pages from hex.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

constexpr uint16_t kSep = 0x0012;      // the default enclosure's processor
constexpr uint16_t kSasHdd = 0x0013;   // a drive: no SES processor
constexpr uint16_t kSwitchSep = 0x0020;  // encl-pcie-switch.json's processor
constexpr uint64_t kEnclosureId = 0x50015B21400A3F3EULL;
// The address each occupied slot of the default enclosure reports as its attached SAS address.
constexpr uint64_t kExpander = 0x500062B20A5C487FULL;

// Positions of the default enclosure's elements in pages 2 and 5: each group
// has its overall element first. Groups: 8 slots, 2 power supplies, 4 fans,
// 2 temperature sensors, 1 alarm, 1 ESC, 2 voltage sensors.
constexpr size_t kSlots = 0, kPower = 9, kFans = 12, kTemps = 17, kAlarm = 20, kEsc = 22,
                 kVolts = 24, kPositions = 27;

// Byte offset of an element: an 8-byte page header, then 4 bytes for each position. at(kPower) is
// 8 + 36 = 44, and at(kPositions) is 116, one past the last element and so the size of pages 2 and
// 5.
size_t at(size_t position) {
    return 8 + 4 * position;
}

Mpi scsi(hvk::HvkMgmtHandle h, uint16_t handle, const std::vector<uint8_t>& cdb, uint32_t dataIn) {
    Mpi m = scsiRead(handle, cdb, dataIn);
    m.send(h);
    return m;
}

// A SCSI IO that writes `data` to the device.
Mpi scsiWrite(hvk::HvkMgmtHandle h, uint16_t handle, const std::vector<uint8_t>& cdb,
              const std::vector<uint8_t>& data) {
    // Starts from a read request of length 0 and turns it into a write. Length, direction and
    // buffers must change together, or the request would announce a transfer other than the one it
    // carries.
    Mpi m = scsiRead(handle, cdb, 0);
    const uint32_t length = static_cast<uint32_t>(data.size());
    std::memcpy(m.message.data() + 28, &length, 4);
    m.message[63] = 0x01;  // Control: write
    m.dataIn.clear();
    m.dataOut = data;
    m.send(h);
    return m;
}

// Asks for 0x0800 = 2048 bytes and cuts the buffer to the page's real size. It expects a good
// status, so a test that awaits a refusal or a unit attention calls scsi() instead.
std::vector<uint8_t> page(hvk::HvkMgmtHandle h, uint16_t handle, uint8_t code) {
    Mpi m = scsi(h, handle, {0x1C, 0x01, code, 0x08, 0x00, 0x00}, 2048);
    EXPECT_EQ(m.reply[12], 0x00) << "page " << int(code);
    std::vector<uint8_t> b = m.dataIn;
    // Bytes 2-3 count what follows the first four: a length of 112 leaves 116 bytes. The minimum
    // keeps a length beyond the buffer from growing the vector with zeros the device never sent.
    b.resize(std::min<size_t>(b.size(), 4 + be(b, 2, 2)));
    return b;
}

std::vector<uint8_t> sendDiagnostic(const std::vector<uint8_t>& data) {
    // 0x10 is the page format bit, which says that the data is a diagnostic page. The list length
    // is big-endian: 116 bytes give 00 74.
    return {0x1D, 0x10, 0x00, static_cast<uint8_t>(data.size() >> 8),
            static_cast<uint8_t>(data.size()), 0x00};
}

// The sense key, ASC and ASCQ of a CHECK CONDITION (fixed format).
std::vector<uint8_t> senseOf(const Mpi& m) {
    // With any other status the result is empty, so comparing it with an expected triple fails and
    // a command that succeeded cannot pass for a refused one.
    if (m.reply[12] != 0x02)
        return {};
    return {static_cast<uint8_t>(m.sense[2] & 0x0F), m.sense[12], m.sense[13]};
}

// A control or threshold-out page as the processor expects it: the status
// or threshold-in page's header with byte 1 clear, elements zero.
std::vector<uint8_t> outPage(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size(), 0);
    // The 8 header bytes carry the page code, length and generation code, which the processor
    // checks. An element left at zero is not selected and changes nothing, so a caller sets only
    // what it wants changed.
    std::copy(in.begin(), in.begin() + 8, out.begin());
    out[1] = 0;
    return out;
}

class SesDefault : public DefaultHostTest {};

TEST_F(SesDefault, SupportedPagesListTheProcessorsPages) {
    const std::vector<uint8_t> b = page(h_, kSep, 0x00);
    // Four header bytes with a length of 6, then the six page codes in ascending order.
    EXPECT_EQ(b, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x02, 0x05, 0x07, 0x0A}));
}

TEST_F(SesDefault, ConfigurationPageDescribesThePrimarySubenclosure) {
    const std::vector<uint8_t> b = page(h_, kSep, 0x01);
    // 8 header bytes and the primary descriptor of 4 + 36 bytes; the 36 checked below does not
    // count the descriptor's first four bytes.
    ASSERT_GE(b.size(), 48u);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0);                // no secondary subenclosures
    EXPECT_EQ(be(b, 4, 4), 1u);        // generation code
    EXPECT_EQ(b[8], 0x11);             // relative processor 1 of 1
    EXPECT_EQ(b[9], 0);                // subenclosure 0
    EXPECT_EQ(b[10], 7);               // type descriptor headers
    EXPECT_EQ(b[11], 36);              // descriptor length
    EXPECT_EQ(be(b, 12, 8), kEnclosureId);
    EXPECT_EQ(str(b, 20, 8), "ZUQ     ");
    EXPECT_EQ(str(b, 28, 16), "SXP 28x12G      ");
    EXPECT_EQ(str(b, 44, 4), "0210");
    // Headers: type, possible elements, subenclosure, text length.
    const std::vector<std::pair<uint8_t, uint8_t>> headers = {
        {0x17, 8}, {0x02, 2}, {0x03, 4}, {0x04, 2}, {0x06, 1}, {0x07, 1}, {0x12, 2}};
    // The texts begin behind the seven 4-byte headers, at 48 + 28 = 76.
    size_t text = 48 + 4 * headers.size();
    std::string texts;
    for (size_t i = 0; i < headers.size(); ++i) {
        const size_t h = 48 + 4 * i;
        EXPECT_EQ(b[h], headers[i].first) << i;
        EXPECT_EQ(b[h + 1], headers[i].second) << i;
        EXPECT_EQ(b[h + 2], 0) << i;
        // The fourth byte of each header is its text's length, and the texts stand in the order of
        // the headers with nothing between them, so the position moves on by that length. The bar
        // makes a wrong split between two texts visible.
        texts += str(b, text, b[h + 3]) + "|";
        text += b[h + 3];
    }
    EXPECT_EQ(texts, "Drive Slots|Power Supplies|Cooling Fans|Temperature Sensors|Audible Alarm|"
                     "Enclosure Services Controller Electronics|Voltage Sensors|");
    EXPECT_EQ(text, b.size());  // the texts end the page
}

TEST_F(SesDefault, StatusPageReportsSlotsAndSensors) {
    const std::vector<uint8_t> b = page(h_, kSep, 0x02);
    ASSERT_EQ(b.size(), at(kPositions));
    EXPECT_EQ(b[1], 0x00);  // nothing critical or non-critical
    // The added 1 steps over the group's overall element: slot 0 is at position 1, slot 7 at
    // position 8.
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(b[at(kSlots + 1 + k)] & 0x0F, k == 7 ? 5 : 1) << "slot " << k;  // 7 is empty
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(b[at(kPower + 1 + k)], 0x01);
        EXPECT_EQ(b[at(kPower + 1 + k) + 3], 0x20);  // requested on
    }
    // Fan 0: 8870 rpm in tens, speed code 4.
    EXPECT_EQ((b[at(kFans + 1) + 1] & 0x07) << 8 | b[at(kFans + 1) + 2], 887);
    EXPECT_EQ(b[at(kFans + 1) + 3] & 0x07, 4);
    // Temperatures are stored with 20 added, so that readings below zero fit an unsigned byte: 31
    // C is 51.
    EXPECT_EQ(b[at(kTemps + 1) + 2], 31 + 20);
    EXPECT_EQ(b[at(kTemps + 2) + 2], 28 + 20);
    EXPECT_EQ(b[at(kAlarm + 1)], 0x01);
    EXPECT_EQ(b[at(kEsc + 1) + 2], 0x01);  // the reporting controller
    // Signed, in hundredths of a volt: 502 is 5.02 V and 1205 is 12.05 V.
    EXPECT_EQ(static_cast<int16_t>(be(b, at(kVolts + 1) + 2, 2)), 502);
    EXPECT_EQ(static_cast<int16_t>(be(b, at(kVolts + 2) + 2, 2)), 1205);
}

TEST_F(SesDefault, ThresholdInPageCarriesEachSensorsLimits) {
    const std::vector<uint8_t> b = page(h_, kSep, 0x05);
    ASSERT_EQ(b.size(), at(kPositions));
    EXPECT_EQ(b[0], 0x05);
    // High critical, high warning, low warning, low critical, in that order; the temperatures have
    // 20 added as in the status page, giving 80, 70, 25 and 20.
    const std::vector<uint8_t> celsius = {60 + 20, 50 + 20, 5 + 20, 0 + 20};
    const std::vector<uint8_t> none = {0, 0, 0, 0};
    auto limits = [&](size_t position) {
        return std::vector<uint8_t>(b.begin() + at(position), b.begin() + at(position) + 4);
    };
    EXPECT_EQ(limits(kTemps), none);  // the overall element sets none
    EXPECT_EQ(limits(kTemps + 1), celsius);
    EXPECT_EQ(limits(kTemps + 2), celsius);
    // A voltage sensor's limits are not absolute values but margins around its nominal voltage in
    // steps of half a percent: 20 is 10 % and 10 is 5 %.
    EXPECT_EQ(limits(kVolts + 1), (std::vector<uint8_t>{20, 10, 10, 20}));
    EXPECT_EQ(limits(kPower + 1), none);
}

TEST_F(SesDefault, AdditionalStatusNamesEachSlotsDevice) {
    const std::vector<uint8_t> b = page(h_, kSep, 0x0A);
    // One descriptor for each slot, empty or not: two bytes, then the 34 that its length byte
    // counts. The page is 8 + 288 = 296 bytes long.
    ASSERT_EQ(b.size(), 8u + 8 * 36);
    // In slot order. The final 0 is the empty slot 7, which still has a descriptor but no address.
    const uint64_t drives[8] = {0x5000C500A1B2C301ULL, 0x5000C500A1B2C405ULL, 0x5000C500A1B2C509ULL,
                                0x5000C500A1B2C60DULL, 0x500062B20A5C4844ULL, 0x500062B20A5C4845ULL,
                                0x5002538B1A2B3C41ULL, 0};
    for (size_t k = 0; k < 8; ++k) {
        const size_t d = 8 + 36 * k;
        EXPECT_EQ(b[d], 0x16) << k;       // element index present, SAS
        EXPECT_EQ(b[d + 1], 34) << k;     // descriptor length
        // The index counts slots without the overall element, so slot 0 has index 0 here although
        // its position in page 2 is 1.
        EXPECT_EQ(b[d + 3], k) << k;      // element index
        EXPECT_EQ(b[d + 4], 1) << k;      // one phy
        EXPECT_EQ(b[d + 5] >> 6, 0) << k;  // descriptor type 0
        EXPECT_EQ(b[d + 7], k) << k;      // device slot number
        // The phy descriptor starts 8 bytes in; the attached address is 4 bytes further at 12 and
        // the device's own at 20.
        EXPECT_EQ(be(b, d + 20, 8), drives[k]) << k;
        EXPECT_EQ(be(b, d + 12, 8), k == 7 ? 0 : kExpander) << k;
    }
    // A SAS drive is an SSP target; a SATA drive an STP target and SATA device.
    EXPECT_EQ(b[8 + 8 + 3], 0x08);
    EXPECT_EQ(b[8 + 36 * 4 + 8 + 3], 0x05);
}

TEST_F(SesDefault, RequestsAreCutToTheAllocationLength) {
    Mpi m = scsi(h_, kSep, {0x1C, 0x01, 0x02, 0x00, 0x0C, 0x00}, 2048);
    EXPECT_EQ(m.reply[12], 0x00);
    // The reply counts the bytes transferred, which is how a cut page is told from a whole one.
    EXPECT_EQ(le32(m.reply, 20), 12u);
    // The header still says 112, so a caller can learn the size from a short request and ask again
    // with enough room.
    EXPECT_EQ(be(m.dataIn, 2, 2), at(kPositions) - 4);  // the whole page's length still
}

TEST_F(SesDefault, RefusedDiagnosticRequests) {
    struct Case {
        const char* what;
        uint16_t handle;
        std::vector<uint8_t> cdb;
        // Sense key, ASC and ASCQ as senseOf() gives them. All are illegal requests (key 5): 24 is
        // a bad field in the command, 20 a command the device does not know at all.
        std::vector<uint8_t> sense;
    } cases[] = {
        {"unsupported page", kSep, {0x1C, 0x01, 0x04, 0x08, 0x00, 0x00}, {0x05, 0x24, 0x00}},
        {"no page code valid bit", kSep, {0x1C, 0x00, 0x02, 0x08, 0x00, 0x00}, {0x05, 0x24, 0x00}},
        {"a drive has no processor", kSasHdd, {0x1C, 0x01, 0x02, 0x08, 0x00, 0x00},
         {0x05, 0x20, 0x00}},
        {"PSoC of another buffer", kSep, {0x3C, 0x01, 0x04, 0, 0, 0, 0, 0, 0x10, 0},
         {0x05, 0x24, 0x00}},
        {"timestamp to a drive", kSasHdd, {0xA4, 0x0F, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0},
         {0x05, 0x20, 0x00}},
        {"maintenance out of another action", kSep, {0xA4, 0x0E, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0},
         {0x05, 0x24, 0x00}},
    };
    for (const Case& c : cases) {
        Mpi m = scsi(h_, c.handle, c.cdb, 2048);
        EXPECT_EQ(senseOf(m), c.sense) << c.what;
        // A refused command must transfer nothing, though the request offered 2048 bytes.
        EXPECT_EQ(le32(m.reply, 20), 0u) << c.what;
    }
}

TEST_F(SesDefault, SendDiagnosticIsJudgedWholeAndChangesNothingWhenRefused) {
    const std::vector<uint8_t> status = page(h_, kSep, 0x02);
    const std::vector<uint8_t> thresholds = page(h_, kSep, 0x05);
    // Taken after both page reads, so the comparison at the end covers only what the refused
    // commands did.
    const std::string before = hvksim::state();
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::vector<uint8_t> cdb;  // empty: SEND DIAGNOSTIC of the data
        std::vector<uint8_t> sense;
    };
    std::vector<Case> cases;
    // Builds a page that would switch both power supplies off if it were taken, so that a wrong
    // acceptance shows in the status page. The case's mistake is applied last and is the only one.
    auto control = [&](auto change) {
        std::vector<uint8_t> p = outPage(status);
        p[at(kPower)] = 0x80;  // select the power supplies: every one off
        change(p);
        return p;
    };
    // Byte 7 is the low byte of the generation code, which is 1 in this configuration.
    cases.push_back({"stale generation", control([](std::vector<uint8_t>& p) { p[7] = 9; }), {},
                     {0x05, 0x35, 0x04}});
    // Data and length shrink together, 116 to 112 bytes and 112 to 108 in the header. They agree
    // with each other but no longer with the 27 positions of this configuration.
    cases.push_back({"page length of another configuration",
                     control([](std::vector<uint8_t>& p) { p.resize(p.size() - 4), p[3] -= 4; }),
                     {},
                     {0x05, 0x35, 0x04}});
    // Here only the header changes: it promises four bytes more than the list contains.
    cases.push_back({"page length past the list", control([](std::vector<uint8_t>& p) { p[3] += 4; }),
                     {},
                     {0x05, 0x35, 0x04}});
    std::vector<uint8_t> thresholdOut = outPage(thresholds);
    // A high critical limit of 60 C and a high warning of 25 C. Both sensors read more than 25 C,
    // so accepting the page would change the status page as well as the thresholds.
    thresholdOut[at(kTemps)] = 80, thresholdOut[at(kTemps) + 1] = 45;
    thresholdOut[7] = 0;  // generation 0: not this configuration's
    cases.push_back({"threshold out of a stale generation", thresholdOut, {}, {0x05, 0x35, 0x04}});
    std::vector<uint8_t> other = outPage(status);
    other[0] = 0x04;
    cases.push_back({"a page it does not take", other, {}, {0x05, 0x26, 0x00}});
    // The page itself is sound here; what is refused in the next two cases is the command block.
    const std::vector<uint8_t> good = control([](std::vector<uint8_t>&) {});
    cases.push_back({"no page format bit", good, {0x1D, 0x00, 0x00, 0x00, 0x6C, 0x00},
                     {0x05, 0x24, 0x00}});
    // 0x14 sets the self-test bit beside the page format bit.
    cases.push_back({"a self-test", good, {0x1D, 0x14, 0x00, 0x00, 0x6C, 0x00}, {0x05, 0x24, 0x00}});
    cases.push_back({"shorter than a page header", {0x02, 0x00, 0x00}, {}, {0x05, 0x1A, 0x00}});
    for (const Case& c : cases) {
        // The data is sent as it is in either case; an empty command block only means that one
        // matching the data's length is built.
        Mpi m = scsiWrite(h_, kSep, c.cdb.empty() ? sendDiagnostic(c.data) : c.cdb, c.data);
        EXPECT_EQ(senseOf(m), c.sense) << c.what;
    }
    // Compares the stored state and both pages, so neither a kept change nor one that only shows
    // in a reply goes unnoticed.
    EXPECT_EQ(hvksim::state(), before);
    EXPECT_EQ(page(h_, kSep, 0x02), status);
    EXPECT_EQ(page(h_, kSep, 0x05), thresholds);
}

TEST_F(SesDefault, ControlPageTurnsThePowerSuppliesOffAndTheStateKeepsIt) {
    std::vector<uint8_t> p = outPage(page(h_, kSep, 0x02));
    p[at(kPower)] = 0x80;  // the overall element: selected, RQST ON clear
    Mpi m = scsiWrite(h_, kSep, sendDiagnostic(p), p);
    ASSERT_EQ(m.reply[12], 0x00);
    EXPECT_EQ(m.iocStatus(), 0);
    hvksim::endSession();  // a second run reads the kept state
    // Ending the session ends the use of `h_`; the rest of the test works with the new handle.
    hvk::HvkMgmtHandle h = lib_.open(0);
    const std::vector<uint8_t> b = page(h, kSep, 0x02);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(b[at(kPower + 1 + k)] & 0x0F, 7) << k;  // not available
        EXPECT_EQ(b[at(kPower + 1 + k) + 3], 0x10) << k;  // off, not requested on
    }
    EXPECT_EQ(b[at(kFans + 1)] & 0x0F, 1);  // the other elements as they were

    // Power supply 1 alone back on.
    std::vector<uint8_t> on = outPage(b);
    // Supply 1 is at kPower + 2, behind the overall element and supply 0. 0x80 selects it and 0x20
    // requests it on; supply 0 stays zero, so it is not selected and must remain off.
    on[at(kPower + 2)] = 0x80, on[at(kPower + 2) + 3] = 0x20;
    ASSERT_EQ(scsiWrite(h, kSep, sendDiagnostic(on), on).reply[12], 0x00);
    const std::vector<uint8_t> after = page(h, kSep, 0x02);
    EXPECT_EQ(after[at(kPower + 1) + 3], 0x10);
    EXPECT_EQ(after[at(kPower + 2) + 3], 0x20);
    EXPECT_EQ(after[at(kPower + 2)] & 0x0F, 1);
}

TEST_F(SesDefault, AFaultAnsweringForTheDeviceLeavesItUnchanged) {
    const std::vector<uint8_t> status = page(h_, kSep, 0x02);
    const std::string before = hvksim::state();
    // The fault answers SEND DIAGNOSTIC (0x1D) once in the device's place. The page reads use
    // another opcode, so the check afterwards sees the real device.
    hvksim::injectFault(R"({"kind":"mpi","opcode":"0x1D","sense":"04/44/00","times":1})");
    std::vector<uint8_t> p = outPage(status);
    p[at(kPower)] = 0x80;
    // The page is a valid one that would switch the supplies off; only the fault keeps it from
    // taking effect.
    EXPECT_EQ(senseOf(scsiWrite(h_, kSep, sendDiagnostic(p), p)),
              (std::vector<uint8_t>{0x04, 0x44, 0x00}));
    EXPECT_EQ(hvksim::state(), before);
    EXPECT_EQ(page(h_, kSep, 0x02), status);
}

TEST_F(SesDefault, ThresholdsSetOnTheOverallElementMakeASensorWarn) {
    const std::vector<uint8_t> in = page(h_, kSep, 0x05);
    std::vector<uint8_t> p = outPage(in);
    // High critical 60 C, high warning 30 C: sensor 0 reads 31 C, sensor 1 28 C.
    const uint8_t limits[4] = {80, 50, 25, 20};
    std::memcpy(p.data() + at(kTemps), limits, 4);
    ASSERT_EQ(scsiWrite(h_, kSep, sendDiagnostic(p), p).reply[12], 0x00);
    const std::vector<uint8_t> thresholds = page(h_, kSep, 0x05);
    // The overall element gives back what was set on it, where it held zeros before.
    EXPECT_EQ(std::vector<uint8_t>(thresholds.begin() + at(kTemps),
                                   thresholds.begin() + at(kTemps) + 4),
              std::vector<uint8_t>(limits, limits + 4));
    // Elements sent as zero keep their own limits.
    EXPECT_EQ(std::vector<uint8_t>(thresholds.begin() + at(kTemps + 1),
                                   thresholds.begin() + at(kTemps + 1) + 4),
              std::vector<uint8_t>(in.begin() + at(kTemps + 1), in.begin() + at(kTemps + 1) + 4));
    const std::vector<uint8_t> status = page(h_, kSep, 0x02);
    // Sensor 0 has to warn although its own limits, with a high warning of 50 C, are unchanged: 31
    // C is over the 30 C set on the overall element. Sensor 1 at 28 C is below it and stays OK.
    EXPECT_EQ(status[at(kTemps + 1)] & 0x0F, 3);  // non-critical
    EXPECT_EQ(status[at(kTemps + 1) + 3], 0x04);  // over-temperature warning
    EXPECT_EQ(status[at(kTemps + 2)] & 0x0F, 1);
    EXPECT_EQ(status[1], 0x04);                   // the page's NON-CRIT summary
}

TEST_F(SesDefault, SetTimestampIsKept) {
    const std::vector<uint8_t> cdb = {0xA4, 0x0F, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0};
    // 1767603600 s as milliseconds, 48 bits big-endian in bytes 4-9.
    const uint64_t ms = 1767603600000ULL;
    std::vector<uint8_t> data(12, 0);
    // The highest byte goes first: i = 0 shifts by 40 bits into byte 4, and i = 5 by none into
    // byte 9.
    for (int i = 0; i < 6; ++i)
        data[4 + i] = static_cast<uint8_t>(ms >> (8 * (5 - i)));
    Mpi m = scsiWrite(h_, kSep, cdb, data);
    EXPECT_EQ(m.reply[12], 0x00);
    // Read while the session runs; the same value is looked for in the state file once the session
    // has ended.
    EXPECT_EQ(Json::parse(hvksim::state())["adapters"][0]["targets"]["0x0012"]["timestamp"], ms);
    // A list shorter than the timestamp's is refused.
    Mpi shortList = scsiWrite(h_, kSep, {0xA4, 0x0F, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0},
                              std::vector<uint8_t>(6, 0));
    EXPECT_EQ(senseOf(shortList), (std::vector<uint8_t>{0x05, 0x1A, 0x00}));
    hvksim::endSession();
    // Also shows that the refused short list left the earlier timestamp in place.
    EXPECT_EQ(stateFile()["adapters"][0]["targets"]["0x0012"]["timestamp"], ms);
}

TEST_F(SesDefault, SerialAndPsocRecordOfTheEnclosureDevice) {
    const std::vector<uint8_t> list = scsi(h_, kSep, {0x12, 1, 0x00, 0, 32, 0}, 32).dataIn;
    EXPECT_EQ(list[0], 0x0D);  // enclosure services device
    // Byte 3 counts the page codes that follow, so only those are compared and not the zeros
    // behind them.
    EXPECT_EQ(std::vector<uint8_t>(list.begin() + 4, list.begin() + 4 + list[3]),
              (std::vector<uint8_t>{0x00, 0x80, 0x83}));
    const std::vector<uint8_t> serial = scsi(h_, kSep, {0x12, 1, 0x80, 0, 0xFC, 0}, 256).dataIn;
    // The serial page gives its own text length in byte 3, 11 characters here, and the text starts
    // at byte 4.
    EXPECT_EQ(str(serial, 4, serial[3]), "SXP0A5C487E");

    // Mode 1 with buffer 5; bytes 6-8 hold the allocation length, 0x10 = 16, the size of the whole
    // record.
    Mpi psoc = scsi(h_, kSep, {0x3C, 0x01, 0x05, 0, 0, 0, 0, 0, 0x10, 0}, 16);
    ASSERT_EQ(psoc.reply[12], 0x00);
    EXPECT_EQ(le32(psoc.dataIn, 0), 0x386BB933u);
    EXPECT_EQ(psoc.dataIn[4], 1);  // structure 1.0
    EXPECT_EQ(psoc.dataIn[5], 0);
    // The record states its own length, equal to the 16 bytes asked for.
    EXPECT_EQ(psoc.dataIn[7], 16);
    EXPECT_EQ(std::vector<uint8_t>(psoc.dataIn.begin() + 8, psoc.dataIn.end()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 7, 3}));
}

class SesFixture : public SimTest {
  protected:
    // The library is built here because its kind depends on `ir`, which a test chooses when it
    // opens. The assertion leaves only this function, so after a failed open the test itself goes
    // on with handle 0.
    void open(const std::string& name, int minor = 0, bool ir = false) {
        start(fixture(name));
        lib_ = std::make_unique<Library>(ir);
        h_ = lib_->open(minor);
        ASSERT_NE(h_, 0u);
    }
    std::unique_ptr<Library> lib_;
    hvk::HvkMgmtHandle h_ = 0;
};

TEST_F(SesFixture, FailingPowerSupplyAndHotSensor) {
    open("encl-failing.json");
    const std::vector<uint8_t> b = page(h_, kSep, 0x02);
    // 0x02 is the critical bit, raised by power supply 1, and 0x04 the non-critical bit, raised by
    // temperature sensor 1.
    EXPECT_EQ(b[1], 0x06);                      // CRIT and NON-CRIT
    EXPECT_EQ(b[at(kPower + 1)] & 0x0F, 1);
    EXPECT_EQ(b[at(kPower + 2)] & 0x0F, 2);     // critical
    // 0x40 for fail, 0x20 for requested on and 0x01 for the DC failure add up to 0x61.
    EXPECT_EQ(b[at(kPower + 2) + 3], 0x61);     // fail, requested on, DC fail
    EXPECT_EQ(b[at(kTemps + 2)] & 0x0F, 3);     // 57 C past its 50 C warning
    EXPECT_EQ(b[at(kTemps + 2) + 3], 0x04);
    EXPECT_EQ(b[at(kTemps + 2) + 2], 57 + 20);
}

TEST_F(SesFixture, SlotsNumberedFromFour) {
    open("encl-slots4.json");
    const std::vector<uint8_t> config = page(h_, kSep, 0x01);
    EXPECT_EQ(config[48], 0x17);
    EXPECT_EQ(config[49], 24);
    const std::vector<uint8_t> b = page(h_, kSep, 0x0A);
    // 24 slots, occupied or not, with the same 36-byte descriptors as in the default enclosure.
    ASSERT_EQ(b.size(), 8u + 24 * 36);
    std::string occupied;
    for (size_t k = 0; k < 24; ++k) {
        // The first device slot number is 4, so index 0 is slot 4 and index 23 is slot 27.
        EXPECT_EQ(b[8 + 36 * k + 7], 4 + k);
        // An address of zero marks an empty slot; only the occupied ones are collected.
        if (be(b, 8 + 36 * k + 20, 8) != 0)
            occupied += std::to_string(b[8 + 36 * k + 7]) + " ";
    }
    EXPECT_EQ(occupied, "4 5 27 ");  // the drive that names slot 30 is in none
}

TEST_F(SesFixture, BackplaneOfTheIrAdapterWithoutElementIndexes) {
    // Opens adapter 1, not 0, through a library made for the IR kind.
    open("unprogrammed.json", 1, true);
    const std::vector<uint8_t> b = page(h_, 0x0009, 0x0A);
    // Without the element index a descriptor has no slot number: its phy
    // descriptor follows the descriptor type (attached address at 8, the
    // device's own at 16), as sg_ses reads it.
    ASSERT_EQ(b.size(), 8u + 4 * 32);
    for (size_t k = 0; k < 4; ++k) {
        const size_t d = 8 + 32 * k;
        EXPECT_EQ(b[d], 0x06);       // SAS, no element index
        EXPECT_EQ(b[d + 1], 30);
        EXPECT_EQ(b[d + 2], 1);      // phys
        // The first two slots hold drives whose addresses are 4 apart, ending in F001 and F005;
        // the other two are empty.
        EXPECT_EQ(be(b, d + 16, 8), k < 2 ? 0x5000C500A1B2F001ULL + 4 * k : 0) << k;
    }
}

TEST_F(SesFixture, PcieSwitchSlotsHoldNvmeDrives) {
    open("encl-pcie-switch.json");
    const std::vector<uint8_t> b = page(h_, kSwitchSep, 0x02);
    // at(5) is 28: the header, the overall element and four slots.
    ASSERT_GE(b.size(), at(5));
    // Status 1 is OK and 5 not installed, so the first two slots hold drives and the last two are
    // empty.
    const int expected[4] = {1, 1, 5, 5};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(b[at(1 + k)] & 0x0F, expected[k]) << k;
    // No PSoC on the switch.
    EXPECT_EQ(senseOf(scsi(h_, kSwitchSep, {0x3C, 0x01, 0x05, 0, 0, 0, 0, 0, 0x10, 0}, 16)),
              (std::vector<uint8_t>{0x05, 0x24, 0x00}));
}

TEST_F(SesFixture, UnitAttentionOnceAfterTheConfigurationChanged) {
    open("encl-two-secondary.json");
    // INQUIRY does not report it.
    EXPECT_EQ(scsi(h_, kSep, {0x12, 0, 0, 0, 96, 0}, 96).reply[12], 0x00);
    // This must be the first command after INQUIRY, since whichever command gets the unit
    // attention uses it up. From here on page() can expect a good status again.
    Mpi first = scsi(h_, kSep, {0x1C, 0x01, 0x02, 0x08, 0x00, 0x00}, 2048);
    EXPECT_EQ(senseOf(first), (std::vector<uint8_t>{0x06, 0x3F, 0x00}));
    const std::vector<uint8_t> config = page(h_, kSep, 0x01);
    EXPECT_EQ(config[1], 2);              // two secondary subenclosures
    EXPECT_EQ(be(config, 4, 4), 2u);      // the generation moved on
    // Descriptors of subenclosures 0, 1 and 2, then 7 + 2 + 2 headers.
    size_t d = 8;
    // Descriptors differ in length, so each is stepped over by 4 plus its own length byte. The
    // loop leaves `d` at the first type header.
    for (uint8_t id = 0; id < 3; ++id) {
        EXPECT_EQ(config[d + 1], id);
        d += 4 + config[d + 3];
    }
    // Subenclosure 0 has headers 0-6, so header 7 is the first of subenclosure 1 and header 9 the
    // first of subenclosure 2. Byte 2 of a header names its subenclosure.
    EXPECT_EQ(config[d + 4 * 7 + 2], 1);  // the first header of subenclosure 1
    EXPECT_EQ(config[d + 4 * 9 + 2], 2);
    hvksim::endSession();
    hvk::HvkMgmtHandle h = lib_->open(0);
    // The same command as `first` now succeeds in a new session: that the attention was delivered
    // is kept with the state and not raised again on each start.
    EXPECT_EQ(scsi(h, kSep, {0x1C, 0x01, 0x02, 0x08, 0x00, 0x00}, 2048).reply[12], 0x00);
}

TEST_F(SesFixture, BadProcessorMembersAreRefused) {
    // Each value is well-formed JSON with one mistake in its meaning. In the last, seven slots
    // from 250 on would reach 256, which no longer fits the byte that holds a slot number.
    struct Case {
        const char* what;
        const char* value;
    } cases[] = {
        {"unknown member", R"({"colour": 1})"},
        {"a group without a type", R"({"groups": [{"elements": []}]})"},
        {"a group of an unknown subenclosure", R"({"groups": [{"type": 2, "subenclosure": 3}]})"},
        {"thresholds of three bytes", R"({"groups": [{"type": 4, "thresholds": [1, 2, 3]}]})"},
        {"an unknown status", R"({"groups": [{"type": 2, "elements": [{"status": "fine"}]}]})"},
        {"slot numbers past a byte",
         R"({"startSlot": 250, "groups": [{"type": 23, "elements": [{},{},{},{},{},{},{}]}]})"},
    };
    for (const Case& c : cases) {
        // The value becomes the `ses` member of the default host's processor, so the rest of the
        // host stays as it was.
        const std::string patch = std::string(R"([{"op":"add","path":"/hvk/adapters/0/targets/0x0012/ses","value":)") +
                                  c.value + "}]";
        hvksim::endSession();
        // A folder for each case, so that no state kept by one can affect what the next one loads.
        const std::string dir = hvksim::freshFolder("hvksim", std::string("ses-bad-") + c.what);
        EXPECT_THROW(hvksim::startSession(dir, patch), std::runtime_error) << c.what;
        std::filesystem::remove_all(dir);
    }
}

// sg_ses reads the pages from hex: configuration, status, threshold and
// additional element status, joined as it joins them from a device.
class SesJudge : public SesFixture {
  protected:
    // The tests ask this before anything else and skip themselves where the utility is not
    // installed.
    static bool haveSgSes() { return access("/usr/bin/sg_ses", X_OK) == 0; }
    // Writes five pages as hex text into the test's folder, runs sg_ses on that file and returns
    // all it printed. Since page() expects good statuses, a pending unit attention must be taken
    // before this is called.
    std::string decode(uint16_t handle, const std::string& options) {
        std::ostringstream hex;
        // Page 7 has the element names, which the tests then look for in the output.
        for (uint8_t code : {0x01, 0x02, 0x05, 0x07, 0x0A}) {
            const std::vector<uint8_t> b = page(h_, handle, code);
            char cell[4];
            for (size_t i = 0; i < b.size(); ++i) {
                // Two digits and the terminator fit the cell. The separator after every 16th byte
                // is a line break, and another break ends each page.
                std::snprintf(cell, sizeof cell, "%02x", b[i]);
                hex << cell << (i % 16 == 15 ? '\n' : ' ');
            }
            hex << '\n';
        }
        const std::string path = dir_ + "/ses.hex";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before sg_ses opens it.
        std::ofstream(path) << hex.str();
        std::string out;
        // Error output is joined to the normal output, so that the tests find a complaint by
        // sg_ses in the text they search.
        FILE* p = popen(("/usr/bin/sg_ses --inhex=" + path + " " + options + " 2>&1").c_str(), "r");
        char buf[4096];
        size_t n;
        // If the program could not be started the result stays empty, and the searches for
        // expected text then fail.
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        if (p)
            pclose(p);
        return out;
    }
    // The text of element `name` up to the next element.
    static std::string element(const std::string& text, const std::string& name) {
        // The line break in front ties the name to the start of a line, so a mention inside
        // another element's text does not match. An unknown name gives an empty string, in which
        // no expected text is found.
        const size_t start = text.find("\n" + name + " [");
        if (start == std::string::npos)
            return "";
        // The search starts behind the element's own heading line, which contains " [" itself. The
        // cut falls at the next bracket, so the result ends with the next element's name; for the
        // last element it runs to the end of the text.
        const size_t end = text.find(" [", text.find('\n', start + 1));
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
};

TEST_F(SesJudge, SgSesDecodesTheFailingEnclosure) {
    if (!haveSgSes())
        GTEST_SKIP() << "sg_ses is not installed";
    open("encl-failing.json");
    const std::string text = decode(kSep, "--status -jj");
    // Without the first letter the search finds the word with either a capital or a small one.
    ASSERT_EQ(text.find("rror"), std::string::npos) << text;
    ASSERT_EQ(text.find("nvalid"), std::string::npos) << text;
    EXPECT_NE(element(text, "Power Supply 1").find("status: Critical"), std::string::npos) << text;
    EXPECT_NE(element(text, "Power Supply 1").find("DC fail=1"), std::string::npos) << text;
    EXPECT_NE(element(text, "Power Supply 0").find("status: OK"), std::string::npos) << text;
    // sg_ses counts elements from 0 without the overall one, so this is the sensor at kTemps + 2
    // in the raw page, 57 C against a warning limit of 50 C.
    const std::string hot = element(text, "Temperature Sensor 1");
    EXPECT_NE(hot.find("status: Noncritical"), std::string::npos) << hot;
    EXPECT_NE(hot.find("57 C"), std::string::npos) << hot;
    EXPECT_NE(hot.find("high warning=50"), std::string::npos) << hot;
    EXPECT_NE(hot.find("high critical=60"), std::string::npos) << hot;
    EXPECT_NE(element(text, "Slot 07").find("status: Not installed"), std::string::npos) << text;
    const std::string slot3 = element(text, "Slot 03");
    EXPECT_NE(slot3.find("device slot number: 3"), std::string::npos) << slot3;
    EXPECT_NE(slot3.find("0x5000c500a1b2c60d"), std::string::npos) << slot3;
}

TEST_F(SesJudge, SgSesDecodesSlotsFromFourAndSecondarySubenclosures) {
    if (!haveSgSes())
        GTEST_SKIP() << "sg_ses is not installed";
    open("encl-slots4.json");
    const std::string slots = decode(kSep, "--status -jj");
    ASSERT_EQ(slots.find("rror"), std::string::npos) << slots;
    // The element's name counts from 0 and the device slot number from 4, so slot 00 must show 4
    // and slot 23 must show 27.
    EXPECT_NE(element(slots, "Slot 00").find("device slot number: 4"), std::string::npos) << slots;
    EXPECT_NE(element(slots, "Slot 23").find("device slot number: 27"), std::string::npos) << slots;

    open("encl-two-secondary.json");
    // TEST UNIT READY, sent for its side effect and not checked; without it the first page read in
    // decode() would get the attention and fail its status check.
    scsi(h_, kSep, {0x00, 0, 0, 0, 0, 0}, 0);  // takes the unit attention
    const std::string config = decode(kSep, "--status --page=cf");
    ASSERT_EQ(config.find("rror"), std::string::npos) << config;
    EXPECT_NE(config.find("number of secondary subenclosures: 2"), std::string::npos) << config;
    EXPECT_NE(config.find("SXP PSU MODULE"), std::string::npos) << config;
}

}  // namespace
}  // namespace hvksimtest
