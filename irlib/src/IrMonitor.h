// Serves the integrated-RAID library's enclosure monitor and drive
// firmware-revision list to its lifecycle: the records discovery fills, the
// always-on monitor thread (a cycle 300 s after it starts, then every
// 303 s) and its cooperative stop, and the comparisons it runs.
#pragma once

#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjir {

// Discovery's part for one controller: the first enclosure status of every
// enclosure and the firmware revision of every disk of the drive list.
// 0, 0x800A, or 0x8015 when the list cannot be had.
U32 InitMonitorRecords(U32 ctrlId);
U32 initEnclosureStatus(U32 ctrlId, U16 enclDeviceId, U8 enclIndex);
U32 initPdFwRevList(U32 ctrlId, U16 deviceId);

// Starts the monitor thread: 0, 0x8015, 0x8003.
U32 setupEnclosureFaultMonitor();
// Asks the thread to stop and joins it (at once: its waits end on the stop).
void StopEnclosureFaultMonitor();
// Drops the records the monitor keeps for the controller position.
void ClearMonitorRecords(U8 position);

// One comparison for one enclosure: events into the library store.
U32 getEnclosureFault(U32 ctrlId, U16 enclDeviceId, U8 enclIndex);
// Revisions of the drive list's disks against the controller's list: a
// changed revision of a drive that is no volume member raises event 300.
U32 monitorPdFwRev(U32 ctrlId, const KX_PD_LIST* driveList);

// What the thread has done, for tests: cycles run since the process began.
U64 EnclosureMonitorCycles();
// The platform clock when the last cycle ended: what a test compares, since
// its own reading comes after the clock has moved on to the next wait.
U64 EnclosureMonitorLastCycleMs();
bool EnclosureMonitorRunning();

}  // namespace qjir
