// NVMe devices that failed to initialise behind a RAID controller:
// /cx show failedNvmeDevices, and /cx[/ex]/sx show|start|stop repair [force].
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class ParsedObject;
struct KX_PCIE_NVME_INIT_ERROR_DEVICE;
struct KX_PCIE_NVME_INIT_ERROR_LIST;

enum repairOperation : U8 {
    REPAIR_NONE = 0,
    REPAIR_START = 1,
    REPAIR_SHOW = 2,
    REPAIR_ABORT = 3,
};

class NvmeErrorHandlerCp : public MWCliRootCp {
  public:
    NvmeErrorHandlerCp() = default;
    ~NvmeErrorHandlerCp() override;

    // A new processor for controller kind 7, else null.
    static NvmeErrorHandlerCp* create(U16 controllerType);
    // TOKEN_CPID_NVME_ERROR_HANDLER only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    int showNVMeInitErrorList(CpController* cpControllerPtr, json::Array& rows);
    int sendNVMeRepairRequest(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    // The first entry with both ids: its index and found set, else found clear.
    void searchList(U16 enclId, U16 slotId, U32& index, bool& found);
    int validateAndSendRequest(U32 index, bool found);
    void formOpStat(int status, U16 enclId, U16 slotId);
    std::string getLegends();

    // Entry order: enclosure id, then slot id.
    static int compareInitListEntry(const KX_PCIE_NVME_INIT_ERROR_DEVICE** first,
                                    const KX_PCIE_NVME_INIT_ERROR_DEVICE** second);
    void sortNvmeInitList();

  private:
    // The adapter into PtrAdp; 0, or the failing status after reporting it.
    int takeAdapter(CpController* cpControllerPtr);
    KX_PCIE_NVME_INIT_ERROR_DEVICE* entryAt(U32 index) const;
    U32 entryCount() const;
    void releaseList();

    std::string errMsg;
    json::Object objErr;
    json::Object objResp;
    json::Array arrSuccess;
    U8 requestedOperation = REPAIR_NONE;
    U16 searchEnclId = 0xFFFF;
    U16 searchSlotId = 0xFFFF;
    bool allSlots = false;
    bool allEnclosures = false;
    int enclCount = 0xFFFF;
    int slotCount = 0xFFFF;
    Adapter* PtrAdp = nullptr;
    KX_PCIE_NVME_INIT_ERROR_LIST* PtrNVMeErrorList = nullptr;
};
