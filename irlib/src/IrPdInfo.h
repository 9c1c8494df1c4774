// Serves the drive commands of the integrated-RAID library: the drive list
// and the drive information record in the RAID firmware's layout (RAID
// member, hot-spare and foreign states, sizes from the RAID physical disk
// pages, protection information), the connected-port search, the locate
// indication with its fallback slot status, and the driver version record.
#pragma once

#include "irlib/src/IrPassThru.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/System/KxDrvDriverVersion.h"

namespace qjir {

// The connected-port search builds the topology map in a buffer this big
// and reads nothing past it.
constexpr U32 QJ_IR_PORT_MAP_SIZE = 32 * 1024;

// The drive list (KX_PD_LIST) into `list`, cut to `length` bytes: 0x800A
// for an unknown controller, 0x8015, else 0 (with no drive the header,
// size 32 and count 0, is still written).
U32 GetPDListIR(U32 ctrlId, void* list, U32 length);

// The drive information record of a cached device: 0x820C for an unknown
// device id, 0x8015, the standard INQUIRY's status, the VPD page 0x83
// read's for 0x7115, 0x820C and 0x7008, the SAS device page's, the RAID
// compatibility action's when it decides the block size; else 0.
U32 GetPDInfoFunc(U32 ctrlId, U16 deviceId, KX_PD_INFO* info);

// Bit n for head phy n of the adapter whose path leads to the device:
// 0x820C when none does, else the map builder's status.
U32 GetConnectedPortBitmap(U32 ctrlId, U16 deviceId, U8* bitmap);
// The search itself over a map of `size` bytes: no offset at or past `size`
// is read, and an expander seen before (by SAS address) is not entered
// again. 0 with the bitmap, or 0x820C.
U32 SearchPortMap(const U8* map, U32 size, U16 deviceId, U8* bitmap);

// 1 solid state, else 0 (also when INQUIRY fails); returns 0, or the status
// of a page read whose answer did not come back whole.
U32 GetPDMediaType(const DEVICE_SELECTION* sel, U8* mediaType);

// Starts (stopLocate 0) or stops the drive's identify indication. 0x820C
// for an unknown device, 0x8107 when the drive sits in no enclosure that
// can locate; a slot status that cannot be read fails it unwritten.
U32 LocatePD(U32 ctrlId, U16 deviceId, U8 stopLocate, QJ_PD_LOCATE_STEP_T* step = nullptr);
// A slot status worked out from the drive's RAID physical disk page 0.
U32 GetSlotStatus(U32 ctrlId, U8 physDiskNum, U16 devHandle, U32* slotStatus);
// One enclosure processor request (see QjSepRequest.h).
U32 FireSEPRequest(U32 ctrlId, U8* request);

// The driver version record: the status of the adapter information read.
U32 GetDriverVersionInfo(U32 ctrlId, KX_DRV_DRIVER_VERSION* record);

// Library commands (1, 4), (1, 19), (2, 0), (2, 8) and (2, 9).
U32 GetPDList(QJ_LIB_CMD_PARAM_T* p);
U32 GetDriverVersion(QJ_LIB_CMD_PARAM_T* p);
U32 GetPDInfo(QJ_LIB_CMD_PARAM_T* p);
U32 StartLocatePD(QJ_LIB_CMD_PARAM_T* p);
U32 StopLocatePD(QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjir
