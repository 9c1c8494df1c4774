// Serves the system and controller model of both access libraries: the one
// system object per library (controller table, init flag, library
// parameters, system and cache-update mutexes), the controller record's
// common fields and the table operations.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>

#include "hbalib/src/core/QjMutex.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

constexpr U32 QJ_MAX_CTRL = QJ_MAX_CONTROLLERS;  // 64 positions
constexpr U32 QJ_CTRL_ID_FREE = 0xFF;            // the id of a free record
constexpr U32 QJ_MAX_SAS_ADDR = 24;              // initiator phys with an address
constexpr U32 QJ_MAX_ENCL_STATUS = 32;

enum : U8 {
    QJ_PROTOCOL_UNKNOWN = 0,
    QJ_PROTOCOL_IT = 2,
};

// The fields of a controller record that both libraries keep. Each library
// derives its own record from it and adds the state its other parts own;
// records live in the table from AddCtrl until exit and are never moved, so
// pointers handed out stay valid.
// What of an adapter's kind a library could not read (CQJCtrlBase::kindUnread).
enum class QJKindUnread : U8 {
    No,      // known: the adapter is numbered
    Type,    // its open, begin or IOC information failed
    Switch,  // its PCIe-switch test failed
};

struct CQJCtrlBase {
    virtual ~CQJCtrlBase() = default;

    U32 ctrlId = QJ_CTRL_ID_FREE;  // position | the library's id prefix
    U32 portNum = 0;               // SCSI host (port) number
    U8 protocol = QJ_PROTOCOL_UNKNOWN;
    U32 handle = 0;  // native channel: the minor; control node: the instance index
    U8 bus = 0;
    U8 dev = 0;
    U8 func = 0;
    U8 adapterType = 0;  // 7 for managed adapters
    U32 iocNumber = 0;   // the driver's IOC number (native channel)
    QJ_MUTEX ctrlMutex;
    U8 portCount = 0;  // physical, non-virtual phys
    U64 sasAddr[QJ_MAX_SAS_ADDR] = {};
    U8 packageVersion[12] = {};
    KX_MPI2_IOC_FACTS_REPLY_MSG iocFacts = {};
    // One per enclosure index, owned by the enclosure monitor; freed at cleanup.
    std::unique_ptr<U8[]> enclStatus[QJ_MAX_ENCL_STATUS];
    U32 iocState = 0;
    U32 pciDeviceId = 0;
    U32 pciRevision = 0;
    U8 is64BitCapable = 0;
    U16 devId = 0;
    U16 vendorId = 0;
    U16 subDevId = 0;
    U16 subVendorId = 0;
    U32 segment = 0;
    // The status of the discovery step that failed for this adapter (0: it
    // was read whole). It keeps its place, so no other adapter takes its id;
    // every command for it answers this status, and nothing more is sent to
    // it.
    std::atomic<U32> discoveryFailure{0};
    // Control node only: the instance's adapter information could not be
    // read, so which library it belongs to is not known from this library's
    // own read (QjNodeCensus.h).
    bool familyUnread = false;
    // This library's own adapter, but whether the tool numbers it at all
    // could not be read: its open, begin or IOC information failed on the
    // management channel (an unmanaged type is left out there), or its
    // PCIe-switch test failed (a switch is left out). The failure is
    // discoveryFailure; every number after it is not certain.
    QJKindUnread kindUnread = QJKindUnread::No;
    // Set when the controller list is given: the adapter's number depends
    // on an instance whose family no library could read, so under its
    // number another adapter may stand. It answers every command as an
    // adapter that was not read.
    std::atomic<bool> numberUnsure{false};
};

// Keeps the first failure of a controller's discovery. A status the tool
// reads as "no such controller" or as a state of an adapter that answered
// (recoverable, tampered) is kept as QJ_STATUS_OS_CMD_FAILED.
void QJMarkDiscoveryFailure(CQJCtrlBase* ctrl, U32 status);
inline U32 QJDiscoveryFailure(const CQJCtrlBase* ctrl) {
    if (ctrl == nullptr)
        return 0;
    if (const U32 failed = ctrl->discoveryFailure.load())
        return failed;
    return ctrl->numberUnsure.load() ? U32(QJ_STATUS_OS_CMD_FAILED) : 0;
}

// Receives the lines the table operations log (level, text); each library
// binds it to its own debug log.
using QJLogSink = void (*)(U32 level, const char* text);

// The system object of one library. Zero until the library's initialisation
// creates its mutexes; cleaned up at exit.
struct CQJSystem {
    U32 idPrefix = 0;  // OR-ed into every controller id (0x05000000 for IT)
    QJ_MUTEX m_mutex;  // the controller table and the library parameters
    QJ_MUTEX m_CacheUpdateMutex;
    U32 count = 0;
    std::unique_ptr<CQJCtrlBase> table[QJ_MAX_CTRL];
    std::atomic<U32> initDone{0};
    QJ_LIB_PARAMETERS_T libParams = {};
    U8 supportUnknownSCSIDevice = 0;
    QJLogSink logSink = nullptr;
};

// Table operations.
// Copies the record into position = count and increments the count; the
// record's id becomes position | prefix. The caller keeps the count below 64.
void CQJSystem_AddCtrl(CQJSystem* system, std::unique_ptr<CQJCtrlBase> record);
// The live record with that id, or null.
CQJCtrlBase* CQJSystem_GetCtrl(CQJSystem* system, U32 ctrlId);
// The live record at that position (below the count), or null.
CQJCtrlBase* CQJSystem_GetCtrlByPosition(CQJSystem* system, U8 position);
// The position of the record with that id, or 255; takes no lock.
U8 CQJSystem_GetCtrlIndex(CQJSystem* system, U32 ctrlId);
// Cleans up the live record with that id and decrements the count.
void CQJSystem_RemoveCtrl(CQJSystem* system, U32 ctrlId);
// Cleans up every live record, then destroys the system and cache-update
// mutexes. closeHandle (may be null) closes a record's channel handle.
void CQJSystem_CleanUp(CQJSystem* system, void (*closeHandle)(CQJCtrlBase*) = nullptr);
// id 0xFF, protocol 0, handle closed, mutex destroyed.
void CtrlCleanUp(CQJSystem* system, CQJCtrlBase* record, void (*closeHandle)(CQJCtrlBase*) = nullptr);

U16 CQJSystem_GetCount(const CQJSystem* system);
bool CQJSystem_IsInitDone(const CQJSystem* system);
void CQJSystem_SetInitDone(CQJSystem* system);
U8 CQJSystem_GetSupportUnknownSCSIDevice(const CQJSystem* system);
void CQJSystem_SetSupportUnknownSCSIDevice(CQJSystem* system, U8 on);
// The library parameters, copied under the system mutex.
void CQJSystem_GetLibParam(CQJSystem* system, QJ_LIB_PARAMETERS_T* out);
void CQJSystem_SetLibParam(CQJSystem* system, const QJ_LIB_PARAMETERS_T* in);

// Creates the system and cache-update mutexes: 0, or the first failure's
// status with which of the two failed (1 system, 2 cache update).
U32 CQJSystem_InitMutexes(CQJSystem* system, int* failed);

}  // namespace qjcore
