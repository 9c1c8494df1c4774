// The enclosure fault monitor and the drive firmware-revision list.
//
// One monitor thread per library polls the extended SES status of every
// enclosure of every controller, compares it with what the last poll saw
// and turns power-supply, fan and temperature changes into event records of
// the controller's position in the library event store, from which the
// event delivery hands them on.
//
// Locking: a controller's command lock is held around the drive-list read
// and around each enclosure's reads, comparison and previous-status
// update, never across the wait between polls or the delivery; the store
// keeps its own lock. The thread's life is decided under a small lock of
// its own, together with the polling interval, so that a restart either
// keeps the running thread or joins the ended one before starting another.
#include "hbalib/src/common/source/ItEventMonitor.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEnclosure.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "hbalib/src/core/QjMonitor.h"

namespace qjit {

namespace {

constexpr U32 kMaxFwRevs = 256;
constexpr U32 kInquiryLength = 96;
constexpr U8 kScsiDirectAccess = 0x00;
constexpr U8 kScsiUnknown = 0x1F;
constexpr U8 kScsiZoned = 0x14;

}  // namespace

std::vector<QJ_ENCL_CHANGE> CompareEnclosureStatus(const U8* previous, const U8* current) {
    return qjcore::QJCompareEnclosureStatus(previous, current);
}

namespace {

// The catalogue row's text of `code`, or null when the row has none.
const char* catalogueText(U32 code) {
    if (code >= KX_EVT_COUNT)
        return nullptr;
    return EventDescription[code].description;
}

// An index-and-value event (the enclosure index, then the element index)
// or a one-drive event, cut to the record's 127 characters.
void describe(KX_EVT_DETAIL* r, U32 first, U32 second) {
    const char* format = catalogueText(r->code);
    if (format == nullptr)
        return;
    char text[512] = {};
    if (r->argType == KX_EVT_ARGS_PD_INDEX)
        GenerateDescStr(text, sizeof text, KX_EVT_ARGS_PD_INDEX, format, 2, first, second);
    else
        GenerateDescStr(text, 128, KX_EVT_ARGS_PD, format, 1, first);
    std::memset(r->description, 0, sizeof r->description);
    std::memcpy(r->description, text, std::min(std::strlen(text), sizeof r->description - 1));
}

QJ_MUTEX* ctrlMutex(U32 ctrlId) {
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    return ctrl ? GetCtrlMutex(ctrl) : nullptr;
}

// The previous statuses live in the controller's object, under its lock.
std::unique_ptr<U8[]> takePrevious(U32 ctrlId, U8 enclIndex) {
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    return ctrl ? std::move(ctrl->prevEnclStatus[enclIndex]) : nullptr;
}

void keepPrevious(U32 ctrlId, U8 enclIndex, std::unique_ptr<U8[]> status) {
    if (QJ_CTRL* ctrl = GetCtrl(ctrlId))
        ctrl->prevEnclStatus[enclIndex] = std::move(status);
}

bool enclIndexOf(U32 ctrlId, U16 deviceId, U32* enclIndex) {
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return false;
    *enclIndex = e.enclIndex;
    return true;
}

bool revisionFollowedAtDiscovery(U8 type) {
    return type == kScsiDirectAccess ||
           (type == kScsiUnknown && qjcore::CQJSystem_GetSupportUnknownSCSIDevice(&gQJSystemIT) != 0);
}

void storeEvents(U8 position, U32 ctrlId, const std::vector<KX_EVT_DETAIL>& events) {
    for (const KX_EVT_DETAIL& r : events)
        if (!EventStoreAppend(position, r))
            DebugLog(4, "%s: Event store full, CtrlID:0x%x event 0x%x not stored", "getEnclosureFault", ctrlId,
                     r.code);
}

bool driveOf(U32 ctrlId, U16 deviceId, qjcore::QJMonitorDrive* d);
U32 inquireById(U32 ctrlId, U16 deviceId, U8* inquiry);
void learnById(U32 ctrlId, U16 deviceId, const U8* inquiry);
std::vector<qjcore::QJFwRev> revisions(U32 ctrlId);
void keepRevisions(U32 ctrlId, const std::vector<qjcore::QJFwRev>& list);

const qjcore::QJMonitorProfile kProfile{
    DebugLog,
    "",
    ctrlMutex,
    GetCtrlIndex,
    [](U32 ctrlId) { qjcore::QJDropReads(ItChannel(), ctrlId); },
    storeEvents,
    GetEnclStatusExFunc,
    takePrevious,
    keepPrevious,
    true,
    true,
    GetCurrentTimeStamp,
    describe,
    GetPDListIT,
    QJ_ENCL_PD_LIST_SIZE,
    enclIndexOf,
    revisionFollowedAtDiscovery,
    initPdFwRevList,
    driveOf,
    inquireById,
    learnById,
    revisions,
    keepRevisions,
};

}  // namespace

KX_EVT_DETAIL fillEnclosureEventDetails(const QJ_ENCL_CHANGE& change, U8 enclIndex, U16 enclDeviceId) {
    return qjcore::QJMonitorEnclosureEvent(kProfile, change, enclIndex, enclDeviceId);
}

namespace {

// One comparison for one enclosure, under the controller's lock held by
// the caller; the changes go to `events`.
U32 enclosureFault(QJ_CTRL* ctrl, U16 enclDeviceId, U32 enclIndex, std::vector<KX_EVT_DETAIL>* events) {
    if (GetCtrlIndex(ctrl->ctrlId) == 255)
        return QJ_STATUS_INVALID_CTRL;
    if (!qjcore::QJMonitorValidEnclIndex(kProfile, enclIndex, "getEnclosureFault"))
        return QJ_STATUS_INVALID_PARAMETER;
    return qjcore::QJMonitorEnclosureFault(kProfile, ctrl->ctrlId, enclDeviceId, U8(enclIndex), events);
}

// Puts a pass's records into the controller's position, stopping at the
// store's capacity; the rest are logged.
void refillStore(U8 position, U32 ctrlId, const std::vector<KX_EVT_DETAIL>& events) {
    const char* fn = "monitorEnclosureFault";
    // The controller's enclosures changed: what it answered before is asked again.
    if (!events.empty())
        qjcore::QJDropReads(ItChannel(), ctrlId);
    EventStoreClear(position);
    size_t stored = 0;
    while (stored < events.size() && EventStoreAppend(position, events[stored]))
        ++stored;
    for (size_t i = stored; i < events.size(); ++i)
        DebugLog(4, "%s: Event store full, CtrlID:0x%x event 0x%x of element %u not stored", fn, ctrlId,
                 events[i].code, events[i].args.pdIndex.index);
}

// ---- the monitor thread ---------------------------------------------------

class EnclosureMonitor {
public:
    U32 setup();
    void stop();
    bool started() {
        std::lock_guard<std::mutex> serial(control_);
        return ItContext().enclosureMonitor.started();
    }
    U32 threads() const { return threads_.load(); }
    U64 cycles() const { return cycles_.load(); }

private:
    void body(qjcore::QJStopToken& token);
    void cycle(qjcore::QJStopToken& token);
    void pollController(qjcore::QJStopToken& token, U8 position);
    // Whether the thread ends now; decided with the interval under life_,
    // where an ending thread also marks itself ended.
    bool ends(qjcore::QJStopToken& token, U16* interval);

    std::mutex control_;  // serialises start and stop; the thread never takes it
    std::mutex life_;     // alive_ and the ending decision; nothing waits under it
    bool alive_ = false;
    std::atomic<U32> threads_{0};
    std::atomic<U64> cycles_{0};
};

EnclosureMonitor& monitor() {
    static EnclosureMonitor m;
    return m;
}

U16 pollingInterval() {
    QJ_LIB_PARAMETERS_T params;
    qjcore::CQJSystem_GetLibParam(&gQJSystemIT, &params);
    return params.enclPollingInterval > 0 ? U16(params.enclPollingInterval) : 0;
}

bool stopping(qjcore::QJStopToken& token) { return gQJExitEnclosureMonitor.load() != 0 || token.stopRequested(); }

U32 EnclosureMonitor::setup() {
    const char* fn = "setupEnclosureFaultMonitor";
    qjcore::QJThread& thread = ItContext().enclosureMonitor;
    std::lock_guard<std::mutex> serial(control_);
    if (gQJExitEnclosureMonitor.load() != 0) {
        DebugLog(2, "%s: the library is stopping its threads, no monitor started", fn);
        return 0;
    }
    if (thread.started()) {
        {
            std::lock_guard<std::mutex> held(life_);
            if (alive_) {
                // It reads the new interval at its next check.
                DebugLog(2, "%s: the monitor runs already", fn);
                return 0;
            }
        }
        thread.stopAndJoin();  // it has ended: nothing to wait for
    }
    {
        std::lock_guard<std::mutex> held(life_);
        alive_ = true;
    }
    if (thread.start([this](qjcore::QJStopToken& token) { body(token); }) != 0) {
        std::lock_guard<std::mutex> held(life_);
        alive_ = false;
        DebugLog(8, "%s: pthread_create failed", fn);
        return QJ_STATUS_THREAD_START_FAILED;
    }
    return 0;
}

void EnclosureMonitor::stop() {
    std::lock_guard<std::mutex> serial(control_);
    qjcore::QJThread& thread = ItContext().enclosureMonitor;
    if (!thread.started())
        return;
    DebugLog(2, "%s: Stopping the enclosure monitor", "StopEnclosureFaultMonitor");
    thread.stopAndJoin();
    std::lock_guard<std::mutex> held(life_);
    alive_ = false;
}

bool EnclosureMonitor::ends(qjcore::QJStopToken& token, U16* interval) {
    std::lock_guard<std::mutex> held(life_);
    *interval = pollingInterval();
    if (stopping(token) || *interval == 0) {
        alive_ = false;
        return true;
    }
    return false;
}

void EnclosureMonitor::body(qjcore::QJStopToken& token) {
    const char* fn = "monitorEnclosureFault";
    threads_.fetch_add(1);
    DebugLog(1, "%s: Entry", fn);
    U16 interval = 0;
    // The first poll runs at once.
    if (!ends(token, &interval)) {
        for (;;) {
            cycle(token);
            if (ends(token, &interval))
                break;
            // The deadline is taken before the poll is counted, so that
            // whoever saw the count and moves the clock on wakes this wait.
            const uint64_t deadline = hvk::hvkMonotonicMs() + U64(interval) * 1000;
            cycles_.fetch_add(1);
            token.waitUntil(deadline);
            if (ends(token, &interval))
                break;
        }
    }
    DebugLog(1, "%s: Exit", fn);
    threads_.fetch_sub(1);
}

void EnclosureMonitor::cycle(qjcore::QJStopToken& token) {
    // The poll looks for what changed since the last: the adapters are
    // asked, not the run's reads.
    qjcore::QJDropAllReads(ItChannel());
    const U16 count = qjcore::CQJSystem_GetCount(&gQJSystemIT);
    for (U32 position = 0; position < count && position < QJ_MAX_CONTROLLERS; ++position) {
        if (stopping(token))
            return;
        pollController(token, U8(position));
    }
}

void EnclosureMonitor::pollController(qjcore::QJStopToken& token, U8 position) {
    const char* fn = "monitorEnclosureFault";
    QJ_CTRL* ctrl = GetCtrlByPosition(position);
    if (ctrl == nullptr) {
        DebugLog(8, "%s: Following controller not found : ctrlInd 0x%x", fn, position);
        return;
    }
    const U32 ctrlId = ctrl->ctrlId;
    std::unique_ptr<U8[]> bytes(new (std::nothrow) U8[QJ_ENCL_PD_LIST_SIZE]());
    if (!bytes) {
        DebugLog(8, "%s: [ptrPdList] Memory alloc failed", fn);
        return;
    }
    U32 rval = 0;
    {
        QJMutexLock lock(GetCtrlMutex(ctrl));
        if ((rval = lock.status()) != 0) {
            DebugLog(8, "%s: QJAcquireMutex Failed 0x%x", fn, rval);
            return;
        }
        rval = GetPDListIT(ctrlId, bytes.get(), QJ_ENCL_PD_LIST_SIZE);
    }
    std::vector<KX_EVT_DETAIL> events;
    if (rval == 0) {
        const auto* list = reinterpret_cast<const KX_PD_LIST*>(bytes.get());
        const U32 entries = std::min<U32>(list->count, (QJ_ENCL_PD_LIST_SIZE - 8) / sizeof(KX_PD_ADDRESS));
        for (U32 i = 0; i < entries && !stopping(token); ++i) {
            const KX_PD_ADDRESS& a = *kxPdListEntry(list, i);
            if (a.deviceId != a.enclDeviceId)
                continue;
            QJMutexLock lock(GetCtrlMutex(ctrl));
            if (lock.status() != 0)
                break;
            // The list was read under an earlier hold of the lock: the cache
            // may have been rebuilt since, so the entry must still be this
            // enclosure.
            QJ_IT_PD_INFO_T e{};
            if (!GetPdInfoByDeviceId(ctrlId, a.deviceId, &e) || e.deviceId != e.enclDeviceId ||
                e.sasAddr[0] != a.sasAddr[0])
                continue;
            if (IsEnclHavingMultipleScdnrySubEncl(ctrlId, a.deviceId) == 1)
                continue;
            const U32 result = enclosureFault(ctrl, a.deviceId, e.enclIndex, &events);
            if (result != 0)
                DebugLog(8, "%s: Error getEnclosureFault CtrlID:0x%x Result 0x%x", fn, ctrlId, result);
        }
    }
    refillStore(position, ctrlId, events);
    // Delivery takes the registration lock first: no lock is held here. A
    // library on its way out has no one left to deliver to.
    if (!stopping(token))
        RetrieveNewAens();
}

// The drive's standard INQUIRY into `inquiry`.
U32 inquire(U32 ctrlId, const QJ_IT_PD_INFO_T& e, U8* inquiry) {
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, e.targetId, e.devHandle, 0, 2);
    return FireSCSIInquiry(&sel, kInquiryLength, inquiry, 0);
}

// The device type of an entry still to be learnt, from its INQUIRY.
void learnDeviceType(U32 ctrlId, QJ_IT_PD_INFO_T* e, const U8* inquiry, const char* fn) {
    if (!qjcore::CQJSystem_GetSupportUnknownSCSIDevice(&gQJSystemIT) || e->scsiDevType != kScsiUnknown ||
        e->updateScsiDevType == 0)
        return;
    U8 type = inquiry[0] & 0x1F;
    if (type == kScsiZoned) {
        DebugLog(2, "%s: targetId 0x%x is SMR harddisk", fn, e->targetId);
        type = kScsiDirectAccess;
    }
    e->scsiDevType = type;
    e->updateScsiDevType = 0;
    QJ_PD_WRITE_BACK change;
    change.scsiDevType = true;
    change.devType = type;
    SetPdInfoWriteBack(ctrlId, e->deviceId, e->targetId, change);
}

// Whether a drive's revision is followed: a disk, or an unknown device
// whose type is still to be learnt.
bool followed(const QJ_IT_PD_INFO_T& e) {
    if (e.scsiDevType == kScsiDirectAccess)
        return true;
    return e.scsiDevType == kScsiUnknown && e.updateScsiDevType != 0 &&
           qjcore::CQJSystem_GetSupportUnknownSCSIDevice(&gQJSystemIT) != 0;
}

// The list lives in the controller's record, under its lock.
std::vector<qjcore::QJFwRev> revisions(U32 ctrlId) {
    std::vector<qjcore::QJFwRev> list;
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    for (U32 k = 0; ctrl != nullptr && k < ctrl->pdFwRevCount && k < kMaxFwRevs; ++k) {
        qjcore::QJFwRev r{};
        std::memcpy(r.revision, ctrl->pdFwRev[k].revision, 4);
        r.sasAddress = ctrl->pdFwRev[k].sasAddress;
        list.push_back(r);
    }
    return list;
}

// Appends one entry behind the record's list, which has room for it.
void appendRevision(QJ_CTRL* ctrl, const char* revision, U64 sasAddress) {
    QJ_CTRL::PdFwRev& e = ctrl->pdFwRev[ctrl->pdFwRevCount++];
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.revision, revision, 4);
    e.sasAddress = sasAddress;
}

void keepRevisions(U32 ctrlId, const std::vector<qjcore::QJFwRev>& list) {
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return;
    ctrl->pdFwRevCount = 0;
    for (const qjcore::QJFwRev& r : list)
        appendRevision(ctrl, r.revision, r.sasAddress);
}

bool driveOf(U32 ctrlId, U16 deviceId, qjcore::QJMonitorDrive* d) {
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return false;
    *d = {e.deviceId, U8(e.enclIndex), e.slotNumber, e.sasAddr[0], followed(e), false};
    return true;
}

U32 inquireById(U32 ctrlId, U16 deviceId, U8* inquiry) {
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return QJ_STATUS_INVALID_PARAMETER;
    return inquire(ctrlId, e, inquiry);
}

void learnById(U32 ctrlId, U16 deviceId, const U8* inquiry) {
    QJ_IT_PD_INFO_T e{};
    if (GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        learnDeviceType(ctrlId, &e, inquiry, "monitorPdFwRev");
}

}  // namespace

// ---- entry points -----------------------------------------------------------

// The thread follows the polling interval setting (the IR library's runs a fixed 300 s cycle).
U32 setupEnclosureFaultMonitor() { return monitor().setup(); }

void StopEnclosureFaultMonitor() { monitor().stop(); }

bool EnclosureMonitorStarted() { return monitor().started(); }

U32 EnclosureMonitorThreads() { return monitor().threads(); }
U64 EnclosureMonitorCycles() { return monitor().cycles(); }

U32 initEnclosureStatus(U32 ctrlId, U16 enclDeviceId, U8 enclIndex) {
    return qjcore::QJMonitorInitEnclosure(kProfile, ctrlId, enclDeviceId, enclIndex);
}

U32 getEnclosureFault(U32 ctrlId, U16 enclDeviceId, U8 enclIndex) {
    return qjcore::QJMonitorGetEnclosureFault(kProfile, ctrlId, enclDeviceId, enclIndex);
}

// Learns unknown devices' types and keeps the list in the controller's record under its lock
// (the IR library follows disks only, by position).
U32 initPdFwRevList(U32 ctrlId, U16 deviceId) {
    const char* fn = "initPdFwRevList";
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr) {
        DebugLog(8, "%s: ivalid CtrlId: %x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return 0;
    if (e.scsiDevType == kScsiUnknown && e.updateScsiDevType == 0) {
        DebugLog(2, "%s: (SPC_UNKNOWN) Exit ", fn);
        return 0;
    }
    QJMutexLock lock(GetCtrlMutex(ctrl));
    if (U32 rc = lock.status())
        return rc;
    U8 inquiry[kInquiryLength] = {};
    const U32 rval = inquire(ctrlId, e, inquiry);
    if (rval != 0) {
        DebugLog(8, "%s: FireSCSIInquiry failed!! pageCode 0, deviceId 0x%x, rval0x%x", fn, deviceId, rval);
        return rval;
    }
    // Each drive of a discovery comes here: the list is added to in place,
    // not copied out and back, while it has room.
    if (ctrl->pdFwRevCount < qjcore::QJ_PD_FW_REV_MAX) {
        appendRevision(ctrl, reinterpret_cast<const char*>(inquiry + 32), e.sasAddr[0]);
    } else {
        std::vector<qjcore::QJFwRev> list = revisions(ctrlId);
        qjcore::QJMonitorAppendRevision(kProfile, &list, inquiry, e.sasAddr[0], fn);
        keepRevisions(ctrlId, list);
    }
    learnDeviceType(ctrlId, &e, inquiry, fn);
    return 0;
}

U32 InitMonitorRecords(U32 ctrlId) { return qjcore::QJMonitorInitRecords(kProfile, ctrlId); }

// Holds the controller's lock over the list and hands the events to its caller (the IR library
// stores them, silent for volume members).
U32 monitorPdFwRev(U32 ctrlId, const KX_PD_LIST* driveList, std::vector<KX_EVT_DETAIL>* events) {
    return qjcore::QJMonitorPdFwRev(kProfile, ctrlId, driveList, events);
}

}  // namespace qjit
