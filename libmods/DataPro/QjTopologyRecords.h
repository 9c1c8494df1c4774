// The topology map of an adapter (QJ_GET_TOPOLOGY_INFO): one self-relative
// byte buffer with the adapter's head node at offset 0, then expander,
// PCIe switch and end-device nodes, linked by byte offsets from the start
// of the buffer. Shared by the access libraries, the tool and the
// stand-in's tests.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// Device type codes of every node and phy entry.
enum QJ_TOPOLOGY_DEVICE_TYPE : U8 {
    QJ_NO_DEVICE = 0,
    QJ_IOC_DEVICE = 1,
    QJ_EDGE_EXPANDER_DEVICE = 2,
    QJ_FANOUT_EXPANDER_DEVICE = 3,
    QJ_END_DEVICE = 4,
    QJ_NVME_END_DEVICE = 5,  // only as an attached type: its node carries 4
    QJ_PCIE_SWITCH_DEVICE = 6,
};

// The protocol flags of a node (one byte used of the word).
enum QJ_TOPOLOGY_DEVICE_BITMAP : U32 {
    QJ_TOPO_SSP_INITIATOR = 0x01,
    QJ_TOPO_STP_INITIATOR = 0x02,
    QJ_TOPO_SMP_INITIATOR = 0x04,
    QJ_TOPO_SATA_HOST = 0x08,
    QJ_TOPO_SSP_TARGET = 0x10,
    QJ_TOPO_STP_TARGET = 0x20,
    QJ_TOPO_SMP_TARGET = 0x40,
    QJ_TOPO_SATA_DEVICE = 0x80,
};

// Limits of the map.
constexpr U32 QJ_TOPOLOGY_MAX_HEAD_PHYS = 24;
constexpr U32 QJ_TOPOLOGY_MAX_EXPANDER_PHYS = 128;
constexpr U32 QJ_TOPOLOGY_MAX_EXPANDERS = 128;
constexpr U32 QJ_TOPOLOGY_MAX_END_DEVICE_ADDRESSES = 2;
constexpr U32 QJ_TOPOLOGY_SCRATCH_SIZE = 45096;
// An end-device node that no drive-list entry names.
constexpr U16 QJ_TOPOLOGY_NO_DEVICE_ID = 0xFFFF;

#pragma pack(push, 1)

struct QJ_TOPOLOGY_HEAD_PHY_T {
    U8 attachedPhyId;  // for a PCIe lane: the low byte of its lane identifier
    U8 attachedDeviceType;
    U16 attachedDeviceOffset;
    U8 reserved[4];
};

struct QJ_TOPOLOGY_HEAD_NODE_T {
    U8 deviceType;  // 1
    U8 reserved0;
    U16 totalSize;  // bytes of the whole map
    U8 reserved1[3];
    U8 numPhy;
    QJ_TOPOLOGY_HEAD_PHY_T phyList[QJ_TOPOLOGY_MAX_HEAD_PHYS];
};

// Note the order: type before phy id, offset at byte 4.
struct QJ_TOPOLOGY_EXPANDER_PHY_T {
    U8 attachedDeviceType;
    U8 attachedPhyId;
    U16 reserved0;
    U16 attachedDeviceOffset;
    U16 reserved1;
};

// An expander or PCIe switch: 16 bytes, then numPhy phy entries.
struct QJ_TOPOLOGY_EXPANDER_NODE_T {
    U8 deviceType;  // 2, 3 or 6
    U8 numPhy;
    U16 reserved;
    U32 deviceBitMap;  // 0 for a PCIe switch
    U64 sasAddr;       // for a PCIe switch its world-wide id
    QJ_TOPOLOGY_EXPANDER_PHY_T phyList[1];
};

struct QJ_TOPOLOGY_END_DEVICE_PHY_T {
    U64 sasAddr;
    U8 reserved[8];
};

struct QJ_TOPOLOGY_END_DEVICE_NODE_T {
    U8 deviceType;  // 4
    U8 numPhy;      // addresses recorded (1 or 2)
    U16 deviceId;   // QJ_TOPOLOGY_NO_DEVICE_ID when no drive-list entry holds the address
    U32 deviceBitMap;  // 0 for NVMe
    U32 reserved;
    QJ_TOPOLOGY_END_DEVICE_PHY_T phyList[QJ_TOPOLOGY_MAX_END_DEVICE_ADDRESSES];
};

#pragma pack(pop)

constexpr U32 QJ_TOPOLOGY_EXPANDER_NODE_HEAD = offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, phyList);
inline constexpr U32 qjTopologyExpanderNodeSize(U32 numPhy) {
    return QJ_TOPOLOGY_EXPANDER_NODE_HEAD + numPhy * sizeof(QJ_TOPOLOGY_EXPANDER_PHY_T);
}

static_assert(sizeof(QJ_TOPOLOGY_HEAD_PHY_T) == 8);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_PHY_T, attachedPhyId) == 0);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_PHY_T, attachedDeviceType) == 1);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_PHY_T, attachedDeviceOffset) == 2);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_PHY_T, reserved) == 4);

static_assert(sizeof(QJ_TOPOLOGY_HEAD_NODE_T) == 200);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_NODE_T, deviceType) == 0);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_NODE_T, reserved0) == 1);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_NODE_T, totalSize) == 2);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_NODE_T, reserved1) == 4);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_NODE_T, numPhy) == 7);
static_assert(offsetof(QJ_TOPOLOGY_HEAD_NODE_T, phyList) == 8);

static_assert(sizeof(QJ_TOPOLOGY_EXPANDER_PHY_T) == 8);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, attachedDeviceType) == 0);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, attachedPhyId) == 1);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, reserved0) == 2);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, attachedDeviceOffset) == 4);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_PHY_T, reserved1) == 6);

static_assert(QJ_TOPOLOGY_EXPANDER_NODE_HEAD == 16);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, deviceType) == 0);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, numPhy) == 1);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, reserved) == 2);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, deviceBitMap) == 4);
static_assert(offsetof(QJ_TOPOLOGY_EXPANDER_NODE_T, sasAddr) == 8);

static_assert(sizeof(QJ_TOPOLOGY_END_DEVICE_PHY_T) == 16);
static_assert(sizeof(QJ_TOPOLOGY_END_DEVICE_NODE_T) == 44);
static_assert(offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, deviceType) == 0);
static_assert(offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, numPhy) == 1);
static_assert(offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, deviceId) == 2);
static_assert(offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, deviceBitMap) == 4);
static_assert(offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, reserved) == 8);
static_assert(offsetof(QJ_TOPOLOGY_END_DEVICE_NODE_T, phyList) == 12);
