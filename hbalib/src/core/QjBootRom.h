// Serves the boot-ROM region of both access libraries: the split of a new
// image into its kinds, the copies of each kind read from flash, the fix-up
// of each part and the rebuild of the whole region, and the version decode
// of the ROMs found there. Each library gives its transfers and its own ROM
// check (hooks).
#pragma once

#include <vector>

#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// ROM code types of the PCI data structure (6: a combined image taken as it
// stands; 0xFF a vendor container).
enum : U8 { QJ_ROM_X86 = 0, QJ_ROM_FCODE = 1, QJ_ROM_EFI = 3, QJ_ROM_COMBINED = 6, QJ_ROM_VENDOR = 0xFF };

// A new boot image split by kind: one ROM of each, and everything from the
// first ROM of another kind on.
struct QJBootParts {
    std::vector<U8> x86, efi, fcode, extra;
};

// How a library checks one new ROM against its adapter.
struct QJRomRules {
    const char* lineEnd;  // what ends each log line
    // Whether a ROM built for `imageId` may run on `deviceId`.
    bool (*fits)(U16 imageId, U16 deviceId, U8 codeType);
    // The integrated-RAID firmware sums a ROM right after its signature and
    // spares an FCode or EFI ROM without a version text; the HBA firmware
    // sums every ROM last, once its code type is known.
    bool sumFirst;
};

struct QJBootRomHooks {
    QJLogFn log;
    U32 (*upload)(U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actualSize);
    U32 (*download)(U32 ctrlId, U8 imageType, const U8* image, U32 length, U32 startOffset);
    QJRomRules rom;
    // The region may carry component headers in front of its ROMs.
    bool componentHeaders;
};

// Checks one ROM (or ROMs back to back, `length` bytes in all) against the
// adapter's PCI device id: 0 (a combined image or a blank ROM too), 0x810C
// (signatures), 0x810D (byte sum), 0x810E (PCIR offset, device class, code
// type). A ROM behind a component header is not held to its code type or
// sum.
U32 QJVerifyBiosFcodeImage(QJLogFn log, const QJRomRules& r, U16 deviceId, const U8* rom, U32 length, U8 codeType,
                           bool isComponentImage);

// Where a ROM's PCI data structure lies inside `length` bytes, or 0 when its
// first 24 bytes do not lie there or do not begin "PCIR".
U32 QJRomPcirAt(const U8* rom, U32 length);
// Splits a new image into its parts: 0, or 0x810E for a ROM that claims no
// length. A ROM reaching past the image drops every part.
U32 QJGetCoreImage(QJLogFn log, const U8* image, U32 length, QJBootParts* parts);
// The first ROM of `copy` into *first, what follows it into *tail.
void QJSplitBiosImage(const std::vector<U8>& copy, std::vector<U8>* first, std::vector<U8>* tail);
// The flash's ROM of `codeType` (with the vendor containers for x86 or EFI
// appended): 0 (an empty answer when the flash holds none), 0x810C, or the
// upload's status.
U32 QJDoBiosFcodeUpload(const QJBootRomHooks& h, U32 ctrlId, std::vector<U8>* out, U8 codeType);
// The adapter's device id (unless a vendor container), the last-image bit
// and a byte sum of 0: 0, or 0x810E for a ROM not inside `length`.
U32 QJFixupBiosFcodeImage(QJLogFn log, U16 deviceId, U8* rom, U32 length, bool isLast);
// Logs the version texts of a ROM.
void QJPrintWhatString(QJLogFn log, const char* label, const U8* rom, U32 length);
// Rebuilds the whole region around the new ROM `image` of `codeType` and
// downloads it (image type 2): 0, 1 (nothing to write), or the checks' or
// the transfers' status.
U32 QJRebuildBootRegion(const QJBootRomHooks& h, U32 ctrlId, U16 deviceId, std::vector<U8>& image, U8 codeType,
                        bool isComponentImage);

// The version one ROM carries into *x86, *efi or *fcode by its code type
// (its PCI data structure at `pcir`, `room` bytes of it at hand); false for
// an FCode ROM whose whole length is not at hand, left unscanned.
bool QJRomVersion(const U8* rom, U64 room, U32 pcir, U32* x86, U32* efi, U32* fcode);

// An FCode ROM's version: the D.DD.DD.DD that starts 8 places after the
// "V" of "Version" in its first "@(#)" text (the last group 0 at an '('),
// 0 when there is none inside the ROM.
U32 QJFcodeVersion(const U8* rom, U32 length);

}  // namespace qjcore
