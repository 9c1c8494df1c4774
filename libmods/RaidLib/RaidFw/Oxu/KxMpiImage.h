// Firmware image files of IT adapters: the MPI firmware image header, the
// MPI 2.6 component image header of signed images, the package header and
// its image entries, the extended image header and the flash layout it can
// carry, the NVDATA fields read from an image, and the PCI option-ROM image
// header with its data structure. Only the fields the image readers use are
// named; the rest is kept as reserved bytes so that every record has its full
// size.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

constexpr U32 MPI2_FW_HEADER_SIGNATURE = 0xEA000000;
constexpr U32 MPI2_FW_HEADER_SIGNATURE0 = 0x5AFAA55A;
constexpr U32 MPI2_FW_HEADER_SIGNATURE1 = 0xA55AFAA5;
constexpr U32 MPI2_FW_HEADER_SIGNATURE2 = 0x5AA55AFA;
// MPI 2.6: Signature0 carries a variant code in its low byte.
constexpr U32 MPI26_FW_HEADER_SIGNATURE0 = 0x5AEAA500;
constexpr U32 MPI26_FW_HEADER_SIGNATURE1 = 0xA55AEAA5;
constexpr U32 MPI26_FW_HEADER_SIGNATURE2 = 0x5AA55AEA;
// A header passes the firmware-header check when Signature0 masked with
// this is 0 or 1 (the MPI 2.6 values, never the MPI 2 one).
constexpr U32 MPI26_FW_HEADER_SIGNATURE0_MASK = 0xA5155AFF;
constexpr U32 MPI2_FW_HEADER_WHAT = 0x29232840;  // "@(#)"

constexpr U32 MPI26_COMPONENT_SIGNATURE0 = 0xEB000042;
constexpr U32 MPI26_COMPONENT_SIGNATURE2 = 0x50584546;  // "FEXP"
constexpr U32 MPI26_COMPONENT_NAME_CBB = 0x20424243;    // "CBB "
constexpr U32 MPI26_COMPONENT_NAME_APP = 0x20505041;    // "APP "
constexpr U32 MPI26_COMPONENT_NO_NEXT = 0xFFFFFFFF;

constexpr U8 MPI2_EXT_IMAGE_TYPE_NVDATA = 3;
constexpr U8 MPI2_EXT_IMAGE_TYPE_FLASH_LAYOUT = 6;
constexpr U8 MPI2_FLASH_REGION_FIRMWARE = 1;
constexpr U8 MPI2_FLASH_REGION_BIOS = 2;

// NVDATA fields, from the start of its extended image header.
constexpr U32 MPI2_NVDATA_VERSION_AT = 72;
constexpr U32 MPI2_NVDATA_IDENTITY_COUNT_AT = 92;  // 16 bits, in 4-byte units from offset 64
constexpr U32 MPI2_NVDATA_IDENTITY_BASE = 64;
constexpr U32 MPI2_NVDATA_IDS_AT = 40;  // vendor, device, subsystem vendor, subsystem (16 bits each)

#pragma pack(push, 1)

typedef struct _MPI2_FW_IMAGE_HEADER {
    U32 Signature;
    U32 Signature0;
    U32 Signature1;
    U32 Signature2;
    U32 MPIVersion;
    U32 FWVersion;  // bytes: dev, unit, minor, major
    U32 NVDATAVersion;
    U32 PackageVersion;  // same byte order as FWVersion
    U16 VendorID;
    U16 ProductID;
    U16 ProtocolFlags;
    U16 Reserved26;
    U32 IOCCapabilities;
    U32 ImageSize;
    U32 NextImageHeaderOffset;  // from this header to its first extended image
    U32 Checksum;
    U8 Reserved38[44];
    U32 FirmwareVersionNameWhat;
    U8 FirmwareVersionName[32];
    U32 VendorNameWhat;
    U8 VendorName[32];
    U8 Reserved[84];
} MPI2_FW_IMAGE_HEADER;

typedef struct _MPI26_COMPONENT_IMAGE_HEADER {
    U32 Signature0;
    U32 LoadAddress;
    U32 DataSize;
    U32 StartAddress;
    U32 Signature1;  // the component's name
    U32 FlashOffset;
    U32 FlashSize;  // the next component header follows at this distance
    U32 VersionStringOffset;
    U32 BuildDateStringOffset;
    U32 BuildTimeStringOffset;
    U32 EnvironmentVariableOffset;
    U32 ApplicationSpecific;  // package version of an APP component
    U32 Signature2;
    U32 HeaderSize;
    U32 Crc;
    U8 Reserved3C[24];
    U32 FWVersion;  // bytes: dev, unit, minor, major
    U32 NvdataVersion;  // same byte order as FWVersion
    U8 Reserved5C[32];
    U32 NextImageHeaderOffset;  // from this header; MPI26_COMPONENT_NO_NEXT: none
    U8 Reserved80[128];
} MPI26_COMPONENT_IMAGE_HEADER;

// A version word of an image header: Major.Minor.Unit.Dev, major in the top byte.
typedef union _MPI2_VERSION_UNION {
    struct {
        U8 Dev;
        U8 Unit;
        U8 Minor;
        U8 Major;
    } Struct;
    U32 Word;
} MPI2_VERSION_UNION;

// Signature words of a package of images (the firmware, boot images and
// their like, each named by an IMAGE_HEADER entry).
constexpr U32 PACKAGE_HEADER_SIGNATURE = 0x5ABC1234;
constexpr U32 PACKAGE_HEADER_SIGNATURE0 = 0x5ADE5678;

typedef struct _IMAGE_HEADER {
    U8 ImageType;
    U8 Reserved1;
    U16 Reserved2;
    U32 ImageOffset;  // from the start of the package
    U32 ImageSize;
    U32 Reserved3;
} IMAGE_HEADER;

typedef struct _PACKAGE_HEADER {
    U32 Signature;
    U32 Signature0;
    U8 PackageType;
    U8 PackageHeaderVersion;
    U16 Reserved1;
    MPI2_VERSION_UNION PackageVersion;
    U32 Reserved2;
    U32 Reserved3;
    U32 Reserved4;
    U32 Reserved5;
    U32 Reserved6;
    U32 Reserved7;
    U32 Reserved8;
    U32 Reserved9;
    U32 PackageChecksum;
    U8 NumOfImages;
    U8 Reserved10;
    U16 Reserved11;
    IMAGE_HEADER ImageInfo;  // the first of NumOfImages entries
} PACKAGE_HEADER;

typedef struct _MPI2_EXT_IMAGE_HEADER {
    U8 ImageType;
    U8 Reserved1;
    U16 Reserved2;
    U32 Checksum;
    U32 ImageSize;
    U32 NextImageHeaderOffset;  // from the header that starts the chain; 0 ends it
    U8 Reserved10[48];
} MPI2_EXT_IMAGE_HEADER;

typedef struct _MPI2_FLASH_REGION {
    U8 RegionType;
    U8 Reserved1;
    U16 Reserved2;
    U32 RegionOffset;
    U32 RegionSize;
    U32 Reserved3;
} MPI2_FLASH_REGION;

// One layout: FlashSize, then RegionsPerLayout regions of SizeOfRegion bytes.
typedef struct _MPI2_FLASH_LAYOUT {
    U32 FlashSize;
    U8 Reserved04[12];
} MPI2_FLASH_LAYOUT;

// Right after a flash-layout extended image header; the layouts follow.
typedef struct _MPI2_FLASH_LAYOUT_DATA {
    U8 ImageRevision;
    U8 Reserved1;
    U8 SizeOfRegion;
    U8 Reserved2;
    U16 NumberOfLayouts;
    U16 RegionsPerLayout;
    U16 MinimumSectorAlignment;
    U8 Reserved0A[6];
} MPI2_FLASH_LAYOUT_DATA;

// PCI option-ROM image header.
typedef struct _PCI_OPROM_HEADER {
    U8 Signature[2];  // 0x55 0xAA (0x55 0xBB is accepted too)
    U8 Reserved02[22];
    U16 PcirOffset;
    U8 Byte26;  // EFI: version byte 0
    U8 Byte27;  // EFI: version byte 1
} PCI_OPROM_HEADER;

// PCI data structure of an option-ROM image.
typedef struct _PCIR {
    U8 Signature[4];  // "PCIR"
    U16 VendorID;
    U16 DeviceID;
    U16 DeviceListOffset;
    U16 Length;
    U8 Revision;
    U8 ClassCode[3];
    U16 ImageLength;  // in 512-byte units
    U16 RevisionLevel;
    U8 CodeType;   // 0 legacy x86, 1 Open Firmware FCODE, 3 EFI
    U8 Indicator;  // bit 7: last image
    U16 MaxRuntimeImageLength;
    U16 ConfigUtilityCodeHeaderPointer;
    U16 DMTFCLPEntryPointPointer;
} PCIR;

#pragma pack(pop)

constexpr U32 PCI_OPROM_BLOCK = 512;
constexpr U8 PCIR_CODE_LEGACY = 0;
constexpr U8 PCIR_CODE_FCODE = 1;
constexpr U8 PCIR_CODE_EFI = 3;
constexpr U8 PCIR_INDICATOR_LAST = 0x80;

static_assert(sizeof(MPI2_FW_IMAGE_HEADER) == 256);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, Signature) == 0);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, Signature0) == 4);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, Signature1) == 8);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, Signature2) == 12);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, FWVersion) == 20);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, PackageVersion) == 28);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, ProtocolFlags) == 36);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, ImageSize) == 44);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, NextImageHeaderOffset) == 48);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, Checksum) == 52);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, FirmwareVersionNameWhat) == 100);
static_assert(offsetof(MPI2_FW_IMAGE_HEADER, VendorNameWhat) == 136);

static_assert(sizeof(MPI26_COMPONENT_IMAGE_HEADER) == 256);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, Signature0) == 0);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, Signature1) == 16);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, FlashSize) == 24);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, VersionStringOffset) == 28);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, EnvironmentVariableOffset) == 40);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, ApplicationSpecific) == 44);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, Signature2) == 48);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, HeaderSize) == 52);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, FWVersion) == 84);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, NvdataVersion) == 88);
static_assert(offsetof(MPI26_COMPONENT_IMAGE_HEADER, NextImageHeaderOffset) == 124);

static_assert(sizeof(MPI2_VERSION_UNION) == 4);
static_assert(offsetof(MPI2_VERSION_UNION, Struct.Dev) == 0);
static_assert(offsetof(MPI2_VERSION_UNION, Struct.Unit) == 1);
static_assert(offsetof(MPI2_VERSION_UNION, Struct.Minor) == 2);
static_assert(offsetof(MPI2_VERSION_UNION, Struct.Major) == 3);
static_assert(sizeof(IMAGE_HEADER) == 16);
static_assert(offsetof(IMAGE_HEADER, ImageType) == 0);
static_assert(offsetof(IMAGE_HEADER, ImageOffset) == 4);
static_assert(offsetof(IMAGE_HEADER, ImageSize) == 8);
static_assert(offsetof(IMAGE_HEADER, Reserved3) == 12);
static_assert(sizeof(PACKAGE_HEADER) == 72);
static_assert(offsetof(PACKAGE_HEADER, Signature) == 0);
static_assert(offsetof(PACKAGE_HEADER, Signature0) == 4);
static_assert(offsetof(PACKAGE_HEADER, PackageType) == 8);
static_assert(offsetof(PACKAGE_HEADER, PackageHeaderVersion) == 9);
static_assert(offsetof(PACKAGE_HEADER, Reserved1) == 10);
static_assert(offsetof(PACKAGE_HEADER, PackageVersion) == 12);
static_assert(offsetof(PACKAGE_HEADER, Reserved2) == 16);
static_assert(offsetof(PACKAGE_HEADER, Reserved9) == 44);
static_assert(offsetof(PACKAGE_HEADER, PackageChecksum) == 48);
static_assert(offsetof(PACKAGE_HEADER, NumOfImages) == 52);
static_assert(offsetof(PACKAGE_HEADER, Reserved10) == 53);
static_assert(offsetof(PACKAGE_HEADER, Reserved11) == 54);
static_assert(offsetof(PACKAGE_HEADER, ImageInfo) == 56);

static_assert(sizeof(MPI2_EXT_IMAGE_HEADER) == 64);
static_assert(offsetof(MPI2_EXT_IMAGE_HEADER, ImageType) == 0);
static_assert(offsetof(MPI2_EXT_IMAGE_HEADER, NextImageHeaderOffset) == 12);

static_assert(sizeof(MPI2_FLASH_LAYOUT_DATA) == 16);
static_assert(offsetof(MPI2_FLASH_LAYOUT_DATA, SizeOfRegion) == 2);
static_assert(offsetof(MPI2_FLASH_LAYOUT_DATA, NumberOfLayouts) == 4);
static_assert(offsetof(MPI2_FLASH_LAYOUT_DATA, RegionsPerLayout) == 6);
static_assert(sizeof(MPI2_FLASH_LAYOUT) == 16);
static_assert(offsetof(MPI2_FLASH_LAYOUT, FlashSize) == 0);
static_assert(sizeof(MPI2_FLASH_REGION) == 16);
static_assert(offsetof(MPI2_FLASH_REGION, RegionType) == 0);
static_assert(offsetof(MPI2_FLASH_REGION, RegionOffset) == 4);
static_assert(offsetof(MPI2_FLASH_REGION, RegionSize) == 8);

static_assert(sizeof(PCI_OPROM_HEADER) == 28);
static_assert(offsetof(PCI_OPROM_HEADER, PcirOffset) == 24);
static_assert(offsetof(PCI_OPROM_HEADER, Byte26) == 26);
static_assert(offsetof(PCI_OPROM_HEADER, Byte27) == 27);
static_assert(sizeof(PCIR) == 28);
static_assert(offsetof(PCIR, Revision) == 12);
static_assert(offsetof(PCIR, ImageLength) == 16);
static_assert(offsetof(PCIR, RevisionLevel) == 18);
static_assert(offsetof(PCIR, CodeType) == 20);
static_assert(offsetof(PCIR, Indicator) == 21);
