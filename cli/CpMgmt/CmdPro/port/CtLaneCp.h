// The PCIe lanes of a RAID controller's back end: /cx/lnx|lnall show reports
// each lane's connection; set lanespeed= sets the lanes' maximum speed.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class KeyValueAdapter;
class ParsedObject;
struct KX_PCIE_LANE_CONNECTION;

class CtLaneCp : public MWCliRootCp {
  public:
    CtLaneCp() = default;
    ~CtLaneCp() override = default;

    // A new processor for controller kind 7, else null.
    static CtLaneCp* create(U16 ctlType);
    // TOKEN_CPID_CTRL_LANEINFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The texts of the set speed bits, "2.5", "5", "8", "16", joined by ",".
    static std::string mapSpeed(U8 bits);
    static std::string getLaneInfoLegends();

  private:
    int handleShowCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs);
    int handleSetCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs);
    // Mailbox byte 0 the lane, byte 1 the speed bit; no data.
    int sendOxuSetCmd(U32 opcode, U8* buffer, U8 lane, U8 speed, CpController* cpControllerPtr);

    void formShowInfoOpStat(U32 lane, const KX_PCIE_LANE_CONNECTION& entry);
    void formSetOpStat(int status, U32 lane, const std::string& speed, const std::string& text);
    void formOpStat(int status, U32 lane, const std::string& text);

    Adapter* adpPtr = nullptr;
    U8 ctrlID = 0;
    json::Object objErr;
    json::Object objResp;
    json::Array arrErr;
    json::Array arrSuccess;
    std::string outputStr;
    std::string errorStr;
    bool pAll = false;
    bool partialErr = false;
    std::string pciSetLaneSpeed;
    bool isCurSpeedAndClkModeNVMeSupported = false;
};
