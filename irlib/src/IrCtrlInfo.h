// Serves the integrated-RAID library's controller information: the
// controller record with its RAID capabilities and volume counts, the
// property and manufacturing-default records, health, the PHY and connector
// records, the emulated firmware commands with the configuration-page
// pass-throughs, version texts, the extended-image lookup and the small
// helpers the other parts of the library share.
#pragma once

#include "hbalib/src/core/QjHealth.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace qjir {

using qjcore::QJ_CTRL_HEALTH_T;

// Emulated firmware command opcodes this library serves itself.
constexpr U32 QJ_IR_DCMD_MFC_DEFAULTS_GET = 0x010E0201;
constexpr U32 QJ_IR_DCMD_PD_FW_DOWNLOAD_PREPARE = 0x01130200;
constexpr U32 QJ_IR_DCMD_GET_PHY_CONNECTIONS = 0x07010000;
constexpr U32 QJ_IR_DCMD_GET_CONNECTORS = 0x07030000;
constexpr U32 QJ_IR_DCMD_CONFIG_PAGE_PASSTHROUGH = 0x07040000;

// Bytes of the manufacturing-defaults record the caller must give.
constexpr U32 QJ_IR_MFC_DEFAULTS_BYTES = 76;

// Command (6, 3): 0x800C below 36 bytes (first), 0x800B, then by opcode;
// 0x800E for an opcode not served.
U32 SendDCMDPassthru(QJ_LIB_CMD_PARAM_T* p);
// The read-only configuration-page pass-through (nominal length table).
U32 GetSASConfigPageFunc(QJ_LIB_CMD_PARAM_T* p);
// The pass-through that also writes NVRAM (action 0x04); 0x8019 for an
// action it does not perform.
U32 ReadOrModifySASConfigPageFunc(QJ_LIB_CMD_PARAM_T* p);

// Command (1, 0) and its builder.
U32 GetCtrlInfo(QJ_LIB_CMD_PARAM_T* p);
U32 GetCtrlInfoFunc(U32 ctrlId, KX_CTRL_INFO* info);
// Command (1, 1): KX_CTRL_PROP (64 bytes).
U32 GetCtrlProp(QJ_LIB_CMD_PARAM_T* p);
// Opcode 0x010E0201 (76 bytes).
U32 GetMFCDefaults(QJ_LIB_CMD_PARAM_T* p);
// Commands (1, 20), (0, 5) and the record builder of one controller.
U32 GetCtrlHealthwithId(U32 ctrlId, QJ_CTRL_HEALTH_T* health);
U32 GetCtrlHealth(QJ_LIB_CMD_PARAM_T* p);
U32 GetSystemHealth(QJ_LIB_CMD_PARAM_T* p);
// Command (1, 26): hard reset of the adapter.
U32 ResetController(QJ_LIB_CMD_PARAM_T* p);

// Opcodes 0x07010000 and 0x07030000 and their builders.
U32 GetPHYConnections(QJ_LIB_CMD_PARAM_T* p);
U32 GetSASPhyConnection(U32 ctrlId, KX_SAS_PHY_CONNECTIONS* record);
U32 GetControllerConnectorInfo(U32 ctrlId, KX_SAS_CONNECTORS* record);

// "NN.NN.NN.NN" of the firmware image's package and FWVersion bytes (text
// of at least 16 bytes).
U32 GetPackageVersion(U32 ctrlId, char* text);
U32 GetFirmwareVersion(U32 ctrlId, char* text);

// Two characters of the chip revision name into text (at least 3 bytes).
U32 GetChipName(U16 deviceId, U8 revision, char* text);

// Bus type from the PCI capability list: *busType 1 PCI-X, 2 PCI Express,
// 0 neither. 0, 0x800A, or the failure of the space's read.
enum : U8 { QJ_IR_BUS_UNKNOWN = 0, QJ_IR_BUS_PCIX = 1, QJ_IR_BUS_PCIE = 2 };
U32 GetPCIBusType(U32 ctrlId, U8* busType);
// The walk itself over a 256-byte configuration space.
U8 PciBusTypeOfConfigSpace(const U8* config);

// Metadata bytes a volume keeps on each member (always 512).
U32 GetMetaDataSize(U32 flags);
// The stripe code of a supported-stripe map: its lowest set bit; 7 for 0.
U8 ConvertStripeToMRFormat(U32 map);
// Members counted as failing predictively (always 0).
U16 GetCtrlPredictFailCount(U32 ctrlId);

// The extended image of `type` inside the `imageSize` bytes at `image`:
// 0 with *found/*foundSize set, 0x800A unknown controller, 0x800B, the IOC
// page 0 status, 0x8128 when no header of the chain matches (the chain
// ends at 0, at an offset outside the image or one not past the last).
U32 GetFirmwareExtendedImage(U32 ctrlId, const U8* image, U32 imageSize, const U8** found, U32* foundSize,
                             U8 type);

}  // namespace qjir
