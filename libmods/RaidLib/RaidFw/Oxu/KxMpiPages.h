// MPI 2 configuration pages as the RAID firmware passes them through: the
// request head that carries the page, the page headers, SAS PHY page 1 and
// manufacturing page 8. MPI counts page lengths in 32-bit words.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum KX_MPI2_CONFIG_ACTION : U8 {
    KX_MPI2_CONFIG_ACTION_PAGE_HEADER = 0,
    KX_MPI2_CONFIG_ACTION_READ_CURRENT = 1,
    KX_MPI2_CONFIG_ACTION_WRITE_CURRENT = 2,
    KX_MPI2_CONFIG_ACTION_WRITE_NVRAM = 4,
    KX_MPI2_CONFIG_ACTION_READ_NVRAM = 6,
};

enum KX_MPI2_CONFIG_PAGE_TYPE : U8 {
    KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING = 9,
    KX_MPI2_CONFIG_PAGETYPE_EXTENDED = 15,
};

enum KX_MPI2_CONFIG_EXTPAGE_TYPE : U8 {
    KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY = 19,
    KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING = 26,
    KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY = 31,
};

// The low four bits of PageType are the type; the high four its attributes.
constexpr U8 KX_MPI2_CONFIG_PAGETYPE_MASK = 0x0F;

// Bytes per unit of PageLength and ExtPageLength.
constexpr U32 KX_MPI2_PAGE_WORD = 4;

// Page address of security page 0 of one certificate slot.
constexpr U32 kxSecurityPageAddress(U8 slotGroup, U8 slot) {
    return 0x10000000u | U32(slotGroup) << 8 | slot;
}

#pragma pack(push, 1)

struct MPI2_CONFIG_PAGE_HEADER {
    U8 PageVersion;
    U8 PageLength;  // words
    U8 PageNumber;
    U8 PageType;
};

struct MPI2_CONFIG_EXTENDED_PAGE_HEADER {
    U8 PageVersion;
    U8 Reserved1;
    U8 PageNumber;
    U8 PageType;       // KX_MPI2_CONFIG_PAGETYPE_EXTENDED
    U16 ExtPageLength;  // words
    U8 ExtPageType;
    U8 Reserved2;
};

// One configuration request and its reply: the head, then the page from byte
// 31, in one buffer that travels both ways.
struct KX_SAS_CONFIG_PAGE {
    U8 action;  // KX_MPI2_CONFIG_ACTION
    U8 mpiGenVersion;
    U8 chainOffset;
    U8 function;
    U16 extPageLength;
    U8 extPageType;
    U8 messageFlags;
    U32 messageContext;
    union {
        U32 reserved2[2];
        struct {
            U16 reserved3;
            U16 iocStatus;
            U32 reserved4;
        } kxSasConfigStatus;
    };
    U8 pageVersion;
    U8 pageLength;
    U8 pageNumber;
    U8 pageType;
    U32 pageAddress;
    U8 chipIndex;
    U8 pad[2];
    U8 pageBuffer[1];
};
typedef KX_SAS_CONFIG_PAGE KX_MPI2_CONFIG_REQUEST;

// Bytes of the head before the page.
constexpr U32 KX_SAS_CONFIG_PAGE_HEAD = 31;

// MPI status of a configuration reply (iocStatus).
enum KX_MPI2_IOCSTATUS : U16 {
    KX_MPI2_IOCSTATUS_SUCCESS = 0x0000,
    KX_MPI2_IOCSTATUS_CONFIG_INVALID_ACTION = 0x0020,
    KX_MPI2_IOCSTATUS_CONFIG_INVALID_TYPE = 0x0021,
    KX_MPI2_IOCSTATUS_CONFIG_INVALID_PAGE = 0x0022,
    KX_MPI2_IOCSTATUS_CONFIG_INVALID_DATA = 0x0023,
};

struct MPI2_CONFIG_PAGE_SAS_PHY_1 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U32 Reserved1;
    U32 InvalidDwordCount;
    U32 RunningDisparityErrorCount;
    U32 LossDwordSynchCount;
    U32 PhyResetProblemCount;
};

struct IOC_CONFIG_PAGE_MFG_8_CONTROLLER_INFO {
    U8 bytes[4];
};

struct IOC_CONFIG_PAGE_MFG_8_ISTWI_DEVICE {
    U8 bytes[20];
};

// A page with n devices (n >= 1) is 48 + (n - 1) * 20 bytes.
struct IOC_CONFIG_PAGE_MFG_PAGE_8 {
    MPI2_CONFIG_PAGE_HEADER Header;
    IOC_CONFIG_PAGE_MFG_8_CONTROLLER_INFO ControllerInfo[3];
    U32 Reserved2;
    U32 Reserved3;
    U8 NumIstwiDevices;
    U8 Reserved1[3];
    IOC_CONFIG_PAGE_MFG_8_ISTWI_DEVICE IstwiDevInfo[1];
};

// Manufacturing page 5 (type 9, number 5) of an HBA as far as its readers
// hand it over: the PHY count and the first PHY's identities.
struct MPI2_MANUFACTURING5_ENTRY {
    U64 WWID;
    U64 DeviceName;
};

struct MPI2_CONFIG_PAGE_MAN_5 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 NumPhys;
    U8 Reserved1;
    U16 Reserved2;
    U32 Reserved3;
    U32 Reserved4;
    MPI2_MANUFACTURING5_ENTRY Phy[1];
};

#pragma pack(pop)

static_assert(sizeof(MPI2_CONFIG_PAGE_MAN_5) == 32);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_5, NumPhys) == 4);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_5, Phy) == 16);

// Bytes of manufacturing page 8 with n devices; room for one is always there.
constexpr U32 kxMfgPage8Size(U32 devices) {
    return sizeof(IOC_CONFIG_PAGE_MFG_PAGE_8) +
           (devices > 1 ? devices - 1 : 0) * sizeof(IOC_CONFIG_PAGE_MFG_8_ISTWI_DEVICE);
}
// The most devices a page can hold whose length in words fits PageLength.
constexpr U32 KX_MFG_PAGE_8_MAX_DEVICES =
    (255 * KX_MPI2_PAGE_WORD - sizeof(IOC_CONFIG_PAGE_MFG_PAGE_8)) /
        sizeof(IOC_CONFIG_PAGE_MFG_8_ISTWI_DEVICE) +
    1;

static_assert(sizeof(MPI2_CONFIG_PAGE_HEADER) == 4);
static_assert(offsetof(MPI2_CONFIG_PAGE_HEADER, PageVersion) == 0);
static_assert(offsetof(MPI2_CONFIG_PAGE_HEADER, PageLength) == 1);
static_assert(offsetof(MPI2_CONFIG_PAGE_HEADER, PageNumber) == 2);
static_assert(offsetof(MPI2_CONFIG_PAGE_HEADER, PageType) == 3);

static_assert(sizeof(MPI2_CONFIG_EXTENDED_PAGE_HEADER) == 8);
static_assert(offsetof(MPI2_CONFIG_EXTENDED_PAGE_HEADER, PageVersion) == 0);
static_assert(offsetof(MPI2_CONFIG_EXTENDED_PAGE_HEADER, Reserved1) == 1);
static_assert(offsetof(MPI2_CONFIG_EXTENDED_PAGE_HEADER, PageNumber) == 2);
static_assert(offsetof(MPI2_CONFIG_EXTENDED_PAGE_HEADER, PageType) == 3);
static_assert(offsetof(MPI2_CONFIG_EXTENDED_PAGE_HEADER, ExtPageLength) == 4);
static_assert(offsetof(MPI2_CONFIG_EXTENDED_PAGE_HEADER, ExtPageType) == 6);
static_assert(offsetof(MPI2_CONFIG_EXTENDED_PAGE_HEADER, Reserved2) == 7);

static_assert(sizeof(KX_SAS_CONFIG_PAGE) == 32);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, action) == 0);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, mpiGenVersion) == 1);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, chainOffset) == 2);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, function) == 3);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, extPageLength) == 4);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, extPageType) == 6);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, messageFlags) == 7);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, messageContext) == 8);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, reserved2) == 12);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, kxSasConfigStatus.iocStatus) == 14);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, kxSasConfigStatus.reserved4) == 16);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, pageVersion) == 20);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, pageLength) == 21);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, pageNumber) == 22);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, pageType) == 23);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, pageAddress) == 24);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, chipIndex) == 28);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, pad) == 29);
static_assert(offsetof(KX_SAS_CONFIG_PAGE, pageBuffer) == KX_SAS_CONFIG_PAGE_HEAD);

static_assert(sizeof(MPI2_CONFIG_PAGE_SAS_PHY_1) == 28);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, Header) == 0);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, Reserved1) == 8);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, InvalidDwordCount) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, RunningDisparityErrorCount) == 16);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, LossDwordSynchCount) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, PhyResetProblemCount) == 24);

static_assert(sizeof(IOC_CONFIG_PAGE_MFG_PAGE_8) == 48);
static_assert(offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, Header) == 0);
static_assert(offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, ControllerInfo) == 4);
static_assert(offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, Reserved2) == 16);
static_assert(offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, Reserved3) == 20);
static_assert(offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, NumIstwiDevices) == 24);
static_assert(offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, Reserved1) == 25);
static_assert(offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, IstwiDevInfo) == 28);
static_assert(KX_MFG_PAGE_8_MAX_DEVICES == 49);
