// MPI firmware image files from their description.
#include "tests/support/MpiImageBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "libmods/DataPro/KxMpiFwDownload.h"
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

// ---- IT adapter flash images -------------------------------------------------------------------

namespace {

U32 crc32NoInversion(const U8* data, size_t n, U32 crc = 0) {
    static U32 table[256];
    static bool made = false;
    if (!made) {
        for (U32 i = 0; i < 256; ++i) {
            U32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    for (size_t i = 0; i < n; ++i)
        crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
    return crc;
}

// The extended images from `chainBase` + kItFirstExtAt: supported devices,
// then each NVDATA; offsets counted from chainBase.
void itExtChain(std::vector<U8>& b, size_t chainBase, const ItFirmware& f) {
    struct Link {
        U8 type;
        U32 size;
    };
    std::vector<Link> links;
    if (f.withDevices)
        links.push_back({KX_MPI2_EXT_IMAGE_TYPE_SUPPORTED_DEVICES,
                          U32(64 + 8 + 16 * std::max<size_t>(f.devices.size(), 1))});
    for (size_t i = 0; i < f.nvdata.size(); ++i)
        links.push_back({MPI2_EXT_IMAGE_TYPE_NVDATA, 0x100});
    U32 rel = kItFirstExtAt;
    for (size_t i = 0; i < links.size(); ++i) {
        const size_t at = chainBase + rel;
        const U32 nextRel = i + 1 < links.size() ? rel + ((links[i].size + 63) & ~63u) : 0;
        extHeader(b, at, links[i].type, links[i].size, f.loopingChain && i + 1 == links.size() ? rel : nextRel);
        if (links[i].type == KX_MPI2_EXT_IMAGE_TYPE_SUPPORTED_DEVICES) {
            b[at + 64 + 2] = f.deviceCount ? *f.deviceCount : U8(f.devices.size());
            for (size_t d = 0; d < f.devices.size(); ++d) {
                const size_t e = at + 64 + 8 + 16 * d;
                put16(b, e, f.devices[d].deviceId);
                b[e + 8] = f.devices[d].lowRev;
                b[e + 9] = f.devices[d].highRev;
            }
        } else {
            const ItNvdata& n = f.nvdata[i - (f.withDevices ? 1 : 0)];
            put32(b, at + MPI2_NVDATA_VERSION_AT, n.version);
            const U16 units = n.identityUnits ? *n.identityUnits : 4;  // the identity at 80
            put16(b, at + KX_NVDATA_IDENTITY_UNITS_AT, units);
            const size_t id = at + KX_NVDATA_IDENTITY_BASE + 4u * units;
            if (id + sizeof(KX_NVDATA_PRODUCT_IDENTITY) <= at + 0x100) {
                put16(b, id + 40, n.vendor);
                put16(b, id + 42, n.device);
                put16(b, id + 44, n.subVendor);
                put16(b, id + 46, n.subDevice);
                b[id + 48] = n.chipRevision;
                b[id + 50] = n.highestRevision;
            }
        }
        rel = nextRel ? nextRel : rel;
    }
    if (f.firstExt) {
        const size_t nextAt = f.component ? chainBase + offsetof(MPI26_COMPONENT_IMAGE_HEADER, NextImageHeaderOffset)
                                          : chainBase + offsetof(MPI2_FW_IMAGE_HEADER, NextImageHeaderOffset);
        put32(b, nextAt, *f.firstExt);
    }
}

void itHwSettings(std::vector<U8>& b, const ItHwSettings& hw) {
    if (!hw.present)
        return;
    put16(b, KX_HW_SETTINGS_AT, hw.signature);
    put32(b, KX_HW_SETTINGS_AT + 4, hw.offset);
    const U32 length = hw.length ? *hw.length : KX_HW_SETTINGS_HEAD + 12;
    put32(b, KX_HW_SETTINGS_AT + 8, length);
    const size_t block = size_t(KX_HW_SETTINGS_AT) + hw.offset;
    if (block + KX_HW_SETTINGS_HEAD + 12 > b.size())
        return;
    const size_t e = block + KX_HW_SETTINGS_HEAD;
    put16(b, e, hw.vendor);
    put16(b, e + 2, hw.device);
    put16(b, e + 4, KX_HW_ELEMENT_IDS);
    put16(b, e + 6, hw.subVendor);
    put16(b, e + 8, hw.subDevice);
    put16(b, e + 10, KX_HW_ELEMENT_SUBSYSTEM);
}

}  // namespace

std::vector<U8> itFirmware(const ItFirmware& f) {
    std::vector<U8> b(std::max<U32>(f.size, kItBootBlockBytes + kItFirstExtAt + 0x1000), 0);
    itHwSettings(b, f.hw);
    if (f.component) {
        MPI26_COMPONENT_IMAGE_HEADER cbb{};
        cbb.Signature0 = MPI26_COMPONENT_SIGNATURE0;
        cbb.Signature1 = f.cbbName ? *f.cbbName : MPI26_COMPONENT_NAME_CBB;
        cbb.FlashSize = f.flashSize ? *f.flashSize : kItBootBlockBytes;
        cbb.ApplicationSpecific = f.package.word();
        cbb.FWVersion = f.firmware.word();
        std::memcpy(b.data(), &cbb, sizeof cbb);
        MPI26_COMPONENT_IMAGE_HEADER app{};
        app.Signature0 = MPI26_COMPONENT_SIGNATURE0;
        app.Signature1 = MPI26_COMPONENT_NAME_APP;
        app.FWVersion = f.firmware.word();
        app.NextImageHeaderOffset = kItFirstExtAt;
        std::memcpy(b.data() + kItBootBlockBytes, &app, sizeof app);
        put16(b, kItBootBlockBytes + 62, f.appFlags);
        itExtChain(b, kItBootBlockBytes, f);
        const U32 flashSize = std::min<U32>(cbb.FlashSize, U32(b.size()));
        U32 crc = crc32NoInversion(b.data(), 56);
        if (flashSize > 60)
            crc = crc32NoInversion(b.data() + 60, flashSize - 60, crc);
        put32(b, 56, f.crc ? *f.crc : crc);
        return b;
    }
    // Older: the boot block's MPI 2 header, the firmware header behind it.
    put32(b, 0, MPI2_FW_HEADER_SIGNATURE);
    put32(b, 4, f.word4 ? *f.word4 : MPI26_FW_HEADER_SIGNATURE0);
    const U32 header = f.headerOffset ? *f.headerOffset : kItBootBlockBytes;
    put32(b, 44, header);
    MPI2_FW_IMAGE_HEADER h{};
    h.Signature = MPI2_FW_HEADER_SIGNATURE;
    h.Signature0 = f.signature0 ? *f.signature0 : 0x5AEAA501;
    h.Signature1 = MPI26_FW_HEADER_SIGNATURE1;
    h.Signature2 = MPI26_FW_HEADER_SIGNATURE2;
    h.FWVersion = f.firmware.word();
    h.NVDATAVersion = f.nvdata.empty() ? 0 : f.nvdata[0].version;
    h.PackageVersion = f.package.word();
    h.ProductID = f.productId;
    h.ImageSize = U32(b.size()) - kItBootBlockBytes;
    h.NextImageHeaderOffset = kItFirstExtAt;
    std::memcpy(b.data() + kItBootBlockBytes, &h, sizeof h);
    itExtChain(b, kItBootBlockBytes, f);
    // The last word makes the words add up to 0 (or to 1 when it must not).
    U32 sum = 0;
    for (size_t i = 0; i + 4 < b.size(); i += 4) {
        U32 w;
        std::memcpy(&w, &b[i], 4);
        sum += w;
    }
    put32(b, b.size() - 4, U32(0) - sum + (f.badChecksum ? 1 : 0));
    return b;
}

std::vector<U8> fmpPackage(const FmpPackage& p) {
    const size_t head = KX_FMP_ENTRIES_AT + 16 * p.entries.size();
    size_t total = head + 4;  // the balancing byte's word after the entries
    for (const FmpEntry& e : p.entries)
        total += e.bytes.size();
    std::vector<U8> b(total, 0);
    put32(b, 0, PACKAGE_HEADER_SIGNATURE);
    put32(b, 4, PACKAGE_HEADER_SIGNATURE0);
    b[8] = p.packageType;
    b[9] = p.headerVersion;
    put16(b, KX_FMP_PCI_VENDOR_AT, p.vendor);
    put16(b, KX_FMP_PCI_DEVICE_AT, p.device);
    put16(b, KX_FMP_PCI_SUBVENDOR_AT, p.subVendor);
    put16(b, KX_FMP_PCI_SUBSYSTEM_AT, p.subDevice);
    b[52] = p.count ? *p.count : U8(p.entries.size());
    size_t at = head + 4;
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const FmpEntry& e = p.entries[i];
        const size_t entry = KX_FMP_ENTRIES_AT + 16 * i;
        b[entry] = e.type;
        put32(b, entry + 4, e.offset ? *e.offset : U32(at));
        put32(b, entry + 8, e.size ? *e.size : U32(e.bytes.size()));
        std::memcpy(b.data() + at, e.bytes.data(), e.bytes.size());
        at += e.bytes.size();
    }
    U8 sum = 0;
    for (U8 v : b)
        sum = U8(sum + v);
    b[head] = U8(0x100 - sum + (p.badSum ? 1 : 0));
    return b;
}

std::vector<U8> irFirmware(const IrFirmware& f) {
    std::vector<U8> b(std::max<U32>(f.size, kIrNvdataAt + 0x100), 0);
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, Signature), MPI2_FW_HEADER_SIGNATURE);
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, Signature0), MPI2_FW_HEADER_SIGNATURE0);
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, Signature1), MPI2_FW_HEADER_SIGNATURE1);
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, Signature2), MPI2_FW_HEADER_SIGNATURE2);
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, FWVersion), f.firmware.word());
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, NVDATAVersion), f.nvdata.word());
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, PackageVersion), f.firmware.word());
    put16(b, offsetof(MPI2_FW_IMAGE_HEADER, ProductID), f.productId);
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, ImageSize), static_cast<U32>(b.size()));
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, FirmwareVersionNameWhat), MPI2_FW_HEADER_WHAT);
    char name[32] = {};
    std::snprintf(name, sizeof name, "ZUQ IR %02u.%02u.%02u.%02u", f.firmware.major, f.firmware.minor,
                  f.firmware.unit, f.firmware.dev);
    std::memcpy(b.data() + offsetof(MPI2_FW_IMAGE_HEADER, FirmwareVersionName), name, sizeof name);
    std::vector<U32> chain;
    if (f.withDevices)
        chain.push_back(kIrDevicesAt);
    if (f.withNvdata)
        chain.push_back(kIrNvdataAt);
    put32(b, offsetof(MPI2_FW_IMAGE_HEADER, NextImageHeaderOffset),
          f.firstExt ? *f.firstExt : (chain.empty() ? 0 : chain.front()));
    for (size_t i = 0; i < chain.size(); ++i) {
        const U32 next = i + 1 < chain.size() ? chain[i + 1] : (f.loopingChain ? chain.front() : 0);
        put32(b, chain[i] + 12, next);
    }
    if (f.withDevices) {
        const size_t at = kIrDevicesAt;
        b[at] = 7;
        put32(b, at + 8, 0x100);
        b[at + 66] = f.deviceCount ? *f.deviceCount : static_cast<U8>(f.devices.size());
        for (size_t i = 0; i < f.devices.size() && at + 72 + 16 * (i + 1) <= kIrNvdataAt; ++i) {
            const size_t e = at + 72 + 16 * i;
            put16(b, e, f.devices[i].deviceId);
            put16(b, e + 4, f.devices[i].mask);
            b[e + 8] = f.devices[i].lowRev;
            b[e + 9] = f.devices[i].highRev;
        }
    }
    if (f.withNvdata) {
        const size_t at = kIrNvdataAt;
        b[at] = 3;
        put32(b, at + 8, 0x100);
        put32(b, at + 64, f.nvdataSignature);
        put32(b, at + MPI2_NVDATA_VERSION_AT, f.nvdata.word());
        put16(b, at + 92, 4);  // the identity at 80
        put16(b, at + 80 + 42, f.nvdataDeviceId);
    }
    balance(b, offsetof(MPI2_FW_IMAGE_HEADER, Checksum), f.badChecksum);
    return b;
}

}  // namespace mpibuild
