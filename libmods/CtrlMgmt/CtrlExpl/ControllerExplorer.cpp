#include "libmods/CtrlMgmt/CtrlExpl/ControllerExplorer.h"

#include <memory>

#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/CorbelixCtMgmt/QjLibCommand.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

void deleteControllerIdList(ArrayList<ControllerId*>* list) {
    if (list == nullptr)
        return;
    for (U16 i = 0; i < list->getCount(); ++i)
        delete list->get(i);
    delete list;
}

QjControllerExplorer* QjControllerExplorer::getInstance() {
    static QjControllerExplorer instance;
    return &instance;
}

namespace {

// An entry the library did not write keeps this mark, which no controller
// index carries (they are 24-bit); a count it did not write keeps a high
// byte that no count of at most 64 controllers has.
constexpr U32 kUnwrittenEntry = 0xFFFFFFFF;
constexpr U16 kUnwrittenCount = 0xFFFF;

bool countWritten(const QJ_CTRL_LIST_T& list) { return (list.count >> 8) != (kUnwrittenCount >> 8); }

// Whether each of the first `count` entries names a controller of its own:
// an answer cut short, or one naming a controller twice, would give one
// controller two numbers, or a number to none.
bool wholeList(const QJ_CTRL_LIST_T& list, U16 count) {
    for (U16 i = 0; i < count; ++i) {
        if (list.ctrlId[i] == kUnwrittenEntry)
            return false;
        for (U16 j = 0; j < i; ++j)
            if (list.ctrlId[j] == list.ctrlId[i])
                return false;
    }
    return true;
}

// Whether the entries past the count are as the library can leave them:
// unwritten, or cleared with the rest of the list. One it wrote names a
// controller the count leaves out, so the count is not the list's.
bool nothingPastCount(const QJ_CTRL_LIST_T& list, U16 count) {
    for (U16 i = count; i < QJ_MAX_CONTROLLERS; ++i)
        if (list.ctrlId[i] != kUnwrittenEntry && list.ctrlId[i] != 0)
            return false;
    return true;
}

}  // namespace

ArrayList<ControllerId*>* QjControllerExplorer::explore(ArrayList<CtVendorDeviceId*>*) {
    CorbelixOxuDp* provider = CorbelixOxuDp::getInstance();
    if (provider == nullptr)
        return nullptr;
    QJ_CTRL_LIST_T list = {};
    list.count = kUnwrittenCount;
    for (U32& entry : list.ctrlId)
        entry = kUnwrittenEntry;
    U32 status =
        sendQjCommand(provider, QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &list, sizeof(list));
    // Only a library that is not there lists nothing; one that did not
    // start, or cannot give its list, hides how many controllers it has,
    // whatever status it answers (1 included, which is "not sent" only
    // when no library is bound).
    if (status != QJ_STATUS_SUCCESS && provider->isBound()) {
        const U32 init = provider->getLibInitStatus();
        ControllerMgmt::noteListFailure(init != 0 ? init : status);
        return nullptr;
    }
    if (status != QJ_STATUS_SUCCESS)
        return nullptr;
    // A list answered without its count tells neither how many controllers
    // there are nor that there are none.
    if (!countWritten(list)) {
        ControllerMgmt::noteListFailure(ControllerMgmt::LIST_NOT_WHOLE);
        return nullptr;
    }
    U16 count = usableCtrlCount(list);
    if (!nothingPastCount(list, count)) {
        ControllerMgmt::noteListFailure(ControllerMgmt::LIST_NOT_WHOLE);
        return nullptr;
    }
    if (count == 0)
        return nullptr;
    if (!wholeList(list, count)) {
        ControllerMgmt::noteListFailure(ControllerMgmt::LIST_NOT_WHOLE);
        return nullptr;
    }
    auto* ids = new ArrayList<ControllerId*>(count);
    for (U16 i = 0; i < count; ++i)
        ids->add(new QjCtrlId(list.ctrlId[i], ControllerId::DISPLAY_ID_NONE));
    return ids;
}

QjItControllerExplorer* QjItControllerExplorer::getInstance() {
    static QjItControllerExplorer instance;
    return &instance;
}

namespace {

// The first entry names the controller that DREL commands go to.
U32 firstCtrlId(const QJ_CTRL_LIST_T& list) {
    return list.ctrlId[0];
}

// IR3 controllers: every controller the library lists keeps its place, with
// the state its two reads report; only an index the library does not know is
// left out.
ArrayList<ControllerId*>* exploreIr3(CorbelixItDp* provider, const QJ_CTRL_LIST_T& list) {
    U16 count = usableCtrlCount(list);
    auto* ids = new ArrayList<ControllerId*>(count);
    if (count == 0)
        return ids;
    std::unique_ptr<U32[]> infoStatus(new U32[count]());
    auto info = std::make_unique<KX_CTRL_INFO>();
    for (U16 i = 0; i < count; ++i) {
        *info = KX_CTRL_INFO();
        infoStatus[i] = sendQjCommand(provider, QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, list.ctrlId[i],
                                      info.get(), sizeof(KX_CTRL_INFO));
    }
    for (U16 i = 0; i < count; ++i) {
        KX_DRV_PCI_INFORMATION pci = {};
        U32 status = sendQjCommand(provider, QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, list.ctrlId[i],
                                   &pci, sizeof(pci));
        QjItCtrlId* id = nullptr;
        if (status == QJ_STATUS_SUCCESS) {
            if (infoStatus[i] != QJ_STATUS_INVALID_CTRL)
                id = new QjItCtrlId(
                    list.ctrlId[i], pci.busNumber, pci.deviceNumber, pci.functionNumber,
                    static_cast<U16>(pci.domainID),
                    infoStatus[i] == QJ_STATUS_SUCCESS ? QjItCtrlId::ADAPTER_GOOD : infoStatus[i],
                    ControllerId::DISPLAY_ID_NONE);
        } else if (status == QJ_STATUS_CTRL_RECOVERABLE) {
            if (isRecoveryVerbRunning())
                id = new QjItCtrlId(list.ctrlId[i], pci.busNumber, pci.deviceNumber,
                                    pci.functionNumber, static_cast<U16>(pci.domainID),
                                    QjItCtrlId::ADAPTER_GOOD, ControllerId::DISPLAY_ID_NONE);
            else
                id = new QjItCtrlId(list.ctrlId[i], 0, 0, 0, 0, QjItCtrlId::ADAPTER_RECOVERABLE,
                                    ControllerId::DISPLAY_ID_NONE);
        } else if (status != QJ_STATUS_INVALID_CTRL && infoStatus[i] != QJ_STATUS_INVALID_CTRL) {
            // No location, as for an IT adapter whose PCI read fails.
            const U32 state = status == QJ_STATUS_CTRL_TAMPERED ? QjItCtrlId::ADAPTER_UNRECOVERABLE
                              : infoStatus[i] == QJ_STATUS_SUCCESS ? QjItCtrlId::ADAPTER_GOOD
                                                                   : infoStatus[i];
            id = new QjItCtrlId(list.ctrlId[i], 0, 0, 0, 0, state, ControllerId::DISPLAY_ID_NONE);
        }
        if (id != nullptr) {
            id->setControllerType(ControllerId::LIB_KIND_IR3);
            ids->add(id);
        }
    }
    return ids;
}

// IT controllers: listed with the state their controller-info command
// reports; only an index the library does not know is left out, so that an
// adapter whose information cannot be read keeps its place.
ArrayList<ControllerId*>* exploreIt(CorbelixItDp* provider, const QJ_CTRL_LIST_T& list) {
    U16 count = usableCtrlCount(list);
    auto* ids = new ArrayList<ControllerId*>(count);
    auto info = std::make_unique<KX_CTRL_INFO>();
    for (U16 i = 0; i < count; ++i) {
        DEBUG_LOG(INFO, "QjItControllerExplorer::explore - Controller count index:%d", i);
        KX_DRV_PCI_INFORMATION pci = {};
        DEBUG_LOG(INFO, "QjItControllerExplorer::explore - Issuing QJ_GET_PCI_INFO to QJIT");
        U32 status = sendQjCommand(provider, QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, list.ctrlId[i],
                                   &pci, sizeof(pci));
        DEBUG_LOG(INFO,
                  "QjItControllerExplorer::explore - Issuing QJ_GET_PCI_INFO to QJIT - "
                  "retCode:0x%x",
                  status);
        U32 bus = 0;
        U8 dev = 0;
        U8 func = 0;
        U16 domain = 0;
        if (status == QJ_STATUS_SUCCESS) {
            bus = pci.busNumber;
            dev = pci.deviceNumber;
            func = pci.functionNumber;
            domain = static_cast<U16>(pci.domainID);
            DEBUG_LOG(INFO,
                      "QjItControllerExplorer::explore - Domain:%d Bus:%d device:%d Function:%d",
                      domain, bus, dev, func);
        }

        *info = KX_CTRL_INFO();
        DEBUG_LOG(INFO, "QjItControllerExplorer::explore - Issuing QJ_GET_CTRL_INFO to QJIT");
        status = sendQjCommand(provider, QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, list.ctrlId[i],
                               info.get(), sizeof(KX_CTRL_INFO));
        DEBUG_LOG(INFO,
                  "QjItControllerExplorer::explore - Issuing QJ_GET_CTRL_INFO to QJIT - "
                  "retCode:0x%x",
                  status);
        U32 adapterStatus;
        if (status == QJ_STATUS_SUCCESS) {
            DEBUG_LOG(INFO, "QjItControllerExplorer::explore - Adapter is good");
            adapterStatus = QjItCtrlId::ADAPTER_GOOD;
        } else if (status == QJ_STATUS_CTRL_RECOVERABLE) {
            DEBUG_LOG(INFO,
                      "QjItControllerExplorer::explore - Adapter is in invalid state but can be "
                      "recovered");
            adapterStatus = isRecoveryVerbRunning() ? QjItCtrlId::ADAPTER_GOOD
                                                    : QjItCtrlId::ADAPTER_RECOVERABLE;
        } else if (status == QJ_STATUS_CTRL_TAMPERED) {
            DEBUG_LOG(INFO,
                      "QjItControllerExplorer::explore - Adapter is in invalid/tampered state but "
                      "cannot be recovered");
            adapterStatus = QjItCtrlId::ADAPTER_UNRECOVERABLE;
        } else if (status == QJ_STATUS_INVALID_CTRL) {
            continue;
        } else {
            adapterStatus = status;
        }
        auto* id = new QjItCtrlId(list.ctrlId[i], bus, dev, func, domain, adapterStatus,
                                  ControllerId::DISPLAY_ID_NONE);
        id->setControllerType(ControllerId::LIB_KIND_IT);
        ids->add(id);
    }
    return ids;
}

// A library that did not start tells no adapter of its own and leaves the
// numbers of the other's unsure: on a host without the platform that is
// silence, any other failure is the list's, named by every number from here.
void noteStartFailure(U32 ctrlType) {
    const U32 failed = CorbelixItDp::startFailure(ctrlType);
    if (failed != 0 && failed != QJ_STATUS_NOT_PLATFORM)
        ControllerMgmt::noteListFailure(failed);
}

}  // namespace

ArrayList<ControllerId*>* QjItControllerExplorer::explore(ArrayList<CtVendorDeviceId*>*) {
    DEBUG_LOG(INFO, "QjItControllerExplorer::explore - Entering");

    CorbelixItDp* ir3Provider = CorbelixItDp::getInstance(ControllerId::LIB_KIND_IR3);
    if (ir3Provider == nullptr) {
        noteStartFailure(ControllerId::LIB_KIND_IR3);
        return nullptr;
    }
    // Both libraries look at the adapters before either lists them: behind
    // the control node, what one could not read of an instance the other's
    // read may settle. (A library that did not start is not started again.)
    CorbelixItDp* itProvider = CorbelixItDp::getInstance(ControllerId::LIB_KIND_IT);
    QJ_CTRL_LIST_T ir3List = {};
    // A failed list command leaves the count 0: the library's adapters are
    // not known, and are numbered after every IT adapter, so the numbers
    // from the first of them on answer the list's failure.
    const U32 ir3Status = sendQjCommand(ir3Provider, QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0,
                                        &ir3List, sizeof(ir3List));
    if (ir3Status != QJ_STATUS_SUCCESS) {
        ir3List = QJ_CTRL_LIST_T();
        ControllerMgmt::noteListFailure(ir3Status);
    }
    ir3Provider->setDrelCtrlId(firstCtrlId(ir3List));
    ArrayList<ControllerId*>* ir3Ids = exploreIr3(ir3Provider, ir3List);

    DEBUG_LOG(INFO,
              "QjItControllerExplorer::explore - Getting the CorbeLIX instance for SAS3.5 IT "
              "controller");
    if (itProvider == nullptr) {
        DEBUG_LOG(CRITICAL,
                  "QjItControllerExplorer::explore - Could not get CorbeLIXIT instance.Returning "
                  "NULL");
        noteStartFailure(ControllerId::LIB_KIND_IT);
        deleteControllerIdList(ir3Ids);
        return nullptr;
    }
    QJ_CTRL_LIST_T itList = {};
    DEBUG_LOG(INFO, "QjItControllerExplorer::explore - Issuing QJ_GET_CTRL_LIST to QJIT");
    U32 status =
        sendQjCommand(itProvider, QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &itList, sizeof(itList));
    DEBUG_LOG(INFO,
              "QjItControllerExplorer::explore - Issuing QJ_GET_CTRL_LIST to QJIT - retCode:0x%x",
              status);
    if (status != QJ_STATUS_SUCCESS) {
        // No IT adapter is known, so neither is the number of any IR adapter.
        ControllerMgmt::noteListFailure(status);
        deleteControllerIdList(ir3Ids);
        return nullptr;
    }
    itProvider->setDrelCtrlId(firstCtrlId(itList));
    DEBUG_LOG(INFO, "QjItControllerExplorer::explore - Controller count:%d", itList.count);

    if (itList.count == 0 && ir3List.count == 0) {
        deleteControllerIdList(ir3Ids);
        return nullptr;
    }
    ArrayList<ControllerId*>* ids =
        itList.count != 0 ? exploreIt(itProvider, itList) : new ArrayList<ControllerId*>(4);
    for (U16 i = 0; i < ir3Ids->getCount(); ++i)
        ids->add(ir3Ids->get(i));
    delete ir3Ids;
    return ids;
}
