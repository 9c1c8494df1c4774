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

}  // namespace mpibuild
