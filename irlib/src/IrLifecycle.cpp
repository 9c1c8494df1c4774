// The integrated-RAID library's lifecycle: initialisation with discovery,
// the library-level queries, the controller-model operations, and exit.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjLifecycle.h"
#include "hbalib/src/core/QjVersionReport.h"
#include "irlib/src/IrCtrlInfo.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEvents.h"
#include "irlib/src/IrForeign.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrMonitor.h"
#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPdInfo.h"
#include "libmods/DataPro/KxMpiRaid.h"

namespace qjir {

namespace {

// Runs a page read that may hand back a different buffer.
U32 readPage(PageBuf& buffer, U32 ctrlId, U8 type, U8 number, U8 ext, U32 address, U32 nominal,
             U32* real = nullptr) {
    U8* raw = buffer.release();
    U32 rc = qjcore::QJReadPage(IrChannel(), ctrlId, type, number, ext, address, nominal,
                                KX_MPI2_CONFIG_ACTION_READ_CURRENT, &raw, real);
    buffer.reset(raw);
    return rc;
}

// The PCI location of an adapter of type 6, from the callback's record on
// the native channel or the 80-byte record on the control node.
void readPciLocation(CQJCtrl* ctrl) {
    U32 rc = 0;
    U8 type = 0;
    U8 bus = 0;
    U8 devFunc = 0;
    if (NativeChannelInUse()) {
        KX_DRV_IOC_INFO ioc;
        std::memset(&ioc, 0, sizeof ioc);
        rc = qjcore::QJNativeIocInfo(IrChannel(), ctrl->ctrlId, &ioc);
        type = U8(ioc.info.adapterType);
        bus = ioc.info.pciBus[0];
        devFunc = ioc.info.pciDevFunc;
    } else {
        KX_DRV_ADAPTER_INFO info;
        rc = GetAdapterInfo(ctrl->ctrlId, &info);
        type = U8(info.adapterType);
        bus = info.pciBus[0];
        devFunc = info.pciDevFunc;
    }
    if (rc == 0 && type == QJ_IR_NODE_ADAPTER_TYPE) {
        ctrl->bus = bus;
        ctrl->dev = devFunc & 0x1F;
        ctrl->func = U8(devFunc >> 5);
    } else {
        DebugLog("DiscoverCtrl: GetAdapterInfo failed rval 0x%x; pCtrl %d\n", rc, int(ctrl->ctrlId & 0xFF));
    }
}

// One discovered controller: IOC facts, IOC page 6 and the protocol, SAS
// addresses. 0, or 0x8015 (which ends discovery). A step that fails for the
// adapter marks it (its requests are watched) and ends its discovery: it
// keeps its place, unread.
U32 discoverOne(qjcore::CQJCtrlBase* base) {
    auto* ctrl = static_cast<CQJCtrl*>(base);
    const int pos = int(ctrl->ctrlId & 0xFF);
    auto unread = [ctrl] { return qjcore::QJDiscoveryFailure(ctrl) != 0; };
    readPciLocation(ctrl);
    if (unread())
        return 0;
    std::memset(&ctrl->iocFacts, 0, sizeof ctrl->iocFacts);
    U32 rc = qjcore::GetIOCFacts(IrChannel(), ctrl->ctrlId, &ctrl->iocFacts);
    if (rc != 0) {
        DebugLog("DiscoverCtrl: GetIOCFacts failed rval 0x%x; pCtrl %d\n", rc, pos);
        return 0;
    }
    DebugLog("DiscoverCtrl: pCtrl->iocState 0x%x\n", ctrl->iocState);
    ctrl->capabilitiesFlags = 0;
    ctrl->maxVolumes = 0;
    ctrl->maxPhysDisks = 0;
    ctrl->protocol = qjcore::QJ_PROTOCOL_IT;
    if (ctrl->iocFacts.IOCCapabilities & QJ_IOC_CAP_INTEGRATED_RAID) {
        PageBuf page6 = newPage(QJ_IR_IOC_PAGE6_BYTES);
        if (!page6) {
            DebugLog("DiscoverCtrl: Memory alloc failed\n");
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        U32 real = 0;
        rc = readPage(page6, ctrl->ctrlId, KX_MPI2_CONFIG_PAGETYPE_IOC, 6, 0, 0, QJ_IR_IOC_PAGE6_BYTES, &real);
        if (rc != 0) {
            DebugLog("DiscoverCtrl: GetIOCPage6 failed rval 0x%x; pCtrl %d\n", rc, pos);
        } else {
            // Only what the page really holds is read.
            KX_MPI2_CONFIG_PAGE_IOC_6 p6;
            std::memset(&p6, 0, sizeof p6);
            std::memcpy(&p6, page6.get(), std::min<size_t>(sizeof p6, std::min<U32>(real, QJ_IR_IOC_PAGE6_BYTES)));
            ctrl->capabilitiesFlags = p6.CapabilitiesFlags;
            ctrl->maxVolumes = p6.MaxVolumes;
            ctrl->maxPhysDisks = p6.MaxPhysDisks;
            ctrl->protocol = p6.MaxVolumes != 0 ? U8(QJ_PROTOCOL_IR) : U8(qjcore::QJ_PROTOCOL_IT);
        }
    } else {
        DebugLog("DiscoverCtrl: I am an IT controller\n");
    }
    // Without its page 6 the adapter would pass for one without RAID.
    if (unread())
        return 0;
    DebugLog("DiscoverCtrl: pCtrl->m_iocFactsReply.ProductID = 0x%8x\n", ctrl->iocFacts.ProductID);
    // The device cache of the controller, before anything asks for a drive.
    DebugLog("Waiting for UpdateCtrlCache to complete");
    RefreshCtrlCache(ctrl->ctrlId);
    if (unread())
        return 0;
    SetSASAddresses(ctrl);
    if (unread())
        return 0;
    // The enclosure monitor's first records and the drives' revisions.
    InitMonitorRecords(ctrl->ctrlId);
    return 0;
}

// The library's own threads, stopped and joined before clean-up joins the
// rest: the registrations with their delivery threads, the notification
// path, the enclosure monitor.
void stopOwnThreads(qjcore::QJ_LIB_CONTEXT& ctx) {
    AenCleanUp();
    ctx.pollThread.stopAndJoin();
    ctx.enclosureMonitor.stopAndJoin();
}

// Readers and rebuilds waiting on the device cache give up at once, and no
// foreign index outlives the library.
void beforeGateCloses() {
    CacheGateStop();
    ResetAllForeignLists();
}

const qjcore::QJLifecycleProfile kProfile = {
    IrContext,
    QJ_IR_LIB_TYPE,
    qjcore::QJ_DBG_DETAIL,
    qjcore::QJ_DBG_DETAIL,
    qjcore::QJ_DBG_DETAIL,
    "Filling controller list\n",
    "InitLib: QJInitMutex failed, rval %d\n",
    "InitLib: InitMutex Failed Return Value %d!! \n",
    "InitLib: m_CacheUpdateMutex Init Failed Return Value %d!! \n",
    true,
    "DiscoverCtrl: Entry \n",
    "nativeDriverDiscovery failed with rval = 0x%x\n",
    "DiscoverCtrl :NativeDriverDiscovery Flag = %d\n",
    "OSSpecificInit failed with rval = 0x%x\n",
    "OSSpecificDiscoverCtrl failed with rval = 0x%x\n",
    nullptr,
    "DiscoverCtrl: Exit\n",
    discoverOne,
    &gQuitAEN,
    &gQJExitEnclosureMonitor,
    beforeGateCloses,
    stopOwnThreads,
    false,
    "Corbelixir_fini: Entry pid %d",
    "Corbelixir_fini: Calling CleanLibrary",
    true};

qjcore::QJLifecycle gLifecycle{kProfile};

}  // namespace

// ---- controller model ------------------------------------------------------------------------

// The HBA library keeps each phy's own entry and counts virtual phys out;
// this one packs distinct addresses and counts disabled phys out.
U32 SetSASAddresses(CQJCtrl* ctrl) {
    constexpr U32 kPhyDataOffset = 16;
    constexpr U32 kPhyDataSize = sizeof(MPI2_SAS_IO_UNIT0_PHY_DATA);
    constexpr U8 kInitiatorBits = 0x70;  // SMP, STP and SSP initiator
    constexpr U8 kPhyDisabled = 0x08;
    PageBuf unit = newPage(36);
    PageBuf phy = newPage(32);
    PageBuf dev = newPage(56);
    if (!unit || !phy || !dev) {
        DebugLog("GetSASPhyConnection: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 real = 0;
    U32 rc = readPage(unit, ctrl->ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0,
                      KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0, 36, &real);
    if (rc != 0) {
        DebugLog("GetSASPhyConnection: GetSasIOUnitPage0 failed\n");
        return rc;
    }
    const U8 numPhys = real > 12 ? unit.get()[12] : 0;
    // No phy past the page the adapter gave.
    U32 walk = real >= kPhyDataOffset ? std::min<U32>(numPhys, (real - kPhyDataOffset) / kPhyDataSize) : 0;
    U32 disabled = 0;
    U32 stored = 0;
    std::memset(ctrl->sasAddr, 0, sizeof ctrl->sasAddr);
    for (U32 i = 0; i < walk; ++i) {
        const U8* entry = unit.get() + kPhyDataOffset + i * kPhyDataSize;
        const U8 phyFlags = entry[2];
        U32 deviceInfo = 0;
        std::memcpy(&deviceInfo, entry + 4, sizeof deviceInfo);
        if (phyFlags & kPhyDisabled) {
            ++disabled;
            continue;
        }
        if ((deviceInfo & kInitiatorBits) == 0)
            continue;
        if (readPage(phy, ctrl->ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY,
                     i, 32) != 0)
            continue;
        MPI2_CONFIG_PAGE_SAS_PHY_0 phyPage;
        std::memcpy(&phyPage, phy.get(), sizeof phyPage);
        if (readPage(dev, ctrl->ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0,
                     KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0x20000000u | phyPage.AttachedDevHandle, 56) != 0)
            continue;
        MPI2_CONFIG_PAGE_SAS_DEV_0 devPage;
        std::memcpy(&devPage, dev.get(), sizeof devPage);
        const U64 address = devPage.SASAddress;
        const U64* begin = ctrl->sasAddr;
        const U64* end = begin + stored;
        // Distinct addresses, packed from entry 0, at most as many as the table holds.
        if (std::find(begin, end, address) == end && stored < qjcore::QJ_MAX_SAS_ADDR)
            ctrl->sasAddr[stored++] = address;
    }
    ctrl->portCount = U8(numPhys - std::min<U32>(numPhys, disabled));
    return 0;
}

// The HBA library answers 1 for an unknown controller and reads the protocol
// alone; this one answers 0 and takes IT firmware from empty page 6 fields.
U8 IsCtrlIT(U32 ctrlId) {
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (!ctrl)
        return 0;
    if (ctrl->capabilitiesFlags == 0 && ctrl->maxVolumes == 0 && ctrl->maxPhysDisks == 0)
        return 1;
    return ctrl->protocol == qjcore::QJ_PROTOCOL_IT ? 1 : 0;
}

U32 GetPCIInfo(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetPCIInfo(p, false); }

// ---- list, versions, parameters ----------------------------------------------------------------

U32 GetCtrlList(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetCtrlList(gLifecycle, p); }

// Each library has its own version texts.
U32 GetLibVersionFunc(QJ_LIB_VER_T* version) {
    qjcore::QJPadField(version->minor, sizeof version->minor, "16-0");
    qjcore::QJPadField(version->major, sizeof version->major, "16");
    return 0;
}

U32 GetLibVersion(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = qjcore::QJCheckCallerRecord(p, sizeof(QJ_LIB_VER_T)))
        return rc;
    return GetLibVersionFunc(static_cast<QJ_LIB_VER_T*>(p->pData));
}

U32 GetLibParameters(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetLibParameters(gLifecycle, p); }

// The HBA library also applies a disable-log value and starts the enclosure
// monitor; this one only keeps what it is given. Its stored parameters hold
// no directory (initialisation keeps none), so an empty one keeps the log.
U32 SetLibParameters(QJ_LIB_CMD_PARAM_T* p) {
    if (U32 rc = qjcore::QJApplyLogParameters(gLifecycle, p, true))
        return rc;
    QJ_LIB_PARAMETERS_T in;
    std::memcpy(&in, p->pData, sizeof in);
    in.debugDirPath[sizeof in.debugDirPath - 1] = '\0';
    qjcore::CQJSystem_SetLibParam(&gQJSystemIR, &in);
    return 0;
}

// ---- initialisation and discovery ------------------------------------------------------------

// The HBA library also copies each controller's PCI identity here and logs
// per controller; the log lines and their order differ.
// The start-up report of the versions: the driver the first controller
// runs under and each controller's image components. It is for the log
// alone, so nothing is read for it when the log would not take its lines.
void PrintVersions(const QJ_CTRL_LIST_T* list) {
    static const qjcore::QJVersionLines kLines = {
        qjcore::QJ_DBG_DETAIL, "OS Name : %s   OS Version : %s\n",
        "Driver Name : %s   Driver Version : %s\n", "Controller %d\n",
        "ImageComponent[%d] => Name : %s   Version : %s\n"};
    DebugLog("PrintVersions : CtrlCount = %d\n", int(list->count));
    if (!qjcore::CQJDebug_Passes(&gQJDebugIR, kLines.level))
        return;
    KX_DRV_DRIVER_VERSION driver{};
    const CQJCtrl* first = GetCtrlByPosition(0);
    GetDriverVersionInfo(first ? first->ctrlId : 0, &driver);
    std::vector<qjcore::QJCtrlComponents> ctrls;
    const U16 count = qjcore::CQJSystem_GetCount(&gQJSystemIR);
    for (U32 pos = 0; pos < count; ++pos) {
        const CQJCtrl* ctrl = GetCtrlByPosition(U8(pos));
        if (!ctrl) {
            DebugLog("PrintVersions: pCtrl is NULL for ctrlIndex = %d\n", int(pos));
            continue;
        }
        // Nothing is asked of an adapter that discovery could not read.
        if (qjcore::QJDiscoveryFailure(ctrl) != 0)
            continue;
        auto info = std::make_unique<KX_CTRL_INFO>();
        if (GetCtrlInfoFunc(ctrl->ctrlId, info.get()) == 0)
            ctrls.push_back(qjcore::QJComponentsOf(ctrl->ctrlId, *info));
    }
    QJ_LIB_VER_T v;
    GetLibVersionFunc(&v);
    DebugLog("Library version : %.8s.%.7s\n", v.major, v.minor);
    qjcore::QJLogVersions(&gQJDebugIR, kLines, driver, ctrls);
}

U32 InitLib(QJ_CTRL_LIST_T* list) {
    if (!list)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(list, 0, sizeof *list);
    if (qjcore::CQJSystem_IsInitDone(&gQJSystemIR)) {
        qjcore::QJFillCtrlList(gLifecycle, list);
        return 0;
    }
    qjcore::CQJDebug* d = &gQJDebugIR;
    qjcore::CQJDebug_ctor(d);
    U32 rc = qjcore::CQJDebug_Initialize(d);
    if (rc != 0)
        return rc;
    IrReadIniFile(d);

    rc = qjcore::QJInitLibMutexes(gLifecycle);
    if (rc != 0)
        return rc;

    QJ_LIB_PARAMETERS_T params;
    qjcore::CQJSystem_GetLibParam(&gQJSystemIR, &params);
    params.debugLevel = qjcore::CQJDebug_GetLevel(d);
    params.flags = U8((params.flags & ~QJ_LIB_PARAM_FLAG_OVERWRITE) |
                      (qjcore::CQJDebug_IsAppend(d) ? 0 : QJ_LIB_PARAM_FLAG_OVERWRITE));
    qjcore::CQJSystem_SetLibParam(&gQJSystemIR, &params);

    // The caches start empty and their gate open (a stop of an earlier exit
    // in this process is lifted).
    CacheGateRestart();
    ResetAllCaches();
    // No foreign index of an earlier run is honoured.
    ResetAllForeignLists();
    rc = qjcore::OSSpecificInitialize(IrChannel());
    if (rc != 0) {
        DebugLog("InitLib: OSSpecificInitialize Failed Return Value %d!! \n", int(rc));
        return rc;
    }
    setConfigPageSize();
    rc = qjcore::QJDiscoverCtrl(gLifecycle, list);
    if (rc != 0) {
        DebugLog("InitLib: DiscoveryCtrl Failed Return Value %d!! \n", int(rc));
        return rc;
    }
    qjcore::CQJSystem_SetInitDone(&gQJSystemIR);
    static std::once_flag hookOnce;
    std::call_once(hookOnce, [] { std::atexit([] { _Corbelixir_fini(); }); });
    PrintVersions(list);
    // Adapters that discovery could not read stay out of it.
    QJ_CTRL_LIST_T usable;
    qjcore::QJUsableCtrlList(gLifecycle, *list, &usable);
    if (usable.count == 0) {
        DebugLog("InitLib: Skipping Internal AEN reg, pCtrlList->count = %d", int(usable.count));
    } else {
        // Keeps the device caches current on topology events; a failure
        // leaves the library usable without it.
        const U32 aen = InternalRegisterForAEN(&usable);
        if (aen != 0)
            DebugLog("InitLib: InternalRegisterForAEN failed, rval 0x%x\n", aen);
    }
    qjcore::QJStartSequenceSpaces(gLifecycle);
    return 0;
}

U32 InitLib(QJ_LIB_CMD_PARAM_T* p) { return InitLib(static_cast<QJ_CTRL_LIST_T*>(p->pData)); }

// ---- exit ------------------------------------------------------------------------------------

U32 ExitLib() { return qjcore::QJExitLib(gLifecycle); }

U32 ExitLibCmd(QJ_LIB_CMD_PARAM_T*) { return ExitLib(); }

void _Corbelixir_fini() { qjcore::QJFini(gLifecycle); }

}  // namespace qjir
