// The image readers: the component CRC, version comparison, environment
// lookups, the probe scan over a file and the word-step scan in memory, on
// images made by the test image builder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/FlashImageFormat.h"
#include "cli/CpMgmt/CmdPro/firmware/ImageHandler.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashImage.h"
#include "tests/support/FwImageBuilder.h"

namespace {

constexpr U32 kWord = 0x6B3E9D12;     // a family the flash command accepts
constexpr U32 kScanOnly = 0x7A1D4C55;  // recognised only by the in-memory scan

struct TempFile {
    std::string path;
    explicit TempFile(const std::vector<U8>& bytes) {
        char name[] = "/tmp/flashimageXXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        path = name;
        fwimage::write(path, bytes);
    }
    ~TempFile() { std::remove(path.c_str()); }
};

struct Open {
    FileHandle* fp;
    explicit Open(const std::string& path) : fp(FileIO::getInstance()->fopen(path.c_str(), "rb")) {}
    ~Open() { FileIO::getInstance()->fclose(fp); }
};

TEST(ComponentCrc, KnownVectors) {
    EXPECT_EQ(kxflash::crc32Seed(reinterpret_cast<const U8*>("abc"), 3, 0), 0xCA6598D0u);
    EXPECT_EQ(kxflash::crc32Seed(reinterpret_cast<const U8*>("123456789"), 9, 0), 0x2DFD2D88u);
}

TEST(ComponentCrc, LeavesTheCrcFieldOut) {
    fwimage::Image image{kWord, {fwimage::gasGauge("6635-03A", {1, 2, 3})}, 0};
    std::vector<U8> bytes = fwimage::build(image);
    FLASH_HDR hdr;
    std::memcpy(&hdr, bytes.data(), sizeof(hdr));
    EXPECT_EQ(hdr.crc, kxflash::componentCrc(bytes.data(), hdr.flashSize));
    bytes[FLASH_HDR_CRC_OFFSET] ^= 0xFF;  // the field itself is not covered
    EXPECT_EQ(hdr.crc, kxflash::componentCrc(bytes.data(), hdr.flashSize));
    bytes[hdr.flashSize - 1] ^= 0xFF;
    EXPECT_NE(hdr.crc, kxflash::componentCrc(bytes.data(), hdr.flashSize));
}

TEST(CompareVersion, WholeNumbersAndSeparators) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"2.10", "2.9", 1},
        {"1.2", "1.2.3", -1},
        {"1.2.3", "1.2", 1},
        {"4.720.00-8221", "4.720.00-8220", 1},
        {"52.29.0-5124", "52.29.0-5124", 0},
        {"70000", "4464", 1},   // no 16-bit reduction
        {"1", "40000", -1},     // no 16-bit wrap
        {"65536", "0", 1},
        {"007", "7", 0},
        {"123456789012345678901234567890", "123456789012345678901234567889", 1},
        {"5.a", "5.b", 0},  // letters are separators
        {"", "", 0},
    };
    for (const Case& c : cases) {
        const int got = flashimage::compareVersion(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
    const std::string longer(128, '9');
    EXPECT_EQ(flashimage::compareVersion(longer.c_str(), "1"), 0);
}

TEST(EnvGet, EntriesInsideTheBlockOnly) {
    const char entries[] = "FWVER=12\0FW=7\0BASE_PART_NUMBER=3088\0\0";
    EXPECT_STREQ(flashimage::envGetIn("FW", entries, sizeof(entries)), "7");
    EXPECT_STREQ(flashimage::envGetIn("BASE_PART_NUMBER", entries, sizeof(entries)), "3088");
    EXPECT_EQ(flashimage::envGetIn("fw", entries, sizeof(entries)), nullptr);
    EXPECT_EQ(flashimage::envGetIn("BASE", entries, sizeof(entries)), nullptr);
    const char empty[] = "\0FW=7\0";
    EXPECT_EQ(flashimage::envGetIn("FW", empty, sizeof(empty)), nullptr);
    const char noEquals[] = "FW\0";
    EXPECT_EQ(flashimage::envGetIn("FW", noEquals, sizeof(noEquals)), nullptr);
    // The last entry runs to the end of the block without its zero byte.
    const char cut[] = {'F', 'W', '=', '1', '2'};
    EXPECT_EQ(flashimage::envGetIn("FW", cut, sizeof(cut)), nullptr);
}

TEST(ProbeScan, FindsHeadersAtProbeOffsetsOnly) {
    for (U32 lead : {0u, 0x20u, 0x24u}) {
        fwimage::Image image{kWord, {fwimage::app("5.300.00-4100", "52.30.0-5200")}};
        image.leadingBytes = lead;
        TempFile file(fwimage::build(image));
        Open f(file.path);
        FLASH_HDR* hdr = flashimage::findFlashHdr(f.fp, 0x10000, 0, 0x10000, FLASH_APP);
        EXPECT_EQ(hdr != nullptr, lead != 0x24) << lead;
        delete hdr;
    }
}

TEST(ProbeScan, FirstMatchingProbeOfAWindowDecides) {
    // A BIOS header at 0 of the window hides the APP header at 0x2020.
    fwimage::Component bios = fwimage::component("BIOS", "7.30");
    bios.size = 0x2020;
    fwimage::Image image{kWord, {bios, fwimage::app("5.300.00-4100", "")}};
    TempFile file(fwimage::build(image));
    Open f(file.path);
    EXPECT_EQ(flashimage::findFlashHdr(f.fp, 0x10000, 0, 0x10000, FLASH_APP), nullptr);
    EXPECT_EQ(flashimage::findFlashHdr(f.fp, 0x10000, 0, 0x10000, FLASH_FSP), nullptr);
    FLASH_HDR* any = flashimage::findFlashHdr(f.fp, 0x10000, 0, 0x10000, FLASH_ANY);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(flashimage::nameText(any->name), "BIOS");
    delete any;
}

TEST(ProbeScan, HeaderCutByTheEndOfTheFileIsNotRead) {
    fwimage::Image image{kWord, {fwimage::app("5.300.00-4100", "")}, 0};
    std::vector<U8> bytes = fwimage::build(image);
    bytes.resize(600);
    TempFile file(bytes);
    Open f(file.path);
    EXPECT_EQ(flashimage::findFlashHdr(f.fp, 600, 0, 0x10000, FLASH_ANY), nullptr);
}

TEST(EnvironmentBlock, ReadFromTheFileAndBoundedByIt) {
    fwimage::Image image{kWord, {fwimage::app("5.300.00-4100", "52.30.0-5200")}};
    {
        TempFile file(fwimage::build(image));
        Open f(file.path);
        U32 size = 0;
        bool damaged = false;
        char* entries = flashimage::readFlashImgEnvData(f.fp, 0x10000, FLASH_APP, size, &damaged);
        ASSERT_NE(entries, nullptr);
        EXPECT_STREQ(flashimage::envGetIn("PACKAGE", entries, size), "52.30.0-5200");
        EXPECT_FALSE(damaged);
        delete[] entries;
        EXPECT_EQ(flashimage::readFlashImgEnvData(f.fp, 0x10000, FLASH_ANY, size, &damaged),
                  nullptr);
    }
    for (U32 offset : {0xFFFFFFF0u, 0x10000u - 2}) {
        image.components[0].environmentOffset = offset;
        TempFile file(fwimage::build(image));
        Open f(file.path);
        U32 size = 0;
        bool damaged = false;
        EXPECT_EQ(flashimage::readFlashImgEnvData(f.fp, 0x10000, FLASH_APP, size, &damaged),
                  nullptr);
        EXPECT_TRUE(damaged) << offset;
    }
}

// A size field that the file can hold but no flash could (1 GiB, the file
// grown sparse to hold it) is refused before any memory is taken for it.
TEST(EnvironmentBlock, ASizeNoFlashHoldsIsRefusedBeforeItIsRead) {
    fwimage::Image image{kWord, {fwimage::app("5.300.00-4100", "52.30.0-5200")}};
    std::vector<U8> bytes = fwimage::build(image);
    U32 size = 0;
    std::string first;
    {
        TempFile good(bytes);
        Open f(good.path);
        bool damaged = false;
        char* entries = flashimage::readFlashImgEnvData(f.fp, 0x10000, FLASH_APP, size, &damaged);
        ASSERT_NE(entries, nullptr);
        first.assign(entries, std::min<size_t>(size, 12));
        delete[] entries;
    }
    // The size field stands just before the block's first entry.
    size_t at = 0;
    for (; at + 4 + first.size() <= bytes.size(); ++at) {
        U32 field = 0;
        std::memcpy(&field, bytes.data() + at, 4);
        if (field == size && std::memcmp(bytes.data() + at + 4, first.data(), first.size()) == 0)
            break;
    }
    ASSERT_LT(at + 4 + first.size(), bytes.size());
    const U32 huge = U32(1) << 30;
    std::memcpy(bytes.data() + at, &huge, 4);
    TempFile file(bytes);
    const U32 length = huge + 0x10000;
    ASSERT_EQ(::truncate(file.path.c_str(), off_t(length)), 0);
    Open f(file.path);
    bool damaged = false;
    U32 got = 0;
    EXPECT_EQ(flashimage::readFlashImgEnvData(f.fp, length, FLASH_APP, got, &damaged), nullptr);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(got, 0u);
}

TEST(WordStepScan, ComponentsInOrderWithTheirOffsets) {
    fwimage::Image image{kScanOnly,
                         {fwimage::app("5.300.00-4100", "52.30.0-5200"),
                          fwimage::component("BIOS", "7.30"), fwimage::component("PBLP", "12")},
                         0};
    std::vector<U8> bytes = fwimage::build(image);
    FlashHdrInfo found[kMaxFlashHeaders];
    bool damaged = false;
    ASSERT_EQ(flashimage::scanHeadersInMem(bytes.data(), bytes.size(), found, &damaged), 3u);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(flashimage::nameText(found[1].hdr.name), "BIOS");
    EXPECT_EQ(found[1].file_offset, found[0].hdr.flashSize);
    EXPECT_EQ(found[2].mem_location, bytes.data() + found[0].hdr.flashSize + found[1].hdr.flashSize);
    EXPECT_EQ(flashimage::versionText(found[1].hdr), "7.30");
    const FW_ENV_DATA* env = flashimage::envBlockOf(found[0], bytes.data(), bytes.size());
    EXPECT_STREQ(flashimage::envGet("PACKAGE", env), "52.30.0-5200");
}

TEST(WordStepScan, OnlyTheFirstCheckWordAndKnownNamesCount) {
    fwimage::Component other = fwimage::component("BIOS", "7.30");
    other.checkWord = 0x6B3E8A27;  // another family's word after the first header
    // Inside the unknown header lies what looks like a header of its own,
    // which a scan going on 4 bytes later would take, with a flashSize far
    // past the end.
    fwimage::Component unknown = fwimage::component("ZZZZ", "");
    unknown.version = std::string(reinterpret_cast<const char*>(&kWord), 4) +
                      std::string(12, 'x') + "BIOS" + std::string(12, 'x');
    unknown.size = 4000;
    fwimage::Image image{kWord, {fwimage::app("5.300.00-4100", ""), other, unknown,
                                 fwimage::component("BTBL", "1.17")}, 0};
    std::vector<U8> bytes = fwimage::build(image);
    FlashHdrInfo found[kMaxFlashHeaders];
    bool damaged = false;
    const U32 count = flashimage::scanHeadersInMem(bytes.data(), bytes.size(), found, &damaged);
    ASSERT_EQ(count, 2u);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(flashimage::nameText(found[1].hdr.name), "BTBL");
    EXPECT_EQ(found[1].file_offset, found[0].hdr.flashSize);
}

TEST(WordStepScan, AtMostSixtyFourComponents) {
    fwimage::Image image{kWord, {}, 0};
    for (int i = 0; i < 70; ++i)
        image.components.push_back(fwimage::component("BIOS", std::to_string(i)));
    std::vector<U8> bytes = fwimage::build(image);
    FlashHdrInfo found[kMaxFlashHeaders];
    bool damaged = false;
    EXPECT_EQ(flashimage::scanHeadersInMem(bytes.data(), bytes.size(), found, &damaged), 64u);
    EXPECT_FALSE(damaged);
}

TEST(WordStepScan, DamagedComponentsEndTheScan) {
    struct Case {
        const char* what;
        U32 flashSize;
        size_t cutTo;
    } cases[] = {
        {"flashSize 0", 0, 0},
        {"flashSize shorter than the header", 100, 0},
        {"flashSize past the end", 0x7FFFFFFF, 0},
        {"header cut by the end of the data", 0, 900},
    };
    for (const Case& c : cases) {
        fwimage::Component bad = fwimage::component("BIOS", "7.30");
        if (c.flashSize || c.cutTo == 0)
            bad.flashSize = c.flashSize;
        fwimage::Image image{kWord, {fwimage::app("5.300.00-4100", ""), bad}, 0};
        std::vector<U8> bytes = fwimage::build(image);
        if (c.cutTo)
            bytes.resize(bytes.size() - fwimage::build({kWord, {bad}, 0}).size() + c.cutTo);
        FlashHdrInfo found[kMaxFlashHeaders];
        bool damaged = false;
        EXPECT_EQ(flashimage::scanHeadersInMem(bytes.data(), bytes.size(), found, &damaged), 1u)
            << c.what;
        EXPECT_TRUE(damaged) << c.what;
    }
}

TEST(ImageHandler, ReadsScansAndRejectsEmptyFiles) {
    fwimage::Image image{kWord, {fwimage::gasGauge("6635-03A", {9, 9})}, 0};
    TempFile file(fwimage::build(image));
    ImageHandler handler;
    ASSERT_NE(handler.readFile2Buffer(file.path.c_str()), nullptr);
    EXPECT_EQ(handler.getFlashHeadersInMem(), 1u);
    EXPECT_FALSE(handler.scanDamaged());
    TempFile empty(std::vector<U8>{});
    ImageHandler none;
    EXPECT_EQ(none.readFile2Buffer(empty.path.c_str()), nullptr);
    EXPECT_EQ(none.getFlashHeadersInMem(), 0u);
}

TEST(ImageTables, CountsAndKnownRows) {
    U32 n = 0;
    flashimage::flashCheckword(&n);
    EXPECT_EQ(n, 19u);
    flashimage::chkWord(&n);
    EXPECT_EQ(n, 22u);
    const U32* names = flashimage::appChkWord(&n);
    ASSERT_EQ(n, 16u);
    EXPECT_EQ(flashimage::nameText(names[0]), std::string("SBR\0", 4));
    EXPECT_EQ(flashimage::nameText(names[10]), "BQMI");
    EXPECT_TRUE(flashimage::isFlashCheckword(kWord));
    EXPECT_FALSE(flashimage::isFlashCheckword(kScanOnly));
    EXPECT_TRUE(flashimage::isChkWord(kScanOnly));
    EXPECT_TRUE(flashimage::isLegacyModule("2170"));
    EXPECT_TRUE(flashimage::isReplacementModule("3211"));
}

}  // namespace

#include "cli/CpMgmt/CmdPro/firmware/CtFlshCp.h"

namespace {

// Chunks of at most 0x8000 bytes at their offsets in the range; a range
// that runs past the end of the file fails the download before the short
// chunk is sent, so a short image never reaches the flash.
TEST(FlashDownload, ChunksAndFilesEndingBeforeTheRange) {
    std::vector<U8> bytes(0x10000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<U8>(i * 7);
    TempFile file(bytes);
    Open f(file.path);
    struct Chunk {
        U32 offset, length;
        U8 first;
    };
    std::vector<Chunk> sent;
    auto record = [&sent](U32 offset, U8* data, U32 length) {
        sent.push_back({offset, length, data[0]});
        return 0;
    };
    FlashDownloadResult r = downloadImageRange(f.fp, 0x100, 40000, record);
    EXPECT_FALSE(r.truncated || r.readError || r.status != 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].offset, 0u);
    EXPECT_EQ(sent[0].length, 0x8000u);
    EXPECT_EQ(sent[0].first, bytes[0x100]);
    EXPECT_EQ(sent[1].offset, 0x8000u);
    EXPECT_EQ(sent[1].length, 7232u);
    EXPECT_EQ(sent[1].first, bytes[0x8100]);

    sent.clear();
    r = downloadImageRange(f.fp, 0x2000, 0x10000, record);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.sent, 0x8000u);
    EXPECT_EQ(sent.size(), 1u);  // the short second chunk is never sent

    sent.clear();
    r = downloadImageRange(f.fp, 0, 0x9000, [](U32, U8*, U32) { return 16; });
    EXPECT_EQ(r.status, 16);
    EXPECT_EQ(r.sent, 0u);
}

}  // namespace
