// Serves the HBA library's event parts with one another: the registrations
// and the new-event handler (ItAenRegistration.cpp), the sources, their
// sorted snapshots, delivery and the library event store (ItAenDelivery.cpp,
// ItEventQueue.cpp, the store below), the mapping of raw entries into event
// records with the catalogue (ItEventMap.cpp, the core's QjEventCatalogue) and the
// enclosure and drive-firmware monitors (ItEventMonitor.cpp).
#pragma once

#include <mutex>
#include <vector>

#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjEventCatalogue.h"
#include "hbalib/src/core/QjEventMap.h"
#include "hbalib/src/core/QjEventQueue.h"
#include "hbalib/src/core/QjEventStore.h"
#include "hbalib/src/core/QjEventText.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"

namespace qjit {

// ---- commands of the entry (types 0 and 7) ----
U32 RegisterForAEN(QJ_LIB_CMD_PARAM_T* p);         // 0.1
U32 UnRegisterAEN(QJ_LIB_CMD_PARAM_T* p);          // 0.2
U32 GetEventSequenceInfo(QJ_LIB_CMD_PARAM_T* p);   // 7.0
U32 GetEventDetails(QJ_LIB_CMD_PARAM_T* p);        // 7.1
U32 ClearEvents(QJ_LIB_CMD_PARAM_T* p);            // 7.2

// ---- registrations ----
// Called by library initialisation after discovery (list not empty).
U32 InternalRegisterForAEN(QJ_CTRL_LIST_T* list);
// Called by library clean-up: removes every registration, stopping and
// joining their delivery threads.
U32 CAenRegistration_CleanUp();
U32 CAenRegistration_Initialize();
// The new-event handler: the poll thread and the driver's new-event
// callback call it.
void RetrieveNewAens();
// Every registration's firmware-log number for this controller back to 0
// (clear events).
void ResetRegistrationsFwSeq(U32 ctrlId);
// The last topology event context per controller (low 24 bits of the id)
// for which the cache was refreshed; the mapping reads and sets it.
U32 GetLastTopologyContext(U32 ctrlId);
void SetLastTopologyContext(U32 ctrlId, U32 context);

// ---- the sources ----
// Records the driver's event log holds for this controller (never 0: 200
// when unknown); kept per driver instance.
U16 MaxDriverEvents(U32 ctrlId);
U32 GetEventsPageFunc(U32 ctrlId, void* buffer, U32 length);
U32 GetDriverEventsWithMutex(U32 ctrlId, void* buffer, U32 length);
// Reads firmware log page 0 into *page (malloc'd by the caller, 68 bytes at
// least; enlarged with realloc to the page's length). The caller frees it.
U32 GetLogPage0(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page);
U32 GetFirmwareLogWithMutex(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page);
U32 GetEventSequenceInfoFunc(U32 ctrlId, KX_EVT_LOG_INFO* info);
U32 ClearLogPage0(U32 ctrlId);

// ---- sorted snapshots (shared with the core) ----
using qjcore::CCircularQueue;
using qjcore::QJ_QUEUE_DRIVER;
using qjcore::QJ_QUEUE_FIRMWARE_LOG;
using qjcore::QJ_QUEUE_STORE;
U32 CCircularQueue_Constructor(CCircularQueue** out, U8 kind, const void* records, U16 maxEvents);
void CCircularQueue_dtor(CCircularQueue* queue);
S16 GetElementIndex(const CCircularQueue* queue, U32 seq);
S16 GetNewestElementIndex(const CCircularQueue* queue);
S16 GetOldestElementIndex(const CCircularQueue* queue);
U16 GetQueueCount(const CCircularQueue* queue, U32* nextSeq, U32 ctrlId);
// This library's counting rules (a count beyond the snapshot is its whole
// count; lost events rebuild the cache).
const qjcore::QJ_QUEUE_COUNT_POLICY& QueueCountPolicy();

// ---- the library event store (the monitors' records) ----
using qjcore::QJ_STORE_RECORDS;
// One controller position's records of the monitors' latest pass. Readers
// take a copy under the store's lock; writers replace their own position.
using QjStoreSnapshot = qjcore::QJStoreSnapshot;
struct ItEventStoreTag;
inline qjcore::QJEventStore& ItEventStore() { return qjcore::QJLibraryEventStore<ItEventStoreTag>(); }
inline QjStoreSnapshot EventStoreSnapshot(U8 position) { return ItEventStore().snapshot(position); }
// Empties the position's records (a new monitor pass begins).
inline void EventStoreClear(U8 position) { ItEventStore().clear(position); }
// Appends one record, numbered with the position's next number; false when
// the position holds 128 already (the caller logs the rest).
inline bool EventStoreAppend(U8 position, KX_EVT_DETAIL record) { return ItEventStore().append(position, record); }

// ---- mapping ----
using qjcore::QJ_IR_MAP_EVENT_T;
U32 MapFirmwareLog(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
U32 MapDriverEvents(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
U32 MapFirmwareLogWithMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
U32 MapDriverEventsWithMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);
U32 GetEventDetailsFunc(U32 ctrlId, U32 seqNum, U32 dataSize, KX_EVT_CLASS_LOCALE classLocale, KX_EVT_LIST* list);
// Seconds since 2000-01-01 in local wall-clock time.
U32 GetCurrentTimeStamp();
U32 GetFwEventTime(U64 milliseconds);
U64 GetLocalTime(U64 seconds);
// The catalogue row's filter test: class at least the filter's, locales meet.
bool EventPassesFilter(U32 code, KX_EVT_CLASS_LOCALE filter);
// A catalogue text formatted with the typed arguments of argType; the
// arguments follow argCount, by type: 1 (U32 drive word, const U8* 88-byte
// CDB/sense block), 10 (U32 drive word), 12 (U32 drive word, U64 LBA),
// 15 (U32 drive word, U32 previous state, U32 new state), 23 (U32 index,
// U32 value), 26 (U32 drive word, U64 LBA, U64 LBA), 29 (U32 drive word,
// const KX_PD_ADDRESS*), 34 (U32 drive word, U32 path, U64 SAS address).
// A count that does not match the type, or another type, leaves the buffer
// as it is.
void GenerateDescStr(char* buffer, size_t size, U8 argType, const char* format, U32 argCount, ...);
// "PD %02x(e%d/s%d)" of a drive word; out holds at least 32 characters.
using qjcore::StrArgPd;
// The name of a drive state with its value; out holds at least 32.
void StrArgPdState(U32 state, char* out);

// ---- the catalogue: one row per code 0-662 (shared with the core) ----
using qjcore::QJ_EVENT_DESCRIPTION;
using qjcore::EventDescription;

// ---- monitors ----
U32 setupEnclosureFaultMonitor();
// Stops and joins the monitor (library exit and event clean-up).
void StopEnclosureFaultMonitor();
U32 initEnclosureStatus(U32 ctrlId, U16 enclDeviceId, U8 enclIndex);
U32 getEnclosureFault(U32 ctrlId, U16 enclDeviceId, U8 enclIndex);
U32 initPdFwRevList(U32 ctrlId, U16 deviceId);

}  // namespace qjit
