// MPI firmware image files of IT adapters for tests and fuzz seeds, made
// from a few lines of description: the MPI 2 and MPI 2.6 firmware image
// (boot block, firmware header, NVDATA), the signed MPI 2.6 image of
// component images, and the complete flash image whose flash layout names
// a firmware region and a BIOS region of option ROMs. Fields that a test
// wants to be wrong can be given outright.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

namespace mpibuild {

struct Version {
    U8 major = 0, minor = 0, unit = 0, dev = 0;
    U32 word() const;
};

struct Nvdata {
    U32 version = 0;
    U16 vendor = 0, device = 0, subVendor = 0, subDevice = 0;
};

// An unsigned firmware image: a boot block, the firmware header right after
// it, and the NVDATA chained from the firmware header.
struct FirmwareImage {
    bool mpi2 = false;  // the MPI 2 signatures instead of the MPI 2.6 ones
    Version firmware;
    Version package;  // all zero: none
    std::optional<Nvdata> nvdata;
    bool badChecksum = false;  // the words of the file do not add up to 0
    // Damage: the boot block's ImageSize, the firmware header's offset to its
    // first extended image, and an NVDATA image that is not of type 3 and
    // names itself as the next one (a chain that never ends).
    std::optional<U32> bootImageSize;
    std::optional<U32> firstExtOffset;
    bool loopingChain = false;
};
std::vector<U8> firmwareImage(const FirmwareImage& image);

// A signed image of two component images, "CBB " (or another first name)
// and "APP ", each with its version text; the APP component carries the
// firmware version, the package word and PACKAGE= in its environment.
struct SignedImage {
    std::string firstName = "CBB ";
    std::string bootVersion = "26.00.00.00";
    std::string appVersion = "26.00.00.00";
    Version firmware;
    Version package;  // ApplicationSpecific; all zero: none
    std::string packageText;  // PACKAGE=; empty: no entry
    std::optional<Nvdata> nvdata;
};
std::vector<U8> signedImage(const SignedImage& image);

struct OptionRom {
    enum Kind { Legacy, Efi, Fcode } kind = Legacy;
    U16 revisionLevel = 0;  // the high half of the version
    U8 low[2] = {0, 0};     // legacy: the two bytes after the PCIR; EFI: bytes 27, 26
    U8 pcirRevision = 3;
    std::string fcodeText;  // FCODE: the text the version is found in
    U16 blocks = 2;         // length in 512-byte units
    bool last = false;
};

struct Region {
    U8 type = 1;  // 1 firmware, 2 BIOS
    U32 offset = 0, size = 0;
};

struct Layout {
    U32 flashSize = 0;  // 0: the file's size
    std::vector<Region> regions;
};

// A complete flash image. Unsigned: a boot block, erased flash after it, and
// the firmware header of the firmware region at the boot block's ImageSize
// plus the region's offset, chaining NVDATA and the flash layout. Signed: a
// "CBB " component, then the "APP " component chaining the flash layout and
// NVDATA; the file is 8 MiB, so that it is never taken for a firmware image.
struct FlashImage {
    bool isSigned = false;
    Version firmware;
    Version package;
    Nvdata nvdata;
    std::vector<Layout> layouts;  // empty: the standard layout (firmware and BIOS region)
    std::vector<OptionRom> roms;  // put at the start of the BIOS region
    bool biosComponentHeader = false;  // the BIOS region starts with a component header
};
// Offsets of the standard layouts.
constexpr U32 kUnsignedFlashSize = 0x100000;
constexpr U32 kSignedFlashSize = 0x800000;
constexpr U32 kUnsignedBootSize = 0x10000;
constexpr U32 kUnsignedFirmwareRegion = 0x40000;
constexpr U32 kUnsignedBiosRegion = 0xC0000;
constexpr U32 kSignedBiosRegion = 0x400000;
std::vector<Layout> standardLayouts(bool isSigned);
// A legacy, an EFI and an FCODE option ROM, the last one marked last.
std::vector<OptionRom> standardRoms();
std::vector<U8> flashImage(const FlashImage& image);

// Writes the SBR hardware record of the controller-image component that
// starts at `componentAt` (at least 2304 bytes long): PCI settings that give
// the vendor and device ids and the subsystem ids.
void putSbrPnpIds(std::vector<U8>& image, size_t componentAt, U16 vendor, U16 device,
                  U16 subVendor, U16 subDevice);

// The standard image of each kind, with fixed versions and ids.
FirmwareImage sampleFirmware(bool withNvdata);
SignedImage sampleSigned();
FlashImage sampleFlash(bool isSigned);

// ---- IT adapter flash images -------------------------------------------------------------------
// What the HBA library's flash command takes: component images (a "CBB "
// boot block whose FlashSize leads to the "APP " application, which chains
// the extended images) and older MPI 2 images (a boot block whose word 44
// names the firmware header, which chains them), each with a hardware-
// settings block at 1024, a supported-devices list and NVDATA images with
// their product identity; and FMP packages bundling several images. Every
// field a check reads can be given wrong.

struct ItSupportedDevice {
    U16 deviceId = 0x00E6;
    U8 lowRev = 0, highRev = 0xFF;
};

struct ItNvdata {
    U32 version = 0x0A000200;  // upper 16 bits: major, minor
    U16 vendor = 0x1F3C, device = 0x00E6, subVendor = 0x1F3C, subDevice = 0x4110;
    U8 chipRevision = 0xFF;     // 0xFF: none
    U8 highestRevision = 0xFF;  // 0: only chipRevision fits
    std::optional<U16> identityUnits;  // damage: the identity's offset word at 92
};

struct ItHwSettings {
    bool present = true;
    U16 signature = 0xA51C;
    U32 offset = 0x100;  // PceHwSettingsOffset, from 1024
    std::optional<U32> length;  // default 40 + 6 per element
    U16 vendor = 0x1F3C, device = 0x00E6, subVendor = 0x1F3C, subDevice = 0x4110;
};

struct ItFirmware {
    bool component = true;  // false: an older MPI 2 image
    Version firmware{24, 0, 1, 0};
    Version package{24, 0, 1, 0};
    std::vector<ItSupportedDevice> devices{ItSupportedDevice{}};
    bool withDevices = true;
    std::vector<ItNvdata> nvdata{ItNvdata{}};
    ItHwSettings hw;
    U16 productId = 0x2221;
    U16 appFlags = 1;  // ProductSpecificFlags: bit 0 key management supported
    U32 size = 0x8000;
    // Damage (component): the boot block's name, FlashSize, Crc; (older):
    // word 4, the firmware header's offset and Signature0, a word sum not 0.
    std::optional<U32> cbbName, flashSize, crc, word4, headerOffset, signature0;
    bool badChecksum = false;
    // Damage of the chain: the first extended image's offset, a count of
    // supported devices, a chain that points back at itself.
    std::optional<U32> firstExt;
    std::optional<U8> deviceCount;
    bool loopingChain = false;
};
// Where the pieces lie.
constexpr U32 kItBootBlockBytes = 0x2000;  // the CBB / older boot block
constexpr U32 kItFirstExtAt = 0x1000;      // from the APP / firmware header
std::vector<U8> itFirmware(const ItFirmware& image);

struct FmpEntry {
    U8 type = 1;  // package image type 0-6
    std::vector<U8> bytes;
    std::optional<U32> offset, size;  // damage
};
struct FmpPackage {
    U8 packageType = 1, headerVersion = 1;
    U16 vendor = 0x1F3C, device = 0x00E6, subVendor = 0x1F3C, subDevice = 0x4110;
    std::vector<FmpEntry> entries;
    std::optional<U8> count;  // damage: NumOfImages
    bool badSum = false;
};
// The package: the header, the entries, each image after them; a byte
// that makes the whole package sum to 0 (unless badSum).
std::vector<U8> fmpPackage(const FmpPackage& package);

// ---- integrated-RAID firmware images ------------------------------------------------------------
// What the integrated-RAID library's flash command takes: one MPI 2 image,
// its firmware header at offset 0 (versions, ProductID, version name), the
// supported-devices image and the NVDATA image (signature, product
// identity) chained from it, the words of the file adding up to 0. Every
// field the checks read can be given wrong.

struct IrDevice {
    U16 deviceId = 0x00E6, mask = 0;
    U8 lowRev = 0, highRev = 0xFF;
};

struct IrFirmware {
    Version firmware{20, 0, 2, 0};  // major is the check's byte
    Version nvdata{20, 0, 1, 0};
    U16 productId = 0x2223;
    std::vector<IrDevice> devices{IrDevice{}};
    bool withDevices = true;
    bool withNvdata = true;
    U32 nvdataSignature = 0x4E564452;
    U16 nvdataDeviceId = 0x00E6;
    U32 size = 0x2000;
    bool badChecksum = false;
    std::optional<U8> deviceCount;     // damage: a count the list does not hold
    std::optional<U32> firstExt;       // damage: the header's first extended offset
    bool loopingChain = false;         // the last image names the first as its next
};
// Where the pieces lie.
constexpr U32 kIrDevicesAt = 0x1000;
constexpr U32 kIrNvdataAt = 0x1100;
std::vector<U8> irFirmware(const IrFirmware& image);

}  // namespace mpibuild
