// The HBA library's lifecycle: initialisation with discovery, the
// library-level queries, and exit.
#include "hbalib/src/common/source/ItLifecycle.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEventMonitor.h"
#include "hbalib/src/common/source/ItEvents.h"
#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItPhy.h"
#include "hbalib/src/common/source/ItThreads.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjDriverVersion.h"
#include "hbalib/src/core/QjLifecycle.h"
#include "hbalib/src/core/QjPageBuf.h"
#include "hbalib/src/core/QjVersionReport.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace qjit {

namespace {

// PCI location and identity of a controller found on the native channel:
// callback 16 with its 88-byte record and the segment word after it.
void readNativePciLocation(QJ_CTRL* ctrl) {
    const char* fn = "DiscoverCtrl";
    KX_DRV_IOC_INFO ioc;
    std::memset(&ioc, 0, sizeof ioc);
    U32 rc = qjcore::QJNativeIocInfo(ItChannel(), ctrl->ctrlId, &ioc);
    if (rc != 0) {
        DebugLog(8, "%s: Invoke failed rc : 0x%x", fn, rc);
        return;
    }
    DebugLog(2, "%s: The kernel has provided bios version back 0x%x", fn, ioc.info.biosVersion);
    DebugLog(2, "%s: The kernel has provided pci_id 0x%x", fn, ioc.info.pciDeviceId);
    DebugLog(2, "%s: The kernel has provided subsystem_device 0x%x", fn, ioc.info.subsystemId);
    DebugLog(2, "%s: The kernel has provided subsystem_vendor 0x%x", fn, ioc.info.subsystemVendorId);
    DebugLog(2, "%s: The kernel has provided firmware_version 0x%x -- %8x", fn, ioc.info.mpiVersion,
             ioc.info.mpiVersion);
    U32 drv = 0;
    std::memcpy(&drv, ioc.info.driverVersion, sizeof drv);
    DebugLog(2, "%s: The kernel has provided driver_version 0x%x --- 0x%x ", fn, drv, drv);
    if (ioc.info.adapterType == 7) {
        // In the 88-byte record the location sits at 84 (device, function)
        // and 85 (bus); the segment follows the record.
        ctrl->bus = ioc.info.pciBus[0];
        ctrl->dev = ioc.info.pciDevFunc & 0x1F;
        ctrl->func = U8(ioc.info.pciDevFunc >> 5);
        ctrl->segment = ioc.info.segment;
    } else {
        DebugLog(8, "%s: GetAdapterInfo failed rval 0x%x; pCtrl 0x%x", fn, rc, ctrl->ctrlId);
    }
}

// PCI location and identity of a controller found on the control node.
void readNodePciLocation(QJ_CTRL* ctrl) {
    const char* fn = "DiscoverCtrl";
    KX_DRV_ADAPTER_INFO info;
    U32 rc = GetAdapterInfo(ctrl->ctrlId, &info);
    if (rc != 0 || info.adapterType != 7) {
        DebugLog(8, "%s: GetAdapterInfo failed rval 0x%x; pCtrl 0x%x", fn, rc, ctrl->ctrlId);
        return;
    }
    ctrl->bus = info.pciBus[0];
    ctrl->dev = info.pciDevFunc & 0x1F;
    ctrl->func = U8(info.pciDevFunc >> 5);
    ctrl->segment = info.segment;
    DebugLog(2, "%s: The kernel has provided segmentID: 0x%x", fn, info.segment);
    ctrl->pciDeviceId = info.pciDeviceId;
    ctrl->pciRevision = info.hwRevision;
    DebugLog(2, "%s: Bus:Device:Function 0x%x:0x%x:0x%x, DeviceId 0x%x, RevID 0x%x", fn, ctrl->bus,
             ctrl->dev, ctrl->func, ctrl->pciDeviceId, ctrl->pciRevision);
}

// One discovered controller's facts and derived data. Returns 0, or 0x8015
// when a buffer cannot be had (which ends discovery). A step that fails for
// the adapter marks it (its requests are watched) and ends its discovery:
// it keeps its place, unread.
U32 discoverOne(qjcore::CQJCtrlBase* base) {
    const char* fn = "DiscoverCtrl";
    auto* ctrl = static_cast<QJ_CTRL*>(base);
    auto unread = [ctrl] { return qjcore::QJDiscoveryFailure(ctrl) != 0; };
    if (NativeChannelInUse())
        readNativePciLocation(ctrl);
    else
        readNodePciLocation(ctrl);
    if (unread())
        return 0;

    DebugLog(2, "%s: Memsetting the m_iocFactsReply", fn);
    std::memset(&ctrl->iocFacts, 0, sizeof ctrl->iocFacts);
    U32 rc = GetIOCFacts(ctrl->ctrlId, &ctrl->iocFacts);
    if (rc != 0) {
        DebugLog(8, "%s: GetIOCFacts failed rval 0x%x ctrlId 0x%x", fn, rc, ctrl->ctrlId);
        return 0;
    }
    DebugLog(2, "%s: GetIOCFacts rval = 0x%x", fn, rc);
    DebugLog(2, "%s: pCtrl->iocState 0x%x", fn, ctrl->iocState);
    if (ctrl->iocFacts.IOCCapabilities & (1u << 12)) {
        DebugLog(2, "%s: Unsupported IR CONTROLLER", fn);
        return 0;
    }
    DebugLog(2, "%s: I am an IT CONTROLLER", fn);
    ctrl->protocol = qjcore::QJ_PROTOCOL_IT;
    DebugLog(2, "%s: ProductID = 0x%08x", fn, ctrl->iocFacts.ProductID);

    ctrl->is64BitCapable = is64BitProcessorCapable(ctrl->ctrlId) ? 1 : 0;
    if (unread())
        return 0;

    // The drive firmware and enclosure status records follow the drive list
    // at the end.
    UpdateCtrlCache(ctrl);
    while (IsUpdateCtrlCacheAborted() && !IsUpdateCtrlCacheCompleted()) {
        DebugLog(2, "%s: Waiting for UpdateCtrlCache to complete", fn);
        Sleep(1000);
    }
    if (unread())
        return 0;

    DebugLog(2, "%s: calling setsasaddr 0x%llx", fn, static_cast<unsigned long long>(ctrl->sasAddr[0]));
    SetSASAddresses(ctrl);
    GetPackageVersion(ctrl->ctrlId, reinterpret_cast<char*>(ctrl->packageVersion));
    if (unread())
        return 0;

    qjcore::PageBuf page0 = qjcore::newPage(28);
    if (!page0) {
        DebugLog(8, "%s: [pIOCPage0] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    rc = qjcore::readInto(page0, [&](U8** raw) { return GetIOCPage0(ctrl->ctrlId, raw); });
    if (rc == 0 && page0) {
        // DeviceID at byte 14, RevisionID at byte 16 of IOC page 0.
        ctrl->pciDeviceId = qjcore::GetField<U16>(page0.get(), 14);
        ctrl->pciRevision = page0.get()[16];
    }
    if (unread())
        return 0;
    // The drive list: revision records of the disks, first status of the
    // enclosures.
    return InitMonitorRecords(ctrl->ctrlId);
}

// The library's own threads and waits, ended before clean-up joins the rest:
// every wait of the device cache (its gate, a rebuild's settle pause), the
// registrations with their delivery threads, then the notification path.
void stopOwnThreads(qjcore::QJ_LIB_CONTEXT&) {
    CacheGateStop();
    PhyWaitStop();
    CAenRegistration_CleanUp();
    CleanupAenHandler();
}

const qjcore::QJLifecycleProfile kProfile = {
    ItContext,
    QJ_IT_LIB_TYPE,
    8,
    2,
    1,
    nullptr,
    "InitLib: [CAenRegistration_GetMutex] QJInitMutex failed, retVal 0x%x",
    "InitLib: [gQJSystemIT.m_mutex] QJInitMutex failed retVal 0x%x",
    "InitLib: [m_CacheUpdateMutex] QJInitMutex Failed, retVal 0x%x",
    false,
    nullptr,
    "DiscoverCtrl: brisanNativeDriverDiscovery failed with rval = 0x%x",
    "DiscoverCtrl: NativeDriverDiscovery Flag = 0x%x",
    "DiscoverCtrl: OSSpecificInit failed with rval:0x%x",
    "DiscoverCtrl: OSSpecificDiscoverCtrl failed with rval:0x%x",
    "DiscoverCtrl: Controller index [ctrlIndex] 0x%x",
    "DiscoverCtrl: Exit with success",
    discoverOne,
    &gQuitAEN,
    &gQJExitEnclosureMonitor,
    nullptr,
    stopOwnThreads,
    true,
    "_Corbelixit_fini: Entry pid 0x%x",
    "_Corbelixit_fini: Calling CleanLibrary"};

qjcore::QJLifecycle gLifecycle{kProfile};

}  // namespace

QJ_MUTEX* CAenRegistration_GetMutex() { return &gLifecycle.aenRegistrationMutex; }

// ---- list and versions ----------------------------------------------------------------------

U32 GetCtrlList(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetCtrlList(gLifecycle, p); }

// Each library has its own version texts.
U32 GetLibVersionFunc(QJ_LIB_VER_T* version) {
    qjcore::QJPadField(version->minor, sizeof version->minor, "08-");
    qjcore::QJPadField(version->major, sizeof version->major, "07");
    return 0;
}

U32 GetExtLibVersionFunc(QJ_LIB_VER_EXT_T* v) {
    qjcore::QJPadField(v->major, sizeof v->major, "07.");
    qjcore::QJPadField(v->program, sizeof v->program, "38");
    qjcore::QJPadField(v->minor, sizeof v->minor, "08.");
    qjcore::QJPadField(v->product, sizeof v->product, "02");
    qjcore::QJPadField(v->oem, sizeof v->oem, "00.");
    qjcore::QJPadField(v->patch, sizeof v->patch, "00");
    qjcore::QJPadField(v->debug, sizeof v->debug, "00");
    return 0;
}

U32 GetLibVersion(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = QJCheckCallerRecord(p, sizeof(QJ_LIB_VER_T)))
        return rc;
    return GetLibVersionFunc(static_cast<QJ_LIB_VER_T*>(p->pData));
}

U32 GetExtLibVersion(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = QJCheckCallerRecord(p, sizeof(QJ_LIB_VER_EXT_T)))
        return rc;
    return GetExtLibVersionFunc(static_cast<QJ_LIB_VER_EXT_T*>(p->pData));
}

// ---- library parameters ---------------------------------------------------------------------

U32 GetLibParameters(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetLibParameters(gLifecycle, p); }

// The integrated-RAID library neither applies a disable-log value nor starts
// the enclosure monitor.
U32 SetLibParameters(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "SetLibParameters";
    U32 rc = qjcore::QJApplyLogParameters(gLifecycle, p, false);
    if (rc != 0)
        return rc;
    auto* in = static_cast<QJ_LIB_PARAMETERS_T*>(p->pData);
    qjcore::CQJDebug_SetDisableLogVal(&gQJDebugIT, in->disableLog);

    S16 polling = in->enclPollingInterval;
    if (polling >= 1 && polling <= 9) {
        polling = 10;
        in->enclPollingInterval = polling;
    }
    QJ_LIB_PARAMETERS_T stored;
    qjcore::CQJSystem_GetLibParam(&gQJSystemIT, &stored);
    const bool monitorRuns = stored.enclPollingInterval != 0;
    qjcore::CQJSystem_SetLibParam(&gQJSystemIT, in);
    if (monitorRuns || polling == 0)
        return 0;
    // The enclosure monitor arrives with the enclosure services.
    rc = SetupEnclosureFaultMonitor();
    if (rc != 0)
        DebugLog(8, "%s: setupEnclosure Fault Monitor failed. rval =0x%x", fn, rc);
    return rc;
}

// ---- controller queries -----------------------------------------------------------------------

U32 isSwitchController(U32 ctrlId, U8* isSwitch) {
    const char* fn = "isSwitchController";
    DebugLog(1, "%s: Entry ", fn);
    auto reply = std::make_unique<KX_MPI2_PORT_FACTS_REPLY_MSG>();
    std::memset(reply.get(), 0, sizeof *reply);
    U32 rc = GetPortFacts(ctrlId, reply.get());
    if (rc != 0) {
        DebugLog(8, "%s: GetPortFacts failed rval 0x%x ctrlId 0x%x", fn, rc, ctrlId);
        return rc;
    }
    DebugLog(2, "%s:PORT_FACTS portType = 0x%x", fn, reply->PortType);
    if (reply->PortType == 0x31) {
        DebugLog(2, "%s: Switch Id = 0x%x found", fn, ctrlId);
        *isSwitch = 1;
    }
    DebugLog(1, "%s: Exit", fn);
    return 0;
}

// The integrated-RAID library answers 0 for an unknown controller and takes
// IT firmware from empty IOC page 6 fields; this one reads the protocol.
U8 IsCtrlIT(U32 ctrlId) {
    const char* fn = "IsCtrlIT";
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (!ctrl) {
        DebugLog(8, "%s: cannot find controller ID 0x%x", fn, ctrlId);
        return 1;
    }
    if (ctrl->protocol == qjcore::QJ_PROTOCOL_IT)
        return 1;
    if (ctrl->protocol == qjcore::QJ_PROTOCOL_UNKNOWN) {
        DebugLog(8, "%s: Protocol not setup for ctrlID:0x%x", fn, ctrlId);
        return 1;
    }
    return 0;
}

U32 GetCtrlInfo(QJ_LIB_CMD_PARAM_T* p) {
    return qjcore::QJGetCtrlInfo(p, GetCtrlInfoFunc, "GetCtrlInfo: [pCtrlInfo] Memory alloc failed");
}

U32 GetPDList(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = QJCheckCallerRecord(p, 4))
        return rc;
    return GetPDListIT(p->ctrlId, p->pData, p->dataSize);
}

U32 GetDriverVersion(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetDriverVersion(p, GetOSVersion); }

// ---- initialisation and discovery ------------------------------------------------------------

// The integrated-RAID library reads nothing when its log would not take the
// lines and copies no PCI identity; the lines and their order differ.
void PrintVersions() {
    const char* fn = "PrintVersions";
    static const qjcore::QJVersionLines kLines = {
        2, "PrintVersions: OS Name : %s   OS Version : %s",
        "PrintVersions: Driver Name : %s   Driver Version : %s", "PrintVersions: Controller 0x%x",
        "PrintVersions: ImageComponent[0x%x] => Name : %.8s    Version : %.32s"};
    QJ_LIB_VER_EXT_T v;
    GetExtLibVersionFunc(&v);
    const U16 count = qjcore::CQJSystem_GetCount(&gQJSystemIT);
    // The driver version is for the log alone: no request is made for it
    // when the log would not take its lines.
    KX_DRV_DRIVER_VERSION driver{};
    if (qjcore::CQJDebug_Passes(&gQJDebugIT, kLines.level)) {
        const QJ_CTRL* first = GetCtrlByPosition(0);
        GetDriverVersionInfo(first ? first->ctrlId : 0, &driver);
    }
    std::vector<qjcore::QJCtrlComponents> ctrls;
    for (U32 pos = 0; pos < count; ++pos) {
        QJ_CTRL* ctrl = GetCtrlByPosition(U8(pos));
        if (!ctrl) {
            DebugLog(2, "%s: pCtrl is NULL for ctrlIndex = 0x%x", fn, pos);
            continue;
        }
        DebugLog(2, "%s: ctrlId = 0x%x", fn, ctrl->ctrlId);
        // Nothing is asked of an adapter that discovery could not read.
        if (qjcore::QJDiscoveryFailure(ctrl) != 0)
            continue;
        auto info = std::make_unique<KX_CTRL_INFO>();
        if (GetCtrlInfoFunc(ctrl->ctrlId, info.get()) != 0)
            continue;
        // The identity the firmware flash compares an image with.
        ctrl->devId = info->pci.devId;
        ctrl->vendorId = info->pci.vendorId;
        ctrl->subDevId = info->pci.subDevId;
        ctrl->subVendorId = info->pci.subVendorId;
        ctrls.push_back(qjcore::QJComponentsOf(ctrl->ctrlId, *info));
    }
    DebugLog(2, "%s: ctrlCount = 0x%x", fn, count);
    DebugLog(2, "%s: Library version :%.2s.%.2s%.2s.%.2s%.2s.%.2s%.2s", fn, v.major, v.program, v.minor,
             v.product, v.oem, v.patch, v.debug);
    qjcore::QJLogVersions(&gQJDebugIT, kLines, driver, ctrls);
}

U32 InitLib(QJ_LIB_CMD_PARAM_T* p, QJ_CTRL_LIST_T* list) {
    const char* fn = "InitLib";
    if (!list)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (qjcore::CQJSystem_IsInitDone(&gQJSystemIT)) {
        qjcore::QJFillCtrlList(gLifecycle, list);
        return 0;
    }
    // A library started again after its exit opens the device cache's gate.
    CacheGateRestart();
    PhyWaitRestart();
    qjcore::CQJDebug* d = &gQJDebugIT;
    qjcore::CQJDebug_ctor(d);
    U32 rc = qjcore::CQJDebug_Initialize(d);
    if (rc != 0)
        return rc;
    qjcore::CQJDebug_ReadIniFile(d);
    const U8 disable = p->cmdParam_1b[0];
    if (disable != 0)
        qjcore::CQJDebug_SetDisableLogVal(d, disable);

    // Mutexes of a failed earlier attempt are made afresh.
    rc = qjcore::QJInitLibMutexes(gLifecycle);
    if (rc != 0)
        return rc;

    QJ_LIB_PARAMETERS_T params;
    qjcore::CQJSystem_GetLibParam(&gQJSystemIT, &params);
    params.debugLevel = qjcore::CQJDebug_GetLevel(d);
    params.flags = U8((params.flags & ~QJ_LIB_PARAM_FLAG_OVERWRITE) |
                      (qjcore::CQJDebug_IsAppend(d) ? 0 : QJ_LIB_PARAM_FLAG_OVERWRITE));
    params.disableLog = qjcore::CQJDebug_GetDisableLogVal(d);
    std::memset(params.debugDirPath, 0, sizeof params.debugDirPath);
    std::strncpy(params.debugDirPath, qjcore::CQJDebug_GetDebugDirPath(d), sizeof params.debugDirPath - 1);
    if (disable != 0)
        params.disableLog = disable;
    // What the settings file said of the values the library keeps as read.
    const qjcore::QJ_INI_VALUES& ini = d->ini;
    if (ini.enclPollingSet)
        params.enclPollingInterval = ini.enclPollingInterval;
    if (ini.maxDriverBufSizeSet)
        params.maxDriverBufSize = ini.maxDriverBufSize;
    if (ini.vendorIdSet)
        params.vendorId = ini.vendorId;
    if (ini.uploadSizeSet)
        params.uploadSize = ini.uploadSize;
    qjcore::CQJSystem_SetLibParam(&gQJSystemIT, &params);

    qjcore::CQJSystem_SetSupportUnknownSCSIDevice(&gQJSystemIT, disable != 0);
    DebugLog(2, "%s: lplcp->cmdParam_1b[0] %d", fn, disable);

    rc = PlatformCheck();
    if (rc != 0) {
        DebugLog(8, "%s: OSSpecificInitialize failed, retVal=0x%x", fn, rc);
        return rc;
    }
    rc = qjcore::QJDiscoverCtrl(gLifecycle, list);
    if (rc != 0) {
        DebugLog(8, "%s: DiscoveryCtrl failed, retVal=0x%x", fn, rc);
        return rc;
    }
    qjcore::CQJSystem_SetInitDone(&gQJSystemIT);
    // The exit hook, registered after the platform's first calls so that it
    // runs before the platform's own end of process.
    static std::once_flag hookOnce;
    std::call_once(hookOnce, [] { std::atexit([] { _Corbelixit_fini(); }); });
    PrintVersions();
    qjcore::QJStartSequenceSpaces(gLifecycle);

    // The library's own registration keeps the device cache current; its
    // failure is the result, the library stays initialised.
    U32 aen = CAenRegistration_Initialize();
    // Adapters that discovery could not read stay out of it.
    QJ_CTRL_LIST_T usable;
    qjcore::QJUsableCtrlList(gLifecycle, *list, &usable);
    if (usable.count == 0) {
        DebugLog(2, "%s: Skipping Internal AEN reg, pCtrlList->count=0x%x", fn, usable.count);
    } else {
        aen = InternalRegisterForAEN(&usable);
        if (aen != 0)
            DebugLog(8, "%s: Internal cache may not be updated!!", fn);
    }
    return aen;
}

U32 InitLib(QJ_LIB_CMD_PARAM_T* p) { return InitLib(p, static_cast<QJ_CTRL_LIST_T*>(p->pData)); }

// ---- exit ------------------------------------------------------------------------------------

U32 ExitLib() { return qjcore::QJExitLib(gLifecycle); }

U32 ExitLibCmd(QJ_LIB_CMD_PARAM_T*) { return ExitLib(); }

void _Corbelixit_fini() { qjcore::QJFini(gLifecycle); }

}  // namespace qjit
