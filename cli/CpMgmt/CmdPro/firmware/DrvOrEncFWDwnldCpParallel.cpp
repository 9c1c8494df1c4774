// The parallel drive download (one preparation naming every drive in its
// map, one transfer that the controller hands to them all) and the report
// of its progress per drive.
#include <cstring>
#include <memory>

#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CmdPro/firmware/DrvOrEncFWDwnldCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U16 kNoDeviceId = 0xFFFF;

bool inMap(const U8* map, size_t mapIds, U16 id) {
    return id < mapIds && (map[id / 8] & (1u << (id % 8))) != 0;
}

}  // namespace

int DrvOrEncFWDwnldCp::parallelDownload(CpController* cpControllerPtr, PdList* drives,
                                        KeyValueAdapter& attrs) {
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Processing parallel firmware download");
    Adapter* adapter = nullptr;
    if (rmPtr_->getAdapter(&adapter) != 0 || !adapter || !adapter->isParallelPDFwUpdateSupported())
        return refuse("FW does not support Parallel Drive FW Update.");

    std::unique_ptr<KX_PD_FW_DOWNLOAD_PARAMS> params(new KX_PD_FW_DOWNLOAD_PARAMS);
    std::memset(params.get(), 0, sizeof(KX_PD_FW_DOWNLOAD_PARAMS));
    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Starting microcode update .....please wait...\n");

    U8 intf = 0;
    if (drives->getCount() > 0)
        (*drives)[0]->getDeviceInterface(&intf);
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Drive count:%d", drives->getCount());

    // The transfer goes to a drive the map holds: the controller hands it on
    // to the others. A drive left out must never be the one addressed.
    U16 transferId = kNoDeviceId;
    for (U16 i = 0; i < drives->getCount(); ++i) {
        PhysicalDevice* pd = (*drives)[i];
        const drivepaths::Location at = drivepaths::locationOf(pd);
        U8 driveIntf = 0;
        pd->getDeviceInterface(&driveIntf);
        if (driveIntf != intf)
            return refuse("Mix of SAS and SATA drives in FW download is not allowed");
        const std::string name = targetText(pd);
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - SlotId:%d EnclId:%d DriveType:%d", at.slot,
                  at.encl, driveIntf);
        if (!downloadAllowed(pd)) {
            failRow(name, "Operation not allowed.", 255);
            continue;
        }
        U16 devId = kNoDeviceId;
        const int status = pd->getDeviceId(&devId);
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Drive devId:%d", devId);
        if (status != 0) {
            failRow(name, "Failed to get device ID.", status);
            continue;
        }
        if (overall_ != 0)
            okRow(name, "-");
        const std::string tooLarge = sizeRefusal(intf);
        if (!tooLarge.empty()) {
            failRow(name, tooLarge, 255);
            continue;
        }
        // The map has room for ids 0 to 8191 only.
        if (devId >= KX_PD_FW_DOWNLOAD_MAP_IDS) {
            failRow(name, "Device ID out of range for a parallel download.", 255);
            continue;
        }
        params->pdFwDownloadMap[devId / 8] |= static_cast<U8>(1u << (devId % 8));
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - ptrpdFwDwParams->pdFwDownloadMap[%d]:%d",
                  devId / 8, params->pdFwDownloadMap[devId / 8]);
        transferId = devId;
    }

    if (mode_ == 5)
        fileLength = (fileLength + 511) / 512 * 512;
    params->cdbCount = static_cast<U8>(cdbCount_);
    params->updateTime = 0;
    params->imageSize = fileLength;

    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Preparing for parallel drive firmware download");
    std::string errMsg;
    int status = prepareParallelPDFwDownload(cpControllerPtr, params.get(),
                                             attrs.count(TOKEN_FORCE) > 0, errMsg, cdbCount_);
    if (status != 0) {
        overall_ = 255;
        DisplayFWDwnloadStatus(cpControllerPtr, drives);
        handleOuput(status, errMsg.empty() ? "Prepare for download failed." : errMsg);
        return status;
    }
    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Flashing PD image .....please wait...\n");
    if (mode_ == 7) {
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing mode 7 pd firmware download");
        status = Mode7PdFwdownLoad(cpControllerPtr, transferId, src_, intf, false, false, errMsg);
    } else if (mode_ == 5) {
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing mode 5 pd firmware download");
        status = Mode5PdFwdownLoad(cpControllerPtr, transferId, src_, intf, errMsg);
    } else {
        return refuse("Invalid mode.");
    }
    if (status != 0) {
        DisplayFWDwnloadStatus(cpControllerPtr, drives);
        overall_ = drivepaths::keptStatus(status);
        handleOuput(status, stillPreparedAfter(status, transferFailureText(status, errMsg)));
        return status;
    }
    handleOuput(overall_, "Drive Firmware Download Initiated");
    return overall_;
}

int DrvOrEncFWDwnldCp::DisplayFWDwnloadStatus(CpController* cpControllerPtr, PdList* drvListPtr) {
    DEBUG_LOG(3, "Entering DrvOrEncFWDwnldCp::DisplayFWDwnloadStatus");
    OprStr = "Firmware Download Status";
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return refuse("Failed to communicate with the controller.");
    if (!adapter->isParallelPDFwUpdateSupported())
        return refuse("FW does not support Parallel Drive FW Update.");

    std::unique_ptr<KX_PD_FW_DOWNLOAD_STATUS> record(new KX_PD_FW_DOWNLOAD_STATUS);
    std::memset(record.get(), 0, sizeof(KX_PD_FW_DOWNLOAD_STATUS));
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    const int status = sendCmd(KX_DCMD_CTRL_PD_FW_DOWNLOAD_PROGRESS,
                               reinterpret_cast<U8*>(record.get()), cpControllerPtr, mbox);
    if (status != 0) {
        handleOuput(status, getfwerrordescription(status));
        return status;
    }

    pdDwdStatusInfo.clear();
    for (U16 id = 0; id < KX_PD_FW_DOWNLOAD_STATUS_IDS; ++id) {
        if (inMap(record->pdFwDownloadMap, KX_PD_FW_DOWNLOAD_STATUS_IDS, id))
            pdDwdStatusInfo.push_back({id, record->pdFwDownloadStatus[id], 0});
    }
    if (pdDwdStatusInfo.empty())
        return refuse(statusGiven ? "Parallel Drive FW Update is not in progress" : "");

    json::Array drives;
    for (U16 i = 0; i < drvListPtr->getCount(); ++i) {
        PhysicalDevice* pd = (*drvListPtr)[i];
        U16 devId = kNoDeviceId;
        pd->getDeviceId(&devId);
        json::Object summary;
        pd->PdInfo(summary);
        const std::string name = targetText(pd);

        const DeviceStatusInfo* entry = nullptr;
        for (const DeviceStatusInfo& info : pdDwdStatusInfo) {
            if (info.deviceID == devId)
                entry = &info;
        }
        json::Object drive;
        json::Object::const_iterator slot = summary.Find("EID:Slt");
        drive["EID:Slot"] = slot == summary.End() ? json::UnknownElement(json::String("-"))
                                                  : (*slot).element;
        drive["DeviceID"] = json::Number(devId);
        if (!entry) {
            drive["RetCode"] = json::Number(-1);
            drive["Description"] = json::String("Firmware update not in progress");
        } else {
            drive["RetCode"] = json::Number(entry->dwdStatus);
            drive["Description"] = json::String(
                entry->dwdStatus == 0 ? "Success" : getfwerrordescription(entry->dwdStatus));
        }
        drives.Insert(drive);
        if (statusGiven)
            okRow(name, "-");
    }
    if (!drives.Empty()) {
        objObj["Drive Firmware Download status"] = drives;
        objObj["Legacy Message"] = json::String(TixGetLegends());
    }
    DEBUG_LOG(3, "Exiting DrvOrEncFWDwnldCp::DisplayFWDwnloadStatus - retCode:%d", 0);
    return 0;
}
