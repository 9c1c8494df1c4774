// The MPI image reader over images of the test image builder: option-ROM
// versions, the choice among several flash layouts, and the classification
// of signed images by their size and first component.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/MpiImageReader.h"
#include "tests/support/MpiImageBuilder.h"

namespace {

// The reader is given a pointer and a length, not the vector. A temporary passed in by a caller
// lives until the whole call expression ends, which covers the read.
ItImageReport reportOf(const std::vector<U8>& bytes) {
    MpiImageReader reader(bytes.data(), bytes.size());
    return reader.readITImageContents(0, 0);
}

// Starts from the unsigned sample flash and replaces its ROM list, so the ROMs passed in are the
// only ones in the image.
std::vector<U8> flashWithRoms(const std::vector<mpibuild::OptionRom>& roms) {
    mpibuild::FlashImage image = mpibuild::sampleFlash(false);
    image.roms = roms;
    return mpibuild::flashImage(image);
}

TEST(MpiImageReader, FcodeVersionIsTakenFromItsVersionWord) {
    struct Case {
        const char* text;
        const char* version;  // null: not present
    };
    const Case cases[] = {
        {"@(#) KX FCode Version 4.00.01 (2024.06.03)", "04000100"},
        {"@(#) KX FCode Version 4.00.01.07", "04000107"},
        {"@(#) KX FCode Version 1.02.03.04\" trailing", "01020304"},
        {"KX FCode Version 4.00.01.07", nullptr},              // no "@(#)"
        {"@(#) KX FCode without its word", nullptr},           // no "Version"
        {"@(#) KX FCode\nVersion 4.00.01.07", nullptr},        // the text ends first
        {"@(#) KX FCode Version x.yy.zz.ww", nullptr},         // not digits
        {"@(#) KX FCode Version 4.0", nullptr},                // too few digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mpibuild::OptionRom fcode;
        fcode.kind = mpibuild::OptionRom::Fcode;
        fcode.fcodeText = c.text;
        fcode.last = true;
        fcode.blocks = 1;
        const std::vector<U8> bytes = flashWithRoms({fcode});
        const ItImageReport report = reportOf(bytes);
        // A version that cannot be read is no failure of the image: the status stays 0 in all the
        // cases.
        ASSERT_EQ(report.status, 0) << report.description;
        EXPECT_TRUE(report.flashImage);
        // The row depends on the kind of ROM, not on its place in the image. The FCode ROM is the
        // only one here and still lands in row 2; rows 0 and 1 belong to the legacy and EFI ROMs.
        // The name is filled in even when the ROM counts as not present.
        EXPECT_STREQ(report.oproms[2].opromName, "FCODE");
        EXPECT_EQ(report.oproms[2].opromPresent, c.version != nullptr);
        if (c.version) {
            EXPECT_STREQ(report.oproms[2].opromVersion, c.version);
        }
    }
}

TEST(MpiImageReader, LegacyVersionBytesFollowThePcirOfItsRevision) {
    for (U8 revision : {2, 3}) {
        SCOPED_TRACE(static_cast<int>(revision));
        mpibuild::OptionRom legacy;
        legacy.revisionLevel = (7 << 8) | 5;
        legacy.low[0] = 3;
        legacy.low[1] = 9;
        legacy.pcirRevision = revision;
        legacy.last = true;
        const ItImageReport report = reportOf(flashWithRoms({legacy}));
        ASSERT_EQ(report.status, 0) << report.description;
        EXPECT_TRUE(report.oproms[0].opromPresent);
        EXPECT_STREQ(report.oproms[0].opromVersion, "07.05.03.09");
        // A missing EFI ROM keeps its row name as long as the image has a BIOS region. Without
        // that region the names are empty too.
        EXPECT_FALSE(report.oproms[1].opromPresent);
        EXPECT_STREQ(report.oproms[1].opromName, "EFI BIOS");
    }
}

TEST(MpiImageReader, FlashImageWithoutBiosRegionStillHasThreeEmptyRomRows) {
    mpibuild::FlashImage image = mpibuild::sampleFlash(false);
    // One layout with a firmware region and no BIOS region, so there is no place to look for ROMs.
    image.layouts = {{0, {{1, mpibuild::kUnsignedFirmwareRegion, 0x40000}}}};
    const ItImageReport report = reportOf(mpibuild::flashImage(image));
    ASSERT_EQ(report.status, 0) << report.description;
    EXPECT_EQ(report.description, "File is a IT Complete flash image");
    for (const opromTable& rom : report.oproms) {
        EXPECT_STREQ(rom.opromName, "");
        EXPECT_FALSE(rom.opromPresent);
    }
}

TEST(MpiImageReader, OnlyTheLayoutOfTheFileSizeIsReadAfterConsistentOnes) {
    const U32 fw = mpibuild::kUnsignedFirmwareRegion;
    const U32 bios = mpibuild::kUnsignedBiosRegion;
    const mpibuild::Layout matching = {0, {{1, fw, 0x40000}, {2, bios, 0x40000}}};
    struct Case {
        const char* name;
        mpibuild::Layout first;
        const char* description;
    };
    // All three first layouts declare a flash of 0x200000 bytes. In the gap case the second region
    // does end at 0x200000, but it starts at 0x180000 while the first ends at 0x100000. In the
    // last case the regions adjoin but end at 0x180000, short of the declared size.
    const Case cases[] = {
        {"consistent first", {0x200000, {{1, 0, 0x100000}, {2, 0x100000, 0x100000}}},
         "File is a IT Complete flash image"},
        {"gap in the first", {0x200000, {{1, 0, 0x100000}, {2, 0x180000, 0x80000}}},
         "Unknown file"},
        {"sizes not the flash", {0x200000, {{1, 0, 0x100000}, {2, 0x100000, 0x80000}}},
         "Unknown file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpibuild::FlashImage image = mpibuild::sampleFlash(false);
        // The matching layout comes second, so the reader has to get past the first one. An
        // inconsistent first layout makes the file unknown although a good one follows.
        image.layouts = {c.first, matching};
        const ItImageReport report = reportOf(mpibuild::flashImage(image));
        ASSERT_EQ(report.status, 0);
        EXPECT_EQ(report.description, c.description);
        EXPECT_EQ(report.flashImage, report.description != std::string("Unknown file"));
        if (report.flashImage) {
            // The first layout's regions do not describe this file, so finding the FCode ROM shows
            // that the matching layout was the one used.
            EXPECT_TRUE(report.oproms[2].opromPresent);
        } else {
            EXPECT_TRUE(report.components.empty());
        }
    }
}

TEST(MpiImageReader, SignedImagesAreClassifiedBySizeAndFirstComponent) {
    // Under 8,192,000 bytes a signed image with a flash layout is a firmware image.
    std::vector<U8> small = mpibuild::flashImage(mpibuild::sampleFlash(true));
    // 0x500000 is 5,242,880 bytes, which is below the limit.
    small.resize(0x500000);
    ItImageReport report = reportOf(small);
    ASSERT_EQ(report.status, 0) << report.description;
    EXPECT_EQ(report.description, "File is a IT Firmware image with NVDATA");
    EXPECT_FALSE(report.flashImage);
    // Stops the test before entries 0 and 3 are read from a shorter list.
    ASSERT_EQ(report.components.size(), 4u);
    EXPECT_EQ(report.components[0].second, "26.00.02.00");
    EXPECT_EQ(report.components[3].second, "1000_e6_1000_4050");

    // An APP component first: no firmware verified and no NVDATA search.
    mpibuild::SignedImage appFirst = mpibuild::sampleSigned();
    // The name fills four characters, so the trailing blank is part of it.
    appFirst.firstName = "APP ";
    report = reportOf(mpibuild::signedImage(appFirst));
    ASSERT_EQ(report.status, 0);
    EXPECT_EQ(report.description, "Unknown file");
    EXPECT_TRUE(report.components.empty());
}

TEST(MpiImageReader, ComponentKindsOfDetermineValidCompImageType) {
    const std::vector<U8> signedBytes = mpibuild::signedImage(mpibuild::sampleSigned());
    const std::vector<U8> fwBytes = mpibuild::firmwareImage(mpibuild::sampleFirmware(false));
    MpiImageReader reader(signedBytes.data(), signedBytes.size());
    // The header is copied out of the byte buffer, so it can be read and changed without touching
    // the image.
    MPI2_FW_IMAGE_HEADER header;
    std::memcpy(&header, signedBytes.data(), sizeof(header));
    EXPECT_EQ(reader.determineValidCompImageType(&header, 0x800000), 3);
    EXPECT_EQ(reader.determineValidCompImageType(&header, 0x1000), -1);  // larger than allowed
    // A limit of 255 has a result of its own, -3, apart from the -1 for an image larger than its
    // limit.
    EXPECT_EQ(reader.determineValidCompImageType(&header, 255), -3);
    std::memcpy(&header, signedBytes.data() + 0x2000, sizeof(header));
    EXPECT_EQ(reader.determineValidCompImageType(&header, 0x800000), 2);
    // This header comes from the other image while the reader still stands on the signed one: the
    // kind follows from the header passed in.
    std::memcpy(&header, fwBytes.data() + 0x1000, sizeof(header));
    EXPECT_EQ(reader.determineValidCompImageType(&header, 0x800000), 1);
    // Only this field differs from the header just classed as 1, and it alone turns the result
    // into 0.
    header.ProtocolFlags = 4;
    EXPECT_EQ(reader.determineValidCompImageType(&header, 0x800000), 0);
}

}  // namespace
