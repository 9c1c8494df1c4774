// Serves the enclosure fault monitor and the drive firmware-revision list
// (ItEventMonitor.cpp) to the parts that drive them beyond the entry points
// of ItEvents.h: the comparison of two extended enclosure status records,
// the revision comparison, and what the monitor's thread has done, for the
// tests that judge it.
#pragma once

#include <vector>

#include "hbalib/src/common/source/ItEvents.h"
#include "hbalib/src/core/QjEnclMonitor.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjit {

using qjcore::QJ_ENCL_CHANGE;
using qjcore::QJ_ENCL_STATUS_EX_BUFFER;

// Discovery's part for one controller: the drive list, then the
// firmware-revision record of every disk and the first status of every
// enclosure in it. 0, or 0x8015 when the list cannot be had.
U32 InitMonitorRecords(U32 ctrlId);

// The changes of the power supplies, fans and temperature sensors between
// the status seen at the last poll and the current one (both
// QJ_ENCL_STATUS_EX_BUFFER-byte images), in the order they are raised. An
// entry is read only from the bytes its record's size says were filled; a
// record with the header alone has no entries.
std::vector<QJ_ENCL_CHANGE> CompareEnclosureStatus(const U8* previous, const U8* current);

// The library event record of one enclosure change (its number is given
// when the store takes it).
KX_EVT_DETAIL fillEnclosureEventDetails(const QJ_ENCL_CHANGE& change, U8 enclIndex, U16 enclDeviceId);

// Compares the drives' INQUIRY revisions with the controller's list: a
// changed revision is stored and raises event 300 into `events`; a drive
// not yet listed is added. 0, 0x800A, 0x800B, or the last INQUIRY failure.
U32 monitorPdFwRev(U32 ctrlId, const KX_PD_LIST* driveList, std::vector<KX_EVT_DETAIL>* events);

// Whether a monitor thread has been started and not yet joined.
bool EnclosureMonitorStarted();

// What the monitor's thread has done, for tests: the bodies running now
// and the polls over all controllers ended since the process began.
U32 EnclosureMonitorThreads();
U64 EnclosureMonitorCycles();

}  // namespace qjit
