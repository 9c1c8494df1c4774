// Serves the library's device commands: the four pass-through executors that
// turn a SCSI, SATA, SMP or NVMe record into one MPI request, the library
// command wrappers over them, and the drive firmware download preparation.
// The library's own SCSI commands go through FireScsiCmd too.
#pragma once

#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjit {

// The NVMe request's sizes.
constexpr U32 QJ_NVME_REQUEST_HEAD = 36;
constexpr U32 QJ_NVME_REPLY_SIZE = 24;
constexpr U32 QJ_NVME_MAX_CMD_LENGTH = 128;
constexpr U32 QJ_NVME_MAX_ERR_RSP_LENGTH = 32;

// One MPI request's buffers (freed whichever way the caller leaves).
using qjcore::QJMpiRequest;

// Executors: 0, or a status of the pass-through (0x800C, 0x8015, 0x8017,
// 0x8104, 0x820C, 0x404C, 0x4000 + IOC status, 0x4091, or the transport's).
// Every length inside a record is taken as already checked against the room
// the caller gave it.
U32 FireScsiCmd(U32 ctrlId, QJ_SCSI_PASSTHRU_T* scsi);
// The record's own target id holds 8 bits only: the drive is addressed by
// the whole 16-bit target id the caller looked up.
U32 FireSATACmd(U32 ctrlId, QJ_STP_PASSTHRU_T* stp, U16 targetId);
// `record` is a QJ_SMP_PASSTHRU_EXT_T when extended, else the plain record.
U32 FireSMPCmd(U32 ctrlId, void* record, bool extended);
U32 FireNVMECmd(U32 ctrlId, QJ_NVME_ENCAPSULATION_T* nvme);

// Sense key, ASC and ASCQ of fixed or descriptor sense; false for any other
// format, which reads as ILLEGAL REQUEST, invalid command operation code.
bool DecodeScsiSense(const U8* sense, U8* key, U8* asc, U8* ascq);

using qjcore::DEVICE_SELECTION;

// SCSI command builders over FireScsiCmd: 0, 0x8015 when the record cannot
// be had, or FireScsiCmd's status. Each clears the caller's `length` bytes
// first and copies back what arrived only on success.
// Any data-in command of `cdbLength` bytes: at most `length` bytes of the
// answer into `buffer` (their count into `arrived` when given), and on
// failure the sense data (32 bytes) into `sense` when it is given.
U32 FireScsiDataIn(const DEVICE_SELECTION* sel, const U8* cdb, U8 cdbLength, U32 transfer, U16 timeout, U8* buffer,
                   U32 length, U8* sense, const char* fn, U32* arrived = nullptr);
// INQUIRY: the standard data for page 0, else the VPD page (0x84 stands for
// page 0x00); the allocation length is the whole 16 bits of `length`.
U32 FireSCSIInquiry(const DEVICE_SELECTION* sel, U16 length, U8* buffer, U8 page);
// SECURITY PROTOCOL IN, protocol 0x01, in 512-byte units; on failure the
// sense data (32 bytes) go to `sense` when it is given.
U32 FireSCSISecurityProtocolIn(const DEVICE_SELECTION* sel, U32 length, U8* buffer, U8* sense);
// A SAS drive's (intf 2) Phy Control and Discover mode page, else the ATA
// Information VPD page of a SATA drive.
U32 FireSCSIModesense(const DEVICE_SELECTION* sel, U32 length, U8* buffer, U8 intf);

// Library commands (6, 0), (6, 1), (6, 2), (6, 4) and (6, 5).
U32 SendSCSIPassthru(QJ_LIB_CMD_PARAM_T* p);
U32 SendSMPPassthru(QJ_LIB_CMD_PARAM_T* p);
U32 SendSTPPassthru(QJ_LIB_CMD_PARAM_T* p);
U32 SendNVMEEncapPassthru(QJ_LIB_CMD_PARAM_T* p);

// Emulated opcode 0x01130200: lets a drive reset into new firmware without
// being reported missing at once.
U32 PrepareForPDFirmwareDownload(QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjit
