// The boot-ROM region: ROM checks, the split of a new image, the copies read
// from flash (vendor containers, component headers, a ROM that claims no
// length), and the region written back, read again through the upload as
// the adapter kept it. Library cases run in a process of their own.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItBootRom.h"
#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItImages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/support/RomImageBuilder.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;
using rombuild::Rom;

namespace {

constexpr U32 kCtrl = 0x05000000;
constexpr U16 kDevice = 0x00E6;

void startWith(const Json& images) {
    Json a = itAdapter(0);
    a["images"] = images;
    startLibraryHost("bootrom", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

std::vector<U8> bootRegion() {
    U32 size = 0;
    EXPECT_EQ(qjit::UploadImage(kCtrl, 2, nullptr, 0, 0, &size), 0u);
    std::vector<U8> out(size);
    if (size) {
        EXPECT_EQ(qjit::UploadImage(kCtrl, 2, out.data(), size, 0, nullptr), 0u);
    }
    return out;
}

std::vector<Json> downloads(size_t from) { return lines({{"function", "0x09"}}, from); }

U32 flashBoot(U8 flashType, const std::vector<U8>& image, bool component = false) {
    QJ_LIB_CMD_PARAM_T d{};
    d.ctrlId = kCtrl;
    d.cmdParam_1b[0] = flashType;
    d.pData = const_cast<U8*>(image.data());
    d.dataSize = U32(image.size());
    const std::vector<U8> ioc0 = iocPage0(0x1F3C);
    return qjit::doBiosFcodeDownload(&d, ioc0.data(), component);
}

U16 le16(const std::vector<U8>& b, size_t at) { return U16(b[at] | b[at + 1] << 8); }

// One ROM of a region as the tests look at it.
struct Seen {
    U8 codeType;
    U16 deviceId;
    bool last;
    size_t at, length;
};
std::vector<Seen> walk(const std::vector<U8>& region) {
    std::vector<Seen> out;
    for (size_t at = 0; at + 0x40 <= region.size();) {
        const U16 pcir = le16(region, at + 0x18);
        const size_t length = size_t(le16(region, at + pcir + 16)) * 512;
        if (length == 0)
            break;
        out.push_back({region[at + pcir + 20], le16(region, at + pcir + 6), (region[at + pcir + 21] & 0x80) != 0, at,
                       length});
        at += length;
    }
    return out;
}

// ---- checks that need no adapter -------------------------------------------------------------

struct VerifyCase {
    const char* name;
    Rom rom;
    U16 hardware;
    U8 codeType;
    bool component;
    U32 status;
};

TEST(BootRomVerify, EachCheckOfAnImage) {
    auto x86 = [](U16 device) { return rombuild::x86Rom(device); };
    Rom blank = rombuild::x86Rom();
    blank.signature = 0xBB55;
    blank.pcirSignature = "XXXX";
    Rom badSignature = rombuild::x86Rom();
    badSignature.signature = 0x1234;
    Rom farPcir = rombuild::x86Rom();
    farPcir.pcirOffset = 1024 - 24;
    Rom badPcir = rombuild::x86Rom();
    badPcir.pcirSignature = "PCIX";
    Rom badSum = rombuild::x86Rom();
    badSum.badChecksum = true;
    const VerifyCase cases[] = {
        {"x86 for this adapter", x86(kDevice), kDevice, 0, false, 0},
        {"x86 of another class", x86(0x0090), kDevice, 0, false, QJ_STATUS_BIOS_BAD_PCI},
        {"x86 of the older family on another of it", x86(0x0091), 0x0097, 0, false, 0},
        {"EFI of any device id", rombuild::efiRom(0x0090), kDevice, 3, false, 0},
        {"blank image", blank, kDevice, 0, false, 0},
        {"ROM signature", badSignature, kDevice, 0, false, QJ_STATUS_BIOS_BAD_SIGNATURE},
        {"PCIR offset at the end", farPcir, kDevice, 0, false, QJ_STATUS_BIOS_BAD_PCI},
        {"PCIR signature", badPcir, kDevice, 0, false, QJ_STATUS_BIOS_BAD_SIGNATURE},
        {"code type", x86(kDevice), kDevice, 1, false, QJ_STATUS_BIOS_BAD_PCI},
        {"byte sum", badSum, kDevice, 0, false, QJ_STATUS_BIOS_BAD_CHECKSUM},
        {"component rules skip type and sum", badSum, kDevice, 1, true, 0},
        {"combined image unchecked", badSignature, kDevice, 6, false, 0},
    };
    for (const VerifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<U8> b = rombuild::rom(c.rom);
        EXPECT_EQ(qjit::verifyBiosFcodeImage(c.hardware, b.data(), U32(b.size()), c.codeType, c.component), c.status);
    }
    // Too short to hold a structure at all.
    const U8 two[] = {0x55, 0xAA};
    EXPECT_EQ(qjit::verifyBiosFcodeImage(kDevice, two, 2, 0, false), QJ_STATUS_BIOS_BAD_PCI);
    EXPECT_EQ(qjit::verifyBiosFcodeImage(kDevice, two, 1, 0, false), QJ_STATUS_BIOS_BAD_SIGNATURE);
}

TEST(BootRomSplit, PartsTailAndDamagedLengths) {
    struct Case {
        const char* name;
        std::vector<U8> image;
        U32 status;
        size_t x86, efi, fcode, extra;  // bytes of each part
    };
    Rom zero = rombuild::efiRom();
    zero.imageLength = 0;
    Rom past = rombuild::efiRom();
    past.imageLength = 40;
    // Two blocks of bytes whose structure, moved to 600, claims one: it lies
    // outside the ROM it describes.
    std::vector<U8> outside = rombuild::rom(rombuild::x86Rom());
    std::copy(outside.begin() + rombuild::kPcirAt, outside.begin() + rombuild::kPcirAt + 28, outside.begin() + 600);
    outside[0x18] = 600 & 0xFF;
    outside[0x19] = 600 >> 8;
    outside[600 + 16] = 1;
    outside[600 + 17] = 0;
    std::vector<U8> outsideChain = outside;
    const std::vector<U8> efiBytes = rombuild::rom(rombuild::efiRom());
    outsideChain.insert(outsideChain.end(), efiBytes.begin(), efiBytes.end());
    std::vector<U8> padded = rombuild::chain({rombuild::x86Rom(), rombuild::efiRom()});
    padded.resize(padded.size() + 300, 0xFF);
    const Case cases[] = {
        {"three kinds in any order", rombuild::chain({rombuild::fcodeRom(), rombuild::x86Rom(), rombuild::efiRom()}),
         0, 1024, 1024, 512, 0},
        {"a vendor container starts the tail",
         rombuild::chain({rombuild::x86Rom(), rombuild::containerRom(rombuild::kX86), rombuild::efiRom()}), 0, 1024, 0,
         0, 1536},
        {"a ROM that claims no length", rombuild::chain({rombuild::x86Rom(), zero}), QJ_STATUS_BIOS_BAD_PCI, 0, 0, 0,
         0},
        {"a ROM past the image drops every part", rombuild::chain({rombuild::x86Rom(), past}), 0, 0, 0, 0, 0},
        {"a ROM whose structure lies past its length", outsideChain,
         QJ_STATUS_BIOS_BAD_PCI, 0, 0, 0, 0},
        {"padding after the ROMs is left out", padded, 0, 1024, 1024, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qjcore::QJBootParts parts;
        EXPECT_EQ(qjcore::QJGetCoreImage(qjit::DebugLog, c.image.data(), U32(c.image.size()), &parts), c.status);
        EXPECT_EQ(parts.x86.size(), c.x86);
        EXPECT_EQ(parts.efi.size(), c.efi);
        EXPECT_EQ(parts.fcode.size(), c.fcode);
        EXPECT_EQ(parts.extra.size(), c.extra);
    }
    // The first ROM of a copy and what follows it.
    const std::vector<U8> copy = rombuild::chain({rombuild::x86Rom(), rombuild::containerRom(rombuild::kX86)});
    std::vector<U8> first, tail;
    qjcore::QJSplitBiosImage(copy, &first, &tail);
    EXPECT_EQ(first, std::vector<U8>(copy.begin(), copy.begin() + 1024));
    EXPECT_EQ(tail, std::vector<U8>(copy.begin() + 1024, copy.end()));
}

TEST(BootRomFixup, DeviceIdLastBitAndSum) {
    std::vector<U8> rom = rombuild::rom(rombuild::x86Rom(0x00E2, true));
    ASSERT_EQ(qjcore::QJFixupBiosFcodeImage(qjit::DebugLog, kDevice, rom.data(), U32(rom.size()), false), 0u);
    EXPECT_EQ(le16(rom, rombuild::kPcirAt + 6), kDevice);
    EXPECT_EQ(rom[rombuild::kPcirAt + 21] & 0x80, 0);
    EXPECT_EQ(rombuild::byteSum(rom, 0, rom.size()), 0);
    // A vendor container keeps its device id.
    std::vector<U8> container = rombuild::rom(rombuild::containerRom(rombuild::kEfi));
    container[rombuild::kContainerPcirAt + 6] = 0x77;
    ASSERT_EQ(qjcore::QJFixupBiosFcodeImage(qjit::DebugLog, kDevice, container.data(), U32(container.size()), true),
              0u);
    EXPECT_EQ(container[rombuild::kContainerPcirAt + 6], 0x77);
    EXPECT_EQ(container[rombuild::kContainerPcirAt + 21] & 0x80, 0x80);
    EXPECT_EQ(rombuild::byteSum(container, 0, container.size()), 0);
    // A length that reaches past the bytes given changes nothing.
    Rom longer = rombuild::x86Rom();
    longer.imageLength = 3;
    std::vector<U8> b = rombuild::rom(longer);
    const std::vector<U8> before = b;
    EXPECT_EQ(qjcore::QJFixupBiosFcodeImage(qjit::DebugLog, kDevice, b.data(), U32(b.size()), true),
              QJ_STATUS_BIOS_BAD_PCI);
    EXPECT_EQ(b, before);
}

TEST(BootRomBuilder, CrcOfTheImages) {
    const std::vector<U8> abc = {'a', 'b', 'c'};
    EXPECT_EQ(rombuild::imageCrc(abc, 100), 0xCA6598D0u);
    EXPECT_EQ(qjit::genCrc32(abc.data(), 3), 0xCA6598D0u);
}

// ---- the region rebuilt on an adapter ----------------------------------------------------------

// FCode onto a flash of x86 and EFI: x86, EFI, FCode, the last-image bit on
// the FCode ROM only, every checksum recomputed, and the flash's ROMs kept.
void fcodeOntoX86AndEfi() {
    startWith({{"bootRom", {{"bios", "09.47.01.00"}, {"efi", "20.00.01.00"}}}});
    const std::vector<U8> before = bootRegion();
    ASSERT_EQ(before.size(), 2048u);
    Rom fcode = rombuild::fcodeRom(kDevice, false);
    const std::vector<U8> image = rombuild::rom(fcode);
    const size_t from = hvksim::transcript().size();
    ASSERT_EQ(flashBoot(QJ_FLASH_TYPE_FCODE, image), 0u);
    const std::vector<Json> sent = downloads(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["imageType"], "0x02");
    EXPECT_EQ(sent[0]["offset"], 0);
    EXPECT_EQ(sent[0]["imageSize"], 2560);

    const std::vector<U8> after = bootRegion();
    ASSERT_EQ(after.size(), 2560u);
    const std::vector<Seen> roms = walk(after);
    ASSERT_EQ(roms.size(), 3u);
    const U8 types[] = {0, 3, 1};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(roms[i].codeType, types[i]);
        EXPECT_EQ(roms[i].deviceId, kDevice);
        EXPECT_EQ(roms[i].last, i == 2);
        EXPECT_EQ(rombuild::byteSum(after, roms[i].at, roms[i].length), 0);
    }
    // The x86 ROM went back as it was; the EFI ROM lost only its last-image
    // bit (and the byte that balances it); the FCode ROM is the new one.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 1024, after.begin()));
    size_t efiDiffs = 0;
    for (size_t i = 1024; i < 2048; ++i)
        efiDiffs += before[i] != after[i];
    EXPECT_EQ(efiDiffs, 2u);
    EXPECT_TRUE(std::equal(image.begin() + 0x60, image.end() - 1, after.begin() + 2048 + 0x60));
    // The versions the controller information reads come from the new region.
    qjit::QJ_BIOS_VERSION_T v{};
    ASSERT_EQ(qjit::GetAllBiosVersions(kCtrl, &v), 0u);
    EXPECT_EQ(v.x86, 0x092F0100u);
    EXPECT_EQ(v.efi, 0x14000100u);
    EXPECT_EQ(v.fcode, 0x04050607u);
    endIsolatedCase();
}
TEST(BootRomDownload, FcodeOntoX86AndEfi) {
    QJ_ISOLATED(fcodeOntoX86AndEfi());
}

// An EFI image onto a flash whose ROMs sit behind component headers with
// vendor containers after them: the x86 ROM and its container are kept, the
// headers are not written back, and the EFI container (which went with the
// old EFI ROM) is replaced along with it.
void efiOntoContainers() {
    startWith({{"bootRom",
                {{"bios", "09.47.01.00"}, {"efi", "20.00.01.00"}, {"componentHeaders", true},
                 {"containers", {"bios", "efi"}}}}});
    const std::vector<U8> image = rombuild::rom(rombuild::efiRom(0x1234, true));
    ASSERT_EQ(flashBoot(QJ_FLASH_TYPE_EFI_BIOS, image), 0u);
    const std::vector<U8> after = bootRegion();
    const std::vector<Seen> roms = walk(after);
    ASSERT_EQ(roms.size(), 3u);
    EXPECT_EQ(roms[0].codeType, 0);
    EXPECT_FALSE(roms[0].last);
    EXPECT_EQ(roms[1].codeType, 3);
    EXPECT_TRUE(roms[1].last);
    EXPECT_EQ(roms[1].deviceId, kDevice) << "the adapter's id, whatever the image named";
    EXPECT_EQ(roms[2].codeType, 0xFF);
    EXPECT_EQ(after[roms[2].at + 59] >> 4, 1) << "the x86 container";
    EXPECT_EQ(after.size(), 1024u + 1024u + 512u);
    endIsolatedCase();
}
TEST(BootRomDownload, EfiOntoComponentHeadersAndContainers) {
    QJ_ISOLATED(efiOntoContainers());
}

// Refused images: nothing is sent and the flash keeps its ROMs.
void refusedImages() {
    startWith({{"bootRom", {{"bios", "09.47.01.00"}, {"efi", "20.00.01.00"}}}});
    const std::vector<U8> before = bootRegion();
    Rom zero = rombuild::efiRom();
    zero.imageLength = 0;
    Rom otherClass = rombuild::x86Rom(0x0090, true);
    const std::vector<U8> component = rombuild::componentBootImage(rombuild::rom(rombuild::x86Rom()), true);
    struct Case {
        const char* name;
        U8 flashType;
        std::vector<U8> image;
        bool component;
        U32 status;
    } const cases[] = {
        {"an EFI file flashed as x86", QJ_FLASH_TYPE_BIOS, rombuild::rom(rombuild::efiRom()), false,
         QJ_STATUS_BIOS_BAD_PCI},
        {"x86 of another device class", QJ_FLASH_TYPE_BIOS, rombuild::rom(otherClass), false, QJ_STATUS_BIOS_BAD_PCI},
        {"an x86 file without the EFI it is flashed as", QJ_FLASH_TYPE_EFI_BIOS,
         rombuild::chain({rombuild::efiRom(), rombuild::x86Rom()}), false, 0},
        {"a ROM that claims no length", QJ_FLASH_TYPE_EFI_BIOS, rombuild::chain({rombuild::efiRom(), zero}), false,
         QJ_STATUS_BIOS_BAD_PCI},
        {"a flash type with no ROM", QJ_FLASH_TYPE_COMPLETE, rombuild::rom(rombuild::x86Rom()), false,
         QJ_STATUS_BIOS_BAD_PCI},
        {"an empty image", QJ_FLASH_TYPE_COMBINED_BIOS, {}, false, QJ_STATUS_BIOS_BAD_PCI},
        {"a component image with a wrong CRC", QJ_FLASH_TYPE_BIOS, component, true, QJ_STATUS_BIOS_BAD_CHECKSUM},
    };
    for (const Case& c : cases) {
        if (c.status == 0)
            continue;
        SCOPED_TRACE(c.name);
        const size_t from = hvksim::transcript().size();
        EXPECT_EQ(flashBoot(c.flashType, c.image, c.component), c.status);
        EXPECT_TRUE(downloads(from).empty());
    }
    EXPECT_EQ(bootRegion(), before);
    endIsolatedCase();
}
TEST(BootRomDownload, RefusedImagesSendNothing) {
    QJ_ISOLATED(refusedImages());
}

// A component boot image goes as it stands; a combined image likewise.
void asTheyStand() {
    startWith({{"bootRom", {{"bios", "09.47.01.00"}}}});
    const std::vector<U8> component = rombuild::componentBootImage(rombuild::rom(rombuild::x86Rom(kDevice, true)));
    ASSERT_EQ(qjit::ValidateBiosImage(component.data(), U32(component.size()), kCtrl), 0u);
    ASSERT_EQ(flashBoot(QJ_FLASH_TYPE_BIOS, component, true), 0u);
    EXPECT_EQ(bootRegion(), component);
    const std::vector<U8> combined = rombuild::chain({rombuild::x86Rom(0x4444), rombuild::efiRom(0x4444, true)});
    ASSERT_EQ(flashBoot(QJ_FLASH_TYPE_COMBINED_BIOS, combined), 0u);
    EXPECT_EQ(bootRegion(), combined);
    endIsolatedCase();
}
TEST(BootRomDownload, ComponentAndCombinedImagesAsTheyStand) {
    QJ_ISOLATED(asTheyStand());
}

void validateComponent() {
    startWith({{"bootRom", {{"bios", "09.47.01.00"}}}});
    const std::vector<U8> good = rombuild::componentBootImage(rombuild::rom(rombuild::x86Rom(0x00E0)));
    std::vector<U8> truncated(good.begin(), good.begin() + 0x118);
    struct Case {
        const char* name;
        std::vector<U8> image;
        U32 ctrl;
        U32 status;
    } const cases[] = {
        {"the family's generic image id", good, kCtrl, 0},
        {"a plain ROM is not judged here", rombuild::rom(rombuild::x86Rom(0x0090)), kCtrl, 0},
        {"a wrong CRC", rombuild::componentBootImage(rombuild::rom(rombuild::x86Rom()), true), kCtrl,
         QJ_STATUS_IMAGE_BAD_CHECKSUM},
        {"another device", rombuild::componentBootImage(rombuild::rom(rombuild::x86Rom(0x0090))), kCtrl,
         QJ_STATUS_BIOS_BAD_PCI},
        {"cut before its PCIR offset", truncated, kCtrl, QJ_STATUS_BIOS_BAD_PCI},
        {"unknown controller", good, 0x05000009, QJ_STATUS_INVALID_CTRL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qjit::ValidateBiosImage(c.image.data(), U32(c.image.size()), c.ctrl), c.status);
    }
    endIsolatedCase();
}
TEST(BootRomValidate, ComponentBootImages) {
    QJ_ISOLATED(validateComponent());
}

// Reading one kind from flash: the wanted ROM with the containers of its
// kind, and a ROM that claims no length ends the walk instead of holding it.
void flashCopies() {
    std::vector<U8> raw = rombuild::chain(
        {rombuild::x86Rom(), rombuild::containerRom(rombuild::kEfi), rombuild::containerRom(rombuild::kX86)});
    Rom zero = rombuild::fcodeRom();
    zero.imageLength = 0;
    const std::vector<U8> stuck = rombuild::rom(zero);
    raw.insert(raw.end(), stuck.begin(), stuck.end());
    const std::vector<U8> tail = rombuild::rom(rombuild::fcodeRom());
    raw.insert(raw.end(), tail.begin(), tail.end());
    startWith({{"bootRom", {{"raw", hex(raw)}}}});
    std::vector<U8> x86, fcode;
    ASSERT_EQ(qjcore::QJDoBiosFcodeUpload(qjit::bootRomHooks(), kCtrl, &x86, 0), 0u);
    std::vector<U8> expected(raw.begin(), raw.begin() + 1024);
    expected.insert(expected.end(), raw.begin() + 1536, raw.begin() + 2048);
    EXPECT_EQ(x86, expected);
    ASSERT_EQ(qjcore::QJDoBiosFcodeUpload(qjit::bootRomHooks(), kCtrl, &fcode, 1), 0u);
    EXPECT_TRUE(fcode.empty()) << "the FCode ROM lies behind the one that stopped the walk";
    endIsolatedCase();
}
TEST(BootRomUpload, ContainersAndAStuckRom) {
    QJ_ISOLATED(flashCopies());
}

}  // namespace
