// Serves every part of the integrated-RAID access library: its system object
// (gQJSystemIR) and controller record, its debug log (DebugLog, without
// message levels), its driver channel, and the core's mutex, thread and
// status services under the library's names.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "hbalib/src/core/QjContext.h"
#include "hbalib/src/core/QjDebug.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjMutex.h"
#include "hbalib/src/core/QjSystem.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

using qjcore::QJ_MUTEX;
using qjcore::QJAcquireMutex;
using qjcore::QJDestroyMutex;
using qjcore::QJInitMutex;
using qjcore::QJMutexLock;
using qjcore::QJReleaseMutex;

constexpr U32 QJ_IR_CTRL_ID_PREFIX = 0x04000000;
constexpr U8 QJ_IR_LIB_TYPE = 4;
constexpr const char* QJ_IR_LOG_FILE = "corbelixdebugir-3.txt";
constexpr const char* QJ_IR_INI_FILE = "corbelixconf.ini";
constexpr const char* QJ_IR_INI_ENV = "CORBELIX_INI_FILE_PATH";
// The adapter type the driver's control node must report to be kept.
constexpr U32 QJ_IR_NODE_ADAPTER_TYPE = 6;
// IOC FACTS capability: the firmware is integrated-RAID.
constexpr U32 QJ_IOC_CAP_INTEGRATED_RAID = 1u << 12;

enum : U8 {
    QJ_PROTOCOL_IR = 3,
};

// The stored foreign-configuration list (owned by the foreign-configuration
// commands).
constexpr size_t QJ_IR_FOREIGN_CFG_BYTES = 196;

// The integrated-RAID library's controller record: the common fields, then
// what IOC page 6 says and the state the library's other parts keep.
struct CQJCtrl : qjcore::CQJCtrlBase {
    CQJCtrl() { protocol = qjcore::QJ_PROTOCOL_IT; }
    // From IOC page 6 (all 0 for IT firmware).
    U32 capabilitiesFlags = 0;
    U8 maxVolumes = 0;
    U8 maxPhysDisks = 0;
    U8 foreignCfg[QJ_IR_FOREIGN_CFG_BYTES] = {};
};

// The one system object and debug object of this library.
extern qjcore::CQJSystem gQJSystemIR;
extern qjcore::CQJDebug gQJDebugIR;

// Writes one line whenever the debug level is not 0; the formats begin
// with the caller's function name.
U32 DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A hex dump, written only at debug level 2.
void DebugHexDump(const char* name, const void* data, U32 length);

// Reads the settings file: the current directory, the directory the
// environment names, then /var/log.
void IrReadIniFile(qjcore::CQJDebug* d);

// The SCSI command retry count and the manufacturing-page count the
// settings file gave.
U8 IrScsiRetryCount();
U8 IrMaxManPage();

// Table lookups on gQJSystemIR, typed as this library's record; null when
// there is no such live record.
inline CQJCtrl* GetCtrl(U32 ctrlId) { return static_cast<CQJCtrl*>(qjcore::CQJSystem_GetCtrl(&gQJSystemIR, ctrlId)); }
inline CQJCtrl* GetCtrlByPosition(U8 position) {
    return static_cast<CQJCtrl*>(qjcore::CQJSystem_GetCtrlByPosition(&gQJSystemIR, position));
}
inline U8 GetCtrlIndex(U32 ctrlId) { return qjcore::CQJSystem_GetCtrlIndex(&gQJSystemIR, ctrlId); }  // 255: unknown

// A command's long pause (a volume's settle time, a host rescan's wait, the
// host map's retry) with the controller's mutex let go meanwhile, so that
// the library's event and monitor threads are not held up behind it.
void PauseOutsideController(U32 ctrlId, U32 milliseconds);

// The library's driver channel and its profile.
qjcore::QJDriverChannel& IrChannel();
const qjcore::QJDriverProfile& IrDriverProfile();
inline bool NativeChannelInUse() { return IrChannel().nativeSupport.load() != 0; }

// The library's entry: the command record of the tool, a 32-bit status.
U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* p);

// The library's entry context: names, objects, command table, threads.
qjcore::QJ_LIB_CONTEXT& IrContext();

// Stop requests of the library's threads (the poll thread's and the
// enclosure monitor's).
extern std::atomic<U32> gQuitAEN;
extern std::atomic<U8> gQJExitEnclosureMonitor;

}  // namespace qjir
