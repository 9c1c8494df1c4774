// Writing images into an IT adapter's flash: the flash command, the image
// checks, the MPI firmware-download loop, the NVDATA downgrade with its
// manufacturing-page backup, and the boot-ROM region's composition.
#pragma once

#include <string>
#include <vector>

#include "hbalib/src/common/source/QjItLib.h"

namespace qjit {

// ---- firmware images and the download loop (ItFlash.cpp) -------------------------------------

// Command (1, 3): flash types 0, 1, 2, 3 and 5 go to FlashCtrlFirmware;
// every other type answers 0 and touches nothing.
U32 DecideFlashCommand(QJ_LIB_CMD_PARAM_T* p);
U32 FlashCtrlFirmware(QJ_LIB_CMD_PARAM_T* p);

// The MPI firmware-download loop: `length` bytes of `image` as image type
// `imageType` (1 firmware, 2 boot ROM, 0x15 CPLD) from `startOffset`.
U32 doFwDownload(U32 ctrlId, U8 imageType, const U8* image, U32 length, U32 startOffset);

// The NVDATA-downgrade sequence: back the manufacturing pages up, clean the
// persistent region, download, reset, write the pages back.
U32 DownloadFirmware(U32 ctrlId, const U8* image, U32 length);

// CRC-32 of images: reflected 0xEDB88320, from 0, no final inversion.
U32 genCrc32(const U8* data, U32 length);
U32 genCrc32Seed(const U8* data, U32 length, U32 seed);
// Whether the component image at `header` (its bytes from 0 to FlashSize,
// the Crc field at 56 skipped) carries the CRC it names; `start` is where
// the component lies in the buffer. `length` bounds every read.
bool IsImageCrcGood(const U8* image, U32 length, U32 start);
// The same over `length` bytes of a component boot image.
bool IsBiosImageCrcGood(const U8* image, U32 start, U32 length);

// Whether firmware built for device `imageId` runs on hardware `hardwareId`
// (each image format has one family of interchangeable ids).
bool DeviceIdCompare(U16 imageId, U16 hardwareId, bool isComponentImage);
// The older-image family's ids, the boot ROM's compatibility class of them.
const U16* OlderImageDeviceFamily(U32* count);

// The checks of a firmware image against the adapter (signatures, CRC-32 or
// word sum, supported devices, NVDATA for the chip, hardware settings);
// *isComponentImage tells the two formats apart. 0 or the refusal's status.
U32 ValidateFirmwareImage(const U8* image, U32 length, U32 ctrlId, bool* isComponentImage, U8 flashMask);
// Whether the image's supported-devices list names the adapter's device id
// with its chip revision in range.
bool DoesFwImageMatchController(const U8* image, U32 length, U32 ctrlId, bool isComponentImage);
// An FMP package's descriptors: copies of the command, one per contained
// image (flash type, pData, dataSize), the main firmware last.
U32 ImageDecode(const QJ_LIB_CMD_PARAM_T* p, std::vector<QJ_LIB_CMD_PARAM_T>* descriptors);

// A decimal text's value: true only when the whole non-empty text was
// digits (CharToInt's 0-15, each taken x10) and the value fits 32 bits
// ("Value Overwrapped" is logged otherwise).
bool ConvertDec(const char* text, U32* value);

// ---- boot-ROM images (ItBootRom.cpp) ---------------------------------------------------------

// MPI 2.6 component boot images only: their PCIR device id and CRC.
U32 ValidateBiosImage(const U8* image, U32 length, U32 ctrlId);
// The boot-image download of one descriptor; `iocPage0` is the adapter's
// IOC page 0 as read by the flash command.
U32 doBiosFcodeDownload(const QJ_LIB_CMD_PARAM_T* descriptor, const U8* iocPage0, bool isComponentImage);

// ---- manufacturing-page backup (ItMfgBackup.cpp) ---------------------------------------------

enum : U8 { QJ_MFG_PAGES_STORE = 1, QJ_MFG_PAGES_RESTORE = 2 };

// 1 saves the manufacturing pages that differ from their defaults into the
// controller's backup and its file (1 done; 0 when a backup is already held
// or its file could not be written whole, and then no file is left); 2
// writes them back (1 when every saved page went back, or none was saved;
// 0 otherwise: the file is then still owed to the user).
U32 StoreOrRestoreConfigPage(U32 ctrlId, U8 operation);
// The backup file the last store wrote ("" when it wrote none).
std::string MfgPageBackupFile(U32 ctrlId);

}  // namespace qjit
