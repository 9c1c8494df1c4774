/*
 * Answers library commands from memory for two independent fakes, one behind each entry point.
 * Both entries pass the command to serve, which names it by command type and code, logs it in that
 * instance's calls, and then fills the caller's buffer or returns a status the test has set. The
 * two instances are plain globals without locking, so a test sets their fields before the code
 * under test sends commands and reads calls afterwards.
 */
#include "tests/unit/ctrlmgmt/FakeHbaLibraries.h"

#include <cstring>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

FakeHbaLibrary fakeIt;
FakeHbaLibrary fakeIr3;

std::string FakeHbaLibrary::callText() const {
    std::string text;
    for (const std::string& c : calls)
        text += (text.empty() ? "" : " ") + c;
    return text;
}

namespace {

const char* kindOf(const QJ_LIB_CMD_PARAM_T& p) {
    if (p.cmdType == QJ_SYSTEM_CMD_TYPE && p.cmd == QJ_INIT_LIB)
        return "init";
    if (p.cmdType == QJ_SYSTEM_CMD_TYPE && p.cmd == QJ_GET_CTRL_LIST)
        return "ctrlList";
    if (p.cmdType == QJ_SYSTEM_CMD_TYPE && p.cmd == QJ_EXIT_LIB)
        return "exit";
    if (p.cmdType == QJ_CTRL_CMD_TYPE && p.cmd == QJ_GET_CTRL_INFO)
        return "ctrlInfo";
    if (p.cmdType == QJ_CTRL_CMD_TYPE && p.cmd == QJ_GET_PCI_INFO)
        return "pciInfo";
    return "other";
}

// The first match wins if two adapters share an id. The pointer reaches into lib.adapters, so it
// is valid only until that vector changes.
const FakeAdapter* find(const FakeHbaLibrary& lib, U32 ctrlId) {
    for (const FakeAdapter& a : lib.adapters) {
        if (a.ctrlId == ctrlId)
            return &a;
    }
    return nullptr;
}

U32 serve(FakeHbaLibrary& lib, QJ_LIB_CMD_PARAM_T* p) {
    const std::string kind = kindOf(*p);
    // Logged before any check, so refused commands show up in calls as well.
    lib.calls.push_back(kind + ":" + std::to_string(p->ctrlId));
    if (kind == "init" || kind == "ctrlList") {
        if (p->dataSize < sizeof(QJ_CTRL_LIST_T) || p->pData == nullptr)
            return QJ_STATUS_INVALID_CMD;
        if (kind == "init" && lib.initStatus != QJ_STATUS_SUCCESS)
            return lib.initStatus;
        if (kind == "ctrlList" && lib.listStatus != QJ_STATUS_SUCCESS)
            return lib.listStatus;
        auto* list = static_cast<QJ_CTRL_LIST_T*>(p->pData);
        // Entries stop at the array's size while the count is set apart from them: one adapter
        // with reportedCount 1000 writes one id and reports 1000.
        for (size_t i = 0; i < lib.adapters.size() && i < QJ_MAX_CONTROLLERS; ++i)
            list->ctrlId[i] = lib.adapters[i].ctrlId;
        list->count = static_cast<U16>(
            lib.reportedCount >= 0 ? lib.reportedCount : static_cast<int>(lib.adapters.size()));
        return QJ_STATUS_SUCCESS;
    }
    if (kind == "exit")
        return QJ_STATUS_SUCCESS;
    // Every remaining kind needs a known adapter, so even an "other" command gets the
    // invalid-controller status when its id is unknown.
    const FakeAdapter* a = find(lib, p->ctrlId);
    if (a == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (kind == "ctrlInfo") {
        if (p->dataSize < sizeof(KX_CTRL_INFO) || p->pData == nullptr)
            return QJ_STATUS_INVALID_CMD;
        auto* info = static_cast<KX_CTRL_INFO*>(p->pData);
        // Filled in whatever ctrlInfoStatus says, so the record alone does not tell success from
        // failure.
        info->pci.vendorId = 0x1000;
        info->pci.devId = a->deviceId;
        return a->ctrlInfoStatus;
    }
    if (kind == "pciInfo") {
        if (p->dataSize < sizeof(KX_DRV_PCI_INFORMATION) || p->pData == nullptr)
            return QJ_STATUS_INVALID_CMD;
        // Like a driver that fills the location before it reports the state.
        auto* pci = static_cast<KX_DRV_PCI_INFORMATION*>(p->pData);
        pci->busNumber = a->bus;
        pci->deviceNumber = a->dev;
        pci->functionNumber = a->func;
        pci->domainID = a->domain;
        return a->pciStatus;
    }
    return QJ_STATUS_INVALID_CMD;
}

}  // namespace

U32 ProcessLibCommandIT(QJ_LIB_CMD_PARAM_T* param) {
    return serve(fakeIt, param);
}

U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* param) {
    return serve(fakeIr3, param);
}
