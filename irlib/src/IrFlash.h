// Serves the integrated-RAID library's flash commands and whoever reads the
// adapter's flash: the flash command with the checks of an MPI 2 firmware
// image, the download loop, the NVDATA downgrade with its manufacturing-page
// backup, the upload loop and the upload command, and the boot-ROM versions.
#pragma once

#include "libmods/DataPro/KxMpiIrImage.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

// MPI firmware-upload image types the library reads.
enum : U8 {
    QJ_IR_UPLOAD_ITYPE_FW_FLASH = 0x01,
    QJ_IR_UPLOAD_ITYPE_BIOS_FLASH = 0x02,
    QJ_IR_UPLOAD_ITYPE_NVDATA = 0x03,
};

// Uploads and downloads go in pieces of this size.
constexpr U32 QJ_IR_FW_CHUNK = 16384;

// The running firmware's header, as much of it as is read.
constexpr U32 QJ_IR_FW_HEADER_BYTES = 512;
constexpr U32 QJ_IR_FW_MAJOR_AT = KX_IR_FW_MAJOR_AT;
constexpr U32 QJ_IR_NVDATA_MAJOR_AT = KX_IR_NVDATA_MAJOR_AT;
constexpr U32 QJ_IR_PRODUCT_ID_AT = KX_IR_PRODUCT_ID_AT;
constexpr U32 QJ_IR_NEXT_IMAGE_AT = KX_IR_NEXT_IMAGE_AT;
constexpr U32 QJ_IR_VERSION_NAME_AT = KX_IR_VERSION_NAME_AT;
constexpr U32 QJ_IR_VERSION_NAME_BYTES = KX_IR_VERSION_NAME_BYTES;
constexpr U32 QJ_IR_NVDATA_SIGNATURE = KX_IR_NVDATA_SIGNATURE;

// Reads `size` bytes of flash region `imageType` from `startOffset` into
// `buffer` (null when size is 0: the adapter then only answers the region's
// size in *actualSize). 0, 0x800A, 0x800B, 0x800C (the region is larger than
// everything asked and the adapter refused; *actualSize holds its size),
// 0x8015, 0x8017 (no reply), 0x4000 + IOC status, or the transport's status.
U32 UploadImage(U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actualSize);

// The MPI firmware-download loop: `length` bytes of `image` as image type
// `imageType` (1 firmware, 2 boot ROM) from `startOffset`.
U32 doFwDownload(U32 ctrlId, U8 imageType, const U8* image, U32 length, U32 startOffset);

// The NVDATA-downgrade sequence: a whole backup of the manufacturing pages
// before the erase; after a failed download the pages go back and the
// backup file stays.
U32 DownloadFirmware(U32 ctrlId, const U8* image, U32 length);

// The extended images of a firmware image against an adapter's device id
// and revision, the chain walked inside the image and forward only: 0,
// 0x8019 (shorter than its header), or 0x810B (supported-devices list or
// NVDATA not for this adapter).
U32 CheckIrImageChain(const U8* image, U32 length, U16 deviceId, U8 revision);

// Command (1, 3): flash types 0 to 3 go to FlashCtrlFirmware; any higher
// type answers 0 and touches nothing.
U32 DecideFlashCommand(QJ_LIB_CMD_PARAM_T* p);
U32 FlashCtrlFirmware(QJ_LIB_CMD_PARAM_T* p);

// Command (1, 44): a flash region read back into the caller's buffer
// (`cmdParam_1b[0]` the region; a null pData asks for its size).
U32 UploadCtrlImage(QJ_LIB_CMD_PARAM_T* p);

// The versions of the boot-ROM images in flash (0 for a kind not there):
// the region read in 64 KiB windows, a ROM longer than its window read
// again from its own position, nothing asked past the region's end.
U32 GetAllBiosVersions(U32 ctrlId, U32* x86, U32* efi, U32* fcode);

}  // namespace qjir
