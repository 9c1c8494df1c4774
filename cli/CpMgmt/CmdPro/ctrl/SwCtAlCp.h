// The show-all processor: /cx show all prints the full controller report, every
// section of the controller report in a fixed order, the automatic
// configuration and platform security, the foreign configurations and the
// drive, virtual-drive, enclosure and energy-pack tables. A section that fails
// is recorded and the report goes on. It only reads.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class ForeignCp;
class ParsedObject;
class PhysicalDevice;
class RaidManager;
class SwCtPrCp;

class SwCtAlCp : public MWCliRootCp {
  public:
    SwCtAlCp();
    ~SwCtAlCp() override;

    // A new processor for controller kind 7, else null.
    static SwCtAlCp* create(U16 controllerType);
    // TOKEN_CPID_CTRL_SWALL; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The status object of one section: "Ctrl", "Status", "ErrCd", "ErrMsg".
    void crtDtldStatus(U8 adpDisplayId, int retCode, std::string opStat, json::Object& objStat);

    // "AutoConfig Information": 0, or the status of the current-parameter
    // read with nothing added.
    int getAutoConfigInfo(json::Object& objAutoCfg);
    // "Security Protocol properties": 0, or the status of the first of pages
    // 49, 50 and 51 that cannot be read, with nothing added.
    int getPlatformSecurityDetails(json::Object& objPsec);

    // The tables of the report, each added to the response object.
    int getDGInfo(RaidManager* raidManagerPtr);
    int getVDInfoTable(RaidManager* raidManagerPtr);
    int getEPDInfoTable(RaidManager* raidManagerPtr, bool isEPD);
    int getJbodPDInfoTable(RaidManager* raidManagerPtr);
    int getPDInfoTable(RaidManager* raidManagerPtr);
    int getBBUInfoTable(CpController* cpControllerPtr);

    // Drive order of the drive tables: enclosure device id, then slot.
    static int sortPhysicalDrivesall(PhysicalDevice** p1, PhysicalDevice** p2);

    U8 ctrlID = 0;
    json::Object objResp;
    char outputBuf[100] = {};
    char errorBuf[100] = {};
    SwCtPrCp* cpShw = nullptr;
    ForeignCp* cpFrn = nullptr;

    static std::string opStat;
    static bool partialErr;
    static RaidManager* raidManager;
    static Adapter* adpP;

  private:
    // Records the failure of a section whose status is not 0: the firmware
    // status text, else `ownText`, as the only row of the detailed status.
    void sectionFailed(int status, const std::string& ownText);
    // The status the report ends with when a section failed: that of the
    // failure the detailed status shows.
    int failedStatus_ = 0;
};
