// The PCIe link configuration of a controller whose drive-side lanes can be
// grouped into links of chosen widths (KX_DCMD_PCIE_LINK_CONFIG_GET): the
// lanes form lane groups of eight; for each group the firmware names the
// configuration in force and the one pending, and lists the configurations
// it offers. The record is 48 bytes and one 32-byte entry per configuration.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// Lane groups the record has room for, and lanes per group.
constexpr U32 KX_PCIE_MAX_CSW = 8;
constexpr U32 KX_PCIE_LANES_PER_CSW = 8;
// Links one configuration entry can describe.
constexpr U32 KX_PCIE_MAX_LINKS_PER_CONFIG = 16;
// A lane group without a configuration in force or pending.
constexpr U8 KX_PCIE_NO_LINK_CONFIG = 0xFF;

enum KX_PCIE_LINK_CONFIG_SUPPORT : U8 {
    KX_PCIE_LINK_CONFIG_NOT_SUPPORTED = 0,
    KX_PCIE_LINK_CONFIG_HOMOGENEOUS = 1,
    KX_PCIE_LINK_CONFIG_HETEROGENEOUS = 2,
};

#pragma pack(push, 1)

struct KX_PCIE_LINK_CONFIG_INFO {
    U8 linkConfigIndex;       // the configuration id
    U8 startLaneIdentifier;   // first lane, counted within the lane group
    U8 disabledOnCSWBitmask;  // lane groups that may not take it
    U8 reserved[12];
    U8 linkCount;
    U8 linkWidths[KX_PCIE_MAX_LINKS_PER_CONFIG];  // lanes per link, in lane order
};

struct KX_PCIE_LINK_CONFIG {
    U32 size;
    U32 supportLinkConfig : 3;  // KX_PCIE_LINK_CONFIG_SUPPORT
    U32 reserved1 : 29;
    U8 reserved2[3];
    U8 cswCount;
    U8 pdbCount;
    U8 pdbPerCsw;
    U8 lanePerPDB;
    U8 currentCSWConfig[KX_PCIE_MAX_CSW];
    U8 reserved3[8];
    U8 pendingCSWConfig[KX_PCIE_MAX_CSW];
    U8 reserved4[8];
    U8 linkConfigCount;
    KX_PCIE_LINK_CONFIG_INFO linkConfigInfo[1];  // linkConfigCount entries
};

#pragma pack(pop)

// Bytes of the record with `count` entries.
constexpr U32 kxPcieLinkConfigSize(U32 count) {
    return static_cast<U32>(offsetof(KX_PCIE_LINK_CONFIG, linkConfigInfo) +
                            count * sizeof(KX_PCIE_LINK_CONFIG_INFO));
}

static_assert(sizeof(KX_PCIE_LINK_CONFIG_INFO) == 32);
static_assert(offsetof(KX_PCIE_LINK_CONFIG_INFO, linkConfigIndex) == 0);
static_assert(offsetof(KX_PCIE_LINK_CONFIG_INFO, startLaneIdentifier) == 1);
static_assert(offsetof(KX_PCIE_LINK_CONFIG_INFO, disabledOnCSWBitmask) == 2);
static_assert(offsetof(KX_PCIE_LINK_CONFIG_INFO, reserved) == 3);
static_assert(offsetof(KX_PCIE_LINK_CONFIG_INFO, linkCount) == 15);
static_assert(offsetof(KX_PCIE_LINK_CONFIG_INFO, linkWidths) == 16);

static_assert(sizeof(KX_PCIE_LINK_CONFIG) == 80);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, size) == 0);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, reserved2) == 8);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, cswCount) == 11);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, pdbCount) == 12);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, pdbPerCsw) == 13);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, lanePerPDB) == 14);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, currentCSWConfig) == 15);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, reserved3) == 23);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, pendingCSWConfig) == 31);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, reserved4) == 39);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, linkConfigCount) == 47);
static_assert(offsetof(KX_PCIE_LINK_CONFIG, linkConfigInfo) == 48);
static_assert(kxPcieLinkConfigSize(1) == 80);
