// MPI 2.6 messages and configuration pages: the one layout shared by the RAID
// path (pages the RAID firmware passes through), the HBA and integrated-RAID
// access libraries and the stand-in adapter firmware. MPI counts page
// lengths in 32-bit words. Fields the published interface leaves reserved,
// or that no caller reads, are marked ours where we chose their place.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum KX_MPI2_CONFIG_ACTION : U8 {
    KX_MPI2_CONFIG_ACTION_PAGE_HEADER = 0,
    KX_MPI2_CONFIG_ACTION_READ_CURRENT = 1,
    KX_MPI2_CONFIG_ACTION_WRITE_CURRENT = 2,
    KX_MPI2_CONFIG_ACTION_DEFAULT = 3,
    KX_MPI2_CONFIG_ACTION_WRITE_NVRAM = 4,
    KX_MPI2_CONFIG_ACTION_READ_DEFAULT = 5,
    KX_MPI2_CONFIG_ACTION_READ_NVRAM = 6,
};

enum KX_MPI2_CONFIG_PAGE_TYPE : U8 {
    KX_MPI2_CONFIG_PAGETYPE_IO_UNIT = 0,
    KX_MPI2_CONFIG_PAGETYPE_IOC = 1,
    KX_MPI2_CONFIG_PAGETYPE_BIOS = 2,
    KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING = 9,
    KX_MPI2_CONFIG_PAGETYPE_EXTENDED = 15,
};

enum KX_MPI2_CONFIG_EXTPAGE_TYPE : U8 {
    KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT = 0x10,
    KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER = 0x11,
    KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE = 0x12,
    KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY = 19,
    KX_MPI2_CONFIG_EXTPAGETYPE_LOG = 0x14,
    KX_MPI2_CONFIG_EXTPAGETYPE_ENCLOSURE = 0x15,
    KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT = 0x1B,
    KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_DEVICE = 0x1D,
    KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_LINK = 0x1E,
    KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING = 26,
    KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY = 31,
    KX_MPI2_CONFIG_EXTPAGETYPE_EKM_HELPER = 0xE1,  // vendor page of key-management support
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

// Manufacturing page 1 (type 9, number 1): the adapter's PCI vital product
// data, a 256-byte area of VPD resources.
struct MPI2_CONFIG_PAGE_MAN_1 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 VPD[256];
};
static_assert(sizeof(MPI2_CONFIG_PAGE_MAN_1) == 260);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_1, VPD) == 4);


// ---------------------------------------------------------------------------
// MPI 2.6 message framing

// Function codes of the requests the libraries send.
enum KX_MPI2_FUNCTION : U8 {
    KX_MPI2_FUNCTION_SCSI_IO_REQUEST = 0x00,
    KX_MPI2_FUNCTION_SCSI_TASK_MGMT = 0x01,
    KX_MPI2_FUNCTION_IOC_INIT = 0x02,
    KX_MPI2_FUNCTION_IOC_FACTS = 0x03,
    KX_MPI2_FUNCTION_CONFIG = 0x04,
    KX_MPI2_FUNCTION_PORT_FACTS = 0x05,
    KX_MPI2_FUNCTION_PORT_ENABLE = 0x06,
    KX_MPI2_FUNCTION_EVENT_NOTIFICATION = 0x07,
    KX_MPI2_FUNCTION_FW_DOWNLOAD = 0x09,
    KX_MPI2_FUNCTION_FW_UPLOAD = 0x12,
    KX_MPI2_FUNCTION_RAID_ACTION = 0x15,
    KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH = 0x16,
    KX_MPI2_FUNCTION_TOOLBOX = 0x17,
    KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR = 0x18,
    KX_MPI2_FUNCTION_SMP_PASSTHROUGH = 0x1A,
    KX_MPI2_FUNCTION_SAS_IO_UNIT_CONTROL = 0x1B,
    KX_MPI2_FUNCTION_IO_UNIT_CONTROL = 0x1B,
    KX_MPI2_FUNCTION_SATA_PASSTHROUGH = 0x1C,
    KX_MPI2_FUNCTION_DIAG_BUFFER_POST = 0x1D,
    KX_MPI2_FUNCTION_DIAG_RELEASE = 0x1E,
    KX_MPI2_FUNCTION_NVME_ENCAPSULATED = 0x33,
};

// Every MPI reply carries its status at bytes 14-19.
constexpr U32 KX_MPI2_REPLY_IOCSTATUS_OFFSET = 14;
constexpr U32 KX_MPI2_REPLY_IOCLOGINFO_OFFSET = 16;
// The status bits that are the status; bit 15 says a log info is present.
constexpr U16 KX_MPI2_IOCSTATUS_MASK = 0x7FFF;
constexpr U16 KX_MPI2_IOCSTATUS_FLAG_LOG_INFO_AVAILABLE = 0x8000;
// Preset into a reply's IOCStatus before a request on the native channel: a
// reply still holding it was never written by the driver.
constexpr U16 KX_MPI2_IOCSTATUS_NO_REPLY = 0x7FFF;

// The first 12 bytes of the requests and the first 20 of the replies that
// place them alike (TOOLBOX, FW DOWNLOAD): byte 0 is the function's own
// (`first` names it), Function at 3, MsgFlags at 7, the virtual port and
// function at 8 and 9; a reply's IOCStatus and IOCLogInfo at 14 and 16.
#define KX_MPI2_REQUEST_HEAD(first) \
    U8 first;                       \
    U8 Reserved1;                   \
    U8 ChainOffset;                 \
    U8 Function;                    \
    U16 Reserved2;                  \
    U8 Reserved3;                   \
    U8 MsgFlags;                    \
    U8 VP_ID;                       \
    U8 VF_ID;                       \
    U16 Reserved4
#define KX_MPI2_REPLY_HEAD(first) \
    U8 first;                     \
    U8 Reserved1;                 \
    U8 MsgLength;                 \
    U8 Function;                  \
    U16 Reserved2;                \
    U8 Reserved3;                 \
    U8 MsgFlags;                  \
    U8 VP_ID;                     \
    U8 VF_ID;                     \
    U16 Reserved4;                \
    U16 Reserved5;                \
    U16 IOCStatus;                \
    U32 IOCLogInfo

// MPI 2.6 configuration request (28 bytes; no scatter-gather element follows
// in the messages the libraries build).
struct KX_MPI2_CONFIG_REQUEST_MSG {
    U8 Action;
    U8 SGLFlags;
    U8 ChainOffset;
    U8 Function;  // KX_MPI2_FUNCTION_CONFIG
    U16 ExtPageLength;
    U8 ExtPageType;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U8 Reserved1[10];
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 PageAddress;
};

// MPI 2.6 configuration reply (24 bytes).
struct KX_MPI2_CONFIG_REPLY_MSG {
    U8 Action;
    U8 SGLFlags;
    U8 MsgLength;
    U8 Function;
    U16 ExtPageLength;
    U8 ExtPageType;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved1;
    U16 Reserved2;
    U16 IOCStatus;
    U32 IOCLogInfo;
    MPI2_CONFIG_PAGE_HEADER Header;
};

// IOC FACTS request (12 bytes) and reply (68 bytes).
struct KX_MPI2_IOC_FACTS_REQUEST_MSG {
    U16 Reserved1;
    U8 ChainOffset;
    U8 Function;  // KX_MPI2_FUNCTION_IOC_FACTS
    U16 Reserved2;
    U8 Reserved3;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved4;
};

struct KX_MPI2_IOC_FACTS_REPLY_MSG {
    U16 MsgVersion;
    U8 MsgLength;
    U8 Function;
    U16 HeaderVersion;
    U8 IOCNumber;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved1;
    U16 IOCExceptions;
    U16 IOCStatus;
    U32 IOCLogInfo;
    U8 MaxChainDepth;
    U8 WhoInit;
    U8 NumberOfPorts;
    U8 MaxMSIxVectors;
    U16 RequestCredit;
    U16 ProductID;
    U32 IOCCapabilities;
    U32 FWVersion;  // major.minor.unit.dev, one byte each from the top
    U16 IOCRequestFrameSize;
    U16 IOCMaxChainSegmentSize;
    U16 MaxInitiators;
    U16 MaxTargets;
    U16 MaxSasExpanders;
    U16 MaxEnclosures;
    U16 ProtocolFlags;
    U16 HighPriorityCredit;
    U16 MaxReplyDescriptorPostQueueDepth;
    U8 ReplyFrameSize;
    U8 MaxVolumes;
    U16 MaxDevHandle;
    U16 MaxPersistentEntries;
    U16 MinDevHandle;
    U8 CurrentHostPageSize;
    U8 Reserved4;
    U8 SGEModifierMask;
    U8 SGEModifierValue;
    U8 SGEModifierShift;
    U8 Reserved5;
};

// PORT FACTS request (12 bytes) and reply (28 bytes).
struct KX_MPI2_PORT_FACTS_REQUEST_MSG {
    U16 Reserved1;
    U8 ChainOffset;
    U8 Function;  // KX_MPI2_FUNCTION_PORT_FACTS
    U16 Reserved2;
    U8 PortNumber;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved3;
};

struct KX_MPI2_PORT_FACTS_REPLY_MSG {
    U16 Reserved1;
    U8 MsgLength;
    U8 Function;
    U16 Reserved2;
    U8 PortNumber;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved3;
    U16 Reserved4;
    U16 IOCStatus;
    U32 IOCLogInfo;
    U8 Reserved5;
    U8 PortType;
    U16 Reserved6;
    U16 MaxPostedCmdBuffers;
    U16 Reserved7;
};

// IO UNIT CONTROL request (44 bytes) and reply (28 bytes).
struct KX_MPI2_IO_UNIT_CONTROL_REQUEST_MSG {
    U8 Operation;
    U8 Reserved1;
    U8 ChainOffset;
    U8 Function;  // KX_MPI2_FUNCTION_IO_UNIT_CONTROL
    U16 DevHandle;
    U8 IOCParameter;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved3;
    U16 Reserved4;
    U8 PhyNum;
    U8 PrimFlags;
    U32 Primitive;
    U8 LookupMethod;
    U8 Reserved5;
    U16 SlotNumber;
    U64 LookupAddress;
    U32 IOCParameterValue;
    U32 Reserved7;
    U32 Reserved8;
};

struct KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG {
    U8 Operation;
    U8 Reserved1;
    U8 MsgLength;
    U8 Function;
    U16 DevHandle;
    U8 IOCParameter;
    U8 MsgFlags;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved3;
    U16 Reserved4;
    U16 IOCStatus;
    U32 IOCLogInfo;
    U32 Reserved5[2];  // ours: pads the reply to the 28 bytes callers take
};

#pragma pack(pop)

static_assert(sizeof(KX_MPI2_CONFIG_REQUEST_MSG) == 28);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, Action) == 0);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, ChainOffset) == 2);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, Function) == 3);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, ExtPageLength) == 4);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, ExtPageType) == 6);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, MsgFlags) == 7);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, VP_ID) == 8);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, VF_ID) == 9);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, Header) == 20);
static_assert(offsetof(KX_MPI2_CONFIG_REQUEST_MSG, PageAddress) == 24);
static_assert(sizeof(KX_MPI2_CONFIG_REPLY_MSG) == 24);
static_assert(offsetof(KX_MPI2_CONFIG_REPLY_MSG, ExtPageLength) == 4);
static_assert(offsetof(KX_MPI2_CONFIG_REPLY_MSG, IOCStatus) == KX_MPI2_REPLY_IOCSTATUS_OFFSET);
static_assert(offsetof(KX_MPI2_CONFIG_REPLY_MSG, IOCLogInfo) == KX_MPI2_REPLY_IOCLOGINFO_OFFSET);
static_assert(offsetof(KX_MPI2_CONFIG_REPLY_MSG, Header) == 20);
static_assert(sizeof(KX_MPI2_IOC_FACTS_REQUEST_MSG) == 12);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REQUEST_MSG, Function) == 3);
static_assert(sizeof(KX_MPI2_IOC_FACTS_REPLY_MSG) == 68);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, IOCNumber) == 6);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, IOCStatus) == KX_MPI2_REPLY_IOCSTATUS_OFFSET);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, IOCLogInfo) == KX_MPI2_REPLY_IOCLOGINFO_OFFSET);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, NumberOfPorts) == 22);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, ProductID) == 26);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, IOCCapabilities) == 28);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, FWVersion) == 32);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, IOCRequestFrameSize) == 36);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, IOCMaxChainSegmentSize) == 38);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, MaxInitiators) == 40);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, MaxTargets) == 42);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, MaxSasExpanders) == 44);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, MaxEnclosures) == 46);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, ProtocolFlags) == 48);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, HighPriorityCredit) == 50);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, ReplyFrameSize) == 54);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, MaxVolumes) == 55);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, MaxDevHandle) == 56);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, MaxPersistentEntries) == 58);
static_assert(offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, MinDevHandle) == 60);
static_assert(sizeof(KX_MPI2_PORT_FACTS_REQUEST_MSG) == 12);
static_assert(offsetof(KX_MPI2_PORT_FACTS_REQUEST_MSG, PortNumber) == 6);
static_assert(sizeof(KX_MPI2_PORT_FACTS_REPLY_MSG) == 28);
static_assert(offsetof(KX_MPI2_PORT_FACTS_REPLY_MSG, IOCStatus) == KX_MPI2_REPLY_IOCSTATUS_OFFSET);
static_assert(offsetof(KX_MPI2_PORT_FACTS_REPLY_MSG, PortType) == 21);
static_assert(offsetof(KX_MPI2_PORT_FACTS_REPLY_MSG, MaxPostedCmdBuffers) == 24);
static_assert(sizeof(KX_MPI2_IO_UNIT_CONTROL_REQUEST_MSG) == 44);
static_assert(offsetof(KX_MPI2_IO_UNIT_CONTROL_REQUEST_MSG, Operation) == 0);
static_assert(offsetof(KX_MPI2_IO_UNIT_CONTROL_REQUEST_MSG, Function) == 3);
static_assert(offsetof(KX_MPI2_IO_UNIT_CONTROL_REQUEST_MSG, PhyNum) == 14);
static_assert(sizeof(KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG) == 28);
static_assert(offsetof(KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG, IOCStatus) == KX_MPI2_REPLY_IOCSTATUS_OFFSET);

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

// ---------------------------------------------------------------------------
// Adapter driver records: what the HBA and integrated-RAID libraries hand the
// adapter driver (a management-channel callback's parameter or a control-node
// ioctl's argument) and what the stand-in driver decodes. Every driver record
// starts with the same 12-byte head; names of the records are ours.

// Driver callbacks of the management channel, by id.
enum KX_DRV_CALLBACK : U32 {
    KX_DRV_CB_IOC_INFO = 16,
    KX_DRV_CB_PCI_CONFIG = 17,
    KX_DRV_CB_RESERVED18 = 18,  // declared, never called
    KX_DRV_CB_EVENT_QUERY = 19,
    KX_DRV_CB_EVENT_ENABLE = 20,
    KX_DRV_CB_EVENT_PAGE = 21,
    KX_DRV_CB_HARD_RESET = 22,
    KX_DRV_CB_DEVICE_MAP = 23,
    KX_DRV_CB_NEW_EVENTS = 24,  // the driver calls the library
    KX_DRV_CB_DRV_PARAMETERS = 26,
    KX_DRV_CB_MPI_COMMAND = 27,
    KX_DRV_CB_DIAG_TRIGGER = 28,
    KX_DRV_CB_DIAG_FIRST = 30,
    KX_DRV_CB_DIAG_LAST = 35,
};

// Requests of the driver's control node.
constexpr unsigned long KX_DRV_IOCTL_MPI_COMMAND = 0xC0484C14;  // QUINTO3COMMAND
constexpr unsigned long KX_DRV_IOCTL_ADAPTER_INFO = 0xC05C4C11;
constexpr unsigned long KX_DRV_IOCTL_PCI_CONFIG = 0xC1184C11;
constexpr unsigned long KX_DRV_IOCTL_EVENT_QUERY = 0xC0204C15;
constexpr unsigned long KX_DRV_IOCTL_EVENT_ENABLE = 0xC01C4C16;
constexpr unsigned long KX_DRV_IOCTL_EVENT_PAGE = 0xC0D44C17;
constexpr unsigned long KX_DRV_IOCTL_HARD_RESET = 0xC00C4C18;  // QUINTO3HARDRESET

// The only adapter type the libraries manage (SAS3).
constexpr U32 KX_DRV_ADAPTER_TYPE_SAS3 = 7;
// Management-interface version word of a driver instance: only the minor's
// low byte enters it.
constexpr U32 kxDrvInterfaceVersion(U32 minor) {
    return 0xFC000000u | (minor & 0xFFu) << 16;
}

#pragma pack(push, 1)

struct KX_DRV_IOCTL_HEADER {
    U32 iocNumber;    // the controller's handle on the control node
    U32 portNumber;   // 0
    U32 maxDataSize;  // 0, or the whole length of a fixed record
};

// Adapter information (80 bytes): the payload of fixed-record operation 16.
struct KX_DRV_ADAPTER_INFO {
    U32 adapterType;
    U32 portNumber;
    U32 pciDeviceId;
    U32 hwRevision;
    U32 subsystemId;
    U32 subsystemVendorId;
    U32 numDevicesAttached;
    U32 mpiVersion;   // the firmware version word on the native channel
    U32 biosVersion;
    char driverVersion[32];
    U8 reserved0;
    U8 scsiId;
    U16 reserved1;
    U8 pciDevFunc;    // device bits 0-4, function bits 5-7
    U8 pciBus[3];     // bus, 24 bits
    U32 segment;
};

// IOC information (92 bytes; the parameter of callback 16): the head, then
// the adapter information.
struct KX_DRV_IOC_INFO {
    KX_DRV_IOCTL_HEADER header;
    KX_DRV_ADAPTER_INFO info;
};

// Driver parameters `msgpt_ioctl_drv_parameters` (32 bytes; callback 26).
struct msgpt_ioctl_drv_parameters {
    KX_DRV_IOCTL_HEADER header;
    U8 support64BitMsgCommand;
    U8 diagFlags;  // bit 1: extended diagnostic-buffer query served
    U8 reserved[18];  // ours
};

// Native MPI command record (96 bytes; the parameter of callback 27). Sizes
// are 64-bit words of which the libraries set the low half.
struct KX_DRV_NATIVE_MPI_CMD {
    KX_DRV_IOCTL_HEADER header;
    U32 timeout;  // seconds
    U64 replyAddress;
    U64 dataReadAddress;
    U64 dataWriteAddress;
    U64 senseAddress;
    U64 replySize;
    U64 dataReadSize;
    U64 dataWriteSize;
    U64 senseSize;
    U64 dataSgeOffset;  // message size in 32-bit words
    U64 messageAddress;
};

// Control-node MPI command record QUINTO3COMMAND (68 bytes, then the
// message itself).
struct KX_DRV_QUINTO3COMMAND {
    KX_DRV_IOCTL_HEADER header;
    U32 timeout;
    U64 replyAddress;
    U64 dataReadAddress;
    U64 dataWriteAddress;
    U64 senseAddress;
    U32 replySize;
    U32 dataReadSize;
    U32 dataWriteSize;
    U32 senseSize;
    U32 dataSgeOffset;
    U8 message[1];
};
constexpr U32 KX_DRV_QUINTO3COMMAND_HEAD = 68;
// Bytes allocated for a record carrying a message of n bytes.
constexpr U32 kxDrvQuinto3CommandSize(U32 messageSize) { return messageSize + 71; }

// PCI configuration space read (268-byte payload of fixed-record operation
// 17): 12 bytes the libraries leave zero (ours), then the space.
struct KX_DRV_PCI_CONFIG {
    U8 reserved[12];
    U8 configSpace[256];
};

// Fixed-record operation 17 as sent: the head, then the payload (280 bytes).
struct KX_DRV_PCI_CONFIG_CMD {
    KX_DRV_IOCTL_HEADER header;
    KX_DRV_PCI_CONFIG payload;
};

// Device-handle mapping (24 bytes; callback 23).
struct KX_DRV_DEVICE_MAP {
    KX_DRV_IOCTL_HEADER header;  // zero
    U32 targetId;  // 0xFFFFFFFF until the driver fills it
    U32 bus;       // likewise
    U16 devHandle;
    U16 reserved;
};
constexpr U32 KX_DRV_DEVICE_NOT_MAPPED = 0xFFFFFFFF;

// Hard reset (12 bytes; callback 22 or QUINTO3HARDRESET).
struct KX_DRV_HARD_RESET {
    KX_DRV_IOCTL_HEADER header;
};

#pragma pack(pop)

static_assert(sizeof(KX_DRV_IOCTL_HEADER) == 12);
static_assert(sizeof(KX_DRV_ADAPTER_INFO) == 80);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, adapterType) == 0);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, portNumber) == 4);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, pciDeviceId) == 8);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, hwRevision) == 12);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, subsystemId) == 16);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, subsystemVendorId) == 20);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, numDevicesAttached) == 24);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, mpiVersion) == 28);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, biosVersion) == 32);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, driverVersion) == 36);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, pciDevFunc) == 72);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, pciBus) == 73);
static_assert(offsetof(KX_DRV_ADAPTER_INFO, segment) == 76);
static_assert(sizeof(KX_DRV_IOC_INFO) == 92);
static_assert(offsetof(KX_DRV_IOC_INFO, header.iocNumber) == 0);
static_assert(offsetof(KX_DRV_IOC_INFO, header.portNumber) == 4);
static_assert(offsetof(KX_DRV_IOC_INFO, header.maxDataSize) == 8);
static_assert(offsetof(KX_DRV_IOC_INFO, info.adapterType) == 12);
static_assert(offsetof(KX_DRV_IOC_INFO, info.portNumber) == 16);
static_assert(offsetof(KX_DRV_IOC_INFO, info.pciDeviceId) == 20);
static_assert(offsetof(KX_DRV_IOC_INFO, info.hwRevision) == 24);
static_assert(offsetof(KX_DRV_IOC_INFO, info.subsystemId) == 28);
static_assert(offsetof(KX_DRV_IOC_INFO, info.subsystemVendorId) == 32);
static_assert(offsetof(KX_DRV_IOC_INFO, info.mpiVersion) == 40);
static_assert(offsetof(KX_DRV_IOC_INFO, info.biosVersion) == 44);
static_assert(offsetof(KX_DRV_IOC_INFO, info.driverVersion) == 48);
static_assert(offsetof(KX_DRV_IOC_INFO, info.scsiId) == 81);
static_assert(offsetof(KX_DRV_IOC_INFO, info.pciDevFunc) == 84);
static_assert(offsetof(KX_DRV_IOC_INFO, info.pciBus) == 85);
static_assert(offsetof(KX_DRV_IOC_INFO, info.segment) == 88);
static_assert(sizeof(msgpt_ioctl_drv_parameters) == 32);
static_assert(offsetof(msgpt_ioctl_drv_parameters, support64BitMsgCommand) == 12);
static_assert(offsetof(msgpt_ioctl_drv_parameters, diagFlags) == 13);
static_assert(sizeof(KX_DRV_NATIVE_MPI_CMD) == 96);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, timeout) == 12);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, replyAddress) == 16);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, dataReadAddress) == 24);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, dataWriteAddress) == 32);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, senseAddress) == 40);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, replySize) == 48);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, dataReadSize) == 56);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, dataWriteSize) == 64);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, senseSize) == 72);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, dataSgeOffset) == 80);
static_assert(offsetof(KX_DRV_NATIVE_MPI_CMD, messageAddress) == 88);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, timeout) == 12);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, replyAddress) == 16);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, dataReadAddress) == 24);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, dataWriteAddress) == 32);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, senseAddress) == 40);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, replySize) == 48);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, dataReadSize) == 52);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, dataWriteSize) == 56);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, senseSize) == 60);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, dataSgeOffset) == 64);
static_assert(offsetof(KX_DRV_QUINTO3COMMAND, message) == KX_DRV_QUINTO3COMMAND_HEAD);
static_assert(sizeof(KX_DRV_PCI_CONFIG) == 268);
static_assert(offsetof(KX_DRV_PCI_CONFIG, configSpace) == 12);
static_assert(sizeof(KX_DRV_PCI_CONFIG_CMD) == 280);
static_assert(sizeof(KX_DRV_DEVICE_MAP) == 24);
static_assert(offsetof(KX_DRV_DEVICE_MAP, targetId) == 12);
static_assert(offsetof(KX_DRV_DEVICE_MAP, bus) == 16);
static_assert(offsetof(KX_DRV_DEVICE_MAP, devHandle) == 20);
static_assert(sizeof(KX_DRV_HARD_RESET) == 12);

// ---------------------------------------------------------------------------
// Pages the HBA processors read and write through the configuration
// pass-through. Offsets the processors rely on are asserted; the rest follow
// the MPI 2.6 layouts.

#pragma pack(push, 1)

// Manufacturing page 0: board and chip identification.
struct MPI2_CONFIG_PAGE_MAN_0 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 ChipName[16];
    U8 ChipRevision[8];
    U8 BoardName[16];
    U8 BoardAssembly[16];
    U8 BoardTracerNumber[16];
};

// Vendor manufacturing page 11 (92 bytes); the processors touch only the
// host trace buffer sizes.
struct TVCL_MPI2_CONFIG_PAGE_MAN_11 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 flashTime;
    U8 NVTime;
    U16 flag;
    U8 RFIoTimeout;
    U8 EEDPTagMode;
    U8 AWTValue;
    U8 DoNotUse1;
    U8 MaxCmdFrames;
    U8 DoNotUse2;
    U16 AddlFlags;
    U32 SysRefClk;
    U64 DoNotUse3;
    U64 DoNotUse4;
    U64 DoNotUse5;
    U16 AddlFlags2;
    U8 AddlFlags3;
    U8 Reserved1;
    U64 IopDebugEnable;
    U64 PlDebugEnable;
    U64 IrDebugEnable;
    U32 BoardPowerReq;
    U8 NVMeAbortTO;
    U8 NumPerDevEvents;
    U8 HostTraceBufferDecrementSizeKB;
    U8 Reserved2;
    U16 HostTraceBufferMaxSizeKB;
    U16 HostTraceBufferMinSizeKB;
    U32 Reserved3;
    U32 Reserved4;
};

// BIOS page 2 (120 bytes as handed over): the requested, alternate and
// current boot device forms and devices; ours: held as bytes until a reader
// places them.
struct MPI2_CONFIG_PAGE_BIOS_2 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 BootDevices[116];
};

// IOC page 8 (24 bytes as handed over): device mapping settings; ours: held
// as bytes until a reader places them.
struct MPI2_CONFIG_PAGE_IOC_8 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 MappingSettings[20];
};

// SAS IO unit page 0: a 20-byte entry per PHY from byte 16.
struct MPI2_SAS_IO_UNIT0_PHY_DATA {
    U8 Port;
    U8 PortFlags;
    U8 PhyFlags;
    U8 NegotiatedLinkRate;
    U32 ControllerPhyDeviceInfo;
    U16 AttachedDevHandle;
    U16 ControllerDevHandle;
    U32 DiscoveryStatus;
    U32 Reserved;
};

struct MPI2_CONFIG_PAGE_SASIOUNIT_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U32 Reserved1;
    U8 NumPhys;
    U8 Reserved2;
    U16 Reserved3;
    MPI2_SAS_IO_UNIT0_PHY_DATA PhyData[1];
};

// SAS IO unit page 1 as far as it is handed over: the fixed fields and the
// first 12-byte PHY entry.
struct MPI2_SAS_IO_UNIT1_PHY_DATA {
    U8 Port;
    U8 PortFlags;
    U8 PhyFlags;
    U8 MaxMinLinkRate;
    U32 ControllerPhyDeviceInfo;
    U16 MaxTargetPortConnectTime;
    U16 Reserved1;
};

struct MPI2_CONFIG_PAGE_SASIOUNIT_1 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 ControlFlags;
    U16 SASNarrowMaxQueueDepth;
    U16 AdditionalControlFlags;
    U16 SASWideMaxQueueDepth;
    U8 NumPhys;
    U8 SATAMaxQDepth;
    U8 ReportDeviceMissingDelay;
    U8 IODeviceMissingDelay;
    MPI2_SAS_IO_UNIT1_PHY_DATA PhyData[1];
};

// PCIe IO unit page 0: a 20-byte entry per lane from byte 16.
struct MPI26_PCIE_IO_UNIT0_PHY_DATA {
    U8 Link;
    U8 LinkFlags;
    U8 PhyFlags;
    U8 NegotiatedLinkRate;
    U32 ControllerPhyDeviceInfo;
    U16 AttachedDevHandle;
    U16 ControllerDevHandle;
    U32 EnumerationStatus;
    U32 Reserved1;
};

struct MPI26_CONFIG_PAGE_PIOUNIT_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U32 Reserved1;
    U8 NumPhys;
    U8 InitStatus;
    U16 Reserved3;
    MPI26_PCIE_IO_UNIT0_PHY_DATA PhyData[1];
};

// PCIe IO unit page 1 as far as it is handed over and written back: the
// fixed fields and the first 12-byte lane entry.
struct MPI26_PCIE_IO_UNIT1_PHY_DATA {
    U8 Link;
    U8 LinkFlags;
    U8 Reserved1;
    U8 MaxMinLinkRate;
    U32 Reserved2;
    U32 Reserved3;
};

struct MPI26_CONFIG_PAGE_PIOUNIT_1 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 ControlFlags;
    U16 Reserved;
    U16 AdditionalControlFlags;
    U16 NVMeMaxQueueDepth;
    U8 NumPhys;
    U8 DMDReportPCIe;
    U16 Reserved2;
    MPI26_PCIE_IO_UNIT1_PHY_DATA PhyData[1];
};

// Vendor pages 250: event counters of the SAS and the PCIe IO unit.
struct IOC_SAS_IO_UNIT_PAGE_250 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 Flags;
    U8 Reserved0xA[2];
    U32 PowerPerformanceChangeEventCounter;
    U32 SasDeviceStatusChangeEventCounter;
    U32 SasDiscoveryEventCounter;
    U32 SasInitiatorDeviceStatusChangeEventCounter;
    U32 SasInitiatorDeviceTableOverflowEventCounter;
    U32 SasTopologyChangeListEventCounter;
    U32 EnclDeviceStatusChangeEventCounter;
    U32 SasPhyCounterEventCounter;
    U32 SasDeviceDiscoveryErrorEvent;
    U32 Reserved0x30[6];
};

struct IOC_PCI_IO_UNIT_PAGE_250 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 Flags;
    U8 Reserved0xA[2];
    U32 PciDeviceStatusChangeEventCounter;
    U32 PciTopoChangeListEventCounter;
    U32 PciLinkCounterEventCounter;
    U32 Reserved0x18[10];
};

#pragma pack(pop)

static_assert(sizeof(MPI2_CONFIG_PAGE_MAN_0) == 76);
static_assert(sizeof(TVCL_MPI2_CONFIG_PAGE_MAN_11) == 92);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, flashTime) == 4);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, NVTime) == 5);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, flag) == 6);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, RFIoTimeout) == 8);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, EEDPTagMode) == 9);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, AWTValue) == 10);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, DoNotUse1) == 11);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, MaxCmdFrames) == 12);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, DoNotUse2) == 13);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, AddlFlags) == 14);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, SysRefClk) == 16);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, DoNotUse3) == 20);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, DoNotUse4) == 28);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, DoNotUse5) == 36);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, AddlFlags2) == 44);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, AddlFlags3) == 46);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, Reserved1) == 47);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, IopDebugEnable) == 48);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, PlDebugEnable) == 56);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, IrDebugEnable) == 64);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, BoardPowerReq) == 72);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, NVMeAbortTO) == 76);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, NumPerDevEvents) == 77);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, HostTraceBufferDecrementSizeKB) == 78);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, Reserved2) == 79);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, HostTraceBufferMaxSizeKB) == 80);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, HostTraceBufferMinSizeKB) == 82);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, Reserved3) == 84);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_11, Reserved4) == 88);
static_assert(sizeof(MPI2_CONFIG_PAGE_BIOS_2) == 120);
static_assert(sizeof(MPI2_CONFIG_PAGE_IOC_8) == 24);
static_assert(sizeof(MPI2_SAS_IO_UNIT0_PHY_DATA) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_0, NumPhys) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_0, PhyData) == 16);
static_assert(sizeof(MPI2_SAS_IO_UNIT1_PHY_DATA) == 12);
static_assert(sizeof(MPI2_CONFIG_PAGE_SASIOUNIT_1) == 32);
static_assert(sizeof(MPI26_PCIE_IO_UNIT0_PHY_DATA) == 20);
static_assert(offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, NumPhys) == 12);
static_assert(offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, PhyData) == 16);
static_assert(sizeof(MPI26_CONFIG_PAGE_PIOUNIT_1) == 32);
static_assert(offsetof(MPI26_CONFIG_PAGE_PIOUNIT_1, ControlFlags) == 8);
static_assert(sizeof(IOC_SAS_IO_UNIT_PAGE_250) == 72);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, Flags) == 8);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, Reserved0xA) == 10);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, PowerPerformanceChangeEventCounter) == 12);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasDeviceStatusChangeEventCounter) == 16);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasDiscoveryEventCounter) == 20);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasInitiatorDeviceStatusChangeEventCounter) == 24);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasInitiatorDeviceTableOverflowEventCounter) == 28);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasTopologyChangeListEventCounter) == 32);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, EnclDeviceStatusChangeEventCounter) == 36);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasPhyCounterEventCounter) == 40);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasDeviceDiscoveryErrorEvent) == 44);
static_assert(offsetof(IOC_SAS_IO_UNIT_PAGE_250, Reserved0x30) == 48);
static_assert(sizeof(IOC_PCI_IO_UNIT_PAGE_250) == 64);
static_assert(offsetof(IOC_PCI_IO_UNIT_PAGE_250, Flags) == 8);
static_assert(offsetof(IOC_PCI_IO_UNIT_PAGE_250, Reserved0xA) == 10);
static_assert(offsetof(IOC_PCI_IO_UNIT_PAGE_250, PciDeviceStatusChangeEventCounter) == 12);
static_assert(offsetof(IOC_PCI_IO_UNIT_PAGE_250, PciTopoChangeListEventCounter) == 16);
static_assert(offsetof(IOC_PCI_IO_UNIT_PAGE_250, PciLinkCounterEventCounter) == 20);
static_assert(offsetof(IOC_PCI_IO_UNIT_PAGE_250, Reserved0x18) == 24);

// ---------------------------------------------------------------------------
// MPI 2.6 configuration pages the HBA and integrated-RAID access libraries,
// the tool's HBA commands and the stand-in firmware read and write. Arrays of
// per-phy entries are declared with one entry; a page holds as many as its
// length allows.

// Page address forms of the device and enclosure pages.
constexpr U32 KX_MPI2_PAGE_ADDRESS_FORM_MASK = 0xF0000000;
constexpr U32 KX_MPI2_PAGE_ADDRESS_GET_NEXT_HANDLE = 0x00000000;
constexpr U32 KX_MPI2_ENCLOSURE_PAGE_ADDRESS_HANDLE = 0x10000000;
constexpr U32 KX_MPI2_DEVICE_PAGE_ADDRESS_HANDLE = 0x20000000;
constexpr U32 KX_MPI2_PAGE_ADDRESS_HANDLE_MASK = 0x0000FFFF;
// The page attribute carried in the upper nibble of a header's PageType.
constexpr U8 KX_MPI2_CONFIG_PAGEATTR_READ_ONLY = 0x00;
constexpr U8 KX_MPI2_CONFIG_PAGEATTR_CHANGEABLE = 0x10;
constexpr U8 KX_MPI2_CONFIG_PAGEATTR_PERSISTENT = 0x20;
constexpr U8 KX_MPI2_CONFIG_PAGEATTR_MASK = 0xF0;

#pragma pack(push, 1)

// IOC page 0 (type 1, number 0; 28 bytes).
struct MPI2_CONFIG_PAGE_IOC_0 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 Reserved1;
    U32 Reserved2;
    U16 VendorID;
    U16 DeviceID;
    U8 RevisionID;
    U8 Reserved3[3];
    U32 ClassCode;
    U16 SubsystemVendorID;
    U16 SubsystemID;
};

// One connector entry of manufacturing page 7 (28 bytes).
struct MPI2_MANPAGE7_CONNECTOR_INFO {
    U32 Pinout;
    U8 Connector[16];
    U8 Location;
    U8 ReceptacleID;  // 1-8: connector slot id + 1
    U16 Slot;
    U32 Reserved1;
};

// Manufacturing page 7 (type 9, number 7; 36 bytes and 28 per phy).
struct MPI2_CONFIG_PAGE_MAN_7 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 Reserved1;
    U32 Reserved2;
    U32 Flags;
    U8 EnclosureName[16];
    U8 NumPhys;
    U8 Reserved3;
    U16 Reserved4;
    MPI2_MANPAGE7_CONNECTOR_INFO ConnectorInfo[1];
};

// One resource entry of manufacturing page 9.
struct MPI2_MANPAGE9_RSRC_ENTRY {
    U32 Maximum;
    U32 Decrement;
};

// Manufacturing page 9 (type 9, number 9; 356 bytes): resource limits.
struct MPI2_CONFIG_PAGE_MAN_9 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 MaxAttempts;
    U32 NumResources;
    U16 Reserved1;
    U16 Flags;  // bit 4: PCIe devices supported
    U32 Reserved2;
    MPI2_MANPAGE9_RSRC_ENTRY ResourceArray[42];
};

// Manufacturing page 30 (type 9, number 30; 40 bytes): the end-device frame
// buffering flags; ours: their place right after the header and the rest of
// the body.
struct MPI2_CONFIG_PAGE_MAN_30 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 EDFBFlags;  // bit 0 set: frame buffering disabled
    U8 Data[32];
};

// IO unit page 0 (type 0, number 0; 20 bytes).
struct MPI2_CONFIG_PAGE_IO_UNIT_0 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U64 UniqueValue;
    U32 NvdataVersionDefault;     // major.minor.unit.dev, one byte each from the top
    U32 NvdataVersionPersistent;  // likewise
};

// IO unit page 1 (type 0, number 1; 8 bytes).
struct MPI2_CONFIG_PAGE_IO_UNIT_1 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 ControlFlags;
};

// IO unit page 7 (type 0, number 7; 40 bytes): power, link and temperatures.
struct MPI2_CONFIG_PAGE_IO_UNIT_7 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 CurrentPowerMode;
    U8 PreviousPowerMode;
    U8 PCIeWidth;
    U8 PCIeSpeed;
    U32 ProcessorState;
    U32 PowerManagementCapabilities;
    U16 IOCTemperature;
    U8 IOCTemperatureUnits;  // 0 not present, 1 Fahrenheit, 2 Celsius
    U8 IOCSpeed;
    U16 BoardTemperature;
    U8 BoardTemperatureUnits;
    U8 Reserved3;
    U32 BoardPowerRequirement;
    U32 PCISlotPowerAllocation;
    U8 Flags;
    U8 Reserved6;
    U16 Reserved7;
    U32 Reserved8;
};

// One spin-up group of IO unit page 11.
struct MPI26_IOUNIT11_SPINUP_GROUP {
    U8 MaxTargetSpinup;
    U8 SpinupDelay;
    U8 SpinupFlags;
    U8 Reserved1;
};

// IO unit page 11 (type 0, number 11; 48 bytes): drive spin-up.
struct MPI26_CONFIG_PAGE_IO_UNIT_11 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 Reserved1;
    MPI26_IOUNIT11_SPINUP_GROUP SpinupGroupParameters[4];
    U32 Reserved2;
    U32 Reserved3;
    U32 Reserved4;
    U8 BootDeviceWaitTime;
    U8 Reserved5;
    U16 Reserved6;
    U8 NumPhys;
    U8 PEInitialSpinupDelay;
    U8 PEReplyDelay;
    U8 Flags;
    U8 PHY[4];
};

// IO unit page 12 (type 0, number 12; 88 bytes): secure boot.
struct MPI26_CONFIG_PAGE_IO_UNIT_12 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U8 Reserved1;              // ours
    U8 NumHashSlotsRemaining;  // name ours
    U16 Reserved2;             // ours
    U32 Flags;                 // bit 0 enabled, bits 1-2 soft (1) or hard (2), bit 3 key update pending
    U32 Reserved3[19];         // ours
};

// SAS PHY page 0 (extended 0x13, number 0; 32 bytes; address: the phy).
struct MPI2_CONFIG_PAGE_SAS_PHY_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 OwnerDevHandle;
    U16 Reserved1;
    U16 AttachedDevHandle;
    U8 AttachedPhyIdentifier;
    U8 Reserved2;
    U32 AttachedPhyInfo;
    U8 ProgrammedLinkRate;
    U8 HwLinkRate;
    U8 ChangeCount;
    U8 Flags;
    U32 PhyInfo;
    U8 NegotiatedLinkRate;
    U8 Reserved3;
    U16 Reserved4;
};

// SAS device page 0 (extended 0x12, number 0; 56 bytes; address: get-next
// or handle form).
struct MPI2_CONFIG_PAGE_SAS_DEV_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 Slot;
    U16 EnclosureHandle;
    U64 SASAddress;
    U16 ParentDevHandle;
    U8 PhyNum;
    U8 AccessStatus;  // 7: blocked
    U16 DevHandle;
    U8 AttachedPhyIdentifier;
    U8 ZoneGroup;
    U32 DeviceInfo;  // bits 0-2 device type (1 end device); 0x80 SATA, 0x200 STP, 0x400 SSP, 0x4000 SEP
    U16 Flags;
    U8 PhysicalPort;
    U8 MaxPortConnections;
    U64 DeviceName;
    U8 PortGroups;
    U8 DmaGroup;
    U8 ControlGroup;
    U8 EnclosureLevel;
    U8 ConnectorName[4];
    U32 Reserved4;
};

// SAS enclosure page 0 (extended 0x15, number 0; 40 bytes; address:
// get-next or handle form).
struct MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U32 Reserved1;
    U64 EnclosureLogicalID;
    U16 Flags;  // bits 0-3: management mode
    U16 EnclosureHandle;
    U16 NumSlots;
    U16 StartSlot;
    U8 ChassisSlot;
    U8 EnclosureLevel;
    U16 SEPDevHandle;
    U8 OEMRD;
    U8 Reserved1a;
    U16 Reserved2;
    U32 Reserved3;
};

// SAS expander page 0 (extended 0x11, number 0; 60 bytes; address: get-next
// or handle form).
struct MPI2_CONFIG_PAGE_EXPANDER_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U8 PhysicalPort;
    U8 ReportGenLength;
    U16 EnclosureHandle;
    U64 SASAddress;
    U32 DiscoveryStatus;
    U16 DevHandle;
    U16 ParentDevHandle;
    U16 ExpanderChangeCount;
    U16 ExpanderRouteIndexes;
    U8 NumPhys;
    U8 SASLevel;
    U16 Flags;
    U16 STPBusInactivityTimeLimit;
    U16 STPMaxConnectTimeLimit;
    U16 STP_SMP_NexusLossTime;
    U16 MaxNumRoutedSasAddresses;
    U64 ActiveZoneManagerSASAddress;
    U16 ZoneLockInactivityLimit;
    U16 Reserved1;
    U8 TimeToReducedFunc;
    U8 InitialTimeToReducedFunc;
    U8 MaxReducedFuncTime;
    U8 Reserved2;
};

// SAS expander page 1 (extended 0x11, number 1; 44 bytes): one phy of an
// expander; address: get-next, or 0x10000000 + phy << 16 + handle.
struct MPI2_CONFIG_PAGE_EXPANDER_1 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U8 PhysicalPort;
    U8 Reserved1;
    U16 Reserved2;
    U8 NumPhys;
    U8 Phy;
    U16 NumTableEntriesProgrammed;
    U8 ProgrammedLinkRate;
    U8 HwLinkRate;
    U16 AttachedDevHandle;
    U32 PhyInfo;
    U32 AttachedDeviceInfo;
    U16 ExpanderDevHandle;
    U8 ChangeCount;
    U8 NegotiatedLinkRate;  // low nibble: physical rate; high nibble: logical (EDFB)
    U8 PhyIdentifier;
    U8 AttachedPhyIdentifier;
    U8 Reserved3;
    U8 DiscoveryInfo;
    U32 AttachedPhyInfo;
    U8 ZoneGroup;
    U8 SelfConfigStatus;
    U16 Reserved4;
};

// PCIe device page 0 (extended 0x1D, number 0; 56 bytes; address: get-next
// or handle form).
struct MPI26_CONFIG_PAGE_PCIEDEV_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 Slot;
    U16 EnclosureHandle;
    U64 WWID;
    U16 ParentDevHandle;
    U8 PortNum;
    U8 AccessStatus;
    U16 DevHandle;
    U8 PhysicalPort;
    U8 Reserved1;
    U32 DeviceInfo;  // bits 0-3: 3 NVMe, 4 SCSI device on PCIe
    U32 Flags;
    U8 SupportedLinkRates;  // bit 0 2.5 GT/s ... bit 4 32 GT/s
    U8 MaxPortWidth;
    U8 NegotiatedPortWidth;
    U8 NegotiatedLinkRate;  // 2 2.5 GT/s ... 6 32 GT/s
    U8 EnclosureLevel;
    U8 Reserved2;
    U16 Reserved3;
    U8 ConnectorName[4];
    U32 Reserved4;
    U32 Reserved5;
};

// PCIe device page 2 (extended 0x1D, number 2; 36 bytes): the PCI identity
// of an NVMe drive.
struct MPI26_CONFIG_PAGE_PCIEDEV_2 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 DevHandle;
    U8 ControllerResetTO;
    U8 Reserved1;
    U32 MaximumDataTransferSize;
    U32 Capabilities;
    U16 NOIOB;
    U16 ShutdownLatency;
    U16 VendorID;
    U16 DeviceID;
    U16 SubsystemVendorID;
    U16 SubsystemID;
    U8 RevisionID;
    U8 Reserved21[3];
};

// Extended manufacturing page 49 (extended 0x1A, number 49; 16 bytes).
struct MPI2_CONFIG_PAGE_EXT_MAN_49 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 Flags;  // bit 2: the adapter speaks SPDM
    U16 Reserved1;  // ours
    U32 Reserved2;  // ours
};

// SAS PHY page 2 (extended 0x13, number 2; address: the phy): the phy's
// event log, NumPhyEvents 8-byte entries from byte 16.
struct MPI2_SASPHY2_PHY_EVENT {
    U8 PhyEventCode;
    U8 Reserved1;
    U16 Reserved2;
    U32 PhyEventInfo;
};

struct MPI2_CONFIG_PAGE_SAS_PHY_2 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U32 Reserved1;
    U8 NumPhyEvents;
    U8 Reserved2;
    U16 Reserved3;
    MPI2_SASPHY2_PHY_EVENT PhyEvent[1];
};

// PCIe link page 1 (extended 0x1E, number 1; address 0x10000000 | link):
// the link's error counters.
struct MPI26_CONFIG_PAGE_PCIELINK_1 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U32 Reserved1;
    U32 CorrectableErrorCount;
    U16 NonFatalErrorCount;
    U16 Reserved2;
    U16 FatalErrorCount;
    U16 Reserved3;
};

// PCIe link page 2 (extended 0x1E, number 2; address 0x10000000 | link):
// the link's event log, NumLinkEvents 8-byte entries from byte 16.
struct MPI26_PCIELINK2_LINK_EVENT {
    U8 LinkEventCode;
    U8 Reserved1;
    U16 Reserved2;
    U32 LinkEventInfo;
};

struct MPI26_CONFIG_PAGE_PCIELINK_2 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U32 Reserved1;
    U8 NumLinkEvents;
    U8 Reserved2;
    U16 Reserved3;
    MPI26_PCIELINK2_LINK_EVENT LinkEvent[1];
};

// Key-management helper page (extended 0xE1, number 0; 16 bytes).
struct KX_CONFIG_PAGE_EKM_HELPER_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 Reserved1;  // ours
    U8 Flags;       // bit 0 security supported, bit 1 key management supported
    U8 Reserved2;   // ours
    U32 Reserved3;  // ours
};

#pragma pack(pop)

static_assert(sizeof(MPI2_CONFIG_PAGE_IOC_0) == 28);
static_assert(sizeof(MPI2_SASPHY2_PHY_EVENT) == 8);
static_assert(offsetof(MPI2_SASPHY2_PHY_EVENT, PhyEventInfo) == 4);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, NumPhyEvents) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, PhyEvent) == 16);
static_assert(sizeof(MPI26_CONFIG_PAGE_PCIELINK_1) == 24);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIELINK_1, CorrectableErrorCount) == 12);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIELINK_1, NonFatalErrorCount) == 16);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIELINK_1, FatalErrorCount) == 20);
static_assert(sizeof(MPI26_PCIELINK2_LINK_EVENT) == 8);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, NumLinkEvents) == 12);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, LinkEvent) == 16);
static_assert(offsetof(MPI2_CONFIG_PAGE_IOC_0, VendorID) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_IOC_0, DeviceID) == 14);
static_assert(offsetof(MPI2_CONFIG_PAGE_IOC_0, RevisionID) == 16);
static_assert(offsetof(MPI2_CONFIG_PAGE_IOC_0, ClassCode) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemVendorID) == 24);
static_assert(offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemID) == 26);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_0, ChipName) == 4);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_0, ChipRevision) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardName) == 28);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardAssembly) == 44);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardTracerNumber) == 60);
static_assert(sizeof(MPI2_MANPAGE7_CONNECTOR_INFO) == 28);
static_assert(offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, Pinout) == 0);
static_assert(offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, Connector) == 4);
static_assert(offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, Location) == 20);
static_assert(offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, ReceptacleID) == 21);
static_assert(offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, Slot) == 22);
static_assert(sizeof(MPI2_CONFIG_PAGE_MAN_7) == 64);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_7, NumPhys) == 32);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_7, ConnectorInfo) == 36);
static_assert(sizeof(MPI2_CONFIG_PAGE_MAN_9) == 356);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_9, Flags) == 14);
static_assert(sizeof(MPI2_CONFIG_PAGE_MAN_30) == 40);
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_30, EDFBFlags) == 4);
static_assert(sizeof(MPI2_CONFIG_PAGE_IO_UNIT_0) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_IO_UNIT_0, NvdataVersionDefault) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_IO_UNIT_0, NvdataVersionPersistent) == 16);
static_assert(sizeof(MPI2_CONFIG_PAGE_IO_UNIT_1) == 8);
static_assert(sizeof(MPI2_CONFIG_PAGE_IO_UNIT_7) == 40);
static_assert(offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, PCIeSpeed) == 7);
static_assert(offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, IOCTemperature) == 16);
static_assert(offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, IOCTemperatureUnits) == 18);
static_assert(offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, BoardTemperature) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, BoardTemperatureUnits) == 22);
static_assert(sizeof(MPI26_CONFIG_PAGE_IO_UNIT_11) == 48);
static_assert(offsetof(MPI26_CONFIG_PAGE_IO_UNIT_11, SpinupGroupParameters) == 8);
static_assert(offsetof(MPI26_CONFIG_PAGE_IO_UNIT_11, SpinupGroupParameters[0].SpinupDelay) == 9);
static_assert(sizeof(MPI26_CONFIG_PAGE_IO_UNIT_12) == 88);
static_assert(offsetof(MPI26_CONFIG_PAGE_IO_UNIT_12, NumHashSlotsRemaining) == 5);
static_assert(offsetof(MPI26_CONFIG_PAGE_IO_UNIT_12, Flags) == 8);
static_assert(offsetof(MPI2_SAS_IO_UNIT0_PHY_DATA, NegotiatedLinkRate) == 3);
static_assert(offsetof(MPI2_SAS_IO_UNIT0_PHY_DATA, AttachedDevHandle) == 8);
static_assert(offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, ControlFlags) == 8);
static_assert(offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, NumPhys) == 16);
static_assert(offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, ReportDeviceMissingDelay) == 18);
static_assert(offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, IODeviceMissingDelay) == 19);
static_assert(offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, PhyData) == 20);
static_assert(offsetof(MPI26_PCIE_IO_UNIT0_PHY_DATA, AttachedDevHandle) == 8);
static_assert(offsetof(MPI26_PCIE_IO_UNIT1_PHY_DATA, MaxMinLinkRate) == 3);
static_assert(offsetof(MPI26_CONFIG_PAGE_PIOUNIT_1, NumPhys) == 16);
static_assert(offsetof(MPI26_CONFIG_PAGE_PIOUNIT_1, PhyData) == 20);
static_assert(sizeof(MPI2_CONFIG_PAGE_SAS_PHY_0) == 32);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, AttachedDevHandle) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, AttachedPhyIdentifier) == 14);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, NegotiatedLinkRate) == 28);
static_assert(sizeof(MPI2_CONFIG_PAGE_SAS_DEV_0) == 56);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, Slot) == 8);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, EnclosureHandle) == 10);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, SASAddress) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, AccessStatus) == 23);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, DevHandle) == 24);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, DeviceInfo) == 28);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, PhysicalPort) == 34);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, ConnectorName) == 48);
static_assert(sizeof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0) == 40);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, EnclosureLogicalID) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, Flags) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, EnclosureHandle) == 22);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, ChassisSlot) == 28);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, EnclosureLevel) == 29);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, SEPDevHandle) == 30);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, OEMRD) == 32);
static_assert(sizeof(MPI2_CONFIG_PAGE_EXPANDER_0) == 60);
static_assert(offsetof(MPI2_CONFIG_PAGE_EXPANDER_0, SASAddress) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_EXPANDER_0, DevHandle) == 24);
static_assert(offsetof(MPI2_CONFIG_PAGE_EXPANDER_0, NumPhys) == 32);
static_assert(sizeof(MPI2_CONFIG_PAGE_EXPANDER_1) == 44);
static_assert(offsetof(MPI2_CONFIG_PAGE_EXPANDER_1, AttachedDevHandle) == 18);
static_assert(offsetof(MPI2_CONFIG_PAGE_EXPANDER_1, AttachedDeviceInfo) == 24);
static_assert(offsetof(MPI2_CONFIG_PAGE_EXPANDER_1, NegotiatedLinkRate) == 31);
static_assert(offsetof(MPI2_CONFIG_PAGE_EXPANDER_1, AttachedPhyIdentifier) == 33);
static_assert(sizeof(MPI26_CONFIG_PAGE_PCIEDEV_0) == 56);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, WWID) == 12);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, AccessStatus) == 23);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, DevHandle) == 24);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, PhysicalPort) == 26);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, DeviceInfo) == 28);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, SupportedLinkRates) == 36);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, NegotiatedLinkRate) == 39);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, EnclosureLevel) == 40);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_0, ConnectorName) == 44);
static_assert(sizeof(MPI26_CONFIG_PAGE_PCIEDEV_2) == 36);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_2, VendorID) == 24);
static_assert(offsetof(MPI26_CONFIG_PAGE_PCIEDEV_2, RevisionID) == 32);
static_assert(sizeof(MPI2_CONFIG_PAGE_EXT_MAN_49) == 16);
static_assert(offsetof(MPI2_CONFIG_PAGE_EXT_MAN_49, Flags) == 8);
static_assert(sizeof(KX_CONFIG_PAGE_EKM_HELPER_0) == 16);
static_assert(offsetof(KX_CONFIG_PAGE_EKM_HELPER_0, Flags) == 10);

// An IO unit page 1 (the SAS and the PCIe one share the layout) is whole
// when its bytes hold exactly the phys it counts: a count past its bytes,
// or bytes with room for a phy it does not count, is an answer the adapter
// did not give whole, and a page written back from it would set phys that
// were never read.
inline bool ioUnitPage1Whole(const U8* page, size_t bytes) {
    constexpr size_t kFirst = offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, PhyData);
    constexpr size_t kEntry = sizeof(MPI2_SAS_IO_UNIT1_PHY_DATA);
    static_assert(offsetof(MPI26_CONFIG_PAGE_PIOUNIT_1, PhyData) == kFirst &&
                  offsetof(MPI26_CONFIG_PAGE_PIOUNIT_1, NumPhys) ==
                      offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, NumPhys) &&
                  sizeof(MPI26_PCIE_IO_UNIT1_PHY_DATA) == kEntry);
    if (page == nullptr || bytes < kFirst)
        return false;
    const size_t held = kFirst + kEntry * page[offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, NumPhys)];
    return held <= bytes && bytes - held < kEntry;
}
