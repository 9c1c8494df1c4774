// The bad-block table processor: /cx/vN show bbmt reports how many bad-block
// entries of each virtual drive the controller corrected and how many remain;
// /cx/vN delete bbmt clears a drive's bad-block log.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

class Adapter;
class Controller;
class CpController;
class KeyValueAdapter;
class ParsedObject;

class BbmtCp : public MWCliRootCp {
  public:
    BbmtCp() = default;
    ~BbmtCp() override = default;

    // A new processor for controller kind 7, else null.
    static BbmtCp* create(U16 ctlType);
    // TOKEN_CPID_BBMT only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The status row of one virtual drive: "Ctrl", "VD", "Status", "ErrCd",
    // "ErrMsg".
    void PartialOpStatus(U8 adpDisplayId, U8 ldNumber, int retCode, std::string opStat,
                         json::Object& row);

  private:
    // The walk of each verb; the run's values are members.
    int showLogs(Controller* controller, KeyValueAdapter& attrs, VdList* vdList, RaidManager* rm);
    int clearLogs(KeyValueAdapter& attrs, VdList* vdList, RaidManager* rm, Adapter* adapter);
    // A failed row of ldNumber; the first failing firmware status (0 for the
    // processor's own checks) is kept as the run's result.
    void failRow(U8 ldNumber, int code, const std::string& message, int status = 0);

    bool allLd = false;
    U8 logDrvCnt = 0;
    U8 userLdCount = 0;
    int retCode = 0;
    int retVal = 0;
    bool partialErr = false;
    // A failure block was printed inside the walk, so the run cannot end 0.
    bool printedFailure = false;
    int firstFailure = 0;  // the first failed request's status
    U16 totalEpd = 0;
    std::string description;
};
