// SAS and PCIe configuration records of a RAID controller: connector names,
// PHY connections, PCIe lane connections and the multiplexer modes. Shared
// byte for byte with the firmware and the simulated access library.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_SAS_CONNECTOR_INFO {
    U8 location;
    U8 quadPhyMap[2];
    U8 sasMuxIndex;
    char name[16];  // NUL-terminated when shorter than 16 characters
};

struct KX_SAS_CONNECTORS {
    U32 count;
    U32 reserved;
    KX_SAS_CONNECTOR_INFO connectors[8];
};

struct KX_SAS_PHY_CONNECTION {
    U64 sasAddr;
    U8 phyIdentifier;
    struct {
        U8 disableSASLinkSpeedControl : 1;
        U8 reserved1 : 7;
    } options;
    U8 reserved2;
    U8 connectorIndex;  // 0xFF: none
    // One little-endian word over bytes 12-15; the port number straddles
    // bytes 13 and 14.
    struct {
        U32 deviceType : 3;
        U32 deviceIsSata : 1;
        U32 smpInitiator : 1;
        U32 stpInitiator : 1;
        U32 sspInitiator : 1;
        U32 smpTarget : 1;
        U32 stpTarget : 1;
        U32 sspTarget : 1;
        U32 disabled : 1;
        U32 sasPortNumber : 6;
        U32 sasPortNumberValid : 1;
        U32 linkSpeedControl : 6;
        U32 currentSpeed : 8;
    } attached;
};

struct KX_SAS_PHY_CONNECTIONS {
    U32 count;
    U32 reserved;
    KX_SAS_PHY_CONNECTION phy[24];
};

// A PHY's link-speed setting, as the set-link-speed request takes it.
enum KX_SAS_PHY_LINK_SPEED : U8 {
    KX_SAS_PHY_LINK_SPEED_NO_LIMIT = 0,
    KX_SAS_PHY_LINK_SPEED_1_5G = 1,
    KX_SAS_PHY_LINK_SPEED_3G = 2,
    KX_SAS_PHY_LINK_SPEED_6G = 4,
    KX_SAS_PHY_LINK_SPEED_12G = 8,
    KX_SAS_PHY_LINK_SPEED_22_5G = 16,
    KX_SAS_PHY_LINK_SPEED_UNKNOWN = 0xFF,
};

enum KX_PCIE_DEVICE_TYPE : U8 {
    KX_PCIE_DEVICE_NO_DEVICE = 0,
    KX_PCIE_DEVICE_SWITCH = 1,
    KX_PCIE_DEVICE_NVME = 3,
    KX_PCIE_DEVICE_SCSI = 4,
};

// Lane speeds; the supported speeds of a lane are a set of these bits.
enum KX_PCIE_LANE_SPEED : U8 {
    KX_PCIE_LANE_SPEED_UNKNOWN = 0,
    KX_PCIE_LANE_SPEED_2_5GT = 1,
    KX_PCIE_LANE_SPEED_5GT = 2,
    KX_PCIE_LANE_SPEED_8GT = 4,
    KX_PCIE_LANE_SPEED_16GT = 8,
};

struct KX_PCIE_LANE_CONNECTION {
    U64 wwid;
    U16 laneIdentifier;
    U8 currentClkMode : 2;
    U8 deviceType : 4;  // KX_PCIE_DEVICE_TYPE
    U8 reserved2 : 2;
    U8 connectorIndex;
    U8 supportedLaneSpeed;  // KX_PCIE_LANE_SPEED bits
    U8 disabled : 1;
    U8 pcieLinkNumber : 6;
    U8 linkNumberValid : 1;
    U8 laneSpeedControl;
    U8 currentSpeed;
};

struct KX_PCIE_LANE_CONNECTIONS {
    U32 count;
    U32 reserved;
    KX_PCIE_LANE_CONNECTION lane[24];
};

enum SAS_MUX_MODE : U8 {
    SAS_MUX_NO_MUX = 0,
    SAS_MUX_INTERNAL = 1,
    SAS_MUX_EXTERNAL = 2,
    SAS_MUX_AUTO = 3,
};

struct KX_SAS_MUX_LIST {
    U8 sasMuxCount;
    U8 sasMuxMode[4];  // SAS_MUX_MODE
};

#pragma pack(pop)

static_assert(sizeof(KX_SAS_CONNECTOR_INFO) == 20);
static_assert(offsetof(KX_SAS_CONNECTOR_INFO, location) == 0);
static_assert(offsetof(KX_SAS_CONNECTOR_INFO, quadPhyMap) == 1);
static_assert(offsetof(KX_SAS_CONNECTOR_INFO, sasMuxIndex) == 3);
static_assert(offsetof(KX_SAS_CONNECTOR_INFO, name) == 4);

static_assert(sizeof(KX_SAS_CONNECTORS) == 168);
static_assert(offsetof(KX_SAS_CONNECTORS, count) == 0);
static_assert(offsetof(KX_SAS_CONNECTORS, reserved) == 4);
static_assert(offsetof(KX_SAS_CONNECTORS, connectors) == 8);

static_assert(sizeof(KX_SAS_PHY_CONNECTION) == 16);
static_assert(offsetof(KX_SAS_PHY_CONNECTION, sasAddr) == 0);
static_assert(offsetof(KX_SAS_PHY_CONNECTION, phyIdentifier) == 8);
static_assert(offsetof(KX_SAS_PHY_CONNECTION, options) == 9);
static_assert(offsetof(KX_SAS_PHY_CONNECTION, reserved2) == 10);
static_assert(offsetof(KX_SAS_PHY_CONNECTION, connectorIndex) == 11);
static_assert(offsetof(KX_SAS_PHY_CONNECTION, attached) == 12);

static_assert(sizeof(KX_SAS_PHY_CONNECTIONS) == 392);
static_assert(offsetof(KX_SAS_PHY_CONNECTIONS, count) == 0);
static_assert(offsetof(KX_SAS_PHY_CONNECTIONS, reserved) == 4);
static_assert(offsetof(KX_SAS_PHY_CONNECTIONS, phy) == 8);

static_assert(sizeof(KX_PCIE_LANE_CONNECTION) == 16);
static_assert(offsetof(KX_PCIE_LANE_CONNECTION, wwid) == 0);
static_assert(offsetof(KX_PCIE_LANE_CONNECTION, laneIdentifier) == 8);
static_assert(offsetof(KX_PCIE_LANE_CONNECTION, connectorIndex) == 11);
static_assert(offsetof(KX_PCIE_LANE_CONNECTION, supportedLaneSpeed) == 12);
static_assert(offsetof(KX_PCIE_LANE_CONNECTION, laneSpeedControl) == 14);
static_assert(offsetof(KX_PCIE_LANE_CONNECTION, currentSpeed) == 15);

static_assert(sizeof(KX_PCIE_LANE_CONNECTIONS) == 392);
static_assert(offsetof(KX_PCIE_LANE_CONNECTIONS, count) == 0);
static_assert(offsetof(KX_PCIE_LANE_CONNECTIONS, reserved) == 4);
static_assert(offsetof(KX_PCIE_LANE_CONNECTIONS, lane) == 8);

static_assert(sizeof(KX_SAS_MUX_LIST) == 5);
static_assert(offsetof(KX_SAS_MUX_LIST, sasMuxCount) == 0);
static_assert(offsetof(KX_SAS_MUX_LIST, sasMuxMode) == 1);
