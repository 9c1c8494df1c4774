// Serves the pass-through executors of both access libraries: one SCSI,
// SATA or SMP record turned into one MPI request (for SCSI: SCSI IO, or RAID
// SCSI IO for a member of an integrated-RAID volume), sent with the reply
// sentinel, the answer copied back and judged. For SCSI the status and sense
// are kept in the record and decoded, with the retries a library's policy
// allows. The libraries differ only in the policy and the hooks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// Request sizes and the buffers of a SCSI request.
constexpr U32 QJ_SCSI_IO_REQUEST_SIZE = 96;
constexpr U32 QJ_SCSI_IO_REPLY_SIZE = 256;
constexpr U32 QJ_PASSTHRU_SENSE_SIZE = 256;

// Addresses one device (or volume) for a library's executors, SCSI
// questions and page getters; callers zero it before each use.
typedef struct _DEVICE_SELECTION {
    U32 ctrlId;
    U8 bus;
    U16 targetId;
    U16 devHandle;
    U8 physDiskNumOrLun;  // a LUN, or an integrated-RAID member's physical disk number (0xFF: none)
    U8 phyNum;
    U8 pageForm;
} DEVICE_SELECTION;
// A device by target id and handle; a LUN (or member number) and a page form when given.
inline DEVICE_SELECTION QJSelect(U32 ctrlId, U16 targetId, U16 handle, U8 physDiskNumOrLun = 0, U8 pageForm = 0) {
    return {ctrlId, 0, targetId, handle, physDiskNumOrLun, 0, pageForm};
}

// Log lines go through the library's own writer (level as the HBA library
// numbers them; "%s" is the function's name).
using QJLogFn = U32 (*)(U32 level, const char* format, ...);

// Whether an INQUIRY that failed with `rval` leaves the device list not
// whole: the adapter failed the question (an IOC status) or the driver did
// (no reply, a reply cut short, a refused call), so the device may well be
// there. Only the device's own answer (a CHECK CONDITION, a bad SCSI status)
// or a device that is gone leaves it out of the list.
bool QJInquiryFailsList(U32 rval);

// What one library's SCSI executor does differently.
struct QJScsiPolicy {
    QJLogFn log;
    // Retry limit of a command whose CDB starts with `opcode`.
    U32 (*retryLimit)(U8 opcode);
    // NOT READY, becoming ready (ASC 0x04) with ASCQ 0x1C asks for a retry.
    bool retryFormatInProgress;
    // A SCSI status other than GOOD and CHECK CONDITION asks for a retry
    // (three at most), and the IOC-terminated statuses do.
    bool retryScsiStatus;
    bool retryTerminated;
    // IOC status 0x0043: true returns 0x820C at once; false is 0x4043, sent
    // again only when the sense asked for it.
    bool deviceGoneIsNotFound;
};

// Where a SCSI request goes: the device handle, and for a RAID member the
// RAID SCSI IO function with its physical disk number.
struct QJScsiAddress {
    U16 devHandle = 0;
    bool raidMember = false;
    U8 physDiskNum = 0;
};

// One MPI request's buffers: the sizes set by the constructor (and the data
// sizes by the caller), allocated zero-filled by QJAllocateMpiBuffers, freed
// whichever way the caller leaves.
struct QJMpiRequest {
    QJ_MPI_IOCTL_T mpi;
    QJMpiRequest(U32 ctrlId, U32 timeout, U32 messageSize, U32 replySize, U32 senseSize);
    ~QJMpiRequest();
    QJMpiRequest(const QJMpiRequest&) = delete;
    QJMpiRequest& operator=(const QJMpiRequest&) = delete;
};

// Sense key, ASC and ASCQ of fixed or descriptor sense; false for any other
// format, which reads as ILLEGAL REQUEST, invalid command operation code.
bool QJDecodeScsiSense(const U8* sense, U8* key, U8* asc, U8* ascq);

// Allocates every buffer of the request whose size is set; false (logged as
// `fn`'s, with everything freed) when one cannot be had.
bool QJAllocateMpiBuffers(QJ_MPI_IOCTL_T* mpi, QJLogFn log, const char* fn);

// Runs one SCSI pass-through record (its data follows the 64-byte head):
// 0, 0x404C (CHECK CONDITION with sense), 0x8015, 0x8017 (no reply), 0x8104
// (direction 3), 0x820C (device gone, when the policy says so), 0x4000 +
// IOC status, or the transport's status. `scsiStatus` and the sense in the
// record always tell what the last attempt was answered.
U32 QJFireScsiCmd(QJDriverChannel& ch, const QJScsiPolicy& policy, U32 ctrlId, const QJScsiAddress& to,
                  QJ_SCSI_PASSTHRU_T* scsi);

// One data-in command as a SCSI record of its own (data behind the head):
// `length` bytes of `buffer` cleared first; fire(record) runs it through
// the library's executor. On success what arrived (at most `length`) is
// copied back, its count into *arrived when given; on failure the sense
// goes to `sense` (32 bytes) when given. 0x8015 (logged as `fn`'s when a
// log is given) when the record cannot be had, else fire's status.
template <typename Fire>
U32 QJScsiDataIn(U16 targetId, U8 lun, const U8* cdb, U8 cdbLength, U32 transfer, U16 timeout, U8* buffer,
                 U32 length, U8* sense, U32* arrived, QJLogFn log, const char* fn, Fire fire) {
    if (arrived != nullptr)
        *arrived = 0;
    std::memset(buffer, 0, length);
    std::unique_ptr<U8, decltype(&std::free)> bytes(
        static_cast<U8*>(qjcore::QJZeroAlloc(sizeof(QJ_SCSI_PASSTHRU_T) + transfer)), &std::free);
    if (!bytes) {
        if (log != nullptr)
            log(8, "%s: Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    auto* h = reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(bytes.get());
    h->targetId = targetId;
    h->lun = lun;
    h->cmd = QJ_CMD_OP_PD_SCSI;
    h->dir = QJ_DIR_READ;
    h->timeout = timeout;
    h->cdbLength = cdbLength;
    std::memcpy(h->cdb, cdb, cdbLength);
    h->dataSize = transfer;
    const U32 rval = fire(h);
    if (rval == 0) {
        const U32 n = std::min(length, h->dataSize);
        std::memcpy(buffer, bytes.get() + sizeof *h, n);
        if (arrived != nullptr)
            *arrived = n;
    } else if (sense != nullptr) {
        std::memcpy(sense, h->pRequestSenseData, sizeof h->pRequestSenseData);
    }
    return rval;
}

// Whether a failed data-in request's answer never came back whole: no
// reply, a reply cut before its status or another request's, or the
// transport's own failure. What its area holds is not the device's answer,
// so a record built from it is not whole either, unlike the answer of a
// device that refused the question, which tells what the drive lacks.
inline bool QJAnswerNotWhole(U32 rval) {
    return rval == QJ_STATUS_OS_CMD_FAILED;
}

// An INQUIRY of `length` bytes: the standard data, or with evpd a VPD page.
inline std::array<U8, 6> QJInquiryCdb(bool evpd, U8 page, U16 length) {
    return {0x12, U8(evpd ? 0x01 : 0x00), page, U8(length >> 8), U8(length), 0};
}

// A record's own lengths stay inside the room the caller gave it, or the
// executor would read or write past the caller's buffer.
inline bool QJRecordFits(const QJ_LIB_CMD_PARAM_T* p, U64 head, U64 a, U64 b = 0) {
    return head + a + b <= p->dataSize;
}
// The checks of a pass-through command's record of `head` bytes: 0x800C
// below the head, 0x800B without a record, 0x800C when the lengths it holds
// (`lengths` of the record, summed) reach past the caller's room; else 0.
template <typename Record, typename Lengths>
U32 QJCheckPassThruRecord(const QJ_LIB_CMD_PARAM_T* p, U32 head, Lengths lengths) {
    if (p->dataSize < head)
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (!QJRecordFits(p, head, lengths(*static_cast<const Record*>(p->pData))))
        return QJ_STATUS_INVALID_DATA_SIZE;
    return 0;
}

// The library services the SATA and SMP executors call.
struct QJPassThruHooks {
    QJLogFn log;
    void (*hexDump)(const char* title, const void* data, U32 length);
    // The device handle of a drive's target id: 0 or the failing status.
    U32 (*mapHandle)(U32 ctrlId, U16 targetId, U16* handle);
};
// The mapHandle of a library's bus/target lookup: a drive's handle on bus 0.
template <U32 (*Lookup)(U32 ctrlId, S32 bus, S32 target, S32* handle, U8 isVolume)>
U32 QJMapDriveHandle(U32 ctrlId, U16 targetId, U16* handle) {
    S32 h = -1;
    const U32 rval = Lookup(ctrlId, 0, targetId, &h, 0);
    *handle = static_cast<U16>(h);
    return rval;
}

// SMP request and reply heads; SATA request and reply sizes, and where a
// SATA reply holds the status FIS (with the status-control registers and the
// transfer count behind it).
constexpr U32 QJ_SMP_REQUEST_HEAD = 32;
constexpr U32 QJ_SMP_REPLY_HEAD = 24;
constexpr U32 QJ_SATA_REQUEST_SIZE = 48;
constexpr U32 QJ_SATA_REPLY_SIZE = 48;
constexpr U32 QJ_SATA_REPLY_FIS_OFFSET = 20;
constexpr U32 QJ_SATA_REPLY_FIS_ROOM = 28;

// One SATA pass-through record (FIS response area, then data, behind its
// 40-byte head), addressed by the drive's whole target id: 0, 0x8015,
// 0x8017, 0x8104, the mapping's status, 0x4000 + IOC status, or the
// transport's status.
U32 QJFireSATACmd(QJDriverChannel& ch, const QJPassThruHooks& hooks, U32 ctrlId, QJ_STP_PASSTHRU_T* stp,
                  U16 targetId);
// One SMP record: extended (QJ_SMP_PASSTHRU_EXT_T, its own port) or plain
// (port 0xFF). 0 (also for an expander's own failure: connectionStatus tells
// it), 0x4091 (response cut to the buffer), 0x8015, 0x8017, 0x4000 + IOC
// status, or the transport's status.
U32 QJFireSMPCmd(QJDriverChannel& ch, const QJPassThruHooks& hooks, U32 ctrlId, void* record, bool extended);

// How a library readies the adapter for a drive firmware download, so that
// a drive resetting into its new firmware is not reported missing at once.
struct QJFwPrepareRules {
    QJLogFn log;
    // 0 with the drive's physical disk number (0xFF: no volume member), or the failing status.
    U32 (*lookup)(U32 ctrlId, U16 deviceId, const char* fn, U8* physDiskNum);
    // Failure texts (level 8, null: silent), then both delays as read (level 2).
    const char *nullData, *noMemory, *readFailed, *writeFailed, *delays;
    bool shortPageLogged;          // a short page logged as a failed read
    U8 defaultUpdateTime;          // for an update time of 0 (0: kept)
    bool reportAtLeastUpdateTime;  // a missing report delay no shorter than the update time
    U8 ioMissingDelay;             // for a missing IO delay (0: left alone)
    U16 controlFlags;              // set with the report delay
    U32 (*readyMember)(U32 ctrlId, U8 physDiskNum, U8 updateTime);  // null: members as others
};
// `p` holds a QJ_DCMD_INPUT_T: mbox.s[0] the device id, pData the download's parameters.
U32 QJPrepareForPdFirmwareDownload(const QJFwPrepareRules& r, QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjcore
