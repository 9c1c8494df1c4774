// /cx show of an HBA controller: the basic block of controller facts with
// the drive table (and, on an integrated-RAID controller, the volume
// table), and the single-property forms that print "Ctrl_Prop" / "Value"
// rows. Nothing is changed on the controller.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/System/KxDrvDriverVersion.h"

class CpController;
class ParsedObject;

class ITSwCtPrCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITSwCtPrCp";

    ITSwCtPrCp() = default;
    ~ITSwCtPrCp() override = default;

    static ITSwCtPrCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The plain show returns the status of its first failing step; a
    // single-property form prints its rows itself and returns non-zero
    // whenever its block says "Failure".
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The basic block into `out`; a failed manufacturing page 0 read ends it
    // early with that status.
    int getBasicCtrlInfo(int ctrlType, unsigned int ctrlId, json::Object& out);
    // The drive table into the response; a failed BIOS page 2 read prints
    // the result at once.
    int getPdInfoTable(int ctrlType, unsigned int ctrlId);
    // The volume table of an integrated-RAID controller into the response.
    int getLdInfoTable(int ctrlType, unsigned int ctrlId);
    // The path of the drive BIOS page 2 requests; `*found` set on a match.
    int getBootDevice(int ctrlType, unsigned int ctrlId, std::string& bootDevice, bool* found);
    // QJ_GET_PCI_INFO and QJ_GET_DRIVER_VER; a failure is also told on the
    // console and leaves the record as it was.
    int getPciInfo(int ctrlType, unsigned int ctrlId, KX_DRV_PCI_INFORMATION* info);
    int getDriverInfo(int ctrlType, unsigned int ctrlId, KX_DRV_DRIVER_VERSION* info);

    // {"Ctrl", "Status", "ErrCd", "ErrMsg"} of a step.
    void crtDtldStatus(U8 ctrl, int code, std::string msg, json::Object& out);
    // {"Ctrl_Prop", "Value"} for code 0, else {"Ctrl", "Status", "Ctrl_Prop",
    // "Value", "ErrMsg", "ErrCd"}.
    void formOpStat(U8 ctrl, int code, std::string label, std::string text, json::Object& out);

    static std::string getPdlegend();

  private:
    // A step's failure entry in the detailed status, its message the
    // firmware text of the status or `fallback`; `alone` clears what was
    // there first.
    void addStepFailure(int status, const char* fallback, bool alone);

    json::Object objErr;
    json::Object objResp;
    json::Array arrErr;
    json::Array arrSuccess;
};
