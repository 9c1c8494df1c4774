// The simulated devices' side of a firmware download, spoken to directly:
// the checks of offsets, capacity and modes, the enclosure's SES download
// page and its status, and DOWNLOAD MICROCODE through STP.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestFwImage.h"
#include "tests/unit/sim/SimHarness.h"

namespace {

using namespace simtest;

struct Reply {
    U32 status = 0;
    U8 scsiStatus = 0;
    U8 senseKey = 0;
    U8 asc = 0;
    std::vector<U8> data;
};

// One SCSI command to device `target` of the first built-in controller.
Reply scsi(U16 target, std::vector<U8> cdb, const std::vector<U8>& out, U32 inLen = 0) {
    QJ_SCSI_PASSTHRU_T head;
    std::memset(&head, 0, sizeof(head));
    head.targetId = target;
    head.cmd = QJ_CMD_OP_PD_SCSI;
    head.dir = inLen ? QJ_DIR_READ : QJ_DIR_WRITE;
    head.cdbLength = static_cast<U8>(cdb.size());
    std::memcpy(head.cdb, cdb.data(), cdb.size());
    head.dataSize = inLen ? inLen : static_cast<U32>(out.size());
    std::vector<U8> rec(sizeof(head) + head.dataSize, 0);
    std::memcpy(rec.data(), &head, sizeof(head));
    if (!inLen && !out.empty())
        std::memcpy(rec.data() + sizeof(head), out.data(), out.size());
    Reply r;
    r.status = send(record(QJ_PASSTHRU_CMD_TYPE, QJ_SCSI_PASSTHRU, 0, rec.data(),
                           static_cast<U32>(rec.size())));
    std::memcpy(&head, rec.data(), sizeof(head));
    r.scsiStatus = head.scsiStatus;
    r.senseKey = head.pRequestSenseData[2] & 0x0F;
    r.asc = head.pRequestSenseData[12];
    r.data.assign(rec.begin() + sizeof(head), rec.end());
    return r;
}

std::vector<U8> bytes(const std::string& s) {
    return std::vector<U8>(s.begin(), s.end());
}

// WRITE BUFFER (10) in `mode` of `piece` at `offset`.
Reply writeBuffer(U16 target, U8 mode, U32 offset, const std::vector<U8>& piece) {
    const U32 n = static_cast<U32>(piece.size());
    return scsi(target,
                {0x3B, mode, 0, U8(offset >> 16), U8(offset >> 8), U8(offset), U8(n >> 16),
                 U8(n >> 8), U8(n), 0},
                piece);
}

std::string revisionOfInquiry(U16 target) {
    const Reply r = scsi(target, {0x12, 0, 0, 0, 36, 0}, {}, 36);
    return std::string(r.data.begin() + 32, r.data.begin() + 36);
}

class SimDriveFirmware : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        QJ_CTRL_LIST_T list;
        ASSERT_EQ(initLib(&list), 0u);
    }
};

TEST_F(SimDriveFirmware, PiecesWithOffsetsAreCheckedAndActivatedWhenWhole) {
    const std::vector<U8> image = bytes(testfw::image("D100", 3000));
    const std::vector<U8> first(image.begin(), image.begin() + 1024);
    const std::vector<U8> rest(image.begin() + 1024, image.end());
    ASSERT_EQ(writeBuffer(8, 0x07, 0, first).status, 0u);
    // A piece that leaves a gap changes nothing.
    const Reply gap = writeBuffer(8, 0x07, 2048, rest);
    EXPECT_EQ(gap.status, 45u);
    EXPECT_EQ(gap.senseKey, 0x05);
    EXPECT_EQ(gap.asc, 0x24);
    EXPECT_EQ(revisionOfInquiry(8), "C414");
    // Without a preparation the image header tells when it is whole.
    ASSERT_EQ(writeBuffer(8, 0x07, 1024, rest).status, 0u);
    EXPECT_EQ(revisionOfInquiry(8), "D100");
}

TEST_F(SimDriveFirmware, RefusalsOfTheDevice) {
    const std::vector<U8> image = bytes(testfw::image("D100", 3000));
    // Past the download buffer of 32 MiB.
    EXPECT_EQ(writeBuffer(8, 0x07, 0x1FFFFFF, image).asc, 0x24);
    // An activation with nothing deferred.
    EXPECT_EQ(writeBuffer(8, 0x0F, 0, {}).asc, 0x2C);
    // A deferred image that is not sound is used up by its activation.
    std::vector<U8> bad = image;
    bad[40] ^= 1;
    ASSERT_EQ(writeBuffer(9, 0x0E, 0, bad).status, 0u);
    EXPECT_EQ(writeBuffer(9, 0x0F, 0, {}).asc, 0x26);
    EXPECT_EQ(writeBuffer(9, 0x0F, 0, {}).asc, 0x2C);
    EXPECT_EQ(revisionOfInquiry(9), "C414");
    // Mode 5 carries the whole image at offset 0, padding after it ignored.
    std::vector<U8> padded = image;
    padded.resize(3072, 0);
    const Reply whole = scsi(9, {0x3B, 0x05, 0, 0, 0, 0, 0, 0x0B, 0xCC, 0}, padded);
    EXPECT_EQ(whole.status, 0u);
    EXPECT_EQ(revisionOfInquiry(9), "D100");
}

TEST_F(SimDriveFirmware, EnclosureTakesTheSesDownloadPage) {
    const std::vector<U8> image = bytes(testfw::image("0500", 1000));
    auto page = [&](U8 mode, U32 offset, const std::vector<U8>& piece) {
        std::vector<U8> p(24 + piece.size(), 0);
        const U32 len = static_cast<U32>(p.size() - 4);
        p[0] = 0x0E;
        p[2] = U8(len >> 8);
        p[3] = U8(len);
        p[8] = mode;
        const U32 fields[3] = {offset, static_cast<U32>(image.size()),
                               static_cast<U32>(piece.size())};
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < 4; ++i)
                p[12 + 4 * f + i] = U8(fields[f] >> (8 * (3 - i)));
        std::copy(piece.begin(), piece.end(), p.begin() + 24);
        const U32 n = static_cast<U32>(p.size());
        return scsi(252, {0x1D, 0x10, 0, U8(n >> 8), U8(n), 0}, p);
    };
    auto status = [&]() {
        return scsi(252, {0x1C, 0x01, 0x0E, 0, 24, 0}, {}, 24).data[10];
    };
    EXPECT_EQ(status(), 0x00);
    const std::vector<U8> head(image.begin(), image.begin() + 500);
    const std::vector<U8> tail(image.begin() + 500, image.end());
    ASSERT_EQ(page(0x07, 0, head).status, 0u);
    EXPECT_EQ(status(), 0x01);
    ASSERT_EQ(page(0x07, 500, tail).status, 0u);
    EXPECT_EQ(status(), 0x10);
    EXPECT_EQ(revisionOfInquiry(252), "0500");
    // An image with a wrong checksum is discarded: an image error.
    std::vector<U8> bad = image;
    bad[30] ^= 1;
    ASSERT_EQ(page(0x07, 0, bad).status, 0u);
    EXPECT_EQ(status(), 0x81);
    EXPECT_EQ(revisionOfInquiry(252), "0500");
}

TEST_F(SimDriveFirmware, SataDriveTakesDownloadMicrocodeThroughStp) {
    std::vector<U8> image = bytes(testfw::image("82.01A01", 1000));
    image.resize(1024, 0);
    QJ_STP_PASSTHRU_T stp;
    std::memset(&stp, 0, sizeof(stp));
    stp.targetId = 18;
    stp.dir = QJ_DIR_WRITE;
    // DOWNLOAD MICROCODE, subcommand 7, two blocks.
    const U8 fis[20] = {0x27, 0x80, 0x92, 0x07, 0x00, 0, 0, 0xA0, 0, 0, 0, 0, 0x02};
    std::memcpy(stp.fis, fis, sizeof(fis));
    stp.fisResponseLen = 20;
    auto sendStp = [&](U32 dataLen) {
        stp.dataLen = dataLen;
        std::vector<U8> rec(sizeof(stp) + 20 + dataLen, 0);
        std::memcpy(rec.data(), &stp, sizeof(stp));
        std::copy(image.begin(), image.begin() + std::min<size_t>(dataLen, image.size()),
                  rec.begin() + sizeof(stp) + 20);
        return send(record(QJ_PASSTHRU_CMD_TYPE, QJ_STP_PASSTHRU, 0, rec.data(),
                           static_cast<U32>(rec.size())));
    };
    // The data must be the blocks the count names.
    EXPECT_EQ(sendStp(1000), 45u);
    EXPECT_EQ(sendStp(1024), 0u);
    EXPECT_EQ(revisionOfInquiry(18), "1A01") << "the last four of 82.01A01";
}

}  // namespace
