// The drive firmware transfer against a scripted library: an image file that
// yields fewer bytes than the transfer was measured for sends nothing, in
// every mode (no part-filled piece reaches a drive), and the records that do
// go out carry exactly what the read delivered.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "cli/CpMgmt/CmdPro/firmware/ITDrEnFwCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "tests/support/ScratchDir.h"

namespace {

struct Sent {
    QJ_SCSI_PASSTHRU_T head;
    U32 recordBytes;
    std::vector<U8> data;
};

// Every SCSI request is answered GOOD and kept.
void answerGood(std::vector<Sent>& sent) {
    fakehba::reset([&sent](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        if (p->cmdType != QJ_PASSTHRU_CMD_TYPE || p->cmd != QJ_SCSI_PASSTHRU)
            return 0;
        auto* h = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
        const U8* data = reinterpret_cast<const U8*>(h) + QJ_SCSI_PASSTHRU_HEAD_SIZE;
        sent.push_back({*h, p->dataSize, std::vector<U8>(data, data + h->dataSize)});
        return 0;
    });
}

std::string imageFile(const testsupport::ScratchDir& dir, size_t bytes) {
    const std::string path = (dir.path() / "image.bin").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (size_t i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((i * 7 + 3) & 0xFF), f);
    std::fclose(f);
    return path;
}

struct ShortCase {
    const char* name;
    U8 intf;
    U8 mode;      // 5 or 7
    U32 claimed;  // the image size the prepare measured
    size_t held;  // what the file now holds
};

TEST(HbaDriveFwTransfer, AShortReadSendsNothing) {
    const ShortCase cases[] = {
        {"mode 5, SAS", kHbaIntfSas, 5, 3000, 2000},
        {"mode 5, SATA", kHbaIntfSata, 5, 3000, 2999},
        {"mode 7, first chunk", kHbaIntfSas, 7, 3000, 100},
        {"mode 7, NVMe", kHbaIntfNvme, 7, 3000, 0},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        std::string path = imageFile(dir, c.held);
        std::vector<Sent> sent;
        answerGood(sent);
        ITDrEnFwCp cp;
        cp.setCtrlType(ControllerId::LIB_KIND_IT);
        KX_PD_FW_DOWNLOAD_PARAMS params{};
        params.imageSize = c.claimed;
        EXPECT_EQ(cp.DoPDFirmwareDownload(9, 0, c.intf, c.mode, params, &path[0]), -1);
        EXPECT_TRUE(sent.empty());
    }
}

TEST(HbaDriveFwTransfer, ALaterChunkShortOfTheImageEndsTheTransfer) {
    // 70000 bytes were measured, 40000 remain: the first chunk (32768) goes,
    // the second would carry 7232 of the 32768 it must: nothing more is sent.
    testsupport::ScratchDir dir;
    std::string path = imageFile(dir, 40000);
    std::vector<Sent> sent;
    answerGood(sent);
    ITDrEnFwCp cp;
    cp.setCtrlType(ControllerId::LIB_KIND_IT);
    KX_PD_FW_DOWNLOAD_PARAMS params{};
    params.imageSize = 70000;
    EXPECT_EQ(cp.DoPDFirmwareDownload(9, 0, kHbaIntfSas, 7, params, &path[0]), -1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.dataSize, 32768u);
}

TEST(HbaDriveFwTransfer, ASataChunkIsPaddedToWholeBlocks) {
    // 1000 bytes: two blocks, the tail zero; N counts the padded blocks.
    testsupport::ScratchDir dir;
    std::string path = imageFile(dir, 1000);
    std::vector<Sent> sent;
    answerGood(sent);
    ITDrEnFwCp cp;
    cp.setCtrlType(ControllerId::LIB_KIND_IT);
    KX_PD_FW_DOWNLOAD_PARAMS params{};
    params.imageSize = 1000;
    ASSERT_EQ(cp.DoPDFirmwareDownload(9, 0, kHbaIntfSata, 7, params, &path[0]), 0);
    ASSERT_EQ(sent.size(), 1u);
    const Sent& s = sent[0];
    EXPECT_EQ(s.head.cdbLength, 12);
    const std::vector<U8> cdb(s.head.cdb, s.head.cdb + 12);
    EXPECT_EQ(cdb, (std::vector<U8>{0xA1, 0x0A, 0xC6, 0x03, 2, 0, 0, 0, 0xA0, 0x92, 0, 0}));
    ASSERT_EQ(s.head.dataSize, 1024u);
    EXPECT_EQ(s.recordBytes, 64u + 1024u);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(s.data[i], static_cast<U8>((i * 7 + 3) & 0xFF)) << i;
    for (size_t i = 1000; i < 1024; ++i)
        ASSERT_EQ(s.data[i], 0) << i;
}

}  // namespace
