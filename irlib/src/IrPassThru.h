// Serves the integrated-RAID library's device commands: the SCSI, SATA and
// SMP executors (a RAID member's SCSI commands go as RAID SCSI IO by its
// device handle and physical disk number), the SCSI questions the library
// asks its drives, and the pass-through commands of the tool.
#pragma once

#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

using qjcore::DEVICE_SELECTION;

// The SCSI executor: 0, 0x8015, 0x8017 (no reply), 0x4000 + IOC status, or
// the transport's status; the SCSI status and sense are kept in the record
// and decoded as the shared executor does. isRaidMember: the selection's
// physical disk number and handle address the drive.
U32 FireScsiCmd(const DEVICE_SELECTION* sel, QJ_SCSI_PASSTHRU_T* scsi, U8 isRaidMember);
U32 FireSATACmd(U32 ctrlId, QJ_STP_PASSTHRU_T* stp, U16 targetId);
// `record` is the plain SMP pass-through record (the HBA library's layout).
U32 FireSMPCmd(U32 ctrlId, void* record);

// SCSI questions over FireScsiCmd (10-second time-outs); a member or hot
// spare is addressed by its physical disk number when the selection has
// one. INQUIRY: the standard data for page 0 (unless evpd), else the VPD page.
U32 FireSCSIInquiry(const DEVICE_SELECTION* sel, U16 length, U8* buffer, U8 page, bool evpd = false);
// READ CAPACITY(10), then (16) when the 32-bit address is all ones: the
// last block's address.
U32 FireReadCapacity(const DEVICE_SELECTION* sel, U64* size, U8 isRaidMember);
// The 16-bit block length of READ CAPACITY(10); the LBPBE of (16).
U32 GetBlockSize(const DEVICE_SELECTION* sel, U16* blockLength);
U32 GetEmulatedBlockSize(const DEVICE_SELECTION* sel, U8* lbpbe);

// One log line through the library's writer, for the executors the library
// shares with the HBA library (their level is not this log's).
U32 IrLevelLog(U32 level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Library commands (6, 0), (6, 1), (6, 2).
U32 SendSCSIPassthru(QJ_LIB_CMD_PARAM_T* p);
U32 SendSMPPassthru(QJ_LIB_CMD_PARAM_T* p);
U32 SendSTPPassthru(QJ_LIB_CMD_PARAM_T* p);

// Emulated opcode 0x01130200.
U32 PrepareForPDFirmwareDownload(QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjir
