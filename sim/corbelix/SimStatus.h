// Statuses the simulated RAID access library answers: the access libraries'
// own numbering (0x80xx) for refusals of the library record, and firmware
// statuses (OXU_STAT) for what the controller itself refuses.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/TvTypes.h"

namespace corbelixsim {
namespace status {

constexpr U32 kOk = QJ_STATUS_SUCCESS;

constexpr U32 kLibInvalidController = QJ_STATUS_INVALID_CTRL;  // no controller at that index
constexpr U32 kLibBadPointer = 0x800B;                         // a null record or data pointer
constexpr U32 kLibBadSize = 0x800C;  // the data area is smaller than the record
constexpr U32 kLibInvalidCommand = QJ_STATUS_INVALID_CMD;  // unknown or unserved command
constexpr U32 kLibNoMemory = 0x8015;
constexpr U32 kLibOsFailure = 0x8017;         // the state folder could not be read or written
constexpr U32 kLibInvalidParameter = 0x8019;  // the host document cannot be run
constexpr U32 kLibNotInitialised = QJ_STATUS_LIB_NOT_INITIALIZED;
constexpr U32 kLibBusy = QJ_STATUS_CTRL_BUSY;

constexpr U32 kFwInvalidCmd = OXU_STAT_INVALID_CMD;    // a valid opcode not served (yet)
constexpr U32 kFwInvalidDcmd = OXU_STAT_INVALID_DCMD;  // an opcode the firmware does not know
constexpr U32 kFwInvalidParameter = OXU_STAT_INVALID_PARAMETER;  // direction, length, mailbox
constexpr U32 kFwDeviceNotFound = OXU_STAT_DEVICE_NOT_FOUND;     // nothing at that device address
constexpr U32 kFwPdTypeWrong = OXU_STAT_PD_TYPE_WRONG;           // e.g. STP to a SAS drive
constexpr U32 kFwScsiDoneWithError = OXU_STAT_SCSI_DONE_WITH_ERROR;  // the device said no

}  // namespace status
}  // namespace corbelixsim
