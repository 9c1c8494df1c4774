#include "hbalib/src/core/QjLifecycle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjLibChannel.h"
#include "hbalib/src/core/QjNodeCensus.h"
#include "libmods/PelUtil/RecordNotes.h"

namespace qjcore {

namespace {

void closeHandleOf(CQJCtrlBase* ctrl) {
    QJCloseHandle(ctrl->handle);
}

// A mutex made afresh: one left by a failed earlier attempt goes first.
U32 remake(QJ_MUTEX* mutex, QJ_MUTEX_RANK rank, const char* name) {
    if (mutex->created.load())
        QJDestroyMutex(mutex);
    return QJInitMutex(mutex, rank, name);
}

}  // namespace

void QJPadField(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}

void QJFillCtrlList(QJLifecycle& lc, QJ_CTRL_LIST_T* list) {
    QJ_LIB_CONTEXT& ctx = lc.profile.context();
    if (lc.profile.fillListLine != nullptr)
        CQJDebug_Log(ctx.debug, lc.profile.detailLevel, "%s", lc.profile.fillListLine);
    std::memset(list, 0, sizeof *list);
    const U16 count = CQJSystem_GetCount(ctx.system);
    list->count = count;
    U32 written = 0;
    for (U32 pos = 0; pos < QJ_MAX_CONTROLLERS && written < count; ++pos) {
        const CQJCtrlBase* ctrl = CQJSystem_GetCtrlByPosition(ctx.system, U8(pos));
        if (ctrl != nullptr)
            list->ctrlId[written++] = (ctrl->ctrlId & 0x00FFFFFF) | U32(lc.profile.libType) << 24;
    }
}

U32 GetAdapterInfoCommon(U32 ctrlId, KX_DRV_ADAPTER_INFO* info) {
    const char* fn = "GetAdapterInfoCommon";
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    std::memset(info, 0, sizeof *info);
    CQJDebug_Log(ch.debug, QJ_DBG_ENTRY_EXIT, "%s: Entry", fn);
    U32 out = 0;
    const U32 rc = DriverPassThru(ch, ctrlId, QJ_DRV_OP_ADAPTER_INFO, info, sizeof *info, &out);
    auto log = [&](const char* format, auto... values) { CQJDebug_Log(ch.debug, QJ_DBG_DETAIL, format, fn, values...); };
    auto version = [&](const char* format, U32 w) {
        log(format, int(w >> 24), int((w >> 16) & 0xFF), int((w >> 8) & 0xFF), int(w & 0xFF));
    };
    if (rc == 0) {
        const U32 t = info->adapterType;
        log(t == 0   ? "%s: Adapter Type is SCSI."
            : t == 1 ? "%s: Adapter Type is SCSI OVER FC."
            : t == 7 ? "%s: Adapter Type is SAS3."
                     : "%s: Unknown Adapter Type.");
        log("%s: Adapter MPI Port Number -0x%x", info->portNumber);
        log("%s: PCI Device HW ID -0x%x", info->pciDeviceId);
        log("%s: PCI Device HW Revision -0x%x", info->hwRevision);
        log("%s: Subsystem ID -0x%x", info->subsystemId);
        log("%s: Subsystem Vendor ID -0x%x", info->subsystemVendorId);
        log("%s: Number of Devices Attached - 0x%x", info->numDevicesAttached);
        version("%s: MPI Version - %.2d.%.2d.%.2d.%.2d", info->mpiVersion);
        version("%s: BIOS Version - %.2d.%.2d.%.2d.%.2d", info->biosVersion);
        log("%s: Driver Version - %s", std::string(info->driverVersion, strnlen(info->driverVersion, 32)).c_str());
        log("%s: [Bus:Device:Function] [0x%x:0x%x:0x%x]", info->pciBus[0], info->pciDevFunc & 0x1F,
            info->pciDevFunc >> 5);
    }
    CQJDebug_Log(ch.debug, QJ_DBG_ENTRY_EXIT, "%s: Exit rval 0x%x", fn, rc);
    return rc;
}

U32 GetAdapterInfo(U32 ctrlId, KX_DRV_ADAPTER_INFO* info) {
    CQJDebug_Log(QJChannelOf(ctrlId).debug, QJ_DBG_ENTRY_EXIT, "%s: Entry ", "GetAdapterInfo");
    return GetAdapterInfoCommon(ctrlId, info);
}

U32 QJGetCtrlInfo(QJ_LIB_CMD_PARAM_T* p, U32 (*fill)(U32 ctrlId, KX_CTRL_INFO* info), const char* allocFailed) {
    if (p == nullptr || p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(p->pData, 0, p->dataSize);
    auto info = std::unique_ptr<KX_CTRL_INFO>(new (std::nothrow) KX_CTRL_INFO());
    if (!info) {
        CQJDebug_Log(QJChannelOf(p->ctrlId).debug, QJ_DBG_ERROR, "%s", allocFailed);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const U32 rc = fill(p->ctrlId, info.get());
    std::memcpy(p->pData, info.get(), std::min<size_t>(p->dataSize, sizeof(KX_CTRL_INFO)));
    return rc;
}

U32 QJResetController(QJ_LIB_CMD_PARAM_T* p, const char* failedLine) {
    QJDriverChannel& ch = QJChannelOf(p ? p->ctrlId : 0);
    CQJDebug_Log(ch.debug, QJ_DBG_ENTRY_EXIT, "%s: Entry", "ResetController");
    if (p == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    const U32 rc = ResetControllerFunc(ch, p->ctrlId);
    if (rc != 0)
        CQJDebug_Log(ch.debug, QJ_DBG_ERROR, failedLine, rc);
    return rc;
}

namespace {

// Settles, when the list is given (both libraries have looked at the control
// node by then), what an instance whose adapter information this library
// could not read is, and which numbers stay certain. The tool numbers the
// HBA library's adapters first, then the integrated-RAID library's, each in
// its table's order. An instance the other library read whole is that
// library's or this one's by its type; one that no library read may be
// either, so every number from it on may belong to another adapter: the
// HBA library's adapters after it, and every adapter of the library numbered
// after it, answer as adapters that were not read. That library leaves the
// instance itself out: the other keeps its place, so no number is counted
// twice. Returns whether the controller stays in the list.
bool resolveNodeFamily(QJLifecycle& lc, CQJCtrlBase* ctrl, bool* unsureFromHere) {
    QJ_LIB_CONTEXT& ctx = lc.profile.context();
    const U32 managed = ctx.channel->profile->managedAdapterType;
    const bool numberedAfter = lc.profile.numberedAfterOtherFamily;
    bool keep = true;
    if (ctrl->familyUnread && ctrl->kindUnread == QJKindUnread::No && QJNodeSwitchUntested(ctrl->handle)) {
        // Read whole as this library's type by the other library only: this
        // library's adapter, never tested for a switch.
        ctrl->familyUnread = false;
        ctrl->kindUnread = QJKindUnread::Switch;
    }
    if (ctrl->kindUnread != QJKindUnread::No) {
        // This library's own, but whether the tool numbers it is not known.
        *unsureFromHere = true;
        char where[64];
        if (ctx.channel->nativeSupport.load() != 0)
            std::snprintf(where, sizeof where, "minor %u", unsigned(ctrl->handle));
        else
            std::snprintf(where, sizeof where, "%s instance %u", ctx.channel->profile->nodePath,
                          unsigned(ctrl->handle));
        char why[200];
        std::snprintf(why, sizeof why,
                      ctrl->kindUnread == QJKindUnread::Switch
                          ? "whether the adapter at %s is a PCIe switch could not be read (status 0x%X), "
                            "so the numbers that depend on it are not certain"
                          : "the kind of the adapter at %s could not be read (status 0x%X), "
                            "so the numbers that depend on it are not certain",
                      where, unsigned(ctrl->discoveryFailure.load()));
        CQJDebug_Log(ctx.debug, lc.profile.errorLevel, "GetCtrlList: %s", why);
        recordnotes::note(why);
    } else if (ctrl->familyUnread) {
        U32 type = 0;
        if (QJNodeInstanceType(ctrl->handle, &type)) {
            keep = type == managed;
            CQJDebug_Log(ctx.debug, lc.profile.errorLevel,
                         "GetCtrlList: instance %u unread here was read as adapter type %u", ctrl->handle, type);
        } else {
            keep = !numberedAfter;
            *unsureFromHere = true;
            CQJDebug_Log(ctx.debug, lc.profile.errorLevel,
                         "GetCtrlList: no library read instance %u; the numbers after it are not certain",
                         ctrl->handle);
            // The failure every such number answers says why; both
            // libraries note the same text, which is kept once.
            char why[160];
            std::snprintf(why, sizeof why,
                          "the family of the adapter at %s instance %u could not be read (status 0x%X), "
                          "so the numbers that depend on it are not certain",
                          ctx.channel->profile->nodePath, unsigned(ctrl->handle),
                          unsigned(ctrl->discoveryFailure.load()));
            recordnotes::note(why);
        }
    }
    ctrl->numberUnsure.store(keep && !ctrl->familyUnread && ctrl->kindUnread == QJKindUnread::No &&
                             (*unsureFromHere || (numberedAfter && QJNodeFamilyUnknown())));
    return keep;
}

}  // namespace

U32 QJGetCtrlList(QJLifecycle& lc, QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = QJCheckCallerRecord(p, sizeof(QJ_CTRL_LIST_T)))
        return rc;
    auto* list = static_cast<QJ_CTRL_LIST_T*>(p->pData);
    QJ_LIB_CONTEXT& ctx = lc.profile.context();
    const bool native = ctx.channel->nativeSupport.load() != 0;
    if (!native && ctx.channel->nodeToldAbsent && QJNodeReached()) {
        // Told that the control node is not there, which another library
        // then opened: this library's adapters behind it are not known.
        std::memset(list, 0, sizeof *list);
        char why[160];
        std::snprintf(why, sizeof why,
                      "%s was said not to be there and was then opened, so the adapters behind it are not known",
                      ctx.channel->profile->nodePath);
        CQJDebug_Log(ctx.debug, lc.profile.errorLevel, "GetCtrlList: %s", why);
        recordnotes::note(why);
        return QJ_STATUS_OS_CMD_FAILED;
    }
    if (!native)
        QJRestoreNodeInstances(*ctx.channel);
    QJFillCtrlList(lc, list);
    const U32 listed = std::min<U32>(list->count, QJ_MAX_CONTROLLERS);
    if (!native) {
        // Numbered by the instance each stands for: one restored above
        // joined the table after those that follow it.
        CQJSystem* system = ctx.system;
        auto instanceOf = [system](U32 ctrlId) {
            const CQJCtrlBase* ctrl = CQJSystem_GetCtrl(system, ctrlId);
            return ctrl != nullptr ? ctrl->handle : ~0u;
        };
        std::stable_sort(list->ctrlId, list->ctrlId + listed,
                         [&](U32 a, U32 b) { return instanceOf(a) < instanceOf(b); });
    }
    // An adapter of unknown kind, or behind the control node of unknown
    // family, leaves the numbers after it unsure; one of unknown family may
    // be left out.
    bool unsure = false;
    U32 kept = 0;
    for (U32 i = 0; i < list->count && i < QJ_MAX_CONTROLLERS; ++i) {
        CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ctx.system, list->ctrlId[i]);
        if (ctrl == nullptr || resolveNodeFamily(lc, ctrl, &unsure))
            list->ctrlId[kept++] = list->ctrlId[i];
    }
    for (U32 i = kept; i < list->count && i < QJ_MAX_CONTROLLERS; ++i)
        list->ctrlId[i] = 0;
    list->count = U16(kept);
    return 0;
}

U32 QJGetLibParameters(QJLifecycle& lc, QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = QJCheckCallerRecord(p, sizeof(QJ_LIB_PARAMETERS_T)))
        return rc;
    CQJSystem_GetLibParam(lc.profile.context().system, static_cast<QJ_LIB_PARAMETERS_T*>(p->pData));
    return 0;
}

U32 QJApplyLogParameters(QJLifecycle& lc, QJ_LIB_CMD_PARAM_T* p, bool emptyDirKeeps) {
    if (U32 rc = QJCheckCallerRecord(p, sizeof(QJ_LIB_PARAMETERS_T)))
        return rc;
    const auto* in = static_cast<const QJ_LIB_PARAMETERS_T*>(p->pData);
    CQJDebug* d = lc.profile.context().debug;
    const U8 oldLevel = CQJDebug_GetLevel(d);
    const bool oldAppend = CQJDebug_IsAppend(d);
    const std::string dir(in->debugDirPath, strnlen(in->debugDirPath, sizeof in->debugDirPath - 1));
    U32 rc = CQJDebug_SetLevel(d, in->debugLevel);
    if (rc == 0)
        rc = CQJDebug_SetAppend(d, in->flags & QJ_LIB_PARAM_FLAG_OVERWRITE);
    if (rc == 0 && (!dir.empty() || !emptyDirKeeps))
        rc = CQJDebug_SetDebugFileName(d, dir.c_str());
    if (rc != 0) {
        CQJDebug_SetLevel(d, oldLevel);
        CQJDebug_SetAppend(d, oldAppend ? 0 : 1);
    }
    return rc;
}

U32 QJInitLibMutexes(QJLifecycle& lc) {
    const QJLifecycleProfile& pr = lc.profile;
    QJ_LIB_CONTEXT& ctx = pr.context();
    U32 rc = remake(&lc.aenRegistrationMutex, QJ_RANK_AEN_REGISTRATION, "event registration");
    if (rc != 0) {
        CQJDebug_Log(ctx.debug, pr.errorLevel, pr.aenMutexFailed, rc);
        return rc;
    }
    // Both are destroyed before either is made again.
    if (ctx.system->m_CacheUpdateMutex.created.load())
        QJDestroyMutex(&ctx.system->m_CacheUpdateMutex);
    rc = remake(&ctx.system->m_mutex, QJ_RANK_SYSTEM, "system");
    if (rc != 0) {
        CQJDebug_Log(ctx.debug, pr.errorLevel, pr.systemMutexFailed, rc);
        return rc;
    }
    rc = QJInitMutex(&ctx.system->m_CacheUpdateMutex, QJ_RANK_CACHE_UPDATE, "cache update");
    if (rc != 0)
        CQJDebug_Log(ctx.debug, pr.errorLevel, pr.cacheMutexFailed, rc);
    return rc;
}

U32 QJDiscoverCtrl(QJLifecycle& lc, QJ_CTRL_LIST_T* list) {
    const QJLifecycleProfile& pr = lc.profile;
    QJ_LIB_CONTEXT& ctx = pr.context();
    QJDriverChannel& ch = *ctx.channel;
    if (pr.clearListFirst)
        std::memset(list, 0, sizeof *list);
    if (pr.discoverEntry != nullptr)
        CQJDebug_Log(ctx.debug, pr.detailLevel, "%s", pr.discoverEntry);
    U32 rc = brisanNativeDriverDiscovery(ch);
    if (rc != 0)
        CQJDebug_Log(ctx.debug, pr.errorLevel, pr.nativeFailed, rc);
    const bool native = ch.nativeSupport.load() != 0;
    CQJDebug_Log(ctx.debug, pr.detailLevel, pr.nativeFlag, native ? 1u : 0u);
    if (!native) {
        rc = OSSpecificInit(ch);
        if (rc != 0) {
            CQJDebug_Log(ctx.debug, pr.errorLevel, pr.nodeInitFailed, rc);
            return rc;
        }
        rc = OSSpecificDiscoverCtrl(ch);
        if (rc != 0) {
            CQJDebug_Log(ctx.debug, pr.errorLevel, pr.nodeDiscoveryFailed, rc);
            return rc;
        }
    }
    const U16 count = CQJSystem_GetCount(ctx.system);
    for (U32 pos = 0; pos < count; ++pos) {
        if (pr.ctrlIndexLine != nullptr)
            CQJDebug_Log(ctx.debug, pr.detailLevel, pr.ctrlIndexLine, pos);
        CQJCtrlBase* ctrl = CQJSystem_GetCtrlByPosition(ctx.system, U8(pos));
        // One that could not be opened keeps its place, unread.
        if (ctrl == nullptr || QJDiscoveryFailure(ctrl) != 0)
            continue;
        {
            QJDiscoveryWatch watch(ch, ctrl->ctrlId);
            rc = pr.discoverOne(ctrl);
        }
        if (rc != 0)
            return rc;
        if (const U32 failed = QJDiscoveryFailure(ctrl))
            CQJDebug_Log(ctx.debug, pr.errorLevel, "DiscoverCtrl: ctrlId 0x%x kept unread, rval 0x%x",
                         ctrl->ctrlId, failed);
    }
    QJFillCtrlList(lc, list);
    CQJDebug_Log(ctx.debug, pr.entryLevel, "%s", pr.discoverExit);
    return 0;
}

void QJUsableCtrlList(QJLifecycle& lc, const QJ_CTRL_LIST_T& all, QJ_CTRL_LIST_T* usable) {
    CQJSystem* system = lc.profile.context().system;
    std::memset(usable, 0, sizeof *usable);
    const U32 n = std::min<U32>(all.count, QJ_MAX_CONTROLLERS);
    for (U32 i = 0; i < n; ++i)
        if (QJDiscoveryFailure(CQJSystem_GetCtrl(system, all.ctrlId[i])) == 0)
            usable->ctrlId[usable->count++] = all.ctrlId[i];
}

void QJStartSequenceSpaces(QJLifecycle& lc) {
    lc.seqSpace32.store(U64(1) << 32);
    lc.seqSpace16.store(U64(1) << 16);
}

U32 QJCleanLibrary(QJLifecycle& lc) {
    if (lc.exitMark.load())
        return 0;
    const QJLifecycleProfile& pr = lc.profile;
    QJ_LIB_CONTEXT& ctx = pr.context();
    QJDriverChannel& ch = *ctx.channel;
    // Threads first, so that nothing runs on what follows: the library's
    // own, then the registrations' delivery threads.
    pr.stopOwnThreads(ctx);
    ctx.deliveryThreads.stopAndJoinAll();
    if (ch.nativeSupport.load() != 0)
        DestroyMgmtHandles(ch);
    if (pr.closeNodeOnCleanup)
        QJCloseControlNode(ch);
    CQJSystem_CleanUp(ctx.system, closeHandleOf);
    if (lc.aenRegistrationMutex.created.load())
        QJDestroyMutex(&lc.aenRegistrationMutex);
    CQJDebug_CleanUp(ctx.debug);
    return 0;
}

U32 QJExitLib(QJLifecycle& lc) {
    const QJLifecycleProfile& pr = lc.profile;
    pr.quitAen->store(1);
    pr.exitMonitor->store(1);
    if (pr.beforeGateCloses != nullptr)
        pr.beforeGateCloses();
    // Commands arriving from now on find the gate closed.
    pr.context().exited.store(true);
    QJCleanLibrary(lc);
    lc.exitMark.store(true);
    return 0;
}

void QJFini(QJLifecycle& lc) {
    const QJLifecycleProfile& pr = lc.profile;
    QJ_LIB_CONTEXT& ctx = pr.context();
    CQJDebug_Log(ctx.debug, pr.entryLevel, pr.finiEntry, unsigned(getpid()));
    if (!QJIsParentProcess(*ctx.channel))
        return;
    CQJDebug_Log(ctx.debug, pr.entryLevel, "%s", pr.finiCalling);
    // Stops and joins whatever threads a missing exit left running.
    QJExitLib(lc);
    if (!pr.closeNodeOnCleanup)
        QJCloseControlNode(*ctx.channel);
}

}  // namespace qjcore
