// Boot-ROM images of IT adapters for tests and fuzz seeds: PCI expansion
// ROMs (x86 BIOS, EFI BIOS, FCode), the vendor container ROM, ROMs back to
// back as the boot-ROM region holds them, and the MPI 2.6 component boot
// image (a 256-byte component header in front of a ROM). Every field a test
// wants to be wrong can be given outright.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

namespace rombuild {

constexpr U8 kX86 = 0, kFCode = 1, kEfi = 3, kVendor = 0xFF;
// Where the builder puts the PCI data structure (a vendor container keeps
// bytes 52 and 59 of its own, so its structure lies further on).
constexpr U16 kPcirAt = 0x20, kContainerPcirAt = 0x40;
// Where the version text ("@(#)...") starts.
constexpr U32 kWhatAt = 0x60;

struct Rom {
    U8 codeType = kX86;
    U16 vendorId = 0x1F3C;
    U16 deviceId = 0x00E6;
    U16 blocks = 2;               // the ROM's length in 512-byte units
    U16 codeRevision = 0;         // PCIR code revision (the version's high half)
    U16 lowVersion = 0;           // x86: the two bytes behind the structure (big-endian); EFI: the word at 0x1A
    U8 pcirRevision = 3;
    bool last = false;            // indicator bit 7
    std::string what;             // "@(#)..." text at kWhatAt; empty: none
    std::string fcodeLiteral;     // an FCode string literal (0x12, length, text) after the text; empty: none
    U8 containerKind = 2;         // vendor container: byte 52
    U8 containerFor = kX86;       // vendor container: the kind it serves (kX86 or kEfi: 1 or 3 in byte 59)
    U8 fill = 0;                  // the body's bytes (a pattern tells one ROM from another)
    // Damage.
    std::optional<U16> signature;     // instead of 0xAA55
    std::optional<U16> pcirOffset;    // the word at 0x18 instead of where the structure is
    std::optional<std::string> pcirSignature;  // instead of "PCIR" (4 characters)
    std::optional<U16> imageLength;   // PCIR ImageLength instead of `blocks`
    bool badChecksum = false;         // the bytes do not sum to 0
};

// One ROM of blocks x 512 bytes.
std::vector<U8> rom(const Rom& r);

// The x86, EFI and FCode ROMs of the standard kinds, with their versions:
// x86 code revision 0x0800, bytes 0x12 0x34 (0x08001234); EFI 0x1A00 | 0x0503
// at 0x1A (0x1A000503); FCode "Version 4.05.06.07" (0x04050607).
Rom x86Rom(U16 deviceId = 0x00E6, bool last = false);
Rom efiRom(U16 deviceId = 0x00E6, bool last = false);
Rom fcodeRom(U16 deviceId = 0x00E6, bool last = true);
// A vendor container for x86 (`forKind` kX86) or EFI (kEfi).
Rom containerRom(U8 forKind, bool last = false);

// ROMs back to back.
std::vector<U8> chain(const std::vector<Rom>& roms);

// An MPI 2.6 component boot image: a 256-byte component header (Signature0
// 0xEB000042, "BIOS" at 16, FlashSize at 24 the whole length, Crc at 56 over
// the whole image without its own four bytes) in front of `body`.
std::vector<U8> componentBootImage(const std::vector<U8>& body, bool badCrc = false);

// CRC-32 as the adapter's images carry it: reflected 0xEDB88320, from 0,
// no final inversion, over the image with the four bytes at `skipAt` left out.
U32 imageCrc(const std::vector<U8>& image, size_t skipAt);

// The sum of the bytes of [at, at + length) modulo 256.
U8 byteSum(const std::vector<U8>& bytes, size_t at, size_t length);

}  // namespace rombuild
