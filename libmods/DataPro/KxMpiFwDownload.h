// The MPI FW DOWNLOAD request (function 0x09) and its reply, and the records
// of IT firmware files that the flash path reads beside the MPI image
// headers and package of KxMpiImage.h: the package's PCI identity, the
// supported-devices extended image, the NVDATA product identity and the
// hardware-settings block. Shared by the HBA access library, the stand-in
// adapter firmware and the test image builder.
#pragma once

#include <cstddef>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMpiImage.h"

// Image types of a download.
constexpr U8 KX_MPI2_FW_DOWNLOAD_ITYPE_FW = 0x01;
constexpr U8 KX_MPI2_FW_DOWNLOAD_ITYPE_BIOS = 0x02;
constexpr U8 KX_MPI2_FW_DOWNLOAD_ITYPE_CPLD = 0x15;
// MsgFlags bit 0: the last segment of the image.
constexpr U8 KX_MPI2_FW_DOWNLOAD_MSGFLGS_LAST_SEGMENT = 0x01;

constexpr U32 KX_MPI2_FW_DOWNLOAD_REQUEST_SIZE = 48;
constexpr U32 KX_MPI2_FW_DOWNLOAD_REPLY_SIZE = 20;
constexpr U32 KX_MPI2_FW_DOWNLOAD_CHUNK = 16384;

// IOCLogInfo values of download answers.
constexpr U32 KX_MPI2_FW_DOWNLOAD_LOGINFO_HASH_MISMATCH = 0x30010427;
constexpr U32 KX_MPI2_FW_DOWNLOAD_LOGINFO_DOWNGRADE_GATE = 0x30010435;
constexpr U32 KX_MPI2_FW_DOWNLOAD_LOGINFO_POWER_ON_RESET = 0x30010412;

// FMP package (PACKAGE_HEADER of KxMpiImage.h): its PCI identity, 16 bits
// each, and where its IMAGE_HEADER entries start.
constexpr U32 KX_FMP_PCI_VENDOR_AT = 16;
constexpr U32 KX_FMP_PCI_DEVICE_AT = 18;
constexpr U32 KX_FMP_PCI_SUBVENDOR_AT = 20;
constexpr U32 KX_FMP_PCI_SUBSYSTEM_AT = 22;
constexpr U32 KX_FMP_ENTRIES_AT = 56;

// Extended image types of a firmware image.
constexpr U8 KX_MPI2_EXT_IMAGE_TYPE_SUPPORTED_DEVICES = 7;
// The extended image header in front of every extended image's data.
constexpr U32 KX_MPI2_EXT_IMAGE_HEADER_SIZE = 64;
// NVDATA: the product-identity record's offset in 4-byte units at 92, plus 64.
constexpr U32 KX_NVDATA_IDENTITY_UNITS_AT = 92;
constexpr U32 KX_NVDATA_IDENTITY_BASE = 64;
constexpr U8 KX_NVDATA_NO_CHIP_REVISION = 0xFF;

// Hardware-settings block of a firmware image.
constexpr U32 KX_HW_SETTINGS_AT = 1024;
constexpr U16 KX_HW_SIGNATURE = 0xA51C;
constexpr U32 KX_HW_SETTINGS_HEAD = 40;
constexpr U16 KX_HW_ELEMENT_IDS = 0;      // vendor and device id
constexpr U16 KX_HW_ELEMENT_SUBSYSTEM = 11;  // subsystem vendor and subsystem id

#pragma pack(push, 1)

struct KX_MPI2_FW_DOWNLOAD_REQUEST {
    KX_MPI2_REQUEST_HEAD(ImageType);
    U32 TotalImageSize;
    U32 Reserved5;
    U32 Reserved6;
    U32 ImageOffset;
    U32 ImageSize;
    U8 SGL[16];
};

struct KX_MPI2_FW_DOWNLOAD_REPLY {
    KX_MPI2_REPLY_HEAD(ImageType);
};

// The supported-devices extended image's data (after its 64-byte header).
struct KX_SUPPORTED_DEVICES_HEAD {
    U8 Reserved0[2];
    U8 NumberOfDevices;
    U8 Reserved3[5];
};

struct KX_SUPPORTED_DEVICE {
    U16 DeviceID;
    U8 Reserved2[6];
    U8 LowPCIRev;
    U8 HighPCIRev;
    U8 Reserved10[6];
};

// NVDATA's product identity (at 64 + 4 x the units at 92 of its header).
struct KX_NVDATA_PRODUCT_IDENTITY {
    U8 Reserved0[40];
    U16 VendorID;
    U16 DeviceID;
    U16 SubsystemVendorID;
    U16 SubsystemID;
    U8 ChipRevision;  // 0xFF: none
    U8 Reserved49;
    U8 HighestChipRevision;
    U8 Reserved51;
};

// At 1024 of a firmware image.
struct KX_HW_SETTINGS_REF {
    U16 HwSignature;
    U16 Reserved2;
    U32 PceHwSettingsOffset;  // from 1024
    U32 Length;               // of the block, its 40-byte head included
};

// One PCI configuration dword the serial boot ROM loads.
struct KX_HW_SETTINGS_ELEMENT {
    U16 Low;
    U16 High;
    U16 Offset;
};

#pragma pack(pop)

static_assert(sizeof(KX_MPI2_FW_DOWNLOAD_REQUEST) == KX_MPI2_FW_DOWNLOAD_REQUEST_SIZE);
static_assert(offsetof(KX_MPI2_FW_DOWNLOAD_REQUEST, ImageType) == 0);
static_assert(offsetof(KX_MPI2_FW_DOWNLOAD_REQUEST, Function) == 3);
static_assert(offsetof(KX_MPI2_FW_DOWNLOAD_REQUEST, MsgFlags) == 7);
static_assert(offsetof(KX_MPI2_FW_DOWNLOAD_REQUEST, TotalImageSize) == 12);
static_assert(offsetof(KX_MPI2_FW_DOWNLOAD_REQUEST, ImageOffset) == 24);
static_assert(offsetof(KX_MPI2_FW_DOWNLOAD_REQUEST, ImageSize) == 28);
static_assert(sizeof(KX_MPI2_FW_DOWNLOAD_REPLY) == KX_MPI2_FW_DOWNLOAD_REPLY_SIZE);
static_assert(offsetof(KX_MPI2_FW_DOWNLOAD_REPLY, IOCStatus) == KX_MPI2_REPLY_IOCSTATUS_OFFSET);
static_assert(offsetof(KX_MPI2_FW_DOWNLOAD_REPLY, IOCLogInfo) == KX_MPI2_REPLY_IOCLOGINFO_OFFSET);

// The package's PCI identity lies in what PACKAGE_HEADER keeps reserved.
static_assert(offsetof(PACKAGE_HEADER, Reserved2) == KX_FMP_PCI_VENDOR_AT);
static_assert(offsetof(PACKAGE_HEADER, Reserved3) == KX_FMP_PCI_SUBVENDOR_AT);
static_assert(offsetof(PACKAGE_HEADER, ImageInfo) == KX_FMP_ENTRIES_AT);

static_assert(sizeof(KX_SUPPORTED_DEVICES_HEAD) == 8);
static_assert(offsetof(KX_SUPPORTED_DEVICES_HEAD, NumberOfDevices) == 2);
static_assert(sizeof(KX_SUPPORTED_DEVICE) == 16);
static_assert(offsetof(KX_SUPPORTED_DEVICE, LowPCIRev) == 8);
static_assert(offsetof(KX_SUPPORTED_DEVICE, HighPCIRev) == 9);

static_assert(sizeof(KX_NVDATA_PRODUCT_IDENTITY) == 52);
static_assert(offsetof(KX_NVDATA_PRODUCT_IDENTITY, VendorID) == 40);
static_assert(offsetof(KX_NVDATA_PRODUCT_IDENTITY, DeviceID) == 42);
static_assert(offsetof(KX_NVDATA_PRODUCT_IDENTITY, SubsystemVendorID) == 44);
static_assert(offsetof(KX_NVDATA_PRODUCT_IDENTITY, SubsystemID) == 46);
static_assert(offsetof(KX_NVDATA_PRODUCT_IDENTITY, ChipRevision) == 48);
static_assert(offsetof(KX_NVDATA_PRODUCT_IDENTITY, HighestChipRevision) == 50);

static_assert(sizeof(KX_HW_SETTINGS_REF) == 12);
static_assert(offsetof(KX_HW_SETTINGS_REF, PceHwSettingsOffset) == 4);
static_assert(offsetof(KX_HW_SETTINGS_REF, Length) == 8);
static_assert(sizeof(KX_HW_SETTINGS_ELEMENT) == 6);
static_assert(offsetof(KX_HW_SETTINGS_ELEMENT, Offset) == 4);
