#include "hbalib/src/core/QjMonitor.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "hbalib/src/core/QjDebug.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjcore {

namespace {

constexpr U32 kBuffer = QJ_ENCL_STATUS_EX_BUFFER;

// One line of the library's log, ended its way.
void line(const QJMonitorProfile& pf, U32 level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void line(const QJMonitorProfile& pf, U32 level, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    pf.log(level, "%s%s", text, pf.eol);
}

// A zeroed status buffer, or null when there is no memory.
std::unique_ptr<U8[]> newStatus() { return std::unique_ptr<U8[]>(new (std::nothrow) U8[kBuffer]()); }

// The extended status into `buffer`. A record too large for the buffer
// comes back as its header alone and counts as a failed read.
U32 readStatus(const QJMonitorProfile& pf, U32 ctrlId, U16 enclDeviceId, U8* buffer) {
    auto* rec = reinterpret_cast<QJ_ENCL_STATUS_EX_T*>(buffer);
    U32 rval = pf.getEnclStatusEx(ctrlId, enclDeviceId, kBuffer, rec);
    if (rval == 0 && rec->size > kBuffer) {
        line(pf, QJ_DBG_ERROR, "getEnclosureFault: Enclosure status of 0x%x bytes does not fit 0x%x, Encl Dev Id 0x%x",
             rec->size, kBuffer, enclDeviceId);
        rval = QJ_STATUS_INVALID_DATA_SIZE;
    }
    return rval;
}

void setClass(const QJMonitorProfile& pf, KX_EVT_DETAIL* r, U32 code, S8 cls, U16 locale, U8 argType) {
    r->timeStamp = pf.timeStamp();
    r->code = code;
    r->cl.kxEventClassLocale.locale = locale;
    r->cl.kxEventClassLocale.eventClass = cls;
    r->argType = argType;
}

}  // namespace

bool QJMonitorValidEnclIndex(const QJMonitorProfile& pf, U32 enclIndex, const char* fn) {
    if (enclIndex <= QJ_ENCL_MAX_INDEX)
        return true;
    line(pf, QJ_DBG_ERROR, "%s: EnclIndex %u out of range (max %u)", fn, enclIndex, QJ_ENCL_MAX_INDEX);
    return false;
}

U32 QJMonitorInitEnclosure(const QJMonitorProfile& pf, U32 ctrlId, U16 enclDeviceId, U8 enclIndex) {
    const char* fn = "initEnclosureStatus";
    QJ_MUTEX* mutex = pf.ctrlMutex(ctrlId);
    if (mutex == nullptr || pf.ctrlIndex(ctrlId) >= QJ_MAX_CONTROLLERS) {
        line(pf, QJ_DBG_ERROR, "%s: pCtrl is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (!QJMonitorValidEnclIndex(pf, enclIndex, fn))
        return QJ_STATUS_INVALID_PARAMETER;
    std::unique_ptr<U8[]> current = newStatus();
    if (!current) {
        line(pf, QJ_DBG_ERROR, "%s: [ptrCurEnclStatus] Memory alloc failed.", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::unique_ptr<U8[]> previous = newStatus();
    if (!previous) {
        line(pf, QJ_DBG_ERROR, "%s: [ptrPrevEnclStatus] Memory alloc failed", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    auto first = [&] {
        const U32 rval = readStatus(pf, ctrlId, enclDeviceId, current.get());
        if (rval == 0)
            std::memcpy(previous.get(), current.get(), kBuffer);
        pf.keepPrevious(ctrlId, enclIndex, std::move(previous));
        return rval;
    };
    if (!pf.lockedFirstRead)
        return first();
    QJMutexLock lock(mutex);
    if (U32 rc = lock.status())
        return rc;
    return first();
}

U32 QJMonitorEnclosureFault(const QJMonitorProfile& pf, U32 ctrlId, U16 enclDeviceId, U8 enclIndex,
                            std::vector<KX_EVT_DETAIL>* events) {
    const char* fn = "getEnclosureFault";
    std::unique_ptr<U8[]> current = newStatus();
    if (!current) {
        line(pf, QJ_DBG_ERROR, "%s: [ptrCurEnclStatus] Memory alloc failed.", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::unique_ptr<U8[]> previous = pf.takePrevious(ctrlId, enclIndex);
    if (!previous && !pf.emptyWhenNoPrevious) {
        line(pf, QJ_DBG_ERROR, "%s: Null pointer for previous enclosure status", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (!previous) {
        line(pf, QJ_DBG_DETAIL, "%s: [ptrPrevEnclStatus] is NULL", fn);
        previous = newStatus();
        if (!previous) {
            line(pf, QJ_DBG_ERROR, "%s: [ptrPrevEnclStatus] Memory alloc failed", fn);
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        // The enclosure's first status after discovery is read, then
        // compared with an empty one.
        if (U32 rval = readStatus(pf, ctrlId, enclDeviceId, current.get()))
            return rval;
        std::memset(current.get(), 0, kBuffer);
    }
    const U32 rval = readStatus(pf, ctrlId, enclDeviceId, current.get());
    if (rval == 0) {
        for (const QJ_ENCL_CHANGE& change : QJCompareEnclosureStatus(previous.get(), current.get()))
            events->push_back(QJMonitorEnclosureEvent(pf, change, enclIndex, enclDeviceId));
    }
    pf.keepPrevious(ctrlId, enclIndex, std::move(current));
    return rval;
}

U32 QJMonitorGetEnclosureFault(const QJMonitorProfile& pf, U32 ctrlId, U16 enclDeviceId, U8 enclIndex) {
    const char* fn = "getEnclosureFault";
    // The comparison looks for what changed since the last: the adapter is
    // asked, not the run's reads.
    pf.dropReads(ctrlId);
    QJ_MUTEX* mutex = pf.ctrlMutex(ctrlId);
    if (mutex == nullptr) {
        line(pf, QJ_DBG_ERROR, "%s: Null controller pointer.", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    const U8 position = pf.ctrlIndex(ctrlId);
    if (position >= QJ_MAX_CONTROLLERS)
        return QJ_STATUS_INVALID_CTRL;
    if (!QJMonitorValidEnclIndex(pf, enclIndex, fn))
        return QJ_STATUS_INVALID_PARAMETER;
    std::vector<KX_EVT_DETAIL> events;
    U32 rval = 0;
    {
        QJMutexLock lock(mutex);
        if ((rval = lock.status()) != 0)
            return rval;
        rval = QJMonitorEnclosureFault(pf, ctrlId, enclDeviceId, enclIndex, &events);
    }
    pf.storeEvents(position, ctrlId, events);
    return rval;
}

KX_EVT_DETAIL QJMonitorEnclosureEvent(const QJMonitorProfile& pf, const QJ_ENCL_CHANGE& change, U8 enclIndex,
                                      U16 enclDeviceId) {
    KX_EVT_DETAIL r{};
    setClass(pf, &r, change.code, change.eventClass, QJ_EVT_LOCALE_ENCLOSURE, KX_EVT_ARGS_PD_INDEX);
    r.args.pdIndex.pd.deviceId = enclDeviceId;
    r.args.pdIndex.pd.enclIndex = enclIndex;
    r.args.pdIndex.index = change.elementIndex;
    pf.describe(&r, enclIndex, change.elementIndex);
    return r;
}

KX_EVT_DETAIL QJMonitorDriveEvent(const QJMonitorProfile& pf, U32 code, S8 eventClass, U16 deviceId,
                                  U8 enclIndex, U8 slotNumber) {
    KX_EVT_DETAIL r{};
    setClass(pf, &r, code, eventClass, QJ_EVT_LOCALE_DRIVE, KX_EVT_ARGS_PD);
    r.args.pd.deviceId = deviceId;
    r.args.pd.enclIndex = enclIndex;
    r.args.pd.slotNumber = slotNumber;
    pf.describe(&r, r.args.pd.w, 0);
    return r;
}

void QJMonitorAppendRevision(const QJMonitorProfile& pf, std::vector<QJFwRev>* list, const U8* inquiry,
                             U64 sasAddress, const char* fn) {
    if (list->size() >= QJ_PD_FW_REV_MAX) {
        line(pf, QJ_DBG_WARNING, "%s: Revision list full (%u entries), SAS address 0x%llx not kept", fn,
             QJ_PD_FW_REV_MAX, static_cast<unsigned long long>(sasAddress));
        return;
    }
    QJFwRev r{};
    std::memcpy(r.revision, inquiry + 32, 4);
    r.sasAddress = sasAddress;
    list->push_back(r);
}

U32 QJMonitorPdFwRev(const QJMonitorProfile& pf, U32 ctrlId, const KX_PD_LIST* driveList,
                     std::vector<KX_EVT_DETAIL>* events) {
    const char* fn = "monitorPdFwRev";
    // The comparison looks for what changed since the last: the adapter is
    // asked, not the run's reads.
    pf.dropReads(ctrlId);
    if (pf.ctrlIndex(ctrlId) >= QJ_MAX_CONTROLLERS)
        return QJ_STATUS_INVALID_CTRL;
    QJ_MUTEX* mutex = pf.ctrlMutex(ctrlId);
    if (mutex == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    QJMutexLock lock(mutex);
    if (U32 rc = lock.status())
        return rc;
    const U32 listed = std::min<U32>(driveList->count, 256);
    // Keep, in order, the revisions of drives still listed.
    std::vector<QJFwRev> kept;
    for (const QJFwRev& r : pf.revisions(ctrlId)) {
        bool present = false;
        for (U32 i = 0; i < listed && !present; ++i)
            present = kxPdListEntry(driveList, i)->sasAddr[0] == r.sasAddress;
        if (present)
            kept.push_back(r);
    }
    U32 result = 0;
    for (U32 i = 0; i < listed; ++i) {
        QJMonitorDrive d{};
        if (!pf.driveOf(ctrlId, kxPdListEntry(driveList, i)->deviceId, &d) || !d.followed)
            continue;
        U8 inquiry[QJ_PD_FW_INQUIRY_LENGTH] = {};
        const U32 rval = pf.inquire(ctrlId, d.deviceId, inquiry);
        if (rval != 0) {
            line(pf, QJ_DBG_ERROR, "%s: FireSCSIInquiry failed!! pageCode 0, deviceId 0x%x, rval0x%x", fn,
                 d.deviceId, rval);
            result = rval;
            continue;
        }
        if (pf.learn)
            pf.learn(ctrlId, d.deviceId, inquiry);
        auto found = std::find_if(kept.begin(), kept.end(),
                                  [&d](const QJFwRev& r) { return r.sasAddress == d.sasAddress; });
        if (found == kept.end()) {
            QJMonitorAppendRevision(pf, &kept, inquiry, d.sasAddress, fn);
        } else if (std::memcmp(found->revision, inquiry + 32, 4) != 0) {
            std::memcpy(found->revision, inquiry + 32, 4);
            line(pf, QJ_DBG_DETAIL, "%s: Drive Firmware Revision updated to %.4s", fn, found->revision);
            if (!d.silent)
                events->push_back(QJMonitorDriveEvent(pf, QJ_EVT_PD_FW_DOWNLOAD_COMPLETE, KX_EVT_CLASS_INFO,
                                                      d.deviceId, d.enclIndex, d.slotNumber));
        } else {
            line(pf, QJ_DBG_DETAIL, "%s: Drive Firmware Revision same as previous ", fn);
        }
    }
    pf.keepRevisions(ctrlId, kept);
    return result;
}

U32 QJMonitorInitRecords(const QJMonitorProfile& pf, U32 ctrlId) {
    const char* fn = "DiscoverCtrl";
    std::unique_ptr<U8[]> bytes(new (std::nothrow) U8[pf.pdListSize]());
    if (!bytes) {
        line(pf, QJ_DBG_ERROR, "%s: [ptrPdList] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    if (pf.getPdList(ctrlId, bytes.get(), pf.pdListSize) != 0)
        return 0;
    const auto* list = reinterpret_cast<const KX_PD_LIST*>(bytes.get());
    const U32 entries = std::min<U32>(list->count, (pf.pdListSize - 8) / sizeof(KX_PD_ADDRESS));
    for (U32 i = 0; i < entries; ++i) {
        const KX_PD_ADDRESS& a = *kxPdListEntry(list, i);
        if (pf.revisionFollowed(a.scsiDevType) && pf.initPdFwRevList(ctrlId, a.deviceId) == 0)
            line(pf, QJ_DBG_DETAIL, "%s: initPdFwRevList is success", fn);
        // The index the monitor polls by is the cache entry's (the list
        // gives an enclosure's position there when connectors are known).
        U32 enclIndex = 0;
        if (a.deviceId != a.enclDeviceId || !pf.enclIndexOf(ctrlId, a.deviceId, &enclIndex))
            continue;
        if (QJMonitorValidEnclIndex(pf, enclIndex, "initEnclosureStatus") &&
            QJMonitorInitEnclosure(pf, ctrlId, a.deviceId, U8(enclIndex)) == 0)
            line(pf, QJ_DBG_DETAIL, "%s: initEnclosureStatus is success", fn);
    }
    return 0;
}

}  // namespace qjcore
