// Serves the integrated-RAID library's event parts with one another and with
// the rest of the library: the registrations and their delivery threads
// (IrAenRegistration.cpp over the core's QjAen), the library event store the
// monitors fill (below), the catalogue (IrEventCatalogue.cpp), the
// texts and times of a record (IrEventText.cpp) and the mapping of the
// firmware log and the driver's events into records (IrEventMap.cpp).
#pragma once

#include <vector>

#include "hbalib/src/core/QjEventCatalogue.h"
#include "hbalib/src/core/QjEventMap.h"
#include "hbalib/src/core/QjEventQueue.h"
#include "hbalib/src/core/QjEventStore.h"
#include "hbalib/src/core/QjEventText.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"

namespace qjir {

using qjcore::CCircularQueue;
using qjcore::QJ_EVENT_DESCRIPTION;
using qjcore::QJ_QUEUE_DRIVER;
using qjcore::QJ_QUEUE_FIRMWARE_LOG;
using qjcore::QJ_QUEUE_STORE;

// ---- commands of the entry (types 0 and 7) ----
U32 RegisterForAEN(QJ_LIB_CMD_PARAM_T* p);        // 0.1
U32 UnRegisterAEN(QJ_LIB_CMD_PARAM_T* p);         // 0.2
U32 GetEventSequenceInfo(QJ_LIB_CMD_PARAM_T* p);  // 7.0
U32 GetEventDetails(QJ_LIB_CMD_PARAM_T* p);       // 7.1
U32 ClearEvents(QJ_LIB_CMD_PARAM_T* p);           // 7.2

// ---- registrations (library start and exit) ----
// The library's own registration after discovery (list not empty); it
// starts the enclosure fault monitor after it.
U32 InternalRegisterForAEN(QJ_CTRL_LIST_T* list);
// Removes every registration, stopping and joining their delivery threads
// and the notification path.
U32 AenCleanUp();
// The new-event handler: the poll thread and the driver's new-event
// callback run it.
void RetrieveNewAens();
// The sequence number of the last firmware-log entry for which the device
// cache was rebuilt (per controller, low 24 bits of the id).
U32 GetLastLogRefreshSeq(U32 ctrlId);
void SetLastLogRefreshSeq(U32 ctrlId, U32 seq);
// The same for driver-event contexts of topology lists.
U32 GetLastTopologyContext(U32 ctrlId);
void SetLastTopologyContext(U32 ctrlId, U32 context);

// ---- the sources ----
// The MPI events this library has the driver log: 0x0F, 0x14, 0x16, 0x1C,
// 0x1D (word 0) and 0x6E (word 3).
constexpr U32 QJ_IR_EVENT_MASK[4] = {0x30508000, 0, 0, 0x00004000};
// Records the driver's log holds for this controller (per driver instance,
// never 0).
U16 MaxDriverEvents(U32 ctrlId);
U32 GetEventsPageFunc(U32 ctrlId, void* buffer, U32 length);
// Firmware log page 0 into a malloc'd *page (the caller frees it; 68 bytes
// at least), its count kept within the bytes the adapter filled.
U32 GetLogPage0(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page);
U32 GetEventSequenceInfoFunc(U32 ctrlId, KX_EVT_LOG_INFO* info);
U32 ClearLogPage0(U32 ctrlId);
// The count of new records in a snapshot with this library's rules (a
// count beyond the snapshot is nothing new; lost events rebuild the cache).
U16 GetQueueCount(const CCircularQueue& q, U32* nextSeq, U32 ctrlId);
const qjcore::QJ_QUEUE_COUNT_POLICY& QueueCountPolicy();

// ---- the library event store (the monitors' records) ----
constexpr U32 QJ_IR_STORE_RECORDS = qjcore::QJ_STORE_RECORDS;
using QjIrStoreSnapshot = qjcore::QJStoreSnapshot;  // nextSeq: gMaxQjirEvents of the position
// Every call takes the store's lock (a leaf: nothing is taken under it),
// so that a monitor clearing its position never races a delivery reading it.
struct IrEventStoreTag;
inline qjcore::QJEventStore& IrEventStore() { return qjcore::QJLibraryEventStore<IrEventStoreTag>(); }
inline QjIrStoreSnapshot EventStoreSnapshot(U8 position) { return IrEventStore().snapshot(position); }
inline void EventStoreClear(U8 position) { IrEventStore().clear(position); }
// Appends one record numbered with the position's next number; false when
// the position holds 128 already.
inline bool EventStoreAppend(U8 position, KX_EVT_DETAIL record) { return IrEventStore().append(position, record); }

// ---- the catalogues ----
constexpr U32 QJ_IR_EVT_COUNT = 646;  // codes 0-645
// Rows 0-645 of the shared catalogue, with this library's wording of row 63
// and the class, locale and argument type of the rows it produces.
const QJ_EVENT_DESCRIPTION* qjir3_EventDescription();
// The diagnostic catalogue: the row of code c is row 0xFFFF - c.
constexpr U32 QJ_IR_DIAG_EVT_CODE = 0xFFFF;
extern const QJ_EVENT_DESCRIPTION qjir3_DiagEvtDescription[1];
// The catalogue row of a code this library produces (null for none).
const QJ_EVENT_DESCRIPTION* IrEventRow(U32 code);
// Class at least the filter's, locales meet.
bool EventPassesFilter(U32 code, KX_EVT_CLASS_LOCALE filter);

// ---- times and texts ----
// s minus the system's time-zone offset, plus 3600 under daylight saving.
U64 getLocalTime(U64 seconds);
U32 GetCurrentTimeStamp();
U32 GetFwEventTime(U64 milliseconds);
// Each out holds at least 32 characters.
using qjcore::StrArgPd;
void StrArgLd(U32 ld, char* out);
void StrArgPdState(U32 state, char* out);
void StrArgLdState(U32 state, char* out);
void StrArgProg(U32 progress, char* out);
// The description text is at most this long (the record's field less its
// terminator); GenerateDescStr writes at most that many characters and a
// terminator into buffer.
constexpr size_t QJ_IR_DESC_MAX = 127;
// A catalogue text formatted with the typed arguments of argType (the
// arguments follow argCount): 1 (U32 pd, const U8* 88-byte CDB/sense
// block), 2 (U32 ld), 6 (U32 ld, U32 pd, U64, U64), 7 (U32 ld, U32
// progress), 8 (U32 ld, U32, U32), 10 (U32 pd), 12 (U32 pd, U64), 13 (U32
// ld, U32 pd, U64), 14 (U32 pd, U32 progress), 15 (U32 pd, U32, U32), 21
// (U32 ld, const KX_LD_PROPERTIES* previous, const KX_LD_PROPERTIES* new),
// 22 (U32 pd, U32 spare), 23 (U32, U32), 26 (U32 pd, U64, U64), 34 (U32
// pd, U32 path, U64 SAS address). Another type or a count that does not
// match leaves the buffer as it is.
void GenerateDescStr(char* buffer, U8 argType, const char* format, U32 argCount, ...);

// ---- mapping ----
using qjcore::QJ_IR_MAP_EVENT_T;
U32 MapFirmwareLog(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
U32 MapDriverEvents(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
U32 MapFirmwareLogWithMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
U32 MapDriverEventsWithMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
U32 GetEventDetailsFunc(U32 ctrlId, U32 seqNum, U32 dataSize, KX_EVT_CLASS_LOCALE classLocale,
                        KX_EVT_LIST* list);


// The record's drive word from a logged drive argument, in the tool's ids.
void FillDeviceAddress(U32 ctrlId, const IOPI_LOG_ARG_PD* argument, KX_EVT_DETAIL* record);
// The device id of the drive a rebuild of the volume runs on; false when
// none is found.
bool GetPhysDiskNumOfRbldDrive(U32 ctrlId, U16 volumeHandle, U16* deviceId);

}  // namespace qjir
