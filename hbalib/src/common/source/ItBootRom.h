// The pieces of the boot-ROM composition behind doBiosFcodeDownload
// (ItFlash.h): ROM checks, the split of a new image into its kinds, the
// copies of each kind read from flash, and the fix-up of each part before
// the region is written back.
#pragma once

#include <vector>

#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjBootRom.h"

namespace qjit {

// ROM code types of the PCI data structure (6: a combined image taken as it
// stands).
enum : U8 { QJ_ROM_CODE_X86 = qjcore::QJ_ROM_X86, QJ_ROM_CODE_FCODE = qjcore::QJ_ROM_FCODE,
            QJ_ROM_CODE_EFI = qjcore::QJ_ROM_EFI, QJ_ROM_CODE_COMBINED = qjcore::QJ_ROM_COMBINED,
            QJ_ROM_CODE_VENDOR = qjcore::QJ_ROM_VENDOR };

// A new boot image split by kind: one ROM of each, and everything from the
// first ROM of another kind on.
using QJ_BOOT_PARTS = qjcore::QJBootParts;

// Checks one ROM (or ROMs back to back, `length` bytes in all) against the
// adapter's PCI device id: 0, 0x810C (signatures), 0x810D (byte sum), 0x810E
// (PCIR offset, device class, code type).
U32 verifyBiosFcodeImage(U16 deviceId, const U8* rom, U32 length, U8 codeType, bool isComponentImage);

// The boot-ROM compatibility class of a device id, and whether a ROM built
// for `imageId` may run on `deviceId` (EFI ROMs run on every adapter).
U32 getCompatible(U16 deviceId);
bool checkCompatible(U16 imageId, U16 deviceId, U8 codeType);

// Splits a new image into its parts: 0, or 0x810E for a ROM that claims no
// length (the walk could not move on). A ROM reaching past the image drops
// every part.
U32 GetCoreImage(const U8* image, U32 length, QJ_BOOT_PARTS* parts);

// The first ROM of `copy` into *first, what follows it into *tail.
void splitBiosImage(const std::vector<U8>& copy, std::vector<U8>* first, std::vector<U8>* tail);

// Reads the boot-ROM region and hands back its ROM of `codeType` (with the
// vendor containers for x86 or EFI appended): 0 (an empty answer when the
// flash holds none), 0x810C, or the upload's status.
U32 doBiosFcodeUpload(const QJ_LIB_CMD_PARAM_T* descriptor, std::vector<U8>* out, U8 codeType);

// Gives the ROM the adapter's device id (unless it is a vendor container),
// its last-image bit and a byte sum of 0: 0, or 0x810E for a ROM whose
// structure or length does not lie inside `length`.
U32 fixupBiosFcodeImage(U16 deviceId, U8* rom, U32 length, bool isLast);

// Logs the version texts of a ROM.
void printWhatString(const char* label, const U8* rom, U32 length);

}  // namespace qjit
