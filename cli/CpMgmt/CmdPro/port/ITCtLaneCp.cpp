#include "cli/CpMgmt/CmdPro/port/ITCtLaneCp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/CpMgmt/CmdPro/port/LaneTexts.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace {

constexpr U32 kLaneSlots =
    sizeof(KX_PCIE_LANE_CONNECTIONS::lane) / sizeof(KX_PCIE_LANE_CONNECTION);
constexpr unsigned int kAllLanes = TOKEN_OBJ_ALL;
constexpr U8 kPageTypeExtended = 15;
constexpr U8 kExtPcieDevice = 0x1D;
constexpr U32 kPcieDeviceByHandle = 0x20000000;
constexpr U8 kAccessBlocked = 7;
constexpr const char* kInvalidLane = "Either LaneNo is Invalid or Exceeded Max lanes per controller";

struct FreeC {
    void operator()(void* p) const { std::free(p); }
};

// The PhyData entries page 0 holds: its count, held to what its length
// carries.
U32 phyEntriesHeld(const MPI26_CONFIG_PAGE_PIOUNIT_0& page) {
    const U32 bytes = 4u * page.Header.ExtPageLength;
    const U32 head = offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, PhyData);
    const U32 room = bytes > head ? (bytes - head) / sizeof(MPI26_PCIE_IO_UNIT0_PHY_DATA) : 0;
    return page.NumPhys < room ? page.NumPhys : room;
}

// PCIe device page 0 as far as a lane row reads it.
constexpr U16 kPortNumAt = 22, kAccessStatusAt = 23, kPhysicalPortAt = 26, kDeviceInfoAt = 28;

}  // namespace

ITCtLaneCp* ITCtLaneCp::create(unsigned short ctrlType) {
    return createItProcessor<ITCtLaneCp>(ctrlType);
}

ArrayList<unsigned short>* ITCtLaneCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

std::string ITCtLaneCp::mapSpeed(U8 flags) {
    return lanetexts::speeds(flags);
}

std::string ITCtLaneCp::getLanelegend() {
    return "LaneNo-Lane Number|LaneId-Lane Identifier||Enbl-Enable|Conn-Connector Index|"
           "Link-PCIE LinkNumber\nCurrSpeed-Current Speed|Wwid-WWID|SupSpeed-Supported Lane "
           "Speed|Device_Type-PCIE Device Type\nAttach_PhyID-Attached Phy "
           "Identifier|Attach_DevHndl-Attached Device Handle|Port-Physical Port\nDIRAD-Device "
           "Info Direct Attached|DTYPE-Device Type|ABS-Access Status Device Blocked\n";
}

int ITCtLaneCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    if (command.has(TOKEN_ALL) || command.libKind == 16) {
        handleOuput(-1, "Un-supported command");
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    ctrlID = command.displayId;

    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int infoStatus = getQjCtrlInfo(command.libKind, command.ctrlId, &info, true);
    if (infoStatus != 0) {
        handleOuput(infoStatus, "Failed to get controller information.");
        itCommonExit(kFrameClass, infoStatus);
        return infoStatus;
    }
    const auto& ops5 = info.adapterOperationExt.adapterOperations5;
    supportPCIe = ops5.supportPCIe != 0;
    if (!supportPCIe) {
        handleOuput(-1, "FW doesnt support NVMe/PCIe devices");
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    isCurSpeedAndClkModeNVMeSupported = ops5.supportCurSpeedAndClkModeNVMe != 0;

    if (!command.has(TOKEN_OBJ_LANE)) {
        handleOuput(-1, "Un-supported command");
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    lnAll = command.number(TOKEN_OBJ_LANE) == static_cast<long long>(kAllLanes);

    int status = -1;
    if (command.verb == TOKEN_SHOW) {
        status = handleShowCommand(cpControllerPtr, parsedObjectPtr);
    } else {
        handleOuput(-1, command.verb == TOKEN_SET ? "Un-supported command" : "Invalid token");
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    handleOuput(status, "");
    itCommonExit(kFrameClass, status);
    return status;
}

int ITCtLaneCp::getAllLaneConnectionInfo(CpController* cpControllerPtr,
                                         KX_PCIE_LANE_CONNECTIONS** table) {
    if (!table || !*table)
        return -1;
    int ctrlType = 0;
    unsigned int ctrlId = 0;
    hbaControllerAddress(cpControllerPtr, ctrlType, ctrlId);
    const int status =
        sendItFirmwareCommand(ctrlType, ctrlId, KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS,
                              QJ_DIR_READ, *table, sizeof(KX_PCIE_LANE_CONNECTIONS), 0);
    if (status != 0) {
        DEBUG_LOG(CRITICAL, "ITCtLaneCp::getAllLaneConnectionInfo failed retCode=%d", status);
        std::free(*table);
        *table = nullptr;
        return -1;
    }
    return 0;
}

int ITCtLaneCp::handleShowCommand(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(INFO, "Entering ITCtLaneCp::handleShowCommand");
    ItCommand command(parsedObjectPtr);
    arrSuccess.Clear();
    auto* raw = static_cast<KX_PCIE_LANE_CONNECTIONS*>(std::calloc(1, sizeof(KX_PCIE_LANE_CONNECTIONS)));
    if (!raw)
        return handleOuput(-1, "Failed to get pcie Lane Information");

    MPI26_CONFIG_PAGE_PIOUNIT_0* rawPage = nullptr;
    const int pageStatus = GetPcieIoUnitPage0(cpControllerPtr, &rawPage);
    std::unique_ptr<MPI26_CONFIG_PAGE_PIOUNIT_0, FreeC> page(rawPage);
    if (pageStatus != 0 || !page) {
        std::free(raw);
        const int status = pageStatus != 0 ? pageStatus : -1;
        return handleOuput(status, "Unable to retrieve PcieIoUnitPage0 information");
    }
    if (getAllLaneConnectionInfo(cpControllerPtr, &raw) != 0)
        return handleOuput(-1, "Failed to get pcie Lane Information");
    std::unique_ptr<KX_PCIE_LANE_CONNECTIONS, FreeC> table(raw);

    // A table cannot hold more lanes than it has entries for, whatever its
    // count claims.
    U32 count = table->count;
    if (count > kLaneSlots) {
        DEBUG_LOG(CRITICAL, "ITCtLaneCp lane count %u held to %u", count, kLaneSlots);
        count = kLaneSlots;
    }
    const U32 phyEntries = phyEntriesHeld(*page);
    const int rows = lnAll ? static_cast<int>(count) : command.options.count(TOKEN_OBJ_LANE);
    int ctrlType = 0;
    unsigned int ctrlId = 0;
    hbaControllerAddress(cpControllerPtr, ctrlType, ctrlId);

    for (int i = 0; i < rows; ++i) {
        const long long typed = lnAll ? i : command.number(TOKEN_OBJ_LANE, -1, i);
        const unsigned int lane = typed < 0 ? 0xFFFFFFFFu : static_cast<unsigned int>(typed);
        if (typed < 0 || lane >= count) {
            formOpStat(-1, lane, kInvalidLane);
            arrErr.Insert(objErr);
            partialErr = true;
            continue;
        }
        const KX_PCIE_LANE_CONNECTION& entry = table->lane[lane];
        DeviceTexts device;
        const bool attached = entry.deviceType == KX_PCIE_DEVICE_SWITCH ||
                              entry.deviceType == KX_PCIE_DEVICE_NVME;
        // A lane without a page 0 entry, or whose device page does not read,
        // has no device to describe.
        if (attached && lane < phyEntries) {
            const U16 handle = page->PhyData[lane].AttachedDevHandle;
            unsigned char* devicePage = nullptr;
            unsigned short size = 0;
            const int devStatus =
                GetConfigPageByPagenum(ctrlType, ctrlId, kPageTypeExtended, kExtPcieDevice, 0,
                                       &devicePage, size, kPcieDeviceByHandle | handle);
            std::unique_ptr<unsigned char, FreeC> owned(devicePage);
            if (devStatus == 0 && owned && size >= kDeviceInfoAt + 4) {
                const U8* d = owned.get();
                U32 deviceInfo = 0;
                std::memcpy(&deviceInfo, d + kDeviceInfoAt, sizeof(deviceInfo));
                char hex[8];
                std::snprintf(hex, sizeof(hex), "%04x", handle);
                device.phyId = std::to_string(d[kPhysicalPortAt]);
                device.handle = hex;
                device.port = std::to_string(d[kPortNumAt]);
                device.dirad = (deviceInfo & 0x10) ? "1" : "0";
                device.dtype = (deviceInfo & 0xF) == 3 ? "3" : "0";
                device.abs = d[kAccessStatusAt] == kAccessBlocked ? "Y" : "N";
                device.access = std::to_string(d[kAccessStatusAt]);
            } else {
                DEBUG_LOG(CRITICAL, "ITCtLaneCp lane %u device page unread status=%d", lane,
                          devStatus);
            }
        }
        formShowInfoOpStat(lane, entry, device);
        arrSuccess.Insert(objResp);
    }
    if (!arrErr.Empty())
        arrStat = arrErr;
    if (!arrSuccess.Empty()) {
        objObj["LaneInformation"] = arrSuccess;
        objObj["Legacy Message"] = json::String(getLanelegend());
    }
    arrSuccess.Clear();
    DEBUG_LOG(INFO, "Exiting ITCtLaneCp::handleShowCommand partialErr=%d", partialErr ? 1 : 0);
    return partialErr ? 1 : 0;
}

void ITCtLaneCp::formShowInfoOpStat(unsigned int lane, const KX_PCIE_LANE_CONNECTION& e,
                                    const DeviceTexts& device) {
    objResp.Clear();
    lanetexts::laneRow(objResp, lane, e, isCurSpeedAndClkModeNVMeSupported);
    objResp["Attach_PhyID"] = json::String(device.phyId);
    objResp["Attach_DevHndl"] = json::String(device.handle);
    objResp["Port"] = json::String(device.port);
    objResp["DIRAD"] = json::String(device.dirad);
    objResp["DTYPE"] = json::String(device.dtype);
    objResp["ABS"] = json::String(device.abs);
    objResp["Access"] = json::String(device.access);
}

void ITCtLaneCp::formOpStat(int retCode, unsigned int laneNum, const std::string& msg) {
    objErr.Clear();
    objErr["Ctrl"] = json::Number(static_cast<long>(ctrlID));
    objErr["Status"] = json::String("Failed");
    objErr["Lane No"] = json::Number(static_cast<long>(laneNum));
    objErr["ErrMsg"] = json::String(msg);
    objErr["ErrCd"] = json::Number(static_cast<long>(retCode));
}
