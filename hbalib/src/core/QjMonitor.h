// Serves the enclosure monitors of both access libraries with the steps they
// take alike: the previous status of each enclosure that discovery reads
// first and each comparison replaces, the event records of the changes, and
// discovery's pass over the drive list. Where a library keeps its records
// and how it words its descriptions is its QJMonitorProfile.
#pragma once

#include <memory>
#include <vector>

#include "hbalib/src/core/QjEnclMonitor.h"
#include "hbalib/src/core/QjMutex.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjcore {

// One entry of a controller's drive firmware-revision list.
struct QJFwRev {
    char revision[4];  // no terminating zero
    U64 sasAddress;
};

// A drive of the list as the revision comparison sees it.
struct QJMonitorDrive {
    U16 deviceId;
    U8 enclIndex;
    U8 slotNumber;
    U64 sasAddress;
    bool followed;  // its revision is compared
    bool silent;    // a changed revision raises no event
};

struct QJMonitorProfile {
    QJLogFn log;
    const char* eol;  // what ends a line of the library's log
    // The controller's command lock; null for a controller the library
    // does not know.
    QJ_MUTEX* (*ctrlMutex)(U32 ctrlId);
    U8 (*ctrlIndex)(U32 ctrlId);  // the position; 255 when unknown
    // What the controller answered before is asked again.
    void (*dropReads)(U32 ctrlId);
    // A comparison's records into the store of the controller's position.
    void (*storeEvents)(U8 position, U32 ctrlId, const std::vector<KX_EVT_DETAIL>& events);
    U32 (*getEnclStatusEx)(U32 ctrlId, U16 enclDeviceId, U32 size, QJ_ENCL_STATUS_EX_T* status);
    // The enclosure's previous status, taken out and put back (null: none).
    std::unique_ptr<U8[]> (*takePrevious)(U32 ctrlId, U8 enclIndex);
    void (*keepPrevious)(U32 ctrlId, U8 enclIndex, std::unique_ptr<U8[]> status);
    // Discovery reads the first status under the controller's lock.
    bool lockedFirstRead;
    // An enclosure first met after discovery is compared with an empty
    // status (false: its comparison is refused).
    bool emptyWhenNoPrevious;
    U32 (*timeStamp)();
    // The record's description from its catalogue row, by its argument
    // type: an index and a value, or a drive word in `first`.
    void (*describe)(KX_EVT_DETAIL* record, U32 first, U32 second);
    // Discovery: the drive list, an enclosure's index in the device cache,
    // whether a drive of the type has its revision listed, and the listing.
    U32 (*getPdList)(U32 ctrlId, void* buffer, U32 size);
    U32 pdListSize;
    bool (*enclIndexOf)(U32 ctrlId, U16 deviceId, U32* enclIndex);
    bool (*revisionFollowed)(U8 scsiDevType);
    U32 (*initPdFwRevList)(U32 ctrlId, U16 deviceId);
    // The revision comparison: a drive of the device cache, its standard
    // INQUIRY and what the library learns from it (null: nothing), and the
    // controller's list (under the controller's lock).
    bool (*driveOf)(U32 ctrlId, U16 deviceId, QJMonitorDrive* drive);
    U32 (*inquire)(U32 ctrlId, U16 deviceId, U8* inquiry);
    void (*learn)(U32 ctrlId, U16 deviceId, const U8* inquiry);
    std::vector<QJFwRev> (*revisions)(U32 ctrlId);
    void (*keepRevisions)(U32 ctrlId, const std::vector<QJFwRev>& list);
};

// Whether an enclosure index has a previous record; `fn` names the caller.
bool QJMonitorValidEnclIndex(const QJMonitorProfile& pf, U32 enclIndex, const char* fn);

// Discovery's first status of one enclosure; a failed read leaves the
// previous status empty.
U32 QJMonitorInitEnclosure(const QJMonitorProfile& pf, U32 ctrlId, U16 enclDeviceId, U8 enclIndex);

// One comparison for one enclosure under the controller's lock (held by
// the caller); the changes go to `events`, and what this read left becomes
// the previous status, a failed one too.
U32 QJMonitorEnclosureFault(const QJMonitorProfile& pf, U32 ctrlId, U16 enclDeviceId, U8 enclIndex,
                            std::vector<KX_EVT_DETAIL>* events);

// One comparison for one enclosure, taking the controller's lock; its
// records go to the library store.
U32 QJMonitorGetEnclosureFault(const QJMonitorProfile& pf, U32 ctrlId, U16 enclDeviceId, U8 enclIndex);

// The library event record of one enclosure change (its number is given
// when the store takes it), and of a drive's event.
KX_EVT_DETAIL QJMonitorEnclosureEvent(const QJMonitorProfile& pf, const QJ_ENCL_CHANGE& change, U8 enclIndex,
                                      U16 enclDeviceId);
KX_EVT_DETAIL QJMonitorDriveEvent(const QJMonitorProfile& pf, U32 code, S8 eventClass, U16 deviceId,
                                  U8 enclIndex, U8 slotNumber);

// Appends a drive's revision (INQUIRY bytes 32-35) while the list has room.
void QJMonitorAppendRevision(const QJMonitorProfile& pf, std::vector<QJFwRev>* list, const U8* inquiry,
                             U64 sasAddress, const char* fn);

// The revisions of the drive list's followed drives against the
// controller's list: the list keeps, in order, the drives still listed; a
// drive not yet listed is added; a changed revision is kept and raises
// event 300 into `events` unless the drive is silent. 0, 0x800A, 0x800B,
// or the last INQUIRY failure.
U32 QJMonitorPdFwRev(const QJMonitorProfile& pf, U32 ctrlId, const KX_PD_LIST* driveList,
                     std::vector<KX_EVT_DETAIL>* events);

// Discovery's part for one controller: the firmware revision of every
// followed drive and the first status of every enclosure of the drive
// list. 0, or 0x8015 when there is no memory for the list.
U32 QJMonitorInitRecords(const QJMonitorProfile& pf, U32 ctrlId);

}  // namespace qjcore
