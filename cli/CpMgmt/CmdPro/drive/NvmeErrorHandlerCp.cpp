// The failed-NVMe processor: the table of devices that failed to initialise,
// and the start, stop and status of their repair, one row per device named.
#include "cli/CpMgmt/CmdPro/drive/NvmeErrorHandlerCp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxNvmeInitError.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr int kCtrlCommunicationFailed = 61;
constexpr int kDriveNotFound = 0xDEAD;
constexpr int kNotRepairable = 0xDEAF;
constexpr int kRepairInProgress = 162;
constexpr int kRepairNotInProgress = 163;
constexpr U16 kAllObjects = TOKEN_OBJ_ALL;
constexpr size_t kListHead = offsetof(KX_PCIE_NVME_INIT_ERROR_LIST, nvmeErrorList);

struct FailureReason {
    int code;
    const char* text;
};
const FailureReason kFailureReasons[] = {
#include "cli/CpMgmt/CmdPro/drive/gen/NvmeFailureReasons.inc"
};

const char* reasonText(U8 code) {
    for (const FailureReason& r : kFailureReasons) {
        if (r.code == code)
            return r.text;
    }
    return "Unknown";
}

std::string communicationFailure() {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return res->getCliMessage(kCtrlCommunicationFailed);
}

// A status answered by show repair that tells the state, not a failure.
bool isRepairAnswer(U8 operation, int status) {
    return operation == REPAIR_SHOW &&
           (status == kRepairInProgress || status == kRepairNotInProgress);
}

}  // namespace

NvmeErrorHandlerCp::~NvmeErrorHandlerCp() {
    releaseList();
}

NvmeErrorHandlerCp* NvmeErrorHandlerCp::create(U16 controllerType) {
    return createForRaidController<NvmeErrorHandlerCp>(controllerType);
}

ArrayList<unsigned short>* NvmeErrorHandlerCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_NVME_ERROR_HANDLER);
    return ids;
}

std::string NvmeErrorHandlerCp::getLegends() {
    return "EID=Enclosure Device ID| Slt=Slot No/Drive Bay No| RepInProg=Repair in progress";
}

void NvmeErrorHandlerCp::releaseList() {
    delete[] reinterpret_cast<U8*>(PtrNVMeErrorList);
    PtrNVMeErrorList = nullptr;
}

U32 NvmeErrorHandlerCp::entryCount() const {
    return PtrNVMeErrorList ? PtrNVMeErrorList->count : 0;
}

KX_PCIE_NVME_INIT_ERROR_DEVICE* NvmeErrorHandlerCp::entryAt(U32 index) const {
    return reinterpret_cast<KX_PCIE_NVME_INIT_ERROR_DEVICE*>(
        reinterpret_cast<U8*>(PtrNVMeErrorList) + kListHead +
        index * sizeof(KX_PCIE_NVME_INIT_ERROR_DEVICE));
}

int NvmeErrorHandlerCp::takeAdapter(CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    PtrAdp = nullptr;
    int status = rm ? rm->getAdapter(&PtrAdp) : -1;
    if (status == 0 && !PtrAdp)
        status = -1;
    if (status != 0) {
        std::snprintf(msgStr, sizeof(msgStr), "%s", communicationFailure().c_str());
        handleOuput(status, msgStr);
    }
    return status;
}

int NvmeErrorHandlerCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering NvmeErrorHandlerCp::process");
    int status = takeAdapter(cpControllerPtr);
    if (status != 0)
        return status;
    if (!PtrAdp->isNVMeRepairSupported())
        return handleOuput(-1, "Failed NVMe device handling feature is not supported");

    releaseList();
    status = PtrAdp->getNVMEErrorList(&PtrNVMeErrorList);
    if (status != 0) {
        releaseList();
        errMsg = getfwerrordescription(status);
        if (errMsg.empty())
            errMsg = "Get Failed NVMe device List Failed";
        return handleOuput(status, errMsg);
    }

    KeyValueAdapter attrs(attributesOf(parsedObjectPtr));
    const U16 verb = parsedObjectPtr ? parsedObjectPtr->getTokenId() : 0;
    const bool listCommand = verb == TOKEN_SHOW && attrs.count(TOKEN_FAILEDNVMEDEVICES) > 0;
    DEBUG_LOG(4, "NvmeErrorHandlerCp::process verb=%d list=%d count=%u", verb, listCommand ? 1 : 0,
              entryCount());
    if (entryCount() == 0) {
        releaseList();
        return handleOuput(listCommand ? 0 : -1, "Failed NVMe device list is empty");
    }
    sortNvmeInitList();

    if (listCommand) {
        json::Array rows;
        status = showNVMeInitErrorList(cpControllerPtr, rows);
        if (status == 0 && !rows.Empty()) {
            objObj["Failed NVMe Devices"] = rows;
            objObj["Legacy Message"] = json::String(getLegends());
        }
    } else {
        status = sendNVMeRepairRequest(cpControllerPtr, parsedObjectPtr);
    }
    releaseList();
    DEBUG_LOG(3, "Exiting NvmeErrorHandlerCp::process status=%d", status);
    return handleOuput(status, "");
}

int NvmeErrorHandlerCp::showNVMeInitErrorList(CpController* cpControllerPtr, json::Array& rows) {
    DEBUG_LOG(3, "Entering NvmeErrorHandlerCp::showNVMeInitErrorList");
    const int reached = takeAdapter(cpControllerPtr);
    if (reached != 0)
        return reached;
    rows.Clear();
    const bool connectors = PtrAdp->isNvmeErrorDeviceConnectorIndexSupported();
    for (U32 i = 0; i < entryCount(); ++i) {
        const KX_PCIE_NVME_INIT_ERROR_DEVICE* e = entryAt(i);
        char ids[16];
        std::snprintf(ids, sizeof(ids), "%d:%d", e->enclId, e->slotId);
        objResp.Clear();
        objResp["EID:Slt"] = json::String(ids);
        if (isOEMzr) {
            std::string port = "N/A";
            if (connectors) {
                std::string* name = nullptr;
                const int status = PtrAdp->getConnectorName(e->connectorIndex, &name);
                std::unique_ptr<std::string> owned(name);
                if (status != 0 || !owned) {
                    DEBUG_LOG(4, "NvmeErrorHandlerCp connector %d status=%d", e->connectorIndex,
                              status);
                    return status != 0 ? status : -1;
                }
                port = *owned;
            }
            objResp["Port Number"] = json::String(port);
        }
        objResp["Correctable"] = json::String(e->flags.isRepairPossible ? "Yes" : "No");
        objResp["RepInProg"] = json::String(e->flags.repairInProg ? "Yes" : "No");
        objResp["Error"] = json::String(reasonText(e->errorCode));
        rows.Insert(objResp);
    }
    return 0;
}

int NvmeErrorHandlerCp::sendNVMeRepairRequest(CpController* cpControllerPtr,
                                              ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering NvmeErrorHandlerCp::sendNVMeRepairRequest");
    const int reached = takeAdapter(cpControllerPtr);
    if (reached != 0)
        return reached;
    KeyValueAdapter attrs(attributesOf(parsedObjectPtr));

    enclCount = attrs.count(TOKEN_OBJ_ENCLOSURE);
    slotCount = attrs.count(TOKEN_OBJ_SLOT);
    auto valueOf = [&attrs](int token, int n) -> U16 {
        KeyValue* kv = attrs.get(token, n);
        return kv ? static_cast<U16>(kv->getIntValue()) : 0xFFFF;
    };
    allSlots = slotCount > 0 && valueOf(TOKEN_OBJ_SLOT, 0) == kAllObjects;
    allEnclosures = enclCount > 0 && valueOf(TOKEN_OBJ_ENCLOSURE, 0) == kAllObjects;

    if (attrs.count(TOKEN_REPAIR)) {
        if (attrs.count(TOKEN_SHOW)) {
            requestedOperation = REPAIR_SHOW;
        } else if (attrs.count(TOKEN_START)) {
            requestedOperation = REPAIR_START;
            if (!attrs.count(TOKEN_FORCE))
                return handleOuput(-1,
                                   "This is a destructive command and might cause data loss or "
                                   "corruption, Please use 'force' option.");
        } else if (attrs.count(TOKEN_STOP)) {
            requestedOperation = REPAIR_ABORT;
        }
    }
    if (requestedOperation == REPAIR_NONE)
        return handleOuput(-1, "Repair option is unknown");
    DEBUG_LOG(4, "NvmeErrorHandlerCp op=%d encl=%d slots=%d allEncl=%d allSlots=%d",
              requestedOperation, enclCount, slotCount, allEnclosures ? 1 : 0, allSlots ? 1 : 0);

    int result = 0;
    auto handle = [this, &result](U32 index, bool found) {
        if (validateAndSendRequest(index, found) != 0)
            result = -1;
    };
    if (allEnclosures && allSlots) {
        for (U32 i = 0; i < entryCount(); ++i)
            handle(i, true);
    } else if (allEnclosures) {
        for (int j = 0; j < slotCount; ++j) {
            const U16 slot = valueOf(TOKEN_OBJ_SLOT, j);
            for (U32 i = 0; i < entryCount(); ++i) {
                if (entryAt(i)->slotId == slot)
                    handle(i, true);
            }
        }
    } else if (allSlots) {
        for (int k = 0; k < enclCount; ++k) {
            const U16 encl = valueOf(TOKEN_OBJ_ENCLOSURE, k);
            for (U32 i = 0; i < entryCount(); ++i) {
                if (entryAt(i)->enclId == encl)
                    handle(i, true);
            }
        }
    } else {
        // A path without an enclosure names the devices attached directly.
        const int enclosures = enclCount > 0 ? enclCount : 1;
        for (int k = 0; k < enclosures; ++k) {
            searchEnclId = enclCount > 0 ? valueOf(TOKEN_OBJ_ENCLOSURE, k) : 0xFFFF;
            for (int j = 0; j < slotCount; ++j) {
                searchSlotId = valueOf(TOKEN_OBJ_SLOT, j);
                U32 index = 0;
                bool found = false;
                searchList(searchEnclId, searchSlotId, index, found);
                handle(index, found);
            }
        }
    }
    if (!arrSuccess.Empty())
        objObj["NVMe Drive Repair Operation Status"] = arrSuccess;
    DEBUG_LOG(3, "Exiting NvmeErrorHandlerCp::sendNVMeRepairRequest result=%d", result);
    return result;
}

void NvmeErrorHandlerCp::searchList(U16 enclId, U16 slotId, U32& index, bool& found) {
    found = false;
    for (U32 i = 0; i < entryCount(); ++i) {
        if (entryAt(i)->enclId == enclId && entryAt(i)->slotId == slotId) {
            index = i;
            found = true;
            return;
        }
    }
}

int NvmeErrorHandlerCp::validateAndSendRequest(U32 index, bool found) {
    if (!found) {
        formOpStat(kDriveNotFound, searchEnclId, searchSlotId);
        return -1;
    }
    const KX_PCIE_NVME_INIT_ERROR_DEVICE* e = entryAt(index);
    if (requestedOperation == REPAIR_START &&
        (!e->flags.isRepairPossible || e->flags.repairInProg)) {
        errMsg = !e->flags.isRepairPossible ? "Not repairable" : "Repair in progress";
        formOpStat(kNotRepairable, e->enclId, e->slotId);
        return -1;
    }
    const int status = PtrAdp->sendNVMeRepairRequest(e->enclId, e->slotId, requestedOperation);
    DEBUG_LOG(4, "NvmeErrorHandlerCp %d:%d op=%d status=%d", e->enclId, e->slotId,
              requestedOperation, status);
    formOpStat(status, e->enclId, e->slotId);
    return status == 0 || isRepairAnswer(requestedOperation, status) ? 0 : -1;
}

void NvmeErrorHandlerCp::formOpStat(int status, U16 enclId, U16 slotId) {
    char drive[40];
    std::snprintf(drive, sizeof(drive), "/c%d/e%d/s%d", getctrlId(), enclId, slotId);
    std::string description;
    if (status == kDriveNotFound) {
        description = "Drive not found";
    } else if (status == kNotRepairable) {
        description = errMsg.empty() ? "Not repairable or repair in progress" : errMsg;
    } else if (status == 0) {
        description = "Status ok";
    } else {
        description = getfwerrordescription(status);
        if (description.empty())
            description = "Unknown";
    }
    objResp.Clear();
    objResp["Drive"] = json::String(drive);
    objResp["Status"] = json::String(
        status == 0 || isRepairAnswer(requestedOperation, status) ? "Success" : "Failed");
    objResp["Description"] = json::String(description);
    arrSuccess.Insert(objResp);
}

int NvmeErrorHandlerCp::compareInitListEntry(const KX_PCIE_NVME_INIT_ERROR_DEVICE** first,
                                             const KX_PCIE_NVME_INIT_ERROR_DEVICE** second) {
    if ((*first)->enclId != (*second)->enclId)
        return (*first)->enclId < (*second)->enclId ? -1 : 1;
    if ((*first)->slotId != (*second)->slotId)
        return (*first)->slotId < (*second)->slotId ? -1 : 1;
    return 0;
}

void NvmeErrorHandlerCp::sortNvmeInitList() {
    const U32 count = entryCount();
    if (count == 0)
        return;
    std::vector<const KX_PCIE_NVME_INIT_ERROR_DEVICE*> order;
    order.reserve(count);
    for (U32 i = 0; i < count; ++i)
        order.push_back(entryAt(i));
    std::stable_sort(
        order.begin(), order.end(),
        [](const KX_PCIE_NVME_INIT_ERROR_DEVICE* a, const KX_PCIE_NVME_INIT_ERROR_DEVICE* b) {
            return compareInitListEntry(&a, &b) < 0;
        });
    const size_t entryBytes = sizeof(KX_PCIE_NVME_INIT_ERROR_DEVICE);
    U8* sorted = new (std::nothrow) U8[(static_cast<size_t>(count) + 1) * entryBytes];
    if (!sorted)
        return;
    std::memcpy(sorted, PtrNVMeErrorList, kListHead);
    for (U32 i = 0; i < count; ++i)
        std::memcpy(sorted + kListHead + i * entryBytes, order[i], entryBytes);
    releaseList();
    PtrNVMeErrorList = reinterpret_cast<KX_PCIE_NVME_INIT_ERROR_LIST*>(sorted);
}
