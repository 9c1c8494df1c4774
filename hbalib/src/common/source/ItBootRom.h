// The pieces of the boot-ROM composition behind doBiosFcodeDownload
// (ItFlash.h): this library's ROM checks and its hooks into the region
// rebuild both libraries share.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjBootRom.h"

namespace qjit {

// ROM code types of the PCI data structure (6: a combined image taken as it
// stands).
enum : U8 { QJ_ROM_CODE_X86 = qjcore::QJ_ROM_X86, QJ_ROM_CODE_FCODE = qjcore::QJ_ROM_FCODE,
            QJ_ROM_CODE_EFI = qjcore::QJ_ROM_EFI, QJ_ROM_CODE_COMBINED = qjcore::QJ_ROM_COMBINED,
            QJ_ROM_CODE_VENDOR = qjcore::QJ_ROM_VENDOR };

// Checks one ROM (or ROMs back to back, `length` bytes in all) against the
// adapter's PCI device id: 0, 0x810C (signatures), 0x810D (byte sum), 0x810E
// (PCIR offset, device class, code type).
U32 verifyBiosFcodeImage(U16 deviceId, const U8* rom, U32 length, U8 codeType, bool isComponentImage);

// The boot-ROM compatibility class of a device id, and whether a ROM built
// for `imageId` may run on `deviceId` (EFI ROMs run on every adapter).
U32 getCompatible(U16 deviceId);
bool checkCompatible(U16 imageId, U16 deviceId, U8 codeType);

// This library's transfers and ROM rules for the region rebuild
// (QjBootRom.h: the split, the copies read from flash, the fix-ups).
const qjcore::QJBootRomHooks& bootRomHooks();

}  // namespace qjit
