// Serves the event registrations of both access libraries: one processor per
// registration with its delivery thread, the registration table with the
// stop of the notification path, the registration and its removal, the
// new-event handler that counts what is new, and the delivery passes that
// map new entries and call the callbacks. What a library does its own way
// (its lines in the debug log, its controller records, its notification
// path, how strictly a failed read ends the handler) is its QJAenProfile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjEventMap.h"
#include "hbalib/src/core/QjEventQueue.h"
#include "hbalib/src/core/QjEventStore.h"
#include "hbalib/src/core/QjMutex.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/QjEventRecords.h"

namespace qjcore {

struct QJAenProcessor {
    // Guards m_newEventFound and m_callbackActive (rank: event processor).
    QJ_MUTEX m_mutex;
    U32 m_newEventFound = 0;
    U32 m_callbackActive = 0;
    U32 regId = 0;
    // Accepted controllers with their filters; pFunc null for the internal
    // registration. Written before the processor is visible, then read only.
    QJ_REG_AEN_INPUT_T m_regAenInput{};
    // The three "next" numbers per accepted controller: firmware log
    // (seqNum), driver log, library store. A leaf lock guards them: nothing
    // is taken under it. fwSeqGeneration counts the resets of a clear of the
    // events, so that a pass that read a number before a reset does not
    // overwrite the reset with its own advance.
    std::mutex seqMutex;
    U32 fwSeqNum[QJ_AEN_MAX_CTRLS] = {};
    U32 fwSeqGeneration[QJ_AEN_MAX_CTRLS] = {};
    U32 m_drvEvtSeqNum[QJ_AEN_MAX_CTRLS] = {};
    U32 m_libEvtSeqNum[QJ_AEN_MAX_CTRLS] = {};
    // The delivery thread. It ends by itself once a pass finds nothing more
    // (m_callbackActive cleared under m_mutex as its last locked act), so
    // joining a thread whose flag is clear waits only for its return. Exit
    // asks it to stop between two callbacks and joins it. Last member:
    // joined before the rest of the processor goes.
    QJThread delivery;

    QJAenProcessor() = default;
    ~QJAenProcessor();
    QJAenProcessor(const QJAenProcessor&) = delete;
    QJAenProcessor& operator=(const QJAenProcessor&) = delete;
};

using QJAenProcessorPtr = std::shared_ptr<QJAenProcessor>;

// One library's registrations. Everything but `published`, the path's
// token and the per-controller numbers is under the registration mutex.
struct QJAenRegistry {
    std::vector<QJAenProcessorPtr> table;  // registration order
    U32 nextRegId = 0;
    U32 m_initAenDone = 0;
    // Set while the notification path stops (the mutex is let go for it);
    // a registration meeting it waits and then starts the path again.
    // Written under both the registration mutex and pathMutex.
    bool pathStopping = false;
    std::mutex pathMutex;
    std::condition_variable pathStopped;
    // The handler's pause waits on it: made when the path starts, stopped
    // when it stops; pathMutex guards the pointer.
    std::shared_ptr<QJStopToken> pathToken;
    // A copy of the table for readers that may not take the registration
    // mutex; a leaf lock guards it.
    std::mutex publishedMutex;
    std::vector<QJAenProcessorPtr> published;
    // Per controller position (low 24 bits of the id): the last topology
    // context and firmware-log entry for which the cache was rebuilt.
    std::atomic<U32> lastTopologyContext[QJ_AEN_MAX_CTRLS] = {};
    std::atomic<U32> lastLogRefreshSeq[QJ_AEN_MAX_CTRLS] = {};

    void publish();
    std::vector<QJAenProcessorPtr> snapshot();
    static U8 slot(U32 ctrlId) { return U8((ctrlId & 0xFFFFFF) % QJ_AEN_MAX_CTRLS); }
};

// A line of a library's debug log; no format: the library writes none there.
struct QJAenLine {
    U32 level;
    const char* format;
};

// The lines a library writes along the shared steps, with their arguments.
struct QJAenTexts {
    QJAenLine maskCheck;           // locale, class
    QJAenLine enableNoCtrl;        // index, status
    QJAenLine enableQueryFailed;   // index, status
    QJAenLine enableFailed;        // index, status
    QJAenLine maxReached;          // -
    QJAenLine pathFailed;          // status
    QJAenLine enableEventsFailed;  // status
    QJAenLine processorMutexFailed;
    QJAenLine processorAllocFailed;
    QJAenLine registerCreating;
    QJAenLine registerThreadFailed;  // status
    QJAenLine nextRegId;             // count, id
    QJAenLine notInitialized;
    QJAenLine countAbove;        // count, maximum
    QJAenLine releaseFailed;     // status
    QJAenLine unregisterLock;    // status
    QJAenLine unknownId;         // id
    QJAenLine callbackActive;    // -
    QJAenLine handlerLock;       // status
    QJAenLine handlerNoCtrl;     // ctrlId
    QJAenLine handlerReadFailed; // status, regId, ctrlId
    QJAenLine handlerProcessorLock;  // status
    QJAenLine handlerBadIndex;   // position
    QJAenLine handlerCreating;
    QJAenLine handlerThreadFailed;  // status
    QJAenLine calling;           // status, ctrlId, description, seqNum
    QJAenLine callbackReturned;  // cRet
    QJAenLine readFailureTold;   // status, cRet
    QJAenLine retrievingDriver;
    QJAenLine driverReadFailed;  // status
    QJAenLine driverCount;       // next, count
    QJAenLine driverMapFailed;   // status
    QJAenLine driverIndex;
    QJAenLine driverAdvanced;    // next
    QJAenLine retrievingFirmware;
    QJAenLine firmwareReadFailed;  // status
    QJAenLine firmwareMapFailed;   // status
    QJAenLine threadLock;          // status
    QJAenLine threadContinues;     // newEventFound
    QJAenLine threadEnds;
    QJAenLine sequenceAllocFailed;
    QJAenLine logPageAbsent;
    QJAenLine logEntriesCut;  // entries, real length
    QJAenLine clearSizeFailed;     // status
    QJAenLine clearWriteFailed;    // status
    QJAenLine clearNotChangeable;  // page type
};

using QJAenMapFn = U32 (*)(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records);

struct QJAenProfile {
    QJLogFn log;
    const QJAenTexts& t;
    QJAenRegistry& (*registry)();
    QJ_MUTEX* (*registrationMutex)();
    bool (*initDone)();
    // The controller's command lock; null for a controller the library
    // does not know.
    QJ_MUTEX* (*ctrlMutex)(U32 ctrlId);
    U8 (*ctrlIndex)(U32 ctrlId);  // 255 or above the table: unknown
    // The library's part of the notification path, after and before the
    // registry's pause token.
    U32 (*startPath)();
    void (*stopPath)();
    // Run first by every signal (null: nothing).
    void (*onSignal)();
    // Sources: the driver's settings and log, the firmware log page read
    // under the controller's lock, the library store.
    U32 (*getEventQuery)(U32 ctrlId, MPI_EVENTS_QUERY_MSG* query);
    U32 (*enableEvent)(U32 ctrlId, const U32 mask[4]);
    const U32* mask;
    bool (*maskSet)(const MPI_EVENTS_QUERY_MSG& query);
    U16 (*maxDriverEvents)(U32 ctrlId);
    // Under the controller's lock, held by the caller.
    void (*setMaxDriverEvents)(U32 ctrlId, U16 entries);
    U32 (*readDriverEvents)(U32 ctrlId, void* buffer, U32 length);
    U32 (*readFirmwareLog)(U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page);
    QJStoreSnapshot (*storeSnapshot)(U8 position);
    U16 (*queueCount)(const CCircularQueue& q, U32* nextSeq, U32 ctrlId);
    QJAenMapFn mapDriver;
    QJAenMapFn mapFirmware;
    // The records `count` new driver-log entries from index `first` map to.
    U32 (*driverCapacity)(const CCircularQueue& q, S16 first, U32 count);
    // A controller the library does not know, a failed read or a failed
    // start ends the handler's work (false: they are passed over).
    bool strictHandler;
    // A failed read is told to the callback, and the firmware log's status
    // goes with the store's records.
    bool tellReadFailures;
    // The driver log's new entries count towards the events a registration
    // meets at once.
    bool countDriverAtRegister;
    // A processor whose mutex cannot be made is a failed allocation.
    bool mutexFailureIsAlloc;
    // The firmware log page's read and write.
    U32 (*readPage)(U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType, U32 pageAddress, U32 nominal,
                    U8 action, U8** page, U32* realLength);
    U32 (*getConfigPageSize)(QJ_IR_CMD_PARAM_T* p);
    U32 (*writeConfigPage)(QJ_IR_CMD_PARAM_T* p, U8 action);
    // The clear writes a page of the adapter's own length as page 0 (false:
    // of the page's fixed part, with the number the adapter answered).
    bool clearWholePage;
};

struct QJ_LOG_PAGE_FREE {
    void operator()(void* p) const { std::free(p); }
};
using QJLogPagePtr = std::unique_ptr<MPI2_CONFIG_PAGE_LOG_0, QJ_LOG_PAGE_FREE>;

// The driver's log of one controller, in a buffer sized for that driver.
U32 QJAenReadDriverLog(const QJAenProfile& pf, U32 ctrlId, std::vector<U8>& buffer, U16* records);
// The firmware log page; `absentIsEmpty`: a page the firmware does not have
// is read as one without entries.
U32 QJAenReadFirmwareLog(const QJAenProfile& pf, U32 ctrlId, QJLogPagePtr* page, bool absentIsEmpty);

// Firmware log page 0 into a malloc'd *page (the caller frees it; 68 bytes
// at least), its count kept within the bytes the adapter filled.
U32 QJAenGetLogPage0(const QJAenProfile& pf, U32 ctrlId, MPI2_CONFIG_PAGE_LOG_0** page);
// Empties the firmware log where the adapter lets it be changed, then sets
// every registration's number for the controller back to 0.
U32 QJAenClearLog(const QJAenProfile& pf, U32 ctrlId);
// The numbers of the firmware log (a page the firmware does not have is
// reported as such).
U32 QJAenSequenceInfo(const QJAenProfile& pf, U32 ctrlId, KX_EVT_LOG_INFO* info);

U32 QJAenRegister(const QJAenProfile& pf, const QJ_REG_AEN_INPUT_T* in, QJ_REG_AEN_OUTPUT_T* out);
U32 QJAenUnRegister(const QJAenProfile& pf, U32 regId);
// Removes every registration, stopping and joining their delivery threads
// and the notification path.
void QJAenCleanUp(const QJAenProfile& pf);
// The new-event handler: counts what is new for each registration and
// starts the delivery of those that have some.
void QJAenRetrieveNew(const QJAenProfile& pf);
// Every registration's firmware-log number for this controller back to 0.
void QJAenResetFwSeq(QJAenRegistry& r, U32 ctrlId);
// The library's own registration of every listed controller from its
// firmware log's newest entry on; `strict`: a failed read registers none.
U32 QJAenInternalRegister(const QJAenProfile& pf, const QJ_CTRL_LIST_T* list,
                          U32 (*sequenceInfo)(U32 ctrlId, KX_EVT_LOG_INFO* info), bool strict,
                          const QJAenLine& infoFailed);

}  // namespace qjcore
