// The MPI 2 firmware image of integrated-RAID adapters: the firmware image
// header at offset 0, its extended images chained from it (offsets from the
// start of the image), the supported-devices image and the NVDATA image
// with its signature and product identity. Shared by the integrated-RAID
// library, the stand-in adapter firmware and the test image builder. The
// signature value and the adapter family's device ids are ours.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMpiImage.h"

// Header fields (MPI2_FW_IMAGE_HEADER at offset 0).
constexpr U32 KX_IR_FW_MAJOR_AT = 23;  // FWVersion's major byte
constexpr U32 KX_IR_NVDATA_MAJOR_AT = 27;  // NVDATAVersion's major byte
constexpr U32 KX_IR_PRODUCT_ID_AT = 34;
constexpr U32 KX_IR_NEXT_IMAGE_AT = 48;
constexpr U32 KX_IR_VERSION_NAME_AT = 104;
constexpr U32 KX_IR_VERSION_NAME_BYTES = 32;
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, FWVersion) + 3 == KX_IR_FW_MAJOR_AT);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, NVDATAVersion) + 3 == KX_IR_NVDATA_MAJOR_AT);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, ProductID) == KX_IR_PRODUCT_ID_AT);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, NextImageHeaderOffset) == KX_IR_NEXT_IMAGE_AT);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, FirmwareVersionName) == KX_IR_VERSION_NAME_AT);

// Extended image header: type at 0, ImageSize at 8, next at 12 (64 bytes).
constexpr U32 KX_IR_EXT_HEADER_BYTES = 64;
constexpr U32 KX_IR_EXT_SIZE_AT = 8;
constexpr U32 KX_IR_EXT_NEXT_AT = 12;
constexpr U8 KX_IR_EXT_NVDATA = 3;
constexpr U8 KX_IR_EXT_SUPPORTED_DEVICES = 7;

// Supported-devices image: the count at 66, 16-byte entries from 72.
constexpr U32 KX_IR_DEVICE_COUNT_AT = 66;
constexpr U32 KX_IR_DEVICES_AT = 72;
constexpr U32 KX_IR_DEVICE_ENTRY_BYTES = 16;
constexpr U32 KX_IR_DEVICE_ID_AT = 0, KX_IR_DEVICE_MASK_AT = 4, KX_IR_LOW_REV_AT = 8, KX_IR_HIGH_REV_AT = 9;

// NVDATA image: the signature word at 64; the product identity at
// (16-bit word at 92) x 4 + 64, its device id at 42.
constexpr U32 KX_IR_NVDATA_SIGNATURE_AT = 64;
constexpr U32 KX_IR_NVDATA_SIGNATURE = 0x4E564452;
constexpr U32 KX_IR_NVDATA_IDENTITY_UNITS_AT = 92;
constexpr U32 KX_IR_NVDATA_IDENTITY_BASE = 64;
constexpr U32 KX_IR_NVDATA_DEVICE_ID_AT = 42;
