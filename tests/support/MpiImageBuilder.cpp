// MPI firmware image files from their description.
#include "tests/support/MpiImageBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "libmods/RaidLib/RaidFw/Oxu/KxMpiImage.h"

namespace mpibuild {

namespace {

constexpr U32 kBootSize = 0x1000;      // boot block of a firmware image
constexpr U32 kFirmwareSize = 0x3000;  // firmware of a firmware image
constexpr U32 kNvdataSize = 0x100;
constexpr U32 kIdentityCount = 8;  // NVDATA identity block: 8 words after offset 64
constexpr U32 kCompVersionAt = 256;
constexpr U32 kCompEnvAt = 320;
constexpr U32 kRomPcirAt = 0x20;
constexpr U32 kRomFcodeTextAt = 0x40;

void put32(std::vector<U8>& b, size_t at, U32 v) {
    std::memcpy(b.data() + at, &v, sizeof(v));
}
void put16(std::vector<U8>& b, size_t at, U16 v) {
    std::memcpy(b.data() + at, &v, sizeof(v));
}
void putText(std::vector<U8>& b, size_t at, const std::string& text) {
    std::memcpy(b.data() + at, text.data(), text.size());
    b[at + text.size()] = 0;
}

void fwHeader(std::vector<U8>& b, size_t at, bool mpi2, const Version& fw, const Version& pkg,
              U32 imageSize, U32 next) {
    MPI2_FW_IMAGE_HEADER h;
    std::memset(&h, 0, sizeof(h));
    h.Signature = MPI2_FW_HEADER_SIGNATURE;
    h.Signature0 = mpi2 ? MPI2_FW_HEADER_SIGNATURE0 : MPI26_FW_HEADER_SIGNATURE0;
    h.Signature1 = mpi2 ? MPI2_FW_HEADER_SIGNATURE1 : MPI26_FW_HEADER_SIGNATURE1;
    h.Signature2 = mpi2 ? MPI2_FW_HEADER_SIGNATURE2 : MPI26_FW_HEADER_SIGNATURE2;
    h.FWVersion = fw.word();
    h.PackageVersion = pkg.word();
    h.ImageSize = imageSize;
    h.NextImageHeaderOffset = next;
    h.FirmwareVersionNameWhat = MPI2_FW_HEADER_WHAT;
    h.VendorNameWhat = MPI2_FW_HEADER_WHAT;
    std::memcpy(b.data() + at, &h, sizeof(h));
}

void extHeader(std::vector<U8>& b, size_t at, U8 type, U32 size, U32 next) {
    MPI2_EXT_IMAGE_HEADER e;
    std::memset(&e, 0, sizeof(e));
    e.ImageType = type;
    e.ImageSize = size;
    e.NextImageHeaderOffset = next;
    std::memcpy(b.data() + at, &e, sizeof(e));
}

void nvdataImage(std::vector<U8>& b, size_t at, const Nvdata& n, U32 next, U8 type = 3) {
    extHeader(b, at, type, kNvdataSize, next);
    put32(b, at + MPI2_NVDATA_VERSION_AT, n.version);
    put16(b, at + MPI2_NVDATA_IDENTITY_COUNT_AT, static_cast<U16>(kIdentityCount));
    const size_t ids = at + MPI2_NVDATA_IDENTITY_BASE + 4 * kIdentityCount + MPI2_NVDATA_IDS_AT;
    put16(b, ids, n.vendor);
    put16(b, ids + 2, n.device);
    put16(b, ids + 4, n.subVendor);
    put16(b, ids + 6, n.subDevice);
}

// The flash-layout extended image; its length.
size_t layoutImage(std::vector<U8>& b, size_t at, const std::vector<Layout>& layouts, U32 next) {
    const U16 perLayout = static_cast<U16>(layouts.empty() ? 0 : layouts[0].regions.size());
    const size_t layoutBytes = sizeof(MPI2_FLASH_LAYOUT) + perLayout * sizeof(MPI2_FLASH_REGION);
    const size_t length = sizeof(MPI2_EXT_IMAGE_HEADER) + sizeof(MPI2_FLASH_LAYOUT_DATA) +
                          layouts.size() * layoutBytes;
    extHeader(b, at, MPI2_EXT_IMAGE_TYPE_FLASH_LAYOUT, static_cast<U32>(length), next);
    MPI2_FLASH_LAYOUT_DATA data;
    std::memset(&data, 0, sizeof(data));
    data.SizeOfRegion = sizeof(MPI2_FLASH_REGION);
    data.NumberOfLayouts = static_cast<U16>(layouts.size());
    data.RegionsPerLayout = perLayout;
    size_t p = at + sizeof(MPI2_EXT_IMAGE_HEADER);
    std::memcpy(b.data() + p, &data, sizeof(data));
    p += sizeof(data);
    for (const Layout& layout : layouts) {
        put32(b, p, layout.flashSize ? layout.flashSize : static_cast<U32>(b.size()));
        for (U16 j = 0; j < perLayout; ++j) {
            MPI2_FLASH_REGION r;
            std::memset(&r, 0, sizeof(r));
            if (j < layout.regions.size()) {
                r.RegionType = layout.regions[j].type;
                r.RegionOffset = layout.regions[j].offset;
                r.RegionSize = layout.regions[j].size;
            }
            std::memcpy(b.data() + p + sizeof(MPI2_FLASH_LAYOUT) + j * sizeof(r), &r, sizeof(r));
        }
        p += layoutBytes;
    }
    return length;
}

void componentHeader(std::vector<U8>& b, size_t at, const std::string& name, U32 flashSize,
                     const std::string& version, const std::string& package, const Version& fw,
                     U32 appSpecific, U32 next) {
    MPI26_COMPONENT_IMAGE_HEADER c;
    std::memset(&c, 0, sizeof(c));
    c.Signature0 = MPI26_COMPONENT_SIGNATURE0;
    char four[4] = {' ', ' ', ' ', ' '};
    std::memcpy(four, name.data(), std::min<size_t>(name.size(), 4));
    std::memcpy(&c.Signature1, four, sizeof(four));
    c.FlashSize = flashSize;
    c.VersionStringOffset = kCompVersionAt;
    c.EnvironmentVariableOffset = kCompEnvAt;
    c.ApplicationSpecific = appSpecific;
    c.Signature2 = MPI26_COMPONENT_SIGNATURE2;
    c.HeaderSize = sizeof(c);
    c.FWVersion = fw.word();
    c.NextImageHeaderOffset = next;
    std::memcpy(b.data() + at, &c, sizeof(c));
    putText(b, at + kCompVersionAt, version);
    // The environment block: its byte count, the entries, the empty entry.
    std::string entries;
    if (!package.empty())
        entries = "PACKAGE=" + package + std::string(1, '\0');
    entries.push_back('\0');
    put32(b, at + kCompEnvAt, static_cast<U32>(entries.size()));
    std::memcpy(b.data() + at + kCompEnvAt + 4, entries.data(), entries.size());
}

// The option ROMs one after the other from `at`; the offset after the last.
size_t optionRoms(std::vector<U8>& b, size_t at, const std::vector<OptionRom>& roms) {
    for (const OptionRom& rom : roms) {
        const size_t length = static_cast<size_t>(rom.blocks) * PCI_OPROM_BLOCK;
        std::fill(b.begin() + at, b.begin() + at + length, 0);
        b[at] = 0x55;
        b[at + 1] = 0xAA;
        put16(b, at + offsetof(PCI_OPROM_HEADER, PcirOffset), kRomPcirAt);
        PCIR pcir;
        std::memset(&pcir, 0, sizeof(pcir));
        std::memcpy(pcir.Signature, "PCIR", 4);
        pcir.Length = rom.pcirRevision < 3 ? 24 : 28;
        pcir.Revision = rom.pcirRevision;
        pcir.ImageLength = rom.blocks;
        pcir.RevisionLevel = rom.revisionLevel;
        pcir.CodeType = rom.kind == OptionRom::Legacy ? PCIR_CODE_LEGACY
                        : rom.kind == OptionRom::Efi  ? PCIR_CODE_EFI
                                                      : PCIR_CODE_FCODE;
        pcir.Indicator = rom.last ? PCIR_INDICATOR_LAST : 0;
        std::memcpy(b.data() + at + kRomPcirAt, &pcir, sizeof(pcir));
        if (rom.kind == OptionRom::Legacy) {
            const size_t low = at + kRomPcirAt + (rom.pcirRevision < 3 ? 24 : 28);
            b[low] = rom.low[0];
            b[low + 1] = rom.low[1];
        } else if (rom.kind == OptionRom::Efi) {
            b[at + offsetof(PCI_OPROM_HEADER, Byte27)] = rom.low[0];
            b[at + offsetof(PCI_OPROM_HEADER, Byte26)] = rom.low[1];
        } else {
            std::memcpy(b.data() + at + kRomFcodeTextAt, rom.fcodeText.data(),
                        std::min(rom.fcodeText.size(), length - kRomFcodeTextAt));
        }
        at += length;
    }
    return at;
}

// Makes the 32-bit words of the file add up to 0 through the field at `at`.
void balance(std::vector<U8>& b, size_t at, bool off) {
    put32(b, at, 0);
    U32 sum = 0;
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
        U32 w;
        std::memcpy(&w, b.data() + i, sizeof(w));
        sum += w;
    }
    put32(b, at, static_cast<U32>(0u - sum) + (off ? 1u : 0u));
}

}  // namespace

U32 Version::word() const {
    return (static_cast<U32>(major) << 24) | (static_cast<U32>(minor) << 16) |
           (static_cast<U32>(unit) << 8) | dev;
}

std::vector<U8> firmwareImage(const FirmwareImage& image) {
    const U32 nvdataAt = kBootSize + kFirmwareSize;
    std::vector<U8> b(nvdataAt + (image.nvdata ? kNvdataSize : 0), 0);
    fwHeader(b, 0, image.mpi2, image.firmware, image.package,
             image.bootImageSize.value_or(kBootSize), 0);
    const U32 next = image.firstExtOffset.value_or(image.nvdata ? kFirmwareSize : 0);
    fwHeader(b, kBootSize, image.mpi2, image.firmware, image.package, kFirmwareSize, next);
    if (image.nvdata) {
        if (image.loopingChain)
            nvdataImage(b, nvdataAt, *image.nvdata, kFirmwareSize, 5);
        else
            nvdataImage(b, nvdataAt, *image.nvdata, 0);
    }
    balance(b, kBootSize + offsetof(MPI2_FW_IMAGE_HEADER, Checksum), image.badChecksum);
    return b;
}

std::vector<U8> signedImage(const SignedImage& image) {
    constexpr U32 kBootComp = 0x2000, kAppComp = 0x6000, kAppNvdata = 0x1000;
    std::vector<U8> b(kBootComp + kAppComp, 0);
    componentHeader(b, 0, image.firstName, kBootComp, image.bootVersion, "", image.firmware, 0,
                    MPI26_COMPONENT_NO_NEXT);
    componentHeader(b, kBootComp, "APP ", kAppComp, image.appVersion, image.packageText,
                    image.firmware, image.package.word(),
                    image.nvdata ? kAppNvdata : MPI26_COMPONENT_NO_NEXT);
    if (image.nvdata)
        nvdataImage(b, kBootComp + kAppNvdata, *image.nvdata, 0);
    return b;
}

std::vector<Layout> standardLayouts(bool isSigned) {
    if (isSigned)
        return {{0,
                 {{MPI2_FLASH_REGION_FIRMWARE, 0, kSignedBiosRegion},
                  {MPI2_FLASH_REGION_BIOS, kSignedBiosRegion, 0x100000},
                  {4, kSignedBiosRegion + 0x100000, kSignedFlashSize - kSignedBiosRegion - 0x100000}}}};
    return {{0,
             {{MPI2_FLASH_REGION_FIRMWARE, kUnsignedFirmwareRegion, 0x40000},
              {MPI2_FLASH_REGION_BIOS, kUnsignedBiosRegion, kUnsignedFlashSize - kUnsignedBiosRegion}}}};
}

std::vector<OptionRom> standardRoms() {
    OptionRom legacy;
    legacy.kind = OptionRom::Legacy;
    legacy.revisionLevel = (8 << 8) | 37;
    legacy.low[0] = 0;
    legacy.low[1] = 2;
    OptionRom efi;
    efi.kind = OptionRom::Efi;
    efi.revisionLevel = (20 << 8) | 3;
    efi.low[0] = 1;
    efi.low[1] = 0;
    efi.blocks = 4;
    OptionRom fcode;
    fcode.kind = OptionRom::Fcode;
    fcode.fcodeText = "@(#) KX IT FCode Version 4.00.01 (2024.06.03)";
    fcode.last = true;
    return {legacy, efi, fcode};
}

std::vector<U8> flashImage(const FlashImage& image) {
    const std::vector<Layout> layouts =
        image.layouts.empty() ? standardLayouts(image.isSigned) : image.layouts;
    if (!image.isSigned) {
        std::vector<U8> b(kUnsignedFlashSize, 0xFF);
        std::fill(b.begin(), b.begin() + kUnsignedBootSize, 0);
        fwHeader(b, 0, false, image.firmware, Version(), kUnsignedBootSize, 0);
        // The firmware region's header: NVDATA first, then the layout.
        const size_t fw = kUnsignedBootSize + kUnsignedFirmwareRegion;
        std::fill(b.begin() + fw, b.begin() + fw + 0x20000, 0);
        fwHeader(b, fw, false, image.firmware, image.package, 0x20000, 0x10000);
        nvdataImage(b, fw + 0x10000, image.nvdata, 0x10000 + kNvdataSize);
        layoutImage(b, fw + 0x10000 + kNvdataSize, layouts, 0);
        optionRoms(b, kUnsignedBiosRegion, image.roms);
        return b;
    }
    std::vector<U8> b(kSignedFlashSize, 0);
    constexpr U32 kBootComp = 0x20000, kLayoutAt = 0x1000;
    componentHeader(b, 0, "CBB ", kBootComp, "26.00.00.00", "", image.firmware, 0,
                    MPI26_COMPONENT_NO_NEXT);
    const size_t length = layoutImage(b, kBootComp + kLayoutAt, layouts, 0);
    const U32 nvdataOffset = static_cast<U32>((kLayoutAt + length + 0xFF) & ~0xFFu);
    put32(b, kBootComp + kLayoutAt + offsetof(MPI2_EXT_IMAGE_HEADER, NextImageHeaderOffset),
          nvdataOffset);
    componentHeader(b, kBootComp, "APP ", kSignedBiosRegion - kBootComp, "26.00.00.00", "",
                    image.firmware, image.package.word(), kLayoutAt);
    nvdataImage(b, kBootComp + nvdataOffset, image.nvdata, 0);
    size_t roms = kSignedBiosRegion;
    if (image.biosComponentHeader) {
        componentHeader(b, roms, "BIOS", 0x100000, "", "", Version(), 0, MPI26_COMPONENT_NO_NEXT);
        roms += sizeof(MPI26_COMPONENT_IMAGE_HEADER);
    }
    optionRoms(b, roms, image.roms);
    return b;
}

void putSbrPnpIds(std::vector<U8>& image, size_t componentAt, U16 vendor, U16 device,
                  U16 subVendor, U16 subDevice) {
    constexpr size_t kRecordAt = 1024, kSettingsAt = 0x100, kSkip = 34, kEntry = 6;
    const size_t record = componentAt + kRecordAt;
    put32(image, record + 4, kSettingsAt);
    put32(image, record + 8, kSkip + 2 * kEntry);
    const size_t entries = record + kSettingsAt + kSkip;
    put32(image, entries, static_cast<U32>(vendor) | (static_cast<U32>(device) << 16));
    put16(image, entries + 4, 0);  // configuration dword 0: vendor and device
    put32(image, entries + kEntry, static_cast<U32>(subVendor) | (static_cast<U32>(subDevice) << 16));
    put16(image, entries + kEntry + 4, 11);  // dword 11: the subsystem ids
}

FirmwareImage sampleFirmware(bool withNvdata) {
    FirmwareImage image;
    image.firmware = {26, 0, 2, 0};
    image.package = {26, 1, 0, 3};
    if (withNvdata)
        image.nvdata = Nvdata{0x1A020005, 0x1000, 0x00E6, 0x1000, 0x4050};
    return image;
}

SignedImage sampleSigned() {
    SignedImage image;
    image.bootVersion = "26.00.02.00";
    image.appVersion = "26.00.02.00";
    image.firmware = {26, 0, 2, 0};
    image.package = {26, 1, 0, 3};
    image.packageText = "26.1.0-0003";
    image.nvdata = Nvdata{0x1A020005, 0x1000, 0x00E6, 0x1000, 0x4050};
    return image;
}

FlashImage sampleFlash(bool isSigned) {
    FlashImage image;
    image.isSigned = isSigned;
    image.firmware = {26, 0, 2, 0};
    image.package = {26, 1, 0, 3};
    image.nvdata = Nvdata{0x1A020005, 0x1000, 0x00E6, 0x1000, 0x4050};
    image.roms = standardRoms();
    image.biosComponentHeader = isSigned;
    return image;
}

}  // namespace mpibuild
