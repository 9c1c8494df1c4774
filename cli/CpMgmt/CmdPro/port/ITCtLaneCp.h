// /cx/lnx|lnall show on an IT adapter: one row per PCIe lane with its
// connection and, for a switch or an NVMe drive behind it, the attached
// device's port, handle and access status.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
struct KX_PCIE_LANE_CONNECTION;
struct KX_PCIE_LANE_CONNECTIONS;

class ITCtLaneCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITCtLaneCp";

    ITCtLaneCp() = default;
    ~ITCtLaneCp() override = default;

    static ITCtLaneCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // 1 when a selected lane was refused, else 0; a failed read answers its
    // status once printed.
    int handleShowCommand(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    // The 392-byte lane table into *table (allocated here): 0, or -1 with the
    // table freed and *table null.
    int getAllLaneConnectionInfo(CpController* cpControllerPtr, KX_PCIE_LANE_CONNECTIONS** table);

    // The attached device's seven texts, in row order.
    struct DeviceTexts {
        std::string phyId = "-", handle = "-", port = "-", dirad = "-", dtype = "-", abs = "-",
                    access = "-";
    };
    void formShowInfoOpStat(unsigned int lane, const KX_PCIE_LANE_CONNECTION& entry,
                            const DeviceTexts& device);
    void formOpStat(int retCode, unsigned int laneNum, const std::string& msg);
    static std::string mapSpeed(U8 flags);
    static std::string getLanelegend();

  private:
    U8 ctrlID = 0;
    json::Object objErr;
    json::Object objResp;
    json::Array arrErr;
    json::Array arrSuccess;
    bool supportPCIe = false;
    bool lnAll = false;
    bool partialErr = false;
    bool isCurSpeedAndClkModeNVMeSupported = false;
};
