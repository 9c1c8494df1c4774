// Serves the drive commands of the HBA library: the drive list and the drive
// information record in the RAID firmware's layout, built from the device
// cache and from commands sent to the drive, the drive's allowed operations,
// its locate indication through the enclosure processor, the driver version
// record, and the device pages and SCSI questions they are built from.
#pragma once

#include "hbalib/src/common/source/ItPassThru.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/System/KxDrvDriverVersion.h"

namespace qjit {

// At most this many LUNs of a drive are asked and summed.
constexpr U32 QJ_MAX_LUNS = 32;

// The drive list (KX_PD_LIST) into `list`, cut to `length` bytes: 0x800A
// for an unknown controller; 0 without touching the record when no device
// is cached; else the status of the manufacturing page 7 read (the list is
// filled either way).
U32 GetPDListIT(U32 ctrlId, void* list, U32 length);

// The drive information record of a cached device: 0x820C for an unknown
// controller or device id, the standard INQUIRY's status when it fails,
// the VPD page 0x83 read's for 0x7115, 0x820C and 0x7008, READ CAPACITY's
// 0x820C, 0x8015 without memory; else 0 (later reads degrade the record).
U32 GetPDInfoFunc(U32 ctrlId, U16 deviceId, KX_PD_INFO* info);
// Starts (stopLocate 0) or stops the drive's identify indication: the slot
// status is read from the enclosure processor, then written back with the
// identify bit changed. 0x820C for an unknown controller or device, 0x8107
// when the drive sits in no enclosure that can locate; a read that fails
// ends the locate with its status and nothing is written.
U32 LocatePD(U32 ctrlId, U16 deviceId, U8 stopLocate, QJ_PD_LOCATE_STEP_T* step = nullptr);
// The driver version record: the status of the adapter information read.
U32 GetDriverVersionInfo(U32 ctrlId, KX_DRV_DRIVER_VERSION* record);

// Library commands (2, 0), (2, 8), (2, 9) and (2, 20).
U32 GetPDInfo(QJ_LIB_CMD_PARAM_T* p);
U32 StartLocatePD(QJ_LIB_CMD_PARAM_T* p);
U32 StopLocatePD(QJ_LIB_CMD_PARAM_T* p);
U32 GetPDAllowedOperation(QJ_LIB_CMD_PARAM_T* p);

// An MPI SCSI enclosure processor request (32 bytes, Action at byte 4,
// SlotStatus at 12, Slot at 28, EnclosureHandle at 30): 0 with the reply's
// SlotStatus put in the request, the transport's status, 0x4000 + the
// masked IOC status, or 0x8017 for a reply the driver left untouched.
U32 FireSEPRequest(U32 ctrlId, U8* request);

// The drive questions.
// READ CAPACITY(16), else (10): the number of blocks (the last block's
// address + 1; 0 when READ CAPACITY(10) cannot tell), the block length and
// the logical blocks per physical block exponent.
U32 FireReadCapacity(const DEVICE_SELECTION* sel, U64* blocks, U16* blockLength, U8* lbpbe);
// The drive's LUN numbers (at most QJ_MAX_LUNS, only from bytes that
// arrived); 0x820C when the target id is not a cached device.
U32 GetLunInfo(U32 ctrlId, U16 targetId, U32* count, U8* luns);
// 1 solid state, 0 rotating, 0xFF when the drive does not say; returns 0,
// or the status of a page read whose answer did not come back whole.
U32 GetPDMediaType(U32 ctrlId, U16 targetId, U16 devHandle, U8* mediaType);
// The KX_PD_SPEED of a SAS or SATA drive from its own pages (intf of the
// record's state); *lost (may be null) gets the status of a page read whose
// answer did not come back whole, else 0.
U8 GetDeviceSpeed(const DEVICE_SELECTION* sel, const KX_PD_INFO* info, U32* lost = nullptr);
// A SAS link rate code (0x8-0xC) as KX_PD_SPEED; 0 for any other.
U8 SasLinkRateCode(U8 rate);
// ILLEGAL REQUEST, invalid command operation code (an unknown sense format
// counts as one).
bool isInvalidCommand(const U8* sense);

// Device page getters (page form in the selection: 0 get-next after the
// handle, else by handle; expander page 1: 1 phy 0, 2 the selection's phy).
U32 GetSASDevicePage0(const DEVICE_SELECTION* sel, U8** page);
U32 GetSASEnclosurePage0(const DEVICE_SELECTION* sel, U8** page);
U32 GetSASExpanderPage0(const DEVICE_SELECTION* sel, U8** page);
U32 GetSASExpanderPage1(const DEVICE_SELECTION* sel, U8** page);
U32 GetPCIEDevicePage0(const DEVICE_SELECTION* sel, U8** page);
U32 GetPCIEDevicePage2(const DEVICE_SELECTION* sel, U8** page);

}  // namespace qjit
