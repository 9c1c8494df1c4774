// The default host's drives answer SCSI IO as drives do: the bytes are
// checked against the standards' layouts, not against the stand-in's code.
#include <numeric>
#include <string>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

using Targets = DefaultHostTest;

constexpr uint16_t kSasHdd = 0x0013, kSataSsd = 0x0017, kSasSsd = 0x0019, kDirectSata = 0x001A;
constexpr uint16_t kExpander = 0x0011;

// An ATA string of IDENTIFY data: the first character in each word's high byte.
std::string ataStr(const std::vector<uint8_t>& b, size_t word, size_t words) {
    std::string s;
    for (size_t i = 0; i < 2 * words; ++i)
        s += static_cast<char>(b[2 * word + (i ^ 1)]);
    return s;
}

Mpi run(hvk::HvkMgmtHandle h, uint16_t handle, std::vector<uint8_t> cdb, uint32_t length,
        uint8_t lun = 0) {
    Mpi m = scsiRead(handle, cdb, length, lun);
    m.send(h);
    return m;
}

TEST_F(Targets, StandardInquiryNamesEachKindOfDrive) {
    struct Case {
        uint16_t handle;
        const char* vendor;
        const char* product;
    } cases[] = {{kSasHdd, "KORVEN  ", "KV12K4000SAS    "},
                 {kSataSsd, "ATA     ", "QV SATA SSD 960G"},
                 {kSasSsd, "QVSTOR  ", "QS12SSD1920     "},
                 {kDirectSata, "ATA     ", "KV7K2000-SATA   "}};
    for (const Case& c : cases) {
        Mpi m = run(h_, c.handle, {0x12, 0, 0, 0, 96, 0}, 96);
        ASSERT_EQ(m.iocStatus(), 0) << c.product;
        EXPECT_EQ(m.reply[12], 0x00);          // GOOD
        EXPECT_EQ(le32(m.reply, 20), 96u);     // TransferCount
        EXPECT_EQ(m.dataIn[0], 0x00);          // direct access
        EXPECT_EQ(m.dataIn[2], 0x06);          // SPC-4
        EXPECT_EQ(m.dataIn[3] & 0x0F, 0x02);   // response format
        EXPECT_EQ(m.dataIn[4] + 5, 96);        // additional length
        EXPECT_EQ(str(m.dataIn, 8, 8), c.vendor);
        EXPECT_EQ(str(m.dataIn, 16, 16), c.product);
    }
}

TEST_F(Targets, VpdPagesByTheirListedCodes) {
    // SATA drives behind the translation layer add the ATA information page.
    Mpi sas = run(h_, kSasHdd, {0x12, 1, 0x00, 0, 255, 0}, 255);
    Mpi sata = run(h_, kSataSsd, {0x12, 1, 0x00, 0, 255, 0}, 255);
    EXPECT_EQ(std::vector<uint8_t>(sas.dataIn.begin(), sas.dataIn.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x04, 0x00, 0x80, 0x83, 0xB1}));
    EXPECT_EQ(std::vector<uint8_t>(sata.dataIn.begin(), sata.dataIn.begin() + 9),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x05, 0x00, 0x80, 0x83, 0x89, 0xB1}));

    Mpi serial = run(h_, kSasHdd, {0x12, 1, 0x80, 0, 255, 0}, 255);
    EXPECT_EQ(serial.dataIn[1], 0x80);
    EXPECT_EQ(str(serial.dataIn, 4, serial.dataIn[3]), "ZC1A0001");
    // Shorter than asked: an underrun that says how much came.
    EXPECT_EQ(serial.iocStatus(), 0x0045);
    EXPECT_EQ(le32(serial.reply, 20), 12u);

    Mpi ids = run(h_, kSasHdd, {0x12, 1, 0x83, 0, 64, 0}, 64);
    EXPECT_EQ(ids.dataIn[1], 0x83);
    // Designator 1: binary NAA of the logical unit; designator 2: the SAS target port.
    EXPECT_EQ(ids.dataIn[5] & 0x3F, 0x03);
    EXPECT_EQ(be(ids.dataIn, 8, 8), 0x5000C500A1B2C300ULL);
    EXPECT_EQ(ids.dataIn[16] >> 4, 0x6);
    EXPECT_EQ(ids.dataIn[17], 0x93);
    EXPECT_EQ(be(ids.dataIn, 20, 8), 0x5000C500A1B2C301ULL);

    Mpi chars = run(h_, kSasSsd, {0x12, 1, 0xB1, 0, 64, 0}, 64);
    EXPECT_EQ(be(chars.dataIn, 4, 2), 1u);  // non-rotating
    Mpi hdd = run(h_, kSasHdd, {0x12, 1, 0xB1, 0, 64, 0}, 64);
    EXPECT_EQ(be(hdd.dataIn, 4, 2), 7200u);

    // The 16-bit allocation length carries page 0x89's 572 bytes.
    Mpi ata = run(h_, kSataSsd, {0x12, 1, 0x89, 0x02, 0x3C, 0}, 572);
    ASSERT_EQ(ata.iocStatus(), 0);
    EXPECT_EQ(be(ata.dataIn, 2, 2), 0x238u);
    EXPECT_EQ(ata.dataIn[56], 0xEC);
    EXPECT_EQ(ataStr(ata.dataIn, 30 + 27, 20).substr(0, 16), "QV SATA SSD 960G");
}

TEST_F(Targets, CapacityLunsAndModePages) {
    Mpi rc16 = run(h_, kSasHdd, {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, 32);
    ASSERT_EQ(rc16.iocStatus(), 0);
    EXPECT_EQ(be(rc16.dataIn, 0, 8), 7814037168ULL - 1);  // the last LBA
    EXPECT_EQ(be(rc16.dataIn, 8, 4), 512u);
    EXPECT_EQ(rc16.dataIn[13] & 0x0F, 3);  // 4 KiB physical blocks
    // Too large for READ CAPACITY(10): its all-ones answer.
    Mpi rc10 = run(h_, kSasHdd, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    EXPECT_EQ(be(rc10.dataIn, 0, 4), 0xFFFFFFFFu);

    Mpi luns = run(h_, kSasHdd, {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, 16);
    ASSERT_EQ(luns.iocStatus(), 0);
    EXPECT_EQ(be(luns.dataIn, 0, 4), 8u);
    EXPECT_EQ(be(luns.dataIn, 8, 8), 0u);

    // MODE SENSE(6), DBD, Phy Control and Discover of a SAS drive.
    Mpi phys = run(h_, kSasHdd, {0x1A, 0x08, 0x19, 0x01, 255, 0}, 255);
    ASSERT_EQ(phys.reply[12], 0x00);
    EXPECT_EQ(phys.dataIn[3], 0);            // no block descriptor
    EXPECT_EQ(phys.dataIn[4], 0x40 | 0x19);  // SPF, page 0x19
    EXPECT_EQ(phys.dataIn[5], 0x01);
    EXPECT_EQ(phys.dataIn[4 + 5] & 0x0F, 0x6);  // SAS
    EXPECT_EQ(phys.dataIn[4 + 7], 2);           // phys
    EXPECT_EQ(be(phys.dataIn, 4 + 8 + 8, 8), 0x5000C500A1B2C301ULL);
    EXPECT_EQ(be(phys.dataIn, 4 + 8 + 16, 8), 0x500062B20A5C487FULL);  // the expander
    EXPECT_EQ(phys.dataIn[0] + 1u, 4 + 8 + 2 * 48u);
    Mpi recovery = run(h_, kSasHdd, {0x1A, 0x08, 0x01, 0x00, 255, 0}, 255);
    EXPECT_EQ(recovery.dataIn[4], 0x01);
    EXPECT_EQ(recovery.dataIn[5], 0x0A);
}

TEST_F(Targets, AtaIdentifyThroughPassThrough) {
    Mpi id = run(h_, kDirectSata, {0xA1, 0x08, 0x0E, 0, 1, 0, 0, 0, 0, 0xEC, 0, 0}, 512);
    ASSERT_EQ(id.iocStatus(), 0);
    EXPECT_EQ(ataStr(id.dataIn, 27, 20).substr(0, 13), "KV7K2000-SATA");
    EXPECT_EQ(ataStr(id.dataIn, 10, 10).substr(0, 8), "WK4D0008");
    uint64_t lba48 = 0;
    for (int i = 3; i >= 0; --i)
        lba48 = lba48 << 16 | (id.dataIn[200 + 2 * i] | id.dataIn[201 + 2 * i] << 8);
    EXPECT_EQ(lba48, 3907029168ULL);
    EXPECT_EQ(id.dataIn[217 * 2], 0x20);  // 7200 rpm, low byte
    // Integrity word: signature 0xA5 and a checksum that sums all 512 bytes to 0.
    EXPECT_EQ(id.dataIn[510], 0xA5);
    EXPECT_EQ(std::accumulate(id.dataIn.begin(), id.dataIn.end(), 0u) & 0xFF, 0u);
}

TEST_F(Targets, RefusalsAnswerWithSense) {
    struct Case {
        const char* what;
        uint16_t handle;
        std::vector<uint8_t> cdb;
        uint8_t lun;
        uint8_t asc;
    } cases[] = {
        {"unknown opcode", kSasHdd, {0xC7, 0, 0, 0, 0, 0}, 0, 0x20},
        {"a page the drive lacks", kSasHdd, {0x12, 1, 0x89, 0x02, 0x3C, 0}, 0, 0x24},
        {"a SATA drive has no SAS phy page", kSataSsd, {0x1A, 0x08, 0x19, 0x01, 255, 0}, 0, 0x24},
        {"ATA pass-through to a SAS drive", kSasHdd, {0xA1, 0x08, 0x0E, 0, 1, 0, 0, 0, 0, 0xEC, 0, 0},
         0, 0x20},
        {"a LUN that is not there", kSasHdd, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0x25},
    };
    for (const Case& c : cases) {
        Mpi m = run(h_, c.handle, c.cdb, 64, c.lun);
        ASSERT_EQ(m.iocStatus(), 0) << c.what;
        EXPECT_EQ(m.reply[12], 0x02) << c.what;  // CHECK CONDITION
        EXPECT_EQ(m.reply[13], 0x01) << c.what;  // autosense valid
        EXPECT_EQ(le32(m.reply, 24), 18u) << c.what;
        EXPECT_EQ(m.sense[0], 0x70) << c.what;
        EXPECT_EQ(m.sense[2], 0x05) << c.what;  // ILLEGAL REQUEST
        EXPECT_EQ(m.sense[12], c.asc) << c.what;
        EXPECT_EQ(le32(m.reply, 20), 0u) << c.what;
    }
    // Without a sense buffer the firmware says autosense failed.
    Mpi noSense = scsiRead(kSasHdd, {0xC7, 0, 0, 0, 0, 0}, 0);
    noSense.sense.clear();
    noSense.send(h_);
    EXPECT_EQ(noSense.reply[12], 0x02);
    EXPECT_EQ(noSense.reply[13], 0x02);
    // A LUN that is not there still answers INQUIRY, with no device behind it.
    Mpi lun1 = run(h_, kSasHdd, {0x12, 0, 0, 0, 96, 0}, 96, 1);
    EXPECT_EQ(lun1.dataIn[0], 0x7F);
}

TEST_F(Targets, OnlyDrivesAreTargets) {
    for (uint16_t handle : {kExpander, uint16_t{0x0001}, uint16_t{0x0100}}) {
        Mpi m = run(h_, handle, {0x12, 0, 0, 0, 96, 0}, 96);
        EXPECT_EQ(m.iocStatus(), 0x0043) << handle;  // device not there
        EXPECT_EQ(m.dataIn[8], 0) << handle;
    }
    const std::vector<Json> mpi = linesOf("mpi");
    EXPECT_EQ(mpi.back()["devHandle"], "0x0100");
    EXPECT_EQ(mpi.back()["iocStatus"], "0x0043");
}

// The default host with one change to its SAS HDD's target.
Json hostWithTarget(const Json& change) {
    std::ifstream in(fixture("default-host.json"));
    Json doc = Json::parse(in);
    doc[0]["value"]["adapters"][0]["targets"]["0x0013"].update(change);
    return doc;
}

class TargetScenario : public SimTest {};

TEST_F(TargetScenario, DescriptorSenseWhenTheDriveUsesIt) {
    start(hostWithTarget({{"senseFormat", "descriptor"}}).dump());
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    Mpi m = run(h, kSasHdd, {0xC7, 0, 0, 0, 0, 0}, 0);
    EXPECT_EQ(m.reply[12], 0x02);
    EXPECT_EQ(le32(m.reply, 24), 8u);
    EXPECT_EQ(std::vector<uint8_t>(m.sense.begin(), m.sense.begin() + 4),
              (std::vector<uint8_t>{0x72, 0x05, 0x20, 0x00}));
}

TEST_F(TargetScenario, ABadTargetIsRefused) {
    const Json bad[] = {{{"kind", "tape"}},          {{"blockSize", 100}}, {{"luns", 0}},
                        {{"colour", "red"}},         {{"senseFormat", "short"}},
                        {{"inquiry", "sometimes"}}};
    for (const Json& change : bad)
        EXPECT_THROW(start(hostWithTarget(change).dump()), std::runtime_error) << change.dump();
}

}  // namespace
}  // namespace hvksimtest
