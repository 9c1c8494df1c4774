// Controller profiles: /cx show profile lists the fixed device-count
// configurations the controller offers, each tied to a personality, with the
// current and the pending one; /cx set profile profileid=<id> asks for one
// at the next start.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class CtProfileCp : public MWCliRootCp {
  public:
    CtProfileCp() = default;
    ~CtProfileCp() override = default;

    // A new processor for controller kind 7, else null.
    static CtProfileCp* create(U16 ctlType);
    // TOKEN_CPID_CTRL_PRFL_INFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // Reads the list and appends one row per profile to arrSuccess; 0 or -1.
    int getCtrlProfileInfo(CpController* cpControllerPtr, json::Object& row);
    void formOpPrflStat(int status, std::string mode, char* profileIdText, int maxPd, int maxLd,
                        int maxNVMe, int maxAHCI, bool optimized, int compatible, bool isDefault,
                        bool isCurrent, bool isPending, bool isWBSupported, json::Object& row);
    std::string getProfileLegends();

  private:
    json::Object objErr;
    json::Object objResp;
    json::Array arrSuccess;
};
