// The nodes of the SAS topology that the enclosure command walks from the
// controller's PHYs outward, and the map it leaves behind: which expander
// belongs to which enclosure. Nodes live in one fixed block and link to each
// other by 32-bit byte offsets from its start, so that every byte of the
// block can be reached.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

constexpr size_t kTopologyNodeBufferBytes = 150856;
constexpr size_t kTopologyMaxExpanders = 128;
constexpr size_t kTopologyMaxMapEntries = 128;
constexpr size_t kTopologyHeadPhys = 24;
constexpr size_t kTopologyEndDevicePaths = 2;

enum _TOPOLOGY_DEVICE_TYPE : U8 {
    NO_DEVICE = 0,
    IOC = 1,
    EDGE_EXPANDER = 2,
    FANOUT_EXPANDER = 3,
    END_DEVICE = 4,
};

#pragma pack(push, 1)

union TOPOLOGY_DEVICE_BITMAP {
    struct {
        U32 SSPInitiator : 1;
        U32 STPInitiator : 1;
        U32 SMPInitiator : 1;
        U32 SATAHost : 1;
        U32 SSPTarget : 1;
        U32 STPTarget : 1;
        U32 SMPTarget : 1;
        U32 SATADevice : 1;
        U32 reserved : 24;
    } bits;
    U32 deviceWord;
};

struct TOPOLOGY_HEAD_PHY_T {
    U8 attachedPhyId;
    U8 attachedDeviceType;  // _TOPOLOGY_DEVICE_TYPE
    U8 isDisabled : 1;      // no connector and nothing attached
    U8 rsrvd : 7;
    U8 reserved;
    U32 attachedDeviceOffset;
};

struct TOPOLOGY_HEAD_NODE_T {
    U8 deviceType;  // IOC
    U8 reserved;
    U8 reserved1;
    U8 numPhy;
    U32 totalSize;
    TOPOLOGY_HEAD_PHY_T phyList[kTopologyHeadPhys];
};

struct TOPOLOGY_EXPANDER_PHY_T {
    U8 attachedDeviceType;
    U8 attachedPhyId;
    U8 reserved[2];
    U32 attachedDeviceOffset;
};

// Followed by numPhy TOPOLOGY_EXPANDER_PHY_T.
struct TOPOLOGY_EXPANDER_NODE_T {
    U8 deviceType;  // EDGE_EXPANDER or FANOUT_EXPANDER
    U8 numPhy;
    U8 reserved[2];
    TOPOLOGY_DEVICE_BITMAP deviceBitMap;
    U64 sasAddr;
    U64 enclLogID;
    U16 enclId;
    U8 reserved2[6];
    U64 sesSASAddr;
    U16 zoningEnabled;
    U16 IOUnitPortNum;
};

struct TOPOLOGY_END_DEVICE_PHY_T {
    U64 sasAddr;
    U32 reserved[2];
};

struct TOPOLOGY_END_DEVICE_NODE_T {
    U8 deviceType;  // END_DEVICE
    U8 numPhy;      // paths recorded
    U16 deviceId;
    TOPOLOGY_DEVICE_BITMAP deviceBitMap;
    U32 reserved;
    U32 reserved2;
    TOPOLOGY_END_DEVICE_PHY_T phyList[kTopologyEndDevicePaths];
};

#pragma pack(pop)

static_assert(sizeof(TOPOLOGY_DEVICE_BITMAP) == 4, "device bitmap");
static_assert(sizeof(TOPOLOGY_HEAD_PHY_T) == 8, "head phy");
static_assert(offsetof(TOPOLOGY_HEAD_PHY_T, attachedPhyId) == 0, "attachedPhyId");
static_assert(offsetof(TOPOLOGY_HEAD_PHY_T, attachedDeviceType) == 1, "attachedDeviceType");
static_assert(offsetof(TOPOLOGY_HEAD_PHY_T, attachedDeviceOffset) == 4, "attachedDeviceOffset");
static_assert(sizeof(TOPOLOGY_HEAD_NODE_T) == 200, "head node");
static_assert(offsetof(TOPOLOGY_HEAD_NODE_T, deviceType) == 0, "deviceType");
static_assert(offsetof(TOPOLOGY_HEAD_NODE_T, numPhy) == 3, "numPhy");
static_assert(offsetof(TOPOLOGY_HEAD_NODE_T, totalSize) == 4, "totalSize");
static_assert(offsetof(TOPOLOGY_HEAD_NODE_T, phyList) == 8, "phyList");
static_assert(sizeof(TOPOLOGY_EXPANDER_PHY_T) == 8, "expander phy");
static_assert(offsetof(TOPOLOGY_EXPANDER_PHY_T, attachedDeviceType) == 0, "attachedDeviceType");
static_assert(offsetof(TOPOLOGY_EXPANDER_PHY_T, attachedPhyId) == 1, "attachedPhyId");
static_assert(offsetof(TOPOLOGY_EXPANDER_PHY_T, attachedDeviceOffset) == 4, "offset");
static_assert(sizeof(TOPOLOGY_EXPANDER_NODE_T) == 44, "expander node");
static_assert(offsetof(TOPOLOGY_EXPANDER_NODE_T, numPhy) == 1, "numPhy");
static_assert(offsetof(TOPOLOGY_EXPANDER_NODE_T, deviceBitMap) == 4, "deviceBitMap");
static_assert(offsetof(TOPOLOGY_EXPANDER_NODE_T, sasAddr) == 8, "sasAddr");
static_assert(offsetof(TOPOLOGY_EXPANDER_NODE_T, enclLogID) == 16, "enclLogID");
static_assert(offsetof(TOPOLOGY_EXPANDER_NODE_T, enclId) == 24, "enclId");
static_assert(offsetof(TOPOLOGY_EXPANDER_NODE_T, sesSASAddr) == 32, "sesSASAddr");
static_assert(offsetof(TOPOLOGY_EXPANDER_NODE_T, zoningEnabled) == 40, "zoningEnabled");
static_assert(offsetof(TOPOLOGY_EXPANDER_NODE_T, IOUnitPortNum) == 42, "IOUnitPortNum");
static_assert(sizeof(TOPOLOGY_END_DEVICE_PHY_T) == 16, "end device path");
static_assert(sizeof(TOPOLOGY_END_DEVICE_NODE_T) == 48, "end device node");
static_assert(offsetof(TOPOLOGY_END_DEVICE_NODE_T, numPhy) == 1, "numPhy");
static_assert(offsetof(TOPOLOGY_END_DEVICE_NODE_T, deviceId) == 2, "deviceId");
static_assert(offsetof(TOPOLOGY_END_DEVICE_NODE_T, deviceBitMap) == 4, "deviceBitMap");
static_assert(offsetof(TOPOLOGY_END_DEVICE_NODE_T, phyList) == 16, "phyList");

// One expander whose enclosure device (SES target) the walk recognised.
struct SAS_ADDRESS_ENCLID_MAP {
    U64 sasAddr;
    U64 enclLogID;
    U16 enclId;
    U16 numPhys;
    U16 portNum;
    U8 zoningEnabled;
};

// An expander met by the walk. Every PHY number a DISCOVER or REPORT
// GENERAL can name (0-255) has its flag.
struct QJ_EXPANDER_VISITED_T {
    U32 ptr;  // offset of its node
    U64 sasAddrVisited;
    U8 phyVisited[256];
    U32 visitedFlag;
    U32 parent;  // offset of the node it was first reached from (0: the controller)
};

// A drive of the drive list met by the walk (same index as the list).
struct QJ_PD_VISITED_T {
    U32 ptr;  // offset of its end-device node
    U32 visited;
    U16 IOUnitPortNum;
};
