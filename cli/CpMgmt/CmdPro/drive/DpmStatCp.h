// Drive performance monitoring of a RAID controller: /cx start dpm, /cx stop
// dpm, /cx/ex/sx show dpmstat type=hist|lct|ra|ext and /cx delete dpmstat
// type=hist|lct|ra|ext|all. The firmware collects the statistics while the
// monitoring runs; this processor switches it, reads the statistics of the
// named drives and clears them.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

class Adapter;
class CmdObject;
class CpController;
class ParsedObject;
class PhysicalDevice;

class DpmStatCp : public MWCliRootCp {
  public:
    explicit DpmStatCp(U16 controllerType);
    ~DpmStatCp() override = default;

    // A new processor for controller kind 7, else null.
    static DpmStatCp* create(U16 controllerType);
    // TOKEN_CPID_DPM only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 or 1 (some item failed) on the normal path, else the early failure's
    // status.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The rows of one drive; 0 or the status of the failed read.
    int displayDpmRAData(PhysicalDevice* pd, json::Object& row);
    int displayDpmEXTData(PhysicalDevice* pd, json::Object& row);
    int displayDpmLCTData(PhysicalDevice* pd, U32 tUnits, U16 cmdCount, json::Array& rows);
    int displayDpmHISTData(PhysicalDevice* pd, KX_DPM_HIST_TABLE_INFO* bins, json::Array& rows);

    // Firmware seconds since 2000-01-01 00:00:00 as a calendar time, without
    // any zone or daylight-saving correction; 0.
    static int InterpretTimeFormat(U32 seconds, KX_TIME_STAMP* out);

    static std::string getLegendsEXT();
    static std::string getLegendsRA();

    // {"Ctrl", "Method", "Status": message} for status 0, else
    // {"Ctrl", "Status": "Failed", "Method", "ErrCd", "ErrMsg": message}.
    void formOpStat(int status, std::string method, std::string message, json::Object& row);

    // The response time of one long-time command in microseconds: 0 when it
    // took no time (or its clock ran backwards), and kUnknownTime when the
    // controller gives no tick rate.
    static constexpr U64 kUnknownTime = ~0ULL;
    static U64 responseMicroseconds(U64 tStart, U64 tEnd, U32 tUnits);
    // The "Response Time" text of histogram bin n (1-99).
    static std::string binText(const KX_DPM_HIST_TABLE_INFO* bins, int n);

  private:
    int switchMonitoring(Adapter* adapter, U8 state, U8 mask, const std::string& method);
    int showStatistics(CpController* cpControllerPtr, CmdObject* cmd, Adapter* adapter, U16 type,
                       json::Object& show);
    // "Drive /cC/eE/sS", or "Drive /cC/sS" without an enclosure.
    std::string labelOf(PhysicalDevice* pd);
    // "EID:Slt" and "DID" of a row.
    void placeDrive(PhysicalDevice* pd, json::Object& row);

    U8 ctrlID;
    std::string errMsg;
    json::Array arrErr;
    json::Array arrSuccess;
    json::Object objErr;
    json::Object objResp;
    bool printLegendsEXT;
    bool printLegendsRA;
    bool partlyFailed_ = false;
};
