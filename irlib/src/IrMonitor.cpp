// The integrated-RAID library's enclosure monitor and drive firmware-revision
// list.
//
// The monitor runs always, from the library's own event registration: it
// wakes every 3 s to see whether it is asked to stop, and once 100 waits have
// passed it runs one cycle over the controllers (the first about 300 s after
// it starts, then every 303 s). A cycle compares each enclosure's extended
// status with the last one seen, and each disk's INQUIRY revision with the
// one listed, and puts the changes into the library event store, from where
// the event delivery hands them on.
//
// The records live here by controller position. A controller's command lock
// is held around the drive-list read and around each enclosure's reads and
// its previous record, never across a wait, the store or the delivery; the
// store keeps its own lock, and this file's records a small leaf lock.
#include "irlib/src/IrMonitor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "hbalib/src/core/QjMonitor.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEnclosure.h"
#include "irlib/src/IrEvents.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/IrPdInfo.h"
#include "irlib/src/IrTopology.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "platform/hvk/HvkPlatform.h"

namespace qjir {

namespace {

using qjcore::QJ_ENCL_MAX_INDEX;
using qjcore::QJ_PD_FW_REV_MAX;
constexpr U32 kInquiryLength = qjcore::QJ_PD_FW_INQUIRY_LENGTH;
constexpr U8 kScsiDirectAccess = 0x00;
constexpr U16 kNoVolume = 0xFFFF;
constexpr U32 kWaitMs = 3000;
constexpr U32 kCycleAfterMs = 300000;

// What the monitor keeps for one controller position.
struct Records {
    std::array<std::unique_ptr<U8[]>, QJ_ENCL_MAX_INDEX + 1> previous;
    std::vector<qjcore::QJFwRev> revisions;
};

std::mutex gRecordsMutex;  // a leaf: nothing is called under it
std::array<Records, QJ_MAX_CONTROLLERS> gRecords;

const char* catalogueText(U32 code) {
    const QJ_EVENT_DESCRIPTION* row = IrEventRow(code);
    return row != nullptr ? row->description : nullptr;
}

void describe(KX_EVT_DETAIL* r, U32 first, U32 second) {
    const char* format = catalogueText(r->code);
    if (format == nullptr)
        return;
    if (r->argType == KX_EVT_ARGS_PD_INDEX)
        GenerateDescStr(r->description, KX_EVT_ARGS_PD_INDEX, format, 2, first, second);
    else
        GenerateDescStr(r->description, KX_EVT_ARGS_PD, format, 1, first);
}

QJ_MUTEX* ctrlMutex(U32 ctrlId) {
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    return ctrl != nullptr ? &ctrl->ctrlMutex : nullptr;
}

// The previous statuses live here by controller position, under the leaf lock.
std::unique_ptr<U8[]> takePrevious(U32 ctrlId, U8 enclIndex) {
    std::lock_guard<std::mutex> held(gRecordsMutex);
    return std::move(gRecords[GetCtrlIndex(ctrlId)].previous[enclIndex]);
}

void keepPrevious(U32 ctrlId, U8 enclIndex, std::unique_ptr<U8[]> status) {
    std::lock_guard<std::mutex> held(gRecordsMutex);
    gRecords[GetCtrlIndex(ctrlId)].previous[enclIndex] = std::move(status);
}

bool enclIndexOf(U32 ctrlId, U16 deviceId, U32* enclIndex) {
    QJ_IR_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return false;
    *enclIndex = e.enclIndex;
    return true;
}

void storeEvents(U8 position, U32 ctrlId, const std::vector<KX_EVT_DETAIL>& events) {
    // The controller changed: what it answered before is asked again.
    if (!events.empty())
        qjcore::QJDropReads(IrChannel(), ctrlId);
    for (const KX_EVT_DETAIL& r : events)
        if (!EventStoreAppend(position, r))
            DebugLog("monitorEnclosureFault: Event store full, CtrlID:0x%x event 0x%x not stored\n",
                     ctrlId, r.code);
}

U32 inquire(U32 ctrlId, const QJ_IR_PD_INFO_T& e, U8* inquiry);

bool driveOf(U32 ctrlId, U16 deviceId, qjcore::QJMonitorDrive* d) {
    QJ_IR_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return false;
    // A volume member's revision is kept silently.
    *d = {e.deviceId, e.enclIndex, e.slotNumber, e.sasAddr[0], e.scsiDevType == kScsiDirectAccess,
          e.volTargetId != kNoVolume};
    return true;
}

U32 inquireById(U32 ctrlId, U16 deviceId, U8* inquiry) {
    QJ_IR_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return QJ_STATUS_INVALID_PARAMETER;
    return inquire(ctrlId, e, inquiry);
}

std::vector<qjcore::QJFwRev> revisions(U32 ctrlId) {
    std::lock_guard<std::mutex> held(gRecordsMutex);
    return gRecords[GetCtrlIndex(ctrlId)].revisions;
}

void keepRevisions(U32 ctrlId, const std::vector<qjcore::QJFwRev>& list) {
    std::lock_guard<std::mutex> held(gRecordsMutex);
    gRecords[GetCtrlIndex(ctrlId)].revisions = list;
}

const qjcore::QJMonitorProfile kProfile{
    IrLevelLog,
    "\n",
    ctrlMutex,
    GetCtrlIndex,
    [](U32 ctrlId) { qjcore::QJDropReads(IrChannel(), ctrlId); },
    storeEvents,
    GetEnclStatusExFunc,
    takePrevious,
    keepPrevious,
    false,
    false,
    GetCurrentTimeStamp,
    describe,
    GetPDListIR,
    QJ_IR_TOPOLOGY_PD_LIST_SIZE,
    enclIndexOf,
    [](U8 type) { return type == kScsiDirectAccess; },
    initPdFwRevList,
    driveOf,
    inquireById,
    nullptr,
    revisions,
    keepRevisions,
};

// The drive's standard INQUIRY; a volume member or spare by its physical
// disk number.
U32 inquire(U32 ctrlId, const QJ_IR_PD_INFO_T& e, U8* inquiry) {
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, e.targetId, e.devHandle, e.physDiskNum);
    return FireSCSIInquiry(&sel, kInquiryLength, inquiry, 0);
}

// ---- the thread ----------------------------------------------------------------------------

std::atomic<U64> gCycles{0};
// The platform clock when the last cycle ended.
std::atomic<U64> gLastCycleMs{0};
std::mutex gControl;  // serialises start and stop; the thread never takes it

bool stopping(qjcore::QJStopToken& token) {
    return gQJExitEnclosureMonitor.load() != 0 || token.stopRequested();
}

void pollController(qjcore::QJStopToken& token, U8 position) {
    const char* fn = "monitorEnclosureFault";
    // A new cycle begins: the records of the last one are dropped, under the
    // store's lock.
    for (U8 p = 0; p < QJ_MAX_CONTROLLERS; ++p)
        EventStoreClear(p);
    CQJCtrl* ctrl = GetCtrlByPosition(position);
    if (ctrl == nullptr) {
        DebugLog("%s: Following controller not found : ctrlInd 0x%x\n", fn, position);
        return;
    }
    const U32 ctrlId = ctrl->ctrlId;
    std::vector<U8> bytes(QJ_IR_TOPOLOGY_PD_LIST_SIZE, 0);
    U32 rval = 0;
    {
        QJMutexLock lock(&ctrl->ctrlMutex);
        if ((rval = lock.status()) != 0)
            DebugLog("%s: QJAcquireMutex Failed 0x%x\n", fn, rval);
        else
            rval = GetPDListIR(ctrlId, bytes.data(), QJ_IR_TOPOLOGY_PD_LIST_SIZE);
    }
    if (rval == 0) {
        const auto* list = reinterpret_cast<const KX_PD_LIST*>(bytes.data());
        monitorPdFwRev(ctrlId, list);
        const U32 entries =
            std::min<U32>(list->count, (QJ_IR_TOPOLOGY_PD_LIST_SIZE - 8) / sizeof(KX_PD_ADDRESS));
        for (U32 i = 0; i < entries && !stopping(token); ++i) {
            const KX_PD_ADDRESS& a = *kxPdListEntry(list, i);
            QJ_IR_PD_INFO_T e{};
            // The index is the cache entry's: the list's byte holds an
            // enclosure's position.
            if (a.deviceId != a.enclDeviceId || !GetPdInfoByDeviceId(ctrlId, a.deviceId, &e))
                continue;
            const U32 result = getEnclosureFault(ctrlId, a.deviceId, e.enclIndex);
            if (result != 0)
                DebugLog("%s: Error getEnclosureFault CtrlID:0x%x Result 0x%x\n", fn, ctrlId,
                         result);
        }
    }
    // Delivery takes the registration lock first: no lock is held here. A
    // library on its way out has no one left to deliver to.
    if (!stopping(token))
        RetrieveNewAens();
}

void body(qjcore::QJStopToken& token) {
    DebugLog("monitorEnclosureFault: Entry\n");
    U32 waited = 0;
    while (!stopping(token)) {
        bool ran = false;
        const U16 count = qjcore::CQJSystem_GetCount(&gQJSystemIR);
        if (waited >= kCycleAfterMs && count != 0) {
            // The poll looks for what changed since the last: the adapters
            // are asked, not the run's reads.
            qjcore::QJDropAllReads(IrChannel());
            for (U32 position = 0;
                 position < count && position < QJ_MAX_CONTROLLERS && !stopping(token); ++position)
                pollController(token, U8(position));
            ran = true;
        }
        // The deadline is taken before the cycle is counted, so that whoever
        // saw the count and moves the clock on wakes this wait.
        const uint64_t now = hvk::hvkMonotonicMs();
        const uint64_t deadline = now + kWaitMs;
        if (ran) {
            gLastCycleMs.store(now);
            gCycles.fetch_add(1);
        }
        if (token.waitUntil(deadline))
            break;
        waited = ran ? 0 : waited + kWaitMs;
    }
    DebugLog("monitorEnclosureFault: Exit\n");
}

}  // namespace

// A fixed 300 s cycle from the library's own registration (the HBA library's follows its polling
// interval setting).
U32 setupEnclosureFaultMonitor() {
    std::lock_guard<std::mutex> serial(gControl);
    qjcore::QJThread& thread = IrContext().enclosureMonitor;
    if (gQJExitEnclosureMonitor.load() != 0 || thread.started())
        return 0;
    if (thread.start(body) != 0) {
        DebugLog("setupEnclosureFaultMonitor: pthread_create failed\n");
        return QJ_STATUS_THREAD_START_FAILED;
    }
    return 0;
}

void StopEnclosureFaultMonitor() {
    std::lock_guard<std::mutex> serial(gControl);
    IrContext().enclosureMonitor.stopAndJoin();
}

bool EnclosureMonitorRunning() {
    std::lock_guard<std::mutex> serial(gControl);
    return IrContext().enclosureMonitor.started();
}

U64 EnclosureMonitorCycles() {
    return gCycles.load();
}

U64 EnclosureMonitorLastCycleMs() {
    return gLastCycleMs.load();
}

void ClearMonitorRecords(U8 position) {
    if (position >= QJ_MAX_CONTROLLERS)
        return;
    std::lock_guard<std::mutex> held(gRecordsMutex);
    for (auto& p : gRecords[position].previous)
        p.reset();
    gRecords[position].revisions.clear();
}

U32 initEnclosureStatus(U32 ctrlId, U16 enclDeviceId, U8 enclIndex) {
    return qjcore::QJMonitorInitEnclosure(kProfile, ctrlId, enclDeviceId, enclIndex);
}

U32 getEnclosureFault(U32 ctrlId, U16 enclDeviceId, U8 enclIndex) {
    return qjcore::QJMonitorGetEnclosureFault(kProfile, ctrlId, enclDeviceId, enclIndex);
}

// Disks only, listed by position (the HBA library also learns unknown devices' types).
U32 initPdFwRevList(U32 ctrlId, U16 deviceId) {
    const char* fn = "initPdFwRevList";
    const U8 position = GetCtrlIndex(ctrlId);
    if (GetCtrl(ctrlId) == nullptr || position >= QJ_MAX_CONTROLLERS) {
        DebugLog("%s: ivalid CtrlId: %x\n", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    QJ_IR_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return 0;
    U8 inquiry[kInquiryLength] = {};
    const U32 rval = inquire(ctrlId, e, inquiry);
    if (rval != 0) {
        DebugLog("%s: FireSCSIInquiry failed!! pageCode 0, deviceId 0x%x, rval0x%x\n", fn, deviceId,
                 rval);
        return rval;
    }
    std::lock_guard<std::mutex> held(gRecordsMutex);
    qjcore::QJMonitorAppendRevision(kProfile, &gRecords[position].revisions, inquiry, e.sasAddr[0], fn);
    return 0;
}

U32 InitMonitorRecords(U32 ctrlId) {
    const U8 position = GetCtrlIndex(ctrlId);
    if (GetCtrl(ctrlId) == nullptr || position >= QJ_MAX_CONTROLLERS)
        return QJ_STATUS_INVALID_CTRL;
    ClearMonitorRecords(position);
    return qjcore::QJMonitorInitRecords(kProfile, ctrlId);
}

// Stores the events itself and keeps volume members silent (the HBA library hands them back).
U32 monitorPdFwRev(U32 ctrlId, const KX_PD_LIST* driveList) {
    std::vector<KX_EVT_DETAIL> events;
    const U32 result = qjcore::QJMonitorPdFwRev(kProfile, ctrlId, driveList, &events);
    storeEvents(GetCtrlIndex(ctrlId), ctrlId, events);
    return result;
}

}  // namespace qjir
