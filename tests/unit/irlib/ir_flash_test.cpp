// The integrated-RAID library's flash on the IR adapter of ir-adapter.json
// (running firmware 24.0.1.0, product 0x2223, device 0x00E6 revision 0): a
// newer MPI 2 image flashed and running after a reset; each refused image
// with its status, nothing sent and the old firmware kept; the NVDATA
// downgrade keeping the board's manufacturing pages and their backup when
// the download fails after the erase; uploads equal to the regions (each
// case in a process of its own).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "irlib/src/IrFlash.h"
#include "irlib/src/IrPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/support/MpiImageBuilder.h"
#include "tests/support/RomImageBuilder.h"
#include "tests/unit/irlib/ir_ctrl_fixture.h"

namespace {

using irctrl::kCtrl;
using irctrl::linesFrom;
using irctrl::mark;
using irtest::Json;

constexpr U8 kFlashFirmware = 0;

U32 flash(std::vector<U8>& image, U8 type = kFlashFirmware, U8 downgrade = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_FLASH_CTRL_FIRMWARE;
    p.ctrlId = kCtrl;
    p.cmdParam_1b[0] = type;
    p.cmdParam_1b[1] = downgrade;
    p.pData = image.data();
    p.dataSize = static_cast<U32>(image.size());
    return qjir::ProcessLibCommandIR3(&p);
}

// An upload command: the status, and the bytes (or the size asked).
U32 upload(U8 type, std::vector<U8>* out, U32 room) {
    out->assign(room, 0);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_UPLOAD_CTRL_FLASH_IMAGES;
    p.ctrlId = kCtrl;
    p.cmdParam_1b[0] = type;
    p.pData = room ? out->data() : nullptr;
    p.dataSize = room;
    const U32 rval = qjir::ProcessLibCommandIR3(&p);
    if (room == 0)
        out->assign(p.dataSize, 0);
    return rval;
}

// The running firmware's major version, from its header in flash.
U8 runningMajor() {
    U8 head[qjir::QJ_IR_FW_HEADER_BYTES] = {};
    EXPECT_EQ(0u, qjir::UploadImage(kCtrl, qjir::QJ_IR_UPLOAD_ITYPE_FW_FLASH, head, sizeof head, 0, nullptr));
    return head[qjir::QJ_IR_FW_MAJOR_AT];
}

size_t downloads(size_t from) { return linesFrom(from, {{"kind", "mpi"}, {"function", "0x09"}}).size(); }

mpibuild::IrFirmware newer() {
    mpibuild::IrFirmware f;
    f.firmware = {25, 0, 0, 0};
    f.nvdata = {25, 0, 0, 0};
    f.size = 40000;
    return f;
}

void newerImageFlashed() {
    irctrl::start();
    std::vector<U8> image = mpibuild::irFirmware(newer());
    const size_t from = mark();
    ASSERT_EQ(0u, flash(image));
    // 40000 bytes in chunks of 16384, the last flagged; no reset.
    const std::vector<Json> sent = linesFrom(from, {{"kind", "mpi"}, {"function", "0x09"}});
    EXPECT_EQ(3u, sent.size());
    EXPECT_EQ(24, runningMajor()) << "running until the adapter is reset";
    ASSERT_EQ(0u, qjir::ResetControllerFunc(kCtrl));
    EXPECT_EQ(25, runningMajor());
    // The upload of the firmware region is the image flashed.
    std::vector<U8> region;
    ASSERT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_FW_FLASH, &region, 0));
    ASSERT_EQ(image.size(), region.size());
    ASSERT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_FW_FLASH, &region, static_cast<U32>(region.size())));
    EXPECT_TRUE(region == image);
}
TEST(IrFlash, NewerImageIsFlashedAndRunsAfterAReset) { IR_ISOLATED(newerImageFlashed); }

struct Refusal {
    const char* name;
    void (*damage)(mpibuild::IrFirmware&);
    U8 downgrade;
    U32 status;
};
const Refusal kRefusals[] = {
    {"otherProduct", [](mpibuild::IrFirmware& f) { f.productId = 0x2221; }, 0, QJ_STATUS_IMAGE_BAD_PRODUCT_ID},
    {"checksum", [](mpibuild::IrFirmware& f) { f.badChecksum = true; }, 0, QJ_STATUS_IMAGE_BAD_CHECKSUM},
    {"older", [](mpibuild::IrFirmware& f) { f.firmware = {23, 0, 0, 0}; }, 0, QJ_STATUS_DOWNGRADE_NOT_POSSIBLE},
    {"downgradeOfNewer", [](mpibuild::IrFirmware&) {}, 1, QJ_STATUS_DOWNGRADE_NOT_POSSIBLE},
    {"olderNvdata",
     [](mpibuild::IrFirmware& f) {
         f.firmware = {24, 0, 2, 0};
         f.nvdata = {23, 0, 0, 0};
     },
     0, QJ_STATUS_IMAGE_BAD_NVDATA},
    {"otherDevice", [](mpibuild::IrFirmware& f) { f.devices = {mpibuild::IrDevice{0x00E7, 0, 0, 0xFF}}; }, 0,
     QJ_STATUS_IMAGE_BAD_NVDATA},
    {"revisionOutOfRange", [](mpibuild::IrFirmware& f) { f.devices = {mpibuild::IrDevice{0x00E6, 0, 1, 4}}; }, 0,
     QJ_STATUS_IMAGE_BAD_NVDATA},
    {"emptyDeviceList", [](mpibuild::IrFirmware& f) { f.devices.clear(); }, 0, QJ_STATUS_IMAGE_BAD_NVDATA},
    // A count past the list's room reads only entries inside the image.
    {"countPastTheImage",
     [](mpibuild::IrFirmware& f) {
         f.devices = {mpibuild::IrDevice{0x00E7, 0, 0, 0xFF}};
         f.deviceCount = 255;
     },
     0, QJ_STATUS_IMAGE_BAD_NVDATA},
    {"nvdataSignature", [](mpibuild::IrFirmware& f) { f.nvdataSignature = 0x12345678; }, 0,
     QJ_STATUS_IMAGE_BAD_NVDATA},
    {"nvdataDevice", [](mpibuild::IrFirmware& f) { f.nvdataDeviceId = 0x00E7; }, 0, QJ_STATUS_IMAGE_BAD_NVDATA},
    // Shorter than its own header: nothing of it is read.
    {"shorterThanItsHeader", [](mpibuild::IrFirmware&) {}, 0, QJ_STATUS_INVALID_PARAMETER},
};

void refused(const Refusal& c) {
    irctrl::start();
    mpibuild::IrFirmware f = newer();
    c.damage(f);
    std::vector<U8> image = mpibuild::irFirmware(f);
    if (std::string(c.name) == "shorterThanItsHeader")
        image.resize(200);
    const size_t from = mark();
    EXPECT_EQ(c.status, flash(image, kFlashFirmware, c.downgrade));
    EXPECT_EQ(0u, downloads(from));
    ASSERT_EQ(0u, qjir::ResetControllerFunc(kCtrl));
    EXPECT_EQ(24, runningMajor()) << "the old firmware runs";
}
class IrFlashRefusal : public ::testing::TestWithParam<Refusal> {};
TEST_P(IrFlashRefusal, StatusNothingSentOldFirmwareKept) {
    const Refusal c = GetParam();
    auto run = [&c] { refused(c); };
    IR_ISOLATED(run);
}
INSTANTIATE_TEST_SUITE_P(Images, IrFlashRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A chain of extended images that loops is walked once: the image is judged
// by the images it holds and flashed.
void loopingChainEnds() {
    irctrl::start();
    mpibuild::IrFirmware f = newer();
    f.loopingChain = true;
    std::vector<U8> image = mpibuild::irFirmware(f);
    EXPECT_EQ(0u, flash(image));
}
TEST(IrFlash, LoopingChainIsWalkedOnce) { IR_ISOLATED(loopingChainEnds); }

// Flash types above 3 touch nothing; a firmware image given as a boot image
// is refused before anything is sent.
void otherFlashTypes() {
    irctrl::start();
    std::vector<U8> image = mpibuild::irFirmware(newer());
    const size_t from = mark();
    EXPECT_EQ(0u, flash(image, 5));
    EXPECT_EQ(0u, linesFrom(from, {{"kind", "mpi"}}).size());
    EXPECT_EQ(QJ_STATUS_BIOS_BAD_SIGNATURE, flash(image, 1));
    EXPECT_EQ(0u, downloads(from));
}
TEST(IrFlash, OtherFlashTypes) { IR_ISOLATED(otherFlashTypes); }

// ---- NVDATA downgrade ---------------------------------------------------------------------------

// Manufacturing page 2 (the board's settings) differs from its default.
std::vector<U8> boardPage(U8 seed) {
    std::vector<U8> p(36, seed);
    p[0] = 0;
    p[1] = 9;  // length in words
    p[2] = 2;  // page number
    p[3] = 9;  // manufacturing
    return p;
}

std::vector<U8> bodyOf(U8 seed) { return std::vector<U8>(32, seed); }

void withBoardPage(Json& ir) {
    ir["pages"]["9/2"] = {{"attribute", "persistent"},
                          {"current", irtest::hex(boardPage(0x5A))},
                          {"nvram", irtest::hex(boardPage(0x5A))},
                          {"default", irtest::hex(boardPage(0x11))}};
}

// The body of page 2's NVRAM copy (its header carries the page's attribute).
std::vector<U8> nvramOfPage2() {
    U8* page = static_cast<U8*>(std::calloc(1, 36));
    U32 real = 0;
    EXPECT_EQ(0u, qjir::ReadPage(kCtrl, 9, 2, 0, 0, 36, 6, &page, &real));
    std::vector<U8> out(page + 4, page + std::max<U32>(4, std::min<U32>(real, 36)));
    std::free(page);
    return out;
}

// The backup files in the working directory.
std::vector<std::string> backupFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".dat")
            out.push_back(e.path().filename().string());
    return out;
}

mpibuild::IrFirmware older() {
    mpibuild::IrFirmware f;
    f.firmware = {23, 0, 0, 0};
    f.nvdata = {23, 0, 0, 0};
    return f;
}

void downgradeFailingAfterTheErase() {
    irctrl::start(withBoardPage);
    std::vector<U8> image = mpibuild::irFirmware(older());
    hvksim::injectFault(R"({"kind":"mpi","function":"0x09","iocStatus":"0x0004"})");
    const size_t from = mark();
    EXPECT_EQ(0x4004u, flash(image, kFlashFirmware, 1));
    EXPECT_EQ(1u, linesFrom(from, {{"kind", "mpi"}, {"function", "0x17"}}).size()) << "the region was erased";
    EXPECT_EQ(bodyOf(0x5A), nvramOfPage2()) << "the board's page is back";
    // The backup stays, whole, for the user.
    const std::vector<std::string> files = backupFiles();
    ASSERT_EQ(1u, files.size());
    std::ifstream in(files[0], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(0u, text.find("<$#ST#$><$#PS#$>0000000200000036"));
    EXPECT_EQ(text.size() - 8, text.rfind("<$#ED#$>"));
    EXPECT_EQ(24, runningMajor());
}
TEST(IrFlash, DowngradeFailingAfterTheEraseKeepsPagesAndBackup) { IR_ISOLATED(downgradeFailingAfterTheErase); }

void downgradeDone() {
    irctrl::start(withBoardPage);
    std::vector<U8> image = mpibuild::irFirmware(older());
    EXPECT_EQ(0u, flash(image, kFlashFirmware, 1));
    EXPECT_EQ(23, runningMajor()) << "the downgrade resets the adapter";
    EXPECT_EQ(bodyOf(0x5A), nvramOfPage2());
    EXPECT_TRUE(backupFiles().empty()) << "every page went back: the backup is gone";
}
TEST(IrFlash, DowngradeRestoresPagesAndDropsTheBackup) { IR_ISOLATED(downgradeDone); }

// ---- uploads --------------------------------------------------------------------------------------

void uploads() {
    irctrl::start();
    std::vector<U8> firmware, nvdata, cut;
    ASSERT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_FW_FLASH, &firmware, 0));
    ASSERT_GT(firmware.size(), 0x1100u);
    ASSERT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_FW_FLASH, &firmware, static_cast<U32>(firmware.size())));
    EXPECT_EQ(24, firmware[qjir::QJ_IR_FW_MAJOR_AT]);
    // The NVDATA image is the firmware's, from its extended header on.
    ASSERT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_NVDATA, &nvdata, 0));
    ASSERT_GT(nvdata.size(), 64u);
    ASSERT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_NVDATA, &nvdata, static_cast<U32>(nvdata.size())));
    EXPECT_EQ(3, nvdata[0]);
    const auto at = std::search(firmware.begin(), firmware.end(), nvdata.begin(), nvdata.end());
    EXPECT_NE(firmware.end(), at);
    // A smaller buffer gets the region's first bytes.
    ASSERT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_FW_FLASH, &cut, 100));
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), firmware.begin()));
    for (U8 type : {4, 7, 8, 9, 11, 0x17}) {
        SCOPED_TRACE(int(type));
        EXPECT_EQ(QJ_STATUS_INVALID_PARAMETER, upload(type, &cut, 100));
    }
}
TEST(IrFlash, UploadsEqualTheRegions) { IR_ISOLATED(uploads); }

}  // namespace

// ---- boot images ---------------------------------------------------------------------------------

namespace {

// The adapter's boot-ROM region as the given bytes.
std::function<void(Json&)> withBootRegion(const std::vector<U8>& region) {
    return [region](Json& ir) { ir["images"]["bootRom"] = {{"raw", irtest::hex(region)}}; };
}

std::vector<U8> bootRegion() {
    std::vector<U8> region;
    EXPECT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_BIOS_FLASH, &region, 0));
    if (!region.empty()) {
        EXPECT_EQ(0u, upload(qjir::QJ_IR_UPLOAD_ITYPE_BIOS_FLASH, &region, static_cast<U32>(region.size())));
    }
    return region;
}

// The versions of the boot-ROM region: an FCode ROM longer than a 64 KiB
// window is read again from its own position and scanned.
void bootVersions() {
    rombuild::Rom fcode = rombuild::fcodeRom();
    fcode.blocks = 200;  // 100 KiB, starting 2 KiB into the region
    irctrl::start(withBootRegion(rombuild::chain({rombuild::x86Rom(), rombuild::efiRom(), fcode})));
    U32 x86 = 0, efi = 0, fc = 0;
    ASSERT_EQ(0u, qjir::GetAllBiosVersions(kCtrl, &x86, &efi, &fc));
    EXPECT_EQ(0x08001234u, x86);
    EXPECT_EQ(0x1A000503u, efi);
    EXPECT_EQ(0x04050607u, fc);
}
TEST(IrBootImages, VersionsOfEveryRomInTheRegion) { IR_ISOLATED(bootVersions); }

// A ROM claiming more than the region holds: the walk stays inside it.
void bootVersionsOfACutRegion() {
    rombuild::Rom fcode = rombuild::fcodeRom();
    fcode.imageLength = 400;  // 200 KiB claimed by a 512-byte ROM at the region's end
    irctrl::start(withBootRegion(rombuild::chain({rombuild::x86Rom(), fcode})));
    const size_t from = mark();
    U32 x86 = 0, efi = 0, fc = 0;
    ASSERT_EQ(0u, qjir::GetAllBiosVersions(kCtrl, &x86, &efi, &fc));
    EXPECT_EQ(0x08001234u, x86);
    EXPECT_EQ(0u, fc) << "not held whole: not scanned";
    for (const Json& l : linesFrom(from, {{"kind", "mpi"}, {"function", "0x12"}})) {
        EXPECT_NE("0x0007", l.value("iocStatus", "")) << "no read past the region";
    }
}
TEST(IrBootImages, WalkStaysInTheRegion) { IR_ISOLATED(bootVersionsOfACutRegion); }

U32 flashRom(const std::vector<U8>& rom, U8 type) {
    std::vector<U8> image = rom;
    return flash(image, type);
}

// A new FCode ROM joins the x86 and EFI ROMs the flash holds: the region is
// rewritten x86, EFI, FCode, the last-image bit on the FCode ROM only, each
// ROM's byte sum 0.
void fcodeJoinsTheRegion() {
    irctrl::start(withBootRegion(rombuild::chain({rombuild::x86Rom(), rombuild::efiRom(0x00E6, true)})));
    ASSERT_EQ(0u, flashRom(rombuild::rom(rombuild::fcodeRom()), 2));
    const std::vector<U8> region = bootRegion();
    ASSERT_EQ(1024u + 1024u + 512u, region.size());
    const size_t starts[] = {0, 1024, 2048}, lengths[] = {1024, 1024, 512};
    const U8 codes[] = {rombuild::kX86, rombuild::kEfi, rombuild::kFCode};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const U8* pcir = region.data() + starts[i] + rombuild::kPcirAt;
        EXPECT_EQ(codes[i], pcir[20]);
        EXPECT_EQ(i == 2 ? 0x80 : 0x00, pcir[21] & 0x80);
        EXPECT_EQ(0, rombuild::byteSum(region, starts[i], lengths[i]));
    }
    U32 x86 = 0, efi = 0, fc = 0;
    ASSERT_EQ(0u, qjir::GetAllBiosVersions(kCtrl, &x86, &efi, &fc));
    EXPECT_EQ(0x04050607u, fc);
}
TEST(IrBootImages, FcodeJoinsTheRomsInFlash) { IR_ISOLATED(fcodeJoinsTheRegion); }

// The ROM checks of this library: an EFI ROM needs an id of the adapter
// family, any other ROM the controller's class.
void romChecks() {
    irctrl::start(withBootRegion(rombuild::chain({rombuild::x86Rom(), rombuild::efiRom(0x00E6, true)})));
    struct Case {
        const char* what;
        rombuild::Rom rom;
        U8 type;
        U32 status;
    };
    rombuild::Rom badSum = rombuild::x86Rom();
    badSum.badChecksum = true;
    rombuild::Rom badSignature = rombuild::x86Rom();
    badSignature.signature = 0x1234;
    rombuild::Rom efiUnversioned = rombuild::efiRom(0x00E7);
    efiUnversioned.badChecksum = true;  // no version text: its byte sum is not asked
    rombuild::Rom wrongType = rombuild::efiRom();
    rombuild::Rom wrongTypeBadSum = wrongType;
    wrongTypeBadSum.badChecksum = true;  // the sum is judged before the code type
    const Case cases[] = {
        {"x86 of the adapter", rombuild::x86Rom(), 1, 0},
        {"x86 of the family", rombuild::x86Rom(0x00EA), 1, 0},
        {"x86 of another class", rombuild::x86Rom(0x0097), 1, QJ_STATUS_BIOS_BAD_PCI},
        {"EFI of the family", rombuild::efiRom(0x00E7), 3, 0},
        {"EFI outside the family", rombuild::efiRom(0x0097), 3, QJ_STATUS_BIOS_BAD_PCI},
        {"EFI without a version text", efiUnversioned, 3, 0},
        {"x86 byte sum", badSum, 1, QJ_STATUS_BIOS_BAD_CHECKSUM},
        {"ROM signature", badSignature, 1, QJ_STATUS_BIOS_BAD_SIGNATURE},
        {"code type", wrongType, 1, QJ_STATUS_BIOS_BAD_PCI},
        {"byte sum before the code type", wrongTypeBadSum, 1, QJ_STATUS_BIOS_BAD_CHECKSUM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = mark();
        const U32 rval = flashRom(rombuild::rom(c.rom), c.type);
        EXPECT_EQ(c.status, rval);
        EXPECT_EQ(c.status == 0 ? 1u : 0u, downloads(from));
    }
}
TEST(IrBootImages, RomChecks) { IR_ISOLATED(romChecks); }

}  // namespace
