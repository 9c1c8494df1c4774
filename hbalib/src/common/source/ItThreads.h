// Serves the HBA library's parts that start or stop threads (event
// registration and delivery, the enclosure monitor, exit): the poll thread
// on the driver channel, event threads joined by the library, and the
// operating-system services (kernel and system version, paths, reads).
#pragma once

#include <functional>

#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/System/KxDrvDriverVersion.h"

namespace qjit {

// What the poll thread runs when the driver's control node signals new
// events (the new-event retrieval); null: nothing.
using NewEventsHandler = void (*)();
void SetNewEventsHandler(NewEventsHandler handler);
// Runs that handler (the driver's new-event callback).
void NotifyNewEvents();

// Starts the poll thread (once): 0, or 0x8003.
U32 SetupAenHandler();
U32 RegisterMonitorSignal();
// Stops and joins the poll thread and the enclosure monitor.
void CleanupAenHandler();

// Starts an event thread running proc, kept by the library until it is
// joined (by the next start once it has ended, or by exit): 0 or 0x801D.
// proc should return when its token's stop is requested.
U32 QJCreateEventThread(std::function<void(qjcore::QJStopToken&)> proc);

// Starts the enclosure fault monitor when enclosure polling is turned on.
U32 SetupEnclosureFaultMonitor();

// 0 with the running kernel's major and minor, or -1.
int qj_get_kernel_version(int* major, int* minor);
// osName and osVersion of the driver-version record; returns 1.
int GetOSVersion(KX_DRV_DRIVER_VERSION* version);
// "/var/log/corbelixconfit.ini" (ini flag set) or "/var/log"; returns 1.
int GetDebugFileName(char* buffer, size_t size, int iniFlag);
// 0, or 0x8017 when the read fails.
U32 QJOsRead(int fd, void* buffer, size_t size);

}  // namespace qjit
