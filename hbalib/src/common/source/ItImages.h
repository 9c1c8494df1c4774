// Serves the controller information and the flash commands with what the
// adapter's flash holds: regions read back with MPI firmware-upload requests,
// the version texts of the running firmware image, and the versions of the
// boot-ROM images (x86 BIOS, EFI BIOS, FCode).
#pragma once

#include "hbalib/src/core/QjFwTransfer.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjit {

// MPI firmware-upload image types the library reads.
enum : U8 {
    QJ_FW_UPLOAD_ITYPE_FW_FLASH = 0x01,
    QJ_FW_UPLOAD_ITYPE_BIOS_FLASH = 0x02,
    QJ_FW_UPLOAD_ITYPE_NVDATA = 0x03,
    QJ_FW_UPLOAD_ITYPE_COMPLETE = 0x0A,
    QJ_FW_UPLOAD_ITYPE_DUMP = 0x17,
};

// Signature0 of an MPI 2.6 component image header.
constexpr U32 QJ_COMPONENT_IMAGE_SIGNATURE = 0xEB000042;
// Uploads go in pieces of this size.
constexpr U32 QJ_UPLOAD_CHUNK = 65536;

// The boot-image versions the controller information reports.
struct QJ_BIOS_VERSION_T {
    U32 x86;
    U32 fcode;
    U32 efi;
};
static_assert(sizeof(QJ_BIOS_VERSION_T) == 12, "boot-image version record");

// Reads `size` bytes of flash region `imageType` from `startOffset` into
// `buffer` (which may be null when size is 0: the adapter then only answers
// the region's size). *actualSize, when given, receives the adapter's
// ActualImageSize. 0, 0x800A, 0x800B (no buffer for a read), 0x800C (the
// region is larger than everything asked and the adapter refused;
// *actualSize holds its size), 0x8015, 0x8017, 0x4000 + IOC status, or the
// transport's status.
U32 UploadImage(U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actualSize);
// This library's profile of the flash transfers.
const qjcore::QJFwTransferProfile& FwTransferProfile();

// Command (1, 44): a flash region read back into the caller's buffer
// (`cmdParam_1b[0]` the region; a null pData asks for its size in dataSize).
U32 UploadCtrlImage(QJ_LIB_CMD_PARAM_T* p);

// The versions of the boot-ROM images in flash (0 for a kind not there).
U32 GetAllBiosVersions(U32 ctrlId, QJ_BIOS_VERSION_T* versions);
U32 GetBIOSVersion(U32 ctrlId, U32* x86, U32* efi, U32* fcode);

// Version texts "NN.NN.NN.NN" (12 bytes with the terminator) of the running
// firmware: the package it came in, and the firmware itself. An unknown
// controller answers 0 and writes nothing; else 0 or the upload's status.
U32 GetPackageVersion(U32 ctrlId, char* text);
U32 GetFirmwareVersion(U32 ctrlId, char* text);
// Whether the firmware behind the boot image is built for a 64-bit
// processor (false whenever that cannot be told).
bool is64BitProcessorCapable(U32 ctrlId);

// Extended image types of a firmware image.
enum : U8 {
    QJ_EXT_IMAGE_TYPE_NVDATA = 3,
    QJ_EXT_IMAGE_TYPE_SUPPORTED_DEVICES = 7,
};

// The first extended image of `type` in the firmware image (`length` bytes):
// 0 with its offset in the image in *found (and its ImageSize in *size when
// given); an NVDATA image only when it is for the adapter's chip revision.
// 0x800A, 0x800F (firmware without key-management support on an adapter
// that uses it), 0x8155 (signatures), 0x8158 (no such image), or the IOC
// page 0 read's status.
U32 GetFirmwareExtendedImage(U32 ctrlId, const U8* image, U32 length, U32* found, U32* size, U8 type,
                             bool isComponentImage);

// A hexadecimal digit's value, -1 for anything else.
int CharToInt(char ch);

}  // namespace qjit
