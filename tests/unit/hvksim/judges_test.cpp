// Outside judges: the stand-in's INQUIRY, VPD, MODE SENSE and IDENTIFY bytes
// decoded by sg3_utils and hdparm from hex, and the decoded fields held
// against the default host's scenario. A judge that is not installed (or
// too old to read hex) is skipped.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

using Judges = DefaultHostTest;

// These are device handles, not flags: scsiRead addresses its command by them, and the default
// host must keep a drive of the expected kind at each.
constexpr uint16_t kSasHdd = 0x0013, kSataSsd = 0x0017, kSasSsd = 0x0019;

// access with X_OK is false both for a missing file and for one without execute permission, so a
// single call covers each reason for a skip.
bool executable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

// Runs a command line and returns what it printed.
std::string output(const std::string& command) {
    std::string out;
    // popen hands the line to a shell, which is what lets the hdparm test redirect its input with
    // "<". The added 2>&1 brings a tool's error messages into the returned text, so a failed
    // expectation prints them.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    // An empty result makes the callers' searches miss: the tests fail, or skip where the help
    // text is searched.
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    // buf is not terminated, so the bytes are appended by count. fread returns 0 at the end of the
    // output and on an error, and both end the loop.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Bytes as sg3_utils reads them: two hex digits a byte, 16 to a line.
std::string hexBytes(const std::vector<uint8_t>& b, size_t n) {
    std::ostringstream s;
    char cell[4];
    // The smaller of n and b.size() ends the loop, so a page length that claims more bytes than
    // arrived cannot read past the vector.
    for (size_t i = 0; i < n && i < b.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%02x", b[i]);
        s << cell << ((i % 16 == 15) ? '\n' : ' ');
    }
    // Ends a partly filled line. When the count is a multiple of 16, as with the 96 INQUIRY bytes,
    // it adds an empty line instead.
    s << '\n';
    return s.str();
}

// IDENTIFY data as hdparm --Istdin reads it: 256 words in hex, 8 to a line.
std::string hexWords(const std::vector<uint8_t>& b) {
    std::ostringstream s;
    char cell[8];
    for (size_t w = 0; w < 256; ++w) {
        // IDENTIFY words are little-endian, so the second byte of each pair is the high one: bytes
        // 34 12 print as 1234. The shift binds tighter than the or. The caller must pass at least
        // 512 bytes, since the index is not checked against the size.
        std::snprintf(cell, sizeof cell, "%04x", b[2 * w] | b[2 * w + 1] << 8);
        s << cell << ((w % 8 == 7) ? '\n' : ' ');
    }
    return s.str();
}

class JudgeFiles : public Judges {
  protected:
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a tool opens it. A second call with the same name replaces the earlier
        // contents.
        std::ofstream(path) << text;
        return path;
    }
    std::vector<uint8_t> answer(uint16_t handle, std::vector<uint8_t> cdb, uint32_t length) {
        // The CDB goes to the device with this handle. Byte 12 of the reply is the SCSI status,
        // where 0 means GOOD; another value is reported as a failure, but the data is still
        // returned for decoding.
        Mpi m = scsiRead(handle, cdb, length);
        m.send(h_);
        EXPECT_EQ(m.reply[12], 0x00);
        return m.dataIn;
    }
};

TEST_F(JudgeFiles, SgInqReadsTheStandardInquiry) {
    if (!executable("/usr/bin/sg_inq"))
        GTEST_SKIP() << "sg_inq is not installed";
    // The SATA drive's vendor is "ATA", and its revision is the last four characters of the
    // firmware name QV3B0104 that hdparm must show. The fields are matched by their beginnings, so
    // padding after them does not matter.
    struct Case {
        uint16_t handle;
        const char *vendor, *product, *revision;
    } cases[] = {{kSasHdd, "KORVEN", "KV12K4000SAS", "K004"},
                 {kSataSsd, "ATA", "QV SATA SSD 960G", "0104"},
                 {kSasSsd, "QVSTOR", "QS12SSD1920", "Q104"}};
    for (const Case& c : cases) {
        const std::string text =
            output("/usr/bin/sg_inq --inhex=" +
                   file("inq.hex", hexBytes(answer(c.handle, {0x12, 0, 0, 0, 96, 0}, 96), 96)));
        EXPECT_NE(text.find("Peripheral device type: disk"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("Vendor identification: ") + c.vendor), std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string("Product identification: ") + c.product), std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string("Product revision level: ") + c.revision),
                  std::string::npos)
            << text;
    }
}

TEST_F(JudgeFiles, SgVpdReadsTheIdentificationPages) {
    if (!executable("/usr/bin/sg_vpd"))
        GTEST_SKIP() << "sg_vpd is not installed";
    auto decode = [&](uint16_t handle, uint8_t page) {
        const std::vector<uint8_t> b = answer(handle, {0x12, 1, page, 0, 255, 0}, 255);
        // The page length is big-endian in bytes 2 and 3 and leaves out the four header bytes: a
        // length of 00 08 gives 12 bytes to decode. Whatever follows the page in the buffer is not
        // shown to the tool.
        const size_t n = 4 + (b[2] << 8 | b[3]);
        return output("/usr/bin/sg_vpd --inhex=" + file("vpd.hex", hexBytes(b, n)));
    };
    const std::string serial = decode(kSasHdd, 0x80);
    EXPECT_NE(serial.find("Unit serial number: ZC1A0001"), std::string::npos) << serial;
    const std::string ids = decode(kSasHdd, 0x83);
    EXPECT_NE(ids.find("designator type: NAA"), std::string::npos) << ids;
    EXPECT_NE(ids.find("0x5000c500a1b2c300"), std::string::npos) << "the logical unit's name\n" << ids;
    EXPECT_NE(ids.find("0x5000c500a1b2c301"), std::string::npos) << "the target port\n" << ids;
    EXPECT_NE(ids.find("transport: Serial Attached SCSI"), std::string::npos) << ids;
    const std::string rotating = decode(kSasHdd, 0xB1);
    EXPECT_NE(rotating.find("7200 rpm"), std::string::npos) << rotating;
    const std::string solid = decode(kSasSsd, 0xB1);
    EXPECT_NE(solid.find("Non-rotating medium"), std::string::npos) << solid;
    const std::string list = decode(kSataSsd, 0x00);
    EXPECT_NE(list.find("ATA information (SAT)"), std::string::npos) << list;
}

TEST_F(JudgeFiles, SgModesReadsThePhyControlPage) {
    // The help text is fetched only when the program exists, because || stops at the first true
    // operand.
    if (!executable("/usr/bin/sg_modes") ||
        output("/usr/bin/sg_modes --help").find("inhex") == std::string::npos)
        GTEST_SKIP() << "no sg_modes that reads hex";
    // MODE SENSE(6) with block descriptors turned off (0x08), for page 0x19, subpage 1.
    const std::vector<uint8_t> b = answer(kSasHdd, {0x1A, 0x08, 0x19, 0x01, 255, 0}, 255);
    // The first byte counts the mode data after itself, hence the extra one: 0x6B would mean 108
    // bytes. --six tells the tool that the header is the short one of the 6-byte command.
    const std::string text = output("/usr/bin/sg_modes --six --inhex=" +
                                    file("modes.hex", hexBytes(b, b[0] + 1u)));
    EXPECT_NE(text.find("5000c500a1b2c301"), std::string::npos) << text;
}

TEST_F(JudgeFiles, HdparmReadsIdentifyDevice) {
    if (!executable("/usr/sbin/hdparm") && !executable("/sbin/hdparm"))
        GTEST_SKIP() << "hdparm is not installed";
    const std::string hdparm = executable("/usr/sbin/hdparm") ? "/usr/sbin/hdparm" : "/sbin/hdparm";
    // ATA PASS-THROUGH(12) carrying command 0xEC, IDENTIFY DEVICE, with a count of one 512-byte
    // block. That is exactly the 256 words hexWords prints.
    const std::vector<uint8_t> id = answer(kSataSsd, {0xA1, 0x08, 0x0E, 0, 1, 0, 0, 0, 0, 0xEC, 0, 0},
                                           512);
    const std::string text = output(hdparm + " --Istdin < " + file("identify.hex", hexWords(id)));
    EXPECT_NE(text.find("Model Number:       QV SATA SSD 960G"), std::string::npos) << text;
    EXPECT_NE(text.find("Serial Number:      S4X0000005"), std::string::npos) << text;
    EXPECT_NE(text.find("Firmware Revision:  QV3B0104"), std::string::npos) << text;
    // 1875385008 sectors of 512 bytes make about 960 GB. The number is too large for the 28-bit
    // sector count, so it shows that the 48-bit field was filled in.
    EXPECT_NE(text.find("1875385008"), std::string::npos) << "48-bit sectors\n" << text;
    EXPECT_NE(text.find("Solid State Device"), std::string::npos) << text;
    EXPECT_NE(text.find("5002538e40a1b204"), std::string::npos) << "the world wide name\n" << text;
}

}  // namespace
}  // namespace hvksimtest
