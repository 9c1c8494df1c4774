// Manufacturing page 19 of an IT controller: how it talks to an out-of-band
// management agent (transport, sizes, and whether SPDM and PLDM run on it).
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/DataPro/KxMpiPages.h"

constexpr U8 KX_MFG_PAGE_OOB = 19;

// Flags bits.
constexpr U32 KX_MAN19_OOB_ENABLED = 1u << 31;
constexpr U32 KX_MAN19_TRANSPORT_MASK = 0x3;  // 0 I2C, 1 PCIe; 2 and 3 are invalid
constexpr U32 KX_MAN19_TRANSPORT_PCIE = 0x1;
constexpr U32 KX_MAN19_SPDM = 1u << 23;
constexpr U32 KX_MAN19_PLDM = 1u << 27;

#pragma pack(push, 1)

struct TVCL_MPI2_CONFIG_PAGE_MAN_19 {
    MPI2_CONFIG_PAGE_HEADER Header;
    U32 Reserved1;
    U32 Flags;
    U16 maxPayloadSize;
    U8 numMessages;
    U8 Reserved2;
    U8 endPoint;
    U8 Reserved3;
    U16 maxPacketSize;
    U32 Reserved4[7];
};

#pragma pack(pop)

static_assert(sizeof(TVCL_MPI2_CONFIG_PAGE_MAN_19) == 48);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, Header) == 0);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, Reserved1) == 4);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, Flags) == 8);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, maxPayloadSize) == 12);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, numMessages) == 14);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, Reserved2) == 15);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, endPoint) == 16);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, Reserved3) == 17);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, maxPacketSize) == 18);
static_assert(offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, Reserved4) == 20);
