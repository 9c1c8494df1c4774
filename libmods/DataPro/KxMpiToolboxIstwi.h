// The MPI TOOLBOX ISTWI read/write request (tool 3) that carries the bytes
// between the host and a microcontroller on the adapter's inter-IC bus, and
// its reply; shared by the HBA access library and the stand-in adapter
// firmware. Offsets as the published MPI 2 interface places them.
#pragma once

#include <cstddef>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/PelUtil/TvTypes.h"

constexpr U8 KX_MPI2_TOOLBOX_ISTWI_TOOL = 0x03;

// Actions.
constexpr U8 KX_MPI2_ISTWI_ACTION_READ_DATA = 0x01;
constexpr U8 KX_MPI2_ISTWI_ACTION_WRITE_DATA = 0x02;
constexpr U8 KX_MPI2_ISTWI_ACTION_RESERVE_BUS = 0x10;
constexpr U8 KX_MPI2_ISTWI_ACTION_RELEASE_BUS = 0x11;

// Device address words: the PSoC's bootloader channel, its part number and
// its version.
constexpr U32 KX_ISTWI_PSOC_CHANNEL = 0x006E01E1;
constexpr U32 KX_ISTWI_PSOC_PART_NUMBER = 0x006001E1;
constexpr U32 KX_ISTWI_PSOC_VERSION = 0x006001E2;

// The request as allocated, as sent for reserve and release, and as sent for
// read and write (ending where the transport places the data descriptor).
constexpr U32 KX_MPI2_TOOLBOX_ISTWI_REQUEST_ALLOC = 60;
constexpr U32 KX_MPI2_TOOLBOX_ISTWI_BUS_REQUEST_SIZE = 60;
constexpr U32 KX_MPI2_TOOLBOX_ISTWI_DATA_REQUEST_SIZE = 48;
constexpr U32 KX_MPI2_TOOLBOX_ISTWI_REPLY_SIZE = 28;
// The lengths are 16-bit fields.
constexpr U32 KX_MPI2_ISTWI_MAX_LENGTH = 0xFFFF;

#pragma pack(push, 1)

struct KX_MPI2_TOOLBOX_ISTWI_REQUEST {
    KX_MPI2_REQUEST_HEAD(Tool);
    U32 Reserved5;
    U32 Reserved6;
    U8 DevIndex;
    U8 Action;
    U8 SGLFlags;
    U8 Flags;
    U16 TxDataLength;
    U16 RxDataLength;
    U32 Reserved8;
    U32 DeviceAddress;
    U32 Reserved10;
    U32 Reserved11;
    U32 Reserved12;
};

struct KX_MPI2_TOOLBOX_ISTWI_REPLY {
    KX_MPI2_REPLY_HEAD(Tool);
    U8 DevIndex;
    U8 Action;
    U8 IstwiStatus;
    U8 Reserved6;
    U16 Reserved7;
    U16 Reserved8;
};

#pragma pack(pop)

static_assert(sizeof(KX_MPI2_TOOLBOX_ISTWI_REQUEST) == KX_MPI2_TOOLBOX_ISTWI_DATA_REQUEST_SIZE);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, Tool) == 0x00);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, Function) == 0x03);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, MsgFlags) == 0x07);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, VP_ID) == 0x08);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, VF_ID) == 0x09);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, Action) == 0x15);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, Flags) == 0x17);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, TxDataLength) == 0x18);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, RxDataLength) == 0x1A);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, Reserved8) == 0x1C);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, DeviceAddress) == 0x20);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REQUEST, Reserved10) == 0x24);
static_assert(sizeof(KX_MPI2_TOOLBOX_ISTWI_REPLY) == KX_MPI2_TOOLBOX_ISTWI_REPLY_SIZE);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REPLY, IOCStatus) == KX_MPI2_REPLY_IOCSTATUS_OFFSET);
static_assert(offsetof(KX_MPI2_TOOLBOX_ISTWI_REPLY, IOCLogInfo) == KX_MPI2_REPLY_IOCLOGINFO_OFFSET);
