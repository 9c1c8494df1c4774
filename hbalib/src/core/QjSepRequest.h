// Serves the drive locate of both access libraries: one MPI SCSI enclosure
// processor request (function 0x18) to an adapter, with the reply sentinel
// on the native channel, so that a reply the driver left untouched is never
// read as a slot status.
#pragma once

#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// Request layout (32 bytes): Action at 4, Flags at 5, SlotStatus at 12,
// Slot at 28, EnclosureHandle at 30; the reply's SlotStatus at 20.
constexpr U32 QJ_SEP_REQUEST_SIZE = 32;
constexpr U32 QJ_SEP_SLOT_STATUS = 12;
constexpr U32 QJ_SEP_ACTION = 4;
constexpr U32 QJ_SEP_FLAGS = 5;
constexpr U32 QJ_SEP_SLOT = 28;
constexpr U32 QJ_SEP_ENCLOSURE_HANDLE = 30;
constexpr U8 QJ_SEP_ACTION_WRITE = 0x00;
constexpr U8 QJ_SEP_ACTION_READ = 0x01;
constexpr U8 QJ_SEP_FLAGS_ENCLOSURE_SLOT = 0x01;
constexpr U32 QJ_SEP_SLOT_IDENTIFY_REQUEST = 0x00020000;

enum class QJSepOutcome { Ok, NoMemory, NoReply, Transport, IocStatus };

// Sends `request` (QJ_SEP_REQUEST_SIZE bytes; its function and routing bytes
// are set here): 0 with the reply's SlotStatus put into the request, 0x8015,
// 0x8017 for no reply, the transport's status, or 0x4000 + the masked IOC
// status. *outcome says which (for each library's own messages).
U32 QJFireSEPRequest(QJDriverChannel& ch, U32 ctrlId, U8* request, QJSepOutcome* outcome, U16* iocStatus);

// The step record a locate command carries (null for a locate in one
// command), or 0x800C for a buffer that is not one, 0x8019 for an unknown
// step.
U32 QJLocateStepOf(const QJ_LIB_CMD_PARAM_T* p, QJ_PD_LOCATE_STEP_T** step);

// The locate of one slot through `fire` (the library's own SEP request):
// its status read and written back with only the identify request changed,
// or, with a step record, only read into it or only written from it. A
// status that was never read is never written: it would set or clear the
// slot's other indications. 0 or the failing request's status.
U32 QJLocateSlot(U32 (*fire)(U32 ctrlId, U8* request), QJLogFn log, U32 ctrlId, U16 enclosure, U16 slot,
                 bool stop, QJ_PD_LOCATE_STEP_T* step);

}  // namespace qjcore
