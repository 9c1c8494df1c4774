// The controller show processor: /cx show prints the controller summary,
// /cx show followed by property words one result row per property. It only
// reads; it changes nothing on the controller.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

class Adapter;
class CpController;
class KeyValue;
class KeyValueAdapter;
class ParsedObject;
class PhysicalDevice;
class RaidManager;
class SwCtPrCp;
struct KX_PCIE_LANE_CONNECTIONS;
struct KX_PCIE_LINK_CONFIG;
struct KX_PCIE_LINK_CONFIG_INFO;

// The settings of the drive power-saving report: which of its rows to show.
struct showGF {
    bool gf_state = false;
    bool type = false;
    bool ldpsPolicy = false;
    bool disableldps = false;
    bool spinDownTime = false;
    bool spinUpEncDrvCnt = false;
    bool spinUpEncDelay = false;
    bool all = false;
};

// The working state of one run of SwCtPrCp::process, seen by every property
// report. The buffers are cleared before each property.
struct SwCtPrCpRun {
    U8 ctrlNum = 0;                  // display id of the command's controller
    U8 ctrlType = 0;                 // controller kind, passed to processors created here
    KX_CTRL_INFO ctrlInfo{};         // read once at the start; capability bits come from it
    int status = 0;                  // status of the last step, kept whole
    bool partialErr = false;         // a step or property failed without ending the command
    std::string statusText;          // text of the failure being reported
    json::Object statusObj;          // result object of the step or property being reported
    json::Array rows;                // rows of the properties that succeeded
    json::Array errRows;             // rows of the properties that failed
    json::Object powerMonObj;        // filled by the power-monitoring report
    char value[100] = {};            // value text of the property
    char msg[100] = {};              // failure text of the property
    char desc[100] = {};             // the command's description, rarely set
    std::string propName;            // name of the property being reported
    KeyValueAdapter* keyValues = nullptr;  // the command's attributes
    int attrIndex = 0;               // list position of the attribute being reported
    Adapter* adp = nullptr;
    RaidManager* rm = nullptr;
    CpController* cpController = nullptr;
    bool noJbod = false;             // the controller does not support JBOD
    bool epd = false;                // no JBOD and the automatic configuration option reads 5
    // A report that ends the whole command calls handleOuput itself, sets
    // ended and leaves its result here; process returns it.
    bool ended = false;
    int endResult = 0;
};

// One property report: runs under the frame of the property loop for the
// attribute `attr` (key = the property's token id) and returns its status.
using SwCtPrCpPropertyReport = int (*)(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue* attr);

// Registers a property report under its token id; each report's file holds a
// static one. A second registration of the same id is a programming error
// and aborts at start-up.
struct SwCtPrCpPropertyRegistration {
    SwCtPrCpPropertyRegistration(U16 tokenId, SwCtPrCpPropertyReport report);
};

// The report registered for a token id, or null.
SwCtPrCpPropertyReport findSwCtPrCpPropertyReport(U16 tokenId);

class SwCtPrCp : public MWCliRootCp {
  public:
    SwCtPrCp() = default;
    ~SwCtPrCp() override = default;

    static SwCtPrCp* create(U16 controllerType);
    // TOKEN_CPID_CTRL_INFO; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Result builders: they only set members of the caller's object.
    void crtDtldStatus(U8 adpDisplayId, int retCode, std::string opStat, json::Object& objStat);
    // The section status object itself; show all's crtDtldStatus is the same.
    static void fillSectionStatus(U8 adpDisplayId, int retCode, const std::string& opStat,
                                  json::Object& objStat);
    void formOpStat(U8 adpDisplayId, int retCode, std::string key, std::string msg,
                    json::Object& objStat);

    // Set by a property report whose row needs the OEM legend text.
    bool printlegends = false;

    // ---- The summary's tables (SummaryTables.h holds the one
    // implementation that show all shares); each adds to objObj ----

    int getDGInfo(RaidManager* rm);
    int getMissingDrvTable(RaidManager* rm);
    int getVDInfoTable(RaidManager* rm);
    int getEPDInfoTable(RaidManager* rm, bool isEPD);
    int getJbodPDInfoTable(RaidManager* rm);
    int getPDInfoTable(RaidManager* rm);
    int getEncInfoTable(CpController* cpControllerPtr);
    int getBBUInfoTable(CpController* cpControllerPtr);
    static int sortPhysicalDrives(PhysicalDevice** p1, PhysicalDevice** p2);

  private:
    // The summary: every section in its order; returns the status the run
    // is judged by.
    int showSummary(SwCtPrCpRun& run, KeyValueAdapter& keyValues);
    // One property report per property attribute, then the result.
    int showProperties(SwCtPrCpRun& run, KeyValueAdapter& keyValues, int objectCount,
                       int attributeCount);
    // The security protocol of the summary: "None", or the protocol the
    // manufacturing pages name with its versions.
    std::string securityProtocol(SwCtPrCpRun& run);

  public:

    // ---- Property reports: the single-DCMD routine, the write-back check,
    // power monitoring and the consistency-check text tables ----

    // One DCMD with all mailbox words 0 at the opcode's default length;
    // returns the request's status unchanged.
    int sendCmd(U32 opCode, U8* buffer, CpController* cpControllerPtr);
    // 0 when write-back caching is possible now, -1 when not, or the status
    // of a failed energy-pack read; always leaves one "WBSUPPORT" row in the
    // detailed status.
    int CheckCachePolicyImmediateWB(CpController* cpControllerPtr);
    // Reads the controller's power use into objPowerMon; returns the read's
    // status. The attribute view is not read.
    int processShowPowerMonitorCmd(CpController* cpControllerPtr, KeyValueAdapter KeyValues,
                                   json::Object& objPowerMon);

    // Indexed by the consistency-check schedule mode and state.
    static const char* const ccSchedModeStrsw[4];
    static const char* const ccSchedStateStrSw[5];

    // The reason text of the write-back check.
    char msgbuf[250] = {};
    // The report functions reach the run's shared result through it.
    friend struct SwCtPrCpReportAccess;

    // ---- PCIe link configuration and drive power-saving reports ----

    // Adds "Current Config", "Link Configuration", "Pending Config" and
    // "Available Config" to the response and returns 0; a failed read prints
    // its own result and returns non-zero. The arrays are not touched.
    int processShowLinkInfo(CpController* cpControllerPtr, json::Array& arrSuccess,
                            json::Array& arrErr);
    // "Conn", "ConfigID" and "LinkConfig" of entry link_indx of linkCfgInfo
    // placed in the lane group whose first lane is lane_off.
    void generateLinkConfig(KX_PCIE_LINK_CONFIG_INFO* linkCfgInfo, U16 lane_off,
                            KX_PCIE_LANE_CONNECTIONS* mrAllLaneInfo, U16 link_indx,
                            KX_PCIE_LINK_CONFIG* linkConfig, json::Object& linkObj);
    // The power-saving rows: successes to arrSuccess, failures to arrErr.
    // -1 without drive power states, else 0 or the first failed read's status.
    int processShowGFCmd(CpController* cpControllerPtr, json::Array& arrSuccess,
                         json::Array& arrErr);

    // Indexed by the link-configuration support code (0-2).
    static const std::string strSupportLinkConfig[3];
};
