// Serves every part of the HBA access library: its system object
// (gQJSystemIT) and controller record, its debug log (DebugLog), and the
// core's mutex, thread and status services under the library's names.
#pragma once

#include <atomic>
#include <memory>

#include "hbalib/src/core/QjDebug.h"
#include "hbalib/src/core/QjMutex.h"
#include "hbalib/src/core/QjSystem.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjit {

using qjcore::QJ_MUTEX;
using qjcore::QJAcquireMutex;
using qjcore::QJDestroyMutex;
using qjcore::QJInitMutex;
using qjcore::QJMutexLock;
using qjcore::QJReleaseMutex;
using qjcore::Sleep;

constexpr U32 QJ_IT_CTRL_ID_PREFIX = 0x05000000;
constexpr U8 QJ_IT_LIB_TYPE = 5;
constexpr const char* QJ_IT_LOG_FILE = "corbelixdebugit.txt";
constexpr const char* QJ_IT_INI_FILE = "corbelixconfit.ini";

// The HBA library's controller record: the common fields, then the state
// that the library's other parts keep per controller (each part adds its
// own members below, with a comment naming what they serve).
// The device cache of one controller (ItDeviceCache.h).
struct CQJITPDInfo;
struct CQJITPDInfoDeleter {
    void operator()(CQJITPDInfo* cache) const;
};

struct QJ_CTRL : qjcore::CQJCtrlBase {
    // --- per-controller state of the transport and pages ---
    // The board name from manufacturing page 0, kept by the controller
    // information build.
    char productName[80] = {};
    // The boot-image versions (0: not read yet) and the PSoC digits, read
    // once by the controller information build and then reused; written
    // under the controller's mutex only.
    U32 biosVersion = 0;
    U32 efiVersion = 0;
    U32 fcodeVersion = 0;
    U8 psocDigits[8] = {};
    bool psocRead = false;
    // --- the device cache: made empty on first use and gone with the
    // record, so that a controller enters the system with none ---
    std::unique_ptr<CQJITPDInfo, CQJITPDInfoDeleter> pdInfo;
    // --- events: what the driver's event log holds (0: not asked yet; the
    // readers take 200 then), kept per driver instance under the
    // controller's mutex; the topology-changed flag of the event mapping ---
    U16 maxDriverEvents = 0;
    U8 topologyChangePending = 0;
    // --- the enclosure monitor: the extended status seen at the last poll,
    // per enclosure index 0-31 (4096 bytes each, made at first use) ---
    std::unique_ptr<U8[]> prevEnclStatus[32];
    // --- the drive firmware-revision list filled at discovery ---
    struct PdFwRev {
        char revision[5];
        U8 reserved[3];
        U64 sasAddress;
    };
    U32 pdFwRevCount = 0;
    PdFwRev pdFwRev[256] = {};
};

// The one system object and debug object of this library.
extern qjcore::CQJSystem gQJSystemIT;
extern qjcore::CQJDebug gQJDebugIT;

// Logs one line at a message level (1 entry/exit, 2 detail, 4 warning,
// 8 error, 16 dump); "%s" in the formats is the caller's function name.
U32 DebugLog(U32 level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DebugHexDump(U32 level, const char* title, const void* data, U32 length);

// Tuning values read from the settings file.
U8 Debug_GetFwDownloadTimeout();
U8 Debug_GetSCSIRetryCount();
U8 Debug_GetSCSIInqRetryCount();
U8 Debug_GetMaxManPage();  // gMaxManPage

// A new zero-filled record for discovery to fill and add.
std::unique_ptr<QJ_CTRL> NewCtrlRecord();
// Adds a record at position = count (its id becomes count | 0x05000000).
void AddCtrl(std::unique_ptr<QJ_CTRL> record);
// Table lookups on gQJSystemIT, typed as this library's record; null when
// there is no such live record.
inline QJ_CTRL* GetCtrl(U32 ctrlId) { return static_cast<QJ_CTRL*>(qjcore::CQJSystem_GetCtrl(&gQJSystemIT, ctrlId)); }
inline QJ_CTRL* GetCtrlByPosition(U8 position) {
    return static_cast<QJ_CTRL*>(qjcore::CQJSystem_GetCtrlByPosition(&gQJSystemIT, position));
}
inline U8 GetCtrlIndex(U32 ctrlId) { return qjcore::CQJSystem_GetCtrlIndex(&gQJSystemIT, ctrlId); }  // 255: unknown
void RemoveCtrl(U32 ctrlId);

// Record accessors.
inline U32 GetCtrlId(const QJ_CTRL* c) { return c->ctrlId; }
inline void SetCtrlId(QJ_CTRL* c, U32 id) { c->ctrlId = id | QJ_IT_CTRL_ID_PREFIX; }
inline U32 GetHandle(const QJ_CTRL* c) { return c->handle; }
inline void SetHandle(QJ_CTRL* c, U32 h) { c->handle = h; }
inline U32 GetPortNum(const QJ_CTRL* c) { return c->portNum; }
inline void SetPortNum(QJ_CTRL* c, U32 p) { c->portNum = p; }
inline U8 GetProtocolType(const QJ_CTRL* c) { return c->protocol; }
inline void SetProtocolType(QJ_CTRL* c, U8 p) { c->protocol = p; }
inline QJ_MUTEX* GetCtrlMutex(QJ_CTRL* c) { return &c->ctrlMutex; }
inline U8 GetAdapterType(const QJ_CTRL* c) { return c->adapterType; }
inline void SetAdapterType(QJ_CTRL* c, U8 t) { c->adapterType = t; }
inline U8 GetBus(const QJ_CTRL* c) { return c->bus; }
inline void SetBus(QJ_CTRL* c, U8 v) { c->bus = v; }
inline U8 GetDev(const QJ_CTRL* c) { return c->dev; }
inline void SetDev(QJ_CTRL* c, U8 v) { c->dev = v; }
inline U8 GetFunc(const QJ_CTRL* c) { return c->func; }
inline void SetFunc(QJ_CTRL* c, U8 v) { c->func = v; }
inline U32 GetDomainID(const QJ_CTRL* c) { return c->segment; }
inline void SetDomainID(QJ_CTRL* c, U32 v) { c->segment = v; }

// Lookups by id, each 0 for an unknown controller.
U32 GetCtrlHandle(U32 ctrlId);
U8 GetCtrlBus(U32 ctrlId);
U8 GetCtrlDev(U32 ctrlId);
U8 GetCtrlFunc(U32 ctrlId);

// Stop requests of the library's threads: the poll thread's and the
// enclosure monitor's (set by CleanupAenHandler and by library exit).
extern std::atomic<U32> gQuitAEN;
extern std::atomic<U8> gQJExitEnclosureMonitor;

}  // namespace qjit
