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

#include "hbalib/src/core/QjEnclMonitor.h"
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
constexpr U32 kBuffer = qjcore::QJ_ENCL_STATUS_EX_BUFFER;

struct FwRev {
    char revision[4];  // no terminating zero
    U64 sasAddress;
};

// What the monitor keeps for one controller position.
struct Records {
    std::array<std::unique_ptr<U8[]>, QJ_ENCL_MAX_INDEX + 1> previous;
    std::vector<FwRev> revisions;
};

std::mutex gRecordsMutex;  // a leaf: nothing is called under it
std::array<Records, QJ_MAX_CONTROLLERS> gRecords;

std::unique_ptr<U8[]> newStatus() {
    return std::unique_ptr<U8[]>(new (std::nothrow) U8[kBuffer]());
}

bool validEnclIndex(U32 enclIndex, const char* fn) {
    if (enclIndex <= QJ_ENCL_MAX_INDEX)
        return true;
    DebugLog("%s: EnclIndex %u out of range (max %u)\n", fn, enclIndex, QJ_ENCL_MAX_INDEX);
    return false;
}

// The extended status into `buffer`; a record too large for it comes back
// as its header alone and counts as a failed read.
U32 readStatus(U32 ctrlId, U16 enclDeviceId, U8* buffer) {
    auto* rec = reinterpret_cast<QJ_ENCL_STATUS_EX_T*>(buffer);
    U32 rval = GetEnclStatusExFunc(ctrlId, enclDeviceId, kBuffer, rec);
    if (rval == 0 && rec->size > kBuffer) {
        DebugLog(
            "getEnclosureFault: Enclosure status of 0x%x bytes does not fit 0x%x, Encl Dev Id "
            "0x%x\n",
            rec->size, kBuffer, enclDeviceId);
        rval = QJ_STATUS_INVALID_DATA_SIZE;
    }
    return rval;
}

const char* catalogueText(U32 code) {
    const QJ_EVENT_DESCRIPTION* row = IrEventRow(code);
    return row != nullptr ? row->description : nullptr;
}

void setClass(KX_EVT_DETAIL* r, U32 code, S8 cls, U16 locale, U8 argType) {
    r->timeStamp = GetCurrentTimeStamp();
    r->code = code;
    r->cl.kxEventClassLocale.locale = locale;
    r->cl.kxEventClassLocale.eventClass = cls;
    r->argType = argType;
}

KX_EVT_DETAIL fillEnclosureEventDetails(const qjcore::QJ_ENCL_CHANGE& change, U8 enclIndex,
                                        U16 enclDeviceId) {
    KX_EVT_DETAIL r{};
    setClass(&r, change.code, change.eventClass, qjcore::QJ_EVT_LOCALE_ENCLOSURE,
             KX_EVT_ARGS_PD_INDEX);
    r.args.pdIndex.pd.deviceId = enclDeviceId;
    r.args.pdIndex.pd.enclIndex = enclIndex;
    r.args.pdIndex.index = change.elementIndex;
    if (const char* format = catalogueText(r.code))
        GenerateDescStr(r.description, KX_EVT_ARGS_PD_INDEX, format, 2, U32(enclIndex),
                        change.elementIndex);
    return r;
}

KX_EVT_DETAIL fillDfuEventDetails(U32 code, S8 cls, const QJ_IR_PD_INFO_T& e) {
    KX_EVT_DETAIL r{};
    setClass(&r, code, cls, qjcore::QJ_EVT_LOCALE_DRIVE, KX_EVT_ARGS_PD);
    r.args.pd.deviceId = e.deviceId;
    r.args.pd.enclIndex = e.enclIndex;
    r.args.pd.slotNumber = e.slotNumber;
    if (const char* format = catalogueText(r.code))
        GenerateDescStr(r.description, KX_EVT_ARGS_PD, format, 1, r.args.pd.w);
    return r;
}

// The drive's standard INQUIRY; a volume member or spare by its physical
// disk number.
U32 inquire(U32 ctrlId, const QJ_IR_PD_INFO_T& e, U8* inquiry) {
    DEVICE_SELECTION sel{};
    sel.ctrlId = ctrlId;
    sel.targetId = e.targetId;
    sel.devHandle = e.devHandle;
    sel.physDiskNumOrLun = e.physDiskNum;
    return FireSCSIInquiry(&sel, kInquiryLength, inquiry, 0);
}

void appendRevision(std::vector<FwRev>* list, const U8* inquiry, U64 sasAddress, const char* fn) {
    if (list->size() >= QJ_PD_FW_REV_MAX) {
        DebugLog("%s: Revision list full (%u entries), SAS address 0x%llx not kept\n", fn,
                 QJ_PD_FW_REV_MAX, static_cast<unsigned long long>(sasAddress));
        return;
    }
    FwRev r{};
    std::memcpy(r.revision, inquiry + 32, 4);
    r.sasAddress = sasAddress;
    list->push_back(r);
}

// One comparison for one enclosure under the controller's lock (held by
// the caller); the changes go to `events`.
U32 enclosureFault(U32 ctrlId, U8 position, U16 enclDeviceId, U8 enclIndex,
                   std::vector<KX_EVT_DETAIL>* events) {
    const char* fn = "getEnclosureFault";
    std::unique_ptr<U8[]> current = newStatus();
    if (!current) {
        DebugLog("%s: [ptrCurEnclStatus] Memory alloc failed.\n", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::unique_ptr<U8[]> previous;
    {
        std::lock_guard<std::mutex> held(gRecordsMutex);
        previous = std::move(gRecords[position].previous[enclIndex]);
    }
    if (!previous) {
        DebugLog("%s: Null pointer for previous enclosure status\n", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    const U32 rval = readStatus(ctrlId, enclDeviceId, current.get());
    if (rval == 0)
        for (const qjcore::QJ_ENCL_CHANGE& change :
             qjcore::QJCompareEnclosureStatus(previous.get(), current.get()))
            events->push_back(fillEnclosureEventDetails(change, enclIndex, enclDeviceId));
    // What this read left becomes the previous status, a failed one too.
    std::lock_guard<std::mutex> held(gRecordsMutex);
    gRecords[position].previous[enclIndex] = std::move(current);
    return rval;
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

// ---- the thread ----------------------------------------------------------------------------

std::atomic<U64> gCycles{0};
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
        const uint64_t deadline = hvk::hvkMonotonicMs() + kWaitMs;
        if (ran)
            gCycles.fetch_add(1);
        if (token.waitUntil(deadline))
            break;
        waited = ran ? 0 : waited + kWaitMs;
    }
    DebugLog("monitorEnclosureFault: Exit\n");
}

}  // namespace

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

void ClearMonitorRecords(U8 position) {
    if (position >= QJ_MAX_CONTROLLERS)
        return;
    std::lock_guard<std::mutex> held(gRecordsMutex);
    for (auto& p : gRecords[position].previous)
        p.reset();
    gRecords[position].revisions.clear();
}

U32 initEnclosureStatus(U32 ctrlId, U16 enclDeviceId, U8 enclIndex) {
    const char* fn = "initEnclosureStatus";
    const U8 position = GetCtrlIndex(ctrlId);
    if (GetCtrl(ctrlId) == nullptr || position >= QJ_MAX_CONTROLLERS) {
        DebugLog("%s: pCtrl is NULL\n", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (!validEnclIndex(enclIndex, fn))
        return QJ_STATUS_INVALID_PARAMETER;
    std::unique_ptr<U8[]> current = newStatus();
    if (!current) {
        DebugLog("%s: [ptrCurEnclStatus] Memory alloc failed.\n", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::unique_ptr<U8[]> previous = newStatus();
    if (!previous) {
        DebugLog("%s: [ptrPrevEnclStatus] Memory alloc failed\n", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // A failed read leaves the previous status empty.
    const U32 rval = readStatus(ctrlId, enclDeviceId, current.get());
    if (rval == 0)
        std::memcpy(previous.get(), current.get(), kBuffer);
    std::lock_guard<std::mutex> held(gRecordsMutex);
    gRecords[position].previous[enclIndex] = std::move(previous);
    return rval;
}

U32 getEnclosureFault(U32 ctrlId, U16 enclDeviceId, U8 enclIndex) {
    const char* fn = "getEnclosureFault";
    // The comparison looks for what changed since the last: the adapter is
    // asked, not the run's reads.
    qjcore::QJDropReads(IrChannel(), ctrlId);
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr) {
        DebugLog("%s: Null controller pointer.\n", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    const U8 position = GetCtrlIndex(ctrlId);
    if (position >= QJ_MAX_CONTROLLERS)
        return QJ_STATUS_INVALID_CTRL;
    if (!validEnclIndex(enclIndex, fn))
        return QJ_STATUS_INVALID_PARAMETER;
    std::vector<KX_EVT_DETAIL> events;
    U32 rval = 0;
    {
        QJMutexLock lock(&ctrl->ctrlMutex);
        if ((rval = lock.status()) != 0)
            return rval;
        rval = enclosureFault(ctrlId, position, enclDeviceId, enclIndex, &events);
    }
    storeEvents(position, ctrlId, events);
    return rval;
}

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
    appendRevision(&gRecords[position].revisions, inquiry, e.sasAddr[0], fn);
    return 0;
}

U32 InitMonitorRecords(U32 ctrlId) {
    const char* fn = "DiscoverCtrl";
    const U8 position = GetCtrlIndex(ctrlId);
    if (GetCtrl(ctrlId) == nullptr || position >= QJ_MAX_CONTROLLERS)
        return QJ_STATUS_INVALID_CTRL;
    ClearMonitorRecords(position);
    std::vector<U8> bytes;
    try {
        bytes.assign(QJ_IR_TOPOLOGY_PD_LIST_SIZE, 0);
    } catch (const std::bad_alloc&) {
        DebugLog("%s: [ptrPdList] Memory alloc failed\n", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    if (GetPDListIR(ctrlId, bytes.data(), QJ_IR_TOPOLOGY_PD_LIST_SIZE) != 0)
        return 0;
    const auto* list = reinterpret_cast<const KX_PD_LIST*>(bytes.data());
    const U32 entries =
        std::min<U32>(list->count, (QJ_IR_TOPOLOGY_PD_LIST_SIZE - 8) / sizeof(KX_PD_ADDRESS));
    for (U32 i = 0; i < entries; ++i) {
        const KX_PD_ADDRESS& a = *kxPdListEntry(list, i);
        if (a.scsiDevType == kScsiDirectAccess && initPdFwRevList(ctrlId, a.deviceId) == 0)
            DebugLog("%s: initPdFwRevList is success\n", fn);
        QJ_IR_PD_INFO_T e{};
        if (a.deviceId != a.enclDeviceId || !GetPdInfoByDeviceId(ctrlId, a.deviceId, &e))
            continue;
        if (validEnclIndex(e.enclIndex, "initEnclosureStatus") &&
            initEnclosureStatus(ctrlId, a.deviceId, e.enclIndex) == 0)
            DebugLog("%s: initEnclosureStatus is success\n", fn);
    }
    return 0;
}

U32 monitorPdFwRev(U32 ctrlId, const KX_PD_LIST* driveList) {
    const char* fn = "monitorPdFwRev";
    // The comparison looks for what changed since the last: the adapter is
    // asked, not the run's reads.
    qjcore::QJDropReads(IrChannel(), ctrlId);
    const U8 position = GetCtrlIndex(ctrlId);
    if (position >= QJ_MAX_CONTROLLERS)
        return QJ_STATUS_INVALID_CTRL;
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    const U32 listed = std::min<U32>(driveList->count, 256);
    std::vector<FwRev> revisions;
    {
        std::lock_guard<std::mutex> held(gRecordsMutex);
        revisions = gRecords[position].revisions;
    }
    // Keep, in order, the revisions of drives still listed.
    std::vector<FwRev> kept;
    for (const FwRev& r : revisions) {
        bool present = false;
        for (U32 i = 0; i < listed && !present; ++i)
            present = kxPdListEntry(driveList, i)->sasAddr[0] == r.sasAddress;
        if (present)
            kept.push_back(r);
    }
    std::vector<KX_EVT_DETAIL> events;
    U32 result = 0;
    {
        QJMutexLock lock(&ctrl->ctrlMutex);
        if (U32 rc = lock.status())
            return rc;
        for (U32 i = 0; i < listed; ++i) {
            QJ_IR_PD_INFO_T e{};
            if (!GetPdInfoByDeviceId(ctrlId, kxPdListEntry(driveList, i)->deviceId, &e) ||
                e.scsiDevType != kScsiDirectAccess)
                continue;
            U8 inquiry[kInquiryLength] = {};
            const U32 rval = inquire(ctrlId, e, inquiry);
            if (rval != 0) {
                DebugLog("%s: FireSCSIInquiry failed!! pageCode 0, deviceId 0x%x, rval0x%x\n", fn,
                         e.deviceId, rval);
                result = rval;
                continue;
            }
            auto found = std::find_if(kept.begin(), kept.end(), [&e](const FwRev& r) {
                return r.sasAddress == e.sasAddr[0];
            });
            if (found == kept.end()) {
                appendRevision(&kept, inquiry, e.sasAddr[0], fn);
            } else if (std::memcmp(found->revision, inquiry + 32, 4) != 0) {
                std::memcpy(found->revision, inquiry + 32, 4);
                DebugLog("%s: Drive Firmware Revision updated to %.4s\n", fn, found->revision);
                // A volume member's revision is kept silently.
                if (e.volTargetId == kNoVolume)
                    events.push_back(fillDfuEventDetails(qjcore::QJ_EVT_PD_FW_DOWNLOAD_COMPLETE,
                                                         KX_EVT_CLASS_INFO, e));
            } else {
                DebugLog("%s: Drive Firmware Revision same as previous \n", fn);
            }
        }
    }
    {
        std::lock_guard<std::mutex> held(gRecordsMutex);
        gRecords[position].revisions = kept;
    }
    storeEvents(position, ctrlId, events);
    return result;
}

}  // namespace qjir
